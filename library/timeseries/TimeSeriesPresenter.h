#pragma once
#include "interfaces/ITestingSink.h"
#include "library/results/ResultsControlHelper.h"
#include "library/results/StatsFormatters.h"
#include "platform/automation/NumberText.h"
#include "library/timeseries/TSChartAdapters.h"
#include "library/timeseries/TimeSeriesGridAdapter.h"
#include "library/timeseries/TimeSeriesWindow.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class IModel;
class IRun;
class QPrinter;

namespace charts {
class ChartControl;
} // namespace charts
namespace controls {
class MRVNFlexGrid;
} // namespace controls

namespace timeseries {

// Events of the Predictions panel to its host, by number.
namespace tsevent {
inline constexpr int kCurrentModelChanged = 4;
} // namespace tsevent

// Run-tree views of the panel (the status the document passes).
namespace tsview {
inline constexpr const char* kAllStatus = "1085";
inline constexpr const char* kPartStatus = "1084";
inline constexpr const char* kAll = "TABLE1";
inline constexpr const char* kPart = "TABLE2";
} // namespace tsview

// The names of the panel's run parameters inside their sections
// (runfile::keys::kTspMainSection, kResultsStatusSection); the names of the
// count and the statistics take the prefix "train" or "test" of the part shown.
namespace tsparam {
inline constexpr const char* kWhich = "TSWhich";
inline constexpr const char* kResultsToShow = "TSResultsToShow";
inline constexpr const char* kPredictions = "train_tsPredictions";
} // namespace tsparam

// The five display options of the chart menu.
namespace tsoption {
inline constexpr const char* kMarkers = "ShowMarkers";
inline constexpr const char* kLabels = "ShowLabels";
inline constexpr const char* kGridlines = "ShowGridlines";
inline constexpr const char* kAxesTitles = "ShowAxesTitles";
inline constexpr const char* kLegend = "ShowLegend";
inline constexpr const char* kResetZoom = "ResetZoom";
} // namespace tsoption

// What the presenter needs of its widget; quiet defaults so that tests
// implement only what they watch.
class ITimeSeriesView {
public:
    virtual ~ITimeSeriesView() = default;
    virtual void BeginWait(long maximum, const QString& caption, const QString& counterText)
    {
        (void)maximum, (void)caption, (void)counterText;
    }
    virtual void UpdateWait(long count) { (void)count; }
    virtual bool WaitContinue() { return true; }
    virtual void EndWait() {}
    // The engine's part of a refresh: it tells the share done and asks
    // whether to go on, from the thread it runs on.
    using FillWork =
        std::function<void(const std::function<void(double)>& progress, const std::function<bool()>& goOn)>;
    // Runs `work` and returns when it has ended; true when the user stopped
    // it. The widget runs it on another thread while the window keeps
    // turning, behind its wait form (counting to `count`, with the caption
    // and the counter's text) when `wait`, the form's Cancel answering goOn;
    // by default it runs here, asking WaitContinue.
    virtual bool RunFilling(const FillWork& work, bool wait, long count, const QString& caption,
                            const QString& counterText)
    {
        (void)wait, (void)count, (void)caption, (void)counterText;
        work([](double) {}, [this] { return WaitContinue(); });
        return false;
    }
    virtual void Raise(int event, QVariantList& arguments) { (void)event, (void)arguments; }
    // Labels, lists, scroll bar, statistics pane or commands changed.
    virtual void StateChanged() {}
    virtual void SetClipboardText(const QString& text) { (void)text; }
    // A failure of a user action, told to the user.
    virtual void ReportError(const QString& source, const std::exception& error) { (void)source, (void)error; }
    virtual void PromptWarning(const QString& message) { (void)message; }
};

// The training figures of prediction mode, worked out beside the
// prediction: its statistics with the model's fitness.
struct TrainingFigures {
    bool Computed = false;
    long Count = 0;  // the training values
    long Errors = 0; // of them, those that could not be computed
    bool Valid = false;
    std::vector<double> Statistics;
    std::exception_ptr Error; // what the fitness calculation raised
};

// One statistics label: name, value, binding and whether it shows.
struct TSStatLabel {
    QString Name;
    QString Caption = QStringLiteral("--");
    QString Tag; // empty: not stored
    long DataField = 0;
    bool Visible = true;
};

// One entry of a drop-down list: its text and item data.
struct TSListEntry {
    QString Caption;
    long Data = 0;
};

// The Predictions panel without widgets: the active model of a time-series
// run evaluated on the known series, its predictions past the end (or of the
// held-out testing points), the statistics, the grid, the chart window and
// options, copies, the chart data file and printing.
class TimeSeriesPresenter final : public ITimeSeriesTestingSink, public results::IMarkupLabel {
public:
    explicit TimeSeriesPresenter(ITimeSeriesView* view = nullptr);
    ~TimeSeriesPresenter() override;

