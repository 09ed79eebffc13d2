#pragma once

// Which fitness functions (the ids of keys::kErrorType) take which
// parameter groups. The settings page shows these groups, the report prints
// them and the engine's fitness functions read them: all three use this one
// table.
namespace runfile::fitness {

// Fitness function ids that the settings, the report and the engine single
// out by name.
inline constexpr long kRelativeErrorWithSR = 0;
inline constexpr long kRelativeErrorHits = 1;
inline constexpr long kAbsoluteErrorWithSR = 2;
inline constexpr long kAbsoluteErrorHits = 3;
inline constexpr long kRMSE = 6;
inline constexpr long kHitsWithPunishment = 11;
inline constexpr long kCustom = 13;
inline constexpr long kDualMargin = 24;
inline constexpr long kMarginWithPenalty = 25;
inline constexpr long kLogicHitsWithPunishment = 34;
inline constexpr long kTrendsWithPunishment = 79;
inline constexpr long kBoundedTrends = 86;
// The hits functions measured against a reference error: Relative Hits with
// RMSE (116) to Absolute Hits with RRSE 2 (121).
inline constexpr long kFirstHitsWithReference = 116;
inline constexpr long kLastHitsWithReference = 121;
// F Measure of classification and of logistic regression.
inline constexpr long kFMeasure = 122;
inline constexpr long kFMeasureLogistic = 123;

// The cost/gain matrix keys::kCostGainTP/TN/FP/FN: the Cost/Gain Matrix
// functions of classification, logistic regression (23) and logic (35).
bool UsesCostGainMatrix(long id);
// The output bounds keys::kLowerBound/kUpperBound: the
// "Bounded" functions.
bool UsesBounds(long id);
// keys::kIncrement: the weighted functions 80-85 and 98-100.
bool UsesIncrement(long id);
// The reference model keys::kRelativeSimpleModel: functions measured
// against a simple model (the relative errors RSE, RRSE, RAE in all their
// variants, and the relative-hits functions).
bool UsesRelativeSimpleModel(long id);
// keys::kReward and keys::kPunishment.
bool UsesReward(long id);

} // namespace runfile::fitness
