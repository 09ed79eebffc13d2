/*
 * Drives the data panel's charts from settings to drawn content. Bound creates the chart of a slot
 * on an offscreen host, and its Show repeats the panel's order of calls: clear, prepare, hand
 * back, draw. The tests then read the chart's model, the clipboard text and the menu marks.
 * Settings carry what one showing asks for, while options set through SetProperty stay for later
 * showings. Statistics are calculated by the test in the panel's place, and the counter in
 * TableData shows whether a chart did it instead.
 */
#include "DataChartsFixture.h"

#include "interfaces/IRun.h"
#include "library/charts/ChartWrapper.h"
#include "library/datacharts/DataBarCharts.h"
#include "library/datacharts/DataChartAdapter.h"
#include "library/datacharts/DataRecordChart.h"
#include "library/datacharts/DataScatterCharts.h"
#include "library/datacharts/DataSequenceCharts.h"
#include "library/datasets/ColumnStatistics.h"
#include "library/datasets/ColumnStatisticsCollection.h"
#include "platform/charts/ChartControl.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace datacharts;
using datapanel::dcsBins;
using datapanel::dcsDataStamp;
using datapanel::dcsLine1;
using datapanel::dcsLine2;
using datapanel::dcsRecordSequence;
using datapanel::dcsStartAt;
using datapanel::dcsVariableSequence;
using datapanel::dcsWindowMoved;
using datapanel::dcsX;
using datapanel::dcsY;

namespace {

QString Clipboard() { return QGuiApplication::clipboard()->text(); }

// Copied text has no line break at its end, so the number of entries is the number of lines: 5000
// records and a heading give 5001.
QStringList ClipboardLines() { return Clipboard().split(QStringLiteral("\r\n")); }

// A chart host on screen (offscreen) with its adapter bound.
struct Bound {
    // The host is declared first, so it exists before the adapter is bound to it and is destroyed
    // after the adapter.
    std::unique_ptr<chartsui::ChartWrapper> Host = std::make_unique<chartsui::ChartWrapper>();
    std::unique_ptr<DataChartAdapter> Adapter;

    explicit Bound(int slot) : Adapter(CreateDataPanelChart(slot))
    {
        Host->resize(900, 560);
        Host->show();
        // Init takes a plain QObject and checks for itself that it is a chart host; the first test
        // below hands it something else and expects an error.
        Adapter->Init(static_cast<QObject*>(Host.get()));
    }
    charts::ChartModel& Content() { return Adapter->Content(); }
    // What a show of the panel does: the chart's preparation, when it asks
    // for one, run to its end and handed back before the chart draws.
    void Show(IDataSet& data, const datapanel::DataChartSettings& settings)
    {
        // The old content is cleared before the new preparation is asked for, so whatever is
        // checked afterwards was drawn by this showing.
        Adapter->Clear();
        Adapter->BeforeShowChart();
        if (const auto preparation = Adapter->PreparationNeeded(data, settings)) {
            // Empty callables mean that nobody follows the reading and nobody stops it, so it has
            // to run to its end and return true.
            EXPECT_TRUE(preparation->Run({}, {}));
            // The finished reading has to be handed back before ShowData, because the bivariate
            // line draws nothing without it.
            Adapter->TakePreparation(preparation);
        }
        Adapter->ShowData(&data, settings);
        Adapter->Control().Synchronise();
    }
    // With MRVN_PANEL_PICTURES naming a folder, the chart is saved there.
    void Picture(const char* name)
    {
        // Without the variable no file is written, so an ordinary run leaves nothing behind.
        const QString folder = qEnvironmentVariable("MRVN_PANEL_PICTURES");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        Adapter->Control().Synchronise();
        Adapter->Control().RenderImage(QSize(900, 560)).save(folder + QStringLiteral("/") + QString::fromLatin1(name));
    }
};

// A table of n records: x = 1..n, y = 2x + 1, z alternating 0/1.
TableData Linear(int n)
{
    std::vector<double> x, y, z;
    for (int i = 1; i <= n; ++i) {
        x.push_back(i);
        y.push_back(2.0 * i + 1);
        z.push_back(i % 2);
    }
    // The default id offset applies, so row 0 is record 100. As x is the row plus 1, a plotted
    // value tells which row it came from: row 4000 has x = 4001 and y = 8003.
    return TableData({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("class")}, {x, y, z});
}

datapanel::DataChartStatistics Statistics(std::initializer_list<std::pair<double, double>> averageAndDeviation)
{
    auto collection = std::make_shared<datasets::ColumnStatisticsCollection>();
    int column = 0;
    for (const auto& [average, deviation] : averageAndDeviation) {
        auto s = std::make_shared<datasets::ColumnStatistics>();
        s->SetAverage(average);
        s->SetStandardDeviation(deviation);
        // The entries are named d0, d1 and so on in column order, so the pairs must be given in
        // the order of the data set's columns.
        collection->Add(QStringLiteral("d%1").arg(column++), s);
    }
    return collection;
}

// Stands in for the statistics pane from which the statistics chart takes its bars. Items and
// statistics are numbered from 1, hence the subtractions. The same values are returned for
// whichever statistic is asked, and LastStatistic keeps the number so that a test can check it.
// Charts get a plain pointer to it, so it must live as long as they may read it.
class StatsItems final : public datapanel::IDataStatsItems {
public:
    std::vector<QString> Names;
    std::vector<double> Values; // of the statistic asked
    long StatsItemCount() const override { return static_cast<long>(Names.size()); }
    // at() throws for a number out of range, so a chart that counts items from 0 fails the test
    // instead of reading a wrong name.
    QString ItemName(long item) const override { return Names.at(static_cast<std::size_t>(item - 1)); }
    double ItemValue(long item, long statistic) const override
    {
        LastStatistic = statistic;
        return Values.at(static_cast<std::size_t>(item - 1));
    }
    QString ItemTitle(long statistic) const override
    {
        static const char* titles[] = {"Importance",
                                       "Minimum",
                                       "Maximum",
                                       "Average",
                                       "Median",
                                       "Standard Deviation",
                                       "Slope (vs Response)",
                                       "Intercept (vs Response)",
                                       "Correl (vs Response)",
                                       "R-square (vs Response)"};
        return QString::fromLatin1(titles[statistic - 1]);
    }
    // Mutable because ItemValue is const and still has to note which statistic was asked for.
    mutable long LastStatistic = 0;
};

} // namespace

TEST(DataPanelCharts, EverySlotIsRegisteredAndBindsToAChartHost)
{
    for (int slot = datapanel::chartslot::kFirst; slot <= datapanel::chartslot::kLast; ++slot) {
        const QString name = QString::fromLatin1(datapanel::ChartClassName(slot));
        // The adapter is made by name through the registry, as opposed to CreateDataPanelChart, so
        // a chart that exists but was not registered is found here.
        ASSERT_TRUE(datapanel::DataPanelChartRegistry::Instance().Contains(name)) << slot;
        std::unique_ptr<datapanel::IDataPanelChartAdapter> adapter =
            datapanel::DataPanelChartRegistry::Instance().Create(name);
        ASSERT_TRUE(adapter) << slot;
        // The interfaces for binding and disposal are reached by a cast from the panel's
        // interface, so each chart class has to implement all of them.
        auto* chart = dynamic_cast<IChartAdapter*>(adapter.get());
        auto* disposable = dynamic_cast<IDisposable*>(adapter.get());
        ASSERT_TRUE(chart && disposable) << slot;
        chartsui::ChartWrapper host;
        chart->Init(&host);
        // An unknown property reads as an invalid variant and is ignored when set, so the same
        // options can be sent to charts that do not know them.
        EXPECT_FALSE(chart->GetProperty(QStringLiteral("NoSuchThing")).isValid());
        chart->SetProperty(QStringLiteral("NoSuchThing"), 5);
        adapter->ShowData(nullptr, {}); // no data set: nothing drawn, no error
        disposable->Dispose(true);
        disposable->Dispose(true); // a second call does nothing
    }
    // A slot outside the known ones gives a null pointer and no exception, whereas binding to an
    // object that is no chart host throws.
    EXPECT_FALSE(CreateDataPanelChart(9));
    QObject notAChart;
    EXPECT_THROW(CreateDataPanelChart(1)->Init(&notAChart), MrvnError);
}

