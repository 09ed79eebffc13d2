#include "DataSetView.h"

#include "ViewErrors.h"
#include "platform/automation/NumberText.h"

#include <algorithm>

namespace datasets {

void DataSetView::CheckColumn(int column, const char* member) const
{
    if (column < 0 || column >= m_table.Columns)
        ViewErrors::OutOfRange(ViewName(), member,
                               "column " + std::to_string(column) + " of " + std::to_string(m_table.Columns));
}

void DataSetView::CheckRow(int row, const char* member) const
{
    if (row < 0 || row >= m_table.Rows)
        ViewErrors::OutOfRange(ViewName(), member,
                               "row " + std::to_string(row) + " of " + std::to_string(m_table.Rows));
}

double DataSetView::GetItem(int column, int row) const
{
    CheckColumn(column, "GetItem");
    CheckRow(row, "GetItem");
    return m_table.Values[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

QString DataSetView::GetItemString(int column, int row) const
{
    CheckColumn(column, "GetItemString");
    CheckRow(row, "GetItemString");
    return NumberText(m_table.Values[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)]);
}

QString DataSetView::GetLabel(int column) const
{
    CheckColumn(column, "GetLabel");
    return m_table.Labels[column];
}

QString DataSetView::GetLongLabel(int column) const
{
    CheckColumn(column, "GetLongLabel");
    return m_table.LongLabels[column];
}

long DataSetView::GetRowOriginalIndex(int row) const
{
    CheckRow(row, "GetRowOriginalIndex");
    return m_table.RecordIds[static_cast<std::size_t>(row)];
}

long DataSetView::GetColumnIndex(int column) const
{
    CheckColumn(column, "GetColumnIndex");
    return m_table.ColumnIndexes[static_cast<std::size_t>(column)];
}

void DataSetView::Vectorize(int column, std::vector<double>& values, int startRow, int endRow)
{
    CheckColumn(column, "Vectorize");
    if (endRow == -1 || endRow > m_table.Rows - 1)
        endRow = m_table.Rows - 1;
    if (m_table.Rows == 0 || startRow > endRow)
        ViewErrors::OutOfRange(ViewName(), "Vectorize",
                               "rows " + std::to_string(startRow) + " to " + std::to_string(endRow));
    CheckRow(startRow, "Vectorize");
    const auto& cells = m_table.Values[static_cast<std::size_t>(column)];
    values.assign(cells.begin() + startRow, cells.begin() + endRow + 1);
}

std::span<const double> DataSetView::ColumnValues(int column) const
{
    CheckColumn(column, "ColumnValues");
    return m_table.Values[static_cast<std::size_t>(column)];
}

QString DataSetView::NumberText(double value) { return automation::NumberText::FormatUser(value); }

} // namespace datasets
