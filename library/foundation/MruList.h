#pragma once
#include <QString>
#include <QStringList>

class QComboBox;

namespace foundation {

// A list of recent paths behind a combo box, kept in the library's settings
// in the recent list format of RegistryLib (section given at Init; capacity
// "MaxValues", default 10). The store is written on every Add.
class MruList final {
public:
    static constexpr long DefaultCapacity = 10;

    void Init(const QString& section, QComboBox* combo);
    // Moves an existing path to the newest place, or appends it; the oldest
    // entry drops out beyond the capacity.
    void Add(const QString& path);
    // The paths, newest first.
    QStringList GetPathList() const;
    void Save() const;

    bool Contains(const QString& path) const { return m_paths.contains(path); }
    long Capacity() const { return m_capacity; }

private:
    void Remove(const QString& path);
    // Fills the box newest first and shows the newest path; an empty list
    // leaves the box empty.
    void Refresh();

    QComboBox* m_combo = nullptr;
    QStringList m_paths; // oldest first
    QString m_section;
    long m_count = -1;
    long m_capacity = DefaultCapacity;
};

} // namespace foundation
