// The two time-series charts: what each view draws, the point texts, the
// titles and the chart data they export.
#include "TimeSeriesFakes.h"

#include "interfaces/MrvnError.h"
#include "library/timeseries/TSChartAdapters.h"
#include "library/timeseries/TimeSeriesWindow.h"
#include "platform/charts/ChartControl.h"

#include <QApplication>
#include <QClipboard>
#include <QChart>
#include <QLabel>
#include <QXYSeries>

#include <gtest/gtest.h>

using namespace timeseries;
using tstest::SmallSeries;

namespace {

// Turns each point's argument, a record number held as a floating-point chart coordinate, back
// into an integer. Tests can then compare whole windows with plain lists; an empty series gives an
// empty list.
std::vector<long> Records(const charts::ChartSeries& series)
{
    std::vector<long> records;
    for (const charts::ChartPoint& p : series.Points())
        records.push_back(static_cast<long>(p.Argument));
    return records;
}

// Binds one adapter to one control for the length of a test. A Draw sets the window and then hands
// over the data, so the checks read what the latest Draw left in the control.
struct TestingChart {
    explicit TestingChart(SmallSeries& s)
    {
        adapter.Init(&control);
        adapter.SetRun(s.run);
        adapter.SetProperty("TestingSamples", 3);
        adapter.SetProperty("MaxChartPoints", 500);
    }
    // StartAt counts records from one here: 1 begins at record 1 and 7 at record 7. The flags are
    // read from s on each call, so a test may change them between draws.
    void Draw(long mode, long which, long startAt, SmallSeries& s)
    {
        adapter.SetProperty("Mode", qlonglong(mode));
        adapter.SetProperty("Which", qlonglong(which));
        adapter.SetProperty("StartAt", qlonglong(startAt));
        adapter.SetData3(static_cast<std::int32_t>(s.values.size()), s.values, {}, {}, s.flags);
    }
    // A reference into the control's live content, so what it shows can change with the next Draw.
    const charts::ChartSeries& Series(int i) { return control.Content().Series(i); }
    // Declared before the adapter, so it is destroyed after it and the adapter never outlives the
    // control it was bound to.
    charts::ChartControl control;
    TSTestingChartAdapter adapter;
};

// Counterpart of TestingChart for the chart whose window has both a start and an end.
struct PredictionChart {
    explicit PredictionChart(SmallSeries& s)
    {
        adapter.Init(&control);
        adapter.SetRun(s.run);
        adapter.SetProperty("Predictions", 3);
        // Five known records, so zero-based index 5 is the first prediction, which is record 6;
        // with three predictions the series ends at record 8.
        adapter.SetProperty("PredictionsStartIndex", 5);
    }
    // Both bounds are zero-based and inclusive, unlike the testing chart's StartAt: 0 and 7 show
    // records 1 to 8, and 4 and 7 show records 5 to 8.
    void Draw(long mode, long which, long startAt, long endAt, SmallSeries& s)
    {
        adapter.SetProperty("Mode", qlonglong(mode));
        adapter.SetProperty("Which", qlonglong(which));
        adapter.SetProperty("StartAt", qlonglong(startAt));
        adapter.SetProperty("EndAt", qlonglong(endAt));
        adapter.SetData3(8, s.values, {}, {}, s.flags);
    }
    const charts::ChartSeries& Series(int i) { return control.Content().Series(i); }
    charts::ChartControl control;
    TSPredictionChartAdapter adapter;
};

} // namespace

