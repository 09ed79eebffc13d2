#include "platform/datalib/Normalize.h"
#include "platform/datalib/Partition.h"
#include "platform/datalib/WorkFile.h"

#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"
#include "support/ScratchFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using runfile::SqliteDb;
namespace norm = datalib::normalization;

namespace {

// Training records 1..5 and validation records 6..7 of two inputs and a
// response: d0 1..5 (6 and missing in validation), d1 constant 10 in the
// training records, the response 0/1.
class NormalizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.File("run.gep");
        runfile::CreateEmptyRunFile(path);
        db.Open(path, SqliteDb::Mode::ReadWrite);
        runfile::CreateDataTable(db, runfile::DataTable::Training, 3);
        runfile::CreateDataTable(db, runfile::DataTable::Testing, 3);
        // The empty twins a new run file has.
        db.Exec("CREATE TABLE TrainingSetBackup (d0 FLOAT, d1 FLOAT, d2 FLOAT, row INTEGER)");
        db.Exec("CREATE TABLE TestingSetBackup (d0 FLOAT, d1 FLOAT, d2 FLOAT, row INTEGER)");
        Insert("TrainingSet", 1, 1, 10, 0);
        Insert("TrainingSet", 2, 2, 10, 1);
        Insert("TrainingSet", 3, 3, 10, 0);
        Insert("TrainingSet", 4, 4, 10, 1);
        Insert("TrainingSet", 5, 5, 10, 1);
        Insert("TestingSet", 6, 6, 10, 1);
        Insert("TestingSet", 7, std::nullopt, 20, 0);
    }

    void Insert(const std::string& table, long row, std::optional<double> d0, double d1, double y)
    {
        auto s = db.Prepare("INSERT INTO " + table + " (d0, d1, d2, row) VALUES (?, ?, ?, ?)");
        if (d0)
            s.Bind(1, *d0);
        else
            s.BindNull(1);
        s.Bind(2, d1).Bind(3, y).Bind(4, row).Run();
    }

    // NaN for a missing cell.
    double Cell(const std::string& table, long row, int column)
    {
        auto s = db.Prepare("SELECT d" + std::to_string(column) + " FROM " + table + " WHERE row = ?");
        s.Bind(1, row);
        if (!s.Step())
            ADD_FAILURE() << "no record " << row << " in " << table;
        return s.IsNull(0) ? std::nan("") : s.GetDouble(0);
    }

    long Count(const std::string& table)
    {
        auto s = db.Prepare("SELECT COUNT(*) FROM " + table);
        s.Step();
        return static_cast<long>(s.GetInt64(0));
    }

    // Every row of the data tables and their backups, as text (each value
    // exactly).
    std::string Dump() { return Dump(db); }
    static std::string Dump(SqliteDb& db)
    {
        std::string text;
        for (const char* table : {"TrainingSet", "TestingSet", "TrainingSetBackup", "TestingSetBackup"}) {
            text += std::string(table) + ":";
            if (!db.TableExists(table)) {
                text += "absent\n";
                continue;
            }
            auto s =
                db.Prepare(std::string("SELECT quote(d0), quote(d1), quote(d2), row FROM ") + table + " ORDER BY row");
            while (s.Step())
                text += s.GetText(0) + "," + s.GetText(1) + "," + s.GetText(2) + "," + s.GetText(3) + ";";
            text += "\n";
        }
        return text;
    }

    long Run(long type, bool includeResponse = false, double lo = -1, double hi = 1,
             const datalib::ContinueCallback& goOn = {}, const datalib::ProgressCallback& progress = {})
    {
        return datalib::NormalizeDataSets(progress, goOn, db, type, includeResponse, lo, hi);
    }

    TempDir dir;
    std::string path;
    SqliteDb db;
};

struct ScaleCase {
    long Type;
    bool IncludeResponse;
    long Row;
    int Column;
    double Expected; // NaN: missing
    const char* Why;
};

