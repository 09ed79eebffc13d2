// The worksheet helpers and the preparation of the model's code module.
#include "library/deploy/DeploymentData.h"
#include "library/deploy/DeploymentHelper.h"
#include "library/deploy/RunDeploymentSource.h"

#include <gtest/gtest.h>

using namespace deploy;
using namespace deploy::DeploymentHelper;

namespace {

// A line of `length` characters, letters except spaces at the given
// 1-based positions.
std::string Line(std::size_t length, std::initializer_list<std::size_t> spaces)
{
    std::string s(length, 'x');
    for (std::size_t p : spaces)
        s[p - 1] = ' ';
    return s;
}

int Breaks(const std::string& text)
{
    int n = 0;
    for (std::size_t at = text.find("_\r\n"); at != std::string::npos; at = text.find("_\r\n", at + 1))
        ++n;
    return n;
}

// The text with every continuation joined again as the language reads it.
std::string Joined(const std::string& text)
{
    std::string s = text;
    for (std::size_t at = s.find(" _\r\n"); at != std::string::npos; at = s.find(" _\r\n"))
        s.replace(at, 4, "");
    return s;
}

} // namespace

TEST(BreakLongLine, BreaksAfterTheFirstSpaceFrom800)
{
    const std::size_t none = std::string::npos;
    const struct {
        std::string line;
        int breaks;
        std::size_t firstBreak;
    } cases[] = {
        {Line(799, {10, 799}), 0, none},
        {Line(800, {800}), 1, 800},              // 800 characters: broken
        {Line(900, {805}), 1, 805},              // after the space at 805
        {Line(900, {300, 700}), 0, none},        // no space at or after 800
        {Line(1000, {805, 900, 950}), 1, 805},   // 1000 / 800 rounds to 1
        {Line(1200, {805, 1000, 1150}), 1, 805}, // 1.5 -> 2, but the second needs 803 more
        {Line(2500, {805, 1700, 2400}), 2, 805}, // 3.125 -> 3 allowed, two spaces qualify
    };
    for (const auto& c : cases) {
        const std::string broken = BreakLongLine(c.line);
        EXPECT_EQ(Breaks(broken), c.breaks) << c.line.size();
        EXPECT_EQ(broken.find("_\r\n"), c.firstBreak) << c.line.size();
        EXPECT_EQ(Joined(broken), c.line) << c.line.size();
    }
}

TEST(BreakLongLine, TheContinuationKeepsTheSpaceOnBothSides)
{
    const std::string broken = BreakLongLine(Line(900, {805}));
    EXPECT_EQ(broken.substr(800, 9), "xxxx _\r\n ");
    EXPECT_EQ(broken.size(), 900u + 4); // "_", CR, LF and the repeated space
}

TEST(BreakLongLine, NeverInsideATextLiteralOrAComment)
{
    // A literal from 790 to 900 holds spaces; the first space after it is
    // at 950.
    std::string line = Line(1000, {820, 850, 950});
    line[789] = '"';
    line[899] = '"';
    const std::string broken = BreakLongLine(line);
    ASSERT_EQ(Breaks(broken), 1);
    EXPECT_EQ(broken.find("_\r\n"), 950u);
    // Spaces after a comment mark never break.
    std::string comment = Line(1000, {820, 850});
    comment[500] = '\'';
    EXPECT_EQ(BreakLongLine(comment), comment);
}

TEST(BreakLongCodeLines, TheLastPieceStaysWhole)
{
    const std::string longLine = Line(900, {805});
    const std::string code = longLine + "\r\n" + longLine;
    const std::string broken = BreakLongCodeLines(code);
    EXPECT_EQ(Breaks(broken), 1);
    EXPECT_EQ(broken.substr(broken.size() - 900), longLine);
}

