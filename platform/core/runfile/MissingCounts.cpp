#include "platform/core/runfile/MissingCounts.h"

#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace runfile {
namespace {

// Original records gone through between two questions: a few milliseconds.
constexpr std::int64_t kStretch = std::int64_t{1} << 16;

bool HasColumn(SqliteDb& db, const char* table, int column)
{
    auto s = db.Prepare(std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?");
    s.Bind(1, DataColumnName(column));
    return s.Step();
}

} // namespace

std::vector<int> MissingCountColumns(SqliteDb& db)
{
    std::vector<int> columns;
    if (!db.TableExists("MissingMappings"))
        return columns;
    auto s = db.Prepare("SELECT DISTINCT ColumnIndex FROM MissingMappings WHERE ColumnIndex IS NOT NULL "
                        "ORDER BY ColumnIndex");
    while (s.Step())
        columns.push_back(static_cast<int>(s.GetInt64(0)));
    return columns;
}

std::vector<std::int64_t> ShareMissingCount(const std::vector<std::int64_t>& before, std::int64_t total)
{
    std::vector<std::int64_t> shares(before.size(), 0);
    if (before.empty())
        return shares;
    std::int64_t sum = 0;
    for (const std::int64_t b : before)
        sum += std::max<std::int64_t>(b, 0);
    if (sum == 0) {
        shares.front() = total;
        return shares;
    }
    // Whole shares first, then one more for the largest remainders.
    std::vector<std::int64_t> remainders(before.size(), 0);
    std::int64_t given = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const __int128 part = static_cast<__int128>(std::max<std::int64_t>(before[i], 0)) * total;
        shares[i] = static_cast<std::int64_t>(part / sum);
        remainders[i] = static_cast<std::int64_t>(part % sum);
        given += shares[i];
    }
    std::vector<std::size_t> order(before.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    for (std::size_t k = 0; given < total && k < order.size(); ++k, ++given)
        ++shares[order[k]];
    return shares;
}

bool RecountMissing(SqliteDb& db, const std::vector<int>& columns, const std::function<void(double)>& progress,
                    const std::function<bool()>& goOn)
{
    const auto tell = [&](double share) {
        if (progress)
            progress(share);
    };
    const auto stopped = [&] { return goOn && !goOn(); };
    if (columns.empty() || db.TableExists(DataTableName(DataTable::TimeSeries))) {
        tell(1.0);
        return !stopped();
    }
    // Only the variables the original data keep are counted, each by its
    // own name ("d" and its number, never a text of the file).
    std::vector<int> counted;
    if (db.TableExists(DataTableName(DataTable::OriginalData)))
        for (const int c : columns)
            if (c >= 0 && HasColumn(db, DataTableName(DataTable::OriginalData), c))
                counted.push_back(c);
    std::vector<std::int64_t> totals(counted.size(), 0);
    const auto range = counted.empty() ? std::nullopt : db.KeyRange(DataTableName(DataTable::OriginalData), "row");
    if (range) {
        std::string sums, anyMissing;
        for (std::size_t k = 0; k < counted.size(); ++k) {
            const std::string name = QuoteIdentifier(DataColumnName(counted[k]));
            sums += (k == 0 ? "" : ", ") + ("IFNULL(SUM(" + name + " IS NULL), 0)");
            anyMissing += (k == 0 ? "" : " OR ") + name + " IS NULL";
        }
        std::string held;
        for (const DataTable set : {DataTable::Training, DataTable::Testing}) {
            if (!db.TableExists(DataTableName(set)))
                continue;
            held += std::string(held.empty() ? "" : " OR ") + "EXISTS (SELECT 1 FROM "
                    + QuoteIdentifier(DataTableName(set)) + " AS s WHERE s.row = o.row)";
        }
        if (!held.empty()) {
            // Only the records with a missing cell are looked up in the sets.
            auto count = db.Prepare("SELECT " + sums + " FROM " + DataTableName(DataTable::OriginalData)
                                    + " AS o WHERE o.row >= ?1 AND o.row <= ?2 AND (" + anyMissing + ") AND (" + held
                                    + ")");
            const auto [low, high] = *range;
            const double span = static_cast<double>(high - low) + 1.0;
            for (std::int64_t first = low; first <= high; first += kStretch) {
                if (stopped())
                    return false;
                const std::int64_t last = std::min(high, first + kStretch - 1);
                count.Reset();
                count.Bind(1, first).Bind(2, last);
                if (count.Step())
                    for (std::size_t k = 0; k < counted.size(); ++k)
                        totals[k] += count.GetInt64(static_cast<int>(k));
                tell(static_cast<double>(last - low + 1) / span);
            }
        }
    }
    if (stopped())
        return false;
    const bool describes = db.TableExists("DataSetColumn");
    for (std::size_t k = 0; k < counted.size(); ++k) {
        const int c = counted[k];
        if (describes)
            db.Prepare("UPDATE DataSetColumn SET MissingCount = ? WHERE ColumnIndex = ?").Bind(1, totals[k]).Bind(2, c).Run();
        std::vector<std::int64_t> ids, before;
        auto entries = db.Prepare("SELECT Id, IFNULL(MissingCount, 0) FROM MissingMappings WHERE ColumnIndex = ? "
                                  "ORDER BY Id");
        entries.Bind(1, c);
        while (entries.Step()) {
            ids.push_back(entries.GetInt64(0));
            before.push_back(entries.GetInt64(1));
        }
        const std::vector<std::int64_t> after = ShareMissingCount(before, totals[k]);
        auto update = db.Prepare("UPDATE MissingMappings SET MissingCount = ? WHERE Id = ?");
        for (std::size_t i = 0; i < ids.size(); ++i) {
            update.Reset();
            update.Bind(1, after[i]).Bind(2, ids[i]).Run();
        }
    }
    tell(1.0);
    return true;
}

} // namespace runfile
