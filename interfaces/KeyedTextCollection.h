#pragma once
#include "interfaces/MrvnError.h"

#include <QString>
#include <utility>
#include <vector>

// An ordered collection of texts keyed by text, as the configuration hands
// out settings and attributes. Reading a key that is absent raises, as the
// callers expect of a keyed collection; Contains lets a caller test first.
class KeyedTextCollection {
public:
    // Keeps the first item of a key when the same key is added twice.
    void Add(const QString& key, const QString& value)
    {
        if (!Contains(key))
            m_items.emplace_back(key, value);
    }

    bool Contains(const QString& key) const { return Find(key) != nullptr; }

    // Raises MrvnError 5 ("Invalid procedure call or argument") for an
    // absent key.
    const QString& Item(const QString& key) const
    {
        if (const QString* value = Find(key))
            return *value;
        throw MrvnError(5, "KeyedTextCollection",
                        "Invalid procedure call or argument: no item with key '" + key.toStdString() + "'");
    }

    QString Value(const QString& key, const QString& fallback = QString()) const
    {
        const QString* value = Find(key);
        return value ? *value : fallback;
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    // Positions from 0, in document order.
    const QString& KeyAt(int index) const { return m_items.at(static_cast<std::size_t>(index)).first; }
    const QString& ItemAt(int index) const { return m_items.at(static_cast<std::size_t>(index)).second; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    const QString* Find(const QString& key) const
    {
        for (const auto& item : m_items)
            if (item.first == key)
                return &item.second;
        return nullptr;
    }

    std::vector<std::pair<QString, QString>> m_items;
};
