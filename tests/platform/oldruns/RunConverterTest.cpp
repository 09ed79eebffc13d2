/*
 * Takes a fake old run database through conversion into a SQLite template, then through the
 * upgrade and the run loader, and checks what each stage leaves in the file. The conversion tests
 * build a fresh template in a temporary folder, hand it to ConvertOldRun together with the fake
 * reader, and then query the file or compare its bytes. Conversion has to come before loading,
 * because the converted file still carries version 4.0 and becomes a current run only through the
 * upgrade hook given to OpenRunFile. The remaining tests cover what is checked ahead of a
 * conversion: which stored query text may run, and which files are accepted as a database at all.
 */
#include "FakeJetReader.h"
#include "OldRunFixture.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/MrvnError.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/oldruns/JetReader.h"
#include "platform/oldruns/RunConverter.h"
#include "platform/oldruns/RunFileUpgrade.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

using oldfixture::FakeJetReader;
using oldfixture::OldRun;
using oldfixture::Row;
using oldruns::JetTable;
using runfile::SqliteDb;

// The conversion template as the build makes it, from the same SQL text.
std::string MakeTemplate(const TempDir& dir)
{
    const std::string path = dir.File("ConversionTemplate.db");
    SqliteDb db(path, SqliteDb::Mode::Create);
    // SQLite then does not wait for the disk at each commit. A power cut could damage the file,
    // which does not matter for one that lives in a temporary folder.
    db.Exec("PRAGMA synchronous = OFF");
    // One transaction around all the scripts, so that SQLite commits once instead of after each
    // statement.
    runfile::SqliteTransaction transaction(db);
    for (const char* file : {"OldRunLayout.sql", "ConversionExtras.sql", "RunParameters.sql"})
        db.Exec(oldfixture::SqlText(file));
    transaction.Commit();
    return path;
}

std::string Text(SqliteDb& db, const std::string& sql)
{
    auto s = db.Prepare(sql);
    return s.Step() && !s.IsNull(0) ? s.GetText(0) : std::string("<none>");
}

TEST(RunConverter, AnOldRunConvertsUpgradesAndLoads)
{
    TempDir dir;
    const std::string file = MakeTemplate(dir);
    FakeJetReader old = OldRun();
    // The callback may rename a function by its index. Only index 1 gets a new name and symbol
    // here; false for the others goes with index 2 still reading "Multiplication" and "*" below.
    const auto outcome = oldruns::ConvertOldRun(old, file, [](long index, std::string& name, std::string& symbol) {
        if (index != 1)
            return false;
        name = "Plus";
        symbol = "add";
        return true;
    });
    ASSERT_TRUE(outcome.Ok) << outcome.Error;
    // A data set that is left out is reported by name and does not make the conversion fail;
    // TestingSet is accordingly absent from the file below.
    EXPECT_EQ(outcome.SkippedDataSets, std::vector<std::string>{"Testing"});
    {
        SqliteDb db(file, SqliteDb::Mode::ReadOnly);
        EXPECT_EQ(Text(db, "SELECT version FROM TemplateInfo"), "4.0");
        EXPECT_EQ(Text(db, "SELECT name FROM TemplateInfo"), "Old run");
        EXPECT_EQ(Text(db, "SELECT intvalue FROM RunParameters WHERE element = 'LinkingFunction'"), "0");
        EXPECT_EQ(Text(db, "SELECT intvalue FROM RunParameters WHERE element = 'EvolveUntil'"), "3");
        EXPECT_EQ(Text(db, "SELECT floatvalue FROM RunParameters WHERE element = 'StopValue'"), "900.0");
        EXPECT_EQ(Text(db, "SELECT longtextvalue FROM RunParameters WHERE element = 'ACIEnabled'"), "0");
        EXPECT_EQ(Text(db, "SELECT floatvalue FROM RunParameters WHERE element = 'Threshold'"), "0.25");
        // Neither of these two elements may turn up as a row of the parameter table.
        EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM RunParameters WHERE element IN ('rtData', 'NotInTemplate')"), "0");
        EXPECT_EQ(Text(db, "SELECT name || symbol FROM FunctionSet WHERE idx = 1"), "Plusadd");
        // The apostrophe in the definition would end an SQL literal if the text were pasted into a
        // statement, so this also shows that the text arrives whole.
        EXPECT_EQ(Text(db, "SELECT name || symbol || definition FROM FunctionSet WHERE idx = 2"),
                  "Multiplication*it's x * y");
        // Records are numbered from 0 without gaps, the numbering of the older layouts; the
        // upgrade renumbers them later.
        EXPECT_EQ(Text(db, "SELECT group_concat(row) FROM (SELECT row FROM TrainingSet ORDER BY row)"), "0,1,2,3,4,5");
        EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM TrainingSetBackup"), "0");
        EXPECT_FALSE(db.TableExists("TestingSet"));
        EXPECT_FALSE(db.TableExists("TimeSeries"));
        EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM ModelSizes WHERE ModelId = 2"), "2");
        EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM ModelResults WHERE ModelId = 1"), "6");
        EXPECT_EQ(Text(db, "SELECT group_concat(Id) FROM Models"), "1,2") << "read whole and ordered by Id";
    }

    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(dir.Path().string());
    std::string source;
    // The hook gets the path of the working file and upgrades it in place. It passes
    // kConvertedSource as the source, and keeps only the source version that the upgrade reports
    // back.
    options.Upgrade = [&source](const QString& working, const QString&) {
        source =
            oldruns::UpgradeRunFile(QFile::encodeName(working).toStdString(), oldruns::kConvertedSource).SourceVersion;
    };
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(file), options);
    // TemplateInfo said 4.0 above, so this value can only come from the marker handed to the
    // upgrade.
    EXPECT_EQ(source, oldruns::kConvertedSource);
    EXPECT_EQ(run->ProblemCategory(), 1);
    EXPECT_EQ(run->Comments(), QStringLiteral("it's old"));
    auto training = run->GetDataset(1);
    ASSERT_TRUE(training);
    EXPECT_EQ(training->Rows(), 6);
    EXPECT_EQ(training->GetLabel(0), QString::fromStdString(fixture::kHostileLabel));
    // The column comes first, then the record, both counted from 0. Models()->Item below counts
    // from 1.
    EXPECT_EQ(training->GetItem(1, 1), 0.5);
    ASSERT_EQ(run->Models()->Count(), 2);
    EXPECT_EQ(run->Models()->Item(1)->Chromosome(), fixture::MakeModel(1, 0).Chromosome);
    EXPECT_TRUE(run->Models()->Item(2)->IsValid());
    EXPECT_EQ(run->Models()->CurrentModel()->ModelId(), 2);
}

