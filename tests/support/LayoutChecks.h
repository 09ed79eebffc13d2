#pragma once
// What a user sees of a panel or a dialog, read from its widgets: the
// captions, figures and boxes that are cut, the controls drawn over one
// another, and the parts that neither the window nor a scroll bar brings
// into view. Each finding is one line, "name: what", so that a failing case
// says where to look.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace layoutchecks {

// A widget's name for a finding: its object name, else its class.
inline QString NameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Its name and the text it shows.
inline QString Describe(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* box = qobject_cast<const QComboBox*>(widget))
        text = box->currentText();
    return NameOf(widget) + QStringLiteral(" \"") + text.left(60) + QLatin1Char('"');
}

// How wide a button must be to show its caption whole; 0 when it shows none.
inline int CaptionWidth(const QAbstractButton* button)
{
    if (button->text().isEmpty())
        return 0;
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        // The caption and the style's margins around it, or the button's own
        // size where its style draws it in less.
        return std::min(push->fontMetrics().horizontalAdvance(QString(push->text()).remove(QLatin1Char('&')))
                            + 2 * push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push),
                        push->sizeHint().width());
    if (const auto* tool = qobject_cast<const QToolButton*>(button))
        return tool->arrowType() != Qt::NoArrow || tool->toolButtonStyle() == Qt::ToolButtonIconOnly
                   ? 0
                   : tool->sizeHint().width();
    return button->sizeHint().width();
}

// Whether the widget shows a text of its own that another must not cover.
inline bool ShowsText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().trimmed().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return CaptionWidth(button) > 0;
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget);
}

// The part of the panel the window shows: the panel's rectangle within
// every widget that holds it.
inline QRect ShownPart(const QWidget& panel)
{
    QRect shown = panel.rect();
    for (const QWidget* holder = panel.parentWidget(); holder; holder = holder->parentWidget()) {
        shown &= QRect(panel.mapFrom(holder, QPoint(0, 0)), holder->size());
        if (holder->isWindow())
            break;
    }
    return shown;
}

// A widget that is part of another control's own drawing (the box of a
// list, the text field of a spin box, the viewport and bars of a table or a
// scroll area): the control it belongs to is checked instead.
inline bool IsInsideAControl(const QWidget* widget, const QWidget& panel)
{
    for (const QWidget* holder = widget->parentWidget(); holder && holder != &panel; holder = holder->parentWidget()) {
        if (qobject_cast<const QComboBox*>(holder) || qobject_cast<const QAbstractItemView*>(holder))
            return true;
        // A spin box's text field is read as the spin box's text.
        if (qobject_cast<const QAbstractSpinBox*>(holder))
            return true;
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(holder);
            area && !qobject_cast<const QScrollArea*>(holder))
            return true;
        if (holder->isWindow())
            return true;
    }
    return false;
}

// The scroll area whose scrolled content is `content`, if any.
inline const QScrollArea* ScrollingArea(const QWidget* content)
{
    const QWidget* viewport = content->parentWidget();
    auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport && area->widget() == content ? area : nullptr;
}

// Whether the widget is cut by a widget that holds it, or lies past what
// the panel shows, where no scroll bar brings it into view.
inline bool OutOfReach(const QWidget* widget, const QWidget& panel)
{
    QRect at = widget->rect();
    const QWidget* w = widget;
    while (w != &panel) {
        const QWidget* holder = w->parentWidget();
        if (!holder)
            return false;
        if (const QScrollArea* area = ScrollingArea(w)) {
            // Anything within the scrolled content can be scrolled to when
            // the bars reach the content's far edges.
            const int acrossNeeded = w->width() - holder->width(), downNeeded = w->height() - holder->height();
            if (acrossNeeded > 0 && area->horizontalScrollBar()->maximum() < acrossNeeded)
                return true;
            if (downNeeded > 0 && area->verticalScrollBar()->maximum() < downNeeded)
                return true;
            at = holder->rect();
        } else {
            at.translate(w->pos());
            if (!holder->rect().contains(at))
                return true;
        }
        w = holder;
    }
    return !ShownPart(panel).contains(at);
}

// The room a line edit gives its text: its inside less the frame and the
// margins the line edit keeps on either side of the text.
inline int TextRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect inside = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    constexpr int kLineEditHorizontalMargin = 2; // the line edit's own, each side
    return inside.width() - margins.left() - margins.right() - 2 * kLineEditHorizontalMargin;
}

