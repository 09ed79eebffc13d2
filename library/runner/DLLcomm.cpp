/*
 * Tests a run's models through the engine bridge and hands the tested records and final statistics
 * to the panel that asked for them. One shared BridgeState holds the bound panel and run, the
 * path, the model's program and the statistics; Bind or BindRun sets the run, and CalculateCharts,
 * TestBestModel and CreateTree work from it. TestScope raises a busy flag for the length of an
 * operation, and binding or starting another scoped operation meanwhile throws.
 * CalculateFitnessModel and ModelOutputsInMemory work from their arguments without this state, and
 * SampleModelOutputs uses just its busy flag.
 */
#include "DLLcomm.h"

#include "BridgeEngine.h"
#include "EvolveFFTSeries.h"
#include "RunControlHelpers.h"
#include "StatsCalculations.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StringHelpers.h"
#include "platform/core/Model.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/engine/Problem.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace runner {

namespace keys = runfile::keys;
using foundation::InterfaceHelpers;
using foundation::RunHelper;

namespace {

constexpr const char* kSource = "DLLcomm";
constexpr long kClassificationCategory = 1;
constexpr long kTimeSeriesCategory = 2;
constexpr double kClassTolerance = 1e-14;
constexpr double kRecordError = -9999; // the class value of a record the model could not compute
constexpr long kObjectMissing = 91;

// Run is a plain pointer that the bridge does not own, so whoever destroys a run has to call
// ReleaseRun first. The program and constants are loaded by each test, not by Bind, and Statistics
// is the buffer the engine is given to fill.
struct BridgeState {
    TestingPanel Panel;
    IRun* Run = nullptr;
    QString Path;
    std::vector<int> Chromosome;
    std::vector<double> Constants;
    long Category = 0;
    double RoundingThreshold = 0;
    std::vector<double> Statistics;
    bool Busy = false;
};

// A function-local static, built on the first call, so every caller gets the same object.
BridgeState& State()
{
    static BridgeState state;
    return state;
}

// Leaves Busy alone: that flag belongs to TestScope, which sets and clears it.
void ReleaseAll(BridgeState& s)
{
    s.Panel = {};
    s.Run = nullptr;
    s.Chromosome.clear();
    s.Constants.clear();
    s.Statistics.clear();
    s.Path.clear();
}

void RefuseWhileBusy(const char* operation)
{
    if (State().Busy)
        throw MrvnError(DLLcomm::kBusy, operation, "A model test is under way.");
}

// Marks the bridge busy for one operation and, for a panel's test, ends the
// panel's binding with it, whatever way the test ends.
class TestScope {
public:
    // EndsBinding suits tests that report to a panel; KeepsBinding is for SampleModelOutputs and
    // CreateTree, which hand their results back through their arguments and leave the panel bound.
    enum Binding {
        EndsBinding,
        KeepsBinding
    };
    explicit TestScope(const char* operation, Binding binding = EndsBinding) : m_binding(binding)
    {
        // The check comes before the flag is set. If it throws, the constructor has not finished
        // and the destructor does not run, so the operation already under way keeps its busy flag
        // and its panel.
        RefuseWhileBusy(operation);
        State().Busy = true;
    }
    // Also runs when an exception unwinds the operation. Just the panel is dropped; run, path and
    // statistics stay, so Statistics() can still be read after the test.
    ~TestScope()
    {
        State().Busy = false;
        if (m_binding == EndsBinding)
            State().Panel = {};
    }
    // A copy would clear the busy flag a second time, possibly during a later operation.
    TestScope(const TestScope&) = delete;
    TestScope& operator=(const TestScope&) = delete;

private:
    Binding m_binding;
};

// Throws rather than returning null, so callers use the result unchecked. The shared pointer keeps
// the model alive while the caller holds it, even if the run's current model changes.
std::shared_ptr<IModel> CurrentModelOf(IRun* run)
{
    if (!run)
        throw MrvnError(kObjectMissing, kSource, "No run is bound.");
    IModelHistory* models = run->Models();
    auto model = models ? models->CurrentModel() : nullptr;
    if (!model)
        throw MrvnError(kObjectMissing, kSource, "The run has no current model.");
    return model;
}

// The engine gets the original path with its backslashes escaped, while the run's own path is
// passed to it unescaped.
std::string EscapedOriginalPath(IRun* run)
{
    return foundation::StringHelpers::EscapeBackslashes(run->OriginalPath()).toStdString();
}

// Turns NaN and infinities into -1 in place, so the panels told by RunTest at the end receive
// finite figures.
void ReplaceNonFinite(std::vector<double>& statistics)
{
    for (double& v : statistics)
        if (!std::isfinite(v))
            v = -1;
}

// Hands one tested record to the panel that asked for the test.
void RelayRecord(const TestingPanel& panel, long category, double roundingThreshold, long record, double& target,
                 double& model, long isError, long& keepGoing)
{
    try {
        // The first sink that is set gets the record, in the order results, time series, history.
        if (panel.Results) {
            if (category == kClassificationCategory) {
                // With a threshold of 0.5, an output of 0.7 gives class 1 and 0.49 gives class 0.
                // An output of 0.5 minus 1e-15 still gives class 1, since the tolerance absorbs
                // rounding just below the threshold. A failed record keeps kRecordError, which is
                // neither class.
                double classValue = kRecordError;
                if (isError == 0)
                    classValue =
                        (std::fabs(model - roundingThreshold) < kClassTolerance || model >= roundingThreshold) ? 1.0
                                                                                                             : 0.0;
                panel.Results->CalcUpdateScreen(record, target, classValue, model, isError, keepGoing);
            } else {
                // Without classes the raw output fills the class value's place as well.
                panel.Results->CalcUpdateScreen(record, target, model, model, isError, keepGoing);
            }
        } else if (panel.TimeSeries) {
            panel.TimeSeries->CalcUpdateScreen(record, target, model, isError, keepGoing);
        } else if (panel.History) {
            panel.History->TestUpdateScreen(record, keepGoing);
        } else {
            // With no panel bound nobody can ask for a stop, so the test goes on.
            keepGoing = 1;
        }
    } catch (...) {
        // A panel's failure never reaches the engine; the engine's value of
        // keepGoing stands.
        foundation::Logger::LogCurrentException(QStringLiteral("DLLcomm::RelayRecord"));
    }
}

// The save after a test: the model's new statistics, and on a large run its
// outputs, written on a thread of its own while the window turns.
void SaveRun(IRun* run, long kind)
{
    // A run that does not implement IRunPersist is skipped without an error.
    if (auto* persist = dynamic_cast<IRunPersist*>(run))
        foundation::WaitHelpers::SaveRunOffWindow(persist, run->Path(), kind);
}

} // namespace

