/*
 * Keeps the state of one command and copies it to the QAction that Qt shows. Setters store the
 * value first and touch the action only if there is one, since a popup has none until AttachPopup
 * hands it the action of its menu. A click goes through OnTriggered, which restores the stored
 * check mark and then emits Executed.
 */
#include "platform/controls/CommandBarControl.h"

#include "platform/controls/CommandBar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace controls {

CommandBarControl::CommandBarControl(Type type, long id, const QString& caption, CommandBar* parentBar)
    : QObject(parentBar)
    , m_type(type)
    , m_id(id)
    , m_caption(caption)
    , m_parentBar(parentBar)
{
    // Buttons and popups both get a separator; it stays hidden until SetBeginGroup or SetVisible
    // turns it on.
    m_separator = new QAction(this);
    m_separator->setSeparator(true);
    m_separator->setVisible(false);
    if (type == Type::Button) {
        m_action = new QAction(caption, this);
        connect(m_action, &QAction::triggered, this, &CommandBarControl::OnTriggered);
    }
}

CommandBarControl::~CommandBarControl() = default;

void CommandBarControl::AttachPopup(CommandBar* popupBar)
{
    m_popupBar = popupBar;
    m_action = popupBar->Menu()->menuAction();
    // Only the caption is carried over to the menu's action, so attach the popup before setting
    // its other properties.
    m_action->setText(m_caption);
}

void CommandBarControl::OnTriggered()
{
    // Qt flips a checkable action before "triggered"; the program decides the
    // check mark itself, so put back the state it set.
    SyncCheckMark();
    // Sent last, so a handler that calls SetChecked has the final say on the check mark.
    emit Executed(this);
}

void CommandBarControl::SyncCheckMark()
{
    if (!m_action)
        return;
    m_action->setCheckable(m_checkable);
    m_action->setChecked(m_checked);
}

void CommandBarControl::SetCaption(const QString& caption)
{
    m_caption = caption;
    if (m_action)
        m_action->setText(caption);
}

void CommandBarControl::SetIconId(int iconId)
{
    m_iconId = iconId;
    if (m_parentBar)
        m_parentBar->ApplyIcon(this);
}

void CommandBarControl::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_action)
        m_action->setEnabled(enabled);
}

void CommandBarControl::SetToolTip(const QString& toolTip)
{
    m_toolTip = toolTip;
    if (m_action)
        m_action->setToolTip(toolTip);
}

void CommandBarControl::SetDescription(const QString& description)
{
    m_description = description;
    if (m_action)
        m_action->setStatusTip(description);
}

void CommandBarControl::SetShortcut(const QString& shortcut)
{
    m_shortcut = shortcut;
    // An empty text gives an empty key sequence, which removes the shortcut.
    if (m_action)
        m_action->setShortcut(QKeySequence(shortcut, QKeySequence::PortableText));
}

void CommandBarControl::SetVisible(bool visible)
{
    m_visible = visible;
    if (m_action)
        m_action->setVisible(visible);
    // Index() > 1 keeps a line from showing before the first control: at position 1 none appears,
    // at position 3 it does.
    m_separator->setVisible(visible && m_beginGroup && Index() > 1);
}

void CommandBarControl::SetBeginGroup(bool beginGroup)
{
    m_beginGroup = beginGroup;
    m_separator->setVisible(m_visible && beginGroup && Index() > 1);
}

void CommandBarControl::SetChecked(bool checked)
{
    m_checked = checked;
    // Once checked, the control stays checkable: SetChecked(true) then SetChecked(false) leaves an
    // empty check box, while SetChecked(false) alone leaves a plain item.
    m_checkable = m_checkable || checked;
    SyncCheckMark();
}

int CommandBarControl::Index() const
{
    // 0 means the control is in no bar's list, which also keeps its separator hidden.
    if (!m_parentBar)
        return 0;
    const auto& list = m_parentBar->Controls();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == this)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace controls
