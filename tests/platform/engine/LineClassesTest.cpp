// The class a logistic model gives a record is its line's: 1 where
// Probability[1] = 1 / (1 + e^-(b x + c)) is 1/2 or more. Every test here
// works the expected classes out from that probability, never from the rule
// under test: rising, falling and flat lines, in the rule itself, the
// confusion counts, the logistic fit's rule, a model's test and the models
// of an evolution.
#include "platform/engine/EngineEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "interfaces/ProblemCategory.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/ClassificationStatistics.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/Statistics.h"
#include "tests/support/MissingSamples.h"

namespace {

using namespace engine;
namespace codes = runfile::codes;
namespace fs = std::filesystem;

bool LineSaysOne(double slope, double intercept, double x)
{
    return runfile::ProbabilityOfOne(runfile::LogisticLine(slope, intercept), x) >= 0.5;
}

Confusion LineCounts(std::span<const double> targets, std::span<const double> outputs, double targetMax, double slope,
                     double intercept)
{
    Confusion c;
    for (std::size_t i = 0; i < std::min(targets.size(), outputs.size()); ++i) {
        const bool actual = targets[i] == targetMax, predicted = LineSaysOne(slope, intercept, outputs[i]);
        (actual ? (predicted ? c.TP : c.FN) : (predicted ? c.FP : c.TN)) += 1;
    }
    return c;
}

// The area under the ROC curve of the line's Probability[1], pair by pair:
// the share of the positive-negative pairs whose positive is the more
// probable, a tie counting one half.
double ProbabilityArea(std::span<const double> targets, std::span<const double> outputs, double slope,
                       double intercept)
{
    const auto line = runfile::LogisticLine(slope, intercept);
    double won = 0, pairs = 0;
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = 0; j < targets.size(); ++j)
            if (targets[i] == 1 && targets[j] != 1) {
                const double pi = runfile::ProbabilityOfOne(line, outputs[i]);
                const double pj = runfile::ProbabilityOfOne(line, outputs[j]);
                won += pi > pj ? 1.0 : pi == pj ? 0.5 : 0.0;
                pairs += 1;
            }
    return won / pairs;
}

// The threshold of a line, where it is 1/2; any number for a flat one.
double ThresholdOf(double slope, double intercept) { return slope != 0 ? -intercept / slope : 0.25; }

struct Line {
    const char* Name;
    double Slope, Intercept;
};
const Line kLines[] = {
    {"rising", 2.0, -0.5},       {"falling", -2.0, 0.5},       {"steep falling", -40.0, -12.0},
    {"flat, one", 0.0, 0.75},    {"flat, zero", 0.0, -0.75},   {"flat at 1/2", 0.0, 0.0},
    {"rising, shallow", 0.01, 0.0},
};

TEST(LineClasses, TheRuleGivesTheClassOfTheLine)
{
    std::vector<double> outputs;
    for (int k = -40; k <= 40; ++k)
        outputs.push_back(k * 0.05);
    for (const Line& l : kLines) {
        SCOPED_TRACE(l.Name);
        const double t = ThresholdOf(l.Slope, l.Intercept);
        const runfile::ClassRule rule = runfile::LogisticRule(l.Slope, l.Intercept, t);
        for (double x : outputs)
            EXPECT_EQ(rule.Positive(x), LineSaysOne(l.Slope, l.Intercept, x)) << "output " << x;
        // The threshold itself, where the probability is 1/2: class 1.
        if (l.Slope != 0) {
            EXPECT_TRUE(rule.Positive(t));
        }
        EXPECT_FALSE(rule.Positive(std::numeric_limits<double>::quiet_NaN()));
    }
}

