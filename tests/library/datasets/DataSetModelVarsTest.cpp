/*
 * Builds small source tables and fake models, has a view pick the model's variables from them, and
 * compares the result with values worked out by hand. A pick fills the view with the named source
 * columns and the response, and hands back user function numbers through a vector. Statistics run
 * on the picked columns, so a pick has to come first.
 */
#include "TestDoubles.h"

#include "library/datasets/DataSetModelVars.h"

#include <gtest/gtest.h>

using namespace datasets;
using namespace datasets::test;

namespace {

// An input cell tells where it came from: 32 can only be column 3, row 2. The record ids 7 to 10
// differ from the row numbers, so a view that mixes the two up is caught.
std::shared_ptr<TableDataSet> FiveInputs()
{
    // x0 .. x4 hold 10*c + r; the response is 1, 0, 1, 0.
    std::vector<std::vector<double>> cells(6, std::vector<double>(4));
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 4; ++r)
            cells[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = 10 * c + r;
    cells[5] = {1, 0, 1, 0};
    auto set = std::make_shared<TableDataSet>(cells, std::vector<long>{7, 8, 9, 10});
    set->classCounts[0] = 2;
    set->classCounts[1] = 2;
    return set;
}

} // namespace

TEST(DataSetModelVars, KeepsTheUsedVariablesOnceThenTheResponse)
{
    auto source = FiveInputs();
    FakeModel model;
    // The names are out of order and d3 comes twice. They count from zero, so d3 is x3, and the
    // view keeps the source's order: x1, x3, y.
    model.variables = {"d3", "d1", "d3"};
    model.functions = {"Add", "UDF2", "UDF10", "UDF2", "Mul"};
    DataSetModelVars view;
    std::vector<long> udfs;
    view.PickModelVariables(*source, model, udfs);
    ASSERT_EQ(view.Columns(), 3);
    EXPECT_EQ(view.TerminalCount(), 2);
    EXPECT_EQ(view.GetLabel(0), "x1");
    EXPECT_EQ(view.GetLabel(1), "x3");
    EXPECT_EQ(view.GetLabel(2), "y");
    EXPECT_EQ(view.GetColumnIndex(1), 13);
    EXPECT_EQ(view.GetItem(0, 2), 12);
    EXPECT_EQ(view.GetItem(1, 3), 33);
    EXPECT_EQ(view.GetItem(2, 0), 1);
    EXPECT_EQ(view.GetRowOriginalIndex(3), 10);
    // A user function is listed once, as 2000 plus its number: UDF2 gives 2002 and UDF10 gives
    // 2010, while Add and Mul give nothing.
    EXPECT_EQ(udfs, (std::vector<long>{2002, 2010}));
    EXPECT_EQ(view.GetTargetClassCount(1), 2);
    EXPECT_EQ(view.GetTargetClassCount(2), 0);
}

TEST(DataSetModelVars, AModelWithoutVariablesGivesTheResponseAlone)
{
    auto source = FiveInputs();
    FakeModel model;
    DataSetModelVars view;
    // The 99 shows that the list is cleared, not added to.
    std::vector<long> udfs{99};
    view.PickModelVariables(*source, model, udfs);
    EXPECT_EQ(view.Columns(), 1);
    EXPECT_EQ(view.TerminalCount(), 0);
    EXPECT_TRUE(udfs.empty());
    EXPECT_EQ(view.GetMax(0), 1);
    EXPECT_EQ(view.GetMin(0), 0);
}

TEST(DataSetModelVars, AVariableTheSourceDoesNotHaveIsRefused)
{
    auto source = FiveInputs();
    FakeModel model;
    model.variables = {"d1", "d5"}; // d5 is the response column, d6 would be past it
    DataSetModelVars view;
    std::vector<long> udfs;
    EXPECT_EQ(ErrorNumberOf([&] { view.PickModelVariables(*source, model, udfs); }), 9);
    // d1 is valid and comes before d5, yet the view has no columns: a refused pick leaves nothing
    // half done.
    EXPECT_EQ(view.Columns(), 0);
    model.variables = {"dx"};
    EXPECT_EQ(ErrorNumberOf([&] { view.PickModelVariables(*source, model, udfs); }), 13);
}

