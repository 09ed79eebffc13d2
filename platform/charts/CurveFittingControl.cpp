/*
 * Draws a target and a model series over the same records in one of three layouts, with a third
 * series of rings around misclassified records. SetData copies the arrays and the window, and
 * Rebuild derives the drawing order m_order and the positions, then fills the curves. It calls
 * ApplyThresholdLine and RebuildMarks last because both read m_order. The threshold and mark
 * setters rerun just their own step. Point texts are looked up later by point index, so the points
 * must stay in the order of m_order and m_misclassified.
 */
#include "platform/charts/CurveFittingControl.h"

#include "platform/charts/ModelChartText.h"
#include "platform/core/runfile/ModelProbability.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace charts {

namespace {
// These are series indices in the chart and also the values callers pass as the series argument of
// the setters below.
constexpr int kTarget = 0;
constexpr int kModel = 1;
constexpr int kMarks = 2;
constexpr double kBinomialMargin = 0.1; // of the span, below and above
} // namespace

CurveFittingControl::CurveFittingControl(QWidget* parent) : ChartControl(parent) { EnsureLayout(); }

void CurveFittingControl::TemplateLoaded(CurveLayout layout)
{
    m_layout = layout;
    EnsureLayout();
    Rebuild();
}

void CurveFittingControl::EnsureLayout()
{
    ChartModel& model = Content();
    while (model.SeriesCount() < 3)
        model.AddSeries();
    ChartSeries& target = model.Series(kTarget);
    ChartSeries& fitted = model.Series(kModel);
    // Names are filled in only when empty, because this runs on every rebuild and must not
    // overwrite a name from a template or SetSeriesName.
    if (target.Name.isEmpty())
        target.Name = QStringLiteral("Target");
    if (fitted.Name.isEmpty())
        fitted.Name = QStringLiteral("Model");
    switch (m_layout) {
    case CurveLayout::Sequence:
        target.Kind = SeriesKind::Line;
        fitted.Kind = SeriesKind::Line;
        break;
    case CurveLayout::ByModel:
        target.Kind = SeriesKind::Points;
        fitted.Kind = SeriesKind::Line;
        break;
    case CurveLayout::TargetModel:
        target.Kind = SeriesKind::Points;
        fitted.Kind = SeriesKind::Line;
        // In this layout both series receive the same points, so showing the model series would
        // draw them twice.
        fitted.Visible = false;
        break;
    }
    if (!fitted.Color.isValid())
        fitted.Color = QColor(0xDC, 0x14, 0x3C);
    // The value axis is titled after the model series here, and SetSeriesName keeps the two in
    // step.
    if (m_layout == CurveLayout::ByModel)
        model.Diagram().Y.Title = fitted.Name;
    // Unlike the two curves, the rings get their whole style again on each call, so styling from a
    // template does not last.
    ChartSeries& marks = model.Series(kMarks);
    marks.Kind = SeriesKind::Points;
    marks.Name = QStringLiteral("Misclassified");
    marks.Marker = MarkerShape::Ring;
    marks.MarkerSize = 11;
    marks.Color = QColor(0xFF, 0x8C, 0x00);
    marks.ShowInLegend = false;
    model.Touch();
}

void CurveFittingControl::SetData(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                  std::span<const std::int32_t> recordIds, std::int32_t first, std::int32_t last)
{
    // Without labels, the points show their record ids.
    SetData(count, model, target, recordIds, {}, first, last);
}

void CurveFittingControl::SetData(std::int32_t count, std::span<const double> model, std::span<const double> target,
                                  std::span<const std::int32_t> recordIds, std::span<const QString> labels,
                                  std::int32_t first, std::int32_t last)
{
    ModelChartText::CheckCount("CurveFitting", count, model, target, recordIds);
    // Labels are optional: an empty span means none, while a span that is not empty has to pass
    // the same count check as the other arrays.
    if (!labels.empty())
        ModelChartText::CheckCount("CurveFitting", count, labels);
    const auto n = static_cast<size_t>(count);
    m_model.assign(model.begin(), model.begin() + n);
    m_target.assign(target.begin(), target.begin() + n);
    m_ids.assign(recordIds.begin(), recordIds.begin() + n);
    m_labels.assign(labels.begin(), labels.begin() + (labels.empty() ? 0 : n));
    // Turns the 0-based inclusive first and last into a half-open window. With count 100, first 10
    // and last 19 give 10 and 20, so ten records. A negative last means up to the end, and a last
    // before the first gives an empty window.
    m_first = std::clamp(first, 0, count);
    m_last = last < 0 ? count : std::clamp(last + 1, m_first, count);
    Rebuild();
}

