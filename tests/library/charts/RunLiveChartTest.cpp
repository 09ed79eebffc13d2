#include "library/charts/RunLiveChart.h"

#include "interfaces/MrvnError.h"
#include "library/charts/ChartWrapper.h"
#include "library/foundation/ScopedUserLocale.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/ChartModel.h"

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>

using namespace chartsui;

namespace {

const char kSizeExample[] =
    "<rtchart seriescount='2' lastgeneration='2' linevalue=''><dataseries><series>12.5|14|15.25</series>"
    "<series>20|22|22</series></dataseries></rtchart>";

std::vector<double> Values(const charts::ChartModel& model, int series)
{
    std::vector<double> values;
    for (const charts::ChartPoint& p : model.Series(series).Points())
        values.push_back(p.Value);
    return values;
}

std::vector<double> Arguments(const charts::ChartModel& model, int series)
{
    std::vector<double> values;
    for (const charts::ChartPoint& p : model.Series(series).Points())
        values.push_back(p.Argument);
    return values;
}

struct Fixture : testing::Test {
    void SetUp() override
    {
        fitness.Init(&fitnessHost);
        sizes.Init(&sizesHost);
    }
    const charts::ChartModel& F() const { return fitnessHost.content(); }
    const charts::ChartModel& S() const { return sizesHost.content(); }
    void Generation(double best, double average, double third)
    {
        fitness.AddPoint(1, best);
        fitness.AddPoint(0, average);
        fitness.AddPoint(2, third);
        fitness.Next();
    }

    ChartWrapper fitnessHost;
    ChartWrapper sizesHost;
    RunDynamicsChart fitness;
    RunSizesChartAdapter sizes;
};

} // namespace

TEST_F(Fixture, StylesGiveTheSeriesLayout)
{
    ASSERT_EQ(F().SeriesCount(), 3);
    EXPECT_EQ(F().Series(0).Name, QString("Average Fitness"));
    EXPECT_EQ(F().Series(1).Name, QString("Best Fitness"));
    EXPECT_TRUE(F().Series(2).SecondaryAxis);
    EXPECT_FALSE(F().Series(0).SecondaryAxis);
    EXPECT_GE(F().TitleCount(), 1);
    ASSERT_EQ(S().SeriesCount(), 2);
    EXPECT_EQ(S().Series(0).Name, QString("Average Size"));
    EXPECT_EQ(S().Series(1).Name, QString("Best Size"));
    EXPECT_TRUE(F().ToolTipsEnabled());
    EXPECT_EQ(fitnessHost.Margin(), 10);
}

