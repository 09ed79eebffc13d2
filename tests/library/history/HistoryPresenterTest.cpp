// The History panel's presenter on sample runs with a scripted tester: the
// test driver's action codes, stop, the display, the working statistic,
// keeping, deleting and renumbering models, the thresholds.
#include "tests/support/FileDigest.h"
#include "HistoryFixture.h"

#include "interfaces/IModelStats.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/IRunPersist.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/history/HistoryHelpers.h"
#include "library/history/ImportPresenter.h"
#include "library/runner/StatsCalculations.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/engine/RunUpgradeStats.h"
#include "tests/support/MissingSamples.h"

#include <QLocale>

#include <algorithm>
#include <map>

using namespace historytest;
using namespace history;
namespace keys = runfile::keys;

namespace {

// Statistics of model number k on data set d: fitness 100 d + k, every
// other element d + k / 100; element 23 (the threshold) 0.25 + k / 1000.
class FakeTester : public IModelBatchTester {
public:
    struct Pass {
        long DataSet;
        std::vector<long> Models; // model numbers in the order tested
    };
    bool TestModels(IRun&, long dataSet, const std::vector<std::shared_ptr<IModel>>& models,
                    const BatchCallbacks& callbacks) override
    {
        Pass pass{dataSet, {}};
        for (std::size_t i = 0; i < models.size(); ++i) {
            if (callbacks.StopRequested && callbacks.StopRequested()) {
                Passes.push_back(pass);
                return false;
            }
            const long k = models[i]->Index();
            pass.Models.push_back(k);
            std::vector<double> stats(runner::statid::kCount, dataSet + k / 100.0);
            stats[runner::statid::kFitness] = 100.0 * dataSet + k;
            stats[runner::statid::kCalcErrors] = ErrorsFor == k ? 3 : 0;
            stats[23] = 0.25 + k / 1000.0;
            if (callbacks.Progress)
                callbacks.Progress(static_cast<long long>(i + 1));
            if (callbacks.Done)
                callbacks.Done(i, stats, FailFor == k ? -1 : 0);
            if (StopAfter > 0 && static_cast<long>(i) + 1 == StopAfter && OnStop)
                OnStop();
        }
        Passes.push_back(pass);
        return true;
    }
    std::vector<Pass> Passes;
    long ErrorsFor = 0, FailFor = 0, StopAfter = 0;
    std::function<void()> OnStop;
};

class HistoryPresenterTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }

    bool Open(const char* file, int models)
    {
        if (!sample.Open(file, models))
            return false;
        presenter = std::make_unique<HistoryPresenter>(view);
        presenter->SetTester(&tester);
        presenter->Validate = [](IRun*) { return true; };
        presenter->Init(sample.Run);
        return true;
    }

    std::vector<long> RowNumbers() const
    {
        std::vector<long> numbers;
        for (const auto& row : presenter->Rows())
            numbers.push_back(row.Texts[0].toLong());
        return numbers;
    }

    SampleRun sample;
    RecordingView view;
    FakeTester tester;
    std::unique_ptr<HistoryPresenter> presenter;
};

#define OPEN_OR_SKIP(file, n)                                                                                          \
    if (!Open(file, n))                                                                                                \
        MRVN_SAMPLES_NOT_BUILT();

struct ActionCase {
    int Action;
    long First, Last;
    std::vector<FakeTester::Pass> Expected;
};

TEST_F(HistoryPresenterTest, ActionCodesTestTheirModelsOnTheirDataSets)
{
    OPEN_OR_SKIP("Diabetes.gep", 4);
    ASSERT_TRUE(presenter->HasTesting());
    // Model 2 is current; models 3 and 4 are "new" (testing fitness 0);
    // model 4 awaits its threshold.
    sample.Run->Models()->SetCurrentModel(sample.Run->Models()->Item(2));
    for (long k = 1; k <= 2; ++k) {
        auto m = sample.Run->Models()->Item(k);
        m->SetTestingFitness(5);
        m->SetTrainingWorkStats(0.5);
        m->SetTestingWorkStats(0.5);
    }
    for (long k = 1; k <= 3; ++k)
        sample.Run->Models()->Item(k)->SetRoundingThreshold(0.5);
    sample.Run->Models()->Item(4)->SetRoundingThreshold(IModel::kThresholdRecalculate);
    presenter->FillModelList();

    const ActionCase cases[] = {
        {testaction::kTestCurrent, 0, 0, {{2, {2}}}},
        {testaction::kTestAll, 0, 0, {{2, {1, 2, 3, 4}}}},
        {testaction::kRefreshAll, 0, 0, {{1, {1, 2, 3, 4}}, {2, {1, 2, 3, 4}}}},
        {testaction::kRefreshNew, 0, 0, {{1, {3, 4}}, {2, {3, 4}}}},
        {testaction::kTestNew, 0, 0, {{2, {3, 4}}}},
        {testaction::kRefreshCurrent, 0, 0, {{1, {2}}, {2, {2}}}},
        {testaction::kAwaitingThreshold, 1, 4, {{1, {4}}}},
        {testaction::kAwaitingThreshold, 1, 3, {{1, {}}}},
        {testaction::kRefreshRange, 2, 3, {{1, {2, 3}}, {2, {2, 3}}}},
        {testaction::kRefreshRange, 3, 2, {{1, {}}, {2, {}}}},
        {testaction::kTestRange, 3, 4, {{2, {3, 4}}}},
    };
    for (const auto& c : cases) {
        // Each case starts from the same marks: the tests store fitness.
        for (long k = 1; k <= 4; ++k) {
            auto m = sample.Run->Models()->Item(k);
            m->SetTestingFitness(k <= 2 ? 5 : 0);
            m->SetTrainingWorkStats(k <= 2 ? 0.5 : 0);
            m->SetTestingWorkStats(k <= 2 ? 0.5 : 0);
            m->SetSelected(false);
        }
        sample.Run->Models()->SetCurrentModel(sample.Run->Models()->Item(2));
        sample.Run->Models()->Item(2)->SetSelected(true);
        tester.Passes.clear();
        view.Events.clear();
        EXPECT_TRUE(presenter->TestAndRefresh(c.Action, c.First, c.Last)) << "action " << c.Action;
        std::vector<FakeTester::Pass> passes;
        for (const auto& p : tester.Passes)
            passes.push_back(p);
        // Passes with nothing to test never reach the tester.
        std::vector<FakeTester::Pass> expected;
        for (const auto& p : c.Expected)
            if (!p.Models.empty())
                expected.push_back(p);
        ASSERT_EQ(passes.size(), expected.size()) << "action " << c.Action;
        for (std::size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].DataSet, expected[i].DataSet) << "action " << c.Action;
            EXPECT_EQ(passes[i].Models, expected[i].Models) << "action " << c.Action;
        }
        EXPECT_EQ(view.Events, (std::vector<int>{historyevent::kBeforeTestingStarts, historyevent::kModelsChanged,
                                                 historyevent::kModelSelected, historyevent::kTestingFinishes}))
            << "action " << c.Action;
    }
}

