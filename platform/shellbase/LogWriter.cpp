#include "platform/shellbase/LogWriter.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/IConfiguration.h"
#include "platform/shellbase/AppPaths.h"

#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>

namespace shellbase {

namespace {

// The debugger copy of each line; off unless QT_LOGGING_RULES enables
// "mrvn.log.info".
Q_LOGGING_CATEGORY(logLines, "mrvn.log", QtWarningMsg)

} // namespace

LogWriter::LogWriter(Identity identity) : m_identity(std::move(identity)) {}

LogWriter::~LogWriter() = default;

QString LogWriter::FormatLine(const QDateTime& when, const QString& source, const QString& message)
{
    const QLocale user;
    QString time = user.timeFormat(QLocale::ShortFormat);
    if (!time.contains(QLatin1Char('s')))
        time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    const QString stamp =
        user.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + user.toString(when.time(), time);
    return QStringLiteral("[MRVN] ") + stamp + QStringLiteral(" - ") + source + QStringLiteral(" - ") + message;
}

void LogWriter::ReadConfiguration()
{
    m_initialised = true;
    m_enabled = false;
    if (!m_configuration)
        return;
    const KeyedTextCollection& settings = m_configuration->AppSettings();
    m_enabled = settings.Value(QStringLiteral("Log")) == QLatin1String("1");

    // A missing path leaves the file unwritten, as an unopenable one does.
    const QString configured = settings.Value(QStringLiteral("LogPath"));
    const IAppPaths& paths = m_appPaths ? *m_appPaths : AppPaths::Instance();
    if (configured.toUpper() == QLatin1String("APPPATH"))
        m_logPath = paths.LogPath() + m_identity.OwnName + QStringLiteral(".log");
    else if (configured.toUpper() == QLatin1String("LOCALPATH"))
        m_logPath = AppPaths::LocalDataFolder() + m_identity.LocalFile;
    else
        m_logPath = configured;
}

void LogWriter::Open()
{
    m_opened = true;
    // Only a plain file is removed: a configured path that names a folder,
    // a link or a device is never deleted.
    const QFileInfo existing(m_logPath);
    if (existing.exists() && existing.isFile() && !existing.isSymLink())
        QFile::remove(m_logPath);
    m_file.setFileName(m_logPath);
    // A folder that does not exist leaves the file unwritten; the logger
    // creates no folders.
    m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void LogWriter::Log(const QString& source, const QString& message)
{
    if (!m_initialised)
        ReadConfiguration();
    if (!m_enabled || m_closed)
        return;
    if (!m_opened)
        Open();

    qCInfo(logLines).noquote() << FormatLine(QDateTime::currentDateTime(), source, message);
    if (m_file.isOpen()) {
        const QString line = FormatLine(QDateTime::currentDateTime(), source, message) + QStringLiteral("\r\n");
        m_file.write(line.toUtf8());
        m_file.flush();
    }
}

void LogWriter::Close()
{
    if (m_enabled && m_file.isOpen())
        m_file.close();
    m_closed = true;
}

} // namespace shellbase
