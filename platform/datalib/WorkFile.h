#pragma once

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "platform/datalib/DataLib.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Helpers that the data-preparation operations share: the data tables of a
// run's working file, read and changed by record id. Only the fixed table
// names below and "d" column names are ever pasted into SQL.
namespace datalib::workfile {

// The two data sets and their Backup twins (the un-normalised copies).
inline constexpr const char* kTraining = "TrainingSet";
inline constexpr const char* kValidation = "TestingSet";
inline constexpr const char* kTrainingBackup = "TrainingSetBackup";
inline constexpr const char* kValidationBackup = "TestingSetBackup";

// The response of one record.
struct Record {
    std::int64_t Id = 0;
    double Response = 0.0;
};

// Settings of a connection that replaces large tables of a run's working
// copy: temporary data in memory, freed pages not overwritten one by one, no
// waiting for the disk, the file read through a memory map.
void TuneForBulkWork(runfile::SqliteDb& db);
// Reading the file through a memory map of up to kMapBytes (SQLite keeps
// writing through the file itself): no system call and no copy for each page
// read, which makes scanning and dropping large tables much cheaper.
inline constexpr std::int64_t kMapBytes = std::int64_t{1} << 31;
void MapForReading(runfile::SqliteDb& db);

// What a piece of work leaves behind, let go of on a thread of its own, so
// that the work ends as soon as the run file is as it is to stay: closing a
// connection that mapped a large file, and removing large scratch files just
// written, take the system a while (tens of milliseconds for a run of a
// million records). Neither changes the run file: a connection is handed over
// only once no transaction of it is open, when it holds no lock of the file
// and never writes to it again. (The drop of the tables a work replaced is
// done on the same thread: FinishReplacing.) Whatever was handed over is done
// before the process ends.
//
// Closes `db` later when no transaction of it is open, else at once (SQLite
// then rolls the transaction back here).
void CloseLater(std::unique_ptr<runfile::SqliteDb> db);
// Removes the files, then the folder, later.
void RemoveLater(std::vector<std::string> files, std::string folder);
// Waits until everything handed over so far is done.
void SettleLeftovers();
// A connection of a piece of work, closed later (CloseLater) when the object
// goes: whatever uses the connection is declared after it, and so goes
// before.
class LaterClosed {
public:
    LaterClosed(const std::string& path, runfile::SqliteDb::Mode mode)
        : m_db(std::make_unique<runfile::SqliteDb>(path, mode))
    {}
    ~LaterClosed() { CloseLater(std::move(m_db)); }
    LaterClosed(const LaterClosed&) = delete;
    LaterClosed& operator=(const LaterClosed&) = delete;

