/*
 * Finds the Youden threshold of logistic models and works out the summary, tables and charts of an
 * analysis window. ThresholdsCalculator needs Init before CalculateYouden, and holds the training
 * records it loaded from one model's test to the next until Dispose. LogisticAnalysisPresenter
 * tests the run's current model on the chosen data set, turns the targets and outputs into figures
 * through ComputeFigures and FillViews, and then has the view refresh. Long work goes through a
 * runner or the view, with a callback whose no means stop; a stopped analysis is cleared, so that
 * no partial figures are shown.
 */
#include "library/results/LogisticAnalysisPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/ITestingSink.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/results/ResultsText.h"
#include "library/runner/BridgeEngine.h"
#include "library/runner/DLLcomm.h"
#include "platform/automation/NumberText.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/ResultRecords.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/logreg/AnalysisViews.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace results {

namespace {

namespace keys = runfile::keys;

// Null for a null run, a run without a history or a history without a current model, so callers
// must test the result before using it.
std::shared_ptr<IModel> CurrentModelOf(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    return models ? models->CurrentModel() : nullptr;
}

// The classes of a logistic model at a threshold: its line's.
engine::ClassRule ModelRule(const IModel& model, double threshold)
{
    return runfile::LogisticRule(model.Slope(), model.Intercept(), threshold);
}

// Only the direction of the rule is read, so the threshold of 0.0 given to build it does not
// matter to the callers.
bool FallingLine(const IModel& model)
{
    return ModelRule(model, 0.0).Direction == engine::ClassRule::Way::Falling;
}

// The largest training target marks the positive class: a record is positive when its target
// equals this value. The index asked for is the number of terminals, so with 5 terminals the
// target is at 5.
double TrainingTargetMax(IRun& run)
{
    auto set = run.GetDataset(IRun::kTraining);
    if (!set)
        throw MrvnError(91, "ThresholdsCalculator", "The run has no training data.");
    return set->GetMax(int(set->TerminalCount()));
}

// Collects what the engine gives for each record of a test.
class OutputsSink final : public IResultsTestingSink {
public:
    // Filled in step, so that entry i of both belongs to the same record.
    std::vector<double> Targets, Outputs;
    // The unnamed value after the target is ignored: the curve is built on the raw output that
    // follows it.
    void CalcUpdateScreen(long, double target, double, double rawModel, long isError, long& keepGoing) override
    {
        // Set before the early return, so that a record in error lets the test go on as well.
        keepGoing = 1;
        if (isError != 0)
            return; // no output to place on the curve
        Targets.push_back(target);
        Outputs.push_back(rawModel);
    }
    void CalcEnd(std::span<const double>) override {}
};

// A computed figure, in the general form where it is shown and in a copy.
AnalysisCell Figure(double value)
{
    const QString text = GeneralText(value);
    return {text, text};
}
// A count or a word: the same in both.
AnalysisCell Plain(const QString& text) { return {text, text}; }
AnalysisCell Count(long long value) { return Plain(QString::number(value)); }

QString DataSetWord(long dataSet)
{
    // Any value other than validation reads as training, the same fallback as in ChosenDataSet.
    return dataSet == IRun::kValidation ? QStringLiteral("Validation") : QStringLiteral("Training");
}

} // namespace

// --- ThresholdsCalculator ------------------------------------------------------

// What the engine's test of the models loaded for the first: the run's
// settings and training records, the script functions, and the arrays every
// model's test fills again (sized once: no allocation per record).
struct LoadedTraining {
    engine::Problem Problem;
    std::unique_ptr<engine::IUserFunctions> User;
    // Tells where the records came from: true for the table the run holds, false for the working
    // file.
    bool FromMemory = false;
    std::vector<double> Outputs;                  // one per record, NaN where undefined
    std::vector<double> KeptTargets, KeptOutputs; // the records with an output
};

namespace {

// The run's training records as the engine reads them from its working file
// just after the run went into it: the table the run holds in memory (the
// file's, read when the run opened, changes saved), when it has the file's
// columns and begins and ends with the file's first and last record; none
// (false) when the run holds no such table. The ends are found through the
// table's key: no record is read.
bool TrainingInMemory(const std::shared_ptr<IDataSet>& training, const std::string& path, engine::Problem& problem,
                      const work::ContinueCallback& goOn, bool& stopped)
{
    // The cast gives null both for a missing data set and for one of another type, and the test
    // below then answers false without touching the problem.
    const auto* held = dynamic_cast<const core::CoreDataSet*>(training.get());
    return held && engine::TrainingOfTable(held->Data(), path, problem, goOn, stopped);
}

} // namespace

ThresholdsCalculator::ThresholdsCalculator() = default;

// Adapts a function that knows no runner: the runner is accepted and dropped, so the outputs are
// worked out directly on the calling thread. The function given must not be empty, since the
// wrapper around it counts as set.
ThresholdsCalculator::ThresholdsCalculator(ModelOutputs outputs)
    : m_outputs(
        [outputs = std::move(outputs)](IRun& run, std::vector<double>& targets, std::vector<double>& values,
                                       const runner::DLLcomm::EngineRunner&) { return outputs(run, targets, values); })
{}

// An empty function is allowed here and leaves m_outputs unset, which makes CalculateYouden go to
// EngineYouden.
ThresholdsCalculator::ThresholdsCalculator(StoppableOutputs outputs) : m_outputs(std::move(outputs)) {}

ThresholdsCalculator::~ThresholdsCalculator() = default;

// False before the first load and again after Dispose, when no records are held.
bool ThresholdsCalculator::RecordsFromMemory() const { return m_loaded && m_loaded->FromMemory; }

// Splits a save in three: it begins on the calling thread, the file is written inside the runner,
// and it is finished on the calling thread again. m_runner must be set, as EngineYouden checks
// before it calls this.
bool ThresholdsCalculator::SaveThroughRunner(IRunPersist* persist, const QString& path)
{
    if (!persist)
        return false;
    std::unique_ptr<IRunSaveWrite> save = persist->BeginSave(foundation::InterfaceHelpers::SaveDocument);
    // A save that cannot be split is quick, or writes nothing.
    if (!save)
        return persist->Save(path, foundation::InterfaceHelpers::SaveDocument);
    // WriteUnlessStopped always gets a callable question; a runner that hands over no callback
    // counts as an endless yes. The captured references hold only because the runner ends the work
    // before it returns.
    m_runner([&](const work::ContinueCallback& goOn) { save->WriteUnlessStopped([&] { return !goOn || goOn(); }); });
    return foundation::WaitHelpers::FinishUnlessStopped(*save);
}

