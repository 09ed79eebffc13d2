/*
 * Draws a ROC curve and the chance diagonal over a fixed unit square, then paints the frame and
 * the area text over the plot. SetCurve and SetArea only store what they are given; Draw turns the
 * stored points into series points and sets m_drawn, which lets SetInverted redraw at once and
 * PaintExtras show the area. The area comes from the caller and is not computed from the points,
 * so both belong to the same curve and are set before Draw.
 */
#include "platform/charts/RocChartControl.h"

#include "platform/charts/ModelChartText.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>

namespace charts {

namespace {
constexpr int kCurve = 0;
constexpr int kDiagonal = 1;
} // namespace

RocChartControl::RocChartControl(QWidget* parent) : ChartControl(parent)
{
    ChartModel& model = Content();
    ChartSeries& curve = model.AddSeries(QStringLiteral("ROC Curve"), SeriesKind::Line);
    curve.Color = QColor(0xCC, 0, 0);
    curve.LineWidth = 2;
    ChartSeries& diagonal = model.AddSeries(QStringLiteral("Random"), SeriesKind::Line);
    // Takes only the initial frame colour; SetFrameColour later changes the painted frame alone,
    // and the diagonal has its own setter.
    diagonal.Color = m_frame;
    diagonal.LineWidth = 1;
    diagonal.ShowInLegend = false;
    diagonal.AddPoint(0, 0);
    diagonal.AddPoint(1, 1);
    ChartDiagram& d = model.Diagram();
    // Both rates lie in 0..1, so fixed ranges keep the diagonal corner to corner whatever the
    // curve holds.
    for (ChartAxis* axis : {&d.X, &d.Y}) {
        axis->Range.Automatic = false;
        axis->Range.Minimum = 0;
        axis->Range.Maximum = 1;
    }
    d.X.Title = QStringLiteral("False Positive Rate");
    d.Y.Title = QStringLiteral("True Positive Rate");
    model.SetLegendVisible(false);
}

void RocChartControl::SetBackColour(const QColor& colour)
{
    Content().SetBackgroundColor(colour);
    Content().Diagram().PlotAreaColor = colour;
    Content().Touch();
}

void RocChartControl::SetFrameColour(const QColor& colour)
{
    m_frame = colour;
    UpdateOverlay();
}

void RocChartControl::SetDiagonalColour(const QColor& colour)
{
    Content().Series(kDiagonal).Color = colour;
    Content().Touch();
}

void RocChartControl::SetCurveColour(const QColor& colour)
{
    Content().Series(kCurve).Color = colour;
    Content().Touch();
}

void RocChartControl::SetInverted(bool inverted)
{
    if (m_inverted == inverted)
        return;
    m_inverted = inverted;
    // Before the first Draw only the flag is kept; Draw reads it when it comes.
    if (m_drawn)
        Draw();
}

void RocChartControl::SetHeightPercent(float percent)
{
    m_heightPercent = percent;
    ApplyHeight();
}

void RocChartControl::ApplyHeight()
{
    // A percentage outside 1..100, NaN included, counts as 100. With a height of 400 and 75
    // percent, the bottom margin becomes 100 pixels.
    const float percent = m_heightPercent >= 1 && m_heightPercent <= 100 ? m_heightPercent : 100;
    const int spare = static_cast<int>(height() * (100 - percent) / 100);
    if (layout())
        layout()->setContentsMargins(0, 0, 0, spare);
}

void RocChartControl::resizeEvent(QResizeEvent* event)
{
    ChartControl::resizeEvent(event);
    // The margin is held in pixels, so it must be worked out again for each new height.
    ApplyHeight();
}

void RocChartControl::ShowMenuWithQuantity(const QString& quantity)
{
    m_quantity = quantity;
    UpdateOverlay();
}

void RocChartControl::SetCurve(std::span<const double> x, std::span<const double> y)
{
    const size_t n = std::min(x.size(), y.size());
    m_x.assign(x.begin(), x.begin() + n);
    m_y.assign(y.begin(), y.begin() + n);
}

void RocChartControl::Draw()
{
    ChartSeries& curve = Content().Series(kCurve);
    curve.RemoveAllPoints();
    curve.Reserve(static_cast<int>(m_x.size()));
    const QString tip = QStringLiteral("FPR %1, TPR %2");
    for (size_t i = 0; i < m_x.size(); ++i) {
        // Mirrors through the centre: (0.2, 0.7) is drawn as (0.8, 0.3). The stored arrays stay as
        // given, so switching back restores the curve exactly.
        const double x = m_inverted ? 1 - m_x[i] : m_x[i];
        const double y = m_inverted ? 1 - m_y[i] : m_y[i];
        curve.AddPoint(x, y, tip.arg(ModelChartText::LabelNumber(x, 4), ModelChartText::LabelNumber(y, 4)));
    }
    m_drawn = true;
    UpdateOverlay();
}

void RocChartControl::Clear()
{
    m_x.clear();
    m_y.clear();
    m_area = 0;
    m_drawn = false;
    Content().Series(kCurve).RemoveAllPoints();
    UpdateOverlay();
}

void RocChartControl::PaintExtras(QPainter& painter, const QRectF& plot)
{
    painter.setPen(QPen(m_frame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    if (!m_drawn)
        return;
    QString text = QStringLiteral("AUC = ") + ModelChartText::LabelNumber(ShownArea(), 4);
    if (m_inverted)
        text += QStringLiteral(" (inverted)");
    if (!m_quantity.isEmpty())
        text += QStringLiteral("\n") + m_quantity;
    const QFontMetricsF metrics(painter.font());
    // The right half of the plot's foot, high enough for two lines of text: the area and the
    // optional quantity note.
    const QRectF box = plot.adjusted(plot.width() / 2, plot.height() - 2 * metrics.height() - 16, -8, -8);
    painter.setPen(Content().TextColor());
    painter.drawText(box, Qt::AlignRight | Qt::AlignBottom, text);
}

} // namespace charts
