// The arithmetic of the chart window, the grid paging and the error counts.
#include "library/timeseries/TimeSeriesWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace timeseries;
namespace W = timeseries::TimeSeriesWindow;

TEST(TimeSeriesWindow, DefaultPointLimit)
{
    const struct {
        bool Testing;
        long Entry, Known, Predictions, TestSamples, Expected;
    } cases[] = {
        {false, tsentry::kAll, 100, 20, 0, 120}, // the whole series is shorter
        {false, tsentry::kAll, 1000, 10, 0, 500},
        {false, tsentry::kTraining, 480, 20, 0, 500}, // exactly 500: stays
        {false, tsentry::kTraining, 479, 20, 0, 499},
        {false, tsentry::kPrediction, 1000, 10, 0, 10}, // the predictions alone
        {false, tsentry::kPrediction, 10, 800, 0, 500},
        {true, tsentry::kTesting, 200, 0, 50, 250}, // testing: known + held out
        {true, tsentry::kAll, 1000, 99, 50, 500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W::ResetMaxChartPoints(c.Testing, c.Entry, c.Known, c.Predictions, c.TestSamples), c.Expected)
            << c.Entry << " " << c.Known << " " << c.Predictions;
}

TEST(TimeSeriesWindow, ScrollAndPredictionWindowTable)
{
    // Prediction mode: known R, predictions P, limit M, entry -> scroll bar
    // and the window the prediction chart gets.
    const struct {
        long Entry, Known, Predictions, Limit;
        long Min, Max, Value, Points;
        bool Visible;
        long StartAt, EndAt;
    } cases[] = {
        // 100 known, 20 predictions, limit 500: the limit shrinks to 120.
        {tsentry::kAll, 100, 20, 500, 1, 0, 1, 120, false, 0, 119},
        // 1000 known, 10 predictions: the end of the series, 501 values.
        {tsentry::kAll, 1000, 10, 500, 1, 510, 510, 500, true, 509, 1009},
        {tsentry::kTraining, 1000, 10, 500, 1, 510, 510, 500, true, 509, 1009},
        // "Prediction" with 10 predictions and limit 10: starts at the last known value.
        {tsentry::kPrediction, 1000, 10, 10, 1000, 1000, 1000, 10, false, 999, 1009},
        // 50 predictions shown 10 at a time: the bar pages over them.
        {tsentry::kPrediction, 1000, 50, 10, 1000, 1040, 1040, 10, true, 1039, 1049},
    };
    for (const auto& c : cases) {
        const W::ChartScroll s = W::SetupChartScroll(false, c.Entry, c.Predictions, c.Known, c.Known, c.Limit);
        EXPECT_EQ(s.Minimum, c.Min) << c.Known << "/" << c.Predictions;
        EXPECT_EQ(s.Maximum, c.Max);
        EXPECT_EQ(s.Value, c.Value);
        EXPECT_EQ(s.MaxChartPoints, c.Points);
        EXPECT_EQ(s.Visible, c.Visible);
        const W::IndexWindow w =
            W::PredictionChartWindow(c.Known + c.Predictions - 1, s.Value, s.MaxChartPoints, c.Known, c.Predictions);
        EXPECT_EQ(w.StartAt, c.StartAt) << c.Known << "/" << c.Predictions;
        EXPECT_EQ(w.EndAt, c.EndAt);
    }
}

TEST(TimeSeriesWindow, TestingModeScroll)
{
    // Testing: the part after the known records pages from R.
    W::ChartScroll s = W::SetupChartScroll(true, tsentry::kTesting, 30, 200, 200, 20);
    EXPECT_EQ(s.Minimum, 200);
    EXPECT_EQ(s.Maximum, 210);
    EXPECT_EQ(s.Value, 210);
    EXPECT_TRUE(s.Visible);
    s = W::SetupChartScroll(true, tsentry::kAll, 30, 200, 200, 500);
    EXPECT_EQ(s.MaxChartPoints, 230);
    EXPECT_EQ(s.Value, 1); // the range is empty: the value stays at the minimum
    EXPECT_FALSE(s.Visible);
    EXPECT_EQ(W::ScrollMinimumForEntry(tsentry::kTesting, 200), 200);
    EXPECT_EQ(W::ScrollMinimumForEntry(tsentry::kAll, 200), 1);
}

TEST(TimeSeriesWindow, TestingChartWindowEnds)
{
    // A limit of 50 from record 1 holds records 1 to 51.
    EXPECT_EQ(W::TestingChartLast(230, 50, 1, 230), 51);
    // A window that would run past the values ends at the last record.
    EXPECT_EQ(W::TestingChartLast(230, 50, 200, 230), 230);
    // The count bounds the window too (the Training view's shorter count).
    EXPECT_EQ(W::TestingChartLast(10, 50, 1, 230), 11);
}

TEST(TimeSeriesWindow, WheelPaging)
{
    EXPECT_EQ(W::WheelPage(3 * 240, 240), 10); // three rows in view: ten rows a turn
    EXPECT_EQ(W::WheelPage(25 * 240, 240), 25);
    EXPECT_EQ(W::WheelPage(100, 0), 10);
    const struct {
        long Top, Rotation, Page, Rows, Expected;
    } cases[] = {
        {5, 120, 10, 300, 1},                               // away from the user: up, not above row 1
        {50, 120, 10, 300, 40},    {50, -120, 10, 300, 60}, // towards the user: down
        {295, -120, 10, 300, 300},                          // not past the last row
        {50, 0, 10, 300, 60},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W::WheelTopRow(c.Top, c.Rotation, c.Page, c.Rows), c.Expected) << c.Top << " " << c.Rotation;
}

TEST(TimeSeriesWindow, PointsAvailableForTheMenu)
{
    EXPECT_EQ(W::ChartPointsAvailable(false, tsentry::kPrediction, 20, 0, 100), 20);
    EXPECT_EQ(W::ChartPointsAvailable(false, tsentry::kAll, 20, 0, 100), 120);
    EXPECT_EQ(W::ChartPointsAvailable(true, tsentry::kTesting, 0, 30, 100), 30);
    EXPECT_EQ(W::ChartPointsAvailable(true, tsentry::kTraining, 0, 30, 100), 130);
}

TEST(TimeSeriesWindow, CalculationErrorCountsByEntry)
{
    // 6 training values (one failed), 4 after them (two failed).
    const std::vector<int> flags = {1, 0, 1, 1, 1, 1, 1, 0, 0, 1};
    const struct {
        long Entry;
        bool Testing;
        long Predictions, Training, Range;
    } cases[] = {
        {tsentry::kTraining, false, 4, 1, 0},   {tsentry::kPrediction, false, 4, 1, 2},
        {tsentry::kPrediction, false, 1, 1, 0}, // only the first prediction shown
        {tsentry::kAll, false, 2, 1, 1},        {tsentry::kAll, true, 0, 1, 2},
        {tsentry::kTesting, true, 0, 1, 2},
    };
    for (const auto& c : cases) {
        const W::CalcErrorCounts counts = W::CountCalcErrors(flags, 6, c.Entry, c.Testing, c.Predictions);
        EXPECT_EQ(counts.Training, c.Training) << c.Entry;
        EXPECT_EQ(counts.Range, c.Range) << c.Entry << " " << c.Predictions;
    }
}
