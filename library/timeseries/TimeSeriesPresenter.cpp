/*
 * Drives the results panel of a time series run: it computes the model's values and fills a grid,
 * a chart and a set of statistic labels. RefreshResults predicts on the view's worker, tests the
 * model on the training records when testing mode shows them, and plans the chart before the new
 * series is shown. The finished series is then shared by the panel and its grid, and the figures
 * go to the labels, the model and the run's parameters. A Stop in one of those steps leads to
 * ShowStopped, which empties the display. Later steps read members set by earlier ones, such as
 * the sample counts, scroll window and label tags, so their order matters. m_busy keeps commands
 * from overlapping, and the suspend count keeps set-up from storing settings.
 */
#include "library/timeseries/TimeSeriesPresenter.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/MrvnError.h"
#include "interfaces/RunParameter.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/ParamsSharedLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/results/ResultsText.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/EvolveFFTSeries.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "library/runner/ModelTestingHelper.h"
#include "library/runner/RunControlHelpers.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ChartControl.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/engine/Problem.h"
#include "platform/engine/ResultRecords.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <type_traits>

namespace timeseries {

namespace keys = runfile::keys;
using foundation::ParamsSharedLib;
using foundation::RunHelper;
using foundation::TimeSeriesHelpers;

namespace {

// The length of the statistics arrays made here; the highest index named below is 43, so each
// named index fits.
constexpr long kStatCount = 45;
constexpr double kNotComputed = -11111;

// Statistic indexes of the statistics array.
namespace stat {
// These numbers are also the keys of m_labels: ShowStatistics reads statistics[index] for the
// label stored under the same index, so the two numberings must stay equal.
constexpr int kFitness = 1, kRSquare = 2, kMaxFitness = 3, kCalcErrors = 4, kOutliers = 15, kCorrelation = 22,
              kUpDownAccuracy = 40, kUpDownError = 41, kUpDownHits = 42, kUpDownHitErrors = 43;
} // namespace stat

// Label format codes of the results helpers.
constexpr long kFormatWhole = 28, kFormatPlain = 27, kFormatNumber = 29;

// A position past the end reads as 0, so a short statistics span gives zeros and no access outside
// it.
double At(std::span<const double> values, std::size_t i) { return i < values.size() ? values[i] : 0.0; }

// The training figures of prediction mode worked out from the values the
// prediction gave, touching nothing of the run but the training data read.
void WorkOutTrainingFigures(TrainingFigures& f, const IDataSet& training, long trainingSamples,
                            const std::vector<double>& values, const std::vector<int>& flags,
                            const engine::FitnessSettings& settings,
                            const runner::FitnessFunctionHelpers::PreparedFitness* fitness,
                            const std::exception_ptr& notPrepared)
{
    // Set before the early returns, so that the reader can tell figures that were tried from a
    // refresh without training data. What follows then shows as Errors, Error or Valid.
    f.Computed = true;
    // The stored sample count may differ from the rows at hand; with 120 samples and 100 rows the
    // count is 100.
    f.Count = std::min<long>(trainingSamples, training.Rows());
    // A flag of 0 marks a failed value. The inner minimum keeps the end iterator within the flags
    // when there are fewer flags than training records.
    f.Errors = std::count(flags.begin(), flags.begin() + std::min<std::ptrdiff_t>(f.Count, flags.size()), 0);
    // One failed training value is enough to leave the statistics empty;
    // ComputePredictionStatistics then shows the number of failures in place of figures.
    if (f.Errors >= 1)
        return;
    std::vector<double> targets(static_cast<std::size_t>(std::max(0L, f.Count)));
    // The target is read at the index equal to the terminal count, so with 3 terminals it is index
    // 3.
    const int target = training.TerminalCount();
    for (long i = 0; i < f.Count; ++i)
        targets[static_cast<std::size_t>(i)] = training.GetItem(target, static_cast<int>(i));
    f.Statistics.assign(kStatCount, 0.0);
    // A refusal here leaves Valid false and Error empty, so the labels are not filled and no error
    // is raised.
    if (engine::CalculateStats(f.Count, targets, values, f.Statistics, settings) != 0)
        return;
    // A failed preparation is reported here and not earlier, so that failed values, which are
    // checked first, take precedence over it.
    if (notPrepared || !fitness) {
        f.Error = notPrepared;
        return;
    }
    try {
        f.Valid = runner::FitnessFunctionHelpers::CalculateModelFitness(*fitness, f.Count, targets, values, flags,
                                                                        f.Statistics);
    } catch (...) {
        // This runs on the worker, so the exception is kept as data; ComputePredictionStatistics
        // raises it again on the caller's side.
        f.Error = std::current_exception();
    }
}

// The training records whose model value lies outside the selection range
// (a value that could not be computed is none).
long CountTrainingOutliers(const IDataSet& training, long trainingSamples, const std::vector<double>& values,
                           const std::vector<int>& flags, const engine::FitnessSettings& settings)
{
    // The smallest of the four sizes, so that one index is valid for the data set, the values and
    // the flags alike.
    const long count = std::min<long>(
        {trainingSamples, training.Rows(), static_cast<long>(values.size()), static_cast<long>(flags.size())});
    const int target = training.TerminalCount();
    long outliers = 0;
    for (long i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (flags[k] != 1)
            continue;
        // The call below is made for its "outside" output; the undefined output is not looked at.
        long outside = 0, undefined = 0;
        engine::CalculateError(training.GetItem(target, static_cast<int>(i)), values[k], settings.SelectionRange,
                               settings.Precision, outside, undefined, settings.Id);
        outliers += outside == 1 ? 1 : 0;
    }
    return outliers;
}

// Reads a finite number, first in the default locale's form and then in the plain form with a
// decimal point. A fraction is accepted too, and Predictions rounds it. Infinity and NaN are
// refused, and value is overwritten even when the answer is false.
bool IsWholeNumberText(const QString& text, double& value)
{
    bool ok = false;
    value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

// A null view is replaced by the panel's own quiet view, so the rest of the class uses m_view
// without a null test.
TimeSeriesPresenter::TimeSeriesPresenter(ITimeSeriesView* view)
    : m_view(view ? view : &m_quietView)
    , m_grid(std::make_unique<TimeSeriesGridAdapter>())
    , m_testingChart(std::make_unique<TSTestingChartAdapter>())
    , m_predictionChart(std::make_unique<TSPredictionChartAdapter>())
{
    // ToggleOption ignores a name that is not a key of this map, and Option reads such a name as
    // off, so a new chart option has to be entered here first.
    m_options = {{QLatin1String(tsoption::kMarkers), true},
                 {QLatin1String(tsoption::kLabels), false},
                 {QLatin1String(tsoption::kGridlines), false},
                 {QLatin1String(tsoption::kAxesTitles), true},
                 {QLatin1String(tsoption::kLegend), true}};
    SetupLabels();
}

TimeSeriesPresenter::~TimeSeriesPresenter()
{
    // TestTrainingOffWindow hands this object to DLLcomm as its testing sink, so that tie is ended
    // before the object goes. The cast names the interface under which it was handed over.
    runner::DLLcomm::Release(static_cast<const ITimeSeriesTestingSink*>(this));
}

// Builds the label table, keyed by statistic index. A label with an empty tag, here R-square and
// Fitness, is neither loaded from nor stored in the run's parameters, and its tag gets no prefix.
void TimeSeriesPresenter::SetupLabels()
{
    struct Def {
        int Index;
        const char* Name;
        const char* Tag;
        // Used twice: as the format code given to FormatValue and as the type code when
        // SaveResultsSettings stores the caption.
        long Field;
        bool Visible;
    };
    const Def defs[] = {
        {16, "MSE:", "train_MSE", kFormatNumber, true},
        {17, "RMSE:", "train_RMSE", kFormatNumber, true},
        {19, "RAE:", "train_RAE", kFormatNumber, true},
        {18, "MAE:", "train_MAE", kFormatNumber, true},
        {20, "RSE:", "train_RSE", kFormatNumber, true},
        {21, "RRSE:", "train_RRSE", kFormatNumber, true},
        {2, "R-square:", "", kFormatNumber, true},
        {22, "Corr. Coef.:", "train_CC", kFormatNumber, true},
        {1, "Fitness:", "", kFormatPlain, false},
        {15, "Hits/Outliers:", "train_Outliers", kFormatWhole, false},
        {4, "Calc. Errors:", "train_CalcErrors", kFormatWhole, true},
    };
    for (const Def& d : defs)
        m_labels[d.Index] = TSStatLabel{QString::fromLatin1(d.Name), QStringLiteral("--"), QString::fromLatin1(d.Tag),
                                        d.Field, d.Visible};
}

// Notes the controls without touching them. Clearing m_adaptersBound makes the next Init hand the
// chart to both chart adapters again.
void TimeSeriesPresenter::BindControls(controls::MRVNFlexGrid* grid, charts::ChartControl* chart)
{
    m_gridControl = grid;
    m_chartControl = chart;
    m_adaptersBound = false;
}

// Runs the action and turns a standard exception into a report to the view under the given source
// name. Code after the call still runs then, which the commands need in order to clear m_busy.
// What the action changed before it threw stays changed.
void TimeSeriesPresenter::Guard(const char* source, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        m_view->ReportError(QString::fromLatin1(source), error);
    }
}

// Suspensions are counted, so they can nest: two calls with true and one with false leave events
// suspended. A false too many is ignored and cannot push the count below zero.
void TimeSeriesPresenter::SetSuspendEvents(bool value)
{
    if (value)
        ++m_suspendCount;
    else if (m_suspendCount > 0)
        --m_suspendCount;
}

bool TimeSeriesPresenter::TestingMode() const { return m_run && TimeSeriesHelpers::IsTimeSeriesTesting(m_run.get()); }

long TimeSeriesPresenter::KnownRecords() const
{
    auto training = m_run ? m_run->GetDataset(IRun::kTraining) : nullptr;
    return training ? training->Rows() : 0;
}

std::shared_ptr<IModel> TimeSeriesPresenter::CurrentModel() const
{
    IModelHistory* models = m_run ? m_run->Models() : nullptr;
    return models ? models->CurrentModel() : nullptr;
}

// Translates the position in the list into the entry's code. The two are different numbers:
// m_entryIndex is what is stored, the code is what the helpers expect. A position outside the list
// gives -1, which DrawChart takes as nothing to draw.
long TimeSeriesPresenter::ResultsToShow() const
{
    if (m_entryIndex < 0 || m_entryIndex >= static_cast<int>(m_entries.size()))
        return -1;
    return m_entries[static_cast<std::size_t>(m_entryIndex)].Data;
}

// SaveResultsSettings stores the position in this list and not the code, so a change of order
// would give stored settings another meaning.
const std::vector<TSListEntry>& TimeSeriesPresenter::WhichEntries()
{
    static const std::vector<TSListEntry> entries = {
        {QStringLiteral("Both"), tswhich::kBoth},
        {QStringLiteral("Target"), tswhich::kTarget},
        {QStringLiteral("Model"), tswhich::kModel},
    };
    return entries;
}

// Both adapters are bound to the same chart control, and the mode decides which of them plans and
// shows the points.
TSChartAdapterBase& TimeSeriesPresenter::ChartInUse()
{
    if (TestingMode())
        return *m_testingChart;
    return *m_predictionChart;
}

void TimeSeriesPresenter::Changed() { m_view->StateChanged(); }

// Marks the panel busy for as long as worker work lasts. The end puts back the earlier flag and
// not plain false: a command such as Predict has set m_busy already, and must stay busy after the
// first of its several worker steps.
class TimeSeriesPresenter::BusyFilling {
public:
    // With `tellEnd` the view hears of the end too.
    BusyFilling(TimeSeriesPresenter& panel, bool tellEnd)
        : m_panel(panel)
        , m_wasBusy(panel.m_busy)
        , m_tellEnd(tellEnd)
    {
        // Set ahead of the notice, so that the view already finds the panel busy when it asks.
        m_panel.m_busy = true;
        m_panel.Changed();
    }
    // A copy would restore the flag a second time, possibly while other work still runs.
    BusyFilling(const BusyFilling&) = delete;
    BusyFilling& operator=(const BusyFilling&) = delete;
    ~BusyFilling()
    {
        m_panel.m_busy = m_wasBusy;
        // The prediction and the training test skip this notice, because a later step of the
        // refresh gives one. PlanChart asks for it, since a redraw from the scroll bar ends
        // without any other notice.
        if (m_tellEnd)
            m_panel.Changed();
    }
    // The view's RunFilling: true when the user stopped the work.
    bool Run(const ITimeSeriesView::FillWork& work, bool wait, long count, const QString& caption,
             const QString& counterText)
    {
        return m_panel.m_view->RunFilling(work, wait, count, caption, counterText);
    }

private:
    TimeSeriesPresenter& m_panel;
    const bool m_wasBusy;
    const bool m_tellEnd;
};

// --- set-up -----------------------------------------------------------------

void TimeSeriesPresenter::MapStatus(QString& status)
{
    // Rewrites the two status texts, in place, into the view names that Init compares with; other
    // texts pass through unchanged.
    if (status == QLatin1String(tsview::kAllStatus))
        status = QLatin1String(tsview::kAll);
    else if (status == QLatin1String(tsview::kPartStatus))
        status = QLatin1String(tsview::kPart);
}

// The third entry depends on the mode but keeps position 2 in both, which Init relies on when it
// opens the partial view.
void TimeSeriesPresenter::FillResultsToShow()
{
    m_entries = {{QStringLiteral("All"), tsentry::kAll}, {QStringLiteral("Training"), tsentry::kTraining}};
    if (TestingMode())
        m_entries.push_back({QStringLiteral("Testing"), tsentry::kTesting});
    else
        m_entries.push_back({QStringLiteral("Prediction"), tsentry::kPrediction});
}

// Takes over a run, loads its stored settings and then does a full refresh. Settings are loaded
// with events suspended and the refresh follows after the release. If either part throws, the view
// is told of the state before the exception goes on to the caller.
void TimeSeriesPresenter::Init(std::shared_ptr<IRun> run, const QString& status)
{
    SetSuspendEvents(true);
    try {
        m_run = std::move(run);
        if (!m_run)
            throw MrvnError(91, "ctlTimeSeriesRes", "There is no run to show.");
        // The chart adapters are bound once for each BindControls call; later runs reach them
        // through SetRun below.
        if (!m_adaptersBound) {
            m_grid->Init(m_gridControl, m_run);
            if (m_chartControl) {
                m_testingChart->Init(m_chartControl);
                m_predictionChart->Init(m_chartControl);
            }
            m_adaptersBound = true;
        }
        // Repeated for each run, because the grid adapter receives its run through Init and has no
        // separate call for it here.
        m_grid->Init(m_gridControl, m_run);
        m_testingChart->SetRun(m_run);
        m_predictionChart->SetRun(m_run);
        FillResultsToShow();
        // The order gives the precedence: the first entry is the default, a valid stored position
        // replaces it in LoadSettings, and the requested status overrides both.
        m_entryIndex = 0;
        LoadSettings();
        // The panel opens with at least one prediction when the stored count is 0. This applies to
        // opening alone: a 0 typed later is accepted by Predictions.
        if (!TestingMode() && m_predictionText.trimmed() == QLatin1String("0"))
            m_predictionText = QStringLiteral("1");
        if (status == QLatin1String(tsview::kAll))
            m_entryIndex = 0;
        else if (status == QLatin1String(tsview::kPart))
            m_entryIndex = 2;
        // Comes after the entry is settled, since the number of chart points depends on the part
        // shown.
        ResetMaxChartPoints();
    } catch (...) {
        // The suspension is released on the failing path too, otherwise the panel would ignore
        // later changes.
        SetSuspendEvents(false);
        Changed();
        throw;
    }
    SetSuspendEvents(false);
    // Must follow the release above: SaveResultsSettings does nothing while events are suspended,
    // so the figures of this refresh would not be stored.
    try {
        RefreshResults();
        // Repeated here because a refresh that showed no statistics has not set which of the two
        // labels is visible.
        ShowFitnessOrHits();
    } catch (...) {
        Changed();
        throw;
    }
    Changed();
}

void TimeSeriesPresenter::PredictionModeChanged()
{
    // Clears the panel's copy of the testing count and leaves the run's parameter alone;
    // ReadSeriesSettings reads it again at a later refresh.
    if (m_run && !TestingMode())
        m_testPredictions = 0;
}

void TimeSeriesPresenter::ProcessCommand(long id)
{
    // Activation of the window is the one event acted on; it renews the shared run states from
    // this panel's run and computes nothing.
    if (id != hubevent::kChildActivated || !m_run)
        return;
    foundation::StateHelper::UpdateRunStates(m_run.get());
    foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
    foundation::StateHelper::UpdateRunKindStates(nullptr, m_run.get());
}

void TimeSeriesPresenter::LoadSettings()
{
    IRunParameters* params = m_run->Parameters();
    if (!params)
        return;
    // Looks up one setting under the main section. A missing key leaves the control's present
    // value as it is.
    auto read = [&](const QString& name, auto apply) {
        const QString key = QLatin1String(keys::kTspMainSection) + name;
        if (!params->Exists(key))
            return;
        try {
            apply(RunHelper::GetParam(key, m_run.get(), QVariant()));
        } catch (const std::exception&) {
            // One control's stored value does not keep the others from theirs.
        }
    };
    // The tag carries the train or test prefix last set by SetStatsBindingPrefix, so the value is
    // read from the name under which that part was stored.
    read(m_whichTag, [&](const QVariant& v) {
        const int index = v.toInt();
        // A stored position is taken only if it fits the present list; otherwise the earlier
        // choice stays.
        if (index >= 0 && index < static_cast<int>(WhichEntries().size()))
            m_whichIndex = index;
    });
    read(m_predictionTag, [&](const QVariant& v) { m_predictionText = v.toString(); });
    read(QLatin1String(tsparam::kResultsToShow), [&](const QVariant& v) {
        const int index = v.toInt();
        if (index >= 0 && index < static_cast<int>(m_entries.size()))
            m_entryIndex = index;
    });
    for (auto& [index, label] : m_labels) {
        if (label.Tag.isEmpty())
            continue;
        const QString key = QLatin1String(keys::kResultsStatusSection) + label.Tag;
        // Captions are stored as ready text, and the present caption serves as the default, so the
        // earlier figures can be shown before new ones are worked out.
        if (params->Exists(key))
            label.Caption = RunHelper::GetParam(key, m_run.get(), label.Caption).toString();
    }
}

void TimeSeriesPresenter::SaveResultsSettings()
{
    // While Init is loading, the members are partly old and partly new; storing them then could
    // overwrite good settings.
    if (SuspendEvents() || !m_run)
        return;
    IRunParameters* params = m_run->Parameters();
    if (!params)
        return;
    // Each value has its own catch, so one that cannot be stored does not keep the following ones
    // from being stored.
    auto put = [&](const QString& key, const QVariant& value, long type) {
        try {
            ParamsSharedLib::AddUpdateParam(key, value, type, params);
        } catch (const std::exception&) {
            // The save step stores what it can.
        }
    };
    const QString main = QLatin1String(keys::kTspMainSection);
    put(main + m_whichTag, m_whichIndex, kParamInteger);
    put(main + m_predictionTag, m_predictionText.toLongLong(), kParamLong);
    // The statistics pane counts its hits from the training name of the
    // count, so that one always holds the count shown.
    if (m_predictionTag != QLatin1String(tsparam::kPredictions))
        put(QLatin1String(keys::kTspTrainPredictions), m_predictionText.toLongLong(), kParamLong);
    put(QLatin1String(keys::kTspResultsToShow), m_entryIndex, kParamInteger);
    for (const auto& [index, label] : m_labels) {
        if (!label.Tag.isEmpty())
            put(QLatin1String(keys::kResultsStatusSection) + label.Tag, label.Caption, label.DataField);
    }
}

// Switches the parameter names of both choices and of the tagged labels between the training and
// the testing set. It must run before SaveResultsSettings, which stores under whatever tags are
// current.
void TimeSeriesPresenter::SetStatsBindingPrefix(long choice)
{
    const QString prefix = choice == tsentry::kPrediction || choice == tsentry::kTesting ? QStringLiteral("test")
                                                                                         : QStringLiteral("train");
    auto retag = [&](QString& tag) {
        // What stands before the first underscore is replaced: with the prefix "test", "train_MSE"
        // becomes "test_MSE". A tag without an underscore gets the prefix put in front.
        const qsizetype underscore = tag.indexOf(QLatin1Char('_'));
        tag = prefix + QLatin1Char('_') + (underscore >= 0 ? tag.mid(underscore + 1) : tag);
    };
    retag(m_whichTag);
    retag(m_predictionTag);
    for (auto& [index, label] : m_labels) {
        if (!label.Tag.isEmpty())
            retag(label.Tag);
    }
}

void TimeSeriesPresenter::ResetMaxChartPoints()
{
    // Works the point limit out afresh from the mode, the part shown and the counts, so a limit
    // chosen in the points menu does not survive this call.
    m_maxChartPoints = TimeSeriesWindow::ResetMaxChartPoints(TestingMode(), ResultsToShow(), KnownRecords(),
                                                             TestingMode() ? 0 : Predictions(),
                                                             TimeSeriesHelpers::GetTestPredictions(m_run.get()));
}

// --- the count box and the buttons ------------------------------------------

long TimeSeriesPresenter::Predictions()
{
    // Testing mode predicts the held-out values only. The number of them
    // stays stored in prediction mode too, where it asks for nothing.
    if (TestingMode())
        return 0;
    double value = 0;
    const QString text = m_predictionText.trimmed();
    // Text that holds no number is replaced by 1 in the box as well, so asking for the count can
    // change the panel's state.
    if (text.isEmpty() || !IsWholeNumberText(text, value)) {
        m_predictionText = QStringLiteral("1");
        value = 1;
    }
    // Negative input becomes 0 and the top is the largest 32-bit signed value. The clamp comes
    // before the rounding, so the rounding sees no number outside that range. Halves go to the
    // even side: 2.5 gives 2 and 3.5 gives 4.
    value = std::clamp(value, 0.0, 2147483647.0);
    return automation::NumberText::RoundHalfEvenToInteger(value);
}

void TimeSeriesPresenter::SetPredictionText(const QString& text)
{
    // Typing stores the count but predicts nothing; the values shown stay until the next refresh.
    // While events are suspended the text is taken and not stored.
    m_predictionText = text;
    if (SuspendEvents())
        return;
    Guard("Varnholt_ctlTimeSeriesRes_txtPrediction_Change", [&] { SaveResultsSettings(); });
}

// Recomputes everything with a fresh chart window, since a new count changes how many points there
// are. The run is marked as changed when the refresh ran to its end, not when it was stopped.
void TimeSeriesPresenter::Predict()
{
    if (m_busy)
        return;
    m_busy = true;
    Guard("Varnholt_ctlTimeSeriesRes_cmdPredict_Click", [&] {
        ResetMaxChartPoints();
        if (RefreshResults())
            m_run->SetChanged(true);
    });
    m_busy = false;
    Changed();
}

// Differs from Predict in one point: the chart's point limit is not reset first, so the refresh
// starts from the limit in use.
void TimeSeriesPresenter::RefreshClicked()
{
    if (m_busy)
        return;
    m_busy = true;
    Guard("Varnholt_ctlTimeSeriesRes_cmdRefresh_Click", [&] {
        if (RefreshResults())
            m_run->SetChanged(true);
    });
    m_busy = false;
    Changed();
}

void TimeSeriesPresenter::SelectEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    // The choice is kept even when the panel is busy or suspended; it is the refresh that is left
    // out then.
    m_entryIndex = index;
    if (SuspendEvents() || m_busy || !m_run)
        return;
    m_busy = true;
    Guard("Varnholt_ctlTimeSeriesRes_cmbResultsToShow_Click", [&] {
        // The tags are switched first, so that everything stored by the refresh below goes under
        // the names of the part now chosen.
        SetStatsBindingPrefix(ResultsToShow());
        ShowCalcErrors();
        m_scroll.Minimum = TimeSeriesWindow::ScrollMinimumForEntry(ResultsToShow(), KnownRecords());
        ResetMaxChartPoints();
        // A stopped refresh has set the captions to dashes, and these are not stored over the
        // run's earlier figures.
        if (RefreshResults())
            SaveResultsSettings();
    });
    m_busy = false;
    Changed();
}

void TimeSeriesPresenter::SelectWhich(int index)
{
    if (index < 0 || index >= static_cast<int>(WhichEntries().size()))
        return;
    m_whichIndex = index;
    if (SuspendEvents() || m_busy || !m_run)
        return;
    // The series choice goes the same way as a change of the part shown.
    SelectEntry(m_entryIndex);
}

void TimeSeriesPresenter::SetScrollValue(long value)
{
    const long before = m_scroll.Value;
    // std::clamp needs its lower bound first, and a short series can give a maximum below the
    // minimum, hence the sorted bounds. With a minimum of 101 and a maximum of 60 the value is
    // first held between 60 and 101, and the next step sets it to 101.
    m_scroll.Value =
        std::clamp(value, std::min(m_scroll.Minimum, m_scroll.Maximum), std::max(m_scroll.Minimum, m_scroll.Maximum));
    if (m_scroll.Maximum < m_scroll.Minimum)
        m_scroll.Value = m_scroll.Minimum;
    if (DrawChart())
        return;
    // Stopped: the bar goes back to the window the chart still shows.
    m_scroll.Value = before;
    // Planning the chart had already given the adapter the new start, so its properties are set
    // again from the restored value.
    ChartProperties(*m_series);
    Changed();
}

// Redraws the window from the values already computed and stores the settings. False means that
// the drawing was stopped; having nothing to draw counts as success, so the scroll bar keeps its
// new value.
bool TimeSeriesPresenter::DrawChart()
{
    if (m_busy || SuspendEvents() || ResultsToShow() < 0 || !m_run)
        return true;
    // Stays true when the drawing throws: Guard has reported the error then, and the caller must
    // not treat it as a Stop.
    bool drawn = true;
    Guard("Varnholt_ctlTimeSeriesRes_DrawChart", [&] {
        drawn = SetChartData();
        if (drawn)
            SaveResultsSettings();
    });
    return drawn;
}

// Moves the grid alone; the chart and its scroll bar stay where they are.
void TimeSeriesPresenter::MouseWheel(long rotation, double gridHeight, double rowHeight)
{
    try {
        const long page = TimeSeriesWindow::WheelPage(gridHeight, rowHeight);
        m_grid->SetTopRow(TimeSeriesWindow::WheelTopRow(m_grid->TopRow(), rotation, page, m_grid->Rows()));
    } catch (const std::exception&) {
        // A wheel turn that cannot move the grid leaves it.
    }
}

// --- the refresh ---------------------------------------------------------------

void TimeSeriesPresenter::ReadSeriesSettings()
{
    IRun* run = m_run.get();
    // Replaces the count that RefreshResults read just before, which in testing mode is the number
    // of testing samples.
    m_trainingSamples = RunHelper::GetParamWhole(QLatin1String(keys::kTrainSamples), run, 0);
    const QVariant test = RunHelper::GetParam(QLatin1String(keys::kTsTestSamples), run, 0);
    // A parameter with empty text counts as no testing samples.
    m_testPredictions = test.toString().isEmpty() ? 0 : test.toLongLong();
    const QVariant embedding = RunHelper::GetParam(QLatin1String(keys::kTsEmbeddDim), run, QVariant());
    // An empty parameter leaves the earlier dimension in place and does not set it to 0.
    if (!embedding.toString().isEmpty())
        m_embeddingDim = embedding.toLongLong();
    m_delayTime = RunHelper::GetParamWhole(QLatin1String(keys::kTsDelayTime), run, 0);
}

// Works out the values and publishes them once nothing can be stopped any more. False means that
// the user stopped it; true also covers a missing run and a run without samples, where there is
// nothing to stop.
bool TimeSeriesPresenter::RefreshResults()
{
    if (!m_run)
        return true;
    const bool testing = TestingMode();
    IRun* run = m_run.get();
    const long entry = ResultsToShow();
    m_stoppedText.clear();
    // At first this holds the count that decides whether there is anything to compute, which is
    // the testing samples in testing mode. ReadSeriesSettings then puts the training count in its
    // place, and later steps use that as the index of the first value after the training records.
    m_trainingSamples =
        RunHelper::GetParamWhole(QLatin1String(testing ? keys::kTsTestSamples : keys::kTrainSamples), run, 0);
    if (m_trainingSamples > 0) {
        ReadSeriesSettings();
        // In testing mode this is the number of held-out values, in prediction mode the count from
        // the box.
        const long n = testing ? TimeSeriesHelpers::GetTestPredictions(run) : Predictions();
        // Needed before the chart is planned, because ChartProperties reads the scroll position
        // and the point limit set here.
        SetupChartScroll();
        // Made on the prediction's worker, then shared as it is by the
        // panel, its grid and chart.
        const auto series = std::make_shared<TimeSeriesValues>();
        // Both names refer to vectors that are still empty; PredictOffWindow fills them through
        // the same object.
        const std::vector<double>& values = series->Values;
        const std::vector<int>& flags = series->Flags;
        bool predicted = false;
        // Outliers of the training records are counted separately just for testing mode;
        // prediction mode gets them among its training figures.
        const bool outliers = testing && (entry == tsentry::kAll || entry == tsentry::kTraining);
        if (!PredictOffWindow(n, !testing, outliers, *series, predicted)) {
            ShowStopped();
            return false;
        }
        // The training part of testing mode: the engine tests the model on
        // the training records before anything is shown.
        if (testing && predicted && (entry == tsentry::kAll || entry == tsentry::kTraining)
            && !TestTrainingOffWindow()) {
            ShowStopped();
            return false;
        }
        // The chart's points before anything is kept: a long window is
        // drawn behind the wait form, and a Stop there leaves the run too.
        TSChartPoints chartPoints;
        if (predicted && !PlanChart(*series, chartPoints)) {
            ShowStopped();
            return false;
        }
        if (testing && entry == tsentry::kTesting) {
            // The model's testing statistics, from the same predictions of
            // the held-out values: markers when the test cannot be made,
            // never a fitness of 0.
            double fitness = kNotComputed, rSquare = kNotComputed, maxFitness = kNotComputed, errors = 0;
            std::vector<double> statistics(kStatCount, 0.0);
            bool tested = false;
            try {
                tested = predicted
                         && runner::EvolveFFTSeries::ScoreTimeSeriesTest(run, values, flags, fitness, rSquare,
                                                                         maxFitness, errors, statistics);
            } catch (const std::exception&) {
                tested = false;
            }
            if (auto model = CurrentModel()) {
                // A test that ran but met calculation errors keeps its maximum fitness, while
                // fitness and R-square get the marker. A test that did not run gets the marker for
                // all three.
                if (!tested || errors != 0) {
                    model->SetTestingFitness(kNotComputed);
                    model->SetTestingRSquare(kNotComputed);
                    model->SetTestingMaxFitness(tested ? maxFitness : kNotComputed);
                } else {
                    model->SetTestingMaxFitness(maxFitness);
                    model->SetTestingFitness(fitness);
                    model->SetTestingRSquare(rSquare);
                }
            }
        }
        // When the prediction gave no values, the earlier series stays on show and its errors are
        // counted again for the part now chosen.
        if (!predicted) {
            CountCalcErrors();
        } else {
            // Values the model already holds are not replaced.
            if (auto model = CurrentModel(); model && !model->HasModelValues())
                StoreModelValues(values);
            // From here on the series is shared as constant data. The grid receives the same
            // object, so the grid and the statistics cannot work on different values.
            m_series = series;
            m_grid->SetSeries(series);
            // Given before the drawing, so that the grid is drawn with the new number of
            // predictions.
            m_grid->SetProperty(QStringLiteral("Predictions"), QVariant::fromValue(qlonglong(Predictions())));
            m_grid->Draw(1, -1);
            ShowChart(std::move(chartPoints));
            // Reads the flags of m_series, so it must follow the assignment above. It also has to
            // come before the statistics, because ShowStatistics puts these counts into the error
            // figure.
            CountCalcErrors();
            if (!testing)
                ComputePredictionStatistics();
            else
                ComputeTestingModeStatistics();
        }
    }
    try {
        // Grid rows count from 1: with 100 known records the first predicted or held-out value is
        // row 101.
        if (entry == tsentry::kPrediction || entry == tsentry::kTesting)
            m_grid->SetTopRow(KnownRecords() + 1);
        else
            m_grid->SetTopRow(1);
    } catch (const std::exception&) {
        // If that row cannot be reached, the grid goes to its first row and the refresh still
        // succeeds.
        m_grid->SetTopRow(1);
    }
    Changed();
    return true;
}

bool TimeSeriesPresenter::PredictOffWindow(long count, bool figures, bool outliers, TimeSeriesValues& series,
                                           bool& predicted)
{
    // What the prediction takes of the run is read here; the engine then
    // reads the working file and evaluates the model on the view's worker,
    // the panel's commands out of reach meanwhile.
    const runner::EvolveFFTSeries::Prediction prediction =
        runner::EvolveFFTSeries::PreparePrediction(m_run.get(), count);
    const bool wait = runner::ModelTestingHelper::NeedsResultsProgress(m_run.get(), IRun::kTraining);
    // Prediction mode's training figures are worked out there too.
    m_figures = TrainingFigures();
    // So are testing mode's outliers of the training records.
    m_trainingOutliers = 0;
    // The data are fetched when one of the two extra calculations wants them. A null result, asked
    // for or not, switches both off further down.
    const std::shared_ptr<IDataSet> training = figures || outliers ? m_run->GetDataset(IRun::kTraining) : nullptr;
    engine::FitnessSettings settings;
    std::shared_ptr<const runner::FitnessFunctionHelpers::PreparedFitness> fitness;
    std::exception_ptr notPrepared;
    if (training) {
        // Read on the calling side and captured by the work below, so that the worker does not
        // have to ask the run's parameters.
        settings.Id = m_run->FitnessFunction();
        settings.SelectionRange = RunHelper::GetParam(QLatin1String(keys::kSelectionRange), m_run.get(), 0).toDouble();
        settings.Precision = RunHelper::GetParam(QLatin1String(keys::kPrecision), m_run.get(), 0).toDouble();
    }
    // A fitness that cannot be prepared does not stop the prediction. The exception travels with
    // the figures and surfaces when the statistics are due, after the grid and chart have been
    // filled.
    if (training && figures) {
        try {
            fitness = runner::FitnessFunctionHelpers::PrepareModelFitness(m_run.get(), IRun::kTraining);
        } catch (...) {
            notPrepared = std::current_exception();
        }
    }
    const long trainingSamples = m_trainingSamples;
    // The worker writes into these locals. They reach the members below once it is known that
    // nothing was stopped, so partial figures are not shown.
    TrainingFigures worked;
    long outlierCount = 0;
    std::atomic<bool> stopped{false};
    bool cancelled = false;
    {
        BusyFilling busy(*this, false);
        cancelled = busy.Run(
            [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
                // Once a Stop is seen it holds: later questions get the same answer without asking
                // the view again. An empty goOn means that the work may continue.
                const work::ContinueCallback asked = [&] {
                    if (stopped.load())
                        return false;
                    if (goOn && !goOn())
                        stopped = true;
                    return !stopped.load();
                };
                predicted = runner::EvolveFFTSeries::Predict(prediction, series.Values, series.Flags, asked, progress);
                // The question between the steps lets a Stop skip the remaining calculations after
                // the prediction itself has ended.
                if (predicted && training && outliers && asked())
                    outlierCount =
                        CountTrainingOutliers(*training, trainingSamples, series.Values, series.Flags, settings);
                if (predicted && training && figures && asked())
                    WorkOutTrainingFigures(worked, *training, trainingSamples, series.Values, series.Flags, settings,
                                           fitness.get(), notPrepared);
            },
            wait, prediction.Records + prediction.Count, QStringLiteral("Predicting..."),
            QStringLiteral(" values computed."));
    }
    // Either side may know of the Stop: the view through its return value or the work through its
    // flag. One of them is enough to discard the whole prediction, even when the values were
    // complete.
    if (cancelled || stopped.load())
        return false;
    m_figures = std::move(worked);
    m_trainingOutliers = outlierCount;
    return true;
}

namespace {
// Ends a training test whose save was undone by a Stop.
struct WriteStopped {};
} // namespace

// Saves the run and has the engine test the model on the training records; the outcome arrives
// through CalcEnd. False means that the test was stopped, and a run that cannot be saved raises an
// error. Its results are used later by ComputeTestingModeStatistics.
bool TimeSeriesPresenter::TestTrainingOffWindow()
{
    IRun* run = m_run.get();
    const long records = RunHelper::GetParamWhole(QLatin1String(keys::kTrainSamples), run, 0);
    const bool wait = runner::ModelTestingHelper::NeedsResultsProgress(run, IRun::kTraining);
    // Cleared first, so that results of an earlier test cannot pass for those of this one.
    m_calcEnded = false;
    // The engine reads the working file: a run that could not be saved is
    // not tested, so that no stale file is taken for the current one. What
    // the save writes is taken here and written on the test's worker before
    // the engine starts; a Stop during the write undoes it.
    auto* persist = dynamic_cast<IRunPersist*>(run);
    if (!persist)
        throw MrvnError(45000, "ctlTimeSeriesRes", "The run could not be saved, so the model was not tested.");
    std::unique_ptr<IRunSaveWrite> save = persist->BeginSave(0);
    // Without a save that can be split up, the run is saved here at once on the calling side. In
    // that case save stays null and the steps below that deal with it are skipped.
    if (!save && !foundation::InterfaceHelpers::SaveRun(persist, run->Path(), 0))
        throw MrvnError(45000, "ctlTimeSeriesRes", "The run could not be saved, so the model was not tested.");
    // Names this panel as receiver of the engine's callbacks, and so must come before the test
    // starts.
    runner::DLLcomm::Bind(0, runner::TestingPanel{nullptr, this, nullptr}, run, IRun::kTraining);
    std::atomic<bool> stopped{false};
    bool written = false;
    BusyFilling busy(*this, false);
    long result = 0;
    // The save written on the worker counts once its write ended: a Stop
    // during it leaves the file as it was (MrvnError kCancelled).
    const auto finishSave = [&] {
        return !save || !written || foundation::WaitHelpers::FinishUnlessStopped(*save);
    };
    try {
        result = runner::DLLcomm::TestBestModel(
            IRun::kTraining, run->EngineKind(),
            [&](const std::function<void(const work::ContinueCallback&)>& engineWork) {
                // A Cancel the work never heard of came after its end: the
                // test stands.
                busy.Run(
                    [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
                        progress(0.0);
                        const work::ContinueCallback asked = [&] {
                            if (!stopped.load() && goOn && !goOn())
                                stopped = true;
                            return !stopped.load();
                        };
                        if (save && !written) {
                            // Set before the write begins, so that finishSave also checks a write
                            // that was broken off, and a second call of this work does not write
                            // again.
                            written = true;
                            save->WriteUnlessStopped(asked);
                            // Stopped during the write: the engine never starts.
                            if (stopped.load())
                                return;
                        }
                        // Points at the progress function of this call, which CalcUpdateScreen
                        // uses while the engine works. It must not outlive the call, so it is
                        // cleared after the work and in the handlers below in case the engine
                        // throws.
                        m_testShare = &progress;
                        m_testRecords = records;
                        engineWork(asked);
                        m_testShare = nullptr;
                    },
                    wait, records, QStringLiteral("Calculating fitness..."), QStringLiteral(" records processed."));
                // The write's end is taken before anything of the test is
                // kept; a write the Stop undid ends the test here, before the
                // bridge keeps or saves anything of it.
                const bool saved = finishSave();
                // Dropped once it is finished, so that a further call of the work and the check
                // after the test do not handle the same save twice.
                save.reset();
                // Leaves through the bridge as an exception, since a plain return would let the
                // bridge go on to use the results. The handler below turns it into an ordinary
                // Stop.
                if (!saved)
                    throw WriteStopped{};
            });
    } catch (const WriteStopped&) {
        m_testShare = nullptr;
        return false;
    } catch (...) {
        m_testShare = nullptr;
        throw;
    }
    // Nothing was tested (the bridge never ran the work): the run is saved
    // all the same, as before any test.
    if (save && !written) {
        save->Write();
        save->Finish();
    }
    m_testShare = nullptr;
    // A Stop shows either in the flag set by the work or in the result code of the bridge.
    return !stopped.load() && result != runner::runresult::kStopped;
}

// Puts the panel into its empty state. The series becomes an empty one and not a null pointer, so
// its readers need no null test; ChoosePoints takes the emptiness as its sign to compute again.
void TimeSeriesPresenter::ShowStopped()
{
    // Nothing of a stopped refresh is shown, stored or kept.
    m_series = std::make_shared<const TimeSeriesValues>();
    m_trainCalcErrors = 0;
    m_rangeCalcErrors = 0;
    m_grid->Clear();
    if (m_chartControl)
        ChartInUse().Clear();
    for (auto& [index, label] : m_labels)
        label.Caption = QStringLiteral("--");
    // Without a formatter CopyStatistics copies nothing, so figures from before the Stop cannot
    // reach the clipboard.
    m_formatter.reset();
    m_statsText.clear();
    // The text stands until the next refresh begins and clears it.
    m_stoppedText = QStringLiteral("The predictions were stopped before they were complete. "
                                   "Click Refresh to compute them again.");
    Changed();
}

void TimeSeriesPresenter::SetupChartScroll()
{
    const bool testing = TestingMode();
    const long extra = testing ? TimeSeriesHelpers::GetTestPredictions(m_run.get()) : Predictions();
    m_scroll = TimeSeriesWindow::SetupChartScroll(testing, ResultsToShow(), extra, m_trainingSamples, KnownRecords(),
                                                  m_maxChartPoints);
    // The helper may return a different limit from the one passed in; it is taken back so that the
    // scroll bar and the chart work with the same window.
    m_maxChartPoints = m_scroll.MaxChartPoints;
}

// Hands the present window and choices to the adapter in use and returns it, without drawing. Null
// means that there is no chart or no value. It takes the series as an argument, because PlanChart
// runs before the new values become m_series.
TSChartAdapterBase* TimeSeriesPresenter::ChartProperties(const TimeSeriesValues& series)
{
    if (!m_chartControl || series.Values.empty())
        return nullptr;
    const long entry = ResultsToShow();
    const long which = WhichEntries()[static_cast<std::size_t>(m_whichIndex)].Data;
    const long upper = static_cast<long>(series.Values.size()) - 1;
    if (TestingMode()) {
        TSTestingChartAdapter& chart = *m_testingChart;
        chart.SetProperty(QStringLiteral("Mode"), QVariant::fromValue(qlonglong(entry)));
        chart.SetProperty(QStringLiteral("MaxChartPoints"), QVariant::fromValue(qlonglong(m_maxChartPoints)));
        chart.SetProperty(QStringLiteral("Which"), QVariant::fromValue(qlonglong(which)));
        chart.SetProperty(QStringLiteral("TestingSamples"),
                          QVariant::fromValue(qlonglong(TimeSeriesHelpers::GetTestPredictions(m_run.get()))));
        // The testing adapter gets a start and the point limit, whereas the prediction adapter
        // below gets a start and an end worked out here.
        chart.SetProperty(QStringLiteral("StartAt"), QVariant::fromValue(qlonglong(m_scroll.Value)));
        return &chart;
    }
    TSPredictionChartAdapter& chart = *m_predictionChart;
    const long predictions = Predictions();
    const TimeSeriesWindow::IndexWindow window =
        TimeSeriesWindow::PredictionChartWindow(upper, m_scroll.Value, m_maxChartPoints, KnownRecords(), predictions);
    chart.SetProperty(QStringLiteral("Mode"), QVariant::fromValue(qlonglong(entry)));
    chart.SetProperty(QStringLiteral("MaxChartPoints"), QVariant::fromValue(qlonglong(m_maxChartPoints)));
    chart.SetProperty(QStringLiteral("Which"), QVariant::fromValue(qlonglong(which)));
    chart.SetProperty(QStringLiteral("Predictions"), QVariant::fromValue(qlonglong(predictions)));
    // The predictions are the last values of the series: with 105 values and 5 predictions, upper
    // is 104 and they start at index 100. With no predictions the index is 105, one past the last
    // value.
    chart.SetProperty(QStringLiteral("PredictionsStartIndex"), QVariant::fromValue(qlonglong(upper - predictions + 1)));
    chart.SetProperty(QStringLiteral("StartAt"), QVariant::fromValue(qlonglong(window.StartAt)));
    chart.SetProperty(QStringLiteral("EndAt"), QVariant::fromValue(qlonglong(window.EndAt)));
    return &chart;
}

// Works out the points to draw without showing them, so that a Stop can still leave the present
// chart alone. False means that the planning failed or was stopped.
bool TimeSeriesPresenter::PlanChart(const TimeSeriesValues& series, TSChartPoints& points)
{
    points = TSChartPoints();
    TSChartAdapterBase* chart = ChartProperties(series);
    // A panel without a chart counts as planned, so the refresh goes on to the grid and the
    // statistics.
    if (!chart)
        return true;
    static_assert(std::is_same_v<int, std::int32_t>, "the chart reads the flags where they are");
    const std::span<const double> values(series.Values);
    const std::span<const std::int32_t> flags(series.Flags);
    // The testing chart counts the values, the prediction chart its window.
    const auto count = static_cast<std::int32_t>(TestingMode() ? static_cast<long>(values.size()) : m_maxChartPoints);
    // The limit may be larger than the series; with a limit of 500 and 105 values, 105 points
    // decide whether the window is long.
    const long drawn = std::min(m_maxChartPoints, static_cast<long>(values.size()));
    // A short window is planned directly, without the worker and without a way to stop it.
    if (drawn <= m_longChartWindow)
        return chart->PlanData(count, values, flags, points);
    bool planned = false;
    bool cancelled = false;
    {
        BusyFilling busy(*this, true);
        cancelled = busy.Run(
            [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
                planned = chart->PlanData(count, values, flags, points, progress, goOn);
            },
            true, drawn, QStringLiteral("Drawing the chart..."), QStringLiteral(" points drawn."));
    }
    return planned && !cancelled;
}

void TimeSeriesPresenter::ShowChart(TSChartPoints points)
{
    if (!m_chartControl)
        return;
    ChartInUse().ShowData(std::move(points));
    ApplyChartOptions();
}

// Redraws from the values at hand, with no new prediction. False means that the planning did not
// complete, and the chart then still shows its former points.
bool TimeSeriesPresenter::SetChartData()
{
    if (!m_chartControl || m_series->Values.empty())
        return true;
    // Held here: the values stay whatever the work meanwhile.
    const SharedSeriesValues series = m_series;
    TSChartPoints points;
    if (!PlanChart(*series, points))
        return false;
    ShowChart(std::move(points));
    return true;
}

void TimeSeriesPresenter::ApplyChartOptions()
{
    // Sent through the testing adapter in both modes; Init binds both adapters to the same chart
    // control.
    for (const char* name :
         {tsoption::kMarkers, tsoption::kAxesTitles, tsoption::kLegend, tsoption::kLabels, tsoption::kGridlines})
        m_testingChart->SetProperty(QLatin1String(name), Option(QLatin1String(name)));
}

void TimeSeriesPresenter::StoreModelValues(const std::vector<double>& values)
{
    try {
        auto model = CurrentModel();
        if (!model)
            return;
        // Keeps the first values up to a fixed limit, so that a long series does not swell the
        // model.
        const std::size_t k = std::min<std::size_t>(values.size(), static_cast<std::size_t>(kStoredModelValues));
        model->SetModelValues(std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k)));
    } catch (const std::exception&) {
        // The stored values only speed up later views.
    }
}