    // The controls the adapters draw into; either may be null (nothing drawn).
    void BindControls(controls::MRVNFlexGrid* grid, charts::ChartControl* chart);

    // --- set-up and panel requests ---------------------------------------
    void Init(std::shared_ptr<IRun> run, const QString& status);
    // 1085 -> "TABLE1", 1084 -> "TABLE2" (the caller's text too).
    static void MapStatus(QString& status);
    void PredictionModeChanged();
    bool SuspendEvents() const { return m_suspendCount > 0; }
    void SetSuspendEvents(bool value);
    // -13: the command states and the status bar of the run.
    void ProcessCommand(long id);
    const std::shared_ptr<IRun>& Run() const { return m_run; }
    bool TestingMode() const;

    // --- the controls' state ----------------------------------------------
    const std::vector<TSListEntry>& ResultsEntries() const { return m_entries; }
    int EntryIndex() const { return m_entryIndex; }
    long ResultsToShow() const; // the item data of the chosen entry, -1 for none
    static const std::vector<TSListEntry>& WhichEntries();
    int WhichIndex() const { return m_whichIndex; }
    bool WhichEnabled() const { return ResultsToShow() != tsentry::kPrediction; }
    QString PredictionText() const { return m_predictionText; }
    bool PredictEnabled() const { return !TestingMode(); }
    bool Busy() const { return m_busy; }
    const TimeSeriesWindow::ChartScroll& Scroll() const { return m_scroll; }
    long MaxChartPoints() const { return m_maxChartPoints; }
    const std::map<int, TSStatLabel>& Labels() const { return m_labels; }
    QString StatsText() const { return m_statsText; }
    bool CanCopyStatistics() const { return m_formatter && !m_formatter->IsEmpty(); }
    // The values shown, as the prediction's worker made them: the grid's
    // table shares them.
    const SharedSeriesValues& Series() const { return m_series; }
    const std::vector<double>& SeriesValues() const { return m_series->Values; }
    const std::vector<int>& SeriesFlags() const { return m_series->Flags; }
    long TrainCalcErrors() const { return m_trainCalcErrors; }
    long RangeCalcErrors() const { return m_rangeCalcErrors; }
    bool Option(const QString& name) const;
    TSTestingChartAdapter& TestingChart() { return *m_testingChart; }
    TSPredictionChartAdapter& PredictionChart() { return *m_predictionChart; }
    TimeSeriesGridAdapter& Grid() { return *m_grid; }
    // The adapter in use: the prediction chart in prediction mode.
    TSChartAdapterBase& ChartInUse();

    // --- user actions -------------------------------------------------------
    // The number of predictions asked for: 0 in testing mode; a count text
    // that is not a number reads (and then shows) as 1.
    long Predictions();
    void SetPredictionText(const QString& text);
    void Predict();
    void RefreshClicked();
    void SelectEntry(int index);
    void SelectWhich(int index);
    // The chart's scroll bar moved.
    void SetScrollValue(long value);
    // One wheel turn over the grid of that height (twips) and row height.
    void MouseWheel(long rotation, double gridHeight, double rowHeight);
    // The chart data of the part shown, as "Save..." writes it (CR LF at the end).
    QString ChartDataText();
    // Writes beside the file and renames over it only when complete; false
    // with the reason when it fails (an existing file is then kept).
    bool SaveChartData(const QString& path, QString* reason = nullptr);
    void CopyChart(bool image);
    void CopyGrid();
    void CopyStatistics();
    void Print(QPrinter* printer);
    void ToggleOption(const QString& name);
    void ResetZoom();
    // The "Show ... Points" items for the points the chart can show, the one
    // of the present limit checked.
    results::PointsMenu PointsMenu();
    // Only the chart changes: the values shown stay. A Stop while a long
    // window is drawn leaves the chart and the menu as they were.
    void ChoosePoints(long tag);
    // Chart windows of more points than this are drawn behind the wait form
    // (tests lower it to stop small ones); the menu offers up to 50,000.
    static constexpr long kLongChartWindow = 20000;
    void SetLongChartWindow(long points) { m_longChartWindow = points; }
    // Another model became the run's current one in the model selector.
    void ModelSelected();

    // The refresh: predicts, fills grid and chart, computes and stores the
    // statistics. Errors go to the caller. False when the user stopped the
    // prediction: the panel then shows nothing but StoppedText, and the run
    // is as it was.
    bool RefreshResults();
    // What the panel says after a stopped refresh; empty otherwise.
    QString StoppedText() const { return m_stoppedText; }

