/*
 * Runs the current model of a run over a data set through the bridge engine, gathers each record's
 * output and error flag, and writes the statistics onto the model. TestCurrentModel and TestModel
 * decide whether a test is due, prepare a wait form and call TestModelRecords, which hands the
 * engine the callback OnRecordTested. That callback is a plain function, so buffers, counter and
 * progress targets live in one static TestState, and a second test is refused while Busy is set.
 * The outputs stay readable until the next test fills the buffers again.
 */
#include "ModelTestingHelper.h"

#include "BridgeEngine.h"
#include "StatsCalculations.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IFeedback.h"
#include "interfaces/IHub.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StringHelpers.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/foundation/Logger.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace runner {

namespace keys = runfile::keys;
using foundation::LibraryServices;
using foundation::RunHelper;

namespace {

constexpr const char* kSource = "ModelTestingHelper";
constexpr long kEveryRecordBelow = 500;
constexpr long kProgressParts = 10;
constexpr long kClassificationCategory = 1;
constexpr long kRowSelectionSampledFirst = 2, kRowSelectionSampledLast = 5;
constexpr const char* kProgressThresholdKey = "Results.ShowProgressRowColumnProductThreshold";
const QString kRecordText = QStringLiteral("Record ");

// Shared by TestModelRecords and OnRecordTested. Share and GoOn are set and cleared together and
// point at arguments of a running RunOffWindow call; Feedback serves when they are null. Outputs,
// Flags and Records have equal length and are filled by test position, so index i means the same
// tested record in all three.
struct TestState {
    IFeedback* Feedback = nullptr;
    // While the engine tests off the window's thread: the share done and the
    // form's Stop, in place of the feedback (a widget).
    const std::function<void(double)>* Share = nullptr;
    const work::ContinueCallback* GoOn = nullptr;
    std::vector<double> Outputs;
    std::vector<long> Flags;
    std::vector<long> Records;
    long Counter = 0;
    long Step = 1;
    bool Busy = false;
    // Behind a form the bar first follows the reading of the run's records
    // (each record's memory taken and its reading, from the threads that
    // read), then the records tested.
    std::mutex ReadLock;
    std::int64_t ReadUnits = 0;
    std::int64_t ToRead = 0;
};

// The bar's share that the reading of the records takes.
constexpr double kReadingShare = 0.5;

TestState& State()
{
    static TestState state;
    return state;
}

void SendHubEvent(QObject* sender, long id, const char* name)
{
    IHub* hub = LibraryServices::Hub();
    if (!hub)
        return;
    auto args = hub->CreateArgs(id, QLatin1String(name));
    if (args)
        hub->SendEvent(sender, *args);
}

QString RowSelectionKey(long dataSet)
{
    return QLatin1String(dataSet == dataset::kTraining ? keys::kTrainRowSelection : keys::kTestRowSelection);
}

// Forces the data set's row selection to 0 and puts the old value back when
// it goes, whatever way the test ends.
class RowSelectionScope {
public:
    RowSelectionScope(IRun* run, long dataSet) : m_run(run), m_key(RowSelectionKey(dataSet))
    {
        m_saved = RunHelper::GetParam(m_key, run, 0);
        // A run without the parameter is left without it: neither the 0 nor the old value is
        // written.
        m_exists = RunHelper::HasParam(m_key, run);
        if (m_exists)
            RunHelper::SetParam(m_key, 0, run);
    }
    ~RowSelectionScope()
    {
        try {
            if (m_exists)
                RunHelper::SetParam(m_key, m_saved, m_run);
        } catch (...) {
            foundation::Logger::LogCurrentException(QStringLiteral("ModelTestingHelper::RestoreRowSelection"));
        }
    }
    RowSelectionScope(const RowSelectionScope&) = delete;
    RowSelectionScope& operator=(const RowSelectionScope&) = delete;

private:
    IRun* m_run;
    QString m_key;
    QVariant m_saved;
    bool m_exists = false;
};

// Sends "LockAll" now and "Unlock" when it goes.
class LockScope {
public:
    explicit LockScope(QObject* parent) : m_parent(parent)
    {
        SendHubEvent(parent, hubevent::kLockAll, "LockAll");
        m_locked = true;
    }
    ~LockScope()
    {
        try {
            if (m_locked)
                SendHubEvent(m_parent, hubevent::kUnlock, "Unlock");
        } catch (...) {
            foundation::Logger::LogCurrentException(QStringLiteral("ModelTestingHelper::Unlock"));
        }
    }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    QObject* m_parent;
    bool m_locked = false;
};

// Stores one tested record at position Counter and, at each Step-th one, reports progress and asks
// whether to go on; the answer goes back in keepGoing. Off the window's thread it uses Share and
// GoOn, since the feedback is a widget. After 200 of 1000 records the share is 0.5 + 0.5 * 0.2 =
// 0.6.
void OnRecordTested(long record, double& /*target*/, double& model, long isError, long& keepGoing)
{
    try {
        TestState& s = State();
        const auto at = static_cast<std::size_t>(s.Counter);
        if (at < s.Outputs.size()) {
            s.Records[at] = record;
            s.Outputs[at] = model;
            s.Flags[at] = isError;
        }
        ++s.Counter;
        if (s.Step <= 0 || s.Counter % s.Step != 0)
            return;
        if (s.GoOn) {
            if (!s.Outputs.empty())
                (*s.Share)(kReadingShare
                           + (1.0 - kReadingShare) * static_cast<double>(s.Counter)
                                 / static_cast<double>(s.Outputs.size()));
            keepGoing = (*s.GoOn)() ? 1 : 0;
        } else if (s.Feedback) {
            keepGoing = s.Feedback->Continue(record, kRecordText) ? 1 : 0;
        }
    } catch (...) {
        // Caught here so that no exception passes through the engine that makes the call.
        foundation::Logger::LogCurrentException(QStringLiteral("ModelTestingHelper::OnRecordTested"));
    }
}

// A null run, a run without a history and a history without a current model all raise error 91.
std::shared_ptr<IModel> CurrentModel(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    auto model = models ? models->CurrentModel() : nullptr;
    if (!model)
        throw MrvnError(91, kSource, "The run has no current model.");
    return model;
}

bool IsTested(IModel* model, long dataSet)
{
    auto* stats = dynamic_cast<IModelStats*>(model);
    return stats && stats->IsTested(static_cast<int>(dataSet));
}

// A wait form owned by the parent window (when the parent is one).
std::unique_ptr<foundation::frmWait> NewWaitForm(QObject* parent)
{
    return std::make_unique<foundation::frmWait>(qobject_cast<QWidget*>(parent));
}

} // namespace

