// The charts of the run panel: the two chart lists with their navigation,
// the charts' menus, and the drawing of what the chart presenter hands over
// (the live right chart, the read-outs of the current model outside a run).
#include "library/runner/ctlRun.h"

#include "interfaces/IChartAdapter.h"
#include "library/foundation/ComboBoxAPI.h"
#include "interfaces/ILeftChartCompanion.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/ResultsChartAdapters.h"
#include "library/charts/RunChartAdapters.h"
#include "library/charts/RunChartFitnessValues.h"
#include "library/charts/RunChartSizesValues.h"
#include "library/charts/RunChartsHelpers.h"
#include "library/charts/RunFitnessHistogram.h"
#include "library/charts/RunGeneSizesAdapter.h"
#include "library/charts/RunLiveChart.h"
#include "library/charts/RunSizesHistogram.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/Logger.h"
#include "library/runner/RunChartLists.h"
#include "library/runner/UsagePanel.h"
#include "platform/charts/BlockPanel.h"
#include "platform/charts/ClScatterPlotControl.h"
#include "platform/charts/CurveFittingControl.h"
#include "platform/charts/RocChartControl.h"
#include "platform/charts/ScatterPlotControl.h"
#include "platform/charts/StackedDistributionControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>

#include <algorithm>

namespace runner {
namespace {

namespace code = chartcode;

// Starting value for the CreateRandomValues property of the stacked distribution and
// classification scatter adapters. PrepareRunCharts replaces it with the last curve index plus
// one.
constexpr long kRandomValues = 1000;

// The width of long differs between platforms, so chart codes and sizes go into a QVariant as
// qlonglong. The list items are stored through this helper too, and findData must be given the
// same form to match them.
QVariant Long(long value) { return QVariant::fromValue(static_cast<qlonglong>(value)); }

// Calls one step of the panel; a failing step leaves the rest going.
template <typename F>
void Quietly(F&& step)
{
    // Exceptions derived from std::exception are logged and swallowed; anything else still reaches
    // the caller. The logger reads the exception in flight, so it has to be called from inside the
    // handler.
    try {
        step();
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("ctlRunCharts::Quietly"));
    }
}

// An empty list, or one being cleared, has index -1 and yields 0, the code the panel uses for no
// selection.
long ListCode(const QComboBox* list) { return list->currentIndex() < 0 ? 0 : list->currentData().toLongLong(); }

} // namespace

// ---- construction --------------------------------------------------------

void ctlRun::BuildCharts()
{
    // Makes a chart wrapper and files it in m_controls under its object name, so both spellings of
    // the name stay the same. The map holds a plain pointer and does not own the widget.
    auto host = [&](const QString& name) {
        auto* h = new chartsui::ChartWrapper;
        h->setObjectName(name);
        h->setMinimumSize(kChartMinimumWidth, 140);
        m_controls[name] = h;
        return h;
    };
    m_fitnessHost = host(QStringLiteral("rtDynamics"));
    // The adapter is a separate object that draws into the wrapper it gets in Init, so the wrapper
    // has to exist first. BuildMenus later takes the raw pointers of m_dynamics and m_sizes, so
    // both must be created before it runs.
    m_dynamics = std::make_unique<chartsui::RunDynamicsChart>();
    m_dynamics->Init(m_fitnessHost);
    m_sizesHost = host(QStringLiteral("rtSizes"));
    m_sizes = std::make_unique<chartsui::RunSizesChartAdapter>();
    m_sizes->Init(m_sizesHost);

    // The left charts and their companions.
    for (const ChartItem& item : RunChartLists::LeftCharts().Items)
        m_leftHosts[item.Code] = host(QStringLiteral("chartHist(%1)").arg(item.Code));
    // The hosts come from the loop above. operator[] would insert a null host for a code that
    // LeftCharts() does not list, so the five codes used here must stay in that list.
    m_geneSizes = std::make_unique<chartsui::RunGeneSizesAdapter>();
    m_geneSizes->Init(m_leftHosts[code::kSubProgramSizes]);
    m_sizesHistogram = std::make_unique<chartsui::RunSizesHistogram>();
    m_sizesHistogram->Init(m_leftHosts[code::kSizeDistribution]);
    m_fitnessHistogram = std::make_unique<chartsui::RunFitnessHistogram>();
    m_fitnessHistogram->Init(m_leftHosts[code::kFitnessDistribution]);
    m_allFitnesses = std::make_unique<chartsui::RunChartFitnessValues>();
    m_allFitnesses->Init(m_leftHosts[code::kAllFitnesses]);
    m_allSizes = std::make_unique<chartsui::RunChartSizesValues>();
    m_allSizes->Init(m_leftHosts[code::kAllSizes]);
    // Plain pointers to the objects owned by the unique_ptr members above. InitializeLeftCharts
    // and the Show Labels handler index this map with the same five codes and use the result
    // unchecked, so a code removed here must be removed there too.
    m_companions = {{code::kSubProgramSizes, m_geneSizes.get()},
                    {code::kSizeDistribution, m_sizesHistogram.get()},
                    {code::kFitnessDistribution, m_fitnessHistogram.get()},
                    {code::kAllFitnesses, m_allFitnesses.get()},
                    {code::kAllSizes, m_allSizes.get()}};

    // The right charts.
    auto name = [&](QWidget* w, const char* n) {
        w->setObjectName(QLatin1String(n));
        w->setMinimumSize(kChartMinimumWidth, 140);
        m_controls[QLatin1String(n)] = w;
    };
    m_curve = new charts::CurveFittingControl;
    name(m_curve, "rtCurveFitting");
    m_scatter = new charts::ScatterPlotControl;
    name(m_scatter, "ScatterPlot");
    m_residual = new charts::ScatterPlotControl;
    name(m_residual, "ResidualPlot");
    m_roc = new charts::RocChartControl;
    name(m_roc, "RocChart");
    m_clScatter = new charts::ClScatterPlotControl;
    name(m_clScatter, "CLScatterPlot");
    m_stacked = new charts::StackedDistributionControl;
    name(m_stacked, "StackedDistributionChart");
    // The tapestry is a bare container for two block panels. It has an object name but no entry in
    // m_controls; its two halves are the registered controls.
    m_tapestry = new QWidget;
    m_tapestry->setObjectName(QStringLiteral("Tapestry"));
    m_negatives = new charts::BlockPanel;
    name(m_negatives, "bpNegatives");
    m_positives = new charts::BlockPanel;
    name(m_positives, "bpPositives");
    // Side by side, the two halves of the tapestry together are as narrow
    // as any other chart of the column.
    for (QWidget* half : {static_cast<QWidget*>(m_negatives), static_cast<QWidget*>(m_positives)})
        half->setMinimumWidth(96);
    // The layout makes both halves children of the container, so showing or hiding m_tapestry is
    // enough to switch the pair. The loop above has already lowered each half from 176 to 96
    // pixels, or the pair would ask for at least 352.
    auto* tapestry = new QHBoxLayout(m_tapestry);
    tapestry->setContentsMargins(0, 0, 0, 0);
    tapestry->addWidget(m_negatives);
    tapestry->addWidget(m_positives);
    // The adapter of m_clScatter is missing from this group because its class depends on the
    // problem category. InitializeRightCharts creates it once there is a run, and until then
    // m_clAdapter is null, which its users check.
    m_curveAdapter = std::make_unique<chartsui::CurveFittingRunChart>();
    m_curveAdapter->Init(m_curve);
    m_scatterAdapter = std::make_unique<chartsui::ScatterPlotRunChart>();
    m_scatterAdapter->Init(m_scatter);
    m_scatterAdapter->SetProperty(QStringLiteral("Run"), 0);
    m_residualAdapter = std::make_unique<chartsui::ResidualPlotRunAdapter>();
    m_residualAdapter->Init(m_residual);
    m_residualAdapter->SetProperty(QStringLiteral("Run"), 0);
    m_rocAdapter = std::make_unique<chartsui::RocRunChart>();
    m_rocAdapter->Init(m_roc);
    m_stackedAdapter = std::make_unique<chartsui::StackedDistrAdapter>();
    m_stackedAdapter->Init(m_stacked);
    m_stackedAdapter->SetProperty(QStringLiteral("CreateRandomValues"), Long(kRandomValues));

    m_usage = new UsagePanel;
    m_controls[QStringLiteral("bpUsage")] = m_usage;
    m_usage->setMinimumHeight(24);
    m_usageArea = new UsageArea(m_usage);
    m_progLength = new QProgressBar;
    m_progLength->setObjectName(QStringLiteral("chrtProgTotLength"));
    m_progLength->setTextVisible(true);
    m_progLength->setFormat(QStringLiteral("Best Program Size: %v"));
    // A range of 0 to 0 would turn the Qt progress bar into a busy indicator, so it starts with 0
    // to 1 until the run's limits are known.
    m_progLength->setRange(0, 1);
    m_progLength->setValue(0);
    m_controls[QStringLiteral("chrtProgTotLength")] = m_progLength;
    // The option number that comes with the signal is not used; a change in the usage panel just
    // announces that settings changed, and a failure there is logged.
    connect(m_usage, &UsagePanel::SetMenuOptionItem, this,
            [this](long) { Quietly([this] { NotifySettingsChanged(); }); });

    // The two lists and their navigation labels.
    auto list = [&](const char* n) {
        auto* box = new QComboBox;
        box->setObjectName(QLatin1String(n));
        m_controls[QLatin1String(n)] = box;
        return box;
    };
    m_leftList = list("cmbLeftCharts");
    m_rightList = list("cmbRightCharts");
    static const char* const kNavNames[] = {"lblLeftChartsNav(0)", "lblLeftChartsNav(1)", "lblRightChartsNav(0)",
                                            "lblRightChartsNav(1)"};
    // The index carries the meaning: 0 and 1 belong to the left list, 2 and 3 to the right one,
    // even is back and odd is forward. The event filter and RefreshNavigationLabels rely on this
    // order.
    for (int i = 0; i < 4; ++i) {
        m_nav[i] = AddLabel(QLatin1String(kNavNames[i]), i % 2 == 0 ? QStringLiteral("<<") : QStringLiteral(">>"));
        m_nav[i]->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so the presses are picked up in eventFilter.
        m_nav[i]->installEventFilter(this);
    }
    // The selected code is handed to the chart presenter before the suspension check. A selection
    // made by code is therefore recorded as well, while the switching of charts and the
    // announcements are left to selections made by the user.
    connect(m_leftList, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        m_chartData->SelectLeft(ListCode(m_leftList));
        if (SuspendEvents() || m_showing)
            return;
        try {
            // The list already stands on this chart, so no reselection is asked for.
            ToggleLeftCharts(SelectedLeftChart(), false);
            AnnounceLeftChart();
            UpdateChartsNavigation();
            NotifySettingsChanged();
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("ctlRun::BuildCharts"));
        }
    });
    // Works like the handler of the left list: record the code first, then stop if the panel
    // itself made the change. Exceptions are caught here because Qt does not support them leaving
    // a slot.
    connect(m_rightList, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        m_chartData->SelectRight(ListCode(m_rightList));
        if (SuspendEvents() || m_showing)
            return;
        try {
            UpdateChartsNavigation();
            ApplyRightChart();
            // ToggleRightCharts ends by applying the stored marker setting, and this line then
            // applies the menu item's check. With markers stored as off, choosing kTargetModelFit
            // checks the item, draws with markers off, and here turns them on and stores that.
            SetShowMarkers(MenuItem(QStringLiteral("mnuCurveFittingShowMarkers"))->isChecked());
            NotifySettingsChanged();
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("ctlRun::BuildCharts"));
        }
    });

    // Right-button menus.
    BuildMenus();
    // The menu pointer is captured by value, so the menus must have been built before this is
    // used. The lambda is generic because MouseDown is looked up on the concrete class of the
    // control passed in.
    auto opens = [this](auto* control, QMenu* menu) {
        connect(control, &std::remove_pointer_t<decltype(control)>::MouseDown, this,
                [this, control, menu](int button, int, int, int) {
                    // MenuFor is called for its effect as well as its answer: it updates the
                    // menu's items, and a null result keeps the menu closed.
                    if (button == 2)
                        OpenMenu(MenuFor(control) ? menu : nullptr, QCursor::pos());
                });
    };
    opens(m_scatter, m_chartMenu);
    opens(m_residual, m_chartMenu);
    opens(m_clScatter, m_clScatterMenu);
    opens(m_curve, m_curveMenu);
    opens(m_stacked, m_stackedMenu);
    opens(m_sizesHost, m_sizesMenu);
    opens(m_fitnessHost, m_dynamicsMenu);
    // The left charts share one menu. Its handlers find the companion of the selected chart when
    // an item is triggered, so nothing chart-specific is bound here.
    for (auto& [c, h] : m_leftHosts)
        opens(h, m_leftMenu);
}

