#include "TestDoubles.h"

#include "library/datasets/DataSetPartial.h"

#include <gtest/gtest.h>

using namespace datasets;
using namespace datasets::test;

namespace {

std::shared_ptr<TableDataSet> FourColumns()
{
    std::vector<std::vector<double>> columns(4, std::vector<double>(10));
    for (int r = 0; r < 10; ++r) {
        columns[0][static_cast<std::size_t>(r)] = 2 + r % 8; // 2 .. 9
        columns[1][static_cast<std::size_t>(r)] = r;
        columns[2][static_cast<std::size_t>(r)] = -r;
        columns[3][static_cast<std::size_t>(r)] = r % 2;
    }
    std::vector<long> ids(10);
    for (int r = 0; r < 10; ++r)
        ids[static_cast<std::size_t>(r)] = 100 + 2 * r;
    return std::make_shared<TableDataSet>(columns, ids);
}

} // namespace

TEST(DataSetPartial, DropsTheResponseAndKeepsRecords)
{
    auto source = FourColumns();
    DataSetPartial view;
    view.RemoveTarget(*source);
    EXPECT_EQ(view.Columns(), 3);
    EXPECT_EQ(view.Rows(), 10);
    EXPECT_EQ(view.TerminalCount(), 2);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(view.GetItem(2, r), source->GetItem(2, r));
        EXPECT_EQ(view.GetRowOriginalIndex(r), source->GetRowOriginalIndex(r));
    }
    EXPECT_EQ(view.GetLabel(2), "x2");
    EXPECT_EQ(view.GetLongLabel(0), "Long x0");
    EXPECT_EQ(view.GetColumnIndex(1), 11);
    EXPECT_EQ(ErrorNumberOf([&] { view.GetItem(3, 0); }), 9);
}

TEST(DataSetPartial, TakesOverGlobalStatisticsOnly)
{
    auto source = FourColumns();
    source->globalStats = true;
    DataSetPartial view;
    view.RemoveTarget(*source);
    EXPECT_TRUE(view.HasGlobalRecordStatistics());
    EXPECT_FALSE(view.HasClassRecordStatistics());
    EXPECT_EQ(view.GetGlobalCentroid(0), 100);
    EXPECT_EQ(view.GetGlobalMedoid(2), 202);
    EXPECT_EQ(view.GetStandardDeviation(1), 301);
    EXPECT_EQ(view.GetMax(0), 9);
    EXPECT_EQ(view.GetMin(0), 2);
    EXPECT_EQ(ErrorNumberOf([&] { view.GetTargetClassCount(0); }), 91);
    double a = 0, b = 0;
    EXPECT_EQ(ErrorNumberOf([&] { view.GetClassCentroid(0, 0, a, b); }), 91);
    // The view cannot compute anything of its own.
    view.CalculateStatistics(nullptr);
    EXPECT_FALSE(view.HasClassRecordStatistics());
}

TEST(DataSetPartial, TakesOverClassStatistics)
{
    auto source = FourColumns();
    source->classStats = true;
    source->classValues[0] = 3;
    source->classValues[1] = 8;
    source->classCounts[0] = 6;
    source->classCounts[1] = 4;
    DataSetPartial view;
    view.RemoveTarget(*source);
    EXPECT_FALSE(view.HasGlobalRecordStatistics());
    EXPECT_EQ(ErrorNumberOf([&] { view.GetGlobalCentroid(0); }), 91);
    EXPECT_EQ(view.GetTargetClassCount(0), 6);
    EXPECT_EQ(view.GetTargetClassCount(1), 4);
    EXPECT_EQ(view.GetTargetClassCount(7), 4);
    double cls = 0, value = 0;
    view.GetClassCentroid(1, 0, cls, value);
    EXPECT_EQ(cls, 3);
    EXPECT_EQ(value, 1001);
    view.GetClassMedoid(2, 1, cls, value);
    EXPECT_EQ(cls, 8);
    EXPECT_EQ(value, 10002);
    cls = -7;
    value = -8;
    view.GetClassCentroid(0, 2, cls, value);
    EXPECT_EQ(cls, -7);
    EXPECT_EQ(value, -8);
}

TEST(DataSetPartial, RefusesASourceWithoutInputsAndStaysEmpty)
{
    TableDataSet responseOnly({{1, 0, 1}});
    DataSetPartial view;
    EXPECT_NE(ErrorNumberOf([&] { view.RemoveTarget(responseOnly); }), 0);
    EXPECT_EQ(view.Columns(), 0);
    EXPECT_EQ(view.Rows(), 0);
}