// Records between two progress reports. Up to 499 records each one is reported; from 500 on a
// tenth, rounded half to even: 500 gives 50, 1005 gives 100 (from 100.5) and 1015 gives 102 (from
// 101.5).
long ModelTestingHelper::ProgressStep(long recordCount)
{
    if (recordCount < kEveryRecordBelow)
        return 1;
    return static_cast<long>(
        automation::NumberText::RoundHalfEvenToInteger(static_cast<double>(recordCount) / kProgressParts));
}

// Weighs rows times terminals against a threshold, taken from the settings when it reads as a
// number. Row selections 2 to 5 halve it: with 100000 configured, 2000 rows by 40 terminals make
// 80000, which needs no form, but with selection 3 the limit is 50000 and the form is due.
bool ModelTestingHelper::NeedsResultsProgress(IRun* run, long dataSet)
{
    auto data = run ? run->GetDataset(static_cast<int>(dataSet)) : nullptr;
    if (!data)
        return false;
    double threshold = kDefaultProgressThreshold;
    if (IConfiguration* configuration = LibraryServices::Configuration()) {
        bool ok = false;
        const double configured =
            configuration->AppSettings().Value(QLatin1String(kProgressThresholdKey)).toDouble(&ok);
        if (ok)
            threshold = configured;
    }
    const long selection = RunHelper::GetParamWhole(RowSelectionKey(dataSet), run, 0);
    if (selection >= kRowSelectionSampledFirst && selection <= kRowSelectionSampledLast)
        threshold /= 2;
    return static_cast<double>(data->Rows()) * data->TerminalCount() > threshold;
}

