// The computation of the Results panel against a scripted engine: what the
// panel keeps of each record, the wait form and Cancel, and the failures.
#include "RecordingView.h"
#include "ResultsFixture.h"

#include "interfaces/IModelStats.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "library/charts/TestConfiguration.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/RunHelper.h"
#include "library/runner/BridgeFakes.h"
#include "library/runner/ModelTestingHelper.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "tests/support/MissingSamples.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace resultstest;
using foundation::RunHelper;
using results::ResultsPresenter;
namespace keys = runfile::keys;

namespace {

// Runs the Results panel's presenter on a sample model with a scripted engine in place of the real
// one and a view that records what it is told. A test opens a sample, sets the wait form, the
// sample count and the engine's records and statistics, and then starts the computation with
// ComputeResults or DataSetClicked. The outcome is read back from the presenter, the view, the
// model and the run's parameters, and all of these must agree. The scripting has to come before
// the computation it is meant for. The last suite adds a comparison of everything shown before and
// after a stopped switch of data set.
class ResultsComputation : public testing::Test {
protected:
    // Comes before anything that reaches through sample.Run or sample.Model. The C locale fixes
    // the decimal point, so that captions such as "12.50%" compare alike on every machine, and the
    // view is set before the panel is initialized.
    void Open(const char* name)
    {
        QLocale::setDefault(QLocale::c());
        if (!sample.Open(name))
            MRVN_SAMPLES_NOT_BUILT();
        presenter.SetView(&view);
        presenter.InitPanel(sample.Run);
    }
    // The services are given the address of a member of this fixture, so it is taken back before
    // the fixture is destroyed. Otherwise the next test would find a pointer to a configuration
    // that is gone.
    void TearDown() override { foundation::LibraryServices::SetConfiguration(nullptr); }
    // Every test of the set shows the wait form.
    void AlwaysWait()
    {
        config.Settings.Add(QStringLiteral("Results.ShowProgressRowColumnProductThreshold"), QStringLiteral("0"));
        foundation::LibraryServices::SetConfiguration(&config);
    }
    // Changes the sample count stored in the run, not its data. The presenter takes the size of
    // the set from here, independently of how many records the engine is scripted to deliver.
    void SetSamples(long n) { RunHelper::SetParam(QLatin1String(keys::kTrainSamples), qlonglong(n), sample.Run.get()); }
    void Script(long n, double target = 1, double model = 0.5)
    {
        // assign replaces the records of an earlier call, so a loop can script again with another
        // count. The third field is the calculation error, 0 for none.
        engine.Records.assign(std::size_t(n), bridgetest::EngineRecord{target, model, 0});
    }

    PromptRecorder prompts;
    TestConfiguration config;
    bridgetest::ScriptedEngine engine;
    FixedModelSample sample;
    RecordingView view;
    // Declared last and so destroyed first, while the view and the run it was given still exist.
    ResultsPresenter presenter;
};

TEST_F(ResultsComputation, ClassificationValueAtTheThresholdTolerance)
{
    Open("BreastCancer.gep");
    const double t = 4.0;
    // The outputs lie on both sides of the threshold tolerance: 0.5e-14 below 4 still counts as
    // class 1, while 2e-14 below gives class 0. The fifth record carries a calculation error.
    engine.Records = {{1, t, 0}, {1, t - 0.5e-14, 0}, {0, t - 2e-14, 0}, {0, t + 1, 0}, {1, 0, 1}, {0, 3, 0}};
    presenter.ComputeResults();
    ASSERT_EQ(presenter.ProcessedCount(), 6);
    const auto& r = presenter.Results();
    const double values[] = {1, 1, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r[std::size_t(i)].Value, values[i]) << i;
        EXPECT_EQ(r[std::size_t(i)].Position, i);
        EXPECT_EQ(r[std::size_t(i)].RecordId, i + 1) << "the record IDs of the training set count from 1";
    }
    // The record with a calculation error keeps its target and position only.
    EXPECT_EQ(r[4].CalcError, 1);
    EXPECT_EQ(r[4].RawModel, 0.0);
    EXPECT_EQ(r[4].Target, 1.0);
    // The raw output is kept unrounded: the tolerance decides the class but does not alter the
    // stored value.
    EXPECT_EQ(r[2].RawModel, t - 2e-14);
    // Its row reads ERROR and keeps the target class.
    ASSERT_TRUE(view.Source);
    EXPECT_EQ(view.Source->Status(4), results::rowstate::kCalculationError);
    EXPECT_EQ(view.Source->Text(4, 1), QStringLiteral("ERROR"));
    EXPECT_EQ(view.Source->Text(4, 3), QStringLiteral("1"));
    EXPECT_TRUE(presenter.HasErrors());
    // One record with an error is enough to blank the statistic. This blank has a leading space,
    // unlike the "--" expected of Stat(11) in the test of calculation errors.
    EXPECT_EQ(presenter.Stat(1).Caption, QStringLiteral(" --"));
}

