#pragma once

#include "platform/datalib/DataLib.h"

#include <cstdint>
#include <string>
#include <vector>

namespace runfile {
class SqliteDb;
struct MissingCells;
} // namespace runfile

// Deleting records from the data sets of a run's working file.
namespace datalib {

// Deletes the records of the given ids from both data sets (TrainingSet and
// TestingSet) of the run file at `path`, then, unless `normalizationType` is
// normalization::kNone, normalises the data sets again over the records left
// (as NormalizeDataSets does with these arguments). The missing-value counts
// follow the records left (ReadMissingValues first). The Backup twins keep
// the deleted records' un-normalised values, which are never read again.
// Everything happens in one transaction on a connection of its own.
//
// Returns kSuccess with `deleted` set to the records deleted; kFailed
// (nothing changed) when no record has one of the ids, when the
// re-normalisation fails, on an error of the file and when `goOn` stops it;
// kConstantResponse (nothing changed) when the training response would be
// left with one value only, or no record. `progress` tells the share done.
long DeleteRecordsEx(const std::string& path, const std::vector<long>& recordIds, long normalizationType,
                     bool includeResponse, double newMin, double newMax, std::int64_t& deleted,
                     const ProgressCallback& progress = {}, const ContinueCallback& goOn = {});

// Reads the original records of `db` that miss a value (see
// runfile::MissingCells), in parts at once on connections of their own when
// the file is large and its connection has written nothing yet in its
// transaction, telling the phase phase::kMissingCounts over the variables
// read. `progress` is told the shares from `from` to `to`; false when `goOn`
// stopped it. The counts follow once the sets changed:
// runfile::WriteMissingCounts.
bool ReadMissingValues(runfile::SqliteDb& db, runfile::MissingCells& cells, const ProgressCallback& progress,
                       const ContinueCallback& goOn, double from = 0.0, double to = 1.0);
// Both at once: counts the missing values of each variable again over the
// records the data sets of `db` hold and writes the counts in the
// transaction the caller holds; false, nothing written, when stopped.
bool RecountMissingValues(runfile::SqliteDb& db, const ProgressCallback& progress, const ContinueCallback& goOn,
                          double from = 0.0, double to = 1.0);

} // namespace datalib
