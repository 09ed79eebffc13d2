#pragma once
#include <QString>

class IRun;

// Raw rows of a run's data tables, as text. Codes for Load: 1 training,
// 2 validation (or the time series), 100 training and validation, 0 original.
class IDataTable {
public:
    virtual ~IDataTable() = default;
    virtual bool Load(IRun& run, int dataSetCode, bool withLabels) = 0;
    // Number of rows; rows are counted from 0.
    virtual int Count() const = 0;
    // Number of input columns, which is also the index of the response.
    virtual int ColumnCount() const = 0;
    // Inputs plus the response.
    virtual int FieldCount() const = 0;
    virtual QString ColumnName(int column) const = 0;
    // Cell text of column, row (column first).
    virtual QString Cell(int column, int row) const = 0;
    virtual long RecordId(int row) const = 0;
    virtual bool IsCategorical(int column) const = 0;
    virtual bool IsText(int column) const = 0;
};
