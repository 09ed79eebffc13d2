-- Classification: sensitivity/specificity fitness, user-defined rounding
-- threshold of 0.5, accuracy as working statistic.
DELETE FROM TemplateInfo;
INSERT INTO TemplateInfo (name, description, version) VALUES ('CL_1_3', 'Classification', '5.0');
UPDATE RunParameters SET intvalue = 1 WHERE namespace = 'set_gen' AND element = 'ProblemCategory';
UPDATE RunParameters SET intvalue = 12 WHERE namespace = 'set_ff' AND element = 'ErrorType';
UPDATE RunParameters SET intvalue = 0 WHERE namespace = 'set_ff' AND element = 'ThresholdType';
UPDATE RunParameters SET floatvalue = 0.5 WHERE namespace = 'set_ff' AND element = 'Threshold';
UPDATE RunParameters SET intvalue = 5 WHERE namespace = 'hist' AND element = 'WorkingStatistic';
UPDATE RunParameters SET intvalue = 1149 WHERE namespace = 'run_status' AND element = 'RightChartsSelection';
