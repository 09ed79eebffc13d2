/*
 * Tells file kinds apart by their first bytes and reads facts from an SQLite header without
 * opening the database. ReadHeaderLength and IsWalFile both go through ReadHeader, which refuses a
 * file that is too short or lacks the magic, so the fixed offsets they use lie inside the array.
 */
#include "platform/core/runfile/RunFileProbe.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

namespace runfile {

FileHead ProbeFileHead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileHead::Unreadable;
    constexpr std::size_t kLimit = 64 * 1024;
    std::string head(kLimit, '\0');
    in.read(head.data(), static_cast<std::streamsize>(kLimit));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.empty())
        return FileHead::Unreadable;
    // The first two lines (the line break of the second one included).
    std::size_t end = head.find('\n');
    // With fewer than two line breaks in what was read, the whole of it is searched.
    if (end != std::string::npos)
        end = head.find('\n', end + 1);
    const std::string lines = end == std::string::npos ? head : head.substr(0, end + 1);
    if (lines.find("<VERSION>2.0</VERSION>") != std::string::npos || lines.find("<Kestrin><ZEB") != std::string::npos)
        return FileHead::OldXml;
    if (lines.find("SQLite format 3") != std::string::npos)
        return FileHead::Sqlite;
    // The length is given because the signature holds zero bytes, at which a plain literal would
    // end: 4 bytes and 15 letters make 19.
    static const std::string kJet("\x00\x01\x00\x00Standard Jet DB", 19);
    if (head.compare(0, kJet.size(), kJet) == 0)
        return FileHead::JetDatabase;
    return FileHead::Other;
}

namespace {

constexpr std::size_t kHeaderBytes = 100;
// The 16 bytes include the zero that ends the magic in the file.
const std::string kSqliteMagic("SQLite format 3\0", 16);

// The first 100 bytes of an SQLite file; false when the file is shorter or
// has no SQLite magic.
bool ReadHeader(const std::string& path, std::array<unsigned char, kHeaderBytes>& header)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
    return static_cast<std::size_t>(in.gcount()) == header.size()
           && std::equal(kSqliteMagic.begin(), kSqliteMagic.end(), header.begin());
}

// The most significant byte comes first: 00 00 01 02 gives 258.
std::uint32_t BigEndian32(const std::array<unsigned char, kHeaderBytes>& h, std::size_t at)
{
    return (std::uint32_t(h[at]) << 24) | (std::uint32_t(h[at + 1]) << 16) | (std::uint32_t(h[at + 2]) << 8)
           | std::uint32_t(h[at + 3]);
}

// When file_size fails it returns a huge number, so the error code is checked after it.
bool NonEmptyFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

} // namespace

HeaderLength ReadHeaderLength(const std::string& path)
{
    HeaderLength length;
    std::array<unsigned char, kHeaderBytes> header{};
    if (!ReadHeader(path, header))
        return length;
    std::error_code ec;
    length.FileSize = std::filesystem::file_size(path, ec);
    if (ec)
        return length;
    // Two bytes cannot hold 65536, so the format writes 1 for it. The bytes 10 00 in hexadecimal
    // give 4096.
    const std::uint32_t sizeField = (std::uint32_t(header[16]) << 8) | header[17];
    length.PageSize = sizeField == 1 ? 65536 : sizeField;
    length.Pages = BigEndian32(header, 28);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0.
    const bool sizeValid = length.PageSize >= 512 && length.PageSize <= 65536
                           && (length.PageSize & (length.PageSize - 1)) == 0;
    const bool countValid = length.Pages != 0 && BigEndian32(header, 24) == BigEndian32(header, 92);
    length.Told = sizeValid && countValid && !NonEmptyFile(path + "-wal") && !NonEmptyFile(path + "-journal");
    return length;
}

bool IsWalFile(const std::string& path)
{
    std::array<unsigned char, kHeaderBytes> header{};
    return ReadHeader(path, header) && (header[18] == 2 || header[19] == 2);
}

} // namespace runfile
