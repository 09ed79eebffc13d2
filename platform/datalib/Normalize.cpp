#include "platform/datalib/Normalize.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/SqliteDb.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

namespace datalib {
namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
constexpr long kStepRows = 512;

// The data tables normalisation works on; only these names reach SQL.
constexpr const char* kTables[] = {"TrainingSet", "TestingSet"};

struct Stopped {};

using Values = std::vector<double>; // one record, NaN = missing
using RecordMap = std::unordered_map<std::int64_t, Values>;

class Savepoint {
public:
    explicit Savepoint(runfile::SqliteDb& db) : m_db(db) { m_db.Exec("SAVEPOINT datalib_normalize"); }
    ~Savepoint()
    {
        if (m_done)
            return;
        try {
            m_db.Exec("ROLLBACK TO datalib_normalize");
            m_db.Exec("RELEASE datalib_normalize");
        } catch (const MrvnError&) {
            // SQLite rolls an unfinished transaction back on close.
        }
    }
    void Release()
    {
        m_db.Exec("RELEASE datalib_normalize");
        m_done = true;
    }

private:
    runfile::SqliteDb& m_db;
    bool m_done = false;
};

// The data columns d0 .. dn of a table, in column order; empty when the
// table has another layout.
std::vector<std::string> DataColumns(runfile::SqliteDb& db, const std::string& table)
{
    static const std::regex dataColumn("d[0-9]+");
    std::vector<std::string> columns;
    auto s = db.Prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    s.Bind(1, table);
    bool hasRow = false;
    while (s.Step()) {
        const std::string name = s.GetText(0);
        if (name == "row")
            hasRow = true;
        else if (std::regex_match(name, dataColumn))
            columns.push_back(name);
        else
            return {};
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c] != "d" + std::to_string(c))
            return {};
    }
    return hasRow ? columns : std::vector<std::string>{};
}

std::string ColumnList(const std::vector<std::string>& columns)
{
    std::string list;
    for (const auto& c : columns)
        list += runfile::QuoteIdentifier(c) + ", ";
    return list + "row";
}

struct Table {
    std::string Name;
    std::string Backup;
    std::vector<std::string> Columns;
    std::vector<std::int64_t> Rows; // record ids present
    RecordMap Saved;                // un-normalised values kept in the backup
};

RecordMap ReadValues(runfile::SqliteDb& db, const std::string& table, const std::vector<std::string>& columns,
                     std::vector<std::int64_t>* order)
{
    RecordMap records;
    auto s = db.Prepare("SELECT " + ColumnList(columns) + " FROM " + runfile::QuoteIdentifier(table) + " ORDER BY row");
    const int n = static_cast<int>(columns.size());
    while (s.Step()) {
        if (s.IsNull(n))
            continue;
        Values v(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c)
            v[static_cast<std::size_t>(c)] = s.IsNull(c) ? kMissing : s.GetDouble(c);
        const std::int64_t row = s.GetInt64(n);
        if (order)
            order->push_back(row);
        records[row] = std::move(v);
    }
    return records;
}

void EnsureBackup(runfile::SqliteDb& db, const Table& t)
{
    if (db.TableExists(t.Backup) && DataColumns(db, t.Backup) == t.Columns)
        return;
    // Missing, or left from data of another layout: made anew, empty.
    db.Exec("DROP TABLE IF EXISTS " + runfile::QuoteIdentifier(t.Backup));
    std::string create = "CREATE TABLE " + runfile::QuoteIdentifier(t.Backup) + " (";
    for (const auto& c : t.Columns)
        create += runfile::QuoteIdentifier(c) + " FLOAT, ";
    db.Exec(create + "row INTEGER)");
}

bool IsEmpty(runfile::SqliteDb& db, const std::string& table)
{
    auto s = db.Prepare("SELECT EXISTS (SELECT 1 FROM " + runfile::QuoteIdentifier(table) + ")");
    return !s.Step() || s.GetInt64(0) == 0;
}

