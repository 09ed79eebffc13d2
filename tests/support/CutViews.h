#pragma once
// What a shown view cuts, covers or leaves out of reach of its own texts,
// read from its real widgets: a caption, button, check box or list box
// narrower than its text, two of them drawn over each other, one past the
// part of the window the view shows (and not in a part that scrolls), and a
// scrolled part larger than its view without the scroll bar to reach it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QWidget>

namespace testsupport {

namespace cutviews {

inline QString Describe(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (const auto* box = qobject_cast<const QComboBox*>(w))
        text = box->currentText();
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return name + QStringLiteral(" \"") + text.left(60) + QLatin1Char('"');
}

// The part of the widget that its holders leave in view, in `root`'s
// coordinates (empty when none is).
inline QRect ShownRect(const QWidget* w, const QWidget* root)
{
    const QWidget* top = w->window();
    QRect shown(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget* holder = w->parentWidget(); holder; holder = holder->parentWidget()) {
        shown &= QRect(holder->mapTo(top, QPoint(0, 0)), holder->size());
        if (holder->isWindow())
            break;
    }
    return shown.translated(-root->mapTo(top, QPoint(0, 0)));
}

// The nearest scroll area between the widget and `root`, if any.
inline const QScrollArea* ScrolledBy(const QWidget* w, const QWidget* root)
{
    for (const QWidget* holder = w->parentWidget(); holder && holder != root; holder = holder->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(holder))
            if (area->widget() && area->widget()->isAncestorOf(w))
                return area;
    return nullptr;
}

// How wide the widget must be to show its text whole; 0 when it shows none
// or folds it.
inline int NeededWidth(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // A text ended by an ellipsis was shortened on purpose.
        const QString text = label->text().trimmed();
        return text.isEmpty() || label->wordWrap() || text.endsWith(QChar(0x2026)) ? 0 : label->sizeHint().width();
    }
    if (const auto* push = qobject_cast<const QPushButton*>(w))
        return push->text().isEmpty() ? 0
                                      : push->fontMetrics().horizontalAdvance(QString(push->text()).remove(QLatin1Char('&')))
                                            + 2 * push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return static_cast<const QAbstractButton*>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
    if (const auto* tool = qobject_cast<const QToolButton*>(w))
        return tool->arrowType() != Qt::NoArrow || tool->text().isEmpty() ? 0 : tool->sizeHint().width();
    if (const auto* box = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const int room = box->style()
                             ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
                             .adjusted(1, 0, -1, 0)
                             .width();
        const int text = box->fontMetrics().horizontalAdvance(box->currentText());
        return text > room ? box->width() + text - room : 0;
    }
    return 0;
}

} // namespace cutviews

// One line a fault; empty when every text of the view shows whole and can
// be reached.
inline QStringList CutOrCovered(QWidget& root)
{
    using namespace cutviews;
    QStringList faults;
    QList<const QWidget*> texts;
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root) || w->width() <= 0 || w->height() <= 0)
            continue;
        if (const auto* area = qobject_cast<const QScrollArea*>(w); area && area->widget()) {
            // A scrolled part larger than its view can be scrolled to.
            const QWidget* content = area->widget();
            if (content->width() > area->viewport()->width() && !area->horizontalScrollBar()->isVisible())
                faults << Describe(w) + QStringLiteral(": its content is wider than its view, with no scroll bar");
            if (content->height() > area->viewport()->height() && !area->verticalScrollBar()->isVisible())
                faults << Describe(w) + QStringLiteral(": its content is higher than its view, with no scroll bar");
            continue;
        }
        if (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w)
            && !qobject_cast<const QComboBox*>(w))
            continue;
        const int needed = NeededWidth(w);
        if (needed > w->width())
            faults << Describe(w) + QStringLiteral(": %1 px wide, its text needs %2").arg(w->width()).arg(needed);
        if (const auto* label = qobject_cast<const QLabel*>(w); label && label->wordWrap()
                                                               && label->heightForWidth(label->width()) > label->height())
            faults << Describe(w) + QStringLiteral(": %1 px high, its text needs %2")
                                        .arg(label->height())
                                        .arg(label->heightForWidth(label->width()));
        // In reach: inside the scrolled content that holds it, else inside
        // what the view shows.
        const QScrollArea* area = ScrolledBy(w, &root);
        const QWidget* within = area ? area->widget() : &root;
        const QRect at(w->mapTo(within, QPoint(0, 0)), w->size());
        const QRect room = area ? within->rect() : ShownRect(&root, &root);
        if (!room.contains(at))
            faults << Describe(w) + QStringLiteral(": out of reach");
        if (needed > 0 || qobject_cast<const QComboBox*>(w))
            texts << w;
    }
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j) {
            const QWidget* a = texts[i];
            const QWidget* b = texts[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (ShownRect(a, &root).intersects(ShownRect(b, &root)))
                faults << Describe(a) + QStringLiteral(" is drawn over ") + Describe(b);
        }
    return faults;
}

} // namespace testsupport