TEST_F(NormalizeTest, EachTypeScalesWithTheTrainingStatistics)
{
    const double sd = std::sqrt(10.0 / 4.0); // sample deviation of 1..5
    const ScaleCase cases[] = {
        {norm::kStandardize, false, 1, 0, (1 - 3) / sd, "standardised with mean 3"},
        {norm::kStandardize, false, 6, 0, (6 - 3) / sd, "validation scaled by the training statistics"},
        {norm::kStandardize, false, 3, 1, 0.0, "a constant column becomes 0"},
        {norm::kStandardize, false, 7, 1, 0.0, "also where the validation value differs"},
        {norm::kStandardize, false, 7, 0, std::nan(""), "a missing cell stays missing"},
        {norm::kStandardize, false, 2, 2, 1.0, "the response is left alone"},
        {norm::kUnitRange, false, 1, 0, 0.0, "minimum onto 0"},
        {norm::kUnitRange, false, 5, 0, 1.0, "maximum onto 1"},
        {norm::kUnitRange, false, 6, 0, 1.25, "beyond the training range"},
        {norm::kUnitRange, false, 4, 1, 0.0, "constant column"},
        {norm::kMinMax, false, 3, 0, 0.0, "middle of -1..1"},
        {norm::kMinMax, false, 6, 0, 1.5, "beyond the training range"},
        {norm::kMinMax, false, 1, 1, -1.0, "a constant column takes the new minimum"},
        {norm::kMinMax, false, 1, 2, 0.0, "response kept"},
        {norm::kMinMax, true, 1, 2, -1.0, "response scaled too"},
        {norm::kMinMax, true, 6, 2, 1.0, "validation response scaled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        ASSERT_EQ(Run(c.Type, c.IncludeResponse), datalib::kSuccess);
        const std::string table = c.Row <= 5 ? "TrainingSet" : "TestingSet";
        const double value = Cell(table, c.Row, c.Column);
        if (std::isnan(c.Expected))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_NEAR(value, c.Expected, 1e-12);
        ASSERT_EQ(Run(norm::kNone, c.IncludeResponse), datalib::kSuccess);
    }
}

TEST_F(NormalizeTest, NormalisingTwiceStartsFromTheUnnormalisedDataAndNoneRestoresThem)
{
    const std::string before = Dump();
    ASSERT_EQ(Run(norm::kStandardize, true), datalib::kSuccess);
    ASSERT_EQ(Run(norm::kUnitRange, true), datalib::kSuccess);
    EXPECT_DOUBLE_EQ(Cell("TrainingSet", 2, 0), 0.25); // (2 - 1) / 4, not from the standardised value
    ASSERT_EQ(Run(norm::kNone, true), datalib::kSuccess);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Count("TrainingSetBackup"), 0);
    // Restoring data never normalised changes nothing.
    ASSERT_EQ(Run(norm::kNone, true), datalib::kSuccess);
    EXPECT_EQ(Dump(), before);
}

TEST_F(NormalizeTest, DeletedRecordsNeverComeBackAndTheStatisticsUseTheRecordsPresent)
{
    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    db.Exec("DELETE FROM TrainingSet WHERE row = 5");
    db.Exec("DELETE FROM TestingSet WHERE row = 7");
    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    EXPECT_EQ(Count("TrainingSet"), 4);
    EXPECT_DOUBLE_EQ(Cell("TrainingSet", 4, 0), 1.0); // 1..4 now
    EXPECT_DOUBLE_EQ(Cell("TestingSet", 6, 0), 5.0 / 3.0);
    EXPECT_EQ(Count("TrainingSetBackup") + Count("TestingSetBackup"), 5);
    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    EXPECT_EQ(Count("TrainingSet"), 4);
    EXPECT_EQ(Count("TestingSet"), 1);
    EXPECT_DOUBLE_EQ(Cell("TrainingSet", 4, 0), 4.0);
    EXPECT_DOUBLE_EQ(Cell("TestingSet", 6, 0), 6.0);
}

TEST_F(NormalizeTest, ARecordMovedBetweenTheSetsKeepsItsUnnormalisedValues)
{
    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    db.Exec("INSERT INTO TrainingSet SELECT * FROM TestingSet WHERE row = 6; DELETE FROM TestingSet WHERE row = 6");
    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    EXPECT_DOUBLE_EQ(Cell("TrainingSet", 6, 0), 6.0);
}

