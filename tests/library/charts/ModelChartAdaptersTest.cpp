/*
 * Drives the chart adapters and the run chart helpers against real controls and panels, then reads
 * the outcome from the control, the clipboard or an error number. The usual order is Init with a
 * control, SetProperty calls with text keys, then SetData1 with a count, the model values, the
 * target values and the record ids; the copy functions turn the data into text. A fake ROC engine,
 * a counting random source and a fake run supply known input. The clipboard and the library
 * configuration are shared by the whole process, so tests set them before relying on them.
 */
#include "library/charts/ResultsChartAdapters.h"
#include "library/charts/RunChartAdapters.h"
#include "library/charts/RunChartsHelpers.h"

#include "TestConfiguration.h"
#include "library/foundation/FakeRun.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/ScopedUserLocale.h"
#include "platform/charts/BlockPanel.h"
#include "platform/charts/ChartModel.h"
#include "platform/core/runfile/keys/Data.h"
#include "support/ErrorNumber.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace chartsui;
using charts::kFalseNegative;
using charts::kFalsePositive;
using charts::kTrueNegative;
using charts::kTruePositive;

namespace {

// Consecutive ids: Ids(3, 10) gives 10, 11, 12. A start other than 1 lets a test tell a record id
// from a row number. The count must not be negative, because it is cast to an unsigned size.
std::vector<std::int32_t> Ids(int n, int first = 1)
{
    std::vector<std::int32_t> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ids[static_cast<size_t>(i)] = first + i;
    return ids;
}

// The Qt clipboard needs a running application object, and its text carries over from one test to
// the next.
QString Clipboard() { return QGuiApplication::clipboard()->text(); }

void SetClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

} // namespace

// --- Scatter and residual plots ---------------------------------------------

TEST(ScatterPlotRunChart, FlagsAreTrueAfterInitAndFollowTheKeys)
{
    charts::ScatterPlotControl control;
    ScatterPlotRunChart adapter;
    adapter.Init(&control);
    EXPECT_EQ(adapter.GetProperty("ShowLinearRegression"), QVariant(true));
    EXPECT_EQ(adapter.GetProperty("ShowRegressionEquation"), QVariant(true));
    // A key without a value to read gives an invalid QVariant and raises nothing.
    EXPECT_FALSE(adapter.GetProperty("Run").isValid());
    adapter.SetProperty("ShowLinearRegression", false);
    EXPECT_EQ(adapter.GetProperty("ShowLinearRegression"), QVariant(false));
    EXPECT_FALSE(control.RegressionLineVisible());
    adapter.SetProperty("ShowRegressionEquation", false);
    EXPECT_FALSE(control.RegressionEquationVisible());
    adapter.SetProperty("ShowGridlines", false); // a shared command
    EXPECT_FALSE(control.Content().Diagram().X.GridLines);
    // There is no result to compare: the test passes as long as an unknown key raises nothing.
    adapter.SetProperty("NoSuchKey", 1);
}

TEST(ScatterPlotRunChart, TemplatesLoadPointsAndTheLine)
{
    charts::ScatterPlotControl control;
    ScatterPlotRunChart adapter;
    adapter.Init(&control);
    // Setting the key is what counts, as the value is empty. It loads the template with points in
    // series 0 and a line in series 1, and gives the two different colours.
    adapter.SetProperty("Results", {});
    EXPECT_EQ(control.Content().Series(0).Kind, charts::SeriesKind::Points);
    EXPECT_EQ(control.Content().Series(1).Kind, charts::SeriesKind::Line);
    EXPECT_EQ(control.Content().Diagram().X.Title, QStringLiteral("Target"));
    EXPECT_NE(control.Content().Series(0).Color, control.Content().Series(1).Color);
}

TEST(ScatterPlotRunChart, CopyDataOneCopiesTheRegressionElseTheTable)
{
    charts::ScatterPlotControl control;
    ScatterPlotRunChart adapter;
    adapter.Init(&control);
    const std::vector<double> target{0, 1, 2};
    const std::vector<double> model{1, 3, 5}; // model = 2 target + 1
    // Model values come before target values, and both have the same type, so the compiler will
    // not notice a swap. Swapped, the fit would be target = 0.5 model - 0.5 and the copied slope
    // 0.5 instead of 2.
    adapter.SetData1(3, model, target, Ids(3, 10));
    adapter.CopyData(1);
    EXPECT_EQ(Clipboard(), QStringLiteral("Slope\tIntercept\r\n2\t1"));
    adapter.CopyData(0);
    EXPECT_EQ(Clipboard(), QStringLiteral("Record ID\tModel\tTarget\r\n10\t1\t0\r\n11\t3\t1\r\n12\t5\t2"));
    // The same table is available as text without going through the clipboard.
    EXPECT_EQ(adapter.GetChartDataAsString(0), Clipboard());
}

