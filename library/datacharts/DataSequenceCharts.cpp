/*
 * Draws a window of a data set's records in sequence: one chart shows a single column with its
 * average and standard-deviation lines, the other two columns as a pair of lines, and both can
 * mark chosen records in red. In each, Show works out the window, stores it through SetProperty,
 * passes the window's values to SetData1, then names the variable and applies the view options
 * again. The single column is read inside Show. The pair is read beforehand: PreparationNeeded
 * creates the reading, Run fills it, TakePreparation stores it and Show cuts the window out of it.
 * Window positions count from 0, while the axis and the "Points" title count from 1.
 */
#include "library/datacharts/DataSequenceCharts.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetStats.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/ChartTexts.h"
#include "library/charts/ChartsHelper.h"
#include "library/datacharts/BivariateLines.h"
#include "library/datacharts/DataChartMaths.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/StringHelpers.h"
#include "platform/charts/ModelChartText.h"

#include <algorithm>
#include <stdexcept>

namespace datacharts {

using chartsui::ChartTexts::ToBoolean;
using chartsui::ChartTexts::ToLong;
using foundation::StringHelpers;
namespace maths = DataChartMaths;

namespace {

const QColor kHighlightColour(255, 0, 0);
// DataText joins rows with CR LF and columns with tabs, so the copied text pastes into a
// spreadsheet as cells.
const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");

// Flips an item's mark and answers the new one.
bool Toggle(datapanel::DataChartMenu& menu, int index)
{
    // An index the menu does not have answers false, so a caller that feeds the answer to
    // SetProperty switches that option off.
    datapanel::DataChartMenuEntry* item = MenuItem(menu, index);
    if (!item)
        return false;
    item->Checked = !item->Checked;
    return item->Checked;
}

void SetVisible(datapanel::DataChartMenu& menu, int index, bool visible)
{
    if (datapanel::DataChartMenuEntry* item = MenuItem(menu, index))
        item->Visible = visible;
}

// Sets a mark without touching any chart option. The caller has to keep the two in step, as
// ContextMenu and BeforePopupContextMenu do.
void SetChecked(datapanel::DataChartMenu& menu, int index, bool checked)
{
    if (datapanel::DataChartMenuEntry* item = MenuItem(menu, index))
        item->Checked = checked;
}

bool IsChecked(datapanel::DataChartMenu& menu, int index)
{
    // A missing item counts as unchecked.
    const datapanel::DataChartMenuEntry* item = MenuItem(menu, index);
    return item && item->Checked;
}

// The shown data set is the run's validation set of a time-series run: the
// charts then show the series itself.
bool IsTimeSeriesData(IRun* run, const IDataSet& data)
{
    // The chart may have no run at all; its data is then treated as ordinary records.
    if (!run || run->ProblemCategory() != categories::kTimeSeries)
        return false;
    // Compares addresses, not contents: a copy of the validation set does not count as the series.
    return run->GetDataset(IRun::kValidation).get() == &data;
}

// Prepare calls this for the layout and Highlight calls it again on each redraw, so a change of
// the highlight option reaches the series' visibility with the next data.
void StyleHighlight(charts::ChartSeries& series, bool visible)
{
    series.Kind = charts::SeriesKind::Points;
    series.Color = kHighlightColour;
    series.Marker = charts::MarkerShape::Circle;
    series.MarkerSize = 9;
    series.Visible = visible;
}

} // namespace

// --- Sequential distribution -------------------------------------------------

DataSeqlDistributionChart::DataSeqlDistributionChart()
    : DataChartAdapter("DataSeqlDistributionChart", "DataSequentialDistributionChart.xml",
                       "CurveFitingChartPaletteModel.xml")
{}

// Titles: 0 the variable's name on top, 1 the same name at the Y axis, 2 the X caption, 3 the
// range of points. The other methods address titles and series by these numbers, so a change of
// order here has to be made there too.
void DataSeqlDistributionChart::Prepare(charts::ChartModel& content)
{
    using charts::TitleDock;
    EnsureLayout(content, 2, {TitleDock::Top, TitleDock::AxisY, TitleDock::AxisX, TitleDock::Top});
    content.Title(2).Text = QStringLiteral("Record");
    content.Series(kMainSeries).ShowInLegend = true;
    StyleHighlight(content.Series(kHighlightSeries), m_highlightRecord);
    std::vector<charts::ConstantLine>& lines = content.Diagram().Y.ConstantLines;
    // Seven lines in a fixed order: the average, then the plus and minus line of each deviation.
    // DrawStatisticLines fills values and visibility by the same index, so labels and values match
    // only while both keep this order.
    lines.resize(7);
    const QColor average(0x2E, 0x8B, 0x57), sigma(0xB0, 0x60, 0x60);
    const char* texts[7] = {"Average", "+1 SD", "-1 SD", "+2 SD", "-2 SD", "+3 SD", "-3 SD"};
    for (int i = 0; i < 7; ++i) {
        lines[static_cast<std::size_t>(i)].Text = QString::fromLatin1(texts[i]);
        lines[static_cast<std::size_t>(i)].Color = i == 0 ? average : sigma;
        // Lines stay hidden until DrawStatisticLines has statistics to place them by; otherwise
        // they would appear at a meaningless height.
        lines[static_cast<std::size_t>(i)].Visible = false;
    }
}

// Stores an option by its key and applies the ones that can change the chart at once.
// SetSharedOption answers true when it has dealt with the key itself, which is why its branch is
// empty. The highlight keys are stored here and reach the points when SetData1 next calls
// Highlight. Unknown keys go to the base class.
void DataSeqlDistributionChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("ChartType")) {
        // Every show starts again from the style's layout.
        LoadStyle();
    } else if (name == QLatin1String("VariableIndex")) {
        SetVariableIndex(ToLong(value));
    } else if (SetSharedOption(
                   name, value,
                   {&m_startAt, &m_endAt, &m_showMarkers, &m_showLabels, &m_showGridlines, &m_showLegend})) {
    } else if (name == QLatin1String("ShowTitles")) {
        m_showTitles = ToBoolean(value);
        // Title 3, the range of points, is not in the list, so this switch leaves it alone.
        ApplyTitles(m_showTitles, {0, 1, 2});
    } else if (name == QLatin1String("ShowAverageLine")) {
        m_showAverage = ToBoolean(value);
        DrawStatisticLines();
    } else if (name == QLatin1String("ShowStdevLine1")) {
        m_showSigma1 = ToBoolean(value);
        DrawStatisticLines();
    } else if (name == QLatin1String("ShowStdevLine2")) {
        m_showSigma2 = ToBoolean(value);
        DrawStatisticLines();
    } else if (name == QLatin1String("ShowStdevLine3")) {
        m_showSigma3 = ToBoolean(value);
        DrawStatisticLines();
    } else if (name == QLatin1String("TimeSeriesDataset")) {
        // Setting this clears the four line flags, and resetting it does not bring them back. It
        // does not redraw either: the new flags show with the next DrawStatisticLines.
        m_timeSeriesDataset = ToBoolean(value);
        if (m_timeSeriesDataset)
            m_showAverage = m_showSigma1 = m_showSigma2 = m_showSigma3 = false;
    } else if (name == QLatin1String("HighlightRecord")) {
        m_highlightRecord = ToBoolean(value);
    } else if (name == QLatin1String("HighlightRecordNumber")) {
        m_highlightNumber = ToLong(value);
    } else if (name == QLatin1String("HighlightOptions")) {
        m_highlightOptions = ToLong(value);
    } else if (name == QLatin1String("HighlightOptionsName")) {
        Content().Series(kHighlightSeries).Name = value.toString();
    } else if (name == QLatin1String("ClearHighlights")) {
        m_highlights.clear();
    } else {
        DataChartAdapter::SetProperty(name, value);
    }
}

