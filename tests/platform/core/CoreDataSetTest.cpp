/*
 * Checks the in-memory data set: its shape, class counts, statistics, range errors, column copies
 * and time series windows. A small matrix built by the helpers feeds most tests, with the response
 * as the last column, and the expected numbers can be worked out by hand from it. Statistics exist
 * only after a calculation that ran to its end. Windows are built only once the raw series and its
 * properties are set.
 */
#include "interfaces/IFeedback.h"
#include "interfaces/MrvnError.h"
#include "platform/core/CoreDataSet.h"

#include <gtest/gtest.h>

using core::CoreDataSet;

namespace {

// Values run column by column: the first Rows numbers are column 0, the next Rows are column 1.
// Their count must be rows times columns.
runfile::DataMatrix Matrix(int rows, int columns, std::vector<double> values)
{
    runfile::DataMatrix m;
    m.Rows = rows;
    m.Columns = columns;
    m.Values = std::move(values);
    return m;
}

// 5 records, two inputs, response with classes 0 (two records) and 1 (three).
CoreDataSet Sample()
{
    return CoreDataSet(1, Matrix(5, 3, {4, -2, 9, 1, 3, /* d1 */ 10, 20, 30, 40, 50, /* y */ 1, 0, 1, 0, 1}));
}

// Lets a calculation go on for the given number of polls, then asks it to stop. With 1, the first
// Continue returns true and the second false, as do later ones, because the counter keeps falling
// below zero.
class StopAfter : public IFeedback {
public:
    explicit StopAfter(int calls) : m_left(calls) {}
    bool Continue(long, const QString&) override { return m_left-- > 0; }
    void SetMaxValue(long) override {}

private:
    int m_left;
};

} // namespace

TEST(CoreDataSet, ShapeExtremesAndClassCounts)
{
    auto set = Sample();
    EXPECT_EQ(set.Rows(), 5);
    EXPECT_EQ(set.Columns(), 3);
    EXPECT_EQ(set.TerminalCount(), 2);
    EXPECT_DOUBLE_EQ(set.GetMin(0, 0, 0), -2);
    EXPECT_DOUBLE_EQ(set.GetMax(0, 0, 0), 9);
    EXPECT_DOUBLE_EQ(set.GetMax(1), 50);
    EXPECT_EQ(set.GetTargetClassCount(0), 2);
    EXPECT_EQ(set.GetTargetClassCount(1), 3);
    EXPECT_EQ(set.GetTargetMinorityClassCount(), 2);
    // This gives the value of the larger class, not its number of records.
    EXPECT_DOUBLE_EQ(set.GetTargetMajorityClass(), 1);
    EXPECT_EQ(set.GetRowOriginalIndex(0), 1); // ids default to 1..n
    // Row 7 lies outside the five records and still gives 8: the number is the index plus one,
    // without a range check.
    EXPECT_EQ(set.GetRowNumber(7), 8);
    EXPECT_EQ(set.GetLabel(0), "d0");
    EXPECT_EQ(set.GetLabel(2), "y");
}

TEST(CoreDataSet, MajorityOfARegressionResponseCountsItsExtremes)
{
    // Response 5, 7, 7, 9: class 0 is the minimum (one record), class 1 the
    // maximum (one record); the records in between belong to neither.
    CoreDataSet set(1, Matrix(4, 2, {1, 2, 3, 4, 5, 7, 7, 9}));
    EXPECT_EQ(set.GetTargetClassCount(0), 1);
    EXPECT_EQ(set.GetTargetClassCount(1), 1);
    // Both classes hold one record, and the tie goes to class 0, whose response value is 5.
    EXPECT_DOUBLE_EQ(set.GetTargetMajorityClass(), 5);
}

