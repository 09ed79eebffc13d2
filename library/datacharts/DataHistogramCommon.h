#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace datacharts {

// Equal-width binning shared by the histogram charts.
namespace DataHistogramCommon {

// The bins - 1 inner bounds min + i * ((max - min) / bins), i = 1 .. bins - 1,
// ascending. Empty for bins below 2; bins = 0 raises MrvnError 11 (division
// by zero).
std::vector<double> MakeBinBounds(double min, double max, std::int32_t bins);

// counts[0] holds the values <= bounds[0], counts[k] the values above
// bounds[k - 1] and at most bounds[k], the last entry the values above the
// last bound: bounds.size() + 1 counts. A value equal to a bound is counted
// in the bin below it. Values that are not numbers are in no bin. Sorts a
// copy once and walks it with the bounds, so the cost grows with
// values * log(values) + bins rather than values * bins. Raises MrvnError 9
// for an empty bounds list.
std::vector<std::int32_t> CountFrequencies(std::span<const double> values, const std::vector<double>& bounds);

} // namespace DataHistogramCommon
} // namespace datacharts
