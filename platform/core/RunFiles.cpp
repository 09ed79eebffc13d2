#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileProbe.h"
#include "platform/core/runfile/ReplacedTables.h"

#include "interfaces/IRunDatabase.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Run.h"
#include "platform/core/SqliteDamage.h"
#include "platform/core/runfile/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QUuid>

#include <QRegularExpression>


#include <algorithm>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace core {

namespace {
constexpr const char* kSource = "RunFiles";

[[noreturn]] void CopyFailed(const QString& what) { throw MrvnError(errors::kFileCopy, kSource, what.toStdString()); }

// The working copy of the run at userPath, or of its file `what`, could not
// be written at `working`: a full temporary folder is named.
[[noreturn]] void WorkingCopyFailed(const QString& userPath, const QString& working, const QString& what, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        throw MrvnError(errors::kDiskFull, kSource,
                        "Cannot make a working copy of " + userPath.toStdString() + ": the temporary folder "
                            + QFileInfo(working).absolutePath().toStdString()
                            + " is full. Free some space there and open the run again; the run file is unchanged.");
    CopyFailed(QStringLiteral("Cannot make a working copy of ") + what);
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

// Our temporary files carry the id of the process that made them, so that a
// later session can tell a leftover of a crashed or killed one from a file in
// use: working copies "mrvn-run-<pid>-<uuid>.gep" (with SQLite's side files)
// in the temporary folder, and ".<run>.mrvn-<pid>-XXXXXX.tmp" beside a run
// while it is being saved.
const QRegularExpression& WorkingCopyPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "^mrvn-run-([0-9]+)-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.gep(-journal|-wal|-shm)?$"));
    return re;
}

const QRegularExpression& SaveTempPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.mrvn-([0-9]+)-[A-Za-z0-9]{6}\\.tmp$"));
    return re;
}

bool ProcessAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes folder/name when it is a regular file of this user whose maker is
// gone.
void RemoveIfStale(const QString& folder, const QString& name, const QString& pidText)
{
    bool ok = false;
    const qint64 pid = pidText.toLongLong(&ok);
    if (!ok || ProcessAlive(pid))
        return;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    ::unlink(path.constData());
}

// The temporary files of this process's saves: those a save writes now,
// and those of stopped saves, which a thread of their own removes. The
// removal of a partly written copy waits for the disk to end the writes
// under way; a Stop does not wait for it. The same thread lets go of the
// files saves replaced. The program's end waits for it.
class SaveTemps {
public:
    static SaveTemps& Instance()
    {
        static SaveTemps temps;
        return temps;
    }

    ~SaveTemps()
    {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_settled.wait(guard, [this] { return m_behind == 0; });
            m_quit = true;
        }
        m_queued.notify_all();
        if (m_remover.joinable())
            m_remover.join();
    }

    // Creates a save's temporary file and notes it as being written, in
    // one step: no other save takes it for a leftover.
    bool Create(QTemporaryFile& file)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!file.open())
            return false;
        m_writing.insert(QFile::encodeName(file.fileName()));
        return true;
    }

    // The save that wrote path renamed it into place, or removed it.
    void EndWriting(const QString& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_writing.erase(QFile::encodeName(path));
    }

    // Hands path, which no one writes or holds open any more, to the
    // removing thread.
    void Remove(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        std::lock_guard<std::mutex> guard(m_lock);
        m_writing.erase(native);
        if (!Queued(native))
            Queue({native, -1});
    }

    // Hands the descriptor of a file a save replaced to the removing
    // thread: its last close frees the file's pages and blocks there.
    void Close(int fd)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Queue({{}, fd});
    }

    // Whether a save of this process writes path now or is removing it.
    bool Owned(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        std::lock_guard<std::mutex> guard(m_lock);
        return m_writing.count(native) > 0 || Queued(native);
    }

    // A copy that no one waits for any more begins and ends.
    void BeginBehind()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_behind;
    }
    void EndBehind()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            --m_behind;
        }
        m_settled.notify_all();
    }

    void Settle()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_settled.wait(guard, [this] { return m_queue.empty() && m_behind == 0; });
    }

