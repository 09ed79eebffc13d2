#include "library/datacharts/DataHistogramCommon.h"

#include "interfaces/MrvnError.h"

#include <algorithm>
#include <cmath>

namespace datacharts::DataHistogramCommon {

std::vector<double> MakeBinBounds(double min, double max, std::int32_t bins)
{
    if (bins == 0)
        throw MrvnError(11, "DataHistogramCommon", "Division by zero");
    std::vector<double> bounds;
    const double width = (max - min) / static_cast<double>(bins);
    for (std::int32_t i = 1; i <= bins - 1; ++i)
        bounds.push_back(min + i * width);
    return bounds;
}

std::vector<std::int32_t> CountFrequencies(std::span<const double> values, const std::vector<double>& bounds)
{
    if (bounds.empty())
        throw MrvnError(9, "DataHistogramCommon", "Subscript out of range: no bin bounds");
    std::vector<double> sorted;
    sorted.reserve(values.size());
    for (double v : values) {
        if (!std::isnan(v))
            sorted.push_back(v);
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::int32_t> counts(bounds.size() + 1, 0);
    size_t bin = 0;
    for (double v : sorted) {
        while (bin < bounds.size() && v > bounds[bin])
            ++bin;
        ++counts[bin];
    }
    return counts;
}

} // namespace datacharts::DataHistogramCommon
