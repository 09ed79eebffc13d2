#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runfile {

class SqliteDb;

// Tables that a change of the data replaced, set aside under another name
// in its transaction and dropped once it is committed (a rename is quick; a
// drop is one long step of SQLite's): kReplacedPrefix and the name they had,
// with a number when that is taken. Nothing reads them. A program that ends
// between the commit and the drop leaves them in the file, where the next
// drop, or the opening of the run, takes them away.
inline constexpr std::string_view kReplacedPrefix = "prep_old_";

// The tables set aside in the file of `db` ("main"), in name order.
std::vector<std::string> ReplacedTables(SqliteDb& db);
// Drops them, each in a transaction of its own unless the caller has one
// open.
void DropReplacedTables(SqliteDb& db);

} // namespace runfile