TEST_F(HistoryPresenterTest, TestEndStoresTheStatistics)
{
    OPEN_OR_SKIP("Diabetes.gep", 3);
    presenter->SetWorkingStatistic(workstat::kMSE);
    tester.ErrorsFor = 2;
    tester.FailFor = 3;
    ASSERT_TRUE(presenter->TestAndRefresh(testaction::kRefreshAll));
    auto* history = sample.Run->Models();
    auto m1 = history->Item(1), m2 = history->Item(2), m3 = history->Item(3);
    EXPECT_EQ(m1->TrainingFitness(), 101);
    EXPECT_EQ(m1->TestingFitness(), 201);
    EXPECT_DOUBLE_EQ(m1->TrainingRSquare(), 1.01);
    EXPECT_DOUBLE_EQ(m1->TrainingWorkStats(), 1.01); // element 16, the MSE
    EXPECT_DOUBLE_EQ(m1->TestingWorkStats(), 2.01);
    EXPECT_TRUE(dynamic_cast<IModelStats&>(*m1).StatsCalculated(2));
    // Calculation errors: no accuracy and no working statistic on either set.
    EXPECT_EQ(m2->TrainingCalcError(), 3);
    EXPECT_EQ(m2->TrainingAccuracy(), -11111);
    EXPECT_EQ(m2->TrainingWorkStats(), -11111);
    EXPECT_EQ(m2->TestingWorkStats(), -11111);
    EXPECT_EQ(presenter->Rows()[1].Texts[6], QStringLiteral("--"));
    // An engine failure leaves markers, never figures of another data set.
    EXPECT_EQ(m3->TrainingFitness(), -11111);
    EXPECT_EQ(m3->TestingFitness(), -11111);
    EXPECT_FALSE(dynamic_cast<IModelStats&>(*m3).StatsCalculated(1));
    // The last model tested is current and checked.
    EXPECT_EQ(history->CurrentModel(), m3);
    EXPECT_TRUE(presenter->Rows()[2].Checked);
    EXPECT_TRUE(sample.Run->Changed());
    // The progress counts records of the pass's models.
    EXPECT_EQ(view.Counter, QStringLiteral(" processed records."));
    EXPECT_EQ(view.Titles.front(), QStringLiteral("Training: Refreshing Model 1"));
    EXPECT_TRUE(view.Titles.contains(QStringLiteral("Validation: Refreshing Model 3")));
}

TEST_F(HistoryPresenterTest, StopEndsThePassAndSkipsTheTestingPass)
{
    OPEN_OR_SKIP("Diabetes.gep", 4);
    tester.StopAfter = 2;
    tester.OnStop = [this] { view.StopNow = true; };
    EXPECT_FALSE(presenter->TestAndRefresh(testaction::kRefreshAll));
    ASSERT_EQ(tester.Passes.size(), 1u);
    EXPECT_EQ(tester.Passes[0].Models, (std::vector<long>{1, 2}));
    EXPECT_EQ(sample.Run->Models()->Item(2)->TrainingFitness(), 102);
    EXPECT_NE(sample.Run->Models()->Item(3)->TrainingFitness(), 103);
    EXPECT_EQ(view.Events.back(), historyevent::kTestingFinishes);
    EXPECT_FALSE(presenter->Busy());
}