TEST(TSTestingChart, AllViewSplitsAtTheJunction)
{
    SmallSeries s(true);
    TestingChart chart(s);
    chart.Draw(tsentry::kAll, tswhich::kBoth, 1, s);
    EXPECT_EQ(Records(chart.Series(tsseries::kTarget)), (std::vector<long>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Records(chart.Series(tsseries::kModel)), (std::vector<long>{1, 2, 3, 4, 5}));
    // Record 5, the last known one, is in both halves. Without the shared point the line would
    // break between records 5 and 6.
    EXPECT_EQ(Records(chart.Series(tsseries::kModelAfter)), (std::vector<long>{5, 6, 7, 8}));
    EXPECT_EQ(Records(chart.Series(tsseries::kTargetAfter)), (std::vector<long>{5, 6, 7, 8}));
    // The junction point is still a model value, so its text must not call it a prediction.
    // Numbering starts after it: record 6 is prediction 6 - 5 = 1.
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).ToolTipAt(0), "Model, Point 5 (14.5)");
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).ToolTipAt(1), "Prediction 1, Point 6 (20.5)");
    // The tooltip index is the position within the series, not the record: the points are 5, 6, 7,
    // 8, so index 3 is record 8.
    EXPECT_EQ(chart.Series(tsseries::kTargetAfter).ToolTipAt(3), "Target, Point 8 (22)");
    EXPECT_EQ(chart.Series(tsseries::kTargetAfter).DashPattern, (std::vector<double>{5, 3}));
    EXPECT_TRUE(chart.Series(tsseries::kModel).DashPattern.empty());
    // On screen: the held-out targets dashed, the rest solid.
    chart.control.resize(400, 300);
    // Brings the Qt chart up to date with the content; the checks below read the Qt series rather
    // than the model behind them.
    chart.control.Synchronise();
    const QList<QAbstractSeries*> shown = chart.control.Chart()->series();
    // Stops the test here if the count differs, because the lines below index the list by the
    // tsseries constants and cast without checking.
    ASSERT_EQ(shown.size(), tsseries::kCount);
    const QPen dashed = static_cast<QXYSeries*>(shown[tsseries::kTargetAfter])->pen();
    EXPECT_EQ(dashed.style(), Qt::CustomDashLine);
    EXPECT_EQ(dashed.dashPattern(), (QList<qreal>{5, 3}));
    EXPECT_EQ(static_cast<QXYSeries*>(shown[tsseries::kModel])->pen().style(), Qt::SolidLine);

    EXPECT_EQ(chart.control.Content().Title(0).Text, "Records 1 to 8");
    // The value axis covers targets and model values.
    const charts::AxisRange& y = chart.control.Content().Diagram().Y.Range;
    EXPECT_FALSE(y.Automatic);
    // The lowest value drawn is the target 10 of record 1 and the highest is the model value 22.5
    // of record 8, so the range has to reach both.
    EXPECT_LE(y.Minimum, 10);
    EXPECT_GE(y.Maximum, 22.5);

    // Both charts share the control: each draws with its own dashes and names.
    TSPredictionChartAdapter prediction;
    // A second adapter on the same control. Its draw replaces dashes and names that the first
    // adapter set, and the first must put its own back when it draws again.
    prediction.Init(&chart.control);
    prediction.SetRun(s.run);
    prediction.SetProperty("Mode", qlonglong(tsentry::kAll));
    prediction.SetProperty("PredictionsStartIndex", 5);
    prediction.SetProperty("EndAt", 7);
    prediction.SetData3(8, s.values, {}, {}, s.flags);
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).DashPattern, (std::vector<double>{5, 3}));
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).Name, "Prediction");
    // Redraws through the first adapter; the checks that follow would fail if it set its styles
    // only once, at binding.
    chart.Draw(tsentry::kTesting, tswhich::kBoth, 5, s);
    EXPECT_TRUE(chart.Series(tsseries::kModelAfter).DashPattern.empty());
    EXPECT_EQ(chart.Series(tsseries::kTargetAfter).DashPattern, (std::vector<double>{5, 3}));
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).Name, "Model (Testing)");
}

