/*
 * Checks cell addressing, formula shifting and the in-memory workbook against small tables of
 * inputs and expected results. ShiftFormula is tested alone first and then through
 * SetFormulaRange, whose rows have to carry the same shifted text. The sheet tests write cells,
 * ranges and styles, then read them back through Formula, StyleAt and GetValue. The last two turn
 * on lifetime: a column passed on with Share and a plain vector must both leave the sheet readable
 * once their source has changed or is destroyed.
 */
#include "platform/excel/CellAddress.h"
#include "platform/excel/FormulaShift.h"
#include "platform/excel/Workbook.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace excel;

// The digits run from A = 1 to Z = 26 with no zero, so 26 is Z and 27 is already AA. XFD is 24 *
// 676 + 6 * 26 + 4 = 16384.
TEST(ColumnLetters, BijectiveBase26)
{
    const struct {
        int column;
        const char* letters;
    } cases[] = {{0, ""},    {1, "A"},   {2, "B"},    {26, "Z"},    {27, "AA"},
                 {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnLetters(c.column), c.letters) << c.column;
        // Column 0 has no letters, so only positive columns are checked in the way back.
        if (c.column > 0) {
            EXPECT_EQ(ColumnNumber(c.letters), c.column) << c.letters;
        }
    }
    // Input that is not purely capital letters gives 0, which no real column has.
    EXPECT_EQ(ColumnNumber("a1"), 0);
    // The row comes before the column in each pair: 2, 2, 11, 2 is B2 to B11, and 9, 10 is J9
    // rather than I10.
    EXPECT_EQ(AbsoluteAddress(2, 2, 11, 2), "$B$2:$B$11");
    EXPECT_EQ(AbsoluteAddress(9, 10), "$J$9");
}

