/*
 * Checks how text files become tables of typed columns. Parse works on text already in memory,
 * while Read takes a file and also settles its encoding; ParseNumber and IsMissing are tested
 * alone as the rules for single cells. Most tests run a table of small inputs through one of these
 * and compare the labels, cells and numbers. For refused files the tests compare parts of the
 * message, above all the line number, which must be the one a user sees in an editor.
 */
#include "platform/wizard/DataFileReader.h"

#include "interfaces/MrvnError.h"
#include "tests/platform/wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

using wizard::DataFileReader;
using wizard::RawTable;

TEST(DataFileReader, DetectsSeparatorHeaderAndDecimalPoint)
{
    // The separator must be found before the decimal point. In "1,5;2,25" the semicolon parts two
    // cells, and the commas left inside them are decimal points. Cells in the preview stay as
    // written, so the second one is "2,25" and not 2.25.
    const struct {
        const char* name;
        const char* text;
        char separator;
        char decimal;
        bool header;
        int columns;
        const char* secondCell; // row 0, column 1 after the header
    } cases[] = {
        {"comma with header", "x,y,z\n1.5,2,3\n4,5.25,6\n", ',', '.', true, 3, "2"},
        {"semicolon decimal comma", "a;b\n1,5;2,25\n3,0;4\n", ';', ',', true, 2, "2,25"},
        {"tab without header", "1\t2\n3\t4\n", '\t', '.', false, 2, "2"},
        {"blank runs", "a b  c\n1 2   3\n", ' ', '.', true, 3, "2"},
        {"header over nominal column", "colour,size\nred,1\nblue,2\n", ',', '.', true, 2, "1"},
        {"CRLF and blank lines", "p,q\r\n\r\n1,2\r\n3,4\r\n\r\n", ',', '.', true, 2, "2"},
        {"single column series", "sunactivity\n5\n11\n16\n", ',', '.', true, 1, nullptr},
        {"semicolon with point decimals", "a;b\n1.5;2\n", ';', '.', true, 2, "2"},
        {"quoted cells with separators", "\"city, state\",n\n\"Paris, TX\",2\n\"say \"\"hi\"\"\",3\n", ',', '.', true,
         2, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RawTable t = DataFileReader::Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(t.Separator, QChar(c.separator));
        EXPECT_EQ(t.DecimalPoint, QChar(c.decimal));
        EXPECT_EQ(t.HasHeader, c.header);
        ASSERT_EQ(t.Labels.size(), c.columns);
        // A series of one column has no second cell to look at.
        if (c.secondCell) {
            EXPECT_EQ(t.Preview.front()[1], QString::fromUtf8(c.secondCell));
        }
        // Without a header the columns get made-up labels, counted from d0.
        if (!c.header) {
            EXPECT_EQ(t.Labels.front(), QStringLiteral("d0"));
        }
    }
}

TEST(DataFileReader, ParsesNumbersInTheFileDecimalPointOnly)
{
    // The other decimal sign is refused and not skipped: "1,5" with a point is no number, neither
    // 1.5 nor 15. Blanks around a number do no harm. Infinity, by name or by overflow as in 1e999,
    // gives no value.
    const struct {
        const char* cell;
        char decimal;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", '.', true, 1.5},  {"-2e3", '.', true, -2000}, {".5", '.', true, 0.5}, {"1,5", '.', false, 0},
        {"1,5", ',', true, 1.5},  {"1.5", ',', false, 0},     {"abc", '.', false, 0}, {"", '.', false, 0},
        {"1.2.3", '.', false, 0}, {" 7 ", '.', true, 7},      {"inf", '.', false, 0}, {"1e999", '.', false, 0},
    };
    for (const auto& c : cases) {
        const auto v = DataFileReader::ParseNumber(QString::fromUtf8(c.cell), QChar(c.decimal));
        EXPECT_EQ(v.has_value(), c.ok) << c.cell;
        // The value is read only if there is one; a wrong refusal has already failed above.
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.cell;
        }
    }
}

TEST(DataFileReader, RecognisesMissingCells)
{
    for (const char* cell : {"", "  ", "?", "NA", "n/a", "NaN", "NULL"})
        EXPECT_TRUE(DataFileReader::IsMissing(QString::fromUtf8(cell))) << cell;
    // A lone dash or the word none is an ordinary value, so a text column may use it as a
    // category.
    for (const char* cell : {"0", "-", "none", "x"})
        EXPECT_FALSE(DataFileReader::IsMissing(QString::fromUtf8(cell))) << cell;
}

