#pragma once
#include "interfaces/IAppPaths.h"

namespace shellbase {

// Application folders, each ending with "/".
//  - AppPath: the program folder. Test programs, which do not sit beside the
//    program, find it through the environment variable MRVN_BIN_DIR.
//  - DataPath: the run-time data files; they are installed beside the
//    program (config/, grammars/, templates/, samples/), so it equals AppPath.
//  - LogPath: the per-user writable folder ".../Morvane 5.0/" under the
//    local application-data location (MRVN_LOG_DIR overrides it).
class AppPaths final : public IAppPaths {
public:
    // The folders of this process.
    AppPaths();
    // Explicit folders (tests); a missing trailing separator is added.
    AppPaths(const QString& appPath, const QString& dataPath, const QString& logPath);

    QString AppPath() const override { return m_appPath; }
    QString LogPath() const override { return m_logPath; }
    QString DataPath() const override { return m_dataPath; }
    QString FolderPath(const QString& name) const override;

    // The folder of the configuration, resources and error lists.
    QString ConfigPath() const { return FolderPath(QStringLiteral("config")); }

    // The same folders for the whole process, created at first use.
    static AppPaths& Instance();

    static QString WithSeparator(const QString& path);
    // The user's local application-data folder for this program.
    static QString LocalDataFolder();
    // Makes a folder and its parents when missing; a folder made here is the
    // user's alone. Returns whether the folder exists afterwards.
    static bool CreateFolder(const QString& path);

private:
    QString m_appPath;
    QString m_dataPath;
    QString m_logPath;
};

} // namespace shellbase
