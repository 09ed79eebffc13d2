/*
 * Drives the charts that follow a model: a scatter plot with regression line, a residual plot
 * derived from it, a ROC curve and a curve-fitting chart. It also holds the template and palette
 * loaders and the curve-fitting key handler that the results charts share. A control is bound
 * first, then keys arrive through SetProperty, then records through SetData1 or SetData2; values
 * stored by a key are used by the next drawing. The ROC chart computes its curve from the records
 * before drawing, while the curve-fitting chart keeps its own copy of them for the clipboard.
 */
#include "library/charts/RunChartAdapters.h"

#include "library/charts/ChartTexts.h"
#include "library/charts/SharedChartFunctions.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/GenericUIHelpers.h"
#include "library/foundation/RunHelper.h"
#include "interfaces/IAppPaths.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ModelChartText.h"
#include "platform/engine/ResultRecords.h"

#include <QColor>
#include <QVariantList>

#include <limits>

namespace chartsui {

using ChartTexts::ToBoolean;
using ChartTexts::ToDouble;
using ChartTexts::ToLong;

// The file name is appended to AppPath with no separator in between, so AppPath has to end with
// one. The name is read as Latin-1.
void LoadModelChartTemplate(charts::ChartModel& content, const char* fileName)
{
    foundation::DataControlHelpers::LoadChartContent(content, foundation::FileHelpers::GetAppPaths().AppPath()
                                                                  + QString::fromLatin1(fileName));
}

// Builds its path by the same rule as the template loader, but goes through the palette helper.
// Callers load the template first and the palette second.
void LoadModelChartPalette(charts::ChartModel& content, const char* fileName)
{
    foundation::GenericUIHelpers::LoadChartPalette(content, foundation::FileHelpers::GetAppPaths().AppPath()
                                                                + QString::fromLatin1(fileName));
}

// --- ScatterPlotRunChart ------------------------------------------------------

void ScatterPlotRunChart::Bound(charts::ScatterPlotControl& control)
{
    // The two flags are set along with the binding, so GetProperty has an answer before a key has
    // been sent. They are this adapter's copy of the state and are not read back from the control.
    control.SetReferenceLineVisible(true);
    m_showEquation = true;
    m_showLine = true;
}

// Called by the "Run" and "Results" keys. TemplateLoaded comes last because it reports the
// finished loads to the control.
void ScatterPlotRunChart::LoadStyle(bool results)
{
    charts::ScatterPlotControl& chart = Chart();
    LoadModelChartTemplate(chart.Content(), results ? "ResultsScatterplotChart.xml" : "RunScatterplotChart.xml");
    LoadModelChartPalette(chart.Content(), "ScatterPlotChartPalette.xml");
    chart.TemplateLoaded();
}

void ScatterPlotRunChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("ShowLinearRegression")) {
        // Field and control are updated together; setting one alone would make GetProperty report
        // something other than what the chart was told.
        m_showLine = ToBoolean(value);
        Chart().SetRegressionLineVisible(m_showLine);
    } else if (name == QLatin1String("ShowRegressionEquation")) {
        m_showEquation = ToBoolean(value);
        Chart().SetRegressionEquationVisible(m_showEquation);
    } else if (name == QLatin1String("Run")) {
        LoadStyle(false);
    } else if (name == QLatin1String("Results")) {
        LoadStyle(true);
    } else if (name == QLatin1String("ShowLabels")) {
        Chart().SetLabelsVisible(ToBoolean(value));
    } else if (name == QLatin1String("StartAt")) {
        Chart().SetFirstShown(ToLong(value));
    } else if (name == QLatin1String("EndAt")) {
        Chart().SetLastShown(ToLong(value));
    }
    // Reached by handled keys too, since no branch above returns.
    SharedChartFunctions::ApplyChartCommand(Chart(), name, value);
}

// Answers for the two regression switches; another name gives an invalid QVariant, not an error.
QVariant ScatterPlotRunChart::GetProperty(const QString& name)
{
    if (name == QLatin1String("ShowLinearRegression"))
        return m_showLine;
    if (name == QLatin1String("ShowRegressionEquation"))
        return m_showEquation;
    return {};
}

void ScatterPlotRunChart::SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                   std::span<const std::int32_t> recordIds)
{
    Chart().SetData(count, model, target, recordIds);
}

QString ScatterPlotRunChart::GetChartDataAsString(std::int32_t)
{
    // The header is put on the control before the text is read, so that the text is built with
    // this chart's own heading.
    Chart().SetCopyHeader(QString::fromLatin1(CopyHeader()));
    return Chart().DataText();
}

