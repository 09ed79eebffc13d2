#include "platform/engine/FitnessFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/ClassificationFitness.h"
#include "platform/engine/FitnessCalculation.h"
#include "platform/engine/ResultRecords.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/Statistics.h"
#include "platform/engine/UserFunctions.h"

namespace {

using namespace engine;

// Targets 1, 2, 3, 4 against outputs 1, 2, 3, 5: one error of 1 in the last
// record. Hand-computed: SSE 1, SAE 1, MSE 0.25, RMSE 0.5, MAE 0.25; about the
// mean 2.5: sum of squares 5, of absolute deviations 4, so RSE 0.2, RRSE
// 0.4472136, RAE 0.25; r = 6.5 / sqrt(8.75 * 5) = 0.9827076, r^2 = 0.9657143.
struct Fixture {
    Dataset data;
    FitnessSettings settings;
    std::vector<double> outputs = {1, 2, 3, 5};

    Fixture()
    {
        data.Rows = 4;
        data.Variables = 1;
        data.Inputs = {0, 0, 0, 0};
        data.Target = {1, 2, 3, 4};
        settings.SelectionRange = 10;
        settings.Precision = 0.5;
        settings.Reward = 1;
        settings.Punishment = -2;
        settings.Increment = 1;
        settings.Bins = 2;
        settings.LowerBound = 0;
        settings.UpperBound = 10;
    }
};

class FakeScripts : public IUserFunctions {
public:
    bool EvaluateDdf(int, const double* const*, int, double*, std::size_t) override { return false; }
    bool EvaluateUdf(int, const Dataset&, std::span<double>) override { return false; }
    bool CustomFitness(std::span<const double> t, std::span<const double> p, double& f) override
    {
        f = 100.0 * t.size() + p[3];
        return true;
    }
};

TEST(FitnessFunctions, EachFunctionOnAHandComputedCase)
{
    const struct {
        long id;
        double expected;
        double max;
    } cases[] = {
        {5, 800.0, 1000},
        {6, 666.6666667, 1000},
        {7, 800.0, 1000},
        {8, 833.3333333, 1000},
        {9, 690.9830056, 1000},
        {10, 800.0, 1000},
        {95, 800.0, 1000},
        {96, 552.7864045, 1000},
        {97, 750.0, 1000},
        // weights 1, 4/3, 5/3, 2 (increment 1): weighted SSE 2 of weight sum 6,
        // weighted reference sums 7.5 (squares) and 6 (absolute)
        {80, 750.0, 1000},
        {81, 633.9745962, 1000},
        {82, 750.0, 1000},
        {83, 789.4736842, 1000},
        {84, 1000.0 / (1 + std::sqrt(2.0 / 7.5)), 1000},
        {85, 750.0, 1000},
        {98, 733.3333333, 1000},
        {99, 483.6022205, 1000},
        {100, 666.6666667, 1000},
        {28, 800.0 * 0.9657142857, 1000},
        {30, 800.0 * 0.9657142857, 1000},
        {31, 833.3333333 * 0.9657142857, 1000},
        {33, 800.0 * 0.9657142857, 1000},
        {101, 800.0 * 0.9657142857, 1000},
        {102, 750.0 * 0.9657142857, 1000},
        // two bins by output: (1, 2) against (1, 2), (3, 5) against (3, 4)
        {87, 888.8888889, 1000},
        {88, 1000.0 / (1 + std::sqrt(0.125)), 1000},
        {89, 800.0, 1000},
        {90, 888.8888889, 1000},
        {91, 1000.0 / (1 + std::sqrt(0.125)), 1000},
        {92, 800.0, 1000},
        {4, 965.7142857, 1000},
        {29, 965.7142857, 1000},
        {26, 982.7076298, 1000},
        {32, 982.7076298, 1000},
        // selection range 10, precision 0.5: absolute errors 0, 0, 0, 1;
        // relative errors 0, 0, 0, 25 %
        {2, 39.0, 40},
        {0, 30.0, 40},
        // 3 hits of 4: 3 * 1 + 1 * (-2) = 1 of at most 4
        {3, 1.0, 4},
        {1, 1.0, 4},
        {119, 666.6666667 * 0.25, 1000},
        {120, 690.9830056 * 0.25, 1000},
        {121, 552.7864045 * 0.25, 1000},
        {116, 666.6666667 * 0.25, 1000},
        {117, 690.9830056 * 0.25, 1000},
        {118, 552.7864045 * 0.25, 1000},
        // every step up is predicted up
        {79, 1000.0, 1000},
        {86, 1000.0, 1000},
        {103, 965.7142857, 1000},
        {104, 965.7142857, 1000},
        // all within bounds; population variance 8.75 / 4
        {128, 1000.0 * std::sqrt(2.1875) / (1 + std::sqrt(2.1875)), 1000},
        {13, 405.0, 1000},
    };
    Fixture f;
    FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    FakeScripts scripts;
    ctx.User = &scripts;
    std::set<long> seen;
    for (const auto& c : cases) {
        const FitnessFunction* fn = FindFitnessFunction(c.id);
        ASSERT_NE(fn, nullptr) << c.id;
        seen.insert(c.id);
        EXPECT_NEAR(fn->Raw(ctx, f.outputs), c.expected, 1e-6) << fn->Name;
        EXPECT_DOUBLE_EQ(fn->Max(ctx), c.max) << fn->Name;
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(RegressionFitnessFunctions().size(), 50u);
}

TEST(FitnessFunctions, APerfectModelReachesTheMaximum)
{
    Fixture f;
    const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    const std::vector<double> perfect = f.data.Target;
    for (const auto& fn : RegressionFitnessFunctions()) {
        if (fn.Id == 13 || fn.Id == 128)
            continue; // custom and unsupervised functions ignore the targets
        EXPECT_NEAR(fn.Raw(ctx, perfect), fn.Max(ctx), 1e-9) << fn.Name;
    }
}

TEST(FitnessFunctions, BoundsTrendsAndReferenceModels)
{
    Fixture f;
    f.settings.UpperBound = 4; // the output 5 is out of bounds
    FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    for (long id : {29L, 32L, 86L, 104L})
        EXPECT_EQ(FindFitnessFunction(id)->Raw(ctx, f.outputs), 0.0) << id;

    // One step predicted down while the series rises: 2 hits, 1 miss whose
    // punishment -2 is spread over the 3 steps: (2 - 2/3) / 3.
    Fixture g;
    const FitnessContext gctx = FitnessContext::Make(g.data, g.settings, false);
    const std::vector<double> wrongTurn = {1, 0, 3, 5};
    EXPECT_NEAR(FindFitnessFunction(79)->Raw(gctx, wrongTurn), 1000.0 * (2.0 - 2.0 / 3.0) / 3.0, 1e-9);

    // Median reference (2.5, same as the mean here) and midrange (2.5) give
    // the same RSE; the predictor variable as reference changes it.
    Fixture h;
    h.settings.ReferenceModel = 3;
    h.data.Inputs = {1, 2, 3, 3}; // predicts all but the last target
    const FitnessContext hctx = FitnessContext::Make(h.data, h.settings, false);
    EXPECT_NEAR(FindFitnessFunction(8)->Raw(hctx, h.outputs), 1000.0 / 2.0, 1e-9); // RSE = 1 / 1
    for (long model : {4L, 5L}) {
        Fixture m;
        m.settings.ReferenceModel = model;
        const FitnessContext mctx = FitnessContext::Make(m.data, m.settings, false);
        EXPECT_NEAR(FindFitnessFunction(8)->Raw(mctx, m.outputs), 833.3333333, 1e-6) << model;
    }
}

TEST(FitnessFunctions, CalculationErrorsParsimonyAndVariablePressure)
{
    Fixture f;
    f.settings.WithParsimony = true;
    f.settings.ParsimonyRate = 0.5;
    f.settings.WithVariablePressure = true;
    f.settings.VariablePressureRate = 0.1;
    const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    const FitnessFunction& mse = *FindFitnessFunction(5);
    ModelFacts facts;
    facts.ProgramSize = 6;
    facts.MinSize = 2;
    facts.MaxSize = 10; // half the way from the smallest to the largest program
    facts.VariablesUsed = 3;
    facts.Variables = 5; // half the extra variables in use
    EXPECT_NEAR(ComputeFitness(mse, ctx, f.outputs, 0, facts), 800.0 * 0.75 * 0.95, 1e-9);
    EXPECT_EQ(ComputeFitness(mse, ctx, f.outputs, 1, facts), 0.0) << "a model with calculation errors is unviable";
    facts.ProgramSize = 2;
    facts.VariablesUsed = 1;
    EXPECT_NEAR(ComputeFitness(mse, ctx, f.outputs, 0, facts), 800.0, 1e-9);
}

TEST(Statistics, RegressionStatisticsOnTheHandComputedCase)
{
    Fixture f;
    const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    std::vector<double> s(45, 7.0);
    FillRegressionStatistics(ctx, 3, f.outputs, 2, 1.0, 4.0, true, s);
    EXPECT_EQ(s[stat::kFitness], 1.0);
    EXPECT_EQ(s[stat::kMaxFitness], 4.0);
    EXPECT_EQ(s[stat::kCalcErrors], 2.0);
    EXPECT_NEAR(s[stat::kRSquare], 0.9657142857, 1e-9);
    EXPECT_NEAR(s[stat::kCorrelation], 0.9827076298, 1e-9);
    EXPECT_NEAR(s[stat::kMse], 0.25, 1e-12);
    EXPECT_NEAR(s[stat::kRmse], 0.5, 1e-12);
    EXPECT_NEAR(s[stat::kMae], 0.25, 1e-12);
    EXPECT_NEAR(s[stat::kRae], 0.25, 1e-12);
    EXPECT_NEAR(s[stat::kRse], 0.2, 1e-12);
    EXPECT_NEAR(s[stat::kRrse], 0.4472135955, 1e-9);
    EXPECT_EQ(s[stat::kTargetMax], 4.0);
    EXPECT_EQ(s[stat::kTargetMaxCount], 1.0);
    EXPECT_NEAR(s[stat::kModelAverage], 2.75, 1e-12);
    EXPECT_NEAR(s[stat::kModelStdev], std::sqrt(8.75 / 3), 1e-12);
    EXPECT_EQ(s[stat::kModelMin], 1.0);
    EXPECT_EQ(s[stat::kModelMax], 5.0);
    EXPECT_EQ(s[stat::kHits], 3.0);
    EXPECT_EQ(s[stat::kErrors], 1.0);
    EXPECT_EQ(s[stat::kOutliers], 1.0);
    EXPECT_EQ(s[stat::kUpDownAccuracy], 100.0);
    EXPECT_EQ(s[stat::kUpDownHits], 3.0);
    EXPECT_EQ(s[stat::kUpDownErrors], 0.0);
    for (int i : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 31, 32, 33, 34, 35, 36, 44})
        EXPECT_EQ(s[i], 0.0) << "classification element " << i;
}

TEST(Statistics, CorrelationHoldsForOutputsFarFromZero)
{
    // A model whose outputs are the target scaled and moved far away
    // correlates perfectly; summing squares around zero would lose it.
    Fixture f;
    const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    for (const double offset : {0.0, 1e6, -1e9, 1e12}) {
        std::vector<double> up, down;
        for (double t : ctx.Target) {
            up.push_back(offset + 3 * t);
            down.push_back(offset - 0.5 * t);
        }
        EXPECT_NEAR(Correlation(ctx, up), 1.0, 1e-9) << offset;
        EXPECT_NEAR(Correlation(ctx, down), -1.0, 1e-9) << offset;
    }
}

// The R-square fitness, the R-square of two arrays (the statistics of the
// panels, variable importance) and its undefined cases are one measure.
TEST(Statistics, TheFitnessAndThePairedRSquareAreOneMeasure)
{
    Fixture f; // targets 1, 2, 3, 4
    const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    const FitnessFunction* fitness = FindFitnessFunction(runfile::fitness::kRSquare);
    ASSERT_NE(fitness, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> outputs;
        double r2; // hand-computed; -1 undefined
    } cases[] = {
        {{1, 3, 2, 5}, 121.0 / 175}, // sxy 5.5, sxx 5, syy 8.75
        {{1e9 + 1, 1e9 + 3, 1e9 + 2, 1e9 + 5}, 121.0 / 175},
        {{1, 2, 3, 5}, 169.0 / 175},
        {{4, 3, 2, 1}, 1.0},
        {{2, 2, 2, 2}, -1},
        {{1, nan, 3, 4}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.outputs));
        const double defined = c.r2 < 0 ? 0.0 : c.r2;
        EXPECT_NEAR(fitness->Raw(ctx, c.outputs), 1000.0 * defined, 1e-9);
        EXPECT_NEAR(RSquare(f.data.Target, c.outputs), defined, 1e-12);
        long flag = -5;
        EXPECT_NEAR(CalcularRSquare(0, 4, flag, f.data.Target, c.outputs), c.r2, 1e-12);
        EXPECT_EQ(flag, c.r2 < 0 ? 1 : 0);
    }
}

