/*
 * Draws a scatter plot with a regression line in two modes: rows as points over two columns
 * (Variables), or columns as points over two records (Records), where a prototype profile can
 * stand in for the second record. Show picks the pair and the window, sets the captions, reads
 * both value vectors with their ids and passes them to SetData1, which fills the series, titles
 * and axis ranges. Window and captions must be stored before SetData1 runs, because it builds
 * titles and highlights from them. Ids and regression figures stay in members afterwards, where
 * tool tips and DataText read them. The DataScatterCommon routines tie menu positions to property
 * names and so to parts of the chart.
 */
#include "library/datacharts/DataScatterCharts.h"

#include "interfaces/IDataSet.h"
#include "library/charts/ChartTexts.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/ChartsHelper.h"
#include "library/datacharts/DataSequenceCharts.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/StringHelpers.h"
#include "platform/charts/ModelChartText.h"

#include <QPoint>

namespace datacharts {

using chartsui::ChartTexts::ToBoolean;
using chartsui::ChartTexts::ToLong;
using foundation::StringHelpers;
namespace maths = DataChartMaths;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
const QString kNormalized = QStringLiteral(" (normalized)");
// Series positions in the model; Prepare asks for three series and sets each one up by these
// numbers.
constexpr int kPoints = 0, kLine = 1, kHighlights = 2;
// Title positions, in the order of the docks Prepare gives to EnsureLayout: three at the top, then
// the x axis and the y axis. Changing one list without the other would put texts in the wrong
// place.
constexpr int kRangeTitle = 0, kMainTitle = 1, kEquationTitle = 2, kXTitle = 3, kYTitle = 4;

// Gives a pointer into the caller's own menu, so a changed check mark is seen there, or null when
// the menu has no such position. Callers must test for null, since a menu may be shorter than the
// positions used here.
datapanel::DataChartMenuEntry* Item(datapanel::DataChartMenu& menu, long index)
{
    return index >= 0 && index < static_cast<long>(menu.size()) ? &menu[static_cast<std::size_t>(index)] : nullptr;
}

// kUndefined is a marker value found by exact comparison. DataText asks for the word in Variables
// mode only; in Records mode the marker is printed as a number.
QString StatisticText(double value, bool undefinedAsWord)
{
    if (undefinedAsWord && value == maths::kUndefined)
        return QStringLiteral("UNDEFINED");
    return maths::NumberText(value);
}

} // namespace

// --- Shared routines ----------------------------------------------------------------

