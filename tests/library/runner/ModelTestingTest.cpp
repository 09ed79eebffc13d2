/*
 * Exercises how a model's statistics are computed, stored and named, mostly against a scripted
 * engine and a run held in memory. One fixture serves the record-wise test: the hub records the
 * lock events, the feedback object records progress, and the engine hands out prepared records and
 * statistics. The other serves time series, where predictions run through the training samples
 * into the testing samples and only the last stretch is scored. A test usually changes a run
 * setting or an engine field, calls a static function, then reads the model, the engine and the
 * output arguments. The hub and the progress probe are process-wide, so they must be reset before
 * the objects they refer to go away.
 */
#include "BridgeFakes.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IFeedback.h"
#include "platform/shellbase/EventArgs.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/runner/EvolveFFTSeries.h"
#include "library/runner/ModelTestingHelper.h"
#include "library/runner/StatsCalculations.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>

using namespace bridgetest;
using runner::EvolveFFTSeries;
using runner::ModelTestingHelper;
using runner::StatsCalculations;
namespace keys = runfile::keys;
namespace statid = runner::statid;

namespace {

// A hub that keeps the events sent through it.
class RecordingHub final : public IHub {
public:
    // Id and name are copied out because the arguments come by reference and may not outlive the
    // call. The sender goes into a parallel list at the same index.
    void SendEvent(QObject* sender, IEventArgs& args) override
    {
        Events.push_back({args.EventId(), args.EventName()});
        Senders.push_back(sender);
    }
    void Subscribe(IEventSink*) override {}
    void Unsubscribe(IEventSink*) override {}
    // Only the id and the name are carried over; the other four parameters are ignored.
    std::shared_ptr<IEventArgs> CreateArgs(long id, const QString& name, const QString&, const QVariant&,
                                           const QVariant&, const QVariant&) override
    {
        auto args = std::make_shared<shellbase::EventArgs>();
        args->SetEventId(id);
        args->SetEventName(name);
        return args;
    }
    void RegisterWindow() override {}
    void UnRegisterWindow() override {}
    long RegisteredWindows() const override { return 0; }

    std::vector<std::pair<long, QString>> Events;
    std::vector<QObject*> Senders;
};

// Offers two separate ways to end a test: GoOn answers each progress report, Stopped is seen only
// by a caller that asks Completed.
class Feedback : public IFeedback {
public:
    bool Continue(long record, const QString& text) override
    {
        Reports.push_back(record);
        Texts << text;
        return GoOn;
    }
    // Inverse of Stopped. A test can thus let each report answer true and still have the work
    // count as not completed.
    bool Completed() const override { return !Stopped; }
    void SetMaxValue(long value) override { Max = value; }
    std::vector<long> Reports;
    QStringList Texts;
    long Max = 0;
    bool GoOn = true;
    bool Stopped = false;
};

class ModelTestingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The hub is reached through a static service, so it has to be in place before the helper
        // sends its lock events.
        foundation::LibraryServices::SetHub(&hub);
        model = run.AddBridgeModel();
        auto training = std::make_shared<FakeDataSet>();
        training->Terminals = 1;
        training->Columns = {{1, 2, 3}, {4, 5, 6}};
        run.DataSets[IRun::kTraining] = training;
        // The two selections are non-zero and differ from each other, so a value put back wrongly,
        // swapped or left at 0 can be noticed.
        run.Set(keys::kTrainRowSelection, 3, 2);
        run.Set(keys::kTestRowSelection, 4, 2);
        // Each record holds a number equal to the matching value of the second column, then the
        // model output and the error flag. The tests expect the last two back in this order.
        engine.Records = {{4, 1.5, 0}, {5, 2.5, 1}, {6, 3.5, 0}};
        engine.Statistics = NumberedStatistics();
    }
    // The hub is a member of the fixture and dies with it, so the static pointer is cleared first.
    void TearDown() override { foundation::LibraryServices::SetHub(nullptr); }

    // The result of Find is dereferenced without a check, so the key must have been set in the
    // run, as SetUp does for both row selections.
    QVariant RowSelection(const char* key) { return run.Params.Find(QLatin1String(key))->Value; }

    RecordingHub hub;
    ScriptedEngine engine;
    BridgeRun run;
    std::shared_ptr<BridgeModel> model;
    Feedback feedback;
    QObject parent;
};

} // namespace

