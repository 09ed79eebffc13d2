/*
 * Reads the parameters, data tables, labels, functions and models of a run file, on a connection
 * of the reader's own or one lent to it. ReadData has the longest path: it hands the stop question
 * and the progress counts to ReadDataAsking, which sizes the matrix from a count and then fills it
 * in one pass or, for a large table of a file opened by path, on several threads through
 * CountParts and ReadDataInParts. The rows read must match the count, or the read fails. For
 * models, ReadModels gets the main fields and ReadDetails adds the rest by model id.
 */
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/SqliteInterrupt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <sqlite3.h>
#include <exception>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "interfaces/MrvnError.h"

#include <charconv>
#include <limits>

namespace runfile {

namespace {
constexpr const char* kSource = "RunFileReader";

double NullableDouble(const SqliteStatement& s, int column, double fallback)
{
    return s.IsNull(column) ? fallback : s.GetDouble(column);
}

long NullableLong(const SqliteStatement& s, int column, long fallback)
{
    return s.IsNull(column) ? fallback : static_cast<long>(s.GetInt64(column));
}

// SQLite's storage classes as SqliteStatement::ColumnType answers them.
constexpr int kSqliteInteger = 1;
constexpr int kSqliteFloat = 2;
constexpr int kSqliteText = 3;
constexpr int kSqliteBlob = 4;

StoredCell StoredCellOf(const SqliteStatement& s, int column)
{
    StoredCell cell;
    // The type as stored, before reading the text converts it.
    const int type = s.ColumnType(column);
    switch (type) {
    case kSqliteInteger:
        cell.Of = StoredCell::Integer;
        cell.Whole = s.GetInt64(column);
        break;
    case kSqliteFloat:
        cell.Of = StoredCell::Real;
        cell.Number = s.GetDouble(column);
        break;
    case kSqliteText:
    // Texts and blobs share Characters, and the Blob flag is what tells them apart afterwards.
    case kSqliteBlob:
        cell.Of = StoredCell::Text;
        cell.Characters = s.GetText(column);
        cell.Blob = type == kSqliteBlob;
        break;
    // NULL leaves the cell as it was made, with Of at StoredCell::Null.
    default: break;
    }
    return cell;
}

// Meant for cells already found to be neither integer nor float, so what is left for the default
// is NULL.
const char* CellKindName(int type)
{
    switch (type) {
    case kSqliteText: return "text";
    case kSqliteBlob: return "binary data";
    default: return "an empty cell";
    }
}

// A cell of a data table that holds no number.
MrvnError CellError(DataTable table, int type, std::int64_t rowId, int column)
{
    return MrvnError(13, kSource,
                     std::string("The table ") + DataTableName(table) + " holds " + CellKindName(type) + " in record "
                         + std::to_string(rowId) + ", column " + DataColumnName(column) + " where a number belongs.");
}

// "SELECT d0, ..., d(columns - 1), row FROM <table>".
std::string RecordSelect(DataTable table, int columns)
{
    // The row id comes after the data columns, so its index in the result equals the number of
    // columns. The readers fetch it with GetInt64(columns) and depend on this order.
    std::string select = "SELECT ";
    for (int c = 0; c < columns; ++c)
        select += DataColumnName(c) + ", ";
    return select + "row FROM " + DataTableName(table);
}
} // namespace

// The path is kept because the threads that read a large table open connections of their own from
// it.
RunFileReader::RunFileReader(const std::string& path) : m_own(std::in_place), m_db(&*m_own), m_path(path)
{
    // The reader's own connection: its calls come from one thread at a time.
    m_own->Open(path, SqliteDb::Mode::ReadOnly, SqliteDb::Threads::OneAtATime);
}

// The connection is borrowed and must outlive the reader. With no path kept, ReadData does not
// read in parts, however large the table is.
RunFileReader::RunFileReader(SqliteDb& db) : m_db(&db) {}

std::string RunFileReader::Version()
{
    auto s = m_db->Prepare("SELECT version FROM TemplateInfo LIMIT 1");
    return s.Step() ? s.GetText(0) : std::string();
}

std::string RunFileReader::TemplateName()
{
    auto s = m_db->Prepare("SELECT name FROM TemplateInfo LIMIT 1");
    return s.Step() ? s.GetText(0) : std::string();
}

// Rows come in the order of their Id, duplicates included. Each entry carries the value as
// interpreted and, in Stored, the four value cells as the file held them.
std::vector<ParamEntry> RunFileReader::ReadParameterRows()
{
    std::vector<ParamEntry> rows;
    auto s = m_db->Prepare(
        "SELECT namespace, element, valtype, intvalue, floatvalue, longtextvalue FROM RunParameters ORDER BY Id");
    while (s.Step()) {
        ParamEntry e;
        e.Section = s.GetText(0);
        e.Name = s.GetText(1);
        StoredParamRow row;
        // The raw cells are taken before the conversions below.
        row.ValType = StoredCellOf(s, 2);
        row.IntValue = StoredCellOf(s, 3);
        row.FloatValue = StoredCellOf(s, 4);
        row.LongText = StoredCellOf(s, 5);
        e.Value.Type = NullableLong(s, 2, kParamString);
        // For a stored 2.5 SQLite answers 2 here. IntReal then carries 2.5, and the value's
        // readers look at IntReal before Int.
        e.Value.Int = s.IsNull(3) ? -1 : s.GetInt64(3);
        // A fraction, a number beyond 64 bits or a text in intvalue is the
        // value as it stands: never cut to the whole number SQLite makes of it.
        if (row.IntValue.Of == StoredCell::Real)
            e.Value.IntReal = row.IntValue.Number;
        else if (row.IntValue.Of == StoredCell::Text
                 || (row.IntValue.Of == StoredCell::Null
                     && (e.Value.Type == kParamInteger || e.Value.Type == kParamLong)))
            // A text, and NULL where the row's number belongs, is no number:
            // never the filler -1 the column is read as.
            e.Value.IntReal = std::numeric_limits<double>::quiet_NaN();
        e.Value.Float = NullableDouble(s, 4, -1.0);
        // A NULL text becomes an empty string, not the filler "--" that a ParamValue starts with.
        e.Value.Text = s.IsNull(5) ? std::string() : s.GetText(5);
        e.Stored = std::move(row);
        rows.push_back(std::move(e));
    }
    return rows;
}

std::map<std::string, ParamValue> RunFileReader::ReadParameters()
{
    std::map<std::string, ParamValue> params;
    // Where a key occurs twice, the row with the higher Id replaces the earlier one. The stored
    // cells are dropped here, so a caller that needs them must use ReadParameterRows.
    for (auto& e : ReadParameterRows())
        params[e.Key()] = std::move(e.Value);
    return params;
}

bool RunFileReader::HasData(DataTable table)
{
    if (!m_db->TableExists(DataTableName(table)))
        return false;
    // One row answers it: a count would read the whole table.
    auto s = m_db->Prepare(std::string("SELECT EXISTS (SELECT 1 FROM ") + DataTableName(table) + ")");
    return s.Step() && s.GetInt64(0) != 0;
}

// Counts the columns named d or D followed by digits alone: "d0" and "D12" count, while "row", "d"
// and "data" do not. A missing table has 0 columns, which ReadDataAsking and ReadFirstRecords
// answer with an empty matrix.
int RunFileReader::DataColumnCount(DataTable table)
{
    if (!m_db->TableExists(DataTableName(table)))
        return 0;
    // The table name comes from the fixed list of DataTableName.
    auto s = m_db->Prepare(std::string("PRAGMA table_info(") + DataTableName(table) + ")");
    int count = 0;
    while (s.Step()) {
        // Column 1 of the table_info result is the column's name.
        const std::string name = s.GetText(1);
        if (name.size() > 1 && (name[0] == 'd' || name[0] == 'D')
            && name.find_first_not_of("0123456789", 1) == std::string::npos)
            ++count;
    }
    return count;
}

int RunFileReader::DataRowCount(DataTable table)
{
    auto s = m_db->Prepare(std::string("SELECT COUNT(*) FROM ") + DataTableName(table));
    return s.Step() ? static_cast<int>(s.GetInt64(0)) : 0;
}

std::int64_t RunFileReader::HighestRowId(DataTable table)
{
    if (!m_db->TableExists(DataTableName(table)))
        return 0;
    auto s = m_db->Prepare(std::string("SELECT max(rowid) FROM ") + DataTableName(table));
    // max() over an empty table still yields one row, holding NULL, so the step alone does not
    // tell that there are records. Negative ids are raised to 0.
    return s.Step() && !s.IsNull(0) ? std::max<std::int64_t>(0, s.GetInt64(0)) : 0;
}

// Asks Linux to back a large block with pages of 2 MiB. This is a hint whose result is ignored,
// and on other platforms the function does nothing.
void AdviseLargePages(void* data, std::size_t bytes)
{
#if defined(__linux__)
    constexpr std::uintptr_t kLarge = 2u << 20;
    // Blocks below 8 MiB are left alone.
    if (bytes < 4 * kLarge)
        return;
    // The start is rounded up and the end down to 2 MiB boundaries, so that no memory outside the
    // block is touched by the advice. A block from 3 to 13 MiB is advised from 4 to 12 MiB.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kLarge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data, (void)bytes;
#endif
}

namespace {

// Large tables are read in parts by rowid range, each part on a thread with
// a read-only connection of its own: SQLite decodes the records of one
// connection on one thread only.
int& PartsThreshold()
{
    // One value for the whole process, without a lock: it must not be changed while another thread
    // may be starting a read.
    static int rows = RunFileReader::kReadInPartsRows;
    return rows;
}

} // namespace

// Zero or a negative number brings back the default.
void RunFileReader::SetReadInPartsRows(int rows) { PartsThreshold() = rows > 0 ? rows : kReadInPartsRows; }

std::int64_t RunFileReader::Parts::Total() const
{
    std::int64_t total = 0;
    for (const std::int64_t count : Counts)
        total += count;
    return total;
}

namespace {
// Runs work(p) for each part on a thread of its own and raises the first
// part's failure once all have ended.
template <class Work>
void RunParts(std::size_t parts, const Work& work)
{
    // Each thread writes to its own slot, so the slots need no lock.
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::thread> threads;
    for (std::size_t p = 0; p < parts; ++p)
        threads.emplace_back([&, p] {
            // An exception that left the thread's function would end the program, so it is kept
            // here and raised again on the calling thread.
            try {
                work(p);
            } catch (...) {
                failures[p] = std::current_exception();
            }
        });
    // The threads use work and failures by reference, so they must be joined before this function
    // returns or throws.
    for (std::thread& t : threads)
        t.join();
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
} // namespace

// Cuts the range of row ids into as many equal stretches as there are threads, at most 8, and
// counts the records of each stretch in parallel. The stretches divide ids, not records: where ids
// are missing, the counts differ from part to part.
template <class Interrupt>
RunFileReader::Parts RunFileReader::CountParts(const std::string& tableName, const Interrupt& interrupt)
{
    // Without a key range these bounds describe an empty range, and the counts come out as 0.
    std::int64_t low = 0, high = -1;
    if (const auto ends = m_db->KeyRange(tableName, "row")) {
        low = ends->first;
        high = ends->second;
    }
    // hardware_concurrency may answer 0 when it does not know, and count is a divisor below.
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const int count = static_cast<int>(std::min<unsigned>(hardware, 8));
    // Ids 1 to 1000000 in 8 parts give a span of 999999 / 8 + 1 = 125000: the first part takes 1
    // to 125000, and the last one 875001 to 1000000. The added 1 makes up for the remainder the
    // division drops.
    const std::int64_t span = (high - low) / count + 1;
    Parts parts;
    for (int p = 0; p < count; ++p) {
        const std::int64_t from = low + span * p;
        parts.From.push_back(from);
        parts.To.push_back(p + 1 == count ? high : from + span - 1);
    }
    parts.Counts.assign(parts.From.size(), 0);
    const std::string from = " FROM " + tableName;
    RunParts(parts.From.size(), [&](std::size_t p) {
        SqliteDb db(m_path, SqliteDb::Mode::ReadOnly, SqliteDb::Threads::OneAtATime);
        // Declared after the connection it watches and before the statement, so it stays in place
        // while the statement runs and goes before the connection closes.
        const auto asking = interrupt(&db);
        auto s = db.Prepare("SELECT COUNT(*)" + from + " WHERE row >= ? AND row <= ?");
        s.Bind(1, parts.From[p]);
        s.Bind(2, parts.To[p]);
        parts.Counts[p] = s.Step() ? s.GetInt64(0) : 0;
    });
    return parts;
}

// Fills a matrix whose Values and RowIds already have their full size. The parts must come from
// CountParts on the same table, as their counts decide where each thread writes. The callbacks run
// on several threads at once.
template <class BadCell, class Changed, class Interrupt, class Check>
void RunFileReader::ReadDataInParts(const Parts& parts, const std::string& select, int columns, DataMatrix& m,
                                    const BadCell& badCell, const Changed& changed, const Interrupt& interrupt,
                                    const Check& checkStop)
{
    // Every part writes its own rows of the matrix in place: its first row
    // follows the records of the parts before it.
    const std::size_t count = parts.Counts.size();
    const int rows = m.Rows;
    // Counts of 3, 5 and 2 give the first rows 0, 3 and 8 and a total of 10.
    std::vector<std::int64_t> firsts(count, 0);
    std::int64_t total = 0;
    for (std::size_t p = 0; p < count; ++p) {
        firsts[p] = total;
        total += parts.Counts[p];
    }
    // The matrix was sized for m.Rows, so any other total would put rows outside it.
    if (total != rows)
        throw changed();
    RunParts(count, [&](std::size_t p) {
        SqliteDb db(m_path, SqliteDb::Mode::ReadOnly, SqliteDb::Threads::OneAtATime);
        const auto asking = interrupt(&db);
        auto s = db.Prepare(select + " WHERE row >= ? AND row <= ? ORDER BY row");
        s.Bind(1, parts.From[p]);
        s.Bind(2, parts.To[p]);
        std::int64_t r = firsts[p];
        const std::int64_t end = r + parts.Counts[p];
        // read starts at 0 in each part, so every thread that finds a record asks the stop
        // question at its first one.
        for (std::int64_t read = 0; s.Step(); ++read) {
            // Checked before writing: a record added since the count would land in the rows of the
            // next part, which another thread is filling.
            if (r >= end)
                throw changed();
            checkStop(read);
            const std::int64_t id = s.GetInt64(columns);
            m.RowIds[static_cast<std::size_t>(r)] = id;
            // The value of column c in row r lies at c * rows + r, so a step of rows moves one
            // column on. With 10 rows, row 3 of column 2 is at index 23.
            double* cell = m.Values.data() + r;
            for (int c = 0; c < columns; ++c, cell += rows) {
                // SQLite would turn NULL or a text into a number without a word, so the stored
                // type is checked before the value is read.
                const int type = s.ColumnType(c);
                if (type != kSqliteInteger && type != kSqliteFloat)
                    throw badCell(type, id, c);
                *cell = s.GetDouble(c);
            }
            ++r;
        }
        // Fewer records than counted would leave rows of zeros that look like data.
        if (r != end)
            throw changed();
    });
}

namespace {
// Counted over all readers of the process. It is atomic because several reads may be stopped at
// the same time.
std::atomic<long> s_stoppedReads{0};
// From this many records on, the count of a table is watched.
constexpr std::int64_t kWatchedCountRows = 100000;

// The go-on question of one read, shared by the threads that read its parts
// (WorkStop), asked from inside SQLite while a statement runs
// (StatementInterrupt: a count or a search scans the whole table before its
// first row).
using ReadStop = WorkStop;
using StatementStop = StatementInterrupt;
} // namespace

long RunFileReader::StoppedReads() { return s_stoppedReads.load(); }

// Runs ReadDataAsking with two callbacks: one watches a connection while its statements run, the
// other is called for each record. For a table read in parts, goOn and rowsRead may be called from
// the reading threads and not just from the caller's. rowsTaken is called on the caller's thread
// while the matrix gets its memory.
DataMatrix RunFileReader::ReadData(DataTable table, const work::ContinueCallback& goOn, const RowsRead& rowsRead,
                                   const RowsRead& rowsTaken)
{
    ReadStop stop(goOn, [] { ++s_stoppedReads; });
    const auto stopped = [&] {
        return MrvnError(kReadStopped, kSource,
                         std::string("The reading of the table ") + DataTableName(table) + " was stopped.");
    };
    // A statement the question interrupted fails as SQLite tells it: the
    // read ends as stopped all the same, and the matrix being filled is
    // dropped with the error.
    std::atomic<std::int64_t> told{0};
    try {
        DataMatrix m = ReadDataAsking(
            table,
            [&](SqliteDb* db) -> std::optional<StatementStop> {
                if (db)
                    return std::optional<StatementStop>(std::in_place, *db, stop);
                return std::nullopt;
            },
            [&](std::int64_t read) {
                // The question is put and progress told once in kStopCheckRows records, so most
                // records cost one division. A call with 0 asks but tells no rows, which lets the
                // steps before the reading use it too.
                if (read % kStopCheckRows != 0)
                    return;
                if (rowsRead && read > 0) {
                    // Several threads add to this sum. Relaxed order is enough, since the total is
                    // read after the threads have been joined.
                    told.fetch_add(kStopCheckRows, std::memory_order_relaxed);
                    rowsRead(kStopCheckRows);
                }
                if (stop.Asks() && stop.Stopped())
                    throw stopped();
            },
            rowsTaken);
        // The records of each part after its last whole step.
        if (rowsRead && m.Rows > told.load())
            rowsRead(m.Rows - told.load());
        return m;
    } catch (const MrvnError& e) {
        // An error raised by stopped() passes through as it is. Any other error after a stop is
        // taken for the interrupted statement and replaced.
        if (e.Number() != kReadStopped && stop.WasStopped())
            throw stopped();
        throw;
    }
}

// Reads the records with the lowest row ids on the reader's main connection, without a stop
// question or progress. Room for count records is reserved at the start, even when the table holds
// fewer, so count should stay modest.
DataMatrix RunFileReader::ReadFirstRecords(DataTable table, int count)
{
    DataMatrix m;
    const int columns = DataColumnCount(table);
    // SQLite takes a negative LIMIT as no limit at all, which would read the whole table.
    if (columns == 0 || count <= 0)
        return m;
    const std::string select = RecordSelect(table, columns) + " ORDER BY row LIMIT " + std::to_string(count);
    // Read by record, kept by column as ReadData keeps them.
    std::vector<double> byRecord;
    byRecord.reserve(static_cast<std::size_t>(count) * columns);
    auto s = m_db->Prepare(select);
    while (s.Step()) {
        m.RowIds.push_back(s.GetInt64(columns));
        for (int c = 0; c < columns; ++c) {
            const int type = s.ColumnType(c);
            if (type != kSqliteInteger && type != kSqliteFloat)
                throw CellError(table, type, m.RowIds.back(), c);
            byRecord.push_back(s.GetDouble(c));
        }
    }
    // The place of a value in the column order depends on the number of rows, which is known once
    // the reading has ended. That is why the values are gathered by record first.
    const auto rows = m.RowIds.size();
    m.Columns = columns;
    m.Rows = static_cast<int>(rows);
    m.Values.resize(rows * columns);
    // With 3 rows and 2 columns, column 1 of record 1 moves from index 1 * 2 + 1 = 3 to 1 * 3 + 1
    // = 4.
    for (std::size_t r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m.Values[c * rows + r] = byRecord[r * columns + c];
    m.Labels = TableLabels(table, columns);
    return m;
}

// Works in a fixed order: count the records, take the memory, fill it, add the labels. The count
// comes first because the column layout needs the number of rows before the first value can be
// placed.
template <class Interrupt, class Check>
DataMatrix RunFileReader::ReadDataAsking(DataTable table, const Interrupt& interrupt, const Check& checkStop,
                                         const RowsRead& rowsTaken)
{
    checkStop(0);
    // Lives until the function returns, so it covers the later statements on the main connection
    // as well.
    auto asking = interrupt(m_db);
    DataMatrix m;
    const int columns = DataColumnCount(table);
    if (columns == 0)
        return m;
    // The count of a large table takes long in one step: it is watched.
    // Its highest row id (found at once) tells whether the table is large;
    // one read in parts is counted by its parts, in parallel, which also
    // place each part's records.
    int rows = 0;
    const auto count = [&] { rows = DataRowCount(table); };
    // A cheap estimate that serves to choose the way of reading. Deleted records leave gaps in the
    // ids, so it may exceed the true count and is not used to size the matrix.
    const std::int64_t highest = [&] {
        auto s = m_db->Prepare(std::string("SELECT max(rowid) FROM ") + DataTableName(table));
        return s.Step() && !s.IsNull(0) ? s.GetInt64(0) : std::int64_t{0};
    }();
    // The parts need a path to open their connections from. On a borrowed connection the table is
    // read in one pass.
    const bool inParts = !m_path.empty() && highest >= PartsThreshold();
    Parts parts;
    if (inParts) {
        parts = CountParts(DataTableName(table), interrupt);
        rows = static_cast<int>(parts.Total());
    } else if (asking && highest >= kWatchedCountRows) {
        asking->Watching(count);
    } else {
        count();
    }
    m.Columns = columns;
    m.Rows = rows;
    // Widened before multiplying: 3000000 rows of 1000 columns are 3000000000 cells, too many for
    // a 32-bit int.
    const std::size_t cells = static_cast<std::size_t>(rows) * columns;
    // Reserving the full size first keeps the resizes below from moving the block, and lets the
    // page advice come before the memory is first written.
    m.Values.reserve(cells);
    AdviseLargePages(m.Values.data(), cells * sizeof(double));
    // The memory of a large table is taken (and cleared) a share at a time,
    // the question asked and the records covered told between shares: this
    // alone takes seconds on a loaded machine.
    constexpr std::size_t kClearCells = std::size_t{1} << 18;
    std::int64_t rowsTold = 0;
    while (m.Values.size() < cells) {
        if (!m.Values.empty())
            checkStop(0);
        // A share is 262144 doubles, which is 2 MiB.
        m.Values.resize(std::min(cells, m.Values.size() + kClearCells), 0.0);
        if (rowsTaken) {
            // Cells are turned into whole records. With 100 columns the first share covers 262144
            // / 100 = 2621 records and the second brings it to 5242, so 2621 more are told. The
            // last share reaches the full size, so the sum equals rows.
            const auto covered = static_cast<std::int64_t>(m.Values.size() / static_cast<std::size_t>(columns));
            rowsTaken(covered - rowsTold);
            rowsTold = covered;
        }
    }
    m.RowIds.resize(rows);

    const std::string select = RecordSelect(table, columns);
    const auto badCell = [&](int type, std::int64_t rowId, int c) { return CellError(table, type, rowId, c); };
    const auto changed = [&] {
        return MrvnError(9, kSource, std::string("The table ") + DataTableName(table) + " changed while it was read.");
    };
    if (inParts) {
        ReadDataInParts(parts, select, columns, m, badCell, changed, interrupt, checkStop);
    } else {
        auto s = m_db->Prepare(select + " ORDER BY row");
        int r = 0;
        while (s.Step()) {
            // The count and this read are separate statements, so the table may have grown in
            // between. Without the check the extra record would be written past its column.
            if (r >= rows)
                throw changed();
            checkStop(r);
            double* cell = m.Values.data() + r;
            m.RowIds[r] = s.GetInt64(columns);
            for (int c = 0; c < columns; ++c, cell += rows) {
                const int type = s.ColumnType(c);
                if (type != kSqliteInteger && type != kSqliteFloat)
                    throw badCell(type, m.RowIds[r], c);
                *cell = s.GetDouble(c);
            }
            ++r;
        }
        if (r != rows)
            throw changed();
    }

    m.Labels = TableLabels(table, columns);
    return m;
}

// Looks for labels from the most fitting source to the least and returns exactly one per column.
// Set 0 is read as set 1, and set 1 also stands in for a set without labels.
std::vector<std::string> RunFileReader::TableLabels(DataTable table, int columns)
{
    const int setId = DataTableSetId(table);
    std::vector<std::string> labels = ReadLabels(setId == 0 ? 1 : setId);
    if (labels.empty() && setId != 1)
        labels = ReadLabels(1);
    // These two tables may have another number of columns than the label set. The original labels
    // are used if their number fits.
    if (static_cast<int>(labels.size()) != columns
        && (table == DataTable::OriginalData || table == DataTable::TimeSeries)) {
        std::vector<std::string> original = ReadOriginalLabels();
        if (static_cast<int>(original.size()) == columns)
            return original;
    }
    // With 5 columns and 3 labels the last two labels stay empty. Labels beyond the columns are
    // dropped.
    if (static_cast<int>(labels.size()) != columns)
        labels.resize(columns);
    return labels;
}

// Ordered by column, with Id settling the order of rows that share a ColumnIndex. A file without
// the table gives an empty list, which TableLabels takes as labels that do not fit.
std::vector<std::string> RunFileReader::ReadOriginalLabels()
{
    std::vector<std::string> labels;
    if (!m_db->TableExists("OriginalDataLabels"))
        return labels;
    auto s = m_db->Prepare("SELECT Label FROM OriginalDataLabels ORDER BY ColumnIndex, Id");
    while (s.Step())
        labels.push_back(s.GetText(0));
    return labels;
}

std::vector<std::string> RunFileReader::ReadLabels(int setId)
{
    std::vector<std::string> labels;
    if (!m_db->TableExists("DataSetLabels"))
        return labels;
    auto s = m_db->Prepare("SELECT label FROM DataSetLabels WHERE SetId = ? ORDER BY Id");
    s.Bind(1, setId);
    while (s.Step())
        labels.push_back(s.GetText(0));
    return labels;
}

// Rows keep the order of their rowid rather than that of idx. The flags count any number but 0 as
// true, so -1 is true as well.
std::vector<FunctionRow> RunFileReader::ReadFunctionSet()
{
    std::vector<FunctionRow> rows;
    auto s = m_db->Prepare("SELECT idx, type, name, arity, selected, editable, shortdef, symbol, weight, itemtype, "
                           "paramlst, definition FROM FunctionSet ORDER BY rowid");
    while (s.Step()) {
        FunctionRow f;
        f.Index = NullableLong(s, 0, 0);
        f.Type = s.GetText(1);
        f.Name = s.GetText(2);
        f.Arity = NullableLong(s, 3, 0);
        f.Selected = NullableLong(s, 4, 0) != 0;
        f.Editable = NullableLong(s, 5, 0) != 0;
        f.ShortDef = s.GetText(6);
        f.Symbol = s.GetText(7);
        f.Weight = NullableLong(s, 8, 0);
        f.ItemType = NullableLong(s, 9, 0);
        f.ParamList = s.GetText(10);
        f.Definition = s.GetText(11);
        rows.push_back(std::move(f));
    }
    return rows;
}

// Reads the main fields of the models in one statement and, with withDetails, the rest by several
// statements per model. The outputs flag matters only together with withDetails.
std::vector<StoredModel> RunFileReader::ReadModels(bool withDetails, bool outputs)
{
    std::vector<StoredModel> models;
    // The inner selects pick the newest item and statistics row of a model, so duplicates there do
    // not return the model twice. The left joins keep a model that has no such row, with zeros in
    // those fields. The column numbers below follow this select list and must change with it.
    auto s = m_db->Prepare(
        "SELECT m.Id, m.ModelIndex, m.Selected, m.Tested, m.Generation, m.RndConstPerGene, m.Items, "
        "i.i, i.t, i.g, i.l, i.v, "
        "st.TrainFitness, st.TestFitness, st.TrainMaxFitness, st.TestMaxFitness, st.TrainRSquare, st.TestRSquare, "
        "st.TrainAccuracy, st.TestAccuracy "
        "FROM Models m "
        "LEFT JOIN ModelItems i ON i.Id = (SELECT MAX(Id) FROM ModelItems WHERE ModelId = m.Id) "
        "LEFT JOIN ModelStats st ON st.rowid = (SELECT MAX(rowid) FROM ModelStats WHERE ModelId = m.Id) "
        "ORDER BY m.ModelIndex, m.Id");
    while (s.Step()) {
        StoredModel m;
        m.Id = s.GetInt64(0);
        m.Index = NullableLong(s, 1, 0);
        m.Selected = NullableLong(s, 2, 0) != 0;
        m.Tested = NullableLong(s, 3, 0) != 0;
        m.Generation = NullableLong(s, 4, 0);
        m.ConstantsPerGene = NullableLong(s, 5, 0);
        // A damaged chromosome raises an error here, so a single bad model makes the whole list
        // fail.
        m.Chromosome = ParseChromosome(s.GetText(6));
        m.Genes = NullableLong(s, 7, 0);
        m.Head = NullableLong(s, 8, 0);
        m.GeneLength = NullableLong(s, 9, 0);
        m.LinkingFunction = NullableLong(s, 10, 0);
        m.EngineKind = NullableLong(s, 11, 0);
        m.TrainFitness = NullableDouble(s, 12, 0);
        m.TestFitness = NullableDouble(s, 13, 0);
        m.TrainMaxFitness = NullableDouble(s, 14, 0);
        m.TestMaxFitness = NullableDouble(s, 15, 0);
        m.TrainRSquare = NullableDouble(s, 16, 0);
        m.TestRSquare = NullableDouble(s, 17, 0);
        m.TrainAccuracy = NullableDouble(s, 18, 0);
        m.TestAccuracy = NullableDouble(s, 19, 0);
        models.push_back(std::move(m));
    }
    if (withDetails) {
        for (auto& m : models)
            ReadDetails(m, outputs);
    }
    return models;
}

// Goes through the main fields of the whole list to find the id, then reads the details of that
// one model. An unknown id gives no value.
std::optional<StoredModel> RunFileReader::ReadModel(std::int64_t modelId, bool outputs)
{
    for (auto& m : ReadModels(false)) {
        if (m.Id == modelId) {
            ReadDetails(m, outputs);
            return m;
        }
    }
    return std::nullopt;
}

std::optional<StoredModel> RunFileReader::ReadCurrentModel()
{
    auto models = ReadModels(false);
    if (models.empty())
        return std::nullopt;
    // The last model by number is the answer when none is marked as selected. When several are,
    // the last of them wins.
    StoredModel* current = &models.back();
    for (auto& m : models) {
        if (m.Selected)
            current = &m;
    }
    ReadDetails(*current);
    return *current;
}

// Needs m.Id and fills in what the main query leaves out. The lists are cleared before they are
// filled, so a second call does not double them, while the single values keep what they had if
// their row is missing.
void RunFileReader::ReadDetails(StoredModel& m, bool outputs)
{
    {
        auto s = m_db->Prepare("SELECT Size FROM ModelSizes WHERE ModelId = ? ORDER BY Gene");
        s.Bind(1, m.Id);
        m.Sizes.clear();
        while (s.Step())
            m.Sizes.push_back(static_cast<long>(s.GetInt64(0)));
    }
    {
        // The order by gene and then index gives the gene-after-gene layout that Constants
        // promises.
        auto s = m_db->Prepare("SELECT [value] FROM ModelRndConsts WHERE ModelId = ? ORDER BY [gene], [index]");
        s.Bind(1, m.Id);
        m.Constants.clear();
        while (s.Step())
            m.Constants.push_back(s.GetDouble(0));
    }
    // Cleared even when the outputs are not wanted, so that the model does not keep old ones.
    m.Results.clear();
    if (outputs) {
        // The query takes no record number along, so the order of the outputs rests on the order
        // in which their rows were numbered.
        auto s = m_db->Prepare("SELECT Value FROM ModelResults WHERE ModelId = ? ORDER BY rowid");
        s.Bind(1, m.Id);
        m.Results.clear();
        while (s.Step())
            m.Results.push_back(s.GetDouble(0));
    }
    {
        auto s = m_db->Prepare("SELECT RunIndex, TrainCorreCoeff, TestCorreCoeff FROM ModelsExt WHERE ModelId = ? "
                               "ORDER BY Id DESC LIMIT 1");
        s.Bind(1, m.Id);
        if (s.Step()) {
            // The fallbacks repeat the defaults of StoredModelFields, so a NULL column reads the
            // same as a missing row in a newly made model.
            m.RunIndex = NullableLong(s, 0, 0);
            m.TrainCorreCoeff = NullableDouble(s, 1, -10);
            m.TestCorreCoeff = NullableDouble(s, 2, -10);
        }
    }
    {
        // The last row wins where an upgrade left duplicates.
        auto s = m_db->Prepare(
            "SELECT RoundingThreshold, Slope, Intercept, TrainTP, TrainTN, TrainFP, TrainFN, TestTP, TestTN, TestFP, "
            "TestFN, TrainSetTargetMaxValue, TrainSetTargetMinValue, TrainSetTargetNoOfMaxVals, TrainAverage, "
            "TrainStdev, TrainMin, TrainMax, TrainWorkStats, TestWorkStats, TrainCalcErrors, TestCalcErrors "
            "FROM ModelsExt5 WHERE ModelId = ? ORDER BY Id DESC LIMIT 1");
        s.Bind(1, m.Id);
        if (s.Step()) {
            m.RoundingThreshold = NullableDouble(s, 0, -999999);
            m.Slope = NullableDouble(s, 1, 0);
            m.Intercept = NullableDouble(s, 2, 0);
            m.TrainTP = NullableLong(s, 3, 0);
            m.TrainTN = NullableLong(s, 4, 0);
            m.TrainFP = NullableLong(s, 5, 0);
            m.TrainFN = NullableLong(s, 6, 0);
            m.TestTP = NullableLong(s, 7, 0);
            m.TestTN = NullableLong(s, 8, 0);
            m.TestFP = NullableLong(s, 9, 0);
            m.TestFN = NullableLong(s, 10, 0);
            m.TargetMax = NullableDouble(s, 11, 0);
            m.TargetMin = NullableDouble(s, 12, 0);
            m.TargetNoOfMaxVals = NullableLong(s, 13, 0);
            m.TrainAverage = NullableDouble(s, 14, 0);
            m.TrainStdev = NullableDouble(s, 15, 0);
            m.TrainMin = NullableDouble(s, 16, 0);
            m.TrainMax = NullableDouble(s, 17, 0);
            m.TrainWorkStats = NullableDouble(s, 18, 0);
            m.TestWorkStats = NullableDouble(s, 19, 0);
            m.TrainCalcErrors = NullableLong(s, 20, 0);
            m.TestCalcErrors = NullableLong(s, 21, 0);
        }
    }
    {
        auto s = m_db->Prepare("SELECT ColumnIndex, Importance, Type FROM ModelsVarImp WHERE ModelId = ? ORDER BY Id");
        s.Bind(1, m.Id);
        m.Importances.clear();
        while (s.Step())
            m.Importances.push_back({static_cast<int>(s.GetInt64(0)), s.GetDouble(1), static_cast<int>(s.GetInt64(2))});
    }
}

// A missing key and a value that is no whole number in the range of long both give kMissingLong,
// so the caller cannot tell the two apart.
long GetParamLong(const std::map<std::string, ParamValue>& params, const std::string& key)
{
    const auto it = params.find(key);
    return it == params.end() ? kMissingLong : it->second.AsLong(kMissingLong);
}

double GetParamDouble(const std::map<std::string, ParamValue>& params, const std::string& key, double fallback)
{
    const auto it = params.find(key);
    return it == params.end() ? fallback : it->second.AsDouble(fallback);
}

// The fallback is for a missing key alone: a parameter stored with an empty text returns that
// empty text.
std::string GetParamText(const std::map<std::string, ParamValue>& params, const std::string& key,
                         const std::string& fallback)
{
    const auto it = params.find(key);
    return it == params.end() ? fallback : it->second.AsText();
}

// Reads whole numbers parted by commas or spaces: "12,-3, 7" gives 12, -3 and 7, and an empty text
// gives an empty list. A number too large for an int raises the same error as a stray letter.
std::vector<int> ParseChromosome(const std::string& text)
{
    std::vector<int> codes;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // A run of separators counts as one, so "1,,2" gives two codes.
        while (p < end && (*p == ' ' || *p == ','))
            ++p;
        // Reached when the text ends in separators, which is allowed.
        if (p == end)
            break;
        int value = 0;
        const auto result = std::from_chars(p, end, value);
        if (result.ec != std::errc())
            throw MrvnError(13, kSource, "The chromosome text is damaged: " + text.substr(0, 80));
        codes.push_back(value);
        p = result.ptr;
        // Without this check "1-2" would pass as the two codes 1 and -2.
        if (p < end && *p != ',' && *p != ' ')
            throw MrvnError(13, kSource, "The chromosome text is damaged: " + text.substr(0, 80));
    }
    return codes;
}

// Writes the codes with commas and no spaces, a form that ParseChromosome reads back to the same
// list.
std::string FormatChromosome(const std::vector<int>& codes)
{
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i)
            text += ',';
        text += std::to_string(codes[i]);
    }
    return text;
}

} // namespace runfile
