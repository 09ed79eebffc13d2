// How a model is measured on records it was not fitted on: the validation at
// the end of an evolution and the model tests of the testing bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EngineFixtures.h"
#include "platform/engine/ClassificationFitness.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/Statistics.h"

namespace {

using namespace engine;

// The model is x0 itself. On the training records the ROC threshold falls at
// 0.6 and classifies all six right. On the testing records that threshold
// gives two false positives (0.65, 0.66); a threshold fitted on the testing
// records themselves (0.9) would classify all four right.
Problem ThresholdProblem()
{
    Problem p = enginetest::MakeProblem(10, 1, [](const double*) { return 0.0; }, {0, 1, 2, 3});
    p.Training.Inputs = {0.1, 0.2, 0.3, 0.6, 0.7, 0.8, 0.65, 0.66, 0.9, 0.95};
    p.Training.Target = {0, 0, 0, 1, 1, 1, 0, 0, 1, 1};
    enginetest::SplitTesting(p, 4);
    p.Settings.ProblemCategory = 1;
    p.Settings.Fitness.ProblemCategory = 1;
    p.Settings.Fitness.Id = 11; // hits with punishment: reward per right record, punishment per wrong one
    p.Settings.Fitness.Reward = 1;
    p.Settings.Fitness.Punishment = -0.5;
    p.Settings.Fitness.ThresholdType = threshold::kRoc;
    p.Settings.Genes = 1;
    p.Settings.Head = 1;
    p.Settings.Population = 1;
    return p;
}

const std::vector<int> kX0 = {codes::VariableCode(0), codes::VariableCode(0), codes::VariableCode(0)};

double HitsScore(double right, double wrong) { return std::max(0.0, right * 1 + wrong * -0.5); }

TEST(Validation, ClassesOfTheTestingRecordsAreCutAtTheTrainingThreshold)
{
    const Problem p = ThresholdProblem();
    std::vector<double> stats(stat::kCount);
    ASSERT_EQ(TestProblem(p, nullptr, 2, 0, {}, stats, kX0, {}), result::kOk);
    EXPECT_EQ(stats[stat::kFP], 2.0);
    EXPECT_EQ(stats[stat::kTP], 2.0);
    EXPECT_NEAR(stats[stat::kThreshold], 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(stats[stat::kFitness], HitsScore(2, 2)) << "the fitness agrees with the confusion matrix";

    // On the training records the model is perfect at its own threshold.
    ASSERT_EQ(TestProblem(p, nullptr, 1, 0, {}, stats, kX0, {}), result::kOk);
    EXPECT_DOUBLE_EQ(stats[stat::kFitness], 6.0);
}

TEST(Validation, AStoredThresholdCutsTheTrainingRecordsInTheFitnessToo)
{
    // The model brings its threshold. Each stored value against the six
    // training records (0.1 0.2 0.3 | 0.6 0.7 0.8): the fitness counts the
    // records the matrix shows right and wrong, never those of a refit.
    const Problem p = ThresholdProblem();
    const struct {
        double Threshold;
        double Right, Wrong;
    } cases[] = {
        {0.6, 6, 0},  // the fitted one: all right
        {0.25, 5, 1}, // 0.3 turns positive
        {0.75, 4, 2}, // 0.6 and 0.7 turn negative
        {0.05, 3, 3}, // everything positive
    };
    for (const auto& c : cases) {
        ModelStructure structure;
        structure.RoundingThreshold = c.Threshold;
        std::vector<double> stats(stat::kCount);
        ASSERT_EQ(TestProblem(p, nullptr, 1, 0, structure, stats, kX0, {}), result::kOk);
        EXPECT_DOUBLE_EQ(stats[stat::kThreshold], c.Threshold);
        EXPECT_EQ(stats[stat::kTP] + stats[stat::kTN], c.Right) << c.Threshold;
        EXPECT_EQ(stats[stat::kFP] + stats[stat::kFN], c.Wrong) << c.Threshold;
        EXPECT_DOUBLE_EQ(stats[stat::kFitness], HitsScore(c.Right, c.Wrong))
            << "the fitness agrees with the matrix at " << c.Threshold;
    }
}

TEST(Validation, TheEvolutionsValidationAgreesWithItsMatrixAndReportsTheAccuracy)
{
    // The seed is kept (one chromosome, no generation), then validated.
    const Problem p = ThresholdProblem();
    RunRequest request;
    request.Continue = true;
    request.SeedCodes = kX0;
    request.StopValue = 0;
    request.HasTestingSet = true;
    double endFitness = -1, endCorrel = -1;
    long endCorrect = -1;
    EvolveCallbacks cb;
    cb.TestEnd = [&](double& fitness, double& correl, double&, long correct) {
        endFitness = fitness;
        endCorrel = correl;
        endCorrect = correct;
    };
    const RunOutcome outcome = Evolver(p, nullptr, 1).Run(request, cb);
    ASSERT_EQ(outcome.Code, result::kOk);
    const runfile::StoredModel& m = outcome.Models.back();
    EXPECT_EQ(m.TestFP, 2);
    EXPECT_EQ(m.TestTP, 2);
    EXPECT_DOUBLE_EQ(m.TestFitness, HitsScore(2, 2));
    EXPECT_DOUBLE_EQ(endFitness, m.TestFitness);
    EXPECT_DOUBLE_EQ(endCorrel, 50.0) << "classification reports the accuracy in percent";
    EXPECT_EQ(endCorrect, 2) << "and the records classified right";
}

TEST(Validation, RegressionReportsTheCorrelationAtTheEnd)
{
    Problem p = enginetest::MakeProblem(8, 1, [](const double* x) { return 2 * x[0] + 1; }, {0, 1, 2, 3});
    enginetest::SplitTesting(p, 3);
    p.Settings.Genes = 1;
    p.Settings.Head = 1;
    p.Settings.Population = 1;
    RunRequest request;
    request.Continue = true;
    request.SeedCodes = kX0;
    request.StopValue = 0;
    request.HasTestingSet = true;
    double endCorrel = -1;
    long endCorrect = -1;
    EvolveCallbacks cb;
    cb.TestEnd = [&](double&, double& correl, double&, long correct) {
        endCorrel = correl;
        endCorrect = correct;
    };
    ASSERT_EQ(Evolver(p, nullptr, 1).Run(request, cb).Code, result::kOk);
    EXPECT_NEAR(endCorrel, 1.0, 1e-12);
    EXPECT_EQ(endCorrect, 0);
}

// x0 / x1 where x1 is 0 in records 1 and 3: the test measures the model on
// the three records that evaluate and counts the two others.
TEST(Validation, CalculationErrorsAreCountedAndTheRestIsMeasured)
{
    Problem p = enginetest::MakeProblem(5, 2, [](const double* x) { return x[0]; }, {0, 1, 2, 3});
    p.Training.Inputs = {1, 2, 3, 4, 5, /* x1 */ 1, 0, 2, 0, 4};
    p.Training.Target = {1, 2, 3, 4, 5};
    p.Settings.Genes = 1;
    p.Settings.Head = 1;
    const std::vector<int> chromosome = {3, codes::VariableCode(0), codes::VariableCode(1)};
    // The outputs that evaluate: 1, 1.5, 1.25 against targets 1, 3, 5.
    const double sse = 0 + 1.5 * 1.5 + 3.75 * 3.75;
    const struct {
        long Id;
        double Fitness;
    } cases[] = {
        {6, 1000.0 / (1.0 + std::sqrt(sse / 3))}, // RMSE
        {5, 1000.0 / (1.0 + sse / 3)},            // MSE
        {3, 1.0},                                 // absolute hits at precision 0.5: 1 hit, 2 misses punished 0
    };
    for (const auto& c : cases) {
        p.Settings.Fitness.Id = c.Id;
        p.Settings.Fitness.Precision = 0.5;
        p.Settings.Fitness.Reward = 1;
        p.Settings.Fitness.Punishment = 0;
        std::vector<double> stats(stat::kCount);
        ASSERT_EQ(TestProblem(p, nullptr, 1, 0, {}, stats, chromosome, {}), result::kOk);
        EXPECT_EQ(stats[stat::kCalcErrors], 2.0) << c.Id;
        EXPECT_NEAR(stats[stat::kFitness], c.Fitness, 1e-9) << c.Id;
        EXPECT_NEAR(stats[stat::kMse], sse / 3, 1e-12) << c.Id;
        EXPECT_NEAR(stats[stat::kModelAverage], (1 + 1.5 + 1.25) / 3, 1e-12) << c.Id;
    }
}

TEST(Validation, TheValidationOfAnEvolutionMeasuresTheRecordsThatEvaluate)
{
    // Training without errors; two of the four testing records divide by 0.
    Problem p = enginetest::MakeProblem(8, 2, [](const double* x) { return x[0]; }, {0, 1, 2, 3});
    p.Training.Inputs = {1, 2, 3, 4, 1, 2, 3, 4, /* x1 */ 1, 1, 1, 1, 1, 0, 2, 0};
    p.Training.Target = {1, 2, 3, 4, 1, 2, 3, 4};
    enginetest::SplitTesting(p, 4);
    p.Settings.Genes = 1;
    p.Settings.Head = 1;
    p.Settings.Population = 1;
    p.Settings.Fitness.Id = 6;
    RunRequest request;
    request.Continue = true;
    request.SeedCodes = {3, codes::VariableCode(0), codes::VariableCode(1)};
    request.StopValue = 0;
    const RunOutcome outcome = Evolver(p, nullptr, 1).Run(request, {});
    ASSERT_EQ(outcome.Code, result::kOk);
    const runfile::StoredModel& m = outcome.Models.back();
    EXPECT_EQ(m.TestCalcErrors, 2);
    // Records 0 and 2 evaluate: 1 / 1 and 3 / 2 against 1 and 3.
    EXPECT_NEAR(m.TestFitness, 1000.0 / (1.0 + std::sqrt(1.5 * 1.5 / 2)), 1e-9);
}

} // namespace
