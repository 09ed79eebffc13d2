/*
 * Checks how DataSetMerge joins sets, either by stacking rows with MergeRows or by placing columns
 * side by side with MergeColumns, and how the merged view then computes statistics. The input sets
 * have cell values that encode column and row, so a misplaced cell shows as a wrong number.
 * Refused or stopped merges must leave the view with what it held before, be that nothing or an
 * earlier merge.
 */
#include "ViewFixtures.h"

#include "library/datasets/DataSetMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace datasets;
using namespace datasets::test;

namespace {

// Cell (c, r) holds base + 100 * c + r, so Set(6, 3, 0, 0, 1, 21) has 104 in column 1, row 4, and
// ids 21 to 26. The last column is the response: the high value stands in row 1 alone and the low
// value in the other rows, so a set needs at least two rows for both to occur.
std::shared_ptr<TableDataSet> Set(int rows, int columns, double base, double responseLow, double responseHigh,
                                  long firstId)
{
    std::vector<std::vector<double>> cells(static_cast<std::size_t>(columns), std::vector<double>(rows));
    std::vector<long> ids(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        // The bound stops one short of the last column, which is filled with the response below.
        for (int c = 0; c + 1 < columns; ++c)
            cells[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = base + 100 * c + r;
        cells[static_cast<std::size_t>(columns - 1)][static_cast<std::size_t>(r)] =
            r == 0 ? responseLow : (r == 1 ? responseHigh : responseLow);
        ids[static_cast<std::size_t>(r)] = firstId + r;
    }
    return std::make_shared<TableDataSet>(cells, ids);
}

} // namespace

TEST(DataSetMerge, RowsAreStackedInOrder)
{
    // The response ranges overlap, 2 to 9 and 3 to 12, so the merged minimum must come from the
    // first set and the maximum from the second.
    auto training = Set(70, 5, 0, 2, 9, 1);
    auto validation = Set(30, 5, 5000, 3, 12, 71);
    // These counts do not match the cells, where the high value occurs once per set. The merged 60
    // and 40 are therefore sums of the sets' own counts, not a new count of the rows.
    training->classCounts[0] = 40;
    training->classCounts[1] = 30;
    validation->classCounts[0] = 20;
    validation->classCounts[1] = 10;
    DataSetMerge view;
    view.MergeRows({training, validation});
    EXPECT_EQ(view.Rows(), 100);
    EXPECT_EQ(view.Columns(), 5);
    // Row 70 is the first row of the second set, with the value 5000 + 100 = 5100; its id 71 comes
    // along from that set.
    EXPECT_EQ(view.GetItem(1, 70), validation->GetItem(1, 0));
    EXPECT_EQ(view.GetItem(4, 69), training->GetItem(4, 69));
    EXPECT_EQ(view.GetRowOriginalIndex(70), 71);
    EXPECT_EQ(view.GetLabel(0), "x0");
    EXPECT_EQ(view.GetMin(4), 2);
    EXPECT_EQ(view.GetMax(4), 12);
    EXPECT_EQ(view.GetTargetClassCount(0), 60);
    EXPECT_EQ(view.GetTargetClassCount(1), 40);
    EXPECT_FALSE(view.HasErrors());
}

TEST(DataSetMerge, RowMergesThatWouldReadPastASetAreRefused)
{
    DataSetMerge view;
    EXPECT_EQ(ErrorNumberOf([&] { view.MergeRows({}); }), 9);
    // The missing set comes second, after a good one, and still nothing of the first may stay in
    // the view, as the zero shape below confirms. The next call fails because its second set has
    // one column less.
    EXPECT_EQ(ErrorNumberOf([&] { view.MergeRows({Set(3, 4, 0, 0, 1, 1), nullptr}); }), 91);
    EXPECT_EQ(ErrorNumberOf([&] { view.MergeRows({Set(3, 4, 0, 0, 1, 1), Set(3, 3, 0, 0, 1, 1)}); }), 9);
    EXPECT_EQ(view.Rows(), 0);
    EXPECT_EQ(view.Columns(), 0);
}

TEST(DataSetMerge, ColumnsSideBySideWithTheResponseLast)
{
    auto original = Set(6, 3, 0, 0, 1, 21); // x0, x1, y
    auto derived = MakeDV({{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {0, 1, 0, 0, 0, 0}});
    auto outputs = MakeDV({{0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {0, 1, 0, 0, 0, 0}});
    original->classCounts[0] = 5;
    original->classCounts[1] = 1;
    DataSetMerge view;
    // The null entry is skipped. Each merged set gives its columns without its response, so the
    // count is 2 + 2 + 1 plus the original's response, 6 in all.
    view.MergeColumns(original, {derived, nullptr, outputs});
    ASSERT_EQ(view.Columns(), 6);
    EXPECT_EQ(view.TerminalCount(), 5);
    // The label v0 occurs twice because labels are taken over as they are; a column cannot be
    // found by label alone.
    const QStringList labels{"x0", "x1", "v0", "v1", "v0", "y"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(view.GetLabel(c), labels[c]) << c;
    EXPECT_EQ(view.GetColumnIndex(2), 2000);
    EXPECT_EQ(view.GetColumnIndex(5), 12);
    EXPECT_EQ(view.GetItem(3, 1), 5);
    EXPECT_EQ(view.GetItem(4, 2), 0.5);
    EXPECT_EQ(view.GetItem(5, 1), 1);
    // Row ids and class counts come from the original: 21 + 3 = 24.
    EXPECT_EQ(view.GetRowOriginalIndex(3), 24);
    EXPECT_EQ(view.GetTargetClassCount(0), 5);
    EXPECT_EQ(view.GetTargetClassCount(1), 1);
}

TEST(DataSetMerge, ColumnMergeRefusesASetWithFewerRows)
{
    auto original = Set(6, 3, 0, 0, 1, 1);
    auto shorter = Set(5, 2, 0, 0, 1, 1);
    DataSetMerge view;
    EXPECT_EQ(ErrorNumberOf([&] { view.MergeColumns(original, {shorter}); }), 9);
    // The row counts are compared before any cell of the shorter set is read.
    EXPECT_EQ(shorter->itemReads, 0);
    EXPECT_EQ(view.Columns(), 0);
}

TEST(DataSetMerge, AMergedSetWithErrorsGivesTheFixedMessage)
{
    auto original = Set(4, 2, 0, 0, 1, 1);
    auto derived =
        std::make_shared<ReportingTableDataSet>(std::vector<std::vector<double>>{{1, 2, 3, 4}, {0, 1, 0, 1}});
    derived->SetHasErrors(true);
    // The set's own text must not come through: one set with errors is enough to mark the merge,
    // and the message is then the fixed one.
    derived->SetErrorMessage("UDF0 failed");
    DataSetMerge byColumns;
    byColumns.MergeColumns(original, {derived});
    EXPECT_TRUE(byColumns.HasErrors());
    EXPECT_EQ(byColumns.ErrorMessage(), DataSetMerge::MergedErrorsMessage());
    EXPECT_EQ(
        byColumns.ErrorMessage(),
        "There were calculation or drawing errors showing one or more variables; these values were replaced by zero.");

    DataSetMerge byRows;
    byRows.MergeRows({original, derived});
    EXPECT_TRUE(byRows.HasErrors());
}

TEST(DataSetMerge, StatisticsTakeTheResponseExtremesAsClasses)
{
    // Response 1, 2, 3: class 0 is 1 and class 1 is 3; the 2 is in neither.
    auto original = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{10, 20, 30, 40}, {1, 2, 3, 3}});
    DataSetMerge view;
    view.MergeColumns(original, {});
    RecordingFeedback feedback;
    view.CalculateStatistics(&feedback);
    ASSERT_FALSE(feedback.calls.empty());
    // Positions start at 0 here, while a DVDataset starts them at 1.
    EXPECT_EQ(feedback.calls[0].Position, 0);
    EXPECT_EQ(feedback.calls[1].Message, "Processing variable d1");
    // The run was completed, as the class means below show, yet no finish is reported; a caller
    // cannot wait for one from this class.
    EXPECT_EQ(feedback.finished, 0);
    double cls = 0, mean = 0;
    view.GetClassCentroid(0, 0, cls, mean);
    EXPECT_EQ(cls, 1);
    EXPECT_EQ(mean, 10);
    view.GetClassCentroid(0, 1, cls, mean);
    EXPECT_EQ(cls, 3);
    EXPECT_EQ(mean, 35);

    DataSetMerge quiet;
    quiet.MergeColumns(original, {});
    quiet.CalculateStatistics(nullptr);
    EXPECT_TRUE(quiet.HasGlobalRecordStatistics());
    EXPECT_TRUE(quiet.HasClassRecordStatistics());
    EXPECT_DOUBLE_EQ(quiet.GetGlobalCentroid(0), 25);
}

TEST(DataSetMerge, AStoppedMergeStatisticsResumes)
{
    auto original = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{1, 2}, {3, 4}, {0, 1}});
    DataSetMerge view;
    view.MergeColumns(original, {});
    RecordingFeedback feedback;
    feedback.stopAt = 2;
    view.CalculateStatistics(&feedback);
    EXPECT_FALSE(view.HasGlobalRecordStatistics());
    RecordingFeedback again;
    view.CalculateStatistics(&again);
    // Three columns in two parts make six calls, so the second run starts again from the first
    // column and does not go on from the stop.
    EXPECT_EQ(again.calls.size(), 6u);
    EXPECT_TRUE(view.HasClassRecordStatistics());
}

