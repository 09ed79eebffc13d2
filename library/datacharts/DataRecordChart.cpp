/*
 * Draws one record of a data set as a line across its variables, with up to eight reference lines
 * for prototypes and extremes. Show chooses the window, reads the row and passes it to SetData1,
 * which adds the points and sets the Y range; ApplyViewOptions then sends the options again. The
 * start position, the record's name and the normalisation state must be in place before SetData1,
 * since the points are built from them. Menu choices go through SetProperty, and FitValueAxis
 * refits the axis to the points already drawn. The data set is held by plain pointer, so it must
 * outlive its use here.
 */
#include "library/datacharts/DataRecordChart.h"

#include "interfaces/IDataSet.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/ChartTexts.h"
#include "library/charts/ChartsHelper.h"
#include "library/datacharts/DataChartMaths.h"
#include "library/datacharts/DataSequenceCharts.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/StringHelpers.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/ModelChartText.h"

#include <algorithm>

namespace datacharts {

using chartsui::ChartTexts::ToBoolean;
using chartsui::ChartTexts::ToLong;
namespace maths = DataChartMaths;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
const QString kUnable = QStringLiteral("Unable to draw the chart");
// These positions follow the order of the docks that Prepare passes to EnsureLayout: value axis,
// top, argument axis, top.
constexpr int kValueTitle = 0, kMainTitle = 1, kOrderTitle = 2, kRangeTitle = 3;

// Indexed by series number; the entry at kRecordSeries colours the record itself.
const QColor kColours[9] = {QColor(138, 96, 74),   QColor(3, 90, 240),   QColor(135, 135, 255),
                            QColor(200, 200, 255), QColor(38, 168, 74),  QColor(156, 74, 136),
                            QColor(96, 219, 92),   QColor(238, 85, 146), QColor(255, 190, 0)};
// Also indexed by series number. The class lines are paired by class, not by kind, so the
// centroids are series 4 and 6 and the medoids 5 and 7.
const char* const kNames[8] = {"Global Centroid", "Global Medoid", "Minimum",     "Maximum",
                               "C0 Centroid",     "C0 Medoid",     "C1 Centroid", "C1 Medoid"};

// Looks at the problem category alone. Whether class statistics exist in the data set is a
// separate question, put to ClassStatisticsUsed or to the data set.
bool UsesClasses(long category)
{
    return category == categories::kClassification || category == categories::kLogicSynthesis
           || category == categories::kLogisticRegression;
}

// Gives null for an index outside the menu. The pointer refers into the vector and is good only
// until the vector is resized.
datapanel::DataChartMenuEntry* Item(datapanel::DataChartMenu& menu, long index)
{
    return index >= 0 && index < static_cast<long>(menu.size()) ? &menu[static_cast<std::size_t>(index)] : nullptr;
}

// The position of a text is its command number in BeforePopupContextMenu and ContextMenu.
// Inserting or moving an entry means renumbering both, along with the keys table.
const char* const kRecordMenu[21] = {"&Copy Chart",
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
                                     "Calculate Prototypes",
                                     "Show Global Centroid",
                                     "Show Global Medoid",
                                     "Show Global Extrema",
                                     "Show Class Centroids",
                                     "Show Class Medoids",
                                     "-",
                                     "Show Normalized [0, 1]",
                                     "-"};
const MenuLayout kRecordLayout{kRecordMenu, 21};

} // namespace

DataSeqlDistriRowChart::DataSeqlDistriRowChart()
    : DataChartAdapter("DataSeqlDistriRowChart", "DataSequentialDistributionRecordChart.xml", nullptr)
{}

void DataSeqlDistriRowChart::Prepare(charts::ChartModel& content)
{
    using charts::TitleDock;
    EnsureLayout(content, 9, {TitleDock::AxisY, TitleDock::Top, TitleDock::AxisX, TitleDock::Top});
    for (int s = 0; s < 9; ++s) {
        charts::ChartSeries& series = content.Series(s);
        // Only an empty name is filled in, so a name the series already has is kept.
        if (s < kRecordSeries && series.Name.isEmpty())
            series.Name = QString::fromLatin1(kNames[s]);
        series.Color = kColours[s];
    }
    content.Series(kRecordSeries).LineWidth = 3;
}

bool DataSeqlDistriRowChart::ClassStatisticsUsed() const
{
    if (!m_data || !m_run)
        return false;
    const long category = ProblemCategory();
    // These categories draw no class lines even when the data set holds class statistics.
    if (category == categories::kFunctionFinding || category == categories::kTimeSeries)
        return false;
    return m_data->HasClassRecordStatistics();
}

