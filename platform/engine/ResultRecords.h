#pragma once
#include <cstdint>
#include <span>

#include "interfaces/WorkProgress.h"
#include "platform/engine/Problem.h"

namespace engine {

// The result of testing a model on one record. The fields keep their natural
// alignment: the sorts and the grid bind references to them.
struct ResultRecord {
    double Value = 0;    // predicted class (categories 1, 4) or the output
    double RawModel = 0; // model output
    double Target = 0;
    double SortValue = 0; // error, match code or mismatch flag
    std::int32_t RecordId = 0;
    std::int32_t Position = 0; // order of arrival
    std::int32_t CalcError = 0;
    double Probability = 0; // logistic regression: P(class 1)
};

// Sort keys: -3 Position, -2 SortValue, -1 RecordId, 1 Value, 2 Target,
// 3 RawModel, 4 Probability.
namespace sortkey {
inline constexpr long kPosition = -3, kSortValue = -2, kRecordId = -1, kValue = 1, kTarget = 2, kRawModel = 3,
                      kProbability = 4;
} // namespace sortkey

// Stable ascending sort of records first..last by a key; an unknown key
// leaves the order. Answers 0, or -1 when the range does not fit.
long SortModelValues(long key, long first, long last, std::span<ResultRecord> records);
// Stable sort by target, then by model output.
long ResultsSortTargetAndModel(long first, long last, std::span<ResultRecord> records);

// The error of a model value as the results grid shows it: the relative
// error in percent for the relative fitness functions (0, 1, 116-118), the
// absolute error for the absolute ones (2, 3, 119-121), the residual
// (value - target) otherwise. `outside` is 1 when the error exceeds the
// selection range (functions 0, 2) or the precision (the hits functions);
// `undefined` is 1 when it cannot be computed (a relative error of a zero
// target with a non-zero value, a value that is not a number), and the
// answer is then 0.
double CalculateError(double target, double value, double selectionRange, double precision, long& outside,
                      long& undefined, long fitnessId);

// The ROC curve of `count` records: points 0..count of the false-positive
// rate (x) and true-positive rate (y) as the cut moves down the model values
// from the highest, and the area under it by the trapezoid rule. Positives
// are records whose target equals `targetMax`. Answers 0, -1 when the
// arrays are short or either class is missing, or kRocStopped when `goOn`,
// asked between the steps of the sort of a long set, said no (x, y and the
// area then hold nothing to use).
inline constexpr long kRocStopped = -2;
long CalculateROCDuringRun(long count, double targetMax, long positives, std::span<const double> model,
                           std::span<const double> targets, std::span<double> x, std::span<double> y, double& area,
                           const work::ContinueCallback& goOn = {});

// The error statistics of held targets and outputs: elements 2 (R-square),
// 15 (outliers: the records outside the precision when `settings` name a
// fitness function of the hits families, else 0), 16-22 (MSE, RMSE, MAE,
// RAE, RSE, RRSE, correlation) and 40-43 (up/down accuracy, error, hits,
// errors); the other elements are left alone. Answers 0, or -1 when the
// arrays are short.
long CalculateStats(long count, std::span<const double> targets, std::span<const double> outputs,
                    std::span<double> statistics, const FitnessSettings& settings = {});

} // namespace engine
