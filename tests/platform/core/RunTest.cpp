#include "RunFixture.h"
#include "support/TempDir.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunParameterKeys.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_user = QString::fromStdString(m_dir.File("run.gep"));
        fixture::WriteRunFile(m_user.toStdString());
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString(m_dir.Path().string());
        m_run = core::RunFiles::OpenRunFile(m_user, options);
    }

    int StoredRows(const char* table)
    {
        runfile::RunFileReader reader(m_run->Path().toStdString());
        return reader.DataRowCount(std::string(table) == "TestingSet" ? runfile::DataTable::Testing
                                                                     : runfile::DataTable::Training);
    }

    TempDir m_dir;
    QString m_user;
    std::shared_ptr<core::Run> m_run;
};

} // namespace

TEST_F(RunTest, SavingToAnotherPathWritesACopyAndStaysOnTheWorkingFile)
{
    const QString working = m_run->Path();
    const QString copy = QString::fromStdString(m_dir.File("copy.gep"));
    m_run->Parameters()->Update("set_gen#Genes", 3, 4);
    ASSERT_TRUE(m_run->Save(copy, 6));
    EXPECT_EQ(m_run->Path(), working);
    EXPECT_EQ(runfile::GetParamLong(runfile::RunFileReader(copy.toStdString()).ReadParameters(), "set_gen#Genes"), 4);
    // Later work goes to the working file, not to the copy.
    m_run->Parameters()->Update("set_gen#Genes", 3, 5);
    m_run->Save(m_run->Path(), 8);
    EXPECT_EQ(runfile::GetParamLong(runfile::RunFileReader(copy.toStdString()).ReadParameters(), "set_gen#Genes"), 4);
}

TEST_F(RunTest, MovingTheRunToAnotherFileMovesItsConnectionOrNothing)
{
    const QString working = m_run->Path();
    const QString moved = QString::fromStdString(m_dir.File("moved.gep"));
    ASSERT_TRUE(m_run->Save(moved, 0));
    m_run->SetPath(moved);
    EXPECT_EQ(m_run->Path(), moved);
    // A later save writes the file the run now names, not its former one.
    m_run->Parameters()->Update(runfile::keys::kGenes, 3, 6);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 0));
    EXPECT_EQ(runfile::GetParamLong(runfile::RunFileReader(moved.toStdString()).ReadParameters(), runfile::keys::kGenes), 6);
    EXPECT_EQ(runfile::GetParamLong(runfile::RunFileReader(working.toStdString()).ReadParameters(), runfile::keys::kGenes), 2);

    // A path that cannot be opened leaves path and connection as they were.
    const QString missing = QString::fromStdString(m_dir.File("no/such/folder/x.gep"));
    EXPECT_THROW(m_run->SetPath(missing), MrvnError);
    EXPECT_EQ(m_run->Path(), moved);
    m_run->Parameters()->Update(runfile::keys::kGenes, 3, 7);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 0));
    EXPECT_EQ(runfile::GetParamLong(runfile::RunFileReader(moved.toStdString()).ReadParameters(), runfile::keys::kGenes), 7);
}

TEST_F(RunTest, DeleteRecordsRemovesIdsOnceMarksTheRunAndRefusesAConstantResponse)
{
    int steps = 0;
    const long deleted = m_run->DeleteRecords({2, 2, 8}, [&](long, long) { ++steps; }, [] { return true; });
    EXPECT_EQ(deleted, 2);
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(m_run->Changed());
    EXPECT_EQ(m_run->GetDataset(1)->Rows(), 5);
    EXPECT_EQ(m_run->GetDataset(2)->Rows(), 2);
    EXPECT_EQ(StoredRows("TrainingSet"), 5);
    EXPECT_EQ(m_run->Parameters()->GetParamLong("data#train_Samples"), 5);

    // Records 1 and 4 are the only class-0 records left in training.
    EXPECT_EQ(m_run->DeleteRecords({1, 4}, {}, {}), IRun::kDeleteRefused);
    EXPECT_EQ(m_run->GetDataset(1)->Rows(), 5);

    // Stopping half way deletes nothing.
    EXPECT_EQ(m_run->DeleteRecords({3}, {}, [] { return false; }), 0);
    EXPECT_EQ(StoredRows("TrainingSet"), 5);
}

