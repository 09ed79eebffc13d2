/*
 * Deploys one model in two stages. PrepareModelDeployment makes the checks, reads what it needs of
 * the run and hands back a work function, which later reads the records, builds the workbook and
 * saves it. DeployModelToFile runs both stages in turn and reports through a status and a reason,
 * while DeployModel shows the refusals as messages and lets a progress form drive the stages. The
 * refusal functions return an empty text when nothing stands in the way, and both routes share
 * them.
 */
#include "library/deploy/DeploymentModelHelper.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/deploy/DeploymentHelper.h"
#include "library/foundation/UserPromptLib.h"

namespace deploy {
namespace DeploymentModelHelper {

// Any use other than kUserFunction is reported as DDFs. The advice for time series leaves out
// unchecking Embed Model, because the callers here count such a run as embedded whatever the
// option says.
QString UserFunctionsRefusal(IRun& run, bool embedModel)
{
    if (!embedModel)
        return {};
    auto model = run.Models() ? run.Models()->CurrentModel() : nullptr;
    // A run without a current model counts as using no functions, so it is not refused here.
    const long used = model ? DeploymentRun::UserFunctionUsed(run, *model) : 0;
    if (used == 0)
        return {};
    const QString p = used == DeploymentRun::kUserFunction
                          ? QStringLiteral("Unable to deploy to Excel because the active model contains UDFs.")
                          : QStringLiteral("Unable to deploy to Excel because the active model contains DDFs.");
    if (run.ProblemCategory() == categories::kTimeSeries)
        return p + QStringLiteral("\n\nPlease score the model in the Predictions Panel using the Javascript code.");
    return p
           + QStringLiteral("\n\nPlease either uncheck Embed Model if you wish to proceed without\n"
                            "embedding the model code or score the model in the Scoring Panel\n"
                            "using the Javascript code.");
}

// Looks at dataset 1 only, and a missing dataset or one without labels passes. The whole label is
// compared in lower case, so "D" is refused and "d1" is not.
QString LabelsRefusal(IRun& run)
{
    auto training = run.GetDataset(1);
    if (!training || !training->HasLabels())
        return {};
    for (int c = 0; c < training->Columns(); ++c)
        if (training->GetLabel(c).toLower() == QLatin1String("d"))
            return QStringLiteral("Unable to deploy to Excel because one of the labels has an invalid name (d or D);\n"
                                  "You can nonetheless proceed by unchecking the Use Labels checkbox.");
    return {};
}

QString VbaLimitsRefusal()
{
    return QStringLiteral("Unable to deploy the model to Excel due to limitations in Excel's VBA.\n"
                          "Try reducing the line length by not using labels or choose a smaller model.");
}

bool CheckUserFunctions(IRun& run, bool embedModel)
{
    const QString refusal = UserFunctionsRefusal(run, embedModel);
    if (refusal.isEmpty())
        return true;
    foundation::UserPromptLib::PromptInfo(refusal);
    return false;
}

bool CheckLabels(IRun& run)
{
    const QString refusal = LabelsRefusal(run);
    if (refusal.isEmpty())
        return true;
    foundation::UserPromptLib::PromptInfo(refusal);
    return false;
}

DeployStatus PrepareModelDeployment(IRun& run, const QString& path, const DeployOptions& options,
                                    const BuildProgress& progress, DeploymentRun::DeployWork& work, QString& reason)
{
    QString refusal = UserFunctionsRefusal(run, options.embed || run.ProblemCategory() == categories::kTimeSeries);
    // Labels are looked at only when the first check passed, so the reason holds one refusal at
    // most.
    if (refusal.isEmpty() && options.useLabels)
        refusal = LabelsRefusal(run);
    if (!refusal.isEmpty()) {
        reason = refusal;
        return DeployStatus::Refused;
    }
    progress.Say("Starting up the workbook...");
    // Shared with the work function, which runs after this one has returned and keeps the prepared
    // data alive until then.
    auto prepared = std::make_shared<PreparedDeployment>();
    if (!prepared->Prepare(run, options, reason))
        return DeployStatus::Failed;
    // A module with lines the office program cannot read would leave the
    // workbook's model columns without a model: nothing is written.
    if (prepared->data.embed && DeploymentHelper::ExceedsVbaLimits(prepared->data.code)) {
        reason = VbaLimitsRefusal();
        return DeployStatus::Refused;
    }
    // Takes its own progress and reason as parameters; the outer ones are references that may be
    // gone by the time it runs. The path is copied for the same cause.
    work = [prepared, path](const BuildProgress& progress, QString& reason) {
        progress.Say("Reading the records...");
        if (!prepared->ReadRecords(
                reason, [&progress] { return progress.Continue(); },
                [&progress](double share) { progress.Share(share); })) {
            // A false result means either an error or a stop by the user, and only a non-empty
            // reason tells them apart. The reason must therefore be empty when the work starts.
            if (!reason.isEmpty())
                return DeployStatus::Failed;
            reason = QString::fromLatin1(DeploymentRun::kStopped);
            return DeployStatus::Cancelled;
        }
        const DeploymentData& data = prepared->data;
        // The two functions passed here hold references to locals of this call, so they must not
        // be kept beyond it.
        return DeploymentRun::BuildAndSave(
            path, progress, "Saving the Excel file...",
            [&](excel::Workbook& book) { return BuildModelWorkbook(data, book, progress); },
            [&](excel::Workbook& book, excel::FormulaEvaluator& evaluator) {
                InstallModelFunction(data, book, evaluator);
            },
            reason);
    };
    // No file has been written at this point: the status only says that work is set and may be
    // run.
    return DeployStatus::Saved;
}

DeployStatus DeployModelToFile(IRun& run, const QString& path, const DeployOptions& options,
                               const BuildProgress& progress, QString& reason)
{
    DeploymentRun::DeployWork work;
    const DeployStatus prepared = PrepareModelDeployment(run, path, options, progress, work, reason);
    // For any other status work was left unset and must not be called.
    return prepared == DeployStatus::Saved ? work(progress, reason) : prepared;
}

// The refusals are checked here with messages before the progress form opens.
// PrepareModelDeployment checks them again, as DeployModelToFile reaches it without passing
// through here.
bool DeployModel(IRun& run, const QString& path, const DeployOptions& options, QWidget* owner)
{
    if (!CheckUserFunctions(run, options.embed || run.ProblemCategory() == categories::kTimeSeries))
        return false;
    if (options.useLabels && !CheckLabels(run))
        return false;
    return DeploymentRun::WithProgressForm(
        owner,
        [&](const BuildProgress& progress, DeploymentRun::DeployWork& work, QString& reason) {
            return PrepareModelDeployment(run, path, options, progress, work, reason);
        },
        QString::fromLatin1(kLogSource), QStringLiteral("Could not deploy the model to Excel."));
}

} // namespace DeploymentModelHelper
} // namespace deploy
