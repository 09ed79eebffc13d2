// The Results panel's charts on the sample runs, with the real widgets: every
// chart kind of the category shows, pages, navigates and copies; the ROC
// curve of the two-class samples against an independent computation; the
// chart choice kept across a reopening; the pictures of the documentation.
#include "ResultsFixture.h"

#include "interfaces/IRunParameters.h"
#include "library/foundation/PromptRecorder.h"
#include "library/foundation/RegistryLib.h"
#include "library/results/ctlResults.h"
#include "platform/charts/BlockPanel.h"
#include "platform/charts/ClScatterPlotControl.h"
#include "platform/charts/CurveFittingControl.h"
#include "platform/charts/RocChartControl.h"
#include "platform/charts/ScatterPlotControl.h"
#include "platform/charts/StackedDistributionControl.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/shellbase/SettingsStore.h"
#include "tests/support/MissingSamples.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <cmath>
#include <numeric>

using namespace resultstest;
using results::ctlResults;
namespace rc = results::ResultsCharts;
namespace ck = results::chartkind;

namespace {

// Area under the ROC curve as the probability that a positive outranks a
// negative, ties counting one half (Mann-Whitney), counted pair by pair.
double MannWhitneyArea(const std::vector<double>& model, const std::vector<double>& target, double positive)
{
    // Both classes must occur: the division at the end is by the number of pairs, and an empty
    // class would make it 0 / 0.
    std::vector<double> pos, neg;
    for (std::size_t i = 0; i < model.size(); ++i)
        (target[i] == positive ? pos : neg).push_back(model[i]);
    std::sort(neg.begin(), neg.end());
    double wins = 0;
    for (double p : pos) {
        // The distance to lower is the number of negatives below p, and from lower to upper the
        // number equal to it. With negatives 1, 2, 2, 3 and p = 2 that is 1 + 0.5 * 2 = 2 wins of
        // 4, an area of 0.5.
        const auto lower = std::lower_bound(neg.begin(), neg.end(), p);
        const auto upper = std::upper_bound(neg.begin(), neg.end(), p);
        wins += double(lower - neg.begin()) + 0.5 * double(upper - lower);
    }
    return wins / (double(pos.size()) * double(neg.size()));
}

// Each test starts from a freshly opened sample with its panel already on the charts, and may call
// Reopen() to see what outlives the panel.
class ctlResultsChartsTest : public testing::TestWithParam<SampleCase> {
protected:
    // The locale and the settings root are set before the panel is built, so whatever it reads
    // while starting comes from this test's own folder and number format.
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        if (!sample.Open(GetParam().File))
            MRVN_SAMPLES_NOT_BUILT();
        // The user settings of this test are its own.
        shellbase::SettingsStore::SetRoot(QString::fromStdString(sample.Folder()) + QStringLiteral("/settings"));
        Reopen();
        // Checking the button takes the same path as a click on it; the events are then run so
        // that the charts are laid out before a test looks at them.
        auto* charts = qobject_cast<QRadioButton*>(panel->Control(QStringLiteral("optMode(1)")));
        charts->setChecked(true);
        QApplication::processEvents();
    }

    // The panel goes first, while the settings root still points into the sample's folder;
    // anything it stores on closing stays out of the user's settings.
    void TearDown() override
    {
        panel.reset();
        shellbase::SettingsStore::SetRoot(QString());
    }

    // A new panel on the same run, asked to come back with its last status. What survives must
    // have gone through the run's parameters or the settings store, since the old panel is
    // destroyed here before Restore runs. Pointers to its controls, menus and actions are dead
    // afterwards and must be fetched again.
    void Reopen()
    {
        panel = std::make_unique<ctlResults>();
        panel->resize(1100, 760);
        panel->show();
        QString status = QString::fromLatin1(results::resultsview::kLastStatus);
        panel->Restore(sample.Run->Parameters(), sample.Run, status);
        QApplication::processEvents();
    }