// Works in three steps: save the run if that is not yet done, copy what the test needs, then test
// and search the curve inside the runner. False means no path, no save, a stop or no threshold,
// and leaves the caller's threshold as it was; a missing model or a failed test throws instead.
bool ThresholdsCalculator::EngineYouden(double& threshold)
{
    IRun& run = *m_run;
    const auto model = CurrentModelOf(m_run.get());
    if (!model)
        throw MrvnError(91, "ThresholdsCalculator", "The run has no current model.");
    // Without a path there is no working file to save to or to load the problem from.
    if (run.Path().isEmpty())
        return false;
    // From one model's test to the next only the current model and the
    // thresholds change, which the engine's outputs do not depend on: the
    // run goes into its working file before the first test alone, so that
    // no threshold of the work reaches the file before it completes.
    if (!m_saveTried) {
        m_saveTried = true;
        auto* persist = dynamic_cast<IRunPersist*>(&run);
        const bool saved = m_runner ? SaveThroughRunner(persist, run.Path())
                                    : foundation::InterfaceHelpers::SaveRun(persist, run.Path(),
                                                                            foundation::InterfaceHelpers::SaveDocument);
        if (!saved) {
            // A stopped save wrote nothing: the next test saves again.
            m_saveTried = false;
            return false;
        }
    }
    // What the test needs of the run and the model, read on the run's thread.
    const long engineKind = run.EngineKind();
    if (!runner::enginekind::CanTest(engineKind))
        throw MrvnError(runner::DLLcomm::kTestFailed, "CalculateCharts", "Error testing the set.");
    // From here on the test works with copies, so that the lambda, which may run on another
    // thread, does not ask the run or the model for anything.
    const std::string path = run.Path().toStdString();
    const long modelId = model->ModelId();
    const std::vector<int> chromosome = model->Chromosome();
    const bool constants = runner::enginekind::HasConstants(engineKind);
    const std::vector<double> modelConstants = constants ? model->Constants() : std::vector<double>();
    // Checked only for engine kinds that use constants; for the others the empty list is the
    // normal case.
    if (constants && modelConstants.empty())
        throw MrvnError(91, "DLLcomm::RunTest", "The model's constants are not loaded.");
    const double targetMax = TrainingTargetMax(run);
    const bool falling = FallingLine(*model);
    // The data set is fetched for the first model only; once m_loaded is set the lambda does not
    // look at it.
    const std::shared_ptr<IDataSet> training = m_loaded ? nullptr : run.GetDataset(IRun::kTraining);

    // These three carry the result out of the lambda. They are read only after the runner has
    // returned, and the caller's threshold is written last, from value.
    long code = engine::result::kOk;
    bool found = false;
    double value = 0;
    // The first call loads the settings and records; later calls skip to the part that depends on
    // the model. Failures leave through code, and the throw happens outside, after the runner has
    // returned.
    const auto test = [&](const work::ContinueCallback& goOn) {
        if (!m_loaded) {
            // Built in a local and moved to m_loaded only when complete, so a stopped or failed
            // load leaves nothing behind and the next test loads again.
            auto loaded = std::make_unique<LoadedTraining>();
            try {
                // The settings and the functions; the records from memory or
                // the file.
                loaded->Problem = engine::LoadProblem(path, engine::RecordsRead::None);
                // Tells a stop apart from a table that does not match: both may give false, but
                // only the second should go on to the file.
                bool stopped = false;
                loaded->FromMemory = TrainingInMemory(training, path, loaded->Problem, goOn, stopped);
                if (stopped) {
                    code = engine::result::kStopped;
                    return;
                }
                // Replaces the whole problem, settings included, so that nothing from an
                // unsuccessful try in memory stays in it.
                if (!loaded->FromMemory)
                    loaded->Problem = engine::LoadProblem(path, true, goOn);
            } catch (const MrvnError& e) {
                // The reader reports a stop as an exception too; its number is what separates the
                // user's stop from data that cannot be read.
                code = e.Number() == runfile::kReadStopped ? engine::result::kStopped : engine::result::kDataMissing;
                return;
            } catch (const std::bad_alloc&) {
                code = engine::result::kOutOfMemory;
                return;
            }
            // The evaluator is made from the Problem inside the heap object. Moving the owning
            // pointer afterwards does not move that object, so its address stays the same.
            loaded->User = engine::MakeScriptEvaluator(loaded->Problem, path);
            m_loaded = std::move(loaded);
        }
        LoadedTraining& t = *m_loaded;
        // The structure and the outputs belong to one model, so they are made again on each call,
        // while the problem is shared by all of them.
        engine::ModelStructure structure;
        code = engine::LoadModelStructure(path, modelId, structure);
        if (code != engine::result::kOk)
            return;
        code = engine::ProblemOutputs(t.Problem, IRun::kTraining, structure, chromosome, modelConstants, t.Outputs,
                                      t.User.get(), goOn);
        if (code != engine::result::kOk)
            return;
        // The records the model computes, in record order (the others have
        // no place on the curve).
        const engine::Dataset& data = t.Problem.Training;
        // After the first model these calls change nothing, as the number of rows is the same.
        // Entries beyond kept may therefore still hold an earlier model's values, which is why
        // only the first kept entries are passed on.
        t.KeptTargets.resize(data.Rows);
        t.KeptOutputs.resize(data.Rows);
        std::size_t kept = 0;
        for (std::size_t r = 0; r < data.Rows; ++r) {
            const double output = t.Outputs[r];
            // Skipping closes the gap: with 5 rows and NaN at rows 1 and 3, rows 0, 2 and 4 land
            // in places 0, 1 and 2, and kept ends at 3.
            if (std::isnan(output))
                continue;
            t.KeptTargets[kept] = data.Target[r];
            t.KeptOutputs[kept] = output;
            ++kept;
        }
        // A model without a single output is no failure: code stays at kOk, found stays false, and
        // the model is still marked as tested below.
        if (kept == 0)
            return;
        found = YoudenThreshold(std::span<const double>(t.KeptTargets).first(kept),
                                std::span<const double>(t.KeptOutputs).first(kept), targetMax, value, goOn, falling);
    };
    if (m_runner)
        m_runner(test);
    else
        test({});
    // A stop ends quietly, before the model is marked as tested; the other codes throw.
    if (code == engine::result::kStopped)
        return false;
    if (code != engine::result::kOk)
        throw MrvnError(runner::DLLcomm::kTestFailed, "CalculateCharts", "Error testing the set.");
    // As the engine's test of the model marks it.
    if (auto* stats = dynamic_cast<IModelStats*>(model.get()))
        stats->SetStatsCalculated(int(IRun::kTraining), true);
    if (found)
        threshold = value;
    return found;
}

