/*
 * Tests a family of chart controls and a panel of coloured blocks through their public calls. Data
 * goes in through SetData, SetCurve or SetValues, and the results are read back in three ways: as
 * the series and axes held by Content(), as tab-separated text, or as pixels of a rendered image.
 * The pixel tests give a series a distinct colour, or read its colour from the control, and count
 * matches with PixelsNear. Refused input is checked by the error number it raises, with 0 meaning
 * that the call went through. References to series are often kept while the control changes, so
 * these tests also rely on the controls refilling a series in place.
 */
#include "platform/charts/BlockPanel.h"
#include "platform/charts/ClScatterPlotControl.h"
#include "platform/charts/CurveFittingControl.h"
#include "platform/charts/RocChartControl.h"
#include "platform/charts/ScatterPlotControl.h"
#include "platform/charts/StackedDistributionControl.h"

#include "support/ErrorNumber.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <gtest/gtest.h>
#include <cmath>
#include <random>
#include <vector>

using namespace charts;

namespace {

// A pixel counts when each of red, green and blue differs by strictly less than the tolerance: at
// 30 a difference of 29 matches and 30 does not. Alpha is not compared, and an empty image gives
// 0.
int PixelsNear(const QImage& image, const QColor& colour, int tolerance = 30)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < tolerance && std::abs(c.green() - colour.green()) < tolerance
                && std::abs(c.blue() - colour.blue()) < tolerance)
                ++count;
        }
    return count;
}

// Ids run from 1, so the record at position i has id i + 1; tests that mix positions and ids
// depend on this offset. n must not be negative, since the cast to size_t would ask for a huge
// vector.
std::vector<std::int32_t> Ids(int n)
{
    std::vector<std::int32_t> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ids[static_cast<size_t>(i)] = i + 1;
    return ids;
}

} // namespace

TEST(ScatterPlotControl, RegressionOfModelOnTargetAndItsEquation)
{
    ScatterPlotControl chart;
    // model = 2 * target - 3 exactly.
    const std::vector<double> target{1, 2, 3, 4};
    const std::vector<double> model{-1, 1, 3, 5};
    // The model values go first and the target second, yet the target is on x by default: the
    // first point is (1, -1), as 2 * 1 - 3 = -1.
    chart.SetData(4, model, target, Ids(4));
    ASSERT_TRUE(chart.HasRegression());
    EXPECT_DOUBLE_EQ(chart.Slope(), 2);
    EXPECT_DOUBLE_EQ(chart.Intercept(), -3);
    EXPECT_DOUBLE_EQ(chart.RSquare(), 1);
    // A negative intercept keeps its sign inside parentheses after the plus, and the lines are
    // parted by CR LF, as in the exported tables.
    EXPECT_EQ(chart.EquationText(), QStringLiteral("y = 2x + (-3)\r\nRS = 1"));
    // The line spans the points' x range.
    const ChartSeries& line = chart.Content().Series(1);
    // An ASSERT, because the lines below index the points and must not run on a shorter series.
    ASSERT_EQ(line.PointCount(), 2);
    EXPECT_DOUBLE_EQ(line.Point(0).Argument, 1);
    EXPECT_DOUBLE_EQ(line.Point(0).Value, -1);
    // The right end is at the largest target: 2 * 4 - 3 = 5.
    EXPECT_DOUBLE_EQ(line.Point(1).Value, 5);
    EXPECT_EQ(chart.RegressionText(), QStringLiteral("Slope\tIntercept\r\n2\t-3"));
}

TEST(ScatterPlotControl, ModelOnXPutsTheSecondValuesUp)
{
    ScatterPlotControl chart;
    // Set before the data, the flag swaps the axes: the first array gives the arguments and the
    // second the values, so record 1 becomes (1, 2).
    chart.SetModelOnX(true);
    chart.SetData(2, std::vector<double>{1, 6}, std::vector<double>{2, -1}, Ids(2));
    const ChartSeries& points = chart.Content().Series(0);
    ASSERT_EQ(points.PointCount(), 2);
    EXPECT_EQ(points.Point(0).Argument, 1);
    EXPECT_EQ(points.Point(0).Value, 2);
    EXPECT_EQ(points.Point(1).Argument, 6);
    EXPECT_EQ(points.Point(1).Value, -1);
}

