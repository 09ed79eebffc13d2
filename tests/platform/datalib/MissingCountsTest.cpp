#include "DataFileFixture.h"

#include "platform/core/runfile/MissingCounts.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/Records.h"
#include "platform/datalib/WorkFile.h"

#include <algorithm>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using datalibtest::DataFile;
using namespace datalib;

// Training records 1..6 and validation records 7, 8 of x0, x1 and y; the
// original data miss x0 in records 1, 3 and 7 (an empty cell) and x1 in
// records 2 and 5 ("?") and 8 ("NA"), as the new-run wizard writes them.
class MissingCountsTest : public DataFile {
protected:
    void MakeWithGaps()
    {
        Make({{10, 1, 0}, {20, 2, 1}, {30, 3, 0}, {40, 4, 1}, {50, 5, 0}, {60, 6, 1}}, {{70, 7, 0}, {80, 8, 1}});
        auto db = Open();
        runfile::SqliteTransaction t(db);
        runfile::CreateDataTable(db, runfile::DataTable::OriginalData, 3);
        db.Exec("INSERT INTO OriginalData SELECT * FROM TrainingSet UNION ALL SELECT * FROM TestingSet");
        db.Exec("UPDATE OriginalData SET d0 = NULL WHERE row IN (1, 3, 7)");
        db.Exec("UPDATE OriginalData SET d1 = NULL WHERE row IN (2, 5, 8)");
        db.Exec("DELETE FROM DataSetColumn");
        db.Exec("DELETE FROM MissingMappings");
        db.Exec("INSERT INTO DataSetColumn VALUES (NULL, 0, 'd0', 'x0', 0, NULL, 3, 0), "
                "(NULL, 1, 'd1', 'x1', 0, NULL, 3, 0), (NULL, 2, 'd2', 'y', 0, NULL, 0, 1)");
        db.Exec("INSERT INTO MissingMappings VALUES (NULL, 0, 3, '', 35, 1), (NULL, 1, 2, '?', 4.5, 1), "
                "(NULL, 1, 1, 'NA', 4.5, 1)");
        t.Commit();
    }

    // DataSetColumn's counts of x0 and x1, then MissingMappings' counts in
    // their order ("" of x0, "?" and "NA" of x1).
    std::vector<std::int64_t> Counts()
    {
        auto db = Open();
        std::vector<std::int64_t> counts;
        auto columns = db.Prepare("SELECT MissingCount FROM DataSetColumn WHERE IsResponse = 0 ORDER BY ColumnIndex");
        while (columns.Step())
            counts.push_back(columns.GetInt64(0));
        auto entries = db.Prepare("SELECT MissingCount FROM MissingMappings ORDER BY Id");
        while (entries.Step())
            counts.push_back(entries.GetInt64(0));
        return counts;
    }

    long Delete(const std::vector<long>& ids, long type = normalization::kNone, const ContinueCallback& goOn = {},
                const ProgressCallback& progress = {})
    {
        std::int64_t deleted = 0;
        return DeleteRecordsEx(m_path, ids, type, false, 0.0, 1.0, deleted, progress, goOn);
    }
};

TEST_F(MissingCountsTest, DeletedRecordsTakeTheirMissingValuesOutOfTheCounts)
{
    const struct {
        const char* Name;
        std::vector<long> Ids;
        long Type;
        long Result;
        std::vector<std::int64_t> Counts;
    } cases[] = {
        {"no missing value among them", {4, 6}, normalization::kNone, kSuccess, {3, 3, 3, 2, 1}},
        {"two of x0, training and validation", {1, 7}, normalization::kNone, kSuccess, {1, 3, 1, 2, 1}},
        {"every missing x1, of both texts", {2, 5, 8}, normalization::kNone, kSuccess, {3, 0, 3, 0, 0}},
        {"normalised again afterwards", {3, 7}, normalization::kUnitRange, kSuccess, {1, 3, 1, 2, 1}},
        // Refused: nothing changes, the counts included.
        {"a constant response left", {2, 4, 6}, normalization::kNone, kConstantResponse, {3, 3, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeWithGaps();
        EXPECT_EQ(Delete(c.Ids, c.Type), c.Result);
        EXPECT_EQ(Counts(), c.Counts);
        std::filesystem::remove(m_path);
    }
}

TEST_F(MissingCountsTest, ARecordMovedToTheOtherSetStillCounts)
{
    MakeWithGaps();
    // Record 1 (x0 missing) now validates, record 8 (x1 missing) trains.
    {
        auto db = Open();
        db.Exec("UPDATE TestingSet SET row = 100 WHERE row = 8");
        db.Exec("INSERT INTO TrainingSet SELECT * FROM TestingSet WHERE row = 100");
        db.Exec("DELETE FROM TestingSet WHERE row = 100");
        db.Exec("UPDATE TrainingSet SET row = 8 WHERE row = 100");
        db.Exec("INSERT INTO TestingSet SELECT * FROM TrainingSet WHERE row = 1");
        db.Exec("DELETE FROM TrainingSet WHERE row = 1");
    }
    ASSERT_EQ(Delete({4}), kSuccess);
    EXPECT_EQ(Counts(), (std::vector<std::int64_t>{3, 3, 3, 2, 1}));
}

// Stopped at any of its questions, the deletion changes nothing; the count
// of the missing values is told as its own phase, over the variables that
// have any.
TEST_F(MissingCountsTest, AStopAtAnyQuestionLeavesTheFileAsItWas)
{
    MakeWithGaps();
    int questions = 0;
    struct Told {
        long Code, Count, Last = -1;
    };
    std::vector<Told> told;
    {
        const PhaseListening listening({[&](long count, long code) {
                                            told.push_back({code, count});
                                        },
                                        [&](long position) {
                                            if (!told.empty())
                                                told.back().Last = position;
                                        },
                                        {}});
        ASSERT_EQ(Delete({1, 7}, normalization::kNone, [&] { return ++questions, true; }), kSuccess);
    }
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].Code, phase::kMissingCounts);
    EXPECT_EQ(told[0].Count, 2);
    EXPECT_EQ(told[0].Last, 2);
    EXPECT_EQ(told[1].Code, phase::kTransforming);
    ASSERT_GT(questions, 0);
    std::filesystem::remove(m_path);
    for (int k = 1; k <= questions; ++k) {
        SCOPED_TRACE(k);
        MakeWithGaps();
        const std::string before = Bytes();
        int asked = 0;
        EXPECT_EQ(Delete({1, 7}, normalization::kNone, [&] { return ++asked < k; }), kFailed);
        EXPECT_TRUE(before == Bytes()) << "a stopped deletion changed the file";
        std::filesystem::remove(m_path);
    }
}

