/*
 * Decides what the run panel's two chart lists, its menus and its confusion matrix show, computed
 * from the arguments of each call with nothing kept between calls. The left list is fixed, while
 * the right one depends on the problem category and the number of training records. Chart codes
 * tie the parts together: the lists carry them as item data, the membership tests and menu rules
 * compare them, and the command rules hand them back to be shown checked. Confusion counts pass
 * through two steps, first formatted into four cells, then joined into copy text from the cells as
 * shown.
 */
#include "library/runner/RunChartLists.h"
#include "platform/automation/NumberText.h"

#include "interfaces/ProblemCategory.h"
#include "library/foundation/LocalizationLib.h"
#include "library/foundation/StaleStats.h"

#include <QLocale>

#include <algorithm>

namespace runner::RunChartLists {
namespace {

namespace c = chartcode;

// Logic synthesis starts on "Target/Model Fit" up to this many records.
constexpr long kTargetModelFitRecords = 50;

ChartItem Item(long code, const char* text) { return {code, QLatin1String(text)}; }

// Serves the curve-fitting menu alone; RightCharts names the same two categories in its own
// switch, so a further regression category has to be added in both places.
bool RegressionLike(long category)
{
    return category == categories::kFunctionFinding || category == categories::kTimeSeries;
}

} // namespace

ChartList LeftCharts()
{
    return {{Item(c::kSubProgramSizes, "Sub-Program Sizes"), Item(c::kSizeDistribution, "Size Distribution"),
             Item(c::kFitnessDistribution, "Fitness Distribution"), Item(c::kAllSizes, "All Sizes"),
             Item(c::kAllFitnesses, "All Fitnesses")},
            0};
}

ChartList RightCharts(long category, long trainingRecords)
{
    ChartList list;
    switch (category) {
    case categories::kFunctionFinding:
    case categories::kTimeSeries:
        list.Items = {Item(c::kCurveFitting, "Curve Fitting"),
                      Item(c::kTargetSortedFitting, "Target Sorted Fitting"),
                      Item(c::kModelSortedFitting, "Model Sorted Fitting"),
                      Item(c::kStackedDistributions, "Stacked Distributions"),
                      Item(c::kScatterPlot, "Scatter Plot"),
                      Item(c::kResidualsPlot, "Residuals Plot")};
        list.Selected = 0;
        break;
    case categories::kClassification:
    case categories::kLogisticRegression:
        list.Items = {
            Item(c::kBinomialByTarget, "Binomial Fit by Target"), Item(c::kBinomialByModel, "Binomial Fit by Model"),
            Item(c::kBinomialByBoth, "Binomial Fit by T & M"),    Item(c::kRocCurve, "ROC Curve"),
            Item(c::kClScatterPlot, "CL Scatter Plot"),           Item(c::kTapestry, "Classification Tapestry")};
        // Selected is a position in Items, not a code: 3 is "ROC Curve", and an item inserted
        // before it would shift the start chart.
        list.Selected = 3;
        break;
    case categories::kLogicSynthesis:
        list.Items = {Item(c::kTargetModelFit, "Target/Model Fit"),
                      Item(c::kBinomialByTarget, "Binomial Fit by Target"),
                      Item(c::kBinomialByModel, "Binomial Fit by Model"), Item(c::kClScatterPlot, "CL Scatter Plot"),
                      Item(c::kTapestry, "Classification Tapestry")};
        list.Selected = trainingRecords <= kTargetModelFitRecords ? 0 : 1;
        break;
    default: break;
    }
    // Appended after the switch, so the positions chosen above stay valid and an unlisted category
    // still gets this one chart, with Selected at -1.
    list.Items.push_back(Item(c::kAvgBestSize, "Avg/Best Size"));
    return list;
}

bool IsLeftChart(long code) { return IndexOf(LeftCharts(), code) >= 0; }

// Takes no category, so it accepts a code that the present list may lack. The cases are the union
// of the lists in RightCharts and must be extended by hand with them.
bool IsRightChart(long code)
{
    switch (code) {
    case c::kCurveFitting:
    case c::kTargetSortedFitting:
    case c::kModelSortedFitting:
    case c::kStackedDistributions:
    case c::kScatterPlot:
    case c::kResidualsPlot:
    case c::kTargetModelFit:
    case c::kBinomialByTarget:
    case c::kBinomialByModel:
    case c::kBinomialByBoth:
    case c::kRocCurve:
    case c::kClScatterPlot:
    case c::kTapestry:
    case c::kAvgBestSize: return true;
    default: return false;
    }
}

int IndexOf(const ChartList& list, long code)
{
    for (std::size_t i = 0; i < list.Items.size(); ++i)
        if (list.Items[i].Code == code)
            return static_cast<int>(i);
    return -1;
}

long LastCurveIndex(long trainingRecords, long configured)
{
    // Turns a count into an index: 300 records with 1000 configured give 299, and 5000 records
    // give 999. Raising negative counts to 0 first makes -1 the lowest result, meaning no record
    // to draw.
    return std::max(0L, std::min(trainingRecords, configured)) - 1;
}

long TargetModelFitEnd(long lastCurveIndex) { return std::min(lastCurveIndex, kTargetModelFitRecords - 1); }

// An index of -1 disables both directions; in a list of 5, index 0 allows only Forward and index 4
// only Back.
Navigation NavigationOf(int index, int count) { return {index > 0, index >= 0 && index < count - 1}; }

CurveFittingMenu CurveFittingMenuOf(long category, long selectedRight)
{
    CurveFittingMenu menu;
    if (RegressionLike(category)) {
        menu.CutoffVisible = false;
        menu.MisclassificationsVisible = false;
    } else if (category == categories::kLogicSynthesis) {
        menu.CutoffVisible = false;
        // Depends on the selected chart as well as the category, so the menu has to be worked out
        // again when the right selection changes.
        menu.MarkersVisible = selectedRight != c::kTargetModelFit;
        menu.MisclassificationsVisible = selectedRight != c::kTargetModelFit;
    } else {
        menu.MisclassificationsVisible = true;
    }
    return menu;
}

bool ClScatterCutoffVisible(long category) { return category != categories::kLogicSynthesis; }

QStringList ConfusionCells(long tp, long fn, long fp, long tn, bool percent, const QStringList& shown)
{
    const long counts[] = {tp, fn, fp, tn};
    QStringList cells;
    if (!percent) {
        for (long n : counts)
            cells << QString::number(n);
        return cells;
    }
    // Casting the first term makes the whole sum a double, so large counts are not added as long.
    const double total = static_cast<double>(tp) + fn + fp + tn;
    if (total == 0)
        return shown;
    const QString separator = foundation::LocalizationLib::GetDecimalSeparator();
    // Built with the user's separator: where that is a comma, "25,00%" loses its ending and
    // becomes "25%", while "12,50%" stays as it is.
    const QString wholeEnding = separator + QStringLiteral("00%");
    for (long n : counts) {
        QString text = automation::NumberText::FormatUserFixed(100.0 * n / total, 2) + QLatin1Char('%');
        if (text.endsWith(wholeEnding))
            text = text.left(text.size() - wholeEnding.size()) + QLatin1Char('%');
        cells << text;
    }
    return cells;
}

QString ConfusionCopyText(const QStringList& shown)
{
    // Testing the first cell is enough, because the presenter puts the same placeholder into all
    // four. The size test comes first and keeps the indexing in range.
    if (shown.size() < 4 || shown[0].isEmpty() || shown[0] == QLatin1String("--")
        || shown[0] == foundation::StaleStats::Text())
        return {};
    const QString tab = QStringLiteral("\t");
    const QString line = QStringLiteral("\r\n");
    return tab + QStringLiteral("Yes (predicted)") + tab + QStringLiteral("No (predicted)") + line
           + QStringLiteral("Yes (actual)") + tab + shown[0] + tab + shown[1] + line + QStringLiteral("No (actual)")
           + tab + shown[2] + tab + shown[3];
}

std::optional<long> CheckedCommand(long asked, long usageState, long leftCode, long rightCode)
{
    // `asked` stands for a whole menu group, so the answer may be another command. The usage state
    // packs two choices: state / 2 is the view (0 names, 1 indexes, 2 both) and an odd state means
    // percentages. State 5 answers kNames with kNamesAndIndexes and kCounts with kPercentages.
    switch (asked) {
    case usagecommand::kNames:
        if (usageState == 0 || usageState == 1)
            return usagecommand::kNames;
        if (usageState == 2 || usageState == 3)
            return usagecommand::kIndexes;
        if (usageState == 4 || usageState == 5)
            return usagecommand::kNamesAndIndexes;
        return std::nullopt;
    case usagecommand::kCounts: return usageState % 2 == 1 ? usagecommand::kPercentages : usagecommand::kCounts;
    case c::kCurveFitting:
    case c::kBinomialByTarget:
    case c::kTargetModelFit: return rightCode;
    case c::kSubProgramSizes:
    case c::kAllSizes:
    case c::kAllFitnesses:
    case c::kSizeDistribution:
    case c::kFitnessDistribution: return leftCode;
    default: return std::nullopt;
    }
}

long UsageStateAfter(long command, long state)
{
    // Each command replaces one half of the packed state and keeps the other: from state 3
    // (indexes, percentages), kNames gives 1, kNamesAndIndexes gives 5 and kCounts gives 2.
    const long view = state / 2;
    const long percent = state % 2;
    switch (command) {
    case usagecommand::kNames: return 0 * 2 + percent;
    case usagecommand::kIndexes: return 1 * 2 + percent;
    case usagecommand::kNamesAndIndexes: return 2 * 2 + percent;
    case usagecommand::kCounts: return view * 2;
    case usagecommand::kPercentages: return view * 2 + 1;
    default: return state;
    }
}

} // namespace runner::RunChartLists
