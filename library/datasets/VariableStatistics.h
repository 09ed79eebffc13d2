#pragma once
#include "IVariableStatistics.h"

namespace datasets {

// The variable statistics of the evolution engine (minimum, maximum, mean,
// median, deviation, and the Pearson correlation of x and y with its
// square). A correlation that is not defined (x or y constant) is given as
// the "undefined" statistic -200 and its R-square as -1, as the panels show
// undefined figures.
class VariableStatistics final : public IVariableStatistics {
public:
    static constexpr double kUndefinedCorrelation = -200.0;
    static constexpr double kUndefinedRSquare = -1.0;

    VariableFigures CalculateVariableStatistics(int n, std::span<const double> x,
                                                std::span<const double> y) const override;
};

} // namespace datasets
