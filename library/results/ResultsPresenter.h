#pragma once
#include "interfaces/ITestingSink.h"
#include "interfaces/WorkProgress.h"
#include "library/results/ResultsControlHelper.h"
#include "library/results/ResultsGridSource.h"
#include "library/results/StatsFormatters.h"
#include "platform/automation/NumberText.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IDataSet;
class IModel;
class IRun;

namespace results {

// Events of the Results panel to its host, by number.
namespace resultsevent {
enum ResultsEvent : int {
    kResultsChanged = 1,
    kStatusChanged = 3,
    kShow = 4,
    kHide = 5,
    kFinishedCalculating = 6,
    kCurrentModelChanged = 8,
    kAfterShowingLogisticRegressionWindow = 9,
};
} // namespace resultsevent

// Run-tree views of the panel (the text after the colon of a node key).
namespace resultsview {
inline constexpr const char* kTableTraining = "1042";
inline constexpr const char* kChartsTraining = "1085";
inline constexpr const char* kTableValidation = "1043";
inline constexpr const char* kChartsValidation = "1084";
inline constexpr const char* kLastStatus = "-1";
} // namespace resultsview

// Data-set indexes of the panel.
namespace resultsset {
inline constexpr long kTraining = 1, kValidation = 2, kNone = 1000;
} // namespace resultsset

// Modes of the panel.
namespace resultsmode {
inline constexpr long kTable = 0, kCharts = 1;
} // namespace resultsmode

// What the presenter needs of its widget. Every member has a quiet default,
// so that tests implement only what they watch.
class IResultsView {
public:
    virtual ~IResultsView() = default;
    // The cancellable wait form of a long computation.
    virtual void BeginWait(long maximum, const QString& caption, const QString& counterText)
    {
        (void)maximum, (void)caption, (void)counterText;
    }
    virtual void UpdateWait(long count) { (void)count; }
    // False once the user pressed Cancel (or Escape) on the wait form.
    virtual bool WaitContinue() { return true; }
    virtual void EndWait() {}
    virtual void PromptInfo(const QString& message) { (void)message; }
    virtual void Raise(int event, QVariantList& arguments) { (void)event, (void)arguments; }
    // The grid gets a new table (headers and the source of its rows).
    virtual void ShowTable(const std::shared_ptr<const ResultsGridSource>& source, const QStringList& headers)
    {
        (void)source, (void)headers;
    }
    // Labels, matrix, frames, statistics panel or commands changed.
    virtual void StateChanged() {}
    virtual void SetClipboardText(const QString& text) { (void)text; }
    // Lets pending window messages run.
    virtual void ProcessEvents() {}
    // Chart mode: the charts draw the results of the selected data set.
    virtual void DrawCharts() {}
    // The engine's part of a test: it tells the share of the run's records
    // read (0 to 1) while it reads them, before any is tested (from the
    // threads that read, one call at a time), then the records processed so
    // far, and asks whether to go on.
    using TestWork = std::function<void(const std::function<void(double readShare)>& reading,
                                        const std::function<void(long processed)>& progress,
                                        const std::function<bool()>& goOn)>;
    // Runs `work` and returns when it has ended. The widget runs it on
    // another thread while the window keeps turning, its wait form's bar
    // following the reading and then the count, its Cancel answering goOn;
    // by default it runs here, through UpdateReading, UpdateWait and
    // WaitContinue.
    virtual void RunTest(const TestWork& work)
    {
        work([this](double share) { UpdateReading(share); }, [this](long processed) { UpdateWait(processed); },
             [this] { return WaitContinue(); });
    }
    // The share of the records read before a test (see TestWork).
    virtual void UpdateReading(double share) { (void)share; }
    // Work on the table's records (ordering them, forming the text of a
    // copy): it tells the share done, asks whether to go on and answers
    // false when it stopped. It touches nothing the window's thread uses
    // meanwhile, so the widget runs the work of many records off the
    // window's thread behind the wait form, whose Cancel says no; by
    // default it runs here.
    using TableWork = std::function<bool(const work::ProgressCallback& progress, const work::ContinueCallback& goOn)>;
    virtual bool RunTableWork(const QString& caption, long records, const TableWork& work)
    {
        (void)caption, (void)records;
        return work({}, {});
    }
};

// One statistics label of the panel: its caption and its binding to the
// run parameter "results_status#" + Tag (DataField the parameter type).
struct StatLabel {
    QString Caption = QStringLiteral(" --");
    QString Tag;
    long DataField = 0;
    bool Visible = true;
};

// The statistics panel's label as the formatters drive it.
struct MarkupState final : IMarkupLabel {
    int Height = 0;
    QString Caption;
    void SetHeight(int twips) override { Height = twips; }
    void SetCaption(const QString& caption) override { Caption = caption; }
};

// One item of a sort menu of the grid.
struct SortItem {
    QString Caption;
    long Code = 0;
    bool Checked = false;
    bool Visible = true;
};

// The Results panel without widgets: tests the current model on the
// training or the validation set through the engine bridge, keeps the
// per-record results, labels, confusion matrix and statistics panel, stores
// the results status in the run, sorts, copies and writes results files.
class ResultsPresenter final : public IResultsTestingSink {
public:
    explicit ResultsPresenter(IResultsView* view = nullptr);
    ~ResultsPresenter() override;

