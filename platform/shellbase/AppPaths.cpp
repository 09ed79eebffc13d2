/*
 * Works out the folders the program runs from, reads its data in and writes its own files to. An
 * environment variable, when set, wins over the computed place. The default constructor hands its
 * findings to the constructor with three paths, which normalises them so that names can be
 * appended directly. Instance fixes the result at its first use, so later changes of the
 * environment do not reach it.
 */
#include "platform/shellbase/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace shellbase {

namespace {

QString ProgramFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("MRVN_BIN_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists: the running program's own file.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QDir::currentPath() : QFileInfo(self).absolutePath();
}

} // namespace

QString AppPaths::WithSeparator(const QString& path)
{
    // An empty path stays empty; with a separator added it would name the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString AppPaths::LocalDataFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("MRVN_LOG_DIR");
    if (!fromEnvironment.isEmpty())
        return WithSeparator(fromEnvironment);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return WithSeparator(base) + QStringLiteral("Morvane 5.0/");
}

bool AppPaths::CreateFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // A file already standing at the path counts as failure. Of the folders mkpath makes, just the
    // last is narrowed to the owner; a folder that existed before keeps its permissions.
    if (info.exists() || !QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

AppPaths::AppPaths() : AppPaths(ProgramFolder(), ProgramFolder(), LocalDataFolder()) {}

AppPaths::AppPaths(const QString& appPath, const QString& dataPath, const QString& logPath)
    : m_appPath(WithSeparator(QDir::cleanPath(appPath)))
    , m_dataPath(WithSeparator(QDir::cleanPath(dataPath)))
    , m_logPath(WithSeparator(QDir::cleanPath(logPath)))
{}

QString AppPaths::FolderPath(const QString& name) const { return WithSeparator(m_dataPath + name); }

AppPaths& AppPaths::Instance()
{
    static AppPaths paths;
    return paths;
}

} // namespace shellbase
