// Times the chart layer on the paths a running evolution uses, offscreen:
//   (a) one generation (three AddPoint and Next) into a live chart holding
//       1,001 points per series, bringing the on-screen series up to date;
//   (b) one repaint of that chart;
//   (c) refilling a companion chart with 1,000 bars and repainting it;
//   (d) building and drawing a 100,000-point line chart at 1000 x 600;
//   (e) a scatter plot of 50,000 records with its regression line and
//       equation, handed to its adapter and drawn at 1000 x 600, and the
//       repaint alone.
// Prints the median and the fastest of several repetitions in milliseconds.
//   bench_charts [repetitions]

#include "library/charts/ChartWrapper.h"
#include "library/charts/RunChartFitnessValues.h"
#include "library/charts/RunChartAdapters.h"
#include "library/charts/RunLiveChart.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/ChartModel.h"
#include "platform/charts/ScatterPlotControl.h"
#include "bench/support/OffscreenDefaults.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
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
    benchruns::UseOffscreenDefaults();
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
    Report(
        "(c) 1,000-bar companion refill + repaint", repetitions,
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

    // (e) a 50,000-point scatter plot with its regression line.
    const int records = 50000;
    std::normal_distribution<double> noise(0, 25);
    std::vector<double> target(records), model(records);
    std::vector<std::int32_t> ids(records);
    for (int i = 0; i < records; ++i) {
        target[i] = 50 + 250.0 * i / records;
        model[i] = 0.8 * target[i] + 30 + noise(rng);
        ids[i] = i + 1;
    }
    Report("(e) 50,000-point scatter + regression: set data + render", std::max(3, repetitions / 3), {}, [&] {
        charts::ScatterPlotControl control;
        chartsui::ScatterPlotRunChart adapter;
        adapter.Init(&control);
        adapter.SetProperty("Results", {});
        adapter.SetData1(records, model, target, ids);
        const QImage image = control.RenderImage(QSize(1000, 600));
        if (image.isNull() || !control.HasRegression())
            std::abort();
    });
    charts::ScatterPlotControl shown;
    chartsui::ScatterPlotRunChart shownAdapter;
    shownAdapter.Init(&shown);
    shownAdapter.SetProperty("Results", {});
    shownAdapter.SetData1(records, model, target, ids);
    QImage scatterImage = shown.RenderImage(QSize(1000, 600));
    Report("(e) 50,000-point scatter + regression: repaint (1000 x 600)", repetitions, {}, [&] {
        QPainter painter(&scatterImage);
        shown.Render(painter, QRectF(QPointF(0, 0), QSizeF(scatterImage.size())));
    });
    return 0;
}
