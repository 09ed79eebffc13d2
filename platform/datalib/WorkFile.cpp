#include "platform/datalib/WorkFile.h"

#include "interfaces/MrvnError.h"

#include "platform/core/runfile/ReplacedTables.h"
#include "platform/core/runfile/RunFileData.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace datalib::workfile {

namespace {

// The thread that lets go of what work left behind, started at the first
// hand-over; it finishes what it holds before the process ends. A process
// forked meanwhile has no such thread (nor may it touch a lock the thread
// might have held): there, each task is done at once.
class Leftovers {
public:
    static Leftovers& Get()
    {
        static Leftovers leftovers;
        return leftovers;
    }
    ~Leftovers()
    {
        if (::getpid() != m_process) {
            (void)m_thread.release(); // the thread is the other process's
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        if (m_thread)
            m_thread->join();
    }

    void Add(std::function<void()> task)
    {
        if (::getpid() == m_process) {
            std::lock_guard lock(m_mutex);
            if (!m_ending && !m_thread) {
                try {
                    m_thread = std::make_unique<std::thread>([this] { Work(); });
                } catch (const std::system_error&) {
                    // No thread to be had: done here.
                }
            }
            if (m_thread) {
                m_tasks.push_back(std::move(task));
                m_wake.notify_all();
                return;
            }
        }
        task();
    }

    void Settle()
    {
        if (::getpid() != m_process)
            return;
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
    }

private:
    Leftovers() = default;

    void Work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_ending || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // ending, with nothing left
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_busy = true;
            lock.unlock();
            task();
            lock.lock();
            m_busy = false;
            m_wake.notify_all();
        }
    }

    const pid_t m_process = ::getpid();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_ending = false;
    std::unique_ptr<std::thread> m_thread;
};

} // namespace

void CloseLater(std::unique_ptr<runfile::SqliteDb> db)
{
    if (!db || !db->IsOpen())
        return;
    if (db->InTransaction()) {
        db->Close();
        return;
    }
    Leftovers::Get().Add([held = std::shared_ptr<runfile::SqliteDb>(std::move(db))]() mutable { held.reset(); });
}

void RemoveLater(std::vector<std::string> files, std::string folder)
{
    if (files.empty() && folder.empty())
        return;
    Leftovers::Get().Add([files = std::move(files), folder = std::move(folder)] {
        std::error_code ignored;
        for (const std::string& path : files)
            std::filesystem::remove(path, ignored);
        if (!folder.empty())
            std::filesystem::remove(folder, ignored);
    });
}

void SettleLeftovers() { Leftovers::Get().Settle(); }

void TuneForBulkWork(runfile::SqliteDb& db)
{
    db.Exec("PRAGMA temp_store = MEMORY");
    // Freed pages of a replaced table are not overwritten one by one (which
    // would journal and write every one of them); pages being written anyway
    // are still cleared.
    db.Exec("PRAGMA secure_delete = FAST");
    // The run's working copy is written without waiting for the disk, as
    // the run itself writes it: a program that is killed leaves it whole (the
    // journal undoes an unfinished transaction when it is next opened), and
    // the user's file gets its sync when the run is saved. Else a rollback
    // would wait for the disk to take every page the work wrote so far.
    db.Exec("PRAGMA synchronous = OFF");
    MapForReading(db);
}

void MapForReading(runfile::SqliteDb& db) { db.Exec("PRAGMA mmap_size = " + std::to_string(kMapBytes)); }

int DataColumns(runfile::SqliteDb& db, const char* table)
{
    if (!db.TableExists(table))
        return 0;
    auto s = db.Prepare("PRAGMA table_info(" + runfile::QuoteIdentifier(table) + ")");
    int count = 0;
    while (s.Step()) {
        const std::string name = s.GetText(1);
        if (name.size() > 1 && name[0] == 'd' && name.find_first_not_of("0123456789", 1) == std::string::npos)
            ++count;
    }
    return count;
}

std::int64_t RowCount(runfile::SqliteDb& db, const char* table)
{
    if (!db.TableExists(table))
        return 0;
    auto s = db.Prepare("SELECT COUNT(*) FROM " + runfile::QuoteIdentifier(table));
    return s.Step() ? s.GetInt64(0) : 0;
}

std::string ColumnList(int columns)
{
    std::string list;
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            list += ", ";
        list += runfile::DataColumnName(c);
    }
    return list;
}

