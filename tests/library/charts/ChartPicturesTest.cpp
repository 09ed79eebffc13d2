/*
 * Feeds made-up run data to the chart classes, draws them without showing a window and checks the
 * result by its pixels. The live and companion tests bind an adapter to a fresh ChartWrapper with
 * Init, set limits where the chart takes them, add the data and hand the host to Picture.
 * ExpectSeriesDrawn then reads the colours from that same host's model and looks for them in the
 * image, so the host must still exist at the check. The last test fills a ChartControl directly.
 * Random data comes from fixed seeds, so a repeated run draws the same values.
 */
#include "library/charts/RunChartFitnessValues.h"
#include "library/charts/RunChartSizesValues.h"
#include "library/charts/RunFitnessHistogram.h"
#include "library/charts/RunGeneSizesAdapter.h"
#include "library/charts/RunLiveChart.h"
#include "library/charts/RunSizesHistogram.h"

#include "platform/charts/ChartControl.h"
#include "platform/charts/ChartModel.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace chartsui;

// Every chart kind drawn offscreen the way a run shows it. With
// MRVN_CHART_PICTURES naming a folder the pictures are also saved there.
namespace {

int PixelsNear(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 39, so edge pixels blended slightly with their
            // surroundings still count. For the colour (70, 130, 180) red passes from 31 to 109.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40
                && std::abs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

// The chart is rendered at the size left inside the margins, 740 by 400 for a host of 760 by 420
// with a margin of 10. The image returned is a grab of the whole host, margins included, which is
// why the host is resized first.
QImage Picture(ChartWrapper& host, const QSize& size, const char* name)
{
    host.resize(size);
    host.Chart().RenderImage(size - QSize(2 * host.Margin(), 2 * host.Margin()));
    const QImage image = host.grab().toImage();
    const QString folder = qEnvironmentVariable("MRVN_CHART_PICTURES");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
    }
    return image;
}

// Every series of the chart shows in its colour.
void ExpectSeriesDrawn(const QImage& image, const charts::ChartModel& model, int minimum)
{
    // The bound is exclusive: a minimum of 150 needs at least 151 matching pixels for each series.
    for (int s = 0; s < model.SeriesCount(); ++s)
        EXPECT_GT(PixelsNear(image, model.Series(s).Color), minimum) << model.Series(s).Name.toStdString();
}

std::vector<double> Fitnesses(int programs, double scale, std::mt19937& rng)
{
    // A gamma distribution of shape 2 averages twice its scale, so a scale of 110 gives about 220
    // before the cap at 1000. Values keep one decimal: 123.456 becomes 1234.56, rounds to 1235 and
    // ends as 123.5.
    std::gamma_distribution<double> shape(2.0, scale);
    std::vector<double> values(static_cast<size_t>(programs));
    for (double& v : values)
        v = std::min(1000.0, std::round(shape(rng) * 10) / 10);
    return values;
}

} // namespace

TEST(ChartPictures, LiveFitnessCharts)
{
    for (int category : {0, 1}) {
        ChartWrapper host;
        RunDynamicsChart chart;
        chart.Init(&host);
        chart.SetProperty("ProblemCategory", category);
        chart.SetProperty("MaxFitness", 1000.0);
        for (int g = 0; g < 300; ++g) {
            // The curve climbs towards 1000 and stays below it: at g = 60 the first factor gives
            // about 632, and the ripple scales that by 0.9 to 1.0. Series 0 follows at 35 to 55
            // percent of it, series 2 on a scale of its own below 0.95. All three points belong to
            // one generation, so Next comes once, after them.
            const double best = 1000 * (1 - std::exp(-g / 60.0)) * (0.9 + 0.1 * std::sin(g / 7.0) * std::sin(g / 7.0));
            chart.AddPoint(1, best);
            chart.AddPoint(0, best * (0.45 + 0.1 * std::sin(g / 3.0)));
            chart.AddPoint(2, std::min(1.0, best / 1000 * 0.95));
            chart.Next();
        }
        const QImage image =
            Picture(host, QSize(760, 420), category == 0 ? "live-fitness-rsquare" : "live-fitness-accuracy");
        ExpectSeriesDrawn(image, host.content(), 150);
    }
}