void ScatterPlotRunChart::CopyData(std::int32_t selector)
{
    charts::ScatterPlotControl& chart = Chart();
    // Selector 1 copies the regression text; another value copies the records with their header.
    if (selector == 1) {
        foundation::ClipBoardHelpers::CopyText(chart.RegressionText());
        return;
    }
    chart.SetCopyHeader(QString::fromLatin1(CopyHeader()));
    foundation::ClipBoardHelpers::CopyText(chart.DataText());
}

// --- ResidualPlotRunAdapter ---------------------------------------------------

void ResidualPlotRunAdapter::Bound(charts::ScatterPlotControl& control)
{
    // The base step comes first, as it sets the reference line and the two regression flags that
    // this chart inherits. The model value then goes on the X axis, leaving Y for the residual.
    ScatterPlotRunChart::Bound(control);
    control.SetModelOnX(true);
    control.SetCopyHeader(QString::fromLatin1(CopyHeader()));
}

// Unlike the base version this loads no palette, so the colours are whatever the template and the
// control bring.
void ResidualPlotRunAdapter::LoadStyle(bool results)
{
    charts::ScatterPlotControl& chart = Chart();
    LoadModelChartTemplate(chart.Content(), results ? "ResultsResidualsPlotChart.xml" : "RunResidualsPlotChart.xml");
    chart.TemplateLoaded();
}

std::vector<double> ResidualPlotRunAdapter::Residuals(std::int32_t count, std::span<const double> model,
                                                      std::span<const double> target)
{
    // Has to come before the loop, which reads both spans up to count unchecked.
    charts::ModelChartText::CheckCount("ResidualPlotRunAdapter", count, model, target);
    std::vector<double> residuals(static_cast<size_t>(count));
    for (size_t i = 0; i < residuals.size(); ++i)
        residuals[i] = target[i] - model[i];
    // Target minus model: target 3.0 with model 2.5 gives 0.5, so a residual above zero means the
    // model came out too low.
    return residuals;
}

void ResidualPlotRunAdapter::SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                      std::span<const std::int32_t> recordIds)
{
    charts::ScatterPlotControl& chart = Chart();
    // The residuals take the place of the target in the call below. The vector holds exactly count
    // entries, even when the spans passed in are longer.
    const std::vector<double> residuals = Residuals(count, model, target);
    chart.SetData(count, model, residuals, recordIds);
}

// --- RocRunChart -------------------------------------------------------------

namespace {

// A colour setting, or the fallback when the configuration lacks it.
QColor SettingColour(const char* name, const QColor& fallback)
{
    // Only an MrvnError leads to the fallback; another exception type passes through to the
    // caller.
    try {
        const long rgb = foundation::RunHelper::GetSettingColor(QString::fromLatin1(name));
        // The setting keeps red in the lowest byte, then green, then blue: 0x0000CC gives red 204
        // with no green or blue. QColor takes red first, so the bytes are split by hand.
        return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                      static_cast<int>((rgb >> 16) & 0xFF));
    } catch (const MrvnError&) {
        return fallback;
    }
}

} // namespace

RocRunChart::RocRunChart()
    : RocRunChart([](long count, double targetMax, long positives, std::span<const double> model,
                     std::span<const double> targets, std::span<double> x, std::span<double> y, double& area) {
        // The default calculator is the engine's own; the other constructor lets a caller put a
        // different one in its place.
        return engine::CalculateROCDuringRun(count, targetMax, positives, model, targets, x, y, area);
    })
{}

RocRunChart::RocRunChart(RocCalculator calculator) : m_calculate(std::move(calculator)) {}

// Each method that needs the control goes through here, so use before Init ends in error 91 and
// not in a null dereference.
charts::RocChartControl& RocRunChart::Chart() const
{
    if (!m_chart)
        throw MrvnError(91, "RocRunChart", "Object variable or With block variable not set");
    return *m_chart;
}

void RocRunChart::Init(QObject* chart)
{
    // The cast gives null for a null pointer as well as for another kind of object, and both raise
    // error 13. m_chart is assigned after the test, so a failed Init leaves an earlier chart
    // bound.
    auto* control = qobject_cast<charts::RocChartControl*>(chart);
    if (!control)
        throw MrvnError(13, "RocRunChart", "Type mismatch: the chart is not a ROC chart");
    m_chart = control;
    control->SetBackColour(SettingColour("LogisticRegression.Charts.Background", Qt::white));
    // Read once and used for both the frame and the diagonal, which therefore share a colour.
    const QColor frame = SettingColour("LogisticRegression.Charts.Frame", QColor(0x80, 0x80, 0x80));
    control->SetFrameColour(frame);
    control->SetDiagonalColour(frame);
    control->SetCurveColour(SettingColour("Run.Dynamics.BestFitness", QColor(0xCC, 0, 0)));
}

