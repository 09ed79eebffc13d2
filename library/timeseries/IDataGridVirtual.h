#pragma once
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <span>

class IRun;

namespace controls {
class MRVNFlexGrid;
} // namespace controls

namespace timeseries {

// A table of records shown page by page in a grid that holds only the rows
// in view: the host hands it the values once and moves its top row; the
// grid asks the table for the rows it shows.
class IDataGridVirtual {
public:
    virtual ~IDataGridVirtual() = default;
    virtual void Init(controls::MRVNFlexGrid* grid, std::shared_ptr<IRun> run) = 0;
    // Copies the values and their flags (1 computed, else a calculation
    // error); draws nothing.
    virtual void SetData1(std::span<const double> values, std::span<const std::int32_t> flags) = 0;
    // Shows the table from the record numbered topRow (from 1).
    virtual void Draw(long topRow, long rows) = 0;
    // Only the header row remains.
    virtual void Clear() = 0;
    // The whole table, every record, on the clipboard as text.
    virtual void Copy(bool flag) = 0;
    virtual void SetProperty(const QString& name, const QVariant& value) = 0;
    virtual QVariant GetProperty(const QString& name) = 0;
    virtual long TopRow() const = 0;
    virtual void SetTopRow(long row) = 0;
    // Records in the table.
    virtual long Rows() const = 0;
};

} // namespace timeseries
