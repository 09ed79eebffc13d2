#include "DataFileFixture.h"
#include "RunContent.h"

#include "platform/core/runfile/ReplacedTables.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "platform/datalib/Classes.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/Partition.h"
#include "platform/datalib/Records.h"
#include "platform/datalib/WorkFile.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The tables an operation replaces are set aside in its transaction and
// dropped once it is committed: none is left when it ends, a view of a data
// table reads the new one, a table set aside earlier (by a program that
// ended before its drop) goes with the next drop or when the run is opened,
// and a no while they are dropped ends the wait without stopping the drop.
namespace {

using datalibtest::Content;
using datalibtest::DataFile;
using datalibtest::OpenedContent;
using namespace datalib;

// Records: x = id, a second input, and a response of three classes.
std::vector<std::vector<double>> Records(int from, int to)
{
    std::vector<std::vector<double>> rows;
    for (int id = from; id <= to; ++id)
        rows.push_back({double(id), double(id % 7) * 0.5, double(id % 3)});
    return rows;
}

constexpr int kRecords = 300;

struct Operation {
    const char* Name;
    // Makes the run ready (may be empty), then runs the operation.
    std::function<void(const std::string& path)> Ready;
    std::function<long(const std::string& path)> Run;
};

long Standardise(const std::string& path)
{
    return NormalizeDataSets({}, {}, path, normalization::kStandardize, false, 0, 1);
}

const Operation kOperations[] = {
    {"partition, shuffled", {},
     [](const std::string& path) { return PartitionDataSets(path, 200, kRecords - 200, kRandomShuffle, 7); }},
    {"partition, every record training", {},
     [](const std::string& path) { return PartitionDataSets(path, kRecords, 0, kPartitions); }},
    {"partition of normalised data", [](const std::string& path) { Standardise(path); },
     [](const std::string& path) { return PartitionDataSets(path, 150, kRecords - 150, kOddsEvens); }},
    {"normalisation again", [](const std::string& path) { Standardise(path); },
     [](const std::string& path) { return NormalizeDataSets({}, {}, path, normalization::kUnitRange, false, 0, 1); }},
    {"normalisation undone", [](const std::string& path) { Standardise(path); },
     [](const std::string& path) { return NormalizeDataSets({}, {}, path, normalization::kNone, false, 0, 1); }},
    {"class merging", {},
     [](const std::string& path) { return MergeResponseClassesEx(path, "2", kMergedPositive, kMergedNegative); }},
    {"discretisation", {}, [](const std::string& path) { return ChangeDiscretization(path, kAverage, 0); }},
    {"record deletion, normalised again", [](const std::string& path) { Standardise(path); },
     [](const std::string& path) {
         std::int64_t deleted = 0;
         return DeleteRecordsEx(path, {1, 5, 250}, normalization::kStandardize, false, 0, 1, deleted);
     }},
};

class SetAside : public DataFile {
protected:
    void MakeRecords()
    {
        Make(Records(1, kRecords * 4 / 5), Records(kRecords * 4 / 5 + 1, kRecords));
        SettleWorkFiles();
    }

    // The records, made ready for the operation.
    void MakeRecordsFor(const Operation& op)
    {
        MakeRecords();
        if (op.Ready)
            op.Ready(m_path);
    }

    std::vector<std::string> Replaced()
    {
        auto db = Open();
        return runfile::ReplacedTables(db);
    }

    // A table set aside that makes the file larger than
    // workfile::kDropHereUpTo; gives its name.
    std::string SetAsideLargeTable()
    {
        const std::string name = std::string(runfile::kReplacedPrefix) + "Filler";
        auto db = Open();
        db.Exec("CREATE TABLE " + runfile::QuoteIdentifier(name) + " (b BLOB)");
        const int megabytes = static_cast<int>(workfile::kDropHereUpTo >> 20) + 2;
        db.Exec("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " + std::to_string(megabytes)
                + ") INSERT INTO " + runfile::QuoteIdentifier(name) + " SELECT zeroblob(1048576) FROM n");
        return name;
    }

    // What a program that ended between a commit and its drop leaves: a
    // copy of the training set among the tables set aside.
    void LeaveSetAside(const std::string& path, const std::string& name)
    {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("CREATE TABLE " + runfile::QuoteIdentifier(name) + " AS SELECT * FROM TrainingSet");
    }
};

TEST_F(SetAside, EveryOperationToItsEndLeavesNoTableSetAside)
{
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.Name);
        MakeRecordsFor(op);
        const std::string before = Content(m_path);
        ASSERT_EQ(kSuccess, op.Run(m_path));
        EXPECT_NE(before, Content(m_path));
        EXPECT_EQ(std::vector<std::string>{}, Replaced());
        std::filesystem::remove(m_path);
    }
}

