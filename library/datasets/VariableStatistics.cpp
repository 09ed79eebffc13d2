/*
 * Has the engine compute the figures over the first n elements of both columns and copies them
 * over, replacing its mark for an undefined correlation.
 */
#include "VariableStatistics.h"

#include "ViewErrors.h"

#include "platform/engine/EngineStatistics.h"

namespace datasets {

VariableFigures VariableStatistics::CalculateVariableStatistics(int n, std::span<const double> x,
                                                                std::span<const double> y) const
{
    // The sign is tested before the casts, since a negative n would become a huge size;
    // first(count) needs a count within each span.
    if (n <= 0 || static_cast<std::size_t>(n) > x.size() || static_cast<std::size_t>(n) > y.size())
        ViewErrors::InvalidArgument("VariableStatistics", "CalculateVariableStatistics",
                                    "no values to compute statistics of");
    const auto count = static_cast<std::size_t>(n);
    const engine::VariableStatistics v = engine::CalculateVariableStatistics(x.first(count), y.first(count));
    VariableFigures f;
    f.Min = v.Minimum;
    f.Max = v.Maximum;
    f.Average = v.Average;
    f.Median = v.Median;
    f.StandardDeviation = v.StandardDeviation;
    // The engine marks a correlation of a constant variable with -9999; the
    // panels show the undefined statistic.
    const bool defined = v.Correlation != -9999;
    f.Correl = defined ? v.Correlation : kUndefinedCorrelation;
    // R-square follows the correlation's mark, not its own value: a correlation of -9999 gives
    // -200 and -1 whatever RSquare holds.
    f.RSquare = defined ? v.RSquare : kUndefinedRSquare;
    return f;
}

} // namespace datasets
