#pragma once

// Run-parameter keys ("section#name"): older run files.
// runfile/RunParameterKeys.h describes the contract.
namespace runfile::keys {

// Older run files: what opening one of an earlier version adds or corrects.
inline constexpr const char* kBestCloning = "set_gop#BestCloning";
inline constexpr const char* kRandomCloning = "set_gop#RandomCloning";
inline constexpr const char* kLeafMutation = "set_gop#LeafMutation";
inline constexpr const char* kBiasedLeafMutation = "set_gop#BiasedLeafMutation";
inline constexpr const char* kConservativeMutation = "set_gop#ConservativeMutation";
inline constexpr const char* kConservativeFunctionMutation = "set_gop#ConservativeFunctionMutation";
inline constexpr const char* kPermutation = "set_gop#Permutation";
inline constexpr const char* kConservativePermutation = "set_gop#ConservativePermutation";
inline constexpr const char* kBiasedMutation = "set_gop#BiasedMutation";
inline constexpr const char* kStumblingMutation = "set_gop#StumblingMutation";
inline constexpr const char* kTailMutation = "set_gop#TailMutation";
inline constexpr const char* kTailInversion = "set_gop#TailInversion";
inline constexpr const char* kUniformRecombination = "set_gop#UniformRecombination";
inline constexpr const char* kNCPermutationDc = "set_ncs#NCPermutationDc";
inline constexpr const char* kNCConstantInsertion = "set_ncs#NCConstantInsertion";
inline constexpr const char* kTrainPath = "data#train_Path";
inline constexpr const char* kTestPath = "data#test_Path";
inline constexpr const char* kTrainOriginalSource = "data#train_OriginalSource";
inline constexpr const char* kTestOriginalSource = "data#test_OriginalSource";
// Operator rates that older versions kept under other values; corrected in
// every section that holds the name.
inline constexpr const char* kRateCorrections[12] = {"Mutation",   "TwoPointRec",  "OnePointRec", "GeneRec",
                                                     "GeneTransp", "RIS",          "IS",          "Inversion",
                                                     "NCmutation", "NCdcMutation", "NCdcTransp",  "NCdcInversion"};
// Parameters an old run database keeps that are not carried over.
inline constexpr const char* kOldRealTimeDataElement = "RTDATA";

} // namespace runfile::keys