void TimeSeriesPresenter::CountCalcErrors()
{
    // Gives two counts: ShowStatistics uses the training one for All and Training, and the range
    // one for Testing and Prediction.
    const TimeSeriesWindow::CalcErrorCounts counts = TimeSeriesWindow::CountCalcErrors(
        m_series->Flags, m_trainingSamples, ResultsToShow(), TestingMode(), TestingMode() ? 0 : Predictions());
    m_trainCalcErrors = counts.Training;
    m_rangeCalcErrors = counts.Range;
}

void TimeSeriesPresenter::ComputePredictionStatistics()
{
    // Every failed value, predictions included, counts in the label.
    m_labels[stat::kCalcErrors].Caption =
        QString::number(std::count(m_series->Flags.begin(), m_series->Flags.end(), 0));
    // The figures came with the prediction (WorkOutTrainingFigures).
    const TrainingFigures& figures = m_figures;
    // Without training data there were no figures to work out, and the labels other than the error
    // count keep their text.
    if (!figures.Computed)
        return;
    // Failed values are looked at first. Statistics is empty in that case, so the code further
    // down must not be reached.
    if (figures.Errors >= 1) {
        ShowEmptyStatistics(figures.Errors);
        return;
    }
    // Raises the worker's error on the calling side, where the Guard of a command reports it;
    // during Init it goes on to the caller.
    if (figures.Error)
        std::rethrow_exception(figures.Error);
    if (!figures.Valid)
        return;
    std::vector<double> statistics = figures.Statistics;
    if (auto model = CurrentModel()) {
        if (IModelStats* stats = runner::ModelTestingHelper::ModelStatsAsObject(model.get())) {
            stats->SetStatsCalculated(IRun::kTraining, true);
            stats->SetHasValues(IRun::kTraining, true);
        }
        // Stored before the labels are filled, because ShowStatistics takes the fitness from the
        // model and not from this array.
        model->SetTrainingFitness(statistics[stat::kFitness]);
        model->SetTrainingRSquare(statistics[stat::kRSquare]);
        model->SetTrainingMaxFitness(statistics[stat::kMaxFitness]);
        model->SetTrainingCorrelationCoefficient(statistics[stat::kCorrelation]);
    }
    // The number of outliers is a count kept in a floating-point array, so it is made whole before
    // it is shown and stored.
    statistics[stat::kOutliers] =
        static_cast<double>(automation::NumberText::RoundHalfEvenToInteger(statistics[stat::kOutliers]));
    ShowStatistics(statistics, ResultsToShow());
    SetStatsBindingPrefix(m_entryIndex);
    SaveResultsSettings();
}

