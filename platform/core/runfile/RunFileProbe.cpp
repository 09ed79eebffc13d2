#include "platform/core/runfile/RunFileProbe.h"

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
    if (end != std::string::npos)
        end = head.find('\n', end + 1);
    const std::string lines = end == std::string::npos ? head : head.substr(0, end + 1);
    if (lines.find("<VERSION>2.0</VERSION>") != std::string::npos || lines.find("<Kestrin><ZEB") != std::string::npos)
        return FileHead::OldXml;
    if (lines.find("SQLite format 3") != std::string::npos)
        return FileHead::Sqlite;
    static const std::string kJet("\x00\x01\x00\x00Standard Jet DB", 19);
    if (head.compare(0, kJet.size(), kJet) == 0)
        return FileHead::JetDatabase;
    return FileHead::Other;
}

} // namespace runfile
