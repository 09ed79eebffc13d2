// The chart rules of the Results panel without widgets: lists, pages, the
// scroll range, navigation, menu items, and the data each chart gets.
#include "interfaces/ProblemCategory.h"
#include "library/results/ResultsCharts.h"

#include <gtest/gtest.h>

using namespace results;
namespace ck = results::chartkind;
namespace rc = results::ResultsCharts;

namespace {

// Builds a record from the fields the chart rules read; the rest stay zero. A non-zero `error`
// marks a failed calculation, and several tests give such a record a raw output to see whether it
// is ignored.
ResultRecord Record(std::int32_t id, double target, double raw, double value = 0, std::int32_t error = 0,
                    double probability = 0)
{
    ResultRecord r{};
    r.RecordId = id;
    r.Target = target;
    r.RawModel = raw;
    r.Value = value;
    r.CalcError = error;
    r.Probability = probability;
    return r;
}

// Keeps the order of the list, so a comparison checks the order of the entries as well as which
// charts are offered.
std::vector<long> Codes(long category)
{
    std::vector<long> codes;
    for (const ChartKindItem& i : rc::ChartList(category))
        codes.push_back(i.Code);
    return codes;
}

} // namespace

TEST(ResultsCharts, ListsPerCategoryAndTheirDefaults)
{
    // The codes in the order in which the list shows them, which is not numeric order.
    const std::vector<long> twoClass{2, 3, 10, 11, 14, 7};
    const std::vector<long> regression{1, 4, 5, 15, 12, 13};
    EXPECT_EQ(Codes(categories::kClassification), twoClass);
    EXPECT_EQ(Codes(categories::kLogisticRegression), twoClass);
    EXPECT_EQ(Codes(categories::kFunctionFinding), regression);
    EXPECT_EQ(Codes(categories::kTimeSeries), regression);
    EXPECT_EQ(Codes(categories::kLogicSynthesis), (std::vector<long>{6, 4, 5, 2, 3, 14, 7}));
    EXPECT_EQ(rc::ChartList(categories::kClassification)[2].Caption, QStringLiteral("Binomial Fit by T & M"));
    EXPECT_EQ(rc::DefaultListIndex(categories::kFunctionFinding), 0);
    // The default is a position in the list, not a chart code: position 1 of the two-class list is
    // code 3, and position 6 of the logic-synthesis list is code 7.
    EXPECT_EQ(rc::DefaultListIndex(categories::kClassification), 1);
    EXPECT_EQ(rc::DefaultListIndex(categories::kLogicSynthesis), 6);
    // "Curve Fitting" of function finding draws in arrival order; of time
    // series, by record.
    EXPECT_EQ(rc::DisplayKindOf(categories::kFunctionFinding, 0, ck::kCurveFitting), 0);
    EXPECT_EQ(rc::DisplayKindOf(categories::kTimeSeries, 0, ck::kCurveFitting), ck::kCurveFitting);
}

// The control follows from category and kind together. Kind 0, which stands for function finding
// in arrival order, has no entry of its own in the chart lists but still needs the curve-fitting
// control.
TEST(ResultsCharts, ControlOfEachKind)
{
    struct Case {
        long Category, Kind;
        ResultsChartControl Control;
    } cases[] = {
        {categories::kFunctionFinding, ck::kScatter, ResultsChartControl::Scatter},
        {categories::kFunctionFinding, ck::kResiduals, ResultsChartControl::Residual},
        {categories::kTimeSeries, ck::kStacked, ResultsChartControl::Stacked},
        {categories::kFunctionFinding, 0, ResultsChartControl::CurveFitting},
        {categories::kClassification, ck::kRoc, ResultsChartControl::Roc},
        {categories::kLogisticRegression, ck::kClScatter, ResultsChartControl::ClScatter},
        {categories::kLogicSynthesis, ck::kTapestry, ResultsChartControl::Tapestry},
        {categories::kLogicSynthesis, ck::kTargetModel, ResultsChartControl::CurveFitting},
        {categories::kClassification, ck::kBinomialByBoth, ResultsChartControl::CurveFitting},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rc::ControlFor(c.Category, c.Kind), c.Control) << c.Category << " " << c.Kind;
    // Together the two loops cover each code that the category lists contain, so a new chart kind
    // should be added to one of them.
    for (long kind : {7L, 11L, 12L, 13L, 14L, 15L})
        EXPECT_FALSE(rc::SeriesChoiceApplies(kind)) << kind;
    for (long kind : {1L, 2L, 3L, 4L, 5L, 6L, 10L})
        EXPECT_TRUE(rc::SeriesChoiceApplies(kind)) << kind;
}

