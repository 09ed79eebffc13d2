// The tables behind the logistic-regression analysis's views, against values
// worked out by hand (and with a calculator for the logarithms) on a
// six-record fixture: slope 1 and intercept 0, so a record's probability is
// the logistic function of its output.
#include "platform/logreg/AnalysisViews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Ranked by output: 2 (+), 1 (+), 0.5 (-), 0 (+), -1 (-), -2 (-).
const std::vector<double> kOutputs{0.5, -1, 2, 0, -2, 1};
// Matched to kOutputs by position: record 0 has output 0.5 and class 0, record 2 has output 2 and
// class 1. Reordering one list without the other changes each figure worked out below.
const std::vector<double> kTargets{0, 0, 1, 1, 0, 1};

// Three quantiles divide the six records evenly into pairs, which keeps the hand-worked tables
// short.
logreg::AnalysisInput SixRecords(long quantiles = 3)
{
    logreg::AnalysisInput input;
    input.Targets = kTargets;
    input.Outputs = kOutputs;
    input.TargetMax = 1;
    input.Slope = 1;
    input.Intercept = 0;
    // With slope 1 and intercept 0, an output of 0 is where the probability is exactly one half,
    // so the threshold agrees with the line.
    input.Threshold = 0;
    input.Quantiles = quantiles;
    return input;
}

TEST(LogisticAnalysisViews, QuantileTableRanksBestFirst)
{
    const auto rows = logreg::QuantileTable(SixRecords());
    // Asserted and not just expected, because the loop below indexes both tables by the row
    // number.
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        long Records, Positives;
        double Mean, Rate, Min, Max;
    };
    // sigma(2) = 0.8807970779778823, sigma(1) = 0.7310585786300049,
    // sigma(0.5) = 0.6224593312018546, sigma(0) = 0.5.
    const Expected expected[] = {
        {2, 2, 0.8059278283039436, 1.0, 0.7310585786300049, 0.8807970779778823},
        {2, 1, 0.5612296656009272, 0.5, 0.5, 0.6224593312018546},
        {2, 0, 0.19407217169605634, 0.0, 0.11920292202211755, 0.2689414213699951},
    };
    for (std::size_t q = 0; q < rows.size(); ++q) {
        SCOPED_TRACE(q + 1);
        EXPECT_EQ(rows[q].Quantile, long(q + 1));
        EXPECT_EQ(rows[q].Records, expected[q].Records);
        EXPECT_EQ(rows[q].Positives, expected[q].Positives);
        EXPECT_NEAR(rows[q].MeanProbability, expected[q].Mean, 1e-15);
        EXPECT_NEAR(rows[q].ObservedRate, expected[q].Rate, 1e-15);
        EXPECT_NEAR(rows[q].MinProbability, expected[q].Min, 1e-15);
        EXPECT_NEAR(rows[q].MaxProbability, expected[q].Max, 1e-15);
    }
}

TEST(LogisticAnalysisViews, QuantileSizesDifferByOneAtMost)
{
    const std::vector<double> outputs{7, 6, 5, 4, 3, 2, 1};
    const std::vector<double> targets{1, 0, 1, 0, 1, 0, 1};
    struct Case {
        long Quantiles;
        std::vector<long> Sizes;
    };
    // Seven records in three quantiles give 2, 2 and 3, the odd record going to the last. Asking
    // for more quantiles than records gives one record each, and zero or a negative number counts
    // as one quantile.
    const Case cases[] = {
        {3, {2, 2, 3}}, {7, {1, 1, 1, 1, 1, 1, 1}}, {50, {1, 1, 1, 1, 1, 1, 1}}, {1, {7}}, {0, {7}}, {-4, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Quantiles);
        logreg::AnalysisInput input;
        input.Outputs = outputs;
        input.Targets = targets;
        input.Quantiles = c.Quantiles;
        const auto rows = logreg::QuantileTable(input);
        ASSERT_EQ(rows.size(), c.Sizes.size());
        for (std::size_t q = 0; q < rows.size(); ++q)
            EXPECT_EQ(rows[q].Records, c.Sizes[q]) << q;
    }
    // With no records there is no quantile to show, so both tables are empty instead of holding
    // rows of zeros.
    logreg::AnalysisInput empty;
    EXPECT_TRUE(logreg::QuantileTable(empty).empty());
    EXPECT_TRUE(logreg::GainsAndLift(empty).empty());
}