TEST(TSTestingChart, ExportBlocksOfEveryKind)
{
    SmallSeries s(true);
    TestingChart chart(s);
    chart.Draw(tsentry::kAll, tswhich::kBoth, 1, s);
    // Kind 0 exports both blocks, 1 the training block and 2 the testing block. With target and
    // model together, record 5 is listed only under training, so no record appears twice.
    EXPECT_EQ(chart.adapter.GetChartDataAsString(0),
              "Training:\r\nRecord ID\tTarget\tModel\r\n1\t10\t10.5\r\n2\t11\t11.5\r\n3\t12\t12.5\r\n4\t13\t13.5\r\n"
              "5\t14\t14.5\r\n\r\nTesting:\r\nRecord ID\tTarget\tModel\r\n6\t20\t20.5\r\n7\t21\t21.5\r\n8\t22\t22.5");
    chart.Draw(tsentry::kAll, tswhich::kTarget, 1, s);
    // Alone, each part shows the junction.
    EXPECT_EQ(chart.adapter.GetChartDataAsString(0),
              "Training:\r\nRecord ID\tTarget\r\n1\t10\r\n2\t11\r\n3\t12\r\n4\t13\r\n5\t14\r\n\r\n"
              "Testing:\r\nRecord ID\tTarget\r\n5\t14\r\n6\t20\r\n7\t21\r\n8\t22");
    EXPECT_TRUE(chart.Series(tsseries::kModel).Points().empty());
    chart.Draw(tsentry::kTraining, tswhich::kModel, 1, s);
    // The trailing blank line is part of the expected text: with a single series the training
    // block keeps its separator even when nothing follows.
    EXPECT_EQ(chart.adapter.GetChartDataAsString(1),
              "Record ID\tModel\r\n1\t10.5\r\n2\t11.5\r\n3\t12.5\r\n4\t13.5\r\n5\t14.5\r\n\r\n");
    // Here the window starts at the junction and there is no training block to hold record 5, so
    // the testing block lists it.
    chart.Draw(tsentry::kTesting, tswhich::kBoth, tstest::kKnown, s);
    EXPECT_EQ(chart.adapter.GetChartDataAsString(2),
              "Record ID\tTarget\tModel\r\n5\t14\t14.5\r\n6\t20\t20.5\r\n7\t21\t21.5\r\n8\t22\t22.5");
    // Kind 3 gives the same text as kind 2 in this view, and a kind that does not exist gives an
    // empty string rather than an error.
    EXPECT_EQ(chart.adapter.GetChartDataAsString(3), chart.adapter.GetChartDataAsString(2));
    EXPECT_EQ(chart.adapter.GetChartDataAsString(7), "");
}

TEST(TSTestingChart, WindowsCalculationErrorsAndEmptyBlocks)
{
    SmallSeries s(true);
    TestingChart chart(s);
    // A window that starts past the known records: all of it held out.
    chart.Draw(tsentry::kAll, tswhich::kBoth, 7, s);
    EXPECT_TRUE(chart.Series(tsseries::kTarget).Points().empty());
    EXPECT_EQ(Records(chart.Series(tsseries::kModelAfter)), (std::vector<long>{7, 8}));
    // Prediction numbers count from the last known record, not from the start of the window:
    // record 7 is prediction 7 - 5 = 2, although it is the first point drawn.
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).ToolTipAt(0), "Prediction 2, Point 7 (21.5)");
    EXPECT_EQ(chart.Series(tsseries::kTargetAfter).ToolTipAt(0), "Target, Point 7 (21)");
    // No training rows: the training block is left out, nothing raised.
    EXPECT_EQ(chart.adapter.GetChartDataAsString(0),
              "Testing:\r\nRecord ID\tTarget\tModel\r\n7\t21\t21.5\r\n8\t22\t22.5");
    EXPECT_EQ(chart.adapter.GetChartDataAsString(1), "");

    // A record that could not be computed has no model point; the export
    // says ERROR beside its target.
    s.flags[2] = 0;
    // Flags are indexed from zero, so indexes 2 and 6 are records 3 and 7: one failure in the
    // training part and one in the testing part.
    s.flags[6] = 0;
    chart.Draw(tsentry::kAll, tswhich::kBoth, 1, s);
    EXPECT_EQ(Records(chart.Series(tsseries::kModel)), (std::vector<long>{1, 2, 4, 5}));
    EXPECT_EQ(chart.adapter.GetChartDataAsString(0),
              "Training:\r\nRecord ID\tTarget\tModel\r\n1\t10\t10.5\r\n2\t11\t11.5\r\n3\t12\tERROR\r\n4\t13\t13.5\r\n"
              "5\t14\t14.5\r\n\r\nTesting:\r\nRecord ID\tTarget\tModel\r\n6\t20\t20.5\r\n7\t21\tERROR\r\n8\t22\t22.5");

    // Model only: the targets stay out of the value range.
    s.flags.assign(s.flags.size(), 1);
    // Copied as a number before the redraw changes the range. The lowest value shown then rises
    // from the target 10 to the model value 10.5, so the minimum must go up.
    const double withTargets = chart.control.Content().Diagram().Y.Range.Minimum;
    chart.Draw(tsentry::kAll, tswhich::kModel, 1, s);
    EXPECT_TRUE(chart.Series(tsseries::kTarget).Points().empty());
    EXPECT_GT(chart.control.Content().Diagram().Y.Range.Minimum, withTargets);
}

