#include "platform/datalib/Records.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/MissingCounts.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "platform/datalib/Normalize.h"
#include "platform/datalib/WorkFile.h"

#include <set>

namespace datalib {
namespace {

using namespace workfile;

// Whether the training response keeps two different values at least.
bool ResponseVaries(runfile::SqliteDb& db, int columns)
{
    const std::string y = runfile::QuoteIdentifier(runfile::DataColumnName(columns - 1));
    const std::string table = runfile::QuoteIdentifier(kTraining);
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
    // The deletion, the count of the missing values (when the file keeps
    // any) and the normalisation (when one follows) share the work.
    const bool recount = !runfile::MissingCountColumns(db).empty();
    const double deletionShare = normalise ? (recount ? 0.4 : 0.5) : (recount ? 0.8 : 1.0);
    const double countedShare = normalise ? 0.5 : 1.0;
    const double steps = static_cast<double>(ids.size()) * 2;
    double step = 0;
    PhaseTeller teller;
    teller.Begin(phase::kTransforming, columns, 0.0, deletionShare);
    const ProgressCallback told = teller.Following(progress);
    runfile::SqliteTransaction transaction(db);
    std::int64_t count = 0;
    for (const char* table : {kTraining, kValidation}) {
        if (!db.TableExists(table)) {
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
            told(deletionShare * ++step / steps);
        }
    }
    if (count == 0)
        return kFailed;
    if (!ResponseVaries(db, columns))
        return kConstantResponse;
    if (goOn && !goOn())
        return kFailed;
    if (recount && !RecountMissingValues(db, progress, goOn, deletionShare, countedShare))
        return kFailed;
    if (normalise) {
        const ProgressCallback normalisation = [&](double share) {
            if (progress)
                progress(countedShare + (1.0 - countedShare) * share);
        };
        if (NormalizeDataSets(normalisation, goOn, db, type, includeResponse, newMin, newMax) != kSuccess)
            return kFailed;
    }
    if (goOn && !goOn())
        return kFailed;
    transaction.Commit();
    deleted = count;
    return kSuccess;
}

} // namespace

bool RecountMissingValues(runfile::SqliteDb& db, const ProgressCallback& progress, const ContinueCallback& goOn,
                          double from, double to)
{
    const std::vector<int> columns = runfile::MissingCountColumns(db);
    PhaseTeller teller;
    teller.Begin(phase::kMissingCounts, static_cast<long>(columns.size()), from, to);
    const ProgressCallback told = teller.Following(progress);
    return runfile::RecountMissing(
        db, columns, [&](double share) { told(from + (to - from) * share); }, goOn);
}

long DeleteRecordsEx(const std::string& path, const std::vector<long>& recordIds, long normalizationType,
                     bool includeResponse, double newMin, double newMax, std::int64_t& deleted,
                     const ProgressCallback& progress, const ContinueCallback& goOn)
{
    deleted = 0;
    const std::set<long> ids(recordIds.begin(), recordIds.end());
    if (ids.empty())
        return kFailed;
    SettleReplacing();
    try {
        return RunStoppable(goOn, [&](runfile::WorkStop& stop) {
            LaterClosed connection(path, runfile::SqliteDb::Mode::ReadWrite);
            runfile::SqliteDb& db = connection.Db();
            const runfile::StatementInterrupt interrupt(db, stop);
            TuneForBulkWork(db);
            const long result = DeleteIn(db, ids, normalizationType, includeResponse, newMin, newMax, deleted,
                                         progress, stop.GoOn());
            if (result == kSuccess)
                FinishReplacing(db, stop);
            return result;
        });
    } catch (const MrvnError&) {
        return kFailed;
    }
}

} // namespace datalib
