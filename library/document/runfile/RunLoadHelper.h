#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class IFeedback;
class IRun;
class QWidget;

namespace foundation {
class frmWait;
} // namespace foundation

namespace oldruns {
class IJetReader;
} // namespace oldruns

namespace document {

// Turns the path of a run file into a loaded run that works on a working
// copy; the user's file is only read. Files of the current version open
// directly; older files go through the upgrader when one is installed (the
// upgrade and conversion roads plug in there).
class RunLoadHelper final {
public:
    RunLoadHelper() = delete;

    // An old run database that could not be converted (the reason is in the
    // failure message).
    static constexpr long kConversionFailed = 42003;

    // Receives the working copy and its version text; raises on failure.
    // Empty (the default): the program's own upgrade of older run files.
    using Upgrader = std::function<void(const QString& workingCopy, const QString& version)>;
    // Opens the private copy of an old run database for reading; empty (the
    // default): libmdb.
    using JetOpener = std::function<std::unique_ptr<oldruns::IJetReader>(const std::string& copy)>;
    static void SetJetOpener(JetOpener opener);

    // 4 run file, 2 old XML run file, other numbers old databases (3: the
    // version that is converted), 0 missing or not recognised.
    static constexpr int kOldDatabaseVersion = 3;
    static int GetRunFileKind(const QString& path);
    static QString GetRunFileVersion(const QString& path);

    // The loaded run, or nullptr when the file was refused because a newer
    // version made it (errorNumber then holds that error's number). Every
    // other failure raises, with its number also written to errorNumber.
    static std::shared_ptr<IRun> LoadRun(const QString& path, long& errorNumber, IFeedback* feedback);
    // LoadRun with the copying, converting, upgrading and reading of the
    // file on a thread of its own while the window's thread turns its event
    // loop; the run is handed to the window's thread at the end. The wait
    // form (may be null) shows the share done, and its Cancel stops the
    // opening: nullptr with errorNumber core::errors::kCancelled, no working
    // copy left.
    static std::shared_ptr<IRun> LoadRunOffWindow(const QString& path, long& errorNumber, foundation::frmWait* form);
    // What the user is told when a file cannot be opened as a run: "Invalid
    // gep file." and, on a second line, why, from the error number of the
    // failed load and a look at the file itself.
    static QString LoadFailureMessage(const QString& path, long errorNumber);
    // The run lets go of its working file, the file is copied over target
    // (atomically) and the run is attached to it again.
    static void CopyAndReload(IRun& run, const QString& source, const QString& target);
    // How a save of a run to a file ended.
    enum class SaveEnd {
        Saved,
        Stopped
    };
    // Shares of a save's work that the wait form is told: the write of the
    // working file ends at kWritten, and the copy over the file fills the
    // rest up to kCopied, told just before the copy takes the file's place.
    static constexpr double kWritten = 0.1;
    static constexpr double kCopied = 0.99;
    // Writes the run into its working file, then copies that over target
    // (atomically), both off the window's thread behind a wait form owned by
    // owner that shows only when the save takes a while
    // (foundation::WaitHelpers::RunBehindLateWait). Its Cancel stops the
    // save: Stopped leaves target byte for byte as it was (a new target is
    // not made) and the working file as it was or holding the run, the run
    // keeping its changes; Saved once target holds the run. Raises what the
    // save raises, target then untouched.
    static SaveEnd SaveToFile(IRun& run, const QString& target, long kind, QWidget* owner);
    // Adds every fitness-page parameter the run lacks, with its default, and
    // leaves stored values alone. The Settings panel runs it first in every
    // set-up.
    static void UpgradeFitnessParameters(IRun* run);
};

} // namespace document
