#pragma once
#include "platform/charts/ChartControl.h"

#include <QColor>
#include <QString>
#include <span>

namespace charts {

// The ROC curve of a classifier: true-positive rate against false-positive
// rate, the chance diagonal and the area under the curve. Series 0 is the
// curve, series 1 the diagonal. An inverted chart shows the curve of the
// opposite decision (every point mirrored through the centre), whose area
// is one minus the area given.
class RocChartControl : public ChartControl {
    Q_OBJECT
public:
    explicit RocChartControl(QWidget* parent = nullptr);

    void SetBackColour(const QColor& colour);
    void SetFrameColour(const QColor& colour);
    QColor FrameColour() const { return m_frame; }
    // The chance diagonal.
    void SetDiagonalColour(const QColor& colour);
    void SetCurveColour(const QColor& colour);

    void SetInverted(bool inverted);
    bool Inverted() const { return m_inverted; }
    // The share of the control's height that the chart takes, from the top;
    // 100 (or anything outside 1..100) for all of it.
    void SetHeightPercent(float percent);
    float HeightPercent() const { return m_heightPercent; }
    // A note shown under the area ("1,000 records" and the like).
    void ShowMenuWithQuantity(const QString& quantity);
    const QString& Quantity() const { return m_quantity; }

    void SetArea(double area) { m_area = area; }
    double Area() const { return m_area; }
    // The area as shown: one minus the given area when inverted.
    double ShownArea() const { return m_inverted ? 1 - m_area : m_area; }
    // The curve's points, as many as the shorter array holds.
    void SetCurve(std::span<const double> x, std::span<const double> y);
    // Draws what was given.
    void Draw();
    void Clear();
    int CurvePointCount() const { return static_cast<int>(m_x.size()); }
    const std::vector<double>& CurveX() const { return m_x; }
    const std::vector<double>& CurveY() const { return m_y; }

protected:
    void PaintExtras(QPainter& painter, const QRectF& plot) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyHeight();

    std::vector<double> m_x, m_y;
    double m_area = 0;
    bool m_inverted = false;
    bool m_drawn = false;
    float m_heightPercent = 100;
    QString m_quantity;
    QColor m_frame = QColor(0x80, 0x80, 0x80);
};

} // namespace charts
