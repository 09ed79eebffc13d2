/*
 * Checks the bar charts that accompany a run: two charts of plain values, a gene-sizes chart and
 * two histograms. A test binds a chart to a ChartWrapper with Init, feeds it through a draw call
 * or FromString, then reads the result back from the host's chart model, the chart's text or the
 * clipboard. Init has to come before drawing, because the bars land in the host's model and not in
 * the chart object. Several tests repeat under a comma and a point locale, since stored text must
 * not vary with the user's number format while tooltips and copied tables do. The clipboard is
 * shared by the whole process, so tests clear or preset it before relying on it.
 */
#include "library/charts/RunChartFitnessValues.h"
#include "library/charts/RunChartSizesValues.h"
#include "library/charts/RunFitnessHistogram.h"
#include "library/charts/RunGeneSizesAdapter.h"
#include "library/charts/RunSizesHistogram.h"

#include "interfaces/MrvnError.h"
#include "library/foundation/ScopedUserLocale.h"
#include "platform/charts/ChartModel.h"

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <numeric>

using namespace chartsui;

namespace {

// Serves both directions: the value chart must write exactly this text for 250.5 and 12 with a
// maximum of 1000, and the reading tests feed it back in. A change to spacing or attribute order
// breaks the writing test.
const char kFitnessExample[] =
    "<SimpleBarChart name='' type='' valuestype='' hmargins='' corner=''><datapoints Columns='2' MaxValue='1000'>"
    "<datapoint value='250.5'/><datapoint value='12'/></datapoints></SimpleBarChart>";

// Collects the bar heights of series 0 in drawing order, so a whole chart compares with one
// vector. Series 0 must exist, which holds once Init has run.
std::vector<double> Bars(const ChartWrapper& host)
{
    std::vector<double> values;
    for (const charts::ChartPoint& p : host.content().Series(0).Points())
        values.push_back(p.Value);
    return values;
}

// Hands on a reference into the host, so the result must not outlive it.
const charts::ChartModel& Content(const ChartWrapper& host) { return host.content(); }

} // namespace

TEST(RunCompanionCharts, InitStylesOneBarSeries)
{
    ChartWrapper h1, h2, h3, h4, h5;
    RunGeneSizesAdapter genes;
    RunSizesHistogram sizeHistogram;
    RunFitnessHistogram fitnessHistogram;
    RunChartFitnessValues fitnessValues;
    RunChartSizesValues sizeValues;
    genes.Init(&h1);
    sizeHistogram.Init(&h2);
    fitnessHistogram.Init(&h3);
    fitnessValues.Init(&h4);
    sizeValues.Init(&h5);
    for (ChartWrapper* host : {&h1, &h2, &h3, &h4, &h5}) {
        // ASSERT rather than EXPECT: the lines below index series 0, so the test must stop if it
        // is missing.
        ASSERT_EQ(host->content().SeriesCount(), 1);
        EXPECT_EQ(host->content().Series(0).Kind, charts::SeriesKind::Bar);
        EXPECT_EQ(host->Margin(), 3);
        EXPECT_EQ(host->BackgroundColor(), ChartWrapper::ButtonFaceColor());
        EXPECT_EQ(host->content().Diagram().PlotAreaColor, ChartWrapper::ButtonFaceColor());
        EXPECT_TRUE(host->content().ToolTipsEnabled());
    }
    // Outlines are one point where the styles differ: the two value charts draw bars without them,
    // the gene-sizes chart with them.
    EXPECT_FALSE(Content(h4).Series(0).BarOutline);
    EXPECT_FALSE(Content(h5).Series(0).BarOutline);
    EXPECT_TRUE(Content(h1).Series(0).BarOutline);
    // Init accepts a pointer to any QObject at compile time, so a wrong host only shows at run
    // time, as an MrvnError.
    QObject other;
    EXPECT_THROW(RunGeneSizesAdapter().Init(&other), MrvnError);
}

