/*
 * Feeds model and target values to the scatter, stacked distribution and curve-fitting charts that
 * show a model's output. Callers first send string keys through SetProperty, which either act on
 * the control at once or are stored in a field, and then hand over the records with SetData1 or
 * SetData2, where the stored fields take effect. The logic synthesis plot builds on the plain
 * classification plot: it shares the target maximum and the keys, but draws stored random heights
 * in place of model values. Text for export and for the clipboard is read back from the control,
 * so it reflects what the control was last given.
 */
#include "library/charts/ResultsChartAdapters.h"

#include "library/charts/ChartTexts.h"
#include "library/charts/SharedChartFunctions.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/MathHelper.h"
#include "platform/charts/ModelChartText.h"

namespace chartsui {

using ChartTexts::ToBoolean;
using ChartTexts::ToDouble;
using ChartTexts::ToLong;

namespace {
// Slack for the threshold test: with a threshold of 0.5, a model value of 0.5 - 1e-15 still counts
// as positive, so rounding noise does not flip a record's class.
constexpr double kPredictionTolerance = 1e-14;
// Serves both as the class cut and as the threshold handed to the chart. It lies in the gap
// between the jitter bands (the low one ends at 0.45, the high one starts at 0.6), so a drawn
// height falls on the same side as its class.
constexpr double kLogicSynthesisCut = 0.5;
constexpr int kTargetSeries = 0;
constexpr int kModelSeries = 1;
} // namespace

// --- ClScatterPlotAdapter ----------------------------------------------------

std::vector<std::int32_t> ClScatterPlotAdapter::Categories(std::int32_t count, std::span<const double> model,
                                                           std::span<const double> target, double threshold,
                                                           double targetMax)
{
    // Has to run before the loop, which indexes both spans up to count without a check of its own.
    charts::ModelChartText::CheckCount("ClScatterPlotAdapter", count, model, target);
    std::vector<std::int32_t> categories(static_cast<size_t>(count));
    for (size_t i = 0; i < categories.size(); ++i) {
        // With threshold 0.5 and targetMax 1, model 0.7 with target 0 gives a false positive, and
        // model 0.2 with target 1 a false negative.
        const bool negative = foundation::MathHelper::IsLessTol(model[i], threshold, kPredictionTolerance);
        // Exact comparison, with no tolerance: targetMax has to be the very value that the
        // positive records carry.
        if (target[i] == targetMax)
            categories[i] = negative ? charts::kFalseNegative : charts::kTruePositive;
        else
            categories[i] = negative ? charts::kTrueNegative : charts::kFalsePositive;
    }
    return categories;
}

std::vector<std::int32_t> ClScatterPlotAdapter::Categories(std::int32_t count, std::span<const double> model,
                                                           std::span<const double> target,
                                                           const runfile::ClassRule& rule, double targetMax)
{
    // A rising rule comes down to the plain threshold test with its tolerance. Any other direction
    // has to ask the rule itself, since high model values may then belong to the negative class.
    if (rule.Direction == runfile::ClassRule::Way::Rising)
        return Categories(count, model, target, rule.Threshold, targetMax);
    // The overload called above makes its own check; this path needs one too before it indexes the
    // spans.
    charts::ModelChartText::CheckCount("ClScatterPlotAdapter", count, model, target);
    std::vector<std::int32_t> categories(static_cast<size_t>(count));
    for (size_t i = 0; i < categories.size(); ++i) {
        // The class comes straight from the rule, and this method adds no tolerance. For a falling
        // line with its threshold at 0.5, model 0.3 is positive and 0.7 negative.
        const bool negative = !rule.Positive(model[i]);
        if (target[i] == targetMax)
            categories[i] = negative ? charts::kFalseNegative : charts::kTruePositive;
        else
            categories[i] = negative ? charts::kTrueNegative : charts::kFalsePositive;
    }
    return categories;
}

// Virtual, so that the "Run" and "Results" keys handled in SetProperty reach a derived class's own
// templates.
void ClScatterPlotAdapter::LoadStyle(bool results)
{
    charts::ClScatterPlotControl& chart = Chart();
    LoadModelChartTemplate(chart.Content(), results ? "ResultsCLScatterPlotChart.xml" : "RunCLScatterPlotChart.xml");
    LoadModelChartPalette(chart.Content(), "CLScatterChartPalette.xml");
    // Has to follow the loads, as it reports them to the control. The class divider is switched on
    // after that, and just for the run style; the results style does not touch it.
    chart.TemplateLoaded();
    if (!results)
        chart.SetClassDividerVisible(true);
}

// "TargetMax", "Slope" and "Intercept" are stored here and count from the next SetData1. Until
// "TargetMax" arrives the field is 0, so records with target 0 would be taken as the positive
// class.
void ClScatterPlotAdapter::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("RoundingThreshold"))
        Chart().SetRoundingThreshold(ToDouble(value));
    else if (name == QLatin1String("CreateRandomValues"))
        Chart().CreateRandomValues(ToLong(value));
    else if (name == QLatin1String("Run"))
        LoadStyle(false);
    else if (name == QLatin1String("Results"))
        LoadStyle(true);
    else if (name == QLatin1String("TargetMax"))
        m_targetMax = ToDouble(value);
    else if (name == QLatin1String("Slope"))
        m_slope = ToDouble(value);
    else if (name == QLatin1String("Intercept"))
        m_intercept = ToDouble(value);
    else if (name == QLatin1String("ShowCutoffPoint"))
        Chart().SetCutoffPointVisible(ToBoolean(value));
    else if (name == QLatin1String("ShowLabels"))
        Chart().SetLabelsVisible(ToBoolean(value));
    else if (name == QLatin1String("ShowLegend"))
        ToBoolean(value) ? Chart().ShowLegend() : Chart().HideLegend();
    else if (name == QLatin1String("StartAt"))
        Chart().SetFirstShown(ToLong(value));
    else if (name == QLatin1String("EndAt"))
        Chart().SetLastShown(ToLong(value));
    else if (name == QLatin1String("UseStarsCircles"))
        Chart().SetStarsCircles(ToBoolean(value));
    // No branch above returns, so a key handled there reaches the shared commands as well. A new
    // key that must not be seen by them needs an early return.
    SharedChartFunctions::ApplyChartCommand(Chart(), name, value);
}

