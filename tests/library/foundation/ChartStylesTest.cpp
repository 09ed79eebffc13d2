#include "library/foundation/ChartStyles.h"

#include "interfaces/MrvnError.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/GenericUIHelpers.h"

#include <QChart>
#include <QDir>
#include <QFile>
#include <QLegend>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <gtest/gtest.h>

using namespace foundation;

namespace {
QString AppPath() { return QString(MRVN_BIN_DIR) + "/"; }
} // namespace

TEST(ChartStyles, EveryAdapterStyleIsInTheStyleFile)
{
    const char* palettes[] = {"ScatterPlotChartPalette.xml",       "DataHistogramChartPalette.xml",
                              "RunDynamicsChartPalette.xml",       "CurveFitingChartPaletteModel.xml",
                              "CurveFitingChartPaletteTarget.xml", "RunSizesChartPalette.xml",
                              "TimeSeriesTestChartPalette.xml",    "StackedDistributionsChartPalette.xml"};
    for (const char* name : palettes) {
        const ChartPalette palette = ChartStyles::ReadPalette(AppPath() + name);
        EXPECT_FALSE(palette.Series.isEmpty()) << name;
        EXPECT_TRUE(palette.Background.isValid()) << name;
    }
    const struct {
        const char* name;
        int axes;
    } contents[] = {{"DataHistogramChart.xml", 2},      {"DataSequentialDistributionChart.xml", 2},
                    {"RunSizesChart.xml", 2},           {"RunDynamicsChart.xml", 3}, // with the secondary value axis
                    {"ResultsCurveFitingChart.xml", 2}, {"TimeSeriesCurveFitingChart.xml", 2}};
    for (const auto& c : contents)
        EXPECT_EQ(ChartStyles::ReadContent(AppPath() + c.name).Axes.size(), c.axes) << c.name;
}

TEST(ChartStyles, MissingStyleOrWrongSectionFailsToCaller)
{
    const struct {
        const char* name;
        bool palette;
    } cases[] = {
        {"NoSuchChartPalette.xml", true},
        {"RunSizesChart.xml", true},            // a content style has no palette
        {"ScatterPlotChartPalette.xml", false}, // and a palette no content
    };
    for (const auto& c : cases) {
        try {
            if (c.palette)
                ChartStyles::ReadPalette(AppPath() + c.name);
            else
                ChartStyles::ReadContent(AppPath() + c.name);
            ADD_FAILURE() << c.name;
        } catch (const MrvnError& error) {
            EXPECT_EQ(error.Number(), 53) << c.name;
        }
    }
    QTemporaryDir empty; // no collection beside the path at all
    QChart chart;
    EXPECT_THROW(GenericUIHelpers::LoadChartPalette(chart, empty.filePath("RunSizesChartPalette.xml")), MrvnError);
}

TEST(ChartStyles, OwnFileTakesPrecedenceAndBadFileFails)
{
    QTemporaryDir dir;
    QFile own(dir.filePath("MyChartPalette.xml"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("<chartStyle><Palette><background color='#102030'/><series color='#FF0000'/>"
              "<series color='#00FF00'/></Palette></chartStyle>");
    own.close();
    const ChartPalette palette = ChartStyles::ReadPalette(own.fileName());
    EXPECT_EQ(palette.Background, QColor("#102030"));
    EXPECT_EQ(palette.Series, (QList<QColor>{QColor(Qt::red), QColor(Qt::green)}));

    QFile broken(dir.filePath("Broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<chartStyle><Palette>");
    broken.close();
    try {
        ChartStyles::ReadPalette(broken.fileName());
        ADD_FAILURE();
    } catch (const MrvnError& error) {
        EXPECT_EQ(error.Number(), 31037);
    }
}

TEST(ChartStyles, ContentThenPaletteOnAChart)
{
    QChart chart;
    auto* first = new QLineSeries;
    auto* second = new QLineSeries;
    first->append(0, 1);
    second->append(0, 2);
    chart.addSeries(first);
    chart.addSeries(second);
    chart.createDefaultAxes();

    DataControlHelpers::LoadChartContent(chart, AppPath() + "RunDynamicsChart.xml");
    GenericUIHelpers::LoadChartPalette(chart, AppPath() + "RunDynamicsChartPalette.xml");

    EXPECT_EQ(chart.axes(Qt::Horizontal).first()->titleText(), QString("Generation"));
    EXPECT_EQ(chart.axes(Qt::Vertical).first()->titleText(), QString("Fitness"));
    EXPECT_TRUE(chart.legend()->isVisible());
    EXPECT_EQ(first->name(), QString("Average Fitness"));
    EXPECT_EQ(second->name(), QString("Best Fitness"));
    const ChartPalette palette = ChartStyles::ReadPalette(AppPath() + "RunDynamicsChartPalette.xml");
    EXPECT_EQ(first->color(), palette.Series.at(0));
    EXPECT_EQ(second->color(), palette.Series.at(1));
    EXPECT_EQ(chart.axes().first()->gridLineColor(), palette.Grid);
}