// A column merge asked to go on with the share copied: stopped at any of its
// questions, the view holds what it held before; never stopped, it holds
// the same as the merge without questions, and the shares rise to 1.
TEST(DataSetMerge, AColumnMergeStoppedKeepsWhatTheViewHeld)
{
    auto original = Set(10000, 4, 0, 2, 9, 1);
    auto outputs = Set(10000, 3, 7000, 0, 1, 1);
    DataSetMerge plain;
    plain.MergeColumns(original, {outputs});
    // The question numbered stopAt + 1 is the first to be answered with no, so 0 stops at the very
    // first. The share count checked below shows that the merge asks nothing more after a no; it
    // also requires at least four questions for a set of this size.
    for (int stopAt : {0, 1, 2, 3}) {
        SCOPED_TRACE(stopAt);
        DataSetMerge view;
        view.MergeRows({Set(5, 2, 40, 0, 1, 1)}); // what the view held
        std::vector<double> shares;
        EXPECT_FALSE(view.MergeColumns(original, {outputs}, [&](double share) {
            shares.push_back(share);
            return static_cast<int>(shares.size()) <= stopAt;
        }));
        EXPECT_EQ(static_cast<int>(shares.size()), stopAt + 1);
        EXPECT_EQ(view.Rows(), 5);
        EXPECT_EQ(view.Columns(), 2);
        // The view's earlier cell is 40 + 4 = 44; values from the sets being merged would differ.
        EXPECT_EQ(view.GetItem(0, 4), 44);
    }
    DataSetMerge view;
    std::vector<double> shares;
    EXPECT_TRUE(view.MergeColumns(original, {outputs}, [&](double share) {
        shares.push_back(share);
        return true;
    }));
    ASSERT_EQ(view.Rows(), plain.Rows());
    ASSERT_EQ(view.Columns(), plain.Columns());
    // Comparing cells by column and row with the unquestioned merge covers the first and last rows
    // and two neighbours in between, where a copy done in pieces could lose or repeat a row.
    for (int c = 0; c < view.Columns(); ++c)
        for (int r : {0, 4095, 4096, 9999})
            EXPECT_EQ(view.GetItem(c, r), plain.GetItem(c, r)) << c << ", " << r;
    // This has to be an ASSERT, since reading the last share of an empty list is undefined. The
    // order check allows equal shares in a row but no step back.
    ASSERT_GE(shares.size(), 2U);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
}
