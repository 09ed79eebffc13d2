#pragma once
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "interfaces/ITestingSink.h"
#include "interfaces/WorkProgress.h"
#include "library/runner/BridgeEngine.h"

class IModel;
class IRun;
class QObject;

namespace runner {

// The panel a test reports to: at most one of the three is set.
struct TestingPanel {
    IResultsTestingSink* Results = nullptr;
    ITimeSeriesTestingSink* TimeSeries = nullptr;
    IHistoryTestingSink* History = nullptr;

    // The sink a panel object offers, tried in this order: Results,
    // Time-series results, History. Another object gives no sink.
    static TestingPanel Of(QObject* panel);
    bool IsEmpty() const { return !Results && !TimeSeries && !History; }
};

// The engine testing bridge: tests the current model of a run on its
// training or testing data for one panel at a time and hands the panel each
// record and the statistics at the end; also gives the run driver a model's
// fitness and the Run panel a sample of a model's outputs, and lays out the
// expression trees of the current model for drawing.
//
// One binding serves the whole library. A panel binds itself and its run,
// then asks for a test; the binding of the panel ends with that test, so a
// later test never reports to a panel that did not ask for it. Binding again
// while a test is under way (a progress form lets other windows act) is
// refused with error kBusy. Everything runs on the thread of the windows but
// the engine's part of a test handed to a runner (CalculateCharts).
class DLLcomm final {
public:
    DLLcomm() = delete;

    static constexpr long kTestFailed = 1111;   // "Error testing the set."
    static constexpr long kTreeFailed = -32000; // the tree layout failed
    static constexpr long kBusy = 1112;         // a test is under way
    // What a test answers when the run's engine kind has no engine.
    static constexpr long kNoEngine = -1;
    // Records in a sample of model outputs, at most.
    static constexpr long kMaxSampleRecords = 1000;

    static void Bind(long reserved, const TestingPanel& panel, IRun* run, long dataSet);
    static void Bind(long reserved, QObject* panel, IRun* run, long dataSet);
    // Binds the run alone (for the tree layout); a bound History panel stays.
    static void BindRun(IRun* run);
    // Forgets a panel or a run that is going away, when it is bound.
    static void Release(const IResultsTestingSink* panel);
    static void Release(const ITimeSeriesTestingSink* panel);
    static void Release(const IHistoryTestingSink* panel);
    static void ReleaseRun(const IRun* run);
    static bool IsBusy();

    // Runs the engine's part of a test (reading the working file and testing
    // every record, each one handed to the panel as it comes) and returns
    // when it has ended; the caller may hand it to another thread and keep
    // the window turning meanwhile, and gives it the question it asks while
    // the records are read (a no ends the test there). Whatever it throws
    // is thrown on.
    using EngineRunner =
        std::function<void(const std::function<void(const work::ContinueCallback& goOn)>& engineWork)>;

    // Tests the current model for the bound Results panel; raises
    // kTestFailed when the engine fails (after the panel's CalcEnd). With a
    // runner, the engine's part goes through it: the panel's per-record
    // callback then runs on the runner's thread, its CalcEnd on this one.
    // False when the runner's question stopped the test while the records
    // were read: the panel then got nothing, not even its CalcEnd.
    // `rowsRead` (may be empty) hears of the records the engine reads, from
    // the threads that read them, and of the records whose memory it takes
    // before it reads them (IBridgeEngine::TestingMainFFTellingRows): each
    // record is told twice.
    static bool CalculateCharts(long dataSet, long engineKind, const EngineRunner& runner = {},
                                const IBridgeEngine::RowsRead& rowsRead = {});
    // Tests the current model for a bound History or Time-series results
    // panel and saves the run; answers the engine's result (0 success).
    // With a runner, the Time-series panel's test goes through it as
    // CalculateCharts' does; stopped while the records were read, it
    // answers runresult::kStopped, the panel gets no CalcEnd and the run is
    // not saved.
    static long TestBestModel(long dataSet, long engineKind, const EngineRunner& runner = {});
    // The shared test step over the loaded program; the engine's result
    // (runresult::kStopped, without a CalcEnd, when stopped while reading).
    static long RunTest(long dataSet, long engineKind, const EngineRunner& runner = {},
                        const IBridgeEngine::RowsRead& rowsRead = {});

    // Fitness of the run's current model on a data set, without per-record
    // calls and without binding; nothing when it cannot be computed (logged).
    static std::optional<double> CalculateFitnessModel(IRun* run, long dataSet);
    // Stores the outputs, targets and record numbers of up to 1000 training
    // records into the model (after saving the run); true when the engine
    // delivered them.
    static bool SampleModelOutputs(IRun* run, IModel* model);
    // The same sample from what is in memory, without saving the run or
    // reading it again: the outputs the engine left with a model it has just
    // made (one per training record, in record order) and the targets of the
    // run's training data. False, with nothing written, when the model's
    // outputs are not those of every training record in order (the engine
    // evolved on a selection of the records) or the run has no engine.
    static bool ModelOutputsInMemory(IRun& run, const IModel& model, std::vector<double>& outputs,
                                     std::vector<double>& targets, std::vector<long>& records);
    // Lays out the current model of the bound run into `nodes` (see
    // treenode::PrefilledArray), growing it when needed; raises kTreeFailed.
    static void CreateTree(std::vector<TreeNodeRecord>& nodes);

    // The per-record callback of the tests, forwarding to the bound panel.
    static void OnTestRecord(long record, double& target, double& model, long isError, long& keepGoing);

    // What the last test left (for tests of the bridge and the panels).
    static const std::vector<double>& Statistics();
};

} // namespace runner