TEST(LogisticAnalysisViews, QuantileRegressionLine)
{
    // The line is fitted through one point per quantile, with the mean probability as x and the
    // observed rate as y, and not through the single records.
    const auto view = logreg::RegressQuantiles(SixRecords());
    ASSERT_TRUE(view.Ok);
    // Least squares through (0.80593, 1), (0.56123, 0.5), (0.19407, 0).
    EXPECT_NEAR(view.Slope, 1.6128369011369128, 1e-12);
    EXPECT_NEAR(view.Intercept, -0.33933627194360605, 1e-12);
    EXPECT_NEAR(view.RSquare, 0.9868233811465561, 1e-12);

    // One quantile, or every probability alike: no line.
    EXPECT_FALSE(logreg::RegressQuantiles(SixRecords(1)).Ok);
    auto flat = SixRecords();
    // With slope 0 each record has probability 0.5, so the points share one x. Their spread is
    // zero, and dividing by it would leave the slope undefined.
    flat.Slope = 0;
    EXPECT_FALSE(logreg::RegressQuantiles(flat).Ok);
}

TEST(LogisticAnalysisViews, FitCurveAndLikelihood)
{
    // Five curve points over outputs from -2 to 2 lie one apart, which puts them on values whose
    // probabilities are already known.
    const auto view = logreg::FitView(SixRecords(), 5);
    ASSERT_EQ(view.Curve.size(), 5u);
    const double outputs[] = {-2, -1, 0, 1, 2};
    const double probabilities[] = {0.11920292202211755, 0.2689414213699951, 0.5, 0.7310585786300049,
                                    0.8807970779778823};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(view.Curve[k].Output, outputs[k]);
        EXPECT_NEAR(view.Curve[k].Probability, probabilities[k], 1e-15);
    }
    // The sum takes ln p for positives and ln(1 - p) for negatives. Outputs 2, 1 and 0 give
    // -0.1269, -0.3133 and -0.6931; outputs 0.5, -1 and -2 give -0.9741, -0.3133 and -0.1269.
    EXPECT_NEAR(view.LogLikelihood, -2.547603561862443, 1e-12);
    // The null model gives each record the overall rate of positives, 3 / 6, which makes six times
    // ln 0.5, or about -4.1589.
    EXPECT_NEAR(view.NullLogLikelihood, 6 * std::log(0.5), 1e-12);
    // One minus the ratio of the two likelihoods: 1 - 2.5476 / 4.1589 = 0.3874.
    EXPECT_NEAR(view.PseudoRSquare, 0.3874308291916656, 1e-12);

    auto shifted = SixRecords();
    shifted.Slope = 2;
    shifted.Intercept = -1;
    // The probability is one half where slope * output + intercept is 0, here at 1 / 2. The
    // shifted line makes a result of plain 0 or a wrong sign visible.
    EXPECT_DOUBLE_EQ(logreg::FitView(shifted).OutputAtHalf, 0.5);
}

