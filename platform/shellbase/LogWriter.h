#pragma once
#include <QDateTime>
#include <QFile>
#include <QString>

class IConfiguration;
class IAppPaths;

namespace shellbase {

// The log of one deliverable. Each deliverable keeps one writer with its own
// state and file: the shell ("Morvane5", "Log1.log") and the control library
// ("Mrvn5Control", "Log3.log").
//
// The configuration is read once, at the first line: "Log" = "1" switches
// logging on; "LogPath" is "AppPath" (the log folder and the deliverable's
// own name with ".log"), "LocalPath" (the local application-data folder,
// "Morvane 5.0", then the deliverable's log file name) or a full path, the
// first two in any letter case. A missing configuration or key turns logging
// off for the rest of the process.
//
// At the first line the file of the previous start is deleted; later lines
// are appended. Logging never fails and never shows anything.
class LogWriter final {
public:
    struct Identity {
        QString OwnName;   // "Morvane5" or "Mrvn5Control"
        QString LocalFile; // "Log1.log" or "Log3.log"
    };

    explicit LogWriter(Identity identity);
    ~LogWriter();

    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // The configuration to read at the first line; nullptr until the shell
    // has one. appPaths defaults to the process's folders.
    void SetConfiguration(const IConfiguration* configuration) { m_configuration = configuration; }
    const IConfiguration* Configuration() const { return m_configuration; }
    void SetAppPaths(const IAppPaths* appPaths) { m_appPaths = appPaths; }
    // Start-up switches logging on before the configuration exists; the
    // first line replaces the flag with the configured value.
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    void Log(const QString& source, const QString& message);
    // Closes the file; later lines are neither written nor reopen it.
    void Close();

    bool Initialised() const { return m_initialised; }
    bool Enabled() const { return m_enabled; }
    QString LogPath() const { return m_logPath; }

    // "[MRVN] " + date and time + " - " + source + " - " + message, without
    // the line end. The date and time are the user's short date and time
    // with seconds.
    static QString FormatLine(const QDateTime& when, const QString& source, const QString& message);

private:
    void ReadConfiguration();
    void Open();

    Identity m_identity;
    const IConfiguration* m_configuration = nullptr;
    const IAppPaths* m_appPaths = nullptr;
    bool m_initialised = false;
    bool m_enabled = false;
    bool m_opened = false;
    bool m_closed = false;
    QString m_logPath;
    QFile m_file;
};

} // namespace shellbase
