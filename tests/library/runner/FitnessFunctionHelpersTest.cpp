/*
 * Checks how a run's settings, model and data sets become the inputs of one fitness calculation,
 * and which statistics come back. FitnessRun supplies the run whose values the tests trace through
 * the 21-element parameter block, the model information, the scaled totals and the testing
 * windows. The calculation tests then construct a ScriptedEngine, which records the arguments it
 * receives and answers with preset numbers. The last test constructs none, so the real engine does
 * the scoring there.
 */
#include "BridgeFakes.h"

#include "library/runner/CustomFitnessScript.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "library/runner/StatsCalculations.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/engine/CustomFitness.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/FitnessCalculation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bridgetest;
using runner::FitnessFunctionHelpers;
namespace keys = runfile::keys;
namespace block = engine::block;
namespace statid = runner::statid;

namespace {

// A run whose every fitness setting holds a value of its own, so the block's
// layout shows which key went where.
class FitnessRun : public BridgeRun {
public:
    FitnessRun()
    {
        // From the TP cost (5) to the variable pressure rate (16), each value equals the index of
        // the block element it must land in, so a test can compare element i with i. Changing one
        // of these numbers breaks that match.
        const std::pair<const char*, double> values[] = {
            {keys::kSelectionRange, 100},
            {keys::kPrecision, 0.01},
            {keys::kReward, 3},
            {keys::kPunishment, 4},
            {keys::kCostGainTP, 5},
            {keys::kCostGainTN, 6},
            {keys::kCostGainFN, 7},
            {keys::kCostGainFP, 8},
            {keys::kInnerMargin, 9},
            {keys::kOuterMargin, 10},
            {keys::kLowerBound, 11},
            {keys::kUpperBound, 12},
            {keys::kIncrement, 13},
            {keys::kBins, 14},
            {keys::kParsimonyPressureRate, 15},
            {keys::kVariablePressureRate, 16},
            {keys::kWithVariablePressureRate, 1},
            {keys::kCFFTrainMaxFitness, 18},
            {keys::kCFFTestMaxFitness, 180},
            {keys::kRelativeSimpleModel, 19},
            {keys::kErrorType, 6},
            {keys::kWithParsimony, 1},
            {keys::kPredictorVariableIndex, 1},
        };
        for (const auto& [key, value] : values)
            Set(key, value);
        Set(keys::kCustomFitnessFunction, QStringLiteral("return 1;"), 8);
        model = AddBridgeModel();
        model->Threshold = 2.5;
        model->Size = 17;
        model->Literals = 4;
        // Genes, head and tail together give the largest program size the engine is told: (7 + 8)
        // * 3 = 45.
        model->GenesValue = 3;
        model->Head = 7;
        model->Tail = 8;
        // The repeated d0 is deliberate: three entries, two distinct variables.
        model->Variables = {"d0", "d1", "d0"};
        auto training = std::make_shared<FakeDataSet>();
        training->Terminals = 1;
        // One inner list per column, not per record: the single input holds 1, 2, 3 and the target
        // after it holds 10, 20, 30.
        training->Columns = {{1, 2, 3}, {10, 20, 30}};
        DataSets[IRun::kTraining] = training;
    }
    std::shared_ptr<BridgeModel> model;
};

} // namespace

