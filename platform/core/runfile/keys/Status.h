#pragma once

// Run-parameter keys ("section#name"): what the panels show: run status, results and predictions.
// runfile/RunParameterKeys.h describes the contract.
namespace runfile::keys {

// run_status
inline constexpr const char* kRunCount = "run_status#RunCount";
inline constexpr const char* kEvolveUntil = "run_status#EvolveUntil";
inline constexpr const char* kStopValue = "run_status#StopValue";
inline constexpr const char* kRandomFrom = "run_status#RandomFrom";
inline constexpr const char* kRandomTo = "run_status#RandomTo";
inline constexpr const char* kUpdateCharts = "run_status#UpdateCharts";
inline constexpr const char* kBestOfRunTrainMaxFit = "run_status#BestOfRunTrainMaxFit";
// What the run panel showed when its last run ended, as shown (texts): the
// generation, the best fitness, the change rate, the time of the last change
// and the best of the run on the training and the testing data.
inline constexpr const char* kGeneration = "run_status#Generation";
inline constexpr const char* kBestFitness = "run_status#BestFitness";
inline constexpr const char* kChangedGen = "run_status#ChangedGen";
inline constexpr const char* kChangeTime = "run_status#ChangeTime";
inline constexpr const char* kBestOfRunTrainFitness = "run_status#BestOfRunTrainFitness";
inline constexpr const char* kBestOfRunTrainRsquare = "run_status#BestOfRunTrainRsquare";
inline constexpr const char* kBestOfRunTestFitness = "run_status#BestOfRunTestFitness";
inline constexpr const char* kBestOfRunTestRsquare = "run_status#BestOfRunTestRsquare";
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

} // namespace runfile::keys