TEST(ScatterPlotRunChart, CallsBeforeInitFailOnTheMissingChart)
{
    ScatterPlotRunChart adapter;
    const std::vector<double> v{1};
    // Setting a key or data needs the chart and raises 91 without one. Dispose and Refresh must
    // work at any time, so before Init they simply do nothing that fails.
    EXPECT_EQ(ErrorNumberOf([&] { adapter.SetProperty("StartAt", 1); }), 91);
    EXPECT_EQ(ErrorNumberOf([&] { adapter.SetData1(1, v, v, Ids(1)); }), 91);
    EXPECT_EQ(ErrorNumberOf([&] { adapter.Dispose(true); }), 0);
    EXPECT_EQ(ErrorNumberOf([&] { adapter.Refresh(); }), 0);
    QObject notAChart;
    // Init checks the type of the object it is given, and a plain QObject raises 13.
    EXPECT_EQ(ErrorNumberOf([&] { adapter.Init(&notAChart); }), 13);
}

TEST(ScatterPlotRunChart, CountsBeyondTheArraysAreRefused)
{
    charts::ScatterPlotControl control;
    ScatterPlotRunChart adapter;
    adapter.Init(&control);
    const std::vector<double> two{1, 2};
    // The ids do hold three entries; the model and target arrays with two are what makes the count
    // too large.
    EXPECT_EQ(ErrorNumberOf([&] { adapter.SetData1(3, two, two, Ids(3)); }), 9);
    ResidualPlotRunAdapter residuals;
    residuals.Init(&control);
    // Here the model array is long enough and only the target is short, so checking the count
    // against the first array alone would not do.
    EXPECT_EQ(ErrorNumberOf([&] { residuals.SetData1(2, two, std::vector<double>{1}, Ids(2)); }), 9);
}

TEST(ResidualPlotRunAdapter, ResidualsAgainstTheModel)
{
    charts::ScatterPlotControl control;
    ResidualPlotRunAdapter adapter;
    adapter.Init(&control);
    adapter.SetProperty("Results", {});
    const std::vector<double> target{3, 5};
    const std::vector<double> model{1, 6};
    adapter.SetData1(2, model, target, Ids(2));
    const charts::ChartSeries& points = control.Content().Series(0);
    ASSERT_EQ(points.PointCount(), 2);
    EXPECT_EQ(points.Point(0).Argument, 1);
    // The residual is target minus model, drawn over the model value: 3 - 1 = 2 at 1, and 5 - 6 =
    // -1 at 6.
    EXPECT_EQ(points.Point(0).Value, 2);
    EXPECT_EQ(points.Point(1).Argument, 6);
    EXPECT_EQ(points.Point(1).Value, -1);
    EXPECT_EQ(control.Content().Diagram().Y.Title, QStringLiteral("Residual"));
    adapter.CopyData(0);
    EXPECT_EQ(Clipboard(), QStringLiteral("Record ID\tModel\tResidual\r\n1\t1\t2\r\n2\t6\t-1"));
}

TEST(ResidualPlotRunAdapter, ResultsLoadsTheTemplateButNoPalette)
{
    charts::ScatterPlotControl control;
    // A colour set by hand makes a palette change visible. It survives the residual adapter's
    // template, but not the scatter adapter's, which is loaded on the same control afterwards.
    control.Content().Series(0).Color = QColor(1, 2, 3);
    ResidualPlotRunAdapter adapter;
    adapter.Init(&control);
    adapter.SetProperty("Results", {});
    EXPECT_EQ(control.Content().Series(0).Color, QColor(1, 2, 3));
    ScatterPlotRunChart scatter;
    scatter.Init(&control);
    scatter.SetProperty("Results", {});
    EXPECT_NE(control.Content().Series(0).Color, QColor(1, 2, 3));
}

// --- ROC ---------------------------------------------------------------------

