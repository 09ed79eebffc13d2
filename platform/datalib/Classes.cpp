#include "platform/datalib/Classes.h"

#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/datalib/WorkFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace datalib {
namespace {

using namespace workfile;

std::optional<double> ParseNumber(const std::string& text)
{
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

// The value that stands for a class in the data.
std::optional<double> ClassValue(runfile::SqliteDb& db, const std::string& column, const std::string& text)
{
    if (db.TableExists("DataSetColumnCategories")) {
        auto s = db.Prepare("SELECT NumericValue FROM DataSetColumnCategories WHERE Name = ? AND NominalValue = ?");
        s.Bind(1, column).Bind(2, text);
        if (s.Step() && !s.IsNull(0))
            return s.GetDouble(0);
    }
    return ParseNumber(text);
}

std::string Literal(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Writes the new table of `table` beside it (BuildFresh) with the response
// rewritten: records listed in temp.prep_hits get `hit`, the others `miss`.
// False when there is no such table.
bool BuildRecoded(runfile::SqliteDb& db, const char* table, int columns, bool backup, double hit, double miss)
{
    if (!db.TableExists(table))
        return false;
    const int y = columns - 1;
    std::string select = "SELECT ";
    for (int c = 0; c < y; ++c)
        select += runfile::DataColumnName(c) + ", ";
    select += "CASE WHEN row IN (SELECT row FROM temp.prep_hits) THEN " + Literal(hit) + " ELSE " + Literal(miss)
              + " END, row FROM " + runfile::QuoteIdentifier(table) + " ORDER BY row";
    BuildFresh(db, table, columns, backup, select);
    return true;
}

// Each insert is too short for SQLite to ask the question of `stop` inside
// it: the loop asks it every few thousand records (Stopped at a no).
void FillHits(runfile::SqliteDb& db, const std::vector<std::int64_t>& ids, runfile::WorkStop& stop)
{
    constexpr std::size_t kAskEvery = 4096;
    db.Exec("DROP TABLE IF EXISTS temp.prep_hits");
    db.Exec("CREATE TEMP TABLE prep_hits (row INTEGER PRIMARY KEY)");
    auto insert = db.Prepare("INSERT INTO temp.prep_hits (row) VALUES (?)");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i % kAskEvery == kAskEvery - 1 && stop.Stopped())
            throw Stopped{};
        insert.Reset();
        insert.Bind(1, ids[i]).Run();
    }
}

// Every new table is built before any old one is set aside (TakeFresh), to
// be dropped once the new ones are committed.
void RecodeAll(runfile::SqliteDb& db, int columns, double hit, double miss)
{
    struct Data {
        const char* Table;
        bool Backup;
    };
    std::vector<const char*> built;
    for (const Data& d : {Data{kTraining, false}, Data{kValidation, false}, Data{kTrainingBackup, true},
                          Data{kValidationBackup, true}}) {
        if (BuildRecoded(db, d.Table, columns, d.Backup, hit, miss))
            built.push_back(d.Table);
    }
    db.Exec("DROP TABLE IF EXISTS temp.prep_hits");
    for (const char* table : built)
        TakeFresh(db, table);
}

// The response's categories become the two given ones.
void WriteTwoCategories(runfile::SqliteDb& db, int y, const std::string& positiveText, double positive,
                        std::int64_t positives, const std::string& negativeText, double negative,
                        std::int64_t negatives)
{
    const std::string name = runfile::DataColumnName(y);
    if (db.TableExists("DataSetColumnCategories")) {
        db.Prepare("DELETE FROM DataSetColumnCategories WHERE Name = ?").Bind(1, name).Run();
        auto insert = db.Prepare("INSERT INTO DataSetColumnCategories (Name, NominalValue, NumericValue, "
                                 "CategoryCount) VALUES (?, ?, ?, ?)");
        insert.Bind(1, name).Bind(2, negativeText).Bind(3, negative).Bind(4, negatives).Run();
        insert.Reset();
        insert.Bind(1, name).Bind(2, positiveText).Bind(3, positive).Bind(4, positives).Run();
    }
    if (db.TableExists("DataSetColumn"))
        db.Prepare("UPDATE DataSetColumn SET Categories = 2 WHERE ColumnIndex = ?").Bind(1, y).Run();
}

void WriteEncoding(runfile::SqliteDb& db, const std::string& positiveClass, std::optional<double> originalPositive,
                   double positive, double negative)
{
    if (!db.TableExists("ResponseEncoding"))
        return;
    db.Exec("DELETE FROM ResponseEncoding");
    auto s = db.Prepare("INSERT INTO ResponseEncoding (PositiveClass, OriginalPositiveValue, OriginalNegativeValue, "
                        "NewPositiveValue, NewNegativeValue) VALUES (?, ?, NULL, ?, ?)");
    s.Bind(1, positiveClass);
    if (originalPositive)
        s.Bind(2, *originalPositive);
    else
        s.BindNull(2);
    s.Bind(3, positive).Bind(4, negative).Run();
}

// The two classes a response is rewritten into: the records (of both data
// sets) of the first, the count of the others, and each class's name and
// value.
struct TwoClasses {
    std::vector<std::int64_t> Hits;
    std::int64_t Misses = 0;
    std::string PositiveText;
    double Positive = 1.0;
    std::string NegativeText;
    double Negative = 0.0;
    std::optional<double> OriginalPositive; // the first class's value before, if it had one
};

// Reads the response (column `y`) of the working file and answers its two
// classes; nothing when they cannot be made (the file is then not changed).
using SplitResponse = std::function<std::optional<TwoClasses>(runfile::SqliteDb& db, int y, runfile::WorkStop& stop)>;
// Writes what an operation keeps with the classes, in their transaction.
using KeepWithClasses = std::function<void(runfile::SqliteDb& db, int y)>;

// Rewrites the response of the run file at `path` into the two classes that
// `split` finds, in both data sets and their Backup twins, with its
// categories and encoding, in one transaction: three steps told to
// `progress`, `goOn` asked between them and while the statements run.
long RewriteAsTwoClasses(const std::string& path, const ProgressCallback& progress, const ContinueCallback& goOn,
                         const SplitResponse& split, const KeepWithClasses& keep = {})
{
    SettleReplacing();
    return RunStoppable(goOn, [&](runfile::WorkStop& stop) {
        LaterClosed connection(path, runfile::SqliteDb::Mode::ReadWrite);
        runfile::SqliteDb& db = connection.Db();
        const runfile::StatementInterrupt interrupt(db, stop);
        const ContinueCallback asking = stop.GoOn();
        TuneForBulkWork(db);
        const int columns = DataColumns(db, kTraining);
        if (columns < 1)
            return kFailed;
        const int y = columns - 1;
        const std::optional<TwoClasses> classes = split(db, y, stop);
        if (!classes)
            return kFailed;

        // The data sets are written anew, every column of them.
        PhaseTeller teller;
        teller.Begin(phase::kTransforming, columns);
        const ProgressCallback told = teller.Following(progress);
        Steps steps(told, asking, 4);
        if (!steps.Next())
            return kFailed;
        runfile::SqliteTransaction transaction(db);
        FillHits(db, classes->Hits, stop);
        RecodeAll(db, columns, classes->Positive, classes->Negative);
        if (!steps.Next())
            return kFailed;
        WriteTwoCategories(db, y, classes->PositiveText, classes->Positive,
                           static_cast<std::int64_t>(classes->Hits.size()), classes->NegativeText, classes->Negative,
                           classes->Misses);
        WriteEncoding(db, classes->PositiveText, classes->OriginalPositive, classes->Positive, classes->Negative);
        if (keep)
            keep(db, y);
        if (!steps.Next())
            return kFailed;
        transaction.Commit();
        steps.Finish();
        teller.Committed();
        FinishReplacing(db, stop);
        return kSuccess;
    });
}

} // namespace

