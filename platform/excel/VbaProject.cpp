/*
 * Builds the streams of a VBA project from module names and source text and stores them in a
 * compound file. WriteVbaProject first has BuildVbaProjectStreams assemble the streams in memory,
 * then writes them through libgsf, with dir and the module streams inside the VBA folder. The
 * module sources and dir go through OvbaCompress, which works in chunks that stand alone;
 * OvbaDecompress reverses it. Both directions take the layout of a copy token from Help, so a
 * change there affects both.
 */
#include "platform/excel/VbaProject.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <mutex>

namespace excel {

namespace {

// Source bytes per chunk. Matches stay inside one chunk, so a distance takes at most 12 bits of a
// token and leaves at least 4 for the length.
constexpr std::size_t kChunk = 4096;

struct CopyTokenHelp {
    std::uint16_t lengthMask;
    int bitCount;
    std::size_t maximumLength;
};

// Divides the 16 bits of a copy token: the further into the chunk, the more bits the distance
// takes and the fewer the length. With difference 100, bitCount rises from 4 to 7 (128 is the
// first power of two not below 100), lengthMask is 0x01FF and maximumLength is 511 + 3 = 514.
CopyTokenHelp Help(std::size_t difference)
{
    int bitCount = 4;
    while ((std::size_t{1} << bitCount) < difference)
        ++bitCount;
    const auto lengthMask = static_cast<std::uint16_t>(0xFFFFu >> bitCount);
    return {lengthMask, bitCount, static_cast<std::size_t>(lengthMask) + 3};
}

// Appends one chunk to out: a two-byte header, then groups of a flag byte and up to eight items,
// each a literal byte or a two-byte copy token. A set flag bit, lowest bit first, marks a token.
// Matching is greedy and tries every earlier position of the chunk.
void CompressChunk(std::span<const std::uint8_t> data, std::size_t start, std::vector<std::uint8_t>& out)
{
    const std::size_t end = std::min(start + kChunk, data.size());
    const std::size_t chunkStart = out.size();
    // Room for the header, which can be filled in only once the chunk's size is known.
    out.push_back(0);
    out.push_back(0);
    // Two header bytes plus 4096: data that does not fit below this limit is stored raw instead.
    const std::size_t compressedEnd = chunkStart + 4098;
    std::size_t current = start;
    while (current < end && out.size() < compressedEnd) {
        const std::size_t flagIndex = out.size();
        std::uint8_t flags = 0;
        out.push_back(0);
        for (int bit = 0; bit < 8 && current < end && out.size() < compressedEnd; ++bit) {
            // The longest match, the nearest candidate winning a tie.
            std::size_t bestLength = 0, bestCandidate = 0;
            // Runs from current - 1 down to start. The first byte of a chunk has no candidate, so
            // it always becomes a literal.
            for (std::size_t candidate = current; candidate-- > start;) {
                std::size_t c = candidate, d = current, length = 0;
                // d starts at current while c trails it, so a match may overlap itself: five equal
                // bytes become one literal and a copy of length 4 at offset 1.
                while (d < end && data[d] == data[c]) {
                    ++length;
                    ++c;
                    ++d;
                }
                if (length > bestLength) {
                    bestLength = length;
                    bestCandidate = candidate;
                }
            }
            // A shorter match saves nothing against the token's two bytes, and the token stores
            // length - 3, which must not be negative.
            if (bestLength >= 3) {
                const CopyTokenHelp help = Help(current - start);
                const std::size_t length = std::min(bestLength, help.maximumLength);
                const std::size_t offset = current - bestCandidate;
                if (out.size() + 1 < compressedEnd) {
                    // The distance sits in the high bits, less 1. For 100 bytes into the chunk,
                    // offset 10 and length 5, this is (9 << 9) | 2 = 0x1202, written as 02 12.
                    const auto token =
                        static_cast<std::uint16_t>(((offset - 1) << (16 - help.bitCount)) | (length - 3));
                    out.push_back(static_cast<std::uint8_t>(token & 0xFF));
                    out.push_back(static_cast<std::uint8_t>(token >> 8));
                    flags = static_cast<std::uint8_t>(flags | (1u << bit));
                    current += length;
                } else {
                    // No room for a two-byte token: filling up to the limit ends both loops while
                    // current is still before end, and that selects the raw form below.
                    out.resize(compressedEnd);
                }
            } else if (out.size() < compressedEnd) {
                out.push_back(data[current++]);
            }
        }
        if (flagIndex < out.size())
            out[flagIndex] = flags;
    }
    std::uint16_t header;
    if (current < end || out.size() > compressedEnd) {
        // Incompressible: a raw chunk of 4096 bytes.
        out.resize(chunkStart + 2);
        // A raw chunk holds 4096 bytes even when the data ends sooner; zeros fill the rest.
        for (std::size_t i = 0; i < kChunk; ++i)
            out.push_back(start + i < end ? data[start + i] : 0);
        header = static_cast<std::uint16_t>(0x3000 | (4098 - 3));
    } else {
        const std::size_t size = out.size() - chunkStart;
        // The stored size counts the header and is reduced by 3; the top bit marks a compressed
        // chunk. A chunk of 100 bytes in all gets 0xB061.
        header = static_cast<std::uint16_t>(0xB000 | ((size - 3) & 0x0FFF));
    }
    out[chunkStart] = static_cast<std::uint8_t>(header & 0xFF);
    out[chunkStart + 1] = static_cast<std::uint8_t>(header >> 8);
}

void U16(std::vector<std::uint8_t>& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void U32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void Bytes(std::vector<std::uint8_t>& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// UTF-16LE of a text that is ASCII (names and identifiers here).
std::vector<std::uint8_t> Utf16(const std::string& s)
{
    std::vector<std::uint8_t> u;
    for (unsigned char c : s) {
        u.push_back(c);
        u.push_back(0);
    }
    return u;
}

// Writes the id, the length as 32 bits and then the bytes, without a terminator; an empty text
// leaves a length of 0.
void Record(std::vector<std::uint8_t>& b, std::uint16_t id, const std::string& text)
{
    U16(b, id);
    U32(b, static_cast<std::uint32_t>(text.size()));
    Bytes(b, text);
}

// The length counts bytes, not characters: a name of 6 letters is stored with length 12.
void RecordUnicode(std::vector<std::uint8_t>& b, std::uint16_t id, const std::string& text)
{
    const auto u = Utf16(text);
    U16(b, id);
    U32(b, static_cast<std::uint32_t>(u.size()));
    b.insert(b.end(), u.begin(), u.end());
}

void RecordU32(std::vector<std::uint8_t>& b, std::uint16_t id, std::uint32_t value)
{
    U16(b, id);
    U32(b, 4);
    U32(b, value);
}

const char* const kWorkbookBase = "0{00020819-0000-0000-C000-000000000046}";
const char* const kWorksheetBase = "0{00020820-0000-0000-C000-000000000046}";

std::string DocumentSource(const std::string& name, const char* base)
{
    return "Attribute VB_Name = \"" + name + "\"\r\nAttribute VB_Base = \"" + base
           + "\"\r\nAttribute VB_GlobalNameSpace = False\r\nAttribute VB_Creatable = False\r\n"
             "Attribute VB_PredeclaredId = True\r\nAttribute VB_Exposed = True\r\n"
             "Attribute VB_TemplateDerived = False\r\nAttribute VB_Customizable = True\r\n";
}

std::string StandardSource(const VbaModule& module)
{
    std::string code = module.code;
    // Ends the source with a line break unless it has one. The size test comes first because
    // size() - 2 would wrap round for a single character and make compare throw.
    if (!code.empty() && (code.size() < 2 || code.compare(code.size() - 2, 2, "\r\n") != 0))
        code += "\r\n";
    return "Attribute VB_Name = \"" + module.name + "\"\r\n" + code;
}

// Appends the records of one module to dir. Their order is part of the format. The name is written
// four times, twice as bytes and twice as UTF-16, and must equal the name that addStream gives the
// module's stream.
void ModuleRecord(std::vector<std::uint8_t>& b, const std::string& name, bool document)
{
    Record(b, 0x0019, name);
    RecordUnicode(b, 0x0047, name);
    Record(b, 0x001A, name);
    const auto u = Utf16(name);
    U16(b, 0x0032);
    U32(b, static_cast<std::uint32_t>(u.size()));
    b.insert(b.end(), u.begin(), u.end());
    Record(b, 0x001C, "");
    U16(b, 0x0048);
    U32(b, 0);
    RecordU32(b, 0x0031, 0); // the source starts the stream: no compiled code
    RecordU32(b, 0x001E, 0);
    U16(b, 0x002C);
    U32(b, 2);
    U16(b, 0xFFFF);
    U16(b, document ? 0x0022 : 0x0021);
    U32(b, 0);
    U16(b, 0x002B);
    U32(b, 0);
}

} // namespace

// Empty input gives just the leading 0x01, with no chunk after it.
std::vector<std::uint8_t> OvbaCompress(std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> out;
    out.reserve(data.size() / 2 + 16);
    out.push_back(0x01);
    for (std::size_t start = 0; start < data.size(); start += kChunk)
        CompressChunk(data, start, out);
    return out;
}

// Returns false on a wrong first byte, a bad chunk header, a cut token or an offset out of range;
// out may then hold the part decoded so far.
bool OvbaDecompress(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (data.empty() || data[0] != 0x01)
        return false;
    std::size_t pos = 1;
    while (pos < data.size()) {
        if (pos + 2 > data.size())
            return false;
        const std::uint16_t header = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
        const std::size_t size = (header & 0x0FFF) + 3;
        if (((header >> 12) & 0x7) != 0x3)
            return false;
        const bool compressed = (header & 0x8000) != 0;
        // Counted from the header, so it is taken before pos moves past it. The limit keeps reads
        // inside data when the stated size goes beyond its end.
        const std::size_t chunkEnd = std::min(pos + size, data.size());
        const std::size_t decompressedStart = out.size();
        pos += 2;
        if (!compressed) {
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                       data.begin() + static_cast<std::ptrdiff_t>(chunkEnd));
            pos = chunkEnd;
            continue;
        }
        while (pos < chunkEnd) {
            const std::uint8_t flags = data[pos++];
            for (int bit = 0; bit < 8 && pos < chunkEnd; ++bit) {
                if ((flags & (1u << bit)) == 0) {
                    out.push_back(data[pos++]);
                    continue;
                }
                if (pos + 2 > chunkEnd)
                    return false;
                const std::uint16_t token = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
                pos += 2;
                // The split depends on the bytes already produced in this chunk, which matches
                // current - start in CompressChunk.
                const CopyTokenHelp help = Help(out.size() - decompressedStart);
                const std::size_t length = (token & help.lengthMask) + 3;
                const std::size_t offset = (token >> (16 - help.bitCount)) + 1;
                // A copy may not reach back before its own chunk. This also rejects a token as the
                // first item, where nothing has been produced yet.
                if (offset > out.size() - decompressedStart)
                    return false;
                const std::size_t from = out.size() - offset;
                // Copied byte by byte because the source may run into bytes written by this same
                // loop: offset 1 and length 4 repeat the last byte four times.
                for (std::size_t i = 0; i < length; ++i)
                    out.push_back(out[from + i]);
            }
        }
    }
    return true;
}

// Lists the documents first and then the standard modules, in the same order in PROJECT, PROJECTwm
// and dir.
VbaProjectStreams BuildVbaProjectStreams(const VbaProjectContent& content)
{
    VbaProjectStreams s;
    // The workbook stays at index 0, ahead of the sheets; the choice of base class further down
    // relies on it.
    std::vector<std::string> documents{content.workbookCodeName};
    documents.insert(documents.end(), content.sheetCodeNames.begin(), content.sheetCodeNames.end());

    // PROJECT: the project's properties as text.
    s.project = "ID=\"{5D1A0E37-2C4B-4F7A-9E61-3B0C8D2F4A19}\"\r\n";
    for (const auto& d : documents)
        s.project += "Document=" + d + "/&H00000000\r\n";
    for (const auto& m : content.modules)
        s.project += "Module=" + m.name + "\r\n";
    s.project += "Name=\"" + content.projectName
                 + "\"\r\nHelpContextID=\"0\"\r\nVersionCompatible32=\"393222000\"\r\n\r\n"
                   "[Host Extender Info]\r\n&H00000001={3832D640-CF90-11CF-8E43-00A0C911005A};VBE;&H00000000\r\n\r\n"
                   "[Workspace]\r\n";
    for (const auto& d : documents)
        s.project += d + "=0, 0, 0, 0, C\r\n";
    for (const auto& m : content.modules)
        s.project += m.name + "=0, 0, 0, 0, C\r\n";

    // PROJECTwm: each module's name in both encodings.
    auto nameMap = [&](const std::string& name) {
        // For a module called A this gives 41 00 41 00 00 00: the name with a zero byte, then its
        // UTF-16 form with a 16-bit zero.
        Bytes(s.projectwm, name);
        s.projectwm.push_back(0);
        const auto u = Utf16(name);
        s.projectwm.insert(s.projectwm.end(), u.begin(), u.end());
        U16(s.projectwm, 0);
    };
    for (const auto& d : documents)
        nameMap(d);
    for (const auto& m : content.modules)
        nameMap(m.name);
    // An extra 16-bit zero where the next name would begin ends the list.
    U16(s.projectwm, 0);

    // _VBA_PROJECT: version 0xFFFF, no performance cache.
    s.vbaProject = {0xCC, 0x61, 0xFF, 0xFF, 0x00, 0x00, 0x00};

    // dir: information, references, modules.
    std::vector<std::uint8_t> dir;
    RecordU32(dir, 0x0001, 1);      // 32-bit Windows
    RecordU32(dir, 0x0002, 0x0409); // LCID
    RecordU32(dir, 0x0014, 0x0409); // LCID invoke
    U16(dir, 0x0003);               // code page 1252
    U32(dir, 2);
    U16(dir, 1252);
    Record(dir, 0x0004, content.projectName);
    Record(dir, 0x0005, "");
    U16(dir, 0x0040);
    U32(dir, 0);
    Record(dir, 0x0006, "");
    U16(dir, 0x003D);
    U32(dir, 0);
    RecordU32(dir, 0x0007, 0);
    RecordU32(dir, 0x0008, 0);
    // The length says 4 although six bytes follow it, so a reader that steps by the length alone
    // would lose its place here.
    U16(dir, 0x0009);
    U32(dir, 4);
    U32(dir, 1);
    U16(dir, 0);
    Record(dir, 0x000C, "");
    U16(dir, 0x003C);
    U32(dir, 0);
    // One reference: OLE Automation.
    const std::string refName = "stdole";
    const std::string libid =
        "*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#C:\\Windows\\System32\\stdole2.tlb#OLE Automation";
    Record(dir, 0x0016, refName);
    const auto refUnicode = Utf16(refName);
    U16(dir, 0x003E);
    U32(dir, static_cast<std::uint32_t>(refUnicode.size()));
    dir.insert(dir.end(), refUnicode.begin(), refUnicode.end());
    U16(dir, 0x000D);
    // Covers all that follows: the 4 bytes of the inner length, the text, and the closing 4 + 2
    // zero bytes. The text has 94 characters, so this is 104.
    U32(dir, static_cast<std::uint32_t>(4 + libid.size() + 4 + 2));
    U32(dir, static_cast<std::uint32_t>(libid.size()));
    Bytes(dir, libid);
    U32(dir, 0);
    U16(dir, 0);
    // Modules.
    U16(dir, 0x000F);
    U32(dir, 2);
    // Must equal the number of ModuleRecord calls in the two loops below.
    U16(dir, static_cast<std::uint16_t>(documents.size() + content.modules.size()));
    U16(dir, 0x0013);
    U32(dir, 2);
    U16(dir, 0xFFFF);
    auto addStream = [&](const std::string& name, const std::string& source) {
        // Only a view of source, which lives until OvbaCompress has returned its own bytes.
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
        s.moduleStreams.emplace_back(name, OvbaCompress(bytes));
    };
    for (std::size_t i = 0; i < documents.size(); ++i) {
        ModuleRecord(dir, documents[i], true);
        addStream(documents[i], DocumentSource(documents[i], i == 0 ? kWorkbookBase : kWorksheetBase));
    }
    for (const auto& m : content.modules) {
        ModuleRecord(dir, m.name, false);
        addStream(m.name, StandardSource(m));
    }
    U16(dir, 0x0010);
    U32(dir, 0);
    // Compressed as a whole after the last record; the PROJECT, PROJECTwm and _VBA_PROJECT streams
    // stay uncompressed.
    s.dir = OvbaCompress(dir);
    return s;
}

// After the sink is open, a failure only clears ok and the work goes on, so the objects created
// are still closed and released. error is set only when the result is false.
bool WriteVbaProject(const VbaProjectContent& content, const std::string& path, std::string& error)
{
    static std::once_flag init;
    // Initialises libgsf once per process; threads that arrive meanwhile wait until it is done.
    std::call_once(init, [] { gsf_init(); });
    const VbaProjectStreams streams = BuildVbaProjectStreams(content);

    GError* gerror = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &gerror);
    if (!sink) {
        // The message is copied into error before the GError that owns it is freed.
        error = gerror ? gerror->message : "the VBA project file could not be created";
        if (gerror)
            g_error_free(gerror);
        return false;
    }
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    // The outfile holds its own reference to the sink, so this one can be dropped at once.
    g_object_unref(sink);
    bool ok = true;
    auto stream = [&](GsfOutfile* parent, const std::string& name, const std::uint8_t* data, std::size_t size) {
        GsfOutput* child = gsf_outfile_new_child(parent, name.c_str(), FALSE);
        if (!child) {
            ok = false;
            return;
        }
        // An empty stream is still created and closed, just without a write.
        if (size > 0 && !gsf_output_write(child, size, data))
            ok = false;
        if (!gsf_output_close(child))
            ok = false;
        g_object_unref(child);
    };
    stream(root, "PROJECT", reinterpret_cast<const std::uint8_t*>(streams.project.data()), streams.project.size());
    stream(root, "PROJECTwm", streams.projectwm.data(), streams.projectwm.size());
    GsfOutput* vba = gsf_outfile_new_child(root, "VBA", TRUE);
    if (vba) {
        auto* vbaDir = GSF_OUTFILE(vba);
        stream(vbaDir, "_VBA_PROJECT", streams.vbaProject.data(), streams.vbaProject.size());
        stream(vbaDir, "dir", streams.dir.data(), streams.dir.size());
        for (const auto& [name, bytes] : streams.moduleStreams)
            stream(vbaDir, name, bytes.data(), bytes.size());
        // The folder is closed after its streams and before root, as children must be finished
        // before their parent.
        if (!gsf_output_close(vba))
            ok = false;
        g_object_unref(vba);
    } else {
        ok = false;
    }
    // Closing the root completes the compound file, so a failure here counts like a failed write.
    if (!gsf_output_close(GSF_OUTPUT(root)))
        ok = false;
    g_object_unref(root);
    if (!ok)
        error = "the VBA project could not be written to " + path;
    return ok;
}

} // namespace excel