// Shares ownership of the run until Dispose. Neither the loaded records nor the mark of a save
// already made is reset here, so one calculator serves one run.
void ThresholdsCalculator::Init(const std::shared_ptr<IRun>& run)
{
    if (!run)
        throw MrvnError(91, "ThresholdsCalculator", "No run.");
    m_run = run;
}

bool ThresholdsCalculator::EngineOutputs(IRun& run, std::vector<double>& targets, std::vector<double>& outputs)
{
    return EngineOutputsOn(run, IRun::kTraining, targets, outputs);
}

// The engine hands its results over record by record to a sink bound for the time of the test. The
// caller's vectors are replaced only after the test has succeeded, and an answer of false with
// both empty means that no record had an output.
bool ThresholdsCalculator::EngineOutputsOn(IRun& run, long dataSet, std::vector<double>& targets,
                                           std::vector<double>& outputs,
                                           const runner::DLLcomm::EngineRunner& engineRunner, bool save)
{
    auto* persist = dynamic_cast<IRunPersist*>(&run);
    // Behind a runner the window keeps turning: the file is written off its thread too.
    const bool saved =
        !save || engineRunner
            ? foundation::WaitHelpers::SaveRunOffWindow(persist, run.Path(), foundation::InterfaceHelpers::SaveDocument)
            : foundation::InterfaceHelpers::SaveRun(persist, run.Path(), foundation::InterfaceHelpers::SaveDocument);
    if (!saved)
        return false;
    OutputsSink sink;
    runner::TestingPanel panel;
    panel.Results = &sink;
    // The sink must be bound before CalculateCharts, which is given no sink of its own.
    runner::DLLcomm::Bind(0, panel, &run, dataSet);
    // Releases the sink on every way out, exceptions included. It is declared after the sink, so
    // it is destroyed first, while the sink still exists.
    struct Unbind {
        const IResultsTestingSink* Sink;
        ~Unbind() { runner::DLLcomm::Release(Sink); }
    } unbind{&sink};
    if (!runner::DLLcomm::CalculateCharts(dataSet, run.EngineKind(), engineRunner))
        return false;
    // Moved only now, when the test is over and the sink gets no more records.
    targets = std::move(sink.Targets);
    outputs = std::move(sink.Outputs);
    return !targets.empty();
}

// Gives the area along with the threshold. The area is written by the curve step, so it can be set
// even when the method then returns false.
bool ThresholdsCalculator::Youden(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                                  double& threshold, double& area)
{
    // Surplus entries of the longer input are ignored, so the two spans may differ in length.
    const long n = long(std::min(targets.size(), outputs.size()));
    if (n < 1)
        return false;
    // The curve has one point more than there are records: 3 records need 4 places.
    std::vector<double> x(std::size_t(n) + 1), y(std::size_t(n) + 1);
    if (engine::CalculateROCDuringRun(n, targetMax, 0, outputs.first(std::size_t(n)), targets.first(std::size_t(n)), x,
                                      y, area)
        != 0)
        return false;
    threshold = engine::ComputeRoundingThreshold(engine::threshold::kRoc, targets.first(std::size_t(n)),
                                                 outputs.first(std::size_t(n)), targetMax, 0);
    // The threshold has already been written here, so after false it may hold a value that is not
    // finite; YoudenThreshold writes only a finite one.
    return std::isfinite(threshold);
}

// Searches along the direction of the model's line and writes threshold only on success. It works
// on plain spans without touching the run, so it can be called inside a runner.
bool ThresholdsCalculator::YoudenThreshold(std::span<const double> targets, std::span<const double> outputs,
                                           double targetMax, double& threshold, const work::ContinueCallback& goOn,
                                           bool falling)
{
    const std::size_t n = std::min(targets.size(), outputs.size());
    std::size_t positives = 0;
    // The comparison is exact, and each target other than targetMax counts as negative. Targets 0,
    // 1, 1, 0 with a maximum of 1 give 2 positives out of 4, while 1, 1, 1 give 3 out of 3 and end
    // below.
    for (std::size_t i = 0; i < n; ++i)
        positives += targets[i] == targetMax ? 1 : 0;
    // Empty input ends here as well, since positives is then 0.
    if (positives == 0 || positives == n) // one class: no curve
        return false;
    // The rule is there for its direction; its 0.0 is not a result, as the threshold is what the
    // search gives back.
    const engine::ClassRule way{0.0, falling ? engine::ClassRule::Way::Falling : engine::ClassRule::Way::Rising};
    const double found = engine::RocThresholdAlong(way, targets.first(n), outputs.first(n), targetMax, goOn);
    if (!std::isfinite(found))
        return false;
    threshold = found;
    return true;
}

// Takes one of two ways: the calculator's own engine test when no outputs function was given, or
// that function followed by the curve search. Both look at the run's current model, so the caller
// must select it first.
bool ThresholdsCalculator::CalculateYouden(long modelIndex, double& threshold)
{
    (void)modelIndex; // the caller made that model current
    if (!m_run)
        throw MrvnError(91, "ThresholdsCalculator", "Init was not called.");
    if (!m_outputs)
        return EngineYouden(threshold);
    std::vector<double> targets, outputs;
    // The function gets the runner and may use it for its test; the curve below is then a second
    // piece of work for the same runner.
    if (!m_outputs(*m_run, targets, outputs, m_runner))
        return false;
    const double targetMax = TrainingTargetMax(*m_run);
    const auto current = CurrentModelOf(m_run.get());
    // Without a current model the line is taken as rising.
    const bool falling = current && FallingLine(*current);
    bool found = false;
    double value = 0;
    // Writes to locals only; threshold is set after the runner has returned, and only when a value
    // was found.
    const auto curve = [&](const work::ContinueCallback& goOn) {
        found = YoudenThreshold(targets, outputs, targetMax, value, goOn, falling);
    };
    if (m_runner)
        m_runner(curve);
    else
        curve({});
    if (found)
        threshold = value;
    return found;
}

// Only marks the run as changed; nothing is written to its file here.
void ThresholdsCalculator::CommitCalculations()
{
    if (m_run)
        m_run->SetChanged(true);
}

// Lets go of the run and the loaded records. CalculateYouden throws after this until Init is
// called again.
void ThresholdsCalculator::Dispose()
{
    m_run.reset();
    m_loaded.reset();
}

// --- What the charts draw ----------------------------------------------------------