    // ITimeSeriesTestingSink
    void CalcUpdateScreen(long sampleIndex, double target, double model, long isError, long& keepGoing) override;
    void CalcEnd(std::span<const double> results) override;
    // IMarkupLabel (the statistics pane)
    void SetHeight(int) override {}
    void SetCaption(const QString& caption) override { m_statsText = caption; }

private:
    void Guard(const char* source, const std::function<void()>& action);
    // The panel busy while a piece of work runs through the view's
    // RunFilling (its commands out of reach, told to the view when made),
    // the flag put back as it was however the work ends.
    class BusyFilling;
    void FillResultsToShow();
    void LoadSettings();
    void SaveResultsSettings();
    void SetStatsBindingPrefix(long choice);
    void ResetMaxChartPoints();
    void ReadSeriesSettings();
    void SetupChartScroll();
    // The prediction of `count` values past the training samples through
    // the view's RunFilling, with the training figures when `figures` and
    // the outliers of the training records when `outliers`; false when the
    // user stopped it.
    bool PredictOffWindow(long count, bool figures, bool outliers, TimeSeriesValues& series, bool& predicted);
    // Testing mode: the engine's test of the model on the training records
    // through the view's RunFilling (the run saved first, as the engine
    // reads its file); false when the user stopped it.
    bool TestTrainingOffWindow();
    void ShowStopped();
    // The chart's window of `series` set on the adapter in use; null when
    // there is no chart or nothing to draw.
    TSChartAdapterBase* ChartProperties(const TimeSeriesValues& series);
    // The points of the window of `series`: a long window is worked out
    // behind the wait form. False when the user stopped it.
    bool PlanChart(const TimeSeriesValues& series, TSChartPoints& points);
    void ShowChart(TSChartPoints points);
    // The chart of the values shown, planned then shown; false when the
    // user stopped it (the chart is then as it was).
    bool SetChartData();
    void ApplyChartOptions();
    // False when the user stopped a long window's drawing.
    bool DrawChart();
    void StoreModelValues(const std::vector<double>& values);
    void CountCalcErrors();
    void ComputePredictionStatistics();
    void ComputeTestingModeStatistics();
    long CountTestingOutliers();
    long CountTestingCalcErrors() const;
    long TestingPoints() const;
    void ShowStatistics(std::vector<double> statistics, long entry);
    void ShowEmptyStatistics(long calculationErrors);
    void ShowFitnessOrHits();
    void ShowCalcErrors();
    void SetupLabels();
    void StoreUpDown(bool testing, std::span<const double> statistics);
    std::shared_ptr<IModel> CurrentModel() const;
    long KnownRecords() const;
    void Changed();

    ITimeSeriesView* m_view;
    ITimeSeriesView m_quietView;
    std::shared_ptr<IRun> m_run;
    std::unique_ptr<TimeSeriesGridAdapter> m_grid;
    std::unique_ptr<TSTestingChartAdapter> m_testingChart;
    std::unique_ptr<TSPredictionChartAdapter> m_predictionChart;
    controls::MRVNFlexGrid* m_gridControl = nullptr;
    charts::ChartControl* m_chartControl = nullptr;
    bool m_adaptersBound = false;

    long m_suspendCount = 0;
    bool m_busy = false;
    std::vector<TSListEntry> m_entries;
    int m_entryIndex = -1;
    int m_whichIndex = 0;
    QString m_whichTag = QLatin1String(tsparam::kWhich);
    QString m_predictionTag = QLatin1String(tsparam::kPredictions);
    QString m_predictionText = QStringLiteral("0");
    std::map<int, TSStatLabel> m_labels;
    std::unique_ptr<results::ResultsTSStatsFormatter> m_formatter;
    QString m_statsText;
    QString m_stoppedText;

    long m_testPredictions = 0;
    long m_trainingSamples = 0;
    long m_embeddingDim = 0;
    long m_delayTime = 0;
    SharedSeriesValues m_series = std::make_shared<const TimeSeriesValues>();
    long m_trainCalcErrors = 0;
    long m_rangeCalcErrors = 0;
    std::array<double, 45> m_calcResults{};
    bool m_calcEnded = false;
    TrainingFigures m_figures;
    long m_trainingOutliers = 0; // testing mode: of the training records
    // While the training test runs: where its share goes (touched by the
    // test's thread only).
    const std::function<void(double)>* m_testShare = nullptr;
    long m_testRecords = 0;
    long m_maxChartPoints = kDefaultMaxChartPoints;
    long m_longChartWindow = kLongChartWindow;
    TimeSeriesWindow::ChartScroll m_scroll;
    std::map<QString, bool> m_options;
};

} // namespace timeseries
