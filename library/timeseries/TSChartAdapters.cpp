/*
 * Turns a run's targets and the model's calculated values into the points, title, palette and axis
 * ranges of two time series charts, one for testing and one for prediction, and turns the drawn
 * points back into text for the clipboard. Init binds a chart control, and SetProperty stores the
 * mode, the series choice and the window. PlanData then fills a TSChartPoints without touching the
 * chart, and ShowData puts it into the control. ShowData reads the stored mode and choice again,
 * so neither may change between the two calls. The text export reads the chart, not the run, so it
 * holds just the points last shown.
 */
#include "library/timeseries/TSChartAdapters.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/charts/ChartsHelper.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/DataControlHelpers.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/GenericUIHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/LocalizationLib.h"
#include "library/results/ResultsText.h"
#include "library/timeseries/TimeSeriesWindow.h"
#include "platform/charts/ChartControl.h"
#include "interfaces/IAppPaths.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>

namespace timeseries {

namespace {

constexpr const char* kSource = "TSChartAdapter";
const QString kCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");

QString Number(double value) { return results::GeneralText(value); }

// The word ERROR becomes the "(ERROR)" ending of a tooltip, which PointIsError looks for. If one
// changes without the other, the exports print the placeholder 0 in place of a failed value.
QString ValueText(double value, bool valid) { return valid ? Number(value) : QStringLiteral("ERROR"); }

// A point drawn for a value that could not be computed says so in its text.
bool PointIsError(const charts::ChartPoint& point) { return point.ToolTip.endsWith(QStringLiteral("(ERROR)")); }

// The tooltip is the sole mark of a failed value, because the point itself then carries a
// placeholder 0. A point with an empty tooltip counts as computed.
QString PointValue(const charts::ChartPoint& point)
{
    return PointIsError(point) ? QStringLiteral("ERROR") : Number(point.Value);
}

// Arguments are whole record numbers that Add stored as doubles, so the cast back drops no
// fraction.
long Record(const charts::ChartPoint& point) { return static_cast<long>(point.Argument); }

// The model point of each record of a series, by record number.
std::map<long, const charts::ChartPoint*> ByRecord(const charts::ChartSeries& series)
{
    // The pointers lead into the series' own points, so the map must be dropped before that series
    // gets new ones. If a record occurs twice, emplace keeps the first point.
    std::map<long, const charts::ChartPoint*> points;
    for (const charts::ChartPoint& point : series.Points())
        points.emplace(Record(point), &point);
    return points;
}

// A record with no model point reads as failed. The testing chart leaves failed model values out
// instead of drawing them, so a missing entry is how such a failure reaches its export.
QString PairedValue(const std::map<long, const charts::ChartPoint*>& model, long record)
{
    auto it = model.find(record);
    return it == model.end() ? QStringLiteral("ERROR") : PointValue(*it->second);
}

// An index outside the flags counts as not computed, so a flag array shorter than the window gives
// failed values, not an exception. Flags other than 1 count as failed too.
bool FlagAt(std::span<const std::int32_t> flags, long index)
{
    return index >= 0 && index < static_cast<long>(flags.size()) && flags[static_cast<std::size_t>(index)] == 1;
}

// Callers ask FlagAt first and come here just for computed values. The exception therefore means
// that the flags reach further than the values, for example a flag of 1 at index 50 with 50
// values.
double ValueAt(std::span<const double> values, long index)
{
    if (index < 0 || index >= static_cast<long>(values.size()))
        throw MrvnError(9, kSource, "Subscript out of range");
    return values[static_cast<std::size_t>(index)];
}

// Starts inverted, with Minimum above Maximum, and stays so until a value is taken. ApplyRanges
// recognises a chart without values by this, so the starting values must keep that order.
struct Range {
    double Minimum = std::numeric_limits<double>::max();
    double Maximum = -std::numeric_limits<double>::max();
    void Take(double value)
    {
        // The running bound stands first in both calls: a NaN compares false, so the bound is
        // returned and the NaN leaves the range as it was.
        Minimum = std::min(Minimum, value);
        Maximum = std::max(Maximum, value);
    }
};

// Serves both the tooltips made on demand and those stored with a point. Only stored ones can say
// ERROR, since the makers below call this without a validity argument.
QString PointText(const char* what, long record, double value, bool valid = true)
{
    return QString::fromLatin1(what) + QStringLiteral(", Point ") + QString::number(record) + QStringLiteral(" (")
           + ValueText(value, valid) + QStringLiteral(")");
}

QString PredictionText(long number, long record, double value, bool valid = true)
{
    return QStringLiteral("Prediction ") + QString::number(number) + QStringLiteral(", Point ")
           + QString::number(record) + QStringLiteral(" (") + ValueText(value, valid) + QStringLiteral(")");
}

// Tooltips made when asked for: "Target, Point 7 (21)", "Model, ...".
charts::ChartSeries::ToolTipMaker PointTexts(const char* what)
{
    // The lambda keeps the bare pointer and runs long after this call returns, so `what` must be a
    // string literal or live as long as the series.
    return [what](int, const charts::ChartPoint& point) { return PointText(what, Record(point), point.Value); };
}

// "Prediction 2, Point 7 (21.5)": numbered from the record `offset`.
charts::ChartSeries::ToolTipMaker PredictionTexts(long offset)
{
    // The offset is the number of the last known record: with 100, record 101 reads as prediction
    // 1 and record 105 as prediction 5.
    return [offset](int, const charts::ChartPoint& point) {
        return PredictionText(Record(point) - offset, Record(point), point.Value);
    };
}

// An empty text leaves the tooltip to the series' maker, which spares a long series one stored
// string per point. A text is passed just where the maker would give the wrong words, as at a
// junction or for a failed value.
void Add(std::vector<charts::ChartPoint>& series, long record, double value, QString text = {})
{
    series.push_back(charts::ChartPoint{static_cast<double>(record), value, std::move(text), QString()});
}

// Tells the share done and asks whether to go on every so many points.
class PlanPace {
public:
    // Keeps references to both functions, so an instance must not outlive the call that received
    // them. Either function may be empty.
    PlanPace(long total, const std::function<void(double)>& progress, const std::function<bool()>& goOn)
        : m_total(total)
        , m_progress(progress)
        , m_goOn(goOn)
    {}
    // Returns false when the caller should stop. Position 0 also passes the modulo test, so a stop
    // is noticed before the first point is planned.
    bool At(long done) const
    {
        constexpr long kEvery = 1L << 14;
        if (done % kEvery != 0)
            return true;
        // The share is the position reached over the total: for 40000 points it is told at 0,
        // 16384 and 32768, that is 0, about 0.41 and about 0.82. The final 1.0 is left to the
        // caller.
        if (m_progress)
            m_progress(m_total > 0 ? static_cast<double>(done) / static_cast<double>(m_total) : 0.0);
        return !m_goOn || m_goOn();
    }

private:
    long m_total;
    const std::function<void(double)>& m_progress;
    const std::function<bool()>& m_goOn;
};

} // namespace

// The targets of the run's training data, read through one handle.
class TSChartAdapterBase::TargetReader {
public:
    explicit TargetReader(const std::shared_ptr<IRun>& run)
    {
        if (!run)
            throw MrvnError(91, kSource, "The chart has no run.");
        m_training = run->GetDataset(IRun::kTraining);
        if (!m_training)
            throw MrvnError(91, kSource, "The run has no training data.");
        // Columns count from 0 and the terminals come first, so the terminal count is itself the
        // index of the target column: with 3 terminals in columns 0 to 2, the target is column 3.
        m_column = m_training->TerminalCount();
        // Null when the training data do not implement the series interface. That is accepted
        // here, since known targets can be read without it; HeldOut throws when it is needed.
        m_series = dynamic_cast<IDataSetSeries*>(m_training.get());
    }
    double Target(long index) const { return m_training->GetItem(m_column, static_cast<int>(index)); }
    // Reads the values that follow the training rows, counted from 0: index 0 is the first record
    // after the known ones. Unlike Target, it checks the index itself, against the window count.
    double HeldOut(long index) const
    {
        if (!m_series)
            throw MrvnError(91, kSource, "The training data hold no series.");
        if (index < 0 || index >= m_series->WindowCount())
            throw MrvnError(9, kSource, "Subscript out of range");
        return m_series->Value(0, static_cast<int>(index));
    }

private:
    // Owns the data set that m_series points into, so the raw pointer stays valid for as long as
    // the reader lives.
    std::shared_ptr<IDataSet> m_training;
    IDataSetSeries* m_series = nullptr;
    int m_column = 0;
};

// --- shared ---------------------------------------------------------------

void TSChartAdapterBase::Init(QObject* chart)
{
    // A null or foreign object fails the cast and ends in the type mismatch, before m_control is
    // changed.
    auto* control = qobject_cast<charts::ChartControl*>(chart);
    if (!control)
        throw MrvnError(13, kSource, "Type mismatch");
    m_control = control;
    charts::ChartModel& content = control->Content();
    // The two parts of the path are joined without a separator, so one of them has to bring it.
    // LoadPalette builds its path the same way.
    foundation::DataControlHelpers::LoadChartContent(content, foundation::FileHelpers::GetAppPaths().AppPath()
                                                                  + QString::fromLatin1(tsstyle::kContent));
    // The rest of the code addresses series by fixed index, so a chart file with fewer than kCount
    // series is filled up before the first such access.
    while (content.SeriesCount() < tsseries::kCount)
        content.AddSeries();
    content.Series(DashedSeries()).DashPattern = {kDash, kGap};
    content.SetToolTipsEnabled(true);
}

// The gate for methods that cannot work without a chart: they fail here with error 91 if Init has
// not run. Copying an image and the print preview do nothing instead.
charts::ChartModel& TSChartAdapterBase::Content() const
{
    if (!m_control)
        throw MrvnError(91, kSource, "The chart is not bound.");
    return m_control->Content();
}

QVariant TSChartAdapterBase::GetProperty(const QString&) { return {}; }

void TSChartAdapterBase::Clear() { chartsui::ChartsHelper::ClearChart(Content()); }

void TSChartAdapterBase::CopyData(std::int32_t kind)
{
    // An empty text means there is nothing to export for this kind, and the clipboard then keeps
    // what it held.
    const QString text = GetChartDataAsString(kind);
    if (!text.isEmpty())
        foundation::ClipBoardHelpers::CopyText(text);
}

void TSChartAdapterBase::CopyImage(QObject*, std::int32_t)
{
    if (m_control)
        m_control->CopyImage();
}

void TSChartAdapterBase::PrintPreview()
{
    if (m_control)
        m_control->PrintPreview();
}

void TSChartAdapterBase::PrintChart(QPrinter* printer)
{
    if (!m_control)
        throw MrvnError(91, kSource, "The chart is not bound.");
    m_control->Synchronise();
    // A failed print is reported just when the caller supplied a printer; with a null printer the
    // false result is dropped.
    if (!m_control->PrintChart(printer) && printer)
        throw MrvnError(482, kSource, "Printer error");
}

void TSChartAdapterBase::LoadPalette(const char* name)
{
    foundation::GenericUIHelpers::LoadChartPalette(Content(), foundation::FileHelpers::GetAppPaths().AppPath()
                                                                  + QString::fromLatin1(name));
}

void TSChartAdapterBase::ApplyRanges(double minimum, double maximum, bool xOption)
{
    charts::ChartModel& content = Content();
    // Comes before the early return below, so the X option is applied even to a chart without
    // values.
    chartsui::ChartsHelper::SetAxisXRangeOption(content, xOption);
    // No value drawn: the axis finds its own range.
    if (minimum > maximum) {
        content.Diagram().Y.Range.Automatic = true;
        return;
    }
    // The margin stays 0 when there is no configuration or the setting is absent. The setting is
    // converted by the localisation helper, as it may be held as text.
    IConfiguration* configuration = foundation::LibraryServices::Configuration();
    double margin = 0;
    if (configuration && configuration->AppSettings().Contains(QLatin1String(tsstyle::kMarginSetting))) {
        QVariant text = configuration->AppSettings().Item(QLatin1String(tsstyle::kMarginSetting));
        margin = foundation::LocalizationLib::VariantToDouble(text);
    }
    chartsui::ChartsHelper::SetAxisYRange(content, minimum, maximum, margin);
}

// Moves the points and tooltip makers out of its argument, so a plan can be shown once. Series not
// marked Replaced keep the points they had; a marked series with no planned points is emptied.
void TSChartAdapterBase::ShowPoints(TSChartPoints& points)
{
    charts::ChartModel& content = Content();
    for (int i = 0; i < tsseries::kCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (!points.Replaced[at])
            continue;
        charts::ChartSeries& series = content.Series(i);
        series.SetToolTipMaker(std::move(points.ToolTips[at]));
        series.SetPoints(std::move(points.Series[at]));
    }
    // Title(0) is addressed next, and the loaded chart content may hold no title at all.
    if (content.TitleCount() == 0)
        content.AddTitle();
    content.Title(0).Text = points.Title;
    ApplyRanges(points.Minimum, points.Maximum, points.XOption);
}

// The row count of the training data doubles as the number of the last known record, because
// records are counted from 1.
long TSChartAdapterBase::KnownRecords() const
{
    if (!m_run)
        throw MrvnError(91, kSource, "The chart has no run.");
    auto training = m_run->GetDataset(IRun::kTraining);
    if (!training)
        throw MrvnError(91, kSource, "The run has no training data.");
    return training->Rows();
}

// --- testing chart ---------------------------------------------------------

void TSTestingChartAdapter::SetProperty(const QString& name, const QVariant& value)
{
    // These values are just stored and take effect at the next plan, so they can be set before a
    // chart is bound. StartAt is a record number counted from 1 here, while the prediction chart
    // takes an index counted from 0.
    if (name == QLatin1String("Mode"))
        m_mode = value.toLongLong();
    if (name == QLatin1String("TestingSamples"))
        m_testingSamples = value.toLongLong();
    if (name == QLatin1String("Which"))
        m_which = value.toLongLong();
    if (name == QLatin1String("StartAt"))
        m_startAt = value.toLongLong();
    if (name == QLatin1String("MaxChartPoints"))
        m_maxChartPoints = value.toLongLong();
    // The properties below act on the control at once and are not remembered: set before Init,
    // they are lost.
    if (!m_control)
        return;
    charts::ChartModel& content = m_control->Content();
    const bool flag = value.toBool();
    if (name == QLatin1String("ShowGridlines"))
        m_control->SetGridlinesVisible(flag);
    if (name == QLatin1String("ShowLabels")) {
        for (int series : {tsseries::kModel, tsseries::kTarget, tsseries::kModelAfter, tsseries::kTargetAfter})
            content.Series(series).LabelsVisible = flag;
    }
    if (name == QLatin1String("ShowLegend"))
        content.SetLegendVisible(flag);
    if (name == QLatin1String("ShowMarkers")) {
        for (int series : {tsseries::kModel, tsseries::kTarget, tsseries::kModelAfter, tsseries::kTargetAfter})
            content.Series(series).MarkersVisible = flag;
    }
    if (name == QLatin1String("ShowAxesTitles")) {
        content.Diagram().X.TitleVisible = flag;
        content.Diagram().Y.TitleVisible = flag;
        m_control->SetAxisTitlesVisible(flag);
    }
    if (name == QLatin1String("ResetZoom"))
        chartsui::ChartsHelper::ResetZoom(content);
}

// Plans and shows in one step. The two unnamed spans are not used, since the targets are read from
// the run and not from the caller.
void TSTestingChartAdapter::SetData3(std::int32_t count, std::span<const double> model, std::span<const double>,
                                     std::span<const std::int32_t>, std::span<const std::int32_t> valid)
{
    TSChartPoints points;
    PlanData(count, model, valid, points);
    ShowData(std::move(points));
}

bool TSTestingChartAdapter::PlanData(std::int32_t count, std::span<const double> values,
                                     std::span<const std::int32_t> flags, TSChartPoints& points,
                                     const std::function<void(double)>& progress,
                                     const std::function<bool()>& goOn) const
{
    // Starts from an empty plan, so nothing of an earlier one is left. With an unknown mode Drawn
    // stays as constructed and the call still returns true.
    points = TSChartPoints();
    switch (m_mode) {
    case tsentry::kAll: return Plan(count, values, flags, false, points, progress, goOn);
    // The training entry hands Plan a smaller count: 120 records with 20 testing samples give 120
    // - 21 = 99. The other two entries pass the count unchanged.
    case tsentry::kTraining: return Plan(count - (m_testingSamples + 1), values, flags, false, points, progress, goOn);
    case tsentry::kTesting: return Plan(count, values, flags, true, points, progress, goOn);
    default: return true;
    }
}

// Sets names, palette and visibility before the points, and does so even for a plan that is not
// Drawn; such a plan leaves the points, title and ranges alone.
void TSTestingChartAdapter::ShowData(TSChartPoints points)
{
    charts::ChartModel& content = Content();
    if (m_mode == tsentry::kAll || m_mode == tsentry::kTraining || m_mode == tsentry::kTesting) {
        // The prediction chart draws into the same control with its own looks.
        content.Series(tsseries::kModelAfter).Name = QStringLiteral("Model (Testing)");
        content.Series(tsseries::kModelAfter).DashPattern.clear();
        content.Series(tsseries::kTargetAfter).Name = QStringLiteral("Target (Testing)");
        content.Series(tsseries::kTargetAfter).DashPattern = {kDash, kGap};
    }
    // The choice of series governs the all and training views. The testing view shows both testing
    // series whatever the choice; a series not wanted there simply has no points.
    const bool targets = m_which == tswhich::kBoth || m_which == tswhich::kTarget;
    const bool models = m_which == tswhich::kBoth || m_which == tswhich::kModel;
    switch (m_mode) {
    case tsentry::kAll:
        LoadPalette(m_which == tswhich::kModel    ? tsstyle::kModelPalette
                    : m_which == tswhich::kTarget ? tsstyle::kTargetPalette
                                                  : tsstyle::kTestingAllPalette);
        content.Series(tsseries::kTarget).Visible = targets;
        content.Series(tsseries::kTargetAfter).Visible = targets;
        content.Series(tsseries::kModel).Visible = models;
        content.Series(tsseries::kModelAfter).Visible = models;
        break;
    case tsentry::kTraining:
        LoadPalette(m_which == tswhich::kModel ? tsstyle::kModelPalette : tsstyle::kTestingAllPalette);
        content.Series(tsseries::kTarget).Visible = targets;
        content.Series(tsseries::kTargetAfter).Visible = false;
        content.Series(tsseries::kModel).Visible = models;
        content.Series(tsseries::kModelAfter).Visible = false;
        break;
    case tsentry::kTesting:
        LoadPalette(tsstyle::kTestingPalette);
        content.Series(tsseries::kTarget).Visible = false;
        content.Series(tsseries::kTargetAfter).Visible = true;
        content.Series(tsseries::kModel).Visible = false;
        content.Series(tsseries::kModelAfter).Visible = true;
        break;
    default: break;
    }
    if (!points.Drawn)
        return;
    if (m_mode != tsentry::kTesting)
        content.Series(tsseries::kTargetAfter).DashPattern = {kDash, kGap};
    ShowPoints(points);
}

// Walks the window record by record and splits it at the junction, the last known record. A false
// return means goOn stopped the work: Drawn is already set and the series are half filled, so the
// caller must discard the plan.
bool TSTestingChartAdapter::Plan(long count, std::span<const double> values, std::span<const std::int32_t> flags,
                                 bool testingView, TSChartPoints& points, const std::function<void(double)>& progress,
                                 const std::function<bool()>& goOn) const
{
    const long known = KnownRecords();
    const TargetReader read(m_run);
    const long valueCount = static_cast<long>(values.size());
    // Records count from 1 here, hence the p - 1 in the array accesses below. A start of 0 or less
    // becomes 1.
    const long first = std::max(1L, m_startAt);
    const long last = TimeSeriesWindow::TestingChartLast(count, m_maxChartPoints, first, valueCount);
    // s: the first record past the known ones inside the window (0: none).
    const long s = last > known ? std::max(first, known + 1) : 0;

    points.Drawn = true;
    // Marks all series, including those that get no points in this view, so that points of an
    // earlier drawing are cleared.
    points.Replaced.fill(true);
    std::vector<charts::ChartPoint>& target = points.Series[tsseries::kTarget];
    std::vector<charts::ChartPoint>& model = points.Series[tsseries::kModel];
    std::vector<charts::ChartPoint>& modelAfter = points.Series[tsseries::kModelAfter];
    std::vector<charts::ChartPoint>& targetAfter = points.Series[tsseries::kTargetAfter];
    points.ToolTips[tsseries::kTarget] = PointTexts("Target");
    points.ToolTips[tsseries::kTargetAfter] = PointTexts("Target");
    points.ToolTips[tsseries::kModel] = PointTexts("Model");
    points.ToolTips[tsseries::kModelAfter] = PredictionTexts(known);
    const bool showTargets = m_which != tswhich::kModel;
    const bool showModel = m_which != tswhich::kTarget;
    const long span = std::max(0L, last - first + 1);
    // For 95 to 110 with 100 known records this gives 101 - 95 = 6 points up to the junction and
    // 110 - 101 + 2 = 11 from it on. The extra one is the junction, which belongs to both parts.
    const long before = s == 0 ? span : std::clamp(s - first, 0L, span);
    const long after = s == 0 ? 0 : std::min(span, last - s + 2);
    if (showTargets)
        (testingView ? targetAfter : target).reserve(static_cast<std::size_t>(testingView ? span : before));
    if (showModel)
        (testingView ? modelAfter : model).reserve(static_cast<std::size_t>(testingView ? span : before));
    if (!testingView && showTargets)
        targetAfter.reserve(static_cast<std::size_t>(after));
    if (!testingView && showModel)
        modelAfter.reserve(static_cast<std::size_t>(after));
    PlanPace pace(span, progress, goOn);
    Range range;
    for (long p = first; p <= last; ++p) {
        if (!pace.At(p - first))
            return false;
        // Record 100 of 100 known ones is training row 99, and record 101 is held-out value 0.
        // Targets are read even when they are not shown, so a window running past the held-out
        // values throws in any case.
        const double y = p <= known ? read.Target(p - 1) : read.HeldOut(p - known - 1);
        const bool valid = FlagAt(flags, p - 1);
        const double v = valid ? ValueAt(values, p - 1) : 0;
        const bool beforeJunction = s == 0 || p < s - 1;
        const bool junction = s != 0 && p == s - 1;
        if (!testingView) {
            // The junction goes into both target series. Without this shared point the line would
            // break between the last known record and the first testing record.
            if (showTargets) {
                if (beforeJunction || junction)
                    Add(target, p, y);
                if (!beforeJunction)
                    Add(targetAfter, p, y);
            }
            // A failed value gets no point, and so it neither draws a false 0 nor enters the
            // range.
            if (valid && showModel) {
                if (beforeJunction || junction)
                    Add(model, p, v);
                // The junction carries its own text, because the maker of this series would call
                // it "Prediction 0" although it is a model value of a known record.
                if (junction)
                    Add(modelAfter, p, v, PointText("Model", p, v));
                else if (!beforeJunction)
                    Add(modelAfter, p, v);
            }
        } else {
            // With s set, the testing view begins at the junction; with s at 0 no testing record
            // lies in the window and all its records are taken.
            if (showTargets && (s == 0 || p >= s - 1))
                Add(targetAfter, p, y);
            if (valid && showModel) {
                if (junction)
                    Add(modelAfter, p, v, PredictionText(0, p, v));
                else if (s == 0 || p >= s)
                    Add(modelAfter, p, v);
            }
        }
        // Values count towards the axis range just for the series chosen, so choosing the model
        // alone fits the axis to the model.
        if (valid && showModel)
            range.Take(v);
        if (showTargets)
            range.Take(y);
    }
    points.Title = QStringLiteral("Records ") + QString::number(first) + QStringLiteral(" to ") + QString::number(last);
    points.Minimum = range.Minimum;
    points.Maximum = range.Maximum;
    points.XOption = testingView;
    return true;
}

// Builds the text from the points in the chart. In the testing view the two training series are
// empty, so a request for the training part returns an empty text there.
QString TSTestingChartAdapter::GetChartDataAsString(std::int32_t kind)
{
    if (kind == tsentry::kTesting)
        kind = tsentry::kPrediction; // the third entry of the list
    if (kind < 0 || kind > 2 || m_which < tswhich::kBoth || m_which > tswhich::kModel)
        return {};
    const charts::ChartModel& content = Content();
    const long known = KnownRecords();
    const charts::ChartSeries& target = content.Series(tsseries::kTarget);
    const charts::ChartSeries& model = content.Series(tsseries::kModel);
    const charts::ChartSeries& modelAfter = content.Series(tsseries::kModelAfter);
    const charts::ChartSeries& targetAfter = content.Series(tsseries::kTargetAfter);

    // Rows of one part: with both series the targets set the records and the
    // model value of the same record stands beside each ("ERROR" where the
    // model could not be computed).
    auto rows = [&](const charts::ChartSeries& first, const charts::ChartSeries* second, bool afterJunctionOnly) {
        QStringList lines;
        const auto paired = second ? ByRecord(*second) : std::map<long, const charts::ChartPoint*>();
        for (const charts::ChartPoint& point : first.Points()) {
            // A record number up to `known` is the junction, the one known record that the testing
            // series can hold beside a later record. It is left out when the training rows already
            // listed it.
            if (afterJunctionOnly && Record(point) <= known)
                continue;
            QString line = QString::number(Record(point)) + kTab + PointValue(point);
            if (second)
                line += kTab + PairedValue(paired, Record(point));
            lines << line;
        }
        return lines;
    };
    // Takes the single column's name from m_which, so it must agree with the series picked for the
    // rows just below.
    auto header = [&](bool both) {
        return QStringLiteral("Record ID") + kTab
               + (both                          ? QStringLiteral("Target\tModel")
                  : m_which == tswhich::kTarget ? QStringLiteral("Target")
                                                : QStringLiteral("Model"));
    };
    const bool both = m_which == tswhich::kBoth;
    const charts::ChartSeries& trainingFirst = m_which == tswhich::kModel ? model : target;
    const charts::ChartSeries& testingFirst = m_which == tswhich::kModel ? modelAfter : targetAfter;

    QString trainingBlock;
    QString testingBlock;
    if (kind == tsentry::kAll || kind == tsentry::kTraining) {
        const QStringList lines = rows(trainingFirst, both ? &model : nullptr, false);
        if (!lines.isEmpty()) {
            // The block ends with an empty line, which separates it from the testing block. The
            // part heading appears just in the export of everything, and a part without rows adds
            // no heading at all.
            trainingBlock = (kind == tsentry::kAll ? QStringLiteral("Training:") + kCrLf : QString()) + header(both)
                            + kCrLf + lines.join(kCrLf) + kCrLf + kCrLf;
        }
    }
    if (kind == tsentry::kAll || kind == tsentry::kPrediction) {
        // With both series the junction ends the training rows of the All
        // export; alone, each part shows it.
        const bool skipJunction = both && kind == tsentry::kAll;
        const QStringList lines = rows(testingFirst, both ? &modelAfter : nullptr, skipJunction);
        if (!lines.isEmpty()) {
            testingBlock = (kind == tsentry::kAll ? QStringLiteral("Testing:") + kCrLf : QString()) + header(both)
                           + kCrLf + lines.join(kCrLf);
        }
    }
    return trainingBlock + testingBlock;
}

// --- prediction chart --------------------------------------------------------

void TSPredictionChartAdapter::Init(QObject* chart)
{
    // Has to come first: it loads the chart content and makes sure the series exist, and the lines
    // below then adjust those series by index.
    TSChartAdapterBase::Init(chart);
    charts::ChartModel& content = Content();
    content.Series(tsseries::kModelAfter).Name = QStringLiteral("Prediction");
    content.Series(tsseries::kTargetAfter).DashPattern.clear();
    content.Series(tsseries::kTargetAfter).Visible = false;
}

// Stores the values and never touches the control, so the order of these calls does not matter as
// long as they precede the plan.
void TSPredictionChartAdapter::SetProperty(const QString& name, const QVariant& value)
{
    if (name == QLatin1String("Mode"))
        m_mode = value.toLongLong();
    if (name == QLatin1String("Which"))
        m_which = value.toLongLong();
    if (name == QLatin1String("Predictions"))
        m_predictions = value.toLongLong();
    if (name == QLatin1String("StartAt"))
        m_startAt = value.toLongLong();
    if (name == QLatin1String("EndAt"))
        m_endAt = value.toLongLong();
    if (name == QLatin1String("PredictionsStartIndex"))
        m_predictionsStart = value.toLongLong();
    if (name == QLatin1String("MaxChartPoints"))
        m_maxChartPoints = value.toLongLong();
}

void TSPredictionChartAdapter::SetData3(std::int32_t count, std::span<const double> model, std::span<const double>,
                                        std::span<const std::int32_t>, std::span<const std::int32_t> valid)
{
    TSChartPoints points;
    PlanData(count, model, valid, points);
    ShowData(std::move(points));
}

// The count is ignored: the window runs from StartAt to EndAt, both indexes counted from 0, with
// EndAt included.
bool TSPredictionChartAdapter::PlanData(std::int32_t, std::span<const double> values,
                                        std::span<const std::int32_t> flags, TSChartPoints& points,
                                        const std::function<void(double)>& progress,
                                        const std::function<bool()>& goOn) const
{
    points = TSChartPoints();
    switch (m_mode) {
    case tsentry::kAll:
    case tsentry::kTraining: return PlanSeries(values, flags, points, progress, goOn);
    case tsentry::kPrediction: return PlanPredictionSeries(values, flags, points, progress, goOn);
    default: return true;
    }
}

void TSPredictionChartAdapter::ShowData(TSChartPoints points)
{
    charts::ChartModel& content = Content();
    if (m_mode >= tsentry::kAll && m_mode <= tsentry::kPrediction) {
        content.Series(tsseries::kModelAfter).Name = QStringLiteral("Prediction");
        content.Series(tsseries::kModelAfter).DashPattern = {kDash, kGap};
        content.Series(tsseries::kTargetAfter).DashPattern.clear();
    }
    const bool targets = m_which == tswhich::kBoth || m_which == tswhich::kTarget;
    const bool models = m_which == tswhich::kBoth || m_which == tswhich::kModel;
    // Target-after stays hidden in these views, as this chart has no known targets beyond the
    // start of the predictions. For the training entry the prediction series is hidden too, though
    // the plan may hold points for it.
    switch (m_mode) {
    case tsentry::kAll:
    case tsentry::kTraining:
        LoadPalette(m_which == tswhich::kModel ? tsstyle::kModelPalette : tsstyle::kPredictionAllPalette);
        content.Series(tsseries::kTarget).Visible = targets;
        content.Series(tsseries::kModel).Visible = models;
        content.Series(tsseries::kModelAfter).Visible = m_mode == tsentry::kAll && models;
        content.Series(tsseries::kTargetAfter).Visible = false;
        break;
    case tsentry::kPrediction:
        LoadPalette(tsstyle::kPredictionPalette);
        content.Series(tsseries::kModelAfter).Visible = true;
        content.Series(tsseries::kTargetAfter).Visible = false;
        content.Series(tsseries::kTarget).Visible = false;
        content.Series(tsseries::kModel).Visible = false;
        break;
    default: break;
    }
    if (points.Drawn)
        ShowPoints(points);
}

// Plans known records and predictions in one pass over the indexes of the window; index i is
// record i + 1. As in the testing chart, a false return leaves a partial plan that must not be
// shown.
bool TSPredictionChartAdapter::PlanSeries(std::span<const double> values, std::span<const std::int32_t> flags,
                                          TSChartPoints& points, const std::function<void(double)>& progress,
                                          const std::function<bool()>& goOn) const
{
    // The index of the first prediction, which equals the number of known records. It comes from
    // the property and is not checked against the training data.
    const long p = m_predictionsStart;
    const long first = std::max(0L, m_startAt);
    const TargetReader read(m_run);
    points.Drawn = true;
    // Marks the series numbered below kTargetAfter. That one keeps its old points, and ShowData
    // hides it.
    for (int i = 0; i < tsseries::kTargetAfter; ++i)
        points.Replaced[static_cast<std::size_t>(i)] = true;
    std::vector<charts::ChartPoint>& target = points.Series[tsseries::kTarget];
    std::vector<charts::ChartPoint>& model = points.Series[tsseries::kModel];
    std::vector<charts::ChartPoint>& predictions = points.Series[tsseries::kModelAfter];
    points.ToolTips[tsseries::kTarget] = PointTexts("Target");
    points.ToolTips[tsseries::kModel] = PointTexts("Model");
    points.ToolTips[tsseries::kModelAfter] = PredictionTexts(p);
    // The known records inside the window, and only those: a window of a
    // long series reads a few hundred.
    const long lastKnown = std::min(m_endAt, p - 1);
    // With p = 100 and a window of indexes 90 to 109, this is 99 - 90 + 1 = 10 known records.
    const auto knownCount = static_cast<std::size_t>(std::max(0L, lastKnown - first + 1));
    if (m_which != tswhich::kModel)
        target.reserve(knownCount);
    if (m_which != tswhich::kTarget) {
        model.reserve(knownCount);
        // One place per prediction in the window and one for the junction: 109 - 100 + 2 = 11 for
        // the same window.
        predictions.reserve(static_cast<std::size_t>(std::max(0L, m_endAt - std::max(first, p) + 2)));
    }
    PlanPace pace(std::max(0L, m_endAt - first + 1), progress, goOn);
    Range range;
    bool junctionDone = false;
    for (long i = first; i <= m_endAt; ++i) {
        if (!pace.At(i - first))
            return false;
        const long n = i + 1;
        const bool valid = FlagAt(flags, i);
        const double v = valid ? ValueAt(values, i) : 0;
        if (i < p) {
            const double y = read.Target(i);
            if (m_which != tswhich::kModel)
                Add(target, n, y);
            if (valid && m_which != tswhich::kTarget)
                Add(model, n, v);
            // Neither range step in this loop asks which series is chosen, so the Y axis stays the
            // same when the user switches between target, model and both.
            range.Take(y);
        } else if (m_which != tswhich::kTarget) {
            // The first prediction index reached also adds the value before it, so that the dashed
            // line starts at the model line. With p = 100, index 100 adds record 100 from value 99
            // and then record 101.
            if (!junctionDone) {
                junctionDone = true;
                if (m_mode != tsentry::kTraining && i >= 2) {
                    // Unlike other failed values in this method, a failed junction is still drawn,
                    // at 0 and with ERROR in its text. It does not count towards the range.
                    const bool before = FlagAt(flags, i - 1);
                    const double b = before ? ValueAt(values, i - 1) : 0;
                    Add(predictions, i, b, PointText("Model", i, b, before));
                }
            }
            if (valid)
                Add(predictions, n, v);
        }
        if (valid)
            range.Take(v);
    }
    // The title ends at the last prediction when predictions are shown, else at the last known
    // record: with p = 100 and an end index of 109, that is 110 or 100.
    const long lastShown = m_mode == tsentry::kAll && m_which != tswhich::kTarget ? m_endAt + 1 : p;
    points.Title = QStringLiteral("Records ") + QString::number(m_startAt + 1) + QStringLiteral(" to ")
                   + QString::number(lastShown);
    points.Minimum = range.Minimum;
    points.Maximum = range.Maximum;
    points.XOption = false;
    return true;
}

// Plans the predictions alone, preceded by the last known record as prediction 0. Target and model
// are marked as replaced but get no points, which empties them.
bool TSPredictionChartAdapter::PlanPredictionSeries(std::span<const double> values,
                                                    std::span<const std::int32_t> flags, TSChartPoints& points,
                                                    const std::function<void(double)>& progress,
                                                    const std::function<bool()>& goOn) const
{
    const long p = m_predictionsStart;
    points.Drawn = true;
    for (int i = 0; i < tsseries::kTargetAfter; ++i)
        points.Replaced[static_cast<std::size_t>(i)] = true;
    std::vector<charts::ChartPoint>& predictions = points.Series[tsseries::kModelAfter];
    points.ToolTips[tsseries::kModelAfter] = PredictionTexts(p);
    const long first = std::max(0L, m_startAt);
    // Counts from index p - 1, the last known record: with p = 100 and an end index of 109 there
    // are 109 - 99 + 1 = 11 points.
    predictions.reserve(static_cast<std::size_t>(std::max(0L, m_endAt - std::max(first, p - 1) + 1)));
    PlanPace pace(std::max(0L, m_endAt - first + 1), progress, goOn);
    Range range;
    for (long i = first; i <= m_endAt; ++i) {
        if (!pace.At(i - first))
            return false;
        const long n = i + 1;
        const bool valid = FlagAt(flags, i);
        const double v = valid ? ValueAt(values, i) : 0;
        // A value that could not be computed says so in its own text.
        if (i >= p - 1)
            Add(predictions, n, v, valid ? QString() : PredictionText(i == p - 1 ? 0 : n - p, n, v, false));
        // The placeholder 0 of a failed value is kept out of the range, so it cannot stretch the
        // axis.
        if (valid)
            range.Take(v);
    }
    points.Title =
        QStringLiteral("Records ") + QString::number(p) + QStringLiteral(" to ") + QString::number(m_endAt + 1);
    points.Minimum = range.Minimum;
    points.Maximum = range.Maximum;
    points.XOption = true;
    return true;
}

// Unlike the testing chart's export, a valid request always yields its headings, even with no
// points under them, so copying then replaces the clipboard.
QString TSPredictionChartAdapter::GetChartDataAsString(std::int32_t kind)
{
    if (kind < 0 || kind > 2)
        return {};
    const charts::ChartModel& content = Content();
    const charts::ChartSeries& target = content.Series(tsseries::kTarget);
    const charts::ChartSeries& model = content.Series(tsseries::kModel);
    const charts::ChartSeries& predictions = content.Series(tsseries::kModelAfter);
    const long p = m_predictionsStart;

    // Known rows are counted from 1 in point order.
    auto knownRows = [&](const charts::ChartSeries& first, const charts::ChartSeries* second) {
        QStringList lines;
        const auto paired = second ? ByRecord(*second) : std::map<long, const charts::ChartPoint*>();
        long k = 0;
        for (const charts::ChartPoint& point : first.Points()) {
            QString line = QString::number(++k) + kTab + PointValue(point);
            if (second)
                line += kTab + PairedValue(paired, Record(point));
            lines << line;
        }
        return lines.join(kCrLf);
    };
    // Prediction rows are numbered by the prediction (0: the last known value).
    auto predictionRows = [&](bool withJunction) {
        QStringList lines;
        for (const charts::ChartPoint& point : predictions.Points()) {
            // Record p gives 0 and record p + 1 gives prediction 1. The junction is left out of
            // the combined export, where the known rows already end with that record, and kept
            // when the predictions stand alone.
            const long number = Record(point) - p;
            if (number < 0 || (number == 0 && !withJunction))
                continue;
            lines << QString::number(number) + kTab + PointValue(point);
        }
        return lines.join(kCrLf);
    };
    const QString predictionsBlock =
        QStringLiteral("Predictions:") + kCrLf + QStringLiteral("ID\tModel") + kCrLf + predictionRows(false);

    // Answered before the choice of series is looked at, so the predictions are exported even when
    // the chart shows targets alone.
    if (kind == tsentry::kPrediction)
        return QStringLiteral("Prediction ID\tModel") + kCrLf + predictionRows(true);
    switch (m_which) {
    case tswhich::kBoth:
        if (kind == tsentry::kAll)
            return QStringLiteral("Training:") + kCrLf + QStringLiteral("Record ID\tTarget\tModel") + kCrLf
                   + knownRows(target, &model) + kCrLf + kCrLf + predictionsBlock;
        return QStringLiteral("Record ID\tTarget\tModel") + kCrLf + knownRows(target, &model);
    // Targets have no prediction part, so the entries for everything and for training give the
    // same text.
    case tswhich::kTarget:
        return QStringLiteral("Record ID\tTarget") + kCrLf + knownRows(target, nullptr) + kCrLf + kCrLf;
    case tswhich::kModel:
        if (kind == tsentry::kAll)
            return QStringLiteral("Training:") + kCrLf + QStringLiteral("Record ID\tModel") + kCrLf
                   + knownRows(model, nullptr) + kCrLf + kCrLf + predictionsBlock;
        return QStringLiteral("Record ID\tModel") + kCrLf + knownRows(model, nullptr);
    default: return {};
    }
}

} // namespace timeseries
