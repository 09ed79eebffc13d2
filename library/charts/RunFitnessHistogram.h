#pragma once
#include "library/charts/RunCompanionChart.h"

namespace chartsui {

// "Fitness Distribution": a histogram of the fitness of every program.
// Keeps no text of its own; FromString bins the values stored by the
// fitness value chart.
class RunFitnessHistogram final : public RunHistogramChart {
public:
    RunFitnessHistogram() : RunHistogramChart("RunFitnessHistogram", "Fitness Histogram") {}
    void CreateFitnessHistogram(std::span<const double> values);

protected:
    void DrawStored(const ChartTexts::StoredBars& bars) override;
};

} // namespace chartsui
