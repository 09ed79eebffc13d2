#pragma once
#include "library/charts/RunCompanionChart.h"

namespace chartsui {

// "All Sizes": the size of every program, one bar each, on a Y axis from 0
// to the maximum set by "MaxValue".
class RunChartSizesValues final : public RunItemValuesChart {
public:
    RunChartSizesValues()
        : RunItemValuesChart("RunChartSizesValues", "RunGeneSizesChart.xml", "RunChartsSizeFitnessPalette.xml",
                             "Program", "Size")
    {}
    void Draw(std::span<const std::int32_t> sizes);

protected:
    bool NoOutline() const override { return true; }
    bool TakesMaxValueKey() const override { return true; }
    void DrawStored(const ChartTexts::StoredBars& bars) override;
};

} // namespace chartsui