TEST(ResultsCharts, PagesScrollRangeAndScrollBar)
{
    // 250 records, 100 per page, the bar at its highest position 151.
    const auto last = rc::PageAt(151, 100, 250);
    // Scroll positions count from 1 and places in the record list from 0. Position 151 is place
    // 150, and 100 records from there end at place 249, the last one.
    EXPECT_EQ(last.First, 150);
    EXPECT_EQ(last.Last, 249);
    // The highest position is the one whose page is still full: 250 - 100 + 1 = 151.
    EXPECT_EQ(rc::ScrollRangeFor(250, 100).Maximum, 151);
    // Positions past the range stay on the records there are.
    const auto beyond = rc::PageAt(400, 100, 250);
    EXPECT_EQ(beyond.Last, 249);
    // The start is pulled back to the last record, place 249, so the page holds one record instead
    // of running past the end.
    EXPECT_EQ(beyond.Count(), 1);
    // A page larger than the records holds the records only.
    EXPECT_EQ(rc::PageAt(1, 500, 40).Count(), 40);
    // Without records the page is empty, so a loop over its count does nothing.
    EXPECT_EQ(rc::PageAt(1, 100, 0).Count(), 0);

    struct Case {
        long Records, Page, Maximum, Step;
    } cases[] = {{1000, 100, 901, 90}, {150, 100, 51, 10}, {100, 100, 1, 10}, {50, 100, 1, 10}};
    // The expected steps fit a tenth of the scrolled distance, 900 / 10 = 90, with 10 as the
    // least: 50 / 10 would give 5. With no more records than fit on a page the maximum stays at 1,
    // equal to the minimum.
    for (const Case& c : cases) {
        const auto r = rc::ScrollRangeFor(c.Records, c.Page);
        EXPECT_EQ(r.Minimum, 1);
        EXPECT_EQ(r.Maximum, c.Maximum) << c.Records;
        EXPECT_EQ(r.LargeChange, c.Step) << c.Records;
    }
    // The bar appears only when there are more records than the page holds: 99 against 98, but not
    // 98 against 98. Either of the two leading flags hides it however many records there are.
    EXPECT_TRUE(rc::ScrollBarVisible(false, false, 99, 98));
    EXPECT_FALSE(rc::ScrollBarVisible(false, false, 98, 98));
    EXPECT_FALSE(rc::ScrollBarVisible(true, false, 990, 98));
    EXPECT_FALSE(rc::ScrollBarVisible(false, true, 990, 98));
}

TEST(ResultsCharts, NavigationLabels)
{
    // The index counts from 0, so 0 of 6 has no previous chart and 5 of 6 no next one.
    const auto first = rc::NavigationFor(true, 0, 6);
    EXPECT_FALSE(first.Previous);
    EXPECT_TRUE(first.Next);
    const auto lastOne = rc::NavigationFor(true, 5, 6);
    EXPECT_TRUE(lastOne.Previous);
    EXPECT_FALSE(lastOne.Next);
    // With the first argument false both directions are off, although index 3 has a neighbour on
    // each side.
    const auto table = rc::NavigationFor(false, 3, 6);
    EXPECT_FALSE(table.Previous);
    EXPECT_FALSE(table.Next);
}