    // Valid until the next Reopen(), which replaces the panel that owns the list.
    QComboBox* List() const { return qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbDataMode"))); }
    template <class T>
    T* Chart(const char* name) const
    {
        // The cast gives null when the control is missing or of another type, and most callers use
        // the result unchecked, so the name and T must match.
        return qobject_cast<T*>(panel->Control(QLatin1String(name)));
    }

    // How many points the shown chart of a kind holds.
    long PointsShown(long kind) const
    {
        // Several chart kinds share one control, so the count depends on the control that the
        // category assigns to the kind and not on the kind alone.
        switch (rc::ControlFor(GetParam().Category, kind)) {
        case results::ResultsChartControl::CurveFitting:
            return Chart<charts::CurveFittingControl>("CurveFitting")->Content().Series(0).PointCount();
        case results::ResultsChartControl::Scatter:
            return Chart<charts::ScatterPlotControl>("ScatterPlot")->Content().Series(0).PointCount();
        case results::ResultsChartControl::Residual:
            return Chart<charts::ScatterPlotControl>("ResidualPlot")->Content().Series(0).PointCount();
        case results::ResultsChartControl::Stacked:
            // The stacked chart is counted by the line ends of its data text, so the number is one
            // of lines, not of records; tests that compare with record counts leave this kind out.
            return Chart<charts::StackedDistributionControl>("StackedDistributionChart")
                ->DataText()
                .count(QStringLiteral("\r\n"));
        case results::ResultsChartControl::ClScatter: {
            // The four counts are those of the classification outcomes, so their sum is the number
            // of points on the plot.
            const auto counts = Chart<charts::ClScatterPlotControl>("CLScatterPlot")->CategoryCounts();
            return counts[0] + counts[1] + counts[2] + counts[3];
        }
        case results::ResultsChartControl::Roc: return Chart<charts::RocChartControl>("rChart")->CurvePointCount();
        case results::ResultsChartControl::Tapestry:
            // One panel is enough: both tapestry panels hold the same records, which the tapestry
            // test checks.
            return long(Chart<charts::BlockPanel>("bpNegatives")->Values().size());
        // A kind without a control counts as empty, so the checks for more than zero points fail
        // for it.
        default: return 0;
        }
    }

    // The tapestry is represented by its negatives panel. Null means that the category has no
    // control for the kind, and callers assert on it.
    QWidget* Shown(long kind) const
    {
        switch (rc::ControlFor(GetParam().Category, kind)) {
        case results::ResultsChartControl::CurveFitting: return panel->Control(QStringLiteral("CurveFitting"));
        case results::ResultsChartControl::Scatter: return panel->Control(QStringLiteral("ScatterPlot"));
        case results::ResultsChartControl::Residual: return panel->Control(QStringLiteral("ResidualPlot"));
        case results::ResultsChartControl::Stacked: return panel->Control(QStringLiteral("StackedDistributionChart"));
        case results::ResultsChartControl::ClScatter: return panel->Control(QStringLiteral("CLScatterPlot"));
        case results::ResultsChartControl::Roc: return panel->Control(QStringLiteral("rChart"));
        case results::ResultsChartControl::Tapestry: return panel->Control(QStringLiteral("bpNegatives"));
        default: return nullptr;
        }
    }

    // Declared before the sample and the panel, so it is built before them and destroyed after
    // them, and is there during their whole life.
    PromptRecorder prompts;
    FixedModelSample sample;
    // Last of the members, so even without TearDown it would go before the run it shows.
    std::unique_ptr<ctlResults> panel;
};

TEST_P(ctlResultsChartsTest, EveryChartKindShowsNavigatesAndCopies)
{
    QComboBox* list = List();
    const auto kinds = rc::ChartList(GetParam().Category);
    // The list has one entry for each kind of the category in the same order, so one index serves
    // both in the loop below.
    ASSERT_EQ(list->count(), int(kinds.size()));
    const long records = panel->Presenter().ProcessedCount();
    ASSERT_GT(records, 0);
    auto* previous = qobject_cast<QLabel*>(panel->Control(QStringLiteral("lblChartsNav(0)")));
    auto* next = qobject_cast<QLabel*>(panel->Control(QStringLiteral("lblChartsNav(1)")));
    // At the first chart the label for going back is disabled and not bold; the end of the test
    // checks the opposite state at the last chart.
    panel->SelectChart(0);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(previous->font().bold());
    // Pictures are written only when this variable names a folder; without it the test leaves no
    // files of this kind.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    for (int i = 0; i < list->count(); ++i) {
        const long kind = kinds[std::size_t(i)].Code;
        SCOPED_TRACE(kinds[std::size_t(i)].Caption.toStdString());
        if (i > 0) {
            // ">>" steps to the next chart.
            ASSERT_TRUE(next->isEnabled());
            // The label acts on the release of the button, so no press is sent. sendEvent delivers
            // at once, which lets the event live on the stack.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(next, &release);
        }
        QApplication::processEvents();
        // The list must follow the label: stepping and choosing from the list are two ways to the
        // same state.
        EXPECT_EQ(list->currentIndex(), i);
        EXPECT_EQ(panel->Presenter().ChartKind(), kind);
        QWidget* shown = Shown(kind);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        const long points = PointsShown(kind);
        EXPECT_GT(points, 0);
        // A page holds at most the page size; the ROC curve every record.
        const long page = panel->Presenter().PointsPerPage();
        if (kind == ck::kRoc) {
            // The curve has a starting point before the first record and then one point for each:
            // 200 records give 201 points.
            EXPECT_EQ(points, records + 1);
        } else if (kind != ck::kStacked) {
            EXPECT_LE(points, page);
        }
        // The bar shows only when the records don't fit on one page: with 100 points per page, 100
        // records need no bar and 101 do. The ROC curve draws all records at once and has none.
        EXPECT_EQ(panel->ChartScrollBar()->isVisible(), kind != ck::kRoc && records > page);
        // The picture on the clipboard.
        QApplication::clipboard()->clear();
        // The clipboard was cleared just before, so a picture found now can't be left from the
        // chart before.
        panel->Copy();
        EXPECT_FALSE(QApplication::clipboard()->image().isNull());
        // The data of the charts that have data to copy.
        panel->ShowChartContextMenu(QPoint());
        if (kind != ck::kRoc && kind != ck::kTapestry) {
            // A marker text, so that a copy that does nothing is told from one that writes.
            QApplication::clipboard()->setText(QStringLiteral("untouched"));
            panel->CopyChartData();
            const QString text = QApplication::clipboard()->text();
            EXPECT_NE(text, QStringLiteral("untouched"));
            // Charts of single records head their data with the record ID, charts of distributions
            // with the bin.
            EXPECT_TRUE(text.startsWith(QStringLiteral("Record ID")) || text.startsWith(QStringLiteral("Bin")))
                << text.left(80).toStdString();
        }
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // Turns the caption into a file name. "A & B" becomes "a-&-b" after the replacements,
            // "a--b" without the ampersand, and "a-b" once the double dash is folded.
            QString name = kinds[std::size_t(i)].Caption.toLower();
            name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('-'));
            name.remove(QLatin1Char('&'));
            name.replace(QStringLiteral("--"), QStringLiteral("-"));
            panel->grab().save(shots + QStringLiteral("/results-%1-%2.png").arg(QLatin1String(GetParam().Name), name));
        }
    }
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(previous->font().bold());
    // None of the steps, copies included, may have raised a message; the joined texts name the one
    // that did.
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('|')).toStdString();
}

