#include "library/charts/RunSizesHistogram.h"

#include "library/foundation/MathHelper.h"

namespace chartsui {

void RunSizesHistogram::CreateSizesHistogram(std::span<const std::int32_t> values)
{
    const std::vector<double> copy(values.begin(), values.end());
    // A failure here keeps the copy text built so far, as the sizes always did.
    DrawHistogram(
        copy, [values] { return foundation::MathHelper::MinMaxLong(values); }, false);
}

void RunSizesHistogram::DrawStored(const ChartTexts::StoredBars& bars)
{
    std::vector<std::int32_t> values;
    for (const QString& text : bars.Values)
        values.push_back(ChartTexts::ToStoredLong(ChartTexts::ParseStored(text)));
    CreateSizesHistogram(values);
}

} // namespace chartsui
