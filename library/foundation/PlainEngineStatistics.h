#pragma once
#include "interfaces/IEngineStatistics.h"

namespace foundation {

// Straightforward statistics used until the engine's own entry points are
// wired in: sample standard deviation (n - 1), the median of an even count is
// the mean of the two middle values, least-squares regression of y on x.
// Every routine throws MrvnError on an empty block.
class PlainEngineStatistics final : public IEngineStatistics {
public:
    void LinearRegression(std::span<const double> x, std::span<const double> y,
                          double& slope, double& intercept) const override;
    double StandardDeviation(std::span<const double> values) const override;
    double Average(std::span<const double> values) const override;
    double Median(std::span<const double> values) const override;
    void CalculateMinMax(std::span<const double> values, double& minimum, double& maximum) const override;
};

} // namespace foundation
