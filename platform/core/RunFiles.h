#pragma once
#include <QString>
#include <functional>
#include <memory>

class IRunDatabase;

namespace core {

class Run;

// Opening and saving run files so that the user's file is never written
// during work: a run works on a working copy, and saving replaces the user's
// file atomically (a temporary file in the same folder, then a rename).
class RunFiles final {
public:
    // File system steps that tests can make fail.
    struct FileOps {
        virtual ~FileOps() = default;
        // Renames from over to (replacing it); false on failure.
        virtual bool Rename(const QString& from, const QString& to) const;
    };

    // Brings a working copy of an older version to the current one; receives
    // the working copy and its version text. Raises on failure.
    using Upgrader = std::function<void(const QString& workingCopy, const QString& version)>;

    struct OpenOptions {
        QString TempFolder; // empty: the system's temporary folder
        Upgrader Upgrade;   // empty: older files are refused
        // Told the file's version text once it is read (may be empty).
        std::function<void(const QString&)> Versioned;
        // Asked many times a second while the file is copied, checked and
        // read; false stops the opening: errors::kCancelled is raised and
        // no working copy is left. Empty: the opening runs to its end.
        std::function<bool()> GoOn;
        // Told the share of the opening done, 0 to 1.
        std::function<void(double)> Progress;
        // The file is a run's working file that the run keeps open: it is
        // copied under SQLite's shared lock as CopyRunFile copies, so the
        // copy holds it as its last commit left it, and its side files are
        // the open run's, not left by a killed program: they stay.
        bool HeldOpen = false;
    };

    // What path names when it is no regular file (a link to one counts as
    // one): "a folder", "a named pipe (FIFO)", "a device", "a socket", and
    // through a link "a link to <target>, which is a device"; empty for a
    // regular file and for nothing at all. Never opens what it names.
    static QString EntryKind(const QString& path);
    // Raises unless path names a regular file, saying what it names
    // instead: nothing (53, "File not found: ..."), or the EntryKind
    // (errors::kNotRunFile).
    static void RequireRegularFile(const QString& path, const char* source);

    // "SELECT version FROM TemplateInfo" of a file; empty when it does not
    // open as a database or has no version. A file whose pages make no sense
    // to SQLite raises errors::kNotRunFile, "The run file is damaged: " and
    // SQLite's words. Opens the file for reading only.
    static QString GetRunFileVersion(const QString& path);

    // Raises errors::kNotRunFile ("The run file is damaged: it is cut
    // short...") when the file is shorter than its header's page count
    // says: SQLite reads the missing bytes as empty, and its checks pass a
    // file that lost less than a page. Reads the file's first 100 bytes.
    static void RequireWholeFile(const QString& path);

    // Whether SQLite would keep or use files beside path while reading it:
    // a -journal or -wal is there, or the file is in WAL mode.
    static bool NeedsSettling(const QString& path);
    // Copies the file at userPath, with the -journal and -wal beside it, to
    // the new private file working and settles it there (Settle). Raises as
    // MakeWorkingCopy, errors::kCancelled when goOn (may be empty) stopped
    // the copy, and as Settle; no copy is left then. userPath is only read.
    static void CopySettled(const QString& userPath, const QString& working, const std::function<bool()>& goOn = {});
    // Has SQLite undo the interrupted change that a -journal beside working
    // holds and merge the pages of its -wal, and leaves working in rollback
    // mode, alone: SQLite then keeps nothing beside it while it is read.
    // Raises errors::kNotRunFile when the change cannot be undone.
    static void Settle(const QString& working);

    // Copies userPath to a new working copy and loads it. The user's file is
    // only read. Refuses a newer file (errors::kNewerVersion with the
    // message the user sees) and a file that is no run file or is damaged
    // (errors::kNotRunFile). On any failure the working copy is removed.
    // Touches nothing but the files and the new run: it may run on any
    // thread, the run then living on that thread.
    static std::shared_ptr<Run> OpenRunFile(const QString& userPath, const OpenOptions& options);
    static std::shared_ptr<Run> OpenRunFile(const QString& userPath);

