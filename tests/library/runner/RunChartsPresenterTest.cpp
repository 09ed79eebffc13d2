// The data side of the run panel's charts, without widgets: how each right
// chart's records are arranged, the curve parameters, the read-outs, the
// population the hidden left charts still have to draw and the selections
// stored in the run.
#include "library/runner/RunChartsPresenter.h"

#include "RunPanelFixture.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/RunHelper.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/StopInputs.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Status.h"
#include "tests/support/MissingSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace runner;
using runnertest::SampleRun;
namespace c = runner::chartcode;
namespace k = runfile::keys;

namespace {

// Four records: outputs, targets (two classes) and record IDs.
const std::vector<double> kOutputs{0.9, 0.1, 0.6, 0.3};
// Records 12 and 13 share class 0, and 11 and 14 share class 1. These ties show whether a sort by
// target keeps the original order within a class.
const std::vector<double> kTargets{1, 0, 0, 1};
const std::vector<std::int32_t> kIds{11, 12, 13, 14};

// One row of the arrangement table. Ids and Targets list the whole arranged arrays, while Count
// says how many of their leading entries are drawn, so the arrays may be longer than Count.
struct ArrangeCase {
    const char* Name;
    long Chart;
    // The last record to draw, counted from 0. With four records, 999 draws 4, 2 draws 3 and -1
    // draws none.
    long LastCurveIndex;
    std::vector<std::int32_t> Ids; // in the order drawn
    std::vector<double> Targets;   // as drawn
    std::int32_t Count;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const ArrangeCase& c, std::ostream* os) { *os << c.Name; }

class ArrangeTest : public testing::TestWithParam<ArrangeCase> {};

// Sorting by both keys goes by target first and by output within a class: 12 (0.1) and 13 (0.6) of
// class 0, then 14 (0.3) and 11 (0.9) of class 1. Sorting by model ignores the class and gives 12,
// 14, 13, 11.
TEST_P(ArrangeTest, EachRightChartGetsItsRecordsInItsOrder)
{
    const ArrangeCase& t = GetParam();
    const CurveParameters p{0.5, false, 2, 1, 0, true};
    const RightChartData d = RunChartsPresenter::Arrange(t.Chart, t.LastCurveIndex, p, kOutputs, kTargets, kIds, false);
    EXPECT_EQ(d.Chart, t.Chart);
    EXPECT_EQ(d.Count, t.Count);
    EXPECT_EQ(d.Indexes, t.Ids);
    EXPECT_EQ(d.Targets, t.Targets);
    // The outputs move with their records.
    const std::map<std::int32_t, double> output{{11, 0.9}, {12, 0.1}, {13, 0.6}, {14, 0.3}};
    // Looks up each output by record ID, so a sort that moved the IDs but left the outputs behind
    // would fail here.
    for (std::size_t i = 0; i < d.Indexes.size(); ++i)
        EXPECT_EQ(d.Outputs[i], output.at(d.Indexes[i])) << i;
    EXPECT_EQ(d.Parameters.Threshold, 0.5);
    EXPECT_FALSE(d.TargetOnly);
}

// Sorts are stable and ascending; the binomial fits draw a target at the
// smallest output (0.1) or the largest (0.9).
INSTANTIATE_TEST_SUITE_P(
    Charts, ArrangeTest,
    testing::Values(ArrangeCase{"CurveFitting", c::kCurveFitting, 999, {11, 12, 13, 14}, {1, 0, 0, 1}, 4},
                    ArrangeCase{"TargetSorted", c::kTargetSortedFitting, 999, {12, 13, 11, 14}, {0, 0, 1, 1}, 4},
                    ArrangeCase{"ModelSorted", c::kModelSortedFitting, 999, {12, 14, 13, 11}, {0, 1, 0, 1}, 4},
                    // Only the drawn records are sorted.
                    ArrangeCase{"ModelSortedFirstTwo", c::kModelSortedFitting, 1, {12, 11, 13, 14}, {0, 1, 0, 1}, 2},
                    ArrangeCase{"Scatter", c::kScatterPlot, 999, {11, 12, 13, 14}, {1, 0, 0, 1}, 4},
                    ArrangeCase{"Roc", c::kRocCurve, 2, {11, 12, 13, 14}, {1, 0, 0, 1}, 3},
                    ArrangeCase{
                        "BinomialByTarget", c::kBinomialByTarget, 999, {12, 13, 11, 14}, {0.1, 0.1, 0.9, 0.9}, 4},
                    ArrangeCase{"BinomialByModel", c::kBinomialByModel, 999, {12, 14, 13, 11}, {0.1, 0.9, 0.1, 0.9}, 4},
                    ArrangeCase{"BinomialByBoth", c::kBinomialByBoth, 999, {12, 13, 14, 11}, {0.1, 0.1, 0.9, 0.9}, 4},
                    ArrangeCase{"NothingDrawn", c::kCurveFitting, -1, {}, {}, 0}),
    [](const testing::TestParamInfo<ArrangeCase>& info) { return std::string(info.param.Name); });

TEST(RunChartsPresenter, BinomialTargetPointsAreLabelledWithTheirRecordAndClass)
{
    // The chart draws targets at 0.1 or 0.9, so the class can no longer be read from the point's
    // height. The label therefore gives the record ID, the original class and the drawn value.
    const RightChartData d = RunChartsPresenter::Arrange(c::kBinomialByModel, 999, {}, kOutputs, kTargets, kIds, false);
    ASSERT_EQ(d.Labels.size(), 4u);
    EXPECT_EQ(d.Labels[0], QStringLiteral("Target, Record 12 (0: 0.1)"));
    EXPECT_EQ(d.Labels[1], QStringLiteral("Target, Record 14 (1: 0.9)"));
    // The targets alone (no model yet) stay as they are, without labels.
    const RightChartData alone =
        RunChartsPresenter::Arrange(c::kBinomialByModel, 999, {}, kTargets, kTargets, kIds, true);
    // Here the targets are passed as outputs too, so sorting by model orders them by class.
    EXPECT_TRUE(alone.TargetOnly);
    EXPECT_TRUE(alone.Labels.empty());
    EXPECT_EQ(alone.Targets, (std::vector<double>{0, 0, 1, 1}));
}

TEST(RunChartsPresenter, RecordsStopAtTheShortestArrayAndTargetModelFitAtFifty)
{
    // Three outputs for four targets: three records.
    const RightChartData shorter =
        RunChartsPresenter::Arrange(c::kCurveFitting, 999, {}, {0.9, 0.1, 0.6}, kTargets, kIds, false);
    // Count is the smallest of the array lengths and the last index plus one: 3 outputs win over 4
    // targets and over 1000.
    EXPECT_EQ(shorter.Count, 3);
    std::vector<double> many(80, 1.0);
    std::vector<std::int32_t> ids(80, 1);
    // Three limits meet here: 80 records, index 999 and the chart's own end at index 49, which
    // gives 50. With a last index of 19 that one is the tightest and gives 20. Stacked
    // distributions have no such cap and draw the 80.
    EXPECT_EQ(RunChartsPresenter::Arrange(c::kTargetModelFit, 999, {}, many, many, ids, false).Count, 50);
    EXPECT_EQ(RunChartsPresenter::Arrange(c::kTargetModelFit, 19, {}, many, many, ids, false).Count, 20);
    EXPECT_EQ(RunChartsPresenter::Arrange(c::kStackedDistributions, 999, {}, many, many, ids, false).Count, 80);
}

TEST(RunChartsPresenter, CurveParametersOfAModelsRecords)
{
    struct Case {
        std::vector<double> Targets;
        long Count;
        ConfusionMatrix Matrix;
        double Min, Max;
        // Counts the targets equal to TargetMax, not those equal to 1: in the row 2, 5, 5, 3 the
        // largest is 5 and occurs twice.
        long Ones;
        bool Inverted;
    };
    const Case cases[] = {
        // tp fn fp tn
        {{0, 1, 1, 0, 1}, 5, {3, 1, 1, 2}, 0, 1, 3, false},
        // Only the first four records count.
        {{0, 1, 1, 0, 1}, 4, {3, 1, 1, 2}, 0, 1, 2, false},
        // More wrong (fn + fp = 5) than right (tp + tn = 4): inverted.
        {{2, 5, 5, 3}, 4, {1, 2, 3, 3}, 2, 5, 2, true},
        {{}, 3, {0, 0, 0, 0}, 0, 0, 0, false},
    };
    for (const Case& t : cases) {
        // Count may exceed the number of targets, as in the last row with 3 records asked for and
        // none there. Minimum, maximum and Ones are then 0.
        const CurveParameters p = RunChartsPresenter::ParametersOf(t.Targets, t.Count, 0.25, t.Matrix);
        EXPECT_EQ(p.Threshold, 0.25);
        EXPECT_EQ(p.TargetMin, t.Min);
        EXPECT_EQ(p.TargetMax, t.Max);
        EXPECT_EQ(p.Ones, t.Ones);
        EXPECT_EQ(p.Inverted, t.Inverted);
        // Holds for the empty row too: Ready says that the parameters were worked out, not that
        // there are records.
        EXPECT_TRUE(p.Ready);
    }
}

TEST(RunChartsPresenter, LogicSynthesisRoundsLiveOutputsAtOneHalf)
{
    // The fields get different values, so that mixing up two of them, such as TargetMin and
    // TargetMax, makes a check fail.
    LiveSnapshot s;
    s.Threshold = 0.3;
    s.Inverted = true;
    s.Ones = 7;
    s.TargetMax = 4;
    s.TargetMin = 1;
    const CurveParameters logic = RunChartsPresenter::LiveParameters(s, categories::kLogicSynthesis);
    // The 0.3 of the snapshot is replaced for logic synthesis alone; classification keeps it
    // below.
    EXPECT_EQ(logic.Threshold, 0.5);
    const CurveParameters classes = RunChartsPresenter::LiveParameters(s, categories::kClassification);
    EXPECT_EQ(classes.Threshold, 0.3);
    EXPECT_TRUE(classes.Inverted);
    EXPECT_EQ(classes.Ones, 7);
    EXPECT_EQ(classes.TargetMax, 4);
    EXPECT_EQ(classes.TargetMin, 1);
}

TEST(RunChartsPresenter, VariableUsesCountEachNameOfAKnownInput)
{
    // "d2" twice; "d9" is past the three inputs; "x" is no variable.
    const std::vector<int> usage = RunChartsPresenter::UsageOf({"d0", "d2", "d2", "d9", "x"}, 3);
    // The number after the d is the input's position from 0, so with three inputs d0 to d2 count.
    // Unused inputs keep their place with a 0, which is why the middle entry is there.
    EXPECT_EQ(usage, (std::vector<int>{1, 0, 2}));
    // The first number is how many inputs are used at all, the second how often they are used
    // together: 1, 0, 2 gives 2 inputs and 3 uses.
    EXPECT_EQ(RunChartsPresenter::UsageCounts(usage), (std::pair<long, long>{2, 3}));
    EXPECT_EQ(RunChartsPresenter::UsageCounts(std::vector<int>{}), (std::pair<long, long>{0, 0}));
}

TEST(RunChartsPresenter, TheCurveChartsSetUpByChartAndCategory)
{
    // FixedYAxis has three states: fixed, not fixed, or empty when the setup says nothing about
    // the axis. EndAt is the last index to draw, which differs from the 99 passed in for
    // kTargetModelFit alone.
    struct Case {
        long Chart, Category;
        int Template;
        std::optional<bool> FixedYAxis;
        long EndAt;
        bool HideThreshold;
    };
    const long ff = categories::kFunctionFinding, cl = categories::kClassification, ls = categories::kLogicSynthesis;
    const Case cases[] = {
        {c::kCurveFitting, ff, 0, false, 99, false},    {c::kModelSortedFitting, ls, 3, true, 99, false},
        {c::kBinomialByTarget, cl, 0, true, 99, false}, {c::kBinomialByModel, cl, 1, true, 99, false},
        {c::kBinomialByModel, ls, 3, false, 99, true},  {c::kTargetModelFit, ls, 2, std::nullopt, 49, false},
        {c::kRocCurve, cl, 0, std::nullopt, 99, false},
    };
    for (const Case& t : cases) {
        // The same chart can be set up differently by category: kBinomialByModel has a fixed axis
        // and a threshold for classification, but a free axis and a hidden threshold for logic
        // synthesis.
        const CurveSetup s = RunChartsPresenter::SetupOf(t.Chart, t.Category, 99);
        EXPECT_EQ(s.Template, t.Template) << t.Chart;
        EXPECT_EQ(s.FixedYAxis, t.FixedYAxis) << t.Chart;
        EXPECT_EQ(s.EndAt, t.EndAt) << t.Chart;
        EXPECT_EQ(s.HideThreshold, t.HideThreshold) << t.Chart;
    }
}

// A chart presenter beside a run presenter without a run.
struct Charts {
    // Run has to be declared before Data: members are built in this order and Data is constructed
    // from Run. Data also sees a run that is given to Run later, which the fixture below relies
    // on.
    RunPresenter Run{std::make_shared<runnertest::ScriptedEngine>()};
    RunChartsPresenter Data{Run};
};

TEST(RunChartsPresenter, HiddenLeftChartsWaitForThePopulationUntilShownOrTheEnd)
{
    Charts charts;
    RunChartsPresenter& d = charts.Data;
    LiveSnapshot s;
    // Fitnesses and gene sizes are filled but AllSizes stays empty, so the two charts of program
    // sizes do not become due.
    s.AllFitnesses = {5, 6};
    s.GeneSizes = {3, 4};
    d.KeepPopulation(s);
    // The shown chart (sub-program sizes at first) is drawn at once.
    EXPECT_EQ(d.TakeDueCharts(false), (std::vector<long>{c::kSubProgramSizes}));
    // Taking a chart clears its due mark, so the same population is not drawn twice.
    EXPECT_TRUE(d.TakeDueCharts(false).empty());
    // The fitness distribution has been due since KeepPopulation. Showing it is enough to release
    // it, with no new data.
    d.ShowLeft(c::kFitnessDistribution);
    EXPECT_EQ(d.TakeDueCharts(false), (std::vector<long>{c::kFitnessDistribution}));
    // A stored "All Fitnesses" text replaces what the run left.
    d.KeepPopulation(s);
    // One stored text settles both charts of fitnesses: even with true, which also releases hidden
    // charts, the sub-program sizes are what remains.
    d.DropDue(k::kAllFitnessesChart);
    EXPECT_EQ(d.TakeDueCharts(true), (std::vector<long>{c::kSubProgramSizes}));
    // Dropping a due mark leaves the numbers themselves in place.
    EXPECT_EQ(d.KeptPopulation().Fitnesses, (std::vector<double>{5, 6}));
    // Sizes alone make both size charts due; the end draws all that are.
    LiveSnapshot sizes;
    sizes.AllSizes = {7};
    d.KeepPopulation(sizes);
    EXPECT_EQ(d.TakeDueCharts(true), (std::vector<long>{c::kAllSizes, c::kSizeDistribution}));
    d.KeepPopulation(s);
    // Clears the due marks as well as the kept numbers; otherwise the end of a run would draw
    // charts from an emptied population.
    d.ForgetPopulation();
    EXPECT_TRUE(d.TakeDueCharts(true).empty());
    EXPECT_TRUE(d.KeptPopulation().GeneSizes.empty());
}

TEST(RunChartsPresenter, ConfusionCellsKeepTheLastShownWhenPercentHasNothingToShare)
{
    Charts charts;
    RunChartsPresenter& d = charts.Data;
    EXPECT_EQ(d.ConfusionCells(std::nullopt), (QStringList{"--", "--", "--", "--"}));
    EXPECT_EQ(d.ConfusionCells(std::array<long, 4>{1, 2, 3, 4}), (QStringList{"1", "2", "3", "4"}));
    // Affects the cells worked out from here on, so the next call turns 1, 1, 1, 1 into shares of
    // 4.
    d.SetPercent(true);
    EXPECT_EQ(d.ConfusionCells(std::array<long, 4>{1, 1, 1, 1}), (QStringList{"25%", "25%", "25%", "25%"}));
    // Four zeros have no total to divide by, so the 25% cells of the call before are returned and
    // stay the shown ones.
    EXPECT_EQ(d.ConfusionCells(std::array<long, 4>{0, 0, 0, 0}), (QStringList{"25%", "25%", "25%", "25%"}));
    EXPECT_EQ(d.ConfusionShown(), (QStringList{"25%", "25%", "25%", "25%"}));
}

TEST(RunChartsPresenter, WithoutARunThereIsNothingToDraw)
{
    // Run has an engine but was never given a run, so each query has to answer with an empty
    // result instead of reaching for one.
    Charts charts;
    RunChartsPresenter& d = charts.Data;
    d.SelectRight(c::kCurveFitting);
    EXPECT_FALSE(d.TargetsOnly());
    EXPECT_FALSE(d.ModelCurve(false));
    EXPECT_FALSE(d.LastLive());
    EXPECT_FALSE(d.TapestryColumns());
    EXPECT_FALSE(d.ModelConfusion());
    EXPECT_FALSE(d.CurrentModel().HasModel);
    EXPECT_EQ(d.StoredSelections().Left, 0);
}

// The charts' texts as a widget would give them.
struct ChartTexts final : IRunCharts {
    void PrepareRun(long, double, long, bool) override {}
    void AddGeneration(double, double, double, double, double) override {}
    void ShowLive(const LiveSnapshot&) override {}
    // Puts the key into the text, so that a text read back from the run can be matched to the key
    // it was stored under.
    QString SaveState(const char* key) override { return QStringLiteral("text of ") + QLatin1String(key); }
    void RestoreState(const char*, const QString&) override {}
};

// Runs the presenter on a real sample file. The run is shared: models made by RunModel through a
// second presenter are seen by m_charts as well, because both work on m_sample.Run.
class RunChartsPresenterRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!m_sample.Exists())
            MRVN_SAMPLES_NOT_BUILT();
        m_sample.Open();
        m_charts.Run.SetRun(m_sample.Run);
        m_charts.Data.SetCategory(m_sample.Run->ProblemCategory());
    }
    // Reads the number stored in the run's parameters, with 0 as the default, and not the row
    // count of the loaded data set.
    long TrainingRecords() const
    {
        return foundation::RunHelper::GetParam(QLatin1String(k::kTrainSamples), m_sample.Run.get(), 0).toLongLong();
    }
    // A few generations of the real engine leave a current model.
    void RunModel()
    {
        // The presenter is local and gone when the helper returns; what the tests use afterwards
        // is the models it left in the run.
        RunPresenter run(RealEngine());
        run.SetRun(m_sample.Run);
        run.Inputs().Choose(stop::kGenerationNumber);
        run.Inputs().EditValue(QStringLiteral("3"));
        run.Start();
        // The check below needs the finished series, since the models come from it.
        run.WaitForSeries();
        ASSERT_TRUE(m_sample.Run->HasModels());
    }
    // Declared before m_charts and so destroyed after it, which keeps the sample in place while
    // the presenters are taken down.
    SampleRun m_sample{"BreastCancer.gep"};
    Charts m_charts;
};