TEST_F(NormalizeTest, RecordsMovedAddedOrDeletedAfterNormalisingAreNormalisedFromTheirOwnValues)
{
    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    // As a partition leaves them: backups not keyed by record, record 6
    // moved to the training set with its backup row left in the other twin.
    db.Exec("CREATE TABLE PlainBackup (d0 FLOAT, d1 FLOAT, d2 FLOAT, row INTEGER);"
            "INSERT INTO PlainBackup SELECT d0, d1, d2, row FROM TrainingSetBackup ORDER BY row;"
            "DROP TABLE TrainingSetBackup; ALTER TABLE PlainBackup RENAME TO TrainingSetBackup;"
            "INSERT INTO TrainingSet SELECT * FROM TestingSet WHERE row = 6; DELETE FROM TestingSet WHERE row = 6");
    // A record added since, un-normalised, and one deleted.
    Insert("TrainingSet", 8, 9, 10, 1);
    db.Exec("DELETE FROM TrainingSet WHERE row = 2");

    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    struct Case {
        long Row;
        double Expected;
    };
    // Training d0 now 1, 3, 4, 5, 6, 9: range 1..9.
    for (const Case& c : {Case{1, 0.0}, Case{3, 0.25}, Case{6, 0.625}, Case{8, 1.0}}) {
        SCOPED_TRACE(c.Row);
        EXPECT_DOUBLE_EQ(Cell("TrainingSet", c.Row, 0), c.Expected);
    }
    EXPECT_TRUE(std::isnan(Cell("TestingSet", 7, 0)));
    EXPECT_EQ(Count("TrainingSetBackup"), 6);
    EXPECT_EQ(Count("TestingSetBackup"), 1);

    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{6, 6}, Case{8, 9}}) {
        SCOPED_TRACE(c.Row);
        EXPECT_DOUBLE_EQ(Cell("TrainingSet", c.Row, 0), c.Expected);
    }
    EXPECT_EQ(Count("TrainingSet"), 6);
    EXPECT_EQ(Count("TrainingSetBackup") + Count("TestingSetBackup"), 0);
}

TEST_F(NormalizeTest, RecordsSwappedBetweenTheSetsAreFoundThoughBothSetsKeepTheirSize)
{
    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    // Record 5 goes to the validation set and record 6 to the training set:
    // each twin still holds as many records as its table, not the same ones.
    db.Exec("INSERT INTO TestingSet SELECT * FROM TrainingSet WHERE row = 5; DELETE FROM TrainingSet WHERE row = 5;"
            "INSERT INTO TrainingSet SELECT * FROM TestingSet WHERE row = 6; DELETE FROM TestingSet WHERE row = 6");
    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    struct Case {
        const char* Table;
        long Row;
        double Normalised; // training d0 now 1, 2, 3, 4, 6
        double Plain;
    };
    const Case cases[] = {{"TrainingSet", 1, 0.0, 1}, {"TrainingSet", 6, 1.0, 6}, {"TestingSet", 5, 0.8, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        EXPECT_NEAR(Cell(c.Table, c.Row, 0), c.Normalised, 1e-12);
    }
    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Row);
        EXPECT_EQ(Cell(c.Table, c.Row, 0), c.Plain);
    }
}

// True when the table's records are keyed by their id.
bool KeyedByRow(SqliteDb& db, const char* table)
{
    auto s = db.Prepare("SELECT pk FROM pragma_table_info(?) WHERE name = 'row'");
    s.Bind(1, std::string(table));
    return s.Step() && s.GetInt64(0) == 1;
}

TEST_F(NormalizeTest, APartitionOfNormalisedDataKeepsKeyedTwinsThatTheNextNormalisationReads)
{
    ASSERT_EQ(Run(norm::kStandardize), datalib::kSuccess);
    ASSERT_EQ(datalib::PartitionDataSets(path, 3, 4, datalib::kPartitions), datalib::kSuccess);
    for (const char* twin : {"TrainingSetBackup", "TestingSetBackup"}) {
        SCOPED_TRACE(twin);
        EXPECT_TRUE(KeyedByRow(db, twin));
    }
    EXPECT_EQ(Count("TrainingSetBackup"), 3);
    EXPECT_EQ(Cell("TestingSetBackup", 4, 0), 4.0); // moved with its un-normalised values

    // A stop at any question leaves the partitioned file as it is.
    const std::string partitioned = Dump();
    long result = datalib::kFailed;
    for (int stopAt = 1; result != datalib::kSuccess && stopAt < 100; ++stopAt) {
        int asked = 0;
        result = Run(norm::kMinMax, false, -1, 1, [&] { return ++asked < stopAt; });
        if (result != datalib::kSuccess) {
            EXPECT_EQ(Dump(), partitioned) << "stopped at question " << stopAt;
        }
    }
    ASSERT_EQ(result, datalib::kSuccess);

    struct Case {
        long Row;
        double D0; // training d0 now 1..3: onto -1..1
    };
    for (const Case c : {Case{1, -1}, Case{2, 0}, Case{3, 1}, Case{4, 2}, Case{6, 4}}) {
        SCOPED_TRACE(c.Row);
        EXPECT_NEAR(Cell(c.Row <= 3 ? "TrainingSet" : "TestingSet", c.Row, 0), c.D0, 1e-12);
    }
    EXPECT_TRUE(std::isnan(Cell("TestingSet", 7, 0)));

    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    for (long row = 1; row <= 6; ++row) {
        SCOPED_TRACE(row);
        const char* table = row <= 3 ? "TrainingSet" : "TestingSet";
        EXPECT_EQ(Cell(table, row, 0), double(row));
        EXPECT_EQ(Cell(table, row, 1), 10.0);
    }
    EXPECT_EQ(Cell("TestingSet", 7, 1), 20.0);
    EXPECT_EQ(Count("TrainingSetBackup") + Count("TestingSetBackup"), 0);
}

