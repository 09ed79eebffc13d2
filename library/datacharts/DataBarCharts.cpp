#include "library/datacharts/DataBarCharts.h"

#include "interfaces/IDataSet.h"
#include "library/charts/ChartTexts.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/ChartsHelper.h"
#include "library/datacharts/DataChartMaths.h"
#include "library/datacharts/DataHistogramCommon.h"
#include "library/datacharts/DataSequenceCharts.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/StringHelpers.h"
#include "platform/charts/ModelChartText.h"

#include <algorithm>
#include <limits>

namespace datacharts {

using chartsui::ChartTexts::ToBoolean;
using chartsui::ChartTexts::ToLong;
using foundation::StringHelpers;
namespace maths = DataChartMaths;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
// The border of the statistics chart's bars.
const QColor kStatsBarBorder(145, 145, 145);

void CheckItem(datapanel::DataChartMenu& menu, int index, bool checked)
{
    if (datapanel::DataChartMenuEntry* item = MenuItem(menu, index))
        item->Checked = checked;
}

bool AllTitlesVisible(const charts::ChartModel& content)
{
    for (int i = 0; i < content.TitleCount(); ++i) {
        if (!content.Title(i).Visible)
            return false;
    }
    return true;
}

void SetAllTitlesVisible(charts::ChartModel& content, bool visible)
{
    for (int i = 0; i < content.TitleCount(); ++i)
        content.Title(i).Visible = visible;
    content.Touch();
}

// The histogram menu's marks read from the chart itself.
void MarkHistogramMenu(const charts::ChartModel& content, datapanel::DataChartMenu& menu)
{
    CheckItem(menu, 5, content.SeriesCount() > 0 && content.Series(0).LabelsVisible);
    CheckItem(menu, 6, content.Diagram().X.GridLines && content.Diagram().Y.GridLines);
    CheckItem(menu, 7, AllTitlesVisible(content));
}

} // namespace

// --- Histograms ------------------------------------------------------------------

DataHistogramChart::DataHistogramChart(Kind kind)
    : DataChartAdapter(kind == Kind::Variable ? "DataHistogramCHartAdapter" : "DataHistogramRecAdapter",
                       "DataHistogramChart.xml", "DataHistogramChartPalette.xml")
    , m_kind(kind)
{}

void DataHistogramChart::Prepare(charts::ChartModel& content)
{
    using charts::TitleDock;
    EnsureLayout(content, 1, {TitleDock::Top, TitleDock::AxisX, TitleDock::AxisY, TitleDock::Top});
    content.SetBackgroundColor(chartsui::ChartWrapper::DefaultBackgroundColor());
    content.Series(0).Kind = charts::SeriesKind::Bar;
}

void DataHistogramChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("CurrentDataSet")) {
        // The panel's data set object: the histogram draws the one ShowData
        // hands it, so nothing is kept (reading it as a number failed and
        // left the chart empty).
    } else if (name == QLatin1String("VariableIndex")) {
        SetVariableIndex(ToLong(value));
    } else if (name == QLatin1String("Bins")) {
        m_bins = ToLong(value);
    } else if (name == QLatin1String("ShowLabels")) {
        ApplyLabels(ToBoolean(value), false);
    } else if (name == QLatin1String("ShowGridlines")) {
        ApplyGridlines(ToBoolean(value));
    } else if (name == QLatin1String("ShowTitles")) {
        SetAllTitlesVisible(Content(), ToBoolean(value));
    } else if (name == QLatin1String("AddToStartAt")) {
        if (m_kind == Kind::Record)
            m_startOffset = ToLong(value);
    } else if (name != QLatin1String("RecordsToPlot")) {
        // The window is the histogram's own: the panel's points entries do
        // not change it.
        DataChartAdapter::SetProperty(name, value);
    }
}

QVariant DataHistogramChart::GetProperty(const QString& name)
{
    if (name == QLatin1String("HasBins"))
        return true;
    if (name == QLatin1String("RecordsToPlot"))
        return kMostValues;
    if (name == QLatin1String("HasVariableSequence"))
        return m_kind == Kind::Variable ? QVariant(true) : QVariant();
    if (name == QLatin1String("HasRecordSequence"))
        return m_kind == Kind::Record ? QVariant(true) : QVariant();
    if (name == QLatin1String("VariableIndex"))
        return m_variableIndex;
    if (name == QLatin1String("ChartIndex"))
        return m_chartIndex;
    return {};
}