namespace DataScatterCommon {

// The line is straight, so its two end points within the given ranges are enough to draw it.
void DrawRegressionLine(double slope, double intercept, double xMin, double xMax, double yMin, double yMax,
                        charts::ChartSeries& line)
{
    const auto ends = maths::RegressionLineEnds(slope, intercept, xMin, xMax, yMin, yMax);
    if (!ends)
        return;
    line.RemoveAllPoints();
    line.AddPoint(ends->first.X, ends->first.Y);
    line.AddPoint(ends->second.X, ends->second.Y);
}

void WriteRegressionEquation(charts::ChartModel& content, const maths::Regression& r)
{
    QString text = chartsui::ChartsHelper::FormatRegressionEquation(r.Slope, r.Intercept, r.RSquare);
    // The formatter's line breaks become two spaces so that the equation fits on one title line.
    text.replace(kCrLf, QStringLiteral("  "));
    content.Title(kEquationTitle).Text = text;
}

// Applies one view option straight to the model. Keys it does not know are ignored, which lets
// SetProperty pass on every name it receives without sorting them first.
void ApplyViewOption(charts::ChartModel& content, const QString& key, const QVariant& value)
{
    if (key == QLatin1String("ShowLabels")) {
        content.Series(kPoints).LabelsVisible = ToBoolean(value);
    } else if (key == QLatin1String("ShowGridlines")) {
        content.Diagram().X.GridLines = ToBoolean(value);
        content.Diagram().Y.GridLines = ToBoolean(value);
        content.Touch();
    } else if (key == QLatin1String("ShowTitles")) {
        for (int i = 0; i < content.TitleCount(); ++i) {
            // The equation title is left out because ShowRegressionEquation switches it
            // separately.
            if (i != kEquationTitle)
                content.Title(i).Visible = ToBoolean(value);
        }
        content.Touch();
    } else if (key == QLatin1String("ShowLegend")) {
        content.SetLegendVisible(ToBoolean(value));
    } else if (key == QLatin1String("ShowRegressionLine")) {
        content.Series(kLine).Visible = ToBoolean(value);
    } else if (key == QLatin1String("ShowRegressionEquation")) {
        content.Title(kEquationTitle).Visible = ToBoolean(value);
        content.Touch();
    }
}

// Positions 0, 1, 2 and 4 are commands that run at once. Positions with a key are toggles, and the
// remaining ones do nothing. For example, 12 flips its check mark and sends ShowRegressionLine
// with the new state to the adapter.
void HandleContextMenu(IChartAdapter& adapter, int index, datapanel::DataChartMenu& menu)
{
    // Indexed by menu position. The toggle positions 6, 7, 9, 10, 12 and 13 must match those
    // marked in PrepareContextMenu, or a check mark would show the state of another option.
    static const char* const keys[14] = {nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         "ShowLabels",
                                         "ShowGridlines",
                                         nullptr,
                                         "ShowTitles",
                                         "ShowLegend",
                                         nullptr,
                                         "ShowRegressionLine",
                                         "ShowRegressionEquation"};
    switch (index) {
    case 0: adapter.CopyImage(nullptr, 0); return;
    case 1: adapter.CopyData(0); return;
    case 2: adapter.CopyData(1); return;
    case 4: adapter.PrintChart(nullptr); return;
    default: break;
    }
    if (index < 0 || index >= 14 || !keys[index])
        return;
    datapanel::DataChartMenuEntry* item = Item(menu, index);
    if (!item)
        return;
    // Flipped first, because the new check mark is itself the value sent. The mark must therefore
    // agree with the chart beforehand, which PrepareContextMenu sees to.
    item->Checked = !item->Checked;
    adapter.SetProperty(QString::fromLatin1(keys[index]), item->Checked);
}

// Reads the check marks from the model and not from stored flags, so they match what is drawn.
void PrepareContextMenu(const charts::ChartModel& content, datapanel::DataChartMenu& menu)
{
    auto mark = [&](int index, bool checked) {
        if (datapanel::DataChartMenuEntry* item = Item(menu, index))
            item->Checked = checked;
    };
    mark(6, content.Series(kPoints).LabelsVisible);
    // Checked only when both axes have grid lines; with just one of them on, the next click turns
    // both on.
    mark(7, content.Diagram().X.GridLines && content.Diagram().Y.GridLines);
    // The range title speaks for the others, since ShowTitles sets all titles but the equation
    // alike.
    mark(9, content.Title(kRangeTitle).Visible);
    mark(10, content.LegendVisible());
    mark(12, content.Series(kLine).Visible);
    mark(13, content.Title(kEquationTitle).Visible);
}

} // namespace DataScatterCommon

// --- The two scatter charts ---------------------------------------------------------

DataScatterChart::DataScatterChart(Kind kind)
    : DataChartAdapter(kind == Kind::Variables ? "DataScatterPlotChart" : "DataScatterPlotRecChart",
                       kind == Kind::Variables ? "DataScatterplotChart.xml" : "DataScatterplotRecordChart.xml",
                       "ScatterPlotChartPalette.xml")
    , m_kind(kind)
{}

// The tool tip maker set in Prepare captures this object, so it must not stay in the model once
// the chart is gone.
DataScatterChart::~DataScatterChart() { Unhook(); }

void DataScatterChart::Unhook()
{
    // Without a bound model holding at least one series there is nothing to detach. Setting an
    // empty maker again changes nothing, so both Dispose and the destructor can call this.
    if (IsBound() && Content().SeriesCount() > kPoints)
        Content().Series(kPoints).SetToolTipMaker({});
}

void DataScatterChart::Dispose(bool isDisposing)
{
    // Unhook works only while the model is bound, so it runs ahead of the base class's own
    // disposal.
    Unhook();
    DataChartAdapter::Dispose(isDisposing);
}

