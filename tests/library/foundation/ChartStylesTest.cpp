/*
 * Checks how chart palettes and chart contents are read from style markup, either from a file at
 * the asked path or from a collection file in the same folder that holds many styles by name. With
 * no file at dir/MyChartPalette.xml, the style named MyChartPalette.xml is looked up in the
 * collection. Failures arrive as MrvnError: 53 when the style or the wanted section isn't found,
 * 31037 when the markup can't be parsed. StyleFilesRead is a running count, so tests take its
 * value first and compare differences.
 */
#include "library/foundation/ChartStyles.h"

#include "interfaces/MrvnError.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/GenericUIHelpers.h"

#include <QChart>
#include <QDir>
#include <QFile>
#include <QLegend>
#include <QLineSeries>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace foundation;

namespace {
// Ends in a slash because callers append a bare file name to it.
QString AppPath() { return QString(MRVN_BIN_DIR) + "/"; }

// Returns void because a failing ASSERT leaves the function with a plain return. That ends this
// helper and not the test that called it, which goes on with the file missing.
void WriteFile(const QString& path, const QByteArray& text)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The buffered text reaches the disk when file is destroyed at the closing brace, so a caller
    // can read it back at once.
    file.write(text);
}

// A collection of two styles, a palette and a content, in a folder of its own.
QByteArray Collection(const char* background)
{
    // The colour is pasted in as it stands. Colours of equal length, such as #102030 and #A0B0C0,
    // therefore give collections of the same size, which the test for changes on disk relies on.
    return QByteArray("<chartStyles version='1'><style name='MyChartPalette.xml'><Palette><background color='")
           + background
           + "'/><series color='#FF0000'/></Palette></style>"
             "<style name='MyChart.xml'><Content><title text='Mine'/></Content></style></chartStyles>";
}
} // namespace

// Renaming or dropping one of these styles breaks the chart that asks for it, so the names are
// spelled out here. A palette needs at least one series colour and a valid background; a content
// needs the exact number of axes.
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

// The style may exist and still fail: asking a content style for its palette gives the same error
// 53 as asking for a name that isn't there.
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
            // Reached when no exception came. It records the failure and lets the loop go on to
            // the next case.
            ADD_FAILURE() << c.name;
        } catch (const MrvnError& error) {
            EXPECT_EQ(error.Number(), 53) << c.name;
        }
    }
    QTemporaryDir empty; // no collection beside the path at all
    QChart chart;
    // The chart loader lets the reader's error through, so its caller has to be ready to catch it.
    EXPECT_THROW(GenericUIHelpers::LoadChartPalette(chart, empty.filePath("RunSizesChartPalette.xml")), MrvnError);
}

