#include "library/deploy/DeploymentEnsemblesHelper.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/deploy/DeploymentHelper.h"
#include "library/foundation/UserPromptLib.h"

#include <algorithm>

namespace deploy {
namespace DeploymentEnsemblesHelper {

namespace {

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
    if (!embed)
        return {};
    for (const auto& model : models) {
        const long used = model ? DeploymentRun::UserFunctionUsed(run, *model) : 0;
        if (used == 0)
            continue;
        const QString p =
            QStringLiteral("Unable to deploy to Excel because Model %1 contains %2.")
                .arg(model->Index())
                .arg(used == DeploymentRun::kUserFunction ? QStringLiteral("UDFs") : QStringLiteral("DDFs"));
        if (run.ProblemCategory() == categories::kTimeSeries)
            return p
                   + QStringLiteral("\n\nPlease score the models in the Predictions Panel using the Javascript code.");
        return p
               + QStringLiteral("\n\nPlease either uncheck Embed Models if you wish to proceed without\n"
                                "embedding the models or score the models in the Scoring Panel\n"
                                "using the Javascript code.");
    }
    return {};
}

QString VbaLimitsRefusal(long model)
{
    return QStringLiteral("Unable to deploy Model ") + QString::number(model)
           + QStringLiteral(" to Excel due to limitations in Excel's VBA.\n"
                            "Try reducing the line length by not using labels or choose smaller models.");
}

bool PrepareEnsembleData(IRun& run, const Models& models, const DeployOptions& options, PreparedEnsemble& prepared,
                         QString& error)
{
    IModelHistory* history = run.Models();
    if (!history || models.empty()) {
        error = QStringLiteral("The run has no models to deploy.");
        return false;
    }
    CurrentModelKeeper keep(run);
    prepared.Models.clear();
    for (const auto& model : models) {
        if (!model)
            continue;
        history->SetCurrentModel(model);
        auto one = std::make_shared<PreparedDeployment>();
        if (!one->Prepare(run, options, error))
            return false;
        prepared.Models.emplace_back(model->Index(), std::move(one));
    }
    return true;
}

bool ReadEnsembleData(PreparedEnsemble& prepared, EnsembleData& data, QString& error,
                      const work::ContinueCallback& goOn, const work::ProgressCallback& progress)
{
    data = EnsembleData{};
    bool first = true;
    const double count = static_cast<double>(std::max<std::size_t>(1, prepared.Models.size()));
    double read = 0.0; // models whose records were read
    for (auto& [index, model] : prepared.Models) {
        std::function<void(double)> share;
        if (progress)
            share = [&progress, read, count](double s) { progress((read + s) / count); };
        if (!model->ReadRecords(error, goOn, share))
            return false;
        read += 1.0;
        DeploymentData one = std::move(model->data);
        model.reset();
        EnsembleModel m;
        m.index = index;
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

bool CollectEnsembleData(IRun& run, const Models& models, const DeployOptions& options, EnsembleData& data,
                         QString& error)
{
    PreparedEnsemble prepared;
    return PrepareEnsembleData(run, models, options, prepared, error) && ReadEnsembleData(prepared, data, error);
}

DeployStatus PrepareEnsembleDeployment(IRun& run, const QString& path, const Models& models,
                                       const DeployOptions& options, const BuildProgress& progress,
                                       DeploymentRun::DeployWork& work, QString& reason)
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
    // The models are made current one after the other to take what the run
    // holds of them, here on the window's thread; the records are read and
    // the workbook built and saved by the work.
    auto prepared = std::make_shared<PreparedEnsemble>();
    if (!PrepareEnsembleData(run, models, options, *prepared, reason))
        return DeployStatus::Failed;
    // Every module as it goes into the workbook, its function numbered: one
    // with lines the office program cannot read refuses the ensemble.
    for (const auto& [index, one] : prepared->Models) {
        if (one->data.embed
            && DeploymentHelper::ExceedsVbaLimits(
                ensemble::RenameModelCode(one->data.code, one->data.functionName, index))) {
            reason = VbaLimitsRefusal(index);
            return DeployStatus::Refused;
        }
    }
    work = [prepared, path, timeSeries](const BuildProgress& progress, QString& reason) {
        progress.Say("Reading the records...");
        auto data = std::make_shared<EnsembleData>();
        if (!ReadEnsembleData(*prepared, *data, reason, progress.goOn, progress.progress)) {
            if (!reason.isEmpty())
                return DeployStatus::Failed;
            reason = QString::fromLatin1(DeploymentRun::kStopped);
            return DeployStatus::Cancelled;
        }
        return DeploymentRun::BuildAndSave(
            path, progress, "Saving Excel file...",
            [&](excel::Workbook& book) {
                return timeSeries ? BuildTimeSeriesEnsembleWorkbook(*data, book, progress)
                                  : BuildEnsembleWorkbook(*data, book, progress);
            },
            [&](excel::Workbook&, excel::FormulaEvaluator& evaluator) { InstallEnsembleFunctions(*data, evaluator); },
            reason);
    };
    return DeployStatus::Saved;
}

DeployStatus DeployEnsembleToFile(IRun& run, const QString& path, const Models& models, const DeployOptions& options,
                                  const BuildProgress& progress, QString& reason)
{
    DeploymentRun::DeployWork work;
    const DeployStatus prepared = PrepareEnsembleDeployment(run, path, models, options, progress, work, reason);
    return prepared == DeployStatus::Saved ? work(progress, reason) : prepared;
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
    return DeploymentRun::WithProgressForm(
        owner,
        [&](const BuildProgress& progress, DeploymentRun::DeployWork& work, QString& reason) {
            return PrepareEnsembleDeployment(run, path, models, options, progress, work, reason);
        },
        QString::fromLatin1(timeSeries ? kTimeSeriesLogSource : kLogSource),
        QStringLiteral("Could not deploy the ensemble to Excel."));
}

} // namespace DeploymentEnsemblesHelper
} // namespace deploy
