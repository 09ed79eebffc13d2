/*
 * Checks the form that runs a list of models over a data set through a testing engine and builds a
 * set with a column per model and the response last. A fake engine answers by model id with
 * outputs, statistics or a refusal, so a test can predict the columns, the figures stored in the
 * models and the engine's calls. Each model is tested and then has its importances worked out.
 * Only when the whole list is done do models take figures, importances get written and models get
 * reloaded, so a cancelled run changes none of them. Modal tests repeat this with the engine on a
 * worker thread.
 */
#include "TestDoubles.h"

#include "library/datasets/DVDataset.h"
#include "library/datasets/frmCalculateModels.h"

#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace datasets;
using namespace datasets::test;

namespace {

// A classification run with training records whose response is 0, 1, 1, 0
// and three models with ids 11, 12, 13 numbered 3, 5, 7.
std::vector<double> Column(const IDataSet& set, int column)
{
    // Values are appended in row order, so the size of the vector also tells the number of rows
    // when two columns are compared.
    std::vector<double> values;
    for (int r = 0; r < set.Rows(); ++r)
        values.push_back(set.GetItem(column, r));
    return values;
}

// Bundles what a form needs: a run, an engine and the training set. The form is handed plain
// pointers to the run and the engine, so a test declares this object before the form, which then
// is destroyed first. The template parameters let the watched doubles take the place of the plain
// ones.
template <class RunType = FakeRun, class EngineType = FakeEngine>
struct RunWithModels {
    RunType run;
    EngineType engine;
    std::shared_ptr<TableDataSet> training;

    RunWithModels()
    {
        training = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{1, 2, 3, 4}, {0, 1, 1, 0}},
                                                  std::vector<long>{1, 2, 3, 4});
        // The training set has four records and the validation set two, so the record count in an
        // engine call shows which set was tested, and 6 means both.
        run.dataSets[IRun::kTraining] = training;
        run.dataSets[IRun::kValidation] =
            std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{9, 9}, {1, 0}});
        for (long i = 0; i < 3; ++i) {
            auto model = std::make_shared<FakeModel>();
            model->id = 11 + i;
            model->index = 3 + 2 * i;
            model->threshold = 0.5;
            run.history.models.push_back(model);
        }
        // The current model is given by position, counted from 1, so 2 is the model with id 12 and
        // number 5.
        run.history.current = 2;
    }
    // Positions count from 1 as in the history: Model(1) has id 11. Position 0 or one past the
    // list would index outside the vector.
    FakeModel& Model(int position) { return *run.history.models[static_cast<std::size_t>(position - 1)]; }
};
using ModelRun = RunWithModels<>;

// A run whose models' reloads, and an engine whose tests, are watched (see
// ThreadNotes).
class WatchedRun final : public FakeRun {
public:
    void ReloadModel(long modelId) override
    {
        // Noted before the base class records the reload, so the thread is known for each reload
        // that shows up in the list.
        notes.Note();
        FakeRun::ReloadModel(modelId);
    }
    ThreadNotes notes;
};

// Notes the calling thread at the start of each test and can fail on request, which lets a test
// hold the worker or send an error through it.
class WatchedEngine final : public FakeEngine {
public:
    long TestingMainFF(long engineKind, const RecordCallback& callback, long dataSetCode, long recordCount,
                       long modelId, const std::string& workingPath, const std::string& runFilePath,
                       std::span<double> statistics, std::span<const int> chromosome, std::span<const double> constants,
                       const ContinueCallback& goOn, HeldRead& read) override
    {
        // The note comes before the failure and before the base class does its work, so a held
        // test has not yet handed out a record.
        notes.Note();
        if (fails)
            throw MrvnError(53, "WatchedEngine", "File not found");
        return FakeEngine::TestingMainFF(engineKind, callback, dataSetCode, recordCount, modelId, workingPath,
                                         runFilePath, statistics, chromosome, constants, goOn, read);
    }
    ThreadNotes notes;
    // A plain flag that the worker reads, so set it before the form is shown and leave it alone
    // while the worker runs.
    bool fails = false;
};
using WatchedModelRun = RunWithModels<WatchedRun, WatchedEngine>;

// Shows the form modally as a large data set does; a form that never ends
// is hidden after ten seconds so that the test fails instead of hanging.
void ShowModally(frmCalculateModels& form)
{
    // Passing the form as context drops the call if the form is gone by then, which matters
    // because the lambda holds a reference to it. Hiding the form makes exec return.
    QTimer::singleShot(10000, &form, [&] { form.hide(); });
    form.exec();
}