TEST_F(ResultsComputation, LogisticProbabilityAndClass)
{
    Open("BreastCancerLogistic.gep");
    for (const auto& [threshold, expected] :
         {std::pair{0.5, 1.0}, std::pair{0.6, 0.0}, std::pair{0.5 + 0.5e-14, 1.0}}) {
        // With an output of 0.5 the exponent is 2 * 0.5 - 1 = 0, so the probability is 1 / (1 + 1)
        // = 0.5. It reaches the threshold 0.5, misses 0.6, and still reaches 0.5 + 0.5e-14 because
        // that excess is within the tolerance.
        sample.Model->SetSlope(2);
        sample.Model->SetIntercept(-1);
        sample.Model->SetRoundingThreshold(threshold);
        Script(3, 1, 0.5);
        presenter.ComputeResults();
        ASSERT_EQ(presenter.ProcessedCount(), 3);
        EXPECT_DOUBLE_EQ(presenter.Results()[0].Probability, 0.5);
        EXPECT_EQ(presenter.Results()[0].Value, expected) << threshold;
    }
}

TEST_F(ResultsComputation, ProgressStepFollowsTheRecordCount)
{
    Open("Diabetes.gep");
    AlwaysWait();
    // Below 100 records the step is 1; from 100 on it is a tenth of the count, with halves rounded
    // to the even number: 1005 gives 100.5 and so 100, 1015 gives 101.5 and so 102.
    for (const auto& [records, step] : {std::pair{99L, 1L}, std::pair{100L, 10L}, std::pair{2000L, 200L},
                                        std::pair{1005L, 100L}, std::pair{1015L, 102L}}) {
        SetSamples(records);
        Script(records);
        view.Counter.clear();
        presenter.ComputeResults();
        EXPECT_EQ(presenter.ProgressStep(), step) << records;
        // Integer division: 1015 records with a step of 102 are told 9 times, the last at 918,
        // with no extra call for the remainder.
        EXPECT_EQ(long(view.Counter.size()), records / step) << records;
        EXPECT_EQ(view.WaitMaximum, records);
        EXPECT_FALSE(view.Waiting);
    }
    EXPECT_EQ(view.WaitCaption, QStringLiteral("Processing the results...| processed records."));
}

