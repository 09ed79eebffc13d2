#include "platform/datalib/Normalize.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/ReplacedTables.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/datalib/WorkFile.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace datalib {
namespace {

// Rows read between two questions whether to go on.
constexpr std::int64_t kStepRows = 4096;

// The data tables normalisation works on; only these names (and their
// Backup twins) reach SQL.
constexpr const char* kTables[] = {"TrainingSet", "TestingSet"};

using workfile::Stopped;

std::string Quoted(const std::string& name) { return runfile::QuoteIdentifier(name); }

// The data columns d0 .. dn of a table, in column order; empty when the
// table has another layout.
std::vector<std::string> DataColumns(runfile::SqliteDb& db, const std::string& table)
{
    const auto isDataColumn = [](const std::string& name) {
        return name.size() > 1 && name[0] == 'd'
               && std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::vector<std::string> columns;
    auto s = db.Prepare("SELECT name FROM pragma_table_info(?, 'main') ORDER BY cid");
    s.Bind(1, table);
    bool hasRow = false;
    while (s.Step()) {
        const std::string name = s.GetText(0);
        if (name == "row")
            hasRow = true;
        else if (isDataColumn(name))
            columns.push_back(name);
        else
            return {};
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c] != "d" + std::to_string(c))
            return {};
    }
    return hasRow ? columns : std::vector<std::string>{};
}

// "p.d0, p.d1, ..., p.row" (without the prefix when it is empty).
std::string ColumnList(const std::vector<std::string>& columns, const std::string& prefix = {})
{
    std::string list;
    for (const auto& c : columns)
        list += prefix + Quoted(c) + ", ";
    return list + prefix + "row";
}

// Each column declared as SQLite reports it, for comparing two tables.
std::string Layout(runfile::SqliteDb& db, const std::string& table)
{
    auto s = db.Prepare(
        "SELECT name, type, \"notnull\", quote(dflt_value), pk FROM pragma_table_info(?, 'main') ORDER BY cid");
    s.Bind(1, table);
    std::string layout;
    while (s.Step())
        layout +=
            s.GetText(0) + " " + s.GetText(1) + " " + s.GetText(2) + " " + s.GetText(3) + " " + s.GetText(4) + ";";
    return layout;
}

// True when the file holds views or triggers (which a renamed table would
// take along), or the table has indexes of its own.
bool HasDependants(runfile::SqliteDb& db, const std::string& table)
{
    auto s = db.Prepare("SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type IN ('view', 'trigger') "
                        "OR (type = 'index' AND tbl_name = ?))");
    s.Bind(1, table);
    return s.Step() && s.GetInt64(0) != 0;
}

std::int64_t Count(runfile::SqliteDb& db, const std::string& sql)
{
    auto s = db.Prepare(sql);
    return s.Step() ? s.GetInt64(0) : 0;
}

// "table holds the record of alias": a look-up by record id (the alias
// "h" is this test's own).
std::string Holds(const std::string& table, const std::string& alias)
{
    return "EXISTS (SELECT 1 FROM " + Quoted(table) + " h WHERE h.row = " + alias + ".row)";
}

struct Table {
    std::string Name;
    std::string Backup;
    std::string OtherBackup; // empty when there is one set only
    std::vector<std::string> Columns;
    // The backup holds exactly the table's records, in the table's own
    // layout: the un-normalised values are read from it as it is.
    bool FromBackup = false;
    std::int64_t Records = 0; // records in the table
    // Its new records are built in scratch parts (Normalizer::BuildInParts).
    bool InParts = false;
};

void EnsureBackup(runfile::SqliteDb& db, const Table& t)
{
    if (db.TableExists(t.Backup) && DataColumns(db, t.Backup) == t.Columns)
        return;
    // Missing, or left from data of another layout: made anew, empty (in
    // "main": looking for it in every schema would lock the scratch parts).
    workfile::SetAside(db, t.Backup.c_str());
    workfile::EnsureTable(db, t.Backup.c_str(), static_cast<int>(t.Columns.size()), true);
}

bool IsEmpty(runfile::SqliteDb& db, const std::string& table)
{
    return Count(db, "SELECT EXISTS (SELECT 1 FROM " + Quoted(table) + ")") == 0;
}

