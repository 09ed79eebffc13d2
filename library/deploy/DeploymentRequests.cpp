/*
 * Handles the user's request to deploy the current model or a selected ensemble to a workbook,
 * from the dialog to the opened file. Both entry points go through the same steps: refuse stale
 * statistics, show the dialog, ask for the target, collect the options and pass them to the
 * matching deployment helper. A step that is cancelled or refused ends the request before the
 * helper is called. The dialogs can be replaced by hooks, which are the only state kept between
 * requests.
 */
#include "library/deploy/DeploymentRequests.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "library/deploy/DeploymentEnsemblesHelper.h"
#include "library/deploy/DeploymentModelHelper.h"
#include "library/deploy/DeploymentRun.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployEmsembleToExcel.h"
#include "library/deploy/frmDeployModelToExcel.h"
#include "library/foundation/Logger.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/UserPromptLib.h"
#include "library/runner/ModelTestingHelper.h"

namespace deploy {

namespace {
// The hook is a local static handed out by reference, so it exists from its first use and
// SetDialogHook can assign to it.
DialogHook& Hook()
{
    static DialogHook hook;
    return hook;
}
EnsembleDialogHook& EnsembleHook()
{
    static EnsembleDialogHook hook;
    return hook;
}

// Shows the dialog modally, or hands it to the tests' hook; true when it was
// closed by Deploy.
template <class Dialog, class DialogHookType>
bool Accepted(Dialog& dialog, const DialogHookType& hook)
{
    if (hook)
        hook(dialog);
    else
        dialog.exec();
    // The answer is read from the dialog and not from the result of exec, so a hook that fills in
    // the dialog is judged in the same way as a user.
    return dialog.OKPressed();
}

// The target workbook, of the type embedding needs; empty when the user gave
// none or it is open elsewhere (which is said).
QString AskTarget(IRun& run, bool embed, QWidget* owner)
{
    // The embed flag must already include the time series case, since it decides the type of file
    // that is offered.
    const QString path = TargetWorkbook::AskDeploymentFileName(run.Name(), embed, owner,
                                                               TargetWorkbook::StartFolder(run.OriginalPath()));
    if (path.isEmpty())
        return {};
    // Checked before any testing or building, so that a locked target does not cost the user that
    // time.
    if (TargetWorkbook::IsFileLocked(path)) {
        foundation::UserPromptLib::PromptInfo(QString::fromLatin1(TargetWorkbook::kLockedMessage));
        return {};
    }
    return path;
}

// After a deployment: the workbook opened for the user when asked for; the
// caller says nothing more about the result.
void Deployed(const QString& path, bool open)
{
    if (open)
        TargetWorkbook::OpenInExcel(path);
}

// The embed flag is passed separately because the ensemble route widens the user's choice for time
// series before it gets here.
DeployOptions OptionsOf(const DeployChoices& choices, bool embed)
{
    DeployOptions options;
    options.dataSets = choices.DataSetsToDeployResults();
    options.outputType = choices.OutputType();
    options.useLabels = choices.UseLabels();
    options.embed = embed;
    return options;
}

} // namespace

// A workbook takes a model's training figures (its threshold, averages and
// fit): figures of data that changed since are refused, with the way out.
static bool RefusedAsStale(IRun& run, const std::vector<std::shared_ptr<IModel>>& models)
{
    // Collects all stale models before saying anything, so one message names them together: models
    // 3 and 7 appear as "3, 7". Null entries are skipped, which lets a caller pass a current model
    // that may be missing.
    QStringList stale;
    for (const auto& model : models)
        if (model && foundation::StaleStats::IsStale(&run, *model, foundation::StaleStats::kTraining))
            stale << QString::number(model->Index());
    if (stale.isEmpty())
        return false;
    foundation::UserPromptLib::PromptInfo(
        (stale.size() == 1 ? QStringLiteral("The statistics of model ") + stale.front()
                                 + QStringLiteral(" were computed on data that have changed since. ")
                           : QStringLiteral("The statistics of models ") + stale.join(QStringLiteral(", "))
                                 + QStringLiteral(" were computed on data that have changed since. "))
        + QStringLiteral("Refresh them in the History panel, then deploy again."));
    return true;
}

// Setting an empty hook brings the modal dialog back, here and in SetDialogHook.
void SetEnsembleDialogHook(EnsembleDialogHook hook) { EnsembleHook() = std::move(hook); }

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }

// The current model is known from the start, so stale statistics are refused before the dialog
// appears. A missing run or a cancelled step returns without a message.
void DeploySelectedModelToExcel(const std::shared_ptr<IRun>& run, QWidget* owner)
{
    if (!run)
        return;
    try {
        if (run->Models() && RefusedAsStale(*run, {run->Models()->CurrentModel()}))
            return;
        frmDeployModelToExcel dialog(owner);
        dialog.Init(*run);
        if (!Accepted(dialog, Hook()))
            return;
        // A time series run asks for a file that can hold code even when Embed Model is unchecked.
        const QString path =
            AskTarget(*run, dialog.EmbedModel() || run->ProblemCategory() == categories::kTimeSeries, owner);
        if (path.isEmpty())
            return;
        if (run->ProblemCategory() != categories::kClassification) {
            // The model's figures on its training records go into the
            // workbook: stopping their test stops the deployment.
            auto training = run->GetDataset(1);
            bool stopped = false;
            // The row count falls back to 0 without a training dataset. The stop comes back
            // through the last argument, and leaving here means that DeployModel is not reached.
            runner::ModelTestingHelper::TestCurrentModel(run.get(), training ? training->Rows() : 0,
                                                         dialog.OutputType(), 1, owner, false, &stopped);
            if (stopped) {
                foundation::UserPromptLib::PromptInfo(QString::fromLatin1(DeploymentRun::kStopped));
                return;
            }
        }
        // Carries the checkbox as it stands; DeployModel adds the time series case itself when it
        // checks for user functions.
        const DeployOptions options = OptionsOf(dialog.Presenter(), dialog.EmbedModel());
        // Nothing is said on false, because DeployModel has already shown its own message.
        if (DeploymentModelHelper::DeployModel(*run, path, options, owner))
            Deployed(path, dialog.OpenExcel());
    } catch (const std::exception& e) {
        // The exception's text goes to the log and the user gets a general message, so the error
        // does not travel on into the caller.
        foundation::Logger::Log(QStringLiteral("DeploySelectedModelToExcel"), QString::fromStdString(e.what()));
        foundation::UserPromptLib::PromptInfo(QStringLiteral("Could not deploy the model to Excel."));
    }
}

void DeploySelectedEnsembleToExcel(const std::shared_ptr<IRun>& run, QWidget* owner)
{
    if (!run)
        return;
    try {
        // A run without a model history is answered like one with fewer than two models.
        if (!run->Models() || run->Models()->Count() < 2) {
            foundation::UserPromptLib::PromptInfo(QString::fromLatin1(kTooFewModels));
            return;
        }
        frmDeployEmsembleToExcel dialog(owner);
        dialog.Init(*run);
        if (!Accepted(dialog, EnsembleHook()))
            return;
        const auto models = dialog.GetSelectedModels();
        // Stale statistics can only be checked after the dialog here, as the selection is not
        // known earlier. An empty selection ends the request silently.
        if (models.empty() || RefusedAsStale(*run, models))
            return;
        // Worked out once and used for both the file type and the options, so the workbook's
        // format and its content agree.
        const bool embed = dialog.EmbedModels() || run->ProblemCategory() == categories::kTimeSeries;
        const QString path = AskTarget(*run, embed, owner);
        if (path.isEmpty())
            return;
        const DeployOptions options = OptionsOf(dialog.Presenter(), embed);
        // The file is opened only after a successful deployment and only if the dialog asked for
        // it.
        if (DeploymentEnsemblesHelper::DeployEnsemble(*run, path, models, options, owner))
            Deployed(path, dialog.OpenExcel());
    } catch (const std::exception& e) {
        foundation::Logger::Log(QString::fromLatin1(DeploymentEnsemblesHelper::kLogSource),
                                QString::fromStdString(e.what()));
        foundation::UserPromptLib::PromptInfo(QStringLiteral("Could not deploy the ensemble to Excel."));
    }
}

} // namespace deploy