// The number of held-out points that can be compared. With 100 training samples, 115 values and 20
// testing samples it is 15, and a series of 12 windows lowers it to 12. Too few values would give
// a negative number, which becomes 0.
long TimeSeriesPresenter::TestingPoints() const
{
    // The testing points that both the series and the predictions hold.
    auto training = m_run->GetDataset(IRun::kTraining);
    auto* series = dynamic_cast<IDataSetSeries*>(training.get());
    long points = std::min<long>(m_testPredictions, static_cast<long>(m_series->Values.size()) - m_trainingSamples);
    if (series)
        points = std::min<long>(points, series->WindowCount());
    return std::max(0L, points);
}

// The figures come from the engine's own test when training records are shown, and are calculated
// here from the held-out values for the Testing entry. Both ways end with the same storing and
// showing.
void TimeSeriesPresenter::ComputeTestingModeStatistics()
{
    const long entry = ResultsToShow();
    std::vector<double> statistics(kStatCount, 0.0);
    if (entry == tsentry::kAll || entry == tsentry::kTraining) {
        // The engine's test of the training records came before
        // (TestTrainingOffWindow).
        if (!m_calcEnded)
            return;
        // The copy checks no sizes: m_calcResults must not be longer than the statistics array.
        std::copy(m_calcResults.begin(), m_calcResults.end(), statistics.begin());
        if (auto model = CurrentModel()) {
            model->SetTrainingFitness(m_calcResults[stat::kFitness]);
            if (IModelStats* stats = runner::ModelTestingHelper::ModelStatsAsObject(model.get())) {
                stats->SetStatsCalculated(IRun::kTraining, true);
                stats->SetHasValues(IRun::kTraining, true);
            }
        }
        StoreUpDown(false, statistics);
    } else if (entry == tsentry::kTesting) {
        auto training = m_run->GetDataset(IRun::kTraining);
        auto* series = dynamic_cast<IDataSetSeries*>(training.get());
        if (!series)
            throw MrvnError(91, "ctlTimeSeriesRes", "The training data hold no series.");
        const long points = TestingPoints();
        std::vector<double> targets;
        series->GetSeries(0, targets, 0, static_cast<int>(points));
        // The held-out values follow the training values, so with 100 training samples the first
        // one is index 100. TestingPoints has limited the length to what the series holds.
        const std::span<const double> values(m_series->Values.data() + m_trainingSamples,
                                             static_cast<std::size_t>(points));
        if (engine::CalculateStats(points, targets, values, statistics) != 0)
            return;
        if (auto model = CurrentModel()) {
            if (IModelStats* stats = runner::ModelTestingHelper::ModelStatsAsObject(model.get())) {
                stats->SetStatsCalculated(IRun::kValidation, true);
                stats->SetHasValues(IRun::kValidation, true);
            }
        }
        StoreUpDown(true, statistics);
    } else {
        return;
    }
    // Counts failed held-out values. A single one replaces the figures by dashes and the error
    // count; training failures do not block here.
    long blocking = 0;
    if (entry == tsentry::kTesting) {
        statistics[stat::kOutliers] = static_cast<double>(CountTestingOutliers());
        blocking = CountTestingCalcErrors();
    } else {
        // Counted beside the prediction (PredictOffWindow).
        statistics[stat::kOutliers] = static_cast<double>(m_trainingOutliers);
    }
    if (blocking < 1)
        ShowStatistics(statistics, entry);
    else
        ShowEmptyStatistics(blocking);
    SetStatsBindingPrefix(m_entryIndex);
    SaveResultsSettings();
}

