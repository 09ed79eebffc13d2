/*
 * Exercises the writing of VBA projects and workbooks by saving them into temporary directories
 * and reading the results back with independent readers: libgsf for the compression, the OLE
 * container and the zip package, pugixml for the XML. The workbook tests mostly follow one path:
 * cells, formulas or filled columns go into a Workbook, FormulaEvaluator stores the results in it,
 * SaveWorkbook writes it, and XmlParts or a plain stream looks at what landed on disk. Calculation
 * has to come before the save, because the cached formula results in the file come from it.
 * Several tests also count directory entries, so a failed or stopped save that left a temporary
 * file behind would show.
 */
#include "platform/excel/VbaProject.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/excel/FormulaEvaluator.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-msvba.h>
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <map>
#include <pugixml.hpp>

#include <sstream>

#include <filesystem>
#include <fstream>

using namespace excel;

namespace {

// The length comes from the string's iterators and not from a terminator, so bytes after an
// embedded NUL are kept.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> Hex(const char* text)
{
    // The stream splits on white space, so each byte has to stand apart as its own hexadecimal
    // number. A token that is not hexadecimal makes std::stoul throw, which fails the test instead
    // of shortening the table.
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

// libgsf's own decompressor: an independent reading of the format.
std::string GsfInflate(const std::vector<std::uint8_t>& compressed)
{
    // FALSE leaves the buffer with its owner: libgsf reads straight from the vector, which
    // therefore has to outlive the input object.
    GsfInput* input = gsf_input_memory_new(compressed.data(), static_cast<gsf_off_t>(compressed.size()), FALSE);
    int size = 0;
    // The last FALSE asks for no terminating NUL, so the text's length is known from size alone. A
    // null result means the data could not be inflated, and it becomes an empty string that then
    // fails the caller's comparison.
    guint8* data = gsf_vba_inflate(input, 0, &size, FALSE);
    std::string text =
        data ? std::string(reinterpret_cast<char*>(data), static_cast<std::size_t>(size)) : std::string();
    // The inflated buffer belongs to the caller and comes from GLib's allocator, so it goes back
    // through g_free, which also accepts null.
    g_free(data);
    g_object_unref(input);
    return text;
}

} // namespace

TEST(OvbaCompression, DocumentedExamplesByteForByte)
{
    // Comparing exact bytes is stricter than a round trip: a compressor that picked other matches
    // could still decompress correctly, yet it would fail here.
    const struct {
        const char* text;
        const char* compressed;
    } cases[] = {
        // No compression possible.
        {"abcdefghijklmnopqrstuv.",
         "01 19 B0 00 61 62 63 64 65 66 67 68 00 69 6A 6B 6C 6D 6E 6F 70 00 71 72 73 74 75 76 2E"},
        // Normal compression.
        {"#aaabcdefaaaaghijaaaaaklaaamnopqaaaaaaaaaaaarstuvwxyzaaa",
         "01 2F B0 00 23 61 61 61 62 63 64 65 82 66 00 70 61 67 68 69 6A 01 38 08 61 6B 6C 00 20 6D 6E 6F 70 06 71 "
         "02 70 04 00 72 73 74 75 76 10 77 78 79 7A 00 2C"},
    };
    for (const auto& c : cases) {
        const auto input = Bytes(c.text);
        EXPECT_EQ(OvbaCompress(input), Hex(c.compressed)) << c.text;
        std::vector<std::uint8_t> back;
        // The decompressor is given the table's bytes and not the output of OvbaCompress, so
        // matching mistakes in the two functions cannot cancel each other out.
        ASSERT_TRUE(OvbaDecompress(Hex(c.compressed), back));
        EXPECT_EQ(back, input);
    }
}

TEST(OvbaCompression, MaximumCompressionAndLongTextsRoundTripThroughLibgsf)
{
    // A run of one letter: one literal and one copy token.
    const auto run = Bytes(std::string(15, 'a'));
    const auto packed = OvbaCompress(run);
    // The seven bytes are one signature byte, a two-byte chunk header, one flag byte, the literal
    // 'a' and a two-byte copy token that repeats it for the other 14 letters.
    EXPECT_EQ(packed.size(), 7u);
    EXPECT_EQ(GsfInflate(packed), std::string(15, 'a'));

    // Several chunks of VBA-like text, and a chunk that does not compress.
    std::string code;
    // Each line has 50 or 51 characters, so 900 of them give more than 45,000 bytes, which spans
    // at least eleven chunks of 4096. The changing column number keeps the lines from being one
    // exact repetition.
    for (int i = 0; i < 900; ++i)
        code += "    dblTemp = dblTemp + Sqr(r.Cells(1, " + std::to_string(i % 17 + 1) + ").Value)\r\n";
    std::string noise;
    std::uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        // A linear congruential generator with a fixed start gives the same noise on each run; the
        // unsigned product wraps by definition. The top byte is used because the low bits of such
        // a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    for (const std::string& text : {code, noise}) {
        const auto compressed = OvbaCompress(Bytes(text));
        // The 5000 noise bytes fill one chunk and 904 bytes of a second. Since padding can make
        // the result longer than the input, the comparison covers just the first text.size()
        // bytes.
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(OvbaDecompress(compressed, back));
        // The last raw chunk is padded to 4096 bytes.
        EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(text.size())), text);
        // The size limit applies to the repetitive code alone. Noise has no repeats worth a copy
        // token, so it cannot be expected to shrink.
        if (text == code) {
            EXPECT_LT(compressed.size(), text.size() / 3);
        }
    }
    // libgsf's reader agrees over two chunks (it loses its way in a third
    // chunk of any writer's stream, so the cross-check stops there).
    const std::string twoChunks = code.substr(0, 8000);
    EXPECT_EQ(GsfInflate(OvbaCompress(Bytes(twoChunks))), twoChunks);
    {}
}