// The engine gives the rates of the confusion matrix as fractions; the
// history keeps sensitivity, specificity and the predictive values in
// percent (as run files keep them), recall and precision as fractions, the
// error and the accuracy as the engine gives them (percentages); each shows
// as a percentage, and the run says that its rates are percentages.
TEST_F(HistoryPresenterTest, TestsKeepTheRatesOfTheConfusionMatrixInPercent)
{
    OPEN_OR_SKIP("BreastCancer.gep", 2);
    class RatesTester : public IModelBatchTester {
    public:
        bool TestModels(IRun&, long, const std::vector<std::shared_ptr<IModel>>& models,
                        const BatchCallbacks& callbacks) override
        {
            std::vector<double> stats(runner::statid::kCount, 0.0);
            stats[workstat::kAccuracy] = 70;
            stats[workstat::kError] = 30;
            stats[workstat::kSensitivity] = 0.75;
            stats[workstat::kSpecificity] = 0.6;
            stats[workstat::kPPV] = 0.968421;
            stats[workstat::kNPV] = 0.8;
            stats[workstat::kRecall] = 0.75;
            stats[workstat::kPrecision] = 0.6;
            for (std::size_t i = 0; i < models.size(); ++i)
                callbacks.Done(i, stats, 0);
            return true;
        }
    } rates;
    presenter->SetTester(&rates);
    const struct {
        long Code;
        double Kept;
        const char* Shown;
    } cases[] = {
        {workstat::kSensitivity, 75, "75.00%"}, {workstat::kSpecificity, 60, "60.00%"},
        {workstat::kPPV, 96.8421, "96.84%"},    {workstat::kNPV, 80, "80.00%"},
        {workstat::kError, 30, "30.00%"},       {workstat::kRecall, 0.75, "75.00%"},
        {workstat::kPrecision, 0.6, "60.00%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        presenter->ChangeWorkingStatistic(c.Code);
        ASSERT_TRUE(presenter->TestAndRefresh(testaction::kRefreshAll));
        for (const auto& model : sample.Run->Models()->Items()) {
            EXPECT_DOUBLE_EQ(model->TrainingWorkStats(), c.Kept);
            EXPECT_DOUBLE_EQ(model->TestingWorkStats(), c.Kept);
        }
        for (const auto& row : presenter->Rows()) {
            EXPECT_EQ(row.Texts[6].toStdString(), c.Shown);
            EXPECT_EQ(row.Texts[7].toStdString(), c.Shown);
        }
    }
    EXPECT_EQ(
        foundation::RunHelper::GetParam(QString::fromLatin1(keys::kRatesInPercent), sample.Run.get(), 0).toLongLong(),
        1);
}

// What a panel keeps of a working statistic it computed (History's tests and
// the Results panel's): the rates of the confusion matrix in percent, with the
// run marked as keeping them so; other codes and the mark of a figure not
// computed as they came.
TEST_F(HistoryPresenterTest, AComputedWorkingStatisticIsKeptAsTheHistoryKeepsIt)
{
    OPEN_OR_SKIP("BreastCancer.gep", 1);
    const struct {
        long Code;
        double Computed, Kept;
    } cases[] = {
        {workstat::kSensitivity, 0.968421, 96.8421}, {workstat::kNPV, 0.5, 50},    {workstat::kPPV, -11111, -11111},
        {workstat::kRecall, 0.75, 0.75},             {workstat::kAccuracy, 97, 97},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(history::HistoryHelpers::WorkStatAsStored(*sample.Run, c.Code, c.Computed), c.Kept)
            << "code " << c.Code;
    EXPECT_EQ(
        foundation::RunHelper::GetParam(QString::fromLatin1(keys::kRatesInPercent), sample.Run.get(), 0).toLongLong(),
        1);
}

// The records of the run are read before the first model is tested: the
// wait form's bar covers the reading and the tests, moves while the records
// are read, never goes back and ends full; its counter line tells the
// records read, then the records processed.
TEST_F(HistoryPresenterTest, TheBarMovesWhileTheRecordsAreReadAndEndsFull)
{
    OPEN_OR_SKIP("Diabetes.gep", 3);
    const long long training =
        foundation::RunHelper::GetParam(QString::fromLatin1(keys::kTrainSamples), sample.Run.get(), 0).toLongLong();
    const long long validation =
        foundation::RunHelper::GetParam(QString::fromLatin1(keys::kTestSamples), sample.Run.get(), 0).toLongLong();
    ASSERT_GT(training, 0);
    ASSERT_GT(validation, 0);
    const long long toRead = training + validation;
    class ReadingTester : public IModelBatchTester {
    public:
        explicit ReadingTester(long long toRead, long long perModel) : m_toRead(toRead), m_perModel(perModel) {}
        bool TestModels(IRun&, long, const std::vector<std::shared_ptr<IModel>>& models,
                        const BatchCallbacks& callbacks) override
        {
            for (const long long read : {0LL, m_toRead / 3, m_toRead})
                callbacks.Reading(read);
            std::vector<double> stats(runner::statid::kCount, 0.5);
            for (std::size_t i = 0; i < models.size(); ++i) {
                callbacks.Progress(static_cast<long long>(i + 1) * m_perModel);
                callbacks.Done(i, stats, 0);
            }
            return true;
        }

    private:
        long long m_toRead, m_perModel;
    } reading(toRead, validation);
    presenter->SetTester(&reading);
    ASSERT_TRUE(presenter->TestAndRefresh(testaction::kTestAll));

    ASSERT_GE(view.Bar.size(), 6u);
    EXPECT_TRUE(std::is_sorted(view.Bar.begin(), view.Bar.end()));
    EXPECT_EQ(view.Bar.front(), 0);
    // A third of the records read: the bar has moved, and the tests are
    // still before it.
    EXPECT_GT(view.Bar[1], 0);
    EXPECT_LT(view.Bar[1], view.Bar[2]);
    EXPECT_LT(view.Bar[2], view.Maximum);
    EXPECT_EQ(view.Bar.back(), view.Maximum);
    EXPECT_EQ(view.CounterLines.front(), QStringLiteral("0 records read."));
    EXPECT_EQ(view.CounterLines[2], QString::number(toRead) + QStringLiteral(" records read."));
    EXPECT_EQ(view.CounterLines.back(), QString::number(3 * validation) + QStringLiteral(" processed records."));
}

// Before the records are read, their memory is taken (a while on a large
// run): the bar moves while it is taken, its counter line still telling no
// record read, and goes on from there with the records read.
TEST_F(HistoryPresenterTest, TheBarMovesWhileTheMemoryForTheRecordsIsTaken)
{
    OPEN_OR_SKIP("Diabetes.gep", 2);
    class TakingTester : public IModelBatchTester {
    public:
        bool TestModels(IRun& run, long, const std::vector<std::shared_ptr<IModel>>& models,
                        const BatchCallbacks& callbacks) override
        {
            const long long records = run.GetDataset(IRun::kTraining)->Rows()
                                      + (run.GetDataset(IRun::kValidation) ? run.GetDataset(IRun::kValidation)->Rows() : 0);
            for (const long long taken : {0LL, records / 4, records / 2, records})
                callbacks.Taking(taken);
            for (const long long read : {records / 2, records})
                callbacks.Reading(read);
            std::vector<double> stats(runner::statid::kCount, 0.5);
            // Test All tests on the validation records.
            const long long tested = run.GetDataset(IRun::kValidation)->Rows();
            for (std::size_t i = 0; i < models.size(); ++i) {
                callbacks.Progress(static_cast<long long>(i + 1) * tested);
                callbacks.Done(i, stats, 0);
            }
            return true;
        }
    } taking;
    presenter->SetTester(&taking);
    ASSERT_TRUE(presenter->TestAndRefresh(testaction::kTestAll));
    ASSERT_GE(view.Bar.size(), 6u);
    EXPECT_TRUE(std::is_sorted(view.Bar.begin(), view.Bar.end()));
    // Each quarter of the memory taken moves the bar, before any record is read.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_GT(view.Bar[i], view.Bar[i - 1]) << i;
        EXPECT_EQ(view.CounterLines[i], QStringLiteral("0 records read.")) << i;
    }
    EXPECT_GT(view.Bar[4], view.Bar[3]);
    EXPECT_EQ(view.Bar.back(), view.Maximum);
}

// Each model is made current for its test. Stopped, the operation puts
// back the model the user had chosen, checked in the list, and the run's
// changed mark as it was; the figures of the models tested before the stop
// stay. Run to its end, the last model tested is current.
TEST_F(HistoryPresenterTest, AStoppedTestOrRefreshKeepsTheUsersModelAndTheChangedMark)
{
    OPEN_OR_SKIP("Diabetes.gep", 4);
    struct Case {
        const char* Name;
        int Action;
        bool StopAtOnce;
        long StopAfter; // 0: not stopped on the way
        bool ChangedBefore;
        long CurrentAfter; // the model number current afterwards
    };
    const Case cases[] = {
        {"Test All stopped after two models", testaction::kTestAll, false, 2, false, 3},
        {"Test All stopped after two models, run changed", testaction::kTestAll, false, 2, true, 3},
        {"Test All stopped before its first model", testaction::kTestAll, true, 0, false, 3},
        {"Refresh All stopped after one model", testaction::kRefreshAll, false, 1, false, 3},
        {"Test All to its end", testaction::kTestAll, false, 0, false, 4},
    };
    auto* history = sample.Run->Models();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (long k = 1; k <= 4; ++k)
            history->Item(k)->SetTestingFitness(-5);
        history->SetCurrentModel(history->Item(3));
        presenter->FillModelList();
        sample.Run->SetChanged(c.ChangedBefore);
        view.StopNow = c.StopAtOnce;
        tester.StopAfter = c.StopAfter;
        tester.OnStop = [this] { view.StopNow = true; };
        const bool toTheEnd = !c.StopAtOnce && c.StopAfter == 0;
        EXPECT_EQ(presenter->TestAndRefresh(c.Action), toTheEnd);
        EXPECT_EQ(history->CurrentModel()->Index(), c.CurrentAfter);
        for (long k = 1; k <= 4; ++k)
            EXPECT_EQ(history->Item(k)->Selected(), k == c.CurrentAfter) << "model " << k;
        std::vector<long> checked;
        for (const auto& row : presenter->Rows())
            if (row.Checked)
                checked.push_back(row.Texts[0].toLong());
        EXPECT_EQ(checked, (std::vector<long>{c.CurrentAfter}));
        EXPECT_EQ(sample.Run->Changed(), toTheEnd || c.ChangedBefore);
        // The models tested before the stop keep their new figures.
        const long tested = c.StopAtOnce ? 0 : (c.StopAfter > 0 ? c.StopAfter : 4);
        for (long k = 1; k <= 4; ++k) {
            const bool hasFigures = c.Action == testaction::kTestAll ? history->Item(k)->TestingFitness() != -5
                                                                     : history->Item(k)->TrainingFitness() == 100 + k;
            EXPECT_EQ(hasFigures, k <= tested) << "model " << k;
        }
    }
}