// Enough training records for the statistics to be read in parts by
// connections of their own.
TEST_F(NormalizeTest, TheStatisticsOfManyRecordsMatchATwoPassComputation)
{
    constexpr long kRecords = 150000;
    db.Exec("DELETE FROM TrainingSet; DELETE FROM TestingSet");
    {
        auto insert = db.Prepare("INSERT INTO TrainingSet (d0, d1, d2, row) VALUES (?, ?, ?, ?)");
        db.Exec("BEGIN");
        for (long row = 1; row <= kRecords; ++row) {
            insert.Reset();
            // d0 a skewed spread with a large offset, drifting with the
            // record id (the parts read apart differ); d1 missing in every
            // tenth record.
            insert.Bind(1, 1e6 + 0.01 * double(row) + 0.001 * double(row % 977) * double(row % 13));
            if (row % 10 == 0)
                insert.BindNull(2);
            else
                insert.Bind(2, double(row % 101) - 50.0 - 1e-4 * double(row));
            insert.Bind(3, double(row % 2)).Bind(4, row).Run();
        }
        db.Exec("COMMIT");
    }
    // Two passes: the mean first, then the squared deviations from it.
    std::vector<double> mean(2, 0.0), m2(2, 0.0), low(2, 1e300), high(2, -1e300);
    std::vector<long> n(2, 0);
    for (int pass = 0; pass < 2; ++pass) {
        auto s = db.Prepare("SELECT d0, d1 FROM TrainingSet");
        while (s.Step()) {
            for (int c = 0; c < 2; ++c) {
                if (s.IsNull(c))
                    continue;
                const double x = s.GetDouble(c);
                if (pass == 0) {
                    mean[c] += x;
                    ++n[c];
                    low[c] = std::min(low[c], x);
                    high[c] = std::max(high[c], x);
                } else {
                    m2[c] += (x - mean[c]) * (x - mean[c]);
                }
            }
        }
        if (pass == 0) {
            for (int c = 0; c < 2; ++c)
                mean[c] /= double(n[c]);
        }
    }
    const std::vector<long> rows = {1, 977 * 13 + 5, 70001, kRecords - 1};
    const auto original = [&](long row, int column) { return Cell("TrainingSet", row, column); };
    std::vector<std::vector<double>> plain;
    for (long row : rows)
        plain.push_back({original(row, 0), original(row, 1)});

    ASSERT_EQ(Run(norm::kStandardize), datalib::kSuccess);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        for (int c = 0; c < 2; ++c) {
            const double sd = std::sqrt(m2[c] / double(n[c] - 1));
            EXPECT_NEAR(Cell("TrainingSet", rows[i], c), (plain[i][c] - mean[c]) / sd, 1e-9);
        }
    }
    ASSERT_EQ(Run(norm::kMinMax, false, -1, 1), datalib::kSuccess);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(Cell("TrainingSet", rows[i], c), (plain[i][c] - low[c]) * 2 / (high[c] - low[c]) - 1, 1e-12);
    }

    // One record deleted and one added since: as many records as the
    // backup holds, not the same ones. Undoing gives back the record added
    // as it is, and never the one deleted.
    db.Exec("DELETE FROM TrainingSet WHERE row = 77777");
    Insert("TrainingSet", 200000, 7, 8, 1);
    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    EXPECT_EQ(Count("TrainingSet"), kRecords);
    EXPECT_EQ(Cell("TrainingSet", 200000, 0), 7.0);
    EXPECT_EQ(Cell("TrainingSet", rows[2], 0), plain[2][0]);
    EXPECT_EQ(Count("TrainingSet WHERE row = 77777"), 0);
    ASSERT_EQ(Run(norm::kMinMax, false, -1, 1), datalib::kSuccess);

    // A stop once the statistics are being read (past the first fifth of
    // the progress, before the half) leaves the file as it was.
    const std::string normalised = Dump();
    double reached = 0;
    EXPECT_EQ(Run(
                  norm::kUnitRange, false, 0, 1, [&] { return reached <= 0.2; }, [&](double f) { reached = f; }),
              datalib::kFailed);
    EXPECT_GT(reached, 0.2);
    EXPECT_LT(reached, 0.5);
    EXPECT_EQ(Dump(), normalised);
}

