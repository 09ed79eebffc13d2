/*
 * Runs the formula evaluator on small workbooks and compares its answers with values worked out by
 * hand. Evaluate returns the value of one formula directly, while CalculateAll stores results in
 * the cells, where GetValue finds them. Several tests share the Fixture layout, each with its own
 * copy, and their expected counts depend on its five records. The later tests cover the callbacks:
 * functions supplied by the caller, the request to stop and the report of progress.
 */
#include "platform/excel/FormulaEvaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace excel;

namespace {

// A small classification sheet: target in A, model in B, class in C, match
// in D, as the deployment writes them.
struct Fixture {
    // The book must be declared before the sheet: members are initialised in declaration order,
    // and the sheet reference comes from book.Add().
    Workbook book;
    Worksheet& sheet = book.Add();
    Fixture()
    {
        // The name is used by the formulas that refer to Training!A2 and 'Training'!B2.
        sheet.SetName("Training");
        const double targets[] = {1, 0, 1, 1, 0};
        const double outputs[] = {0.9, 0.2, 0.4, 0.7, 0.6};
        for (int i = 0; i < 5; ++i) {
            sheet.SetNumber(i + 2, 1, targets[i]);
            sheet.SetNumber(i + 2, 2, outputs[i]);
        }
        // J8 is the threshold that the classes in C compare with. It also serves as the fallback
        // value where a model gives no number.
        sheet.SetNumber(8, 10, 0.5);
        // The outputs 0.9, 0.2, 0.4, 0.7, 0.6 against 0.5 give the classes 1, 0, 0, 1, 1.
        sheet.SetFormulaRange(2, 3, 6, 3, "=IF(B2>=$J$8,1,0)");
        // With the targets 1, 0, 1, 1, 0 the rows 2 to 6 read TP, TN, FN, TP, FP, so three are OK
        // and two Wrong. The COUNTIF cases rely on this.
        sheet.SetFormulaRange(2, 4, 6, 4,
                              "=IF(A2=C2,IF(C2=0,\"OK (TN)\",\"OK (TP)\"), IF(C2=0,\"Wrong (FN)\",\"Wrong (FP)\"))");
    }
};

} // namespace

TEST(FormulaEvaluator, ClassificationColumnsAndCounts)
{
    Fixture f;
    FormulaEvaluator ev(f.book);
    ev.CalculateAll();
    EXPECT_EQ(f.sheet.GetValue(2, 4).text, "OK (TP)");
    EXPECT_EQ(f.sheet.GetValue(3, 4).text, "OK (TN)");
    EXPECT_EQ(f.sheet.GetValue(4, 4).text, "Wrong (FN)");
    EXPECT_EQ(f.sheet.GetValue(6, 4).text, "Wrong (FP)");
    // A COUNTIF pattern ignores case and has to match the whole text, so OK? finds nothing while
    // OK* finds three. <>*P) counts the texts that do not end in P), which are the TN and the FN.
    // In the VLOOKUP, 0.4 is found in row 4 and the second column of B2:D6 is C, giving class 0.
    const struct {
        const char* formula;
        double expected;
    } cases[] = {
        {"=COUNTIF($D$2:$D$6,\"OK*\")", 3},
        {"=COUNTIF($D$2:$D$6,\"wrong*\")", 2},
        {"=COUNTIF($D$2:$D$6,\"OK (TP)\")", 2},
        {"=COUNTIF($D$2:$D$6,\"?rong (F?)\")", 2},
        {"=COUNTIF($D$2:$D$6,\"*(T?)\")", 3},
        {"=COUNTIF($D$2:$D$6,\"<>*P)\")", 2},
        {"=COUNTIF($D$2:$D$6,\"OK*N*\")", 1},
        {"=COUNTIF($D$2:$D$6,\"o*p)*\")", 2},
        {"=COUNTIF($D$2:$D$6,\"OK?\")", 0},
        {"=COUNTIF(C2:C6,\"1\")", 3},
        {"=COUNTIF(B2:B6,\">=0.6\")", 3},
        {"=COUNT(B2:B6)", 5},
        {"=COUNT(D2:D6)", 0},
        {"=COUNT(A2:C6)", 15},
        {"=SUM(A2:B3)", 2.1},
        {"=AVERAGE(B2:B6)", 0.56},
        {"=MEDIAN(B2:B6)", 0.6},
        {"=COUNTIF($D$2:$D$6,\"OK*\")/COUNT(B2:B6)", 0.6},
        {"=SUMPRODUCT((A2:A6=0)*(C2:C6=1))", 1},
        {"=2^3-4/2*-1", 10},
        {"=MAX(B2:B6)+MIN(B2:B6)", 1.1},
        {"=VLOOKUP(0.4,B2:D6,2,FALSE)", 0},
    };
    for (const auto& c : cases) {
        // The position 1, 20 lies outside the fixture's cells, so no formula here can refer to
        // itself.
        const Value v = ev.Evaluate(f.sheet, 1, 20, c.formula);
        ASSERT_TRUE(v.IsNumber()) << c.formula << " gave " << v.Display();
        EXPECT_NEAR(v.number, c.expected, 1e-12) << c.formula;
    }
}