TEST(TSTestingChart, EmptyExportKeepsTheClipboard)
{
    SmallSeries s(true);
    TestingChart chart(s);
    chart.Draw(tsentry::kTraining, tswhich::kBoth, 1, s);
    // A known text to start from, so that a copy of an empty block which cleared or replaced the
    // clipboard would show.
    QApplication::clipboard()->setText("kept");
    chart.adapter.CopyData(2); // the Training view has no testing points
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    // Proves that CopyData does write when there is data; without it, the check above would also
    // pass if nothing were ever copied.
    chart.adapter.CopyData(1);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Record ID\tTarget\tModel\r\n1\t10\t10.5"));
}

TEST(TSTestingChart, DisplayOptionsReachTheSharedChart)
{
    SmallSeries s(true);
    TestingChart chart(s);
    // Taken once, before any option is set, and read again after each change: the options must
    // reach this same content object, and they do so here before any data has been drawn.
    charts::ChartModel& content = chart.control.Content();
    chart.adapter.SetProperty("ShowMarkers", false);
    chart.adapter.SetProperty("ShowLabels", true);
    chart.adapter.SetProperty("ShowGridlines", true);
    chart.adapter.SetProperty("ShowLegend", false);
    chart.adapter.SetProperty("ShowAxesTitles", false);
    for (int i = 0; i < tsseries::kCount; ++i) {
        EXPECT_FALSE(content.Series(i).MarkersVisible) << i;
        EXPECT_TRUE(content.Series(i).LabelsVisible) << i;
    }
    EXPECT_TRUE(content.Diagram().X.GridLines);
    EXPECT_TRUE(content.Diagram().Y.GridLines);
    EXPECT_FALSE(content.LegendVisible());
    EXPECT_FALSE(content.Diagram().X.TitleVisible);
    // An unknown name or a view the chart does not have changes nothing.
    chart.Draw(tsentry::kAll, tswhich::kBoth, 1, s);
    // Read after a valid draw. An equal revision later means that the points were not even
    // rewritten with the same values.
    const quint64 before = content.Series(tsseries::kTarget).PointsRevision();
    chart.adapter.SetProperty("NoSuchOption", true);
    // The prediction view belongs to the other chart. Draw still passes the data in, so this also
    // covers data arriving after a refused view.
    chart.Draw(tsentry::kPrediction, tswhich::kBoth, 1, s);
    EXPECT_EQ(content.Series(tsseries::kTarget).PointsRevision(), before);
}

TEST(TSTestingChart, BindsOnlyToAChartControl)
{
    TSTestingChartAdapter adapter;
    QLabel label;
    try {
        // A QLabel is a widget but not a ChartControl. Init has to throw; returning normally
        // reaches ADD_FAILURE.
        adapter.Init(&label);
        ADD_FAILURE();
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 13);
    }
}

