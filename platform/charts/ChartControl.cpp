/*
 * Draws a chart model with Qt Charts and keeps the picture in step with it. A change in the model,
 * a resize or a new plot width starts a single-shot timer; when it fires, the chart joins a queue
 * shared by the charts of the program, and Synchronise brings one of them up to date per turn of
 * the event loop. Synchronise settles the axis ranges first, because the points copied into the Qt
 * series and everything the overlay item draws depend on them. Bars and point clouds have no Qt
 * series: ChartOverlay paints them from the model, using MapToPlot. Printing and copying call
 * Synchronise directly, so they do not wait for the timer.
 */
#include "platform/charts/ChartControl.h"

#include <QGraphicsTextItem>
#include "platform/automation/NumberText.h"
#include "platform/controls/MouseCodes.h"

#include "platform/charts/ChartThinning.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScatterSeries>
#include <QSplineSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <numeric>
#include <deque>
#include <utility>
#include <cmath>

namespace charts {

namespace {

// The next update waits at least this many times what the last one cost,
// and never longer than the cap.
constexpr double kCostFactor = 4;
// Also the upper limit of what SetFrameInterval accepts.
constexpr int kLongestFrameMs = 250;

// A chart view that measures its paints.
class TimedChartView final : public QChartView {
public:
    TimedChartView(QChart* chart, QWidget* parent, double& costMs) : QChartView(chart, parent), m_costMs(costMs) {}

protected:
    // The overlay is an item of the same scene, so the time taken here covers the bars, point
    // clouds and labels it paints as well as the Qt series.
    void paintEvent(QPaintEvent* event) override
    {
        QElapsedTimer t;
        t.start();
        QChartView::paintEvent(event);
        // Milliseconds with their fraction: 2,500,000 ns is stored as 2.5.
        m_costMs = t.nsecsElapsed() / 1e6;
    }

private:
    // Refers to ChartControl's m_paintCostMs, which NextFrameWait reads.
    double& m_costMs;
};

// Widens [lo, hi] outward to whole steps; a flat range gets some room.
void NiceBounds(double& lo, double& hi)
{
    // An infinite or NaN bound would pass through the arithmetic below and reach the axis, so 0 to
    // 1 stands in for it.
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
        return;
    }
    // A flat range at 50 becomes 45 to 55 and one at 0 becomes -1 to 1; without this the span
    // given to NiceStep would be 0.
    if (lo == hi) {
        const double room = lo == 0 ? 1 : std::abs(lo) * 0.1;
        lo -= room;
        hi += room;
    }
    const double step = NiceStep(hi - lo, 5);
    // With a step of 20, a range of 3 to 97 becomes 0 to 100. The 1e-9 absorbs rounding: 0.3 / 0.1
    // comes out just under 3, and a bare floor would add an empty step below the data.
    lo = std::floor(lo / step + 1e-9) * step;
    hi = std::ceil(hi / step - 1e-9) * step;
}

// Builds the printf-like format of an axis's labels; a precision of 2 gives "%.2f". WidestLabel
// takes the decimals and the trailing percent sign back out of this text, so a change of its form
// has to be made there too.
QString LabelFormatText(LabelFormat format, int precision, double step)
{
    switch (format) {
    case LabelFormat::Scientific: return QStringLiteral("%.2e");
    case LabelFormat::Fixed: return QStringLiteral("%.%1f").arg(std::clamp(precision, 0, 10));
    case LabelFormat::Percent: return QStringLiteral("%.%1f%").arg(std::clamp(precision, 0, 10));
    case LabelFormat::General: break;
    }
    // As many decimals as the step needs: a step of 0.02 has a logarithm of about -1.7, whose
    // floor is -2, so 2 decimals; a step of 20 gives -1, clamped to 0. The 1e-9 keeps an exact
    // power of ten from slipping to the next lower whole number.
    const int decimals = step > 0 ? std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 10) : 0;
    return QStringLiteral("%.%1f").arg(decimals);
}

// Puts a range and its style on one axis. The scale multiplies the bounds for display: with 100, a
// range of 0.2 to 0.8 is labelled from 20 to 80. Interval, range and format are set only when they
// differ from what the axis already has.
void ApplyAxis(QValueAxis* axis, const ChartAxis& style, double lo, double hi, double scale, bool titles,
               const QColor& text, const QColor& grid, const QString& dockedTitle = {}, int ticks = 5)
{
    const double a = lo * scale;
    const double b = hi * scale;
    const double step = NiceStep(b - a, ticks);
    // The interval first: a wide range under the old, fine interval would
    // lay out thousands of ticks for nothing.
    axis->setTickType(QValueAxis::TicksDynamic);
    if (axis->tickInterval() != step)
        axis->setTickInterval(step);
    // Ticks are counted from the first multiple of the step at or above the lower bound: a bound
    // of 3 with a step of 5 puts the anchor at 5. WidestLabel starts from the same anchor.
    axis->setTickAnchor(std::ceil(a / step - 1e-9) * step);
    if (axis->min() != a || axis->max() != b)
        axis->setRange(a, b);
    const QString format = LabelFormatText(style.Format, style.Precision, step);
    if (axis->labelFormat() != format)
        axis->setLabelFormat(format);
    axis->setGridLineVisible(style.GridLines);
    axis->setMinorGridLineVisible(false);
    // A docked title replaces the axis's own, even when the style hides the axis title. It is
    // escaped so that characters such as "<" appear as written.
    if (!dockedTitle.isEmpty()) {
        axis->setTitleText(dockedTitle.toHtmlEscaped());
        axis->setTitleVisible(titles);
    } else {
        axis->setTitleText(style.Title);
        axis->setTitleVisible(titles && style.TitleVisible && !style.Title.isEmpty());
    }
    axis->setLabelsColor(text);
    axis->setTitleBrush(text);
    axis->setGridLineColor(grid);
    axis->setVisible(style.Visible);
}

// The caller owns the new series until it is added to a chart. Painted kinds are not passed in by
// RebuildSeries; they would fall to the default and become a line.
QXYSeries* MakeSeries(SeriesKind kind)
{
    switch (kind) {
    case SeriesKind::Spline: return new QSplineSeries;
    case SeriesKind::Scatter: return new QScatterSeries;
    default: return new QLineSeries;
    }
}

// True for the kinds that ChartOverlay draws itself. For these, m_onScreen holds a null pointer,
// so code that walks it must test for null.
bool Painted(SeriesKind kind) { return kind == SeriesKind::Bar || kind == SeriesKind::Points; }

// The border of a series' bars: its own outline colour, else a darker shade
// of the fill.
QColor BarOutlineColour(const ChartSeries& series, const QColor& fill)
{
    return series.BarOutlineColor.isValid() ? series.BarOutlineColor : fill.darker(140);
}

