/*
 * Computes the basic statistics directly from the values, without keeping any state between calls.
 * Each routine checks for an empty block first, because the mean divides by the count and the
 * selections need at least one element.
 */
#include "PlainEngineStatistics.h"

#include "interfaces/MrvnError.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace foundation {

namespace {

void RequireValues(std::span<const double> values, const char* routine)
{
    if (values.empty())
        throw MrvnError(5, std::string("PlainEngineStatistics::") + routine, "Invalid procedure call or argument");
}

double Mean(std::span<const double> values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

} // namespace

void PlainEngineStatistics::LinearRegression(std::span<const double> x, std::span<const double> y,
                                             double& slope, double& intercept) const
{
    RequireValues(x, "LinearRegression");
    if (y.size() != x.size())
        throw MrvnError(5, "PlainEngineStatistics::LinearRegression", "Invalid procedure call or argument");
    const double mx = Mean(x);
    const double my = Mean(y);
    double sxy = 0.0;
    double sxx = 0.0;
    // Sums the products of the deviations from both means. For x = 1, 2, 3 and y = 2, 4, 6 the
    // means are 2 and 4, sxy is 4 and sxx is 2, which gives slope 2 and intercept 0.
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    // A constant x has no slope; the best line is then the mean of y.
    slope = sxx == 0.0 ? 0.0 : sxy / sxx;
    intercept = my - slope * mx;
}

double PlainEngineStatistics::StandardDeviation(std::span<const double> values) const
{
    RequireValues(values, "StandardDeviation");
    // A single value would divide by n - 1 = 0 below, so its deviation is set to 0.
    if (values.size() < 2)
        return 0.0;
    const double m = Mean(values);
    double ss = 0.0;
    for (double v : values)
        ss += (v - m) * (v - m);
    return std::sqrt(ss / static_cast<double>(values.size() - 1));
}

double PlainEngineStatistics::Average(std::span<const double> values) const
{
    RequireValues(values, "Average");
    return Mean(values);
}

double PlainEngineStatistics::Median(std::span<const double> values) const
{
    RequireValues(values, "Median");
    // Selection instead of a full sort: the data panel asks for the medians of
    // every column of data sets with millions of records.
    std::vector<double> work(values.begin(), values.end());
    const std::size_t mid = work.size() / 2;
    // Puts the element of sorted position mid in its place, with nothing larger before it. That is
    // why the largest of the front part is the lower middle value: 4, 1, 3, 2 gives upper 3, lower
    // 2 and median 2.5.
    std::nth_element(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(mid), work.end());
    const double upper = work[mid];
    if (work.size() % 2)
        return upper;
    const double lower = *std::max_element(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2.0;
}

void PlainEngineStatistics::CalculateMinMax(std::span<const double> values, double& minimum, double& maximum) const
{
    RequireValues(values, "CalculateMinMax");
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    minimum = *lo;
    maximum = *hi;
}

} // namespace foundation