// Stores the four up/down figures under the training or the testing names. Accuracy and error stay
// fractional, while the two hit counts are rounded and stored as whole numbers.
void TimeSeriesPresenter::StoreUpDown(bool testing, std::span<const double> statistics)
{
    IRunParameters* params = m_run->Parameters();
    auto whole = [&](int index) {
        return QVariant::fromValue(qlonglong(automation::NumberText::RoundHalfEvenToInteger(At(statistics, index))));
    };
    ParamsSharedLib::AddUpdateParam(QLatin1String(testing ? keys::kTestUpDownAccuracy : keys::kTrainUpDownAccuracy),
                                    At(statistics, stat::kUpDownAccuracy), kParamDouble, params);
    ParamsSharedLib::AddUpdateParam(QLatin1String(testing ? keys::kTestUpDownError : keys::kTrainUpDownError),
                                    At(statistics, stat::kUpDownError), kParamDouble, params);
    ParamsSharedLib::AddUpdateParam(QLatin1String(testing ? keys::kTestUpDownHits : keys::kTrainUpDownHits),
                                    whole(stat::kUpDownHits), kParamLong, params);
    ParamsSharedLib::AddUpdateParam(QLatin1String(testing ? keys::kTestUpDownHitErrors : keys::kTrainUpDownHitErrors),
                                    whole(stat::kUpDownHitErrors), kParamLong, params);
}

