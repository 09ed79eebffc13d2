#pragma once
#include "library/charts/ModelChartAdapter.h"
#include "platform/charts/ClScatterPlotControl.h"
#include "platform/charts/CurveFittingControl.h"
#include "platform/charts/StackedDistributionControl.h"
#include "platform/core/runfile/ModelProbability.h"

#include <functional>
#include <limits>
#include <vector>

namespace chartsui {

// One point per record of a classifier, coloured by its confusion category
// (run and results panels, every problem category but logic synthesis).
// Keys: "RoundingThreshold", "Slope" and "Intercept" (a logistic model's
// line, which reads the threshold; NaN, as at the start: none),
// "CreateRandomValues", "Run", "Results", "TargetMax", "ShowCutoffPoint",
// "ShowLabels", "ShowLegend", "StartAt", "EndAt", "UseStarsCircles", then
// the shared display commands.
class ClScatterPlotAdapter : public ModelChartAdapter<charts::ClScatterPlotControl> {
public:
    ClScatterPlotAdapter() : ClScatterPlotAdapter("ClScatterPlotAdapter") {}
    ~ClScatterPlotAdapter() override { Dispose(true); }

    void SetProperty(const QString& name, const QVariant& value) override;
    // The category of every record (see Categories), drawn at its model
    // value.
    void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds) override;
    QString GetChartDataAsString(std::int32_t selector) override;
    void CopyData(std::int32_t selector) override;

    double TargetMax() const { return m_targetMax; }
    // 0 true negative, 1 false negative, 2 true positive, 3 false positive of
    // the first count records: predicted negative when the model value is
    // below the threshold by at least 1e-14; positive when the target equals
    // targetMax. MrvnError 9 when an array is shorter than count.
    static std::vector<std::int32_t> Categories(std::int32_t count, std::span<const double> model,
                                                std::span<const double> target, double threshold, double targetMax);
    // The same with the classes of a model's class rule: a logistic model's
    // line, whose class 1 lies at the threshold and below when it falls.
    static std::vector<std::int32_t> Categories(std::int32_t count, std::span<const double> model,
                                                std::span<const double> target, const runfile::ClassRule& rule,
                                                double targetMax);

protected:
    explicit ClScatterPlotAdapter(const char* source) : ModelChartAdapter(source, "classification scatter plot") {}
    virtual void LoadStyle(bool results);

    double m_targetMax = 0;
    double m_slope = std::numeric_limits<double>::quiet_NaN();
    double m_intercept = std::numeric_limits<double>::quiet_NaN();
};

// The classification scatter plot of logic synthesis: records in two
// jittered bands by their predicted class (model >= 0.5 is positive). The
// jitter is made once and kept, so that points stay in place from one
// drawing to the next; "SetLogicSynthesisMode" makes it anew, and so does a
// drawing of more records than the jitter was made for.
class ClScatterPlotLSAdapter : public ClScatterPlotAdapter {
public:
    // A source of uniform numbers in [low, high) in place of the clock-seeded
    // one (tests).
    using RandomBetween = std::function<double(double low, double high)>;

    ClScatterPlotLSAdapter();
    explicit ClScatterPlotLSAdapter(RandomBetween random);

    void SetProperty(const QString& name, const QVariant& value) override;
    void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds) override;
    QString GetChartDataAsString(std::int32_t selector) override;
    void CopyData(std::int32_t selector) override;

    bool JitterMade() const { return m_jitterMade; }
    const std::vector<double>& LowBand() const { return m_low; }
    const std::vector<double>& HighBand() const { return m_high; }

    static constexpr double kLowBandFrom = -0.45, kLowBandTo = 0.45;
    static constexpr double kHighBandFrom = 0.6, kHighBandTo = 1.45;

protected:
    void LoadStyle(bool results) override;

private:
    RandomBetween m_random;
    bool m_jitterMade = false;
    std::vector<double> m_low, m_high;
};

// How the model values spread, stacked by true class (run and results
// panels). Init loads its template and palette. Keys: "CreateRandomValues",
// "ShowLabels", "StartAt", "EndAt", "TargetOnly", then the shared commands.
class StackedDistrAdapter : public ModelChartAdapter<charts::StackedDistributionControl> {
public:
    StackedDistrAdapter() : ModelChartAdapter("StackedDistrAdapter", "stacked distribution chart") {}

    void SetProperty(const QString& name, const QVariant& value) override;
    void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds) override;
    QString GetChartDataAsString(std::int32_t selector) override;
    // Puts the data text on the clipboard.
    void CopyData(std::int32_t selector) override;

protected:
    void Bound(charts::StackedDistributionControl& control) override;
};

// The results panel's curve-fitting chart: records "StartAt" .. "EndAt".
// Keys: "TemplateToLoad", "StartAt", "EndAt", "ShowTargetAndModelMarkers",
// "ShowModelMarkers", "ShowLabels", "ShowSeries" ("Both", "Model",
// "Target"), "SetSeriesName", "FirstPosition" (the position the sequence
// layouts number the first record from, for a page of records), then the
// shared display commands. Copies nothing.
class CurveFittingResultsChart : public ModelChartAdapter<charts::CurveFittingControl> {
public:
    CurveFittingResultsChart() : ModelChartAdapter("CurveFittingResultsChart", "curve-fitting chart") {}

    void SetProperty(const QString& name, const QVariant& value) override;
    void SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds) override;
    void SetData2(std::int32_t count, std::span<const double> model, std::span<const double> target,
                  std::span<const std::int32_t> recordIds, std::span<const QString> labels) override;
    QString GetChartDataAsString(std::int32_t selector) override;
    void CopyData(std::int32_t) override {}

    std::int32_t StartAt() const { return m_startAt; }
    std::int32_t EndAt() const { return m_endAt; }

private:
    std::int32_t m_startAt = 0;
    std::int32_t m_endAt = 0;
};

} // namespace chartsui
