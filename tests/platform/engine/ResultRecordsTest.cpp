#include "platform/engine/ResultRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "platform/engine/SortHelpers.h"
#include "platform/engine/Statistics.h"

namespace {

using namespace engine;

std::vector<ResultRecord> Records()
{
    // Value, RawModel, Target, SortValue, RecordId, Position.
    std::vector<ResultRecord> r(4);
    const double raw[] = {0.7, 0.2, 0.7, 0.1}, target[] = {1, 0, 0, 1}, sortValue[] = {3, 1, 2, 1};
    const int id[] = {12, 10, 13, 11};
    for (int i = 0; i < 4; ++i) {
        r[i].RawModel = raw[i];
        r[i].Value = raw[i] >= 0.5 ? 1 : 0;
        r[i].Target = target[i];
        r[i].SortValue = sortValue[i];
        r[i].RecordId = id[i];
        r[i].Position = i;
        r[i].Probability = 1 - raw[i];
    }
    return r;
}

std::vector<int> Positions(const std::vector<ResultRecord>& r)
{
    std::vector<int> p;
    for (const auto& x : r)
        p.push_back(x.Position);
    return p;
}

TEST(ResultRecords, EachKeySortsStablyAndPositionRestoresTheOrder)
{
    struct Case {
        long Key;
        std::vector<int> Order;
    };
    const Case cases[] = {
        {sortkey::kRecordId, {1, 3, 0, 2}},
        {sortkey::kSortValue, {1, 3, 2, 0}},
        {sortkey::kRawModel, {3, 1, 0, 2}},
        {sortkey::kTarget, {1, 2, 0, 3}},
        {sortkey::kValue, {1, 3, 0, 2}},
        {sortkey::kProbability, {0, 2, 1, 3}},
        {99, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto r = Records();
        ASSERT_EQ(SortModelValues(c.Key, 0, 3, r), 0);
        EXPECT_EQ(Positions(r), c.Order) << c.Key;
        ASSERT_EQ(SortModelValues(sortkey::kPosition, 0, 3, r), 0);
        EXPECT_EQ(Positions(r), (std::vector<int>{0, 1, 2, 3}));
    }
    auto r = Records();
    ASSERT_EQ(ResultsSortTargetAndModel(0, 3, r), 0);
    EXPECT_EQ(Positions(r), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(SortModelValues(1, 0, 4, r), -1);
    EXPECT_EQ(ResultsSortTargetAndModel(-1, 2, r), -1);
}

TEST(ResultRecords, ErrorsAndTheirFlags)
{
    struct Case {
        double Target, Value, Range, Precision;
        long Id;
        double Error;
        long Outside, Undefined;
    };
    const Case cases[] = {
        {10, 12, 15, 25, 0, 20, 1, 0}, // relative 20 % beyond the selection range 15
        {10, 12, 25, 25, 1, 20, 0, 0}, // relative hits: within the precision 25
        {0, 0, 10, 1, 116, 0, 0, 0},   // zero target hit exactly
        {0, 1, 10, 1, 117, 0, 0, 1},   // zero target missed: undefined
        {10, 12, 1.5, 3, 2, 2, 1, 0},  // absolute 2 beyond the range 1.5
        {10, 12, 1.5, 3, 3, 2, 0, 0},  // absolute hits within the precision 3
        {10, 12, 1, 1, 5, -2, 0, 0},   // other functions: the residual, target - model
        {10, 7, 1, 1, 53, 3, 0, 0},    {10, NAN, 1, 1, 5, 0, 0, 1},
    };
    for (const Case& c : cases) {
        long outside = -1, undefined = -1;
        EXPECT_DOUBLE_EQ(CalculateError(c.Target, c.Value, c.Range, c.Precision, outside, undefined, c.Id), c.Error)
            << c.Id;
        EXPECT_EQ(outside, c.Outside) << c.Id;
        EXPECT_EQ(undefined, c.Undefined) << c.Id;
    }
}

TEST(ResultRecords, RocCurveOfAKnownRanking)
{
    // Ranked by model: P N P N -> points (0,0) (0,.5) (.5,.5) (.5,1) (1,1).
    const std::vector<double> model{0.9, 0.8, 0.7, 0.1}, targets{1, 0, 1, 0};
    std::vector<double> x(5), y(5);
    double area = 0;
    ASSERT_EQ(CalculateROCDuringRun(4, 1, 2, model, targets, x, y, area), 0);
    EXPECT_EQ(x, (std::vector<double>{0, 0, 0.5, 0.5, 1}));
    EXPECT_EQ(y, (std::vector<double>{0, 0.5, 0.5, 1, 1}));
    EXPECT_DOUBLE_EQ(area, 0.75);
    // Ties move both rates together: the diagonal, area one half.
    const std::vector<double> flat{1, 1, 1, 1};
    ASSERT_EQ(CalculateROCDuringRun(4, 1, 2, flat, targets, x, y, area), 0);
    EXPECT_DOUBLE_EQ(area, 0.5);
    std::vector<double> shortX(4);
    EXPECT_EQ(CalculateROCDuringRun(4, 1, 2, model, targets, shortX, y, area), -1);
    EXPECT_EQ(CalculateROCDuringRun(2, 1, 2, model, std::vector<double>{1, 1}, x, y, area), -1) << "one class";
}

// A set long enough for the sort that asks, with many ties across the
// classes (-0 and +0 among them): the area is the chance that a positive
// outranks a negative (a tie counting half), and after each value's records
// the curve stands at the shares of negatives and positives at or above it.
// A no at any of the sort's questions answers kRocStopped; once more than it
// asks, the same curve.
TEST(ResultRecords, ALongRocCurveMatchesItsRankCountsAndStopsAtAnyQuestion)
{
    const std::size_t n = 3 * kRadixFrom + 11;
    const double values[] = {-2.5, -1, -0.0, 0.0, 0.25, 1e-300, 3, 1e6};
    std::mt19937 random(7);
    std::vector<double> model(n), targets(n);
    for (std::size_t i = 0; i < n; ++i) {
        model[i] = values[random() % std::size(values)] + (i % 5 == 0 ? double(random() % 1000) / 8 : 0.0);
        targets[i] = random() % 3 == 0 ? 4.0 : 1.0; // positives: the largest target
    }
    std::vector<double> x(n + 1), y(n + 1);
    double area = 0;
    long asked = 0;
    ASSERT_EQ(CalculateROCDuringRun(long(n), 4.0, 0, model, targets, x, y, area, [&] { return ++asked > 0; }), 0);

    std::vector<double> positives, negatives;
    for (std::size_t i = 0; i < n; ++i)
        (targets[i] == 4.0 ? positives : negatives).push_back(model[i]);
    double wins = 0;
    for (double p : positives)
        for (double q : negatives)
            wins += p > q ? 1.0 : p == q ? 0.5 : 0.0;
    EXPECT_NEAR(area, wins / double(positives.size() * negatives.size()), 1e-12);

    // Per distinct value (-0 == +0), the records at or above it.
    std::map<double, std::pair<long, long>, std::greater<>> atOrAbove; // value -> (negatives, positives)
    for (std::size_t i = 0; i < n; ++i) {
        auto& counts = atOrAbove[model[i] == 0 ? 0.0 : model[i]];
        (targets[i] == 4.0 ? counts.second : counts.first) += 1;
    }
    long fp = 0, tp = 0;
    for (const auto& [value, counts] : atOrAbove) {
        fp += counts.first;
        tp += counts.second;
        const std::size_t point = std::size_t(fp + tp);
        EXPECT_DOUBLE_EQ(x[point], double(fp) / double(negatives.size())) << value;
        EXPECT_DOUBLE_EQ(y[point], double(tp) / double(positives.size())) << value;
    }
    for (std::size_t j = 1; j <= n; ++j)
        ASSERT_TRUE(x[j] >= x[j - 1] && y[j] >= y[j - 1]) << j;

    ASSERT_GT(asked, 1) << "the sort of a long set asks between its steps";
    for (long stopAt = 1; stopAt <= asked + 1; ++stopAt) {
        SCOPED_TRACE(stopAt);
        long questions = 0;
        std::vector<double> sx(n + 1), sy(n + 1);
        double sArea = -1;
        const long code =
            CalculateROCDuringRun(long(n), 4.0, 0, model, targets, sx, sy, sArea, [&] { return ++questions < stopAt; });
        if (stopAt <= asked) {
            EXPECT_EQ(code, kRocStopped);
            EXPECT_EQ(questions, stopAt) << "asked again after a no";
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(sx, x);
            EXPECT_EQ(sy, y);
            EXPECT_EQ(sArea, area);
        }
    }
}

// A value that is not a number makes a step of its own; the curve still
// ends at (1, 1), on a short set and on one long enough for the radix sort.
TEST(ResultRecords, RocCurveWithAValueThatIsNotANumberEnds)
{
    for (const std::size_t n : {std::size_t{6}, 2 * kRadixFrom}) {
        SCOPED_TRACE(n);
        std::vector<double> model(n), targets(n);
        for (std::size_t i = 0; i < n; ++i) {
            model[i] = double(i % 4);
            targets[i] = double(i % 2);
        }
        model[n / 2] = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> x(n + 1), y(n + 1);
        double area = 0;
        ASSERT_EQ(CalculateROCDuringRun(long(n), 1, 0, model, targets, x, y, area), 0);
        EXPECT_EQ(x[n], 1.0);
        EXPECT_EQ(y[n], 1.0);
        EXPECT_TRUE(std::isfinite(area));
    }
}

TEST(ResultRecords, StatsFillOnlyTheirElements)
{
    std::vector<double> stats(45, 7.0);
    const std::vector<double> t{1, 2, 3, 4}, o{1, 2, 3, 5};
    ASSERT_EQ(CalculateStats(4, t, o, stats), 0);
    EXPECT_DOUBLE_EQ(stats[stat::kMse], 0.25);
    EXPECT_DOUBLE_EQ(stats[stat::kMae], 0.25);
    EXPECT_DOUBLE_EQ(stats[stat::kUpDownHits], 3);
    EXPECT_DOUBLE_EQ(stats[stat::kUpDownAccuracy], 100);
    EXPECT_GT(stats[stat::kRSquare], 0.9);
    EXPECT_EQ(stats[stat::kFitness], 7.0) << "left alone";
    EXPECT_EQ(stats[stat::kAccuracy], 7.0);
    EXPECT_EQ(CalculateStats(5, t, o, stats), -1);
}

} // namespace
