/*
 * Draws one small coloured square per value, in lines from left to right, below an optional
 * caption. The setters store their data and ask for a repaint. MakeLayout then works out which
 * values are shown and how large the squares are. Paint uses that layout for the screen, images
 * and paper alike, and RecordAt runs the same layout backwards to find the record under the mouse
 * for the tooltip.
 */
#include "platform/charts/BlockPanel.h"

#include "platform/charts/ModelChartText.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace charts {

namespace {
constexpr double kMargin = 4;
// Caps the side, so that a handful of values does not fill the panel with huge squares.
constexpr double kLargestBlock = 14;
} // namespace

BlockPanel::BlockPanel(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background before painting, so Paint has to cover the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(300, 120);
}

void BlockPanel::SetValues(std::span<const std::int32_t> values, std::span<const std::int32_t> recordIds)
{
    ModelChartText::CheckCount("BlockPanel", static_cast<std::int64_t>(values.size()), recordIds);
    m_values.assign(values.begin(), values.end());
    // m_ids runs parallel to m_values, one id per value, which RecordAt relies on. recordIds must
    // hold at least as many entries as values; further ones are dropped.
    m_ids.assign(recordIds.begin(), recordIds.begin() + static_cast<std::ptrdiff_t>(values.size()));
    update();
}

void BlockPanel::SetShownRange(long first, long last)
{
    // Positions count from 1 and include both ends; a last of 0 or less means up to the final
    // value. Nothing is clamped here but at each use, so the range may be set before the values.
    // With 10 values, 3 and 0 show positions 3 to 10.
    m_first = first;
    m_last = last;
    update();
}

void BlockPanel::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

QString BlockPanel::Caption() const
{
    QString text = m_caption;
    // Works on a copy: m_caption keeps its doubled ampersands.
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void BlockPanel::Clear()
{
    // The shown range and the caption stay, so an earlier range also applies to the next values.
    m_values.clear();
    m_ids.clear();
    m_recordCount = 0;
    update();
}

QColor BlockPanel::ColourOf(std::int32_t value, bool classView)
{
    switch (value) {
    // In the class view a correct record has the same blue as the negative class; otherwise it is
    // green.
    case kCorrect: return classView ? QColor(0x46, 0x82, 0xB4) : QColor(0x2E, 0x8B, 0x57);
    case kMisclassified: return QColor(0xDC, 0x14, 0x3C);
    case kPositiveClass: return QColor(0xFF, 0x8C, 0x00);
    case kNegativeClass: return QColor(0x46, 0x82, 0xB4);
    default: return QColor(0xC0, 0xC0, 0xC0);
    }
}

std::map<std::int32_t, int> BlockPanel::Counts() const
{
    std::map<std::int32_t, int> counts;
    const long size = static_cast<long>(m_values.size());
    // The range rule is the same as in MakeLayout. The two must change together, or the counts in
    // the caption would no longer match the squares drawn.
    const long last = m_last <= 0 ? size : std::min(m_last, size);
    for (long p = std::max(1L, m_first); p <= last; ++p) {
        const std::int32_t v = m_values[static_cast<size_t>(p - 1)];
        if (v != kNotHere)
            ++counts[v];
    }
    return counts;
}

QString BlockPanel::ShownCaption() const
{
    QString text = Caption();
    if (!m_showCounts)
        return text;
    const auto counts = Counts();
    auto count = [&](std::int32_t v) {
        const auto it = counts.find(v);
        return it == counts.end() ? 0 : it->second;
    };
    // Here and below, arg() applies to the literal only, before the caption is joined to it, so a
    // "%1" inside the caption is left alone.
    if (m_classView)
        return text + QStringLiteral(" (%1)").arg(count(kPositiveClass) + count(kNegativeClass));
    return text + QStringLiteral(" (correct %1, misclassified %2)").arg(count(kCorrect)).arg(count(kMisclassified));
}

BlockPanel::Layout BlockPanel::MakeLayout(const QSizeF& size) const
{
    Layout layout;
    const double captionHeight = m_captionVisible ? QFontMetricsF(font()).height() + 4 : 0;
    layout.Area = QRectF(kMargin, kMargin + captionHeight, size.width() - 2 * kMargin,
                         size.height() - 2 * kMargin - captionHeight);
    const long sizeValues = static_cast<long>(m_values.size());
    const long last = m_last <= 0 ? sizeValues : std::min(m_last, sizeValues);
    for (long p = std::max(1L, m_first); p <= last; ++p) {
        // Shown holds zero-based indexes into m_values. Skipped values leave no hole, so a
        // square's place in the grid is not its position in the data.
        if (m_values[static_cast<size_t>(p - 1)] != kNotHere)
            layout.Shown.push_back(static_cast<int>(p - 1));
    }
    const double n = static_cast<double>(layout.Shown.size());
    if (n == 0 || layout.Area.width() <= 0 || layout.Area.height() <= 0)
        return layout;
    // The largest square side that fits every block in the area.
    double side = std::min(kLargestBlock, std::sqrt(layout.Area.width() * layout.Area.height() / n));
    // The square root ignores that lines hold whole squares, so the side shrinks by 5% until the
    // lines fit. For 1000 blocks in 292 by 112 it starts at 5.72: 51 per line, 20 lines, 114.4
    // high, too much. At 5.43 there are 53 per line and 19 lines, 103.2 high, which fits.
    while (side > 1) {
        const int perLine = std::max(1, static_cast<int>(layout.Area.width() / side));
        const double lines = std::ceil(n / perLine);
        if (lines * side <= layout.Area.height())
            break;
        side *= 0.95;
    }
    // The last shrink can land below 1, for example 1.02 to 0.969, so the side is raised again and
    // PerLine taken from the final side.
    layout.Side = std::max(1.0, side);
    layout.PerLine = std::max(1, static_cast<int>(layout.Area.width() / layout.Side));
    return layout;
}

void BlockPanel::Paint(QPainter& painter, const QSizeF& size) const
{
    // Needed on every target: the widget is not cleared by Qt, and a new QImage starts with
    // undefined pixels.
    painter.fillRect(QRectF(QPointF(0, 0), size), palette().window());
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    const Layout layout = MakeLayout(size);
    if (m_captionVisible) {
        painter.setPen(palette().windowText().color());
        painter.drawText(QRectF(kMargin, 2, size.width() - 2 * kMargin, layout.Area.top() - 2),
                         Qt::AlignLeft | Qt::AlignVCenter, ShownCaption());
    }
    // The gap is taken from the square, not added to the step, so positions stay multiples of Side
    // and RecordAt need not know about it.
    const bool gaps = layout.Side >= 4;
    for (size_t k = 0; k < layout.Shown.size(); ++k) {
        const int line = static_cast<int>(k) / layout.PerLine;
        const int column = static_cast<int>(k) % layout.PerLine;
        const QRectF block(layout.Area.left() + column * layout.Side, layout.Area.top() + line * layout.Side,
                           gaps ? layout.Side - 1 : layout.Side, gaps ? layout.Side - 1 : layout.Side);
        painter.fillRect(block, ColourOf(m_values[static_cast<size_t>(layout.Shown[k])], m_classView));
    }
}

void BlockPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter, QSizeF(size()));
}