TEST(DataPanelCharts, SequentialDistributionWindowTitlesAndStatisticLines)
{
    Bound chart(datapanel::chartslot::kSequentialDistribution);
    TableData data = Linear(120);
    // One pair per column: 60.5 and 10 belong to x, 122 and 20 to y. The lines checked below are
    // those of column 0.
    chart.Adapter->SetStatistics(Statistics({{60.5, 10}, {122, 20}}));
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsVariableSequence, 0}}));
    charts::ChartModel& c = chart.Content();
    EXPECT_EQ(c.Series(0).PointCount(), 120);
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Points 1 to 120"));
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("d0: x"));
    EXPECT_DOUBLE_EQ(c.Diagram().X.Range.Minimum, 1);
    EXPECT_DOUBLE_EQ(c.Diagram().X.Range.Maximum, 120);
    // Point 4 is row 4: its id is 4 + 100 and its value 5.
    EXPECT_EQ(c.Series(0).Point(4).ToolTip, QStringLiteral("Record 104 (5)"));
    // Average and the 3-sigma pair by default.
    const auto& lines = c.Diagram().Y.ConstantLines;
    // All seven lines exist from the start and the menu only switches their visibility, so their
    // places hold throughout the test. The outer pair is 60.5 plus and minus 3 * 10.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_DOUBLE_EQ(lines[0].Value, 60.5);
    EXPECT_DOUBLE_EQ(lines[5].Value, 90.5);
    EXPECT_DOUBLE_EQ(lines[6].Value, 30.5);
    EXPECT_TRUE(lines[0].Visible && lines[5].Visible && lines[6].Visible);
    EXPECT_FALSE(lines[1].Visible || lines[3].Visible);

    // The 1-sigma item clears the 3-sigma mark: lines 1 and 2 only.
    datapanel::DataChartMenu menu = Menu(17, {5, 8, 12, 15});
    // Entries 13 and 15 are the inner and the outer pair and exclude each other. The chart updates
    // the marks in the menu passed in, so the same menu can be used for the next click.
    chart.Adapter->ContextMenu(13, menu);
    EXPECT_TRUE(menu[13].Checked);
    EXPECT_FALSE(menu[15].Checked);
    EXPECT_TRUE(lines[1].Visible && lines[2].Visible);
    EXPECT_FALSE(lines[5].Visible || lines[6].Visible);
    // The range takes in the shown lines: 50.5 .. 70.5 lies inside 1 .. 120.
    chart.Adapter->ContextMenu(12, menu); // average off
    EXPECT_FALSE(lines[0].Visible);

    // Copying after the window moved: the identifiers of the plotted records.
    TableData big = Linear(9000);
    // A window of 5000 over 9000 records can start at row 4000 at the latest, which is where the
    // two showings below end up.
    chart.Adapter->SetProperty(QStringLiteral("RecordsToPlot"), 5000);
    chart.Show(big, Settings({{dcsStartAt, 4000}, {dcsVariableSequence, 1}}));
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Points 4001 to 9000"));
    chart.Adapter->ContextMenu(1, menu);
    const QStringList copied = ClipboardLines();
    ASSERT_EQ(copied.size(), 5001);
    EXPECT_EQ(copied[0], QStringLiteral("Record ID\t y"));
    // The first line copied is row 4000, the first of the window: id 4000 + 100 and y = 2 * 4001 +
    // 1. Ids taken from the start of the data would read 100.
    EXPECT_EQ(copied[1], QStringLiteral("4100\t8003"));
    // A stale start past the end shows the last window, never past the data.
    chart.Show(big, Settings({{dcsStartAt, 8800}, {dcsVariableSequence, 1}}));
    // The start of 8800 is pulled back to 9000 - 5000 = 4000, the same window as before.
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Points 4001 to 9000"));
}

TEST(DataPanelCharts, SequentialDistributionHighlightsInsideTheWindowOnly)
{
    Bound chart(datapanel::chartslot::kSequentialDistribution);
    TableData data = Linear(300);
    chart.Adapter->SetProperty(QStringLiteral("RecordsToPlot"), 100);
    chart.Adapter->SetProperty(QStringLiteral("HighlightRecord"), true);
    // Option 2 goes with the list of record numbers set next; the sort test below uses option 0
    // with a single number.
    chart.Adapter->SetProperty(QStringLiteral("HighlightOptions"), 2);
    chart.Adapter->SetProperty(QStringLiteral("HighlightRecordNumbers"),
                               QVariant::fromValue(datapanel::HighlightNumbers{{5, 1}, {150, 0}, {250, 1}}));
    chart.Show(data, Settings({{dcsStartAt, 100}, {dcsVariableSequence, 0}}));
    // The window starts at row 100 and shows points 101 to 200, so of 5, 150 and 250 only 150 gets
    // a mark. HighlightCount below still reports all three, since it counts the list and not the
    // marks.
    const charts::ChartSeries& red = chart.Content().Series(DataSeqlDistributionChart::kHighlightSeries);
    ASSERT_EQ(red.PointCount(), 1);
    EXPECT_DOUBLE_EQ(red.Point(0).Argument, 150);
    EXPECT_DOUBLE_EQ(red.Point(0).Value, 150);
    EXPECT_EQ(chart.Adapter->GetProperty(QStringLiteral("HighlightCount")).toInt(), 3);
    chart.Adapter->SetProperty(QStringLiteral("ClearHighlights"), {});
    // Clearing is checked after another showing; the reference to the series stays usable across
    // it.
    chart.Show(data, Settings({{dcsStartAt, 100}, {dcsVariableSequence, 0}}));
    EXPECT_EQ(red.PointCount(), 0);
}

