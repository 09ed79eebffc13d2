#pragma once
#include "ViewTable.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IVectorize.h"

#include <span>

namespace datasets {

// What every view of a run's data does alike: it answers from the table it
// copied when it was built, checks every row and column it is asked for, and
// gives the stub answers of the members that no caller uses on a view. A view
// is filled in one step (Adopt) at the end of a successful build, so a build
// that fails leaves the view empty rather than half made.
class DataSetView : public IDataSet, public IVectorize {
public:
    int DataSetType() const override { return 0; }
    bool HasLabels() const override { return true; }
    int Rows() const override { return m_table.Rows; }
    int Columns() const override { return m_table.Columns; }
    int TerminalCount() const override { return m_table.Columns - 1; }
    double GetItem(int column, int row) const override;
    QString GetItemString(int column, int row) const override;
    QString GetLabel(int column) const override;
    QString GetLongLabel(int column) const override;
    long GetTargetMinorityClassCount() const override { return 0; }
    long GetRowOriginalIndex(int row) const override;
    int ProblemCategory() const override { return m_problemCategory; }
    void SetProblemCategory(int category) override { m_problemCategory = category; }
    double GetTargetMajorityClass() const override { return 0.0; }
    long GetColumnIndex(int column) const override;

    // IVectorize: element i receives row startRow + i.
    void Vectorize(int column, std::vector<double>& values, int startRow = 0, int endRow = -1) override;

    // One column's cells, rows 0 .. Rows() - 1, without a copy.
    std::span<const double> ColumnValues(int column) const;

    // The number text the data grid shows: up to 15 significant digits, the
    // user's decimal separator, no grouping.
    static QString NumberText(double value);

protected:
    // The class name used as the source of errors.
    virtual const char* ViewName() const = 0;
    const ViewTable& Table() const { return m_table; }
    void Adopt(ViewTable table) { m_table = std::move(table); }
    void CheckColumn(int column, const char* member) const;
    void CheckRow(int row, const char* member) const;

private:
    ViewTable m_table;
    int m_problemCategory = 0;
};

} // namespace datasets
