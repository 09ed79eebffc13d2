/*
 * Checks the arithmetic behind the data charts with plain numbers, vectors and strings, so no
 * chart or data set is built. The tests walk tables of rows worked out by hand and stream the
 * inputs into the failure message, which tells the failing row from its neighbours. They cover
 * where a window of records starts and ends, how many bins are allowed, the regression and its
 * drawn line, the statistic lines, and the rounding and wording of labels.
 */
#include "library/datacharts/DataChartMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace datacharts;
namespace maths = DataChartMaths;

// The start is held between 0 and count - window: position 95 of 100 with a window of 10 gives 90.
// With 3 values and a window of 5 that upper limit is -2, so the lower limit of 0 has to win.
TEST(DataChartMaths, WindowStartsStayInsideTheData)
{
    const struct {
        long position, count, window;
        int start;
    } cases[] = {
        {0, 100, 10, 0},     {2, 100, 10, 2},          {95, 100, 10, 90},
        {1000, 100, 10, 90}, {-5, 100, 10, 0},         {7, 3, 5, 0}, // fewer than a window: always the first
        {50, 100, 100, 0},   {4000, 9000, 5000, 4000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maths::ClampStart(c.position, c.count, c.window), c.start)
            << c.position << " " << c.count << " " << c.window;
}

// End is the last index shown, not one past it: start 4000 with a window of 5000 ends at 8999.
// When the window is longer than the data, End stops at count - 1, so 200 values give 0 to 199.
TEST(DataChartMaths, PlotWindows)
{
    const struct {
        long position, count, window;
        int start, end;
    } cases[] = {
        {0, 120, 120, 0, 119},
        {4000, 9000, 5000, 4000, 8999},
        {8000, 9000, 5000, 4000, 8999}, // a stale position past the end
        {20, 120, 100, 20, 119},
        {3, 200, 5000, 0, 199}, // the window covers all
        {10, 3, 5, 0, 2},
        {4990, 7000, 5000, 2000, 6999},
    };
    for (const auto& c : cases) {
        const maths::Window w = maths::PlotWindow(c.position, c.count, c.window);
        EXPECT_EQ(w.Start, c.start) << c.position << " " << c.count;
        EXPECT_EQ(w.End, c.end) << c.position << " " << c.count;
    }
    // No data has no last index to name, so only the count is pinned down: it must be 0 although
    // End is inclusive.
    EXPECT_EQ(maths::PlotWindow(0, 0, 10).Count(), 0);
    EXPECT_EQ(maths::DefaultWindow(120000), 5000);
    EXPECT_EQ(maths::DefaultWindow(300), 300);
}

// The upper limit is the smaller of the number of values and 10000, and the lower limit of 2 is
// the stronger one: 5 bins asked for a single value still give 2, not 1.
TEST(DataChartMaths, BinsAreHeldBetweenTwoAndTheValuesOrTenThousand)
{
    const struct {
        long bins, values;
        int expected;
    } cases[] = {
        {22, 100, 22}, {1000000, 100000, 10000}, {50, 30, 30}, {1, 100, 2}, {0, 100, 2}, {-7, 100, 2},
        {5, 1, 2},     {10000, 20000, 10000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maths::ClampBins(c.bins, c.values), c.expected) << c.bins << " " << c.values;
}

TEST(DataChartMaths, RegressionAgainstHandValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> x, y;
        double slope, intercept, correlation, rsquare;
    } cases[] = {
        // Sxy 6, Sxx 10, Syy 6: slope 0.6, intercept 4 - 0.6 * 3, r = 6 / sqrt(60).
        {{1, 2, 3, 4, 5}, {2, 4, 5, 4, 5}, 0.6, 2.2, 6 / std::sqrt(60.0), 0.6},
        {{0, 1, 2, 3}, {10, 8, 6, 4}, -2, 10, -1, 1},
        {{-1, 0, 1}, {3, 3, 3}, 0, 3, maths::kUndefined, maths::kUndefined}, // constant y
        {{2, 2, 2}, {1, 2, 3}, 0, 0, maths::kUndefined, maths::kUndefined},  // constant x: no fit
    };
    // A flat y still has a line (slope 0), only its correlation is undefined. A flat x has no line
    // at all, yet a result comes back with slope and intercept 0, so callers must look at
    // kUndefined and not just at whether there is a result.
    for (const auto& c : cases) {
        const auto r = maths::Regress(static_cast<int>(c.x.size()), c.x, c.y);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->Slope, c.slope, 1e-12);
        EXPECT_NEAR(r->Intercept, c.intercept, 1e-12);
        EXPECT_NEAR(r->Correlation, c.correlation, 1e-12);
        EXPECT_NEAR(r->RSquare, c.rsquare, 1e-12);
    }
    const std::vector<double> one{1};
    EXPECT_FALSE(maths::Regress(1, one, one)) << "one point keeps what the chart showed";
    (void)nan;
}

