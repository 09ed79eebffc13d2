#pragma once
#include "platform/datalib/DataLib.h"

#include <string>

namespace runfile {
class SqliteDb;
} // namespace runfile

namespace datalib {

// Normalisation types, as the run keeps them in runfile::keys::kNormalizationType.
namespace normalization {
inline constexpr long kNone = 0;        // the data as they were before any normalisation
inline constexpr long kStandardize = 1; // (x - mean) / standard deviation
inline constexpr long kUnitRange = 2;   // onto 0 .. 1
inline constexpr long kMinMax = 3;      // onto newMin .. newMax
} // namespace normalization

// Normalises the input columns of the run's data sets (TrainingSet and, when
// present, TestingSet), and the response too when includeResponse is true,
// always from the data as they were before any normalisation, with the
// statistics of the training records present. Type kNone puts those
// un-normalised values back.
//
// The un-normalised values are kept in the data tables' Backup twins
// (TrainingSetBackup, TestingSetBackup), filled the first time the data are
// normalised and emptied when they are restored. Only the records present in
// the data tables are written, so records deleted meanwhile never come back;
// a record moved between the two sets keeps its un-normalised values.
// Missing cells (NULL) stay missing. A column whose values are all equal is
// set to 0 (kStandardize, kUnitRange) or to newMin (kMinMax).
//
// Everything happens in one transaction (a savepoint, so it may run inside a
// transaction the caller opened): a stop through goOn, a bad argument
// (type outside 0..3, kMinMax with newMin >= newMax) or an error of the file
// leaves the file exactly as it was and answers kFailed. kSuccess otherwise.
long NormalizeDataSets(const ProgressCallback& progress, const ContinueCallback& goOn, runfile::SqliteDb& db, long type,
                       bool includeResponse, double newMin, double newMax);

// The same on the run file at path, opened for the call. kFailed when the
// file cannot be opened.
long NormalizeDataSets(const ProgressCallback& progress, const ContinueCallback& goOn, const std::string& path,
                       long type, bool includeResponse, double newMin, double newMax);

} // namespace datalib