void ClScatterPlotAdapter::SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                    std::span<const std::int32_t> recordIds)
{
    charts::ClScatterPlotControl& chart = Chart();
    chart.Prepare();
    chart.SetLogicSynthesis(false);
    // The threshold is kept by the control, not by this adapter, so "RoundingThreshold" has to be
    // set before the data. The same number classes the records and goes to the chart with them.
    const double threshold = chart.RoundingThreshold();
    // The rule is built anew for each drawing from the current slope, intercept and threshold, so
    // a change to one of them needs another SetData1 to recolour the points.
    const std::vector<std::int32_t> categories =
        Categories(count, model, target, runfile::LogisticRule(m_slope, m_intercept, threshold), m_targetMax);
    chart.SetData(count, categories, model, recordIds, threshold);
}

QString ClScatterPlotAdapter::GetChartDataAsString(std::int32_t) { return Chart().DataText(); }

void ClScatterPlotAdapter::CopyData(std::int32_t) { foundation::ClipBoardHelpers::CopyText(Chart().DataText()); }

// --- ClScatterPlotLSAdapter --------------------------------------------------

ClScatterPlotLSAdapter::ClScatterPlotLSAdapter()
    : ClScatterPlotLSAdapter([](double low, double high) { return foundation::MathHelper::RandomBetween(low, high); })
{}

// Taking the random source as an argument lets a caller supply predictable heights; the default
// constructor comes through here too, with the MathHelper source.
ClScatterPlotLSAdapter::ClScatterPlotLSAdapter(RandomBetween random)
    : ClScatterPlotAdapter("ClScatterPlotLSAdapter")
    , m_random(std::move(random))
{}

