#pragma once
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileSchema.h"

#include <functional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace runfile {

class SqliteDb;

// Writes the tables of a run file. Every value is bound; table and column
// names come from the schema's fixed lists. Callers wrap related writes in a
// transaction (SqliteTransaction).
namespace writer {

// Replaces every RunParameters row.
void WriteParameters(SqliteDb& db, const std::vector<ParamEntry>& params);
// Updates the row of (section, name), or inserts it.
void WriteParameter(SqliteDb& db, const ParamEntry& param);

// Replaces a data table with `data` (record ids from data.RowIds, or 1..n
// when empty) and the labels of its data set when it has one. goOn, when
// given, is told the share of the records written now and then and asked
// whether to go on; a "no" raises kWriteStopped (the caller's transaction
// then undoes what was written).
void WriteData(SqliteDb& db, DataTable table, const DataMatrix& data, const std::function<bool(double)>& goOn = {});
void DropData(SqliteDb& db, DataTable table);
void WriteLabels(SqliteDb& db, int setId, const std::vector<std::string>& labels);

void WriteFunctionSet(SqliteDb& db, const std::vector<FunctionRow>& rows);

// Replaces every model. Models with Id 0 get a new id, written back. The
// outputs of the models in `keepResults` stay as the file holds them (a
// million rows each on a large run): the caller knows them to be the same.
// goOn, when given, is asked first, before each model and from inside the
// statements (not while a whole table is cleared); a "no" raises kWriteStopped
// (the caller's transaction then undoes what was written). share, when
// given, is told the share of the models' write done as it goes, from 0 to 1
// (between models and between pieces of a model's outputs).
void WriteModels(SqliteDb& db, std::vector<StoredModel>& models, const std::set<std::int64_t>& keepResults = {},
                 const std::function<bool()>& goOn = {}, const std::function<void(double)>& share = {});
// The error number of a write stopped through its goOn.
inline constexpr long kWriteStopped = 18; // the number of a stopped read, kReadStopped
// Appends one model; sets and returns its id. Its outputs are left out
// when `withResults` is false; `rowsDone` (may be empty) hears the output
// rows of each statement once it ran.
std::int64_t AppendModel(SqliteDb& db, StoredModel& model, bool withResults = true,
                         const std::function<void(std::size_t)>& rowsDone = {});
void DeleteModel(SqliteDb& db, std::int64_t modelId);

// Sets columns of the model's latest ModelsExt5 row, inserting the row when
// the model has none. Raises for a name that is not a column of that table.
void WriteModelFigures(SqliteDb& db, std::int64_t modelId,
                       std::span<const std::pair<std::string_view, double>> figures);
// Replaces the model's variable importances.
void WriteVariableImportances(SqliteDb& db, std::int64_t modelId, const std::vector<VariableImportance>& importances);

} // namespace writer
} // namespace runfile
