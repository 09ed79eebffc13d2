// The predictions grid: rows, errors, colours, paging and the copied table.
#include "TimeSeriesFakes.h"

#include "library/timeseries/TimeSeriesGridAdapter.h"
#include "platform/controls/MRVNFlexGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>

#include <gtest/gtest.h>

using namespace timeseries;
using controls::MRVNFlexGrid;
using tstest::SmallSeries;

namespace {

// Binds a grid widget to an adapter as a window would. `grid` is declared before `adapter`, so it
// is destroyed after it and the pointer given to Init stays valid for the adapter's whole life.
struct Grid {
    explicit Grid(SmallSeries& s, long predictions)
    {
        grid.resize(600, 400);
        adapter.Init(&grid, s.run);
        // Values and flags run in parallel, known records first and then held-out or predicted
        // ones; a flag of 0 marks a failed calculation.
        adapter.SetData1(s.values, s.flags);
        adapter.SetProperty("Predictions", qlonglong(predictions));
    }
    MRVNFlexGrid grid;
    TimeSeriesGridAdapter adapter;
};

} // namespace

// Outside testing mode the rows are the known records plus the predictions asked for, here 5 + 3 =
// 8, and the predictions have no target to compare with.
TEST(TimeSeriesGrid, PredictionModeRowsAndCopy)
{
    SmallSeries s;
    // Index 2 is the third known record and index 6 the second prediction, so a failure is covered
    // on both sides of the boundary.
    s.flags[2] = 0;
    s.flags[6] = 0;
    Grid g(s, 3);
    g.adapter.Draw(1, -1);
    EXPECT_EQ(g.adapter.Rows(), 8);
    EXPECT_EQ(g.adapter.Headers(), (QStringList{"", "Target", "Model", "Residual"}));
    // Record numbers run on into the predictions.
    EXPECT_EQ(g.grid.GridText(6, 0), "6");
    EXPECT_EQ(g.grid.GridText(6, 1), "--");
    EXPECT_EQ(g.grid.GridText(6, 2), "20.5");
    // Grid row 0 holds the headers, so grid row 3 shows index 2.
    EXPECT_EQ(g.grid.GridText(3, 2), "ERROR");
    EXPECT_EQ(g.grid.GridBackColor(6, 2), g.adapter.PredictColour());
    EXPECT_EQ(g.grid.GridBackColor(3, 2), g.grid.RowColour(MRVNFlexGrid::StatusCalculationError));
    // The copy differs from the grid: its first header is filled in, and the predictions are
    // numbered from 1 again where the grid goes on with 6. The residual is target minus model, 10
    // - 10.5 = -0.5, and reads "--" where either is absent.
    EXPECT_EQ(g.adapter.CopyText(),
              "Record ID\tTarget\tModel\tResidual\r\n1\t10\t10.5\t-0.5\r\n2\t11\t11.5\t-0.5\r\n3\t12\tERROR\t--\r\n"
              "4\t13\t13.5\t-0.5\r\n5\t14\t14.5\t-0.5\r\n1\t--\t20.5\t--\r\n2\t--\tERROR\t--\r\n3\t--\t22.5\t--");
    // Emptied first, so that text left by an earlier copy cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    g.adapter.Copy(true);
    EXPECT_EQ(QApplication::clipboard()->text(), g.adapter.CopyText());

    // No predictions: the known records only.
    g.adapter.SetProperty("Predictions", 0);
    g.adapter.Draw(1, -1);
    EXPECT_EQ(g.adapter.Rows(), 5);
}