TEST(DataFileReader, RefusesBadFilesWithAClearMessage)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray text;
        const char* message;
    } cases[] = {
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
    // A file that cannot be opened raises the same kind of error as one with bad contents.
    EXPECT_THROW(DataFileReader::Read(dir.filePath("absent.csv")), MrvnError);
    EXPECT_THROW(DataFileReader::Read(dir.path()), MrvnError); // a folder is no data file
}

TEST(DataFileReader, KeepsQuotedSeparatorsAndQuotes)
{
    // Inside quotes a comma belongs to the value and a doubled quote stands for one quote, so "say
    // ""hi""" is read as say "hi".
    const RawTable t =
        DataFileReader::Parse(QStringLiteral("\"city, state\",n\n\"Paris, TX\",2\n\"say \"\"hi\"\"\",3\n"));
    EXPECT_EQ(t.Labels.front(), QStringLiteral("city, state"));
    EXPECT_EQ(t.Preview[0][0], QStringLiteral("Paris, TX"));
    EXPECT_EQ(t.Preview[1][0], QStringLiteral("say \"hi\""));
    EXPECT_EQ(t.Cell(1, 0), QStringLiteral("say \"hi\""));
    // With blanks as separators the quotes matter too: unquoted, this record would have three
    // cells under two labels.
    const RawTable blanks = DataFileReader::Parse(QStringLiteral("a b\n\"x y\" 2\n"));
    EXPECT_EQ(blanks.Preview[0][0], QStringLiteral("x y"));
    EXPECT_EQ(blanks.Preview[0][1], QStringLiteral("2"));
}

TEST(DataFileReader, HonoursTheUsersChoicesOverDetection)
{
    wizard::ReadOptions options;
    // Detection would take "a,b" over numbers for a header and leave one record. Told otherwise,
    // the reader counts that line as a record, so there are two.
    options.HasHeader = false;
    const RawTable t = DataFileReader::Parse(QStringLiteral("a,b\n1,2\n"), options);
    EXPECT_FALSE(t.HasHeader);
    EXPECT_EQ(t.RowCount, 2);
    EXPECT_EQ(t.Cell(0, 0), QStringLiteral("a"));
}

