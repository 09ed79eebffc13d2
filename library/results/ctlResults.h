#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"
#include "library/results/ResultsCharts.h"
#include "library/results/ResultsPresenter.h"
#include "platform/controls/DataGridHelper.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class IChartAdapter;
class QAction;
class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStackedWidget;

namespace charts {
class BlockPanel;
class ClScatterPlotControl;
class CurveFittingControl;
class RocChartControl;
class ScatterPlotControl;
class StackedDistributionControl;
} // namespace charts
namespace chartsui {
class ClScatterPlotAdapter;
class CurveFittingResultsChart;
class ModelSelector;
class ResidualPlotRunAdapter;
class RocRunChart;
class ScatterPlotRunChart;
class StackedDistrAdapter;
} // namespace chartsui
namespace controls {
class MRVNFlexGrid;
} // namespace controls
namespace foundation {
class frmWait;
} // namespace foundation

namespace results {

// The Results panel of a run window: the current model against its targets
// on the training or the validation set, as a table with statistics, the
// confusion matrix of the two-class categories and the statistics panel.
// The driver is ResultsPresenter; this widget shows what it holds and hands
// it the user's clicks.
class ctlResults final : public QWidget,
                         public IPanel,
                         public IConstructor,
                         public IClipboard,
                         public IPrintable,
                         public IContextHelp,
                         public IDisposable,
                         public IResultsView,
                         public controls::IMouseWheelOwner {
    Q_OBJECT
    Q_PROPERTY(bool Initialized READ Initialized WRITE SetInitialized)
public:
    explicit ctlResults(QWidget* parent = nullptr);
    ~ctlResults() override;

    ResultsPresenter& Presenter() { return *m_presenter; }
    // The control of a name ("cmdSave", "lblStats(1)", "dgData", ...).
    QWidget* Control(const QString& name) const;
    controls::MRVNFlexGrid* Grid() const { return m_grid; }
    // The area the results charts are drawn in.
    QWidget* ChartArea() const { return m_chartArea; }
    // The menu the grid's right-click opens (rebuilt at every opening).
    QMenu* GridMenu() const { return m_gridMenu; }
    QMenu* StatsMenu() const { return m_statsMenu; }
    // Where "Save..." writes; the default asks with the Save As dialog.
    std::function<QString()> AskSavePath;

    bool Initialized() const { return m_presenter->Initialized(); }
    void SetInitialized(bool value) { m_presenter->SetInitialized(value); }

    // IPanel
    bool ModelRequired() const override { return true; }
    QString Status() const override { return QString::fromLatin1(resultsview::kLastStatus); }
    QString FeatureName() const override { return QStringLiteral("Results"); }
    bool SuspendEvents() const override { return m_presenter->SuspendEvents(); }
    void SetSuspendEvents(bool value) override { m_presenter->SetSuspendEvents(value); }
    void Clear() override;
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IClipboard
    void Cut() override {}
    void Copy() override;
    void Paste() override {}
    bool Supports(long operation) override;
    QString GetCaption(long operation) override;
    // IPrintable
    bool CanPrint() const override;
    QString PrintCaption() const override { return QStringLiteral("&Print"); }
    void PrintContents(QPrinter* printer) override;
    // IContextHelp
    QString Context() const override { return m_presenter->Context(); }
    // IDisposable
    void Dispose(bool isDisposing) override;

    // IResultsView
    void BeginWait(long maximum, const QString& caption, const QString& counterText) override;
    void UpdateWait(long count) override;
    bool WaitContinue() override;
    void EndWait() override;
    void RunTest(const TestWork& work) override;
    // The share of the wait form's bar that the reading of the run's records
    // takes before a test (the records processed take the rest): reading a
    // record takes several times as long as handing one to the panel.
    static constexpr double kReadingShare = 0.8;
    // How often the wait form's counter is brought up to date during a test.
    static constexpr int kCounterIntervalMs = 30;
    // Work on a table of at least kTableWorkBehindWait records runs off the
    // window's thread behind the application-modal wait form; less at once.
    bool RunTableWork(const QString& caption, long records, const TableWork& work) override;
    static constexpr long kTableWorkBehindWait = 50000;
    void PromptInfo(const QString& message) override;
    void Raise(int event, QVariantList& arguments) override;
    void ShowTable(const std::shared_ptr<const ResultsGridSource>& source, const QStringList& headers) override;
    void StateChanged() override;
    void SetClipboardText(const QString& text) override;
    void ProcessEvents() override;
    void DrawCharts() override;

    // Members the host calls by name.
    Q_INVOKABLE void newRun() { m_presenter->NewRun(); }
    Q_INVOKABLE void ReloadModelIndexes();
    Q_INVOKABLE void NumberOfSamplesChanged(const QVariant& dataSet, const QVariant& count);
    Q_INVOKABLE void ProblemCategoryChanged(const QVariant& category);
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}

