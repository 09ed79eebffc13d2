/*
 * Keeps the runs as key and pointer pairs in one vector, which lookups by key scan from the front.
 */
#include "platform/core/RunTreeStore.h"

#include "interfaces/MrvnError.h"

#include <algorithm>

namespace core {

std::shared_ptr<IRun> RunTreeStore::Add(const std::shared_ptr<IRun>& run, const QString& key)
{
    // The run already under this key wins and is returned, so callers must go on with the result,
    // not with the run they passed.
    if (auto existing = Item(key))
        return existing;
    m_runs.emplace_back(key, run);
    return run;
}

std::shared_ptr<IRun> RunTreeStore::Item(const QString& key) const
{
    for (const auto& [k, run] : m_runs) {
        if (k == key)
            return run;
    }
    return nullptr;
}

std::shared_ptr<IRun> RunTreeStore::ItemAt(long position) const
{
    // Positions count from 1: with three runs, 1 to 3 are valid and 3 reads m_runs[2].
    if (position < 1 || position > Count())
        throw MrvnError(9, "RunTreeStore", "Subscript out of range");
    return m_runs[position - 1].second;
}

bool RunTreeStore::Remove(const QString& key)
{
    return std::erase_if(m_runs, [&](const auto& entry) { return entry.first == key; }) > 0;
}

bool RunTreeStore::Contains(const QString& key) const { return Item(key) != nullptr; }

std::vector<std::shared_ptr<IRun>> RunTreeStore::Items() const
{
    std::vector<std::shared_ptr<IRun>> runs;
    for (const auto& entry : m_runs)
        runs.push_back(entry.second);
    return runs;
}

} // namespace core