// A backup whose records are not keyed by their id (as those a partition
// writes) is written anew keyed, so that records are found by id rather than
// by reading the whole backup.
void KeyBackup(runfile::SqliteDb& db, const Table& t)
{
    if (workfile::KeyedById(db, t.Backup))
        return;
    const std::string fresh = "prep_new_" + t.Backup;
    db.Exec("DROP TABLE IF EXISTS " + Quoted(fresh));
    workfile::EnsureTable(db, fresh.c_str(), static_cast<int>(t.Columns.size()), false);
    db.Exec("INSERT OR REPLACE INTO " + Quoted(fresh) + " (" + ColumnList(t.Columns) + ") SELECT "
            + ColumnList(t.Columns) + " FROM " + Quoted(t.Backup) + " WHERE row IS NOT NULL");
    workfile::TakeFresh(db, t.Backup.c_str());
}

// Records of the table whose un-normalised values are in the other set's
// backup (records moved between the sets) take them into their own backup.
void TakeMovedRecords(runfile::SqliteDb& db, const Table& t)
{
    if (t.OtherBackup.empty() || !db.TableExists(t.OtherBackup) || IsEmpty(db, t.OtherBackup))
        return;
    const std::string moved = "FROM " + Quoted(t.OtherBackup) + " o WHERE " + Holds(t.Name, "o");
    db.Exec("INSERT INTO " + Quoted(t.Backup) + " (" + ColumnList(t.Columns) + ") SELECT " + ColumnList(t.Columns, "o.")
            + " " + moved + " AND NOT " + Holds(t.Backup, "o"));
    db.Exec("DELETE FROM " + Quoted(t.OtherBackup) + " WHERE " + Holds(t.Name, Quoted(t.OtherBackup)));
}

// Running statistics of one column (Welford's updates).
struct Running {
    std::int64_t N = 0;
    double Mean = 0;
    double M2 = 0;
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();
    void Add(double x)
    {
        ++N;
        const double delta = x - Mean;
        Mean += delta / static_cast<double>(N);
        M2 += delta * (x - Mean);
        Low = std::min(Low, x);
        High = std::max(High, x);
    }
    // Takes in the statistics of other values (Chan's pairwise update).
    void Merge(const Running& other)
    {
        if (other.N == 0)
            return;
        if (N == 0) {
            *this = other;
            return;
        }
        const double n = static_cast<double>(N + other.N);
        const double delta = other.Mean - Mean;
        Mean += delta * static_cast<double>(other.N) / n;
        M2 += other.M2 + delta * delta * static_cast<double>(N) * static_cast<double>(other.N) / n;
        N += other.N;
        Low = std::min(Low, other.Low);
        High = std::max(High, other.High);
    }
};

// The SQL function that feeds one record's values to the running statistics
// (much cheaper than reading each value through the statement).
constexpr const char* kAddFunction = "mrvn_normalize_add";

void AddRecord(sqlite3_context* context, int count, sqlite3_value** values)
{
    auto& running = *static_cast<std::vector<Running>*>(sqlite3_user_data(context));
    const int n = std::min(count, static_cast<int>(running.size()));
    for (int c = 0; c < n; ++c) {
        if (sqlite3_value_type(values[c]) != SQLITE_NULL)
            running[static_cast<std::size_t>(c)].Add(sqlite3_value_double(values[c]));
    }
    sqlite3_result_null(context);
}

