/*
 * Draws a run as it goes on, one point per series and generation, and turns the points into a
 * stored text or a copied table and back. AddPoint places a value at the window's start plus the
 * current generation; Next closes the generation and fits the axes. When the window is full, the
 * next AddPoint empties the series and starts a new window. FromString feeds the stored values
 * through the same AddPoint and Next. Init has to come first, since Content throws without a host,
 * and FitAxes is virtual so that the fitness chart can add its own value axis.
 */
#include "library/charts/RunLiveChart.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/MrvnError.h"
#include "library/charts/ChartTexts.h"
#include "library/charts/ChartWrapper.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/GenericUIHelpers.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ChartControl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace chartsui {

namespace {

using automation::NumberText;

// These number the series in the chart's content and their prefixes. The stored text has another
// order: the constructor of RunDynamicsChart lists best, average, third.
constexpr int kFitnessAverage = 0;
constexpr int kFitnessBest = 1;
constexpr int kFitnessThird = 2;

// Axis steps: about five ticks; a new window spans at least ten generations
// so that its first points do not stretch over the whole width.
constexpr int kAxisTicks = 5;
constexpr double kMinGenerationSpan = 10;
// The share of the fitness axis left above a line that runs along its top.
constexpr double kTopRoom = 0.02;
// The drawing layers of the fitness chart's lines.
constexpr int kUnderLayer = -1, kOverLayer = 1;

// [lo, hi] widened outward to whole steps of about kAxisTicks ticks.
void ToWholeSteps(double& lo, double& hi, double minimumSpan)
{
    // The 1e-9 keeps a bound that already lies on a step where it is: 0.3 / 0.1 gives
    // 2.9999999999999996, which a plain floor would turn into 2 and so move the bound a whole step
    // down.
    const double step = charts::NiceStep(std::max(hi - lo, minimumSpan), kAxisTicks);
    lo = std::floor(lo / step + 1e-9) * step;
    hi = std::ceil(hi / step - 1e-9) * step;
    // Equal or close bounds may still span too little after rounding. With lo = hi = 0, a minimum
    // span of 10 and a step of 2, hi becomes 10.
    if (hi - lo < minimumSpan)
        hi = lo + std::ceil(minimumSpan / step - 1e-9) * step;
    // Without a minimum span, equal bounds that lie on a step stay equal; one step between them
    // keeps the range from being empty.
    if (!(hi > lo))
        hi = lo + step;
}

void SetRange(charts::AxisRange& range, double lo, double hi)
{
    range.Automatic = false;
    range.Minimum = lo;
    range.Maximum = hi;
}

struct CategoryLook {
    const char* seriesName;
    charts::LabelFormat format;
    int precision;
    const char* prefix;
    const char* title;
};

// Problem categories 0 and 2 show R-square; 1, 3 and 4 accuracy.
const CategoryLook kRSquareLook{"Best R-square", charts::LabelFormat::Fixed, 1, "Best R-square: ", "R-square"};
const CategoryLook kAccuracyLook{"Best Accuracy", charts::LabelFormat::Percent, 0, "Best Accuracy: ", "Accuracy"};

} // namespace

RunLiveChart::RunLiveChart(const char* styleName, std::vector<int> elementOrder, int testElement,
                           std::vector<QString> prefixes)
    : m_styleName(styleName)
    , m_order(std::move(elementOrder))
    , m_testElement(testElement)
    , m_prefixes(std::move(prefixes))
{}

void RunLiveChart::Init(QObject* chart)
{
    // The cast gives null for another type as well as for a null pointer; either throws before
    // m_host changes, so an earlier host stays in place.
    auto* host = qobject_cast<ChartWrapper*>(chart);
    if (!host)
        throw MrvnError(13, m_styleName, "Type mismatch: the chart is not a ChartWrapper");
    m_host = host;
    host->Init();
    const QString folder = foundation::FileHelpers::GetAppPaths().AppPath();
    foundation::DataControlHelpers::LoadChartContent(host->content(), folder + m_styleName + ".xml");
    foundation::GenericUIHelpers::LoadChartPalette(host->content(), folder + m_styleName + "Palette.xml");
    host->EnableToolTips(true);
}

charts::ChartModel& RunLiveChart::Content() const
{
    // m_host is a QPointer and turns null when the widget is destroyed, so this fails then too,
    // not only before Init or after Dispose.
    if (!m_host)
        throw MrvnError(91, m_styleName, "Object variable or With block variable not set");
    return m_host->content();
}