// One marker drawn once, blitted for every point of a painted cloud.
QPixmap MakeMarker(MarkerShape shape, const QColor& colour, double size)
{
    // One pixel is left free around the shape for its smoothed edge: a size of 7 gives a pixmap of
    // 9 by 9 with the shape in a box of 7 by 7. Tiny sizes still get 3 pixels.
    const int side = std::max(3, static_cast<int>(std::ceil(size)) + 2);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, side - 2, side - 2);
    const QPointF c = box.center();
    const double r = box.width() / 2;
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    switch (shape) {
    // The half pixel taken off each side keeps the one-pixel outline inside the box.
    case MarkerShape::Circle: p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5)); break;
    case MarkerShape::Square: p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5)); break;
    case MarkerShape::Ring:
        // The band of a ring grows with the marker, a third of the radius but at least one pixel,
        // and is drawn in the plain colour instead of the darker outline.
        p.setPen(QPen(colour, std::max(1.0, r / 3)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
        break;
    case MarkerShape::Diamond: {
        const QPointF d[4] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
        p.drawPolygon(d, 4);
        break;
    }
    case MarkerShape::Star: {
        QPointF star[10];
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, starting straight up; even ones lie at the full
            // radius and odd ones at 0.45 of it, which makes five points.
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double radius = i % 2 ? r * 0.45 : r;
            star[i] = QPointF(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
        }
        p.drawPolygon(star, 10);
        break;
    }
    }
    return pixmap;
}

// Holds the inputs that decide how a marker looks. PaintPoints redraws a series' pixmap when one
// of them changes, so a new input to MakeMarker belongs here too.
struct MarkerKey {
    MarkerShape Shape = MarkerShape::Circle;
    QRgb Colour = 0;
    double Size = 0;
    bool operator==(const MarkerKey&) const = default;
};

} // namespace

// Bars, their value labels and constant lines, drawn in one pass over the
// plot area, above the Qt Charts series.
class ChartOverlay final : public QGraphicsItem {
public:
    explicit ChartOverlay(ChartControl* control) : m_control(control)
    {
        // Without this the item gets no hover events, and hoverMoveEvent could not show the tool
        // tips of painted series.
        setAcceptHoverEvents(true);
        setZValue(10);
    }

    // boundingRect is computed from the chart's plot area, so the scene has to be told when that
    // moves; otherwise it would go on using the rectangle it knew.
    void PlotAreaChanged() { prepareGeometryChange(); }

    // Below the plot too, where the X axis names stand.
    QRectF boundingRect() const override { return m_control->m_chart->plotArea().adjusted(-1, -1, 1, 40); }