RocCurvePoints ThinRocCurve(std::span<const double> x, std::span<const double> y, long cells)
{
    // Thins the curve by cutting the way along it into cells and keeping the points on both sides
    // of each change of cell, together with the two ends and the Youden point.
    const std::size_t n = std::min(x.size(), y.size());
    cells = std::max<long>(cells, 1);
    RocCurvePoints out;
    // A rising curve changes cell at most cells times and keeps two points each time; the ends and
    // the Youden point add three. For 100 cells that is 203 points at most, so a curve of up to
    // 204 is copied whole.
    if (n <= std::size_t(2 * cells + 4)) {
        out.X.assign(x.begin(), x.begin() + std::ptrdiff_t(n));
        out.Y.assign(y.begin(), y.begin() + std::ptrdiff_t(n));
        return out;
    }
    // x + y grows from 0 to 2 along the curve: its cell tells how far along.
    const auto cell = [&](std::size_t i) {
        // With 100 cells the point (0.25, 0.75) gives 1.0 * 100 / 2, cell 50, and the end (1, 1)
        // gives cell 100. The clamp holds sums that rounding pushes outside 0 to 2.
        return std::clamp<long>(long(std::floor((x[i] + y[i]) * double(cells) / 2)), 0, cells);
    };
    std::vector<char> keep(n, 0);
    // More than six points are left at this place, so front and back exist.
    keep.front() = keep.back() = 1;
    std::size_t youden = 0;
    // Youden's point is where y - x is greatest. The strict comparison keeps the first of equal
    // ones.
    for (std::size_t i = 1; i < n; ++i)
        if (y[i] - x[i] > y[youden] - x[youden])
            youden = i;
    // Kept by name, as it may lie in the middle of a cell, and dropping it would flatten the peak
    // of the drawn curve.
    keep[youden] = 1;
    long last = cell(0);
    for (std::size_t i = 1; i < n; ++i)
        if (const long c = cell(i); c != last) {
            // Keeping the point before the change too preserves long steps: otherwise the line
            // would run slanted from an earlier point to the far end of the step.
            keep[i] = keep[i - 1] = 1;
            last = c;
        }
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) {
            out.X.push_back(x[i]);
            out.Y.push_back(y[i]);
        }
    return out;
}

// Gives points of output against class, 1 for positive and 0 for the rest. Large inputs are
// reduced to one point per class and bin, so the chart gets at most 2 * bins points however many
// records there are.
std::vector<std::pair<double, double>> FitRecordPoints(std::span<const double> targets, std::span<const double> outputs,
                                                       double targetMax, long bins)
{
    const std::size_t n = std::min(targets.size(), outputs.size());
    bins = std::max<long>(bins, 1);
    std::vector<std::pair<double, double>> points;
    const auto value = [&](std::size_t i) { return targets[i] == targetMax ? 1.0 : 0.0; };
    // Few enough records are passed on unchanged and in record order, including outputs that are
    // not finite; only the binned way below leaves those out.
    if (n <= std::size_t(2 * bins)) {
        points.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            points.emplace_back(outputs[i], value(i));
        return points;
    }
    // Starting at plus and minus infinity lets the first finite output set both ends. If there is
    // none, low stays above high and the result is empty.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(outputs[i])) {
            low = std::min(low, outputs[i]);
            high = std::max(high, outputs[i]);
        }
    if (!(low <= high))
        return points;
    const double width = (high - low) / double(bins);
    // The smallest output of each class in each bin (NaN: none).
    std::vector<double> smallest(std::size_t(bins) * 2, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < n; ++i) {
        const double o = outputs[i];
        if (!std::isfinite(o))
            continue;
        // With low 0, high 10 and 5 bins the width is 2: output 3 falls in bin 1, and output 10
        // would give 5 and is clamped to bin 4. When all outputs are equal the width is 0, and bin
        // 0 avoids the division.
        const long b = width > 0 ? std::clamp<long>(long((o - low) / width), 0, bins - 1) : 0;
        // Each bin has two neighbouring places, the negative class first: a positive record of bin
        // 1 uses place 3.
        double& kept = smallest[std::size_t(b) * 2 + (value(i) > 0 ? 1 : 0)];
        // Written as a negation because a comparison with NaN is false: an empty place takes the
        // first output, and later only a smaller one replaces it.
        if (!(kept <= o))
            kept = o;
    }
    // Reads the layout backwards: an odd place is the positive class, so k % 2 is the height of
    // the point. The points come out in order of their bins.
    for (std::size_t k = 0; k < smallest.size(); ++k)
        if (!std::isnan(smallest[k]))
            points.emplace_back(smallest[k], double(k % 2));
    return points;
}

// --- Calibration buckets -------------------------------------------------------

std::vector<ProbabilityBucket> ProbabilityBuckets(std::span<const double> targets, std::span<const double> outputs,
                                                  double targetMax, double slope, double intercept, long buckets)
{
    // The limits keep the divisions below away from zero and bound the size of the result.
    buckets = std::clamp<long>(buckets, 1, 1000);
    std::vector<ProbabilityBucket> out(static_cast<std::size_t>(buckets));
    std::vector<double> sums(std::size_t(buckets), 0.0);
    for (long b = 0; b < buckets; ++b) {
        // Each edge is divided out from its own number instead of being added up, so a bucket's
        // High is exactly the next one's Low, and the last High is exactly 1.
        out[std::size_t(b)].Low = double(b) / double(buckets);
        out[std::size_t(b)].High = double(b + 1) / double(buckets);
    }
    const std::size_t n = std::min(targets.size(), outputs.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The logistic function of the model's line: slope 2, intercept -1 and output 0.5 give
        // exp(0), so p is 0.5. An output of NaN makes p NaN, and the record is left out of every
        // bucket.
        const double p = 1.0 / (1.0 + std::exp(-(slope * outputs[i] + intercept)));
        if (!std::isfinite(p))
            continue;
        // With 10 buckets p = 0.5 goes to bucket 5, from 0.5 to 0.6, so a lower edge belongs to
        // its bucket. The clamp puts p = 1 in bucket 9 instead of a tenth that does not exist.
        const long b = std::clamp<long>(long(std::floor(p * double(buckets))), 0, buckets - 1);
        ProbabilityBucket& bucket = out[std::size_t(b)];
        ++bucket.Records;
        bucket.Positives += targets[i] == targetMax ? 1 : 0;
        sums[std::size_t(b)] += p;
    }
    for (long b = 0; b < buckets; ++b) {
        ProbabilityBucket& bucket = out[std::size_t(b)];
        // Empty buckets keep their initial mean and rate, as the division would be 0 by 0; readers
        // must look at Records first, as ComputeFigures does.
        if (bucket.Records > 0) {
            bucket.MeanProbability = sums[std::size_t(b)] / double(bucket.Records);
            bucket.ObservedRate = double(bucket.Positives) / double(bucket.Records);
        }
    }
    return out;
}

// --- Tables and captions ---------------------------------------------------------

QStringList AnalysisTable::ShownRow(std::size_t row) const
{
    // A row past the end gives an empty list, not an error; FullRow keeps the same rule.
    QStringList cells;
    if (row < Rows.size())
        for (const AnalysisCell& cell : Rows[row])
            cells << cell.Shown;
    return cells;
}

