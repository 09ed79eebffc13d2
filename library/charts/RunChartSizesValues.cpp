/*
 * Sizes are widened to double for the base's DrawItems; stored texts are parsed, turned into
 * integers and drawn the same way.
 */
#include "library/charts/RunChartSizesValues.h"

namespace chartsui {

void RunChartSizesValues::Draw(std::span<const std::int32_t> sizes)
{
    DrawItems(std::vector<double>(sizes.begin(), sizes.end()));
}

void RunChartSizesValues::DrawStored(const ChartTexts::StoredBars& bars)
{
    std::vector<std::int32_t> sizes;
    for (const QString& text : bars.Values)
        sizes.push_back(ChartTexts::ToStoredLong(ChartTexts::ParseStored(text)));
    Draw(sizes);
}

} // namespace chartsui