// Same order of steps as in the base class, with templates of its own and the same palette.
void ClScatterPlotLSAdapter::LoadStyle(bool results)
{
    charts::ClScatterPlotControl& chart = Chart();
    LoadModelChartTemplate(chart.Content(),
                           results ? "ResultsCLScatterPlotLSChart.xml" : "RunCLScatterPlotLSChart.xml");
    LoadModelChartPalette(chart.Content(), "CLScatterChartPalette.xml");
    chart.TemplateLoaded();
    if (!results)
        chart.SetClassDividerVisible(true);
}

void ClScatterPlotLSAdapter::SetProperty(const QString& name, const QVariant& value)
{
    // The keys of the classification chart, with "SetLogicSynthesisMode"
    // after "ShowLabels".
    if (name == QLatin1String("SetLogicSynthesisMode")) {
        // Clearing the flag is enough: the next SetData1 draws new heights, and LowBand and
        // HighBand return the old ones until then.
        m_jitterMade = false;
        Chart().SetLogicSynthesisRange(-0.5, 1.5);
        SharedChartFunctions::ApplyChartCommand(Chart(), name, value);
        // The shared command has just been applied; going on to the base method would apply it a
        // second time.
        return;
    }
    ClScatterPlotAdapter::SetProperty(name, value);
}

void ClScatterPlotLSAdapter::SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                      std::span<const std::int32_t> recordIds)
{
    charts::ModelChartText::CheckCount(m_source, count, model, target, recordIds);
    charts::ClScatterPlotControl& chart = Chart();
    chart.SetLogicSynthesis(true);
    const auto n = static_cast<size_t>(count);
    // New jitter when there is none, or too little for this many records.
    if (!m_jitterMade || m_low.size() < n) {
        // Heights made for 50 records serve a later drawing of 30 as they are, through their first
        // 30 entries. A drawing of 80 makes all 80 again, so the first 50 points move too.
        m_low.resize(n);
        m_high.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // Each record gets a height in both bands, although a drawing uses one of them. When
            // its predicted class changes between drawings, the record moves to its stored place
            // in the other band and no new random number is needed.
            m_low[i] = m_random(kLowBandFrom, kLowBandTo);
            m_high[i] = m_random(kHighBandFrom, kHighBandTo);
        }
        m_jitterMade = true;
    }
    std::vector<std::int32_t> categories(n);
    std::vector<double> heights(n);
    for (size_t i = 0; i < n; ++i) {
        // Plain comparison without tolerance: 0.5 is positive and lands in the high band, 0.49 in
        // the low one.
        const bool positive = model[i] >= kLogicSynthesisCut;
        if (target[i] == m_targetMax)
            categories[i] = positive ? charts::kTruePositive : charts::kFalseNegative;
        else
            categories[i] = positive ? charts::kFalsePositive : charts::kTrueNegative;
        heights[i] = positive ? m_high[i] : m_low[i];
    }
    // Covers both bands from end to end, -0.45 to 1.45, whatever heights were drawn, so the
    // requested range is the same for each drawing.
    chart.SetAxisRange(kLowBandFrom, kHighBandTo);
    // The heights go in where the plain plot passes model values, so the control does not receive
    // the real model values in this call.
    chart.SetData(count, categories, heights, recordIds, kLogicSynthesisCut);
}

// Export and clipboard both ask for the logic synthesis text, a different call from the base
// class's. Changing one without the other would make the two outputs disagree.
QString ClScatterPlotLSAdapter::GetChartDataAsString(std::int32_t) { return Chart().LogicSynthesisDataText(); }

void ClScatterPlotLSAdapter::CopyData(std::int32_t)
{
    foundation::ClipBoardHelpers::CopyText(Chart().LogicSynthesisDataText());
}

// --- StackedDistrAdapter -----------------------------------------------------

void StackedDistrAdapter::Bound(charts::StackedDistributionControl& control)
{
    // Loaded on binding and not by a "Run" or "Results" key, as this chart has a single template.
    LoadModelChartTemplate(control.Content(), "RunStackedDistributionChart.xml");
    LoadModelChartPalette(control.Content(), "StackedDistributionsChartPalette.xml");
    control.TemplateLoaded();
}

