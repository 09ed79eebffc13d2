#include "RunFixture.h"
#include "support/TempDir.h"
#include "support/FileDigest.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/SqliteConnection.h"
#include "interfaces/FunctionItem.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "platform/core/Model.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "tests/support/ChildWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace keys = runfile::keys;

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

    // The ways the run is saved: at once, or in parts with the write on
    // another thread (a run's start and end), also with the write reading
    // the models' outputs itself (a locked run).
    std::vector<std::pair<const char*, std::function<void()>>> SaveWays()
    {
        const auto inParts = [this](bool outputsLater) {
            auto save = outputsLater ? m_run->BeginSaveReadingOutputsLater(6) : m_run->BeginSave(8);
            ASSERT_NE(save, nullptr);
            std::thread([&] { save->Write(); }).join();
            save->Finish();
        };
        return {
            {"a save", [this] { ASSERT_TRUE(m_run->Save(m_run->Path(), 6)); }},
            {"a save in parts", [inParts] { inParts(false); }},
            {"a save in parts reading the outputs later", [inParts] { inParts(true); }},
        };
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
    m_run->Parameters()->Update(keys::kGenes, 3, 4);
    ASSERT_TRUE(m_run->Save(copy, 6));
    EXPECT_EQ(m_run->Path(), working);
    EXPECT_EQ(runfile::GetParamLong(runfile::RunFileReader(copy.toStdString()).ReadParameters(), keys::kGenes), 4);
    // Later work goes to the working file, not to the copy.
    m_run->Parameters()->Update(keys::kGenes, 3, 5);
    m_run->Save(m_run->Path(), 8);
    EXPECT_EQ(runfile::GetParamLong(runfile::RunFileReader(copy.toStdString()).ReadParameters(), keys::kGenes), 4);
}

// A closed run lets go of its working copy at once and leaves the user's
// file as it was; its data sets are freed off the closing thread, but never
// from under a holder that still reads them.
TEST_F(RunTest, ADestroyedRunLetsGoOfItsFilesAtOnceAndItsDataSetsOnlyWhenNobodyHoldsThem)
{
    QFile user(m_user);
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    const QByteArray before = user.readAll();
    user.close();

    for (int round = 0; round < 20; ++round) {
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString(m_dir.Path().string());
        std::shared_ptr<core::Run> run = round == 0 ? std::move(m_run) : core::RunFiles::OpenRunFile(m_user, options);
        ASSERT_TRUE(run);
        const QString working = run->Path();
        ASSERT_NE(working, m_user);
        ASSERT_TRUE(QFileInfo::exists(working));
        // Every other round a reader keeps the training set past the run.
        std::shared_ptr<IDataSet> kept = round % 2 == 0 ? run->GetDataset(1) : nullptr;
        std::vector<double> values;
        if (kept)
            for (int row = 0; row < kept->Rows(); ++row)
                values.push_back(kept->GetItem(0, row));
        run.reset();
        EXPECT_FALSE(QFileInfo::exists(working)) << round;
        if (kept) {
            // Read while the run's own references go elsewhere.
            for (int pass = 0; pass < 200; ++pass)
                for (int row = 0; row < kept->Rows(); ++row)
                    ASSERT_EQ(kept->GetItem(0, row), values[static_cast<size_t>(row)]) << round;
            EXPECT_EQ(kept->Rows(), 6);
        }
    }
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), before);
    // Only the user's file is left in the folder.
    const QStringList left = QDir(QString::fromStdString(m_dir.Path().string())).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("run.gep")});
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
    EXPECT_EQ(
        runfile::GetParamLong(runfile::RunFileReader(moved.toStdString()).ReadParameters(), runfile::keys::kGenes), 6);
    EXPECT_EQ(
        runfile::GetParamLong(runfile::RunFileReader(working.toStdString()).ReadParameters(), runfile::keys::kGenes),
        2);

    // A path that cannot be opened leaves path and connection as they were.
    const QString missing = QString::fromStdString(m_dir.File("no/such/folder/x.gep"));
    EXPECT_THROW(m_run->SetPath(missing), MrvnError);
    EXPECT_EQ(m_run->Path(), moved);
    m_run->Parameters()->Update(runfile::keys::kGenes, 3, 7);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 0));
    EXPECT_EQ(
        runfile::GetParamLong(runfile::RunFileReader(moved.toStdString()).ReadParameters(), runfile::keys::kGenes), 7);
}

