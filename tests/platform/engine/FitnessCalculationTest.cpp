/*
 * Runs the fitness calculation on records small enough to work out by hand and checks the return
 * code, the statistics array and the callback. Settings travel as one flat array of doubles, which
 * Block builds and Calculate passes on with fixed values for the remaining arguments. Results come
 * back through an array the caller sizes. The last test calls the up/down and R-square helpers
 * directly.
 */
#include "platform/engine/FitnessCalculation.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Statistics.h"

namespace {

using namespace engine;

std::vector<double> Block()
{
    std::vector<double> b(block::kSize, 0.0);
    b[block::kSelectionRange] = 10;
    b[block::kPrecision] = 0.1;
    b[block::kRoundingThreshold] = 0.5;
    b[block::kReward] = 1;
    b[block::kPunishment] = -2;
    b[block::kCostGainTP] = 1;
    b[block::kCostGainTN] = 2;
    b[block::kCostGainFN] = -0.5; // the block holds FN before FP
    b[block::kCostGainFP] = -1;
    b[block::kLowerBound] = -100;
    b[block::kUpperBound] = 100;
    b[block::kIncrement] = 1;
    b[block::kBins] = 2;
    b[block::kCustomMaxFitness] = 1000;
    return b;
}

// The record count is taken from the targets, so shorter outputs reach the call as a mismatch. The
// stats size stays with the caller, which lets a test pass one that is too short.
long Calculate(long id, const std::vector<double>& t, const std::vector<double>& o, const std::vector<int>& mask,
               std::vector<double>& stats, const std::vector<double>& b = Block())
{
    const std::vector<double> info{5, 1, 3};
    return CalculateFitness(nullptr, static_cast<long>(t.size()), 0, 0, 0, t, o, mask, b, id, 0, 5, 1, 7, stats, "",
                            info, {}, {}, "");
}

TEST(FitnessCalculation, TheBlockOrderOfTheCostGainMatrixIsKept)
{
    // TP 1 (0.9), FN 2 (0.2, 0.1), FP 1 (0.7), TN 1 (0.1).
    const std::vector<double> t{1, 1, 1, 0, 0}, o{0.9, 0.2, 0.1, 0.7, 0.1};
    std::vector<double> stats(45);
    ASSERT_EQ(Calculate(23, t, o, {1, 1, 1, 1, 1}, stats), 0);
    // The unequal gains expose a swap: 1 + 2 - 1 - 1 gives 1, while exchanging the FN and FP costs
    // would give 0.5.
    EXPECT_DOUBLE_EQ(stats[stat::kFitness], 1 * 1 + 1 * 2 + 2 * -0.5 + 1 * -1);
    EXPECT_DOUBLE_EQ(stats[stat::kMaxFitness], 3 * 1 + 2 * 2);
    EXPECT_DOUBLE_EQ(stats[stat::kTP], 1);
    EXPECT_DOUBLE_EQ(stats[stat::kFN], 2);
    EXPECT_DOUBLE_EQ(stats[stat::kAccuracy], 40);
    EXPECT_DOUBLE_EQ(stats[stat::kThreshold], 0.5) << "the model's threshold from the block";
}

TEST(FitnessCalculation, MaskedRecordsAreLeftOutAndTheCallbackSeesTheRest)
{
    const std::vector<double> t{1, 2, 3, 100}, o{1, 2, 4, 0};
    std::vector<double> stats(45);
    long seen = 0;
    const TestRecordCallback cb = [&](long, double&, double&, long, long&) { ++seen; };
    const std::vector<double> info{5, 1, 3};
    const std::vector<double> b = Block();
    // Called directly because Calculate passes no callback. The masked fourth record misses by
    // 100, so including it would ruin the MSE.
    ASSERT_EQ(CalculateFitness(cb, 4, 0, 0, 0, t, o, std::vector<int>{1, 1, 1, 0}, b, 5, 0, 5, 1, 7, stats, "", info,
                               {}, {}, ""),
              0);
    EXPECT_EQ(seen, 3);
    EXPECT_DOUBLE_EQ(stats[stat::kFitness], 1000.0 / (1.0 + 1.0 / 3)); // MSE 1/3
}

TEST(FitnessCalculation, BadCallsAreRefused)
{
    std::vector<double> stats(45);
    const std::vector<double> t{1, 2}, o{1};
    EXPECT_EQ(Calculate(5, t, o, {}, stats), -1) << "outputs shorter than the count";
    EXPECT_EQ(Calculate(9999, t, t, {}, stats), -2);
    std::vector<double> shortBlock(20);
    EXPECT_EQ(Calculate(5, t, t, {}, stats, shortBlock), -1);
    std::vector<double> shortStats(44);
    EXPECT_EQ(Calculate(5, t, t, {}, shortStats), -1);
}

TEST(FitnessCalculation, UpDownsAndRSquare)
{
    // Steps: up (pred up), down (pred up: miss), up (pred up).
    const std::vector<double> t{1, 2, 1, 3}, o{0, 3, 2.5, 4};
    // A predicted step compares the output with the previous target, not the previous output: 2.5
    // against 2 is up, although the output fell from 3.
    double acc = 0, err = 0, hits = 0, misses = 0;
    CalculateUpDownsTesting(t, o, 4, acc, err, hits, misses);
    EXPECT_DOUBLE_EQ(hits, 2);
    EXPECT_DOUBLE_EQ(misses, 1);
    EXPECT_DOUBLE_EQ(acc, 200.0 / 3);
    EXPECT_DOUBLE_EQ(err, 100.0 / 3);

    // The start value -5 is neither result, so reading 0 afterwards proves the call wrote the
    // flag.
    long flag = -5;
    EXPECT_DOUBLE_EQ(CalcularRSquare(0, 3, flag, std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 6}), 1.0);
    EXPECT_EQ(flag, 0);
    // A constant array has no variance, which leaves R-square undefined: -1 with the flag at 1.
    EXPECT_DOUBLE_EQ(CalcularRSquare(0, 3, flag, std::vector<double>{1, 1, 1}, std::vector<double>{2, 4, 6}), -1);
    EXPECT_EQ(flag, 1);
    EXPECT_DOUBLE_EQ(CalcularRSquare(0, 4, flag, std::vector<double>{1, 2, 3}, std::vector<double>{2, 4, 6}), -1)
        << "count past the arrays";
}

} // namespace
