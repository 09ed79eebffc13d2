/*
 * Checks the classification fitness functions, the confusion-matrix statistics and the area under
 * the ROC curve against values worked out by hand or by slower direct counting. Most fitness tests
 * start from a Fixture, change its settings, build a FitnessContext from data and settings, and
 * call Raw on a function found by code or taken from a list. Each context is made after the
 * settings are final, so it reflects the case at hand. Two tests compare how the functions react
 * to settings with the marks in the run file's fitness table. The last ones use long seeded sets
 * with a chosen degree of ties.
 */
#include "platform/engine/ClassificationFitness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/ClassificationStatistics.h"
#include "platform/engine/FitnessFunctions.h"
#include "platform/engine/Rng.h"
#include "platform/engine/SortHelpers.h"
#include "platform/engine/Statistics.h"

namespace {

using namespace engine;

// Five records, three positives. At the user-defined threshold 0.5 the
// outputs give TP 2 (0.9, 0.8), FN 1 (0.2), FP 1 (0.7), TN 1 (0.1).
struct Fixture {
    Dataset data;
    FitnessSettings settings;
    std::vector<double> outputs{0.9, 0.8, 0.2, 0.7, 0.1};

    Fixture()
    {
        // The single input column is all zeros because the tests hand the outputs straight to the
        // functions; no model is run over these inputs.
        data.Rows = 5;
        data.Variables = 1;
        data.Inputs = {0, 0, 0, 0, 0};
        data.Target = {1, 1, 1, 0, 0};
        settings.ProblemCategory = 1;
        settings.ThresholdType = threshold::kUserDefined;
        settings.Threshold = 0.5;
        // The punishment and the FP and FN weights are negative numbers, so they are added, not
        // subtracted: 3 hits and 2 misses give 3 * 1 + 2 * -0.5 = 2.
        settings.Reward = 1;
        settings.Punishment = -0.5;
        settings.CostGainTP = 1;
        settings.CostGainTN = 2;
        settings.CostGainFP = -1;
        settings.CostGainFN = -0.5;
        // Measured from the threshold 0.5 the outputs lie 0.4, 0.3, 0.3, 0.2 and 0.4 away, so all
        // five pass the inner margin and only 0.7 falls short of the outer one.
        settings.InnerMargin = 0.1;
        settings.OuterMargin = 0.25;
        settings.Beta = 1;
        // Five records in two buckets split 2 and 3: the lower group holds 0.1 and 0.2, the upper
        // one 0.7, 0.8 and 0.9.
        settings.Buckets = 2;
    }
};

// One row of the table: the code to look up, the raw value worked out for the fixture, and the
// maximum the function must report for it.
struct Case {
    long Id;
    double Expected;
    double Max;
};

// Most expected values are a statistic times 1000, and an error e becomes 1000 / (1 + e), so the
// class MSE 2 / 5 gives 1000 / 1.4. Codes 11 and 23 have a maximum that depends on the data: 5
// records at reward 1 give 5, and 3 gains of 1 plus 2 gains of 2 give 7.
TEST(ClassificationFitness, EachFunctionOnAHandWorkedConfusionMatrix)
{
    // Some rows use the outputs themselves, not the classes. For the hinge loss the targets count
    // as +1 and -1, which gives losses 0.1, 0.2, 0.8, 1.7 and 1.1 with mean 0.78. For code 112 the
    // outputs are log-odds: the likelihoods 0.711, 0.690, 0.550, 0.332 and 0.475 have the
    // geometric mean 0.5317.
    const Case cases[] = {
        {12, 1000.0 * (2.0 / 3) * 0.5, 1000}, // sensitivity x specificity
        {40, 1000.0 * (2.0 / 3) * 0.5, 1000},
        {14, 1000.0 * (2.0 / 3) * 0.5, 1000},     // PPV x NPV
        {22, 1000.0 / 9, 1000},                   // SSPN
        {93, 500, 1000},                          // Jaccard 2 / 4
        {67, 1000.0 / 6, 1000},                   // MCC (2 - 1) / sqrt(3 * 3 * 2 * 2)
        {122, 1000.0 * 4 / 6, 1000},              // F1
        {11, 3 * 1 - 2 * 0.5, 5},                 // hits with punishment
        {23, 2 * 1 + 1 * 2 - 1 * 1 - 1 * 0.5, 7}, // cost/gain, max 3 TP + 2 TN gains
        {71, 1000.0 * 5 / 6, 1000},               // AUC: 5 of 6 pairs ordered
        {69, 1000.0 * 5 / 6, 1000},
        {74, 1000.0 * (2 * 5.0 / 6 - 1), 1000}, // Gini
        {17, 20.570659450692975, 1000},         // information gain share
        {20, 0, 1000},                          // purity no better than the majority
        {129, 600, 1000},                       // accuracy, FP = FN
        {53, 1000 / 1.4, 1000},                 // class MSE 2/5
        {55, 1000 / 1.4, 1000},
        {24, 600, 1000},                // dual margin: 3 beyond the outer
        {25, 200, 1000},                // margin with penalty: 3 - 2
        {49, 600, 1000},                // triple margin
        {112, 531.7428751814308, 1000}, // geometric mean likelihood
        {113, 530.0226625630567, 1000},
        {124, 1000 / 1.78, 1000},             // mean hinge loss 0.78
        {61, 1000.0 * (2.0 / 3 - 0.5), 1000}, // top bucket 2/3 positive, bottom 1/2
        {15, 350.43832202523123, 1000},       // Pearson r
        {77, 350.43832202523123 * 0.8077544426494346, 1000},
        {126, 122.80701754385977, 1000}, // eta squared
    };
    Fixture f;
    for (const Case& c : cases) {
        const FitnessFunction* fn = FindFitnessFunction(c.Id);
        // An unknown code must end the test here, because the lines below dereference the pointer.
        ASSERT_NE(fn, nullptr) << c.Id;
        const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
        EXPECT_NEAR(fn->Raw(ctx, f.outputs), c.Expected, 1e-9) << "fitness " << c.Id << " " << fn->Name;
        EXPECT_DOUBLE_EQ(fn->Max(ctx), c.Max) << c.Id;
    }
}

TEST(ClassificationFitness, APerfectModelReachesTheMaximumOfEveryFunction)
{
    Fixture f;
    // Wide bounds keep the outputs inside, since a single one outside would turn a bounded
    // function to zero.
    f.settings.LowerBound = -10;
    f.settings.UpperBound = 10;
    // Outputs equal to the targets leave no error, order each pair rightly and put both classes on
    // their own side of the threshold 0.5.
    const std::vector<double> perfect{1, 1, 1, 0, 0};
    // Codes judged by classes or ranks; likelihood, hinge and margins need
    // confident outputs and are checked on their own below.
    const long ids[] = {11,  12, 14, 22, 23, 93, 67, 122, 71,  72,  69, 74, 75, 17,  20, 129,
                        131, 53, 54, 55, 56, 57, 58, 105, 106, 107, 16, 18, 19, 21,  34, 35,
                        40,  41, 42, 36, 37, 44, 94, 123, 45,  59,  60, 15, 27, 126, 61};
    for (long id : ids) {
        Fixture g = f;
        // These codes are run under category 3. The change goes into the copy g, so the next code
        // starts again from category 1.
        if (id == 34 || id == 35 || id == 40 || id == 41 || id == 42 || id == 36 || id == 37 || id == 44 || id == 94
            || id == 123 || id == 45)
            g.settings.ProblemCategory = 3;
        const FitnessFunction* fn = FindFitnessFunction(id);
        ASSERT_NE(fn, nullptr) << id;
        const FitnessContext ctx = FitnessContext::Make(g.data, g.settings, false);
        // The value passes through ComputeFitness here, not only Raw, and must still equal the
        // function's own maximum: 5 for code 11, 1000 for code 12.
        const double v = ComputeFitness(*fn, ctx, perfect, 0, ModelFacts{});
        EXPECT_NEAR(v, fn->Max(ctx), 1e-9) << "fitness " << id << " " << fn->Name;
    }
    // Sure and right: +-40 read as log-odds, margins far beyond the threshold.
    const std::vector<double> confident{40, 40, 40, -40, -40};
    // At log-odds 40 a likelihood falls short of 1 by about exp(-40), roughly 4e-18, so the mean
    // likelihoods reach 1000 well within the tolerance.
    for (long id : {112L, 114L, 113L, 115L, 24L, 25L, 49L}) {
        const FitnessFunction* fn = FindFitnessFunction(id);
        f.settings.ThresholdType = threshold::kUserDefined;
        f.settings.Threshold = 0;
        const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
        EXPECT_NEAR(fn->Raw(ctx, confident), 1000, 1e-6) << id;
    }
}

TEST(ClassificationFitness, BoundedFunctionsAreZeroOutsideTheBounds)
{
    Fixture f;
    f.settings.LowerBound = 0;
    f.settings.UpperBound = 0.85; // 0.9 lies outside
    // One output out of range is enough: 0.9 exceeds 0.85 and the whole result becomes 0, although
    // the other four outputs are inside.
    for (long id : {72L, 70L, 75L, 62L, 27L, 60L, 50L, 52L}) {
        const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
        EXPECT_EQ(FindFitnessFunction(id)->Raw(ctx, f.outputs), 0.0) << id;
    }
    // With the bound at 1 all five outputs are inside and code 72 gives its 5 of 6 ordered pairs,
    // which shows that the zero above came from the bounds.
    f.settings.UpperBound = 1;
    const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    EXPECT_NEAR(FindFitnessFunction(72)->Raw(ctx, f.outputs), 1000.0 * 5 / 6, 1e-9);
}

TEST(ClassificationFitness, EveryListedCodeOfTheThreeCategoriesIsKnown)
{
    const long codes[] = {71,  72, 73,  74,  75,  76,  112, 124, 113, 24,  25, 49,  50,  51,  52,  17,  65,
                          20,  66, 15,  77,  27,  126, 53,  54,  55,  56,  57, 58,  105, 106, 107, 16,  18,
                          19,  21, 108, 109, 11,  23,  12,  14,  22,  122, 93, 67,  68,  129, 130, 131, 132,
                          127, 13, 34,  35,  40,  41,  42,  123, 94,  44,  64, 36,  38,  37,  39,  43,  78,
                          45,  46, 47,  48,  110, 111, 69,  70,  61,  62,  63, 114, 125, 115, 59,  60};
    for (long id : codes)
        EXPECT_NE(FindFitnessFunction(id), nullptr) << id;
}

TEST(ClassificationStatistics, TheFortyFiveElementsOfAHandWorkedMatrix)
{
    Fixture f;
    // The filling of -7 makes an element that was not written stand out, as none of the values
    // expected below is -7.
    std::vector<double> stats(45, -7);
    FillClassificationStatistics(f.data.Target, f.outputs, 1.0, 0.5, stats);
    EXPECT_DOUBLE_EQ(stats[stat::kTP], 2);
    EXPECT_DOUBLE_EQ(stats[stat::kFN], 1);
    EXPECT_DOUBLE_EQ(stats[stat::kFP], 1);
    EXPECT_DOUBLE_EQ(stats[stat::kTN], 1);
    // Accuracy and error are percentages, 3 and 2 of 5 records, while rates such as the
    // sensitivity are shares between 0 and 1.
    EXPECT_DOUBLE_EQ(stats[stat::kAccuracy], 60);
    EXPECT_DOUBLE_EQ(stats[stat::kError], 40);
    EXPECT_DOUBLE_EQ(stats[stat::kSensitivity], 2.0 / 3);
    EXPECT_DOUBLE_EQ(stats[stat::kSpecificity], 0.5);
    EXPECT_DOUBLE_EQ(stats[stat::kPpv], 2.0 / 3);
    EXPECT_DOUBLE_EQ(stats[stat::kNpv], 0.5);
    EXPECT_DOUBLE_EQ(stats[stat::kJaccard], 0.5);
    EXPECT_NEAR(stats[stat::kMatthews], 1.0 / 6, 1e-15);
    EXPECT_DOUBLE_EQ(stats[stat::kRecall], 2.0 / 3);
    EXPECT_DOUBLE_EQ(stats[stat::kPrecision], 2.0 / 3);
    EXPECT_DOUBLE_EQ(stats[stat::kF1], 2.0 / 3);
    EXPECT_DOUBLE_EQ(stats[stat::kAuc], 5.0 / 6);
    EXPECT_DOUBLE_EQ(stats[stat::kThreshold], 0.5);

    // Nothing predicted positive: precision is undefined, recall 0.
    FillClassificationStatistics(f.data.Target, f.outputs, 1.0, 5, stats);
    // No output reaches 5, so TP and FP are both 0. Precision would be 0 / 0 and is marked by -1,
    // recall is 0 / 3, and the Matthews coefficient, with a zero under its root, is given as 0.
    EXPECT_DOUBLE_EQ(stats[stat::kPrecision], -1);
    EXPECT_DOUBLE_EQ(stats[stat::kRecall], 0);
    EXPECT_DOUBLE_EQ(stats[stat::kMatthews], 0);

    // A short array is left alone.
    std::vector<double> shortArray(10, -7);
    // Ten elements cannot hold the 45 statistics, and the function must then write nothing instead
    // of filling the part that fits.
    FillClassificationStatistics(f.data.Target, f.outputs, 1.0, 0.5, shortArray);
    EXPECT_EQ(shortArray, std::vector<double>(10, -7));
}

TEST(ClassificationStatistics, AreaUnderAKnownRocCurve)
{
    // The classes alternate, so in the calls below the outputs at places 0, 2 and 4 belong to the
    // positives.
    const std::vector<double> t{1, 0, 1, 0, 1, 0};
    EXPECT_DOUBLE_EQ(AreaUnderRoc(t, std::vector<double>{6, 1, 5, 2, 4, 3}, 1), 1.0);
    EXPECT_DOUBLE_EQ(AreaUnderRoc(t, std::vector<double>{1, 6, 2, 5, 3, 4}, 1), 0.0);
    EXPECT_DOUBLE_EQ(AreaUnderRoc(t, std::vector<double>{1, 1, 1, 1, 1, 1}, 1), 0.5);
    // Positives 5, 3, 2 against negatives 4, 2, 1: pairs won 3 + 2 + 1 (a tie
    // counts one half, 2 against 2) -> (3 + 2 + 1.5) / 9 = 6.5 / 9.
    EXPECT_DOUBLE_EQ(AreaUnderRoc(t, std::vector<double>{5, 4, 3, 2, 2, 1}, 1), 6.5 / 9);
    // Without negatives there is no pair to count, and the result is the neutral 0.5, not 0 / 0.
    EXPECT_DOUBLE_EQ(AreaUnderRoc(std::vector<double>{1, 1}, std::vector<double>{1, 2}, 1), 0.5);
}

TEST(ClassificationStatistics, TheClassRuleCountsOutputsAtTheThresholdAsPositive)
{
    EXPECT_TRUE(PredictsPositive(0.5, 0.5));
    // The rule has a small slack: 1e-15 below the threshold still counts as positive, 1e-13 below
    // no longer does. An output that misses the threshold only by rounding therefore keeps its
    // class.
    EXPECT_TRUE(PredictsPositive(0.5 - 1e-15, 0.5));
    EXPECT_FALSE(PredictsPositive(0.5 - 1e-13, 0.5));
    // An undefined output has to land in the negative class.
    EXPECT_FALSE(PredictsPositive(std::nan(""), 0.5));
}

} // namespace

