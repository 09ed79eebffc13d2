#pragma once
#include <QString>

class QLineEdit;

namespace foundation {

// The width a text box needs to show `text` whole: the text, the margins
// the box keeps beside it and its frame, in the box's font and style.
int TextBoxWidth(const QLineEdit& box, const QString& text);

// Keeps the box at least as wide as the text it holds, and as `sample` (the
// widest figure it usually shows): in a small window the box's row gives
// way or scrolls, and a figure never shows in part, as its last digits.
void KeepTextWhole(QLineEdit& box, const QString& sample);

} // namespace foundation
