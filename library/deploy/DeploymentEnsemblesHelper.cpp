#include "library/deploy/DeploymentEnsemblesHelper.h"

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

#include <QCoreApplication>
#include <QPointer>

namespace deploy {
namespace DeploymentEnsemblesHelper {

namespace {

// FunctionItem::itemtype of user functions.
constexpr long kDerivedFunction = 1;
constexpr long kUserFunction = 2;

const char* const kStopped = "The deployment was stopped; nothing was saved.";

// Makes the remembered model current again when it goes out of scope.
class CurrentModelKeeper {
public:
    explicit CurrentModelKeeper(IRun& run) : m_history(run.Models())
    {
        if (m_history)
            m_model = m_history->CurrentModel();
    }
    ~CurrentModelKeeper()
    {
        if (m_history && m_model)
            m_history->SetCurrentModel(m_model);
    }
    CurrentModelKeeper(const CurrentModelKeeper&) = delete;
    CurrentModelKeeper& operator=(const CurrentModelKeeper&) = delete;

private:
    IModelHistory* m_history;
    std::shared_ptr<IModel> m_model;
};

} // namespace

QString UserFunctionsRefusal(IRun& run, const Models& models, bool embed)
{
    IFunctionSet* set = run.FunctionSet();
    if (!embed || !set)
        return {};
    for (const auto& model : models) {
        if (!model)
            continue;
        for (const FunctionItem& item : set->GetFunctions()) {
            if (item.itemtype != kUserFunction && item.itemtype != kDerivedFunction)
                continue;
            if (!model->UsesFunction(item.index))
                continue;
            const QString p =
                QStringLiteral("Unable to deploy to Excel because Model %1 contains %2.")
                    .arg(model->Index())
                    .arg(item.itemtype == kUserFunction ? QStringLiteral("UDFs") : QStringLiteral("DDFs"));
            if (run.ProblemCategory() == categories::kTimeSeries)
                return p
                       + QStringLiteral(
                           "\n\nPlease score the models in the Predictions Panel using the Javascript code.");
            return p
                   + QStringLiteral("\n\nPlease either uncheck Embed Models if you wish to proceed without\n"
                                    "embedding the models or score the models in the Scoring Panel\n"
                                    "using the Javascript code.");
        }
    }
    return {};
}

bool CollectEnsembleData(IRun& run, const Models& models, const DeployOptions& options, EnsembleData& data,
                         QString& error)
{
    IModelHistory* history = run.Models();
    if (!history || models.empty()) {
        error = QStringLiteral("The run has no models to deploy.");
        return false;
    }
    CurrentModelKeeper keep(run);
    data = EnsembleData{};
    bool first = true;
    for (const auto& model : models) {
        if (!model)
            continue;
        history->SetCurrentModel(model);
        DeploymentData one;
        if (!CollectDeploymentData(run, options, one, error))
            return false;
        EnsembleModel m;
        m.index = model->Index();
        m.threshold = one.threshold;
        m.trainAverage = one.trainAverage;
        m.trainStdev = one.trainStdev;
        m.slope = one.slope;
        m.intercept = one.intercept;
        m.trainingOutputs = std::move(one.training.outputs);
        m.testingOutputs = std::move(one.testing.outputs);
        m.evaluate = std::move(one.evaluate);
        if (one.embed)
            m.code = ensemble::RenameModelCode(one.code, one.functionName, m.index);
        one.code.clear();
        one.training.outputs.clear();
        one.testing.outputs.clear();
        if (first) {
            data.base = std::move(one);
            data.base.modelIndex = 0;
            first = false;
        }
        data.models.push_back(std::move(m));
    }
    if (data.models.empty()) {
        error = QStringLiteral("The run has no models to deploy.");
        return false;
    }
    return true;
}

DeployStatus DeployEnsembleToFile(IRun& run, const QString& path, const Models& models, const DeployOptions& options,
                                  const BuildProgress& progress, QString& reason)
{
    const bool timeSeries = run.ProblemCategory() == categories::kTimeSeries;
    QString refusal = UserFunctionsRefusal(run, models, options.embed || timeSeries);
    if (refusal.isEmpty() && options.useLabels)
        refusal = DeploymentModelHelper::LabelsRefusal(run);
    if (refusal.isEmpty() && models.size() < 2)
        refusal = QStringLiteral("Please select at least 2 models for deployment.");
    if (!refusal.isEmpty()) {
        reason = refusal;
        return DeployStatus::Refused;
    }
    progress.Say("Starting up the workbook...");
    EnsembleData data;
    if (!CollectEnsembleData(run, models, options, data, reason))
        return DeployStatus::Failed;
    if (!progress.Continue()) {
        reason = QString::fromLatin1(kStopped);
        return DeployStatus::Cancelled;
    }
    excel::Workbook book;
    try {
        const bool built = timeSeries ? BuildTimeSeriesEnsembleWorkbook(data, book, progress)
                                      : BuildEnsembleWorkbook(data, book, progress);
        if (!built) {
            reason = QString::fromLatin1(kStopped);
            return DeployStatus::Cancelled;
        }
        progress.Say("Computing the workbook's values...");
        excel::FormulaEvaluator evaluator(book);
        InstallEnsembleFunctions(data, evaluator);
        evaluator.CalculateAll();
    } catch (const std::exception& e) {
        reason = QString::fromStdString(e.what());
        return DeployStatus::Failed;
    }
    if (!progress.Continue()) {
        reason = QString::fromLatin1(kStopped);
        return DeployStatus::Cancelled;
    }
    progress.Say("Saving Excel file...");
    std::string error;
    if (!excel::SaveWorkbook(book, path.toStdString(), error)) {
        reason = QString::fromStdString(error);
        return DeployStatus::Failed;
    }
    return DeployStatus::Saved;
}

bool DeployEnsemble(IRun& run, const QString& path, const Models& models, const DeployOptions& options, QWidget* owner)
{
    const bool timeSeries = run.ProblemCategory() == categories::kTimeSeries;
    const QString refusal = UserFunctionsRefusal(run, models, options.embed || timeSeries);
    if (!refusal.isEmpty()) {
        foundation::UserPromptLib::PromptInfo(refusal);
        return false;
    }
    if (options.useLabels && !DeploymentModelHelper::CheckLabels(run))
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
        status = DeployEnsembleToFile(run, path, models, options, progress, reason);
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
        foundation::Logger::Log(QString::fromLatin1(timeSeries ? kTimeSeriesLogSource : kLogSource), reason);
        foundation::UserPromptLib::PromptInfo(QStringLiteral("Could not deploy the ensemble to Excel.\n\n") + reason);
        return false;
    }
    return false;
}

} // namespace DeploymentEnsemblesHelper
} // namespace deploy