QImage BlockPanel::RenderImage(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    Paint(painter, QSizeF(size));
    return image;
}

bool BlockPanel::CopyImage()
{
    // A panel without a size yet still gives a usable picture.
    const QSize shown = size().isEmpty() ? QSize(400, 200) : size();
    QApplication::clipboard()->setImage(RenderImage(shown));
    return true;
}

bool BlockPanel::PrintPanel(QPrinter* printer)
{
    QPrinter own;
    // The dialog appears only when the caller passes no printer; cancelling it returns false, as
    // does a printer that cannot be started.
    if (!printer) {
        QPrintDialog dialog(&own, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        printer = &own;
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    // The fallback size also keeps the divisions below from dividing by zero.
    const QSizeF shown = size().isEmpty() ? QSizeF(400, 200) : QSizeF(size());
    // Fills the page width unless that makes the picture too high. A 300 by 120 panel on a 4800 by
    // 6800 page gets a height of 1920, a scale of 16 both ways.
    const double height = std::min(page.height(), page.width() * shown.height() / shown.width());
    // Drawn at the on-screen size and scaled, so that blocks keep their
    // proportions on paper.
    painter.scale(page.width() / shown.width(), height / shown.height());
    Paint(painter, shown);
    return painter.end();
}

void BlockPanel::mousePressEvent(QMouseEvent* event)
{
    // Receivers get the button as 1, 2 or 4, with 0 for any other, and the modifier keys as added
    // bits: Shift with Alt gives 5.
    int button = 0;
    if (event->button() == Qt::LeftButton)
        button = 1;
    else if (event->button() == Qt::RightButton)
        button = 2;
    else if (event->button() == Qt::MiddleButton)
        button = 4;
    int shift = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        shift |= 1;
    if (event->modifiers() & Qt::ControlModifier)
        shift |= 2;
    if (event->modifiers() & Qt::AltModifier)
        shift |= 4;
    emit MouseDown(button, shift, int(event->position().x()), int(event->position().y()));
    QWidget::mousePressEvent(event);
}

std::int32_t BlockPanel::RecordAt(const QPoint& at) const
{
    const Layout layout = MakeLayout(QSizeF(size()));
    // Beyond this test the offsets from the area's corner cannot be negative. A result of 0 means
    // no record, so an id of 0 would look like an empty spot.
    if (layout.Side <= 0 || !layout.Area.contains(at))
        return 0;
    const int column = static_cast<int>((at.x() - layout.Area.left()) / layout.Side);
    const int line = static_cast<int>((at.y() - layout.Area.top()) / layout.Side);
    // The strip right of the last full column belongs to no square. In an area 292 wide with side
    // 14, PerLine is 20 and x offsets from 280 give column 20, which would otherwise wrap to the
    // first square of the next line.
    if (column >= layout.PerLine)
        return 0;
    const size_t k = static_cast<size_t>(line) * static_cast<size_t>(layout.PerLine) + static_cast<size_t>(column);
    // The last line may be only partly filled, so k can lie past the end.
    return k < layout.Shown.size() ? m_ids[static_cast<size_t>(layout.Shown[k])] : 0;
}

bool BlockPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::int32_t id = RecordAt(help->pos());
        if (id != 0)
            QToolTip::showText(help->globalPos(), QStringLiteral("Record %1").arg(id), this);
        else
            QToolTip::hideText();
        // Reports the event as handled in both cases; over an empty spot, the tip of the previous
        // record has been hidden.
        return true;
    }
    return QWidget::event(event);
}

} // namespace charts
