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
    std::vector<std::int32_t> counts(bounds.size() + 1, 0);
    for (double v : values) {
        if (std::isnan(v))
            continue;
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
    for (const auto& c : cases) {
        const std::vector<double> bounds = DataHistogramCommon::MakeBinBounds(c.min, c.max, c.bins);
        EXPECT_EQ(bounds, c.bounds);
        EXPECT_EQ(DataHistogramCommon::CountFrequencies(c.values, bounds), c.counts);
    }
}

TEST(DataHistogramCommon, MatchesTheDefinitionOnLargeInputsAndLeavesTheCallersArray)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> normal(50, 20);
    for (int bins : {2, 22, 1000, 5000}) {
        std::vector<double> values(20000);
        for (double& v : values)
            v = std::round(normal(rng));  // many values fall exactly on bounds
        values[5] = NAN;
        const std::vector<double> before = values;
        const std::vector<double> bounds = DataHistogramCommon::MakeBinBounds(0, 100, bins);
        const std::vector<std::int32_t> counts = DataHistogramCommon::CountFrequencies(values, bounds);
        EXPECT_EQ(counts, ReferenceCounts(values, bounds)) << bins;
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 19999) << bins;
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(values[i] == before[i] || (std::isnan(values[i]) && std::isnan(before[i])));
    }
}

TEST(DataHistogramCommon, TooFewBinsFail)
{
    EXPECT_TRUE(DataHistogramCommon::MakeBinBounds(0, 1, 1).empty());
    EXPECT_TRUE(DataHistogramCommon::MakeBinBounds(0, 1, -3).empty());
    EXPECT_EQ(ErrorNumber([] { DataHistogramCommon::MakeBinBounds(0, 1, 0); }), 11);
    const std::vector<double> values{1, 2};
    EXPECT_EQ(ErrorNumber([&] { DataHistogramCommon::CountFrequencies(values, {}); }), 9);
}
