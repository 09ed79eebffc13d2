/*
 * Serves a table of doubles through the IDataSet interface straight from memory. The row count is
 * the length of the first column, and the last column is the response, on which the labels, the
 * terminal count and the class counts rely. Extremes and class counts are worked out from the
 * columns on every call. Centroids and medoids are not computed here: SetPrototypes must supply
 * them before their getters are called, because the lookups throw on empty vectors.
 */
#pragma once
#include "interfaces/IDataSet.h"

#include <QString>

#include <algorithm>
#include <vector>

// A small data set held in memory: columns of values, the response last;
// record IDs from a list (1, 2, ... when not given).
class MemoryDataSet final : public IDataSet {
public:
    // All columns need the same length, and a given ID list needs one entry per row. Without a
    // list, three rows get the IDs 1, 2 and 3. The body can call Rows() because m_columns is
    // already filled by then.
    explicit MemoryDataSet(std::vector<std::vector<double>> columns, std::vector<long> ids = {})
        : m_columns(std::move(columns))
        , m_ids(std::move(ids))
    {
        if (m_ids.empty())
            for (int r = 0; r < Rows(); ++r)
                m_ids.push_back(r + 1);
    }
    int DataSetType() const override { return 1; }
    bool HasLabels() const override { return true; }
    int Rows() const override { return m_columns.empty() ? 0 : static_cast<int>(m_columns.front().size()); }
    int Columns() const override { return static_cast<int>(m_columns.size()); }
    int TerminalCount() const override { return Columns() - 1; }
    double GetItem(int column, int row) const override { return m_columns.at(column).at(row); }
    QString GetItemString(int column, int row) const override { return QString::number(GetItem(column, row)); }
    QString GetLabel(int column) const override
    {
        // With four columns the labels are d0, d1, d2 and y.
        return column == TerminalCount() ? QStringLiteral("y") : QStringLiteral("d%1").arg(column);
    }
    QString GetLongLabel(int column) const override { return GetLabel(column); }
    double GetMax(int column, int, int) const override
    {
        // The last two arguments are ignored, so the whole column is searched; it must hold at
        // least one value.
        return *std::max_element(m_columns.at(column).begin(), m_columns.at(column).end());
    }
    double GetMin(int column, int, int) const override
    {
        return *std::min_element(m_columns.at(column).begin(), m_columns.at(column).end());
    }
    long GetTargetMinorityClassCount() const override { return 0; }
    // Prototypes, one value per column (the response included); empty = not
    // computed. Classes: index 0 and 1.
    struct Prototypes {
        std::vector<double> Centroid, Medoid;
        std::vector<double> ClassCentroid[2], ClassMedoid[2];
    };
    void SetPrototypes(Prototypes p) { m_prototypes = std::move(p); }
    double GetGlobalCentroid(int column) const override { return m_prototypes.Centroid.at(column); }
    double GetGlobalMedoid(int column) const override { return m_prototypes.Medoid.at(column); }
    void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const override
    {
        // The class index itself is reported as the class value, whatever the response column
        // holds. The index must be 0 or 1, the bounds of the arrays.
        classValue = classIndex;
        centroid = m_prototypes.ClassCentroid[classIndex].at(column);
    }
    void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const override
    {
        classValue = classIndex;
        medoid = m_prototypes.ClassMedoid[classIndex].at(column);
    }
    // Only class 0 is looked at, so the prototypes of both classes have to be set together.
    bool HasClassRecordStatistics() const override { return !m_prototypes.ClassCentroid[0].empty(); }
    bool HasGlobalRecordStatistics() const override { return !m_prototypes.Centroid.empty(); }
    void CalculateStatistics(IFeedback*) override {}
    long GetRowOriginalIndex(int row) const override { return m_ids.at(static_cast<std::size_t>(row)); }
    long GetTargetClassCount(int classIndex) const override
    {
        const auto& y = m_columns.back();
        // Class 0 is the smallest response value and any other index the largest. A response of 0,
        // 1, 1 gives 1 record for class 0 and 2 for class 1; a constant response gives all records
        // for both.
        const double value =
            classIndex == 0 ? *std::min_element(y.begin(), y.end()) : *std::max_element(y.begin(), y.end());
        return static_cast<long>(std::count(y.begin(), y.end(), value));
    }
    double GetStandardDeviation(int) const override { return 0; }
    double GetTargetMajorityClass() const override { return 0; }
    long GetColumnIndex(int column) const override { return column; }

private:
    std::vector<std::vector<double>> m_columns;
    std::vector<long> m_ids;
    Prototypes m_prototypes;
};
