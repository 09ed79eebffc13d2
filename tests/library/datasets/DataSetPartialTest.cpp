/*
 * Checks a view that shows a source table with one column left out, either the response at the end
 * or a column chosen by number. Cells, labels and record ids are compared with the source through
 * the shifted column numbers, and whole-column reads also with a view that copied its data.
 * Statistics are the source's own: the tests switch them on in the source and read them through
 * the view. Error 9 stands for an index out of range, and error 91 for statistics the source does
 * not have.
 */
#include "ViewFixtures.h"

#include "library/datasets/DataSetPartial.h"

#include <gtest/gtest.h>

using namespace datasets;
using namespace datasets::test;

namespace {

// Column 1 holds the row number itself, so a column read from it lists the rows that were read.
// The ids 100, 102 .. 118 cannot be taken for row numbers. Column 3, which alternates 0 and 1, is
// the response.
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
    view.RemoveTarget(source);
    EXPECT_EQ(view.Columns(), 3);
    EXPECT_EQ(view.Rows(), 10);
    // The terminal count is one below the column count, as for a table with a response, although
    // the response has been left out.
    EXPECT_EQ(view.TerminalCount(), 2);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(view.GetItem(2, r), source->GetItem(2, r));
        EXPECT_EQ(view.GetRowOriginalIndex(r), source->GetRowOriginalIndex(r));
    }
    EXPECT_EQ(view.GetLabel(2), "x2");
    EXPECT_EQ(view.GetLongLabel(0), "Long x0");
    EXPECT_EQ(view.GetColumnIndex(1), 11);
    // Column 3 still exists in the source, but the view has only columns 0 to 2 and must not let a
    // read through to it.
    EXPECT_EQ(ErrorNumberOf([&] { view.GetItem(3, 0); }), 9);
}

TEST(DataSetPartial, TakesOverGlobalStatisticsOnly)
{
    auto source = FourColumns();
    source->globalStats = true;
    DataSetPartial view;
    view.RemoveTarget(source);
    EXPECT_TRUE(view.HasGlobalRecordStatistics());
    EXPECT_FALSE(view.HasClassRecordStatistics());
    // The test source answers with numbers that carry the column: 100 + column for the centroid,
    // 200 + column for the medoid and 300 + column for the deviation. The last digit thus shows
    // which source column was asked.
    EXPECT_EQ(view.GetGlobalCentroid(0), 100);
    EXPECT_EQ(view.GetGlobalMedoid(2), 202);
    EXPECT_EQ(view.GetStandardDeviation(1), 301);
    EXPECT_EQ(view.GetMax(0), 9);
    EXPECT_EQ(view.GetMin(0), 2);
    // Global and class statistics are guarded separately: with only the global ones present,
    // anything about classes is refused with 91.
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
    // The classes have the values 3 and 8, so a class's position (0 or 1) cannot be confused with
    // its value: asking for class 0 must report 3.
    source->classValues[0] = 3;
    source->classValues[1] = 8;
    source->classCounts[0] = 6;
    source->classCounts[1] = 4;
    DataSetPartial view;
    view.RemoveTarget(source);
    EXPECT_FALSE(view.HasGlobalRecordStatistics());
    EXPECT_EQ(ErrorNumberOf([&] { view.GetGlobalCentroid(0); }), 91);
    EXPECT_EQ(view.GetTargetClassCount(0), 6);
    EXPECT_EQ(view.GetTargetClassCount(1), 4);
    // A position past the second class is not an error here; it gives the second class's count, 4.
    EXPECT_EQ(view.GetTargetClassCount(7), 4);
    double cls = 0, value = 0;
    view.GetClassCentroid(1, 0, cls, value);
    EXPECT_EQ(cls, 3);
    EXPECT_EQ(value, 1001);
    view.GetClassMedoid(2, 1, cls, value);
    EXPECT_EQ(cls, 8);
    EXPECT_EQ(value, 10002);
    // Values no statistic would give: there is no class at position 2, and the call must leave
    // both arguments as they were and raise no error.
    cls = -7;
    value = -8;
    view.GetClassCentroid(0, 2, cls, value);
    EXPECT_EQ(cls, -7);
    EXPECT_EQ(value, -8);
}

