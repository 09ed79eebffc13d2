/*
 * Reduces a series to at most four points per pixel column, plus one on each side of the range, in
 * a single pass over runs of points that share a column.
 */
#include "platform/charts/ChartThinning.h"

#include <algorithm>
#include <cmath>

namespace charts {

void ThinPoints(const std::vector<ChartPoint>& points, int columns, double xMin, double xMax, QList<QPointF>& out)
{
    out.clear();
    const size_t n = points.size();
    // Written as a negation so that a NaN bound also takes the plain copy, as does an empty range,
    // which would divide by zero below.
    if (columns <= 0 || n <= static_cast<size_t>(columns) * 4 || !(xMax > xMin)) {
        out.reserve(static_cast<qsizetype>(n));
        for (const ChartPoint& p : points)
            out.append(QPointF(p.Argument, p.Value));
        return;
    }
    out.reserve(static_cast<qsizetype>(columns) * 4 + 4);
    const double perColumn = columns / (xMax - xMin);
    auto columnOf = [&](double x) {
        const double c = std::floor((x - xMin) * perColumn);
        // The clamp gives all points left of the range column -1 and all far to the right the
        // value of columns, so each side forms one group.
        return c < -1 ? -1.0 : c > columns ? static_cast<double>(columns) : c;
    };
    size_t i = 0;
    while (i < n) {
        const double column = columnOf(points[i].Argument);
        size_t first = i, low = i, high = i, last = i;
        while (last + 1 < n && columnOf(points[last + 1].Argument) == column) {
            ++last;
            if (points[last].Value < points[low].Value)
                low = last;
            if (points[last].Value > points[high].Value)
                high = last;
        }
        // The indices never decrease, so duplicates are neighbours and comparing with the previous
        // one is enough to drop them.
        size_t keep[4] = {first, std::min(low, high), std::max(low, high), last};
        if (column < 0 || column >= columns) { // outside the view: only the ends that join it
            keep[1] = keep[2] = column < 0 ? last : first;
            keep[0] = column < 0 ? last : first;
            keep[3] = keep[0];
        }
        size_t previous = n;
        for (size_t k : keep) {
            if (k != previous)
                out.append(QPointF(points[k].Argument, points[k].Value));
            previous = k;
        }
        i = last + 1;
    }
}

} // namespace charts