// Needs a sample with more than 50 processed records, since the bar has to be visible once a page
// holds 50 points.
TEST_P(ctlResultsChartsTest, PagesWithTheScrollBarAndThePointsMenu)
{
    // A chart that pages: the first of the list unless that is the ROC curve.
    panel->SelectChart(0);
    const long records = panel->Presenter().ProcessedCount();
    panel->ShowChartContextMenu(QPoint());
    // Choose 50 points per page from the chart menu.
    QAction* fifty = nullptr;
    // The item is found by its text, so a change of the menu's wording breaks this test at the
    // assertion below.
    for (QAction* a : panel->ChartMenu()->actions())
        if (a->text() == QStringLiteral("Show 50 Points"))
            fifty = a;
    ASSERT_TRUE(fifty);
    fifty->trigger();
    EXPECT_EQ(panel->Presenter().PointsPerPage(), 50);
    QScrollBar* bar = panel->ChartScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The bar counts first records from 1: with 200 records its maximum is 151, the page of
    // records 151 to 200.
    EXPECT_EQ(bar->maximum(), records - 50 + 1);
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const long kind = panel->Presenter().ChartKind();
    // Only the curve fitting control tells its offset, which counts from 0: 150 for the 200
    // records above.
    if (rc::ControlFor(GetParam().Category, kind) == results::ResultsChartControl::CurveFitting) {
        auto* curve = Chart<charts::CurveFittingControl>("CurveFitting");
        EXPECT_EQ(curve->PositionOffset(), records - 50);
        EXPECT_EQ(curve->Content().Series(0).PointCount(), 50);
    }
    // The copy is the page shown.
    if (kind != ck::kTapestry) {
        panel->CopyChartData();
        // Line ends are counted, not lines: a heading and 50 records joined by them have exactly
        // 50.
        EXPECT_EQ(QApplication::clipboard()->text().count(QStringLiteral("\r\n")), 50);
    }
}

// Two choices are followed: the shown series and the chart kind. Both are made in the first panel
// and read back in a second one on the same run.
TEST_P(ctlResultsChartsTest, ChoicesKeptAcrossReopening)
{
    QComboBox* list = List();
    // The series of the fit charts: "Model".
    panel->SelectChart(0);
    auto* series = qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbResultsToShow")));
    ASSERT_TRUE(series->isEnabled());
    series->setCurrentIndex(1);
    // Setting the index in code doesn't emit activated, which Qt keeps for a choice by the user,
    // so the signal is sent by hand.
    emit series->activated(1);
    EXPECT_EQ(panel->Presenter().ResultsToShow(), 1);
    const int last = list->count() - 1;
    panel->SelectChart(last);
    // The entry's data is the code of the chart kind. The code is what gets stored, not the place
    // in the list.
    const long code = list->itemData(last).toLongLong();
    IRunParameters* params = sample.Run->Parameters();
    // Item() below is given no key, so it must follow this call directly: it reads the entry that
    // Exists has just found.
    ASSERT_TRUE(params->Exists(QLatin1String(runfile::keys::kTrainDataMode)));
    EXPECT_EQ(params->Item().Value.toLongLong(), code);
    Reopen();
    // Asked from the new panel; the pointer taken at the top belonged to the one that is gone.
    EXPECT_EQ(List()->currentIndex(), last);
    EXPECT_EQ(panel->Presenter().ChartKind(), code);
    EXPECT_EQ(panel->Presenter().Mode(), results::resultsmode::kCharts);
    EXPECT_TRUE(Shown(code)->isVisible());
    EXPECT_EQ(panel->Presenter().ResultsToShow(), 1);
    EXPECT_EQ(qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbResultsToShow")))->currentText(),
              QStringLiteral("Model"));
}