void RunLiveChart::AddPoint(std::int32_t series, double value)
{
    charts::ChartModel& content = Content();
    // The number of prefixes is the bound because the label below reads the prefix by the same
    // index.
    if (series < 0 || series >= static_cast<std::int32_t>(m_prefixes.size()))
        throw MrvnError(9, m_styleName, "Subscript out of range: series " + std::to_string(series));
    // The wrap happens here and not in Next, so a full window stays in view until a point of the
    // following generation arrives. After 1001 calls of Next from generation 0, the next window
    // starts at 1001. The other series of that generation then find m_generation at 0 and do not
    // clear again.
    if (m_generation >= MaxGenerations) {
        // The window moves on: its first position is the next generation.
        const std::int64_t next = m_windowStart + m_generation;
        // ClearPoints sets m_windowStart to 0, so the new start is worked out before the call and
        // assigned after it.
        ClearPoints();
        m_windowStart = next;
    }
    content.Series(series).AddPoint(static_cast<double>(m_windowStart + m_generation), value,
                                    m_prefixes[static_cast<size_t>(series)] + NumberText::FormatUser(value));
}

void RunLiveChart::Reset()
{
    ClearPoints();
    if (m_host)
        FitAxes();
}

void RunLiveChart::ClearPoints()
{
    // The counters go back to 0 even without a host, so a chart that gets its host later starts at
    // the first generation.
    m_generation = 0;
    m_windowStart = 0;
    if (!m_host)
        return;
    charts::ChartModel& content = m_host->content();
    for (int series : m_order) {
        // A style with fewer series than the order names is tolerated here and in FitAxes.
        if (series < content.SeriesCount())
            content.Series(series).RemoveAllPoints();
    }
}

void RunLiveChart::Next()
{
    // To be called once per generation, after the points of all its series: AddPoint does not
    // advance the position itself.
    ++m_generation;
    if (m_host)
        FitAxes();
}

void RunLiveChart::FitAxes()
{
    // m_host is not checked here; callers must have done so, as Reset and Next do.
    charts::ChartModel& content = m_host->content();
    bool any = false;
    double first = 0, last = 0;
    for (int series : m_order) {
        if (series >= content.SeriesCount())
            continue;
        const charts::ChartSeries& s = std::as_const(content).Series(series);
        if (s.PointCount() == 0)
            continue;
        first = any ? std::min(first, s.MinArgument()) : s.MinArgument();
        last = any ? std::max(last, s.MaxArgument()) : s.MaxArgument();
        any = true;
    }
    // With no points the range shrinks to the window's start, and ToWholeSteps then widens it to
    // the minimum span.
    if (!any) {
        first = static_cast<double>(m_windowStart);
        last = first;
    }
    ToWholeSteps(first, last, kMinGenerationSpan);
    // The range is written only when a bound differs, so a generation that stays within the same
    // whole steps leaves the axis untouched.
    const charts::AxisRange& now = std::as_const(content).Diagram().X.Range;
    if (now.Automatic || now.Minimum != first || now.Maximum != last)
        SetRange(content.Diagram().X.Range, first, last);
}

QString RunLiveChart::ToString() const
{
    // A chart without a host or a failure while reading gives the same empty text as a chart
    // without points.
    try {
        const charts::ChartModel& content = std::as_const(Content());
        const charts::ChartSeries& first = content.Series(0);
        // Series 0 sets the number of values written for each series.
        const int n = first.PointCount();
        if (n == 0)
            return QString();
        std::vector<std::vector<double>> values;
        for (int series : m_order) {
            const charts::ChartSeries& s = content.Series(series);
            std::vector<double> list;
            list.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                list.push_back(s.Point(i).Value);
            values.push_back(std::move(list));
        }
        // The generation of the last point goes into the text so that FromString can put the
        // points back where they stood.
        return ChartTexts::WriteRtChart(static_cast<std::int64_t>(first.Point(n - 1).Argument), values);
    } catch (const std::exception&) {
        return QString();
    }
}

void RunLiveChart::FromString(const QString& text)
{
    // Tested before Reset, so that a text of another form does not cost the chart its points.
    if (text.isEmpty() || !IsTypeOf(text))
        return;
    // From here on the old points are gone, even when the text turns out to hold too few elements.
    // Reset also puts the window's start back to 0, the value that stays when the text names no
    // usable last generation.
    Reset();
    try {
        const std::optional<std::vector<QString>> elements = ChartTexts::ReadRtChart(text);
        if (!elements || elements->size() < m_order.size())
            return;
        // One list per series, in the order of m_order, with the values of a series separated by
        // bars.
        std::vector<QStringList> lists;
        for (size_t k = 0; k < m_order.size(); ++k)
            lists.push_back(elements->at(k).split(QLatin1Char('|')));
        // Older texts skipped every generation whose average was 0 on reading;
        // such a generation is a real one and is restored like the others.
        const QStringList& test = lists.at(static_cast<size_t>(m_testElement));
        // The points go back to the generations they were drawn at when the
        // text says which (its last generation); a text that does not (or
        // says too little) starts at generation 0.
        const std::int64_t last = ChartTexts::ReadRtChartLastGeneration(text);
        // With 105 stored values and 10114 as the last generation the window starts at 10114 - 104
        // = 10010.
        if (last >= test.size() - 1 && !test.isEmpty())
            m_windowStart = last - (test.size() - 1);
        for (qsizetype i = 0; i < test.size(); ++i) {
            for (size_t k = 0; k < m_order.size(); ++k) {
                // A generation that lacks a value in one of the series ends the restore without a
                // call of Next.
                if (i >= lists[k].size())
                    return;
                AddPoint(m_order[k], ChartTexts::ParseStored(lists[k].at(i)));
            }
            Next();
        }
    } catch (const std::exception&) {
        // A restore that fails keeps the points read so far.
    }
}

