/*
 * Draws a run's fitness values as a histogram; values from a stored text are parsed in DrawStored
 * and then take the same path through CreateFitnessHistogram.
 */
#include "library/charts/RunFitnessHistogram.h"

#include "library/foundation/MathHelper.h"

namespace chartsui {

void RunFitnessHistogram::CreateFitnessHistogram(std::span<const double> values)
{
    DrawHistogram(
        values, [values] { return foundation::MathHelper::MinMax(values); }, true);
}

void RunFitnessHistogram::DrawStored(const ChartTexts::StoredBars& bars)
{
    std::vector<double> values;
    for (const QString& text : bars.Values)
        values.push_back(ChartTexts::ParseStored(text));
    CreateFitnessHistogram(values);
}

} // namespace chartsui
