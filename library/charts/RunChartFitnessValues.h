#pragma once
#include "library/charts/RunCompanionChart.h"

namespace chartsui {

// "All Fitnesses": the fitness of every program, one bar each, on a Y axis
// from 0 to the maximum (the "MaxValue" key or SetMaxValue).
class RunChartFitnessValues final : public RunItemValuesChart {
public:
    RunChartFitnessValues()
        : RunItemValuesChart("RunChartFitnessValues", "RunGeneSizesChart.xml", "RunChartsSizeFitnessPalette.xml",
                             "Program", "Fitness")
    {}
    void Draw(std::span<const double> values);

protected:
    bool NoOutline() const override { return true; }
    bool TakesMaxValueKey() const override { return true; }
    void DrawStored(const ChartTexts::StoredBars& bars) override;
};

} // namespace chartsui
