#pragma once
#include <QString>

#include <memory>
#include <span>
#include <vector>

class IFeedback;
class IModel;
class IModelStats;
class IRun;
class QObject;

namespace runner {

// Record-wise tests of models in the evolution engine outside any panel,
// under the shell's command lock and with a progress form, and the writing
// of an engine statistics array into a model's statistics. One test at a
// time.
class ModelTestingHelper final {
public:
    ModelTestingHelper() = delete;

    // Tests every model of the list that needs it; each becomes current in
    // turn and the last stays current. False when a test failed (the user
    // was told) or an error ended the loop.
    static bool TestModel(const std::vector<std::shared_ptr<IModel>>& models, IRun* run, long recordCount,
                          long outputType, long dataSet, QObject* parent, bool storeStats);
    // Tests the run's current model when it needs it; the test's result,
    // false when no test was needed. `stopped` (when given) tells whether
    // the user stopped the test with its form's Stop.
    static bool TestCurrentModel(IRun* run, long recordCount, long outputType, long dataSet, QObject* parent,
                                 bool storeStats, bool* stopped = nullptr);
    // One record-wise test of the current model: true when the engine
    // succeeded and the feedback reports completion. The data set's row
    // selection is 0 while the engine runs and is put back on every path.
    static bool TestModelRecords(long dataSet, long recordCount, IRun* run, IFeedback* feedback, QObject* parent,
                                 bool storeStats);
    // Writes the statistics (ids of StatsCalculations) of data set 1 or 2
    // into the model; a write the model refuses is skipped.
    static void StoreModelStats(long dataSet, IModel* model, std::span<const double> statistics, long problemCategory);
    // The statistics marks of a model (IsTested, SetUnTested), or null.
    static IModelStats* ModelStatsAsObject(IModel* model);

    // Progress is reported every `ProgressStep` records.
    static long ProgressStep(long recordCount);
    // Whether a test of the data set is long enough to show progress.
    static bool NeedsResultsProgress(IRun* run, long dataSet);

    // What the last record-wise test left: the model's outputs, error flags
    // and record numbers in the engine's order.
    static const std::vector<double>& ModelOutputs();
    static const std::vector<long>& ErrorFlags();
    static const std::vector<long>& RecordIndices();

    static constexpr long kDefaultProgressThreshold = 100000;
};

} // namespace runner
