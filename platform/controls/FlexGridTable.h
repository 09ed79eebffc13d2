#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <vector>

namespace controls {

// A table of texts, rows by columns, held compactly: the characters of all
// cells in one buffer and one end offset per cell. Built row by row, then
// handed to the flex grid as a shared, read-only table so that a table of a
// million rows is held once.
class FlexGridTable final {
public:
    explicit FlexGridTable(long columns = 0);

    // Room for rows of cells holding about `characters` characters in all.
    void Reserve(long rows, std::size_t characters);
    // Adds one cell; a row is complete after Columns() cells.
    void AppendCell(QStringView text);
    // Adds a whole row: missing cells are empty, surplus ones are dropped.
    void AppendRow(const QStringList& cells);
    void AppendRow(std::initializer_list<QStringView> cells);

    long Rows() const;
    long Columns() const { return m_columns; }
    bool Contains(long row, long column) const;
    // The cell's text; empty outside the table.
    QStringView Cell(long row, long column) const;
    QString Text(long row, long column) const { return Cell(row, column).toString(); }
    // Bytes held by the buffers (their capacities).
    std::size_t MemoryBytes() const;

private:
    long m_columns;
    std::vector<char16_t> m_text;
    std::vector<std::size_t> m_ends;
};

// Rows of texts produced on demand: a grid over a source asks only for the
// cells of the rows it shows, so nothing is formatted for the others.
class FlexGridSource {
public:
    virtual ~FlexGridSource() = default;
    virtual long Rows() const = 0;
    virtual long Columns() const = 0;
    // The cell's text; empty outside the table.
    virtual QString Text(long row, long column) const = 0;
    // The row's status code (see MRVNFlexGrid::RowStatus); -1 when the
    // source keeps none.
    virtual int Status(long row) const
    {
        (void)row;
        return -1;
    }
};

} // namespace controls
