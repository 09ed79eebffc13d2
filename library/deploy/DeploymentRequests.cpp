#include "library/deploy/DeploymentRequests.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/IModelHistory.h"
#include "library/deploy/DeploymentEnsemblesHelper.h"
#include "library/deploy/DeploymentModelHelper.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployEmsembleToExcel.h"
#include "library/deploy/frmDeployModelToExcel.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "library/runner/ModelTestingHelper.h"

namespace deploy {

namespace {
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
} // namespace

void SetEnsembleDialogHook(EnsembleDialogHook hook) { EnsembleHook() = std::move(hook); }

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }

void DeploySelectedModelToExcel(const std::shared_ptr<IRun>& run, QWidget* owner)
{
    if (!run)
        return;
    try {
        frmDeployModelToExcel dialog(owner);
        dialog.Init(*run);
        if (Hook())
            Hook()(dialog);
        else
            dialog.exec();
        if (!dialog.OKPressed())
            return;
        const QString path = TargetWorkbook::AskDeploymentFileName(
            run->Name(), dialog.EmbedModel() || run->ProblemCategory() == categories::kTimeSeries, owner);
        if (path.isEmpty())
            return;
        if (TargetWorkbook::IsFileLocked(path)) {
            foundation::UserPromptLib::PromptInfo(QString::fromLatin1(TargetWorkbook::kLockedMessage));
            return;
        }
        if (run->ProblemCategory() != categories::kClassification) {
            auto training = run->GetDataset(1);
            runner::ModelTestingHelper::TestCurrentModel(run.get(), training ? training->Rows() : 0,
                                                         dialog.OutputType(), 1, owner, false);
        }
        DeployOptions options;
        options.dataSets = dialog.DataSetsToDeployResults();
        options.outputType = dialog.OutputType();
        options.useLabels = dialog.UseLabels();
        options.embed = dialog.EmbedModel();
        if (DeploymentModelHelper::DeployModel(*run, path, options, owner) && dialog.OpenExcel())
            TargetWorkbook::OpenInExcel(path);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("DeploySelectedModelToExcel"), QString::fromStdString(e.what()));
        foundation::UserPromptLib::PromptInfo(QStringLiteral("Could not deploy the model to Excel."));
    }
}

void DeploySelectedEnsembleToExcel(const std::shared_ptr<IRun>& run, QWidget* owner)
{
    if (!run)
        return;
    try {
        if (!run->Models() || run->Models()->Count() < 2) {
            foundation::UserPromptLib::PromptInfo(QString::fromLatin1(kTooFewModels));
            return;
        }
        frmDeployEmsembleToExcel dialog(owner);
        dialog.Init(*run);
        if (EnsembleHook())
            EnsembleHook()(dialog);
        else
            dialog.exec();
        if (!dialog.OKPressed())
            return;
        const bool embed = dialog.EmbedModels() || run->ProblemCategory() == categories::kTimeSeries;
        const QString path = TargetWorkbook::AskDeploymentFileName(run->Name(), embed, owner);
        if (path.isEmpty())
            return;
        if (TargetWorkbook::IsFileLocked(path)) {
            foundation::UserPromptLib::PromptInfo(QString::fromLatin1(TargetWorkbook::kLockedMessage));
            return;
        }
        const auto models = dialog.GetSelectedModels();
        if (models.empty())
            return;
        DeployOptions options;
        options.dataSets = dialog.DataSetsToDeployResults();
        options.outputType = dialog.OutputType();
        options.useLabels = dialog.UseLabels();
        options.embed = embed;
        if (DeploymentEnsemblesHelper::DeployEnsemble(*run, path, models, options, owner) && dialog.OpenExcel())
            TargetWorkbook::OpenInExcel(path);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QString::fromLatin1(DeploymentEnsemblesHelper::kLogSource),
                                QString::fromStdString(e.what()));
        foundation::UserPromptLib::PromptInfo(QStringLiteral("Could not deploy the ensemble to Excel."));
    }
}

} // namespace deploy
