/*
 * Frames one chart control in a rounded border and forwards the chart work to it. The chart's
 * model holds the series, titles and background; the widget keeps the border colour, the margin
 * and a copy of the background for its own painting. SetMargin and each resize go through LayOut,
 * which places the chart inside the margin, and paintEvent draws the frame around it.
 */
#include "library/charts/ChartWrapper.h"

#include "platform/automation/NumberText.h"
#include "platform/charts/ChartControl.h"

#include <QPainter>
#include <QPalette>
#include <QPrintPreviewDialog>
#include <cmath>

namespace chartsui {

QColor ChartWrapper::GreyTextColor() { return QPalette().color(QPalette::Disabled, QPalette::WindowText); }

QColor ChartWrapper::ButtonFaceColor() { return QPalette().color(QPalette::Active, QPalette::Button); }

// The chart is a child widget, so Qt deletes it together with the wrapper. The margin is still 0
// here, so the chart fills the whole area until Init or SetMargin changes it.
ChartWrapper::ChartWrapper(QWidget* parent)
    : QWidget(parent)
    , m_chart(new charts::ChartControl(this))
    , m_borderColor(Qt::black)
    , m_backColor(palette().color(QPalette::Window))
{
    m_chart->setObjectName(QStringLiteral("ChartControl"));
    connect(m_chart, &charts::ChartControl::MouseDown, this, &ChartWrapper::MouseDown);
    LayOut();
}

void ChartWrapper::Init()
{
    if (m_initialised)
        return;
    SetBackgroundColor(DefaultBackgroundColor());
    m_borderColor = GreyTextColor();
    // Comes after the border colour, which is assigned directly, because SetMargin also schedules
    // the repaint that shows it.
    SetMargin(10);
    m_initialised = true;
}

void ChartWrapper::SetBorderColor(const QColor& colour)
{
    m_borderColor = colour;
    update();
}

QColor ChartWrapper::BackgroundColor() const { return m_chart->Content().BackgroundColor(); }

void ChartWrapper::SetBackgroundColor(const QColor& colour)
{
    m_chart->Content().SetBackgroundColor(colour);
    // paintEvent fills the frame area from this copy. A background set straight on the model
    // through content() does not reach it.
    m_backColor = colour;
    update();
}

void ChartWrapper::SetMargin(double margin)
{
    m_margin = margin;
    LayOut();
    update();
}

charts::ChartModel& ChartWrapper::content() { return m_chart->Content(); }

const charts::ChartModel& ChartWrapper::content() const { return m_chart->Content(); }

void ChartWrapper::EnableToolTips(bool enable) { m_chart->Content().SetToolTipsEnabled(enable); }

bool ChartWrapper::PrintChart(QPrinter* printer) { return m_chart->PrintChart(printer); }

void ChartWrapper::PrintPreview() { m_chart->PrintPreview(); }

QPrintPreviewDialog* ChartWrapper::CreatePrintView() { return m_chart->CreatePrintPreview(this); }

double ChartWrapper::ScaleX(double value, int fromScale, int toScale)
{
    // Twips per unit: 1 twips, 2 points (20 twips), 3 pixels (15 at 96 dpi).
    auto twipsPer = [](int scale) { return scale == 2 ? 20.0 : scale == 3 ? 15.0 : 1.0; };
    // Goes through twips: 30 points to pixels is 30 * 20 / 15 = 40. An unlisted scale counts as
    // twips.
    return value * twipsPer(fromScale) / twipsPer(toScale);
}

void ChartWrapper::Dispose(bool)
{
    charts::ChartModel& model = m_chart->Content();
    model.RemoveAllSeries();
    model.RemoveAllTitles();
}

void ChartWrapper::LayOut()
{
    // A control smaller than twice its margin keeps the chart's last size.
    const int m = static_cast<int>(m_margin);
    // With margin 10, a 100 by 60 widget gives the chart 80 by 40 pixels at (10, 10).
    const int w = width() - 2 * m;
    const int h = height() - 2 * m;
    if (w > 0 && h > 0)
        m_chart->setGeometry(m, m, w, h);
}

void ChartWrapper::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void ChartWrapper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backColor);
    painter.setPen(m_borderColor);
    painter.setBrush(Qt::NoBrush);
    // Half the margin, with ties to the even number: margin 10 gives radius 5, margin 5 gives 2.
    const int corner = static_cast<int>(automation::NumberText::RoundHalfEvenToInteger(m_margin / 2));
    // One less than the size, because the one-pixel outline also covers the pixels at x = w and y
    // = h.
    const int w = width() - 1, h = height() - 1;
    painter.drawRoundedRect(QRect(0, 0, w, h), corner, corner);
    if (m_margin == 10) {
        // Touch the outer corners up in the button face colour.
        painter.setPen(ButtonFaceColor());
        painter.drawLine(0, 0, 2, 0);
        painter.drawLine(0, 0, 0, 2);
        painter.drawLine(w, 0, w - 3, 0);
        painter.drawLine(w, 0, w, 2);
        painter.drawLine(0, h, 2, h);
        painter.drawLine(0, h, 0, h - 3);
        painter.drawLine(w, h, w - 3, h);
        painter.drawLine(w, h, w, h - 3);
    }
}

} // namespace chartsui
