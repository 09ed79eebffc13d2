#pragma once
#include <functional>
#include <memory>
#include <span>
#include <vector>

class IModel;
class IRun;

namespace history {

// What a pass of model tests reports to its caller, always on the caller's
// thread: the records read, then the records processed so far (all models of
// the pass together),
// each model's statistics in list order, and the caller's stop request.
struct BatchCallbacks {
    // Before the tests, the run's records are read: the records read so far
    // (of all its data sets), as the reading goes. Progress follows once
    // they are read.
    std::function<void(long long recordsRead)> Reading;
    // Before that, the memory for the records is taken: the records whose
    // memory was taken so far, as it goes (a large run's takes a while).
    std::function<void(long long recordsTaken)> Taking;
    std::function<void(long long processedRecords)> Progress;
    // The statistics array (45 elements) of models[index]; `result` is the
    // engine's answer, 0 when the test ran.
    std::function<void(std::size_t index, std::span<const double> statistics, long result)> Done;
    // Asked between deliveries; true stops the pass after the models
    // already delivered.
    std::function<bool()> StopRequested;
};

// Tests models of a run on one of its data sets. The History panel's test
// driver asks one of these for every pass; tests put a scripted one in
// place.
class IModelBatchTester {
public:
    virtual ~IModelBatchTester() = default;
    // True when every model was delivered; false when the pass stopped.
    // Raises MrvnError when the data cannot be read.
    virtual bool TestModels(IRun& run, long dataSet, const std::vector<std::shared_ptr<IModel>>& models,
                            const BatchCallbacks& callbacks) = 0;
};

// The engine's tester: reads the run's working file once per pass, then
// tests the models in memory on every core (one core when the run has
// script functions) and hands each result back in list order. The testing
// data of a time-series run is tested by prediction, one model after the
// other.
class EngineBatchTester final : public IModelBatchTester {
public:
    // threads 0: every core.
    explicit EngineBatchTester(unsigned threads = 0) : m_threads(threads) {}
    bool TestModels(IRun& run, long dataSet, const std::vector<std::shared_ptr<IModel>>& models,
                    const BatchCallbacks& callbacks) override;

private:
    bool TestTimeSeries(IRun& run, const std::vector<std::shared_ptr<IModel>>& models, const BatchCallbacks& callbacks);
    unsigned m_threads;
};

} // namespace history