// A table left set aside by an earlier work, under the very name the next
// one would give the table it replaces: that work takes another name, and
// drops both.
TEST_F(SetAside, TablesLeftSetAsideGoWithTheNextOperation)
{
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.Name);
        MakeRecordsFor(op);
        const std::string left = std::string(runfile::kReplacedPrefix) + "TrainingSet";
        LeaveSetAside(m_path, left);
        LeaveSetAside(m_path, left + "Backup");
        ASSERT_EQ(2u, Replaced().size());
        ASSERT_EQ(kSuccess, op.Run(m_path));
        EXPECT_EQ(std::vector<std::string>{}, Replaced());
        std::string problem;
        auto db = Open();
        EXPECT_TRUE(db.QuickCheck(problem)) << problem;
        std::filesystem::remove(m_path);
    }
}

// The same result with and without the leftovers: the run opens, as the
// program opens it, with what the finished operation wrote and without the
// tables set aside.
TEST_F(SetAside, ARunWithTablesSetAsideOpensWithoutThem)
{
    MakeRecords();
    ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 100, kRecords - 100, kRandomShuffle, 5));
    const std::string after = Content(m_path);
    LeaveSetAside(m_path, std::string(runfile::kReplacedPrefix) + "TestingSet");
    ASSERT_NE(after, Content(m_path));
    EXPECT_EQ(after, OpenedContent(m_path));
}

// Views and triggers naming a data table keep naming it: they read the new
// table once the old one is set aside and dropped.
TEST_F(SetAside, AViewOfADataTableReadsTheNewTable)
{
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.Name);
        MakeRecordsFor(op);
        {
            auto db = Open();
            db.Exec("CREATE VIEW TrainingView AS SELECT row, d0 FROM TrainingSet");
        }
        ASSERT_EQ(kSuccess, op.Run(m_path));
        auto db = Open();
        auto view = db.Prepare("SELECT group_concat(row || ':' || d0) FROM (SELECT row, d0 FROM TrainingView "
                               "ORDER BY row)");
        auto table = db.Prepare("SELECT group_concat(row || ':' || d0) FROM (SELECT row, d0 FROM TrainingSet "
                                "ORDER BY row)");
        ASSERT_TRUE(view.Step());
        ASSERT_TRUE(table.Step());
        EXPECT_EQ(table.GetText(0), view.GetText(0));
        std::filesystem::remove(m_path);
    }
}

// A file larger than workfile::kDropHereUpTo has its tables set aside
// dropped on the thread of the leftovers. Another connection holding a read
// of the file keeps that drop from committing: a no to the question ends
// the wait all the same, and the drop is done once the read has ended.
TEST_F(SetAside, ANoWhileALargeFileDropsEndsTheWaitAndTheDropFollows)
{
    MakeRecords();
    const std::string filler = SetAsideLargeTable();
    ASSERT_GT(std::filesystem::file_size(m_path), workfile::kDropHereUpTo);
    {
        auto reading = Open();
        reading.Begin();
        reading.Exec("SELECT COUNT(*) FROM TrainingSet");
        std::atomic<int> asked{0};
        runfile::WorkStop stop([&] {
            ++asked;
            return false;
        });
        workfile::LaterClosed work(m_path, runfile::SqliteDb::Mode::ReadWrite);
        workfile::FinishReplacing(work.Db(), stop);
        EXPECT_EQ(1, asked.load());
        EXPECT_EQ(std::vector<std::string>{filler}, runfile::ReplacedTables(reading));
        reading.Rollback();
    }
    SettleWorkFiles();
    EXPECT_EQ(std::vector<std::string>{}, Replaced());
    std::string problem;
    auto db = Open();
    EXPECT_TRUE(db.QuickCheck(problem)) << problem;
}

// Without a no, the wait lasts until the tables are dropped.
TEST_F(SetAside, WithoutANoALargeFileIsLeftWithoutItsTablesSetAside)
{
    MakeRecords();
    SetAsideLargeTable();
    ASSERT_GT(std::filesystem::file_size(m_path), workfile::kDropHereUpTo);
    runfile::WorkStop stop([] { return true; });
    {
        workfile::LaterClosed work(m_path, runfile::SqliteDb::Mode::ReadWrite);
        workfile::FinishReplacing(work.Db(), stop);
    }
    EXPECT_EQ(std::vector<std::string>{}, Replaced());
}

} // namespace