    // The commands of the panel, as its buttons and menus run them.
    void SaveClicked();
    void OpenGridMenu(const QPoint& globalPosition);

    // Charts ----------------------------------------------------------------
    // The chart controls by name ("CurveFitting", "ScatterPlot",
    // "ResidualPlot", "StackedDistributionChart", "CLScatterPlot", "rChart",
    // "bpNegatives", "bpPositives"), the chart menus and their items.
    QMenu* ChartMenu() const { return m_chartMenu; }
    QMenu* TapestryMenu() const { return m_tapestryMenu; }
    QAction* MenuItem(const QString& name) const;
    QScrollBar* ChartScrollBar() const { return m_hScroll; }
    // Selects an entry of the chart list as the user does.
    void SelectChart(int index);
    // The chart context menu prepared for the shown chart (popped up at the
    // point unless it is null).
    void ShowChartContextMenu(const QPoint& globalPosition);
    void ShowTapestryMenu(const QPoint& globalPosition, bool positives);
    // "Copy Chart Data" and "Copy Slope && Intercept".
    void CopyChartData();
    void CopySlopeIntercept();
    // The mouse wheel over the grid: a page of rows per notch (at least 10).
    void MouseWheel(long keys, long rotation, long x, long y) override;
    // Points per page from an item of the chart or the tapestry menu.
    void PointsClicked(int index);
    // The logistic-regression analysis window ("More...").
    void MoreClicked();
    // The analysis window "More..." opens; tests put their own in place.
    std::function<bool(const std::shared_ptr<IRun>& run, long trainingSelection, long validationSelection)>
        ShowAnalysis;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The statistics table as it fits the panel's width: its columns of
    // pairs side by side, or folded into half as many in a narrow window.
    void SetStatistics(const QString& markup);
    void FitStatistics();
    // "Wrong:" and its count beside "Correct:" in the second column, or
    // under it in the first.
    void PlaceWrongCount(bool underFirstColumn);
    // The first free row under the first column's figures.
    static constexpr int kWrongRowUnderFirstColumn = 5;
    // The main figures' second pair of columns (names and figures) under
    // the first pair, from this row, in a narrow window; or beside it.
    static constexpr int kFoldedRowOffset = kWrongRowUnderFirstColumn + 1;
    void FoldMainStatistics(bool fold);
    // The width the main figures take, their second pair of columns beside
    // the first or folded under it.
    int MainStatisticsWidth(bool folded) const;
    // Replaces the menu's points entries (named name(0), name(1), ...) with
    // those of m_pointsMenu.
    void ShowPointsActions(QMenu* menu, const QString& name);
    void Build();
    void ShowState();
    void OnGridMouseDown(int button, int shift, float x, float y);
    QLabel* AddLabel(const QString& name, QWidget* parent, const QString& text = {});