TEST(LineClasses, ARisingLineAndAClassificationModelKeepTheThresholdsClasses)
{
    // Outputs at, just above and just below the threshold (within and beyond
    // the tolerance): a rising line classifies as the threshold alone.
    const double t = 0.3;
    const double outputs[] = {t, t + 1e-15, t - 5e-15, t - 1e-13, t + 1e-13, -1e300, 1e300, 0.0};
    for (const runfile::ClassRule& rule : {runfile::ThresholdRule(t), runfile::LogisticRule(3.0, -0.9, t)})
        for (double x : outputs)
            EXPECT_EQ(rule.Positive(x), PredictsPositive(x, t)) << x;
    // A line that is not a pair of numbers reads the threshold alone.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(runfile::LogisticRule(nan, nan, t).Direction, runfile::ClassRule::Way::Rising);
}

TEST(LineClasses, ConfusionCountsAreTheLinesOnEveryLine)
{
    Rng rng(11);
    std::vector<double> targets, outputs;
    for (int i = 0; i < 400; ++i) {
        outputs.push_back(rng.Uniform(-1, 1));
        targets.push_back(rng.Uniform(0, 1) < 0.4 ? 1.0 : 0.0);
    }
    outputs.push_back(0.25); // on the lines' threshold
    targets.push_back(1.0);
    for (const Line& l : kLines) {
        SCOPED_TRACE(l.Name);
        const runfile::ClassRule rule = runfile::LogisticRule(l.Slope, l.Intercept, ThresholdOf(l.Slope, l.Intercept));
        const Confusion got = CountConfusion(targets, outputs, rule, 1.0);
        const Confusion want = LineCounts(targets, outputs, 1.0, l.Slope, l.Intercept);
        EXPECT_EQ(got.TP, want.TP);
        EXPECT_EQ(got.TN, want.TN);
        EXPECT_EQ(got.FP, want.FP);
        EXPECT_EQ(got.FN, want.FN);
        // The statistics of a test hold the same counts and the threshold.
        std::vector<double> stats(stat::kCount);
        ASSERT_TRUE(FillClassificationStatistics(targets, outputs, 1.0, rule, stats));
        EXPECT_EQ(stats[stat::kTP], want.TP);
        EXPECT_EQ(stats[stat::kTN], want.TN);
        EXPECT_EQ(stats[stat::kFP], want.FP);
        EXPECT_EQ(stats[stat::kFN], want.FN);
        EXPECT_EQ(stats[stat::kThreshold], rule.Threshold);
    }
}

// The area under the ROC curve of a test is that of the model's own
// Probability[1]: worked out here pair by pair from the probabilities, for
// rising, falling and flat lines.
TEST(LineClasses, TheAreaUnderTheRocIsThatOfTheLinesProbability)
{
    Rng rng(23);
    std::vector<double> targets, outputs;
    for (int i = 0; i < 300; ++i) {
        const bool positive = rng.Uniform(0, 1) < 0.35;
        // Class 1 mostly at low outputs, with ties among the outputs.
        outputs.push_back(std::round((positive ? rng.Uniform(-1, 0.4) : rng.Uniform(-0.4, 1)) * 40) / 40);
        targets.push_back(positive ? 1.0 : 0.0);
    }
    for (const Line& l : kLines) {
        SCOPED_TRACE(l.Name);
        const runfile::ClassRule rule = runfile::LogisticRule(l.Slope, l.Intercept, ThresholdOf(l.Slope, l.Intercept));
        std::vector<double> stats(stat::kCount);
        ASSERT_TRUE(FillClassificationStatistics(targets, outputs, 1.0, rule, stats));
        EXPECT_NEAR(stats[stat::kAuc], ProbabilityArea(targets, outputs, l.Slope, l.Intercept), 1e-12);
    }
    // The data: a falling line's area is well above 1/2, the outputs' own
    // well below.
    EXPECT_LT(AreaUnderRoc(targets, outputs, 1.0), 0.3);
}