TEST(FitnessBlock, CostsAndGainsReachTheCustomFitnessInOneOrderInARunAndInItsTest)
{
    // The run panel's block keeps TP, TN, FN, FP; the engine reads it by name,
    // and a custom fitness function finds each cost at the same place in a
    // run and in the dialog's test.
    // A training set that answers its column count, as the test reads it.
    class Training final : public FakeDataSet {
    public:
        int Columns() const override { return 2; }
    };
    FitnessRun run;
    auto training = std::make_shared<Training>();
    training->Terminals = 1;
    // The Columns() method declared above hides the base's field of the same name, so the field
    // has to be named through its class.
    training->FakeDataSet::Columns = {{1, 2, 3}, {10, 20, 30}};
    run.DataSets[IRun::kTraining] = training;
    // Matches the three records in the data set, and the Rows of the engine's data set below.
    run.Set(keys::kTrainSamples, 3);
    const auto b = FitnessFunctionHelpers::GetFitnessParameters(&run, runner::fitnessmode::kTraining);
    // The run's half of the comparison starts from the same block the run panel builds, so a swap
    // of FN and FP on either side of this call would show in the values below.
    const engine::FitnessSettings settings = engine::SettingsFromBlock(b, runfile::fitness::kCustom, false);
    engine::Dataset data;
    data.Rows = 3;
    data.Variables = 1;
    data.Inputs = {1, 2, 3};
    data.Target = {10, 20, 30};
    const engine::FitnessContext ctx = engine::FitnessContext::Make(data, settings, false);
    const std::vector<double> inRun = engine::CustomFitnessParameters(ctx);
    // The third argument of the script call is the parameter list, the counterpart of the vector
    // the engine builds for a run.
    const QVariantList inTest = runner::CustomFitnessScript::Arguments(&run, true).value(2).toList();
    ASSERT_EQ(inTest.size(), engine::kCustomFitnessParameterCount);
    namespace place = engine::customparam;
    // The block holds FN before FP, but the script's parameters hold FP before FN, hence 8 ahead
    // of 7. The two orders differ on purpose and must not be aligned with each other.
    const std::pair<int, double> expected[] = {
        {place::kCostGainTP, 5}, {place::kCostGainTN, 6}, {place::kCostGainFP, 8}, {place::kCostGainFN, 7}};
    for (const auto& [at, value] : expected) {
        EXPECT_EQ(inRun[static_cast<std::size_t>(at)], value) << "in a run, place " << at;
        EXPECT_EQ(inTest[at].toDouble(), value) << "in the test, place " << at;
    }
    // Scripts address these places by bare number, so renumbering the constants would silently
    // change what a stored script computes, even with both sides still agreeing.
    EXPECT_EQ((std::vector<int>{place::kCostGainTP, place::kCostGainTN, place::kCostGainFP, place::kCostGainFN}),
              (std::vector<int>{11, 12, 13, 14}))
        << "the places stored custom fitness scripts read";
}

TEST(FitnessBlock, EveryElementComesFromItsSetting)
{
    FitnessRun run;
    const auto b = FitnessFunctionHelpers::GetFitnessParameters(&run, runner::fitnessmode::kTraining);
    EXPECT_EQ(b[block::kSelectionRange], 100);
    EXPECT_EQ(b[block::kPrecision], 0.01);
    EXPECT_EQ(b[block::kRoundingThreshold], 2.5);
    EXPECT_EQ(b[block::kReward], 3);
    EXPECT_EQ(b[block::kPunishment], 4);
    // Cost/gain in the order TP, TN, FN, FP.
    EXPECT_EQ(b[5], 5);
    EXPECT_EQ(b[6], 6);
    EXPECT_EQ(b[7], 7) << "element 7 is FN";
    EXPECT_EQ(b[8], 8) << "element 8 is FP";
    // Covers the margins, bounds, increment, bins and the two pressure rates, where the fixture's
    // value is the element's own index.
    for (int i = 9; i <= 16; ++i)
        EXPECT_EQ(b[static_cast<std::size_t>(i)], i) << i;
    EXPECT_EQ(b[block::kWithVariablePressure], 1);
    EXPECT_EQ(b[block::kCustomMaxFitness], 18);
    EXPECT_EQ(b[block::kReferenceModel], 19);
    EXPECT_EQ(b[20], 0);
    // The mode decides which maximum fills this element: 18 for training, 180 for testing. The
    // distinct numbers reveal a mix-up.
    EXPECT_EQ(FitnessFunctionHelpers::GetFitnessParameters(&run, runner::fitnessmode::kTesting)[18], 180);
}

TEST(FitnessBlock, OnlyAStoredOneSwitchesTheVariablePressureOn)
{
    FitnessRun run;
    // The setting is compared with exactly 1. A plain test for non-zero would also switch it on
    // for -1 and 2, which have to give 0 here.
    for (const auto& [stored, expected] : std::vector<std::pair<double, double>>{{1, 1}, {0, 0}, {-1, 0}, {2, 0}}) {
        run.Set(keys::kWithVariablePressureRate, stored);
        EXPECT_EQ(FitnessFunctionHelpers::GetFitnessParameters(&run, 1)[block::kWithVariablePressure], expected)
            << stored;
    }
}

