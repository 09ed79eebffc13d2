/*
 * Packs the texts of a table into one character buffer with a running end offset per cell, so that
 * a cell starts where the one before it ends.
 */
#include "platform/controls/FlexGridTable.h"

#include <algorithm>

namespace controls {

FlexGridTable::FlexGridTable(long columns) : m_columns(std::max(0L, columns)) {}

void FlexGridTable::Reserve(long rows, std::size_t characters)
{
    m_ends.reserve(std::size_t(std::max(0L, rows)) * std::size_t(m_columns));
    m_text.reserve(characters);
}

void FlexGridTable::AppendCell(QStringView text)
{
    if (m_columns == 0)
        return;
    m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size());
    m_ends.push_back(m_text.size());
}

void FlexGridTable::AppendRow(const QStringList& cells)
{
    for (long c = 0; c < m_columns; ++c)
        AppendCell(c < cells.size() ? QStringView(cells[c]) : QStringView());
}

void FlexGridTable::AppendRow(std::initializer_list<QStringView> cells)
{
    auto it = cells.begin();
    for (long c = 0; c < m_columns; ++c)
        AppendCell(it != cells.end() ? *it++ : QStringView());
}

// Integer division leaves an unfinished last row uncounted: 5 cells in 2 columns make 2 rows, and
// Contains hides the fifth cell.
long FlexGridTable::Rows() const { return m_columns == 0 ? 0 : long(m_ends.size() / std::size_t(m_columns)); }

bool FlexGridTable::Contains(long row, long column) const
{
    return row >= 0 && column >= 0 && column < m_columns && row < Rows();
}

QStringView FlexGridTable::Cell(long row, long column) const
{
    if (!Contains(row, column))
        return {};
    const std::size_t index = std::size_t(row) * std::size_t(m_columns) + std::size_t(column);
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    // After appending "ab" and "c" the ends are 2 and 3, so cell 1 starts at 2 with length 1. The
    // view points into the buffer and must not outlive an append.
    return QStringView(m_text.data() + begin, qsizetype(m_ends[index] - begin));
}

std::size_t FlexGridTable::MemoryBytes() const
{
    return m_text.capacity() * sizeof(char16_t) + m_ends.capacity() * sizeof(std::size_t);
}

} // namespace controls