TEST(VbaProjectFile, ReadsBackWithLibgsfWithTheModelModule)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("vbaProject.bin").toStdString();
    VbaProjectContent content;
    // These are names for the sheets' own modules. The content holds no source for them, yet the
    // project has to contain a module for each, as the lookups at the end check.
    content.sheetCodeNames = {"Sheet1", "Sheet2"};
    const std::string code = "Public Function gepModel(ByRef r As Range) As Double\r\n    gepModel = r.Cells(1, "
                             "1).Value * 2\r\nEnd Function\r\n";
    content.modules.push_back({"Model", code});
    std::string error;
    ASSERT_TRUE(WriteVbaProject(content, path, error)) << error;

    gsf_init();
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &err);
    ASSERT_NE(input, nullptr);
    // The file is opened layer by layer: the raw file, the OLE container in it, the VBA storage in
    // that, and then the reader that decompresses the modules. Each layer is asserted because the
    // next one is built on it.
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    ASSERT_NE(ole, nullptr);
    GsfInput* vbaDir = gsf_infile_child_by_name(ole, "VBA");
    ASSERT_NE(vbaDir, nullptr);
    GsfInfile* vba = gsf_infile_msvba_new(GSF_INFILE(vbaDir), &err);
    ASSERT_NE(vba, nullptr) << (err ? err->message : "");
    // Stealing hands the table over to the test, which has to destroy it. The strings looked up in
    // it belong to the table, so they are used before g_hash_table_destroy.
    GHashTable* modules = gsf_infile_msvba_steal_modules(GSF_INFILE_MSVBA(vba));
    ASSERT_NE(modules, nullptr);
    auto* model = static_cast<const char*>(g_hash_table_lookup(modules, "Model"));
    ASSERT_NE(model, nullptr);
    // The module's source is a buffer without a terminating NUL: compared
    // over the expected text's length, strncmp stops at the first difference.
    const std::string expected = "Attribute VB_Name = \"Model\"\r\n" + code;
    EXPECT_EQ(std::strncmp(model, expected.c_str(), expected.size()), 0);
    // ThisWorkbook appears nowhere in the content, so finding it shows that the writer adds the
    // workbook's own module by itself.
    EXPECT_NE(g_hash_table_lookup(modules, "ThisWorkbook"), nullptr);
    EXPECT_NE(g_hash_table_lookup(modules, "Sheet2"), nullptr);
    g_hash_table_destroy(modules);
    g_object_unref(vba);
    g_object_unref(vbaDir);
    g_object_unref(ole);
    g_object_unref(input);
}

