/*
 * Grabs a rectangle of a widget with QWidget::grab, shifted to the corner of the contents
 * rectangle when only the client area is wanted.
 */
#include "library/foundation/Capture.h"

#include <QWidget>

namespace foundation::Capture {

QPixmap CaptureWindow(QWidget* window, bool client, int left, int top, int width, int height)
{
    if (!window || width <= 0 || height <= 0)
        return {};
    const QPoint origin = client ? window->contentsRect().topLeft() : QPoint(0, 0);
    return window->grab(QRect(origin + QPoint(left, top), QSize(width, height)));
}

} // namespace foundation::Capture