// Creates an item owned by the menu and files it in m_items by name, which is how the rest of the
// panel reaches it. The map is shared by the menus, so a name used twice would replace the earlier
// entry.
QAction* ctlRun::AddItem(QMenu* menu, const char* name, const char* caption, bool checkable, bool checked)
{
    QString text = QLatin1String(caption);
    QAction* a = menu->addAction(text.replace(QStringLiteral("&&"), QStringLiteral("&&")));
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    a->setChecked(checked);
    m_items[QLatin1String(name)] = a;
    return a;
}

// Separators are filed by name like items, since some have to be hidden later together with the
// item they set apart, as mnuCurveFittingSep03 is.
QAction* ctlRun::AddSeparator(QMenu* menu, const char* name, bool visible)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(QLatin1String(name));
    a->setVisible(visible);
    m_items[QLatin1String(name)] = a;
    return a;
}

// Builds the context menus and connects their items. The chart controls and the adapters made in
// BuildCharts must already exist, because some handlers capture their pointers now. The handlers
// listen to triggered, which setChecked does not emit, so checks can be brought up to date from
// code without running them.
void ctlRun::BuildMenus()
{
    auto menu = [&](const char* n) {
        auto* m = new QMenu(this);
        m->setObjectName(QLatin1String(n));
        return m;
    };
    // Adds a separator and a Print item that both start hidden; the item is still named and
    // connected like the others.
    auto print = [&](QMenu* m, const char* sep, const char* item) {
        AddSeparator(m, sep, false);
        AddItem(m, item, "Print")->setVisible(false);
    };
    // Scatter and residual plots share one menu.
    m_chartMenu = menu("mnuChart");
    AddItem(m_chartMenu, "mnuCopyChartImage", "Copy Chart");
    AddItem(m_chartMenu, "mnuCopyChartData", "Copy Chart Data");
    // Qt reads a single ampersand as the mark of a shortcut letter, so a doubled one is needed to
    // show one in the menu.
    AddItem(m_chartMenu, "mnuCopySlopeIntercept", "Copy Slope && Intercept");
    print(m_chartMenu, "sep", "mnuPrintChart");
    AddSeparator(m_chartMenu, "sep1");
    AddItem(m_chartMenu, "mnuShowLegend", "Show Legend", true, true);
    AddItem(m_chartMenu, "mnuShowLinearRegression", "Show Regression Line", true, true);
    AddItem(m_chartMenu, "mnuShowRegressionEquation", "Show Regression Equation", true, true);
    // Scatter and residual plot share this menu, so the target is worked out when an item is
    // triggered: the adapters of the plots visible at that moment. With neither on screen the list
    // is empty and the action does nothing.
    auto visibleScatters = [this] {
        std::vector<chartsui::ScatterPlotRunChart*> shown;
        if (m_scatter->isVisible())
            shown.push_back(m_scatterAdapter.get());
        if (m_residual->isVisible())
            shown.push_back(m_residualAdapter.get());
        return shown;
    };
    connect(m_items["mnuCopyChartImage"], &QAction::triggered, this, [this, visibleScatters] {
        for (auto* a : visibleScatters())
            a->CopyImage(this, 0);
    });
    connect(m_items["mnuCopyChartData"], &QAction::triggered, this, [visibleScatters] {
        for (auto* a : visibleScatters())
            a->CopyData(0);
    });
    // Differs from Copy Chart Data by the argument alone: 0 copies the data, 1 the slope and
    // intercept.
    connect(m_items["mnuCopySlopeIntercept"], &QAction::triggered, this, [visibleScatters] {
        for (auto* a : visibleScatters())
            a->CopyData(1);
    });
    connect(m_items["mnuPrintChart"], &QAction::triggered, this, [visibleScatters] {
        for (auto* a : visibleScatters())
            a->PrintChart(nullptr);
    });
    connect(m_items["mnuShowLegend"], &QAction::triggered, this, [this](bool on) { SetShowLegend(on); });
    // Both plots get the setting, whichever is shown, so that it still holds after switching
    // between them. The chart presenter does not keep it, unlike the legend.
    connect(m_items["mnuShowLinearRegression"], &QAction::triggered, this, [this](bool on) {
        m_scatterAdapter->SetProperty(QStringLiteral("ShowLinearRegression"), on);
        m_residualAdapter->SetProperty(QStringLiteral("ShowLinearRegression"), on);
    });
    connect(m_items["mnuShowRegressionEquation"], &QAction::triggered, this, [this](bool on) {
        m_scatterAdapter->SetProperty(QStringLiteral("ShowRegressionEquation"), on);
        m_residualAdapter->SetProperty(QStringLiteral("ShowRegressionEquation"), on);
    });

    m_clScatterMenu = menu("mnuClScatter");
    AddItem(m_clScatterMenu, "mnuClScatterCopyChart", "Copy Chart");
    AddItem(m_clScatterMenu, "mnuClScatterCopyChartData", "Copy Chart Data");
    print(m_clScatterMenu, "sep034", "mnuClScatterPrint");
    AddSeparator(m_clScatterMenu, "sep25");
    AddItem(m_clScatterMenu, "mnuClScatterShowLegend", "Show Legend", true, true);
    AddItem(m_clScatterMenu, "mnuClScatterShowCutoffPoint", "Show Cutoff Point", true, true);
    AddItem(m_clScatterMenu, "mnuClScatterUseStarsCircles", "Use Stars && Circles", true, false);
    // m_clAdapter does not exist yet when this is connected. The handlers of this menu therefore
    // read the member at click time and check it, instead of capturing the pointer.
    connect(m_items["mnuClScatterCopyChart"], &QAction::triggered, this, [this] {
        // The menu leaves the screen before the picture is taken.
        m_clScatterMenu->hide();
        QApplication::processEvents();
        if (m_clAdapter)
            m_clAdapter->CopyImage(this, 0);
    });
    connect(m_items["mnuClScatterCopyChartData"], &QAction::triggered, this, [this] {
        if (m_clAdapter)
            m_clAdapter->CopyData(0);
    });
    connect(m_items["mnuClScatterPrint"], &QAction::triggered, this, [this] {
        if (m_clAdapter)
            m_clAdapter->PrintChart(nullptr);
    });
    connect(m_items["mnuClScatterShowLegend"], &QAction::triggered, this, [this](bool on) { SetShowLegend(on); });
    connect(m_items["mnuClScatterShowCutoffPoint"], &QAction::triggered, this, [this](bool on) {
        if (m_clAdapter)
            m_clAdapter->SetProperty(QStringLiteral("ShowCutoffPoint"), on);
    });
    connect(m_items["mnuClScatterUseStarsCircles"], &QAction::triggered, this, [this](bool on) {
        if (m_clAdapter)
            m_clAdapter->SetProperty(QStringLiteral("UseStarsCircles"), on);
        // The choice is stored even without an adapter; InitializeCharts takes it from the
        // presenter to set the check and the control.
        m_chartData->SetStarsCircles(on);
    });

    m_curveMenu = menu("mnuCurveFitting");
    AddItem(m_curveMenu, "mnuCurveFittingCopyChart", "Copy Chart");
    AddItem(m_curveMenu, "mnuCurveFittingCopyChartData", "Copy Chart Data");
    print(m_curveMenu, "mnuCurveFittingSep01", "mnuCurveFittingPrint");
    AddSeparator(m_curveMenu, "mnuCurveFittingSep02");
    AddItem(m_curveMenu, "mnuCurveFittingShowMarkers", "Show Markers", true, true);
    AddItem(m_curveMenu, "mnuCurveFittingShowLegend", "Show Legend", true, true);
    AddSeparator(m_curveMenu, "mnuCurveFittingSep03");
    AddItem(m_curveMenu, "mnuCurveFittingShowCutoffPoint", "Show Cutoff Point", true, true);
    // Starts hidden, and ApplyMisclassifications shows it for the charts and categories that offer
    // it.
    AddItem(m_curveMenu, "mnuCurveFitShowMisclassifications", "Show Misclassifications", true, false)
        ->setVisible(false);
    connect(m_items["mnuCurveFittingCopyChart"], &QAction::triggered, this, [this] { m_curve->CopyImage(); });
    connect(m_items["mnuCurveFittingCopyChartData"], &QAction::triggered, this,
            [this] { m_curveAdapter->CopyData(0); });
    connect(m_items["mnuCurveFittingPrint"], &QAction::triggered, this, [this] { m_curve->PrintChart(nullptr); });
    connect(m_items["mnuCurveFittingShowMarkers"], &QAction::triggered, this, [this](bool on) { SetShowMarkers(on); });
    connect(m_items["mnuCurveFittingShowLegend"], &QAction::triggered, this, [this](bool on) { SetShowLegend(on); });
    // The new check state is not passed on because ApplyCutoffPoint reads it from the item, which
    // Qt has already switched when triggered is emitted.
    connect(m_items["mnuCurveFittingShowCutoffPoint"], &QAction::triggered, this, [this] { ApplyCutoffPoint(); });
    // The setting goes to the presenter first; ApplyMisclassifications then reads the item itself
    // and marks or unmarks the curve.
    connect(m_items["mnuCurveFitShowMisclassifications"], &QAction::triggered, this, [this](bool on) {
        m_chartData->SetShowMisclassifications(on);
        ApplyMisclassifications();
    });

    m_stackedMenu = menu("mnuStackedDistribution");
    AddItem(m_stackedMenu, "mnuStackedDistrCopyChart", "Copy Chart");
    AddItem(m_stackedMenu, "mnuStackedDistrCopyChartData", "Copy Chart Data");
    print(m_stackedMenu, "sep0134", "mnuStackedDistrPrint");
    AddSeparator(m_stackedMenu, "sep125");
    AddItem(m_stackedMenu, "mnuStackedDistrShowLegend", "Show Legend", true, true);
    connect(m_items["mnuStackedDistrCopyChart"], &QAction::triggered, this,
            [this] { m_stackedAdapter->CopyImage(this, 0); });
    connect(m_items["mnuStackedDistrCopyChartData"], &QAction::triggered, this,
            [this] { m_stackedAdapter->CopyData(0); });
    connect(m_items["mnuStackedDistrPrint"], &QAction::triggered, this,
            [this] { m_stackedAdapter->PrintChart(nullptr); });
    connect(m_items["mnuStackedDistrShowLegend"], &QAction::triggered, this, [this](bool on) { SetShowLegend(on); });

    // Builds the same menu for the two live charts, with item names made from a prefix:
    // "mnuSizesChart" gives "mnuSizesChartShowLegend" and so on, the names MenuFor looks up. With
    // shared set, legend and markers are switched for the whole panel; otherwise just for this
    // chart. The chart pointer is captured, so the adapter must not be replaced while the menu
    // lives.
    auto liveMenu = [&](QMenu*& m, const char* menuName, const char* prefix, const char* sepA, const char* sepB,
                        chartsui::RunLiveChart* chart, bool shared) {
        // m refers to the panel's own menu member, so this assignment is what makes the menu known
        // to MenuFor and to the connections in BuildCharts.
        m = menu(menuName);
        const std::string p(prefix);
        AddItem(m, (p + "CopyChart").c_str(), "Copy Chart");
        AddItem(m, (p + "CopyChartData").c_str(), "Copy Chart Data");
        print(m, sepA, (p + "Print").c_str());
        AddSeparator(m, sepB);
        AddItem(m, (p + "ShowMarkers").c_str(), "Show Markers", true, true);
        AddItem(m, (p + "ShowLegend").c_str(), "Show Legend", true, true);
        connect(m_items[QString::fromStdString(p + "CopyChart")], &QAction::triggered, this,
                [this, chart] { chart->CopyImage(this, 0); });
        connect(m_items[QString::fromStdString(p + "CopyChartData")], &QAction::triggered, this,
                [chart] { chart->CopyData(0); });
        connect(m_items[QString::fromStdString(p + "Print")], &QAction::triggered, this,
                [chart] { chart->PrintChart(nullptr); });
        connect(m_items[QString::fromStdString(p + "ShowMarkers")], &QAction::triggered, this,
                [this, chart, shared](bool on) {
                    if (shared)
                        SetShowMarkers(on);
                    else
                        chart->SetProperty(QStringLiteral("ShowMarkers"), on);
                });
        connect(m_items[QString::fromStdString(p + "ShowLegend")], &QAction::triggered, this,
                [this, chart, shared](bool on) {
                    if (shared)
                        SetShowLegend(on);
                    else
                        chart->SetProperty(QStringLiteral("ShowLegend"), on);
                });
    };
    // The sizes chart shares legend and markers with the right charts, in whose area it is shown.
    // The dynamics chart keeps its own.
    liveMenu(m_sizesMenu, "mnuSizesChart", "mnuSizesChart", "sep0348", "sep258", m_sizes.get(), true);
    liveMenu(m_dynamicsMenu, "mnuDynamicsChart", "mnuDynamicsChart", "sep03485", "sep2588", m_dynamics.get(), false);

    m_leftMenu = menu("ctxLeftCharts");
    AddItem(m_leftMenu, "mnuLeftChartsCopy", "Copy Chart");
    AddItem(m_leftMenu, "mnuLeftChartsCopyData", "Copy Chart Data");
    print(m_leftMenu, "sep813", "mnuLeftChartsPrint");
    AddSeparator(m_leftMenu, "sepd583");
    AddItem(m_leftMenu, "mnuLeftChartsShowLabels", "Show Labels", true, false);
    // Looks up the companion of the chart selected at the time of the click. The result is null
    // for a code without a companion, so the callers test it.
    auto selectedCompanion = [this]() -> ILeftChartCompanion* {
        auto it = m_companions.find(SelectedLeftChart());
        return it == m_companions.end() ? nullptr : it->second;
    };
    connect(m_items["mnuLeftChartsCopy"], &QAction::triggered, this, [selectedCompanion] {
        if (auto* c = selectedCompanion())
            c->Copy();
    });
    connect(m_items["mnuLeftChartsCopyData"], &QAction::triggered, this, [selectedCompanion] {
        if (auto* c = selectedCompanion())
            c->CopyData(0);
    });
    connect(m_items["mnuLeftChartsPrint"], &QAction::triggered, this, [selectedCompanion] {
        if (auto* c = selectedCompanion())
            c->PrintChart(nullptr);
    });
    // Labels are switched on the five companions together, so the setting does not depend on which
    // left chart is shown.
    connect(m_items["mnuLeftChartsShowLabels"], &QAction::triggered, this, [this](bool on) {
        for (long c : {code::kAllFitnesses, code::kAllSizes, code::kFitnessDistribution, code::kSubProgramSizes,
                       code::kSizeDistribution})
            m_companions[c]->SetProperty(QStringLiteral("ShowLabels"), on);
    });

    m_confusionMenu = menu("ctxConfMatrix");
    AddItem(m_confusionMenu, "mnuCopyConfusionMatrix", "Copy Confusion Matrix");
    connect(m_items["mnuCopyConfusionMatrix"], &QAction::triggered, this, [this] { CopyConfusionMatrix(); });
}