// Returns true only when the engine returns 0 and the feedback, if there is one, reports
// completion. Row selection, lock and Busy are undone by scope objects, so they also go back when
// something throws. A call made during a test raises error 1112.
bool ModelTestingHelper::TestModelRecords(long dataSet, long recordCount, IRun* run, IFeedback* feedback,
                                          QObject* parent, bool storeStats)
{
    TestState& s = State();
    if (s.Busy)
        throw MrvnError(1112, kSource, "A model test is under way.");
    s.Busy = true;
    // Declared before lock and so destroyed after it: Unlock goes out while Busy is still set, and
    // a test started directly in a handler of Unlock is refused.
    struct BusyReset {
        ~BusyReset() { State().Busy = false; }
    } busyReset;

    LockScope lock(parent);
    s.Feedback = feedback;
    auto model = CurrentModel(run);
    const std::vector<int> chromosome = model->Chromosome();
    const std::vector<double> constants = model->HasConstants() ? model->Constants() : std::vector<double>();

    bool result = false;
    long engineResult = 0;
    std::vector<double> statistics(statid::kCount, 0.0);
    {
        // The block ends before the results are handled, so the row selection is put back before
        // statistics are stored and Completed is asked.
        RowSelectionScope selection(run, dataSet);
        // Three values a record: on a large run, tens of megabytes to fill,
        // done on the thread that tests.
        const auto prepare = [&s, n = static_cast<std::size_t>(std::max(0L, recordCount))] {
            s.Outputs.assign(n, 0.0);
            s.Flags.assign(n, 0);
            s.Records.assign(n, 0);
        };
        s.Counter = 0;
        s.Step = ProgressStep(recordCount);
        if (feedback)
            feedback->SetMaxValue(recordCount);

        const long kind = run->EngineKind();
        if (!enginekind::CanTest(kind)) {
            // The engine cannot test this kind; the buffers are still reset, so ModelOutputs does
            // not show an earlier model's values.
            prepare();
            engineResult = -1;
        } else {
            auto data = run->GetDataset(static_cast<int>(dataSet));
            const long rows = data ? data->Rows() : 0;
            const std::string path = run->Path().toStdString();
            const std::string original = foundation::StringHelpers::EscapeBackslashes(run->OriginalPath()).toStdString();
            // Every set of the run is read before the test.
            s.ReadUnits = 0;
            s.ToRead = 0;
            // Two units a record, one for its memory and one for its reading: 1000 training and
            // 500 validation rows give 3000 units.
            for (const int set : {IRun::kTraining, IRun::kValidation})
                if (const auto read = run->GetDataset(set))
                    s.ToRead += 2 * static_cast<std::int64_t>(std::max(0, read->Rows()));
            const auto test = [&](const work::ContinueCallback& goOn) {
                long out = 0;
                // Told from the threads that read: the share never goes back.
                const IBridgeEngine::RowsRead told = [&s](std::int64_t more) {
                    // The lock covers the call of Share as well as the sum, so two reading threads
                    // cannot report their shares out of order. The min caps reading at half the
                    // bar: 1500 of 3000 units give 0.25.
                    const std::lock_guard<std::mutex> guard(s.ReadLock);
                    s.ReadUnits += more;
                    if (s.Share && s.ToRead > 0)
                        (*s.Share)(kReadingShare * std::min(1.0, static_cast<double>(s.ReadUnits)
                                                                     / static_cast<double>(s.ToRead)));
                };
                // The reading callbacks are passed only when Share is set; otherwise empty ones go
                // in. An engine kind without constants gets an empty span.
                return BridgeEngine::Default().TestingMainFFTellingRows(
                    &OnRecordTested, dataSet, 0, rows, model->ModelId(), path, original, 1, out, statistics,
                    chromosome,
                    enginekind::HasConstants(kind) ? std::span<const double>(constants) : std::span<const double>(),
                    goOn, s.Share ? told : IBridgeEngine::RowsRead(), s.Share ? told : IBridgeEngine::RowsRead());
            };
            // A null feedback, or one that is no frmWait, fails the cast, and the test then runs
            // on the calling thread.
            if (auto* form = dynamic_cast<foundation::frmWait*>(feedback)) {
                // Behind a wait form the engine reads and tests on a thread
                // of its own while the window turns; the form shows the share
                // done and its Stop reaches the engine, the reading included.
                engineResult = foundation::WaitHelpers::RunOffWindow(
                    form, [&](const std::function<void(double)>& share, const work::ContinueCallback& goOn) {
                        // These pointers refer to the callback's own arguments, so Clear resets
                        // them when it ends, by exception too; otherwise the static state would
                        // keep dangling pointers.
                        s.Share = &share;
                        s.GoOn = &goOn;
                        struct Clear {
                            ~Clear() { State().Share = nullptr, State().GoOn = nullptr; }
                        } clear;
                        prepare();
                        return test(goOn);
                    });
            } else {
                prepare();
                engineResult = test({});
            }
        }
    }
    if (engineResult == 0) {
        // The regular reports can miss the end: with 1005 records and a step of 100 the last comes
        // at 1000. This one names the last record.
        if (feedback && recordCount > 0)
            feedback->Continue(s.Records[static_cast<std::size_t>(recordCount - 1)], kRecordText);
        if (storeStats)
            StoreModelStats(dataSet, model.get(), statistics, run->ProblemCategory());
        result = feedback ? feedback->Completed() : true;
        // Marked only after completion, so a test that did not complete can be run again by
        // TestCurrentModel, which skips models already marked.
        if (result)
            if (auto* stats = dynamic_cast<IModelStats*>(model.get()))
                stats->SetStatsCalculated(static_cast<int>(dataSet), true);
    }
    s.Feedback = nullptr;
    return result;
}