TEST_F(RunTest, DeleteRecordsRemovesIdsOnceMarksTheRunAndRefusesAConstantResponse)
{
    std::vector<double> shares;
    const long deleted = m_run->DeleteRecords(
        {2, 2, 8}, [&](double share) { shares.push_back(share); }, [] { return true; });
    EXPECT_EQ(deleted, 2);
    // Two ids in each of the two tables: a quarter at a time.
    EXPECT_EQ(shares, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    EXPECT_TRUE(m_run->Changed());
    EXPECT_EQ(m_run->GetDataset(1)->Rows(), 5);
    EXPECT_EQ(m_run->GetDataset(2)->Rows(), 2);
    EXPECT_EQ(StoredRows("TrainingSet"), 5);
    EXPECT_EQ(m_run->Parameters()->GetParamLong(keys::kTrainSamples), 5);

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

// A save that finds the file holding what it would write writes nothing;
// every change of what the run holds, and every change of the file behind
// the run's back, is written by the next save.
TEST_F(RunTest, ASaveWritesWheneverTheRunOrTheFileChangedAndOnlyThen)
{
    const std::string path = m_run->Path().toStdString();
    auto storedGenes = [&] {
        return runfile::GetParamLong(runfile::RunFileReader(path).ReadParameters(), keys::kGenes);
    };
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    const long skippedBefore = m_run->SkippedWrites();
    ASSERT_TRUE(m_run->Save(m_run->Path(), 2));
    ASSERT_TRUE(m_run->Save(m_run->Path(), 7));
    EXPECT_EQ(m_run->SkippedWrites(), skippedBefore + 2);

    struct Change {
        const char* What;
        std::function<void()> Make;
        std::function<bool()> Stored; // the file holds the change
    };
    const std::vector<Change> changes = {
        {"a parameter", [&] { m_run->Parameters()->Update(keys::kGenes, 3, 9); }, [&] { return storedGenes() == 9; }},
        {"a function's weight",
         [&] {
             FunctionItem f = m_run->FunctionSet()->GetFunction(2);
             f.weight = 7;
             m_run->FunctionSet()->UpdateFunction(f, 0);
         },
         [&] {
             for (const auto& row : runfile::RunFileReader(path).ReadFunctionSet())
                 if (row.Index == 2)
                     return row.Weight == 7;
             return false;
         }},
        {"a model's statistic", [&] { m_run->Models()->Item(1)->SetTrainingFitness(123.25); },
         [&] {
             for (const auto& m : runfile::RunFileReader(path).ReadModels())
                 if (m.TrainFitness == 123.25)
                     return true;
             return false;
         }},
        {"a model's constants",
         [&] {
             m_run->Models()->Item(1)->SetConstants({0.25, 0.5});
         },
         [&] {
             for (const auto& m : runfile::RunFileReader(path).ReadModels())
                 if (m.Constants == std::vector<double>{0.25, 0.5})
                     return true;
             return false;
         }},
        {"a removed model", [&] { m_run->Models()->DeleteModel(m_run->Models()->Item(2)); },
         [&] { return runfile::RunFileReader(path).ReadModels().size() == 1; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.What);
        c.Make();
        const long skipped = m_run->SkippedWrites();
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        EXPECT_EQ(m_run->SkippedWrites(), skipped);
        EXPECT_TRUE(c.Stored());
        // Saved once, the same content is not written again.
        ASSERT_TRUE(m_run->Save(m_run->Path(), 7));
        EXPECT_EQ(m_run->SkippedWrites(), skipped + 1);
    }

    // Another connection changes the file: the next save writes the run's
    // content back although the run did not change.
    {
        runfile::SqliteDb other(path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(other, {"set_gen", "Genes", runfile::ParamValue::FromLong(4)});
    }
    ASSERT_EQ(storedGenes(), 4);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    EXPECT_EQ(storedGenes(), 9);

    // So does a change made through the run's own connection.
    auto* own = dynamic_cast<core::SqliteConnection*>(m_run->Connection());
    ASSERT_NE(own, nullptr);
    runfile::writer::WriteParameter(own->Db(), {"set_gen", "Genes", runfile::ParamValue::FromLong(5)});
    ASSERT_EQ(storedGenes(), 5);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    EXPECT_EQ(storedGenes(), 9);

    // A save inside a data edit is undone with the edit: the next save of the
    // same content writes it again.
    m_run->BeginDataEdit();
    m_run->Parameters()->Update(keys::kGenes, 3, 11);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    m_run->CancelDataEdit();
    ASSERT_EQ(storedGenes(), 9);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    EXPECT_EQ(storedGenes(), 11);
}

TEST_F(RunTest, ASaveInPartsWritesOnAnotherThreadAndTheRunsOwnUsesOfTheFileWaitForIt)
{
    const std::string path = m_run->Path().toStdString();
    auto storedGenes = [&] {
        return runfile::GetParamLong(runfile::RunFileReader(path).ReadParameters(), keys::kGenes);
    };
    auto writeElsewhere = [](std::unique_ptr<IRunSaveWrite>& save) { std::thread([&] { save->Write(); }).join(); };
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    EXPECT_EQ(m_run->BeginSave(8), nullptr) << "the file holds the run already";

    // A parameter and a new model, written on another thread.
    m_run->Parameters()->Update(keys::kGenes, 3, 9);
    const auto model = m_run->Models()->NewModel(*m_run);
    auto save = m_run->BeginSave(8);
    ASSERT_NE(save, nullptr);
    writeElsewhere(save);
    save->Finish();
    EXPECT_EQ(storedGenes(), 9);
    EXPECT_EQ(runfile::RunFileReader(path).ReadModels().size(), 3u);
    EXPECT_GT(model->ModelId(), 0) << "the new model took the id the write gave it";
    long skipped = m_run->SkippedWrites();
    ASSERT_TRUE(m_run->Save(m_run->Path(), 7));
    EXPECT_EQ(m_run->SkippedWrites(), skipped + 1) << "the run counts as saved";
    EXPECT_EQ(runfile::RunFileReader(path).ReadModels().size(), 3u);

    // A save made while a write is under way comes after it: the file ends
    // with the newer content.
    m_run->Parameters()->Update(keys::kGenes, 3, 10);
    save = m_run->BeginSave(8);
    ASSERT_NE(save, nullptr);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        save->Write();
    });
    m_run->Parameters()->Update(keys::kGenes, 3, 11);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    late.join();
    save->Finish();
    EXPECT_EQ(storedGenes(), 11);
    EXPECT_EQ(runfile::RunFileReader(path).ReadModels().size(), 3u);

    // A write that fails: Finish raises, the file keeps what it held and the
    // run is not taken as saved.
    m_run->Parameters()->Update(keys::kGenes, 3, 12);
    save = m_run->BeginSave(8);
    ASSERT_NE(save, nullptr);
    auto refuse = [&](bool on) {
        runfile::SqliteDb other(path, runfile::SqliteDb::Mode::ReadWrite);
        other.Exec(on ? "CREATE TRIGGER refuse BEFORE INSERT ON RunParameters BEGIN SELECT RAISE(ABORT, "
                        "'refused'); END"
                      : "DROP TRIGGER refuse");
    };
    refuse(true);
    writeElsewhere(save);
    EXPECT_THROW(save->Finish(), MrvnError);
    refuse(false);
    EXPECT_EQ(storedGenes(), 11);
    skipped = m_run->SkippedWrites();
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    EXPECT_EQ(m_run->SkippedWrites(), skipped);
    EXPECT_EQ(storedGenes(), 12);

    // A save begun and dropped unwritten holds nothing up.
    m_run->Parameters()->Update(keys::kGenes, 3, 13);
    save = m_run->BeginSave(8);
    ASSERT_NE(save, nullptr);
    save.reset();
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    EXPECT_EQ(storedGenes(), 13);
}

namespace {
// The outputs of a model of the run's history, as the run holds them.
std::vector<double>& OutputsOf(core::Run& run, long position)
{
    return dynamic_cast<core::Model&>(*run.Models()->Item(position)).Data().Results;
}

std::vector<double> OutputsOf(const std::string& path, long modelId)
{
    for (const auto& m : runfile::RunFileReader(path).ReadModels())
        if (m.Id == modelId)
            return m.Results;
    return {};
}

// The shares a save in parts tells as it writes on a thread of its own,
// stopped once it told half when `stopHalfway`: from 0, never falling.
std::vector<double> SharesOfWrite(IRunSaveWrite& save, bool stopHalfway)
{
    std::vector<double> shares;
    std::thread([&] {
        save.WriteTellingShare([&] { return !(stopHalfway && !shares.empty() && shares.back() >= 0.5); },
                               [&](double share) { shares.push_back(share); });
    }).join();
    EXPECT_FALSE(shares.empty());
    EXPECT_TRUE(shares.empty() || shares.front() == 0.0);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    return shares;
}

// How many shares were told between the ends.
long SharesBetweenTheEnds(const std::vector<double>& shares)
{
    return static_cast<long>(std::count_if(shares.begin(), shares.end(), [](double s) { return s > 0.0 && s < 1.0; }));
}

// Where a model's outputs begin in the file's table of outputs: rows written
// again start somewhere else.
std::int64_t FirstOutputRow(const std::string& path, long modelId)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    auto s = db.Prepare("SELECT min(rowid) FROM ModelResults WHERE ModelId = ?");
    s.Bind(1, static_cast<std::int64_t>(modelId));
    return s.Step() ? s.GetInt64(0) : -1;
}

// The child's side of the killed save: opens the user's run with its working
// copy in the folder given and saves it again and again, each save a
// parameter and a model's outputs that agree (value k, round k), telling
// through the descriptor given when it saved once. It is killed meanwhile.
constexpr long kKilledSaveOutputs = 200000;
const bool kChildWorkRegistered =
    testsupport::ChildWork::Register("killed-save", [](const std::vector<std::string>& arguments) {
        if (arguments.size() != 3)
            return 2;
        const int marks = std::stoi(arguments[2]);
        try {
            core::RunFiles::OpenOptions options;
            options.TempFolder = QString::fromStdString(arguments[1]);
            const auto run = core::RunFiles::OpenRunFile(QString::fromStdString(arguments[0]), options);
            for (long k = 1;; ++k) {
                run->Parameters()->Update(keys::kGenes, 3, QVariant::fromValue(k));
                OutputsOf(*run, 1) = std::vector<double>(kKilledSaveOutputs, static_cast<double>(k));
                run->Save(run->Path(), 8);
                if (k == 1) {
                    const char saved = 's';
                    (void)!::write(marks, &saved, 1);
                }
            }
        } catch (...) {
        }
        return 1;
    });
} // namespace

using testsupport::FileDigest;

// A save in parts asks whether to go on as it writes; a "no" at any of its
// questions leaves the file as it was to the byte, the new model without an
// id and the run unsaved, and Finish raises a stop. A write never stopped
// runs to its end.
TEST_F(RunTest, ASaveStoppedAtAnyPointLeavesTheFileAsItWas)
{
    const std::string path = m_run->Path().toStdString();
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    const std::size_t storedBefore = runfile::RunFileReader(path).ReadModels().size();
    ASSERT_GT(storedBefore, 0u);
    // The write asks first, then before each model: 1 + models + 1 asks.
    const int asks = static_cast<int>(storedBefore) + 2;
    for (int stopAt = 1; stopAt <= asks + 1; ++stopAt) {
        SCOPED_TRACE(stopAt);
        m_run->Parameters()->Update(keys::kGenes, 3, 20 + stopAt);
        const auto model = m_run->Models()->NewModel(*m_run);
        const QByteArray before = FileDigest(m_run->Path());
        auto save = m_run->BeginSave(8);
        ASSERT_NE(save, nullptr);
        int asked = 0;
        std::thread([&] { save->WriteUnlessStopped([&] { return ++asked < stopAt; }); }).join();
        if (stopAt > asks) {
            save->Finish();
            EXPECT_EQ(asked, asks);
            EXPECT_GT(model->ModelId(), 0);
            EXPECT_EQ(runfile::RunFileReader(path).ReadModels().size(), storedBefore + 1);
            EXPECT_EQ(runfile::GetParamLong(runfile::RunFileReader(path).ReadParameters(), keys::kGenes),
                      20 + stopAt);
            break;
        }
        try {
            save->Finish();
            ADD_FAILURE() << "a stopped save finished";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), core::errors::kCancelled);
        }
        EXPECT_EQ(asked, stopAt);
        EXPECT_EQ(FileDigest(m_run->Path()), before) << "the stopped save changed the file";
        EXPECT_LE(model->ModelId(), 0) << "the model took an id of a write undone";
        // The run is not taken as saved: the next save writes it whole.
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        EXPECT_EQ(runfile::RunFileReader(path).ReadModels().size(), storedBefore + 1);
        EXPECT_GT(model->ModelId(), 0);
        m_run->Models()->DeleteModel(model);
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        ASSERT_EQ(runfile::RunFileReader(path).ReadModels().size(), storedBefore);
    }
}