    // Paints in layers: first, clipped to the plot, the bars and point clouds in model order and
    // the constant lines over them; then, without the clip, the category names, the extras and the
    // legend box.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const ChartModel& model = m_control->m_model;
        const QRectF plot = m_control->m_chart->plotArea();
        painter->save();
        painter->setClipRect(plot);
        for (int s = 0; s < model.SeriesCount(); ++s) {
            const ChartSeries& series = model.Series(s);
            if (!Painted(series.Kind) || !series.Visible)
                continue;
            // The fallback colour is repeated in PaintLegend; the two must agree or a swatch would
            // not match its series.
            const QColor colour = series.Color.isValid() ? series.Color : QColor(0x46, 0x82, 0xB4);
            if (series.Kind == SeriesKind::Points) {
                PaintPoints(*painter, s, series, colour, plot);
                continue;
            }
            // The vector is a member so that its memory is kept from one paint to the next.
            m_rects.clear();
            m_rects.reserve(series.PointCount());
            const double half = series.BarWidth / 2;
            const double xFirst = m_control->m_x0, xLast = m_control->m_x1;
            for (const ChartPoint& p : series.Points()) {
                // Skips bars wholly to the left or right of the shown range. With a width of 0.8,
                // a bar at 5 covers 4.6 to 5.4 and is kept while part of that is in range.
                if (p.Argument + half < xFirst || p.Argument - half > xLast)
                    continue;
                const QPointF a = m_control->MapToPlot(p.Argument - half, 0, series.SecondaryAxis);
                const QPointF b = m_control->MapToPlot(p.Argument + half, p.Value, series.SecondaryAxis);
                // Corner a lies on zero and b on the value, so for a negative value b is the lower
                // one; normalized puts the corners in order.
                QRectF r = QRectF(a, b).normalized();
                // A bar from 10.4 to 10.7 becomes the pixel column from 10 to 11.
                if (r.width() < 1) { // keep every bar visible when many share a pixel
                    r.setLeft(std::floor(r.left()));
                    r.setWidth(1);
                }
                m_rects.push_back(r);
            }
            // A pen of width 0 is cosmetic in Qt: it stays one pixel wide whatever the painter's
            // scale, so outlines do not thicken in print.
            painter->setPen(series.BarOutline ? QPen(BarOutlineColour(series, colour), 0) : QPen(Qt::NoPen));
            painter->setBrush(colour);
            painter->drawRects(m_rects.data(), static_cast<int>(m_rects.size()));
            if (series.LabelsVisible) {
                painter->setPen(model.TextColor());
                const QFontMetrics metrics(painter->font());
                for (const ChartPoint& p : series.Points()) {
                    const QString text = p.Label.isEmpty() ? automation::NumberText::FormatUserDigits(p.Value, 6) : p.Label;
                    const QPointF top = m_control->MapToPlot(p.Argument, p.Value, series.SecondaryAxis);
                    // Drops labels whose point lies below the plot; those beyond the other edges
                    // are cut by the clip.
                    if (!plot.contains(top) && top.y() > plot.bottom())
                        continue;
                    painter->drawText(QPointF(top.x() - metrics.horizontalAdvance(text) / 2.0, top.y() - 3), text);
                }
            }
        }
        for (const ConstantLine& line : model.Diagram().Y.ConstantLines) {
            if (!line.Visible)
                continue;
            // Constant lines are measured on the primary Y axis. The X given here does not matter,
            // since the height alone is used.
            const double y = m_control->MapToPlot(m_control->m_x0, line.Value, false).y();
            painter->setPen(QPen(line.Color, 1, Qt::DashLine));
            painter->drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            if (!line.Text.isEmpty()) {
                // Over the line, or under it when the line runs along the
                // plot's top; on a veil of the background so that a dense
                // series under it leaves it readable.
                const QFontMetricsF metrics(painter->font());
                // With an ascent of 12 and the plot's top at 20, a line at 30 would need its text
                // to start at 15, so the baseline moves below the line, to 45.
                const double baseline = y - 3 - metrics.ascent() < plot.top() ? y + 3 + metrics.ascent() : y - 3;
                const QRectF box(plot.left() + 2, baseline - metrics.ascent() - 1,
                                 metrics.horizontalAdvance(line.Text) + 4, metrics.ascent() + metrics.descent() + 2);
                const QColor plotColour = model.Diagram().PlotAreaColor;
                QColor veil = plotColour.isValid() ? plotColour : model.BackgroundColor();
                veil.setAlpha(200);
                painter->fillRect(box, veil);
                painter->setPen(line.Color);
                painter->drawText(QPointF(plot.left() + 4, baseline), line.Text);
            }
        }
        // Ends the clip; the category names stand below the plot and would be cut away under it.
        painter->restore();
        PaintCategories(*painter, plot);
        // The save and restore keep pen, font or clip settings made by PaintExtras from reaching
        // the legend.
        painter->save();
        m_control->PaintExtras(*painter, plot);
        painter->restore();
        PaintLegend(*painter, plot);
    }

    // The names of the X axis's whole numbers, under the plot, each centred
    // on its number and left out where it would run into the one before.
    void PaintCategories(QPainter& painter, const QRectF& plot)
    {
        // Read only: reaching the model for writing counts as a change, and a
        // change asks for the next frame, whose paint would ask again.
        const ChartAxis& x = std::as_const(m_control->m_model).Diagram().X;
        if (x.Categories.empty() || !x.Visible)
            return;
        painter.save();
        painter.setPen(m_control->m_model.TextColor());
        const QFontMetricsF metrics(painter.font());
        // Far enough left that the first name in range is not held back.
        double lastRight = -1e9;
        for (std::size_t k = 0; k < x.Categories.size(); ++k) {
            // With CategoryStart at 1, the third name (k = 2) stands at 3.
            const double at = x.CategoryStart + static_cast<double>(k);
            if (at < m_control->m_x0 || at > m_control->m_x1)
                continue;
            const QString& text = x.Categories[k];
            const double width = metrics.horizontalAdvance(text);
            const double centre = m_control->MapToPlot(at, m_control->m_y0, false).x();
            // Four pixels must stay free between names. After a name ending at 100, one 30 wide
            // centred on 118 would start at 103 and is left out; lastRight then stays at 100, so
            // the next name is compared with the last one drawn.
            if (centre - width / 2 < lastRight + 4)
                continue;
            // The baseline falls in the 40-pixel strip that boundingRect adds below the plot; a
            // larger offset or font needs a larger strip there.
            painter.drawText(QPointF(centre - width / 2, plot.bottom() + metrics.ascent() + 4), text);
            lastRight = centre + width / 2;
        }
        painter.restore();
    }

    // Painted series have no place in the chart's own legend: they get a
    // box of their own at the top right of the plot.
    void PaintLegend(QPainter& painter, const QRectF& plot)
    {
        const ChartModel& model = m_control->m_model;
        if (!model.LegendVisible())
            return;
        std::vector<int> shown;
        for (int s = 0; s < model.SeriesCount(); ++s) {
            const ChartSeries& series = model.Series(s);
            // Nameless series are left out, since their row would show a swatch and no text.
            if (Painted(series.Kind) && series.Visible && series.ShowInLegend && !series.Name.isEmpty())
                shown.push_back(s);
        }
        if (shown.empty())
            return;
        const QFontMetricsF metrics(painter.font());
        const double line = metrics.height() + 2;
        double width = 0;
        for (int s : shown)
            width = std::max(width, metrics.horizontalAdvance(model.Series(s).Name));
        // The box ends 6 pixels short of the plot's right edge: with the edge at 400 and a widest
        // name of 60, it runs from 306 to 394. The 28 extra pixels hold the swatch and the space
        // around the name.
        const QRectF box(plot.right() - width - 34, plot.top() + 6, width + 28, line * shown.size() + 8);
        painter.save();
        painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawRect(box);
        for (size_t k = 0; k < shown.size(); ++k) {
            const ChartSeries& series = model.Series(shown[k]);
            const QColor colour = series.Color.isValid() ? series.Color : QColor(0x46, 0x82, 0xB4);
            const double y = box.top() + 4 + k * line;
            const QRectF swatch(box.left() + 6, y + (line - 10) / 2, 10, 10);
            // The swatch takes the bar outline colour where one is set; otherwise its border is a
            // darker shade of the fill.
            const bool outlinedBar = series.Kind == SeriesKind::Bar && series.BarOutlineColor.isValid();
            painter.setPen(QPen(outlinedBar ? series.BarOutlineColor : colour.darker(130), 1));
            painter.setBrush(colour);
            if (series.Kind == SeriesKind::Points)
                painter.drawEllipse(swatch);
            else
                painter.drawRect(swatch);
            painter.setPen(model.TextColor());
            painter.drawText(QPointF(box.left() + 22, y + metrics.ascent() + 1), series.Name);
        }
        painter.restore();
    }

    // Every point inside the plot is one blit of the series' marker; labels
    // (the points' texts) are written only while they can still be read.
    void PaintPoints(QPainter& painter, int index, const ChartSeries& series, const QColor& colour, const QRectF& plot)
    {
        // Markers are cached by series index. Bars leave their slot with a null pixmap, and the
        // vector does not shrink when series are removed.
        if (m_markers.size() <= static_cast<size_t>(index))
            m_markers.resize(static_cast<size_t>(index) + 1);
        auto& [key, marker] = m_markers[static_cast<size_t>(index)];
        const MarkerKey wanted{series.Marker, colour.rgba(), series.MarkerSize};
        // The null test covers a slot that was just added, whose default key says nothing about a
        // drawn pixmap.
        if (marker.isNull() || !(key == wanted)) {
            marker = MakeMarker(series.Marker, colour, series.MarkerSize);
            key = wanted;
        }
        const double half = marker.width() / 2.0;
        // Widened by half a marker, so that a point just outside the plot still shows the part of
        // its marker that reaches in; the clip cuts the rest.
        const QRectF bounds = plot.adjusted(-half, -half, half, half);
        const QRectF source(0, 0, marker.width(), marker.height());
        m_fragments.clear();
        m_fragments.reserve(series.Points().size());
        for (const ChartPoint& p : series.Points()) {
            const QPointF at = m_control->MapToPlot(p.Argument, p.Value, series.SecondaryAxis);
            if (!bounds.contains(at))
                continue;
            m_fragments.push_back(QPainter::PixmapFragment::create(at, source));
        }
        // One call for the whole cloud, which is much cheaper than a drawPixmap per point.
        painter.drawPixmapFragments(m_fragments.data(), static_cast<int>(m_fragments.size()), marker);
        constexpr size_t kMostLabels = 2000;
        // The limit counts the markers in view, not the series' points: a cloud of 50,000 zoomed
        // in until 1,500 remain gets its labels.
        if (series.LabelsVisible && m_fragments.size() <= kMostLabels) {
            painter.setPen(m_control->m_model.TextColor());
            // Walks the points again by index, because ToolTipAt needs the index and the fragments
            // do not keep it.
            for (int i = 0; i < series.PointCount(); ++i) {
                const ChartPoint& p = series.Points()[static_cast<size_t>(i)];
                const QPointF at = m_control->MapToPlot(p.Argument, p.Value, series.SecondaryAxis);
                if (!plot.contains(at))
                    continue;
                const QString label = series.ToolTipAt(i);
                if (!label.isEmpty())
                    painter.drawText(at + QPointF(half + 1, -1), label);
            }
        }
    }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override
    {
        const ChartModel& model = m_control->m_model;
        if (!model.ToolTipsEnabled())
            return;
        // Goes from the last series to the first, the reverse of the paint order, so that where
        // two overlap the one on top answers.
        for (int s = model.SeriesCount() - 1; s >= 0; --s) {
            const ChartSeries& series = model.Series(s);
            if (!Painted(series.Kind) || !series.Visible)
                continue;
            if (series.Kind == SeriesKind::Points) {
                // The pointer may be off by the marker's radius plus one pixel in each direction,
                // at least 3: size 7 gives 4.5, size 2 gives 3. The first point in the series'
                // order that is near enough wins.
                const double reach = std::max(3.0, series.MarkerSize / 2 + 1);
                for (int i = 0; i < series.PointCount(); ++i) {
                    const ChartPoint& p = series.Points()[static_cast<size_t>(i)];
                    const QPointF at = m_control->MapToPlot(p.Argument, p.Value, series.SecondaryAxis);
                    if (std::abs(at.x() - event->pos().x()) <= reach && std::abs(at.y() - event->pos().y()) <= reach) {
                        QToolTip::showText(event->screenPos(), series.ToolTipAt(i));
                        return;
                    }
                }
                continue;
            }
            for (int i = 0; i < series.PointCount(); ++i) {
                const ChartPoint& p = series.Points()[static_cast<size_t>(i)];
                const QPointF a = m_control->MapToPlot(p.Argument - series.BarWidth / 2, 0, series.SecondaryAxis);
                const QPointF b = m_control->MapToPlot(p.Argument + series.BarWidth / 2, p.Value, series.SecondaryAxis);
                // Half a pixel more on each side lets the pointer hit bars thinner than a pixel.
                if (QRectF(a, b).normalized().adjusted(-0.5, 0, 0.5, 0).contains(event->pos())) {
                    QToolTip::showText(event->screenPos(), series.ToolTipAt(i));
                    return;
                }
            }
        }
        // Reached when the pointer is over no bar or point, so a tip from an earlier position goes
        // away.
        QToolTip::hideText();
    }