TEST(WorkbookWriter, WritesAWholeFileOrLeavesTheOldOne)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("model.xlsm").toStdString();
    {
        // The inner scope closes the stream, which flushes the old text to disk before the save is
        // tried.
        std::ofstream old(path);
        old << "previous workbook";
    }
    Workbook book;
    Worksheet& sheet = book.Add();
    sheet.SetName("Training");
    sheet.SetNumber(2, 1, 4);
    sheet.SetFormula(2, 2, "=A2*2");
    book.AddModule("Model", "Public Function f()\r\nEnd Function\r\n");
    // Two sheets of one name: the writer refuses, the old file stays.
    book.Add().SetName("Training");
    FormulaEvaluator(book).CalculateAll();
    std::string error;
    EXPECT_FALSE(SaveWorkbook(book, path, error));
    EXPECT_FALSE(error.empty());
    std::ifstream kept(path);
    // The extra parentheses keep this from being parsed as a function declaration, and {} stands
    // for the end-of-stream iterator.
    std::string content((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(content, "previous workbook");
    // A count of one means that just the old workbook is there: the refused save left no temporary
    // file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);

    // Sheets are counted from 1, so this renames the second one and removes the clash. The same
    // Workbook is then saved again, which shows that a refusal leaves it usable.
    book.Sheet(2)->SetName("Testing");
    error.clear();
    ASSERT_TRUE(SaveWorkbook(book, path, error)) << error;
    std::ifstream written(path, std::ios::binary);
    char magic[2] = {};
    written.read(magic, 2);
    // A zip archive begins with the letters PK, so this tells a real package from the old text.
    EXPECT_EQ(std::string(magic, 2), "PK");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);
}

namespace {

// Every XML part of a written package, by name.
std::map<std::string, std::string> XmlParts(const std::string& path)
{
    std::map<std::string, std::string> parts;
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &err);
    // A file that cannot be opened, or is not a zip, gives an empty map. Callers have to check for
    // that, since a loop over no parts would pass without testing anything.
    if (!input)
        return parts;
    GsfInfile* zip = gsf_infile_zip_new(input, &err);
    // The zip reader holds its own reference to the input, so the local one can be dropped here,
    // before the null check, and both outcomes release it.
    g_object_unref(input);
    if (!zip)
        return parts;
    // The walk calls itself for folders, which a lambda stored with auto could not do by name. The
    // std::function gives it a name to capture by reference.
    std::function<void(GsfInfile*, const std::string&)> walk = [&](GsfInfile* dir, const std::string& prefix) {
        for (int i = 0; i < gsf_infile_num_children(dir); ++i) {
            GsfInput* child = gsf_infile_child_by_index(dir, i);
            const std::string name = prefix + gsf_input_name(child);
            // In libgsf's zip reader plain files are GsfInfile objects too, so the type alone does
            // not tell a folder. The child count does: it is negative for a file and zero or more
            // for a folder.
            if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
                walk(GSF_INFILE(child), name + "/");
            } else if (name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".rels"))) {
                // The string is sized first and then filled in place. An empty part skips the read
                // but still gets an entry in the map. Binary parts such as the VBA project fail
                // the suffix test above and are left out.
                std::string text(static_cast<std::size_t>(gsf_input_size(child)), '\0');
                if (!text.empty())
                    gsf_input_read(child, text.size(), reinterpret_cast<guint8*>(text.data()));
                parts[name] = text;
            }
            // Each child comes with a reference of its own, released here after any walk into it
            // is done.
            g_object_unref(child);
        }
    };
    walk(zip, "");
    g_object_unref(zip);
    return parts;
}

} // namespace