// The run is saved before a pass, which on a large run takes a while: the
// wait form shows from the click, before that save and before the pass takes
// it over; a Stop clicked on it while the run is saved stops the pass
// before its first model (the save stands).
TEST_F(HistoryPresenterTest, TheWaitFormShowsBeforeTheSaveThatPrecedesThePass)
{
    OPEN_OR_SKIP("Diabetes.gep", 4);
    auto* history = sample.Run->Models();
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped while the run is saved" : "to its end");
        // A figure the working file does not hold yet: the save writes it.
        history->Item(2)->SetTestingFitness(-5);
        const QByteArray fileBefore = testsupport::FileDigest(sample.Run->Path());
        tester.Passes.clear();
        view.Titles.clear();
        view.SaveWaits = 0;
        view.StopNow = false;
        QByteArray fileWhenShown;
        bool beforeThePass = false;
        view.OnSaveWait = [&] {
            fileWhenShown = testsupport::FileDigest(sample.Run->Path());
            beforeThePass = view.Titles.isEmpty() && tester.Passes.empty();
            view.StopNow = stop;
        };
        EXPECT_EQ(presenter->TestAndRefresh(testaction::kTestAll), !stop);
        EXPECT_EQ(view.SaveWaits, 1);
        EXPECT_EQ(fileWhenShown, fileBefore) << "the form showed only after the save";
        EXPECT_NE(testsupport::FileDigest(sample.Run->Path()), fileBefore) << "the run was not saved";
        EXPECT_TRUE(beforeThePass);
        EXPECT_FALSE(view.Titles.isEmpty()) << "the pass did not take the form over";
        if (stop) {
            EXPECT_EQ(history->Item(2)->TestingFitness(), -5) << "a model was tested after the Stop";
        } else {
            EXPECT_NE(history->Item(2)->TestingFitness(), -5);
        }
    }
    view.OnSaveWait = nullptr;
}

// The other panels hear of new figures only when a model got some: a pass
// stopped before its first model tells them nothing (the Run panel would
// test the current model again to draw its curve).
TEST_F(HistoryPresenterTest, APassStoppedBeforeItsFirstModelTellsTheOtherPanelsNothing)
{
    OPEN_OR_SKIP("Diabetes.gep", 4);
    struct Case {
        const char* Name;
        bool StopAtOnce;
        long StopAfter; // 0: not stopped on the way
        bool Told;
    };
    const Case cases[] = {
        {"stopped before the first model", true, 0, false},
        {"stopped after two models", false, 2, true},
        {"to its end", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        view.Events.clear();
        view.StopNow = c.StopAtOnce;
        tester.StopAfter = c.StopAfter;
        tester.OnStop = [this] { view.StopNow = true; };
        EXPECT_EQ(presenter->TestAndRefresh(testaction::kTestAll), !c.StopAtOnce && c.StopAfter == 0);
        const auto told = [&](int event) {
            return std::find(view.Events.begin(), view.Events.end(), event) != view.Events.end();
        };
        EXPECT_EQ(told(historyevent::kModelsChanged), c.Told);
        EXPECT_EQ(told(historyevent::kModelSelected), c.Told);
        EXPECT_EQ(view.Events.back(), historyevent::kTestingFinishes);
        EXPECT_FALSE(presenter->Busy());
    }
}

// The models an import brought are tested when its dialog closes; a Stop
// of those tests takes the import back: the run holds the models, numbers
// and current model it had, the working file holds them too, the list shows
// what it showed. Run to its end, the import stays.
TEST_F(HistoryPresenterTest, AStoppedImportIsTakenBack)
{
    OPEN_OR_SKIP("Diabetes.gep", 3);
    struct Case {
        const char* Name;
        bool StopAtOnce;
        long StopAfter; // 0: not stopped on the way
    };
    const Case cases[] = {
        {"stopped before the first model", true, 0},
        {"stopped after a model", false, 1},
        {"to its end", false, 0},
    };
    const QString file = sample.MakeImportFile("Diabetes.gep", 2, 1);
    ASSERT_FALSE(file.isEmpty());
    class Quiet final : public IImportView {
    public:
        void PromptInfo(const QString& message) override { ADD_FAILURE() << message.toStdString(); }
    } importView;
    auto* persist = dynamic_cast<IRunPersist*>(sample.Run.get());
    ASSERT_TRUE(foundation::InterfaceHelpers::SaveRun(persist, sample.Run->Path(),
                                                      foundation::InterfaceHelpers::SaveAfterEngine));
    const auto fileIds = [&] {
        std::vector<long> ids;
        for (const auto& m : runfile::RunFileReader(sample.Run->Path().toStdString()).ReadModels(false))
            ids.push_back(long(m.Id));
        return ids;
    };
    const auto heldIds = [&] {
        std::vector<long> ids;
        for (const auto& m : sample.Run->Models()->Items())
            ids.push_back(long(m->ModelId()));
        return ids;
    };
    const auto rowTexts = [&] {
        std::vector<std::array<QString, kColumnCount>> texts;
        for (const auto& row : presenter->Rows())
            texts.push_back(row.Texts);
        return texts;
    };
    // Numbers the import renumbers: not those it would give.
    for (long k = 1; k <= 3; ++k)
        sample.Run->Models()->Item(k)->SetIndex(10 * k);
    presenter->FillModelList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto models = sample.Run->Models()->Items();
        std::vector<long> numbers;
        for (const auto& m : models)
            numbers.push_back(m->Index());
        const auto current = sample.Run->Models()->CurrentModel();
        sample.Run->SetChanged(false);
        const auto rows = rowTexts();
        const auto ids = fileIds();
        ASSERT_EQ(ids, heldIds());

        presenter->BeforeImport();
        ImportPresenter import(importView, sample.Run);
        ASSERT_TRUE(import.Init(file));
        import.ImportModels(nullptr);
        ASSERT_EQ(import.ImportedCount(), 2);
        view.StopNow = c.StopAtOnce;
        tester.StopAfter = c.StopAfter;
        tester.OnStop = [this] { view.StopNow = true; };
        const bool completed = presenter->AfterImport(import.ImportedCount(), import.NeedsRoundingThresholdRecalc(),
                                                      import.ImportedModelsProblemCategory());
        view.StopNow = false;
        tester.StopAfter = 0;
        const bool stopped = c.StopAtOnce || c.StopAfter > 0;
        EXPECT_EQ(completed, !stopped);
        EXPECT_TRUE(view.Warnings.isEmpty()) << view.Warnings.join(QStringLiteral("; ")).toStdString();
        if (stopped) {
            EXPECT_EQ(sample.Run->Models()->Items(), models);
            std::vector<long> after;
            for (const auto& m : sample.Run->Models()->Items())
                after.push_back(m->Index());
            EXPECT_EQ(after, numbers) << "the numbers the models had";
            EXPECT_EQ(sample.Run->Models()->CurrentModel(), current);
            EXPECT_FALSE(sample.Run->Changed());
            EXPECT_EQ(rowTexts(), rows) << "the list shows other rows";
            EXPECT_EQ(fileIds(), ids) << "the working file holds other models";
        } else {
            EXPECT_EQ(sample.Run->Models()->Count(), long(models.size()) + 2);
            EXPECT_EQ(fileIds(), heldIds());
            EXPECT_EQ(presenter->Rows().size(), models.size() + 2);
        }
    }
}

TEST_F(HistoryPresenterTest, RefusedChecksChangeNothing)
{
    OPEN_OR_SKIP("Diabetes.gep", 2);
    presenter->Validate = [](IRun*) { return false; };
    EXPECT_FALSE(presenter->TestAndRefresh(testaction::kRefreshAll));
    EXPECT_TRUE(tester.Passes.empty());
    EXPECT_TRUE(view.Events.empty());
    EXPECT_FALSE(presenter->Busy());
}