void DataScatterChart::Prepare(charts::ChartModel& content)
{
    using charts::TitleDock;
    // Three series and five titles, in the order of the index constants at the top.
    EnsureLayout(content, 3, {TitleDock::Top, TitleDock::Top, TitleDock::Top, TitleDock::AxisX, TitleDock::AxisY});
    content.SetBackgroundColor(chartsui::ChartWrapper::DefaultBackgroundColor());
    charts::ChartSeries& points = content.Series(kPoints);
    points.Kind = charts::SeriesKind::Points;
    points.MarkerSize = 6;
    // The index passed in is the point's position in the series. SetData1 adds points and stores
    // m_ids in the same order, so Caption can use it for both.
    points.SetToolTipMaker([this](int i, const charts::ChartPoint& p) { return Caption(i, p.Argument, p.Value); });
    charts::ChartSeries& line = content.Series(kLine);
    line.Kind = charts::SeriesKind::Line;
    line.ShowInLegend = false;
    line.LineWidth = 2;
    charts::ChartSeries& highlights = content.Series(kHighlights);
    highlights.Kind = charts::SeriesKind::Points;
    highlights.Color = QColor(255, 0, 0);
    highlights.MarkerSize = 9;
    // Highlights belong to Variables mode; in Records mode SetData1 does not fill this series and
    // it stays hidden and out of the legend.
    highlights.Visible = m_kind == Kind::Variables && m_highlightRecord;
    highlights.ShowInLegend = m_kind == Kind::Variables;
}

// In Records mode the number is counted from the window start: with m_startAt 10, m_addToStartAt 1
// and i 2 the text begins "Variable 13". In Variables mode it is looked up in m_ids, because a
// row's original index need not follow its position.
QString DataScatterChart::Caption(std::int32_t i, double x, double y) const
{
    const QString coordinates = QStringLiteral(" (") + maths::CaptionNumber(x) + QStringLiteral(", ")
                                + maths::CaptionNumber(y) + QStringLiteral(")");
    if (m_kind == Kind::Records)
        return QStringLiteral("Variable %1").arg(m_startAt + m_addToStartAt + i) + coordinates;
    // An index outside m_ids gives record 0 instead of reading past the end.
    const std::int32_t id =
        i >= 0 && i < static_cast<std::int32_t>(m_ids.size()) ? m_ids[static_cast<std::size_t>(i)] : 0;
    return QStringLiteral("Record %1").arg(id) + coordinates;
}

// Stores the value, or hands unknown names to the base class, and then applies view options to a
// bound model. A new pair, window, reference or highlight choice is only stored here and is drawn
// by the next Show.
void DataScatterChart::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("Variables")) {
        // The pair may come as a ColumnPair, a QPoint or a list. Items of a list after the second
        // are ignored, and a list with fewer than two goes to Fail.
        if (value.canConvert<datapanel::ColumnPair>()) {
            m_pairX = static_cast<std::int32_t>(value.value<datapanel::ColumnPair>().First());
            m_pairY = static_cast<std::int32_t>(value.value<datapanel::ColumnPair>().Second());
        } else if (value.typeId() == QMetaType::QPoint) {
            m_pairX = value.toPoint().x();
            m_pairY = value.toPoint().y();
        } else {
            const QVariantList pair = value.toList();
            if (pair.size() < 2)
                Fail(13, "Type mismatch: the variables are not a pair");
            m_pairX = ToLong(pair.at(0));
            m_pairY = ToLong(pair.at(1));
        }
        // Makes Show use this pair in place of the X and Y values in its settings.
        m_hasVariables = true;
        m_variableIndex = m_pairX;
    } else if (name == QLatin1String("StartAt")) {
        m_startAt = ToLong(value);
    } else if (name == QLatin1String("EndAt")) {
        m_endAt = ToLong(value);
    } else if (name == QLatin1String("HighlightRecord")) {
        m_highlightRecord = ToBoolean(value);
    } else if (name == QLatin1String("HighlightRecordNumber")) {
        m_highlightNumber = ToLong(value);
    } else if (name == QLatin1String("HighlightOptions")) {
        m_highlightOptions = ToLong(value);
    } else if (name == QLatin1String("HighlightOptionsName")) {
        if (m_kind == Kind::Variables)
            Content().Series(kHighlights).Name = value.toString();
    } else if (name == QLatin1String("ClearHighlights")) {
        // The value is not read; naming the property is enough to empty the list.
        m_highlights.clear();
    } else if (name == QLatin1String("UseScatterRecordOptions")) {
        m_useReference = ToBoolean(value);
    } else if (name == QLatin1String("ScatterRecordOptions")) {
        m_reference = ToLong(value);
    } else if (name == QLatin1String("AddToStartAt")) {
        m_addToStartAt = ToLong(value);
    } else if (name == QLatin1String("ShowRegressionLine")) {
        m_showLine = ToBoolean(value);
    } else if (name == QLatin1String("ShowRegressionEquation")) {
        m_showEquation = ToBoolean(value);
    } else {
        DataChartAdapter::SetProperty(name, value);
    }
    // With no model bound yet, m_showLine and m_showEquation hold their settings until SetData1
    // writes them to the chart.
    if (IsBound())
        DataScatterCommon::ApplyViewOption(Content(), name, value);
}