TEST(LineClasses, TheFitsRuleOfALogisticRunIsItsLinesAndAClassificationRunsTheThreshold)
{
    // Class 1 mostly at low outputs (a falling line), at high outputs (a
    // rising one), and outputs that are all the same (no line: one class).
    Rng rng(5);
    struct Data {
        const char* Name;
        double Sign;
        bool Constant;
    };
    for (const Data& d : {Data{"falling", -1, false}, Data{"rising", 1, false}, Data{"constant", 1, true}}) {
        SCOPED_TRACE(d.Name);
        std::vector<double> targets, outputs;
        for (int i = 0; i < 300; ++i) {
            const double x = d.Constant ? 0.7 : rng.Uniform(-2, 2);
            outputs.push_back(x);
            targets.push_back(rng.Uniform(0, 1) < 1 / (1 + std::exp(-3 * d.Sign * x)) ? 1.0 : 0.0);
        }
        FitnessSettings logistic;
        logistic.ProblemCategory = categories::kLogisticRegression;
        const ClassRule rule = ClassRuleFor(logistic, targets, outputs, 1.0);
        const LogisticFit fit = FitLogistic(targets, outputs, 1.0);
        EXPECT_EQ(rule.Threshold, RoundingThresholdFor(logistic, targets, outputs, 1.0)) << "the same threshold";
        const Confusion got = CountConfusion(targets, outputs, rule, 1.0);
        const Confusion want = LineCounts(targets, outputs, 1.0, fit.Slope, fit.Intercept);
        EXPECT_EQ(got.TP, want.TP);
        EXPECT_EQ(got.TN, want.TN);
        EXPECT_EQ(got.FP, want.FP);
        EXPECT_EQ(got.FN, want.FN);
        if (!d.Constant) {
            EXPECT_GT(got.Correct(), 180) << "the line's classes are the better ones";
        }

        FitnessSettings classification;
        classification.ProblemCategory = categories::kClassification;
        classification.ThresholdType = threshold::kAverage;
        const ClassRule plain = ClassRuleFor(classification, targets, outputs, 1.0);
        EXPECT_EQ(plain.Direction, ClassRule::Way::Rising);
        EXPECT_EQ(plain.Threshold, RoundingThresholdFor(classification, targets, outputs, 1.0));
    }
}

// A logistic-regression problem of one input whose class 1 lies at low x.
Problem FallingProblem(long fitness)
{
    Problem p = enginetest::MakeProblem(
        600, 1, [](const double* x) { return x[0] < 0.2 ? 1.0 : 0.0; }, {0, 1, 2, 3}, 7, -1, 1);
    enginetest::SplitTesting(p, 200);
    p.Settings.ProblemCategory = categories::kLogisticRegression;
    p.Settings.Fitness.ProblemCategory = categories::kLogisticRegression;
    p.Settings.Fitness.Id = fitness;
    p.Settings.Genes = 1;
    p.Settings.Head = 1;
    return p;
}

TEST(LineClasses, AModelsTestClassifiesEverySetByTheStoredLineOrTheFittedOne)
{
    // The model is x itself; its class 1 lies where the line says.
    const std::vector<int> chromosome = {codes::VariableCode(0), codes::VariableCode(0), codes::VariableCode(0)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* Name;
        double Threshold, Slope, Intercept;
    };
    const Case cases[] = {
        {"rising", 0.2, 5.0, -1.0},
        {"falling", 0.2, -5.0, 1.0},
        {"flat, one", 0.2, 0.0, 0.5},
        {"flat, zero", 0.2, 0.0, -0.5},
        {"no stored threshold: the fitted line, falling", nan, nan, nan},
    };
    const Problem p = FallingProblem(runfile::fitness::kClassSensitivitySpecificity);
    const LogisticFit fit = FitLogistic(p.Training.Target, p.Training.Inputs, 1.0);
    ASSERT_TRUE(fit.Ok);
    ASSERT_LT(fit.Slope, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ModelStructure structure;
        structure.RoundingThreshold = c.Threshold;
        structure.Slope = c.Slope;
        structure.Intercept = c.Intercept;
        const double slope = std::isnan(c.Slope) ? fit.Slope : c.Slope;
        const double intercept = std::isnan(c.Slope) ? fit.Intercept : c.Intercept;
        for (long set : {1L, 2L}) {
            SCOPED_TRACE(set);
            const Dataset& data = set == 1 ? p.Training : p.Testing;
            std::vector<double> stats(stat::kCount);
            ASSERT_EQ(TestProblem(p, nullptr, set, 0, structure, stats, chromosome, {}), result::kOk);
            const Confusion want = LineCounts(data.Target, data.Inputs, 1.0, slope, intercept);
            EXPECT_EQ(stats[stat::kTP], want.TP);
            EXPECT_EQ(stats[stat::kTN], want.TN);
            EXPECT_EQ(stats[stat::kFP], want.FP);
            EXPECT_EQ(stats[stat::kFN], want.FN);
            // The area under the ROC curve is that of the line's probability.
            EXPECT_NEAR(stats[stat::kAuc], ProbabilityArea(data.Target, data.Inputs, slope, intercept), 1e-12);
            // The fitness classifies as the statistics do.
            const ConfusionMeasures m = Measure(want);
            EXPECT_NEAR(stats[stat::kFitness], 1000.0 * m.Sensitivity * m.Specificity, 1e-9);
        }
    }
}