namespace {

// The message of a file the reader refuses, or "accepted".
std::string RefusalOf(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    try {
        // Written as bytes and read back from disk, so that the encoding and the line count are
        // tested as well.
        DataFileReader::Read(wizardtest::WriteText(dir, name, bytes));
    } catch (const MrvnError& e) {
        return e.Description();
    }
    return "accepted";
}

QByteArray Utf16(const QString& text, bool littleEndian, bool bom)
{
    QByteArray bytes;
    // The mark is given with its length; its two bytes tell the byte order.
    if (bom)
        bytes += littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    // Each QChar is one 16-bit unit, split into two bytes. The degree sign, 00B0, becomes B0 00 in
    // little-endian order and 00 B0 in big-endian.
    for (QChar c : text) {
        const char low = static_cast<char>(c.unicode() & 0xFF);
        const char high = static_cast<char>(c.unicode() >> 8);
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1} : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

} // namespace

TEST(DataFileReader, RefusesNumbersBeyondTheRangeOfDoublesWithTheirLine)
{
    QTemporaryDir dir;
    const struct {
        const char* text;
        const char* line;
        const char* value;
    } cases[] = {
        {"x,y\n1,2\ninf,3\n", "Line 3", "\"inf\" of \"x\""},
        {"x,y\n1,2\n3,1e400\n", "Line 3", "\"1e400\" of \"y\""},
        {"# made by a logger\nx,y\n1,-Infinity\n", "Line 3", "\"-Infinity\" of \"y\""},
        {"x;y\n1;2\n+INF;3\n", "Line 3", "\"+INF\" of \"x\""},
        {"note,x\n\"a\nb\",1\nc,-1e309\n", "Line 4", "\"-1e309\" of \"x\""}, // counted past a quoted line break
    };
    for (const auto& c : cases) {
        const std::string message = RefusalOf(dir, QStringLiteral("range.csv"), c.text);
        EXPECT_NE(message.find(c.line), std::string::npos) << c.text << " -> " << message;
        EXPECT_NE(message.find(c.value), std::string::npos) << c.text << " -> " << message;
        EXPECT_NE(message.find("outside the range"), std::string::npos) << message;
    }
}

TEST(DataFileReader, KeepsInfinityAsACategoryOfATextColumnAndTinyNumbersAsZero)
{
    // The other texts make the first column text, so inf is a category there like any other.
    // 1e-400 is too small for a double and becomes 0, which is accepted, unlike a number that is
    // too large.
    const RawTable t = DataFileReader::Parse(QStringLiteral("c,y\nred,1e-400\ninf,2\nblue,3\n"));
    ASSERT_TRUE(t.Columns[0].IsText);
    EXPECT_TRUE(t.Columns[0].Texts.contains(QStringLiteral("inf")));
    ASSERT_FALSE(t.Columns[1].IsText);
    EXPECT_EQ(t.Columns[1].Numbers, (std::vector<double>{0.0, 2.0, 3.0}));
}

TEST(DataFileReader, ReadsQuotedLineBreaksAsInRfc4180)
{
    const RawTable t = DataFileReader::Parse(
        QStringLiteral("note,y\n\"first line\r\nsecond, with comma\",1\n\"say \"\"hi\"\"\",2\nplain,3\n"));
    // Five lines of text hold a header and three records, as the break inside the quotes ends no
    // record.
    ASSERT_EQ(t.RowCount, 3);
    // The break is kept just as written, with its carriage return.
    EXPECT_EQ(t.Cell(0, 0), QStringLiteral("first line\r\nsecond, with comma"));
    EXPECT_EQ(t.Cell(1, 0), QStringLiteral("say \"hi\""));
    EXPECT_EQ(t.Columns[1].Numbers, (std::vector<double>{1, 2, 3}));

    // Faults name the line where the record starts, counting the line breaks inside quotes.
    QTemporaryDir dir;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a,b\n\"open,1\n2,3\n", "Line 2: a value in quotes has no closing quote"},
        {"a,b\n\"x\ny\",1\n2,3,4\n", "Line 4 has 3 values where line 1 has 2"},
    };
    for (const auto& c : cases) {
        const std::string message = RefusalOf(dir, QStringLiteral("quotes.csv"), c.text);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << " -> " << message;
    }
}

TEST(DataFileReader, SkipsCommentLinesAndCountsThem)
{
    // Two comments stand before the header and one between the records. None of them may be taken
    // for the header or for a record.
    const RawTable t =
        DataFileReader::Parse(QStringLiteral("# exported 2020-01-01\n# units: cm\nh,w\n1,2\n# pause\n3,4\n"));
    EXPECT_TRUE(t.HasHeader);
    EXPECT_EQ(t.Labels, (QStringList{QStringLiteral("h"), QStringLiteral("w")}));
    EXPECT_EQ(t.RowCount, 2);
    EXPECT_EQ(t.CommentLines, 3);
    // A "#" inside a line is data.
    const RawTable inside = DataFileReader::Parse(QStringLiteral("tag,y\nred#1,1\nblue,2\n"));
    EXPECT_EQ(inside.Cell(0, 0), QStringLiteral("red#1"));
}

TEST(DataFileReader, ReadsUtf16AndLatin1Files)
{
    QTemporaryDir dir;
    // The degree sign, the umlaut and the sharp s come out wrong under a wrong encoding, and the
    // labels show it. The decimal commas show that detection runs on the decoded text.
    const QString text = QStringLiteral("Temp°C;Größe\n1,5;2\n3;4,25\n");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* encoding;
    } cases[] = {
        {"utf16le-bom.csv", Utf16(text, true, true), "UTF-16LE"},
        {"utf16be-bom.csv", Utf16(text, false, true), "UTF-16BE"},
        {"utf16le.csv", Utf16(text, true, false), "UTF-16LE"},
        {"utf8-bom.csv", "\xEF\xBB\xBF" + text.toUtf8(), "UTF-8"},
        {"latin1.csv", text.toLatin1(), "Latin-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RawTable t = DataFileReader::Read(wizardtest::WriteText(dir, QString::fromUtf8(c.name), c.bytes));
        EXPECT_EQ(t.Encoding, QString::fromUtf8(c.encoding));
        EXPECT_EQ(t.Labels, (QStringList{QStringLiteral("Temp°C"), QStringLiteral("Größe")}));
        EXPECT_EQ(t.DecimalPoint, QLatin1Char(','));
        EXPECT_EQ(t.Columns[0].Numbers, (std::vector<double>{1.5, 3}));
        EXPECT_EQ(t.Columns[1].Numbers, (std::vector<double>{2, 4.25}));
    }
}