TEST(ResultsCharts, ChartMenuItemsPerKind)
{
    // Slope and intercept on the scatter and residual plots only.
    for (long kind : {ck::kScatter, ck::kResiduals})
        EXPECT_TRUE(rc::ChartMenuFor(kind, categories::kFunctionFinding).CopySlopeIntercept);
    // A loop over a braced list needs a single element type, so the constants are converted to
    // long to stand beside 0L.
    for (long kind : {0L, long(ck::kStacked), long(ck::kCurveFitting)})
        EXPECT_FALSE(rc::ChartMenuFor(kind, categories::kFunctionFinding).CopySlopeIntercept);
    // The class scatter plot is a scatter chart by name only: it has no slope and intercept to
    // copy, and offers stars and circles instead.
    EXPECT_FALSE(rc::ChartMenuFor(ck::kClScatter, categories::kClassification).CopySlopeIntercept);
    EXPECT_FALSE(rc::ChartMenuFor(ck::kClScatter, categories::kClassification).ShowMarkers);
    EXPECT_TRUE(rc::ChartMenuFor(ck::kClScatter, categories::kClassification).UseStarsCircles);
    // Probability[1] for the binomial fits of logistic regression only.
    EXPECT_TRUE(rc::ChartMenuFor(ck::kBinomialByModel, categories::kLogisticRegression).PlotProbability);
    // The same chart kind gives a different menu in another category, so the kind alone does not
    // settle the items.
    EXPECT_FALSE(rc::ChartMenuFor(ck::kBinomialByModel, categories::kClassification).PlotProbability);
    EXPECT_FALSE(rc::ChartMenuFor(ck::kRoc, categories::kLogisticRegression).PlotProbability);
    // Markers hide for the logic-synthesis sequences and the scatter family.
    EXPECT_FALSE(rc::ChartMenuFor(ck::kTargetModel, categories::kLogicSynthesis).ShowMarkers);
    EXPECT_FALSE(rc::ChartMenuFor(ck::kScatter, categories::kFunctionFinding).ShowMarkers);
    EXPECT_TRUE(rc::ChartMenuFor(ck::kBinomialByTarget, categories::kClassification).ShowMarkers);
    // Misclassifications belong to the binomial fits; the cut-off point to two classes.
    EXPECT_TRUE(rc::ChartMenuFor(ck::kBinomialByBoth, categories::kClassification).ShowMisclassifications);
    EXPECT_FALSE(rc::ChartMenuFor(ck::kClScatter, categories::kClassification).ShowMisclassifications);
    EXPECT_FALSE(rc::ChartMenuFor(0, categories::kFunctionFinding).ShowCutoffPoint);
    EXPECT_TRUE(rc::ChartMenuFor(ck::kBinomialByBoth, categories::kClassification).ShowCutoffPoint);
    EXPECT_EQ(rc::MisclassificationCommand(0), QStringLiteral("ShowBothMisclassifications"));
    EXPECT_EQ(rc::MisclassificationCommand(2), QStringLiteral("ShowTargetMisclassifications"));
    // A number outside the known choices gives an empty command name, not one of the others.
    EXPECT_TRUE(rc::MisclassificationCommand(3).isEmpty());
}

