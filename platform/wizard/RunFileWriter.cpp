/*
 * Fills a run file, an SQLite database, with imported data and the settings that follow from them.
 * Create works on a copy of a default run and gives it its name at the end, while ReplaceAllData
 * and ReplaceDataSet change an existing run in place. Each of the three writes inside one
 * transaction, held by Database and undone unless Commit is reached. A Tally reports the share
 * done and turns a false answer into an error, which takes the same way out. The reading functions
 * bring parameters, records and descriptions of variables back from a run.
 */
#include "platform/wizard/RunFileWriter.h"

#include "interfaces/CommandIds.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Older.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/ThresholdTypes.h"
#include "platform/core/runfile/TimeSeriesWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <unordered_map>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace wizard {

namespace {

namespace keys = runfile::keys;

// Shared by the failures raised through Fail. A stopped writing has a number of its own,
// RunFileWriter::Cancelled, so that callers can tell it from a real fault.
constexpr long kWriteError = 5201;
const char* const kSource = "MRVN5RunWizard.RunFileWriter";

[[noreturn]] void Fail(const QString& message) { throw MrvnError(kWriteError, kSource, message.toStdString()); }

// The records written so far, told to the writer's progress every few
// thousand; a false answer stops the writing.
struct Tally {
    const std::function<bool(double)>* Progress = nullptr;
    std::int64_t Done = 0;
    std::int64_t Total = 1;
    void Record()
    {
        constexpr std::int64_t kEvery = 4096;
        // The question is asked at record 4096, 8192 and so on, which keeps its cost small; a
        // writing of fewer records is asked about only by the direct calls of Ask.
        if (++Done % kEvery != 0)
            return;
        // Total is an estimate and Done can pass it, for a time series above all, so the share is
        // held at 1.
        Ask(std::min(1.0, static_cast<double>(Done) / static_cast<double>(Total)));
    }
    // Tells the share done and raises Cancelled on a false.
    void Ask(double share) const
    {
        // Both the pointer and the function behind it may be empty, which means that the writing
        // cannot be stopped.
        if (Progress && *Progress && !(*Progress)(share))
            throw MrvnError(RunFileWriter::Cancelled, kSource, "The writing of the run was cancelled.");
    }
};

// A connection that owns one transaction: closed, and rolled back unless
// committed, whatever way the writer leaves. It is the run-file layer's own
// connection; its errors come back as the writer's error, with SQLite's text.
class Database final {
public:
    explicit Database(const QString& path)
    {
        try {
            // Opening is reported with the path of the file, which the general message of Guard
            // does not hold; hence its own handler.
            m_db.Open(QFile::encodeName(path).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        } catch (const MrvnError& e) {
            Fail(QStringLiteral("The run file \"%1\" cannot be opened: %2")
                     .arg(path, QString::fromStdString(e.Description())));
        }
        // The transaction starts with the connection, so table drops and creations are part of it
        // as much as the records are. SQLite undoes both on a rollback.
        Guard([&] { m_transaction.emplace(m_db); });
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const QString& sql)
    {
        Guard([&] { m_db.Exec(sql.toStdString()); });
    }
    void Commit()
    {
        // Nothing written through this connection lasts until this succeeds; leaving before it, by
        // an error or a cancel, brings the old content back.
        Guard([&] { m_transaction->Commit(); });
    }
    bool TableExists(const QString& name)
    {
        bool exists = false;
        Guard([&] { exists = m_db.TableExists(name.toStdString()); });
        return exists;
    }
    runfile::SqliteDb& Connection() { return m_db; }

    // Runs a call into the run-file layer and answers its failure as a write
    // error of the run file.
    template <typename Call>
    static void Guard(Call&& call)
    {
        // Replaces the number of the inner error by the writer's own and keeps its text. The
        // questions of the Tally must stay outside such a call, or a cancel would come out as a
        // write error.
        try {
            call();
        } catch (const MrvnError& e) {
            Fail(
                QStringLiteral("The run file could not be written (%1).").arg(QString::fromStdString(e.Description())));
        }
    }

    // A prepared statement with bound values; identifiers never come from outside.
    class Statement final {
    public:
        Statement(Database& db, const QString& sql) : m_db(db.Connection())
        {
            // The optional lets the statement be prepared inside Guard, so a fault in the SQL is
            // reported like any other write error.
            Guard([&] { m_stmt.emplace(m_db.Prepare(sql.toStdString())); });
        }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        void Bind(int i, double v)
        {
            Guard([&] { m_stmt->Bind(i, v); });
        }
        void Bind(int i, int v)
        {
            Guard([&] { m_stmt->Bind(i, v); });
        }
        void Bind(int i, const QString& v)
        {
            Guard([&] { m_stmt->Bind(i, v.toStdString()); });
        }
        void BindNull(int i)
        {
            Guard([&] { m_stmt->BindNull(i); });
        }
        // Runs the statement; true while it yields rows.
        bool Step()
        {
            bool row = false;
            Guard([&] { row = m_stmt->Step(); });
            return row;
        }
        // Runs the statement to its end and makes it ready for new values.
        void Run()
        {
            // One step carries out an INSERT completely. The reset lets the same prepared
            // statement take the next record; SQLite keeps the bound values over a reset, so each
            // caller has to bind every place whose value changes.
            Guard([&] {
                m_stmt->Step();
                m_stmt->Reset();
            });
        }
        int Changes() const { return m_db.Changes(); }
        int ColumnInt(int i) const { return static_cast<int>(m_stmt->GetInt64(i)); }
        double ColumnDouble(int i) const { return m_stmt->GetDouble(i); }
        int ColumnCount() const { return m_stmt->ColumnCount(); }
        bool IsNull(int i) const { return m_stmt->IsNull(i); }
        QString ColumnText(int i) const { return QString::fromStdString(m_stmt->GetText(i)); }

    private:
        // A reference, so a Statement must go before its Database does; the functions here declare
        // it after the Database or receive the Database from their caller.
        runfile::SqliteDb& m_db;
        std::optional<runfile::SqliteStatement> m_stmt;
    };

private:
    // The order of these two members matters: the transaction is declared last and so destroyed
    // first, and its rollback still finds an open connection.
    runfile::SqliteDb m_db;
    std::optional<runfile::SqliteTransaction> m_transaction;
};

using Statement = Database::Statement;

using runfile::ParamType;

// Sets the run parameter of a "section#name" key, adding it when absent.
void SetParam(Database& db, const char* key, ParamType type, double value, const QString& text = {})
{
    // The key is split into the two columns that identify a parameter, namespace and element. For
    // text the number is ignored and `text` is stored; for the other types `text` is ignored.
    auto [section, name] = runfile::SplitParamKey(key);
    runfile::ParamEntry entry{std::move(section), std::move(name), {}};
    switch (type) {
    case kParamInteger:
    case kParamLong: entry.Value = runfile::ParamValue::FromLong(static_cast<int>(value), type); break;
    case kParamDouble: entry.Value = runfile::ParamValue::FromDouble(value); break;
    case kParamString: entry.Value = runfile::ParamValue::FromText(text.toStdString()); break;
    case kParamBoolean: entry.Value = runfile::ParamValue::FromBool(value != 0); break;
    }
    Database::Guard([&] { runfile::writer::WriteParameter(db.Connection(), entry); });
}

QString ColumnList(int count, const QString& type)
{
    // Used for both definitions and insertions: for two columns the type " FLOAT" gives "d0 FLOAT,
    // d1 FLOAT" and an empty type gives "d0, d1". The names follow from the position, so the
    // labels of the user never enter the SQL.
    QStringList parts;
    for (int c = 0; c < count; ++c)
        parts << QStringLiteral("d%1%2").arg(c).arg(type);
    return parts.join(QStringLiteral(", "));
}

// Data tables: one FLOAT column per variable, the response last, then the
// record number as key, as the run library keeps them; each with its empty
// Backup twin, the work table of the data preparation.
void CreateDataTable(Database& db, const QString& name, int columns)
{
    // Dropping first discards the old records and also allows another number of columns. SQLite
    // refuses to drop a table while a query on the same connection is still being read, so no
    // Statement may stand half read when this is called.
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS %1Backup").arg(name));
    db.Exec(QStringLiteral("CREATE TABLE %1 (%2, row INTEGER PRIMARY KEY)")
                .arg(name, ColumnList(columns, QStringLiteral(" FLOAT"))));
    db.Exec(QStringLiteral("CREATE TABLE %1Backup (%2, row INTEGER)")
                .arg(name, ColumnList(columns, QStringLiteral(" FLOAT"))));
}

// Writes records firstRow.. of data; missing cells become NULL when keepMissing
// (the original data keep what was missing, so a later mapping can change it).
void InsertRecords(Database& db, const QString& table, const ImportedData& data, int firstRow, bool keepMissing,
                   Tally* tally = nullptr)
{
    const int columns = static_cast<int>(data.Columns.size());
    QStringList marks;
    // One mark more than there are variables, the last for the record number. Two variables give
    // "INSERT INTO T (d0, d1, row) VALUES (?1, ?2, ?3)".
    for (int c = 0; c <= columns; ++c)
        marks << QStringLiteral("?%1").arg(c + 1);
    Statement insert(db, QStringLiteral("INSERT INTO %1 (%2, row) VALUES (%3)")
                             .arg(table, ColumnList(columns, QString()), marks.join(QStringLiteral(", "))));
    // The statement is prepared once and run again for each record, which spares SQLite from
    // parsing it anew.
    for (int r = 0; r < data.Rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const ImportedColumn& column = data.Columns[c];
            // Without keepMissing a missing cell is written with the number that Values holds in
            // its place, so that the set has a number in each cell.
            if (keepMissing && column.Missing[r])
                insert.BindNull(c + 1);
            else
                insert.Bind(c + 1, column.Values[r]);
        }
        // Row numbers start at firstRow: with firstRow 101, the record at index 0 gets row 101.
        // They are the primary key, so two sets that share a table need ranges that do not meet.
        insert.Bind(columns + 1, firstRow + r);
        insert.Run();
        if (tally)
            tally->Record();
    }
}

void EnsureTable(Database& db, const QString& name, const QString& create)
{
    // A table that the run already has is kept with its own columns and content; clearing it is
    // left to the functions that fill it.
    if (!db.TableExists(name))
        db.Exec(create);
}

// The description tables of the data, created as the run-file format gives them.
void EnsureDescriptionTables(Database& db)
{
    EnsureTable(db, QStringLiteral("DataSetLabels"),
                QStringLiteral(
                    "CREATE TABLE DataSetLabels (Id INTEGER PRIMARY KEY, SetId INTEGER, column INTEGER, label TEXT)"));
    EnsureTable(db, QStringLiteral("OriginalDataLabels"),
                QStringLiteral("CREATE TABLE OriginalDataLabels (Id INTEGER PRIMARY KEY, SetId INTEGER, Label TEXT, "
                               "ColumnIndex INTEGER);"));
    EnsureTable(db, QStringLiteral("OriginalDataMetaData"),
                QStringLiteral("CREATE TABLE OriginalDataMetaData(Id INTEGER PRIMARY KEY, SetId INTEGER, StartAt "
                               "INTEGER, EndAt INTEGER, Records INTEGER);"));
    EnsureTable(db, QStringLiteral("OriginalDataInitialMetaData"),
                QStringLiteral("CREATE TABLE OriginalDataInitialMetaData ( Id INTEGER PRIMARY KEY, SetId INTEGER, "
                               "StartAt INTEGER, EndAt INTEGER, Records INTEGER);"));
    if (!db.TableExists(QStringLiteral("DataSetColumn"))) {
        // Exec takes several statements in one string, as for the categories below. Each index is
        // made together with its table, so a run that has the table is taken to have the index.
        db.Exec(QStringLiteral("CREATE TABLE DataSetColumn (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, Name "
                               "TEXT NOT NULL, OriginalLabel TEXT, IsNominal BIT, Categories INTEGER, MissingCount "
                               "INTEGER, IsResponse INTEGER NOT NULL);"));
        db.Exec(QStringLiteral("CREATE UNIQUE INDEX DataSetColumn_idx ON DataSetColumn(ColumnIndex);"));
    }
    if (!db.TableExists(QStringLiteral("DataSetColumnCategories")))
        db.Exec(QStringLiteral("CREATE TABLE DataSetColumnCategories ( Id INTEGER PRIMARY KEY NOT NULL, Name TEXT, "
                               "NominalValue TEXT, NumericValue FLOAT, CategoryCount INTEGER);CREATE UNIQUE INDEX "
                               "DataSetColumnCategories_idx ON DataSetColumnCategories(Name, NominalValue);"));
    EnsureTable(
        db, QStringLiteral("MissingMappings"),
        QStringLiteral("CREATE TABLE MissingMappings (Id INTEGER PRIMARY KEY NOT NULL, ColumnIndex INTEGER, "
                       "MissingCount INTEGER, OriginalValue TEXT, Replacement FLOAT, ReplacementType INTEGER);"));
    EnsureTable(
        db, QStringLiteral("ResponseEncoding"),
        QStringLiteral(
            "CREATE TABLE ResponseEncoding (Id INTEGER PRIMARY KEY NOT NULL, PositiveClass TEXT, OriginalPositiveValue "
            "FLOAT, OriginalNegativeValue FLOAT, NewPositiveValue FLOAT, NewNegativeValue FLOAT);"));
}

// Where the original data's sets lie: training in rows 1..n, the validation
// set (when written) in the m rows after it.
void WriteOriginalMetaData(Database& db, int n, int m, bool withValidation)
{
    // With 100 training and 20 validation records the two rows become set 1 from 1 to 100 with 100
    // records, and set 2 from 101 to 120 with 20 records.
    db.Exec(QStringLiteral("DELETE FROM OriginalDataMetaData"));
    Statement meta(db, QStringLiteral("INSERT INTO OriginalDataMetaData VALUES (NULL, ?, ?, ?, ?)"));
    meta.Bind(1, 1);
    meta.Bind(2, 1);
    meta.Bind(3, n);
    meta.Bind(4, n);
    meta.Run();
    if (withValidation) {
        meta.Bind(1, 2);
        meta.Bind(2, n + 1);
        meta.Bind(3, n + m);
        meta.Bind(4, m);
        meta.Run();
    }
}

// A new run starts in prediction mode, which trains on the whole series and
// holds nothing back: the values held back for testing predictions come with
// the testing mode, when the user switches to it in the settings.
struct TimeSeriesWindow {
    // Also the source of the default number held back: WindowFor reads Held from a fresh object,
    // so a change here reaches both functions.
    runfile::TimeSeriesWindow Window{10, 1, 0}; // embedding, delay, values held back for testing predictions
    int Records = 0;                             // training records the window leaves
};

// The default window, narrowed for short series so that it leaves more than
// one record; a delay that leaves none falls back to 1.
TimeSeriesWindow ChooseWindow(int n, int delay)
{
    // The wished delay is tried first, raised to 1 when it is smaller, and then a delay of 1. Each
    // try starts again from the default embedding, so what the first try narrowed does not carry
    // over.
    for (const int d : {std::max(1, delay), 1}) {
        TimeSeriesWindow w;
        w.Window.Delay = d;
        w.Window.Held = std::min(w.Window.Held, n / 4);
        // The embedding shrinks one step at a time until two records are left or it is down to 1.
        // At 1 a single record is still accepted below; with none, the next delay is tried.
        while (w.Window.Embedding > 1 && w.Window.Records(n) <= 1)
            --w.Window.Embedding;
        if (w.Window.Records(n) >= 1) {
            w.Records = static_cast<int>(w.Window.Records(n));
            return w;
        }
    }
    Fail(QStringLiteral("The time series is too short: it needs more than %1 values.").arg(n));
}

// The run's own window when it leaves more than one record, else the default.
TimeSeriesWindow WindowFor(const NewRunData& run)
{
    // Worked out separately for the tables, the labels and the parameters. It depends on nothing
    // but `run`, which is why the three agree; a window that drew on other state would let them
    // drift apart.
    const int n = run.Training.Rows;
    // Unset predictions: the default number held back.
    const runfile::TimeSeriesWindow own{run.Embedding, run.Delay,
                                        run.Predictions >= 0 ? run.Predictions
                                                             : std::min(TimeSeriesWindow().Window.Held, n / 4)};
    // A run that leaves the embedding at 0 is meant to get the default, though its delay is still
    // passed on as a wish.
    if (own.IsValid() && own.Records(n) > 1) {
        TimeSeriesWindow w;
        w.Window = own;
        w.Records = static_cast<int>(own.Records(n));
        return w;
    }
    return ChooseWindow(n, run.Delay);
}

ImportedData MakeWindows(const ImportedData& series, const TimeSeriesWindow& w)
{
    // The windows are cut from the response column of the series, whatever other columns it may
    // have.
    const std::vector<double>& s = series.Response().Values;
    const int e = w.Window.Embedding;
    ImportedData windows;
    windows.Rows = w.Records;
    // One column more than the embedding: the last one, k = e, takes the place of the response. An
    // embedding of 10 gives eleven columns, d0 to d10 in the table.
    for (int k = 0; k <= e; ++k) {
        ImportedColumn column;
        column.Label = QString::fromStdString(w.Window.Label(k));
        column.Values.resize(static_cast<std::size_t>(w.Records));
        // Source gives the place in the series of cell (j, k), so this loop relies on w.Records
        // being what the same window computed for this series; a larger count would read past its
        // end.
        for (int j = 0; j < w.Records; ++j)
            column.Values[static_cast<std::size_t>(j)] = s[static_cast<std::size_t>(w.Window.Source(j, k))];
        // No cell of a window counts as missing: its numbers come from Values, where a gap in the
        // series already has a number.
        column.Missing.assign(static_cast<std::size_t>(w.Records), false);
        windows.Columns.push_back(std::move(column));
    }
    return windows;
}

bool IsClassLike(ProblemCategory c)
{
    // These categories have a response made of classes. Their response gets its categories
    // described even when it is not nominal, and their runs get a cost/gain matrix.
    return c == ProblemCategory::kClassification || c == ProblemCategory::kLogicSynthesis
           || c == ProblemCategory::kLogisticRegression;
}

// The records of every category of column c over both sets, in one pass
// over the records (a column of an identifier has as many categories as
// records). The records counted are told to the tally, whose question is
// asked as they go.
void CountCategories(std::vector<Category>& categories, int c, const NewRunData& run, Tally* tally)
{
    // The map leads from a code to its place in the vector, so a record costs one lookup.
    // Searching the vector for each record would take records times categories, which for a column
    // of identifiers grows with the square of the records.
    std::unordered_map<double, std::size_t> byCode;
    byCode.reserve(categories.size());
    for (std::size_t k = 0; k < categories.size(); ++k) {
        if (tally)
            tally->Record();
        // Counts that came with the training import are dropped, since its records are counted
        // again below; keeping them would count those records twice.
        categories[k].Count = 0;
        byCode.emplace(categories[k].Code, k);
    }
    for (const ImportedData* set : {&run.Training, run.Validation ? &*run.Validation : nullptr}) {
        if (!set)
            continue;
        const ImportedColumn& data = set->Columns[static_cast<std::size_t>(c)];
        for (std::size_t r = 0; r < data.Values.size(); ++r) {
            if (tally)
                tally->Record();
            // A missing cell has a number in Values too, and that number could equal a code, so it
            // is skipped before the lookup.
            if (data.Missing[r])
                continue;
            // A value without a category is left uncounted, and no category is added for it.
            if (const auto found = byCode.find(data.Values[r]); found != byCode.end())
                ++categories[found->second].Count;
        }
    }
}

// The records CountCategories goes through for the columns with categories,
// and their categories, looked up by code first and written last.
std::int64_t RecordsToCount(const NewRunData& run)
{
    // With 1000 training and 200 validation records, a column of 3 categories adds 1200 for its
    // records and 2 * 3 for its categories, 1206 in all. Categories that are not written later
    // make this a little too high, which merely leaves the bar short of its end until the closing
    // Ask(1.0).
    std::int64_t records = 0;
    for (std::size_t c = 0; c < run.Training.Columns.size(); ++c) {
        if (run.Training.Columns[c].Categories.empty())
            continue;
        records += run.Training.Rows + (run.Validation ? run.Validation->Rows : 0);
        records += 2 * static_cast<std::int64_t>(run.Training.Columns[c].Categories.size());
    }
    return records;
}

// Categories and missing counts over both sets (the original data).
void WriteDescriptions(Database& db, const NewRunData& run, Tally* tally)
{
    const ImportedData& train = run.Training;
    const int columns = static_cast<int>(train.Columns.size());
    // The tables may hold the description of the default run or of earlier data, and the inserts
    // below add to what is there, so they are emptied first.
    db.Exec(QStringLiteral("DELETE FROM DataSetLabels"));
    db.Exec(QStringLiteral("DELETE FROM OriginalDataLabels"));
    db.Exec(QStringLiteral("DELETE FROM DataSetColumn"));
    db.Exec(QStringLiteral("DELETE FROM DataSetColumnCategories"));
    db.Exec(QStringLiteral("DELETE FROM MissingMappings"));
    db.Exec(QStringLiteral("DELETE FROM ResponseEncoding"));

    Statement label(db, QStringLiteral("INSERT INTO DataSetLabels (SetId, column, label) VALUES (?, ?, ?)"));
    Statement originalLabel(db, QStringLiteral("INSERT INTO OriginalDataLabels VALUES (NULL, 1, ?, ?)"));
    Statement column(db, QStringLiteral("INSERT INTO DataSetColumn VALUES (NULL, ?, ?, ?, ?, ?, ?, ?)"));
    Statement category(db, QStringLiteral("INSERT OR REPLACE INTO DataSetColumnCategories VALUES (NULL, ?, ?, ?, ?)"));
    Statement missing(db, QStringLiteral("INSERT INTO MissingMappings VALUES (NULL, ?, ?, ?, ?, ?)"));

    for (int c = 0; c < columns; ++c) {
        const ImportedColumn& col = train.Columns[c];
        const bool isResponse = c == columns - 1;
        const QString name = QStringLiteral("d%1").arg(c);
        // Set 1 is the training set and set 2 the validation set. A time series skips set 1 here
        // because its training columns are the windows, whose labels are written at the end.
        for (int set : {1, 2}) {
            if ((set == 2 && !run.Validation) || (set == 1 && run.Category == ProblemCategory::kTimeSeries))
                continue;
            label.Bind(1, set);
            label.Bind(2, c);
            label.Bind(3, col.Label);
            label.Run();
        }
        originalLabel.Bind(1, col.Label);
        originalLabel.Bind(2, c);
        originalLabel.Run();

        // Missing counts and category counts over every original record.
        std::vector<Category> categories = col.Categories;
        // Copies, because the entries of the validation set are merged into them and `run` must
        // stay as it is.
        std::vector<MissingEntry> entries = col.MissingEntries;
        int missingCount = col.MissingCount;
        if (run.Validation) {
            const ImportedColumn& v = run.Validation->Columns[c];
            missingCount += v.MissingCount;
            // Entries are matched by the text that stood for the missing value. If the training
            // set has "NA" 3 times and the validation set has "NA" twice and "?" once, the result
            // is "NA" 5 and "?" 1.
            for (const MissingEntry& e : v.MissingEntries) {
                auto it = std::find_if(entries.begin(), entries.end(),
                                       [&](const MissingEntry& x) { return x.Representation == e.Representation; });
                if (it == entries.end())
                    entries.push_back(e);
                else
                    it->Count += e.Count;
            }
        }
        if (!categories.empty())
            CountCategories(categories, c, run, tally);
        // A nominal variable is described in any run, a response also when its values are classes.
        // For other columns the number of categories stays NULL.
        const bool describeCategories = col.IsNominal || (isResponse && IsClassLike(run.Category));
        column.Bind(1, c);
        column.Bind(2, name);
        column.Bind(3, col.Label);
        column.Bind(4, col.IsNominal ? 1 : 0);
        if (describeCategories)
            column.Bind(5, static_cast<int>(categories.size()));
        else
            column.BindNull(5);
        column.Bind(6, missingCount);
        column.Bind(7, isResponse ? 1 : 0);
        column.Run();
        if (describeCategories) {
            for (const Category& cat : categories) {
                if (tally)
                    tally->Record();
                // A category without records in either set is not stored. Its step was already
                // told to the tally, which counts the categories gone through and not the rows
                // written.
                if (cat.Count == 0)
                    continue;
                category.Bind(1, name);
                category.Bind(2, cat.Text);
                category.Bind(3, cat.Code);
                category.Bind(4, cat.Count);
                category.Run();
            }
        }
        for (const MissingEntry& e : entries) {
            missing.Bind(1, c);
            missing.Bind(2, e.Count);
            missing.Bind(3, e.Representation);
            // The replacement comes from the training column when that has missing values.
            // Otherwise the entries can only have come from the validation set, which is why it is
            // reached without a test; this needs a training column with a missing count of 0 to
            // have no entries.
            missing.Bind(4, col.MissingCount > 0 ? col.Replacement : run.Validation->Columns[c].Replacement);
            missing.Bind(5, static_cast<int>(col.MissingCount > 0 ? col.ReplacementKind
                                                                  : run.Validation->Columns[c].ReplacementKind));
            missing.Run();
        }
    }

    if (run.Category == ProblemCategory::kTimeSeries) {
        // The training set holds the windows of the series.
        const ImportedData windows = MakeWindows(train, WindowFor(run));
        // These are the labels of set 1 for a time series, one for each column of the windowed
        // TrainingSet, so their number matches that table and not the series.
        for (std::size_t c = 0; c < windows.Columns.size(); ++c) {
            label.Bind(1, 1);
            label.Bind(2, static_cast<int>(c));
            label.Bind(3, windows.Columns[c].Label);
            label.Run();
        }
    }

    const ImportedColumn& response = train.Response();
    // An encoding is written for exactly two classes. The order of the categories decides their
    // roles: the first is the negative class, stored as 0, and the second the positive one, stored
    // as 1.
    if (IsClassLike(run.Category) && response.Categories.size() == 2) {
        const Category& negative = response.Categories[0];
        const Category& positive = response.Categories[1];
        auto original = [&](const Category& cat) {
            // The original value is the number that the class text spells, or its code when the
            // text is no number: "2" gives 2, while "yes" gives the code of that category. The
            // decimal point is a dot here, whatever the data file used.
            const auto v = DataFileReader::ParseNumber(cat.Text, QLatin1Char('.'));
            return v ? *v : cat.Code;
        };
        Statement encoding(db, QStringLiteral("INSERT INTO ResponseEncoding VALUES (NULL, ?, ?, ?, 1.0, 0.0)"));
        encoding.Bind(1, positive.Text);
        encoding.Bind(2, original(positive));
        encoding.Bind(3, original(negative));
        // A single row is written, so the statement needs no reset and is stepped once.
        encoding.Step();
    }
}

int RoundHalfEven(double v) { return static_cast<int>(automation::NumberText::RoundHalfEven(v)); }

// Three decimals: 0.12345 becomes 123.45, is rounded to 123 and gives 0.123.
double Round3(double v) { return automation::NumberText::RoundHalfEven(v * 1000.0) / 1000.0; }

// The sizes, sources and labels of the data sets.
void WriteSizeParameters(Database& db, const NewRunData& run)
{
    const ImportedData& train = run.Training;
    const int trainRows = train.Rows;
    const int testRows = run.Validation ? run.Validation->Rows : 0;
    const ProblemCategory category = run.Category;

    SetParam(db, keys::kTrainSamples, kParamLong, trainRows);
    SetParam(db, keys::kTestSamples, kParamLong, category == ProblemCategory::kTimeSeries ? trainRows : testRows);
    SetParam(db, keys::kTrainPath, kParamString, 0, run.TrainingSource);
    SetParam(db, keys::kTrainOriginalSource, kParamString, 0, run.TrainingSource);
    // A validation set without a source of its own was split from the training file, so it names
    // that file; "--" says that there is no validation set.
    const QString testSource = run.Validation
                                   ? (run.ValidationSource.isEmpty() ? run.TrainingSource : run.ValidationSource)
                                   : QStringLiteral("--");
    SetParam(db, keys::kTestPath, kParamString, 0, testSource);
    SetParam(db, keys::kTestOriginalSource, kParamString, 0, testSource);
    SetParam(db, keys::kTrainRowSelection, kParamInteger, 0);
    SetParam(db, keys::kTestRowSelection, kParamInteger, 0);
    SetParam(db, keys::kTrainTerminalCount, kParamLong, train.TerminalCount());
    SetParam(db, keys::kUseTestSet, kParamBoolean, run.Validation ? 1 : 0);
    QStringList labels;
    for (const ImportedColumn& c : train.Columns)
        labels << c.Label;
    // The labels go into one text with tabs between them, in column order and with the response
    // last.
    SetParam(db, keys::kTrainLabels, kParamString, 0, labels.join(QLatin1Char('\t')));
    // This has to come after the general values above, as it writes the number of training samples
    // and of terminals a second time: the model sees the windows, so they become the number of
    // windows and the embedding.
    if (category == ProblemCategory::kTimeSeries) {
        const TimeSeriesWindow window = WindowFor(run);
        SetParam(db, keys::kTsEmbeddDim, kParamLong, window.Window.Embedding);
        SetParam(db, keys::kTsDelayTime, kParamLong, window.Window.Delay);
        SetParam(db, keys::kTsTestSamples, kParamLong, window.Window.Held);
        SetParam(db, keys::kTrainSamples, kParamLong, window.Records);
        SetParam(db, keys::kTrainTerminalCount, kParamLong, window.Window.Embedding);
    }
}

// Parameters that follow from the data: bounds, cost/gain matrix, margins,
// bins and buckets, as the settings panel computes them, and the category.
void WriteDataParameters(Database& db, const NewRunData& run)
{
    const ImportedData& train = run.Training;
    const int trainRows = train.Rows;
    const int terminals = train.TerminalCount();
    const ProblemCategory category = run.Category;

    SetParam(db, keys::kProblemCategory, kParamLong, static_cast<int>(category));
    // The sizes belong to a function of their own because ReplaceAllData needs them without the
    // other parameters set here.
    WriteSizeParameters(db, run);

    const ImportedColumn& response = train.Response();
    // CheckShape has refused data without records before this runs, so there is a smallest and a
    // largest value to point to.
    const auto [minIt, maxIt] = std::minmax_element(response.Values.begin(), response.Values.end());
    const double min = *minIt;
    const double max = *maxIt;
    if (category == ProblemCategory::kClassification || category == ProblemCategory::kLogisticRegression) {
        SetParam(db, keys::kLowerBound, kParamDouble, -100.0);
        SetParam(db, keys::kUpperBound, kParamDouble, 100.0);
    } else {
        // The bounds reach half the range beyond the data on each side: a response from 10 to 30
        // gives 0 and 40.
        const double half = (max - min) / 2.0;
        double lower = min - half;
        double upper = max + half;
        // Both bounds come out as 0 when the response is 0 in all records; the upper one is then
        // raised so that the range is not empty.
        if (lower == 0.0 && upper == 0.0)
            upper = 1.0;
        SetParam(db, keys::kLowerBound, kParamDouble, lower);
        SetParam(db, keys::kUpperBound, kParamDouble, upper);
    }
    if (IsClassLike(category)) {
        // The largest value is taken as the positive class and the smallest as the negative one,
        // and each share is of the training records alone.
        const double positive = std::count(response.Values.begin(), response.Values.end(), max) / double(trainRows);
        const double negative = std::count(response.Values.begin(), response.Values.end(), min) / double(trainRows);
        // Each class is weighted by the share of the other, so the rarer one counts for more. With
        // 20 positives in 100 records a true positive gains 0.8 and a false negative costs 0.8,
        // against 0.2 for the negatives; both classes then weigh 16 in total, 20 * 0.8 and 80 *
        // 0.2.
        SetParam(db, keys::kCostGainTP, kParamDouble, Round3(negative));
        SetParam(db, keys::kCostGainTN, kParamDouble, Round3(positive));
        SetParam(db, keys::kCostGainFP, kParamDouble, -Round3(positive));
        SetParam(db, keys::kCostGainFN, kParamDouble, -Round3(negative));
    }
    // With five variables or fewer the margins of the default run stay. Above that, 25 variables
    // give an inner margin of ceil(2.5) = 3 and an outer one of 7.5.
    if (category == ProblemCategory::kClassification && terminals > 5) {
        const double inner = std::ceil(static_cast<float>(terminals) / 10.0f);
        SetParam(db, keys::kInnerMargin, kParamDouble, inner);
        SetParam(db, keys::kOuterMargin, kParamDouble, 2.5 * inner);
    }
    // A third of the training records, 33 for 100, and at least 1, as a single record would round
    // to 0.
    SetParam(db, keys::kBins, kParamLong, std::max(1, RoundHalfEven(trainRows / 3.0)));
    // Sturges' rule, the base-2 logarithm of the number of records plus 1, rounded up: 100 records
    // give 6.64 + 1 and so 8 buckets. The result is kept no larger than the number of records, but
    // never below 2.
    const int sturges = static_cast<int>(std::ceil(std::log(static_cast<float>(trainRows)) / std::log(2.0f) + 1.0f));
    SetParam(db, keys::kBuckets, kParamLong, std::max(2, std::min(sturges, trainRows)));

    if (category == ProblemCategory::kLogisticRegression) {
        // A logistic-regression run starts from the function-finding default
        // run: maximum likelihood fitness and the logistic threshold.
        SetParam(db, keys::kErrorType, kParamInteger, runfile::fitness::kLogRegMaximumLikelihood);
        SetParam(db, keys::kThresholdType, kParamInteger, runfile::thresholdtype::kLogistic);
        SetParam(db, keys::kThreshold, kParamDouble, 0.5);
        SetParam(db, keys::kWorkingStatistic, kParamLong, 2);
        // The run panel opens on the sorted fit of the classes.
        SetParam(db, keys::kRightChartsSelection, kParamLong, cmd::kSortedFit);
    }
}

void WriteData(Database& db, const NewRunData& run, Tally* tally = nullptr)
{
    const int columns = static_cast<int>(run.Training.Columns.size());
    const bool timeSeries = run.Category == ProblemCategory::kTimeSeries;
    const int n = run.Training.Rows;
    // For 1000 training and 200 validation records the tally's total starts from 2 * 1200, for the
    // sets and their copy in OriginalData. It is at least 1, as the share is a division by it.
    const int m = run.Validation ? run.Validation->Rows : 0;
    // The data sets and the original data: about twice the records, and
    // the records of each column with categories counted once more.
    if (tally)
        tally->Total = std::max<std::int64_t>(1, 2 * (std::int64_t{n} + m) + RecordsToCount(run));

    // Dropped in any case, so that a run without a validation set does not keep the one of the
    // default run or of earlier data.
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS TestingSet"));
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS TestingSetBackup"));
    if (timeSeries) {
        // The series as given, the training records windowed from it as the
        // run does when its time-series settings change, and the values held
        // back for testing predictions.
        const TimeSeriesWindow window = WindowFor(run);
        // The windows exist in memory beside the series while they are written; WriteDescriptions
        // builds them again for their labels.
        const ImportedData windows = MakeWindows(run.Training, window);
        CreateDataTable(db, QStringLiteral("TimeSeries"), columns);
        InsertRecords(db, QStringLiteral("TimeSeries"), run.Training, 1, false, tally);
        CreateDataTable(db, QStringLiteral("TrainingSet"), window.Window.Embedding + 1);
        InsertRecords(db, QStringLiteral("TrainingSet"), windows, 1, false, tally);
        db.Exec(QStringLiteral("DROP TABLE IF EXISTS TimeSeriesTestingSet"));
        db.Exec(QStringLiteral("DROP TABLE IF EXISTS TimeSeriesTestingSetBackup"));
        // The last values of the series are repeated in a table of their own: of 100 values with 5
        // held back, those from 96 to 100, as rows 1 to 5. Without held values the table is
        // dropped and not made again.
        if (window.Window.Held > 0) {
            ImportedData held;
            held.Rows = window.Window.Held;
            ImportedColumn column = run.Training.Response();
            column.Values.assign(column.Values.end() - window.Window.Held, column.Values.end());
            column.Missing.assign(window.Window.Held, false);
            held.Columns.push_back(std::move(column));
            CreateDataTable(db, QStringLiteral("TimeSeriesTestingSet"), 1);
            InsertRecords(db, QStringLiteral("TimeSeriesTestingSet"), held, 1, false, tally);
        }
    } else {
        CreateDataTable(db, QStringLiteral("TrainingSet"), columns);
        InsertRecords(db, QStringLiteral("TrainingSet"), run.Training, 1, false, tally);
        if (run.Validation) {
            CreateDataTable(db, QStringLiteral("TestingSet"), columns);
            // The validation rows go on where the training rows end, in TestingSet as in
            // OriginalData, so a record has the same number in both tables.
            InsertRecords(db, QStringLiteral("TestingSet"), *run.Validation, n + 1, false, tally);
        }
    }

    CreateDataTable(db, QStringLiteral("OriginalData"), columns);
    // keepMissing is true here, in contrast to the sets above: this table shows which cells were
    // missing, and the sets hold what is computed with.
    InsertRecords(db, QStringLiteral("OriginalData"), run.Training, 1, true, tally);
    if (run.Validation && !timeSeries)
        InsertRecords(db, QStringLiteral("OriginalData"), *run.Validation, n + 1, true, tally);

    EnsureDescriptionTables(db);
    db.Exec(QStringLiteral("DELETE FROM OriginalDataInitialMetaData"));
    WriteOriginalMetaData(db, n, m, run.Validation && !timeSeries);
    // The initial description is a copy taken when the data as a whole are written. ReplaceDataSet
    // leaves it alone, so it goes on describing the data first brought in.
    db.Exec(QStringLiteral("INSERT INTO OriginalDataInitialMetaData SELECT * FROM OriginalDataMetaData"));
    WriteDescriptions(db, run, tally);
}

void CheckShape(const NewRunData& run)
{
    // Tested before any file is touched. The code after it takes the response as the last column
    // and the extremes of its values, and neither exists in empty data.
    if (run.Training.Columns.empty() || run.Training.Rows < 1)
        Fail(QStringLiteral("There are no records to write."));
    if (run.Validation && run.Validation->Columns.size() != run.Training.Columns.size())
        Fail(QStringLiteral("The validation set has other variables than the training set."));
}

} // namespace