void DataHistogramChart::SetVariableIndex(std::int32_t index)
{
    if (!m_data)
        Fail(91, "Object variable or With block variable not set: no data set");
    QString name;
    if (m_kind == Kind::Variable)
        name = index == -1 ? QStringLiteral("Time Series") : StringHelpers::Ellipsize(m_data->GetLongLabel(index), 45);
    else
        name = QStringLiteral("Point %1").arg(m_data->GetRowNumber(index - 1));
    SetTitle(0, name);
    SetTitle(1, name);
    SetTitle(2, QStringLiteral("Frequency"));
    m_variableIndex = index;
}

void DataHistogramChart::Show(IDataSet& data, const datapanel::DataChartSettings& settings)
{
    m_data = &data;
    const std::int32_t total = m_kind == Kind::Variable ? data.Rows() : data.Columns();
    if (m_recordsToPlot == 0)
        m_recordsToPlot = std::min(total, kMostValues);
    const std::int32_t first = 0;
    const std::int32_t last = std::min(m_recordsToPlot, total) - 1;
    m_bins = SettingValue(settings, datapanel::dcsBins);
    std::vector<double> values;
    if (m_kind == Kind::Variable) {
        const std::int32_t column = SettingValue(settings, datapanel::dcsVariableSequence);
        SetVariableIndex(column);
        m_chartIndex = column;
        // -1 asks for the time series: the data set's first column.
        foundation::DataControlHelpers::GetColumnValues(first, last, data, values, std::max(column, 0));
    } else {
        const std::int32_t record = SettingValue(settings, datapanel::dcsRecordSequence);
        SetVariableIndex(record);
        m_chartIndex = record - 1;
        foundation::DataControlHelpers::GetRowValues(first, last, data, values, record - 1);
    }
    std::vector<std::int32_t> numbers(values.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = static_cast<std::int32_t>(i) + 1;
    SetData1(static_cast<std::int32_t>(values.size()), values, values, numbers);
    const std::int32_t n = static_cast<std::int32_t>(values.size());
    if (m_kind == Kind::Variable)
        SetTitle(3, QStringLiteral("Points %1 to %2").arg(first + 1).arg(last + 1));
    else
        SetTitle(3, QStringLiteral("Variables %1 to %2").arg(m_startOffset + first).arg(m_startOffset + first + n - 1));
}

void DataHistogramChart::SetData1(std::int32_t count, std::span<const double> source, std::span<const double>,
                                  std::span<const std::int32_t>)
{
    charts::ModelChartText::CheckCount(m_source, count, source);
    std::vector<double> values(source.begin(), source.begin() + count);
    // However many bins are asked for, a histogram has at least 2 and never
    // more than its values or 10,000.
    m_bins = maths::ClampBins(m_bins, count);
    if (!DataHistogramCommon::PlotHistogram(Content(), m_bins, count, values, m_table))
        SetTitle(0, m_kind == Kind::Variable ? QStringLiteral("Unable to draw the chart")
                                             : QStringLiteral("Unable to draw chart"));
}

QString DataHistogramChart::DataText(std::int32_t)
{
    try {
        if (m_table.isEmpty())
            return {};
        if (m_table.endsWith(kCrLf))
            m_table = StringHelpers::TrimTrailing(m_table, kCrLf);
        const QString header = m_kind == Kind::Variable ? TitleText(0) + QStringLiteral(" Histogram")
                                                        : QStringLiteral("Record %1 Histogram").arg(m_variableIndex);
        return header + kCrLf + QStringLiteral("Bin\tUpper Bound\tFrequency") + kCrLf + m_table;
    } catch (...) {
        // A failed copy of the frequencies stops quietly.
        return {};
    }
}

void DataHistogramChart::BeforePopupContextMenu(datapanel::DataChartMenu& menu) { MarkHistogramMenu(Content(), menu); }

void DataHistogramChart::ContextMenu(long index, datapanel::DataChartMenu& menu)
{
    DataHistogramCommon::ApplyViewOption(*this, index, menu);
}

// --- Statistics chart ----------------------------------------------------------------

DataStatsChart::DataStatsChart() : DataChartAdapter("DataStatsChart", "DataStatsChart.xml", "DataStatsChartPalette.xml")
{}

void DataStatsChart::Prepare(charts::ChartModel& content)
{
    using charts::TitleDock;
    EnsureLayout(content, 1, {TitleDock::Top, TitleDock::AxisY, TitleDock::AxisX, TitleDock::Top});
    content.SetBackgroundColor(chartsui::ChartWrapper::DefaultBackgroundColor());
    charts::ChartSeries& bars = content.Series(0);
    bars.Kind = charts::SeriesKind::Bar;
    bars.BarWidth = 0.7;
    bars.BarOutline = true;
    bars.BarOutlineColor = kStatsBarBorder;
    bars.ShowInLegend = false;
}

void DataStatsChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("StatsIndex")) {
        m_statsIndex = ToLong(value);
    } else if (name == QLatin1String("RecordsToPlot")) {
        m_recordsToPlot = ToLong(value);
    } else if (name == QLatin1String("ShowLabels")) {
        ApplyLabels(ToBoolean(value), false);
    } else if (name == QLatin1String("ShowGridlines")) {
        ApplyGridlines(ToBoolean(value));
    } else if (name == QLatin1String("ShowTitles")) {
        SetAllTitlesVisible(Content(), ToBoolean(value));
    } else if (name == QLatin1String("AddToStartAt")) {
        m_numberingBase = ToLong(value);
    } else {
        DataChartAdapter::SetProperty(name, value);
    }
}

