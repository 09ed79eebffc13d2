// The chart half of the Results panel: the chart list and its navigation,
// the chart controls and their adapters, paging, the chart menus and their
// display options, and the copies and prints of the charts.
#include "library/results/ctlResults.h"
#include "library/foundation/ComboBoxAPI.h"
#include "library/results/LogisticAnalysis.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/ModelSelector.h"
#include "library/charts/ResultsChartAdapters.h"
#include "library/charts/RunChartAdapters.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "platform/charts/BlockPanel.h"
#include "platform/charts/ClScatterPlotControl.h"
#include "platform/charts/CurveFittingControl.h"
#include "platform/charts/RocChartControl.h"
#include "platform/charts/ScatterPlotControl.h"
#include "platform/charts/StackedDistributionControl.h"
#include "platform/core/runfile/keys/Data.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace results {

namespace {

namespace ck = chartkind;
namespace keys = runfile::keys;
using foundation::RegistryLib;
using foundation::RunHelper;

// Section names under which the two per-user options are stored. BuildChartMenus reads them at
// construction, and ApplyOptions, ApplyOption and ApplyMisclassifications save or read them later,
// so a changed name has to reach both sides or the stored choice is lost.
const char* const kClScatterSection = "ClScatterPlotResults";
const char* const kCurveFittingSection = "CurveFittingResults";
// A rounding threshold that was never set.
constexpr double kThresholdNotSet = -999999;
// The cut taken when there is no current model. It also replaces a model threshold at or below
// kThresholdNotSet in the threshold tapestry and in the logic synthesis scatter plot.
constexpr double kLogicThreshold = 0.5;

// Chart codes are put into the combo box and searched for through this one wrapper, so both sides
// of findData hold the same variant type whatever the width of long on the platform.
QVariant Long(long value) { return QVariant::fromValue(qlonglong(value)); }

// Null comes back for a missing run as well as for a run without a model history, so callers need
// a single test on the model before they use it.
std::shared_ptr<IModel> CurrentModelOf(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    return models ? models->CurrentModel() : nullptr;
}

// Logic synthesis is deliberately not counted here although it has binomial fits too: a false
// answer hides the cutoff items in FillChartList, makes ApplyCutoffPoint hide the threshold and
// makes DrawChart show the wait cursor.
bool TwoClass(long category)
{
    return category == categories::kClassification || category == categories::kLogisticRegression;
}

// Runs a chart step; a failure is logged under the step's source name and
// not passed on.
template <class F>
bool Quietly(const char* source, F&& step)
{
    // Exceptions derived from std::exception stop here; other types still pass through. When one
    // Quietly runs inside another, the inner one absorbs the failure, so the outer one carries on
    // with its next statement and returns true unless something else throws.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        foundation::Logger::Log(QLatin1String(source), QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

// Construction ----------------------------------------------------------------

void ctlResults::BuildCharts(QWidget* navigationHost)
{
    (void)navigationHost;
    auto* layout = new QVBoxLayout(m_chartArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Gives a control its object name and files it in m_controls under the same name, so the two
    // cannot differ. The controls share one column and start hidden; UpdateChartVisibility later
    // shows at most one, which then takes the whole stretch of the area.
    const auto name = [&](QWidget* w, const char* n) {
        w->setObjectName(QLatin1String(n));
        w->setMinimumSize(200, 140);
        w->setVisible(false);
        m_controls[QLatin1String(n)] = w;
        layout->addWidget(w, 1);
    };
    m_curve = new charts::CurveFittingControl(m_chartArea);
    name(m_curve, "CurveFitting");
    m_scatter = new charts::ScatterPlotControl(m_chartArea);
    name(m_scatter, "ScatterPlot");
    m_residual = new charts::ScatterPlotControl(m_chartArea);
    name(m_residual, "ResidualPlot");
    m_stacked = new charts::StackedDistributionControl(m_chartArea);
    name(m_stacked, "StackedDistributionChart");
    m_clScatter = new charts::ClScatterPlotControl(m_chartArea);
    name(m_clScatter, "CLScatterPlot");
    m_clScatter->setVisible(true); // shown until the first visibility update
    m_roc = new charts::RocChartControl(m_chartArea);
    name(m_roc, "rChart");
    // A plain container for the two block panels. Showing or hiding it covers both at once, so the
    // panels skip the naming helper: they go into the inner horizontal layout and are not hidden
    // one by one.
    m_tapestry = new QWidget(m_chartArea);
    name(m_tapestry, "Tapestry");
    auto* tapestry = new QHBoxLayout(m_tapestry);
    tapestry->setContentsMargins(0, 0, 0, 0);
    m_negatives = new charts::BlockPanel(m_tapestry);
    m_negatives->setObjectName(QStringLiteral("bpNegatives"));
    m_positives = new charts::BlockPanel(m_tapestry);
    m_positives->setObjectName(QStringLiteral("bpPositives"));
    m_controls[m_negatives->objectName()] = m_negatives;
    m_controls[m_positives->objectName()] = m_positives;
    tapestry->addWidget(m_negatives);
    tapestry->addWidget(m_positives);
    m_hScroll = new QScrollBar(Qt::Horizontal, m_chartArea);
    m_hScroll->setObjectName(QStringLiteral("hScroll"));
    m_hScroll->setVisible(false);
    m_controls[m_hScroll->objectName()] = m_hScroll;
    layout->addWidget(m_hScroll);

    BuildChartMenus();

    // Right button on a chart: its menu.
    const auto opens = [this](auto* control) {
        // The signal is looked up through the control's own class, which is why the helper is
        // generic: the curve, scatter, stacked and class scatter controls have different types.
        // Button 2 is the right button here, and an error while the menu is prepared is logged.
        connect(control, &std::remove_pointer_t<decltype(control)>::MouseDown, this, [this](int button, int, int, int) {
            if (button == 2)
                Quietly("Varnholt_ctlResults_ShowChartContextMenu", [this] { ShowChartContextMenu(QCursor::pos()); });
        });
    };
    opens(m_curve);
    opens(m_scatter);
    opens(m_residual);
    opens(m_stacked);
    opens(m_clScatter);
    for (charts::BlockPanel* panel : {m_negatives, m_positives}) {
        connect(panel, &charts::BlockPanel::MouseDown, this, [this, panel](int button, int, int, int) {
            // Recorded for any button, not just the right one, because CopyCharts and PrintCharts
            // later take the panel that was pressed last.
            m_positivesClicked = panel == m_positives;
            if (button == 2)
                ShowTapestryMenu(QCursor::pos(), m_positivesClicked);
        });
    }

    // QComboBox::activated is sent for a choice by the user and not for setCurrentIndex.
    // FillChartList can therefore move the selection without starting a redraw, and SelectChart
    // has to call ChartKindChanged itself.
    connect(m_dataMode, qOverload<int>(&QComboBox::activated), this, [this](int) { ChartKindChanged(); });
    connect(m_resultsToShow, qOverload<int>(&QComboBox::activated), this, [this](int) { ResultsToShowChanged(); });
    connect(m_hScroll, &QScrollBar::valueChanged, this, [this](int value) {
        // Unlike activated, valueChanged is also sent when code moves the bar.
        // UpdateScrollBarVisibility sets range and value right after a chart is drawn, and without
        // this test that would start another draw from inside the first.
        if (m_updating)
            return;
        Quietly("Varnholt_ctlResults_hScroll_Change", [&] {
            // The position has to be stored before the results are shown, because CurrentPage
            // takes the page to draw from the presenter's scroll position and not from the bar.
            m_presenter->SetScrollPosition(value);
            m_presenter->ShowResults();
        });
    });
}

// Looks up an action by the name it got in BuildChartMenus and returns null for an unknown one.
// Checked allows for the null, but the other callers use the pointer at once, so a renamed item
// must be renamed in every call.
QAction* ctlResults::MenuItem(const QString& name) const
{
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

bool ctlResults::Checked(const char* item) const
{
    // An unknown name counts as unchecked. The check marks are the stored state of the display
    // options: CurrentOptions and the drawing methods read them from here instead of from separate
    // fields.
    QAction* a = MenuItem(QLatin1String(item));
    return a && a->isChecked();
}

void ctlResults::BuildChartMenus()
{
    m_chartMenu = new QMenu(this);
    m_chartMenu->setObjectName(QStringLiteral("ctxChart"));
    // Creates the action and files it in m_items under its object name, which is how the rest of
    // the class finds it. The menu owns the action; the map holds a plain pointer.
    const auto item = [this](QMenu* menu, const char* n, const char* caption, bool checkable = false,
                             bool checked = false) {
        QAction* a = menu->addAction(QLatin1String(caption));
        a->setObjectName(QLatin1String(n));
        a->setCheckable(checkable);
        a->setChecked(checked);
        m_items[QLatin1String(n)] = a;
        return a;
    };
    const auto separator = [this](QMenu* menu, const char* n) {
        QAction* a = menu->addSeparator();
        a->setObjectName(QLatin1String(n));
        m_items[QLatin1String(n)] = a;
        return a;
    };
    connect(item(m_chartMenu, "mnuCopyChart", "&Copy Chart"), &QAction::triggered, this, [this] { Copy(); });
    connect(item(m_chartMenu, "mnuCopyChartData", "Copy Chart &Data"), &QAction::triggered, this,
            [this] { Quietly("Varnholt_ctlResults_mnuCopyChartData", [this] { CopyChartData(); }); });
    connect(item(m_chartMenu, "mnuCopySlopeIntercept", "Copy Slope && Intercept"), &QAction::triggered, this,
            [this] { Quietly("Varnholt_ctlResults_mnuCopySlopeIntercept", [this] { CopySlopeIntercept(); }); });
    separator(m_chartMenu, "mnuChartSep0");
    const auto option = [&](const char* n, const char* caption, bool checked) {
        QAction* a = item(m_chartMenu, n, caption, true, checked);
        // The lambda keeps the pointer n and uses it long after this call, so option must be given
        // string literals. QAction::triggered is not sent by setChecked, so marks set from code do
        // not run ApplyOption.
        connect(a, &QAction::triggered, this, [this, n] { ApplyOption(n); });
        return a;
    };
    option("mnuShowMarkers", "Show Markers", true);
    option("mnuShowLabels", "Show Labels", false);
    option("mnuShowGridlines", "Show Gridlines", false);
    option("mnuUseStarsCircles", "Use Stars && Circles", false);
    separator(m_chartMenu, "asep01");
    option("mnuShowAxisTitles", "Show Axes Titles", true);
    option("mnuShowLegend", "Show Legend", true);
    separator(m_chartMenu, "mnuShowRegressionLineSepPre");
    option("mnuShowRegressionLine", "Show Regression Line", true);
    option("mnuShowRegressionEquation", "Show Regression Equation", true);
    separator(m_chartMenu, "mnuShowRegressionLineSepPos");
    separator(m_chartMenu, "mnuShowCutoffPointSepPre");
    option("mnuShowCutoffPoint", "Show Cutoff Point", true);
    option("mnuShowMisclassifications", "Show Misclassifications", false);
    separator(m_chartMenu, "mnuShowCutoffPointSepPost");
    // Starts hidden along with its separator. ShowChartContextMenu decides at each opening whether
    // the chart kind and category offer the probability plot.
    option("mnuPlotProbabilitiy1", "Plot Probability[1]", false)->setVisible(false);
    separator(m_chartMenu, "mnuPlotProbabilitiy1Sep")->setVisible(false);

    m_tapestryMenu = new QMenu(this);
    m_tapestryMenu->setObjectName(QStringLiteral("ctxTapestry"));
    connect(item(m_tapestryMenu, "mnuCopyChartTapestry", "&Copy Chart"), &QAction::triggered, this, [this] { Copy(); });
    separator(m_tapestryMenu, "mnuTapestrySep0");

    // The options kept per user.
    MenuItem(QStringLiteral("mnuUseStarsCircles"))
        ->setChecked(RegistryLib::GetSettingValue(QLatin1String(kClScatterSection), QStringLiteral("UseStarsCircles"))
                     == QLatin1String("1"));
    // With nothing stored the default "1" applies, so this option starts checked although it was
    // created unchecked above. For the stars and circles no default is passed, and just a stored
    // "1" checks them.
    MenuItem(QStringLiteral("mnuShowMisclassifications"))
        ->setChecked(RegistryLib::GetSettingValue(QLatin1String(kCurveFittingSection),
                                                  QStringLiteral("ShowMisclassifications"), QStringLiteral("1"))
                     == QLatin1String("1"));
}

// The chart list ------------------------------------------------------------

long ctlResults::ChartCategory() const
{
    // Without a run the panel behaves as for function finding, so the chart list and the menus
    // have a category to work with before a run is loaded.
    IRun* run = m_presenter->Run();
    return run ? run->ProblemCategory() : categories::kFunctionFinding;
}

// Brings the list and both selections in line with the presenter. The old value of m_updating is
// saved and put back instead of being cleared, so that a call made during a larger update does not
// end that update's protection early.
void ctlResults::FillChartList()
{
    const long category = ChartCategory();
    const bool wasUpdating = m_updating;
    m_updating = true;
    // The list depends on the category alone, so it is rebuilt when the category changes and
    // otherwise kept. The item visibility below follows the same rule; the selections further down
    // are renewed on every call.
    if (category != m_listCategory) {
        m_dataMode->clear();
        // The chart code travels as item data, so a chart is found by its code and not by its
        // place, which may differ between categories.
        for (const ChartKindItem& item : ResultsCharts::ChartList(category))
            m_dataMode->addItem(item.Caption, Long(item.Code));
        foundation::ComboBoxAPI::FitBoxToItems(*m_dataMode);
        m_listCategory = category;
        // The block panels follow the run's data.
        Quietly("Varnholt_ctlResults_SetUpTapestryPanels", [this] { SetUpTapestryPanels(); });
        const bool twoClass = TwoClass(category);
        MenuItem(QStringLiteral("mnuShowLabels"))->setVisible(category != categories::kLogicSynthesis);
        for (const char* n : {"mnuShowCutoffPoint", "mnuShowCutoffPointSepPre", "mnuShowCutoffPointSepPost"})
            MenuItem(QLatin1String(n))->setVisible(twoClass);
        // A mark left from an earlier run would make CutoffThreshold return 0.5 in place of the
        // model's rounding threshold, so it is cleared when the list changes to classification.
        if (category == categories::kClassification)
            MenuItem(QStringLiteral("mnuPlotProbabilitiy1"))->setChecked(false);
    }
    // findData gives -1 when the presenter's chart kind is not in this category's list; the
    // category's default entry is then selected. The series box below falls back to its first
    // entry in the same way.
    int index = m_dataMode->findData(Long(m_presenter->ChartKind()));
    if (index < 0)
        index = ResultsCharts::DefaultListIndex(category);
    m_dataMode->setCurrentIndex(index);
    const int series = m_resultsToShow->findData(Long(m_presenter->ResultsToShow()));
    m_resultsToShow->setCurrentIndex(series < 0 ? 0 : series);
    m_updating = wasUpdating;
}

// An index outside the list is ignored, so the previous and next steps may be asked for at either
// end without harm to the selection.
void ctlResults::SelectChart(int index)
{
    if (index < 0 || index >= m_dataMode->count())
        return;
    m_dataMode->setCurrentIndex(index);
    ChartKindChanged();
}

void ctlResults::ChartKindChanged()
{
    if (m_updating)
        return;
    // While the presenter holds back events, the choice is not passed on and nothing is drawn;
    // just the previous and next labels follow the new index.
    if (m_presenter->SuspendEvents()) {
        UpdateChartNavigation();
        return;
    }
    Quietly("Varnholt_ctlResults_cmbDataMode_Click", [this] {
        // The kind must reach the presenter first. The three steps after it ask the presenter for
        // DisplayKind to settle the series box, the visible control and the option properties, and
        // would otherwise work for the previous chart.
        m_presenter->ChooseChartKind(m_dataMode->currentData().toLongLong());
        UpdateResultsToShow();
        UpdateChartVisibility();
        ApplyOptions(ResultsCharts::chartoption::kAllButRegression);
    });
    // Placed outside the guarded step, so the labels match the list index even when choosing or
    // drawing the chart failed.
    UpdateChartNavigation();
}

// A disabled box is ignored, since UpdateResultsToShow disables it for charts without a choice of
// series. Inside the step, an exception from ShowResults skips PersistResults, so the choice is
// then not persisted.
void ctlResults::ResultsToShowChanged()
{
    if (m_updating || m_presenter->SuspendEvents() || !m_resultsToShow->isEnabled())
        return;
    Quietly("Varnholt_ctlResults_cmbChartType_Click", [this] {
        m_presenter->SetResultsToShow(m_resultsToShow->currentData().toLongLong());
        m_presenter->ShowResults();
        m_presenter->PersistResults();
    });
}

// Both labels are computed from the mode, the index and the length of the list, so this has to run
// after a change to one of them. Bold type repeats the enabled state.
void ctlResults::UpdateChartNavigation()
{
    const auto nav = ResultsCharts::NavigationFor(m_presenter->Mode() == resultsmode::kCharts,
                                                  m_dataMode->currentIndex(), m_dataMode->count());
    for (auto [label, enabled] : {std::pair{m_navPrevious, nav.Previous}, std::pair{m_navNext, nav.Next}}) {
        label->setEnabled(enabled);
        QFont font = label->font();
        font.setBold(enabled);
        label->setFont(font);
    }
}

// There are three outcomes. A chart without a series choice disables the box; a valid model lets
// it follow CommandsEnabled; and with no valid model the box keeps whatever state it had.
void ctlResults::UpdateResultsToShow()
{
    if (!ResultsCharts::SeriesChoiceApplies(m_presenter->DisplayKind())) {
        m_resultsToShow->setEnabled(false);
        return;
    }
    auto model = CurrentModelOf(m_presenter->Run());
    if (model && model->IsValid())
        m_resultsToShow->setEnabled(m_presenter->CommandsEnabled());
}

// Visibility and paging ------------------------------------------------------

void ctlResults::UpdateChartVisibility()
{
    // Outside chart mode the answer is None, which matches no control and hides them all.
    // Otherwise a single value is compared with every control, so two charts can't be visible
    // together. CopyCharts, CopyChartData and PrintCharts go by this visibility.
    const bool charts = m_presenter->Mode() == resultsmode::kCharts;
    const ResultsChartControl shown =
        charts ? ResultsCharts::ControlFor(ChartCategory(), m_presenter->DisplayKind()) : ResultsChartControl::None;
    m_curve->setVisible(shown == ResultsChartControl::CurveFitting);
    m_scatter->setVisible(shown == ResultsChartControl::Scatter);
    m_residual->setVisible(shown == ResultsChartControl::Residual);
    m_stacked->setVisible(shown == ResultsChartControl::Stacked);
    m_clScatter->setVisible(shown == ResultsChartControl::ClScatter);
    m_roc->setVisible(shown == ResultsChartControl::Roc);
    m_tapestry->setVisible(shown == ResultsChartControl::Tapestry);
}

// Takes the record count and page size from the presenter and fits the bar to them. The
// presenter's own scroll position is left alone, even when the bar has to show a clamped value.
void ctlResults::UpdateScrollBarVisibility()
{
    const long records = m_presenter->ProcessedCount();
    const long page = m_presenter->PointsPerPage();
    const bool table = m_presenter->Mode() == resultsmode::kTable;
    const bool roc = ResultsCharts::ControlFor(ChartCategory(), m_presenter->DisplayKind()) == ResultsChartControl::Roc;
    const bool visible = ResultsCharts::ScrollBarVisible(table, roc, records, page);
    const bool wasUpdating = m_updating;
    // Both setRange and setValue can send valueChanged, the first when the old value falls outside
    // the new range. The flag makes the handler ignore them.
    m_updating = true;
    const auto range = ResultsCharts::ScrollRangeFor(records, page);
    // The range goes in before the value, because QScrollBar forces a new value into the range it
    // has at that moment. A position of 300 set while the maximum is still 100 would end up as
    // 100.
    m_hScroll->setRange(int(range.Minimum), int(range.Maximum));
    m_hScroll->setPageStep(int(range.LargeChange));
    m_hScroll->setValue(int(std::clamp(m_presenter->ScrollPosition(), range.Minimum, range.Maximum)));
    m_updating = wasUpdating;
    m_hScroll->setVisible(visible);
}

ResultsCharts::Page ctlResults::CurrentPage(long records) const
{
    // Although the method is const, it may change the presenter: a missing page size is filled in
    // there, so that later readers such as UpdateScrollBarVisibility see the same number. If it is
    // still not positive, all records form one page; 120 records then give a page size of 120.
    if (m_presenter->PointsPerPage() <= 0)
        m_presenter->SetDefaultPointsPerPage();
    long pageSize = m_presenter->PointsPerPage();
    if (pageSize <= 0)
        pageSize = records;
    const auto range = ResultsCharts::ScrollRangeFor(records, pageSize);
    // A position kept from a longer data set may lie past the end of this one. Clamping brings it
    // to the nearest valid start instead of asking for records that are not there.
    const long position = std::clamp(m_presenter->ScrollPosition(), range.Minimum, range.Maximum);
    return ResultsCharts::PageAt(position, pageSize, records);
}

// Drawing ---------------------------------------------------------------------

void ctlResults::DrawCharts()
{
    // The adapters of the previous data set are dropped before anything is drawn for the new one.
    // The drawing methods create an adapter when they find none, so the next draw builds what it
    // needs.
    if (m_presenter->DataSetIndex() != m_drawnDataSet) {
        ReleaseSetCharts();
        m_drawnDataSet = m_presenter->DataSetIndex();
    }
    // The order matters: the list is matched to the category first, then the right control is
    // shown, then drawn. DrawTapestry redraws its panels just when they are visible, so drawing
    // before showing would leave them with the old picture.
    FillChartList();
    UpdateChartVisibility();
    DrawChart();
}

// Releases adapters, not widgets; the controls stay in the chart area and are handed to the new
// adapters through Init. The curve and stacked adapters are not part of this and live on across
// data sets.
void ctlResults::ReleaseSetCharts()
{
    m_scatterChart.reset();
    m_residualChart.reset();
    m_rocChart.reset();
    m_classScatterChart.reset();
}

// Chooses the drawing method from the plan for this category and kind. False means that the panel
// is not in chart mode or that an exception reached this level; the failures which the drawing
// methods log themselves do not show in the result.
bool ctlResults::DrawChart()
{
    if (m_presenter->Mode() != resultsmode::kCharts)
        return false;
    const long category = ChartCategory();
    const ResultsCharts::ChartPlan plan = ResultsCharts::PlanFor(category, m_presenter->DisplayKind());
    // The two-class charts draw at once; the others may take a moment.
    const bool wait = !TwoClass(category);
    // Qt keeps override cursors on a stack, so this call must be paired with the restore below
    // under the same condition. Drawing runs inside Quietly, so a standard exception does not skip
    // the restore.
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Quietly("Varnholt_ctlResults_DrawChart", [&] {
        switch (plan.Control) {
        case ResultsChartControl::Tapestry: DrawTapestry(plan.ThresholdTapestry); break;
        case ResultsChartControl::Scatter:
        case ResultsChartControl::Residual:
        case ResultsChartControl::Stacked: DrawScatterFamily(plan); break;
        case ResultsChartControl::Roc: DrawRocChart(); break;
        case ResultsChartControl::ClScatter: DrawClassScatterPlot(plan); break;
        default: DrawChartFit(plan); break;
        }
    });
    // Runs after drawing because CurrentPage may just have put a default page size into the
    // presenter, and the range of the bar depends on it. It also runs when the drawing failed.
    UpdateScrollBarVisibility();
    if (wait)
        QApplication::restoreOverrideCursor();
    return ok;
}

std::shared_ptr<const std::vector<ResultRecord>>
ctlResults::ChartOrder(long kind, const std::shared_ptr<const std::vector<ResultRecord>>& results, long count)
{
    // When the whole set is wanted unsorted and its positions already ascend, the shared vector
    // itself is returned without a copy. Positions 1, 2, 3 pass the test; 1, 3, 2 go on to the
    // sort.
    const bool whole = count == long(results->size());
    if (kind == sortmode::kUnsorted && whole
        && std::is_sorted(results->begin(), results->end(),
                          [](const ResultRecord& a, const ResultRecord& b) { return a.Position < b.Position; }))
        return results;
    std::shared_ptr<std::vector<ResultRecord>> sorted;
    const SortContext context = SortContext::FromRun(m_presenter->Run());
    // The worker captures the shared pointer by value, which keeps the records alive while it
    // runs, and writes its result through a reference to the local pointer. That local must
    // therefore outlive the work. A null result from SortedRecords makes the work report false.
    if (RunTableWork(QStringLiteral("Sorting the results..."), count,
                     [&sorted, results, kind, count, context](const work::ProgressCallback& progress,
                                                              const work::ContinueCallback& goOn) {
                         sorted = ResultsControlHelper::SortedRecords(kind, *results, count, context, progress, goOn);
                         return sorted != nullptr;
                     }))
        return sorted;
    // Stopped: the chart draws the records as they came.
    if (whole)
        return results;
    // A copy is needed here because the caller counts on a vector of exactly count records: with
    // 1000 held and 400 processed, the first 400 are returned. The count must not exceed the held
    // size, which DrawChartFit ensures by clamping.
    return std::make_shared<const std::vector<ResultRecord>>(results->begin(), results->begin() + count);
}

bool ctlResults::DrawChartFit(const ResultsCharts::ChartPlan& plan)
{
    return Quietly("Varnholt_ctlResults_DrawChartFit", [&] {
        if (!m_curveChart) {
            m_curveChart = std::make_unique<chartsui::CurveFittingResultsChart>();
            m_curveChart->Init(m_curve);
        }
        const long kind = m_presenter->DisplayKind();
        const std::shared_ptr<const std::vector<ResultRecord>> results = m_presenter->HeldResults();
        // The processed count and the held records are separate figures, so the smaller one wins
        // and a negative count becomes 0. With 500 processed and 480 held, n is 480, and neither
        // the sort nor the page can reach past the end.
        const long n = std::clamp<long>(m_presenter->ProcessedCount(), 0, long(results->size()));
        // The order and the page are kept as members because CopyChartData writes its text from
        // them. The copied rows therefore match the chart as drawn, even if the presenter's
        // results have changed since.
        m_chartResults = ChartOrder(kind, results, n);
        m_chartPage = CurrentPage(n);
        // Plans that need markers set the menu mark itself, not just the chart. ApplyOptions at
        // the end reads the marks, so an unchecked item would otherwise turn the markers off
        // again.
        if (plan.MarkersOn)
            MenuItem(QStringLiteral("mnuShowMarkers"))->setChecked(true);
        // The template goes in before the data and the options, so that the user's display
        // options, applied last, have the final say. kKeepTemplate leaves the loaded template in
        // place.
        if (plan.Template != ResultsCharts::kKeepTemplate)
            m_curveChart->SetProperty(QStringLiteral("TemplateToLoad"), plan.Template);
        DrawCurveFit(*m_chartResults, m_chartPage.First, m_chartPage.Last, plan.Binomial);
        ApplyOptions(plan.Options);
    });
}

void ctlResults::DrawCurveFit(const std::vector<ResultRecord>& records, long first, long last, bool binomial)
{
    const long category = ChartCategory();
    // The mark by itself is not enough: it may still be set from a binomial chart, and on any
    // other fit it has no effect.
    const bool probability = binomial && Checked("mnuPlotProbabilitiy1");
    // The fixed 0..1 axis suits the two-class fits; a function-finding or
    // time-series fit keeps an axis that holds its values.
    const ResultsCharts::ChartData d =
        ResultsCharts::FitData(records, ResultsCharts::Page{first, last}, binomial, probability);
    if (binomial) {
        m_curveChart->SetProperty(QStringLiteral("SetSeriesName"),
                                  probability ? QStringLiteral("Probability[1]") : QStringLiteral("Model"));
        // The fixed binomial axis holds the two target levels at its ends.
        m_curveChart->SetProperty(QStringLiteral("UseBinomialFixedYAxis"), true);
    } else if (category != categories::kLogicSynthesis) {
        // For logic synthesis outside the binomial charts neither branch runs, and the axis
        // setting stays as it was.
        m_curveChart->SetProperty(QStringLiteral("UseBinomialFixedYAxis"), false);
    }
    // The arrays hold the page alone: the chart is told so.
    m_curveChart->SetProperty(QStringLiteral("StartAt"), 0);
    // These bounds count from 0: 50 points give StartAt 0 and EndAt 49, and an empty page gives
    // EndAt -1. FirstPosition carries the place of the page in the full order, which the arrays no
    // longer show.
    m_curveChart->SetProperty(QStringLiteral("EndAt"), Long(d.Count() - 1));
    m_curveChart->SetProperty(QStringLiteral("FirstPosition"), Long(first));
    if (binomial)
        m_curveChart->SetData2(d.Count(), d.X, d.Y, d.Ids, d.Labels);
    else
        m_curveChart->SetData1(d.Count(), d.X, d.Y, d.Ids);
    // The series is chosen by the text shown in the box and not by its code, so the captions are
    // part of what the chart has to recognise. Changing a caption means changing the chart's side
    // too.
    m_curveChart->SetProperty(QStringLiteral("ShowSeries"), m_resultsToShow->currentText());
    if (binomial)
        ApplyCutoffPoint();
}

bool ctlResults::DrawScatterFamily(const ResultsCharts::ChartPlan& plan)
{
    return Quietly("Varnholt_ctlResults_DrawScatterPlot", [&] {
        const ResultsChartControl which = plan.Control;
        // These charts take the presenter's records in their own order, without the sort that
        // DrawChartFit makes, and then cut out the current page.
        const auto& results = m_presenter->Results();
        const long n = std::clamp<long>(m_presenter->ProcessedCount(), 0, long(results.size()));
        const auto page = CurrentPage(n);
        const ResultsCharts::ChartData d = ResultsCharts::ScatterData(results, page);
        // The arrays hold the page alone, records 1 .. count.
        const auto bounds = [&](IChartAdapter& chart) {
            // The bounds count from 1 here, unlike those of the curve chart: 50 points give 1 to
            // 50, not 0 to 49. They are set before the data is handed over.
            chart.SetProperty(QStringLiteral("StartAt"), 1);
            chart.SetProperty(QStringLiteral("EndAt"), Long(d.Count()));
        };
        if (which != ResultsChartControl::Stacked) {
            // The scatter and residual adapters share this base type, so after the lazy creation
            // both take the same path for bounds and data. The adapter is created on first use and
            // set up once.
            chartsui::ScatterPlotRunChart* chart = nullptr;
            if (which == ResultsChartControl::Scatter) {
                if (!m_scatterChart) {
                    m_scatterChart = std::make_unique<chartsui::ScatterPlotRunChart>();
                    m_scatterChart->Init(m_scatter);
                    m_scatterChart->SetProperty(QStringLiteral("Results"), 0);
                }
                chart = m_scatterChart.get();
            } else {
                if (!m_residualChart) {
                    m_residualChart = std::make_unique<chartsui::ResidualPlotRunAdapter>();
                    m_residualChart->Init(m_residual);
                    m_residualChart->SetProperty(QStringLiteral("Results"), 0);
                }
                chart = m_residualChart.get();
            }
            bounds(*chart);
            chart->SetData1(d.Count(), d.X, d.Y, d.Ids);
        } else {
            if (!m_stackedChart) {
                m_stackedChart = std::make_unique<chartsui::StackedDistrAdapter>();
                m_stackedChart->Init(m_stacked);
            }
            // Asks for kRandomValues as a minimum and for more when the page holds more points, so
            // that there is at least one value for each point drawn. It is sent at every draw
            // because the page may have grown.
            m_stackedChart->SetProperty(QStringLiteral("CreateRandomValues"),
                                        Long(std::max<long>(d.Count(), ResultsCharts::kRandomValues)));
            bounds(*m_stackedChart);
            m_stackedChart->SetData1(d.Count(), d.X, d.Y, d.Ids);
        }
        ApplyOptions(plan.Options);
    });
}

bool ctlResults::DrawRocChart()
{
    return Quietly("Varnholt_ctlResults_DrawRocChart", [this] {
        IRun* run = m_presenter->Run();
        const long processed = m_presenter->ProcessedCount();
        // With no run or no processed records the chart is left untouched. This is an ordinary
        // return from the step, so the method still reports true.
        if (!run || processed <= 0)
            return;
        if (!m_rocChart) {
            m_rocChart = std::make_unique<chartsui::RocRunChart>();
            m_rocChart->Init(m_roc);
            m_rocChart->SetProperty(QStringLiteral("HeightPercent"), QStringLiteral("80"));
        }
        // The target maximum is read at index 24, so the list needs at least 25 entries; a shorter
        // one gives 0. The same value decides below which records RocPositives counts.
        const auto& s = m_presenter->Statistics();
        const double targetMax = s.size() > 24 ? s[24] : 0;
        // The curve is built from the processed records as a whole and not from a page, so it does
        // not depend on the scroll position or the page size.
        const ResultsCharts::ChartData d = ResultsCharts::RocData(m_presenter->Results(), processed);
        // The positives of the curve's own data: the statistics count those
        // with calculation errors too, which the data leaves out.
        m_rocChart->SetProperty(QStringLiteral("mTargetMaxValue"), targetMax);
        m_rocChart->SetProperty(QStringLiteral("mTargetNumberOfOnes"),
                                static_cast<qlonglong>(ResultsCharts::RocPositives(d, targetMax)));
        // The training set has its own confusion matrix; the other data sets use the testing one.
        // Without a model the Inverted property is not sent and keeps its last value.
        if (auto model = CurrentModelOf(run)) {
            const ConfusionMatrix m = m_presenter->DataSetIndex() == resultsset::kTraining
                                          ? model->TrainingConfusionMatrix()
                                          : model->TestingConfusionMatrix();
            m_rocChart->SetProperty(QStringLiteral("Inverted"), ResultsCharts::IsInverted(m.TP, m.TN, m.FP, m.FN));
        }
        m_rocChart->SetData1(d.Count(), d.X, d.Y, d.Ids);
        // The sample count comes from the run's parameters under the key for the shown set, with 0
        // when the parameter is absent. It serves the quantity text alone and plays no part in the
        // curve.
        const long samples = long(RunHelper::GetParam(QLatin1String(m_presenter->DataSetIndex() == resultsset::kTraining
                                                                        ? keys::kTrainSamples
                                                                        : keys::kTestSamples),
                                                      run, 0)
                                      .toLongLong());
        m_rocChart->SetProperty(QStringLiteral("ShowMenuWithQuantity"), ResultsCharts::RocQuantityText(samples));
    });
}

bool ctlResults::DrawClassScatterPlot(const ResultsCharts::ChartPlan& plan)
{
    return Quietly("Varnholt_ctlResults_DrawClassScatterPlot", [&] {
        IRun* run = m_presenter->Run();
        if (!run)
            return;
        const long category = ChartCategory();
        if (!m_classScatterChart) {
            // The adapter's type is settled once, at creation, and then kept until
            // ReleaseSetCharts drops it. The mode property below is sent at every draw.
            if (category == categories::kLogicSynthesis)
                m_classScatterChart = std::make_unique<chartsui::ClScatterPlotLSAdapter>();
            else
                m_classScatterChart = std::make_unique<chartsui::ClScatterPlotAdapter>();
            m_classScatterChart->Init(m_clScatter);
            m_classScatterChart->SetProperty(QStringLiteral("Results"), 0);
        }
        m_classScatterChart->SetProperty(QStringLiteral("SetLogicSynthesisMode"),
                                         category == categories::kLogicSynthesis);
        const auto& results = m_presenter->Results();
        const long n = std::clamp<long>(m_presenter->ProcessedCount(), 0, long(results.size()));
        const auto page = CurrentPage(n);
        const ResultsCharts::ChartData d = ResultsCharts::ScatterData(results, page);
        // The maximum of the target comes from the training set whichever set is shown, so the
        // classes keep the same meaning across sets. It is read from the column at index
        // TerminalCount: with 5 terminals, column 5. Without a training set it is 1.
        double targetMax = 1;
        if (auto training = run->GetDataset(IRun::kTraining))
            targetMax = training->GetMax(int(training->TerminalCount()));
        auto model = CurrentModelOf(run);
        double threshold = model ? model->RoundingThreshold() : kLogicThreshold;
        // Just logic synthesis swaps a threshold that was never set for 0.5. In the other
        // categories the model's value is passed on as it is.
        if (category == categories::kLogicSynthesis && threshold <= kThresholdNotSet)
            threshold = kLogicThreshold;
        m_classScatterChart->SetProperty(QStringLiteral("StartAt"), 1);
        m_classScatterChart->SetProperty(QStringLiteral("EndAt"), Long(d.Count()));
        m_classScatterChart->SetProperty(QStringLiteral("TargetMax"), targetMax);
        m_classScatterChart->SetProperty(QStringLiteral("CreateRandomValues"),
                                         Long(std::max<long>(d.Count(), ResultsCharts::kRandomValues)));
        m_classScatterChart->SetProperty(QStringLiteral("RoundingThreshold"), threshold);
        // A logistic model's line reads the threshold: the records of a
        // falling line's class 1 lie at it and below.
        const bool line = model && category == categories::kLogisticRegression;
        const double none = std::numeric_limits<double>::quiet_NaN();
        // NaN stands for the absence of a line. Zero would not do, since slope 0 and intercept 0
        // describe a real, flat line.
        m_classScatterChart->SetProperty(QStringLiteral("Slope"), line ? model->Slope() : none);
        m_classScatterChart->SetProperty(QStringLiteral("Intercept"), line ? model->Intercept() : none);
        m_classScatterChart->SetProperty(QStringLiteral("ShowCutoffPoint"), Checked("mnuShowCutoffPoint"));
        m_classScatterChart->SetData1(d.Count(), d.X, d.Y, d.Ids);
        ApplyOptions(plan.Options);
    });
}

// Called from FillChartList when the category changes, not at each draw; DrawTapestry sets the
// values, captions and ranges but relies on these settings.
void ctlResults::SetUpTapestryPanels()
{
    for (charts::BlockPanel* panel : {m_negatives, m_positives}) {
        panel->SetCaptionVisible(true);
        panel->SetShowCounts(true);
        panel->SetClassView(false);
    }
}

void ctlResults::DrawTapestry(bool threshold)
{
    IRun* run = m_presenter->Run();
    if (!run)
        return;
    const auto& results = m_presenter->Results();
    const long n = std::clamp<long>(m_presenter->ProcessedCount(), 0, long(results.size()));
    const auto page = CurrentPage(n);
    auto model = CurrentModelOf(run);
    // The classes of the training set, or of the shown set for logic synthesis.
    auto set = run->GetDataset(threshold && m_presenter->DataSetIndex() == resultsset::kValidation ? IRun::kValidation
                                                                                                   : IRun::kTraining);
    // A run may lack the validation set that was asked for; the training set then supplies the
    // class values.
    if (!set)
        set = run->GetDataset(IRun::kTraining);
    // As in the class scatter plot, the target is the column at index TerminalCount. Its minimum
    // and maximum serve as the negative and positive class; with no data set at all they are 0 and
    // 1.
    const int column = set ? int(set->TerminalCount()) : 0;
    const double negative = set ? set->GetMin(column) : 0;
    const double positive = set ? set->GetMax(column) : 1;
    ResultsCharts::Tapestry t;
    if (threshold) {
        double cut = model ? model->RoundingThreshold() : kLogicThreshold;
        // Here the unset mark is replaced whatever the category. A cut of -999999 would put
        // practically every model output on the same side.
        if (cut <= kThresholdNotSet)
            cut = kLogicThreshold;
        t = ResultsCharts::ThresholdTapestry(results.data()
                                                 ? std::span<const ResultRecord>(results.data(), std::size_t(n))
                                                 : std::span<const ResultRecord>(),
                                             page, negative, positive, cut);
    } else {
        t = ResultsCharts::ClassificationTapestry(std::span<const ResultRecord>(results.data(), std::size_t(n)), page,
                                                  negative, positive);
    }
    bool inverted = false;
    if (model) {
        const ConfusionMatrix m = m_presenter->DataSetIndex() == resultsset::kTraining
                                      ? model->TrainingConfusionMatrix()
                                      : model->TestingConfusionMatrix();
        inverted = ResultsCharts::IsInverted(m.TP, m.TN, m.FP, m.FN);
    }
    // Both panels get the same list of ids, and the counts and ranges below use its length. The
    // two value lists must therefore run parallel to the ids, so that a block stands for the same
    // record in either panel.
    m_negatives->SetValues(t.Negatives, t.Ids);
    m_positives->SetValues(t.Positives, t.Ids);
    m_negatives->SetRecordCount(long(t.Ids.size()));
    m_positives->SetRecordCount(long(t.Ids.size()));
    m_positives->SetShownRange(1, long(t.Ids.size()));
    m_negatives->SetShownRange(1, long(t.Ids.size()));
    // The shown range above counts within the page, from 1, while this text gives the places in
    // the full set. On a page with records 101 to 150 the panels show 1 to 50 and the tool tip
    // says 101 to 150.
    const QString range = QStringLiteral(", records %1 to %2").arg(t.FirstRecord).arg(t.LastRecord);
    const QString note = inverted ? QStringLiteral(" (inverted model)") : QString();
    m_positives->SetCaption(QStringLiteral("Positives: TP && FN") + note);
    m_negatives->SetCaption(QStringLiteral("Negatives: TN && FP") + note);
    m_positives->setToolTip(QStringLiteral("Positives") + range);
    m_negatives->setToolTip(QStringLiteral("Negatives") + range);
    // The values are stored either way; the repaint is spared while the panels are hidden. Both
    // sit in the same container, so testing one is enough.
    if (m_negatives->isVisible()) {
        m_negatives->Redraw();
        m_positives->Redraw();
    }
}

// Display options -------------------------------------------------------------

double ctlResults::CutoffThreshold() const
{
    // A probability scale is cut at one half, whatever threshold the model has for its raw
    // outputs. With the probability plot off and a model threshold of 0.3, the result is 0.3; with
    // it on, 0.5. Without a model it is 0.5 in both cases.
    if (Checked("mnuPlotProbabilitiy1"))
        return 0.5;
    auto model = CurrentModelOf(m_presenter->Run());
    return model ? model->RoundingThreshold() : 0.5;
}

void ctlResults::ApplyOption(const char* item)
{
    namespace o = ResultsCharts::chartoption;
    const QString name = QLatin1String(item);
    // The menu items and the option group each sets.
    static const std::pair<const char*, unsigned> groups[] = {
        {"mnuShowMarkers", o::kMarkers},
        {"mnuShowLabels", o::kLabels},
        {"mnuShowGridlines", o::kFrame},
        {"mnuShowLegend", o::kFrame},
        {"mnuShowAxisTitles", o::kFrame},
        {"mnuShowRegressionLine", o::kRegression},
        {"mnuShowRegressionEquation", o::kRegression},
        {"mnuUseStarsCircles", o::kStarsCircles},
        {"mnuShowMisclassifications", o::kMisclassifications},
    };
    Quietly("Varnholt_ctlResults_ApplyOption", [&] {
        // These two change what is handed to the chart, the threshold or the plotted values, and
        // not just a display property. They need a full redraw through the presenter and have no
        // entry in the table above.
        if (name == QLatin1String("mnuShowCutoffPoint") || name == QLatin1String("mnuPlotProbabilitiy1")) {
            m_presenter->ShowResults();
            return;
        }
        // The new mark must be saved before the group is applied. ApplyMisclassifications sets the
        // mark again from the stored setting, so without this save the user's click would be
        // undone at once.
        if (name == QLatin1String("mnuShowMisclassifications"))
            RegistryLib::SaveSettingValue(QLatin1String(kCurveFittingSection), QStringLiteral("ShowMisclassifications"),
                                          Checked(item) ? QStringLiteral("1") : QStringLiteral("0"));
        // Several items may share a group: gridlines, legend and axis titles all belong to the
        // frame, so a click on one of them applies the frame group as a whole with the current
        // marks.
        for (const auto& [menuItem, group] : groups)
            if (name == QLatin1String(menuItem))
                ApplyOptions(group);
    });
}

// Takes a snapshot of the menu marks for OptionProperties. The misclassification and cutoff marks
// are left out because ApplyMisclassifications and ApplyCutoffPoint read them directly.
ResultsCharts::ChartOptions ctlResults::CurrentOptions() const
{
    ResultsCharts::ChartOptions o;
    o.Markers = Checked("mnuShowMarkers");
    o.Labels = Checked("mnuShowLabels");
    o.Gridlines = Checked("mnuShowGridlines");
    o.StarsCircles = Checked("mnuUseStarsCircles");
    o.AxisTitles = Checked("mnuShowAxisTitles");
    o.Legend = Checked("mnuShowLegend");
    o.RegressionLine = Checked("mnuShowRegressionLine");
    o.RegressionEquation = Checked("mnuShowRegressionEquation");
    return o;
}

// Null means that the chart has not been drawn yet, that ReleaseSetCharts dropped its adapter, or
// that the control has no adapter, as with the tapestry. The pointer is borrowed and must not be
// kept past a release.
IChartAdapter* ctlResults::Adapter(ResultsChartControl chart) const
{
    switch (chart) {
    case ResultsChartControl::CurveFitting: return m_curveChart.get();
    case ResultsChartControl::Scatter: return m_scatterChart.get();
    case ResultsChartControl::Residual: return m_residualChart.get();
    case ResultsChartControl::Stacked: return m_stackedChart.get();
    case ResultsChartControl::ClScatter: return m_classScatterChart.get();
    case ResultsChartControl::Roc: return m_rocChart.get();
    default: return nullptr;
    }
}

void ctlResults::ApplyOptions(unsigned groups)
{
    const long kind = m_presenter->DisplayKind();
    const ResultsChartControl shown = m_presenter->Mode() == resultsmode::kCharts
                                          ? ResultsCharts::ControlFor(ChartCategory(), kind)
                                          : ResultsChartControl::None;
    // A property for a chart without an adapter is skipped. Nothing is lost by that, because the
    // drawing methods call ApplyOptions after creating their adapter and the menu marks are read
    // afresh.
    for (const ResultsCharts::ChartProperty& p :
         ResultsCharts::OptionProperties(groups, kind, shown, CurrentOptions()))
        if (IChartAdapter* chart = Adapter(p.Chart))
            chart->SetProperty(p.Name, p.Value);
    // Groups are bit flags, so one call may carry several. This mark is saved just when a class
    // scatter chart exists, and the save happens with every call that includes the group, also
    // from a draw.
    if ((groups & ResultsCharts::chartoption::kStarsCircles) && m_classScatterChart)
        RegistryLib::SaveSettingValue(QLatin1String(kClScatterSection), QStringLiteral("UseStarsCircles"),
                                      Checked("mnuUseStarsCircles") ? QStringLiteral("1") : QStringLiteral("0"));
    if (groups & ResultsCharts::chartoption::kMisclassifications)
        ApplyMisclassifications();
}

void ctlResults::ApplyCutoffPoint()
{
    if (!m_curveChart)
        return;
    // The threshold value is set before it is shown, so the line does not appear at an earlier
    // cut. A binomial fit of logic synthesis is not a two-class category and takes the hiding
    // branch.
    if (Checked("mnuShowCutoffPoint") && TwoClass(ChartCategory())) {
        m_curveChart->SetProperty(QStringLiteral("SetThreshold"), CutoffThreshold());
        m_curveChart->SetProperty(QStringLiteral("ShowThreshold"), 0);
    } else {
        m_curveChart->SetProperty(QStringLiteral("HideThreshold"), 0);
    }
}

// Sets the state of the menu as well as the marks on the curve chart. DrawCurveFit must have
// delivered its data before this runs; DrawChartFit sees to that by applying the options last.
void ctlResults::ApplyMisclassifications()
{
    const long kind = m_presenter->DisplayKind();
    const long category = ChartCategory();
    const bool binomial = kind == ck::kBinomialByTarget || kind == ck::kBinomialByModel || kind == ck::kBinomialByBoth;
    QAction* item = MenuItem(QStringLiteral("mnuShowMisclassifications"));
    if (binomial) {
        item->setVisible(true);
        MenuItem(QStringLiteral("mnuShowCutoffPointSepPost"))->setVisible(true);
        MenuItem(QStringLiteral("mnuShowCutoffPointSepPre"))->setVisible(category != categories::kLogicSynthesis);
        // The stored setting, not the present mark, is what counts here. Whoever changes the mark
        // has to save it first, as ApplyOption does.
        item->setChecked(RegistryLib::GetSettingValue(QLatin1String(kCurveFittingSection),
                                                      QStringLiteral("ShowMisclassifications"), QStringLiteral("1"))
                         == QLatin1String("1"));
    } else {
        item->setVisible(false);
        MenuItem(QStringLiteral("mnuShowCutoffPointSepPost"))->setVisible(false);
        MenuItem(QStringLiteral("mnuShowCutoffPointSepPre"))->setVisible(false);
    }
    // Tested after the menu part, so that the items are right even before the first curve has been
    // drawn.
    if (!m_curveChart)
        return;
    if (item->isChecked() && binomial) {
        // On the model's outputs a logistic model's classes are its line's;
        // plotted as Probability[1] they are those at 1/2 and above.
        auto model = CurrentModelOf(m_presenter->Run());
        QVariantList line;
        if (model && category == categories::kLogisticRegression && !Checked("mnuPlotProbabilitiy1"))
            line = {model->Slope(), model->Intercept()};
        // Sent even when the list is empty, so that the slope and intercept of an earlier logistic
        // model do not stay behind. It precedes the command below, which does the marking with the
        // cutoff.
        m_curveChart->SetProperty(QStringLiteral("MarksLine"), line);
        // The command depends on the series chosen in the box. An empty one means that there is no
        // marking command for that series, and none is sent.
        const QString command = ResultsCharts::MisclassificationCommand(m_resultsToShow->currentData().toLongLong());
        if (!command.isEmpty())
            m_curveChart->SetProperty(command, CutoffThreshold());
    } else {
        m_curveChart->SetProperty(QStringLiteral("HideMisclassifications"), 0);
    }
}

// Menus -----------------------------------------------------------------------

void ctlResults::ShowChartContextMenu(const QPoint& globalPosition)
{
    // Rebuilds the state of the menu at every opening, since kind, category, record count and page
    // size may all have changed since the last one.
    const long kind = m_presenter->DisplayKind();
    const long category = ChartCategory();
    const ResultsCharts::ChartMenuState s = ResultsCharts::ChartMenuFor(kind, category);
    const auto show = [this](const char* n, bool visible) { MenuItem(QLatin1String(n))->setVisible(visible); };
    show("mnuShowMarkers", s.ShowMarkers);
    show("mnuShowLabels", s.ShowLabels);
    show("mnuShowCutoffPoint", s.ShowCutoffPoint);
    show("mnuPlotProbabilitiy1", s.PlotProbability);
    show("mnuPlotProbabilitiy1Sep", s.PlotProbability);
    show("mnuShowRegressionLineSepPre", s.RegressionItems);
    show("mnuShowRegressionLine", s.RegressionItems);
    show("mnuShowRegressionEquation", s.RegressionItems);
    show("mnuShowRegressionLineSepPos", s.RegressionSeparatorAfter);
    show("mnuCopySlopeIntercept", s.CopySlopeIntercept);
    show("mnuUseStarsCircles", s.UseStarsCircles);
    show("mnuShowMisclassifications", s.ShowMisclassifications);
    // The separators appear when the state allows them and at least one of the two items between
    // them is visible; otherwise two lines would stand together with nothing between them.
    show("mnuShowCutoffPointSepPre", s.CutoffSeparators && (s.ShowCutoffPoint || s.ShowMisclassifications));
    show("mnuShowCutoffPointSepPost", s.CutoffSeparators && (s.ShowCutoffPoint || s.ShowMisclassifications));
    if (s.UseStarsCircles)
        MenuItem(QStringLiteral("mnuUseStarsCircles"))
            ->setChecked(
                RegistryLib::GetSettingValue(QLatin1String(kClScatterSection), QStringLiteral("UseStarsCircles"))
                == QLatin1String("1"));
    // The points menu, built for the records of the data set.
    m_pointsMenu.clear();
    ResultsControlHelper::BuildPointsMenu50(m_pointsMenu, m_presenter->ProcessedCount(), false);
    // The entry chosen last is marked if its index still fits the new list and does not fall on a
    // separator. The list is built from the record count, so an old index may no longer be valid.
    const long index = m_presenter->PointsMenuIndex();
    if (index >= 0 && index < long(m_pointsMenu.size())
        && m_pointsMenu[std::size_t(index)].Caption != QLatin1String("-")) {
        m_pointsMenu[std::size_t(index)].Checked = true;
    } else {
        for (auto& i : m_pointsMenu)
            i.Checked = false;
        // Otherwise the first entry large enough for the page size is marked. With tags 50, 100
        // and 250, a page size of 80 marks 100. Negative tags are separators and are passed over;
        // if no entry is large enough, none is marked.
        for (auto& i : m_pointsMenu)
            if (i.Tag >= 0 && i.Tag >= m_presenter->PointsPerPage()) {
                i.Checked = true;
                break;
            }
    }
    ShowPointsActions(m_chartMenu, QStringLiteral("mnuShowPoints"));
    // A null point builds the menu without opening it. QPoint counts (0, 0) as null.
    if (!globalPosition.isNull())
        m_chartMenu->popup(globalPosition);
}

void ctlResults::ShowPointsActions(QMenu* menu, const QString& name)
{
    // The bracket belongs to the prefix, so that "mnuShowPoints(" does not match names such as
    // "mnuShowPointsTapestry(0)". The names built below have the form "mnuShowPoints(3)".
    const QString prefix = name + QLatin1Char('(');
    // The loop walks over the list that actions() returned, so removing from the menu does not
    // disturb it. With deleteLater an action lives until control returns to the event loop, even
    // if it is the one being handled.
    for (QAction* a : menu->actions())
        if (a->objectName().startsWith(prefix))
            menu->removeAction(a), a->deleteLater();
    for (std::size_t i = 0; i < m_pointsMenu.size(); ++i) {
        const PointsMenuItem& p = m_pointsMenu[i];
        QAction* a = p.Tag < 0 ? menu->addSeparator() : menu->addAction(p.Caption);
        a->setObjectName(QStringLiteral("%1%2)").arg(prefix).arg(i));
        a->setCheckable(p.Tag >= 0);
        a->setChecked(p.Checked);
        a->setEnabled(p.Enabled);
        a->setVisible(p.Visible);
        // The action remembers its index in m_pointsMenu and not the entry itself. Both menus fill
        // that one list, so it must not be rebuilt without rebuilding the actions of the menu that
        // is to be used.
        const int k = int(i);
        connect(a, &QAction::triggered, this, [this, k] { PointsClicked(k); });
    }
}

void ctlResults::ShowTapestryMenu(const QPoint& globalPosition, bool positives)
{
    m_positivesClicked = positives;
    m_pointsMenu.clear();
    ResultsControlHelper::BuildPointsMenu50(m_pointsMenu, m_presenter->ProcessedCount(), true);
    for (auto& i : m_pointsMenu)
        i.Checked = false;
    for (auto& i : m_pointsMenu)
        if (i.Tag >= 0 && i.Tag >= m_presenter->PointsPerPage()) {
            i.Checked = true;
            break;
        }
    // "Show All Points" is switched off when its tag, the number of points, reaches the tapestry's
    // page limit. The test looks at the last entry alone and depends on its exact caption.
    if (!m_pointsMenu.empty()) {
        PointsMenuItem& last = m_pointsMenu.back();
        if (last.Tag >= ResultsCharts::kTapestryPageLimit && last.Caption == QLatin1String("Show All Points"))
            last.Enabled = false;
    }
    const long index = m_presenter->PointsMenuIndex();
    if (index >= 0 && index < long(m_pointsMenu.size())
        && m_pointsMenu[std::size_t(index)].Caption != QLatin1String("-"))
        m_pointsMenu[std::size_t(index)].Checked = true;
    ShowPointsActions(m_tapestryMenu, QStringLiteral("mnuShowPointsTapestry"));
    if (!globalPosition.isNull())
        m_tapestryMenu->popup(globalPosition);
}

void ctlResults::PointsClicked(int index)
{
    // Separators have negative tags, and zero is no usable page size, so both are turned away
    // together with an index outside the list.
    if (index < 0 || std::size_t(index) >= m_pointsMenu.size() || m_pointsMenu[std::size_t(index)].Tag <= 0)
        return;
    Quietly("Varnholt_ctlResults_mnuShowPoints_Click", [&] {
        m_presenter->SetPointsPerPage(m_pointsMenu[std::size_t(index)].Tag);
        // The index is stored next to the size because the menus mark the chosen entry by its
        // index; the size alone would mark the first entry that is large enough. Both are
        // persisted before the redraw.
        m_presenter->SetPointsMenuIndex(index);
        m_presenter->PersistResults();
        m_presenter->ShowResults();
    });
}

// Copies and prints ---------------------------------------------------------

void ctlResults::CopyCharts()
{
    m_chartMenu->hide();
    // Both tests are needed: an adapter outlives the display of its chart, and a control may be
    // visible before its adapter exists. The same pair of tests guards the data copies and the
    // prints.
    if (m_curveChart && m_curve->isVisible())
        m_curveChart->CopyImage(this, 0);
    if (m_scatterChart && m_scatter->isVisible())
        m_scatterChart->CopyImage(this, 0);
    if (m_classScatterChart && m_clScatter->isVisible())
        m_classScatterChart->CopyImage(this, 0);
    if (m_residualChart && m_residual->isVisible())
        m_residualChart->CopyImage(this, 0);
    if (m_rocChart && m_roc->isVisible())
        m_rocChart->CopyImage(this, 0);
    if (m_stackedChart && m_stacked->isVisible())
        m_stackedChart->CopyImage(this, 0);
    // The tapestry has two pictures but one copy command, so the panel pressed last is taken.
    if (m_tapestry->isVisible())
        (m_positivesClicked ? m_positives : m_negatives)->CopyImage();
}

void ctlResults::CopyChartData()
{
    // The text for the fit comes from the order and page stored by DrawChartFit, so it needs a
    // chart that has been drawn. The other charts below supply their data through their adapters.
    if (m_curve->isVisible() && m_curveChart && m_chartResults) {
        SetClipboardText(ResultsCharts::FitDataText(*m_chartResults, m_chartPage, ChartCategory(),
                                                    Checked("mnuPlotProbabilitiy1"),
                                                    m_resultsToShow->currentData().toLongLong()));
    }
    if (m_scatterChart && m_scatter->isVisible())
        m_scatterChart->CopyData(0);
    if (m_classScatterChart && m_clScatter->isVisible())
        m_classScatterChart->CopyData(0);
    if (m_residualChart && m_residual->isVisible())
        m_residualChart->CopyData(0);
    if (m_stackedChart && m_stacked->isVisible())
        m_stackedChart->CopyData(0);
}

void ctlResults::CopySlopeIntercept()
{
    // The argument picks what is copied: 1 here for the slope and intercept, where CopyChartData
    // passes 0 for the points.
    if (m_scatterChart && m_scatter->isVisible())
        m_scatterChart->CopyData(1);
    if (m_residualChart && m_residual->isVisible())
        m_residualChart->CopyData(1);
}

void ctlResults::PrintCharts(QPrinter* printer)
{
    bool failed = false;
    // Generic because the adapters are held by pointers of different types. A failure is noted and
    // not passed on, so the remaining controls still get their turn and the user sees one message
    // at the end.
    const auto print = [&](auto& adapter, QWidget* control) {
        if (!adapter || !control->isVisible())
            return;
        try {
            adapter->PrintChart(printer);
        } catch (const std::exception&) {
            failed = true;
        }
    };
    print(m_curveChart, m_curve);
    print(m_scatterChart, m_scatter);
    print(m_classScatterChart, m_clScatter);
    print(m_residualChart, m_residual);
    print(m_rocChart, m_roc);
    print(m_stackedChart, m_stacked);
    // The panel reports failure through its return value and not by an exception. It is asked to
    // print just when the tapestry is visible, so a hidden one can't raise the printer message.
    if (m_tapestry->isVisible() && !(m_positivesClicked ? m_positives : m_negatives)->PrintPanel(printer))
        failed = true;
    if (failed)
        PromptInfo(QStringLiteral("Printer error. Please check that the printer is installed and ready."));
}

} // namespace results

namespace results {

void ctlResults::MoreClicked()
{
    if (m_presenter->SuspendEvents())
        return;
    // ShowAnalysis is a replaceable step: when it is set, it is called in place of the built-in
    // window and must likewise return the index of a model, negative for none.
    ResultsPresenter::AnalysisWindow window = ShowAnalysis;
    if (!window) {
        window = [this](const std::shared_ptr<IRun>& run, long training, long validation) {
            // The window is a local object and is gone when the lambda returns, so ShowAnalysis
            // has to deliver its result before that. The panel serves as its parent.
            LogisticAnalysisWindow analysis(run, this);
            analysis.SetOriginalSamplings(training, validation);
            return analysis.ShowAnalysis();
        };
    }
    const long model = m_presenter->ShowLogisticAnalysis(window);
    // A negative result means that no model was picked, and the selector is left alone. Otherwise
    // it is filled again from the run, with m_updating set so that handlers testing the flag do
    // not take this for a choice by the user.
    if (model >= 0 && m_presenter->RunObject()) {
        m_updating = true;
        m_selector->Init(m_presenter->RunObject());
        m_updating = false;
    }
    // Runs whether or not a model was chosen, so the panel shows the presenter's state after the
    // window closes.
    ShowState();
}

} // namespace results
