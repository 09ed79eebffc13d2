#pragma once
#include <cstdint>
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

// What the header of an SQLite file says of its length. SQLite reads the
// pages past the end of a file that lost less than a page as empty, and
// its checks pass such a file: only the header's page count tells.
struct HeaderLength {
    bool Told = false;          // the header's page count holds
    std::uint64_t PageSize = 0; // bytes
    std::uint64_t Pages = 0;    // as the header counts them
    std::uint64_t FileSize = 0; // bytes the file holds
    bool CutShort() const { return Told && FileSize < PageSize * Pages; }
};

// Reads the first 100 bytes of path. The page count holds when the
// header's version-valid-for number (offset 92) equals its change counter
// (offset 24), the count (offset 28) is not 0 and the page size is one
// SQLite writes. A file that keeps newer pages beside it (a -wal file, or a
// -journal that undoes an interrupted change) is told by those, not by its
// header: such a file, and one whose header is cut itself, is not Told.
HeaderLength ReadHeaderLength(const std::string& path);

// Whether the file is in WAL mode (its header's read and write versions,
// offsets 18 and 19, are 2): SQLite then keeps -wal and -shm files beside
// it whenever it is open, even for reading.
bool IsWalFile(const std::string& path);

} // namespace runfile