// Returns false without a test when the statistics are marked as calculated, or when normalization
// is 0 and outputType is above 1. False can therefore mean that nothing was due, while stopped
// tells the user's Stop from a failure. A missing current model raises error 91 to the caller, as
// the lookup stands before the try.
bool ModelTestingHelper::TestCurrentModel(IRun* run, long recordCount, long outputType, long dataSet, QObject* parent,
                                          bool storeStats, bool* stopped)
{
    if (stopped)
        *stopped = false;
    const long normalization = RunHelper::GetParamWhole(QLatin1String(keys::kNormalizationType), run, 0);
    auto model = CurrentModel(run);
    auto* stats = dynamic_cast<IModelStats*>(model.get());
    const bool calculated = stats && stats->StatsCalculated(static_cast<int>(dataSet));
    if (calculated || !(normalization != 0 || outputType <= 1))
        return false;
    auto form = NewWaitForm(parent);
    form->SetFormCaption(QStringLiteral("Testing model ") + QString::number(model->Index()));
    // The form exists either way and is passed on, so the test runs off the window's thread even
    // when the form is not shown.
    if (NeedsResultsProgress(run, dataSet))
        form->show();
    bool result = false;
    try {
        result = TestModelRecords(dataSet, recordCount, run, form.get(), parent, storeStats);
        if (stopped)
            *stopped = !result && form->StopSel();
        if (!result && !form->StopSel())
            foundation::UserPromptLib::PromptInfo(QStringLiteral("Error calculating the current model's statistics. "
                                                                 "\r\n\r\nStatistical measures in the code may not be "
                                                                 "correct."));
    } catch (const std::exception&) {
        if (stopped)
            *stopped = form->StopSel();
        form->hide();
        return result;
    }
    form->hide();
    return result;
}