std::vector<std::vector<double>> ColumnsOf(const IDataSet& set)
{
    // Goes through Column for each column, so sets that differ in their number of columns or rows
    // compare unequal.
    std::vector<std::vector<double>> columns;
    for (int c = 0; c < set.Columns(); ++c)
        columns.push_back(Column(set, c));
    return columns;
}

} // namespace

// Output type 0 keeps the engine's outputs as they are. The labels use the model's number, 3, 5 or
// 7, and not its id, while the engine's answers and the status are looked up by id.
TEST(frmCalculateModels, EveryModelBecomesAColumnOfRawOutputs)
{
    ModelRun m;
    m.engine.answers[11].outputs = {0.1, 0.9, 0.4, 0.2};
    m.engine.answers[12].outputs = {5, 6, 7, 8};
    // Statistics are given as pairs of index and value; index 1 is the fitness, and 11 to 14 end
    // up in the packed figure checked below.
    m.engine.answers[12].statistics = {{1, 0.75}, {2, 0.5}, {11, 3}, {12, 1}, {13, 2}, {14, 4}};
    m.engine.answers[13].result = 1; // the engine refuses this model
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 0, 0, false);
    form.Run();
    auto result = form.Result();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Columns(), 4);
    EXPECT_EQ(result->GetLabel(0), "Model_3");
    EXPECT_EQ(result->GetLongLabel(2), "Model 7");
    EXPECT_EQ(result->GetLabel(3), "y");
    // When every model is tested, a model's column carries index -1 and the response 0. With the
    // current model alone the two are 0 and 1, as a later test shows.
    EXPECT_EQ(result->GetColumnIndex(1), -1);
    EXPECT_EQ(result->GetColumnIndex(3), 0);
    EXPECT_EQ(Column(*result, 0), (std::vector<double>{0.1, 0.9, 0.4, 0.2}));
    EXPECT_EQ(Column(*result, 1), (std::vector<double>{5, 6, 7, 8}));
    // The refused model keeps its column, filled with zeros, so the columns still match the model
    // list. A refusal is shown by status 0 and is not a calculation error of the set.
    EXPECT_EQ(Column(*result, 2), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(Column(*result, 3), (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(form.CalculationStatus(11), 1);
    EXPECT_EQ(form.CalculationStatus(13), 0);
    EXPECT_FALSE(result->HasErrors());
    EXPECT_TRUE(result->HasGlobalRecordStatistics());

    // The engine's call and what it gave back.
    ASSERT_EQ(m.engine.calls.size(), 3u);
    EXPECT_EQ(m.engine.calls[0].code, 1);
    EXPECT_EQ(m.engine.calls[0].records, 4);
    // The literal stands for a path with two backslashes at each separator: the run file's path
    // reaches the engine with its backslashes doubled.
    EXPECT_EQ(m.engine.calls[0].runFilePath, "C:\\\\runs\\\\a.gep");
    EXPECT_EQ(m.engine.calls[0].workingPath, "/tmp/work.gep");
    EXPECT_TRUE(m.engine.calls[0].constants.empty());
    EXPECT_EQ(m.Model(2).stored["TrainingFitness"], 0.75);
    // Four counts are packed as decimal digits: statistic 11 gives the thousands, 14 the hundreds,
    // 13 the tens and 12 the ones, so 3, 4, 2, 1 make 3421.
    EXPECT_EQ(m.Model(2).stored["CM1"], 3 * 1000 + 4 * 100 + 2 * 10 + 1);
    // The last model's test failed: its statistics are the zeros it started
    // with.
    EXPECT_EQ(form.GetModelStatistic(1), 0);
    // Importances are computed for tested models and re-read.
    EXPECT_EQ(m.engine.importanceCalls, (std::vector<long>{11, 12}));
    EXPECT_EQ(m.run.reloaded, (std::vector<long>{11, 12}));
}

// The fourth argument of Init chooses what a column holds: 0 the raw output, 1 a probability, 2 a
// class. The same outputs go through types 1 and 2 here, each with a form of its own.
TEST(frmCalculateModels, ProbabilityAndClassOfAClassificationModel)
{
    ModelRun m;
    m.Model(1).average = 0.5;
    m.Model(1).stdev = 0.25;
    m.Model(1).threshold = 0.5;
    m.engine.answers[11].outputs = {0.5, 0.75, 0.25, 0.5 - 1e-17};

    frmCalculateModels probability;
    probability.SetEngine(&m.engine);
    probability.Init(&m.run, m.training, 0, 1, false);
    probability.Run();
    const auto p = Column(*probability.Result(), 0);
    // z = (o - avg)/sd - (thr - avg)/sd = (o - 0.5) / 0.25
    EXPECT_DOUBLE_EQ(p[0], 0.5);
    // With z = (0.75 - 0.5) / 0.25 = 1 the probability lies above one half, and the output 0.25
    // gives z = -1 and mirrors it. An output at the threshold gives z = 0 and exactly one half.
    EXPECT_DOUBLE_EQ(p[1], 1 / (1 + std::exp(-1.0)));
    EXPECT_DOUBLE_EQ(p[2], 1 / (1 + std::exp(1.0)));

    frmCalculateModels classes;
    classes.SetEngine(&m.engine);
    classes.Init(&m.run, m.training, 0, 2, false);
    classes.Run();
    // An output equal to the threshold (within the tolerance) is class 1.
    EXPECT_EQ(Column(*classes.Result(), 0), (std::vector<double>{1, 1, 0, 1}));
}

// Calls the conversion alone, without a form. The last two arguments are the category and the
// output type, and the return value tells whether the whole column could be filled.
TEST(frmCalculateModels, FillModelColumnByCategoryAndOutputType)
{
    FakeModel model;
    model.slope = 2;
    model.intercept = -1;
    model.threshold = 0.5;
    const std::vector<double> outputs{0.5, 1.5};
    std::vector<double> column(2, 0);

    // Category 4 uses the model's slope and intercept instead of average and deviation: the second
    // output gives 2 * 1.5 - 1 = 2 before the logistic function.
    EXPECT_TRUE(frmCalculateModels::FillModelColumn(column, outputs, model, 4, 1));
    EXPECT_DOUBLE_EQ(column[0], 0.5); // 2 * 0.5 - 1 = 0
    EXPECT_DOUBLE_EQ(column[1], 1 / (1 + std::exp(-2.0)));

    // The column still holds the probabilities from above, so this also shows that earlier values
    // are overwritten.
    EXPECT_TRUE(frmCalculateModels::FillModelColumn(column, outputs, model, 0, 2));
    EXPECT_EQ(column, outputs); // regression outputs stay raw

    // A zero deviation cannot give probabilities: the column stays 0.
    model.stdev = 0;
    std::vector<double> zero(2, 0);
    EXPECT_FALSE(frmCalculateModels::FillModelColumn(zero, outputs, model, 1, 1));
    EXPECT_EQ(zero, (std::vector<double>{0, 0}));

    // An overflowing exponential stops at that row; earlier rows stay.
    model.stdev = 1;
    model.average = 0;
    std::vector<double> partial(2, 0);
    // With average 0, deviation 1 and threshold 0.5, the output 0.5 gives z = 0 and one half. The
    // output -1000 gives z = -1000.5, and exp(1000.5) is beyond the range of a double.
    EXPECT_FALSE(frmCalculateModels::FillModelColumn(partial, {0.5, -1000}, model, 1, 1));
    EXPECT_DOUBLE_EQ(partial[0], 0.5);
    EXPECT_EQ(partial[1], 0);

    // Fewer outputs than rows.
    std::vector<double> longer(3, 0);
    // The two outputs there are get copied, the third row keeps its 0, and the result is false.
    EXPECT_FALSE(frmCalculateModels::FillModelColumn(longer, outputs, model, 0, 0));
    EXPECT_EQ(longer, (std::vector<double>{0.5, 1.5, 0}));
}

// A statistic 4 above zero gets a model into the message. Its value does not matter: 2 for the
// first model still names it once. The names use the numbers 3 and 7, and Model 5, without that
// statistic, is left out.
TEST(frmCalculateModels, CalculationErrorsNameEachModelOnce)
{
    ModelRun m;
    for (long id : {11, 12, 13})
        m.engine.answers[id].outputs = {1, 1, 1, 1};
    m.engine.answers[11].statistics = {{4, 2}};
    m.engine.answers[13].statistics = {{4, 1}};
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 0, 0, false);
    form.Run();
    EXPECT_TRUE(form.Result()->HasErrors());
    EXPECT_EQ(form.Result()->ErrorMessage(),
              "There were calculation or drawing errors showing Model 3, Model 7; these values were replaced by "
              "zero.");
}

TEST(frmCalculateModels, AFailedTestIsNotNamedWithThePreviousModelsErrors)
{
    ModelRun m;
    m.engine.answers[11].outputs = {1, 1, 1, 1};
    m.engine.answers[11].statistics = {{4, 1}};
    // The refused model follows one with errors. If the statistics were not cleared between
    // models, the 1 left in statistic 4 would name Model 5 as well.
    m.engine.answers[12].result = 1;
    m.engine.answers[13].outputs = {1, 1, 1, 1};
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 0, 0, false);
    form.Run();
    EXPECT_EQ(form.Result()->ErrorMessage(),
              "There were calculation or drawing errors showing Model 3; these values were replaced by zero.");
}

