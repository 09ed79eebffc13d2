/*
 * Gives a view's table its shape and later cuts its rows, keeping the cell columns and the record
 * ids as long as Rows says.
 */
#include "ViewTable.h"

namespace datasets {

void ViewTable::Resize(int columns, int rows)
{
    Columns = columns;
    Rows = rows;
    Values.assign(static_cast<std::size_t>(columns), std::vector<double>(static_cast<std::size_t>(rows), 0.0));
    RecordIds.assign(static_cast<std::size_t>(rows), 0);
    Labels = QStringList(columns, QString());
    LongLabels = QStringList(columns, QString());
    ColumnIndexes.assign(static_cast<std::size_t>(columns), 0);
}

void ViewTable::Truncate(int rows)
{
    // Labels and column indexes belong to columns, so they stay.
    Rows = rows;
    for (auto& column : Values)
        column.resize(static_cast<std::size_t>(rows));
    RecordIds.resize(static_cast<std::size_t>(rows));
}

} // namespace datasets
