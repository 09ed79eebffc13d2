#pragma once
#include "library/charts/ModelChartAdapter.h"
#include "platform/charts/CurveFittingControl.h"
#include "platform/charts/RocChartControl.h"
#include "platform/charts/ScatterPlotControl.h"

#include <functional>
#include <vector>

namespace chartsui {

// Model against target, one point per record, with the regression line and
// its equation (run and results panels). Keys: "ShowLinearRegression",
// "ShowRegressionEquation", "Run", "Results", "ShowLabels", "StartAt",
// "EndAt", then the shared display commands.
class ScatterPlotRunChart : public ModelChartAdapter<charts::ScatterPlotControl> {
public:
    ScatterPlotRunChart() : ScatterPlotRunChart("ScatterPlotRunChart") {}
    // Releasing a scatter plot disposes it; a residual plot is left as it is.
    ~ScatterPlotRunChart() override
    {
        if (m_disposeOnRelease)
            Dispose(true);
    }

    void SetProperty(const QString& name, const QVariant& value) override;
    // "ShowLinearRegression" and "ShowRegressionEquation": the last value
    // set (true after Init).
    QVariant GetProperty(const QString& name) override;
    void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds) override;
    QString GetChartDataAsString(std::int32_t selector) override;
    // 1: slope and intercept; anything else: the table of the shown records.
    void CopyData(std::int32_t selector) override;

protected:
    explicit ScatterPlotRunChart(const char* source) : ModelChartAdapter(source, "scatter plot") {}
    void Bound(charts::ScatterPlotControl& control) override;
    virtual void LoadStyle(bool results);
    virtual const char* CopyHeader() const { return "Record ID\tModel\tTarget"; }

    bool m_disposeOnRelease = true;

private:
    bool m_showEquation = true;
    bool m_showLine = true;
};

// The residual (target - model) of every record against its model value.
// As the scatter plot; its templates carry no palette.
class ResidualPlotRunAdapter : public ScatterPlotRunChart {
public:
    ResidualPlotRunAdapter() : ScatterPlotRunChart("ResidualPlotRunAdapter") { m_disposeOnRelease = false; }

    void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds) override;
    // target(i) - model(i) of the first count records.
    static std::vector<double> Residuals(std::int32_t count, std::span<const double> model,
                                         std::span<const double> target);

protected:
    void Bound(charts::ScatterPlotControl& control) override;
    void LoadStyle(bool results) override;
    const char* CopyHeader() const override { return "Record ID\tModel\tResidual"; }
};

// The ROC curve of a classifier, computed by the evolution engine from the
// model values and targets. Keys: "Inverted", "mTargetMaxValue",
// "mTargetNumberOfOnes", "ShowMenuWithQuantity", "HeightPercent". Copies
// and prints its picture; no data copy.
class RocRunChart : public IChartAdapter {
public:
    // (count, target maximum, positives, model, targets, x out, y out, area
    // out) -> 0 on success, as the engine answers.
    using RocCalculator = std::function<long(long, double, long, std::span<const double>, std::span<const double>,
                                             std::span<double>, std::span<double>, double&)>;

    RocRunChart();
    // A calculator in place of the engine's (tests).
    explicit RocRunChart(RocCalculator calculator);

    void Init(QObject* chart) override;
    void SetProperty(const QString& name, const QVariant& value) override;
    QVariant GetProperty(const QString&) override { return {}; }
    // Clears the chart when neither the target maximum nor the number of
    // positives was given; else draws the engine's curve, inverted when its
    // area is below 0.5. An engine failure clears the chart.
    void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds) override;
    // Draws a curve worked out elsewhere (points from (0, 0) to (1, 1)) with
    // its area, inverted when the area is below 0.5, as SetData1 does.
    void SetCurve(std::span<const double> x, std::span<const double> y, double area);
    void SetData2(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const QString>) override
    {}
    void SetData3(std::int32_t, std::span<const double>, std::span<const double>, std::span<const std::int32_t>,
                  std::span<const std::int32_t>) override
    {}
    void Refresh() override {}
    void Clear() override { Chart().Clear(); }
    QString GetChartDataAsString(std::int32_t) override { return {}; }
    void CopyData(std::int32_t) override {}
    void CopyImage(QObject*, std::int32_t) override { Chart().CopyImage(); }
    bool CanPrintPreview() const override { return true; }
    void PrintPreview() override { Chart().PrintPreview(); }
    void PrintChart(QPrinter* printer) override { Chart().PrintChart(printer); }

    charts::RocChartControl& Chart() const;
    double TargetMaxValue() const { return m_targetMax; }
    std::int32_t TargetNumberOfOnes() const { return m_positives; }

private:
    RocCalculator m_calculate;
    QPointer<charts::RocChartControl> m_chart;
    double m_targetMax = 0;
    std::int32_t m_positives = 0;
};

// Target and model of every record in record order (run panel). Keys:
// "TemplateToLoad" (0 curve fit, 1 binomial fit by model, 2 and 3 the two
// logic-synthesis views), "EndAt", "ShowTargetAndModelMarkers",
// "ShowModelMarkers", "ShowLabels", "UseBinomialFixedYAxis", "SetThreshold",
// "ShowThreshold", "HideThreshold", "ShowMisclassifications",
// "HideMisclassifications", "ShowTargetOnly". No shared commands.
class CurveFittingRunChart : public ModelChartAdapter<charts::CurveFittingControl> {
public:
    CurveFittingRunChart() : ModelChartAdapter("CurveFittingRunChart", "curve-fitting chart") {}

    void SetProperty(const QString& name, const QVariant& value) override;
    // Records 0 .. "EndAt"; keeps copies of the arrays for the copy text.
    void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds) override;
    void SetData2(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds, std::span<const QString> labels) override;
    QString GetChartDataAsString(std::int32_t selector) override;
    // "Record ID", "Target", "Model" and one line per record 0 .. "EndAt"
    // (never past the arrays kept); nothing before the first data.
    void CopyData(std::int32_t selector) override;
    QString CopyText() const;
    std::int32_t EndAt() const { return m_endAt; }

private:
    void Keep(std::int32_t count, std::span<const double> model, std::span<const double> target,
              std::span<const std::int32_t> recordIds);

    std::int32_t m_endAt = 0;
    std::vector<double> m_model, m_target;
    std::vector<std::int32_t> m_ids;
};

} // namespace chartsui