TEST(TimeSeriesGrid, TestingModeErrorsOutliersAndColours)
{
    SmallSeries s(true);
    s.run->Fitness = 0; // relative error, in percent
    // The limit lies between the errors of two held-out records: 0.5 / 20 is 2.5 %, outside, and
    // 0.5 / 21 is about 2.38 %, inside.
    s.run->Set(runfile::keys::kSelectionRange, 2.4, 5);
    s.data->Columns[1][0] = 0; // a relative error of a zero target is undefined
    s.flags[1] = 0;
    // No predictions are asked for, yet eight rows are expected: the three held-out records come
    // from the testing setup.
    Grid g(s, 0);
    g.adapter.Draw(1, -1);
    EXPECT_EQ(g.adapter.Rows(), 8);
    EXPECT_EQ(g.adapter.Headers().at(3), "Relative Error");
    const TimeSeriesTableData* table = g.adapter.Table();
    ASSERT_NE(table, nullptr);
    // Index counts from 0 without the header row, hence the + 1 in the grid checks below. A
    // held-out record within the range is highlighted, not left plain.
    const struct {
        long Index;
        const char* Target;
        const char* Model;
        const char* Error;
        int Status;
    } rows[] = {
        {0, "0", "10.5", "UNDEFINED", MRVNFlexGrid::StatusUndefined},
        {1, "11", "ERROR", "ERROR", MRVNFlexGrid::StatusCalculationError},
        {2, "12", "12.5", "4.16666666666667", MRVNFlexGrid::StatusOutOfSelection}, // training: outside
        {5, "20", "20.5", "2.5", MRVNFlexGrid::StatusOutOfSelection},              // held out, outside
        {6, "21", "21.5", "2.38095238095238", MRVNFlexGrid::StatusHighlight},
        {7, "22", "22.5", "2.27272727272727", MRVNFlexGrid::StatusHighlight},
    };
    for (const auto& r : rows) {
        const TimeSeriesRow row = table->Row(r.Index);
        EXPECT_EQ(row.Target, r.Target) << r.Index;
        EXPECT_EQ(row.Model, r.Model) << r.Index;
        EXPECT_EQ(row.Error, r.Error) << r.Index;
        EXPECT_EQ(row.Status, r.Status) << r.Index;
        EXPECT_EQ(g.grid.GridText(r.Index + 1, 1), r.Target) << r.Index;
        EXPECT_EQ(g.grid.GridText(r.Index + 1, 2), r.Model) << r.Index;
        EXPECT_EQ(g.grid.GridText(r.Index + 1, 3), r.Error) << r.Index;
    }
    // Model values of many digits and small ones show in the general form:
    // at most 15 significant digits, an exponent with "E".
    s.values[3] = 0.501656125659714;
    s.values[4] = 3.01875e-05;
    g.adapter.SetData1(s.values, s.flags);
    g.adapter.Draw(1, -1);
    EXPECT_EQ(g.grid.GridText(4, 2), "0.501656125659714");
    EXPECT_EQ(g.grid.GridText(5, 2), "3.01875E-05");
    EXPECT_EQ(g.adapter.Table()->Row(3).Model, "0.501656125659714");
    // Only held-out records count as outliers.
    EXPECT_EQ(g.adapter.GetProperty("OutlierCount").toInt(), 1);
    // Copies tell undefined apart but not the selection range; a failed
    // value reads ERROR twice in testing mode.
    const QStringList lines = g.adapter.CopyText().split("\r\n");
    // One header and eight records; a line break after the last record would make a tenth, empty
    // entry.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], "Record ID\tTarget\tModel\tRelative Error");
    EXPECT_EQ(lines[1], "1\t0\t10.5\tUNDEFINED");
    EXPECT_EQ(lines[2], "2\t11\tERROR\tERROR");
    // In testing mode the copied numbers run on through the held-out records instead of starting
    // again at 1.
    EXPECT_EQ(lines[6], "6\t20\t20.5\t2.5");
    EXPECT_EQ(lines[8], "8\t22\t22.5\t2.27272727272727");
}

TEST(TimeSeriesGrid, AbsoluteErrorHeaderAndPaging)
{
    EXPECT_EQ(TimeSeriesGridAdapter::ErrorHeader(2), "Absolute Error");
    EXPECT_EQ(TimeSeriesGridAdapter::ErrorHeader(119), "Absolute Error");
    EXPECT_EQ(TimeSeriesGridAdapter::ErrorHeader(116), "Relative Error");
    EXPECT_EQ(TimeSeriesGridAdapter::ErrorHeader(4), "Residual");

    // A long series: the grid holds one screenful and pages to any record.
    SmallSeries s;
    const long known = 2000;
    // The run's training sample parameter still says 5, so the 2020 rows expected below cannot be
    // derived from it.
    s.data->Columns = {std::vector<double>(known, 1.0), std::vector<double>(known, 3.0)};
    s.values.assign(known + 20, 3.25);
    s.flags.assign(s.values.size(), 1);
    Grid g(s, 20);
    g.grid.resize(600, 200);
    g.adapter.Draw(1, -1);
    EXPECT_EQ(g.adapter.Rows(), known + 20);
    EXPECT_LT(g.grid.GridRows(), 100);
    // Top rows count from 1, so known + 1 = 2001 is the first prediction, which the missing target
    // below confirms.
    g.adapter.SetTopRow(known + 1);
    EXPECT_EQ(g.adapter.TopRow(), known + 1);
    EXPECT_EQ(g.grid.GridText(1, 0), QString::number(known + 1));
    EXPECT_EQ(g.grid.GridText(1, 1), "--");
}

TEST(TimeSeriesGrid, PredictColourFromTheConfiguration)
{
    // Without a configuration the built-in default colour is used.
    EXPECT_EQ(TimeSeriesGridAdapter::ReadPredictColour(nullptr), kDefaultPredictColour);
    QFile config(QStringLiteral(MRVN_SOURCE_DIR "/config/Morvane5.config.xml"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray text = config.readAll();
    // This checks only that the three component keys occur in the shipped file's text, not what
    // values they hold.
    for (const char* part : {".R", ".G", ".B"})
        EXPECT_TRUE(text.contains(QByteArray(kPredictColourKey) + part)) << part;
}
