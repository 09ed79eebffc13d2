#include "BridgeFakes.h"

#include "library/foundation/InterfaceHelpers.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/StatsCalculations.h"
#include "platform/core/runfile/keys/Data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <limits>

using namespace bridgetest;
using runner::DLLcomm;
using runner::TestingPanel;
namespace keys = runfile::keys;
namespace statid = runner::statid;

namespace {

class DLLcommTest : public testing::Test {
protected:
    void SetUp() override
    {
        DLLcomm::ReleaseRun(&run);
        model = run.AddBridgeModel();
    }
    void TearDown() override
    {
        DLLcomm::Release(static_cast<IResultsTestingSink*>(&results));
        DLLcomm::Release(static_cast<ITimeSeriesTestingSink*>(&series));
        DLLcomm::Release(static_cast<IHistoryTestingSink*>(&history));
        DLLcomm::ReleaseRun(&run);
    }

    ScriptedEngine engine;
    BridgeRun run;
    std::shared_ptr<BridgeModel> model;
    ResultsSink results;
    TimeSeriesSink series;
    HistorySink history;
};

} // namespace

// A classification model's output becomes a class value around the rounding
// threshold; a record with an error reaches the panel as -9999, its raw value
// unchanged.
TEST_F(DLLcommTest, ClassificationRecordsReachTheResultsPanelAsClassValues)
{
    run.Category = 1;
    model->Threshold = 0.5;
    const double below = std::nextafter(0.5 - 1e-14, 0.0);
    engine.Records = {{1, 0.5, 0}, {0, 0.5 - 5e-15, 0}, {0, below, 0}, {1, 0.7, 0}, {1, 0.9, 1}};
    DLLcomm::Bind(0, &results, &run, 1);
    DLLcomm::CalculateCharts(1, 0);

    ASSERT_EQ(results.Records.size(), 5u);
    const double expected[] = {1.0, 1.0, 0.0, 1.0, -9999};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(results.Records[i].Model, expected[i]) << i;
        EXPECT_EQ(results.Records[i].Raw, engine.Records[i].Model) << i;
        EXPECT_EQ(results.Records[i].Index, static_cast<long>(i));
    }
    EXPECT_EQ(results.Records[4].IsError, 1);
}

TEST_F(DLLcommTest, RegressionRecordsCarryTheModelValueTwice)
{
    engine.Records = {{3, 2.5, 0}, {4, 0, 1}};
    DLLcomm::Bind(0, &results, &run, 2);
    DLLcomm::CalculateCharts(2, 0);
    ASSERT_EQ(results.Records.size(), 2u);
    EXPECT_EQ(results.Records[0].Model, 2.5);
    EXPECT_EQ(results.Records[0].Raw, 2.5);
    EXPECT_EQ(results.Records[0].Target, 3);
    EXPECT_EQ(engine.Tests.at(0).DataSet, 2);
}