bool RunLiveChart::IsTypeOf(const QString& text) const { return text.startsWith(ChartTexts::RtChartHead()); }

QString RunLiveChart::GetChartDataAsString(std::int32_t)
{
    const charts::ChartModel& content = std::as_const(Content());
    QStringList lines;
    QStringList header{QStringLiteral("Generation")};
    for (int series : m_order)
        header << content.Series(series).Name;
    lines << header.join(QLatin1Char('\t'));
    const charts::ChartSeries& first = content.Series(0);
    // Series 0 decides the number of rows; a series with fewer points gets empty cells, so the
    // columns stay aligned.
    for (int i = 0; i < first.PointCount(); ++i) {
        QStringList cells{NumberText::FormatUser(first.Point(i).Argument)};
        for (int series : m_order) {
            const charts::ChartSeries& s = content.Series(series);
            cells << (i < s.PointCount() ? NumberText::FormatUser(s.Point(i).Value) : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QStringLiteral("\r\n"));
}

void RunLiveChart::CopyData(std::int32_t selector)
{
    foundation::ClipBoardHelpers::SetClipboardText(GetChartDataAsString(selector));
}

void RunLiveChart::CopyImage(QObject*, std::int32_t)
{
    // Called for its check alone: it throws when there is no host, which makes the uses of m_host
    // below valid.
    Content();
    m_host->Chart().Synchronise();
    const QPixmap picture = m_host->grab();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw MrvnError(521, m_styleName, "Can't open Clipboard");
    clipboard->clear();
    clipboard->setPixmap(picture);
}

void RunLiveChart::PrintPreview()
{
    Content();
    m_host->CreatePrintView()->open();
}

void RunLiveChart::PrintChart(QPrinter* printer)
{
    Content();
    m_host->PrintChart(printer);
}

void RunLiveChart::Dispose(bool isDisposing)
{
    // A second call finds m_host null and does nothing.
    if (!m_host)
        return;
    m_host->Dispose(isDisposing);
    m_host = nullptr;
}

void RunLiveChart::SetMarkers(bool visible)
{
    charts::ChartModel& content = Content();
    for (int series : m_order)
        content.Series(series).MarkersVisible = visible;
}

void RunLiveChart::SetLegend(bool visible)
{
    charts::ChartModel& content = Content();
    for (int series : m_order)
        content.Series(series).ShowInLegend = visible;
}

void RunLiveChart::SetPrimaryMaximum(double maximum)
{
    // Only the top is fixed here. The minimum keeps its value, which the fitness chart then
    // replaces in FitAxes.
    charts::AxisRange& range = Content().Diagram().Y.Range;
    range.Automatic = false;
    range.Maximum = maximum;
}

// --- RunDynamicsChart --------------------------------------------------------

RunDynamicsChart::RunDynamicsChart()
    : RunLiveChart("RunDynamicsChart", {kFitnessBest, kFitnessAverage, kFitnessThird}, 1,
                   {QStringLiteral("Average Fitness: "), QStringLiteral("Best Fitness: "), QString()})
{}

void RunDynamicsChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("ShowMarkers")) {
        SetMarkers(ChartTexts::ToBoolean(value));
    } else if (name == QLatin1String("ShowLegend")) {
        SetLegend(ChartTexts::ToBoolean(value));
    } else if (name == QLatin1String("MaxFitness")) {
        // Stored first because FitAxes reads it; SetPrimaryMaximum throws without a host, so
        // FitAxes is not reached then.
        m_maxFitness = ChartTexts::ToDouble(value);
        SetPrimaryMaximum(m_maxFitness);
        FitAxes();
    } else if (name == QLatin1String("ProblemCategory")) {
        const std::int32_t category = ChartTexts::ToLong(value);
        // An unknown category leaves the chart as it is.
        if (category < 0 || category > 4)
            return;
        const CategoryLook& look = (category == 0 || category == 2) ? kRSquareLook : kAccuracyLook;
        charts::ChartModel& content = Content();
        content.Series(kFitnessThird).Name = QString::fromLatin1(look.seriesName);
        charts::ChartAxis& secondary = content.Diagram().SecondaryY;
        secondary.Range.Automatic = false;
        secondary.Range.Minimum = 0;
        secondary.Range.Maximum = 1;
        secondary.Format = look.format;
        secondary.Precision = look.precision;
        // AddPoint builds the label when a point is added, so the new prefix shows on later points
        // while those already drawn keep theirs.
        SetPrefix(kFitnessThird, QString::fromLatin1(look.prefix));
        // Setting the category again uses the same title instead of adding another.
        if (content.TitleCount() == 0)
            content.AddTitle();
        // The title names what the right axis measures; the left one is
        // the fitness.
        content.Title(0).Text = QString::fromLatin1(look.title);
        content.Title(0).Dock = charts::TitleDock::SecondaryY;
        // The best fitness stays in sight where the other lines meet it
        // (at the maximum fitness, all three at the top).
        content.Series(kFitnessThird).Layer = kUnderLayer;
        content.Series(kFitnessBest).Layer = kOverLayer;
    }
}