    void SetView(IResultsView* view) { m_view = view; }

    // Frame ---------------------------------------------------------------
    void InitPanel(const std::shared_ptr<IRun>& run);
    // Restore as the host calls it; answers false when a step failed.
    bool Restore(const std::shared_ptr<IRun>& run, const QString& status);
    void Clear();
    bool Initialized() const { return m_initialized; }
    void SetInitialized(bool value) { m_initialized = value; }
    void NewRun() { m_initialized = false; }
    bool SuspendEvents() const { return m_suspendCount > 0; }
    void SetSuspendEvents(bool value);
    void ProcessCommand(long id);
    void NumberOfSamplesChanged(long dataSet, long count);
    void ProblemCategoryChanged(long category);
    bool MoreEnabled() const { return m_moreEnabled; }
    QString Context() const;
    // The panel was hidden: it lets go of the run until the next Restore.
    void Hidden();
    void Dispose();

    // Layout and modes ----------------------------------------------------
    long Mode() const { return m_mode == resultsmode::kTable ? resultsmode::kTable : resultsmode::kCharts; }
    void SetMode(long mode);
    void SetModeByName(const QString& name);
    long DataSetIndex() const { return m_dataSetIndex; }
    long CurrenDataSet() const { return m_dataSetIndex == resultsset::kTraining ? 1 : 2; }
    void SelectDataSet(long dataSet);
    // The user chose a data-set option or a mode option, or Refresh.
    void DataSetClicked(long dataSet);
    void ModeClicked(long mode);
    void RefreshClicked();
    void ModelSelectorChanged();
    bool HasValidationSet() const;
    void SetDefaultPointsPerPage();
    long PointsPerPage() const;
    void SetPointsPerPage(long value);
    long PointsMenuIndex() const;
    void SetPointsMenuIndex(long value);

    // Computation ---------------------------------------------------------
    // Raises MrvnError 45000 when the computation failed.
    void ComputeResults();
    void CalcUpdateScreen(long recordId, double target, double value, double rawModel, long calcError,
                          long& keepGoing) override;
    void CalcEnd(std::span<const double> statistics) override;
    // Draws the results in the table (in the order of the sort menu) or the
    // charts. A sort the user stopped leaves the results in their order of
    // arrival, "Show Unsorted" checked.
    void ShowResults();
    void StoreModelValues();
    // After a whole test of the model on the set without calculation
    // errors: the favourite statistic and the error count of the set, and
    // the model's figures of the set are of the present data.
    void StoreTestedFigures(IModel& model, long set);
    void ReadRecordCount();
    void ReadResultSettings();
    void DimensionResults();

    long RecordCount() const { return m_recordCount; }
    long ProcessedCount() const { return m_processedCount; }
    long ProgressStep() const { return m_progressStep; }
    const std::vector<ResultRecord>& Results() const { return *m_results; }
    // The same records, held: work off the window's thread reads them while
    // a new test may replace the presenter's.
    std::shared_ptr<const std::vector<ResultRecord>> HeldResults() const { return m_results; }
    const std::vector<ResultRecord>& SortedResults() const;
    const std::vector<double>& Statistics() const { return m_statistics; }
    bool HasErrors() const { return m_hasErrors; }
    bool Computing() const { return m_computing; }
    IRun* Run() const { return m_run.get(); }
    const std::shared_ptr<IRun>& RunObject() const { return m_run; }

    // Statistics and their storage ----------------------------------------
    void ArrangeStatisticsLabels();
    void SaveResultsStatus();
    void LoadResultsStatus();
    void PersistResults();
    const StatLabel& Stat(int index) const { return m_stats.at(std::size_t(index)); }
    const QString& StatName(int index) const { return m_statNames.at(std::size_t(index)); }
    const StatLabel& Hits() const { return m_hits; }
    const StatLabel& TPTN() const { return m_tptn; }
    const StatLabel& FPFN() const { return m_fpfn; }
    const QString& RoundingThresholdText() const { return m_thresholdText; }
    bool ThresholdVisible() const { return m_thresholdVisible; }
    const QString& ExtraStatsCaption() const { return m_extraStats; }
    bool FPFNVisible() const { return m_fpfnVisible; }
    bool ErrorMeasuresFrameVisible() const { return m_frFF; }
    bool ClassificationFrameVisible() const { return m_frClassif; }
    bool ErrorMarkVisible() const { return m_errorMark; }
    const MarkupState& StatsPanel() const { return m_markup; }
    // "Copy Statistics": the formatter text of the run's category.
    void CopyStatistics();
    QString StatisticsText() const;