TEST(FitnessBlock, AbsentCustomMaximaGiveZeroAndBadNumbersRaise)
{
    FitnessRun run;
    // A missing maximum is tolerated and becomes 0, while a setting that is present but
    // unreadable, such as the text below, raises an error instead of turning into 0.
    run.Params.Remove(QLatin1String(keys::kCFFTrainMaxFitness));
    EXPECT_EQ(FitnessFunctionHelpers::GetFitnessParameters(&run, 1)[block::kCustomMaxFitness], 0);
    run.Set(keys::kReward, QStringLiteral("abc"), 8);
    EXPECT_THROW(FitnessFunctionHelpers::GetFitnessParameters(&run, 1), MrvnError);
}

TEST(FitnessBlock, ModelInformationCountsDistinctVariables)
{
    FitnessRun run;
    // The three elements are program size, distinct variables and literals, in that order. The
    // variables d0, d1, d0 count as 2.
    const auto info = FitnessFunctionHelpers::GetModelInfo(&run);
    EXPECT_EQ(info[0], 17);
    EXPECT_EQ(info[1], 2);
    EXPECT_EQ(info[2], 4);
    EXPECT_EQ(FitnessFunctionHelpers::CountDistinctItems({"d1", "D1", "d1"}), 2) << "binary comparison";
}

TEST(FitnessBlock, ScaledTotalsRunOverAllEarlierRecords)
{
    FitnessRun run;
    // Each total is the running sum of the inputs divided by the record count less one: 1/2 = 0.5,
    // 3/2 = 1.5, 6/2 = 3.
    EXPECT_EQ(FitnessFunctionHelpers::GetTrainingScaledTotals(&run), (std::vector<double>{0.5, 1.5, 3}));
    auto single = std::make_shared<FakeDataSet>();
    single->Terminals = 1;
    // With one record that divisor is 1 - 1 = 0, so the call has to raise instead of returning
    // totals.
    single->Columns = {{1}, {2}};
    run.DataSets[IRun::kTraining] = single;
    EXPECT_THROW(FitnessFunctionHelpers::GetTrainingScaledTotals(&run), MrvnError);
}

TEST(FitnessBlock, TestingWindowsContinueTheLastTrainingRecord)
{
    FitnessRun run;
    // As the core holds a time series: the training set knows the held-back
    // values; the testing-series table has no windows of its own.
    auto training = std::make_shared<SeriesDataSet>();
    training->Terminals = 3;
    // Read across the columns, the last training record is 9, 1, 2 with target 3. The first
    // testing window drops the oldest value, 9, and takes in the target, giving 1, 2, 3.
    training->Columns = {{0, 9}, {0, 1}, {0, 2}, {0, 3}};
    training->Windows = 3;
    // Each later window moves on by one held-back value: 4 makes 2, 3, 4 and 5 makes 3, 4, 5.
    training->Series = {4, 5};
    run.DataSets[IRun::kTraining] = training;
    auto table5 = std::make_shared<FakeDataSet>();
    table5->Terminals = 0;
    // These are the values to be predicted. The last one, 6, appears in no window because nothing
    // follows it.
    table5->Columns = {{4, 5, 6}};
    run.DataSets[IRun::kTestingSeries] = table5;
    const auto table = FitnessFunctionHelpers::BuildTestingWindows(&run);
    EXPECT_EQ(table, (FitnessFunctionHelpers::WindowsTable{{1, 2, 3}, {2, 3, 4}, {3, 4, 5}}));
    // The predictor index counts from zero, so 2 picks the newest value of each window.
    EXPECT_EQ(FitnessFunctionHelpers::GetTestingPredictorValues(table, 2), (std::vector<double>{3, 4, 5}));
    // The row sums 6, 9 and 12 are halved (three windows less one) and accumulated: 3, then 3 +
    // 4.5 = 7.5, then 7.5 + 6 = 13.5.
    EXPECT_EQ(FitnessFunctionHelpers::GetTestingScaledTotals(table), (std::vector<double>{3, 7.5, 13.5}));
}

