#include "platform/datalib/Partition.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/datalib/WorkFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <sqlite3.h>

namespace datalib {
namespace {

using namespace workfile;

// Where each record goes, by record id. SQL asks for it through a function
// of the connection (a look-up in memory, much cheaper than one in a table):
// prep_moving(row, 0) is 1 when the record goes to the validation set,
// prep_moving(row, 1) when it goes to the training set, else 0; NULL for a
// record without an id. Ids that lie close enough together are looked up in
// a table indexed by id, others in the sorted lists.
class Moves {
public:
    Moves(std::vector<std::int64_t> toValidation, std::vector<std::int64_t> toTraining)
        : m_toValidation(std::move(toValidation))
        , m_toTraining(std::move(toTraining))
    {
        std::sort(m_toValidation.begin(), m_toValidation.end());
        std::sort(m_toTraining.begin(), m_toTraining.end());
        if (m_toValidation.empty() && m_toTraining.empty())
            return;
        std::int64_t low = std::numeric_limits<std::int64_t>::max();
        std::int64_t high = std::numeric_limits<std::int64_t>::min();
        for (const auto* ids : {&m_toValidation, &m_toTraining}) {
            if (!ids->empty()) {
                low = std::min(low, ids->front());
                high = std::max(high, ids->back());
            }
        }
        const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
        const std::uint64_t moving = m_toValidation.size() + m_toTraining.size();
        if (span > kDenseSpan && span > 4 * moving)
            return; // the table would take more room than the lists
        m_low = low;
        m_where.assign(span, 0);
        for (const std::int64_t id : m_toValidation)
            m_where[static_cast<std::size_t>(id - low)] |= kToValidation;
        for (const std::int64_t id : m_toTraining)
            m_where[static_cast<std::size_t>(id - low)] |= kToTraining;
    }

    // True when the record `id` goes to the validation set (`toTraining`
    // false) or to the training set (`toTraining` true).
    bool Goes(std::int64_t id, bool toTraining) const
    {
        if (!m_where.empty()) {
            if (id < m_low || static_cast<std::uint64_t>(id - m_low) >= m_where.size())
                return false;
            return (m_where[static_cast<std::size_t>(id - m_low)] & (toTraining ? kToTraining : kToValidation)) != 0;
        }
        const auto& ids = toTraining ? m_toTraining : m_toValidation;
        return std::binary_search(ids.begin(), ids.end(), id);
    }

private:
    // Spans of ids up to this many get the table whatever the number moving.
    static constexpr std::uint64_t kDenseSpan = std::uint64_t{1} << 24;
    static constexpr std::uint8_t kToValidation = 1;
    static constexpr std::uint8_t kToTraining = 2;
    std::vector<std::int64_t> m_toValidation;
    std::vector<std::int64_t> m_toTraining;
    std::int64_t m_low = 0;
    std::vector<std::uint8_t> m_where;
};

constexpr const char* kMovingFunction = "prep_moving";

void IsMoving(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) != SQLITE_INTEGER) {
        sqlite3_result_null(context);
        return;
    }
    const auto& moves = *static_cast<const Moves*>(sqlite3_user_data(context));
    sqlite3_result_int(context, moves.Goes(sqlite3_value_int64(values[0]), sqlite3_value_int(values[1]) != 0) ? 1 : 0);
}

