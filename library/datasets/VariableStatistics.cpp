#include "VariableStatistics.h"

#include "ViewErrors.h"

#include "interfaces/IEngineStatistics.h"
#include "library/foundation/MathHelper.h"

#include <cmath>

namespace datasets {

VariableStatistics::VariableStatistics(const IEngineStatistics* routines)
    : m_routines(routines ? *routines : foundation::MathHelper::DefaultStatistics())
{
}

VariableFigures VariableStatistics::CalculateVariableStatistics(int n, std::span<const double> x,
                                                                std::span<const double> y) const
{
    if (n <= 0 || static_cast<std::size_t>(n) > x.size() || static_cast<std::size_t>(n) > y.size())
        ViewErrors::InvalidArgument("VariableStatistics", "CalculateVariableStatistics",
                                    "no values to compute statistics of");
    const auto count = static_cast<std::size_t>(n);
    x = x.first(count);
    y = y.first(count);

    VariableFigures f;
    m_routines.CalculateMinMax(x, f.Min, f.Max);
    f.Average = m_routines.Average(x);
    f.Median = m_routines.Median(x);
    f.StandardDeviation = m_routines.StandardDeviation(x);

    double my = 0.0;
    for (double v : y)
        my += v;
    my /= static_cast<double>(count);
    double sxy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = x[i] - f.Average;
        const double dy = y[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    if (sxx > 0.0 && syy > 0.0) {
        f.Correl = sxy / std::sqrt(sxx * syy);
        f.RSquare = f.Correl * f.Correl;
    } else {
        f.Correl = kUndefinedCorrelation;
        f.RSquare = kUndefinedRSquare;
    }
    return f;
}

} // namespace datasets
