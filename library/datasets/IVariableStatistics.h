#pragma once
#include <span>

namespace datasets {

// The seven figures of one variable against the response that the column
// statistics show.
struct VariableFigures {
    double Min = 0.0;
    double Max = 0.0;
    double Average = 0.0;
    double Median = 0.0;
    double StandardDeviation = 0.0;
    double Correl = 0.0;
    double RSquare = 0.0;
};

// The engine's statistics of one variable x against the response y over the
// first n elements. A failure is thrown. Called from several threads at
// once (one variable each), so implementations keep no state between calls.
class IVariableStatistics {
public:
    virtual ~IVariableStatistics() = default;
    virtual VariableFigures CalculateVariableStatistics(int n, std::span<const double> x,
                                                        std::span<const double> y) const = 0;
};

} // namespace datasets