// Registers the function for the life of the object.
class AddFunction {
public:
    AddFunction(runfile::SqliteDb& db, std::vector<Running>& running) : m_db(db)
    {
        if (sqlite3_create_function_v2(m_db.Handle(), kAddFunction, -1, SQLITE_UTF8, &running, &AddRecord, nullptr,
                                       nullptr, nullptr)
            != SQLITE_OK)
            throw MrvnError(kFailed, "datalib", "The statistics of the data could not be computed.");
    }
    ~AddFunction()
    {
        sqlite3_create_function_v2(m_db.Handle(), kAddFunction, -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
    }
    AddFunction(const AddFunction&) = delete;
    AddFunction& operator=(const AddFunction&) = delete;

private:
    runfile::SqliteDb& m_db;
};

// The statistics of a table whose records are keyed by id, read in parts at
// once (workfile::ReadInParts) and merged. False when the table cannot be
// read so: the caller then reads it itself.
bool StatisticsInParts(runfile::SqliteDb& db, const std::string& table, const std::string& arguments,
                       std::size_t columns, std::int64_t records, std::vector<Running>& result,
                       const std::function<void(std::int64_t)>& onWait)
{
    std::int64_t low = 0, high = 0;
    const std::string path = records >= workfile::kPartsFrom ? workfile::SharedReadPath(db) : std::string();
    if (path.empty() || !workfile::KeyRange(db, table, low, high))
        return false;
    std::vector<std::vector<Running>> parts(workfile::kReadParts, std::vector<Running>(columns));
    std::atomic<std::int64_t> done{0};
    const std::string sql = std::string("SELECT ") + kAddFunction + "(" + arguments + ") FROM " + Quoted(table)
                            + " WHERE row BETWEEN ? AND ?";
    const auto read = [&](runfile::SqliteDb& part, std::int64_t first, std::int64_t last, int k,
                          const std::atomic<bool>& stop) {
        AddFunction add(part, parts[static_cast<std::size_t>(k)]);
        auto s = part.Prepare(sql);
        s.Bind(1, first).Bind(2, last);
        std::int64_t rows = 0;
        while (!stop.load() && s.Step()) {
            if (++rows % kStepRows == 0)
                done += kStepRows;
        }
    };
    if (!workfile::ReadInParts(path, low, high, read, [&] { onWait(done.load()); }))
        return false;
    result.assign(columns, Running{});
    for (const auto& part : parts) {
        for (std::size_t c = 0; c < columns; ++c)
            result[c].Merge(part[c]);
    }
    return true;
}

struct ColumnScale {
    double Offset = 0; // value = (x - Offset) * Factor + Base
    double Factor = 0;
    double Base = 0;
};

ColumnScale MakeScale(long type, const Running& r, double newMin, double newMax)
{
    ColumnScale scale;
    if (type == normalization::kStandardize) {
        const double sd = r.N > 1 ? std::sqrt(r.M2 / static_cast<double>(r.N - 1)) : 0;
        scale.Offset = r.Mean;
        scale.Factor = sd > 0 ? 1.0 / sd : 0;
        return scale;
    }
    const double low = type == normalization::kMinMax ? newMin : 0.0;
    const double high = type == normalization::kMinMax ? newMax : 1.0;
    scale.Offset = r.N > 0 ? r.Low : 0;
    scale.Base = low;
    scale.Factor = (r.N > 0 && r.High > r.Low) ? (high - low) / (r.High - r.Low) : 0;
    return scale;
}

// Each table is written anew in one statement from its un-normalised values:
// from the backup when it holds exactly the table's records, else from the
// table itself once they are put back, the table then becoming the backup.
// Putting back alone gives the backup its table's name again where it can.
class Normalizer {
public:
    Normalizer(const ProgressCallback& progress, const ContinueCallback& goOn, runfile::SqliteDb& db)
        : m_progress(progress)
        , m_stop(goOn)
        , m_db(db)
    {}

    long Run(long type, bool includeResponse, double newMin, double newMax)
    {
        if (!FindTables())
            return kFailed;
        const bool restoreOnly = type == normalization::kNone;
        // The question is asked from inside SQLite too, until the savepoint
        // was rolled back or released.
        const runfile::StatementInterrupt interrupt(m_db, m_stop);
        // Declared before the savepoint (files are attached only outside a
        // transaction), so that the scratch files go after it. Until the
        // parts are built, this connection reads nothing of them (tables
        // are looked up in "main" only), else it would keep them locked.
        workfile::ScratchParts scratch(m_db, &m_stop);
        if (!restoreOnly && WorthParts())
            scratch.Attach(workfile::ScratchParts::Count());
        runfile::SqliteTransaction sp(m_db);
        m_changesAtStart = m_db.TotalChanges();
        const long columns = static_cast<long>(m_tables.front().Columns.size());
        m_phase.Begin(phase::kTransforming, columns, 0.0, restoreOnly ? 1.0 : kRestoreShare);
        Check(0.0);
        RestoreAll(restoreOnly, restoreOnly ? 1.0 : kRestoreShare);
        if (!restoreOnly) {
            const std::vector<ColumnScale> scales = Scales(type, includeResponse, newMin, newMax);
            m_phase.Begin(phase::kTransforming, columns, kStatisticsEnd, 1.0);
            double from = kStatisticsEnd;
            if (BuildInParts(scratch, scales)) {
                from = kPartsEnd;
                Check(from);
            } else if (m_stop.WasStopped()) {
                throw Stopped{};
            }
            // Every table is built before any old one is set aside, to be
            // dropped once the new ones are committed.
            std::vector<const Table*> fresh;
            for (std::size_t i = 0; i < m_tables.size(); ++i) {
                // A table copied from the parts tells each part copied.
                const auto copied = [&](double share) {
                    Tell(from + (1.0 - from) * (static_cast<double>(i) + share) / static_cast<double>(m_tables.size()));
                };
                if (Rebuild(m_tables[i], scales, scratch, copied))
                    fresh.push_back(&m_tables[i]);
                Check(from + (1.0 - from) * static_cast<double>(i + 1) / static_cast<double>(m_tables.size()));
            }
            for (const Table* t : fresh)
                workfile::TakeFresh(m_db, t->Name.c_str());
        }
        Check(1.0);
        sp.Commit();
        // Within the caller's own transaction nothing is committed yet.
        if (!m_db.InTransaction())
            m_phase.Committed();
        if (m_progress)
            m_progress(1.0);
        return kSuccess;
    }

