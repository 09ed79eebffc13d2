#include "DataFileFixture.h"

#include "platform/core/runfile/keys/Data.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/Partition.h"
#include "platform/datalib/WorkFile.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <utility>
#include <numeric>
#include <optional>

namespace {

using datalibtest::DataFile;
using namespace datalib;
namespace keys = runfile::keys;

// Records: x = id, y = 1 for ids 2, 5, 8 ... and 0 for the others.
std::vector<std::vector<double>> Records(int from, int to)
{
    std::vector<std::vector<double>> rows;
    for (int id = from; id <= to; ++id)
        rows.push_back({double(id), id % 3 == 2 ? 1.0 : 0.0});
    return rows;
}

std::vector<std::int64_t> Range(std::int64_t from, std::int64_t to)
{
    std::vector<std::int64_t> ids;
    for (auto i = from; i <= to; ++i)
        ids.push_back(i);
    return ids;
}

class PartitionTest : public DataFile {};

struct SplitCase {
    const char* Name;
    long Method;
    long Training;
    long Validation;
    std::vector<std::int64_t> TrainingIds;
    std::vector<std::int64_t> ValidationIds;
};

TEST_F(PartitionTest, SplitsByMethodAndKeepsRecordIds)
{
    const SplitCase cases[] = {
        {"first six train", kPartitions, 6, 4, Range(1, 6), Range(7, 10)},
        {"first two train", kPartitions, 2, 8, Range(1, 2), Range(3, 10)},
        {"odd positions train", kOddsEvens, 5, 5, {1, 3, 5, 7, 9}, {2, 4, 6, 8, 10}},
        {"odds/evens ignores the sizes", kOddsEvens, 9, 1, {1, 3, 5, 7, 9}, {2, 4, 6, 8, 10}},
        {"everything trains", kPartitions, 10, 0, Range(1, 10), {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Records 1-7 train and 8-10 validate before the split.
        Make(Records(1, 7), Records(8, 10));
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, c.Training, c.Validation, c.Method));
        EXPECT_EQ(c.TrainingIds, Ids("TrainingSet"));
        EXPECT_EQ(c.ValidationIds, Ids("TestingSet"));
        // Each record carries its own values along.
        const auto x = Column("TrainingSet", 0);
        const auto ids = Ids("TrainingSet");
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(double(ids[i]), x[i]);
        EXPECT_EQ(long(c.TrainingIds.size()), Param(keys::kTrainSamples));
        EXPECT_EQ(long(c.ValidationIds.size()), Param(keys::kTestSamples));
        std::filesystem::remove(m_path);
    }
}

TEST_F(PartitionTest, ValidationZeroRemovesTheValidationSetAndItsLabels)
{
    Make(Records(1, 6), Records(7, 10));
    ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 10, 0, kPartitions));
    auto db = Open();
    EXPECT_FALSE(db.TableExists("TestingSet"));
    auto s = db.Prepare("SELECT COUNT(*) FROM DataSetLabels WHERE SetId = 2");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(0, s.GetInt64(0));
}

TEST_F(PartitionTest, ARunWithoutValidationGetsOneWithTheTrainingLabels)
{
    Make(Records(1, 10));
    ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 7, 3, kPartitions));
    EXPECT_EQ(Range(8, 10), Ids("TestingSet"));
    runfile::SqliteDb db(m_path, runfile::SqliteDb::Mode::ReadOnly);
    runfile::RunFileReader reader(db);
    const auto validation = reader.ReadData(runfile::DataTable::Testing);
    EXPECT_EQ(3, validation.Rows);
    EXPECT_EQ((std::vector<std::string>{"x0", "y"}), validation.Labels);
}

// Larger and smaller training sets than validation sets (the smaller of the
// two is the one drawn).
TEST_F(PartitionTest, RandomShuffleKeepsTheSizesAndEveryRecordAndFollowsItsSeed)
{
    for (const long trainingSize : {45L, 15L}) {
        SCOPED_TRACE(trainingSize);
        std::filesystem::remove(m_path);
        Make(Records(1, 40), Records(41, 60));
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, trainingSize, 60 - trainingSize, kRandomShuffle, 17));
        const auto training = Ids("TrainingSet");
        const auto validation = Ids("TestingSet");
        ASSERT_EQ(std::size_t(trainingSize), training.size());
        ASSERT_EQ(std::size_t(60 - trainingSize), validation.size());
        std::vector<std::int64_t> all(training);
        all.insert(all.end(), validation.begin(), validation.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(Range(1, 60), all);
        EXPECT_NE(Range(1, trainingSize), training) << "a shuffle that kept the order";

        // The same seed on the same records gives the same split; another
        // seed another.
        std::filesystem::remove(m_path);
        Make(Records(1, 40), Records(41, 60));
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, trainingSize, 60 - trainingSize, kRandomShuffle, 17));
        EXPECT_EQ(training, Ids("TrainingSet"));
        std::filesystem::remove(m_path);
        Make(Records(1, 40), Records(41, 60));
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, trainingSize, 60 - trainingSize, kRandomShuffle, 18));
        EXPECT_NE(training, Ids("TrainingSet"));
    }
}