TEST_F(RunChartsPresenterRunTest, SelectionsAndChartTextsAreStoredInTheRunAndReadBack)
{
    RunChartsPresenter& d = m_charts.Data;
    d.SelectLeft(c::kAllSizes);
    d.SelectRight(c::kTapestry);
    d.SetPercent(true);
    ChartTexts texts;
    // The first argument is the usage state as text; it comes back unchanged in Usage.
    d.StoreSelections(QStringLiteral("3"), texts);
    const RunChartsPresenter::Stored stored = d.StoredSelections();
    EXPECT_EQ(stored.Left, c::kAllSizes);
    EXPECT_EQ(stored.Right, c::kTapestry);
    EXPECT_TRUE(stored.Percent);
    EXPECT_EQ(stored.Usage, QStringLiteral("3"));
    // A run without models has no charts to restore.
    ASSERT_FALSE(m_sample.Run->HasModels());
    EXPECT_TRUE(stored.ChartTexts.empty());
    RunModel();
    // The live charts' texts come back; the sub-program sizes are the
    // current model's, drawn from it.
    d.StoreSelections(QStringLiteral("3"), texts);
    std::map<QString, QString> back;
    for (const auto& [key, text] : d.StoredSelections().ChartTexts)
        back[QLatin1String(key)] = text;
    // Has to come before the lookups below: operator[] on a map adds a missing key and would
    // change the size. For the same reason the absent key is tested with count.
    EXPECT_EQ(back.size(), 4u);
    EXPECT_EQ(back[QLatin1String(k::kRTData)], QStringLiteral("text of ") + QLatin1String(k::kRTData));
    EXPECT_EQ(back.count(QLatin1String(k::kSubProgLengths)), 0u);
}