TEST(ModelCode, LogicSynthesisReturnsOneOrZeroAndLabelsRenameTheFunction)
{
    const std::string generated = "Public Function gepModel(ByRef r As Range) As Boolean\r\n"
                                  "    Dim blTemp As Boolean\r\n"
                                  "    blTemp = gepAnd(r(1), r(2))\r\n"
                                  "    gepModel = blTemp\r\n"
                                  "End Function\r\n";
    const std::string logic = PrepareModelCode(generated, "gepModel", true);
    EXPECT_NE(logic.find("Public Function gepModel(ByRef r As Range) As Long\r\n"), std::string::npos);
    EXPECT_NE(logic.find("    gepModel = IIf(blTemp, 1, 0)\r\n"), std::string::npos);
    EXPECT_EQ(logic.find("As Boolean\r\n    Dim"), std::string::npos);
    EXPECT_NE(logic.find("Dim blTemp As Boolean"), std::string::npos);

    const std::string labelled = PrepareModelCode(generated, "gepModelclass", true);
    EXPECT_NE(labelled.find("Public Function gepModelclass(ByRef r As Range) As Long"), std::string::npos);
    EXPECT_NE(labelled.find("gepModelclass = IIf(blTemp, 1, 0)"), std::string::npos);
    EXPECT_NE(labelled.find("gepAnd("), std::string::npos); // helpers keep their names

    const std::string plain =
        PrepareModelCode("Public Function gepModel(ByRef r As Range) As Double\r\n", "gepModel", false);
    EXPECT_EQ(plain, "Public Function gepModel(ByRef r As Range) As Double\r\n");

    // Only the name itself is renamed, never a longer name holding it.
    EXPECT_EQ(PrepareModelCode("gepModel = gepModelA + a_gepModel + gepModel2 + gepModel(1) - gepModel", "f", false),
              "f = gepModelA + a_gepModel + gepModel2 + f(1) - f");
}

// The generator ends its lines with LF; the office program reads a module's
// lines by CR LF, and the long lines are found by them.
TEST(ModelCode, EveryLineEndsWithCrLfAndLongLinesBreakWhateverTheGeneratorEndedThem)
{
    const std::string longLine = Line(900, {805});
    const std::string generated = "Public Function gepModel(ByRef r As Range) As Double\n"
                                  "    y = 1\r"
                                  "    y = " + longLine + "\n"
                                  "    gepModel = y\r\n"
                                  "End Function\n";
    const std::string code = PrepareModelCode(generated, "gepModel", false);
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '\n') {
            EXPECT_TRUE(i > 0 && code[i - 1] == '\r') << i;
        }
        if (code[i] == '\r') {
            EXPECT_TRUE(i + 1 < code.size() && code[i + 1] == '\n') << i;
        }
    }
    EXPECT_EQ(Breaks(code), 1);
    EXPECT_EQ(Joined(code), "Public Function gepModel(ByRef r As Range) As Double\r\n    y = 1\r\n    y = " + longLine
                                + "\r\n    gepModel = y\r\nEnd Function\r\n");
    EXPECT_FALSE(ExceedsVbaLimits(code));
}

