#pragma once
#include "interfaces/IChartAdapter.h"
#include "platform/charts/ChartModel.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IRun;
class QPrinter;
class QWidget;

namespace charts {
class ChartControl;
class ChartModel;
} // namespace charts

namespace timeseries {

// The chart settings and palettes of the two time-series charts (style
// files of the chart layer, in the program folder).
namespace tsstyle {
inline constexpr const char* kContent = "TimeSeriesCurveFitingChart.xml";
inline constexpr const char* kModelPalette = "TimeSeriesModelChartPalette.xml";
inline constexpr const char* kTargetPalette = "TimeSeriesTargetChartPalette.xml";
inline constexpr const char* kTestingAllPalette = "TimeSeriesTestingAllChartPalette.xml";
inline constexpr const char* kTestingPalette = "TimeSeriesTestChartPalette.xml";
inline constexpr const char* kPredictionAllPalette = "TimeSeriesPredictionAllChartPalette.xml";
inline constexpr const char* kPredictionPalette = "TimeSeriesPredChartPalette.xml";
// The configuration setting of the margin around the values on the Y axis.
inline constexpr const char* kMarginSetting = "Run.CurveFitting.Margin";
} // namespace tsstyle

// Series of the time-series charts, by index.
namespace tsseries {
inline constexpr int kTarget = 0, kModel = 1, kModelAfter = 2, kTargetAfter = 3, kCount = 4;
} // namespace tsseries

// Dashes and gaps of the dashed series.
inline constexpr double kDash = 5, kGap = 3;

// The points of a chart's window, worked out apart from the chart (on a
// worker for a long window) and then shown at once. A point's tooltip is
// made when it is asked for, by its series' maker, unless the point
// carries its own text (the junction, a value that could not be computed).
struct TSChartPoints {
    bool Drawn = false; // false: the part shown draws nothing, the chart stays
    std::array<bool, tsseries::kCount> Replaced{};
    std::array<std::vector<charts::ChartPoint>, tsseries::kCount> Series;
    std::array<charts::ChartSeries::ToolTipMaker, tsseries::kCount> ToolTips;
    QString Title;
    double Minimum = 0;
    double Maximum = 0;
    bool XOption = false;
};

// What the two time-series charts share: binding to the panel's chart
// control, the style and palettes, clearing, copying and printing. Both
// draw into the same control, so the chart shows whichever drew last.
class TSChartAdapterBase : public IChartAdapter {
public:
    // Raises MrvnError 13 for anything but a charts::ChartControl.
    void Init(QObject* chart) override;
    QVariant GetProperty(const QString& name) override;
    void SetData1(std::int32_t, std::span<const double>, std::span<const double>,
                  std::span<const std::int32_t>) override
    {}
    void SetData2(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const QString>) override
    {}
    void Refresh() override {}
    void Clear() override;
    // Builds the text first: the clipboard keeps what it held when the text
    // cannot be built or is empty.
    void CopyData(std::int32_t kind) override;
    void CopyImage(QObject* owner, std::int32_t option) override;
    bool CanPrintPreview() const override { return true; }
    void PrintPreview() override;
    void PrintChart(QPrinter* printer) override;

    // The run whose series is drawn.
    void SetRun(std::shared_ptr<IRun> run) { m_run = std::move(run); }

    // The points SetData3 draws for the same arguments, worked out without
    // touching the chart: only the run's training data are read, so a
    // worker may do it while the window turns. `progress` is told the share
    // done and `goOn` asked now and then; false when it said no (the points
    // are then incomplete).
    virtual bool PlanData(std::int32_t count, std::span<const double> values, std::span<const std::int32_t> flags,
                          TSChartPoints& points, const std::function<void(double)>& progress = {},
                          const std::function<bool()>& goOn = {}) const = 0;
    // Shows what PlanData worked out, in the looks of the part shown.
    virtual void ShowData(TSChartPoints points) = 0;
    charts::ChartControl* Control() const { return m_control; }
    charts::ChartModel& Content() const;

protected:
    virtual int DashedSeries() const = 0;
    void LoadPalette(const char* name);
    // Fixes the Y axis from the values drawn (none: left automatic).
    void ApplyRanges(double minimum, double maximum, bool xOption);
    long KnownRecords() const;
    // Puts the points in place with their tooltips, the title and the ranges.
    void ShowPoints(TSChartPoints& points);
    // The training targets, known and held out, read through one handle.
    class TargetReader;

    std::shared_ptr<IRun> m_run;
    charts::ChartControl* m_control = nullptr;
    long m_mode = -1;
    long m_which = 0;
    long m_startAt = 0;
    long m_maxChartPoints = 0;
};

// The chart of a run in testing mode: target and model over a window of
// records, split at the junction into a training part (series 0, 1) and the
// held-out part (series 2 model, 3 target, dashed), in the views All,
// Training and Testing. It also carries the display options of both charts.
class TSTestingChartAdapter final : public TSChartAdapterBase {
public:
    void SetProperty(const QString& name, const QVariant& value) override;
    void SetData3(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds, std::span<const std::int32_t> valid) override;
    // 0 All, 1 Training, 2 (or 3) Testing; the empty text for other kinds.
    QString GetChartDataAsString(std::int32_t kind) override;
    bool PlanData(std::int32_t count, std::span<const double> values, std::span<const std::int32_t> flags,
                  TSChartPoints& points, const std::function<void(double)>& progress = {},
                  const std::function<bool()>& goOn = {}) const override;
    void ShowData(TSChartPoints points) override;

    long TestingSamples() const { return m_testingSamples; }

protected:
    int DashedSeries() const override { return 3; }

private:
    bool Plan(long count, std::span<const double> values, std::span<const std::int32_t> flags, bool testingView,
              TSChartPoints& points, const std::function<void(double)>& progress,
              const std::function<bool()>& goOn) const;

    long m_testingSamples = 0;
};

// The chart of a run in prediction mode: target and model over the known
// series (series 0, 1) and the predictions beyond it (series 2, dashed,
// from the last known value), in the views All, Training and Prediction.
class TSPredictionChartAdapter final : public TSChartAdapterBase {
public:
    void SetProperty(const QString& name, const QVariant& value) override;
    void SetData3(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds, std::span<const std::int32_t> valid) override;
    // 0 All, 1 Training, 2 Prediction; the empty text for other kinds.
    QString GetChartDataAsString(std::int32_t kind) override;
    // The panel copies the picture through the testing chart.
    void CopyImage(QObject*, std::int32_t) override {}
    void Init(QObject* chart) override;
    bool PlanData(std::int32_t count, std::span<const double> values, std::span<const std::int32_t> flags,
                  TSChartPoints& points, const std::function<void(double)>& progress = {},
                  const std::function<bool()>& goOn = {}) const override;
    void ShowData(TSChartPoints points) override;

protected:
    int DashedSeries() const override { return 2; }

private:
    bool PlanSeries(std::span<const double> values, std::span<const std::int32_t> flags, TSChartPoints& points,
                    const std::function<void(double)>& progress, const std::function<bool()>& goOn) const;
    bool PlanPredictionSeries(std::span<const double> values, std::span<const std::int32_t> flags,
                              TSChartPoints& points, const std::function<void(double)>& progress,
                              const std::function<bool()>& goOn) const;

    long m_predictions = 0;
    long m_predictionsStart = 0;
    long m_endAt = -1;
};

} // namespace timeseries
