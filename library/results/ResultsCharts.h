#pragma once
#include "library/results/ResultsControlHelper.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace results {

// The chart kinds of the results panel; they share the code space of the
// table's sort modes (sortmode::).
namespace chartkind {
enum ChartKind : long {
    kCurveFitting = 1,
    kBinomialByTarget = 2,
    kBinomialByModel = 3,
    kTargetSorted = 4,
    kModelSorted = 5,
    kTargetModel = 6,
    kTapestry = 7,
    kBinomialByBoth = 10,
    kRoc = 11,
    kScatter = 12,
    kResiduals = 13,
    kClScatter = 14,
    kStacked = 15,
};
} // namespace chartkind

// The chart controls of the panel; one shows at a time.
enum class ResultsChartControl {
    None,
    CurveFitting,
    Scatter,
    Residual,
    Stacked,
    ClScatter,
    Roc,
    Tapestry
};

struct ChartKindItem {
    QString Caption;
    long Code = 0;
};

// The chart-free rules of the results charts: which kinds a category offers,
// pages, scroll range, navigation, menu items, and the data each chart gets
// from the per-record results.
namespace ResultsCharts {

// The ROC curve takes at most this many records.
inline constexpr long kRocRecordLimit = 500000;
// The tapestry shows at most this many records per page.
inline constexpr long kTapestryPageLimit = 2000;
// Index of the 2,000-points item of a points menu built for more records.
inline constexpr long kTapestryPointsMenuIndex = 5;
// Random offsets the class scatter plot and the stacked distributions prepare.
inline constexpr long kRandomValues = 1000;

std::vector<ChartKindItem> ChartList(long category);
// The list entry selected for a run that has none stored.
int DefaultListIndex(long category);
// The kind the panel draws for the selected entry: "Curve Fitting" of
// function finding is kind 0 (records in arrival order).
long DisplayKindOf(long category, int listIndex, long code);
ResultsChartControl ControlFor(long category, long kind);
// Whether the fit charts' series choice ("Both", "Model", "Target") applies.
bool SeriesChoiceApplies(long kind);

// A page of records: places first..last (from 0, inclusive); empty when
// last < first.
struct Page {
    long First = 0;
    long Last = -1;
    long Count() const { return Last >= First ? Last - First + 1 : 0; }
};
// The page that starts at the scroll position (1 = first record) over
// `records` processed records.
Page PageAt(long position, long pageSize, long records);

struct ScrollRange {
    long Minimum = 1;
    long Maximum = 1;
    long LargeChange = 10;
};
ScrollRange ScrollRangeFor(long records, long pageSize);
// The scroll bar shows when neither the table nor the ROC curve does and the
// records do not fit on one page.
bool ScrollBarVisible(bool tableShown, bool rocShown, long records, long pageSize);

// "<<" and ">>".
struct Navigation {
    bool Previous = false;
    bool Next = false;
};
Navigation NavigationFor(bool chartMode, int selected, int count);

// Which items of the chart menu show for a chart kind.
struct ChartMenuState {
    bool ShowMarkers = true;
    bool ShowLabels = true;
    bool ShowCutoffPoint = true;
    bool CutoffSeparators = true;
    bool ShowMisclassifications = false;
    bool PlotProbability = false;
    bool RegressionItems = false; // line, equation and their first separator
    bool RegressionSeparatorAfter = false;
    bool CopySlopeIntercept = false;
    bool UseStarsCircles = false;
};
ChartMenuState ChartMenuFor(long kind, long category);
// How a chart kind is drawn: the control that shows it, the fit chart's
// template, and which display options follow the drawing.
namespace chartoption {
enum Group : unsigned {
    kMarkers = 1,
    kLabels = 2,
    kFrame = 4, // gridlines, legend and axis titles
    kStarsCircles = 8,
    kRegression = 16,
    kMisclassifications = 32,
    // What a change of chart kind applies to the charts.
    kAllButRegression = kMarkers | kLabels | kFrame | kStarsCircles | kMisclassifications,
};
} // namespace chartoption

// The template the fit chart loads; kKeepTemplate leaves it as it is.
inline constexpr int kKeepTemplate = -1;

struct ChartPlan {
    ResultsChartControl Control = ResultsChartControl::None;
    // The fit of two classes: target points at the model's extremes, the
    // cut-off point and the misclassifications.
    bool Binomial = false;
    // The tapestry classes come from the rounding threshold, not from the
    // output's class (logic synthesis).
    bool ThresholdTapestry = false;
    int Template = kKeepTemplate;
    // The logic-synthesis sequences always show their markers.
    bool MarkersOn = false;
    unsigned Options = 0; // chartoption::Group flags
};
ChartPlan PlanFor(long category, long kind);

// The display options of the chart menu as the user has them.
struct ChartOptions {
    bool Markers = true;
    bool Labels = false;
    bool Gridlines = false;
    bool StarsCircles = false;
    bool AxisTitles = true;
    bool Legend = true;
    bool RegressionLine = true;
    bool RegressionEquation = true;
};

// A display property for one chart adapter.
struct ChartProperty {
    ResultsChartControl Chart = ResultsChartControl::None;
    QString Name;
    bool Value = false;
    bool operator==(const ChartProperty&) const = default;
};

// The properties the option groups set on the charts, `shown` being the
// control in view (None in table mode). The fit chart takes every option
// whether shown or not, so that it is drawn with them when it shows; the
// other charts take markers, labels and frame only while they show. The
// regression line and equation go to the scatter and residual plots and the
// stars and circles to the class scatter plot whenever they exist.
// Misclassifications are not a property (see MisclassificationCommand).
std::vector<ChartProperty> OptionProperties(unsigned groups, long kind, ResultsChartControl shown,
                                            const ChartOptions& options);

// The name of the misclassification command for the series choice (0 both,
// 1 model, 2 target); empty for anything else.
QString MisclassificationCommand(long resultsToShow);

// Arrays handed to a chart adapter; `Count` is the number of filled places.
struct ChartData {
    std::vector<double> X, Y;
    std::vector<std::int32_t> Ids;
    std::vector<QString> Labels;
    std::int32_t Count() const { return std::int32_t(Ids.size()); }
};

// The fit charts: the places of `page` of `records` (already in the kind's
// order). A record with a calculation error lies at model 0. The binomial
// fits of two-class categories put the target at the smallest or largest
// model output of all records (or at 0 / 1 with Probability[1]) and label
// each target point.
ChartData FitData(std::span<const ResultRecord> records, Page page, bool binomial, bool probability,
                  const QLocale& locale = QLocale());
// Model against target for the scatter family and the class scatter plot.
// Records with a calculation error have no model output and are left out.
ChartData ScatterData(std::span<const ResultRecord> records, Page page);

// The ROC curve's records: the first processed records, at most the limit,
// without those whose model output could not be computed.
ChartData RocData(std::span<const ResultRecord> records, long processed, long limit = kRocRecordLimit);
// The positive records of the curve's data (target at targetMax): the count
// the curve is drawn with, so records left out of the data are left out of it.
long RocPositives(const ChartData& data, double targetMax);
// The note under the curve: "Showing All Records" or "Showing N Records".
QString RocQuantityText(long samples, long limit = kRocRecordLimit);

// The model is inverted when it is more often wrong than right.
bool IsInverted(long tp, long tn, long fp, long fn);

// Block values of the two tapestry panels for one page: 1 correct, 10
// wrong, 0 not of the panel's class. A record whose model could not be
// computed has no class and counts as wrong in the panel of its target.
struct Tapestry {
    std::vector<std::int32_t> Negatives, Positives, Ids;
    long FirstRecord = 1, LastRecord = 0; // from 1
};
// Classification and logistic regression: the predicted class is `Value`.
Tapestry ClassificationTapestry(std::span<const ResultRecord> records, Page page, double negativeClass,
                                double positiveClass);
// Logic synthesis: the predicted class is `Value` against the threshold.
Tapestry ThresholdTapestry(std::span<const ResultRecord> records, Page page, double negativeClass, double positiveClass,
                           double threshold);

// "Copy Chart Data" of the fit chart: the page of `records` (the chart's
// order). Columns by the series choice (0 both, 1 model, 2 target).
QString FitDataText(std::span<const ResultRecord> records, Page page, long category, bool probability,
                    long resultsToShow, const QLocale& locale = QLocale());

} // namespace ResultsCharts
} // namespace results