TEST(ScatterPlotControl, NoRegressionWithoutSpreadAndTheWindowLimitsTheTable)
{
    ScatterPlotControl chart;
    // With each target at 5 the x values have no spread, so the slope would need a division by
    // zero. The control then reports no regression, leaves the line's series empty and says so in
    // the equation text.
    chart.SetData(3, std::vector<double>{1, 2, 3}, std::vector<double>{5, 5, 5}, Ids(3));
    EXPECT_FALSE(chart.HasRegression());
    EXPECT_EQ(chart.Content().Series(1).PointCount(), 0);
    EXPECT_TRUE(chart.EquationText().startsWith(QStringLiteral("y = UNDEFINED")));

    // The window counts records from 1 and includes both ends: 2 to 3 keeps two of the three
    // records, in the text table and in the plotted series alike.
    chart.SetFirstShown(2);
    chart.SetLastShown(3);
    EXPECT_EQ(chart.DataText(), QStringLiteral("Record ID\tModel\tTarget\r\n2\t2\t5\r\n3\t3\t5"));
    EXPECT_EQ(chart.Content().Series(0).PointCount(), 2);
}

TEST(ScatterPlotControl, ArraysShorterThanTheCountAreRefused)
{
    ScatterPlotControl chart;
    const std::vector<double> three{1, 2, 3};
    // Arrays shorter than the count raise 9, whether it is the values (3 for a count of 4) or the
    // ids (2 for a count of 3), while a negative count raises 5. Arrays longer than the count are
    // accepted and only the first two records are used.
    EXPECT_EQ(ErrorNumberOf([&] { chart.SetData(4, three, three, Ids(4)); }), 9);
    EXPECT_EQ(ErrorNumberOf([&] { chart.SetData(3, three, three, Ids(2)); }), 9);
    EXPECT_EQ(ErrorNumberOf([&] { chart.SetData(-1, three, three, Ids(3)); }), 5);
    EXPECT_EQ(ErrorNumberOf([&] { chart.SetData(2, three, three, Ids(3)); }), 0);
    EXPECT_EQ(chart.ShownCount(), 2);
}

TEST(ScatterPlotControl, FiftyThousandPointsArePaintedNotChartSeries)
{
    ScatterPlotControl chart;
    const int n = 50000;
    // The fixed seed repeats the same noise on each run. The normal distribution's algorithm is
    // left to the standard library, so the checks below use margins and not exact values.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> target(n), model(n);
    for (int i = 0; i < n; ++i) {
        // Targets run from 0 to 49.999 in steps of 0.001, and the model follows them with slope
        // 0.5 and noise of standard deviation 1.
        target[i] = i / 1000.0;
        model[i] = 0.5 * target[i] + noise(rng);
    }
    chart.SetData(n, model, target, Ids(n));
    chart.Content().Series(0).Color = QColor(0, 0, 255);
    const QImage image = chart.RenderImage(QSize(800, 500));
    // The cloud is no Qt Charts series: nothing of it is on screen there.
    EXPECT_EQ(chart.OnScreenPointCount(0), -1);
    EXPECT_GT(PixelsNear(image, QColor(0, 0, 255), 40), 5000);
    // The targets spread by about 14.4, so the slope's standard error is near 1 / (14.4 *
    // sqrt(50000)), or 0.0003; the margin of 0.01 is far wider than chance needs.
    EXPECT_NEAR(chart.Slope(), 0.5, 0.01);
    // The regression line is a chart series of two points.
    EXPECT_EQ(chart.OnScreenPointCount(1), 2);
}