// Tests the listed models in turn on one form and ends at the first whose test returns false. Once
// one model needs a test, testing stays set, so the models after it are tested too: of tested,
// untested, tested, the last two run.
bool ModelTestingHelper::TestModel(const std::vector<std::shared_ptr<IModel>>& models, IRun* run, long recordCount,
                                   long outputType, long dataSet, QObject* parent, bool storeStats)
{
    auto form = NewWaitForm(parent);
    try {
        const long normalization = RunHelper::GetParamWhole(QLatin1String(keys::kNormalizationType), run, 0);
        bool testing = false;
        for (const auto& model : models) {
            // TestModelRecords works on the run's current model, so it must be switched first; it
            // is not switched back afterwards.
            run->Models()->SetCurrentModel(model);
            const bool tested = IsTested(model.get(), dataSet);
            if (!tested && normalization != 0)
                testing = true;
            if (!tested && !testing && outputType <= 1)
                testing = true;
            if (!testing)
                continue;
            form->SetFormCaption(QStringLiteral("Testing model ") + QString::number(model->Index()));
            form->show();
            if (!TestModelRecords(dataSet, recordCount, run, form.get(), parent, storeStats)) {
                form->hide();
                foundation::UserPromptLib::PromptInfo(QStringLiteral("Error calculating model's statistics."));
                return false;
            }
            form->Reset();
        }
    } catch (const std::exception&) {
        form->hide();
        return false;
    }
    form->hide();
    return true;
}

// Training and testing figures go to separate setters, chosen by dataSet; another data set or a
// null model is ignored. Only training also stores the model's average, deviation, minimum and
// maximum, the first two not for problem category 1.
void ModelTestingHelper::StoreModelStats(long dataSet, IModel* model, std::span<const double> statistics,
                                         long problemCategory)
{
    if (!model || (dataSet != dataset::kTraining && dataSet != dataset::kTesting))
        return;
    const bool training = dataSet == dataset::kTraining;
    // Each value is written in its own try, so a setter that throws costs only that value and the
    // rest still follow; an id past the end of statistics is skipped.
    const auto write = [statistics](int id, const auto& setter) {
        try {
            if (static_cast<std::size_t>(id) < statistics.size())
                setter(statistics[static_cast<std::size_t>(id)]);
        } catch (...) {
            foundation::Logger::LogCurrentException(QStringLiteral("ModelTestingHelper::StoreModelStats"));
        }
    };
    const auto count = [statistics](int id) {
        return static_cast<long>(
            automation::NumberText::RoundHalfEvenToInteger(statistics[static_cast<std::size_t>(id)]));
    };
    write(statid::kFitness, [&](double v) { training ? model->SetTrainingFitness(v) : model->SetTestingFitness(v); });
    write(statid::kAccuracy,
          [&](double v) { training ? model->SetTrainingAccuracy(v) : model->SetTestingAccuracy(v); });
    write(statid::kRSquare, [&](double v) { training ? model->SetTrainingRSquare(v) : model->SetTestingRSquare(v); });
    write(statid::kMaxFitness,
          [&](double v) { training ? model->SetTrainingMaxFitness(v) : model->SetTestingMaxFitness(v); });
    write(statid::kCorrelation, [&](double v) {
        training ? model->SetTrainingCorrelationCoefficient(v) : model->SetTestingCorrelationCoefficient(v);
    });
    try {
        if (statistics.size() > static_cast<std::size_t>(statid::kTN))
            model->SetConfusionMatrix(static_cast<int>(dataSet), count(statid::kTP), count(statid::kTN),
                                      count(statid::kFP), count(statid::kFN));
    } catch (...) {
        foundation::Logger::LogCurrentException(QStringLiteral("ModelTestingHelper::StoreModelStats"));
    }
    if (!training)
        return;
    if (problemCategory != kClassificationCategory) {
        write(statid::kModelAverage, [&](double v) { model->SetTrainAverage(v); });
        write(statid::kModelStdev, [&](double v) { model->SetTrainStdev(v); });
    }
    write(statid::kModelMin, [&](double v) { model->SetTrainMin(v); });
    write(statid::kModelMax, [&](double v) { model->SetTrainMax(v); });
}

IModelStats* ModelTestingHelper::ModelStatsAsObject(IModel* model) { return dynamic_cast<IModelStats*>(model); }

// The three lists are references into the static state: the next test overwrites them, so a caller
// that needs them longer must copy. When a test ends early, the positions not reached hold 0.
const std::vector<double>& ModelTestingHelper::ModelOutputs() { return State().Outputs; }
const std::vector<long>& ModelTestingHelper::ErrorFlags() { return State().Flags; }
const std::vector<long>& ModelTestingHelper::RecordIndices() { return State().Records; }

} // namespace runner
