/*
 * Adapts calls from the model history to the engine's own functions and types. The sort copies the
 * requested range out, lets the engine order it, and writes both arrays back. The statistics over
 * a whole run hand the engine that run's path, so it works on the file and not on the run object.
 */
#include "library/history/HistoryEngine.h"

#include "interfaces/IRun.h"
#include "platform/engine/ResultRecords.h"
#include "platform/engine/RunUpgradeStats.h"
#include "platform/engine/SortHelpers.h"

#include <QString>

namespace history::HistoryEngine {

void StableSortParallelArrays(long first, long last, std::vector<long>& positions, std::vector<double>& keys,
                              long direction)
{
    // The sign test comes first so that the casts to an unsigned type cannot wrap: past it, last
    // >= first >= 0.
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= positions.size()
        || static_cast<std::size_t>(last) >= keys.size())
        return;
    const std::size_t n = static_cast<std::size_t>(last - first + 1);
    // The engine moves an index array with the keys: the positions travel
    // as indexes into a copy of the range.
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<int>(i);
    std::vector<double> rangeKeys(keys.begin() + first, keys.begin() + last + 1);
    // Any direction other than kAscending sorts descending. The call reorders rangeKeys itself and
    // records in order where each key came from.
    engine::StableSortParallelArrays(rangeKeys, {}, order, direction != kAscending);
    std::vector<long> moved(n);
    // The entries of order count from first: with first = 2 and order[0] = 1, the new first
    // position is positions[3]. The separate vector keeps entries from being overwritten before
    // they are read.
    for (std::size_t i = 0; i < n; ++i)
        moved[i] = positions[static_cast<std::size_t>(first) + static_cast<std::size_t>(order[i])];
    std::copy(moved.begin(), moved.end(), positions.begin() + first);
    std::copy(rangeKeys.begin(), rangeKeys.end(), keys.begin() + first);
}

long CalculateStats(long count, std::span<const double> targets, std::span<const double> outputs,
                    std::span<double> statistics)
{
    return engine::CalculateStats(count, targets, outputs, statistics);
}

double CalculateError(double target, double value, double selectionRange, double precision, long& outlier,
                      long& undefined, long fitnessId)
{
    return engine::CalculateError(target, value, selectionRange, precision, outlier, undefined, fitnessId);
}

long CalculateAllLogisticRegressionStats(IRun& run, const work::ContinueCallback& goOn,
                                         const runfile::DataMatrix* training)
{
    // The engine takes the training table before the callback, the reverse of this function's
    // parameters.
    return engine::CalculateAllLogisticRegressionStats(run.Path().toStdString(), training, goOn);
}

long CalculateLogisticRegressionStatsForModel(IRun& run, std::int64_t modelId, const work::ContinueCallback& goOn,
                                              const runfile::DataMatrix* training)
{
    return engine::CalculateLogisticRegressionStatsForModel(run.Path().toStdString(), modelId, training, goOn);
}

long CalculateSomeStatsForRunUpgrade(IRun& run, const work::ContinueCallback& goOn)
{
    return engine::CalculateSomeStatsForRunUpgrade(run.Path().toStdString(), goOn);
}

} // namespace history::HistoryEngine
