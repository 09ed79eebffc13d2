/*
 * Builds run files of older layouts, upgrades them, and compares the result with the current file
 * of the same run or with expected table contents. An OldRun supplies both files; a test may then
 * edit or damage the old one through a short-lived connection before the upgrade. UpgradeRunFile
 * called directly rewrites the old file itself, while OpenRunFile with the upgrade hook works on a
 * copy and must leave the old file untouched. The editing connection is closed by its own block
 * before the upgrade starts, and the results are read through a new read-only one.
 */
#include "OldRunFixture.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/MrvnError.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/oldruns/RunFileUpgrade.h"

#include <gtest/gtest.h>

namespace {

using runfile::SqliteDb;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// First column of the first row as an integer, whether the query counts or selects a value.
// Without any row it gives -1, which keeps "nothing found" apart from a count of 0.
std::int64_t Count(SqliteDb& db, const std::string& sql)
{
    auto s = db.Prepare(sql);
    return s.Step() ? s.GetInt64(0) : -1;
}

std::string Text(SqliteDb& db, const std::string& sql)
{
    auto s = db.Prepare(sql);
    return s.Step() && !s.IsNull(0) ? s.GetText(0) : std::string("<none>");
}

// Options that upgrade the working file while it is being opened. The outcome pointer is kept in
// the hook, so its target must live until OpenRunFile has returned; null drops the result.
core::RunFiles::OpenOptions UpgradingOptions(const TempDir& dir, oldruns::UpgradeOutcome* outcome = nullptr)
{
    core::RunFiles::OpenOptions options;
    options.TempFolder = Q(dir.Path().string());
    options.Upgrade = [outcome](const QString& working, const QString&) {
        // With an empty source, the version found in the file is reported as the source version,
        // as the layout test checks.
        const auto result = oldruns::UpgradeRunFile(QFile::encodeName(working).toStdString(), "");
        if (outcome)
            *outcome = result;
    };
    return options;
}

// An older run file made from the current file of the same run, in a
// temporary folder of its own.
struct OldRun {
    explicit OldRun(const char* version)
    {
        // The current file has to exist first: WriteOldRunFile attaches it and copies its tables.
        fixture::WriteRunFile(current);
        oldfixture::WriteOldRunFile(old, version, current);
    }
    // The order of the members matters twice: both paths are made from dir, which must be
    // constructed before them, and the tests unpack the struct by position as [dir, current, old].
    TempDir dir;
    const std::string current = dir.File("current.gep");
    const std::string old = dir.File("old.gep");
};

// The parameter is the version of the old layout, such as "4.3".
class OldLayout : public ::testing::TestWithParam<const char*> {};

// Each older layout opens, upgrades and shows what the current file of the
// same run shows: records, labels, parameters and models.
TEST_P(OldLayout, OpensWithTheDataParametersAndModelsOfTheCurrentFile)
{
    OldRun run(GetParam());
    auto& [dir, current, old] = run;
    const QByteArray before = fixture::ReadAll(Q(old));

    oldruns::UpgradeOutcome outcome;
    auto upgraded = core::RunFiles::OpenRunFile(Q(old), UpgradingOptions(dir, &outcome));
    // The reference is opened without an upgrade hook, so the values compared against come from a
    // file the upgrade never touched.
    core::RunFiles::OpenOptions plain;
    plain.TempFolder = Q(dir.Path().string());
    auto reference = core::RunFiles::OpenRunFile(Q(current), plain);

    EXPECT_EQ(outcome.SourceVersion, GetParam());
    EXPECT_TRUE(outcome.Upgraded);
    // The upgrade ran on the working file, so the bytes of the file that was opened must not have
    // changed.
    EXPECT_EQ(fixture::ReadAll(Q(old)), before) << "the user's file is only read";

    for (int set : {1, 2}) {
        auto a = upgraded->GetDataset(set);
        auto b = reference->GetDataset(set);
        // These are ASSERTs because the loops below index both sets with the bounds of one of
        // them; differing sizes would read outside the other.
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->Rows(), b->Rows());
        ASSERT_EQ(a->Columns(), b->Columns());
        for (int c = 0; c < a->Columns(); ++c) {
            EXPECT_EQ(a->GetLabel(c), b->GetLabel(c));
            for (int r = 0; r < a->Rows(); ++r)
                EXPECT_EQ(a->GetItem(c, r), b->GetItem(c, r)) << "set " << set << " column " << c << " row " << r;
        }
    }
    EXPECT_EQ(upgraded->ProblemCategory(), reference->ProblemCategory());
    EXPECT_EQ(upgraded->FitnessFunction(), reference->FitnessFunction());
    EXPECT_EQ(upgraded->Comments(), reference->Comments());
    ASSERT_EQ(upgraded->Models()->Count(), reference->Models()->Count());
    // Models are counted from 1, unlike the records and columns above.
    for (long i = 1; i <= reference->Models()->Count(); ++i) {
        auto a = upgraded->Models()->Item(i);
        auto b = reference->Models()->Item(i);
        EXPECT_EQ(a->Chromosome(), b->Chromosome());
        EXPECT_EQ(a->Genes(), b->Genes());
        EXPECT_EQ(a->TrainingFitness(), b->TrainingFitness());
        EXPECT_EQ(a->Generation(), b->Generation());
        EXPECT_TRUE(a->IsValid());
    }
    EXPECT_EQ(upgraded->Models()->CurrentModel()->ModelId(), reference->Models()->CurrentModel()->ModelId());