namespace {

// Records what the adapter asks for and answers with a fixed curve. Area is whatever the test sets
// and is not worked out from that curve; Answer is the return code, where a test uses -1 for
// failure. The calculator captures this object by pointer, so the engine must outlive the adapter
// that holds it.
struct FakeEngine {
    int Calls = 0;
    double Area = 0.8;
    long Answer = 0;
    long Count = 0;
    long Positives = 0;
    double TargetMax = 0;

    RocRunChart::RocCalculator Calculator()
    {
        return [this](long count, double targetMax, long positives, std::span<const double>, std::span<const double>,
                      std::span<double> x, std::span<double> y, double& area) {
            ++Calls;
            Count = count;
            TargetMax = targetMax;
            Positives = positives;
            for (size_t i = 0; i < x.size(); ++i) {
                // Spreads x evenly from 0 to 1: five points give 0, 0.25, 0.5, 0.75 and 1. It
                // needs at least two points, as one would divide zero by zero.
                x[i] = static_cast<double>(i) / static_cast<double>(x.size() - 1);
                y[i] = std::sqrt(x[i]);
            }
            area = Area;
            return Answer;
        };
    }
};

} // namespace

TEST(RocRunChart, NoTargetMaximumAndNoPositivesClearsWithoutTheEngine)
{
    charts::RocChartControl control;
    FakeEngine engine;
    RocRunChart adapter(engine.Calculator());
    adapter.Init(&control);
    const std::vector<double> v{0, 1};
    // Neither key nor helper has supplied a target maximum or a number of positives. The empty id
    // list is accepted here.
    adapter.SetData1(2, v, v, {});
    EXPECT_EQ(engine.Calls, 0);
    EXPECT_EQ(control.Content().Series(0).PointCount(), 0);
}

TEST(RocRunChart, DrawsTheEngineCurveInvertedBelowHalf)
{
    struct Case {
        double Area;
        bool Inverted;
    };
    // Exactly 0.5 is the boundary and is not inverted. The control keeps the engine's area as it
    // came, so the inverted case still reports 0.4.
    for (const Case c : {Case{0.4, true}, Case{0.5, false}, Case{0.93, false}}) {
        charts::RocChartControl control;
        FakeEngine engine;
        engine.Area = c.Area;
        RocRunChart adapter(engine.Calculator());
        adapter.Init(&control);
        const std::vector<double> model{0.1, 0.4, 0.35, 0.8};
        const std::vector<double> target{0, 0, 1, 1};
        // The second argument is the index of the last record, not a count: 3 reaches the engine
        // as 4 records.
        RunChartsHelpers::ShowRocDuringRun(adapter, 3, model, target, 2, 1.0);
        EXPECT_EQ(engine.Calls, 1);
        EXPECT_EQ(engine.Count, 4);
        EXPECT_EQ(engine.Positives, 2);
        EXPECT_EQ(engine.TargetMax, 1.0);
        EXPECT_EQ(control.Inverted(), c.Inverted) << c.Area;
        EXPECT_EQ(control.Area(), c.Area);
        // count + 1 points, in the engine's order.
        const charts::ChartSeries& curve = control.Content().Series(0);
        ASSERT_EQ(curve.PointCount(), 5);
        // Inverting mirrors the curve, so the engine's second x of 0.25 is drawn at 0.75.
        const double x1 = c.Inverted ? 1 - 0.25 : 0.25;
        EXPECT_DOUBLE_EQ(curve.Point(1).Argument, x1);
    }
}

TEST(RocRunChart, AnEngineFailureLeavesNoCurveAndTheRealEngineMeasuresTheArea)
{
    charts::RocChartControl control;
    FakeEngine engine;
    engine.Answer = -1;
    RocRunChart failing(engine.Calculator());
    failing.Init(&control);
    const std::vector<double> model{0.1, 0.2, 0.8, 0.9};
    const std::vector<double> target{0, 0, 1, 1};
    // Gives the adapter a target maximum, so that it gets as far as the engine. Without it the
    // chart would be empty for another reason and the failure code would go untested.
    failing.SetProperty("mTargetMaxValue", 1.0);
    failing.SetData1(4, model, target, {});
    EXPECT_EQ(control.Content().Series(0).PointCount(), 0);

    RocRunChart real;
    real.Init(&control);
    // Both positives, 0.8 and 0.9, score above both negatives, so the ranking is perfect and the
    // area is 1.
    RunChartsHelpers::ShowRocDuringRun(real, 3, model, target, 2, 1.0);
    EXPECT_DOUBLE_EQ(control.Area(), 1.0);
    EXPECT_FALSE(control.Inverted());
    // Predictions the wrong way round give an area of 0 and an inverted chart.
    RunChartsHelpers::ShowRocDuringRun(real, 3, std::vector<double>{0.9, 0.8, 0.2, 0.1}, target, 2, 1.0);
    EXPECT_DOUBLE_EQ(control.Area(), 0.0);
    EXPECT_TRUE(control.Inverted());
    // Area keeps the measured 0, while ShownArea gives the area of the curve as drawn, 1 - 0 = 1.
    EXPECT_DOUBLE_EQ(control.ShownArea(), 1.0);
}