std::vector<Record> ReadResponses(runfile::SqliteDb& db, const char* table, int responseColumn, runfile::WorkStop* stop,
                                  const std::function<void(std::int64_t)>& rowsRead)
{
    // Records read between two tellings.
    constexpr std::int64_t kTellRows = 4096;
    std::vector<Record> records;
    if (!db.TableExists(table))
        return records;
    const std::string select =
        "SELECT row, " + runfile::DataColumnName(responseColumn) + " FROM " + runfile::QuoteIdentifier(table);
    // A large table keyed by id is read in parts at once, each part in
    // record order, the parts one after the other.
    std::int64_t low = 0, high = 0;
    const std::string path = SharedReadPath(db);
    if (!path.empty() && KeyRange(db, table, low, high) && high - low >= kPartsFrom) {
        std::vector<std::vector<Record>> parts(kReadParts);
        std::atomic<std::int64_t> read{0};
        std::int64_t told = 0;
        const auto readPart = [&](runfile::SqliteDb& part, std::int64_t first, std::int64_t last, int k,
                                  const std::atomic<bool>& stop) {
            auto s = part.Prepare(select + " WHERE row BETWEEN ? AND ? ORDER BY row");
            s.Bind(1, first).Bind(2, last);
            auto& into = parts[static_cast<std::size_t>(k)];
            while (!stop.load() && s.Step()) {
                into.push_back({s.GetInt64(0), s.GetDouble(1)});
                if (into.size() % kTellRows == 0)
                    read.fetch_add(kTellRows, std::memory_order_relaxed);
            }
        };
        const auto wait = [&] {
            if (stop && stop->Stopped())
                throw Stopped{};
            const std::int64_t now = read.load(std::memory_order_relaxed);
            if (rowsRead && now > told) {
                rowsRead(now - told);
                told = now;
            }
        };
        if (ReadInParts(path, low, high, readPart, wait)) {
            for (const auto& part : parts)
                records.insert(records.end(), part.begin(), part.end());
            if (rowsRead && static_cast<std::int64_t>(records.size()) > told)
                rowsRead(static_cast<std::int64_t>(records.size()) - told);
            return records;
        }
    }
    auto s = db.Prepare(select + " ORDER BY row");
    while (s.Step()) {
        records.push_back({s.GetInt64(0), s.GetDouble(1)});
        if (rowsRead && records.size() % kTellRows == 0)
            rowsRead(kTellRows);
    }
    if (rowsRead && records.size() % kTellRows != 0)
        rowsRead(static_cast<std::int64_t>(records.size() % kTellRows));
    return records;
}

void EnsureTable(runfile::SqliteDb& db, const char* table, int columns, bool backup)
{
    if (db.TableExists(table))
        return;
    std::string sql = "CREATE TABLE " + runfile::QuoteIdentifier(table) + " (";
    for (int c = 0; c < columns; ++c)
        sql += runfile::DataColumnName(c) + " FLOAT, ";
    sql += backup ? "row INTEGER)" : "row INTEGER PRIMARY KEY)";
    db.Exec(sql);
}

std::string FreshName(const char* table) { return std::string("prep_new_") + table; }

namespace {
std::string QuotedFresh(const char* table) { return runfile::QuoteIdentifier(FreshName(table)); }
} // namespace

void BuildFresh(runfile::SqliteDb& db, const char* table, int columns, bool backup, const std::string& select,
                Conflict conflict)
{
    const std::string fresh = FreshName(table);
    db.Exec("DROP TABLE IF EXISTS " + QuotedFresh(table));
    EnsureTable(db, fresh.c_str(), columns, backup);
    db.Exec(std::string(conflict == Conflict::KeepLast ? "INSERT OR REPLACE INTO " : "INSERT INTO ")
            + QuotedFresh(table) + " (" + ColumnList(columns) + ", row) " + select);
}

namespace {

// Renames as SQLite did before it learnt to follow a table's name into the
// views and triggers that name it (they keep naming what they named), for
// the life of the object.
class OldStyleRenames {
public:
    explicit OldStyleRenames(runfile::SqliteDb& db) : m_db(db) { m_db.Exec("PRAGMA legacy_alter_table = ON"); }
    ~OldStyleRenames()
    {
        try {
            m_db.Exec("PRAGMA legacy_alter_table = OFF");
        } catch (const MrvnError&) {
            // A stopped connection: it only rolls back and closes.
        }
    }
    OldStyleRenames(const OldStyleRenames&) = delete;
    OldStyleRenames& operator=(const OldStyleRenames&) = delete;

private:
    runfile::SqliteDb& m_db;
};

} // namespace

