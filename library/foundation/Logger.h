#pragma once
#include <QString>

class IConfiguration;

namespace shellbase {
class LogWriter;
} // namespace shellbase

namespace foundation {

// The control library's log ("Mrvn5Control.log" under "AppPath", "Log3.log"
// under "LocalPath"). Switched and placed by the settings "Log" and "LogPath"
// of the configuration the shell hands to the library (LibraryServices, or
// SetConfiguration); a line logged before that configuration arrives leaves
// logging off for the rest of the process.
// A call never fails and never shows anything.
class Logger final {
public:
    Logger() = delete;

    static void Log(const QString& source, const QString& message);
    // Logs the exception being handled (call it inside a catch block): an
    // MrvnError as "source - description", another std::exception by its
    // what(), anything else as "unknown error". For failures a caller has
    // decided to go on after, so that they are not lost unseen.
    static void LogCurrentException(const QString& source);
    // A configuration other than the library's shared one.
    static void SetConfiguration(const IConfiguration* configuration);

    static shellbase::LogWriter& Writer();
    // Forgets everything read so far (tests only).
    static void ResetForTesting();
};

} // namespace foundation