namespace {

// The settings page shows the bounds and the reference model from the run
// file's table; the functions must read exactly those settings.
TEST(ClassificationFitness, BoundsAndReferenceModelFollowTheSettingsTable)
{
    using namespace engine;
    Fixture f;
    f.settings.LowerBound = 0;
    f.settings.UpperBound = 0.85;
    // Both fixtures hold the same data and differ only in their bounds, so a changed raw value
    // shows that the function reads them.
    Fixture wide;
    wide.settings.LowerBound = -10;
    wide.settings.UpperBound = 10;
    for (const FitnessFunction& fn : ClassificationFitnessFunctions()) {
        const FitnessContext narrow = FitnessContext::Make(f.data, f.settings, false);
        const FitnessContext open = FitnessContext::Make(wide.data, wide.settings, false);
        const bool readsBounds = fn.Raw(narrow, f.outputs) != fn.Raw(open, f.outputs);
        // Checked both ways: a function that reacts to the bounds must be marked, and a marked one
        // must react.
        EXPECT_EQ(readsBounds, runfile::fitness::UsesBounds(fn.Id)) << fn.Id << " " << fn.Name;

        FitnessSettings median = f.settings;
        median.ReferenceModel = 2; // random target output: differs from the average
        const FitnessContext ref = FitnessContext::Make(f.data, median, false);
        const FitnessContext avg = FitnessContext::Make(f.data, wide.settings, false);
        // The two contexts differ in their bounds as well as in the reference model, so functions
        // that read the bounds have to be left out before a difference can be put down to the
        // reference.
        const bool readsReference = fn.Raw(ref, f.outputs) != fn.Raw(avg, f.outputs) && !readsBounds;
        // Checked one way only: a marked function may happen to give the same value with both
        // references on these five records, and that is no failure.
        if (readsReference) {
            EXPECT_TRUE(runfile::fitness::UsesRelativeSimpleModel(fn.Id)) << fn.Id << " " << fn.Name;
        }
    }
}

} // namespace