QVariant DataScatterChart::GetProperty(const QString& name)
{
    if (name == QLatin1String("HasReference") || name == QLatin1String("HasLabels")
        || name == QLatin1String("HasSlopeIntercept"))
        return true;
    if (name == QLatin1String("HasMarkers"))
        return false;
    if (name == QLatin1String("VariableIndex"))
        return m_variableIndex;
    if (name == QLatin1String("ChartIndex"))
        return m_chartIndex;
    // In Records mode these two names fall through to the base class, as that mode has no
    // highlights.
    if (m_kind == Kind::Variables) {
        if (name == QLatin1String("HasHighlight"))
            return true;
        if (name == QLatin1String("HighlightCount"))
            return m_highlightCount;
    }
    return DataChartAdapter::GetProperty(name);
}

// Builds one prototype's values for columns first to last, both included. Codes 0 and 1 are the
// global centroid and medoid, 2 and 3 the centroids of class 0 and 1, 4 and 5 their medoids; code
// 5 thus asks for the medoid of class 1. Other codes give zeros. The statistics must already
// exist, which Show checks before calling.
std::vector<double> DataScatterChart::BuildReferenceVector(std::int32_t code, std::int32_t first, std::int32_t last,
                                                           const IDataSet& data)
{
    // An empty range, with last below first, gives an empty vector instead of a negative size.
    std::vector<double> values(static_cast<std::size_t>(std::max(0, last - first + 1)), 0.0);
    for (std::int32_t c = first; c <= last; ++c) {
        double classValue = 0, value = 0;
        switch (code) {
        case 0: value = data.GetGlobalCentroid(c); break;
        case 1: value = data.GetGlobalMedoid(c); break;
        case 2:
        // The class calls return two numbers, and only the second goes into the profile.
        case 3: data.GetClassCentroid(c, code - 2, classValue, value); break;
        case 4:
        case 5: data.GetClassMedoid(c, code - 4, classValue, value); break;
        default: break;
        }
        values[static_cast<std::size_t>(c - first)] = value;
    }
    return values;
}

// In Variables mode x and y are used as column indexes as they stand. In Records mode they are
// record numbers counted from 1, hence the minus 1 in the row lookups; y is not looked up when a
// reference replaces the second record.
void DataScatterChart::SetCaptions(const IDataSet& data, std::int32_t x, std::int32_t y)
{
    if (m_kind == Kind::Variables) {
        m_xLabel = data.GetLongLabel(x);
        m_yLabel = data.GetLongLabel(y);
        SetTitle(kXTitle, StringHelpers::Ellipsize(m_xLabel, 45));
        SetTitle(kYTitle, StringHelpers::Ellipsize(m_yLabel, 45));
        SetTitle(kMainTitle, StringHelpers::Ellipsize(m_xLabel, 30) + QStringLiteral(" vs ")
                                 + StringHelpers::Ellipsize(m_yLabel, 30));
        Content().Series(kPoints).Name = QStringLiteral("y:") + StringHelpers::Ellipsize(data.GetLabel(y), 30)
                                         + QStringLiteral(", x:") + StringHelpers::Ellipsize(data.GetLabel(x), 30);
    } else {
        const QString first = QStringLiteral("Point %1").arg(data.GetRowNumber(x - 1));
        const QString second = m_useReference ? maths::ReferenceName(m_reference)
                                              : QStringLiteral("Point %1").arg(data.GetRowNumber(y - 1));
        SetTitle(kXTitle, first);
        SetTitle(kYTitle, second);
        SetTitle(kMainTitle, first + QStringLiteral(" vs ") + second);
        Content().Series(kPoints).Name = QStringLiteral("y:") + second + QStringLiteral(", x:") + first;
    }
    // The captions are kept without a suffix. SetData1 rebuilds the axis titles from them on each
    // call, so " (normalized)" is neither added twice nor left behind by earlier data.
    m_xCaption = TitleText(kXTitle);
    m_yCaption = TitleText(kYTitle);
    m_variableIndex = x;
}