// Sets at most one sink, the first interface that the object implements. A null or unrelated
// object gives an empty panel, with which a test can still run unheard.
TestingPanel TestingPanel::Of(QObject* panel)
{
    TestingPanel p;
    if (!panel)
        return p;
    if (auto* results = dynamic_cast<IResultsTestingSink*>(panel))
        p.Results = results;
    else if (auto* series = dynamic_cast<ITimeSeriesTestingSink*>(panel))
        p.TimeSeries = series;
    else if (auto* history = dynamic_cast<IHistoryTestingSink*>(panel))
        p.History = history;
    return p;
}

// Drops the previous binding completely before taking the new one. A null run leaves just the
// panel bound; a run that is given must have a current model, or CurrentModelOf throws.
void DLLcomm::Bind(long /*reserved*/, const TestingPanel& panel, IRun* run, long /*dataSet*/)
{
    RefuseWhileBusy("DLLcomm::Bind");
    BridgeState& s = State();
    ReleaseAll(s);
    // Copies one sink at most, in the same order of precedence that RelayRecord uses.
    if (panel.Results)
        s.Panel.Results = panel.Results;
    else if (panel.TimeSeries)
        s.Panel.TimeSeries = panel.TimeSeries;
    else if (panel.History)
        s.Panel.History = panel.History;
    s.Run = run;
    if (!run)
        return;
    s.Path = run->Path();
    s.Category = run->ProblemCategory();
    // Read once here so that relaying a record does not have to ask the model for it.
    s.RoundingThreshold = CurrentModelOf(run)->RoundingThreshold();
}

