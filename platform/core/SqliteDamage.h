#pragma once
#include "interfaces/MrvnError.h"

#include <sqlite3.h>
#include <string>
#include <string_view>

namespace core {

// SQLite's codes of a file whose pages make no sense: a damaged file, not
// one that lacks a table or column.
inline bool TellsDamage(long code)
{
    const long primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite's own words in an error of the file wrapper (runfile::SqliteDb):
// without the file's name before them and the statement after them.
inline std::string SqliteWords(const std::string& description)
{
    std::string words = description.substr(0, description.rfind(" ["));
    constexpr std::string_view kUnreadable = " is not a readable database: ";
    const auto at = words.find(kUnreadable);
    if (at != std::string::npos)
        words = words.substr(at + kUnreadable.size());
    return words;
}

} // namespace core