TEST(RocRunChart, ColoursComeFromTheSettingsOrFallBack)
{
    TestConfiguration configuration;
    configuration.Settings.Add("LogisticRegression.Charts.Frame.R", "10");
    configuration.Settings.Add("LogisticRegression.Charts.Frame.G", "20");
    configuration.Settings.Add("LogisticRegression.Charts.Frame.B", "30");
    IConfiguration* previous = foundation::LibraryServices::Configuration();
    // The adapter reads its colours during Init, so the configuration has to be in place before
    // that and can be put back right after. Leaving it set would give later tests a pointer to a
    // local object that is gone.
    foundation::LibraryServices::SetConfiguration(&configuration);
    charts::RocChartControl control;
    RocRunChart adapter;
    adapter.Init(&control);
    foundation::LibraryServices::SetConfiguration(previous);
    EXPECT_EQ(control.FrameColour(), QColor(10, 20, 30));
    EXPECT_EQ(control.Content().Series(1).Color, QColor(10, 20, 30));  // the third colour follows the frame
    EXPECT_EQ(control.Content().BackgroundColor(), QColor(Qt::white)); // missing: the fallback
    // The value arrives as text and is converted to a number.
    adapter.SetProperty("HeightPercent", "80");
    EXPECT_FLOAT_EQ(control.HeightPercent(), 80.0f);
    EXPECT_TRUE(adapter.CanPrintPreview()); // the curve prints and copies its picture
}

// --- Curve fitting -----------------------------------------------------------