TEST_P(ctlResultsChartsTest, MenuOptionsKeptPerUser)
{
    const auto kinds = rc::ChartList(GetParam().Category);
    // Place of a kind in the category's list, which is what SelectChart takes, or -1 when the
    // category doesn't offer it.
    const auto find = [&](long code) {
        const auto at = std::find_if(kinds.begin(), kinds.end(), [code](const auto& k) { return k.Code == code; });
        return at == kinds.end() ? -1 : int(at - kinds.begin());
    };
    const int scatter = find(ck::kClScatter);
    const int binomial = find(ck::kBinomialByModel);
    if (scatter < 0 || binomial < 0)
        GTEST_SKIP() << "no class scatter plot for this category";
    using foundation::RegistryLib;
    // An empty value proves that the store starts without this option, so the state read below is
    // the panel's default and not one left by another test.
    EXPECT_TRUE(RegistryLib::GetSettingValue(QStringLiteral("ClScatterPlotResults"), QStringLiteral("UseStarsCircles"))
                    .isEmpty());
    // "Use Stars && Circles" on the class scatter plot.
    panel->SelectChart(scatter);
    panel->ShowChartContextMenu(QPoint());
    QAction* starsItem = panel->MenuItem(QStringLiteral("mnuUseStarsCircles"));
    ASSERT_TRUE(starsItem->isVisible());
    // The state before is read, not assumed, and everything after is checked against its opposite;
    // the test holds whichever default the option has.
    const bool starsBefore = starsItem->isChecked();
    starsItem->trigger();
    EXPECT_EQ(Chart<charts::ClScatterPlotControl>("CLScatterPlot")->StarsCircles(), !starsBefore);
    // "Show Misclassifications" on a binomial fit.
    panel->SelectChart(binomial);
    panel->ShowChartContextMenu(QPoint());
    QAction* marksItem = panel->MenuItem(QStringLiteral("mnuShowMisclassifications"));
    ASSERT_TRUE(marksItem->isVisible());
    const bool marksBefore = marksItem->isChecked();
    marksItem->trigger();
    // A negative value means that the marks are off; zero or more counts as on, so a model without
    // any misclassification still passes.
    EXPECT_EQ(Chart<charts::CurveFittingControl>("CurveFitting")->MisclassificationMarks() >= 0, !marksBefore);
    Reopen();
    // This item already has its stored state when the panel opens; for the misclassifications the
    // binomial chart is selected first.
    EXPECT_EQ(panel->MenuItem(QStringLiteral("mnuUseStarsCircles"))->isChecked(), !starsBefore);
    panel->SelectChart(binomial);
    EXPECT_EQ(panel->MenuItem(QStringLiteral("mnuShowMisclassifications"))->isChecked(), !marksBefore);
}

TEST_P(ctlResultsChartsTest, RocCurveMatchesAnIndependentComputation)
{
    const long category = GetParam().Category;
    if (category != categories::kClassification && category != categories::kLogisticRegression)
        GTEST_SKIP() << "no ROC curve for this category";
    const auto kinds = rc::ChartList(category);
    const auto at = std::find_if(kinds.begin(), kinds.end(), [](const auto& k) { return k.Code == ck::kRoc; });
    panel->SelectChart(int(at - kinds.begin()));
    auto* roc = Chart<charts::RocChartControl>("rChart");
    ASSERT_TRUE(roc->isVisible());
    const auto& results = panel->Presenter().Results();
    const long n = panel->Presenter().ProcessedCount();
    std::vector<double> model, target;
    long positives = 0;
    // Place 24 of the statistics serves as the target value of the positive class, and place 25 as
    // the number of its records, which is checked against a count of the targets.
    const double positive = panel->Presenter().Statistics()[24];
    for (long i = 0; i < n; ++i) {
        model.push_back(results[std::size_t(i)].RawModel);
        target.push_back(results[std::size_t(i)].Target);
        positives += results[std::size_t(i)].Target == positive;
    }
    EXPECT_EQ(positives, long(panel->Presenter().Statistics()[25]));
    EXPECT_EQ(roc->CurvePointCount(), n + 1);
    // The area is computed a second way, from ranks and not from the curve, so an error in the
    // curve's steps can't hide in both.
    EXPECT_NEAR(roc->Area(), MannWhitneyArea(model, target, positive), 1e-12);
    // At the last record of each group of equal outputs, from the highest
    // down, the curve stands exactly at the counts of the records so far.
    std::vector<std::size_t> order(model.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The order among equal outputs is left open by this sort. That does no harm, since the curve
    // is compared only at the end of each group, where the counts don't depend on it.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return model[a] > model[b]; });
    const long negatives = n - positives;
    long tp = 0, fp = 0, groups = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        (target[order[k]] == positive ? tp : fp) += 1;
        // Passes over all but the last record of a group. For outputs 5, 3, 3, 1 the curve is
        // checked at k = 0, 2 and 3.
        if (k + 1 < order.size() && model[order[k + 1]] == model[order[k]])
            continue;
        ++groups;
        // X is the share of the negatives counted so far and Y that of the positives. Point k + 1
        // belongs to record k, as point 0 stands before the first record. Multiplying back and
        // rounding gives the whole count without the error of the division.
        EXPECT_EQ(std::lround(roc->CurveX()[k + 1] * double(negatives)), fp) << k;
        EXPECT_EQ(std::lround(roc->CurveY()[k + 1] * double(positives)), tp) << k;
        EXPECT_NEAR(roc->CurveX()[k + 1], double(fp) / double(negatives), 1e-15);
        EXPECT_NEAR(roc->CurveY()[k + 1], double(tp) / double(positives), 1e-15);
    }
    // Guards against a passing test on a model with hardly any distinct outputs, where few points
    // would have been compared.
    EXPECT_GT(groups, 10);
    // An area below one half means that the negatives mostly rank higher, and the chart must then
    // say that it is inverted.
    EXPECT_EQ(roc->Inverted(), roc->Area() < 0.5);
    EXPECT_EQ(roc->Quantity(), QStringLiteral("Showing All Records"));
    EXPECT_FALSE(panel->ChartScrollBar()->isVisible());
}