// The end of a test: non-finite statistics become -1, the panel gets them
// once, the model's statistics count as computed, and the engine saw the
// working file, the run file with doubled backslashes and the program.
TEST_F(DLLcommTest, CalculateChartsDeliversTheStatisticsAndMarksThemComputed)
{
    engine.Statistics = NumberedStatistics();
    engine.Statistics[5] = std::numeric_limits<double>::quiet_NaN();
    engine.Statistics[6] = std::numeric_limits<double>::infinity();
    run.Original = "C:\\a\\b.gep";
    DLLcomm::Bind(0, &results, &run, 1);
    DLLcomm::CalculateCharts(1, 0);

    ASSERT_EQ(results.Ends.size(), 1u);
    EXPECT_EQ(results.Ends[0][1], 1.25);
    EXPECT_EQ(results.Ends[0][5], -1);
    EXPECT_EQ(results.Ends[0][6], -1);
    EXPECT_TRUE(model->StatsCalculated(1));
    const auto& call = engine.Tests.at(0);
    EXPECT_EQ(call.RunPath, "/work/run.gep");
    EXPECT_EQ(call.RunFilePath, "C:\\\\a\\\\b.gep");
    EXPECT_EQ(call.ModelId, 7);
    EXPECT_EQ(call.Chromosome, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(call.Constants.empty());
    EXPECT_EQ(call.RecordCount, 0);
    EXPECT_EQ(call.Flag, 0);
}

// Engine kind 3 tests with the model's constants, as kind 2 does.
TEST_F(DLLcommTest, EngineKindsWithConstantsTestWithTheConstants)
{
    for (long kind : {2L, 3L}) {
        engine.Tests.clear();
        run.Kind = kind;
        model->Kind = kind;
        model->ConstantsValue = {0.5, -1.5};
        DLLcomm::Bind(0, &results, &run, 1);
        DLLcomm::CalculateCharts(1, kind);
        ASSERT_EQ(engine.Tests.size(), 1u) << kind;
        EXPECT_EQ(engine.Tests[0].Constants, (std::vector<double>{0.5, -1.5})) << kind;
    }
}

// A failed test is reported as one: error 1111 after the panel has had the
// statistics, and the statistics are not marked computed.
TEST_F(DLLcommTest, EngineFailureRaisesTestFailedAndLeavesStatisticsUncomputed)
{
    struct Case {
        long Kind;
        long Result;
        bool EngineCalled;
    };
    for (const Case& c : {Case{0, -3, true}, Case{4, 0, false}, Case{-1, 0, false}}) {
        engine.Tests.clear();
        engine.Result = c.Result;
        results.Ends.clear();
        model->Calculated.clear();
        DLLcomm::Bind(0, &results, &run, 1);
        try {
            DLLcomm::CalculateCharts(1, c.Kind);
            ADD_FAILURE() << "no error for kind " << c.Kind;
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), DLLcomm::kTestFailed);
            EXPECT_EQ(e.Source(), "CalculateCharts");
            EXPECT_EQ(e.Description(), "Error testing the set.");
        }
        EXPECT_EQ(engine.Tests.size(), c.EngineCalled ? 1u : 0u) << c.Kind;
        EXPECT_EQ(results.Ends.size(), 1u) << c.Kind;
        EXPECT_FALSE(model->StatsCalculated(1)) << c.Kind;
    }
}

// The binding of a panel ends with its test: a later test of another panel
// never reports to it.
TEST_F(DLLcommTest, PanelBindingEndsWithItsTest)
{
    engine.Records = {{1, 1, 0}};
    DLLcomm::Bind(0, &results, &run, 1);
    DLLcomm::CalculateCharts(1, 0);
    ASSERT_EQ(results.Records.size(), 1u);

    // A fitness calculation's records reach no panel now, and the engine is
    // told to go on.
    double target = 1, value = 2;
    long keepGoing = 7;
    DLLcomm::OnTestRecord(0, target, value, 0, keepGoing);
    EXPECT_EQ(keepGoing, 1);
    EXPECT_EQ(results.Records.size(), 1u);

    // Even a failing test ends the binding.
    engine.Result = -1;
    DLLcomm::Bind(0, &results, &run, 1);
    EXPECT_THROW(DLLcomm::CalculateCharts(1, 0), MrvnError);
    keepGoing = 7;
    DLLcomm::OnTestRecord(0, target, value, 0, keepGoing);
    EXPECT_EQ(keepGoing, 1);
    EXPECT_EQ(results.Records.size(), 2u);
}

// Another window binding while a test is under way is refused; the running
// test keeps reporting to its own panel.
TEST_F(DLLcommTest, BindingDuringATestIsRefused)
{
    engine.Records = {{1, 1, 0}, {2, 2, 0}};
    HistorySink intruder;
    long bindError = 0;
    results.OnRecord = [&](long&) {
        try {
            DLLcomm::Bind(0, &intruder, &run, 1);
        } catch (const MrvnError& e) {
            bindError = e.Number();
        }
    };
    DLLcomm::Bind(0, &results, &run, 1);
    DLLcomm::CalculateCharts(1, 0);
    EXPECT_EQ(bindError, DLLcomm::kBusy);
    EXPECT_EQ(results.Records.size(), 2u);
    EXPECT_TRUE(intruder.Records.empty());
    EXPECT_FALSE(DLLcomm::IsBusy());
    // After the test a new binding is accepted.
    EXPECT_NO_THROW(DLLcomm::Bind(0, &intruder, &run, 1));
}

// A panel that throws from its record call never lets the error reach the
// engine; the engine's keep-going value stands.
TEST_F(DLLcommTest, PanelErrorsStayOutOfTheEngine)
{
    engine.Records = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    results.OnRecord = [](long& keepGoing) {
        keepGoing = 1;
        throw std::runtime_error("panel failure");
    };
    DLLcomm::Bind(0, &results, &run, 1);
    EXPECT_NO_THROW(DLLcomm::CalculateCharts(1, 0));
    EXPECT_EQ(engine.RecordsReported, 3u);
}