// Hostile old runs: the conversion fails with the reason, and the prepared
// file keeps the template's content.
TEST(RunConverter, AHostileOldRunFailsAndLeavesTheTemplateAsItWas)
{
    // Damage is a plain function pointer, so the lambdas in the table cannot capture anything.
    // Expected is only a part of the error text.
    struct Case {
        const char* Name;
        void (*Damage)(FakeJetReader&);
        const char* Expected;
    } cases[] = {
        {"truncated model", [](FakeJetReader& old) { old.Tables["Models"].Rows[1].resize(5); }, "truncated"},
        {"missing column", [](FakeJetReader& old) { old.Tables["Models"].Columns[6] = "Program"; }, "no column Items"},
        {"text in data", [](FakeJetReader& old) { old.Tables["TrainData"].Rows[3][1] = "x'); DROP TABLE Models;--"; },
         "where a number belongs"},
        {"truncated data", [](FakeJetReader& old) { old.Tables["TrainData"].Rows[2].pop_back(); }, "truncated"},
        {"no models table", [](FakeJetReader& old) { old.Tables.erase("Models"); }, "no table Models"},
        {"training query not a select",
         [](FakeJetReader& old) { old.Tables["DataSets"].Rows[0][2] = "UPDATE TrainData SET x = 0"; }, "training data"},
        {"unknown data set", [](FakeJetReader& old) { old.Tables["DataSets"].Rows[1][1] = "Other"; }, "\"Other\""},
    };
    for (const auto& c : cases) {
        // A new folder, template and fake database for each case, so that the damage of one case
        // cannot reach the next.
        TempDir dir;
        const std::string file = MakeTemplate(dir);
        const QByteArray before = fixture::ReadAll(QString::fromStdString(file));
        FakeJetReader old = OldRun();
        c.Damage(old);
        const auto outcome = oldruns::ConvertOldRun(old, file, {});
        EXPECT_FALSE(outcome.Ok) << c.Name;
        EXPECT_NE(outcome.Error.find(c.Expected), std::string::npos) << c.Name << ": " << outcome.Error;
        // Comparing the bytes of the whole file also catches changes that a query on a few tables
        // would miss.
        EXPECT_EQ(fixture::ReadAll(QString::fromStdString(file)), before) << c.Name;
    }
}

// The keyword must come first and stand as a whole word: "SELECTED" and "INSERT ... SELECT" are
// both refused. Case, outer spaces and one closing semicolon do not matter, but a second statement
// after the semicolon does.
TEST(JetReader, OnlyOneSelectStatementCountsAsAStoredQueryThatMayRun)
{
    const struct {
        const char* Query;
        bool Runs;
    } cases[] = {
        {"SELECT * FROM TrainData", true},
        {"  select x, y from TrainData;  ", true},
        {"SELECT * FROM a; DELETE FROM b", false},
        {"DELETE FROM TrainData", false},
        {"SELECTED", false},
        {"INSERT INTO t SELECT * FROM u", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oldruns::IsSingleSelect(c.Query), c.Runs) << c.Query;
}

TEST(JetReader, TheSignatureIsCheckedBeforeTheFileIsRead)
{
    TempDir dir;
    // The heads contain zero bytes, so their lengths are given; without them each string would end
    // at its first zero. "\0\1\0\0" and "Standard Jet DB" with its closing zero make 4 + 16 = 20
    // bytes.
    const struct {
        std::string Head;
        bool Jet;
    } cases[] = {
        {std::string("\0\1\0\0Standard Jet DB\0", 20), true},
        {std::string("\0\1\0\0Standard ACE DB\0", 20), false}, // Access 2007: no old run database
        {std::string("SQLite format 3\0", 16), false},
        {std::string("\0\1\0\0Standard Jet", 17), false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("probe.mdb");
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before it is probed. The path is shared by all cases, and truncating keeps a
        // short head from being followed by the tail of a longer one.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Head;
        EXPECT_EQ(oldruns::HasJetSignature(path), c.Jet);
        // The accepted head is not opened, since 20 bytes hold a signature but no database.
        if (!c.Jet) {
            EXPECT_THROW(oldruns::OpenJetDatabase(path), MrvnError);
        }
    }
}

TEST(JetReader, AFileWithTheSignatureButNoDatabaseIsRefused)
{
    TempDir dir;
    const std::string path = dir.File("broken.mdb");
    std::string head("\0\1\0\0Standard Jet DB\0", 20);
    // Fills the file up to 4096 bytes behind a valid signature, so the refusal has to come from a
    // step after the signature check.
    head.resize(4096, '\x7f');
    std::ofstream(path, std::ios::binary) << head;
    EXPECT_THROW(oldruns::OpenJetDatabase(path), MrvnError);
}

} // namespace