    // Path() leads to the upgraded working file, not to the file that was opened, which is why
    // version 5.0 is found here.
    SqliteDb db(upgraded->Path().toStdString(), SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(Text(db, "SELECT version FROM TemplateInfo"), "5.0");
    // The upgrade leaves the version it started from in the description.
    EXPECT_EQ(Text(db, "SELECT description FROM TemplateInfo"), GetParam());
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ModelsExt5"), 2);
    // The 4.0 layout comes without ModelsExt, and both 4.0 and 4.3 without ModelItems, so for
    // those the upgrade has to create the tables and fill in one row for each of the two models.
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ModelsExt"), 2);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ModelItems"), 2);
    // Records numbered across both sets, the original data and its ranges.
    EXPECT_EQ(Count(db, "SELECT MIN(row) FROM TrainingSet"), 1);
    // The old tables count from 0. After the upgrade the six training records are 1 to 6, and the
    // three testing records carry on at 6 + 1 = 7 up to 9.
    EXPECT_EQ(Count(db, "SELECT MAX(row) FROM TrainingSet"), 6);
    EXPECT_EQ(Count(db, "SELECT MIN(row) FROM TestingSet"), 7);
    EXPECT_EQ(Count(db, "SELECT MAX(row) FROM TestingSet"), 9);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM OriginalData"), 9);
    // The range includes both ends: 9 - 7 + 1 = 3 records.
    EXPECT_EQ(Count(db, "SELECT Records FROM OriginalDataMetaData WHERE SetId = 2 AND StartAt = 7 AND EndAt = 9"), 3);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM OriginalDataInitialMetaData"), 2);
    // The label with quotes and a statement in it is stored as it is.
    EXPECT_EQ(Text(db, "SELECT OriginalLabel FROM DataSetColumn WHERE ColumnIndex = 0"), fixture::kHostileLabel);
    EXPECT_EQ(Text(db, "SELECT Label FROM OriginalDataLabels WHERE ColumnIndex = 0"), fixture::kHostileLabel);
    EXPECT_EQ(Count(db, "SELECT IsResponse FROM DataSetColumn WHERE ColumnIndex = 2"), 1);
    // Classification: the response's two classes in ascending order.
    EXPECT_EQ(Count(db, "SELECT CategoryCount FROM DataSetColumnCategories WHERE NumericValue = 0"), 4);
    // The counts cover both sets: 4 + 5 = 9, the six training and three testing records together.
    EXPECT_EQ(Count(db, "SELECT CategoryCount FROM DataSetColumnCategories WHERE NumericValue = 1"), 5);
    // Parameters added once, corrected ones changed, none twice.
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM (SELECT 1 FROM RunParameters GROUP BY namespace, element "
                        "HAVING COUNT(*) > 1)"),
              0);
    // The fixture stored 0.044 for this element under set_gop, so the old value has to be replaced
    // and not merely kept.
    EXPECT_EQ(Text(db, "SELECT floatvalue FROM RunParameters WHERE element = 'Mutation'"), "0.00206");
    // The fixture deletes this element from the old file, so the row can only come from the
    // upgrade.
    EXPECT_EQ(Count(db, "SELECT intvalue FROM RunParameters WHERE namespace = 'hist' AND element = "
                        "'WorkingStatistic'"),
              5);
    EXPECT_EQ(Text(db, "SELECT longtextvalue FROM RunParameters WHERE element = 'MiniBatchMode'"), "0");
    // The setting is held in the text column as "0" while the integer column holds -1, so code
    // that reads the wrong column gets -1.
    EXPECT_EQ(Count(db, "SELECT intvalue FROM RunParameters WHERE element = 'MiniBatchMode'"), -1);
    EXPECT_EQ(Text(db, "SELECT floatvalue FROM RunParameters WHERE element = 'ParsimonyPressureRate'"), "0.15");
}

INSTANTIATE_TEST_SUITE_P(Versions, OldLayout, ::testing::Values("4.0", "4.3", "4.3.1"));