// The items of a list that its closed box cannot show whole: whichever the
// user picks is drawn in the box's text field. An editable list holds what
// the user types (a path), which scrolls in its field, and is left out.
inline QStringList CutItems(const QComboBox& list)
{
    if (list.isEditable())
        return {};
    QStyleOptionComboBox option;
    option.initFrom(&list);
    const int room = list.style()
                         ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list)
                         .adjusted(1, 0, -1, 0)
                         .width();
    QStringList cut;
    for (int i = 0; i < list.count(); ++i)
        if (list.fontMetrics().horizontalAdvance(list.itemText(i)) > room)
            cut << list.itemText(i);
    return cut;
}

// The captions and values of a tree (a statistics pane) that their column
// cuts; a tree that scrolls across to them is not cut.
inline QStringList CutTreeTexts(const QTreeWidget& tree)
{
    if (tree.horizontalScrollBar()->maximum() > 0)
        return {};
    QStringList cut;
    const auto check = [&](QTreeWidgetItem* item, int depth) {
        for (int column = 0; column < tree.columnCount(); ++column) {
            const QString text = item->text(column);
            if (text.isEmpty())
                continue;
            const int indent = column == 0 ? (depth + (tree.rootIsDecorated() ? 1 : 0)) * tree.indentation() : 0;
            // The item's own font where it has one, else the tree's.
            const QFont font = item->data(column, Qt::FontRole).isValid() ? item->font(column) : tree.font();
            const int needed = QFontMetrics(font).horizontalAdvance(text) + indent;
            // The margins of an item's text, as the view's style draws it.
            const int margins = 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
            if (needed + margins > tree.columnWidth(column))
                cut << text;
        }
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree.topLevelItem(i);
        if (top->isHidden())
            continue;
        check(top, 0);
        if (!top->isExpanded())
            continue;
        for (int k = 0; k < top->childCount(); ++k)
            if (!top->child(k)->isHidden())
                check(top->child(k), 1);
    }
    return cut;
}

// Whether the children of this widget are laid out by the widget's own
// drawing (a tab widget's bar over its pages' frame, a stack's pages, a
// scroll area's bars): those may touch or share their place.
inline bool OwnsItsChildren(const QWidget* holder)
{
    return qobject_cast<const QTabWidget*>(holder) || qobject_cast<const QStackedWidget*>(holder)
           || qobject_cast<const QAbstractScrollArea*>(holder) || qobject_cast<const QComboBox*>(holder)
           || qobject_cast<const QAbstractSpinBox*>(holder);
}

// How far the check reads lists: every item a closed list may show and
// every cell of a tree (a statistics pane), or only the item shown now and
// no tree cells (a grid of records or functions, whose columns the user
// widens).
struct Scope {
    bool EveryListItem = true;
    bool TreeCells = true;
};