TEST(DataSetPartial, RefusesASourceWithoutInputsAndStaysEmpty)
{
    // The only column is the response, so leaving it out would give a view without columns. That
    // is refused, and the view must not keep the row count of 3 either.
    auto responseOnly = std::make_shared<TableDataSet>(std::vector<std::vector<double>>{{1, 0, 1}});
    DataSetPartial view;
    EXPECT_NE(ErrorNumberOf([&] { view.RemoveTarget(responseOnly); }), 0);
    EXPECT_EQ(view.Columns(), 0);
    EXPECT_EQ(view.Rows(), 0);
}

// The view reads the source's columns past the one it leaves out, wherever
// that column is: every cell, label, column index and whole column as the
// source gives them, and nothing beyond its own columns.
TEST(DataSetPartial, LeavesOutOneColumnWhereverItIs)
{
    struct Case {
        int Left;
        std::vector<int> SourceColumns; // the source column of each view column
    };
    // View columns before the one left out keep their number and those from it on move up by one:
    // with 1 left out, view columns 0, 1, 2 are source columns 0, 2, 3.
    const Case cases[] = {{0, {1, 2, 3}}, {1, {0, 2, 3}}, {2, {0, 1, 3}}, {3, {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Left);
        auto source = FourColumns();
        DataSetPartial view;
        view.RemoveColumn(source, c.Left);
        ASSERT_EQ(view.Columns(), 3);
        ASSERT_EQ(view.Rows(), 10);
        for (int v = 0; v < 3; ++v) {
            const int s = c.SourceColumns[static_cast<std::size_t>(v)];
            std::vector<double> column;
            view.Vectorize(v, column);
            std::vector<double> expected;
            source->Vectorize(s, expected);
            EXPECT_EQ(column, expected);
            for (int r = 0; r < 10; ++r)
                EXPECT_EQ(view.GetItem(v, r), source->GetItem(s, r));
            std::vector<double> part;
            view.Vectorize(v, part, 3, 5);
            // Both ends of the range are included: 3 to 5 is three values, hence begin() + 6 as
            // the end of the expected part.
            EXPECT_EQ(part, std::vector<double>(expected.begin() + 3, expected.begin() + 6));
            EXPECT_EQ(view.GetLabel(v), source->GetLabel(s));
            EXPECT_EQ(view.GetColumnIndex(v), source->GetColumnIndex(s));
        }
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(view.GetRowOriginalIndex(r), 100 + 2 * r);
        EXPECT_EQ(ErrorNumberOf([&] { view.GetItem(3, 0); }), 9);
        EXPECT_EQ(ErrorNumberOf([&] { view.GetItem(-1, 0); }), 9);
        EXPECT_EQ(ErrorNumberOf([&] { view.GetItem(0, 10); }), 9);
    }
}

// A view over its source and a view that copied the same columns read a
// column over the rows asked for alike (to the last row when the end is -1
// or past it) and refuse, with error 9, rows outside the view or reversed;
// a cell outside either is refused in the view's own name.
TEST(DataSetPartial, ReadsAndRefusesRowsAsACopiedViewDoes)
{
    auto source = FourColumns();
    DataSetPartial partial;
    partial.RemoveColumn(source, 3);
    std::vector<std::vector<double>> kept(3);
    for (int c = 0; c < 3; ++c)
        source->Vectorize(c, kept[static_cast<std::size_t>(c)]);
    // The copy gets the same three columns the view shows, so a difference between the two can
    // only come from how they read.
    const auto copied = MakeDV(kept);
    const struct {
        const char* name;
        int start, end;
        int first, last; // the rows read; first < 0: refused
    } cases[] = {
        {"every row", 0, -1, 0, 9},
        {"a few rows", 3, 5, 3, 5},
        {"an end past the last row", 7, 1000, 7, 9},
        {"the last row alone", 9, 9, 9, 9},
        {"a start before the first row", -1, 2, -1, -1},
        {"a start past the last row", 10, -1, -1, -1},
        {"reversed", 5, 3, -1, -1},
    };
    // Both are called through the shared interface, so the same cases run against either one.
    const std::pair<const char*, IVectorize*> views[] = {{"over the source", &partial}, {"copied", copied.get()}};
    for (const auto& c : cases)
        for (const auto& [name, view] : views) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            std::vector<double> values;
            const long error = ErrorNumberOf([&] { view->Vectorize(1, values, c.start, c.end); });
            if (c.first < 0) {
                EXPECT_EQ(error, 9);
                continue;
            }
            ASSERT_EQ(error, 0);
            // The last row is included, hence the + 1. For 7 to 1000 the end is cut to row 9, and
            // column 1 gives 7, 8, 9.
            EXPECT_EQ(values, std::vector<double>(kept[1].begin() + c.first, kept[1].begin() + c.last + 1));
        }
    EXPECT_EQ(partial.TerminalCount(), copied->TerminalCount());
    // The error must name the view's own method, not the source's, so that a caller sees which
    // object was misused. The text gives the index counted from zero and then the size, so "row 10
    // of 10" is the first row past the end.
    const struct {
        const char* name;
        std::function<void()> read;
        const char* source;
        const char* description;
    } refusals[] = {
        {"a row past the last", [&] { partial.GetItem(0, 10); }, "DataSetPartial::GetItem",
         "Subscript out of range: row 10 of 10"},
        {"a column past the last", [&] { partial.GetLabel(3); }, "DataSetPartial::GetLabel",
         "Subscript out of range: column 3 of 3"},
        {"a copied row past the last", [&] { copied->GetItem(0, 10); }, "DVDataset::GetItem",
         "Subscript out of range: row 10 of 10"},
        {"a copied column before the first", [&] { copied->GetLabel(-1); }, "DVDataset::GetLabel",
         "Subscript out of range: column -1 of 3"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        try {
            r.read();
            ADD_FAILURE() << "not refused";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), 9);
            EXPECT_EQ(e.Source(), r.source);
            EXPECT_EQ(e.Description(), r.description);
        }
    }
}

