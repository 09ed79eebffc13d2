/*
 * Keeps an ordered list of controls in step with the actions of one Qt widget, which may be a menu
 * bar, a toolbar or a menu. Each control puts two actions into the widget, its separator and then
 * its own, and adding and removing treat them as a pair. A popup control carries a nested bar
 * around a new menu, so bars form a tree that Find() can walk. When there is an owner, it hands
 * out ids for popup bars, watches them and receives the Executed signal of buttons.
 */
#include "platform/controls/CommandBar.h"

#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QPainter>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <iterator>

namespace controls {

CommandBar::CommandBar(Kind kind, long barId, const QString& title, CommandBars* owner, QWidget* widget)
    : QObject(owner)
    , m_kind(kind)
    , m_barId(barId)
    , m_title(title)
    , m_owner(owner)
    , m_widget(widget)
{}

// These three go by the widget's real class, not by m_kind, and give null when it is another one.
QMenuBar* CommandBar::MenuBar() const { return qobject_cast<QMenuBar*>(m_widget); }
QToolBar* CommandBar::ToolBar() const { return qobject_cast<QToolBar*>(m_widget); }
QMenu* CommandBar::Menu() const { return qobject_cast<QMenu*>(m_widget); }

// Positions count from 1 to Count(); any other gives null.
CommandBarControl* CommandBar::Control(int index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return m_controls[static_cast<std::size_t>(index - 1)];
}

// Inserts ahead of the control at the 1-based position `before`; a value outside 1 to Count()
// appends. With three controls, 2 makes the new one second, while 0 or 4 puts it last.
CommandBarControl* CommandBar::Add(bool popup, long id, const QString& caption, int before, long popupBarId)
{
    auto* control = new CommandBarControl(popup ? CommandBarControl::Type::Popup : CommandBarControl::Type::Button, id,
                                          caption, this);
    if (popup) {
        auto* menu = new QMenu(caption, m_widget);
        // Zero asks for a fresh id from the owner; without an owner the bar keeps 0.
        if (popupBarId == 0 && m_owner)
            popupBarId = m_owner->NextPopupBarId();
        auto* bar = new CommandBar(Kind::Popup, popupBarId, caption, m_owner, menu);
        // The constructor made the owner its parent; moved under the control, the nested bar is
        // deleted along with it.
        bar->setParent(control);
        control->AttachPopup(bar);
        if (m_owner)
            m_owner->WatchPopup(bar);
    } else if (m_owner) {
        connect(control, &CommandBarControl::Executed, m_owner, &CommandBars::Execute);
    }

    QAction* beforeAction = nullptr;
    auto position = m_controls.end();
    if (before >= 1 && before <= Count()) {
        position = m_controls.begin() + (before - 1);
        // The neighbour's separator comes first in its pair, so inserting before its action
        // instead would split the two. A null action makes Qt append.
        beforeAction = (*position)->Separator();
    }
    m_widget->insertAction(beforeAction, control->Separator());
    m_widget->insertAction(beforeAction, control->Action());
    // The list changes only here, so the iterator taken above is still valid.
    m_controls.insert(position, control);
    return control;
}

void CommandBar::Remove(CommandBarControl* control)
{
    auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it == m_controls.end())
        return;
    m_widget->removeAction(control->Separator());
    m_widget->removeAction(control->Action());
    m_controls.erase(it);
    // Deletion waits for the event loop, so a control can be removed while one of its own signals
    // is still being handled.
    control->deleteLater();
}

// Looks through this bar's own controls before entering any popup, so with duplicate ids the one
// nearest the top wins; among popups the earlier branch does.
CommandBarControl* CommandBar::Find(long id, bool recursive) const
{
    for (auto* control : m_controls)
        if (control->Id() == id)
            return control;
    if (!recursive)
        return nullptr;
    for (auto* control : m_controls)
        if (auto* bar = control->PopupBar())
            if (auto* found = bar->Find(id, true))
                return found;
    return nullptr;
}

bool CommandBar::Visible() const
{
    // isHidden() asks about the widget's own state, so a toolbar shown in a window not yet open
    // counts as visible.
    if (auto* tb = ToolBar())
        return !tb->isHidden();
    return !m_widget->isHidden();
}

void CommandBar::SetVisible(bool visible) { m_widget->setVisible(visible); }

QIcon CommandBar::HelpIcon()
{
    // The style's own help picture is missing from many desktop themes,
    // and the fallback it then draws reads as a red cross. A blue disc
    // with a question mark says "help" everywhere.
    QIcon icon;
    // One picture for each common icon size, so that the mark is not blurred by scaling. All
    // measures follow the size: at 16 the margin is 1 and the letter 11 pixels high, at 48 they
    // are 3 and 33.
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), std::max(1.0, size / 16.0)));
        painter.setBrush(QColor(0x2F, 0x6F, 0xC3));
        const double margin = size / 16.0;
        painter.drawEllipse(QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(std::max(8, size * 11 / 16));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("?"));
        // Painting must be finished before the picture is handed to the icon.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

void CommandBar::ApplyIcon(CommandBarControl* control)
{
    // The designer file names icons by number; these map onto the platform's
    // stock icons so toolbars show pictures without shipping image files.
    static const QStyle::StandardPixmap icons[] = {
        QStyle::SP_CustomBase,             // 0: no icon
        QStyle::SP_FileIcon,               // 1: new
        QStyle::SP_DialogOpenButton,       // 2: open
        QStyle::SP_DialogSaveButton,       // 3: save
        QStyle::SP_FileDialogDetailedView, // 4: print
        QStyle::SP_DialogHelpButton,       // 5: help
        QStyle::SP_DialogCloseButton,      // 6: close
        QStyle::SP_MediaPlay,              // 7: start
        QStyle::SP_MediaStop,              // 8: stop
        QStyle::SP_FileDialogContentsView, // 9: copy
        QStyle::SP_MessageBoxInformation,  // 10: about
        QStyle::SP_MediaSeekForward,       // 11: continue
        QStyle::SP_BrowserReload,          // 12: refresh
        QStyle::SP_TrashIcon,              // 13: delete
        QStyle::SP_ComputerIcon,           // 14: data
        QStyle::SP_DirIcon,                // 15: folder
        QStyle::SP_FileDialogListView,     // 16: history
        QStyle::SP_ArrowRight,             // 17: next
    };
    QAction* action = control->Action();
    if (!action)
        return;
    const int id = control->IconId();
    // Entry 0 only keeps index and number equal, so 1 to 17 are usable. Anything else clears the
    // icon, which also removes one set earlier.
    if (id <= 0 || id >= static_cast<int>(std::size(icons))) {
        action->setIcon(QIcon());
        return;
    }
    constexpr int kHelpIcon = 5;
    action->setIcon(id == kHelpIcon ? HelpIcon() : QApplication::style()->standardIcon(icons[id]));
}

} // namespace controls