void InsertBackupRow(runfile::SqliteDb& db, const Table& t, std::int64_t row, const Values& values)
{
    std::string marks;
    for (std::size_t c = 0; c <= t.Columns.size(); ++c)
        marks += c == 0 ? "?" : ", ?";
    auto s = db.Prepare("INSERT INTO " + runfile::QuoteIdentifier(t.Backup) + " (" + ColumnList(t.Columns)
                        + ") VALUES (" + marks + ")");
    for (std::size_t c = 0; c < values.size(); ++c) {
        if (std::isnan(values[c]))
            s.BindNull(static_cast<int>(c) + 1);
        else
            s.Bind(static_cast<int>(c) + 1, values[c]);
    }
    s.Bind(static_cast<int>(values.size()) + 1, row).Run();
}

struct ColumnScale {
    double Offset = 0; // value = (x - Offset) * Factor + Base
    double Factor = 0;
    double Base = 0;
    double Apply(double x) const { return std::isnan(x) ? x : (x - Offset) * Factor + Base; }
};

ColumnScale MakeScale(long type, const std::vector<double>& xs, double newMin, double newMax)
{
    ColumnScale scale;
    if (type == normalization::kStandardize) {
        double sum = 0;
        for (double x : xs)
            sum += x;
        const double mean = xs.empty() ? 0 : sum / static_cast<double>(xs.size());
        double ss = 0;
        for (double x : xs)
            ss += (x - mean) * (x - mean);
        const double sd = xs.size() > 1 ? std::sqrt(ss / static_cast<double>(xs.size() - 1)) : 0;
        scale.Offset = mean;
        scale.Factor = sd > 0 ? 1.0 / sd : 0;
        return scale;
    }
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (double x : xs) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    const double low = type == normalization::kMinMax ? newMin : 0.0;
    const double high = type == normalization::kMinMax ? newMax : 1.0;
    scale.Offset = xs.empty() ? 0 : lo;
    scale.Base = low;
    scale.Factor = (!xs.empty() && hi > lo) ? (high - low) / (hi - lo) : 0;
    return scale;
}

