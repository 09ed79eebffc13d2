#include "platform/datalib/Partition.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunParameterKeys.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/datalib/WorkFile.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>

namespace datalib {
namespace {

using namespace workfile;

// The ids of the records that move from one table to the other, in a
// temporary table of the connection (never in the file).
void FillMoveTable(runfile::SqliteDb& db, const char* name, const std::vector<std::int64_t>& ids)
{
    db.Exec(std::string("DROP TABLE IF EXISTS temp.") + name);
    db.Exec(std::string("CREATE TEMP TABLE ") + name + " (row INTEGER PRIMARY KEY)");
    auto insert = db.Prepare(std::string("INSERT INTO temp.") + name + " (row) VALUES (?)");
    for (const auto id : ids) {
        insert.Reset();
        insert.Bind(1, id).Run();
    }
}

// Builds the new `table` from the records that stay in it and those that
// come from `other`: the records listed in temp.`leaving` go, those listed in
// temp.`coming` come. False when there is nothing to build from.
//
// A Backup twin is written keyed by record id like its data table, so that
// normalising again reads it as it is; a record id it holds twice (which
// only a twin of the older, unkeyed layout can) is kept once. (A record
// without an id passes neither test below and is left out.)
bool Regroup(runfile::SqliteDb& db, const char* table, const char* other, const char* leaving, const char* coming,
             int columns, bool backup)
{
    const std::string list = ColumnList(columns) + ", row";
    std::string select;
    if (db.TableExists(table))
        select = "SELECT " + list + " FROM " + runfile::QuoteIdentifier(table)
                 + " WHERE row NOT IN (SELECT row FROM temp." + leaving + ")";
    if (db.TableExists(other)) {
        if (!select.empty())
            select += " UNION ALL ";
        select += "SELECT " + list + " FROM " + runfile::QuoteIdentifier(other) + " WHERE row IN (SELECT row FROM temp."
                  + coming + ")";
    }
    if (select.empty())
        return false;
    BuildFresh(db, table, columns, false, select + " ORDER BY row", backup ? Conflict::KeepLast : Conflict::Refuse);
    return true;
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

long PartitionDataSets(const std::string& path, long training, long validation, long method, long seed,
                       const ProgressCallback& progress, const ContinueCallback& goOn)
{
    if (method != kPartitions && method != kRandomShuffle && method != kOddsEvens)
        return kFailed;
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    TuneForBulkWork(db);
    const int columns = DataColumns(db, kTraining);
    if (columns < 1)
        return kFailed;
    const bool hadValidation = db.TableExists(kValidation);
    if (hadValidation && DataColumns(db, kValidation) != columns)
        return kFailed;
    const int y = columns - 1;

    // Every record, in record order.
    std::vector<Record> records = ReadResponses(db, kTraining, y);
    std::vector<char> wasTraining(records.size(), 1);
    for (const Record& r : ReadResponses(db, kValidation, y)) {
        records.push_back(r);
        wasTraining.push_back(0);
    }
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return records[a].Id < records[b].Id; });
    const long total = static_cast<long>(records.size());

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
            std::shuffle(order.begin(), order.end(), random);
            for (long k = 0; k < training; ++k)
                trains[order[static_cast<std::size_t>(k)]] = 1;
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
    std::sort(toValidation.begin(), toValidation.end());
    std::sort(toTraining.begin(), toTraining.end());
    records.clear();
    records.shrink_to_fit();

    Steps steps(progress, goOn, 5);
    if (!steps.Next())
        return kFailed;
    const bool backups = HoldsRecords(db, kTrainingBackup) || HoldsRecords(db, kValidationBackup);
    runfile::SqliteTransaction transaction(db);
    FillMoveTable(db, "prep_to_validation", toValidation);
    FillMoveTable(db, "prep_to_training", toTraining);
    if (!steps.Next())
        return kFailed;
    if (validation > 0)
        CopyTrainingLabels(db);
    // Both new tables are built from the old ones before either is replaced.
    std::vector<const char*> built;
    const auto regroup = [&](const char* table, const char* other, bool toValidation, bool backup) {
        const bool ok = toValidation
                            ? Regroup(db, table, other, "prep_to_training", "prep_to_validation", columns, backup)
                            : Regroup(db, table, other, "prep_to_validation", "prep_to_training", columns, backup);
        if (ok)
            built.push_back(table);
    };
    regroup(kTraining, kValidation, false, false);
    if (validation > 0)
        regroup(kValidation, kTraining, true, false);
    if (backups) {
        regroup(kTrainingBackup, kValidationBackup, false, true);
        if (validation > 0)
            regroup(kValidationBackup, kTrainingBackup, true, true);
    }
    if (!steps.Next())
        return kFailed;
    for (const char* table : built)
        TakeFresh(db, table);
    if (validation == 0) {
        runfile::writer::DropData(db, runfile::DataTable::Testing);
        db.Exec(std::string("DROP TABLE IF EXISTS ") + kValidationBackup);
    }
    WriteLongParameter(db, runfile::keys::kTrainSamples, training);
    WriteLongParameter(db, runfile::keys::kTestSamples, validation);
    if (!steps.Next())
        return kFailed;
    db.Exec("DROP TABLE IF EXISTS temp.prep_to_validation");
    db.Exec("DROP TABLE IF EXISTS temp.prep_to_training");
    if (!steps.Next())
        return kFailed;
    transaction.Commit();
    return kSuccess;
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