    // Confusion matrix ----------------------------------------------------
    void ShowConfusionMatrix(long tp, long fn, long fp, long tn);
    void ShowConfusionMatrixPercent();
    void ShowConfusionMatrixCounts();
    void PercentageClicked(bool checked);
    bool ShowInPercent() const { return m_showCMInPercent; }
    bool PercentageEnabled() const { return m_percentEnabled; }
    const QString& ConfusionCell(int index) const { return m_cells.at(std::size_t(index)); }
    const QString& ConfusionMatrixText() const { return m_matrixText; }
    void CopyConfusionMatrix();

    // Grid events and sorting ---------------------------------------------
    // The sort menu of the category as the grid's right-click shows it.
    std::vector<SortItem>& OpenSortMenu();
    // Orders the table by the menu's entry; a sort the user stopped leaves
    // the table and the menu as they were.
    void SortClicked(int index);
    long DisplayKind() const;
    bool CommandsEnabled() const { return m_commandsEnabled; }

    // Files, clipboard, copies ---------------------------------------------
    // The results table in the grid's order (the "Copy Table" text).
    QString TableText() const;
    // "Copy Table": the table's text formed through the view's table work,
    // then put on the clipboard; nothing is copied when the user stopped it.
    // The column copies below go the same way.
    // The results file text: arrival order.
    QString FileText() const;
    // Writes the results file through a temporary file in the same folder,
    // renamed over the target only when complete; false (with the reason)
    // leaves an existing file as it was.
    bool SaveResults(const QString& path, QString& error) const;
    void CopyTable();
    // The column copies of the grid's menu, by the menu item's name
    // ("mnuCopyTarget", "mnuCopyMatch", ...); false for an unknown name.
    bool CopyColumns(const QString& command);

    // Logistic regression ----------------------------------------------------
    // The analysis window: shown with the run and the row selections the
    // run had before "More..." made them plain; true when the user closed
    // it with a result, false when cancelled.
    using AnalysisWindow =
        std::function<bool(const std::shared_ptr<IRun>& run, long trainingSelection, long validationSelection)>;
    // "More...": prepares the run, shows the window, and puts the row
    // selections back on every path (and the current model when the window
    // was cancelled). Answers the model number current afterwards, or -1
    // when a step failed (reported).
    long ShowLogisticAnalysis(const AnalysisWindow& window);

    // Bound state ------------------------------------------------------------
    // The code of the selected entry of the chart list.
    long ChartKind() const { return m_chartKind; }
    void SetChartKind(long code) { m_chartKind = code; }
    // The user chose a chart: it is drawn from the results at hand and kept
    // with the run. The tapestry shows at most its page limit of records.
    void ChooseChartKind(long code);
    long ResultsToShow() const { return m_resultsToShow; }
    void SetResultsToShow(long value) { m_resultsToShow = value; }
    // The first record of a chart page (from 1), as the scroll bar says.
    long ScrollPosition() const { return m_scrollPosition; }
    void SetScrollPosition(long position) { m_scrollPosition = std::max<long>(1, position); }
    QString LastStatusText() const { return m_lastStatus; }
    QString LastModeText() const { return m_lastMode; }

private:
    struct Bound;
    std::vector<Bound> BoundControls();
    void SetBindingPrefix(const QString& prefix);
    void DisableCommands();
    void EnableCommands();
    // False when the user stopped the table's sort: nothing was drawn.
    bool DrawResults(bool& notDrawn, bool& hasErrors);
    // ShowResults without the fallback: false when the sort was stopped.
    bool ShowInOrder();
    // Table work through the view (here without one); false when stopped.
    bool RunTableWork(const QString& caption, long records, const IResultsView::TableWork& work);
    void SetAllStats(const QString& caption);
    void UpdateConfusionCells();
    void Raise(int event, QVariantList arguments = {});
    void Changed();
    long Category() const;
    void DefaultChartKind();
    std::vector<SortItem>& SortMenuOfCategory();
    const std::vector<SortItem>& SortMenuOfCategory() const;
    void PrepareSorted() const;
    void PromptInfo(const QString& message);
    // What the panel shows of the selected data set: its option, records,
    // labels, matrix and statistics, and the binding names of its labels.
    struct ShownFigures;
    ShownFigures TakeShown() const;
    void PutBack(ShownFigures shown);
    // The test of ComputeResults. With `before` given (the figures shown
    // before the data-set option changed), a test the user stopped puts
    // them back, the option with them, and leaves the run as it was: false
    // then, true otherwise.
    bool Compute(const ShownFigures* before);
    // The user chose the other data set: tested, or left as it was when he
    // stopped the test.
    bool SwitchDataSet(long dataSet);
    // The engine's part of a test through the view's RunTest; the records
    // arrive in a new results array, which replaces the shown one when the
    // engine has ended.
    void TestThroughView(const std::function<void(const work::ContinueCallback&)>& engineWork);

