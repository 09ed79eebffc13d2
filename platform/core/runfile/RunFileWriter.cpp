/*
 * Turns the in-memory parts of a run (parameters, data matrices, labels, functions, models) into
 * table rows through prepared statements. A writer that replaces rows deletes the old ones first,
 * then resets, rebinds and runs one statement for record after record. A model spans Models and
 * eight detail tables tied by ModelId, so its Models row goes in first and the id it gets is used
 * for the rest. No function here starts a transaction: an exception half way leaves the rows
 * already deleted or written for the caller to roll back. The data and model writers can be
 * stopped, which reaches the caller as an MrvnError numbered kWriteStopped.
 */
#include "platform/core/runfile/RunFileWriter.h"

#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "interfaces/MrvnError.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

namespace runfile::writer {

namespace {

// Keeps the cell's own storage class, because a SQLite column can hold an integer, a real or a
// text whatever type it declares. Any other kind of cell goes back as NULL.
void BindCell(SqliteStatement& s, int index, const StoredCell& cell)
{
    switch (cell.Of) {
    case StoredCell::Integer: s.Bind(index, cell.Whole); break;
    case StoredCell::Real: s.Bind(index, cell.Number); break;
    case StoredCell::Text: s.Bind(index, cell.Characters); break;
    default: s.BindNull(index); break;
    }
}

// The value columns (valtype, intvalue, floatvalue, longtextvalue) from the
// given index on: a row read from a file and not changed since goes back as
// the file held it, any other as its value says.
void BindValue(SqliteStatement& s, int first, const ParamEntry& p)
{
    // Stored cells win over p.Value, so an entry whose Value was changed must no longer carry
    // Stored, or the old value is written again.
    if (p.Stored) {
        BindCell(s, first, p.Stored->ValType);
        BindCell(s, first + 1, p.Stored->IntValue);
        BindCell(s, first + 2, p.Stored->FloatValue);
        BindCell(s, first + 3, p.Stored->LongText);
        return;
    }
    s.Bind(first, p.Value.Type).Bind(first + 1, p.Value.Int).Bind(first + 2, p.Value.Float);
    s.Bind(first + 3, p.Value.Text);
}

void InsertParameter(SqliteStatement& s, const ParamEntry& p)
{
    // SQLite takes new bindings only on a statement that has been reset, and WriteParameters runs
    // this one statement for its whole list.
    s.Reset();
    // vartype comes from the value in both cases; only columns 4 to 7 can go back as the file held
    // them. Without stored cells, vartype and valtype get the same type.
    s.Bind(1, p.Section).Bind(2, p.Name).Bind(3, p.Value.Type);
    BindValue(s, 4, p);
    s.Run();
}

constexpr const char* kInsertParameter =
    "INSERT INTO RunParameters (Id, namespace, element, vartype, valtype, intvalue, floatvalue, longtextvalue) "
    "VALUES (NULL, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

void WriteParameters(SqliteDb& db, const std::vector<ParamEntry>& params)
{
    db.Exec("DELETE FROM RunParameters");
    auto s = db.Prepare(kInsertParameter);
    for (const auto& p : params)
        InsertParameter(s, p);
}

void WriteParameter(SqliteDb& db, const ParamEntry& p)
{
    // Placeholder 1 is vartype, 2 to 5 are the four value columns that BindValue fills, and 6 and
    // 7 are the key.
    auto update = db.Prepare("UPDATE RunParameters SET vartype = ?, valtype = ?, intvalue = ?, floatvalue = ?, "
                             "longtextvalue = ? WHERE namespace = ? AND element = ?");
    update.Bind(1, p.Value.Type);
    BindValue(update, 2, p);
    update.Bind(6, p.Section).Bind(7, p.Name);
    update.Run();
    // SQLite counts the rows an UPDATE matched, even when the new values equal the old ones, so 0
    // means that the key has no row and not that nothing differed. The count belongs to the latest
    // change on the connection, so it has to be read before another write runs.
    if (db.Changes() == 0) {
        auto insert = db.Prepare(kInsertParameter);
        InsertParameter(insert, p);
    }
}

void DropData(SqliteDb& db, DataTable table)
{
    // A table name cannot be a bound parameter in SQLite, so it is pasted in; the enum keeps it to
    // the format's own names. A set id of 0 means the table has no labels to remove.
    db.Exec(std::string("DROP TABLE IF EXISTS ") + DataTableName(table));
    if (DataTableSetId(table) != 0)
        db.Prepare("DELETE FROM DataSetLabels WHERE SetId = ?").Bind(1, DataTableSetId(table)).Run();
}

void WriteData(SqliteDb& db, DataTable table, const DataMatrix& data, const std::function<bool(double)>& goOn)
{
    // Asked every few thousand records: a few milliseconds of writing.
    constexpr int kAskEvery = 4096;
    // With no goOn this is false at once. An empty matrix reports 1.0, which also avoids a
    // division by zero.
    const auto stopped = [&](int written) {
        return goOn && !goOn(data.Rows > 0 ? static_cast<double>(written) / data.Rows : 1.0);
    };
    // Asked before CreateDataTable drops the old table, so a "no" at this point leaves the stored
    // data as it was.
    if (stopped(0))
        throw MrvnError(kWriteStopped, "RunFileWriter", "The writing of the data was stopped.");
    CreateDataTable(db, table, data.Columns);
    // For two columns the text ends in "(d0, d1, row) VALUES (?, ?, ?)": the record id is always
    // the last placeholder, number data.Columns + 1.
    std::string sql = std::string("INSERT INTO ") + DataTableName(table) + " (";
    for (int c = 0; c < data.Columns; ++c)
        sql += DataColumnName(c) + ", ";
    sql += "row) VALUES (";
    for (int c = 0; c < data.Columns; ++c)
        sql += "?, ";
    sql += "?)";
    auto s = db.Prepare(sql);
    for (int r = 0; r < data.Rows; ++r) {
        // First true at r = 4095, then at 8191 and so on. Record r is not written yet, so r is
        // also the number of records done, which is what the share needs.
        if (r % kAskEvery == kAskEvery - 1 && stopped(r))
            throw MrvnError(kWriteStopped, "RunFileWriter", "The writing of the data was stopped.");
        s.Reset();
        for (int c = 0; c < data.Columns; ++c)
            s.Bind(c + 1, data.At(c, r));
        // Records beyond the end of RowIds fall back to their position: with ids {10, 20} and
        // three records, the third gets 3. "row" is the primary key, so a repeated id, given or
        // filled in, makes the insert fail.
        const std::int64_t id = r < static_cast<int>(data.RowIds.size()) ? data.RowIds[r] : r + 1;
        s.Bind(data.Columns + 1, id);
        s.Run();
    }
    if (DataTableSetId(table) != 0)
        WriteLabels(db, DataTableSetId(table), data.Labels);
}

void WriteLabels(SqliteDb& db, int setId, const std::vector<std::string>& labels)
{
    // Clearing the set first means an empty list simply removes its labels. The column number
    // stored is the label's position from 0, the same count as in the data columns d0, d1 and so
    // on.
    db.Prepare("DELETE FROM DataSetLabels WHERE SetId = ?").Bind(1, setId).Run();
    auto s = db.Prepare("INSERT INTO DataSetLabels (SetId, [column], label) VALUES (?, ?, ?)");
    for (std::size_t c = 0; c < labels.size(); ++c) {
        s.Reset();
        s.Bind(1, setId).Bind(2, static_cast<std::int64_t>(c)).Bind(3, labels[c]);
        s.Run();
    }
}

void WriteFunctionSet(SqliteDb& db, const std::vector<FunctionRow>& rows)
{
    // The table is replaced as a whole, so a function left out of rows is gone. idx is the number
    // the row carries, not its place in the vector.
    db.Exec("DELETE FROM FunctionSet");
    auto s = db.Prepare("INSERT INTO FunctionSet (idx, type, name, arity, selected, editable, shortdef, symbol, "
                        "weight, itemtype, paramlst, definition) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& f : rows) {
        s.Reset();
        s.Bind(1, f.Index).Bind(2, f.Type).Bind(3, f.Name).Bind(4, f.Arity);
        s.Bind(5, f.Selected ? 1 : 0).Bind(6, f.Editable ? 1 : 0).Bind(7, f.ShortDef).Bind(8, f.Symbol);
        s.Bind(9, f.Weight).Bind(10, f.ItemType).Bind(11, f.ParamList).Bind(12, f.Definition);
        s.Run();
    }
}

namespace {

// The tables with rows of a model besides Models itself. InsertDetails fills them, and DeleteModel
// and WriteModels clear them from this list, so a new per-model table has to be added here or its
// old rows would outlive the model.
constexpr const char* kModelTables[] = {"ModelStats", "ModelSizes", "ModelResults", "ModelRndConsts",
                                        "ModelsExt",  "ModelItems", "ModelsExt5",   "ModelsVarImp"};

// The outputs of a model on its training records: as many rows as records,
// a million on a large run. Many rows go in one statement, which saves most
// of the cost of a statement a row, and the model's id is bound once a
// statement (every row names the same parameter): a value is all a row binds.
// rowsDone, when given, is told the rows of each statement once it ran.
void InsertResults(SqliteDb& db, std::int64_t modelId, const std::vector<double>& results,
                   const std::function<void(std::size_t)>& rowsDone)
{
    // The id and a value a row, within SQLite's smallest limit of bound
    // values (999).
    constexpr std::size_t kRowsPerStatement = 998;
    // For two rows the text ends in "(?1, ?2), (?1, ?3)". The highest number is rows + 1, so 998
    // rows use exactly 999 parameters.
    auto statement = [&](std::size_t rows) {
        std::string sql = "INSERT INTO ModelResults (ModelId, Value) VALUES ";
        // The longest piece, ", (?1, ?999)", has 12 characters, so 14 a row is enough to build the
        // text without growing it again.
        sql.reserve(sql.size() + rows * 14);
        for (std::size_t r = 0; r < rows; ++r) {
            sql += r ? ", (?1, ?" : "(?1, ?";
            sql += std::to_string(r + 2);
            sql += ')';
        }
        return db.Prepare(sql);
    };
    // The row count must be the one the statement was built for: with fewer values bound, the
    // placeholders left over would keep what they held before or be NULL.
    auto insert = [&](SqliteStatement& s, std::size_t first, std::size_t rows) {
        s.Reset();
        s.Bind(1, modelId);
        for (std::size_t r = 0; r < rows; ++r)
            s.Bind(static_cast<int>(r + 2), results[first + r]);
        s.Run();
        if (rowsDone)
            rowsDone(rows);
    };
    // The whole division rounds down to full statements: 2500 results give 1996 rows in two
    // statements of 998, and the other 504 go in a shorter one below. No results means no
    // statement at all.
    const std::size_t whole = results.size() / kRowsPerStatement * kRowsPerStatement;
    if (whole > 0) {
        auto s = statement(kRowsPerStatement);
        for (std::size_t first = 0; first < whole; first += kRowsPerStatement)
            insert(s, first, kRowsPerStatement);
    }
    if (whole < results.size()) {
        auto s = statement(results.size() - whole);
        insert(s, whole, results.size() - whole);
    }
}

// Needs m.Id to be set already, since each detail row carries it; AppendModel calls this right
// after the Models insert. It only adds rows and, the importances apart, does not clear older ones
// of the same model.
void InsertDetails(SqliteDb& db, const StoredModel& m, bool withResults,
                   const std::function<void(std::size_t)>& rowsDone = {})
{
    db.Prepare("INSERT INTO ModelStats (ModelId, TestAccuracy, TestFitness, TestMaxFitness, TestRSquare, "
               "TrainAccuracy, TrainFitness, TrainMaxFitness, TrainRSquare) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, m.Id)
        .Bind(2, m.TestAccuracy)
        .Bind(3, m.TestFitness)
        .Bind(4, m.TestMaxFitness)
        .Bind(5, m.TestRSquare)
        .Bind(6, m.TrainAccuracy)
        .Bind(7, m.TrainFitness)
        .Bind(8, m.TrainMaxFitness)
        .Bind(9, m.TrainRSquare)
        .Run();
    {
        auto s = db.Prepare("INSERT INTO ModelSizes (ModelId, Gene, Size) VALUES (?, ?, ?)");
        for (std::size_t g = 0; g < m.Sizes.size(); ++g) {
            s.Reset();
            s.Bind(1, m.Id).Bind(2, static_cast<std::int64_t>(g)).Bind(3, m.Sizes[g]).Run();
        }
    }
    if (withResults)
        InsertResults(db, m.Id, m.Results, rowsDone);
    {
        auto s = db.Prepare("INSERT INTO ModelRndConsts (ModelId, [index], [gene], [character], [value]) "
                            "VALUES (?, ?, ?, ?, ?)");
        // The constants of all genes lie one after another. With 3 per gene, constant 4 has k = 1
        // in gene 1 and the name "c1". A count of 0 or less becomes 1, so that the remainder and
        // the division below stay defined.
        const long perGene = m.ConstantsPerGene > 0 ? m.ConstantsPerGene : 1;
        for (std::size_t i = 0; i < m.Constants.size(); ++i) {
            const long k = static_cast<long>(i) % perGene;
            s.Reset();
            s.Bind(1, m.Id).Bind(2, k).Bind(3, static_cast<long>(i) / perGene).Bind(4, "c" + std::to_string(k));
            s.Bind(5, m.Constants[i]).Run();
        }
    }
    db.Prepare("INSERT INTO ModelsExt (ModelId, RunIndex, TrainCorreCoeff, TestCorreCoeff) VALUES (?, ?, ?, ?)")
        .Bind(1, m.Id)
        .Bind(2, m.RunIndex)
        .Bind(3, m.TrainCorreCoeff)
        .Bind(4, m.TestCorreCoeff)
        .Run();
    db.Prepare("INSERT INTO ModelItems (ModelId, i, t, g, l, v) VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(1, m.Id)
        .Bind(2, m.Genes)
        .Bind(3, m.Head)
        .Bind(4, m.GeneLength)
        .Bind(5, m.LinkingFunction)
        .Bind(6, m.EngineKind)
        .Run();
    // The bind numbers follow the column list by position. A new column needs its name, one more
    // placeholder and its bind in the same place, and an entry in kFigureColumns if
    // WriteModelFigures is to set it.
    db.Prepare("INSERT INTO ModelsExt5 (ModelId, RoundingThreshold, Slope, Intercept, TrainTP, TrainTN, TrainFP, "
               "TrainFN, TestTP, TestTN, TestFP, TestFN, TrainSetTargetMaxValue, TrainSetTargetMinValue, "
               "TrainSetTargetNoOfMaxVals, TrainAverage, TrainStdev, TrainMin, TrainMax, TrainWorkStats, "
               "TestWorkStats, TrainCalcErrors, TestCalcErrors) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .Bind(1, m.Id)
        .Bind(2, m.RoundingThreshold)
        .Bind(3, m.Slope)
        .Bind(4, m.Intercept)
        .Bind(5, m.TrainTP)
        .Bind(6, m.TrainTN)
        .Bind(7, m.TrainFP)
        .Bind(8, m.TrainFN)
        .Bind(9, m.TestTP)
        .Bind(10, m.TestTN)
        .Bind(11, m.TestFP)
        .Bind(12, m.TestFN)
        .Bind(13, m.TargetMax)
        .Bind(14, m.TargetMin)
        .Bind(15, m.TargetNoOfMaxVals)
        .Bind(16, m.TrainAverage)
        .Bind(17, m.TrainStdev)
        .Bind(18, m.TrainMin)
        .Bind(19, m.TrainMax)
        .Bind(20, m.TrainWorkStats)
        .Bind(21, m.TestWorkStats)
        .Bind(22, m.TrainCalcErrors)
        .Bind(23, m.TestCalcErrors)
        .Run();
    WriteVariableImportances(db, m.Id, m.Importances);
}

// The ModelsExt5 columns WriteModelFigures may set.
constexpr std::string_view kFigureColumns[] = {"RoundingThreshold",
                                               "Slope",
                                               "Intercept",
                                               "TrainTP",
                                               "TrainTN",
                                               "TrainFP",
                                               "TrainFN",
                                               "TestTP",
                                               "TestTN",
                                               "TestFP",
                                               "TestFN",
                                               "TrainSetTargetMaxValue",
                                               "TrainSetTargetMinValue",
                                               "TrainSetTargetNoOfMaxVals",
                                               "TrainAverage",
                                               "TrainStdev",
                                               "TrainMin",
                                               "TrainMax",
                                               "TrainWorkStats",
                                               "TestWorkStats",
                                               "TrainCalcErrors",
                                               "TestCalcErrors"};

} // namespace

void WriteModelFigures(SqliteDb& db, std::int64_t modelId, std::span<const std::pair<std::string_view, double>> figures)
{
    // Column names are pasted into the UPDATE text because they cannot be bound, so a name must be
    // in the fixed list. All are checked before the first write, so one wrong name leaves the
    // table unchanged.
    for (const auto& figure : figures)
        if (std::find(std::begin(kFigureColumns), std::end(kFigureColumns), figure.first) == std::end(kFigureColumns))
            throw MrvnError(0, "runfile::writer", "ModelsExt5 has no column " + std::string(figure.first));
    // 0 stands for "no row found". The row with the highest Id counts as the latest one if the
    // model has several.
    std::int64_t rowId = 0;
    {
        auto s = db.Prepare("SELECT Id FROM ModelsExt5 WHERE ModelId = ? ORDER BY Id DESC LIMIT 1");
        s.Bind(1, modelId);
        if (s.Step())
            rowId = s.GetInt64(0);
    }
    if (rowId == 0) {
        db.Prepare("INSERT INTO ModelsExt5 (ModelId) VALUES (?)").Bind(1, modelId).Run();
        rowId = db.LastInsertRowId();
    }
    // One UPDATE a figure leaves the columns not named as they were. If a column is given twice,
    // the later value stays.
    for (const auto& [column, value] : figures)
        db.Prepare("UPDATE ModelsExt5 SET " + std::string(column) + " = ? WHERE Id = ?")
            .Bind(1, value)
            .Bind(2, rowId)
            .Run();
}

void WriteVariableImportances(SqliteDb& db, std::int64_t modelId, const std::vector<VariableImportance>& importances)
{
    // Removing the old rows first makes this a replacement, so an empty list leaves the model
    // without importances.
    db.Prepare("DELETE FROM ModelsVarImp WHERE ModelId = ?").Bind(1, modelId).Run();
    auto s = db.Prepare("INSERT INTO ModelsVarImp (ModelId, ColumnIndex, Importance, Type) VALUES (?, ?, ?, ?)");
    for (const auto& imp : importances) {
        s.Reset();
        s.Bind(1, modelId).Bind(2, imp.ColumnIndex).Bind(3, imp.Importance).Bind(4, imp.Type).Run();
    }
}

std::int64_t AppendModel(SqliteDb& db, StoredModel& m, bool withResults,
                         const std::function<void(std::size_t)>& rowsDone)
{
    auto s = db.Prepare("INSERT INTO Models (Id, ModelIndex, Selected, Tested, Generation, RndConstPerGene, Items) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // A model that already has an id keeps it, so outputs still stored under that id go on
    // belonging to it. NULL lets SQLite choose an id.
    if (m.Id > 0)
        s.Bind(1, m.Id);
    else
        s.BindNull(1);
    s.Bind(2, m.Index).Bind(3, m.Selected ? 1 : 0).Bind(4, m.Tested ? 1 : 0).Bind(5, m.Generation);
    s.Bind(6, m.ConstantsPerGene).Bind(7, FormatChromosome(m.Chromosome));
    s.Run();
    // Must be read before InsertDetails runs, because each insert into a detail table changes the
    // connection's last row id.
    m.Id = db.LastInsertRowId();
    InsertDetails(db, m, withResults, rowsDone);
    return m.Id;
}

void DeleteModel(SqliteDb& db, std::int64_t modelId)
{
    for (const char* table : kModelTables)
        db.Prepare(std::string("DELETE FROM ") + table + " WHERE ModelId = ?").Bind(1, modelId).Run();
    // Not each run file has the decile tables, and SQLite cannot prepare a statement on a missing
    // table, so their presence is checked first.
    if (db.TableExists("ModelDecileTable"))
        db.Prepare("DELETE FROM ModelDecileTable WHERE ModelId = ?").Bind(1, modelId).Run();
    if (db.TableExists("ModelDecileValues"))
        db.Prepare("DELETE FROM ModelDecileValues WHERE ModelId = ?").Bind(1, modelId).Run();
    db.Prepare("DELETE FROM Models WHERE Id = ?").Bind(1, modelId).Run();
}

// Clears the detail tables, finds the outputs to drop, counts the steps, deletes those outputs in
// stretches, then empties Models and appends the models one by one. The counting comes before the
// first counted step, because the share told is a fraction of the total.
void WriteModels(SqliteDb& db, std::vector<StoredModel>& models, const std::set<std::int64_t>& keepResults,
                 const std::function<bool()>& goOn, const std::function<void(double)>& share)
{
    // Asked between models and from inside the statements: a model's outputs
    // are a million rows on a large run. Clearing a whole table is one step
    // that SQLite does not break.
    WorkStop stop(goOn);
    // Declared after stop, so it is destroyed first, while the object it was given still exists.
    const StatementInterrupt interrupt(db, stop);
    const auto stopIfAsked = [&] {
        if (stop.Stopped())
            throw MrvnError(kWriteStopped, "runfile::writer", "The write was stopped.");
    };
    try {
        stopIfAsked();
        // With nothing to keep, ModelResults is emptied here like the others. Otherwise it is
        // spared, and only the outputs of models not kept are deleted further down.
        for (const char* table : kModelTables)
            if (keepResults.empty() || std::string_view(table) != "ModelResults")
                db.Exec(std::string("DELETE FROM ") + table);
        // The outputs of the models not kept, as the rows they span: a
        // model's outputs go in together, so the span is about its rows.
        struct Dropped {
            std::int64_t Id, First, Last;
        };
        std::vector<Dropped> dropped;
        if (!keepResults.empty()) {
            // The models whose outputs the file holds, one step of the index
            // each; those not kept lose them.
            auto next = db.Prepare("SELECT ModelId FROM ModelResults WHERE ModelId > ? ORDER BY ModelId LIMIT 1");
            auto firstRow = db.Prepare("SELECT rowid FROM ModelResults WHERE ModelId = ? ORDER BY rowid LIMIT 1");
            auto lastRow = db.Prepare("SELECT rowid FROM ModelResults WHERE ModelId = ? ORDER BY rowid DESC LIMIT 1");
            // Starting from the lowest value lets the first jump find ids of 0 or below as well.
            // NULL is never greater than a number, so rows without an id need the separate DELETE
            // after the loop.
            std::int64_t last = std::numeric_limits<std::int64_t>::min();
            for (;;) {
                next.Reset();
                next.Bind(1, last);
                if (!next.Step())
                    break;
                last = next.GetInt64(0);
                if (keepResults.count(last) != 0)
                    continue;
                firstRow.Reset();
                lastRow.Reset();
                firstRow.Bind(1, last);
                lastRow.Bind(1, last);
                if (firstRow.Step() && lastRow.Step())
                    dropped.push_back({last, firstRow.GetInt64(0), lastRow.GetInt64(0)});
            }
            // Rows without a model id belong to no model.
            db.Exec("DELETE FROM ModelResults WHERE ModelId IS NULL");
        }
        // The share told counts a step a model and a step an output row
        // deleted or written: the outputs are nearly all of a large run's
        // write, and a million of them take as long to delete as to write.
        const auto withResults = [&](const StoredModel& m) { return m.Id <= 0 || keepResults.count(m.Id) == 0; };
        // A dropped span of rows 100 to 349 counts 250 steps, and a model with 1000 outputs to
        // write counts 1001, which makes 1251 in all.
        std::size_t steps = 0, done = 0;
        for (const Dropped& d : dropped)
            steps += static_cast<std::size_t>(d.Last - d.First + 1);
        for (const auto& m : models)
            steps += 1 + (withResults(m) ? m.Results.size() : 0);
        const auto tell = [&] {
            if (share)
                share(steps > 0 ? static_cast<double>(done) / static_cast<double>(steps) : 1.0);
        };
        tell();
        // A model's outputs go a stretch of rows at a time, the progress
        // told and a stop heard between stretches.
        constexpr std::int64_t kDeleteRows = 65536;
        auto drop = db.Prepare("DELETE FROM ModelResults WHERE ModelId = ? AND rowid BETWEEN ? AND ?");
        for (const Dropped& d : dropped) {
            // A span of rows 1 to 100000 goes as 1 to 65536 and 65537 to 100000. The condition on
            // ModelId protects rows of other models that lie inside the span.
            for (std::int64_t first = d.First; first <= d.Last; first += kDeleteRows) {
                stopIfAsked();
                const std::int64_t last = std::min(d.Last, first + kDeleteRows - 1);
                drop.Reset();
                drop.Bind(1, d.Id).Bind(2, first).Bind(3, last).Run();
                done += static_cast<std::size_t>(last - first + 1);
                tell();
            }
        }
        // The kept outputs stay behind without their Models rows until AppendModel inserts the
        // models again under the same ids.
        db.Exec("DELETE FROM Models");
        // Counts the output rows only; the model's own step is added after AppendModel returns.
        // Together they make up what was counted for the model in steps.
        const std::function<void(std::size_t)> rowsDone = [&](std::size_t rows) {
            done += rows;
            tell();
        };
        for (auto& m : models) {
            stopIfAsked();
            AppendModel(db, m, withResults(m), share ? rowsDone : std::function<void(std::size_t)>());
            ++done;
            tell();
        }
        if (share)
            share(1.0);
    } catch (const MrvnError& e) {
        // A statement the stop interrupted.
        if (stop.WasStopped() && e.Number() != kWriteStopped)
            throw MrvnError(kWriteStopped, "runfile::writer", "The write was stopped.");
        throw;
    }
}

} // namespace runfile::writer