namespace {

TEST(RegressionFitness, EveryFunctionThatReadsTheBoundsIsMarkedSoInTheSettingsTable)
{
    using namespace engine;
    Fixture f;
    f.settings.ProblemCategory = 0;
    f.settings.LowerBound = 0;
    f.settings.UpperBound = 0.85;
    Fixture wide;
    wide.settings.ProblemCategory = 0;
    wide.settings.LowerBound = -10;
    wide.settings.UpperBound = 10;
    for (const FitnessFunction& fn : RegressionFitnessFunctions()) {
        // Code 13, the custom fitness, is left out, so its mark in the table is not tested here.
        if (fn.Id == 13)
            continue;
        const FitnessContext narrow = FitnessContext::Make(f.data, f.settings, false);
        const FitnessContext open = FitnessContext::Make(wide.data, wide.settings, false);
        // Checked one way only: a function that reacts must be marked, but a marked one that gives
        // the same value under both bounds passes.
        if (fn.Raw(narrow, f.outputs) != fn.Raw(open, f.outputs)) {
            EXPECT_TRUE(runfile::fitness::UsesBounds(fn.Id)) << fn.Id << " " << fn.Name;
        }
    }
}

} // namespace

namespace {

// A long set of tied outputs with overlapping classes, the positives
// likelier at higher outputs.
struct LongTiedSet {
    std::vector<double> t, o;
    // Each record takes two draws, first its output level, then its class. With distinct 2 the
    // levels are 0 and 1, the outputs -0.25 and 0.25, and the chances of a positive 0.2 and 0.45.
    // The fixed seed gives the same set for the same arguments.
    explicit LongTiedSet(std::size_t n, double distinct)
    {
        engine::Rng rng(3);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = std::floor(rng.Uniform(0, 1) * distinct);
            o.push_back(v / distinct - 0.25);
            t.push_back(rng.Uniform(0, 1) < 0.2 + 0.5 * v / distinct ? 1 : 0);
        }
    }
};