TEST(RunCompanionCharts, ValueChartTextAsInTheExample)
{
    ChartWrapper host;
    RunChartFitnessValues chart;
    chart.Init(&host);
    chart.SetProperty("MaxValue", 1000);
    const double values[] = {250.5, 12};
    chart.Draw(values);
    // The decimal point in 250.5 must survive a comma locale, or text stored by one user could not
    // be read by another.
    for (bool comma : {false, true}) {
        ScopedUserLocale locale(comma ? ScopedUserLocale::CommaDecimal() : ScopedUserLocale::PointDecimal());
        EXPECT_EQ(chart.ToString(), QString(kFitnessExample));
    }
    // No scoped locale is active here, so the point in the tooltip relies on the number format the
    // test process runs under.
    EXPECT_EQ(Content(host).Series(0).ToolTipAt(0), QString("Program 1, Fitness: 250.5"));
    EXPECT_EQ(Content(host).Series(0).ToolTipAt(1), QString("Program 2, Fitness: 12"));
    EXPECT_EQ(Content(host).Diagram().Y.Range.Maximum, 1000);
    // Reset drops the points but keeps the setting: Columns falls to 0 while MaxValue stays 1000.
    chart.Reset();
    EXPECT_EQ(chart.ToString(), QString("<SimpleBarChart name='' type='' valuestype='' hmargins='' corner=''>"
                                        "<datapoints Columns='0' MaxValue='1000'></datapoints></SimpleBarChart>"));
}

TEST(RunCompanionCharts, HistogramBinsAndTexts)
{
    // A value on a bound belongs to the bin below it. In the third row 0 to 16 in 8 bins gives a
    // width of 2, so 0 and 2 share bin 1, 4 falls in bin 2, bin 7 (above 12, up to 14) is empty
    // and 16 closes bin 8.
    const struct {
        std::vector<double> values;
        int bins;
        double min, max;
        std::vector<double> counts; // empty: not checked
    } cases[] = {
        {{5}, 2, 5, 6, {1, 0}},                   // a single value: 2 bins over min..min+1
        {{3, 3, 3}, 6, 3, 4, {3, 0, 0, 0, 0, 0}}, // all equal: width 1/bins, every value in bin 1
        {{0, 2, 4, 6, 8, 10, 12, 16}, 8, 0, 16, {2, 1, 1, 1, 1, 1, 0, 1}}, // 2 ... 12 sit on bounds
        {std::vector<double>(100, 1.5), 16, 1.5, 2.5, {}},
    };
    for (bool comma : {false, true}) {
        ScopedUserLocale locale(comma ? ScopedUserLocale::CommaDecimal() : ScopedUserLocale::PointDecimal());
        for (const auto& c : cases) {
            ChartWrapper host;
            RunFitnessHistogram chart;
            chart.Init(&host);
            chart.CreateFitnessHistogram(c.values);
            const charts::ChartModel& model = host.content();
            ASSERT_EQ(model.Series(0).PointCount(), c.bins) << c.values.size();
            if (!c.counts.empty()) {
                EXPECT_EQ(Bars(host), c.counts);
            }
            const std::vector<double> counts = Bars(host);
            // The bars must add up to the number of values, so none is lost at the outer bounds or
            // counted twice. This also covers the row without expected counts.
            EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0.0), c.values.size());
            EXPECT_EQ(model.Diagram().X.Range.Minimum, c.min);
            EXPECT_EQ(model.Diagram().X.Range.Maximum, c.max);
            EXPECT_FALSE(model.Diagram().X.Range.Automatic);
            // A bar is as wide as its bin in axis units: 16 / 8 = 2 in the third row, 1 / 6 in the
            // second, which is not exact in binary and needs the tolerant comparison.
            EXPECT_DOUBLE_EQ(model.Series(0).BarWidth, (c.max - c.min) / c.bins);
        }
    }
    // The tooltip and table of one drawing, in the user's number format.
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    ChartWrapper host;
    RunSizesHistogram sizes;
    sizes.Init(&host);
    // Sizes 1 to 8 span 7 over 8 bins, a width of 0.875. The first upper bounds are therefore
    // 1.875 and 2.75, and the last is 8.
    const std::int32_t programs[] = {1, 2, 3, 4, 5, 6, 7, 8};
    sizes.CreateSizesHistogram(programs);
    EXPECT_EQ(Content(host).Series(0).Point(0).ToolTip, QString("Bin 1: 1,875 (1)"));
    QApplication::clipboard()->clear();
    sizes.CopyData(0);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Size Histogram\r\nBin\tUpper Bound\tFrequency\r\n1\t1,875\t1\r\n2\t2,75\t1\r\n"));
    EXPECT_TRUE(copied.endsWith("8\t8\t1")); // no line break after the last line
}

