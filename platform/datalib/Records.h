#pragma once

#include "platform/datalib/DataLib.h"

#include <cstdint>
#include <string>
#include <vector>

namespace runfile {
class SqliteDb;
}

// Deleting records from the data sets of a run's working file.
namespace datalib {

// Deletes the records of the given ids from both data sets (TrainingSet and
// TestingSet) of the run file at `path`, then, unless `normalizationType` is
// normalization::kNone, normalises the data sets again over the records left
// (as NormalizeDataSets does with these arguments). The missing-value counts
// follow the records left (RecountMissingValues). The Backup twins keep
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

// Counts the missing values of each variable again over the records the data
// sets of `db` hold, in the transaction the caller holds (see
// runfile::RecountMissing), telling the phase phase::kMissingCounts over the
// variables counted. `progress` is told the shares from `from` to `to`;
// false, nothing written, when `goOn` stopped it.
bool RecountMissingValues(runfile::SqliteDb& db, const ProgressCallback& progress, const ContinueCallback& goOn,
                          double from = 0.0, double to = 1.0);

} // namespace datalib
