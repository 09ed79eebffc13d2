-- Run parameters shared by every default run, with the values a new run starts
-- from. Layout: (Id, namespace, element, type, type, intvalue, floatvalue,
-- longtextvalue). Types: 2 Integer, 3 Long, 5 Double, 8 String, 11 Boolean.
-- Unused value columns hold -1, -1.0 and '--'; Booleans hold '1' or '0'.
-- The category files (FF.sql, CL.sql, TS.sql, LS.sql) adjust what differs.

-- General settings
INSERT INTO RunParameters VALUES (null, 'set_gen', 'ProblemCategory', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'Genes', 3, 3, 3, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'Head', 3, 3, 8, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'Chromosomes', 3, 3, 30, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'LinkingFunction', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'ACIEnabled', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'ACIGenerations', 3, 3, 2000, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'ACICycles', 3, 3, 3, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'ACIMaxComplexity', 3, 3, 6, -1.0, '--');
-- "Append Compatible Histories": save the history and append to it.
INSERT INTO RunParameters VALUES (null, 'set_gen', 'SaveRunHistory', 11, 11, -1, -1.0, '1');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'AppendToHistory', 11, 11, -1, -1.0, '1');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'AppendOptimizations', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'tsEmbeddDim', 3, 3, 10, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'tsDelayTime', 3, 3, 1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'tsTestSamples', 3, 3, 10, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gen', 'tsIsTesting', 2, 2, 0, -1.0, '--');

-- Fitness function
INSERT INTO RunParameters VALUES (null, 'set_ff', 'ErrorType', 2, 2, 6, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'WithParsimony', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'ParsimonyPressureRate', 5, 5, -1, 0.15, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'WithVariablePressureRate', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'VariablePressureRate', 5, 5, -1, 0.01, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'SelectionRange', 5, 5, -1, 10.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'Precision', 5, 5, -1, 0.1, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'Threshold', 5, 5, -1, 0.5, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'ThresholdType', 2, 2, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'Reward', 5, 5, -1, 1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'Punishment', 5, 5, -1, -2.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'Increment', 5, 5, -1, 1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'InnerMargin', 5, 5, -1, 0.1, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'OuterMargin', 5, 5, -1, 0.25, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'Bins', 3, 3, 10, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'BetaFMeasure', 5, 5, -1, 1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CostGainTP', 5, 5, -1, 0.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CostGainTN', 5, 5, -1, 0.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CostGainFP', 5, 5, -1, 0.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CostGainFN', 5, 5, -1, 0.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'LimiteOutOfRangeLowerBound', 5, 5, -1, -100.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'LimiteOutOfRangeUpperBound', 5, 5, -1, 100.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'RelativeSimpleModel', 2, 2, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'PredictorVariableIndex', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'MiniBatchMode', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'MiniBatchModePeriod', 3, 3, 50, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CustomFitnessFunction', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CFFTrainMaxFitness', 5, 5, -1, 1000.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CFFTestMaxFitness', 5, 5, -1, 1000.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CFFTimeout', 3, 3, 1000, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CFFLibraryIndex', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ff', 'CFFLibrary', 8, 8, -1, -1.0, 'MRVNCustomFitnessJS.dll');

-- Genetic operators: the "Optimal Evolution" preset
INSERT INTO RunParameters VALUES (null, 'set_gop', 'Strategies', 2, 2, 1178, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'StrategiesNoRand', 2, 2, 1178, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'Mutation', 5, 5, -1, 0.00206, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'Inversion', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'OnePointRec', 5, 5, -1, 0.00277, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'TwoPointRec', 5, 5, -1, 0.00277, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'GeneRec', 5, 5, -1, 0.00277, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'GeneTransp', 5, 5, -1, 0.00277, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'IS', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'RIS', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'FunctionInsertion', 5, 5, -1, 0.00206, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'LeafMutation', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'BiasedLeafMutation', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'ConservativeMutation', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'ConservativeFunctionMutation', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'Permutation', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'ConservativePermutation', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'BiasedMutation', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'TailInversion', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'TailMutation', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'StumblingMutation', 5, 5, -1, 0.00141, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'UniformRecombination', 5, 5, -1, 0.00755, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'UniformGeneRecombination', 5, 5, -1, 0.00755, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'RandomChromosomes', 5, 5, -1, 0.0026, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'RandomCloning', 5, 5, -1, 0.00102, '--');
INSERT INTO RunParameters VALUES (null, 'set_gop', 'BestCloning', 5, 5, -1, 0.0026, '--');

-- Random numerical constants (off by default)
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCuse', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCtype', 2, 2, 1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCnumconsts', 3, 3, 10, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NClbound', 5, 5, -1, -10.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCubound', 5, 5, -1, 10.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCmutation', 5, 5, -1, 0.00206, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCdcMutation', 5, 5, -1, 0.00206, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCdcTransp', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCdcInversion', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCConstantFineTuning', 5, 5, -1, 0.00206, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCConstantRangeFinding', 5, 5, -1, 0.000085, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCPermutationDc', 5, 5, -1, 0.00546, '--');
INSERT INTO RunParameters VALUES (null, 'set_ncs', 'NCConstantInsertion', 5, 5, -1, 0.00123, '--');

-- Logistic regression
INSERT INTO RunParameters VALUES (null, 'set_lr', 'Buckets', 3, 3, 10, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_lr', 'DataSet', 3, 3, 1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_lr', 'SelectedChart', 3, 3, 1129, -1.0, '--');

