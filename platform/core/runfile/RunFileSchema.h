#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace runfile {

class SqliteDb;

// The run-file format of version "5.0": one SQLite database per run.
//
// Besides the tables that the upgrade and the converter name, the core keeps:
// - Models.Items: the chromosome as symbol codes joined by "," (ModelCodes.h);
// - ModelItems: one row per model, i = genes, t = head size, g = gene length,
//   l = linking-function code, v = engine kind;
// - ModelRndConsts: one row per constant, [index] = k within the gene,
//   [gene] = gene, [character] = "c" + k, [value];
// - data tables TrainingSet, TestingSet, TimeSeries, TimeSeriesTrainingSet,
//   TimeSeriesTestingSet: columns d0 .. dn FLOAT (the response last), then
//   "row INTEGER PRIMARY KEY" (the record id, from 1);
// - DataSetLabels: SetId 1 training, 2 validation, 5 testing series.
namespace schema {
inline constexpr std::string_view kCurrentVersion = "5.0";
inline constexpr double kLibraryVersion = 5.0;
} // namespace schema

// Every CREATE statement of an empty run file, in order (tables, then
// indexes). Data tables are not included: they depend on the column count.
const std::vector<std::string>& SchemaStatements();
// The same as one SQL text, statements separated by ";\n".
std::string SchemaSql();

// Creates an empty version "5.0" run file at path (which must not exist),
// with one TemplateInfo row. Raises MrvnError on failure.
void CreateEmptyRunFile(const std::string& path, const std::string& name = "Morvane Run",
                        const std::string& description = "");
// Adds the schema to an open, empty database.
void CreateSchema(SqliteDb& db, const std::string& name, const std::string& description);

// Data tables known to the format. Only these names are ever pasted into SQL.
enum class DataTable {
    Training,
    Testing,
    TimeSeries,
    TimeSeriesTraining,
    TimeSeriesTesting,
    OriginalData
};
const char* DataTableName(DataTable table);
// Code of DataSetLabels.SetId for a table (1, 2, 5; 0 for the others).
int DataTableSetId(DataTable table);
// "d0", "d1", ...
std::string DataColumnName(int column);
// Drops and creates a data table with `columns` FLOAT columns and the row id.
void CreateDataTable(SqliteDb& db, DataTable table, int columns);

} // namespace runfile