// Every record is as likely to train as any other: over many seeds each of
// 20 records trains in about 6 splits of 20 (6 of 20 records train).
TEST_F(PartitionTest, RandomShuffleDrawsEveryRecordAlike)
{
    // A response of its own for each record: no choice keeps one value only.
    const auto distinct = [](int from, int to) {
        std::vector<std::vector<double>> rows;
        for (int id = from; id <= to; ++id)
            rows.push_back({double(id), double(id)});
        return rows;
    };
    std::vector<int> trained(21, 0);
    constexpr int kSeeds = 400;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::filesystem::remove(m_path);
        Make(distinct(1, 14), distinct(15, 20));
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 6, 14, kRandomShuffle, seed));
        for (const std::int64_t id : Ids("TrainingSet"))
            ++trained[static_cast<std::size_t>(id)];
    }
    // 400 draws at 0.3: a mean of 120, a standard deviation of about 9.2;
    // 5 deviations either side.
    for (int id = 1; id <= 20; ++id)
        EXPECT_NEAR(trained[static_cast<std::size_t>(id)], 120, 46) << "record " << id;
}

TEST_F(PartitionTest, BackupTwinsFollowTheirRecords)
{
    Make(Records(1, 6), Records(7, 8));
    {
        auto db = Open();
        db.Exec("CREATE TABLE TrainingSetBackup (d0 FLOAT, d1 FLOAT, row INTEGER)");
        db.Exec("INSERT INTO TrainingSetBackup SELECT d0 * 100, d1, row FROM TrainingSet");
        db.Exec("CREATE TABLE TestingSetBackup (d0 FLOAT, d1 FLOAT, row INTEGER)");
        db.Exec("INSERT INTO TestingSetBackup SELECT d0 * 100, d1, row FROM TestingSet");
    }
    ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 4, 4, kPartitions));
    EXPECT_EQ(Range(1, 4), Ids("TrainingSetBackup"));
    EXPECT_EQ(Range(5, 8), Ids("TestingSetBackup"));
    EXPECT_EQ((std::vector<double>{500, 600, 700, 800}), Column("TestingSetBackup", 0));
}

// Enough records for the responses to be read in parts at once: every
// record must come back from the parts for each method to pick the right ones.
TEST_F(PartitionTest, ManyRecordsAreSplitAsFewAre)
{
    const SplitCase cases[] = {
        {"partitions", kPartitions, 100000, 50000, Range(1, 100000), Range(100001, 150000)},
        {"odds and evens", kOddsEvens, 0, 0, {}, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(Records(1, 120000), Records(120001, 150000));
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, c.Training, c.Validation, c.Method));
        const auto training = Ids("TrainingSet");
        const auto validation = Ids("TestingSet");
        if (c.Method == kOddsEvens) {
            ASSERT_EQ(training.size(), 75000u);
            for (std::size_t i = 0; i < training.size(); ++i)
                ASSERT_EQ(training[i], std::int64_t(2 * i + 1)) << i;
            ASSERT_EQ(validation.size(), 75000u);
            EXPECT_EQ(validation.back(), 150000);
        } else {
            EXPECT_EQ(training, c.TrainingIds);
            EXPECT_EQ(validation, c.ValidationIds);
        }
        std::filesystem::remove(m_path);
    }
}

