#pragma once

// The "section#name" keys of run parameters that the core, the engine, the
// document and the panels read and write. The keys are the run file's
// contract: use these constants, never literals.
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
inline constexpr const char* kCFFLibrary = "set_ff#CFFLibrary";
inline constexpr const char* kCFFLibraryIndex = "set_ff#CFFLibraryIndex";
inline constexpr const char* kCFFTrainMaxFitness = "set_ff#CFFTrainMaxFitness";
inline constexpr const char* kCFFTestMaxFitness = "set_ff#CFFTestMaxFitness";

// set_lr: logistic regression and classification settings
inline constexpr const char* kBuckets = "set_lr#Buckets";
// The data set the logistic-regression analysis looks at (1 training).
inline constexpr const char* kLrDataSet = "set_lr#DataSet";
inline constexpr const char* kLogisticSetting = "set_lr#LogisticSetting";
inline constexpr const char* kClassificationSetting = "set_lr#ClassificationSetting";
inline constexpr const char* kSelectedChart = "set_lr#SelectedChart";

// set_gop: genetic operators
inline constexpr const char* kStrategies = "set_gop#Strategies";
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
inline constexpr const char* kMutation = "set_gop#Mutation";
inline constexpr const char* kFunctionInsertion = "set_gop#FunctionInsertion";
inline constexpr const char* kRandomChromosomes = "set_gop#RandomChromosomes";
inline constexpr const char* kUniformGeneRecombination = "set_gop#UniformGeneRecombination";
inline constexpr const char* kInversion = "set_gop#Inversion";
inline constexpr const char* kOnePointRec = "set_gop#OnePointRec";
inline constexpr const char* kTwoPointRec = "set_gop#TwoPointRec";
inline constexpr const char* kGeneRec = "set_gop#GeneRec";
inline constexpr const char* kGeneTransp = "set_gop#GeneTransp";
inline constexpr const char* kIS = "set_gop#IS";
inline constexpr const char* kRIS = "set_gop#RIS";

// set_ncs: random numerical constants
inline constexpr const char* kNCuse = "set_ncs#NCuse";
inline constexpr const char* kNCtype = "set_ncs#NCtype";
inline constexpr const char* kNCnumconsts = "set_ncs#NCnumconsts";
inline constexpr const char* kNClbound = "set_ncs#NClbound";
inline constexpr const char* kNCubound = "set_ncs#NCubound";
inline constexpr const char* kNCConstantFineTuning = "set_ncs#NCConstantFineTuning";
inline constexpr const char* kNCConstantRangeFinding = "set_ncs#NCConstantRangeFinding";
inline constexpr const char* kNCmutation = "set_ncs#NCmutation";
inline constexpr const char* kNCdcMutation = "set_ncs#NCdcMutation";
inline constexpr const char* kNCdcTransp = "set_ncs#NCdcTransp";
inline constexpr const char* kNCdcInversion = "set_ncs#NCdcInversion";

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

// Function set: the math functions, the user functions, the selectors
inline constexpr const char* kUseMathFunctions = "FF#UseMathFunctions";
inline constexpr const char* kUseUDFs = "UDF#UseUDFs";
inline constexpr const char* kSelectorMaxArity = "functions#SelectorMaxArity";
inline constexpr const char* kSelectorFunctions = "functions#SelectorFunctions";
inline constexpr const char* kUdfSelectorMaxArity = "UDF#SelectorMaxArity";
inline constexpr const char* kUdfSelectorFunctions = "UDF#SelectorFunctions";

// hist: the model history
inline constexpr const char* kWorkingStatistic = "hist#WorkingStatistic";

// res_code: the code generator
inline constexpr const char* kCodeLanguage = "res_code#Language";
inline constexpr const char* kCodeGrammarType = "res_code#GrammarType";
inline constexpr const char* kCodeOutputType = "res_code#OutputType";
inline constexpr const char* kCodeUseFieldNames = "res_code#UseFieldNames";
inline constexpr const char* kCodeTextOnly = "res_code#TextOnly";
inline constexpr const char* kCodeTreeZoom = "res_code#TreeZoom";
// Scoring of new data: output path, content and separator codes.
inline constexpr const char* kScoringPath = "scoring#Path";
inline constexpr const char* kScoringOutputContent = "scoring#OutputContent";
inline constexpr const char* kScoringSeparator = "scoring#Separator";

// run_gen: identification of the run
inline constexpr const char* kComments = "run_gen#Comments";
inline constexpr const char* kAuthor = "run_gen#Author";
inline constexpr const char* kRunName = "run_gen#Name";
inline constexpr const char* kNotes = "run_gen#Notes";

