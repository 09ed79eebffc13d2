#pragma once
#include <string>

namespace runfile {

// What the head of a file says it is. This is the one place that tells run
// files, old XML run files and old run databases apart by their first bytes;
// the version of an old database is read by whoever can open it.
enum class FileHead {
    Unreadable, // missing, empty or not readable
    OldXml,     // "<VERSION>2.0</VERSION>" or "<Kestrin><ZEB" in the first two lines
    Sqlite,     // "SQLite format 3" in the first two lines
    JetDatabase, // the signature of a Jet (Access 97 to 2003) database; Access
                 // 2007 (ACE) files are not old run databases
    Other
};

// Reads at most the first two lines (and never more than 64 KiB).
FileHead ProbeFileHead(const std::string& path);

} // namespace runfile