TEST_F(Fixture, SizeChartTextAsInTheExample)
{
    const double averages[] = {12.5, 14, 15.25};
    const double bests[] = {20, 22, 22};
    for (int g = 0; g < 3; ++g) {
        sizes.AddPoint(1, bests[g]);
        sizes.AddPoint(0, averages[g]);
        sizes.Next();
    }
    for (bool comma : {false, true}) {
        ScopedUserLocale locale(comma ? ScopedUserLocale::CommaDecimal() : ScopedUserLocale::PointDecimal());
        EXPECT_EQ(sizes.ToString(), QString(kSizeExample));
    }
    RunSizesChartAdapter other;
    ChartWrapper otherHost;
    other.Init(&otherHost);
    other.FromString(kSizeExample);
    EXPECT_EQ(Values(otherHost.content(), 0), (std::vector<double>{12.5, 14, 15.25}));
    EXPECT_EQ(Values(otherHost.content(), 1), (std::vector<double>{20, 22, 22}));
    EXPECT_EQ(Arguments(otherHost.content(), 1), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(other.Generation(), 3);
}

TEST_F(Fixture, FitnessTextWritesThreeSeriesAsTwo)
{
    fitness.SetProperty("ProblemCategory", 1);
    Generation(10, 4.5, 0.25);
    Generation(12, 5, 0.5);
    EXPECT_EQ(fitness.ToString(), QString("<rtchart seriescount='2' lastgeneration='1' linevalue=''><dataseries>"
                                          "<series>10|12</series><series>4.5|5</series><series>0.25|0.5</series>"
                                          "</dataseries></rtchart>"));
    EXPECT_TRUE(RunDynamicsChart().ToString().isEmpty()); // no host, no points: empty
    fitness.Reset();
    EXPECT_TRUE(fitness.ToString().isEmpty());
}

TEST_F(Fixture, WrapsAfter1001Generations)
{
    for (int g = 0; g < 1001; ++g)
        Generation(g, g / 2.0, 0.5);
    ASSERT_EQ(F().Series(0).PointCount(), 1001);
    EXPECT_EQ(F().Series(0).Point(1000).Argument, 1000);
    fitness.AddPoint(1, 7);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(F().Series(s).PointCount(), s == 1 ? 1 : 0) << s;
    // The window moves on: the new first point is generation 1001.
    EXPECT_EQ(F().Series(1).Point(0).Argument, 1001);
    EXPECT_EQ(fitness.Generation(), 0);
    EXPECT_EQ(fitness.WindowStart(), 1001);
    fitness.Reset();
    EXPECT_EQ(fitness.WindowStart(), 0);
}

// The axes follow what is drawn: a regression run at generation 10,114
// whose fitnesses lie between 17 and 60 (of 1000) is not a flat line on a
// 0-1000 axis over generations 0-100.
TEST_F(Fixture, AxesSpanTheGenerationsAndFitnessesDrawn)
{
    fitness.SetProperty("ProblemCategory", 0);
    fitness.SetProperty("MaxFitness", 1000.0);
    const charts::ChartDiagram& d = F().Diagram();
    EXPECT_FALSE(d.Y.Range.Automatic);
    EXPECT_EQ(d.Y.Range.Minimum, 0); // nothing drawn: up to the maximum fitness
    EXPECT_EQ(d.Y.Range.Maximum, 1000);
    for (int g = 0; g <= 10114; ++g) {
        const double best = 17 + 43.0 * g / 10114;
        Generation(best, best - (g % 7), 0.5);
    }
    // Ten windows of 1001 generations went by; the eleventh holds 10,010 to 10,114.
    EXPECT_EQ(F().Series(0).PointCount(), 105);
    EXPECT_EQ(F().Series(0).Point(0).Argument, 10010);
    EXPECT_EQ(F().Series(0).Point(104).Argument, 10114);
    EXPECT_FALSE(d.X.Range.Automatic);
    EXPECT_EQ(d.X.Range.Minimum, 10000);
    EXPECT_EQ(d.X.Range.Maximum, 10150);
    // The window's fitnesses (53.6 to 60) on the floor of the run's (from
    // 11); the best line at the top with a little room above it.
    EXPECT_EQ(d.Y.Range.Minimum, 10);
    EXPECT_DOUBLE_EQ(d.Y.Range.Maximum, 61);
    EXPECT_EQ(d.SecondaryY.Range.Minimum, 0); // R-square keeps 0..1
    EXPECT_EQ(d.SecondaryY.Range.Maximum, 1);

    // Over a whole run the axis spans every fitness drawn, 17 to 60.
    fitness.Reset();
    for (int g = 0; g <= 1000; ++g)
        Generation(17 + 43.0 * g / 1000, 17, 0.5);
    EXPECT_EQ(d.X.Range.Minimum, 0);
    EXPECT_EQ(d.X.Range.Maximum, 1000);
    EXPECT_EQ(d.Y.Range.Minimum, 10);
    EXPECT_DOUBLE_EQ(d.Y.Range.Maximum, 61);

    // Near the maximum the axis stops at it instead of the next whole step.
    fitness.SetProperty("MaxFitness", 354.0);
    fitness.Reset();
    Generation(352, 200, 0.9);
    EXPECT_EQ(d.Y.Range.Minimum, 200);
    EXPECT_EQ(d.Y.Range.Maximum, 354);
    // A first generation does not stretch over the whole width.
    EXPECT_EQ(d.X.Range.Minimum, 0);
    EXPECT_EQ(d.X.Range.Maximum, 10);

    // The size chart shares the generation axis.
    for (int g = 0; g < 1005; ++g) {
        sizes.AddPoint(0, 20);
        sizes.AddPoint(1, 30);
        sizes.Next();
    }
    EXPECT_EQ(S().Diagram().X.Range.Minimum, 1000);
    EXPECT_EQ(S().Diagram().X.Range.Maximum, 1010);
}

// A long run whose fitnesses climb: each window of 1001 generations starts
// higher than the one before, yet the fitness axis keeps the floor of the
// run (the lowest fitness since the chart was reset), window after window.
TEST_F(Fixture, TheFitnessAxisKeepsItsFloorFromWindowToWindow)
{
    fitness.SetProperty("ProblemCategory", 1);
    fitness.SetProperty("MaxFitness", 1000.0);
    const charts::ChartDiagram& d = F().Diagram();
    struct Window {
        double Lowest; // of the generations the window holds
        double Floor;  // of the axis once the window is full
    };
    const Window windows[] = {{20, 0}, {215, 0}, {410, 0}, {605, 0}};
    int generation = 0;
    for (const Window& w : windows) {
        for (int k = 0; k < RunLiveChart::MaxGenerations; ++k, ++generation) {
            const double average = w.Lowest + 150.0 * k / RunLiveChart::MaxGenerations;
            Generation(average + 40, average, 0.5);
        }
        EXPECT_EQ(F().Series(0).Point(0).Value, w.Lowest);
        EXPECT_EQ(d.Y.Range.Minimum, w.Floor) << "window from generation " << generation - 1001;
    }
    // A new run starts from its own lowest fitness again.
    fitness.Reset();
    Generation(655, 612, 0.5);
    EXPECT_GT(d.Y.Range.Minimum, 500);
}

// At the maximum fitness the best line stays in sight: the axis leaves a
// little room above the maximum for lines along it, and the best fitness
// is drawn over the average and the accuracy (at 100% along the same top).
TEST_F(Fixture, TheBestFitnessAtTheMaximumIsDrawnWholeOverTheOtherLines)
{
    fitness.SetProperty("ProblemCategory", 1);
    fitness.SetProperty("MaxFitness", 1000.0);
    const charts::ChartDiagram& d = F().Diagram();
    Generation(900, 400, 0.9);
    for (int g = 1; g <= 4; ++g)
        Generation(1000, 1000, 1.0);
    EXPECT_GT(d.Y.Range.Maximum, 1000);
    EXPECT_LE(d.Y.Range.Maximum, 1000 + 0.05 * (1000 - d.Y.Range.Minimum));
    EXPECT_GT(F().Series(1).Layer, F().Series(0).Layer);
    EXPECT_GT(F().Series(1).Layer, F().Series(2).Layer);

    // As drawn: the pixel row of the maximum fitness shows the best line's
    // colour, inside the plot.
    ChartWrapper& host = fitnessHost;
    host.resize(600, 400);
    charts::ChartControl& chart = host.Chart();
    chart.Content().Series(1).Color = QColor(220, 20, 60);
    chart.Content().Series(0).Color = QColor(70, 130, 180);
    chart.Content().Series(2).Color = QColor(46, 139, 87);
    const QImage image = chart.RenderImage(QSize(600, 400));
    const QRectF plot = chart.PlotArea();
    const QPointF top = chart.MapToPlot(3, 1000, false);
    ASSERT_GT(top.y(), plot.top()) << "the maximum lies on the plot's edge";
    // The pixel rows the maximum's lines cross: the best line's red shows,
    // over the green accuracy line at 100% along the same row.
    int reddest = 0, greenest = 0;
    for (int y = int(std::floor(top.y())) - 2; y <= int(std::ceil(top.y())) + 2; ++y) {
        const QColor c(image.pixel(QPoint(int(std::lround(top.x())), y)));
        reddest = std::max(reddest, c.red() - std::max(c.green(), c.blue()));
        greenest = std::max(greenest, c.green() - std::max(c.red(), c.blue()));
    }
    EXPECT_GT(reddest, 100) << "the best fitness line is not seen at the maximum";
    EXPECT_LT(greenest, 40) << "the accuracy line lies over the best fitness";
}

// A stored chart comes back at the generations it was drawn at.
TEST_F(Fixture, RestoredChartKeepsItsGenerations)
{
    for (int g = 0; g < 1010; ++g)
        Generation(40 + g % 3, 20, 0.5);
    const QString text = fitness.ToString();
    EXPECT_TRUE(text.startsWith("<rtchart seriescount='2' lastgeneration='1009' linevalue=''>"));
    RunDynamicsChart other;
    ChartWrapper otherHost;
    other.Init(&otherHost);
    other.FromString(text);
    EXPECT_EQ(Arguments(otherHost.content(), 0), (std::vector<double>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008,
                                                                     1009}));
    EXPECT_EQ(otherHost.content().Diagram().X.Range.Minimum, 1000);
}