void RunDynamicsChart::Reset()
{
    // Forgotten before the base resets, because the base calls this class's FitAxes, which would
    // otherwise carry the old run's floor over.
    m_lowest = std::numeric_limits<double>::quiet_NaN();
    RunLiveChart::Reset();
}

void RunDynamicsChart::FitAxes()
{
    // The base fits the generation axis. The value axis below takes in the average and best
    // fitness only, as the third series belongs to the secondary axis.
    RunLiveChart::FitAxes();
    charts::ChartModel& content = Content();
    bool any = false;
    double lo = 0, hi = 0;
    for (int series : {kFitnessAverage, kFitnessBest}) {
        const charts::ChartSeries& s = std::as_const(content).Series(series);
        if (s.PointCount() == 0)
            continue;
        lo = any ? std::min(lo, s.MinValue()) : s.MinValue();
        hi = any ? std::max(hi, s.MaxValue()) : s.MaxValue();
        any = true;
    }
    // A maximum of 0, the initial value, counts as none given.
    const bool bounded = m_maxFitness > 0 && std::isfinite(m_maxFitness);
    // With nothing finite to span, the axis shows 0 to the maximum fitness, or stays as it is when
    // no maximum is known.
    if (!any || !std::isfinite(lo) || !std::isfinite(hi)) {
        if (bounded)
            SetRange(content.Diagram().Y.Range, 0, m_maxFitness);
        return;
    }
    // The floor is that of the lowest fitness of the run, not of the
    // window in view: a new window of higher fitnesses keeps the axis.
    if (!std::isnan(m_lowest))
        lo = std::min(lo, m_lowest);
    // The value kept is the raw lowest fitness, taken before the rounding to whole steps.
    m_lowest = lo;
    const double highest = hi;
    ToWholeSteps(lo, hi, 0);
    // Rounding up may pass the maximum fitness: with a maximum of 1000 and a best of 980, an end
    // at 1200 is cut back to 1000. Points above the maximum forbid the cut, and so does a floor at
    // or above it. A best of exactly 1000 over a floor of 0 then gets 2 percent of room, up to
    // 1020.
    if (bounded && hi > m_maxFitness && highest <= m_maxFitness && m_maxFitness > lo)
        hi = m_maxFitness;
    // A line along the top is drawn whole: a little room above it.
    if (highest >= hi)
        hi += (hi - lo) * kTopRoom;
    const charts::AxisRange& now = std::as_const(content).Diagram().Y.Range;
    if (now.Automatic || now.Minimum != lo || now.Maximum != hi)
        SetRange(content.Diagram().Y.Range, lo, hi);
}

// --- RunSizesChartAdapter ----------------------------------------------------

RunSizesChartAdapter::RunSizesChartAdapter()
    : RunLiveChart("RunSizesChart", {0, 1}, 0, {QStringLiteral("Average Size: "), QStringLiteral("Best Size: ")})
{}

void RunSizesChartAdapter::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("MaxSize")) {
        // Kept beside the axis because GetProperty answers from it; it is stored even when the
        // next line throws for want of a host.
        m_maxSize = ChartTexts::ToLong(value);
        SetPrimaryMaximum(m_maxSize);
    } else if (name == QLatin1String("ShowMarkers")) {
        SetMarkers(ChartTexts::ToBoolean(value));
    } else if (name == QLatin1String("ShowLegend")) {
        SetLegend(ChartTexts::ToBoolean(value));
    }
}

QVariant RunSizesChartAdapter::GetProperty(const QString& name)
{
    if (name == QLatin1String("MaxSize"))
        return m_maxSize;
    return {};
}

} // namespace chartsui