TEST(ResultsCharts, HowEachKindIsDrawnAndWhichOptionsFollow)
{
    namespace o = results::ResultsCharts::chartoption;
    using C = ResultsChartControl;
    // The options shared by every row drawn with the curve-fitting control. The rows add labels or
    // stars and circles to them.
    constexpr unsigned kFit = o::kMarkers | o::kFrame | o::kMisclassifications;
    struct Case {
        long Category, Kind;
        C Control;
        bool Binomial;
        int Template;
        bool MarkersOn;
        unsigned Options;
    } cases[] = {
        {categories::kFunctionFinding, 0, C::CurveFitting, false, 0, false, kFit | o::kLabels},
        {categories::kTimeSeries, ck::kTargetSorted, C::CurveFitting, false, 0, false, kFit | o::kLabels},
        {categories::kFunctionFinding, ck::kScatter, C::Scatter, false, -1, false, o::kRegression | o::kLabels | o::kFrame},
        {categories::kTimeSeries, ck::kResiduals, C::Residual, false, -1, false, o::kRegression | o::kLabels | o::kFrame},
        {categories::kFunctionFinding, ck::kStacked, C::Stacked, false, -1, false, o::kLabels | o::kFrame},
        {categories::kClassification, ck::kBinomialByTarget, C::CurveFitting, true, 0, false,
         kFit | o::kLabels | o::kStarsCircles},
        {categories::kLogisticRegression, ck::kBinomialByModel, C::CurveFitting, true, 1, false,
         kFit | o::kLabels | o::kStarsCircles},
        {categories::kClassification, ck::kBinomialByBoth, C::CurveFitting, true, 0, false,
         kFit | o::kLabels | o::kStarsCircles},
        {categories::kClassification, ck::kRoc, C::Roc, false, -1, false, 0},
        {categories::kLogisticRegression, ck::kClScatter, C::ClScatter, false, -1, false,
         o::kStarsCircles | o::kLabels | o::kFrame},
        {categories::kClassification, ck::kTapestry, C::Tapestry, false, -1, false, 0},
        // Logic synthesis: the sequences on template 2 with markers on, the
        // binomial fits on template 3 (one class per output), no labels.
        {categories::kLogicSynthesis, ck::kTargetModel, C::CurveFitting, false, 2, true, kFit | o::kStarsCircles},
        {categories::kLogicSynthesis, ck::kModelSorted, C::CurveFitting, false, 2, true, kFit | o::kStarsCircles},
        {categories::kLogicSynthesis, ck::kBinomialByTarget, C::CurveFitting, false, 3, false, kFit | o::kStarsCircles},
        {categories::kLogicSynthesis, ck::kTapestry, C::Tapestry, false, -1, false, 0},
    };
    // The options are compared as a whole mask, so an option too many fails the test just as a
    // missing one does. Template is -1 for each control other than curve fitting, and only the fit
    // by model takes template 1.
    for (const Case& c : cases) {
        const rc::ChartPlan plan = rc::PlanFor(c.Category, c.Kind);
        EXPECT_EQ(plan.Control, c.Control) << c.Category << " " << c.Kind;
        EXPECT_EQ(plan.Binomial, c.Binomial) << c.Category << " " << c.Kind;
        EXPECT_EQ(plan.Template, c.Template) << c.Category << " " << c.Kind;
        EXPECT_EQ(plan.MarkersOn, c.MarkersOn) << c.Category << " " << c.Kind;
        EXPECT_EQ(plan.Options, c.Options) << c.Category << " " << c.Kind;
    }
    // The tapestry of logic synthesis classes its outputs by the threshold.
    EXPECT_TRUE(rc::PlanFor(categories::kLogicSynthesis, ck::kTapestry).ThresholdTapestry);
    // The control is the tapestry in both categories. This flag alone tells which rule sorts the
    // records into right and wrong.
    EXPECT_FALSE(rc::PlanFor(categories::kClassification, ck::kTapestry).ThresholdTapestry);
}

