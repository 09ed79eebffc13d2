/*
 * Turns plain counts into the chart's point limit, its scroll range and index windows, the grid's
 * paging rows and the number of calculation errors. The functions keep no state, so a result
 * depends on the arguments alone. SetupChartScroll shortens the limit it is given and sets a
 * scroll value; PredictionChartWindow turns such a value and limit into indexes from 0. Limits
 * used together must therefore agree, or the window misses the series' end.
 */
#include "library/timeseries/TimeSeriesWindow.h"

#include <algorithm>
#include <cmath>

namespace timeseries {
namespace TimeSeriesWindow {

long ResetMaxChartPoints(bool testingMode, long entry, long knownRecords, long predictions, long testSamples)
{
    long limit = kDefaultMaxChartPoints;
    if (testingMode) {
        if (knownRecords + testSamples < limit)
            limit = knownRecords + testSamples;
    } else if (entry == tsentry::kPrediction) {
        if (predictions < limit)
            limit = predictions;
    } else if (knownRecords + predictions < limit) {
        limit = knownRecords + predictions;
    }
    return limit;
}

ChartScroll SetupChartScroll(bool testingMode, long entry, long extra, long trainingSamples, long knownRecords,
                             long maxChartPoints)
{
    ChartScroll scroll;
    scroll.MaxChartPoints = maxChartPoints;
    if (extra + trainingSamples < scroll.MaxChartPoints)
        scroll.MaxChartPoints = extra + trainingSamples;
    const long partEntry = testingMode ? tsentry::kTesting : tsentry::kPrediction;
    // With 1000 known records, 100 predictions and a limit of 500 the maximum is 600;
    // PredictionChartWindow then gives indexes 599 to 1099, the last value.
    scroll.Maximum = extra + knownRecords - scroll.MaxChartPoints;
    if (entry == partEntry) {
        scroll.Minimum = knownRecords;
        scroll.Visible = extra > scroll.MaxChartPoints;
    } else {
        scroll.Minimum = 1;
        scroll.Visible = extra + knownRecords > scroll.MaxChartPoints;
    }
    // The bar keeps its value within its range, at the minimum when the
    // range is empty.
    scroll.Value = scroll.Maximum >= scroll.Minimum ? scroll.Maximum : scroll.Minimum;
    return scroll;
}

long ScrollMinimumForEntry(long entry, long knownRecords) { return entry == tsentry::kTesting ? knownRecords : 1; }

IndexWindow PredictionChartWindow(long upperBound, long scrollValue, long maxChartPoints, long knownRecords,
                                  long predictions)
{
    IndexWindow window;
    window.StartAt = scrollValue - 1;
    // When the whole series fits, one point less is taken: 300 known and 100 predicted values with
    // a limit of 400 and scroll value 1 give indexes 0 to 399.
    const long k = knownRecords + predictions == maxChartPoints ? 2 : 1;
    window.EndAt = std::min(upperBound, scrollValue + maxChartPoints - k);
    return window;
}

long TestingChartLast(long count, long maxChartPoints, long startAt, long valueCount)
{
    long last = std::min(count, maxChartPoints) + startAt;
    if (last > valueCount)
        last = valueCount;
    return last;
}

long WheelPage(double gridHeight, double rowHeight)
{
    // A row height of zero or less skips the division and ends as the minimum page.
    long page = rowHeight > 0 ? static_cast<long>(std::floor(gridHeight / rowHeight)) : 0;
    return std::max(page, kMinimumWheelPage);
}

long WheelTopRow(long topRow, long rotation, long page, long rows)
{
    // A rotation of 0 counts as a turn towards the user and pages down.
    if (rotation > 0)
        return std::max(1L, topRow - page);
    return std::min(rows, topRow + page);
}

long ChartPointsAvailable(bool testingMode, long entry, long predictions, long testSamples, long trainingSamples)
{
    if (testingMode)
        return entry == tsentry::kTesting ? testSamples : testSamples + trainingSamples;
    return entry == tsentry::kPrediction ? predictions : predictions + trainingSamples;
}

CalcErrorCounts CountCalcErrors(std::span<const int> flags, long trainingSamples, long entry, bool testingMode,
                                long predictions)
{
    const long size = static_cast<long>(flags.size());
    auto count = [&](long first, long last) {
        long n = 0;
        // Both ends are clamped, so a flag list shorter than the training samples, or an empty
        // one, is counted as far as it goes.
        for (long i = std::max(0L, first); i <= last && i < size; ++i)
            n += flags[static_cast<std::size_t>(i)] == 0 ? 1 : 0;
        return n;
    };
    CalcErrorCounts counts;
    counts.Training = count(0, trainingSamples - 1);
    // The entry for all values takes its range from the mode; the training entry matches neither
    // case below, which leaves Range at 0.
    long rangeEntry = entry;
    if (entry == tsentry::kAll)
        rangeEntry = testingMode ? tsentry::kTesting : tsentry::kPrediction;
    if (rangeEntry == tsentry::kTesting)
        counts.Range = count(trainingSamples, size - 1);
    else if (rangeEntry == tsentry::kPrediction)
        counts.Range = count(trainingSamples, trainingSamples + predictions - 1);
    return counts;
}

} // namespace TimeSeriesWindow
} // namespace timeseries
