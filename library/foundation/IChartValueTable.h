#pragma once
#include <QString>
#include <optional>

namespace foundation {

// A chart whose values are a table of series (columns) by rows, as the
// control binding stores it in a run parameter (the chart value text).
// Columns and rows are numbered from 1.
class IChartValueTable {
public:
    virtual ~IChartValueTable() = default;

    virtual int ColumnCount() const = 0;
    virtual void SetColumnCount(int columns) = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual QString ColumnLabel(int column) const = 0;
    virtual void SetColumnLabel(int column, const QString& label) = 0;
    virtual bool SeriesHidden(int column) const = 0;
    virtual void SetSeriesHidden(int column, bool hidden) = 0;
    // Empty for a point that holds no value.
    virtual std::optional<double> Point(int column, int row) const = 0;
    virtual void SetPoint(int column, int row, double value) = 0;
};

} // namespace foundation
