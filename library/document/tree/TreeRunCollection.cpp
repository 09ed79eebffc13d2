/*
 * Keeps the run entries in a vector and finds them by asking each run for its current hash code,
 * so no key is stored beside an entry. AddNew ends in Add, which refuses an entry without a run
 * and a second run with the same hash code.
 */
#include "library/document/tree/TreeRunCollection.h"

#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"

namespace document {

TreeRun* TreeRunCollection::AddNew(std::shared_ptr<IRun> run, const QString& runNode)
{
    auto entry = std::make_unique<TreeRun>();
    entry->Init(std::move(run), runNode);
    return Add(std::move(entry));
}

TreeRun* TreeRunCollection::Add(std::unique_ptr<TreeRun> entry)
{
    if (!entry || !entry->RunObject())
        throw MrvnError(91, "TreeRunCollection::Add", "Object variable not set");
    if (Exists(entry->RunObject()->HashCode()))
        throw MrvnError(457, "TreeRunCollection::Add",
                        "This key is already associated with an element of this collection");
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

// Compares run objects, not entry addresses, so another entry that wraps the same run counts as
// contained; null gives false.
bool TreeRunCollection::Contains(const TreeRun* entry) const
{
    for (const auto& e : m_entries)
        if (e->Equals(entry))
            return true;
    return false;
}

// Starts at index 1 because the first entry has none before it. Unlike Contains, it compares entry
// addresses.
TreeRun* TreeRunCollection::GetPrevious(const TreeRun* entry) const
{
    for (size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].get() == entry)
            return m_entries[i - 1].get();
    return nullptr;
}

bool TreeRunCollection::Exists(const QString& hashCode) const { return Find(hashCode) != nullptr; }

TreeRun* TreeRunCollection::Find(const QString& hashCode) const
{
    for (const auto& e : m_entries)
        if (e->RunObject() && e->RunObject()->HashCode() == hashCode)
            return e.get();
    return nullptr;
}

TreeRun* TreeRunCollection::Item(const QString& hashCode) const
{
    TreeRun* entry = Find(hashCode);
    if (!entry)
        throw MrvnError(5, "TreeRunCollection::Item", "Invalid procedure call or argument");
    return entry;
}

// An absent key is no error here, whereas Item raises 5.
void TreeRunCollection::Remove(const QString& hashCode)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if ((*it)->RunObject() && (*it)->RunObject()->HashCode() == hashCode) {
            m_entries.erase(it);
            return;
        }
}

} // namespace document