// What the engine receives, and the R-square written afterwards.
TEST(FitnessCalculation, TheEngineGetsTheRunsSettingsAndTheRSquareFollows)
{
    // Has to exist before the calculation, since it stands in for the real engine and keeps the
    // arguments for the checks below.
    ScriptedEngine engine;
    FitnessRun run;
    run.Original = "C:\\a\\b.gep";
    std::vector<double> targets{1, 2, 3}, outputs{1, 2, 4}, statistics(45, 0.0);
    std::vector<int> mask{1, 1, 0};
    ASSERT_TRUE(FitnessFunctionHelpers::CalculateModelFitness(&run, 1, 3, targets, outputs, mask, statistics));
    const auto& f = engine.Fitness;
    EXPECT_FALSE(f.HadCallback);
    EXPECT_EQ(f.Count, 3);
    EXPECT_EQ(f.TerminalCountLessOne, 0);
    EXPECT_EQ(f.FitnessData1, 3);
    EXPECT_EQ(f.FitnessData2, 7);
    EXPECT_EQ(f.Mask, mask);
    EXPECT_EQ(f.Parameters.size(), 21u);
    EXPECT_EQ(f.FitnessId, 6);
    EXPECT_EQ(f.WithParsimony, 1);
    EXPECT_EQ(f.ProgramSize, 17);
    EXPECT_EQ(f.Genes, 3);
    EXPECT_EQ(f.MaxProgramSize, (7 + 8) * 3);
    EXPECT_EQ(f.Code, "return 1;");
    EXPECT_EQ(f.ModelInfo, (std::vector<double>{17, 2, 4}));
    EXPECT_EQ(f.ScaledTotals, (std::vector<double>{0.5, 1.5, 3}));
    // The predictor index is 1 in the fixture, which counted from zero is the second column.
    EXPECT_EQ(f.PredictorValues, (std::vector<double>{10, 20, 30}));
    // The path arrives with each backslash doubled.
    EXPECT_EQ(f.RunFilePath, "C:\\\\a\\\\b.gep");
    // Preset by the scripted engine: the true R-square of these arrays is about 0.96. Finding 0.75
    // shows that the engine's answer was stored, not a number worked out elsewhere.
    EXPECT_EQ(statistics[statid::kRSquare], 0.75);
    EXPECT_EQ(engine.RSquareX, targets);
    EXPECT_EQ(engine.RSquareY, outputs);

    // A failing engine: false, statistic 2 as the engine left it.
    engine.FitnessResult = -1;
    // Numbered values make an untouched statistic recognisable: 2.25 stays in place, where a
    // follow-up R-square call would have written 0.75.
    engine.Statistics = NumberedStatistics();
    EXPECT_FALSE(FitnessFunctionHelpers::CalculateModelFitness(&run, 1, 3, targets, outputs, mask, statistics));
    EXPECT_EQ(statistics[statid::kRSquare], 2.25);
}

