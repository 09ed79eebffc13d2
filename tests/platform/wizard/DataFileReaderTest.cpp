#include "platform/wizard/DataFileReader.h"

#include "interfaces/MrvnError.h"
#include "tests/platform/wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

using wizard::DataFileReader;
using wizard::RawTable;

TEST(DataFileReader, DetectsSeparatorHeaderAndDecimalPoint)
{
    const struct {
        const char* name;
        const char* text;
        char separator;
        char decimal;
        bool header;
        int columns;
        const char* secondCell;   // row 0, column 1 after the header
    } cases[] = {
        {"comma with header", "x,y,z\n1.5,2,3\n4,5.25,6\n", ',', '.', true, 3, "2"},
        {"semicolon decimal comma", "a;b\n1,5;2,25\n3,0;4\n", ';', ',', true, 2, "2,25"},
        {"tab without header", "1\t2\n3\t4\n", '\t', '.', false, 2, "2"},
        {"blank runs", "a b  c\n1 2   3\n", ' ', '.', true, 3, "2"},
        {"header over nominal column", "colour,size\nred,1\nblue,2\n", ',', '.', true, 2, "1"},
        {"CRLF and blank lines", "p,q\r\n\r\n1,2\r\n3,4\r\n\r\n", ',', '.', true, 2, "2"},
        {"single column series", "sunactivity\n5\n11\n16\n", ',', '.', true, 1, nullptr},
        {"semicolon with point decimals", "a;b\n1.5;2\n", ';', '.', true, 2, "2"},
        {"quoted cells with separators", "\"city, state\",n\n\"Paris, TX\",2\n\"say \"\"hi\"\"\",3\n", ',', '.', true, 2, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RawTable t = DataFileReader::Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(t.Separator, QChar(c.separator));
        EXPECT_EQ(t.DecimalPoint, QChar(c.decimal));
        EXPECT_EQ(t.HasHeader, c.header);
        ASSERT_EQ(t.Labels.size(), c.columns);
        if (c.secondCell) {
            EXPECT_EQ(t.Rows.front()[1], QString::fromUtf8(c.secondCell));
        }
        if (!c.header) {
            EXPECT_EQ(t.Labels.front(), QStringLiteral("d0"));
        }
    }
}

TEST(DataFileReader, ParsesNumbersInTheFileDecimalPointOnly)
{
    const struct { const char* cell; char decimal; bool ok; double value; } cases[] = {
        {"1.5", '.', true, 1.5},     {"-2e3", '.', true, -2000},  {".5", '.', true, 0.5},
        {"1,5", '.', false, 0},      {"1,5", ',', true, 1.5},     {"1.5", ',', false, 0},
        {"abc", '.', false, 0},      {"", '.', false, 0},         {"1.2.3", '.', false, 0},
        {" 7 ", '.', true, 7},       {"inf", '.', false, 0},      {"1e999", '.', false, 0},
    };
    for (const auto& c : cases) {
        const auto v = DataFileReader::ParseNumber(QString::fromUtf8(c.cell), QChar(c.decimal));
        EXPECT_EQ(v.has_value(), c.ok) << c.cell;
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.cell;
        }
    }
}

TEST(DataFileReader, RecognisesMissingCells)
{
    for (const char* cell : {"", "  ", "?", "NA", "n/a", "NaN", "NULL"})
        EXPECT_TRUE(DataFileReader::IsMissing(QString::fromUtf8(cell))) << cell;
    for (const char* cell : {"0", "-", "none", "x"})
        EXPECT_FALSE(DataFileReader::IsMissing(QString::fromUtf8(cell))) << cell;
}

TEST(DataFileReader, RefusesBadFilesWithAClearMessage)
{
    QTemporaryDir dir;
    const struct { const char* name; QByteArray text; const char* message; } cases[] = {
        {"empty.csv", "", "empty"},
        {"blank.csv", "\n\n  \n", "empty"},
        {"header-only.csv", "a,b,c\n", "no records"},
        {"ragged.csv", "a,b,c\n1,2,3\n4,5\n", "Line 3 has 2 values"},
        {"binary.csv", QByteArray("a,b\n\0\1\2", 7), "not a text file"},
    };
    for (const auto& c : cases) {
        const QString path = wizardtest::WriteText(dir, QString::fromUtf8(c.name), c.text);
        try {
            DataFileReader::Read(path);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const MrvnError& e) {
            EXPECT_NE(e.Description().find(c.message), std::string::npos) << c.name << ": " << e.Description();
        }
    }
    EXPECT_THROW(DataFileReader::Read(dir.filePath("absent.csv")), MrvnError);
    EXPECT_THROW(DataFileReader::Read(dir.path()), MrvnError);   // a folder is no data file
}

TEST(DataFileReader, KeepsQuotedSeparatorsAndQuotes)
{
    const RawTable t = DataFileReader::Parse(QStringLiteral("\"city, state\",n\n\"Paris, TX\",2\n\"say \"\"hi\"\"\",3\n"));
    EXPECT_EQ(t.Labels.front(), QStringLiteral("city, state"));
    EXPECT_EQ(t.Rows[0][0], QStringLiteral("Paris, TX"));
    EXPECT_EQ(t.Rows[1][0], QStringLiteral("say \"hi\""));
    const RawTable blanks = DataFileReader::Parse(QStringLiteral("a b\n\"x y\" 2\n"));
    EXPECT_EQ(blanks.Rows[0][0], QStringLiteral("x y"));
    EXPECT_EQ(blanks.Rows[0][1], QStringLiteral("2"));
}

TEST(DataFileReader, HonoursTheUsersChoicesOverDetection)
{
    wizard::ReadOptions options;
    options.HasHeader = false;
    const RawTable t = DataFileReader::Parse(QStringLiteral("a,b\n1,2\n"), options);
    EXPECT_FALSE(t.HasHeader);
    EXPECT_EQ(t.Rows.size(), 2u);
    EXPECT_EQ(t.Rows[0][0], QStringLiteral("a"));
}
