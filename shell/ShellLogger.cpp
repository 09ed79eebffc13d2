/*
 * Keeps log lines in memory and, when configured, in a file. Configure sets the switch and the
 * path; Log then adds each line to the memory list and opens the file at the first line that may
 * be written. The path is used only at that opening, so a later Configure can stop the writing but
 * does not move an open file.
 */
#include "shell/ShellLogger.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/IConfiguration.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace shell {

void ShellLogger::Configure(const IConfiguration* configuration, const IAppPaths* paths)
{
    // Reset first, so that a null configuration leaves lines going to memory only.
    m_enabled = false;
    m_path.clear();
    if (!configuration)
        return;
    const auto& settings = configuration->AppSettings();
    m_enabled = settings.Value(QStringLiteral("Log")) == QLatin1String("1");
    const QString where = settings.Value(QStringLiteral("LogPath"));
    if (where == QLatin1String("AppPath")) {
        if (paths)
            m_path = paths->LogPath() + QStringLiteral("Morvane5.log");
    } else if (where == QLatin1String("LocalPath")) {
        m_path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                 + QStringLiteral("/Morvane 5.0/Log1.log");
    } else {
        m_path = where;
    }
}

void ShellLogger::Log(const QString& source, const QString& message)
{
    const QString line = QStringLiteral("[MRVN] ") + QDateTime::currentDateTime().toString(Qt::ISODate)
                         + QStringLiteral(" - ") + source + QStringLiteral(" - ") + message;
    m_recent.append(line);
    // The oldest line goes as the 501st comes in, which bounds the memory of a long run.
    if (m_recent.size() > 500)
        m_recent.removeFirst();
    if (!m_enabled || m_path.isEmpty())
        return;
    if (!m_started) {
        // Set before the open, so a file that cannot be opened is tried once and not again at each
        // line.
        m_started = true;
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        m_file.setFileName(m_path);
        // A fresh log per run, but only over a log file: a mistyped "LogPath"
        // naming some other file must not wipe it.
        const bool isLog = m_path.endsWith(QLatin1String(".log"), Qt::CaseInsensitive)
                           || m_path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
        const auto mode = QIODevice::WriteOnly | QIODevice::Text
                          | (isLog ? QIODevice::Truncate : QIODevice::Append);
        if (!m_file.open(mode))
            return;
    }
    if (!m_file.isOpen())
        return;
    m_file.write((line + QStringLiteral("\r\n")).toUtf8());
    // Flushed after each line, so lines do not wait in the program's buffer and get lost in a
    // crash.
    m_file.flush();
}

void ShellLogger::Close()
{
    m_file.close();
}

} // namespace shell