TEST(ResultsCharts, OptionsReachTheFitChartAlwaysAndTheOthersWhileShown)
{
    namespace o = results::ResultsCharts::chartoption;
    using C = ResultsChartControl;
    // Only the fields a step needs are set. The axis titles and the regression equation, expected
    // true below, rest on the defaults of ChartOptions.
    rc::ChartOptions options;
    options.Gridlines = true;
    options.Legend = false;
    // The frame: three properties, to the fit chart and the chart in view.
    const auto frame = rc::OptionProperties(o::kFrame, ck::kScatter, C::Scatter, options);
    const std::vector<rc::ChartProperty> expected{
        {C::CurveFitting, QStringLiteral("ShowGridlines"), true}, {C::Scatter, QStringLiteral("ShowGridlines"), true},
        {C::CurveFitting, QStringLiteral("ShowLegend"), false},   {C::Scatter, QStringLiteral("ShowLegend"), false},
        {C::CurveFitting, QStringLiteral("ShowAxisTitles"), true}, {C::Scatter, QStringLiteral("ShowAxisTitles"), true},
    };
    // Vectors compare in order, so this also fixes the sequence: property by property, with the
    // fit chart before the chart in view.
    EXPECT_EQ(frame, expected);
    // Table mode: the fit chart alone.
    for (const rc::ChartProperty& p : rc::OptionProperties(o::kFrame | o::kLabels, ck::kScatter, C::None, options))
        EXPECT_EQ(p.Chart, C::CurveFitting) << p.Name.toStdString();

    // Markers: by model on the "by model" fit; not to the scatter plots for
    // the logic-synthesis Target/Model sequence.
    options.Markers = false;
    // The fit chart is itself the chart in view here, so it gets the property once and not twice.
    // The property name depends on the chart kind.
    EXPECT_EQ(rc::OptionProperties(o::kMarkers, ck::kBinomialByModel, C::CurveFitting, options),
              (std::vector<rc::ChartProperty>{{C::CurveFitting, QStringLiteral("ShowModelMarkers"), false}}));
    EXPECT_EQ(rc::OptionProperties(o::kMarkers, ck::kResiduals, C::Residual, options),
              (std::vector<rc::ChartProperty>{{C::CurveFitting, QStringLiteral("ShowTargetAndModelMarkers"), false},
                                              {C::Residual, QStringLiteral("ShowTargetAndModelMarkers"), false}}));
    // A count of one means that the fit chart alone is told, although a scatter plot is in view.
    EXPECT_EQ(rc::OptionProperties(o::kMarkers, ck::kTargetModel, C::Scatter, options).size(), 1u);
    // Markers never go to the class scatter plot or the stacked distributions.
    EXPECT_EQ(rc::OptionProperties(o::kMarkers, ck::kClScatter, C::ClScatter, options).size(), 1u);

    // Regression line and equation to both scatter plots, stars and circles
    // to the class scatter plot, shown or not.
    options.RegressionLine = false;
    options.StarsCircles = true;
    // The control is None, yet both scatter plots and the class scatter plot are told. The order
    // of the result is fixed and does not follow the order in which the flags are written.
    EXPECT_EQ(rc::OptionProperties(o::kRegression | o::kStarsCircles, 0, C::None, options),
              (std::vector<rc::ChartProperty>{{C::ClScatter, QStringLiteral("UseStarsCircles"), true},
                                              {C::Scatter, QStringLiteral("ShowRegressionEquation"), true},
                                              {C::Scatter, QStringLiteral("ShowLinearRegression"), false},
                                              {C::Residual, QStringLiteral("ShowRegressionEquation"), true},
                                              {C::Residual, QStringLiteral("ShowLinearRegression"), false}}));
    // Misclassifications yield no chart properties, even with the fit chart in view.
    EXPECT_TRUE(rc::OptionProperties(o::kMisclassifications, 0, C::CurveFitting, options).empty());
}

TEST(ResultsCharts, BinomialFitPutsTargetsAtTheModelRangeOfAllRecords)
{
    // The extremes are placed on purpose: the highest output 0.93 lies outside the page tested
    // below, and the lowest, -0.4, belongs to a record with a calculation error.
    std::vector<ResultRecord> records{Record(3, 0, 0.2), Record(17, 1, 0.5), Record(20, 0, -0.4, 0, 1),
                                      Record(21, 1, 0.93), Record(22, 0, 0.1)};
    // The page is places 1..2; the range of the model comes from every record.
    const auto d = rc::FitData(records, rc::Page{1, 2}, true, false, QLocale::c());
    // Fatal, because the lines below index into the arrays.
    ASSERT_EQ(d.Count(), 2);
    EXPECT_EQ(d.Ids, (std::vector<std::int32_t>{17, 20}));
    // Target 1 is drawn at the highest output of all records and target 0 at the lowest. The page
    // alone would give 0.5 as the top for record 17.
    EXPECT_DOUBLE_EQ(d.Y[0], 0.93);
    // The failed record's raw output still counts for the range; without it the bottom would not
    // be -0.4.
    EXPECT_DOUBLE_EQ(d.Y[1], -0.4);
    // The label gives the real class first and then the height at which it is drawn, so the reader
    // can tell 1 from 0.93.
    EXPECT_EQ(d.Labels[0], QStringLiteral("Target, Record 17 (1: 0.93)"));
    // A calculation error lies at model 0.
    EXPECT_DOUBLE_EQ(d.X[1], 0.0);
    // Probability[1]: targets at 0 and 1, the model as its probability.
    records[1].Probability = 0.7;
    // The fourth argument switches to probabilities. The targets then keep their values 0 and 1,
    // since the model's scale is already 0 to 1.
    const auto p = rc::FitData(records, rc::Page{1, 1}, true, true, QLocale::c());
    EXPECT_DOUBLE_EQ(p.X[0], 0.7);
    EXPECT_DOUBLE_EQ(p.Y[0], 1.0);
    // A regression fit hands target and model as they are.
    const auto f = rc::FitData(records, rc::Page{0, 4}, false, false);
    EXPECT_EQ(f.Count(), 5);
    // With the third argument false nothing is moved: record 21 keeps its target 1, not 0.93, and
    // no labels are built.
    EXPECT_DOUBLE_EQ(f.Y[3], 1.0);
    EXPECT_TRUE(f.Labels.empty());
}