// The target maximum and the number of positives are stored for the next SetData1 and do not
// redraw the curve. An "Inverted" set here lasts until the next curve, because SetCurve decides it
// again from the area. Other names are ignored.
void RocRunChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("Inverted"))
        Chart().SetInverted(ToBoolean(value));
    else if (name == QLatin1String("mTargetMaxValue"))
        m_targetMax = ToDouble(value);
    else if (name == QLatin1String("mTargetNumberOfOnes"))
        m_positives = ToLong(value);
    else if (name == QLatin1String("ShowMenuWithQuantity"))
        Chart().ShowMenuWithQuantity(value.toString());
    else if (name == QLatin1String("HeightPercent"))
        Chart().SetHeightPercent(static_cast<float>(ToDouble(value)));
}

void RocRunChart::SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                           std::span<const std::int32_t>)
{
    charts::RocChartControl& chart = Chart();
    // Both at zero means that neither has been given a usable value yet. The chart is cleared
    // before the spans are even checked, so this call succeeds with whatever data comes along.
    if (m_targetMax == 0 && m_positives == 0) {
        chart.Clear();
        return;
    }
    charts::ModelChartText::CheckCount("RocRunChart", count, model, target);
    // A curve has one point more than there are records: 4 records need 5 entries in each array.
    std::vector<double> x(static_cast<size_t>(count) + 1), y(static_cast<size_t>(count) + 1);
    double area = 0;
    // The spans are cut to exactly count entries, which is valid only because CheckCount has run
    // above.
    const long answer = m_calculate(count, m_targetMax, m_positives, model.first(static_cast<size_t>(count)),
                                    target.first(static_cast<size_t>(count)), x, y, area);
    if (answer != 0) { // one class missing: there is no curve to show
        chart.Clear();
        return;
    }
    SetCurve(x, y, area);
}

void RocRunChart::SetCurve(std::span<const double> x, std::span<const double> y, double area)
{
    charts::RocChartControl& chart = Chart();
    chart.SetArea(area);
    chart.SetInverted(area < 0.5);
    chart.SetCurve(x, y);
    chart.Draw();
}

// --- CurveFittingRunChart ----------------------------------------------------

namespace {
// Same index as kCurveLayouts below; the two tables must be changed together.
const char* const kRunCurveTemplates[] = {"RunCurveFitingChart.xml", "RunBinomialFitByModelChart.xml",
                                          "RunLogicSynthesisTargetModelChart.xml", "RunLogicSynthesisFitChart.xml"};
// Entries 0 and 3 both use the Sequence layout, although their templates differ.
const charts::CurveLayout kCurveLayouts[] = {charts::CurveLayout::Sequence, charts::CurveLayout::ByModel,
                                             charts::CurveLayout::TargetModel, charts::CurveLayout::Sequence};
constexpr int kTargetSeries = 0;
constexpr int kModelSeries = 1;
} // namespace

// The return value says whether the name is known, not whether something changed: "TemplateToLoad"
// with 7 loads nothing and still returns true. Callers stop on true and try their own keys on
// false.
bool SetCurveFittingProperty(charts::CurveFittingControl& chart, const char* const (&templates)[4], const QString& name,
                             const QVariant& value)
{
    if (name == QLatin1String("TemplateToLoad")) {
        const std::int32_t which = ToLong(value);
        // Guards the index into both four-entry tables.
        if (which >= 0 && which <= 3) {
            LoadModelChartTemplate(chart.Content(), templates[which]);
            // The two-series palette is loaded with each template, which replaces a palette chosen
            // earlier for a single series.
            LoadModelChartPalette(chart.Content(), "CurveFitingChartPalette.xml");
            chart.TemplateLoaded(kCurveLayouts[which]);
        }
    } else if (name == QLatin1String("ShowTargetAndModelMarkers")) {
        const bool on = ToBoolean(value);
        chart.SetMarkersVisible(kTargetSeries, on);
        chart.SetMarkersVisible(kModelSeries, on);
    } else if (name == QLatin1String("ShowModelMarkers")) {
        // Switches the target markers on whatever the value is; the value decides the model
        // markers alone.
        chart.SetMarkersVisible(kTargetSeries, true);
        chart.SetMarkersVisible(kModelSeries, ToBoolean(value));
    } else if (name == QLatin1String("ShowLabels")) {
        const bool on = ToBoolean(value);
        chart.SetLabelsVisible(kTargetSeries, on);
        chart.SetLabelsVisible(kModelSeries, on);
    } else if (name == QLatin1String("MarksLine")) {
        // A logistic model's line (slope, intercept) whose classes the
        // misclassification marks follow; anything else: none.
        const QVariantList line = value.toList();
        // NaN stands for no line. A list of 2 and -1 sets slope 2 and intercept -1, while an empty
        // or a three-entry list removes the line.
        const double none = std::numeric_limits<double>::quiet_NaN();
        chart.SetMarksLine(line.size() == 2 ? ToDouble(line[0]) : none, line.size() == 2 ? ToDouble(line[1]) : none);
    } else {
        return false;
    }
    return true;
}

