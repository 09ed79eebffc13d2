/*
 * Owns the panes in the order they were added and finds them by 1-based position or by key.
 */
#include "shell/BasePaneCollection.h"

#include "interfaces/MrvnError.h"
#include "shell/BasePane.h"

namespace shell {

BasePane* BasePaneCollection::Add(std::unique_ptr<BasePane> pane, const QString& key)
{
    m_items.push_back({key, std::move(pane)});
    // The pane lives outside the vector's storage, so this pointer survives later growth, until
    // the pane is removed.
    return m_items.back().Pane.get();
}

BasePane* BasePaneCollection::Item(int position) const
{
    // With three panes, positions 1 to 3 are valid and map to indexes 0 to 2; 0 and 4 raise.
    if (position < 1 || position > Count())
        throw MrvnError(5, "BasePaneCollection::Item", "Invalid procedure call or argument");
    return m_items[static_cast<std::size_t>(position - 1)].Pane.get();
}

BasePane* BasePaneCollection::Item(const QString& key) const
{
    // Panes added without a key store an empty one, so an empty key must not match. Of duplicate
    // keys, the first added wins.
    for (const auto& entry : m_items)
        if (!key.isEmpty() && entry.Key == key)
            return entry.Pane.get();
    throw MrvnError(5, "BasePaneCollection::Item", "Invalid procedure call or argument: " + key.toStdString());
}

void BasePaneCollection::Remove(int position)
{
    if (position < 1 || position > Count())
        throw MrvnError(5, "BasePaneCollection::Remove", "Invalid procedure call or argument");
    // Destroys the pane object and moves each later pane down one position.
    m_items.erase(m_items.begin() + (position - 1));
}

} // namespace shell