void RunFileWriter::Create(const QString& templatePath, const QString& targetPath, const NewRunData& data,
                           const std::function<bool(double)>& progress)
{
    CheckShape(data);
    if (!QFileInfo(templatePath).isFile())
        Fail(QStringLiteral("The default run \"%1\" is missing.").arg(templatePath));
    const QFileInfo target(targetPath);
    if (!target.absoluteDir().exists())
        Fail(QStringLiteral("The folder \"%1\" does not exist.").arg(target.absolutePath()));

    // The run is built under another name in the same folder, which keeps the final rename within
    // one file system and the target untouched until then.
    const QString partPath = targetPath + QStringLiteral(".part");
    // QFile::copy does not write over an existing file, so a leftover of an earlier attempt would
    // make it fail.
    QFile::remove(partPath);
    if (!QFile::copy(templatePath, partPath))
        Fail(QStringLiteral("The run file \"%1\" cannot be written.").arg(targetPath));
    // The copy takes over the permissions of the default run, which may be read-only where the
    // program is installed; the database could then not be written.
    QFile::setPermissions(partPath, QFile::permissions(partPath) | QFileDevice::WriteOwner);
    try {
        {
            // The inner block ends the connection before the rename below, so that SQLite has
            // finished with the file under its old name.
            Database db(partPath);
            Tally tally;
            tally.Progress = &progress;
            WriteData(db, data, &tally);
            WriteDataParameters(db, data);
            tally.Ask(1.0);
            db.Commit();
            // Writing a large file out takes a while: a Cancel meanwhile
            // still leaves no run, as the file has not taken its name.
            tally.Ask(1.0);
        }
        std::error_code ec;
        // An existing target is replaced in one step, so a reader finds either the old run or the
        // complete new one. The form with an error code is used so that the failure can be raised
        // with the path.
        std::filesystem::rename(QFile::encodeName(partPath).toStdString(), QFile::encodeName(targetPath).toStdString(),
                                ec);
        if (ec)
            Fail(QStringLiteral("The run file \"%1\" cannot be written: %2")
                     .arg(targetPath, QString::fromStdString(ec.message())));
    } catch (...) {
        // Reached for any error, a cancel included, and also when the rename failed. The file is
        // removed and the error goes on unchanged to the caller.
        QFile::remove(partPath);
        throw;
    }
}

