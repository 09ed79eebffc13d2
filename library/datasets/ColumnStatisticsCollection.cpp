/*
 * Keeps statistics records in a vector of key and pointer pairs, so that Keys returns them in
 * insertion order. Add, Item and Contains all go through the linear search in Find, which is what
 * keeps keys unique.
 */
#include "ColumnStatisticsCollection.h"

#include "ViewErrors.h"

namespace datasets {

void ColumnStatisticsCollection::Add(const QString& key, std::shared_ptr<IDataSetStats> statistics)
{
    // The check comes before the append, so a refused duplicate leaves the collection unchanged.
    if (Find(key))
        ViewErrors::BuildRefused(457, "ColumnStatisticsCollection", "Add",
                                 "This key is already associated with an element of this collection");
    m_items.emplace_back(key, std::move(statistics));
}

std::shared_ptr<IDataSetStats> ColumnStatisticsCollection::Item(const QString& key) const
{
    if (const auto* found = Find(key))
        return *found;
    ViewErrors::InvalidArgument("ColumnStatisticsCollection", "Item",
                                "no statistics under '" + key.toStdString() + "'");
}

QStringList ColumnStatisticsCollection::Keys() const
{
    QStringList keys;
    for (const auto& [key, value] : m_items)
        keys.append(key);
    return keys;
}

// The returned pointer points into the vector, and a later Add may invalidate it.
const std::shared_ptr<IDataSetStats>* ColumnStatisticsCollection::Find(const QString& key) const
{
    for (const auto& [k, value] : m_items) {
        if (k == key)
            return &value;
    }
    return nullptr;
}

} // namespace datasets
