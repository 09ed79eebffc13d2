#pragma once
// What a shown dialog cuts or covers of its own texts, read from its real
// widgets: a label, button, box or list narrower or lower than its text
// needs, one that reaches out of the dialog, and two that overlap.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace deploytest {

inline QString NameOf(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (const auto* box = qobject_cast<const QComboBox*>(w))
        text = box->currentText();
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + text.left(40) +
           QStringLiteral("\"");
}

// Empty when every text shows whole.
inline QStringList LayoutFaults(const QWidget& top)
{
    QStringList faults;
    QList<const QWidget*> shown;
    for (const QWidget* w : top.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&top))
            continue;
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* tool = qobject_cast<const QToolButton*>(w);
        if (tool && tool->arrowType() != Qt::NoArrow)
            continue; // the number box's arrows: drawn, no text
        if (!label && !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QComboBox*>(w))
            continue;
        shown << w;
        const QString name = NameOf(w);
        if (label && label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                faults << name + QStringLiteral(": %1 px high, its text needs %2")
                                     .arg(label->height())
                                     .arg(label->heightForWidth(label->width()));
        } else {
            QSize need = qobject_cast<const QComboBox*>(w) ? w->minimumSizeHint() : w->sizeHint();
            if (const auto* push = qobject_cast<const QPushButton*>(w)) {
                // Its text and margins; the style's least width of a push
                // button is no text's need.
                const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
                need.setWidth(push->fontMetrics().horizontalAdvance(QString(push->text()).remove(QLatin1Char('&'))) +
                              2 * margin);
            }
            if (w->width() < need.width() || w->height() < need.height())
                faults << name + QStringLiteral(": %1x%2, its text needs %3x%4")
                                     .arg(w->width())
                                     .arg(w->height())
                                     .arg(need.width())
                                     .arg(need.height());
        }
        const QRect at(w->mapTo(&top, QPoint(0, 0)), w->size());
        if (!top.rect().contains(at))
            faults << name + QStringLiteral(": reaches out of the dialog");
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const QWidget* a = shown[i];
            const QWidget* b = shown[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect ra(a->mapTo(&top, QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(&top, QPoint(0, 0)), b->size());
            if (ra.intersects(rb))
                faults << NameOf(a) + QStringLiteral(" overlaps ") + NameOf(b);
        }
    // The title bar shows the caption whole beside its buttons.
    const int title = QFontMetrics(top.font()).horizontalAdvance(top.windowTitle());
    if (top.width() < title + 120)
        faults << QStringLiteral("the title \"%1\" needs a wider window than %2 px").arg(top.windowTitle()).arg(top.width());
    return faults;
}

// MRVN_PANEL_PICTURES=<folder>: a picture of the dialog as it is shown.
inline void SavePicture(QWidget& dialog, const QString& name)
{
    const QString folder = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    dialog.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace deploytest
