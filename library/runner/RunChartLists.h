#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The rules of the run panel's chart lists, chart menus and confusion
// matrix, without widgets.
namespace runner {

// Chart codes: the command ids of the shell's chart menus, kept as the item
// data of the two chart lists and stored in the run.
namespace chartcode {
// Left charts (one list for every problem category).
inline constexpr long kSubProgramSizes = 1119;
inline constexpr long kSizeDistribution = 1195;
inline constexpr long kFitnessDistribution = 1196;
inline constexpr long kAllSizes = 1120;
inline constexpr long kAllFitnesses = 1121;
// Right charts.
inline constexpr long kCurveFitting = 1090;
inline constexpr long kTargetSortedFitting = 1146;
inline constexpr long kModelSortedFitting = 1147;
inline constexpr long kStackedDistributions = 1187;
inline constexpr long kScatterPlot = 1188;
inline constexpr long kResidualsPlot = 1189;
inline constexpr long kTargetModelFit = 1194;
inline constexpr long kBinomialByTarget = 1190;
inline constexpr long kBinomialByModel = 1191;
inline constexpr long kBinomialByBoth = 1150;
inline constexpr long kRocCurve = 1192;
inline constexpr long kClScatterPlot = 1193;
inline constexpr long kTapestry = 1149;
inline constexpr long kAvgBestSize = 1089;
} // namespace chartcode

// Display choices of the variable-usage panel, as the shell's view menu
// sends them.
namespace usagecommand {
inline constexpr long kNames = 1072;
inline constexpr long kIndexes = 1073;
inline constexpr long kCounts = 1074;
inline constexpr long kPercentages = 1075;
inline constexpr long kNamesAndIndexes = 1078;
} // namespace usagecommand

struct ChartItem {
    long Code = 0;
    QString Text;
};

struct ChartList {
    std::vector<ChartItem> Items;
    int Selected = -1; // -1: nothing selected by the filling
};

namespace RunChartLists {

// The five left charts; the first selected.
ChartList LeftCharts();
// The right charts of a problem category, "Avg/Best Size" always last.
// Logic synthesis starts on "Target/Model Fit" for at most 50 training
// records, else on "Binomial Fit by Target".
ChartList RightCharts(long category, long trainingRecords);
bool IsLeftChart(long code);
bool IsRightChart(long code);
// Position of a code in a list; -1 when absent.
int IndexOf(const ChartList& list, long code);

// Index of the last record drawn by the fit charts: the training records,
// at most `configured`, less one.
long LastCurveIndex(long trainingRecords, long configured);
// "Target/Model Fit" draws at most 50 records.
long TargetModelFitEnd(long lastCurveIndex);

// "<<" and ">>" of a list.
struct Navigation {
    bool Back = false;
    bool Forward = false;
};
Navigation NavigationOf(int index, int count);

// The curve-fitting menu's items for a category and selected right chart.
struct CurveFittingMenu {
    bool CutoffVisible = true;  // "Show Cutoff Point" and its separator
    bool MarkersVisible = true; // "Show Markers"
    bool MisclassificationsVisible = false;
};
CurveFittingMenu CurveFittingMenuOf(long category, long selectedRight);
// "Show Cutoff Point" of the classification scatter menu.
bool ClScatterCutoffVisible(long category);

// The four cells TP, FN, FP, TN as shown: counts, or their share of the sum
// in percent with two decimals ("25%" rather than "25.00%"). A sum of 0
// leaves `shown` as it is in percent view.
QStringList ConfusionCells(long tp, long fn, long fp, long tn, bool percent, const QStringList& shown);
// The shown cells as copied: a header row, then "Yes (actual)" and
// "No (actual)" rows, tabs between cells, CR LF between rows. Empty when
// there is no matrix ("--" or an empty first cell).
QString ConfusionCopyText(const QStringList& shown);

// The command the shell shows checked when asked about `asked`; nothing
// when the panel does not know.
std::optional<long> CheckedCommand(long asked, long usageState, long leftCode, long rightCode);
// The usage panel's display state after one of the usage commands.
long UsageStateAfter(long command, long state);

} // namespace RunChartLists
} // namespace runner