TEST(Statistics, UndefinedCorrelationAndShortArrays)
{
    Fixture f;
    const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
    const std::vector<double> flat = {2, 2, 2, 2};
    std::vector<double> s(45);
    FillRegressionStatistics(ctx, 6, flat, 0, 0.0, 1000.0, false, s);
    EXPECT_EQ(s[stat::kCorrelation], -200.0);
    EXPECT_EQ(s[stat::kRSquare], -1.0);
    EXPECT_EQ(s[stat::kHits], 0.0) << "RMSE counts no hits";
    EXPECT_EQ(s[stat::kUpDownHits], 0.0) << "function finding has no up/down statistics";

    std::vector<double> shortArray(44, 3.0);
    FillRegressionStatistics(ctx, 6, f.outputs, 0, 1.0, 1000.0, false, shortArray);
    for (double v : shortArray)
        EXPECT_EQ(v, 3.0) << "an array too short is left alone";
}

} // namespace

namespace {

using namespace engine;

// Targets 1, 2, 3, 4 against outputs 1, 2, 3, 5 at precision 0.5: the last
// record misses by 1 (25 %), so every function of the hits families, the
// selection-range ones among them, has one outlier.
TEST(Statistics, OutliersOfEveryHitsFamilyFunction)
{
    Fixture f;
    const struct {
        long Id;
        double Outliers;
    } cases[] = {
        {0, 1}, {1, 1}, {116, 1}, {117, 1}, {118, 1}, // relative error
        {2, 1}, {3, 1}, {119, 1}, {120, 1}, {121, 1}, // absolute error
        {6, 0}, {4, 0},                               // no hits
    };
    for (const auto& c : cases) {
        f.settings.Id = c.Id;
        const FitnessContext ctx = FitnessContext::Make(f.data, f.settings, false);
        std::vector<double> s(stat::kCount);
        FillRegressionStatistics(ctx, c.Id, f.outputs, 0, 0, 0, false, s);
        EXPECT_EQ(s[stat::kOutliers], c.Outliers) << c.Id;
        EXPECT_EQ(s[stat::kHits], c.Outliers > 0 ? 3.0 : 0.0) << c.Id;

        std::vector<double> held(stat::kCount);
        ASSERT_EQ(CalculateStats(4, f.data.Target, f.outputs, held, f.settings), 0);
        EXPECT_EQ(held[stat::kOutliers], c.Outliers) << "held outputs, " << c.Id;
    }
}

// The settings page shows the reference-model box for the functions the
// table marks; each function must read the reference model exactly when
// marked. A reference model of a predictor variable far from the targets
// changes every relative measure.
TEST(FitnessFunctions, TheReferenceModelTableMatchesEveryFormula)
{
    struct Setup {
        Dataset Data;
        FitnessSettings Settings;
        std::vector<double> Outputs;
        std::span<const FitnessFunction> Functions;
    };
    Setup regression;
    regression.Data.Rows = 4;
    regression.Data.Variables = 1;
    regression.Data.Inputs = {4, 1, 3, 0};
    regression.Data.Target = {1, 2, 3, 4};
    regression.Outputs = {1, 2, 3, 5};
    regression.Settings.Precision = 0.5;
    regression.Settings.Punishment = -0.5;
    regression.Settings.Bins = 2;
    regression.Settings.LowerBound = 0;
    regression.Settings.UpperBound = 10;
    regression.Functions = RegressionFitnessFunctions();
    // One false negative of five records; the predictor variable gets every
    // record wrong.
    Setup classes;
    classes.Data.Rows = 5;
    classes.Data.Variables = 1;
    classes.Data.Inputs = {0, 0, 0, 1, 1};
    classes.Data.Target = {1, 1, 1, 0, 0};
    classes.Outputs = {0.9, 0.8, 0.2, 0.3, 0.1};
    classes.Settings.ProblemCategory = 1;
    classes.Settings.ThresholdType = threshold::kUserDefined;
    classes.Settings.Threshold = 0.5;
    classes.Settings.LowerBound = -10;
    classes.Settings.UpperBound = 10;
    classes.Functions = ClassificationFitnessFunctions();

    for (Setup* s : {&regression, &classes}) {
        FitnessSettings average = s->Settings, predictor = s->Settings;
        average.ReferenceModel = 0;
        predictor.ReferenceModel = 3;
        predictor.PredictorVariable = 0;
        const FitnessContext a = FitnessContext::Make(s->Data, average, false);
        const FitnessContext b = FitnessContext::Make(s->Data, predictor, false);
        for (const FitnessFunction& fn : s->Functions) {
            if (fn.Id == 13)
                continue; // custom: the script decides
            const double fa = fn.Raw(a, s->Outputs), fb = fn.Raw(b, s->Outputs);
            EXPECT_EQ(fa != fb, runfile::fitness::UsesRelativeSimpleModel(fn.Id))
                << fn.Id << " " << fn.Name << ": " << fa << " / " << fb;
        }
    }
}

} // namespace