TEST_F(DLLcommTest, APanelStopsTheEngineThroughKeepGoing)
{
    engine.Records = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    history.StopAfter = 2;
    DLLcomm::Bind(0, &history, &run, 1);
    EXPECT_EQ(DLLcomm::TestBestModel(1, 0), 0);
    EXPECT_EQ(history.Records, (std::vector<long>{0, 1}));
    EXPECT_EQ(engine.RecordsReported, 2u);
}

// The History panel gets its records and TestEnd once; the run is saved for
// the engine.
TEST_F(DLLcommTest, HistoryTestEndsWithTestEndAndASave)
{
    engine.Records = {{1, 1, 0}, {2, 2, 0}};
    engine.Statistics = NumberedStatistics();
    DLLcomm::Bind(0, &history, &run, 2);
    EXPECT_EQ(DLLcomm::TestBestModel(2, 0), 0);
    EXPECT_EQ(history.Records.size(), 2u);
    ASSERT_EQ(history.Ends.size(), 1u);
    EXPECT_EQ(history.Ends[0][3], 3.25);
    EXPECT_EQ(engine.Tests.at(0).DataSet, 2);
    ASSERT_EQ(run.Saves.size(), 1u);
    EXPECT_EQ(run.Saves[0].second, foundation::InterfaceHelpers::SaveBeforeEngine);
    EXPECT_TRUE(model->StatsCalculated(2));
}