TEST(ChartStyles, OwnFileTakesPrecedenceAndBadFileFails)
{
    QTemporaryDir dir;
    QFile own(dir.filePath("MyChartPalette.xml"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    // A file of its own has chartStyle as its root, without the chartStyles and style elements
    // that wrap it in a collection. The folder holds no collection, so the colours below can come
    // from this file alone.
    own.write("<chartStyle><Palette><background color='#102030'/><series color='#FF0000'/>"
              "<series color='#00FF00'/></Palette></chartStyle>");
    // Closing writes out the buffered text; read before that, the file could still look empty.
    own.close();
    const ChartPalette palette = ChartStyles::ReadPalette(own.fileName());
    EXPECT_EQ(palette.Background, QColor("#102030"));
    // Series colours keep the order of the markup, since charts hand them out by position.
    EXPECT_EQ(palette.Series, (QList<QColor>{QColor(Qt::red), QColor(Qt::green)}));

    QFile broken(dir.filePath("Broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Both elements are left open, so the file is found but can't be parsed. That gives 31037 and
    // not the 53 of a missing style.
    broken.write("<chartStyle><Palette>");
    broken.close();
    try {
        ChartStyles::ReadPalette(broken.fileName());
        ADD_FAILURE();
    } catch (const MrvnError& error) {
        EXPECT_EQ(error.Number(), 31037);
    }
}

// Content brings titles, legend and series names; the palette brings colours. Both are applied to
// a chart that already has its series and axes, and both go by the position of a series.
TEST(ChartStyles, ContentThenPaletteOnAChart)
{
    QChart chart;
    auto* first = new QLineSeries;
    auto* second = new QLineSeries;
    first->append(0, 1);
    second->append(0, 2);
    // The chart takes ownership of a series here, so neither one is deleted by hand.
    chart.addSeries(first);
    chart.addSeries(second);
    // Default axes are made from the series present at the time of the call, so it has to follow
    // addSeries.
    chart.createDefaultAxes();

    DataControlHelpers::LoadChartContent(chart, AppPath() + "RunDynamicsChart.xml");
    GenericUIHelpers::LoadChartPalette(chart, AppPath() + "RunDynamicsChartPalette.xml");

    EXPECT_EQ(chart.axes(Qt::Horizontal).first()->titleText(), QString("Generation"));
    EXPECT_EQ(chart.axes(Qt::Vertical).first()->titleText(), QString("Fitness"));
    EXPECT_TRUE(chart.legend()->isVisible());
    EXPECT_EQ(first->name(), QString("Average Fitness"));
    EXPECT_EQ(second->name(), QString("Best Fitness"));
    const ChartPalette palette = ChartStyles::ReadPalette(AppPath() + "RunDynamicsChartPalette.xml");
    // The first series takes palette colour 0 and the second colour 1, in the order they were
    // added.
    EXPECT_EQ(first->color(), palette.Series.at(0));
    EXPECT_EQ(second->color(), palette.Series.at(1));
    EXPECT_EQ(chart.axes().first()->gridLineColor(), palette.Grid);
}

// Every chart of a run window reads its styles: the collection is parsed
// once for all of them, and again only once it changed on disk (same size,
// later time too), the next chart showing the change.
TEST(ChartStyles, TheCollectionIsParsedOnceForAllChartsAndAgainWhenItChanges)
{
    QTemporaryDir dir;
    const QString collection = dir.filePath(ChartStyles::CollectionFileName());
    WriteFile(collection, Collection("#102030"));
    const QString palette = dir.filePath("MyChartPalette.xml");
    const QString content = dir.filePath("MyChart.xml");
    // Earlier tests in the same process have already raised the count, so only the difference from
    // here means anything.
    const int before = ChartStyles::StyleFilesRead();
    // Thirty-five charts ask for a palette and a content, 70 reads in all, and the count below may
    // rise by just one.
    for (int chart = 0; chart < 35; ++chart) {
        EXPECT_EQ(ChartStyles::ReadPalette(palette).Background, QColor("#102030"));
        EXPECT_EQ(ChartStyles::ReadContent(content).Title, QString("Mine"));
    }
    EXPECT_EQ(ChartStyles::StyleFilesRead() - before, 1);

    // The same size, written later.
    const QDateTime written = QFileInfo(collection).lastModified();
    WriteFile(collection, Collection("#A0B0C0"));
    // Two quick writes can end up with the same time stamp, and the size is the same too. The time
    // is therefore set by hand, two seconds past the first write.
    QFile touched(collection);
    // setFileTime needs an open file. ReadWrite keeps the text, where WriteOnly alone would empty
    // it.
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(written.addSecs(2), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_EQ(ChartStyles::ReadPalette(palette).Background, QColor("#A0B0C0"));
    EXPECT_EQ(ChartStyles::ReadContent(content).Title, QString("Mine"));
    // The palette and the content read after the change share one new parse: 1 + 1 = 2.
    EXPECT_EQ(ChartStyles::StyleFilesRead() - before, 2);

    // Another size.
    WriteFile(collection, Collection("#405060") + "\n");
    // The added line end makes the file one byte longer, so no time has to be set by hand here.
    EXPECT_EQ(ChartStyles::ReadPalette(palette).Background, QColor("#405060"));
    EXPECT_EQ(ChartStyles::StyleFilesRead() - before, 3);
}

// A missing, damaged or empty collection fails every chart's read as it
// always did, however often it is asked; mended, it is read again.
TEST(ChartStyles, AMissingOrDamagedCollectionFailsEveryReadUntilMended)
{
    const struct {
        const char* Case;
        const char* Text; // null: no collection
        int Error;
    } cases[] = {
        {"missing", nullptr, 53},
        {"cut short", "<chartStyles><style name='MyChartPalette.xml'><Palette>", 31037},
        {"not markup", "background #102030", 31037},
        {"empty", "", 31037},
        {"without the style", "<chartStyles><style name='Other.xml'><Palette/></style></chartStyles>", 53},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString collection = dir.filePath(ChartStyles::CollectionFileName());
        // A null pointer writes no file, while the empty text does write one with nothing in it.
        // The first gives 53, the second 31037.
        if (c.Text)
            WriteFile(collection, c.Text);
        const QString palette = dir.filePath("MyChartPalette.xml");
        // Asked twice, so that a failure met once isn't turned into an empty palette or another
        // error the second time.
        for (int chart = 0; chart < 2; ++chart) {
            try {
                ChartStyles::ReadPalette(palette);
                ADD_FAILURE() << c.Case;
            } catch (const MrvnError& error) {
                EXPECT_EQ(error.Number(), c.Error) << c.Case;
            }
        }
        QChart chart;
        EXPECT_THROW(GenericUIHelpers::LoadChartPalette(chart, palette), MrvnError) << c.Case;

        // The comment at the end makes this text longer than any of the broken ones, so the change
        // shows in the size even if the time stamp is the same.
        WriteFile(collection, Collection("#102030") + "<!-- mended -->");
        EXPECT_EQ(ChartStyles::ReadPalette(palette).Background, QColor("#102030")) << c.Case;
    }
}

// The charts of other threads share the one parse.
TEST(ChartStyles, ThreadsShareOneParse)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(ChartStyles::CollectionFileName()), Collection("#102030"));
    const QString palette = dir.filePath("MyChartPalette.xml");
    const int before = ChartStyles::StyleFilesRead();
    // One counter for each thread, allocated before the first one starts. No two threads write to
    // the same element, so no lock is needed.
    std::vector<int> right(4, 0);
    std::vector<std::thread> threads;
    // The index is captured by value because it moves on while the threads run. The rest is
    // captured by reference and outlives them, as they are joined below.
    for (std::size_t t = 0; t < right.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                if (ChartStyles::ReadPalette(palette).Series == QList<QColor>{QColor(Qt::red)})
                    ++right[t];
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with 200 reads each make 800 reads, all with the right colours, from a single
    // parse.
    EXPECT_EQ(right, std::vector<int>(4, 200));
    EXPECT_EQ(ChartStyles::StyleFilesRead() - before, 1);
}
