#pragma once
#include "DataSetView.h"
#include "RecordStatistics.h"
#include "ViewErrorReport.h"

class IEngineStatistics;

namespace datasets {

// A view that holds its own copy of the values and computes its statistics
// over them (derived variables, merged sets, model variables). The extremes
// of the response are known from the build, so GetMin and GetMax of the
// response column answer at once; every other statistic needs
// CalculateStatistics first.
class ComputedView : public DataSetView, public ViewErrorReport {
public:
    double GetMax(int column, int startRow = 0, int endRow = 0) const override;
    double GetMin(int column, int startRow = 0, int endRow = 0) const override;
    double GetGlobalCentroid(int column) const override;
    double GetGlobalMedoid(int column) const override;
    double GetStandardDeviation(int column) const override;
    // Class index 0 or 1; any other index leaves both outputs as they were.
    void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const override;
    void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const override;
    bool HasClassRecordStatistics() const override { return m_statistics.HasClass(); }
    bool HasGlobalRecordStatistics() const override { return m_statistics.HasGlobal(); }
    void CalculateStatistics(IFeedback* feedback) override;

    // The statistics routines used by CalculateStatistics; the foundation's
    // when none is set. Not owned.
    void SetStatisticsRoutines(const IEngineStatistics* statistics) { m_routines = statistics; }

protected:
    explicit ComputedView(RecordStatistics::Policy policy) : m_policy(policy) {}
    void SetResponseExtremes(double minimum, double maximum)
    {
        m_responseMin = minimum;
        m_responseMax = maximum;
    }
    double ResponseMin() const { return m_responseMin; }
    double ResponseMax() const { return m_responseMax; }

private:
    bool IsResponse(int column) const { return Columns() > 0 && column == Columns() - 1; }

    RecordStatistics::Policy m_policy;
    RecordStatistics m_statistics;
    const IEngineStatistics* m_routines = nullptr;
    double m_responseMin = 0.0;
    double m_responseMax = 0.0;
};

} // namespace datasets
