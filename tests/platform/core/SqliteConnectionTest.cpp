/*
 * Runs the SQLite connection against a run file created anew in a temporary folder for each test.
 * Statements go out with their values bound to placeholders, and rows come back in two ways:
 * through a reader that has to be stepped before a column is read, or through a recordset that
 * stands on its first row from the start and knows its count. Failures in statements are expected
 * as MrvnError, while a failed Open answers false.
 */
#include "support/TempDir.h"

#include "interfaces/MrvnError.h"
#include "platform/core/SqliteConnection.h"
#include "platform/core/runfile/RunFileSchema.h"

#include <gtest/gtest.h>

using core::SqliteConnection;

namespace {
// The folder is declared before the connection, so it is destroyed after it: the connection is
// gone before the folder goes.
class SqliteConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto path = m_dir.File("c.gep");
        runfile::CreateEmptyRunFile(path);
        // A fatal failure in SetUp keeps the test body from running on a connection that is not
        // open.
        ASSERT_TRUE(m_connection.Open(QString::fromStdString(path)));
    }
    TempDir m_dir;
    SqliteConnection m_connection;
};
} // namespace

TEST_F(SqliteConnectionTest, HostileTextTravelsAsBoundValues)
{
    const QString hostile = "x'); DROP TABLE Models; -- \"quoted\" 'apos'";
    m_connection.Execute("INSERT INTO DataSetLabels (SetId, [column], label) VALUES (?, ?, ?)", {1, 0, hostile});
    auto reader = m_connection.ExecuteQuery("SELECT label, SetId FROM DataSetLabels WHERE label = ?", {hostile});
    ASSERT_TRUE(reader->ReadNext());
    EXPECT_EQ(reader->GetText(0), hostile);
    EXPECT_EQ(reader->GetLong(1), 1);
    EXPECT_EQ(reader->GetName(0), "label");
    EXPECT_EQ(reader->FieldCount(), 2);
    EXPECT_FALSE(reader->ReadNext());
    reader->Close();
    EXPECT_TRUE(m_connection.TableExists("Models"));
}

TEST_F(SqliteConnectionTest, RecordsetReadsByPositionAndName)
{
    m_connection.Execute("INSERT INTO temp01 (rows) VALUES (?)", {7});
    // An invalid QVariant is bound as null, which the second row has to give back as null.
    m_connection.Execute("INSERT INTO temp01 (rows) VALUES (?)", {QVariant()});
    auto rs = m_connection.ExecuteQueryEx("SELECT rows FROM temp01 ORDER BY Id");
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_FALSE(rs->Eof());
    // The query names the column rows; the lookup by name ignores case.
    EXPECT_EQ(rs->Field("ROWS").toLongLong(), 7);
    rs->MoveNext();
    EXPECT_TRUE(rs->Field(0).isNull());
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->Field(0), MrvnError);
}

TEST_F(SqliteConnectionTest, TransactionsAndErrors)
{
    m_connection.BeginTransaction();
    m_connection.Execute("INSERT INTO temp02 (rows) VALUES (?)", {1});
    m_connection.Rollback();
    EXPECT_EQ(m_connection.ExecuteQueryEx("SELECT * FROM temp02")->RecordCount(), 0);
    m_connection.BeginTransaction();
    m_connection.Execute("INSERT INTO temp02 (rows) VALUES (?)", {2});
    m_connection.Commit();
    EXPECT_EQ(m_connection.ExecuteQueryEx("SELECT * FROM temp02")->RecordCount(), 1);
    EXPECT_THROW(m_connection.Execute("INSERT INTO NoSuchTable VALUES (1)"), MrvnError);
    // One placeholder and two values: a surplus value is an error, not ignored.
    EXPECT_THROW(m_connection.ExecuteQuery("SELECT ?", {1, 2}), MrvnError);
    auto reader = m_connection.ExecuteQuery("SELECT 1");
    EXPECT_THROW(reader->GetLong(0), MrvnError); // before ReadNext
}

TEST_F(SqliteConnectionTest, OpenReportsFailureAndReadersOutliveTheConnection)
{
    SqliteConnection other;
    EXPECT_FALSE(other.Open(QString::fromStdString(m_dir.File("missing/dir/x.gep"))));
    // Not stepped before Close, so its first row is asked for when the connection is already
    // closed.
    auto reader = m_connection.ExecuteQuery("SELECT version FROM TemplateInfo");
    m_connection.Close();
    EXPECT_FALSE(m_connection.IsOpen());
    ASSERT_TRUE(reader->ReadNext());
    EXPECT_EQ(reader->GetText(0), "5.0");
}