// SequenceAnswer handles the keys backed by the three values passed to it; an empty answer leaves
// the key to the base class.
QVariant DataSeqlDistributionChart::GetProperty(const QString& name)
{
    if (auto answer = SequenceAnswer(name, m_highlightCount, m_variableIndex, m_chartIndex))
        return *answer;
    return DataChartAdapter::GetProperty(name);
}

void DataSeqlDistributionChart::Show(IDataSet& data, const datapanel::DataChartSettings& settings)
{
    // Kept as a bare pointer and used later by SetVariableIndex and DrawStatisticLines, so the
    // data set has to live as long as this chart may receive properties or statistics.
    m_data = &data;
    const std::int32_t rows = data.Rows();
    // Zero means that no window size has been set. The default is worked out from this data set's
    // rows and then stays for later shows.
    if (m_recordsToPlot == 0)
        m_recordsToPlot = maths::DefaultWindow(rows);
    const maths::Window window =
        maths::PlotWindow(SettingValue(settings, datapanel::dcsStartAt), rows, m_recordsToPlot);
    // The window goes in before SetData1, which takes the X range, the point positions and the
    // range title from m_startAt and m_endAt.
    SetProperty(QStringLiteral("StartAt"), window.Start);
    SetProperty(QStringLiteral("EndAt"), window.End);
    const std::int32_t column = SettingValue(settings, datapanel::dcsVariableSequence);
    std::vector<double> values;
    // -1 asks for the time series: the data set's first column.
    foundation::DataControlHelpers::GetColumnValues(window.Start, window.End, data, values, std::max(column, 0));
    // Keeps the column as it was asked for, including -1, whereas m_variableIndex may become -1
    // for a series although a real column was asked for.
    m_chartIndex = column;
    // The clamp matters for an empty window: a negative count cast to size_t would ask for an
    // enormous vector.
    std::vector<std::int32_t> ids(static_cast<std::size_t>(std::max(0, window.Count())));
    // End is inclusive. A window from 200 to 299 gives 100 ids, and row 200 lands at index 0.
    for (std::int32_t i = window.Start; i <= window.End; ++i)
        ids[static_cast<std::size_t>(i - window.Start)] = static_cast<std::int32_t>(data.GetRowOriginalIndex(i));
    // The values are passed twice because the shared signature wants an x and a y; this chart
    // reads only the first.
    SetData1(static_cast<std::int32_t>(values.size()), values, values, ids);
    // Comes after SetData1, because SetVariableIndex adds "(normalized)" to the name according to
    // m_scaled, which SetData1 has just set.
    SetProperty(QStringLiteral("VariableIndex"), IsTimeSeriesData(m_run, data) ? -1 : column);
    // SetData1 drew the lines with the variable index of the previous show; this call places them
    // by the statistics of the new one.
    DrawStatisticLines();
    ApplyViewOptions();
}

