#pragma once
#include "library/datacharts/DataChartAdapter.h"

namespace datacharts {

// Slots 4 and 5, "Histogram" of the Variables and of the Records view: the
// equal-width histogram of one variable over its records (at most 100,000)
// or of one record over the variables.
class DataHistogramChart final : public DataChartAdapter {
public:
    enum class Kind {
        Variable,
        Record
    };
    static constexpr std::int32_t kMostValues = 100000;

    explicit DataHistogramChart(Kind kind);

    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString& name) override;
    // Draws the histogram of the first count values in Bins bins (held
    // between 2 and min(count, 10,000)).
    void SetData1(std::int32_t count, std::span<const double> values, std::span<const double> second,
                  std::span<const std::int32_t> ids) override;
    QString DataText(std::int32_t kind) override;

    void Show(IDataSet& data, const datapanel::DataChartSettings& settings) override;
    void BeforePopupContextMenu(datapanel::DataChartMenu& menu) override;
    void ContextMenu(long index, datapanel::DataChartMenu& menu) override;

    // The bins of the last drawing and its frequency table.
    std::int32_t Bins() const { return m_bins; }
    const QString& Table() const { return m_table; }

protected:
    void Prepare(charts::ChartModel& content) override;

private:
    void SetVariableIndex(std::int32_t index);

    Kind m_kind;
    IDataSet* m_data = nullptr;
    std::int32_t m_bins = 2;
    std::int32_t m_variableIndex = 0, m_chartIndex = 0, m_startOffset = 0;
    QString m_table;
};

// Slot 8, "Statistics": one statistic of every variable of the panel's
// statistics pane as bars, at most 50 at a time.
class DataStatsChart final : public DataChartAdapter {
public:
    DataStatsChart();

    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString& name) override;
    void Clear() override;
    QString DataText(std::int32_t kind) override;
    // Prints like the other charts (the panel's Print reaches every chart).
    void ClearRecordToPlot() override {}

    void Show(IDataSet& data, const datapanel::DataChartSettings& settings) override;
    void BeforePopupContextMenu(datapanel::DataChartMenu& menu) override;
    void ContextMenu(long index, datapanel::DataChartMenu& menu) override;

    std::int32_t StatsIndex() const { return m_statsIndex; }

protected:
    void Prepare(charts::ChartModel& content) override;

private:
    std::int32_t m_statsIndex = 0;
    std::int32_t m_numberingBase = 0;
    QString m_copyText;
};

} // namespace datacharts
