/*
 * Holds the keys of the genetic operators (set_gop) and of the random numerical constants
 * (set_ncs), in two forms: arrays for code that walks all rates by position, and single constants
 * for code that wants one rate. Both forms spell the same text separately, so a key changed in one
 * must be changed in the other. The order of an array is part of its meaning, since an index
 * stands for a box of the settings panel. An initializer shorter than the declared size would
 * still compile and leave null pointers at the end.
 */
#pragma once

// Run-parameter keys ("section#name"): genetic operators and random numerical constants.
// runfile/RunParameterKeys.h describes the contract.
namespace runfile::keys {

// set_gop: genetic operators
inline constexpr const char* kStrategies = "set_gop#Strategies";
// Neither this key nor kStrategies is a rate, so neither appears in the array below.
inline constexpr const char* kStrategiesNoRand = "set_gop#StrategiesNoRand";
// The 24 operator rates, in the order of the settings panel's boxes.
inline constexpr const char* kGeneOperatorRates[24] = {"set_gop#Mutation",
                                                       "set_gop#Inversion",
                                                       "set_gop#OnePointRec",
                                                       "set_gop#TwoPointRec",
                                                       "set_gop#GeneRec",
                                                       "set_gop#GeneTransp",
                                                       "set_gop#IS",
                                                       "set_gop#RIS",
                                                       "set_gop#FunctionInsertion",
                                                       "set_gop#LeafMutation",
                                                       "set_gop#BiasedLeafMutation",
                                                       "set_gop#ConservativeFunctionMutation",
                                                       "set_gop#Permutation",
                                                       "set_gop#ConservativePermutation",
                                                       "set_gop#BiasedMutation",
                                                       "set_gop#TailInversion",
                                                       "set_gop#TailMutation",
                                                       "set_gop#StumblingMutation",
                                                       "set_gop#UniformRecombination",
                                                       "set_gop#UniformGeneRecombination",
                                                       "set_gop#RandomChromosomes",
                                                       "set_gop#RandomCloning",
                                                       "set_gop#BestCloning",
                                                       "set_gop#ConservativeMutation"};
// From here to kRIS, each constant repeats one entry of kGeneOperatorRates; this one equals entry
// 0. The 13 entries without a constant here, such as set_gop#LeafMutation at index 9, have theirs
// in keys/Older.h.
inline constexpr const char* kMutation = "set_gop#Mutation";
// The order here is not the array's: this is entry 8, and the next two are entries 20 and 19, so
// an index can't be counted off from these lines.
inline constexpr const char* kFunctionInsertion = "set_gop#FunctionInsertion";
inline constexpr const char* kRandomChromosomes = "set_gop#RandomChromosomes";
inline constexpr const char* kUniformGeneRecombination = "set_gop#UniformGeneRecombination";
inline constexpr const char* kInversion = "set_gop#Inversion";
inline constexpr const char* kOnePointRec = "set_gop#OnePointRec";
inline constexpr const char* kTwoPointRec = "set_gop#TwoPointRec";
inline constexpr const char* kGeneRec = "set_gop#GeneRec";
inline constexpr const char* kGeneTransp = "set_gop#GeneTransp";
// "IS" also ends "RIS", so a search for part of a name would find both operators.
inline constexpr const char* kIS = "set_gop#IS";
inline constexpr const char* kRIS = "set_gop#RIS";

// set_ncs: random numerical constants
inline constexpr const char* kNCuse = "set_ncs#NCuse";
inline constexpr const char* kNCtype = "set_ncs#NCtype";
inline constexpr const char* kNCnumconsts = "set_ncs#NCnumconsts";
// The bounds of the constants, apart from kLowerBound and kUpperBound, which are in set_ff.
inline constexpr const char* kNClbound = "set_ncs#NClbound";
inline constexpr const char* kNCubound = "set_ncs#NCubound";
// Entry 4 of kConstantOperatorRates, and the next key is entry 5; both are rates although they
// stand among the settings.
inline constexpr const char* kNCConstantFineTuning = "set_ncs#NCConstantFineTuning";
inline constexpr const char* kNCConstantRangeFinding = "set_ncs#NCConstantRangeFinding";
// Entries 0 to 3 of kConstantOperatorRates, in order. kRateCorrections in keys/Older.h lists these
// four names without their section, so a renaming has to reach that list too.
inline constexpr const char* kNCmutation = "set_ncs#NCmutation";
inline constexpr const char* kNCdcMutation = "set_ncs#NCdcMutation";
inline constexpr const char* kNCdcTransp = "set_ncs#NCdcTransp";
inline constexpr const char* kNCdcInversion = "set_ncs#NCdcInversion";

// The 8 random-constant operator rates, in the order of the settings panel's boxes.
inline constexpr const char* kConstantOperatorRates[8] = {
    "set_ncs#NCmutation",      "set_ncs#NCdcMutation",         "set_ncs#NCdcTransp",
    "set_ncs#NCdcInversion",   "set_ncs#NCConstantFineTuning", "set_ncs#NCConstantRangeFinding",
    "set_ncs#NCPermutationDc", "set_ncs#NCConstantInsertion"};

} // namespace runfile::keys
