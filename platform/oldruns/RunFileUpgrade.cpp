/*
 * Brings an older run database up to the current layout in place, inside one SQLite transaction.
 * UpgradeRunFile opens the working copy, lets MarkSourceVersion decide from the tables present
 * which old layout it holds, and hands that answer to UpgradeDatabase. That step adds missing
 * tables, parameters and per-model rows, then rebuilds the training, testing and original data so
 * that their record numbers agree. The source version and the problem category together decide
 * which defaults are added and which stored results are dropped. The order matters: the source
 * must be judged before the upgrade creates the tables it is judged by, and the commit comes after
 * all the steps.
 */
#include "platform/oldruns/RunFileUpgrade.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/ThresholdTypes.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Older.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/core/runfile/SqliteDb.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oldruns {
namespace {

namespace keys = runfile::keys;
using runfile::QuoteIdentifier;
using runfile::SqliteDb;

// Also tells this code's own refusals from other errors: UpgradeRunFile compares an error's source
// with it before rewording the message.
constexpr const char* kSource = "RunFileUpgrade";
constexpr const char* kStepMessage = "Upgrading file step ";

// Problem categories as the run file stores them.
enum Category : long {
    // The stored category number is compared with these values and kLogistic is written back to
    // the file, so renumbering them would misread existing runs.
    kFunctionFinding = 0,
    kClassification = 1,
    kTimeSeries = 2,
    kLogicSynthesis = 3,
    kLogistic = 4
};

// Working statistics: R-square and accuracy.
constexpr long kStatisticRSquare = 2;
constexpr long kStatisticAccuracy = 5;
// The threshold kind of a logistic-regression run, and of the others.
constexpr long kThresholdLogistic = runfile::thresholdtype::kLogistic;
constexpr long kThresholdPlain = runfile::thresholdtype::kUserDefined;
// A rounding threshold that asks for recalculation.
constexpr double kRecalculateThreshold = -999999;
// Applies when the file has no ModelDecileTable to count the buckets from.
constexpr long kDefaultBuckets = 10;
constexpr long kSelectedChartDefault = 1129;

// The two columns that together identify a row of RunParameters.
struct Key {
    std::string Namespace;
    std::string Element;
};

// The lookups and writes by key below go through this split, so that they agree on which part is
// the namespace and which the element.
Key SplitKey(std::string_view key)
{
    auto [section, name] = runfile::SplitParamKey(key);
    return {std::move(section), std::move(name)};
}

// One RunParameters row without its key. The row has a column for each kind of value, and Type
// tells which one counts; the others hold the fillers -1, -1.0 and "--". Double(0.15), for
// example, is stored as intvalue -1, floatvalue 0.15 and longtextvalue "--".
struct Value {
    int Type = kParamLong;
    std::int64_t Int = -1;
    double Float = -1.0;
    std::string Text = "--";

