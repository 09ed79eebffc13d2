#pragma once

// The "section#name" keys of run parameters that the core and the engine
// read. The keys are the run file's contract: use these constants, never
// literals.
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

// set_ff: fitness function
inline constexpr const char* kErrorType = "set_ff#ErrorType";
inline constexpr const char* kWithParsimony = "set_ff#WithParsimony";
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
inline constexpr const char* kLowerBound = "set_ff#LimiteOutOfRangeLowerBound";
inline constexpr const char* kUpperBound = "set_ff#LimiteOutOfRangeUpperBound";
inline constexpr const char* kCostGainTP = "set_ff#CostGainTP";
inline constexpr const char* kCostGainTN = "set_ff#CostGainTN";
inline constexpr const char* kCostGainFP = "set_ff#CostGainFP";
inline constexpr const char* kCostGainFN = "set_ff#CostGainFN";

// set_ncs: random numerical constants
inline constexpr const char* kNCuse = "set_ncs#NCuse";
inline constexpr const char* kNCtype = "set_ncs#NCtype";
inline constexpr const char* kNCnumconsts = "set_ncs#NCnumconsts";
inline constexpr const char* kNClbound = "set_ncs#NClbound";
inline constexpr const char* kNCubound = "set_ncs#NCubound";

// set_calc: maximum fitness per data set
inline constexpr const char* kTrainMaxFitness = "set_calc#train_MaxFitness";
inline constexpr const char* kTestMaxFitness = "set_calc#test_MaxFitness";

// data: data sets
inline constexpr const char* kTrainSamples = "data#train_Samples";
inline constexpr const char* kTestSamples = "data#test_Samples";
inline constexpr const char* kTrainTerminalCount = "data#train_TerminalCount";
inline constexpr const char* kTrainRowSelection = "data#train_RowSelection";
inline constexpr const char* kTestRowSelection = "data#test_RowSelection";
inline constexpr const char* kUseTestSet = "data#UseTestSet";

// run_gen: identification of the run
inline constexpr const char* kComments = "run_gen#Comments";
inline constexpr const char* kAuthor = "run_gen#Author";
inline constexpr const char* kRunName = "run_gen#Name";

// run_status
inline constexpr const char* kRunCount = "run_status#RunCount";
// The stored charts of the run panel: the live fitness and size charts and
// the bar charts beside them.
inline constexpr const char* kRTData = "run_status#RTData";
inline constexpr const char* kRTSizes = "run_status#RTSizes";
inline constexpr const char* kSubProgLengths = "run_status#SubProgLengths";
inline constexpr const char* kAllFitnessesChart = "run_status#AllFitnessesChart";
inline constexpr const char* kAllSizesChart = "run_status#AllSizesChart";

} // namespace runfile::keys