TEST_F(HistoryPresenterTest, SuspendedEventsStartNoTest)
{
    OPEN_OR_SKIP("Diabetes.gep", 2);
    presenter->SetSuspendEvents(true);
    presenter->SetSuspendEvents(true);
    presenter->SetSuspendEvents(false);
    EXPECT_FALSE(presenter->TestAndRefresh(testaction::kTestAll));
    presenter->SetSuspendEvents(false);
    presenter->SetSuspendEvents(false); // never below zero
    EXPECT_FALSE(presenter->SuspendEvents());
    EXPECT_TRUE(presenter->TestAndRefresh(testaction::kTestAll));
}

TEST_F(HistoryPresenterTest, RowsColoursAndSummary)
{
    OPEN_OR_SKIP("Diabetes.gep", 4);
    auto* history = sample.Run->Models();
    const double training[] = {0.5, 0.9, 0.9, -1};
    const double fitness[] = {10, 30, 30, -11111};
    for (long k = 1; k <= 4; ++k) {
        auto m = history->Item(k);
        m->SetTrainingRSquare(training[k - 1]);
        m->SetTestingRSquare(0.1 * k);
        m->SetTrainingFitness(fitness[k - 1]);
        m->SetTestingFitness(k);
    }
    presenter->FillModelList();
    const auto& rows = presenter->Rows();
    ASSERT_EQ(rows.size(), 4u);
    // Runs 1, 1, 2, 2: black, black, red-brown, red-brown.
    EXPECT_EQ(rows[0].Color, rowcolor::kBlack);
    EXPECT_EQ(rows[1].Color, rowcolor::kBlack);
    EXPECT_EQ(rows[2].Color, rowcolor::kAlternate);
    EXPECT_EQ(rows[3].Color, rowcolor::kAlternate);
    EXPECT_EQ(rows[3].Texts[4], QStringLiteral("--"));
    const auto& s = presenter->Summary();
    EXPECT_EQ(s.BestFitness[0], QStringLiteral(" Model 3: 30")); // ties to the later row
    EXPECT_EQ(s.BestWorkStat[0], QStringLiteral(" Model 3: 0.9"));
    EXPECT_EQ(s.AvgFitness[0], QStringLiteral(" 23.3333333333333"));
    EXPECT_EQ(s.AvgWorkStat[0], QStringLiteral(" 0.766666666666667"));
    EXPECT_EQ(s.CapBestWorkStat, QStringLiteral("Best R-square:"));
    EXPECT_EQ(presenter->Headers()[7], QStringLiteral("Validation R-square"));
    EXPECT_TRUE(presenter->ButtonEnabled(testaction::kTestAll));

    const QString summary = presenter->SummaryText();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("\tTraining\tValidation\r\nBest Fitness:\t Model 3: 30\t")));
    EXPECT_EQ(summary.count(QStringLiteral("\r\n")), 4);
    EXPECT_FALSE(summary.endsWith(QStringLiteral("\r\n")));
    const QString all = presenter->ListText(nullptr);
    EXPECT_TRUE(all.startsWith(QStringLiteral("Model\tHistory\tGeneration\tProgram Size\tTraining Fitness")));
    EXPECT_EQ(all.count(QStringLiteral("\r\n")), 4);
    const std::vector<long> two{2};
    EXPECT_EQ(presenter->ListText(&two).count(QStringLiteral("\r\n")), 1);
}