void StackedDistrAdapter::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("CreateRandomValues"))
        Chart().CreateRandomValues(ToLong(value));
    else if (name == QLatin1String("ShowLabels"))
        Chart().SetLabelsVisible(ToBoolean(value));
    else if (name == QLatin1String("StartAt"))
        Chart().SetFirstShown(ToLong(value));
    else if (name == QLatin1String("EndAt"))
        Chart().SetLastShown(ToLong(value));
    else if (name == QLatin1String("TargetOnly"))
        Chart().SetTargetOnly(ToBoolean(value));
    // As in the scatter plot, keys handled above go on to the shared commands as well.
    SharedChartFunctions::ApplyChartCommand(Chart(), name, value);
}

void StackedDistrAdapter::SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                   std::span<const std::int32_t> recordIds)
{
    // No classes are worked out here: the control gets the model and target values as they came.
    Chart().SetData(count, model, target, recordIds);
}

QString StackedDistrAdapter::GetChartDataAsString(std::int32_t) { return Chart().DataText(); }

void StackedDistrAdapter::CopyData(std::int32_t) { foundation::ClipBoardHelpers::CopyText(Chart().DataText()); }

// --- CurveFittingResultsChart ------------------------------------------------

namespace {
// Indexed by the number sent with "TemplateToLoad". The order must match kCurveLayouts, which
// SetCurveFittingProperty reads with the same index: 1 pairs the binomial template with the
// ByModel layout. That function accepts an array of exactly four names.
const char* const kResultsCurveTemplates[] = {"ResultsCurveFitingChart.xml", "ResultsBinomialFitByModelChart.xml",
                                              "ResultsLogicSynthesisTargetModelChart.xml",
                                              "ResultsLogicSynthesisFitChart.xml"};
} // namespace

void CurveFittingResultsChart::SetProperty(const QString& name, const QVariant& value)
{
    // Keys known to the common curve-fitting handler end here and do not reach the shared display
    // commands below.
    if (SetCurveFittingProperty(Chart(), kResultsCurveTemplates, name, value))
        return;
    if (name == QLatin1String("StartAt")) {
        // Stored for the next SetData1 or SetData2, which passes both bounds to the control.
        m_startAt = ToLong(value);
    } else if (name == QLatin1String("EndAt")) {
        m_endAt = ToLong(value);
    } else if (name == QLatin1String("ShowSeries")) {
        const QString which = value.toString();
        charts::CurveFittingControl& chart = Chart();
        // Each choice loads the palette that goes with the visible series. "TemplateToLoad" loads
        // the two-series palette again, so "ShowSeries" has to come after it. Another text changes
        // neither series nor palette in this branch.
        if (which == QLatin1String("Both")) {
            chart.ShowBothSeries();
            LoadModelChartPalette(chart.Content(), "CurveFitingChartPalette.xml");
        } else if (which == QLatin1String("Model")) {
            chart.ShowModelOnly();
            LoadModelChartPalette(chart.Content(), "CurveFitingChartPaletteModel.xml");
        } else if (which == QLatin1String("Target")) {
            chart.ShowTargetOnly();
            LoadModelChartPalette(chart.Content(), "CurveFitingChartPaletteTarget.xml");
        }
    } else if (name == QLatin1String("SetSeriesName")) {
        Chart().SetSeriesName(kModelSeries, value.toString());
    } else if (name == QLatin1String("FirstPosition")) {
        Chart().SetPositionOffset(ToLong(value));
    }
    SharedChartFunctions::ApplyChartCommand(Chart(), name, value);
}

void CurveFittingResultsChart::SetData1(std::int32_t count, std::span<const double> model,
                                        std::span<const double> target, std::span<const std::int32_t> recordIds)
{
    Chart().SetData(count, model, target, recordIds, m_startAt, m_endAt);
}

void CurveFittingResultsChart::SetData2(std::int32_t count, std::span<const double> model,
                                        std::span<const double> target, std::span<const std::int32_t> recordIds,
                                        std::span<const QString> labels)
{
    Chart().SetData(count, model, target, recordIds, labels, m_startAt, m_endAt);
}

QString CurveFittingResultsChart::GetChartDataAsString(std::int32_t) { return Chart().DataText(); }

} // namespace chartsui