QStringList AnalysisTable::FullRow(std::size_t row) const
{
    QStringList cells;
    if (row < Rows.size())
        for (const AnalysisCell& cell : Rows[row])
            cells << cell.Full;
    return cells;
}

// Joins the headers and then each row's full cells with tabs, and the lines with CR LF. There is
// no line end after the last row, and a table without rows still gives its headers.
QString AnalysisTable::CopyText() const
{
    QStringList lines{Headers.join(QLatin1Char('\t'))};
    for (std::size_t r = 0; r < Rows.size(); ++r)
        lines << FullRow(r).join(QLatin1Char('\t'));
    return lines.join(QStringLiteral("\r\n"));
}

QString AnalysisCaption::Shown() const { return Full; }

// --- LogisticAnalysisPresenter ---------------------------------------------------

LogisticAnalysisPresenter::LogisticAnalysisPresenter(ILogisticAnalysisView& view, std::shared_ptr<IRun> run,
                                                     DataSetOutputs outputs)
    : LogisticAnalysisPresenter(view, std::move(run),
                                outputs ? StoppableOutputs([outputs](IRun& r, long dataSet, std::vector<double>& targets,
                                                                     std::vector<double>& values,
                                                                     const runner::DLLcomm::EngineRunner&) {
                                    return outputs(r, dataSet, targets, values);
                                })
                                        : StoppableOutputs())
{}

// The other constructor ends here as well, and passes an empty function on as empty, not wrapped.
// That is how this one can tell that the engine is to make the test.
LogisticAnalysisPresenter::LogisticAnalysisPresenter(ILogisticAnalysisView& view, std::shared_ptr<IRun> run,
                                                     StoppableOutputs outputs)
    : m_view(view)
    , m_run(std::move(run))
    , m_engineTest(!outputs)
{
    // m_engineTest has been set from outputs in the initialiser list; after the move here outputs
    // could no longer answer that question.
    m_test = outputs ? std::move(outputs)
                     : StoppableOutputs([](IRun& r, long dataSet, std::vector<double>& targets,
                                           std::vector<double>& values, const runner::DLLcomm::EngineRunner& engine) {
                           return ThresholdsCalculator::EngineOutputsOn(r, dataSet, targets, values, engine);
                       });
    // Headers are set once for the life of the presenter: Clear empties only the rows. Their order
    // must match the order of the cells pushed in ComputeFigures and FillViews.
    const auto headers = [this](AnalysisTableId id, QStringList names) {
        m_tables[std::size_t(id)].Headers = std::move(names);
    };
    headers(AnalysisTableId::Quantiles,
            {QStringLiteral("Quantile"), QStringLiteral("Records"), QStringLiteral("Positives"),
             QStringLiteral("Min Probability"), QStringLiteral("Max Probability"), QStringLiteral("Mean Probability"),
             QStringLiteral("Observed Rate")});
    headers(AnalysisTableId::Buckets, {QStringLiteral("Probability[1]"), QStringLiteral("Records"),
                                       QStringLiteral("Mean Probability[1]"), QStringLiteral("Observed Positives")});
    // The first header is blank because that column holds the names of the rows.
    headers(AnalysisTableId::Confusion, {QString(), QStringLiteral("Predicted Positive"),
                                         QStringLiteral("Predicted Negative"), QStringLiteral("Total")});
    headers(AnalysisTableId::Rates, {QStringLiteral("Measure"), QStringLiteral("Value")});
    headers(AnalysisTableId::Cutoffs,
            {QStringLiteral("Cutoff"), QStringLiteral("TP"), QStringLiteral("FP"), QStringLiteral("TN"),
             QStringLiteral("FN"), QStringLiteral("Sensitivity"), QStringLiteral("Specificity"),
             QStringLiteral("Accuracy"), QStringLiteral("PPV"), QStringLiteral("NPV")});
    headers(AnalysisTableId::Gains, {QStringLiteral("Quantile"), QStringLiteral("Records Reached"),
                                     QStringLiteral("Positives Reached"), QStringLiteral("Gain")});
    headers(AnalysisTableId::Lift, {QStringLiteral("Quantile"), QStringLiteral("Records Reached"),
                                    QStringLiteral("Lift"), QStringLiteral("Cumulative Lift")});
    headers(AnalysisTableId::Statistics, {QStringLiteral("Statistic"), QStringLiteral("Value")});
}

std::vector<long> LogisticAnalysisPresenter::DataSets() const
{
    std::vector<long> sets{IRun::kTraining};
    if (m_run && m_run->HasTestingSet())
        sets.push_back(IRun::kValidation);
    return sets;
}

// Reads the choice stored with the run, training when there is none. A stored validation choice
// falls back to training when the run has no testing set. m_run must be set, which Compute checks
// first.
long LogisticAnalysisPresenter::ChosenDataSet() const
{
    const long chosen =
        long(foundation::RunHelper::GetParam(QLatin1String(keys::kLrDataSet), m_run.get(), qlonglong(IRun::kTraining))
                 .toLongLong());
    return chosen == IRun::kValidation && m_run->HasTestingSet() ? IRun::kValidation : IRun::kTraining;
}

// Empties what is shown but leaves m_dataSet, which StoppedAnalysis and ChooseDataSet still need.
// The area and the Youden threshold also keep their old values, so they count only while
// m_analysed is true.
void LogisticAnalysisPresenter::Clear()
{
    m_analysed = false;
    m_stopped = false;
    for (AnalysisTable& table : m_tables)
        table.Rows.clear();
    for (auto& chart : m_charts)
        chart.clear();
    m_regression = {};
    m_fit = {};
    m_summaryTitle.clear();
    m_message.clear();
    m_summary.clear();
    m_confusionLines = {};
    m_targets.clear();
    m_outputs.clear();
    m_rocCurve = {};
    m_positives = 0;
}

// The view is refreshed after a failed or stopped analysis too, since the summary then shows the
// message in place of the figures.
bool LogisticAnalysisPresenter::Analyse()
{
    const bool done = Compute();
    m_view.Refreshed();
    return done;
}

