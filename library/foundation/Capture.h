#pragma once
#include <QPixmap>

class QWidget;

namespace foundation {

// Copies the pixels of a window into a picture.
namespace Capture {

// width x height pixels from (left, top) of the widget's client area (its
// contents rectangle, inside any frame) when client is true, or of the whole
// widget from its outer corner when false. A null picture when the widget is
// missing or the size is empty.
QPixmap CaptureWindow(QWidget* window, bool client, int left, int top, int width, int height);

} // namespace Capture
} // namespace foundation