TEST(FillDown, RewritesRelativeReferencesOnly)
{
    // The rows and columns are offsets, not targets: 3 rows turn A2 into A5, and a $ holds its own
    // part only. Tokens that merely look like cells must survive, such as LOG10, gepModel7 or the
    // E3 in 1.5E3. A2 moved up by 2 would land in row 0, so the reference becomes #REF!.
    const struct {
        const char* formula;
        int rows;
        int columns;
        const char* expected;
    } cases[] = {
        {"=A2", 3, 0, "=A5"},
        {"=$A$2", 3, 0, "=$A$2"},
        {"=$A2+A$2", 3, 0, "=$A5+A$2"},
        {"=A$2+$A2", 0, 2, "=C$2+$A2"},
        {"=IF(NOT(ISNUMBER(gepModel(A2:C2))),$J$9,gepModel(A2:C2))", 1, 0,
         "=IF(NOT(ISNUMBER(gepModel(A3:C3))),$J$9,gepModel(A3:C3))"},
        {"=IF(D2=E2,IF(E2=0,\"OK (TN)\",\"OK (TP)\"), IF(E2=0,\"Wrong (FN)\",\"Wrong (FP)\"))", 9, 0,
         "=IF(D11=E11,IF(E11=0,\"OK (TN)\",\"OK (TP)\"), IF(E11=0,\"Wrong (FN)\",\"Wrong (FP)\"))"},
        {"=\"A2\"&B2", 1, 0, "=\"A2\"&B3"}, // text keeps its A2
        {"=\"say \"\"A2\"\"\"&A2", 1, 0, "=\"say \"\"A2\"\"\"&A3"},
        {"=LOG10(A2)+ATAN2(B2,C2)", 1, 0, "=LOG10(A3)+ATAN2(B3,C3)"}, // function names stay
        {"=gepModel7(A2:B2)", 1, 0, "=gepModel7(A3:B3)"},
        {"='Training Data'!K4+Training!B2", 2, 0, "='Training Data'!K6+Training!B4"},
        {"='A1'!A1", 1, 0, "='A1'!A2"}, // a quoted sheet name is no reference
        {"=COUNTIF($H$2:$H$101,\"Wrong*\")/$M$7", 5, 0, "=COUNTIF($H$2:$H$101,\"Wrong*\")/$M$7"},
        {"=A2*1.5E3", 1, 0, "=A3*1.5E3"},
        {"=A2", -1, 0, "=A1"},
        {"=A2", -2, 0, "=#REF!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftFormula(c.formula, c.rows, c.columns), c.expected) << c.formula;
}

TEST(FillDown, RangeAssignmentGivesEachRowItsOwnInputs)
{
    Workbook book;
    Worksheet& sheet = book.Add();
    // The formula is written as for the first row of the range. Row 101 lies 99 rows below row 2,
    // so its A2:D2 becomes A101:D101 while $J$9 stays.
    sheet.SetFormulaRange(2, 5, 101, 5, "=IF(NOT(ISNUMBER(gepModel(A2:D2))),$J$9,gepModel(A2:D2))");
    EXPECT_EQ(sheet.Formula(2, 5), "=IF(NOT(ISNUMBER(gepModel(A2:D2))),$J$9,gepModel(A2:D2))");
    EXPECT_EQ(sheet.Formula(101, 5), "=IF(NOT(ISNUMBER(gepModel(A101:D101))),$J$9,gepModel(A101:D101))");
    EXPECT_EQ(sheet.MaxRow(), 101);
    EXPECT_EQ(sheet.Formula(1, 5), "");
}

TEST(WorkbookModel, FormatsAreReadBack)
{
    Workbook book;
    Worksheet& sheet = book.Add();
    sheet.SetText(1, 1, "Target");
    sheet.SetFontColor(1, 1, 3, 1, 53);
    sheet.SetFill(2, 8, 3, 10, Fill{Fill::Kind::Rgb, 0xDDD9C3});
    // Overlaps row 2 of the fill before it. The later call wins there, and row 3 keeps the earlier
    // colour.
    sheet.SetFill(2, 8, 2, 10, Fill{Fill::Kind::Index, 42});
    sheet.SetBold(2, 8, 2, 8, true);
    sheet.SetNumberFormat(4, 4, 4, 4, "0.00%");
    EXPECT_EQ(sheet.StyleAt(3, 1).fontColor, 53);
    // Row 4 lies just below the coloured range, so it still has the default colour 0.
    EXPECT_EQ(sheet.StyleAt(4, 1).fontColor, 0);
    EXPECT_EQ(sheet.StyleAt(2, 9).fill, (Fill{Fill::Kind::Index, 42}));
    EXPECT_EQ(sheet.StyleAt(3, 9).fill, (Fill{Fill::Kind::Rgb, 0xDDD9C3}));
    EXPECT_TRUE(sheet.StyleAt(2, 8).bold);
    EXPECT_FALSE(sheet.StyleAt(2, 9).bold);
    EXPECT_EQ(sheet.StyleAt(4, 4).numberFormat, "0.00%");
    EXPECT_EQ(sheet.GetValue(1, 1).text, "Target");
    EXPECT_EQ(PaletteColor(34), 0xCCFFFFu);
    EXPECT_EQ(PaletteColor(53), 0x993300u);
}

TEST(WorkbookModel, SheetsAreNamedAndInsertedAfterAPosition)
{
    Workbook book;
    book.Add();
    book.Add();
    book.Add();
    book.Sheet(1)->SetName("Training");
    // Positions count from 1. Inserting after 2 makes the new sheet the third and moves the old
    // third, still named Sheet3, to 4. The code name follows the order of creation instead, hence
    // Sheet4.
    Worksheet& summary = book.Add(2);
    summary.SetName("Summary");
    ASSERT_EQ(book.Count(), 4);
    EXPECT_EQ(book.Sheet(3)->Name(), "Summary");
    EXPECT_EQ(book.Sheet(4)->Name(), "Sheet3");
    EXPECT_EQ(summary.CodeName(), "Sheet4");
    EXPECT_EQ(book.SheetByName("Training"), book.Sheet(1));
}

// A filled column shares its numbers with their holder: it reads them
// after the holder is gone, a change the holder makes afterwards is the
// holder's own, and a part of the numbers (offset, count) fills exactly
// those rows, cut at the end of the numbers.
TEST(FilledColumns, ShareTheirNumbersAndOutliveTheirHolder)
{
    // The largest size_t as count means all numbers from the offset on. An offset of 5 is already
    // the end of the five numbers and fills nothing.
    const struct {
        std::size_t offset;
        std::size_t count;
        std::vector<double> rows; // the filled rows from row 2
    } cases[] = {
        {0, std::size_t(-1), {1, 2, 3, 4, 5}},
        {1, 3, {2, 3, 4}},
        {3, 9, {4, 5}},
        {5, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", count " << c.count);
        Workbook book;
        Worksheet& s = book.Add();
        {
            auto holder = std::make_unique<NumberColumn>(NumberColumn{1, 2, 3, 4, 5});
            // FillNumbers takes the column first and then the first row, the reverse of GetValue:
            // 1, 2 here starts at row 2 of column 1.
            s.FillNumbers(1, 2, holder->Share(), c.offset, c.count);
            (*holder)[1] = -7;
            holder->push_back(6);
            EXPECT_EQ((*holder)[1], -7);
            EXPECT_EQ(holder->size(), 6u);
        }
        // Filling starts at row 2, so n numbers end at row n + 1; with none filled the sheet has
        // no used row at all.
        EXPECT_EQ(s.MaxRow(), c.rows.empty() ? 0 : static_cast<int>(c.rows.size()) + 1);
        for (std::size_t k = 0; k < c.rows.size(); ++k)
            EXPECT_EQ(s.GetValue(static_cast<int>(k) + 2, 1).number, c.rows[k]) << k;
        // The row after the last number must stay empty, also where the holder's later push_back
        // of 6 would have shown up.
        EXPECT_TRUE(s.GetValue(static_cast<int>(c.rows.size()) + 2, 1).IsEmpty());
    }

    // A copy of a column holds its own numbers.
    NumberColumn a{1, 2};
    NumberColumn b = a;
    b[0] = 5;
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(b[0], 5);
}

// A vector given as it is fills the sheet with numbers of the sheet's own:
// changed or gone afterwards, the sheet keeps what it was filled with.
TEST(FilledColumns, AVectorFillsTheSheetWithNumbersOfItsOwn)
{
    Workbook book;
    Worksheet& s = book.Add();
    std::vector<double> values = {8, 9};
    s.FillNumbers(1, 1, values);
    values[0] = 0;
    {
        // The vector is destroyed at the end of this block, before any cell is read, so a sheet
        // that only pointed at it would read freed memory.
        auto gone = std::make_unique<std::vector<double>>(50000, 4.0);
        s.FillNumbers(2, 1, *gone);
    }
    EXPECT_EQ(s.GetValue(1, 1).number, 8);
    EXPECT_EQ(s.GetValue(2, 1).number, 9);
    EXPECT_EQ(s.GetValue(1, 2).number, 4);
    EXPECT_EQ(s.GetValue(50000, 2).number, 4);
}
