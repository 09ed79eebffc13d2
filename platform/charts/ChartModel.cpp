/*
 * Holds a chart's content and reports changes to it. Points enter through AddPoint or SetPoints,
 * which keep the bounds and the ascending flag current, then count up the series' own revision and
 * call Touch on the owning model. Touch counts the model's revision and runs the change handler at
 * once, on the caller's stack. The non-const accessors call Touch before they hand out their
 * reference, so the handler runs ahead of the caller's edit and a view has to read the model
 * later, not inside the handler.
 */
#include "platform/charts/ChartModel.h"

#include "interfaces/MrvnError.h"
#include "platform/core/ReleaseElsewhere.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace charts {

namespace {
[[noreturn]] void OutOfRange(const char* what, int index)
{
    throw MrvnError(9, "ChartModel", std::string("Subscript out of range: ") + what + " " + std::to_string(index));
}
} // namespace

// Rounds the raw step up to 1, 2, 5 or 10 times its power of ten. Span 100 with 6 ticks: raw
// 16.67, power 10, f 1.667, so the step is 20 and the span holds five of them.
double NiceStep(double span, int ticks)
{
    // Written as a negation so that NaN also takes this exit, as well as zero and negative spans.
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    const double raw = span / std::max(1, ticks);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nice * power;
}

const ChartPoint& ChartSeries::Point(int index) const
{
    if (index < 0 || index >= PointCount())
        OutOfRange("point", index);
    return m_points[static_cast<size_t>(index)];
}

int ChartSeries::AddPoint(double argument, double value, QString toolTip)
{
    // The first point restarts the bounds, because RemoveAllPoints leaves the old ones in place.
    if (m_points.empty()) {
        m_minArg = m_maxArg = argument;
        m_minValue = m_maxValue = value;
        m_ascending = true;
    } else {
        // Equal arguments still count as ascending: 1, 2, 2 keeps the flag, a following 1 clears
        // it until the list is emptied or replaced.
        if (argument < m_points.back().Argument)
            m_ascending = false;
        m_minArg = std::min(m_minArg, argument);
        m_maxArg = std::max(m_maxArg, argument);
        m_minValue = std::min(m_minValue, value);
        m_maxValue = std::max(m_maxValue, value);
    }
    m_points.push_back(ChartPoint{argument, value, std::move(toolTip), QString()});
    ++m_revision;
    m_owner->Touch();
    return PointCount() - 1;
}

void ChartSeries::SetToolTip(int index, const QString& text)
{
    if (index < 0 || index >= PointCount())
        OutOfRange("point", index);
    m_points[static_cast<size_t>(index)].ToolTip = text;
}

void ChartSeries::SetLabel(int index, const QString& text)
{
    if (index < 0 || index >= PointCount())
        OutOfRange("point", index);
    // Only the model's revision moves; PointsRevision stays, since no point changed position.
    m_points[static_cast<size_t>(index)].Label = text;
    m_owner->Touch();
}

QString ChartSeries::ToolTipAt(int index) const
{
    // Point does the range check. A made text is not stored, so the maker runs again on each call.
    const ChartPoint& p = Point(index);
    if (!p.ToolTip.isEmpty() || !m_toolTipMaker)
        return p.ToolTip;
    return m_toolTipMaker(index, p);
}

namespace {

// A series of this many points or more is freed on a thread of its own: a
// point holds a string or two, and a run's window lets go of every chart of
// its panels in the turn it closes (a few thousand points took 5 ms there).
constexpr std::size_t kPointsFreedElsewhere = 1000;

std::size_t PointsOf(const std::vector<std::unique_ptr<ChartSeries>>& series)
{
    std::size_t points = 0;
    for (const auto& one : series)
        points += one->Points().size();
    return points;
}

// Lets go of the series, off the calling thread when they are large.
void Release(std::vector<std::unique_ptr<ChartSeries>>& series)
{
    // The total over all series decides: four series of 300 points make 1200 and go elsewhere
    // together. The exchange leaves the caller's vector empty and usable.
    if (PointsOf(series) >= kPointsFreedElsewhere)
        core::ReleaseElsewhere(std::exchange(series, {}));
    else
        series.clear();
}

} // namespace

