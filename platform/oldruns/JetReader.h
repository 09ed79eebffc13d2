#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace oldruns {

// A table or query result of an old run database, read whole: the column
// names and every row's values as text (no value: a null).
struct JetTable {
    std::vector<std::string> Columns;
    std::vector<std::vector<std::optional<std::string>>> Rows;

    // The position of a column, its name compared without regard to case;
    // -1 when there is none.
    int Column(const std::string& name) const;
};

// Read access to an old (Jet 4) run database. The reader never writes.
class IJetReader {
public:
    virtual ~IJetReader() = default;
    virtual bool HasTable(const std::string& name) = 0;
    // Every row of the table, in the order the file keeps them. Raises
    // (MrvnError) when the table is missing or cannot be read.
    virtual JetTable ReadTable(const std::string& name) = 0;
    // Runs a stored query. Only a SELECT from one table runs; anything else
    // raises (MrvnError) with the reason.
    virtual JetTable RunSelect(const std::string& query) = 0;
};

// True when the file begins with the signature of a Jet database (Access 97
// to 2003; runfile::ProbeFileHead).
bool HasJetSignature(const std::string& path);

// Opens the database at path (a copy of the user's file: the reader keeps it
// open until it is destroyed) with libmdb. Raises when it cannot be read.
std::unique_ptr<IJetReader> OpenJetDatabase(const std::string& path);

// A stored query that may run: one SELECT statement and nothing after it.
bool IsSingleSelect(const std::string& query);

} // namespace oldruns
