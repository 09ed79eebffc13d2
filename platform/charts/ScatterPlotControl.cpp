/*
 * Plots one point per record and fits the least-squares line of y on x to the points drawn. The
 * setters for data, shown range and axis assignment store their value and call Rebuild, which
 * refills both series and the regression figures in one pass. EquationText and RegressionText read
 * those figures, while DataText goes back to the stored arrays. The reference line and the
 * equation box are not series: PaintExtras paints them, so their switches need only a repaint of
 * the overlay.
 */
#include "platform/charts/ScatterPlotControl.h"

#include "platform/charts/ModelChartText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace charts {

namespace {
constexpr int kPoints = 0;
constexpr int kLine = 1;
} // namespace

ScatterPlotControl::ScatterPlotControl(QWidget* parent) : ChartControl(parent) { EnsureLayout(); }

void ScatterPlotControl::EnsureLayout()
{
    ChartModel& model = Content();
    // A loaded template may hold fewer series, and the fixed indices used throughout need both to
    // exist. Rebuild calls this too, before it touches them.
    while (model.SeriesCount() < 2)
        model.AddSeries();
    ChartSeries& points = model.Series(kPoints);
    points.Kind = SeriesKind::Points;
    // A name or valid colour from a template is kept; kind, marker size and the line's name are
    // set regardless.
    if (points.Name.isEmpty())
        points.Name = QStringLiteral("Records");
    points.MarkerSize = 5;
    if (!points.Color.isValid())
        points.Color = QColor(0x46, 0x82, 0xB4);
    ChartSeries& line = model.Series(kLine);
    line.Kind = SeriesKind::Line;
    line.Name = QStringLiteral("Regression");
    line.ShowInLegend = false;
    line.Visible = m_lineVisible;
    // A line in the colour of the points would be lost in the cloud, so it gets its own.
    if (!line.Color.isValid() || line.Color == points.Color)
        line.Color = QColor(0xDC, 0x14, 0x3C);
    model.Touch();
}

void ScatterPlotControl::TemplateLoaded() { EnsureLayout(); }

void ScatterPlotControl::SetModelOnX(bool modelOnX)
{
    if (m_modelOnX == modelOnX)
        return;
    // The fit is of y on x, so exchanging the axes gives a different line and not just a mirrored
    // one; everything is computed again.
    m_modelOnX = modelOnX;
    Rebuild();
}

void ScatterPlotControl::SetRegressionLineVisible(bool visible)
{
    m_lineVisible = visible;
    Content().Series(kLine).Visible = visible;
    Content().Touch();
}

void ScatterPlotControl::SetRegressionEquationVisible(bool visible)
{
    m_equationVisible = visible;
    UpdateOverlay();
}

void ScatterPlotControl::SetLabelsVisible(bool visible)
{
    Content().Series(kPoints).LabelsVisible = visible;
    Content().Touch();
}

bool ScatterPlotControl::LabelsVisible() const { return Content().Series(kPoints).LabelsVisible; }

void ScatterPlotControl::SetReferenceLineVisible(bool visible)
{
    m_referenceVisible = visible;
    UpdateOverlay();
}

void ScatterPlotControl::SetFirstShown(long position)
{
    m_first = position;
    Rebuild();
}

void ScatterPlotControl::SetLastShown(long position)
{
    m_last = position;
    Rebuild();
}

void ScatterPlotControl::SetData(std::int32_t count, std::span<const double> model, std::span<const double> second,
                                 std::span<const std::int32_t> recordIds)
{
    // Must come before the copies below, which take count elements from each array without a
    // further check.
    ModelChartText::CheckCount("ScatterPlot", count, model, second, recordIds);
    const auto n = static_cast<size_t>(count);
    m_model.assign(model.begin(), model.begin() + n);
    m_second.assign(second.begin(), second.begin() + n);
    m_ids.assign(recordIds.begin(), recordIds.begin() + n);
    Rebuild();
}

void ScatterPlotControl::Clear()
{
    m_model.clear();
    m_second.clear();
    m_ids.clear();
    Rebuild();
}

void ScatterPlotControl::Dispose(bool) { Clear(); }

