/*
 * Recounts missing cells over the records the training and testing tables hold and writes the new
 * counts back. One MissingCells passes through the steps: the columns and the id range are settled
 * first, the original data are scanned range by range, and the rows still held are then totalled
 * into the count tables. Scanning and writing are separate, so a caller can scan before the data
 * sets change and total afterwards. Rows and Missing grow together as a flat table, one run of
 * flags per id, and the totals depend on that layout.
 */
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

// The table name is spliced into the SQL text and only the column name is bound, so pass a fixed
// table name here, not one taken from a file.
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
    // A variable can have several entries, hence DISTINCT; each column must come up once, or its
    // cells would be counted in two places.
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
    // Returning here also keeps the divisions below from a zero sum.
    if (sum == 0) {
        shares.front() = total;
        return shares;
    }
    // Whole shares first, then one more for the largest remainders.
    std::vector<std::int64_t> remainders(before.size(), 0);
    std::int64_t given = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // Negative old counts weigh nothing, as in the sum above. The product of two 64-bit counts
        // may need more than 64 bits; the quotient and the remainder are narrowed again after the
        // division by sum.
        const __int128 part = static_cast<__int128>(std::max<std::int64_t>(before[i], 0)) * total;
        shares[i] = static_cast<std::int64_t>(part / sum);
        remainders[i] = static_cast<std::int64_t>(part % sum);
        given += shares[i];
    }
    std::vector<std::size_t> order(before.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // With before = {3, 1, 1} and total = 4 the parts are 12, 4 and 4 over 5: shares 2, 0, 0 and
    // remainders 2, 4, 4. Two units are left and go to the second and third entries, giving {2, 1,
    // 1}. The sort must be stable, so that equal remainders keep the order of the entries.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    for (std::size_t k = 0; given < total && k < order.size(); ++k, ++given)
        ++shares[order[k]];
    return shares;
}

MissingCells MissingCellsToRead(SqliteDb& db, const std::vector<int>& columns)
{
    // Each early return hands back First = 0 and Last = -1, an empty range, so the reading loop
    // does not run at all.
    MissingCells cells;
    const char* original = DataTableName(DataTable::OriginalData);
    if (columns.empty() || db.TableExists(DataTableName(DataTable::TimeSeries)) || !db.TableExists(original))
        return cells;
    // Each by its own name ("d" and its number, never a text of the file).
    for (const int c : columns)
        if (c >= 0 && HasColumn(db, original, c))
            cells.Columns.push_back(c);
    if (cells.Columns.empty())
        return cells;
    if (const auto range = db.KeyRange(original, "row")) {
        cells.First = range->first;
        cells.Last = range->second;
    }
    return cells;
}

void ReadMissingCells(SqliteDb& db, MissingCells& cells, std::int64_t first, std::int64_t last)
{
    if (cells.Columns.empty() || last < first)
        return;
    std::string flags, any;
    // Both lists are built from the same columns in the same order: result column k + 1 is the
    // flag of Columns[k], and the OR keeps out rows that miss none of them.
    for (std::size_t k = 0; k < cells.Columns.size(); ++k) {
        const std::string name = QuoteIdentifier(DataColumnName(cells.Columns[k]));
        flags += ", " + name + " IS NULL";
        any += (k == 0 ? "" : " OR ") + name + " IS NULL";
    }
    auto s = db.Prepare("SELECT row" + flags + " FROM " + DataTableName(DataTable::OriginalData)
                        + " WHERE row >= ?1 AND row <= ?2 AND (" + any + ") ORDER BY row");
    s.Bind(1, first).Bind(2, last);
    const int columns = static_cast<int>(cells.Columns.size());
    while (s.Step()) {
        // One id and exactly one flag per column are appended together, so the flag of row r and
        // column k lies at r * columns + k. Ranges must not overlap between calls, or a row would
        // be stored and counted twice.
        cells.Rows.push_back(s.GetInt64(0));
        for (int k = 0; k < columns; ++k)
            cells.Missing.push_back(s.GetInt64(k + 1) != 0 ? 1 : 0);
    }
}

bool ReadAllMissingCells(SqliteDb& db, MissingCells& cells, const std::function<void(double)>& progress,
                         const std::function<bool()>& goOn)
{
    // Both ends are included, hence the 1. With ids 1 to 100000 the stretches are 1 to 65536 and
    // 65537 to 100000, and progress is told 0.65536 and then 1. An empty range gives 0 here, but
    // the loop that divides by it is then skipped.
    const double span = static_cast<double>(cells.Last - cells.First) + 1.0;
    for (std::int64_t first = cells.First; first <= cells.Last; first += kStretch) {
        if (goOn && !goOn())
            return false;
        const std::int64_t last = std::min(cells.Last, first + kStretch - 1);
        ReadMissingCells(db, cells, first, last);
        if (progress)
            progress(static_cast<double>(last - cells.First + 1) / span);
    }
    // Asked once more, so that a no given during the last stretch still stops a recount before it
    // writes.
    return !(goOn && !goOn());
}

void WriteMissingCounts(SqliteDb& db, const MissingCells& cells)
{
    const std::size_t columns = cells.Columns.size();
    std::vector<std::int64_t> totals(columns, 0);
    // One prepared lookup per data set that exists, used again for each row. With neither table
    // present no row is held and the totals stay 0.
    std::vector<SqliteStatement> held;
    for (const DataTable set : {DataTable::Training, DataTable::Testing})
        if (db.TableExists(DataTableName(set)))
            held.push_back(db.Prepare(std::string("SELECT 1 FROM ") + QuoteIdentifier(DataTableName(set))
                                      + " WHERE row = ? LIMIT 1"));
    for (std::size_t r = 0; r < cells.Rows.size(); ++r) {
        bool kept = false;
        for (SqliteStatement& s : held) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            s.Reset();
            s.Bind(1, cells.Rows[r]);
            // The first set that holds the id settles it, so a record present in both sets counts
            // once.
            if ((kept = s.Step()))
                break;
        }
        if (!kept)
            continue;
        for (std::size_t k = 0; k < columns; ++k)
            totals[k] += cells.Missing[r * columns + k];
    }
    const bool describes = db.TableExists("DataSetColumn");
    for (std::size_t k = 0; k < columns; ++k) {
        const int c = cells.Columns[k];
        if (describes)
            db.Prepare("UPDATE DataSetColumn SET MissingCount = ? WHERE ColumnIndex = ?")
                .Bind(1, totals[k])
                .Bind(2, c)
                .Run();
        // The entries are read to the end before any is updated, so the query does not run over
        // rows being changed. Ids and old counts stay parallel, and the order by Id decides which
        // entry wins a tie or takes the whole count.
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
}

bool RecountMissing(SqliteDb& db, const std::vector<int>& columns, const std::function<void(double)>& progress,
                    const std::function<bool()>& goOn)
{
    // When no column qualifies, nothing is read or updated, and the recount still reports full
    // progress and succeeds.
    MissingCells cells = MissingCellsToRead(db, columns);
    if (!ReadAllMissingCells(db, cells, progress, goOn))
        return false;
    WriteMissingCounts(db, cells);
    if (progress)
        progress(1.0);
    return true;
}

} // namespace runfile