long TimeSeriesPresenter::CountTestingOutliers()
{
    auto training = m_run->GetDataset(IRun::kTraining);
    auto* series = dynamic_cast<IDataSetSeries*>(training.get());
    // Data without a series give no outliers here, while ComputeTestingModeStatistics raises an
    // error for them.
    if (!series)
        return 0;
    const double range = RunHelper::GetParam(QLatin1String(keys::kSelectionRange), m_run.get(), 0).toDouble();
    const double precision = RunHelper::GetParam(QLatin1String(keys::kPrecision), m_run.get(), 0).toDouble();
    const long fitness = m_run->FitnessFunction();
    const long points = TestingPoints();
    std::vector<double> targets;
    series->GetSeries(0, targets, 0, static_cast<int>(points));
    long outliers = 0;
    // Each held-out point against its own prediction; a failed prediction
    // is no outlier (the failures block the statistics instead).
    for (long j = 0; j < points && j < static_cast<long>(targets.size()); ++j) {
        // Target j belongs to the value j places after the training records: with 100 training
        // samples, target 0 is compared with value 100.
        const auto i = static_cast<std::size_t>(m_trainingSamples + j);
        if (m_series->Flags[i] != 1)
            continue;
        long outside = 0, undefined = 0;
        engine::CalculateError(targets[static_cast<std::size_t>(j)], m_series->Values[i], range, precision, outside,
                               undefined, fitness);
        outliers += outside == 1 ? 1 : 0;
    }
    return outliers;
}

