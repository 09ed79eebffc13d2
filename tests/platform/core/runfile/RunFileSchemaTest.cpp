/*
 * Tests create run files in a temporary folder and check three things: the schema a new file gets,
 * how a SQLite connection opens and quotes, and how transactions nest. Most of them write through
 * one connection and then read the result back with RunFileReader or a plain table lookup. Inner
 * braces matter throughout, since closing a stream or connection, or leaving a transaction
 * uncommitted, happens in a destructor at the closing brace. Expected values therefore depend on
 * where each scope ends.
 */
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "interfaces/MrvnError.h"
#include "support/TempDir.h"
#include "platform/core/runfile/keys/General.h"

#include <gtest/gtest.h>

#include <fstream>

namespace keys = runfile::keys;

using namespace runfile;

TEST(RunFileSchema, EmptyFileHasEveryTableAndCurrentVersion)
{
    TempDir dir;
    const auto path = dir.File("empty.gep");
    // The title holds single quotes, so it reads back whole only if the text is bound or escaped
    // when stored; pasted raw into SQL, the first quote would end the string.
    CreateEmptyRunFile(path, "My 'run'", "desc");

    // A read-only connection cannot add a missing table, so whatever is found below came from
    // CreateEmptyRunFile.
    SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    for (const char* table : {"TemplateInfo",
                              "RunParameters",
                              "Models",
                              "ModelStats",
                              "ModelSizes",
                              "ModelResults",
                              "ModelRndConsts",
                              "ModelsExt",
                              "ModelItems",
                              "ModelsExt5",
                              "ModelsVarImp",
                              "ModelDecileTable",
                              "ModelDecileValues",
                              "DataSetLabels",
                              "OriginalDataLabels",
                              "OriginalDataMetaData",
                              "OriginalDataInitialMetaData",
                              "DataSetColumn",
                              "DataSetColumnCategories",
                              "DataSetStatistics",
                              "DataSetStatisticsForCode",
                              "DataSetClassStatistics",
                              "DataSetStatisticsForMissing",
                              "DiscretizedByAverageColumn",
                              "MissingMappings",
                              "ResponseEncoding",
                              "SubSelection",
                              "SubSelectionDominant",
                              "SubSelectionMinor",
                              "temp01",
                              "temp02",
                              "FunctionSet"})
        EXPECT_TRUE(db.TableExists(table)) << table;

    RunFileReader reader(db);
    EXPECT_EQ(reader.Version(), "5.0");
    EXPECT_EQ(reader.TemplateName(), "My 'run'");
}

TEST(RunFileSchema, RefusesToOverwriteAnExistingFile)
{
    TempDir dir;
    const auto path = dir.File("taken.gep");
    {
        // The unnamed stream is destroyed at the end of this statement, so the text is on disk and
        // the file closed before the creation is tried.
        std::ofstream(path) << "keep me";
    }
    EXPECT_THROW(CreateEmptyRunFile(path), MrvnError);
    // The exception alone does not prove the file survived: it could have been truncated before
    // the refusal, so its text is read again.
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST(RunFileSchema, SchemaSqlBuildsTheSameDatabase)
{
    TempDir dir;
    const auto path = dir.File("fromsql.gep");
    {
        // This connection closes at the end of the block, so the checks read what reached the disk
        // and not the state of the connection that built it.
        SqliteDb db(path, SqliteDb::Mode::Create);
        db.Exec(SchemaSql());
    }
    SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.TableExists("ModelsExt5"));
    EXPECT_TRUE(db.TableExists("FunctionSet"));
}

TEST(SqliteDb, NonDatabaseFileFailsAtOpen)
{
    TempDir dir;
    const auto path = dir.File("text.gep");
    {
        std::ofstream(path) << "This is not a database, just some text that is long enough to look like a header.\n";
    }
    // Built empty and opened later, so the object outlives the failed Open and can still be asked
    // whether it is open. SQLite does not read the header when it opens a file, only at first use,
    // so Open itself has to touch the content for the error to appear here.
    SqliteDb db;
    EXPECT_THROW(db.Open(path, SqliteDb::Mode::ReadOnly), MrvnError);
    EXPECT_FALSE(db.IsOpen());
}

TEST(SqliteDb, QuoteIdentifierDoublesQuotes)
{
    EXPECT_EQ(QuoteIdentifier("d0"), "\"d0\"");
    // An inner quote is doubled and the whole wrapped: the three characters a"b become the six of
    // "a""b".
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
}

TEST(SqliteDb, TransactionRollsBackUnlessCommitted)
{
    TempDir dir;
    const auto path = dir.File("tx.gep");
    CreateEmptyRunFile(path);
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    {
        // No Commit follows, so the destructor rolls the write back and the parameter list is
        // empty again.
        SqliteTransaction t(db);
        writer::WriteParameter(db, {"set_gen", "Genes", ParamValue::FromLong(3)});
    }
    EXPECT_TRUE(RunFileReader(db).ReadParameters().empty());
    {
        SqliteTransaction t(db);
        writer::WriteParameter(db, {"set_gen", "Genes", ParamValue::FromLong(3)});
        t.Commit();
    }
    EXPECT_EQ(GetParamLong(RunFileReader(db).ReadParameters(), keys::kGenes), 3);
}

TEST(SqliteDb, ATransactionInsideAnotherUndoesOnlyItsOwnChanges)
{
    TempDir dir;
    const auto path = dir.File("nested.gep");
    CreateEmptyRunFile(path);
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    const struct {
        const char* Case;
        bool CommitInner;
        long Genes; // after the outer one commits
    } cases[] = {{"inner committed", true, 5}, {"inner left", false, 3}};
    // Both cases use the same file, so the second starts from the stored 5: the outer transaction
    // writes 3, the inner writes 5 and is dropped, and 3 must come back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        {
            SqliteTransaction outer(db);
            writer::WriteParameter(db, {"set_gen", "Genes", ParamValue::FromLong(3)});
            {
                // SQLite refuses a second BEGIN inside a transaction, so the inner object cannot
                // simply issue another one.
                SqliteTransaction inner(db);
                writer::WriteParameter(db, {"set_gen", "Genes", ParamValue::FromLong(5)});
                if (c.CommitInner)
                    inner.Commit();
            }
            // However the inner one ended, the outer must still be open, or its Commit would have
            // nothing left to commit.
            EXPECT_TRUE(db.InTransaction());
            outer.Commit();
        }
        EXPECT_FALSE(db.InTransaction());
        EXPECT_EQ(GetParamLong(RunFileReader(db).ReadParameters(), keys::kGenes), c.Genes);
    }
    // An outer transaction left without a commit undoes the committed inner one too.
    {
        SqliteTransaction outer(db);
        {
            SqliteTransaction inner(db);
            writer::WriteParameter(db, {"set_gen", "Genes", ParamValue::FromLong(9)});
            inner.Commit();
        }
    }
    // The 3 is what the last case above committed; the inner 9 went with the outer transaction.
    EXPECT_EQ(GetParamLong(RunFileReader(db).ReadParameters(), keys::kGenes), 3);
}