ResponseStatistics ComputeResponseStatistics(std::vector<double> values)
{
    ResponseStatistics s;
    if (values.empty())
        return s;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    s.Minimum = *low;
    s.Maximum = *high;
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    s.Average = sum / static_cast<double>(values.size());
    s.Midrange = (s.Minimum + s.Maximum) / 2.0;
    const std::size_t n = values.size();
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n / 2), values.end());
    const double upper = values[n / 2];
    if (n % 2 == 1) {
        s.Median = upper;
    } else {
        const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n / 2));
        s.Median = (lower + upper) / 2.0;
    }
    return s;
}

long MergeResponseClassesEx(const std::string& path, const std::string& singledOut, double positive, double negative,
                            const ProgressCallback& progress, const ContinueCallback& goOn)
{
    if (singledOut.empty() || positive == negative || std::isnan(positive) || std::isnan(negative))
        return kFailed;
    return RewriteAsTwoClasses(path, progress, goOn, [&](runfile::SqliteDb& db, int y, runfile::WorkStop& stop) {
        std::optional<TwoClasses> none;
        const std::optional<double> value = ClassValue(db, runfile::DataColumnName(y), singledOut);
        if (!value)
            return none;
        TwoClasses classes{{}, 0, singledOut, positive, "Not " + singledOut, negative, value};
        std::int64_t trainingHits = 0, trainingMisses = 0;
        for (const char* table : {kTraining, kValidation}) {
            for (const Record& r : ReadResponses(db, table, y, &stop)) {
                const bool hit = r.Response == *value;
                if (hit)
                    classes.Hits.push_back(r.Id);
                else
                    ++classes.Misses;
                if (table == kTraining)
                    (hit ? trainingHits : trainingMisses) += 1;
            }
        }
        if (trainingHits == 0 || trainingMisses == 0)
            return none;
        return std::optional<TwoClasses>(std::move(classes));
    });
}

