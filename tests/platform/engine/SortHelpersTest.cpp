#include "platform/engine/SortHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/engine/EngineStatistics.h"

namespace {

using namespace engine;

TEST(SortHelpers, StableSortKeepsEqualKeysInTheirOrderAndMovesCompanions)
{
    std::vector<double> keys{3, 1, 2, 1, 3};
    std::vector<double> values{30, 10, 20, 11, 31};
    std::vector<int> indexes{0, 1, 2, 3, 4};
    StableSortParallelArrays(keys, values, indexes);
    EXPECT_EQ(keys, (std::vector<double>{1, 1, 2, 3, 3}));
    EXPECT_EQ(values, (std::vector<double>{10, 11, 20, 30, 31}));
    EXPECT_EQ(indexes, (std::vector<int>{1, 3, 2, 0, 4}));

    StableSortParallelArrays(keys, values, indexes, true);
    EXPECT_EQ(indexes, (std::vector<int>{0, 4, 2, 1, 3})) << "descending, ties still in order";
}

TEST(SortHelpers, StableSortTakesOnlyWhatEveryArrayHolds)
{
    std::vector<double> keys{3, 2, 1};
    std::vector<int> indexes{0, 1}; // shorter: only two records take part
    StableSortParallelArrays(keys, {}, indexes);
    EXPECT_EQ(keys, (std::vector<double>{2, 3, 1}));
    EXPECT_EQ(indexes, (std::vector<int>{1, 0}));
}

TEST(SortHelpers, FitDataSortsByModelByTargetAndByBoth)
{
    const std::vector<double> outputs0{0.9, 0.1, 0.5, 0.3};
    const std::vector<double> targets0{1, 0, 1, 0};
    const std::vector<int> indexes0{0, 1, 2, 3};
    struct Case {
        long Key;
        std::vector<int> Order;
    };
    for (const Case& c : {Case{1, {1, 3, 2, 0}}, Case{2, {1, 3, 0, 2}}, Case{7, {0, 1, 2, 3}}}) {
        auto o = outputs0;
        auto t = targets0;
        auto ix = indexes0;
        ASSERT_EQ(SortArrays(c.Key, 0, 3, o, t, ix), 0);
        EXPECT_EQ(ix, c.Order) << c.Key;
        for (std::size_t i = 0; i < ix.size(); ++i) {
            EXPECT_EQ(o[i], outputs0[ix[i]]);
            EXPECT_EQ(t[i], targets0[ix[i]]);
        }
    }
    auto o = outputs0;
    auto t = targets0;
    auto ix = indexes0;
    ASSERT_EQ(SortTargetAndModel(0, 3, o, t, ix), 0);
    EXPECT_EQ(ix, (std::vector<int>{1, 3, 2, 0}));
    // Only the given range moves.
    ix = indexes0;
    o = outputs0;
    t = targets0;
    ASSERT_EQ(SortArrays(1, 1, 2, o, t, ix), 0);
    EXPECT_EQ(ix, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(SortArrays(1, 0, 1, o, t, ix), 0);
    EXPECT_EQ(ix, (std::vector<int>{1, 0, 2, 3}));
    // A range past the arrays is refused and changes nothing.
    EXPECT_EQ(SortArrays(1, 0, 4, o, t, ix), -1);
    EXPECT_EQ(SortTargetAndModel(2, 1, o, t, ix), -1);
}

TEST(EngineStatistics, DescriptiveStatisticsOnAKnownSample)
{
    const EngineStatistics s;
    const std::vector<double> v{2, 4, 4, 4, 5, 5, 7, 9};
    EXPECT_DOUBLE_EQ(s.Average(v), 5);
    EXPECT_DOUBLE_EQ(s.Median(v), 4.5);
    EXPECT_DOUBLE_EQ(s.StandardDeviation(v), std::sqrt(32.0 / 7));
    double lo = 0, hi = 0;
    s.CalculateMinMax(v, lo, hi);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 9);
    double slope = 0, intercept = 0;
    s.LinearRegression(std::vector<double>{1, 2, 3}, std::vector<double>{5, 7, 9}, slope, intercept);
    EXPECT_DOUBLE_EQ(slope, 2);
    EXPECT_DOUBLE_EQ(intercept, 3);
    EXPECT_THROW(s.Average({}), std::invalid_argument);
    EXPECT_THROW(s.LinearRegression(std::vector<double>{1, 1}, std::vector<double>{1, 2}, slope, intercept),
                 std::invalid_argument);

    const VariableStatistics vs =
        CalculateVariableStatistics(std::vector<double>{1, 2, 3}, std::vector<double>{3, 2, 1});
    EXPECT_DOUBLE_EQ(vs.Correlation, -1);
    EXPECT_DOUBLE_EQ(vs.RSquare, 1);
    EXPECT_DOUBLE_EQ(vs.Median, 2);
    const VariableStatistics flat =
        CalculateVariableStatisticsMinimal(std::vector<double>{1, 1}, std::vector<double>{1, 2});
    EXPECT_EQ(flat.Correlation, -9999);
}

} // namespace