// With data choice 3 the engine is not called, so each model has status 0 and a column of zeros.
// The set is still built, response and class statistics included.
TEST(frmCalculateModels, OriginalDataTestsNothingButStillBuildsTheSet)
{
    ModelRun m;
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 3, 0, false);
    form.Run();
    EXPECT_TRUE(m.engine.calls.empty());
    ASSERT_TRUE(form.Result());
    EXPECT_EQ(Column(*form.Result(), 1), (std::vector<double>{0, 0, 0, 0}));
    for (long id : {11, 12, 13})
        EXPECT_EQ(form.CalculationStatus(id), 0);
    EXPECT_TRUE(form.Result()->HasClassRecordStatistics());
}

// No models is not an error: the result exists and holds just the response column.
TEST(frmCalculateModels, AnEmptyModelListGivesTheResponseAlone)
{
    ModelRun m;
    m.run.history.models.clear();
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 0, 0, false);
    form.Run();
    ASSERT_TRUE(form.Result());
    EXPECT_EQ(form.Result()->Columns(), 1);
    EXPECT_EQ(form.Result()->GetLabel(0), "y");
}

// Data choice 1 makes the engine code 2 with the two validation records. Only the current model is
// tested, and it is loaded first because it is marked as not loaded.
TEST(frmCalculateModels, CurrentModelOnlyOnTheValidationSet)
{
    ModelRun m;
    // With engine kind 2 the model's constants are passed along in the engine's call.
    m.run.engineKind = 2;
    m.Model(2).constants = {1.5, 2.5};
    m.Model(2).loaded = false;
    m.engine.answers[12].outputs = {0.3, 0.8};
    m.engine.answers[12].statistics = {{1, 0.6}, {4, 1}, {26, 9}};
    auto validation = m.run.dataSets[IRun::kValidation];
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, validation, 1, 2, true);
    form.Run();
    ASSERT_EQ(m.engine.calls.size(), 1u);
    EXPECT_EQ(m.engine.calls[0].code, 2);
    EXPECT_EQ(m.engine.calls[0].records, 2);
    EXPECT_EQ(m.engine.calls[0].constants, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(m.run.history.loads, 1);
    EXPECT_EQ(m.Model(2).stored["TestingFitness"], 0.6);
    // Looked up with count, since indexing would add the name to the stored figures. On the
    // validation set the fitness goes to TestingFitness, and no training average is stored.
    EXPECT_EQ(m.Model(2).stored.count("TrainAverage"), 0u);
    auto result = form.Result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Columns(), 2);
    EXPECT_EQ(result->GetLabel(0), "Model_5");
    EXPECT_EQ(result->GetColumnIndex(0), 0);
    EXPECT_EQ(result->GetColumnIndex(1), 1);
    // The threshold is 0.5, so 0.3 becomes class 0 and 0.8 class 1. The outputs are converted even
    // though statistic 4 reports an error for the model.
    EXPECT_EQ(Column(*result, 0), (std::vector<double>{0, 1}));
    EXPECT_EQ(result->ErrorMessage(),
              "There were calculation or drawing errors showing Model 5; these values were replaced by zero.");
    EXPECT_EQ(form.GetModelStatistic(26), 9);
    // An index outside the statistics is refused with error 9 instead of giving a value.
    EXPECT_EQ(ErrorNumberOf([&] { form.GetModelStatistic(45); }), 9);
}

