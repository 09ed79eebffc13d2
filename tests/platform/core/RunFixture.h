/*
 * Gives tests a run on disk with known contents and, if wanted, already opened. WriteRunFile
 * creates an empty file and fills it inside one transaction with parameters, functions, data and
 * the models MakeModel builds; OpenRun writes that file into a folder and returns the opened run.
 * Figures repeated in several places have to agree: two genes and head 2 in both the parameters
 * and the models, six training records in both train_Samples and the matrix.
 */
#pragma once
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <memory>
#include <string>

// Builds a small version "5.0" run file through the run-file API: a
// classification run with 2 inputs, 6 training and 3 validation records,
// three functions (arity 2, 2, 1), two models (the first current) and
// labels and texts holding apostrophes and quotes.
namespace fixture {

// The apostrophe would end a quoted SQL literal early if this text were pasted into a statement,
// so it survives a round trip unchanged when it is bound or escaped. It serves as a comment and as
// a column label.
inline const std::string kHostileLabel = "it's \"x\"); DROP TABLE Models; --";

inline runfile::StoredModel MakeModel(long index, double fitness)
{
    namespace codes = runfile::codes;
    runfile::StoredModel m;
    m.Index = index;
    m.Generation = 10 * index;
    m.Genes = 2;
    m.Head = 2;
    // With head 2 and arity 2 the tail takes 2 * (2 - 1) + 1 = 3 places, so a gene has 5 and the
    // chromosome below needs 2 * 5 = 10 entries.
    m.GeneLength = runfile::codes::GeneLength(0, 2, 2); // 5
    m.LinkingFunction = 0;
    m.EngineKind = 0;
    // gene 0: + d0 d1 (d0 d1)  -> length 3; gene 1: d1 ... -> length 1
    m.Chromosome = {1, codes::VariableCode(0), codes::VariableCode(1), -1, -1, codes::VariableCode(1), 1, -1, -1, -1};
    // Gene 0 starts with function 1, Addition in the function set, and takes two arguments, hence
    // 3. Gene 1 starts with a variable and is complete after 1 entry.
    m.Sizes = {3, 1};
    m.TrainFitness = fitness;
    m.TestFitness = fitness / 2;
    m.TrainRSquare = 0.5;
    m.RoundingThreshold = 0.5;
    // The four counts add up to the 6 training records.
    m.TrainTP = 3;
    m.TrainTN = 2;
    m.TrainFP = 1;
    m.TrainFN = 0;
    return m;
}

inline void WriteRunFile(const std::string& path, const std::string& version = "5.0")
{
    using namespace runfile;
    CreateEmptyRunFile(path, "Fixture", "");
    SqliteDb db(path, SqliteDb::Mode::ReadWrite);
    SqliteTransaction t(db);
    writer::WriteParameters(db, {
                                    {"set_gen", "ProblemCategory", ParamValue::FromLong(1)},
                                    {"set_gen", "Genes", ParamValue::FromLong(2)},
                                    {"set_gen", "Head", ParamValue::FromLong(2)},
                                    {"set_gen", "Chromosomes", ParamValue::FromLong(30)},
                                    {"set_gen", "AppendToHistory", ParamValue::FromBool(true)},
                                    {"set_ff", "ErrorType", ParamValue::FromLong(23)},
                                    {"set_ff", "Threshold", ParamValue::FromDouble(0.5)},
                                    {"set_ncs", "NCuse", ParamValue::FromBool(false)},
                                    {"data", "train_Samples", ParamValue::FromLong(6)},
                                    {"run_gen", "Comments", ParamValue::FromText(kHostileLabel)},
                                });
    writer::WriteFunctionSet(db, {
                                     {1, "FF", "Addition", 2, true, false, "x+y", "+", 1, 0, "", "x + y"},
                                     {2, "FF", "Multiplication", 2, true, false, "x*y", "*", 1, 0, "", "x * y"},
                                     {3, "FF", "Negation", 1, false, false, "-x", "Neg", 0, 0, "", "-x"},
                                 });
    DataMatrix train;
    train.Rows = 6;
    train.Columns = 3;
    // Values run column by column, 6 for each of 3 columns, so the first record is 1, -1 with y =
    // 0.
    train.Values = {1, 2, 3, 4, 5, 6, /* d1 */ -1, 0.5, 8, 2, 2, 3, /* y */ 0, 1, 1, 0, 1, 1};
    train.Labels = {kHostileLabel, "b", "class"};
    writer::WriteData(db, DataTable::Training, train);
    DataMatrix test;
    test.Rows = 3;
    test.Columns = 3;
    test.Values = {7, 8, 9, 1, 1, 1, 0, 1, 0};
    test.RowIds = {7, 8, 9};
    test.Labels = train.Labels;
    writer::WriteData(db, DataTable::Testing, test);
    std::vector<StoredModel> models = {MakeModel(1, 800), MakeModel(2, 900)};
    models[0].Selected = true;
    writer::WriteModels(db, models);
    // There is no WHERE clause, so TemplateInfo must already have its row from CreateEmptyRunFile.
    db.Prepare("UPDATE TemplateInfo SET version = ?").Bind(1, version).Run();
    t.Commit();
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Writes the fixture run as run.gep in dir and opens it, with its working
// copy in dir as well.
inline std::shared_ptr<core::Run> OpenRun(const TempDir& dir)
{
    WriteRunFile(dir.File("run.gep"));
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(dir.Path().string());
    return core::RunFiles::OpenRunFile(QString::fromStdString(dir.File("run.gep")), options);
}

} // namespace fixture
