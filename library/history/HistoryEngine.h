#pragma once
#include "interfaces/WorkProgress.h"

#include <cstdint>
#include <span>
#include <vector>

class IRun;

namespace runfile {
struct DataMatrix;
} // namespace runfile

namespace history {

// The evolution engine's plain functions that the model history calls
// directly. They hold no logic of their own: each passes its arguments to
// the engine and answers what the engine answers.
namespace HistoryEngine {

// Sort directions of StableSortParallelArrays.
inline constexpr long kDescending = 0, kAscending = 1;

// Reorders positions[first..last] and keys[first..last] together by key,
// ascending (kAscending) or descending (kDescending); equal keys keep their
// relative order. A range that does not fit the arrays changes nothing.
void StableSortParallelArrays(long first, long last, std::vector<long>& positions, std::vector<double>& keys,
                              long direction);

// The error statistics of `count` targets and model values into the
// statistics array (45 elements): 0, or a negative engine code.
long CalculateStats(long count, std::span<const double> targets, std::span<const double> outputs,
                    std::span<double> statistics);

// The error of one model value as the results show it; `outlier` and
// `undefined` are set to 1 when the value is an outlier or has no error.
double CalculateError(double target, double value, double selectionRange, double precision, long& outlier,
                      long& undefined, long fitnessId);

// The file-based statistics: each works on the run's working file (saved by
// the caller before) and writes into its ModelsExt5 table in one
// transaction. 0, or a negative engine code (the file is then unchanged):
// engine::kStatsStopped when `goOn` said no.
// With `training`, the run's training table held in memory (taken on the
// run's thread), the records come from it when it is the file's table, as
// engine::TrainingOfTable tells; else they are read from the file.
long CalculateAllLogisticRegressionStats(IRun& run, const work::ContinueCallback& goOn = {},
                                         const runfile::DataMatrix* training = nullptr);
long CalculateLogisticRegressionStatsForModel(IRun& run, std::int64_t modelId, const work::ContinueCallback& goOn = {},
                                              const runfile::DataMatrix* training = nullptr);
long CalculateSomeStatsForRunUpgrade(IRun& run, const work::ContinueCallback& goOn = {});

} // namespace HistoryEngine
} // namespace history