// The window runs over rows in Variables mode and over columns in Records mode, so count and ids
// change meaning with the mode.
void DataScatterChart::Show(IDataSet& data, const datapanel::DataChartSettings& settings)
{
    const std::int32_t x = m_hasVariables ? m_pairX : SettingValue(settings, datapanel::dcsX);
    const std::int32_t y = m_hasVariables ? m_pairY : SettingValue(settings, datapanel::dcsY);
    const std::int32_t count = m_kind == Kind::Variables ? data.Rows() : data.Columns();
    // Zero means no window size has been chosen; the default is then kept in the member for later
    // calls.
    if (m_recordsToPlot == 0)
        m_recordsToPlot = maths::DefaultWindow(count);
    std::int32_t position = SettingValue(settings, datapanel::dcsStartAt);
    // A start of 1 means the beginning, just as 0 does.
    if (position == 1)
        position = 0;
    const maths::Window window = maths::PlotWindow(position, count, m_recordsToPlot);
    // Has to come before SetData1, because the range title, the highlights and the captions of
    // Records mode are worked out from m_startAt.
    SetProperty(QStringLiteral("StartAt"), window.Start);
    SetProperty(QStringLiteral("EndAt"), window.End);
    SetCaptions(data, x, y);
    std::vector<double> xs, ys;
    std::vector<std::int32_t> ids(static_cast<std::size_t>(std::max(0, window.Count())));
    if (m_kind == Kind::Variables) {
        foundation::DataControlHelpers::GetColumnValues(window.Start, window.End, data, xs, x);
        foundation::DataControlHelpers::GetColumnValues(window.Start, window.End, data, ys, y);
        m_chartIndex = x;
        // Points carry the row's original index, which can differ from its position in the data
        // set.
        for (std::int32_t r = window.Start; r <= window.End; ++r)
            ids[static_cast<std::size_t>(r - window.Start)] = static_cast<std::int32_t>(data.GetRowOriginalIndex(r));
    } else {
        foundation::DataControlHelpers::GetRowValues(window.Start, window.End, data, xs, x - 1);
        m_chartIndex = x - 1;
        if (m_useReference) {
            // References from code 2 up are class prototypes and need the class statistics; codes
            // 0 and 1 need the global ones. If the needed set is absent, a message replaces the
            // plot.
            const bool classReference = m_reference >= 2;
            if (!(classReference ? data.HasClassRecordStatistics() : data.HasGlobalRecordStatistics())) {
                ShowWithoutReference();
                return;
            }
            ys = BuildReferenceVector(m_reference, window.Start, window.End, data);
            maths::ZeroRounding(ys, xs);
        } else {
            foundation::DataControlHelpers::GetRowValues(window.Start, window.End, data, ys, y - 1);
        }
        // Variables are numbered from 1 in the copied table, so column 0 gets id 1.
        for (std::int32_t c = window.Start; c <= window.End; ++c)
            ids[static_cast<std::size_t>(c - window.Start)] = c + 1;
    }
    SetData1(static_cast<std::int32_t>(xs.size()), xs, ys, ids);
}