    // The question, for the wait once the work is committed.
    runfile::WorkStop& Stop() { return m_stop; }

private:
    // Shares of the progress: putting back, the statistics, the tables.
    static constexpr double kRestoreShare = 0.2;
    static constexpr double kStatisticsEnd = 0.5;
    // The end of building the new tables in parts, when they are.
    static constexpr double kPartsEnd = 0.7;

    // Throws Stopped when the caller asks to stop; reports the fraction done.
    void Check(double fraction)
    {
        if (m_stop.Stopped())
            throw Stopped{};
        Tell(fraction);
    }
    // Reports the fraction done.
    void Tell(double fraction)
    {
        if (m_progress)
            m_progress(fraction);
        m_phase.At(fraction);
    }

    bool FindTables()
    {
        for (const char* name : kTables) {
            if (!m_db.TableExists(name))
                continue;
            Table t;
            t.Name = name;
            t.Backup = t.Name + "Backup";
            t.Columns = DataColumns(m_db, t.Name);
            if (t.Columns.empty())
                return false; // not a data table of this format
            m_tables.push_back(std::move(t));
        }
        if (m_tables.empty() || m_tables.front().Name != kTables[0])
            return false;
        for (const auto& t : m_tables) {
            if (t.Columns.size() != m_tables.front().Columns.size())
                return false;
        }
        if (m_tables.size() == 2) {
            m_tables[0].OtherBackup = m_tables[1].Backup;
            m_tables[1].OtherBackup = m_tables[0].Backup;
        }
        return true;
    }

    struct Holding {
        std::int64_t Present = 0; // records in the table
        std::int64_t Backed = 0;  // records in its backup
        std::int64_t Missing = 0; // records of the table its backup does not hold
    };

    // Walks the record ids of the table and of its backup side by side, in
    // record order (the order both are keyed in, so nothing is sorted and no
    // record is looked up); large tables in parts at once. A record without
    // an id counts as missing.
    // The walk tells the share of the ids walked as the stretch of the
    // progress from `from` to `to`.
    Holding CountHolding(const Table& t, double from, double to)
    {
        if (IsEmpty(m_db, t.Backup)) {
            Holding h;
            // The count of a table is one long step of SQLite's: watched.
            runfile::WatchingStep(m_db, m_stop,
                                  [&] { h.Present = Count(m_db, "SELECT COUNT(*) FROM " + Quoted(t.Name)); });
            h.Missing = h.Present;
            return h;
        }
        std::int64_t low = 0, high = 0, backupLow = 0, backupHigh = 0;
        const std::string path = workfile::SharedReadPath(m_db);
        if (!path.empty() && workfile::KeyRange(m_db, t.Name, low, high)
            && workfile::KeyRange(m_db, t.Backup, backupLow, backupHigh)) {
            low = std::min(low, backupLow);
            high = std::max(high, backupHigh);
            if (high - low >= workfile::kPartsFrom) {
                std::vector<Holding> parts(workfile::kReadParts);
                // Ids of the table and of its backup, each walked once.
                std::atomic<std::int64_t> walked{0};
                const double ids = 2.0 * static_cast<double>(high - low + 1);
                const auto read = [&](runfile::SqliteDb& part, std::int64_t first, std::int64_t last, int k,
                                      const std::atomic<bool>&) {
                    const runfile::StatementInterrupt interrupt(part, m_stop);
                    parts[static_cast<std::size_t>(k)] =
                        Walk(part, t, " WHERE row BETWEEN ? AND ?", first, last, &walked);
                };
                const auto wait = [&] {
                    Check(from + (to - from) * std::min(1.0, static_cast<double>(walked.load()) / ids));
                };
                if (workfile::ReadInParts(path, low, high, read, wait)) {
                    Holding h;
                    for (const Holding& part : parts) {
                        h.Present += part.Present;
                        h.Backed += part.Backed;
                        h.Missing += part.Missing;
                    }
                    return h;
                }
            }
        }
        return Walk(m_db, t, "", 0, 0);
    }