// Everything the panel shows cut, drawn over another control, or out of
// the user's reach; one "name: what" each.
inline QStringList CutCoveredOrOutOfReach(QWidget& panel, Scope scope = {})
{
    QStringList found;
    QList<QWidget*> shown;
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&panel) || IsInsideAControl(widget, panel))
            continue;
        shown << widget;
    }
    for (QWidget* widget : shown) {
        const QString name = NameOf(widget);
        auto* label = qobject_cast<QLabel*>(widget);
        const QString what = name + QStringLiteral(": ") + (label ? label->text().left(60) : QString());
        if (widget->width() <= 0 || widget->height() <= 0) {
            // A holder whose widgets are all hidden shows nothing.
            const auto children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            if (ShowsText(widget)
                || std::any_of(children.begin(), children.end(), [widget](const QWidget* child) {
                       return !child->isWindow() && child->isVisibleTo(widget);
                   }))
                found << what + QStringLiteral(" (no room at all)");
            continue;
        }
        if (OutOfReach(widget, panel)) {
            found << what + QStringLiteral(" (cut or out of reach)");
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->width() < CaptionWidth(button))
                found << name + QStringLiteral(": ") + button->text() + QStringLiteral(" (caption cut)");
            else if (CaptionWidth(button) > 0 && button->height() < button->minimumSizeHint().height())
                found << name + QStringLiteral(": ") + button->text() + QStringLiteral(" (caption cut below)");
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            for (const QString& item : CutItems(*list))
                if (scope.EveryListItem || item == list->currentText())
                    found << name + QStringLiteral(" item: ") + item;
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // A figure shown in part reads as another figure; a path or a
            // name scrolls in its box as the user types it.
            bool figure = false;
            QLocale().toDouble(edit->text().trimmed(), &figure);
            if (!figure)
                edit->text().trimmed().toDouble(&figure);
            if (figure && edit->fontMetrics().horizontalAdvance(edit->text()) > TextRoom(*edit))
                found << name + QStringLiteral(": ") + edit->text() + QStringLiteral(" (shown in part)");
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
            // An up-down that draws no text of its own (its arrows beside a
            // box) shows nothing in part.
            const bool drawsText = !spin->styleSheet().contains(QLatin1String("transparent"));
            if (auto* field = spin->findChild<QLineEdit*>();
                drawsText && field && !field->text().isEmpty()
                && field->fontMetrics().horizontalAdvance(field->text()) > TextRoom(*field))
                found << name + QStringLiteral(": ") + field->text() + QStringLiteral(" (shown in part)");
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget); tree && scope.TreeCells) {
            for (const QString& text : CutTreeTexts(*tree))
                found << name + QStringLiteral(" item: ") + text;
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            const int needed = group->fontMetrics().horizontalAdvance(group->title()) + 16;
            if (!group->title().trimmed().isEmpty() && group->width() < needed)
                found << name + QStringLiteral(": ") + group->title() + QStringLiteral(" (title cut)");
        } else if (label && !label->text().trimmed().isEmpty()) {
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : label->sizeHint().width() <= label->width()
                                                      && label->minimumSizeHint().height() <= label->height();
            if (!fits)
                found << what + QStringLiteral(" (cut)");
        }
    }
    // Controls that a layout puts side by side never share a pixel (a
    // control that places its own parts, a grid's bars over its cells, is
    // left to itself).
    for (int i = 0; i < shown.size(); ++i) {
        QWidget* a = shown[i];
        if (OwnsItsChildren(a->parentWidget()) || !a->parentWidget()->layout())
            continue;
        for (int k = i + 1; k < shown.size(); ++k) {
            QWidget* b = shown[k];
            if (b->parentWidget() != a->parentWidget())
                continue;
            const QRect both = a->geometry() & b->geometry();
            if (both.isValid() && both.width() > 0 && both.height() > 0)
                found << NameOf(a) + QStringLiteral(" and ") + NameOf(b) + QStringLiteral(" (drawn over each other)");
        }
    }
    // Nor does one text cover another, wherever the two are held.
    QList<QWidget*> texts;
    for (QWidget* widget : shown)
        if (ShowsText(widget))
            texts << widget;
    const auto shownRect = [&panel](const QWidget* widget) {
        QRect at(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
        for (const QWidget* holder = widget->parentWidget(); holder && holder != &panel;
             holder = holder->parentWidget())
            at &= QRect(holder->mapTo(&panel, QPoint(0, 0)), holder->size());
        return at;
    };
    for (int i = 0; i < texts.size(); ++i)
        for (int k = i + 1; k < texts.size(); ++k) {
            QWidget* a = texts[i];
            QWidget* b = texts[k];
            if (a->parentWidget() == b->parentWidget() || a->isAncestorOf(b) || b->isAncestorOf(a))
                continue; // siblings are checked above
            if (shownRect(a).intersects(shownRect(b)))
                found << Describe(a) + QStringLiteral(" is drawn over ") + Describe(b);
        }
    return found;
}

// A dialog as its user meets it: everything it shows whole and in reach,
// and a window wide enough for its title beside the title bar's buttons.
inline QStringList DialogFaults(QWidget& dialog)
{
    QStringList found = CutCoveredOrOutOfReach(dialog);
    const int title = QFontMetrics(dialog.font()).horizontalAdvance(dialog.windowTitle());
    if (dialog.width() < title + 120)
        found << QStringLiteral("the title \"%1\" needs a wider window than %2 px")
                     .arg(dialog.windowTitle())
                     .arg(dialog.width());
    return found;
}

// MRVN_PANEL_PICTURES=<folder>: a picture of the widget as it is shown.
inline void SavePicture(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace layoutchecks