-- Computed maxima of the fitness
INSERT INTO RunParameters VALUES (null, 'set_calc', 'train_MaxFitness', 5, 5, -1, 1000.0, '--');
INSERT INTO RunParameters VALUES (null, 'set_calc', 'test_MaxFitness', 5, 5, -1, 1000.0, '--');

-- Data sets (the new-run wizard fills in the sizes, paths and labels)
INSERT INTO RunParameters VALUES (null, 'data', 'train_Samples', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'test_Samples', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'train_Path', 8, 8, -1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'test_Path', 8, 8, -1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'train_OriginalSource', 8, 8, -1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'test_OriginalSource', 8, 8, -1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'train_RowSelection', 2, 2, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'test_RowSelection', 2, 2, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'train_Labels', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'data', 'train_TerminalCount', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'UseTestSet', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'data', 'NormalizationType', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'NormalizationNewMinValue', 5, 5, -1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'NormalizationNewMaxValue', 5, 5, -1, 1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'PartitionType', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'PartitionShowPercentage', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'data', 'Merging', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'Discretization', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'DiscretizationThreshold', 5, 5, -1, 0.0, '--');
INSERT INTO RunParameters VALUES (null, 'data', 'DiscretizationThresholdType', 3, 3, 0, -1.0, '--');

-- History panel
INSERT INTO RunParameters VALUES (null, 'hist', 'WorkingStatistic', 3, 3, 2, -1.0, '--');

-- Run panel state
INSERT INTO RunParameters VALUES (null, 'run_status', 'EvolveUntil', 2, 2, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'run_status', 'StopValue', 5, 5, -1, 1000.0, '--');
INSERT INTO RunParameters VALUES (null, 'run_status', 'RunCount', 5, 5, -1, 1.0, '--');
INSERT INTO RunParameters VALUES (null, 'run_status', 'RandomFrom', 8, 8, -1, -1.0, '1');
INSERT INTO RunParameters VALUES (null, 'run_status', 'RandomTo', 8, 8, -1, -1.0, '1000');
INSERT INTO RunParameters VALUES (null, 'run_status', 'LeftChartsSelection', 3, 3, 1119, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'run_status', 'RightChartsSelection', 3, 3, 1146, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'run_status', 'UpdateCharts', 11, 11, -1, -1.0, '1');
INSERT INTO RunParameters VALUES (null, 'run_status', 'ShowCFinPercentages', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'run_status', 'Generation', 8, 8, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'run_status', 'BestFitness', 8, 8, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'run_status', 'ChangedGen', 8, 8, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'run_status', 'ChangeTime', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'run_status', 'BestOfRunTrainFitness', 8, 8, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'run_status', 'BestOfRunTrainRsquare', 8, 8, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'run_status', 'BestOfRunTestFitness', 8, 8, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'run_status', 'BestOfRunTestRsquare', 8, 8, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'run_status', 'BestOfRunTrainMaxFit', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'run_status', 'RTData', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'run_status', 'RTSizes', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'run_status', 'AllFitnessesChart', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'run_status', 'AllSizesChart', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'run_status', 'UsageChart', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'run_status', 'ProgLength', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'run_status', 'SubProgLengths', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'run_status', 'ProgramSize', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'run_status', 'NoLiterals', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'run_status', 'UsedVariables', 3, 3, 0, -1.0, '--');

-- Free text of the run
INSERT INTO RunParameters VALUES (null, 'run_gen', 'Comments', 8, 8, -1, -1.0, '');

-- Results panel state
INSERT INTO RunParameters VALUES (null, 'results_status', 'dataset', 3, 3, 1, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'results_status', 'mode', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'results_status', 'train_CalcErrors', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'results_status', 'test_CalcErrors', 3, 3, 0, -1.0, '--');

-- Code panel
INSERT INTO RunParameters VALUES (null, 'res_code', 'Language', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'res_code', 'GrammarType', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'res_code', 'OutputType', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'res_code', 'TreeZoom', 3, 3, 100, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'res_code', 'TextOnly', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'res_code', 'UseFieldNames', 11, 11, -1, -1.0, '1');

-- Scoring panel
INSERT INTO RunParameters VALUES (null, 'scoring', 'Path', 8, 8, -1, -1.0, '');
INSERT INTO RunParameters VALUES (null, 'scoring', 'OutputContent', 3, 3, 0, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'scoring', 'Separator', 3, 3, 0, -1.0, '--');

-- Time-series results panel
INSERT INTO RunParameters VALUES (null, 'tsp_main', 'train_tsPredictions', 3, 3, 10, -1.0, '--');

-- Functions panel
INSERT INTO RunParameters VALUES (null, 'FF', 'UseMathFunctions', 11, 11, -1, -1.0, '1');
INSERT INTO RunParameters VALUES (null, 'UDF', 'UseUDFs', 11, 11, -1, -1.0, '0');
INSERT INTO RunParameters VALUES (null, 'UDF', 'SelectorMaxArity', 3, 3, 4, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'UDF', 'SelectorFunctions', 3, 3, 10, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'functions', 'SelectorMaxArity', 3, 3, 4, -1.0, '--');
INSERT INTO RunParameters VALUES (null, 'functions', 'SelectorFunctions', 3, 3, 18, -1.0, '--');
