/*
 * Removes records from a run's training and validation tables inside one transaction, brings the
 * missing-value counts up to date and, on request, normalises what is left. The public entry point
 * opens the connection and hands it to DeleteIn, whose early returns all leave before the commit,
 * so the changes made so far are rolled back. The missing values have to be read before the first
 * write, because reading in parts uses other connections, which cannot see uncommitted work. The
 * counts are written only after the deletion, over the records that remain.
 */
#include "platform/datalib/Records.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/MissingCounts.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/WorkFile.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace datalib {
namespace {

using namespace workfile;

// Whether the training response keeps two different values at least.
bool ResponseVaries(runfile::SqliteDb& db, int columns)
{
    // The response is the last data column, hence columns - 1.
    const std::string y = runfile::QuoteIdentifier(runfile::DataColumnName(columns - 1));
    const std::string table = runfile::QuoteIdentifier(kTraining);
    // A comparison with NULL is never true, so missing responses are passed over, and an empty or
    // all-NULL column yields 0. Responses 3, NULL, 3 give 0; 3, NULL, 5 give 1.
    auto s = db.Prepare("SELECT EXISTS (SELECT 1 FROM " + table + " WHERE " + y + " <> (SELECT " + y + " FROM " + table
                        + " WHERE " + y + " IS NOT NULL LIMIT 1))");
    return s.Step() && s.GetInt64(0) != 0;
}

long DeleteIn(runfile::SqliteDb& db, const std::set<long>& ids, long type, bool includeResponse, double newMin,
              double newMax, std::int64_t& deleted, const ProgressCallback& progress, const ContinueCallback& goOn)
{
    const int columns = DataColumns(db, kTraining);
    if (columns < 1)
        return kFailed;
    const bool normalise = type != normalization::kNone;
    // The missing values of the original records are read first (in parts
    // at once, before anything is written), then the deletion and the
    // normalisation (when one follows) share the work; the counts follow
    // the records left.
    const bool recount = !runfile::MissingCountColumns(db).empty();
    // With both a recount and a normalisation, reading takes 0 to 0.2 of the progress, deleting
    // 0.2 to 0.5 and normalising 0.5 to 1.
    const double readShare = recount ? 0.2 : 0.0;
    const double deletionShare = normalise ? 0.5 : 1.0;
    runfile::SqliteTransaction transaction(db);
    runfile::MissingCells cells;
    if (recount && !ReadMissingValues(db, cells, progress, goOn, 0.0, readShare))
        return kFailed;
    const double steps = static_cast<double>(ids.size()) * 2;
    double step = 0;
    PhaseTeller teller;
    teller.Begin(phase::kTransforming, columns, readShare, deletionShare);
    const ProgressCallback told = teller.Following(progress);
    std::int64_t count = 0;
    for (const char* table : {kTraining, kValidation}) {
        if (!db.TableExists(table)) {
            // Only the validation set can be absent here: without a training table the column
            // count is 0 and the function has already returned.
            step += static_cast<double>(ids.size());
            continue;
        }
        auto s = db.Prepare(std::string("DELETE FROM ") + runfile::QuoteIdentifier(table) + " WHERE row = ?");
        for (const long id : ids) {
            if (goOn && !goOn())
                return kFailed;
            s.Reset();
            s.Bind(1, static_cast<std::int64_t>(id)).Run();
            count += db.Changes();
            // Each id counts once per table. With 10 ids, a recount and a normalisation, the tenth
            // step of 20 tells 0.2 + 0.3 * 10 / 20 = 0.35.
            told(readShare + (deletionShare - readShare) * ++step / steps);
        }
    }
    if (count == 0)
        return kFailed;
    // Asked after the deletion on the same connection, so it sees just the records left.
    if (!ResponseVaries(db, columns))
        return kConstantResponse;
    if (goOn && !goOn())
        return kFailed;
    if (recount)
        runfile::WriteMissingCounts(db, cells);
    if (normalise) {
        // Maps the normalisation's own 0 to 1 onto the rest of the range: from 0.5, its half-way
        // point is told as 0.75.
        const ProgressCallback normalisation = [&](double share) {
            if (progress)
                progress(deletionShare + (1.0 - deletionShare) * share);
        };
        if (NormalizeDataSets(normalisation, goOn, db, type, includeResponse, newMin, newMax) != kSuccess)
            return kFailed;
    }
    // Last chance to stop; after the commit the deletion stands.
    if (goOn && !goOn())
        return kFailed;
    transaction.Commit();
    deleted = count;
    return kSuccess;
}

} // namespace