TEST(LogisticAnalysisViews, RocPointsAreaAndKs)
{
    const auto roc = logreg::Roc(SixRecords());
    ASSERT_TRUE(roc.Ok);
    // The curve goes down the ranking one record at a time: a positive raises the true rate by 1/3
    // and a negative raises the false rate by 1/3. The order + + - + - - gives these seven points,
    // the first being the origin.
    const double fpr[] = {0, 0, 0, 1.0 / 3, 1.0 / 3, 2.0 / 3, 1};
    const double tpr[] = {0, 1.0 / 3, 2.0 / 3, 2.0 / 3, 1, 1, 1};
    const double thresholds[] = {2, 1, 0.5, 0, -1, -2};
    ASSERT_EQ(roc.Points.size(), 7u);
    // No record reaches the first point's threshold, so it is infinite. This is also why the
    // finite thresholds are matched one place later in the loop.
    EXPECT_TRUE(std::isinf(roc.Points[0].Threshold));
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_NEAR(roc.Points[k].FalsePositiveRate, fpr[k], 1e-15) << k;
        EXPECT_NEAR(roc.Points[k].TruePositiveRate, tpr[k], 1e-15) << k;
        if (k > 0) {
            EXPECT_EQ(roc.Points[k].Threshold, thresholds[k - 1]) << k;
        }
    }
    // 8 of the 9 positive-negative pairs are in order.
    EXPECT_NEAR(roc.Area, 8.0 / 9, 1e-15);
    // The largest distance between the two rates is 2/3, reached at threshold 1 (2/3 against 0)
    // and again at 0 (1 against 1/3). The expected threshold is the higher one, met first from the
    // top.
    EXPECT_NEAR(roc.Ks, 2.0 / 3, 1e-15);
    EXPECT_EQ(roc.KsThreshold, 1);
}

TEST(LogisticAnalysisViews, RocTiesAndMissingClasses)
{
    struct Case {
        const char* Name;
        std::vector<double> Outputs, Targets;
        bool Ok;
        double Area;
        std::size_t Points;
    };
    // Records of equal output make one point together, so two tied records give just the origin
    // and the end, with area 0.5. In the second case three pairs are won and one is tied: 3.5 / 4
    // = 0.875. With one class absent, one of the rates would have a zero denominator, so there is
    // no curve.
    const Case cases[] = {
        {"a tie across the classes counts half", {1, 1}, {1, 0}, true, 0.5, 2},
        {"one tie among four", {0.9, 0.5, 0.5, 0.1}, {1, 1, 0, 0}, true, 0.875, 4},
        {"inverted", {0.1, 0.2, 0.8, 0.9}, {1, 1, 0, 0}, true, 0.0, 5},
        {"positives only", {0.1, 0.2}, {1, 1}, false, 0.0, 0},
        {"negatives only", {0.1, 0.2}, {0, 0}, false, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        logreg::AnalysisInput input;
        input.Outputs = c.Outputs;
        input.Targets = c.Targets;
        const auto roc = logreg::Roc(input);
        EXPECT_EQ(roc.Ok, c.Ok);
        EXPECT_NEAR(roc.Area, c.Area, 1e-15);
        EXPECT_EQ(roc.Points.size(), c.Points);
    }
}

// The model's own classes and ranking are its line's, whichever way it
// runs: the confusion at its threshold, the ROC curve and the statistics
// view agree with what the records' probabilities say, worked out here one
// record and one pair at a time.
TEST(LogisticAnalysisViews, EveryFigureFollowsTheLine)
{
    struct Line {
        const char* Name;
        double Slope, Intercept;
    };
    // The falling lines make low outputs the likely positives, which would expose code that
    // compares outputs and ignores the sign of the slope. The three sloped lines all cross one
    // half at output 0.5, a value that one record has exactly.
    const Line lines[] = {
        {"rising", 1.5, -0.75}, {"falling", -1.5, 0.75}, {"steep falling", -10, 5}, {"flat", 0, 0.3}};
    // Class 1 mostly at low outputs, one tie across the classes.
    const std::vector<double> outputs{-2, -1, -1, 0, 0.5, 1, 2, 3};
    const std::vector<double> targets{1, 1, 0, 1, 0, 1, 0, 0};
    for (const Line& l : lines) {
        SCOPED_TRACE(l.Name);
        logreg::AnalysisInput input;
        input.Outputs = outputs;
        input.Targets = targets;
        input.Slope = l.Slope;
        input.Intercept = l.Intercept;
        // This is where the line's probability is one half. The flat line has no such output and
        // gets 0; its probability is above one half everywhere, so each record is predicted
        // positive whatever the threshold.
        input.Threshold = l.Slope != 0 ? -l.Intercept / l.Slope : 0.0;
        long tp = 0, tn = 0, fp = 0, fn = 0;
        double won = 0, pairs = 0;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const double p = logreg::Probability(outputs[i], l.Slope, l.Intercept);
            // Exactly one half counts as positive. That decides the record at 0.5, which lies on
            // the threshold of the sloped lines.
            const bool predicted = p >= 0.5, actual = targets[i] == 1;
            (actual ? (predicted ? tp : fn) : (predicted ? fp : tn)) += 1;
            for (std::size_t j = 0; j < outputs.size(); ++j) {
                // Just the pairs of a positive i and a negative j count, which is 4 * 4 = 16 here.
                if (!actual || targets[j] != 0)
                    continue;
                const double q = logreg::Probability(outputs[j], l.Slope, l.Intercept);
                // A tie counts half. On the falling line the positives at -2, -1, 0 and 1 win 4,
                // 3.5, 3 and 2 pairs, so the area is 12.5 / 16 = 0.78125; on the flat line all
                // pairs tie and it is 0.5. Exact equality works because equal outputs go through
                // the same calculation.
                won += p > q ? 1.0 : p == q ? 0.5 : 0.0;
                pairs += 1;
            }
        }
        const auto c = logreg::ConfusionAtThreshold(input);
        EXPECT_EQ(c.TP, tp);
        EXPECT_EQ(c.TN, tn);
        EXPECT_EQ(c.FP, fp);
        EXPECT_EQ(c.FN, fn);
        const auto roc = logreg::Roc(input);
        ASSERT_TRUE(roc.Ok);
        EXPECT_NEAR(roc.Area, won / pairs, 1e-15);
        // The statistics come as a list of names and values; a map lets the checks below ask for
        // them by name.
        std::map<std::string, double> shown;
        for (const auto& st : logreg::Statistics(input))
            shown[st.Name] = st.Value;
        EXPECT_NEAR(shown["Accuracy"], double(tp + tn) / double(outputs.size()), 1e-15);
        EXPECT_NEAR(shown["Area under the ROC Curve"], won / pairs, 1e-15);
        EXPECT_NEAR(shown["Gini Coefficient"], 2 * won / pairs - 1, 1e-15);
        // The flat line calls nothing negative, so tn + fn is 0 and so is the product. The
        // correlation is then expected to be 0 instead of a division by zero.
        const double d = std::sqrt(double(tp + fp) * double(tp + fn) * double(tn + fp) * double(tn + fn));
        EXPECT_NEAR(shown["Matthews Correlation"], d > 0 ? (double(tp) * tn - double(fp) * fn) / d : 0.0, 1e-15);
    }
}