TEST_F(RunChartsPresenterRunTest, WithoutAModelTheFitChartsShowTheTrainingTargets)
{
    RunChartsPresenter& d = m_charts.Data;
    d.SelectRight(c::kTargetSortedFitting);
    const auto targets = d.TargetsOnly();
    ASSERT_TRUE(targets);
    // At most 1000 records are drawn, so a larger training set is cut to its first 1000.
    const long records = std::min(TrainingRecords(), 1000L);
    EXPECT_EQ(targets->Count, records);
    EXPECT_TRUE(targets->TargetOnly);
    EXPECT_TRUE(std::is_sorted(targets->Targets.begin(), targets->Targets.end()));
    const auto training = m_sample.Run->GetDataset(IRun::kTraining);
    std::vector<double> expected;
    for (int row = 0; row < records; ++row)
        expected.push_back(training->GetItem(training->Columns() - 1, row));
    // The rows are cut before they are sorted, so the expected values are the first records in
    // order, not the smallest of the whole set.
    std::stable_sort(expected.begin(), expected.end());
    EXPECT_EQ(targets->Targets, expected);
    // With no model there are no outputs of its own, and the targets fill both arrays.
    EXPECT_EQ(targets->Outputs, expected);
    // The scatter, residual, ROC and classification scatter plots need a model.
    for (long chart : {c::kScatterPlot, c::kResidualsPlot, c::kRocCurve, c::kClScatterPlot}) {
        d.SelectRight(chart);
        EXPECT_FALSE(d.TargetsOnly()) << chart;
    }
}