long Normalize(const ProgressCallback& progress, const ContinueCallback& goOn, runfile::SqliteDb& db, long type,
               bool includeResponse, double newMin, double newMax)
{
    std::vector<Table> tables;
    for (const char* name : kTables) {
        if (!db.TableExists(name))
            continue;
        Table t;
        t.Name = name;
        t.Backup = t.Name + "Backup";
        t.Columns = DataColumns(db, t.Name);
        if (t.Columns.empty())
            return kFailed; // not a data table of this format
        tables.push_back(std::move(t));
    }
    if (tables.empty() || tables.front().Name != "TrainingSet")
        return kFailed;
    for (const auto& t : tables) {
        if (t.Columns.size() != tables.front().Columns.size())
            return kFailed;
    }

    Savepoint sp(db);
    std::int64_t total = 0;
    std::vector<RecordMap> current;
    for (auto& t : tables) {
        EnsureBackup(db, t);
        // The first normalisation keeps the values as they are now.
        if (type != normalization::kNone && IsEmpty(db, t.Backup))
            db.Exec("INSERT INTO " + runfile::QuoteIdentifier(t.Backup) + " (" + ColumnList(t.Columns) + ") SELECT "
                    + ColumnList(t.Columns) + " FROM " + runfile::QuoteIdentifier(t.Name));
        t.Saved = ReadValues(db, t.Backup, t.Columns, nullptr);
        current.push_back(ReadValues(db, t.Name, t.Columns, &t.Rows));
        total += static_cast<std::int64_t>(t.Rows.size());
    }

    // The un-normalised values of a record: its own set's backup first, then
    // the other set's (a record moved between the sets); a record that no
    // backup holds is as it is now (and, when normalising, is kept so).
    auto unnormalised = [&](std::size_t ti, std::int64_t row, bool& found) -> const Values* {
        found = true;
        if (auto it = tables[ti].Saved.find(row); it != tables[ti].Saved.end())
            return &it->second;
        for (std::size_t k = 0; k < tables.size(); ++k) {
            if (k == ti)
                continue;
            if (auto it = tables[k].Saved.find(row); it != tables[k].Saved.end())
                return &it->second;
        }
        found = false;
        return &current[ti].at(row);
    };

    const std::size_t columnCount = tables.front().Columns.size();
    const std::size_t scaled = includeResponse ? columnCount : columnCount - 1;
    std::vector<ColumnScale> scales(columnCount);
    if (type != normalization::kNone) {
        std::vector<std::vector<double>> xs(columnCount);
        for (std::int64_t row : tables.front().Rows) {
            bool found = false;
            const Values& v = *unnormalised(0, row, found);
            for (std::size_t c = 0; c < columnCount; ++c) {
                if (!std::isnan(v[c]))
                    xs[c].push_back(v[c]);
            }
        }
        for (std::size_t c = 0; c < scaled; ++c)
            scales[c] = MakeScale(type, xs[c], newMin, newMax);
    }

    std::int64_t done = 0;
    for (std::size_t ti = 0; ti < tables.size(); ++ti) {
        const Table& t = tables[ti];
        std::string set;
        for (std::size_t c = 0; c < columnCount; ++c)
            set += (c == 0 ? "" : ", ") + runfile::QuoteIdentifier(t.Columns[c]) + " = ?";
        auto update = db.Prepare("UPDATE " + runfile::QuoteIdentifier(t.Name) + " SET " + set + " WHERE row = ?");
        for (std::int64_t row : t.Rows) {
            if (done % kStepRows == 0) {
                if (goOn && !goOn())
                    throw Stopped{};
                if (progress)
                    progress(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0);
            }
            ++done;
            bool found = false;
            const Values v = *unnormalised(ti, row, found);
            if (type == normalization::kNone && !found)
                continue; // never normalised: nothing to put back
            if (type != normalization::kNone && !found)
                InsertBackupRow(db, t, row, v);
            update.Reset();
            for (std::size_t c = 0; c < columnCount; ++c) {
                const double x = c < scaled && type != normalization::kNone ? scales[c].Apply(v[c]) : v[c];
                if (std::isnan(x))
                    update.BindNull(static_cast<int>(c) + 1);
                else
                    update.Bind(static_cast<int>(c) + 1, x);
            }
            update.Bind(static_cast<int>(columnCount) + 1, row).Run();
        }
    }
    if (goOn && !goOn())
        throw Stopped{};

    // Restored: the backups are done with. Normalised: they keep only the
    // records that are still in one of the sets.
    std::string present;
    for (const auto& t : tables)
        present +=
            (present.empty() ? "SELECT row FROM " : " UNION SELECT row FROM ") + runfile::QuoteIdentifier(t.Name);
    for (const auto& t : tables) {
        if (type == normalization::kNone)
            db.Exec("DELETE FROM " + runfile::QuoteIdentifier(t.Backup));
        else
            db.Exec("DELETE FROM " + runfile::QuoteIdentifier(t.Backup) + " WHERE row NOT IN (" + present + ")");
    }
    sp.Release();
    if (progress)
        progress(1.0);
    return kSuccess;
}

} // namespace

long NormalizeDataSets(const ProgressCallback& progress, const ContinueCallback& goOn, runfile::SqliteDb& db, long type,
                       bool includeResponse, double newMin, double newMax)
{
    if (type < normalization::kNone || type > normalization::kMinMax)
        return kFailed;
    if (type == normalization::kMinMax && !(newMin < newMax && std::isfinite(newMin) && std::isfinite(newMax)))
        return kFailed;
    try {
        return Normalize(progress, goOn, db, type, includeResponse, newMin, newMax);
    } catch (const Stopped&) {
        return kFailed;
    } catch (const MrvnError&) {
        return kFailed;
    }
}

long NormalizeDataSets(const ProgressCallback& progress, const ContinueCallback& goOn, const std::string& path,
                       long type, bool includeResponse, double newMin, double newMax)
{
    try {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        return NormalizeDataSets(progress, goOn, db, type, includeResponse, newMin, newMax);
    } catch (const MrvnError&) {
        return kFailed;
    }
}

} // namespace datalib
