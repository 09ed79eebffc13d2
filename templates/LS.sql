-- Logic synthesis: Boolean linking (Or), sensitivity/specificity fitness,
-- target majority as reference model, integer constants 0 and 1 and no
-- constant fine-tuning. Truth tables are small (at most a few thousand
-- rows), so the population is large: the search crosses the plateaus of a
-- hits-like fitness by numbers, at a negligible cost per generation.
DELETE FROM TemplateInfo;
INSERT INTO TemplateInfo (name, description, version) VALUES ('LS_1_3', 'Logic synthesis', '5.0');
UPDATE RunParameters SET intvalue = 3 WHERE namespace = 'set_gen' AND element = 'ProblemCategory';
UPDATE RunParameters SET intvalue = 10002 WHERE namespace = 'set_gen' AND element = 'LinkingFunction';
UPDATE RunParameters SET intvalue = 500 WHERE namespace = 'set_gen' AND element = 'Chromosomes';
UPDATE RunParameters SET intvalue = 40 WHERE namespace = 'set_ff' AND element = 'ErrorType';
UPDATE RunParameters SET intvalue = 0 WHERE namespace = 'set_ff' AND element = 'ThresholdType';
UPDATE RunParameters SET intvalue = 6 WHERE namespace = 'set_ff' AND element = 'RelativeSimpleModel';
UPDATE RunParameters SET intvalue = 0 WHERE namespace = 'set_ncs' AND element = 'NCtype';
UPDATE RunParameters SET floatvalue = 0.0 WHERE namespace = 'set_ncs' AND element = 'NClbound';
UPDATE RunParameters SET floatvalue = 1.0 WHERE namespace = 'set_ncs' AND element = 'NCubound';
UPDATE RunParameters SET floatvalue = 0.0 WHERE namespace = 'set_ncs' AND element = 'NCConstantFineTuning';
UPDATE RunParameters SET floatvalue = 0.0 WHERE namespace = 'set_ncs' AND element = 'NCConstantRangeFinding';
UPDATE RunParameters SET intvalue = 5 WHERE namespace = 'hist' AND element = 'WorkingStatistic';
UPDATE RunParameters SET intvalue = 1149 WHERE namespace = 'run_status' AND element = 'RightChartsSelection';
