#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace runfile {

class SqliteDb;

// A prepared statement. Values are bound to "?" placeholders, counted from 1;
// columns are read from 0. Not copyable; finalised when destroyed.
class SqliteStatement final {
public:
    SqliteStatement(SqliteDb& db, std::string_view sql);
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    ~SqliteStatement();

    SqliteStatement& BindInt64(int index, std::int64_t value);
    template <typename T>
    requires std::is_integral_v<T> SqliteStatement& Bind(int index, T value)
    {
        return BindInt64(index, static_cast<std::int64_t>(value));
    }
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    SqliteStatement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    SqliteStatement& BindNull(int index);

    // True while a row is available; raises on an error.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    void Reset();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    bool IsNull(int column) const;
    std::int64_t GetInt64(int column) const;
    double GetDouble(int column) const;
    std::string GetText(int column) const;
    // 1 integer, 2 float, 3 text, 4 blob, 5 null (SQLite's codes).
    int ColumnType(int column) const;

    sqlite3_stmt* Handle() const { return m_stmt; }

private:
    SqliteDb* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// One connection to an SQLite file, plain C++ so the engine can share it.
// Errors raise MrvnError with SQLite's code and message.
class SqliteDb final {
public:
    enum class Mode {
        ReadOnly,
        ReadWrite,
        Create
    };

    // Who uses the connection. Shared: SQLite serialises every call on it,
    // so that threads may use it at the same time. OneAtATime: no such lock
    // (SQLite's multi-thread mode, cheaper per call, which a large table's
    // reading makes millions of): for a connection that one thread at a
    // time uses, such as a reader's own; sqlite3_interrupt from another
    // thread stays allowed.
    enum class Threads {
        Shared,
        OneAtATime
    };

    SqliteDb() = default;
    SqliteDb(const std::string& path, Mode mode, Threads threads = Threads::Shared) { Open(path, mode, threads); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    // Raises when the file cannot be opened or is not a database.
    void Open(const std::string& path, Mode mode, Threads threads = Threads::Shared);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }

    // Runs one or more statements that carry no values.
    void Exec(std::string_view sql);
    SqliteStatement Prepare(std::string_view sql) { return SqliteStatement(*this, sql); }
    bool TableExists(std::string_view name);
    // The lowest and highest value of an indexed integer column (a table's
    // key) of a table that is not empty. Each end alone is a step down the
    // key; both in one query read the whole table.
    std::optional<std::pair<std::int64_t, std::int64_t>> KeyRange(std::string_view table, std::string_view key);
    // SQLite's quick integrity check of the whole file. True when the file
    // is sound; otherwise false with the first problems found in `problem`.
    // Never raises for a damaged file.
    bool QuickCheck(std::string& problem);
    std::int64_t LastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    // Rows this connection changed since it was opened (rolled back ones too).
    std::int64_t TotalChanges() const;
    // A number that moves whenever another connection (another process
    // included) commits a change to the file (SQLite's data_version).
    std::int64_t DataVersion();
    // A number of this opening of a file, never given to another opening in
    // this process: tells a reopened connection from the one before.
    std::uint64_t OpenId() const { return m_openId; }
    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    sqlite3* Handle() const { return m_db; }
    [[noreturn]] void Fail(int code, std::string_view context) const;

private:
    sqlite3* m_db = nullptr;
    std::string m_path;
    std::uint64_t m_openId = 0;
};

// A transaction that rolls back unless committed. Inside a transaction
// already open it is a savepoint of it: committing keeps its changes for the
// enclosing transaction, going without a commit undoes them alone. When it
// opened the transaction, the whole transaction is rolled back, which leaves
// the file byte for byte as it was.
class SqliteTransaction final {
public:
    explicit SqliteTransaction(SqliteDb& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

private:
    SqliteDb& m_db;
    bool m_nested;
    bool m_done = false;
};

// Quotes an identifier for SQL ("d0" -> "\"d0\""), doubling inner quotes.
std::string QuoteIdentifier(std::string_view name);

} // namespace runfile
