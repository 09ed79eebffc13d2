#pragma once
#include "IVariableStatistics.h"

class IEngineStatistics;

namespace datasets {

// The variable statistics over the engine's statistics routines (minimum,
// maximum, mean, median and deviation are theirs), with the Pearson
// correlation of x and y and its square. A correlation that is not defined
// (x or y constant) is given as the "undefined" statistic -200 and its
// R-square as -1, as the engine reports undefined figures.
class VariableStatistics final : public IVariableStatistics {
public:
    static constexpr double kUndefinedCorrelation = -200.0;
    static constexpr double kUndefinedRSquare = -1.0;

    // The foundation's routines when none is given. Not owned.
    explicit VariableStatistics(const IEngineStatistics* routines = nullptr);

    VariableFigures CalculateVariableStatistics(int n, std::span<const double> x,
                                                std::span<const double> y) const override;

private:
    const IEngineStatistics& m_routines;
};

} // namespace datasets
