#include "TestDoubles.h"
#include "support/TempDir.h"

#include "library/datasets/DVDataset.h"
#include "library/datasets/EngineModelTester.h"
#include "library/datasets/frmCalculateModels.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/VariableImportance.h"
#include "tests/support/FixedSeed.h"
#include "tests/support/MissingSamples.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace datasets;
using namespace datasets::test;
namespace fs = std::filesystem;

namespace {

// A run whose working file is the given run file.
class FileRun : public FakeRun {
public:
    QString path;
    QString Path() const override { return path; }
    QString OriginalPath() const override { return path; }
};

} // namespace

// The model outputs of the form are the engine's, record for record, with
// the engine's statistics stored into the model.
TEST(EngineModelTester, OutputsOfAnEvolvedModelComeFromTheEngine)
{
    TempDir folder;
    const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep";
    if (!fs::exists(sample))
        MRVN_SAMPLES_NOT_BUILT();
    const fs::path runPath = folder.Path() / "Diabetes.gep";
    fs::copy_file(sample, runPath);
    const std::string run = runPath.string();
    // The same model at every run: one whose importances are shares of one.
    testsupport::FixSeed(run);
    const std::string resultFile = (folder.Path() / "result.txt").string();
    long count = 0;
    ASSERT_EQ(engine::EvolveMainFF({}, 1, 0, 50, 0, -1, 0, run, run, resultFile, {}, {}, count), 0);
    auto models = runfile::ReadResultFile(resultFile);
    ASSERT_FALSE(models.empty());
    auto& best = models.back();
    {
        runfile::SqliteDb db(run, runfile::SqliteDb::Mode::ReadWrite);
        best.Id = runfile::writer::AppendModel(db, best);
    }

    // The engine's own answer.
    std::vector<double> expected;
    std::vector<double> engineStats(45);
    long out = 0;
    ASSERT_EQ(engine::TestingMainFF([&](long, double&, double& v, long, long&) { expected.push_back(v); }, 1, 0, 0, 0,
                                    run, run, 1, out, engineStats, best.Chromosome, best.Constants),
              0);
    const int rows = static_cast<int>(expected.size());
    ASSERT_GT(rows, 0);

    FileRun fileRun;
    fileRun.path = QString::fromStdString(run);
    fileRun.category = 0;
    fileRun.dataSets[IRun::kTraining] = std::make_shared<TableDataSet>(
        std::vector<std::vector<double>>{std::vector<double>(static_cast<std::size_t>(rows), 0.0),
                                         std::vector<double>(static_cast<std::size_t>(rows), 1.0)});
    auto model = std::make_shared<FakeModel>();
    model->id = best.Id;
    model->chromosome = best.Chromosome;
    model->constants = best.Constants;
    fileRun.history.models.push_back(model);
    fileRun.history.current = 1;

    EngineModelTester engine;
    frmCalculateModels form;
    form.SetEngine(&engine);
    form.Init(&fileRun, fileRun.dataSets[IRun::kTraining], 0, 0, true);
    form.Run();
    ASSERT_TRUE(form.Result());
    for (int r = 0; r < rows; ++r)
        ASSERT_DOUBLE_EQ(form.Result()->GetItem(0, r), expected[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(form.CalculationStatus(static_cast<long>(best.Id)), 1);
    EXPECT_DOUBLE_EQ(form.GetModelStatistic(1), engineStats[1]);
    EXPECT_DOUBLE_EQ(model->stored["TrainingFitness"], engineStats[1]);
    // The engine wrote the model's variable importances into the run file,
    // and the run re-read the model.
    EXPECT_EQ(fileRun.reloaded, (std::vector<long>{static_cast<long>(best.Id)}));
    {
        runfile::SqliteDb db(run, runfile::SqliteDb::Mode::ReadOnly);
        auto rows = db.Prepare("SELECT COUNT(*), SUM(Importance) FROM ModelsVarImp WHERE ModelId = ?");
        rows.Bind(1, best.Id);
        ASSERT_TRUE(rows.Step());
        EXPECT_GT(rows.GetInt64(0), 0);
        EXPECT_NEAR(rows.GetDouble(1), 1.0, 1e-9) << "the importances are shares of one";
    }

    // A working file the engine cannot read: not tested, a column of zeros.
    fileRun.path = QString::fromStdString((folder.Path() / "missing.gep").string());
    frmCalculateModels missing;
    missing.SetEngine(&engine);
    missing.Init(&fileRun, fileRun.dataSets[IRun::kTraining], 0, 0, true);
    missing.Run();
    ASSERT_TRUE(missing.Result());
    EXPECT_EQ(missing.CalculationStatus(static_cast<long>(best.Id)), 0);
    EXPECT_EQ(missing.Result()->GetItem(0, 0), 0);
}

namespace {

// The importances each model has in a run file: model id to (column,
// importance) pairs in column order.
std::map<std::int64_t, std::vector<std::pair<int, double>>> ImportancesIn(const std::string& path)
{
    std::map<std::int64_t, std::vector<std::pair<int, double>>> rows;
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT ModelId, ColumnIndex, Importance FROM ModelsVarImp ORDER BY ModelId, ColumnIndex");
    while (s.Step())
        rows[s.GetInt64(0)].emplace_back(static_cast<int>(s.GetInt64(1)), s.GetDouble(2));
    return rows;
}

// The same numbers, a NaN matching a NaN.
bool SameNumbers(const std::vector<double>& a, const std::vector<double>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

} // namespace

// Two models tested and ranked through one read of the run's records give
// what the engine gives each on reads of its own; a held read of another
// file is not used; the importances written together are the ones the
// engine writes model by model.
TEST(EngineModelTester, ModelsTestedOnOneReadGiveWhatEachGivesOnItsOwn)
{
    TempDir folder;
    const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep";
    if (!fs::exists(sample))
        MRVN_SAMPLES_NOT_BUILT();
    const fs::path runPath = folder.Path() / "Diabetes.gep";
    fs::copy_file(sample, runPath);
    const std::string run = runPath.string();
    const std::string resultFile = (folder.Path() / "result.txt").string();
    // The best model of each of two evolutions.
    std::vector<runfile::StoredModel> tested;
    for (int evolution = 0; evolution < 2; ++evolution) {
        // Two seeds: two models, the same two at every run.
        testsupport::FixSeed(run, testsupport::kTestSeed + evolution);
        long count = 0;
        ASSERT_EQ(engine::EvolveMainFF({}, 1, 0, 50, 0, -1, 0, run, run, resultFile, {}, {}, count), 0);
        auto models = runfile::ReadResultFile(resultFile);
        ASSERT_FALSE(models.empty());
        tested.push_back(models.back());
    }
    {
        runfile::SqliteDb db(run, runfile::SqliteDb::Mode::ReadWrite);
        for (auto& m : tested)
            m.Id = runfile::writer::AppendModel(db, m);
    }
    const std::string apart = (folder.Path() / "apart.gep").string();
    fs::copy_file(runPath, apart);

    EngineModelTester tester;
    IModelTestingEngine::HeldRead read;
    IModelTestingEngine::Importances importances;
    for (const auto& m : tested) {
        SCOPED_TRACE(m.Id);
        for (long code : {1L, 2L, 100L}) {
            SCOPED_TRACE(code);
            std::vector<double> expected;
            std::vector<double> expectedStats(45);
            long out = 0;
            const long own =
                engine::TestingMainFF([&](long, double&, double& v, long, long&) { expected.push_back(v); }, code, 0, 0,
                                      m.Id, run, run, 1, out, expectedStats, m.Chromosome, m.Constants);
            if (code == 1) {
                ASSERT_EQ(own, 0);
            }
            std::vector<double> outputs;
            std::vector<double> stats(45);
            EXPECT_EQ(
                tester.TestingMainFF(
                    0, [&](std::int32_t, std::int32_t, double v, std::int32_t, std::int32_t*) { outputs.push_back(v); },
                    code, 0, m.Id, run, run, stats, m.Chromosome, m.Constants, {}, read),
                own);
            ASSERT_TRUE(read) << "the read was not kept";
            EXPECT_TRUE(SameNumbers(outputs, expected));
            EXPECT_TRUE(SameNumbers(stats, expectedStats));
        }
        ASSERT_EQ(tester.CalculateVariableImportance(0, m.Id, 0, run, run, {}, read, importances[m.Id]), 0);
        EXPECT_FALSE(importances[m.Id].empty());
    }
    EXPECT_TRUE(ImportancesIn(run).empty()) << "the importances were written before they were asked to be";

    // The read of another file is not taken for this one's.
    std::vector<double> stats(45);
    EXPECT_NE(tester.TestingMainFF(
                  0, [](std::int32_t, std::int32_t, double, std::int32_t, std::int32_t*) {}, 1, 0, tested[0].Id,
                  (folder.Path() / "missing.gep").string(), run, stats, tested[0].Chromosome, {}, {}, read),
              0);
    EXPECT_FALSE(read) << "a failed read left something held";

    ASSERT_EQ(tester.WriteVariableImportances(run, importances), 0);
    for (const auto& m : tested)
        ASSERT_EQ(engine::CalculateVariableImportanceFF(m.Id, 0, apart, apart), 0);
    const auto written = ImportancesIn(run);
    EXPECT_EQ(written.size(), tested.size());
    EXPECT_EQ(written, ImportancesIn(apart));
}
