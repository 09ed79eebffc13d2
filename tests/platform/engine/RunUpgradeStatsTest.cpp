#include "platform/engine/RunUpgradeStats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/Rng.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/VariableImportance.h"
#include "tests/support/EvolvedLogisticSample.h"
#include "tests/support/MissingSamples.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// A copy of the logistic-regression sample holding one evolved model.
class RunWithModel : public testsupport::EvolvedLogisticSample {
public:
    RunWithModel() : EvolvedLogisticSample(4, 30)
    {
        if (!Models.empty())
            Model = Models.back();
    }
    runfile::StoredModel Model;

    int Rows(const char* table)
    {
        runfile::SqliteDb db(Path, runfile::SqliteDb::Mode::ReadOnly);
        auto s = db.Prepare(std::string("SELECT COUNT(*) FROM ") + table + " WHERE ModelId = ?");
        s.Bind(1, Model.Id);
        s.Step();
        return static_cast<int>(s.GetInt64(0));
    }
    void ClearExt5()
    {
        runfile::SqliteDb db(Path, runfile::SqliteDb::Mode::ReadWrite);
        db.Prepare("DELETE FROM ModelsExt5 WHERE ModelId = ?").Bind(1, Model.Id).Run();
    }

private:
    fs::path m_folder;
};

// Each case on its own copy of the run, its model's ModelsExt5 row taken
// out.
class RunUpgradeStats : public testing::Test {
protected:
    void SetUp() override
    {
        if (run.Path.empty() || run.Model.Id == 0)
            MRVN_SAMPLES_NOT_BUILT();
        run.ClearExt5();
    }

    RunWithModel run;
};

TEST_F(RunUpgradeStats, OutputStatisticsGoIntoModelsExt5)
{
    ASSERT_EQ(CalculateSomeStatsForRunUpgrade(run.Path), 0);
    EXPECT_EQ(run.Rows("ModelsExt5"), 1) << "a missing row is added";
    ASSERT_EQ(CalculateSomeStatsForRunUpgrade(run.Path), 0);
    EXPECT_EQ(run.Rows("ModelsExt5"), 1) << "an existing row is updated, not doubled";

    // Against the outputs the evolution reported for the model.
    const std::vector<double>& out = run.Model.Results;
    ASSERT_FALSE(out.empty());
    double mean = 0;
    for (double v : out)
        mean += v;
    mean /= out.size();
    double ss = 0;
    for (double v : out)
        ss += (v - mean) * (v - mean);
    runfile::RunFileReader reader(run.Path);
    const auto m = reader.ReadModel(run.Model.Id);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->TrainAverage, mean, 1e-9);
    EXPECT_NEAR(m->TrainStdev, std::sqrt(ss / (out.size() - 1)), 1e-9);
    EXPECT_DOUBLE_EQ(m->TrainMin, *std::min_element(out.begin(), out.end()));
    EXPECT_DOUBLE_EQ(m->TrainMax, *std::max_element(out.begin(), out.end()));
    EXPECT_EQ(m->TargetMax, 1);
    EXPECT_EQ(m->TargetMin, 0);
    EXPECT_GT(m->TargetNoOfMaxVals, 0);
    EXPECT_LT(m->TargetNoOfMaxVals, 455);
}

TEST_F(RunUpgradeStats, LogisticRegressionStatsOfAllModelsAndOfOne)
{
    const Problem p = LoadProblem(run.Path);
    const LogisticFit fit = FitLogistic(p.Training.Target, run.Model.Results, 1);
    ASSERT_TRUE(fit.Ok);
    ASSERT_EQ(CalculateAllLogisticRegressionStats(run.Path), 0);
    {
        runfile::RunFileReader reader(run.Path);
        const auto m = reader.ReadModel(run.Model.Id);
        EXPECT_NEAR(m->Slope, fit.Slope, 1e-9);
        EXPECT_NEAR(m->Intercept, fit.Intercept, 1e-9);
        EXPECT_NEAR(m->RoundingThreshold, -fit.Intercept / fit.Slope, 1e-9);
    }
    run.ClearExt5();
    ASSERT_EQ(CalculateLogisticRegressionStatsForModel(run.Path, run.Model.Id), 0);
    EXPECT_EQ(run.Rows("ModelsExt5"), 1);
    EXPECT_EQ(CalculateLogisticRegressionStatsForModel(run.Path, 999999), -2);
    EXPECT_EQ(CalculateAllLogisticRegressionStats("/nonexistent/run.gep"), -1);
}