// An unknown name gives null and adds nothing to the map, whereas operator[] would insert an empty
// entry. Callers that use the result directly must pass the name of an existing item.
QAction* ctlRun::MenuItem(const QString& name) const
{
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

// Brings the items up to date and returns the menu for the control. Copy and print items are
// enabled only while no series is active. Legend and marker checks are read back from the
// presenter because the same setting can be changed through another chart's menu.
QMenu* ctlRun::MenuFor(QWidget* control)
{
    const bool idle = !IsRunning();
    const long category = m_chartData->Category();
    const bool legend = m_chartData->LegendShown(), markers = m_chartData->MarkersShown();
    auto enable = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            m_items[QLatin1String(n)]->setEnabled(idle);
    };
    if (control == m_scatter || control == m_residual) {
        enable({"mnuCopyChartImage", "mnuCopyChartData", "mnuCopySlopeIntercept", "mnuPrintChart"});
        m_items["mnuShowLegend"]->setChecked(legend);
        return m_chartMenu;
    }
    if (control == m_clScatter) {
        enable({"mnuClScatterCopyChart", "mnuClScatterCopyChartData", "mnuClScatterPrint"});
        m_items["mnuClScatterShowCutoffPoint"]->setVisible(RunChartLists::ClScatterCutoffVisible(category));
        m_items["mnuClScatterShowLegend"]->setChecked(legend);
        return m_clScatterMenu;
    }
    if (control == m_curve) {
        enable({"mnuCurveFittingCopyChart", "mnuCurveFittingCopyChartData", "mnuCurveFittingPrint"});
        const auto state = RunChartLists::CurveFittingMenuOf(category, SelectedRightChart());
        // The separator goes with the cutoff item, so that no divider is left with nothing below
        // it.
        m_items["mnuCurveFittingShowCutoffPoint"]->setVisible(state.CutoffVisible);
        m_items["mnuCurveFittingSep03"]->setVisible(state.CutoffVisible);
        // The visibility of the markers item is set for logic synthesis alone; for other
        // categories this leaves it as it is.
        if (category == categories::kLogicSynthesis)
            m_items["mnuCurveFittingShowMarkers"]->setVisible(state.MarkersVisible);
        m_items["mnuCurveFittingShowLegend"]->setChecked(legend);
        m_items["mnuCurveFittingShowMarkers"]->setChecked(markers);
        return m_curveMenu;
    }
    if (control == m_stacked) {
        enable({"mnuStackedDistrCopyChart", "mnuStackedDistrCopyChartData", "mnuStackedDistrPrint"});
        m_items["mnuStackedDistrShowLegend"]->setChecked(legend);
        return m_stackedMenu;
    }
    if (control == m_sizesHost) {
        enable({"mnuSizesChartCopyChart", "mnuSizesChartCopyChartData", "mnuSizesChartPrint"});
        m_items["mnuSizesChartShowLegend"]->setChecked(legend);
        m_items["mnuSizesChartShowMarkers"]->setChecked(markers);
        return m_sizesMenu;
    }
    // The legend and marker checks are not refreshed here: this chart has its own setting, and its
    // menu is the one that changes it.
    if (control == m_fitnessHost) {
        enable({"mnuDynamicsChartCopyChart", "mnuDynamicsChartCopyChartData", "mnuDynamicsChartPrint"});
        return m_dynamicsMenu;
    }
    for (auto& [c, h] : m_leftHosts)
        if (control == h) {
            enable({"mnuLeftChartsCopy", "mnuLeftChartsCopyData", "mnuLeftChartsPrint"});
            return m_leftMenu;
        }
    // The cells of the confusion matrix are recognised by the start of their name, such as
    // "lblConfMatrix2(0)". During a run no menu is offered for them at all, instead of one with
    // disabled items. A null control ends in the final return.
    if (control && control->objectName().startsWith(QLatin1String("lblConfMatrix2")))
        return idle ? m_confusionMenu : nullptr;
    return nullptr;
}

