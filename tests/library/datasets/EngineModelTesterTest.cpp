#include "TestDoubles.h"
#include "support/TempDir.h"

#include "library/datasets/DVDataset.h"
#include "library/datasets/EngineModelTester.h"
#include "library/datasets/frmCalculateModels.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/EngineEntry.h"
#include "tests/support/MissingSamples.h"

#include <filesystem>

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