QString DataSeqlDistriRowChart::MainTitle() const
{
    // The note appears when normalised values were asked for but the last Show had to fall back to
    // plain ones.
    return m_showNormalized && !m_normalizedNow ? m_recordTitle + maths::NotNormalizedNote() : m_recordTitle;
}

QString DataSeqlDistriRowChart::Argument(std::int32_t i) const
{
    // With an offset of 1, a start of 20 and i = 3 the text is the prefix followed by 24, the same
    // number the point has on the X axis.
    return m_xPrefix + QString::number(m_addToStartAt + m_startAt + i);
}

void DataSeqlDistriRowChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("VariableIndex")) {
        // The value is the record's number, despite the property's name. It becomes the title and
        // the series name, and since SetData1 copies that name into each point's text, it has to
        // be set first. While the chart can't be drawn, the title keeps saying so.
        const std::int32_t v = ToLong(value);
        m_recordTitle = QStringLiteral("Point %1").arg(v);
        SetTitle(kMainTitle, m_unableToDraw ? kUnable : MainTitle());
        Content().Series(kRecordSeries).Name = m_recordTitle;
        m_variableIndex = v;
    } else if (SetSharedOption(name, value,
                               {&m_startAt, &m_endAt, &m_showMarkers, &m_showLabels, &m_showGridlines, &m_showLegend,
                                &m_timeSeriesRun, &m_logicSynthesisRun})) {
    } else if (name == QLatin1String("ShowTitles")) {
        m_showTitles = ToBoolean(value);
        SetTitle(kValueTitle, QStringLiteral("Observed Values"));
        SetTitle(kOrderTitle, QStringLiteral("Observation Order"));
        ApplyTitles(m_showTitles, {0, 1, 2});
    } else if (name == QLatin1String("ShowGlobalCentroid")) {
        m_showGlobalCentroid = ToBoolean(value);
        ApplyPrototypeVisibility();
    } else if (name == QLatin1String("ShowGlobalMedoid")) {
        m_showGlobalMedoid = ToBoolean(value);
        ApplyPrototypeVisibility();
    } else if (name == QLatin1String("ShowGlobalExtrema")) {
        m_showGlobalExtrema = ToBoolean(value);
        ApplyPrototypeVisibility();
    } else if (name == QLatin1String("ShowClassCentroids")) {
        m_showClassCentroids = ToBoolean(value);
        ApplyPrototypeVisibility();
    } else if (name == QLatin1String("ShowClassMedoids")) {
        m_showClassMedoids = ToBoolean(value);
        ApplyPrototypeVisibility();
    } else if (name == QLatin1String("ShowNormalized")) {
        // Only stores the choice; the values are rescaled when Show next reads the row.
        m_showNormalized = ToBoolean(value);
    } else if (name == QLatin1String("TimeSeriesDataset")) {
        // Switching this on clears the four prototype choices but not the extrema. The series
        // follow at the next ApplyPrototypeVisibility, and switching it off doesn't bring the
        // choices back.
        m_timeSeriesDataset = ToBoolean(value);
        if (m_timeSeriesDataset)
            m_showGlobalCentroid = m_showGlobalMedoid = m_showClassCentroids = m_showClassMedoids = false;
    } else if (name == QLatin1String("XPrefix")) {
        m_xPrefix = value.toString();
    } else if (name == QLatin1String("AddToStartAt")) {
        m_addToStartAt = ToLong(value);
    } else {
        DataChartAdapter::SetProperty(name, value);
    }
}

QVariant DataSeqlDistriRowChart::GetProperty(const QString& name)
{
    // An unbound chart has no content to count, so it answers 0.
    if (name == QLatin1String("RecordsToPlot"))
        return IsBound() ? Content().Series(kRecordSeries).PointCount() : 0;
    if (name == QLatin1String("HasRecordSequence"))
        return true;
    if (name == QLatin1String("ChartIndex"))
        return m_chartIndex;
    return {};
}

void DataSeqlDistriRowChart::ClearRecordToPlot()
{
    // A size of 0 makes the next Show choose the default window again.
    m_recordsToPlot = 0;
    m_startAt = 0;
    m_endAt = 0;
}