void RunFileWriter::ReplaceAllData(const QString& runPath, const NewRunData& data,
                                   const std::function<bool(double)>& progress)
{
    CheckShape(data);
    Database db(runPath);
    Tally tally;
    tally.Progress = &progress;
    WriteData(db, data, &tally);
    // Bounds, cost/gain matrix, margins, bins and the category keep the values that the run has;
    // this writes just what describes the new data.
    WriteSizeParameters(db, data);
    // The last chance to stop. The run is changed in place here, so after the commit there is no
    // earlier state to return to, and no question follows it as it does in Create.
    tally.Ask(1.0);
    db.Commit();
}

void RunFileWriter::ReplaceDataSet(const QString& runPath, int whatDataSet, const ImportedData& data,
                                   const QString& source, const std::function<bool(double)>& progress)
{
    if (whatDataSet != 1 && whatDataSet != 2)
        Fail(QStringLiteral("Unknown data set %1.").arg(whatDataSet));
    if (data.Rows < 1)
        Fail(QStringLiteral("There are no records to write."));
    Database db(runPath);
    // The records written, then the original data copied from the sets
    // (about as long again).
    Tally tally;
    tally.Progress = &progress;
    // The records written count for the first half of the bar. For 10000 records the total is
    // 20000, and the question at record 8192 reports 0.41.
    tally.Total = 2 * std::int64_t{data.Rows};
    const int columns = static_cast<int>(data.Columns.size());
    auto count = [&](const QString& table) {
        // The answer -1 tells a table that is not there from an empty one, which gives 0.
        if (!db.TableExists(table))
            return -1;
        Statement s(db, QStringLiteral("SELECT COUNT(*), MIN(row) FROM %1").arg(table));
        s.Step();
        return s.ColumnInt(0);
    };
    int category = 0;
    {
        // The braces end this query before the tables are dropped; half read, it would make SQLite
        // refuse the drop. A run without the parameter is treated as category 0.
        Statement s(
            db, QStringLiteral(
                    "SELECT intvalue FROM RunParameters WHERE namespace = 'set_gen' AND element = 'ProblemCategory'"));
        if (s.Step())
            category = s.ColumnInt(0);
    }
    const bool timeSeries = category == static_cast<int>(ProblemCategory::kTimeSeries);

    if (whatDataSet == 1) {
        CreateDataTable(db, QStringLiteral("TrainingSet"), columns);
        InsertRecords(db, QStringLiteral("TrainingSet"), data, 1, false, &tally);
        if (!timeSeries && count(QStringLiteral("TestingSet")) > 0) {
            // The validation records follow the training records.
            Statement first(db, QStringLiteral("SELECT MIN(row) FROM TestingSet"));
            first.Step();
            // With rows 101 to 150 in TestingSet and 120 new training records, the shift is 121 -
            // 101 = 20. Row 101 becomes -101 and then 101 + 20 = 121, the first number after the
            // training records.
            const int shift = data.Rows + 1 - first.ColumnInt(0);
            // Through negative numbers, so that no two records share a row
            // number on the way.
            db.Exec(QStringLiteral("UPDATE TestingSet SET row = -row"));
            db.Exec(QStringLiteral("UPDATE TestingSet SET row = -row + %1").arg(shift));
        }
    } else {
        const int n = count(QStringLiteral("TrainingSet"));
        CreateDataTable(db, QStringLiteral("TestingSet"), columns);
        // The new validation records follow the training rows. In a time series they start at 1,
        // as they are not copied into OriginalData and so have no row number to keep free.
        InsertRecords(db, QStringLiteral("TestingSet"), data, timeSeries ? 1 : n + 1, false, &tally);
        SetParam(db, keys::kUseTestSet, kParamBoolean, 1);
    }

    // The original data follow the new sets.
    tally.Ask(0.5);
    const int n = count(QStringLiteral("TrainingSet"));
    // A missing TestingSet counts as 0 records and not as -1, which would otherwise reach the
    // description of the original data.
    const int m = timeSeries ? 0 : std::max(0, count(QStringLiteral("TestingSet")));
    CreateDataTable(db, QStringLiteral("OriginalData"), columns);
    // The copy goes by column position, and OriginalData has the columns of the new set. If the
    // other set has another number of them, the insert fails and the transaction brings the old
    // run back.
    db.Exec(QStringLiteral("INSERT INTO OriginalData SELECT * FROM TrainingSet"));
    if (m > 0)
        db.Exec(QStringLiteral("INSERT INTO OriginalData SELECT * FROM TestingSet"));
    EnsureDescriptionTables(db);
    WriteOriginalMetaData(db, n, m, m > 0);

    const bool training = whatDataSet == 1;
    // The parameters of the replaced set alone are written; size, source and row selection of the
    // other set still hold, as its records were at most renumbered.
    SetParam(db, training ? keys::kTrainSamples : keys::kTestSamples, kParamLong, data.Rows);
    SetParam(db, training ? keys::kTrainPath : keys::kTestPath, kParamString, 0, source);
    SetParam(db, training ? keys::kTrainOriginalSource : keys::kTestOriginalSource, kParamString, 0, source);
    SetParam(db, training ? keys::kTrainRowSelection : keys::kTestRowSelection, kParamInteger, 0);
    tally.Ask(1.0);
    db.Commit();
}

