#pragma once
#include "library/datacharts/DataChartAdapter.h"

namespace datacharts {

// Slot 3, "Sequential Distribution" of the Records view: one record's values
// over a window of variables beside up to eight prototype profiles of the
// data set (global centroid, medoid, minima and maxima; centroid and medoid
// of class 0 and of class 1), optionally scaled to [0, 1] per variable.
class DataSeqlDistriRowChart final : public DataChartAdapter {
public:
    // Series 0-7 the prototypes in the order above (class 0 centroid 4,
    // class 0 medoid 5, class 1 centroid 6, class 1 medoid 7), 8 the record.
    // Titles: 0 the value axis, 1 the main title, 2 the order axis, 3 the range.
    static constexpr int kRecordSeries = 8;

    DataSeqlDistriRowChart();

    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString& name) override;
    void SetData1(std::int32_t count, std::span<const double> values, std::span<const double> second,
                  std::span<const std::int32_t> indexes) override;
    QString DataText(std::int32_t kind) override;

    void Show(IDataSet& data, const datapanel::DataChartSettings& settings) override;
    void ClearRecordToPlot() override;
    void BeforePopupContextMenu(datapanel::DataChartMenu& menu) override;
    void ContextMenu(long index, datapanel::DataChartMenu& menu) override;
    // Global statistics while normalised.
    datapanel::RecordStatisticsNeed RecordStatisticsNeeded() const override;

    // Has the data set compute its prototypes under a progress window with
    // Cancel, then draws again.
    void CalculatePrototypes();
    std::int32_t StartAt() const { return m_startAt; }
    std::int32_t EndAt() const { return m_endAt; }

protected:
    void Prepare(charts::ChartModel& content) override;

private:
    struct Range {
        double Min = 0, Max = 0;
    };
    bool ClassStatisticsUsed() const;
    void AddPrototypePoint(int series, double value, const QString& label, std::int32_t i, Range& range);
    void Track(int series, double value, Range& range) const;
    void ApplyPrototypeVisibility();
    void FitValueAxis();
    void ApplyViewOptions();
    QString Argument(std::int32_t i) const;
    // The record's title, with a note when it is shown normalised but its
    // values are drawn as they are.
    QString MainTitle() const;

    IDataSet* m_data = nullptr;
    datapanel::DataChartSettings m_settings;
    std::int32_t m_startAt = 0, m_endAt = 0;
    std::int32_t m_variableIndex = 0, m_chartIndex = 0, m_addToStartAt = 0;
    bool m_timeSeriesDataset = false, m_timeSeriesRun = false, m_logicSynthesisRun = false;
    bool m_showTitles = true, m_showMarkers = true, m_showLabels = false, m_showGridlines = false, m_showLegend = true;
    bool m_showGlobalCentroid = true, m_showGlobalMedoid = false, m_showGlobalExtrema = false,
         m_showClassCentroids = true, m_showClassMedoids = false, m_showNormalized = false;
    // Whether the values drawn are normalised: shown normalised, and the
    // extremes were known.
    bool m_normalizedNow = false;
    bool m_prototypesCalculated = false;
    bool m_unableToDraw = false;
    QString m_xPrefix;
    QString m_recordTitle;
    QList<double> m_minima, m_maxima;
};

} // namespace datacharts