TEST(ChartPictures, LiveSizeChart)
{
    ChartWrapper host;
    RunSizesChartAdapter chart;
    chart.Init(&host);
    chart.SetProperty("MaxSize", 90);
    for (int g = 0; g < 300; ++g) {
        // Every 23rd generation jumps by 6. The highest value, about 65 at g = 299, stays under
        // the MaxSize of 90.
        chart.AddPoint(1, 20 + 40 * (1 - std::exp(-g / 80.0)) + (g % 23 == 0 ? 6 : 0));
        chart.AddPoint(0, 18 + 25 * (1 - std::exp(-g / 90.0)));
        chart.Next();
    }
    ExpectSeriesDrawn(Picture(host, QSize(760, 420), "live-sizes"), host.content(), 150);
}

TEST(ChartPictures, CompanionCharts)
{
    std::mt19937 rng(5);
    const std::vector<double> fitnesses = Fitnesses(500, 110, rng);
    // Sizes are derived from the fitnesses and fall between 12 and 51, inside the limit of 60 set
    // further down: 50.5 gives 368.65, leaves 8.65 after the division by 40 and becomes 20.
    std::vector<std::int32_t> sizes;
    for (double f : fitnesses)
        sizes.push_back(12 + static_cast<std::int32_t>(std::fmod(f * 7.3, 40)));
    const QSize size(420, 300);
    {
        ChartWrapper host;
        RunGeneSizesAdapter chart;
        chart.Init(&host);
        chart.SetMaxValue(15);
        const std::int32_t genes[] = {13, 7, 15, 4, 9};
        chart.ShowGeneSizes(genes);
        ExpectSeriesDrawn(Picture(host, size, "companion-gene-sizes"), host.content(), 500);
    }
    {
        ChartWrapper host;
        RunSizesHistogram chart;
        chart.Init(&host);
        chart.CreateSizesHistogram(sizes);
        ExpectSeriesDrawn(Picture(host, size, "companion-size-histogram"), host.content(), 500);
    }
    {
        ChartWrapper host;
        RunFitnessHistogram chart;
        chart.Init(&host);
        chart.CreateFitnessHistogram(fitnesses);
        ExpectSeriesDrawn(Picture(host, size, "companion-fitness-histogram"), host.content(), 500);
    }
    {
        ChartWrapper host;
        RunChartSizesValues chart;
        chart.Init(&host);
        chart.SetProperty("MaxValue", 60);
        chart.Draw(sizes);
        ExpectSeriesDrawn(Picture(host, size, "companion-all-sizes"), host.content(), 500);
    }
    {
        ChartWrapper host;
        RunChartFitnessValues chart;
        chart.Init(&host);
        chart.SetProperty("MaxValue", 1000.0);
        chart.Draw(fitnesses);
        ExpectSeriesDrawn(Picture(host, size, "companion-all-fitnesses"), host.content(), 500);
    }
}

TEST(ChartPictures, HundredThousandPointLine)
{
    charts::ChartControl control;
    charts::ChartModel& model = control.Content();
    model.AddTitle("100,000 points");
    charts::ChartSeries& s = model.AddSeries("Signal");
    s.Color = QColor(0x46, 0x82, 0xB4);
    s.Reserve(100000);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 0.15);
    // One sine wave takes about 25,000 points, so the line shows roughly four waves under the
    // noise.
    for (int i = 0; i < 100000; ++i)
        s.AddPoint(i, std::sin(i / 4000.0) + noise(rng));
    model.Diagram().X.Title = "Record";
    model.Diagram().Y.Title = "Value";
    const QImage image = control.RenderImage(QSize(1000, 600));
    const QString folder = qEnvironmentVariable("MRVN_CHART_PICTURES");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath("line-100000-points.png"));
    EXPECT_GT(PixelsNear(image, s.Color), 20000);
}
