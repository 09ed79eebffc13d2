/*
 * Gives the fitness and logistic-regression parameters of a run one compile-time spelling each, so
 * code that reads a parameter and code that writes it meet on the same text. The part before # is
 * the section, set_ff or set_lr, and the part after it the name. A misspelt constant fails to
 * compile, whereas a changed literal compiles and no longer matches entries stored under the
 * former text. The constants are plain pointers, so == between two of them compares addresses, not
 * characters.
 */
#pragma once

// Run-parameter keys ("section#name"): the fitness function and the logistic-regression settings.
// runfile/RunParameterKeys.h describes the contract.
namespace runfile::keys {

// set_ff: fitness function
inline constexpr const char* kErrorType = "set_ff#ErrorType";
inline constexpr const char* kWithParsimony = "set_ff#WithParsimony";
// Separate from data#DiscretizationThreshold, which belongs to data preparation; the section keeps
// the two apart.
inline constexpr const char* kThreshold = "set_ff#Threshold";
inline constexpr const char* kThresholdType = "set_ff#ThresholdType";
inline constexpr const char* kMiniBatchMode = "set_ff#MiniBatchMode";
inline constexpr const char* kMiniBatchModePeriod = "set_ff#MiniBatchModePeriod";
inline constexpr const char* kRelativeSimpleModel = "set_ff#RelativeSimpleModel";
inline constexpr const char* kPredictorVariableIndex = "set_ff#PredictorVariableIndex";
inline constexpr const char* kSelectionRange = "set_ff#SelectionRange";
inline constexpr const char* kPrecision = "set_ff#Precision";
inline constexpr const char* kReward = "set_ff#Reward";
inline constexpr const char* kPunishment = "set_ff#Punishment";
inline constexpr const char* kIncrement = "set_ff#Increment";
// The stored name is longer than the constant's and spelled "Limite"; that spelling is part of the
// key and has to stay.
inline constexpr const char* kLowerBound = "set_ff#LimiteOutOfRangeLowerBound";
inline constexpr const char* kUpperBound = "set_ff#LimiteOutOfRangeUpperBound";
// These four keys differ only in their last two letters, so a mix-up compiles and silently picks
// another one's value.
inline constexpr const char* kCostGainTP = "set_ff#CostGainTP";
inline constexpr const char* kCostGainTN = "set_ff#CostGainTN";
inline constexpr const char* kCostGainFP = "set_ff#CostGainFP";
inline constexpr const char* kCostGainFN = "set_ff#CostGainFN";
inline constexpr const char* kBins = "set_ff#Bins";
inline constexpr const char* kParsimonyPressureRate = "set_ff#ParsimonyPressureRate";
inline constexpr const char* kWithVariablePressureRate = "set_ff#WithVariablePressureRate";
inline constexpr const char* kVariablePressureRate = "set_ff#VariablePressureRate";
inline constexpr const char* kInnerMargin = "set_ff#InnerMargin";
inline constexpr const char* kOuterMargin = "set_ff#OuterMargin";
inline constexpr const char* kBetaFMeasure = "set_ff#BetaFMeasure";
// The custom fitness function: its code, time limit, library and maxima.
inline constexpr const char* kCustomFitnessFunction = "set_ff#CustomFitnessFunction";
inline constexpr const char* kCFFTimeout = "set_ff#CFFTimeout";
// This text is also the beginning of the next key, so keys must be compared whole, not by prefix.
inline constexpr const char* kCFFLibrary = "set_ff#CFFLibrary";
inline constexpr const char* kCFFLibraryIndex = "set_ff#CFFLibraryIndex";
// Distinct from set_calc#train_MaxFitness, although both name a maximum fitness for the training
// data.
inline constexpr const char* kCFFTrainMaxFitness = "set_ff#CFFTrainMaxFitness";
inline constexpr const char* kCFFTestMaxFitness = "set_ff#CFFTestMaxFitness";

// set_lr: logistic regression and classification settings
inline constexpr const char* kBuckets = "set_lr#Buckets";
// The data set the logistic-regression analysis looks at (1 training).
inline constexpr const char* kLrDataSet = "set_lr#DataSet";
inline constexpr const char* kLogisticSetting = "set_lr#LogisticSetting";
inline constexpr const char* kClassificationSetting = "set_lr#ClassificationSetting";
inline constexpr const char* kSelectedChart = "set_lr#SelectedChart";

} // namespace runfile::keys