// A scroll draws the bivariate line from the lines it read for the last
// showing; anything else than a scroll of the same data and lines reads the
// data again, so a change of the data, once shown, is what later scrolls draw.
TEST(DataPanelCharts, BivariateLineScrollsOverWhatItReadAndReadsAgainForAnythingElse)
{
    // This table has the same shape and column names as Linear(300) and differs only in its
    // values, so the chart cannot tell the two apart by size or labels.
    TableData other({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("class")},
                    {std::vector<double>(300, 0.0), std::vector<double>(300, 0.0), std::vector<double>(300, 0.0)});
    for (int r = 0; r < 300; ++r) {
        other.SetItem(0, r, 10.0 * (r + 1));
        other.SetItem(1, r, 20.0 * (r + 1));
    }
    const struct {
        const char* name;
        std::function<void(Bound&, TableData&)> act;
        double first, second; // the first point of each line after a scroll to record 101
    } cases[] = {
        {"a scroll", [](Bound&, TableData&) {}, 101, 203},
        {"a change of the data shown again",
         [](Bound& chart, TableData& data) {
             // The new y of 202.5 lies between its neighbours 201 and 205, so sorting by the
             // second variable leaves the record in its place, first in the window that starts at
             // row 100.
             data.SetItem(0, 100, -5);
             data.SetItem(1, 100, 202.5);
             chart.Show(data, Settings({{dcsStartAt, 0}, {dcsLine1, 0}, {dcsLine2, 1}}));
         },
         -5, 202.5},
        // A scroll that names other lines or another data set than the ones
        // read reads them.
        {"other lines", [](Bound&, TableData&) {}, 203, 101},
        {"another data set", [](Bound&, TableData&) {}, 1010, 2020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new chart and new data, so nothing read for one case can serve another.
        Bound chart(datapanel::chartslot::kBivariateLine);
        TableData data = Linear(300);
        chart.Adapter->SetProperty(QStringLiteral("RecordsToPlot"), 100);
        // This first showing does the reading that the later scroll may draw from.
        chart.Show(data, Settings({{dcsStartAt, 0}, {dcsLine1, 0}, {dcsLine2, 1}}));
        c.act(chart, data);
        TableData& shown = std::string(c.name) == "another data set" ? other : data;
        const bool swapped = std::string(c.name) == "other lines";
        // dcsWindowMoved says that only the window moved. In the last two cases that is not the
        // whole truth, and the chart has to notice the other lines or the other data set by
        // itself.
        chart.Show(
            shown,
            Settings(
                {{dcsStartAt, 100}, {dcsLine1, swapped ? 1 : 0}, {dcsLine2, swapped ? 0 : 1}, {dcsWindowMoved, 1}}));
        const charts::ChartModel& content = chart.Content();
        ASSERT_EQ(content.Series(1).PointCount(), 100);
        EXPECT_DOUBLE_EQ(content.Series(1).Point(0).Argument, 101);
        // Series 1 holds the first line and series 0 the second. For a plain scroll the window
        // starts at row 100, where x is 101 and y is 203.
        EXPECT_DOUBLE_EQ(content.Series(1).Point(0).Value, c.first);
        EXPECT_DOUBLE_EQ(content.Series(0).Point(0).Value, c.second);
        // The last point is row 199, compared with the data set itself so that it holds for each
        // case.
        EXPECT_DOUBLE_EQ(content.Series(1).Point(99).Value, shown.GetItem(swapped ? 1 : 0, 199));
    }
}

// The bivariate line draws only from the lines its preparation read to its
// end and was handed back for the same data, lines, order and data stamp;
// the preparation reads on a thread of its own. With the stamp unchanged a
// later showing of the same lines needs no reading; a new stamp, other lines
// or another order need one.
TEST(DataPanelCharts, BivariateLineDrawsOnlyWhatItsPreparationReadForTheSameData)
{
    const QString cancelled = QStringLiteral("reading the records was cancelled");
    // The stamp stands for the state of the data. The defaults ask for the first two columns, so a
    // case names only what it changes.
    const auto settings = [](long stamp, long line1 = 0, long line2 = 1) {
        return Settings({{dcsStartAt, 0}, {dcsLine1, line1}, {dcsLine2, line2}, {dcsDataStamp, stamp}});
    };
    const struct {
        const char* name;
        // Runs and hands over the preparation as the panel would.
        std::function<void(DataBivariateLineChart&, TableData&)> prepare;
        bool drawn;
    } cases[] = {
        {"no preparation handed back", [](DataBivariateLineChart&, TableData&) {}, false},
        {"stopped part-way",
         [&](DataBivariateLineChart& chart, TableData& data) {
             const auto preparation = chart.PreparationNeeded(data, settings(1));
             int questions = 0;
             // The callback agrees once and then refuses, so the reading must ask at least twice
             // over the 40000 records; a reading that asked only at the start would finish and
             // return true.
             EXPECT_FALSE(preparation->Run({}, [&] { return questions++ < 1; }));
             // The unfinished reading is handed over all the same: it is the chart that has to
             // refuse it.
             chart.TakePreparation(preparation);
         },
         false},
        {"the data changed between the reading and the drawing",
         [&](DataBivariateLineChart& chart, TableData& data) {
             // This reading carries stamp 0 while the drawing below asks for stamp 1, so it is
             // complete but belongs to an older state of the data.
             const auto preparation = chart.PreparationNeeded(data, settings(0));
             EXPECT_TRUE(preparation->Run({}, {}));
             chart.TakePreparation(preparation);
         },
         false},
        {"read on a thread of its own",
         [&](DataBivariateLineChart& chart, TableData& data) {
             const auto preparation = chart.PreparationNeeded(data, settings(1));
             bool finished = false;
             // The flag needs no lock: it is read only after join, which puts the thread's write
             // before the read.
             std::thread reader([&] { finished = preparation->Run({}, {}); });
             reader.join();
             EXPECT_TRUE(finished);
             chart.TakePreparation(preparation);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bound chart(datapanel::chartslot::kBivariateLine);
        auto& line = dynamic_cast<DataBivariateLineChart&>(*chart.Adapter);
        TableData data = Linear(40000);
        chart.Adapter->SetProperty(QStringLiteral("RecordsToPlot"), 100);
        // The steps are made by hand here, because Bound::Show would run a preparation of its own
        // and hide what the case leaves out.
        chart.Adapter->Clear();
        c.prepare(line, data);
        chart.Adapter->ShowData(&data, settings(1));
        const charts::ChartModel& content = chart.Content();
        if (!c.drawn) {
            // A refused reading leaves no points and a title that says why, and the chart goes on
            // asking for a preparation so that the next showing can recover.
            EXPECT_EQ(content.Series(0).PointCount(), 0);
            EXPECT_EQ(content.Series(1).PointCount(), 0);
            EXPECT_TRUE(content.Title(1).Text.contains(cancelled)) << content.Title(1).Text.toStdString();
            EXPECT_NE(line.PreparationNeeded(data, settings(1)), nullptr) << "nothing read, yet nothing to read";
            continue;
        }
        // Sorted by the second variable, which rises with the records.
        ASSERT_EQ(content.Series(1).PointCount(), 100);
        EXPECT_DOUBLE_EQ(content.Series(1).Point(0).Value, 1);
        // Point 99 of the second line is record 100 in sorted order, y = 2 * 100 + 1 = 201.
        EXPECT_DOUBLE_EQ(content.Series(0).Point(99).Value, 201);
        // The reading covers all records and not just the 100 shown, which is what lets a later
        // scroll draw without reading.
        EXPECT_EQ(line.PlottedIds().size(), 40000u);
        EXPECT_FALSE(content.Title(1).Text.contains(cancelled));

        // The same stamp, lines and order: drawn again from what was read.
        EXPECT_EQ(line.PreparationNeeded(data, settings(1)), nullptr);
        // The start moves to 300 and the first value becomes 301, although the check above found
        // no reading to be needed.
        chart.Show(data, Settings({{dcsStartAt, 300}, {dcsLine1, 0}, {dcsLine2, 1}, {dcsDataStamp, 1}}));
        ASSERT_EQ(content.Series(1).PointCount(), 100);
        EXPECT_DOUBLE_EQ(content.Series(1).Point(0).Value, 301);
        // Anything else reads again.
        EXPECT_NE(line.PreparationNeeded(data, settings(2)), nullptr) << "a new stamp";
        // Showing with stamp 2 before each of the next checks makes that state the last one read,
        // so every check differs from it in one respect only.
        chart.Show(data, settings(2));
        EXPECT_NE(line.PreparationNeeded(data, settings(2, 1, 0)), nullptr) << "other lines";
        chart.Show(data, settings(2));
        chart.Adapter->SetProperty(QStringLiteral("SortByVar1"), true);
        EXPECT_NE(line.PreparationNeeded(data, settings(2)), nullptr) << "another order";
    }
}

TEST(DataPanelCharts, BivariateLineSortsBothVariablesWithTheirRecords)
{
    Bound chart(datapanel::chartslot::kBivariateLine);
    // First variable falls, second rises out of order.
    TableData data({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("y")},
                   {{5, 4, 3, 2, 1}, {30, 10, 50, 20, 40}, {0, 1, 0, 1, 0}}, 700);
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsLine1, 0}, {dcsLine2, 1}}));
    charts::ChartModel& c = chart.Content();
    // Sorted by the second variable (series 0) by default.
    std::vector<double> second, first;
    // The order of the points in the series is the order drawn, so the sorted order can be read
    // from the values alone.
    for (const charts::ChartPoint& p : c.Series(0).Points())
        second.push_back(p.Value);
    for (const charts::ChartPoint& p : c.Series(1).Points())
        first.push_back(p.Value);
    // Sorted by b the rows come as 1, 3, 0, 4, 2, which takes a along as 4, 2, 5, 1, 3. Sorting
    // each line by itself would give 1 to 5 here and tear the records apart.
    EXPECT_EQ(second, (std::vector<double>{10, 20, 30, 40, 50}));
    EXPECT_EQ(first, (std::vector<double>{4, 2, 5, 1, 3})) << "the first variable moved with its records";
    // The smallest b is in row 1, so the record id 701 has moved to the front together with its
    // value.
    EXPECT_EQ(c.Series(0).Point(0).ToolTip, QStringLiteral("d1: b, Record 701 (10)"));
    EXPECT_EQ(c.Title(1).Text, QStringLiteral("d0: a & d1: b"));

    // "Sort by X1" while X2 is checked: the first variable orders the records.
    datapanel::DataChartMenu menu = Menu(17);
    // The marks are filled in from the state of the chart just before the menu opens. Entries 12
    // and 13 are the sort by the first and by the second variable.
    chart.Adapter->BeforePopupContextMenu(menu);
    EXPECT_FALSE(menu[12].Checked);
    EXPECT_TRUE(menu[13].Checked);
    // The click changes the order asked for; the showing after it reads the records again, and
    // only then are the points compared.
    chart.Adapter->ContextMenu(12, menu);
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsLine1, 0}, {dcsLine2, 1}}));
    chart.Adapter->BeforePopupContextMenu(menu);
    EXPECT_TRUE(menu[12].Checked);
    EXPECT_FALSE(menu[13].Checked);
    first.clear();
    for (const charts::ChartPoint& p : c.Series(1).Points())
        first.push_back(p.Value);
    EXPECT_EQ(first, (std::vector<double>{1, 2, 3, 4, 5}));
    chart.Adapter->ContextMenu(1, menu);
    // Sorted by a, the rows run backwards from 4 to 0, hence ids 704 down to 700. The second
    // variable is copied before the first.
    EXPECT_EQ(ClipboardLines(), (QStringList{QStringLiteral("Record ID\t b\t a"), QStringLiteral("704\t40\t1"),
                                             QStringLiteral("703\t20\t2"), QStringLiteral("702\t50\t3"),
                                             QStringLiteral("701\t10\t4"), QStringLiteral("700\t30\t5")}));
    // Clicking the checked sort item again: record order.
    chart.Adapter->ContextMenu(12, menu);
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsLine1, 0}, {dcsLine2, 1}}));
    // With neither sort entry checked the records keep their own order, so the first a is that of
    // row 0.
    EXPECT_DOUBLE_EQ(c.Series(1).Point(0).Value, 5);

    // Highlights sit at the sorted places of their records.
    chart.Adapter->ContextMenu(13, menu); // by X2 again
    chart.Adapter->SetProperty(QStringLiteral("HighlightRecord"), true);
    chart.Adapter->SetProperty(QStringLiteral("HighlightOptions"), 0);
    chart.Adapter->SetProperty(QStringLiteral("HighlightRecordNumber"), 3); // b = 50, last when sorted
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsLine1, 0}, {dcsLine2, 1}}));
    // Record number 3 counts from 1 and means row 2. Its b of 50 is the largest, so the mark moves
    // to place 5; series 3 marks the second line and series 2 the first, where a is 3.
    ASSERT_EQ(c.Series(3).PointCount(), 1);
    EXPECT_DOUBLE_EQ(c.Series(3).Point(0).Argument, 5);
    EXPECT_DOUBLE_EQ(c.Series(3).Point(0).Value, 50);
    EXPECT_DOUBLE_EQ(c.Series(2).Point(0).Value, 3);
}