void CurveFittingRunChart::SetProperty(const QString& name, const QVariant& value)
{
    // Keys handled in common end here. The remaining ones are this chart's own, and an unknown
    // name is ignored without being passed to the shared display commands.
    if (SetCurveFittingProperty(Chart(), kRunCurveTemplates, name, value))
        return;
    if (name == QLatin1String("EndAt")) {
        m_endAt = ToLong(value);
    } else if (name == QLatin1String("UseBinomialFixedYAxis")) {
        Chart().SetUseBinomialFixedYAxis(ToBoolean(value));
    } else if (name == QLatin1String("SetThreshold")) {
        Chart().SetThreshold(ToDouble(value));
    } else if (name == QLatin1String("ShowThreshold")) {
        // The value sent with this key is not used; the threshold itself comes from
        // "SetThreshold".
        Chart().ShowThreshold(0);
    } else if (name == QLatin1String("HideThreshold")) {
        Chart().HideThreshold();
    } else if (name == QLatin1String("ShowMisclassifications")) {
        Chart().ShowMisclassifications(true, ToDouble(value));
    } else if (name == QLatin1String("HideMisclassifications")) {
        Chart().ShowMisclassifications(false, 0.0);
    } else if (name == QLatin1String("ShowTargetOnly")) {
        // False does nothing here. The model series comes back with the next drawing, when
        // SetData1 or SetData2 shows both series again.
        if (ToBoolean(value))
            Chart().HideSeries(kModelSeries);
    }
}

void CurveFittingRunChart::Keep(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                std::span<const std::int32_t> recordIds)
{
    // The three copies below advance by count from the start of each span, so each must hold at
    // least that many entries.
    charts::ModelChartText::CheckCount("CurveFittingRunChart", count, model, target, recordIds);
    const auto n = static_cast<size_t>(count);
    // Copies are kept so that CopyText does not depend on the caller's arrays after the drawing.
    // The three vectors have equal length, which lets CopyText test and bound them by m_ids alone.
    m_model.assign(model.begin(), model.begin() + n);
    m_target.assign(target.begin(), target.begin() + n);
    m_ids.assign(recordIds.begin(), recordIds.begin() + n);
}

void CurveFittingRunChart::SetData1(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                    std::span<const std::int32_t> recordIds)
{
    charts::CurveFittingControl& chart = Chart();
    chart.ShowBothSeries(); // "ShowTargetOnly" lasts until the next drawing
    chart.SetData(count, model, target, recordIds, 0, m_endAt);
    // Kept after the control has taken the data: if SetData throws, the copy still holds the
    // records of the previous drawing.
    Keep(count, model, target, recordIds);
}

void CurveFittingRunChart::SetData2(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                    std::span<const std::int32_t> recordIds, std::span<const QString> labels)
{
    charts::CurveFittingControl& chart = Chart();
    chart.ShowBothSeries();
    chart.SetData(count, model, target, recordIds, labels, 0, m_endAt);
    // The labels go to the control but are not kept, so CopyText has no column for them.
    Keep(count, model, target, recordIds);
}

// Comes from the control, whereas the clipboard text is built by CopyText from the kept records.
QString CurveFittingRunChart::GetChartDataAsString(std::int32_t) { return Chart().DataText(); }

QString CurveFittingRunChart::CopyText() const
{
    using automation::NumberText;
    if (m_ids.empty())
        return {};
    // Never past the records kept, whatever "EndAt" says.
    const std::int32_t last = std::min<std::int32_t>(m_endAt, static_cast<std::int32_t>(m_ids.size()) - 1);
    QStringList lines{QStringLiteral("Record ID\tTarget\tModel")};
    // The last index is included: with 20 records, an m_endAt of 9 gives ten lines below the
    // heading and 99 gives all twenty. A negative m_endAt leaves the heading alone.
    for (std::int32_t i = 0; i <= last; ++i)
        lines << QString::number(m_ids[i]) + QLatin1Char('\t') + NumberText::FormatUser(m_target[i]) + QLatin1Char('\t')
                     + NumberText::FormatUser(m_model[i]);
    return charts::ModelChartText::JoinLines(lines);
}

void CurveFittingRunChart::CopyData(std::int32_t)
{
    // Returns before touching the clipboard, so its contents survive when nothing has been drawn;
    // copying the empty text could replace them.
    if (m_ids.empty())
        return;
    foundation::ClipBoardHelpers::CopyText(CopyText());
}

} // namespace chartsui
