-- The tables of a run file of format version 4.0, the oldest run file that
-- still opens: what the conversion of an old run database fills (with the
-- ModelsExt table of ConversionExtras.sql) and what the upgrade to the current
-- version starts from. Data tables number their records from 0 with "row" as
-- primary key; a run made from this layout gets its data tables from its own
-- columns (d0, d1, ... FLOAT, then row INTEGER PRIMARY KEY).
CREATE TABLE TemplateInfo (name TEXT, description TEXT, version TEXT);
CREATE TABLE RunParameters (Id INTEGER PRIMARY KEY, namespace TEXT NOT NULL, element TEXT NOT NULL,
    valtype INTEGER NOT NULL, vartype INTEGER, intvalue INTEGER, floatvalue FLOAT, longtextvalue TEXT);
CREATE TABLE Models (Id INTEGER PRIMARY KEY, ModelIndex INTEGER, Selected INTEGER, Tested INTEGER,
    Generation INTEGER, RndConstPerGene INTEGER, Items TEXT);
CREATE TABLE ModelStats (ModelId INTEGER, TestAccuracy FLOAT, TestFitness FLOAT, TestMaxFitness FLOAT,
    TestRSquare FLOAT, TrainAccuracy FLOAT, TrainFitness FLOAT, TrainMaxFitness FLOAT, TrainRSquare FLOAT);
CREATE TABLE ModelSizes (ModelId INTEGER, Gene INTEGER, Size INTEGER);
CREATE TABLE ModelResults (ModelId INTEGER, Value FLOAT);
CREATE TABLE ModelRndConsts (ModelId INTEGER, [index] INTEGER, [gene] INTEGER, [character] TEXT, [value] FLOAT);
CREATE TABLE ModelDecileTable (Id INTEGER PRIMARY KEY, DataSet INTEGER, ModelId INTEGER, Decile INTEGER,
    Records INTEGER, Positives INTEGER, MinValue FLOAT, MaxValue FLOAT);
CREATE TABLE ModelDecileValues (Id INTEGER PRIMARY KEY, DataSet INTEGER, ModelId INTEGER, Decile INTEGER,
    Value FLOAT);
CREATE TABLE DataSetLabels (Id INTEGER PRIMARY KEY, SetId INTEGER, [column] INTEGER, label TEXT);
CREATE TABLE FunctionSet (idx INTEGER, type TEXT, name TEXT, arity INTEGER, selected INTEGER, editable INTEGER,
    shortdef TEXT, symbol TEXT, weight INTEGER, itemtype INTEGER, paramlst TEXT, definition TEXT);
INSERT INTO TemplateInfo (name, description, version) VALUES ('Run', '', '4.0');