// Replaces the points with count values starting at m_startAt, which has to be set already. The
// points, the highlights and the Y limits all come from the same, possibly rescaled, copy of the
// values, so they agree with each other.
void DataSeqlDistributionChart::SetData1(std::int32_t count, std::span<const double> source, std::span<const double>,
                                         std::span<const std::int32_t> recordIds)
{
    charts::ChartModel& content = Content();
    // Has to come first: the copies below read count items from each span and have no bound of
    // their own.
    charts::ModelChartText::CheckCount(m_source, count, source, recordIds);
    m_ids.assign(recordIds.begin(), recordIds.begin() + count);
    charts::ChartAxis& x = content.Diagram().X;
    // Records are numbered from 1 on the axis: a window from 0 to 99 gives an axis from 1 to 100.
    x.Range = {false, static_cast<double>(m_startAt + 1), static_cast<double>(m_endAt + 1)};
    // Automatic is the fallback. When there are no statistics DrawStatisticLines returns early and
    // sets no range of its own.
    content.Diagram().Y.Range.Automatic = true;
    charts::ChartSeries& main = content.Series(kMainSeries);
    main.RemoveAllPoints();
    std::vector<double> values(source.begin(), source.begin() + count);
    auto [min, max] = foundation::MathHelper::MinMax(values, count);
    // The original extremes are saved before FixFlatRange gets the values, because ScaleLineValue
    // needs them to put the statistic lines on the same scale as the points.
    m_unscaledMin = min;
    m_unscaledMax = max;
    m_scaled = chartsui::ChartsHelper::FixFlatRange(values, min, max);
    main.Reserve(count);
    for (std::int32_t i = 0; i < count; ++i) {
        const double v = values[static_cast<std::size_t>(i)];
        main.AddPoint(
            m_startAt + i + 1, v,
            QStringLiteral("Record %1 (%2)").arg(m_ids[static_cast<std::size_t>(i)]).arg(maths::NumberText(v)));
    }
    // Gets the copied values, not the source, so a mark sits exactly on its point when the values
    // were rescaled.
    Highlight(count, values);
    // The limits of the points alone, without the statistic lines. DrawStatisticLines starts from
    // them each time it sets the Y range.
    m_drawnMin = min;
    m_drawnMax = max;
    DrawStatisticLines();
    SetTitle(3, QStringLiteral("Points %1 to %2").arg(m_startAt + 1).arg(count + m_startAt));
    content.Touch();
}

// Marks either the records in m_highlights or the single m_highlightNumber, depending on
// m_highlightOptions. The marks are extra points in a second series drawn over the main one.
void DataSeqlDistributionChart::Highlight(std::int32_t count, std::span<const double> values)
{
    charts::ChartSeries& series = Content().Series(kHighlightSeries);
    series.RemoveAllPoints();
    StyleHighlight(series, m_highlightRecord);
    if (!m_highlightRecord)
        return;
    auto add = [&](long record) {
        // Record numbers are positions in the data set counted from 1. With m_startAt at 100,
        // record 105 gives p = 4, the fifth value of the window, and is drawn at x = 105. Records
        // outside the window are skipped.
        const long p = record - 1 - m_startAt;
        if (p < 0 || p > count - 1)
            return;
        const double v = values[static_cast<std::size_t>(p)];
        series.AddPoint(
            record, v,
            QStringLiteral("Record %1 (%2)").arg(m_ids[static_cast<std::size_t>(p)]).arg(maths::NumberText(v)));
    };
    if (m_highlightOptions != 0) {
        for (long record : m_highlights)
            add(record);
        // Counts the whole list, including records outside the window that got no mark.
        m_highlightCount = static_cast<std::int32_t>(m_highlights.size());
    } else {
        add(m_highlightNumber);
    }
}

// Brings a statistic onto the scale of the drawn points. Without it the average of a rescaled flat
// column would lie far from its own points.
double DataSeqlDistributionChart::ScaleLineValue(double value) const
{
    return m_scaled ? chartsui::ChartsHelper::ScaleToRange(value, m_unscaledMax, m_unscaledMin) : value;
}

// Places the seven lines and fits the Y axis around the points and the lines. Statistics and data
// may arrive in either order, since SetStatistics and SetData1 both call this and it does nothing
// until it has what it needs.
void DataSeqlDistributionChart::DrawStatisticLines()
{
    // Index -1 stands for the time series itself, which gets no statistic lines.
    if (!IsBound() || !m_statistics || m_statistics->Count() == 0 || m_variableIndex == -1)
        return;
    const IDataSetStats* stats = StatisticsOf(m_statistics, m_variableIndex, m_data ? m_data->Columns() : 0);
    if (!stats)
        return;
    // For an average of 10 and a deviation of 2 the labels set in Prepare call for 10, 12, 8, 14,
    // 6, 16, 4 in this order.
    std::array<double, 7> lines = maths::StatisticLineValues(stats->Average(), stats->StandardDeviation());
    for (double& v : lines)
        v = ScaleLineValue(v);
    // Each deviation flag appears twice because it governs a plus and a minus line.
    const bool shown[7] = {m_showAverage, m_showSigma1, m_showSigma1, m_showSigma2,
                           m_showSigma2,  m_showSigma3, m_showSigma3};
    charts::ChartModel& content = Content();
    std::vector<charts::ConstantLine>& constant = content.Diagram().Y.ConstantLines;
    constant.resize(7);
    for (std::size_t i = 0; i < 7; ++i) {
        constant[i].Value = lines[i];
        constant[i].Visible = shown[i];
    }
    // Starts from the points' own limits and not from the current axis, so the axis can shrink
    // again when a line is switched off.
    const auto [lo, hi] =
        maths::WidenByLines(m_drawnMin, m_drawnMax, lines, m_showAverage, m_showSigma1, m_showSigma2, m_showSigma3);
    SetYRange(lo, hi);
    content.Touch();
}