TEST_F(NormalizeTest, ATableAViewReadsIsNormalisedInPlaceOfTheView)
{
    db.Exec("CREATE VIEW TrainingInputs AS SELECT d0, row FROM TrainingSet");
    const std::string before = Dump();
    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    auto s = db.Prepare("SELECT d0 FROM TrainingInputs WHERE row = 3");
    ASSERT_TRUE(s.Step());
    EXPECT_DOUBLE_EQ(s.GetDouble(0), 0.5); // the view reads the normalised table, not the backup
    s.Reset();
    ASSERT_EQ(Run(norm::kStandardize), datalib::kSuccess);
    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    EXPECT_EQ(Dump(), before);
    ASSERT_TRUE(s.Step());
    EXPECT_DOUBLE_EQ(s.GetDouble(0), 3.0);
}

TEST_F(NormalizeTest, AStopAtAnyPointOfARenormalisationLeavesTheFileAsItWas)
{
    struct Step {
        long From;
        long To;
    };
    for (const Step step : {Step{norm::kNone, norm::kStandardize}, Step{norm::kUnitRange, norm::kMinMax},
                            Step{norm::kMinMax, norm::kNone}}) {
        SCOPED_TRACE(step.To);
        ASSERT_EQ(Run(step.From), datalib::kSuccess);
        const std::string before = Dump();
        // Stops at the first question, then the second, ... until the
        // operation runs through.
        long result = datalib::kFailed;
        for (int stopAt = 1; result != datalib::kSuccess && stopAt < 100; ++stopAt) {
            int asked = 0;
            result = Run(step.To, false, -1, 1, [&] { return ++asked < stopAt; });
            if (result != datalib::kSuccess) {
                EXPECT_EQ(Dump(), before) << "stopped at question " << stopAt;
            }
        }
        EXPECT_EQ(result, datalib::kSuccess);
    }
}

TEST_F(NormalizeTest, AStopOrARefusalLeavesTheFileAsItWas)
{
    const std::string plain = Dump();
    int asked = 0;
    EXPECT_EQ(Run(norm::kStandardize, false, 0, 1, [&] { return ++asked < 2; }), datalib::kFailed);
    EXPECT_GE(asked, 2);
    EXPECT_EQ(Dump(), plain);

    ASSERT_EQ(Run(norm::kMinMax), datalib::kSuccess);
    const std::string normalised = Dump();
    asked = 0;
    EXPECT_EQ(Run(norm::kNone, false, 0, 1, [&] { return ++asked < 2; }), datalib::kFailed);
    EXPECT_EQ(Dump(), normalised);

    struct Bad {
        long Type;
        double Lo, Hi;
    };
    for (const Bad b : {Bad{4, 0, 1}, Bad{-1, 0, 1}, Bad{norm::kMinMax, 5, 5}, Bad{norm::kMinMax, 6, 5}}) {
        SCOPED_TRACE(b.Type);
        EXPECT_EQ(Run(b.Type, false, b.Lo, b.Hi), datalib::kFailed);
        EXPECT_EQ(Dump(), normalised);
    }
}

TEST_F(NormalizeTest, ProgressRisesToTheEndAndThePathFormWorksOnTheFile)
{
    std::vector<double> seen;
    db.Close();
    EXPECT_EQ(datalib::NormalizeDataSets([&](double f) { seen.push_back(f); }, {}, path, norm::kUnitRange, false, 0, 1),
              datalib::kSuccess);
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1], seen[i]);
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    db.Open(path, SqliteDb::Mode::ReadWrite);
    EXPECT_DOUBLE_EQ(Cell("TrainingSet", 3, 0), 0.5);
    EXPECT_EQ(datalib::NormalizeDataSets({}, {}, dir.File("missing.gep"), norm::kUnitRange, false, 0, 1),
              datalib::kFailed);
}

TEST_F(NormalizeTest, MissingTwinsAreMadeAndAStopTakesThemBack)
{
    db.Exec("DROP TABLE TrainingSetBackup; DROP TABLE TestingSetBackup");
    const std::string plain = Dump();
    EXPECT_EQ(Run(norm::kUnitRange, false, 0, 1, [] { return false; }), datalib::kFailed);
    EXPECT_EQ(Dump(), plain);
    ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
    EXPECT_EQ(Count("TrainingSetBackup"), 5);
    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    EXPECT_DOUBLE_EQ(Cell("TrainingSet", 5, 0), 5.0);
}

TEST_F(NormalizeTest, AFileWithoutTrainingDataIsRefused)
{
    db.Exec("DROP TABLE TrainingSet");
    EXPECT_EQ(Run(norm::kUnitRange), datalib::kFailed);
}