TEST(FormulaEvaluator, CorrelationAgainstAHandComputedValue)
{
    Fixture f;
    FormulaEvaluator ev(f.book);
    // x = 1,0,1,1,0; y = .9,.2,.4,.7,.6: r = sxy / sqrt(sxx syy)
    const double mx = 0.6, my = 0.56;
    // The same numbers as in the fixture, repeated so that the expected value does not come from
    // the sheet. The sums are sxy = 0.32, sxx = 1.2 and syy = 0.292, which makes r about 0.54.
    const double xs[] = {1, 0, 1, 1, 0}, ys[] = {0.9, 0.2, 0.4, 0.7, 0.6};
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < 5; ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
        syy += (ys[i] - my) * (ys[i] - my);
    }
    const Value r = ev.Evaluate(f.sheet, 1, 20, "=CORREL(A2:A6,B2:B6)");
    ASSERT_TRUE(r.IsNumber());
    EXPECT_NEAR(r.number, sxy / std::sqrt(sxx * syy), 1e-14);
    const Value square = ev.Evaluate(
        f.sheet, 1, 20, "=IF(NOT(ISNUMBER(CORREL(A2:A6,B2:B6))),\"ERROR\",CORREL(A2:A6,B2:B6)*CORREL(A2:A6,B2:B6))");
    EXPECT_NEAR(square.number, r.number * r.number, 1e-14);

    // Ranges of one count but two shapes pair their cells row by row.
    const double xs2[] = {1, 0.9, 0, 0.2}, ys2[] = {1, 0, 1, 1};
    // A2:B3 read row by row is 1, 0.9, 0, 0.2 and pairs with 1, 0, 1, 1 from A2:A5. Reading it
    // column by column would give 1, 0, 0.9, 0.2 and another correlation.
    double sx = 0, sy = 0;
    for (int i = 0; i < 4; ++i)
        sx += xs2[i], sy += ys2[i];
    sxy = sxx = syy = 0;
    for (int i = 0; i < 4; ++i) {
        sxy += (xs2[i] - sx / 4) * (ys2[i] - sy / 4);
        sxx += (xs2[i] - sx / 4) * (xs2[i] - sx / 4);
        syy += (ys2[i] - sy / 4) * (ys2[i] - sy / 4);
    }
    const Value across = ev.Evaluate(f.sheet, 1, 20, "=CORREL(A2:B3,A2:A5)");
    ASSERT_TRUE(across.IsNumber()) << across.Display();
    EXPECT_NEAR(across.number, sxy / std::sqrt(sxx * syy), 1e-14);
    // Five cells against four cannot be paired, which is #N/A rather than a correlation of the
    // first four.
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=CORREL(A2:A6,B2:B5)").text, "#N/A");
    // An error among the cells is the answer (not the #DIV/0! of too few numbers).
    f.sheet.SetFormula(5, 2, "=\"a\"+1");
    // No CalculateAll runs after B5 got its formula, so Evaluate has to work out that cell itself
    // to meet the error.
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=CORREL(A2:A6,B2:B6)").text, "#VALUE!");
}

