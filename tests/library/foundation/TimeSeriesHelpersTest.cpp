#include "library/foundation/TimeSeriesHelpers.h"
#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

using foundation::TimeSeriesHelpers;

TEST(TimeSeriesHelpers, RecordCountRoundsHalvesToEven)
{
    const struct { double samples; int e; int d; int t; int records; } cases[] = {
        {100, 88, 1, 10, 2}, {100, 89, 1, 10, 1}, {25, 10, 2, 0, 2}, {25, 9, 2, 0, 4},
        {100, 200, 1, 0, -100}, {27, 1, 2, 1, 12}, // 13.5 - 2 = 11.5 -> 12
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeSeriesHelpers::ComputeRecordCount(c.samples, c.e, c.d, c.t), c.records)
            << c.samples << " " << c.e << " " << c.d << " " << c.t;
}

TEST(TimeSeriesHelpers, RecordCountErrors)
{
    EXPECT_THROW(TimeSeriesHelpers::ComputeRecordCount(100, 1, 0, 0), MrvnError);
    try {
        TimeSeriesHelpers::ComputeRecordCount(1e12, 1, 1, 0);
        FAIL() << "no overflow";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 6);
    }
}

TEST(TimeSeriesHelpers, InvalidSettingMessages)
{
    const struct { int index; const char* message; } cases[] = {
        {3, "Invalid Embedding Dimension."}, {4, "Invalid Delay Time."},
        {16, "Invalid number of Testing Predictions."}, {5, "Invalid Time Series settings."},
        {0, "Invalid Time Series settings."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeSeriesHelpers::GetInvalidSettingMessage(c.index).toStdString(), c.message) << c.index;
}
