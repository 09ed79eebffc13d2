#include "library/foundation/UpDownField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace foundation {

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
        QObject::connect(arrow, &QToolButton::clicked, made.Field, [step, delta] { step(delta); });
        arrows->addWidget(arrow);
        made.Arrows[delta > 0 ? 0 : 1] = arrow;
    }
    row->addLayout(arrows);
    return made;
}

} // namespace foundation