// Large runs have their new tables built in parts at once, in scratch files
// of the temporary folder (here one of the test's own).
class NormalizeInPartsTest : public NormalizeTest {
protected:
    void SetUp() override
    {
        NormalizeTest::SetUp();
        scratch.emplace(dir.Path() / "scratch");
        MakeLarge();
    }
    void TearDown() override
    {
        scratch.reset();
        NormalizeTest::TearDown();
    }

    // Training records 1 .. kTraining, validation records up to kRecords:
    // d0 spread over a large offset, d1 missing in every seventh record, the
    // response 0/1.
    static constexpr long kRecords = 150000;
    static constexpr long kTraining = 120000;
    void MakeLarge()
    {
        db.Exec("DELETE FROM TrainingSet; DELETE FROM TestingSet");
        db.Exec("BEGIN");
        auto training = db.Prepare("INSERT INTO TrainingSet (d0, d1, d2, row) VALUES (?, ?, ?, ?)");
        auto validation = db.Prepare("INSERT INTO TestingSet (d0, d1, d2, row) VALUES (?, ?, ?, ?)");
        for (long row = 1; row <= kRecords; ++row) {
            auto& insert = row <= kTraining ? training : validation;
            insert.Reset();
            insert.Bind(1, 1e5 + 0.37 * double(row % 1013) - 1e-3 * double(row));
            if (row % 7 == 0)
                insert.BindNull(2);
            else
                insert.Bind(2, double(row % 89) / 3.0);
            insert.Bind(3, double(row % 2)).Bind(4, row).Run();
        }
        db.Exec("COMMIT");
    }

    std::string Bytes() const
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::optional<ScratchFolder> scratch;
};

// The same steps on a copy of the run without a temporary folder to build in
// (every table then written by the run file's connection) give the same
// values, bit for bit.
TEST_F(NormalizeInPartsTest, PartsGiveTheValuesTheRunFileItselfGives)
{
    // Without twins at first: they are made with the first normalisation.
    db.Exec("DROP TABLE TrainingSetBackup; DROP TABLE TestingSetBackup");
    const std::string plainPath = dir.File("plain.gep");
    std::filesystem::copy_file(path, plainPath);
    SqliteDb plain(plainPath, SqliteDb::Mode::ReadWrite);
    struct Step {
        const char* Name;
        long Type; // -1: a random shuffle of the records
        double Lo, Hi;
    };
    const Step steps[] = {
        {"standardise", norm::kStandardize, 0, 1},
        {"min/max from the twins", norm::kMinMax, -1, 1},
        {"random shuffle", -1, 0, 0},
        {"onto 0..1 after the shuffle", norm::kUnitRange, 0, 1},
        {"min/max again", norm::kMinMax, -3, 5},
        {"undone", norm::kNone, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.Type < 0) {
            ASSERT_EQ(datalib::PartitionDataSets(path, 100000, kRecords - 100000, datalib::kRandomShuffle, 3),
                      datalib::kSuccess);
            ASSERT_EQ(datalib::PartitionDataSets(plainPath, 100000, kRecords - 100000, datalib::kRandomShuffle, 3),
                      datalib::kSuccess);
        } else {
            std::uintmax_t scratchDuring = 0;
            double reached = 0;
            ASSERT_EQ(Run(
                          step.Type, false, step.Lo, step.Hi,
                          [&] {
                              if (reached >= 0.5) // the statistics are read, the parts built
                                  scratchDuring = std::max(scratchDuring, scratch->Bytes());
                              return true;
                          },
                          [&](double f) { reached = f; }),
                      datalib::kSuccess);
            if (step.Type != norm::kNone) { // every record in the parts, at more than 8 bytes each
                EXPECT_GT(scratchDuring, std::uintmax_t{8} * kRecords) << "not built in parts";
            }
            const char* missing = "/nonexistent-scratch-folder";
            ::setenv("TMPDIR", missing, 1);
            EXPECT_EQ(datalib::NormalizeDataSets({}, {}, plain, step.Type, false, step.Lo, step.Hi), datalib::kSuccess);
            ::setenv("TMPDIR", scratch->Path().c_str(), 1);
        }
        datalib::workfile::SettleLeftovers(); // the scratch files go once the work has ended
        EXPECT_EQ(scratch->Entries(), 0u);
        ASSERT_TRUE(Dump() == Dump(plain));
    }
    // Undone: each record has its own values again, wherever it went.
    for (const long row : {5L, 77777L, kRecords}) {
        SCOPED_TRACE(row);
        auto s =
            db.Prepare("SELECT d0 FROM TrainingSet WHERE row = ?1 UNION ALL SELECT d0 FROM TestingSet WHERE row = ?1");
        s.Bind(1, row);
        ASSERT_TRUE(s.Step());
        EXPECT_EQ(s.GetDouble(0), 1e5 + 0.37 * double(row % 1013) - 1e-3 * double(row));
    }
}