private:
    // A file to remove, or a descriptor to close.
    struct Leftover {
        QByteArray Path;
        int Fd = -1;
    };

    // Under m_lock.
    bool Queued(const QByteArray& path) const
    {
        return std::any_of(m_queue.begin(), m_queue.end(), [&](const Leftover& l) { return l.Path == path; });
    }
    void Queue(Leftover leftover)
    {
        m_queue.push_back(std::move(leftover));
        if (!m_remover.joinable())
            m_remover = std::thread([this] { RemoveQueued(); });
        m_queued.notify_one();
    }

    // A leftover stays queued until it is gone: Settle and Owned see it.
    void RemoveQueued()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_queued.wait(guard, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            const Leftover leftover = m_queue.front();
            guard.unlock();
            if (leftover.Fd >= 0)
                ::close(leftover.Fd);
            else
                ::unlink(leftover.Path.constData());
            guard.lock();
            m_queue.erase(m_queue.begin());
            if (m_queue.empty())
                m_settled.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_queued, m_settled;
    std::set<QByteArray> m_writing;
    std::vector<Leftover> m_queue;
    int m_behind = 0;
    bool m_quit = false;
    std::thread m_remover;
};

// Removes the save leftovers beside target: those of dead sessions, and
// with ownToo (a save, which only this process's saves can meet) those of
// this one that none of its saves writes or removes now, such as the file
// of a dead session whose id this process got again.
void RemoveStaleSaveTemps(const QString& target, bool ownToo = false)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString self = QString::number(::getpid());
    const QStringList names = QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = SaveTempPattern().match(name);
        if (!m.hasMatch() || m.captured(1) != info.fileName())
            continue;
        if (m.captured(2) != self) {
            RemoveIfStale(folder, name, m.captured(2));
            continue;
        }
        if (!ownToo)
            continue;
        const QString path = QDir(folder).filePath(name);
        struct stat st {};
        if (!SaveTemps::Instance().Owned(path) && ::lstat(QFile::encodeName(path).constData(), &st) == 0
            && S_ISREG(st.st_mode))
            SaveTemps::Instance().Remove(path);
    }
}

// The mode bits a new file gets from this process: 0666 less the umask.
mode_t NewFileMode()
{
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = static_cast<mode_t>(value);
                break;
            }
        }
    }
    return 0666 & ~mask;
}

