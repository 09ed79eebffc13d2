#include "library/deploy/DeploymentRequests.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/deploy/DeploymentModelHelper.h"
#include "library/deploy/TargetWorkbook.h"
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
} // namespace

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

} // namespace deploy