// "Binomial Fit by Model": the records in the order of their model output;
// the value axis is the model's output, with every target drawn at the
// lowest (negatives) or highest (positives) output of all records, at the
// ends of the axis; with "Plot Probability[1]" the axis is the probability
// and the targets stand at 0 and 1.
TEST_P(ctlResultsChartsTest, BinomialFitByModelDrawsTheTargetsAtTheEndsOfTheModelsAxis)
{
    const long category = GetParam().Category;
    if (category != categories::kClassification && category != categories::kLogisticRegression)
        GTEST_SKIP() << "no binomial fit for this category";
    const auto kinds = rc::ChartList(category);
    const auto at =
        std::find_if(kinds.begin(), kinds.end(), [](const auto& k) { return k.Code == ck::kBinomialByModel; });
    ASSERT_NE(at, kinds.end());
    panel->SelectChart(int(at - kinds.begin()));
    auto* chart = Chart<charts::CurveFittingControl>("CurveFitting");
    ASSERT_TRUE(chart->isVisible());
    const auto& results = panel->Presenter().Results();
    const long n = panel->Presenter().ProcessedCount();
    ASSERT_GT(n, 10);
    // The same place of the statistics that the ROC test uses for the target value of the positive
    // class.
    const double positive = panel->Presenter().Statistics()[24];
    // Run once for each meaning of the value axis. It reads the chart's content anew on each call,
    // because the menu item changes it in between.
    const auto check = [&](bool probability) {
        SCOPED_TRACE(probability ? "probability" : "model output");
        double low = 0, high = 0;
        if (probability) {
            high = 1;
        } else {
            // Starts from the first output and not from 0, which would give a wrong end of the
            // range when all outputs have the same sign.
            low = high = results[0].RawModel;
            for (long i = 0; i < n; ++i) {
                low = std::min(low, results[std::size_t(i)].RawModel);
                high = std::max(high, results[std::size_t(i)].RawModel);
            }
        }
        const charts::ChartModel& content = chart->Content();
        EXPECT_EQ(content.Diagram().Y.Title,
                  probability ? QStringLiteral("Probability[1]") : QStringLiteral("Model"));
        // Series 0 holds the targets and series 1 the model; both have one point for each record
        // of the page, at the same arguments.
        const charts::ChartSeries& targets = content.Series(0);
        const charts::ChartSeries& model = content.Series(1);
        ASSERT_GT(model.PointCount(), 10);
        ASSERT_EQ(targets.PointCount(), model.PointCount());
        // Leads from the ID in a point's label back to its record, since the chart is ordered by
        // output and not by the place in the results.
        std::map<std::int32_t, const engine::ResultRecord*> byId;
        for (long i = 0; i < n; ++i)
            byId[results[std::size_t(i)].RecordId] = &results[std::size_t(i)];
        for (int k = 0; k < model.PointCount(); ++k) {
            if (k > 0) {
                // Neighbouring points are one apart and never fall, which is what ordering by the
                // model's output means on the chart.
                EXPECT_EQ(model.Point(k).Argument, model.Point(k - 1).Argument + 1) << k;
                EXPECT_GE(model.Point(k).Value, model.Point(k - 1).Value) << k;
            }
            EXPECT_EQ(targets.Point(k).Argument, model.Point(k).Argument) << k;
            // The target's level follows the record's class.
            const QString label = targets.ToolTipAt(k);
            // The ID is the third word of the label: in "a b 17 c" section 2 is "17".
            const std::int32_t id = label.section(QLatin1Char(' '), 2, 2).toInt();
            ASSERT_TRUE(byId.count(id)) << label.toStdString();
            EXPECT_EQ(targets.Point(k).Value, byId[id]->Target == positive ? high : low) << label.toStdString();
            const double output = probability ? byId[id]->Probability : byId[id]->RawModel;
            // A record with a calculation error is drawn at 0, whatever its output field holds.
            EXPECT_EQ(model.Point(k).Value, byId[id]->CalcError != 0 ? 0.0 : output) << k;
        }
        const charts::AxisRange& range = content.Diagram().Y.Range;
        // The room allowed is a tenth of the span that takes in 0 and 1. For outputs from 2 to 5
        // the span is 5 and the margin 0.5; as low lies 2 above zero, the axis may start up to 2.5
        // below it, at -0.5. The same holds above for a highest output below 1.
        const double margin = (std::max(high, 1.0) - std::min(low, 0.0)) * 0.1 + 1e-12;
        // The range must be set by the chart itself; an automatic one wouldn't keep the targets at
        // the ends of the axis.
        EXPECT_FALSE(range.Automatic);
        EXPECT_LE(range.Minimum, low);
        EXPECT_GE(range.Maximum, high);
        EXPECT_LE(low - range.Minimum, margin + std::max(0.0, low)) << "room below the negatives";
        EXPECT_LE(range.Maximum - high, margin + std::max(0.0, 1.0 - high)) << "room above the positives";
    };
    check(false);
    // Only logistic regression goes on to the probability axis.
    if (category != categories::kLogisticRegression)
        return;
    QAction* probability = panel->MenuItem(QStringLiteral("mnuPlotProbabilitiy1"));
    // The first check relied on the option being off, and the trigger below would otherwise switch
    // it the wrong way.
    ASSERT_FALSE(probability->isChecked());
    probability->trigger();
    QApplication::processEvents();
    check(true);
    // Puts the option back as it was found.
    probability->trigger();
}

TEST_P(ctlResultsChartsTest, PrintsTheShownChart)
{
    const QString pdf = QString::fromStdString(sample.Folder()) + QStringLiteral("/chart.pdf");
    QPrinter printer(QPrinter::HighResolution);
    // Printing into a PDF file needs no printer, and the file lands in the sample's own folder.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_TRUE(panel->CanPrint());
    panel->PrintContents(&printer);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes; what is drawn on the page is not checked.
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_TRUE(prompts.Shown.isEmpty());
}

