#pragma once
#include <cstddef>
#include <span>

#include "platform/engine/FitnessFunctions.h"

namespace engine {

// Indices of the statistics array that model tests fill (45 elements).
namespace stat {
inline constexpr int kCount = 45;
inline constexpr int kFitness = 1, kRSquare = 2, kMaxFitness = 3, kCalcErrors = 4;
inline constexpr int kAccuracy = 5, kError = 6, kSensitivity = 7, kSpecificity = 8, kPpv = 9, kNpv = 10;
inline constexpr int kTP = 11, kFN = 12, kFP = 13, kTN = 14, kOutliers = 15;
inline constexpr int kMse = 16, kRmse = 17, kMae = 18, kRae = 19, kRse = 20, kRrse = 21, kCorrelation = 22;
inline constexpr int kThreshold = 23, kTargetMax = 24, kTargetMaxCount = 25;
inline constexpr int kModelAverage = 26, kModelStdev = 27, kModelMin = 28, kModelMax = 29;
inline constexpr int kJaccard = 31, kMatthews = 32, kRecall = 33, kPrecision = 34, kF1 = 35, kAuc = 36;
inline constexpr int kHits = 37, kHits2 = 38, kErrors = 39;
inline constexpr int kUpDownAccuracy = 40, kUpDownError = 41, kUpDownHits = 42, kUpDownErrors = 43;
inline constexpr double kUndefinedRSquare = -1;
inline constexpr double kUndefinedCorrelation = -200;
} // namespace stat

// Fills the statistics of a function-finding or time-series model test.
// `outputs` hold 0 in place of each undefined record ("calculation errors
// were replaced by zero"); `fitness` is the model's fitness on the set. The
// classification elements stay 0. stats.size() must be at least 45; nothing
// past its end is written.
void FillRegressionStatistics(const FitnessContext& ctx, long fitnessId, std::span<const double> outputs,
                              std::size_t calcErrors, double fitness, double maxFitness, bool timeSeries,
                              std::span<double> stats);

// The working statistic the history keeps when the run names none: R-square
// for function finding and time series, accuracy for the class problems.
long DefaultWorkingStatistic(int problemCategory);

// A model's working statistic on a set as its history keeps it, from the
// statistics of the model on the set: the element `code`, sensitivity,
// specificity and the predictive values in percent (runfile/WorkStatRates.h);
// the mark of a figure not computed when records did not evaluate; 0 for a
// code that names no statistic.
double StoredWorkStat(std::span<const double> stats, long code, std::size_t calcErrors);

} // namespace engine