TEST_F(RunChartsPresenterRunTest, TheCurrentModelsCurveIsItsSampleWithItsThreshold)
{
    RunModel();
    RunChartsPresenter& d = m_charts.Data;
    d.SelectRight(c::kCurveFitting);
    const auto curve = d.ModelCurve(false);
    ASSERT_TRUE(curve);
    const long records = std::min(TrainingRecords(), 1000L);
    EXPECT_EQ(d.LastCurveIndex(), records - 1);
    EXPECT_EQ(curve->Count, records);
    const auto model = m_sample.Run->Models()->CurrentModel();
    EXPECT_EQ(curve->Parameters.Threshold, model->RoundingThreshold());
    // Two classes: the smallest and largest target, and the records at the
    // largest counted.
    const auto [lo, hi] = std::minmax_element(curve->Targets.begin(), curve->Targets.end());
    EXPECT_EQ(curve->Parameters.TargetMin, *lo);
    EXPECT_EQ(curve->Parameters.TargetMax, *hi);
    // The count is taken over the curve's own targets, in line with ParametersOf, where Ones means
    // the records at the largest target.
    EXPECT_EQ(curve->Parameters.Ones, std::count(curve->Targets.begin(), curve->Targets.end(), *hi));
    // The record IDs of the training set, not places in it.
    const auto training = m_sample.Run->GetDataset(IRun::kTraining);
    std::set<std::int32_t> ids;
    for (int row = 0; row < training->Rows(); ++row)
        ids.insert(static_cast<std::int32_t>(training->GetRowOriginalIndex(row)));
    for (std::int32_t id : curve->Indexes)
        EXPECT_EQ(ids.count(id), 1u) << id;
    // The same records sorted by model.
    d.SelectRight(c::kModelSortedFitting);
    const auto sorted = d.ModelCurve(false);
    ASSERT_TRUE(sorted);
    // Checks the order up to Count, because records beyond the drawn ones are not sorted, as the
    // ModelSortedFirstTwo case shows.
    EXPECT_TRUE(std::is_sorted(sorted->Outputs.begin(), sorted->Outputs.begin() + sorted->Count));
    // The tapestry has a column per drawn record.
    EXPECT_EQ(d.TapestryColumns(), std::optional<long>(records));
    // The model's read-outs: its size is the sum of its genes'.
    const ModelReadout readout = d.CurrentModel();
    EXPECT_TRUE(readout.HasModel);
    EXPECT_EQ(readout.ProgramSize, model->ProgramSize());
    // ProgramSize is compared with the model directly, while TotalSize is added up here from the
    // genes' lengths.
    long total = 0;
    for (long s : model->SubProgLengths())
        total += s;
    EXPECT_EQ(readout.TotalSize, total);
    // One entry per input of the training set, so inputs the model does not use are present with a
    // 0.
    EXPECT_EQ(readout.Usage.size(), static_cast<std::size_t>(training->TerminalCount()));
    const ConfusionMatrix m = model->TrainingConfusionMatrix();
    // The order TP, FN, FP, TN is the one in which ConfusionCopyText lays out its rows: actual yes
    // first, then actual no.
    EXPECT_EQ(d.ModelConfusion(), (std::array<long, 4>{m.TP, m.FN, m.FP, m.TN}));
}

