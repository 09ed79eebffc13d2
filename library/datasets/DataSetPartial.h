#pragma once
#include "DataSetView.h"
#include "ViewErrorReport.h"

#include <memory>

namespace datasets {

// Another data set with one column (its response) left out: the same records
// and the other variables, read from the source as it is now, statistics
// included. Nothing is copied: the view holds the source and maps its
// columns past the one left out. It cannot compute statistics of its own.
class DataSetPartial final : public ViewAnswers, public ViewErrorReport {
public:
    // Builds the view over a source that holds at least one independent
    // variable with its response last. A failure raises and leaves the view
    // empty.
    void RemoveTarget(std::shared_ptr<IDataSet> source);
    // Builds the view over the source without column `left` (any position).
    // A failure raises and leaves the view empty.
    void RemoveColumn(std::shared_ptr<IDataSet> source, int left);
    const std::shared_ptr<IDataSet>& Source() const { return m_source; }

    int Rows() const override { return m_source ? m_source->Rows() : 0; }
    int Columns() const override { return m_source ? m_source->Columns() - 1 : 0; }
    double GetItem(int column, int row) const override;
    QString GetItemString(int column, int row) const override;
    QString GetLabel(int column) const override;
    QString GetLongLabel(int column) const override;
    long GetRowOriginalIndex(int row) const override;
    long GetColumnIndex(int column) const override;

    double GetMax(int column, int startRow = 0, int endRow = 0) const override;
    double GetMin(int column, int startRow = 0, int endRow = 0) const override;
    double GetGlobalCentroid(int column) const override;
    double GetGlobalMedoid(int column) const override;
    double GetStandardDeviation(int column) const override;
    void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const override;
    void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const override;
    bool HasClassRecordStatistics() const override { return m_source && m_source->HasClassRecordStatistics(); }
    bool HasGlobalRecordStatistics() const override { return m_source && m_source->HasGlobalRecordStatistics(); }
    // The view cannot compute statistics: nothing happens.
    void CalculateStatistics(IFeedback*) override {}
    // 0 for class 0, any other index class 1; raises 91 when the source has
    // no class statistics.
    long GetTargetClassCount(int classIndex) const override;

    // IVectorize: element i receives row startRow + i.
    void Vectorize(int column, std::vector<double>& values, int startRow = 0, int endRow = -1) override;

protected:
    const char* ViewName() const override;

private:
    // The source's column for the view's column, after checking it.
    int SourceColumn(int column, const char* member) const;
    void CheckRow(int row, const char* member) const { CheckIndex("row", row, Rows(), member); }
    void CheckGlobal(const char* member) const;
    void CheckClass(const char* member) const;

    std::shared_ptr<IDataSet> m_source;
    int m_left = 0;
};

} // namespace datasets