TEST_P(ctlResultsChartsTest, TheValidationSetIsChartedWithItsOwnRecords)
{
    auto validation = sample.Run->GetDataset(IRun::kValidation);
    if (!validation)
        GTEST_SKIP() << "no validation set";
    // The third of the set buttons; the presenter's set index below confirms that it chose the
    // validation set.
    qobject_cast<QRadioButton*>(panel->Control(QStringLiteral("optSet(2)")))->setChecked(true);
    QApplication::processEvents();
    ASSERT_EQ(panel->Presenter().DataSetIndex(), results::resultsset::kValidation);
    const long rows = validation->Rows();
    // Every row of the validation set must have been processed. A count kept from the training set
    // would show here unless both sets were equally long.
    EXPECT_EQ(panel->Presenter().ProcessedCount(), rows);
    const auto kinds = rc::ChartList(GetParam().Category);
    for (int i = 0; i < int(kinds.size()); ++i) {
        const long kind = kinds[std::size_t(i)].Code;
        // Its count is one of text lines and can't be compared with rows.
        if (kind == ck::kStacked)
            continue;
        panel->SelectChart(i);
        QApplication::processEvents();
        SCOPED_TRACE(kinds[std::size_t(i)].Caption.toStdString());
        if (kind == ck::kRoc)
            EXPECT_EQ(PointsShown(kind), rows + 1);
        else
            EXPECT_EQ(PointsShown(kind), std::min(rows, panel->Presenter().PointsPerPage()));
    }
}

TEST_P(ctlResultsChartsTest, TapestryPagesHoldAtMostTwoThousandRecords)
{
    const auto kinds = rc::ChartList(GetParam().Category);
    const auto at = std::find_if(kinds.begin(), kinds.end(), [](const auto& k) { return k.Code == ck::kTapestry; });
    if (at == kinds.end())
        GTEST_SKIP() << "no tapestry for this category";
    // 5,000 points per page become 2,000 (the fifth item of a points menu).
    panel->Presenter().SetPointsPerPage(5000);
    // The limit is applied when the tapestry is selected, so the page size is set beforehand, here
    // and in the second round.
    panel->SelectChart(int(at - kinds.begin()));
    EXPECT_EQ(panel->Presenter().PointsPerPage(), rc::kTapestryPageLimit);
    // The menu's mark has to move along with the reduced page size, or it would still point at the
    // larger one.
    EXPECT_EQ(panel->Presenter().PointsMenuIndex(), rc::kTapestryPointsMenuIndex);
    // 1,500 stay.
    panel->SelectChart(0);
    // Set while another chart is shown, so that it is the switch to the tapestry that has to leave
    // a size below the limit alone.
    panel->Presenter().SetPointsPerPage(1500);
    panel->SelectChart(int(at - kinds.begin()));
    EXPECT_EQ(panel->Presenter().PointsPerPage(), 1500);
    // Both panels hold the same records, each block in the panel of its class.
    auto* negatives = Chart<charts::BlockPanel>("bpNegatives");
    auto* positives = Chart<charts::BlockPanel>("bpPositives");
    ASSERT_TRUE(negatives->isVisible());
    ASSERT_TRUE(positives->isVisible());
    // A page can't hold more than there are records: a sample of 600 gives 600 blocks, not 1500.
    const long n = std::min<long>(1500, panel->Presenter().ProcessedCount());
    ASSERT_EQ(long(negatives->Values().size()), n);
    EXPECT_EQ(negatives->RecordIds(), positives->RecordIds());
    // A value of 0 marks a place left empty. For each record exactly one of the two panels must
    // have a block, never both and never neither.
    for (long i = 0; i < n; ++i)
        EXPECT_TRUE((negatives->Values()[std::size_t(i)] == 0) != (positives->Values()[std::size_t(i)] == 0)) << i;
    EXPECT_EQ(negatives->Caption(), QStringLiteral("Negatives: TN & FP"));
    EXPECT_EQ(positives->Caption(), QStringLiteral("Positives: TP & FN"));
    // The tapestry menu: "Show All Points" stays enabled below 2,000 records.
    panel->ShowTapestryMenu(QPoint(), true);
    QAction* all = nullptr;
    for (QAction* a : panel->TapestryMenu()->actions())
        if (a->text() == QStringLiteral("Show All Points"))
            all = a;
    // The item may be missing from the menu, and then there is nothing to check.
    if (all) {
        EXPECT_EQ(all->isEnabled(), panel->Presenter().ProcessedCount() < rc::kTapestryPageLimit);
    }
    // Copy takes the panel clicked last.
    QApplication::clipboard()->clear();
    panel->Copy();
    // The menu was opened above for the positives panel, which makes it the one to copy; the
    // picture is recognised by its size.
    EXPECT_EQ(QApplication::clipboard()->image().size(), positives->size());
}

