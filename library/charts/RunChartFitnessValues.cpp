/*
 * Feeds fresh and stored values alike to the base's DrawItems, which sets the axes and tooltips
 * and empties the chart on failure.
 */
#include "library/charts/RunChartFitnessValues.h"

namespace chartsui {

void RunChartFitnessValues::Draw(std::span<const double> values)
{
    DrawItems(std::vector<double>(values.begin(), values.end()));
}

void RunChartFitnessValues::DrawStored(const ChartTexts::StoredBars& bars)
{
    std::vector<double> values;
    for (const QString& text : bars.Values)
        values.push_back(ChartTexts::ParseStored(text));
    Draw(values);
}

} // namespace chartsui