// The list shows each figure in the general form (15 significant digits,
// exponent form with "E" for small values), the texts the copies give too;
// a click on a column sorts by the models' values.
TEST_F(HistoryPresenterTest, FiguresShowTheGeneralFormAndSortingGoesByTheValues)
{
    OPEN_OR_SKIP("Diabetes.gep", 3);
    auto* history = sample.Run->Models();
    const double fitness[] = {16.2648926488334, 16.2648926488339, 15.3377060369235};
    for (long k = 1; k <= 3; ++k) {
        auto m = history->Item(k);
        m->SetTrainingFitness(fitness[k - 1]);
        m->SetTestingFitness(fitness[k - 1] - 1);
        m->SetTrainingRSquare(0.501656125659714);
        m->SetTestingRSquare(3.01875e-05);
    }
    presenter->FillModelList();
    const auto& rows = presenter->Rows();
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        int Column;
        const char* Text;
    } cells[] = {
        {0, "1"}, {4, "16.2648926488334"}, {5, "15.2648926488334"}, {6, "0.501656125659714"}, {7, "3.01875E-05"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(rows[0].Texts[std::size_t(c.Column)], QLatin1String(c.Text)) << c.Column;
    EXPECT_EQ(presenter->Summary().BestFitness[0], QStringLiteral(" Model 2: 16.2648926488339"));
    EXPECT_EQ(presenter->Summary().BestWorkStat[1], QStringLiteral(" Model 3: 3.01875E-05")); // the last of equals
    EXPECT_TRUE(presenter->ListText(nullptr).contains(QStringLiteral("\t16.2648926488339\t")));
    EXPECT_TRUE(presenter->SummaryText().contains(QStringLiteral(" Model 2: 16.2648926488339")));

    presenter->ColumnClicked(4); // training fitness, descending first
    EXPECT_EQ(RowNumbers(), (std::vector<long>{2, 1, 3}));
    presenter->ColumnClicked(4);
    EXPECT_EQ(RowNumbers(), (std::vector<long>{3, 1, 2}));
}

TEST_F(HistoryPresenterTest, EveryWorkStatisticMarkerGivesErrorAverages)
{
    OPEN_OR_SKIP("Diabetes.gep", 2);
    for (const auto& m : sample.Run->Models()->Items()) {
        m->SetTrainingRSquare(-1);
        m->SetTrainingFitness(5);
    }
    presenter->FillModelList();
    EXPECT_EQ(presenter->Summary().AvgWorkStat[0], QStringLiteral(" ERROR"));
    EXPECT_EQ(presenter->Summary().BestWorkStat[0], QStringLiteral(" UNDEFINED"));
}

TEST_F(HistoryPresenterTest, RunWithoutValidationData)
{
    OPEN_OR_SKIP("Multiplexer6.gep", 2);
    if (presenter->HasTesting())
        GTEST_SKIP() << "this sample has validation data";
    EXPECT_FALSE(presenter->ButtonEnabled(testaction::kTestAll));
    EXPECT_TRUE(presenter->ButtonEnabled(testaction::kRefreshAll));
    EXPECT_EQ(presenter->Rows()[0].Texts[5], QStringLiteral("--"));
    EXPECT_EQ(presenter->Summary().BestFitness[1], QStringLiteral(" --"));
    ASSERT_TRUE(presenter->TestAndRefresh(testaction::kRefreshAll));
    ASSERT_EQ(tester.Passes.size(), 1u);
    EXPECT_EQ(tester.Passes[0].DataSet, 1);
}

TEST_F(HistoryPresenterTest, ColumnClicksAlternateDirections)
{
    OPEN_OR_SKIP("Diabetes.gep", 3);
    presenter->ColumnClicked(2); // generation, descending first
    EXPECT_EQ(RowNumbers(), (std::vector<long>{3, 2, 1}));
    presenter->ColumnClicked(0); // then ascending, whatever the column
    EXPECT_EQ(RowNumbers(), (std::vector<long>{1, 2, 3}));
    presenter->ColumnClicked(0);
    EXPECT_EQ(RowNumbers(), (std::vector<long>{3, 2, 1}));
}

TEST_F(HistoryPresenterTest, CheckingARowMakesItsModelCurrent)
{
    OPEN_OR_SKIP("Diabetes.gep", 3);
    presenter->ColumnClicked(0); // 3, 2, 1
    view.Events.clear();
    presenter->ItemChecked(3);
    EXPECT_EQ(sample.Run->Models()->CurrentModel()->Index(), 1);
    EXPECT_TRUE(presenter->Rows()[2].Checked);
    EXPECT_FALSE(presenter->Rows()[0].Checked);
    EXPECT_EQ(view.Events, (std::vector<int>{historyevent::kModelSelected, historyevent::kCurrentModelChanged}));
}

TEST_F(HistoryPresenterTest, WorkingStatisticChange)
{
    OPEN_OR_SKIP("Diabetes.gep", 2);
    EXPECT_EQ(presenter->WorkingStatistic(), workstat::kRSquare);
    auto m = sample.Run->Models()->Item(1);
    m->SetTrainingCorrelationCoefficient(0.8);
    const int refreshes = view.Refreshes;
    presenter->ChangeWorkingStatistic(workstat::kRSquare); // the same code: nothing
    EXPECT_EQ(view.Refreshes, refreshes);
    presenter->ChangeWorkingStatistic(workstat::kCorrelation);
    EXPECT_EQ(m->TrainingWorkStats(), 0.8);
    EXPECT_EQ(presenter->Headers()[6], QStringLiteral("Training Correlation Coefficient"));
    EXPECT_EQ(presenter->Summary().CapBestWorkStat, QStringLiteral("Best Correl:"));
    presenter->ChangeWorkingStatistic(workstat::kMSE);
    EXPECT_EQ(m->TrainingWorkStats(), 0);
    EXPECT_EQ(
        foundation::RunHelper::GetParam(QString::fromLatin1(keys::kWorkingStatistic), sample.Run.get(), 0).toLongLong(),
        foundation::RunHelper::HasParam(QString::fromLatin1(keys::kWorkingStatistic), sample.Run.get()) ? workstat::kMSE
                                                                                                        : 0);
}

// A logistic-regression run shows the working statistic it holds: R-square
// for a run made (or upgraded) with it, as the new-run writer and the upgrade
// of older runs store it; Accuracy, its category's default, for a run
// without the parameter; and any statistic the user chose.
TEST_F(HistoryPresenterTest, LogisticRegressionShowsTheWorkingStatisticTheRunHolds)
{
    OPEN_OR_SKIP("BreastCancerLogistic.gep", 2);
    const QString key = QString::fromLatin1(keys::kWorkingStatistic);
    ASSERT_EQ(foundation::RunHelper::GetParam(key, sample.Run.get(), 0).toLongLong(), workstat::kRSquare);
    auto* history = sample.Run->Models();
    for (long k = 1; k <= 2; ++k) {
        auto m = history->Item(k);
        m->SetTrainingRSquare(0.1 * double(k));
        m->SetTestingRSquare(0.05 * double(k));
        m->SetTrainingAccuracy(80 + k);
        m->SetTestingAccuracy(70 + k);
    }
    struct Case {
        const char* Name;
        long Stored; // 0: no parameter
        long Shown;
        const char* Header;
        const char* Caption;
        const char* Best;
    };
    const Case cases[] = {
        {"stored R-square", workstat::kRSquare, workstat::kRSquare, "Training R-square",
         "Best R-square:", " Model 2: 0.2"},
        {"stored Accuracy", workstat::kAccuracy, workstat::kAccuracy, "Training Accuracy",
         "Best Accuracy:", " Model 2: 82%"},
        {"no parameter", 0, workstat::kAccuracy, "Training Accuracy", "Best Accuracy:", " Model 2: 82%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Stored == 0)
            sample.Run->Parameters()->Remove(key);
        else
            foundation::RunHelper::SetParam(key, QVariant::fromValue(c.Stored), sample.Run.get());
        HistoryPresenter fresh(view);
        fresh.SetTester(&tester);
        fresh.Init(sample.Run);
        EXPECT_EQ(fresh.WorkingStatistic(), c.Shown);
        EXPECT_EQ(fresh.Headers()[6].toStdString(), c.Header);
        EXPECT_EQ(fresh.Summary().CapBestWorkStat.toStdString(), c.Caption);
        EXPECT_EQ(fresh.Summary().BestWorkStat[0].toStdString(), c.Best);
        ASSERT_EQ(fresh.Rows().size(), 2u);
        EXPECT_EQ(history->Item(1)->TrainingWorkStats(),
                  c.Shown == workstat::kRSquare ? history->Item(1)->TrainingRSquare() : 81.0);
    }
}

TEST_F(HistoryPresenterTest, KeepingAndDeletingModels)
{
    OPEN_OR_SKIP("Diabetes.gep", 5);
    presenter->DeleteSelectedModels({1, 2});
    EXPECT_EQ(RowNumbers(), (std::vector<long>{3, 4, 5}));
    EXPECT_EQ(view.Events.back(), historyevent::kModelSelected);
    presenter->KeepSelectedModels({1, 2, 3}); // every row: nothing
    EXPECT_EQ(sample.Run->Models()->Count(), 3);
    presenter->KeepSelectedModels({2});
    EXPECT_EQ(RowNumbers(), (std::vector<long>{4}));
    presenter->KeepActiveModel(); // one model: nothing
    EXPECT_EQ(sample.Run->Models()->Count(), 1);
    view.Events.clear();
    presenter->DeleteActiveModel();
    EXPECT_FALSE(sample.Run->HasModels());
    EXPECT_EQ(view.Events, (std::vector<int>{historyevent::kModelsDeleted}));
}

TEST_F(HistoryPresenterTest, RenameFollowsTheOrderShown)
{
    OPEN_OR_SKIP("Diabetes.gep", 4);
    presenter->ColumnClicked(2); // generation descending: 4, 3, 2, 1
    const auto top = presenter->List()->GetItemByIndex(1)->ItemModel;
    const auto current = sample.Run->Models()->CurrentModel();
    presenter->RenameAllModels();
    EXPECT_EQ(top->Index(), 1);
    EXPECT_EQ(RowNumbers(), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(sample.Run->Models()->Item(1), top);
    EXPECT_EQ(sample.Run->Models()->CurrentModel(), current);
    EXPECT_EQ(view.Events.back(), historyevent::kModelOrderChanged);
}

TEST_F(HistoryPresenterTest, ThresholdUpdatesOfAClassificationRun)
{
    OPEN_OR_SKIP("BreastCancer.gep", 3);
    auto* run = sample.Run.get();
    const QString type = QString::fromLatin1(keys::kThresholdType);
    const QString fixed = QString::fromLatin1(keys::kThreshold);
    ASSERT_TRUE(foundation::RunHelper::HasParam(type, run));
    // A fixed threshold type: every model takes the run's threshold, nothing is tested.
    foundation::RunHelper::SetParam(type, 0, run);
    foundation::RunHelper::SetParam(fixed, 0.375, run);
    presenter->UpdateAllThresholds();
    EXPECT_TRUE(tester.Passes.empty());
    for (const auto& m : run->Models()->Items())
        EXPECT_EQ(m->RoundingThreshold(), 0.375);
    EXPECT_EQ(view.Events.back(), historyevent::kRoundingThresholdUpdated);
    // A computed type: the training pass stores each model's threshold and
    // output average and deviation.
    foundation::RunHelper::SetParam(type, 1, run);
    presenter->UpdateAllThresholds();
    ASSERT_EQ(tester.Passes.size(), 1u);
    EXPECT_EQ(tester.Passes[0].DataSet, 1);
    EXPECT_EQ(tester.Passes[0].Models, (std::vector<long>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(run->Models()->Item(2)->RoundingThreshold(), 0.252);
    EXPECT_DOUBLE_EQ(run->Models()->Item(2)->TrainAverage(), 1.02);
    // The current threshold alone, also in a sorted list.
    presenter->ColumnClicked(0);
    run->Models()->SetCurrentModel(run->Models()->Item(1));
    tester.Passes.clear();
    presenter->UpdateCurrentThreshold();
    ASSERT_EQ(tester.Passes.size(), 1u);
    EXPECT_EQ(tester.Passes[0].Models, (std::vector<long>{1}));
    // The flags are down again: a later refresh keeps the thresholds.
    run->Models()->Item(3)->SetRoundingThreshold(0.9);
    presenter->TestAndRefresh(testaction::kRefreshAll);
    EXPECT_EQ(run->Models()->Item(3)->RoundingThreshold(), 0.9);
}

// The thresholds of the models a run's working file holds, by model id.
std::map<std::int64_t, double> FileThresholds(IRun& run)
{
    std::map<std::int64_t, double> thresholds;
    for (const auto& m : runfile::RunFileReader(run.Path().toStdString()).ReadModels(true))
        thresholds[m.Id] = m.RoundingThreshold;
    return thresholds;
}

// A classification run whose thresholds the training pass works out:
// "Update All Thresholds" or "Update Current Threshold" stopped before a
// model was reached leaves that model the threshold it had, in the run and
// in its working file; the models reached before the Stop have their new
// ones.
TEST_F(HistoryPresenterTest, ClassificationThresholdUpdatesStoppedKeepTheThresholdsOfTheModelsNotReached)
{
    OPEN_OR_SKIP("BreastCancer.gep", 3);
    auto* run = sample.Run.get();
    foundation::RunHelper::SetParam(QString::fromLatin1(keys::kThresholdType), 1, run);
    struct Case {
        const char* Name;
        bool Current;
        bool StopAtOnce;
        long StopAfter;
        std::vector<long> Reached; // model numbers given a new threshold
    };
    const Case cases[] = {
        {"all, stopped before the first model", false, true, 0, {}},
        {"all, stopped after the first model", false, false, 1, {1}},
        {"all, stopped after two models", false, false, 2, {1, 2}},
        {"the current model, stopped before it", true, true, 0, {}},
        {"the current model, to its end", true, false, 0, {2}},
        {"all, to their end", false, false, 0, {1, 2, 3}},
    };
    const auto own = [](long k) { return 10.0 + double(k); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (long k = 1; k <= 3; ++k)
            run->Models()->Item(k)->SetRoundingThreshold(own(k));
        run->Models()->SetCurrentModel(run->Models()->Item(2));
        view.StopNow = c.StopAtOnce;
        tester.StopAfter = c.StopAfter;
        tester.OnStop = [this] { view.StopNow = true; };
        c.Current ? presenter->UpdateCurrentThreshold() : presenter->UpdateAllThresholds();
        view.StopNow = false;
        tester.StopAfter = 0;
        const std::map<std::int64_t, double> file = FileThresholds(*run);
        for (long k = 1; k <= 3; ++k) {
            const auto model = run->Models()->Item(k);
            const bool reached = std::find(c.Reached.begin(), c.Reached.end(), k) != c.Reached.end();
            const double expected = reached ? 0.25 + double(k) / 1000.0 : own(k);
            EXPECT_DOUBLE_EQ(model->RoundingThreshold(), expected) << "model " << k;
            ASSERT_TRUE(file.contains(model->ModelId())) << "model " << k;
            EXPECT_DOUBLE_EQ(file.at(model->ModelId()), expected) << "model " << k << " in the working file";
        }
        EXPECT_FALSE(presenter->Busy());
    }
}

// The logistic figures of a model as the run holds them and as its working
// file does.
struct LogisticFigures {
    double Slope = 0, Intercept = 0, Threshold = 0;
    bool operator==(const LogisticFigures&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LogisticFigures& f)
{
    return out << f.Slope << " " << f.Intercept << " " << f.Threshold;
}

std::vector<LogisticFigures> RunFigures(IRun& run)
{
    std::vector<LogisticFigures> figures;
    for (const auto& m : run.Models()->Items())
        figures.push_back({m->Slope(), m->Intercept(), m->RoundingThreshold()});
    return figures;
}

std::vector<LogisticFigures> FileFigures(IRun& run)
{
    runfile::RunFileReader reader(run.Path().toStdString());
    std::vector<LogisticFigures> figures;
    for (const auto& m : reader.ReadModels(true))
        figures.push_back({m.Slope, m.Intercept, m.RoundingThreshold});
    return figures;
}

// "Update All Thresholds" and "Update Current Threshold" of a logistic
// regression run: the engine's figures go into the models when the work
// runs to its end; a Stop wherever it lands (while the records are read, a
// model is evaluated or fitted, or at the last question) leaves every
// model's figures, the working file's and the panel as they were.
TEST_F(HistoryPresenterTest, LogisticThresholdUpdatesStoppedLeaveTheModelsAndTheFile)
{
    OPEN_OR_SKIP("BreastCancerLogistic.gep", 3);
    auto* run = sample.Run.get();
    const auto seed = [&] {
        for (long k = 1; k <= run->Models()->Count(); ++k) {
            auto m = run->Models()->Item(k);
            m->SetSlope(10.0 + double(k));
            m->SetIntercept(-double(k));
            m->SetRoundingThreshold(0.25 * double(k));
        }
    };
    seed();
    const std::vector<LogisticFigures> seeded = RunFigures(*run);
    presenter->UpdateAllThresholds();
    EXPECT_TRUE(view.Warnings.isEmpty()) << view.Warnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(view.BehindWait.size(), 1);
    const int total = view.QuestionsAsked;
    ASSERT_GT(total, 2);
    const std::vector<LogisticFigures> computed = RunFigures(*run);
    for (std::size_t k = 0; k < computed.size(); ++k)
        EXPECT_NE(computed[k], seeded[k]) << k;
    EXPECT_EQ(FileFigures(*run), computed);
    EXPECT_EQ(view.Events.back(), historyevent::kRoundingThresholdUpdated);

    struct Case {
        const char* Name;
        int NoFrom;
        bool Current;
    };
    const Case cases[] = {
        {"all, at the first question", 1, false},
        {"all, halfway", total / 2, false},
        {"all, at the last question", total, false},
        {"the current model, halfway", total / 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        seed();
        auto* persist = dynamic_cast<IRunPersist*>(run);
        ASSERT_TRUE(
            foundation::InterfaceHelpers::SaveRun(persist, run->Path(), foundation::InterfaceHelpers::SaveAfterEngine));
        const std::vector<LogisticFigures> file = FileFigures(*run);
        view.Events.clear();
        view.NoFromQuestion = c.NoFrom;
        const long passes = long(tester.Passes.size());
        c.Current ? presenter->UpdateCurrentThreshold() : presenter->UpdateAllThresholds();
        EXPECT_EQ(RunFigures(*run), seeded);
        EXPECT_EQ(FileFigures(*run), file);
        EXPECT_TRUE(view.Warnings.isEmpty()) << view.Warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(view.Events.empty());
        EXPECT_EQ(long(tester.Passes.size()), passes) << "nothing was tested again";
    }
}

// "Update All Thresholds" takes the training records the run holds once it
// went into its file: each model's figures are those the engine gives for
// that model alone from the file's records, into a file that held others.
TEST_F(HistoryPresenterTest, AllThresholdsAreThoseOfEachModelAloneFromTheFile)
{
    OPEN_OR_SKIP("BreastCancerLogistic.gep", 3);
    auto* run = sample.Run.get();
    presenter->UpdateAllThresholds();
    ASSERT_TRUE(view.Warnings.isEmpty()) << view.Warnings.join(QLatin1Char('\n')).toStdString();
    const std::vector<LogisticFigures> all = RunFigures(*run);
    ASSERT_EQ(all.size(), 3u);

    // Other figures into the file, then each model's own, one by one.
    for (long k = 1; k <= run->Models()->Count(); ++k) {
        auto m = run->Models()->Item(k);
        m->SetSlope(10.0 + double(k));
        m->SetIntercept(-double(k));
        m->SetRoundingThreshold(0.25 * double(k));
    }
    auto* persist = dynamic_cast<IRunPersist*>(run);
    ASSERT_TRUE(
        foundation::InterfaceHelpers::SaveRun(persist, run->Path(), foundation::InterfaceHelpers::SaveAfterEngine));
    ASSERT_NE(FileFigures(*run), all);
    const std::string path = run->Path().toStdString();
    for (long k = 1; k <= run->Models()->Count(); ++k)
        ASSERT_EQ(engine::CalculateLogisticRegressionStatsForModel(path, run->Models()->Item(k)->ModelId()), 0) << k;
    EXPECT_EQ(FileFigures(*run), all);
}

TEST_F(HistoryPresenterTest, FunctionFindingHasNoThresholdCommands)
{
    OPEN_OR_SKIP("Diabetes.gep", 2);
    EXPECT_FALSE(presenter->ThresholdCommandsShown());
    presenter->UpdateAllThresholds();
    EXPECT_TRUE(tester.Passes.empty());
    EXPECT_EQ(view.Events.back(), historyevent::kRoundingThresholdUpdated);
}

} // namespace

// Figures computed on data that changed since are neither shown nor counted
// until the model is tested again; the marks travel with the run file.
TEST_F(HistoryPresenterTest, StaleFiguresShowRefreshUntilTheModelsAreTestedAgain)
{
    OPEN_OR_SKIP("Diabetes.gep", 3);
    auto* history = sample.Run->Models();
    for (long k = 1; k <= 3; ++k) {
        history->Item(k)->SetTrainingFitness(10.0 * k);
        history->Item(k)->SetTestingFitness(k);
        history->Item(k)->SetTrainingRSquare(0.1 * k);
        history->Item(k)->SetTestingRSquare(0.2 * k);
    }
    using foundation::StaleStats;
    StaleStats::MarkAll(sample.Run.get());
    presenter->FillModelList();
    const QString stale = StaleStats::Text();
    for (const auto& row : presenter->Rows()) {
        for (int column : {4, 5, 6, 7})
            EXPECT_EQ(row.Texts[static_cast<std::size_t>(column)], stale) << column;
        EXPECT_TRUE(row.TrainingStale);
        EXPECT_TRUE(row.TestingStale);
    }
    const auto& s = presenter->Summary();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.BestFitness[i], QStringLiteral(" ") + stale);
        EXPECT_EQ(s.BestWorkStat[i], QStringLiteral(" ") + stale);
        EXPECT_EQ(s.AvgFitness[i], QStringLiteral(" ") + stale);
    }

    // Saved and opened again: still stale.
    const QString path = sample.Run->OriginalPath();
    core::RunFiles::SaveRunAs(*sample.Run, path);
    auto reopened = sample.OpenCopy(path.toStdString());
    ASSERT_TRUE(reopened);
    for (const auto& model : reopened->Models()->Items()) {
        EXPECT_TRUE(StaleStats::IsStale(reopened.get(), *model, StaleStats::kTraining));
        EXPECT_TRUE(StaleStats::IsStale(reopened.get(), *model, StaleStats::kTesting));
    }
    runner::DLLcomm::ReleaseRun(reopened.get());

    // Refreshing the current model gives it figures of the present data;
    // the others stay stale, and only the fresh one counts in the summary.
    ASSERT_TRUE(presenter->TestAndRefresh(testaction::kRefreshCurrent));
    const auto current = history->CurrentModel();
    EXPECT_FALSE(StaleStats::IsStale(sample.Run.get(), *current, StaleStats::kTraining));
    EXPECT_FALSE(StaleStats::IsStale(sample.Run.get(), *current, StaleStats::kTesting));
    EXPECT_EQ(StaleStats::AnyStale(sample.Run.get()), true);
    for (const auto& row : presenter->Rows()) {
        const bool fresh = row.Texts[0].toLong() == current->Index();
        EXPECT_EQ(row.Texts[4] == stale, !fresh) << row.Texts[0].toStdString();
        EXPECT_EQ(row.Texts[5] == stale, !fresh) << row.Texts[0].toStdString();
    }
    EXPECT_EQ(presenter->Summary().BestFitness[0],
              QStringLiteral(" Model %1: %2").arg(current->Index()).arg(100 + current->Index()));

    // Refresh All leaves nothing stale.
    ASSERT_TRUE(presenter->TestAndRefresh(testaction::kRefreshAll));
    EXPECT_FALSE(StaleStats::AnyStale(sample.Run.get()));
    for (const auto& row : presenter->Rows())
        EXPECT_NE(row.Texts[4], stale);
}

// The marks of deleted models go when the run is written: a new model may
// take a deleted model's id.
TEST_F(HistoryPresenterTest, StaleMarksOfDeletedModelsGoWithTheNextSave)
{
    OPEN_OR_SKIP("Diabetes.gep", 3);
    using foundation::StaleStats;
    StaleStats::MarkAll(sample.Run.get(), StaleStats::kTraining);
    EXPECT_TRUE(StaleStats::AnyStale(sample.Run.get(), StaleStats::kTraining));
    EXPECT_FALSE(StaleStats::AnyStale(sample.Run.get(), StaleStats::kTesting));
    presenter->DeleteSelectedModels({1, 2, 3});
    ASSERT_FALSE(sample.Run->HasModels());
    ASSERT_TRUE(sample.Run->Save(sample.Run->Path(), 0));
    SampleRun::AddModels(*sample.Run, 2, 3);
    ASSERT_TRUE(sample.Run->Save(sample.Run->Path(), 0));
    for (const auto& model : sample.Run->Models()->Items())
        EXPECT_FALSE(StaleStats::IsStale(sample.Run.get(), *model, StaleStats::kTraining)) << model->ModelId();
}