TEST(LogisticAnalysisViews, ConfusionAtTheModelThresholdAndAtCutoffs)
{
    struct Case {
        const char* Name;
        double Threshold;
        long TP, TN, FP, FN;
    };
    // The counts stand in the order TP, TN, FP, FN. At threshold 0 the records at 2, 1, 0.5 and 0
    // are called positive, three of them rightly. At 1 + 1e-15 the record at 1 still counts as
    // reaching the threshold, since the comparison allows for rounding.
    const Case cases[] = {
        {"threshold 0: the record at 0 is called positive", 0, 3, 2, 1, 0},
        {"just above 0", 0.25, 2, 2, 1, 1},
        {"within the rounding tolerance below 1", 1 + 1e-15, 2, 3, 0, 1},
        {"above every output", 5, 0, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto input = SixRecords();
        input.Threshold = c.Threshold;
        const auto v = logreg::ConfusionAtThreshold(input);
        EXPECT_EQ(v.TP, c.TP);
        EXPECT_EQ(v.TN, c.TN);
        EXPECT_EQ(v.FP, c.FP);
        EXPECT_EQ(v.FN, c.FN);
    }
    // Here TP is 3, TN 2, FP 1 and FN 0, from which the rates follow: 2 / 3 of the negatives are
    // recognised and 3 / 4 of the positive calls are right. The correlation is (3 * 2 - 1 * 0) /
    // sqrt(4 * 3 * 3 * 2).
    const auto v = logreg::ConfusionAtThreshold(SixRecords());
    EXPECT_DOUBLE_EQ(v.Sensitivity(), 1.0);
    EXPECT_DOUBLE_EQ(v.Specificity(), 2.0 / 3);
    EXPECT_DOUBLE_EQ(v.PositivePredictiveValue(), 0.75);
    EXPECT_DOUBLE_EQ(v.NegativePredictiveValue(), 1.0);
    EXPECT_DOUBLE_EQ(v.Accuracy(), 5.0 / 6);
    EXPECT_NEAR(v.Matthews(), 6 / std::sqrt(72.0), 1e-15);
    // Nothing called positive: the rates with an empty denominator are 0.
    auto none = SixRecords();
    // The highest output is 2, so a threshold of 5 leaves TP + FP at 0, the denominator of the
    // predictive value and a factor of the correlation's.
    none.Threshold = 5;
    EXPECT_EQ(logreg::ConfusionAtThreshold(none).PositivePredictiveValue(), 0.0);
    EXPECT_EQ(logreg::ConfusionAtThreshold(none).Matthews(), 0.0);

    // Cutoffs 1/3 (output >= ln 0.5) and 2/3 (output >= ln 2).
    const auto rows = logreg::CutoffPoints(SixRecords());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].Cutoff, 1.0 / 3);
    EXPECT_EQ(rows[0].Counts.TP, 3);
    EXPECT_EQ(rows[0].Counts.FP, 1);
    EXPECT_EQ(rows[0].Counts.TN, 2);
    EXPECT_EQ(rows[0].Counts.FN, 0);
    EXPECT_DOUBLE_EQ(rows[1].Cutoff, 2.0 / 3);
    EXPECT_EQ(rows[1].Counts.TP, 2);
    EXPECT_EQ(rows[1].Counts.FP, 0);
    EXPECT_EQ(rows[1].Counts.TN, 3);
    EXPECT_EQ(rows[1].Counts.FN, 1);
    // One quantile still gives the half-way cutoff.
    ASSERT_EQ(logreg::CutoffPoints(SixRecords(1)).size(), 1u);
    EXPECT_DOUBLE_EQ(logreg::CutoffPoints(SixRecords(1))[0].Cutoff, 0.5);
}