// Registers the function for the life of the object.
class MovingFunction {
public:
    MovingFunction(runfile::SqliteDb& db, const Moves& moves) : m_db(db)
    {
        if (sqlite3_create_function_v2(m_db.Handle(), kMovingFunction, 2, SQLITE_UTF8, const_cast<Moves*>(&moves),
                                       &IsMoving, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw MrvnError(kFailed, "datalib", "The records could not be regrouped.");
    }
    ~MovingFunction()
    {
        sqlite3_create_function_v2(m_db.Handle(), kMovingFunction, 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
    }
    MovingFunction(const MovingFunction&) = delete;
    MovingFunction& operator=(const MovingFunction&) = delete;

private:
    runfile::SqliteDb& m_db;
};

// One table a partition builds anew: `table` from the records that stay in
// it and those that come from `other` (`toValidation`: the table is the
// validation set or its twin).
//
// A Backup twin is written keyed by record id like its data table, so that
// normalising again reads it as it is; a record id it holds twice (which
// only a twin of the older, unkeyed layout can) is kept once. A record
// without an id passes neither test below and is left out.
struct NewTable {
    const char* Table;
    const char* Other;
    bool ToValidation;
    bool Backup;
    bool HasTable; // whether each exists
    bool HasOther;
};

// The records of the new table in record order, from the tables of
// `schema` (empty: the connection's own), those with ids from `first` to
// `last` only when `range` is set.
std::string RegroupSelect(const NewTable& t, int columns, const std::string& schema, bool range = false,
                          std::int64_t first = 0, std::int64_t last = 0)
{
    const std::string list = ColumnList(columns) + ", row";
    const std::string leaving = std::string(kMovingFunction) + (t.ToValidation ? "(row, 1)" : "(row, 0)");
    const std::string coming = std::string(kMovingFunction) + (t.ToValidation ? "(row, 0)" : "(row, 1)");
    const std::string within =
        range ? " AND row BETWEEN " + std::to_string(first) + " AND " + std::to_string(last) : std::string();
    std::string select;
    if (t.HasTable)
        select =
            "SELECT " + list + " FROM " + schema + runfile::QuoteIdentifier(t.Table) + " WHERE NOT " + leaving + within;
    if (t.HasOther) {
        if (!select.empty())
            select += " UNION ALL ";
        select +=
            "SELECT " + list + " FROM " + schema + runfile::QuoteIdentifier(t.Other) + " WHERE " + coming + within;
    }
    return select.empty() ? select : select + " ORDER BY row";
}

// Builds the new table beside the old one (BuildFresh).
void Regroup(runfile::SqliteDb& db, const NewTable& t, int columns)
{
    BuildFresh(db, t.Table, columns, false, RegroupSelect(t, columns, {}),
               t.Backup ? Conflict::KeepLast : Conflict::Refuse);
}

// True when the table exists and holds a record.
bool HoldsRecords(runfile::SqliteDb& db, const char* table)
{
    if (!db.TableExists(table))
        return false;
    auto s = db.Prepare("SELECT EXISTS (SELECT 1 FROM " + runfile::QuoteIdentifier(table) + ")");
    return s.Step() && s.GetInt64(0) != 0;
}

void CopyTrainingLabels(runfile::SqliteDb& db)
{
    auto count = db.Prepare("SELECT COUNT(*) FROM DataSetLabels WHERE SetId = 2");
    if (count.Step() && count.GetInt64(0) > 0)
        return;
    db.Exec("INSERT INTO DataSetLabels (SetId, [column], label) SELECT 2, [column], label FROM DataSetLabels "
            "WHERE SetId = 1 ORDER BY Id");
}

long Round(double value) { return static_cast<long>(std::nearbyint(value)); }

long Bounded(long training, long total) { return std::clamp(training, std::min(2L, total), std::max(total, 0L)); }

} // namespace

namespace {

// Moves a uniform random choice of `count` of the entries of `order` to its
// front: the first `count` steps of a Fisher-Yates shuffle, which is all a
// choice needs. The question of `stop` is asked every 65,536 steps (a
// million steps take long enough on a loaded machine to keep a Stop
// waiting); false at a no.
bool ChooseFront(std::vector<std::size_t>& order, std::size_t count, std::mt19937_64& random,
                 runfile::WorkStop& stop)
{
    const std::size_t n = order.size();
    for (std::size_t k = 0; k < count && k + 1 < n; ++k) {
        if ((k & 0xFFFF) == 0xFFFF && stop.Stopped())
            return false;
        std::uniform_int_distribution<std::size_t> pick(k, n - 1);
        std::swap(order[k], order[pick(random)]);
    }
    return true;
}

// The share of the progress that reading the records' responses takes.
constexpr double kResponsesShare = 0.15;
// The steps of the writing that follows, which share the rest.
constexpr int kWritingSteps = 6;

// The partition itself; a no to the question of `stop` ends it as SQLite
// tells (MrvnError from the statement it interrupted) or as Stopped.
long Partition(const std::string& path, long training, long validation, long method, long seed,
               const ProgressCallback& progress, runfile::WorkStop& stop)
{
    LaterClosed connection(path, runfile::SqliteDb::Mode::ReadWrite);
    runfile::SqliteDb& db = connection.Db();
    // Declared after the connection and before the transaction: the
    // question is asked until the transaction was rolled back or committed.
    const runfile::StatementInterrupt interrupt(db, stop);
    const ContinueCallback goOn = stop.GoOn();
    TuneForBulkWork(db);
    const int columns = DataColumns(db, kTraining);
    if (columns < 1)
        return kFailed;
    const bool hadValidation = db.TableExists(kValidation);
    if (hadValidation && DataColumns(db, kValidation) != columns)
        return kFailed;
    const int y = columns - 1;

    // Every column of the records is written anew, the records' responses
    // read first: the reading takes the first stretch of the progress.
    PhaseTeller teller;
    teller.Begin(phase::kTransforming, columns);
    const ProgressCallback told = teller.Following(progress);
    std::int64_t expected = 0;
    for (const char* table : {kTraining, kValidation}) {
        std::int64_t low = 0, high = 0;
        if (KeyRange(db, table, low, high))
            expected += high - low + 1;
    }
    std::int64_t responsesRead = 0;
    const auto reading = [&](std::int64_t rows) {
        responsesRead += rows;
        if (expected > 0)
            work::Report(told, kResponsesShare * static_cast<double>(std::min(responsesRead, expected)),
                         static_cast<double>(expected));
    };

    // Every record, in record order.
    std::vector<Record> records = ReadResponses(db, kTraining, y, &stop, reading);
    const std::size_t trainingRecords = records.size();
    std::vector<char> wasTraining(records.size(), 1);
    for (const Record& r : ReadResponses(db, kValidation, y, &stop, reading)) {
        records.push_back(r);
        wasTraining.push_back(0);
    }
    if (stop.WasStopped())
        return kFailed;
    // Each table's records come in record order: one merge of the two puts
    // them all in it (a sort of a million records on a loaded machine would
    // keep a Stop waiting).
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(trainingRecords), order.end(),
                       [&](std::size_t a, std::size_t b) { return records[a].Id < records[b].Id; });
    if (stop.WasStopped())
        return kFailed;
    const long total = static_cast<long>(records.size());
    // The first id of each range but the first, for building the new tables
    // in parts, several ranges to each part: about as many records in each.
    std::vector<std::int64_t> firsts;
    const std::size_t parts = ScratchParts::Count();
    const std::size_t ranges = parts * ScratchParts::kRangesPerPart;
    for (std::size_t k = 1; k < ranges; ++k) {
        const std::size_t at = order.size() * k / ranges;
        if (at < order.size())
            firsts.push_back(records[order[at]].Id);
    }

    // Which records train.
    std::vector<char> trains(records.size(), 0);
    if (method == kOddsEvens) {
        for (std::size_t k = 0; k < order.size(); k += 2)
            trains[order[k]] = 1;
        training = (total + 1) / 2;
        validation = total - training;
        if (training < 2)
            return kFailed;
    } else {
        if (training < 2 || training > total || validation != total - training)
            return kFailed;
        if (method == kPartitions) {
            for (long k = 0; k < training; ++k)
                trains[order[static_cast<std::size_t>(k)]] = 1;
        } else {
            std::mt19937_64 random(seed != 0 ? static_cast<std::uint64_t>(seed) : std::random_device{}());
            // The smaller set is chosen; the other is what is left.
            const bool chooseTraining = training <= total - training;
            const auto chosen = static_cast<std::size_t>(chooseTraining ? training : total - training);
            if (!ChooseFront(order, chosen, random, stop))
                return kFailed;
            if (!chooseTraining)
                std::fill(trains.begin(), trains.end(), char{1});
            for (std::size_t k = 0; k < chosen; ++k)
                trains[order[k]] = chooseTraining ? 1 : 0;
        }
    }

    // The training response must keep two values.
    {
        bool first = true, two = false;
        double seen = 0.0;
        for (std::size_t i = 0; i < records.size() && !two; ++i) {
            if (!trains[i])
                continue;
            if (first) {
                seen = records[i].Response;
                first = false;
            } else if (records[i].Response != seen) {
                two = true;
            }
        }
        if (!two)
            return kConstantResponse;
    }

    std::vector<std::int64_t> toValidation, toTraining;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (wasTraining[i] && !trains[i])
            toValidation.push_back(records[i].Id);
        else if (!wasTraining[i] && trains[i])
            toTraining.push_back(records[i].Id);
    }
    const Moves moves(std::move(toValidation), std::move(toTraining));
    const bool inParts = records.size() >= static_cast<std::size_t>(kPartsFrom) && !SharedReadPath(db).empty();
    records.clear();
    records.shrink_to_fit();

    // The steps of the writing take the rest of the progress.
    const ProgressCallback writing = [&](double share) {
        if (told)
            told(kResponsesShare + (1.0 - kResponsesShare) * share);
    };
    Steps steps(writing, goOn, kWritingSteps);
    if (!steps.Next())
        return kFailed;
    const bool backups = HoldsRecords(db, kTrainingBackup) || HoldsRecords(db, kValidationBackup);
    std::vector<NewTable> tables;
    const auto plan = [&](const char* table, const char* other, bool toValidation, bool backup) {
        const NewTable t{table, other, toValidation, backup, db.TableExists(table), db.TableExists(other)};
        if (t.HasTable || t.HasOther)
            tables.push_back(t);
    };
    plan(kTraining, kValidation, false, false);
    if (validation > 0)
        plan(kValidation, kTraining, true, false);
    if (backups) {
        plan(kTrainingBackup, kValidationBackup, false, true);
        if (validation > 0)
            plan(kValidationBackup, kTrainingBackup, true, true);
    }
    // Declared before the transaction, so that the scratch files go after it.
    ScratchParts scratch(db, &stop);
    bool builtInParts = false;
    if (inParts) {
        std::vector<std::string> names;
        for (const NewTable& t : tables)
            names.push_back(t.Table);
        const auto write = [&](runfile::SqliteDb& part, std::int64_t first, std::int64_t last) {
            const MovingFunction moving(part, moves);
            for (const NewTable& t : tables) {
                part.Exec(std::string(t.Backup ? "INSERT OR REPLACE INTO main." : "INSERT INTO main.")
                          + runfile::QuoteIdentifier(t.Table) + " (" + ColumnList(columns) + ", row) "
                          + RegroupSelect(t, columns, std::string(ScratchParts::kSource) + ".", true, first, last));
            }
        };
        // The writing of the parts takes the stretch up to the next step,
        // in proportion to the records written.
        const auto partsWritten = [&](double share) { writing((1.0 + share) / kWritingSteps); };
        builtInParts = scratch.Attach(parts)
                       && scratch.Build(SharedReadPath(db), names, columns, firsts, write,
                                        {kTraining, kValidation, kTrainingBackup, kValidationBackup}, partsWritten);
    }
    runfile::SqliteTransaction transaction(db);
    const MovingFunction moving(db, moves);
    if (!steps.Next())
        return kFailed;
    if (validation > 0)
        CopyTrainingLabels(db);
    // Both new tables are built from the old ones before either is replaced.
    std::vector<const char*> built;
    for (const NewTable& t : tables) {
        if (builtInParts) {
            const std::string fresh = FreshName(t.Table);
            db.Exec("DROP TABLE IF EXISTS " + runfile::QuoteIdentifier(fresh));
            EnsureTable(db, fresh.c_str(), columns, false);
            // Each part copied moves the progress through this step's
            // stretch, each table a share of it as large as the others.
            const double before = static_cast<double>(built.size());
            scratch.CopyInto(t.Table, fresh, [&](double share) {
                writing((2.0 + (before + share) / static_cast<double>(tables.size())) / kWritingSteps);
            });
        } else {
            Regroup(db, t, columns);
        }
        built.push_back(t.Table);
    }
    if (!steps.Next())
        return kFailed;
    // The old tables are set aside, to be dropped once the new ones are
    // committed.
    for (const char* table : built)
        TakeFresh(db, table);
    if (validation == 0) {
        SetAside(db, kValidation);
        SetAside(db, kValidationBackup);
        runfile::writer::WriteLabels(db, runfile::DataTableSetId(runfile::DataTable::Testing), {});
    }
    WriteLongParameter(db, runfile::keys::kTrainSamples, training);
    WriteLongParameter(db, runfile::keys::kTestSamples, validation);
    if (!steps.Next())
        return kFailed;
    if (!steps.Next())
        return kFailed;
    transaction.Commit();
    steps.Finish();
    teller.Committed();
    FinishReplacing(db, stop);
    return kSuccess;
}

} // namespace

