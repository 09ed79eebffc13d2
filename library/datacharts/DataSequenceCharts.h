#pragma once
#include "library/datacharts/DataChartAdapter.h"

#include <array>
#include <memory>
#include <optional>

namespace datacharts {

// Slot 1, "Sequential Distribution" of the Variables view: one variable over
// a window of records in record order, the highlighted records in red, and
// the average and one pair of standard-deviation lines.
class DataSeqlDistributionChart final : public DataChartAdapter {
public:
    // Titles: 0 the variable (top), 1 its name on the value axis, 2 the
    // record axis, 3 the plotted range (top).
    static constexpr int kMainSeries = 0, kHighlightSeries = 1;

    DataSeqlDistributionChart();

    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString& name) override;
    // values: the window's values from 0; recordIds: the window's record ids
    // from 0 (the record at StartAt first).
    void SetData1(std::int32_t count, std::span<const double> values, std::span<const double> second,
                  std::span<const std::int32_t> recordIds) override;
    QString DataText(std::int32_t kind) override;

    void Show(IDataSet& data, const datapanel::DataChartSettings& settings) override;
    void BeforePopupContextMenu(datapanel::DataChartMenu& menu) override;
    void ContextMenu(long index, datapanel::DataChartMenu& menu) override;
    void SetStatistics(const datapanel::DataChartStatistics& statistics) override;

    std::int32_t StartAt() const { return m_startAt; }
    std::int32_t EndAt() const { return m_endAt; }

protected:
    void Prepare(charts::ChartModel& content) override;

private:
    void Highlight(std::int32_t count, std::span<const double> values);
    void DrawStatisticLines();
    void SetVariableIndex(std::int32_t index);
    void ApplyViewOptions();
    double ScaleLineValue(double value) const;

    IDataSet* m_data = nullptr;
    std::int32_t m_startAt = 0, m_endAt = 0;
    std::int32_t m_variableIndex = 0, m_chartIndex = 0;
    bool m_showTitles = true, m_showMarkers = true, m_showLabels = false, m_showGridlines = false, m_showLegend = false,
         m_showAverage = true, m_showSigma1 = false, m_showSigma2 = false, m_showSigma3 = true;
    bool m_timeSeriesDataset = false;
    bool m_highlightRecord = false;
    std::int32_t m_highlightNumber = 0, m_highlightOptions = 0, m_highlightCount = 0;
    std::vector<std::int32_t> m_ids;
    double m_unscaledMin = 0, m_unscaledMax = 0, m_drawnMin = 0, m_drawnMax = 0;
    bool m_scaled = false;
};

// Slot 2, "Bivariate Line": two variables as lines over a window of records,
// in record order or sorted by either variable, the highlighted records
// marked on both lines. It draws from the lines of the whole data set read
// and sorted by its preparation, which the panel runs before ShowData (off
// the window's thread for a large data set); it keeps them while the panel's
// data stamp, the data set, the lines and the order stay the same, so a
// scroll or a view option only draws.
class DataBivariateLineChart final : public DataChartAdapter {
public:
    // Series 0 the second variable, 1 the first, 2 and 3 their highlights.
    // Titles: 0 the value axis, 1 the main title, 2 the order axis, 3 the range.
    DataBivariateLineChart();

    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString& name) override;
    // first/second: the window's values from 0; numbers: the window's record
    // numbers from 0.
    void SetData1(std::int32_t count, std::span<const double> first, std::span<const double> second,
                  std::span<const std::int32_t> numbers) override;
    QString DataText(std::int32_t kind) override;

    void Show(IDataSet& data, const datapanel::DataChartSettings& settings) override;
    void BeforePopupContextMenu(datapanel::DataChartMenu& menu) override;
    void ContextMenu(long index, datapanel::DataChartMenu& menu) override;
    // Global statistics while normalised.
    datapanel::RecordStatisticsNeed RecordStatisticsNeeded() const override;
    // Both lines of every record, read and sorted as the options and settings
    // ask; null while the lines it holds are those.
    std::shared_ptr<datapanel::IChartPreparation>
    PreparationNeeded(IDataSet& data, const datapanel::DataChartSettings& settings) override;
    void TakePreparation(const std::shared_ptr<datapanel::IChartPreparation>& prepared) override;

    bool SortByFirst() const { return m_sortBy1; }
    bool SortBySecond() const { return m_sortBy2; }
    // The record ids of the whole data set in plotting order.
    const std::vector<std::int32_t>& PlottedIds() const;
    std::int32_t StartAt() const { return m_startAt; }
    std::int32_t EndAt() const { return m_endAt; }

    // What a preparation was made for.
    struct LinesKey {
        const IDataSet* Data = nullptr;
        std::int32_t Rows = -1, Line1 = -1, Line2 = -1;
        long SortKey = 0;
        bool ShowNormalized = false;
        std::optional<qlonglong> Stamp; // none when the panel gave none
        bool operator==(const LinesKey&) const = default;
    };
    class Preparation;

protected:
    void Prepare(charts::ChartModel& content) override;

private:
    void Highlight(std::int32_t count, std::span<const double> first, std::span<const double> second,
                   std::span<const std::int32_t> numbers);
    void AddHighlight(std::int32_t p, std::span<const double> first, std::span<const double> second);
    void ApplyViewOptions();
    LinesKey KeyOf(const IDataSet& data, const datapanel::DataChartSettings& settings) const;
    // Whether the lines held may be drawn for the key: made for it, and
    // either handed over since the last showing, or the data's stamp (or,
    // without one, a scroll) says the data is the same.
    bool Holds(const LinesKey& key, bool windowMoved) const;

    // The lines drawn from: the last preparation taken.
    std::shared_ptr<const Preparation> m_lines;
    bool m_taken = false;

    std::int32_t m_startAt = 0, m_endAt = 0;
    std::int32_t m_variableIndex = 0, m_chartIndex = 0;
    bool m_showTitles = true, m_showMarkers = true, m_showLabels = false, m_showGridlines = false, m_showLegend = false;
    bool m_timeSeriesDataset = false, m_timeSeriesRun = false, m_logicSynthesisRun = false, m_showNormalized = false;
    bool m_highlightRecord = false;
    std::int32_t m_highlightNumber = 0, m_highlightOptions = 0, m_highlightCount = 0;
    bool m_sortBy1 = false, m_sortBy2 = true;
    QString m_firstName, m_secondName, m_title0;
    double m_valueMin = 0, m_valueMax = 0;
};

} // namespace datacharts