long TimeSeriesPresenter::CountTestingCalcErrors() const
{
    long errors = 0;
    // Starts after the training records and runs to the last flag. The lower limit of 0 keeps a
    // negative count from turning into a huge unsigned index.
    for (std::size_t i = static_cast<std::size_t>(std::max(0L, m_trainingSamples)); i < m_series->Flags.size(); ++i)
        errors += m_series->Flags[i] == 0 ? 1 : 0;
    return errors;
}

// Takes the array by value, since it replaces two figures before showing them: the error count by
// the panel's own and the fitness by the model's. An exception ends the filling half-way without
// reaching the caller.
void TimeSeriesPresenter::ShowStatistics(std::vector<double> statistics, long entry)
{
    try {
        auto model = CurrentModel();
        if (entry == tsentry::kPrediction || entry == tsentry::kTesting) {
            statistics[stat::kCalcErrors] = static_cast<double>(m_rangeCalcErrors);
            if (model)
                statistics[stat::kFitness] = TestingMode() ? model->TestingFitness() : model->TrainingFitness();
        } else if (entry == tsentry::kAll || entry == tsentry::kTraining) {
            statistics[stat::kCalcErrors] = static_cast<double>(m_trainCalcErrors);
            if (model)
                statistics[stat::kFitness] = model->TrainingFitness();
        }
        m_formatter = std::make_unique<results::ResultsTSStatsFormatter>();
        m_formatter->FormatStatistics(m_run.get(), this, statistics, entry);
        for (auto& [index, label] : m_labels) {
            if (index == stat::kCalcErrors)
                continue;
            const double value = statistics[static_cast<std::size_t>(index)];
            // The correlation passes its own marker for an undefined value; the other labels are
            // formatted without one.
            if (index == stat::kCorrelation)
                label.Caption = results::ResultsControlHelper::FormatValue(
                    label.Caption, value, false, results::kCorrelationUndefined, static_cast<int>(label.DataField));
            else
                label.Caption = results::ResultsControlHelper::FormatValue(
                    label.Caption, value, true, results::kNoMarker, static_cast<int>(label.DataField));
        }
        // The fitness is the model's stored figure: one of data that changed
        // since is not shown as the model's.
        if (model) {
            // The testing date of the figures counts just when the testing fitness is what is
            // shown; in prediction mode the fitness is the training one.
            const bool testing = (entry == tsentry::kPrediction || entry == tsentry::kTesting) && TestingMode();
            using foundation::StaleStats;
            if (StaleStats::IsStale(m_run.get(), *model, testing ? StaleStats::kTesting : StaleStats::kTraining))
                m_labels[stat::kFitness].Caption = StaleStats::Text();
        }
        // Made visible first and then settled by ShowFitnessOrHits, which hides the fitness again
        // for the error-based fitness functions.
        m_labels[stat::kFitness].Visible = true;
        m_labels[stat::kRSquare].Visible = true;
        ShowFitnessOrHits();
    } catch (const std::exception&) {
        // What could be shown stays.
    }
}

