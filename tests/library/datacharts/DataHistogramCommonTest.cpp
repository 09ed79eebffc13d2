/*
 * Tests the histogram from the bounds of its bins to the finished chart. MakeBinBounds splits a
 * range, CountFrequencies sorts values into the resulting bins, and PlotHistogram puts bars, axis
 * range, titles and the table text on a chart. Counts are checked against rows worked out by hand
 * and then against a slow, literal version on large input. Failures are told apart by the error
 * number, which ErrorNumber reads from the exception.
 */
#include "library/datacharts/DataHistogramCommon.h"

#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numeric>
#include <random>

using namespace datacharts;

namespace {

// The bins as the definition states them, one value at a time.
std::vector<std::int32_t> ReferenceCounts(const std::vector<double>& values, const std::vector<double>& bounds)
{
    // The bounds are the inner ones only, so there is one bin more than there are bounds.
    std::vector<std::int32_t> counts(bounds.size() + 1, 0);
    for (double v : values) {
        // NaN is not <= any bound and would otherwise end up in the last bin.
        if (std::isnan(v))
            continue;
        // The last bin is the answer for a value above all bounds; the loop replaces it with the
        // first bound that is not below the value, so a value equal to a bound goes to the lower
        // bin.
        size_t bin = bounds.size();
        for (size_t j = 0; j < bounds.size(); ++j) {
            if (v <= bounds[j]) {
                bin = j;
                break;
            }
        }
        ++counts[bin];
    }
    return counts;
}

// Gives 0 when the call throws nothing. An exception of another type is not caught and fails the
// test.
long ErrorNumber(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MrvnError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST(DataHistogramCommon, BoundsAndCounts)
{
    const struct {
        std::vector<double> values;
        double min, max;
        int bins;
        std::vector<double> bounds;
        std::vector<std::int32_t> counts;
    } cases[] = {
        {{0, 10}, 0, 10, 2, {5}, {1, 1}},
        {{1, 2, 3, 4, 5}, 1, 5, 4, {2, 3, 4}, {2, 1, 1, 1}},
        // A value on a bound belongs to the bin below it.
        {{5, 5, 5.0000001}, 0, 10, 2, {5}, {2, 1}},
        // Values beyond the range still land in the outer bins.
        {{-100, 0, 100}, 0, 4, 4, {1, 2, 3}, {2, 0, 0, 1}},
        {{3, 1, 2}, 1, 3, 2, {2}, {2, 1}},
    };
    // Range 1 to 5 in 4 bins has width 1 and inner bounds 2, 3 and 4, so the values 1 and 2 share
    // the first bin and the counts are 2, 1, 1, 1.
    for (const auto& c : cases) {
        const std::vector<double> bounds = DataHistogramCommon::MakeBinBounds(c.min, c.max, c.bins);
        EXPECT_EQ(bounds, c.bounds);
        EXPECT_EQ(DataHistogramCommon::CountFrequencies(c.values, bounds), c.counts);
    }
}

TEST(DataHistogramCommon, MatchesTheDefinitionOnLargeInputsAndLeavesTheCallersArray)
{
    // The fixed seed repeats the same values on each run, so a mismatch can be reproduced.
    std::mt19937 rng(7);
    std::normal_distribution<double> normal(50, 20);
    for (int bins : {2, 22, 1000, 5000}) {
        std::vector<double> values(20000);
        for (double& v : values)
            v = std::round(normal(rng)); // many values fall exactly on bounds
        // One NaN among the 20000 values checks that it is left out, hence the sum of 19999 below.
        values[5] = NAN;
        const std::vector<double> before = values;
        const std::vector<double> bounds = DataHistogramCommon::MakeBinBounds(0, 100, bins);
        const std::vector<std::int32_t> counts = DataHistogramCommon::CountFrequencies(values, bounds);
        EXPECT_EQ(counts, ReferenceCounts(values, bounds)) << bins;
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 19999) << bins;
        // NaN is not equal to itself, so an untouched NaN has to be recognised by isnan on both
        // sides.
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(values[i] == before[i] || (std::isnan(values[i]) && std::isnan(before[i])));
    }
}

// One bin or a negative number gives no inner bounds and no error, while zero raises error 11.
// Empty bounds are then refused by CountFrequencies with error 9, so a bad bin count does not pass
// as a histogram.
TEST(DataHistogramCommon, TooFewBinsFail)
{
    EXPECT_TRUE(DataHistogramCommon::MakeBinBounds(0, 1, 1).empty());
    EXPECT_TRUE(DataHistogramCommon::MakeBinBounds(0, 1, -3).empty());
    EXPECT_EQ(ErrorNumber([] { DataHistogramCommon::MakeBinBounds(0, 1, 0); }), 11);
    const std::vector<double> values{1, 2};
    EXPECT_EQ(ErrorNumber([&] { DataHistogramCommon::CountFrequencies(values, {}); }), 9);
}

#include "platform/charts/ChartModel.h"

namespace {

// PlotHistogram works on a chart that already has its bar series and titles; the tests watch title
// 1, which takes the "(normalized)" mark.
charts::ChartModel& HistogramChart(charts::ChartModel& chart)
{
    chart.AddSeries(QStringLiteral("Frequency"), charts::SeriesKind::Bar);
    chart.AddTitle(QStringLiteral("Age"));
    chart.AddTitle(QStringLiteral("Age"));
    return chart;
}

} // namespace

TEST(DataHistogramCommon, PlotHistogramDrawsOneBarPerBinWithItsTextAndTable)
{
    charts::ChartModel chart;
    HistogramChart(chart);
    std::vector<double> values{0, 10};
    QString table;
    ASSERT_TRUE(DataHistogramCommon::PlotHistogram(chart, 2, -1, values, table));
    // Each row holds the bin, its upper bound and its count. The last upper bound is the maximum
    // of 10, which is not among the inner bounds.
    EXPECT_EQ(table, QStringLiteral("1\t5\t1\r\n2\t10\t1\r\n"));
    const charts::ChartSeries& bars = chart.Series(0);
    ASSERT_EQ(bars.PointCount(), 2);
    EXPECT_EQ(bars.Point(0).ToolTip, QStringLiteral("Bin 1: 5 (1)"));
    EXPECT_EQ(bars.Point(1).ToolTip, QStringLiteral("Bin 2: 10 (1)"));
    // A bar stands at the centre of its bin: the first bin runs from 0 to 5, so it is drawn at 2.5
    // with a width of 5.
    EXPECT_DOUBLE_EQ(bars.Point(0).Argument, 2.5);
    EXPECT_DOUBLE_EQ(bars.BarWidth, 5);
    EXPECT_FALSE(chart.Diagram().X.Range.Automatic);
    EXPECT_DOUBLE_EQ(chart.Diagram().X.Range.Minimum, 0);
    EXPECT_DOUBLE_EQ(chart.Diagram().X.Range.Maximum, 10);
    EXPECT_EQ(chart.Title(1).Text, QStringLiteral("Age"));
}

TEST(DataHistogramCommon, PlotHistogramNormalisesTinySpansOnceAndRefusesEqualValues)
{
    charts::ChartModel chart;
    HistogramChart(chart);
    QString table = QStringLiteral("old");
    // The values span only 0.0001 near a million. They are scaled to 0 to 1 in the caller's own
    // vector, which is why tiny[0] reads 0 afterwards.
    std::vector<double> tiny{1000000.0001, 1000000.0002, 1000000.00015};
    ASSERT_TRUE(DataHistogramCommon::PlotHistogram(chart, 2, -1, tiny, table));
    EXPECT_EQ(chart.Title(1).Text, QStringLiteral("Age (normalized)"));
    EXPECT_DOUBLE_EQ(chart.Diagram().X.Range.Maximum, 1);
    EXPECT_DOUBLE_EQ(tiny[0], 0) << "the caller's values are the normalised ones";
    // Fresh raw values meet a title that already has the mark, which must not be added a second
    // time; the ordinary values after them take it off again.
    std::vector<double> again{1000000.0001, 1000000.0002};
    ASSERT_TRUE(DataHistogramCommon::PlotHistogram(chart, 2, -1, again, table));
    EXPECT_EQ(chart.Title(1).Text, QStringLiteral("Age (normalized)")) << "the mark stands once";
    std::vector<double> ordinary{1, 2, 3};
    ASSERT_TRUE(DataHistogramCommon::PlotHistogram(chart, 2, -1, ordinary, table));
    EXPECT_EQ(chart.Title(1).Text, QStringLiteral("Age"));

    // Equal values have no span to divide. The call returns false and empties the table and the
    // bars, but leaves the titles to the caller.
    std::vector<double> equal{4, 4, 4};
    EXPECT_FALSE(DataHistogramCommon::PlotHistogram(chart, 3, -1, equal, table));
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(chart.Series(0).PointCount(), 0);
    EXPECT_EQ(chart.Title(1).Text, QStringLiteral("Age")) << "titles untouched";
}

TEST(DataHistogramCommon, PlotHistogramShowsTheFirstThousandBinsOfMore)
{
    charts::ChartModel chart;
    HistogramChart(chart);
    std::vector<double> values(5000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i);
    QString table;
    // With 1001 bins all bars are made, but the visible part stops at the centre of the last one,
    // 1000.5 widths from 0. With 1000 bins the window stays automatic.
    ASSERT_TRUE(DataHistogramCommon::PlotHistogram(chart, 1001, -1, values, table));
    EXPECT_EQ(chart.Series(0).PointCount(), 1001);
    const charts::VisibleWindow& window = chart.Diagram().X.Window;
    EXPECT_FALSE(window.Automatic);
    const double width = 4999.0 / 1001;
    EXPECT_NEAR(window.Maximum, width / 2 + 1000 * width, 1e-6) << "the centre of bin 1001";
    // Summing over all bars shows that the values outside the visible part are still counted.
    int total = 0;
    for (const charts::ChartPoint& p : chart.Series(0).Points())
        total += static_cast<int>(p.Value);
    EXPECT_EQ(total, 5000);
    ASSERT_TRUE(DataHistogramCommon::PlotHistogram(chart, 1000, -1, values, table));
    EXPECT_TRUE(chart.Diagram().X.Window.Automatic);
    EXPECT_EQ(ErrorNumber([&] { DataHistogramCommon::PlotHistogram(chart, 0, -1, values, table); }), 11);
    // One bin must fail too, but the test leaves open with which number.
    EXPECT_NE(ErrorNumber([&] { DataHistogramCommon::PlotHistogram(chart, 1, -1, values, table); }), 0);
}