// Accepts null so that the result of MenuFor can be passed straight in. popup returns at once, so
// the caller does not wait for a choice.
void ctlRun::OpenMenu(QMenu* menu, const QPoint& at)
{
    if (menu)
        menu->popup(at);
}

// Handles what the watched widgets do not report themselves: refused keys in the input boxes,
// clicks on the navigation labels and right clicks on the confusion matrix cells. Returning true
// stops the event; whatever is not handled goes on to the base class.
bool ctlRun::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // The key filters of the run's inputs: a refused key is dropped;
        // editing keys and shortcuts pass.
        const std::pair<QObject*, StopInputs::Box> boxes[] = {{m_value, StopInputs::ValueBox},
                                                              {m_from, StopInputs::FromBox},
                                                              {m_to, StopInputs::ToBox},
                                                              {m_runs, StopInputs::RunsBox}};
        for (const auto& [box, which] : boxes)
            if (watched == box) {
                auto* key = static_cast<QKeyEvent*>(event);
                const QString text = key->text();
                // Just a single printable character without Ctrl, Alt or Meta is put to the
                // filter. Backspace carries the text code 8 and Ctrl+C has a modifier, so both
                // leave the loop and reach the box as usual.
                if (text.size() != 1 || text[0].unicode() < 32
                    || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                    break;
                // The rule depends on which of the four boxes has the key, and StopInputs decides
                // it. Returning true drops the key before the box sees it.
                if (!m_presenter->Inputs().AcceptsKey(which, text[0].unicode()))
                    return true;
                break;
            }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        for (int i = 0; i < 4; ++i)
            if (watched == m_nav[i] && mouse->button() == Qt::LeftButton) {
                // The label index gives list and direction: 3 means the right list, one step
                // forward. A press on a disabled label moves nothing but is still consumed.
                if (m_nav[i]->isEnabled())
                    Navigate(i < 2 ? m_leftList : m_rightList, i % 2 == 0 ? -1 : 1);
                return true;
            }
        auto* widget = qobject_cast<QWidget*>(watched);
        // The matrix cells are labels without a MouseDown signal, so their menu is opened from
        // here and not through the connections made in BuildCharts.
        if (widget && widget->objectName().startsWith(QLatin1String("lblConfMatrix2"))
            && mouse->button() == Qt::RightButton) {
            OpenMenu(MenuFor(widget), mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- lists and switching -------------------------------------------------

chartsui::ChartWrapper* ctlRun::LeftChart(long c) const
{
    // A lookup with find is needed in a const method, and it keeps unknown codes from adding null
    // hosts that loops over m_leftHosts would then dereference.
    auto it = m_leftHosts.find(c);
    return it == m_leftHosts.end() ? nullptr : it->second;
}

chartsui::ChartWrapper* ctlRun::PopulationChart() const { return LeftChart(code::kAllFitnesses); }

// The answer comes from the presenter, not from the combo box. The two agree because the list's
// handler passes on every index change, including those made while events are suspended.
long ctlRun::SelectedLeftChart() const { return m_chartData->SelectedLeft(); }

long ctlRun::SelectedRightChart() const { return m_chartData->SelectedRight(); }

// Tests isHidden and not isVisible: a chart that was chosen but whose panel is not on screen is
// not visible, yet it still counts as the shown one. ToggleRightCharts hides the group and then
// shows at most one of it, so the order of the search does not matter there.
QWidget* ctlRun::ShownRightChart() const
{
    for (QWidget* w :
         {static_cast<QWidget*>(m_curve), static_cast<QWidget*>(m_scatter), static_cast<QWidget*>(m_residual),
          static_cast<QWidget*>(m_roc), static_cast<QWidget*>(m_clScatter), static_cast<QWidget*>(m_stacked),
          m_tapestry, static_cast<QWidget*>(m_sizesHost)})
        if (!w->isHidden())
            return w;
    return nullptr;
}

bool ctlRun::IsRunning() const { return m_presenter->SeriesActive(); }

// Just a question to the presenter, in spite of its name: nothing is drawn. UpdateChartsNavigation
// uses the answer to enable or disable the lists.
bool ctlRun::UpdateCharts() const { return m_presenter->ChartsFollow(); }

// Refills both lists with the chart code as item data, which findData later searches for. Clearing
// and filling change the index several times; suspension keeps the charts from switching each
// time. The handlers still record the codes, so the index set at the end decides which selection
// the presenter is left with.
void ctlRun::FillLists()
{
    SetSuspendEvents(true);
    m_leftList->clear();
    const ChartList left = m_chartData->LeftCharts();
    for (const ChartItem& item : left.Items)
        m_leftList->addItem(item.Text, Long(item.Code));
    m_leftList->setCurrentIndex(left.Selected);
    m_rightList->clear();
    const ChartList right = m_chartData->RightCharts();
    for (const ChartItem& item : right.Items)
        m_rightList->addItem(item.Text, Long(item.Code));
    m_rightList->setCurrentIndex(right.Selected);
    m_rightList->setToolTip(m_rightList->currentText());
    foundation::ComboBoxAPI::FitBoxToItems(*m_leftList);
    foundation::ComboBoxAPI::FitBoxToItems(*m_rightList);
    SetSuspendEvents(false);
}

// Puts the charts into their starting state. It works without a run too: then the limits and the
// bindings to the run's data are left out by the two calls below.
void ctlRun::InitializeCharts()
{
    InitializeLeftCharts();
    InitializeRightCharts();
    // Setting a check from code does not run the handlers connected to triggered. The star setting
    // is therefore applied directly to the control two lines on, which also works while
    // m_clAdapter is still null.
    m_items["mnuClScatterUseStarsCircles"]->setChecked(m_chartData->StarsCircles());
    m_items["mnuCurveFitShowMisclassifications"]->setChecked(m_chartData->ShowMisclassifications());
    m_clScatter->SetStarsCircles(m_items["mnuClScatterUseStarsCircles"]->isChecked());
    m_sizes->Reset();
    m_usage->Clear();
}

// Empties the companions in any case, but sets their scales only when there is a run to take the
// limits from.
void ctlRun::InitializeLeftCharts()
{
    for (long c : {code::kAllFitnesses, code::kAllSizes, code::kFitnessDistribution, code::kSubProgramSizes,
                   code::kSizeDistribution})
        m_companions[c]->Clear();
    if (m_chartData->Run()) {
        const ChartLimits limits = m_chartData->Limits();
        m_allFitnesses->SetMaxValue(limits.MaxFitness);
        m_allSizes->SetProperty(QStringLiteral("MaxValue"), Long(limits.MaxProgramSize));
        m_geneSizes->SetMaxValue(static_cast<double>(limits.GeneSize));
        // At least 1 as the upper end: a limit of 0 would give the range 0 to 0, which Qt draws as
        // a busy indicator.
        m_progLength->setRange(0, static_cast<int>(std::max(1L, limits.MaxProgramSize)));
    }
    m_progLength->setValue(0);
}

// Without a run nothing is changed. With one, the usage panel is bound to its training set, and
// the tapestry and the scales follow its limits.
void ctlRun::InitializeRightCharts()
{
    if (!m_chartData->Run())
        return;
    const long category = m_chartData->Category();
    m_usage->Bind(m_chartData->TrainingSet());
    InitializeTapestry();
    const ChartLimits limits = m_chartData->Limits();
    m_dynamics->SetProperty(QStringLiteral("ProblemCategory"), Long(category));
    m_dynamics->SetProperty(QStringLiteral("MaxFitness"), limits.MaxFitness);
    m_sizes->SetProperty(QStringLiteral("MaxSize"), Long(limits.MaxProgramSize));
    // The classification scatter plot draws logic synthesis its own way.
    if (!m_clAdapter) {
        // The class is chosen when the adapter is first needed; an adapter that already exists is
        // kept. For the category of the moment, DrawModelCurve and PrepareRunCharts set its
        // SetLogicSynthesisMode property.
        if (category == categories::kLogicSynthesis)
            m_clAdapter = std::make_unique<chartsui::ClScatterPlotLSAdapter>();
        else
            m_clAdapter = std::make_unique<chartsui::ClScatterPlotAdapter>();
        m_clAdapter->Init(m_clScatter);
        m_clAdapter->SetProperty(QStringLiteral("Run"), 0);
        m_clAdapter->SetProperty(QStringLiteral("CreateRandomValues"), Long(kRandomValues));
    }
    m_chartData->UpdateLastCurveIndex();
}

// When the presenter gives no column count, the two panels keep what they have. Otherwise both
// halves get the same count, not half of it each.
void ctlRun::InitializeTapestry()
{
    const auto columns = m_chartData->TapestryColumns();
    if (!columns)
        return;
    for (charts::BlockPanel* panel : {m_negatives, m_positives}) {
        panel->SetRecordCount(*columns);
        panel->SetCaptionVisible(true);
    }
}

// Shows the right chart of a code and brings everything that depends on it into line. The group is
// hidden first, so at most one chart is left visible; a code the switch does not know leaves none.
// Events stay suspended meanwhile, because the list selection may be changed below.
void ctlRun::ToggleRightCharts(long c)
{
    SetSuspendEvents(true);
    try {
        for (QWidget* w :
             {static_cast<QWidget*>(m_curve), static_cast<QWidget*>(m_sizesHost), m_tapestry,
              static_cast<QWidget*>(m_roc), static_cast<QWidget*>(m_scatter), static_cast<QWidget*>(m_residual),
              static_cast<QWidget*>(m_clScatter), static_cast<QWidget*>(m_stacked)})
            w->setVisible(false);
        m_chartData->UpdateLastCurveIndex();
        switch (c) {
        case code::kAvgBestSize: m_sizesHost->setVisible(true); break;
        case code::kCurveFitting:
        case code::kTargetSortedFitting:
        case code::kModelSortedFitting:
        case code::kBinomialByBoth:
        case code::kBinomialByTarget:
        case code::kBinomialByModel:
            // The curve control serves several codes, so its template, axis and range are set for
            // this one before it is shown.
            ApplyCurveSetup(m_chartData->Setup(c));
            m_curve->setVisible(true);
            break;
        case code::kTargetModelFit:
            ApplyCurveSetup(m_chartData->Setup(c));
            m_curve->setVisible(true);
            // Marks the item without applying it. The handler of the right list reads the check
            // after this method returns and then turns the markers on.
            m_items["mnuCurveFittingShowMarkers"]->setChecked(true);
            break;
        case code::kTapestry: m_tapestry->setVisible(true); break;
        case code::kStackedDistributions: m_stacked->setVisible(true); break;
        case code::kScatterPlot: m_scatter->setVisible(true); break;
        case code::kResidualsPlot: m_residual->setVisible(true); break;
        case code::kRocCurve: m_roc->setVisible(true); break;
        case code::kClScatterPlot: m_clScatter->setVisible(true); break;
        default: break;
        }
        // Changing the index runs the list's handler, which records the code before it notices the
        // suspension. The steps below can then rely on SelectedRightChart() being this chart. A
        // code missing from the list leaves the old selection in place.
        if (c != SelectedRightChart()) {
            const int index = m_rightList->findData(Long(c));
            if (index >= 0)
                m_rightList->setCurrentIndex(index);
        }
        // The navigation follows a selection made without a click.
        UpdateChartsNavigation();
        SetRightChartsRange();
        // During a run this redraw is skipped; the chart waits for the live data fed to it.
        if (!IsRunning())
            UpdateRightChart();
        // Legend, markers, cutoff and misclassification marks are applied after the drawing, to
        // the chart now selected. The last two depend on the selection, so they may not move above
        // the list change.
        SetShowLegend(m_chartData->LegendShown());
        SetShowMarkers(m_chartData->MarkersShown());
        ApplyCutoffPoint();
        ApplyMisclassifications();
    } catch (...) {
        // The suspension is undone on failure as well and the exception passed on; otherwise the
        // lists would stop reacting to the user.
        SetSuspendEvents(false);
        throw;
    }
    SetSuspendEvents(false);
}

// Shows one left chart. A code that is not a left chart is ignored, which keeps the present one on
// screen instead of hiding them all. With reselect the list follows the chart; the list's own
// handler passes false.
void ctlRun::ToggleLeftCharts(long c, bool reselect)
{
    if (!RunChartLists::IsLeftChart(c))
        return;
    for (auto& [hostCode, host] : m_leftHosts)
        host->setVisible(hostCode == c);
    // The presenter has to know the shown chart before the drawing: only that chart is brought up
    // to date here, and the others stay due until they are shown or drawn otherwise.
    m_chartData->ShowLeft(c);
    DrawPendingLeftCharts(false);
    // The suspension is stepped up only when it is stepped down again.
    if (reselect && c != SelectedLeftChart()) {
        SetSuspendEvents(true);
        const int index = m_leftList->findData(Long(c));
        if (index >= 0)
            m_leftList->setCurrentIndex(index);
        SetSuspendEvents(false);
        // The list's handler stopped at the suspension, so the navigation labels have to be
        // updated here.
        UpdateChartsNavigation();
    }
}

// Switches to the selected right chart, then reports its code. Raise takes its arguments by
// reference, which is why they sit in a named list. A failure in either step goes to the caller,
// and the list's handler logs it.
void ctlRun::ApplyRightChart()
{
    ToggleRightCharts(SelectedRightChart());
    QVariantList arguments{Long(SelectedRightChart())};
    Raise(RunPresenter::SetMenuOptionItem, arguments);
    m_rightList->setToolTip(m_rightList->currentText());
}

// Sends the same event as the right chart does, with the left code. Failures are logged here, so
// the caller goes on to update the navigation and announce the changed settings.
void ctlRun::AnnounceLeftChart()
{
    Quietly([this] {
        QVariantList arguments{Long(SelectedLeftChart())};
        Raise(RunPresenter::SetMenuOptionItem, arguments);
    });
}

// While the charts do not follow the run, the labels lose their bold type and are disabled along
// with the lists. Otherwise the labels depend on the position in each list.
void ctlRun::UpdateChartsNavigation()
{
    const bool on = UpdateCharts();
    if (on) {
        RefreshNavigationLabels();
    } else {
        for (QLabel* label : m_nav) {
            label->setEnabled(false);
            QFont f = label->font();
            f.setBold(false);
            label->setFont(f);
        }
    }
    m_leftList->setEnabled(on);
    m_rightList->setEnabled(on);
}

// Bold marks a direction that can be taken. The label index is list times two plus direction: the
// right list's forward label is 1 * 2 + 1 = 3, as laid out in BuildCharts.
void ctlRun::RefreshNavigationLabels()
{
    const QComboBox* lists[] = {m_leftList, m_rightList};
    for (int l = 0; l < 2; ++l) {
        const auto nav = RunChartLists::NavigationOf(lists[l]->currentIndex(), lists[l]->count());
        const bool enabled[] = {nav.Back, nav.Forward};
        for (int i = 0; i < 2; ++i) {
            QLabel* label = m_nav[l * 2 + i];
            label->setEnabled(enabled[i]);
            QFont f = label->font();
            f.setBold(enabled[i]);
            label->setFont(f);
        }
    }
}

// Moves the selection by one step and stops at the ends: from index 0 a step of -1 gives -1 and
// nothing happens. In an empty list -1 + 1 = 0 is refused as well, since the count is 0. The index
// change runs the handler directly, so the redrawing happens under the wait cursor.
void ctlRun::Navigate(QComboBox* list, int step)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int index = list->currentIndex() + step;
    if (index >= 0 && index < list->count())
        list->setCurrentIndex(index);
    QApplication::restoreOverrideCursor();
}

// The one place where the shared legend setting is applied, to hidden charts too, so that a later
// switch shows them right. The dynamics chart is left out because it has its own setting. The
// value is stored at the end for the menus and the next switch.
void ctlRun::SetShowLegend(bool show)
{
    show ? m_curve->ShowLegend() : m_curve->HideLegend();
    m_stackedAdapter->SetProperty(QStringLiteral("ShowLegend"), show);
    m_sizes->SetProperty(QStringLiteral("ShowLegend"), show);
    if (m_clAdapter)
        m_clAdapter->SetProperty(QStringLiteral("ShowLegend"), show);
    m_scatterAdapter->SetProperty(QStringLiteral("ShowLegend"), show);
    m_residualAdapter->SetProperty(QStringLiteral("ShowLegend"), show);
    m_chartData->SetLegendShown(show);
}

// Shared markers setting, applied and stored like the legend. In kBinomialByModel series 0 keeps
// its markers whatever is asked: show = false there gives markers on series 0, none on series 1,
// and false is what gets stored.
void ctlRun::SetShowMarkers(bool show)
{
    m_curve->SetMarkersVisible(0, SelectedRightChart() == code::kBinomialByModel ? true : show);
    m_curve->SetMarkersVisible(1, show);
    m_sizes->SetProperty(QStringLiteral("ShowMarkers"), show);
    if (m_clAdapter)
        m_clAdapter->SetProperty(QStringLiteral("ShowMarkers"), show);
    m_scatterAdapter->SetProperty(QStringLiteral("ShowMarkers"), show);
    m_residualAdapter->SetProperty(QStringLiteral("ShowMarkers"), show);
    m_chartData->SetMarkersShown(show);
}

// The line is shown when the selected chart offers it and the item is checked. The check survives
// on a chart without a cutoff: the item and its separator are hidden, the line is removed, and it
// comes back with a chart that has one.
void ctlRun::ApplyCutoffPoint()
{
    QAction* item = m_items["mnuCurveFittingShowCutoffPoint"];
    const bool shown = RunChartLists::CurveFittingMenuOf(m_chartData->Category(), SelectedRightChart()).CutoffVisible;
    item->setVisible(shown);
    m_items["mnuCurveFittingSep03"]->setVisible(shown);
    if (shown && item->isChecked())
        m_curveAdapter->SetProperty(QStringLiteral("ShowThreshold"), 0);
    else
        m_curveAdapter->SetProperty(QStringLiteral("HideThreshold"), 0);
}

// Sets the item's visibility for the selected chart in any case, but touches the curve only for
// categorical problems. With the item checked and no model threshold at hand, the marks stay as
// they are.
void ctlRun::ApplyMisclassifications()
{
    QAction* item = m_items["mnuCurveFitShowMisclassifications"];
    const bool visible =
        RunChartLists::CurveFittingMenuOf(m_chartData->Category(), SelectedRightChart()).MisclassificationsVisible;
    item->setVisible(visible);
    if (!m_chartData->Categorical())
        return;
    if (!item->isChecked()) {
        m_curveAdapter->SetProperty(QStringLiteral("HideMisclassifications"), 0);
        return;
    }
    if (const auto threshold = m_chartData->ModelThreshold())
        m_curveAdapter->SetProperty(QStringLiteral("ShowMisclassifications"), *threshold);
}

// Counterpart of ApplyMisclassifications for data being drawn: the threshold comes with the data,
// so during a run the marks fit the model on the chart and not the presenter's current one.
void ctlRun::UpdateMisclassifications(double threshold)
{
    if (!m_chartData->Categorical())
        return;
    if (m_items["mnuCurveFitShowMisclassifications"]->isChecked())
        m_curveAdapter->SetProperty(QStringLiteral("ShowMisclassifications"), threshold);
    else
        m_curveAdapter->SetProperty(QStringLiteral("HideMisclassifications"), 0);
}

// Applies the setup that belongs to a chart code. An empty FixedYAxis leaves the axis setting of
// the curve untouched. The threshold is only ever hidden here; ApplyCutoffPoint decides later
// whether to show it.
void ctlRun::ApplyCurveSetup(const CurveSetup& setup)
{
    m_curveAdapter->SetProperty(QStringLiteral("TemplateToLoad"), setup.Template);
    if (setup.FixedYAxis)
        m_curveAdapter->SetProperty(QStringLiteral("UseBinomialFixedYAxis"), *setup.FixedYAxis);
    m_curveAdapter->SetProperty(QStringLiteral("EndAt"), Long(setup.EndAt));
    if (setup.HideThreshold)
        m_curveAdapter->SetProperty(QStringLiteral("HideThreshold"), 0);
}

// These adapters count records from 1 while the last curve index counts from 0: an index of 99
// gives the range 1 to 100. The curve gets its end from ApplyCurveSetup, and the classification
// scatter plot gets its range with the data.
void ctlRun::SetRightChartsRange()
{
    const long last = m_chartData->LastCurveIndex();
    for (IChartAdapter* a : std::initializer_list<IChartAdapter*>{m_stackedAdapter.get(), m_scatterAdapter.get(),
                                                                  m_residualAdapter.get()}) {
        a->SetProperty(QStringLiteral("StartAt"), 1);
        a->SetProperty(QStringLiteral("EndAt"), Long(last + 1));
    }
}

// ---- feeding the right chart ---------------------------------------------

void ctlRun::FeedRightChart(const RightChartData& d)
{
    // Without records nothing is drawn and the chart keeps its content; clearing is left to
    // ClearRightCharts.
    const std::int32_t n = d.Count;
    if (n <= 0)
        return;
    // Two ways of counting are in use below: the adapters take the number of records n, while the
    // ROC and confusion helpers take the index of the last record, n - 1.
    const std::int32_t last = n - 1;
    const CurveParameters& p = d.Parameters;
    auto curve = [&] {
        m_curveAdapter->SetData1(n, d.Outputs, d.Targets, d.Indexes);
        m_curveAdapter->SetProperty(QStringLiteral("ShowTargetOnly"), d.TargetOnly);
    };
    // The chart is the one the data was arranged for, which is not looked up again from the
    // selection. The shape of the arrays depends on that code, so data and control have to stay
    // paired.
    switch (d.Chart) {
    case code::kCurveFitting:
    case code::kTargetSortedFitting:
    case code::kModelSortedFitting:
    case code::kTargetModelFit: curve(); break;
    case code::kStackedDistributions:
        m_stackedAdapter->SetProperty(QStringLiteral("TargetOnly"), d.TargetOnly);
        m_stackedAdapter->SetData1(n, d.Outputs, d.Targets, d.Indexes);
        break;
    case code::kScatterPlot: m_scatterAdapter->SetData1(n, d.Outputs, d.Targets, d.Indexes); break;
    case code::kResidualsPlot: m_residualAdapter->SetData1(n, d.Outputs, d.Targets, d.Indexes); break;
    case code::kBinomialByTarget:
    case code::kBinomialByModel:
    case code::kBinomialByBoth:
        // With targets alone there is no model, hence no threshold and no wrong predictions: both
        // marks are hidden, as they may be left from an earlier model.
        if (d.TargetOnly) {
            m_curveAdapter->SetData1(n, d.Outputs, d.Targets, d.Indexes);
            m_curveAdapter->SetProperty(QStringLiteral("HideThreshold"), 0);
            m_curveAdapter->SetProperty(QStringLiteral("HideMisclassifications"), 0);
            m_curveAdapter->SetProperty(QStringLiteral("ShowTargetOnly"), true);
            break;
        }
        // With a model the labels are passed too, and threshold, line and misclassification marks
        // follow from the same data set, so that they belong to the same model.
        m_curveAdapter->SetData2(n, d.Outputs, d.Targets, d.Indexes, d.Labels);
        m_curveAdapter->SetProperty(QStringLiteral("SetThreshold"), p.Threshold);
        // The marks follow a logistic model's line.
        m_curveAdapter->SetProperty(QStringLiteral("MarksLine"), QVariantList{p.Slope, p.Intercept});
        UpdateMisclassifications(p.Threshold);
        break;
    case code::kRocCurve:
        chartsui::RunChartsHelpers::ShowRocDuringRun(*m_rocAdapter, last, d.Outputs, d.Targets,
                                                     static_cast<std::int32_t>(p.Ones), p.TargetMax);
        break;
    case code::kClScatterPlot:
        // The adapter is missing until InitializeRightCharts has seen a run. The model's
        // parameters and the range go in first and the data last.
        if (m_clAdapter) {
            m_clAdapter->SetProperty(QStringLiteral("TargetMax"), p.TargetMax);
            m_clAdapter->SetProperty(QStringLiteral("RoundingThreshold"), p.Threshold);
            m_clAdapter->SetProperty(QStringLiteral("Slope"), p.Slope);
            m_clAdapter->SetProperty(QStringLiteral("Intercept"), p.Intercept);
            m_clAdapter->SetProperty(QStringLiteral("StartAt"), 1);
            m_clAdapter->SetProperty(QStringLiteral("EndAt"), Long(n));
            m_clAdapter->SetData1(n, d.Outputs, d.Targets, d.Indexes);
        }
        break;
    case code::kTapestry:
        // The block panels need the run itself besides the data. With targets alone they show the
        // classes; with a model they show the confusion blocks, computed from threshold, slope and
        // intercept.
        if (IRun* run = m_chartData->Run()) {
            if (d.TargetOnly)
                chartsui::RunChartsHelpers::ShowClassBlocks(*m_negatives, *m_positives, *run, true);
            else
                chartsui::RunChartsHelpers::ShowConfusionBlocks(*m_negatives, *m_positives, p.Threshold, p.Inverted,
                                                                last, *run, d.Targets, d.Outputs, d.Indexes, p.Slope,
                                                                p.Intercept);
        }
        break;
    default: break;
    }
}

// ---- the right chart outside a run ---------------------------------------

bool ctlRun::DrawTargetOnly()
{
    // Draws the targets when there is no model to show. False means the presenter had nothing to
    // draw, and the callers then clear the charts.
    const auto data = m_chartData->TargetsOnly();
    if (!data)
        return false;
    FeedRightChart(*data);
    return true;
}

// Draws the current model on the right chart; when the presenter gives no data the chart keeps its
// content. The flag is handed to the presenter, which chooses where the model's outputs come from.
void ctlRun::DrawModelCurve(bool atSeriesEnd)
{
    const auto data = m_chartData->ModelCurve(atSeriesEnd);
    if (!data)
        return;
    if (m_clAdapter)
        m_clAdapter->SetProperty(QStringLiteral("SetLogicSynthesisMode"),
                                 m_chartData->Category() == categories::kLogicSynthesis);
    FeedRightChart(*data);
}

// Without models the targets are drawn in place of an empty chart, and the clearing is skipped
// when that succeeds. Otherwise the charts are cleared one by one, with a failing one logged so
// that the rest are still cleared.
void ctlRun::ClearRightCharts(bool hasModels)
{
    if (!hasModels && DrawTargetOnly())
        return;
    for (IChartAdapter* a :
         std::initializer_list<IChartAdapter*>{m_curveAdapter.get(), m_scatterAdapter.get(), m_residualAdapter.get(),
                                               m_rocAdapter.get(), m_clAdapter.get(), m_stackedAdapter.get()})
        if (a)
            Quietly([a] { a->Clear(); });
    m_negatives->Clear();
    m_positives->Clear();
}

// Used when the chart is switched during a run: the data last kept by the presenter is drawn at
// once, without waiting for the next generation. Before there is any, nothing happens.
void ctlRun::RedrawLastCurve()
{
    if (const auto data = m_chartData->LastLive())
        FeedRightChart(*data);
}

// Redraws outside a run: the model's curve if there are models, else the targets, else empty
// charts. A panel out of sight with models notes that its curve is stale and leaves; the targets
// need no model test and are drawn regardless.
void ctlRun::RedrawRightChart(bool atSeriesEnd)
{
    m_chartData->UpdateLastCurveIndex();
    if (!m_chartData->Run())
        return;
    // The model's curve tests the model on the run's records: a panel out of
    // sight draws it when it is shown again.
    if (m_presenter->HasModels() && OutOfSight()) {
        m_curveStale = true;
        return;
    }
    // Reset before drawing, as this call now does the work the flag was waiting for.
    m_curveStale = false;
    if (m_presenter->HasModels())
        DrawModelCurve(atSeriesEnd);
    else if (!DrawTargetOnly())
        ClearRightCharts(false);
}

// Chooses the source of the data: the kept live data during a run, the current model or the
// targets otherwise. The last curve index is renewed first in both cases.
void ctlRun::UpdateRightChart()
{
    m_chartData->UpdateLastCurveIndex();
    if (IsRunning())
        RedrawLastCurve();
    else
        RedrawRightChart();
}

// Like RedrawRightChart, but has the presenter refresh its models beforehand, so that the curve is
// drawn from the refreshed ones.
void ctlRun::ResetRightChart()
{
    if (!m_chartData->Run())
        return;
    if (m_presenter->HasModels()) {
        m_chartData->RefreshModels();
        RedrawRightChart();
        return;
    }
    if (!DrawTargetOnly())
        ClearRightCharts(false);
}

// Readies the right charts for a run. Clearing may itself draw the targets when there are no
// models, and the display settings are applied after that, on the chart as it then stands.
void ctlRun::PrepareRunCharts()
{
    const long last = m_chartData->UpdateLastCurveIndex();
    ClearRightCharts(m_presenter->HasModels());
    SetShowLegend(m_chartData->LegendShown());
    SetShowMarkers(m_chartData->MarkersShown());
    ApplyCutoffPoint();
    ApplyMisclassifications();
    if (m_clAdapter) {
        // The index counts from 0, so one is added: a last index of 99 asks for 100 values, in
        // place of the 1000 set at creation.
        m_clAdapter->SetProperty(QStringLiteral("CreateRandomValues"), Long(last + 1));
        m_clAdapter->SetProperty(QStringLiteral("SetLogicSynthesisMode"),
                                 m_chartData->Category() == categories::kLogicSynthesis);
    }
    m_stackedAdapter->SetProperty(QStringLiteral("CreateRandomValues"), Long(last + 1));
    // Drops the kept live data, or RedrawLastCurve could draw the previous run's records when the
    // user switches charts before the first generation arrives.
    m_chartData->ForgetLive();
}

// ---- model statistics ----------------------------------------------------

void ctlRun::ShowModelStats()
{
    // Without a run there is nothing to read out and the figures stay. Without a model the usage
    // and the three figures stay too, while the size bar and the confusion matrix are still
    // updated below.
    if (!m_chartData->Run())
        return;
    const ModelReadout model = m_chartData->CurrentModel();
    if (model.HasModel) {
        m_usage->SetUsage(model.Usage);
        m_usage->Redraw();
        auto show = [this](const char* name, long value) {
            // The figure labels are found by name. One that is missing or is no label is skipped.
            if (auto* label = qobject_cast<QLabel*>(Control(QLatin1String(name))))
                label->setText(QStringLiteral(" ") + QString::number(value));
        };
        show("lblVal(7)", model.ProgramSize);
        show("lblVal(8)", model.UsedVariables);
        show("lblVal(9)", model.Literals);
    }
    ShowModelProgramSizes(model);
    UpdateConfusionMatrix();
}

// Shows the sizes of the current model in the bar and the gene sizes chart. Without a model the
// bar goes to 0 and the charts are left alone.
void ctlRun::ShowModelProgramSizes(const ModelReadout& model)
{
    if (!model.HasModel) {
        m_progLength->setValue(0);
        return;
    }
    ShowProgramSize(model.TotalSize);
    // The gene sizes chart may still be due for a drawing from the population. That request is
    // dropped, because it would later replace the model's sizes shown here.
    m_chartData->DropDue(code::kSubProgramSizes);
    const ChartLimits limits = m_chartData->Limits();
    m_geneSizes->SetMaxValue(static_cast<double>(limits.GeneSize));
    m_geneSizes->ShowGeneSizes(model.GeneSizes);
    m_sizes->SetProperty(QStringLiteral("MaxSize"), Long(limits.MaxProgramSize));
}

// Qt ignores a progress value above the maximum, so the maximum is raised first: with a maximum of
// 100 a size of 130 moves it to 130. It is not lowered again here; InitializeLeftCharts sets it
// anew from the run's limits.
void ctlRun::ShowProgramSize(long total)
{
    if (total > m_progLength->maximum())
        m_progLength->setMaximum(static_cast<int>(total));
    m_progLength->setValue(static_cast<int>(total));
}

// ---- confusion matrix ----------------------------------------------------

void ctlRun::UpdateConfusionMatrix()
{
    // A confusion matrix needs a run with a categorical problem. Otherwise the percent box is
    // disabled and the cells are filled from no counts, which replaces the figures of an earlier
    // model.
    const bool applies = m_chartData->Run() && m_chartData->Categorical();
    m_percent->setEnabled(applies);
    // A matrix of data that changed since is not shown as the model's.
    ShowConfusionMatrix(applies ? m_chartData->ModelConfusion() : std::nullopt,
                        applies && m_chartData->ModelConfusionStale());
}

// The presenter turns the counts into cell texts, including the cases of no counts and stale ones,
// so no formatting is done here. The loop stops at the end of a shorter list and skips cells that
// are not found.
void ctlRun::ShowConfusionMatrix(std::optional<std::array<long, 4>> counts, bool stale)
{
    const QStringList cells = m_chartData->ConfusionCells(counts, stale);
    for (int i = 0; i < 4 && i < cells.size(); ++i)
        if (auto* cell = qobject_cast<QLabel*>(Control(QStringLiteral("lblConfMatrix2(%1)").arg(i))))
            cell->setText(cells[i]);
}

// Copies the matrix the presenter holds as shown, not a newly computed one. With no text to copy
// the clipboard keeps its content.
void ctlRun::CopyConfusionMatrix()
{
    const QString text = RunChartLists::ConfusionCopyText(m_chartData->ConfusionShown());
    if (!text.isEmpty())
        foundation::ClipBoardHelpers::CopyText(text);
}

} // namespace runner