void SetAside(runfile::SqliteDb& db, const char* table)
{
    if (!db.TableExists(table))
        return;
    const std::string base = std::string(runfile::kReplacedPrefix) + table;
    std::string name = base;
    for (int k = 1; db.TableExists(name); ++k)
        name = base + "_" + std::to_string(k);
    const OldStyleRenames renames(db);
    db.Exec("ALTER TABLE main." + runfile::QuoteIdentifier(table) + " RENAME TO " + runfile::QuoteIdentifier(name));
}

void TakeFresh(runfile::SqliteDb& db, const char* table)
{
    SetAside(db, table);
    // Old style too: a view of the table names no table until this rename,
    // which SQLite's newer renames refuse.
    const OldStyleRenames renames(db);
    db.Exec("ALTER TABLE main." + QuotedFresh(table) + " RENAME TO " + runfile::QuoteIdentifier(table));
}

namespace {

// Drops handed over and not done yet.
struct PendingDrops {
    std::mutex Mutex;
    std::condition_variable Done;
    int Count = 0;
};

PendingDrops& Pending()
{
    static PendingDrops pending;
    return pending;
}

// Set once the drop is done.
struct DropDone {
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Done = false;
};

// Drops the tables set aside in the file at `path` through a connection of
// its own (no question asked inside its statements), which it gives back to
// be closed (that takes a while on a large file).
std::unique_ptr<runfile::SqliteDb> DropSetAside(const std::string& path)
{
    std::unique_ptr<runfile::SqliteDb> dropping;
    try {
        dropping = std::make_unique<runfile::SqliteDb>(path, runfile::SqliteDb::Mode::ReadWrite);
        TuneForBulkWork(*dropping);
        runfile::DropReplacedTables(*dropping);
    } catch (...) {
        // They stay for the next drop, or the opening of the run.
    }
    return dropping;
}

} // namespace

void FinishReplacing(runfile::SqliteDb& db, runfile::WorkStop& stop)
{
    if (db.InTransaction())
        return;
    const std::string path = db.Path();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size <= kDropHereUpTo) {
        CloseLater(DropSetAside(path));
        return;
    }
    auto done = std::make_shared<DropDone>();
    {
        std::lock_guard lock(Pending().Mutex);
        ++Pending().Count;
    }
    Leftovers::Get().Add([path, done] {
        std::unique_ptr<runfile::SqliteDb> dropping = DropSetAside(path);
        {
            std::lock_guard lock(done->Mutex);
            done->Done = true;
        }
        done->Wake.notify_all();
        {
            std::lock_guard lock(Pending().Mutex);
            --Pending().Count;
        }
        Pending().Done.notify_all();
        dropping.reset();
    });
    constexpr std::chrono::milliseconds kAskEvery{10};
    std::unique_lock lock(done->Mutex);
    while (!done->Wake.wait_for(lock, kAskEvery, [&] { return done->Done; })) {
        lock.unlock();
        if (stop.Stopped())
            return;
        lock.lock();
    }
}

void SettleReplacing()
{
    std::unique_lock lock(Pending().Mutex);
    Pending().Done.wait(lock, [] { return Pending().Count == 0; });
}

namespace {
bool SplitKey(std::string_view key, std::string& section, std::string& name)
{
    const auto hash = key.find('#');
    if (hash == std::string_view::npos)
        return false;
    section = std::string(key.substr(0, hash));
    name = std::string(key.substr(hash + 1));
    return true;
}
} // namespace

void WriteLongParameter(runfile::SqliteDb& db, const char* key, long value)
{
    std::string section, name;
    if (!SplitKey(key, section, name))
        return;
    long type = kParamLong;
    {
        auto s = db.Prepare("SELECT valtype FROM RunParameters WHERE namespace = ? AND element = ?");
        s.Bind(1, section).Bind(2, name);
        if (s.Step() && !s.IsNull(0)) {
            const long stored = static_cast<long>(s.GetInt64(0));
            if (stored == kParamInteger || stored == kParamLong)
                type = stored;
        }
    }
    runfile::writer::WriteParameter(db, {section, name, runfile::ParamValue::FromLong(value, type)});
}

std::string SharedReadPath(runfile::SqliteDb& db)
{
    const char* file = sqlite3_db_filename(db.Handle(), "main");
    if (file == nullptr || *file == '\0' || sqlite3_txn_state(db.Handle(), "main") == SQLITE_TXN_WRITE)
        return {};
    return file;
}