// Opening the upgraded working copy again changes nothing: a current file
// is not upgraded, and a second upgrade adds no rows.
TEST(RunFileUpgrade, ASecondUpgradeAddsNoRows)
{
    OldRun run("4.3");
    auto& [dir, current, old] = run;
    oldruns::UpgradeRunFile(old, "");
    {
        SqliteDb db(old, SqliteDb::Mode::ReadWrite);
        // Puts the old version back so that the second upgrade really runs. With the version left
        // at 5.0 it would be skipped, and the counts below would prove nothing.
        db.Exec("UPDATE TemplateInfo SET version = '4.3'");
    }
    oldruns::UpgradeRunFile(old, "");
    SqliteDb db(old, SqliteDb::Mode::ReadOnly);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ModelsExt5"), 2);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ModelItems"), 2);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ResponseEncoding"), 1);
    // Still the 6 + 3 records of one run; a second copy would make it 18.
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM OriginalData"), 9);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM (SELECT 1 FROM RunParameters GROUP BY namespace, element "
                        "HAVING COUNT(*) > 1)"),
              0);
}

TEST(RunFileUpgrade, AVersionOfFiveOrMoreIsMarkedButNotUpgraded)
{
    OldRun run("4.3.1");
    auto& [dir, current, old] = run;
    {
        SqliteDb db(old, SqliteDb::Mode::ReadWrite);
        // "5.00" differs as text from the "5.0" that an upgrade writes, so the version has to be
        // compared as a number, and the unchanged text at the end shows that it was not rewritten.
        db.Exec("UPDATE TemplateInfo SET version = '5.00'");
    }
    const auto outcome = oldruns::UpgradeRunFile(old, "");
    EXPECT_FALSE(outcome.Upgraded);
    SqliteDb db(old, SqliteDb::Mode::ReadOnly);
    // A table that the upgrade adds is absent, so the layout was left alone too.
    EXPECT_FALSE(db.TableExists("ModelsExt5"));
    EXPECT_EQ(Text(db, "SELECT version FROM TemplateInfo"), "5.00");
}

// A function-finding run whose response has two values becomes logistic
// regression and says so; three values leave it alone.
TEST(RunFileUpgrade, FunctionFindingWithTwoResponseValuesBecomesLogistic)
{
    for (const bool twoValues : {true, false}) {
        OldRun run("4.3");
        auto& [dir, current, old] = run;
        {
            SqliteDb db(old, SqliteDb::Mode::ReadWrite);
            // Category 0 is function finding; the upgrade is expected to turn it into 4, logistic
            // regression, when the response has two values.
            db.Exec("UPDATE RunParameters SET intvalue = 0 WHERE element = 'ProblemCategory'");
            // Gives the upgrade stored results to remove. The fixture's run brings none of its
            // own, as the count of 2 in the unchanged case shows.
            db.Exec("INSERT INTO ModelResults (ModelId, Value) VALUES (1, 0.5), (2, 0.25)");
            // d2 is the response, with the values 0 and 1, and old records count from 0. One
            // record set to 7 leaves 0, 1 and 7, so the run no longer has two values.
            if (!twoValues)
                db.Exec("UPDATE TrainingSet SET d2 = 7 WHERE row = 0");
        }
        const auto outcome = oldruns::UpgradeRunFile(old, "");
        SqliteDb db(old, SqliteDb::Mode::ReadOnly);
        EXPECT_EQ(outcome.BecameLogistic, twoValues);
        EXPECT_EQ(Count(db, "SELECT intvalue FROM RunParameters WHERE element = 'ProblemCategory'"), twoValues ? 4 : 0);
        // Each of the two models gets this threshold when the run becomes logistic, and neither
        // does otherwise.
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ModelsExt5 WHERE RoundingThreshold = -999999"), twoValues ? 2 : 0);
        // Results stored for the former category are dropped with the change and kept without it.
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ModelResults"), twoValues ? 0 : 2);
        // The data tables keep the description of a function-finding run.
        EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM DataSetColumnCategories"), 0);
    }
}