TEST(DataPanelCharts, HistogramCountsEveryValueInClampedBins)
{
    Bound chart(datapanel::chartslot::kHistogram);
    TableData data = Linear(250);
    // The bins box allows ten times the records; the chart takes at most one per value.
    chart.Show(data, Settings({{dcsVariableSequence, 0}, {dcsBins, 2500}}));
    auto* histogram = dynamic_cast<DataHistogramChart*>(chart.Adapter.get());
    ASSERT_TRUE(histogram);
    // 2500 bins asked for 250 values are held at 250, one per value.
    EXPECT_EQ(histogram->Bins(), 250);
    charts::ChartModel& c = chart.Content();
    EXPECT_EQ(c.Series(0).PointCount(), 250);
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Points 1 to 250"));

    const struct {
        long bins;
        std::vector<double> counts;
    } cases[] = {
        {2, {125, 125}}, // bounds: 125.5
        {5, {50, 50, 50, 50, 50}},
        {1, {125, 125}}, // held at 2
    };
    // For 5 bins the width is 249 / 5 = 49.8 and the first bound 50.8, so each bin takes 50
    // values. The row with 1 bin comes last and leaves the chart at 2 bins, which the copy below
    // relies on.
    for (const auto& k : cases) {
        chart.Show(data, Settings({{dcsVariableSequence, 0}, {dcsBins, k.bins}}));
        std::vector<double> counts;
        for (const charts::ChartPoint& p : c.Series(0).Points())
            counts.push_back(p.Value);
        EXPECT_EQ(counts, k.counts) << k.bins;
    }
    chart.Adapter->CopyData(0);
    // The upper bounds are 125.5 and the maximum of 250, preceded by a heading that names the
    // variable.
    EXPECT_EQ(ClipboardLines(),
              (QStringList{QStringLiteral("d0: x Histogram"), QStringLiteral("Bin\tUpper Bound\tFrequency"),
                           QStringLiteral("1\t125.5\t125"), QStringLiteral("2\t250\t125")}));
    chart.Adapter->CopyData(0);
    EXPECT_EQ(ClipboardLines().size(), 4) << "copying twice gives the same text";

    // A constant column draws nothing and copies nothing.
    TableData constant({QStringLiteral("c"), QStringLiteral("y")}, {{3, 3, 3}, {1, 2, 3}});
    // A known text on the clipboard tells a copy that did nothing from one that wrote an empty
    // string.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    chart.Show(constant, Settings({{dcsVariableSequence, 0}, {dcsBins, 4}}));
    // The wording is compared exactly; the record histogram below says "Unable to draw chart" for
    // the same case.
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Unable to draw the chart"));
    EXPECT_EQ(c.Series(0).PointCount(), 0);
    chart.Adapter->CopyData(0);
    EXPECT_EQ(Clipboard(), QStringLiteral("before"));

    // The histogram menu: marks read from the chart, clicks flip them.
    datapanel::DataChartMenu menu = Menu(8);
    chart.Adapter->BeforePopupContextMenu(menu);
    EXPECT_TRUE(menu[7].Checked);
    chart.Adapter->ContextMenu(6, menu);
    // The mark is compared with the chart and not with a fixed value, so the test does not depend
    // on how the grid lines start out.
    EXPECT_EQ(menu[6].Checked, c.Diagram().X.GridLines);
    chart.Adapter->ContextMenu(7, menu);
    EXPECT_FALSE(c.Title(0).Visible);
}

TEST(DataPanelCharts, RecordHistogramNamesTheRecordAndItsVariables)
{
    Bound chart(datapanel::chartslot::kRecordHistogram);
    // Each of the 12 columns gets three records: its index, the square of it and a constant 1.
    // Each record thus has a shape that its histogram gives away.
    std::vector<std::vector<double>> columns;
    QStringList names;
    for (int c = 0; c < 12; ++c) {
        names << QStringLiteral("v%1").arg(c);
        columns.push_back({double(c), double(c * c), 1.0});
    }
    TableData data(names, columns);
    // With 1 added, record numbers count from 1, so record 2 below is row 1, the squares.
    chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
    chart.Show(data, Settings({{dcsRecordSequence, 2}, {dcsBins, 3}}));
    charts::ChartModel& c = chart.Content();
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Point 2"));
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Variables 1 to 12"));
    EXPECT_EQ(chart.Adapter->GetProperty(QStringLiteral("ChartIndex")).toInt(), 1);
    EXPECT_TRUE(chart.Adapter->GetProperty(QStringLiteral("HasRecordSequence")).toBool());
    // The property is unknown to this chart and reads as invalid, which is not the same as a false
    // value.
    EXPECT_FALSE(chart.Adapter->GetProperty(QStringLiteral("HasVariableSequence")).isValid());
    // Squares 0..121 in three bins of width 121/3.
    std::vector<double> counts;
    for (const charts::ChartPoint& p : c.Series(0).Points())
        counts.push_back(p.Value);
    // The width is 40.33: the squares up to 36 make 7, 49 and 64 make 2, and 81, 100 and 121 make
    // 3.
    EXPECT_EQ(counts, (std::vector<double>{7, 2, 3}));
    chart.Adapter->CopyData(0);
    EXPECT_EQ(ClipboardLines().first(), QStringLiteral("Record 2 Histogram"));
    // Record 3 is the constant row, which has no span to divide into bins.
    chart.Show(data, Settings({{dcsRecordSequence, 3}, {dcsBins, 3}}));
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Unable to draw chart"));
}

TEST(DataPanelCharts, ScatterPlotRegressionCopiesAndHighlights)
{
    Bound chart(datapanel::chartslot::kScatterPlot);
    // These are the five points of the hand-worked regression case, so the slope of 0.6 and the
    // intercept of 2.2 are known. The offset of 10 makes row 2 record 12.
    TableData data({QStringLiteral("x"), QStringLiteral("y")}, {{1, 2, 3, 4, 5}, {2, 4, 5, 4, 5}}, 10);
    chart.Adapter->SetProperty(QStringLiteral("Variables"), QVariant::fromValue(datapanel::ColumnPair{0, 1}));
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsX, 0}, {dcsY, 1}}));
    auto* scatter = dynamic_cast<DataScatterChart*>(chart.Adapter.get());
    ASSERT_TRUE(scatter);
    EXPECT_NEAR(scatter->LastRegression().Slope, 0.6, 1e-12);
    EXPECT_NEAR(scatter->LastRegression().Intercept, 2.2, 1e-12);
    EXPECT_NEAR(scatter->LastRegression().Correlation, 6 / std::sqrt(60.0), 1e-12);
    charts::ChartModel& c = chart.Content();
    EXPECT_EQ(c.Title(2).Text, QStringLiteral("y = 0.6x + 2.2  RS = 0.6"));
    EXPECT_EQ(c.Title(1).Text, QStringLiteral("d0: x vs y: y"));
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Points 1 to 5"));
    EXPECT_EQ(c.Series(0).ToolTipAt(2), QStringLiteral("Record 12 (3, 5)"));
    // The line runs through the box of the points.
    ASSERT_EQ(c.Series(1).PointCount(), 2);
    EXPECT_DOUBLE_EQ(c.Series(1).Point(0).Argument, 1);
    // At the left edge of the box, x = 1, the line stands at 0.6 + 2.2 = 2.8.
    EXPECT_DOUBLE_EQ(c.Series(1).Point(0).Value, 2.8);
    // CopyData(1) copies the regression figures, while CopyData(0) and menu entry 1 copy the
    // points.
    chart.Adapter->CopyData(1);
    const QStringList stats = ClipboardLines();
    ASSERT_EQ(stats.size(), 4);
    EXPECT_EQ(stats[0], QStringLiteral("Slope:\t0.6"));
    EXPECT_EQ(stats[1], QStringLiteral("Intercept:\t2.2"));
    // Only the first digits are compared, which leaves open how many more the copy writes.
    EXPECT_TRUE(stats[2].startsWith(QStringLiteral("Correlation Coefficient:\t0.7745966692")));
    EXPECT_EQ(stats[3], QStringLiteral("R-square:\t0.6"));
    datapanel::DataChartMenu menu = Menu(14, {9, 12, 13});
    chart.Adapter->ContextMenu(1, menu);
    EXPECT_EQ(ClipboardLines()[0], QStringLiteral("Record ID\t x\t y"));
    EXPECT_EQ(ClipboardLines()[1], QStringLiteral("10\t1\t2"));

    // Constant y: the correlation is undefined and said so.
    TableData flat({QStringLiteral("x"), QStringLiteral("y")}, {{1, 2, 3}, {7, 7, 7}});
    // Sxx is positive and Syy is 0, so the slope is 0 and the line can be drawn, but the
    // correlation would need a division by 0.
    chart.Show(flat, Settings({{dcsStartAt, 0}, {dcsX, 0}, {dcsY, 1}}));
    EXPECT_TRUE(c.Title(2).Text.endsWith(QStringLiteral("RS = UNDEFINED")));
    chart.Adapter->CopyData(1);
    EXPECT_EQ(ClipboardLines()[2], QStringLiteral("Correlation Coefficient:\tUNDEFINED"));

    // Menu toggles: regression line and equation off.
    chart.Adapter->ContextMenu(12, menu);
    // Entry 12 switches the regression line and entry 13 its equation. Both only become invisible,
    // so the series and the title are still there to be checked.
    chart.Adapter->ContextMenu(13, menu);
    EXPECT_FALSE(c.Series(1).Visible);
    EXPECT_FALSE(c.Title(2).Visible);
    chart.Adapter->ContextMenu(9, menu); // titles off leaves the equation as it was
    EXPECT_FALSE(c.Title(1).Visible);
    chart.Adapter->ContextMenu(3, menu); // a separator: nothing

    // Highlights {5, 150, 6000} over rows 0..4999: two red points, three counted.
    TableData big = Linear(20000);
    chart.Adapter->SetProperty(QStringLiteral("Variables"), QVariant::fromValue(datapanel::ColumnPair{0, 1}));
    chart.Adapter->SetProperty(QStringLiteral("HighlightRecord"), true);
    chart.Adapter->SetProperty(QStringLiteral("HighlightOptions"), 2);
    chart.Adapter->SetProperty(QStringLiteral("HighlightRecordNumbers"),
                               QVariant::fromValue(datapanel::HighlightNumbers{{5, 0}, {150, 1}, {6000, 0}}));
    // The chart has so far shown tables of 5 and 3 records; this call comes before the switch to a
    // much larger one, which is then drawn in a window of 5000.
    chart.Adapter->ClearRecordToPlot();
    // The start counts from 1 in this chart: 1 shows points 1 to 5000. In the sequential
    // distribution a start of 4000 shows points from 4001 on.
    chart.Show(big, Settings({{dcsStartAt, 1}, {dcsX, 0}, {dcsY, 1}}));
    EXPECT_EQ(c.Series(0).PointCount(), 5000);
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Points 1 to 5000"));
    // Number 6000 lies outside the window and gets no mark, yet it is part of the count of 3.
    EXPECT_EQ(c.Series(2).PointCount(), 2);
    EXPECT_EQ(chart.Adapter->GetProperty(QStringLiteral("HighlightCount")).toInt(), 3);
}

