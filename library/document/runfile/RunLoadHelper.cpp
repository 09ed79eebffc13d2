#include "library/document/runfile/RunLoadHelper.h"

#include "interfaces/IFeedback.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunDatabase.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"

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
            foundation::UserPromptLib::PromptInfo(QString::fromLatin1(core::errors::kNewerVersionMessage));
            return nullptr;
        }
        Log(QString::fromStdString(e.Description()));
        errorNumber = e.Number();
        throw;
    } catch (const std::bad_alloc&) {
        // A file whose content needs more memory than there is: refused like
        // any other file that cannot be opened, never the end of the program.
        constexpr long kOutOfMemory = 7;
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

void RunLoadHelper::CopyAndReload(IRun& run, const QString& source, const QString& target)
{
    auto* database = dynamic_cast<IRunDatabase*>(&run);
    if (!database)
        throw MrvnError(91, "RunLoadHelper::CopyAndReload", "Object variable not set: the run has no database");
    core::RunFiles::CopyAndReload(*database, source, target);
}

} // namespace document
