/*
 * Counts the shown records into bins of equal width over their model values, split by target
 * class, or over the targets alone in the target-only mode. Setters store their value and call
 * Rebuild, which puts the series layout back, works out m_bins and derives the bars from them.
 * DataText writes the same m_bins, so the copied table agrees with the bars. The stacking lies in
 * the numbers: one series carries each bin's total and the other its negatives at the same place.
 */
#include "platform/charts/StackedDistributionControl.h"

#include "platform/charts/ModelChartText.h"

#include <algorithm>
#include <cmath>

namespace charts {

namespace {
constexpr int kTop = 0;
constexpr int kFoot = 1;
constexpr int kMostBins = 50;
} // namespace

StackedDistributionControl::StackedDistributionControl(QWidget* parent) : ChartControl(parent) { EnsureLayout(); }

void StackedDistributionControl::EnsureLayout()
{
    ChartModel& model = Content();
    while (model.SeriesCount() < 2)
        model.AddSeries();
    ChartSeries& top = model.Series(kTop);
    ChartSeries& foot = model.Series(kFoot);
    top.Kind = SeriesKind::Bar;
    foot.Kind = SeriesKind::Bar;
    top.Name = m_targetOnly ? QStringLiteral("Records") : QStringLiteral("Positives");
    foot.Name = QStringLiteral("Negatives");
    // The target-only mode has no classes to tell apart, so the second series is hidden and the
    // first is named for all records.
    foot.Visible = !m_targetOnly;
    if (!top.Color.isValid())
        top.Color = QColor(0xDC, 0x14, 0x3C);
    // The two parts of a bar must differ in colour to be told apart, even when a template gives
    // both the same.
    if (!foot.Color.isValid() || foot.Color == top.Color)
        foot.Color = QColor(0x46, 0x82, 0xB4);
    model.Touch();
}

void StackedDistributionControl::TemplateLoaded()
{
    EnsureLayout();
    Rebuild();
}

void StackedDistributionControl::SetLabelsVisible(bool visible)
{
    Content().Series(kTop).LabelsVisible = visible;
    Content().Touch();
}

void StackedDistributionControl::SetFirstShown(long position)
{
    m_first = position;
    Rebuild();
}

void StackedDistributionControl::SetLastShown(long position)
{
    m_last = position;
    Rebuild();
}

void StackedDistributionControl::SetTargetOnly(bool on)
{
    m_targetOnly = on;
    // Rebuild also renames and hides the series through EnsureLayout, so the flag must be set
    // first.
    Rebuild();
}

void StackedDistributionControl::SetData(std::int32_t count, std::span<const double> model,
                                         std::span<const double> target, std::span<const std::int32_t> recordIds)
{
    ModelChartText::CheckCount("StackedDistribution", count, model, target, recordIds);
    const auto n = static_cast<size_t>(count);
    m_model.assign(model.begin(), model.begin() + n);
    m_target.assign(target.begin(), target.begin() + n);
    m_ids.assign(recordIds.begin(), recordIds.begin() + n);
    Rebuild();
}

void StackedDistributionControl::Clear()
{
    m_model.clear();
    m_target.clear();
    m_ids.clear();
    Rebuild();
}

void StackedDistributionControl::Dispose(bool) { Clear(); }

void StackedDistributionControl::Rebuild()
{
    EnsureLayout();
    // Cleared before anything else, so an empty range leaves no old bins behind and DataText gives
    // its header alone.
    m_bins.clear();
    const int count = static_cast<int>(m_model.size());
    // Positions count from 1 and become a half-open range from 0: first 2 and last 4 give indices
    // 1 to 3. A last of 0 or less means all, and one before the first gives an empty range.
    const int first = std::clamp(static_cast<int>(m_first) - 1, 0, count);
    const int last = m_last <= 0 ? count : std::clamp(static_cast<int>(m_last), first, count);
    const std::vector<double>& values = m_targetOnly ? m_target : m_model;
    double lo = 0, hi = 0, positive = 0;
    int n = 0;
    for (int i = first; i < last; ++i) {
        if (!std::isfinite(values[i]))
            continue;
        lo = n ? std::min(lo, values[i]) : values[i];
        hi = n ? std::max(hi, values[i]) : values[i];
        // The largest target among the counted records stands for the positive class, so targets
        // of 0 and 1 work as well as -1 and 1.
        positive = n ? std::max(positive, m_target[i]) : m_target[i];
        ++n;
    }
    ChartModel& content = Content();
    ChartSeries& top = content.Series(kTop);
    ChartSeries& foot = content.Series(kFoot);
    top.RemoveAllPoints();
    foot.RemoveAllPoints();
    if (n > 0) {
        // Sturges' rule: 100 records give ceil(6.64) + 1 = 8 bins, and a single record gives 1.
        const int bins = std::clamp(static_cast<int>(std::ceil(std::log2(n))) + 1, 1, kMostBins);
        // When all values are equal the width falls back to 1, which keeps the division below away
        // from zero and gives the bar a visible breadth.
        const double width = hi > lo ? (hi - lo) / bins : 1;
        m_bins.resize(static_cast<size_t>(bins));
        for (int b = 0; b < bins; ++b) {
            m_bins[b].Lower = lo + b * width;
            m_bins[b].Upper = b + 1 == bins ? std::max(hi, lo + width) : lo + (b + 1) * width;
        }
        for (int i = first; i < last; ++i) {
            if (!std::isfinite(values[i]))
                continue;
            // A value on an inner edge goes to the upper bin. The highest value would land one
            // past the end: from 0 to 1 in 4 bins, 1 / 0.25 = 4, which the clamp brings back to 3.
            const int b = std::clamp(static_cast<int>((values[i] - lo) / width), 0, bins - 1);
            if (m_target[i] == positive)
                ++m_bins[b].Positives;
            else
                ++m_bins[b].Negatives;
        }
        // Leaves a tenth of the bin's width as a gap between neighbouring bars.
        top.BarWidth = foot.BarWidth = width * 0.9;
        for (const Bin& bin : m_bins) {
            const double middle = (bin.Lower + bin.Upper) / 2;
            const int total = bin.Negatives + bin.Positives;
            const QString range = ModelChartText::LabelNumber(bin.Lower, 4) + QStringLiteral(" to ")
                                  + ModelChartText::LabelNumber(bin.Upper, 4);
            // The first series takes the total, not the positives: 3 negatives and 2 positives
            // give bars of 5 and 3, and the difference shows the positives. The tip still names
            // the positives alone.
            top.AddPoint(middle, total,
                         m_targetOnly ? range + QStringLiteral(": %1 records").arg(total)
                                      : range + QStringLiteral(": %1 positives").arg(bin.Positives));
            if (!m_targetOnly)
                foot.AddPoint(middle, bin.Negatives, range + QStringLiteral(": %1 negatives").arg(bin.Negatives));
        }
    }
    content.Diagram().X.Title = m_targetOnly ? QStringLiteral("Target") : QStringLiteral("Model");
    content.Touch();
}

QString StackedDistributionControl::DataText() const
{
    using ModelChartText::UserNumber;
    QStringList lines{m_targetOnly ? QStringLiteral("Bin\tLower Bound\tUpper Bound\tRecords")
                                   : QStringLiteral("Bin\tLower Bound\tUpper Bound\tNegatives\tPositives")};
    for (size_t b = 0; b < m_bins.size(); ++b) {
        const Bin& bin = m_bins[b];
        QString line = QString::number(b + 1) + QLatin1Char('\t') + UserNumber(bin.Lower) + QLatin1Char('\t')
                       + UserNumber(bin.Upper) + QLatin1Char('\t');
        // Rebuild splits the counts by target in either mode, so the target-only table adds the
        // two parts together again.
        line += m_targetOnly ? QString::number(bin.Negatives + bin.Positives)
                             : QString::number(bin.Negatives) + QLatin1Char('\t') + QString::number(bin.Positives);
        lines << line;
    }
    return ModelChartText::JoinLines(lines);
}

} // namespace charts
