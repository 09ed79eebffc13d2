#pragma once
#include <QString>

#include <array>
#include <functional>

class QLineEdit;
class QToolButton;
class QWidget;

namespace foundation {

// A number box with its up-down beside it: two small arrows, up above down,
// that call `step` with +1 or -1 at each click (again and again while held
// down, when `autoRepeat`). The arrows are named `name` + "Up" and "Down".
struct UpDownField {
    QWidget* Field = nullptr; // the box and its arrows, to be laid out
    std::array<QToolButton*, 2> Arrows{}; // up, then down
};
UpDownField WithUpDown(QLineEdit* box, const QString& name, const std::function<void(int delta)>& step,
                       bool autoRepeat = true);

} // namespace foundation
