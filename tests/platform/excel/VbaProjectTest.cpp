#include "platform/excel/VbaProject.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/excel/FormulaEvaluator.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile-msvba.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sstream>

#include <filesystem>
#include <fstream>

using namespace excel;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> Hex(const char* text)
{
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
    GsfInput* input = gsf_input_memory_new(compressed.data(), static_cast<gsf_off_t>(compressed.size()), FALSE);
    int size = 0;
    guint8* data = gsf_vba_inflate(input, 0, &size, FALSE);
    std::string text =
        data ? std::string(reinterpret_cast<char*>(data), static_cast<std::size_t>(size)) : std::string();
    g_free(data);
    g_object_unref(input);
    return text;
}

} // namespace

TEST(OvbaCompression, DocumentedExamplesByteForByte)
{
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
        ASSERT_TRUE(OvbaDecompress(Hex(c.compressed), back));
        EXPECT_EQ(back, input);
    }
}

TEST(OvbaCompression, MaximumCompressionAndLongTextsRoundTripThroughLibgsf)
{
    // A run of one letter: one literal and one copy token.
    const auto run = Bytes(std::string(15, 'a'));
    const auto packed = OvbaCompress(run);
    EXPECT_EQ(packed.size(), 7u);
    EXPECT_EQ(GsfInflate(packed), std::string(15, 'a'));

    // Several chunks of VBA-like text, and a chunk that does not compress.
    std::string code;
    for (int i = 0; i < 900; ++i)
        code += "    dblTemp = dblTemp + Sqr(r.Cells(1, " + std::to_string(i % 17 + 1) + ").Value)\r\n";
    std::string noise;
    std::uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    for (const std::string& text : {code, noise}) {
        const auto compressed = OvbaCompress(Bytes(text));
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(OvbaDecompress(compressed, back));
        // The last raw chunk is padded to 4096 bytes.
        EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(text.size())), text);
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
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    ASSERT_NE(ole, nullptr);
    GsfInput* vbaDir = gsf_infile_child_by_name(ole, "VBA");
    ASSERT_NE(vbaDir, nullptr);
    GsfInfile* vba = gsf_infile_msvba_new(GSF_INFILE(vbaDir), &err);
    ASSERT_NE(vba, nullptr) << (err ? err->message : "");
    GHashTable* modules = gsf_infile_msvba_steal_modules(GSF_INFILE_MSVBA(vba));
    ASSERT_NE(modules, nullptr);
    auto* model = static_cast<const char*>(g_hash_table_lookup(modules, "Model"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(std::string(model), "Attribute VB_Name = \"Model\"\r\n" + code);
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
    std::string content((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(content, "previous workbook");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);

    book.Sheet(2)->SetName("Testing");
    error.clear();
    ASSERT_TRUE(SaveWorkbook(book, path, error)) << error;
    std::ifstream written(path, std::ios::binary);
    char magic[2] = {};
    written.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "PK");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 1);
}