TEST_F(RunChartsPresenterRunTest, LiveDataIsKeptForARedrawInTheChartNowSelected)
{
    RunChartsPresenter& d = m_charts.Data;
    // Sets how many records may be drawn, which Live needs in order to arrange them.
    d.UpdateLastCurveIndex();
    d.SelectRight(c::kBinomialByTarget);
    LiveSnapshot s;
    s.Outputs = kOutputs;
    s.Targets = kTargets;
    s.Threshold = 0.4;
    s.TargetMax = 1;
    s.TargetMin = 0;
    s.Ones = 2;
    // No record IDs: the records are numbered from 1.
    const RightChartData live = d.Live(s);
    EXPECT_EQ(live.Indexes, (std::vector<std::int32_t>{2, 3, 1, 4}));
    EXPECT_EQ(live.Parameters.Threshold, 0.4);
    // Selecting another chart changes what LastLive returns without a new snapshot: it arranges
    // the kept one again, now by output (0.1, 0.3, 0.6, 0.9), hence 2, 4, 3, 1.
    d.SelectRight(c::kModelSortedFitting);
    const auto again = d.LastLive();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Indexes, (std::vector<std::int32_t>{2, 4, 3, 1}));
    // The classes are back to 0 and 1, although the binomial chart had moved them to 0.1 and 0.9.
    // The snapshot must therefore be kept as it arrived, not as it was last arranged.
    EXPECT_EQ(again->Targets, (std::vector<double>{0, 1, 0, 1}));
    d.ForgetLive();
    EXPECT_FALSE(d.LastLive());
}

} // namespace