void DataSeqlDistriRowChart::Show(IDataSet& data, const datapanel::DataChartSettings& settings)
{
    m_data = &data;
    // Kept so that CalculatePrototypes can repeat this call with the same settings.
    m_settings = settings;
    const std::int32_t n = data.Columns();
    // The size is kept between calls, so the default is taken only at first or after
    // ClearRecordToPlot.
    if (m_recordsToPlot == 0)
        m_recordsToPlot = maths::DefaultWindow(n);
    // A small data set is shown whole even if an earlier one left a smaller window: a kept size of
    // 4 with 8 columns becomes 8.
    if (n <= 10 && m_recordsToPlot <= 10)
        m_recordsToPlot = n;
    const maths::Window window = maths::PlotWindow(SettingValue(settings, datapanel::dcsStartAt), n, m_recordsToPlot);
    // Sets m_startAt, which SetData1 uses to find labels, prototype values and X positions.
    SetProperty(QStringLiteral("StartAt"), window.Start);
    SetProperty(QStringLiteral("EndAt"), window.End);
    // The setting counts rows from 1, the data set from 0.
    const std::int32_t row = SettingValue(settings, datapanel::dcsRecordSequence) - 1;
    std::vector<double> values;
    m_minima.clear();
    m_maxima.clear();
    m_normalizedNow = m_showNormalized;
    if (m_showNormalized
        && !foundation::DataControlHelpers::GetRowNormalized(window.Start, window.End, data, values, row, m_minima,
                                                             m_maxima)) {
        // Without the statistics (the user cancelled them) a view may not
        // know its extremes: the record's own values are drawn and the title
        // says so.
        if (data.HasGlobalRecordStatistics()) {
            // The statistics exist, so the failure has another cause and plain values are no
            // substitute. Returning here leaves the series as they were.
            SetTitle(kMainTitle, kUnable);
            return;
        }
        // Clearing the flag also stops AddPrototypePoint from scaling, so the reference lines stay
        // in the same units as the record.
        m_normalizedNow = false;
        m_minima.clear();
        m_maxima.clear();
    }
    if (!m_normalizedNow)
        foundation::DataControlHelpers::GetRowValues(window.Start, window.End, data, values, row);
    m_chartIndex = row;
    // Lists all columns, not just the window, because SetData1 looks up position m_startAt + i.
    std::vector<std::int32_t> indexes(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
        indexes[static_cast<std::size_t>(k)] = k;
    // The title shows the number the data set gives this row, which needn't be the position row.
    SetProperty(QStringLiteral("VariableIndex"), static_cast<qlonglong>(data.GetRowNumber(row)));
    SetData1(static_cast<std::int32_t>(values.size()), values, values, indexes);
    ApplyViewOptions();
}

void DataSeqlDistriRowChart::Track(int series, double value, Range& range) const
{
    // Hidden lines don't widen the axis, so an extreme that isn't shown can't flatten the visible
    // ones.
    if (!Content().Series(series).Visible)
        return;
    range.Min = std::min(range.Min, value);
    range.Max = std::max(range.Max, value);
}

void DataSeqlDistriRowChart::AddPrototypePoint(int series, double value, const QString& label, std::int32_t i,
                                               Range& range)
{
    // Extremes are indexed from the start of the window, unlike the data set's getters, which take
    // the column. A value of 15 between 10 and 30 becomes 0.25. Equal extremes, or none for this
    // position, give 0 instead of a division by 0.
    if (m_normalizedNow) {
        const double lo = i < m_minima.size() ? m_minima.at(i) : 0;
        const double hi = i < m_maxima.size() ? m_maxima.at(i) : 0;
        value = lo == hi ? 0 : (value - lo) / (hi - lo);
    }
    charts::ChartSeries& s = Content().Series(series);
    // The X position is calculated as for the record's own points, which keeps the lines aligned.
    s.AddPoint(m_addToStartAt + m_startAt + i, value,
               s.Name + QStringLiteral(", ") + label + QStringLiteral(" (") + maths::NumberText(value)
                   + QStringLiteral(")"));
    Track(series, value, range);
}

void DataSeqlDistriRowChart::SetData1(std::int32_t count, std::span<const double> source, std::span<const double>,
                                      std::span<const std::int32_t> indexes)
{
    // Both lengths are checked before any reading: the source is read from 0, the indexes from
    // m_startAt.
    charts::ModelChartText::CheckCount(m_source, count, source);
    charts::ModelChartText::CheckCount(m_source, m_startAt + count, indexes);
    charts::ChartModel& content = Content();
    charts::ChartSeries& record = content.Series(kRecordSeries);
    record.RemoveAllPoints();
    // A copy, because FixFlatRange takes values it may change and the source is read-only.
    std::vector<double> values(source.begin(), source.begin() + count);
    auto [min, max] = foundation::MathHelper::MinMax(values, count);
    if (chartsui::ChartsHelper::FixFlatRange(values, min, max)) {
        // The flag stays set until a later record can be drawn, and until then setting
        // "VariableIndex" keeps this title.
        m_unableToDraw = true;
        SetTitle(kMainTitle, kUnable);
        return;
    }
    SetTitle(kMainTitle, MainTitle());
    m_unableToDraw = false;
    if (!m_data)
        Fail(91, "Object variable or With block variable not set: no data set");
    const bool global = m_data->HasGlobalRecordStatistics();
    const bool classes = ClassStatisticsUsed();
    Range range{min, max};
    for (std::int32_t i = 0; i < count; ++i) {
        // i counts within the window and j within the data set: with a start of 20, i = 3 reads
        // column 23.
        const std::int32_t j = m_startAt + i;
        const QString label = m_data->GetLongLabel(indexes[static_cast<std::size_t>(j)]);
        if (global) {
            AddPrototypePoint(0, m_data->GetGlobalCentroid(j), label, i, range);
            AddPrototypePoint(1, m_data->GetGlobalMedoid(j), label, i, range);
            AddPrototypePoint(2, m_data->GetMin(j, 0, 0), label, i, range);
            AddPrototypePoint(3, m_data->GetMax(j, 0, 0), label, i, range);
        }
        if (classes) {
            // Class 0 feeds series 4 and 5, class 1 series 6 and 7. The getters fill two results,
            // of which only the second is drawn.
            double classValue = 0, value = 0;
            m_data->GetClassCentroid(j, 0, classValue, value);
            AddPrototypePoint(4, value, label, i, range);
            m_data->GetClassCentroid(j, 1, classValue, value);
            AddPrototypePoint(6, value, label, i, range);
            m_data->GetClassMedoid(j, 0, classValue, value);
            AddPrototypePoint(5, value, label, i, range);
            m_data->GetClassMedoid(j, 1, classValue, value);
            AddPrototypePoint(7, value, label, i, range);
        }
        const double v = values[static_cast<std::size_t>(i)];
        record.AddPoint(m_addToStartAt + m_startAt + i, v,
                        record.Name + QStringLiteral(", ") + label + QStringLiteral(" (") + maths::NumberText(v)
                            + QStringLiteral(")"));
        Track(kRecordSeries, v, range);
    }
    ApplyPrototypeVisibility();
    // With an offset of 1, a start of 0 and 20 points the title reads "Variables 1 to 20".
    SetTitle(kRangeTitle, QStringLiteral("Variables %1 to %2")
                              .arg(m_addToStartAt + m_startAt)
                              .arg(m_startAt + m_addToStartAt + count - 1));
    SetYRange(range.Min, range.Max);
    content.Touch();
}

void DataSeqlDistriRowChart::ApplyPrototypeVisibility()
{
    // Options can arrive through SetProperty before the chart is bound; the flags are then stored
    // and applied later.
    if (!IsBound())
        return;
    charts::ChartModel& content = Content();
    // Minimum and maximum share one flag, so they appear and vanish together.
    const bool shown[4] = {m_showGlobalCentroid, m_showGlobalMedoid, m_showGlobalExtrema, m_showGlobalExtrema};
    for (int s = 0; s < 4; ++s) {
        content.Series(s).Visible = shown[s];
        content.Series(s).Color = kColours[s];
    }
    const bool classes = UsesClasses(ProblemCategory());
    // Class lines need both a category with classes and their own flag, so a flag left on has no
    // effect for other categories.
    for (int s = 4; s < 8; ++s) {
        const bool centroid = s == 4 || s == 6;
        content.Series(s).Visible = classes && (centroid ? m_showClassCentroids : m_showClassMedoids);
        content.Series(s).Color = kColours[s];
    }
    content.Series(kRecordSeries).Color = kColours[kRecordSeries];
    // A reference line with nothing to draw (its statistics not calculated)
    // is left out of the legend.
    for (int s = 0; s < 8; ++s)
        content.Series(s).ShowInLegend = content.Series(s).PointCount() > 0;
}

void DataSeqlDistriRowChart::FitValueAxis()
{
    charts::ChartModel& content = Content();
    const charts::ChartSeries& record = content.Series(kRecordSeries);
    if (record.PointCount() == 0)
        return;
    // Starts from a real point, not from 0, so that 0 isn't forced into the range. The points are
    // taken as drawn, already normalised where that applies.
    Range range{record.Point(0).Value, record.Point(0).Value};
    const bool global = m_data && m_data->HasGlobalRecordStatistics();
    const bool classes = ClassStatisticsUsed();
    for (int k = 0; k < record.PointCount(); ++k) {
        auto take = [&](int s) {
            const charts::ChartSeries& series = content.Series(s);
            // A reference line can have fewer points than the record, or none.
            if (k < series.PointCount())
                Track(s, series.Point(k).Value, range);
        };
        if (global)
            for (int s : {0, 1, 2, 3})
                take(s);
        if (classes)
            for (int s : {4, 6, 5, 7})
                take(s);
        take(kRecordSeries);
    }
    // This category gets the fixed range 0 to 1, whatever the points gave.
    if (ProblemCategory() == categories::kLogicSynthesis)
        range = {0, 1};
    SetYRange(range.Min, range.Max);
}

void DataSeqlDistriRowChart::ApplyViewOptions()
{
    // Each flag is sent with its current value, so the choices stay as they are while their
    // effects are applied again to the series just filled.
    SetProperty(QStringLiteral("ShowTitles"), m_showTitles);
    SetProperty(QStringLiteral("ShowMarkers"), m_showMarkers);
    SetProperty(QStringLiteral("ShowLabels"), m_showLabels);
    SetProperty(QStringLiteral("ShowGridlines"), m_showGridlines);
    SetProperty(QStringLiteral("ShowLegend"), m_showLegend);
    SetProperty(QStringLiteral("ShowGlobalCentroid"), m_showGlobalCentroid);
    SetProperty(QStringLiteral("ShowGlobalMedoid"), m_showGlobalMedoid);
    SetProperty(QStringLiteral("ShowGlobalExtrema"), m_showGlobalExtrema);
    SetProperty(QStringLiteral("ShowClassCentroids"), m_showClassCentroids);
    SetProperty(QStringLiteral("ShowClassMedoids"), m_showClassMedoids);
    SetProperty(QStringLiteral("ShowNormalized"), m_showNormalized);
}

QString DataSeqlDistriRowChart::DataText(std::int32_t)
{
    const charts::ChartModel& content = Content();
    const charts::ChartSeries& record = content.Series(kRecordSeries);
    const int m = record.PointCount();
    QStringList lines;
    for (int k = 0; k < m; ++k)
        lines << (m_data ? m_data->GetLongLabel(m_startAt + k) : QString()) + kTab
                     + maths::NumberText(record.Point(k).Value);
    QStringList header{QStringLiteral("Variable"), QStringLiteral("Point %1").arg(m_variableIndex)};
    bool headerOpen = true;
    // Leaves out the last series, the record, whose values already stand in the second column.
    for (int s = 0; s < content.SeriesCount() - 1; ++s) {
        const charts::ChartSeries& series = content.Series(s);
        if (series.PointCount() == 0 || !series.Visible)
            continue;
        // A missing point still adds its tab, which keeps the later columns in place.
        for (int k = 0; k < m; ++k)
            lines[k] += kTab + (k < series.PointCount() ? maths::NumberText(series.Point(k).Value) : QString());
        // After the first unnamed series no more names are written; otherwise a later name would
        // stand above the wrong column.
        if (series.Name.isEmpty())
            headerOpen = false;
        if (headerOpen)
            header << series.Name;
    }
    // Tabs are removed only at the end of a line, so empty cells between values remain.
    for (QString& line : lines) {
        while (line.endsWith(kTab))
            line.chop(1);
    }
    return header.join(kTab) + kCrLf + lines.join(kCrLf);
}

void DataSeqlDistriRowChart::CalculatePrototypes()
{
    if (!m_data)
        return;
    // The form belongs to the panel's owner window if there is one, else to the window holding the
    // chart.
    QWidget* owner = m_parent && m_parent->Owner() ? m_parent->Owner() : Control().window();
    // A large data set is worked through behind the modal form, off the
    // window's thread; a small one at once. Cancelled: the data set kept the
    // prototypes it had, and so does the chart.
    if (!datasets::frmCalculateStats::CalculatePrototypes(*m_data, owner))
        return;
    Show(*m_data, m_settings);
    // Tells the next opening of the menu to tick the two centroid entries.
    m_prototypesCalculated = true;
}

datapanel::RecordStatisticsNeed DataSeqlDistriRowChart::RecordStatisticsNeeded() const
{
    // Plain values are drawn without any statistics; only scaling to 0..1 needs the extremes of
    // the data.
    return m_showNormalized ? datapanel::RecordStatisticsNeed::Global : datapanel::RecordStatisticsNeed::None;
}

void DataSeqlDistriRowChart::BeforePopupContextMenu(datapanel::DataChartMenu& menu)
{
    // Changes one entry, where -1 leaves that property as it is. The command number is first
    // turned into a position in this menu, and an entry that isn't there is passed over.
    auto set = [&](int canonical, int visible, int enabled, int checked) {
        datapanel::DataChartMenuEntry* item = Item(menu, kRecordLayout.Entry(menu, canonical));
        if (!item)
            return;
        if (visible >= 0)
            item->Visible = visible != 0;
        if (enabled >= 0)
            item->Enabled = enabled != 0;
        if (checked >= 0)
            item->Checked = checked != 0;
    };
    // The steps from here on run in order and a later one can overrule an earlier one, so moving a
    // block changes the menu.
    if (m_timeSeriesDataset || m_timeSeriesRun || m_logicSynthesisRun) {
        for (int i : {13, 14, 16, 17, 18, 19})
            set(i, 0, -1, -1);
    } else {
        for (int i : {18, 19, 20})
            set(i, 1, -1, -1);
    }
    if (m_prototypesCalculated) {
        set(13, -1, -1, 1);
        set(16, -1, -1, 1);
        // Used once, so a tick the user removes later isn't set again.
        m_prototypesCalculated = false;
    }
    // Entry 12 offers the calculation only while something is lacking. The class step below can
    // show it again when the global statistics exist but the class ones don't.
    if (m_data && m_data->HasGlobalRecordStatistics()) {
        set(12, 0, -1, -1);
        set(13, 1, 1, -1);
        set(14, 1, 1, -1);
        set(15, 1, -1, -1);
    } else {
        set(12, 1, -1, -1);
        set(13, -1, 0, 0);
        set(14, -1, 0, 0);
        set(15, 0, -1, -1);
    }
    // Without classes the two class entries are hidden and unticked; with classes but no
    // statistics they are greyed and unticked.
    if (!UsesClasses(ProblemCategory())) {
        set(16, 0, -1, 0);
        set(17, 0, -1, 0);
    } else if (m_data && m_data->HasClassRecordStatistics()) {
        set(12, 0, -1, -1);
        set(16, 1, 1, -1);
        set(17, 1, 1, -1);
    } else {
        set(12, 1, -1, -1);
        set(16, -1, 0, 0);
        set(17, -1, 0, 0);
    }
}

void DataSeqlDistriRowChart::ContextMenu(long index, datapanel::DataChartMenu& menu)
{
    // Indexed by command number. Null marks separators and the commands handled directly below.
    static const char* const keys[20] = {nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         "ShowMarkers",
                                         "ShowLabels",
                                         nullptr,
                                         "ShowTitles",
                                         "ShowLegend",
                                         "ShowGridlines",
                                         nullptr,
                                         nullptr,
                                         "ShowGlobalCentroid",
                                         "ShowGlobalMedoid",
                                         "ShowGlobalExtrema",
                                         "ShowClassCentroids",
                                         "ShowClassMedoids",
                                         nullptr,
                                         "ShowNormalized"};
    // The menu may be arranged differently from kRecordMenu, so the command number selects the
    // action, while the original index finds the entry to tick.
    const long command = kRecordLayout.Canonical(menu, index);
    if (command == 0) {
        CopyImage(nullptr, 0);
        return;
    }
    if (command == 1) {
        CopyData(0);
        return;
    }
    if (command == 3) {
        PrintChart(nullptr);
        return;
    }
    if (command == 12) {
        // The axis is refitted afterwards even if the calculation was cancelled; it then works
        // from the points still drawn.
        CalculatePrototypes();
        FitValueAxis();
        return;
    }
    if (command < 0 || command >= 20 || !keys[command])
        return;
    datapanel::DataChartMenuEntry* item = Item(menu, index);
    if (!item)
        return;
    // The mark is flipped first and its new state sent on, so menu and chart agree.
    item->Checked = !item->Checked;
    SetProperty(QString::fromLatin1(keys[command]), item->Checked);
    // From 13 on the options concern the reference lines or normalisation, which can affect the
    // range. Markers, labels, titles, legend and gridlines leave it alone.
    if (command >= 13)
        FitValueAxis();
}

} // namespace datacharts
