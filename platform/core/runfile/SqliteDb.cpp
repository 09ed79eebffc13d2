/*
 * Wraps SQLite's C calls so that a failing result code becomes a MrvnError with SQLite's message.
 * A connection is opened first; statements are then prepared on it, bound, stepped and read, and
 * each holds a pointer to its SqliteDb, which must outlive it and stay at its address. Most
 * failures of statements meet in Fail, while Open and Exec build their own errors and QuickCheck
 * reports through its result. SqliteTransaction sits on top and picks a real transaction or a
 * savepoint from the connection's state.
 */
#include "platform/core/runfile/SqliteDb.h"

#include "interfaces/MrvnError.h"

#include <sqlite3.h>

#include <atomic>

namespace runfile {

namespace {
constexpr const char* kSource = "SqliteConnection";
} // namespace

// ---------------------------------------------------------------- statement

SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql) : m_db(&db)
{
    if (!db.IsOpen())
        throw MrvnError(91, kSource, "The database is not open.");
    // The length is passed, so the view needs no terminating zero. Only the first statement of the
    // text is compiled, as no tail is asked for. On an error SQLite leaves m_stmt null, so the
    // throwing constructor leaks nothing.
    const int rc = sqlite3_prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.Fail(rc, sql);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // Leaves one owner, so that the statement is finalised once.
    other.m_stmt = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqliteStatement& SqliteStatement::BindInt64(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_db->Fail(rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value)
{
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_db->Fail(rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so a temporary string may be
    // bound.
    const int rc = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_db->Fail(rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        m_db->Fail(rc, "bind");
    return *this;
}

bool SqliteStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Fail never returns, which is why no value follows it.
    m_db->Fail(rc, sqlite3_sql(m_stmt) ? sqlite3_sql(m_stmt) : "step");
}

void SqliteStatement::Run()
{
    while (Step()) {
    }
}

void SqliteStatement::Reset()
{
    // sqlite3_reset keeps the bound values, so they are cleared apart; a placeholder not bound
    // again reads as NULL. The result code is ignored because it only repeats the error of the
    // last step.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

std::string SqliteStatement::ColumnName(int column) const
{
    const char* name = sqlite3_column_name(m_stmt, column);
    return name ? name : "";
}

bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
std::int64_t SqliteStatement::GetInt64(int column) const { return sqlite3_column_int64(m_stmt, column); }
double SqliteStatement::GetDouble(int column) const { return sqlite3_column_double(m_stmt, column); }
// Ask for the type before a getter converts the column: after a conversion SQLite leaves the type
// undefined. The same holds for IsNull.
int SqliteStatement::ColumnType(int column) const { return sqlite3_column_type(m_stmt, column); }

std::string SqliteStatement::GetText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!text)
        return {};
    // The byte count is asked for after sqlite3_column_text, so it measures the converted UTF-8
    // text, and zeros inside the text are kept.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

// ---------------------------------------------------------------- database

SqliteDb::~SqliteDb() { Close(); }

void SqliteDb::Open(const std::string& path, Mode mode, Threads threads)
{
    Close();
    int flags = threads == Threads::OneAtATime ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. The message belongs to it, so
        // it is copied before the handle is closed.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw MrvnError(rc, kSource, "Cannot open \"" + path + "\": " + message);
    }
    static std::atomic<std::uint64_t> openings{0};
    m_db = db;
    m_path = path;
    m_openId = ++openings;
    // Waits up to 5000 ms for another connection's lock before reporting busy; set before the
    // schema is read, so that this read waits too.
    sqlite3_busy_timeout(m_db, 5000);
    // sqlite3_open_v2 is lazy: read the schema now so that a file which is no
    // database fails here and not at the first query.
    char* error = nullptr;
    const int check = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error);
    if (check != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(check);
        sqlite3_free(error);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw MrvnError(check, kSource, "\"" + path + "\" is not a readable database: " + message);
    }
}

void SqliteDb::Close()
{
    if (m_db) {
        // With statements still unfinalised, sqlite3_close_v2 defers the real closing until the
        // last of them is finalised.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteDb::Exec(std::string_view sql)
{
    if (!m_db)
        throw MrvnError(91, kSource, "The database is not open.");
    std::string text(sql);
    char* error = nullptr;
    // A text of several statements stops at the first failure; what ran before it stays unless a
    // transaction encloses it.
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw MrvnError(rc, kSource, message + " [" + text.substr(0, 200) + "]");
    }
}

bool SqliteDb::TableExists(std::string_view name)
{
    auto stmt = Prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE");
    stmt.Bind(1, name);
    return stmt.Step();
}

std::optional<std::pair<std::int64_t, std::int64_t>> SqliteDb::KeyRange(std::string_view table, std::string_view key)
{
    // For table t and key id this builds SELECT (SELECT MIN(id) FROM t), (SELECT MAX(id) FROM t).
    // The names go in as given, so one that needs quoting must come quoted. An empty table still
    // yields a row, of NULLs, hence the IsNull test.
    const std::string from = std::string(key) + ") FROM " + std::string(table) + ")";
    auto ends = Prepare("SELECT (SELECT MIN(" + from + ", (SELECT MAX(" + from);
    if (!ends.Step() || ends.IsNull(0))
        return std::nullopt;
    return std::make_pair(ends.GetInt64(0), ends.GetInt64(1));
}

bool SqliteDb::QuickCheck(std::string& problem)
{
    problem.clear();
    if (!m_db) {
        problem = "The database is not open.";
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    // Prepared directly and not through Prepare, which would raise on a damaged file.
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check(5)", -1, &stmt, nullptr);
    bool sound = rc == SQLITE_OK;
    int rows = 0;
    // A sound file gives the single row "ok". Another text clears `sound`, which ends the loop
    // before a further step, so `problem` keeps the first row.
    while (sound && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const std::string line = text ? text : "";
        ++rows;
        if (line == "ok")
            continue;
        sound = false;
        problem = line;
    }
    if (sound && (rc != SQLITE_DONE || rows == 0)) {
        sound = false;
        problem = sqlite3_errmsg(m_db);
    }
    if (!sound && problem.empty())
        problem = sqlite3_errstr(rc);
    sqlite3_finalize(stmt);
    return sound;
}

std::int64_t SqliteDb::LastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int SqliteDb::Changes() const { return sqlite3_changes(m_db); }
std::int64_t SqliteDb::TotalChanges() const { return m_db ? sqlite3_total_changes64(m_db) : 0; }

std::int64_t SqliteDb::DataVersion()
{
    auto s = Prepare("PRAGMA data_version");
    return s.Step() ? s.GetInt64(0) : 0;
}

void SqliteDb::Begin() { Exec("BEGIN"); }
void SqliteDb::Commit() { Exec("COMMIT"); }
void SqliteDb::Rollback()
{
    // SQLite may already have rolled back by itself after an error such as a full disk, and
    // ROLLBACK outside a transaction fails.
    if (InTransaction())
        Exec("ROLLBACK");
}
bool SqliteDb::InTransaction() const { return m_db && !sqlite3_get_autocommit(m_db); }

void SqliteDb::Fail(int code, std::string_view context) const
{
    // The message is that of the connection's latest call, so Fail must run before anything else
    // uses the connection.
    std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    throw MrvnError(code, kSource, message + " [" + std::string(context.substr(0, 200)) + "]");
}

// ---------------------------------------------------------------- helpers

namespace {
// Nested levels share this name; SQLite resolves it to the innermost savepoint, so they must end
// in reverse order of opening.
constexpr const char* kSavepoint = "mrvn_nested";
} // namespace

SqliteTransaction::SqliteTransaction(SqliteDb& db) : m_db(db), m_nested(db.InTransaction())
{
    if (m_nested)
        m_db.Exec(std::string("SAVEPOINT ") + kSavepoint);
    else
        m_db.Begin();
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_done)
        return;
    try {
        if (m_nested) {
            m_db.Exec(std::string("ROLLBACK TO ") + kSavepoint);
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE removes it.
            m_db.Exec(std::string("RELEASE ") + kSavepoint);
        } else {
            m_db.Rollback();
        }
    } catch (const MrvnError&) {
        // A failed rollback leaves SQLite to roll back on close; there is
        // nothing more to undo from a destructor.
    }
}

void SqliteTransaction::Commit()
{
    if (m_nested)
        m_db.Exec(std::string("RELEASE ") + kSavepoint);
    else
        m_db.Commit();
    // Reached only when the commit succeeded; after a failed one the destructor still rolls back.
    m_done = true;
}

std::string QuoteIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace runfile