    static Value Integer(std::int64_t v) { return {kParamInteger, v, -1.0, "--"}; }
    static Value Long(std::int64_t v) { return {kParamLong, v, -1.0, "--"}; }
    static Value Double(double v) { return {kParamDouble, -1, v, "--"}; }
    // A boolean lives in the text column as "1" or "0"; its intvalue stays -1, so ParamInt would
    // not read it as 0 or 1.
    static Value Boolean(bool v) { return {kParamBoolean, -1, -1.0, v ? "1" : "0"}; }
};

bool HasParam(SqliteDb& db, std::string_view key)
{
    const Key k = SplitKey(key);
    auto s = db.Prepare("SELECT 1 FROM RunParameters WHERE namespace = ? AND element = ? LIMIT 1");
    s.Bind(1, k.Namespace).Bind(2, k.Element);
    return s.Step();
}

// Does not look for an existing row of the key; AddParam and PutParam call HasParam first, which
// keeps this from adding a second one.
void InsertParam(SqliteDb& db, std::string_view key, const Value& v)
{
    const Key k = SplitKey(key);
    db.Prepare("INSERT INTO RunParameters (Id, namespace, element, valtype, vartype, intvalue, floatvalue, "
               "longtextvalue) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, k.Namespace)
        .Bind(2, k.Element)
        .Bind(3, v.Type)
        .Bind(4, v.Type)
        .Bind(5, v.Int)
        .Bind(6, v.Float)
        .Bind(7, v.Text)
        .Run();
}

// Adds the parameter only when the run has none of that key: a stored value
// is the user's.
void AddParam(SqliteDb& db, std::string_view key, const Value& v)
{
    if (!HasParam(db, key))
        InsertParam(db, key, v);
}

// Gives the parameter this value and type, adding it when absent; never a
// second row of one key.
void PutParam(SqliteDb& db, std::string_view key, const Value& v)
{
    if (!HasParam(db, key)) {
        InsertParam(db, key, v);
        return;
    }
    const Key k = SplitKey(key);
    // Writes all three value columns, so a change of type leaves no old value behind in a column
    // that no longer counts.
    db.Prepare("UPDATE RunParameters SET valtype = ?, vartype = ?, intvalue = ?, floatvalue = ?, longtextvalue = ? "
               "WHERE namespace = ? AND element = ?")
        .Bind(1, v.Type)
        .Bind(2, v.Type)
        .Bind(3, v.Int)
        .Bind(4, v.Float)
        .Bind(5, v.Text)
        .Bind(6, k.Namespace)
        .Bind(7, k.Element)
        .Run();
}

// Returns the fallback when the key has no row or its intvalue is NULL. If a file holds the key
// twice, the row with the lowest Id decides. A parameter stored as a double gives the filler -1
// rather than the fallback, so the caller must know the type.
std::int64_t ParamInt(SqliteDb& db, std::string_view key, std::int64_t otherwise)
{
    const Key k = SplitKey(key);
    auto s = db.Prepare("SELECT intvalue FROM RunParameters WHERE namespace = ? AND element = ? ORDER BY Id LIMIT 1");
    s.Bind(1, k.Namespace).Bind(2, k.Element);
    return s.Step() && !s.IsNull(0) ? s.GetInt64(0) : otherwise;
}

// Follows the rules of ParamInt on the floatvalue column, where the filler of a parameter of
// another type is -1.0.
double ParamFloat(SqliteDb& db, std::string_view key, double otherwise)
{
    const Key k = SplitKey(key);
    auto s = db.Prepare("SELECT floatvalue FROM RunParameters WHERE namespace = ? AND element = ? ORDER BY Id LIMIT 1");
    s.Bind(1, k.Namespace).Bind(2, k.Element);
    return s.Step() && !s.IsNull(0) ? s.GetDouble(0) : otherwise;
}

// Reads the first column of the first row, with 0 for no row or NULL. It binds nothing, so callers
// must quote the identifiers they put into the text.
std::int64_t QueryLong(SqliteDb& db, const std::string& sql)
{
    auto s = db.Prepare(sql);
    return s.Step() && !s.IsNull(0) ? s.GetInt64(0) : 0;
}

// Goes by the table's name alone: an existing table keeps its columns and records, and indexes
// named in the statement are not created for it. Where such a table needs an index, the caller
// creates it separately.
void CreateWhenAbsent(SqliteDb& db, const char* table, const char* statement)
{
    if (!db.TableExists(table))
        db.Exec(statement);
}

// The statements of the current layout for the tables the upgrade adds.
constexpr const char* kModelsExt =
    "CREATE TABLE ModelsExt (Id INTEGER, ModelId INTEGER NOT NULL, RunIndex INTEGER NOT NULL, "
    "TrainCorreCoeff float NOT NULL DEFAULT -10,TestCorreCoeff float NOT NULL DEFAULT -10, primary key (Id));"
    "CREATE INDEX IF NOT EXISTS modelid_modelsext_idx on ModelsExt(Modelid);";
// Rows the upgrade adds here fill the threshold, slope, intercept, working statistics and
// calculation errors; the remaining columns stay NULL.
constexpr const char* kModelsExt5 =
    "CREATE TABLE ModelsExt5 (Id INTEGER, ModelId INTEGER NOT NULL, RoundingThreshold float, Slope float, "
    "Intercept float, TrainTP int, TrainTN int, TrainFP int, TrainFN int, TestTP int, TestTN int, TestFP int, "
    "TestFN int, TrainSetTargetMaxValue float, TrainSetTargetMinValue float, TrainSetTargetNoOfMaxVals int, "
    "TrainAverage float, TrainStdev float, TrainMin float, TrainMax float, TrainWorkStats float, "
    "TestWorkStats float, TrainCalcErrors INTEGER, TestCalcErrors INTEGER, primary key (Id));";
constexpr const char* kModelItems =
    "CREATE TABLE ModelItems(Id INTEGER, ModelId INTEGER NOT NULL, i,t,g,l,v,primary key (Id))";
constexpr const char* kModelsVarImp =
    "CREATE TABLE ModelsVarImp (Id INTEGER, ModelId INTEGER NOT NULL, ColumnIndex INTEGER NOT NULL, "
    "Importance float NOT NULL, Type INTEGER NOT NULL, primary key (Id));";
constexpr const char* kStatisticsForMissing =
    "CREATE TABLE DataSetStatisticsForMissing (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, "
    "Average float NOT NULL, Median float NOT NULL, Minimum float NOT NULL, Maximum float NOT NULL, "
    "MidRange float NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS DataSetStatisticsForMissing_idx ON DataSetStatisticsForMissing(ColumnIndex);";
constexpr const char* kSubSelection = "CREATE TABLE SubSelection (Id integer primary key autoincrement,row  integer);";
constexpr const char* kSubSelectionDominant =
    "CREATE TABLE SubSelectionDominant (Id integer primary key autoincrement,row  integer);";
constexpr const char* kSubSelectionMinor =
    "CREATE TABLE SubSelectionMinor (Id integer primary key autoincrement,row integer);";
constexpr const char* kOriginalDataLabels =
    "CREATE TABLE OriginalDataLabels (Id INTEGER PRIMARY KEY, SetId INTEGER, Label TEXT, ColumnIndex INTEGER);";
// StartAt and EndAt are record numbers of OriginalData, both inclusive. SetId 1 is the training
// set and 2 the testing set.
constexpr const char* kOriginalDataMetaData =
    "CREATE TABLE OriginalDataMetaData(Id INTEGER PRIMARY KEY, SetId INTEGER, StartAt INTEGER, EndAt INTEGER, "
    "Records INTEGER);";
constexpr const char* kOriginalDataInitialMetaData =
    "CREATE TABLE OriginalDataInitialMetaData ( Id INTEGER PRIMARY KEY, SetId INTEGER, StartAt INTEGER, "
    "EndAt INTEGER, Records INTEGER);";
constexpr const char* kDataSetColumn =
    "CREATE TABLE DataSetColumn (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, Name TEXT NOT NULL, "
    "OriginalLabel TEXT, IsNominal BIT, Categories INTEGER, MissingCount INTEGER, IsResponse INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX DataSetColumn_idx ON DataSetColumn(ColumnIndex);";
// The unique index on Name and NominalValue allows one row per value of a variable, and it is what
// INSERT OR REPLACE in RebuildDataTables acts on.
constexpr const char* kDataSetColumnCategories =
    "CREATE TABLE DataSetColumnCategories ( Id INTEGER PRIMARY KEY NOT NULL, Name TEXT, NominalValue TEXT, "
    "NumericValue FLOAT, CategoryCount INTEGER);"
    "CREATE UNIQUE INDEX IF NOT EXISTS DataSetColumnCategories_idx ON DataSetColumnCategories(Name, NominalValue);";
constexpr const char* kResponseEncoding =
    "CREATE TABLE ResponseEncoding (Id INTEGER PRIMARY KEY NOT NULL, PositiveClass TEXT, "
    "OriginalPositiveValue FLOAT, OriginalNegativeValue FLOAT, NewPositiveValue FLOAT, NewNegativeValue FLOAT);";
constexpr const char* kDataSetStatistics =
    "CREATE TABLE DataSetStatistics (Id INTEGER, DataSetId INTEGER, ColumnIndex INTEGER, Centroid float NOT NULL, "
    "Medoid float NOT NULL, Minimum float NOT NULL, Maximum float NOT NULL, StandardDeviation float NOT NULL, "
    "primary key (Id));";
constexpr const char* kDataSetStatisticsForCode =
    "CREATE TABLE DataSetStatisticsForCode (Id INTEGER, DataSetId INTEGER, ColumnIndex INTEGER, "
    "Centroid float NOT NULL, Medoid float NOT NULL, Minimum float NOT NULL, Maximum float NOT NULL, "
    "StandardDeviation float NOT NULL, primary key (Id));";
constexpr const char* kDataSetClassStatistics =
    "CREATE TABLE DataSetClassStatistics (Id INTEGER, DataSetId INTEGER, ColumnId INTEGER, Class FLOAT, "
    "Centroid float NOT NULL, Medoid float NOT NULL, Minimum float NOT NULL, Maximum float NOT NULL, "
    "RecordCount INTEGER NOT NULL, primary key (Id));";
constexpr const char* kDiscretizedByAverageColumn =
    "CREATE TABLE DiscretizedByAverageColumn (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, Average float);";
constexpr const char* kMissingMappings =
    "CREATE TABLE MissingMappings (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, MissingCount INTEGER, "
    "OriginalValue TEXT, Replacement FLOAT, ReplacementType INTEGER);";
constexpr const char* kTemp01 = "CREATE TABLE temp01 (Id INTEGER PRIMARY KEY NOT NULL, rows INTEGER);";
constexpr const char* kTemp02 = "CREATE TABLE temp02 (Id INTEGER PRIMARY KEY NOT NULL, rows INTEGER);";

// The columns of a data table in their order, "row" last.
std::vector<std::string> DataColumns(SqliteDb& db, const std::string& table)
{
    std::vector<std::string> columns;
    auto s = db.Prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    s.Bind(1, table);
    while (s.Step())
        columns.push_back(s.GetText(0));
    // Callers count on at least one data column before "row": they take the entry before the last
    // as the response. A table that does not exist yields no columns and ends here too.
    if (columns.size() < 2 || columns.back() != "row")
        throw MrvnError(42002, kSource,
                        "The table " + table + " of the run file is damaged: its last column is not \"row\".");
    return columns;
}

// Quotes and joins all columns but the last, which DataColumns has checked to be "row". Without
// withRow the list ends before it, so that RebuildDataTable can append a computed record number in
// its place.
std::string ColumnList(const std::vector<std::string>& columns, bool withRow)
{
    std::string list;
    // Comparing c + 1 with the size, rather than c with size - 1, keeps an empty list from
    // wrapping the unsigned subtraction.
    for (std::size_t c = 0; c + 1 < columns.size(); ++c)
        list += (list.empty() ? "" : ", ") + QuoteIdentifier(columns[c]);
    if (withRow)
        list += ", row";
    return list;
}

// Declares the data columns as FLOAT in the given order with "row" last, which the SELECT * copies
// between these tables depend on. With rowKey the record number is the primary key, so a repeated
// number makes the insert fail.
std::string CreateStatement(const std::string& table, const std::vector<std::string>& columns, bool rowKey)
{
    std::string sql = "CREATE TABLE " + QuoteIdentifier(table) + " (";
    for (std::size_t c = 0; c + 1 < columns.size(); ++c)
        sql += QuoteIdentifier(columns[c]) + " FLOAT, ";
    sql += rowKey ? "row INTEGER PRIMARY KEY)" : "row INTEGER)";
    return sql;
}

// Re-creates a data table without a primary key on "row", with its records
// numbered first + 1, first + 2, ... in their old order, and an empty Backup
// twin of the same columns. Returns the number of records.
std::int64_t RebuildDataTable(SqliteDb& db, const std::string& table, std::int64_t first, const char* rowIndex)
{
    const std::vector<std::string> columns = DataColumns(db, table);
    // SQLite cannot drop a primary key from an existing table, so the records move to a new table
    // that then takes the old name.
    const std::string temp = table + "Upgrade";
    // A leftover table of this name would make the CREATE below fail.
    db.Exec("DROP TABLE IF EXISTS " + QuoteIdentifier(temp));
    db.Exec(CreateStatement(temp, columns, false));
    // ROW_NUMBER closes gaps while keeping the order. With first = 3, testing records numbered 7
    // and 9 become 4 and 5. Both column lists must name the same columns in the same order, with
    // the computed number going into "row".
    db.Prepare("INSERT INTO " + QuoteIdentifier(temp) + " (" + ColumnList(columns, true) + ") SELECT "
               + ColumnList(columns, false) + ", ? + ROW_NUMBER() OVER (ORDER BY row) FROM " + QuoteIdentifier(table))
        .Bind(1, first)
        .Run();
    db.Exec("DROP TABLE " + QuoteIdentifier(table));
    db.Exec("ALTER TABLE " + QuoteIdentifier(temp) + " RENAME TO " + QuoteIdentifier(table));
    // Dropping the old table dropped its indexes as well, so the index has to be created again on
    // the renamed one, after its name is free.
    db.Exec(std::string("CREATE INDEX IF NOT EXISTS ") + rowIndex + " ON " + QuoteIdentifier(table) + " (row)");
    const std::string backup = table + "Backup";
    db.Exec("DROP TABLE IF EXISTS " + QuoteIdentifier(backup));
    // The twin stays empty here; one left by an earlier state of the file is replaced, not kept.
    db.Exec(CreateStatement(backup, columns, false));
    return QueryLong(db, "SELECT COUNT(*) FROM " + QuoteIdentifier(table));
}

// One label per variable of the training set: the stored labels of set 1,
// and "d" + index where there are fewer.
std::vector<std::string> ColumnLabels(SqliteDb& db, std::size_t variables)
{
    std::vector<std::string> labels;
    if (db.TableExists("DataSetLabels")) {
        auto s = db.Prepare("SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY Id");
        // A NULL label becomes an empty string instead of being skipped, because a label belongs
        // to its variable by position and skipping would shift the later ones. Labels beyond the
        // number of variables are ignored.
        while (s.Step() && labels.size() < variables)
            labels.push_back(s.IsNull(0) ? std::string() : s.GetText(0));
    }
    // The current size is the index of the next variable: with two stored labels for four
    // variables, "d2" and "d3" are added.
    while (labels.size() < variables)
        labels.push_back("d" + std::to_string(labels.size()));
    return labels;
}

// Training records 1 .. n, testing records n + 1 .. n + m (a time-series run
// keeps its testing records numbered 1 .. m), the original data with its
// labels and ranges, and the description of every variable.
void RebuildDataTables(SqliteDb& db, long category)
{
    // Training data is required, while the testing set is optional throughout this method.
    if (!db.TableExists("TrainingSet"))
        throw MrvnError(42002, kSource, "The run file holds no training data (table TrainingSet).");
    const bool timeSeries = category == kTimeSeries;
    const bool hasTesting = db.TableExists("TestingSet");
    const std::int64_t n = RebuildDataTable(db, "TrainingSet", 0, "ts_row");
    std::int64_t m = 0;
    // Starting after n gives the testing records numbers that the training set does not use, so
    // both can go into OriginalData under one primary key. A time-series run restarts at 1, and
    // its testing records are left out of OriginalData below.
    if (hasTesting)
        m = RebuildDataTable(db, "TestingSet", timeSeries ? 0 : n, "vl_row");

    // Read after the rebuild; the rebuild keeps the names and order of the columns, so this list
    // also serves to create OriginalData.
    const std::vector<std::string> columns = DataColumns(db, "TrainingSet");
    // The order counts as well as the names, because the testing records are copied into
    // OriginalData by position.
    if (hasTesting && !timeSeries && DataColumns(db, "TestingSet") != columns)
        throw MrvnError(42002, kSource,
                        "The run file is damaged: its testing set has other columns than its "
                        "training set.");
    for (const char* table : {"OriginalData", "OriginalDataBackup"})
        db.Exec(std::string("DROP TABLE IF EXISTS ") + table);
    // Only OriginalData itself gets the key on "row"; its Backup twin is created without one.
    db.Exec(CreateStatement("OriginalData", columns, true));
    db.Exec(CreateStatement("OriginalDataBackup", columns, false));
    db.Exec("INSERT INTO OriginalData SELECT * FROM TrainingSet");
    if (hasTesting && !timeSeries)
        db.Exec("INSERT INTO OriginalData SELECT * FROM TestingSet");

    // One label per data column: the size less one leaves out "row".
    const std::vector<std::string> labels = ColumnLabels(db, columns.size() - 1);
    CreateWhenAbsent(db, "OriginalDataLabels", kOriginalDataLabels);
    db.Exec("DELETE FROM OriginalDataLabels");
    {
        auto s = db.Prepare("INSERT INTO OriginalDataLabels (Id, SetId, Label, ColumnIndex) VALUES (NULL, 1, ?, ?)");
        for (std::size_t i = 0; i < labels.size(); ++i) {
            s.Bind(1, labels[i]).Bind(2, static_cast<std::int64_t>(i)).Run();
            s.Reset();
        }
    }
    CreateWhenAbsent(db, "OriginalDataMetaData", kOriginalDataMetaData);
    CreateWhenAbsent(db, "OriginalDataInitialMetaData", kOriginalDataInitialMetaData);
    db.Exec("DELETE FROM OriginalDataMetaData");
    db.Exec("DELETE FROM OriginalDataInitialMetaData");
    // With 100 training and 40 testing records the rows are set 1 from 1 to 100 with 100 records,
    // and set 2 from 101 to 140 with 40. The second row is left out for a time-series run, as its
    // testing records are not in OriginalData.
    auto meta = db.Prepare("INSERT INTO OriginalDataMetaData VALUES (NULL, ?, ?, ?, ?)");
    meta.Bind(1, 1).Bind(2, 1).Bind(3, n).Bind(4, n).Run();
    if (hasTesting && !timeSeries) {
        meta.Reset();
        meta.Bind(1, 2).Bind(2, n + 1).Bind(3, n + m).Bind(4, m).Run();
    }
    // Both tables were emptied above, so the Ids can be copied along with the ranges, and the
    // initial description starts out equal to the current one.
    db.Exec("INSERT INTO OriginalDataInitialMetaData SELECT * FROM OriginalDataMetaData");

    // The variables; the response is the last.
    db.Exec("DROP TABLE IF EXISTS DataSetColumn");
    db.Exec(kDataSetColumn);
    const std::size_t c = labels.size();
    {
        // The fixed values are IsNominal 0, Categories NULL and MissingCount 0; the last parameter
        // marks the response.
        auto s = db.Prepare("INSERT INTO DataSetColumn VALUES (NULL, ?, ?, ?, 0, NULL, 0, ?)");
        for (std::size_t id = 0; id < c; ++id) {
            s.Bind(1, static_cast<std::int64_t>(id)).Bind(2, "d" + std::to_string(id)).Bind(3, labels[id]);
            s.Bind(4, id + 1 == c ? 1 : 0).Run();
            s.Reset();
        }
    }
    // There are c variables and "row" follows them, so index c - 1 is the response. c is at least
    // 1 because DataColumns refuses a table without a data column.
    const std::string response = QuoteIdentifier(columns[c - 1]);
    // Counts the distinct values over the training records and, where they were copied, the
    // testing records; NULL is not counted. The other variables keep NULL in Categories.
    db.Prepare("UPDATE DataSetColumn SET Categories = (SELECT COUNT(DISTINCT " + response
               + ") FROM OriginalData) WHERE ColumnIndex = ?")
        .Bind(1, static_cast<std::int64_t>(c - 1))
        .Run();
    // An existing table keeps its rows and merely gains the unique index if it lacks it; a missing
    // table is created with its index.
    db.Exec(db.TableExists("DataSetColumnCategories")
                ? "CREATE UNIQUE INDEX IF NOT EXISTS DataSetColumnCategories_idx ON DataSetColumnCategories(Name, "
                  "NominalValue);"
                : kDataSetColumnCategories);
    // These categories take the response as a set of classes, so function finding and time series,
    // whose responses are plain numbers, get no rows.
    if (category != kFunctionFinding && category != kTimeSeries) {
        const std::string name = "d" + std::to_string(c - 1);
        // Clears earlier categories of the response first, so that values no longer in the data do
        // not remain beside the new ones.
        db.Prepare("DELETE FROM DataSetColumnCategories WHERE Name = ?").Bind(1, name).Run();
        auto read = db.Prepare("SELECT " + response + ", COUNT(*) FROM OriginalData GROUP BY " + response + " ORDER BY "
                               + response);
        auto write = db.Prepare("INSERT OR REPLACE INTO DataSetColumnCategories VALUES (NULL, ?, ?, ?, ?)");
        // Codes follow the ascending order of the values, starting at 0. A response with 60
        // records of 0.0 and 40 of 1.0 gives "0.0" with code 0 and count 60, then "1.0" with code
        // 1 and count 40.
        std::int64_t code = 0;
        while (read.Step()) {
            write.Bind(1, name).Bind(2, read.GetText(0)).Bind(3, code++).Bind(4, read.GetInt64(1)).Run();
            write.Reset();
        }
        // The rows just written count at least one record, as they come from a GROUP BY, so this
        // removes empty categories of other variables.
        db.Exec("DELETE FROM DataSetColumnCategories WHERE CategoryCount = 0");
    }
}

// Files before ModelItems keep the structure of every model in the run's
// parameters: each model without a row gets its genes, head, gene length
// (from the length of its program), linking function and engine kind.
void FillModelStructures(SqliteDb& db)
{
    // A run has one set of these parameters, so all models filled in here share the same genes,
    // head, linking function and engine kind; the gene length alone is worked out per model.
    const std::int64_t genes = ParamInt(db, keys::kGenes, 0);
    const std::int64_t head = ParamInt(db, keys::kHead, 0);
    const std::int64_t linking = ParamInt(db, keys::kLinkingFunction, 0);
    const std::int64_t engineKind = ParamInt(db, keys::kEngineKind, 0);
    // Models that already have a row are passed over, so their own structure is not replaced by
    // the run's settings.
    auto models = db.Prepare("SELECT Id, Items FROM Models WHERE Id NOT IN (SELECT ModelId FROM ModelItems)");
    auto insert = db.Prepare("INSERT INTO ModelItems (ModelId, i, t, g, l, v) VALUES (?, ?, ?, ?, ?, ?)");
    while (models.Step()) {
        const auto codes = static_cast<std::int64_t>(
            runfile::ParseChromosome(models.IsNull(1) ? std::string() : models.GetText(1)).size());
        // The gene length is the number of codes divided by the genes: 30 codes in 3 genes give
        // 10. Without a gene count it is stored as 0, which avoids dividing by zero.
        insert.Bind(1, models.GetInt64(0)).Bind(2, genes).Bind(3, head).Bind(4, genes > 0 ? codes / genes : 0);
        insert.Bind(5, linking).Bind(6, engineKind).Run();
        insert.Reset();
    }
}

// The callback may be empty, and then nothing is reported. Steps 1 and 2 come from UpgradeRunFile
// and 3 to 6 from UpgradeDatabase, so a file that is already current stops at 2.
void Report(const UpgradeProgress& progress, long step)
{
    if (progress)
        progress(step, kStepMessage);
}

} // namespace

// Text without a dot is read whole, since there is no second dot to cut at. Empty text, or
// characters left after the number, raise an error instead of counting as version 0.
double ParseVersion(const std::string& text)
{
    // "4.3.1" reads as 4.3: major and minor decide.
    const auto second = text.find('.', text.find('.') + 1);
    const std::string number =
        second == std::string::npos || text.find('.') == std::string::npos ? text : text.substr(0, second);
    double value = 0;
    const char* first = number.data();
    const char* last = first + number.size();
    // from_chars expects a point as the decimal separator whatever the locale, so "4.3" reads the
    // same on every system.
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || end != last)
        throw MrvnError(13, kSource, "The run file names a version that is not a number: \"" + text + "\".");
    return value;
}

