#pragma once
#include <QString>

// Application folders. Every path ends with a separator: callers append file
// names directly.
class IAppPaths {
public:
    virtual ~IAppPaths() = default;

    // The program folder (the folder of Morvane5 and libMrvn5Control.so).
    virtual QString AppPath() const = 0;
    // The folder of log files (writable, per user).
    virtual QString LogPath() const = 0;
    // The folder of the run-time data files (config/, grammars/, templates/,
    // samples/).
    virtual QString DataPath() const = 0;
    // A named folder of the data files, e.g. FolderPath("grammars").
    virtual QString FolderPath(const QString& name) const = 0;
};