void DataSeqlDistributionChart::SetVariableIndex(std::int32_t index)
{
    QString name;
    if (m_data)
        name = m_data->GetLongLabel(index == -1 ? 0 : index);
    // Shortened before the suffix is added, so a long name cannot push "(normalized)" off the end.
    name = StringHelpers::Ellipsize(name, 45);
    if (m_scaled)
        name += QStringLiteral(" (normalized)");
    SetTitle(0, name);
    SetTitle(1, name);
    Content().Series(kMainSeries).Name = name;
    m_variableIndex = index;
}

// Sends each stored option through SetProperty again with its own value. The values do not change;
// the point is the effect on the content, which the reloaded style would otherwise decide.
void DataSeqlDistributionChart::ApplyViewOptions()
{
    SetProperty(QStringLiteral("ShowTitles"), m_showTitles);
    SetProperty(QStringLiteral("ShowMarkers"), m_showMarkers);
    SetProperty(QStringLiteral("ShowLabels"), m_showLabels);
    SetProperty(QStringLiteral("ShowGridlines"), m_showGridlines);
    SetProperty(QStringLiteral("ShowLegend"), m_showLegend);
    SetProperty(QStringLiteral("ShowAverageLine"), m_showAverage);
    SetProperty(QStringLiteral("ShowStdevLine1"), m_showSigma1);
    SetProperty(QStringLiteral("ShowStdevLine2"), m_showSigma2);
    SetProperty(QStringLiteral("ShowStdevLine3"), m_showSigma3);
}

void DataSeqlDistributionChart::SetStatistics(const datapanel::DataChartStatistics& statistics)
{
    m_statistics = statistics;
    DrawStatisticLines();
}

// Items 12 to 15 control the average and deviation lines, which a time-series data set does not
// have; item 16 is shown and hidden with them.
void DataSeqlDistributionChart::BeforePopupContextMenu(datapanel::DataChartMenu& menu)
{
    for (int i = 12; i <= 16; ++i)
        SetVisible(menu, i, !m_timeSeriesDataset);
}

void DataSeqlDistributionChart::ContextMenu(long index, datapanel::DataChartMenu& menu)
{
    switch (index) {
    case 0: CopyImage(nullptr, 0); break;
    case 1: CopyData(0); break;
    case 3: PrintChart(nullptr); break;
    case 5: SetProperty(QStringLiteral("ShowMarkers"), Toggle(menu, index)); break;
    case 6: SetProperty(QStringLiteral("ShowLabels"), Toggle(menu, index)); break;
    case 8: SetProperty(QStringLiteral("ShowTitles"), Toggle(menu, index)); break;
    case 9: SetProperty(QStringLiteral("ShowLegend"), Toggle(menu, index)); break;
    case 10: SetProperty(QStringLiteral("ShowGridlines"), Toggle(menu, index)); break;
    case 12: SetProperty(QStringLiteral("ShowAverageLine"), Toggle(menu, index)); break;
    case 13:
    case 14:
    case 15:
        // One pair of standard-deviation lines at a time.
        if (Toggle(menu, index)) {
            for (int other = 13; other <= 15; ++other) {
                if (other != index)
                    SetChecked(menu, other, false);
            }
        }
        // All three are sent, not just the clicked one, so that the pair just unchecked also
        // disappears. With item 13 checked, a click on 14 sends false, true, false; a second click
        // on 14 sends three times false.
        SetProperty(QStringLiteral("ShowStdevLine1"), IsChecked(menu, 13));
        SetProperty(QStringLiteral("ShowStdevLine2"), IsChecked(menu, 14));
        SetProperty(QStringLiteral("ShowStdevLine3"), IsChecked(menu, 15));
        break;
    default: break;
    }
}

// Copies the points as drawn, so rescaled values come out rescaled. m_ids runs parallel to the
// points, and the loop stops at the shorter of the two.
QString DataSeqlDistributionChart::DataText(std::int32_t)
{
    const charts::ChartSeries& main = Content().Series(kMainSeries);
    QStringList lines;
    lines << QStringLiteral("Record ID") + kTab + StringHelpers::GetAfterColon(TitleText(0));
    for (int i = 0; i < main.PointCount() && i < static_cast<int>(m_ids.size()); ++i)
        lines << QString::number(m_ids[static_cast<std::size_t>(i)]) + kTab + maths::NumberText(main.Point(i).Value);
    return lines.join(kCrLf);
}

// --- Bivariate line ----------------------------------------------------------------

DataBivariateLineChart::DataBivariateLineChart()
    : DataChartAdapter("DataBivariateLineChart", "DataBivariateLineChart.xml", "DataBivariateChartPalette.xml")
{}

// Four series: 0 the second variable, 1 the first, 2 the marks on the first, 3 the marks on the
// second. The marks share one look, so only series 2 has a legend entry.
void DataBivariateLineChart::Prepare(charts::ChartModel& content)
{
    using charts::TitleDock;
    EnsureLayout(content, 4, {TitleDock::AxisY, TitleDock::Top, TitleDock::AxisX, TitleDock::Top});
    StyleHighlight(content.Series(2), m_highlightRecord);
    StyleHighlight(content.Series(3), m_highlightRecord);
    content.Series(3).ShowInLegend = false;
    if (content.Title(0).Text.isEmpty())
        content.Title(0).Text = QStringLiteral("Observed Values");
    // The plain caption is kept apart so that SetData1 can add or drop "(normalized)" without
    // suffixes piling up from one call to the next.
    m_title0 = content.Title(0).Text;
}