    // The walk itself, over the records `where` (with its two ids bound) picks.
    // `walked` (may be null) counts the ids walked as it goes.
    static Holding Walk(runfile::SqliteDb& db, const Table& t, const std::string& where, std::int64_t first,
                        std::int64_t last, std::atomic<std::int64_t>* walked = nullptr)
    {
        Holding h;
        std::int64_t untold = 0;
        const auto count = [&] {
            if (walked && ++untold == kStepRows) {
                walked->fetch_add(untold, std::memory_order_relaxed);
                untold = 0;
            }
        };
        auto table = db.Prepare("SELECT row FROM " + Quoted(t.Name) + where + " ORDER BY row");
        auto backup = db.Prepare("SELECT row FROM " + Quoted(t.Backup) + where + " ORDER BY row");
        if (!where.empty()) {
            table.Bind(1, first).Bind(2, last);
            backup.Bind(1, first).Bind(2, last);
        }
        bool backupLeft = backup.Step();
        // Ids of the backup below every id read from the table so far are
        // passed; NULL ids of the backup come first and are passed too.
        const auto passBelow = [&](std::int64_t id) {
            while (backupLeft && (backup.IsNull(0) || backup.GetInt64(0) < id)) {
                ++h.Backed;
                count();
                backupLeft = backup.Step();
            }
        };
        while (table.Step()) {
            ++h.Present;
            count();
            if (table.IsNull(0)) {
                ++h.Missing;
                continue;
            }
            const std::int64_t id = table.GetInt64(0);
            passBelow(id);
            if (!backupLeft || backup.GetInt64(0) != id)
                ++h.Missing;
        }
        while (backupLeft) {
            ++h.Backed;
            count();
            backupLeft = backup.Step();
        }
        if (walked)
            walked->fetch_add(untold, std::memory_order_relaxed);
        return h;
    }

    // Makes sure every record's un-normalised values are either in its own
    // set's backup or in the table itself; then, unless the backup holds
    // exactly the table's records (and normalising reads it as it is), puts
    // them back into the table and empties the backup.
    void RestoreAll(bool restoreOnly, double share)
    {
        for (const auto& t : m_tables) {
            EnsureBackup(m_db, t);
            if (!IsEmpty(m_db, t.Backup))
                KeyBackup(m_db, t);
        }
        // Counting what each backup holds takes the first half of the share,
        // each table a part of it as large as the others.
        const double tables = static_cast<double>(m_tables.size());
        const auto counted = [&](std::size_t i) {
            return CountHolding(m_tables[i], share / 2 * static_cast<double>(i) / tables,
                                share / 2 * static_cast<double>(i + 1) / tables);
        };
        std::vector<Holding> holding;
        for (std::size_t i = 0; i < m_tables.size(); ++i)
            holding.push_back(counted(i));
        const std::int64_t changesBefore = m_db.TotalChanges();
        for (std::size_t i = 0; i < m_tables.size(); ++i) {
            if (holding[i].Missing > 0)
                TakeMovedRecords(m_db, m_tables[i]);
        }
        if (m_db.TotalChanges() != changesBefore) {
            for (std::size_t i = 0; i < m_tables.size(); ++i)
                holding[i] = counted(i);
        }
        Check(share / 2);
        for (std::size_t i = 0; i < m_tables.size(); ++i) {
            Table& t = m_tables[i];
            const Holding& h = holding[i];
            t.Records = h.Present;
            t.FromBackup = h.Backed > 0 && h.Missing == 0 && h.Backed == h.Present && !HasDependants(m_db, t.Name)
                           && Layout(m_db, t.Backup) == Layout(m_db, t.Name);
            if (restoreOnly || !t.FromBackup)
                Restore(t, h);
            Check(share / 2 + share / 2 * static_cast<double>(i + 1) / static_cast<double>(m_tables.size()));
        }
    }