TEST(TSPredictionChart, AllViewContinuesFromTheLastKnownValue)
{
    SmallSeries s;
    PredictionChart chart(s);
    chart.Draw(tsentry::kAll, tswhich::kBoth, 0, 7, s);
    EXPECT_EQ(Records(chart.Series(tsseries::kTarget)), (std::vector<long>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Records(chart.Series(tsseries::kModelAfter)), (std::vector<long>{5, 6, 7, 8}));
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).ToolTipAt(0), "Model, Point 5 (14.5)");
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).ToolTipAt(1), "Prediction 1, Point 6 (20.5)");
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).DashPattern, (std::vector<double>{5, 3}));
    // Predicted records have no known targets, so the series for later targets is hidden.
    EXPECT_FALSE(chart.Series(tsseries::kTargetAfter).Visible);
    EXPECT_EQ(chart.control.Content().Title(0).Text, "Records 1 to 8");
    // The predictions block numbers its rows from 1 instead of by record, and leaves out the
    // junction, which the training block already lists.
    EXPECT_EQ(chart.adapter.GetChartDataAsString(0),
              "Training:\r\nRecord ID\tTarget\tModel\r\n1\t10\t10.5\r\n2\t11\t11.5\r\n3\t12\t12.5\r\n4\t13\t13.5\r\n"
              "5\t14\t14.5\r\n\r\nPredictions:\r\nID\tModel\r\n1\t20.5\r\n2\t21.5\r\n3\t22.5");
    EXPECT_EQ(chart.adapter.GetChartDataAsString(1),
              "Record ID\tTarget\tModel\r\n1\t10\t10.5\r\n2\t11\t11.5\r\n3\t12\t12.5\r\n4\t13\t13.5\r\n5\t14\t14.5");

    // Target only: no predictions, the title ends at the last known record.
    chart.Draw(tsentry::kAll, tswhich::kTarget, 0, 7, s);
    EXPECT_TRUE(chart.Series(tsseries::kModelAfter).Points().empty());
    // EndAt still asks for record 8, but with no model drawn the last record on show is 5, and the
    // title follows that.
    EXPECT_EQ(chart.control.Content().Title(0).Text, "Records 1 to 5");
    EXPECT_EQ(chart.adapter.GetChartDataAsString(1),
              "Record ID\tTarget\r\n1\t10\r\n2\t11\r\n3\t12\r\n4\t13\r\n5\t14\r\n\r\n");
}

TEST(TSPredictionChart, PredictionViewAndFailedPredictions)
{
    SmallSeries s;
    s.flags[6] = 0;
    PredictionChart chart(s);
    chart.Draw(tsentry::kPrediction, tswhich::kBoth, 4, 7, s);
    // This view shows only the model's continuation, so the known targets are hidden.
    EXPECT_FALSE(chart.Series(tsseries::kTarget).Visible);
    EXPECT_EQ(Records(chart.Series(tsseries::kModelAfter)), (std::vector<long>{5, 6, 7, 8}));
    // The window starts at record 5, the last known one, which counts as prediction 5 - 5 = 0.
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).ToolTipAt(0), "Prediction 0, Point 5 (14.5)");
    // Drawn at 0 and said to be an error.
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).ToolTipAt(2), "Prediction 2, Point 7 (ERROR)");
    // Flag index 6 is record 7, the third point of a window that starts at record 5, hence
    // position 2. The point is kept, so later points do not shift.
    EXPECT_EQ(chart.Series(tsseries::kModelAfter).Point(2).Value, 0);
    EXPECT_EQ(chart.control.Content().Title(0).Text, "Records 5 to 8");
    EXPECT_EQ(chart.adapter.GetChartDataAsString(2),
              "Prediction ID\tModel\r\n0\t14.5\r\n1\t20.5\r\n2\tERROR\r\n3\t22.5");
    // The All view leaves the failed prediction out.
    chart.Draw(tsentry::kAll, tswhich::kBoth, 0, 7, s);
    EXPECT_EQ(Records(chart.Series(tsseries::kModelAfter)), (std::vector<long>{5, 6, 8}));
    // A window that ends before the predictions has no junction.
    chart.Draw(tsentry::kAll, tswhich::kBoth, 0, 3, s);
    // EndAt 3 is record 4, one short of the junction at record 5, so the continuation has nothing
    // to join and stays empty.
    EXPECT_TRUE(chart.Series(tsseries::kModelAfter).Points().empty());
}

