#pragma once
#include "library/charts/RunCompanionChart.h"

namespace chartsui {

// "Sub-Program Sizes": the size of each gene of the best program, on a Y axis
// from 0 to the maximum + 1. Its maximum is set through SetMaxValue (the
// "MaxValue" key is not its own) and read back from a stored text.
class RunGeneSizesAdapter final : public RunItemValuesChart {
public:
    RunGeneSizesAdapter()
        : RunItemValuesChart("RunGeneSizesAdapter", "RunGeneSizesChart.xml", "RunGeneSizesChartPalette.xml", "Subtree",
                             "Size")
    {}
    // Failures reach the caller with the bars drawn so far.
    void ShowGeneSizes(std::span<const std::int32_t> sizes);

protected:
    void DrawStored(const ChartTexts::StoredBars& bars) override;
};

} // namespace chartsui