TEST(RunCompanionCharts, SturgesBinCounts)
{
    // The expected counts fit 2 * ceil(1 + log2(n)). For 100 values 1 + 6.64 rounds up to 8,
    // giving 16; for 1000, 10.97 becomes 11, giving 22. Eight is the exact case, 1 + 3 = 4, where
    // a logarithm slightly too high would give 10 bins.
    const struct {
        int values;
        int bins;
    } cases[] = {{1, 2}, {8, 8}, {100, 16}, {1000, 22}, {10000, 30}};
    for (bool comma : {false, true}) {
        ScopedUserLocale locale(comma ? ScopedUserLocale::CommaDecimal() : ScopedUserLocale::PointDecimal());
        for (const auto& c : cases) {
            ChartWrapper host;
            RunFitnessHistogram chart;
            chart.Init(&host);
            std::vector<double> values(static_cast<size_t>(c.values));
            std::iota(values.begin(), values.end(), 0.5);
            chart.CreateFitnessHistogram(values);
            EXPECT_EQ(Content(host).Series(0).PointCount(), c.bins) << c.values << " " << comma;
        }
    }
}

TEST(RunCompanionCharts, CopyDataAfterClearAndBeforeDrawing)
{
    ChartWrapper h1, h2;
    RunFitnessHistogram histogram;
    RunChartSizesValues values;
    histogram.Init(&h1);
    values.Init(&h2);
    // A marker text, so that a copy which wrongly writes an empty table would be noticed.
    QApplication::clipboard()->setText("untouched");
    histogram.CopyData(0); // never drawn: the clipboard stays
    EXPECT_EQ(QApplication::clipboard()->text(), QString("untouched"));

    const double fitness[] = {1, 2, 3};
    histogram.CreateFitnessHistogram(fitness);
    const std::int32_t sizes[] = {10, 12};
    values.Draw(sizes);
    values.CopyData(0);
    // The value table has no title line and ends in a line break, unlike the histogram's table.
    EXPECT_EQ(QApplication::clipboard()->text(), QString("Program\tSize\r\n1\t10\r\n2\t12\r\n"));
    histogram.Clear();
    values.Clear();
    histogram.CopyData(0); // the table of the last drawing
    // The clipboard held the program table until now, so this title can only come from the copy
    // just made.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Fitness Histogram\r\n"));
    values.CopyData(0); // the header alone
    EXPECT_EQ(QApplication::clipboard()->text(), QString("Program\tSize\r\n"));
}

TEST(RunCompanionCharts, FirstThousandBarsInView)
{
    // The view narrows from 1002 bars on: 1001 are still shown whole, while 1002 get a window from
    // 0 to 999.
    const struct {
        int programs;
        bool automatic;
    } cases[] = {{1000, true}, {1001, true}, {1002, false}};
    for (const auto& c : cases) {
        ChartWrapper host;
        RunChartFitnessValues chart;
        chart.Init(&host);
        chart.Draw(std::vector<double>(static_cast<size_t>(c.programs), 1.0));
        const charts::VisibleWindow& window = Content(host).Diagram().X.Window;
        EXPECT_EQ(window.Automatic, c.automatic) << c.programs;
        if (!c.automatic) {
            EXPECT_EQ(window.Minimum, 0);
            EXPECT_EQ(window.Maximum, 999);
        }
        EXPECT_EQ(Content(host).Series(0).PointCount(), c.programs); // every bar is kept
    }
}