// The file keeps no text per missing cell: a variable's new count is shared
// among its texts as their old counts were.
TEST(MissingCountShare, KeepsTheTotalAndTheProportions)
{
    const struct {
        std::vector<std::int64_t> Before;
        std::int64_t Total;
        std::vector<std::int64_t> After;
    } cases[] = {
        {{6}, 1, {1}},
        {{2, 1}, 3, {2, 1}},
        {{2, 1}, 0, {0, 0}},
        {{4, 4}, 3, {2, 1}},       // a tie: the earlier text first
        {{1, 9}, 5, {1, 4}},       // 0.5 and 4.5: the earlier text takes the one left
        {{0, 0}, 2, {2, 0}},       // no old counts: the first text takes it
        {{3, 0, 1}, 2, {2, 0, 0}}, // 1.5, 0, 0.5
        {{}, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Before) + " -> " + std::to_string(c.Total));
        EXPECT_EQ(runfile::ShareMissingCount(c.Before, c.Total), c.After);
    }
}

} // namespace

namespace {

// A run large enough for its original data to be read in parts at once:
// x0 misses its value in every 7th record, x1 in every 11th.
class LargeMissingCountsTest : public MissingCountsTest {
protected:
    static constexpr int kTraining = 120000, kValidation = 30000;
    void MakeLarge()
    {
        std::vector<std::vector<double>> training, validation;
        for (int r = 1; r <= kTraining + kValidation; ++r)
            (r <= kTraining ? training : validation).push_back({double(r), double(r % 13), double(r % 2)});
        Make(training, validation);
        auto db = Open();
        runfile::SqliteTransaction t(db);
        runfile::CreateDataTable(db, runfile::DataTable::OriginalData, 3);
        db.Exec("INSERT INTO OriginalData SELECT * FROM TrainingSet UNION ALL SELECT * FROM TestingSet");
        db.Exec("UPDATE OriginalData SET d0 = NULL WHERE row % 7 = 0");
        db.Exec("UPDATE OriginalData SET d1 = NULL WHERE row % 11 = 0");
        db.Exec("DELETE FROM MissingMappings");
        db.Exec("DELETE FROM DataSetColumn");
        db.Exec("INSERT INTO MissingMappings VALUES (NULL, 0, 0, '?', 0, 1), (NULL, 1, 0, '?', 0, 1)");
        t.Commit();
    }
    // Records up to `last` that are multiples of `every`, but those of `gone`.
    static std::int64_t Multiples(int every, int last, const std::vector<long>& gone = {})
    {
        std::int64_t n = last / every;
        for (const long id : gone)
            n -= id <= last && id % every == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(LargeMissingCountsTest, ReadInPartsTheCountsAreThoseOfTheRecordsLeft)
{
    MakeLarge();
    const std::vector<long> gone = {7, 11, 77, 5, kTraining + 7};
    std::vector<double> shares;
    ASSERT_EQ(Delete(gone, normalization::kNone, {}, [&](double share) { shares.push_back(share); }), kSuccess);
    const int all = kTraining + kValidation;
    EXPECT_EQ(Counts(), (std::vector<std::int64_t>{Multiples(7, all, gone), Multiples(11, all, gone)}));
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));

    // The validation set set aside as Delete Validation Set does: the
    // original records read first, the counts written after.
    {
        auto db = Open();
        runfile::SqliteTransaction t(db);
        runfile::MissingCells cells;
        ASSERT_TRUE(ReadMissingValues(db, cells, {}, {}));
        workfile::SetAside(db, workfile::kValidation);
        runfile::WriteMissingCounts(db, cells);
        t.Commit();
    }
    EXPECT_EQ(Counts(), (std::vector<std::int64_t>{Multiples(7, kTraining, gone), Multiples(11, kTraining, gone)}));
}

TEST_F(LargeMissingCountsTest, AStopWhileThePartsAreReadChangesNothing)
{
    MakeLarge();
    const std::string before = Bytes();
    int asked = 0;
    EXPECT_EQ(Delete({3, 4}, normalization::kNone, [&] { return ++asked < 3; }), kFailed);
    EXPECT_TRUE(before == Bytes());
}

} // namespace
