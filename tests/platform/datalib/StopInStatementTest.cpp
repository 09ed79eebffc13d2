#include "DataFileFixture.h"
#include "RunContent.h"

#include "platform/core/runfile/SqliteInterrupt.h"
#include "platform/datalib/Classes.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/Partition.h"
#include "platform/datalib/Records.h"
#include "platform/datalib/WorkFile.h"
#include "support/AskEvery.h"
#include "support/ScratchFolder.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The data-preparation operations ask their go-on question from inside
// SQLite while a statement runs: a no there ends the operation as stopped,
// and the file is left byte for byte as it was.
namespace {

using datalibtest::Content;
using datalibtest::DataFile;
using datalibtest::OpenedContent;
using namespace datalib;

using testsupport::AskEvery;

// Records: x = id, a second input, and a response of three classes.
std::vector<std::vector<double>> Records(int from, int to)
{
    std::vector<std::vector<double>> rows;
    for (int id = from; id <= to; ++id)
        rows.push_back({double(id), double(id % 7) * 0.5, double(id % 3)});
    return rows;
}

struct Operation {
    const char* Name;
    // Runs the operation on the run file of `records` records.
    std::function<long(const std::string& path, int records, const ContinueCallback& goOn)> Run;
};

const Operation kOperations[] = {
    {"partition, shuffled",
     [](const std::string& path, int records, const ContinueCallback& goOn) {
         return PartitionDataSets(path, records / 2, records - records / 2, kRandomShuffle, 7, {}, goOn);
     }},
    {"partition, odds and evens",
     [](const std::string& path, int, const ContinueCallback& goOn) {
         return PartitionDataSets(path, 0, 0, kOddsEvens, 0, {}, goOn);
     }},
    {"normalisation",
     [](const std::string& path, int, const ContinueCallback& goOn) {
         return NormalizeDataSets({}, goOn, path, normalization::kStandardize, false, 0, 1);
     }},
    {"class merging",
     [](const std::string& path, int, const ContinueCallback& goOn) {
         return MergeResponseClassesEx(path, "2", kMergedPositive, kMergedNegative, {}, goOn);
     }},
    {"discretisation", [](const std::string& path, int,
                          const ContinueCallback& goOn) { return ChangeDiscretization(path, kAverage, 0, {}, goOn); }},
    {"record deletion, normalised again",
     [](const std::string& path, int records, const ContinueCallback& goOn) {
         std::vector<long> ids;
         for (int id = 1; id <= records; id += 3)
             ids.push_back(id);
         std::int64_t deleted = 0;
         return DeleteRecordsEx(path, ids, normalization::kStandardize, false, 0, 1, deleted, {}, goOn);
     }},
};

class StopInStatement : public DataFile {
protected:
    void MakeRecords(int records)
    {
        const int training = records * 4 / 5;
        Make(Records(1, training), Records(training + 1, records));
    }

    // Counts the questions of the whole operation, then answers no at
    // several of them in turn: each stop ends the operation as failed, no
    // question is asked after the no, and the file is as it was.
    void StopAtQuestionsOf(const Operation& op, int records, const std::function<void()>& afterEach = {})
    {
        SCOPED_TRACE(op.Name);
        MakeRecords(records);
        std::atomic<int> total{0};
        ASSERT_EQ(kSuccess, op.Run(m_path, records, [&] {
            ++total;
            return true;
        }));
        // Far more questions than the operation has steps of its own: SQLite
        // asks them while its statements run.
        ASSERT_GT(total.load(), 40);
        std::filesystem::remove(m_path);
        // Large runs are also asked every few milliseconds while their parts
        // are read, so their count varies from run to run: they are stopped
        // no later than half-way.
        const int last = records < workfile::kPartsFrom ? total - 1 : total / 2;
        const std::set<int> stops = {1, 2, total / 5, total / 3, last};
        for (const int stopAt : stops) {
            SCOPED_TRACE("no at question " + std::to_string(stopAt) + " of " + std::to_string(total));
            MakeRecords(records);
            const std::string before = Bytes();
            std::atomic<int> asked{0};
            EXPECT_EQ(kFailed, op.Run(m_path, records, [&] { return ++asked < stopAt; }));
            EXPECT_EQ(stopAt, asked.load());
            EXPECT_TRUE(before == Bytes()) << "the file changed";
            if (afterEach)
                afterEach();
            std::filesystem::remove(m_path);
        }
    }
};

TEST_F(StopInStatement, ANoInsideAStatementLeavesTheFileByteForByte)
{
    const AskEvery often(10);
    for (const Operation& op : kOperations)
        StopAtQuestionsOf(op, 300);
}

// Large runs are read and built in parts at once, by connections of their
// own and in scratch files: a no stops those statements too, and the
// scratch files go.
TEST_F(StopInStatement, ANoInsideThePartsLeavesTheFileByteForByteAndNoScratch)
{
    const ScratchFolder scratch(m_dir / "scratch");
    const AskEvery often(20000);
    for (const Operation& op : kOperations) {
        const std::string name = op.Name;
        if (name.rfind("partition", 0) != 0 && name != "normalisation")
            continue;
        StopAtQuestionsOf(op, 150000, [&] {
            workfile::SettleLeftovers(); // the scratch files go once the work has ended
            EXPECT_EQ(0u, scratch.Entries());
        });
    }
}

// A run changed before holds free pages, which SQLite takes again without
// keeping what they held, so their bytes may differ after a no: a no
// anywhere in the next operation, at each of the last questions too (while
// the old tables go), leaves every table and record as they were, and the
// run opens, as the program opens it, with them.
TEST_F(StopInStatement, ANoOnARunWithFreePagesLeavesItsTablesAsTheyWere)
{
    const AskEvery often(10);
    constexpr int kRecords = 300;
    const std::string earlier = (m_dir / "earlier.gep").string();
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.Name);
        MakeRecords(kRecords);
        // An earlier partition freed the pages of the tables it replaced.
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 200, kRecords - 200, kRandomShuffle, 3, {}, {}));
        std::filesystem::copy_file(m_path, earlier, std::filesystem::copy_options::overwrite_existing);
        {
            runfile::SqliteDb db(earlier, runfile::SqliteDb::Mode::ReadOnly);
            auto free = db.Prepare("PRAGMA freelist_count");
            ASSERT_TRUE(free.Step());
            ASSERT_GT(free.GetInt64(0), 0) << "the earlier partition left no free page";
        }
        const std::string before = Content(earlier);
        std::atomic<int> total{0};
        ASSERT_EQ(kSuccess, op.Run(m_path, kRecords, [&] {
            ++total;
            return true;
        }));
        ASSERT_GT(total.load(), 40);
        std::set<int> stops = {1, total / 4, total / 2};
        for (int k = 1; k <= 8; ++k)
            stops.insert(total - k);
        for (const int stopAt : stops) {
            SCOPED_TRACE("no at question " + std::to_string(stopAt) + " of " + std::to_string(total));
            std::filesystem::copy_file(earlier, m_path, std::filesystem::copy_options::overwrite_existing);
            std::atomic<int> asked{0};
            EXPECT_EQ(kFailed, op.Run(m_path, kRecords, [&] { return ++asked < stopAt; }));
            EXPECT_EQ(before, Content(m_path));
            EXPECT_EQ(before, OpenedContent(m_path));
        }
        std::filesystem::remove(m_path);
    }
}

} // namespace
