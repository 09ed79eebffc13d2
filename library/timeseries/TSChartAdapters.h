#pragma once
#include "interfaces/IChartAdapter.h"

#include <QString>

#include <memory>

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
    charts::ChartControl* Control() const { return m_control; }
    charts::ChartModel& Content() const;

protected:
    virtual int DashedSeries() const = 0;
    void LoadPalette(const char* name);
    // Fixes the Y axis from the values drawn (none: left automatic).
    void ApplyRanges(double minimum, double maximum, bool xOption);
    double Target(long index) const;        // of known record index (from 0)
    double TestingTarget(long index) const; // of held-out value index (from 0)
    long KnownRecords() const;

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

    long TestingSamples() const { return m_testingSamples; }

protected:
    int DashedSeries() const override { return 3; }

private:
    void Draw(long count, std::span<const double> values, std::span<const std::int32_t> flags, bool testingView);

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

protected:
    int DashedSeries() const override { return 2; }

private:
    void DrawSeries(std::span<const double> values, std::span<const std::int32_t> flags);
    void DrawPredictionSeries(std::span<const double> values, std::span<const std::int32_t> flags);

    long m_predictions = 0;
    long m_predictionsStart = 0;
    long m_endAt = -1;
};

} // namespace timeseries