    // Puts the backup's values back; records the backup does not hold stay as
    // they are. The backup is emptied.
    void Restore(Table& t, const Holding& h)
    {
        if (h.Backed == 0)
            return; // never normalised: nothing to put back
        const int columns = static_cast<int>(t.Columns.size());
        if (t.FromBackup) {
            // The backup holds exactly the records present, in the table's own
            // layout: it becomes the table again.
            workfile::SetAside(m_db, t.Name.c_str());
            m_db.Exec("ALTER TABLE " + Quoted(t.Backup) + " RENAME TO " + Quoted(t.Name));
            workfile::EnsureTable(m_db, t.Backup.c_str(), columns, true);
            t.FromBackup = false;
            return;
        }
        // Else the table is written anew: the backup's values of its records
        // and its own of the others.
        const std::string restored = "SELECT " + ColumnList(t.Columns, "b.") + " FROM " + Quoted(t.Backup) + " b WHERE "
                                     + Holds(t.Name, "b") + " UNION ALL SELECT " + ColumnList(t.Columns, "y.")
                                     + " FROM " + Quoted(t.Name) + " y WHERE NOT " + Holds(t.Backup, "y");
        if (!HasDependants(m_db, t.Name) && Layout(m_db, t.Name) == FreshLayout(columns)) {
            // Beside the table, which is set aside (clearing it in place
            // would be one long step of SQLite's that no question breaks).
            workfile::BuildFresh(m_db, t.Name.c_str(), columns, false, restored + " ORDER BY row");
            workfile::TakeFresh(m_db, t.Name.c_str());
        } else {
            // In place, keeping its layout and whatever refers to it, through
            // a copy in temporary storage.
            m_db.Exec("DROP TABLE IF EXISTS temp.prep_restore");
            m_db.Exec("CREATE TEMP TABLE prep_restore AS " + restored);
            m_db.Exec("DELETE FROM " + Quoted(t.Name));
            m_db.Exec("INSERT INTO " + Quoted(t.Name) + " (" + ColumnList(t.Columns) + ") SELECT "
                      + ColumnList(t.Columns) + " FROM temp.prep_restore ORDER BY row");
            m_db.Exec("DROP TABLE temp.prep_restore");
        }
        EmptyAside(t.Backup);
    }

    // The layout of a data table as workfile::EnsureTable makes it.
    static std::string FreshLayout(int columns)
    {
        std::string layout;
        for (int c = 0; c < columns; ++c)
            layout += runfile::DataColumnName(c) + " FLOAT 0 NULL 0;";
        return layout + "row INTEGER 0 NULL 1;";
    }

    // Empties a table by setting it aside for an empty one made as it was
    // (its indexes aside): as quick whatever it holds.
    void EmptyAside(const std::string& table)
    {
        std::string create;
        {
            auto s = m_db.Prepare("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?");
            s.Bind(1, table);
            if (!s.Step() || s.IsNull(0))
                return;
            create = s.GetText(0);
        }
        workfile::SetAside(m_db, table.c_str());
        m_db.Exec(create);
    }

    // The statistics of the training records' un-normalised values.
    std::vector<ColumnScale> Scales(long type, bool includeResponse, double newMin, double newMax)
    {
        const Table& training = m_tables.front();
        const std::size_t columns = training.Columns.size();
        const std::size_t scaled = includeResponse ? columns : columns - 1;
        const std::int64_t total = std::max<std::int64_t>(1, training.Records);
        std::vector<Running> running(scaled);
        m_phase.Begin(phase::kStatistics, static_cast<long>(scaled), kRestoreShare, kStatisticsEnd);
        if (scaled > 0) {
            const auto checkRead = [&](std::int64_t done) {
                Check(kRestoreShare
                      + (kStatisticsEnd - kRestoreShare) * static_cast<double>(std::min(done, total))
                            / static_cast<double>(total));
            };
            std::string arguments;
            for (std::size_t c = 0; c < scaled; ++c)
                arguments += (c == 0 ? "" : ", ") + Quoted(training.Columns[c]);
            const std::string source = training.FromBackup ? training.Backup : training.Name;
            if (!StatisticsInParts(m_db, source, arguments, scaled, training.Records, running, checkRead)) {
                running.assign(scaled, Running{});
                AddFunction add(m_db, running);
                auto s =
                    m_db.Prepare(std::string("SELECT ") + kAddFunction + "(" + arguments + ") FROM " + Quoted(source));
                std::int64_t done = 0;
                while (s.Step()) {
                    if (++done % kStepRows == 0)
                        checkRead(done);
                }
            }
        }
        Check(kStatisticsEnd);
        std::vector<ColumnScale> scales;
        for (const Running& r : running)
            scales.push_back(MakeScale(type, r, newMin, newMax));
        return scales;
    }

    // Whether the data tables are large enough to be built in parts at once
    // (a guess from their ids, made before the transaction).
    bool WorthParts()
    {
        std::int64_t ids = 0;
        for (const Table& t : m_tables) {
            std::int64_t low = 0, high = 0;
            if (workfile::KeyRange(m_db, t.Name, low, high))
                ids += high - low + 1;
        }
        return ids >= workfile::kPartsFrom;
    }

