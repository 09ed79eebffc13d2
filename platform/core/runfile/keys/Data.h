#pragma once

// Run-parameter keys ("section#name"): data sets and data preparation.
// runfile/RunParameterKeys.h describes the contract.
namespace runfile::keys {

// data: data sets
inline constexpr const char* kTrainSamples = "data#train_Samples";
inline constexpr const char* kTestSamples = "data#test_Samples";
inline constexpr const char* kTrainTerminalCount = "data#train_TerminalCount";
inline constexpr const char* kTrainRowSelection = "data#train_RowSelection";
inline constexpr const char* kTestRowSelection = "data#test_RowSelection";
inline constexpr const char* kUseTestSet = "data#UseTestSet";
// The training set's column labels, tab-separated, as the wizard read them.
inline constexpr const char* kTrainLabels = "data#train_Labels";
inline constexpr const char* kPartitionType = "data#PartitionType";
inline constexpr const char* kMerging = "data#Merging";
inline constexpr const char* kDiscretization = "data#Discretization";
inline constexpr const char* kDiscretizationThreshold = "data#DiscretizationThreshold";
inline constexpr const char* kDiscretizationThresholdType = "data#DiscretizationThresholdType";
inline constexpr const char* kNormalizationType = "data#NormalizationType";
// data: data preparation (partition view, normalisation range)
inline constexpr const char* kPartitionShowPercentage = "data#PartitionShowPercentage";
inline constexpr const char* kNormalizationNewMinValue = "data#NormalizationNewMinValue";
inline constexpr const char* kNormalizationNewMaxValue = "data#NormalizationNewMaxValue";

} // namespace runfile::keys
