/*
 * Decides which charts a run's category offers, which control and menu each one gets, and builds
 * the points, tapestry codes and copied text from the result records. The category and the chart
 * kind steer everything: ControlFor picks the control, and PlanFor builds on that choice to set
 * template and options, which OptionProperties turns into named properties per control. PageAt
 * turns a scroll position into a range of record indexes, and the fit, scatter, tapestry and text
 * builders read that range from the same span of records, so page and records must belong
 * together. No state is kept here between calls.
 */
#include "library/results/ResultsCharts.h"

#include "interfaces/ProblemCategory.h"
#include "library/results/ResultsText.h"

#include <algorithm>

namespace results::ResultsCharts {

namespace {

namespace k = chartkind;

// The categories whose records are split into a positive and a negative class by their target.
// Logic synthesis is not among them: it has its own branches wherever it differs.
bool TwoClass(long category)
{
    return category == categories::kClassification || category == categories::kLogisticRegression;
}

bool RegressionLike(long category)
{
    return category == categories::kFunctionFinding || category == categories::kTimeSeries;
}

} // namespace

// The order of the items matters: DefaultListIndex and DisplayKindOf refer to them by position, so
// inserting or moving an item means adjusting both. A category that is neither regression-like nor
// logic synthesis gets the last list.
std::vector<ChartKindItem> ChartList(long category)
{
    const auto item = [](const char* caption, long code) { return ChartKindItem{QLatin1String(caption), code}; };
    if (RegressionLike(category))
        return {item("Curve Fitting", k::kCurveFitting),
                item("Target Sorted Fitting", k::kTargetSorted),
                item("Model Sorted Fitting", k::kModelSorted),
                item("Stacked Distributions", k::kStacked),
                item("Scatter Plot", k::kScatter),
                item("Residuals Plot", k::kResiduals)};
    if (category == categories::kLogicSynthesis)
        return {item("Target/Model", k::kTargetModel),
                item("Target Sorted Fitting", k::kTargetSorted),
                item("Model Sorted Fitting", k::kModelSorted),
                item("Binomial Fit by Target", k::kBinomialByTarget),
                item("Binomial Fit by Model", k::kBinomialByModel),
                item("CL Scatter Plot", k::kClScatter),
                item("Classification Tapestry", k::kTapestry)};
    return {item("Binomial Fit by Target", k::kBinomialByTarget),
            item("Binomial Fit by Model", k::kBinomialByModel),
            item("Binomial Fit by T & M", k::kBinomialByBoth),
            item("ROC Curve", k::kRoc),
            item("CL Scatter Plot", k::kClScatter),
            item("Classification Tapestry", k::kTapestry)};
}

// Positions in the lists of ChartList: 0 is "Curve Fitting" for the regression-like categories, 6
// is "Classification Tapestry" for logic synthesis and 1 is "Binomial Fit by Model" for the rest.
int DefaultListIndex(long category)
{
    if (RegressionLike(category))
        return 0;
    return category == categories::kLogicSynthesis ? 6 : 1;
}

long DisplayKindOf(long category, int listIndex, long code)
{
    // Only function finding swaps its first item's code for the unsorted mode. A time series keeps
    // the item's own code, although it shares the same list.
    if (category == categories::kFunctionFinding && listIndex == 0)
        return sortmode::kUnsorted;
    return code;
}

ResultsChartControl ControlFor(long category, long kind)
{
    // The regression-like categories are settled here, so a tapestry, ROC or class scatter kind
    // left over from another category falls back to the fit chart instead of reaching the second
    // switch.
    if (RegressionLike(category)) {
        switch (kind) {
        case k::kScatter: return ResultsChartControl::Scatter;
        case k::kResiduals: return ResultsChartControl::Residual;
        case k::kStacked: return ResultsChartControl::Stacked;
        default: return ResultsChartControl::CurveFitting;
        }
    }
    switch (kind) {
    case k::kTapestry: return ResultsChartControl::Tapestry;
    case k::kRoc:
        // Logic synthesis has no ROC item in its list, so that kind, should it still be selected
        // when the category is logic synthesis, shows the fit chart.
        return category == categories::kLogicSynthesis ? ResultsChartControl::CurveFitting : ResultsChartControl::Roc;
    case k::kClScatter: return ResultsChartControl::ClScatter;
    default: return ResultsChartControl::CurveFitting;
    }
}

// True for the kinds drawn as target and model series, where one can be shown without the other. A
// kind not named here counts as such, so a new chart without that choice must be added to the
// false cases.
bool SeriesChoiceApplies(long kind)
{
    switch (kind) {
    case k::kTapestry:
    case k::kRoc:
    case k::kScatter:
    case k::kResiduals:
    case k::kClScatter:
    case k::kStacked: return false;
    default: return true;
    }
}

// Position counts from 1, First and Last from 0, both inclusive. With 250 records and pages of
// 100, position 101 gives 100 to 199 and position 201 gives 200 to 249. A position outside the
// records is pulled to the nearest one: 300 gives 249 to 249. Without records or a page size the
// default Page is returned.
Page PageAt(long position, long pageSize, long records)
{
    Page page;
    if (records <= 0 || pageSize <= 0)
        return page;
    page.First = std::clamp<long>(position - 1, 0, records - 1);
    page.Last = std::min(page.First + pageSize - 1, records - 1);
    return page;
}

ScrollRange ScrollRangeFor(long records, long pageSize)
{
    ScrollRange range;
    // The last position that still fills a page: 250 records in pages of 100 give 151, which
    // PageAt turns into 149 + 1 = 150 to 249. A page size below 1 counts as 1, and the maximum
    // never drops below 1.
    range.Maximum = std::max<long>(1, records - std::max<long>(pageSize, 1) + 1);
    // A tenth of the range by whole division, so 151 gives 15; ranges up to 100 take a fixed 10,
    // which keeps the step from shrinking to nothing on short ones.
    range.LargeChange = range.Maximum <= 100 ? 10 : range.Maximum / 10;
    return range;
}

bool ScrollBarVisible(bool tableShown, bool rocShown, long records, long pageSize)
{
    return !tableShown && !rocShown && pageSize > 0 && records > pageSize;
}

Navigation NavigationFor(bool chartMode, int selected, int count)
{
    if (!chartMode)
        return {};
    // The first flag tells whether an item lies before the selected one, the second whether one
    // lies after it. With 3 items, index 2 gives true and false; an index of -1, nothing selected,
    // gives false for both.
    return {selected > 0, selected >= 0 && selected < count - 1};
}

// Starts from what the category allows and then lets the kind override it, so the order of the
// steps counts: later assignments to the same flag win.
ChartMenuState ChartMenuFor(long kind, long category)
{
    ChartMenuState s;
    const bool logic = category == categories::kLogicSynthesis;
    // The cut-off point and labels belong to the two-class charts.
    s.ShowCutoffPoint = TwoClass(category);
    s.CutoffSeparators = TwoClass(category);
    s.ShowLabels = !logic;
    // These charts have no cut-off point even in a two-class category, so this must follow the
    // assignment made from the category above.
    if (kind == k::kScatter || kind == k::kResiduals || kind == k::kStacked) {
        s.ShowCutoffPoint = false;
        s.ShowMarkers = false;
    }
    if (logic && (kind == k::kTargetSorted || kind == k::kModelSorted || kind == k::kTargetModel))
        s.ShowMarkers = false;
    s.PlotProbability = category == categories::kLogisticRegression
                        && (kind == k::kBinomialByTarget || kind == k::kBinomialByModel || kind == k::kBinomialByBoth);
    if (kind == k::kClScatter)
        s.ShowMarkers = false;
    if (kind == k::kScatter || kind == k::kResiduals) {
        s.RegressionItems = true;
        s.RegressionSeparatorAfter = true;
        s.CopySlopeIntercept = true;
    } else {
        s.RegressionSeparatorAfter = logic || RegressionLike(category);
    }
    if (kind == k::kClScatter) {
        s.UseStarsCircles = true;
        s.CutoffSeparators = !logic;
    }
    const bool binomial = kind == k::kBinomialByTarget || kind == k::kBinomialByModel || kind == k::kBinomialByBoth;
    s.ShowMisclassifications = binomial;
    // Set last so that it also reaches logic synthesis, whose binomial charts would otherwise keep
    // the false given by TwoClass.
    if (binomial)
        s.CutoffSeparators = true;
    // The fit chart's menu has no slope and intercept to copy; nor have
    // the stacked distributions and the class scatter plot.
    return s;
}

// The template and the options depend on the control chosen first, since several kinds share the
// fit chart and differ only in these settings. The ROC and tapestry controls fall to the default
// case and keep the plan's initial options.
ChartPlan PlanFor(long category, long kind)
{
    namespace o = chartoption;
    ChartPlan plan;
    plan.Control = ControlFor(category, kind);
    plan.ThresholdTapestry = !TwoClass(category);
    switch (plan.Control) {
    case ResultsChartControl::CurveFitting:
        if (TwoClass(category)) {
            plan.Binomial = true;
            plan.Template = kind == k::kBinomialByModel ? 1 : 0;
            plan.Options = o::kMarkers | o::kLabels | o::kFrame | o::kStarsCircles;
        } else if (category == categories::kLogicSynthesis) {
            const bool sequence = kind == k::kTargetSorted || kind == k::kModelSorted || kind == k::kTargetModel;
            // ChartMenuFor takes the marker item away for these same three kinds under logic
            // synthesis, so the plan itself has to say that markers are on. The two lists of kinds
            // must stay alike.
            plan.MarkersOn = sequence;
            plan.Template = sequence ? 2 : 3;
            plan.Options = o::kMarkers | o::kFrame | o::kStarsCircles;
        } else {
            plan.Template = 0;
            plan.Options = o::kMarkers | o::kLabels | o::kFrame;
        }
        // Added for every category that ends up on the fit chart, on top of the options its branch
        // assigned; it has to come after them because they assign rather than add.
        plan.Options |= o::kMisclassifications;
        break;
    case ResultsChartControl::Scatter:
    case ResultsChartControl::Residual: plan.Options = o::kRegression | o::kLabels | o::kFrame; break;
    case ResultsChartControl::Stacked: plan.Options = o::kLabels | o::kFrame; break;
    case ResultsChartControl::ClScatter: plan.Options = o::kStarsCircles | o::kLabels | o::kFrame; break;
    default: break;
    }
    return plan;
}

// Lists the properties to set, in order, for the option groups asked for. With the labels group
// and the scatter chart shown, the result is ShowLabels for the fit chart and then for the scatter
// chart; with the ROC chart shown, only the fit chart's entry remains.
std::vector<ChartProperty> OptionProperties(unsigned groups, long kind, ResultsChartControl shown,
                                            const ChartOptions& options)
{
    using C = ResultsChartControl;
    namespace o = chartoption;
    std::vector<ChartProperty> out;
    // The fit chart always; the others while they show.
    const auto toShown = [&](std::initializer_list<C> charts, const QString& name, bool value) {
        out.push_back({C::CurveFitting, name, value});
        for (C chart : charts)
            if (chart == shown)
                out.push_back({chart, name, value});
    };
    const std::initializer_list<C> all{C::Scatter, C::Residual, C::ClScatter, C::Stacked};
    if (groups & o::kMarkers) {
        const QString name = kind == k::kBinomialByModel ? QStringLiteral("ShowModelMarkers")
                                                         : QStringLiteral("ShowTargetAndModelMarkers");
        // The empty list of charts leaves the fit chart as the only receiver.
        if (kind == k::kTargetModel)
            toShown({}, name, options.Markers);
        else
            toShown({C::Scatter, C::Residual}, name, options.Markers);
    }
    if (groups & o::kLabels)
        toShown(all, QStringLiteral("ShowLabels"), options.Labels);
    if (groups & o::kFrame) {
        toShown(all, QStringLiteral("ShowGridlines"), options.Gridlines);
        toShown(all, QStringLiteral("ShowLegend"), options.Legend);
        toShown(all, QStringLiteral("ShowAxisTitles"), options.AxisTitles);
    }
    // Unlike the groups above, this one and the regression group address their charts whether or
    // not they are shown, and leave the fit chart out.
    if (groups & o::kStarsCircles)
        out.push_back({C::ClScatter, QStringLiteral("UseStarsCircles"), options.StarsCircles});
    if (groups & o::kRegression) {
        for (C chart : {C::Scatter, C::Residual}) {
            out.push_back({chart, QStringLiteral("ShowRegressionEquation"), options.RegressionEquation});
            out.push_back({chart, QStringLiteral("ShowLinearRegression"), options.RegressionLine});
        }
    }
    return out;
}

// Uses the same coding as resultsToShow in FitDataText: 0 for both, 1 for the model, 2 for the
// target. Another value gives a null string, which the caller has to expect.
QString MisclassificationCommand(long resultsToShow)
{
    switch (resultsToShow) {
    case 0: return QStringLiteral("ShowBothMisclassifications");
    case 1: return QStringLiteral("ShowModelMisclassifications");
    case 2: return QStringLiteral("ShowTargetMisclassifications");
    default: return {};
    }
}

ChartData FitData(std::span<const ResultRecord> records, Page page, bool binomial, bool probability,
                  const QLocale& locale)
{
    ChartData d;
    // The page may reach past the records, for example when it was made for a longer set; the
    // count is cut to what is left, and zero or less gives empty data.
    const long n = std::min<long>(page.Count(), long(records.size()) - page.First);
    if (n <= 0)
        return d;
    d.X.reserve(std::size_t(n));
    d.Y.reserve(std::size_t(n));
    d.Ids.reserve(std::size_t(n));
    double positive = 0, low = 0, high = 0;
    if (binomial) {
        // Taken over all records, not just the page, so that the positive class and the two levels
        // stay the same while the user scrolls.
        positive = ResultsControlHelper::GetMaxValue(records, -1);
        const auto [smallest, largest] = ResultsControlHelper::GetMinMax(records);
        low = smallest, high = largest;
        d.Labels.reserve(std::size_t(n));
    }
    for (long j = 0; j < n; ++j) {
        const ResultRecord& r = records[std::size_t(page.First + j)];
        // A record without a model output is kept at 0 rather than skipped, so that point j still
        // belongs to record First + j. Probability takes effect only on a binomial chart.
        double x = r.CalcError != 0 ? 0.0 : (binomial && probability ? r.Probability : r.RawModel);
        double y = r.Target;
        if (binomial) {
            const bool isPositive = r.Target == positive;
            // A binomial target is drawn at one of two levels: 1 and 0 on the probability scale,
            // otherwise the largest and smallest value found above. With levels -3.2 and 4.1, a
            // positive record is drawn at 4.1 and any other at -3.2.
            y = probability ? (isPositive ? 1.0 : 0.0) : (isPositive ? high : low);
            d.Labels.push_back(QStringLiteral("Target, Record %1 (%2: %3)")
                                   .arg(r.RecordId)
                                   .arg(GeneralText(r.Target, locale), GeneralText(y, locale)));
        }
        d.X.push_back(x);
        d.Y.push_back(y);
        d.Ids.push_back(r.RecordId);
    }
    return d;
}

// Records with a calculation error are left out, as a scatter point needs both coordinates, so the
// result can be shorter than the page. Ids must be used to find a point's record, not its index.
ChartData ScatterData(std::span<const ResultRecord> records, Page page)
{
    ChartData d;
    const long n = std::min<long>(page.Count(), long(records.size()) - page.First);
    for (long j = 0; j < n; ++j) {
        const ResultRecord& r = records[std::size_t(page.First + j)];
        if (r.CalcError != 0)
            continue;
        d.X.push_back(r.RawModel);
        d.Y.push_back(r.Target);
        d.Ids.push_back(r.RecordId);
    }
    return d;
}

ChartData RocData(std::span<const ResultRecord> records, long processed, long limit)
{
    ChartData d;
    // Reads from the first record, not from a page, and at most as many as were processed, as the
    // limit allows and as exist: 5000 processed, a limit of 1000 and 3000 records give 1000.
    // Records with an error count toward that number but add no point, so fewer may come back.
    const long n = std::clamp<long>(std::min(processed, limit), 0, long(records.size()));
    d.X.reserve(std::size_t(n));
    d.Y.reserve(std::size_t(n));
    d.Ids.reserve(std::size_t(n));
    for (long i = 0; i < n; ++i) {
        const ResultRecord& r = records[std::size_t(i)];
        if (r.CalcError != 0)
            continue;
        d.X.push_back(r.RawModel);
        d.Y.push_back(r.Target);
        d.Ids.push_back(r.RecordId);
    }
    return d;
}

long RocPositives(const ChartData& data, double targetMax)
{
    // An exact comparison, so targetMax must be the very value the targets hold, not one rounded
    // or recomputed.
    return long(std::count(data.Y.begin(), data.Y.end(), targetMax));
}

QString RocQuantityText(long samples, long limit)
{
    if (samples <= limit)
        return QStringLiteral("Showing All Records");
    return QStringLiteral("Showing %1 Records").arg(limit);
}

// True when the model is wrong more often than right: 10 + 20 correct against 40 + 30 wrong gives
// 70 > 30. An even split is not inverted.
bool IsInverted(long tp, long tn, long fp, long fn) { return fp + fn > tp + tn; }

namespace {

// Shared by both tapestries, which differ only in the test passed as `correct`. Each record of the
// page has a slot in both class arrays: 0 where it is not of that class, 1 for a correct
// prediction, 10 for a wrong one. A target equal to neither class leaves 0 in both.
template <class Correct>
Tapestry MakeTapestry(std::span<const ResultRecord> records, Page page, double negativeClass, double positiveClass,
                      Correct correct)
{
    Tapestry t;
    const long n = std::max<long>(0, std::min<long>(page.Count(), long(records.size()) - page.First));
    t.Negatives.assign(std::size_t(n), 0);
    t.Positives.assign(std::size_t(n), 0);
    t.Ids.assign(std::size_t(n), 0);
    t.FirstRecord = page.First + 1;
    // Counted from 1 for display: First 100 with 50 records gives 101 to 150. With no records
    // LastRecord is one less than FirstRecord.
    t.LastRecord = page.First + n;
    for (long i = 0; i < n; ++i) {
        const ResultRecord& r = records[std::size_t(page.First + i)];
        t.Ids[std::size_t(i)] = r.RecordId;
        const auto code = [&](bool positive) {
            // No model output, no class: never a correct prediction.
            if (r.CalcError != 0)
                return std::int32_t(10);
            return correct(r, positive) ? std::int32_t(1) : std::int32_t(10);
        };
        if (r.Target == negativeClass)
            t.Negatives[std::size_t(i)] = code(false);
        else if (r.Target == positiveClass)
            t.Positives[std::size_t(i)] = code(true);
    }
    return t;
}

} // namespace

Tapestry ClassificationTapestry(std::span<const ResultRecord> records, Page page, double negativeClass,
                                double positiveClass)
{
    return MakeTapestry(records, page, negativeClass, positiveClass, [](const ResultRecord& r, bool positive) {
        // Value must be exactly 1 or 0 to be correct; anything else counts as wrong for either
        // class.
        return positive ? r.Value == 1.0 : r.Value == 0.0;
    });
}

Tapestry ThresholdTapestry(std::span<const ResultRecord> records, Page page, double negativeClass, double positiveClass,
                           double threshold)
{
    return MakeTapestry(records, page, negativeClass, positiveClass, [threshold](const ResultRecord& r, bool positive) {
        // A value equal to the threshold is predicted positive: at 0.5, a value of 0.5 is correct
        // for a positive record and wrong for a negative one.
        return positive ? r.Value >= threshold : r.Value < threshold;
    });
}

// Builds the tab-separated copy of the page with the same target levels as FitData. The lines are
// joined by CRLF with none after the last, and a page without records gives the header line alone.
// A resultsToShow outside 0 to 2 leaves only the record numbers.
QString FitDataText(std::span<const ResultRecord> records, Page page, long category, bool probability,
                    long resultsToShow, const QLocale& locale)
{
    const bool target = resultsToShow == 0 || resultsToShow == 2;
    const bool model = resultsToShow == 0 || resultsToShow == 1;
    const bool twoClass = TwoClass(category);
    // Probabilities exist only for two-class runs here, so the flag is ignored for other
    // categories and the raw model output is written.
    const bool usesProbability = twoClass && probability;
    QStringList header{QStringLiteral("Record ID")};
    if (target)
        header << QStringLiteral("Target");
    if (model)
        header << (usesProbability ? QStringLiteral("Probability[1]") : QStringLiteral("Model"));
    double positive = 0, low = 0, high = 0;
    if (twoClass && !records.empty()) {
        positive = ResultsControlHelper::GetMaxValue(records, -1);
        const auto [smallest, largest] = ResultsControlHelper::GetMinMax(records);
        low = smallest, high = largest;
    }
    QStringList lines;
    const long n = std::max<long>(0, std::min<long>(page.Count(), long(records.size()) - page.First));
    lines.reserve(n);
    for (long j = 0; j < n; ++j) {
        const ResultRecord& r = records[std::size_t(page.First + j)];
        QStringList fields{QString::number(r.RecordId)};
        if (target) {
            if (usesProbability)
                fields << QString::number(r.Target == positive ? 1 : 0);
            else if (twoClass)
                fields << GeneralText(r.Target == positive ? high : low, locale);
            else
                fields << GeneralText(r.Target, locale);
        }
        if (model)
            fields << (r.CalcError != 0 ? QStringLiteral("ERROR")
                                        : GeneralText(usesProbability ? r.Probability : r.RawModel, locale));
        lines << fields.join(QLatin1Char('\t'));
    }
    return header.join(QLatin1Char('\t')) + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

} // namespace results::ResultsCharts