// Record ids need not be 1, 2, 3 ...: ids far apart (looked up otherwise
// than ids close together) must move with their records all the same.
TEST_F(PartitionTest, RecordsMoveWithTheirIdsHoweverFarApart)
{
    const std::int64_t spacings[] = {1, 7, 1000000000000};
    for (const std::int64_t spacing : spacings) {
        SCOPED_TRACE(spacing);
        Make(Records(1, 7), Records(8, 10));
        {
            auto db = Open();
            // Through negative ids, so that no id is taken twice meanwhile.
            for (const char* table : {"TrainingSet", "TestingSet"}) {
                db.Exec(std::string("UPDATE ") + table + " SET row = -row");
                db.Exec(std::string("UPDATE ") + table + " SET row = -row * " + std::to_string(spacing));
            }
        }
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 4, 6, kPartitions));
        const auto scaled = [&](std::int64_t from, std::int64_t to) {
            auto ids = Range(from, to);
            for (auto& id : ids)
                id *= spacing;
            return ids;
        };
        EXPECT_EQ(scaled(1, 4), Ids("TrainingSet"));
        EXPECT_EQ(scaled(5, 10), Ids("TestingSet"));
        for (const char* table : {"TrainingSet", "TestingSet"}) {
            const auto ids = Ids(table);
            const auto x = Column(table, 0);
            ASSERT_EQ(ids.size(), x.size());
            for (std::size_t i = 0; i < ids.size(); ++i)
                EXPECT_EQ(double(ids[i] / spacing), x[i]) << table << " " << ids[i];
        }
        std::filesystem::remove(m_path);
    }
}

struct RefusalCase {
    const char* Name;
    long Training;
    long Validation;
    long Method;
    long Expected;
};

TEST_F(PartitionTest, RefusalsLeaveTheFileByteForByte)
{
    // Records 1-4 have response 5, records 5-8 response 6.
    std::vector<std::vector<double>> rows;
    for (int id = 1; id <= 8; ++id)
        rows.push_back({double(id), id <= 4 ? 5.0 : 6.0});
    const RefusalCase cases[] = {
        {"constant training response", 4, 4, kPartitions, kConstantResponse},
        {"one training record", 1, 7, kPartitions, kFailed},
        {"more than every record", 9, -1, kPartitions, kFailed},
        {"sizes that do not add up", 5, 5, kRandomShuffle, kFailed},
        {"negative validation", 8, -1, kPartitions, kFailed},
        {"unknown method", 4, 4, 3, kFailed},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(std::vector<std::vector<double>>(rows.begin(), rows.begin() + 6),
             std::vector<std::vector<double>>(rows.begin() + 6, rows.end()));
        const std::string before = Bytes();
        EXPECT_EQ(c.Expected, PartitionDataSets(m_path, c.Training, c.Validation, c.Method));
        EXPECT_TRUE(before == Bytes());
        std::filesystem::remove(m_path);
    }
}

TEST_F(PartitionTest, StopHalfWayLeavesTheFileByteForByte)
{
    for (int stopAt = 1; stopAt <= 5; ++stopAt) {
        SCOPED_TRACE(stopAt);
        Make(Records(1, 7), Records(8, 10));
        const std::string before = Bytes();
        int asked = 0;
        double lastProgress = 0.0;
        const long result = PartitionDataSets(
            m_path, 3, 7, kPartitions, 0, [&](double f) { lastProgress = f; }, [&] { return ++asked < stopAt; });
        EXPECT_EQ(kFailed, result);
        EXPECT_EQ(stopAt, asked);
        EXPECT_GT(lastProgress, 0.0);
        EXPECT_TRUE(before == Bytes());
        std::filesystem::remove(m_path);
    }
}

// Large runs have their new tables built in parts at once, in scratch files
// of the temporary folder (here one of the test's own).
class PartitionInPartsTest : public PartitionTest {
protected:
    void SetUp() override
    {
        PartitionTest::SetUp();
        m_scratch.emplace(m_dir / "scratch");
    }
    void TearDown() override
    {
        m_scratch.reset();
        PartitionTest::TearDown();
    }

    // Records 1 .. kRecords, the first kTraining training; x = id in the data
    // tables and 100 * id in their Backup twins (keyed by id like their
    // tables, or of the older unkeyed layout, which may hold an id twice).
    static constexpr int kRecords = 150000;
    static constexpr int kTraining = 120000;
    void MakeLarge(bool keyedBackups)
    {
        Make(Records(1, kTraining), Records(kTraining + 1, kRecords));
        auto db = Open();
        const char* row = keyedBackups ? "row INTEGER PRIMARY KEY" : "row INTEGER";
        for (const char* table : {"TrainingSet", "TestingSet"}) {
            const std::string backup = std::string(table) + "Backup";
            db.Exec("CREATE TABLE " + backup + " (d0 FLOAT, d1 FLOAT, " + row + ")");
            db.Exec("INSERT INTO " + backup + " SELECT d0 * 100, d1, row FROM " + table);
        }
        if (!keyedBackups) // a record the older layout holds twice: kept once
            db.Exec("INSERT INTO TestingSetBackup SELECT d0, d1, row FROM TestingSetBackup WHERE row = "
                    + std::to_string(kRecords));
    }