TEST(ResultsCharts, ScatterAndRocDataLeaveOutRecordsWithoutOutput)
{
    std::vector<ResultRecord> records{Record(1, 1, 0.9), Record(2, 0, 0, 0, 1), Record(3, 0, 0.1), Record(4, 1, 0.8)};
    const auto s = rc::ScatterData(records, rc::Page{0, 3});
    // Record 2 failed, so it is left out rather than drawn at 0. The ids keep each point tied to
    // its record, because positions in the result no longer match places in the list.
    EXPECT_EQ(s.Ids, (std::vector<std::int32_t>{1, 3, 4}));
    // Only processed records reach the ROC curve, at most the limit.
    const auto r = rc::RocData(records, 3);
    // The second argument is the number of records processed so far. Of the first three, record 2
    // has no output, which leaves 1 and 3.
    EXPECT_EQ(r.Ids, (std::vector<std::int32_t>{1, 3}));
    // The limit cuts the list before failed records are dropped: the first two records are taken
    // and one of them failed. The other order would give 2.
    EXPECT_EQ(rc::RocData(records, 4, 2).Count(), 1);
    // A processed count beyond the list stops at its end: four records, three with an output.
    EXPECT_EQ(rc::RocData(records, 10).Count(), 3);
    // The limit itself still counts as all records; only a number above it is reported as 500000.
    EXPECT_EQ(rc::RocQuantityText(500000), QStringLiteral("Showing All Records"));
    EXPECT_EQ(rc::RocQuantityText(600000), QStringLiteral("Showing 500000 Records"));
}

// The curve is drawn with the positives of its own data: a positive record
// whose model output failed is in neither.
TEST(ResultsCharts, RocPositivesLeaveOutRecordsWithCalculationErrors)
{
    struct Case {
        std::vector<ResultRecord> Records;
        long Positives;
    };
    // The expected numbers count positives that have an output. The first case has three positive
    // targets, one of them failed, which leaves 2; in the second both failed, which leaves 0.
    const Case cases[] = {
        {{Record(1, 1, 0.9), Record(2, 1, 0, 0, 1), Record(3, 0, 0.1), Record(4, 1, 0.8)}, 2},
        {{Record(1, 1, 0, 0, 1), Record(2, 1, 0, 0, 1), Record(3, 0, 0.4)}, 0},
        {{Record(1, 0, 0.2), Record(2, 1, 0.7), Record(3, 1, 0.1)}, 2},
    };
    for (const Case& c : cases) {
        // The positives are counted from the data built for the curve and not from the records, so
        // the two cannot disagree about failed outputs.
        const auto data = rc::RocData(c.Records, long(c.Records.size()));
        EXPECT_EQ(rc::RocPositives(data, 1.0), c.Positives);
    }
}

