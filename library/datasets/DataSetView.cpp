/*
 * Gives the views their shared range checks and number format, and answers cell, label and index
 * requests from a copied table. Each table access first passes a check that raises for a bad row
 * or column, so the vectors behind it are not indexed out of range. A view that has not adopted a
 * table should be asked only for its size.
 */
#include "DataSetView.h"

#include "ViewErrors.h"
#include "platform/automation/NumberText.h"

#include <algorithm>

namespace datasets {

void ViewAnswers::OutOfRange(const char* what, int index, int count, const char* member) const
{
    ViewErrors::OutOfRange(ViewName(), member,
                           std::string(what) + " " + std::to_string(index) + " of " + std::to_string(count));
}

// With 10 rows, an end of -1 or 50 becomes 9. An end of -3 is not replaced, so with start 0 it
// raises.
int ViewAnswers::VectorizeEnd(int startRow, int endRow) const
{
    const int rows = Rows();
    if (endRow == -1 || endRow > rows - 1)
        endRow = rows - 1;
    if (rows == 0 || startRow > endRow)
        ViewErrors::OutOfRange(ViewName(), "Vectorize",
                               "rows " + std::to_string(startRow) + " to " + std::to_string(endRow));
    // Still needed after the test above: rows -5 to -3 are in order but lie outside the view.
    CheckIndex("row", startRow, rows, "Vectorize");
    return endRow;
}

QString ViewAnswers::NumberText(double value) { return automation::NumberText::FormatUser(value); }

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
    endRow = VectorizeEnd(startRow, endRow);
    const auto& cells = m_table.Values[static_cast<std::size_t>(column)];
    // The end iterator points one past the last row, hence the + 1. Former contents of `values`
    // are replaced.
    values.assign(cells.begin() + startRow, cells.begin() + endRow + 1);
}

// The span points into the view's own table, so it must not be used after the view adopts another
// table or is destroyed.
std::span<const double> DataSetView::ColumnValues(int column) const
{
    CheckColumn(column, "ColumnValues");
    return m_table.Values[static_cast<std::size_t>(column)];
}

} // namespace datasets
