#pragma once
// Figures a test works out again beside those of a workbook or a panel:
// Pearson's correlation of two columns, and whether two values computed in
// different orders agree.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace testsupport {

// Pearson's correlation coefficient of x and y (of the same length).
inline double Correl(const std::vector<double>& x, const std::vector<double>& y)
{
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        mx += x[i], my += y[i];
    mx /= double(x.size());
    my /= double(y.size());
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// Equal but for the rounding of a different order of the same operations.
inline bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

} // namespace testsupport