TEST(CoreDataSet, StatisticsAfterCalculation)
{
    auto set = Sample();
    EXPECT_FALSE(set.HasGlobalRecordStatistics());
    set.CalculateStatistics(nullptr);
    ASSERT_TRUE(set.HasGlobalRecordStatistics());
    ASSERT_TRUE(set.HasClassRecordStatistics());
    EXPECT_DOUBLE_EQ(set.GetGlobalCentroid(0), 3);
    // The medoid here is the median: -2, 1, 3, 4, 9 has 3 in the middle.
    EXPECT_DOUBLE_EQ(set.GetGlobalMedoid(0), 3);
    EXPECT_DOUBLE_EQ(set.GetGlobalMedoid(1), 30);
    // Divides by n - 1: the squared deviations sum to 1000, and the root of 1000 / 4 is 15.811.
    // Dividing by 5 would give 14.142.
    EXPECT_NEAR(set.GetStandardDeviation(1), 15.8113883, 1e-6);
    double classValue = -1, centroid = -1, medoid = -1;
    // The column comes first, then the class index; the class value and the centroid come back
    // through the last two arguments.
    set.GetClassCentroid(1, 0, classValue, centroid);
    EXPECT_DOUBLE_EQ(classValue, 0);
    EXPECT_DOUBLE_EQ(centroid, 30); // records 1 and 3: 20 and 40
    set.GetClassMedoid(0, 1, classValue, medoid);
    EXPECT_DOUBLE_EQ(classValue, 1);
    EXPECT_DOUBLE_EQ(medoid, 4); // 4, 9, 3
}

TEST(CoreDataSet, StoppedCalculationLeavesTheFlagsDown)
{
    auto set = Sample();
    StopAfter stop(1);
    set.CalculateStatistics(&stop);
    EXPECT_FALSE(set.HasGlobalRecordStatistics());
    EXPECT_FALSE(set.HasClassRecordStatistics());
}

TEST(CoreDataSet, OutOfRangeCellsRaiseSubscriptErrors)
{
    auto set = Sample();
    // Valid columns are 0 to 2, rows 0 to 4 and classes 0 to 1. Cells are addressed column first,
    // so (3, 0) fails on the column and (0, 5) on the row.
    const std::function<void()> calls[] = {
        [&] { set.GetItem(3, 0); },
        [&] { set.GetItem(0, 5); },
        [&] { set.GetItem(-1, 0); },
        [&] { set.GetMin(3); },
        [&] { set.GetLabel(9); },
        [&] { set.GetRowOriginalIndex(5); },
        [&] { set.GetTargetClassCount(2); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), 9);
        }
    }
}

TEST(CoreDataSet, VectorizeCopiesTheRowRange)
{
    auto set = Sample();
    std::vector<double> values;
    set.Vectorize(1, values);
    EXPECT_EQ(values, (std::vector<double>{10, 20, 30, 40, 50}));
    // The end row 1000 is cut back to the last record, and the vector's earlier content is
    // replaced. A start beyond the end, as in the call below, is an error instead.
    set.Vectorize(1, values, 3, 1000);
    EXPECT_EQ(values, (std::vector<double>{40, 50}));
    EXPECT_THROW(set.Vectorize(1, values, 4, 2), MrvnError);
}

TEST(CoreDataSet, FormatDataAsBuildsTimeSeriesWindows)
{
    CoreDataSet set(1, Matrix(1, 1, {0}));
    set.SetRawSeries({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(set.FormatDataAs(1)); // no embedding dimension yet
    // The value comes first and the property name second; both are text, so swapping them would
    // still compile.
    set.SetProperty("2", "EmbeddingDimension");
    set.SetProperty("1", "DelayTime");
    set.SetProperty("2", "TestingSamples");
    ASSERT_TRUE(set.FormatDataAs(1));
    // 6 training values, windows of 2 inputs + target: 4 records.
    EXPECT_EQ(set.Rows(), 4);
    EXPECT_EQ(set.TerminalCount(), 2);
    EXPECT_DOUBLE_EQ(set.GetItem(0, 0), 1);
    EXPECT_DOUBLE_EQ(set.GetItem(1, 0), 2);
    // The last record is 4, 5 with target 6, the final training value; 7 and 8 are held back for
    // testing.
    EXPECT_DOUBLE_EQ(set.GetItem(2, 3), 6);
    EXPECT_EQ(set.WindowCount(), 2);
    EXPECT_DOUBLE_EQ(set.Value(0, 1), 8);
    EXPECT_TRUE(set.Changed());
    // Nine inputs cannot be cut from six training values, so formatting fails.
    set.SetProperty("9", "EmbeddingDimension");
    EXPECT_FALSE(set.FormatDataAs(1));
}
