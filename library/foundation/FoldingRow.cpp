#include "library/foundation/FoldingRow.h"

#include <QHBoxLayout>
#include <QWidget>

#include <algorithm>

namespace foundation {
namespace {

// An item that takes room: a group whose widgets are all hidden takes none.
bool TakesRoom(const QLayoutItem* item)
{
    return !item->isEmpty() && item->sizeHint().expandedTo(item->minimumSize()).width() > 0;
}

} // namespace

FoldingRow::FoldingRow(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FoldingRow::~FoldingRow()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FoldingRow::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FoldingRow::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FoldingRow::minimumSize() const
{
    // The widest item alone on its line.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (TakesRoom(item))
            size = size.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FoldingRow::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (!TakesRoom(item))
            continue;
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize());
        width += hint.width() + (shown++ > 0 ? m_spacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FoldingRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int FoldingRow::Arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // The items of the line under way, placed once its height is known so
    // that they stand centred on it.
    QList<QPair<QLayoutItem*, QSize>> line;
    const auto placeLine = [&] {
        if (place) {
            int width = -m_spacing;
            for (const auto& entry : line)
                width += entry.second.width() + m_spacing;
            int at = m_right ? std::max(area.x(), area.x() + area.width() - width) : area.x();
            for (const auto& [item, size] : line) {
                item->setGeometry(QRect(QPoint(at, y + (lineHeight - size.height()) / 2), size));
                at += size.width() + m_spacing;
            }
        }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (!TakesRoom(item)) {
            // A group whose widgets are all hidden is still shown itself:
            // left at the size it was made with, it would lie over the
            // controls beside it and take their clicks.
            if (place && !item->isEmpty())
                item->setGeometry(QRect(area.topLeft(), QSize(0, 0)));
            continue;
        }
        QSize size = item->sizeHint().expandedTo(item->minimumSize());
        size.setWidth(std::min(size.width(), std::max(area.width(), item->minimumSize().width())));
        // An item that folds itself (a row of these inside a frame) is as
        // high as its lines at the width it gets.
        if (item->hasHeightForWidth())
            size.setHeight(std::max(item->minimumSize().height(), item->heightForWidth(size.width())));
        if (!line.isEmpty() && x + size.width() > area.x() + area.width()) {
            placeLine();
            y += lineHeight + m_spacing;
            x = area.x();
            lineHeight = 0;
        }
        line.append({item, size});
        x += size.width() + m_spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    placeLine();
    const QMargins m = contentsMargins();
    return y + lineHeight - rect.y() + m.bottom();
}

QWidget* FoldingRow::Group(std::initializer_list<QWidget*> widgets, int spacing)
{
    auto* group = new QWidget;
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* w : widgets)
        row->addWidget(w);
    return group;
}

} // namespace foundation
