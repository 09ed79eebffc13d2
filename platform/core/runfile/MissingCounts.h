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

// Counts the missing cells of `columns` again and writes the counts, in the
// transaction the caller holds. `progress` (may be empty) is told the share
// of the original records gone through; `goOn` (may be empty) is asked
// between stretches of them, and a no ends the count at once with false,
// nothing written. A file that keeps no original data for a variable, and a
// time series (whose original data are the series, not the records), keep
// their counts.
bool RecountMissing(SqliteDb& db, const std::vector<int>& columns, const std::function<void(double)>& progress,
                    const std::function<bool()>& goOn);

// The count of a variable shared among its missing-value texts: the file
// keeps no text for a missing cell, so each text keeps the share of the new
// count its old count had (largest remainders first, earlier texts first on
// a tie); when none had any, the first takes it all.
std::vector<std::int64_t> ShareMissingCount(const std::vector<std::int64_t>& before, std::int64_t total);

} // namespace runfile
