/*
 * Loads one of a run's data tables, or training and validation joined, into a single column-major
 * matrix and hands out its cells, names and record ids. A Load must succeed before the accessors
 * have anything to give; those for cells, names and ids check their indices against the matrix and
 * throw error 9 outside it. The names of nominal columns are read alongside from the same file.
 */
#include "platform/core/DataTable.h"

#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "platform/core/runfile/RunFileReader.h"

#include <QLocale>

namespace core {

namespace {
[[noreturn]] void OutOfRange() { throw MrvnError(9, "DataTable", "Subscript out of range"); }
} // namespace

bool DataTable::Load(IRun& run, int dataSetCode, bool withLabels) { return Load(run.Path(), dataSetCode, withLabels); }

bool DataTable::Load(const QString& path, int dataSetCode, bool withLabels)
{
    using runfile::DataTable;
    runfile::RunFileReader reader(path.toStdString());
    runfile::DataMatrix data;
    switch (dataSetCode) {
    case 1: data = reader.ReadData(DataTable::Training); break;
    case 2:
        data = reader.HasData(DataTable::Testing) ? reader.ReadData(DataTable::Testing)
                                                  : reader.ReadData(DataTable::TimeSeriesTesting);
        break;
    // Each column is joined by itself: with 100 training and 40 validation rows, rows 0 to 99 come
    // from training and 100 to 139 from validation, and the record ids follow the same order.
    // Tables of different width are refused.
    case 100: {
        data = reader.ReadData(DataTable::Training);
        if (reader.HasData(DataTable::Testing)) {
            const auto more = reader.ReadData(DataTable::Testing);
            if (more.Columns != data.Columns)
                return false;
            runfile::DataMatrix both;
            both.Rows = data.Rows + more.Rows;
            both.Columns = data.Columns;
            both.Labels = data.Labels;
            both.Values.resize(static_cast<std::size_t>(both.Rows) * both.Columns);
            for (int c = 0; c < both.Columns; ++c) {
                std::copy(data.Column(c), data.Column(c) + data.Rows, both.Column(c));
                std::copy(more.Column(c), more.Column(c) + more.Rows, both.Column(c) + data.Rows);
            }
            both.RowIds = data.RowIds;
            both.RowIds.insert(both.RowIds.end(), more.RowIds.begin(), more.RowIds.end());
            data = std::move(both);
        }
        break;
    }
    case 0:
        data = reader.HasData(DataTable::OriginalData) ? reader.ReadData(DataTable::OriginalData)
                                                       : reader.ReadData(DataTable::Training);
        break;
    default: return false;
    }
    // Empty labels make ColumnName fall back to d0, d1 and so on.
    if (!withLabels)
        data.Labels.assign(data.Columns, std::string());
    m_categorical.clear();
    // A file without this table loads with no column marked categorical.
    if (reader.Db().TableExists("DataSetColumn")) {
        auto s = reader.Db().Prepare("SELECT Name FROM DataSetColumn WHERE IsNominal = 1");
        while (s.Step())
            m_categorical << QString::fromStdString(s.GetText(0));
    }
    // Assigned last, so a code or width refused above leaves the earlier rows in place.
    m_data = std::move(data);
    return m_data.Columns > 0;
}

QString DataTable::ColumnName(int column) const
{
    if (column < 0 || column >= m_data.Columns)
        OutOfRange();
    const auto& label = m_data.Labels[column];
    return label.empty() ? QStringLiteral("d%1").arg(column) : QString::fromStdString(label);
}

QString DataTable::Cell(int column, int row) const
{
    if (column < 0 || column >= m_data.Columns || row < 0 || row >= m_data.Rows)
        OutOfRange();
    return QLocale::c().toString(m_data.At(column, row), 'g', 15);
}

long DataTable::RecordId(int row) const
{
    if (row < 0 || row >= m_data.Rows)
        OutOfRange();
    return static_cast<long>(m_data.RowIds[row]);
}

bool DataTable::IsCategorical(int column) const { return m_categorical.contains(QStringLiteral("d%1").arg(column)); }

} // namespace core