// Texts from a run (labels, function names) with characters XML forbids, in
// text cells, formulas and their cached texts: both kinds of workbook read
// back as well-formed XML that holds the texts with those characters
// replaced.
TEST(WorkbookWriter, TextsWithCharactersXmlForbidsStayReadableInBothKinds)
{
    // The text with the NUL is built with an explicit length of 6, because a plain literal would
    // end at the NUL and lose "in".
    const std::vector<std::string> hostile = {
        "label\xEF\xBF\xBE",          // U+FFFE
        "label\xEF\xBF\xBF",          // U+FFFF
        std::string("nul\0in", 6),    // NUL
        "bell\x07 escape\x1b form\x0c", //
        "bad utf8 \xff\xc0\xaf",      //
        "lone \xed\xa0\x80 surrogate", //
        "<tag attr=\"&amp;\"/>]]>",   // markup stays text
    };
    // The flag decides both the extension and whether a module is added, so the same texts pass
    // through the writer with and without a macro project.
    for (const bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "plain");
        QTemporaryDir dir;
        const std::string path = dir.filePath(embedded ? "model.xlsm" : "model.xlsx").toStdString();
        Workbook book;
        Worksheet& sheet = book.Add();
        sheet.SetName("Training");
        for (std::size_t k = 0; k < hostile.size(); ++k) {
            const int row = static_cast<int>(k) + 1;
            sheet.SetText(row, 1, hostile[k]);
            std::string quoted;
            // Inside a formula's text literal a quote is written twice. The formula then evaluates
            // to the original text, and that is why column B's cached value can be compared with
            // the same expectation as column A.
            for (char c : hostile[k])
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            sheet.SetFormula(row, 2, "=\"" + quoted + "\"");
        }
        if (embedded)
            book.AddModule("Model", "Public Function f()\r\nEnd Function\r\n");
        FormulaEvaluator(book).CalculateAll();
        std::string error;
        ASSERT_TRUE(SaveWorkbook(book, path, error)) << error;

        const auto parts = XmlParts(path);
        ASSERT_TRUE(parts.count("xl/worksheets/sheet1.xml")) << "parts: " << parts.size();
        // Well-formedness is checked on each XML part and not just on the sheet, since one
        // character that XML forbids makes a whole part unreadable.
        for (const auto& [name, text] : parts) {
            pugi::xml_document doc;
            const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
            EXPECT_TRUE(parsed) << name << ": " << parsed.description();
        }
        pugi::xml_document doc;
        const std::string& sheetXml = parts.at("xl/worksheets/sheet1.xml");
        ASSERT_TRUE(doc.load_buffer(sheetXml.data(), sheetXml.size()));
        for (std::size_t k = 0; k < hostile.size(); ++k) {
            const std::string row = std::to_string(k + 1);
            // The expectation comes from XmlText itself, so this test shows that the writer
            // applies it and that escaping survives a parse. Which characters it replaces is
            // pinned down with literal bytes in XmlTextReplacesOnlyWhatXmlForbids.
            const std::string expected = XmlText(hostile[k]);
            // child_value returns a C string, so a NUL left in the expectation could not be
            // matched by what the parser returns.
            EXPECT_EQ(expected.find('\0'), std::string::npos);
            // local-name() makes the query independent of any namespace prefix. The text may sit
            // at any depth below cell A, while the cached result of cell B has to be a direct
            // child named v.
            const auto text = doc.select_node(("//*[local-name()='c'][@r='A" + row + "']//*[local-name()='t']").c_str());
            ASSERT_TRUE(text) << row;
            EXPECT_EQ(std::string(text.node().child_value()), expected) << row;
            const auto cached = doc.select_node(("//*[local-name()='c'][@r='B" + row + "']/*[local-name()='v']").c_str());
            ASSERT_TRUE(cached) << row;
            EXPECT_EQ(std::string(cached.node().child_value()), expected) << row;
        }
    }
}

TEST(WorkbookWriter, XmlTextReplacesOnlyWhatXmlForbids)
{
    // EF BF BD is U+FFFD, the replacement character. A well-formed but forbidden character is
    // replaced once as a whole, so the three bytes of U+FFFE give one replacement. Malformed input
    // is replaced byte by byte: C0 AF gives two and F4 90 80 80 gives four. Tab, line feed and
    // carriage return are allowed and stay.
    struct Row {
        std::string text, expected;
    } rows[] = {
        {"plain caf\xC3\xA9 \xF0\x9F\x98\x80 tab\tline\ncr\r", "plain caf\xC3\xA9 \xF0\x9F\x98\x80 tab\tline\ncr\r"},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
        {"\x01\x1f", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},   // overlong
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},   // cut short
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // beyond U+10FFFF
    };
    for (const Row& r : rows)
        EXPECT_EQ(XmlText(r.text), r.expected) << r.text;
}

