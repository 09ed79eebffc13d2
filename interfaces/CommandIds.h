#pragma once

// The ids of the command-bar controls (config/MainBar.xml). A command reaches
// the shell by its id, and the shell forwards it to the hub with the same id
// as event id, so these numbers are also hub event ids (see HubEvents.h).
namespace cmd {

enum CommandId : long {
    // File
    kNewRun = 57600,
    kOpen = 57601,
    kClose = 57602,
    kSave = 57603,
    kSaveAs = 57604,
    kPrint = 57607,
    kExit = 57665,
    kReopenLastSession = 1161,
    kCloseAll = 1096,
    kSaveAll = 1097,
    kConvertToLogisticRegression = 1138,
    kConvertToClassification = 1140,
    kDeploySelectedModel = 1143,
    kDeploySelectedEnsemble = 1144,

    // Edit
    kCopy = 57634,
    kRunIdentification = 1021,
    kChangeSeedModel = 1022,
    kChangeSeedModelWithConstants = 1208,
    kAddNeutralGene = 1087,
    kAddNeutralGenesToModel = 1207,
    kConfirmHistoryDeletion = 1049,

    // View
    kHome = 1059,
    kRunReport = 1079,
    kRefreshReport = 1168,
    kStatusBar = 59393,
    kCurrentDataSet = 1205,
    kTrainingData = 1030,
    kTestingData = 1031,
    kValidationData = 1111,
    kChangeTrainingData = 1023,
    kChangeTestingData = 1024,
    kGeneralSettings = 1032,
    kFitnessFunction = 1033,
    kGeneticOperators = 1037,
    kNumericalConstants = 1036,
    kTimeSeriesSettings = 1124,
    kLinkingFunction = 1206,
    kBuiltInFunctions = 1038,
    kUserFunctions = 1039,
    kNewDynamicFunction = 1122,
    kNewStaticFunction = 1123,
    kImportFunctionSet = 1151,
    kImportUDFs = 1204,
    kHistory = 1041,
    kTrainingResults = 1042,
    kTestingResults = 1043,
    kCurveFitting = 1084,
    kResultsStatistics = 1085,
    kModelTrees = 1044,      // the model as expression trees
    kModelKarvaGenes = 1045, // the model's genes in Karva notation
    kModel = 1091,
    kKarvaNotation = 1063,
    kGrammar = 1064,
    // The code generator's languages; each caption is the language's name.
    kLanguageAda = 1092,
    kLanguageC = 1093,
    kLanguageCpp = 1094,
    kLanguageCSharp = 1098,
    kLanguageFortran = 1099,
    kLanguageJava = 1100,
    kLanguageJavascript = 1101,
    kLanguageMatlab = 1102,
    kLanguagePascal = 1103,
    kLanguagePerl = 1104,
    kLanguagePhp = 1105,
    kLanguagePython = 1106,
    kLanguageR = 1107,
    kLanguageVbNet = 1108,
    kLanguageVba = 1199,
    kLanguageVerilog = 1200,
    kLanguageVhdl = 1201,
    kScoring = 1046,
    kScoreDataSet = 1125,
    kScoreDatabase = 1126,

    // Run panel
    kRunPanel = 1050,
    kStart = 1065,
    kContinue = 1066,
    kSimplify = 1067,
    kStop = 1076,
    kTestBestModel = 1110,
    kComplexify = 1186,
    // Run panel charts
    kUsageVariables = 1072,
    kUsageFunctions = 1073,
    kUsageAbsolute = 1074,
    kUsageRelative = 1075,
    kUsageConstants = 1078,
    kTargetsAndOutputs = 1089,
    kModelFit = 1090,
    kBestFitness = 1119,
    kAllSizes = 1120,
    kAllFitnesses = 1121,
    kResiduals = 1146,
    kScatter = 1147,
    kSortedFit = 1149,
    kErrorDistribution = 1150,
    kRocCurveChart = 1187,
    kLiftChartChart = 1188,
    kGainsChartChart = 1189,
    kConfusionMatrixChart = 1190,
    kClassificationError = 1191,
    kProbabilityCurve = 1192,
    kQuantileChart = 1193,
    kBinomialFit = 1194,
    kProgramLength = 1195,
    kSubProgramLengths = 1196,

    // Settings panel: model management and strategies
    kKeepBestModelOnly = 1173,
    kKeepCurrentHistoryOnly = 1174,
    kAppendBestModelsOnly = 1175,
    kAppendOptimizationHistories = 1176,
    kAppendCompatibleHistories = 1177,
    kOptimalEvolution = 1178,
    kConstantFineTuning = 1179,
    kModelFineTuning = 1180,
    kSubsetSelection = 1181,
    kCustomStrategy = 1182,
    kUseRandomNumericalConstants = 1183,

    // History
    kShowHistory = 1145,
    kRestoreHistory = 1148,
    kSetWorkingStatistic = 1163,
    kImportModels = 1164,
    kAddSimpleModels = 1165,
    kClearHistory = 1166,
    kDeleteActiveModel = 1167,
    kKeepActiveModelOnly = 1197,
    kUpdateAllThresholds = 1202,
    kUpdateCurrentThreshold = 1203,

    // Data
    kPartitionDataSets = 1152,
    kMapCategories = 1153,
    kMapMissingValues = 1154,
    kMergeClasses = 1155,
    kNormalize = 1156,
    kChangeDataSet = 1157,
    kDeleteValidationSet = 1158,
    kDeleteRecords = 1160,

    // Logistic regression analysis
    kQuantileTable = 1128,
    kQuantileRegression = 1129,
    kLogisticFit = 1130,
    kRocCurve = 1131,
    kConfusionMatrix = 1132,
    kCutoffPoints = 1133,
    kGainsChart = 1134,
    kLiftChart = 1135,
    kLogisticStatistics = 1136,
    kClassRepresentation = 1139,
    kLogisticAnalysis = 1198,

    // Help
    kHelpTopics = 1047,
    kAbout = 1086,
    kLogisticRegressionHelp = 1141,
};

// The model panel's code-language commands: Karva notation, the grammar and
// the languages of the code generator (1092-1094, 1098-1108, 1199-1201). The
// command's event name names the language.
inline constexpr bool IsCodeLanguageCommand(long id)
{
    return id == kKarvaNotation || id == kGrammar || (id >= kLanguageAda && id <= kLanguageCpp)
           || (id >= kLanguageCSharp && id <= kLanguageVbNet) || (id >= kLanguageVba && id <= kLanguageVhdl);
}

} // namespace cmd
