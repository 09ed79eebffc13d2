/*
 * Reads two lines of a data set into parallel arrays, with each record's number and original
 * index, then sorts them together if a key is given. Reading goes in blocks, so that progress and
 * cancellation are handled between them. A false return means the caller stopped the work and the
 * arrays may be half filled or unsorted.
 */
#include "library/datacharts/BivariateLines.h"

#include "interfaces/IDataSet.h"
#include "interfaces/MrvnError.h"
#include "platform/engine/SortHelpers.h"

#include <algorithm>

namespace datacharts {

namespace {

// Records read between two questions: a few milliseconds of reading.
constexpr int kRecordsPerStep = 1 << 15;
// The share of the work the reading takes; the sort takes the rest.
constexpr double kReadingShare = 0.6;

// Maps Min to 0 and Max to 1: with extremes 10 and 30, 15 becomes 0.25. Null extremes leave the
// value as it is.
double Scaled(double value, const BivariateRequest::Extremes* extremes)
{
    return extremes ? (value - extremes->Min) / (extremes->Max - extremes->Min) : value;
}

} // namespace

bool ReadBivariateLines(const IDataSet& data, const BivariateRequest& request, BivariateLines& lines,
                        const work::ProgressCallback& progress, const work::ContinueCallback& goOn)
{
    const int n = std::max(0, data.Rows());
    const std::size_t size = static_cast<std::size_t>(n);
    lines.First.resize(size);
    lines.Second.resize(size);
    lines.Numbers.resize(size);
    lines.Ids.resize(size);
    // Both lines are scaled or neither is, so they share one kind of axis.
    const bool scaled = request.Extremes1 && request.Extremes2;
    const BivariateRequest::Extremes* extremes1 = scaled ? &*request.Extremes1 : nullptr;
    const BivariateRequest::Extremes* extremes2 = scaled ? &*request.Extremes2 : nullptr;
    for (int start = 0; start < n; start += kRecordsPerStep) {
        if (!work::GoOn(goOn))
            return false;
        // With 65536 records the second block reports 0.6 * 32768 of 65536, which is 30%.
        work::Report(progress, kReadingShare * start, n);
        const int end = std::min(n, start + kRecordsPerStep);
        for (int k = start; k < end; ++k) {
            const std::size_t at = static_cast<std::size_t>(k);
            lines.First[at] = Scaled(data.GetItem(request.Line1, k), extremes1);
            lines.Second[at] = Scaled(data.GetItem(request.Line2, k), extremes2);
            // Numbered from 1 before the sort, so a sorted point still tells its place in the data
            // set.
            lines.Numbers[at] = k + 1;
            lines.Ids[at] = static_cast<std::int32_t>(data.GetRowOriginalIndex(k));
        }
    }
    if (!work::GoOn(goOn))
        return false;
    work::Report(progress, kReadingShare, 1);
    // The sort bounds are inclusive, so an empty set must not get here with an upper bound of -1.
    if (request.SortKey != 0 && n > 0) {
        const long sorted = engine::SortArraysExtWhile(request.SortKey, 0, n - 1, lines.First, lines.Second,
                                                       lines.Numbers, lines.Ids, goOn);
        if (sorted == engine::kSortStopped)
            return false;
        if (sorted != 0)
            throw MrvnError(9, "DataBivariateLineChart", "Subscript out of range");
    }
    work::Report(progress, 1, 1);
    return true;
}

} // namespace datacharts