namespace {

// The same sheet twice: once cell by cell, once with filled columns; the
// decorations (formats, cells below, a formula over the rows) go on both.
struct FillCase {
    const char* name;
    int rows;
    std::function<void(Worksheet&, bool filled, const std::vector<double>& a, const std::vector<double>& b)> build;
};

void NumbersColumn(Worksheet& s, bool filled, int column, const std::vector<double>& values)
{
    // A filled column takes NaN as a gap. The cell-by-cell branch reaches the same result by
    // writing no cell for NaN, so with values {1, nan, 3} rows 2 and 4 get numbers and row 3 stays
    // empty.
    if (filled) {
        s.FillNumbers(column, 2, values);
        return;
    }
    for (std::size_t k = 0; k < values.size(); ++k)
        if (!std::isnan(values[k]))
            s.SetNumber(static_cast<int>(k) + 2, column, values[k]);
}

void FormulaColumn(Worksheet& s, bool filled, int column, int rows, const std::string& formula)
{
    // Row 2 is an ordinary cell in both variants. The fill then covers rows 3 to rows + 1, and its
    // last argument says that the formula's text is written as for row 2, so row 5 of "=A2*2"
    // reads "=A5*2".
    s.SetFormula(2, column, formula);
    if (filled)
        s.FillFormula(column, 3, rows + 1, formula, 2);
    else
        s.SetFormulaRange(2, column, rows + 1, column, formula);
}

std::map<std::string, std::string> Written(Workbook& book, const std::string& path)
{
    // The results have to be in the book before it is saved, because the comparison includes the
    // cached values in the sheet's XML.
    FormulaEvaluator(book).CalculateAll();
    std::string error;
    EXPECT_TRUE(SaveWorkbook(book, path, error)) << error;
    auto parts = XmlParts(path);
    parts.erase("docProps/core.xml"); // the time of writing
    return parts;
}

} // namespace