    // Every record of both sets and of their twins, with its own values.
    void ExpectEveryRecordInItsPlace(const std::vector<std::int64_t>& training,
                                     const std::vector<std::int64_t>& validation)
    {
        const std::pair<const char*, double> tables[] = {
            {"TrainingSet", 1}, {"TestingSet", 1}, {"TrainingSetBackup", 100}, {"TestingSetBackup", 100}};
        for (const auto& [table, scale] : tables) {
            SCOPED_TRACE(table);
            const auto ids = Ids(table);
            EXPECT_TRUE(ids == (std::string(table).rfind("Training", 0) == 0 ? training : validation));
            const auto x = Column(table, 0);
            const auto y = Column(table, 1);
            ASSERT_EQ(ids.size(), x.size());
            for (std::size_t i = 0; i < ids.size(); ++i) {
                ASSERT_EQ(double(ids[i]) * scale, x[i]) << ids[i];
                ASSERT_EQ(ids[i] % 3 == 2 ? 1.0 : 0.0, y[i]) << ids[i];
            }
        }
    }

    std::optional<ScratchFolder> m_scratch;
};

TEST_F(PartitionInPartsTest, EveryRecordAndItsBackupEndInTheirSetAndTheScratchGoes)
{
    struct Case {
        const char* Name;
        long Method;
        long Training;
        bool KeyedBackups;
    };
    const Case cases[] = {
        {"partitions, keyed backups", kPartitions, 100000, true},
        {"odds and evens, keyed backups", kOddsEvens, 0, true},
        {"partitions, older unkeyed backups", kPartitions, 130000, false},
        {"random shuffle, keyed backups", kRandomShuffle, 90000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeLarge(c.KeyedBackups);
        // The most the scratch files held at any question (the question
        // is asked while the parts are built and once they are).
        std::uintmax_t scratchDuring = 0;
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, c.Training, kRecords - c.Training, c.Method, 5, {}, [&] {
                      scratchDuring = std::max(scratchDuring, m_scratch->Bytes());
                      return true;
                  }));
        // Every record of the sets and their twins in the parts, at more
        // than 4 bytes a record (a failed part leaves empty tables).
        EXPECT_GT(scratchDuring, std::uintmax_t{4} * 2 * kRecords) << "not built in parts";
        datalib::workfile::SettleLeftovers(); // the scratch files go once the work has ended
        EXPECT_EQ(0u, m_scratch->Entries());
        std::vector<std::int64_t> training, validation;
        if (c.Method == kRandomShuffle) {
            training = Ids("TrainingSet");
            validation = Ids("TestingSet");
            ASSERT_EQ(std::size_t(c.Training), training.size());
            ASSERT_EQ(std::size_t(kRecords - c.Training), validation.size());
            std::vector<std::int64_t> all(training);
            all.insert(all.end(), validation.begin(), validation.end());
            std::sort(all.begin(), all.end());
            EXPECT_EQ(Range(1, kRecords), all);
        } else {
            for (std::int64_t id = 1; id <= kRecords; ++id) {
                const bool trains = c.Method == kOddsEvens ? id % 2 == 1 : id <= c.Training;
                (trains ? training : validation).push_back(id);
            }
        }
        ExpectEveryRecordInItsPlace(training, validation);
        std::filesystem::remove(m_path);
    }
}

// Without a temporary folder to build in, the new tables are built in the
// run file itself, to the same result.
TEST_F(PartitionInPartsTest, WithoutScratchTheRecordsEndInTheirSetAllTheSame)
{
    MakeLarge(true);
    ::setenv("TMPDIR", (m_dir / "missing").c_str(), 1);
    ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 100000, kRecords - 100000, kPartitions));
    ExpectEveryRecordInItsPlace(Range(1, 100000), Range(100001, kRecords));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));
}