// A save in parts tells the share of its write as it goes: from 0, rising
// through the pieces of a model's large outputs, to 1. A stop asked for
// halfway through those outputs still leaves the file as it was.
TEST_F(RunTest, ASaveTellsItsShareRisingThroughALargeModelsOutputs)
{
    const std::string path = m_run->Path().toStdString();
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    constexpr std::size_t kOutputs = 100000;
    for (const bool stopHalfway : {false, true}) {
        SCOPED_TRACE(stopHalfway);
        const auto model = m_run->Models()->NewModel(*m_run);
        dynamic_cast<core::Model&>(*model).Data().Results = std::vector<double>(kOutputs, 2.5);
        const QByteArray before = FileDigest(m_run->Path());
        auto save = m_run->BeginSave(8);
        ASSERT_NE(save, nullptr);
        const std::vector<double> shares = SharesOfWrite(*save, stopHalfway);
        ASSERT_FALSE(shares.empty());
        // Told between the pieces of the outputs, not only at the ends.
        const long between = SharesBetweenTheEnds(shares);
        if (!stopHalfway) {
            save->Finish();
            EXPECT_EQ(shares.back(), 1.0);
            EXPECT_GE(between, 50);
            EXPECT_EQ(OutputsOf(path, model->ModelId()), std::vector<double>(kOutputs, 2.5));
        } else {
            EXPECT_THROW(save->Finish(), MrvnError);
            EXPECT_LT(shares.back(), 1.0);
            EXPECT_GE(between, 25);
            EXPECT_EQ(FileDigest(m_run->Path()), before) << "the stopped save changed the file";
        }
        m_run->Models()->DeleteModel(model);
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    }
}

// The outputs a save removes (a model gone from the history, or whose
// outputs changed) take as long on a large run as writing them: their
// removal tells its share as it goes, and a stop heard meanwhile leaves the
// file as it was.
TEST_F(RunTest, ASaveTellsItsShareWhileRemovingALargeModelsOutputs)
{
    const std::string path = m_run->Path().toStdString();
    constexpr std::size_t kOutputs = 300000;
    for (const bool stopHalfway : {true, false}) {
        SCOPED_TRACE(stopHalfway);
        const auto model = m_run->Models()->NewModel(*m_run);
        dynamic_cast<core::Model&>(*model).Data().Results = std::vector<double>(kOutputs, 2.5);
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        const long removed = model->ModelId();
        ASSERT_EQ(OutputsOf(path, removed).size(), kOutputs);
        m_run->Models()->DeleteModel(model);
        const QByteArray before = FileDigest(m_run->Path());
        auto save = m_run->BeginSave(8);
        ASSERT_NE(save, nullptr);
        const std::vector<double> shares = SharesOfWrite(*save, stopHalfway);
        ASSERT_FALSE(shares.empty());
        // Told between the stretches of rows removed, not only at the ends:
        // the remaining models have no outputs to write.
        EXPECT_GE(SharesBetweenTheEnds(shares), 3);
        if (stopHalfway) {
            EXPECT_THROW(save->Finish(), MrvnError);
            EXPECT_LT(shares.back(), 1.0);
            EXPECT_EQ(FileDigest(m_run->Path()), before) << "the stopped save changed the file";
            EXPECT_EQ(OutputsOf(path, removed).size(), kOutputs);
            ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        } else {
            save->Finish();
            EXPECT_EQ(shares.back(), 1.0);
        }
        EXPECT_TRUE(OutputsOf(path, removed).empty()) << "the removed model's outputs went with it";
    }
}

TEST_F(RunTest, ASaveLeavesTheOutputsOfTheModelsTheFileHoldsAndWritesTheOthers)
{
    const std::string path = m_run->Path().toStdString();
    const auto saves = SaveWays();
    for (const auto& [how, save] : saves) {
        SCOPED_TRACE(how);
        // Two models with outputs; the first of them then leaves the history.
        while (m_run->Models()->Count() < 2)
            m_run->Models()->NewModel(*m_run);
        OutputsOf(*m_run, 1) = std::vector<double>(3000, 1.5);
        OutputsOf(*m_run, 2) = std::vector<double>(3000, 2.5);
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        const long kept = m_run->Models()->Item(2)->ModelId();
        const long removed = m_run->Models()->Item(1)->ModelId();
        const std::int64_t keptRow = FirstOutputRow(path, kept);
        m_run->Models()->DeleteModel(m_run->Models()->Item(1));
        m_run->Parameters()->Update(keys::kGenes, 3, 9);
        save();
        EXPECT_EQ(FirstOutputRow(path, kept), keptRow) << "the unchanged outputs stayed where they were";
        EXPECT_EQ(OutputsOf(path, kept), std::vector<double>(3000, 2.5));
        EXPECT_EQ(FirstOutputRow(path, removed), 0) << "the removed model's outputs went with it";
        EXPECT_EQ(runfile::RunFileReader(path).ReadModels().size(), 1u);

        // Changed outputs of the same model are written.
        OutputsOf(*m_run, 1)[1234] = -7;
        save();
        std::vector<double> changed(3000, 2.5);
        changed[1234] = -7;
        EXPECT_EQ(OutputsOf(path, kept), changed);

        // A file changed by another connection is written whole again.
        {
            runfile::SqliteDb other(path, runfile::SqliteDb::Mode::ReadWrite);
            other.Exec("UPDATE ModelResults SET Value = 0");
        }
        m_run->Parameters()->Update(keys::kGenes, 3, 10);
        save();
        EXPECT_EQ(OutputsOf(path, kept), changed);
        // ... and so is one changed through the run's own connection.
        auto* own = dynamic_cast<core::SqliteConnection*>(m_run->Connection());
        ASSERT_NE(own, nullptr);
        own->Db().Exec("DELETE FROM ModelResults");
        m_run->Parameters()->Update(keys::kGenes, 3, 11);
        save();
        EXPECT_EQ(OutputsOf(path, kept), changed);
        // A new model's outputs join the kept ones.
        m_run->Models()->NewModel(*m_run);
        OutputsOf(*m_run, 2) = std::vector<double>(500, 4.0);
        save();
        EXPECT_EQ(OutputsOf(path, m_run->Models()->Item(2)->ModelId()), std::vector<double>(500, 4.0));
        EXPECT_EQ(OutputsOf(path, kept), changed);
    }
}

