/*
 * Keeps pointers to a group of menu controls and finds, checks and unchecks them by command id;
 * the checked state lives in the controls, not here.
 */
#include "shell/MenuGroup.h"

#include "platform/controls/CommandBarControl.h"

#include <algorithm>

namespace shell {

void MenuGroup::Init(long id, int count, int defaultIndex, controls::CommandBar* menuBar)
{
    m_id = id;
    m_count = count;
    m_default = defaultIndex;
    m_menuBar = menuBar;
    m_controls.clear();
}

int MenuGroup::AddMenu(const QString& key, controls::CommandBarControl* control)
{
    m_controls.emplace_back(key, control);
    return Count();
}

bool MenuGroup::Contains(long id) const
{
    return std::any_of(m_controls.begin(), m_controls.end(), [&](const auto& e) { return e.second->Id() == id; });
}

// Checks each control with this id and unchecks the others; an id outside the group leaves none
// checked.
void MenuGroup::SelectMenu(long id)
{
    for (auto& entry : m_controls)
        entry.second->SetChecked(entry.second->Id() == id);
}

long MenuGroup::Selected() const
{
    for (const auto& entry : m_controls)
        if (entry.second->Checked())
            return entry.second->Id();
    return 0;
}

} // namespace shell