private:
    // The control's model, chart and shown ranges are read through this pointer at each paint, so
    // the overlay holds no copy that could go stale.
    ChartControl* m_control;
    std::vector<QRectF> m_rects;
    std::vector<QPainter::PixmapFragment> m_fragments;
    std::vector<std::pair<MarkerKey, QPixmap>> m_markers;
};

ChartControl::ChartControl(QWidget* parent) : QWidget(parent)
{
    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setLocalizeNumbers(true);
    m_chart->setLocale(QLocale());
    m_chart->setBackgroundRoundness(0);
    m_chart->setMargins(QMargins(4, 4, 8, 4));
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    // The view takes ownership of the chart and writes the time of its paints into m_paintCostMs.
    m_view = new TimedChartView(m_chart, this, m_paintCostMs);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    // Mouse presses go to the viewport of a scroll area, not to the view or this control, so
    // eventFilter has to watch it there.
    m_view->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_axisX = new QValueAxis;
    m_axisY = new QValueAxis;
    m_axisY2 = new QValueAxis;
    // The secondary axis is two axes: m_axisY2 is the one seen and may carry values multiplied by
    // 100 for percent, while this hidden one keeps the data's own units and is the one the series
    // are attached to.
    m_axisY2Data = new QValueAxis;
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    m_chart->addAxis(m_axisY2, Qt::AlignRight);
    m_chart->addAxis(m_axisY2Data, Qt::AlignRight);
    m_axisY2->setVisible(false);
    m_axisY2Data->setVisible(false);

    m_overlay = new ChartOverlay(this);
    m_chart->scene()->addItem(m_overlay);
    // Connected after m_overlay is made, because the handler uses it.
    connect(m_chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
        m_overlay->PlotAreaChanged();
        // Thinning depends on the width; a new width needs a new copy.
        if (static_cast<int>(plot.width()) != m_plotWidth)
            ScheduleSynchronise();
    });

    // ScheduleSynchronise starts the timer again for the next change, so an unchanged chart costs
    // nothing.
    m_frame.setSingleShot(true);
    m_frame.setInterval(m_frameMs);
    connect(&m_frame, &QTimer::timeout, this, &ChartControl::FrameDue);
    m_model.SetChangeHandler([this] { ScheduleSynchronise(); });
    resize(400, 300);
}

// The handler captures this control; clearing it keeps a late change of the model from calling
// into an object that is being destroyed.
ChartControl::~ChartControl() { m_model.SetChangeHandler({}); }

// A running wait is left as it is; the new interval counts from the next time the timer is
// started.
void ChartControl::SetFrameInterval(int milliseconds) { m_frameMs = std::clamp(milliseconds, 0, kLongestFrameMs); }

// Gives slow charts longer pauses so that they do not fill the event loop. 5 ms of synchronising
// and 10 ms of painting ask for 60 ms; a total of 100 ms asks for 400 and gets 250; a cheap chart
// waits m_frameMs.
int ChartControl::NextFrameWait() const
{
    const double cost = kCostFactor * (m_syncCostMs + m_paintCostMs);
    return std::clamp(static_cast<int>(std::ceil(cost)), m_frameMs, std::max(m_frameMs, kLongestFrameMs));
}

// Changes that come while the timer runs share its frame. The timer is not restarted for them, so
// a steady stream of changes cannot put the frame off for ever. A hidden control told to wait just
// notes that it is stale.
void ChartControl::ScheduleSynchronise()
{
    if (m_waitWhileHidden && !isVisible()) {
        m_staleWhileHidden = true;
        return;
    }
    if (!m_frame.isActive())
        m_frame.start(NextFrameWait());
}

namespace {
// The queue shared by the charts. A QPointer becomes null when its chart is deleted, so a chart
// may go away while it waits. TurnAsked is true while a call of SynchroniseNextDue is pending,
// which keeps it to one at a time.
struct DueCharts {
    std::deque<QPointer<ChartControl>> Waiting;
    bool TurnAsked = false;
};
DueCharts& Due()
{
    static DueCharts due;
    return due;
}
} // namespace

// Puts the chart in the queue instead of updating it on the spot. When several charts fall due
// together, the event loop can then handle input and paints between one and the next.
void ChartControl::FrameDue()
{
    // A frame asked for before the control was told to wait while hidden
    // (the panel that made it sets that once its charts are made) waits
    // for the showing too.
    if (WaitsHidden())
        return;
    // Already queued; its turn will pick up the newest state of the model.
    if (m_due)
        return;
    m_due = true;
    DueCharts& due = Due();
    due.Waiting.emplace_back(this);
    if (!std::exchange(due.TurnAsked, true))
        QTimer::singleShot(0, qApp, &ChartControl::SynchroniseNextDue);
}

