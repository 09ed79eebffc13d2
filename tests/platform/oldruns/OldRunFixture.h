#pragma once
#include "platform/core/RunFixture.h"
#include "platform/core/runfile/SqliteDb.h"

#include <QFile>
#include <string>

// Run files of the older layouts, made from the layout's SQL text kept with
// the templates and filled with the records, parameters and models of the
// current fixture run (platform/core/RunFixture.h): what a version 4.0, 4.3
// or 4.3.1 file of the same run held.
namespace oldfixture {

inline std::string SqlText(const char* file)
{
    QFile f(QStringLiteral(MRVN_SOURCE_DIR "/templates/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// The data table of the older layout, with the current table's columns:
// records numbered from 0.
inline void CopyDataTable(runfile::SqliteDb& db, const char* table)
{
    const std::string t = table;
    std::string columns;
    {
        auto s = db.Prepare("SELECT name FROM pragma_table_info(?, 'cur') WHERE name <> 'row' ORDER BY cid");
        s.Bind(1, t);
        while (s.Step())
            columns += s.GetText(0) + ", ";
    }
    if (columns.empty())
        return;
    std::string create = columns;
    for (std::size_t at = 0; (at = create.find(", ", at)) != std::string::npos; at += 8)
        create.replace(at, 2, " FLOAT, ");
    db.Exec("CREATE TABLE " + t + " (" + create + "row INTEGER PRIMARY KEY)");
    db.Exec("INSERT INTO " + t + " SELECT " + columns + "(SELECT COUNT(*) FROM cur." + t
            + " c WHERE c.row < x.row) FROM cur." + t + " x ORDER BY row");
}

// version: "4.0" (no ModelsExt), "4.3" (ModelsExt), "4.3.1" (and ModelItems).
inline void WriteOldRunFile(const std::string& path, const std::string& version, const std::string& current)
{
    using runfile::SqliteDb;
    SqliteDb db(path, SqliteDb::Mode::Create);
    db.Exec("PRAGMA synchronous = OFF");
    db.Exec("BEGIN;" + SqlText("OldRunLayout.sql") + SqlText("RunParameters.sql") + "COMMIT;");
    db.Prepare("ATTACH DATABASE ? AS cur").Bind(1, current).Run();
    db.Exec("PRAGMA synchronous = OFF");
    db.Exec("BEGIN");
    // The parameters of the run, without those the older versions lacked.
    db.Exec("DELETE FROM RunParameters");
    db.Exec("INSERT INTO RunParameters SELECT * FROM cur.RunParameters");
    db.Exec("DELETE FROM RunParameters WHERE element IN ('ParsimonyPressureRate', 'MiniBatchMode', 'BetaFMeasure', "
            "'Merging', 'Discretization', 'WorkingStatistic')");
    db.Exec("INSERT INTO RunParameters (namespace, element, valtype, vartype, intvalue, floatvalue, longtextvalue) "
            "VALUES ('set_gop', 'Mutation', 5, 5, -1, 0.044, '--')");
    for (const char* table :
         {"Models", "ModelStats", "ModelSizes", "ModelResults", "ModelRndConsts", "DataSetLabels", "FunctionSet"}) {
        db.Exec(std::string("DELETE FROM ") + table);
        db.Exec(std::string("INSERT INTO ") + table + " SELECT * FROM cur." + table);
    }
    CopyDataTable(db, "TrainingSet");
    CopyDataTable(db, "TestingSet");
    if (version != "4.0") {
        db.Exec("CREATE TABLE ModelsExt (Id INTEGER, ModelId INTEGER NOT NULL, RunIndex INTEGER NOT NULL, "
                "TrainCorreCoeff float NOT NULL DEFAULT -10,TestCorreCoeff float NOT NULL DEFAULT -10, "
                "primary key (Id))");
        db.Exec("INSERT INTO ModelsExt SELECT * FROM cur.ModelsExt");
    }
    if (version == "4.3.1") {
        db.Exec("CREATE TABLE ModelItems(Id INTEGER, ModelId INTEGER NOT NULL, i,t,g,l,v,primary key (Id))");
        db.Exec("INSERT INTO ModelItems SELECT * FROM cur.ModelItems");
    }
    db.Prepare("UPDATE TemplateInfo SET version = ?").Bind(1, version).Run();
    db.Exec("COMMIT");
    db.Exec("DETACH DATABASE cur");
}

} // namespace oldfixture
