#include "platform/logreg/ClassServices.h"

#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/ReplacedTables.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/datalib/WorkFile.h"

#include <cstdio>
#include <initializer_list>
#include <set>
#include <vector>

namespace logreg {
namespace {

const char* SetTable(long dataSet) { return dataSet == 2 ? "TestingSet" : "TrainingSet"; }

int ResponseColumn(runfile::SqliteDb& db, const char* table)
{
    if (!db.TableExists(table))
        return -1;
    auto s = db.Prepare(std::string("PRAGMA table_info(") + table + ")");
    int count = 0;
    while (s.Step()) {
        const std::string name = s.GetText(1);
        if (name.size() > 1 && name[0] == 'd')
            ++count;
    }
    return count - 1;
}

bool TwoValues(runfile::SqliteDb& db, const char* table, int y, double& low, double& high)
{
    std::set<double> values;
    auto s = db.Prepare("SELECT DISTINCT " + runfile::DataColumnName(y) + " FROM " + table + " LIMIT 3");
    while (s.Step())
        values.insert(s.GetDouble(0));
    if (values.size() != 2)
        return false;
    low = *values.begin();
    high = *values.rbegin();
    return true;
}

std::string Literal(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Rewrites the response of a table: `from` values to `to` and the other
// value (`otherFrom`) to `otherTo`. The new table is written beside the old
// one (a rewrite in place journals every page of it: slow, and slow to roll
// back); the caller sets the old one aside (TakeFresh) once every table is
// built. False when there is no such table.
bool Recode(runfile::SqliteDb& db, const char* table, int y, double from, double to, double otherFrom, double otherTo)
{
    if (!db.TableExists(table))
        return false;
    const std::string column = runfile::DataColumnName(y);
    std::string select = "SELECT ";
    for (int c = 0; c < y; ++c)
        select += runfile::DataColumnName(c) + ", ";
    select += "CASE WHEN " + column + " = " + Literal(from) + " THEN " + Literal(to) + " WHEN " + column + " = "
              + Literal(otherFrom) + " THEN " + Literal(otherTo) + " ELSE " + column + " END, row FROM "
              + runfile::QuoteIdentifier(table) + " ORDER BY row";
    const std::string name(table);
    const bool backup = name.size() > 6 && name.compare(name.size() - 6, 6, "Backup") == 0;
    datalib::workfile::BuildFresh(db, table, y + 1, backup, select);
    return true;
}

// Recodes the tables as Recode does, then sets the old ones aside.
void RecodeAll(runfile::SqliteDb& db, std::initializer_list<const char*> tables, int y, double from, double to,
               double otherFrom, double otherTo)
{
    std::vector<const char*> built;
    for (const char* table : tables)
        if (Recode(db, table, y, from, to, otherFrom, otherTo))
            built.push_back(table);
    for (const char* table : built)
        datalib::workfile::TakeFresh(db, table);
}

} // namespace

bool ChangeClasses(runfile::SqliteDb& db, short low, short high, long dataSet)
{
    const char* table = SetTable(dataSet);
    const int y = ResponseColumn(db, table);
    if (y < 0)
        return true;
    double a = 0, b = 0;
    if (!TwoValues(db, table, y, a, b))
        return false;
    // Classes that are the values asked for already stay as they are.
    if (a == low && b == high)
        return true;
    const std::string backup = std::string(table) + "Backup";
    runfile::SqliteTransaction transaction(db);
    RecodeAll(db, {table, backup.c_str()}, y, a, low, b, high);
    transaction.Commit();
    return true;
}

bool ChangeClasses(short low, short high, const std::string& path, long dataSet)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    const bool changed = ChangeClasses(db, low, high, dataSet);
    runfile::DropReplacedTables(db);
    return changed;
}

bool InvertClasses(runfile::SqliteDb& db)
{
    const int y = ResponseColumn(db, "TrainingSet");
    double low = 0, high = 0;
    if (y < 0 || !TwoValues(db, "TrainingSet", y, low, high))
        return false;
    runfile::SqliteTransaction transaction(db);
    RecodeAll(db, {"TrainingSet", "TestingSet", "TrainingSetBackup", "TestingSetBackup"}, y, low, high, high, low);
    if (db.TableExists("DataSetColumnCategories")) {
        // The categories of the response keep their texts and swap numbers.
        const std::string name = runfile::DataColumnName(y);
        auto s = db.Prepare("UPDATE DataSetColumnCategories SET NumericValue = CASE WHEN NumericValue = ? THEN ? "
                            "WHEN NumericValue = ? THEN ? ELSE NumericValue END WHERE Name = ?");
        s.Bind(1, low).Bind(2, high).Bind(3, high).Bind(4, low).Bind(5, name).Run();
    }
    if (db.TableExists("ResponseEncoding")) {
        db.Exec("UPDATE ResponseEncoding SET OriginalPositiveValue = OriginalNegativeValue, "
                "OriginalNegativeValue = OriginalPositiveValue");
        // The positive class is the category that now stands for the larger value.
        if (db.TableExists("DataSetColumnCategories")) {
            auto s = db.Prepare("UPDATE ResponseEncoding SET PositiveClass = (SELECT NominalValue FROM "
                                "DataSetColumnCategories WHERE Name = ? AND NumericValue = ? LIMIT 1) WHERE EXISTS "
                                "(SELECT 1 FROM DataSetColumnCategories WHERE Name = ? AND NumericValue = ?)");
            const std::string name = runfile::DataColumnName(y);
            s.Bind(1, name).Bind(2, high).Bind(3, name).Bind(4, high).Run();
        }
    }
    transaction.Commit();
    return true;
}

bool InvertClasses(const std::string& path)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    const bool inverted = InvertClasses(db);
    runfile::DropReplacedTables(db);
    return inverted;
}

bool TrainingClasses(const std::string& path, double& low, double& high)
{
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadOnly);
    const int y = ResponseColumn(db, "TrainingSet");
    return y >= 0 && TwoValues(db, "TrainingSet", y, low, high);
}

} // namespace logreg