// Sorting and normalising are only stored here. They change the lines through KeyOf: a different
// key makes PreparationNeeded ask for a new reading, so a redraw alone is not enough.
void DataBivariateLineChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("VariableIndex")) {
        m_variableIndex = ToLong(value);
    } else if (SetSharedOption(name, value,
                               {&m_startAt, &m_endAt, &m_showMarkers, &m_showLabels, &m_showGridlines, &m_showLegend,
                                &m_timeSeriesRun, &m_logicSynthesisRun})) {
    } else if (name == QLatin1String("HighlightRecordNumber")) {
        m_highlightNumber = ToLong(value);
    } else if (name == QLatin1String("HighlightOptions")) {
        m_highlightOptions = ToLong(value);
    } else if (name == QLatin1String("ShowTitles")) {
        m_showTitles = ToBoolean(value);
        ApplyTitles(m_showTitles, {0, 1, 2, 3});
    } else if (name == QLatin1String("ShowNormalized")) {
        m_showNormalized = ToBoolean(value);
    } else if (name == QLatin1String("TimeSeriesDataset")) {
        m_timeSeriesDataset = ToBoolean(value);
    } else if (name == QLatin1String("HighlightRecord")) {
        m_highlightRecord = ToBoolean(value);
    } else if (name == QLatin1String("HighlightOptionsName")) {
        Content().Series(2).Name = value.toString();
    } else if (name == QLatin1String("ClearHighlights")) {
        m_highlights.clear();
    } else if (name == QLatin1String("SortByVar1")) {
        m_sortBy1 = ToBoolean(value);
        // At most one sort is on: turning one on clears the other, while turning one off leaves
        // the records unsorted.
        if (m_sortBy1)
            m_sortBy2 = false;
    } else if (name == QLatin1String("SortByVar2")) {
        m_sortBy2 = ToBoolean(value);
        if (m_sortBy2)
            m_sortBy1 = false;
    } else {
        DataChartAdapter::SetProperty(name, value);
    }
}

QVariant DataBivariateLineChart::GetProperty(const QString& name)
{
    if (auto answer = SequenceAnswer(name, m_highlightCount, m_variableIndex, m_chartIndex))
        return *answer;
    return DataChartAdapter::GetProperty(name);
}

// The reading of one showing: what it was made for and, once run, the lines.
class DataBivariateLineChart::Preparation final : public datapanel::IChartPreparation {
public:
    // Keeps a bare pointer to the data set, which has to stay alive until Run is over. The request
    // is copied, so later option changes on the chart do not affect a reading under way.
    Preparation(IDataSet& data, const LinesKey& key, const BivariateRequest& request, bool drawable)
        : Key(key)
        , Drawable(drawable)
        , Normalized(request.Extremes1 && request.Extremes2)
        , m_data(&data)
        , m_request(request)
    {}
    bool Run(const work::ProgressCallback& progress, const work::ContinueCallback& goOn) override
    {
        // An undrawable showing counts as done without reading anything. Show can then tell
        // "cannot be drawn" from "was cancelled".
        Done = !Drawable || ReadBivariateLines(*m_data, m_request, Lines, progress, goOn);
        // A cancelled reading may have filled part of the lines; they are emptied so that no
        // half-read pair is kept.
        if (!Done)
            Lines = {};
        return Done;
    }

    const LinesKey Key;
    // False: the lines cannot be drawn normalised (nothing is read).
    const bool Drawable;
    // True only when both columns have extremes; one line is never scaled without the other.
    const bool Normalized;
    bool Done = false;
    BivariateLines Lines;

private:
    IDataSet* m_data;
    const BivariateRequest m_request;
};

namespace {

// The extremes of a column to scale it by; none (and a line in the log) when
// the data set does not know them or they are equal.
std::optional<BivariateRequest::Extremes> ExtremesOf(const IDataSet& data, int column)
{
    // Equal extremes are thrown and caught right here, so a constant column and a data set that
    // fails to answer take the same path: one log line and no extremes.
    try {
        const BivariateRequest::Extremes extremes{data.GetMin(column, 0, 0), data.GetMax(column, 0, 0)};
        if (extremes.Max == extremes.Min)
            throw std::domain_error("Division by zero");
        return extremes;
    } catch (const std::exception& error) {
        foundation::Logger::Log(QStringLiteral("GetColumnAsArrayNormalized"), QString::fromStdString(error.what()));
        return std::nullopt;
    }
}

} // namespace

// Gathers what the read lines depend on. The window is left out on purpose of reuse: all records
// are read once, and moving the window only cuts a different slice.
DataBivariateLineChart::LinesKey DataBivariateLineChart::KeyOf(const IDataSet& data,
                                                               const datapanel::DataChartSettings& settings) const
{
    LinesKey key;
    key.Data = &data;
    // Show slices the lines without checking their length, so lines read for another number of
    // rows must not match.
    key.Rows = data.Rows();
    key.Line1 = SettingValue(settings, datapanel::dcsLine1);
    key.Line2 = SettingValue(settings, datapanel::dcsLine2);
    key.SortKey = m_sortBy1 ? 1 : m_sortBy2 ? 2 : 0;
    key.ShowNormalized = m_showNormalized;
    if (const QVariant& stamp = settings[datapanel::dcsDataStamp]; stamp.isValid())
        key.Stamp = stamp.toLongLong();
    return key;
}

// Tells whether the stored lines may be drawn for this key. An equal key is not enough, because
// without a stamp a change inside the same data set would go unnoticed. Such lines count only
// right after they were taken or when the settings report a moved window.
bool DataBivariateLineChart::Holds(const LinesKey& key, bool windowMoved) const
{
    return m_lines && m_lines->Done && m_lines->Key == key && (m_taken || key.Stamp || windowMoved);
}