void DLLcomm::Bind(long reserved, QObject* panel, IRun* run, long dataSet)
{
    Bind(reserved, TestingPanel::Of(panel), run, dataSet);
}

// Switches runs while keeping a bound history panel, which is why that pointer is put aside before
// ReleaseAll wipes it. The path stays empty: CreateTree asks the run for its path, but
// CalculateCharts and TestBestModel test nothing without a bound one.
void DLLcomm::BindRun(IRun* run)
{
    RefuseWhileBusy("DLLcomm::BindRun");
    BridgeState& s = State();
    IHistoryTestingSink* history = s.Panel.History;
    ReleaseAll(s);
    s.Panel.History = history;
    s.Run = run;
}

// A panel calls this to withdraw itself. The pointer comparison keeps a panel that has since been
// replaced from dropping its successor's binding, and a null argument does nothing. There is no
// busy check, so it also works during a test.
void DLLcomm::Release(const IResultsTestingSink* panel)
{
    if (panel && State().Panel.Results == panel)
        State().Panel = {};
}

void DLLcomm::Release(const ITimeSeriesTestingSink* panel)
{
    if (panel && State().Panel.TimeSeries == panel)
        State().Panel = {};
}

void DLLcomm::Release(const IHistoryTestingSink* panel)
{
    if (panel && State().Panel.History == panel)
        State().Panel = {};
}

// Does nothing unless the given run is the bound one. The panel is saved and put back because
// ReleaseAll would clear it along with the run's data.
void DLLcomm::ReleaseRun(const IRun* run)
{
    BridgeState& s = State();
    if (!run || s.Run != run)
        return;
    const TestingPanel panel = s.Panel;
    ReleaseAll(s);
    s.Panel = panel;
}

bool DLLcomm::IsBusy() { return State().Busy; }

// Returns a reference to the shared buffer, which the next test overwrites and the next binding
// empties; copy it to keep the figures.
const std::vector<double>& DLLcomm::Statistics() { return State().Statistics; }

// The caller must have loaded the chromosome and sized the statistics, and the constants too for
// an engine kind that has them. Returns 0 for success, kStopped, kNoEngine or the engine's own
// code. Apart from a stop, the panel hears CalcEnd whatever the code is, so it can finish its
// display after a failed test too.
long DLLcomm::RunTest(long dataSet, long engineKind, const EngineRunner& runner, const IBridgeEngine::RowsRead& rowsRead)
{
    BridgeState& s = State();
    if (!s.Run)
        throw MrvnError(kObjectMissing, "DLLcomm::RunTest", "No run is bound.");
    // The engine writes into Statistics, which therefore needs all statid::kCount places before
    // the call.
    if (s.Chromosome.empty() || s.Statistics.size() < static_cast<std::size_t>(statid::kCount))
        throw MrvnError(kObjectMissing, "DLLcomm::RunTest", "The model's program is not loaded.");
    const bool constants = enginekind::HasConstants(engineKind);
    if (constants && s.Constants.empty())
        throw MrvnError(kObjectMissing, "DLLcomm::RunTest", "The model's constants are not loaded.");

    // Stays at this value when no engine serves the kind, since the block below is then skipped.
    long result = kNoEngine;
    if (enginekind::CanTest(engineKind)) {
        // What the engine needs of the run is read here, on the run's thread.
        const long modelId = CurrentModelOf(s.Run)->ModelId();
        const std::string path = s.Path.toStdString(), original = EscapedOriginalPath(s.Run);
        // Run elsewhere, the records go to the panel bound now, without
        // reading the binding this thread may change meanwhile.
        IBridgeEngine::RecordCallback onRecord = &DLLcomm::OnTestRecord;
        if (runner)
            onRecord = [panel = s.Panel, category = s.Category, threshold = s.RoundingThreshold](
                           long record, double& target, double& model, long isError, long& keepGoing) {
                RelayRecord(panel, category, threshold, record, target, model, isError, keepGoing);
            };
        // Captures locals by reference and writes result, so a runner must have finished this call
        // before it returns.
        const auto test = [&](const work::ContinueCallback& goOn) {
            long out = 0;
            // An engine kind without constants gets an empty span, even if the model itself
            // carries some.
            result = BridgeEngine::Default().TestingMainFFTellingRows(
                onRecord, dataSet, 0, 0, modelId, path, original, 0, out, s.Statistics, s.Chromosome,
                constants ? std::span<const double>(s.Constants) : std::span<const double>(), goOn, rowsRead,
                rowsRead);
        };
        if (runner)
            runner(test);
        else
            test({});
    }
    // Stopped while the records were read: nothing was tested.
    if (result == runresult::kStopped)
        return result;
    ReplaceNonFinite(s.Statistics);
    if (s.Panel.Results)
        s.Panel.Results->CalcEnd(s.Statistics);
    else if (s.Panel.TimeSeries)
        s.Panel.TimeSeries->CalcEnd(s.Statistics);
    // Only a test that ran marks the statistics computed.
    if (result == 0)
        if (auto* stats = dynamic_cast<IModelStats*>(CurrentModelOf(s.Run).get()))
            stats->SetStatsCalculated(static_cast<int>(dataSet), true);
    return result;
}

