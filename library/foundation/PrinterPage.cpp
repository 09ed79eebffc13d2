/*
 * Draws text, lines, boxes and pictures on a Qt paged device from positions given in twips.
 * Drawing goes through Painter(), which opens the document on first use; DevX and DevY turn twips
 * into device units, and the measuring methods turn device units back into twips. Print starts at
 * the current position and moves it on, while NewPage and EndDoc put it back to the top left.
 */
#include "library/foundation/PrinterPage.h"

#include "interfaces/MrvnError.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPixmap>

namespace foundation {

namespace {
constexpr double kTwipsPerInch = 1440.0;
} // namespace

PrinterPage::PrinterPage(QPagedPaintDevice& device, const QFont& font) : m_device(device), m_font(font) {}

PrinterPage::~PrinterPage()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

QFont PrinterPage::DefaultFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(10);
    return font;
}

QPainter& PrinterPage::Painter()
{
    // An ended painter counts as none, so the first output after EndDoc opens a new document and
    // the page count restarts at 1.
    if (!m_painter || !m_painter->isActive()) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_device))
            throw MrvnError(482, "PrinterPage", "The printer could not be opened.");
        // TextWidth and TextHeight measure with m_font, so the painter must draw with it too for
        // layout and output to agree.
        m_painter->setFont(m_font);
        m_painter->setPen(QPen(Qt::black, 0));
        m_pages = 1;
    }
    return *m_painter;
}

// At 600 dpi, 720 twips become 720 * 600 / 1440 = 300 device units.
double PrinterPage::DevX(double twips) const { return twips * m_device.logicalDpiX() / kTwipsPerInch; }

double PrinterPage::DevY(double twips) const { return twips * m_device.logicalDpiY() / kTwipsPerInch; }

void PrinterPage::Print(const QString& text, bool lineEnd)
{
    QPainter& painter = Painter();
    const QFontMetricsF metrics(m_font, &m_device);
    // drawText takes the baseline, so the ascent is added to keep the top of the text at the
    // current position.
    painter.drawText(QPointF(DevX(m_x), DevY(m_y) + metrics.ascent()), text);
    if (lineEnd) {
        m_x = 0;
        m_y += TextHeight(text);
    } else {
        m_x += TextWidth(text);
    }
}

double PrinterPage::TextWidth(const QString& text) const
{
    const QFontMetricsF metrics(m_font, &m_device);
    return metrics.horizontalAdvance(text) * kTwipsPerInch / m_device.logicalDpiX();
}

double PrinterPage::TextHeight(const QString&) const
{
    const QFontMetricsF metrics(m_font, &m_device);
    return metrics.height() * kTwipsPerInch / m_device.logicalDpiY();
}

void PrinterPage::Line(double x1, double y1, double x2, double y2)
{
    Painter().drawLine(QPointF(DevX(x1), DevY(y1)), QPointF(DevX(x2), DevY(y2)));
}

void PrinterPage::Box(double x1, double y1, double x2, double y2)
{
    QPainter& painter = Painter();
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(DevX(x1), DevY(y1)), QPointF(DevX(x2), DevY(y2))));
}

void PrinterPage::PaintPicture(const QPixmap& picture, double x, double y)
{
    // "In its own size": the picture's physical size, from its own dpi.
    const double widthTwips = picture.width() * kTwipsPerInch / picture.logicalDpiX();
    const double heightTwips = picture.height() * kTwipsPerInch / picture.logicalDpiY();
    Painter().drawPixmap(QRectF(DevX(x), DevY(y), DevX(widthTwips), DevY(heightTwips)), picture,
                         QRectF(picture.rect()));
}

void PrinterPage::NewPage()
{
    // The device must already be painted on before it can start another page, so a document
    // without output is opened here first.
    Painter();
    if (!m_device.newPage())
        throw MrvnError(482, "PrinterPage", "A new page could not be started.");
    ++m_pages;
    m_x = 0;
    m_y = 0;
}

void PrinterPage::EndDoc()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_x = 0;
    m_y = 0;
}

double PrinterPage::ScaleWidth() const { return m_device.width() * kTwipsPerInch / m_device.logicalDpiX(); }

double PrinterPage::ScaleHeight() const { return m_device.height() * kTwipsPerInch / m_device.logicalDpiY(); }

} // namespace foundation