TEST(RunCompanionCharts, ReadingTexts)
{
    // Columns claims 9 but one point follows; the value chart shows that one, so the count is not
    // taken from the attribute.
    const QString noMax = "<SimpleBarChart name=''><datapoints Columns='9'><datapoint value='3'/></datapoints>"
                          "</SimpleBarChart>";
    const QString otherAttribute = "<SimpleBarChart ><datapoints MaxValue='5'><datapoint v='2.5'/>"
                                   "<datapoint v='3.5'/></datapoints></SimpleBarChart>";
    // The second point is readable by itself, so an empty chart means that the whole text is
    // dropped, not just the point with the entity.
    const QString entity = "<!DOCTYPE SimpleBarChart [<!ENTITY x SYSTEM 'file:///etc/hostname'>]>"
                           "<SimpleBarChart ><datapoints MaxValue='5'><datapoint value='&x;'/>"
                           "<datapoint value='1'/></datapoints></SimpleBarChart>";
    const struct {
        QString text;
        std::vector<double> values; // what the fitness value chart shows
        std::vector<double> genes;  // what the gene-sizes chart shows
    } cases[] = {
        {"", {}, {}},
        {"0", {}, {}},
        {"<SimpleBarChart ", {}, {}},
        {"<Other><datapoints><datapoint value='1'/></datapoints></Other>", {}, {}},
        {kFitnessExample, {250.5, 12}, {250, 12}}, // halves to even for whole numbers
        {noMax, {3}, {}},                          // the gene sizes need MaxValue
        {otherAttribute, {2.5, 3.5}, {2, 4}},      // the first attribute, whatever its name
        {entity, {}, {}},                          // never resolved
        {"<SimpleBarChart ><datapoints><datapoint value='x'/></datapoints></SimpleBarChart>", {}, {}},
    };
    for (bool comma : {false, true}) {
        ScopedUserLocale locale(comma ? ScopedUserLocale::CommaDecimal() : ScopedUserLocale::PointDecimal());
        for (const auto& c : cases) {
            ChartWrapper h1, h2;
            RunChartFitnessValues values;
            RunGeneSizesAdapter genes;
            values.Init(&h1);
            genes.Init(&h2);
            // Both charts start out filled, so an empty result proves that an unsuitable text
            // clears them. The live chart differs: it keeps its points when given an empty text.
            values.SetMaxValue(77);
            values.Draw(std::vector<double>{9, 9, 9});
            genes.FromString("<SimpleBarChart ><datapoints MaxValue='4'><datapoint value='1'/></datapoints>"
                             "</SimpleBarChart>");
            values.FromString(c.text);
            genes.FromString(c.text);
            EXPECT_EQ(Bars(h1), c.values) << c.text.toStdString();
            EXPECT_EQ(Bars(h2), c.genes) << c.text.toStdString();
            EXPECT_EQ(values.MaxValue(), 77); // the value charts keep their own maximum
        }
    }
    ChartWrapper host;
    RunGeneSizesAdapter genes;
    genes.Init(&host);
    genes.FromString(kFitnessExample);
    // The gene-sizes chart does take its maximum from the text, and its axis ends one above it, at
    // 1001. The value chart's axis ends at the maximum itself.
    EXPECT_EQ(genes.MaxValue(), 1000);
    EXPECT_EQ(Content(host).Diagram().Y.Range.Maximum, 1001);
    EXPECT_EQ(Content(host).Series(0).ToolTipAt(1), QString("Subtree 2, Size: 12"));
}

TEST(RunCompanionCharts, TypeOfTextAndSettings)
{
    RunChartSizesValues chart;
    // Only the beginning is compared, with case and the blank after the name: the first text is
    // accepted though its element is never closed, the second fails for want of the blank.
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"<SimpleBarChart name=''>", true},
        {"<SimpleBarChart>", false},
        {"<simplebarchart ", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chart.IsTypeOf(c.text), c.accepted) << c.text;

    ChartWrapper host;
    chart.Init(&host);
    chart.SetProperty("ShowLabels", true);
    EXPECT_TRUE(Content(host).Series(0).LabelsVisible);
    // A number given as text is converted; the next draw shows it as the top of the axis. Text
    // that is no number throws.
    chart.SetProperty("MaxValue", "12.5");
    const std::int32_t sizes[] = {3};
    chart.Draw(sizes);
    EXPECT_EQ(Content(host).Diagram().Y.Range.Maximum, 12.5);
    EXPECT_THROW(chart.SetProperty("MaxValue", "big"), MrvnError);
    // The key can be set but not read back: even after the successful 12.5 above, the answer is an
    // invalid QVariant.
    EXPECT_FALSE(chart.GetProperty("MaxValue").isValid());

    RunGeneSizesAdapter genes; // takes its maximum through MaxValue only
    ChartWrapper genesHost;
    genes.Init(&genesHost);
    genes.SetProperty("MaxValue", 40);
    // The key is passed over without an error, and the maximum stays at 0.
    EXPECT_EQ(genes.MaxValue(), 0);
    EXPECT_TRUE(RunFitnessHistogram().ToString().isEmpty());
}

TEST(RunCompanionCharts, PrintAndCopyPicture)
{
    ChartWrapper host;
    // The copied picture takes the host's size, so it is fixed here for the comparison at the end.
    host.resize(300, 200);
    RunChartFitnessValues chart;
    chart.Init(&host);
    chart.Draw(std::vector<double>{1, 2, 3});
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("bars.pdf"));
    chart.PrintChart(&printer);
    // QFileInfo reports size 0 for a missing file, so this fails both when nothing was written and
    // when the PDF is nearly empty.
    EXPECT_GT(QFileInfo(dir.filePath("bars.pdf")).size(), 1000);
    // Removes what earlier tests left, so the image can only come from this Copy.
    QApplication::clipboard()->clear();
    chart.Copy();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(300, 200));
}