TEST(DataPanelCharts, RecordScatterPlotAgainstAReferenceVector)
{
    Bound chart(datapanel::chartslot::kRecordScatterPlot);
    TableData data({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("y")},
                   {{1, 3, 5, 7}, {2, 2, 8, 4}, {9, 1, 1, 1}, {0, 1, 0, 1}});
    chart.Adapter->SetProperty(QStringLiteral("UseScatterRecordOptions"), true);
    // Option 0 is the global centroid, in the numbering that ReferenceName uses. It is heeded only
    // because UseScatterRecordOptions is on.
    chart.Adapter->SetProperty(QStringLiteral("ScatterRecordOptions"), 0);
    chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
    chart.Adapter->SetProperty(QStringLiteral("Variables"), QVariant::fromValue(datapanel::ColumnPair{2, 1}));
    // The panel has the prototypes calculated before the chart draws from them.
    data.CalculateStatistics(nullptr);
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsX, 2}, {dcsY, 1}}));
    charts::ChartModel& c = chart.Content();
    // The one run is the call above; a second would mean that the chart calculated what it should
    // only read.
    EXPECT_EQ(data.StatisticsRuns, 1) << "the chart calculated them again";
    EXPECT_EQ(c.Title(1).Text, QStringLiteral("Point 2 vs Global Centroid"));
    EXPECT_EQ(c.Series(0).Name, QStringLiteral("y:Global Centroid, x:Point 2"));
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Variables 1 to 4"));
    ASSERT_EQ(c.Series(0).PointCount(), 4);
    // These are the column means, for example (1 + 3 + 5 + 7) / 4 = 4 for a. The record is number
    // 2 counted from 1, so row 1.
    const double means[4] = {4, 4, 3, 0.5};
    const double record[4] = {3, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(c.Series(0).Point(i).Argument, record[i]);
        EXPECT_DOUBLE_EQ(c.Series(0).Point(i).Value, means[i]);
    }
    // Each point stands for a variable and not for a record, so the tooltip numbers the column and
    // gives the record's value before the centroid's.
    EXPECT_EQ(c.Series(0).ToolTipAt(0), QStringLiteral("Variable 1 (3, 4)"));
    chart.Adapter->CopyData(0);
    EXPECT_EQ(ClipboardLines()[0], QStringLiteral("Variable ID\tPoint 2\tGlobal Centroid"));
    EXPECT_EQ(ClipboardLines()[4], QStringLiteral("4\t1\t0.5"));
    // An unknown reference plots 0 everywhere: constant y, undefined statistics written as numbers.
    chart.Adapter->SetProperty(QStringLiteral("ScatterRecordOptions"), 9);
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsX, 2}, {dcsY, 1}}));
    EXPECT_TRUE(c.Title(4).Text.isEmpty());
    chart.Adapter->CopyData(1);
    // The undefined figure is copied here as its plain number, where the scatter plot of two
    // variables writes UNDEFINED.
    EXPECT_EQ(ClipboardLines()[3], QStringLiteral("R-square:\t-10000"));
    // A stale start on a data set of fewer columns than five never starts before the first.
    chart.Show(data, Settings({{dcsStartAt, 30}, {dcsX, 2}, {dcsY, 1}}));
    // There are 4 columns, fewer than the chart's smallest window, so the start of 30 must fall
    // back to 0 and not to a negative column.
    EXPECT_EQ(c.Series(0).PointCount(), 4);
}

// Standardised data have a global centroid of 0 in every column, which the
// means give only to their rounding (1e-17 or so): a record plotted against
// it lies on the line y = 0, never on a slope drawn through the rounding.
TEST(DataPanelCharts, RecordScatterPlotAgainstTheCentroidOfStandardisedData)
{
    TableData sample = ReadSample("diabetes.csv");
    std::vector<std::vector<double>> columns;
    QStringList names;
    for (int c = 0; c < sample.Columns(); ++c) {
        std::vector<double> v;
        for (int r = 0; r < sample.Rows(); ++r)
            v.push_back(sample.GetItem(c, r));
        // Each column is shifted by its mean and divided by its standard deviation, taken with n -
        // 1. In exact arithmetic the new mean would be 0; in doubles a tiny rest usually remains.
        const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
        double squares = 0;
        for (double x : v)
            squares += (x - mean) * (x - mean);
        const double sd = std::sqrt(squares / double(v.size() - 1));
        for (double& x : v)
            x = (x - mean) / sd;
        columns.push_back(std::move(v));
        names << sample.GetLabel(c);
    }
    TableData data(names, columns);
    data.CalculateStatistics(nullptr);
    bool rounded = false;
    for (int c = 0; c < data.Columns(); ++c)
        rounded = rounded || data.GetGlobalCentroid(c) != 0;
    // Were all means exactly 0, the checks below would hold without any handling of the rounding,
    // so the test insists on at least one rest.
    ASSERT_TRUE(rounded) << "the fixture's means came out exact";

    Bound chart(datapanel::chartslot::kRecordScatterPlot);
    chart.Adapter->SetProperty(QStringLiteral("UseScatterRecordOptions"), true);
    chart.Adapter->SetProperty(QStringLiteral("ScatterRecordOptions"), 0);
    chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsX, 3}, {dcsY, 1}}));
    charts::ChartModel& c = chart.Content();
    EXPECT_EQ(c.Title(1).Text, QStringLiteral("Point 3 vs Global Centroid"));
    ASSERT_EQ(c.Series(0).PointCount(), data.Columns());
    // Compared exactly and not within a tolerance, because values of rounding size are just what
    // must not be plotted.
    for (int i = 0; i < c.Series(0).PointCount(); ++i)
        EXPECT_EQ(c.Series(0).Point(i).Value, 0.0) << i;
    // Only the beginning is fixed, because the R-square part that follows is not the subject here.
    EXPECT_TRUE(c.Title(2).Text.startsWith(QStringLiteral("y = 0x + 0"))) << c.Title(2).Text.toStdString();
    for (int i = 0; i < c.Series(1).PointCount(); ++i)
        EXPECT_EQ(c.Series(1).Point(i).Value, 0.0) << "the line at " << i;
}

TEST(DataPanelCharts, RecordDistributionWithPrototypes)
{
    Bound chart(datapanel::chartslot::kRecordSequence);
    TableData data({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("y")},
                   {{1, 3, 5, 7}, {2, 2, 8, 4}, {0, 1, 0, 1}});
    chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
    // Record 3 counted from 1 is row 2: a = 5, b = 8, y = 0.
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsRecordSequence, 3}}));
    charts::ChartModel& c = chart.Content();
    EXPECT_EQ(c.Title(1).Text, QStringLiteral("Point 3"));
    EXPECT_EQ(c.Series(DataSeqlDistriRowChart::kRecordSeries).PointCount(), 3);
    EXPECT_EQ(c.Series(0).PointCount(), 0) << "no prototypes before they are calculated";
    EXPECT_FALSE(c.Series(0).Visible && c.Series(0).ShowInLegend) << "a legend entry for a line not drawn";
    // Here the records to plot are variables, so a table of three columns gives 3.
    EXPECT_EQ(chart.Adapter->GetProperty(QStringLiteral("RecordsToPlot")).toInt(), 3);
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Variables 1 to 3"));
    datapanel::DataChartMenu menu = Menu(21, {5, 8, 9, 13, 16});
    chart.Adapter->BeforePopupContextMenu(menu);
    // Entry 12 is offered only while the prototypes are missing, and entry 13, which shows one of
    // them, stays disabled for as long.
    EXPECT_TRUE(menu[12].Visible) << "Calculate Prototypes offered";
    EXPECT_FALSE(menu[13].Enabled);
    // This click is the one way in this file by which a chart starts the calculation: the user
    // asked for it. The prototype line must then appear without another showing.
    chart.Adapter->ContextMenu(12, menu);
    EXPECT_EQ(data.StatisticsRuns, 1);
    ASSERT_EQ(c.Series(0).PointCount(), 3);
    EXPECT_DOUBLE_EQ(c.Series(0).Point(0).Value, 4); // mean of a
    EXPECT_DOUBLE_EQ(c.Series(0).Point(1).Value, 4); // mean of b
    EXPECT_TRUE(c.Series(0).Visible && c.Series(0).ShowInLegend);
    chart.Adapter->BeforePopupContextMenu(menu);
    EXPECT_FALSE(menu[12].Visible);
    EXPECT_TRUE(menu[13].Checked && menu[13].Enabled);
    chart.Adapter->CopyData(0);
    const QStringList lines = ClipboardLines();
    EXPECT_EQ(lines[0], QStringLiteral("Variable\tPoint 3\tGlobal Centroid"));
    EXPECT_EQ(lines[1], QStringLiteral("d0: a\t5\t4"));
    // Normalised: each variable by its own minimum and maximum.
    chart.Adapter->ContextMenu(19, menu);
    chart.Show(data, Settings({{dcsStartAt, 0}, {dcsRecordSequence, 3}}));
    // a runs from 1 to 7, so the record's 5 becomes 4 / 6 and the mean of 4 becomes 3 / 6. The
    // prototype must be scaled by the same limits, or the two lines could not be compared.
    EXPECT_DOUBLE_EQ(c.Series(DataSeqlDistriRowChart::kRecordSeries).Point(0).Value, 4.0 / 6);
    EXPECT_DOUBLE_EQ(c.Series(0).Point(0).Value, 0.5);
}