void CurveFittingControl::Clear()
{
    m_model.clear();
    m_target.clear();
    m_ids.clear();
    m_labels.clear();
    // The window must shrink with the arrays, or Rebuild would index records that are gone.
    m_first = m_last = 0;
    Rebuild();
}

void CurveFittingControl::Dispose(bool) { Clear(); }

void CurveFittingControl::Rebuild()
{
    EnsureLayout();
    // Holds record indices, not values: entry k is the record drawn as the k-th point.
    m_order.resize(static_cast<size_t>(m_last - m_first));
    std::iota(m_order.begin(), m_order.end(), m_first);
    // The sort is stable, so records with equal model values stay in record order.
    if (m_layout == CurveLayout::ByModel)
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return m_model[a] < m_model[b]; });
    // The records' positions; ordered by model, the k-th lowest model value
    // takes the k-th position of the window.
    m_x.assign(m_model.size(), 0.0);
    // Positions are stored by record index, so records outside the window keep 0.
    for (std::size_t k = 0; k < m_order.size(); ++k) {
        const int i = m_order[k];
        switch (m_layout) {
        case CurveLayout::Sequence: m_x[std::size_t(i)] = m_offset + i + 1; break;
        // With m_offset 0 and a window starting at index 10, the record with the lowest model
        // value gets position 11 and the next one 12.
        case CurveLayout::ByModel: m_x[std::size_t(i)] = m_offset + m_first + int(k) + 1; break;
        case CurveLayout::TargetModel: m_x[std::size_t(i)] = m_target[std::size_t(i)]; break;
        }
    }
    ChartModel& content = Content();
    ChartSeries& target = content.Series(kTarget);
    ChartSeries& fitted = content.Series(kModel);
    target.RemoveAllPoints();
    fitted.RemoveAllPoints();
    target.Reserve(static_cast<int>(m_order.size()));
    fitted.Reserve(static_cast<int>(m_order.size()));
    // Points are added in the order of m_order, which lets the text maker below turn a point index
    // back into a record.
    for (int i : m_order) {
        // When the target is the horizontal position, the model value becomes the height.
        const double y = m_layout == CurveLayout::TargetModel ? m_model[i] : m_target[i];
        target.AddPoint(X(i), y);
        fitted.AddPoint(X(i), m_model[i]);
    }
    // A point's text (its record's label or id) is made when it is asked
    // for, pointed at or drawn as a label: a window of 50,000 records would
    // make 50,000 strings on every change of the chart.
    const auto pointText = [this](int index, const ChartPoint&) {
        // The maker reads m_order when it is called, not when it is made, so the index is checked
        // against the current size.
        return index >= 0 && static_cast<std::size_t>(index) < m_order.size() ? RecordText(m_order[index]) : QString();
    };
    target.SetToolTipMaker(pointText);
    fitted.SetToolTipMaker(pointText);
    ApplyThresholdLine();
    RebuildMarks();
}

QString CurveFittingControl::RecordText(int record) const
{
    const auto at = static_cast<std::size_t>(record);
    // Once labels exist the ids are not used, even for a record whose label is empty.
    if (!m_labels.empty())
        return at < m_labels.size() ? m_labels[at] : QString();
    return at < m_ids.size() ? QString::number(m_ids[at]) : QString();
}