TEST(FitnessCalculation, TimeSeriesVariantAddsTheUpDownsAndReportsEachPoint)
{
    ScriptedEngine engine;
    FitnessRun run;
    auto training = std::make_shared<SeriesDataSet>();
    training->Terminals = 2;
    // The last value of the last column, 7, is the final training target, which the up/down
    // comparison needs as its starting point.
    training->Columns = {{1, 2, 3}, {2, 3, 4}, {3, 4, 7}};
    training->Windows = 2;
    training->Series = {8, 9};
    run.DataSets[IRun::kTraining] = training;
    run.Set(keys::kTsTestSamples, 2, 2);
    run.Set(keys::kTrainSamples, 3, 2);
    TimeSeriesSink sink;
    runner::DLLcomm::Bind(0, &sink, &run, 2);
    // The binding is held outside this test, so it must end even when an ASSERT returns early.
    // Being declared after the sink and the run, this guard is destroyed before them and releases
    // both while they still exist.
    struct Unbind {
        TimeSeriesSink& Sink;
        BridgeRun& Run;
        ~Unbind()
        {
            runner::DLLcomm::Release(static_cast<ITimeSeriesTestingSink*>(&Sink));
            runner::DLLcomm::ReleaseRun(&Run);
        }
    } unbind{sink, run};

    std::vector<double> targets{8, 9}, outputs{7.5, 9.5}, statistics(45, 0.0);
    std::vector<int> mask{1, 1};
    // The 6.5 is the model's output for the last training record. It goes in front of the outputs
    // just as 7 goes in front of the targets.
    ASSERT_TRUE(FitnessFunctionHelpers::CalculateTimeSeriesFitness(&run, 2, 6.5, targets, outputs, mask, statistics));
    EXPECT_TRUE(engine.Fitness.HadCallback);
    EXPECT_EQ(sink.Records.size(), 2u) << "each testing point reaches the bound panel";
    EXPECT_EQ(engine.UpDownTargets, (std::vector<double>{7, 8, 9})) << "the last training target first";
    EXPECT_EQ(engine.UpDownOutputs, (std::vector<double>{6.5, 7.5, 9.5}));
    // Two testing points plus the leading training point. Without that point the first testing
    // value would have no direction to compare.
    EXPECT_EQ(engine.UpDownCount, 3);
    EXPECT_EQ(statistics[statid::kUpDownAccuracy], 40.5);
    EXPECT_EQ(statistics[statid::kUpDownErrors], 43.5);
    EXPECT_EQ(statistics[statid::kRSquare], 0.75);
    // Testing settings and arrays: the testing maximum, the windows' totals.
    EXPECT_EQ(engine.Fitness.Parameters[block::kCustomMaxFitness], 180);
    // One total per testing window, so two here against the three training records.
    ASSERT_EQ(engine.Fitness.ScaledTotals.size(), 2u);
}

// More targets than testing samples no longer overrun the up/down arrays.
TEST(FitnessCalculation, UpDownsTakeOnlyThePointsBothSidesHold)
{
    ScriptedEngine engine;
    FitnessRun run;
    std::vector<double> statistics(45, 0.0);
    // Four points are offered but two are taken. The last training target, 30, leads them, which
    // makes a count of 3.
    FitnessFunctionHelpers::CalculateUpDowns(&run, std::vector<double>{1, 2, 3, 4}, std::vector<double>{1, 2, 3, 4}, 3,
                                             statistics, 2, 0.5);
    EXPECT_EQ(engine.UpDownCount, 3);
    EXPECT_EQ(engine.UpDownTargets, (std::vector<double>{30, 1, 2}));
}

// With the real engine: outputs equal to the targets score the function's
// maximum and an R-square of 1.
TEST(FitnessCalculation, RealEngineScoresAPerfectModel)
{
    FitnessRun run;
    run.Set(keys::kErrorType, 6); // RMSE
    // Parsimony lets program size weigh on the score, and the comparison with the maximum below
    // needs a score that depends on the errors alone.
    run.Set(keys::kWithParsimony, 0);
    std::vector<double> targets{1, 2, 3}, outputs{1, 2, 3}, statistics(45, 0.0);
    std::vector<int> mask{1, 1, 1};
    ASSERT_TRUE(FitnessFunctionHelpers::CalculateModelFitness(&run, 1, 3, targets, outputs, mask, statistics));
    // The statistics start as zeros, so the equality below would also hold if nothing had been
    // written. This check rules that out.
    EXPECT_GT(statistics[statid::kFitness], 0);
    EXPECT_DOUBLE_EQ(statistics[statid::kFitness], statistics[statid::kMaxFitness]);
    EXPECT_DOUBLE_EQ(statistics[statid::kRSquare], 1.0);
    // The same three numbers in another order: the score has to drop because outputs are compared
    // with targets record by record.
    outputs = {3, 1, 2};
    ASSERT_TRUE(FitnessFunctionHelpers::CalculateModelFitness(&run, 1, 3, targets, outputs, mask, statistics));
    EXPECT_LT(statistics[statid::kFitness], statistics[statid::kMaxFitness]);
}
