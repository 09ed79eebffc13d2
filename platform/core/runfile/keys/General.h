#pragma once

// Run-parameter keys ("section#name"): general settings, maximum fitness per data set, identification of the run.
// runfile/RunParameterKeys.h describes the contract.
namespace runfile::keys {

// set_gen: general settings
inline constexpr const char* kProblemCategory = "set_gen#ProblemCategory";
inline constexpr const char* kGenes = "set_gen#Genes";
inline constexpr const char* kHead = "set_gen#Head";
inline constexpr const char* kChromosomes = "set_gen#Chromosomes";
inline constexpr const char* kLinkingFunction = "set_gen#LinkingFunction";
inline constexpr const char* kAppendToHistory = "set_gen#AppendToHistory";
inline constexpr const char* kSaveRunHistory = "set_gen#SaveRunHistory";
inline constexpr const char* kACIEnabled = "set_gen#ACIEnabled";
inline constexpr const char* kACIMaxComplexity = "set_gen#ACIMaxComplexity";
inline constexpr const char* kTsIsTesting = "set_gen#tsIsTesting";
inline constexpr const char* kTsTestSamples = "set_gen#tsTestSamples";
inline constexpr const char* kTsEmbeddDim = "set_gen#tsEmbeddDim";
inline constexpr const char* kTsDelayTime = "set_gen#tsDelayTime";
// The random seed: the same run file and seed give the same models. 0 or
// absent draws a new seed for every run.
inline constexpr const char* kSeed = "set_gen#Seed";
inline constexpr const char* kAppendOptimizations = "set_gen#AppendOptimizations";
inline constexpr const char* kEngineKind = "set_gen#EngineKind";
inline constexpr const char* kACIGenerations = "set_gen#ACIGenerations";
inline constexpr const char* kACICycles = "set_gen#ACICycles";

// set_calc: maximum fitness per data set
inline constexpr const char* kTrainMaxFitness = "set_calc#train_MaxFitness";
inline constexpr const char* kTestMaxFitness = "set_calc#test_MaxFitness";

// run_gen: identification of the run
inline constexpr const char* kComments = "run_gen#Comments";
inline constexpr const char* kAuthor = "run_gen#Author";
inline constexpr const char* kRunName = "run_gen#Name";
inline constexpr const char* kNotes = "run_gen#Notes";

} // namespace runfile::keys