    // "(b.d0 - ?) * ? [+ ?], ..., b.row": the scaled values of a record of
    // the un-normalised table "b", the scale of each column bound by Bind.
    static std::string ScaledValues(const Table& t, const std::vector<ColumnScale>& scales)
    {
        std::string values;
        for (std::size_t c = 0; c < t.Columns.size(); ++c) {
            const std::string column = "b." + Quoted(t.Columns[c]);
            values += c < scales.size() ? "(" + column + (WithBase(scales) ? " - ?) * ? + ?, " : " - ?) * ?, ")
                                        : column + ", ";
        }
        return values + "b.row";
    }

    // Without the base where it is 0 for every column (standardising, and
    // onto 0..1): one operation less per value, the same values stored.
    static bool WithBase(const std::vector<ColumnScale>& scales)
    {
        return std::any_of(scales.begin(), scales.end(), [](const ColumnScale& s) { return s.Base != 0.0; });
    }

    // Binds the scales from parameter 1 on; returns the next parameter.
    static int Bind(runfile::SqliteStatement& s, const std::vector<ColumnScale>& scales)
    {
        int index = 1;
        for (const ColumnScale& scale : scales) {
            s.Bind(index++, scale.Offset);
            s.Bind(index++, scale.Factor);
            if (WithBase(scales))
                s.Bind(index++, scale.Base);
        }
        return index;
    }

    // The table the un-normalised values are read from, and whether it is
    // written beside the table (else the table becomes that backup).
    static const std::string& Source(const Table& t) { return t.FromBackup ? t.Backup : t.Name; }

    // Writes the new tables of many records in parts at once, each part in a
    // scratch file of its own (workfile::ScratchParts), reading the
    // un-normalised values as the run file last committed holds them: only
    // when no record was written yet in this transaction (every step that
    // writes records counts a change; the empty twins made for tables
    // without any are not read by the parts). A table that keeps its place
    // (one something refers to) is left to Rebuild. False when no table is
    // built so (a part failed: Rebuild then writes every table itself).
    bool BuildInParts(workfile::ScratchParts& scratch, const std::vector<ColumnScale>& scales)
    {
        const char* file = sqlite3_db_filename(m_db.Handle(), "main");
        if (scratch.Parts() < 2 || file == nullptr || *file == '\0' || m_db.TotalChanges() != m_changesAtStart)
            return false;
        const std::string path = file;
        std::int64_t records = 0, low = std::numeric_limits<std::int64_t>::max(),
                     high = std::numeric_limits<std::int64_t>::min();
        std::vector<Table*> tables;
        for (Table& t : m_tables) {
            std::int64_t first = 0, last = 0;
            if (!t.FromBackup && HasDependants(m_db, t.Name))
                continue;
            if (!workfile::KeyRange(m_db, Source(t), first, last))
                continue; // empty, or not keyed by id
            low = std::min(low, first);
            high = std::max(high, last);
            records += t.Records;
            tables.push_back(&t);
        }
        if (tables.empty() || records < workfile::kPartsFrom)
            return false;
        // About as many ids in each range, several ranges to each part.
        const std::size_t ranges = scratch.Parts() * workfile::ScratchParts::kRangesPerPart;
        const double width = (static_cast<double>(high) - static_cast<double>(low) + 1) / static_cast<double>(ranges);
        std::vector<std::int64_t> firsts;
        for (std::size_t k = 1; k < ranges; ++k)
            firsts.push_back(low + static_cast<std::int64_t>(width * static_cast<double>(k)));
        std::vector<std::string> names, visit;
        for (const Table* t : tables) {
            names.push_back(t->Name);
            if (t->FromBackup)
                visit.push_back(t->Name); // dropped once its new table is in
        }
        const int columns = static_cast<int>(m_tables.front().Columns.size());
        const auto write = [&](runfile::SqliteDb& part, std::int64_t first, std::int64_t last) {
            for (const Table* t : tables) {
                auto insert =
                    part.Prepare("INSERT INTO main." + Quoted(t->Name) + " (" + ColumnList(t->Columns) + ") SELECT "
                                 + ScaledValues(*t, scales) + " FROM " + workfile::ScratchParts::kSource + "."
                                 + Quoted(Source(*t)) + " b WHERE b.row BETWEEN ? AND ? ORDER BY b.row");
                const int next = Bind(insert, scales);
                insert.Bind(next, first).Bind(next + 1, last);
                insert.Run();
            }
        };
        // The writing takes the stretch up to kPartsEnd, in proportion to
        // the ids written.
        const auto written = [&](double share) { Tell(kStatisticsEnd + (kPartsEnd - kStatisticsEnd) * share); };
        if (!scratch.Build(path, names, columns, firsts, write, visit, written))
            return false;
        for (Table* t : tables)
            t->InParts = true;
        return true;
    }