long PartitionDataSets(const std::string& path, long training, long validation, long method, long seed,
                       const ProgressCallback& progress, const ContinueCallback& goOn)
{
    if (method != kPartitions && method != kRandomShuffle && method != kOddsEvens)
        return kFailed;
    SettleReplacing();
    return RunStoppable(goOn, [&](runfile::WorkStop& stop) {
        return Partition(path, training, validation, method, seed, progress, stop);
    });
}

long CalculateDefaultPartitionSizeFF(long total, long variables, long& useMiniBatch, long& batchSize)
{
    useMiniBatch = 0;
    batchSize = 0;
    if (total <= 0)
        return 0;
    long training = Round(total * 0.7);
    if (total - training < 10)
        training = total;
    training = Bounded(training, total);
    if (training > kMiniBatchThreshold) {
        useMiniBatch = 1;
        batchSize = std::clamp(50 * (std::max(variables, 0L) + 1), 1000L, 10000L);
    }
    return training;
}

long CalculateDefaultPartitionSizeCL(long total, long variables, long minority, long& useMiniBatch, long& batchSize)
{
    long training = CalculateDefaultPartitionSizeFF(total, variables, useMiniBatch, batchSize);
    if (minority < 20 && total > 0) {
        training = total;
        useMiniBatch = training > kMiniBatchThreshold ? 1 : 0;
        batchSize = useMiniBatch ? std::clamp(50 * (std::max(variables, 0L) + 1), 1000L, 10000L) : 0;
    }
    return training;
}

} // namespace datalib
