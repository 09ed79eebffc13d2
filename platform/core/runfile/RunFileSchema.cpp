/*
 * Defines the fixed SQLite tables of a run file and creates new files that hold them. One list of
 * statements is the source both for the script text and for the tables made through a connection,
 * so the two cannot drift apart. Creating a file opens a new database, runs the list and adds the
 * version row, and removes the file again if any of this fails. The data tables are not in the
 * list because their number of columns varies; they are made one at a time, under names and column
 * names derived here.
 */
#include "platform/core/runfile/RunFileSchema.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/SqliteDb.h"

#include <filesystem>

namespace runfile {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Order matters: each index comes after the table it covers. The statements have no IF
// NOT EXISTS, so SQLite refuses them in a database that already has these tables. Some end in a
// semicolon and some do not; code that joins them has to allow for both.
const std::vector<std::string>& SchemaStatements()
{
    // Tables named by the upgrade and the converter use their statements
    // as written there; the others are this library's own.
    static const std::vector<std::string> statements = {
        "CREATE TABLE TemplateInfo (name TEXT, description TEXT, version TEXT)",
        "CREATE TABLE RunParameters (Id INTEGER PRIMARY KEY, namespace TEXT NOT NULL, element TEXT NOT NULL, "
        "valtype INTEGER NOT NULL, vartype INTEGER, intvalue INTEGER, floatvalue FLOAT, longtextvalue TEXT)",
        "CREATE TABLE Models (Id INTEGER PRIMARY KEY, ModelIndex INTEGER, Selected INTEGER, Tested INTEGER, "
        "Generation INTEGER, RndConstPerGene INTEGER, Items TEXT)",
        "CREATE TABLE ModelStats (ModelId INTEGER, TestAccuracy FLOAT, TestFitness FLOAT, TestMaxFitness FLOAT, "
        "TestRSquare FLOAT, TrainAccuracy FLOAT, TrainFitness FLOAT, TrainMaxFitness FLOAT, TrainRSquare FLOAT)",
        "CREATE INDEX ModelStats_ModelIdx ON ModelStats(ModelId)",
        "CREATE TABLE ModelSizes (ModelId INTEGER, Gene INTEGER, Size INTEGER)",
        "CREATE INDEX ModelSizes_ModelIdx ON ModelSizes(ModelId);",
        "CREATE TABLE ModelResults (ModelId INTEGER, Value FLOAT)",
        "CREATE INDEX ModelResults_ModelIdx ON ModelResults(ModelId)",
        "CREATE TABLE ModelRndConsts (ModelId INTEGER, [index] INTEGER, [gene] INTEGER, [character] TEXT, [value] "
        "FLOAT)",
        "CREATE INDEX ModelRndConsts_ModelIdx ON ModelRndConsts(ModelId);",
        "CREATE TABLE ModelsExt (Id INTEGER, ModelId INTEGER NOT NULL, RunIndex INTEGER NOT NULL, "
        "TrainCorreCoeff float NOT NULL DEFAULT -10,TestCorreCoeff float NOT NULL DEFAULT -10, primary key (Id))",
        "CREATE INDEX modelid_modelsext_idx on ModelsExt(Modelid);",
        "CREATE TABLE ModelItems(Id INTEGER, ModelId INTEGER NOT NULL, i,t,g,l,v,primary key (Id))",
        "CREATE INDEX ModelItems_ModelIdx ON ModelItems(ModelId)",
        "CREATE TABLE ModelsExt5 (Id INTEGER, ModelId INTEGER NOT NULL, RoundingThreshold float, Slope float, "
        "Intercept float, TrainTP int, TrainTN int, TrainFP int, TrainFN int, TestTP int, TestTN int, TestFP int, "
        "TestFN int, TrainSetTargetMaxValue float, TrainSetTargetMinValue float, TrainSetTargetNoOfMaxVals int, "
        "TrainAverage float, TrainStdev float, TrainMin float, TrainMax float, TrainWorkStats float, "
        "TestWorkStats float, TrainCalcErrors INTEGER, TestCalcErrors INTEGER, primary key (Id));",
        "CREATE INDEX modelid_modelsext5_idx on ModelsExt5(Modelid);",
        "CREATE TABLE ModelsVarImp (Id INTEGER, ModelId INTEGER NOT NULL, ColumnIndex INTEGER NOT NULL, "
        "Importance float NOT NULL, Type INTEGER NOT NULL, primary key (Id));",
        "CREATE TABLE ModelDecileTable (Id INTEGER PRIMARY KEY, DataSet INTEGER, ModelId INTEGER, Decile INTEGER, "
        "Records INTEGER, Positives INTEGER, MinValue FLOAT, MaxValue FLOAT)",
        "CREATE TABLE ModelDecileValues (Id INTEGER PRIMARY KEY, DataSet INTEGER, ModelId INTEGER, Decile INTEGER, "
        "Value FLOAT)",
        "CREATE TABLE DataSetLabels (Id INTEGER PRIMARY KEY, SetId INTEGER, [column] INTEGER, label TEXT)",
        "CREATE TABLE OriginalDataLabels (Id INTEGER PRIMARY KEY, SetId INTEGER, Label TEXT, ColumnIndex INTEGER);",
        "CREATE TABLE OriginalDataMetaData(Id INTEGER PRIMARY KEY, SetId INTEGER, StartAt INTEGER, EndAt INTEGER, "
        "Records INTEGER);",
        "CREATE TABLE OriginalDataInitialMetaData ( Id INTEGER PRIMARY KEY, SetId INTEGER, StartAt INTEGER, "
        "EndAt INTEGER, Records INTEGER);",
        "CREATE TABLE DataSetColumn (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, Name TEXT NOT NULL, "
        "OriginalLabel TEXT, IsNominal BIT, Categories INTEGER, MissingCount INTEGER, IsResponse INTEGER NOT NULL);",
        "CREATE UNIQUE INDEX DataSetColumn_idx ON DataSetColumn(ColumnIndex);",
        "CREATE TABLE DataSetColumnCategories ( Id INTEGER PRIMARY KEY NOT NULL, Name TEXT, NominalValue TEXT, "
        "NumericValue FLOAT, CategoryCount INTEGER);",
        "CREATE UNIQUE INDEX DataSetColumnCategories_idx ON DataSetColumnCategories(Name, NominalValue);",
        "CREATE TABLE DataSetStatistics (Id INTEGER, DataSetId INTEGER, ColumnIndex INTEGER, Centroid float NOT NULL, "
        "Medoid float NOT NULL, Minimum float NOT NULL, Maximum float NOT NULL, StandardDeviation float NOT NULL, "
        "primary key (Id));",
        "CREATE TABLE DataSetStatisticsForCode (Id INTEGER, DataSetId INTEGER, ColumnIndex INTEGER, "
        "Centroid float NOT NULL, Medoid float NOT NULL, Minimum float NOT NULL, Maximum float NOT NULL, "
        "StandardDeviation float NOT NULL, primary key (Id));",
        "CREATE TABLE DataSetClassStatistics (Id INTEGER, DataSetId INTEGER, ColumnId INTEGER, Class FLOAT, "
        "Centroid float NOT NULL, Medoid float NOT NULL, Minimum float NOT NULL, Maximum float NOT NULL, "
        "RecordCount INTEGER NOT NULL, primary key (Id));",
        "CREATE TABLE DataSetStatisticsForMissing (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, "
        "Average float NOT NULL, Median float NOT NULL, Minimum float NOT NULL, Maximum float NOT NULL, "
        "MidRange float NOT NULL);",
        "CREATE UNIQUE INDEX DataSetStatisticsForMissing_idx ON DataSetStatisticsForMissing(ColumnIndex);",
        "CREATE TABLE DiscretizedByAverageColumn (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, Average "
        "float);",
        "CREATE TABLE MissingMappings (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, MissingCount INTEGER, "
        "OriginalValue TEXT, Replacement FLOAT, ReplacementType INTEGER);",
        "CREATE TABLE ResponseEncoding (Id INTEGER PRIMARY KEY NOT NULL, PositiveClass TEXT, "
        "OriginalPositiveValue FLOAT, OriginalNegativeValue FLOAT, NewPositiveValue FLOAT, NewNegativeValue FLOAT);",
        "CREATE TABLE SubSelection (Id integer primary key autoincrement,row  integer);",
        "CREATE TABLE SubSelectionDominant (Id integer primary key autoincrement,row  integer);",
        "CREATE TABLE SubSelectionMinor (Id integer primary key autoincrement,row integer);",
        "CREATE TABLE temp01 (Id INTEGER PRIMARY KEY NOT NULL, rows INTEGER);",
        "CREATE TABLE temp02 (Id INTEGER PRIMARY KEY NOT NULL, rows INTEGER);",
        "CREATE TABLE FunctionSet (idx INTEGER, type TEXT, name TEXT, arity INTEGER, selected INTEGER, "
        "editable INTEGER, shortdef TEXT, symbol TEXT, weight INTEGER, itemtype INTEGER, paramlst TEXT, "
        "definition TEXT)",
    };
    return statements;
}

// Joins the statements into one script, one statement after another, each ended by a single
// semicolon and a line break.
std::string SchemaSql()
{
    std::string sql;
    for (const auto& statement : SchemaStatements()) {
        sql += statement;
        // The ModelStats index statement ends in ")" and gets a semicolon here, while the
        // ModelSizes one brings its own and is left alone. The statement was just appended, so
        // back() has a character to look at.
        if (sql.back() != ';')
            sql += ';';
        sql += '\n';
    }
    return sql;
}

// Expects a database without these tables. An exception from a statement or from the insert leaves
// before Commit, so the schema and its version row are committed together or not at all.
void CreateSchema(SqliteDb& db, const std::string& name, const std::string& description)
{
    SqliteTransaction transaction(db);
    for (const auto& statement : SchemaStatements())
        db.Exec(statement);
    // Writes the TemplateInfo row in which RunFileReader::Version looks for the version. The
    // version is the constant of this build, not a caller's choice. Binding the texts, counted
    // from 1, lets a name or description contain quotes.
    db.Prepare("INSERT INTO TemplateInfo (name, description, version) VALUES (?, ?, ?)")
        .Bind(1, name)
        .Bind(2, description)
        .Bind(3, schema::kCurrentVersion)
        .Run();
    transaction.Commit();
}

// Creates a new file only: a path that already exists raises MrvnError 58 and is left untouched.
void CreateEmptyRunFile(const std::string& path, const std::string& name, const std::string& description)
{
    std::error_code ec;
    // This check must stay outside the try block, since the handler deletes the path and would
    // otherwise delete the file that was already there. With `ec` a failed lookup gives false
    // instead of throwing, and the attempt to open then decides.
    if (std::filesystem::exists(path, ec))
        throw MrvnError(58, "RunFileSchema", "File already exists: " + path);
    try {
        // Declared inside the try block so that the connection object is destroyed before the
        // handler runs; Windows would not delete a file that is still open.
        SqliteDb db(path, SqliteDb::Mode::Create);
        CreateSchema(db, name, description);
    } catch (...) {
        // The `ec` form does not throw when the removal fails, so the caller still gets the
        // exception that stopped the creation.
        std::filesystem::remove(path, ec);
        throw;
    }
}

// The names are string literals, so the pointer stays valid and can be put straight into SQL text.
const char* DataTableName(DataTable table)
{
    switch (table) {
    case DataTable::Training: return "TrainingSet";
    case DataTable::Testing: return "TestingSet";
    case DataTable::TimeSeries: return "TimeSeries";
    case DataTable::TimeSeriesTraining: return "TimeSeriesTrainingSet";
    case DataTable::TimeSeriesTesting: return "TimeSeriesTestingSet";
    case DataTable::OriginalData: return "OriginalData";
    }
    // Reached only by a value outside the enumerators listed above. Leaving out a default case
    // lets compilers warn when a new enumerator has no name here.
    return "TrainingSet";
}

// Only three tables have a number of their own. The others share 0, so a set id of 0 cannot be
// turned back into one table.
int DataTableSetId(DataTable table)
{
    switch (table) {
    case DataTable::Training: return 1;
    case DataTable::Testing: return 2;
    case DataTable::TimeSeriesTesting: return 5;
    default: return 0;
    }
}

// Columns count from 0: a table of three columns has d0, d1 and d2.
std::string DataColumnName(int column) { return "d" + std::to_string(column); }

// Replaces the table, so the rows of an earlier one of that name are lost. No transaction is
// opened here; a caller that needs the drop and the create to succeed or fail together must hold
// one.
void CreateDataTable(SqliteDb& db, DataTable table, int columns)
{
    // Checked before the drop, so a bad count leaves an existing table as it was.
    if (columns < 1)
        throw MrvnError(5, "RunFileSchema", "A data table needs at least one column.");
    const std::string name = DataTableName(table);
    std::string sql = "CREATE TABLE " + name + " (";
    for (int c = 0; c < columns; ++c)
        sql += DataColumnName(c) + " FLOAT, ";
    // Each data column ends in a comma, so `row` can close the list: two columns for Testing give
    // "CREATE TABLE TestingSet (d0 FLOAT, d1 FLOAT, row INTEGER PRIMARY KEY)". In SQLite such a
    // key is the row id itself, which makes the highest id and ranges of ids quick to find without
    // another index.
    sql += "row INTEGER PRIMARY KEY)";
    db.Exec("DROP TABLE IF EXISTS " + name);
    db.Exec(sql);
}

} // namespace runfile
