/*
 * Feeds seven run charts as a run would, stores their texts in the run's parameters, restores them
 * into a second set of charts and compares the two. PanelCharts ties each adapter to one host, and
 * the tests read the drawn points back from the hosts. The two histograms have no text of their
 * own and are rebuilt from the texts of the value charts. A parameter key must already be in the
 * run, as Store adds none.
 */
#include "library/charts/RunChartFitnessValues.h"
#include "library/charts/RunChartSizesValues.h"
#include "library/charts/RunFitnessHistogram.h"
#include "library/charts/RunGeneSizesAdapter.h"
#include "library/charts/RunLiveChart.h"
#include "library/charts/RunSizesHistogram.h"

#include "interfaces/RunParameter.h"
#include "library/foundation/FakeRun.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/ScopedUserLocale.h"
#include "platform/charts/ChartModel.h"
#include "platform/core/runfile/keys/Status.h"

#include <gtest/gtest.h>
#include <random>

using namespace chartsui;
namespace keys = runfile::keys;
using foundation::RunHelper;

namespace {

// The charts of one run panel, fed and stored as the panel does it.
struct PanelCharts {
    // The host numbers matter, as the tests look charts up by them: 0 fitness, 1 sizes, 2 genes, 3
    // and 4 the histograms of sizes and fitness, 5 and 6 the values of fitness and sizes.
    PanelCharts()
    {
        fitness.Init(&hosts[0]);
        sizes.Init(&hosts[1]);
        genes.Init(&hosts[2]);
        sizeHistogram.Init(&hosts[3]);
        fitnessHistogram.Init(&hosts[4]);
        fitnessValues.Init(&hosts[5]);
        fitnessValues.SetProperty("MaxValue", 1000.0);
        sizeValues.Init(&hosts[6]);
        sizeValues.SetProperty("MaxValue", 3 * 15);
        fitness.SetProperty("ProblemCategory", 0);
        fitness.SetProperty("MaxFitness", 1000.0);
        // Comes after the category and the largest fitness, so that the reset chart starts with
        // both in place.
        fitness.Reset();
        sizes.SetProperty("MaxSize", 3 * 15);
    }

    void Store(IRun* run)
    {
        RunHelper::SetParam(keys::kRTData, fitness.ToString(), run);
        RunHelper::SetParam(keys::kRTSizes, sizes.ToString(), run);
        RunHelper::SetParam(keys::kSubProgLengths, genes.ToString(), run);
        RunHelper::SetParam(keys::kAllFitnessesChart, fitnessValues.ToString(), run);
        RunHelper::SetParam(keys::kAllSizesChart, sizeValues.ToString(), run);
    }

    // The gene sizes are not restored here; the first test does that itself after setting their
    // largest value.
    void Restore(IRun* run)
    {
        fitness.FromString(RunHelper::GetParam(keys::kRTData, run, 0).toString());
        sizes.FromString(RunHelper::GetParam(keys::kRTSizes, run, 0).toString());
        const QString fitnesses = RunHelper::GetParam(keys::kAllFitnessesChart, run, 0).toString();
        // One stored text feeds both the histogram and the value chart, so the two can't drift
        // apart.
        fitnessHistogram.FromString(fitnesses);
        fitnessValues.FromString(fitnesses);
        const QString programSizes = RunHelper::GetParam(keys::kAllSizesChart, run, 0).toString();
        sizeHistogram.FromString(programSizes);
        sizeValues.FromString(programSizes);
    }

    // Declared ahead of the adapters, which are given pointers to them, so the hosts are built
    // first and destroyed last.
    ChartWrapper hosts[7];
    RunDynamicsChart fitness;
    RunSizesChartAdapter sizes;
    RunGeneSizesAdapter genes;
    RunSizesHistogram sizeHistogram;
    RunFitnessHistogram fitnessHistogram;
    RunChartFitnessValues fitnessValues;
    RunChartSizesValues sizeValues;
};

std::vector<std::pair<double, double>> Points(const ChartWrapper& host, int series)
{
    std::vector<std::pair<double, double>> points;
    for (const charts::ChartPoint& p : host.content().Series(series).Points())
        points.emplace_back(p.Argument, p.Value);
    return points;
}

// The stored texts keep 15 significant digits, as every stored number does.
void ExpectSamePoints(const ChartWrapper& restored, const ChartWrapper& original, int series)
{
    const auto a = Points(restored, series);
    const auto b = Points(original, series);
    // Ends the comparison on unequal counts, since the loop indexes both lists by the length of
    // the first.
    ASSERT_EQ(a.size(), b.size()) << series;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].first, b[i].first) << series << " " << i;
        // The tolerance is relative: a value of 800 may differ by 8e-12, and a value of 0 must
        // come back exactly.
        EXPECT_NEAR(a[i].second, b[i].second, std::abs(b[i].second) * 1e-14) << series << " " << i;
    }
}

} // namespace

