/*
 * Shows the style's question mark in a fixed-size label and opens the help when the left button is
 * released over it.
 */
#include "library/foundation/HelpIcon.h"

#include "library/foundation/HelpAddress.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

namespace foundation {

HelpIcon::HelpIcon(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("HelpIcon"));
    setToolTip(tr("Help"));
    // Always 220 by 220 twips.
    setFixedSize(220 / 15 + 1, 220 / 15 + 1);
    // 220 / 15 + 1 gives 15 pixels. The size must be fixed first, since the pixmap is requested at
    // size().
    setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size()));
    setCursor(Qt::PointingHandCursor);
}

void HelpIcon::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the picture cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Clicked();
        HelpAddress::Open(m_context);
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace foundation
