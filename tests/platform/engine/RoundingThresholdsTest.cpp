#include "platform/engine/RoundingThresholds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "platform/engine/Rng.h"
#include "platform/engine/SortHelpers.h"

namespace {

using namespace engine;

TEST(RoundingThresholds, EachTypeOnAHandWorkedSet)
{
    // Negatives 1, 2; positives 3, 4, 10.
    const std::vector<double> t{0, 0, 1, 1, 1};
    const std::vector<double> o{1, 2, 3, 4, 10};
    struct Case {
        long Type;
        double Expected;
    };
    const Case cases[] = {
        {threshold::kUserDefined, 0.7},
        {threshold::kActiveModel, 0.7},
        {threshold::kRoc, 3},
        {threshold::kAverage, 4},
        {threshold::kMidrange, 5.5},
        {threshold::kMidhinge, 3},
        {threshold::kClassProportions, 3},
        {threshold::kRms, std::sqrt(26.0)},
        {threshold::kInterdecileMean, 4},
        {threshold::kInterquartileMean, 3},
        {threshold::kTrimean, 3},
        {threshold::kGaussian, 2.0801207832459485},
        {threshold::kLargeMargin, 2.5},
        {99, 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeRoundingThreshold(c.Type, t, o, 1, 0.7), c.Expected, 1e-12) << "type " << c.Type;

    // The logistic fit of separable classes cuts between them.
    const double logistic = ComputeRoundingThreshold(threshold::kLogistic, t, o, 1, 0.7);
    EXPECT_GT(logistic, 2);
    EXPECT_LT(logistic, 3);
}

TEST(RoundingThresholds, OverlappingClassesAndSingleClassFallBackSoundly)
{
    // Large margin with overlapping classes: the middle of the class means.
    const std::vector<double> t{0, 0, 1, 1};
    const std::vector<double> o{1, 3, 2, 6};
    EXPECT_DOUBLE_EQ(ComputeRoundingThreshold(threshold::kLargeMargin, t, o, 1, 0), (2.0 + 4.0) / 2);
    // One class only: ROC, class proportions, logistic, Gaussian fall back to the average.
    const std::vector<double> ones{1, 1, 1, 1};
    for (long type : {threshold::kRoc, threshold::kClassProportions, threshold::kLogistic, threshold::kGaussian})
        EXPECT_DOUBLE_EQ(ComputeRoundingThreshold(type, ones, o, 1, 0), 3.0) << type;
}

TEST(RoundingThresholds, TheCategoryChoosesTheRule)
{
    const std::vector<double> t{0, 0, 1, 1, 1};
    const std::vector<double> o{1, 2, 3, 4, 10};
    FitnessSettings s;
    s.ThresholdType = threshold::kMidrange;
    s.ProblemCategory = 1;
    EXPECT_DOUBLE_EQ(RoundingThresholdFor(s, t, o, 1), 5.5);
    s.ProblemCategory = 3;
    EXPECT_DOUBLE_EQ(RoundingThresholdFor(s, t, o, 1), 0.5);
    s.ProblemCategory = 4;
    const LogisticFit fit = FitLogistic(t, o, 1);
    ASSERT_TRUE(fit.Ok);
    EXPECT_GT(fit.Slope, 0);
    EXPECT_DOUBLE_EQ(RoundingThresholdFor(s, t, o, 1), fit.Threshold());
}

TEST(RoundingThresholds, LogisticFitRecoversKnownCoefficients)
{
    // Grouped data with P(y) = logistic(2 x - 1) exactly at x = 0, 0.5, 1:
    // 1/(1+e) ~ 0.2689, 0.5, 0.7311 of 10000 records each.
    std::vector<double> t, o;
    const double xs[] = {0, 0.5, 1};
    for (double x : xs) {
        const double p = 1 / (1 + std::exp(-(2 * x - 1)));
        const int pos = static_cast<int>(std::lround(p * 10000));
        for (int i = 0; i < 10000; ++i) {
            o.push_back(x);
            t.push_back(i < pos ? 1 : 0);
        }
    }
    const LogisticFit fit = FitLogistic(t, o, 1);
    ASSERT_TRUE(fit.Ok);
    EXPECT_NEAR(fit.Slope, 2, 1e-3);
    EXPECT_NEAR(fit.Intercept, -1, 1e-3);
    EXPECT_NEAR(fit.Threshold(), 0.5, 1e-3);
}

TEST(RoundingThresholds, ConfusionCountsAgainstTheLargestTarget)
{
    const Confusion c = CountConfusion(std::vector<double>{2, 2, 5, 5}, std::vector<double>{0, 1, 0, 1}, 0.5, 5);
    EXPECT_EQ(c.TP, 1);
    EXPECT_EQ(c.FN, 1);
    EXPECT_EQ(c.FP, 1);
    EXPECT_EQ(c.TN, 1);
}

} // namespace

namespace {

// A long set: the outputs k^2 of k = 0 .. n - 1 in a shuffled order, n - 1
// a multiple of 4 so that the quartiles fall on records; the top
// `positives` outputs are the positive class.
struct LongSet {
    static constexpr std::size_t n = 2 * engine::kRadixFrom + 1;
    static constexpr std::size_t positives = 3000;
    std::vector<double> t, o;
    LongSet()
    {
        std::vector<std::size_t> k(n);
        std::iota(k.begin(), k.end(), std::size_t{0});
        engine::Rng rng(11);
        for (std::size_t i = n - 1; i > 0; --i)
            std::swap(k[i], k[static_cast<std::size_t>(rng.Uniform(0, 1) * static_cast<double>(i + 1)) % (i + 1)]);
        for (std::size_t v : k) {
            o.push_back(static_cast<double>(v) * static_cast<double>(v));
            t.push_back(v >= n - positives ? 1 : 0);
        }
    }
    static double Square(double x) { return x * x; }
    // Mean of k^2 over the ranks first .. last - 1.
    static double MeanOfSquares(std::size_t first, std::size_t last)
    {
        double s = 0;
        for (std::size_t k = first; k < last; ++k)
            s += Square(static_cast<double>(k));
        return s / static_cast<double>(last - first);
    }
};

// The types worked out from ordered outputs, on a set long enough for the
// radix sort, against figures known from the ranks.
TEST(RoundingThresholds, TheOrderedTypesOfALongSetComeFromItsRanks)
{
    const LongSet set;
    constexpr double q = (LongSet::n - 1) / 4.0; // ranks of the quartiles: q, 2q, 3q
    struct Case {
        long Type;
        double Expected;
    };
    const Case cases[] = {
        {threshold::kRoc, LongSet::Square(LongSet::n - LongSet::positives)},
        {threshold::kMidrange, LongSet::Square(LongSet::n - 1) / 2},
        {threshold::kMidhinge, (LongSet::Square(q) + LongSet::Square(3 * q)) / 2},
        {threshold::kClassProportions, LongSet::Square(LongSet::n - LongSet::positives)},
        {threshold::kTrimean, (LongSet::Square(q) + 2 * LongSet::Square(2 * q) + LongSet::Square(3 * q)) / 4},
        {threshold::kInterquartileMean,
         LongSet::MeanOfSquares(LongSet::n / 4, static_cast<std::size_t>(std::ceil(0.75 * LongSet::n)))},
        {threshold::kInterdecileMean,
         LongSet::MeanOfSquares(LongSet::n / 10, static_cast<std::size_t>(std::ceil(0.9 * LongSet::n)))},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeRoundingThreshold(c.Type, set.t, set.o, 1, 0), c.Expected, 1e-9 * c.Expected)
            << "type " << c.Type;
}

// ROC on a long set with many tied outputs and overlapping classes: the
// cut of the largest sensitivity + specificity - 1, the highest such cut
// on a tie, found by trying every output.
TEST(RoundingThresholds, TheRocCutOfALongTiedSetIsTheBestOfEveryCut)
{
    const std::size_t n = 3 * engine::kRadixFrom;
    engine::Rng rng(5);
    std::vector<double> t(n), o(n);
    for (std::size_t i = 0; i < n; ++i) {
        o[i] = std::floor(rng.Uniform(0, 1) * 300) - 100; // 300 outputs, each many times
        t[i] = rng.Uniform(0, 1) < (o[i] + 100) / 400 + 0.1 ? 1 : 0;
    }
    std::vector<double> cuts = o;
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    const double pos = static_cast<double>(std::count(t.begin(), t.end(), 1.0)), neg = static_cast<double>(n) - pos;
    double best = -1, expected = 0;
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        long tp = 0, fp = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (o[i] >= *cut)
                (t[i] == 1 ? tp : fp) += 1;
        const double j = static_cast<double>(tp) / pos - static_cast<double>(fp) / neg;
        if (j > best) {
            best = j;
            expected = *cut;
        }
    }
    EXPECT_EQ(ComputeRoundingThreshold(threshold::kRoc, t, o, 1, 0), expected);
}

// The long steps of a threshold ask before each of theirs; a no at any of
// them answers NaN at once, and every yes gives the figure of no question.
TEST(RoundingThresholds, ALongThresholdStopsAtTheNoOfAnyOfItsQuestions)
{
    const LongSet set;
    struct Case {
        long Type;
        bool Asks;
    };
    const Case cases[] = {
        {threshold::kRoc, true},      {threshold::kTrimean, true}, {threshold::kClassProportions, true},
        {threshold::kLogistic, true}, {threshold::kAverage, false}, {threshold::kGaussian, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        const double plain = ComputeRoundingThreshold(c.Type, set.t, set.o, 1, 0);
        long questions = 0;
        EXPECT_EQ(ComputeRoundingThreshold(c.Type, set.t, set.o, 1, 0, [&] { return ++questions > 0; }), plain);
        EXPECT_EQ(questions > 0, c.Asks);
        for (long no = 1; no <= questions; ++no) {
            long put = 0;
            EXPECT_TRUE(std::isnan(ComputeRoundingThreshold(c.Type, set.t, set.o, 1, 0, [&] { return ++put < no; })))
                << "no at question " << no;
            EXPECT_EQ(put, no) << "asked again after a no";
        }
    }
}

} // namespace
