#pragma once
#include "platform/core/runfile/RunParameterKeys.h"

// The run parameters of the Settings panel that the shared key list does not
// name yet. They live beside the shared list rather than in it, in their own
// namespace, so that a key added there later never collides with one here.
namespace runfile::keys::settings {

// set_gen
inline constexpr const char* kACIGenerations = "set_gen#ACIGenerations";
inline constexpr const char* kACICycles = "set_gen#ACICycles";
inline constexpr const char* kAppendOptimizations = "set_gen#AppendOptimizations";
inline constexpr const char* kEngineKind = "set_gen#EngineKind";

// set_ff
inline constexpr const char* kParsimonyPressureRate = "set_ff#ParsimonyPressureRate";
inline constexpr const char* kWithVariablePressureRate = "set_ff#WithVariablePressureRate";
inline constexpr const char* kVariablePressureRate = "set_ff#VariablePressureRate";
inline constexpr const char* kBetaFMeasure = "set_ff#BetaFMeasure";
inline constexpr const char* kBins = "set_ff#Bins";
inline constexpr const char* kInnerMargin = "set_ff#InnerMargin";
inline constexpr const char* kOuterMargin = "set_ff#OuterMargin";
inline constexpr const char* kMiniBatchMode = "set_ff#MiniBatchMode";
inline constexpr const char* kMiniBatchModePeriod = "set_ff#MiniBatchModePeriod";
// The custom fitness function: its script, time limit and maxima.
inline constexpr const char* kCustomFitnessFunction = "set_ff#CustomFitnessFunction";
inline constexpr const char* kCFFTimeout = "set_ff#CFFTimeout";
inline constexpr const char* kCFFTrainMaxFitness = "set_ff#CFFTrainMaxFitness";
inline constexpr const char* kCFFTestMaxFitness = "set_ff#CFFTestMaxFitness";

// set_lr
inline constexpr const char* kBuckets = "set_lr#Buckets";

// set_gop: the strategy lists and the 24 operator rates, in box order
inline constexpr const char* kStrategies = "set_gop#Strategies";
inline constexpr const char* kStrategiesNoRand = "set_gop#StrategiesNoRand";
inline constexpr const char* kGeneOperatorRates[24] = {
    "set_gop#Mutation", "set_gop#Inversion", "set_gop#OnePointRec", "set_gop#TwoPointRec",
    "set_gop#GeneRec", "set_gop#GeneTransp", "set_gop#IS", "set_gop#RIS",
    "set_gop#FunctionInsertion", "set_gop#LeafMutation", "set_gop#BiasedLeafMutation",
    "set_gop#ConservativeFunctionMutation", "set_gop#Permutation", "set_gop#ConservativePermutation",
    "set_gop#BiasedMutation", "set_gop#TailInversion", "set_gop#TailMutation", "set_gop#StumblingMutation",
    "set_gop#UniformRecombination", "set_gop#UniformGeneRecombination", "set_gop#RandomChromosomes",
    "set_gop#RandomCloning", "set_gop#BestCloning", "set_gop#ConservativeMutation"};

// set_ncs: the 8 random-constant operator rates, in box order
inline constexpr const char* kConstantOperatorRates[8] = {
    "set_ncs#NCmutation", "set_ncs#NCdcMutation", "set_ncs#NCdcTransp", "set_ncs#NCdcInversion",
    "set_ncs#NCConstantFineTuning", "set_ncs#NCConstantRangeFinding", "set_ncs#NCPermutationDc",
    "set_ncs#NCConstantInsertion"};

} // namespace runfile::keys::settings