// A stop leaves the records as they were; the file byte for byte where it
// had no free pages (pages taken from the free list are not journaled, so
// those a stopped operation wrote on stay written, though still free).
// Normalising a large run again: the progress only climbs, whether the sets
// are as the last normalisation left them or records moved between them
// since (those are taken in and every backup counted again).
TEST_F(NormalizeInPartsTest, ProgressNeverGoesBackWhenMovedRecordsAreCountedAgain)
{
    struct Case {
        const char* Name;
        const char* Change;
    };
    const Case cases[] = {
        {"as left", ""},
        {"records moved both ways",
         "INSERT INTO TrainingSet SELECT * FROM TestingSet WHERE row BETWEEN 130000 AND 130009;"
         "DELETE FROM TestingSet WHERE row BETWEEN 130000 AND 130009;"
         "INSERT INTO TestingSet SELECT * FROM TrainingSet WHERE row BETWEEN 5 AND 7;"
         "DELETE FROM TrainingSet WHERE row BETWEEN 5 AND 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Run(norm::kUnitRange), datalib::kSuccess);
        if (*c.Change != '\0')
            db.Exec(c.Change);
        std::vector<double> seen;
        ASSERT_EQ(Run(norm::kStandardize, false, 0, 1, {}, [&](double f) { seen.push_back(f); }), datalib::kSuccess);
        ASSERT_FALSE(seen.empty());
        for (std::size_t i = 1; i < seen.size(); ++i)
            ASSERT_LE(seen[i - 1], seen[i]) << "the progress went back at call " << i;
        EXPECT_DOUBLE_EQ(seen.back(), 1.0);
        datalib::workfile::SettleLeftovers();
    }
}

TEST_F(NormalizeInPartsTest, AStopOnceThePartsAreBuiltLeavesTheFileAsItWasAndNoScratch)
{
    for (const long from : {norm::kNone, norm::kUnitRange}) {
        SCOPED_TRACE(from);
        ASSERT_EQ(Run(from), datalib::kSuccess);
        const std::string before = Bytes();
        const std::string records = Dump();
        const bool noFreePages = Count("pragma_freelist_count WHERE freelist_count = 0") == 1;
        EXPECT_TRUE(noFreePages || from != norm::kNone);
        // Stops at the first question once the statistics are read (the
        // parts then being built: SQLite asks while their statements run),
        // then at the second, the fourth, ... until it runs through.
        long result = datalib::kFailed;
        std::uintmax_t scratchMost = 0;
        for (int stopAt = 1; result != datalib::kSuccess && stopAt < (1 << 20); stopAt *= 2) {
            double reached = 0;
            int asked = 0;
            scratchMost = 0;
            result = Run(
                norm::kMinMax, false, -1, 1,
                [&] {
                    if (reached < 0.5)
                        return true;
                    scratchMost = std::max(scratchMost, scratch->Bytes());
                    return ++asked < stopAt;
                },
                [&](double f) { reached = f; });
            if (result != datalib::kSuccess) {
                EXPECT_TRUE(Dump() == records) << "stopped at question " << stopAt;
                if (noFreePages) {
                    EXPECT_TRUE(Bytes() == before) << "stopped at question " << stopAt;
                }
                datalib::workfile::SettleLeftovers();
                EXPECT_EQ(scratch->Entries(), 0u);
            }
        }
        // The run that went through built its tables in parts.
        EXPECT_GT(scratchMost, std::uintmax_t{8} * kRecords) << "not built in parts";
        EXPECT_EQ(result, datalib::kSuccess);
    }
}

// A part that cannot be built (here its scratch file is overwritten by
// something that is not a database while the statistics are read): the run
// file's connection writes every table itself, to the same values.
TEST_F(NormalizeInPartsTest, APartThatFailsLeavesTheTablesToTheRunFile)
{
    const std::string plainPath = dir.File("plain.gep");
    std::filesystem::copy_file(path, plainPath);
    bool spoiled = false;
    ASSERT_EQ(Run(norm::kStandardize, false, 0, 1,
                  [&] {
                      if (spoiled)
                          return true;
                      for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch->Path())) {
                          if (entry.is_regular_file() && entry.path().filename() == "part1.db") {
                              std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
                              spoiled = true;
                          }
                      }
                      return true;
                  }),
              datalib::kSuccess);
    ASSERT_TRUE(spoiled) << "no scratch files made";
    datalib::workfile::SettleLeftovers();
    EXPECT_EQ(scratch->Entries(), 0u);
    SqliteDb plain(plainPath, SqliteDb::Mode::ReadWrite);
    ::setenv("TMPDIR", "/nonexistent-scratch-folder", 1);
    ASSERT_EQ(datalib::NormalizeDataSets({}, {}, plain, norm::kStandardize, false, 0, 1), datalib::kSuccess);
    EXPECT_TRUE(Dump() == Dump(plain));
    EXPECT_EQ(Count("TrainingSetBackup"), kTraining);
}

} // namespace