QVariant DataStatsChart::GetProperty(const QString& name)
{
    if (name == QLatin1String("RecordsToPlot") && m_statsSource) {
        const int n = m_statsSource->StatsItemCount();
        return n > maths::kStatsBars ? n - (maths::kStatsBars - 1) : 0;
    }
    return {};
}

void DataStatsChart::Clear() { Content().Series(0).RemoveAllPoints(); }

void DataStatsChart::Show(IDataSet&, const datapanel::DataChartSettings& settings)
{
    if (!m_statsSource)
        return;
    charts::ChartModel& content = Content();
    charts::ChartSeries& bars = content.Series(0);
    bars.RemoveAllPoints();
    if (m_statsIndex == 0)
        m_statsIndex = 1;
    const int items = m_statsSource->StatsItemCount();
    const maths::StatsWindow window =
        maths::StatsWindowFor(items, SettingValue(settings, datapanel::dcsStartAt), m_numberingBase);
    SetTitle(3, window.Caption);
    double min = std::numeric_limits<double>::max(), max = -std::numeric_limits<double>::max();
    for (int i = window.First; i <= window.Last; ++i) {
        const double v = m_statsSource->ItemValue(i, m_statsIndex);
        min = std::min(min, v);
        max = std::max(max, v);
    }
    if (window.Last < window.First || chartsui::ChartsHelper::GetRelativeSpan(min, max) < 1e-8) {
        SetTitle(0, QStringLiteral("Unable to draw the chart"));
        SetTitle(3, QString());
        content.Touch();
        return;
    }
    charts::ChartAxis& x = content.Diagram().X;
    x.Range = {false, window.First - 0.5, window.Last + 0.5};
    x.Categories.clear();
    if (window.Last < 30) {
        for (int i = window.First; i <= window.Last; ++i)
            x.Categories.push_back(maths::ShortItemName(m_statsSource->ItemName(i)));
    }
    x.CategoryStart = window.First;
    const QString title = maths::StatsChartTitle(m_statsSource->ItemTitle(m_statsIndex));
    SetTitle(0, title);
    QString tipTitle = title;
    tipTitle.remove(QStringLiteral(" vs Response"));
    QStringList lines;
    for (int i = window.First; i <= window.Last; ++i) {
        const QString name = m_statsSource->ItemName(i);
        const double v = m_statsSource->ItemValue(i, m_statsIndex);
        const int at = bars.AddPoint(i, v,
                                     tipTitle + QStringLiteral(", ") + name + QStringLiteral(" (")
                                         + maths::NumberText(v) + QStringLiteral(")"));
        bars.SetLabel(at, maths::NumberText(maths::StatsLabelValue(v)));
        lines << name + kTab + maths::NumberText(v);
    }
    m_copyText = lines.join(kCrLf);
    SetYRange(std::min(0.0, min), std::max(0.0, max));
    content.Touch();
}

QString DataStatsChart::DataText(std::int32_t)
{
    try {
        if (m_copyText.isEmpty())
            return {};
        m_copyText = StringHelpers::TrimTrailing(m_copyText, kCrLf);
        return QStringLiteral("Variable") + kTab + TitleText(0) + kCrLf + m_copyText;
    } catch (...) {
        return {};
    }
}

void DataStatsChart::BeforePopupContextMenu(datapanel::DataChartMenu& menu) { MarkHistogramMenu(Content(), menu); }

void DataStatsChart::ContextMenu(long index, datapanel::DataChartMenu& menu)
{
    DataHistogramCommon::ApplyViewOption(*this, index, menu);
}

} // namespace datacharts
