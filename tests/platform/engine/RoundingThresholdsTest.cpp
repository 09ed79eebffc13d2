#include "platform/engine/RoundingThresholds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