// The file a save writes: target itself, or the file a symbolic link (a
// chain of them) points at, so that the link stays a link. Refuses anything
// that is not a regular file and a read-only file.
QString SaveDestination(const QString& target)
{
    QString path = QFileInfo(target).absoluteFilePath();
    for (int hops = 0; QFileInfo(path).isSymLink(); ++hops) {
        if (hops == 40)
            CopyFailed(QStringLiteral("Cannot save to ") + target + QStringLiteral(": too many symbolic links."));
        path = QFileInfo(path).symLinkTarget();
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        const int error = errno;
        // A new file: its folder must be there (a link may lead into a
        // folder that is gone).
        const QString folder = QFileInfo(path).absolutePath();
        if (error == ENOENT && !QFileInfo(folder).isDir())
            CopyFailed(QStringLiteral("Cannot save to ") + target + QStringLiteral(": the folder ") + folder
                       + QStringLiteral(" does not exist."));
        if (error == ENOENT)
            return path;
        CopyFailed(QStringLiteral("Cannot save to ") + target + QStringLiteral(": ")
                   + QString::fromLocal8Bit(std::strerror(error)));
    }
    if (!S_ISREG(st.st_mode))
        CopyFailed(QStringLiteral("Cannot save to ") + target + QStringLiteral(": it is not a regular file."));
    // The write bits decide, also for an administrator whom access() lets
    // write anything.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.constData(), W_OK) != 0)
        CopyFailed(QStringLiteral("The file ") + target
                   + QStringLiteral(" is read-only. Save the run under another name."));
    return path;
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies source into a new file at target that is private (0600) from its
// first byte and never follows a link planted at target. goOn is asked
// every few blocks, and a no ends the copy as failed; progress is told the
// bytes copied.
// `failure`, when given, receives the error number of a failed write (0 when
// the copy failed otherwise).
bool CopyPrivately(const QString& source, const QString& target, const std::function<bool()>& goOn = {},
                   const std::function<void(qint64)>& progress = {}, int* failure = nullptr)
{
    if (failure)
        *failure = 0;
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           S_IRUSR | S_IWUSR);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = ::fchmod(out, S_IRUSR | S_IWUSR) == 0;
    char buffer[1 << 16];
    // About a millisecond of copying between two questions.
    constexpr int kBlocksPerQuestion = 16;
    qint64 copied = 0;
    for (int block = 0; ok; ++block) {
        if (block % kBlocksPerQuestion == 0) {
            if (goOn && !goOn()) {
                ok = false;
                break;
            }
            if (progress)
                progress(copied);
        }
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0 && failure)
                *failure = errno;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        copied += n;
    }
    ::close(in);
    if (::close(out) != 0) {
        if (ok && failure)
            *failure = errno;
        ok = false;
    }
    return ok;
}

} // namespace

bool RunFiles::FileOps::Rename(const QString& from, const QString& to) const
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

namespace {
[[noreturn]] void DamagedFile(const std::string& why)
{
    throw MrvnError(errors::kNotRunFile, kSource, "The run file is damaged: " + why);
}
} // namespace

QString RunFiles::GetRunFileVersion(const QString& path)
{
    runfile::SqliteDb db;
    try {
        db.Open(QFile::encodeName(path).toStdString(), runfile::SqliteDb::Mode::ReadOnly);
        // A table without the column names no version; pages that make no
        // sense are the file's damage, told in SQLite's words.
        try {
            if (!db.TableExists("TemplateInfo"))
                return {};
            auto s = db.Prepare("SELECT version FROM TemplateInfo");
            return s.Step() ? QString::fromStdString(s.GetText(0)) : QString();
        } catch (const MrvnError& e) {
            if (TellsDamage(e.Number()))
                throw;
            return {};
        }
    } catch (const MrvnError& e) {
        if (TellsDamage(e.Number()))
            DamagedFile(SqliteWords(e.Description()) + ".");
        return {};
    }
}

void RunFiles::RequireWholeFile(const QString& path)
{
    const runfile::HeaderLength length = runfile::ReadHeaderLength(QFile::encodeName(path).toStdString());
    if (!length.CutShort())
        return;
    DamagedFile("it is cut short. It holds " + std::to_string(length.FileSize) + " bytes, where its header counts "
                + std::to_string(length.Pages) + " pages of " + std::to_string(length.PageSize) + " bytes ("
                + std::to_string(length.Pages * length.PageSize) + " bytes).");
}

bool RunFiles::NeedsSettling(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    for (const char* side : {"-journal", "-wal"})
        if (QFileInfo(path + QLatin1String(side)).isFile())
            return true;
    return runfile::IsWalFile(native.toStdString());
}

void RunFiles::CopySettled(const QString& userPath, const QString& working, const std::function<bool()>& goOn)
{
    const auto removeCopies = [&] {
        for (const char* made : {"", "-journal", "-wal", "-shm"})
            QFile::remove(working + QLatin1String(made));
    };
    int failure = 0;
    for (const char* side : {"", "-journal", "-wal"}) {
        const QString from = userPath + QLatin1String(side);
        if (*side && !QFileInfo(from).isFile())
            continue;
        if (!CopyPrivately(from, working + QLatin1String(side), goOn, {}, &failure)) {
            removeCopies();
            if (goOn && !goOn())
                throw MrvnError(errors::kCancelled, kSource, "The opening of the run was stopped.");
            WorkingCopyFailed(userPath, working, from, failure);
        }
    }
    try {
        Settle(working);
    } catch (...) {
        removeCopies();
        throw;
    }
}