    // Copies source over target atomically: target is either unchanged or
    // the full copy, with target's permissions. A symbolic link is written
    // through to the file it points at. Refuses (errors::kFileCopy, target
    // untouched) a read-only target and anything that is not a regular file.
    static void ReplaceFile(const QString& source, const QString& target, const FileOps& ops = FileOps());

    // Copies the run file source over target as ReplaceFile does, while a
    // run may keep source open: the copy is taken under SQLite's shared
    // lock, so it holds source as its last commit left it, and a write to
    // source waits until the copy is taken. Any thread.
    static void CopyRunFile(const QString& source, const QString& target, const FileOps& ops = FileOps());

    // CopyRunFile that can be stopped: goOn is asked about every millisecond
    // of the copy (the copy reaches the disk as it goes, so its final sync
    // is short) and once more before target is replaced, and progress is
    // told the share copied (0 to 1). False when goOn stopped it: target is
    // then as it was, and the temporary file is removed on a thread of its
    // own (SettleStoppedSaves): a stop does not wait for the disk. Raises as
    // CopyRunFile. Any thread.
    static bool ReplaceWithRunFileUnlessStopped(const QString& source, const QString& target,
                                                const std::function<bool()>& goOn,
                                                const std::function<void(double)>& progress = {},
                                                const FileOps& ops = FileOps());

    // ReplaceWithRunFileUnlessStopped with the copy on a thread of its own
    // while the caller waits for it, asking goOn also every few milliseconds
    // meanwhile: a no ends the wait at once with false, also while the copy
    // waits for the disk, and the copy then ends by itself, target as it
    // was, its temporary file removed (SettleStoppedSaves). A no that comes
    // once the copy is taking target's place is too late: the wait goes on
    // to its end. goOn and progress are called on either thread, never
    // after the return.
    static bool ReplaceWithRunFileStoppingAtOnce(const QString& source, const QString& target,
                                                 const std::function<bool()>& goOn,
                                                 const std::function<void(double)>& progress = {});
    // When set as such a copy starts, called on the copy's thread before
    // each of its questions: tests hold the copy there as a disk that does
    // not answer.
    static std::function<void()>& CopyBehindProbe();

    // Copies the run file source to target, a new file of this user's only
    // (any file there before is replaced), under SQLite's shared lock of
    // source as CopyRunFile does, asking goOn about every millisecond and
    // telling progress the share copied (0 to 1). False when goOn stopped
    // it: no target is then left. Raises errors::kFileCopy when it failed.
    // Any thread.
    static bool CopyRunFileUnlessStopped(const QString& source, const QString& target,
                                         const std::function<bool()>& goOn,
                                         const std::function<void(double)>& progress = {});

    // The run lets go of its file, source is copied over target, and the run
    // is attached to source again, also when the copy fails (the error is
    // raised after reattaching).
    static void CopyAndReload(IRunDatabase& run, const QString& source, const QString& target,
                              const FileOps& ops = FileOps());

    // Writes the run into its working file and replaces target with it; the
    // run stays on its working file and target becomes its OriginalPath.
    static void SaveRunAs(Run& run, const QString& target, const FileOps& ops = FileOps());

    // Removes the working copies (and their SQLite side files) that crashed
    // or killed sessions of this user left in folder (empty: temp folder).
    // Opening a run does this for its folder, and removes a killed save's
    // temporary file beside the run.
    static void RemoveStaleWorkingCopies(const QString& folder = {});

    // Waits until the copies of this process's stopped saves have ended and
    // their temporary files are removed, and the files its saves replaced
    // are let go. The program's end waits for them too, and a later save
    // beside the same file removes any temporary file its saves left.
    static void SettleStoppedSaves();

    // A new, unused path for a working copy in folder (empty: temp folder).
    static QString NewWorkingCopyPath(const QString& folder = {});

    // Copies source into a new private file at target (0600 from its first
    // byte, never through a link planted there). Raises errors::kDiskFull
    // naming target's folder when the copy did not fit, errors::kFileCopy
    // when it failed otherwise.
    static void MakeWorkingCopy(const QString& source, const QString& target);
};

} // namespace core
