#pragma once
#include <span>

#include "interfaces/IEngineStatistics.h"

namespace engine {

// The engine's descriptive statistics, as the library's numeric helpers call
// them. Each raises std::invalid_argument for an empty block (and the
// regression for blocks of different lengths or a constant x).
class EngineStatistics final : public IEngineStatistics {
public:
    // Least squares y = slope x + intercept.
    void LinearRegression(std::span<const double> x, std::span<const double> y, double& slope,
                          double& intercept) const override;
    // Sample standard deviation (n - 1); 0 for a single value.
    double StandardDeviation(std::span<const double> values) const override;
    double Average(std::span<const double> values) const override;
    // Middle value, the mean of the two middle ones for an even count.
    double Median(std::span<const double> values) const override;
    void CalculateMinMax(std::span<const double> values, double& minimum, double& maximum) const override;
};

// Statistics of a variable x against the response y: x's minimum, maximum,
// average, median and standard deviation, and the Pearson correlation of x
// and y with its square. The correlation and R-square are -9999 when either
// variable is constant. Raises std::invalid_argument for empty or unequal
// blocks.
struct VariableStatistics {
    double Minimum = 0, Maximum = 0, Average = 0, Median = 0, StandardDeviation = 0;
    double Correlation = -9999, RSquare = -9999;
};
VariableStatistics CalculateVariableStatistics(std::span<const double> x, std::span<const double> y);
// The same without the median (no sort).
VariableStatistics CalculateVariableStatisticsMinimal(std::span<const double> x, std::span<const double> y);

// The same as the library's numeric wrappers call them: a count first, then
// the first value of each block. Each answers 0, or -1 (outputs untouched,
// or -9999 for the figures) when count is below 1 or past an array's end.
long CalculateVariableStatistics(long count, std::span<const double> x, std::span<const double> y, double& minimum,
                                 double& maximum, double& average, double& median, double& standardDeviation,
                                 double& correlation, double& rSquare);
long CalculateVariableStatisticsMinimal(long count, std::span<const double> x, std::span<const double> y,
                                        double& minimum, double& maximum, double& average, double& standardDeviation,
                                        double& correlation, double& rSquare);
long LinearRegression(long count, std::span<const double> x, std::span<const double> y, double& slope,
                      double& intercept);
double Average(long count, std::span<const double> values);
double Median(long count, std::span<const double> values);
double StandardDeviation(long count, std::span<const double> values);
long CalculateMinMax(long count, std::span<const double> values, double& minimum, double& maximum);

} // namespace engine