TEST_F(PartitionInPartsTest, StopAtAnyStepLeavesTheFileByteForByteAndNoScratch)
{
    for (int stopAt = 1; stopAt <= 5; ++stopAt) {
        SCOPED_TRACE(stopAt);
        MakeLarge(true);
        const std::string before = Bytes();
        int asked = 0;
        EXPECT_EQ(kFailed,
                  PartitionDataSets(m_path, 100000, 50000, kRandomShuffle, 3, {}, [&] { return ++asked < stopAt; }));
        EXPECT_EQ(stopAt, asked);
        EXPECT_TRUE(before == Bytes());
        datalib::workfile::SettleLeftovers();
        EXPECT_EQ(0u, m_scratch->Entries());
        std::filesystem::remove(m_path);
    }
}

// The progress of a large partition, with the columns its phase goes
// through: the responses read first tell the first stretch of it (shares
// above 0 and within that stretch), then the writing the rest; the shares
// and the columns only climb, to the whole at the end, and the column past
// the last once the work is committed.
TEST_F(PartitionInPartsTest, ProgressClimbsFromTheFirstResponsesReadToTheEnd)
{
    MakeLarge(true);
    std::vector<double> shares;
    std::vector<long> positions;
    long phases = 0, count = 0;
    {
        const datalib::PhaseListening listening({[&](long columns, long) {
                                                     ++phases;
                                                     count = columns;
                                                 },
                                                 [&](long position) { positions.push_back(position); },
                                                 {}});
        ASSERT_EQ(kSuccess, PartitionDataSets(m_path, 100000, kRecords - 100000, kRandomShuffle, 5,
                                              [&](double share) { shares.push_back(share); }, {}));
    }
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "the progress went back";
    EXPECT_EQ(shares.back(), 1.0);
    // The reading of the responses takes the first 15 % of the progress.
    EXPECT_TRUE(std::any_of(shares.begin(), shares.end(), [](double s) { return s > 0.0 && s <= 0.15 + 1e-9; }))
        << "nothing was told while the responses were read";
    EXPECT_EQ(phases, 1);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << "a column went back";
    ASSERT_GE(positions.size(), 2u);
    EXPECT_EQ(positions[positions.size() - 2], count);
    EXPECT_EQ(positions.back(), count + 1);
    datalib::workfile::SettleLeftovers(); // the scratch files go once the work has ended
}

// The new tables written in parts: the progress is told on the calling
// thread as each range of records is written, in order, never ahead of the
// ranges written, once for each, to the whole.
TEST_F(PartitionInPartsTest, ThePartsTellEachRangeWrittenInOrderOnTheCallingThread)
{
    MakeLarge(true);
    auto db = Open();
    using workfile::ScratchParts;
    constexpr std::size_t kFiles = 3;
    constexpr std::size_t kRanges = kFiles * ScratchParts::kRangesPerPart;
    std::vector<std::int64_t> firsts;
    for (std::size_t k = 1; k < kRanges; ++k)
        firsts.push_back(1 + static_cast<std::int64_t>(kTraining * k / kRanges));
    std::atomic<std::size_t> rangesDone{0};
    const auto write = [&](runfile::SqliteDb& part, std::int64_t first, std::int64_t last) {
        part.Exec("INSERT INTO main.TrainingSet (d0, d1, row) SELECT d0, d1, row FROM "
                  + std::string(ScratchParts::kSource) + ".TrainingSet WHERE row BETWEEN " + std::to_string(first)
                  + " AND " + std::to_string(last) + " ORDER BY row");
        ++rangesDone;
    };
    struct Told {
        double Share;
        std::size_t Done;
        bool OnCaller;
    };
    std::vector<Told> told;
    const std::thread::id caller = std::this_thread::get_id();
    {
        ScratchParts scratch(db);
        ASSERT_TRUE(scratch.Attach(kFiles));
        ASSERT_TRUE(scratch.Build(m_path, {"TrainingSet"}, 2, firsts, write, {}, [&](double share) {
            told.push_back({share, rangesDone.load(), std::this_thread::get_id() == caller});
        }));
        db.Exec("CREATE TABLE Copied (d0 FLOAT, d1 FLOAT, row INTEGER PRIMARY KEY)");
        runfile::SqliteTransaction transaction(db);
        scratch.CopyInto("TrainingSet", "Copied");
        transaction.Commit();
    }
    ASSERT_EQ(kRanges, told.size());
    for (std::size_t k = 0; k < told.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(double(k + 1) / double(kRanges), told[k].Share) << "not one range more than the last";
        EXPECT_GE(told[k].Done, k + 1) << "told ahead of the ranges written";
        EXPECT_TRUE(told[k].OnCaller);
    }
    auto ids = db.Prepare("SELECT COUNT(*), MIN(row), MAX(row) FROM Copied");
    ASSERT_TRUE(ids.Step());
    EXPECT_EQ(kTraining, ids.GetInt64(0));
    EXPECT_EQ(1, ids.GetInt64(1));
    EXPECT_EQ(kTraining, ids.GetInt64(2));
    datalib::workfile::SettleLeftovers();
}

