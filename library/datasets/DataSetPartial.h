#pragma once
#include "DataSetView.h"
#include "RecordStatistics.h"
#include "ViewErrorReport.h"

#include <optional>

namespace datasets {

// Another data set with its response column removed: the same records and
// independent variables, with whatever statistics the source had computed
// taken over. It cannot compute statistics of its own and keeps no reference
// to its source.
class DataSetPartial final : public DataSetView, public ViewErrorReport {
public:
    // Builds the view. The source must hold at least one independent
    // variable with its response last. A failure raises and leaves the view
    // empty.
    void RemoveTarget(const IDataSet& source);

    double GetMax(int column, int startRow = 0, int endRow = 0) const override;
    double GetMin(int column, int startRow = 0, int endRow = 0) const override;
    double GetGlobalCentroid(int column) const override;
    double GetGlobalMedoid(int column) const override;
    double GetStandardDeviation(int column) const override;
    void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const override;
    void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const override;
    bool HasClassRecordStatistics() const override { return m_statistics.HasClass(); }
    bool HasGlobalRecordStatistics() const override { return m_statistics.HasGlobal(); }
    // The view cannot compute statistics: nothing happens.
    void CalculateStatistics(IFeedback*) override {}
    // 0 for class 0, any other index class 1; raises 91 when the source had
    // no class statistics.
    long GetTargetClassCount(int classIndex) const override;

protected:
    const char* ViewName() const override { return "DataSetPartial"; }

private:
    RecordStatistics m_statistics;
    std::optional<std::pair<long, long>> m_classCounts;
};

} // namespace datasets