TEST(DataSetModelVars, StatisticsReportFromColumnZeroAndResume)
{
    auto source = FiveInputs();
    FakeModel model;
    model.variables = {"d0"};
    DataSetModelVars view;
    std::vector<long> udfs;
    view.PickModelVariables(*source, model, udfs);
    EXPECT_EQ(view.GetMax(1), 1); // before any statistics
    RecordingFeedback stopAtFirst;
    stopAtFirst.stopAt = 1;
    view.CalculateStatistics(&stopAtFirst);
    EXPECT_EQ(stopAtFirst.calls[0].Position, 0);
    EXPECT_EQ(stopAtFirst.calls[0].Message, "Processing variable d0");
    // A stopped run counts for nothing: neither flag is set, and the feedback is not told of an
    // end.
    EXPECT_FALSE(view.HasGlobalRecordStatistics());
    EXPECT_FALSE(view.HasClassRecordStatistics());
    EXPECT_EQ(stopAtFirst.finished, 0);

    RecordingFeedback all;
    view.CalculateStatistics(&all);
    EXPECT_EQ(all.finished, 1);
    EXPECT_TRUE(view.HasClassRecordStatistics());
    double cls = 0, mean = 0;
    view.GetClassCentroid(0, 1, cls, mean); // class 1 is response 1: rows 0 and 2
    EXPECT_EQ(cls, 1);
    EXPECT_EQ(mean, 1);
}

// A pick asked to go on with the share copied: stopped at any of its
// questions, the view holds what it held and the user functions are not
// told; never stopped, it holds what the pick without questions holds.
TEST(DataSetModelVars, APickStoppedKeepsWhatTheViewHeld)
{
    constexpr int kRows = 10000;
    std::vector<std::vector<double>> cells(4, std::vector<double>(kRows));
    // Rows stay below 100000, so no two cells are equal and a cell read from the wrong place
    // shows.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < kRows; ++r)
            cells[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = 100000.0 * c + r;
    std::vector<long> ids(kRows);
    for (int r = 0; r < kRows; ++r)
        ids[static_cast<std::size_t>(r)] = r + 1;
    const auto source = std::make_shared<TableDataSet>(cells, ids);
    FakeModel model;
    model.variables = {"d2", "d0"};
    model.functions = {"Add", "UDF1"};
    DataSetModelVars plain;
    std::vector<long> plainUdfs;
    plain.PickModelVariables(*source, model, plainUdfs);
    for (int stopAt : {0, 1, 2, 3}) {
        SCOPED_TRACE(stopAt);
        DataSetModelVars view;
        std::vector<long> udfs;
        view.PickModelVariables(*FiveInputs(), FakeModel(), udfs); // what the view held
        udfs = {99};
        int asked = 0;
        // The callback says yes stopAt times and then no: with 2, the first two questions pass and
        // the third ends the pick. A count of stopAt + 1 shows that nothing is asked after a no.
        EXPECT_FALSE(view.PickModelVariables(*source, model, udfs, [&](double) { return asked++ < stopAt; }));
        EXPECT_EQ(asked, stopAt + 1);
        EXPECT_EQ(view.Rows(), 4);
        EXPECT_EQ(view.Columns(), 1);
        EXPECT_EQ(udfs, std::vector<long>{99});
    }
    DataSetModelVars view;
    std::vector<long> udfs;
    std::vector<double> shares;
    EXPECT_TRUE(view.PickModelVariables(*source, model, udfs, [&](double share) {
        shares.push_back(share);
        return true;
    }));
    EXPECT_EQ(udfs, plainUdfs);
    ASSERT_EQ(view.Rows(), plain.Rows());
    ASSERT_EQ(view.Columns(), plain.Columns());
    // Besides the first and last rows, 4095 and 4096 are compared because they lie on either side
    // of a power of two, where a copy made in blocks could slip.
    for (int c = 0; c < view.Columns(); ++c)
        for (int r : {0, 4095, 4096, kRows - 1})
            EXPECT_EQ(view.GetItem(c, r), plain.GetItem(c, r)) << c << ", " << r;
    ASSERT_GE(shares.size(), 2U);
    EXPECT_EQ(shares.back(), 1.0);
}
