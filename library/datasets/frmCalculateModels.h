#pragma once
#include "CalculationProgressForm.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IDataSet;
class IModel;
class IRun;

namespace datasets {

class DVDataset;
class IModelTestingEngine;

// Computes the outputs of the run's models (every model, or the current one)
// on a data set through the engine, as raw outputs, probabilities of class 1
// or most likely classes, lets the engine compute each tested model's
// variable importances, and hands the outputs over as a derived-variable data
// set (one column per model, the response last) with its statistics. The
// records are read once for all the models; the models' new figures and
// importances go into the models and the run file only once every model is
// done, so that a cancelled form leaves both as they were.
// Shown, the form tests on a worker thread (see CalculationProgressForm);
// the models themselves change on the window's thread.
class frmCalculateModels final : public CalculationProgressForm {
    Q_OBJECT
public:
    static constexpr int kStatisticsCount = 45;
    // Statistics elements the form reads and stores.
    static constexpr int kCalculationErrors = 4;

    explicit frmCalculateModels(QWidget* owner = nullptr);

    // dataChoice: 0 training, 1 validation, 2 both, other none (nothing is
    // tested). outputType: 0 raw, 1 probability of class 1, 2 most likely
    // class. The run is not owned and must outlive the form.
    void Init(IRun* run, std::shared_ptr<IDataSet> sourceData, long dataChoice, long outputType, bool currentModelOnly);
    void Run() override;
    std::shared_ptr<IDataSet> Dataset() const;
    std::shared_ptr<DVDataset> Result() const { return m_result; }
    // Element 0..44 of the engine's statistics of the last model tested (all
    // 0 before any test). Raises 9 for another index.
    double GetModelStatistic(int index) const;
    // 1 when the model's outputs were filled completely by the last run of
    // this form, 0 when not (not tested, or a value could not be computed);
    // -1 for a model this form did not handle.
    long CalculationStatus(long modelId) const;
    bool Cancelled() const { return m_cancelled; }

    // The engine to test with; ModelTestingEngine::Default() when not set.
    // Not owned.
    void SetEngine(IModelTestingEngine* engine) { m_engine = engine; }

    bool Continue(long pRecord, const QString& pMessage) override;

    // Writes one value per row of `column` from the outputs, as the problem
    // category and output type say. False at the first value that cannot be
    // computed (overflow, a zero deviation, too few outputs); the rows
    // written so far stay, the rest are left as they are.
    static bool FillModelColumn(std::vector<double>& column, const std::vector<double>& outputs, const IModel& model,
                                long problemCategory, long outputType);
    // Stores a test's statistics into the model: training (code 1) or
    // testing (code 2) figures; nothing for other codes.
    static void StoreModelStats(long dataSetCode, IModel& model, const std::array<double, kStatisticsCount>& stats,
                                long problemCategory);

private:
    // Puts the model as the engine stored it in the run's model list.
    void ReloadModel(long modelId, const std::string& workingPath);
    // When Cancel was pressed, ends the form cancelled (as Continue does).
    bool StopHeard();
    struct EngineChoice {
        long Code = 0;
        long Records = 0;
    };
    EngineChoice ChooseEngineData() const;
    // What the models' tests gave until every model is done.
    struct Batch;
    IModelTestingEngine& Engine() const;
    std::string WorkingPath() const;
    bool TestModel(IModel& model, const EngineChoice& choice, std::vector<double>& outputs, bool& calcErrors,
                   Batch& batch);
    // Puts what the tests gave into the models and the run file.
    void Commit(Batch& batch);
    void CalculateAllModels();
    void CalculateCurrentModel();
    std::shared_ptr<DVDataset> BuildResult(std::vector<std::vector<double>>& values, const QStringList& labels,
                                           const QStringList& longLabels, const std::vector<long>& columnIndexes);

    IRun* m_run = nullptr;
    std::shared_ptr<IDataSet> m_source;
    long m_dataChoice = 0;
    long m_outputType = 0;
    bool m_currentModelOnly = false;
    bool m_cancelled = false;
    std::array<double, kStatisticsCount> m_statistics{};
    std::map<long, long> m_calculationStatus;
    std::shared_ptr<DVDataset> m_result;
    IModelTestingEngine* m_engine = nullptr;
};

} // namespace datasets
