#pragma once

#include "platform/datalib/DataLib.h"

#include <string>

// Splitting a run's records between its training and validation sets, and
// the split the workbench suggests.
namespace datalib {

// Partition methods.
enum PartitionMethod : long {
    kPartitions = 0,    // the first records (by record id) train, the rest validate
    kRandomShuffle = 1, // a random choice of records trains
    kOddsEvens = 2,     // the 1st, 3rd, 5th ... records train, the others validate
};

// Re-splits the records of the run file at `path` (training plus validation
// records, by record id): `training` records go to the training set and
// `validation` to the validation set; with validation 0 the validation set
// is removed. Records keep their ids; the Backup twins of the data tables
// follow their records. Writes the new sizes into the run parameters of the
// training and validation samples (keys::kTrainSamples, kTestSamples).
//
// For kOddsEvens the sizes follow from the parity (the odd positions train);
// the other methods need 2 <= training <= total and validation = total -
// training. `seed` drives kRandomShuffle: 0 draws a fresh seed.
//
// Returns kSuccess; kConstantResponse when the training response would be
// constant (one class); kFailed for sizes or a method it cannot use, for a
// file without training data and when `goOn` stops it. Anything but
// kSuccess leaves the file as it was.
long PartitionDataSets(const std::string& path, long training, long validation, long method, long seed = 0,
                       const ProgressCallback& progress = {}, const ContinueCallback& goOn = {});

// Suggested training size of a run of `total` records with `variables`
// inputs (regression-like runs): 70% of the records, rounded half to even,
// but every record when the validation set would get fewer than 10. Above
// kMiniBatchThreshold training records it asks for mini-batches
// (useMiniBatch 1) of batchSize records: 50 per variable and the response,
// at least 1,000 and at most 10,000; otherwise useMiniBatch 0 and batchSize 0.
// The result lies in [min(2, total), total].
long CalculateDefaultPartitionSizeFF(long total, long variables, long& useMiniBatch, long& batchSize);
// The same for class-like runs; `minority` is the record count of the
// smaller class. With fewer than 20 records of the smaller class every
// record trains, so that the model sees each of them.
long CalculateDefaultPartitionSizeCL(long total, long variables, long minority, long& useMiniBatch, long& batchSize);

inline constexpr long kMiniBatchThreshold = 20000;

} // namespace datalib