// Before the records are tested the engine reads every set of the run,
// taking the memory for each record, then reading it: the wait form hears
// of the share of that done as it goes (from the threads that read),
// climbing to the whole, and only then of the records processed; without
// the wait form nothing is told.
TEST_F(ResultsComputation, TheReadingBeforeTheTestTellsItsShareFirst)
{
    Open("Diabetes.gep");
    // The order matters: AlwaysWait stays in force once called, so the case without the wait form
    // has to run first.
    const struct {
        const char* Name;
        bool Wait;
    } cases[] = {{"without the wait form", false}, {"with it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Wait)
            AlwaysWait();
        // Counts the rows of both sets, although only training records are tested, since the
        // reading covers the whole run. A set the run does not have adds nothing.
        long held = 0;
        for (const int set : {IRun::kTraining, IRun::kValidation})
            if (const auto data = sample.Run->GetDataset(set))
                held += data->Rows();
        ASSERT_GT(held, 4);
        const std::int64_t quarter = held / 4;
        // The last portion takes what the division left over, so the portions add up to exactly
        // the rows held: 10 rows give 2, 2, 2 and 4.
        engine.ReadRows = {quarter, quarter, quarter, held - 3 * quarter};
        SetSamples(200);
        Script(200);
        view.ReadShares.clear();
        view.Told.clear();
        view.Counter.clear();
        presenter.ComputeResults();
        EXPECT_EQ(presenter.ProcessedCount(), 200);
        if (!c.Wait) {
            EXPECT_TRUE(view.ReadShares.empty());
            continue;
        }
        // Each record told twice: as its memory is taken, and as it is read.
        std::vector<double> expected;
        // Runs up to twice the rows held. With 10 rows in portions of 2, 2, 2 and 4 the shares are
        // 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8 and 1.
        std::int64_t told = 0;
        for (const std::int64_t rows : engine.ReadRows)
            for (int twice = 0; twice < 2; ++twice) {
                told += rows;
                expected.push_back(double(told) / (2.0 * double(held)));
            }
        ASSERT_EQ(view.ReadShares.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_DOUBLE_EQ(view.ReadShares[i], expected[i]) << i;
        EXPECT_DOUBLE_EQ(view.ReadShares.back(), 1.0);
        ASSERT_FALSE(view.Counter.empty());
        // From the first count of processed records to the end, no share of the reading may
        // follow. Without any count the range would be empty and the check would pass, hence the
        // assertion before it.
        const auto firstCount =
            std::find_if(view.Told.begin(), view.Told.end(), [](const RecordingView::Tell& t) { return !t.Reading; });
        EXPECT_TRUE(std::all_of(firstCount, view.Told.end(), [](const RecordingView::Tell& t) { return !t.Reading; }))
            << "a share of the reading came after a record was processed";
    }
}

TEST_F(ResultsComputation, CancelPartWayKeepsTheProcessedRecordsOnly)
{
    Open("Diabetes.gep");
    AlwaysWait();
    SetSamples(1000);
    Script(1000, 5, 2);
    // A recognizable value that must survive, showing that a stopped test writes no fitness to the
    // model.
    sample.Model->SetTrainingFitness(-7);
    // The 40th question of the wait form is answered with Cancel. As 40 records are reported by
    // then, the question comes with each record, more often than the count is told, which for 1000
    // records is at every 100th.
    view.CancelAt = 40;
    presenter.ComputeResults();
    EXPECT_EQ(engine.RecordsReported, 40u);
    // The size of the set stays 1000; only the processed count tells how many results are valid.
    EXPECT_EQ(presenter.RecordCount(), 1000);
    EXPECT_EQ(presenter.ProcessedCount(), 40);
    EXPECT_EQ(presenter.SortedResults().size(), 40u);
    ASSERT_TRUE(view.Source);
    EXPECT_EQ(view.Source->Rows(), 40);
    // One line more than the 40 processed records.
    EXPECT_EQ(presenter.FileText().count(QStringLiteral("\r\n")), 41);
    // The end is announced exactly once after a Cancel too, so a view waiting for it is not left
    // hanging.
    EXPECT_EQ(view.Count(results::resultsevent::kFinishedCalculating), 1);
    // The stopped display: no statistic, no model statistics, 40 values.
    EXPECT_EQ(presenter.Stat(17).Caption, QStringLiteral(" --"));
    EXPECT_EQ(presenter.Stat(1).Caption, QStringLiteral(" --"));
    EXPECT_EQ(sample.Model->TrainingFitness(), -7);
    EXPECT_EQ(sample.Model->ResultValues().size(), 40u);
    EXPECT_EQ(presenter.Hits().Caption, QStringLiteral("40"));
    EXPECT_GE(view.WaitsEnded, 1);
    EXPECT_TRUE(presenter.CommandsEnabled());
}

TEST_F(ResultsComputation, RecordsBeyondTheSetAreDropped)
{
    Open("Diabetes.gep");
    // The run promises 10 records and the engine delivers 25. The results are sized by the run, so
    // the 15 beyond it must be ignored, not stored.
    SetSamples(10);
    Script(25);
    presenter.ComputeResults();
    EXPECT_EQ(presenter.ProcessedCount(), 10);
    EXPECT_EQ(presenter.Results().size(), 10u);
}

TEST_F(ResultsComputation, EngineFailureIsReportedAsUnknownError)
{
    Open("Diabetes.gep");
    Script(5);
    // A result other than 0 makes the test fail after the set is opened. The caller gets an
    // exception and the view gets a prompt, each with its own text.
    engine.Result = 3;
    try {
        presenter.ComputeResults();
        FAIL() << "no error";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 45000);
        EXPECT_EQ(e.Description(), "Error testing the set.");
    }
    EXPECT_EQ(view.Prompts, QStringList{QStringLiteral("Uknown error.")});
    // The failure leaves by an exception, yet the end is still announced and the commands are
    // enabled again.
    EXPECT_EQ(view.Count(results::resultsevent::kFinishedCalculating), 1);
    EXPECT_TRUE(presenter.CommandsEnabled());
}

TEST_F(ResultsComputation, UnsavedRunIsNeverTested)
{
    // The run is built by hand here instead of through Open, so the locale has to be set
    // separately.
    QLocale::setDefault(QLocale::c());
    auto run = std::make_shared<FakeRun>();
    run->Category = categories::kFunctionFinding;
    run->Fitness = 0;
    run->AddModel(3, 7);
    RunHelper::AddParamLong(QLatin1String(keys::kTrainSamples), 5, run.get());
    RunHelper::AddParamLong(QLatin1String(keys::kErrorType), 0, run.get());
    // Makes the save fail. Records are scripted all the same, so an engine that was never called
    // can only be due to the save.
    run->SaveResult = false;
    Script(5);
    presenter.SetView(&view);
    presenter.InitPanel(run);
    EXPECT_THROW(presenter.ComputeResults(), MrvnError) << prompts.Shown.join(QLatin1Char('|')).toStdString();
    // One attempt to save and no test: the run is saved before the engine is started, and a failed
    // save ends the computation.
    EXPECT_EQ(run->Saves.size(), 1u);
    EXPECT_TRUE(engine.Tests.empty());
    ASSERT_EQ(view.Prompts.size(), 1);
    EXPECT_TRUE(view.Prompts[0].contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(presenter.ProcessedCount(), 0);
    EXPECT_TRUE(presenter.CommandsEnabled());
}

TEST_F(ResultsComputation, CalculationErrorsBlankTheStatistics)
{
    Open("Diabetes.gep");
    Script(10);
    engine.Statistics.assign(45, 0.5);
    // The count of errors comes from the engine's statistics: the ten scripted records themselves
    // have no error.
    engine.Statistics[4] = 3;
    engine.Statistics[3] = 0;
    engine.Statistics[15] = 7;
    const double fitness = sample.Model->TrainingFitness();
    presenter.ComputeResults();
    // Label 4 shows the count of errors itself, and 11 to 15 do not follow the " --" pattern, so
    // they are left out of the loop.
    for (int i = 1; i <= 22; ++i) {
        if (i == 4 || (i >= 11 && i <= 14) || i == 15)
            continue;
        EXPECT_EQ(presenter.Stat(i).Caption, QStringLiteral(" --")) << i;
    }
    EXPECT_EQ(presenter.Stat(4).Caption, QStringLiteral("3"));
    EXPECT_EQ(presenter.Stat(11).Caption, QStringLiteral("--"));
    EXPECT_TRUE(presenter.ErrorMarkVisible());
    // With calculation errors the fitness stored in the model stays as it was.
    EXPECT_EQ(sample.Model->TrainingFitness(), fitness);
    // The statistics panel shows only the count of errors.
    EXPECT_TRUE(presenter.StatisticsText().endsWith(QStringLiteral("Calculation Errors\t3")));
    EXPECT_TRUE(presenter.StatisticsText().contains(QStringLiteral("MSE\t--")));
}

TEST_F(ResultsComputation, UndefinedStatisticsStayUndefined)
{
    Open("BreastCancer.gep");
    Script(8);
    engine.Statistics.assign(45, 0.25);
    // No calculation errors, as otherwise the statistics would be blanked instead of reading
    // UNDEFINED.
    engine.Statistics[4] = 0;
    // This value and the two below make recall, precision and the correlation coefficient
    // undefined. The text must say so, not show the numbers.
    engine.Statistics[22] = -200;
    engine.Statistics[33] = -1;
    engine.Statistics[34] = -1;
    // The cells in the order TP, FN, FP, TN. They add up to the 8 records, so 1 / 8 is 12.50% and
    // 3 / 8 is 37.50%; TP + TN is 3 and FN + FP is 5.
    engine.Statistics[11] = 1, engine.Statistics[12] = 2, engine.Statistics[13] = 3, engine.Statistics[14] = 2;
    presenter.ComputeResults();
    IRunParameters* p = sample.Run->Parameters();
    // Exists also moves the parameters to the key it finds, and Item then returns that entry, so
    // each Item must directly follow its Exists.
    ASSERT_TRUE(p->Exists(QLatin1String(runfile::keys::kTrainRecall)));
    EXPECT_EQ(p->Item().Value.toString(), QStringLiteral("UNDEFINED"));
    ASSERT_TRUE(p->Exists(QLatin1String(runfile::keys::kTrainPrecision)));
    EXPECT_EQ(p->Item().Value.toString(), QStringLiteral("UNDEFINED"));
    EXPECT_TRUE(presenter.StatisticsText().contains(QStringLiteral("Recall\tUNDEFINED\r\n")));
    EXPECT_TRUE(presenter.StatisticsText().contains(QStringLiteral("Correlation Coefficient\tUNDEFINED\r\n")));
    // The matrix of the example of the confusion matrix: 12.50% 25% 37.50% 25%.
    presenter.ShowConfusionMatrixPercent();
    EXPECT_EQ(presenter.ConfusionCell(0), QStringLiteral("12.50% (TP)"));
    EXPECT_EQ(presenter.ConfusionCell(1), QStringLiteral("25% (FN)"));
    EXPECT_EQ(presenter.ConfusionCell(2), QStringLiteral("37.50% (FP)"));
    EXPECT_EQ(presenter.ConfusionCell(3), QStringLiteral("25% (TN)"));
    EXPECT_EQ(
        presenter.ConfusionMatrixText(),
        QStringLiteral("\tYes (predicted)\tNo (predicted)\r\nYes (actual)\t12.50%\t25%\r\nNo (actual)\t37.50%\t25%"));
    presenter.ShowConfusionMatrixCounts();
    EXPECT_EQ(presenter.ConfusionMatrixText(),
              QStringLiteral("\tYes (predicted)\tNo (predicted)\r\nYes (actual)\t1\t2\r\nNo (actual)\t3\t2"));
    EXPECT_EQ(presenter.TPTN().Caption, QStringLiteral("3"));
    EXPECT_EQ(presenter.FPFN().Caption, QStringLiteral("5"));
}

// What the panel shows of a data set, for comparing before and after.
struct ShownSet {
    long DataSet = 0;
    QString LastStatus;
    long Processed = 0;
    std::vector<double> Targets;
    QStringList Captions; // the statistics labels, the matrix and its counts
    QString StatsPanel;
    QString CalcErrorsTag;
    // Defaulted, so a member added later is compared without further work.
    bool operator==(const ShownSet&) const = default;
};

// Takes a copy by value, so a later computation cannot change what was remembered.
ShownSet Shown(const ResultsPresenter& p)
{
    // The values follow the order of the members in ShownSet; the two empty braces are the targets
    // and captions filled below.
    ShownSet s{p.DataSetIndex(), p.LastStatusText(), p.ProcessedCount(), {}, {}, p.StatsPanel().Caption,
               p.Stat(4).Tag};
    for (long i = 0; i < p.ProcessedCount(); ++i)
        s.Targets.push_back(p.Results()[std::size_t(i)].Target);
    // The labels count from 1 to 22, the matrix cells below from 0 to 3.
    for (int i = 1; i <= 22; ++i)
        s.Captions << p.Stat(i).Caption;
    for (int i = 0; i < 4; ++i)
        s.Captions << p.ConfusionCell(i);
    s.Captions << p.TPTN().Caption << p.FPFN().Caption << p.RoundingThresholdText();
    return s;
}

// GoogleTest finds this by argument lookup when a comparison fails, so it has to stay in the
// namespace of ShownSet. The targets are not printed: two sets that differ only in them look alike
// in the message.
void PrintTo(const ShownSet& s, std::ostream* os)
{
    *os << "set " << s.DataSet << " (" << s.LastStatus.toStdString() << "), " << s.Processed << " records, "
        << s.Captions.join(QLatin1Char('|')).toStdString();
}

struct StoppedSwitch {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the suite.
    const char* Name;
    bool WhileRead; // stopped as the engine reads the records, before the first
    long CancelAt;  // the question of the wait form answered with Cancel
};
// Its name in test listings (and so in CTest's names), never its bytes.
void PrintTo(const StoppedSwitch& s, std::ostream* os) { *os << s.Name; }

class ResultsDataSetSwitch : public ResultsComputation, public testing::WithParamInterface<StoppedSwitch> {};

// Validation chosen and the test stopped (as the records are read, or part
// way): the Training option stays chosen with its records, labels, matrix
// and statistics, and the run gets nothing of the validation set; chosen
// again and not stopped, the validation set is shown.
TEST_P(ResultsDataSetSwitch, AStoppedSwitchLeavesTheSetItsFiguresAndTheRunAsTheyWere)
{
    Open("BreastCancer.gep");
    ASSERT_TRUE(presenter.HasValidationSet());
    AlwaysWait();
    SetSamples(300);
    RunHelper::SetParam(QLatin1String(keys::kTestSamples), qlonglong(200), sample.Run.get());
    // Target 1 for training and 0 for validation, so records of the wrong set would show up in the
    // remembered targets.
    Script(300, 1, 5);
    engine.Statistics.assign(45, 0);
    engine.Statistics[1] = 270, engine.Statistics[3] = 300, engine.Statistics[5] = 90;
    // The matrix adds up to the 300 records, of which 150 + 120 = 270 are right, matching the
    // statistics above.
    engine.Statistics[11] = 150, engine.Statistics[12] = 10, engine.Statistics[13] = 20, engine.Statistics[14] = 120;
    presenter.ComputeResults();
    const ShownSet training = Shown(presenter);
    ASSERT_EQ(training.Processed, 300);
    ASSERT_EQ(training.DataSet, results::resultsset::kTraining);
    IRunParameters* params = sample.Run->Parameters();
    // A missing key reads "(none)", so a parameter the stopped switch had added would be noticed
    // as well as a changed one.
    const auto stored = [&](const char* key) {
        return params->Exists(QLatin1String(key)) ? params->Item().Value.toString() : QStringLiteral("(none)");
    };
    const QString storedSet = stored(keys::kResultsDataSet), storedMax = stored(keys::kTestMaxFitness);
    const double testingMax = sample.Model->TestingMaxFitness(), testingFitness = sample.Model->TestingFitness();
    const auto source = view.Source;
    const int statusEvents = view.Count(results::resultsevent::kStatusChanged);
    const int changeEvents = view.Count(results::resultsevent::kResultsChanged);

    // The validation records are of another class and score otherwise.
    Script(200, 0, 9);
    engine.Statistics[1] = 11, engine.Statistics[3] = 200, engine.Statistics[5] = 40;
    engine.Statistics[11] = 1, engine.Statistics[12] = 2, engine.Statistics[13] = 3, engine.Statistics[14] = 4;
    const StoppedSwitch& c = GetParam();
    engine.AsksGoOn = c.WhileRead;
    // The training computation has already asked its questions, so the count starts again for
    // CancelAt to refer to the switch alone.
    view.ContinueCalls = 0;
    view.CancelAt = c.CancelAt;
    presenter.DataSetClicked(results::resultsset::kValidation);
    // Stopped during the reading, the engine has only the training test on its list; stopped part
    // way, the validation test has been started too.
    EXPECT_EQ(engine.Tests.size(), 2u - (c.WhileRead ? 1u : 0u));
    EXPECT_EQ(Shown(presenter), training);
    EXPECT_EQ(view.Source, source) << "the table shows other records";
    // No event may go out either, as the view would refresh for a set that is not shown.
    EXPECT_EQ(view.Count(results::resultsevent::kStatusChanged), statusEvents);
    EXPECT_EQ(view.Count(results::resultsevent::kResultsChanged), changeEvents);
    EXPECT_EQ(stored(keys::kResultsDataSet), storedSet);
    EXPECT_EQ(stored(keys::kTestMaxFitness), storedMax);
    EXPECT_EQ(sample.Model->TestingMaxFitness(), testingMax);
    EXPECT_EQ(sample.Model->TestingFitness(), testingFitness);
    EXPECT_FALSE(presenter.Computing());
    EXPECT_TRUE(presenter.CommandsEnabled());
    EXPECT_FALSE(view.Waiting);

    // The same choice not stopped shows the validation set.
    engine.AsksGoOn = false;
    view.CancelAt = -1;
    // The same click has to work again: had the stopped one left validation marked as chosen, this
    // could pass for no change.
    presenter.DataSetClicked(results::resultsset::kValidation);
    const ShownSet validation = Shown(presenter);
    EXPECT_EQ(validation.DataSet, results::resultsset::kValidation);
    EXPECT_EQ(validation.LastStatus, QStringLiteral("2"));
    EXPECT_EQ(validation.Processed, 200);
    EXPECT_EQ(validation.Targets.front(), 0.0);
    // The tag follows the chosen set, which is why ShownSet includes it.
    EXPECT_EQ(validation.CalcErrorsTag, QStringLiteral("test_CalcErrors"));
    EXPECT_EQ(presenter.ConfusionCell(0), QStringLiteral("1 (TP)"));
    EXPECT_EQ(stored(keys::kResultsDataSet), QStringLiteral("2"));
    EXPECT_NE(view.Source, source);
}

// The first case answers Cancel to the very first question, put while the records are read; the
// second lets 39 questions pass during the test itself.
INSTANTIATE_TEST_SUITE_P(WhereStopped, ResultsDataSetSwitch,
                         testing::Values(StoppedSwitch{"AsTheRecordsAreRead", true, 1},
                                         StoppedSwitch{"PartWay", false, 40}),
                         [](const testing::TestParamInfo<StoppedSwitch>& info) { return info.param.Name; });

} // namespace