TEST(LineClasses, AnEvolvedLogisticModelStoresTheCountsOfItsOwnLine)
{
    // Sensitivity and specificity at the line's classes: a falling line is
    // as good a model as a rising one.
    Problem p = FallingProblem(runfile::fitness::kClassSensitivitySpecificity);
    p.Settings.Genes = 2;
    p.Settings.Head = 4;
    p.Settings.SaveRunHistory = true;
    const fs::path folder = fs::temp_directory_path() / ("mrvn-lines-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const std::string resultFile = (folder / "result.txt").string();
    RunRequest request;
    request.StopCondition = 0;
    request.StopValue = 60;
    request.HasTestingSet = true;
    EvolveCallbacks cb;
    PopulationReport last;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) { last = r; };
    long count = 0;
    ASSERT_EQ(EvolveProblem(p, cb, request, resultFile, count, nullptr, 1), result::kOk);
    const std::vector<runfile::StoredModel> models = runfile::ReadResultFile(resultFile);
    fs::remove_all(folder);
    ASSERT_FALSE(models.empty());
    int falling = 0;
    for (const runfile::StoredModel& m : models) {
        SCOPED_TRACE("model " + std::to_string(m.Index));
        falling += m.Slope < 0;
        ModelStructure structure;
        structure.Genes = static_cast<int>(m.Genes);
        structure.Head = static_cast<int>(m.Head);
        structure.LinkingFunction = static_cast<int>(m.LinkingFunction);
        for (long set : {1L, 2L}) {
            std::vector<double> outputs;
            ASSERT_EQ(ProblemOutputs(p, set, structure, m.Chromosome, m.Constants, outputs), result::kOk);
            const Dataset& data = set == 1 ? p.Training : p.Testing;
            const Confusion want = LineCounts(data.Target, outputs, 1.0, m.Slope, m.Intercept);
            EXPECT_EQ(set == 1 ? m.TrainTP : m.TestTP, want.TP) << "set " << set;
            EXPECT_EQ(set == 1 ? m.TrainTN : m.TestTN, want.TN) << "set " << set;
            EXPECT_EQ(set == 1 ? m.TrainFP : m.TestFP, want.FP) << "set " << set;
            EXPECT_EQ(set == 1 ? m.TrainFN : m.TestFN, want.FN) << "set " << set;
        }
    }
    EXPECT_GT(falling, 0) << "the run holds falling lines";
    // The last report tells the best model's counts.
    EXPECT_EQ(last.TP, models.back().TrainTP);
    EXPECT_EQ(last.TN, models.back().TrainTN);
    EXPECT_EQ(last.FP, models.back().TrainFP);
    EXPECT_EQ(last.FN, models.back().TrainFN);
}

} // namespace
