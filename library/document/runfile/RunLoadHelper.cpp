#include "library/document/runfile/RunLoadHelper.h"

#include "interfaces/IFeedback.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunDatabase.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/Logger.h"
#include "library/settings/SettingsPresenter.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"

#include <QFileInfo>
#include <QStringList>

#include <exception>
#include <new>

namespace document {
namespace {

RunLoadHelper::Upgrader& InstalledUpgrader()
{
    static RunLoadHelper::Upgrader upgrader;
    return upgrader;
}

void Log(const QString& message)
{
    foundation::Logger::Log(QStringLiteral("CreateRun"), message);
}

// The error number of a run too large for the memory there is.
constexpr long kOutOfMemory = 7;

// Files that the new-run wizard reads to build a run.
bool IsDataFile(const QString& path)
{
    static const QStringList kDataExtensions = {QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("tsv"),
                                                QStringLiteral("dat"), QStringLiteral("xls"), QStringLiteral("xlsx")};
    return kDataExtensions.contains(QFileInfo(path).suffix().toLower());
}

QString LoadFailureCause(const QString& path, long errorNumber)
{
    if (errorNumber == core::errors::kNewerVersion)
        return QString::fromLatin1(core::errors::kNewerVersionMessage);
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The file could not be found.");
    if (errorNumber == kOutOfMemory)
        return QStringLiteral("There is not enough memory to open this run.");
    if (IsDataFile(path))
        return QStringLiteral("This is a data file, not a run. To make a run of it, use File > New Run.");
    const int kind = core::RunFiles::GetRunFileKind(path);
    if (errorNumber == core::errors::kOlderVersion || errorNumber == core::errors::kOldDatabase || kind == 2)
        return QStringLiteral("The run was made by an older version of Morvane, which this version cannot open.");
    if (kind == 4 && !core::RunFiles::GetRunFileVersion(path).isEmpty())
        return QStringLiteral("The run file is damaged.");
    return QStringLiteral("The file is not a Morvane run file.");
}

} // namespace

void RunLoadHelper::SetUpgrader(Upgrader upgrader)
{
    InstalledUpgrader() = std::move(upgrader);
}

int RunLoadHelper::GetRunFileKind(const QString& path)
{
    return core::RunFiles::GetRunFileKind(path);
}

QString RunLoadHelper::GetRunFileVersion(const QString& path)
{
    return core::RunFiles::GetRunFileVersion(path);
}

std::shared_ptr<IRun> RunLoadHelper::LoadRun(const QString& path, long& errorNumber, IFeedback* feedback)
{
    foundation::Hourglass wait;
    try {
        if (feedback) {
            feedback->SetMaxValue(10);
            feedback->Continue(3, QString());
        }
        core::RunFiles::OpenOptions options;
        if (InstalledUpgrader())
            options.Upgrade = InstalledUpgrader();
        if (feedback)
            feedback->Continue(5, QString());
        Log(QStringLiteral("Entering Run Load, no upgrade"));
        if (feedback)
            feedback->Continue(8, QString());
        std::shared_ptr<core::Run> run = core::RunFiles::OpenRunFile(path, options);
        if (feedback)
            feedback->Continue(10, QString());
        Log(QStringLiteral("After Run Load: Run is null: ") + (run ? QStringLiteral("NO") : QStringLiteral("YES")));
        if (run)
            run->SetOriginalPath(path);
        return run;
    } catch (const MrvnError& e) {
        if (e.Number() == core::errors::kNewerVersion) {
            Log(QString::fromStdString(e.Description()));
            errorNumber = e.Number();
            return nullptr;
        }
        Log(QString::fromStdString(e.Description()));
        errorNumber = e.Number();
        throw;
    } catch (const std::bad_alloc&) {
        // A file whose content needs more memory than there is: refused like
        // any other file that cannot be opened, never the end of the program.
        const std::string message = "There is not enough memory to open the run file " + path.toStdString() + ".";
        Log(QString::fromStdString(message));
        errorNumber = kOutOfMemory;
        throw MrvnError(kOutOfMemory, "RunLoadHelper::LoadRun", message);
    } catch (const std::exception& e) {
        const std::string message = "The file is not a run file or is damaged: " + std::string(e.what());
        Log(QString::fromStdString(message));
        errorNumber = core::errors::kNotRunFile;
        throw MrvnError(core::errors::kNotRunFile, "RunLoadHelper::LoadRun", message);
    }
}

QString RunLoadHelper::LoadFailureMessage(const QString& path, long errorNumber)
{
    return QStringLiteral("Invalid gep file.\n") + LoadFailureCause(path, errorNumber);
}

void RunLoadHelper::CopyAndReload(IRun& run, const QString& source, const QString& target)
{
    auto* database = dynamic_cast<IRunDatabase*>(&run);
    if (!database)
        throw MrvnError(91, "RunLoadHelper::CopyAndReload", "Object variable not set: the run has no database");
    core::RunFiles::CopyAndReload(*database, source, target);
}

void RunLoadHelper::UpgradeFitnessParameters(IRun* run)
{
    settings::SettingsPresenter::UpgradeFitnessParameters(run);
}

} // namespace document