// Updates at most one chart, then asks for another turn if charts are left.
void ChartControl::SynchroniseNextDue()
{
    DueCharts& due = Due();
    // Cleared first, because this call is the turn that was asked for; a frame falling due from
    // here on must be able to ask for a new one.
    due.TurnAsked = false;
    while (!due.Waiting.empty()) {
        // A chart updated directly and then due again can be in the queue twice. The first entry
        // does the work and clears m_due, and the second is passed over.
        const QPointer<ChartControl> chart = due.Waiting.front();
        due.Waiting.pop_front();
        // One updated at once since its frame came has nothing left to do;
        // one hidden meanwhile that waits while hidden does it when shown.
        if (chart && chart->m_due && !chart->WaitsHidden()) {
            chart->Synchronise();
            break;
        }
        if (chart)
            chart->m_due = false;
    }
    if (!due.Waiting.empty() && !std::exchange(due.TurnAsked, true))
        QTimer::singleShot(0, qApp, &ChartControl::SynchroniseNextDue);
}

// More than a question: when the answer is yes, it also stops the timer and marks the chart stale,
// so that showEvent does the update.
bool ChartControl::WaitsHidden()
{
    if (!m_waitWhileHidden || isVisible())
        return false;
    m_frame.stop();
    m_staleWhileHidden = true;
    return true;
}

void ChartControl::SetWaitWhileHidden(bool wait)
{
    // Has to be set before ScheduleSynchronise below, which would otherwise still see a hidden,
    // waiting control and only mark it stale again.
    m_waitWhileHidden = wait;
    if (!wait && std::exchange(m_staleWhileHidden, false))
        ScheduleSynchronise();
}