// What each chart asks the panel to have calculated before it draws, by
// its options.
TEST(DataPanelCharts, ChartsTellWhichRecordStatisticsTheyDrawFrom)
{
    using datapanel::RecordStatisticsNeed;
    const struct {
        const char* name;
        int slot;
        std::vector<std::pair<const char*, QVariant>> options;
        RecordStatisticsNeed need;
    } cases[] = {
        {"records, as they are", datapanel::chartslot::kRecordSequence, {}, RecordStatisticsNeed::None},
        {"records, normalised", datapanel::chartslot::kRecordSequence, {{"ShowNormalized", true}},
         RecordStatisticsNeed::Global},
        {"bivariate line, as it is", datapanel::chartslot::kBivariateLine, {}, RecordStatisticsNeed::None},
        {"bivariate line, normalised", datapanel::chartslot::kBivariateLine, {{"ShowNormalized", true}},
         RecordStatisticsNeed::Global},
        {"record scatter against another record", datapanel::chartslot::kRecordScatterPlot,
         {{"UseScatterRecordOptions", false}}, RecordStatisticsNeed::None},
        {"record scatter against a prototype", datapanel::chartslot::kRecordScatterPlot,
         {{"UseScatterRecordOptions", true}, {"ScatterRecordOptions", 3}}, RecordStatisticsNeed::GlobalAndClass},
        {"variables scatter, prototype option set", datapanel::chartslot::kScatterPlot,
         {{"UseScatterRecordOptions", true}}, RecordStatisticsNeed::None},
        {"sequential distribution", datapanel::chartslot::kSequentialDistribution, {}, RecordStatisticsNeed::None},
        {"histogram", datapanel::chartslot::kHistogram, {}, RecordStatisticsNeed::None},
    };
    // The chart is asked without ever having been shown data, so the answer must follow from its
    // options alone. The panel needs it before drawing, to calculate what is missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bound chart(c.slot);
        for (const auto& [name, value] : c.options)
            chart.Adapter->SetProperty(QString::fromLatin1(name), value);
        EXPECT_EQ(chart.Adapter->RecordStatisticsNeeded(), c.need);
    }
}

// The charts draw from the statistics the panel had calculated and never
// calculate them; without them (the user cancelled) they draw what they can
// and say what is missing.
TEST(DataPanelCharts, WithoutTheirStatisticsChartsDrawWhatTheyCanAndNeverCalculateThem)
{
    // The exact note that follows the title when the values could not be normalised.
    const QString note = QStringLiteral("(not normalized: the statistics were not calculated)");
    // a = 1 3 5 7, b = 2 2 8 4, y = 0 1 0 1; record 3 is a = 5, b = 8.
    const auto table = [](bool extremesFromStatistics, bool statistics) {
        auto data = std::make_unique<TableData>(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("y")},
                                                std::vector<std::vector<double>>{{1, 3, 5, 7}, {2, 2, 8, 4}, {0, 1, 0, 1}});
        // With this flag set, asking for the extremes before the statistics exist throws error 91,
        // and the chart has to cope with that.
        data->ExtremesFromStatistics = extremesFromStatistics;
        if (statistics)
            data->CalculateStatistics(nullptr);
        return data;
    };
    const struct {
        const char* name;
        bool extremesFromStatistics, statistics;
        double firstValue;   // of the record's a, or of the bivariate line's first point
        bool noted;          // the title tells the values are not normalised
        int prototypePoints; // of the global centroid (records chart)
    } records[] = {
        {"extremes known, no statistics: normalised, no prototypes", false, false, 4.0 / 6, false, 0},
        {"extremes from the statistics, none: the values as they are", true, false, 5, true, 0},
        {"statistics calculated: normalised with the prototypes", true, true, 4.0 / 6, false, 3},
    };
    // Normalising needs only the extremes, while the prototypes need the statistics. The first
    // case therefore draws 4 / 6 without a centroid, and the second falls back to the plain 5.
    for (const auto& c : records) {
        SCOPED_TRACE(testing::Message() << "records chart, " << c.name);
        auto data = table(c.extremesFromStatistics, c.statistics);
        // The count is taken before drawing because the table may already have been calculated
        // once; what matters is that it does not rise.
        const int runs = data->StatisticsRuns;
        Bound chart(datapanel::chartslot::kRecordSequence);
        chart.Adapter->SetProperty(QStringLiteral("ShowNormalized"), true);
        chart.Show(*data, Settings({{dcsStartAt, 0}, {dcsRecordSequence, 3}}));
        const charts::ChartSeries& record = chart.Content().Series(DataSeqlDistriRowChart::kRecordSeries);
        ASSERT_EQ(record.PointCount(), 3);
        EXPECT_DOUBLE_EQ(record.Point(0).Value, c.firstValue);
        EXPECT_EQ(chart.Content().Title(1).Text.contains(note), c.noted) << chart.Content().Title(1).Text.toStdString();
        // The note is added behind the title and does not replace it, and the name of the series
        // stays free of it.
        EXPECT_TRUE(chart.Content().Title(1).Text.startsWith(QStringLiteral("Point 3")));
        EXPECT_EQ(record.Name, QStringLiteral("Point 3"));
        EXPECT_EQ(chart.Content().Series(0).PointCount(), c.prototypePoints);
        EXPECT_EQ(data->StatisticsRuns, runs) << "the chart calculated statistics";
    }
    const struct {
        const char* name;
        bool extremesFromStatistics, statistics;
        bool normalised;
    } lines[] = {
        {"extremes known", false, false, true},
        {"extremes from the statistics, none", true, false, false},
        {"statistics calculated", true, true, true},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(testing::Message() << "bivariate line, " << c.name);
        auto data = table(c.extremesFromStatistics, c.statistics);
        const int runs = data->StatisticsRuns;
        Bound chart(datapanel::chartslot::kBivariateLine);
        chart.Adapter->SetProperty(QStringLiteral("ShowNormalized"), true);
        // With the sort left on, b = 8 would bring row 2 to the end, where a is 5. In record order
        // the last point is row 3 with the maximum of 7.
        chart.Adapter->SetProperty(QStringLiteral("SortByVar2"), false);
        chart.Show(*data, Settings({{dcsLine1, 0}, {dcsLine2, 1}}));
        const charts::ChartSeries& first = chart.Content().Series(1);
        ASSERT_EQ(first.PointCount(), 4);
        // a's last value 7 is its maximum: 1 normalised.
        EXPECT_DOUBLE_EQ(first.Point(3).Value, c.normalised ? 1.0 : 7.0);
        // Title and values must agree: the note stands exactly when the values are not scaled.
        EXPECT_EQ(chart.Content().Title(1).Text.contains(note), !c.normalised)
            << chart.Content().Title(1).Text.toStdString();
        EXPECT_EQ(data->StatisticsRuns, runs) << "the chart calculated statistics";
    }
    for (const bool statistics : {false, true}) {
        SCOPED_TRACE(statistics ? "record scatter, statistics calculated" : "record scatter, no statistics");
        // The extremes are known in both passes, so the prototypes are the only thing missing in
        // the first.
        auto data = table(false, statistics);
        const int runs = data->StatisticsRuns;
        Bound chart(datapanel::chartslot::kRecordScatterPlot);
        chart.Adapter->SetProperty(QStringLiteral("UseScatterRecordOptions"), true);
        chart.Adapter->SetProperty(QStringLiteral("ScatterRecordOptions"), 0);
        chart.Adapter->SetProperty(QStringLiteral("Variables"), QVariant::fromValue(datapanel::ColumnPair{3, 1}));
        chart.Show(*data, Settings({{dcsStartAt, 0}, {dcsX, 3}, {dcsY, 1}}));
        // Three columns give three points; without the centroid there is no second coordinate and
        // nothing is plotted, so the title has to tell the reason.
        EXPECT_EQ(chart.Content().Series(0).PointCount(), statistics ? 3 : 0);
        EXPECT_EQ(chart.Content().Title(1).Text.contains(QStringLiteral("the prototypes were not calculated")),
                  !statistics)
            << chart.Content().Title(1).Text.toStdString();
        EXPECT_EQ(data->StatisticsRuns, runs) << "the chart calculated statistics";
    }
}