TEST(RocChartControl, InvertedMirrorsTheCurveAndTheArea)
{
    RocChartControl chart;
    const std::vector<double> x{0, 0.5, 1};
    const std::vector<double> y{0, 0.2, 1};
    chart.SetArea(0.35);
    chart.SetCurve(x, y);
    chart.Draw();
    // The reference is read again after SetInverted and Clear, so the control has to change this
    // series and not put another in its place.
    const ChartSeries& curve = chart.Content().Series(0);
    ASSERT_EQ(curve.PointCount(), 3);
    EXPECT_DOUBLE_EQ(curve.Point(1).Value, 0.2);
    // Takes effect on the drawn curve without another Draw. Values and area are taken from 1 (1 -
    // 0.2 = 0.8, 1 - 0.35 = 0.65), while the arguments stay as they are.
    chart.SetInverted(true);
    EXPECT_DOUBLE_EQ(curve.Point(1).Argument, 0.5);
    EXPECT_DOUBLE_EQ(curve.Point(1).Value, 0.8);
    EXPECT_DOUBLE_EQ(chart.ShownArea(), 0.65);
    chart.Clear();
    EXPECT_EQ(curve.PointCount(), 0);
    EXPECT_EQ(chart.CurvePointCount(), 0);
}

TEST(RocChartControl, HeightPercentLeavesTheRestOfTheControlEmpty)
{
    RocChartControl chart;
    chart.SetBackColour(QColor(255, 255, 255));
    chart.SetCurveColour(QColor(200, 0, 0));
    const std::vector<double> x{0, 0.2, 1}, y{0, 0.8, 1};
    chart.SetArea(0.8);
    chart.SetCurve(x, y);
    chart.Draw();
    chart.resize(400, 400);
    // Half of a 400 pixel high control leaves rows 0 to 199 for the chart.
    chart.SetHeightPercent(50);
    chart.show();
    // Events are processed once after show and again after Synchronise, so that pending layout and
    // paint work is done before the widget is grabbed.
    QApplication::processEvents();
    chart.Synchronise();
    QApplication::processEvents();
    const QImage image = chart.grab().toImage();
    // The lower strip starts at row 210, ten rows below the chart's edge, so that the boundary
    // itself does not decide the result. The count in the upper half shows that the curve was
    // drawn at all.
    EXPECT_EQ(PixelsNear(image.copy(0, 210, 400, 190), QColor(200, 0, 0)), 0);
    EXPECT_GT(PixelsNear(image.copy(0, 0, 400, 200), QColor(200, 0, 0)), 50);
}

TEST(CurveFittingControl, WindowMisclassificationsAndThreshold)
{
    CurveFittingControl chart;
    const std::vector<double> target{0, 1, 1, 0, 1};
    const std::vector<double> model{0.1, 0.9, 0.3, 0.7, 0.6};
    // The last two arguments are the first and last position shown, counted from 0 with both ends
    // included: 1 to 3 takes in the records with ids 2, 3 and 4.
    chart.SetData(5, model, target, Ids(5), 1, 3);
    EXPECT_EQ(chart.Content().Series(0).PointCount(), 3);
    EXPECT_EQ(chart.Content().Series(0).Point(0).Argument, 2); // record position 2
    // At 0.5, position 2 (target 1, model 0.3) and position 3 (target 0, model 0.7) are wrong,
    // while position 1 (target 1, model 0.9) is right. Misclassified() gives positions in the
    // whole data, not ids and not places in the window.
    chart.ShowMisclassifications(true, 0.5);
    // Of records 2..4 (positions 1..3), 3 and 4 are on the wrong side.
    EXPECT_EQ(chart.Misclassified(), (std::vector<int>{2, 3}));
    EXPECT_EQ(chart.Content().Series(2).PointCount(), 2);
    // This call marks both the target and the model point of a record, so two records give four
    // marks, where ShowMisclassifications gave one each.
    chart.DrawMisclassifications(0.5, 0);
    EXPECT_EQ(chart.Content().Series(2).PointCount(), 4);
    chart.ClearMisclassifications();
    EXPECT_EQ(chart.Content().Series(2).PointCount(), 0);

    // Setting the threshold only stores the level; ShowThreshold turns it into a constant line on
    // the value axis and HideThreshold takes that line away again.
    chart.SetThreshold(0.4);
    chart.ShowThreshold(0);
    ASSERT_EQ(chart.Content().Diagram().Y.ConstantLines.size(), 1u);
    EXPECT_EQ(chart.Content().Diagram().Y.ConstantLines[0].Value, 0.4);
    chart.HideThreshold();
    EXPECT_TRUE(chart.Content().Diagram().Y.ConstantLines.empty());

    chart.SetUseBinomialFixedYAxis(true);
    EXPECT_FALSE(chart.Content().Diagram().Y.Range.Automatic);
    EXPECT_EQ(chart.Content().Diagram().Y.Range.Minimum, -0.1);
    // Here the target column comes before the model column, the other way round from the scatter
    // plot's table. Only the window's records are listed.
    EXPECT_EQ(chart.DataText(), QStringLiteral("Record ID\tTarget\tModel\r\n2\t1\t0.9\r\n3\t1\t0.3\r\n4\t0\t0.7"));
}