// Runs in two passes through the view: first the test that fills m_targets and m_outputs, then the
// figures made from them. m_analysed becomes true only at the very end, and other ways out leave a
// message for the summary.
bool LogisticAnalysisPresenter::Compute()
{
    // First of all, so that no figures of an earlier analysis remain beside a new message.
    Clear();
    auto model = CurrentModelOf(m_run.get());
    if (!m_run || !model) {
        m_message = QStringLiteral("The run has no model.");
        return false;
    }
    m_dataSet = ChosenDataSet();
    // The engine's part runs where the view runs it; a no to its question
    // is the user's Stop (written on the test's thread, read after its end).
    bool stopped = false;
    const long dataSet = m_dataSet;
    // Makes the view look like a runner to the engine's test, and puts itself between the engine
    // and the view's question in order to note a no in stopped.
    const runner::DLLcomm::EngineRunner throughView =
        [this, dataSet, &stopped](const std::function<void(const work::ContinueCallback&)>& engineWork) {
            m_view.RunTest(dataSet, [&](const work::ContinueCallback& goOn) {
                engineWork([&] {
                    if (!goOn || goOn())
                        return true;
                    stopped = true;
                    return false;
                });
            });
        };
    bool tested = false;
    try {
        tested = m_test(*m_run, m_dataSet, m_targets, m_outputs, throughView);
    } catch (const std::exception& e) {
        // tested is still false after an exception, so it is logged and then handled as a failed
        // test.
        foundation::Logger::Log(QStringLiteral("LogisticRegression"), QString::fromUtf8(e.what()));
    }
    // Must come before the test for failure: a stopped test need not succeed either, and would be
    // reported as a model that could not be tested.
    if (stopped)
        return StoppedAnalysis(model->Index());
    if (!tested) {
        // A failed test may have left part of its records here.
        m_targets.clear();
        m_outputs.clear();
        m_message = QStringLiteral("The model could not be tested.");
        return false;
    }
    // Taken from the training data even when the validation data are tested, so that both sets use
    // the same positive class.
    m_targetMax = TrainingTargetMax(*m_run);
    const double own = model->RoundingThreshold();
    // One setting, 10 when it is not given, serves both as the number of probability buckets and
    // as the number of quantiles in FillViews.
    const long buckets =
        long(foundation::RunHelper::GetParamWhole(QLatin1String(keys::kBuckets), m_run.get(), 10));
    // The figures of a million records take a while too: they are worked
    // out where the view runs the test, and a Stop ends them as they go
    // through the records.
    Outcome outcome = Outcome::Stopped;
    // outcome starts as Stopped, so work that the view does not run counts as stopped and not as
    // done. It is read only after RunTest has returned.
    m_view.RunTest(m_dataSet, [&](const work::ContinueCallback& goOn) {
        outcome = ComputeFigures(*model, own, buckets, goOn);
    });
    if (outcome == Outcome::Stopped)
        return StoppedAnalysis(model->Index());
    if (outcome == Outcome::OneClass) {
        m_message = QStringLiteral("The %1 data hold one class only: there is no ROC curve.")
                        .arg(DataSetWord(m_dataSet).toLower());
        return false;
    }
    m_analysed = true;
    return true;
}

bool LogisticAnalysisPresenter::StoppedAnalysis(long modelIndex)
{
    // The order matters: Clear resets both m_stopped and the message, so they are set after it.
    // With m_stopped true, ChooseDataSet accepts the same data set again.
    Clear();
    m_stopped = true;
    m_message = QStringLiteral("The test of model %1 on the %2 data was stopped: there is nothing to show. "
                               "Choose a data set to test the model again, or close the window.")
                    .arg(modelIndex)
                    .arg(DataSetWord(m_dataSet).toLower());
    return false;
}

// Fills the summary, the buckets and, through FillViews, the rest. It asks for a stop between the
// steps and may leave members half filled; Compute clears them after a stop.
LogisticAnalysisPresenter::Outcome LogisticAnalysisPresenter::ComputeFigures(const IModel& model, double own,
                                                                             long buckets,
                                                                             const work::ContinueCallback& goOn)
{
    const auto stop = [&] { return goOn && !goOn(); };
    // Adds to the member, which Clear has set to 0 before.
    for (double t : m_targets)
        m_positives += t == m_targetMax ? 1 : 0;
    {
        // The engine's curve and Youden's threshold (as ThresholdsCalculator::Youden
        // works them out); the chart gets the curve thinned to what it shows.
        const std::size_t n = std::min(m_targets.size(), m_outputs.size());
        std::vector<double> x(n + 1), y(n + 1);
        // The curve of the model's probabilities, as every figure of the
        // window follows its line: a falling line ranks the records by
        // their outputs turned round, a flat one gives them all one rank.
        const engine::ClassRule way = ModelRule(model, own);
        std::vector<double> ranked;
        std::span<const double> ranks = std::span<const double>(m_outputs).first(n);
        if (way.Direction != engine::ClassRule::Way::Rising) {
            ranked.resize(n);
            // On a falling line the outputs 1 and 3 become -1 and -3, so the record with output 1
            // ranks higher, as its probability does.
            for (std::size_t i = 0; i < n; ++i)
                ranked[i] = way.Direction == engine::ClassRule::Way::Falling ? -m_outputs[i] : 0.0;
            ranks = ranked;
        }
        // Without records the engine is not called, and the -1 ends the method below.
        const long roc = n < 1 ? -1
                               : engine::CalculateROCDuringRun(long(n), m_targetMax, 0, ranks,
                                                               std::span<const double>(m_targets).first(n), x, y,
                                                               m_area, goOn);
        if (roc == engine::kRocStopped || stop())
            return Outcome::Stopped;
        if (roc != 0)
            return Outcome::OneClass;
        // Takes the outputs as they are, not the turned ranks: the rule already holds the
        // direction, and the threshold must be on the scale of the model's outputs.
        m_youden = engine::RocThresholdAlong(ModelRule(model, own), std::span<const double>(m_targets).first(n),
                                             std::span<const double>(m_outputs).first(n), m_targetMax, goOn);
        // Asked before the value is judged, so that a search cut short is not reported as data of
        // one class.
        if (stop())
            return Outcome::Stopped;
        if (!std::isfinite(m_youden))
            return Outcome::OneClass;
        // The full curve can be as long as the data; its arrays end with this block and only the
        // thinned copy is kept.
        m_rocCurve = ThinRocCurve(x, y);
    }
    if (stop())
        return Outcome::Stopped;
    // The classes as the model's line reads each threshold.
    const auto atOwn = engine::CountConfusion(m_targets, m_outputs, ModelRule(model, own), m_targetMax);
    const auto atYouden = engine::CountConfusion(m_targets, m_outputs, ModelRule(model, m_youden), m_targetMax);
    // Both lines list the counts in the same order, because SummaryShown sets them as rows of one
    // table.
    const auto counts = [](const char* name, const engine::Confusion& c) {
        return QStringList{QLatin1String(name), QStringLiteral("TP %1").arg(c.TP), QStringLiteral("TN %1").arg(c.TN),
                           QStringLiteral("FP %1").arg(c.FP), QStringLiteral("FN %1").arg(c.FN)};
    };
    m_summaryTitle = QStringLiteral("Model %1").arg(model.Index());
    m_summary = {
        {DataSetWord(m_dataSet) + QStringLiteral(" records"),
         QStringLiteral("%1 (%2 positives)").arg(qlonglong(m_targets.size())).arg(m_positives)},
        {QStringLiteral("Area under the ROC curve"), GeneralText(m_area)},
        {QStringLiteral("Youden threshold"), GeneralText(m_youden)},
        {QStringLiteral("Model threshold"), GeneralText(own)},
        {QStringLiteral("Slope"), GeneralText(model.Slope())},
        {QStringLiteral("Intercept"), GeneralText(model.Intercept())},
    };
    m_confusionLines = {counts("At the model threshold", atOwn), counts("At the Youden threshold", atYouden)};

    const auto rows = ProbabilityBuckets(m_targets, m_outputs, m_targetMax, model.Slope(), model.Intercept(), buckets);
    auto& bucketRows = m_tables[std::size_t(AnalysisTableId::Buckets)].Rows;
    for (const ProbabilityBucket& b : rows) {
        const AnalysisCell low = Figure(b.Low), high = Figure(b.High);
        // A mean or rate of no records would look like a real figure, so empty buckets show
        // dashes.
        const AnalysisCell none = Plain(QStringLiteral("--"));
        bucketRows.push_back(
            {{low.Shown + QStringLiteral(" - ") + high.Shown, low.Full + QStringLiteral(" - ") + high.Full},
             Count(b.Records),
             b.Records ? Figure(b.MeanProbability) : none,
             b.Records ? Figure(b.ObservedRate) : none});
    }
    if (stop())
        return Outcome::Stopped;
    try {
        // The parts report a stop in two ways, by false between the views and by an exception from
        // within one; both become the same outcome.
        return FillViews(model.Slope(), model.Intercept(), own, buckets, goOn) ? Outcome::Done : Outcome::Stopped;
    } catch (const logreg::Stopped&) {
        return Outcome::Stopped;
    }
}

