/*
 * Turns a model's outputs on a data set into an array of figures addressed by the indices in
 * `stat`, and reads single figures back out of it. FillRegressionStatistics writes the array,
 * DefaultWorkingStatistic picks an index into it, and StoredWorkStat takes such an index and
 * converts the element to the form the history keeps. Nothing is held between calls; the array is
 * the only link.
 */
#include "platform/engine/Statistics.h"

#include <algorithm>
#include <cmath>

#include "interfaces/ProblemCategory.h"
#include "platform/core/runfile/WorkStatRates.h"

namespace engine {

void FillRegressionStatistics(const FitnessContext& ctx, long fitnessId, std::span<const double> outputs,
                              std::size_t calcErrors, double fitness, double maxFitness, bool timeSeries,
                              std::span<double> stats)
{
    if (stats.size() < static_cast<std::size_t>(stat::kCount))
        return;
    // Elements not set below read as 0, also after the early return for an empty set.
    std::fill(stats.begin(), stats.begin() + stat::kCount, 0.0);
    const std::size_t n = std::min(ctx.Rows, outputs.size());
    stats[stat::kFitness] = fitness;
    stats[stat::kMaxFitness] = maxFitness;
    stats[stat::kCalcErrors] = static_cast<double>(calcErrors);
    if (n == 0)
        return;

    const double r = Correlation(ctx, outputs);
    // Both marks lie outside the real ranges, so they can't pass for results: r = -0.5 gives an
    // R-square of 0.25, never a negative one.
    stats[stat::kCorrelation] = std::isnan(r) ? stat::kUndefinedCorrelation : r;
    stats[stat::kRSquare] = std::isnan(r) ? stat::kUndefinedRSquare : r * r;

    const ErrorMeasures e = MeasureErrors(ctx, outputs);
    stats[stat::kMse] = e.Mse;
    stats[stat::kRmse] = e.Rmse;
    stats[stat::kMae] = e.Mae;
    stats[stat::kRae] = e.Rae;
    stats[stat::kRse] = e.Rse;
    stats[stat::kRrse] = e.Rrse;

    stats[stat::kTargetMax] = ctx.TargetMax;
    stats[stat::kTargetMaxCount] =
        static_cast<double>(std::count(ctx.Target.begin(), ctx.Target.begin() + n, ctx.TargetMax));

    double sum = 0, lo = outputs[0], hi = outputs[0];
    for (std::size_t i = 0; i < n; ++i) {
        sum += outputs[i];
        lo = std::min(lo, outputs[i]);
        hi = std::max(hi, outputs[i]);
    }
    const double mean = sum / n;
    double ss = 0;
    for (std::size_t i = 0; i < n; ++i)
        ss += (outputs[i] - mean) * (outputs[i] - mean);
    stats[stat::kModelAverage] = mean;
    // Divides by n - 1, so a single record gets 0 instead of 0/0. Outputs 1, 2, 3 have mean 2 and
    // ss 2, hence a deviation of 1.
    stats[stat::kModelStdev] = n > 1 ? std::sqrt(ss / (n - 1)) : 0.0;
    stats[stat::kModelMin] = lo;
    stats[stat::kModelMax] = hi;

    const long hits = CountHits(ctx, fitnessId, outputs);
    // A negative count leaves all four elements at 0.
    if (hits >= 0) {
        stats[stat::kHits] = static_cast<double>(hits);
        stats[stat::kHits2] = static_cast<double>(hits);
        stats[stat::kErrors] = static_cast<double>(n - hits);
        stats[stat::kOutliers] = static_cast<double>(n - hits);
    }

    if (timeSeries && n > 1) {
        long up = 0, down = 0;
        UpDowns(ctx.Target.first(n), outputs.first(n), up, down);
        // n records have n - 1 steps between them: with 5 records and `up` at 3, the accuracy is
        // 75.
        const double steps = static_cast<double>(n - 1);
        stats[stat::kUpDownAccuracy] = 100.0 * up / steps;
        stats[stat::kUpDownError] = 100.0 * down / steps;
        stats[stat::kUpDownHits] = static_cast<double>(up);
        stats[stat::kUpDownErrors] = static_cast<double>(down);
    }
}

long DefaultWorkingStatistic(int problemCategory)
{
    const bool regression =
        problemCategory == categories::kFunctionFinding || problemCategory == categories::kTimeSeries;
    return regression ? stat::kRSquare : stat::kAccuracy;
}

double StoredWorkStat(std::span<const double> stats, long code, std::size_t calcErrors)
{
    // The mark the model tests give a figure they could not compute.
    constexpr double kNotComputed = -11111;
    // Tested before the code, so even an out-of-range code gives the mark here.
    if (calcErrors > 0)
        return kNotComputed;
    // Element 0 is refused too; a full array accepts codes 1 to 44.
    if (code < 1 || code >= static_cast<long>(std::min<std::size_t>(stats.size(), stat::kCount)))
        return 0;
    const double value = stats[static_cast<std::size_t>(code)];
    return runfile::IsRateStatistic(code) ? runfile::RateAsStored(value) : value;
}

} // namespace engine
