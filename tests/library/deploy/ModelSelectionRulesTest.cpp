// The rules that choose an ensemble's models from the model list.
#include "library/deploy/ModelSelectionRules.h"

#include <gtest/gtest.h>

using namespace deploy::ModelSelectionRules;

namespace {

std::vector<long> Positions(const std::vector<bool>& selected)
{
    std::vector<long> p;
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (selected[i])
            p.push_back(static_cast<long>(i) + 1);
    return p;
}

} // namespace

TEST(ModelSelectionRules, FixedRulesSelectTheirPositions)
{
    std::mt19937 random(1);
    const struct {
        int rule;
        long rows;
        long n;
        std::vector<long> positions;
        long box;
    } cases[] = {
        {kAll, 4, 1, {1, 2, 3, 4}, 4},
        {kTopN, 20, 3, {1, 2, 3}, -1},
        {kBottomN, 20, 3, {18, 19, 20}, -1},
        {kTopHalf, 9, 1, {1, 2, 3, 4}, 4}, // 4.5 -> 4
        {kTopHalf, 7, 1, {1, 2, 3, 4}, 4}, // 3.5 -> 4
        {kBottomHalf, 9, 1, {6, 7, 8, 9}, 4},
        {kBottomHalf, 10, 1, {6, 7, 8, 9, 10}, 5},
        {kTopQuartile, 6, 1, {1}, 2}, // the box shows 2, one row
        {kBottomQuartile, 6, 1, {6}, 2},
        {kTopDecile, 5, 1, {}, 0}, // 0.5 -> 0
        {kTopDecile, 15, 1, {1, 2}, 2},
        {kBottomDecile, 15, 1, {14, 15}, 2},
        {kDefault, 11, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
        {kDefault, 3, 1, {1, 2, 3}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Positions(Select(c.rule, c.rows, c.n, {}, random)), c.positions) << c.rule << " " << c.rows;
        EXPECT_EQ(BoxCount(c.rule, c.rows, c.rows, 0), c.box) << c.rule << " " << c.rows;
        EXPECT_EQ(TakesNumber(c.rule), c.box == -1) << c.rule;
    }
}

TEST(ModelSelectionRules, BestOfHistoriesTakesTheTopRowOfEachRunBlock)
{
    std::mt19937 random(1);
    const struct {
        std::vector<long> runs;
        std::vector<long> positions;
    } cases[] = {
        {{3, 3, 2, 2, 1}, {1, 3, 5}},
        {{2, 1, 2}, {1, 2, 3}},
        {{0, 0, 1}, {3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Positions(Select(kBestOfHistories, static_cast<long>(c.runs.size()), 1, c.runs, random)),
                  c.positions);
}

TEST(ModelSelectionRules, RandomSelectsExactlyNAndAlwaysEnds)
{
    std::mt19937 random(7);
    for (long n : {1L, 5L, 19L, 20L, -3L, 400L}) {
        const auto selected = Select(kRandomN, 20, n, {}, random);
        EXPECT_EQ(static_cast<long>(Positions(selected).size()), std::clamp(n, 1L, 20L)) << n;
    }
    EXPECT_NE(Select(kRandomN, 50, 5, {}, random), Select(kRandomN, 50, 5, {}, random));
}

TEST(ModelSelectionRules, TheNumberBoxIsRepaired)
{
    const struct {
        const char* text;
        long models;
        const char* repaired;
    } cases[] = {
        {"", 20, "1"},    {"abc", 20, "1"},  {"0", 20, "1"}, {"-4", 20, "1"},
        {"2.5", 20, "1"}, {"999", 20, "20"}, {"7", 20, "7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepairCount(QString::fromLatin1(c.text), c.models), QString::fromLatin1(c.repaired)) << c.text;
}

TEST(ModelSelectionRules, DefaultOrderIsByFitnessKeepingTies)
{
    EXPECT_EQ(DefaultOrder({1.0, 5.0, 3.0, 5.0, 0.5}), (std::vector<long>{1, 3, 2, 0, 4}));
}
