#pragma once
#include <QFile>
#include <QString>

class IConfiguration;
class IAppPaths;

namespace shell {

// The shell's log. Lines read "[MRVN] <date time> - <source> - <message>".
// Setting "Log" = "1" switches it on; "LogPath" chooses the file: "AppPath"
// (the log folder and "Morvane5.log"), "LocalPath" (the local data folder,
// "Morvane 5.0/Log1.log") or a full path. The file is started afresh at the
// first line of a run.
class ShellLogger final {
public:
    // Until the configuration is known every line is accepted and kept in
    // memory only; the first line after Configure decides.
    void Configure(const IConfiguration* configuration, const IAppPaths* paths);
    void Log(const QString& source, const QString& message);
    void Close();

    QString FilePath() const { return m_path; }
    bool Enabled() const { return m_enabled; }
    // The last lines written, for tests and diagnostics.
    const QStringList& Recent() const { return m_recent; }

private:
    bool m_enabled = true;
    bool m_started = false;
    QString m_path;
    QFile m_file;
    QStringList m_recent;
};

} // namespace shell