TEST(ResultsCharts, TapestryBlocks)
{
    std::vector<ResultRecord> records{
        Record(1, 0, 0.1, 0),   // true negative
        Record(2, 0, 0.9, 1),   // false positive
        Record(3, 1, 0.8, 1),   // true positive
        Record(4, 1, 0.2, 0),   // false negative
        Record(5, 0, 0, 0, 1),  // calculation error: no class, wrong
        Record(6, 0.5, 0.5, 1), // neither class
    };
    const auto t = rc::ClassificationTapestry(records, rc::Page{0, 5}, 0, 1);
    // A block is 1 when the class is right and 10 when it is wrong, and it goes into the array of
    // the record's target class while the other array gets 0. Record 5 would match with its value
    // 0, but the error makes it a 10.
    EXPECT_EQ(t.Negatives, (std::vector<std::int32_t>{1, 10, 0, 0, 10, 0}));
    // Record 6 has the target 0.5, which is neither class, so it is 0 in both arrays but keeps its
    // id and its place.
    EXPECT_EQ(t.Positives, (std::vector<std::int32_t>{0, 0, 1, 10, 0, 0}));
    EXPECT_EQ(t.Ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(t.FirstRecord, 1);
    EXPECT_EQ(t.LastRecord, 6);
    // Logic synthesis compares the value with the threshold.
    const auto l = rc::ThresholdTapestry(records, rc::Page{1, 3}, 0, 1, 0.5);
    // Places 1 to 3 are records 2, 3 and 4. Against the threshold 0.5 their values 1, 1 and 0 give
    // one negative called wrong, one positive right and one positive wrong.
    EXPECT_EQ(l.Negatives, (std::vector<std::int32_t>{10, 0, 0}));
    EXPECT_EQ(l.Positives, (std::vector<std::int32_t>{0, 1, 10}));
    EXPECT_EQ(l.FirstRecord, 2);
    EXPECT_EQ(l.LastRecord, 4);
    // 250 records, 100 per page: every page has 100 blocks.
    std::vector<ResultRecord> many;
    for (int i = 0; i < 250; ++i)
        many.push_back(Record(i + 1, i % 2, 0.5, i % 2));
    // Position 151 is the highest for this page size and ends exactly at record 250, so the last
    // page is as full as the first.
    for (long position : {1L, 51L, 151L}) {
        const auto page = rc::ClassificationTapestry(many, rc::PageAt(position, 100, 250), 0, 1);
        EXPECT_EQ(page.Ids.size(), 100u);
        EXPECT_EQ(page.FirstRecord, position);
        EXPECT_EQ(page.LastRecord, position + 99);
    }
    EXPECT_TRUE(rc::IsInverted(10, 30, 40, 20));
    EXPECT_FALSE(rc::IsInverted(30, 20, 40, 10));
}

TEST(ResultsCharts, FitDataTextFollowsTheSeriesChoice)
{
    std::vector<ResultRecord> records{Record(7, 3.5, 3.25), Record(8, 1.5, 0, 0, 1)};
    // Choice 2 writes the targets alone and choice 0 both series. The C locale fixes the decimal
    // point, so the text is the same on any machine.
    const QString target =
        rc::FitDataText(records, rc::Page{0, 1}, categories::kFunctionFinding, false, 2, QLocale::c());
    EXPECT_EQ(target, QStringLiteral("Record ID\tTarget\r\n7\t3.5\r\n8\t1.5"));
    const QString both = rc::FitDataText(records, rc::Page{0, 1}, categories::kFunctionFinding, false, 0, QLocale::c());
    // A failed output is written as ERROR in its cell while the target stays, so rows and columns
    // keep their shape when pasted. Rows are joined by line ends, with none after the last.
    EXPECT_EQ(both, QStringLiteral("Record ID\tTarget\tModel\r\n7\t3.5\t3.25\r\n8\t1.5\tERROR"));
    std::vector<ResultRecord> classes{Record(1, 1, 0.9, 1, 0, 0.8), Record(2, 0, 0.2, 0, 0, 0.3)};
    // With the probability flag the third column changes its heading and its figures, 0.8 and 0.3,
    // and the targets stay 1 and 0.
    EXPECT_EQ(rc::FitDataText(classes, rc::Page{0, 1}, categories::kClassification, true, 0, QLocale::c()),
              QStringLiteral("Record ID\tTarget\tProbability[1]\r\n1\t1\t0.8\r\n2\t0\t0.3"));
    // Without it the target column holds the drawn heights, as in the binomial fit: class 1
    // becomes the highest output 0.9 and class 0 the lowest, 0.2. These equal the model figures
    // only because there is one record at each extreme.
    EXPECT_EQ(rc::FitDataText(classes, rc::Page{0, 1}, categories::kClassification, false, 0, QLocale::c()),
              QStringLiteral("Record ID\tTarget\tModel\r\n1\t0.9\t0.9\r\n2\t0.2\t0.2"));
}
