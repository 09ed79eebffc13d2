/*
 * Gives the user writable copies of the shipped sample files in a folder of their own. The public
 * functions first ask IsShippedSample, and a path that is not a sample passes through or counts as
 * unchanged. UserPathFor settles on one copy under the sample's own name, while FreshCopyFor looks
 * for a numbered name beside it. Both make the folder, bring the data files along and then write
 * through CopyWritable.
 */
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
    // canonicalFilePath resolves links but is empty for a file that does not exist; the cleaned
    // absolute path stands in then, so such paths can still be compared.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool CopyWritable(const QString& from, const QString& to, QString* error)
{
    // Written under a side name and renamed at the end, so a copy that breaks off never stands
    // under the final name, where later calls would take it for the user's file.
    const QString partial = to + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a ".part" file left from an earlier try would block this
    // one.
    QFile::remove(partial);
    QFile source(from);
    if (!source.copy(partial)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    // The shipped file may be read-only; the copy is the user's.
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename does not overwrite either: if `to` has appeared meanwhile, it is kept and the
    // call fails.
    if (!QFile::rename(partial, to)) {
        QFile::remove(partial);
        if (error)
            *error = QStringLiteral("cannot write %1").arg(to);
        return false;
    }
    return true;
}

// Whether the two files hold the same bytes.
bool SameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    // Different sizes settle it without reading; equal ones are compared in pieces of 65536 bytes,
    // and two empty files count as the same.
    if (first.size() != second.size())
        return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!first.atEnd()) {
        const QByteArray left = first.read(kChunk);
        if (left != second.read(kChunk))
            return false;
    }
    return true;
}

// The samples' data files go along, for a user who changes the data set.
void CopyDataFiles(const QString& sample, const QString& folder)
{
    const QDir data(QFileInfo(sample).absolutePath() + QStringLiteral("/data"));
    if (data.exists() && AppPaths::CreateFolder(folder + QStringLiteral("data")))
        for (const QFileInfo& file : data.entryInfoList(QDir::Files)) {
            const QString copy = folder + QStringLiteral("data/") + file.fileName();
            // A data file already there is kept, since the user may have changed it. A failed copy
            // is passed over and does not stop the sample itself from being copied.
            if (!QFileInfo::exists(copy))
                CopyWritable(file.absoluteFilePath(), copy, nullptr);
        }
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
    // Only files directly in the samples folder match: one in its "data" subfolder has another
    // absolutePath.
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
    CopyDataFiles(path, folder);
    if (!CopyWritable(path, target, error))
        return QString();
    return target;
}

bool UserCopyChanged(const QString& path, const IAppPaths& paths)
{
    if (!IsShippedSample(path, paths))
        return false;
    const QString copy = Folder() + QFileInfo(path).fileName();
    return QFileInfo::exists(copy) && !SameBytes(copy, path);
}

QString FreshCopyFor(const QString& path, const IAppPaths& paths, const std::function<bool(const QString&)>& inUse,
                     QString* error)
{
    if (!IsShippedSample(path, paths))
        return path;
    const QString folder = Folder();
    if (!AppPaths::CreateFolder(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return QString();
    }
    CopyDataFiles(path, folder);
    const QFileInfo sample(path);
    // The dot belongs to the suffix, so a name without one gets no trailing dot: "Run.gep" becomes
    // "Run 2.gep", "Run" becomes "Run 2".
    const QString suffix = sample.suffix().isEmpty() ? QString() : QLatin1Char('.') + sample.suffix();
    constexpr int kMostCopies = 1000;
    // Counts from 2 because the plain name is the user's first copy, which leaves 999 numbers, the
    // figure the error text gives.
    for (int n = 2; n <= kMostCopies; ++n) {
        const QString target = folder + sample.completeBaseName() + QLatin1Char(' ') + QString::number(n) + suffix;
        if (!QFileInfo::exists(target))
            return CopyWritable(path, target, error) ? target : QString();
        // inUse may be empty, and then no copy counts as in use. It is asked first, which saves
        // comparing the bytes of a copy that is ruled out anyway.
        if (!(inUse && inUse(target)) && SameBytes(target, path))
            return target;
    }
    if (error)
        *error = QStringLiteral("%1 holds %2 copies of the sample already").arg(folder).arg(kMostCopies - 1);
    return QString();
}

} // namespace shellbase::SampleCopies
