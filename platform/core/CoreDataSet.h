#pragma once
#include "interfaces/IChangeState.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IVectorize.h"
#include "platform/core/runfile/RunFileData.h"

#include <QHash>
#include <vector>

namespace runfile {
struct TimeSeriesWindow;
} // namespace runfile

namespace core {

// The records a time series `raw` gives through `window` (column-major, ids
// from 1, the window's labels); none when the window leaves no record.
runfile::DataMatrix SeriesWindows(const std::vector<double>& raw, const runfile::TimeSeriesWindow& window);

// A data set of the run: the cells of one data table held column-major in
// memory, the response in the last column.
//
// The two response classes are the response's smallest value (class 0) and
// its largest (class 1); for a 0/1 response these are the classes 0 and 1.
// Minimum and maximum of every column are known at once; centroids,
// medoids and standard deviations after CalculateStatistics.
class CoreDataSet final : public IDataSet, public IVectorize, public IDataSetSeries, public IChangeState {
public:
    CoreDataSet(int dataSetType, runfile::DataMatrix data);

    const runfile::DataMatrix& Data() const { return m_data; }
    // The values held back for testing in a time-series run.
    void SetSeries(std::vector<double> series) { m_series = std::move(series); }
    // The raw series a time-series set is windowed from (FormatDataAs).
    void SetRawSeries(std::vector<double> raw) { m_raw = std::move(raw); }
    const std::vector<double>& RawSeries() const { return m_raw; }

    // IDataSet
    int DataSetType() const override { return m_type; }
    void SetDataSetType(int type) override { m_type = type; }
    bool HasLabels() const override;
    int Rows() const override { return m_data.Rows; }
    int Columns() const override { return m_data.Columns; }
    int TerminalCount() const override { return m_data.TerminalCount(); }
    QString SetProperty(const QString& value, const QString& key) override;
    QString GetProperty(const QString& key) const override;
    bool FormatDataAs(int kind) override;
    double GetItem(int column, int row) const override;
    QString GetItemString(int column, int row) const override;
    QString GetLabel(int column) const override;
    QString GetLongLabel(int column) const override;
    double GetMax(int column, int startRow = 0, int endRow = 0) const override;
    double GetMin(int column, int startRow = 0, int endRow = 0) const override;
    long GetTargetMinorityClassCount() const override;
    double GetGlobalCentroid(int column) const override;
    double GetGlobalMedoid(int column) const override;
    void GetClassCentroid(int column, int classIndex, double& classValue, double& centroid) const override;
    void GetClassMedoid(int column, int classIndex, double& classValue, double& medoid) const override;
    bool HasClassRecordStatistics() const override { return m_hasClassStats; }
    bool HasGlobalRecordStatistics() const override { return m_hasGlobalStats; }
    void CalculateStatistics(IFeedback* feedback) override;
    bool HasLabelPrefix() const override { return true; }
    long GetRowOriginalIndex(int row) const override;
    long GetTargetClassCount(int classIndex) const override;
    double GetStandardDeviation(int column) const override;
    double GetTargetMajorityClass() const override;
    long GetColumnIndex(int column) const override;
    QString GetRowOriginalValueByRecordId(long recordId, int column) const override;

    // IVectorize
    void Vectorize(int column, std::vector<double>& values, int startRow = 0, int endRow = -1) override;

    // IDataSetSeries
    int WindowCount() const override { return static_cast<int>(m_series.size()); }
    double Value(int series, int i) const override;
    void GetSeries(int series, std::vector<double>& values, int start, int count) const override;

    // IChangeState
    bool Changed() const override { return m_changed; }
    void SetChanged(bool changed) override { m_changed = changed; }

private:
    void CheckCell(int column, int row) const;
    void CheckColumn(int column) const;
    void ComputeExtremes();

    int m_type;
    runfile::DataMatrix m_data;
    std::vector<double> m_min, m_max;
    std::vector<double> m_mean, m_median, m_stdev;
    // Per column: mean and median of class 0 and class 1.
    std::vector<double> m_classMean[2], m_classMedian[2];
    double m_classValue[2] = {0, 0};
    long m_classCount[2] = {0, 0};
    bool m_hasGlobalStats = false;
    bool m_hasClassStats = false;
    std::vector<double> m_series;
    std::vector<double> m_raw;
    QHash<QString, QString> m_properties;
    bool m_changed = false;
};

} // namespace core