// The AUC as the share of (positive, negative) pairs ordered rightly, a tie
// one half: counted pair by pair.
double PairwiseAuc(const std::vector<double>& t, const std::vector<double>& o)
{
    // Takes time in the square of the set's size but sorts nothing, so it shares no ranking step
    // with the function it checks. The set must hold both classes, or the final division is 0 / 0.
    double won = 0, pairs = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == 1)
            for (std::size_t j = 0; j < t.size(); ++j)
                if (t[j] != 1) {
                    won += o[i] > o[j] ? 1.0 : o[i] == o[j] ? 0.5 : 0.0;
                    pairs += 1;
                }
    return won / pairs;
}

TEST(ClassificationStatistics, TheAreaUnderTheRocOfLongTiedSetsCountsEveryPair)
{
    // Two levels make nearly half of the pairs ties, while 1e9 levels leave hardly any.
    for (const double distinct : {2.0, 50.0, 1e9}) {
        SCOPED_TRACE(distinct);
        // The size is tied to kRadixFrom so that the set stays longer than that constant if its
        // value changes.
        const LongTiedSet set(engine::kRadixFrom + 500, distinct);
        EXPECT_NEAR(AreaUnderRoc(set.t, set.o, 1), PairwiseAuc(set.t, set.o), 1e-12);
    }
}

