#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The missing-value counts a run file keeps (DataSetColumn.MissingCount per
// variable, MissingMappings.MissingCount per missing-value text), counted
// again over the records the data sets still hold. The original data mark
// each missing cell (NULL in OriginalData); a record counts while the
// training or the validation set holds its id.
namespace runfile {

class SqliteDb;

// The variables whose missing values the file keeps entries for, ascending:
// only these can have missing cells.
std::vector<int> MissingCountColumns(SqliteDb& db);

// The original records that miss a value of one of the variables counted,
// read before the data sets change: the counts are then summed over those of
// them the sets still hold (WriteMissingCounts). Only about one record in a
// hundred misses a value in most data, so this is what a recount keeps.
struct MissingCells {
    std::vector<int> Columns;          // the variables counted
    std::vector<std::int64_t> Rows;    // ids of the records that miss one of them
    std::vector<std::uint8_t> Missing; // per record, per variable: 1 when it misses it
    std::int64_t First = 0, Last = -1; // the ids of the original records, when there are any
};

// The variables of `columns` the file keeps original data for, and the
// range of their records' ids; none counted in a time series (whose original
// data are the series, not the records).
MissingCells MissingCellsToRead(SqliteDb& db, const std::vector<int>& columns);
// Appends to `cells` the records with ids from `first` to `last` that miss
// a value, read through `db` (the run file's connection or one of its own).
void ReadMissingCells(SqliteDb& db, MissingCells& cells, std::int64_t first, std::int64_t last);
// Reads them all through `db`, in stretches: `progress` (may be empty) is
// told the share of the records gone through, `goOn` (may be empty) is asked
// between stretches, and a no ends the reading at once with false.
bool ReadAllMissingCells(SqliteDb& db, MissingCells& cells, const std::function<void(double)>& progress,
                         const std::function<bool()>& goOn);
// Writes the counts of the variables read: the records read that the
// training or the validation set holds now, in the transaction the caller
// holds.
void WriteMissingCounts(SqliteDb& db, const MissingCells& cells);

// All three: counts the missing cells of `columns` again over the records the
// data sets hold and writes the counts; false, nothing written, when `goOn`
// stopped it.
bool RecountMissing(SqliteDb& db, const std::vector<int>& columns, const std::function<void(double)>& progress,
                    const std::function<bool()>& goOn);

// The count of a variable shared among its missing-value texts: the file
// keeps no text for a missing cell, so each text keeps the share of the new
// count its old count had (largest remainders first, earlier texts first on
// a tie); when none had any, the first takes it all.
std::vector<std::int64_t> ShareMissingCount(const std::vector<std::int64_t>& before, std::int64_t total);

} // namespace runfile