// By model: the records in the order of their model values, the value axis
// the model's output named as the model series is, the targets drawn at the
// extremes of the outputs (as the panels hand them over) at the ends of the
// fixed binomial axis.
TEST(CurveFittingControl, ByModelOrdersTheRecordsAlongTheModelAndKeepsTheTargetLevelsAtTheAxisEnds)
{
    CurveFittingControl chart;
    chart.TemplateLoaded(CurveLayout::ByModel);
    chart.SetUseBinomialFixedYAxis(true);
    const std::vector<double> model{2.5, -3.0, 0.5, 3.0};
    const std::vector<double> target{3.0, -3.0, -3.0, 3.0}; // at the lowest and highest output
    // A last position of -1 stands for the end of the data, so all four records are shown.
    chart.SetData(4, model, target, Ids(4), 0, -1);
    const ChartSeries& fitted = chart.Content().Series(1);
    const ChartSeries& targets = chart.Content().Series(0);
    ASSERT_EQ(fitted.PointCount(), 4);
    const double ordered[] = {-3.0, 0.5, 2.5, 3.0};
    // The sorted outputs belong to records 2, 3, 1 and 4. The arguments are ranks from 1 to 4, and
    // the targets are reordered along with the outputs so that both points of a record share a
    // rank.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(fitted.Point(k).Argument, k + 1) << k;
        EXPECT_EQ(fitted.Point(k).Value, ordered[k]) << k;
        EXPECT_EQ(targets.Point(k).Argument, k + 1) << k;
    }
    EXPECT_EQ(targets.Point(1).Value, -3.0); // the record with output 0.5 is a negative
    EXPECT_EQ(targets.Kind, SeriesKind::Points);
    const ChartAxis& y = chart.Content().Diagram().Y;
    EXPECT_EQ(y.Title, QStringLiteral("Model"));
    EXPECT_FALSE(y.Range.Automatic);
    // The outputs span 6, from -3 to 3, and the axis ends lie a tenth of that, 0.6, beyond them.
    EXPECT_DOUBLE_EQ(y.Range.Minimum, -3.6);
    EXPECT_DOUBLE_EQ(y.Range.Maximum, 3.6);

    // Probabilities: targets 0 and 1, the axis from -0.1 to 1.1, named after
    // the series.
    chart.SetSeriesName(1, QStringLiteral("Probability[1]"));
    // The same chart takes new data: the axis must follow the new targets and the renamed series,
    // and the earlier reference must show the new smallest output, 0.1.
    chart.SetData(3, std::vector<double>{0.8, 0.1, 0.5}, std::vector<double>{1, 0, 1}, Ids(3), 0, -1);
    EXPECT_EQ(chart.Content().Diagram().Y.Title, QStringLiteral("Probability[1]"));
    EXPECT_DOUBLE_EQ(chart.Content().Diagram().Y.Range.Minimum, -0.1);
    EXPECT_DOUBLE_EQ(chart.Content().Diagram().Y.Range.Maximum, 1.1);
    EXPECT_EQ(fitted.Point(0).Value, 0.1);
}

