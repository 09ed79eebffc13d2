#pragma once
#include <QString>

class IConfiguration;

namespace shellbase {
class LogWriter;
}

namespace foundation {

// The control library's log ("Mrvn5Control.log" under "AppPath", "Log3.log"
// under "LocalPath"). Switched and placed by the settings "Log" and "LogPath"
// of the configuration the shell hands to the library; a line logged before
// that configuration arrives leaves logging off for the rest of the process.
// A call never fails and never shows anything.
class Logger final {
public:
    Logger() = delete;

    static void Log(const QString& source, const QString& message);
    // The library's configuration reference; whoever keeps it (the run tree
    // pane's configuration consumer) hands it on here.
    static void SetConfiguration(const IConfiguration* configuration);

    static shellbase::LogWriter& Writer();
    // Forgets everything read so far (tests only).
    static void ResetForTesting();
};

} // namespace foundation