TEST(RunChartsStorage, ScriptedRunIsStoredAndRestoredPointForPoint)
{
    FakeRun run;
    for (const char* key :
         {keys::kRTData, keys::kRTSizes, keys::kSubProgLengths, keys::kAllFitnessesChart, keys::kAllSizesChart})
        run.Params.Put(key, QString(), kParamString);

    // With a decimal comma in force through storing and restoring, a number written or read by the
    // user's locale would upset the comparison.
    ScopedUserLocale locale(ScopedUserLocale::CommaDecimal());
    PanelCharts panel;
    // The fixed seed makes the engine give the same sequence each time.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> fitnesses(50);
    std::vector<std::int32_t> programSizes(50);
    for (int generation = 0; generation < 40; ++generation) {
        // Fitness grows with the generation and keeps one decimal: in generation 20 a draw of 0.5
        // gives round(2500) / 10 = 250. The last generation, 39, reaches at most 975, below the
        // charts' 1000.
        for (size_t i = 0; i < fitnesses.size(); ++i) {
            // Early generations have no fit program at all: averages of 0.
            fitnesses[i] = generation < 3 ? 0 : std::round(unit(rng) * 10000 * generation / 40) / 10;
            // Gives sizes from 3 to 42, within the 3 * 15 = 45 set as the largest.
            programSizes[i] = 3 + static_cast<std::int32_t>(unit(rng) * 40);
        }
        const double best = *std::max_element(fitnesses.begin(), fitnesses.end());
        const double average = std::accumulate(fitnesses.begin(), fitnesses.end(), 0.0) / fitnesses.size();
        panel.fitness.AddPoint(1, best);
        panel.fitness.AddPoint(0, average);
        panel.fitness.AddPoint(2, best / 1000);
        panel.fitness.Next();
        // Starting from 0.0 makes the sum a double, so the average of the whole-number sizes keeps
        // its fraction.
        const double averageSize = std::accumulate(programSizes.begin(), programSizes.end(), 0.0) / programSizes.size();
        panel.sizes.AddPoint(1, programSizes[0]);
        panel.sizes.AddPoint(0, averageSize);
        panel.sizes.Next();
        // Integer division takes the largest size, 42, to 14, which stays under the gene limit of
        // 15.
        const std::int32_t geneSizes[] = {programSizes[0] / 3, programSizes[1] / 3, 7};
        panel.genes.SetMaxValue(15);
        panel.genes.ShowGeneSizes(geneSizes);
        panel.fitnessHistogram.CreateFitnessHistogram(fitnesses);
        panel.fitnessValues.Draw(fitnesses);
        panel.sizeHistogram.CreateSizesHistogram(programSizes);
        panel.sizeValues.Draw(programSizes);
    }
    panel.Store(&run);
    EXPECT_TRUE(RunHelper::GetParam(keys::kSubProgLengths, &run).toString().startsWith("<SimpleBarChart "));

    PanelCharts restored;
    restored.fitnessValues.SetProperty("MaxValue", 1000.0);
    restored.Restore(&run);
    for (int series = 0; series < 3; ++series)
        ExpectSamePoints(restored.hosts[0], panel.hosts[0], series);
    for (int series = 0; series < 2; ++series)
        ExpectSamePoints(restored.hosts[1], panel.hosts[1], series);
    EXPECT_EQ(restored.hosts[0].content().Series(0).PointCount(), 40); // the zero averages too
    // Compared without tolerance: fitness values have one decimal and sizes are whole, so 15
    // digits hold them exactly.
    for (int chart = 3; chart <= 6; ++chart)
        EXPECT_EQ(Points(restored.hosts[chart], 0), Points(panel.hosts[chart], 0)) << chart;
    EXPECT_EQ(restored.fitnessHistogram.CopyTable(), panel.fitnessHistogram.CopyTable());
    EXPECT_EQ(restored.hosts[0].content().Series(1).Point(5).ToolTip,
              panel.hosts[0].content().Series(1).Point(5).ToolTip);
    // Stored once more, the texts are the same.
    FakeRun again;
    for (const char* key :
         {keys::kRTData, keys::kRTSizes, keys::kSubProgLengths, keys::kAllFitnessesChart, keys::kAllSizesChart})
        again.Params.Put(key, QString(), kParamString);
    restored.genes.SetMaxValue(15);
    restored.genes.FromString(RunHelper::GetParam(keys::kSubProgLengths, &run).toString());
    // Writing restored charts must give the very same texts, so storing a run repeatedly does not
    // make its numbers drift.
    restored.Store(&again);
    for (const char* key :
         {keys::kRTData, keys::kRTSizes, keys::kSubProgLengths, keys::kAllFitnessesChart, keys::kAllSizesChart})
        EXPECT_EQ(RunHelper::GetParam(key, &again), RunHelper::GetParam(key, &run)) << key;
}

TEST(RunChartsStorage, MissingParametersLeaveLiveChartsAndEmptyCompanions)
{
    FakeRun run; // an older run without the chart keys
    PanelCharts panel;
    panel.fitness.AddPoint(0, 1);
    const double fitnesses[] = {1, 2};
    // Gives the value chart two fitnesses, so that its count of 0 after Restore shows it was
    // emptied, while the fitness chart keeps its one point.
    panel.fitnessValues.Draw(fitnesses);
    panel.Restore(&run);
    EXPECT_EQ(panel.hosts[0].content().Series(0).PointCount(), 1);
    EXPECT_EQ(panel.hosts[5].content().Series(0).PointCount(), 0);
    panel.Store(&run); // the run holds no such keys: nothing is added
    EXPECT_FALSE(RunHelper::HasParam(keys::kRTData, &run));
}