TEST(FormulaEvaluator, LogicalFunctionsOverRanges)
{
    Fixture f;
    FormulaEvaluator ev(f.book);
    ev.CalculateAll();
    // The classes in C are 1, 0, 0, 1, 1.
    const struct {
        const char* formula;
        bool expected;
    } cases[] = {
        {"=AND(C2:C6)", false},
        {"=OR(C2:C6)", true},
        {"=AND(C5:C6,1)", true},
        {"=OR(C3:C4,0)", false},
    };
    for (const auto& c : cases) {
        const Value v = ev.Evaluate(f.sheet, 1, 20, c.formula);
        // The kind is checked as well as the value, because a Boolean keeps its truth in the
        // number field and would otherwise pass for a plain 0 or 1.
        ASSERT_EQ(v.kind, Value::Kind::Boolean) << c.formula << " gave " << v.Display();
        EXPECT_EQ(v.number != 0, c.expected) << c.formula;
    }
    // The zeros in C already make the AND false, yet the error in the later argument still decides
    // the result.
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=AND(C2:C6,1/0)").text, "#DIV/0!");
}

TEST(FormulaEvaluator, ErrorsAndTheSpreadsheetOrdering)
{
    Fixture f;
    FormulaEvaluator ev(f.book);
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=1/0").text, "#DIV/0!");
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=unknownFunction(A2)").text, "#NAME?");
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=\"abc\"+1").text, "#VALUE!");
    // A single pair has no variance, so the correlation would divide by zero.
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=CORREL(A2:A2,B2:B2)").text, "#DIV/0!");
    // A Boolean is not the number 1; a text sorts after every number.
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=TRUE=1").number, 0.0);
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=\"a\">5").number, 1.0);
    // ISNUMBER turns the error into FALSE instead of passing it on, and the 1/0 in the branch not
    // taken does not spoil the result, so J8 with 0.5 is the answer.
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=IF(NOT(ISNUMBER(1/0)),$J$8,1/0)").number, 0.5);
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "='No Such Sheet'!A1").text, "#REF!");
    EXPECT_EQ(ev.Evaluate(f.sheet, 1, 20, "=Training!A2+'Training'!B2").number, 1.9);
}

TEST(FormulaEvaluator, WorkbookFunctionsReceiveTheirRowsInputs)
{
    Fixture f;
    FormulaEvaluator ev(f.book);
    // Each argument arrives as one list of cell values, so the range A2:B2 is one argument with
    // two values, not two arguments. The call site tells which row is being calculated.
    ev.SetFunction("gepModel", [](const CallSite& site, const std::vector<std::vector<Value>>& args) {
        if (args.size() != 1 || args[0].size() != 2)
            return Value::Err("#VALUE!");
        if (site.row == 3)
            return Value::Err("#VALUE!"); // an undefined output on one row
        return Value::Num(args[0][0].number * 10 + args[0][1].number);
    });
    // The range moves along with each row while $J$8 stays. Row 2 gives 1 * 10 + 0.9 = 10.9, and
    // row 3, where the function returns an error, falls back to 0.5.
    f.sheet.SetFormulaRange(2, 6, 6, 6, "=IF(NOT(ISNUMBER(gepModel(A2:B2))),$J$8,gepModel(A2:B2))");
    ev.CalculateAll();
    EXPECT_DOUBLE_EQ(f.sheet.GetValue(2, 6).number, 10.9);
    EXPECT_DOUBLE_EQ(f.sheet.GetValue(3, 6).number, 0.5);
    EXPECT_DOUBLE_EQ(f.sheet.GetValue(6, 6).number, 0.6);
}