// A no to the question, wherever it comes (while the records are read, a
// model evaluated or fitted, or at the very last question), writes nothing.
TEST_F(RunUpgradeStats, AStoppedLogisticRegressionStatsWritesNothing)
{
    int total = 0;
    ASSERT_EQ(CalculateAllLogisticRegressionStats(run.Path, [&] { return ++total > 0; }), 0);
    ASSERT_EQ(run.Rows("ModelsExt5"), 1);
    ASSERT_GT(total, 2);
    struct Case {
        const char* Name;
        int NoFrom;
        bool One; // the model alone
    };
    const Case cases[] = {
        {"first question", 1, false},
        {"halfway", total / 2, false},
        {"last question", total, false},
        {"the model alone, halfway", total / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        run.ClearExt5();
        int asked = 0;
        const work::ContinueCallback goOn = [&] { return ++asked < c.NoFrom; };
        const long code = c.One ? CalculateLogisticRegressionStatsForModel(run.Path, run.Model.Id, goOn)
                                : CalculateAllLogisticRegressionStats(run.Path, goOn);
        EXPECT_EQ(code, kStatsStopped);
        EXPECT_EQ(run.Rows("ModelsExt5"), 0);
    }
}

// Given the training table a run holds in memory, the statistics take its
// records when it is the file's table (the same columns, the same first and
// last record) and read the file's otherwise: the file's own table gives the
// file's figures bit for bit, for every model and for one alone; a table
// whose records differ only in their targets gives other figures, which
// shows its records were the ones used; tables of other ends or columns are
// left for the file's records. A stop writes nothing.
TEST_F(RunUpgradeStats, TheTrainingTableHeldInMemoryGivesTheFiguresOfTheFile)
{
    struct Figures {
        double Slope, Intercept, Threshold;
        bool operator==(const Figures&) const = default;
    };
    const auto stored = [&] {
        runfile::RunFileReader reader(run.Path);
        const auto m = reader.ReadModel(run.Model.Id, false);
        return m ? Figures{m->Slope, m->Intercept, m->RoundingThreshold} : Figures{0, 0, 0};
    };
    ASSERT_EQ(CalculateAllLogisticRegressionStats(run.Path), 0);
    const Figures fromFile = stored();
    ASSERT_NE(fromFile.Slope, 0.0);
    const runfile::DataMatrix table = runfile::RunFileReader(run.Path).ReadData(runfile::DataTable::Training);
    ASSERT_GT(table.Rows, 2);

    runfile::DataMatrix otherTargets = table;
    for (int r = 0; r < otherTargets.Rows; r += 3)
        otherTargets.Column(otherTargets.Columns - 1)[r] = 1 - otherTargets.At(otherTargets.Columns - 1, r);
    runfile::DataMatrix recordShort = otherTargets;
    recordShort.Rows -= 1;
    recordShort.RowIds.pop_back();
    recordShort.Values.clear();
    for (int c = 0; c < otherTargets.Columns; ++c)
        recordShort.Values.insert(recordShort.Values.end(), otherTargets.Column(c),
                                  otherTargets.Column(c) + recordShort.Rows);
    runfile::DataMatrix columnShort = otherTargets;
    columnShort.Columns -= 1;
    columnShort.Values.resize(static_cast<std::size_t>(columnShort.Columns) * columnShort.Rows);

    const struct {
        const char* Name;
        const runfile::DataMatrix* Table;
        bool One;
        bool FileFigures;
    } cases[] = {
        {"the file's own table", &table, false, true},
        {"the file's own table, the model alone", &table, true, true},
        {"no table", nullptr, false, true},
        {"the same records but other targets", &otherTargets, false, false},
        {"other targets, the model alone", &otherTargets, true, false},
        {"other targets and a record short", &recordShort, false, true},
        {"other targets and a column short", &columnShort, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        run.ClearExt5();
        const long code = c.One ? CalculateLogisticRegressionStatsForModel(run.Path, run.Model.Id, c.Table, {})
                                : CalculateAllLogisticRegressionStats(run.Path, c.Table, {});
        ASSERT_EQ(code, 0);
        EXPECT_EQ(stored() == fromFile, c.FileFigures);
    }

    // Stopped while the table is copied or the model evaluated: nothing written.
    for (const int noFrom : {1, 2, 3}) {
        SCOPED_TRACE(noFrom);
        run.ClearExt5();
        int asked = 0;
        const work::ContinueCallback goOn = [&] { return ++asked < noFrom; };
        EXPECT_EQ(CalculateAllLogisticRegressionStats(run.Path, &table, goOn), kStatsStopped);
        EXPECT_EQ(run.Rows("ModelsExt5"), 0);
    }
}

// Through the caller's connection the statistics read the changes its
// transaction holds and leave what they write in it: rolled back, the file
// is as it was; committed, it holds what the file-path form writes once the
// same change is in the file.
TEST_F(RunUpgradeStats, ThroughTheCallersConnectionTheyFollowItsTransaction)
{
    const Problem p = LoadProblem(run.Path);
    const auto& target = p.Training.Target;
    const long ones = static_cast<long>(std::count(target.begin(), target.end(), 1.0));
    ASSERT_GT(ones, 0);
    ASSERT_LT(ones, static_cast<long>(target.size()));
    const std::string swap = "UPDATE TrainingSet SET " + runfile::DataColumnName(static_cast<int>(p.Training.Variables))
                             + " = 1 - " + runfile::DataColumnName(static_cast<int>(p.Training.Variables));
    using ThroughConnection = long (*)(runfile::SqliteDb&, const work::ContinueCallback&);
    using ThroughPath = long (*)(const std::string&);
    struct Case {
        const char* Name;
        ThroughConnection Compute;
        ThroughPath ByPath;
        bool Outputs;
    };
    const Case cases[] = {
        {"output statistics", &CalculateSomeStatsForRunUpgrade, &CalculateSomeStatsForRunUpgrade, true},
        {"logistic regression statistics", &CalculateAllLogisticRegressionStats,
         [](const std::string& path) { return CalculateAllLogisticRegressionStats(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            runfile::SqliteDb db(run.Path, runfile::SqliteDb::Mode::ReadWrite);
            runfile::SqliteTransaction t(db);
            db.Exec(swap);
            ASSERT_EQ(c.Compute(db, {}), 0);
            const auto seen = runfile::RunFileReader(db).ReadModel(run.Model.Id);
            ASSERT_TRUE(seen);
            if (c.Outputs) {
                EXPECT_EQ(seen->TargetNoOfMaxVals, static_cast<long>(target.size()) - ones)
                    << "the classes swapped in the transaction were not read";
            }
            // Not committed: rolled back.
        }
        EXPECT_EQ(run.Rows("ModelsExt5"), 0);
        EXPECT_EQ(LoadProblem(run.Path).Training.Target, target);

        std::optional<runfile::StoredModel> committed;
        {
            runfile::SqliteDb db(run.Path, runfile::SqliteDb::Mode::ReadWrite);
            runfile::SqliteTransaction t(db);
            db.Exec(swap);
            ASSERT_EQ(c.Compute(db, {}), 0);
            t.Commit();
            committed = runfile::RunFileReader(run.Path).ReadModel(run.Model.Id);
        }
        run.ClearExt5();
        ASSERT_EQ(c.ByPath(run.Path), 0);
        const auto byPath = runfile::RunFileReader(run.Path).ReadModel(run.Model.Id);
        ASSERT_TRUE(committed && byPath);
        EXPECT_EQ(committed->TargetNoOfMaxVals, byPath->TargetNoOfMaxVals);
        EXPECT_EQ(committed->TrainAverage, byPath->TrainAverage);
        EXPECT_EQ(committed->RoundingThreshold, byPath->RoundingThreshold);
        EXPECT_EQ(committed->Slope, byPath->Slope);
        // The classes back as they were for the next case.
        runfile::SqliteDb db(run.Path, runfile::SqliteDb::Mode::ReadWrite);
        db.Exec(swap);
        run.ClearExt5();
    }
}

// A no from the caller's question stops them with nothing written.
TEST_F(RunUpgradeStats, ThroughTheCallersConnectionAStopWritesNothing)
{
    runfile::SqliteDb db(run.Path, runfile::SqliteDb::Mode::ReadWrite);
    for (int stopAt : {1, 2, 3}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        const work::ContinueCallback goOn = [&] { return ++asked < stopAt; };
        EXPECT_EQ(CalculateSomeStatsForRunUpgrade(db, goOn), kStatsStopped);
        EXPECT_EQ(CalculateAllLogisticRegressionStats(db, goOn), kStatsStopped);
        EXPECT_EQ(run.Rows("ModelsExt5"), 0);
    }
}

TEST(VariableImportance, ImportancesOfTheUsedVariablesReplaceEarlierRows)
{
    RunWithModel run;
    if (run.Path.empty() || run.Model.Id == 0)
        MRVN_SAMPLES_NOT_BUILT();
    ASSERT_EQ(CalculateVariableImportanceFF(run.Model.Id, 0.5, run.Path, run.Path), 0);
    const int rows = run.Rows("ModelsVarImp");
    ASSERT_GT(rows, 0);
    ASSERT_EQ(CalculateVariableImportanceFFRand(run.Model.Id, 0.5, run.Path, run.Path), 0);
    EXPECT_EQ(run.Rows("ModelsVarImp"), rows) << "replaced, not appended";
    runfile::RunFileReader reader(run.Path);
    const auto m = reader.ReadModel(run.Model.Id);
    ASSERT_TRUE(m);
    double sum = 0;
    for (const auto& imp : m->Importances) {
        EXPECT_GE(imp.Importance, 0);
        EXPECT_EQ(imp.Type, 0);
        sum += imp.Importance;
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_EQ(CalculateVariableImportanceFF(424242, 0.5, run.Path, run.Path), -2);
}

// The bytes of a file, to tell that it was left as it was.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The caller's question is asked while the records are read and the model
// is computed; a no at any of them ends the work with the file as it was.
TEST(VariableImportance, ANoAtAnyQuestionLeavesTheFileAsItWas)
{
    RunWithModel run;
    if (run.Path.empty() || run.Model.Id == 0)
        MRVN_SAMPLES_NOT_BUILT();
    int questions = 0;
    ASSERT_EQ(CalculateVariableImportanceFF(run.Model.Id, 0.5, run.Path, run.Path, [&] { return ++questions > 0; }), 0);
    ASSERT_GT(questions, 2) << "the question is not asked while the work goes on";
    const auto answered = runfile::RunFileReader(run.Path).ReadModel(run.Model.Id, false);
    ASSERT_TRUE(answered);
    {
        // Rows of an earlier calculation that a stopped one must not replace.
        runfile::SqliteDb db(run.Path, runfile::SqliteDb::Mode::ReadWrite);
        db.Prepare("UPDATE ModelsVarImp SET Importance = 0.25 WHERE ModelId = ?").Bind(1, run.Model.Id).Run();
    }
    const std::string before = FileBytes(run.Path);
    for (int stopAt = 1; stopAt <= questions; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        EXPECT_EQ(
            CalculateVariableImportanceFFRand(run.Model.Id, 0.5, run.Path, run.Path, [&] { return ++asked < stopAt; }),
            kImportanceStopped);
        EXPECT_EQ(asked, stopAt) << "asked again after a no";
        EXPECT_TRUE(FileBytes(run.Path) == before) << "a stopped calculation changed the file";
    }
    // Asked and answered yes throughout, it gives what it gives unasked.
    ASSERT_EQ(CalculateVariableImportanceFF(run.Model.Id, 0.5, run.Path, run.Path), 0);
    const auto unasked = runfile::RunFileReader(run.Path).ReadModel(run.Model.Id, false);
    ASSERT_TRUE(unasked);
    ASSERT_EQ(unasked->Importances.size(), answered->Importances.size());
    for (std::size_t i = 0; i < unasked->Importances.size(); ++i) {
        EXPECT_EQ(unasked->Importances[i].ColumnIndex, answered->Importances[i].ColumnIndex);
        EXPECT_EQ(unasked->Importances[i].Importance, answered->Importances[i].Importance);
    }
}

TEST(VariableImportance, AHandModelOnKnownData)
{
    // y = 10 d0 + d1 over uniform inputs; the model d0 + d1 (+ with head 1).
    Problem p;
    p.Training.Rows = 200;
    p.Training.Variables = 3;
    Rng rng(9);
    p.Training.Inputs.resize(600);
    for (std::size_t r = 0; r < 200; ++r) {
        for (std::size_t v = 0; v < 3; ++v)
            p.Training.Inputs[v * 200 + r] = rng.Uniform(0, 1);
        p.Training.Target.push_back(10 * p.Training.Inputs[r] + p.Training.Inputs[200 + r]);
    }
    FunctionSetEntry plus;
    plus.Index = 0;
    p.Functions = {plus};
    p.Settings.Head = 1;
    runfile::StoredModel m;
    m.Genes = 1;
    m.Head = 1;
    m.Chromosome = {0, codes::VariableCode(0), codes::VariableCode(1)};
    const auto imp = ComputeVariableImportances(p, m);
    ASSERT_EQ(imp.size(), 2u) << "the unused d2 gets no entry";
    EXPECT_EQ(imp[0].ColumnIndex, 0);
    EXPECT_EQ(imp[1].ColumnIndex, 1);
    EXPECT_GT(imp[0].Importance, imp[1].Importance);
    EXPECT_NEAR(imp[0].Importance + imp[1].Importance, 1.0, 1e-12);
    EXPECT_EQ(ComputeVariableImportances(p, m)[0].Importance, imp[0].Importance) << "repeatable";
    // The shares the fit lost with each variable shuffled, as the engine
    // has always given them for this model and data.
    EXPECT_NEAR(imp[0].Importance, 0.81922040452072087, 1e-12);
    EXPECT_NEAR(imp[1].Importance, 0.18077959547927916, 1e-12);
}

} // namespace