TEST(FilledColumns, WriteTheSameWorkbookAsCellsWrittenOneByOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FillCase cases[] = {
        {"numbers with gaps and a whole-column colour", 9,
         [](Worksheet& s, bool f, const std::vector<double>& a, const std::vector<double>& b) {
             s.SetText(1, 1, "x");
             NumbersColumn(s, f, 1, a);
             NumbersColumn(s, f, 2, b);
             s.SetFontColor(1, 2, 10, 2, 53); // the gaps become formatted blanks
         }},
        {"formulas with numbers, texts and errors, and statistics over them", 9,
         [](Worksheet& s, bool f, const std::vector<double>& a, const std::vector<double>& b) {
             NumbersColumn(s, f, 1, a);
             NumbersColumn(s, f, 2, b);
             // The data make this one formula give each kind of result: row 2 has 1 and 4 and
             // divides by 4 - 4, an error; row 5 has 4.5 and 4 and gives the text; row 8 has 1e-7
             // and 3 and gives the number -1e-7.
             FormulaColumn(s, f, 3, 9, "=IF(A2>=B2,\"OK (TP)\",A2/(B2-4))");
             // $F$1 has to stay fixed while C2 moves with the row. F1 is set after this line,
             // which is fine because nothing is calculated until Written runs.
             FormulaColumn(s, f, 4, 9, "=IF(ISNUMBER(C2),C2*$F$1,0)");
             s.SetNumber(1, 6, 2.5);
             s.SetFormula(2, 6, "=COUNTIF(C2:C10,\"OK*\")");
             s.SetFormula(3, 6, "=CORREL(A2:A10,D2:D10)");
             s.SetFormula(4, 6, "=COUNT(A2:A10)");
             s.SetFontColor(2, 3, 10, 4, 31);
         }},
        {"a format on some rows only, and cells below the filled rows", 9,
         [](Worksheet& s, bool f, const std::vector<double>& a, const std::vector<double>& b) {
             NumbersColumn(s, f, 1, a);
             FormulaColumn(s, f, 2, 9, "=A2*2");
             // The bold covers rows 4 to 6 and the fill rows 6 to 12, so formats begin and end
             // inside the filled rows 2 to 10, overlap at row 6 and run on past the end of the
             // fill.
             s.SetBold(4, 1, 6, 2, true);
             s.SetFill(6, 2, 12, 2, Fill{Fill::Kind::Index, 34});
             s.SetNumber(12, 1, 7);
             s.SetFormula(12, 2, "=SUM(B2:B10)+A12");
             (void)b;
         }},
    };
    // Nine values land in rows 2 to 10. The gaps differ between the two columns, so some rows have
    // a number in one column and a blank in the other.
    const std::vector<double> a = {1, nan, 3, 4.5, -2, nan, 1e-7, 8, 9};
    const std::vector<double> b = {4, 2, nan, 4, -2, 0, 3, nan, 1e9};
    QTemporaryDir dir;
    for (const FillCase& c : cases) {
        Workbook byCells, byColumns;
        c.build(byCells.Add(), false, a, b);
        c.build(byColumns.Add(), true, a, b);
        const auto expected = Written(byCells, dir.filePath("cells.xlsx").toStdString());
        const auto actual = Written(byColumns, dir.filePath("filled.xlsx").toStdString());
        // Without this check, two failed saves would give two empty maps that compare as equal.
        ASSERT_FALSE(expected.empty()) << c.name;
        for (const auto& [part, text] : expected) {
            const auto found = actual.find(part);
            ASSERT_NE(found, actual.end()) << c.name << " " << part;
            EXPECT_EQ(found->second, text) << c.name << " " << part;
        }
        // The loop above looks up just the expected parts, so an extra part in the filled workbook
        // would show in the count alone.
        EXPECT_EQ(actual.size(), expected.size()) << c.name;
        // What the model reads back agrees cell by cell.
        const Worksheet& x = *byCells.Sheet(1);
        const Worksheet& y = *byColumns.Sheet(1);
        EXPECT_EQ(y.MaxRow(), x.MaxRow()) << c.name;
        for (int col = 1; col <= x.MaxColumn(); ++col)
            for (int row = 1; row <= x.MaxRow(); ++row) {
                EXPECT_EQ(y.Kind(row, col), x.Kind(row, col)) << c.name << " " << row << "," << col;
                EXPECT_EQ(y.Formula(row, col), x.Formula(row, col)) << c.name << " " << row << "," << col;
                EXPECT_EQ(y.GetValue(row, col).Display(), x.GetValue(row, col).Display())
                    << c.name << " " << row << "," << col;
                EXPECT_EQ(y.StyleAt(row, col), x.StyleAt(row, col)) << c.name << " " << row << "," << col;
            }
    }
}

TEST(FilledColumns, KeepTheirRowsToThemselves)
{
    const std::vector<double> values = {1, 2, 3};
    Workbook book;
    Worksheet& s = book.Add();
    s.SetText(1, 1, "x");
    s.SetNumber(9, 2, 5);
    EXPECT_TRUE(s.CanFill(1, 2, 4));
    // The rows run from 2 to 9 inclusive, and row 9 of column 2 holds the 5. One row fewer, as in
    // the next check, avoids it.
    EXPECT_FALSE(s.CanFill(2, 2, 9)); // a value in the rows
    EXPECT_TRUE(s.CanFill(2, 2, 8));  // the value below moves under the filled rows
    s.FillNumbers(1, 2, values);
    s.FillFormula(2, 2, 8, "=A2+1", 2);
    EXPECT_EQ(s.GetValue(9, 2).number, 5); // kept below the filled rows
    EXPECT_FALSE(s.CanFill(1, 5, 6));      // a column is filled once
    // Rows 2 to 4 of column 1 now belong to the fill, so asking for one of them as a single cell
    // is refused, as is overwriting row 8 of column 2 below.
    EXPECT_THROW(s.At(3, 1), std::logic_error);
    EXPECT_THROW(s.SetNumber(8, 2, 1), std::logic_error);
    // Row 5 onwards is free, but the column already has a fill and does not take a second one.
    EXPECT_THROW(s.FillNumbers(1, 5, values), std::logic_error);
    EXPECT_NO_THROW(s.SetNumber(5, 1, 4)); // the row after the numbers
    // The formula was given for row 2; two rows further down, A2 has become A4.
    EXPECT_EQ(s.Formula(4, 2), "=A4+1");
}