// A damaged file fails with a clear error and leaves the working copy as it
// was: one transaction.
TEST(RunFileUpgrade, ADamagedFileFailsWholeAndStaysAsItWas)
{
    // Expected is a part of the error description that the user would read.
    struct Damage {
        const char* Name;
        const char* Sql;
        const char* Expected;
    } damages[] = {
        {"no row column", "DROP TABLE TestingSet; CREATE TABLE TestingSet (d0 FLOAT, d1 FLOAT, d2 FLOAT)",
         "TestingSet"},
        {"no training set", "DROP TABLE TrainingSet", "no training data"},
        {"version is no number", "UPDATE TemplateInfo SET version = 'four'", "not a number"},
        {"testing set of other columns", "DROP TABLE TestingSet; CREATE TABLE TestingSet (d0 FLOAT, row INTEGER)",
         "other columns"},
        {"no parameters", "DROP TABLE RunParameters", "The run file is damaged: it has no table RunParameters."},
        {"no models", "DROP TABLE Models", "The run file is damaged: it has no table Models."},
        {"no template information", "DROP TABLE TemplateInfo",
         "The run file is damaged: it has no table TemplateInfo."},
        {"a parameter table of other columns", "DROP TABLE RunParameters; CREATE TABLE RunParameters (x INTEGER)",
         "The run file is damaged: "},
    };
    for (const auto& damage : damages) {
        OldRun run("4.0");
        auto& [dir, current, old] = run;
        {
            SqliteDb db(old, SqliteDb::Mode::ReadWrite);
            db.Exec(damage.Sql);
        }
        // Taken after the damaging connection has closed, so the snapshot already holds the damage
        // and later differences come from the upgrade alone.
        const QByteArray before = fixture::ReadAll(Q(old));
        // A try block in place of EXPECT_THROW, because the text and number of the error are
        // checked as well. ADD_FAILURE lets the loop go on to the remaining cases.
        try {
            oldruns::UpgradeRunFile(old, "");
            ADD_FAILURE() << damage.Name << ": upgraded";
        } catch (const MrvnError& e) {
            EXPECT_NE(e.Description().find(damage.Expected), std::string::npos)
                << damage.Name << ": " << e.Description();
            // The user reads why, not the statement that failed.
            for (const char* sql : {"SELECT", "INSERT", "UPDATE", "[", "error"})
                EXPECT_EQ(e.Description().find(sql), std::string::npos) << damage.Name << ": " << e.Description();
            // Either number is accepted for each damage; the test does not fix which one belongs
            // to which case.
            EXPECT_TRUE(e.Number() == 42002 || e.Number() == 13) << damage.Name << ": " << e.Number();
        }
        // The upgrade worked directly on this file, so equal bytes mean that nothing it wrote
        // before failing has stayed.
        EXPECT_EQ(fixture::ReadAll(Q(old)), before) << damage.Name;
    }
}

// Opening a damaged older file through the core refuses it and keeps the
// user's file as it was.
TEST(RunFileUpgrade, OpeningADamagedOlderFileLeavesTheUsersFileUntouched)
{
    OldRun run("4.3");
    auto& [dir, current, old] = run;
    {
        SqliteDb db(old, SqliteDb::Mode::ReadWrite);
        db.Exec("DROP TABLE TrainingSet");
    }
    const QByteArray before = fixture::ReadAll(Q(old));
    // The error thrown inside the upgrade hook must come out of OpenRunFile. No outcome is passed,
    // since a failed upgrade gives none.
    EXPECT_THROW(core::RunFiles::OpenRunFile(Q(old), UpgradingOptions(dir)), MrvnError);
    EXPECT_EQ(fixture::ReadAll(Q(old)), before);
}

TEST(RunFileUpgrade, ATimeSeriesRunKeepsItsTestingRecordsApart)
{
    OldRun run("4.3");
    auto& [dir, current, old] = run;
    {
        SqliteDb db(old, SqliteDb::Mode::ReadWrite);
        // Category 2 is a time series run.
        db.Exec("UPDATE RunParameters SET intvalue = 2 WHERE element = 'ProblemCategory'");
    }
    oldruns::UpgradeRunFile(old, "");
    SqliteDb db(old, SqliteDb::Mode::ReadOnly);
    // Testing records start again at 1 here, where other runs continue after the training records
    // at 7. The original data accordingly holds only the 6 training records, described by a single
    // range.
    EXPECT_EQ(Count(db, "SELECT MIN(row) FROM TestingSet"), 1);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM OriginalData"), 6);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM OriginalDataMetaData"), 1);
}

TEST(RunFileUpgrade, BucketsComeFromTheDecileTable)
{
    // Seven decile rows give 7 buckets. The zero case drops the table altogether and expects the
    // default of 10, so it covers a missing table and not an empty one.
    for (const int deciles : {0, 7}) {
        OldRun run("4.3.1");
        auto& [dir, current, old] = run;
        {
            SqliteDb db(old, SqliteDb::Mode::ReadWrite);
            for (int i = 0; i < deciles; ++i)
                db.Exec("INSERT INTO ModelDecileTable (DataSet, ModelId, Decile) VALUES (1, 1, " + std::to_string(i)
                        + ")");
            if (deciles == 0)
                db.Exec("DROP TABLE ModelDecileTable");
        }
        oldruns::UpgradeRunFile(old, "");
        SqliteDb db(old, SqliteDb::Mode::ReadOnly);
        EXPECT_EQ(Count(db, "SELECT intvalue FROM RunParameters WHERE element = 'Buckets'"), deciles ? 7 : 10);
        if (deciles) {
            // Once the number of buckets has been taken from it, the table is emptied. This is
            // checked only where the test did not drop it.
            EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM ModelDecileTable"), 0);
        }
    }
}

} // namespace