void RunFiles::Settle(const QString& working)
{
    try {
        runfile::SqliteDb db(QFile::encodeName(working).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        // Reading the schema undid an interrupted change; the WAL's pages
        // go into the file, and no side file is kept any more.
        db.Exec("PRAGMA journal_mode = DELETE");
    } catch (const MrvnError& e) {
        DamagedFile("an interrupted change to it could not be undone (" + SqliteWords(e.Description()) + ").");
    }
}

void RunFiles::MakeWorkingCopy(const QString& source, const QString& target)
{
    int failure = 0;
    if (!CopyPrivately(source, target, {}, {}, &failure))
        WorkingCopyFailed(source, target, source, failure);
}

QString RunFiles::NewWorkingCopyPath(const QString& folder)
{
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    for (;;) {
        const QString path = QDir(dir).filePath(QStringLiteral("mrvn-run-%1-%2.gep")
                                                    .arg(::getpid())
                                                    .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        if (!QFileInfo::exists(path))
            return path;
    }
}

namespace {
[[noreturn]] void OpeningStopped()
{
    throw MrvnError(errors::kCancelled, kSource, "The opening of the run was stopped.");
}

// What the file system holds at a path that is no regular file, after any
// links; empty for a regular file or nothing at all.
QString KindOfEntry(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("no regular file");
    return {};
}
} // namespace

QString RunFiles::EntryKind(const QString& path)
{
    const QString kind = path.isEmpty() ? QString() : KindOfEntry(path);
    const QFileInfo info(path);
    if (kind.isEmpty() || !info.isSymLink())
        return kind;
    return QStringLiteral("a link to %1, which is %2").arg(info.symLinkTarget(), kind);
}

void RunFiles::RequireRegularFile(const QString& path, const char* source)
{
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile())
        return;
    const QString kind = EntryKind(path);
    if (kind.isEmpty()) {
        const QString dangling = info.isSymLink()
                                     ? QStringLiteral(" (a link to %1, which does not exist)").arg(info.symLinkTarget())
                                     : QString();
        throw MrvnError(53, source, ("File not found: " + path + dangling).toStdString());
    }
    throw MrvnError(errors::kNotRunFile, source,
                    QStringLiteral("%1 is %2, not a run file.").arg(path, kind).toStdString());
}

std::shared_ptr<Run> RunFiles::OpenRunFile(const QString& userPath) { return OpenRunFile(userPath, OpenOptions()); }

std::shared_ptr<Run> RunFiles::OpenRunFile(const QString& userPath, const OpenOptions& options)
{
    RequireRegularFile(userPath, kSource);
    const auto goOn = [&] { return !options.GoOn || options.GoOn(); };
    // The bar: the copy up to kCopied, checking and reading the rest.
    constexpr double kCopied = 0.4;
    const auto tell = [&](double share) {
        if (options.Progress)
            options.Progress(std::clamp(share, 0.0, 1.0));
    };
    RemoveStaleWorkingCopies(options.TempFolder);
    if (!options.HeldOpen)
        RemoveStaleSaveTemps(userPath);
    const QString working = NewWorkingCopyPath(options.TempFolder);
    const double size = std::max<qint64>(1, QFileInfo(userPath).size());
    const auto removeCopies = [&] {
        for (const char* made : {"", "-journal", "-wal", "-shm"})
            QFile::remove(working + QLatin1String(made));
    };
    // A file an open run holds is read under its shared lock: no commit can
    // change it meanwhile.
    std::unique_ptr<runfile::SqliteDb> held;
    if (options.HeldOpen) {
        held = std::make_unique<runfile::SqliteDb>(QFile::encodeName(userPath).toStdString(),
                                                   runfile::SqliteDb::Mode::ReadOnly);
        held->Begin();
        held->Exec("SELECT count(*) FROM sqlite_master");
    }
    int failure = 0;
    const bool copied = CopyPrivately(
        userPath, working, options.GoOn, [&](qint64 bytes) { tell(kCopied * bytes / size); }, &failure);
    if (held) {
        held->Rollback();
        held.reset();
    }
    if (!copied) {
        removeCopies();
        if (!goOn())
            OpeningStopped();
        WorkingCopyFailed(userPath, working, userPath, failure);
    }
    // A program killed while it wrote the file leaves the pages it changed
    // in the file and their old contents in SQLite's journal beside it; a
    // file in WAL mode keeps its newer pages in a -wal file. The copy takes
    // them along and has SQLite undo or merge them there: it opens as the
    // file was last committed, and the user's file is left to whoever wrote
    // it.
    bool sideFiles = false;
    for (const char* side : {"-journal", "-wal"}) {
        const QString from = userPath + QLatin1String(side);
        if (options.HeldOpen || !QFileInfo(from).isFile())
            continue;
        sideFiles = true;
        if (!CopyPrivately(from, working + QLatin1String(side), options.GoOn, {}, &failure)) {
            removeCopies();
            if (!goOn())
                OpeningStopped();
            WorkingCopyFailed(userPath, working, from, failure);
        }
    }
    tell(kCopied);

    auto run = std::make_shared<Run>();
    // From here the run owns the working copy: any failure below deletes it
    // when the run goes.
    run->SetOwnedWorkingCopy(working);
    if (sideFiles || runfile::IsWalFile(QFile::encodeName(working).toStdString()))
        Settle(working);
    // Before anything is read: SQLite reads a file that lost its last bytes
    // as if they were empty.
    RequireWholeFile(working);
    if (runfile::ProbeFileHead(QFile::encodeName(working).toStdString()) != runfile::FileHead::Sqlite)
        throw MrvnError(errors::kNotRunFile, kSource,
                        "The file is not a run file or is damaged: " + userPath.toStdString());
    const QString version = GetRunFileVersion(working);
    if (options.Versioned)
        options.Versioned(version);
    if (version.isEmpty())
        throw MrvnError(errors::kNotRunFile, kSource,
                        "The file is not a run file or is damaged: it names no run-file version: "
                            + userPath.toStdString());
    // Major and minor decide: "4.3.1" is 4.3.
    bool numeric = false;
    const double value = version.section(QLatin1Char('.'), 0, 1).toDouble(&numeric);
    if (numeric && value > 5.0)
        throw MrvnError(errors::kNewerVersion, kSource, errors::kNewerVersionMessage);
    if (version != QLatin1String("5.0")) {
        if (!options.Upgrade)
            throw MrvnError(errors::kOlderVersion, kSource,
                            "The run file has version \"" + version.toStdString() + "\" and cannot be opened.");
        options.Upgrade(working, version);
        if (!goOn())
            OpeningStopped();
    }
    // A program that ended between a change of the data and the drop of the
    // tables it replaced left them in the file: they go from the working copy.
    try {
        runfile::SqliteDb db(working.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        runfile::DropReplacedTables(db);
    } catch (const MrvnError&) {
        // Only larger: the loading reads the run all the same.
    }
    Run::LoadWatch watch;
    watch.GoOn = options.GoOn;
    watch.Progress = [&](double share) { tell(kCopied + (1.0 - kCopied) * share); };
    run->Load(working, watch);
    run->SetOriginalPath(userPath);
    return run;
}

void RunFiles::RemoveStaleWorkingCopies(const QString& folder)
{
    const QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    const QStringList names = QDir(dir).entryList({QStringLiteral("mrvn-run-*")}, QDir::Files | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = WorkingCopyPattern().match(name);
        if (m.hasMatch())
            RemoveIfStale(dir, name, m.captured(1));
    }
}

namespace {

// How much of a copy is written between two questions (a few milliseconds
// on a loaded machine), and how much is handed to the disk at a time while
// it is copied: the sync that makes the copy durable then waits for a few
// megabytes, not for the whole file, and a stop is heard between two of them.
constexpr qint64 kBytesPerQuestion = qint64(1) << 18;
constexpr qint64 kBytesPerFlush = qint64(2) << 20;

// Starts the disk's write of [from, to) of fd and waits for the stretch
// before it to be written. Only hastens the final sync: failures are left
// to it.
void FlushBehind(int fd, qint64 flushedTo, qint64 writtenTo, qint64& startedTo)
{
    if (writtenTo > startedTo) {
        (void)::sync_file_range(fd, startedTo, writtenTo - startedTo, SYNC_FILE_RANGE_WRITE);
        startedTo = writtenTo;
    }
    if (flushedTo > 0)
        (void)::sync_file_range(fd, 0, flushedTo,
                                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

// ReplaceFile's work. goOn (may be empty) is asked every quarter megabyte
// copied and once more before target is replaced (commit instead, when
// given); a no answers false at once with target untouched, the temporary
// file left to the removing thread. progress (may be empty) is told
// the share copied.
bool ReplaceFileAsking(const QString& source, const QString& target, const RunFiles::FileOps& ops,
                       const std::function<bool()>& goOn, const std::function<void(double)>& progress,
                       const std::function<bool()>& commit = {})
{
    const auto goesOn = [&] { return !goOn || goOn(); };
    const QString destination = SaveDestination(target);
    RemoveStaleSaveTemps(destination, true);
    const QFileInfo destinationInfo(destination);
    const QString folder = destinationInfo.absolutePath();
    // The new file takes the place of the old one with its permissions (and,
    // where allowed, its owner and group); a new file gets the usual ones.
    struct stat old {};
    const bool replacing = ::stat(QFile::encodeName(destination).constData(), &old) == 0;
    const mode_t mode = replacing ? (old.st_mode & 07777) : NewFileMode();
    QString temp;
    const auto ended = qScopeGuard([&temp] {
        if (!temp.isEmpty())
            SaveTemps::Instance().EndWriting(temp);
    });
    {
        QTemporaryFile tempFile(QDir(folder).filePath(
            QStringLiteral(".%1.mrvn-%2-XXXXXX.tmp").arg(destinationInfo.fileName()).arg(::getpid())));
        tempFile.setAutoRemove(false);
        if (!SaveTemps::Instance().Create(tempFile))
            CopyFailed(QStringLiteral("Error creating temporary file in ") + folder);
        temp = tempFile.fileName();
        // A stopped copy is closed and left to the removing thread.
        const auto stopped = [&] {
            tempFile.close();
            SaveTemps::Instance().Remove(temp);
            return false;
        };
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            tempFile.remove();
            CopyFailed(QStringLiteral("Cannot read ") + source);
        }
        const int fd = tempFile.handle();
        const double size = std::max<qint64>(1, in.size());
        qint64 copied = 0, asked = 0, flushed = 0, started = 0;
        char buffer[1 << 16];
        for (;;) {
            if (copied - asked >= kBytesPerQuestion || copied == 0) {
                asked = copied;
                if (progress)
                    progress(std::clamp(copied / size, 0.0, 1.0));
                if (!goesOn()) {
                    return stopped();
                }
            }
            const qint64 n = in.read(buffer, sizeof buffer);
            errno = 0;
            if (n < 0 || (n > 0 && tempFile.write(buffer, n) != n)) {
                const int error = errno;
                tempFile.remove();
                WriteFailed(temp, target, error);
            }
            if (n == 0)
                break;
            copied += n;
            if (copied - flushed >= kBytesPerFlush) {
                // QFile buffers: what it holds goes to the file first.
                if (!tempFile.flush()) {
                    const int error = errno;
                    tempFile.remove();
                    WriteFailed(temp, target, error);
                }
                FlushBehind(fd, flushed, copied, started);
                flushed = started;
            }
        }
        // The sync below waits for what is not on the disk yet: a stop
        // heard before it needs no wait.
        if (!goesOn()) {
            return stopped();
        }
        if (replacing && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
            // Only an administrator may give the file away; a group the user
            // belongs to is kept for anyone. Failing that the file is ours.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0)
                (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        errno = 0;
        if (!tempFile.flush() || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
            const int error = errno;
            tempFile.remove();
            WriteFailed(temp, target, error);
        }
        if (progress)
            progress(1.0);
    }
    // The last moment a stop keeps target as it was.
    if (commit ? !commit() : !goesOn()) {
        SaveTemps::Instance().Remove(temp);
        return false;
    }
    // The file replaced goes with its last link and descriptor: held open
    // here, it goes on the removing thread rather than in the rename, which
    // the freeing of a large file slows down.
    const int held =
        replacing ? ::open(QFile::encodeName(destination).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (!ops.Rename(temp, destination)) {
        if (held >= 0)
            ::close(held);
        QFile::remove(temp);
        CopyFailed(QStringLiteral("Cannot replace ") + target);
    }
    SyncFolder(folder);
    if (held >= 0)
        SaveTemps::Instance().Close(held);
    return true;
}

} // namespace

void RunFiles::SettleStoppedSaves() { SaveTemps::Instance().Settle(); }

std::function<void()>& RunFiles::CopyBehindProbe()
{
    static std::function<void()> probe;
    return probe;
}

void RunFiles::ReplaceFile(const QString& source, const QString& target, const FileOps& ops)
{
    ReplaceFileAsking(source, target, ops, {}, {});
}

void RunFiles::CopyRunFile(const QString& source, const QString& target, const FileOps& ops)
{
    runfile::SqliteDb db(QFile::encodeName(source).toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    // A read transaction holds the shared lock from its first read to its
    // end: no commit can change the file meanwhile.
    db.Begin();
    db.Exec("SELECT count(*) FROM sqlite_master");
    try {
        ReplaceFile(source, target, ops);
    } catch (...) {
        db.Rollback();
        throw;
    }
    db.Rollback();
}

namespace {

// ReplaceFileAsking of a run file under its shared lock.
bool ReplaceWithRunFile(const QString& source, const QString& target, const RunFiles::FileOps& ops,
                        const std::function<bool()>& goOn, const std::function<void(double)>& progress,
                        const std::function<bool()>& commit = {})
{
    runfile::SqliteDb db(QFile::encodeName(source).toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    db.Begin();
    db.Exec("SELECT count(*) FROM sqlite_master");
    bool replaced = false;
    try {
        replaced = ReplaceFileAsking(source, target, ops, goOn, progress, commit);
    } catch (...) {
        db.Rollback();
        throw;
    }
    db.Rollback();
    return replaced;
}

// A copy on a thread of its own and the caller waiting for it. The copy
// asks the caller's goOn and tells its progress only while the caller
// waits; the caller leaves at a stop, the copy's end or its failure. The
// copy takes target's place only while no stop was heard, and from then on
// the caller waits for its end.
struct CopyBehind {
    enum class State {
        Waited,    // the caller waits and may stop it
        Stopped,   // the caller left: the copy ends by itself, target untouched
        Committed, // the copy takes target's place: the caller waits for its end
        Ended
    };
    std::mutex Lock;
    std::condition_variable Changed;
    State Now = State::Waited;
    bool Replaced = false;
    std::exception_ptr Error;
    std::function<bool()> GoOn;
    std::function<void(double)> Progress;

    // Asked by the copy, under Lock: whether it goes on; a no of the
    // caller's stops it.
    bool GoesOn()
    {
        if (Now != State::Waited)
            return Now == State::Committed;
        if (!GoOn || GoOn())
            return true;
        Now = State::Stopped;
        Forget();
        Changed.notify_all();
        return false;
    }
    // The caller's callbacks are not called once it left.
    void Forget()
    {
        GoOn = nullptr;
        Progress = nullptr;
    }
};

} // namespace

bool RunFiles::ReplaceWithRunFileUnlessStopped(const QString& source, const QString& target,
                                               const std::function<bool()>& goOn,
                                               const std::function<void(double)>& progress, const FileOps& ops)
{
    return ReplaceWithRunFile(source, target, ops, goOn, progress);
}

bool RunFiles::ReplaceWithRunFileStoppingAtOnce(const QString& source, const QString& target,
                                                const std::function<bool()>& goOn,
                                                const std::function<void(double)>& progress)
{
    // How often the waiting caller asks goOn itself, while the copy waits
    // for the disk.
    constexpr auto kAskEvery = std::chrono::milliseconds(5);
    auto behind = std::make_shared<CopyBehind>();
    behind->GoOn = goOn;
    behind->Progress = progress;
    const std::function<void()> probe = CopyBehindProbe();
    SaveTemps::Instance().BeginBehind();
    try {
        std::thread([behind, source, target, probe] {
            bool replaced = false;
            std::exception_ptr error;
            try {
                replaced = ReplaceWithRunFile(
                    source, target, FileOps(),
                    [&] {
                        if (probe)
                            probe();
                        std::lock_guard<std::mutex> guard(behind->Lock);
                        return behind->GoesOn();
                    },
                    [&](double share) {
                        std::lock_guard<std::mutex> guard(behind->Lock);
                        if (behind->Now == CopyBehind::State::Waited && behind->Progress)
                            behind->Progress(share);
                    },
                    [&] {
                        if (probe)
                            probe();
                        std::lock_guard<std::mutex> guard(behind->Lock);
                        if (!behind->GoesOn())
                            return false;
                        behind->Now = CopyBehind::State::Committed;
                        return true;
                    });
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> guard(behind->Lock);
                behind->Replaced = replaced;
                behind->Error = error;
                behind->Now = CopyBehind::State::Ended;
                behind->Forget();
            }
            behind->Changed.notify_all();
            SaveTemps::Instance().EndBehind();
        }).detach();
    } catch (...) {
        SaveTemps::Instance().EndBehind();
        throw;
    }
    std::unique_lock<std::mutex> guard(behind->Lock);
    for (;;) {
        switch (behind->Now) {
        case CopyBehind::State::Ended:
            if (behind->Error)
                std::rethrow_exception(behind->Error);
            return behind->Replaced;
        case CopyBehind::State::Stopped: return false;
        case CopyBehind::State::Waited:
            if (!behind->GoesOn())
                return false;
            break;
        case CopyBehind::State::Committed: break;
        }
        behind->Changed.wait_for(guard, kAskEvery);
    }
}

bool RunFiles::CopyRunFileUnlessStopped(const QString& source, const QString& target,
                                        const std::function<bool()>& goOn,
                                        const std::function<void(double)>& progress)
{
    runfile::SqliteDb db(QFile::encodeName(source).toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    db.Begin();
    db.Exec("SELECT count(*) FROM sqlite_master");
    const double size = std::max<qint64>(1, QFileInfo(source).size());
    QFile::remove(target);
    const bool copied = CopyPrivately(source, target, goOn, [&](qint64 bytes) {
        if (progress)
            progress(std::clamp(bytes / size, 0.0, 1.0));
    });
    db.Rollback();
    if (copied)
        return true;
    QFile::remove(target);
    if (goOn && !goOn())
        return false;
    CopyFailed(QStringLiteral("Cannot copy ") + source + QStringLiteral(" to ") + target);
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