// The line is cut at the box from 0 to 10 on both axes. For y = 2x the top is reached at x = 5, so
// it ends at (5, 10); y = -4x + 30 enters at the top at x = 5 and leaves at the bottom at x = 7.5.
TEST(DataChartMaths, RegressionLineEndsInTheBox)
{
    const struct {
        double slope, intercept;
        double px, py, qx, qy;
    } cases[] = {
        {2, 0, 0, 0, 5, 10},   {-1, 10, 0, 10, 10, 0},  {0, 3, 0, 3, 10, 3},
        {0.5, 2, 0, 2, 10, 7}, {-4, 30, 5, 10, 7.5, 0},
    };
    for (const auto& c : cases) {
        const auto ends = maths::RegressionLineEnds(c.slope, c.intercept, 0, 10, 0, 10);
        ASSERT_TRUE(ends) << c.slope;
        EXPECT_DOUBLE_EQ(ends->first.X, c.px) << c.slope;
        EXPECT_DOUBLE_EQ(ends->first.Y, c.py) << c.slope;
        EXPECT_DOUBLE_EQ(ends->second.X, c.qx) << c.slope;
        EXPECT_DOUBLE_EQ(ends->second.Y, c.qy) << c.slope;
    }
    // kUndefined passes EXPECT_NEAR in the regression test, so it is an ordinary finite number. A
    // test for NaN or infinity alone would let it through and draw a line from it.
    EXPECT_FALSE(maths::RegressionLineEnds(maths::kUndefined, 1, 0, 10, 0, 10));
    EXPECT_FALSE(maths::RegressionLineEnds(1, maths::kUndefined, 0, 10, 0, 10));
    EXPECT_FALSE(maths::RegressionLineEnds(std::nan(""), 1, 0, 10, 0, 10));
    EXPECT_FALSE(maths::RegressionLineEnds(1, INFINITY, 0, 10, 0, 10));
}