void DLLcomm::OnTestRecord(long record, double& target, double& model, long isError, long& keepGoing)
{
    // Looks the panel up afresh for each record, so one that withdraws during the test gets no
    // further records. This is the route when no runner is given.
    const BridgeState& s = State();
    RelayRecord(s.Panel, s.Category, s.RoundingThreshold, record, target, model, isError, keepGoing);
}

// Returns false just when the test was stopped. An empty path returns true without testing, and a
// result other than 0 throws kTestFailed. The scope drops the panel's binding on all of these ways
// out.
bool DLLcomm::CalculateCharts(long dataSet, long engineKind, const EngineRunner& runner,
                              const IBridgeEngine::RowsRead& rowsRead)
{
    TestScope scope("DLLcomm::CalculateCharts");
    BridgeState& s = State();
    auto model = CurrentModelOf(s.Run);
    s.Chromosome = model->Chromosome();
    // Every engine kind with constants (2 and 3) tests with them.
    s.Constants =
        enginekind::HasConstants(engineKind) || model->HasConstants() ? model->Constants() : std::vector<double>();
    if (s.Path.isEmpty())
        return true;
    // Gives RunTest its full-sized buffer and clears the figures of the previous test.
    s.Statistics.assign(statid::kCount, 0.0);
    const long result = RunTest(dataSet, engineKind, runner, rowsRead);
    if (result == runresult::kStopped)
        return false;
    if (result != 0)
        throw MrvnError(kTestFailed, "CalculateCharts", "Error testing the set.");
    return true;
}

// What is tested depends on the bound panel: a history panel tests the requested set, a
// time-series panel the training set whatever dataSet says, and with neither nothing is tested and
// the run is just saved. A run without models or an empty path returns 0 at once, without saving.
long DLLcomm::TestBestModel(long dataSet, long engineKind, const EngineRunner& runner)
{
    TestScope scope("DLLcomm::TestBestModel");
    BridgeState& s = State();
    if (!s.Run)
        throw MrvnError(kObjectMissing, "DLLcomm::TestBestModel", "No run is bound.");
    IModelHistory* models = s.Run->Models();
    if (!models || models->Count() == 0 || s.Path.isEmpty())
        return 0;
    auto model = CurrentModelOf(s.Run);
    s.Chromosome = model->Chromosome();
    s.Constants = model->HasConstants() ? model->Constants() : std::vector<double>();
    s.Statistics.assign(statid::kCount, 0.0);

    long result = 0;
    if (s.Panel.History) {
        IHistoryTestingSink* history = s.Panel.History;
        // The testing set of a time series goes to EvolveFFTSeries instead of RunTest; its yes or
        // no is mapped to the same codes, 0 or kNoEngine.
        if (s.Run->ProblemCategory() == kTimeSeriesCategory && dataSet == dataset::kTesting) {
            auto& st = s.Statistics;
            const bool tested = EvolveFFTSeries::TestTimeSeries(s.Run, st[statid::kFitness], st[statid::kRSquare],
                                                                st[statid::kMaxFitness], st[statid::kCalcErrors], st);
            result = tested ? 0 : kNoEngine;
        } else {
            result = RunTest(dataSet, engineKind);
        }
        // RunTest sends CalcEnd to results and time-series panels but not to a history panel, so
        // its closing call is made here, after a failed test as well.
        history->TestEnd(s.Statistics);
    } else if (s.Panel.TimeSeries) {
        ITimeSeriesTestingSink* series = s.Panel.TimeSeries;
        result = RunTest(dataset::kTraining, engineKind, runner);
        // Returns before SaveRun, so a stopped test does not write the run.
        if (result == runresult::kStopped)
            return result;
        series->CalcEnd(s.Statistics);
    }
    SaveRun(s.Run, InterfaceHelpers::SaveBeforeEngine);
    return result;
}

