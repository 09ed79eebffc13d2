// Times the Results panel's two largest charts, offscreen, the way the panel
// draws them:
//   (a) the ROC curve of 500,000 records: the records handed over (those
//       processed, without calculation errors), the engine's curve and area,
//       and the chart drawn at 1000 x 600;
//   (b) the classification tapestry of a 1,000,000-record run: the blocks of
//       the last page (2,000 records, the most a page holds) made from the
//       results and both block panels drawn at 520 x 500 each;
//   (c) for comparison, every record of that run in one block panel;
//   (d) the curve-fitting chart's data of 50,000 records handed over (its
//       series rebuilt, as the window's thread does on each change of the
//       shown records), in each of its three layouts, without drawing.
// Prints the median and the fastest of several repetitions in milliseconds.
//   bench_resultscharts [repetitions]

#include "library/charts/RunChartAdapters.h"
#include "library/results/ResultsCharts.h"
#include "platform/charts/BlockPanel.h"
#include "platform/charts/CurveFittingControl.h"
#include "platform/charts/RocChartControl.h"
#include "bench/support/OffscreenDefaults.h"

#include <QApplication>
#include <QImage>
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
namespace rc = results::ResultsCharts;

void Report(const char* name, int repetitions, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-62s median %8.1f ms   fastest %8.1f ms   (%d runs)\n", name, ms[ms.size() / 2], ms.front(),
                repetitions);
}

// A classifier's results: the model output leans towards the class.
std::vector<results::ResultRecord> Records(long n)
{
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0, 1);
    std::vector<results::ResultRecord> records(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        results::ResultRecord& r = records[std::size_t(i)];
        r.RecordId = std::int32_t(i + 1);
        r.Position = std::int32_t(i);
        r.Target = (i % 3 == 0) ? 1.0 : 0.0;
        r.RawModel = r.Target + noise(random);
        r.Value = r.RawModel >= 0.5 ? 1.0 : 0.0;
    }
    return records;
}

} // namespace

int main(int argc, char* argv[])
{
    benchruns::UseOffscreenDefaults();
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;

    // (a) The ROC curve of 500,000 records.
    {
        const auto records = Records(500000);
        charts::RocChartControl control;
        control.resize(1000, 600);
        chartsui::RocRunChart chart;
        chart.Init(&control);
        chart.SetProperty("HeightPercent", "80");
        Report("(a) ROC curve of 500,000 records: data, engine, drawing", repetitions, [&] {
            const rc::ChartData d = rc::RocData(records, long(records.size()));
            long ones = 0;
            for (double t : d.Y)
                ones += t == 1.0;
            chart.SetProperty("mTargetMaxValue", 1.0);
            chart.SetProperty("mTargetNumberOfOnes", QVariant::fromValue(qlonglong(ones)));
            chart.SetData1(d.Count(), d.X, d.Y, d.Ids);
            chart.SetProperty("ShowMenuWithQuantity", rc::RocQuantityText(long(records.size())));
            const QImage image = control.RenderImage(QSize(1000, 600));
            if (image.isNull() || control.CurvePointCount() != d.Count() + 1)
                std::abort();
        });
    }

    // (b) and (c) The tapestry of a 1,000,000-record run.
    {
        const auto records = Records(1000000);
        charts::BlockPanel negatives, positives;
        negatives.resize(520, 500);
        positives.resize(520, 500);
        Report("(b) tapestry page of a 1,000,000-record run: blocks, drawing", repetitions, [&] {
            const long n = long(records.size());
            const auto page = rc::PageAt(n - rc::kTapestryPageLimit + 1, rc::kTapestryPageLimit, n);
            const rc::Tapestry t = rc::ClassificationTapestry(records, page, 0, 1);
            negatives.SetValues(t.Negatives, t.Ids);
            positives.SetValues(t.Positives, t.Ids);
            negatives.SetShownRange(1, long(t.Ids.size()));
            positives.SetShownRange(1, long(t.Ids.size()));
            if (negatives.RenderImage(negatives.size()).isNull() || positives.RenderImage(positives.size()).isNull())
                std::abort();
        });
        charts::BlockPanel all;
        all.resize(1000, 1000);
        Report("(c) every record of that run in one block panel", std::max(3, repetitions / 2), [&] {
            const auto page = rc::PageAt(1, long(records.size()), long(records.size()));
            const rc::Tapestry t = rc::ClassificationTapestry(records, page, 0, 1);
            all.SetValues(t.Positives, t.Ids);
            all.SetShownRange(1, long(t.Ids.size()));
            if (all.RenderImage(all.size()).isNull())
                std::abort();
        });
    }

    // (d) The curve-fitting chart's series of 50,000 records.
    {
        constexpr int kPoints = 50000;
        const auto records = Records(kPoints);
        std::vector<double> model, target;
        std::vector<std::int32_t> ids;
        for (const auto& r : records) {
            model.push_back(r.RawModel);
            target.push_back(r.Target);
            ids.push_back(r.RecordId);
        }
        const std::pair<const char*, charts::CurveLayout> layouts[] = {
            {"(d) curve fitting of 50,000 records, sequence", charts::CurveLayout::Sequence},
            {"(d) curve fitting of 50,000 records, ordered by model", charts::CurveLayout::ByModel},
            {"(d) curve fitting of 50,000 records, model against target", charts::CurveLayout::TargetModel},
        };
        for (const auto& [name, layout] : layouts) {
            charts::CurveFittingControl chart;
            chart.TemplateLoaded(layout);
            chart.DrawMisclassifications(0.5, 0);
            Report(name, repetitions, [&] {
                chart.SetData(kPoints, model, target, ids, 0, -1);
                if (chart.Content().Series(1).PointCount() != kPoints)
                    std::abort();
            });
        }
    }
    return 0;
}