TEST_P(ctlResultsChartsTest, WheelOverTheGridTurnsItsPages)
{
    qobject_cast<QRadioButton*>(panel->Control(QStringLiteral("optMode(0)")))->setChecked(true);
    QApplication::processEvents();
    controls::MRVNFlexGrid* grid = panel->Grid();
    ASSERT_TRUE(grid->isVisible());
    const long rows = grid->Rows();
    // The height is scaled by 15 to the unit of RowHeight. A grid of 600 with rows of 300 turns by
    // 600 * 15 / 300 = 30 rows, and a very low grid still by 10.
    const long page = std::max<long>(10, long(grid->height()) * 15 / grid->RowHeight(0));
    QWidget* viewport = grid->Grid()->viewport();
    // Sent to the viewport, where a Qt scroll area gets its wheel events. Only the angle is filled
    // in; 120 is one notch of a common mouse wheel, and a negative value turns towards the user.
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        QApplication::processEvents();
    };
    EXPECT_EQ(grid->TopRow(), 0);
    wheel(-120); // towards the user: one page down
    // A short table stops at rows - 2: with 20 rows and a page of 30 the top row is 18.
    EXPECT_EQ(grid->TopRow(), std::min(page, rows - 2));
    wheel(120);
    EXPECT_EQ(grid->TopRow(), 0);
    wheel(120); // never above the first row
    EXPECT_EQ(grid->TopRow(), 0);
    // Down to the end, where further notches change nothing.
    for (long i = 0; i <= rows / page; ++i)
        wheel(-120);
    // The last top row is taken from the grid and not worked out, as the test only asks that
    // further notches leave it where it is.
    const long end = grid->TopRow();
    EXPECT_GT(end, 0);
    wheel(-120);
    EXPECT_EQ(grid->TopRow(), end);
}

// Results > Statistics on a panel that shows its table: the charts are
// drawn, not an empty frame.
TEST_P(ctlResultsChartsTest, TheStatisticsCommandOnTheTableDrawsTheChart)
{
    // A panel that has shown its table only: no chart drawn yet.
    qobject_cast<QRadioButton*>(panel->Control(QStringLiteral("optMode(0)")))->setChecked(true);
    QApplication::processEvents();
    // SetUp has already drawn charts on the first panel, so a new one is needed; it comes back on
    // the table because that was the last mode.
    Reopen();
    ASSERT_EQ(panel->Presenter().Mode(), results::resultsmode::kTable);
    QString status = QString::fromLatin1(results::resultsview::kChartsTraining);
    // Restore runs a second time on the same panel, now with a status that asks for the charts.
    // The switch comes from the status and not from a click on the mode button.
    panel->Restore(sample.Run->Parameters(), sample.Run, status);
    QApplication::processEvents();
    ASSERT_EQ(panel->Presenter().Mode(), results::resultsmode::kCharts);
    const long records = panel->Presenter().ProcessedCount();
    ASSERT_GT(records, 0);
    EXPECT_GT(PointsShown(panel->Presenter().ChartKind()), 0) << "the chart was left empty";
}

INSTANTIATE_TEST_SUITE_P(Samples, ctlResultsChartsTest, testing::ValuesIn(kSamples), sampleruns::CaseName);

// The classification scatter plot of a logistic model (mean texture - mean
// radius, threshold 4) colours every point by the class of the model's line:
// predicted positive where 1 / (1 + e^-(b y + c)) is 1/2 or more.
TEST(ctlResultsLogisticCharts, TheScatterPlotsClassesAreTheLines)
{
    struct Line {
        const char* Name;
        double Slope, Intercept;
    };
    // Every line turns at the threshold 4 or never. Rising gives 0.5 * 4 - 2 = 0 and so a
    // probability of exactly 1/2, positive from 4 up; falling is positive from 4 down. The flat
    // ones give about 0.62 and 0.38 for every output, so all points share one class.
    const Line lines[] = {
        {"rising", 0.5, -2.0}, {"falling", -0.5, 2.0}, {"flat, class 1", 0.0, 0.5}, {"flat, class 0", 0.0, -0.5}};
    for (const Line& line : lines) {
        SCOPED_TRACE(line.Name);
        QLocale::setDefault(QLocale::c());
        PromptRecorder prompts;
        // Opened anew for each line, so no slope, intercept or stored choice carries over from the
        // one before.
        FixedModelSample sample;
        if (!sample.Open("BreastCancerLogistic.gep"))
            MRVN_SAMPLES_NOT_BUILT();
        shellbase::SettingsStore::SetRoot(QString::fromStdString(sample.Folder()) + QStringLiteral("/settings"));
        // Set before the panel exists, so that its first calculation already uses this line.
        sample.Model->SetSlope(line.Slope);
        sample.Model->SetIntercept(line.Intercept);
        {
            // The inner block ends the panel's life before the settings root is reset and before
            // its run goes.
            ctlResults panel;
            panel.resize(1100, 760);
            panel.show();
            QString status = QString::fromLatin1(results::resultsview::kLastStatus);
            panel.Restore(sample.Run->Parameters(), sample.Run, status);
            qobject_cast<QRadioButton*>(panel.Control(QStringLiteral("optMode(1)")))->setChecked(true);
            QApplication::processEvents();
            const auto kinds = rc::ChartList(categories::kLogisticRegression);
            const auto at =
                std::find_if(kinds.begin(), kinds.end(), [](const auto& k) { return k.Code == ck::kClScatter; });
            ASSERT_NE(at, kinds.end());
            panel.SelectChart(int(at - kinds.begin()));
            QApplication::processEvents();
            auto* chart = qobject_cast<charts::ClScatterPlotControl*>(panel.Control(QStringLiteral("CLScatterPlot")));
            ASSERT_TRUE(chart && chart->isVisible());
            const auto& categories = chart->Categories();
            const auto& values = chart->Values();
            // Asserted along with the equal sizes because the loop below reads both vectors by one
            // index.
            ASSERT_GT(categories.size(), 50u);
            ASSERT_EQ(values.size(), categories.size());
            int predictedPositive = 0;
            for (std::size_t i = 0; i < categories.size(); ++i) {
                // Both true and false positives were predicted positive; the other categories
                // count as predicted negative.
                const bool predicted = categories[i] == charts::kTruePositive || categories[i] == charts::kFalsePositive;
                const double p = 1.0 / (1.0 + std::exp(-(line.Slope * values[i] + line.Intercept)));
                EXPECT_EQ(predicted, p >= 0.5) << "point " << i << ", output " << values[i];
                predictedPositive += predicted;
            }
            // A sloped line must leave points on both sides, or the comparison would not have
            // tested the turning point. For a flat line one class is the right answer.
            if (line.Slope != 0) {
                EXPECT_GT(predictedPositive, 0);
                EXPECT_LT(predictedPositive, int(categories.size()));
            }
        }
        shellbase::SettingsStore::SetRoot(QString());
    }
}

} // namespace