void CurveFittingControl::RebuildMarks()
{
    m_misclassified.clear();
    ChartSeries& marks = Content().Series(kMarks);
    // The old rings go before the test below, so switching the marks off also removes them.
    marks.RemoveAllPoints();
    // m_marks is negative for off, 0 for rings on both series, 1 for the model only and 2 for the
    // target only.
    if (m_marks < 0) {
        Content().Touch();
        return;
    }
    const double t = m_marksThreshold;
    const runfile::ClassRule rule = runfile::LogisticRule(m_marksSlope, m_marksIntercept, t);
    for (int i : m_order) {
        // A rising rule compares the model value with the threshold directly, and any other
        // direction asks the rule itself.
        const bool predicted = rule.Direction == runfile::ClassRule::Way::Rising ? m_model[i] >= t
                                                                                  : rule.Positive(m_model[i]);
        // Both sides count a value equal to the threshold as positive. With a rising rule and
        // threshold 0.5, a model value of 0.4 against a target of 1 gives false and true, so the
        // record is marked.
        if (predicted != (m_target[i] >= t))
            m_misclassified.push_back(i);
    }
    const bool onModel = m_marks == 0 || m_marks == 1;
    const bool onTarget = m_marks == 0 || m_marks == 2;
    // In the TargetModel layout points stand at the height of the model value, so a ring at the
    // target value would miss them. Each record there gets one ring at its model value, whichever
    // series was asked for.
    const bool targetMark = onTarget && m_layout != CurveLayout::TargetModel;
    const bool modelMark = onModel || m_layout == CurveLayout::TargetModel;
    for (int i : m_misclassified) {
        if (targetMark)
            marks.AddPoint(X(i), m_target[i]);
        if (modelMark)
            marks.AddPoint(X(i), m_model[i]);
    }
    // Each misclassified record has a mark on each series that carries them,
    // one after the other; the text is its record id, made when asked for.
    const int perRecord = (targetMark ? 1 : 0) + (modelMark ? 1 : 0);
    marks.SetToolTipMaker([this, perRecord](int index, const ChartPoint&) {
        // Undoes the order of the loop above: with two rings per record, points 6 and 7 both lead
        // to entry 3 of m_misclassified.
        const std::size_t record = perRecord > 0 && index >= 0 ? static_cast<std::size_t>(index / perRecord) : 0;
        return perRecord > 0 && index >= 0 && record < m_misclassified.size()
                   ? QString::number(m_ids[static_cast<std::size_t>(m_misclassified[record])])
                   : QString();
    });
    Content().Touch();
}

void CurveFittingControl::ApplyThresholdLine()
{
    ChartDiagram& diagram = Content().Diagram();
    // Starts from an empty list so that repeated calls do not stack up lines; this also drops
    // constant lines that a template brought.
    diagram.Y.ConstantLines.clear();
    if (m_thresholdVisible) {
        ConstantLine line;
        line.Value = m_threshold;
        line.Text = QStringLiteral("Threshold ") + ModelChartText::LabelNumber(m_threshold, 6);
        line.Color = QColor(0x2E, 0x8B, 0x57);
        diagram.Y.ConstantLines.push_back(line);
    }
    if (m_binomial) {
        // The levels 0 and 1, widened to every value shown.
        double low = 0.0, high = 1.0;
        // The limits depend on the records in the window, which is why Rebuild has to call this
        // method after every change of data.
        for (int i : m_order) {
            low = std::min({low, m_model[std::size_t(i)], m_target[std::size_t(i)]});
            high = std::max({high, m_model[std::size_t(i)], m_target[std::size_t(i)]});
        }
        // Values within 0 to 1 give an axis from -0.1 to 1.1; a highest value of 3 gives a margin
        // of 0.3 and an axis from -0.3 to 3.3.
        const double margin = (high - low) * kBinomialMargin;
        diagram.Y.Range.Automatic = false;
        diagram.Y.Range.Minimum = low - margin;
        diagram.Y.Range.Maximum = high + margin;
    } else {
        // Undoes the fixed range once the binomial axis is switched off.
        diagram.Y.Range.Automatic = true;
    }
    Content().Touch();
}

void CurveFittingControl::SetMarkersVisible(int series, bool visible)
{
    // The ring series and unknown indices are silently ignored, here and in the other setters that
    // take a series.
    if (series != kTarget && series != kModel)
        return;
    Content().Series(series).MarkersVisible = visible;
    Content().Touch();
}