namespace {

TEST(EngineStatistics, CountedEntryPointsReadOnlyTheirBlock)
{
    using namespace engine;
    const std::vector<double> v{5, 1, 3, 100}; // the last value lies past the count
    EXPECT_DOUBLE_EQ(Average(3, v), 3);
    EXPECT_DOUBLE_EQ(Median(3, v), 3);
    EXPECT_DOUBLE_EQ(StandardDeviation(3, v), 2);
    EXPECT_DOUBLE_EQ(Average(5, v), -9999) << "count past the array";
    EXPECT_DOUBLE_EQ(Average(0, v), -9999);
    double lo = 0, hi = 0;
    ASSERT_EQ(CalculateMinMax(3, v, lo, hi), 0);
    EXPECT_EQ(hi, 5);
    double slope = 7, intercept = 7;
    EXPECT_EQ(LinearRegression(2, std::vector<double>{1, 1}, std::vector<double>{1, 2}, slope, intercept), -1);
    double mn, mx, avg, med, sd, r, r2;
    ASSERT_EQ(CalculateVariableStatistics(3, std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 7}, mn, mx, avg,
                                          med, sd, r, r2),
              0);
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(mx, 3);
    EXPECT_EQ(med, 2);
    EXPECT_NEAR(r2, r * r, 1e-15);
    EXPECT_EQ(CalculateVariableStatisticsMinimal(4, std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 7}, mn, mx,
                                                 avg, sd, r, r2),
              -1);
}

} // namespace

namespace {

struct FourArrays {
    std::vector<double> first, second;
    std::vector<std::int32_t> numbers, ids;
};

} // namespace

TEST(SortHelpers, SortArraysExtMovesTheFourArraysTogetherByEitherKey)
{
    const FourArrays start{{5, 1, 3, 1, NAN}, {0.5, 0.4, 0.3, 0.2, 0.1}, {1, 2, 3, 4, 5}, {101, 102, 103, 104, 105}};
    const struct {
        long key;
        std::vector<std::int32_t> numbers; // the record numbers in their new order
    } cases[] = {
        {1, {2, 4, 3, 1, 5}}, // by the first values; ties keep their order, NaN last
        {2, {5, 4, 3, 2, 1}}, // by the second values
        {0, {1, 2, 3, 4, 5}}, // no sort
        {3, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        FourArrays a = start;
        EXPECT_EQ(engine::SortArraysExt(c.key, 0, 4, a.first, a.second, a.numbers, a.ids), 0);
        EXPECT_EQ(a.numbers, c.numbers) << c.key;
        for (std::size_t i = 0; i < 5; ++i) {
            const std::size_t from = static_cast<std::size_t>(a.numbers[i] - 1);
            EXPECT_EQ(a.ids[i], start.ids[from]) << c.key;
            EXPECT_EQ(a.second[i], start.second[from]) << c.key;
            if (!std::isnan(start.first[from])) {
                EXPECT_EQ(a.first[i], start.first[from]) << c.key;
            }
        }
    }
}

TEST(SortHelpers, SortArraysExtSortsOnlyTheRangeAndRefusesOneThatDoesNotFit)
{
    FourArrays a{{4, 3, 2, 1}, {0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    EXPECT_EQ(engine::SortArraysExt(1, 1, 2, a.first, a.second, a.numbers, a.ids), 0);
    EXPECT_EQ(a.numbers, (std::vector<std::int32_t>{1, 3, 2, 4}));
    const FourArrays before = a;
    EXPECT_EQ(engine::SortArraysExt(1, 0, 4, a.first, a.second, a.numbers, a.ids), -1);
    EXPECT_EQ(engine::SortArraysExt(1, -1, 2, a.first, a.second, a.numbers, a.ids), -1);
    std::vector<std::int32_t> shortIds{1, 2};
    EXPECT_EQ(engine::SortArraysExt(1, 0, 3, a.first, a.second, a.numbers, shortIds), -1);
    EXPECT_EQ(a.numbers, before.numbers);
}