void TimeSeriesPresenter::ShowEmptyStatistics(long calculationErrors)
{
    try {
        for (auto& [index, label] : m_labels) {
            // The error count is left out of the dashes, since it is what explains why the others
            // are missing.
            if (index != stat::kCalcErrors)
                label.Caption = QStringLiteral("--");
        }
        // Replacing the formatter also keeps CopyStatistics from giving out the figures of an
        // earlier refresh.
        m_formatter = std::make_unique<results::ResultsTSStatsFormatter>();
        m_formatter->ShowEmpty(m_run.get(), this, calculationErrors);
    } catch (const std::exception&) {
        // What could be shown stays.
    }
}

void TimeSeriesPresenter::ShowFitnessOrHits()
{
    if (!m_run)
        return;
    const long id = RunHelper::GetParamWhole(QLatin1String(keys::kErrorType), m_run.get(), 0);
    // Relative and absolute error functions show the hits or outliers label, the others show the
    // fitness, so exactly one of the two is visible.
    const bool hits = runner::FitnessFunctionHelpers::IsRelativeErrorFitness(id)
                      || runner::FitnessFunctionHelpers::IsAbsoluteErrorFitness(id);
    m_labels[stat::kFitness].Visible = !hits;
    m_labels[stat::kOutliers].Visible = hits;
}

