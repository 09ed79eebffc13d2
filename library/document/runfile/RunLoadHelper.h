#pragma once
#include <QString>
#include <functional>
#include <memory>

class IFeedback;
class IRun;

namespace document {

// Turns the path of a run file into a loaded run that works on a working
// copy; the user's file is only read. Files of the current version open
// directly; older files go through the upgrader when one is installed (the
// upgrade and conversion roads plug in there).
class RunLoadHelper final {
public:
    RunLoadHelper() = delete;

    // Receives the working copy and its version text; raises on failure.
    using Upgrader = std::function<void(const QString& workingCopy, const QString& version)>;
    static void SetUpgrader(Upgrader upgrader);

    // 4 run file, 2 old XML run file, other numbers old databases, 0 missing.
    static int GetRunFileKind(const QString& path);
    static QString GetRunFileVersion(const QString& path);

    // The loaded run, or nullptr when the file was refused because a newer
    // version made it (errorNumber then holds that error's number). Every
    // other failure raises, with its number also written to errorNumber.
    static std::shared_ptr<IRun> LoadRun(const QString& path, long& errorNumber, IFeedback* feedback);
    // What the user is told when a file cannot be opened as a run: "Invalid
    // gep file." and, on a second line, why, from the error number of the
    // failed load and a look at the file itself.
    static QString LoadFailureMessage(const QString& path, long errorNumber);
    // The run lets go of its working file, the file is copied over target
    // (atomically) and the run is attached to it again.
    static void CopyAndReload(IRun& run, const QString& source, const QString& target);
    // Adds every fitness-page parameter the run lacks, with its default, and
    // leaves stored values alone. The Settings panel runs it first in every
    // set-up.
    static void UpgradeFitnessParameters(IRun* run);
};

} // namespace document
