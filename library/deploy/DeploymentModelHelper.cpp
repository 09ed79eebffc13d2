#include "library/deploy/DeploymentModelHelper.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/frmWait.h"
#include "platform/excel/FormulaEvaluator.h"
#include "platform/excel/WorkbookWriter.h"

#include <QApplication>
#include <QPointer>

namespace deploy {
namespace DeploymentModelHelper {

namespace {

// FunctionItem::itemtype of user functions.
constexpr long kDerivedFunction = 1;
constexpr long kUserFunction = 2;

} // namespace

QString UserFunctionsRefusal(IRun& run, bool embedModel)
{
    if (!embedModel)
        return {};
    auto model = run.Models() ? run.Models()->CurrentModel() : nullptr;
    IFunctionSet* set = run.FunctionSet();
    if (!model || !set)
        return {};
    for (const FunctionItem& item : set->GetFunctions()) {
        if (item.itemtype != kUserFunction && item.itemtype != kDerivedFunction)
            continue;
        if (!model->UsesFunction(item.index))
            continue;
        const QString p = item.itemtype == kUserFunction
                              ? QStringLiteral("Unable to deploy to Excel because the active model contains UDFs.")
                              : QStringLiteral("Unable to deploy to Excel because the active model contains DDFs.");
        if (run.ProblemCategory() == categories::kTimeSeries)
            return p + QStringLiteral("\n\nPlease score the model in the Predictions Panel using the Javascript code.");
        return p
               + QStringLiteral("\n\nPlease either uncheck Embed Model if you wish to proceed without\n"
                                "embedding the model code or score the model in the Scoring Panel\n"
                                "using the Javascript code.");
    }
    return {};
}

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

DeployStatus DeployModelToFile(IRun& run, const QString& path, const DeployOptions& options,
                               const BuildProgress& progress, QString& reason)
{
    QString refusal = UserFunctionsRefusal(run, options.embed || run.ProblemCategory() == categories::kTimeSeries);
    if (refusal.isEmpty() && options.useLabels)
        refusal = LabelsRefusal(run);
    if (!refusal.isEmpty()) {
        reason = refusal;
        return DeployStatus::Refused;
    }
    progress.Say("Starting up the workbook...");
    DeploymentData data;
    if (!CollectDeploymentData(run, options, data, reason))
        return DeployStatus::Failed;
    if (!progress.Continue()) {
        reason = QStringLiteral("The deployment was stopped; nothing was saved.");
        return DeployStatus::Cancelled;
    }
    excel::Workbook book;
    try {
        if (!BuildModelWorkbook(data, book, progress)) {
            reason = QStringLiteral("The deployment was stopped; nothing was saved.");
            return DeployStatus::Cancelled;
        }
        progress.Say("Computing the workbook's values...");
        excel::FormulaEvaluator evaluator(book);
        InstallModelFunction(data, book, evaluator);
        evaluator.CalculateAll();
    } catch (const std::exception& e) {
        reason = QString::fromStdString(e.what());
        return DeployStatus::Failed;
    }
    if (!progress.Continue()) {
        reason = QStringLiteral("The deployment was stopped; nothing was saved.");
        return DeployStatus::Cancelled;
    }
    progress.Say("Saving the Excel file...");
    std::string error;
    if (!excel::SaveWorkbook(book, path.toStdString(), error)) {
        reason = QString::fromStdString(error);
        return DeployStatus::Failed;
    }
    return DeployStatus::Saved;
}

bool DeployModel(IRun& run, const QString& path, const DeployOptions& options, QWidget* owner)
{
    if (!CheckUserFunctions(run, options.embed || run.ProblemCategory() == categories::kTimeSeries))
        return false;
    if (options.useLabels && !CheckLabels(run))
        return false;
    QPointer<foundation::frmWait> wait = new foundation::frmWait(owner);
    wait->SetMessage(QStringLiteral("Starting up Excel..."));
    wait->show();
    QCoreApplication::processEvents();
    BuildProgress progress;
    progress.message = [wait](const std::string& text) {
        if (wait) {
            wait->SetMessage(QString::fromStdString(text));
            QCoreApplication::processEvents();
        }
    };
    progress.keepGoing = [wait] {
        QCoreApplication::processEvents();
        return wait && !wait->StopSel();
    };
    QString reason;
    DeployStatus status = DeployStatus::Failed;
    try {
        status = DeployModelToFile(run, path, options, progress, reason);
    } catch (const std::exception& e) {
        reason = QString::fromStdString(e.what());
    }
    if (wait) {
        wait->hide();
        wait->deleteLater();
    }
    QCoreApplication::processEvents();
    switch (status) {
    case DeployStatus::Saved: return true;
    case DeployStatus::Refused:
    case DeployStatus::Cancelled: foundation::UserPromptLib::PromptInfo(reason); return false;
    case DeployStatus::Failed:
        foundation::Logger::Log(QString::fromLatin1(kLogSource), reason);
        foundation::UserPromptLib::PromptInfo(QStringLiteral("Could not deploy the model to Excel.\n\n") + reason);
        return false;
    }
    return false;
}

} // namespace DeploymentModelHelper
} // namespace deploy