TEST(DataPanelCharts, StatisticsChartBarsLabelsAndCopy)
{
    Bound chart(datapanel::chartslot::kStatistics);
    StatsItems pane;
    for (int i = 1; i <= 12; ++i) {
        pane.Names.push_back(QStringLiteral("d%1: variable %1").arg(i));
        // Item 3 gets a large value and the others small ones, so the labels go through two
        // different roundings.
        pane.Values.push_back(i == 3 ? 1234.567 : 0.1234567 * i);
    }
    chart.Adapter->SetProperty(QStringLiteral("Stats"), QVariant::fromValue<datapanel::IDataStatsItems*>(&pane));
    // Statistics count from 1, so 4 is the average, which the pane's title confirms.
    chart.Adapter->SetProperty(QStringLiteral("StatsIndex"), 4);
    chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
    // A showing needs a data set, but the bars come from the pane: 12 of them although this table
    // has 3 columns.
    TableData unused = Linear(3);
    chart.Show(unused, Settings({{dcsStartAt, 1}}));
    charts::ChartModel& c = chart.Content();
    EXPECT_EQ(pane.LastStatistic, 4);
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Average"));
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Variables 1 to 12"));
    ASSERT_EQ(c.Series(0).PointCount(), 12);
    EXPECT_EQ(c.Series(0).Point(0).Label, QStringLiteral("0.12346"));
    EXPECT_EQ(c.Series(0).Point(2).Label, QStringLiteral("1234.57"));
    // The label is rounded to fit over its bar, while the tooltip and the copy keep the full value
    // and the full name.
    EXPECT_EQ(c.Series(0).Point(2).ToolTip, QStringLiteral("Average, d3: variable 3 (1234.567)"));
    EXPECT_EQ(c.Diagram().X.Categories.size(), 12u);
    EXPECT_EQ(c.Diagram().X.Categories[0], QStringLiteral("d1"));
    // All 12 bars fit, so there is nothing to scroll and the value counts as false. For 120
    // variables below it is 71 = 120 - 50 + 1, the last start that still fills 50 bars.
    EXPECT_FALSE(chart.Adapter->GetProperty(QStringLiteral("RecordsToPlot")).toBool());
    chart.Adapter->CopyData(0);
    QStringList lines = ClipboardLines();
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], QStringLiteral("Variable\tAverage"));
    EXPECT_EQ(lines[3], QStringLiteral("d3: variable 3\t1234.567"));

    // Importance over 120 variables: 50 bars from the start, no names under the axis.
    StatsItems wide;
    for (int i = 1; i <= 120; ++i) {
        wide.Names.push_back(QStringLiteral("Model %1: m").arg(i));
        wide.Values.push_back(i);
    }
    chart.Adapter->SetProperty(QStringLiteral("Stats"), QVariant::fromValue<datapanel::IDataStatsItems*>(&wide));
    chart.Adapter->SetProperty(QStringLiteral("StatsIndex"), 1);
    chart.Show(unused, Settings({{dcsStartAt, 61}}));
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Variable Importance"));
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Variables 61 to 110"));
    EXPECT_EQ(c.Series(0).PointCount(), 50);
    // With this many variables the axis gets no names, so a bar is identified by its tooltip.
    EXPECT_TRUE(c.Diagram().X.Categories.empty());
    EXPECT_EQ(chart.Adapter->GetProperty(QStringLiteral("RecordsToPlot")).toInt(), 71);
    EXPECT_EQ(c.Series(0).Point(0).ToolTip, QStringLiteral("Variable Importance, Model 61: m (61)"));
    // A late start draws the bars left up to the last variable.
    chart.Show(unused, Settings({{dcsStartAt, 101}}));
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Variables 101 to 120"));
    ASSERT_EQ(c.Series(0).PointCount(), 20);
    EXPECT_EQ(c.Series(0).Point(0).ToolTip, QStringLiteral("Variable Importance, Model 101: m (101)"));
    chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 0);
    chart.Show(unused, Settings({{dcsStartAt, 101}}));
    // The same 20 bars are drawn; only the caption shifts by one. The option is set back
    // afterwards because it would stay for the showings that follow.
    EXPECT_EQ(c.Title(3).Text, QStringLiteral("Variables 100 to 119"));
    chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);

    // Values too close to tell apart: no bars; the copy keeps the last drawing.
    StatsItems close;
    close.Names = {QStringLiteral("a"), QStringLiteral("b")};
    close.Values = {1.0, 1.0 + 1e-9};
    chart.Adapter->SetProperty(QStringLiteral("Stats"), QVariant::fromValue<datapanel::IDataStatsItems*>(&close));
    // The two values differ by 1e-9, which counts as equal here: the chart shows its failure title
    // and takes away the bars of the earlier showing.
    chart.Show(unused, Settings({{dcsStartAt, 1}}));
    EXPECT_EQ(c.Title(0).Text, QStringLiteral("Unable to draw the chart"));
    EXPECT_EQ(c.Series(0).PointCount(), 0);
}

TEST(DataPanelCharts, OnlyTheStatisticsBarsHaveAGreyBorder)
{
    const QColor grey(145, 145, 145);
    const struct {
        int slot;
        QColor border; // invalid: the darker shade of the bars' own colour
    } cases[] = {
        {datapanel::chartslot::kStatistics, grey},
        {datapanel::chartslot::kHistogram, QColor()},
        {datapanel::chartslot::kRecordHistogram, QColor()},
    };
    // Pane and table together hold what each of the three charts needs, so one loop can feed them
    // all.
    StatsItems pane;
    pane.Names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    pane.Values = {1, 3, 2};
    TableData data = Linear(40);
    for (const auto& c : cases) {
        Bound chart(c.slot);
        charts::ChartModel& content = chart.Content();
        ASSERT_GT(content.SeriesCount(), 0) << c.slot;
        EXPECT_EQ(content.Series(0).Kind, charts::SeriesKind::Bar) << c.slot;
        EXPECT_TRUE(content.Series(0).BarOutline) << c.slot;
        // The border is checked right after binding, before any data, since it belongs to the
        // set-up of the series. An invalid colour equals a default QColor.
        EXPECT_EQ(content.Series(0).BarOutlineColor, c.border) << c.slot;
        // A show with a change of view keeps it.
        chart.Adapter->SetProperty(QStringLiteral("ChartType"), datapanel::dcdRecords);
        // Switching to records and back gives the chart a chance to rebuild its series and lose
        // the border.
        chart.Adapter->SetProperty(QStringLiteral("ChartType"), datapanel::dcdVariables);
        chart.Adapter->SetProperty(QStringLiteral("Stats"), QVariant::fromValue<datapanel::IDataStatsItems*>(&pane));
        chart.Adapter->SetProperty(QStringLiteral("StatsIndex"), 2);
        // The settings serve all three charts at once; each reads the ones it knows.
        chart.Show(data, Settings({{dcsStartAt, 1}, {dcsVariableSequence, 0}, {dcsRecordSequence, 1}, {dcsBins, 5}}));
        // Proves that bars were really drawn, so the colour below is not that of an empty series.
        EXPECT_GT(content.Series(0).PointCount(), 0) << c.slot;
        EXPECT_EQ(content.Series(0).BarOutlineColor, c.border) << c.slot;
    }
}

TEST(DataPanelCharts, ChartsCopyTheirPictureAndPrint)
{
    // The folder and the files in it are removed when this object goes out of scope.
    QTemporaryDir folder;
    TableData data = Linear(50);
    for (int slot : {datapanel::chartslot::kScatterPlot, datapanel::chartslot::kHistogram}) {
        Bound chart(slot);
        chart.Adapter->SetProperty(QStringLiteral("Variables"), QVariant::fromValue(datapanel::ColumnPair{0, 1}));
        chart.Show(data, Settings({{dcsX, 0}, {dcsY, 1}, {dcsVariableSequence, 0}, {dcsBins, 10}}));
        // Emptied for each chart, so the picture of the first cannot pass for that of the second.
        QGuiApplication::clipboard()->clear();
        chart.Adapter->CopyImage(nullptr, 0);
        const QImage image = QGuiApplication::clipboard()->image();
        EXPECT_FALSE(image.isNull()) << slot;
        QPrinter printer;
        // Printing to a PDF file needs no printer on the machine that runs the tests.
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = folder.filePath(QStringLiteral("chart%1.pdf").arg(slot));
        printer.setOutputFileName(file);
        chart.Adapter->PrintChart(&printer);
        // The size only tells that a page with content was written, not what it looks like.
        EXPECT_GT(QFileInfo(file).size(), 1000) << slot;
    }
}