TEST_F(Fixture, ZeroAveragesAreRestored)
{
    // Written by an older version: generations whose average fitness was 0.
    const QString text = "<rtchart seriescount='2' lastgeneration='3' linevalue=''><dataseries>"
                         "<series>1|2|3|4</series><series>0|1.5|0|2</series><series>0.1|0.2|0.3|0.4</series>"
                         "</dataseries></rtchart>";
    fitness.FromString(text);
    EXPECT_EQ(Values(F(), 0), (std::vector<double>{0, 1.5, 0, 2}));
    EXPECT_EQ(Values(F(), 1), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Values(F(), 2), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(Arguments(F(), 2), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(fitness.ToString(), text);
}

TEST_F(Fixture, UnsuitableTextsLeaveOrEmptyTheChart)
{
    const struct {
        QString text;
        int pointsAfter;
    } cases[] = {
        {"", 2},  // empty: unchanged
        {"0", 2}, // not an rtchart text: unchanged
        {"<RTCHART seriescount='2'>", 2},
        {kSizeExample, 0},                                  // a size text: the third element is missing
        {"<rtchart seriescount='2' lastgeneration='0'", 0}, // begins like one but does not parse
        // Document types and entities are refused, whatever they declare.
        {"<rtchart seriescount='2'><!DOCTYPE x [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><dataseries>"
         "<series>&e;</series></dataseries></rtchart>",
         0},
        {"<!DOCTYPE rtchart><rtchart seriescount='2'/>", 2}, // does not even begin with the head
        {"<rtchart seriescount='2' lastgeneration='1' linevalue=''><dataseries><series>1|2</series>"
         "<series>1|x</series><series>0|0</series></dataseries></rtchart>",
         1}, // an unreadable value stops
    };
    for (const auto& c : cases) {
        fitness.Reset();
        Generation(3, 2, 1);
        Generation(4, 3, 1);
        fitness.FromString(c.text);
        EXPECT_EQ(F().Series(0).PointCount(), c.pointsAfter) << c.text.toStdString();
    }
    QString huge = "<rtchart seriescount='2'><dataseries><series>";
    huge += QString(40 * 1024 * 1024, '1');
    fitness.FromString(huge + "</series></dataseries></rtchart>");
    EXPECT_EQ(F().Series(0).PointCount(), 0);
}

TEST_F(Fixture, ProblemCategorySetsTheThirdSeries)
{
    const struct {
        QVariant category;
        const char* name;
        const char* title;
        charts::LabelFormat format;
        int precision;
    } cases[] = {
        {0, "Best R-square", "R-square", charts::LabelFormat::Fixed, 1},
        {2, "Best R-square", "R-square", charts::LabelFormat::Fixed, 1},
        {1, "Best Accuracy", "Accuracy", charts::LabelFormat::Percent, 0},
        {3, "Best Accuracy", "Accuracy", charts::LabelFormat::Percent, 0},
        {4, "Best Accuracy", "Accuracy", charts::LabelFormat::Percent, 0},
    };
    for (const auto& c : cases) {
        fitness.SetProperty("ProblemCategory", c.category);
        EXPECT_EQ(F().Series(2).Name, QString(c.name));
        EXPECT_EQ(F().Title(0).Text, QString(c.title));
        // The title names the right axis; the left one keeps "Fitness".
        EXPECT_EQ(F().Title(0).Dock, charts::TitleDock::SecondaryY);
        EXPECT_EQ(F().Diagram().Y.Title, QStringLiteral("Fitness"));
        EXPECT_EQ(F().Diagram().SecondaryY.Format, c.format);
        EXPECT_EQ(F().Diagram().SecondaryY.Precision, c.precision);
        EXPECT_EQ(F().Diagram().SecondaryY.Range.Maximum, 1);
    }
    for (int outside : {5, -1}) {
        fitness.SetProperty("ProblemCategory", outside);
        EXPECT_EQ(F().Series(2).Name, QString("Best Accuracy"));
    }
    EXPECT_THROW(fitness.SetProperty("ProblemCategory", "many"), MrvnError);
    fitness.SetProperty("NoSuchKey", 1);
}

TEST_F(Fixture, TooltipsAndCopiedTableFollowTheUserLocale)
{
    Generation(2.5, 1.25, 0.75); // before "ProblemCategory": the bare number
    fitness.SetProperty("ProblemCategory", 0);
    Generation(3.5, 2, 0.5);
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    EXPECT_EQ(F().Series(0).Point(0).ToolTip, QString("Average Fitness: 1.25")); // made under "."
    fitness.Reset();
    Generation(2.5, 1.25, 0.75);
    EXPECT_EQ(F().Series(1).Point(0).ToolTip, QString("Best Fitness: 2,5"));
    EXPECT_EQ(F().Series(2).Point(0).ToolTip, QString("Best R-square: 0,75"));
    EXPECT_EQ(fitness.GetChartDataAsString(0),
              QString("Generation\tBest Fitness\tAverage Fitness\tBest R-square\r\n0\t2,5\t1,25\t0,75"));
    fitness.CopyData(0);
    EXPECT_EQ(QApplication::clipboard()->text(), fitness.GetChartDataAsString(0));
    EXPECT_TRUE(fitness.ToString().contains("<series>2.5</series>"));
}

TEST_F(Fixture, SettingsOfTheSizeChart)
{
    sizes.SetProperty("MaxSize", 120);
    EXPECT_EQ(sizes.GetProperty("MaxSize"), QVariant(120));
    EXPECT_EQ(S().Diagram().Y.Range.Maximum, 120);
    EXPECT_FALSE(S().Diagram().Y.Range.Automatic);
    sizes.SetProperty("ShowMarkers", true);
    sizes.SetProperty("ShowLegend", false);
    EXPECT_TRUE(S().Series(0).MarkersVisible && S().Series(1).MarkersVisible);
    EXPECT_FALSE(S().Series(0).ShowInLegend || S().Series(1).ShowInLegend);
    EXPECT_FALSE(sizes.GetProperty("Other").isValid());
    fitness.SetProperty("MaxFitness", 1000.0);
    EXPECT_EQ(F().Diagram().Y.Range.Maximum, 1000);
}

TEST_F(Fixture, PrintCopyAndDispose)
{
    fitnessHost.resize(400, 300);
    Generation(3, 2, 0.5);
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("live.pdf"));
    fitness.PrintChart(&printer);
    EXPECT_GT(QFileInfo(dir.filePath("live.pdf")).size(), 1000);
    EXPECT_TRUE(fitness.CanPrintPreview());
    QApplication::clipboard()->clear();
    fitness.CopyImage(nullptr, 0);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(400, 300));

    fitness.Dispose(true);
    EXPECT_EQ(fitnessHost.content().SeriesCount(), 0);
    fitness.Dispose(true); // a second time does nothing
    RunSizesChartAdapter unbound;
    unbound.Dispose(true);
    EXPECT_THROW(unbound.AddPoint(0, 1), MrvnError);
    QObject notAWrapper;
    EXPECT_THROW(unbound.Init(&notAWrapper), MrvnError);
}