bool KeyedById(runfile::SqliteDb& db, const std::string& table)
{
    auto s =
        db.Prepare("SELECT pk = 1 AND upper(type) = 'INTEGER' FROM pragma_table_info(?, 'main') WHERE name = 'row'");
    s.Bind(1, table);
    return s.Step() && s.GetInt64(0) != 0;
}

bool KeyRange(runfile::SqliteDb& db, const std::string& table, std::int64_t& low, std::int64_t& high)
{
    if (!KeyedById(db, table))
        return false;
    // Each in a query of its own: SQLite finds a lone min() or max() of the
    // key at one end of the table, both together only by reading it all.
    const auto end = [&](const char* aggregate, std::int64_t& id) {
        auto s = db.Prepare(std::string("SELECT ") + aggregate + "(row) FROM " + runfile::QuoteIdentifier(table));
        if (!s.Step() || s.IsNull(0))
            return false;
        id = s.GetInt64(0);
        return true;
    };
    return end("min", low) && end("max", high);
}

bool ReadInParts(const std::string& path, std::int64_t low, std::int64_t high, const ReadPart& read,
                 const std::function<void()>& wait)
{
    if (path.empty() || high < low)
        return false;
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    std::atomic<bool> failed{false};
    const double width = (static_cast<double>(high) - static_cast<double>(low) + 1) / kReadParts;
    std::vector<std::thread> threads;
    const auto join = [&] {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    };
    std::int64_t first = low;
    try {
        for (int k = 0; k < kReadParts; ++k) {
            const std::int64_t last = k == kReadParts - 1 ? high : low + static_cast<std::int64_t>(width * (k + 1)) - 1;
            threads.emplace_back([&, first, last, k] {
                try {
                    LaterClosed connection(path, runfile::SqliteDb::Mode::ReadOnly);
                    runfile::SqliteDb& db = connection.Db();
                    MapForReading(db);
                    read(db, first, last, k, stop);
                } catch (...) {
                    failed = true; // the caller reads the table itself
                }
                ++finished;
            });
            first = last + 1;
        }
    } catch (const std::system_error&) {
        join(); // no thread to be had: read by the caller
        return false;
    }
    try {
        while (finished.load() < kReadParts) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (wait)
                wait();
        }
    } catch (...) {
        join();
        throw;
    }
    join();
    return !failed.load();
}

std::size_t ScratchParts::Count() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8); }

ScratchParts::~ScratchParts()
{
    for (const std::string& schema : m_attached) {
        try {
            m_db.Exec("DETACH " + schema);
        } catch (const MrvnError&) {
            // Closing the connection lets the file go all the same.
        }
    }
    // Files just written take a while to remove (their pages are freed).
    RemoveLater(std::move(m_paths), std::move(m_folder));
}

bool ScratchParts::Attach(std::size_t parts)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error || parts == 0 || !m_paths.empty())
        return false;
    // The parts go into a folder of their own that only this user can
    // enter, made under a name nobody else can have taken, so no other
    // user of the temporary folder can put a file or link in their place.
    std::string made = (folder / "mrvn-parts-XXXXXX").string();
    if (!::mkdtemp(made.data()))
        return false;
    m_folder = made;
    try {
        for (std::size_t k = 0; k < parts; ++k) {
            m_paths.push_back((std::filesystem::path(m_folder) / ("part" + std::to_string(k) + ".db")).string());
            // An empty file is an empty database; the connection, opened
            // without leave to create files, attaches only one that exists.
            if (!std::ofstream(m_paths.back(), std::ios::binary))
                return false;
            const std::string schema = "prep_part" + std::to_string(k);
            auto attach = m_db.Prepare("ATTACH ? AS " + schema);
            attach.Bind(1, m_paths.back());
            attach.Run();
            m_attached.push_back(schema);
        }
    } catch (const MrvnError&) {
        return false;
    }
    return true;
}

