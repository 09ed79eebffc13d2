#pragma once
#include "library/datacharts/DataChartAdapter.h"
#include "library/datacharts/DataChartMaths.h"

namespace datacharts {

// What the two scatter charts share: the regression line, its equation, the
// view options and the context menu of 14 items (0 copy, 1 copy data, 2 copy
// slope and intercept, 4 print, 6 labels, 7 gridlines, 9 titles, 10 legend,
// 12 regression line, 13 regression equation).
namespace DataScatterCommon {

// Series 1 from (xMin..xMax, yMin..yMax) clipped line ends; an undefined
// line leaves the series as it is.
void DrawRegressionLine(double slope, double intercept, double xMin, double xMax, double yMin, double yMax,
                        charts::ChartSeries& line);
// Title 2: the equation and R-square on one line.
void WriteRegressionEquation(charts::ChartModel& content, const DataChartMaths::Regression& regression);
// The six view keys; other keys do nothing.
void ApplyViewOption(charts::ChartModel& content, const QString& key, const QVariant& value);
void HandleContextMenu(IChartAdapter& adapter, int index, datapanel::DataChartMenu& menu);
void PrepareContextMenu(const charts::ChartModel& content, datapanel::DataChartMenu& menu);

} // namespace DataScatterCommon

// Slots 6 and 7, "Scatter Plot": one variable against another over a window
// of records (Variables view), or one record against another record or a
// reference vector over a window of variables (Records view), with the
// least-squares line and its equation.
class DataScatterChart final : public DataChartAdapter {
public:
    enum class Kind {
        Variables,
        Records
    };
    // Series 0 the points, 1 the regression line, 2 the highlighted records.
    // Titles: 0 the range, 1 the main title, 2 the equation, 3 the X caption,
    // 4 the Y caption.
    explicit DataScatterChart(Kind kind);
    ~DataScatterChart() override;
    void Dispose(bool isDisposing) override;

    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString& name) override;
    // x, y: the window's values from 0; ids: the window's record ids (or
    // variable numbers) from 0.
    void SetData1(std::int32_t count, std::span<const double> x, std::span<const double> y,
                  std::span<const std::int32_t> ids) override;
    // 0 the points, 1 slope, intercept, correlation and R-square.
    QString DataText(std::int32_t kind) override;

    void Show(IDataSet& data, const datapanel::DataChartSettings& settings) override;
    void BeforePopupContextMenu(datapanel::DataChartMenu& menu) override;
    void ContextMenu(long index, datapanel::DataChartMenu& menu) override;
    // The records chart against a prototype: the global and class statistics.
    datapanel::RecordStatisticsNeed RecordStatisticsNeeded() const override;

    const DataChartMaths::Regression& LastRegression() const { return m_regression; }
    std::int32_t StartAt() const { return m_startAt; }
    std::int32_t EndAt() const { return m_endAt; }
    // The reference vector of the Records view: the value of each column
    // first..last of the data set.
    static std::vector<double> BuildReferenceVector(std::int32_t code, std::int32_t first, std::int32_t last,
                                                    const IDataSet& data);

protected:
    void Prepare(charts::ChartModel& content) override;

private:
    // The points' tooltips are made by this chart: the chart forgets the
    // maker before the chart and this object part.
    void Unhook();
    void SetCaptions(const IDataSet& data, std::int32_t x, std::int32_t y);
    void Highlight(std::int32_t count, std::span<const double> x, std::span<const double> y);
    // The records chart against a prototype the data set has not computed:
    // no points, and the title says why.
    void ShowWithoutReference();
    QString Caption(std::int32_t i, double x, double y) const;

    Kind m_kind;
    std::int32_t m_startAt = 0, m_endAt = 0;
    std::vector<std::int32_t> m_ids;
    DataChartMaths::Regression m_regression;
    bool m_highlightRecord = false;
    std::int32_t m_highlightNumber = 0, m_highlightOptions = 0, m_highlightCount = 0;
    std::int32_t m_variableIndex = 0, m_chartIndex = 0, m_addToStartAt = 0;
    bool m_hasVariables = false;
    std::int32_t m_pairX = 0, m_pairY = 0;
    bool m_useReference = false;
    std::int32_t m_reference = 0;
    bool m_showLine = true, m_showEquation = true;
    QString m_xLabel, m_yLabel, m_xCaption, m_yCaption;
};

} // namespace datacharts