// Each point of the target and model series, and each mark of a
// misclassified record, names its record when it is pointed at (its tooltip,
// also the text of its value label): the record's own label when the panel
// gave labels, else its id, in every layout and window of records, the
// points in their drawing order. No text is held per point: a window of
// 50,000 records makes none until one is asked for.
TEST(CurveFittingControl, EveryPointNamesItsRecordWhenAskedAndHoldsNoText)
{
    const std::vector<double> model{0.9, 0.2, 0.6, 0.1, 0.4};
    const std::vector<double> target{0, 0, 1, 1, 0};
    const std::vector<std::int32_t> ids{11, 12, 13, 14, 15};
    const std::vector<QString> labels{"a", "b", "c", "d", "e"};
    struct Case {
        const char* Name;
        CurveLayout Layout;
        bool Labels;
        int First, Last;
        std::vector<QString> Expected; // the texts of the points, in order
    };
    // Sorted by model, the ids run 14 (0.1), 12 (0.2), 15 (0.4), 13 (0.6), 11 (0.9). A window is
    // cut by position in the data first and sorted afterwards: positions 2 to 4 are c (0.6), d
    // (0.1) and e (0.4), which gives d, e, c.
    const Case cases[] = {
        {"sequence, ids", CurveLayout::Sequence, false, 0, -1, {"11", "12", "13", "14", "15"}},
        {"sequence, labels, a window", CurveLayout::Sequence, true, 1, 3, {"b", "c", "d"}},
        {"ordered by model, ids", CurveLayout::ByModel, false, 0, -1, {"14", "12", "15", "13", "11"}},
        {"ordered by model, labels, a window", CurveLayout::ByModel, true, 2, 4, {"d", "e", "c"}},
        {"model against target, labels", CurveLayout::TargetModel, true, 0, -1, {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CurveFittingControl chart;
        chart.TemplateLoaded(c.Layout);
        if (c.Labels)
            chart.SetData(5, model, target, ids, labels, c.First, c.Last);
        else
            chart.SetData(5, model, target, ids, c.First, c.Last);
        for (int series : {0, 1}) {
            const ChartSeries& points = chart.Content().Series(series);
            ASSERT_EQ(points.PointCount(), static_cast<int>(c.Expected.size())) << "series " << series;
            for (int k = 0; k < points.PointCount(); ++k) {
                EXPECT_EQ(points.ToolTipAt(k), c.Expected[static_cast<std::size_t>(k)])
                    << "series " << series << ", point " << k;
                // ToolTipAt builds the text on request; the stored point must stay without one,
                // even after it has been asked for.
                EXPECT_TRUE(points.Point(k).ToolTip.isEmpty()) << "a text made for point " << k;
            }
        }
        // The marks on both series: two a misclassified record, named by id.
        chart.DrawMisclassifications(0.5, 0);
        const ChartSeries& marks = chart.Content().Series(2);
        // Model against target puts both values of a record in a single point, so it gets one
        // mark; the other layouts have a point on each series.
        const int perRecord = c.Layout == CurveLayout::TargetModel ? 1 : 2;
        ASSERT_EQ(marks.PointCount(), static_cast<int>(chart.Misclassified().size()) * perRecord);
        for (int k = 0; k < marks.PointCount(); ++k) {
            // Dividing by perRecord pairs the marks with their record: with two each, marks 0 and
            // 1 belong to the first misclassified record, so a record's marks must be neighbours.
            // The result is a position in the full data and thus indexes ids directly, even with a
            // window.
            const int record = chart.Misclassified()[static_cast<std::size_t>(k / perRecord)];
            EXPECT_EQ(marks.ToolTipAt(k), QString::number(ids[static_cast<std::size_t>(record)])) << "mark " << k;
        }
    }
}

TEST(ClScatterPlotControl, CategoriesGoToTheirSeriesAndColumns)
{
    ClScatterPlotControl chart;
    chart.CreateRandomValues(1000);
    const std::vector<std::int32_t> categories{0, 1, 2, 3, 2};
    const std::vector<double> model{0.1, 0.2, 0.9, 0.8, 0.7};
    chart.SetData(5, categories, model, Ids(5), 0.5);
    // The counts are indexed by category code: 0 true negative, 1 false negative, 2 true positive,
    // 3 false positive. Code 2 occurs twice, for records 3 and 5.
    EXPECT_EQ(chart.CategoryCounts(), (std::array<int, 4>{1, 1, 2, 1}));
    // Negatives (true negatives and false positives) stand around 0,
    // positives around 1.
    EXPECT_LT(std::abs(chart.Content().Series(kTrueNegative).Point(0).Argument), 0.31);
    EXPECT_LT(std::abs(chart.Content().Series(kFalsePositive).Point(0).Argument), 0.31);
    EXPECT_LT(std::abs(chart.Content().Series(kTruePositive).Point(0).Argument - 1), 0.31);
    // Points keep the record order within their series, so the second true positive is record 5
    // with 0.7.
    EXPECT_EQ(chart.Content().Series(kTruePositive).Point(1).Value, 0.7);
    // Row 0 is the header, so row 2 is the second record. The logic synthesis table shows 1 for
    // record 4, whose model value is 0.8.
    EXPECT_EQ(chart.DataText().split(QStringLiteral("\r\n")).at(2), QStringLiteral("2\t0.2\tFalse Negatives"));
    EXPECT_EQ(chart.LogicSynthesisDataText().split(QStringLiteral("\r\n")).at(4),
              QStringLiteral("4\t1\tFalse Positives"));
    // The valid codes end at 3, so a 4 is refused with error 5.
    const std::vector<std::int32_t> bad{0, 4};
    EXPECT_EQ(ErrorNumberOf([&] { chart.SetData(2, bad, model, Ids(2), 0.5); }), 5);
}

TEST(StackedDistributionControl, BinsCountEachClass)
{
    StackedDistributionControl chart;
    // 8 records: Sturges gives 4 bins over 0..1.
    const std::vector<double> model{0.0, 0.1, 0.3, 0.35, 0.6, 0.7, 0.9, 1.0};
    const std::vector<double> target{0, 0, 0, 1, 0, 1, 1, 1};
    chart.SetData(8, model, target, Ids(8));
    // Each bin is 0.25 wide. The maximum, 1.0, is counted in the last bin beside 0.9 and does not
    // open a fifth one.
    const auto& bins = chart.Bins();
    ASSERT_EQ(bins.size(), 4u);
    EXPECT_EQ(bins[0].Negatives, 2);
    EXPECT_EQ(bins[0].Positives, 0);
    EXPECT_EQ(bins[1].Negatives, 1);
    EXPECT_EQ(bins[1].Positives, 1);
    EXPECT_EQ(bins[2].Negatives, 1);
    EXPECT_EQ(bins[2].Positives, 1);
    EXPECT_EQ(bins[3].Positives, 2);
    // The top of each stack is the total.
    EXPECT_EQ(chart.Content().Series(0).Point(1).Value, 2);
    EXPECT_EQ(chart.Content().Series(1).Point(1).Value, 1);
    EXPECT_EQ(chart.DataText().split(QStringLiteral("\r\n")).at(1), QStringLiteral("1\t0\t0.25\t2\t0"));
    // Now the targets themselves are binned instead of the model values: the four records with
    // target 0 fall into the first bin, and the second series is hidden.
    chart.SetTargetOnly(true);
    EXPECT_FALSE(chart.Content().Series(1).Visible);
    EXPECT_EQ(chart.Bins().size(), 4u);
    EXPECT_EQ(chart.Bins()[0].Negatives + chart.Bins()[0].Positives, 4); // targets at 0
}

TEST(BlockPanel, DrawsOneBlockPerShownRecordInItsColour)
{
    BlockPanel panel;
    panel.resize(300, 100);
    // A 1 is a correct record, a 10 a misclassified one and a 0 a record that has no block here.
    // That leaves blocks for 11, 13, 14 and 16, three of them correct.
    const std::vector<std::int32_t> values{1, 0, 10, 1, 0, 1};
    const std::vector<std::int32_t> ids{11, 12, 13, 14, 15, 16};
    panel.SetValues(values, ids);
    panel.SetShownRange(1, 6);
    // A doubled ampersand stands for a literal one, so the caption reads back with a single one.
    panel.SetCaption(QStringLiteral("Negatives: TN && FP"));
    EXPECT_EQ(panel.Caption(), QStringLiteral("Negatives: TN & FP"));
    panel.SetShowCounts(true);
    EXPECT_EQ(panel.ShownCaption(), QStringLiteral("Negatives: TN & FP (correct 3, misclassified 1)"));
    const QImage image = panel.RenderImage(QSize(300, 100));
    const int green = PixelsNear(image, BlockPanel::ColourOf(BlockPanel::kCorrect, false), 10);
    const int red = PixelsNear(image, BlockPanel::ColourOf(BlockPanel::kMisclassified, false), 10);
    EXPECT_GT(red, 20);
    // Blocks are of equal size, so three correct to one misclassified shows as a pixel ratio near
    // 3; the margin absorbs rounding at the edges.
    EXPECT_NEAR(static_cast<double>(green) / red, 3.0, 0.5);
    // The first block belongs to record 11, the second shown to 13 (12 is
    // not in this panel).
    int found = 0;
    // Walks along one pixel row from left to right. 13 counts only once 11 has been met, so
    // reaching 2 proves the order of the blocks as well as their presence.
    for (int x = 0; x < 300 && found < 2; ++x) {
        const std::int32_t id = panel.RecordAt(QPoint(x, 32));
        if (found == 0 && id == 11)
            found = 1;
        else if (found == 1 && id == 13)
            found = 2;
    }
    EXPECT_EQ(found, 2);
    const std::vector<std::int32_t> shortIds{1};
    EXPECT_EQ(ErrorNumberOf([&] { panel.SetValues(values, shortIds); }), 9);
}

// A command that a chart type does not support raises 438 and is not silently ignored. The last
// check shows that a command one control refuses can be valid on another.
TEST(ModelCharts, UnsupportedDisplayCommandsRaise438)
{
    ScatterPlotControl scatter;
    BlockPanel blocks;
    EXPECT_EQ(ErrorNumberOf([&] { scatter.ShowThreshold(0); }), 438);
    EXPECT_EQ(ErrorNumberOf([&] { blocks.ShowGridlines(); }), 438);
    EXPECT_EQ(ErrorNumberOf([&] { scatter.ShowGridlines(); }), 0);
}

TEST(ClScatterPlotControl, TheLegendNamesThePaintedCategories)
{
    ClScatterPlotControl chart;
    const std::vector<std::int32_t> categories{0, 2};
    const std::vector<double> model{0.2, 0.9};
    chart.SetData(2, categories, model, Ids(2), 0.5);
    // The colour is read from the series, so the test keeps working when the palette changes.
    const QColor falseNegatives = chart.Content().Series(kFalseNegative).Color;
    chart.HideLegend();
    const QImage without = chart.RenderImage(QSize(500, 400));
    chart.ShowLegend();
    const QImage with = chart.RenderImage(QSize(500, 400));
    // No point is a false negative: only the legend's swatch shows its colour.
    EXPECT_EQ(PixelsNear(without, falseNegatives, 20), 0);
    EXPECT_GT(PixelsNear(with, falseNegatives, 20), 30);
}