void TimeSeriesPresenter::ShowCalcErrors()
{
    // Uses the counts of the last refresh. SelectEntry calls this before the new refresh, which
    // then counts again.
    TSStatLabel& label = m_labels[stat::kCalcErrors];
    if (ResultsToShow() == tsentry::kTesting) {
        label.Caption = QString::number(m_rangeCalcErrors);
        label.Tag = QStringLiteral("test_CalcErrors");
    } else {
        label.Caption = QString::number(m_trainCalcErrors);
        label.Tag = QStringLiteral("train_CalcErrors");
    }
}

// --- engine callbacks -------------------------------------------------------------

void TimeSeriesPresenter::CalcUpdateScreen(long sampleIndex, double, double, long, long&)
{
    // On the worker of the training test: the share of the records handed
    // out, every so many records. Its question went to the engine.
    constexpr long kEvery = 4096;
    // The index starts at 0, so the first report comes at index 4095 with 4096 records done.
    // Outside a running test m_testShare is null and nothing is reported.
    if (m_testShare && (sampleIndex + 1) % kEvery == 0)
        work::Report(*m_testShare, static_cast<double>(sampleIndex + 1), static_cast<double>(m_testRecords));
}

void TimeSeriesPresenter::CalcEnd(std::span<const double> results)
{
    // The bridge may call this twice; the second call changes nothing.
    m_calcResults.fill(0);
    // Copies as many results as both sides hold; missing ones stay 0 and surplus ones are dropped.
    for (std::size_t i = 0; i < m_calcResults.size() && i < results.size(); ++i)
        m_calcResults[i] = results[i];
    // Set last; this is what tells ComputeTestingModeStatistics that the results may be used.
    m_calcEnded = true;
}

// --- output ---------------------------------------------------------------------

bool TimeSeriesPresenter::Option(const QString& name) const
{
    auto it = m_options.find(name);
    return it != m_options.end() && it->second;
}

void TimeSeriesPresenter::ToggleOption(const QString& name)
{
    auto it = m_options.find(name);
    if (it == m_options.end())
        return;
    it->second = !it->second;
    // Goes to the chart at once, without a redraw of the data or a new prediction.
    m_testingChart->SetProperty(name, it->second);
    Changed();
}

void TimeSeriesPresenter::ResetZoom() { m_testingChart->SetProperty(QLatin1String(tsoption::kResetZoom), 0); }

QString TimeSeriesPresenter::ChartDataText()
{
    return ChartInUse().GetChartDataAsString(m_entryIndex) + QStringLiteral("\r\n");
}

// Both a refused write and an exception end as false with a text for the user. The caller may pass
// a null reason when the text is not wanted.
bool TimeSeriesPresenter::SaveChartData(const QString& path, QString* reason)
{
    QString why;
    try {
        if (foundation::FileHelpers::SaveTextFile(path, ChartDataText(), why))
            return true;
    } catch (const std::exception& error) {
        why = QString::fromUtf8(error.what());
    }
    if (reason)
        *reason = why;
    return false;
}

void TimeSeriesPresenter::CopyChart(bool image)
{
    if (image) {
        m_testingChart->CopyImage(nullptr, 0);
        return;
    }
    ChartInUse().CopyData(m_entryIndex);
}

void TimeSeriesPresenter::CopyGrid() { m_grid->Copy(true); }

void TimeSeriesPresenter::CopyStatistics()
{
    // After a Stop there is no formatter, and one without figures is empty; in both cases the
    // clipboard keeps its content.
    if (m_formatter && !m_formatter->IsEmpty())
        m_view->SetClipboardText(m_formatter->ToString());
}

void TimeSeriesPresenter::Print(QPrinter* printer)
{
    try {
        m_testingChart->PrintChart(printer);
    } catch (const std::exception&) {
        // A standard exception from printing ends as this warning and does not go on to the
        // caller.
        m_view->PromptWarning(QStringLiteral("Printer error. Please check that the printer is installed and ready."));
    }
}

results::PointsMenu TimeSeriesPresenter::PointsMenu()
{
    results::PointsMenu menu;
    const long n =
        TimeSeriesWindow::ChartPointsAvailable(TestingMode(), ResultsToShow(), TestingMode() ? 0 : Predictions(),
                                               TimeSeriesHelpers::GetTestPredictions(m_run.get()), m_trainingSamples);
    results::ResultsControlHelper::BuildPointsMenu50(menu, n, false);
    // Marks set while the menu was built are cleared, so that the loop below leaves at most one.
    for (results::PointsMenuItem& item : menu)
        item.Checked = false;
    for (results::PointsMenuItem& item : menu) {
        // Marks the first item that covers the present limit: with tags 50, 100 and 200 and a
        // limit of 80 it is 100. Items with a negative tag are passed over.
        if (item.Tag >= 0 && item.Tag >= m_maxChartPoints) {
            item.Checked = true;
            break;
        }
    }
    return menu;
}

void TimeSeriesPresenter::ChoosePoints(long tag)
{
    if (tag <= 0 || m_busy)
        return;
    m_busy = true;
    Guard("Varnholt_ctlTimeSeriesRes_mnuShowPoints_Click", [&] {
        // Nothing shown (a refresh was stopped): the values are worked out again.
        if (m_series->Values.empty() || !m_chartControl) {
            m_maxChartPoints = tag;
            RefreshResults();
            return;
        }
        // The values shown stay: only the chart's window changes.
        const long maxChartPoints = m_maxChartPoints;
        // The limit and the scroll state are both kept, because SetupChartScroll can change either
        // and a stopped drawing must bring back the pair that matches the chart.
        const TimeSeriesWindow::ChartScroll scroll = m_scroll;
        m_maxChartPoints = tag;
        SetupChartScroll();
        // Calls SetChartData directly, since DrawChart does nothing while m_busy is set, as it is
        // here.
        if (!SetChartData()) {
            m_maxChartPoints = maxChartPoints;
            m_scroll = scroll;
            // The adapter was given the new window during planning, so it is set back to the
            // restored one.
            ChartProperties(*m_series);
        }
    });
    m_busy = false;
    Changed();
}

void TimeSeriesPresenter::ModelSelected()
{
    if (SuspendEvents())
        return;
    // The refresh comes before the event, so that listeners find the new model's figures when it
    // has completed. The event is raised even if the refresh was stopped or the panel was busy.
    Predict();
    QVariantList arguments;
    m_view->Raise(tsevent::kCurrentModelChanged, arguments);
}

} // namespace timeseries