// Clears all that belongs to an earlier plot, so that old points do not stand under the message.
// With ids and points gone, DataText returns just its heading line for the point table.
void DataScatterChart::ShowWithoutReference()
{
    charts::ChartModel& content = Content();
    for (int s : {kPoints, kLine, kHighlights})
        content.Series(s).RemoveAllPoints();
    m_ids.clear();
    m_regression = {};
    content.Title(kEquationTitle).Text.clear();
    SetTitle(kMainTitle, QStringLiteral("Unable to draw the chart: the prototypes were not calculated"));
    content.Touch();
}

// Asks for global and class statistics together whichever reference is chosen, so changing the
// reference code does not change the need.
datapanel::RecordStatisticsNeed DataScatterChart::RecordStatisticsNeeded() const
{
    return m_kind == Kind::Records && m_useReference ? datapanel::RecordStatisticsNeed::GlobalAndClass
                                                     : datapanel::RecordStatisticsNeed::None;
}

// Draws the prepared vectors. The order matters: ranges come first, then the flat range test, and
// only then points, highlights and regression, so that all of them share the same values.
void DataScatterChart::SetData1(std::int32_t count, std::span<const double> xSource, std::span<const double> ySource,
                                std::span<const std::int32_t> ids)
{
    // Comes before the spans are cut to count below, since reading past their ends would be
    // undefined behaviour.
    charts::ModelChartText::CheckCount(m_source, count, xSource, ySource, ids);
    charts::ChartModel& content = Content();
    charts::ChartSeries& points = content.Series(kPoints);
    points.RemoveAllPoints();
    points.Reserve(count);
    // The sources are read-only, so FixFlatRange works on copies. Everything drawn later uses the
    // copies as it leaves them.
    std::vector<double> x(xSource.begin(), xSource.begin() + count), y(ySource.begin(), ySource.begin() + count);
    auto [xMin, xMax] = foundation::MathHelper::MinMax(x, count);
    auto [yMin, yMax] = foundation::MathHelper::MinMax(y, count);
    // A single point always has equal minimum and maximum. In Records mode it is exempt from the
    // flat range test and keeps its own value.
    const bool testFlat = m_kind == Kind::Variables || count > 1;
    const bool xScaled = testFlat && chartsui::ChartsHelper::FixFlatRange(x, xMin, xMax);
    SetTitle(kXTitle, xScaled ? m_xCaption + kNormalized : m_xCaption);
    const bool yScaled = testFlat && chartsui::ChartsHelper::FixFlatRange(y, yMin, yMax);
    SetTitle(kYTitle, yScaled ? m_yCaption + kNormalized : m_yCaption);
    m_ids.assign(ids.begin(), ids.begin() + count);
    for (std::int32_t i = 0; i < count; ++i)
        points.AddPoint(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]);
    if (m_kind == Kind::Variables)
        Highlight(count, x, y);
    const std::optional<maths::Regression> regression = maths::Regress(count, x, y);
    if (regression) {
        m_regression = *regression;
    } else {
        // Without a full regression only slope and intercept are worked out, which is all the line
        // needs. The equation also shows R-square, so it is written only after a full result.
        foundation::MathHelper::LinearRegression(count, x, y, m_regression.Slope, m_regression.Intercept);
    }
    DataScatterCommon::DrawRegressionLine(m_regression.Slope, m_regression.Intercept, xMin, xMax, yMin, yMax,
                                          content.Series(kLine));
    if (regression)
        DataScatterCommon::WriteRegressionEquation(content, m_regression);
    // m_startAt and m_endAt count from 0, so a window of 0 to 499 reads "Points 1 to 500". In
    // Records mode the offset is m_addToStartAt: start 0, offset 1 and 20 values read "Variables 1
    // to 20".
    if (m_kind == Kind::Variables)
        SetTitle(kRangeTitle, QStringLiteral("Points %1 to %2").arg(m_startAt + 1).arg(m_endAt + 1));
    else
        SetTitle(kRangeTitle, QStringLiteral("Variables %1 to %2")
                                  .arg(m_startAt + m_addToStartAt)
                                  .arg(m_startAt + m_addToStartAt + count - 1));
    SetYRange(yMin, yMax);
    if (m_kind == Kind::Variables)
        SetXRange(xMin, xMax);
    else
        content.Diagram().X.Range.Automatic = true;
    chartsui::ChartsHelper::SetAxisLabelFormat(content.Diagram(), xMin, xMax);
    // Both flags are written here again, as they may have been set before a model was bound.
    content.Series(kLine).Visible = m_showLine;
    content.Title(kEquationTitle).Visible = m_showEquation;
    content.Touch();
}

