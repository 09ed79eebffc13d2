-- What the conversion template holds beyond the version 4.0 tables: the
-- ModelsExt table of version 4.3 (a converted run is told by it together with
-- the missing ModelItems table). The data tables come from the old run.
CREATE TABLE ModelsExt (Id INTEGER, ModelId INTEGER NOT NULL, RunIndex INTEGER NOT NULL, TrainCorreCoeff float NOT NULL DEFAULT -10,TestCorreCoeff float NOT NULL DEFAULT -10, primary key (Id));
CREATE INDEX modelid_modelsext_idx on ModelsExt(Modelid);