TEST(WorkbookWriter, AStoppedCalculationOrSaveLeavesTheOldFileAndNothingElse)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("model.xlsx").toStdString();
    {
        std::ofstream old(path);
        old << "previous workbook";
    }
    std::vector<double> values(20000);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<double>(k % 97);
    Workbook book;
    Worksheet& s = book.Add();
    s.FillNumbers(1, 2, values);
    s.SetFormula(2, 2, "=A2*2");
    s.FillFormula(2, 3, 20001, "=A2*2", 2);

    int asked = 0;
    // The callback agrees once and refuses at its second call. The count of exactly 2 checked next
    // shows that the evaluator asks more than once over 20,000 formulas and stops asking after a
    // no.
    EXPECT_FALSE(FormulaEvaluator(book).CalculateAll([&] { return ++asked < 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(s.GetValue(20001, 2).IsEmpty()); // the rest was left

    // The full calculation runs on the same book that was stopped before, so the save below starts
    // from complete results.
    ASSERT_TRUE(FormulaEvaluator(book).CalculateAll([] { return true; }));
    std::vector<std::size_t> heard;
    std::string error;
    EXPECT_FALSE(SaveWorkbook(book, path, error, [&](std::size_t written, std::size_t total) {
        heard.push_back(written);
        EXPECT_GT(total, 20001u); // the rows, then the packing's share
        return heard.size() < 3;
    }));
    // The fixed text lets a caller tell a stop it asked for from a real failure.
    EXPECT_EQ(error, kSaveStopped);
    // Progress comes after each 4096 rows, and the third report is the one answered with no.
    EXPECT_EQ(heard, (std::vector<std::size_t>{4096, 8192, 12288}));
    std::ifstream kept(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "previous workbook");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);
}

// Packing the file at the end takes seconds for a large workbook: a stop
// asked then ends the save as at once, leaving the target as it was.
TEST(WorkbookWriter, AStopWhileTheFileIsPackedLeavesNothingBehind)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("packed.xlsm").toStdString();
    {
        std::ofstream previous(path);
        previous << "previous workbook";
    }
    std::vector<double> values(5000);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<double>(k % 89);
    Workbook book;
    Worksheet& s = book.Add();
    s.FillNumbers(1, 1, values);
    book.AddModule("Model", "Function gepModel(d)\n    gepModel = 1\nEnd Function\n");
    std::vector<std::size_t> heard;
    std::size_t whole = 0;
    std::string error;
    // Every row is written before the stop: it comes at the packing's first
    // question, which tells the rows and as much of the packing as is done
    // by then (how much depends on the machine, never whether it is asked).
    EXPECT_FALSE(SaveWorkbook(book, path, error, [&](std::size_t written, std::size_t total) {
        heard.push_back(written);
        whole = total;
        // 4096 is below 5000, so the first report is answered yes. The next figure is at least
        // 5000, which means that the rows are done, and it gets the no.
        return written < values.size();
    }));
    EXPECT_EQ(error, kSaveStopped);
    // Exactly two reports: one while rows are written and one while packing. A third would mean
    // that the save went on asking after the no.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.front(), 4096u);
    EXPECT_GE(heard.back(), values.size());
    EXPECT_LT(heard.back(), whole); // the packing had not ended
    std::ifstream kept(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "previous workbook");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);

    // Left to its end, the same save writes the workbook.
    ASSERT_TRUE(SaveWorkbook(book, path, error, [](std::size_t, std::size_t) { return true; })) << error;
    std::ifstream written(path, std::ios::binary);
    char magic[2] = {};
    written.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "PK");
}