void ScatterPlotControl::Rebuild()
{
    EnsureLayout();
    const int count = static_cast<int>(m_model.size());
    // Turns positions counted from 1 into a half-open range from 0. First 3 and last 5 of 10
    // records give 2 and 5, so indices 2, 3 and 4 are shown; a first of 0 is clamped to the start.
    m_shownFirst = std::clamp(static_cast<int>(m_first) - 1, 0, count);
    // The lower bound is the first index, so a last position before the first gives an empty range
    // and never a negative count.
    m_shownLast = m_last <= 0 ? count : std::clamp(static_cast<int>(m_last), m_shownFirst, count);
    ChartModel& content = Content();
    ChartSeries& points = content.Series(kPoints);
    points.RemoveAllPoints();
    points.Reserve(m_shownLast - m_shownFirst);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    double xMin = 0, xMax = 0;
    int n = 0;
    for (int i = m_shownFirst; i < m_shownLast; ++i) {
        const double x = m_modelOnX ? m_model[i] : m_second[i];
        const double y = m_modelOnX ? m_second[i] : m_model[i];
        // A single NaN or infinity would spoil all the sums. The record stays within the shown
        // range, so ShownCount and DataText still include it.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        points.AddPoint(x, y, QString::number(m_ids[i]));
        xMin = n ? std::min(xMin, x) : x;
        xMax = n ? std::max(xMax, x) : x;
        ++n;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    // These are n squared times the variances. For x = 1, 2, 3 it is 3 * 14 - 36 = 6; equal x
    // values give 0, for which no line of y on x exists.
    const double vx = n * sxx - sx * sx;
    const double vy = n * syy - sy * sy;
    m_hasRegression = n >= 2 && vx > 0;
    ChartSeries& line = content.Series(kLine);
    line.RemoveAllPoints();
    if (m_hasRegression) {
        // For (1, 2), (2, 4), (3, 6) the slope is (3 * 28 - 6 * 12) / 6 = 2 and the intercept (12
        // - 2 * 6) / 3 = 0.
        m_slope = (n * sxy - sx * sy) / vx;
        m_intercept = (sy - m_slope * sx) / n;
        // With no spread of y the quotient would divide by zero; the line is then flat through all
        // the points, which counts as a full fit.
        m_rSquare = vy > 0 ? std::pow(n * sxy - sx * sy, 2) / (vx * vy) : 1.0;
        // Two points at the ends of the drawn x values are enough for a straight line, and it does
        // not run beyond the data.
        line.AddPoint(xMin, m_intercept + m_slope * xMin);
        line.AddPoint(xMax, m_intercept + m_slope * xMax);
    } else {
        m_slope = m_intercept = m_rSquare = 0;
    }
    content.Touch();
}

QString ScatterPlotControl::EquationText() const
{
    using ModelChartText::LabelNumber;
    if (!m_hasRegression)
        return QStringLiteral("y = UNDEFINED\r\nRS = UNDEFINED");
    const QString b = LabelNumber(m_intercept);
    // A negative intercept goes in brackets after the fixed plus sign: slope 2 and intercept -3
    // read "y = 2x + (-3)".
    const QString first = QStringLiteral("y = ") + LabelNumber(m_slope) + QStringLiteral("x + ")
                          + (m_intercept < 0 ? QStringLiteral("(") + b + QStringLiteral(")") : b);
    return first + QStringLiteral("\r\nRS = ") + LabelNumber(m_rSquare);
}

QString ScatterPlotControl::DataText() const
{
    using ModelChartText::UserNumber;
    QStringList lines{m_copyHeader};
    // The columns keep the order id, model, second value whichever of them is on X, so the copy
    // header need not follow SetModelOnX.
    for (int i = m_shownFirst; i < m_shownLast; ++i)
        lines << QString::number(m_ids[i]) + QLatin1Char('\t') + UserNumber(m_model[i]) + QLatin1Char('\t')
                     + UserNumber(m_second[i]);
    return ModelChartText::JoinLines(lines);
}

QString ScatterPlotControl::RegressionText() const
{
    using ModelChartText::UserNumber;
    const QString slope = m_hasRegression ? UserNumber(m_slope) : QStringLiteral("UNDEFINED");
    const QString intercept = m_hasRegression ? UserNumber(m_intercept) : QStringLiteral("UNDEFINED");
    return QStringLiteral("Slope\tIntercept\r\n") + slope + QLatin1Char('\t') + intercept;
}

bool ScatterPlotControl::CopyData() { return ModelChartText::PutOnClipboard(DataText()); }

void ScatterPlotControl::PaintExtras(QPainter& painter, const QRectF& plot)
{
    // The line y = x is taken over the X range alone and may leave the Y range; the clip cuts it
    // at the plot's edge.
    painter.setClipRect(plot);
    if (m_referenceVisible) {
        const QPointF range = ShownRange(AxisId::X);
        const double a = range.x(), b = range.y();
        const QPointF p0 = m_modelOnX ? MapToPlot(a, 0) : MapToPlot(a, a);
        const QPointF p1 = m_modelOnX ? MapToPlot(b, 0) : MapToPlot(b, b);
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        painter.drawLine(p0, p1);
    }
    if (!m_equationVisible || ShownCount() == 0)
        return;
    const QStringList lines = EquationText().split(QStringLiteral("\r\n"));
    const QFontMetricsF metrics(painter.font());
    double width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The box fits the widest line, with 6 pixels on either side and 4 above and below the text;
    // the drawing below uses the same offsets.
    const QRectF box(plot.left() + 8, plot.top() + 8, width + 12, metrics.height() * lines.size() + 8);
    painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRect(box);
    painter.setPen(Content().TextColor());
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(box.left() + 6, box.top() + 4 + metrics.ascent() + i * metrics.height()), lines[i]);
}

} // namespace charts
