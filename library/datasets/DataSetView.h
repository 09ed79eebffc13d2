#pragma once
#include "ViewTable.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IVectorize.h"

#include <span>

namespace datasets {

// What every view of a run's data answers alike, whether it copied its
// records or reads them from its source as they are: the stub answers of the
// members that no caller uses on a view, the problem category it is told,
// and the errors of a row or column outside it.
class ViewAnswers : public IDataSet, public IVectorize {
public:
    int DataSetType() const override { return 0; }
    bool HasLabels() const override { return true; }
    int TerminalCount() const override { return Columns() - 1; }
    long GetTargetMinorityClassCount() const override { return 0; }
    int ProblemCategory() const override { return m_problemCategory; }
    void SetProblemCategory(int category) override { m_problemCategory = category; }
    double GetTargetMajorityClass() const override { return 0.0; }

    // The number text the data grid shows: up to 15 significant digits, the
    // user's decimal separator, no grouping.
    static QString NumberText(double value);

protected:
    // The class name used as the source of errors.
    virtual const char* ViewName() const = 0;
    // Raises 9 for an index outside [0, count): the `what` ("row",
    // "column") of the member.
    void CheckIndex(const char* what, int index, int count, const char* member) const
    {
        if (index < 0 || index >= count)
            OutOfRange(what, index, count, member);
    }
    // The last of Vectorize's rows from startRow to endRow (-1, or past the
    // last row: the last row); raises 9 when that leaves no row or startRow
    // is outside the view.
    int VectorizeEnd(int startRow, int endRow) const;

private:
    [[noreturn]] void OutOfRange(const char* what, int index, int count, const char* member) const;

    int m_problemCategory = 0;
};

// A view that answers from the table it copied when it was built, checks
// every row and column it is asked for. It is filled in one step (Adopt) at
// the end of a successful build, so a build that fails leaves the view empty
// rather than half made.
class DataSetView : public ViewAnswers {
public:
    int Rows() const override { return m_table.Rows; }
    int Columns() const override { return m_table.Columns; }
    double GetItem(int column, int row) const override;
    QString GetItemString(int column, int row) const override;
    QString GetLabel(int column) const override;
    QString GetLongLabel(int column) const override;
    long GetRowOriginalIndex(int row) const override;
    long GetColumnIndex(int column) const override;

    // IVectorize: element i receives row startRow + i.
    void Vectorize(int column, std::vector<double>& values, int startRow = 0, int endRow = -1) override;

    // One column's cells, rows 0 .. Rows() - 1, without a copy.
    std::span<const double> ColumnValues(int column) const;

protected:
    const ViewTable& Table() const { return m_table; }
    void Adopt(ViewTable table) { m_table = std::move(table); }
    void CheckColumn(int column, const char* member) const { CheckIndex("column", column, m_table.Columns, member); }
    void CheckRow(int row, const char* member) const { CheckIndex("row", row, m_table.Rows, member); }

private:
    ViewTable m_table;
};

} // namespace datasets