// A module the office program cannot read: a line of more than 1023
// characters, or a statement continued over more than 24 lines.
TEST(VbaLimits, LinesTheLanguageCannotReadAreFound)
{
    const auto continued = [](int continuations) {
        std::string s = "y = 1";
        for (int i = 0; i < continuations; ++i)
            s += " _\r\n + 1";
        return s + "\r\n";
    };
    const struct {
        std::string code;
        bool exceeds;
    } cases[] = {
        {"", false},
        {"y = 1\r\n", false},
        {std::string(1023, 'x') + "\r\n", false},
        {std::string(1024, 'x') + "\r\n", true},
        {"y = 1\r\n" + std::string(1024, 'x'), true}, // the last line too
        {continued(24), false},
        {continued(25), true},
        {continued(24) + continued(24), false}, // each statement counts its own
        // Broken by the preparation: 3,000 characters in pieces of about 800.
        {PrepareModelCode("y = " + Line(3000, {805, 1610, 2415}) + "\n", "gepModel", false), false},
        // No space to break at: the line stays longer than the language reads.
        {PrepareModelCode("y = " + std::string(1100, 'x') + "\n", "gepModel", false), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExceedsVbaLimits(c.code), c.exceeds) << c.code.substr(0, 40);
}

// The target's label names the model's function in the code module and in
// every formula: whatever it holds, the name is a plain identifier.
TEST(ModelCode, TheFunctionNameFromALabelIsAPlainIdentifier)
{
    struct Row {
        QString label;
        QString name;
    } rows[] = {
        {QStringLiteral("Price"), QStringLiteral("gepModelPrice")},
        {QStringLiteral("sale price ($)"), QStringLiteral("gepModelsale_price")},
        {QStringLiteral("x\r\nEnd Function\r\nSub Evil()"), QStringLiteral("gepModelx_End_Function_Sub_Evil")},
        {QString::fromUtf8("y\xEF\xBF\xBE\x01z"), QStringLiteral("gepModely_z")},
        {QString::fromUtf8("Temp\xC3\xA9rature"), QStringLiteral("gepModelTemp_rature")},
        {QStringLiteral("\""), QStringLiteral("gepModel")},
        {QString(500, QLatin1Char('w')), QStringLiteral("gepModel") + QString(55, QLatin1Char('w'))},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ModelFunctionNameOf(r.label).toStdString(), r.name.toStdString()) << r.label.toStdString();
}

TEST(WorksheetHelpers, ConstantsBlockAndSquareFormula)
{
    excel::Workbook book;
    excel::Worksheet& sheet = book.Add();
    WriteTargetAverageConstant(sheet, 2, 8, 4.25);
    EXPECT_EQ(sheet.GetValue(2, 8).text, "Training Data Constants:");
    EXPECT_EQ(sheet.GetValue(3, 8).text, "Target Average:");
    EXPECT_EQ(sheet.GetValue(3, 10).number, 4.25);
    const excel::Fill dark{excel::Fill::Kind::Rgb, colors::kDarkBeige},
        light{excel::Fill::Kind::Rgb, colors::kLightBeige};
    EXPECT_EQ(sheet.StyleAt(2, 8).fill, dark); // the dark fill follows the header style
    EXPECT_TRUE(sheet.StyleAt(2, 8).bold);
    EXPECT_EQ(sheet.StyleAt(3, 9).fill, dark);
    EXPECT_EQ(sheet.StyleAt(3, 10).fill, light);
    EXPECT_EQ(SquareFormula("B2"), "=IF(NOT(ISNUMBER(B2)),\"ERROR\",B2*B2)");
    EXPECT_EQ(ColumnLetters(26), "Z");
    EXPECT_EQ(ColumnLetters(27), "AA");
}

TEST(WorksheetHelpers, LinksQuoteTheSheetAndCopyFormatsOfEmptyCells)
{
    excel::Workbook book;
    excel::Worksheet& source = book.Add();
    source.SetName("Training Data");
    excel::Worksheet& target = book.Add();
    source.SetNumber(4, 12, 7);
    source.SetFontColor(4, 12, 5, 12, colors::kModelFont);
    source.SetBold(5, 12, 5, 12, true);
    ShadeTurquoise(source, 5, 12, 5, 12);
    LinkColumn(source, target, 12, 4, 2, 5, 11);
    EXPECT_EQ(target.Formula(11, 5), "='Training Data'!L4");
    EXPECT_EQ(target.Kind(12, 5), excel::CellKind::Empty);
    EXPECT_EQ(target.StyleAt(12, 5).fontColor, colors::kModelFont);
    EXPECT_TRUE(target.StyleAt(12, 5).bold);
    EXPECT_EQ(target.StyleAt(12, 5).fill, (excel::Fill{excel::Fill::Kind::Index, colors::kTurquoise}));
}