    runfile::SqliteDb& Db() { return *m_db; }

private:
    std::unique_ptr<runfile::SqliteDb> m_db;
};

// Number of "d" columns of a table; 0 when it does not exist.
int DataColumns(runfile::SqliteDb& db, const char* table);
// Rows of a table; 0 when it does not exist.
std::int64_t RowCount(runfile::SqliteDb& db, const char* table);
// "d0, d1, ..., dn" for `columns` columns.
std::string ColumnList(int columns);
// Thrown when the go-on question of an operation was answered no between
// two of its statements (one under way fails as SQLite tells, MrvnError).
struct Stopped {};

// Runs `work` (long(runfile::WorkStop&)) with a stop asking `goOn`; work
// that a no ended (Stopped, or a statement it interrupted: MrvnError)
// answers kFailed. Other errors go on.
template <class Work>
long RunStoppable(const ContinueCallback& goOn, const Work& work)
{
    runfile::WorkStop stop(goOn);
    try {
        return work(stop);
    } catch (const Stopped&) {
        return kFailed;
    } catch (const MrvnError&) {
        if (stop.WasStopped())
            return kFailed;
        throw;
    }
}

// Record ids and responses of a table in record order (empty when absent).
// With `stop`, a no to its question ends the reading (Stopped, or the
// statement interrupted when `db` asks it from inside SQLite).
// `rowsRead` (may be empty) hears of the records read as the reading goes
// (those read since it last heard), on the calling thread.
std::vector<Record> ReadResponses(runfile::SqliteDb& db, const char* table, int responseColumn,
                                  runfile::WorkStop* stop = nullptr,
                                  const std::function<void(std::int64_t)>& rowsRead = {});
// Creates a data table like the training set's (row as key, or as a plain
// column for a Backup twin) unless it exists.
void EnsureTable(runfile::SqliteDb& db, const char* table, int columns, bool backup);
// Replacing a data table with the rows that `select` gives (its columns d0 ..
// d(columns - 1) and row, in record order): BuildFresh writes them into a new
// table, TakeFresh then sets the old one aside (SetAside) and gives the new
// table its name. This is much faster than changing most rows in place.
// `backup` gives the Backup twins' layout.
// `conflict` says what a record id that comes twice does: Refuse fails the
// statement, KeepLast keeps the record that comes last.
enum class Conflict {
    Refuse,
    KeepLast
};
void BuildFresh(runfile::SqliteDb& db, const char* table, int columns, bool backup, const std::string& select,
                Conflict conflict = Conflict::Refuse);
void TakeFresh(runfile::SqliteDb& db, const char* table);
// The name of the new table BuildFresh writes for `table` (unquoted).
std::string FreshName(const char* table);

// Replaced tables are not dropped in the transaction that replaces them:
// dropping a large table is one long step of SQLite's that no question can
// break, and a stop would wait for it. SetAside renames `table` (of "main";
// nothing when it does not exist) among the tables replaced
// (runfile::kReplacedPrefix), which no reader knows; views and triggers
// that name it then name whatever takes its name. Once the transaction is
// committed, FinishReplacing drops them.
void SetAside(runfile::SqliteDb& db, const char* table);
// Drops the tables set aside in the file of `db` (no transaction of it open),
// through a connection of its own. In a file of up to kDropHereUpTo bytes
// that takes a few milliseconds and is done here, asking nothing. In a larger
// one it is done on the thread that lets go of what work leaves behind while
// this one waits, asking the question of `stop` every few milliseconds: a no
// ends the wait at once (the work is committed; the drop goes on, and
// meanwhile the file holds the tables set aside beside the new ones).
void FinishReplacing(runfile::SqliteDb& db, runfile::WorkStop& stop);
inline constexpr std::uintmax_t kDropHereUpTo = std::uintmax_t{16} << 20;
// Waits until the tables handed to FinishReplacing so far are dropped (or
// failed to be: the next drop, or the opening of the run, takes them away).
// Whatever writes the file after a work that ended early waits for this
// first: the drop holds the file's write lock while it runs.
void SettleReplacing();
// Sets a run parameter "section#name" to a whole number, keeping the type
// it is stored with (Long when it is new).
void WriteLongParameter(runfile::SqliteDb& db, const char* key, long value);

// Reading a large table in parts at once. The record ids from `low` to
// `high` are cut into kReadParts ranges (fixed in number, so that what is
// computed from the parts does not depend on the machine), each read on a
// thread of its own by a read-only connection of its own.
inline constexpr int kReadParts = 4;
// Fewer records than this are not worth reading in parts.
inline constexpr std::int64_t kPartsFrom = 100000;
// The file of `db` when other connections read there what `db` itself would
// read: a file on disk, not changed in the transaction `db` has open.
// Empty when not.
std::string SharedReadPath(runfile::SqliteDb& db);
// Whether a table's records are keyed by their id ("row" is the rowid);
// false when it does not exist.
bool KeyedById(runfile::SqliteDb& db, const std::string& table);
// The smallest and largest id of a table whose records are keyed by them
// (each found at one end of the table); false when it is not so keyed or empty.
bool KeyRange(runfile::SqliteDb& db, const std::string& table, std::int64_t& low, std::int64_t& high);
// One part: its connection, its first and last id, its number, and a flag
// set when the parts are to end early (the part then just returns).
using ReadPart = std::function<void(runfile::SqliteDb&, std::int64_t, std::int64_t, int, const std::atomic<bool>&)>;
// Reads the parts; `wait` is called every few milliseconds meanwhile, on the
// calling thread, and may throw: the parts are then ended and it is thrown on.
// False when a part failed (its connection or a statement threw).
bool ReadInParts(const std::string& path, std::int64_t low, std::int64_t high, const ReadPart& read,
                 const std::function<void()>& wait);

// Building new tables of a large run in parts at once. The record ids are
// cut into ranges; each range of every new table is written by a connection
// of its own, on a thread of its own, into a scratch file of its own in the
// temporary folder (no journal, no syncing: it is thrown away). The run
// file's connection then copies the parts into its new tables in record
// order, which SQLite does record by record without decoding them
// ("INSERT INTO a SELECT * FROM b" between tables of the same layout): of the
// work of writing the new tables, only that is left to the one writer of the
// run file. The parts read the run file as it was last committed, so nothing
// they read may have changed in the transaction open meanwhile. The scratch
// files go when the object does; declare it before the run file's
// transaction, so that it goes after that.
class ScratchParts {
public:
    // Schema name under which a part's connection sees the run file.
    static constexpr const char* kSource = "prep_source";
    // Parts to cut the records in: one for each core, at least 2 and at most
    // 8 (SQLite attaches only so many files at once).
    static std::size_t Count();