// The save after a finished test of the History panel's or the Time-series
// panel's model is written on a thread other than the window's, as a large
// run's write is; the save counts once on the window's thread.
TEST_F(DLLcommTest, TheSaveAfterATestIsWrittenOffTheWindowsThread)
{
    engine.Records = {{1, 1, 0}, {2, 2, 0}};
    engine.Statistics = NumberedStatistics();
    run.SplitSaves = true;
    struct Case {
        const char* Panel;
        std::function<void()> Bind;
    };
    const Case cases[] = {
        {"history", [&] { DLLcomm::Bind(0, &history, &run, 2); }},
        {"time series", [&] { DLLcomm::Bind(0, &series, &run, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Panel);
        run.Saves.clear();
        run.WriteThreads.clear();
        c.Bind();
        EXPECT_EQ(DLLcomm::TestBestModel(2, 0), 0);
        ASSERT_EQ(run.WriteThreads.size(), 1u) << "the save was not written in parts";
        EXPECT_NE(run.WriteThreads[0], std::this_thread::get_id()) << "the save was written on the window's thread";
        ASSERT_EQ(run.Saves.size(), 1u);
        EXPECT_EQ(run.Saves[0].second, foundation::InterfaceHelpers::SaveBeforeEngine);
    }
}

// The Time-series results panel always gets the training test and CalcEnd
// twice with the same statistics.
TEST_F(DLLcommTest, TimeSeriesPanelGetsTheTrainingTestAndCalcEndTwice)
{
    engine.Records = {{1, 1.5, 0}, {2, 0, 1}};
    engine.Statistics = NumberedStatistics();
    DLLcomm::Bind(0, &series, &run, 2);
    EXPECT_EQ(DLLcomm::TestBestModel(2, 0), 0);
    EXPECT_EQ(engine.Tests.at(0).DataSet, 1);
    ASSERT_EQ(series.Ends.size(), 2u);
    EXPECT_EQ(series.Ends[0], series.Ends[1]);
    ASSERT_EQ(series.Records.size(), 2u);
    EXPECT_EQ(series.Records[0][1], 1.5);
    EXPECT_EQ(series.Records[1][2], 1);
}

// Through a runner, the Time-series panel's training test runs where the
// runner runs it, its records going to the panel there; stopped while the
// records were read, the panel gets no CalcEnd, the model no mark and the
// run no save.
TEST_F(DLLcommTest, TimeSeriesTrainingTestThroughARunnerAndStopped)
{
    engine.Records = {{1, 1.5, 0}, {2, 0, 1}};
    engine.Statistics = NumberedStatistics();
    engine.AsksGoOn = true;
    for (const bool stop : {true, false}) {
        series.Ends.clear();
        series.Records.clear();
        run.Saves.clear();
        model->Calculated.clear();
        int ran = 0;
        DLLcomm::Bind(0, &series, &run, 1);
        const long result =
            DLLcomm::TestBestModel(1, 0, [&](const std::function<void(const work::ContinueCallback&)>& work) {
                ++ran;
                work([stop] { return !stop; });
            });
        EXPECT_EQ(ran, 1);
        if (stop) {
            EXPECT_EQ(result, runner::runresult::kStopped);
            EXPECT_TRUE(series.Ends.empty());
            EXPECT_TRUE(series.Records.empty());
            EXPECT_TRUE(run.Saves.empty());
            EXPECT_FALSE(model->StatsCalculated(1));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(series.Ends.size(), 2u);
            EXPECT_EQ(series.Records.size(), 2u);
            EXPECT_EQ(run.Saves.size(), 1u);
            EXPECT_TRUE(model->StatsCalculated(1));
        }
    }
}

TEST_F(DLLcommTest, TestBestModelWithoutModelsOrPathDoesNothing)
{
    DLLcomm::Bind(0, &history, &run, 1);
    run.History->Models.clear();
    run.History->Current = 0;
    EXPECT_EQ(DLLcomm::TestBestModel(1, 0), 0);
    EXPECT_TRUE(engine.Tests.empty());
    EXPECT_TRUE(run.Saves.empty());
    EXPECT_TRUE(history.Ends.empty());

    // BindRun empties the bound path.
    model = run.AddBridgeModel();
    DLLcomm::Bind(0, &history, &run, 1);
    DLLcomm::BindRun(&run);
    EXPECT_EQ(DLLcomm::TestBestModel(1, 0), 0);
    EXPECT_TRUE(engine.Tests.empty());
    EXPECT_TRUE(run.Saves.empty());
}

// The panel kind is found from the object, Results first.
TEST_F(DLLcommTest, PanelKindIsFoundFromTheObject)
{
    class Both : public ResultsSink, public IHistoryTestingSink {
    public:
        void TestUpdateScreen(long, long&) override { ++HistoryCalls; }
        void TestEnd(std::span<const double>) override { ++HistoryCalls; }
        int HistoryCalls = 0;
    } both;
    const TestingPanel p = TestingPanel::Of(&both);
    EXPECT_NE(p.Results, nullptr);
    EXPECT_EQ(p.History, nullptr);
    QObject plain;
    EXPECT_TRUE(TestingPanel::Of(&plain).IsEmpty());
    EXPECT_NE(TestingPanel::Of(&history).History, nullptr);
    EXPECT_NE(TestingPanel::Of(&series).TimeSeries, nullptr);
}

// Fitness of the current model: the engine's statistic 1, or nothing when it
// cannot be computed - a failure is never a fitness of 0.
TEST_F(DLLcommTest, CalculateFitnessModelReportsFailuresAsNoFitness)
{
    engine.Statistics = NumberedStatistics();
    const auto fitness = DLLcomm::CalculateFitnessModel(&run, 1);
    ASSERT_TRUE(fitness.has_value());
    EXPECT_EQ(*fitness, 1.25);
    EXPECT_FALSE(engine.Tests.at(0).HadCallback);

    engine.Result = -5;
    EXPECT_FALSE(DLLcomm::CalculateFitnessModel(&run, 1).has_value());
    engine.Result = 0;
    engine.Throw = true;
    EXPECT_FALSE(DLLcomm::CalculateFitnessModel(&run, 1).has_value());
    engine.Throw = false;
    run.Kind = 5;
    EXPECT_FALSE(DLLcomm::CalculateFitnessModel(&run, 1).has_value());
    run.Kind = 0;
    run.History->Models.clear();
    run.History->Current = 0;
    EXPECT_FALSE(DLLcomm::CalculateFitnessModel(&run, 1).has_value());
}

// The sample of model outputs: at most 1000 records, the engine asked for
// no more than these, one spare element left 0.
TEST_F(DLLcommTest, SampleModelOutputsTakesUpToAThousandRecords)
{
    struct Case {
        long Samples;
        std::size_t Buffer;
        std::size_t Taken;
    };
    for (const Case& c : {Case{500, 501, 500}, Case{5000, 1001, 1000}, Case{3, 4, 3}}) {
        engine.Tests.clear();
        engine.Records.clear();
        for (long i = 0; i < c.Samples; ++i)
            engine.Records.push_back({static_cast<double>(i), i * 2.0, i == 1 ? 1L : 0L});
        run.Set(keys::kTrainSamples, QVariant::fromValue(c.Samples), 2);
        run.Saves.clear();
        ASSERT_TRUE(DLLcomm::SampleModelOutputs(&run, model.get()));
        EXPECT_EQ(engine.RecordsReported, c.Taken) << c.Samples;
        EXPECT_EQ(engine.Tests.at(0).RecordCount, static_cast<long>(c.Taken));
        EXPECT_EQ(engine.Tests.at(0).DataSet, 1);
        ASSERT_EQ(model->Outputs.size(), c.Buffer);
        EXPECT_EQ(model->Targets.size(), c.Buffer);
        EXPECT_EQ(model->RecordNumbers.size(), c.Buffer);
        EXPECT_EQ(model->Outputs[2], 4.0);
        EXPECT_EQ(model->Outputs[1], 0.0) << "a record with an error keeps 0";
        EXPECT_EQ(model->Targets[1], 1.0);
        EXPECT_EQ(model->Outputs.back(), 0.0);
        ASSERT_EQ(run.Saves.size(), 1u);
        EXPECT_EQ(run.Saves[0].second, foundation::InterfaceHelpers::SaveDocument);
    }
    // A failing engine leaves the model as it was.
    model->Outputs = {42};
    engine.Result = -1;
    EXPECT_FALSE(DLLcomm::SampleModelOutputs(&run, model.get()));
    EXPECT_EQ(model->Outputs, (std::vector<double>{42}));
}

namespace {

TreeNodeRecord Node(std::int32_t gene, std::int32_t type, float y)
{
    TreeNodeRecord n;
    n.Gene = gene;
    n.NodeType = type;
    n.X = 1;
    n.Y = y;
    return n;
}

} // namespace

// Genes are stacked: each gene's levels are offset by the largest level seen
// so far plus 2 plus the previous offset; the plain engine drops constants.
TEST_F(DLLcommTest, CreateTreeStacksTheGenesAndKeepsTheKnownNodeTypes)
{
    model->GenesValue = 3;
    engine.TreeGenes = {
        {Node(0, 2, 0), Node(0, 1, 1), Node(0, 3, 2), Node(0, 1, 3)}, {Node(1, 2, 0), Node(1, 1, 1)}, {Node(2, 1, 0)}};
    DLLcomm::BindRun(&run);
    auto nodes = treenode::PrefilledArray();
    DLLcomm::CreateTree(nodes);
    EXPECT_EQ(engine.TreeInits, 1);
    EXPECT_EQ(engine.TreeEnds, 1);
    // Gene 0 keeps 3 of 4 (type 3 dropped), gene 1 gets +5, gene 2 +10.
    const float ys[] = {0, 1, 3, 5, 6, 10};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(nodes[i].Y, ys[i]) << i;
    EXPECT_EQ(nodes[6].Gene, -10000) << "records past the tree keep their prefill";
    EXPECT_EQ(nodes[6].NodeType, -1);

    // With constants (kinds 2 and 3) the constant nodes stay, and the engine
    // gets the expression tree's chromosome and constants.
    for (long kind : {2L, 3L}) {
        run.Kind = kind;
        model->Kind = kind;
        model->ConstantsValue = {1.5};
        nodes = treenode::PrefilledArray();
        DLLcomm::BindRun(&run);
        DLLcomm::CreateTree(nodes);
        EXPECT_EQ(nodes[2].NodeType, treenode::kConstant) << kind;
        EXPECT_EQ(engine.TreeConstants, (std::vector<double>{1.5}));
    }
}

TEST_F(DLLcommTest, CreateTreeGrowsTheArrayByDoubling)
{
    model->GenesValue = 1;
    engine.TreeGenes = {{Node(0, 2, 0), Node(0, 1, 1), Node(0, 1, 1), Node(0, 1, 2)}};
    DLLcomm::BindRun(&run);
    std::vector<TreeNodeRecord> nodes(2);
    DLLcomm::CreateTree(nodes);
    EXPECT_EQ(nodes.size(), 5u) << "index 2 did not fit: grown to 0..4";
    EXPECT_EQ(nodes[3].Y, 2);
    EXPECT_EQ(nodes[4].NodeType, -1);
}

TEST_F(DLLcommTest, CreateTreeFailureEndsTheLayoutAndRaises)
{
    engine.TreeInitResult = 1;
    DLLcomm::BindRun(&run);
    auto nodes = treenode::PrefilledArray();
    try {
        DLLcomm::CreateTree(nodes);
        ADD_FAILURE() << "no error";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), DLLcomm::kTreeFailed);
    }
    EXPECT_EQ(engine.TreeEnds, 1);
    EXPECT_FALSE(DLLcomm::IsBusy());
}