namespace {

// Counts the values read of the series' records.
class CountingSeries : public bridgetest::SeriesDataSet {
public:
    double GetItem(int column, int row) const override
    {
        // GetItem is const in the base class, which is why the counter has to be mutable.
        ++Reads;
        return SeriesDataSet::GetItem(column, row);
    }
    mutable long Reads = 0;
};

} // namespace

// The chart of a long series draws a window of it: only the targets of the
// window's records are read, each beside its own record.
TEST(TSPredictionChart, AWindowOfALongSeriesReadsItsOwnTargetsOnly)
{
    constexpr long kKnown = 20000;
    SmallSeries s;
    auto data = std::make_shared<CountingSeries>();
    data->Terminals = 1;
    // Two columns for one terminal: column 0 is the input, left at zero, and column 1 is the
    // target.
    data->Columns.assign(2, std::vector<double>(kKnown));
    for (long i = 0; i < kKnown; ++i)
        data->Columns[1][static_cast<std::size_t>(i)] = 1000.0 + double(i);
    // Replaces the run's training set before the adapter is given the run. The test keeps its own
    // pointer to read the counter.
    s.run->DataSets[IRun::kTraining] = data;
    s.values.assign(kKnown + 3, 0.0);
    // Every value is distinct and each model value is its record's target plus 0.5, so a point
    // read from the wrong row shows up as a wrong number.
    for (std::size_t i = 0; i < s.values.size(); ++i)
        s.values[i] = 1000.5 + double(i);
    s.flags.assign(s.values.size(), 1);

    charts::ChartControl control;
    TSPredictionChartAdapter adapter;
    adapter.Init(&control);
    adapter.SetRun(s.run);
    adapter.SetProperty("Predictions", 3);
    adapter.SetProperty("PredictionsStartIndex", qlonglong(kKnown));
    adapter.SetProperty("Mode", qlonglong(tsentry::kAll));
    adapter.SetProperty("Which", qlonglong(tswhich::kBoth));
    // Records 19,997 to 20,003: four known, then the three predictions.
    adapter.SetProperty("StartAt", qlonglong(kKnown - 4));
    adapter.SetProperty("EndAt", qlonglong(kKnown + 2));
    // Reset just before the data is handed over, so reads made while the run and the properties
    // were being set do not count.
    data->Reads = 0;
    adapter.SetData3(500, s.values, {}, {}, s.flags);

    const charts::ChartSeries& target = control.Content().Series(tsseries::kTarget);
    EXPECT_EQ(Records(target), (std::vector<long>{kKnown - 3, kKnown - 2, kKnown - 1, kKnown}));
    ASSERT_EQ(target.Points().size(), 4u);
    // Record 19,997 is row 19,996, so its target is 1000 + 19,996 = 20,996; targets taken from the
    // start of the series would give 1000 instead.
    EXPECT_EQ(target.Point(0).Value, 1000.0 + double(kKnown - 4));
    EXPECT_EQ(target.Point(3).Value, 1000.0 + double(kKnown - 1));
    EXPECT_EQ(target.ToolTipAt(3), QStringLiteral("Target, Point %1 (%2)").arg(kKnown).arg(1000 + kKnown - 1));
    EXPECT_EQ(Records(control.Content().Series(tsseries::kModelAfter)),
              (std::vector<long>{kKnown, kKnown + 1, kKnown + 2, kKnown + 3}));
    EXPECT_EQ(control.Content().Title(0).Text, QStringLiteral("Records %1 to %2").arg(kKnown - 3).arg(kKnown + 3));
    // One read for each of the four known records in the window; reading the whole column would
    // count 20,000.
    EXPECT_LE(data->Reads, 4) << "the chart read targets outside its window";
}
