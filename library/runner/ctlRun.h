#pragma once
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "library/runner/RunChartsPresenter.h"
#include "library/runner/RunPresenter.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ILeftChartCompanion;
class IChartAdapter;

namespace charts {
class BlockPanel;
class ClScatterPlotControl;
class CurveFittingControl;
class RocChartControl;
class ScatterPlotControl;
class StackedDistributionControl;
} // namespace charts

namespace chartsui {
class ChartWrapper;
class ModelSelector;
class ClScatterPlotAdapter;
class CurveFittingRunChart;
class ResidualPlotRunAdapter;
class RocRunChart;
class RunDynamicsChart;
class RunSizesChartAdapter;
class RunChartFitnessValues;
class RunChartSizesValues;
class RunFitnessHistogram;
class RunGeneSizesAdapter;
class RunSizesHistogram;
class ScatterPlotRunChart;
class StackedDistrAdapter;
} // namespace chartsui

namespace runner {

// The Run panel of a run window: START, Continue, Simplify, Complexify and
// STOP, the stop inputs, the live statistics and charts of the running
// evolution. The driver is RunPresenter; this widget shows its labels, feeds
// its charts and hands it the clicks.
class ctlRun final : public QWidget,
                     public IPanel,
                     public IConstructor,
                     public IDisposable,
                     public IContextHelp,
                     public IRunView,
                     public IRunCharts {
    Q_OBJECT
public:
    explicit ctlRun(QWidget* parent = nullptr, std::shared_ptr<IEvolutionEngine> engine = RealEngine());
    ~ctlRun() override;

    // The shortest time between two drawings of a chart during a run (the
    // charts get every generation; the screen shows the newest of them).
    static constexpr int kLiveChartFrameMs = RunPresenter::kLiveFrameMs;

    RunPresenter& Presenter() { return *m_presenter; }
    RunChartsPresenter& ChartData() { return *m_chartData; }
    // The control of a name ("cmdStart", "lblVal(1)", "cmbStopCondition", ...).
    QWidget* Control(const QString& name) const;
    // The item of a chart or confusion-matrix menu by name
    // ("mnuCurveFittingShowLegend", "mnuCopyConfusionMatrix", ...).
    QAction* MenuItem(const QString& name) const;
    // The menu a right-button press on a control opens; nothing for the
    // others. The menu's items are brought up to date first.
    QMenu* MenuFor(QWidget* control);
    chartsui::ChartWrapper* FitnessChart() const { return m_fitnessHost; }
    chartsui::ChartWrapper* SizesChart() const { return m_sizesHost; }
    chartsui::ChartWrapper* LeftChart(long code) const;
    chartsui::ChartWrapper* PopulationChart() const;
    charts::CurveFittingControl* CurveChart() const { return m_curve; }
    // The code of the selected left and right chart; 0 when none.
    long SelectedLeftChart() const;
    long SelectedRightChart() const;
    // The shown control of the right chart area.
    QWidget* ShownRightChart() const;
    bool LegendShown() const { return m_chartData->LegendShown(); }
    bool MarkersShown() const { return m_chartData->MarkersShown(); }
    // Whether the current model's curve waits for the panel to be shown.
    bool CurveStale() const { return m_curveStale; }
    // The validation progress window while one is shown.
    QProgressDialog* ValidationWindow() const { return m_validation; }

    // IPanel
    QString FeatureName() const override { return QStringLiteral("Run"); }
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IDisposable
    void Dispose(bool isDisposing) override;
    // IContextHelp: the stop inputs, the charts shown and the statistics, each
    // value percent-encoded.
    QString Context() const override;

    // IRunView
    void Inform(const QString& text, bool error) override;
    void Raise(int event, QVariantList& arguments) override;
    void Refreshed() override { ShowState(); }
    // Takes the presenter's messages in tests instead of a message box.
    std::function<void(const QString& text, bool error)> InformHook;

    // IRunCharts
    void PrepareRun(long category, double maxFitness, long maxSize, bool fresh) override;
    void AddGeneration(double best, double average, double fraction, double averageSize, double bestSize) override;
    void ShowLive(const LiveSnapshot& snapshot) override;
    QString SaveState(const char* key) override;
    void RestoreState(const char* key, const QString& text) override;
    void ShowCurrentModel() override;

    // Notifications from the host, by name.
    Q_INVOKABLE void DataSetSizeChanged();
    Q_INVOKABLE void SamplingChanged(const QVariant&);
    Q_INVOKABLE void ConsistencyBroken();
    Q_INVOKABLE void ProblemCategoryChanged(const QVariant&);
    Q_INVOKABLE void CurrentModelChanged();
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The narrowest a chart of the panel gets: small enough that the panel
    // fits a window 853 pixels wide beside the run tree.
    static constexpr int kChartMinimumWidth = 176;
    // The statistics frame's margins at its sides, and the room between a
    // chart list and its "<<" and ">>".
    static constexpr int kStatsSideMargin = 6;
    // The room between two rows of the statistics frame.
    static constexpr int kStatsRowSpacing = 3;
    static constexpr int kNavigationSpacing = 2;
    void Build();
    void BuildCharts();
    void BuildMenus();
    QAction* AddItem(QMenu* menu, const char* name, const char* caption, bool checkable = false, bool checked = false);
    QAction* AddSeparator(QMenu* menu, const char* name, bool visible = true);
    void FillLists();
    void InitializeCharts();
    void InitializeLeftCharts();
    void InitializeRightCharts();
    void InitializeTapestry();
    void ToggleRightCharts(long code);
    void ToggleLeftCharts(long code, bool reselect);
    void ApplyRightChart();
    void AnnounceLeftChart();
    void UpdateChartsNavigation();
    void RefreshNavigationLabels();
    void Navigate(QComboBox* list, int step);
    void SetShowLegend(bool show);
    void SetShowMarkers(bool show);
    void ApplyCutoffPoint();
    void ApplyMisclassifications();
    void UpdateMisclassifications(double threshold);
    void ApplyCurveSetup(const CurveSetup& setup);
    void SetRightChartsRange();
    // Draws the right chart from the data the chart presenter arranged.
    void FeedRightChart(const RightChartData& data);
    bool DrawTargetOnly();
    // The current model's curve; at the end of a series from the outputs the
    // engine left with a model it has just made, when it can.
    void DrawModelCurve(bool atSeriesEnd = false);
    // The current model's read-outs; the right chart at once or, at the end
    // of a series, in a later event-loop turn.
    void ShowCurrentModelParts(bool curveLater);
    void ClearRightCharts(bool hasModels);
    void RedrawLastCurve();
    void RedrawRightChart(bool atSeriesEnd = false);
    // Whether the panel is out of sight in its run window (another panel
    // is shown); a panel without a parent is always in sight.
    bool OutOfSight() const;
    // A curve left stale while the panel was out of sight is drawn once the
    // panel is in sight again.
    void DrawStaleCurveWhenInSight();
    void UpdateRightChart();
    void ResetRightChart();
    void PrepareRunCharts();
    // The figures of the statistics frame change while a run goes on and
    // the best-of-run ones come at its end: every figure takes the room of
    // the widest of the run's category beforehand, so that the frame and the
    // charts beside it never move.
    void ReserveBestOfRunRoom(long category);
    // The best-of-run validation figures beside the training ones while the
    // body has room for both beside the charts, else under them.
    void PlaceBestOfRun();
    void ShowModelStats();
    void ShowModelProgramSizes(const ModelReadout& model);
    void ShowProgramSize(long total);
    void UpdateConfusionMatrix();
    void ShowConfusionMatrix(std::optional<std::array<long, 4>> counts, bool stale = false);
    void CopyConfusionMatrix();
    void SaveChartSelections();
    void NotifySettingsChanged();
    void OpenMenu(QMenu* menu, const QPoint& at);
    void AnimateStatus(const QString& text);
    void PlaceModelSelector();
    void PlaceInputs();
    void ShowValidationProgress();
    bool UpdateCharts() const;
    bool IsRunning() const;
    void FillStopConditions();
    void ShowInputs();
    void ShowState();
    QLabel* AddLabel(const QString& name, const QString& text = {});

    std::unique_ptr<RunPresenter> m_presenter;
    std::unique_ptr<RunChartsPresenter> m_chartData;
    std::map<QString, QWidget*> m_controls;
    QPushButton* m_start = nullptr;
    QPushButton* m_continue = nullptr;
    QPushButton* m_simplify = nullptr;
    QPushButton* m_complexify = nullptr;
    QPushButton* m_stop = nullptr;
    QComboBox* m_condition = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_runs = nullptr;
    QCheckBox* m_updateCharts = nullptr;
    QFrame* m_stats = nullptr;
    QGridLayout* m_statsGrid = nullptr;
    // The room of a figure of the statistics frame (ReserveBestOfRunRoom).
    int m_figureRoom = 0;
    // The best of run: the first row of its table in the frame, its column
    // titles, figures and the row titles of the validation figures when
    // they stand under the training ones.
    int m_bestRow = 0;
    QLabel* m_bestHeadings[2] = {};
    QLabel* m_bestTrain[3] = {};
    QLabel* m_bestTest[3] = {};
    QLabel* m_bestTestTitles[3] = {};
    bool m_bestStacked = false;
    bool m_bestPlaced = false;
    // The statistics and charts side by side, and the column of the charts.
    QHBoxLayout* m_bodyRow = nullptr;
    QVBoxLayout* m_chartColumn = nullptr;
    // The row of buttons, and the rows that scroll under it.
    QHBoxLayout* m_buttonRow = nullptr;
    QVBoxLayout* m_scrolledRows = nullptr;
    // The stop condition and the runs: one row, or two in a narrow window.
    QBoxLayout* m_inputsRow = nullptr;
    chartsui::ChartWrapper* m_fitnessHost = nullptr;
    chartsui::ChartWrapper* m_sizesHost = nullptr;
    std::unique_ptr<chartsui::RunDynamicsChart> m_dynamics;
    std::unique_ptr<chartsui::RunSizesChartAdapter> m_sizes;
    // The left charts by code, all at one place, one shown.
    QComboBox* m_leftList = nullptr;
    QComboBox* m_rightList = nullptr;
    QLabel* m_nav[4] = {}; // left "<<", left ">>", right "<<", right ">>"
    std::map<long, chartsui::ChartWrapper*> m_leftHosts;
    std::map<long, ILeftChartCompanion*> m_companions;
    std::unique_ptr<chartsui::RunChartFitnessValues> m_allFitnesses;
    std::unique_ptr<chartsui::RunChartSizesValues> m_allSizes;
    std::unique_ptr<chartsui::RunGeneSizesAdapter> m_geneSizes;
    std::unique_ptr<chartsui::RunSizesHistogram> m_sizesHistogram;
    std::unique_ptr<chartsui::RunFitnessHistogram> m_fitnessHistogram;
    // Draws the left charts the population kept by the chart presenter is
    // due for: all of them, or only the shown one.
    void DrawPendingLeftCharts(bool all);
    // The frame interval of every chart of the panel (live runs take longer).
    void SetChartsFrameInterval(int milliseconds);
    // The right charts, all at one place, one shown.
    charts::CurveFittingControl* m_curve = nullptr;
    charts::ScatterPlotControl* m_scatter = nullptr;
    charts::ScatterPlotControl* m_residual = nullptr;
    charts::RocChartControl* m_roc = nullptr;
    charts::ClScatterPlotControl* m_clScatter = nullptr;
    charts::StackedDistributionControl* m_stacked = nullptr;
    charts::BlockPanel* m_negatives = nullptr;
    charts::BlockPanel* m_positives = nullptr;
    QWidget* m_tapestry = nullptr;
    std::unique_ptr<chartsui::CurveFittingRunChart> m_curveAdapter;
    std::unique_ptr<chartsui::ScatterPlotRunChart> m_scatterAdapter;
    std::unique_ptr<chartsui::ResidualPlotRunAdapter> m_residualAdapter;
    std::unique_ptr<chartsui::RocRunChart> m_rocAdapter;
    std::unique_ptr<chartsui::ClScatterPlotAdapter> m_clAdapter;
    std::unique_ptr<chartsui::StackedDistrAdapter> m_stackedAdapter;
    // Always shown.
    class UsagePanel* m_usage = nullptr;
    class UsageArea* m_usageArea = nullptr;
    QProgressBar* m_progLength = nullptr;
    QCheckBox* m_percent = nullptr;
    QProgressDialog* m_validation = nullptr;
    chartsui::ModelSelector* m_selector = nullptr;
    // The menus and their items by name.
    std::map<QString, QAction*> m_items;
    QMenu* m_chartMenu = nullptr;
    QMenu* m_clScatterMenu = nullptr;
    QMenu* m_curveMenu = nullptr;
    QMenu* m_stackedMenu = nullptr;
    QMenu* m_sizesMenu = nullptr;
    QMenu* m_dynamicsMenu = nullptr;
    QMenu* m_leftMenu = nullptr;
    QMenu* m_confusionMenu = nullptr;
    // The newest request to draw the current model's curve in a later turn.
    std::uint64_t m_curveRequests = 0;
    // The current model changed while the panel was out of sight: its curve
    // is drawn when the panel is shown.
    bool m_curveStale = false;
    // The status text shown or being animated away.
    QString m_statusText;
    // The panel fills its controls: their signals are not the user's.
    bool m_showing = false;
    // Whether the last ShowState saw a run (the navigation follows a change).
    bool m_wasRunning = false;
};

} // namespace runner