    // Writes the table anew from its un-normalised values, scaled; those are
    // kept in the backup. The new records are copied from the parts when
    // they were built there. True when it was written beside the table,
    // which is then to make way for it (workfile::TakeFresh).
    bool Rebuild(const Table& t, const std::vector<ColumnScale>& scales, workfile::ScratchParts& scratch,
                 const std::function<void(double)>& copied)
    {
        const int columns = static_cast<int>(t.Columns.size());
        std::string target = t.Name;
        if (t.FromBackup) {
            // Written beside the table, which then makes way for it.
            target = "prep_new_" + t.Name;
            m_db.Exec("DROP TABLE IF EXISTS " + Quoted(target));
            workfile::EnsureTable(m_db, target.c_str(), columns, false);
        } else if (!HasDependants(m_db, t.Name)) {
            // The table as it is becomes the backup, and a new table takes its name.
            m_db.Exec("DROP TABLE " + Quoted(t.Backup));
            m_db.Exec("ALTER TABLE " + Quoted(t.Name) + " RENAME TO " + Quoted(t.Backup));
            workfile::EnsureTable(m_db, t.Name.c_str(), columns, false);
        } else {
            // Else the table keeps its layout and whatever refers to it: it is
            // copied into the backup, and written anew in place.
            m_db.Exec("INSERT INTO " + Quoted(t.Backup) + " (" + ColumnList(t.Columns) + ") SELECT "
                      + ColumnList(t.Columns) + " FROM " + Quoted(t.Name));
            m_db.Exec("DELETE FROM " + Quoted(t.Name));
        }
        if (t.InParts) {
            // The new table is of the parts' layout: their records are
            // copied as they are.
            scratch.CopyInto(t.Name, target, copied);
        } else {
            auto insert = m_db.Prepare("INSERT INTO " + Quoted(target) + " (" + ColumnList(t.Columns) + ") SELECT "
                                       + ScaledValues(t, scales) + " FROM " + Quoted(t.Backup) + " b ORDER BY b.row");
            Bind(insert, scales);
            insert.Run();
        }
        return target != t.Name;
    }

    const ProgressCallback& m_progress;
    runfile::WorkStop m_stop;
    runfile::SqliteDb& m_db;
    PhaseTeller m_phase;
    std::vector<Table> m_tables;
    std::int64_t m_changesAtStart = 0; // records changed before the transaction
};

bool Valid(long type, double newMin, double newMax)
{
    if (type < normalization::kNone || type > normalization::kMinMax)
        return false;
    return type != normalization::kMinMax || (newMin < newMax && std::isfinite(newMin) && std::isfinite(newMax));
}

} // namespace

long NormalizeDataSets(const ProgressCallback& progress, const ContinueCallback& goOn, runfile::SqliteDb& db, long type,
                       bool includeResponse, double newMin, double newMax)
{
    if (!Valid(type, newMin, newMax))
        return kFailed;
    try {
        if (Normalizer(progress, goOn, db).Run(type, includeResponse, newMin, newMax) != kSuccess)
            return kFailed;
    } catch (const Stopped&) {
        return kFailed;
    } catch (const MrvnError&) {
        return kFailed;
    }
    // Committed: what was set aside goes now, unless the caller's own
    // transaction is open (it then lets them go once it is committed).
    if (!db.InTransaction()) {
        try {
            runfile::DropReplacedTables(db);
        } catch (const MrvnError&) {
            // They stay for the next drop, or the opening of the run.
        }
    }
    return kSuccess;
}

long NormalizeDataSets(const ProgressCallback& progress, const ContinueCallback& goOn, const std::string& path,
                       long type, bool includeResponse, double newMin, double newMax)
{
    if (!Valid(type, newMin, newMax))
        return kFailed;
    workfile::SettleReplacing();
    try {
        workfile::LaterClosed connection(path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::SqliteDb& db = connection.Db();
        workfile::TuneForBulkWork(db);
        Normalizer normalizer(progress, goOn, db);
        if (normalizer.Run(type, includeResponse, newMin, newMax) != kSuccess)
            return kFailed;
        workfile::FinishReplacing(db, normalizer.Stop());
        return kSuccess;
    } catch (const Stopped&) {
        return kFailed;
    } catch (const MrvnError&) {
        return kFailed;
    }
}

} // namespace datalib