// A save begun while the caller of the one before still waits to finish it
// (the second begun from the event loop the first waits in), after that
// one's write ended: what the first wrote counts as the file's. The second
// writes nothing the file holds: no save at all for the same run, and none
// of the models' outputs for a parameter changed after the first write.
TEST_F(RunTest, ASaveBegunBeforeTheLastOneWasFinishedKeepsWhatThatOneWrote)
{
    const std::string path = m_run->Path().toStdString();
    const auto storedGenes = [&] {
        return runfile::GetParamLong(runfile::RunFileReader(path).ReadParameters(), keys::kGenes);
    };
    // The file counts the rows of outputs written into it.
    {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("CREATE TABLE WrittenOutputs (n INTEGER)");
        db.Exec("INSERT INTO WrittenOutputs VALUES (0)");
        db.Exec("CREATE TRIGGER noteWrittenOutputs AFTER INSERT ON ModelResults "
                "BEGIN UPDATE WrittenOutputs SET n = n + 1; END");
    }
    const auto writtenOutputs = [&] {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
        auto s = db.Prepare("SELECT n FROM WrittenOutputs");
        return s.Step() ? s.GetInt64(0) : -1;
    };
    while (m_run->Models()->Count() < 2)
        m_run->Models()->NewModel(*m_run);
    OutputsOf(*m_run, 1) = std::vector<double>(3000, 1.5);
    OutputsOf(*m_run, 2) = std::vector<double>(3000, 2.5);
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    const long modelId = m_run->Models()->Item(2)->ModelId();
    const std::int64_t written = writtenOutputs();
    ASSERT_GE(written, 6000);

    m_run->Parameters()->Update(keys::kGenes, 3, 9);
    auto first = m_run->BeginSave(8);
    ASSERT_NE(first, nullptr);
    std::thread([&] { first->Write(); }).join();
    EXPECT_EQ(m_run->BeginSave(8), nullptr) << "the file holds the run the first save wrote";

    m_run->Parameters()->Update(keys::kGenes, 3, 10);
    auto second = m_run->BeginSave(8);
    ASSERT_NE(second, nullptr);
    std::thread([&] { second->Write(); }).join();
    second->Finish();
    first->Finish();
    EXPECT_EQ(storedGenes(), 10);
    EXPECT_EQ(writtenOutputs(), written) << "the outputs the file held were written again";
    EXPECT_EQ(OutputsOf(path, modelId), std::vector<double>(3000, 2.5));
    const long skipped = m_run->SkippedWrites();
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    EXPECT_EQ(m_run->SkippedWrites(), skipped + 1) << "the run counts as saved";
}

// A save whose write reads the models' outputs itself takes them as they
// are when it writes, from the models it began with: one that left the
// history meanwhile is still written whole, and the run then does not count
// as saved (its history is no longer what was written). Nothing of the
// outputs is taken before the write.
TEST_F(RunTest, ASaveReadingTheOutputsLaterWritesThemFromTheModelsItBeganWith)
{
    const std::string path = m_run->Path().toStdString();
    ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
    const std::size_t before = runfile::RunFileReader(path).ReadModels().size();
    const auto writtenWith = [&](const std::vector<double>& outputs) {
        long count = 0;
        for (const auto& m : runfile::RunFileReader(path).ReadModels())
            count += m.Results == outputs ? 1 : 0;
        return count;
    };
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "the model leaves the history before the write" : "the model stays");
        const auto model = m_run->Models()->NewModel(*m_run);
        const long position = m_run->Models()->Count();
        std::vector<double> outputs(5000);
        for (std::size_t i = 0; i < outputs.size(); ++i)
            outputs[i] = 0.5 * static_cast<double>(i) + (leaves ? 1 : 0);
        OutputsOf(*m_run, position) = outputs;
        auto save = m_run->BeginSaveReadingOutputsLater(6);
        ASSERT_NE(save, nullptr);
        if (leaves)
            m_run->Models()->DeleteModel(model);
        std::thread([&] { save->Write(); }).join();
        save->Finish();
        EXPECT_EQ(writtenWith(outputs), 1) << "the write took the model's outputs whole";
        EXPECT_EQ(model->ModelId() > 0, !leaves) << "only a history still as written takes the write's ids";
        const long skipped = m_run->SkippedWrites();
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        EXPECT_EQ(m_run->SkippedWrites(), leaves ? skipped : skipped + 1)
            << "the run counts as saved only when its history is what was written";
        EXPECT_EQ(writtenWith(outputs), leaves ? 0 : 1);
        EXPECT_EQ(runfile::RunFileReader(path).ReadModels().size(), before + (leaves ? 0 : 1));
        if (!leaves) {
            EXPECT_EQ(OutputsOf(path, model->ModelId()), outputs);
            EXPECT_EQ(OutputsOf(*m_run, position), outputs) << "the model keeps its outputs";
            m_run->Models()->DeleteModel(model);
            ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        }
    }
}

// Copies of the outputs made on another thread are written in place of the
// models' own only where they hold the same values: a copy gone stale (the
// model tested again since), of another length or of another model is never
// written, and the model keeps its own.
TEST_F(RunTest, OfferedCopiesOfOutputsAreWrittenOnlyWhereTheyMatchTheModels)
{
    const std::string path = m_run->Path().toStdString();
    const std::vector<double> own(2000, 3.25);
    std::vector<double> stale = own;
    stale[1999] = -1;
    struct Case {
        const char* What;
        std::vector<std::vector<double>> Offered;
    };
    const std::vector<Case> cases = {
        {"the same values", {own}},
        {"a stale copy", {stale}},
        {"a shorter copy", {std::vector<double>(own.begin(), own.end() - 1)}},
        {"another model's and then the same values", {std::vector<double>(2000, 9.0), own}},
        {"nothing offered", {}},
    };
    const auto saves = SaveWays();
    for (const auto& [how, save] : saves)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(how) + ", " + c.What);
            const long position = m_run->Models()->Count() + 1;
            m_run->Models()->NewModel(*m_run);
            OutputsOf(*m_run, position) = own;
            m_run->OfferOutputsToWrite(c.Offered);
            save();
            const long id = m_run->Models()->Item(position)->ModelId();
            ASSERT_GT(id, 0);
            EXPECT_EQ(OutputsOf(path, id), own);
            EXPECT_EQ(OutputsOf(*m_run, position), own) << "the model keeps its outputs";
        }
}

