/*
 * Computes descriptive statistics, the correlation of two columns and a least-squares line over
 * blocks of doubles. The work sits in the EngineStatistics methods, which throw
 * std::invalid_argument on an empty block, and Compute combines them for the two-column summaries.
 * The overloads that take a count form a second layer: they check the count against the spans, cut
 * the spans to it and answer a code or a marker value where the methods would throw. Each call
 * works from its arguments alone, so no order of calls is needed.
 */
#include "platform/engine/EngineStatistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

// Guards the divisions by the size and the reads through iterators below, which have no meaning on
// an empty block.
void RequireValues(std::span<const double> v)
{
    if (v.empty())
        throw std::invalid_argument("no values");
}

// Once x has values and the lengths match, y has values too, so Average(y) cannot throw. For x =
// {1, 2, 3} and y = {2, 4, 6} the averages are 2 and 4, sxy = 4, sxx = 2 and syy = 8, giving 4 /
// sqrt(16) = 1.
VariableStatistics Compute(std::span<const double> x, std::span<const double> y, bool withMedian)
{
    RequireValues(x);
    if (x.size() != y.size())
        throw std::invalid_argument("blocks of different lengths");
    const EngineStatistics s;
    VariableStatistics v;
    s.CalculateMinMax(x, v.Minimum, v.Maximum);
    v.Average = s.Average(x);
    v.StandardDeviation = s.StandardDeviation(x);
    if (withMedian)
        v.Median = s.Median(x);
    const double my = s.Average(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - v.Average) * (y[i] - my);
        sxx += (x[i] - v.Average) * (x[i] - v.Average);
        syy += (y[i] - my) * (y[i] - my);
    }
    // A constant column has no spread to divide by; Correlation and RSquare then keep the values
    // VariableStatistics starts with.
    if (sxx > 0 && syy > 0) {
        // Rounding can carry the quotient slightly beyond 1 in size, so it is clamped before it is
        // squared.
        v.Correlation = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
        v.RSquare = v.Correlation * v.Correlation;
    }
    return v;
}

} // namespace

void EngineStatistics::LinearRegression(std::span<const double> x, std::span<const double> y, double& slope,
                                        double& intercept) const
{
    RequireValues(x);
    if (x.size() != y.size())
        throw std::invalid_argument("blocks of different lengths");
    const double mx = Average(x), my = Average(y);
    double sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    // Written as a negation so that a NaN sum is refused along with zero. The throw comes before
    // slope and intercept are assigned.
    if (!(sxx > 0))
        throw std::invalid_argument("constant x");
    // For x = {1, 2, 3} and y = {3, 5, 7}: 4 / 2 gives slope 2, and 5 - 2 * 2 gives intercept 1.
    slope = sxy / sxx;
    intercept = my - slope * mx;
}

double EngineStatistics::StandardDeviation(std::span<const double> values) const
{
    RequireValues(values);
    // The divisor below is n - 1, which would be zero for a single value.
    if (values.size() == 1)
        return 0.0;
    const double m = Average(values);
    double ss = 0;
    for (double v : values)
        ss += (v - m) * (v - m);
    // Sample deviation: {2, 4, 6} has squares summing to 8, and sqrt(8 / 2) = 2.
    return std::sqrt(ss / static_cast<double>(values.size() - 1));
}

double EngineStatistics::Average(std::span<const double> values) const
{
    RequireValues(values);
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double EngineStatistics::Median(std::span<const double> values) const
{
    RequireValues(values);
    // Selection instead of a full sort: the data panel asks for the medians
    // of every column of data sets with millions of records.
    std::vector<double> s(values.begin(), values.end());
    const std::size_t mid = s.size() / 2;
    // Afterwards s[mid] holds what a full sort would put there, and nothing before it is greater.
    // The reordering is why a copy is used.
    std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(mid), s.end());
    const double upper = s[mid];
    if (s.size() % 2)
        return upper;
    // With an even count the lower middle value is the largest of the front half: {7, 1, 5, 3}
    // gives upper 5, lower 3 and median 4.
    const double lower = *std::max_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2;
}

void EngineStatistics::CalculateMinMax(std::span<const double> values, double& minimum, double& maximum) const
{
    RequireValues(values);
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    minimum = *lo;
    maximum = *hi;
}

VariableStatistics CalculateVariableStatistics(std::span<const double> x, std::span<const double> y)
{
    return Compute(x, y, true);
}

VariableStatistics CalculateVariableStatisticsMinimal(std::span<const double> x, std::span<const double> y)
{
    return Compute(x, y, false);
}

namespace {

// The count may be shorter than the span, but zero is refused, which keeps RequireValues from
// throwing in the callers.
bool Block(long count, std::span<const double> v) { return count >= 1 && static_cast<std::size_t>(count) <= v.size(); }

} // namespace

long CalculateVariableStatistics(long count, std::span<const double> x, std::span<const double> y, double& minimum,
                                 double& maximum, double& average, double& median, double& standardDeviation,
                                 double& correlation, double& rSquare)
{
    // A refused count returns before any output is written.
    if (!Block(count, x) || !Block(count, y))
        return -1;
    const VariableStatistics v = Compute(x.first(count), y.first(count), true);
    minimum = v.Minimum;
    maximum = v.Maximum;
    average = v.Average;
    median = v.Median;
    standardDeviation = v.StandardDeviation;
    correlation = v.Correlation;
    rSquare = v.RSquare;
    return 0;
}

long CalculateVariableStatisticsMinimal(long count, std::span<const double> x, std::span<const double> y,
                                        double& minimum, double& maximum, double& average, double& standardDeviation,
                                        double& correlation, double& rSquare)
{
    if (!Block(count, x) || !Block(count, y))
        return -1;
    // Skipping the median saves the copy of x and the selection on it.
    const VariableStatistics v = Compute(x.first(count), y.first(count), false);
    minimum = v.Minimum;
    maximum = v.Maximum;
    average = v.Average;
    standardDeviation = v.StandardDeviation;
    correlation = v.Correlation;
    rSquare = v.RSquare;
    return 0;
}

long LinearRegression(long count, std::span<const double> x, std::span<const double> y, double& slope,
                      double& intercept)
{
    if (!Block(count, x) || !Block(count, y))
        return -1;
    // A constant x passes the count checks but still throws in the method, so it is turned into
    // the same -1.
    try {
        EngineStatistics().LinearRegression(x.first(count), y.first(count), slope, intercept);
        return 0;
    } catch (const std::invalid_argument&) {
        return -1;
    }
}

double Average(long count, std::span<const double> values)
{
    // The return value carries the statistic itself, so a refused count is answered with -9999.0
    // instead of a code.
    return Block(count, values) ? EngineStatistics().Average(values.first(count)) : -9999.0;
}

double Median(long count, std::span<const double> values)
{
    return Block(count, values) ? EngineStatistics().Median(values.first(count)) : -9999.0;
}

double StandardDeviation(long count, std::span<const double> values)
{
    return Block(count, values) ? EngineStatistics().StandardDeviation(values.first(count)) : -9999.0;
}

long CalculateMinMax(long count, std::span<const double> values, double& minimum, double& maximum)
{
    if (!Block(count, values))
        return -1;
    EngineStatistics().CalculateMinMax(values.first(count), minimum, maximum);
    return 0;
}

} // namespace engine