// Rows whose model is slow to compute: a stop is seen within milliseconds,
// not after the thousands of cells that fast formulas are asked by.
TEST(FormulaEvaluator, AStopIsSeenSoonWhereEveryCellIsSlow)
{
    // Both ways of storing the formulas are run, since the stop has to come early in a filled
    // column and in single cells alike.
    for (const bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "a filled column" : "cells one by one");
        Workbook book;
        Worksheet& sheet = book.Add();
        constexpr int kRows = 3000;
        for (int r = 2; r <= kRows + 1; ++r)
            sheet.SetNumber(r, 1, r);
        FormulaEvaluator ev(book);
        int calls = 0;
        ev.SetFunction("slowModel", [&calls](const CallSite&, const std::vector<std::vector<Value>>& args) {
            ++calls;
            // The sleep lasts at least this long, so on a slow machine fewer cells fit between two
            // questions, not more.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return Value::Num(args.empty() || args[0].empty() ? 0 : args[0][0].number);
        });
        if (filled) {
            sheet.FillFormula(2, 2, kRows + 1, "=slowModel(A2)", 2);
        } else {
            for (int r = 2; r <= kRows + 1; ++r)
                sheet.SetFormula(r, 2, "=slowModel(A" + std::to_string(r) + ")");
        }
        int asked = 0;
        // The callback answers whether to go on. Its false ends the calculation, and CalculateAll
        // returns false to say that it is incomplete.
        EXPECT_FALSE(ev.CalculateAll([&asked] {
            ++asked;
            return false;
        }));
        // After the first refusal it must not ask again.
        EXPECT_EQ(asked, 1);
        // 10 ms of 200 us cells is 50 of them; a stop seen only every 4,096
        // cells would have let all 3,000 run.
        EXPECT_LT(calls, 1000);
        // Some cells must have run before the question, otherwise the test would not show a stop
        // in the middle of the work.
        EXPECT_GT(calls, 0);
    }
}

// The calculation tells the share of the formula cells done as it goes,
// every few thousand cells at the most, in order, from 0 to 1; the values
// are those of a calculation that tells nothing.
TEST(FormulaEvaluator, TheShareOfTheFormulasDoneIsToldAsTheyAreComputed)
{
    constexpr int kRows = 50000;
    Workbook book;
    Worksheet& sheet = book.Add();
    for (int r = 2; r <= kRows + 1; ++r)
        sheet.SetNumber(r, 1, r * 0.5);
    sheet.SetFormulaRange(2, 2, kRows + 1, 2, "=A2*2+1");
    // C1 stands above the column it sums, so its value is right only if the formulas in B are
    // computed before it is.
    sheet.SetFormula(1, 3, "=SUM(B2:B" + std::to_string(kRows + 1) + ")");
    std::vector<double> told;
    FormulaEvaluator ev(book);
    ASSERT_TRUE(ev.CalculateAll({}, [&](double share) { told.push_back(share); }));
    // 50000 / 4096 is 12 in whole numbers, so at least 12 reports are due. Below, at least 11 of
    // them must lie strictly between 0 and 1, so reporting just the two ends is not enough.
    ASSERT_GE(told.size(), std::size_t(kRows / 4096));
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.front(), 0.0);
    EXPECT_EQ(told.back(), 1.0);
    EXPECT_GE(std::count_if(told.begin(), told.end(), [](double s) { return s > 0.0 && s < 1.0; }), kRows / 4096 - 1);
    const double sum = sheet.GetValue(1, 3).number;
    // The second run writes to the same cells, which is why the sum was saved first. Exact
    // comparison works because each B value is the whole number r + 1, and a double holds their
    // total of 1,250,125,000 without rounding.
    FormulaEvaluator quiet(book);
    ASSERT_TRUE(quiet.CalculateAll());
    EXPECT_EQ(sheet.GetValue(1, 3).number, sum);
    EXPECT_EQ(sheet.GetValue(kRows + 1, 2).number, (kRows + 1) * 0.5 * 2 + 1);
}