bool ReadMissingValues(runfile::SqliteDb& db, runfile::MissingCells& cells, const ProgressCallback& progress,
                       const ContinueCallback& goOn, double from, double to)
{
    cells = runfile::MissingCellsToRead(db, runfile::MissingCountColumns(db));
    PhaseTeller teller;
    teller.Begin(phase::kMissingCounts, static_cast<long>(cells.Columns.size()), from, to);
    const ProgressCallback told = teller.Following(progress);
    const auto tell = [&](double share) { told(from + (to - from) * share); };
    const std::int64_t records = cells.Last - cells.First + 1;
    // An empty path, as for a connection that has already written in its transaction, leads to the
    // single read at the end.
    const std::string path = records >= kPartsFrom ? SharedReadPath(db) : std::string();
    if (!path.empty()) {
        std::vector<runfile::MissingCells> parts(kReadParts);
        for (runfile::MissingCells& part : parts)
            part.Columns = cells.Columns;
        std::atomic<std::int64_t> done{0};
        // Each thread fills only its own element of parts, so no lock is needed; the shared count
        // is atomic.
        const auto read = [&](runfile::SqliteDb& part, std::int64_t first, std::int64_t last, int k,
                              const std::atomic<bool>& stop) {
            constexpr std::int64_t kStretch = std::int64_t{1} << 15;
            // Ids 1 to 40000 are read as 1 to 32768, then 32769 to 40000; a stop is noticed
            // between stretches.
            for (std::int64_t at = first; at <= last && !stop.load(); at += kStretch) {
                const std::int64_t end = std::min(last, at + kStretch - 1);
                runfile::ReadMissingCells(part, parts[static_cast<std::size_t>(k)], at, end);
                done += end - at + 1;
            }
        };
        try {
            // The last argument runs on the calling thread; when it throws, ReadInParts joins its
            // threads before passing the exception on.
            if (ReadInParts(path, cells.First, cells.Last, read, [&] {
                    tell(static_cast<double>(done.load()) / static_cast<double>(records));
                    if (goOn && !goOn())
                        throw Stopped{};
                })) {
                // Parts cover ascending id ranges, so appending them in order keeps the ranges in
                // sequence.
                for (const runfile::MissingCells& part : parts) {
                    cells.Rows.insert(cells.Rows.end(), part.Rows.begin(), part.Rows.end());
                    cells.Missing.insert(cells.Missing.end(), part.Missing.begin(), part.Missing.end());
                }
                tell(1.0);
                return !(goOn && !goOn());
            }
        } catch (const Stopped&) {
            return false;
        }
        // A part could not be read: read here.
    }
    if (!runfile::ReadAllMissingCells(db, cells, tell, goOn))
        return false;
    tell(1.0);
    return true;
}

bool RecountMissingValues(runfile::SqliteDb& db, const ProgressCallback& progress, const ContinueCallback& goOn,
                          double from, double to)
{
    runfile::MissingCells cells;
    if (!ReadMissingValues(db, cells, progress, goOn, from, to))
        return false;
    runfile::WriteMissingCounts(db, cells);
    return true;
}

long DeleteRecordsEx(const std::string& path, const std::vector<long>& recordIds, long normalizationType,
                     bool includeResponse, double newMin, double newMax, std::int64_t& deleted,
                     const ProgressCallback& progress, const ContinueCallback& goOn)
{
    deleted = 0;
    // The set drops repeated ids: 7, 7, 3 becomes 3, 7, which keeps the step total right.
    const std::set<long> ids(recordIds.begin(), recordIds.end());
    if (ids.empty())
        return kFailed;
    // Waits for table drops still pending from earlier work before this connection opens.
    SettleReplacing();
    try {
        return RunStoppable(goOn, [&](runfile::WorkStop& stop) {
            LaterClosed connection(path, runfile::SqliteDb::Mode::ReadWrite);
            runfile::SqliteDb& db = connection.Db();
            const runfile::StatementInterrupt interrupt(db, stop);
            TuneForBulkWork(db);
            const long result = DeleteIn(db, ids, normalizationType, includeResponse, newMin, newMax, deleted,
                                         progress, stop.GoOn());
            // DeleteIn's transaction has ended by now, which FinishReplacing needs: it returns at
            // once inside one.
            if (result == kSuccess)
                FinishReplacing(db, stop);
            return result;
        });
    } catch (const MrvnError&) {
        return kFailed;
    }
}

} // namespace datalib