// Answers the reading to run before Show, or null when there is nothing to read: the stored lines
// still hold, or the pair is already known to be undrawable.
std::shared_ptr<datapanel::IChartPreparation>
DataBivariateLineChart::PreparationNeeded(IDataSet& data, const datapanel::DataChartSettings& settings)
{
    const LinesKey key = KeyOf(data, settings);
    if (Holds(key, settings[datapanel::dcsWindowMoved].toBool()))
        return nullptr;
    // Old lines go before the new reading starts. If that reading is cancelled, Show finds none
    // and says so instead of drawing outdated ones.
    m_lines.reset();
    m_taken = false;
    BivariateRequest request;
    request.Line1 = key.Line1;
    request.Line2 = key.Line2;
    request.SortKey = key.SortKey;
    if (m_showNormalized) {
        request.Extremes1 = ExtremesOf(data, key.Line1);
        if (request.Extremes1)
            request.Extremes2 = ExtremesOf(data, key.Line2);
        // Scaling needs both columns. If the second has no extremes the first are dropped too, and
        // the request goes on as an unscaled reading unless the case below applies.
        if (!request.Extremes2) {
            request.Extremes1.reset();
            // With its statistics a data set knows its extremes: a line that
            // has none (a constant) cannot be drawn normalised. Without them
            // (the user cancelled them) the values are drawn as they are and
            // the title says so.
            if (data.HasGlobalRecordStatistics()) {
                auto undrawable = std::make_shared<Preparation>(data, key, request, false);
                // Run with empty callbacks is enough here: it only sets Done, without which Holds
                // would reject the result.
                undrawable->Run({}, {});
                m_lines = std::move(undrawable);
                m_taken = true;
                return nullptr;
            }
        }
    }
    return std::make_shared<Preparation>(data, key, request, true);
}

// Ignores a reading of another kind or one that did not finish; m_lines then stays empty after
// PreparationNeeded cleared it.
void DataBivariateLineChart::TakePreparation(const std::shared_ptr<datapanel::IChartPreparation>& prepared)
{
    auto lines = std::dynamic_pointer_cast<const Preparation>(prepared);
    if (!lines || !lines->Done)
        return;
    m_lines = std::move(lines);
    m_taken = true;
}

const std::vector<std::int32_t>& DataBivariateLineChart::PlottedIds() const
{
    // A reference is returned, so the empty list has to outlive the call.
    static const std::vector<std::int32_t> none;
    return m_lines ? m_lines->Lines.Ids : none;
}

void DataBivariateLineChart::Show(IDataSet& data, const datapanel::DataChartSettings& settings)
{
    SetTitle(0, QStringLiteral("Observed Values"));
    SetTitle(2, QStringLiteral("Observation Order"));
    const std::int32_t n = data.Rows();
    const std::int32_t line1 = SettingValue(settings, datapanel::dcsLine1);
    const std::int32_t line2 = SettingValue(settings, datapanel::dcsLine2);
    // Asked before m_taken is cleared, because Holds reads it. The flag is good for one showing:
    // the next one needs a stamp, a moved window or a fresh reading.
    const bool held = Holds(KeyOf(data, settings), settings[datapanel::dcsWindowMoved].toBool());
    m_taken = false;
    if (!held) {
        // Lines of other data or options, or none (the reading was
        // cancelled): nothing of them is drawn.
        m_lines.reset();
        SetTitle(1, QStringLiteral("Unable to draw the chart: reading the records was cancelled"));
        return;
    }
    if (!m_lines->Drawable) {
        SetTitle(1, QStringLiteral("Unable to draw chart"));
        return;
    }
    const bool normalized = m_lines->Normalized;
    const std::vector<double>& first = m_lines->Lines.First;
    const std::vector<double>& second = m_lines->Lines.Second;
    const std::vector<std::int32_t>& numbers = m_lines->Lines.Numbers;
    if (m_recordsToPlot == 0)
        m_recordsToPlot = maths::DefaultWindow(n);
    const maths::Window window = maths::PlotWindow(SettingValue(settings, datapanel::dcsStartAt), n, m_recordsToPlot);
    SetProperty(QStringLiteral("StartAt"), window.Start);
    SetProperty(QStringLiteral("EndAt"), window.End);
    // An empty window has a count of 0 and yields empty slices. A window from 200 to 299 takes 100
    // items from position 200 in each of the three lists, which keeps values and record numbers
    // aligned.
    const std::size_t s = static_cast<std::size_t>(window.Start),
                      count = static_cast<std::size_t>(std::max(0, window.Count()));
    const std::vector<double> firstWindow(first.begin() + s, first.begin() + s + count);
    const std::vector<double> secondWindow(second.begin() + s, second.begin() + s + count);
    const std::vector<std::int32_t> windowNumbers(numbers.begin() + s, numbers.begin() + s + count);
    m_chartIndex = line1;
    // Both names are needed before SetData1, which builds them into the tooltips of the points.
    m_secondName = data.GetLongLabel(line2);
    m_firstName = data.GetLongLabel(line1);
    SetData1(static_cast<std::int32_t>(count), firstWindow, secondWindow, windowNumbers);
    SetProperty(QStringLiteral("VariableIndex"), IsTimeSeriesData(m_run, data) ? -1 : line1);
    charts::ChartModel& content = Content();
    content.Series(0).Name = StringHelpers::Ellipsize(m_secondName, 30);
    content.Series(1).Name = StringHelpers::Ellipsize(m_firstName, 30);
    // The note appears when normalising was asked for but the lines were read unscaled because the
    // extremes were not available.
    SetTitle(1, StringHelpers::Ellipsize(m_firstName, 30) + QStringLiteral(" & ")
                    + StringHelpers::Ellipsize(m_secondName, 30)
                    + (m_showNormalized && !normalized ? maths::NotNormalizedNote() : QString()));
    ApplyViewOptions();
}