TEST(ModelTestingProgress, StepIsEveryRecordBelow500ThenATenthHalvesToEven)
{
    // Below 500 the step is 1. From there it is a tenth, with halves going to the even neighbour:
    // 505 gives 50.5 and so 50, 515 gives 51.5 and so 52, 525 gives 52.5 and again 52.
    const std::pair<long, long> cases[] = {{1, 1}, {499, 1}, {500, 50}, {505, 50}, {515, 52}, {525, 52}, {5000, 500}};
    for (const auto& [records, step] : cases)
        EXPECT_EQ(ModelTestingHelper::ProgressStep(records), step) << records;
}

// The record-wise test: locked, the row selection 0 while the engine runs,
// the records kept in the engine's order, the statistics stored and marked.
TEST_F(ModelTestingTest, RecordWiseTestStoresTheStatisticsUnderTheLock)
{
    QVariant selectionDuringTest;
    // Runs inside the engine call, the one moment when the changed selection can be seen;
    // afterwards it is already 3 again.
    engine.WhileTesting = [&] { selectionDuringTest = RowSelection(keys::kTrainRowSelection); };
    ASSERT_TRUE(ModelTestingHelper::TestModelRecords(1, 3, &run, &feedback, &parent, true));
    EXPECT_EQ(selectionDuringTest.toInt(), 0);
    EXPECT_EQ(RowSelection(keys::kTrainRowSelection).toInt(), 3);
    EXPECT_EQ(RowSelection(keys::kTestRowSelection).toInt(), 4);
    // Exactly one lock and one unlock, in that order. A second pair or a missing unlock would
    // change the count.
    ASSERT_EQ(hub.Events.size(), 2u);
    EXPECT_EQ(hub.Events[0], std::make_pair(long(hubevent::kLockAll), QStringLiteral("LockAll")));
    EXPECT_EQ(hub.Events[1], std::make_pair(long(hubevent::kUnlock), QStringLiteral("Unlock")));
    EXPECT_EQ(hub.Senders[0], &parent);
    EXPECT_EQ(ModelTestingHelper::ModelOutputs(), (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(ModelTestingHelper::ErrorFlags(), (std::vector<long>{0, 1, 0}));
    // The indices count from 0 and are independent of the 4, 5 and 6 in the engine's records.
    EXPECT_EQ(ModelTestingHelper::RecordIndices(), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(feedback.Max, 3);
    EXPECT_EQ(feedback.Texts.first(), "Record ");
    EXPECT_EQ(model->Stored["TrainingFitness"], 1.25);
    // The mark is separate from the stored values: it tells that the statistics of set 1 belong to
    // a finished test.
    EXPECT_TRUE(model->StatsCalculated(1));
    const auto& call = engine.Tests.at(0);
    EXPECT_EQ(call.Flag, 1);
    EXPECT_EQ(call.RecordCount, 3);
}

// Behind its wait form the test first reads the run's records: the bar
// follows the reading (each record's memory taken, then its reading, told
// from the threads that read) up to half way, then the records tested, to
// the end, never going back.
TEST_F(ModelTestingTest, BehindItsFormTheBarFollowsTheReadingThenTheRecordsTested)
{
    engine.ReadRows = {1, 1, 1};
    // The probe can be called from several reading threads at once, so the vector is guarded.
    std::mutex lock;
    std::vector<double> shares;
    // The probe is global and captures locals of this test by reference, so it must not stay set
    // after they are gone.
    foundation::WaitHelpers::ProgressProbe() = [&](double share) {
        const std::lock_guard<std::mutex> guard(lock);
        shares.push_back(share);
    };
    QWidget owner;
    foundation::frmWait form(&owner);
    // The result is kept and asserted later because ASSERT_TRUE returns from the test on failure,
    // which would skip the reset of the probe.
    const bool tested = ModelTestingHelper::TestModelRecords(1, 3, &run, &form, &parent, true);
    foundation::WaitHelpers::ProgressProbe() = nullptr;
    ASSERT_TRUE(tested);
    // Three records, each taken and read: six steps of the reading, then
    // one a record tested.
    ASSERT_EQ(shares.size(), 9u) << ::testing::PrintToString(shares);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << ::testing::PrintToString(shares);
    EXPECT_GT(shares.front(), 0.0);
    // The sixth share closes the reading, two steps for each of three records, and lands on the
    // half. The three tested records fill the other half.
    EXPECT_DOUBLE_EQ(shares[5], 0.5);
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);
}

// A failing engine, or one that throws: no statistics, the row selection
// put back and the lock released.
TEST_F(ModelTestingTest, FailuresRestoreTheRowSelectionAndReleaseTheLock)
{
    // One pass fails by a negative result, the other by an exception. Both have to leave the run,
    // the hub and the model in the same state.
    for (bool throws : {false, true}) {
        // Events and stored values are emptied for each pass; otherwise the second pass would
        // count the first one's lock events too.
        hub.Events.clear();
        model->Stored.clear();
        // The throwing pass gets result 0, so the exception is its only cause of failure.
        engine.Result = throws ? 0 : -2;
        engine.Throw = throws;
        // Stays false in the throwing pass, where no value is returned, so the check after the
        // branch holds for both.
        bool result = false;
        if (throws)
            EXPECT_THROW(ModelTestingHelper::TestModelRecords(2, 3, &run, &feedback, &parent, true), MrvnError);
        else
            result = ModelTestingHelper::TestModelRecords(2, 3, &run, &feedback, &parent, true);
        EXPECT_FALSE(result);
        // Set 2 is tested here, so it is the testing selection, 4, that has to come back.
        EXPECT_EQ(RowSelection(keys::kTestRowSelection).toInt(), 4) << throws;
        ASSERT_EQ(hub.Events.size(), 2u) << throws;
        EXPECT_EQ(hub.Events[1].first, hubevent::kUnlock);
        EXPECT_TRUE(model->Stored.empty());
        EXPECT_FALSE(model->StatsCalculated(2));
    }
}

// An engine kind without an engine is a failure, not all-zero statistics.
TEST_F(ModelTestingTest, UnknownEngineKindFails)
{
    run.Kind = 4;
    EXPECT_FALSE(ModelTestingHelper::TestModelRecords(1, 3, &run, &feedback, &parent, true));
    // No call reached the engine, so the kind is turned down before testing and not after an empty
    // result.
    EXPECT_TRUE(engine.Tests.empty());
    EXPECT_TRUE(model->Stored.empty());
}

TEST_F(ModelTestingTest, UserStopLeavesStatisticsUnmarked)
{
    // GoOn stays true, so the reports do not stop the test; it is the answer of Completed that
    // makes the result false. Only the missing mark is checked, not whether values were stored.
    feedback.Stopped = true;
    EXPECT_FALSE(ModelTestingHelper::TestModelRecords(1, 3, &run, &feedback, &parent, true));
    EXPECT_FALSE(model->StatsCalculated(1));
}

TEST(ModelStats, StoreWritesTheTableAndSkipsRefusals)
{
    BridgeModel model;
    model.RefuseAccuracy = true;
    // The prepared values are the statistic's id plus 0.25, so a value in the wrong place shows
    // which id it came from: 22.25 is the correlation, id 22. The four counts are then replaced by
    // halves to test the rounding.
    auto stats = NumberedStatistics();
    stats[statid::kTP] = 2.5;
    stats[statid::kTN] = 3.5;
    stats[statid::kFP] = 4.5;
    stats[statid::kFN] = 5.5;
    ModelTestingHelper::StoreModelStats(1, &model, stats, 0);
    EXPECT_EQ(model.Stored["TrainingFitness"], 1.25);
    // Asked with count because the index operator would add the missing entry and hide the
    // difference. The values after the refused one must still be written.
    EXPECT_EQ(model.Stored.count("TrainingAccuracy"), 0u) << "a refused write is skipped";
    EXPECT_EQ(model.Stored["TrainingRSquare"], 2.25);
    EXPECT_EQ(model.Stored["TrainingMaxFitness"], 3.25);
    EXPECT_EQ(model.Stored["TrainingCorrelation"], 22.25);
    EXPECT_EQ(model.Stored["TrainAverage"], 26.25);
    EXPECT_EQ(model.Stored["TrainStdev"], 27.25);
    EXPECT_EQ(model.Stored["TrainMin"], 28.25);
    EXPECT_EQ(model.Stored["TrainMax"], 29.25);
    // Counts rounded halves to even: TP 2, TN 4, FP 4, FN 6.
    EXPECT_EQ(model.Matrices[1], (ConfusionMatrix{2, 4, 4, 6}));

    BridgeModel classification;
    // With 1 as the last argument the average and the standard deviation are left out, while the
    // minimum is still stored.
    ModelTestingHelper::StoreModelStats(1, &classification, stats, 1);
    EXPECT_EQ(classification.Stored.count("TrainAverage"), 0u);
    EXPECT_EQ(classification.Stored.count("TrainStdev"), 0u);
    EXPECT_EQ(classification.Stored["TrainMin"], 28.25);

    BridgeModel testing;
    // Set 2 writes under the Testing names and fills matrix 2. The minimum belongs to the training
    // set alone.
    ModelTestingHelper::StoreModelStats(2, &testing, stats, 0);
    EXPECT_EQ(testing.Stored["TestingFitness"], 1.25);
    EXPECT_EQ(testing.Stored.count("TrainMin"), 0u);
    EXPECT_EQ(testing.Matrices.count(2), 1u);

    BridgeModel other;
    // 3 is neither the training nor the testing set, so nothing is written and no error is raised.
    ModelTestingHelper::StoreModelStats(3, &other, stats, 0);
    EXPECT_TRUE(other.Stored.empty());
}

TEST(StatisticNames, LongAndShortNamesById)
{
    struct Case {
        long Id;
        const char* Long;
        const char* Short;
    };
    // Ids outside the table, such as 0, 44 or -1, and the gap at 30 give an empty text. 37 and 38
    // share one name, so a name cannot be turned back into an id.
    const Case cases[] = {{1, "Fitness", "Fitness"},
                          {4, "Calc. Error", "Calc. Error"},
                          {22, "Correlation Coefficient", "Correl"},
                          {23, "Rounding Threshold", "Round. Thr."},
                          {25, "Target Max. Count", "Target Max. #"},
                          {26, "Model Average", "Model Avg"},
                          {31, "Jaccard Similarity", "JSim"},
                          {32, "Matthews Correl", "MCC"},
                          {37, "Hits", "Hits"},
                          {38, "Hits", "Hits"},
                          {40, "Up/Down Accuracy", "U/D Accuracy"},
                          {43, "Up/Down Errors", "Up/Down Errors"},
                          {0, "", ""},
                          {30, "", ""},
                          {44, "", ""},
                          {45, "", ""},
                          {-1, "", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(StatsCalculations::GetStatisticName(c.Id), QString::fromLatin1(c.Long)) << c.Id;
        EXPECT_EQ(StatsCalculations::GetStatisticShortName(c.Id), QString::fromLatin1(c.Short)) << c.Id;
    }
}

TEST(StatisticNames, AccuracyCountsTheFourCells)
{
    // Correct cases come first: (3 + 5) of 10 gives 80. With all four counts at 0 the result is 0,
    // not a division by zero.
    EXPECT_DOUBLE_EQ(StatsCalculations::Accuracy(3, 5, 1, 1), 80.0);
    EXPECT_DOUBLE_EQ(StatsCalculations::Accuracy(0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(StatsCalculations::Accuracy(0, 0, 2, 2), 0.0);
    EXPECT_DOUBLE_EQ(StatsCalculations::Accuracy(4, 0, 0, 0), 100.0);
}

// The R-square through the real engine; -1 for what it cannot compute.
TEST(StatisticNames, RSquareThroughTheEngine)
{
    const std::vector<double> x{1, 2, 3, 4}, y{2, 4, 6, 8}, flat{5, 5, 5, 5};
    EXPECT_NEAR(StatsCalculations::CalculateRSquare(4, x, y), 1.0, 1e-12);
    // A constant series has no variance, so there is no correlation to square and -1 is returned.
    // The value lies outside the range of a square and cannot be mistaken for a result.
    EXPECT_EQ(StatsCalculations::CalculateRSquare(4, x, flat), -1);
    EXPECT_EQ(StatsCalculations::CalculateRSquare(0, x, y), -1);
    EXPECT_EQ(StatsCalculations::CalculateRSquare(5, x, y), -1) << "arrays shorter than the count";
}

// ------------------------------------------------------------ time series

namespace {

class TimeSeriesTest : public testing::Test {
protected:
    // Builds a run with 100 training samples, 10 testing samples and an embedding of 4. The
    // training set carries the series 100 to 109, which equals the indices of the predictions to
    // be scored, so an offset error shows directly in the numbers.
    void SetUp() override
    {
        model = run.AddBridgeModel();
        model->ConstantsValue = {2.5};
        run.Category = 2;
        run.Set(keys::kTrainSamples, 100, 2);
        run.Set(keys::kTsTestSamples, 10, 2);
        run.Set(keys::kTsEmbeddDim, 4, 2);
        run.Set(keys::kErrorType, 6, 2);
        // These settings have no effect the tests look at; they are given as 0 so that each key is
        // present in the run.
        for (const char* key : {keys::kSelectionRange,
                                keys::kPrecision,
                                keys::kReward,
                                keys::kPunishment,
                                keys::kCostGainTP,
                                keys::kCostGainTN,
                                keys::kCostGainFN,
                                keys::kCostGainFP,
                                keys::kInnerMargin,
                                keys::kOuterMargin,
                                keys::kLowerBound,
                                keys::kUpperBound,
                                keys::kIncrement,
                                keys::kBins,
                                keys::kParsimonyPressureRate,
                                keys::kVariablePressureRate,
                                keys::kWithVariablePressureRate,
                                keys::kRelativeSimpleModel,
                                keys::kWithParsimony,
                                keys::kPredictorVariableIndex})
            run.Set(key, 0);
        // Differs from the 3.25 in the engine's statistics, so the custom fitness test can tell
        // which source the maximum came from.
        run.Set(keys::kCFFTestMaxFitness, 555);
        training = std::make_shared<SeriesDataSet>();
        training->Terminals = 2;
        training->Columns = {std::vector<double>(100, 1), std::vector<double>(100, 2), std::vector<double>(100, 3)};
        training->Windows = 10;
        for (int i = 0; i < 10; ++i)
            training->Series.push_back(100 + i);
        run.DataSets[IRun::kTraining] = training;
        // As a run file holds it: the held-back values as one column, no
        // windows of its own; the training set is the one that knows them.
        auto testing = std::make_shared<SeriesDataSet>();
        testing->Terminals = 0;
        testing->Columns = {training->Series};
        run.DataSets[IRun::kTestingSeries] = testing;
        engine.Statistics = NumberedStatistics();
    }

    ScriptedEngine engine;
    BridgeRun run;
    std::shared_ptr<BridgeModel> model;
    std::shared_ptr<SeriesDataSet> training;
};

} // namespace

TEST_F(TimeSeriesTest, TestedValuesFollowTheTrainingSamples)
{
    std::vector<double> stats(45, 0.0);
    // The failure count starts at -1 so that the expected 0 proves it was written.
    double fitness = 0, rsquare = 0, maxFitness = 0, failures = -1;
    ASSERT_TRUE(EvolveFFTSeries::TestTimeSeries(&run, fitness, rsquare, maxFitness, failures, stats));
    // 100 training plus 10 testing samples: the prediction covers both, although only the last ten
    // values are scored.
    EXPECT_EQ(engine.PredictionSize, 110);
    EXPECT_EQ(engine.PredictionCount, 10);
    EXPECT_EQ(engine.PredictionEmbedding, 4);
    // The tested values are predictions 100 to 109; the previous value 99.
    std::vector<double> expected;
    for (int i = 100; i < 110; ++i)
        expected.push_back(i);
    EXPECT_EQ(engine.Fitness.Outputs, expected);
    // The up/down statistics compare each value with the one before, so their outputs start one
    // index earlier than those of the fitness.
    EXPECT_EQ(engine.UpDownOutputs.front(), 99);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(fitness, 1.25);
    // Not the 2.25 that the prepared statistics hold for R-square, so this value is not read from
    // that list.
    EXPECT_EQ(rsquare, 0.75);
    EXPECT_EQ(maxFitness, 3.25);
    EXPECT_TRUE(model->StatsCalculated(2));
}

TEST_F(TimeSeriesTest, AFailedPredictionGivesTheMissingValue)
{
    // 99 is the previous value needed for the first up/down comparison, 105 lies inside the scored
    // span. Either one spoils the scores, yet the call still returns true and reports the failure
    // through the count.
    for (long failed : {99L, 105L}) {
        engine.FailedFlags = {failed};
        std::vector<double> stats(45, 0.0);
        double fitness = 0, rsquare = 0, maxFitness = 0, failures = 0;
        ASSERT_TRUE(EvolveFFTSeries::TestTimeSeries(&run, fitness, rsquare, maxFitness, failures, stats));
        EXPECT_EQ(failures, 1) << failed;
        EXPECT_EQ(fitness, EvolveFFTSeries::kFailedPrediction) << failed;
        EXPECT_EQ(rsquare, EvolveFFTSeries::kFailedPrediction) << failed;
    }
    // One index earlier nothing depends on the prediction, so the same kind of failure is not
    // counted.
    engine.FailedFlags = {98};
    std::vector<double> stats(45, 0.0);
    double fitness = 0, rsquare = 0, maxFitness = 0, failures = 0;
    ASSERT_TRUE(EvolveFFTSeries::TestTimeSeries(&run, fitness, rsquare, maxFitness, failures, stats));
    EXPECT_EQ(failures, 0) << "index 98 lies before the tested span";
}

TEST_F(TimeSeriesTest, NoTestingSamplesOrAFailedPredictionIsNoTest)
{
    // The outputs start at 7 so that the checks at the end can show they were left alone by three
    // unsuccessful calls.
    double fitness = 7, rsquare = 7, maxFitness = 7, failures = 7;
    std::vector<double> stats(45, 0.0);
    run.Set(keys::kTsTestSamples, 0, 2);
    EXPECT_FALSE(EvolveFFTSeries::TestTimeSeries(&run, fitness, rsquare, maxFitness, failures, stats));
    // With no testing samples the function gives up before the prediction engine is even prepared.
    EXPECT_EQ(engine.PredictionInits, 0);
    run.Set(keys::kTsTestSamples, 10, 2);
    engine.PredictionResult = -1;
    EXPECT_FALSE(EvolveFFTSeries::TestTimeSeries(&run, fitness, rsquare, maxFitness, failures, stats));
    // The prediction works again here, so the failure that follows comes from the scoring step.
    engine.PredictionResult = 0;
    engine.FitnessResult = -1;
    EXPECT_FALSE(EvolveFFTSeries::TestTimeSeries(&run, fitness, rsquare, maxFitness, failures, stats));
    EXPECT_EQ(fitness, 7);
    EXPECT_EQ(failures, 7);
    EXPECT_FALSE(model->StatsCalculated(2));
}

TEST_F(TimeSeriesTest, EngineKindZeroPredictsWithoutConstants)
{
    std::vector<double> values;
    std::vector<int> flags;
    run.Kind = 0;
    ASSERT_TRUE(EvolveFFTSeries::PredictTimeSeries(&run, 5, values, flags));
    EXPECT_TRUE(engine.PredictionConstants.empty());
    // The result holds the 100 training samples as well as the 5 requested points, so a caller
    // finds the new points at the end.
    EXPECT_EQ(values.size(), 105u);
    run.Kind = 1;
    // Same call with kind 1: now the model's constants are handed to the engine, and the vector
    // holds exactly this call's constant.
    ASSERT_TRUE(EvolveFFTSeries::PredictTimeSeries(&run, 5, values, flags));
    EXPECT_EQ(engine.PredictionConstants, (std::vector<double>{2.5}));
    EXPECT_EQ(engine.PredictionPath, "/work/run.gep");
}

TEST_F(TimeSeriesTest, CustomFitnessTakesItsMaximumFromTheSettings)
{
    // Error type 13 together with a function text selects the custom fitness. Its maximum is the
    // 555 from the run's settings, where the other types use the engine's statistic.
    run.Set(keys::kErrorType, 13, 2);
    run.Set(keys::kCustomFitnessFunction, QStringLiteral("return 1;"), 8);
    std::vector<double> stats(45, 0.0);
    double fitness = 0, rsquare = 0, maxFitness = 0, failures = 0;
    ASSERT_TRUE(EvolveFFTSeries::TestTimeSeries(&run, fitness, rsquare, maxFitness, failures, stats));
    EXPECT_EQ(maxFitness, 555);
}

// More testing samples than windows: only the points both hold are scored.
TEST_F(TimeSeriesTest, TestedPointsNeverOutnumberTheWindows)
{
    // Ten testing samples are still asked for, but only six windows exist, so the smaller number
    // decides and targets 100 to 105 are scored.
    training->Windows = 6;
    std::vector<double> stats(45, 0.0);
    double fitness = 0, rsquare = 0, maxFitness = 0, failures = 0;
    ASSERT_TRUE(EvolveFFTSeries::TestTimeSeries(&run, fitness, rsquare, maxFitness, failures, stats));
    EXPECT_EQ(engine.Fitness.Count, 6);
    EXPECT_EQ(engine.Fitness.Targets, (std::vector<double>{100, 101, 102, 103, 104, 105}));
    // Six scored points plus the previous value that the first comparison needs.
    EXPECT_EQ(engine.UpDownCount, 7);
}
