#pragma once
#include "interfaces/IDataSetStats.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace datasets {

// Column statistics keyed "d" followed by the column number, and "y" for the
// response, in the order they were added.
class ColumnStatisticsCollection final {
public:
    void Add(const QString& key, std::shared_ptr<IDataSetStats> statistics);
    bool Contains(const QString& key) const { return Find(key) != nullptr; }
    // Raises 5 for an absent key.
    std::shared_ptr<IDataSetStats> Item(const QString& key) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    QStringList Keys() const;

private:
    const std::shared_ptr<IDataSetStats>* Find(const QString& key) const;

    std::vector<std::pair<QString, std::shared_ptr<IDataSetStats>>> m_items;
};

} // namespace datasets