// run_status
inline constexpr const char* kRunCount = "run_status#RunCount";
inline constexpr const char* kEvolveUntil = "run_status#EvolveUntil";
inline constexpr const char* kStopValue = "run_status#StopValue";
inline constexpr const char* kRandomFrom = "run_status#RandomFrom";
inline constexpr const char* kRandomTo = "run_status#RandomTo";
inline constexpr const char* kUpdateCharts = "run_status#UpdateCharts";
inline constexpr const char* kBestOfRunTrainMaxFit = "run_status#BestOfRunTrainMaxFit";
inline constexpr const char* kLeftChartsSelection = "run_status#LeftChartsSelection";
inline constexpr const char* kRightChartsSelection = "run_status#RightChartsSelection";
inline constexpr const char* kShowCFinPercentages = "run_status#ShowCFinPercentages";
inline constexpr const char* kUsageChart = "run_status#UsageChart";
inline constexpr const char* kRealTimeChart = "run_status#rtchart";
inline constexpr const char* kModels = "run_status#Models";
// The models (by Models.Id, space-separated) whose stored statistics of the
// training and of the testing data were computed on data that have changed
// since; written by the library's StaleStats.
inline constexpr const char* kStaleTrainingStats = "run_status#StaleTrainingStats";
inline constexpr const char* kStaleTestingStats = "run_status#StaleTestingStats";
// The size of the active model, refreshed by RunHelper::UpdateChromosomeSize.
inline constexpr const char* kSubProgLengths = "run_status#SubProgLengths";
inline constexpr const char* kProgLength = "run_status#ProgLength";
inline constexpr const char* kProgramSize = "run_status#ProgramSize";
inline constexpr const char* kNoLiterals = "run_status#NoLiterals";
inline constexpr const char* kUsedVariables = "run_status#UsedVariables";

// results_status: statistics of the active model on each data set
inline constexpr const char* kTrainCalcErrors = "results_status#train_CalcErrors";
inline constexpr const char* kTestCalcErrors = "results_status#test_CalcErrors";
inline constexpr const char* kTrainRMSE = "results_status#train_RMSE";
inline constexpr const char* kTestRMSE = "results_status#test_RMSE";
inline constexpr const char* kTrainTP = "results_status#train_TP";
inline constexpr const char* kTrainRecall = "results_status#train_recall";
inline constexpr const char* kTrainPrecision = "results_status#train_precision";
inline constexpr const char* kTestFitness = "results_status#test_Fitness";
// The data set the results panel showed last (1 training, 2 validation).
inline constexpr const char* kResultsDataSet = "results_status#dataset";
// The Results panel's mode (0 table, 1 charts), chart kind and series shown.
inline constexpr const char* kResultsMode = "results_status#mode";
inline constexpr const char* kTrainDataMode = "results_status#train_DataMode";
inline constexpr const char* kTestDataMode = "results_status#test_DataMode";
inline constexpr const char* kTrainResultsToShow = "results_status#train_ResultsToShow";
inline constexpr const char* kTrainAUCROC = "results_status#train_AUCROC";
inline constexpr const char* kTrainOutliers = "results_status#train_Outliers";
inline constexpr const char* kTestOutliers = "results_status#test_Outliers";
inline constexpr const char* kTrainUpDownAccuracy = "results_status#train_UpDownAccuracy";
inline constexpr const char* kTrainUpDownError = "results_status#train_UpDownError";
inline constexpr const char* kTestUpDownAccuracy = "results_status#test_UpDownAccuracy";
inline constexpr const char* kTestUpDownError = "results_status#test_UpDownError";
inline constexpr const char* kTrainUpDownHits = "results_status#train_UpDownHits";
inline constexpr const char* kTrainUpDownHitErrors = "results_status#train_UpDownHitErrors";
inline constexpr const char* kTestUpDownHits = "results_status#test_UpDownHits";
inline constexpr const char* kTestUpDownHitErrors = "results_status#test_UpDownHitErrors";
inline constexpr const char* kTrainMSE = "results_status#train_MSE";
inline constexpr const char* kTestMSE = "results_status#test_MSE";
// The section of the statistics labels; their names take the prefix "train_"
// or "test_" of the data shown.
inline constexpr const char* kResultsStatusSection = "results_status#";

// tsp_main: the choices of the Predictions panel of time-series runs. The
// prediction count is stored under the prefix of the part shown last.
inline constexpr const char* kTspMainSection = "tsp_main#";
inline constexpr const char* kTspTrainPredictions = "tsp_main#train_tsPredictions";
inline constexpr const char* kTspTestPredictions = "tsp_main#test_tsPredictions";
inline constexpr const char* kTspResultsToShow = "tsp_main#TSResultsToShow";
inline constexpr const char* kTspWhich = "tsp_main#TSWhich";
// The stored charts of the run panel: the live fitness and size charts and
// the bar charts beside them.
inline constexpr const char* kRTData = "run_status#RTData";
inline constexpr const char* kRTSizes = "run_status#RTSizes";
inline constexpr const char* kAllFitnessesChart = "run_status#AllFitnessesChart";
inline constexpr const char* kAllSizesChart = "run_status#AllSizesChart";

// The 8 random-constant operator rates, in the order of the settings panel's boxes.
inline constexpr const char* kConstantOperatorRates[8] = {
    "set_ncs#NCmutation",      "set_ncs#NCdcMutation",         "set_ncs#NCdcTransp",
    "set_ncs#NCdcInversion",   "set_ncs#NCConstantFineTuning", "set_ncs#NCConstantRangeFinding",
    "set_ncs#NCPermutationDc", "set_ncs#NCConstantInsertion"};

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