    // With `stop`, the parts' connections ask its question from inside
    // SQLite and a no ends Build early (false), as does the visit of the
    // run file's pages.
    explicit ScratchParts(runfile::SqliteDb& db, runfile::WorkStop* stop = nullptr) : m_db(db), m_stop(stop) {}
    ~ScratchParts();
    ScratchParts(const ScratchParts&) = delete;
    ScratchParts& operator=(const ScratchParts&) = delete;

    // Writes one range of a part into the tables of `part` (made beforehand,
    // in the layout of the new tables: `columns` "d" columns keyed by row):
    // the records with ids from `first` to `last`, in record order. The
    // ranges of a part come in order, inside one transaction of `part`; may
    // throw.
    using WritePart = std::function<void(runfile::SqliteDb& part, std::int64_t first, std::int64_t last)>;
    // Names `parts` scratch files and attaches them (empty) to the run
    // file's connection, which SQLite allows only outside a transaction; false
    // when it cannot. Until Build, a transaction of that connection must not
    // read them (as a statement naming no schema may: a look-up of a table
    // in every schema), else it keeps them locked and the parts fail.
    bool Attach(std::size_t parts);
    // The files attached.
    std::size_t Parts() const { return m_attached.size(); }
    // Builds the parts into the files attached, reading the run file at
    // `path`; `firsts` holds the first id of each range but the first (at
    // least as many ranges as files; ranges without records are fine).
    // Consecutive ranges go to each file, about as many to each, each
    // written by a call of `write`; cut the records into several ranges for
    // each file (kRangesPerPart) to hear of the writing as it goes. Meanwhile
    // the run file's connection goes once through every page of the tables
    // `visit` names (those it drops afterwards: dropping a table visits each
    // of them). `written` (may be empty) hears on the calling thread the
    // share of the ranges written so far, rising, as they are. False when a
    // part could not be built: the caller then builds the tables itself.
    bool Build(const std::string& path, const std::vector<std::string>& tables, int columns,
               const std::vector<std::int64_t>& firsts, const WritePart& write, const std::vector<std::string>& visit,
               const std::function<void(double)>& written = {});
    // Ranges to cut each file's records in, so that their writing is heard
    // of as it goes.
    static constexpr std::size_t kRangesPerPart = 16;
    // Appends the records of `table` of every part, in order, to `target` of
    // the run file (of the same layout); inside the run file's transaction.
    // `copied` (may be empty) hears the share of the parts copied after each.
    void CopyInto(const std::string& table, const std::string& target,
                  const std::function<void(double)>& copied = {});

private:
    runfile::SqliteDb& m_db;
    runfile::WorkStop* m_stop;
    std::string m_folder;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_attached;
};

// Follows an operation's steps: reports progress and asks whether to go on.
class Steps {
public:
    Steps(const ProgressCallback& progress, const ContinueCallback& goOn, int count)
        : m_progress(progress)
        , m_goOn(goOn)
        , m_count(count > 0 ? count : 1)
    {}
    // Reports one more step done; false when the caller asked to stop.
    bool Next();
    // Reports the work done, without asking: it is committed.
    void Finish();

private:
    const ProgressCallback& m_progress;
    const ContinueCallback& m_goOn;
    int m_count;
    int m_done = 0;
};

} // namespace datalib::workfile
