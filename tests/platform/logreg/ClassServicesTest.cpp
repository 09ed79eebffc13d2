#include "platform/logreg/ClassServices.h"

#include "platform/core/runfile/ReplacedTables.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

// A run file of one input: training records 1..4, validation records 5..6,
// each with a Backup twin, the response's categories "no" and "yes".
void WriteRun(const std::string& path, const std::vector<double>& training, const std::vector<double>& validation)
{
    runfile::CreateEmptyRunFile(path, "Classes", "");
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    runfile::SqliteTransaction t(db);
    const auto write = [&](runfile::DataTable table, const char* backup, const std::vector<double>& y, int first) {
        runfile::DataMatrix m;
        m.Rows = static_cast<int>(y.size());
        m.Columns = 2;
        for (int r = 0; r < m.Rows; ++r)
            m.Values.push_back(10.0 * (first + r));
        m.Values.insert(m.Values.end(), y.begin(), y.end());
        for (int r = 0; r < m.Rows; ++r)
            m.RowIds.push_back(first + r);
        m.Labels = {"x", "y"};
        runfile::writer::WriteData(db, table, m);
        db.Exec(std::string("CREATE TABLE ") + backup + " (d0 FLOAT, d1 FLOAT, row INTEGER)");
        db.Exec(std::string("INSERT INTO ") + backup + " SELECT d0, d1, row FROM "
                + runfile::DataTableName(table));
    };
    write(runfile::DataTable::Training, "TrainingSetBackup", training, 1);
    write(runfile::DataTable::Testing, "TestingSetBackup", validation, static_cast<int>(training.size()) + 1);
    db.Exec("INSERT INTO DataSetColumnCategories (Name, NominalValue, NumericValue, CategoryCount) VALUES "
            "('d1', 'no', 0, 2), ('d1', 'yes', 1, 2)");
    db.Exec("INSERT INTO ResponseEncoding (PositiveClass, OriginalPositiveValue, OriginalNegativeValue) VALUES "
            "('yes', 1, 0)");
    t.Commit();
}

// Every data table of the file, row by row; the categories; the tables set aside.
struct Content {
    std::map<std::string, Rows> Tables;
    std::map<std::string, double> Categories;
    std::string Positive;
    std::vector<std::string> SetAside;
    bool operator==(const Content&) const = default;
};

Content Read(const std::string& path)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    Content c;
    for (const char* table : {"TrainingSet", "TestingSet", "TrainingSetBackup", "TestingSetBackup"}) {
        runfile::SqliteStatement s(db, std::string("SELECT d0, d1, row FROM ") + table + " ORDER BY row");
        while (s.Step())
            c.Tables[table].push_back({s.GetDouble(0), s.GetDouble(1), s.GetDouble(2)});
    }
    runfile::SqliteStatement categories(db, "SELECT NominalValue, NumericValue FROM DataSetColumnCategories");
    while (categories.Step())
        c.Categories[categories.GetText(0)] = categories.GetDouble(1);
    runfile::SqliteStatement encoding(db, "SELECT PositiveClass FROM ResponseEncoding");
    if (encoding.Step())
        c.Positive = encoding.GetText(0);
    c.SetAside = runfile::ReplacedTables(db);
    return c;
}

std::vector<double> Responses(const Content& c, const char* table)
{
    std::vector<double> y;
    for (const auto& row : c.Tables.at(table))
        y.push_back(row[1]);
    return y;
}

// Inverting swaps the two classes in both data sets and their twins, the
// inputs and record ids kept, the categories and the positive class
// following; through the file's path nothing is left set aside.
TEST(ClassServices, InvertingSwapsTheClassesEverywhere)
{
    TempDir dir;
    const std::string path = dir.File("run.gep");
    WriteRun(path, {0, 1, 1, 0}, {1, 0});
    const Content before = Read(path);
    ASSERT_TRUE(logreg::InvertClasses(path));
    const Content after = Read(path);
    for (const char* table : {"TrainingSet", "TrainingSetBackup"})
        EXPECT_EQ(Responses(after, table), (std::vector<double>{1, 0, 0, 1})) << table;
    for (const char* table : {"TestingSet", "TestingSetBackup"})
        EXPECT_EQ(Responses(after, table), (std::vector<double>{0, 1})) << table;
    for (const char* table : {"TrainingSet", "TestingSet", "TrainingSetBackup", "TestingSetBackup"})
        for (std::size_t r = 0; r < after.Tables.at(table).size(); ++r) {
            EXPECT_EQ(after.Tables.at(table)[r][0], before.Tables.at(table)[r][0]) << table << " " << r;
            EXPECT_EQ(after.Tables.at(table)[r][2], before.Tables.at(table)[r][2]) << table << " " << r;
        }
    EXPECT_EQ(after.Categories, (std::map<std::string, double>{{"no", 1}, {"yes", 0}}));
    EXPECT_EQ(after.Positive, "no");
    EXPECT_TRUE(after.SetAside.empty());
}

// Through a connection of the caller's the change stays in its transaction:
// rolled back, the file is as it was; committed, the old tables wait set
// aside until the caller drops them.
TEST(ClassServices, ThroughTheCallersConnectionTheTransactionDecides)
{
    TempDir dir;
    const std::string path = dir.File("run.gep");
    WriteRun(path, {0, 1, 1, 0}, {1, 0});
    const Content before = Read(path);
    {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::SqliteTransaction t(db);
        ASSERT_TRUE(logreg::InvertClasses(db));
        ASSERT_TRUE(logreg::ChangeClasses(db, 0, 1, 2));
    }
    EXPECT_EQ(Read(path), before);

    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    {
        runfile::SqliteTransaction t(db);
        ASSERT_TRUE(logreg::InvertClasses(db));
        t.Commit();
    }
    const Content committed = Read(path);
    EXPECT_EQ(Responses(committed, "TrainingSet"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(committed.SetAside.size(), 4u);
    runfile::DropReplacedTables(db);
    EXPECT_TRUE(Read(path).SetAside.empty());
}

// Changing the classes of one data set to given values: the smaller class
// takes the first and the larger the second, in the set and its twin only;
// classes that are those values already leave the tables as they are; a set
// of other than two classes is refused with nothing changed.
TEST(ClassServices, ChangingTheClassesOfOneSet)
{
    struct Case {
        const char* Name;
        std::vector<double> Training;
        long Set;
        bool Changed;
        std::vector<double> Expected; // of the set changed
    };
    const Case cases[] = {
        {"training 2 and 5 become 0 and 1", {5, 2, 2, 5}, 1, true, {1, 0, 0, 1}},
        {"training already 0 and 1", {0, 1, 1, 0}, 1, true, {0, 1, 1, 0}},
        {"validation 0 and 1 become 0 and 1", {5, 2, 2, 5}, 2, true, {1, 0}},
        {"three classes refused", {0, 1, 2, 1}, 1, false, {0, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string path = dir.File("run.gep");
        WriteRun(path, c.Training, {1, 0});
        const Content before = Read(path);
        EXPECT_EQ(logreg::ChangeClasses(0, 1, path, c.Set), c.Changed);
        const Content after = Read(path);
        const char* changed = c.Set == 2 ? "TestingSet" : "TrainingSet";
        const char* other = c.Set == 2 ? "TrainingSet" : "TestingSet";
        EXPECT_EQ(Responses(after, changed), c.Expected);
        EXPECT_EQ(Responses(after, (std::string(changed) + "Backup").c_str()), c.Expected);
        EXPECT_EQ(after.Tables.at(other), before.Tables.at(other));
        EXPECT_TRUE(after.SetAside.empty());
    }
}

} // namespace
