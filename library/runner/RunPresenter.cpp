/*
 * Drives a series of evolutions and keeps the texts and figures the panel shows. Each run goes
 * from NextRun through BeginRun, a save and LaunchRun to the worker, whose events come back
 * through OnEvents. Its end is a chain of queued steps from FinishHistory to FinishRun, and
 * CloseRun then starts the next run, a further complexity step or the end of the series. The
 * series flag stays set across all of this, while the lock is released between runs. Saves and
 * time-series predictions may use threads of their own, and their results are taken up again
 * before the next step begins.
 */
#include "library/runner/RunPresenter.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameterType.h"
#include "library/foundation/HandlerGuard.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/StringHelpers.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/ModelTestingHelper.h"
#include "library/runner/RunControlHelpers.h"
#include "library/runner/StatsCalculations.h"
#include "library/settings/AnalysisHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/engine/EngineEntry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

namespace runner {
namespace {

// The records of a data set the run holds in memory, kept alive with it.
std::shared_ptr<const runfile::DataMatrix> HeldRecords(const std::shared_ptr<IDataSet>& set)
{
    // The returned pointer shares ownership with the data set while pointing at the matrix inside
    // it, so the records live as long as the engine holds them. A null set, or one of another
    // class, gives a null pointer.
    const auto* held = dynamic_cast<const core::CoreDataSet*>(set.get());
    return held ? std::shared_ptr<const runfile::DataMatrix>(set, &held->Data()) : nullptr;
}

namespace k = runfile::keys;
using foundation::InterfaceHelpers;
using foundation::RunHelper;

// The labels that keep what the last run showed, and their run parameters.
struct StatusLabel {
    const char* Label;
    const char* Key;
};
// LoadRunStatus and StoreRunStatus both walk this table, so a pair added here is stored and
// restored without further code. The key decides where a text goes in the run; two rows with one
// key would overwrite each other.
constexpr StatusLabel kStatusLabels[] = {
    {"lblVal(0)", k::kGeneration},
    {"lblVal(1)", k::kBestFitness},
    {"lblVal(4)", k::kChangedGen},
    {"lblVal(5)", k::kChangeTime},
    {"lblTrainFitness", k::kBestOfRunTrainFitness},
    {"lblTrainRsquare", k::kBestOfRunTrainRsquare},
    {"lblTestFitness", k::kBestOfRunTestFitness},
    {"lblTestRsquare", k::kBestOfRunTestRsquare},
};

constexpr long kDefaultStartupTries = 100;
constexpr long kDefaultCurveRecords = 1000;
// The engine's continue argument for a continued run.
constexpr long kContinueFromModel = 65535;

QString Key(const char* key) { return QLatin1String(key); }

// The screen follows a run at most this often (about one frame).
constexpr int kFrameMs = 16;

// The leading space belongs to the label text, as in the " --" placeholder. UpdateStatsLabels
// compares whole label texts, so both sides have to be built with it.
QString Spaced(const QString& text) { return QStringLiteral(" ") + text; }

QString Number(double value) { return automation::NumberText::FormatUser(value); }

long Hits(const ConfusionMatrix& m) { return m.TP + m.TN; }

bool ClassCategory(long category) { return !RunHelper::IsRegressionLikeCategory(category); }

} // namespace

// The fallback also covers a setting that is present but does not convert to a whole number, such
// as a word, and the case where no configuration service exists.
long ConfigLong(const char* key, long fallback)
{
    const IConfiguration* configuration = foundation::LibraryServices::Configuration();
    if (!configuration || !configuration->AppSettings().Contains(QLatin1String(key)))
        return fallback;
    bool ok = false;
    const long value = configuration->AppSettings().Value(QLatin1String(key)).toLong(&ok);
    return ok ? value : fallback;
}

RunPresenter::RunPresenter(std::shared_ptr<IEvolutionEngine> engine, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
{
    m_worker =
        std::make_unique<EvolutionWorker>(m_engine, [this](std::vector<EvolutionEvent>& batch) { OnEvents(batch); });
    // The limit is asked for at the time of use, so it follows a change of run; without a run 1000
    // stands in.
    m_inputs.MaxFitness = [this] { return m_run ? m_run->MaxFitness(IRun::kTraining) : 1000.0; };
    m_inputs.SetView(this);
    for (const char* name : {"lblVal(0)", "lblVal(1)", "lblVal(2)", "lblVal(10)", "lblVal(6)", "lblVal(7)", "lblVal(8)",
                             "lblVal(9)", "lblTrainFitness", "lblTrainRsquare", "lblTrainMaxFitness", "lblTestFitness",
                             "lblTestRsquare", "lblTestMaxFitness"})
        m_labels[QLatin1String(name)] = QStringLiteral(" --");
    m_labels[QStringLiteral("lblActualGeneration")] = QStringLiteral("Generation:");
    // The timer fires once per request. ShowScreen starts it again itself when a chart picture is
    // still waiting.
    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this,
            [this] { foundation::Guarded(QStringLiteral("Varnholt_ctlRun_ShowScreen"), [this] { ShowScreen(); }); });
}

RunPresenter::~RunPresenter()
{
    // An evolution still running is told to stop; its events are dropped.
    m_worker.reset();
    // A run whose end is under way still gets its models into the history
    // and its save, now and without telling anyone: the window is going. A
    // save still writing is waited for, a time series's test is stopped;
    // a run not started yet stays so.
    if (m_nextFinish || m_save || m_seriesThread.joinable()) {
        // With this flag set, FinishLater stops queuing steps and SaveThen writes on the calling
        // thread, so the loop below can carry the run's end through without an event loop.
        m_closing = true;
        // Without a view, messages, events and refreshes go nowhere; without charts,
        // SaveChartStates leaves the stored chart texts as they are.
        m_view = nullptr;
        m_charts = nullptr;
        // Together these keep the end of this run from leading to another one: NextRun sees the
        // series as over, FinishRun takes no further complexity step, and a prediction under way
        // is asked to give up.
        m_continueSeries = false;
        m_stopRequested = true;
        m_seriesStop = true;
        // The order matters. Taking in the prediction sets the next step, taking in the save does
        // the same or calls LaunchRun, which sees the closing flag and ends the run. The loop then
        // follows the steps until none is set.
        if (m_seriesThread.joinable())
            SeriesPredicted();
        if (m_save)
            SaveWritten();
        while (m_nextFinish)
            FinishNext();
    }
    // Reached with the series still active when the evolution itself was running: no finishing
    // step was left to unmark the run.
    if (m_run && m_seriesActive)
        m_run->SetIsBusy(false);
}

// The stored status is loaded first and the current model's figures are put over it, so the labels
// agree with the model where there is one. A null run is accepted and leaves the labels unchanged.
void RunPresenter::SetRun(std::shared_ptr<IRun> run)
{
    m_run = std::move(run);
    if (!m_run)
        return;
    LoadInputs();
    ShowCurrentModelStats();
}

void RunPresenter::LoadInputs()
{
    if (!m_run || !m_run->Parameters())
        return;
    IRun* run = m_run.get();
    const long condition =
        RunHelper::GetParamWhole(Key(k::kEvolveUntil), run, long(stop::kMaximumFitness));
    // A stored number shows as typed (100000000, not 1e+08).
    const QVariant stopValue = RunHelper::GetParam(Key(k::kStopValue), run, QStringLiteral("1000"));
    bool numeric = false;
    const double stopNumber = stopValue.toDouble(&numeric);
    // A stop value that is not a number is shown as it was stored, so the user can see and correct
    // it.
    m_inputs.Restore(condition, numeric ? automation::NumberText::FormatFixed(stopNumber) : stopValue.toString(),
                     RunHelper::GetParam(Key(k::kRandomFrom), run, QString()).toString(),
                     RunHelper::GetParam(Key(k::kRandomTo), run, QString()).toString(),
                     RunHelper::GetParam(Key(k::kRunCount), run, QStringLiteral("1")).toString());
    m_updateCharts = RunHelper::GetParamWhole(Key(k::kUpdateCharts), run, 1) != 0;
    LoadRunStatus();
}

void RunPresenter::LoadRunStatus()
{
    IRun* run = m_run.get();
    // Every run stamps the time of its last change: a run without it (a new
    // run, or one whose panel never stored its figures) keeps the dashes.
    if (!run->HasModels() || RunHelper::GetParam(Key(k::kChangeTime), run, QString()).toString().trimmed().isEmpty())
        return;
    for (const StatusLabel& s : kStatusLabels) {
        const QString text = RunHelper::GetParam(Key(s.Key), run, QString()).toString();
        // A blank stored text leaves the label as it was instead of wiping its dashes.
        if (!text.trimmed().isEmpty())
            SetLabel(QLatin1String(s.Label), text);
    }
}

// The two numeric inputs are stored only when they parse, so a half-typed number leaves the last
// good value in the run. The random range is kept as typed.
void RunPresenter::SaveInputs()
{
    if (!m_run || !m_run->Parameters())
        return;
    IRun* run = m_run.get();
    double value = 0;
    RunHelper::StoreParam(Key(k::kEvolveUntil), QVariant::fromValue(m_inputs.Condition()), kParamInteger, run);
    if (ParseNumber(m_inputs.ValueText(), value))
        RunHelper::StoreParam(Key(k::kStopValue), value, kParamDouble, run);
    RunHelper::StoreParam(Key(k::kRandomFrom), m_inputs.FromText(), kParamString, run);
    RunHelper::StoreParam(Key(k::kRandomTo), m_inputs.ToText(), kParamString, run);
    if (ParseNumber(m_inputs.RunsText(), value))
        RunHelper::StoreParam(Key(k::kRunCount), value, kParamDouble, run);
    RunHelper::StoreParam(Key(k::kUpdateCharts), QVariant::fromValue(m_updateCharts ? 1L : 0L), kParamInteger, run);
}

// The testing figures have to reach their labels before the loop below, which stores whatever the
// labels hold at that moment.
void RunPresenter::StoreRunStatus()
{
    if (!m_run || !m_run->Parameters())
        return;
    // The best of the run on the training data is the last generation's
    // best; a time series's test gives its testing figures now.
    SetLabel(QStringLiteral("lblTrainFitness"), Label(QStringLiteral("lblVal(1)")));
    SetLabel(QStringLiteral("lblTrainRsquare"), Label(QStringLiteral("lblVal(2)")));
    if (m_seriesTest.Made)
        ShowSeriesTest();
    for (const StatusLabel& s : kStatusLabels)
        RunHelper::StoreParam(Key(s.Key), Label(QLatin1String(s.Label)), kParamString, m_run.get());
}

// An unknown name gives a null string, not just an empty one; LabelToShow relies on the
// difference.
QString RunPresenter::Label(const QString& name) const
{
    auto it = m_labels.find(name);
    return it == m_labels.end() ? QString() : it->second;
}

// No value means that there is nothing to put on the control from here. A few names are excluded
// by rule, and the program size also is while no series runs and the run has models. An lblVal
// name without a text still gives a null string, whereas other unknown names give no value.
std::optional<QString> RunPresenter::LabelToShow(const QString& name) const
{
    if (name == QLatin1String("lblVal(8)") || name == QLatin1String("lblVal(9)") || name == QLatin1String("lblVal(3)")
        || name.startsWith(QLatin1String("lblConfMatrix2")))
        return std::nullopt;
    if (!m_seriesActive && name == QLatin1String("lblVal(7)") && HasModels())
        return std::nullopt;
    const QString text = Label(name);
    if (text.isNull() && !name.startsWith(QLatin1String("lblVal")))
        return std::nullopt;
    return text;
}

bool RunPresenter::HasModels() const { return m_run && m_run->HasModels(); }

// There is progress only between the start and the end of a validation inside a series. The number
// done is capped at the total: 480 of 500 records gives the pair 480 and 500, and a count beyond
// 500 would still give 500.
std::optional<std::pair<long, long>> RunPresenter::ValidationProgress() const
{
    if (!m_seriesActive || m_testRecords <= 0 || !m_validationShown || m_validationStopped)
        return std::nullopt;
    return std::pair<long, long>{std::min(m_testDone, m_testRecords), m_testRecords};
}

std::vector<std::pair<long, QString>> RunPresenter::StopConditions() const
{
    return StopInputs::Conditions(m_run ? RunHelper::IsRegressionLike(m_run.get()) : true);
}

long RunPresenter::CategoryChanged()
{
    if (!m_run)
        return 0;
    if (m_run->HasModels())
        if (const auto model = m_run->Models()->CurrentModel())
            if (auto* stats = dynamic_cast<IModelStats*>(model.get()))
                stats->ResetStats();
    return m_run->ProblemCategory();
}

void RunPresenter::Activated(QObject* panel)
{
    if (IRun* run = m_run.get()) {
        foundation::StateHelper::UpdateRunStates(run);
        foundation::StateHelper::GetRunSummaryText(run, 1);
        foundation::StateHelper::UpdateRunKindStates(panel, run);
    }
}

RunPresenter::Controls RunPresenter::ControlStates() const
{
    // EndSteps releases the lock between two runs of a series, so the series flag is needed as
    // well to keep the commands and inputs off until the last run is over.
    const bool locked = m_locked || m_seriesActive;
    const bool hasModel = HasModels();
    Controls c;
    c.Start = !locked && m_run;
    c.Continue = c.Simplify = c.Complexify = !locked && hasModel;
    // STOP stays on while the run comes to its end: a second press asks
    // again for what the first asked.
    c.Stop = locked;
    c.Inputs = !locked;
    c.Value = !locked && m_inputs.ValueEnabled();
    c.Classes = m_run && !RunHelper::IsRegressionLike(m_run.get());
    return c;
}

// The counts are read back from the label texts that UpdateStatsLabels writes, in the order TP,
// FN, FP, TN. One text that is not a number makes the whole answer empty, so a partial matrix is
// not shown.
std::optional<std::array<long, 4>> RunPresenter::LiveConfusion() const
{
    if (!m_seriesActive || !ControlStates().Classes)
        return std::nullopt;
    std::array<long, 4> counts{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        counts[i] = Label(QStringLiteral("lblConfMatrix(%1)").arg(i)).toLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return counts;
}

void RunPresenter::Tell(const QString& text, bool error)
{
    if (m_view)
        m_view->Inform(text, error);
}

void RunPresenter::RaiseEvent(int event)
{
    QVariantList arguments;
    if (event == BeforeRunStartsEx || event == RunFinished)
        arguments << ObjectToVariant<IRun>(m_run);
    if (m_view)
        m_view->Raise(event, arguments);
    // A handler may put another run in the argument, and that one becomes the presenter's. A raw
    // pointer to the run taken before this call must therefore not be used after it.
    if (!arguments.isEmpty())
        if (auto adopted = VariantToObject<IRun>(arguments.value(0)))
            m_run = adopted;
}

void RunPresenter::Refresh()
{
    if (m_view)
        m_view->Refreshed();
}

void RunPresenter::Lock(bool locked)
{
    m_locked = locked;
    Refresh();
}

void RunPresenter::SimplifyModel()
{
    if (!m_run || m_seriesActive)
        return;
    // Parsimony pressure for the series; the option is put back when it ends.
    const bool wasOn = RunHelper::GetParamWhole(Key(k::kWithParsimony), m_run.get(), 0) == 1;
    if (!wasOn)
        RunHelper::SetParam(Key(k::kWithParsimony), QVariant::fromValue(1L), m_run.get());
    if (m_inputs.Condition() == stop::kMaximumFitness)
        m_inputs.AdjustStopValue();
    // An empty name tells EndSeries to leave the option alone, so a user who had it on before
    // keeps it on.
    m_restoreOption = wasOn ? QString() : Key(k::kWithParsimony);
    StartRuns(Simplify);
}

// Works like SimplifyModel with the variable pressure option: switched on for the series if it was
// off, and named in m_restoreOption so that EndSeries sets it back to 0.
void RunPresenter::ComplexifyModel()
{
    if (!m_run || m_seriesActive)
        return;
    const bool wasOn = RunHelper::GetParamWhole(Key(k::kWithVariablePressureRate), m_run.get(), 0) == 1;
    if (!wasOn)
        RunHelper::SetParam(Key(k::kWithVariablePressureRate), QVariant::fromValue(1L), m_run.get());
    m_restoreOption = wasOn ? QString() : Key(k::kWithVariablePressureRate);
    StartRuns(Complexify);
}

// Unlike Stop, this leaves m_continueSeries and m_stopRequested alone, so the remaining runs still
// follow. OnTestEnd reads the flag and puts dashes in place of the partial figures.
void RunPresenter::StopValidation()
{
    if (m_testRecords <= 0 || m_validationStopped)
        return;
    // The engine is told at its next record; the series goes on.
    m_validationStopped = true;
    m_worker->Stop();
    Refresh();
}

// Three places are told, because the press can come at different times: NextRun starts no other
// run, LaunchRun and FinishRun read m_stopRequested if the press came during a save or at the
// run's end, and the worker stops an evolution already going.
void RunPresenter::Stop()
{
    m_continueSeries = false;
    m_stopRequested = true;
    m_worker->Stop();
    Refresh();
}

void RunPresenter::StartRuns(long index)
{
    if (!m_run || m_seriesActive || m_isRunning)
        return;
    try {
        settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(m_run.get());
        foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
    } catch (const std::exception&) {
        // The status texts and the analysis are not the run's own.
    }
    SetLabel(QStringLiteral("lblVal(3)"), QStringLiteral("Setting up the run. Please wait..."));
    m_runCount = m_inputs.RunCount();
    // A refused number of runs still passes through EndSeries, which puts back an option switched
    // on for the series and clears the status text. The series flag is not set yet, so no model is
    // shown and no refresh follows.
    if (m_runCount < 1) {
        EndSeries();
        return;
    }
    m_seriesActive = true;
    m_newModel.reset();
    m_seriesIndex = index;
    m_runNumber = 0;
    m_continueSeries = true;
    NextRun();
}

// With three runs asked for, the calls number them 1, 2 and 3; the fourth finds 3 >= 3 and ends
// the series. When BeginRun answers true the series goes on by itself, since CloseRun or a failed
// LaunchRun takes it from there.
void RunPresenter::NextRun()
{
    if (!m_continueSeries || m_runNumber >= m_runCount) {
        EndSeries();
        return;
    }
    ++m_runNumber;
    SetLabel(QStringLiteral("lblRuns"), QString::number(m_runNumber));
    // A run that fails its checks, or cannot start, ends the series.
    if (!BeginRun(m_seriesIndex, false))
        EndSeries();
}

void RunPresenter::EndSeries()
{
    // Remembered because a refused start also comes here, and then there is no finished series
    // whose model should be shown.
    const bool wasActive = m_seriesActive;
    m_seriesActive = false;
    m_continueSeries = false;
    // The name is set only for an option that was off before the series, which is why writing 0
    // restores it. It is cleared further down, so a second call does not write it again.
    if (!m_restoreOption.isEmpty() && m_run) {
        try {
            RunHelper::SetParam(m_restoreOption, QVariant::fromValue(0L), m_run.get());
            foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("RunPresenter::EndSeries"));
        }
    }
    m_restoreOption.clear();
    if (m_inputs.Condition() == stop::kMaximumFitness)
        m_inputs.AdjustStopValue();
    SetLabel(QStringLiteral("lblVal(3)"), QString());
    if (wasActive && m_charts) {
        try {
            m_charts->ShowCurrentModel();
        } catch (const std::exception&) {
            // The read-outs of the model are not the run's result.
        }
    }
    if (wasActive)
        Refresh();
}

// Saves the run and then calls the given method with the outcome. That call may come before this
// method returns, when the save cannot be begun, is not split into parts, or is written in place;
// otherwise it comes in a later turn of the event loop. A caller should therefore do nothing after
// it that the follow-up depends on.
void RunPresenter::SaveThen(long kind, SaveDone then)
{
    std::unique_ptr<IRunSaveWrite> save;
    try {
        if (auto* persist = dynamic_cast<IRunPersist*>(m_run.get()))
            save = persist->BeginSave(kind);
    } catch (const std::exception& e) {
        (this->*then)(false, QString::fromUtf8(e.what()));
        return;
    }
    // A run that offers no separate write is saved in one go on this thread.
    if (!save) {
        QString reason;
        const bool saved = SaveRun(kind, reason);
        (this->*then)(saved, reason);
        return;
    }
    m_save = std::move(save);
    // This reference keeps the run alive until its write is finished, even if the presenter is
    // given another run meanwhile.
    m_savedRun = m_run;
    m_afterSave = then;
    if (!m_closing) {
        try {
            m_saveThread = std::thread([this, write = m_save.get(), hold = BeforeSaveWrite] {
                if (hold)
                    hold();
                write->Write();
                // The write itself is all the thread does. Finishing it and calling the follow-up
                // are queued back to the presenter's thread, where the run and labels are used.
                QMetaObject::invokeMethod(this, &RunPresenter::SaveWritten, Qt::QueuedConnection);
            });
            return;
        } catch (const std::system_error&) {
            // No thread to be had: the write is made here.
        }
    }
    m_save->Write();
    SaveWritten();
}

// Joins the writer, finishes the save and hands the outcome on. With no save pending it does
// nothing, so a second call is harmless.
void RunPresenter::SaveWritten()
{
    if (!m_save)
        return;
    if (m_saveThread.joinable())
        m_saveThread.join();
    // The members are emptied before the follow-up runs, because BeginRun refuses to start while
    // m_save is set and the follow-up leads on to further steps and saves.
    std::unique_ptr<IRunSaveWrite> save = std::move(m_save);
    const std::shared_ptr<IRun> run = std::move(m_savedRun);
    const SaveDone then = std::exchange(m_afterSave, nullptr);
    bool saved = true;
    QString reason;
    try {
        save->Finish();
    } catch (const std::exception& e) {
        saved = false;
        reason = QString::fromUtf8(e.what());
    }
    save.reset();
    if (then)
        (this->*then)(saved, reason);
}

// The reason is written only on failure: the exception's own text if there is one, otherwise a
// fixed sentence.
bool RunPresenter::SaveRun(long kind, QString& reason)
{
    try {
        if (InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(m_run.get()), m_run->Path(), kind))
            return true;
        reason = QStringLiteral("The run could not be saved to its working file.");
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    return false;
}

// No value means that the model could not be scored, with the reason filled in. A score of zero is
// returned as a value, and LaunchRun tells the user about it in other words.
std::optional<double> RunPresenter::SeedFitness(QString& reason)
{
    IModelHistory* models = m_run->Models();
    const auto model = models ? models->CurrentModel() : nullptr;
    if (!model) {
        reason = QStringLiteral("The run has no current model to continue from.");
        return std::nullopt;
    }
    // The seed is scored by the testing bridge; a failure is never a zero.
    const std::optional<double> fitness = DLLcomm::CalculateFitnessModel(m_run.get(), IRun::kTraining);
    if (!fitness)
        reason = QStringLiteral("The current model could not be tested on the training data.");
    return fitness;
}

void RunPresenter::LoadComplexityIncreaseSettings()
{
    IRun* run = m_run.get();
    const long genes = RunHelper::GetParamWhole(Key(k::kGenes), run, 0);
    m_noChange.Enabled = RunHelper::GetParamWhole(Key(k::kACIEnabled), run, 0) != 0;
    m_numberOfTries = 0;
    if (!m_noChange.Enabled)
        return;
    // Both limits are held one below the stored numbers. With 3 cycles stored the total is 2:
    // StepComplexityIncrease finds cycle 0, then 1, and takes an extinction each time, and at 2 it
    // turns to adding a gene.
    m_noChange.GenerationLimit = RunHelper::GetParamWhole(Key(k::kACIGenerations), run, 0) - 1;
    m_totalCycles = RunHelper::GetParamWhole(Key(k::kACICycles), run, 0) - 1;
    m_maxComplexity = RunHelper::GetParamWhole(Key(k::kACIMaxComplexity), run, 0);
    m_noChange.Generations = 0;
    // The ceiling may not lie below the genes the run already has: with 5 genes and a stored
    // maximum of 3, it becomes 5 and is written back to the run.
    if (m_maxComplexity < genes) {
        m_maxComplexity = genes;
        RunHelper::SetParam(Key(k::kACIMaxComplexity), QVariant::fromValue(genes), run);
    }
}

// True asks for another run that continues from the current model, either for the next cycle or
// with a gene more. False ends the chain: no current model, the gene ceiling reached, or a failed
// save, which has been told to the user.
bool RunPresenter::StepComplexityIncrease()
{
    if (m_noChange.Cycles != m_totalCycles) {
        SetLabel(QStringLiteral("lblVal(3)"), QStringLiteral("Creating Mass Extinction..."));
        m_noChange.Generations = 0;
        ++m_noChange.Cycles;
        return true;
    }
    IModelHistory* models = m_run->Models();
    const auto model = models ? models->CurrentModel() : nullptr;
    if (!model || model->Genes() >= m_maxComplexity)
        return false;
    SetLabel(QStringLiteral("lblVal(3)"), QStringLiteral("Increasing Complexity..."));
    // The run's gene count follows the models: the engine reads it from the
    // working file and takes the current model's program with it.
    if (model->Genes() < m_maxComplexity && model->Genes() < 65)
        RunHelper::AddNeutralGeneUnsaved(m_run.get(), nullptr);
    // With more complexity the cycles are counted from the start again, so the larger model gets
    // its own round of extinctions before the next gene.
    m_noChange.Generations = 0;
    m_noChange.Cycles = 0;
    QString reason;
    // The save has to come before the next run starts, since the added gene is so far only in the
    // run in memory.
    if (!SaveRun(InterfaceHelpers::SaveAfterEngine, reason)) {
        Tell(reason, true);
        return false;
    }
    return true;
}

// Checks, marks and locks the run, then begins the save that leads to LaunchRun. True means only
// that this much was done: a later failure is handled in LaunchRun, which ends the series itself.
// On false the caller has to end the series.
bool RunPresenter::BeginRun(long index, bool complexityStep)
{
    if (m_isRunning || m_worker->Running() || m_save)
        return false;
    // Cleared before the checks, so a STOP pressed from here on belongs to this run and is still
    // seen when LaunchRun has started the worker.
    m_stopRequested = false;
    m_inComplexityChain = complexityStep;
    const double stopValue = m_inputs.StopConditionValue();
    try {
        if (!RunControlHelpers::ValidateRun(*m_run, stopValue, [this](const QString& t) { Tell(t); }))
            return false;
    } catch (const std::exception& e) {
        Tell(QString::fromUtf8(e.what()), true);
        return false;
    }
    // From here every way out unmarks the run and raises RunFinished.
    m_run->SetIsBusy(true);
    bool ok = true;
    QString failure;
    try {
        // A step goes on with the limits its first run loaded, so the cycle total and the gene
        // ceiling stay the same along the chain.
        if (!complexityStep)
            LoadComplexityIncreaseSettings();
        m_complexityStepEnded = false;
        RaiseEvent(BeforeRunStarts);
        RaiseEvent(BeforeRunStartsEx);
        Lock(true);
        // Relies on the modes being numbered in the order Evolve, Optimize, Simplify, Complexify;
        // all but the first continue from the current model.
        m_continued = index >= Optimize && index <= Complexify;
        if (index >= Evolve && index <= Complexify)
            m_runMode = index;
        if (m_continued)
            m_isRunning = true;
        // The stop value and the kind of start are kept in members, because LaunchRun runs after
        // the save and gets only the save's outcome.
        m_startStopValue = stopValue;
        m_startStep = complexityStep;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        ok = false;
    }
    if (!ok) {
        if (!failure.isEmpty())
            Tell(QStringLiteral("The run could not start.\r\n\r\n") + failure, true);
        EndSteps(false);
        return false;
    }
    // The engine reads the working file: it must hold what is on screen.
    // The write goes on while the window takes its turns; the run is locked
    // and the series active meanwhile.
    SaveThen(InterfaceHelpers::SaveBeforeChange, &RunPresenter::LaunchRun);
    return true;
}

// Runs once the first save is over. It writes the document, scores the seed of a continued run,
// gathers the engine's arguments, writes the working file again and starts the worker. On failure
// it undoes the lock and ends the series; on success it just returns, and the end of the run
// arrives as an event.
void RunPresenter::LaunchRun(bool saved, const QString& reason)
{
    const bool complexityStep = m_startStep;
    bool ok = saved;
    QString failure = reason;
    // The window closed before the engine started: the run ends without it.
    const bool stopped = ok && m_closing;
    try {
        const double stopValue = m_startStopValue;
        if (stopped) {
            ok = false;
        } else if (!ok || !SaveRun(InterfaceHelpers::SaveDocument, failure)) {
            ok = false;
        } else if (m_continued) {
            QString reason;
            const std::optional<double> fitness = SeedFitness(reason);
            if (!fitness) {
                failure = reason;
                ok = false;
            } else if (!(*fitness >= std::numeric_limits<double>::denorm_min())) {
                // The comparison is written as a negated "at least", so a NaN fitness is refused
                // here along with zero and negative ones. The user has been told by this message,
                // and the failure text is not set for a second one.
                Tell(QStringLiteral("The seed has zero fitness. Try changing the \r\nFitness Function or choosing a "
                                    "different Training Set."));
                ok = false;
            }
        }
        if (ok) {
            IRun* run = m_run.get();
            m_runCategory = m_run->ProblemCategory();
            m_trainingRecords = RunHelper::GetParamWhole(Key(k::kTrainSamples), run, 0);
            m_genes = RunHelper::GetParamWhole(Key(k::kGenes), run, 1);
            m_population = RunHelper::GetParamWhole(Key(k::kChromosomes), run, 1);
            // This is an index, hence one below the count: 5000 training records with the default
            // limit of 1000 give 999. Without records it is -1, and FeedLiveCharts then asks for
            // no curve.
            m_lastCurveIndex = std::min<long>(m_trainingRecords, ConfigLong("Run.CurveFitting.Columns.NonContinuous",
                                                                            kDefaultCurveRecords))
                               - 1;
            const long head = RunHelper::GetParamWhole(Key(k::kHead), run, 1);
            // The third argument is the largest program size, genes times 2 * head + 1: a head of
            // 8 gives 17 per gene, so 3 genes give 51. The last one is true only for a new
            // evolution, not for a continued run or a complexity step.
            if (m_charts)
                m_charts->PrepareRun(m_runCategory, m_run->MaxFitness(IRun::kTraining), m_genes * (2 * head + 1),
                                     m_runMode == Evolve && !complexityStep);
            m_run->SetChanged(true);
            SetLabel(QStringLiteral("lblVal(4)"), QStringLiteral("--"));
            StampLastChange();
            // The best of this run is not known before its end: no figure
            // of the run before stands for it, nor its program's size
            // before the run shows its own.
            if (!complexityStep)
                for (const char* name : {"lblTrainFitness", "lblTrainRsquare", "lblTestFitness", "lblTestRsquare",
                                         "lblVal(7)"})
                    SetLabel(QLatin1String(name), QStringLiteral(" --"));
            // The first generation clears both flags. Until then the start-up texts apply, and
            // UpdateStatsLabels does not take a changed best fitness for a change in the
            // evolution.
            m_firstGenerationPending = true;
            m_isTrying = true;
            m_lastTP = m_lastTN = -1;
            m_lastGeneration = 0;

            EvolveArguments a;
            a.StopValue = stopValue;
            a.StopCondition = m_inputs.Condition();
            a.StartupTries = ConfigLong("Run.Startup.Timeout", kDefaultStartupTries);
            a.Continue = m_continued ? kContinueFromModel : 0;
            a.HasTestingSet = m_run->GetDataset(IRun::kValidation) ? -1 : 0;
            a.RunPath = m_run->Path().toStdString();
            a.RunFilePath = foundation::StringHelpers::EscapeBackslashes(m_run->OriginalPath()).toStdString();
            a.RandomConstants = m_run->EngineKind() != 0 && m_run->EngineKind() != 1;
            // Every core: the engine's workers run below the window's
            // thread, which takes a core from them whenever it has work.
            a.Threads = 0;
            // The current model is used without a null check because SeedFitness above has already
            // refused a run that has none.
            if (m_continued) {
                const auto model = m_run->Models()->CurrentModel();
                a.Program = model->Chromosome();
                a.Constants = model->Constants();
            }
            // The new models go to a private folder that is removed once
            // they are in the history.
            m_resultFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ZEB-XXXXXX"));
            if (!m_resultFolder->isValid()) {
                failure = QStringLiteral("No temporary folder for the results of the run.");
                ok = false;
            } else if (!SaveRun(InterfaceHelpers::SaveBeforeEngine, failure)) {
                ok = false;
            } else {
                m_resultFile = m_resultFolder->filePath(QStringLiteral("models.zeb")).toStdString();
                a.ResultFile = m_resultFile;
                // The run went into its file: the records it holds are the
                // file's, and the engine takes them from here.
                a.Training = HeldRecords(m_run->GetDataset(IRun::kTraining));
                a.Testing = HeldRecords(m_run->GetDataset(IRun::kValidation));
                Refresh();
                // The worker gets the complexity counters with the arguments; OnFinished takes
                // them back from the closing event.
                ok = m_worker->Start(std::move(a), m_noChange);
                if (!ok)
                    failure = QStringLiteral("An evolution is still running.");
                else if (m_stopRequested)
                    m_worker->Stop(); // STOP was pressed while the run was being saved
            }
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        ok = false;
    }
    if (ok)
        return;
    if (!failure.isEmpty() && !stopped)
        Tell(QStringLiteral("The run could not start.\r\n\r\n") + failure, true);
    // No finishing steps will follow, so the result folder is removed, the run released and the
    // series ended right here.
    m_resultFolder.reset();
    EndSteps(false);
    EndSeries();
}

// Draws at once when a full frame has passed or nothing was drawn yet. Otherwise the rest of the
// frame is waited for: 10 ms after the last drawing the timer is set to 6 ms. A timer already
// going is left alone, so a stream of events cannot keep pushing the drawing back.
void RunPresenter::ScheduleScreen()
{
    const qint64 since = m_frameClock.isValid() ? m_frameClock.elapsed() : kFrameMs;
    if (since >= kFrameMs)
        ShowScreen();
    else if (!m_frameTimer.isActive())
        m_frameTimer.start(static_cast<int>(kFrameMs - since));
}

void RunPresenter::ShowScreen()
{
    // A direct call from ScheduleScreen may come while the timer is still running; stopping it
    // avoids a second drawing right after this one.
    m_frameTimer.stop();
    m_frameClock.start();
    // The user switched the chart updates off after this picture was put aside, so it is dropped.
    if (m_liveDue && !m_updateCharts) {
        m_liveDue = false;
    } else if (m_liveDue) {
        const qint64 since = m_liveClock.isValid() ? m_liveClock.elapsed() : kLiveFrameMs;
        if (since >= kLiveFrameMs) {
            m_liveDue = false;
            m_liveClock.start();
            FeedLiveCharts(m_liveReport);
        } else {
            // The charts keep an interval of their own. The timer is set for what is left of it,
            // so the newest report is drawn even if no further event arrives.
            m_frameTimer.start(static_cast<int>(kLiveFrameMs - since));
        }
    }
    Refresh();
}

// Handles a batch in order, each event in its own try block so that one failure does not lose the
// others. Only the last try or generation in the batch may offer its population for drawing: for
// two generations followed by a test end, that is index 1. Without such an event the index stays
// at the batch size and matches nothing.
void RunPresenter::OnEvents(std::vector<EvolutionEvent>& batch)
{
    // Every generation's point goes to the charts; the population and the
    // best model's curve wait for the next frame and are drawn from the
    // newest data then.
    std::size_t lastGeneration = batch.size();
    for (std::size_t i = 0; i < batch.size(); ++i)
        if (batch[i].Type == EvolutionEvent::Generation || batch[i].Type == EvolutionEvent::Try)
            lastGeneration = i;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const EvolutionEvent& e = batch[i];
        try {
            switch (e.Type) {
            case EvolutionEvent::Targets: break;
            case EvolutionEvent::Try: OnTry(e.Report); break;
            case EvolutionEvent::Generation: OnGeneration(e.Report, i == lastGeneration); break;
            case EvolutionEvent::InitTest:
                SetLabel(QStringLiteral("lblVal(3)"), QStringLiteral("Validating..."));
                m_testRecords = RunHelper::GetParamWhole(Key(k::kTestSamples), m_run.get(), 0);
                m_testStep = ModelTestingHelper::ProgressStep(m_testRecords);
                m_testDone = 0;
                m_validationStopped = false;
                m_validationShown = ModelTestingHelper::NeedsResultsProgress(m_run.get(), IRun::kValidation);
                break;
            // Progress moves in steps: with a step of 10, records 10 and 20 move it and 11 to 19
            // do not. A step of 1 or less counts each record and also avoids a division by zero.
            case EvolutionEvent::TestRecord:
                if (m_testStep <= 1 || e.Record % m_testStep == 0)
                    m_testDone = e.Record;
                break;
            case EvolutionEvent::TestEnd:
                m_testRecords = 0;
                m_validationShown = false;
                OnTestEnd(e);
                break;
            // Nothing after the finish is looked at. The screen is not scheduled here because
            // OnFinished refreshes the view itself.
            case EvolutionEvent::Finished: OnFinished(batch[i]); return;
            }
        } catch (const std::exception&) {
            // A label or chart that fails leaves the run going.
        }
    }
    ScheduleScreen();
}

void RunPresenter::OnTry(const engine::PopulationReport& r)
{
    // The heading and the dashes are set on the first try only. OnGeneration resets the count, so
    // the next run starts with them again.
    if (m_numberOfTries == 0) {
        SetLabel(QStringLiteral("lblVal(3)"), QStringLiteral("Initializing..."));
        SetLabel(QStringLiteral("lblActualGeneration"), QStringLiteral("Try:"));
        for (const char* name : {"lblVal(0)", "lblVal(1)", "lblVal(6)", "lblVal(2)", "lblVal(10)"})
            SetLabel(QLatin1String(name), QStringLiteral(" --"));
    }
    ++m_numberOfTries;
    SetLabel(QStringLiteral("lblVal(0)"), Spaced(QString::number(m_numberOfTries)));
    SetLabel(QStringLiteral("lblTrainMaxFitness"), Spaced(Number(m_run->MaxFitness(IRun::kTraining))));
    if (m_run->HasDataSet(IRun::kValidation))
        SetLabel(QStringLiteral("lblTestMaxFitness"), Spaced(Number(m_run->MaxFitness(IRun::kValidation))));
    // A positive best fitness means that the start-up has succeeded. The try is then shown as
    // generation 0 and gets the first point in the charts; UpdateStatsLabels replaces the number
    // of tries with that 0.
    if (r.BestFitness > 0) {
        m_isRunning = true;
        StampLastChange();
        UpdateStatsLabels(r, 0);
        if (m_updateCharts)
            FeedLiveCharts(r);
        SetLabel(QStringLiteral("lblVal(4)"), QStringLiteral("1 / 0 :: 0"));
        SetLabel(QStringLiteral("lblActualGeneration"), QStringLiteral("Generation:"));
    }
}

void RunPresenter::UpdateStatsLabels(const engine::PopulationReport& r, long generation)
{
    SetLabel(QStringLiteral("lblVal(0)"), Spaced(QString::number(generation)));
    const QString best = Spaced(RunHelper::FormatStatText(Number(r.BestFitness)));
    // A new best fitness of the evolution (not of the tries before it) is
    // the time of the last change.
    if (!m_isTrying && best != Label(QStringLiteral("lblVal(1)")))
        StampLastChange();
    // Written after the comparison above, which needs the previous text. Since texts are compared,
    // an improvement too small to alter the shown digits does not count as a change.
    SetLabel(QStringLiteral("lblVal(1)"), best);
    SetLabel(QStringLiteral("lblVal(6)"), Spaced(Number(r.MaxFitness)));
    double fraction = 0;
    if (ClassCategory(m_runCategory)) {
        SetLabel(QStringLiteral("lblConfMatrix(0)"), QString::number(r.TP));
        SetLabel(QStringLiteral("lblConfMatrix(1)"), QString::number(r.FN));
        SetLabel(QStringLiteral("lblConfMatrix(2)"), QString::number(r.FP));
        SetLabel(QStringLiteral("lblConfMatrix(3)"), QString::number(r.TN));
        // Accuracy over the records the engine counted: with samples or
        // mini-batches these are not all the training records.
        const long counted = r.TP + r.TN + r.FP + r.FN;
        // With TP 40, TN 45, FP 10 and FN 5, 100 records were counted: the accuracy is 85, the
        // error label shows its complement with 15 records, and the charts get the fraction 0.85.
        // With nothing counted the accuracy is 0.
        const double accuracy = counted > 0 ? 100.0 * (r.TP + r.TN) / counted : 0.0;
        SetLabel(QStringLiteral("lblVal(2)"), Spaced(RunHelper::FormatPercentWithCount(accuracy, r.TP + r.TN, true)));
        SetLabel(QStringLiteral("lblVal(10)"),
                 Spaced(RunHelper::FormatComplementPercentWithCount(accuracy, r.FN + r.FP, true)));
        fraction = accuracy > 0 ? accuracy / 100.0 : 0.0;
    } else {
        // A correlation of -200 marks an undefined one. R-square then becomes -1 for the label and
        // 0 for the chart. Otherwise the square is used, so -0.9 gives 0.81.
        const double rsq = r.Correlation != -200 ? r.Correlation * r.Correlation : -1;
        SetLabel(QStringLiteral("lblVal(2)"), Spaced(RunHelper::FormatStat(rsq)));
        SetLabel(QStringLiteral("lblVal(10)"), Spaced(RunHelper::FormatStatOrUndefined(Number(r.Correlation))));
        fraction = rsq > 0 ? rsq : 0.0;
    }
    if (m_updateCharts && m_charts) {
        // Every program has a node per gene at least: a size of 0 was not measured.
        const double averageSize = r.AverageSize > 0 ? r.AverageSize : -1;
        m_charts->AddGeneration(r.BestFitness, r.AverageFitness, fraction, averageSize,
                                static_cast<double>(r.BestSize));
    }
}

void RunPresenter::StampLastChange()
{
    SetLabel(QStringLiteral("lblVal(5)"), QLocale().toString(Clock(), QLocale::ShortFormat));
}

// Copies what the charts need out of the live evolution into one snapshot. Each part is fetched on
// its own, and a part the engine refuses is emptied, so the charts can tell missing data from
// zeros. Without charts or a live evolution nothing happens.
void RunPresenter::FeedLiveCharts(const engine::PopulationReport& r)
{
    const auto& live = m_worker->Live();
    if (!m_charts || !live)
        return;
    LiveSnapshot s;
    const long last = m_lastCurveIndex;
    if (last >= 0) {
        s.Outputs.resize(last + 1);
        s.Targets.resize(last + 1);
        s.Indexes.resize(last + 1);
        // The arrays hold last + 1 entries, since both ends of the range are included. If a place
        // lies outside the training set, the place plus one is shown instead of a record ID.
        if (engine::GetAllData(*live, 0, last, s.Outputs, s.Targets, s.Indexes) != 0) {
            s.Outputs.clear();
            s.Targets.clear();
            s.Indexes.clear();
        } else if (const auto training = m_run->GetDataset(IRun::kTraining)) {
            // The engine gives each record's place in the training set; the
            // charts show its record ID, as every panel does.
            for (int& index : s.Indexes)
                index = index >= 0 && index < training->Rows() ? static_cast<int>(training->GetRowOriginalIndex(index))
                                                               : index + 1;
        }
    }
    s.Threshold = r.RoundingThreshold;
    s.Slope = r.Slope;
    s.Intercept = r.Intercept;
    // True when more records are wrong than right: with 70 errors against 30 hits the model does
    // better with its classes swapped.
    s.Inverted = r.FP + r.FN > r.TP + r.TN;
    s.Ones = r.NumberOfOnes;
    s.TargetMax = r.TargetMax;
    s.TargetMin = r.TargetMin;
    if (const auto training = m_run->GetDataset(IRun::kTraining)) {
        // The size is held at zero or above because a negative count turned into an unsigned size
        // would ask for a huge array; the other arrays below are guarded in the same way.
        s.Usage.resize(static_cast<std::size_t>(std::max(0, training->TerminalCount())));
        if (engine::GetBestUsage(*live, s.Usage) != 0)
            s.Usage.clear();
    }
    s.GeneSizes.resize(static_cast<std::size_t>(std::max(0L, m_genes)));
    if (engine::GetProgramSizes(*live, m_genes, s.AverageSize, s.GeneSizes) != 0)
        s.GeneSizes.clear();
    s.AllSizes.resize(static_cast<std::size_t>(std::max(0L, m_population)));
    if (engine::GetAllSizes(*live, m_genes, m_population, s.AllSizes) != 0)
        s.AllSizes.clear();
    s.AllFitnesses.resize(static_cast<std::size_t>(std::max(0L, m_population)));
    if (engine::GetAllFitnesses(*live, m_population, s.AllFitnesses) != 0)
        s.AllFitnesses.clear();
    // The program size shown is the sum of the gene sizes: genes of 7, 5 and 9 nodes give 21. If
    // the sizes could not be fetched, the label keeps its last text.
    if (!s.GeneSizes.empty()) {
        long size = 0;
        for (int g : s.GeneSizes)
            size += g;
        SetLabel(QStringLiteral("lblVal(7)"), Spaced(QString::number(size)));
    }
    m_charts->ShowLive(s);
}

void RunPresenter::OnGeneration(const engine::PopulationReport& r, bool draw)
{
    if (m_firstGenerationPending) {
        // The texts are picked by the run mode itself, so their order has to match the order of
        // the modes.
        static const char* const kModeTexts[] = {"Evolving...", "Optimizing...", "Simplifying...", "Complexifying..."};
        if (m_runMode >= Evolve && m_runMode <= Complexify)
            SetLabel(QStringLiteral("lblVal(3)"), QLatin1String(kModeTexts[m_runMode]));
        SetLabel(QStringLiteral("lblActualGeneration"), QStringLiteral("Generation:"));
        m_numberOfTries = 0;
        m_firstGenerationPending = false;
        m_isTrying = false;
    }
    m_lastGeneration = r.Generation;
    UpdateStatsLabels(r, r.Generation);
    // The report is only put aside here. ShowScreen draws it at the next frame, or OnFinished does
    // so before the charts are stored; a newer report simply replaces it.
    if (draw && m_updateCharts) {
        m_liveReport = r;
        m_liveDue = true;
    }
    // The text reads changes / generation of the last change :: generations since. With 4 changes,
    // the last at generation 120, generation 150 shows 4 / 120 :: 30.
    if (r.FitnessChanges > 0)
        SetLabel(QStringLiteral("lblVal(4)"), QString::number(r.FitnessChanges) + QStringLiteral(" / ")
                                                  + QString::number(r.GenerationOfLastChange) + QStringLiteral(" :: ")
                                                  + QString::number(r.Generation - r.GenerationOfLastChange));
}

void RunPresenter::OnTestEnd(const EvolutionEvent& e)
{
    if (m_validationStopped) {
        // The user stopped the validation: its figures are not the model's.
        for (const char* name : {"lblTestFitness", "lblTestRsquare", "lblTestMaxFitness"})
            SetLabel(QLatin1String(name), QStringLiteral(" --"));
        return;
    }
    SetLabel(QStringLiteral("lblTestFitness"), Spaced(RunHelper::FormatStatText(Number(e.Fitness))));
    // The event's correlation field has two meanings. Regression-like runs get a coefficient,
    // which is squared for the label; the others get the percentage of right answers, shown with
    // the number of hits.
    if (RunHelper::IsRegressionLikeCategory(m_runCategory))
        SetLabel(QStringLiteral("lblTestRsquare"), Spaced(RunHelper::FormatStat(e.Correlation * e.Correlation)));
    else
        SetLabel(QStringLiteral("lblTestRsquare"),
                 Spaced(RunHelper::FormatPercentWithCount(e.Correlation, e.TotalCorrect, true)));
    SetLabel(QStringLiteral("lblTestMaxFitness"), Spaced(Number(m_run->MaxFitness(IRun::kValidation))));
}

// Adds the finished run's models to the history and returns the number the history reports, which
// FinishHistory tests. Models handed over in memory are moved out and can be used once; otherwise
// they are read from the result file, so the result folder has to exist until this returns.
long RunPresenter::SaveRunHistory(bool continued)
{
    IModelHistory* models = m_run->Models();
    const bool append = m_run->AppendToHistory();
    const bool optimizations = m_run->AppendOptimizations();
    // Two cases reload the history before adding: neither append option is set, or optimizations
    // are appended but this run was a new evolution. A continued run with optimizations appended,
    // or any run with the general option alone, adds to the history as it stands.
    if ((optimizations && !continued) || (!append && !optimizations))
        models->Reload();
    if (m_finished.Models) {
        std::vector<runfile::StoredModel> handed = std::move(*m_finished.Models);
        m_finished.Models.reset();
        return models->AddModels(*m_run, std::move(handed));
    }
    return models->AddFromFile(*m_run, QString::fromStdString(m_resultFile));
}

// The same object is not enough: its program and constants must still be those noted when the run
// ended, so a model edited since then no longer counts as new. If the model is gone, the answer is
// false.
bool RunPresenter::IsNewModel(const IModel& model) const
{
    const auto newest = m_newModel.lock();
    return newest && newest.get() == &model && model.Chromosome() == m_newProgram
           && model.Constants() == m_newConstants;
}

void RunPresenter::OnFinished(EvolutionEvent& e)
{
    // The counters of the adaptive complexity increase come back from the
    // engine's thread.
    const bool aciEnabled = m_noChange.Enabled;
    // The engine's counter replaces the whole structure, so the switch that belongs to the run's
    // settings is saved before and put back after.
    m_noChange = e.Counter;
    m_noChange.Enabled = aciEnabled;
    m_records.push_back({e.Code, e.ResultCount, m_lastGeneration, m_inComplexityChain});
    // The last generation's population and curve, before the charts are stored.
    if (m_liveDue) {
        m_liveDue = false;
        if (m_updateCharts)
            FeedLiveCharts(m_liveReport);
    }
    // The result is kept in a member because the steps that use it run in later turns, when the
    // event is gone.
    m_finished = Finished{e.Code, e.ResultCount, QString::fromStdString(e.Message), {}, {}};
    m_finished.Models = std::move(e.Models);
    m_finished.OutputCopies = std::move(e.OutputCopies);
    Refresh();
    // The rest of the run's end follows one part per event-loop turn, so the
    // window repaints and takes input in between. The run stays busy and the
    // series active until the last part: no command of the user runs before.
    FinishLater(&RunPresenter::FinishHistory);
}

// While the window closes, the step is noted but not queued; the destructor's loop picks it up.
void RunPresenter::FinishLater(FinishStep step)
{
    m_nextFinish = step;
    if (m_closing)
        return;
    QMetaObject::invokeMethod(this, &RunPresenter::FinishNext, Qt::QueuedConnection);
}

void RunPresenter::FinishNext()
{
    const FinishStep step = m_nextFinish;
    // Cleared before the step runs, since the step names its own successor through FinishLater. A
    // queued call that finds nothing set just returns.
    m_nextFinish = nullptr;
    if (!step)
        return;
    try {
        (this->*step)();
    } catch (const std::exception& error) {
        // The parts left of the run's end are skipped; the run is unmarked
        // and the series goes on as after any failed run.
        Tell(QString::fromUtf8(error.what()), true);
        m_nextFinish = nullptr;
        CloseRun(false);
    }
}

// Brings the new models into the history. The outputs have to be offered before the models are
// added and saved, and the result folder is removed only afterwards. A failure is told to the
// user, yet the remaining steps still follow, so the run is saved and released.
void RunPresenter::FinishHistory()
{
    std::vector<std::vector<double>> copies = std::move(m_finished.OutputCopies);
    m_finished.OutputCopies.clear();
    if (RunControlHelpers::ResultHoldsModels(m_finished.Code, m_finished.ResultCount)) {
        try {
            // The save after this writes the new models' outputs from the
            // copies the evolution's thread made.
            if (auto* persist = dynamic_cast<IRunPersist*>(m_run.get()))
                persist->OfferOutputsToWrite(std::move(copies));
            if (SaveRunHistory(m_continued) > 0)
                if (const auto model = m_run->Models()->CurrentModel()) {
                    // Noted for IsNewModel, which EndRun asks before it writes the correlation
                    // shown on screen into the current model.
                    m_newModel = model;
                    m_newProgram = model->Chromosome();
                    m_newConstants = model->Constants();
                }
            if (m_finished.Code == runresult::kOk)
                if (auto* stats = dynamic_cast<IModelStats*>(m_run->Models()->CurrentModel().get())) {
                    stats->SetStatsCalculated(IRun::kValidation, false);
                    stats->ResetStats();
                }
        } catch (const std::exception& error) {
            Tell(QStringLiteral("The new models could not be added to the run's history.\r\n\r\n")
                     + QString::fromUtf8(error.what()),
                 true);
        }
    }
    m_resultFolder.reset();
    FinishLater(&RunPresenter::FinishSeriesTest);
}

// Only a completed time series with at least one model is tested; other runs go straight to the
// save. A series with no test to make still passes through SeriesTested, which writes its figures
// into the model. For a real test the prediction runs on its own thread, and SeriesPredicted
// continues from there.
void RunPresenter::FinishSeriesTest()
{
    m_seriesTest = SeriesTest{};
    m_seriesPredicted = false;
    IModelHistory* models = m_run->Models();
    if (!RunControlHelpers::CompletedRun(m_finished.Code) || m_runCategory != categories::kTimeSeries || !models
        || models->Count() == 0) {
        FinishLater(&RunPresenter::FinishSave);
        return;
    }
    m_seriesTest.Made = true;
    m_seriesTest.Testing = foundation::TimeSeriesHelpers::IsTimeSeriesTesting(m_run.get());
    const long held = RunHelper::GetParamWhole(Key(k::kTsTestSamples), m_run.get(), 0);
    if (!m_seriesTest.Testing || held <= 0 || m_closing) {
        SeriesTested();
        return;
    }
    // What the prediction takes of the run is read here; the engine then
    // reads the working file, which holds the run's records, on a thread of
    // its own: a long series keeps the window going meanwhile.
    try {
        m_seriesPrediction = EvolveFFTSeries::PreparePrediction(m_run.get(), held);
    } catch (const std::exception&) {
        // The prediction flag is still false at this point, so SeriesTested records the test as
        // failed.
        SeriesTested();
        return;
    }
    m_seriesStop = false;
    const auto predict = [this] {
        try {
            // The callback is asked whether to go on; it says no once the destructor has set the
            // stop flag.
            m_seriesPredicted = EvolveFFTSeries::Predict(m_seriesPrediction, m_seriesValues, m_seriesFlags,
                                                         [this] { return !m_seriesStop.load(); });
        } catch (...) {
            // Everything is caught because an exception leaving a thread's function would end the
            // whole program.
            m_seriesPredicted = false;
        }
    };
    try {
        m_seriesThread = std::thread([this, predict] {
            predict();
            QMetaObject::invokeMethod(this, &RunPresenter::SeriesPredicted, Qt::QueuedConnection);
        });
        return;
    } catch (const std::system_error&) {
        // No thread to be had: the prediction is made here.
    }
    predict();
    SeriesTested();
}

// The join comes first: the values and flags were filled by the other thread and may be read only
// after it has ended. Errors are handled here as in FinishNext, because this call comes from the
// event loop or the destructor and not from a finishing step.
void RunPresenter::SeriesPredicted()
{
    // Taken already when the window closed meanwhile.
    if (!m_seriesThread.joinable())
        return;
    m_seriesThread.join();
    try {
        SeriesTested();
    } catch (const std::exception& error) {
        Tell(QString::fromUtf8(error.what()), true);
        m_nextFinish = nullptr;
        CloseRun(false);
    }
}

// Scores the predictions, if there are any, and writes the outcome into the current model. A run
// that is not in testing mode takes the second branch and stores the initial figures of a fresh
// SeriesTest.
void RunPresenter::SeriesTested()
{
    SeriesTest& t = m_seriesTest;
    if (t.Testing && m_seriesPredicted) {
        std::vector<double> statistics(statid::kCount, 0.0);
        double fitness = 0, rSquare = 0, maxFitness = 0, failures = 0;
        t.Ok = EvolveFFTSeries::ScoreTimeSeriesTest(m_run.get(), m_seriesValues, m_seriesFlags, fitness, rSquare,
                                                    maxFitness, failures, statistics);
        if (t.Ok) {
            t.Fitness = fitness;
            t.RSquare = rSquare;
            t.MaxFitness = maxFitness;
            t.Failures = failures;
        }
    }
    // Assigning empty values releases the memory of a long series before the save begins.
    m_seriesValues = {};
    m_seriesFlags = {};
    if (const auto model = m_run->Models()->CurrentModel()) {
        if (t.Testing && (!t.Ok || t.Failures != 0)) {
            // A test that could not be made, or whose predictions failed,
            // gives the markers the Predictions panel gives, never a fitness
            // of 0.
            model->SetTestingFitness(EvolveFFTSeries::kFailedPrediction);
            model->SetTestingRSquare(EvolveFFTSeries::kFailedPrediction);
            model->SetTestingMaxFitness(t.Ok ? t.MaxFitness : m_run->MaxFitness(IRun::kValidation));
        } else {
            // A NaN fitness is stored as 0. The label is not affected, since ShowSeriesTest works
            // from the test's own figures and shows dashes for NaN.
            model->SetTestingFitness(std::isnan(t.Fitness) ? 0.0 : t.Fitness);
            model->SetTestingRSquare(t.RSquare);
            model->SetTestingMaxFitness(t.MaxFitness);
        }
    }
    FinishLater(&RunPresenter::FinishSave);
}

void RunPresenter::FinishSave()
{
    // What the run showed goes into the working file with its models.
    StoreRunStatus();
    // The models reach the working file on the save's own thread; the rest
    // of the end waits for it.
    SaveThen(InterfaceHelpers::SaveAfterEngine, &RunPresenter::FinishSaved);
}

void RunPresenter::FinishSaved(bool saved, const QString& reason)
{
    if (!saved)
        Tell(reason, true);
    FinishLater(&RunPresenter::FinishChartTexts);
}

void RunPresenter::FinishChartTexts()
{
    // A run stopped for a step of the adaptive complexity increase keeps its
    // charts going; they are stored when the steps end.
    if (!(m_noChange.Enabled && m_noChange.ComplexityStop))
        SaveChartStates();
    FinishLater(&RunPresenter::FinishRun);
}

// The last step decides what follows the run. EndRun comes first to settle the labels, then the
// message, and then the model's own figures. An error along the way breaks the chain of complexity
// steps but still reaches CloseRun, without which the run would stay locked.
void RunPresenter::FinishRun()
{
    bool continueChain = false;
    try {
        EndRun();
        // Has to come before the model's figures are shown: for a completed run it clears the
        // calculation error counts, and ShowCurrentModelStats shows dashes while those are above
        // zero.
        ReportRunResult(m_finished.Code, m_finished.Message);
        const bool last = m_inComplexityChain || m_runNumber == m_runCount;
        // Runs in the middle of a series keep the figures of their last generation on screen; the
        // model's own are shown at the last run, in a complexity chain, after STOP, or when the
        // code asks for it.
        if ((m_finished.Code == runresult::kShowModel || last || m_stopRequested) && m_run->Models()->Count() > 0)
            ShowCurrentModelStats();
        if (m_noChange.Enabled && m_noChange.ComplexityStop && !m_stopRequested) {
            if (StepComplexityIncrease()) {
                m_noChange.ComplexityStop = false;
                continueChain = true;
            } else {
                EndComplexitySteps();
            }
        } else if (m_inComplexityChain) {
            EndComplexitySteps();
        }
    } catch (const std::exception& error) {
        Tell(QString::fromUtf8(error.what()), true);
        continueChain = false;
    }
    CloseRun(continueChain);
}

void RunPresenter::EndComplexitySteps()
{
    // Set before EndRun is called again. While the step flag of the counter is still on, EndRun
    // would otherwise skip storing the settings.
    m_complexityStepEnded = true;
    SaveChartStates();
    EndRun();
}

// EndSteps has to come first, since BeginRun refuses to start while m_isRunning is set. A
// continued chain starts as an Optimize step and is not counted as a new run of the series.
void RunPresenter::CloseRun(bool continueChain)
{
    EndSteps(continueChain);
    if (continueChain) {
        // The adaptive complexity increase continues the run as a run of its
        // own, in a loop rather than nested.
        if (!BeginRun(Optimize, true))
            EndSeries();
        return;
    }
    NextRun();
}

void RunPresenter::EndRun()
{
    SetLabel(QStringLiteral("lblTrainFitness"), Label(QStringLiteral("lblVal(1)")));
    SetLabel(QStringLiteral("lblTrainRsquare"), Label(QStringLiteral("lblVal(2)")));
    SetLabel(QStringLiteral("lblTrainMaxFitness"), Label(QStringLiteral("lblVal(6)")));
    m_numberOfTries = 0;
    const bool stepping = m_noChange.Enabled && m_noChange.ComplexityStop;
    IModelHistory* models = m_run->Models();
    // The model the run just made keeps the coefficient the engine worked
    // out, as the run's save after the engine wrote it; the label holds it
    // rounded to its text.
    if (models && models->HasCurrentModel() && RunHelper::IsRegressionLikeCategory(m_runCategory)
        && !IsNewModel(*models->CurrentModel())) {
        double r = 0;
        // A label that holds no number, such as dashes, gives -200, the same marker the engine's
        // reports use for an undefined correlation.
        const bool numeric = automation::NumberText::ParseUser(Label(QStringLiteral("lblVal(10)")).trimmed(), r);
        models->CurrentModel()->SetTrainingCorrelationCoefficient(numeric ? r : -200);
    }
    if (!stepping || m_complexityStepEnded)
        NotifySettingsChanged();
    m_isRunning = false;
}

// The common way out for each run that was marked busy, whether it succeeded or not. The lock and
// the busy mark are released before RunFinished is raised, so its handlers find the run free; they
// may also replace it.
void RunPresenter::EndSteps(bool keepCounters)
{
    // A run continued by a step of the adaptive complexity increase keeps
    // the step's status until its own first generation.
    if (!keepCounters) {
        m_noChange.Cycles = 0;
        m_noChange.Generations = 0;
        SetLabel(QStringLiteral("lblVal(3)"), QString());
    }
    m_testRecords = 0;
    m_validationShown = false;
    Lock(false);
    m_firstGenerationPending = false;
    m_isRunning = false;
    if (m_run)
        m_run->SetIsBusy(false);
    RaiseEvent(RunFinished);
    Refresh();
}

void RunPresenter::ReportRunResult(long code, const QString& engineReason)
{
    if (RunControlHelpers::CompletedRun(code)) {
        RunHelper::StoreParam(Key(k::kTrainCalcErrors), QVariant::fromValue(0), kParamInteger, m_run.get());
        RunHelper::StoreParam(Key(k::kTestCalcErrors), QVariant::fromValue(0), kParamInteger, m_run.get());
        if (m_seriesTest.Made)
            ShowSeriesTest();
        // The engine ended the run itself (a custom fitness function at its
        // time-out) and says why; the models so far are kept.
        if (!engineReason.isEmpty())
            Tell(engineReason);
        return;
    }
    // A failed start is left untold inside a series, but not in a complexity chain, where no
    // further run of that chain would follow.
    const bool several = m_runCount > 1 && !m_inComplexityChain;
    const bool randomConstants = m_run->EngineKind() != 0 && m_run->EngineKind() != 1;
    // Two messages can follow each other here: the advice on memory, then the general error with
    // the code from ResultMessage.
    if (code == runresult::kNoMemoryForSamples && randomConstants)
        Tell(RunControlHelpers::MemoryMessage());
    const RunResultMessage m =
        RunControlHelpers::ResultMessage(code, several, ConfigLong("Run.Startup.Timeout", kDefaultStartupTries),
                                         RunHelper::IsRegressionLikeCategory(m_runCategory), engineReason);
    if (m.Type != RunResultMessage::None)
        Tell(m.Text, m.Type == RunResultMessage::Error);
}

// Three outcomes: a series not in testing mode gets dashes throughout, a test that failed shows
// the maximum fitness alone, and a good test shows all its figures.
void RunPresenter::ShowSeriesTest()
{
    const SeriesTest& t = m_seriesTest;
    const QString none = QStringLiteral(" --");
    if (!t.Testing) {
        for (const char* name : {"lblTestFitness", "lblTestRsquare", "lblTestMaxFitness"})
            SetLabel(QLatin1String(name), none);
        return;
    }
    if (!t.Ok || t.Failures > 0) {
        SetLabel(QStringLiteral("lblTestFitness"), none);
        SetLabel(QStringLiteral("lblTestRsquare"), none);
        SetLabel(QStringLiteral("lblTestMaxFitness"), Spaced(Number(m_run->MaxFitness(IRun::kValidation))));
        return;
    }
    QString fitness;
    // With the R-square fitness function an R-square of -1 stands for an undefined result. The
    // fitness then reads 0, while the R-square label further down reads UNDEFINED.
    if (m_run->FitnessFunction() == runfile::fitness::kRSquare && t.RSquare == -1)
        fitness = QStringLiteral(" 0");
    else if (std::isnan(t.Fitness) || t.Fitness < 0)
        fitness = none;
    else
        fitness = Spaced(Number(t.Fitness));
    SetLabel(QStringLiteral("lblTestFitness"), fitness);
    SetLabel(QStringLiteral("lblTestRsquare"),
             !std::isnan(t.RSquare) && t.RSquare >= 0 ? Spaced(Number(t.RSquare)) : QStringLiteral(" UNDEFINED"));
    SetLabel(QStringLiteral("lblTestMaxFitness"), Spaced(Number(t.MaxFitness)));
}

// Without charts, as while the window closes, the chart texts in the run stay as they were and the
// inputs are still stored.
void RunPresenter::SaveChartStates()
{
    if (!m_run || !m_run->Parameters())
        return;
    if (m_charts)
        for (const char* key : {k::kRTSizes, k::kRTData, k::kSubProgLengths, k::kAllFitnessesChart, k::kAllSizesChart})
            RunHelper::StoreParam(Key(key), m_charts->SaveState(key), kParamString, m_run.get());
    SaveInputs();
}

void RunPresenter::NotifySettingsChanged()
{
    if (!m_run)
        return;
    m_run->SetChanged(true);
    SaveInputs();
}

// The headings follow the category even if the run has no models; the figures need a current
// model. Texts are written in layers: the model's figures first, then the stale text over those
// that depend on changed data, so the order of the blocks matters. The program size is left out of
// the stale layer because it does not depend on the records.
void RunPresenter::ShowCurrentModelStats()
{
    if (!m_run)
        return;
    const long category = m_run->ProblemCategory();
    const bool classes = ClassCategory(category);
    SetLabel(QStringLiteral("Label1(2)"), classes ? QStringLiteral("Accuracy:") : QStringLiteral("R-square:"));
    SetLabel(QStringLiteral("lblCorrelError"), classes ? QStringLiteral("Error:") : QStringLiteral("Correl. Coeff.:"));
    SetLabel(QStringLiteral("lblReportTitles(1)"), classes ? QStringLiteral("Accuracy") : QStringLiteral("R-square"));
    SetLabel(QStringLiteral("lblReportTitles(8)"), category == categories::kTimeSeries
                                                       ? QStringLiteral("Best of Run - Testing")
                                                       : QStringLiteral("Best of Run - Validation"));
    IModelHistory* models = m_run->Models();
    if (!models || models->Count() == 0)
        return;
    const auto m = models->CurrentModel();
    if (!m)
        return;
    IRun* run = m_run.get();
    if (RunHelper::GetParamWhole(Key(k::kTrainCalcErrors), run, 0) > 0) {
        for (const char* name : {"lblVal(1)", "lblVal(7)", "lblVal(2)", "lblVal(10)"})
            SetLabel(QLatin1String(name), QStringLiteral(" --"));
    } else {
        SetLabel(QStringLiteral("lblVal(1)"), Spaced(RunHelper::FormatStatText(Number(m->TrainingFitness()))));
        if (classes) {
            SetLabel(QStringLiteral("lblVal(2)"),
                     Spaced(RunHelper::FormatPercentWithCount(m->TrainingAccuracy(), Hits(m->TrainingConfusionMatrix()),
                                                              true)));
            SetLabel(QStringLiteral("lblVal(10)"),
                     Spaced(RunHelper::FormatComplementPercentWithCount(m->TrainingAccuracy(),
                                                                        RunHelper::GetModelCountSum(run, 1), true)));
        } else {
            SetLabel(QStringLiteral("lblVal(2)"), Spaced(RunHelper::FormatStat(m->TrainingRSquare())));
            SetLabel(QStringLiteral("lblVal(10)"),
                     Spaced(RunHelper::FormatStatOrUndefined(Number(m->TrainingCorrelationCoefficient()))));
        }
        SetLabel(QStringLiteral("lblVal(7)"), Spaced(QString::number(m->ProgramSize())));
    }
    // Copied before the stale check, which then overwrites both the figures and their copies.
    SetLabel(QStringLiteral("lblTrainFitness"), Label(QStringLiteral("lblVal(1)")));
    SetLabel(QStringLiteral("lblTrainRsquare"), Label(QStringLiteral("lblVal(2)")));
    SetLabel(QStringLiteral("lblVal(6)"), Spaced(Number(m->TrainingMaxFitness())));
    SetLabel(QStringLiteral("lblTrainMaxFitness"), Label(QStringLiteral("lblVal(6)")));
    // Figures of data that changed since the model was last tested are
    // not shown as the model's.
    // The maximum fitness is the fitness function's own unless it counts
    // the records.
    using foundation::StaleStats;
    const bool maxStales = runfile::fitness::MaxFollowsRecords(m_run->FitnessFunction());
    if (StaleStats::IsStale(run, *m, StaleStats::kTraining)) {
        for (const char* name : {"lblVal(1)", "lblVal(2)", "lblVal(10)", "lblTrainFitness", "lblTrainRsquare"})
            SetLabel(QLatin1String(name), Spaced(StaleStats::Text()));
        if (maxStales)
            for (const char* name : {"lblVal(6)", "lblTrainMaxFitness"})
                SetLabel(QLatin1String(name), Spaced(StaleStats::Text()));
    }
    // A time series is tested on the values it holds back, in testing mode
    // only; the other runs on their validation set.
    const bool series = category == categories::kTimeSeries;
    const bool tests =
        series ? foundation::TimeSeriesHelpers::IsTimeSeriesTesting(run) : m_run->HasDataSet(IRun::kValidation);
    auto* modelStats = dynamic_cast<IModelStats*>(m.get());
    // A testing fitness of 0 is ambiguous: it may be a real result or a model not tested yet. The
    // statistics flag decides, so a tested series with fitness 0 still shows its figures.
    const bool seriesTested =
        m->TestingFitness() != 0 || (modelStats && modelStats->StatsCalculated(IRun::kValidation));
    if (!tests || RunHelper::GetParamWhole(Key(k::kTestCalcErrors), run, 0) > 0 || (series && !seriesTested)) {
        SetLabel(QStringLiteral("lblTestFitness"), QStringLiteral(" --"));
        SetLabel(QStringLiteral("lblTestRsquare"), QStringLiteral(" --"));
        // Only a series loses its maximum here; for the other categories the label keeps the text
        // it had.
        if (series)
            SetLabel(QStringLiteral("lblTestMaxFitness"), QStringLiteral(" --"));
    } else {
        SetLabel(QStringLiteral("lblTestFitness"), Spaced(RunHelper::FormatStatText(Number(m->TestingFitness()))));
        SetLabel(QStringLiteral("lblTestRsquare"), classes ? Spaced(RunHelper::FormatPercentWithCount(
                                                       m->TestingAccuracy(), Hits(m->TestingConfusionMatrix()), true))
                                                           : Spaced(RunHelper::FormatStat(m->TestingRSquare())));
        SetLabel(QStringLiteral("lblTestMaxFitness"), Spaced(Number(m->TestingMaxFitness())));
        if (StaleStats::IsStale(run, *m, StaleStats::kTesting)) {
            for (const char* name : {"lblTestFitness", "lblTestRsquare"})
                SetLabel(QLatin1String(name), Spaced(StaleStats::Text()));
            if (maxStales)
                SetLabel(QStringLiteral("lblTestMaxFitness"), Spaced(StaleStats::Text()));
        }
    }
}

// Waits on the presenter's own thread by running its event loop. The finishing steps and the ends
// of saves arrive as queued calls, so a plain blocking wait would hold up the very work it waits
// for. The short sleep keeps the loop from using a whole core, and there is no time limit.
void RunPresenter::WaitForSeries()
{
    while (m_seriesActive) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_seriesActive)
            QThread::msleep(1);
    }
}

} // namespace runner