TEST(CurveFittingRunChart, CopyTextFollowsEndAtButNeverPassesTheArrays)
{
    charts::CurveFittingControl control;
    CurveFittingRunChart adapter;
    adapter.Init(&control);
    SetClipboard(QStringLiteral("untouched"));
    // Before any data has been set, copying must leave the clipboard as it was instead of emptying
    // it.
    adapter.CopyData(0);
    EXPECT_EQ(Clipboard(), QStringLiteral("untouched"));

    const std::vector<double> model{1.5, 2.25, 3, 4, 5};
    const std::vector<double> target{1, 2, 3, 4, 5};
    // EndAt is a zero-based index and is included, so 2 means three records, both in the chart and
    // in the copied text.
    adapter.SetProperty("EndAt", 2);
    adapter.SetData1(5, model, target, Ids(5, 7));
    adapter.CopyData(0);
    EXPECT_EQ(Clipboard(), QStringLiteral("Record ID\tTarget\tModel\r\n7\t1\t1.5\r\n8\t2\t2.25\r\n9\t3\t3"));
    EXPECT_EQ(control.Content().Series(0).PointCount(), 3);

    adapter.SetProperty("EndAt", 40);
    // An end of 40 is cut to the five records there are, which with the header makes six lines.
    // The text follows the new EndAt without another SetData1.
    EXPECT_EQ(adapter.CopyText().split(QStringLiteral("\r\n")).size(), 6);
    {
        // Copied numbers follow the user's locale, so 1.5 is written as 1,5 while this object is
        // in scope.
        ScopedUserLocale german(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_TRUE(adapter.CopyText().contains(QStringLiteral("7\t1\t1,5")));
    }
}

TEST(CurveFittingRunChart, MarkerKeysAndTargetOnly)
{
    charts::CurveFittingControl control;
    CurveFittingRunChart adapter;
    adapter.Init(&control);
    adapter.SetProperty("TemplateToLoad", 0);
    adapter.SetProperty("ShowTargetAndModelMarkers", false);
    adapter.SetProperty("ShowModelMarkers", false);
    // After both keys, the target in series 0 still has its markers and only the model in series 1
    // has lost them.
    EXPECT_TRUE(control.Content().Series(0).MarkersVisible);
    EXPECT_FALSE(control.Content().Series(1).MarkersVisible);
    adapter.SetProperty("ShowTargetOnly", true);
    EXPECT_FALSE(control.Content().Series(1).Visible);
    adapter.SetProperty("ShowTargetOnly", false);
    EXPECT_FALSE(control.Content().Series(1).Visible); // until the next drawing
    const std::vector<double> v{0.2, 0.8};
    adapter.SetData1(2, v, v, Ids(2));
    EXPECT_TRUE(control.Content().Series(1).Visible);
    // Not keys of the run chart: nothing changes, nothing fails.
    adapter.SetProperty("ShowSeries", "Model");
    adapter.SetProperty("ShowGridlines", false);
    EXPECT_TRUE(control.Content().Series(0).Visible);
    EXPECT_TRUE(control.Content().Diagram().X.GridLines);
    adapter.SetProperty("SetThreshold", 0.3);
    adapter.SetProperty("ShowThreshold", {});
    EXPECT_TRUE(control.ThresholdVisible());
    EXPECT_EQ(control.Threshold(), 0.3);
    adapter.SetProperty("ShowMisclassifications", 0.5);
    EXPECT_EQ(control.MisclassificationMarks(), 1);
    adapter.SetProperty("HideMisclassifications", {});
    // With the marks hidden the control reports -1, not 0.
    EXPECT_EQ(control.MisclassificationMarks(), -1);
}

TEST(CurveFittingResultsChart, ShowSeriesPicksTheSeriesAndItsPalette)
{
    charts::CurveFittingControl control;
    CurveFittingResultsChart adapter;
    adapter.Init(&control);
    adapter.SetProperty("TemplateToLoad", 0);
    adapter.SetProperty("ShowSeries", "Model");
    EXPECT_FALSE(control.Content().Series(0).Visible);
    EXPECT_TRUE(control.Content().Series(1).Visible);
    // Series 0 takes the model palette even though it is hidden at this point.
    EXPECT_EQ(control.Content().Series(0).Color, QColor(0xDC, 0x14, 0x3C)); // the model palette
    adapter.SetProperty("ShowSeries", "Neither");
    EXPECT_FALSE(control.Content().Series(0).Visible);
    adapter.SetProperty("ShowSeries", "Both");
    EXPECT_TRUE(control.Content().Series(0).Visible);
    adapter.SetProperty("SetSeriesName", "Model 3");
    EXPECT_EQ(control.Content().Series(1).Name, QStringLiteral("Model 3"));

    adapter.SetProperty("StartAt", 1);
    adapter.SetProperty("EndAt", 2);
    const std::vector<double> v{0.1, 0.2, 0.3, 0.4};
    adapter.SetData1(4, v, v, Ids(4));
    // Both ends are zero-based and included, so 1 to 2 draws two of the four records.
    EXPECT_EQ(control.Content().Series(0).PointCount(), 2);
    adapter.SetProperty("ShowGridlines", false); // shared commands reach this chart
    EXPECT_FALSE(control.Content().Diagram().Y.GridLines);
    SetClipboard(QStringLiteral("untouched"));
    // Unlike the run chart, this adapter copies no text, even with data drawn.
    adapter.CopyData(0);
    EXPECT_EQ(Clipboard(), QStringLiteral("untouched"));
}

// --- Classification scatter plots -------------------------------------------

TEST(ClScatterPlotAdapter, ConfusionCategoriesAtTheToleranceOfTheThreshold)
{
    struct Case {
        double Target;
        double Model;
        std::int32_t Category;
    };
    // The target decides the true class and the threshold only the prediction. A model value equal
    // to the threshold is predicted positive, so 0.5 is a true positive for target 1 and a false
    // positive for target 0. Doubles just below 0.5 lie about 5.6e-17 apart, so subtracting 5e-15
    // really does give a smaller number.
    const Case cases[] = {
        {1, 0.5, kTruePositive},
        {1, 0.4999, kFalseNegative},
        {0, 0.5, kFalsePositive},
        {0, 0.2, kTrueNegative},
        // Below by less than 1e-14 is not below.
        {1, 0.5 - 5e-15, kTruePositive},
        {0, 0.5 - 5e-15, kFalsePositive},
        // Below by more is.
        {1, 0.5 - 5e-14, kFalseNegative},
        {0, 0.5 - 5e-14, kTrueNegative},
        {0, 0.9, kFalsePositive},
    };
    for (const Case& c : cases) {
        const std::vector<double> model{c.Model}, target{c.Target};
        EXPECT_EQ(ClScatterPlotAdapter::Categories(1, model, target, 0.5, 1.0).at(0), c.Category)
            << c.Target << " " << c.Model;
    }
}

TEST(ClScatterPlotAdapter, DrawsCategoriesWithTheControlsThreshold)
{
    charts::ClScatterPlotControl control;
    ClScatterPlotAdapter adapter;
    adapter.Init(&control);
    adapter.SetProperty("Run", {});
    adapter.SetProperty("CreateRandomValues", 1000);
    adapter.SetProperty("TargetMax", 1.0);
    // The first record shows that this value is used: 0.55 with target 1 is a false negative at
    // 0.6, but would be a true positive at 0.5.
    adapter.SetProperty("RoundingThreshold", 0.6);
    const std::vector<double> model{0.55, 0.65, 0.1, 0.9};
    const std::vector<double> target{1, 1, 0, 0};
    adapter.SetData1(4, model, target, Ids(4));
    EXPECT_EQ(control.Categories(),
              (std::vector<std::int32_t>{kFalseNegative, kTruePositive, kTrueNegative, kFalsePositive}));
    EXPECT_FALSE(control.LogicSynthesis());
    adapter.SetProperty("ShowLegend", true);
    EXPECT_TRUE(control.Content().LegendVisible());
    adapter.SetProperty("ShowLegend", false);
    EXPECT_FALSE(control.Content().LegendVisible());
    adapter.SetProperty("UseStarsCircles", true);
    // The category constants also serve as series indexes, so their values and the order of the
    // series belong together.
    EXPECT_EQ(control.Content().Series(kTruePositive).Marker, charts::MarkerShape::Star);
    EXPECT_EQ(control.Content().Series(kTrueNegative).Marker, charts::MarkerShape::Circle);
    adapter.CopyData(0);
    // One header line and four records.
    EXPECT_EQ(Clipboard().split(QStringLiteral("\r\n")).size(), 5);
    const std::vector<double> one{1};
    EXPECT_EQ(ErrorNumberOf([&] { adapter.SetData1(2, one, target, Ids(2)); }), 9);
}

namespace {

// Uniform numbers from a counter, so that every new jitter differs.
struct CountingRandom {
    int Calls = 0;
    ClScatterPlotLSAdapter::RandomBetween Source()
    {
        return [this](double low, double high) {
            ++Calls;
            // The fraction stays below 1, and for 0 to 1 the first two calls give about 0.618 and
            // 0.236. The lambda captures this object by pointer, so the source must outlive the
            // adapter.
            return low + (high - low) * std::fmod(Calls * 0.618033988749895, 1.0);
        };
    }
};

} // namespace

TEST(ClScatterPlotLSAdapter, BandsByPredictedClassAndKeptJitter)
{
    charts::ClScatterPlotControl control;
    CountingRandom random;
    ClScatterPlotLSAdapter adapter(random.Source());
    adapter.Init(&control);
    adapter.SetProperty("TargetMax", 1.0);
    const std::vector<double> model{0.5, 0.49, 1.0, 0.0};
    const std::vector<double> target{1, 1, 0, 0};
    adapter.SetData1(4, model, target, Ids(4));
    EXPECT_TRUE(control.LogicSynthesis());
    EXPECT_EQ(control.Categories(),
              (std::vector<std::int32_t>{kTruePositive, kFalseNegative, kFalsePositive, kTrueNegative}));
    const std::vector<double> first = control.Values();
    for (size_t i = 0; i < 4; ++i) {
        // The height depends on the predicted class alone. The second record has target 1 but
        // model 0.49, so it lies in the low band, and only its category tells that the prediction
        // was wrong.
        const bool positive = model[i] >= 0.5;
        EXPECT_GE(first[i], positive ? 0.6 : -0.45) << i;
        EXPECT_LT(first[i], positive ? 1.45 : 0.45) << i;
    }
    // A second drawing keeps every height.
    adapter.SetData1(4, model, target, Ids(4));
    EXPECT_EQ(control.Values(), first);
    // "SetLogicSynthesisMode" draws new jitter.
    adapter.SetProperty("SetLogicSynthesisMode", {});
    // The key only drops the old jitter. New heights are made by the next SetData1, so the chart
    // keeps its old values until then.
    EXPECT_FALSE(adapter.JitterMade());
    adapter.SetData1(4, model, target, Ids(4));
    EXPECT_NE(control.Values(), first);
    EXPECT_EQ(control.Content().Diagram().Y.Range.Minimum, -0.45);
    EXPECT_EQ(control.Content().Diagram().X.Range.Minimum, -0.5);
}

TEST(ClScatterPlotLSAdapter, MoreRecordsThanTheJitterMakesNewJitter)
{
    charts::ClScatterPlotControl control;
    CountingRandom random;
    ClScatterPlotLSAdapter adapter(random.Source());
    adapter.Init(&control);
    adapter.SetProperty("TargetMax", 1.0);
    const std::vector<double> model{0.9, 0.1, 0.7, 0.2, 0.6, 0.3};
    const std::vector<double> target{1, 0, 1, 0, 1, 0};
    // The arrays hold six values but the count is 2, and the jitter is sized by the count. That
    // leaves it too short for the next call.
    adapter.SetData1(2, model, target, Ids(6));
    EXPECT_EQ(adapter.LowBand().size(), 2u);
    const int calls = random.Calls;
    adapter.SetData1(6, model, target, Ids(6));
    EXPECT_GT(random.Calls, calls);
    ASSERT_EQ(adapter.HighBand().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_GE(control.Values()[i], model[i] >= 0.5 ? 0.6 : -0.45);
    // Fewer records reuse what there is.
    const int after = random.Calls;
    // Three records fit into the jitter made for six, so the random source is not asked again.
    adapter.SetData1(3, model, target, Ids(6));
    EXPECT_EQ(random.Calls, after);
    // Element 0 is the header, so element 1 is the first record. Its category is written out in
    // words, not as the number.
    EXPECT_EQ(adapter.GetChartDataAsString(0).split(QStringLiteral("\r\n")).at(1),
              QStringLiteral("1\t1\tTrue Positives"));
}

// --- Stacked distribution ----------------------------------------------------

TEST(StackedDistrAdapter, InitLoadsItsStyleAndCopyPutsTheTable)
{
    charts::StackedDistributionControl control;
    StackedDistrAdapter adapter;
    adapter.Init(&control);
    // Init alone brings the bar style; no template key is needed first.
    EXPECT_EQ(control.Content().Series(0).Kind, charts::SeriesKind::Bar);
    const std::vector<double> model{0, 0.2, 0.8, 1};
    const std::vector<double> target{0, 0, 1, 1};
    // The range 0 to 1 is cut into three bins of a third each. 0 and 0.2 fall into the first, 0.8
    // and 1 into the last; the maximum itself counts in the last bin and does not open a fourth.
    adapter.SetData1(4, model, target, Ids(4));
    adapter.CopyData(0);
    EXPECT_EQ(Clipboard(), QStringLiteral("Bin\tLower Bound\tUpper Bound\tNegatives\tPositives\r\n"
                                          "1\t0\t0.333333333333333\t2\t0\r\n"
                                          "2\t0.333333333333333\t0.666666666666667\t0\t0\r\n"
                                          "3\t0.666666666666667\t1\t0\t2"));
    adapter.SetProperty("TargetOnly", true);
    EXPECT_TRUE(control.TargetOnly());
}

// --- Block panels ------------------------------------------------------------

namespace {

// Puts a column of zeros, the one terminal, before the response. Both have the same length, and
// only the response matters to these tests.
std::shared_ptr<FakeDataSet> Training(const std::vector<double>& response)
{
    auto data = std::make_shared<FakeDataSet>();
    data->Terminals = 1;
    data->Columns = {std::vector<double>(response.size(), 0.0), response};
    return data;
}

} // namespace

TEST(RunChartsHelpers, ConfusionBlocksSplitRecordsByTrueClass)
{
    charts::BlockPanel negatives, positives;
    FakeRun run;
    const std::vector<double> target{0, 1, 1, 0, 1};
    const std::vector<double> model{0.2, 0.5, 0.4999, 0.7, 0.5 - 5e-15};
    const std::vector<std::int32_t> ids{5, 6, 7, 8, 9};
    RunChartsHelpers::ShowConfusionBlocks(negatives, positives, 0.5, true, 4, run, target, model, ids);
    // Both panels have a block for each record at the same position: 1 for a right prediction, 10
    // for a wrong one, 0 where the record belongs to the other panel. The last model value, 0.5 -
    // 5e-15, still counts as reaching the threshold, as in the scatter plot categories.
    EXPECT_EQ(negatives.Values(), (std::vector<std::int32_t>{1, 0, 0, 10, 0}));
    EXPECT_EQ(positives.Values(), (std::vector<std::int32_t>{0, 1, 10, 0, 1}));
    EXPECT_EQ(positives.RecordIds(), ids);
    EXPECT_EQ(positives.Caption(), QStringLiteral("Positives: TP & FN"));
    EXPECT_EQ(negatives.Caption(), QStringLiteral("Negatives: TN & FP"));
    EXPECT_EQ(negatives.RecordCount(), 5);
    EXPECT_EQ(negatives.ShownLast(), 5);
    EXPECT_TRUE(negatives.ShowCounts());
    EXPECT_FALSE(negatives.ClassView());
    // Past the arrays: refused.
    EXPECT_EQ(ErrorNumberOf([&] {
                  // The fifth argument is the last index, so 5 asks for six records while the
                  // arrays hold five.
                  RunChartsHelpers::ShowConfusionBlocks(negatives, positives, 0.5, true, 5, run, target, model, ids);
              }),
              9);
}

TEST(RunChartsHelpers, ConfusionBlocksTakeThePositiveClassFromTheDataWhenTargetsAreEqual)
{
    charts::BlockPanel negatives, positives;
    FakeRun run;
    // Two targets of 0 cannot show which value is positive. The training response has 2 as its
    // maximum, so both records are negatives. With a threshold of 1 the model value 0.1 is right
    // and 3 is wrong.
    run.DataSets[IRun::kTraining] = Training({0, 2, 2, 0});
    const std::vector<double> target{0, 0};
    const std::vector<double> model{0.1, 3};
    RunChartsHelpers::ShowConfusionBlocks(negatives, positives, 1, false, 1, run, target, model, Ids(2));
    EXPECT_EQ(negatives.Values(), (std::vector<std::int32_t>{1, 10}));
    EXPECT_EQ(positives.Values(), (std::vector<std::int32_t>{0, 0}));
}

TEST(RunChartsHelpers, ClassBlocksAreLimitedAndNeverPassTheData)
{
    struct Case {
        long Sampled;
        bool Limit;
        int Rows;
        size_t Blocks;
    };
    // The number of blocks is the smallest of the sampled count, the rows in the data and, when
    // limited, 1000. The last case samples 900 but has only 300 rows, so 300 blocks are made.
    const Case cases[] = {
        {5000, true, 5000, 1000}, {5000, false, 5000, 5000}, {800, true, 5000, 800}, {900, true, 300, 300}};
    for (const Case& c : cases) {
        charts::BlockPanel negatives, positives;
        FakeRun run;
        std::vector<double> response(static_cast<size_t>(c.Rows));
        // Makes every third record positive from index 0, so block 0 is positive and block 1
        // negative, which the checks below use.
        for (int i = 0; i < c.Rows; ++i)
            response[static_cast<size_t>(i)] = i % 3 == 0 ? 1 : 0;
        run.DataSets[IRun::kTraining] = Training(response);
        run.Params.Put(QString::fromLatin1(runfile::keys::kTrainSamples), static_cast<int>(c.Sampled), kParamLong);
        RunChartsHelpers::ShowClassBlocks(negatives, positives, run, c.Limit);
        ASSERT_EQ(negatives.Values().size(), c.Blocks) << c.Sampled << " " << c.Rows;
        EXPECT_EQ(negatives.Values()[0], charts::BlockPanel::kNotHere);
        EXPECT_EQ(positives.Values()[0], charts::BlockPanel::kPositiveClass);
        EXPECT_EQ(negatives.Values()[1], charts::BlockPanel::kNegativeClass);
        // Record ids count from 1, so the block at index 1 has id 2.
        EXPECT_EQ(negatives.RecordIds()[1], 2);
        EXPECT_TRUE(negatives.ClassView());
        EXPECT_EQ(positives.Caption(), QStringLiteral("Positives"));
    }
}

TEST(RunChartsHelpers, ClassBlocksDoNothingOnceTheRunHasModels)
{
    charts::BlockPanel negatives, positives;
    FakeRun run;
    // One model is enough to stop the class view. The panels are then left as they were, which
    // here means empty.
    run.AddModel(1, 7);
    RunChartsHelpers::ShowClassBlocks(negatives, positives, run, true);
    EXPECT_TRUE(negatives.Values().empty());
}
