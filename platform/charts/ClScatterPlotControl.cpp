/*
 * Plots classified records as points in two jittered columns, one series per confusion category.
 * SetData checks and copies the caller's arrays, and Rebuild turns the shown window of them into
 * points. The window setters and CreateRandomValues also end in Rebuild, so they can come before
 * or after SetData. The counts and text exports walk the same arrays over the window that Rebuild
 * last computed. The cut-off, divider and mode setters store a value and call UpdateOverlay, and
 * PaintExtras draws from those fields.
 */
#include "platform/charts/ClScatterPlotControl.h"

#include "platform/charts/ModelChartText.h"

#include <QPainter>
#include <algorithm>
#include <random>

namespace charts {

namespace {
// Columns stand at 0 and 1, so offsets up to 0.3 leave the strip from 0.3 to 0.7 free for the
// divider at 0.5.
constexpr double kSpread = 0.3;
// Indexed by category value, as is kColours, so both must keep the order of ConfusionCategory.
const char* const kNames[] = {"True Negatives", "False Negatives", "True Positives", "False Positives"};
const QColor kColours[] = {QColor(0x46, 0x82, 0xB4), QColor(0xFF, 0x8C, 0x00), QColor(0x2E, 0x8B, 0x57),
                           QColor(0xDC, 0x14, 0x3C)};

// Tests the true class, not the predicted one: a false negative is a positive record that was
// classified as negative.
bool PositiveClass(std::int32_t category) { return category == kFalseNegative || category == kTruePositive; }
} // namespace

ClScatterPlotControl::ClScatterPlotControl(QWidget* parent) : ChartControl(parent)
{
    EnsureLayout();
    ChartDiagram& d = Content().Diagram();
    d.X.Range.Automatic = false;
    d.X.Range.Minimum = -0.5;
    d.X.Range.Maximum = 1.5;
}

QString ClScatterPlotControl::CategoryName(std::int32_t category)
{
    return category >= 0 && category < 4 ? QString::fromLatin1(kNames[category]) : QString();
}

void ClScatterPlotControl::EnsureLayout()
{
    ChartModel& model = Content();
    // Only missing series are added, so the call can be repeated on every rebuild and keeps the
    // series a template brought.
    while (model.SeriesCount() < 4)
        model.AddSeries();
    for (int c = 0; c < 4; ++c) {
        ChartSeries& s = model.Series(c);
        s.Kind = SeriesKind::Points;
        s.Name = QString::fromLatin1(kNames[c]);
        // Set afresh each time, so that turning the stars off also undoes their larger size of 10.
        s.MarkerSize = 7;
        // A colour already set is kept if it is valid and differs from that of the series before
        // it; otherwise the default for the category is used.
        if (!s.Color.isValid() || (c > 0 && s.Color == model.Series(c - 1).Color))
            s.Color = kColours[c];
        s.Marker = m_starsCircles ? (PositiveClass(c) ? MarkerShape::Star : MarkerShape::Circle) : MarkerShape::Circle;
        if (m_starsCircles && PositiveClass(c))
            s.MarkerSize = 10;
    }
    model.Touch();
}

void ClScatterPlotControl::TemplateLoaded()
{
    EnsureLayout();
    // Refills the four series from the stored records, replacing any points they came with.
    Rebuild();
}

void ClScatterPlotControl::SetRoundingThreshold(double threshold)
{
    // Only the line moves: the categories come from the caller and are not worked out again from
    // the new threshold.
    m_threshold = threshold;
    UpdateOverlay();
}

void ClScatterPlotControl::CreateRandomValues(std::int32_t n)
{
    std::mt19937 generator(20061); // the same spread at every start
    std::uniform_real_distribution<double> offset(-kSpread, kSpread);
    // A negative n counts as 0, and an empty table means no sideways offset.
    m_offsets.resize(static_cast<size_t>(std::max(0, n)));
    for (double& v : m_offsets)
        v = offset(generator);
    Rebuild();
}

void ClScatterPlotControl::SetCutoffPointVisible(bool visible)
{
    m_cutoff = visible;
    UpdateOverlay();
}

void ClScatterPlotControl::SetLabelsVisible(bool visible)
{
    // The flag lives on the series and EnsureLayout leaves it alone, so it survives a rebuild.
    for (int c = 0; c < 4; ++c)
        Content().Series(c).LabelsVisible = visible;
    Content().Touch();
}

void ClScatterPlotControl::SetFirstShown(long position)
{
    // Stored as given and clamped only in Rebuild, because the record count may not be known yet.
    m_first = position;
    Rebuild();
}

void ClScatterPlotControl::SetLastShown(long position)
{
    m_last = position;
    Rebuild();
}

void ClScatterPlotControl::SetStarsCircles(bool on)
{
    m_starsCircles = on;
    // Marker shape and size belong to the series, so the points need no rebuild.
    EnsureLayout();
}

void ClScatterPlotControl::SetLogicSynthesis(bool on)
{
    m_logicSynthesis = on;
    UpdateOverlay();
}

void ClScatterPlotControl::SetClassDividerVisible(bool visible)
{
    m_divider = visible;
    UpdateOverlay();
}

void ClScatterPlotControl::Prepare()
{
    m_categories.clear();
    m_values.clear();
    m_ids.clear();
    // With no records left, Rebuild shrinks the shown window to 0..0; without this the counts and
    // texts would index the emptied arrays. The window setting, offsets and threshold are kept.
    Rebuild();
}

void ClScatterPlotControl::SetAxisRange(double low, double high)
{
    AxisRange& range = Content().Diagram().Y.Range;
    range.Automatic = false;
    range.Minimum = low;
    range.Maximum = high;
    Content().Touch();
}

void ClScatterPlotControl::SetLogicSynthesisRange(double low, double high)
{
    // Replaces the -0.5 to 1.5 range set by the constructor.
    AxisRange& range = Content().Diagram().X.Range;
    range.Automatic = false;
    range.Minimum = low;
    range.Maximum = high;
    Content().Touch();
}

void ClScatterPlotControl::SetData(std::int32_t count, std::span<const std::int32_t> categories,
                                   std::span<const double> values, std::span<const std::int32_t> recordIds,
                                   double threshold)
{
    // Must come before the loop, which reads count elements. All checks run before the first
    // assignment, so a throw leaves the earlier data and drawing as they were.
    ModelChartText::CheckCount("ClScatterPlot", count, categories, values, recordIds);
    const auto n = static_cast<size_t>(count);
    for (size_t i = 0; i < n; ++i) {
        // The category later serves as an index into the series and into CategoryCounts, so a
        // value outside 0..3 must not be stored.
        if (categories[i] < kTrueNegative || categories[i] > kFalsePositive)
            throw MrvnError(5, "ClScatterPlot",
                            "Invalid procedure call or argument: category " + std::to_string(categories[i]));
    }
    m_categories.assign(categories.begin(), categories.begin() + n);
    m_values.assign(values.begin(), values.begin() + n);
    m_ids.assign(recordIds.begin(), recordIds.begin() + n);
    m_threshold = threshold;
    Rebuild();
}

void ClScatterPlotControl::Clear() { Prepare(); }

void ClScatterPlotControl::Dispose(bool) { Clear(); }

void ClScatterPlotControl::Rebuild()
{
    EnsureLayout();
    const int count = static_cast<int>(m_categories.size());
    // Turns the 1-based inclusive positions into a 0-based half-open window. With 10 records,
    // first 3 and last 5 give 2 and 5, which are indices 2 to 4. A first of 0 becomes -1 and is
    // clamped to 0; a last before the first gives an empty window.
    m_shownFirst = std::clamp(static_cast<int>(m_first) - 1, 0, count);
    m_shownLast = m_last <= 0 ? count : std::clamp(static_cast<int>(m_last), m_shownFirst, count);
    ChartModel& content = Content();
    for (int c = 0; c < 4; ++c)
        content.Series(c).RemoveAllPoints();
    const size_t spread = m_offsets.size();
    for (int i = m_shownFirst; i < m_shownLast; ++i) {
        const std::int32_t category = m_categories[i];
        const double column = PositiveClass(category) ? 1 : 0;
        // The offset follows the record's index, not its place in the window, so a record keeps
        // its sideways position when the window moves. With 100 offsets, record index 250 takes
        // offset 50. The test on spread avoids a modulo by zero.
        const double x = column + (spread ? m_offsets[static_cast<size_t>(i) % spread] : 0);
        content.Series(category).AddPoint(x, m_values[i], QString::number(m_ids[i]));
    }
    content.Touch();
}

std::array<int, 4> ClScatterPlotControl::CategoryCounts() const
{
    std::array<int, 4> counts{};
    for (int i = m_shownFirst; i < m_shownLast; ++i)
        ++counts[static_cast<size_t>(m_categories[i])];
    return counts;
}

QString ClScatterPlotControl::DataText() const
{
    QStringList lines{QStringLiteral("Record ID\tModel\tCategory")};
    for (int i = m_shownFirst; i < m_shownLast; ++i)
        lines << QString::number(m_ids[i]) + QLatin1Char('\t') + ModelChartText::UserNumber(m_values[i])
                     + QLatin1Char('\t') + CategoryName(m_categories[i]);
    return ModelChartText::JoinLines(lines);
}

QString ClScatterPlotControl::LogicSynthesisDataText() const
{
    QStringList lines{QStringLiteral("Record ID\tPredicted\tCategory")};
    for (int i = m_shownFirst; i < m_shownLast; ++i) {
        const std::int32_t c = m_categories[i];
        // The category alone gives the predicted class: a false positive yields 1 and a false
        // negative 0, whatever the model value is.
        const bool predictedPositive = c == kTruePositive || c == kFalsePositive;
        lines << QString::number(m_ids[i]) + QLatin1Char('\t') + QString::number(predictedPositive ? 1 : 0)
                     + QLatin1Char('\t') + CategoryName(c);
    }
    return ModelChartText::JoinLines(lines);
}

bool ClScatterPlotControl::CopyData() { return ModelChartText::PutOnClipboard(DataText()); }

void ClScatterPlotControl::PaintExtras(QPainter& painter, const QRectF& plot)
{
    painter.setClipRect(plot);
    if (m_divider) {
        // Halfway between the columns at 0 and 1; only the x of the mapped point is used.
        const double x = MapToPlot(0.5, 0).x();
        painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1, Qt::DashLine));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    if (m_cutoff) {
        // In logic-synthesis mode the line and its caption use 0.5 and ignore the rounding
        // threshold.
        const double cut = m_logicSynthesis ? 0.5 : m_threshold;
        const double y = MapToPlot(0, cut).y();
        painter.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.5, Qt::DashLine));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Content().TextColor());
        painter.drawText(QPointF(plot.left() + 4, y - 3),
                         QStringLiteral("Cut-off ") + ModelChartText::LabelNumber(cut, 6));
    }
    // Class names under their columns.
    painter.setPen(Content().TextColor());
    const QFontMetricsF metrics(painter.font());
    for (int column = 0; column < 2; ++column) {
        const QString name = column ? QStringLiteral("Positives") : QStringLiteral("Negatives");
        // drawText starts at the left end of the text, so half its width is taken off to centre it
        // on the column.
        const double x = MapToPlot(column, 0).x() - metrics.horizontalAdvance(name) / 2;
        painter.drawText(QPointF(x, plot.bottom() - 4), name);
    }
}

} // namespace charts