TEST(DataChartMaths, StatisticLinesAndTheRangeTheyWiden)
{
    // The order is the average, then plus and minus one, two and three deviations. Charts address
    // the lines by these places, so 5 and 6 are the outer pair.
    const std::array<double, 7> lines = maths::StatisticLineValues(10, 2);
    EXPECT_EQ(lines, (std::array<double, 7>{10, 12, 8, 14, 6, 16, 4}));
    const struct {
        bool average, s1, s2, s3;
        double lo, hi;
    } cases[] = {
        {false, false, false, false, 9, 11}, {true, false, false, false, 9, 11}, {true, true, false, false, 8, 12},
        {false, false, false, true, 4, 16},  {false, false, true, false, 6, 14},
    };
    // Only the pairs shown widen the range. With the outer pair on, 9 to 11 becomes 4 to 16; the
    // average of 10 lies inside already and changes nothing.
    for (const auto& c : cases) {
        const auto [lo, hi] = maths::WidenByLines(9, 11, lines, c.average, c.s1, c.s2, c.s3);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
    // The 5 stands twice to show that the first match is returned; a number not in the list gives
    // -1.
    const std::vector<std::int32_t> numbers{5, 9, 5, 2};
    EXPECT_EQ(maths::IndexOfRecord(5, numbers), 0);
    EXPECT_EQ(maths::IndexOfRecord(2, numbers), 3);
    EXPECT_EQ(maths::IndexOfRecord(7, numbers), -1);
}

TEST(DataChartMaths, StatisticsChartLabelsRoundByMagnitude)
{
    const struct {
        double value, label;
    } cases[] = {
        {0.000123, 0.000123},
        {0.1234567, 0.12346},
        {12.34567, 12.346},
        {1234.567, 1234.57},
        {12345.678, 12345.678},
        {-0.1234567, -0.12346},
        {1000.125, 1000.12},
        {1000.375, 1000.38}, // halves to even
        {0, 0},
    };
    // The number of decimals falls as the value grows, and 0.000123 stays whole where five
    // decimals would cut it to 0.00012. 1000.125 and 1000.375 are exact in binary, so they are
    // true halves.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(maths::StatsLabelValue(c.value), c.label) << c.value;
}

TEST(DataChartMaths, StatisticsChartTitlesNamesAndWindows)
{
    const struct {
        const char* pane;
        const char* chart;
    } titles[] = {
        {"Importance", "Variable Importance"},
        {"Slope (vs Response)", "Slope vs Response"},
        {"Intercept (vs Response)", "Intercept vs Response"},
        {"Correl (vs Response)", "Correlation Coefficient vs Response"},
        {"R-square (vs Response)", "R-square vs Response"},
        {"Average", "Average"},
        {"importance", "importance"},
    };
    // A name without a chart title of its own comes back unchanged, and the match minds case:
    // "importance" is not turned into "Variable Importance".
    for (const auto& t : titles)
        EXPECT_EQ(maths::StatsChartTitle(QString::fromLatin1(t.pane)), QString::fromLatin1(t.chart));
    EXPECT_EQ(maths::ShortItemName(QStringLiteral("Model 3: hidden layer")), QStringLiteral("M3"));
    EXPECT_EQ(maths::ShortItemName(QStringLiteral("d1: glucose")), QStringLiteral("d1"));
    EXPECT_EQ(maths::ShortItemName(QStringLiteral("age")), QStringLiteral("age"));

    const struct {
        int items;
        long start;
        int base;
        int first, last;
        const char* caption;
    } windows[] = {
        {12, 5, 1, 1, 12, "Variables 1 to 12"},
        {12, 5, 0, 1, 12, "Variables 0 to 11"},
        {120, 61, 1, 61, 110, "Variables 61 to 110"},
        {120, 61, 0, 61, 110, "Variables 60 to 109"},
        {120, 71, 1, 71, 120, "Variables 71 to 120"},
        {120, 101, 1, 101, 120, "Variables 101 to 120"}, // a late start shows fewer bars
        {120, 101, 0, 101, 120, "Variables 100 to 119"},
        {120, 121, 1, 121, 120, "Variables 121 to 120"}, // past the last item: no bars
        {120, 0, 1, 1, 50, "Variables 1 to 50"},
    };
    // First and Last count from 1 whatever the base; the base only shifts the caption, so bars 61
    // to 110 read "60 to 109" with base 0. Unlike PlotWindow, a late start is not pulled back, and
    // past the end Last falls below First, which makes a loop over the bars empty.
    for (const auto& w : windows) {
        const maths::StatsWindow s = maths::StatsWindowFor(w.items, w.start, w.base);
        EXPECT_EQ(s.First, w.first) << w.items << " " << w.start;
        EXPECT_EQ(s.Last, w.last) << w.items << " " << w.start;
        EXPECT_EQ(s.Caption, QString::fromLatin1(w.caption));
    }
    EXPECT_EQ(maths::ReferenceName(0), QStringLiteral("Global Centroid"));
    EXPECT_EQ(maths::ReferenceName(5), QStringLiteral("C1 Medoid"));
    EXPECT_TRUE(maths::ReferenceName(9).isEmpty());
}