TEST(DataFileReader, ReadsAColumnThatTurnsToTextLateAsText)
{
    // The first records are numbers; the text far below makes the whole column text.
    QString text = QStringLiteral("code,y\n");
    // The column repeats 01, 1, 2. Read as numbers, 01 and 1 would be the same value; as text they
    // must stay two categories.
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("%1,%2\n").arg(i % 3 == 0 ? QStringLiteral("01") : QString::number(i % 3)).arg(i);
    text += QStringLiteral("x7,1\n");
    const RawTable t = DataFileReader::Parse(text);
    ASSERT_TRUE(t.Columns[0].IsText);
    EXPECT_FALSE(t.Columns[1].IsText);
    // Sorted in a copy, as the order of the categories is not what is tested here.
    QStringList texts = t.Columns[0].Texts;
    texts.sort();
    EXPECT_EQ(texts,
              (QStringList{QStringLiteral("01"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("x7")}));
    EXPECT_EQ(t.Cell(0, 0), QStringLiteral("01")); // as written, not as the number 1
    // The 3000 numeric records are rows 0 to 2999, so the late text is row 3000.
    EXPECT_EQ(t.Cell(3000, 0), QStringLiteral("x7"));
}

TEST(DataFileReader, ReadsWideFilesAndRefusesAbsurdlyWideOnes)
{
    QTemporaryDir dir;
    QByteArray wide;
    for (int r = 0; r < 3; ++r) {
        // Every cell is a single digit, so there is no header: all three lines are records and the
        // labels run from d0 to d9999.
        for (int c = 0; c < 10000; ++c)
            wide += (c ? "," : "") + QByteArray::number(r * c % 7);
        wide += '\n';
    }
    const RawTable t = DataFileReader::Read(wizardtest::WriteText(dir, QStringLiteral("wide.csv"), wide));
    EXPECT_EQ(t.Labels.size(), 10000);
    EXPECT_EQ(t.RowCount, 3);
    EXPECT_EQ(t.Labels.back(), QStringLiteral("d9999"));

    // MaxColumns + 5 commas part MaxColumns + 6 empty cells. The message gives the limit and not
    // the count.
    const QByteArray tooWide = QByteArray(DataFileReader::MaxColumns + 5, ',') + '\n';
    const std::string message = RefusalOf(dir, QStringLiteral("too-wide.csv"), tooWide);
    EXPECT_NE(message.find("Line 1 has more than 100000 values"), std::string::npos) << message;
}

TEST(DataFileReader, ParsesTheNumberFormsItAccepts)
{
    // A digit is needed, but not on both sides of the point: "1." and "-.25e1" are numbers, "." is
    // not. An exponent needs its digits, and grouping marks as in "1,000.5" are refused. With a
    // decimal comma, "12,5e-1" is 1.25.
    const struct {
        const char* cell;
        char decimal;
        bool ok;
        double value;
    } cases[] = {
        {"1.", '.', true, 1},         {"+5", '.', true, 5},       {"-.25e1", '.', true, -2.5},
        {"1e-400", '.', true, 0},     {"0x10", '.', false, 0},    {"1e", '.', false, 0},
        {"--1", '.', false, 0},       {"1 2", '.', false, 0},     {"Infinity", '.', false, 0},
        {"12,5e-1", ',', true, 1.25}, {"1,000.5", '.', false, 0}, {".", '.', false, 0},
    };
    for (const auto& c : cases) {
        const auto v = DataFileReader::ParseNumber(QString::fromUtf8(c.cell), QChar(c.decimal));
        EXPECT_EQ(v.has_value(), c.ok) << c.cell;
        if (v && c.ok) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.cell;
        }
    }
}
