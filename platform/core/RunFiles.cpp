#include "platform/core/RunFiles.h"

#include "interfaces/IRunDatabase.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Run.h"
#include "platform/core/runfile/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace core {

namespace {
constexpr const char* kSource = "RunFiles";

[[noreturn]] void CopyFailed(const QString& what)
{
    throw MrvnError(errors::kFileCopy, kSource, what.toStdString());
}

// A failed write: a full disk gets its own number and a message that says so.
[[noreturn]] void WriteFailed(const QString& temp, const QString& target, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        throw MrvnError(errors::kDiskFull, kSource,
                        "The run cannot be saved as " + target.toStdString()
                            + ": the disk is full. Free some space and save again; the file is unchanged.");
    CopyFailed(QStringLiteral("Cannot write ") + temp);
}

// Flushes a file's content to the disk so that a rename after it never
// exposes a partly written file after a crash.
bool SyncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

bool RunFiles::FileOps::Rename(const QString& from, const QString& to) const
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

int RunFiles::GetRunFileKind(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray head;
    for (int line = 0; line < 2 && !file.atEnd(); ++line)
        head += file.readLine(4096);
    if (head.isEmpty())
        return 0;
    if (head.contains("<VERSION>2.0</VERSION>") || head.contains("<Kestrin><ZEB"))
        return 2;
    if (head.contains("SQLite format 3"))
        return 4;
    return 1;
}

QString RunFiles::GetRunFileVersion(const QString& path)
{
    runfile::SqliteDb db;
    try {
        db.Open(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    } catch (const MrvnError&) {
        return {};
    }
    // A table without the column, or a damaged one, names no version.
    try {
        if (!db.TableExists("TemplateInfo"))
            return {};
        auto s = db.Prepare("SELECT version FROM TemplateInfo");
        return s.Step() ? QString::fromStdString(s.GetText(0)) : QString();
    } catch (const MrvnError&) {
        return {};
    }
}

QString RunFiles::NewWorkingCopyPath(const QString& folder)
{
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    for (;;) {
        const QString path = QDir(dir).filePath(
            QStringLiteral("mrvn-run-%1.gep").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        if (!QFileInfo::exists(path))
            return path;
    }
}

std::shared_ptr<Run> RunFiles::OpenRunFile(const QString& userPath, const OpenOptions& options)
{
    if (!QFileInfo(userPath).isFile())
        throw MrvnError(53, kSource, "File not found: " + userPath.toStdString());
    const QString working = NewWorkingCopyPath(options.TempFolder);
    if (!QFile::copy(userPath, working)) {
        QFile::remove(working);
        CopyFailed(QStringLiteral("Cannot make a working copy of ") + userPath);
    }
    QFile::setPermissions(working, QFile::ReadOwner | QFile::WriteOwner);

    auto run = std::make_shared<Run>();
    // From here the run owns the working copy: any failure below deletes it
    // when the run goes.
    run->SetOwnedWorkingCopy(working);
    const int kind = GetRunFileKind(working);
    if (kind != 4)
        throw MrvnError(errors::kNotRunFile, kSource,
                        "The file is not a run file or is damaged: " + userPath.toStdString());
    const QString version = GetRunFileVersion(working);
    if (version.isEmpty())
        throw MrvnError(errors::kNotRunFile, kSource,
                        "The file is not a run file or is damaged: it names no run-file version: "
                            + userPath.toStdString());
    bool numeric = false;
    const double value = version.toDouble(&numeric);
    if (numeric && value > 5.0)
        throw MrvnError(errors::kNewerVersion, kSource, errors::kNewerVersionMessage);
    if (version != QLatin1String("5.0")) {
        if (!options.Upgrade)
            throw MrvnError(errors::kOlderVersion, kSource,
                            "The run file has version \"" + version.toStdString() + "\" and cannot be opened.");
        options.Upgrade(working, version);
    }
    bool success = false;
    run->Load(working, true, success);
    run->SetOriginalPath(userPath);
    return run;
}

void RunFiles::ReplaceFile(const QString& source, const QString& target, const FileOps& ops)
{
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    QString temp;
    {
        QTemporaryFile tempFile(QDir(folder).filePath(QStringLiteral(".%1.XXXXXX.tmp").arg(targetInfo.fileName())));
        tempFile.setAutoRemove(false);
        if (!tempFile.open())
            CopyFailed(QStringLiteral("Error creating temporary file in ") + folder);
        temp = tempFile.fileName();
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            tempFile.remove();
            CopyFailed(QStringLiteral("Cannot read ") + source);
        }
        char buffer[1 << 16];
        for (;;) {
            const qint64 n = in.read(buffer, sizeof buffer);
            errno = 0;
            if (n < 0 || (n > 0 && tempFile.write(buffer, n) != n)) {
                const int error = errno;
                tempFile.remove();
                WriteFailed(temp, target, error);
            }
            if (n == 0)
                break;
        }
        errno = 0;
        if (!tempFile.flush()) {
            const int error = errno;
            tempFile.remove();
            WriteFailed(temp, target, error);
        }
    }
    errno = 0;
    if (!SyncFile(temp)) {
        const int error = errno;
        QFile::remove(temp);
        WriteFailed(temp, target, error);
    }
    if (!ops.Rename(temp, target)) {
        QFile::remove(temp);
        CopyFailed(QStringLiteral("Cannot replace ") + target);
    }
}

void RunFiles::CopyAndReload(IRunDatabase& run, const QString& source, const QString& target, const FileOps& ops)
{
    run.Close(0);
    try {
        ReplaceFile(source, target, ops);
    } catch (...) {
        run.Open(nullptr, source);
        throw;
    }
    run.Open(nullptr, source);
}

void RunFiles::SaveRunAs(Run& run, const QString& target, const FileOps& ops)
{
    run.Save(run.Path(), 0);
    CopyAndReload(run, run.Path(), target, ops);
    run.SetOriginalPath(target);
}

} // namespace core