bool ScratchParts::Build(const std::string& path, const std::vector<std::string>& tables, int columns,
                         const std::vector<std::int64_t>& firsts, const WritePart& write,
                         const std::vector<std::string>& visit, const std::function<void(double)>& written)
{
    const std::size_t parts = m_attached.size();
    const std::size_t ranges = firsts.size() + 1;
    if (path.empty() || parts == 0 || ranges < parts)
        return false;
    // Range r goes to file r * parts / ranges: consecutive ranges to each
    // file, so that each file holds its records in record order.
    const auto firstRange = [&](std::size_t k) { return (k * ranges + parts - 1) / parts; };
    const auto rangeFirst = [&](std::size_t r) {
        return r == 0 ? std::numeric_limits<std::int64_t>::min() : firsts[r - 1];
    };
    const auto rangeLast = [&](std::size_t r) {
        return r + 1 == ranges ? std::numeric_limits<std::int64_t>::max() : firsts[r] - 1;
    };
    std::atomic<std::size_t> rangesWritten{0};
    const auto writePart = [&](std::size_t k) {
        LaterClosed connection(m_paths[k], runfile::SqliteDb::Mode::Create);
        runfile::SqliteDb& part = connection.Db();
        std::optional<runfile::StatementInterrupt> interrupt;
        if (m_stop)
            interrupt.emplace(part, *m_stop);
        part.Exec("PRAGMA journal_mode = OFF");
        part.Exec("PRAGMA synchronous = OFF");
        for (const std::string& table : tables)
            EnsureTable(part, table.c_str(), columns, false);
        {
            auto attach = part.Prepare(std::string("ATTACH ? AS ") + kSource);
            attach.Bind(1, path);
            attach.Run();
        }
        part.Exec(std::string("PRAGMA ") + kSource + ".mmap_size = " + std::to_string(kMapBytes));
        runfile::SqliteTransaction transaction(part);
        for (std::size_t r = firstRange(k); r < firstRange(k + 1); ++r) {
            if (m_stop && m_stop->WasStopped())
                throw Stopped{};
            write(part, rangeFirst(r), rangeLast(r));
            ++rangesWritten;
        }
        transaction.Commit();
    };
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> partsEnded{0};
    std::mutex ending;
    std::condition_variable ended;
    std::vector<std::thread> threads;
    try {
        for (std::size_t k = 0; k < parts; ++k) {
            threads.emplace_back([&, k] {
                try {
                    writePart(k);
                } catch (...) {
                    failed = true;
                }
                {
                    std::lock_guard lock(ending);
                    ++partsEnded;
                }
                ended.notify_one();
            });
        }
    } catch (const std::system_error&) {
        failed = true; // no thread to be had
    }
    // Each range written is told once, in order, however many were written
    // since the last look: as many calls whatever the timing.
    std::size_t told = 0;
    const auto tell = [&] {
        const std::size_t now = rangesWritten.load();
        while (written && told < now) {
            ++told;
            written(static_cast<double>(told) / static_cast<double>(ranges));
        }
    };
    if (!failed) {
        try {
            // The count of a table is one long step of SQLite's: watched.
            for (const std::string& table : visit) {
                if (m_stop && m_stop->WasStopped())
                    break;
                if (!m_db.TableExists(table))
                    continue;
                const auto count = [&] { m_db.Exec("SELECT COUNT(*) FROM " + runfile::QuoteIdentifier(table)); };
                if (m_stop)
                    runfile::WatchingStep(m_db, *m_stop, count);
                else
                    count();
                tell();
            }
        } catch (const MrvnError&) {
            // Only slower.
        }
    }
    // The parts' progress is told here, on the calling thread, as their
    // ranges are written; a no ends the parts (their statements are
    // interrupted, their next range not begun).
    {
        constexpr std::chrono::milliseconds kTellEvery{10};
        std::unique_lock lock(ending);
        while (!ended.wait_for(lock, kTellEvery, [&] { return partsEnded.load() == threads.size(); })) {
            lock.unlock();
            if (m_stop)
                m_stop->Stopped();
            tell();
            lock.lock();
        }
    }
    for (std::thread& t : threads)
        t.join();
    if (!failed)
        tell();
    return !failed && !(m_stop && m_stop->WasStopped());
}

void ScratchParts::CopyInto(const std::string& table, const std::string& target,
                            const std::function<void(double)>& copied)
{
    for (std::size_t k = 0; k < m_attached.size(); ++k) {
        m_db.Exec("INSERT INTO main." + runfile::QuoteIdentifier(target) + " SELECT * FROM " + m_attached[k] + "."
                  + runfile::QuoteIdentifier(table));
        if (copied)
            copied(static_cast<double>(k + 1) / static_cast<double>(m_attached.size()));
    }
}

bool Steps::Next()
{
    ++m_done;
    if (m_progress)
        m_progress(static_cast<double>(m_done) / m_count);
    return !m_goOn || m_goOn();
}

void Steps::Finish()
{
    m_done = m_count;
    if (m_progress)
        m_progress(1.0);
}

} // namespace datalib::workfile
