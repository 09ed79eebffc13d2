#pragma once
#include "library/document/tree/TreeRun.h"

#include <QString>
#include <memory>
#include <vector>

namespace document {

// The tree's run entries in insertion order, keyed by IRun::HashCode.
class TreeRunCollection final {
public:
    TreeRun* AddNew(std::shared_ptr<IRun> run, const QString& runNode);
    // Adds under the entry's run hash code; returns the last entry.
    TreeRun* Add(std::unique_ptr<TreeRun> entry);
    bool Contains(const TreeRun* entry) const;
    // The entry before the given one; nullptr for the first or an unknown.
    TreeRun* GetPrevious(const TreeRun* entry) const;
    bool Exists(const QString& hashCode) const;
    // Raises 5 for an absent key.
    TreeRun* Item(const QString& hashCode) const;
    TreeRun* Find(const QString& hashCode) const;
    int Count() const { return static_cast<int>(m_entries.size()); }
    void Remove(const QString& hashCode);
    const std::vector<std::unique_ptr<TreeRun>>& Entries() const { return m_entries; }

private:
    std::vector<std::unique_ptr<TreeRun>> m_entries;
};

} // namespace document