// Data choice 2 covers both sets in a single call, with code 100 and 4 + 2 = 6 records, although
// Init is given the training set alone.
TEST(frmCalculateModels, BothDataSetsTogether)
{
    ModelRun m;
    m.engine.answers[12].outputs = {1, 2, 3, 4, 5, 6};
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 2, 0, true);
    form.Run();
    ASSERT_EQ(m.engine.calls.size(), 1u);
    EXPECT_EQ(m.engine.calls[0].code, 100);
    EXPECT_EQ(m.engine.calls[0].records, 6);
}

TEST(frmCalculateModels, CancelDuringATestBuildsNothing)
{
    ModelRun m;
    // Enough records for the record callback to ask the form (every 10).
    std::vector<double> many(20, 1.0);
    m.engine.answers[11].outputs = many;
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 0, 0, false);
    // Pressed before Run, the request is kept and takes effect inside the first test. That is why
    // exactly one call is counted and no importances follow.
    form.cmdStop->click();
    form.Run();
    EXPECT_TRUE(form.Cancelled());
    EXPECT_FALSE(form.Completed());
    EXPECT_FALSE(form.Dataset());
    EXPECT_EQ(m.engine.calls.size(), 1u);
    EXPECT_TRUE(m.engine.importanceCalls.empty());
}