int RunFileWriter::ReadIntParameter(const QString& runPath, const char* key, int fallback)
{
    const auto [section, name] = runfile::SplitParamKey(key);
    // The transaction that Database opens is never committed here or in the other reading
    // functions, so it ends without a change to the run.
    Database db(runPath);
    Statement s(db, QStringLiteral("SELECT intvalue FROM RunParameters WHERE namespace = ? AND element = ?"));
    s.Bind(1, QString::fromStdString(section));
    s.Bind(2, QString::fromStdString(name));
    // The fallback is for a parameter that has no row at all.
    return s.Step() ? s.ColumnInt(0) : fallback;
}

runfile::TimeSeriesWindow RunFileWriter::DefaultWindow(int values, int delay)
{
    // The same choice that the writer makes for a run without a window of its own, so what a
    // caller shows beforehand agrees with what is written.
    return ChooseWindow(values, delay).Window;
}

int RunFileWriter::ReadProblemCategory(const QString& runPath)
{
    return ReadIntParameter(runPath, keys::kProblemCategory, 0);
}

RawTable RunFileWriter::ReadTrainingTable(const QString& runPath)
{
    // Tested first, so that a wrong path gets a message about reading and is not left to the
    // opening of the database.
    if (!QFileInfo(runPath).isFile())
        Fail(QStringLiteral("The run file \"%1\" cannot be read.").arg(runPath));
    Database db(runPath);
    if (!db.TableExists(QStringLiteral("TrainingSet")))
        Fail(QStringLiteral("The run file \"%1\" holds no training set.").arg(runPath));
    RawTable table;
    table.Separator = QLatin1Char(',');
    table.DecimalPoint = QLatin1Char('.');
    table.HasHeader = true;
    Statement rows(db, QStringLiteral("SELECT * FROM TrainingSet ORDER BY row"));
    // The record number is the last column of a data table, as CreateDataTable makes it, so
    // leaving one out gives the variables.
    const int columns = rows.ColumnCount() - 1; // all but row
    for (int c = 0; c < columns; ++c)
        table.Labels << QStringLiteral("d%1").arg(c);
    if (db.TableExists(QStringLiteral("DataSetLabels"))) {
        Statement labels(db, QStringLiteral("SELECT label FROM DataSetLabels WHERE SetId = 1 ORDER BY column"));
        QStringList found;
        while (labels.Step())
            found << labels.ColumnText(0);
        // The stored labels are used when there is exactly one for each column; otherwise the
        // names d0, d1 and so on stay, since a partial list could not be matched to its columns.
        if (found.size() == columns)
            table.Labels = found;
    }
    table.Columns.resize(static_cast<std::size_t>(columns));
    while (rows.Step()) {
        const int row = table.RowCount++;
        QStringList preview;
        for (int c = 0; c < columns; ++c) {
            RawColumn& column = table.Columns[static_cast<std::size_t>(c)];
            const bool missing = rows.IsNull(c);
            // A number is added for a missing cell too. Numbers must have one entry for each
            // record, or the values after the gap would move up a row.
            column.Numbers.push_back(missing ? 0.0 : rows.ColumnDouble(c));
            if (missing) {
                // A NULL has no text of its own, so a column gets a single empty text on its first
                // gap, and each gap refers to it by the kind 0.
                if (column.MissingTexts.isEmpty())
                    column.MissingTexts << QString();
                column.MissingRows.push_back(row);
                column.MissingKinds.push_back(0);
            }
            // The cell is asked for after its number and its missing mark are in the table,
            // because Cell reads them from there.
            if (row < DataFileReader::PreviewRows)
                preview << table.Cell(row, c);
        }
        if (row < DataFileReader::PreviewRows)
            table.Preview.push_back(preview);
    }
    if (table.RowCount == 0)
        Fail(QStringLiteral("The run file \"%1\" holds no records.").arg(runPath));
    return table;
}

