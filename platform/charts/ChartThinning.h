#pragma once
#include "platform/charts/ChartModel.h"

#include <QList>
#include <QPointF>
#include <vector>

namespace charts {

// The on-screen copy of a series. With columns > 0 and more than four points
// per column, the points (arguments ascending) are grouped by the pixel
// column their argument falls in over [xMin, xMax], and each group keeps its
// first, lowest, highest and last point in argument order, so the drawn line
// looks the same as the full one. Points outside the range keep only the
// nearest on each side. Otherwise every point is copied.
void ThinPoints(const std::vector<ChartPoint>& points, int columns, double xMin, double xMax, QList<QPointF>& out);

} // namespace charts
