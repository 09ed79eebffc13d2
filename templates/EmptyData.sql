-- A default run holds no records: an empty training set of one input and
-- the response, which a new run replaces with its own data. It keeps the
-- default run a valid run file that opens like any other.
CREATE TABLE TrainingSet (d0 FLOAT, d1 FLOAT, row INTEGER PRIMARY KEY);
INSERT INTO DataSetLabels (SetId, [column], label) VALUES (1, 0, 'x');
INSERT INTO DataSetLabels (SetId, [column], label) VALUES (1, 1, 'y');
