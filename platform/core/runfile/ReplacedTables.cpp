/*
 * Finds and drops the set-aside tables by their name prefix alone.
 */
#include "platform/core/runfile/ReplacedTables.h"

#include "platform/core/runfile/SqliteDb.h"

#include <cstdint>

namespace runfile {

std::vector<std::string> ReplacedTables(SqliteDb& db)
{
    // Compared with substr because LIKE would take the prefix's underscores as wildcards.
    auto s = db.Prepare("SELECT name FROM main.sqlite_master WHERE type = 'table' AND substr(name, 1, ?) = ? "
                        "ORDER BY name");
    s.Bind(1, static_cast<std::int64_t>(kReplacedPrefix.size())).Bind(2, kReplacedPrefix);
    std::vector<std::string> names;
    while (s.Step())
        names.push_back(s.GetText(0));
    return names;
}

void DropReplacedTables(SqliteDb& db)
{
    // The names are collected first, so no query is reading the schema while tables are dropped.
    for (const std::string& name : ReplacedTables(db))
        db.Exec("DROP TABLE main." + QuoteIdentifier(name));
}

} // namespace runfile