    // A test under way: what the engine's thread fills and asks.
    struct Filling {
        std::shared_ptr<std::vector<ResultRecord>> Records;
        long Processed = 0;
        std::function<void(long)> Progress;
        std::function<bool()> GoOn;
        // The reading of the records before the test: told by the threads
        // that read, one at a time.
        std::function<void(double)> Reading;
        std::int64_t ToRead = 0;
        std::int64_t Read = 0;
        std::mutex ReadMutex;
    };
    // The engine read `rows` more records (on a thread that reads).
    void RowsRead(std::int64_t rows);

    IResultsView* m_view;
    std::shared_ptr<IRun> m_run;
    std::shared_ptr<IDataSet> m_dataSet;

    bool m_initialized = false;
    int m_suspendCount = 0;
    long m_mode = resultsmode::kTable;
    long m_dataSetIndex = resultsset::kTraining;
    bool m_moreEnabled = false;
    bool m_commandsEnabled = true;
    bool m_computing = false;

    long m_recordCount = 0;
    long m_processedCount = 0;
    long m_progressStep = 1;
    // Set while the engine tests; touched by the engine's thread only.
    Filling* m_filling = nullptr;
    bool m_showWait = false;
    bool m_stopped = false;
    // Set while a change of the data-set option is tested: a stop puts the
    // figures shown before back, so the test writes nothing into the run.
    bool m_switching = false;
    // Shared with the grid while it shows them in the order of arrival.
    std::shared_ptr<std::vector<ResultRecord>> m_results = std::make_shared<std::vector<ResultRecord>>();
    std::vector<std::int32_t> m_recordIds; // of the tested set's records, by the engine's record number
    mutable std::shared_ptr<std::vector<ResultRecord>> m_sorted;
    bool m_resultsDimensioned = false;
    bool m_hasErrors = false;
    std::vector<double> m_statistics;
    long m_fitnessFunction = 0;
    long m_terminalCount = 0;
    bool m_isLogistic = false;
    double m_slope = 0, m_intercept = 0, m_threshold = 0;

    std::array<long, 2> m_pointsPerPage{0, 0};
    std::array<long, 2> m_pointsMenuIndex{-1, -1};

    std::array<StatLabel, 23> m_stats;
    std::array<QString, 23> m_statNames;
    StatLabel m_hits, m_tptn, m_fpfn;
    QString m_thresholdText = QStringLiteral(" --");
    bool m_thresholdVisible = false;
    QString m_extraStats;
    bool m_fpfnVisible = false;
    bool m_frFF = true, m_frClassif = false, m_errorMark = false;
    MarkupState m_markup;
    std::shared_ptr<ResultsCLStatsFormatter> m_clFormatter;
    std::shared_ptr<ResultsLSStatsFormatter> m_lsFormatter;
    std::shared_ptr<ResultsFFStatsFormatter> m_ffFormatter;

    std::array<long, 4> m_confusionCounts{0, 0, 0, 0};
    std::array<QString, 4> m_cells{QStringLiteral(" --"), QStringLiteral(" --"), QStringLiteral(" --"),
                                   QStringLiteral(" --")};
    bool m_showCMInPercent = false;
    bool m_percentEnabled = false;
    QString m_matrixText;

    std::vector<SortItem> m_sortBy;
    std::vector<SortItem> m_sortByClass;

    // Bound controls other than the labels.
    QString m_lastStatus = QStringLiteral("1");
    QString m_lastMode = QStringLiteral("0");
    long m_chartKind = -1;
    long m_resultsToShow = 0;
    long m_scrollPosition = 1;
    QString m_tagLastStatus = QStringLiteral("LastStatus");
    QString m_tagLastMode = QStringLiteral("train_LastMode");
    QString m_tagDataMode = QStringLiteral("train_DataMode");
    QString m_tagResultsToShow = QStringLiteral("train_ResultsToShow");
    QString m_tagShowInPercent = QStringLiteral("ShowCFinPercentages");
};

} // namespace results
