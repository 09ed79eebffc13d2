/*
 * Serves a fixed table in memory as an IDataSet, so that code taking a data set can be fed known
 * numbers. Values are kept column first and the row count comes from the first column, so the
 * columns handed in must be equally long. Queries about classes, centroids and medoids answer zero
 * or leave their output arguments untouched. CalculateStatistics computes nothing: it counts its
 * calls, reports progress and fails on demand.
 */
#pragma once
#include "interfaces/IDataSet.h"
#include "interfaces/IFeedback.h"
#include "interfaces/MrvnError.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace {

// A small data set held column by column, for the readers and the statistics
// wait. Minimum and maximum cover the whole column, as the readers ask them.
class ColumnDataSet final : public IDataSet {
public:
    explicit ColumnDataSet(std::vector<std::vector<double>> columns) : m_columns(std::move(columns)) {}

    int DataSetType() const override { return 1; }
    bool HasLabels() const override { return false; }
    // Without columns there is no first one to measure, hence the zero.
    int Rows() const override { return m_columns.empty() ? 0 : int(m_columns[0].size()); }
    int Columns() const override { return int(m_columns.size()); }
    // Leaves one column out of the count: three columns give two terminals, an empty table gives
    // -1.
    int TerminalCount() const override { return Columns() - 1; }
    double GetItem(int column, int row) const override
    {
        if (column < 0 || column >= Columns() || row < 0 || row >= Rows())
            throw MrvnError(9, "ColumnDataSet", "Subscript out of range");
        return m_columns[std::size_t(column)][std::size_t(row)];
    }
    QString GetItemString(int column, int row) const override { return QString::number(GetItem(column, row)); }
    QString GetLabel(int column) const override { return QString("d%1").arg(column); }
    // The two row arguments are ignored. The column must hold at least one value, since the result
    // of max_element is dereferenced unchecked; the same goes for GetMin.
    double GetMax(int column, int, int) const override { return *std::ranges::max_element(Column(column)); }
    double GetMin(int column, int, int) const override { return *std::ranges::min_element(Column(column)); }
    long GetTargetMinorityClassCount() const override { return 0; }
    QString GetLongLabel(int column) const override { return GetLabel(column); }
    double GetGlobalCentroid(int) const override { return 0; }
    double GetGlobalMedoid(int) const override { return 0; }
    void GetClassCentroid(int, int, double&, double&) const override {}
    void GetClassMedoid(int, int, double&, double&) const override {}
    bool HasClassRecordStatistics() const override { return false; }
    bool HasGlobalRecordStatistics() const override { return false; }
    void CalculateStatistics(IFeedback* feedback) override
    {
        // Counted before the possible throw, so a failed run counts as well.
        ++StatisticsRuns;
        if (feedback) {
            feedback->SetMaxValue(Columns());
            for (int c = 0; c < Columns(); ++c)
                feedback->Continue(c, QString());
        }
        // Thrown after the progress calls, so a caller sees the feedback move before the error
        // arrives.
        if (FailStatistics)
            throw MrvnError(1234, "ColumnDataSet", "Statistics failed");
    }
    long GetRowOriginalIndex(int row) const override { return row; }
    long GetTargetClassCount(int) const override { return 0; }
    double GetStandardDeviation(int) const override { return 0; }
    double GetTargetMajorityClass() const override { return 0; }
    long GetColumnIndex(int column) const override { return column; }

    int StatisticsRuns = 0;
    bool FailStatistics = false;

private:
    const std::vector<double>& Column(int column) const
    {
        if (column < 0 || column >= Columns())
            throw MrvnError(9, "ColumnDataSet", "Subscript out of range");
        return m_columns[std::size_t(column)];
    }
    std::vector<std::vector<double>> m_columns;
};

} // namespace
