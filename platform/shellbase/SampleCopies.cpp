#include "platform/shellbase/SampleCopies.h"

#include "interfaces/IAppPaths.h"
#include "platform/shellbase/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shellbase::SampleCopies {

namespace {

QString Canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool CopyWritable(const QString& from, const QString& to, QString* error)
{
    const QString partial = to + QStringLiteral(".part");
    QFile::remove(partial);
    QFile source(from);
    if (!source.copy(partial)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    // The shipped file may be read-only; the copy is the user's.
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::rename(partial, to)) {
        QFile::remove(partial);
        if (error)
            *error = QStringLiteral("cannot write %1").arg(to);
        return false;
    }
    return true;
}

} // namespace

QString Folder()
{
    const QString fromEnvironment = qEnvironmentVariable("MRVN_SAMPLES_DIR");
    if (!fromEnvironment.isEmpty())
        return AppPaths::WithSeparator(fromEnvironment);
    return AppPaths::LocalDataFolder() + QStringLiteral("Samples/");
}

bool IsShippedSample(const QString& path, const IAppPaths& paths)
{
    if (path.isEmpty())
        return false;
    const QString shipped = Canonical(paths.FolderPath(QStringLiteral("samples")));
    const QFileInfo file(Canonical(path));
    return file.absolutePath() == shipped;
}

QString UserPathFor(const QString& path, const IAppPaths& paths, QString* error)
{
    if (!IsShippedSample(path, paths))
        return path;
    const QString folder = Folder();
    const QString target = folder + QFileInfo(path).fileName();
    if (QFileInfo::exists(target))
        return target;
    if (!AppPaths::CreateFolder(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return QString();
    }
    // The samples' data files go along, for a user who changes the data set.
    const QDir data(QFileInfo(path).absolutePath() + QStringLiteral("/data"));
    if (data.exists() && AppPaths::CreateFolder(folder + QStringLiteral("data")))
        for (const QFileInfo& file : data.entryInfoList(QDir::Files)) {
            const QString copy = folder + QStringLiteral("data/") + file.fileName();
            if (!QFileInfo::exists(copy))
                CopyWritable(file.absoluteFilePath(), copy, nullptr);
        }
    if (!CopyWritable(path, target, error))
        return QString();
    return target;
}

} // namespace shellbase::SampleCopies