// The phases told to the listener of the working thread: the data put back
// first, then the statistics of the columns scaled (the response only when
// it is normalised too), then the data sets written anew; each phase goes
// through its columns up to its count, the last one past it once the work
// is committed. Putting the data back alone is one phase. Without a
// listener nothing is told and nothing fails.
TEST_F(NormalizeTest, NormalisingTellsItsPhasesColumnByColumn)
{
    struct Told {
        long Code, Count, Last = -1;
    };
    const struct {
        long Type;
        bool IncludeResponse;
        std::vector<Told> Expected;
    } cases[] = {
        {norm::kStandardize,
         false,
         {{datalib::phase::kTransforming, 3, 3}, {datalib::phase::kStatistics, 2, 2}, {datalib::phase::kTransforming, 3, 4}}},
        {norm::kUnitRange,
         true,
         {{datalib::phase::kTransforming, 3, 3}, {datalib::phase::kStatistics, 3, 3}, {datalib::phase::kTransforming, 3, 4}}},
        {norm::kNone, false, {{datalib::phase::kTransforming, 3, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        std::vector<Told> told;
        bool backwards = false;
        {
            const datalib::PhaseListening listening({[&](long count, long code) {
                                                         told.push_back({code, count});
                                                     },
                                                     [&](long position) {
                                                         ASSERT_FALSE(told.empty());
                                                         backwards = backwards || position < told.back().Last;
                                                         told.back().Last = position;
                                                     },
                                                     {}});
            ASSERT_EQ(Run(c.Type, c.IncludeResponse), datalib::kSuccess);
        }
        EXPECT_FALSE(backwards) << "a phase went back";
        ASSERT_EQ(told.size(), c.Expected.size());
        for (std::size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].Code, c.Expected[i].Code) << i;
            EXPECT_EQ(told[i].Count, c.Expected[i].Count) << i;
            EXPECT_EQ(told[i].Last, c.Expected[i].Last) << i;
        }
    }
    EXPECT_EQ(Run(norm::kStandardize), datalib::kSuccess);
}

// The column past the last is told once the normalisation is committed, and
// only then: stopped at any of its questions, even the last before the
// commit, it never tells it and leaves the records as they were; within a
// transaction of the caller's, which commits nothing, it does not tell it
// either.
TEST_F(NormalizeTest, OnlyACommittedNormalisationTellsTheColumnPastItsLast)
{
    // The columns past the count told, and the questions asked.
    struct Seen {
        long Past = 0;
        bool PastBeforeEnd = false;
        int Questions = 0;
    };
    const auto run = [&](int stopAt, Seen& seen) {
        long count = 0;
        const datalib::PhaseListening listening({[&](long columns, long) { count = columns; },
                                                 [&](long position) {
                                                     seen.PastBeforeEnd = seen.PastBeforeEnd || seen.Past > 0;
                                                     if (position > count)
                                                         ++seen.Past;
                                                 },
                                                 {}});
        return Run(norm::kStandardize, false, -1, 1, [&] { return ++seen.Questions != stopAt; });
    };
    Seen through;
    const std::string records = Dump();
    ASSERT_EQ(run(0, through), datalib::kSuccess);
    EXPECT_EQ(through.Past, 1) << "the commit was not told once";
    EXPECT_FALSE(through.PastBeforeEnd) << "a column came after the one past the last";
    ASSERT_GT(through.Questions, 0);
    ASSERT_EQ(Run(norm::kNone), datalib::kSuccess);
    ASSERT_TRUE(Dump() == records);
    for (int stopAt = 1; stopAt <= through.Questions; ++stopAt) {
        SCOPED_TRACE(stopAt);
        Seen stopped;
        ASSERT_EQ(run(stopAt, stopped), datalib::kFailed);
        EXPECT_EQ(stopped.Past, 0) << "a stopped normalisation told it was committed";
        EXPECT_TRUE(Dump() == records);
    }

    db.Exec("BEGIN");
    Seen nested;
    ASSERT_EQ(run(0, nested), datalib::kSuccess);
    db.Exec("ROLLBACK");
    EXPECT_EQ(nested.Past, 0) << "told committed within the caller's transaction";
    EXPECT_TRUE(Dump() == records);
}
