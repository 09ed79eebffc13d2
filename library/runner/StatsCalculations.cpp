/*
 * Gives the statistics their display names and computes two figures from plain inputs. The names
 * come from a constant table whose position is the statistic id, so a new id needs its row at the
 * same index. R-square is passed on to the default BridgeEngine, while the accuracy is worked out
 * here; neither keeps state between calls.
 */
#include "StatsCalculations.h"

#include "BridgeEngine.h"

#include <array>

namespace runner {

namespace {

struct StatisticNames {
    const char* Long;
    const char* Short;
};

// Indexed by statistic id.
constexpr std::array<StatisticNames, statid::kCount> kNames = {{
    {"", ""},
    {"Fitness", "Fitness"},
    {"R-square", "R-square"},
    {"Max. Fitness", "Max. Fitness"},
    {"Calc. Error", "Calc. Error"},
    {"Accuracy", "Accuracy"},
    {"Error", "Error"},
    {"Sensitivity", "Sensitivity"},
    {"Specificity", "Specificity"},
    {"PPV", "PPV"},
    {"NPV", "NPV"},
    {"TP", "TP"},
    {"FN", "FN"},
    {"FP", "FP"},
    {"TN", "TN"},
    {"Outliers", "Outliers"},
    {"MSE", "MSE"},
    {"RMSE", "RMSE"},
    {"MAE", "MAE"},
    {"RAE", "RAE"},
    {"RSE", "RSE"},
    {"RRSE", "RRSE"},
    {"Correlation Coefficient", "Correl"},
    {"Rounding Threshold", "Round. Thr."},
    {"Target Max.", "Target Max."},
    {"Target Max. Count", "Target Max. #"},
    {"Model Average", "Model Avg"},
    {"Model Stdev", "Model Stdev"},
    {"Model Min.", "Model Min."},
    {"Model Max.", "Model Max."},
    {"", ""},
    {"Jaccard Similarity", "JSim"},
    {"Matthews Correl", "MCC"},
    {"Recall", "Recall"},
    {"Precision", "Precision"},
    {"F1 Measure", "F1 Measure"},
    {"AUC ROC", "AUC ROC"},
    {"Hits", "Hits"},
    {"Hits", "Hits"},
    {"Errors", "Errors"},
    {"Up/Down Accuracy", "U/D Accuracy"},
    {"Up/Down Error", "Up/Down Error"},
    {"Up/Down Hits", "Up/Down Hits"},
    {"Up/Down Errors", "Up/Down Errors"},
    {"", ""},
}};

// Guards the table lookups: ids 0 to 44 may index it, others get an empty QString. Ids 0, 30 and
// 44 pass, but their rows hold empty names.
bool Named(long id) { return id >= 0 && id < statid::kCount; }

} // namespace

QString StatsCalculations::GetStatisticName(long id)
{
    return Named(id) ? QString::fromLatin1(kNames[static_cast<std::size_t>(id)].Long) : QString();
}

QString StatsCalculations::GetStatisticShortName(long id)
{
    return Named(id) ? QString::fromLatin1(kNames[static_cast<std::size_t>(id)].Short) : QString();
}

double StatsCalculations::CalculateRSquare(long count, std::span<const double> x, std::span<const double> y)
{
    // The sign is tested first: a negative count cast to size_t would become a huge number.
    if (count <= 0 || x.size() < static_cast<std::size_t>(count) || y.size() < static_cast<std::size_t>(count))
        return -1;
    // An exception becomes -1 too, so callers have one value to test for.
    try {
        long errorFlag = 0;
        const double r = BridgeEngine::Default().CalcularRSquare(0, count, errorFlag, x, y);
        return errorFlag != 0 ? -1 : r;
    } catch (...) {
        return -1;
    }
}

double StatsCalculations::Accuracy(long tp, long tn, long fp, long fn)
{
    // The cast makes the whole sum run in double, so large counts cannot overflow long.
    const double total = static_cast<double>(tp) + tn + fp + fn;
    if (total <= 0)
        return 0;
    // With TP 40, TN 45, FP 5 and FN 10 this is 100 * 85 / 100 = 85.
    return 100.0 * (static_cast<double>(tp) + tn) / total;
}

} // namespace runner