#include "library/data/DataPanelPresenter.h"

namespace {

// One line of a tab-separated text per record ID: the numbers after the ID.
std::map<long, std::vector<double>> LinesById(const QString& text)
{
    // The first line is taken as the heading and dropped. "7", "1.5" and "2" between tabs become
    // the numbers 1.5 and 2 under ID 7. A repeated ID overwrites the earlier line, so the size of
    // the map counts different IDs.
    std::map<long, std::vector<double>> lines;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        std::vector<double> numbers;
        for (const QString& f : fields.mid(1))
            numbers.push_back(QLocale::c().toDouble(f));
        lines[fields.front().toLong()] = numbers;
    }
    return lines;
}

// The residual is target - model in the table, the results file and the
// residuals plot's data; each names a record by the ID the Data panel shows
// for it. Model (bmi * s5) and target come from the records themselves.
TEST(ctlResultsRecords, OneResidualAndOneRecordIdInEveryTableFileAndCopy)
{
    QLocale::setDefault(QLocale::c());
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    shellbase::SettingsStore::SetRoot(QString::fromStdString(sample.Folder()) + QStringLiteral("/settings"));
    ctlResults panel;
    panel.resize(1100, 760);
    panel.show();
    QString status = QString::fromLatin1(results::resultsview::kTableTraining);
    panel.Restore(sample.Run->Parameters(), sample.Run, status);
    QApplication::processEvents();

    const auto training = sample.Run->GetDataset(IRun::kTraining);
    // Gives the IDs just as the Data panel would show them, so the results are compared with that
    // panel's own text and not with a numbering made up here.
    const datapanel::DataGridSource dataGrid(training, {});
    std::map<long, double> residual; // by the ID the Data panel shows
    for (int r = 0; r < training->Rows(); ++r) {
        // GetItem takes the column first and then the row, both from 0; the column after the last
        // terminal is the target.
        const double model = training->GetItem(2, r) * training->GetItem(8, r);
        residual[dataGrid.Text(r, 0).toLong()] = training->GetItem(training->TerminalCount(), r) - model;
    }
    // Fewer entries than rows would mean that two rows share an ID.
    ASSERT_EQ(residual.size(), std::size_t(training->Rows()));
    EXPECT_EQ(residual.begin()->first, 1) << "record IDs count from 1";

    // The column counts the numbers after the ID, so 2 is the fourth field of a line. The minimum
    // is the least number of different records the text must hold.
    const auto check = [&](const char* where, const QString& text, std::size_t column, std::size_t minimum) {
        EXPECT_TRUE(text.section(QStringLiteral("\r\n"), 0, 0).endsWith(QStringLiteral("Residual"))) << where;
        const auto lines = LinesById(text);
        EXPECT_GE(lines.size(), minimum) << where;
        for (const auto& [id, numbers] : lines) {
            // Checked before the lookup below, since operator[] would add an unknown ID with a
            // residual of 0.
            ASSERT_TRUE(residual.count(id)) << where << ": record " << id;
            ASSERT_GT(numbers.size(), column) << where;
            // The tolerance grows with the residual but not below 1e-9: a residual of 200 may
            // differ by 2e-7, one of 0.3 by 1e-9.
            EXPECT_NEAR(numbers[column], residual[id], 1e-9 * std::max(1.0, std::abs(residual[id])))
                << where << ": record " << id;
        }
    };
    // The file and the table copy must cover all training records, with the residual as third
    // number after the ID.
    check("results file", panel.Presenter().FileText(), 2, residual.size());
    check("table copy", panel.Presenter().TableText(), 2, residual.size());

    // The residuals plot and its Copy Chart Data.
    auto* charts = qobject_cast<QRadioButton*>(panel.Control(QStringLiteral("optMode(1)")));
    charts->setChecked(true);
    QApplication::processEvents();
    const auto kinds = rc::ChartList(categories::kFunctionFinding);
    const auto residuals = std::find_if(kinds.begin(), kinds.end(), [](const auto& k) { return k.Code == ck::kResiduals; });
    ASSERT_NE(residuals, kinds.end());
    panel.SelectChart(int(residuals - kinds.begin()));
    QApplication::processEvents();
    // Cleared so that the text checked next can only come from the chart's copy.
    QApplication::clipboard()->clear();
    panel.CopyChartData();
    // The plot copies only the page it shows, so ten records are enough here; its residual is the
    // second number after the ID.
    check("residuals plot", QApplication::clipboard()->text(), 1, 10);
    shellbase::SettingsStore::SetRoot(QString());
}

} // namespace