TEST_F(RunTest, DataEditsCommitOrRollBack)
{
    m_run->BeginDataEdit();
    EXPECT_THROW(m_run->BeginDataEdit(), MrvnError);
    m_run->DeleteValidationSet({}, {});
    EXPECT_FALSE(m_run->HasTestingSet());
    m_run->CancelDataEdit();
    m_run->CancelDataEdit(); // a second cancel does no harm
    EXPECT_TRUE(m_run->HasTestingSet());
    EXPECT_EQ(StoredRows("TestingSet"), 3);

    m_run->BeginDataEdit();
    m_run->DeleteValidationSet({}, {});
    m_run->CommitDataEdit();
    EXPECT_FALSE(m_run->HasTestingSet());
    EXPECT_EQ(m_run->GetDataset(2), nullptr);
}

TEST_F(RunTest, SettingsAnswersComeFromTheParameters)
{
    QString reason;
    EXPECT_TRUE(m_run->ValidateSettings(reason)) << reason.toStdString();
    m_run->Parameters()->Update("set_gen#Genes", 3, 70);
    EXPECT_FALSE(m_run->ValidateSettings(reason));
    EXPECT_FALSE(reason.isEmpty());

    EXPECT_EQ(m_run->EngineKind(), 0);
    m_run->Parameters()->Update("set_ncs#NCuse", 11, true);
    EXPECT_EQ(m_run->EngineKind(), 2);
    EXPECT_EQ(m_run->GeneSize(), 2 + 2 * 3);
    EXPECT_TRUE(m_run->AppendToHistory());
    EXPECT_DOUBLE_EQ(m_run->MaxFitness(1), 1000);
    m_run->SetFitnessFunction(80);
    EXPECT_TRUE(m_run->UsesIncrement(m_run->FitnessFunction()));
}

TEST_F(RunTest, StatisticsAreStoredPerDataSet)
{
    ASSERT_TRUE(m_run->SaveStatistics());
    runfile::SqliteDb db(m_run->Path().toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT COUNT(*), MAX(Maximum) FROM DataSetStatistics WHERE DataSetId = 1");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.GetInt64(0), 3);
    EXPECT_DOUBLE_EQ(s.GetDouble(1), 8);
}

TEST(TimeSeriesRun, WindowsAreBuiltSavedAndReadBackWithTheirTestingSeries)
{
    TempDir dir;
    const std::string path = dir.File("ts.gep");
    fixture::WriteRunFile(path);
    {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::DataMatrix raw;
        raw.Rows = 10;
        raw.Columns = 1;
        for (int i = 0; i < 10; ++i)
            raw.Values.push_back(i * 1.5);
        runfile::writer::WriteData(db, runfile::DataTable::TimeSeries, raw);
    }
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(dir.Path().string());
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
    auto train = run->GetDataset(1);
    train->SetProperty("3", "EmbeddingDimension");
    train->SetProperty("1", "DelayTime");
    train->SetProperty("2", "TestingSamples");
    ASSERT_TRUE(train->FormatDataAs(1));
    run->SaveDataSets();
    run->Reload();

    auto reloaded = run->GetDataset(1);
    EXPECT_EQ(reloaded->Rows(), 5); // 8 training values, windows of 3 + target
    EXPECT_EQ(reloaded->TerminalCount(), 3);
    EXPECT_DOUBLE_EQ(reloaded->GetItem(3, 4), 7 * 1.5);
    auto* series = dynamic_cast<IDataSetSeries*>(reloaded.get());
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->WindowCount(), 2);
    EXPECT_DOUBLE_EQ(series->Value(0, 1), 9 * 1.5);
    ASSERT_TRUE(run->HasDataSet(5));
    EXPECT_EQ(run->GetDataset(5)->Rows(), 2);
}
