#include "platform/engine/ResultRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
