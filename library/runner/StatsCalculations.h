#pragma once
#include <QString>
#include <span>

namespace runner {

// Ids of the statistics array that model tests fill: element i holds the
// statistic with id i; 0, 30 and 44 carry none.
namespace statid {
inline constexpr int kCount = 45;
inline constexpr int kFitness = 1, kRSquare = 2, kMaxFitness = 3, kCalcErrors = 4, kAccuracy = 5;
inline constexpr int kTP = 11, kFN = 12, kFP = 13, kTN = 14;
inline constexpr int kCorrelation = 22;
inline constexpr int kModelAverage = 26, kModelStdev = 27, kModelMin = 28, kModelMax = 29;
inline constexpr int kUpDownAccuracy = 40, kUpDownError = 41, kUpDownHits = 42, kUpDownErrors = 43;
} // namespace statid

// The names of the statistics and the R-square of two series.
class StatsCalculations final {
public:
    StatsCalculations() = delete;

    // The long and short names of a statistic id; empty for 0, 30, 44 and
    // every id outside 1 to 43.
    static QString GetStatisticName(long id);
    static QString GetStatisticShortName(long id);

    // R-square of the first `count` pairs, through the engine; -1 when the
    // engine flags it undefined or anything fails (arrays too short, ...).
    static double CalculateRSquare(long count, std::span<const double> x, std::span<const double> y);

    // Accuracy in percent: (TP + TN) over TP + TN + FP + FN, the records the
    // matrix counts; 0 when it counts none.
    static double Accuracy(long tp, long tn, long fp, long fn);
};

} // namespace runner