// Builds each view from one shared input and appends to tables and charts, so these must be empty
// on entry, as Clear leaves them. On a stop it returns false with the earlier views already
// filled.
bool LogisticAnalysisPresenter::FillViews(double slope, double intercept, double threshold, long quantiles,
                                          const work::ContinueCallback& goOn)
{
    const auto stop = [&] { return !work::GoOn(goOn); };
    logreg::AnalysisInput input;
    // Lets the work inside a view end early; the stop tests in this method only cover the gaps
    // between views.
    input.GoOn = goOn;
    input.Targets = m_targets;
    input.Outputs = m_outputs;
    input.TargetMax = m_targetMax;
    input.Slope = slope;
    input.Intercept = intercept;
    input.Threshold = threshold;
    input.Quantiles = quantiles;
    const auto rows = [this](AnalysisTableId id) -> auto& { return m_tables[std::size_t(id)].Rows; };
    const auto chart = [this](AnalysisChartId id) -> auto& { return m_charts[std::size_t(id)]; };

    const auto regression = logreg::RegressQuantiles(input);
    AnalysisSeries observed{QStringLiteral("Observed Rate"), charts::SeriesKind::Scatter, false, {}};
    for (const logreg::QuantileRow& q : regression.Rows) {
        rows(AnalysisTableId::Quantiles)
            .push_back({Count(q.Quantile), Count(q.Records), Count(q.Positives), Figure(q.MinProbability),
                        Figure(q.MaxProbability), Figure(q.MeanProbability), Figure(q.ObservedRate)});
        // Predicted goes across and observed goes up, so a well calibrated model puts its points
        // on the Ideal line from (0, 0) to (1, 1).
        observed.Points.emplace_back(q.MeanProbability, q.ObservedRate);
    }
    auto& regressionChart = chart(AnalysisChartId::QuantileRegression);
    regressionChart.push_back(std::move(observed));
    regressionChart.push_back({QStringLiteral("Ideal"), charts::SeriesKind::Line, false, {{0, 0}, {1, 1}}});
    // The line is drawn from its values at 0 and 1: slope 0.9 and intercept 0.05 give (0, 0.05)
    // and (1, 0.95). When it cannot be worked out, the chart has only the points and the Ideal
    // line, and the caption says why.
    if (regression.Ok) {
        regressionChart.push_back({QStringLiteral("Regression"),
                                   charts::SeriesKind::Line,
                                   false,
                                   {{0, regression.Intercept}, {1, regression.Intercept + regression.Slope}}});
        m_regression.Full =
            QStringLiteral("Observed Rate = %1 x Mean Probability + %2   (R-square %3)")
                .arg(GeneralText(regression.Slope), GeneralText(regression.Intercept), GeneralText(regression.RSquare));
    } else {
        m_regression.Full = QStringLiteral("The quantiles' mean probabilities are all alike: there is no line.");
    }

    if (stop())
        return false;
    const auto fit = logreg::FitView(input);
    AnalysisSeries curve{QStringLiteral("Fitted Probability"), charts::SeriesKind::Line, false, {}};
    for (const logreg::CurvePoint& p : fit.Curve)
        curve.Points.emplace_back(p.Output, p.Probability);
    AnalysisSeries records{QStringLiteral("Records"), charts::SeriesKind::Points, false,
                           FitRecordPoints(m_targets, m_outputs, m_targetMax)};
    chart(AnalysisChartId::LogisticFit).push_back(std::move(curve));
    chart(AnalysisChartId::LogisticFit).push_back(std::move(records));
    m_fit.Full = QStringLiteral("P[1] = 1 / (1 + exp(-(%1 x output + %2)))   Log-likelihood %3   Pseudo R-square %4")
                     .arg(GeneralText(slope), GeneralText(intercept), GeneralText(fit.LogLikelihood),
                          GeneralText(fit.PseudoRSquare));

    if (stop())
        return false;
    const auto c = logreg::ConfusionAtThreshold(input);
    // The margins are added up here: TP 40, FN 10, FP 5 and TN 45 give row totals 50 and 50,
    // column totals 45 and 55, and 100 in the corner.
    rows(AnalysisTableId::Confusion) = {
        {Plain(QStringLiteral("Actual Positive")), Count(c.TP), Count(c.FN), Count(c.TP + c.FN)},
        {Plain(QStringLiteral("Actual Negative")), Count(c.FP), Count(c.TN), Count(c.FP + c.TN)},
        {Plain(QStringLiteral("Total")), Count(c.TP + c.FP), Count(c.FN + c.TN), Count(c.Total())},
    };
    const std::pair<const char*, double> rates[] = {
        {"Rounding Threshold", threshold},      {"Accuracy", c.Accuracy()},
        {"Sensitivity", c.Sensitivity()},       {"Specificity", c.Specificity()},
        {"PPV", c.PositivePredictiveValue()},   {"NPV", c.NegativePredictiveValue()},
        {"Matthews Correlation", c.Matthews()},
    };
    for (const auto& [name, value] : rates)
        rows(AnalysisTableId::Rates).push_back({Plain(QLatin1String(name)), Figure(value)});

    if (stop())
        return false;
    for (const logreg::CutoffRow& k : logreg::CutoffPoints(input))
        rows(AnalysisTableId::Cutoffs)
            .push_back({Figure(k.Cutoff), Count(k.Counts.TP), Count(k.Counts.FP), Count(k.Counts.TN),
                        Count(k.Counts.FN), Figure(k.Counts.Sensitivity()), Figure(k.Counts.Specificity()),
                        Figure(k.Counts.Accuracy()), Figure(k.Counts.PositivePredictiveValue()),
                        Figure(k.Counts.NegativePredictiveValue())});

    if (stop())
        return false;
    // Starts at the origin, since reaching no records finds no positives; the rows then add the
    // later points.
    AnalysisSeries gainLine{QStringLiteral("Model"), charts::SeriesKind::Line, false, {{0, 0}}};
    AnalysisSeries liftBars{QStringLiteral("Lift"), charts::SeriesKind::Bar, false, {}};
    AnalysisSeries liftLine{QStringLiteral("Cumulative Lift"), charts::SeriesKind::Line, true, {}};
    for (const logreg::GainsRow& g : logreg::GainsAndLift(input)) {
        rows(AnalysisTableId::Gains)
            .push_back({Count(g.Quantile), Figure(g.RecordsShare), Count(g.CumulativePositives), Figure(g.Gain)});
        rows(AnalysisTableId::Lift)
            .push_back({Count(g.Quantile), Figure(g.RecordsShare), Figure(g.Lift), Figure(g.CumulativeLift)});
        // Gain is drawn against the share of records reached, but both lift series against the
        // quantile's number, so that bars and line share their places.
        gainLine.Points.emplace_back(g.RecordsShare, g.Gain);
        liftBars.Points.emplace_back(double(g.Quantile), g.Lift);
        liftLine.Points.emplace_back(double(g.Quantile), g.CumulativeLift);
    }
    chart(AnalysisChartId::Gains).push_back(std::move(gainLine));
    // The diagonal is what chance gives: 30% of the records picked at random hold about 30% of the
    // positives.
    chart(AnalysisChartId::Gains)
        .push_back({QStringLiteral("Random"), charts::SeriesKind::Line, false, {{0, 0}, {1, 1}}});
    chart(AnalysisChartId::Lift).push_back(std::move(liftBars));
    chart(AnalysisChartId::Lift).push_back(std::move(liftLine));

    if (stop())
        return false;
    for (const logreg::Statistic& st : logreg::Statistics(input))
        rows(AnalysisTableId::Statistics).push_back({Plain(QString::fromStdString(st.Name)), Figure(st.Value)});
    return true;
}