TEST(DataSetPartial, RefusesToLeaveOutAColumnItDoesNotHave)
{
    // The nearest numbers on either side of the valid 0 to 3.
    for (int left : {-1, 4}) {
        SCOPED_TRACE(left);
        DataSetPartial view;
        EXPECT_NE(ErrorNumberOf([&] { view.RemoveColumn(FourColumns(), left); }), 0);
        EXPECT_EQ(view.Columns(), 0);
        EXPECT_EQ(view.Rows(), 0);
    }
}

// Statistics the source computes after the view was made are the view's at
// once, mapped past the left-out column.
TEST(DataSetPartial, AnswersWithTheStatisticsTheSourceHasNow)
{
    auto source = FourColumns();
    DataSetPartial view;
    view.RemoveColumn(source, 1);
    EXPECT_FALSE(view.HasGlobalRecordStatistics());
    EXPECT_EQ(ErrorNumberOf([&] { view.GetGlobalCentroid(1); }), 91);
    // Set after the view was made: the answers below are right only if the view asks its source at
    // each call instead of keeping what it saw in RemoveColumn.
    source->globalStats = true;
    source->classStats = true;
    source->classCounts[0] = 7;
    source->classCounts[1] = 3;
    EXPECT_TRUE(view.HasGlobalRecordStatistics());
    // With column 1 left out, view column 1 is source column 2, hence 100 + 2. In the same way
    // view column 2 is the response, whose maximum is 1.
    EXPECT_EQ(view.GetGlobalCentroid(1), 102);
    EXPECT_EQ(view.GetStandardDeviation(0), 300);
    EXPECT_EQ(view.GetMax(2), 1);
    double cls = 0, value = 0;
    view.GetClassMedoid(1, 0, cls, value);
    EXPECT_EQ(value, 5002);
    EXPECT_EQ(view.GetTargetClassCount(0), 7);
    EXPECT_EQ(view.GetTargetClassCount(5), 3);
}
