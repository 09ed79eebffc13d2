#pragma once
#include <QStringList>

#include <vector>

namespace datasets {

// The table a view copies when it is built: cells column by column (so that
// one variable is one contiguous array), a record id per row, and the names
// and source indexes of every column.
struct ViewTable {
    int Rows = 0;
    int Columns = 0;
    std::vector<std::vector<double>> Values; // [column][row]
    std::vector<long> RecordIds;
    QStringList Labels;
    QStringList LongLabels;
    std::vector<long> ColumnIndexes;

    // Sizes every array for the given shape, cells 0.
    void Resize(int columns, int rows);
    // Keeps only the first `rows` rows.
    void Truncate(int rows);
};

} // namespace datasets
