#pragma once
#include "library/charts/RunCompanionChart.h"

namespace chartsui {

// "Size Distribution": a histogram of the sizes of every program. Keeps no
// text of its own; FromString bins the sizes stored by the size value chart.
class RunSizesHistogram final : public RunHistogramChart {
public:
    RunSizesHistogram() : RunHistogramChart("RunSizesHistogram", "Size Histogram") {}
    void CreateSizesHistogram(std::span<const std::int32_t> values);

protected:
    void DrawStored(const ChartTexts::StoredBars& bars) override;
};

} // namespace chartsui
