/*
 * Fills an Excel workbook from one model's deployment data: data sheets with a model column and
 * statistics, a scoring example, a code module and a summary. BuildModelWorkbook fixes the order:
 * records, model column, statistics, and the summary last. The parts pass no cell positions to
 * each other; they work them out again from the column count, the category and the output type, so
 * a block moved in one place must move in the formulas that point to it. InstallModelFunction
 * serves the evaluation of those formulas and answers model calls from stored outputs where the
 * inputs match.
 */
#include "library/deploy/WorkbookBuilder.h"

#include "library/deploy/DeploymentHelper.h"
#include "platform/excel/CellAddress.h"

#include "platform/excel/FormulaShift.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

namespace deploy {

using namespace DeploymentHelper;
using excel::Worksheet;

namespace {

// Records between two looks at the stop request in WriteModelValuesColumn. A larger number answers
// a stop later, a smaller one calls back more often.
constexpr std::size_t kProgressEvery = 4096;
// The input columns of one block of a data sheet (one message each).
constexpr int kVariablesPerBlock = 241;

std::string Num(std::size_t n) { return std::to_string(n); }

std::string Col(int c) { return ColumnLetters(c); }

// The first column of the statistics' target: the target column of the data
// sheet.
int TargetColumn(const DeploymentData& d) { return d.embed ? d.Columns() : 1; }

// Which optional parts the classification statistics have. FlagsOf assigns whole brace lists, so
// the order of the fields matters.
struct ClassFlags {
    // False leaves the data sheet without statistics and the summary sheet without blocks.
    bool valid = false;
    // A Class column of 0 and 1 stands between the model column and Match, which moves the blocks
    // to its right by one column.
    bool classColumn = false;
    // The Class column is cut at the threshold cell in row 8 instead of at the fixed 0.5.
    bool threshold = false;
    // The fallback constant is the training average, written at row 10, instead of the prior
    // probability at row 9.
    bool average = false;
};

// Logic synthesis gets statistics without extra columns, whatever its output type. For class-like
// models a raw output must be cut at the threshold and a probability at 0.5, while the most likely
// class is already 0 or 1 and needs no Class column. In other cases valid stays false.
ClassFlags FlagsOf(const DeploymentData& d)
{
    ClassFlags f;
    if (d.category == categories::kLogicSynthesis) {
        f.valid = true;
        return f;
    }
    if (!d.IsClassLike())
        return f;
    switch (d.outputType) {
    case outputtype::kRaw: f = {true, true, true, true}; break;
    case outputtype::kProbability: f = {true, true, false, false}; break;
    case outputtype::kMostLikelyClass: f = {true, false, false, false}; break;
    default: break;
    }
    return f;
}

// The formula of the class of a raw output in `cell` cut at the threshold in
// `threshold`: the model's class rule, a logistic model's by its line.
std::string ClassOfOutputFormula(const DeploymentData& d, const std::string& cell, const std::string& threshold)
{
    // A falling rule gives class 1 to the small outputs: with a threshold of 0.5, an output of 0.3
    // is 1 when falling and 0 when rising. An output equal to the threshold is 1 both ways.
    const runfile::ClassRule rule = d.Rule();
    switch (rule.Direction) {
    case runfile::ClassRule::Way::Falling: return "=IF(" + cell + "<=" + threshold + ",1,0)";
    case runfile::ClassRule::Way::Flat: // one class for every output
        // The size of the output does not matter here, but a cell that holds no number gets the
        // opposite class.
        return rule.FlatClass ? "=IF(ISNUMBER(" + cell + "),1,0)" : "=IF(ISNUMBER(" + cell + "),0,1)";
    case runfile::ClassRule::Way::Rising: break;
    }
    return "=IF(" + cell + ">=" + threshold + ",1,0)";
}

// Chooses correlation blocks over classification blocks, in the same way for the data sheets and
// for the summary, whose links depend on that choice.
bool IsRegressionLike(const DeploymentData& d)
{
    return d.category == categories::kFunctionFinding || d.category == categories::kTimeSeries;
}

} // namespace

namespace sheets {

// Finds the constant that replaces a model value that is no number. The addresses repeat the
// embedded layout of the statistics: the third column of the block, one row below the row given to
// the constant's writer. For function finding with Columns() 4 the block starts at column 8 and
// the constant is written at row 8, which gives $J$9. A change to either layout must be made in
// both.
std::string FallbackReference(const DeploymentData& d)
{
    const int c = d.Columns();
    if (d.category == categories::kLogicSynthesis)
        return {};
    if (d.IsClassLike()) {
        switch (d.outputType) {
        // The Class column puts the block at c + 6 rather than c + 5, and the threshold in row 8
        // puts the constant one row lower than for a probability.
        case outputtype::kRaw: return Abs(11, c + 8);
        case outputtype::kProbability: return Abs(10, c + 8);
        default: return Abs(10, c + 7);
        }
    }
    return Abs(9, c + 6);
}

// Builds the call over the row's input cells, from column A on. For function finding with three
// inputs and four columns, row 2 gives =IF(NOT(ISNUMBER(F(A2:C2))),$J$9,F(A2:C2)), with F for the
// function name. The input range is relative and moves when the formula is filled down; the
// fallback cell is absolute and stays.
std::string ModelFormula(const DeploymentData& d, int row)
{
    const std::string r = "A" + std::to_string(row) + ":" + Col(d.Inputs()) + std::to_string(row);
    const std::string call = d.functionName + "(" + r + ")";
    if (d.category == categories::kLogicSynthesis)
        return "=" + call;
    // A time series falls back on the average of the row's own inputs, because its sheet gets no
    // cell with a constant.
    const std::string fallback = d.category == categories::kTimeSeries ? "AVERAGE(" + r + ")" : FallbackReference(d);
    return "=IF(NOT(ISNUMBER(" + call + "))," + fallback + "," + call + ")";
}

// Records take rows 2 to n + 1. Embedded, the inputs fill columns 1 to c - 1 and the target column
// c; otherwise the target stands alone in column 1, where TargetColumn looks for it. False means
// that a stop was asked for, and the sheet is then only partly filled.
bool WriteDataSheet(Worksheet& sheet, const DeploymentData& d, const RecordSet& records, const BuildProgress& progress)
{
    // The columns share the records' numbers: nothing is copied, and the
    // writer takes the rows as it writes them.
    const int c = d.Columns();
    const std::size_t n = records.rows;
    if (d.embed) {
        // The inputs go in blocks of up to 241 columns, each told by its own
        // message.
        for (int first = 0; first <= c - 2; first += kVariablesPerBlock) {
            // With 300 inputs c is 301. The first block ends at min(240, 299) = 240 and the second
            // at min(481, 299) = 299, told as variables 1 to 241 and 242 to 300.
            const int last = std::min(first + kVariablesPerBlock - 1, c - 2);
            progress.Say(" " + records.sheetName + " records deployed (variables " + std::to_string(first + 1) +
                         " to " + std::to_string(last + 1) + ").");
            for (int i = first; i <= last; ++i) {
                sheet.SetText(1, i + 1, d.headers[i]);
                // The offset tells where this column's numbers begin in the shared storage, so it
                // must go to FillNumbers together with the numbers.
                auto [numbers, offset] = records.SharedInput(static_cast<std::size_t>(i));
                sheet.FillNumbers(i + 1, 2, std::move(numbers), offset, n);
            }
            if (!progress.Continue())
                return false;
        }
    }
    const int targetColumn = d.embed ? c : 1;
    progress.Say(" " + records.sheetName + " records deployed (Target).");
    sheet.SetText(1, targetColumn, d.headers.back());
    sheet.FillNumbers(targetColumn, 2, records.target.Share(), 0, n);
    if (!progress.Continue())
        return false;
    sheet.SetFontColor(1, targetColumn, static_cast<int>(n) + 1, targetColumn, colors::kTargetFont);
    return true;
}

// Only row 2 is built from the model data; the rows below are filled from it. The header gets its
// colour even without records, and AddClassificationStatistics later reads that colour.
void WriteModelFormulaColumn(Worksheet& sheet, const DeploymentData& d, std::size_t n)
{
    const int m = d.Columns() + 1;
    sheet.SetText(1, m, kModelHeader);
    sheet.SetFontColor(1, m, 1, m, colors::kModelFont);
    // Without records there are no inputs in row 2 for a formula to refer to.
    if (n == 0)
        return;
    sheet.SetFormula(2, m, ModelFormula(d, 2));
    FillFormulaDown(sheet, m, 2, static_cast<int>(n), colors::kModelFont);
}

// Turns the stored raw outputs into what the output type shows: a class of 0 or 1, a probability,
// or the output itself. False means that the user stopped, and the numbers are then not yet on the
// sheet, since they are filled in one go at the end.
bool WriteModelValuesColumn(Worksheet& sheet, const DeploymentData& d, const RecordSet& records, int s,
                            const BuildProgress& progress)
{
    progress.Say(" records added to Excel");
    sheet.SetText(1, s, kModelHeader);
    const std::size_t n = records.rows;
    // Without a class-like model there is no probability to show, so the column keeps its NaN
    // values instead of passing raw outputs off as probabilities.
    const bool noRows = d.outputType == outputtype::kProbability && !d.IsClassLike();
    // NaN stands for a row without a value. The loop replaces it only where a finite result
    // exists, so each record keeps its own row.
    auto values = std::make_shared<std::vector<double>>(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < n && !noRows; ++k) {
        const double x = records.outputs[k];
        if (std::isnan(x))
            continue;
        double v = x;
        if (d.IsClassLike() && d.outputType == outputtype::kMostLikelyClass) {
            // Uses the model's own rule, as ClassOfOutputFormula does, so that falling and flat
            // rules are respected too.
            v = d.Rule().Positive(x) ? 1.0 : 0.0;
        } else if (d.IsClassLike() && d.outputType == outputtype::kProbability) {
            v = runfile::ProbabilityOfOne(d.ProbabilityLine(), x);
        }
        // The conversion can give a result that is not finite even for a finite output; such a row
        // stays without a value.
        if (std::isfinite(v))
            (*values)[k] = v;
        if ((k + 1) % kProgressEvery == 0 && !progress.Continue())
            return false;
    }
    sheet.FillNumbers(s, 2, std::move(values));
    sheet.SetFontColor(1, s, static_cast<int>(n) + 1, s, colors::kModelFont);
    return true;
}

// Writes one of two forms at row r, column c. The counts are taken from the Match column p + 1 in
// rows 2 to n + 1. The percentages point to cells on the sheet instead: the counts matrix, whose
// first figure is at row 4, column c + 1, and column c - 4, the Counts column of the accuracy
// block. That holds only if the counts matrix starts at row 2 in the same column c.
void WriteConfusionMatrix(Worksheet& sheet, int c, int r, int p, std::size_t n, const std::string& title,
                          bool inPercent)
{
    if (inPercent)
        WriteConfusionPercents(sheet, c, r, title, c + 1, 4, c - 4);
    else
        WriteConfusionCounts(sheet, c, r, title, excel::AbsoluteAddress(2, p + 1, static_cast<int>(n) + 1, p + 1));
}

namespace {

// Lays out, from the target column t on: model, optional Class, Match, the accuracy block at b and
// the matrices at c. With t = 3 and a Class column, the model is column 4, Class 5, Match 6, the
// block 9 and the matrices 14. Needs at least one record and a finished model column.
void AddClassificationStatistics(Worksheet& sheet, const DeploymentData& d, std::size_t n, const ClassFlags& f, int t)
{
    // p is the column with the predicted class. fc, the column before it, is the model column when
    // there is a Class column and the target otherwise.
    const int p = f.classColumn ? t + 2 : t + 1;
    const int k = p + 1, fc = p - 1, b = p + 4, c = b + 5;
    const int last = static_cast<int>(n) + 1;
    if (f.classColumn) {
        sheet.SetText(1, t + 2, "Class");
        // The Class column takes its colour from the model header, so the model column must be
        // written first.
        const int font = sheet.StyleAt(1, t + 1).fontColor;
        sheet.SetFontColor(1, t + 2, 1, t + 2, font);
        // Column t + 8 is b + 2, where the threshold is written in row 8 further down. With t = 3
        // this gives D2 compared with $K$8: the output moves with the row and the threshold stays.
        sheet.SetFormula(2, t + 2,
                         f.threshold ? ClassOfOutputFormula(d, Col(t + 1) + "2", "$" + Col(t + 8) + "$8")
                                     : "=IF(" + Col(t + 1) + "2>=0.5,1,0)");
        FillFormulaDown(sheet, t + 2, 2, static_cast<int>(n), font);
    }
    sheet.SetText(1, k, "Match");
    sheet.SetFontColor(1, k, 1, k, colors::kMatchFont);
    // Equal means right, and the predicted class then tells positive from negative: target 1 with
    // prediction 0 gives Wrong (FN), target 0 with prediction 1 gives Wrong (FP).
    const std::string x = Col(t) + "2=" + Col(p) + "2";
    sheet.SetFormula(2, k,
                     "=IF(" + x + ",IF(" + Col(p) + "2=0,\"OK (TN)\",\"OK (TP)\"), IF(" + Col(p)
                         + "2=0,\"Wrong (FN)\",\"Wrong (FP)\"))");
    FillFormulaDown(sheet, k, 2, static_cast<int>(n), colors::kMatchFont);

    ShadeTurquoise(sheet, 2, b, 5, b + 2);
    sheet.SetText(2, b, "Classification Accuracy & Error");
    StyleHeader(sheet, 2, b, 2, b);
    ShadeAqua(sheet, 2, b, 2, b + 2);
    ShadeAqua(sheet, 3, b, 3, b);
    sheet.SetText(3, b + 1, "Counts");
    sheet.SetText(3, b + 2, "Percent");
    sheet.SetText(4, b, "Correct:");
    sheet.SetText(5, b, "Wrong:");
    ShadeAqua(sheet, 3, b + 1, 3, b + 2);
    ShadeAqua(sheet, 4, b, 5, b);

    sheet.SetText(7, b, "Records:");
    int rc = b + 1;
    if (f.threshold) {
        sheet.SetText(8, b, "Rounding Threshold:");
        sheet.SetNumber(8, b + 2, d.threshold);
        // The record count moves to the threshold's column, and the percentages below follow it
        // through rc.
        rc = b + 2;
    }
    // COUNT takes in numbers only, so text or error cells in column fc do not add to the records.
    sheet.SetFormula(7, rc, "=COUNT(" + Col(fc) + "2:" + Col(fc) + std::to_string(last) + ")");

    // These rows must agree with FallbackReference, or the model formulas would fall back on the
    // wrong cell.
    if (f.classColumn && f.average)
        WriteModelAverageConstant(sheet, 10, b, d.trainAverage);
    else if (f.classColumn)
        WritePriorProbabilityConstant(sheet, 9, b, d.priorProbability);
    else if (d.category != categories::kLogicSynthesis)
        WriteMajorityClassConstant(sheet, 9, b, d.majorityClass);

    const std::string m = excel::AbsoluteAddress(2, k, last, k);
    // The wildcards gather both kinds of each result, so the words OK and Wrong must stay at the
    // start of the Match texts.
    sheet.SetFormula(5, b + 1, "=COUNTIF(" + m + ",\"Wrong*\")");
    sheet.SetFormula(4, b + 1, "=COUNTIF(" + m + ",\"OK*\")");
    sheet.SetFormula(5, b + 2, "=" + Abs(5, b + 1) + "/" + Abs(7, rc));
    sheet.SetFormula(4, b + 2, "=" + Abs(4, b + 1) + "/" + Abs(7, rc));
    sheet.SetNumberFormat(4, b + 2, 5, b + 2, kPercent);

    WriteConfusionMatrix(sheet, c, 2, p, n, "Confusion Matrix", false);
    WriteConfusionMatrix(sheet, c, 7, p, n, "Confusion Matrix (in percentages)", true);
}

// Puts the block three columns to the right of the model column: at Columns() + 4 when embedded,
// and at 4 when target and model are columns 1 and 2. AddSummary works out the same position for
// its links.
void AddRegressionStatistics(Worksheet& sheet, const DeploymentData& d, std::size_t n)
{
    const int b = d.embed ? d.Columns() + 4 : 4;
    const int t = TargetColumn(d);
    const std::string last = Num(n + 1);
    ShadeTurquoise(sheet, 2, b, 5, b + 3);
    sheet.SetText(2, b, "Correlation Coefficient & R-square ");
    sheet.SetText(3, b, "of the gepModel against the Target");
    sheet.SetText(4, b, "Correlation Coefficient:");
    sheet.SetText(5, b, "R-square:");
    sheet.SetFormula(4, b + 3,
                     "=CORREL(" + Col(t) + "2:" + Col(t) + last + "," + Col(t + 1) + "2:" + Col(t + 1) + last + ")");
    // R-square is the square of the coefficient cell above, so the two figures cannot drift apart.
    sheet.SetFormula(5, b + 3, "=" + Abs(4, b + 3) + "*" + Abs(4, b + 3));
    StyleHeader(sheet, 2, b, 3, b);
    ShadeAqua(sheet, 2, b, 3, b + 3);
    ShadeAqua(sheet, 4, b, 5, b + 2);
    WriteTargetAverageConstant(sheet, 8, b, d.targetAverage);
}

} // namespace

// With no records the ranges would run from row 2 back to row 1 and take in the header, so nothing
// is written. Categories that are neither regression-like nor valid for FlagsOf get no statistics
// either.
void AddStatistics(Worksheet& sheet, const DeploymentData& d, std::size_t n)
{
    if (n == 0)
        return;
    if (IsRegressionLike(d)) {
        AddRegressionStatistics(sheet, d, n);
        return;
    }
    const ClassFlags f = FlagsOf(d);
    if (f.valid)
        AddClassificationStatistics(sheet, d, n, f, TargetColumn(d));
}

// Shows how to score records that have no target: the inputs of two records, with the model in the
// column that holds the target on a data sheet. The first data sheet must already be filled,
// because its cells are copied. The constants stand on this sheet too, so its formulas do not
// depend on another sheet.
void WriteScoringExample(Worksheet& sheet, const Worksheet& first, const DeploymentData& d)
{
    sheet.SetName(kScoringSheet);
    const int c = d.Columns(), v = d.Inputs();
    for (int col = 1; col <= v; ++col) {
        sheet.SetText(1, col, d.headers[col - 1]);
        for (int r = 2; r <= 3; ++r)
            sheet.SetValue(r, col, first.GetValue(r, col));
    }
    sheet.SetText(1, c, kModelHeader);
    bool classColumn = false;
    // Address of this sheet's fallback constant. It stays empty for logic synthesis, whose formula
    // has no guard.
    std::string k;
    if (d.category == categories::kFunctionFinding) {
        WriteTargetAverageConstant(sheet, 2, v + 4, d.targetAverage);
        k = Abs(3, v + 6);
    } else if (d.IsClassLike()) {
        if (d.outputType == outputtype::kRaw) {
            classColumn = true;
            // The Class column takes one more column, so the constants start at v + 5 instead of v
            // + 4.
            WriteModelAverageConstant(sheet, 2, v + 5, d.trainAverage);
            sheet.SetText(5, v + 5, "Rounding Threshold:");
            sheet.SetNumber(5, v + 7, d.threshold);
            k = Abs(3, v + 7);
        } else if (d.outputType == outputtype::kProbability) {
            classColumn = true;
            WritePriorProbabilityConstant(sheet, 2, v + 5, d.priorProbability);
            k = Abs(3, v + 7);
        } else {
            WriteMajorityClassConstant(sheet, 2, v + 4, d.majorityClass);
            k = Abs(3, v + 6);
        }
    }
    for (int r = 2; r <= 3; ++r) {
        const std::string range = "A" + std::to_string(r) + ":" + Col(v) + std::to_string(r);
        const std::string call = d.functionName + "(" + range + ")";
        sheet.SetFormula(r, c,
                         d.category == categories::kLogicSynthesis
                             ? "=" + call
                             : "=IF(NOT(ISNUMBER(" + call + "))," + k + "," + call + ")");
        // The class is cut from the model cell of the same row, with the model's own rule for raw
        // outputs and at 0.5 for probabilities.
        if (classColumn) {
            const std::string m = Rel(r, c);
            sheet.SetFormula(r, c + 1,
                             d.outputType == outputtype::kRaw ? ClassOfOutputFormula(d, m, Abs(5, v + 7))
                                                              : "=IF(" + m + ">=0.5,1,0)");
        }
    }
    if (classColumn)
        sheet.SetText(1, c + 1, "Class");
    sheet.SetFontColor(1, c, 3, classColumn ? c + 1 : c, colors::kModelFont);
}

namespace {

// Links to the figures on the data sheet instead of computing them again, so the summary follows
// changes there. b is the first column of that sheet's accuracy block and k the first column of
// this block, which is three columns wide.
void ClassificationSummaryBlock(Worksheet& s, const std::string& sheetName, int k, int b)
{
    const std::string prefix = "='" + sheetName + "'!";
    s.SetText(8, k, sheetName == kTrainingSheet ? "Training Data Summary:" : "Testing Data Summary:");
    s.SetText(9, k, "Classification Accuracy & Error");
    s.SetText(10, k + 1, "Counts");
    s.SetText(10, k + 2, "Percent");
    s.SetText(11, k, "Correct:");
    s.SetText(12, k, "Wrong:");
    // Rows 4 and 5 hold Correct and Wrong on the data sheet, with counts in b + 1 and percentages
    // in b + 2.
    s.SetFormula(11, k + 1, prefix + Col(b + 1) + "4");
    s.SetFormula(12, k + 1, prefix + Col(b + 1) + "5");
    s.SetFormula(11, k + 2, prefix + Col(b + 2) + "4");
    s.SetFormula(12, k + 2, prefix + Col(b + 2) + "5");
    s.SetNumberFormat(11, k + 2, 12, k + 2, kPercent);
    // The later shading covers the earlier one, so titles and labels turn aqua and only the
    // figures stay turquoise.
    ShadeTurquoise(s, 8, k, 12, k + 2);
    StyleHeader(s, 8, k, 8, k);
    ShadeAqua(s, 8, k, 10, k + 2);
    ShadeAqua(s, 8, k, 12, k);
    for (int form = 0; form < 2; ++form) {
        // dRow is the row where the matrix starts on the data sheet, 2 for counts and 7 for
        // percentages. Its figures lie two and three rows lower, for counts in rows 4 and 5.
        const int r = form == 0 ? 15 : 20, dRow = form == 0 ? 2 : 7;
        s.SetText(r, k, form == 0 ? "Confusion Matrix" : "Confusion Matrix (in percentages)");
        s.SetText(r + 1, k + 1, "Yes (predicted)");
        s.SetText(r + 1, k + 2, "No (predicted)");
        s.SetText(r + 2, k, "Yes (actual)");
        s.SetText(r + 3, k, "No (actual)");
        // The matrices start at b + 5 with their row labels, so the figures are in the two columns
        // after that.
        const std::string x = Col(b + 6), y = Col(b + 7);
        s.SetFormula(r + 2, k + 1, prefix + x + Num(dRow + 2));
        s.SetFormula(r + 3, k + 1, prefix + x + Num(dRow + 3));
        s.SetFormula(r + 2, k + 2, prefix + y + Num(dRow + 2));
        s.SetFormula(r + 3, k + 2, prefix + y + Num(dRow + 3));
        ShadeAqua(s, r, k, r + 3, k + 2);
        ShadeTurquoise(s, r + 2, k + 1, r + 3, k + 2);
        StyleHeader(s, r, k, r, k);
        if (form == 1)
            s.SetNumberFormat(r + 2, k + 1, r + 3, k + 2, kPercent);
    }
}

// Links to rows 4 and 5 of the correlation block, whose figures stand three columns to the right
// of its start, bPrime.
void RegressionSummaryBlock(Worksheet& s, const std::string& sheetName, int k, int bPrime)
{
    const std::string prefix = "='" + sheetName + "'!";
    const std::string p = Col(bPrime + 3);
    s.SetText(5, k, sheetName == kTrainingSheet ? "Training Data Summary:" : "Testing Data Summary:");
    s.SetText(6, k, "Correlation Coefficient & R-square ");
    s.SetText(7, k, "of the gepModel against the Target");
    s.SetText(8, k, "Correlation Coefficient:");
    s.SetText(9, k, "R-square:");
    s.SetFormula(8, k + 3, prefix + p + "4");
    s.SetFormula(9, k + 3, prefix + p + "5");
    ShadeTurquoise(s, 5, k, 9, k + 3);
    StyleHeader(s, 5, k, 5, k);
    ShadeAqua(s, 5, k, 7, k + 3);
    ShadeAqua(s, 5, k, 9, k + 2);
}

} // namespace

// Uses the sheet that follows the data sheets and the scoring example. The links name
// kTrainingSheet and kTestingSheet, so the data sheets must bear exactly these names.
void AddSummary(excel::Workbook& book, const DeploymentData& d)
{
    const bool both = d.dataSets == datasets::kBoth;
    Worksheet* sheet = nullptr;
    if (!d.embed)
        sheet = book.Sheet(both ? 3 : 2);
    else if (both)
        sheet = &book.Add(3);
    else
        sheet = book.Sheet(3);
    sheet->SetName(kSummarySheet);
    const bool training = d.dataSets != datasets::kValidation;
    const bool testing = d.dataSets != datasets::kTraining;
    if (IsRegressionLike(d)) {
        WriteSummaryHeader(*sheet, 14, 4, d.modelIndex, d.runPath);
        // Must equal the column b in AddRegressionStatistics.
        const int bPrime = d.embed ? d.Columns() + 4 : 4;
        if (training)
            RegressionSummaryBlock(*sheet, kTrainingSheet, 4, bPrime);
        if (testing)
            RegressionSummaryBlock(*sheet, kTestingSheet, both ? 10 : 4, bPrime);
        return;
    }
    const ClassFlags f = FlagsOf(d);
    if (!f.valid)
        return;
    WriteSummaryHeader(*sheet, 3, 4, d.modelIndex, d.runPath);
    const int t = TargetColumn(d);
    // Must equal b in AddClassificationStatistics: p + 4, where p is t + 2 with a Class column and
    // t + 1 without.
    const int b = f.classColumn ? t + 6 : t + 5;
    if (training)
        ClassificationSummaryBlock(*sheet, kTrainingSheet, 4, b);
    // Beside a training block the testing block moves to column 9; alone it takes the first place
    // at column 4.
    if (testing)
        ClassificationSummaryBlock(*sheet, kTestingSheet, both ? 9 : 4, b);
}

// Puts the whole time series on one sheet: records, model column, forecast rows below them and the
// summary to the right from column c + 4. Each forecast row feeds the next, so the forecasts are
// formulas chained downwards. With 100 records and 5 forecasts, the records end at row 101 and the
// forecasts take rows 102 to 106.
void DeployTimeSeriesModel(excel::Workbook& book, const DeploymentData& d, const BuildProgress& progress)
{
    Worksheet& sheet = *book.Sheet(1);
    sheet.SetName(kPredictionsSheet);
    progress.Say(" Training records deployed.");
    // The records, the model column, the forecasts, the ranges and the list
    // all count the same records: the set's own rows.
    const std::size_t n = d.training.rows;
    WriteDataSheet(sheet, d, d.training, progress);
    WriteModelFormulaColumn(sheet, d, n);
    const int c = d.Columns(), s = c + 4;
    const int last = static_cast<int>(n) + 1;
    const std::string tr = excel::AbsoluteAddress(2, c, last, c);
    const std::string mr = excel::AbsoluteAddress(2, c + 1, last, c + 1);
    const int k = d.forecasts;
    // The forecasts refer to the row above them, so they need at least one record to start from.
    if (n > 0) {
        for (int i = 1; i <= k; ++i) {
            const int r = last + i;
            // The window of inputs slides by one step: the model value of the row above becomes
            // the newest input, and the other inputs move one column to the left.
            sheet.SetFormula(r, c - 1, "=" + Rel(r - 1, c + 1));
            for (int j = 1; j <= c - 2; ++j)
                sheet.SetFormula(r, j, "=" + Rel(r - 1, j + 1));
            ShadeTurquoise(sheet, r, 1, r, c);
        }
        if (k > 0) {
            // The model formula goes on below the filled rows.
            sheet.SetFormulaRange(last + 1, c + 1, last + k, c + 1, excel::ShiftFormula(sheet.Formula(last, c + 1), 1));
            sheet.SetBold(last + 1, c + 1, last + k, c + 1, true);
            sheet.SetFontColor(last + 1, c + 1, last + k, c + 1, colors::kModelFont);
            ShadeTurquoise(sheet, last + 1, 1, last + k, c + 1);
        }
    }
    WriteSummaryHeader(sheet, 2, s, d.modelIndex, d.runPath);

    // Correlation summary; the testing row only when there are forecasts to
    // compare (no reversed range).
    const bool testingRow = d.tsTesting && k > 0;
    const int p = 7, q = s;
    sheet.SetText(p, q, "Correlation Coefficient & R-square ");
    sheet.SetText(p + 1, q, "of the gepModel against the Target");
    sheet.SetBold(p, q, p + 1, q, true);
    sheet.SetText(p + 2, q + 1, "R-square");
    sheet.SetText(p + 2, q + 2, "Correl");
    sheet.SetText(p + 3, q, "Training");
    sheet.SetFormula(p + 3, q + 1, SquareFormula(Abs(p + 3, q + 2)));
    sheet.SetFormula(p + 3, q + 2, "=CORREL(" + tr + "," + mr + ")");
    if (d.tsTesting) {
        // The held-back values go beside their forecasts in the target column, the first in row n
        // + 2. Values beyond the number of forecasts are left out, since they have no row to be
        // compared with.
        for (std::size_t i = 0; i < d.heldBack.size() && static_cast<int>(i) < k; ++i) {
            const int r = static_cast<int>(n) + 2 + static_cast<int>(i);
            sheet.SetNumber(r, c, d.heldBack[i]);
            sheet.SetBold(r, c, r, c, true);
            sheet.SetFontColor(r, c, r, c, colors::kTargetFont);
        }
    }
    if (testingRow) {
        // Covers the forecast rows alone, n + 2 to n + k + 1. The training ranges above end at row
        // n + 1, so the two correlations share no record.
        const std::string tt = Rel(static_cast<int>(n) + 2, c) + ":" + Rel(static_cast<int>(n) + k + 1, c);
        const std::string tm = Rel(static_cast<int>(n) + 2, c + 1) + ":" + Rel(static_cast<int>(n) + k + 1, c + 1);
        sheet.SetText(p + 4, q, "Testing");
        sheet.SetFormula(p + 4, q + 1, SquareFormula(Abs(p + 4, q + 2)));
        sheet.SetFormula(p + 4, q + 2, "=CORREL(" + tt + "," + tm + ")");
    }
    // Offset of the last row of the block, so that the shading takes in the testing row only when
    // it is written.
    const int f = testingRow ? 4 : 3;
    ShadeAqua(sheet, p, q, p + f, q + 2);
    ShadeTurquoise(sheet, p + 3, q + 1, p + f, q + 2);

    if (d.tsTesting) {
        const int r0 = 13;
        sheet.SetText(r0 + 1, q, "Testing Predictions:");
        sheet.SetNumber(r0 + 1, q + 2, k);
        sheet.SetText(r0 + 3, q, "Predictions:");
        ShadeAqua(sheet, r0 + 3, q, r0 + 3, q + 2);
        sheet.SetText(r0 + 4, q, "Count");
        sheet.SetText(r0 + 4, q + 1, "Target");
        sheet.SetFontColor(r0 + 4, q + 1, r0 + 4, q + 1, colors::kTargetFont);
        sheet.SetText(r0 + 4, q + 2, kModelHeader);
        sheet.SetFontColor(r0 + 4, q + 2, r0 + 4, q + 2, colors::kModelFont);
        for (int i = 1; i <= k; ++i) {
            const int r = r0 + 4 + i;
            sheet.SetNumber(r, q, i);
            // Forecast i stands in row n + 1 + i; with 100 records the first line of the list
            // links to row 102.
            sheet.SetFormula(r, q + 1, "=" + Col(c) + Num(n + 1 + static_cast<std::size_t>(i)));
            sheet.SetFormula(r, q + 2, "=" + Col(c + 1) + Num(n + 1 + static_cast<std::size_t>(i)));
            sheet.SetFontColor(r, q + 1, r, q + 1, colors::kTargetFont);
            sheet.SetFontColor(r, q + 2, r, q + 2, colors::kModelFont);
        }
    } else {
        const int r0 = 12;
        sheet.SetText(r0 + 1, q, "Predictions:");
        sheet.SetNumber(r0 + 1, q + 2, k);
        sheet.SetText(r0 + 3, q, "Predictions:");
        ShadeAqua(sheet, r0 + 3, q, r0 + 3, q + 1);
        sheet.SetText(r0 + 4, q, "Count");
        sheet.SetText(r0 + 4, q + 1, kModelHeader);
        sheet.SetFontColor(r0 + 4, q + 1, r0 + 4, q + 1, colors::kModelFont);
        for (int i = 1; i <= k; ++i) {
            const int r = r0 + 4 + i;
            sheet.SetNumber(r, q, i);
            sheet.SetFormula(r, q + 1, "=" + Col(c + 1) + Num(n + 1 + static_cast<std::size_t>(i)));
            sheet.SetFontColor(r, q + 1, r, q + 1, colors::kModelFont);
        }
    }
}

} // namespace sheets

// A time series is built whole on the first sheet. Otherwise each chosen data set passes through
// the same steps, and the stop request is looked at between them.
bool BuildModelWorkbook(const DeploymentData& d, excel::Workbook& book, const BuildProgress& progress)
{
    // The parts fetch sheets 1 to 3 by position and use them without a test, so the three must
    // exist beforehand.
    while (book.Count() < 3)
        book.Add();
    if (d.category == categories::kTimeSeries) {
        sheets::DeployTimeSeriesModel(book, d, progress);
        if (!progress.Continue())
            return false;
    } else {
        const bool both = d.dataSets == datasets::kBoth;
        // A validation set on its own takes the first sheet. The sheet pointers are used only in
        // the loop below, which adds no sheet to the workbook.
        std::vector<std::pair<Worksheet*, const RecordSet*>> dataSheets;
        if (d.dataSets != datasets::kValidation)
            dataSheets.emplace_back(book.Sheet(1), &d.training);
        if (d.dataSets != datasets::kTraining)
            dataSheets.emplace_back(book.Sheet(both ? 2 : 1), &d.testing);
        for (auto& [sheet, records] : dataSheets) {
            progress.Say(records == &d.training ? " Training records deployed." : " Validation records deployed.");
            sheet->SetName(records->sheetName);
            if (!sheets::WriteDataSheet(*sheet, d, *records, progress))
                return false;
            // The model column must be there before the statistics, which take its header colour
            // and refer to its cells. Column 2 follows the target, which is in column 1 when the
            // inputs are left out.
            if (d.embed)
                sheets::WriteModelFormulaColumn(*sheet, d, records->rows);
            else if (!sheets::WriteModelValuesColumn(*sheet, d, *records, 2, progress))
                return false;
            sheets::AddStatistics(*sheet, d, records->rows);
            if (!progress.Continue())
                return false;
        }
        // Comes after the loop, because it copies the first two records from sheet 1.
        if (d.embed)
            sheets::WriteScoringExample(*book.Sheet(both ? 3 : 2), *book.Sheet(1), d);
    }
    if (d.embed) {
        progress.Say("Adding the model code...");
        book.AddModule(kModelModule, d.code);
    }
    // The time series has already written its summary on its own sheet.
    if (d.category != categories::kTimeSeries)
        sheets::AddSummary(book, d);
    // A stop asked for during the last steps also counts, so the caller does not take this
    // workbook for a finished one.
    return progress.Continue();
}

namespace sheets {

// A false result can leave inputs partly filled, so the caller must not use them then.
bool ModelArguments(const std::vector<std::vector<excel::Value>>& args, std::vector<double>& inputs)
{
    if (args.size() != 1)
        return false;
    inputs.clear();
    inputs.reserve(args[0].size());
    for (const auto& v : args[0]) {
        if (v.kind == excel::Value::Kind::Text || v.IsError())
            return false;
        inputs.push_back(v.number);
    }
    return true;
}

// Lets a stored output stand in for an evaluation only when the number of inputs and each input
// agree with the record. On false, raw is left as it was.
bool StoredOutput(const RecordSet& records, const std::vector<double>& outputs, int row,
                  const std::vector<double>& inputs, double& raw)
{
    // Row 2 holds record 0. Rows above it also map to record 0, where the comparison of the inputs
    // still decides.
    const std::size_t k = static_cast<std::size_t>(row >= 2 ? row - 2 : 0);
    if (k >= records.rows || k >= outputs.size() || records.InputCount() != inputs.size())
        return false;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const double stored = records.Input(i)[k];
        // The comparison is exact. NaN equals nothing, so a missing value needs its own test:
        // stored NaN matches an input of 0 but not an input of 1.
        if (!(stored == inputs[i] || (std::isnan(stored) && inputs[i] == 0.0)))
            return false;
    }
    raw = outputs[k];
    return true;
}

// The error is what the ISNUMBER guard of the model formula catches, so a value that is not finite
// leads to the fallback.
excel::Value ModelResult(double value)
{
    return std::isfinite(value) ? excel::Value::Num(value) : excel::Value::Err("#VALUE!");
}

} // namespace sheets

