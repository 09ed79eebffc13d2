/*
 * Builds a number box with two small arrows beside it and sends arrow clicks and the box's Up and
 * Down keys to one step callback. The box becomes a child of the returned Field, so whoever takes
 * Field owns the whole group. Nothing here reads or changes the box's text: that is the callback's
 * task.
 */
#include "library/foundation/UpDownField.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace foundation {
namespace {

// Up and Down in the box step as the arrows do.
class ArrowKeys final : public QObject {
public:
    ArrowKeys(QLineEdit* box, std::function<void(int)> step) : QObject(box), m_step(std::move(step)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A disabled box, or a key pressed with a modifier, falls through to the ordinary
            // handling.
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier
                && static_cast<QWidget*>(watched)->isEnabled()) {
                m_step(key->key() == Qt::Key_Up ? 1 : -1);
                // Consumes the key, so the line edit does not also act on it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(int)> m_step;
};

} // namespace

UpDownField WithUpDown(QLineEdit* box, const QString& name, const std::function<void(int delta)>& step,
                       bool autoRepeat)
{
    UpDownField made;
    made.Field = new QWidget;
    auto* row = new QHBoxLayout(made.Field);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(box, 1);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    for (const int delta : {1, -1}) {
        auto* arrow = new QToolButton;
        arrow->setObjectName(name + (delta > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRepeat(autoRepeat);
        arrow->setFixedSize(16, 11);
        // The arrows are the mouse's: the keyboard steps with Up and Down in
        // the box, so the box is the field's only Tab stop.
        arrow->setFocusPolicy(Qt::NoFocus);
        // Each arrow keeps its own copy of step, and the connection ends when Field is destroyed.
        QObject::connect(arrow, &QToolButton::clicked, made.Field, [step, delta] { step(delta); });
        arrows->addWidget(arrow);
        made.Arrows[delta > 0 ? 0 : 1] = arrow;
    }
    row->addLayout(arrows);
    // Parented to the box, the filter lives exactly as long as the box it watches.
    box->installEventFilter(new ArrowKeys(box, step));
    return made;
}

} // namespace foundation