// Takes the first variable before the second but draws the second in series 0 and the first in
// series 1. Names, tooltips and DataText follow the series order, so swapping one alone would
// mislabel the lines.
void DataBivariateLineChart::SetData1(std::int32_t count, std::span<const double> first, std::span<const double> second,
                                      std::span<const std::int32_t> numbers)
{
    charts::ChartModel& content = Content();
    charts::ModelChartText::CheckCount(m_source, count, first, second, numbers);
    content.Diagram().X.Range = {false, static_cast<double>(m_startAt + 1), static_cast<double>(m_endAt + 1)};
    content.Series(0).RemoveAllPoints();
    content.Series(1).RemoveAllPoints();
    std::vector<double> a(first.begin(), first.begin() + count), b(second.begin(), second.begin() + count);
    const auto [min2, max2] = foundation::MathHelper::MinMax(b, count);
    const auto [min1, max1] = foundation::MathHelper::MinMax(a, count);
    // When either line is nearly flat within the window, both are rescaled and the axis is fixed
    // at 0 to 1, so they stay comparable. For example, a column that holds one value across the
    // window triggers this for its partner too.
    if (chartsui::ChartsHelper::GetRelativeSpan(min2, max2) >= 1e-8
        && chartsui::ChartsHelper::GetRelativeSpan(min1, max1) >= 1e-8) {
        SetTitle(0, m_title0);
        m_valueMin = std::min(min1, min2);
        m_valueMax = std::max(max1, max2);
    } else {
        SetTitle(0, m_title0 + QStringLiteral(" (normalized)"));
        b = chartsui::ChartsHelper::OffsetValues(b, max2, min2);
        a = chartsui::ChartsHelper::OffsetValues(a, max1, min1);
        m_valueMin = 0;
        m_valueMax = 1;
    }
    charts::ChartSeries& s0 = content.Series(0);
    charts::ChartSeries& s1 = content.Series(1);
    const std::vector<std::int32_t>& ids = PlottedIds();
    s0.Reserve(count);
    s1.Reserve(count);
    for (std::int32_t i = 0; i < count; ++i) {
        const double x = m_startAt + i + 1;
        // The ids cover all records read, not just the window, so the index includes m_startAt.
        // When there is no id at that position the record number passed in stands in.
        const std::size_t at = static_cast<std::size_t>(m_startAt + i);
        const std::int32_t id = at < ids.size() ? ids[at] : numbers[static_cast<std::size_t>(i)];
        const double v2 = b[static_cast<std::size_t>(i)], v1 = a[static_cast<std::size_t>(i)];
        s0.AddPoint(x, v2, m_secondName + QStringLiteral(", Record %1 (%2)").arg(id).arg(maths::NumberText(v2)));
        s1.AddPoint(x, v1, m_firstName + QStringLiteral(", Record %1 (%2)").arg(id).arg(maths::NumberText(v1)));
    }
    // Runs after the rescaling and gets the changed values, so the marks lie on the lines as
    // drawn.
    Highlight(count, a, b, numbers);
    SetTitle(3, QStringLiteral("Points %1 to %2").arg(m_startAt + 1).arg(count + m_startAt));
    SetYRange(m_valueMin, m_valueMax);
    content.Touch();
}

// Marks position p of the window, counted from 0, on both lines at the same x. Values are looked
// up by p, but the id by m_startAt + p, because the id list covers all records.
void DataBivariateLineChart::AddHighlight(std::int32_t p, std::span<const double> first, std::span<const double> second)
{
    charts::ChartModel& content = Content();
    const double x = m_startAt + p + 1;
    const std::size_t at = static_cast<std::size_t>(m_startAt + p);
    const std::vector<std::int32_t>& ids = PlottedIds();
    const std::int32_t id = at < ids.size() ? ids[at] : 0;
    const double v1 = first[static_cast<std::size_t>(p)], v2 = second[static_cast<std::size_t>(p)];
    content.Series(2).AddPoint(x, v1,
                               m_firstName + QStringLiteral(", Record %1 (%2)").arg(id).arg(maths::NumberText(v1)));
    content.Series(3).AddPoint(x, v2,
                               m_secondName + QStringLiteral(", Record %1 (%2)").arg(id).arg(maths::NumberText(v2)));
}

// Finds the marked records by searching the window's numbers instead of by arithmetic, since
// sorting breaks the link between record number and position. If the window starts at 0 and holds
// records 7, 3, 9, record 3 is at position 1 and is marked at x = 2.
void DataBivariateLineChart::Highlight(std::int32_t count, std::span<const double> first,
                                       std::span<const double> second, std::span<const std::int32_t> numbers)
{
    charts::ChartModel& content = Content();
    for (int s : {2, 3}) {
        content.Series(s).RemoveAllPoints();
        StyleHighlight(content.Series(s), m_highlightRecord);
    }
    if (!m_highlightRecord)
        return;
    const std::span<const std::int32_t> window = numbers.first(static_cast<std::size_t>(count));
    if (m_highlightOptions != 0) {
        for (long record : m_highlights) {
            const std::int32_t p = maths::IndexOfRecord(record, window);
            if (p >= 0)
                AddHighlight(p, first, second);
        }
        // The size of the list, not the number of marks drawn: records outside the window are
        // included.
        m_highlightCount = static_cast<std::int32_t>(m_highlights.size());
    } else {
        const std::int32_t p = maths::IndexOfRecord(m_highlightNumber, window);
        if (p >= 0)
            AddHighlight(p, first, second);
    }
}