// The function keeps a reference to the deployment data, so the data must outlive the evaluator's
// use of it.
void InstallModelFunction(const DeploymentData& d, const excel::Workbook& book, excel::FormulaEvaluator& evaluator)
{
    (void)book;
    // Finds the records that a calling sheet shows. A wrong guess does no harm to the value,
    // because StoredOutput compares the inputs before it uses a record.
    auto lookup = [&d](const excel::Worksheet* sheet) -> const RecordSet* {
        if (!sheet)
            return nullptr;
        if (sheet->Name() == d.training.sheetName || sheet->Name() == kPredictionsSheet)
            return &d.training;
        if (sheet->Name() == d.testing.sheetName)
            return &d.testing;
        // The scoring example copies the first data sheet's first records.
        return d.dataSets == datasets::kValidation ? &d.testing : &d.training;
    };
    evaluator.SetFunction(
        d.functionName, [&d, lookup](const excel::CallSite& site, const std::vector<std::vector<excel::Value>>& args) {
            std::vector<double> inputs;
            if (!sheets::ModelArguments(args, inputs))
                return excel::Value::Err("#VALUE!");
            double raw = std::numeric_limits<double>::quiet_NaN();
            const RecordSet* records = lookup(site.sheet);
            // A stored output that is NaN still counts as found and is not evaluated again. Rows
            // past the records, such as forecasts, fail the lookup and go to d.evaluate; without
            // an evaluator raw stays NaN.
            if (!(records && sheets::StoredOutput(*records, records->outputs, site.row, inputs, raw)) && d.evaluate)
                raw = d.evaluate(inputs);
            return sheets::ModelResult(ModelFunctionValue(d, raw));
        });
}

} // namespace deploy
