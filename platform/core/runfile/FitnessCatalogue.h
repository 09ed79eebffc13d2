#pragma once

// Which fitness functions (the ids of keys::kErrorType) take which
// parameter groups. The settings page shows these groups, the report prints
// them and the engine's fitness functions read them: all three use this one
// table.
namespace runfile::fitness {

// The fitness function ids (the values of keys::kErrorType), by the
// function's name and, where two categories share a name, its category.
// Function finding and time series.
inline constexpr long kRelativeErrorWithSR = 0;
inline constexpr long kRelativeErrorHits = 1;
inline constexpr long kAbsoluteErrorWithSR = 2;
inline constexpr long kAbsoluteErrorHits = 3;
inline constexpr long kRSquare = 4;
inline constexpr long kMSE = 5;
inline constexpr long kRMSE = 6;
inline constexpr long kMAE = 7;
inline constexpr long kRSE = 8;
inline constexpr long kRRSE = 9;
inline constexpr long kRAE = 10;
inline constexpr long kPositiveCorrel = 26;
inline constexpr long kEnhancedMSE = 28;
inline constexpr long kBoundedRSquare = 29;
inline constexpr long kEnhancedMAE = 30;
inline constexpr long kEnhancedRSE = 31;
inline constexpr long kBoundedPositiveCorrel = 32;
inline constexpr long kEnhancedRAE = 33;
inline constexpr long kTrendsWithPunishment = 79;
inline constexpr long kWeightedMSE = 80;
inline constexpr long kWeightedRMSE = 81;
inline constexpr long kWeightedMAE = 82;
inline constexpr long kWeightedRSE = 83;
inline constexpr long kWeightedRRSE = 84;
inline constexpr long kWeightedRAE = 85;
inline constexpr long kBoundedTrends = 86;
inline constexpr long kQuantileMSE = 87;
inline constexpr long kQuantileRMSE = 88;
inline constexpr long kQuantileMAE = 89;
inline constexpr long kQuantileRSE = 90;
inline constexpr long kQuantileRRSE = 91;
inline constexpr long kQuantileRAE = 92;
inline constexpr long kRSE2 = 95;
inline constexpr long kRRSE2 = 96;
inline constexpr long kRAE2 = 97;
inline constexpr long kWeightedRSE2 = 98;
inline constexpr long kWeightedRRSE2 = 99;
inline constexpr long kWeightedRAE2 = 100;
inline constexpr long kEnhancedRSE2 = 101;
inline constexpr long kEnhancedRAE2 = 102;
inline constexpr long kTrendsR2WithPunishment = 103;
inline constexpr long kBoundedTrendsR2 = 104;
inline constexpr long kRelativeHitsWithRMSE = 116;
inline constexpr long kRelativeHitsWithRRSE = 117;
inline constexpr long kRelativeHitsWithRRSE2 = 118;
inline constexpr long kAbsoluteHitsWithRMSE = 119;
inline constexpr long kAbsoluteHitsWithRRSE = 120;
inline constexpr long kAbsoluteHitsWithRRSE2 = 121;
inline constexpr long kUnsupervisedFeatures = 128;

// Classification (most of them also serve logistic regression).
inline constexpr long kClassHitsWithPunishment = 11;
inline constexpr long kClassSensitivitySpecificity = 12;
inline constexpr long kClassPpvNpv = 14;
inline constexpr long kClassPositiveCorrel = 15;
inline constexpr long kClassEnhancedMSE = 16;
inline constexpr long kClassEntropy = 17;
inline constexpr long kClassEnhancedMAE = 18;
inline constexpr long kClassEnhancedRSE = 19;
inline constexpr long kClassPurity = 20;
inline constexpr long kClassEnhancedRAE = 21;
inline constexpr long kClassSSPN = 22;
inline constexpr long kClassCostGainMatrix = 23;
inline constexpr long kClassDualMargin = 24;
inline constexpr long kClassMarginWithPenalty = 25;
inline constexpr long kClassBoundedPositiveCorrel = 27;
inline constexpr long kClassTripleMargin = 49;
inline constexpr long kClassBoundedTripleMargin = 50;
inline constexpr long kClassEnhancedTripleMargin = 51;
inline constexpr long kClassBoundedEnhancedTripleMargin = 52;
inline constexpr long kClassMSE = 53;
inline constexpr long kClassRMSE = 54;
inline constexpr long kClassMAE = 55;
inline constexpr long kClassRSE = 56;
inline constexpr long kClassRRSE = 57;
inline constexpr long kClassRAE = 58;
inline constexpr long kClassEntropyWithMSE = 65;
inline constexpr long kClassPurityWithMSE = 66;
inline constexpr long kClassMatthewsCorrel = 67;
inline constexpr long kClassMatthewsCorrelWithMSE = 68;
inline constexpr long kClassRocMeasure = 71;
inline constexpr long kClassBoundedRoc = 72;
inline constexpr long kClassRocWithMSE = 73;
inline constexpr long kClassRankMeasure = 74;
inline constexpr long kClassBoundedRank = 75;
inline constexpr long kClassRankWithMSE = 76;
inline constexpr long kClassPositiveCorrelWithMSE = 77;
inline constexpr long kClassJaccardSimilarity = 93;
inline constexpr long kClassRSE2 = 105;
inline constexpr long kClassRRSE2 = 106;
inline constexpr long kClassRAE2 = 107;
inline constexpr long kClassEnhancedRSE2 = 108;
inline constexpr long kClassEnhancedRAE2 = 109;
inline constexpr long kClassMaximumLikelihood = 112;
inline constexpr long kClassLogisticRMSE = 113;
inline constexpr long kClassFMeasure = 122;
inline constexpr long kClassHingeLoss = 124;
inline constexpr long kClassVariation = 126;
inline constexpr long kClassUnsupervisedFeatures = 127;
inline constexpr long kClassFalseBalance = 129;
inline constexpr long kClassEnhancedFalseBalance = 130;
inline constexpr long kClassRelativeFalseBalance = 131;
inline constexpr long kClassEnhancedRelativeFalseBalance = 132;

// Logistic regression only.
inline constexpr long kLogRegRSquare = 59;
inline constexpr long kLogRegBoundedRSquare = 60;
inline constexpr long kLogRegQuantileSpread = 61;
inline constexpr long kLogRegBoundedQuantileSpread = 62;
inline constexpr long kLogRegQuantileSpreadWithMSE = 63;
inline constexpr long kLogRegSymmetricRoc = 69;
inline constexpr long kLogRegBoundedSymmetricRoc = 70;
inline constexpr long kLogRegMaximumLikelihood = 114;
inline constexpr long kLogRegLogisticRMSE = 115;
inline constexpr long kLogRegHingeLoss = 125;

// Logic synthesis.
inline constexpr long kLogicHitsWithPunishment = 34;
inline constexpr long kLogicCostGainMatrix = 35;
inline constexpr long kLogicEntropy = 36;
inline constexpr long kLogicPurity = 37;
inline constexpr long kLogicEntropyWithMSE = 38;
inline constexpr long kLogicPurityWithMSE = 39;
inline constexpr long kLogicSensitivitySpecificity = 40;
inline constexpr long kLogicPpvNpv = 41;
inline constexpr long kLogicSSPN = 42;
inline constexpr long kLogicPositiveCorrel = 43;
inline constexpr long kLogicMatthewsCorrel = 44;
inline constexpr long kLogicEnhancedMSE = 45;
inline constexpr long kLogicEnhancedMAE = 46;
inline constexpr long kLogicEnhancedRSE = 47;
inline constexpr long kLogicEnhancedRAE = 48;
inline constexpr long kLogicMatthewsCorrelWithMSE = 64;
inline constexpr long kLogicPositiveCorrelWithMSE = 78;
inline constexpr long kLogicJaccardSimilarity = 94;
inline constexpr long kLogicEnhancedRSE2 = 110;
inline constexpr long kLogicEnhancedRAE2 = 111;
inline constexpr long kLogicFMeasure = 123;

// Every category.
inline constexpr long kCustom = 13;
// The hits functions measured against a reference error, a range of ids.
inline constexpr long kFirstHitsWithReference = kRelativeHitsWithRMSE;
inline constexpr long kLastHitsWithReference = kAbsoluteHitsWithRRSE2;

// The reference models (the values of keys::kRelativeSimpleModel) the
// relative measures compare a model with.
namespace reference {
inline constexpr long kTargetAverage = 0;
inline constexpr long kAverageSimpleModel = 1;
inline constexpr long kRandomTargetOutput = 2;
inline constexpr long kPredictorVariable = 3;
inline constexpr long kTargetMidrange = 4;
inline constexpr long kTargetMedian = 5;
inline constexpr long kTargetMajority = 6;
inline constexpr long kMajoritySimpleModel = 7;
} // namespace reference

// Whether a fitness function has that id (the engine computes every one).
bool IsKnown(long id);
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
// The maximum fitness grows with the records of the data set (the hits and
// selection-range functions, the cost/gain matrix); every other function's
// maximum is a constant of the function (1000, or the custom function's).
bool MaxFollowsRecords(long id);

} // namespace runfile::fitness
