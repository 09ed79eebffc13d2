// Times the chart layer on the paths a running evolution uses, offscreen:
//   (a) one generation (three AddPoint and Next) into a live chart holding
//       1,001 points per series, bringing the on-screen series up to date;
//   (b) one repaint of that chart;
//   (c) refilling a companion chart with 1,000 bars and repainting it;
//   (d) building and drawing a 100,000-point line chart at 1000 x 600.
// Prints the median and the fastest of several repetitions in milliseconds.
//   bench_charts [repetitions]

#include "library/charts/ChartWrapper.h"
#include "library/charts/RunChartFitnessValues.h"
#include "library/charts/RunLiveChart.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/ChartModel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// setup runs before each repetition and is not timed.
void Report(const char* name, int repetitions, const std::function<void()>& setup, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int r = 0; r < repetitions; ++r) {
        if (setup)
            setup();
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-62s median %8.3f ms   fastest %8.3f ms   (%d runs)\n", name, ms[ms.size() / 2], ms.front(),
                repetitions);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("MRVN_BIN_DIR"))
        qputenv("MRVN_BIN_DIR", MRVN_BIN_DIR);
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 31;

    // (a) and (b): the live fitness chart.
    chartsui::ChartWrapper host;
    host.resize(800, 450);
    chartsui::RunDynamicsChart live;
    live.Init(&host);
    live.SetProperty("ProblemCategory", 0);
    live.SetProperty("MaxFitness", 1000.0);
    auto fill = [&] {
        live.Reset();
        for (int g = 0; g < 1000; ++g) {
            live.AddPoint(1, 1000 * (1 - std::exp(-g / 100.0)));
            live.AddPoint(0, 400 * (1 - std::exp(-g / 100.0)) + (g % 7));
            live.AddPoint(2, 0.9 * (1 - std::exp(-g / 100.0)));
            live.Next();
        }
        host.Chart().Synchronise();
    };
    Report("(a) one generation into 1,001 points per series + on-screen", repetitions, fill, [&] {
        live.AddPoint(1, 999.5);
        live.AddPoint(0, 420.25);
        live.AddPoint(2, 0.91);
        live.Next();
        host.Chart().Synchronise();
    });
    QImage screen(host.Chart().size(), QImage::Format_ARGB32_Premultiplied);
    host.Chart().RenderImage(host.Chart().size());
    Report("(b) repaint of that chart (800 x 450)", repetitions, {}, [&] {
        QPainter painter(&screen);
        host.Chart().Render(painter, QRectF(QPointF(0, 0), QSizeF(screen.size())));
    });

    // (c) a companion of 1,000 bars.
    chartsui::ChartWrapper barsHost;
    barsHost.resize(420, 300);
    chartsui::RunChartFitnessValues bars;
    bars.Init(&barsHost);
    bars.SetProperty("MaxValue", 1000.0);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> fitness(0, 1000);
    std::vector<double> values(1000);
    QImage barsImage(barsHost.Chart().size(), QImage::Format_ARGB32_Premultiplied);
    Report("(c) 1,000-bar companion refill + repaint", repetitions,
           [&] {
               for (double& v : values)
                   v = fitness(rng);
           },
           [&] {
               bars.Draw(values);
               QPainter painter(&barsImage);
               barsHost.Chart().Render(painter, QRectF(QPointF(0, 0), QSizeF(barsImage.size())));
           });

    // (d) a large line chart from nothing.
    std::vector<double> signal(100000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(i / 4000.0) + std::sin(i * 0.37) * 0.15;
    Report("(d) build + render 100,000-point line chart (1000 x 600)", std::max(3, repetitions / 3), {}, [&] {
        charts::ChartControl control;
        charts::ChartSeries& s = control.Content().AddSeries("Signal");
        s.Reserve(static_cast<int>(signal.size()));
        for (size_t i = 0; i < signal.size(); ++i)
            s.AddPoint(static_cast<double>(i), signal[i]);
        const QImage image = control.RenderImage(QSize(1000, 600));
        if (image.isNull())
            std::abort();
    });
    return 0;
}
