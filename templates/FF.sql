-- Function finding: RMSE fitness, R-square as working statistic.
DELETE FROM TemplateInfo;
INSERT INTO TemplateInfo (name, description, version) VALUES ('FF_1_3', 'Function finding', '5.0');
UPDATE RunParameters SET intvalue = 0 WHERE namespace = 'set_gen' AND element = 'ProblemCategory';
UPDATE RunParameters SET intvalue = 6 WHERE namespace = 'set_ff' AND element = 'ErrorType';
UPDATE RunParameters SET intvalue = 2 WHERE namespace = 'hist' AND element = 'WorkingStatistic';
UPDATE RunParameters SET intvalue = 1146 WHERE namespace = 'run_status' AND element = 'RightChartsSelection';