// Quantile Spread on a long set: the records ranked by output, equal
// outputs in the records' order, cut into Buckets groups; the share of
// positives in the top group less that in the bottom one.
TEST(ClassificationFitness, QuantileSpreadOfALongTiedSetRanksTiesInTheRecordsOrder)
{
    const FitnessFunction* spread = FindFitnessFunction(runfile::fitness::kLogRegQuantileSpread);
    ASSERT_NE(spread, nullptr);
    // With so few levels, groups of equal outputs tend to run across the bucket limits, and the
    // share in a bucket then depends on the order of the ties.
    for (const double distinct : {3.0, 40.0}) {
        for (const long buckets : {2L, 7L}) {
            SCOPED_TRACE(testing::Message() << distinct << " outputs, " << buckets << " buckets");
            const LongTiedSet set(2 * engine::kRadixFrom + 3, distinct);
            Dataset data;
            data.Rows = set.t.size();
            data.Variables = 1;
            data.Inputs.assign(data.Rows, 0.0);
            data.Target = set.t;
            FitnessSettings settings;
            settings.ProblemCategory = 4;
            settings.Buckets = buckets;
            const FitnessContext ctx = FitnessContext::Make(data, settings, false);
            std::vector<std::size_t> rank(data.Rows);
            std::iota(rank.begin(), rank.end(), std::size_t{0});
            // std::sort does not keep equal elements in order; the record number as second key
            // does, and it leaves just one possible ranking.
            std::sort(rank.begin(), rank.end(), [&](std::size_t a, std::size_t b) {
                return set.o[a] < set.o[b] || (set.o[a] == set.o[b] && a < b);
            });
            const auto share = [&](long b) {
                // The upper limit of one bucket is the lower limit of the next, so no record is
                // lost or counted twice when the division leaves a remainder: 10 records in 7
                // buckets are cut at 0, 1, 2, 4, 5, 7, 8 and 10.
                const std::size_t lo = b * data.Rows / buckets, hi = (b + 1) * data.Rows / buckets;
                double pos = 0;
                for (std::size_t k = lo; k < hi; ++k)
                    pos += set.t[rank[k]];
                return pos / static_cast<double>(hi - lo);
            };
            // The comparison is exact, so a single record in the wrong bucket shows. A bottom
            // group richer in positives than the top one counts as 0, not as a negative spread.
            EXPECT_EQ(spread->Raw(ctx, set.o), 1000.0 * std::max(0.0, share(buckets - 1) - share(0)));
        }
    }
}

} // namespace