// A change of the data tables between BeginDataTablesChange and
// EndDataTablesChange (through another connection and the run's own) leaves
// the models' outputs where the last write put them at the save after it,
// which still writes the rest of the run and any outputs changed meanwhile.
// Where the models' rows may have changed since the last write (a save
// during the change, a file changed before it began, or no change told),
// the save writes every model's outputs again.
TEST_F(RunTest, ADataTablesChangeLeavesTheModelsOutputsInTheFileForTheSaveAfterIt)
{
    const std::string path = m_run->Path().toStdString();
    const std::string genes = runfile::SplitParamKey(keys::kGenes).second;
    // As the data library writes the new sizes of the data sets.
    const auto parameterElsewhere = [&](long value) {
        runfile::SqliteDb other(path, runfile::SqliteDb::Mode::ReadWrite);
        other.Prepare("UPDATE RunParameters SET intvalue = ? WHERE element = ?")
            .Bind(1, static_cast<std::int64_t>(value))
            .Bind(2, genes)
            .Run();
    };
    const auto storedGenes = [&] {
        return runfile::GetParamLong(runfile::RunFileReader(path).ReadParameters(), keys::kGenes);
    };
    // The outputs the run's own connection writes, noted as they go in.
    auto* own = dynamic_cast<core::SqliteConnection*>(m_run->Connection());
    ASSERT_NE(own, nullptr);
    own->Db().Exec("CREATE TEMP TABLE written (ModelId INTEGER)");
    own->Db().Exec("CREATE TEMP TRIGGER noteWritten AFTER INSERT ON main.ModelResults BEGIN "
                   "INSERT INTO written VALUES (new.ModelId); END");
    const auto writtenOutputs = [&](long modelId) {
        auto count = own->Db().Prepare("SELECT COUNT(*) FROM temp.written WHERE ModelId = ?");
        count.Bind(1, static_cast<std::int64_t>(modelId));
        return count.Step() ? count.GetInt64(0) : -1;
    };
    long memoryGenes = 20;
    struct Case {
        const char* What;
        bool Told;                    // BeginDataTablesChange and EndDataTablesChange called
        std::function<void()> Before; // before the change begins
        std::function<void()> During;
        bool Kept; // the unchanged model's outputs stay where they were
    };
    const std::vector<Case> cases = {
        {"the data tables changed elsewhere and by the run", true, {},
         [&] {
             parameterElsewhere(40);
             ASSERT_TRUE(m_run->SaveStatistics());
         },
         true},
        {"nothing changed", true, {}, {}, true},
        {"the same change untold", false, {},
         [&] {
             parameterElsewhere(40);
             ASSERT_TRUE(m_run->SaveStatistics());
         },
         false},
        {"a save during the change", true, {},
         [&] {
             m_run->Parameters()->Update(keys::kGenes, 3, static_cast<int>(++memoryGenes));
             ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
             parameterElsewhere(40);
         },
         false},
        {"the file changed before the change began", true, [&] { parameterElsewhere(41); },
         [&] { ASSERT_TRUE(m_run->SaveStatistics()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        while (m_run->Models()->Count() < 2)
            m_run->Models()->NewModel(*m_run);
        OutputsOf(*m_run, 1) = std::vector<double>(3000, 1.5);
        OutputsOf(*m_run, 2) = std::vector<double>(3000, 2.5);
        m_run->Parameters()->Update(keys::kGenes, 3, static_cast<int>(++memoryGenes));
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));
        const long unchanged = m_run->Models()->Item(1)->ModelId();
        const long changed = m_run->Models()->Item(2)->ModelId();
        const std::int64_t writtenBefore = writtenOutputs(unchanged);

        if (c.Before)
            c.Before();
        if (c.Told)
            m_run->BeginDataTablesChange();
        if (c.During)
            c.During();
        OutputsOf(*m_run, 2)[17] = -4.0;
        if (c.Told)
            m_run->EndDataTablesChange();
        ASSERT_TRUE(m_run->Save(m_run->Path(), 6));

        EXPECT_EQ(writtenOutputs(unchanged) - writtenBefore, c.Kept ? 0 : 3000);
        EXPECT_EQ(OutputsOf(path, unchanged), std::vector<double>(3000, 1.5));
        std::vector<double> expected(3000, 2.5);
        expected[17] = -4.0;
        EXPECT_EQ(OutputsOf(path, changed), expected) << "outputs changed during the change are written";
        EXPECT_EQ(storedGenes(), memoryGenes) << "the parameters the change wrote are written over";
        EXPECT_EQ(runfile::RunFileReader(path).ReadModels().size(), 2u);
    }
}

TEST_F(RunTest, AProgramKilledWhileSavingLeavesTheUsersFileAsItWasAndTheWorkingCopyWhole)
{
    const QByteArray userFile = fixture::ReadAll(m_user);
    const QString folder = QString::fromStdString(m_dir.Path().string());
    for (const int afterMs : {0, 15, 60}) {
        SCOPED_TRACE(afterMs);
        int marks[2];
        ASSERT_TRUE(testsupport::ChildWork::OpenPipe(marks));
        const pid_t child = testsupport::ChildWork::Start(
            "killed-save", {m_user.toStdString(), folder.toStdString(), std::to_string(marks[1])});
        ASSERT_GT(child, 0) << "the child did not start";
        ::close(marks[1]);
        char mark = 0;
        ASSERT_EQ(::read(marks[0], &mark, 1), 1) << "the child saved once";
        ::close(marks[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child was killed while saving";

        EXPECT_EQ(fixture::ReadAll(m_user), userFile) << "the user's file is only written by a save to it";
        const QStringList copies =
            QDir(folder).entryList({QStringLiteral("mrvn-run-%1-*.gep").arg(child)}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        const std::string copy = QDir(folder).filePath(copies.front()).toStdString();
        {
            // The first connection undoes what a killed save left unfinished.
            runfile::SqliteDb db(copy, runfile::SqliteDb::Mode::ReadWrite);
            std::string problem;
            EXPECT_TRUE(db.QuickCheck(problem)) << problem;
        }
        runfile::RunFileReader reader(copy);
        const long genes = runfile::GetParamLong(reader.ReadParameters(), keys::kGenes);
        EXPECT_GE(genes, 1);
        const auto models = reader.ReadModels();
        ASSERT_EQ(models.size(), 2u);
        EXPECT_EQ(models[0].Results, std::vector<double>(kKilledSaveOutputs, static_cast<double>(genes)))
            << "the outputs and the parameter come from the same save";
        QFile::remove(QString::fromStdString(copy));
        QFile::remove(QString::fromStdString(copy) + QStringLiteral("-journal"));
    }
}

TEST_F(RunTest, SettingsAnswersComeFromTheParameters)
{
    QString reason;
    EXPECT_TRUE(m_run->ValidateSettings(reason)) << reason.toStdString();
    m_run->Parameters()->Update(keys::kGenes, 3, 70);
    EXPECT_FALSE(m_run->ValidateSettings(reason));
    EXPECT_FALSE(reason.isEmpty());

    EXPECT_EQ(m_run->EngineKind(), 0);
    m_run->Parameters()->Update(keys::kNCuse, 11, true);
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

namespace {

// A run file at `path` whose series holds `values` values, written in one
// transaction (a statement each would sync the file once a value).
void WriteSeriesRun(const std::string& path, int values)
{
    fixture::WriteRunFile(path);
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    runfile::DataMatrix raw;
    raw.Rows = values;
    raw.Columns = 1;
    for (int i = 0; i < values; ++i)
        raw.Values.push_back(10.0 * std::sin(0.3 * i) + 0.01 * i);
    runfile::SqliteTransaction t(db);
    runfile::writer::WriteData(db, runfile::DataTable::TimeSeries, raw);
    t.Commit();
}

std::shared_ptr<core::Run> OpenSeriesRun(const TempDir& dir, const std::string& path)
{
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(dir.Path().string());
    return core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
}

// Every row of a table of the working file, its columns in order; empty
// when there is no such table.
std::vector<std::vector<double>> TableRows(const IRun& run, const char* table)
{
    runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    std::vector<std::vector<double>> rows;
    if (!db.TableExists(table))
        return rows;
    runfile::SqliteStatement s(db, std::string("SELECT * FROM \"") + table + "\" ORDER BY row");
    while (s.Step()) {
        rows.emplace_back();
        for (int c = 0; c < s.ColumnCount(); ++c)
            rows.back().push_back(s.GetDouble(c));
    }
    return rows;
}

std::vector<std::string> TableLabels(const IRun& run, int setId)
{
    runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    std::vector<std::string> labels;
    runfile::SqliteStatement s(db, "SELECT label FROM DataSetLabels WHERE SetId = ? ORDER BY [column]");
    s.Bind(1, setId);
    while (s.Step())
        labels.push_back(s.GetText(0));
    return labels;
}

// What a run holds of its time series in memory: the training cells and
// labels, then the values held back.
std::vector<double> SeriesCells(IRun& run, std::vector<std::string>* labels = nullptr)
{
    std::vector<double> cells;
    const auto training = run.GetDataset(IRun::kTraining);
    for (int c = 0; c <= training->TerminalCount(); ++c) {
        if (labels)
            labels->push_back(training->GetLabel(c).toStdString());
        for (int r = 0; r < training->Rows(); ++r)
            cells.push_back(training->GetItem(c, r));
    }
    if (auto* series = dynamic_cast<IDataSetSeries*>(training.get()))
        for (int i = 0; i < series->WindowCount(); ++i)
            cells.push_back(series->Value(0, i));
    return cells;
}

} // namespace

// The records formed and written apart (through the writing's own
// connection, read back there) are those the training set forms in place
// and the run saves, in memory and in the file, for a sequence of windows:
// each from what the one before left, holding back values and then none.
TEST(TimeSeriesRun, WindowsWrittenApartAreThoseFormedInPlace)
{
    TempDir dir;
    const std::string inPlacePath = dir.File("in-place.gep"), apartPath = dir.File("apart.gep");
    WriteSeriesRun(inPlacePath, 60);
    WriteSeriesRun(apartPath, 60);
    auto inPlace = OpenSeriesRun(dir, inPlacePath);
    auto apart = OpenSeriesRun(dir, apartPath);
    const struct {
        int e, d, t;
    } windows[] = {{3, 1, 0}, {4, 2, 5}, {1, 1, 0}, {6, 3, 2}, {2, 5, 0}, {10, 5, 9}};
    for (const auto& w : windows) {
        SCOPED_TRACE(testing::Message() << "E " << w.e << " D " << w.d << " T " << w.t);
        inPlace->BeginDataEdit();
        auto training = inPlace->GetDataset(IRun::kTraining);
        training->SetProperty(QString::number(w.e), "EmbeddingDimension");
        training->SetProperty(QString::number(w.t), "TestingSamples");
        training->SetProperty(QString::number(w.d), "DelayTime");
        ASSERT_TRUE(training->FormatDataAs(1));
        inPlace->SaveDataSets();
        inPlace->CommitDataEdit();

        const auto before = apart->GetDataset(IRun::kTraining);
        std::unique_ptr<IDataSetsWrite> write = apart->BeginSeriesWindows(w.e, w.d, w.t);
        ASSERT_NE(write, nullptr);
        double lastShare = -1;
        bool sharesGrow = true;
        ASSERT_TRUE(write->Write(
            [&](double share) {
                sharesGrow = sharesGrow && share >= lastShare;
                lastShare = share;
            },
            [] { return true; }));
        EXPECT_TRUE(sharesGrow);
        EXPECT_DOUBLE_EQ(lastShare, 1.0);
        // Nothing of the run changes before it takes the data sets.
        EXPECT_EQ(apart->GetDataset(IRun::kTraining), before);
        write->Adopt();

        std::vector<std::string> inPlaceLabels, apartLabels;
        EXPECT_EQ(SeriesCells(*apart, &apartLabels), SeriesCells(*inPlace, &inPlaceLabels));
        EXPECT_EQ(apartLabels, inPlaceLabels);
        EXPECT_EQ(apart->GetDataset(IRun::kTraining)->Rows(), 60 - w.t - w.e * w.d);
        for (const char* table : {"TrainingSet", "TimeSeriesTestingSet", "TimeSeries"})
            EXPECT_EQ(TableRows(*apart, table), TableRows(*inPlace, table)) << table;
        for (int set : {1, 5})
            EXPECT_EQ(TableLabels(*apart, set), TableLabels(*inPlace, set)) << set;
        EXPECT_TRUE(apart->Changed());
    }
}

// A "no" to any question of the writing leaves the run and its file as they
// were; the same writing then runs to its end.
TEST(TimeSeriesRun, WindowsWritingStoppedAtAnyQuestionLeavesTheRunAndItsFile)
{
    TempDir dir;
    const std::string path = dir.File("stopped.gep");
    // Enough values for the writing to ask between its records.
    WriteSeriesRun(path, 20000);
    auto run = OpenSeriesRun(dir, path);
    const std::vector<double> cells = SeriesCells(*run);
    const auto training = TableRows(*run, "TrainingSet");
    const auto held = TableRows(*run, "TimeSeriesTestingSet");
    const std::vector<std::string> labels = TableLabels(*run, 1);

    // The questions of a whole writing, counted on a copy.
    int questions = 0;
    {
        TempDir other;
        const std::string copy = other.File("copy.gep");
        WriteSeriesRun(copy, 20000);
        auto counted = OpenSeriesRun(other, copy);
        std::unique_ptr<IDataSetsWrite> write = counted->BeginSeriesWindows(4, 2, 7);
        ASSERT_NE(write, nullptr);
        ASSERT_TRUE(write->Write({}, [&] {
            ++questions;
            return true;
        }));
    }
    ASSERT_GT(questions, 4) << "the writing asks too seldom to be stopped while it writes";

    for (const int stopAt : {1, 2, questions / 2, questions - 1, questions}) {
        SCOPED_TRACE(testing::Message() << "stopped at question " << stopAt << " of " << questions);
        std::unique_ptr<IDataSetsWrite> write = run->BeginSeriesWindows(4, 2, 7);
        ASSERT_NE(write, nullptr);
        int asked = 0;
        EXPECT_FALSE(write->Write({}, [&] { return ++asked < stopAt; }));
        EXPECT_EQ(asked, stopAt);
        EXPECT_EQ(SeriesCells(*run), cells);
        EXPECT_EQ(TableRows(*run, "TrainingSet"), training);
        EXPECT_EQ(TableRows(*run, "TimeSeriesTestingSet"), held);
        EXPECT_EQ(TableLabels(*run, 1), labels);
    }

    std::unique_ptr<IDataSetsWrite> write = run->BeginSeriesWindows(4, 2, 7);
    ASSERT_NE(write, nullptr);
    ASSERT_TRUE(write->Write({}, [] { return true; }));
    write->Adopt();
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), 20000 - 7 - 8);
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->TerminalCount(), 4);
    EXPECT_EQ(TableRows(*run, "TrainingSet").size(), std::size_t(20000 - 7 - 8));
    EXPECT_EQ(TableRows(*run, "TimeSeriesTestingSet").size(), 7u);
}

// The writing is offered only where it can go apart: a series, a window that
// leaves records, no data edit open and no change the file lacks.
TEST(TimeSeriesRun, WindowsAreWrittenApartOnlyWhereTheRunCanSplitTheWork)
{
    TempDir dir;
    const std::string series = dir.File("series.gep"), plain = dir.File("plain.gep");
    WriteSeriesRun(series, 30);
    fixture::WriteRunFile(plain);
    auto run = OpenSeriesRun(dir, series);
    EXPECT_NE(run->BeginSeriesWindows(3, 1, 0), nullptr);
    EXPECT_EQ(run->BeginSeriesWindows(10, 3, 0), nullptr); // 30 - 30 leaves none
    EXPECT_EQ(run->BeginSeriesWindows(0, 1, 0), nullptr);
    EXPECT_EQ(run->BeginSeriesWindows(3, 0, 0), nullptr);
    run->BeginDataEdit();
    EXPECT_EQ(run->BeginSeriesWindows(3, 1, 0), nullptr);
    run->CancelDataEdit();
    auto training = run->GetDataset(IRun::kTraining);
    training->SetProperty("2", "EmbeddingDimension");
    ASSERT_TRUE(training->FormatDataAs(1));
    EXPECT_EQ(run->BeginSeriesWindows(3, 1, 0), nullptr); // the formed records are not in the file yet
    auto without = OpenSeriesRun(dir, plain);
    EXPECT_EQ(without->BeginSeriesWindows(3, 1, 0), nullptr);
}

namespace {

// The fixture run's classes swapped in the training set (through the
// connection handed over), its first model given a threshold of 0.25 and its
// genes set to 5; each a change of what the run reads from its file.
void SwapClassesAndFigures(runfile::SqliteDb& db, std::int64_t modelId)
{
    db.Exec("UPDATE TrainingSet SET d2 = 1 - d2");
    const std::pair<std::string_view, double> figures[] = {{"RoundingThreshold", 0.25}};
    runfile::writer::WriteModelFigures(db, modelId, figures);
    runfile::writer::WriteParameter(db, {"set_gen", "Genes", runfile::ParamValue::FromLong(5)});
}

std::vector<double> TrainingResponses(IRun& run)
{
    const auto training = run.GetDataset(IRun::kTraining);
    std::vector<double> y;
    for (int r = 0; r < training->Rows(); ++r)
        y.push_back(training->GetItem(training->TerminalCount(), r));
    return y;
}

// Asks SQLite's question every few steps while it lives.
class AskOften {
public:
    AskOften() : m_was(runfile::StatementInterrupt::Every().exchange(5)) {}
    ~AskOften() { runfile::StatementInterrupt::Every() = m_was; }

private:
    int m_was;
};

} // namespace

// A change of the file made apart and stopped at any of its questions (the
// ones between its parts and those SQLite asks inside its statements)
// leaves the run and its working file as they were; run to its end, the run
// takes what the file then holds: data, models and parameters.
TEST(FileChange, StoppedAtAnyQuestionLeavesTheRunAndItsFileThenCompletes)
{
    TempDir dir;
    auto run = fixture::OpenRun(dir);
    const AskOften often;
    const std::int64_t modelId = run->Models()->Item(1)->ModelId();
    const auto rows = TableRows(*run, "TrainingSet");
    const std::vector<double> responses = TrainingResponses(*run);
    ASSERT_EQ(responses, (std::vector<double>{0, 1, 1, 0, 1, 1}));
    const auto change = [modelId] {
        core::Run::FileChange c;
        c.Change = [modelId](runfile::SqliteDb& db, const std::function<bool()>&) {
            SwapClassesAndFigures(db, modelId);
        };
        c.Read = core::Run::Reread::Everything;
        return c;
    };

    int questions = 0;
    {
        TempDir other;
        auto counted = fixture::OpenRun(other);
        std::unique_ptr<IDataSetsWrite> write = counted->BeginFileChange(change());
        ASSERT_NE(write, nullptr);
        ASSERT_TRUE(write->Write({}, [&] {
            ++questions;
            return true;
        }));
    }
    ASSERT_GT(questions, 8) << "the change asks too seldom to be stopped inside its statements";

    for (const int stopAt : {1, 2, questions / 3, questions / 2, questions - 1, questions}) {
        SCOPED_TRACE(testing::Message() << "stopped at question " << stopAt << " of " << questions);
        std::unique_ptr<IDataSetsWrite> write = run->BeginFileChange(change());
        ASSERT_NE(write, nullptr);
        int asked = 0;
        EXPECT_FALSE(write->Write({}, [&] { return ++asked < stopAt; }));
        EXPECT_THROW(write->Adopt(), MrvnError);
        EXPECT_EQ(TableRows(*run, "TrainingSet"), rows);
        EXPECT_EQ(runfile::RunFileReader(run->Path().toStdString()).ReadModel(modelId)->RoundingThreshold, 0.5);
        EXPECT_EQ(run->Parameters()->GetParamLong(QLatin1String(keys::kGenes)), 2);
        EXPECT_EQ(TrainingResponses(*run), responses);
        EXPECT_EQ(run->Models()->Item(1)->RoundingThreshold(), 0.5);
        EXPECT_FALSE(run->Changed());
    }

    std::unique_ptr<IDataSetsWrite> write = run->BeginFileChange(change());
    ASSERT_NE(write, nullptr);
    ASSERT_TRUE(write->Write({}, [] { return true; }));
    write->Adopt();
    EXPECT_EQ(TrainingResponses(*run), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(run->Models()->Item(1)->RoundingThreshold(), 0.25);
    EXPECT_EQ(run->Parameters()->GetParamLong(QLatin1String(keys::kGenes)), 5);
    EXPECT_TRUE(run->Changed());
    EXPECT_EQ(runfile::RunFileReader(run->Path().toStdString()).ReadModel(modelId)->RoundingThreshold, 0.25);
}

// A change that fails half-way through leaves the file as it was, and the
// run, asked to take it, raises what it failed with.
TEST(FileChange, AFailedChangeRollsBackAndRaisesWhenTaken)
{
    TempDir dir;
    auto run = fixture::OpenRun(dir);
    const auto rows = TableRows(*run, "TrainingSet");
    core::Run::FileChange change;
    change.Change = [](runfile::SqliteDb& db, const std::function<bool()>&) {
        db.Exec("UPDATE TrainingSet SET d2 = 7");
        throw MrvnError(5, "test", "two classes expected");
    };
    change.Read = core::Run::Reread::DataSets;
    bool committedRan = false;
    change.Committed = [&committedRan](runfile::SqliteDb&, const std::function<bool()>&) { committedRan = true; };
    std::unique_ptr<IDataSetsWrite> write = run->BeginFileChange(std::move(change));
    ASSERT_NE(write, nullptr);
    EXPECT_FALSE(write->Write({}, [] { return true; }));
    EXPECT_FALSE(committedRan);
    try {
        write->Adopt();
        ADD_FAILURE() << "the failure was not raised";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Description(), "two classes expected");
    }
    EXPECT_EQ(TableRows(*run, "TrainingSet"), rows);
    EXPECT_EQ(TrainingResponses(*run), (std::vector<double>{0, 1, 1, 0, 1, 1}));
    EXPECT_FALSE(run->Changed());
}

// What follows the commit runs once it is committed, on the same
// connection; a table set aside there and the validation set read back
// again: the run has no validation set any more.
TEST(FileChange, WhatFollowsTheCommitSeesTheChangeCommitted)
{
    TempDir dir;
    auto run = fixture::OpenRun(dir);
    ASSERT_TRUE(run->HasTestingSet());
    core::Run::FileChange change;
    change.Change = [](runfile::SqliteDb& db, const std::function<bool()>&) {
        db.Exec("ALTER TABLE TestingSet RENAME TO prep_old_TestingSet");
    };
    bool sawCommitted = false;
    change.Committed = [&sawCommitted](runfile::SqliteDb& db, const std::function<bool()>&) {
        sawCommitted = !db.InTransaction() && !db.TableExists("TestingSet");
        db.Exec("DROP TABLE prep_old_TestingSet");
    };
    std::unique_ptr<IDataSetsWrite> write = run->BeginFileChange(std::move(change));
    ASSERT_NE(write, nullptr);
    ASSERT_TRUE(write->Write({}, {}));
    write->Adopt();
    EXPECT_TRUE(sawCommitted);
    EXPECT_TRUE(run->HasTestingSet()) << "nothing was read back: the run keeps what it holds until told";
    run->LoadDataSet(IRun::kValidation);
    EXPECT_FALSE(run->HasTestingSet());
    EXPECT_TRUE(TableRows(*run, "prep_old_TestingSet").empty());
}

// The change is offered only when another connection can write the file:
// not inside a data edit, nor with data changed in memory only.
TEST(FileChange, OfferedOnlyWhenTheFileCanBeWrittenApart)
{
    TempDir dir;
    auto run = fixture::OpenRun(dir);
    EXPECT_NE(run->BeginFileChange({}), nullptr);
    run->BeginDataEdit();
    EXPECT_EQ(run->BeginFileChange({}), nullptr);
    run->CancelDataEdit();
    EXPECT_NE(run->BeginFileChange({}), nullptr);
    std::dynamic_pointer_cast<core::CoreDataSet>(run->GetDataset(IRun::kTraining))->SetChanged(true);
    EXPECT_EQ(run->BeginFileChange({}), nullptr);
}

// What the run reads back of its changed file, by what the change asks for:
// nothing, its records, or its settings and models (its records kept in
// memory as they were), or all of them.
TEST(FileChange, TheRunTakesWhatTheChangeReadsBack)
{
    struct Case {
        core::Run::Reread Read;
        bool Records, Models;
    };
    const Case cases[] = {
        {core::Run::Reread::Nothing, false, false},
        {core::Run::Reread::DataSets, true, false},
        {core::Run::Reread::Models, false, true},
        {core::Run::Reread::Everything, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Read));
        TempDir dir;
        auto run = fixture::OpenRun(dir);
        const std::int64_t modelId = run->Models()->Item(1)->ModelId();
        core::Run::FileChange change;
        change.Change = [modelId](runfile::SqliteDb& db, const std::function<bool()>&) {
            SwapClassesAndFigures(db, modelId);
        };
        change.Read = c.Read;
        std::unique_ptr<IDataSetsWrite> write = run->BeginFileChange(std::move(change));
        ASSERT_NE(write, nullptr);
        ASSERT_TRUE(write->Write({}, {}));
        write->Adopt();
        EXPECT_EQ(TrainingResponses(*run), c.Records ? (std::vector<double>{1, 0, 0, 1, 0, 0})
                                                     : (std::vector<double>{0, 1, 1, 0, 1, 1}));
        EXPECT_EQ(run->Models()->Item(1)->RoundingThreshold(), c.Models ? 0.25 : 0.5);
        EXPECT_EQ(run->Parameters()->GetParamLong(QLatin1String(keys::kGenes)), c.Models ? 5 : 2);
        EXPECT_EQ(run->Models()->Count(), 2);
        EXPECT_TRUE(run->Changed());
    }
}

// The run's own deletions keep the missing-value counts that the Map Missing
// Values dialog reads in step with the records left: the original data miss
// d0 in records 2 (training) and 8 (validation) and d1 in record 3.
TEST(RunMissingCounts, FollowTheRecordsTheRunDeletes)
{
    const struct {
        const char* Name;
        std::function<void(core::Run&)> Delete;
        std::vector<int> Affected;
        long D0, D1;
    } cases[] = {
        {"nothing deleted", [](core::Run&) {}, {0, 1}, 2, 1},
        {"the validation set", [](core::Run& run) { run.DeleteValidationSet({}, {}); }, {0, 1}, 1, 1},
        {"record 3", [](core::Run& run) { EXPECT_EQ(run.DeleteRecords({3}, {}, {}), 1); }, {0}, 2, 0},
        {"records 2 and 8",
         [](core::Run& run) {
             EXPECT_EQ(run.DeleteRecords({2, 8}, {}, {}), 2);
         },
         {1},
         0,
         1},
        {"stopped",
         [](core::Run& run) {
             EXPECT_EQ(run.DeleteRecords({2, 8}, {}, [] { return false; }), 0);
         },
         {0, 1},
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string file = dir.File("run.gep");
        fixture::WriteRunFile(file);
        {
            runfile::SqliteDb db(file, runfile::SqliteDb::Mode::ReadWrite);
            runfile::SqliteTransaction t(db);
            runfile::CreateDataTable(db, runfile::DataTable::OriginalData, 3);
            db.Exec("INSERT INTO OriginalData SELECT * FROM TrainingSet UNION ALL SELECT * FROM TestingSet");
            db.Exec("UPDATE OriginalData SET d0 = NULL WHERE row IN (2, 8)");
            db.Exec("UPDATE OriginalData SET d1 = NULL WHERE row = 3");
            db.Exec("DELETE FROM MissingMappings");
            db.Exec("INSERT INTO MissingMappings VALUES (NULL, 0, 2, '?', 4.5, 1), (NULL, 1, 1, '', 2.5, 1)");
            t.Commit();
        }
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString(dir.Path().string());
        const auto run = core::RunFiles::OpenRunFile(QString::fromStdString(file), options);
        ASSERT_NE(run, nullptr);
        c.Delete(*run);
        EXPECT_EQ(run->MissingMappings(), c.Affected);
        EXPECT_EQ(run->MissingInfo(0), c.D0);
        EXPECT_EQ(run->MissingInfo(1), c.D1);
    }
}

namespace {

// Writes `rows` training and `rows` / 4 validation records into the run's
// working file through a connection of its own: x0 the record's number
// plus `offset`, x1 its half, y its class.
void WriteManyRecords(core::Run& run, int rows, double offset)
{
    runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
    runfile::SqliteTransaction t(db);
    const auto table = [&](int count, int firstId) {
        runfile::DataMatrix m;
        m.Rows = count;
        m.Columns = 3;
        m.Values.resize(static_cast<std::size_t>(count) * 3);
        for (int r = 0; r < count; ++r) {
            m.Column(0)[r] = r + offset;
            m.Column(1)[r] = r / 2.0;
            m.Column(2)[r] = r % 2;
            m.RowIds.push_back(firstId + r);
        }
        m.Labels = {"x0", "x1", "class"};
        return m;
    };
    runfile::writer::WriteData(db, runfile::DataTable::Training, table(rows, 1));
    runfile::writer::WriteData(db, runfile::DataTable::Testing, table(rows / 4, rows + 1));
    t.Commit();
}

// Puts the reading in parts back as it was when the case ends.
struct PartsFrom {
    explicit PartsFrom(int rows) { runfile::RunFileReader::SetReadInPartsRows(rows); }
    ~PartsFrom() { runfile::RunFileReader::SetReadInPartsRows(0); }
};

} // namespace

// The data sets read again on another thread tell the share read as they
// go, read whole or in parts on several threads: the shares climb from the
// first records read to 1 at the end, never back, and the run then holds
// what the file holds.
TEST_F(RunTest, DataSetsReadAgainTellTheShareReadAsTheyGo)
{
    constexpr int kRows = 40000;
    const struct {
        const char* Name;
        int PartsFrom;
    } cases[] = {{"read whole", 1000000}, {"read in parts", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const PartsFrom parts(c.PartsFrom);
        WriteManyRecords(*m_run, kRows, 0.0);
        m_run->ReloadDataSets();
        ASSERT_EQ(m_run->GetDataset(IRun::kTraining)->Rows(), kRows);
        WriteManyRecords(*m_run, kRows, 0.5);
        std::unique_ptr<IDataSetsRead> read = m_run->BeginReloadDataSets();
        ASSERT_NE(read, nullptr);
        std::vector<double> shares;
        std::atomic<int> calling{0};
        std::atomic<bool> overlapped{false};
        std::thread([&] {
            read->ReadTellingShare(
                [&](double share) {
                    if (calling.fetch_add(1) != 0)
                        overlapped = true;
                    shares.push_back(share);
                    calling.fetch_sub(1);
                },
                {});
        }).join();
        EXPECT_FALSE(overlapped.load()) << "two threads told a share at once";
        ASSERT_FALSE(shares.empty());
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "a share went back";
        EXPECT_EQ(shares.back(), 1.0);
        const auto below = std::count_if(shares.begin(), shares.end(), [](double s) { return s > 0 && s < 0.9; });
        EXPECT_GE(below, 4) << "the reading told no share on its way";
        EXPECT_GE(shares.front(), 0.0);
        read->Adopt();
        EXPECT_EQ(m_run->GetDataset(IRun::kTraining)->GetItem(0, kRows - 1), kRows - 1 + 0.5);
        EXPECT_EQ(m_run->GetDataset(IRun::kValidation)->Rows(), kRows / 4);
    }
}