long ChangeDiscretization(const std::string& path, long kind, double threshold, const ProgressCallback& progress,
                          const ContinueCallback& goOn)
{
    if (kind != kUserDefined && kind != kAverage && kind != kMidrange && kind != kMedian)
        return kFailed;
    const auto split = [&](runfile::SqliteDb& db, int y, runfile::WorkStop& stop) {
        std::optional<TwoClasses> none;
        const std::vector<Record> training = ReadResponses(db, kTraining, y, &stop);
        if (training.empty())
            return none;
        if (kind != kUserDefined) {
            std::vector<double> values;
            values.reserve(training.size());
            for (const Record& r : training)
                values.push_back(r.Response);
            const ResponseStatistics s = ComputeResponseStatistics(std::move(values));
            threshold = kind == kAverage ? s.Average : kind == kMidrange ? s.Midrange : s.Median;
        }
        if (std::isnan(threshold))
            return none;

        TwoClasses classes{{}, 0, "1", 1.0, "0", 0.0, std::nullopt};
        std::int64_t trainingHits = 0;
        for (const Record& r : training) {
            if (r.Response > threshold) {
                classes.Hits.push_back(r.Id);
                ++trainingHits;
            }
        }
        const std::int64_t trainingMisses = static_cast<std::int64_t>(training.size()) - trainingHits;
        if (trainingHits == 0 || trainingMisses == 0)
            return none;
        classes.Misses = trainingMisses;
        for (const Record& r : ReadResponses(db, kValidation, y, &stop)) {
            if (r.Response > threshold)
                classes.Hits.push_back(r.Id);
            else
                ++classes.Misses;
        }
        return std::optional<TwoClasses>(std::move(classes));
    };
    // The threshold is kept with the classes it made.
    const auto keepThreshold = [&](runfile::SqliteDb& db, int y) {
        if (!db.TableExists("DiscretizedByAverageColumn"))
            return;
        db.Exec("DELETE FROM DiscretizedByAverageColumn");
        db.Prepare("INSERT INTO DiscretizedByAverageColumn (ColumnIndex, Average) VALUES (?, ?)")
            .Bind(1, y)
            .Bind(2, threshold)
            .Run();
    };
    return RewriteAsTwoClasses(path, progress, goOn, split, keepThreshold);
}

} // namespace datalib