// Goes by the tables the file has before the caller's word. Without ModelsExt it is 4.0, and with
// ModelItems it is 4.3.1; kConvertedSource survives when ModelsExt exists and ModelItems does not.
// It must run before UpgradeDatabase, which creates ModelItems and would make an older file look
// like 4.3.1.
std::string MarkSourceVersion(SqliteDb& db, std::string sourceVersion)
{
    if (!db.TableExists("ModelsExt")) {
        sourceVersion = "4.0";
        db.Exec(kModelsExt);
        // Gives the existing models one row each with run index 1 and -10 for both coefficients,
        // the default of those columns.
        db.Exec("INSERT INTO ModelsExt (Id, ModelId, RunIndex, TrainCorreCoeff, TestCorreCoeff) "
                "SELECT NULL, Id, 1, -10, -10 FROM Models");
    } else if (db.TableExists("ModelItems")) {
        sourceVersion = "4.3.1";
    } else if (sourceVersion != kConvertedSource) {
        sourceVersion = "4.3";
    }
    db.Prepare("UPDATE TemplateInfo SET description = ?").Bind(1, sourceVersion).Run();
    return sourceVersion;
}

// Expects the version that MarkSourceVersion returned and an open transaction, since a failure
// midway leaves earlier steps to be undone. It returns false, having changed nothing itself, when
// the file's version is 5.0 or higher.
bool UpgradeDatabase(SqliteDb& db, const std::string& sourceVersion, UpgradeOutcome& outcome,
                     const UpgradeProgress& progress)
{
    {
        auto s = db.Prepare("SELECT version FROM TemplateInfo LIMIT 1");
        // A file without a TemplateInfo row goes on to the upgrade, whereas a NULL version becomes
        // empty text, which ParseVersion refuses.
        if (s.Step() && ParseVersion(s.IsNull(0) ? std::string() : s.GetText(0)) >= 5.0)
            return false;
    }
    const bool converted = sourceVersion == kConvertedSource;
    // The run had one threshold for all its models; it becomes the rounding threshold of each
    // model that gets a new ModelsExt5 row below.
    const double threshold = ParamFloat(db, keys::kThreshold, 0.0);
    db.Exec("UPDATE Models SET Tested = 0");

    // One ModelsExt5 row per model: models that have one keep it.
    CreateWhenAbsent(db, "ModelsExt5", kModelsExt5);
    // Created apart from the table, so that a file that already had ModelsExt5 gets the index too.
    db.Exec("CREATE INDEX IF NOT EXISTS modelid_modelsext5_idx on ModelsExt5(Modelid);");
    db.Prepare("INSERT INTO ModelsExt5 (ModelId, RoundingThreshold, Slope, Intercept, TrainWorkStats, TestWorkStats, "
               "TrainCalcErrors, TestCalcErrors) SELECT Id, ?, 0, 0, 0, 0, 0, 0 FROM Models "
               "WHERE Id NOT IN (SELECT ModelId FROM ModelsExt5)")
        .Bind(1, threshold)
        .Run();
    CreateWhenAbsent(db, "ModelItems", kModelItems);
    // Needs ModelItems to exist, hence after its creation.
    FillModelStructures(db);
    CreateWhenAbsent(db, "ModelsVarImp", kModelsVarImp);

    if (sourceVersion == "4.0") {
        // Put rather than Add: for a 4.0 file both settings are switched on even where the file
        // stores another value.
        PutParam(db, keys::kSaveRunHistory, Value::Boolean(true));
        PutParam(db, keys::kAppendToHistory, Value::Boolean(true));
    }
    if (!converted) {
        // Defaults for settings the file may lack; values it already stores are kept. A converted
        // run gets none of them here.
        AddParam(db, keys::kParsimonyPressureRate, Value::Double(0.15));
        AddParam(db, keys::kVariablePressureRate, Value::Double(0.01));
        AddParam(db, keys::kWithVariablePressureRate, Value::Boolean(false));
        AddParam(db, keys::kRelativeSimpleModel, Value::Integer(0));
        AddParam(db, keys::kPartitionType, Value::Long(0));
        AddParam(db, keys::kMiniBatchMode, Value::Boolean(false));
        AddParam(db, keys::kMiniBatchModePeriod, Value::Long(50));
        AddParam(db, keys::kSelectedChart, Value::Long(kSelectedChartDefault));
        AddParam(db, keys::kBetaFMeasure, Value::Double(1.0));
    }
    CreateWhenAbsent(db, "DataSetStatisticsForMissing", kStatisticsForMissing);
    db.Exec("CREATE INDEX IF NOT EXISTS ModelRndConsts_ModelIdx ON ModelRndConsts(ModelId);");
    db.Exec("CREATE INDEX IF NOT EXISTS ModelSizes_ModelIdx ON ModelSizes(ModelId);");

    // The deciles are computed again; their number stays.
    std::int64_t buckets = kDefaultBuckets;
    if (db.TableExists("ModelDecileTable")) {
        // Must be counted before the delete. With ten rows of data set 1 the parameter becomes 10,
        // whatever number was stored before.
        buckets = QueryLong(db, "SELECT COUNT(*) FROM ModelDecileTable WHERE DataSet = 1");
        db.Exec("DELETE FROM ModelDecileTable");
    }
    PutParam(db, keys::kBuckets, Value::Long(buckets));
    if (db.TableExists("ModelDecileValues"))
        db.Exec("DELETE FROM ModelDecileValues");
    CreateWhenAbsent(db, "SubSelection", kSubSelection);
    CreateWhenAbsent(db, "SubSelectionDominant", kSubSelectionDominant);
    CreateWhenAbsent(db, "SubSelectionMinor", kSubSelectionMinor);

    const long category = static_cast<long>(ParamInt(db, keys::kProblemCategory, kFunctionFinding));
    static constexpr double kRates[12] = {0.00206, 0.00277, 0.00277, 0.00277, 0.00277, 0.00277,
                                          0.00546, 0.00546, 0.00206, 0.00206, 0.00546, 0.00546};
    {
        // Unlike AddParam this overwrites stored rates and adds no missing ones. The row is
        // matched by its element alone, so the order of kRates must follow that of
        // kRateCorrections.
        auto s = db.Prepare("UPDATE RunParameters SET floatvalue = ? WHERE element = ?");
        for (int i = 0; i < 12; ++i) {
            s.Bind(1, kRates[i]).Bind(2, keys::kRateCorrections[i]).Run();
            s.Reset();
        }
    }

    const bool logic = category == kLogicSynthesis;
    if (!converted) {
        const struct {
            const char* Key;
            double Rate;
        } tableC[] = {
            {keys::kRandomChromosomes, 0.0026},
            {keys::kBestCloning, 0.0026},
            {keys::kRandomCloning, 0.00102},
            {keys::kFunctionInsertion, 0.00206},
            {keys::kLeafMutation, 0.00546},
            {keys::kBiasedLeafMutation, 0.00546},
            {keys::kConservativeMutation, 0.00546},
            {keys::kConservativeFunctionMutation, 0.00546},
            {keys::kPermutation, 0.00546},
            {keys::kConservativePermutation, 0.00546},
            {keys::kBiasedMutation, 0.00546},
            {keys::kStumblingMutation, 0.00141},
            {keys::kTailMutation, 0.00546},
            {keys::kTailInversion, 0.00546},
            {keys::kUniformRecombination, 0.00755},
            {keys::kUniformGeneRecombination, 0.00755},
            {keys::kNCPermutationDc, 0.00546},
            {keys::kNCConstantInsertion, 0.00123},
            {keys::kNCConstantFineTuning, logic ? 0.0 : 0.00206},
            {keys::kNCConstantRangeFinding, logic ? 0.0 : 0.000085},
        };
        for (const auto& row : tableC)
            AddParam(db, row.Key, Value::Double(row.Rate));
        AddParam(db, keys::kStrategies, Value::Integer(0));
    }
    Report(progress, 3);
    switch (category) {
    case kFunctionFinding:
        PutParam(db, keys::kWorkingStatistic, Value::Long(kStatisticRSquare));
        if (!converted) {
            // A response of two values is a logistic-regression problem.
            const std::vector<std::string> columns = DataColumns(db, "TrainingSet");
            const std::string response = QuoteIdentifier(columns[columns.size() - 2]);
            // The training set alone decides, and NULL is not counted as a value. A response of
            // just 0 and 1 turns the run into logistic regression; one with 0, 1 and 2 stays
            // function finding.
            if (QueryLong(db, "SELECT COUNT(DISTINCT " + response + ") FROM TrainingSet") == 2) {
                PutParam(db, keys::kProblemCategory, Value::Long(kLogistic));
                PutParam(db, keys::kThresholdType, Value::Integer(kThresholdLogistic));
                // Applies to all models, including those that had their own threshold, as the old
                // ones were made for another kind of problem. Their stored results go for the same
                // reason.
                db.Prepare("UPDATE ModelsExt5 SET RoundingThreshold = ?").Bind(1, kRecalculateThreshold).Run();
                db.Exec("DELETE FROM ModelResults");
                outcome.BecameLogistic = true;
            }
        }
        break;
    case kClassification:
    case kLogicSynthesis:
        PutParam(db, keys::kWorkingStatistic, Value::Long(kStatisticAccuracy));
        PutParam(db, keys::kThresholdType, Value::Integer(kThresholdPlain));
        // Results of classification runs are dropped for a 4.0 source alone; later sources and
        // logic synthesis keep theirs.
        if (category == kClassification && sourceVersion == "4.0")
            db.Exec("DELETE FROM ModelResults");
        break;
    case kTimeSeries:
        PutParam(db, keys::kWorkingStatistic, Value::Long(kStatisticRSquare));
        PutParam(db, keys::kThresholdType, Value::Integer(kThresholdPlain));
        break;
    // A run that is logistic regression already keeps its stored statistic and threshold type.
    default: break;
    }

    // The category read above holds for the data tables: a run that became
    // logistic regression keeps the description of a function-finding run.
    Report(progress, 4);
    // Comes after the switch, which still reads TrainingSet as the file stored it. The local
    // category is passed on purpose instead of being read again from the parameters.
    RebuildDataTables(db, category);
    Report(progress, 5);

    CreateWhenAbsent(db, "ResponseEncoding", kResponseEncoding);
    // A stored encoding is kept. Otherwise the positive class is 1.0, and the old and new values
    // are equal, so nothing is recoded.
    if (QueryLong(db, "SELECT COUNT(*) FROM ResponseEncoding") == 0)
        db.Exec("INSERT INTO ResponseEncoding VALUES (NULL, '1.0', 1.0, 0.0, 1.0, 0.0)");
    CreateWhenAbsent(db, "DataSetStatistics", kDataSetStatistics);
    CreateWhenAbsent(db, "DataSetStatisticsForCode", kDataSetStatisticsForCode);
    CreateWhenAbsent(db, "DataSetClassStatistics", kDataSetClassStatistics);
    CreateWhenAbsent(db, "DiscretizedByAverageColumn", kDiscretizedByAverageColumn);
    CreateWhenAbsent(db, "MissingMappings", kMissingMappings);
    if (!converted) {
        AddParam(db, keys::kMerging, Value::Long(0));
        AddParam(db, keys::kDiscretization, Value::Long(0));
        AddParam(db, keys::kDiscretizationThreshold, Value::Double(0.0));
        AddParam(db, keys::kDiscretizationThresholdType, Value::Long(0));
    }
    CreateWhenAbsent(db, "temp01", kTemp01);
    CreateWhenAbsent(db, "temp02", kTemp02);
    // Marks the file as upgraded after the tables and parameters are in place; the check at the
    // top reads this column.
    db.Prepare("UPDATE TemplateInfo SET version = ?").Bind(1, kCurrentVersion).Run();
    Report(progress, 6);
    return true;
}