// Replaces the Qt series with new ones, one slot per model series. The vectors filled here run in
// parallel and share the model's index, so they must be cleared and filled together.
void ChartControl::RebuildSeries()
{
    for (QXYSeries* series : m_onScreen) {
        if (series) {
            // removeSeries hands ownership back to the caller, hence the delete.
            m_chart->removeSeries(series);
            delete series;
        }
    }
    m_onScreen.clear();
    m_kinds.clear();
    m_secondary.clear();
    m_drawnRevision.clear();
    m_drawnWidth.clear();
    m_inLegend.clear();
    m_layers.clear();
    for (int i = 0; i < m_model.SeriesCount(); ++i) {
        const ChartSeries& model = std::as_const(m_model).Series(i);
        // Painted kinds get a null entry, which keeps the index equal to the model's.
        m_onScreen.push_back(!Painted(model.Kind) ? MakeSeries(model.Kind) : nullptr);
        m_kinds.push_back(model.Kind);
        m_secondary.push_back(model.SecondaryAxis);
        m_layers.push_back(model.Layer);
        // These starting values force the first update: the width compared in SyncSeriesPoints is
        // at least 50, so -1 never matches, and the legend state is otherwise 0 or 1.
        m_drawnRevision.push_back(~quint64(0));
        m_drawnWidth.push_back(-1);
        m_inLegend.push_back(-1);
    }
    // The chart draws the series it was given later over the earlier: they
    // go to it layer by layer, each layer in the model's order.
    std::vector<int> order(m_onScreen.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort has to be stable to keep the model's order within a layer: layers 1, 0, 1 give the
    // order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return m_layers[a] < m_layers[b]; });
    for (int i : order) {
        QXYSeries* series = m_onScreen[i];
        if (!series)
            continue;
        m_chart->addSeries(series);
        // An axis can be attached only once the series is in the chart, so addSeries comes first.
        series->attachAxis(m_axisX);
        series->attachAxis(m_secondary[i] ? m_axisY2Data : m_axisY);
        // The index is captured by value. It fits the model until the series are rebuilt;
        // ShowToolTipAt checks it against the series count in between.
        connect(series, &QXYSeries::hovered, this, [this, i](const QPointF& point, bool state) {
            if (state)
                ShowToolTipAt(i, point, QCursor::pos());
            else
                QToolTip::hideText();
        });
    }
}

// Brings the Qt chart to the state of the model at once. Name, colour, pen and points are changed
// in place, and mostly only where they differ; a different series count, kind, axis or layer needs
// RebuildSeries.
void ChartControl::Synchronise()
{
    // Pending requests are settled by this call: the timer stops, and a queue entry that is still
    // waiting is passed over because m_due is false.
    m_frame.stop();
    m_staleWhileHidden = false;
    m_due = false;
    QElapsedTimer cost;
    cost.start();
    // A hidden control is not laid out by its view; the chart takes its size.
    if (!isVisible() && m_chart->size() != QSizeF(size()))
        m_chart->resize(QSizeF(size()));
    // Read through a const reference, since reaching the model for writing would schedule another
    // frame from within this one.
    const ChartModel& model = m_model;
    // When the counts differ the loop below does not run, so the parallel vectors are not read
    // past their end.
    bool rebuild = static_cast<int>(m_onScreen.size()) != model.SeriesCount();
    for (int i = 0; !rebuild && i < model.SeriesCount(); ++i)
        rebuild = m_kinds[i] != model.Series(i).Kind || m_secondary[i] != model.Series(i).SecondaryAxis
                  || m_layers[i] != model.Series(i).Layer;
    if (rebuild)
        RebuildSeries();

    // Comes before the points, which are thinned for the range m_x0 to m_x1 set here.
    SyncAxes();

    m_chart->setBackgroundBrush(model.BackgroundColor());
    const QColor plotColour = model.Diagram().PlotAreaColor;
    m_chart->setPlotAreaBackgroundVisible(plotColour.isValid());
    if (plotColour.isValid())
        m_chart->setPlotAreaBackgroundBrush(plotColour);
    // Titles docked at the top become lines of one chart title. Each is escaped on its own,
    // because the "<br>" between them has to remain markup.
    QStringList titles;
    for (int i = 0; i < model.TitleCount(); ++i) {
        if (model.Title(i).Dock == TitleDock::Top && model.Title(i).Visible && !model.Title(i).Text.isEmpty())
            titles << model.Title(i).Text.toHtmlEscaped();
    }
    const QString title = titles.join(QStringLiteral("<br>"));
    if (m_chart->title() != title)
        m_chart->setTitle(title);
    m_chart->setTitleBrush(model.TextColor());
    m_chart->legend()->setLabelColor(model.TextColor());

    bool anyInLegend = false;
    bool legendChanged = false;
    for (int i = 0; i < model.SeriesCount(); ++i) {
        const ChartSeries& s = model.Series(i);
        QXYSeries* series = m_onScreen[i];
        if (!series)
            continue;
        if (series->name() != s.Name)
            series->setName(s.Name);
        // A series without a valid colour keeps the one Qt Charts gave it.
        if (s.Color.isValid() && series->color() != s.Color)
            series->setColor(s.Color);
        if (s.Kind != SeriesKind::Scatter) {
            QPen pen = series->pen();
            const QList<qreal> dashes(s.DashPattern.begin(), s.DashPattern.end());
            // setDashPattern turns the pen's style into CustomDashLine, so an empty pattern is
            // compared with a solid line and any other with that style and its dashes.
            const bool dashChanged = dashes.isEmpty()
                                         ? pen.style() != Qt::SolidLine
                                         : pen.style() != Qt::CustomDashLine || pen.dashPattern() != dashes;
            if (pen.widthF() != s.LineWidth || (s.Color.isValid() && pen.color() != s.Color) || dashChanged) {
                pen.setWidthF(s.LineWidth);
                if (s.Color.isValid())
                    pen.setColor(s.Color);
                if (dashes.isEmpty())
                    pen.setStyle(Qt::SolidLine);
                else
                    pen.setDashPattern(dashes);
                series->setPen(pen);
            }
            if (series->pointsVisible() != s.MarkersVisible)
                series->setPointsVisible(s.MarkersVisible);
        }
        if (series->pointLabelsVisible() != s.LabelsVisible)
            series->setPointLabelsVisible(s.LabelsVisible);
        if (series->isVisible() != s.Visible)
            series->setVisible(s.Visible);
        const bool inLegend = s.ShowInLegend && s.Visible;
        // Compared with the state last applied, since the legend has to be laid out again below
        // only when an entry appears or goes.
        if (m_inLegend[i] != static_cast<int>(inLegend)) {
            for (QLegendMarker* marker : m_chart->legend()->markers(series))
                marker->setVisible(inLegend);
            m_inLegend[i] = inLegend;
            legendChanged = true;
        }
        anyInLegend = anyInLegend || (s.ShowInLegend && s.Visible);
        SyncSeriesPoints(i, m_x0, m_x1);
    }
    // A small chart gives its legend's room to the plot and its numbers.
    m_chart->legend()->setVisible(model.LegendVisible() && anyInLegend && !IsCompact());
    // Entries shown again are placed anew: the legend keeps its old places
    // for them otherwise, over the others.
    if (legendChanged && m_chart->legend()->layout()) {
        m_chart->legend()->layout()->invalidate();
        m_chart->legend()->layout()->activate();
    }
    m_overlay->PlotAreaChanged();
    // The overlay paints straight from the model and is not told of changes, so it needs a repaint
    // even when the plot area stayed the same.
    m_overlay->update();
    // Painting is not part of this; the view measures it, and NextFrameWait adds the two.
    m_syncCostMs = cost.nsecsElapsed() / 1e6;
}

// Copies a series' points into its Qt series, thinned to the plot's width where possible, and does
// nothing when neither the points nor that width have changed since the last copy.
void ChartControl::SyncSeriesPoints(int index, double xMin, double xMax)
{
    const ChartSeries& s = std::as_const(m_model).Series(index);
    // At least 50, so that a chart without a proper layout yet is not thinned down to almost
    // nothing. m_plotWidth keeps the real width, which the plotAreaChanged handler compares.
    const int width = std::max(50, static_cast<int>(m_chart->plotArea().width()));
    m_plotWidth = static_cast<int>(m_chart->plotArea().width());
    if (m_drawnRevision[index] == s.PointsRevision() && m_drawnWidth[index] == width)
        return;
    // Thinning is for lines whose arguments ascend; scatter series and unordered points are passed
    // with a width of 0 instead.
    const bool thin = s.Kind != SeriesKind::Scatter && s.ArgumentsAscending();
    ThinPoints(s.Points(), thin ? width : 0, xMin, xMax, m_buffer);
    // Swaps the whole list in one step, so the chart reacts once and not for each point.
    m_onScreen[index]->replace(m_buffer);
    m_drawnRevision[index] = s.PointsRevision();
    m_drawnWidth[index] = width;
}

// Finds the data bounds per axis, turns them into the shown ranges m_x0 to m_s1, and styles the
// axes. MapToPlot relies on these ranges, so they must be settled before anything is drawn.
void ChartControl::SyncAxes()
{
    const ChartModel& model = m_model;
    const ChartDiagram& diagram = model.Diagram();
    // Data bounds per axis, from the series drawn against it.
    double xLo = 0, xHi = 0, yLo = 0, yHi = 0, sLo = 0, sHi = 0;
    // Until its flag is set, an axis takes the first series' bounds as they are; merging with the
    // initial zeros would pull data from 5 to 9 down to 0.
    bool xAny = false, yAny = false, sAny = false;
    for (int i = 0; i < model.SeriesCount(); ++i) {
        const ChartSeries& s = model.Series(i);
        if (s.PointCount() == 0 || !s.Visible)
            continue;
        const bool bar = s.Kind == SeriesKind::Bar;
        // Bars reach half their width past their arguments: bars at 1 to 3 with a width of 0.8
        // need 0.6 to 3.4.
        const double half = bar ? s.BarWidth / 2 : 0;
        const double a = s.MinArgument() - half, b = s.MaxArgument() + half;
        xLo = xAny ? std::min(xLo, a) : a;
        xHi = xAny ? std::max(xHi, b) : b;
        xAny = true;
        double lo = s.MinValue(), hi = s.MaxValue();
        if (bar) { // bars stand on zero
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
        }
        if (s.SecondaryAxis) {
            sLo = sAny ? std::min(sLo, lo) : lo;
            sHi = sAny ? std::max(sHi, hi) : hi;
            sAny = true;
        } else {
            yLo = yAny ? std::min(yLo, lo) : lo;
            yHi = yAny ? std::max(yHi, hi) : hi;
            yAny = true;
        }
    }
    // Settles one axis in order: a fixed range, else 0 to 1 without data, else the data's bounds.
    // A window that is not automatic then overrides the result.
    auto resolve = [](const ChartAxis& axis, bool any, double lo, double hi, bool nice, double& a, double& b) {
        if (!axis.Range.Automatic) {
            a = axis.Range.Minimum;
            b = axis.Range.Maximum;
        } else if (!any) {
            a = 0;
            b = 1;
        } else {
            a = lo;
            b = hi;
            if (nice)
                NiceBounds(a, b);
            else if (a == b)
                b = a + 1;
        }
        if (!axis.Window.Automatic) {
            a = axis.Window.Minimum;
            b = axis.Window.Maximum;
        }
        // MapToPlot divides by the difference of the bounds. A range of 20 to 20 becomes 20 to 22,
        // and one of 5 to 3 becomes 5 to 5.5.
        if (!(b > a)) // never an empty or inverted range on screen
            b = a + (a == 0 ? 1 : std::abs(a) * 0.1);
    };
    // Lines get whole steps on X too, so a growing series does not move the
    // axis at every point; bars keep their exact extent.
    bool anyPainted = false;
    // Despite the name, this is about bars alone: a chart with just a point cloud still gets whole
    // steps on X.
    for (int i = 0; i < model.SeriesCount(); ++i)
        anyPainted = anyPainted || model.Series(i).Kind == SeriesKind::Bar;
    resolve(diagram.X, xAny, xLo, xHi, !anyPainted, m_x0, m_x1);
    resolve(diagram.Y, yAny, yLo, yHi, true, m_y0, m_y1);
    resolve(diagram.SecondaryY, sAny, sLo, sHi, true, m_s0, m_s1);

    const QColor text = model.TextColor();
    const QColor grid = model.GridColor();
    // A visible title docked at an axis captions it.
    auto docked = [&model](TitleDock dock) {
        // The first fitting title wins; an empty string makes ApplyAxis fall back to the axis's
        // own title.
        for (int i = 0; i < model.TitleCount(); ++i) {
            const ChartTitle& title = model.Title(i);
            if (title.Dock == dock && title.Visible && !title.Text.isEmpty())
                return title.Text;
        }
        return QString();
    };
    // A small chart keeps its numbers readable: fewer ticks, and no axis
    // titles to take their room (Qt would cut every label to "..."). The
    // titles of the value axes take width only: a low chart of the full
    // width keeps them, so that its axes still say what they measure.
    const bool compact = IsCompact();
    const bool titles = m_axisTitles && !compact;
    const bool valueTitles = m_axisTitles && !(isVisible() && width() < kCompactWidth);
    // Fewer ticks on a smaller control, from 2 to 5. A hidden control gets 5, since its size says
    // nothing about where it will be drawn.
    const int xTicks = isVisible() ? std::clamp(width() / kPixelsPerXTick, 2, 5) : 5;
    const int yTicks = isVisible() ? std::clamp(height() / kPixelsPerYTick, 2, 5) : 5;
    ApplyAxis(m_axisX, diagram.X, m_x0, m_x1, 1, titles, text, grid, docked(TitleDock::AxisX), xTicks);
    // Named categories stand where the numbers would: the numbers keep
    // their room but are not seen.
    if (!diagram.X.Categories.empty())
        m_axisX->setLabelsColor(Qt::transparent);
    ApplyAxis(m_axisY, diagram.Y, m_y0, m_y1, 1, valueTitles, text, grid, docked(TitleDock::AxisY), yTicks);
    // Qt series decide whether the secondary axis is shown; bars and point clouds do not count
    // here.
    bool secondaryUsed = false;
    for (int i = 0; i < model.SeriesCount(); ++i)
        secondaryUsed = secondaryUsed || (model.Series(i).SecondaryAxis && !Painted(model.Series(i).Kind));
    // Percent values are stored as fractions: 0.25 is labelled as 25 with a percent sign. The
    // scale goes to the visible axis alone.
    const double scale = diagram.SecondaryY.Format == LabelFormat::Percent ? 100 : 1;
    ApplyAxis(m_axisY2, diagram.SecondaryY, m_s0, m_s1, scale, valueTitles, text, grid,
              docked(TitleDock::SecondaryY), yTicks);
    // Must follow ApplyAxis, which sets both properties from the style. The grid belongs to the
    // primary axis; a second one would cross it at other heights.
    m_axisY2->setGridLineVisible(false);
    m_axisY2->setVisible(secondaryUsed && diagram.SecondaryY.Visible);
    if (m_axisY2Data->min() != m_s0 || m_axisY2Data->max() != m_s1)
        m_axisY2Data->setRange(m_s0, m_s1);
    m_axisY2Data->setVisible(false);
    // Last, because the labels are measured with the formats, intervals, ranges and visibility set
    // above.
    FitVerticalLabels();
}

int ChartControl::WidestLabel(const QValueAxis& axis, const QFont& font) const
{
    // The labels as Qt Charts writes them: each tick from the anchor on, in
    // the axis's printf-like format, through the chart's locale.
    const QString format = axis.labelFormat();
    // From "%.2f" this takes the text between the dot and the "f", here "2".
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : format.mid(dot + 1).section(QLatin1Char('f'), 0, 0).toInt();
    const bool percent = format.endsWith(QLatin1Char('%'));
    const QFontMetrics metrics(font);
    const double step = axis.tickInterval();
    int widest = 0;
    // Written so that a NaN step returns as well; the loop below could not advance with it.
    if (!(step > 0))
        return widest;
    int ticks = 0;
    // The small allowance keeps a last tick that rounding has pushed just past the maximum. The
    // cap of 100 bounds the work on an odd range.
    for (double v = axis.tickAnchor(); v <= axis.max() + step * 1e-9 && ticks < 100; v += step, ++ticks) {
        if (v < axis.min() - step * 1e-9)
            continue;
        // Adding up steps can leave a tiny negative number where zero is meant, which would be
        // written with a minus sign.
        QString text = m_chart->locale().toString(std::abs(v) < step * 1e-9 ? 0.0 : v, 'f', decimals);
        if (percent)
            text += QLatin1Char('%');
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

void ChartControl::FitVerticalLabels()
{
    // Qt Charts gives the vertical axes together at most two fifths of the
    // chart's width and cuts their labels to "..." beyond it. A chart too
    // small for its labels writes them a size smaller, and, when even that
    // is too wide, leaves out the secondary axis's labels: every label shown
    // is whole.
    if (!m_labelFontKnown) {
        // Read once, before the axis is given a smaller font; reading it on later calls would
        // shrink the labels further each time.
        m_labelFont = m_axisY->labelsFont();
        m_labelFontKnown = true;
    }
    const bool secondary = m_axisY2->isVisible();
    // Room per axis beside its labels: the tick, the padding and a margin.
    constexpr int kAxisChrome = 14;
    // On a control 312 wide with margins of 4 and 8, the room is 0.4 * 300 = 120. Labels of 40 and
    // 70 pixels need 54 + 84 = 138 and do not fit.
    const double room = 0.4 * std::max(0, width() - m_chart->margins().left() - m_chart->margins().right());
    const auto needed = [&](const QFont& font) {
        int total = m_axisY->isVisible() ? WidestLabel(*m_axisY, font) + kAxisChrome : 0;
        if (secondary)
            total += WidestLabel(*m_axisY2, font) + kAxisChrome;
        return total;
    };
    // Starts from the original font on each call, so a chart that grows gets its full-size labels
    // back.
    QFont font = m_labelFont;
    bool secondaryLabels = true;
    if (isVisible() && needed(font) > room) {
        // Two points smaller but not below 6: a font of 9 becomes 7, one of 7 becomes 6.
        font.setPointSizeF(std::max(6.0, m_labelFont.pointSizeF() - 2));
        if (needed(font) > room)
            secondaryLabels = false;
    }
    for (QValueAxis* axis : {m_axisX, m_axisY, m_axisY2})
        if (axis->labelsFont() != font)
            axis->setLabelsFont(font);
    if (m_axisY2->labelsVisible() != secondaryLabels)
        m_axisY2->setLabelsVisible(secondaryLabels);
}

QStringList ChartControl::AxisLabelTexts() const
{
    QStringList texts;
    // There is no filter by axis: any visible text item of the scene is returned. Names and labels
    // that the overlay paints are not items and do not appear.
    for (QGraphicsItem* item : m_chart->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            texts << text->toPlainText();
    return texts;
}

QRectF ChartControl::PlotArea() const { return m_chart->plotArea(); }

bool ChartControl::IsCompact() const
{
    // The size of a chart that is not on screen (printed, copied) says
    // nothing about the room its labels will have.
    return isVisible() && (width() < kCompactWidth || height() < kCompactHeight);
}

void ChartControl::UpdateOverlay() { m_overlay->update(); }

// Converts data values to the chart's pixels, with Y growing upwards. With X shown from 0 to 10 on
// a plot 400 wide starting at 50, 2.5 lands at 150. Values outside the range land outside the
// plot. For the secondary axis the value is in the data's own units, not in percent.
QPointF ChartControl::MapToPlot(double x, double y, bool secondary) const
{
    const QRectF plot = m_chart->plotArea();
    const double y0 = secondary ? m_s0 : m_y0;
    const double y1 = secondary ? m_s1 : m_y1;
    const double px = plot.left() + (x - m_x0) / (m_x1 - m_x0) * plot.width();
    const double py = plot.bottom() - (y - y0) / (y1 - y0) * plot.height();
    return QPointF(px, py);
}

// The hovered position comes from the thinned copy on screen, so the nearest point is looked up in
// the model, whose index ToolTipAt needs.
void ChartControl::ShowToolTipAt(int seriesIndex, const QPointF& value, const QPoint& screen)
{
    if (!m_model.ToolTipsEnabled() || seriesIndex >= m_model.SeriesCount())
        return;
    const ChartSeries& s = std::as_const(m_model).Series(seriesIndex);
    const auto& points = s.Points();
    if (points.empty())
        return;
    size_t best = 0;
    if (s.ArgumentsAscending()) {
        // lower_bound finds the first argument not below the pointer's. With arguments 1, 4, 9 and
        // the pointer at 5, that is 9; its neighbour 4 is nearer and is taken. Past the last
        // argument, the last point is used.
        const auto it = std::lower_bound(points.begin(), points.end(), value.x(),
                                         [](const ChartPoint& p, double x) { return p.Argument < x; });
        best = static_cast<size_t>(std::min<std::ptrdiff_t>(it - points.begin(), points.size() - 1));
        if (best > 0 && std::abs(points[best - 1].Argument - value.x()) < std::abs(points[best].Argument - value.x()))
            --best;
    } else {
        // Without an order each point is measured, by distance in data units.
        double bestDistance = INFINITY;
        for (size_t i = 0; i < points.size(); ++i) {
            const double d = std::hypot(points[i].Argument - value.x(), points[i].Value - value.y());
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    }
    QToolTip::showText(screen, s.ToolTipAt(static_cast<int>(best)));
}

void ChartControl::Render(QPainter& painter, const QRectF& target)
{
    // Changes may still be waiting for the timer; the drawing must include them.
    Synchronise();
    // Layout requests are posted events. Delivering them now makes the scene take its new layout
    // before it is rendered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_chart->scene()->render(&painter, target, m_chart->sceneBoundingRect(), Qt::KeepAspectRatio);
}

QImage ChartControl::RenderImage(const QSize& size)
{
    // The control itself takes the size and keeps it after the call.
    if (this->size() != size)
        resize(size);
    // A hidden control gets its layout only when shown; lay the chart out here.
    m_view->resize(size);
    m_chart->resize(QSizeF(size));
    Synchronise();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(m_model.BackgroundColor());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_chart->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), m_chart->sceneBoundingRect());
    return image;
}

bool ChartControl::CopyImage()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // At the control's own size nothing is resized; an empty control is drawn at 400 by 300.
    const QImage image = RenderImage(size().isEmpty() ? QSize(400, 300) : size());
    if (image.isNull())
        return false;
    clipboard->clear();
    clipboard->setImage(image);
    return true;
}

bool ChartControl::PrintChart(QPrinter* printer)
{
    // Declared before the painter, so that it is destroyed after it: a painter must not outlive
    // its device.
    QPrinter own;
    if (!printer) {
        QPrintDialog dialog(&own, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        printer = &own;
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // The painter's origin already lies at the corner of the printable area, so the rectangle is
    // moved to 0, 0; otherwise the margins would count twice.
    const QRectF page = printer->pageLayout()
                            .paintRectPixels(printer->resolution())
                            .translated(-printer->pageLayout().paintRectPixels(printer->resolution()).topLeft());
    // Keep the on-screen proportions, as wide as the page.
    const QSizeF shown = size().isEmpty() ? QSizeF(400, 300) : QSizeF(size());
    // A control of 400 by 300 on a page of 2000 by 3000 is printed 1500 high. A tall one is
    // limited to the page's height, and Render keeps its proportions by making it narrower.
    const double height = std::min(page.height(), page.width() * shown.height() / shown.width());
    Render(painter, QRectF(page.left(), page.top(), page.width(), height));
    return painter.end();
}

// The dialog deletes itself when closed, so a caller must not keep the pointer beyond that. Each
// time the preview needs its pages it runs PrintChart with its own printer, so no print dialog
// appears.
QPrintPreviewDialog* ChartControl::CreatePrintPreview(QWidget* parent)
{
    auto* dialog = new QPrintPreviewDialog(parent ? parent : this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintChart(printer); });
    return dialog;
}

void ChartControl::PrintPreview() { CreatePrintPreview(this)->exec(); }

void ChartControl::SetGridlinesVisible(bool visible)
{
    // Taking the diagram for writing schedules the frame, which runs later from the event loop, so
    // both settings below are in place by then.
    ChartDiagram& diagram = m_model.Diagram();
    diagram.X.GridLines = visible;
    diagram.Y.GridLines = visible;
}

void ChartControl::SetAxisTitlesVisible(bool visible)
{
    m_axisTitles = visible;
    // This flag belongs to the control and not to the model, so no change handler reports it.
    ScheduleSynchronise();
}

// Counts the points after thinning, which can be fewer than the model's. Returns -1 for an index
// out of range and for painted series.
int ChartControl::OnScreenPointCount(int seriesIndex) const
{
    if (seriesIndex < 0 || seriesIndex >= static_cast<int>(m_onScreen.size()) || !m_onScreen[seriesIndex])
        return -1;
    return static_cast<int>(m_onScreen[seriesIndex]->count());
}

// The ranges as of the last Synchronise; the secondary one is in the data's units, so 0.25 and not
// 25 for percent.
QPointF ChartControl::ShownRange(AxisId axis) const
{
    switch (axis) {
    case AxisId::X: return QPointF(m_x0, m_x1);
    case AxisId::Y: return QPointF(m_y0, m_y1);
    case AxisId::SecondaryY: break;
    }
    return QPointF(m_s0, m_s1);
}

void ChartControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The number of ticks, the axis titles and the label font depend on the control's size, not
    // just the plot's width.
    ScheduleSynchronise();
}

// An up-to-date chart is scheduled as well, because compact layout, tick counts and label fitting
// apply only while the control is visible.
void ChartControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What waited while hidden is brought up to date before it is painted.
    if (m_staleWhileHidden)
        Synchronise();
    else
        ScheduleSynchronise();
}

bool ChartControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int button = controls::ButtonCode(mouse->button());
        const int shift = controls::ShiftCode(mouse->modifiers());
        // The press is reported in this control's coordinates, not the viewport's.
        const QPoint at = m_view->viewport()->mapTo(this, mouse->position().toPoint());
        emit MouseDown(button, shift, at.x(), at.y());
    }
    // The press is not consumed, so the chart view still handles it.
    return QWidget::eventFilter(watched, event);
}

} // namespace charts
