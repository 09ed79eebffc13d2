// Rules of the scoring output that need no script engine: splitting source
// lines, output lines, logic values, numbers, the summary and path checks.
#include "library/datasel/DataSources.h"
#include "library/datasel/RecordReaders.h"
#include "library/scoring/RecordScorer.h"
#include "library/scoring/ScoringJob.h"
#include "library/scoring/ScoringPresenter.h"
#include "interfaces/MrvnError.h"
#include "platform/wizard/DataFileReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using scoring::RecordOutcome;
using scoring::RecordScorer;
using scoring::ScoringJob;
using scoring::ScoringPresenter;
namespace sep = datasel::separator;

namespace {

// One source text, the separator code given to the reader, and the cells of the single record the
// text must hold. The loop asks for a second record and expects none, so a text with two records
// does not fit here.
struct SplitCase {
    const char* Text;
    int Separator;
    QStringList Cells;
};

// Source files are read by the rules of the wizards' data-file reader.
TEST(ScoringRules, SplitsSourceRecordsAtEachSeparator)
{
    // A run of blanks separates like one blank, so "  1   2 3  " gives three cells. With the other
    // separators each one counts: "1,2," gives a third, empty cell. A comma is plain text when the
    // separator is a semicolon, so "3,5;4,25" gives two cells.
    const SplitCase cases[] = {
        {"1,2,3", sep::kComma, {"1", "2", "3"}},
        {"1,,3", sep::kComma, {"1", "", "3"}},
        {"1,2,", sep::kComma, {"1", "2", ""}},
        {"3,5;4,25", sep::kSemicolon, {"3,5", "4,25"}},
        {"a\tb", sep::kTab, {"a", "b"}},
        {"a|b|c", sep::kPipe, {"a", "b", "c"}},
        {"  1   2 3  ", sep::kSpace, {"1", "2", "3"}},
        {"\"a,b\",c", sep::kComma, {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",2", sep::kComma, {"say \"hi\"", "2"}},
        // Blanks around a value are no part of it; inside quotes they are.
        {"true, FALSE", sep::kComma, {"true", "FALSE"}},
        {"\" x \",y", sep::kComma, {" x ", "y"}},
        // Comment lines and blank lines hold no record; a quoted value may
        // hold a line break or a "#".
        {"# scored on Monday\n\n1,2", sep::kComma, {"1", "2"}},
        {"\"two\nlines\",\"#3\"", sep::kComma, {"two\nlines", "#3"}},
        {"\"a b\" c", sep::kSpace, {"a b", "c"}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("source.txt"));
    for (const SplitCase& c : cases) {
        QFile file(path);
        // All cases share one path. Truncate removes the previous text, of which a longer one
        // would otherwise leave its tail behind a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.Text);
        // Closing flushes the text to disk before the reader opens the same path. The texts end
        // without a line break, so the last record ends at the end of the file.
        file.close();
        // The last argument says that there is no names line; with true the first record would be
        // taken as names and Next would find no data.
        datasel::TextRecordReader reader(path, c.Separator, false);
        QStringList cells;
        ASSERT_TRUE(reader.Next(cells)) << c.Text;
        EXPECT_EQ(cells, c.Cells) << c.Text;
        EXPECT_FALSE(reader.Next(cells)) << c.Text;
    }
}

// A quote left open is refused with its line, not read as data.
TEST(ScoringRules, AnUnclosedQuoteIsRefusedWithItsLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("source.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a,b\n1,2\n\"3,4\n");
    file.close();
    datasel::TextRecordReader reader(path, sep::kComma, true);
    EXPECT_EQ(reader.Names(), (QStringList{"a", "b"}));
    QStringList cells;
    // The record before the open quote is still delivered; the refusal comes only when the reader
    // reaches the bad one.
    ASSERT_TRUE(reader.Next(cells));
    try {
        reader.Next(cells);
        ADD_FAILURE() << "read past an unclosed quote";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Line 3"), std::string::npos) << e.what();
    }
}

TEST(ScoringRules, SeparatorCodesNameTheirCharacters)
{
    // The position in this list is the separator code: 0 blank, 1 tab, 2 comma, 3 semicolon, 4
    // pipe. The loop runs to kCount, so a new code needs its text here as well.
    const QStringList texts{" ", "\t", ",", ";", "|"};
    for (int code = 0; code < sep::kCount; ++code) {
        EXPECT_EQ(datasel::SeparatorToString(code), texts[code]);
        EXPECT_EQ(datasel::SeparatorCode(texts[code].front()), code);
    }
    // 5 is the first code without an entry above. It gives an empty string, not an error.
    EXPECT_TRUE(datasel::SeparatorToString(5).isEmpty());
}

struct LineCase {
    QStringList Values;
    int Inputs;
    bool Echo;
    int Failure;
    // Null for a failed record. The loop then fills the outcome's Output with ErrorText of the
    // failure code, so a score and an error reach OutputLine in the same field.
    const char* Output;
    const char* Line;
};

TEST(ScoringRules, OutputLinesEchoTheValuesAsReadAndMarkFailures)
{
    using namespace scoring::failure;
    // With three inputs and echo on, the output is always the fourth cell. Two values give "a;b;;"
    // with the third cell left empty, and of four values the last is dropped. With echo off the
    // line is the output alone, whether score or error.
    const LineCase cases[] = {
        {{"1", "2", "3"}, 3, true, kNone, "6", "1;2;3;6"},
        {{"3,5"}, 1, true, kNone, "7", "3,5;7"},
        {{"1", "2", "3"}, 3, false, kNone, "6", "6"},
        // Two values for three inputs: each present value is followed by the separator.
        {{"a", "b"}, 3, true, kWrongCount, nullptr, "a;b;;#ERROR: INVALID NUMBER OF INDEPENDENT VARIABLES"},
        // One value too many: the inputs' values, then the error.
        {{"1", "2", "3", "4"}, 3, true, kWrongCount, nullptr, "1;2;3;#ERROR: INVALID NUMBER OF INDEPENDENT VARIABLES"},
        {{"1", "x"}, 2, true, kInvalidSample, nullptr, "1;x;#ERROR: INVALID SAMPLE"},
        {{"1"}, 1, false, kNullSample, nullptr, "#ERROR: NULL SAMPLE"},
    };
    for (const LineCase& c : cases) {
        RecordOutcome outcome;
        outcome.Failure = c.Failure;
        outcome.Output = c.Output ? QString::fromUtf8(c.Output) : scoring::ErrorText(c.Failure);
        EXPECT_EQ(ScoringJob::OutputLine(c.Values, c.Inputs, c.Echo, QStringLiteral(";"), outcome),
                  QString::fromUtf8(c.Line));
    }
}

TEST(ScoringRules, LogicValuesBecomeZeroOneOrInvalid)
{
    // Words count in either case and with blanks around them. Numbers count by value, so "1.0"
    // becomes "1" and "0,0", with a decimal comma, becomes "0". The number 2 and the empty string
    // are no logic values.
    QStringList values{"true", " FALSE", "1.0", "0", "2", "maybe", "0,0", ""};
    // The list is changed in place and keeps its length and order; an invalid value is replaced by
    // the marker, not removed, so the values after it stay with their inputs.
    ScoringJob::NormalizeLogicValues(values);
    EXPECT_EQ(values, (QStringList{"1", "0", "1", "0", "INVALID SAMPLE", "INVALID SAMPLE", "0", "INVALID SAMPLE"}));
}

TEST(ScoringRules, ValuesAreReadAsNumbersOnly)
{
    // Point and comma both serve as the decimal mark, so "3.5" and "3,5" give 3.5. Text that a
    // script could evaluate, such as "1+1" or "Math.PI", is refused and not worked out.
    struct Case {
        const char* Text;
        bool Ok;
        // Compared only where Ok is true; the zeros in the refused rows are fillers.
        double Value;
    } cases[] = {
        {"3.5", true, 3.5},    {"3,5", true, 3.5}, {" -2 ", true, -2},
        {"1e3", true, 1000},   {"", false, 0},     {"  ", false, 0},
        {"x", false, 0},       {"1+1", false, 0},  {"0);while(true){}//", false, 0},
        {"Math.PI", false, 0},
    };
    for (const Case& c : cases) {
        double value = 0;
        EXPECT_EQ(RecordScorer::ParseValue(QString::fromUtf8(c.Text), value), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
        }
    }
}

// A value is a number for scoring exactly when the new-run wizard reads it
// as one in a data file: what the wizard takes for missing, refuses as out
// of range or takes for text is no number the model can be given.
TEST(ScoringRules, ValuesAreNumbersByTheWizardsRule)
{
    // What the wizard's reader makes of a cell. Only Number goes with a true result of ParseValue;
    // the other three all mean that scoring gets no number.
    enum Wizard {
        Number,
        Missing,
        Refused,
        Text
    };
    // Underflow and overflow part ways: "1e-400" is accepted as 0, while "1e400" is refused as out
    // of range. The sign matters too: "nan" is missing, but "-nan" is text.
    const struct Case {
        const char* Cell;
        Wizard Reads;
        double Value;
    } cases[] = {
        {"12", Number, 12},    {" 12 ", Number, 12},  {"-3.5", Number, -3.5},   {"+4", Number, 4},
        {".5", Number, 0.5},   {"5.", Number, 5},     {"1e3", Number, 1000},    {"1E-2", Number, 0.01},
        {"1e-400", Number, 0}, {"-0", Number, 0},     {"", Missing, 0},         {"?", Missing, 0},
        {"NA", Missing, 0},    {"n/a", Missing, 0},   {"NaN", Missing, 0},      {"nan", Missing, 0},
        {"null", Missing, 0},  {"inf", Refused, 0},   {"Infinity", Refused, 0}, {"-Infinity", Refused, 0},
        {"+INF", Refused, 0},  {"1e400", Refused, 0}, {"-1e400", Refused, 0},   {"-nan", Text, 0},
        {"12abc", Text, 0},    {"0x10", Text, 0},     {"1 2", Text, 0},         {"1.2.3", Text, 0},
        {"1e", Text, 0},       {"--1", Text, 0},      {"1,000.5", Text, 0},     {"Math.PI", Text, 0},
    };
    for (const Case& c : cases) {
        const QString cell = QString::fromUtf8(c.Cell);
        SCOPED_TRACE(c.Cell);
        // The wizard: the value under a number in a data file's column.
        Wizard read = Text;
        double wizardValue = 0;
        try {
            // The cell is the second value of column x, below a 1, so the column is numeric unless
            // this cell turns it into text. The quotes keep a cell such as "1,000.5" in one piece;
            // without them its comma would start a new column.
            const wizard::RawTable table =
                wizard::DataFileReader::Parse(QStringLiteral("x,y\n1,2\n\"") + cell + QStringLiteral("\",3\n"));
            const wizard::RawColumn& x = table.Columns.at(0);
            // A missing value must be asked for before the column's type, since a column with a
            // gap can still be numeric and would then be taken for Number. A negative kind means
            // that the value is present.
            if (x.MissingKindAt(1) >= 0)
                read = Missing;
            else if (!x.IsText) {
                read = Number;
                wizardValue = x.Numbers.at(1);
            }
        } catch (const MrvnError&) {
            // The reader reports a number out of range by throwing, so no table exists to look at.
            // If neither this nor a branch above applies, read keeps its starting value Text.
            read = Refused;
        }
        // This checks the expected column against the wizard itself, and the lines below check
        // scoring against the same column. A change of rule on one side alone therefore fails
        // here.
        EXPECT_EQ(read, c.Reads);
        if (read == Number) {
            EXPECT_EQ(wizardValue, c.Value);
        }
        // Scoring: a number the model gets, or no number at all.
        double value = -1;
        // The value starts at -1, which no Number row expects, so a ParseValue that returned true
        // without writing its result would be noticed.
        EXPECT_EQ(RecordScorer::ParseValue(cell, value), c.Reads == Number);
        if (c.Reads == Number) {
            EXPECT_EQ(value, c.Value);
        }
    }
}

// The output is the general form: at most 15 significant digits, never the
// 17 that a round trip of the double would take.
TEST(ScoringRules, NumbersAreWrittenInTheGeneralFormWithTheLocaleDecimalPoint)
{
    // Trailing zeros are dropped after rounding to 15 digits: 28.275885896099997 rounds to
    // 28.2758858961000 and is written as 28.2758858961. The exponent has a capital E, a sign and
    // at least two digits.
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {1.0 / 3.0, "0.333333333333333"},
        {28.275885896099997, "28.2758858961"},
        {0.501656125659714, "0.501656125659714"},
        {3.01875e-05, "3.01875E-05"},
        {-2.5e20, "-2.5E+20"},
        {0.0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordScorer::FormatNumber(c.Value, QLocale::c()), QLatin1String(c.Text)) << c.Text;
    EXPECT_EQ(RecordScorer::FormatNumber(3.01875e-05, QLocale(QLocale::German)), QStringLiteral("3,01875E-05"));
    EXPECT_EQ(RecordScorer::FormatNumber(1234567.5, QLocale::c()), QStringLiteral("1234567.5"));
    // The locale changes the decimal mark only. No thousands separators are written, in German or
    // in the C locale, so 1234567.5 becomes "1234567,5".
    EXPECT_EQ(RecordScorer::FormatNumber(1234567.5, QLocale(QLocale::German)), QStringLiteral("1234567,5"));
    EXPECT_EQ(RecordScorer::FormatNumber(std::nan(""), QLocale::c()), QStringLiteral("NaN"));
}

TEST(ScoringRules, HeaderLineFollowsContentAndNames)
{
    const QStringList names{"a", "b"};
    EXPECT_EQ(ScoringJob::HeaderLine(names, true, scoring::content::kInputsAndOutput, ";", "OUTPUT"), "a;b;OUTPUT");
    EXPECT_EQ(ScoringJob::HeaderLine(names, true, scoring::content::kOutputOnly, ";", "OUTPUT"), "OUTPUT");
    // Without names in the source there is no header at all, not even the output's own title.
    EXPECT_TRUE(ScoringJob::HeaderLine({}, false, scoring::content::kOutputOnly, ";", "OUTPUT").isEmpty());
}

TEST(ScoringRules, SummaryCountsShownAndEvaluatedRecords)
{
    // The second count arrives as text that is already formatted and has a leading blank; the
    // sentence must not gain a second blank from it. "Record" is singular for a count of 1 only.
    EXPECT_EQ(ScoringPresenter::LegendText(1, 100, " 1", false), "Showing 1 record; 1 evaluated and saved to file.");
    EXPECT_EQ(ScoringPresenter::LegendText(7, 100, " 7", false), "Showing 7 records; 7 evaluated and saved to file.");
    EXPECT_EQ(ScoringPresenter::LegendText(100, 100, " 1,234", false, QLocale::c()),
              "Showing 100 records; 1,234 evaluated and saved to file.");
    EXPECT_EQ(ScoringPresenter::LegendText(3, 100, " 3", true),
              "Preview showing the model output only. Showing 3 records; 3 evaluated and saved to file.");
}

// The bar's share of the records scored, in thousandths; unknown while the
// source is not counted.
TEST(ScoringRules, ProgressIsTheShareOfTheCountedRecords)
{
    // A total of -1 means not counted yet and gives -1. A total of 0 gives 1000, with no division.
    // Shares are rounded down: 256 of 354 is 723.16 and gives 723, and one record short of three
    // thousand million still gives 999. A count above the total is held at 1000.
    const struct {
        long Done, Total;
        int Permille;
    } cases[] = {
        {0, -1, -1}, {500, -1, -1}, {0, 0, 1000}, {0, 354, 0},       {256, 354, 723},
        {354, 354, 1000}, {400, 354, 1000}, {1, 3, 333}, {2999999999L, 3000000000L, 999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scoring::ScoringPresenter::Permille(c.Done, c.Total), c.Permille) << c.Done << " of " << c.Total;
}

// After a stop the summary says how many records the file holds.
TEST(ScoringRules, TheSummaryOfAStopCountsTheRecordsSaved)
{
    const struct {
        long Records;
        const char* Text;
    } cases[] = {
        {0, "Stopped before the first record; no record was saved to file."},
        {1, "Stopped after 1 record; 1 record evaluated and saved to file."},
        {256, "Stopped after 256 records; 256 evaluated and saved to file."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scoring::ScoringPresenter::StoppedText(c.Records), QString::fromUtf8(c.Text));
}

TEST(ScoringRules, PathsAreComparedCanonically)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("data.csv"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The directory has to exist for "sub/../data.csv" to be resolved on disk.
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("link.csv"))));
    EXPECT_TRUE(ScoringPresenter::SamePath(file, dir.filePath(QStringLiteral("sub/../data.csv"))));
    EXPECT_TRUE(ScoringPresenter::SamePath(file, dir.filePath(QStringLiteral("./data.csv"))));
    EXPECT_TRUE(ScoringPresenter::SamePath(file, dir.filePath(QStringLiteral("link.csv"))));
    EXPECT_FALSE(ScoringPresenter::SamePath(file, dir.filePath(QStringLiteral("Data.csv"))));
    // A file that does not exist yet differs from the source, which is the usual case for an
    // output path.
    EXPECT_FALSE(ScoringPresenter::SamePath(file, dir.filePath(QStringLiteral("new.csv"))));
}

TEST(ScoringRules, TheModelsInputsAreFoundInTheFileByName)
{
    const QStringList inputs{QStringLiteral("age"), QStringLiteral("bmi"), QStringLiteral("bp")};
    struct Case {
        const char* Name;
        QStringList FileNames; // empty: the file has no names line
        // Counted apart from the names, because a file without names still has a number of columns
        // to compare with the inputs.
        int FileColumns;
        bool Accepted;
        // For each input, in the model's order, its column in the file; empty means that records
        // are used as they stand. In the third case age, bmi and bp are found in columns 3, 4 and
        // 1.
        std::vector<int> Columns;
        QStringList Missing;
    };
    // Names decide first. If they do not match, a file with exactly as many columns as inputs is
    // taken by position, as with "a", "b", "c". One column more and no matching names leaves
    // nothing to go by, and the file is refused.
    const Case cases[] = {
        {"the inputs alone, in order", {"age", "bmi", "bp"}, 3, true, {}, {}},
        {"the inputs and the response", {"age", "bmi", "bp", "y"}, 4, true, {0, 1, 2}, {}},
        {"another order among other columns", {"id", "bp", "y", "age", "bmi"}, 5, true, {3, 4, 1}, {}},
        {"case and blanks around", {" AGE", "Bmi ", "bp"}, 3, true, {}, {}},
        {"names of its own, as many as the inputs", {"a", "b", "c"}, 3, true, {}, {}},
        {"a variable missing", {"age", "bp", "y", "z"}, 4, false, {}, {"bmi"}},
        {"no names, the inputs alone", {}, 3, true, {}, {}},
        {"no names and a column more", {}, 4, false, {}, {"age", "bmi", "bp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both results start with old contents, so a path through MatchSourceColumns that forgets
        // to clear them fails.
        std::vector<int> columns{99};
        QStringList missing{QStringLiteral("stale")};
        EXPECT_EQ(ScoringPresenter::MatchSourceColumns(c.FileNames, c.FileColumns, inputs, columns, missing),
                  c.Accepted);
        EXPECT_EQ(columns, c.Columns);
        EXPECT_EQ(missing, c.Missing);
    }
    // Picking keeps a short record short.
    const QStringList record{QStringLiteral("7"), QStringLiteral("8")};
    EXPECT_EQ(ScoringJob::PickColumns(record, {1, 0}), (QStringList{QStringLiteral("8"), QStringLiteral("7")}));
    // Index 1 gives "8", and index 2 lies beyond the two values, so picking ends there although
    // index 0 exists. Skipping the gap would give "8", "7" and put the 7 in the place of another
    // input.
    EXPECT_EQ(ScoringJob::PickColumns(record, {1, 2, 0}), (QStringList{QStringLiteral("8")}));
}

} // namespace
