/*
 * Sorts the records of a model test, measures one record's error, and computes a ROC curve and
 * error statistics over parallel spans of targets and outputs. The functions are independent of
 * one another and keep no state between calls; results go into the caller's spans and reference
 * arguments. Each entry point that takes a range or a count checks it against the span sizes first
 * and answers -1 before it writes to a span. The statistics themselves come from
 * FillRegressionStatistics, which works here on copies of the input.
 */
#include "platform/engine/ResultRecords.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/SortHelpers.h"
#include "platform/engine/Statistics.h"

namespace engine {

namespace fid = runfile::fitness;
namespace {

// Both ends are inclusive, so an empty range never fits: with n = 5, 0..4 passes and 0..5 does
// not. The sign tests come first, which makes the cast of last to an unsigned type harmless.
bool Fits(long first, long last, std::size_t n)
{
    return first >= 0 && last >= first && static_cast<std::size_t>(last) < n;
}

// Records with equal keys keep their present order, so sorting by RawModel and then by Target
// leaves each target's records ordered by RawModel.
template <typename Less>
void StableSort(std::span<ResultRecord> r, Less less)
{
    std::stable_sort(r.begin(), r.end(), less);
}

} // namespace

long SortModelValues(long key, long first, long last, std::span<ResultRecord> records)
{
    if (!Fits(first, last, records.size()))
        return -1;
    // The + 1 is there because last is included: 2..4 covers three records.
    auto r = records.subspan(first, last - first + 1);
    using R = const ResultRecord&;
    switch (key) {
    case sortkey::kPosition: StableSort(r, [](R a, R b) { return a.Position < b.Position; }); break;
    case sortkey::kSortValue: StableSort(r, [](R a, R b) { return a.SortValue < b.SortValue; }); break;
    case sortkey::kRecordId: StableSort(r, [](R a, R b) { return a.RecordId < b.RecordId; }); break;
    case sortkey::kValue: StableSort(r, [](R a, R b) { return a.Value < b.Value; }); break;
    case sortkey::kTarget: StableSort(r, [](R a, R b) { return a.Target < b.Target; }); break;
    case sortkey::kRawModel: StableSort(r, [](R a, R b) { return a.RawModel < b.RawModel; }); break;
    case sortkey::kProbability: StableSort(r, [](R a, R b) { return a.Probability < b.Probability; }); break;
    default: break;
    }
    return 0;
}

long ResultsSortTargetAndModel(long first, long last, std::span<ResultRecord> records)
{
    if (!Fits(first, last, records.size()))
        return -1;
    StableSort(records.subspan(first, last - first + 1), [](const ResultRecord& a, const ResultRecord& b) {
        return a.Target < b.Target || (a.Target == b.Target && a.RawModel < b.RawModel);
    });
    return 0;
}

double CalculateError(double target, double value, double selectionRange, double precision, long& outside,
                      long& undefined, long fitnessId)
{
    outside = 0;
    undefined = 0;
    // Tested before the family is chosen, so a value that is not finite is undefined for the
    // residual too.
    if (!std::isfinite(value)) {
        undefined = 1;
        return 0.0;
    }
    const bool relative = fitnessId == fid::kRelativeErrorWithSR || fitnessId == fid::kRelativeErrorHits
                          || (fitnessId >= fid::kRelativeHitsWithRMSE && fitnessId <= fid::kRelativeHitsWithRRSE2);
    const bool absolute = fitnessId == fid::kAbsoluteErrorWithSR || fitnessId == fid::kAbsoluteErrorHits
                          || (fitnessId >= fid::kAbsoluteHitsWithRMSE && fitnessId <= fid::kAbsoluteHitsWithRRSE2);
    double e;
    if (relative) {
        // No percentage of a zero target exists; only an exact zero value counts as a match, with
        // error 0.
        if (target == 0) {
            if (value != 0) {
                undefined = 1;
                return 0.0;
            }
            e = 0;
        } else {
            // Dividing by the target inside fabs keeps the error positive for negative targets:
            // target -50 and value -45 give 10.
            e = 100.0 * std::fabs((value - target) / target);
        }
    } else if (absolute) {
        e = std::fabs(value - target);
    } else {
        return target - value; // the residual, as the residuals plot draws it
    }
    const double limit =
        (fitnessId == fid::kRelativeErrorWithSR || fitnessId == fid::kAbsoluteErrorWithSR) ? selectionRange : precision;
    // The comparison is strict, so an error equal to the limit is still inside.
    outside = e > limit ? 1 : 0;
    return e;
}

long CalculateROCDuringRun(long count, double targetMax, long /*positives*/, std::span<const double> model,
                           std::span<const double> targets, std::span<double> x, std::span<double> y, double& area,
                           const work::ContinueCallback& goOn)
{
    area = 0;
    // x and y need one element more than the records, for the starting point (0, 0).
    if (count < 1 || model.size() < static_cast<std::size_t>(count) || targets.size() < static_cast<std::size_t>(count)
        || x.size() < static_cast<std::size_t>(count) + 1 || y.size() < static_cast<std::size_t>(count) + 1)
        return -1;
    const std::size_t n = static_cast<std::size_t>(count);
    long pos = 0;
    for (std::size_t i = 0; i < n; ++i)
        pos += targets[i] == targetMax;
    // Both counts are divisors of the rates below, so neither may be zero.
    const long neg = static_cast<long>(n) - pos;
    if (pos == 0 || neg == 0)
        return -1;
    // Each record's value and class, the highest value first. The records
    // of one value move the point together, whatever their order.
    std::vector<std::pair<double, bool>> ranked(n);
    for (std::size_t i = 0; i < n; ++i)
        ranked[i] = {model[i], targets[i] == targetMax};
    if (!SortPairsWhile(ranked, SortOrder::Descending, Ties::InOrder, goOn))
        return kRocStopped;
    // One point per record; records of equal output move the point together,
    // so ties draw a diagonal step.
    long tp = 0, fp = 0;
    x[0] = y[0] = 0;
    std::size_t k = 0;
    while (k < n) {
        std::size_t e = k;
        long dtp = 0, dfp = 0;
        // At least the record the step starts with: a value that is not a
        // number equals none, itself included.
        do
            (ranked[e].second ? dtp : dfp) += 1;
        while (++e < n && ranked[e].first == ranked[k].first);
        // The group's counts are spread evenly over its records. With 2 positives and 2 negatives
        // in all, a first group holding one of each gives (0.25, 0.25), then (0.5, 0.5).
        for (std::size_t j = k; j < e; ++j) {
            const double f = static_cast<double>(j - k + 1) / static_cast<double>(e - k);
            x[j + 1] = (fp + f * dfp) / static_cast<double>(neg);
            y[j + 1] = (tp + f * dtp) / static_cast<double>(pos);
        }
        // Added only after the group's points are written, since those are measured from the
        // totals before it.
        tp += dtp;
        fp += dfp;
        k = e;
    }
    // If all outputs are equal, the points lie on the diagonal and the area is 0.5.
    for (std::size_t j = 1; j <= n; ++j)
        area += (x[j] - x[j - 1]) * (y[j] + y[j - 1]) / 2;
    return 0;
}

long CalculateStats(long count, std::span<const double> targets, std::span<const double> outputs,
                    std::span<double> statistics, const FitnessSettings& settings)
{
    // The whole statistics array must be there, although only some of its elements are written.
    if (count < 1 || targets.size() < static_cast<std::size_t>(count)
        || outputs.size() < static_cast<std::size_t>(count)
        || statistics.size() < static_cast<std::size_t>(stat::kCount))
        return -1;
    Dataset d;
    d.Rows = static_cast<std::size_t>(count);
    d.Target.assign(targets.begin(), targets.begin() + count);
    const FitnessContext ctx = FitnessContext::Make(d, settings, false);
    std::vector<double> out(outputs.begin(), outputs.begin() + count);
    // A non-finite output takes part as 0, so one such record cannot turn every sum into NaN.
    for (double& v : out)
        if (!std::isfinite(v))
            v = 0.0;
    // Filled as scratch, so that only the elements listed below reach the caller's array.
    std::vector<double> all(stat::kCount);
    FillRegressionStatistics(ctx, settings.Id, out, 0, 0, 0, true, all);
    for (int i :
         {stat::kRSquare, stat::kOutliers, stat::kMse, stat::kRmse, stat::kMae, stat::kRae, stat::kRse, stat::kRrse,
          stat::kCorrelation, stat::kUpDownAccuracy, stat::kUpDownError, stat::kUpDownHits, stat::kUpDownErrors})
        statistics[i] = all[i];
    return 0;
}

} // namespace engine