TEST(LogisticAnalysisViews, GainsAndLiftBestFirst)
{
    const auto rows = logreg::GainsAndLift(SixRecords());
    ASSERT_EQ(rows.size(), 3u);
    // Lift is the quantile's rate over the overall rate of 0.5, so rates 1, 0.5 and 0 give 2, 1
    // and 0. Cumulative lift is the gain over the share of records: for the second row 1 / (2 / 3)
    // = 1.5. In the last row it is 1, since by then all records are included.
    const double share[] = {1.0 / 3, 2.0 / 3, 1};
    const long found[] = {2, 3, 3};
    const double gain[] = {2.0 / 3, 1, 1};
    const double lift[] = {2, 1, 0};
    const double cumulative[] = {2, 1.5, 1};
    for (std::size_t q = 0; q < 3; ++q) {
        SCOPED_TRACE(q + 1);
        EXPECT_NEAR(rows[q].RecordsShare, share[q], 1e-15);
        EXPECT_EQ(rows[q].CumulativePositives, found[q]);
        EXPECT_NEAR(rows[q].Gain, gain[q], 1e-15);
        EXPECT_NEAR(rows[q].Lift, lift[q], 1e-15);
        EXPECT_NEAR(rows[q].CumulativeLift, cumulative[q], 1e-15);
    }
}

