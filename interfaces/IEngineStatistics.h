#pragma once
#include <span>

// The statistics entry points of the evolution engine, as the numeric helpers
// of the library call them: a block of values in, a figure out. The formulas
// are the engine's. A failure (an empty block, a block the engine cannot take)
// is thrown; the callers decide what a failure means for them.
class IEngineStatistics {
public:
    virtual ~IEngineStatistics() = default;

    virtual void LinearRegression(std::span<const double> x, std::span<const double> y, double& slope,
                                  double& intercept) const = 0;
    virtual double StandardDeviation(std::span<const double> values) const = 0;
    virtual double Average(std::span<const double> values) const = 0;
    virtual double Median(std::span<const double> values) const = 0;
    virtual void CalculateMinMax(std::span<const double> values, double& minimum, double& maximum) const = 0;
};
