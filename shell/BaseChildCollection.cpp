/*
 * Keeps the open run windows as guarded pointers and looks them up by window handle. A window that
 * is deleted elsewhere leaves a null entry behind, so the searches by handle test the pointer
 * before they read the handle. Add relies on Item to keep handles unique among live windows.
 */
#include "shell/BaseChildCollection.h"

#include "interfaces/MrvnError.h"
#include "shell/BaseChild.h"

#include <algorithm>

namespace shell {

BaseChildCollection::~BaseChildCollection()
{
    // ProgramClose makes closeEvent skip the close handler, so no question is asked here; a locked
    // window still refuses.
    for (auto& window : m_items)
        if (window)
            window->Unload(BaseChild::ProgramClose);
}

BaseChild* BaseChildCollection::Add(BaseChild* window)
{
    if (!window)
        throw MrvnError(91, "BaseChildCollection::Add", "Object variable not set");
    // A second Add of the same window lands here too, since its handle is already listed.
    if (Item(window->hWnd()))
        throw MrvnError(457, "BaseChildCollection::Add", "This key is already associated with an element");
    m_items.emplace_back(window);
    return m_items.back();
}

bool BaseChildCollection::Contains(const BaseChild* window) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const QPointer<BaseChild>& w) { return w == window; });
}

BaseChild* BaseChildCollection::Item(long handle) const
{
    for (const auto& window : m_items)
        if (window && window->hWnd() == handle)
            return window;
    return nullptr;
}

void BaseChildCollection::Remove(long handle)
{
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [&](const QPointer<BaseChild>& w) { return w && w->hWnd() == handle; });
    if (it == m_items.end())
        throw MrvnError(5, "BaseChildCollection::Remove", "Invalid procedure call or argument");
    m_items.erase(it);
}

} // namespace shell