ImportedData RunFileWriter::ReadVariables(const QString& runPath)
{
    Database db(runPath);
    ImportedData data;
    if (!db.TableExists(QStringLiteral("DataSetColumn")))
        Fail(QStringLiteral("The run file \"%1\" does not describe its variables.").arg(runPath));
    Statement columns(
        db,
        QStringLiteral("SELECT Name, OriginalLabel, IsNominal, MissingCount FROM DataSetColumn ORDER BY ColumnIndex"));
    // The result describes the variables and holds no records: Values and Missing stay empty, and
    // the columns stand in the order of ColumnIndex.
    while (columns.Step()) {
        ImportedColumn column;
        column.Label = columns.ColumnText(1);
        column.IsNominal = columns.ColumnInt(2) != 0;
        const QString name = columns.ColumnText(0);
        // Categories are found by the column's name, such as d0, and not by its label, which is
        // how WriteDescriptions stores them.
        Statement categories(db, QStringLiteral("SELECT NominalValue, NumericValue, CategoryCount FROM "
                                                "DataSetColumnCategories WHERE Name = ? ORDER BY NumericValue"));
        categories.Bind(1, name);
        while (categories.Step())
            column.Categories.push_back(
                {categories.ColumnText(0), categories.ColumnDouble(1), categories.ColumnInt(2)});
        Statement missing(
            db,
            QStringLiteral("SELECT Replacement, ReplacementType FROM MissingMappings WHERE ColumnIndex = ? LIMIT 1"));
        // The column is not yet added to the list, so the size is its own index: 0 for the first.
        // This relies on ColumnIndex running from 0 without gaps, as WriteDescriptions writes it.
        missing.Bind(1, static_cast<int>(data.Columns.size()));
        if (missing.Step()) {
            // A mark that a replacement exists and not the true count; WriteDescriptions, for one,
            // asks whether it is above 0. One row is enough, because the mappings of a column all
            // carry the same replacement.
            column.MissingCount = 1;
            column.Replacement = missing.ColumnDouble(0);
            column.ReplacementKind = static_cast<MissingReplacement>(missing.ColumnInt(1));
        }
        data.Columns.push_back(std::move(column));
    }
    return data;
}

} // namespace wizard
