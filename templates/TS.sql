-- Time-series prediction: RMSE fitness on an embedding of 10 past values,
-- delay 1, ten predictions beyond the data.
DELETE FROM TemplateInfo;
INSERT INTO TemplateInfo (name, description, version) VALUES ('TS_1_5', 'Time-series prediction', '5.0');
UPDATE RunParameters SET intvalue = 2 WHERE namespace = 'set_gen' AND element = 'ProblemCategory';
UPDATE RunParameters SET intvalue = 6 WHERE namespace = 'set_ff' AND element = 'ErrorType';
UPDATE RunParameters SET intvalue = 2 WHERE namespace = 'hist' AND element = 'WorkingStatistic';
UPDATE RunParameters SET intvalue = 1090 WHERE namespace = 'run_status' AND element = 'RightChartsSelection';
