/*
 * Serves one results row at a time to the grid: Text and Status check the bounds, then share one
 * formatted row, which Format remakes only when the row number changes.
 */
#include "library/results/ResultsGridSource.h"

#include <algorithm>

namespace results {

// A null record list gives a count of 0, so Text and Status return before Format would dereference
// it.
ResultsGridSource::ResultsGridSource(std::shared_ptr<const std::vector<ResultRecord>> records, long count,
                                     TableSettings settings)
    : m_records(std::move(records))
    , m_count(std::clamp<long>(count, 0, m_records ? long(m_records->size()) : 0))
    , m_settings(std::move(settings))
{}

void ResultsGridSource::Format(long row) const
{
    if (row == m_row)
        return;
    for (QString& cell : m_cells)
        cell.clear();
    m_status = FormatResultRow((*m_records)[std::size_t(row)], m_settings, false, m_cells);
    m_row = row;
}

QString ResultsGridSource::Text(long row, long column) const
{
    if (row < 0 || row >= m_count || column < 0 || column >= Columns())
        return {};
    Format(row);
    return m_cells[column];
}

int ResultsGridSource::Status(long row) const
{
    if (row < 0 || row >= m_count)
        return -1;
    Format(row);
    return m_status;
}

} // namespace results