    void BuildCharts(QWidget* navigationHost);
    void BuildChartMenus();
    void FillChartList();
    bool DrawChart();
    // The first `count` results in the order of a chart kind, sorted as
    // table work; stopped, in their order of arrival.
    std::shared_ptr<const std::vector<ResultRecord>>
    ChartOrder(long kind, const std::shared_ptr<const std::vector<ResultRecord>>& results, long count);
    bool DrawChartFit(const ResultsCharts::ChartPlan& plan);
    void DrawCurveFit(const std::vector<ResultRecord>& records, long first, long last, bool binomial);
    bool DrawScatterFamily(const ResultsCharts::ChartPlan& plan);
    bool DrawRocChart();
    bool DrawClassScatterPlot(const ResultsCharts::ChartPlan& plan);
    void DrawTapestry(bool threshold);
    void SetUpTapestryPanels();
    void UpdateChartVisibility();
    void UpdateScrollBarVisibility();
    void UpdateChartNavigation();
    void UpdateResultsToShow();
    void ChartKindChanged();
    void ResultsToShowChanged();
    void ReleaseSetCharts();
    void ApplyOption(const char* item);
    ResultsCharts::ChartOptions CurrentOptions() const;
    IChartAdapter* Adapter(ResultsChartControl chart) const;
    // Sets the option groups (chartoption::Group) on the charts.
    void ApplyOptions(unsigned groups);
    void ApplyCutoffPoint();
    void ApplyMisclassifications();
    double CutoffThreshold() const;
    bool Checked(const char* item) const;
    void CopyCharts();
    void PrintCharts(QPrinter* printer);
    long ChartCategory() const;
    ResultsCharts::Page CurrentPage(long records) const;

    std::unique_ptr<ResultsPresenter> m_presenter;
    std::map<QString, QWidget*> m_controls;
    QRadioButton* m_training = nullptr;
    QRadioButton* m_validation = nullptr;
    QRadioButton* m_table = nullptr;
    QRadioButton* m_charts = nullptr;
    QComboBox* m_dataMode = nullptr;
    QComboBox* m_resultsToShow = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_more = nullptr;
    QPushButton* m_save = nullptr;
    QCheckBox* m_percent = nullptr;
    QLabel* m_statsPanel = nullptr;
    QBoxLayout* m_statsAndMatrix = nullptr;
    QWidget* m_bodyView = nullptr;
    QGridLayout* m_mainStats = nullptr;
    bool m_mainStatsFolded = false;
    QString m_statsWide, m_statsFolded;
    int m_statsWideWidth = 0;
    // The least height of the statistics, whatever rows they take.
    int m_statsLeastHeight = 0;
    QLabel* m_errorMark = nullptr;
    chartsui::ModelSelector* m_selector = nullptr;
    controls::MRVNFlexGrid* m_grid = nullptr;
    QWidget* m_chartArea = nullptr;
    QStackedWidget* m_views = nullptr;
    QMenu* m_gridMenu = nullptr;
    QMenu* m_statsMenu = nullptr;
    foundation::frmWait* m_wait = nullptr;
    bool m_updating = false;

    // Charts.
    charts::CurveFittingControl* m_curve = nullptr;
    charts::ScatterPlotControl* m_scatter = nullptr;
    charts::ScatterPlotControl* m_residual = nullptr;
    charts::StackedDistributionControl* m_stacked = nullptr;
    charts::ClScatterPlotControl* m_clScatter = nullptr;
    charts::RocChartControl* m_roc = nullptr;
    QWidget* m_tapestry = nullptr;
    charts::BlockPanel* m_negatives = nullptr;
    charts::BlockPanel* m_positives = nullptr;
    QScrollBar* m_hScroll = nullptr;
    QLabel* m_navPrevious = nullptr;
    QLabel* m_navNext = nullptr;
    QMenu* m_chartMenu = nullptr;
    QMenu* m_tapestryMenu = nullptr;
    std::map<QString, QAction*> m_items;
    PointsMenu m_pointsMenu;
    std::unique_ptr<chartsui::CurveFittingResultsChart> m_curveChart;
    std::unique_ptr<chartsui::ScatterPlotRunChart> m_scatterChart;
    std::unique_ptr<chartsui::ResidualPlotRunAdapter> m_residualChart;
    std::unique_ptr<chartsui::StackedDistrAdapter> m_stackedChart;
    std::unique_ptr<chartsui::RocRunChart> m_rocChart;
    std::unique_ptr<chartsui::ClScatterPlotAdapter> m_classScatterChart;
    // The records of the fit chart in the chart's order: the presenter's
    // own when they are in it already.
    std::shared_ptr<const std::vector<ResultRecord>> m_chartResults;
    ResultsCharts::Page m_chartPage;
    long m_listCategory = -1;
    long m_drawnDataSet = 0;
    bool m_positivesClicked = false;
};

} // namespace results