// Tests the run's current model quietly: it uses its own buffers, takes no TestScope and passes an
// empty record callback, so no panel hears of it. Failures derived from std::exception, a missing
// run or model included, are logged and give no value instead of throwing.
std::optional<double> DLLcomm::CalculateFitnessModel(IRun* run, long dataSet)
{
    try {
        auto model = CurrentModelOf(run);
        const long kind = run->EngineKind();
        if (!enginekind::CanTest(kind)) {
            foundation::Logger::Log(QStringLiteral("CalculateFitnessModel"),
                                    QStringLiteral("No engine serves engine kind %1.").arg(kind));
            return std::nullopt;
        }
        std::vector<double> statistics(statid::kCount, 0.0);
        const std::vector<int> chromosome = model->Chromosome();
        const std::vector<double> constants =
            enginekind::HasConstants(kind) || model->HasConstants() ? model->Constants() : std::vector<double>();
        long out = 0;
        const long result = BridgeEngine::Default().TestingMainFF(
            {}, dataSet, 0, 0, model->ModelId(), run->Path().toStdString(), EscapedOriginalPath(run), 0, out,
            statistics, chromosome,
            enginekind::HasConstants(kind) ? std::span<const double>(constants) : std::span<const double>(), {});
        const double fitness = statistics[statid::kFitness];
        // A non-finite fitness is refused here rather than turned into -1 as in RunTest, so the
        // caller cannot take a substitute for a real fitness.
        if (result != 0 || !std::isfinite(fitness)) {
            foundation::Logger::Log(QStringLiteral("CalculateFitnessModel"),
                                    QStringLiteral("The engine could not test the model (%1).").arg(result));
            return std::nullopt;
        }
        return fitness;
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("CalculateFitnessModel"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// Collects the outputs, targets and record numbers of the first training records and stores them
// in the model. The model is changed after a successful test; with any other result it is left as
// it was and false is returned.
bool DLLcomm::SampleModelOutputs(IRun* run, IModel* model)
{
    if (!run || !model)
        throw MrvnError(kObjectMissing, "DLLcomm::SampleModelOutputs", "No run or model.");
    TestScope scope("DLLcomm::SampleModelOutputs", TestScope::KeepsBinding);
    // The engine reads the sample's records from the working file: the save
    // and the test run on another thread while the window turns.
    if (auto* persist = dynamic_cast<IRunPersist*>(run))
        foundation::WaitHelpers::SaveRunOffWindow(persist, run->Path(), InterfaceHelpers::SaveDocument);
    const long n = RunHelper::GetParamWhole(QLatin1String(keys::kTrainSamples), run, 0);
    // Limits the sample to between 0 and kMaxSampleRecords; a negative count becomes 0.
    const long m = std::max(0L, std::min(n, kMaxSampleRecords));
    // One place more than m, because the callback still accepts a record at index m. For m = 0 the
    // first record lands at index 0 and raises the counter to 1; a second one finds 1 > 0 and is
    // turned away.
    std::vector<double> outputs(static_cast<std::size_t>(m) + 1), targets(outputs.size());
    std::vector<long> records(outputs.size());
    long counter = 0;
    const IBridgeEngine::RecordCallback onSample = [&](long record, double& target, double& value, long isError,
                                                       long& keepGoing) {
        try {
            if (counter > m) {
                keepGoing = 0;
                return;
            }
            const auto at = static_cast<std::size_t>(counter);
            // A failed record keeps the output 0 it was created with, while its target and number
            // are stored all the same, so the three arrays stay in step.
            if (isError == 0)
                outputs[at] = value;
            targets[at] = target;
            records[at] = record;
            ++counter;
            // Asks the engine to stop as soon as the sample is full.
            if (counter == m)
                keepGoing = 0;
        } catch (...) {
            foundation::Logger::LogCurrentException(QStringLiteral("DLLcomm::OnRecordTested"));
        }
    };
    const long kind = run->EngineKind();
    long result = 0;
    if (enginekind::CanTest(kind)) {
        // Program, constants, id and paths are copied on this thread, so the work handed over
        // below does not call the run or the model.
        const std::vector<int> chromosome = model->Chromosome();
        const std::vector<double> constants =
            enginekind::HasConstants(kind) || model->HasConstants() ? model->Constants() : std::vector<double>();
        const long modelId = model->ModelId();
        const std::string path = run->Path().toStdString(), original = EscapedOriginalPath(run);
        result = foundation::WaitHelpers::RunOffWindow(
            nullptr, [&](const std::function<void(double)>&, const std::function<bool()>&) {
                // Only the records the sample takes are read and tested:
                // their outputs do not depend on the others.
                std::vector<double> statistics(statid::kCount, 0.0);
                return BridgeEngine::Default().TestFirstTrainingRecords(
                    onSample, m, modelId, path, original, statistics, chromosome,
                    enginekind::HasConstants(kind) ? std::span<const double>(constants) : std::span<const double>(),
                    {});
            });
    } else {
        result = kNoEngine;
    }
    if (result != 0)
        return false;
    model->SetModelValues(outputs);
    model->SetModelValues2(targets);
    model->SetRecordIndices(records);
    return true;
}

// Builds the same kind of sample from results already held, without running the engine. Returns
// false when those results cannot be matched to the training records one to one; the three output
// vectors are then untouched.
bool DLLcomm::ModelOutputsInMemory(IRun& run, const IModel& model, std::vector<double>& outputs,
                                   std::vector<double>& targets, std::vector<long>& records)
{
    if (!enginekind::CanTest(run.EngineKind()))
        return false;
    // The engine's outputs cover the records it evolved on: all of them, in
    // order, only when no selection of the training records applies.
    if (RunHelper::GetParamWhole(QLatin1String(keys::kTrainRowSelection), &run, 0) != engine::rows::kAll)
        return false;
    const auto training = run.GetDataset(IRun::kTraining);
    if (!training || training->Columns() < 1)
        return false;
    const long rows = training->Rows();
    // Read where the model holds them: a million values on a large run, of
    // which the curve takes the first thousand.
    std::vector<double> copied;
    // Points either into the model's own data or at the copy above, which is declared at this
    // level so that it outlives the pointer.
    const std::vector<double>* held = nullptr;
    if (const auto* own = dynamic_cast<const core::Model*>(&model)) {
        held = &own->Data().Results;
    } else {
        copied = model.ResultValues();
        held = &copied;
    }
    const std::vector<double>& values = *held;
    // The sizes must agree exactly, because value i is taken as the output of record i; 998 values
    // for 1000 rows would leave that pairing unknown.
    if (rows < 1 || static_cast<long>(values.size()) != rows)
        return false;
    // As many records as the bridge's sample: the run's training records, at
    // most kMaxSampleRecords.
    const long n = RunHelper::GetParamWhole(QLatin1String(keys::kTrainSamples), &run, 0);
    // Bounded by the rows as well, so the copies below stay inside the data. A count of 0 or less
    // gives three empty vectors and still returns true.
    const long m = std::max(0L, std::min({n, rows, kMaxSampleRecords}));
    const int target = training->Columns() - 1;
    outputs.assign(values.begin(), values.begin() + m);
    targets.resize(static_cast<std::size_t>(m));
    records.resize(static_cast<std::size_t>(m));
    for (long i = 0; i < m; ++i) {
        targets[static_cast<std::size_t>(i)] = training->GetItem(target, static_cast<int>(i));
        records[static_cast<std::size_t>(i)] = i;
    }
    return true;
}

// Writes the nodes of all genes into the caller's vector, one gene below the other. The number
// written is not returned, and places after the last node keep their old or default content. An
// engine kind that cannot be tested leaves the vector unchanged. Failures while building are
// rethrown as kTreeFailed.
void DLLcomm::CreateTree(std::vector<TreeNodeRecord>& nodes)
{
    TestScope scope("DLLcomm::CreateTree", TestScope::KeepsBinding);
    BridgeState& s = State();
    if (!s.Run)
        throw MrvnError(kObjectMissing, "DLLcomm::CreateTree", "No run is bound.");
    const long kind = s.Run->EngineKind();
    if (!enginekind::CanTest(kind))
        return;
    const bool withConstants = enginekind::HasConstants(kind);
    IBridgeEngine& engine = BridgeEngine::Default();
    bool started = false;
    try {
        auto model = CurrentModelOf(s.Run);
        std::vector<int> chromosome;
        std::vector<double> constants;
        // With constants, program and constants come together from GetExpressionTree; otherwise
        // the plain chromosome is used and constants stays empty.
        if (withConstants)
            model->GetExpressionTree(chromosome, constants);
        else
            chromosome = model->Chromosome();
        // Set before the Init call, so a failing Init is also followed by CreateTreeFF_End in the
        // handlers.
        started = true;
        if (engine.CreateTreeFF_Init(0, s.Run->Path().toStdString(), chromosome, constants) != 0)
            throw MrvnError(kTreeFailed, "DLLcomm::CreateTree", "");
        const long genes = model->Genes();
        std::size_t i = 0;
        float offset = 0, largest = 0;
        for (long g = 0; g < genes; ++g) {
            engine.CreateTreeFF(g);
            TreeNodeRecord node;
            while (engine.get_NextPosition(node) == 0) {
                // Other node types are skipped and take no place; constant nodes count just for
                // engine kinds that have constants.
                const bool kept = node.NodeType == treenode::kTerminal || node.NodeType == treenode::kFunction
                                  || (withConstants && node.NodeType == treenode::kConstant);
                if (kept) {
                    // Grows to 2 * i + 1, so an empty vector goes to 1, 3, 7 and so on, and a
                    // large tree needs few reallocations.
                    if (i >= nodes.size())
                        nodes.resize(std::max<std::size_t>(2 * i + 1, 1));
                    // Measured before the shift, so largest is a height within a gene and not a
                    // position in the whole drawing.
                    largest = std::max(largest, node.Y);
                    node.Y += offset;
                    nodes[i++] = node;
                }
                // Starts each read from a default record, so no field of the previous node carries
                // over.
                node = TreeNodeRecord();
            }
            // Moves the next gene below this one. If gene 0 reaches Y = 3, gene 1 is shifted by 3
            // + 0 + 2 = 5. If gene 1 reaches just 2, largest stays 3 and gene 2 is shifted by 3 +
            // 5 + 2 = 10.
            offset = largest + offset + 2;
        }
        engine.CreateTreeFF_End();
    } catch (const MrvnError& e) {
        if (started)
            engine.CreateTreeFF_End();
        // A failure already numbered kTreeFailed is passed on with an empty description; other
        // errors keep their text under the new number.
        throw MrvnError(kTreeFailed, "DLLcomm::CreateTree", e.Number() == kTreeFailed ? "" : e.Description());
    } catch (const std::exception& e) {
        if (started)
            engine.CreateTreeFF_End();
        throw MrvnError(kTreeFailed, "DLLcomm::CreateTree", e.what());
    }
}

} // namespace runner