void CurveFittingControl::SetLabelsVisible(int series, bool visible)
{
    if (series != kTarget && series != kModel)
        return;
    Content().Series(series).LabelsVisible = visible;
    Content().Touch();
}

void CurveFittingControl::HideSeries(int series)
{
    if (series != kTarget && series != kModel)
        return;
    // A rebuild leaves this flag alone, except that EnsureLayout hides the model series again in
    // the TargetModel layout.
    Content().Series(series).Visible = false;
    Content().Touch();
}

void CurveFittingControl::ShowBothSeries()
{
    Content().Series(kTarget).Visible = true;
    // Keeps the model series hidden where it would only repeat the target's points.
    Content().Series(kModel).Visible = m_layout != CurveLayout::TargetModel;
    Content().Touch();
}

void CurveFittingControl::ShowModelOnly()
{
    Content().Series(kTarget).Visible = false;
    Content().Series(kModel).Visible = true;
    Content().Touch();
}

void CurveFittingControl::ShowTargetOnly()
{
    Content().Series(kTarget).Visible = true;
    Content().Series(kModel).Visible = false;
    Content().Touch();
}

void CurveFittingControl::SetSeriesName(int series, const QString& name)
{
    if (series != kTarget && series != kModel)
        return;
    // An empty name lasts until the next rebuild, when EnsureLayout puts the default back.
    Content().Series(series).Name = name;
    if (series == kModel && m_layout == CurveLayout::ByModel)
        Content().Diagram().Y.Title = name;
    Content().Touch();
}

QString CurveFittingControl::DataText() const
{
    using ModelChartText::UserNumber;
    QStringList lines{QStringLiteral("Record ID\tTarget\tModel")};
    // Walks the window in record order rather than m_order, so the text is not sorted when the
    // chart is ordered by model.
    for (int i = m_first; i < m_last; ++i)
        lines << QString::number(m_ids[i]) + QLatin1Char('\t') + UserNumber(m_target[i]) + QLatin1Char('\t')
                     + UserNumber(m_model[i]);
    return ModelChartText::JoinLines(lines);
}

void CurveFittingControl::ShowThreshold(int)
{
    // The argument is unused; the line appears at the value last given to SetThreshold.
    m_thresholdVisible = true;
    ApplyThresholdLine();
}

void CurveFittingControl::SetThreshold(const QVariant& value)
{
    // QVariant yields 0 when the value cannot be converted. The threshold is kept even while the
    // line is hidden, and it is separate from the one used for the marks.
    m_threshold = value.toDouble();
    ApplyThresholdLine();
}

void CurveFittingControl::HideThreshold()
{
    m_thresholdVisible = false;
    ApplyThresholdLine();
}

void CurveFittingControl::SetUseBinomialFixedYAxis(const QVariant& value)
{
    m_binomial = value.toBool();
    ApplyThresholdLine();
}

void CurveFittingControl::ShowMisclassifications(bool show, const QVariant& value)
{
    // This call rings the model series only; DrawMisclassifications lets the caller choose.
    m_marks = show ? 1 : -1;
    m_marksThreshold = value.toDouble();
    RebuildMarks();
}

void CurveFittingControl::DrawMisclassifications(const QVariant& value, int which)
{
    // Out-of-range choices are clamped, so 5 acts as 2, and a negative one means both series
    // rather than off.
    m_marks = std::clamp(which, 0, 2);
    m_marksThreshold = value.toDouble();
    RebuildMarks();
}

void CurveFittingControl::SetMarksLine(double slope, double intercept)
{
    // Slope and intercept feed the class rule in RebuildMarks and have no visible effect while the
    // marks are off.
    m_marksSlope = slope;
    m_marksIntercept = intercept;
    RebuildMarks();
}

void CurveFittingControl::ClearMisclassifications()
{
    // The marks' threshold, slope and intercept are kept for the next time marks are shown.
    m_marks = -1;
    RebuildMarks();
}

} // namespace charts