TEST(LogisticAnalysisViews, StatisticsOfTheModel)
{
    const auto stats = logreg::Statistics(SixRecords());
    // An unknown name is reported and returns NaN, which then fails the comparison as well, so a
    // renamed statistic cannot pass as zero.
    const auto value = [&](const std::string& name) {
        for (const auto& s : stats)
            if (s.Name == name)
                return s.Value;
        ADD_FAILURE() << "no statistic " << name;
        return std::nan("");
    };
    struct Case {
        const char* Name;
        double Value;
    };
    // The Gini coefficient is twice the area less one, 16 / 9 - 1 = 7 / 9. The Brier score is the
    // mean squared distance between probability and class, about 0.8105 / 6.
    const Case cases[] = {
        {"Records", 6},
        {"Positives", 3},
        {"Negatives", 3},
        {"Rate of Positives", 0.5},
        {"Accuracy", 5.0 / 6},
        {"Area under the ROC Curve", 8.0 / 9},
        {"Gini Coefficient", 7.0 / 9},
        {"Kolmogorov-Smirnov", 2.0 / 3},
        {"Log-Likelihood", -2.547603561862443},
        {"Pseudo R-square", 0.3874308291916656},
        {"Brier Score", 0.13508887808241812},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(value(c.Name), c.Value, 1e-12) << c.Name;

    // One class only: no curve, nothing to explain.
    const std::vector<double> ones{1, 1, 1};
    logreg::AnalysisInput input;
    input.Outputs = ones;
    input.Targets = ones;
    // With positives alone the area is reported as 0, and twice the area less one would make the
    // Gini coefficient -1; the null model's likelihood is 0 and cannot be divided by. Both figures
    // are therefore expected to be exactly 0, and the others at least finite.
    const auto single = logreg::Statistics(input);
    for (const auto& s : single) {
        EXPECT_TRUE(std::isfinite(s.Value)) << s.Name;
        if (s.Name == "Gini Coefficient" || s.Name == "Pseudo R-square") {
            EXPECT_EQ(s.Value, 0.0) << s.Name;
        }
    }
}

// Many records, outputs drawn from a few values with a spread of others and
// both classes in every value: long enough for several runs of the sorts.
struct ManyRecords {
    std::vector<double> Outputs, Targets;
    explicit ManyRecords(std::size_t n)
    {
        const double values[] = {-1.5, -0.25, 0, 0.5, 2};
        // The fixed seed gives the same records on each run. Remainders of the raw numbers are
        // used because the standard fixes the engine's sequence but not what its distributions
        // make of it.
        std::mt19937 random(11);
        for (std::size_t i = 0; i < n; ++i) {
            // Each seventh record gets one of 4001 values from -2 to 2 in steps of 0.001. The
            // others share five values, so long ties are certain.
            Outputs.push_back(i % 7 == 0 ? double(random() % 4001) / 1000 - 2 : values[random() % std::size(values)]);
            Targets.push_back(random() % 5 < 2 ? 1.0 : 0.0);
        }
    }
    logreg::AnalysisInput Input() const
    {
        logreg::AnalysisInput input;
        input.Outputs = Outputs;
        input.Targets = Targets;
        // The slope is positive, so ranking by probability is the same as ranking by output. The
        // ranking test below relies on this when it orders its expectation by output.
        input.Slope = 1.5;
        input.Intercept = -0.5;
        input.Threshold = 0.25;
        input.Quantiles = 10;
        return input;
    }
};

// Records of equal probability keep the data set's order across the runs
// the ranking sorts and merges: for each output, the classes come in the
// order the records hold them, the outputs from the highest down.
TEST(LogisticAnalysisViews, RankingManyRecordsKeepsTiesInRecordOrder)
{
    // Three full batches and a remainder of 77 make the sort merge several runs, the last of them
    // shorter, where a merge that ignored record order would mix up ties.
    const ManyRecords many(3 * logreg::kRecordsPerQuestion + 77);
    const auto ranked = logreg::RankRecords(many.Input());
    ASSERT_EQ(ranked.size(), many.Outputs.size());
    // std::greater puts the highest output first, as in the ranking, and appending in the loop
    // keeps each output's classes in record order. Reading the map from the start therefore spells
    // out the expected ranking.
    std::map<double, std::vector<bool>, std::greater<>> inRecordOrder; // output -> classes
    for (std::size_t i = 0; i < many.Outputs.size(); ++i)
        inRecordOrder[many.Outputs[i]].push_back(many.Targets[i] == 1.0);
    std::size_t at = 0;
    for (const auto& [output, classes] : inRecordOrder) {
        SCOPED_TRACE(output);
        // Checked before the inner loop, which would otherwise read past the end of the ranking if
        // an output had come out too few times.
        ASSERT_LE(at + classes.size(), ranked.size());
        for (std::size_t k = 0; k < classes.size(); ++k, ++at) {
            ASSERT_EQ(ranked[at].Output, output) << at;
            ASSERT_EQ(ranked[at].Positive, classes[k]) << at;
        }
    }
    // Checked separately from the outputs, since the probability is a figure of its own in each
    // ranked record.
    for (std::size_t i = 1; i < ranked.size(); ++i)
        ASSERT_GE(ranked[i - 1].Probability, ranked[i].Probability) << i;
}

// The curve of many records with ties: its area is the chance that a
// positive outranks a negative, a tie counting half.
TEST(LogisticAnalysisViews, RocOfManyRecordsMatchesTheirRankCounts)
{
    const ManyRecords many(2 * logreg::kRecordsPerQuestion + 5);
    const auto roc = logreg::Roc(many.Input());
    ASSERT_TRUE(roc.Ok);
    std::map<double, std::pair<double, double>> byOutput; // output -> (negatives, positives)
    double positives = 0, negatives = 0;
    for (std::size_t i = 0; i < many.Outputs.size(); ++i) {
        const bool positive = many.Targets[i] == 1.0;
        (positive ? byOutput[many.Outputs[i]].second : byOutput[many.Outputs[i]].first) += 1;
        (positive ? positives : negatives) += 1;
    }
    // Each output's positives beat the negatives below it and tie with its own.
    double wins = 0, below = 0;
    for (const auto& [output, counts] : byOutput) {
        // The map runs from the lowest output up, so below holds the negatives already passed.
        // With 10 of them, and 3 positives and 4 negatives at this output, it adds 3 * (10 + 2) =
        // 36. Adding to below before this line would count ties as full wins.
        wins += counts.second * (below + counts.first / 2);
        below += counts.first;
    }
    EXPECT_NEAR(roc.Area, wins / (positives * negatives), 1e-12);
    // One point for each distinct output, however many records share it, plus the origin.
    EXPECT_EQ(roc.Points.size(), byOutput.size() + 1);
    EXPECT_EQ(roc.Points.back().FalsePositiveRate, 1.0);
    EXPECT_EQ(roc.Points.back().TruePositiveRate, 1.0);
}

// An output that is not a number makes a point of its own: the curve ends.
TEST(LogisticAnalysisViews, RocWithAnOutputThatIsNotANumberEnds)
{
    // NaN equals nothing, not even itself, so a loop that gathers records while they equal the
    // current output would not take in the very record it started from and would stay where it is.
    const std::vector<double> outputs{0.9, std::numeric_limits<double>::quiet_NaN(), 0.1, 0.5};
    const std::vector<double> targets{1, 0, 0, 1};
    logreg::AnalysisInput input;
    input.Outputs = outputs;
    input.Targets = targets;
    const auto roc = logreg::Roc(input);
    ASSERT_TRUE(roc.Ok);
    // The four outputs make four points and the origin the fifth. Both rates still have to reach
    // 1, which shows that the NaN record was counted.
    EXPECT_EQ(roc.Points.size(), 5u);
    EXPECT_EQ(roc.Points.back().FalsePositiveRate, 1.0);
    EXPECT_EQ(roc.Points.back().TruePositiveRate, 1.0);
}

// Every view of many records asks its question as it goes through them (at
// least once per kRecordsPerQuestion records), gives with its questions
// answered yes what it gives unasked, and a no at any of its questions ends
// it at once by throwing Stopped, asking nothing more.
TEST(LogisticAnalysisViews, ViewsOfManyRecordsAskAsTheyGoAndStopAtAnyQuestion)
{
    const ManyRecords many(5 * logreg::kRecordsPerQuestion + 123);
    // Each view as text of its figures (rows of numbers without padding: their bytes).
    const auto text = [](const auto& rows) {
        std::string out;
        for (const auto& row : rows) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&row);
            out.append(bytes, bytes + sizeof(row));
        }
        return out;
    };
    const auto confusion = [](const logreg::ConfusionView& c) {
        return std::to_string(c.TP) + " " + std::to_string(c.TN) + " " + std::to_string(c.FP) + " "
               + std::to_string(c.FN);
    };
    struct View {
        const char* Name;
        std::function<std::string(const logreg::AnalysisInput&)> Run;
    };
    const View views[] = {
        {"ranking",
         [&](const logreg::AnalysisInput& in) {
             std::string out;
             for (const auto& r : logreg::RankRecords(in))
                 out += std::to_string(r.Output) + (r.Positive ? "+" : "-");
             return out;
         }},
        {"quantile table", [&](const logreg::AnalysisInput& in) { return text(logreg::QuantileTable(in)); }},
        {"quantile regression",
         [&](const logreg::AnalysisInput& in) {
             const auto r = logreg::RegressQuantiles(in);
             return text(r.Rows) + std::to_string(r.Slope) + std::to_string(r.Intercept);
         }},
        {"logistic fit",
         [&](const logreg::AnalysisInput& in) {
             const auto f = logreg::FitView(in);
             return text(f.Curve) + std::to_string(f.LogLikelihood) + std::to_string(f.PseudoRSquare);
         }},
        {"ROC curve",
         [&](const logreg::AnalysisInput& in) {
             const auto r = logreg::Roc(in);
             return text(r.Points) + std::to_string(r.Area) + std::to_string(r.Ks);
         }},
        {"confusion at the threshold",
         [&](const logreg::AnalysisInput& in) { return confusion(logreg::ConfusionAtThreshold(in)); }},
        {"confusion at a probability",
         [&](const logreg::AnalysisInput& in) { return confusion(logreg::ConfusionAtProbability(in, 0.4)); }},
        {"cutoff points",
         [&](const logreg::AnalysisInput& in) {
             std::string out;
             for (const auto& row : logreg::CutoffPoints(in))
                 out += std::to_string(row.Cutoff) + confusion(row.Counts);
             return out;
         }},
        {"gains and lift", [&](const logreg::AnalysisInput& in) { return text(logreg::GainsAndLift(in)); }},
        {"statistics",
         [&](const logreg::AnalysisInput& in) {
             std::string out;
             for (const auto& st : logreg::Statistics(in))
                 out += st.Name + std::to_string(st.Value);
             return out;
         }},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.Name);
        // The reference result comes from an input without a question set, so the next comparison
        // shows that asking does not change the figures.
        const std::string unasked = view.Run(many.Input());
        auto input = many.Input();
        long asked = 0;
        // The condition holds from the first call, so this agrees each time and just counts the
        // questions.
        input.GoOn = [&] { return ++asked > 0; };
        EXPECT_EQ(view.Run(input), unasked);
        // The integer division gives at least five, one for each full batch. That also keeps the
        // stopping points below at 1 or more.
        EXPECT_GE(asked, long(many.Outputs.size() / logreg::kRecordsPerQuestion));
        // The stops fall at the start, in the middle and at the very last question, so the
        // different stages of a view, such as sorting and then summing, each get a chance to be
        // interrupted.
        for (const long stopAt : {1L, 2L, asked / 2, asked - 1, asked}) {
            SCOPED_TRACE(stopAt);
            long questions = 0;
            // The answer turns to no at question number stopAt; with 1 the first is already
            // refused. The callback refers to this round's counter, so it is set anew for each
            // stop.
            input.GoOn = [&] { return ++questions < stopAt; };
            EXPECT_THROW(view.Run(input), logreg::Stopped);
            // A view that swallowed the stop in one stage and went on to another would ask again
            // and push the count past stopAt.
            EXPECT_EQ(questions, stopAt) << "asked again after a no";
        }
    }
}

} // namespace