namespace {

// What SQLite's error says of the file, without the statement that failed:
// the text the user reads when a file lacks what the upgrade reads.
std::string DamageOf(const std::string& description)
{
    // Cuts the failed statement that follows the last " [" in the description; without that mark
    // rfind gives npos and the whole text stays.
    std::string message = description.substr(0, description.rfind(" ["));
    // Returns what follows the prefix, or nothing when the message does not begin with it. "no
    // such table: ModelSizes" therefore gives "ModelSizes".
    const auto after = [&](const char* prefix) -> std::optional<std::string> {
        const std::string p = prefix;
        if (message.compare(0, p.size(), p) != 0)
            return std::nullopt;
        return message.substr(p.size());
    };
    if (const auto table = after("no such table: "))
        return "it has no table " + *table + ".";
    if (const auto column = after("no such column: "))
        return "a table lacks the column " + *column + ".";
    if (const auto column = after("table ")) {
        // "table X has no column named Y"
        const auto has = column->find(" has no column named ");
        if (has != std::string::npos)
            return "its table " + column->substr(0, has) + " has no column " + column->substr(has + 21) + ".";
    }
    // Reached by messages of other forms, so that their raw text is not shown to the user.
    return "its tables cannot be read as a run's tables.";
}

} // namespace

// Works directly on the file at workingCopy and commits only if no step threw. A file that is
// already current is no error: it comes back with Upgraded false.
UpgradeOutcome UpgradeRunFile(const std::string& workingCopy, const std::string& sourceVersion,
                              const UpgradeProgress& progress)
{
    UpgradeOutcome outcome;
    SqliteDb db(workingCopy, SqliteDb::Mode::ReadWrite);
    // Declared after db so that it is destroyed first, while the connection is still open.
    runfile::SqliteTransaction transaction(db);
    try {
        Report(progress, 1);
        outcome.SourceVersion = MarkSourceVersion(db, sourceVersion);
        Report(progress, 2);
        // The outcome is filled from two sides: UpgradeDatabase sets BecameLogistic through the
        // reference, and its return value becomes Upgraded.
        outcome.Upgraded = UpgradeDatabase(db, outcome.SourceVersion, outcome, progress);
    } catch (const MrvnError& e) {
        // The upgrade's own refusals name the damage already; SQLite's
        // errors come from a file that lacks a table or column it reads.
        if (e.Source() == kSource)
            throw;
        throw MrvnError(42002, kSource, "The run file is damaged: " + DamageOf(e.Description()));
    }
    transaction.Commit();
    return outcome;
}

} // namespace oldruns
