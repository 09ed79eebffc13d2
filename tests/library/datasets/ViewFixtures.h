#pragma once
#include "TestDoubles.h"

#include "library/datasets/DVDataset.h"

namespace datasets::test {

// A derived-variable view over the given columns (the last is the
// response), labelled "v0", "v1", ... with column indexes 2000 + c and record
// ids 11, 12, ...
inline std::shared_ptr<DVDataset> MakeDV(const std::vector<std::vector<double>>& columns,
                                         std::shared_ptr<IDataSet> source = nullptr)
{
    const int c = static_cast<int>(columns.size());
    const int r = c ? static_cast<int>(columns[0].size()) : 0;
    if (!source)
        source = std::make_shared<TableDataSet>(columns);
    std::vector<long> ids(static_cast<std::size_t>(r));
    for (int i = 0; i < r; ++i)
        ids[static_cast<std::size_t>(i)] = 11 + i;
    QStringList labels;
    QStringList longLabels;
    std::vector<long> indexes;
    for (int i = 0; i < c; ++i) {
        labels << QStringLiteral("v%1").arg(i);
        longLabels << QStringLiteral("Variable %1").arg(i);
        indexes.push_back(2000 + i);
    }
    auto view = std::make_shared<DVDataset>();
    view->Init(source, ids, columns, labels, longLabels, indexes, r, c);
    return view;
}

} // namespace datasets::test
