/*
 * Reads old run databases through libmdbsql and hands tables back whole, as text. OpenJetDatabase
 * checks the file's signature and then builds an MdbJetReader, which holds one SQL handle until it
 * is destroyed. ReadTable and RunSelect both end in Run, so they share that handle, which Run
 * resets before and after a query. Failures to open, find or query are raised as MrvnError with
 * code 42002.
 */
#include "platform/oldruns/JetReader.h"
#include "platform/core/runfile/RunFileProbe.h"

#include "interfaces/MrvnError.h"

#include <algorithm>
#include <cctype>
#include <fstream>

extern "C" {
#include <mdbsql.h>
}

namespace oldruns {
namespace {

constexpr const char* kSource = "JetReader";
// Long texts (model programs) are read whole up to this size.
constexpr std::size_t kBindSize = std::size_t(1) << 20;

bool SameName(const std::string& a, const std::string& b)
{
    // The lengths are compared first because std::equal reads as many characters of b as a has.
    // The unsigned char parameters matter: std::tolower is undefined for most negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // Semicolons are cut only at the end, so "SELECT a FROM t ; " becomes "SELECT a FROM t".
    const auto last = text.find_last_not_of(" \t\r\n;");
    return text.substr(first, last - first + 1);
}

// Reads through libmdbsql, which only ever reads the file.
class MdbJetReader final : public IJetReader {
public:
    explicit MdbJetReader(const std::string& path)
    {
        m_sql = mdb_sql_init();
        std::string name = path;
        if (!m_sql || !mdb_sql_open(m_sql, name.data()) || !m_sql->mdb)
            throw MrvnError(42002, kSource, "The old run database cannot be read: it is damaged or not a database.");
        // Set before any query runs, since a query's columns are bound with the size in force at
        // that time.
        mdb_set_bind_size(m_sql->mdb, kBindSize);
        m_tables = mdb_read_catalog(m_sql->mdb, MDB_TABLE);
    }
    ~MdbJetReader() override
    {
        if (m_sql) {
            mdb_sql_reset(m_sql);
            mdb_sql_exit(m_sql);
        }
    }
    // A copy would share m_sql, and both destructors would release it.
    MdbJetReader(const MdbJetReader&) = delete;
    MdbJetReader& operator=(const MdbJetReader&) = delete;

    bool HasTable(const std::string& name) override
    {
        if (!m_tables)
            return false;
        for (guint i = 0; i < m_tables->len; ++i) {
            const auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_tables, i));
            if (entry->object_type == MDB_TABLE && SameName(entry->object_name, name))
                return true;
        }
        return false;
    }

    JetTable ReadTable(const std::string& name) override
    {
        if (!HasTable(name))
            throw MrvnError(42002, kSource, "The old run database has no table " + name + ".");
        return Run("SELECT * FROM " + name, name);
    }

    JetTable RunSelect(const std::string& query) override
    {
        if (!IsSingleSelect(query))
            throw MrvnError(42002, kSource, "the stored query is not a single SELECT statement");
        return Run(Trimmed(query), {});
    }

private:
    JetTable Run(const std::string& query, const std::string& table)
    {
        // Clears what the previous query left on the shared handle.
        mdb_sql_reset(m_sql);
        if (!mdb_sql_run_query(m_sql, query.c_str()) || mdb_sql_has_error(m_sql)) {
            // The reason is copied into a string before the reset, so the message does not depend
            // on the handle's state.
            const std::string reason = mdb_sql_has_error(m_sql) ? mdb_sql_last_error(m_sql) : "it cannot be read";
            mdb_sql_reset(m_sql);
            throw MrvnError(42002, kSource,
                            table.empty() ? "the stored query cannot be run (" + reason + ")"
                                          : "The table " + table + " of the old run database cannot be read.");
        }
        if (m_sql->num_tables != 1) {
            mdb_sql_reset(m_sql);
            throw MrvnError(42002, kSource, "the stored query does not read exactly one table");
        }
        JetTable result;
        for (guint c = 0; c < m_sql->num_columns; ++c)
            result.Columns.emplace_back(static_cast<MdbSQLColumn*>(g_ptr_array_index(m_sql->columns, c))->name);
        while (mdb_sql_fetch_row(m_sql, m_sql->cur_table)) {
            std::vector<std::optional<std::string>> row;
            row.reserve(result.Columns.size());
            for (guint c = 0; c < m_sql->num_columns; ++c) {
                const char* value = static_cast<const char*>(g_ptr_array_index(m_sql->bound_values, c));
                // Values arrive as C strings, so an empty text cannot be told from a null here:
                // both become a null, and callers get no empty texts.
                if (!value || !*value)
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(std::string(value));
            }
            result.Rows.push_back(std::move(row));
        }
        mdb_sql_reset(m_sql);
        return result;
    }

    MdbSQL* m_sql = nullptr;
    GPtrArray* m_tables = nullptr;
};

} // namespace

int JetTable::Column(const std::string& name) const
{
    // When names repeat, the first column wins.
    for (std::size_t c = 0; c < Columns.size(); ++c)
        if (SameName(Columns[c], name))
            return static_cast<int>(c);
    return -1;
}

bool HasJetSignature(const std::string& path)
{
    return runfile::ProbeFileHead(path) == runfile::FileHead::JetDatabase;
}

bool IsSingleSelect(const std::string& query)
{
    const std::string text = Trimmed(query);
    // A trailing separator is already trimmed, so "SELECT a FROM t;" passes while "SELECT a;
    // DELETE" is refused. The white space test keeps out words that merely begin with select, such
    // as "selected".
    if (text.size() < 7 || !SameName(text.substr(0, 6), "select") || !std::isspace(static_cast<unsigned char>(text[6])))
        return false;
    // One statement: no separator inside, outside quotes as well.
    return text.find(';') == std::string::npos;
}

std::unique_ptr<IJetReader> OpenJetDatabase(const std::string& path)
{
    // Tested first so that a file of another kind gets its own message and does not reach
    // libmdbsql.
    if (!HasJetSignature(path))
        throw MrvnError(42002, kSource, "The file is not an old run database.");
    return std::make_unique<MdbJetReader>(path);
}

} // namespace oldruns
