#pragma once
#include <cstddef>
#include <span>

namespace timeseries {

// What the Predictions panel shows of the series: its "Chart:" choices.
namespace tsentry {
inline constexpr long kAll = 0, kTraining = 1, kPrediction = 2, kTesting = 3;
} // namespace tsentry

// Which curves the chart draws.
namespace tswhich {
inline constexpr long kBoth = 0, kTarget = 1, kModel = 2;
} // namespace tswhich

// Points the chart shows unless the user chooses another number.
inline constexpr long kDefaultMaxChartPoints = 500;
// Rows the mouse wheel moves the grid at least.
inline constexpr long kMinimumWheelPage = 10;
// Model values kept on a model that has none, at most.
inline constexpr long kStoredModelValues = 1002;

// The arithmetic of the chart window and of the grid paging: plain numbers,
// no panel, so each rule can be checked on its own.
namespace TimeSeriesWindow {

// The default point limit of the chart: 500, or the whole part shown when
// it is shorter (known records plus testing points or predictions; the
// predictions alone for the "Prediction" entry).
long ResetMaxChartPoints(bool testingMode, long entry, long knownRecords, long predictions, long testSamples);

// The chart's scroll bar: it holds the position of the window.
struct ChartScroll {
    long Minimum = 1;
    long Maximum = 1;
    long Value = 1;
    bool Visible = false;
    long MaxChartPoints = kDefaultMaxChartPoints; // the limit, shortened to the series when shorter
};

// Set up at each refresh so that the window shows the end of the series; for
// the "Prediction" and "Testing" entries it pages only over the values after
// the known records. `extra` is the number of predictions (prediction mode)
// or testing points (testing mode). The value stays within the range, at the
// minimum when the maximum lies below it.
ChartScroll SetupChartScroll(bool testingMode, long entry, long extra, long trainingSamples, long knownRecords,
                             long maxChartPoints);
// The minimum a change of the chosen entry gives the scroll bar.
long ScrollMinimumForEntry(long entry, long knownRecords);

// The window of the prediction chart over value indexes (from 0): it ends
// at the last value when the scroll bar is at its maximum and starts one
// below the scroll value, so the "Prediction" entry begins at the last known
// value.
struct IndexWindow {
    long StartAt = 0;
    long EndAt = -1;
};
IndexWindow PredictionChartWindow(long upperBound, long scrollValue, long maxChartPoints, long knownRecords,
                                  long predictions);

// The last record (from 1) of the testing chart's window that starts at
// record `startAt` and reads up to `count` of `valueCount` values.
long TestingChartLast(long count, long maxChartPoints, long startAt, long valueCount);

// Rows one wheel step moves the grid: the rows that fit, at least 10.
long WheelPage(double gridHeight, double rowHeight);
// The grid's new top row (from 1) after a wheel turn: away from the user
// (rotation above 0) a page up, not above row 1; towards the user a page
// down, not past `rows`.
long WheelTopRow(long topRow, long rotation, long page, long rows);

// The number of points the chart can show, for the "Show ... Points" menu.
long ChartPointsAvailable(bool testingMode, long entry, long predictions, long testSamples, long trainingSamples);

// Calculation errors among the flags of the series (flag 0).
struct CalcErrorCounts {
    long Training = 0; // indices 0 .. trainingSamples - 1
    long Range = 0;    // the testing points or predictions of the entry shown
};
CalcErrorCounts CountCalcErrors(std::span<const int> flags, long trainingSamples, long entry, bool testingMode,
                                long predictions);

} // namespace TimeSeriesWindow
} // namespace timeseries