// Cancel pressed once a model is done, as a later step begins: no model
// takes the figures of its test, no importance is written, no model is
// reloaded.
TEST(frmCalculateModels, CancelAfterAModelIsDoneKeepsNothingOfTheDoneModels)
{
    // A false atImportances presses Cancel as the model's test starts, a true one as its
    // importances are worked out. The last two cases press it when no further model is waiting.
    const struct {
        const char* name;
        bool currentOnly;
        long modelId;
        bool atImportances;
    } cases[] = {
        {"every model, as the second is tested", false, 12, false},
        {"every model, as the second one's importances are worked out", false, 12, true},
        {"every model, as the last one's importances are worked out", false, 13, true},
        {"the current model, as its importances are worked out", true, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRun m;
        for (long id : {11, 12, 13}) {
            m.engine.answers[id].outputs = {0.1, 0.9, 0.4, 0.2};
            m.engine.answers[id].statistics = {{1, 0.75}, {2, 0.5}, {11, 3}};
        }
        frmCalculateModels form;
        // The hook runs inside the engine's call, on the same thread as Run, so the click lands at
        // an exact step of the work.
        m.engine.onCall = [&](long modelId, bool importances) {
            if (modelId == c.modelId && importances == c.atImportances)
                form.cmdStop->click();
        };
        form.SetEngine(&m.engine);
        form.Init(&m.run, m.training, 0, 0, c.currentOnly);
        form.Run();
        EXPECT_TRUE(form.Cancelled());
        EXPECT_FALSE(form.Completed());
        EXPECT_FALSE(form.Dataset());
        // In the first case the importances of model 11 exist before model 12 is tested: they are
        // worked out model by model, not after all the tests.
        EXPECT_FALSE(m.engine.importanceCalls.empty()) << "no model was done before Cancel";
        EXPECT_TRUE(m.engine.writes.empty()) << "importances were written";
        // Statistics of models already tested are held back until the whole list is done, so even
        // model 11 has stored nothing.
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(m.Model(i).stored.empty()) << "model " << i << " took figures";
        EXPECT_TRUE(m.run.reloaded.empty()) << "a model was reloaded";
    }
}

// Every model done: the records are read once for all the tests and
// importances, the models take their figures, and the importances of the
// models ranked are written together before those models are reloaded. An
// importance not worked out, or a write that failed, reloads nothing.
TEST(frmCalculateModels, DoneTheModelsTakeTheirFiguresAndTheirImportancesAreWrittenTogether)
{
    // A result of 0 means success and -1 failure. The written list does double duty below, as the
    // ids in the one write and as the ids reloaded.
    const struct {
        const char* name;
        long importanceResult, writeResult;
        bool currentOnly;
        int writeAttempts;
        std::vector<long> written;
    } cases[] = {
        {"every model, one refused", 0, 0, false, 1, {11, 12}},
        {"the current model", 0, 0, true, 1, {12}},
        {"importances not worked out", -1, 0, false, 0, {}},
        {"the write failed", 0, -1, false, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRun m;
        m.engine.answers[11].outputs = {0.1, 0.9, 0.4, 0.2};
        m.engine.answers[11].statistics = {{1, 0.25}};
        m.engine.answers[12].outputs = {5, 6, 7, 8};
        m.engine.answers[12].statistics = {{1, 0.75}};
        m.engine.answers[13].result = 1; // the engine refuses this model
        m.engine.importanceResult = c.importanceResult;
        m.engine.writeResult = c.writeResult;
        frmCalculateModels form;
        form.SetEngine(&m.engine);
        form.Init(&m.run, m.training, 0, 0, c.currentOnly);
        form.Run();
        ASSERT_TRUE(form.Result());
        EXPECT_FALSE(form.Cancelled());
        EXPECT_EQ(m.engine.reads, 1) << "the records were read more than once";
        // Holds in each case: the models take their figures even when the importances fail or
        // cannot be written.
        EXPECT_EQ(m.Model(2).stored["TrainingFitness"], 0.75);
        if (!c.currentOnly) {
            EXPECT_EQ(m.Model(1).stored["TrainingFitness"], 0.25);
            EXPECT_TRUE(m.Model(3).stored.empty()) << "a refused model took figures";
        }
        // If no importances were worked out, the write is not even tried. A write that fails
        // counts as an attempt but leaves nothing in writes.
        EXPECT_EQ(m.engine.writeAttempts, c.writeAttempts);
        if (c.written.empty()) {
            EXPECT_TRUE(m.engine.writes.empty());
        } else {
            ASSERT_EQ(m.engine.writes.size(), 1u) << "the importances were not written in one go";
            IModelTestingEngine::Importances expected;
            for (long id : c.written)
                expected[id] = FakeEngine::ImportancesOf(id);
            // Equal sizes here, together with the lookup of each expected id below, mean that no
            // other model was written.
            EXPECT_EQ(m.engine.writes[0].size(), expected.size());
            for (const auto& [id, rows] : expected) {
                // The lookup must succeed before at() is used, which throws for an id that is not
                // there.
                ASSERT_TRUE(m.engine.writes[0].count(id)) << id;
                ASSERT_EQ(m.engine.writes[0].at(id).size(), rows.size());
                EXPECT_EQ(m.engine.writes[0].at(id)[0].ColumnIndex, rows[0].ColumnIndex);
            }
        }
        // Reloading follows the write in the same order of ids, and an empty list means that
        // nothing was reloaded.
        EXPECT_EQ(m.run.reloaded, c.written);
    }
}

TEST(frmCalculateModels, AnEngineThatCannotReadTheRunTestsNothing)
{
    // SetEngine is not called, so the form falls back on an engine of its own. It cannot read the
    // run, yet Run does not throw: the model gets status 0 and the set is built without global
    // record statistics.
    ModelRun m; // its working file does not exist
    frmCalculateModels form;
    form.Init(&m.run, m.training, 0, 0, true);
    form.Run();
    ASSERT_TRUE(form.Result());
    EXPECT_EQ(form.CalculationStatus(12), 0);
    EXPECT_FALSE(form.Result()->HasGlobalRecordStatistics());
}

// Shown modally, the form tests the models on a thread of its own and gives
// what a direct run gives; the models change on the window's thread.
TEST(frmCalculateModels, ShownItTestsOffTheWindowsThreadWhatADirectRunGives)
{
    const struct {
        const char* name;
        long dataChoice, outputType;
        bool currentOnly;
        // A function rather than ready data, because the same preparation has to be applied to two
        // separate runs.
        std::function<void(WatchedModelRun&)> setUp;
    } cases[] = {
        {"every model, raw outputs, one refused", 0, 0, false,
         [](WatchedModelRun& m) {
             m.engine.answers[11].outputs = {0.1, 0.9, 0.4, 0.2};
             m.engine.answers[12].outputs = {5, 6, 7, 8};
             m.engine.answers[12].statistics = {{1, 0.75}, {2, 0.5}, {4, 1}, {11, 3}, {12, 1}, {13, 2}, {14, 4}};
             m.engine.answers[13].result = 1;
             // Marked as not loaded so that the number of loads can be compared between the two
             // ways of running.
             m.Model(1).loaded = false;
         }},
        {"the current model's classes on the validation set", 1, 2, true,
         [](WatchedModelRun& m) {
             m.run.engineKind = 2;
             m.Model(2).constants = {1.5, 2.5};
             m.Model(2).loaded = false;
             m.engine.answers[12].outputs = {0.3, 0.8};
             m.engine.answers[12].statistics = {{1, 0.6}, {4, 1}, {26, 9}};
         }},
        {"the current model's probabilities on both sets", 2, 1, true,
         [](WatchedModelRun& m) {
             m.Model(2).stdev = 2;
             m.engine.answers[12].outputs = {1, 2, 3, 4, 5, 6};
         }},
        {"original data tests nothing", 3, 0, false, [](WatchedModelRun&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each way gets its own run, since running changes it: models take figures, get loaded and
        // get reloaded. On a shared run the second form would start from changed models.
        WatchedModelRun directRun;
        c.setUp(directRun);
        frmCalculateModels direct;
        direct.SetEngine(&directRun.engine);
        // The source has to match the data choice: the validation set for choice 1, the training
        // set for the others.
        auto directSource = c.dataChoice == 1 ? directRun.run.dataSets[IRun::kValidation] : directRun.training;
        direct.Init(&directRun.run, directSource, c.dataChoice, c.outputType, c.currentOnly);
        direct.Run();

        WatchedModelRun shownRun;
        c.setUp(shownRun);
        frmCalculateModels shown;
        shown.SetEngine(&shownRun.engine);
        auto shownSource = c.dataChoice == 1 ? shownRun.run.dataSets[IRun::kValidation] : shownRun.training;
        shown.Init(&shownRun.run, shownSource, c.dataChoice, c.outputType, c.currentOnly);
        ShowModally(shown);
        // Any error on the worker is kept in RunError instead of being thrown, so it is checked
        // before the results are compared.
        ASSERT_FALSE(shown.RunError().has_value()) << shown.RunError()->Description();
        EXPECT_TRUE(shown.isHidden());
        EXPECT_EQ(shown.Completed(), direct.Completed());
        EXPECT_FALSE(shown.Cancelled());
        ASSERT_TRUE(shown.Result());
        ASSERT_TRUE(direct.Result());
        EXPECT_EQ(ColumnsOf(*shown.Result()), ColumnsOf(*direct.Result()));
        EXPECT_EQ(shown.Result()->ErrorMessage(), direct.Result()->ErrorMessage());
        EXPECT_EQ(shown.Result()->HasGlobalRecordStatistics(), direct.Result()->HasGlobalRecordStatistics());
        EXPECT_EQ(shown.windowTitle(), direct.windowTitle());
        for (long id : {11, 12, 13})
            EXPECT_EQ(shown.CalculationStatus(id), direct.CalculationStatus(id)) << id;
        // These are the statistics of the model tested last, including zeros where nothing was
        // set.
        for (int i = 0; i < frmCalculateModels::kStatisticsCount; ++i)
            EXPECT_EQ(shown.GetModelStatistic(i), direct.GetModelStatistic(i)) << i;
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(shownRun.Model(i).stored, directRun.Model(i).stored) << i;
        EXPECT_EQ(shownRun.run.history.loads, directRun.run.history.loads);
        EXPECT_EQ(shownRun.run.reloaded, directRun.run.reloaded);
        EXPECT_EQ(shownRun.engine.calls.size(), directRun.engine.calls.size());
        // Threads are noted exactly when the engine was called. Original data makes no call, and
        // there the next check has nothing to look at.
        EXPECT_EQ(shownRun.engine.notes.Threads().empty(), shownRun.engine.calls.empty());
        EXPECT_TRUE(shownRun.engine.notes.NeverOn(std::this_thread::get_id()))
            << "a model was tested on the window's thread";
        // Asked only when something was reloaded, because without a reload there is no thread to
        // judge.
        if (!shownRun.run.reloaded.empty()) {
            EXPECT_TRUE(shownRun.run.notes.OnlyOn(std::this_thread::get_id()))
                << "a model was reloaded off the window's thread";
        }
    }
}

// While the worker tests a model, the window's thread turns: Cancel is
// clicked then, and the form ends cancelled without a result.
TEST(frmCalculateModels, ShownTheWindowAnswersWhileAModelIsTestedAndCancelStops)
{
    WatchedModelRun m;
    // Twenty outputs, so that the record callback gets to ask the form about a stop after the hold
    // is lifted.
    m.engine.answers[11].outputs = std::vector<double>(20, 1.0);
    m.engine.notes.Hold = true;
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 0, 0, false);
    bool clickedWhileHeld = false;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        // Click only once the engine has been entered, only once, and only while the form is still
        // up.
        if (!m.engine.notes.Entered || clickedWhileHeld || !form.isVisible())
            return;
        form.cmdStop->click();
        // Hold is read before it is cleared, so true proves that the test was still held when the
        // click had been handled. The worker then goes on and meets the stop.
        clickedWhileHeld = m.engine.notes.Hold;
        m.engine.notes.Hold = false;
    });
    turn.start();
    ShowModally(form);
    turn.stop();
    // Lets the worker go even if the timer never got to click.
    m.engine.notes.Hold = false;
    EXPECT_TRUE(clickedWhileHeld) << "the window's thread took no turn while a model was tested";
    EXPECT_FALSE(form.RunError().has_value());
    EXPECT_TRUE(form.Cancelled());
    EXPECT_FALSE(form.Completed());
    EXPECT_FALSE(form.Dataset());
    EXPECT_EQ(m.engine.calls.size(), 1u);
    EXPECT_TRUE(m.engine.importanceCalls.empty());
    EXPECT_TRUE(m.run.reloaded.empty());
    EXPECT_TRUE(form.isHidden());
}

// Cancel pressed while the engine works before it hands out a record (it
// reads and computes every record first) or while it works out a model's
// importances: the engine hears the stop there, the form ends cancelled
// without a result, and nothing more is tested or reloaded.
TEST(frmCalculateModels, ShownCancelIsHeardWhileTheEngineComputesBeforeAnyRecord)
{
    const struct {
        const char* name;
        bool currentOnly;
        bool inImportances;
    } cases[] = {
        {"every model, while the first is computed", false, false},
        {"every model, while the first one's importances are computed", false, true},
        {"the current model, while it is computed", true, false},
        {"the current model, while its importances are computed", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRun m;
        for (long id : {11, 12, 13})
            m.engine.answers[id].outputs = {0.1, 0.9, 0.4, 0.2};
        // Ten seconds of blocks: long enough that only a heard stop ends them.
        (c.inImportances ? m.engine.importanceBlocks : m.engine.testBlocks) = 10000;
        // Bound by reference so that each turn of the timer sees the present value. It is atomic
        // because the worker sets it while the window's thread reads it.
        const std::atomic<bool>& working = c.inImportances ? m.engine.inImportanceBlocks : m.engine.inTestBlocks;
        frmCalculateModels form;
        form.SetEngine(&m.engine);
        form.Init(&m.run, m.training, 0, 0, c.currentOnly);
        bool clickedWhileWorking = false;
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            // Waits for the engine to be inside the chosen phase; an earlier click would be a stop
            // asked for before that work began.
            if (clickedWhileWorking || !form.isVisible() || !working)
                return;
            form.cmdStop->click();
            clickedWhileWorking = true;
        });
        turn.start();
        ShowModally(form);
        turn.stop();
        ASSERT_TRUE(clickedWhileWorking) << "the window's thread took no turn while the engine worked";
        // Counts the stop that the engine itself noticed between its blocks, which tells a real
        // interruption from work that ran to its end and was dropped afterwards.
        EXPECT_EQ(m.engine.stopsHeard, 1) << "the engine worked to its end after Cancel";
        EXPECT_FALSE(form.RunError().has_value());
        EXPECT_TRUE(form.Cancelled());
        EXPECT_FALSE(form.Completed());
        EXPECT_FALSE(form.Dataset());
        EXPECT_TRUE(form.isHidden());
        EXPECT_EQ(m.engine.calls.size(), 1u) << "a model was tested after Cancel";
        // Importances that were cut short still count as one call, while a stop during the test
        // means they were not begun.
        EXPECT_EQ(m.engine.importanceCalls.size(), c.inImportances ? 1u : 0u);
        EXPECT_TRUE(m.run.reloaded.empty()) << "a model was reloaded after Cancel";
    }
}

// An error of the engine on the worker reaches the caller of the modal show.
TEST(frmCalculateModels, ShownAnErrorOfTheEngineReachesTheCaller)
{
    WatchedModelRun m;
    // Set before the form is shown, since the worker reads it. The engine then throws error 53
    // from inside the test.
    m.engine.fails = true;
    frmCalculateModels form;
    form.SetEngine(&m.engine);
    form.Init(&m.run, m.training, 0, 0, true);
    ShowModally(form);
    // The modal show does not throw; the caller has to look in RunError, where the engine's error
    // number is kept.
    ASSERT_TRUE(form.RunError().has_value());
    EXPECT_EQ(form.RunError()->Number(), 53);
    EXPECT_FALSE(form.Dataset());
    EXPECT_TRUE(form.isHidden());
}