// Gives the summary as rich text, or the plain message while there is no finished analysis.
QString LogisticAnalysisPresenter::SummaryShown() const
{
    if (!m_analysed)
        return m_message;
    QString text = QStringLiteral("<b>%1</b>").arg(m_summaryTitle);
    for (const SummaryLine& line : m_summary)
        text += QStringLiteral("<br>%1: %2").arg(line.Caption, line.Full);
    text += QStringLiteral("<br><table>");
    for (const QStringList& counts : m_confusionLines)
        text += QStringLiteral("<tr><td>") + counts.join(QStringLiteral("</td><td>")) + QStringLiteral("</td></tr>");
    return text + QStringLiteral("</table>");
}

// The same content as SummaryShown as plain text, with tabs and CR LF as in
// AnalysisTable::CopyText.
QString LogisticAnalysisPresenter::SummaryText() const
{
    if (!m_analysed)
        return m_message;
    QStringList lines{m_summaryTitle};
    for (const SummaryLine& line : m_summary)
        lines << line.Caption + QLatin1Char('\t') + line.Full;
    for (const QStringList& counts : m_confusionLines)
        lines << counts.join(QLatin1Char('\t'));
    return lines.join(QStringLiteral("\r\n"));
}

void LogisticAnalysisPresenter::ChooseDataSet(long dataSet)
{
    // The set shown again is tested again only when its test was stopped.
    if (!m_run || (dataSet == m_dataSet && !m_stopped))
        return;
    // When a stopped test is repeated the set is the same, so the stored choice can stay as it is.
    if (dataSet != m_dataSet) {
        foundation::RunHelper::AddParamLong(QLatin1String(keys::kLrDataSet), IRun::kTraining, m_run.get());
        // Comes after the parameter is added, so that the choice and not the added training
        // default is what stands.
        foundation::RunHelper::SetParam(QLatin1String(keys::kLrDataSet), QVariant::fromValue(qlonglong(dataSet)),
                                        m_run.get());
    }
    // The chosen set is not passed on: Compute reads it back from the run through ChosenDataSet,
    // so it has to be stored before this call.
    Analyse();
}

void LogisticAnalysisPresenter::UseYoudenThreshold()
{
    auto model = CurrentModelOf(m_run.get());
    // m_youden belongs to the last finished analysis, and is not to be used without one.
    if (!m_analysed || !model)
        return;
    model->SetRoundingThreshold(m_youden);
    // The accuracies were worked out with the old threshold and no longer fit the model, so both
    // are set to 0.
    model->SetTrainingAccuracy(0);
    model->SetTestingAccuracy(0);
    foundation::RunHelper::SetParamDouble(QLatin1String(keys::kThreshold), m_youden, m_run.get());
    m_changed = true;
    // The tables and counts at the model's threshold depend on the value just changed, so the
    // analysis is made again.
    Analyse();
}

void LogisticAnalysisPresenter::CalculateThresholds()
{
    // The engine's test goes to the calculator's own (no outputs given):
    // every model tested on the training records loaded once.
    ThresholdsCalculator::StoppableOutputs training;
    if (!m_engineTest)
        training = [test = m_test](IRun& run, std::vector<double>& targets, std::vector<double>& values,
                                   const runner::DLLcomm::EngineRunner& engineRunner) {
            return test(run, IRun::kTraining, targets, values, engineRunner);
        };
    if (m_view.CalculateAllThresholds(m_run, training))
        m_changed = true;
    // Runs whatever the view answered, so the window shows the current model as it is after the
    // calculation; only a yes marks a change.
    Analyse();
}

void LogisticAnalysisPresenter::Copy(AnalysisTableId table) { m_view.SetClipboardText(Table(table).CopyText()); }

void LogisticAnalysisPresenter::CopySummary() { m_view.SetClipboardText(SummaryText()); }

void LogisticAnalysisPresenter::CopyCaption(const AnalysisCaption& caption) { m_view.SetClipboardText(caption.Full); }

} // namespace results