// Partition and Normalize of a large run: while the new tables are written
// in parts, and while the parts are copied into the run file, the progress
// climbs through the stretch of each, step by step with the ranges written
// and the parts copied, rather than sitting still until they all are.
TEST_F(PartitionInPartsTest, TheWritingOfTheNewTablesMovesTheProgressAsItGoes)
{
    struct Stretch {
        double From, To;
        long AtLeast; // shares told strictly inside
    };
    struct Case {
        const char* Name;
        Stretch Writing, Copying;
        std::function<long(const ProgressCallback&)> Run;
    };
    // Every range but the last of every part is told while they are
    // written, and every part but the last while each table is copied.
    const long writing = static_cast<long>(2 * (workfile::ScratchParts::kRangesPerPart - 1));
    const long copying = static_cast<long>(workfile::ScratchParts::Count() - 1);
    const Case cases[] = {
        {"partition", {0.15 + 0.85 / 6, 0.15 + 0.85 * 2 / 6, writing}, {0.15 + 0.85 * 2 / 6, 0.15 + 0.85 * 3 / 6, copying},
         [&](const ProgressCallback& progress) {
             return PartitionDataSets(m_path, 100000, kRecords - 100000, kRandomShuffle, 5, progress, {});
         }},
        {"normalize", {0.5, 0.7, writing}, {0.7, 1.0, copying},
         [&](const ProgressCallback& progress) {
             return NormalizeDataSets(progress, {}, m_path, normalization::kStandardize, false, 0.0, 1.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(Records(1, kTraining), Records(kTraining + 1, kRecords));
        std::vector<double> shares;
        ASSERT_EQ(kSuccess, c.Run([&](double share) { shares.push_back(share); }));
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << "the progress went back";
        const auto within = [&](const Stretch& s) {
            return std::count_if(shares.begin(), shares.end(),
                                 [&](double f) { return f > s.From + 1e-9 && f < s.To - 1e-9; });
        };
        EXPECT_GE(within(c.Writing), c.Writing.AtLeast) << "the writing of the parts sat still";
        EXPECT_GE(within(c.Copying), c.Copying.AtLeast) << "the copying of the parts sat still";
        datalib::workfile::SettleLeftovers();
        std::filesystem::remove(m_path);
    }
}

struct DefaultCase {
    long Total;
    long Variables;
    long Minority; // -1: regression-like
    long Training;
    long MiniBatch;
    long BatchSize;
};

TEST(DefaultPartitionSize, Table)
{
    const DefaultCase cases[] = {
        {0, 3, -1, 0, 0, 0},
        {1, 3, -1, 1, 0, 0},
        {30, 3, -1, 30, 0, 0}, // the validation set would hold 9
        {34, 3, -1, 24, 0, 0}, // 23.8 -> 24, 10 validate
        {100, 5, -1, 70, 0, 0},
        {25, 2, -1, 25, 0, 0},
        {1000, 10, -1, 700, 0, 0},
        {28571, 10, -1, 20000, 0, 0}, // 19999.7 -> 20000, at the threshold
        {30000, 10, -1, 21000, 1, 1000},
        {1000000, 19, -1, 700000, 1, 1000},
        {1000000, 99, -1, 700000, 1, 5000},
        {1000000, 999, -1, 700000, 1, 10000},
        {100, 5, 50, 70, 0, 0},
        {100, 5, 19, 100, 0, 0}, // too few of the smaller class to hold any back
        {100000, 5, 10, 100000, 1, 1000},
        {5, 1, 2, 5, 0, 0},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.Total << " records, " << c.Variables << " variables, minority " << c.Minority);
        long mini = -1, batch = -1;
        const long training = c.Minority < 0
                                  ? CalculateDefaultPartitionSizeFF(c.Total, c.Variables, mini, batch)
                                  : CalculateDefaultPartitionSizeCL(c.Total, c.Variables, c.Minority, mini, batch);
        EXPECT_EQ(c.Training, training);
        EXPECT_EQ(c.MiniBatch, mini);
        EXPECT_EQ(c.BatchSize, batch);
    }
}

} // namespace