// Each chart kind on the sample data, saved for the documentation when
// MRVN_PANEL_PICTURES names a folder.
TEST(DataPanelCharts, EveryKindDrawsTheSamples)
{
    TableData diabetes = ReadSample("diabetes.csv");
    TableData cancer = ReadSample("breast_cancer.csv");
    // A sample that could not be read gives an empty table without an error, so the row counts are
    // asserted before anything is drawn.
    ASSERT_GT(diabetes.Rows(), 400);
    ASSERT_GT(cancer.Rows(), 500);
    {
        Bound chart(datapanel::chartslot::kSequentialDistribution);
        auto stats = std::make_shared<datasets::ColumnStatisticsCollection>();
        auto bmi = std::make_shared<datasets::ColumnStatistics>();
        bmi->SetAverage(26.4);
        bmi->SetStandardDeviation(4.4);
        // Statistics are added for columns 0 to 2, and only the last carries real figures, because
        // column 2 is the one shown.
        for (int i = 0; i < 3; ++i)
            stats->Add(QStringLiteral("d%1").arg(i), i == 2 ? bmi : std::make_shared<datasets::ColumnStatistics>());
        chart.Adapter->SetStatistics(stats);
        chart.Adapter->SetProperty(QStringLiteral("HighlightRecord"), true);
        chart.Adapter->SetProperty(QStringLiteral("HighlightRecordNumber"), 32);
        chart.Show(diabetes, Settings({{dcsVariableSequence, 2}}));
        EXPECT_EQ(chart.Content().Series(0).PointCount(), diabetes.Rows());
        EXPECT_EQ(chart.Content().Series(1).PointCount(), 1);
        chart.Picture("data-sequential-distribution.png");
    }
    {
        Bound chart(datapanel::chartslot::kBivariateLine);
        chart.Show(diabetes, Settings({{dcsLine1, 10}, {dcsLine2, 2}}));
        EXPECT_EQ(chart.Content().Series(1).PointCount(), diabetes.Rows());
        chart.Picture("data-bivariate-line.png");
    }
    {
        Bound chart(datapanel::chartslot::kRecordSequence);
        // Calculated up front, as the panel would do: the chart below shows the centroid line,
        // which it must not calculate by itself.
        cancer.CalculateStatistics(nullptr);
        chart.Adapter->SetProperty(QStringLiteral("ShowNormalized"), true);
        chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
        chart.Show(cancer, Settings({{dcsRecordSequence, 5}}));
        EXPECT_EQ(chart.Content().Series(DataSeqlDistriRowChart::kRecordSeries).PointCount(), cancer.Columns());
        EXPECT_EQ(chart.Content().Series(0).PointCount(), cancer.Columns());
        chart.Picture("data-record-distribution.png");
    }
    {
        Bound chart(datapanel::chartslot::kHistogram);
        chart.Show(diabetes, Settings({{dcsVariableSequence, 2}, {dcsBins, 18}}));
        // The bars must add up to the number of rows, so no value is lost at the edges of the
        // bins.
        int total = 0;
        for (const charts::ChartPoint& p : chart.Content().Series(0).Points())
            total += int(p.Value);
        EXPECT_EQ(total, diabetes.Rows());
        chart.Picture("data-histogram.png");
    }
    {
        Bound chart(datapanel::chartslot::kRecordHistogram);
        chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
        chart.Show(cancer, Settings({{dcsRecordSequence, 1}, {dcsBins, 10}}));
        EXPECT_EQ(chart.Content().Series(0).PointCount(), 10) << chart.Content().Title(0).Text.toStdString();
        chart.Picture("data-record-histogram.png");
    }
    {
        Bound chart(datapanel::chartslot::kScatterPlot);
        chart.Adapter->SetProperty(QStringLiteral("Variables"), QVariant::fromValue(datapanel::ColumnPair{2, 10}));
        chart.Show(diabetes, Settings({{dcsX, 2}, {dcsY, 10}}));
        EXPECT_EQ(chart.Content().Series(0).PointCount(), diabetes.Rows());
        // The slope is compared with 0 only, so the check does not depend on the exact figures of
        // the sample.
        EXPECT_GT(dynamic_cast<DataScatterChart&>(*chart.Adapter).LastRegression().Slope, 0);
        chart.Picture("data-scatter-plot.png");
    }
    {
        Bound chart(datapanel::chartslot::kRecordScatterPlot);
        chart.Adapter->SetProperty(QStringLiteral("UseScatterRecordOptions"), true);
        chart.Adapter->SetProperty(QStringLiteral("ScatterRecordOptions"), 2);
        chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
        chart.Adapter->SetProperty(QStringLiteral("Variables"), QVariant::fromValue(datapanel::ColumnPair{5, 0}));
        chart.Show(cancer, Settings({{dcsX, 5}, {dcsY, 0}}));
        EXPECT_EQ(chart.Content().Series(0).PointCount(), cancer.Columns());
        chart.Picture("data-record-scatter-plot.png");
    }
    {
        Bound chart(datapanel::chartslot::kStatistics);
        StatsItems pane;
        // The loop stops before the last column, the response, so the pane holds the averages of
        // the inputs alone.
        for (int c = 0; c + 1 < diabetes.Columns(); ++c) {
            pane.Names.push_back(diabetes.GetLongLabel(c));
            double sum = 0;
            for (int r = 0; r < diabetes.Rows(); ++r)
                sum += diabetes.GetItem(c, r);
            pane.Values.push_back(sum / diabetes.Rows());
        }
        chart.Adapter->SetProperty(QStringLiteral("Stats"), QVariant::fromValue<datapanel::IDataStatsItems*>(&pane));
        chart.Adapter->SetProperty(QStringLiteral("StatsIndex"), 4);
        chart.Adapter->SetProperty(QStringLiteral("AddToStartAt"), 1);
        chart.Show(diabetes, Settings({{dcsStartAt, 1}}));
        EXPECT_EQ(chart.Content().Series(0).PointCount(), diabetes.Columns() - 1);
        chart.Picture("data-statistics.png");
    }
}

TEST(DataPanelCharts, TheTimeSeriesIsTheFirstColumn)
{
    // The second column is constant, so a chart that read it by mistake would have no span for its
    // bins and fail to draw.
    TableData series({QStringLiteral("spots"), QStringLiteral("y")}, {{5, 9, 2, 7}, {0, 0, 0, 0}});
    Bound histogram(datapanel::chartslot::kHistogram);
    // A variable of -1 asks for the time series, which is column 0 under a title of its own and
    // not a column out of range.
    histogram.Show(series, Settings({{dcsVariableSequence, -1}, {dcsBins, 2}}));
    EXPECT_EQ(histogram.Content().Title(0).Text, QStringLiteral("Time Series"));
    EXPECT_EQ(histogram.Content().Series(0).PointCount(), 2);
    Bound sequence(datapanel::chartslot::kSequentialDistribution);
    sequence.Show(series, Settings({{dcsVariableSequence, -1}}));
    ASSERT_EQ(sequence.Content().Series(0).PointCount(), 4);
    // Row 1 of the first column is 9, where the other column has 0.
    EXPECT_DOUBLE_EQ(sequence.Content().Series(0).Point(1).Value, 9);
}

// A panel may lay a chart's menu out otherwise: entries with captions are
// known by their caption.
TEST(DataPanelCharts, MenuEntriesWithCaptionsAreKnownByTheirCaption)
{
    Bound chart(datapanel::chartslot::kBivariateLine);
    TableData data = Linear(20);
    chart.Show(data, Settings({{dcsLine1, 0}, {dcsLine2, 1}}));
    // Builds entries that carry captions, unlike the Menu helper, by whose entries the other tests
    // go by position.
    auto menu = [](std::initializer_list<const char*> captions) {
        datapanel::DataChartMenu m;
        for (const char* c : captions)
            m.push_back({QString::fromLatin1(c), 0, false, true, true});
        return m;
    };
    // A short menu: "Show Labels" stands where the chart's own menu has "Show Markers".
    datapanel::DataChartMenu shortMenu = menu({"&Copy Chart", "Copy Chart &Data", "-", "&Print Chart", "-",
                                               "Show Labels", "Show Gridlines", "Show Titles", "-"});
    // Position 5 is "Show Markers" in the chart's own layout. The caption decides, so the labels
    // come on and the markers stay as they are.
    chart.Adapter->ContextMenu(5, shortMenu);
    EXPECT_TRUE(shortMenu[5].Checked);
    EXPECT_TRUE(chart.Content().Series(0).LabelsVisible);
    EXPECT_TRUE(chart.Content().Series(0).MarkersVisible) << "markers untouched";
    chart.Adapter->BeforePopupContextMenu(shortMenu); // no sort entries: nothing to mark, nothing fails
    // The chart's own layout, captioned: the sort entries are found and marked.
    datapanel::DataChartMenu full =
        menu({"&Copy Chart", "Copy Chart &Data", "-", "&Print Chart", "-", "Show Markers", "Show Labels", "-",
              "Show Titles", "Show Legend", "Show Gridlines", "-", "Sort by X1", "Sort by X2", "-",
              "Show Normalized [0, 1]", "-", "Show 50 Points"});
    chart.Adapter->BeforePopupContextMenu(full);
    // The sort by the second variable is on from the start, and its entry is found by the caption
    // "Sort by X2".
    EXPECT_TRUE(full[13].Checked);
    chart.Adapter->ContextMenu(12, full);
    EXPECT_TRUE(dynamic_cast<DataBivariateLineChart&>(*chart.Adapter).SortByFirst());
    chart.Adapter->ContextMenu(17, full); // a points entry is the panel's
    // The click leaves the entry unmarked: how many points to show is the panel's choice, and the
    // chart does not act on it.
    EXPECT_FALSE(full[17].Checked);
}
