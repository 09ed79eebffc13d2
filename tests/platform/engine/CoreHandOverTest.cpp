/*
 * Takes one run file through the whole chain. The sample is copied, seeded and opened by the run
 * library; the engine then evolves on the path the run reports, and its result file is added to
 * the run's models. Testing the current model on that same path must give back the figures stored
 * with it.
 */
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <random>
#include <vector>

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/Statistics.h"
#include "tests/support/MissingSamples.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// The hand-over to the core: the run library opens the diabetes sample, the
// engine evolves on its working file, the model list loads the result file,
// and the current model tests as the evolution reported it.
TEST(CoreHandOver, TheModelListLoadsTheEnginesResultFile)
{
    const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep";
    if (!fs::exists(sample))
        MRVN_SAMPLES_NOT_BUILT();
    // The random suffix keeps parallel test runs apart; copy_file without an overwrite option
    // fails when the target already exists.
    const fs::path folder = fs::temp_directory_path() / ("mrvn-handover-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "work");
    const fs::path user = folder / "Diabetes.gep";
    fs::copy_file(sample, user);
    {
        // The enclosing block closes this connection before the run library opens the file.
        runfile::SqliteDb db(user.string(), runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(db, {"set_gen", "Seed", runfile::ParamValue::FromLong(17)});
    }
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString((folder / "work").string());
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(user.string()), options);
    // The sample may already hold models, so the later check counts from here.
    const long before = run->Models()->Count();

    const std::string working = run->Path().toStdString();
    const std::string resultFile = (folder / "result.txt").string();
    double last = -1;
    EvolveCallbacks cb;
    // Each report overwrites the value, leaving the best fitness of the final one.
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) { last = r.BestFitness; };
    long count = 0;
    ASSERT_EQ(EvolveMainFF(cb, 30, 0, 50, 0, -1, 0, working, working, resultFile, {}, {}, count), result::kOk);
    ASSERT_GE(count, 1);

    EXPECT_EQ(run->Models()->AddFromFile(*run, QString::fromStdString(resultFile)), count);
    EXPECT_EQ(run->Models()->Count(), before + count);
    const auto model = run->Models()->CurrentModel();
    ASSERT_TRUE(model);
    EXPECT_DOUBLE_EQ(model->TrainingFitness(), last);

    std::vector<double> stats(45);
    long out = 0;
    ASSERT_EQ(
        TestingMainFF(nullptr, 1, 0, 0, 0, working, working, 1, out, stats, model->Chromosome(), model->Constants()),
        0);
    EXPECT_DOUBLE_EQ(stats[stat::kFitness], model->TrainingFitness());
    EXPECT_DOUBLE_EQ(stats[stat::kRSquare], model->TrainingRSquare());
    // The run is released before its folder is deleted, since an open file can block removal on
    // some platforms.
    run.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