// Normalising scales by each column's minimum and maximum over the data set, so the global
// statistics are wanted first. PreparationNeeded copes if they are still missing.
datapanel::RecordStatisticsNeed DataBivariateLineChart::RecordStatisticsNeeded() const
{
    return m_showNormalized ? datapanel::RecordStatisticsNeed::Global : datapanel::RecordStatisticsNeed::None;
}

void DataBivariateLineChart::ApplyViewOptions()
{
    SetProperty(QStringLiteral("ShowTitles"), m_showTitles);
    SetProperty(QStringLiteral("ShowMarkers"), m_showMarkers);
    SetProperty(QStringLiteral("ShowLabels"), m_showLabels);
    SetProperty(QStringLiteral("ShowGridlines"), m_showGridlines);
    SetProperty(QStringLiteral("ShowLegend"), m_showLegend);
    SetProperty(QStringLiteral("SortByVar1"), m_sortBy1);
    SetProperty(QStringLiteral("SortByVar2"), m_sortBy2);
}

namespace {

const char* const kBivariateMenu[17] = {"&Copy Chart",
                                        "Copy Chart &Data",
                                        "-",
                                        "&Print Chart",
                                        "-",
                                        "Show Markers",
                                        "Show Labels",
                                        "-",
                                        "Show Titles",
                                        "Show Legend",
                                        "Show Gridlines",
                                        "-",
                                        "Sort by X1",
                                        "Sort by X2",
                                        "-",
                                        "Show Normalized [0, 1]",
                                        "-"};
// The methods below use positions in this table. Entry turns one into an index of the actual menu,
// and Canonical does the reverse for a clicked item.
const MenuLayout kBivariateLayout{kBivariateMenu, 17};

} // namespace

// Shows or hides the entries that depend on the kind of run. "Show Normalized" and the separator
// after it are hidden for logic synthesis and time series; the logic synthesis test comes first
// and wins if both apply.
void DataBivariateLineChart::BeforePopupContextMenu(datapanel::DataChartMenu& menu)
{
    auto at = [&](int canonical) { return static_cast<int>(kBivariateLayout.Entry(menu, canonical)); };
    if (m_logicSynthesisRun) {
        SetVisible(menu, at(15), false);
        SetVisible(menu, at(16), false);
    } else if (m_timeSeriesDataset || m_timeSeriesRun) {
        for (int i = 12; i <= 14; ++i)
            SetVisible(menu, at(i), true);
        SetVisible(menu, at(15), false);
        SetVisible(menu, at(16), false);
    } else {
        for (int i = 14; i <= 16; ++i)
            SetVisible(menu, at(i), true);
    }
    // A click on one sort clears the other option but not its mark in the menu, so both marks are
    // taken from the options before the menu opens.
    SetChecked(menu, at(12), m_sortBy1);
    SetChecked(menu, at(13), m_sortBy2);
}

void DataBivariateLineChart::ContextMenu(long index, datapanel::DataChartMenu& menu)
{
    // Runs parallel to kBivariateMenu: the key at a position belongs to the text at the same
    // position, and null marks separators and the commands handled separately.
    static const char* const keys[17] = {nullptr,          nullptr,      nullptr,      nullptr,      nullptr,
                                         "ShowMarkers",    "ShowLabels", nullptr,      "ShowTitles", "ShowLegend",
                                         "ShowGridlines",  nullptr,      "SortByVar1", "SortByVar2", nullptr,
                                         "ShowNormalized", nullptr};
    const long command = kBivariateLayout.Canonical(menu, index);
    if (command == 0) {
        CopyImage(nullptr, 0);
    } else if (command == 1) {
        CopyData(0);
    } else if (command == 3) {
        PrintChart(nullptr);
    } else if (command >= 0 && command < 17 && keys[command]) {
        // The key is found by table position, but the mark is flipped at the index of the actual
        // menu; the two can differ.
        SetProperty(QString::fromLatin1(keys[command]), Toggle(menu, static_cast<int>(index)));
    }
}

// Columns follow the series: the second variable, then the first. The values are those drawn, so a
// rescaled window is copied rescaled.
QString DataBivariateLineChart::DataText(std::int32_t)
{
    const charts::ChartModel& content = Content();
    const charts::ChartSeries& s0 = content.Series(0);
    const charts::ChartSeries& s1 = content.Series(1);
    QStringList lines;
    const std::vector<std::int32_t>& ids = PlottedIds();
    lines << QStringLiteral("Record ID") + kTab + StringHelpers::GetAfterColon(m_secondName) + kTab
                 + StringHelpers::GetAfterColon(m_firstName);
    for (int k = 0; k < s0.PointCount() && k < s1.PointCount(); ++k) {
        // The points start at the window's first record, so the offset is added to reach the
        // matching id; a position without an id is written as 0.
        const std::size_t at = static_cast<std::size_t>(m_startAt + k);
        const std::int32_t id = at < ids.size() ? ids[at] : 0;
        lines << QString::number(id) + kTab + maths::NumberText(s0.Point(k).Value) + kTab
                     + maths::NumberText(s1.Point(k).Value);
    }
    return lines.join(kCrLf);
}

} // namespace datacharts