ChartModel::~ChartModel() { Release(m_series); }

void ChartSeries::RemoveAllPoints()
{
    // Emptying an empty series is no change, so neither revision moves.
    if (m_points.empty())
        return;
    if (m_points.size() >= kPointsFreedElsewhere)
        core::ReleaseElsewhere(std::exchange(m_points, {}));
    else
        m_points.clear();
    m_ascending = true;
    ++m_revision;
    m_owner->Touch();
}

void ChartSeries::SetPoints(std::vector<ChartPoint> points)
{
    // The exchange puts the new points in place while handing the old ones over.
    if (m_points.size() >= kPointsFreedElsewhere)
        core::ReleaseElsewhere(std::exchange(m_points, std::move(points)));
    else
        m_points = std::move(points);
    m_ascending = true;
    if (!m_points.empty()) {
        m_minArg = m_maxArg = m_points.front().Argument;
        m_minValue = m_maxValue = m_points.front().Value;
    }
    // Starting from the first argument keeps the first comparison from clearing the flag.
    double before = m_points.empty() ? 0 : m_points.front().Argument;
    for (const ChartPoint& p : m_points) {
        if (p.Argument < before)
            m_ascending = false;
        before = p.Argument;
        m_minArg = std::min(m_minArg, p.Argument);
        m_maxArg = std::max(m_maxArg, p.Argument);
        m_minValue = std::min(m_minValue, p.Value);
        m_maxValue = std::max(m_maxValue, p.Value);
    }
    ++m_revision;
    m_owner->Touch();
}

ChartSeries& ChartModel::Series(int index)
{
    if (index < 0 || index >= SeriesCount())
        OutOfRange("series", index);
    Touch();
    return *m_series[static_cast<size_t>(index)];
}

const ChartSeries& ChartModel::Series(int index) const
{
    if (index < 0 || index >= SeriesCount())
        OutOfRange("series", index);
    return *m_series[static_cast<size_t>(index)];
}

ChartSeries& ChartModel::AddSeries(const QString& name, SeriesKind kind)
{
    // Each series has its own heap object, so references to it survive growth of the vector.
    m_series.push_back(std::make_unique<ChartSeries>(this));
    m_series.back()->Name = name;
    m_series.back()->Kind = kind;
    Touch();
    return *m_series.back();
}

void ChartModel::RemoveAllSeries()
{
    Release(m_series);
    Touch();
}

ChartTitle& ChartModel::Title(int index)
{
    if (index < 0 || index >= TitleCount())
        OutOfRange("title", index);
    Touch();
    return m_titles[static_cast<size_t>(index)];
}

const ChartTitle& ChartModel::Title(int index) const
{
    if (index < 0 || index >= TitleCount())
        OutOfRange("title", index);
    return m_titles[static_cast<size_t>(index)];
}

ChartTitle& ChartModel::AddTitle(const QString& text)
{
    m_titles.push_back(ChartTitle{text, true});
    Touch();
    // Titles are stored by value: a later AddTitle may move them and invalidate this reference.
    return m_titles.back();
}

void ChartModel::RemoveAllTitles()
{
    m_titles.clear();
    Touch();
}

ChartDiagram& ChartModel::Diagram(int index)
{
    if (index != 0)
        OutOfRange("diagram", index);
    Touch();
    return m_diagram;
}

const ChartDiagram& ChartModel::Diagram(int index) const
{
    if (index != 0)
        OutOfRange("diagram", index);
    return m_diagram;
}

void ChartModel::SetLegendVisible(bool visible)
{
    m_legendVisible = visible;
    Touch();
}

void ChartModel::SetBackgroundColor(const QColor& colour)
{
    m_background = colour;
    Touch();
}

void ChartModel::SetTextColor(const QColor& colour)
{
    m_text = colour;
    Touch();
}

void ChartModel::SetGridColor(const QColor& colour)
{
    m_grid = colour;
    Touch();
}

void ChartModel::SetToolTipsEnabled(bool enabled)
{
    m_toolTips = enabled;
    Touch();
}

void ChartModel::Touch()
{
    // Counted first, so a handler that reads Revision sees the new number.
    ++m_revisionCount;
    if (m_changed)
        m_changed();
}

} // namespace charts