// Fills the highlight series from the values already prepared for plotting, so each marker lies
// exactly on its point. Old markers are removed even when highlighting is off.
void DataScatterChart::Highlight(std::int32_t count, std::span<const double> x, std::span<const double> y)
{
    charts::ChartSeries& series = Content().Series(kHighlights);
    series.RemoveAllPoints();
    series.Visible = m_highlightRecord;
    if (!m_highlightRecord)
        return;
    auto add = [&](long record) {
        // Record numbers count from 1 and the window from 0. With a window of 100 to 149, record
        // 103 becomes r 102 and j 2. Records outside the window are skipped, and the last test
        // keeps j inside the vectors when they are shorter than the window.
        const long r = record - 1;
        if (r < m_startAt || r > m_endAt || r - m_startAt >= count)
            return;
        const std::size_t j = static_cast<std::size_t>(r - m_startAt);
        // The caption is made now from j, since a marker's position in this series says nothing
        // about its place in the window.
        series.AddPoint(x[j], y[j], Caption(static_cast<std::int32_t>(j), x[j], y[j]));
    };
    // Option 0 marks the single record in m_highlightNumber; any other value marks the whole list.
    if (m_highlightOptions == 0) {
        add(m_highlightNumber);
    } else {
        for (long record : m_highlights)
            add(record);
        // Counts the whole list, including records outside the window that got no marker.
        m_highlightCount = static_cast<std::int32_t>(m_highlights.size());
    }
}

// Kind 1 gives the regression figures and kind 0 the plotted points, as lines with tabs between
// the columns; any other kind gives an empty text.
QString DataScatterChart::DataText(std::int32_t kind)
{
    const charts::ChartModel& content = Content();
    if (kind == 1) {
        const bool words = m_kind == Kind::Variables;
        QStringList lines;
        lines << QStringLiteral("Slope:") + kTab + StatisticText(m_regression.Slope, words)
              << QStringLiteral("Intercept:") + kTab + StatisticText(m_regression.Intercept, words)
              << QStringLiteral("Correlation Coefficient:") + kTab + StatisticText(m_regression.Correlation, words)
              << QStringLiteral("R-square:") + kTab + StatisticText(m_regression.RSquare, words);
        return lines.join(kCrLf);
    }
    if (kind != 0)
        return {};
    QStringList lines;
    // Variables headings come from the full labels, as the axis titles may be shortened. Records
    // headings use the titles as shown, including a normalized suffix.
    if (m_kind == Kind::Variables)
        lines << QStringLiteral("Record ID") + kTab + StringHelpers::GetAfterColon(m_xLabel) + kTab
                     + StringHelpers::GetAfterColon(m_yLabel);
    else
        lines << QStringLiteral("Variable ID") + kTab + TitleText(kXTitle) + kTab + TitleText(kYTitle);
    const charts::ChartSeries& points = content.Series(kPoints);
    // Stops at the shorter of the two lists, so an id is never read past the end.
    for (int i = 0; i < points.PointCount() && i < static_cast<int>(m_ids.size()); ++i) {
        const charts::ChartPoint& p = points.Point(i);
        lines << QString::number(m_ids[static_cast<std::size_t>(i)]) + kTab + maths::NumberText(p.Argument) + kTab
                     + maths::NumberText(p.Value);
    }
    return lines.join(kCrLf);
}

void DataScatterChart::BeforePopupContextMenu(datapanel::DataChartMenu& menu)
{
    DataScatterCommon::PrepareContextMenu(Content(), menu);
}

void DataScatterChart::ContextMenu(long index, datapanel::DataChartMenu& menu)
{
    // Passing the chart itself sends toggles through its own SetProperty, which stores the line
    // and equation flags as well as applying them.
    DataScatterCommon::HandleContextMenu(*this, index, menu);
}

} // namespace datacharts
