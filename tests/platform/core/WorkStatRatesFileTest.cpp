// A run file of an earlier version keeps the working statistics of
// sensitivity, specificity and the predictive values as fractions; opened,
// they read as the percentages files keep now, and saved, the file holds
// percentages and says so: opened again, they read the same.
#include "RunFixture.h"
#include "support/TempDir.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunParameters.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"

#include <gtest/gtest.h>

namespace {

namespace keys = runfile::keys;

TEST(WorkStatRatesFile, AnOlderFilesFractionsOpenAsPercentagesAndSaveSo)
{
    TempDir dir;
    const std::string path = dir.File("older.gep");
    const std::string saved = dir.File("saved.gep");
    fixture::WriteRunFile(path);
    {
        // Sensitivity chosen; the two models' values as the earlier
        // version stored them.
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(db, {"hist", "WorkingStatistic", runfile::ParamValue::FromLong(7)});
        db.Exec("UPDATE ModelsExt5 SET TrainWorkStats = 0.968421, TestWorkStats = 0.5");
    }
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(dir.Path().string());
    const auto values = [](IRun& run) {
        std::vector<double> v;
        for (const auto& m : run.Models()->Items()) {
            v.push_back(m->TrainingWorkStats());
            v.push_back(m->TestingWorkStats());
        }
        return v;
    };
    const std::vector<double> percent = {96.8421, 50, 96.8421, 50};
    {
        auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
        ASSERT_EQ(run->Models()->Count(), 2);
        const auto read = values(*run);
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i], percent[i], 1e-9) << i;
        core::RunFiles::SaveRunAs(*run, QString::fromStdString(saved));
    }
    // The file holds percentages and the mark.
    runfile::RunFileReader reader(saved);
    const auto params = reader.ReadParameters();
    ASSERT_TRUE(params.count(keys::kRatesInPercent));
    EXPECT_EQ(params.at(keys::kRatesInPercent).AsLong(0), 1);
    for (const auto& m : reader.ReadModels()) {
        EXPECT_NEAR(m.TrainWorkStats, 96.8421, 1e-9);
        EXPECT_NEAR(m.TestWorkStats, 50, 1e-9);
    }
    // Opened again: the same percentages, not multiplied twice.
    auto again = core::RunFiles::OpenRunFile(QString::fromStdString(saved), options);
    const auto read = values(*again);
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_NEAR(read[i], percent[i], 1e-9) << i;
}

} // namespace
