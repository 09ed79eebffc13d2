/*
 * Writes an ensemble of models into a workbook: the records, one column per model, columns that
 * combine the models (average, median or vote), the statistics over them and a summary sheet.
 * BuildEnsembleWorkbook handles the ordinary categories and BuildTimeSeriesEnsembleWorkbook the
 * forecasts, which put one block of columns per model on a single sheet. The sheets are tied
 * together by cell addresses computed from the number of data columns and models, so a block that
 * moves has to move in each place that refers to it. InstallEnsembleFunctions gives the evaluator
 * the functions that the written formulas call, under the same names.
 */
#include "library/deploy/EnsembleBuilder.h"

#include "library/deploy/DeploymentHelper.h"
#include "platform/excel/CellAddress.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace deploy {

using namespace DeploymentHelper;
using excel::Worksheet;

namespace {

constexpr double kWeight = 0.5;     // majority weight and thresholds
constexpr int kAccuracyHeader = 12; // the accuracy table's header row

std::string Num(long long n) { return std::to_string(n); }
std::string Col(int c) { return ColumnLetters(c); }
std::string Range(int r1, int c1, int r2, int c2) { return excel::AbsoluteAddress(r1, c1, r2, c2); }

bool IsRegressionLike(long category)
{
    return category == categories::kFunctionFinding || category == categories::kTimeSeries;
}

// The shared geometry of an ensemble data sheet.
struct Geometry {
    int c = 0;  // data columns of the set
    int t0 = 0; // the target column
    int n = 0;  // models
    int l = 0;  // the last model column
    int s = 0;  // the first statistics column
    EnsembleLayout layout = EnsembleLayout::None;

    // The model range of row 2 (M2).
    std::string M2() const { return Col(t0 + 1) + "2:" + Col(l) + "2"; }
};

// An embedded sheet keeps the data columns with the target last and puts the models after them; a
// sheet of values has the target in column 1 and the models from column 2. With 5 data columns and
// 3 models, embedding gives t0 = 5 and models in 6 to 8, so l = 8 and a regression block starts at
// s = 14; without embedding t0 = 1, l = 4 and s = 10.
Geometry GeometryOf(const EnsembleData& d)
{
    Geometry g;
    g.c = d.base.Columns();
    g.t0 = d.base.embed ? g.c : 1;
    g.n = d.Count();
    g.l = g.t0 + g.n;
    g.layout = ensemble::ChooseLayout(d.base.category, d.base.outputType);
    g.s = ensemble::StatisticsColumn(g.layout, g.l);
    return g;
}

std::string ModelHeader(long m) { return "Model " + Num(m); }

// Row 2 of a column, filled down to row n + 1 in the font colour.
void Column(Worksheet& sheet, int column, const std::string& header, const std::string& formula, int n, int font)
{
    sheet.SetText(1, column, header);
    sheet.SetFontColor(1, column, 1, column, font);
    if (n <= 0)
        return;
    sheet.SetFormula(2, column, formula);
    FillFormulaDown(sheet, column, 2, n, font);
}

// The header is a link as well, so a rename of the source header shows here, and the copy takes
// the font colour of the source's header cell. The references are relative, which is what lets one
// formula be filled down.
void AddTargetColumn(Worksheet& sheet, int source, int column, int n)
{
    sheet.SetFormula(1, column, "=" + Col(source) + "1");
    const int font = sheet.StyleAt(1, source).fontColor;
    FillFormulaDown(sheet, column, 1, n, font);
}

void HeaderStyle(Worksheet& sheet, int r, int c) { StyleHeader(sheet, r, c, r, c); }

// Two linked tables start at row r. Rows r to r + 2 compare the average and median columns (l + 1
// and l + 2) with the target column t; the ranking table has its header at r + 6, the two combined
// models at r + 7 and r + 8, and model k at r + 8 + k. With r = 3 and 3 models the header is row 9
// and the models fill rows 12 to 14. WriteBestModel and AddSummary count on these rows.
void WriteCorrelationTables(Worksheet& sheet, const Geometry& g, int r, int t, int n)
{
    const int s = g.s;
    const std::string tr = Col(t) + "2:" + Col(t) + Num(n + 1);
    const int a1 = g.l + 1, a2 = g.l + 2;
    sheet.SetText(r, s + 3, "AverageModel");
    sheet.SetText(r, s + 4, "MedianModel");
    sheet.SetText(r + 1, s, "R-square:");
    // R-square is the square of the correlation one row below, so it needs no ranges of its own.
    sheet.SetFormula(r + 1, s + 3, SquareFormula(Abs(r + 2, s + 3)));
    sheet.SetFormula(r + 1, s + 4, SquareFormula(Abs(r + 2, s + 4)));
    sheet.SetText(r + 2, s, "Correlation Coefficient:");
    sheet.SetFormula(r + 2, s + 3, "=CORREL(" + tr + "," + Range(2, a1, n + 1, a1) + ")");
    sheet.SetFormula(r + 2, s + 4, "=CORREL(" + tr + "," + Range(2, a2, n + 1, a2) + ")");
    ShadeAqua(sheet, r, s, r, s + 4);
    ShadeAqua(sheet, r + 1, s, r + 2, s + 2);
    ShadeTurquoise(sheet, r + 1, s + 3, r + 2, s + 4);

    sheet.SetText(r + 6, s, "R-square");
    sheet.SetText(r + 6, s + 1, "Correl");
    // The formula text can be copied unchanged because its address is absolute: it still squares
    // the correlation cell of the upper table.
    sheet.SetFormula(r + 7, s, sheet.Formula(r + 1, s + 3));
    sheet.SetFormula(r + 7, s + 1, "=" + Abs(r + 2, s + 3));
    sheet.SetText(r + 7, s + 2, "AverageModel");
    sheet.SetFormula(r + 8, s, sheet.Formula(r + 1, s + 4));
    sheet.SetFormula(r + 8, s + 1, "=" + Abs(r + 2, s + 4));
    sheet.SetText(r + 8, s + 2, "MedianModel");
    for (int k = 1; k <= g.n; ++k) {
        const int row = r + 8 + k, mc = g.t0 + k;
        sheet.SetFormula(row, s, SquareFormula(Abs(row, s + 1)));
        sheet.SetFormula(row, s + 1, "=CORREL(" + tr + "," + Col(mc) + "2:" + Col(mc) + Num(n + 1) + ")");
        sheet.SetFormula(row, s + 2, "=" + Col(mc) + "1");
    }
    ShadeAqua(sheet, r + 6, s, r + 6, s + 2);
    ShadeTurquoise(sheet, r + 7, s, r + g.n + 8, s + 1);
    ShadeAqua(sheet, r + 7, s + 2, r + g.n + 8, s + 2);
}

// The best-model block beside a table whose header row is r and whose rows
// (combined first) run to r + rows; the block's label column is x.
void WriteBestModel(Worksheet& sheet, int s, int r, int rows, int x, const std::string& figure, bool percent)
{
    // VLOOKUP searches the leftmost column, so the figure must stay in column s and the model's
    // name in the third column. FALSE asks for an exact match and the first hit counts: on a tie
    // the row nearer the top wins, which puts a combined model before a single one.
    const std::string tc = Range(r + 1, s, r + rows, s);
    const std::string tb = Range(r + 1, s, r + rows, s + 2);
    sheet.SetText(r, x, "Best Model:");
    HeaderStyle(sheet, r, x);
    ShadeAqua(sheet, r, x + 1, r, x + 1);
    sheet.SetText(r + 1, x, "ID:");
    sheet.SetFormula(r + 1, x + 1, "=VLOOKUP(MAX(" + tc + ")," + tb + ",3,FALSE)");
    sheet.SetText(r + 2, x, figure);
    sheet.SetFormula(r + 2, x + 1, "=VLOOKUP(MAX(" + tc + ")," + tb + ",1,FALSE)");
    ShadeAqua(sheet, r + 1, x, r + 2, x);
    ShadeTurquoise(sheet, r + 1, x + 1, r + 2, x + 1);
    if (percent)
        sheet.SetNumberFormat(r + 2, x + 1, r + 2, x + 1, kPercent);
}

// Columns l + 1 to l + 3 hold the average, the median and a copy of the target, and the tables
// read those. Tables starting at row 3 have their ranking header at row 9, hence the 9 for the
// best-model block.
void AddRegressionStatistics(Worksheet& sheet, const EnsembleData& d, const Geometry& g, int n)
{
    Column(sheet, g.l + 1, "AverageModel", "=AVERAGE(" + g.M2() + ")", n, colors::kCombinedFont);
    Column(sheet, g.l + 2, "MedianModel", "=MEDIAN(" + g.M2() + ")", n, colors::kCombinedFont);
    sheet.SetFormula(1, g.l + 3, "=" + Col(g.t0) + "1");
    FillFormulaDown(sheet, g.l + 3, 1, n, colors::kTargetFont);
    WriteCorrelationTables(sheet, g, 3, g.l + 3, n);
    WriteBestModel(sheet, g.s, 9, g.n + 2, g.s + 4, "R-square:", false);
    // The model formulas use this constant as their fallback. FallbackReference expects its value
    // at row 14, column l + 12, one row below and two columns right of the position given here, so
    // the two must change together.
    WriteTargetAverageConstant(sheet, 13, g.s + 4, d.base.targetAverage);
}

void AddRawOutputStatistics(Worksheet& sheet, const Geometry& g, int n)
{
    Column(sheet, g.l + 1, "AvgModel", "=AVERAGE(" + g.M2() + ")", n, colors::kCombinedFont);
    Column(sheet, g.l + 2, "MedianModel", "=MEDIAN(" + g.M2() + ")", n, colors::kCombinedFont);
    AddTargetColumn(sheet, g.t0, g.l + 3, n);
    const std::string x = Col(g.l + 3);
    sheet.SetText(2, g.s, "Records:");
    sheet.SetText(3, g.s, "Multi-Models:");
    // COUNT takes in numeric cells alone, so the record count follows the target values and passes
    // over text and empty cells.
    sheet.SetFormula(2, g.s + 2, "=COUNT(" + x + "2:" + x + Num(n + 1) + ")");
    sheet.SetNumber(3, g.s + 2, g.n);
    // Rows 2 and 3 hold the counts, so the tables start at row 6 here and their ranking header
    // falls on row 12.
    WriteCorrelationTables(sheet, g, 6, g.l + 3, n);
    WriteBestModel(sheet, g.s, 12, g.n + 2, g.s + 4, "R-square:", false);
}

// Compares a predicted class in column m with the target in column t, both 0 or 1. A target of 1
// with a prediction of 0 gives "Wrong (FN)", a target of 0 with a prediction of 1 "Wrong (FP)".
// The wording matters: the error counts search for texts that begin with "Wrong".
std::string MatchFormula(int m, int t)
{
    const std::string a = Col(m) + "2", b = Col(t) + "2";
    return "=IF(" + a + "=" + b + ",IF(" + b + "=0,\"OK (TN)\",\"OK (TP)\"), IF(" + a
           + "=0,\"Wrong (FN)\",\"Wrong (FP)\"))";
}

void AddMatchColumn(Worksheet& sheet, const std::string& name, int m, int t, int column, int n)
{
    Column(sheet, column, name, MatchFormula(m, t), n, colors::kMatchFont);
}

// Rows 6 to 9: the combined model's correct and wrong counts.
void WriteAccuracyBlock(Worksheet& sheet, int s, const std::string& title, const std::string& rc, int match, int n)
{
    const std::string mt = Range(2, match, n + 1, match);
    sheet.SetText(6, s, title);
    sheet.SetText(7, s + 1, "Counts");
    sheet.SetText(7, s + 2, "Percent");
    sheet.SetText(8, s, "Correct:");
    sheet.SetText(9, s, "Wrong:");
    sheet.SetFormula(8, s + 1, "=" + rc + "-" + Abs(9, s + 1));
    sheet.SetFormula(8, s + 2, "=" + Abs(8, s + 1) + "/" + rc);
    sheet.SetFormula(9, s + 1, "=COUNTIF(" + mt + ",\"Wrong*\")");
    sheet.SetFormula(9, s + 2, "=" + Abs(9, s + 1) + "/" + rc);
    ShadeAqua(sheet, 6, s, 9, s + 2);
    HeaderStyle(sheet, 6, s);
    ShadeTurquoise(sheet, 8, s + 1, 9, s + 2);
    sheet.SetNumberFormat(8, s + 2, 9, s + 2, kPercent);
}

// The counts matrix reads the match column, which must stand directly after the target column t.
// The percentage matrix is derived from cells at fixed distances: placed at s + 9, x - 3 is s + 6,
// within the counts matrix placed at s + 5, and x - 8 is s + 1, the Counts column of the accuracy
// block. Moving one of the three breaks the references.
void WriteConfusionMatrix(Worksheet& sheet, int x, int y, int t, int n, const std::string& title, bool percent)
{
    if (percent)
        WriteConfusionPercents(sheet, x, y, title, x - 3, 8, x - 8);
    else
        WriteConfusionCounts(sheet, x, y, title, Range(2, t + 1, n + 1, t + 1));
}

// The accuracy table (header row 12), the best model and the matrices.
void WriteClassificationTables(Worksheet& sheet, const EnsembleData& d, const Geometry& g, int n, bool probability,
                               const std::string& rc, int target, int classColumn)
{
    (void)classColumn;
    const int s = g.s;
    const int r0 = kAccuracyHeader;
    // The probability layout ranks two combined models, average and median, while the vote layout
    // has one. With 3 models the single models therefore start at row 15 or at row 14.
    const int combined = probability ? 2 : 1;
    const bool guarded = ensemble::GuardedAccuracies(d.base.category);
    const std::string tt = Range(2, target, n + 1, target);
    sheet.SetText(r0, s, "Accuracy");
    sheet.SetText(r0, s + 1, "Error");
    sheet.SetFormula(r0 + 1, s, "=1-" + Abs(r0 + 1, s + 1));
    // The first combined model's error is not counted again: it links to the Wrong percentage in
    // row 9 of the accuracy block, which must be written for the same model.
    sheet.SetFormula(r0 + 1, s + 1, "=" + Abs(9, s + 2));
    sheet.SetText(r0 + 1, s + 2, probability ? "AvgModel" : "MajorityModel");
    if (probability) {
        sheet.SetFormula(r0 + 2, s, "=1-" + Abs(r0 + 2, s + 1));
        // Column l + 7 is the match column of the median model in the probability layout. The
        // accuracy block covers the average model alone, so the median's error is counted here.
        sheet.SetFormula(r0 + 2, s + 1, "=COUNTIF(" + Range(2, g.l + 7, n + 1, g.l + 7) + ",\"Wrong*\")/" + rc);
        sheet.SetText(r0 + 2, s + 2, "MedianModel");
    }
    for (int k = 1; k <= g.n; ++k) {
        const int row = r0 + combined + k, mc = g.t0 + k;
        const std::string mk = Range(2, mc, n + 1, mc);
        const std::string error = Abs(row, s + 1);
        // The guarded form shows "ERROR" when the error cell holds no number, for example after a
        // division by a record count of 0, in place of passing the error value on.
        sheet.SetFormula(row, s,
                         guarded ? "=IF(NOT(ISNUMBER(" + error + ")),\"ERROR\",1-" + error + ")" : "=1-" + error);
        // Probability columns are cut at 0.5 to get a class; vote columns already hold 0 or 1. The
        // cut is written into the formula, so changing a threshold cell on the sheet affects the
        // combined models but not these rows.
        const std::string one = probability ? ">=0.5" : "=1";
        const std::string zero = probability ? "<0.5" : "=0";
        // A single model has no match column, so its error is computed directly: targets of 0
        // predicted as 1 plus targets of 1 predicted as 0, divided by the record count. With 2 and
        // 3 such records out of 50 the error is 0.1 and the accuracy 0.9.
        sheet.SetFormula(row, s + 1,
                         "=(SUMPRODUCT((" + tt + "=0)*(" + mk + one + "))+SUMPRODUCT((" + tt + "=1)*(" + mk + zero
                             + ")))/" + rc);
        sheet.SetText(row, s + 2, ModelHeader(d.models[static_cast<std::size_t>(k - 1)].index));
    }
    const int last = r0 + combined + g.n;
    ShadeAqua(sheet, r0, s, r0, s + 2);
    ShadeTurquoise(sheet, r0 + 1, s, last, s + 1);
    sheet.SetNumberFormat(r0 + 1, s, last, s + 1, kPercent);
    ShadeAqua(sheet, r0 + 1, s + 2, last, s + 2);

    // The table has combined + n rows under its header, and the lookup range must cover just
    // those. Accuracy is the leftmost column, so the best model is the one with the highest
    // accuracy.
    WriteBestModel(sheet, s, r0, combined + g.n, s + 5, "Accuracy:", true);
    const std::string name = probability ? "AvgModel" : "MajorityModel";
    WriteConfusionMatrix(sheet, s + 5, 6, target, n, name + " Confusion Matrix", false);
    WriteConfusionMatrix(sheet, s + 9, 6, target, n, name + " Confusion Matrix (in percentages)", true);
}

// Columns l + 1 to l + 4 are the share of models voting 1, the resulting class, the target and the
// match. The share is divided by the model count in row 3 and compared with the weight in row 4 of
// column s + 2, so a user can change the weight on the sheet and the votes follow.
void AddMajorityVoteStatistics(Worksheet& sheet, const EnsembleData& d, const Geometry& g, int n)
{
    const int s = g.s;
    Column(sheet, g.l + 1, "Probability[1]", "=COUNTIF(" + g.M2() + ",\"1\")/$" + Col(s + 2) + "$3", n,
           colors::kCombinedFont);
    // The comparison is >=, so an even split goes to class 1: with 4 models and two votes for 1
    // the share is 0.5 and the class is 1.
    Column(sheet, g.l + 2, "MajorityModel", "=IF(" + Col(g.l + 1) + "2>=" + Abs(4, s + 2) + ",1,0)", n,
           colors::kCombinedFont);
    AddTargetColumn(sheet, g.t0, g.l + 3, n);
    AddMatchColumn(sheet, "Match", g.l + 2, g.l + 3, g.l + 4, n);
    sheet.SetText(2, s, "Records:");
    sheet.SetText(3, s, "Multi-Models:");
    sheet.SetText(4, s, "Majority Weight:");
    sheet.SetFormula(2, s + 2, "=COUNT(" + Col(g.l + 3) + "2:" + Col(g.l + 3) + Num(n + 1) + ")");
    sheet.SetNumber(3, s + 2, g.n);
    sheet.SetNumber(4, s + 2, kWeight);
    const std::string rc = "$" + Col(s + 2) + "$2";
    WriteAccuracyBlock(sheet, s, "MajorityModel Classification Accuracy & Error", rc, g.l + 4, n);
    WriteClassificationTables(sheet, d, g, n, false, rc, g.l + 3, g.l + 2);
    // Logic synthesis formulas are written without a fallback, so they need no majority class on
    // the sheet. For the others FallbackReference points at row 17, column l + 14, which is one
    // row below and two columns right of this position.
    if (d.base.category != categories::kLogicSynthesis)
        WriteMajorityClassConstant(sheet, 16, s + 5, d.base.majorityClass);
}

// Columns l + 1 and l + 2 average the probabilities, l + 3 and l + 4 turn them into classes with
// separate thresholds, l + 5 repeats the target, and l + 6 and l + 7 hold the matches. The cells
// in rows 1 to 4 of column s + 2 are the record count, the model count and the two thresholds, one
// row higher than in the vote layout because there are two thresholds.
void AddProbabilityStatistics(Worksheet& sheet, const EnsembleData& d, const Geometry& g, int n)
{
    const int s = g.s;
    const int font = colors::kCombinedFont;
    Column(sheet, g.l + 1, "AvgProb[1]", "=AVERAGE(" + g.M2() + ")", n, font);
    Column(sheet, g.l + 2, "MedianProb[1]", "=MEDIAN(" + g.M2() + ")", n, font);
    Column(sheet, g.l + 3, "AvgModel", "=IF(" + Col(g.l + 1) + "2>=$" + Col(s + 2) + "$3,1,0)", n, font);
    Column(sheet, g.l + 4, "MedianModel", "=IF(" + Col(g.l + 2) + "2>=$" + Col(s + 2) + "$4,1,0)", n, font);
    AddTargetColumn(sheet, g.t0, g.l + 5, n);
    AddMatchColumn(sheet, "MatchAvgModel", g.l + 3, g.l + 5, g.l + 6, n);
    AddMatchColumn(sheet, "MatchMedianModel", g.l + 4, g.l + 5, g.l + 7, n);
    const std::string x = Col(g.l + 3);
    sheet.SetText(1, s, "Records:");
    sheet.SetText(2, s, "Multi-Models:");
    sheet.SetText(3, s, "AvgModel Threshold:");
    sheet.SetText(4, s, "MedianModel Threshold:");
    // The count is taken over the average model's classes, not over the target, so records whose
    // class could not be computed are left out of it.
    sheet.SetFormula(1, s + 2, "=COUNT(" + x + "2:" + x + Num(n + 1) + ")");
    sheet.SetNumber(2, s + 2, g.n);
    sheet.SetNumber(3, s + 2, kWeight);
    sheet.SetNumber(4, s + 2, kWeight);
    const std::string rc = "$" + Col(s + 2) + "$1";
    WriteAccuracyBlock(sheet, s, "AvgModel Classification Accuracy & Error", rc, g.l + 6, n);
    WriteClassificationTables(sheet, d, g, n, true, rc, g.l + 5, g.l + 3);
    // The prior probability is the fallback of the model formulas here. With s = l + 10 its value
    // stands at row 17, column l + 17, the address FallbackReference gives for this layout.
    WritePriorProbabilityConstant(sheet, 16, s + 5, d.base.priorProbability);
}

// The formula of a copied model cell with its fallback (the second piece
// between commas) pointed at another cell.
std::string Repoint(const std::string& formula, const std::string& fallback)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char ch : formula) {
        if (ch == ',') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += ch;
        }
    }
    pieces.push_back(piece);
    // A formula without a comma has no fallback and is returned as it is.
    if (pieces.size() < 2)
        return formula;
    pieces[1] = fallback;
    std::string joined = pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i)
        joined += "," + pieces[i];
    return joined;
}

// Rows 1 to 3 of columns 1..n from the first data sheet, then the model
// columns (and the one after them) shifted one column left: formulas of rows
// 2 and 3 re-pointed at the fallback when one is given, else copied as is.
void CopyFromFirstSheet(Worksheet& sheet, const Worksheet& first, int inputs, int models, const std::string& fallback)
{
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= inputs; ++c)
            sheet.SetValue(r, c, first.GetValue(r, c));
        for (int c = inputs + 1; c <= inputs + models + 1; ++c) {
            if (first.Kind(r, c + 1) == excel::CellKind::Formula) {
                const std::string f = first.Formula(r, c + 1);
                sheet.SetFormula(r, c, fallback.empty() || r == 1 ? f : Repoint(f, fallback));
            } else {
                sheet.SetValue(r, c, first.GetValue(r, c + 1));
            }
        }
    }
}

// Inputs of the training records 1 and 2 under the input names.
void WriteTrainingInputs(Worksheet& sheet, const DeploymentData& d)
{
    const int inputs = d.Inputs();
    for (int c = 1; c <= inputs; ++c) {
        sheet.SetText(1, c, d.headers[static_cast<std::size_t>(c - 1)]);
        for (int r = 2; r <= 3; ++r) {
            const std::size_t k = static_cast<std::size_t>(r - 2);
            const std::span<const double> input = d.training.Input(static_cast<std::size_t>(c - 1));
            // A missing record, a short input column or a NaN leaves the cell empty; no substitute
            // value is written.
            if (k < d.training.rows && k < input.size() && !std::isnan(input[k]))
                sheet.SetNumber(r, c, input[k]);
        }
    }
}

std::string RowRange(int inputs, int models, int r)
{
    return Col(inputs + 1) + Num(r) + ":" + Col(inputs + models) + Num(r);
}

void AverageAndMedian(Worksheet& sheet, int inputs, int models, const std::string& first)
{
    sheet.SetText(1, inputs + models + 1, first);
    sheet.SetText(1, inputs + models + 2, "MedianModel");
    for (int r = 2; r <= 3; ++r) {
        sheet.SetFormula(r, inputs + models + 1, "=AVERAGE(" + RowRange(inputs, models, r) + ")");
        sheet.SetFormula(r, inputs + models + 2, "=MEDIAN(" + RowRange(inputs, models, r) + ")");
    }
}

// The argument b is the label column of the constants, whose values stand two columns to its
// right: the model count in row 1 and the majority weight in row 2. The caller has to put them
// there, or the shares divide by an empty cell.
void Vote(Worksheet& sheet, int inputs, int models, int b)
{
    sheet.SetText(1, inputs + models + 1, "Probability[1]");
    sheet.SetText(1, inputs + models + 2, "MajorityModel");
    for (int r = 2; r <= 3; ++r) {
        sheet.SetFormula(r, inputs + models + 1,
                         "=COUNTIF(" + RowRange(inputs, models, r) + ",\"1\")/" + Abs(1, b + 2));
        sheet.SetFormula(r, inputs + models + 2,
                         "=IF(" + Col(inputs + models + 1) + Num(r) + ">=" + Abs(2, b + 2) + ",1,0)");
    }
}

} // namespace

namespace ensemble {

// Regression and time series share one layout whatever the output type. Logic synthesis always
// votes, again without looking at the output type. The two classification categories choose by
// output type, and a combination not listed gives None, for which no statistics, scoring sheet or
// summary is written.
EnsembleLayout ChooseLayout(long category, int outputType)
{
    if (IsRegressionLike(category))
        return EnsembleLayout::Regression;
    if (category == categories::kLogicSynthesis)
        return EnsembleLayout::MajorityVote;
    if (category != categories::kClassification && category != categories::kLogisticRegression)
        return EnsembleLayout::None;
    switch (outputType) {
    case outputtype::kRaw: return EnsembleLayout::RawOutput;
    case outputtype::kProbability: return EnsembleLayout::Probability;
    case outputtype::kMostLikelyClass: return EnsembleLayout::MajorityVote;
    default: return EnsembleLayout::None;
    }
}

// The statistics leave two empty columns after the last combined column. Regression and raw output
// add three columns after l, the vote four and probabilities seven, which gives l + 6, l + 7 and l
// + 10. A new combined column has to raise this figure, and with it the offsets in
// FallbackReference and AddSummary.
int StatisticsColumn(EnsembleLayout layout, int l)
{
    switch (layout) {
    case EnsembleLayout::Regression:
    case EnsembleLayout::RawOutput: return l + 6;
    case EnsembleLayout::MajorityVote: return l + 7;
    case EnsembleLayout::Probability: return l + 10;
    default: return 0;
    }
}

bool GuardedAccuracies(long category) { return category != categories::kLogicSynthesis; }

std::string ModelFunction(const std::string& p, long m) { return p + Num(m); }

// Gives a model's code its own names, so that several models can stand in one workbook. With the
// name f and model 3, f becomes f3; a longer name that starts with f, such as fAux, becomes f3Aux,
// because just the left edge of the identifier is tested. Thus helpers named after the function
// are renamed along with it. Texts in quotes and comments stay as they are.
std::string RenameModelCode(const std::string& code, const std::string& p, long m)
{
    // An empty name would match at each position without moving forward, and the loop below would
    // not end.
    if (p.empty())
        return code;
    auto identifierChar = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_'; };
    const std::string renamed = ModelFunction(p, m);
    std::string out;
    out.reserve(code.size() + 64);
    bool inString = false, inComment = false;
    for (std::size_t i = 0; i < code.size();) {
        const char ch = code[i];
        // Neither a string nor a comment runs past the end of its line, so both states start
        // afresh here.
        if (ch == '\n') {
            inString = inComment = false;
        } else if (!inComment && ch == '"') {
            inString = !inString;
        } else if (!inString && ch == '\'') {
            inComment = true;
        }
        if (!inString && !inComment && code.compare(i, p.size(), p) == 0 && (i == 0 || !identifierChar(code[i - 1]))) {
            out += renamed;
            // The scan continues after the matched name and does not look at the text just
            // written, so a new name is not renamed a second time.
            i += p.size();
            continue;
        }
        out += ch;
        ++i;
    }
    return out;
}

// The category and output type belong to the ensemble, while the threshold, the training
// statistics and the slope and intercept belong to the model. Joining them in one record lets an
// ensemble model go through the same conversion from raw output as a single one.
double ModelValue(const DeploymentData& base, const EnsembleModel& model, double raw)
{
    DeploymentData d;
    d.category = base.category;
    d.outputType = base.outputType;
    d.threshold = model.threshold;
    d.trainAverage = model.trainAverage;
    d.trainStdev = model.trainStdev;
    d.slope = model.slope;
    d.intercept = model.intercept;
    return ModelFunctionValue(d, raw);
}

// Decides what a model cell shows when its function returns no number. Logic synthesis has no
// substitute, raw classification output shows "ERROR", and the remaining cases use a constant on
// the sheet, which the statistics must therefore write.
FormulaForm ChooseForm(long category, int outputType)
{
    if (category == categories::kLogicSynthesis)
        return FormulaForm::Plain;
    if (IsRegressionLike(category) || outputType != outputtype::kRaw)
        return FormulaForm::ConstantFallback;
    return FormulaForm::ErrorFallback;
}

// Gives the address of the constant that the statistics write later on the same sheet. It holds
// for embedded sheets, where the last model column is c + n. With 5 data columns and 3 models,
// regression gives row 14, column 20: s = 14, label column s + 4 = 18, value two columns further.
// The other two follow the same way from s = l + 10 and s = l + 7.
std::string FallbackReference(const EnsembleData& data)
{
    const int c = data.base.Columns(), n = data.Count();
    if (IsRegressionLike(data.base.category))
        return Abs(14, c + n + 12);
    if (data.base.outputType == outputtype::kProbability)
        return Abs(17, c + n + 17);
    return Abs(17, c + n + 14);
}

// The index i counts from 0 in the ensemble, while the name uses the model's own number, which may
// differ. The call appears twice in the guarded forms, once to test it and once for its value, and
// reads the row's inputs from column A up to the last input, without the target.
std::string ModelColumnFormula(const EnsembleData& data, int i, int row)
{
    const std::string call = ModelFunction(data.base.functionName, data.models[static_cast<std::size_t>(i)].index)
                             + "(A" + Num(row) + ":" + Col(data.base.Inputs()) + Num(row) + ")";
    switch (ChooseForm(data.base.category, data.base.outputType)) {
    case FormulaForm::Plain: return "=" + call;
    case FormulaForm::ConstantFallback:
        return "=IF(NOT(ISNUMBER(" + call + "))," + FallbackReference(data) + "," + call + ")";
    default: return "=IF(NOT(ISNUMBER(" + call + ")),\"ERROR\"," + call + ")";
    }
}

void AddModelFormulaColumns(Worksheet& sheet, const EnsembleData& data, std::size_t rows)
{
    const int c = data.base.Columns(), n = data.Count();
    for (int i = 0; i < n; ++i) {
        sheet.SetText(1, c + 1 + i, ModelHeader(data.models[static_cast<std::size_t>(i)].index));
        sheet.SetFormula(2, c + 1 + i, ModelColumnFormula(data, i, 2));
    }
    sheet.SetFontColor(1, c + 1, 2, c + n, colors::kModelFont);
    // Without records the headers stay, but the formulas of row 2 would read empty inputs, so they
    // are taken out again.
    if (rows == 0) {
        for (int i = 0; i < n; ++i)
            sheet.Clear(2, c + 1 + i);
        return;
    }
    // Row 2 holds the formula that is filled down, so it must be in place first.
    for (int i = 0; i < n; ++i)
        FillFormulaDown(sheet, c + 1 + i, 2, static_cast<int>(rows), colors::kModelFont);
}

bool AddModelValueColumns(Worksheet& sheet, const EnsembleData& data, const RecordSet& records, bool testing,
                          const BuildProgress& progress)
{
    for (int i = 0; i < data.Count(); ++i) {
        const EnsembleModel& model = data.models[static_cast<std::size_t>(i)];
        progress.Say("Processing Model " + Num(model.index));
        progress.Step(static_cast<std::size_t>(i + 1), static_cast<std::size_t>(data.Count()));
        DeploymentData d;
        d.category = data.base.category;
        d.outputType = data.base.outputType;
        d.threshold = model.threshold;
        d.trainAverage = model.trainAverage;
        d.trainStdev = model.trainStdev;
        d.slope = model.slope;
        d.intercept = model.intercept;
        RecordSet outputs;
        outputs.rows = records.rows;
        outputs.outputs = testing ? model.testingOutputs : model.trainingOutputs;
        // Each model needs exactly one output per record. Missing ones become NaN and surplus ones
        // are cut off, so the column cannot run past the records or out of step with them.
        outputs.outputs.resize(records.rows, std::numeric_limits<double>::quiet_NaN());
        // Values go to column i + 2 because column 1 of a sheet without embedded models holds the
        // target. The temporary record supplies this model's own constants for the conversion.
        if (!sheets::WriteModelValuesColumn(sheet, d, outputs, i + 2, progress))
            return false;
        sheet.SetText(1, i + 2, ModelHeader(model.index));
        if (!progress.Continue())
            return false;
    }
    return true;
}

// Shows on a separate sheet how new records are scored: inputs in rows 2 and 3, the models beside
// them and the combined result at the end, with no target column. The constants the formulas need
// are repeated on this sheet, so that a user can work here without the data sheets. The label
// column b depends on how many combined columns stand before it.
void WriteScoringExample(Worksheet& sheet, const Worksheet& first, const EnsembleData& data)
{
    const DeploymentData& d = data.base;
    const int inputs = d.Inputs(), models = data.Count();
    const EnsembleLayout layout = ChooseLayout(d.category, d.outputType);
    if (layout == EnsembleLayout::None)
        return;
    sheet.SetName(kScoringSheet);
    int combiners = 2;
    if (IsRegressionLike(d.category)) {
        WriteTrainingInputs(sheet, d);
        const int b = models + d.Columns() + 4;
        WriteTargetAverageConstant(sheet, 2, b, d.targetAverage);
        // The constant's value lands one row below and two columns right of the position given.
        // The formulas are written anew here so that they point at this cell and not at the data
        // sheet's one.
        const std::string k = Abs(3, b + 2);
        for (int j = 0; j < models; ++j) {
            const long m = data.models[static_cast<std::size_t>(j)].index;
            sheet.SetText(1, inputs + 1 + j, ModelHeader(m));
            for (int r = 2; r <= 3; ++r) {
                const std::string call =
                    ModelFunction(d.functionName, m) + "(A" + Num(r) + ":" + Col(inputs) + Num(r) + ")";
                sheet.SetFormula(r, inputs + 1 + j, "=IF(NOT(ISNUMBER(" + call + "))," + k + "," + call + ")");
            }
        }
        AverageAndMedian(sheet, inputs, models, "AverageModel");
    } else if (layout == EnsembleLayout::RawOutput) {
        WriteTrainingInputs(sheet, d);
        for (int j = 0; j < models; ++j) {
            sheet.SetText(1, inputs + 1 + j, ModelHeader(data.models[static_cast<std::size_t>(j)].index));
            for (int r = 2; r <= 3; ++r)
                if (first.Kind(r, inputs + 2 + j) == excel::CellKind::Formula)
                    sheet.SetFormula(r, inputs + 1 + j, first.Formula(r, inputs + 2 + j));
        }
        AverageAndMedian(sheet, inputs, models, "AverageModel");
    } else if (d.category == categories::kLogicSynthesis) {
        const int b = inputs + models + 4;
        sheet.SetText(1, b, "Multi-Models:");
        sheet.SetNumber(1, b + 2, models);
        sheet.SetText(2, b, "Majority Weight:");
        sheet.SetNumber(2, b + 2, kWeight);
        // The empty fallback tells the copy to keep the formulas as they are, since logic
        // synthesis formulas have none to redirect.
        CopyFromFirstSheet(sheet, first, inputs, models, {});
        Vote(sheet, inputs, models, b);
        combiners = 3;
    } else if (layout == EnsembleLayout::MajorityVote) {
        const int b = inputs + models + 4;
        sheet.SetText(1, b, "Multi-Models:");
        sheet.SetNumber(1, b + 2, models);
        sheet.SetText(2, b, "Majority Weight:");
        sheet.SetNumber(2, b + 2, kWeight);
        WriteMajorityClassConstant(sheet, 4, b, d.majorityClass);
        // The constant placed at row 4 has its value in row 5, column b + 2. The copy must come
        // before Vote, which overwrites the extra column it brings along.
        CopyFromFirstSheet(sheet, first, inputs, models, Abs(5, b + 2));
        Vote(sheet, inputs, models, b);
        combiners = 3;
    } else {
        const int b = inputs + models + 7;
        sheet.SetText(2, b, "Multi-Models:");
        sheet.SetNumber(2, b + 2, models);
        WritePriorProbabilityConstant(sheet, 4, b, d.priorProbability);
        sheet.SetText(8, b, "AvgModel Threshold:");
        sheet.SetNumber(8, b + 2, kWeight);
        sheet.SetText(9, b, "MedianModel Threshold:");
        sheet.SetNumber(9, b + 2, kWeight);
        // The fallback of the copied formulas now points at the prior probability in row 5 of this
        // sheet. The combined columns are written afterwards, over the extra column the copy
        // leaves at inputs + models + 1.
        CopyFromFirstSheet(sheet, first, inputs, models, Abs(5, b + 2));
        const int a = inputs + models;
        sheet.SetText(1, a + 1, "AvgProb[1]");
        sheet.SetText(1, a + 2, "MedianProb[1]");
        sheet.SetText(1, a + 3, "AvgModel");
        sheet.SetText(1, a + 4, "MedianModel");
        for (int r = 2; r <= 3; ++r) {
            sheet.SetFormula(r, a + 1, "=AVERAGE(" + RowRange(inputs, models, r) + ")");
            sheet.SetFormula(r, a + 2, "=MEDIAN(" + RowRange(inputs, models, r) + ")");
            // The two classes use separate thresholds, in rows 8 and 9 of column b + 2, so each
            // can be changed on the sheet without affecting the other.
            sheet.SetFormula(r, a + 3, "=IF(" + Col(a + 1) + Num(r) + ">=$" + Col(b + 2) + "$8,1,0)");
            sheet.SetFormula(r, a + 4, "=IF(" + Col(a + 2) + Num(r) + ">=$" + Col(b + 2) + "$9,1,0)");
        }
        combiners = 4;
    }
    // The copy of the column after the models is overwritten by the vote
    // and the probability combiners; the raw and function-finding variants
    // only ever write two combiners.
    sheet.SetFontColor(1, inputs + 1, 3, inputs + models, colors::kModelFont);
    sheet.SetFontColor(1, inputs + models + 1, 3, inputs + models + combiners, colors::kCombinedFont);
}

void AddStatistics(Worksheet& sheet, const EnsembleData& data, std::size_t rows)
{
    const Geometry g = GeometryOf(data);
    const int n = static_cast<int>(rows);
    switch (g.layout) {
    case EnsembleLayout::Regression: AddRegressionStatistics(sheet, data, g, n); break;
    case EnsembleLayout::RawOutput: AddRawOutputStatistics(sheet, g, n); break;
    case EnsembleLayout::Probability: AddProbabilityStatistics(sheet, data, g, n); break;
    case EnsembleLayout::MajorityVote: AddMajorityVoteStatistics(sheet, data, g, n); break;
    default: break;
    }
}

// Builds the summary from links into the data sheets, so it follows the statistics when the
// workbook is recalculated. It has to run after AddStatistics, because it also copies the number
// formats of the linked cells at the time of the call.
void AddSummary(excel::Workbook& book, const EnsembleData& data)
{
    const DeploymentData& d = data.base;
    const Geometry g = GeometryOf(data);
    if (g.layout == EnsembleLayout::None)
        return;
    const bool both = d.dataSets == datasets::kBoth;
    Worksheet* summary = nullptr;
    // The position follows from the sheets already used: one or two data sheets, then the scoring
    // sheet when the models are embedded. An embedded single set leaves sheet 3 free and a single
    // set of values sheet 2; with both sets the book gets a further sheet.
    if (d.embed)
        summary = both ? &book.Add(3) : book.Sheet(3);
    else
        summary = both ? &book.Add(2) : book.Sheet(2);
    summary->SetName(kSummarySheet);

    // The linked blocks' columns, counted from the last model column L: the
    // statistics block, the model names and the two combined columns.
    struct Offsets {
        int block, names, first, second;
    };
    const bool correlations = g.layout == EnsembleLayout::Regression || g.layout == EnsembleLayout::RawOutput;
    // These offsets restate the statistics columns relative to l: the figures are s and s + 1, the
    // names s + 2, and the best-model block s + 4 or s + 5. For the probability layout s = l + 10,
    // which gives 10, 11, 12 and 15. They must change together with StatisticsColumn.
    const Offsets o = correlations                              ? Offsets{10, 8, 6, 7}
                      : g.layout == EnsembleLayout::Probability ? Offsets{15, 12, 10, 11}
                                                                : Offsets{12, 9, 7, 8};
    // The header row of the ranking table: row 9 for regression, whose tables start at row 3, and
    // row 12 for the other layouts.
    const int r0 = g.layout == EnsembleLayout::Regression ? 9 : 12;
    const int l = g.l;
    const int x = l + o.block, names = l + o.names, first = l + o.first, second = l + o.second;
    summary->SetText(2, 3, "MRVN File:");
    summary->SetText(2, 4, d.runPath);
    ShadeTurquoise(*summary, 2, 3, 2, both ? 10 : 5);

    // Room for the header, up to two combined models and the n single ones.
    const int rows = g.n + 3;
    // One block takes three columns from k on: the names first, then the two figures, although the
    // data sheet has the names last. The best-model cells go above it, to rows 4 to 6.
    auto block = [&](const Worksheet& source, int k, const std::string& title) {
        LinkRange(source, *summary, x, r0, 2, 3, k + 1, 4);
        summary->SetText(8, k, title);
        StyleHeader(*summary, 8, k, 8, k + 2);
        LinkColumn(source, *summary, names, r0, rows, k, 9);
        LinkColumn(source, *summary, first, r0, rows, k + 1, 9);
        LinkColumn(source, *summary, second, r0, rows, k + 2, 9);
        // Linked percentages keep their number format, so that they read as
        // the data sheet shows them.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < rows; ++r) {
                const int sc = c == 0 ? names : c == 1 ? first : second;
                // A copy: a new number format may grow the style table
                // that holds it.
                const std::string format = source.StyleAt(r0 + r, sc).numberFormat;
                if (!format.empty())
                    summary->SetNumberFormat(9 + r, k + c, 9 + r, k + c, format);
            }
        for (int r = 0; r < 3; ++r) {
            const std::string format = source.StyleAt(r0 + r, x + 1).numberFormat;
            if (!format.empty())
                summary->SetNumberFormat(4 + r, k + 2, 4 + r, k + 2, format);
        }
    };
    if (d.dataSets != datasets::kValidation)
        block(*book.Sheet(1), 3, "Training Data Summary:");
    // With both sets the testing data are on sheet 2 and their block starts at column 8, beside
    // the training block; alone they are on sheet 1 and take column 3.
    if (d.dataSets != datasets::kTraining)
        block(both ? *book.Sheet(2) : *book.Sheet(1), both ? 8 : 3, "Testing Data Summary:");
}

} // namespace ensemble

// The order of the steps matters: the model columns must stand before the scoring sheet copies
// them, and the statistics before the summary links to them. A stop reported by the steps or the
// progress answers false and leaves the book half built, so the caller must not save it then.
bool BuildEnsembleWorkbook(const EnsembleData& data, excel::Workbook& book, const BuildProgress& progress)
{
    const DeploymentData& d = data.base;
    while (book.Count() < 3)
        book.Add();
    // Only embedded models bring their code, one module per model, named by the model's number.
    // The code is added as given, so it must already carry the names the formulas call.
    if (d.embed) {
        for (int i = 0; i < data.Count(); ++i) {
            const EnsembleModel& model = data.models[static_cast<std::size_t>(i)];
            progress.Say("Processing Model " + Num(model.index));
            progress.Step(static_cast<std::size_t>(i + 1), static_cast<std::size_t>(data.Count()));
            book.AddModule(kModelModule + Num(model.index), model.code);
            if (!progress.Continue())
                return false;
        }
    }
    const bool both = d.dataSets == datasets::kBoth;
    struct DataSheet {
        Worksheet* sheet;
        const RecordSet* records;
        bool testing;
    };
    // Lists the sheets to fill in order. A validation-only deployment puts the testing records on
    // sheet 1, so code that needs the first data sheet may get either set.
    std::vector<DataSheet> dataSheets;
    if (d.dataSets != datasets::kValidation)
        dataSheets.push_back({book.Sheet(1), &d.training, false});
    if (d.dataSets != datasets::kTraining)
        dataSheets.push_back({book.Sheet(both ? 2 : 1), &d.testing, true});
    for (const DataSheet& ds : dataSheets) {
        ds.sheet->SetName(ds.records->sheetName);
        if (!sheets::WriteDataSheet(*ds.sheet, d, *ds.records, progress))
            return false;
        if (d.embed) {
            progress.Say("Adding models to worksheet...");
            ensemble::AddModelFormulaColumns(*ds.sheet, data, ds.records->rows);
        } else if (!ensemble::AddModelValueColumns(*ds.sheet, data, *ds.records, ds.testing, progress)) {
            return false;
        }
        if (!progress.Continue())
            return false;
    }
    if (d.embed)
        ensemble::WriteScoringExample(*book.Sheet(both ? 3 : 2), *book.Sheet(1), data);
    for (const DataSheet& ds : dataSheets)
        ensemble::AddStatistics(*ds.sheet, data, ds.records->rows);
    progress.Say("Adding summary...");
    ensemble::AddSummary(book, data);
    return progress.Continue();
}

namespace {

// The Predictions sheet's quantities: C columns, R records, K forecasts,
// N models; block k (1-based) spans columns (k-1)(C+1)+1 .. k(C+1).
struct SeriesGeometry {
    int c = 0, r = 0, k = 0, n = 0;
    bool testing = false;
    int First(int block) const { return (block - 1) * (c + 1) + 1; }
    int TargetOf(int block) const { return block * (c + 1) - 1; }
    int ModelOf(int block) const { return block * (c + 1); }
    int M() const { return n * (c + 1) + 1; }
};

// When the model gives no number, the forecast falls back to the average of the inputs of the same
// row, so a chain of forecasts can go on without a constant elsewhere on the sheet.
std::string SeriesModelFormula(const std::string& f, const std::string& inputs)
{
    const std::string call = f + "(" + inputs + ")";
    return "=IF(NOT(ISNUMBER(" + call + ")),AVERAGE(" + inputs + ")," + call + ")";
}

// Puts a model's own figures beside its column, in the input columns of the next block, which are
// empty above row r. The column s is the model column plus 2, so m recovers the model column. A
// testing run adds a row of figures and moves the list down by one, hence h = 10 instead of 9.
void WriteSeriesModelBlock(Worksheet& sheet, const SeriesGeometry& g, int s, long number)
{
    const int m = s - 2, h = g.testing ? 10 : 9;
    const int c = g.c, r = g.r, k = g.k;
    sheet.SetText(4, s, ModelHeader(number));
    sheet.SetText(5, s + 1, "R-square");
    sheet.SetText(5, s + 2, "Correl");
    sheet.SetText(6, s, "Training");
    sheet.SetFormula(6, s + 1, SquareFormula(Abs(6, s + 2)));
    // The target is read from column c for each model, since the training records stand once, in
    // the first block. The rows 2 to r + 1 are the training records.
    sheet.SetFormula(6, s + 2,
                     "=CORREL(" + Abs(2, c) + ":" + Abs(r + 1, c) + ", " + Abs(2, m) + ":" + Abs(r + 1, m) + ")");
    const bool testingRow = g.testing && k > 0;
    if (testingRow) {
        sheet.SetText(7, s, "Testing");
        sheet.SetFormula(7, s + 1, SquareFormula(Abs(7, s + 2)));
        sheet.SetFormula(7, s + 2,
                         "=CORREL(" + Abs(r + 2, c) + ":" + Abs(r + k + 1, c) + ", " + Abs(r + 2, m) + ":"
                             + Abs(r + k + 1, m) + ")");
    }
    sheet.SetText(h, s, g.testing ? "Testing Predictions:" : "Predictions:");
    sheet.SetNumber(h, s + 2, k);
    sheet.SetText(h + 2, s, "Predictions:");
    sheet.SetText(h + 3, s, "Count");
    const int valueColumn = g.testing ? s + 2 : s + 1;
    if (g.testing) {
        sheet.SetText(h + 3, s + 1, "Target");
        sheet.SetFontColor(h + 3, s + 1, h + 3, s + 1, colors::kTargetFont);
    }
    sheet.SetText(h + 3, valueColumn, "Model" + Num(number));
    sheet.SetFontColor(h + 3, valueColumn, h + 3, valueColumn, colors::kModelFont);
    const int last = testingRow ? 7 : 6;
    ShadeAqua(sheet, 4, s, last, s + 2);
    ShadeTurquoise(sheet, 6, s + 1, last, s + 2);
    ShadeAqua(sheet, h + 2, s, h + 2, g.testing ? s + 2 : s + 1);
    // The list must end above row r, where the next block's own cells begin. With r = 30, k = 20
    // and h = 10, 13 forecasts are shown in rows 14 to 26, and the dots follow in row 27.
    const int shown = std::max(0, std::min(k, r - 17));
    for (int t = 1; t <= shown; ++t) {
        sheet.SetNumber(h + 3 + t, s, t);
        if (g.testing) {
            sheet.SetFormula(h + 3 + t, s + 1, "=" + Abs(r + 1 + t, m - 1));
            sheet.SetFontColor(h + 3 + t, s + 1, h + 3 + t, s + 1, colors::kTargetFont);
        }
        sheet.SetFormula(h + 3 + t, valueColumn, "=" + Abs(r + 1 + t, m));
        sheet.SetFontColor(h + 3 + t, valueColumn, h + 3 + t, valueColumn, colors::kModelFont);
    }
    const int t0 = r <= 17 ? 1 : r - 16;
    if (k >= t0 + 1) {
        sheet.SetText(h + 3 + t0, valueColumn, "...");
        sheet.SetFontColor(h + 3 + t0, valueColumn, h + 3 + t0, valueColumn, colors::kModelFont);
    }
}

// The same tables serve training and testing; just the rows differ: 2 to r + 1 for training, r + 2
// to r + k + 1 for testing. With r = 30 and k = 5 the testing rows are 32 to 36. The combined
// columns m + 5 and m + 6 are compared with the target copy in m + 7. The summary links to rows 9
// and below of these columns by fixed offsets.
void WriteSeriesStatistics(Worksheet& sheet, const SeriesGeometry& g, const EnsembleData& data, int c, bool testing)
{
    const int a = testing ? g.r + 2 : 2, z = testing ? g.r + g.k + 1 : g.r + 1;
    const int m = g.M(), t = m + 7;
    auto rg = [&](int x) { return Col(x) + Num(a) + ":" + Col(x) + Num(z); };
    const std::string tr = rg(t);
    sheet.SetText(2, c, testing ? "Testing:" : "Training:");
    sheet.SetBold(2, c, 2, c, true);
    sheet.SetText(3, c + 3, "AverageModel");
    sheet.SetText(3, c + 4, "MedianModel");
    sheet.SetText(4, c, "R-square:");
    sheet.SetText(5, c, "Correlation Coefficient:");
    sheet.SetFormula(5, c + 3, "=CORREL(" + tr + "," + rg(m + 5) + ")");
    sheet.SetFormula(5, c + 4, "=CORREL(" + tr + "," + rg(m + 6) + ")");
    sheet.SetFormula(4, c + 3, SquareFormula(Abs(5, c + 3)));
    sheet.SetFormula(4, c + 4, SquareFormula(Abs(5, c + 4)));
    sheet.SetText(8, c, "R-square");
    sheet.SetText(8, c + 1, "Correl");
    sheet.SetFormula(9, c, "=" + Abs(4, c + 3));
    sheet.SetFormula(9, c + 1, "=" + Abs(5, c + 3));
    sheet.SetText(9, c + 2, "AverageModel");
    sheet.SetFormula(10, c, "=" + Abs(4, c + 4));
    sheet.SetFormula(10, c + 1, "=" + Abs(5, c + 4));
    sheet.SetText(10, c + 2, "MedianModel");
    for (int k = 1; k <= g.n; ++k) {
        sheet.SetFormula(10 + k, c + 1, "=CORREL(" + tr + "," + rg(g.ModelOf(k)) + ")");
        sheet.SetFormula(10 + k, c, SquareFormula(Abs(10 + k, c + 1)));
        sheet.SetText(10 + k, c + 2, ModelHeader(data.models[static_cast<std::size_t>(k - 1)].index));
    }
    sheet.SetText(8, c + 4, "Best Model:");
    // Row 9 is the average model, row 10 the median and the single models follow, so on equal
    // R-square values a combined model is named first.
    sheet.SetFormula(9, c + 4,
                     "=VLOOKUP(MAX(" + Range(9, c, g.n + 10, c) + ")," + Range(9, c, g.n + 10, c + 2) + ",3,FALSE)");
    ShadeAqua(sheet, 2, c, 5, c + 4);
    ShadeTurquoise(sheet, 4, c + 3, 5, c + 4);
    ShadeAqua(sheet, 8, c, g.n + 10, c + 2);
    ShadeTurquoise(sheet, 9, c, g.n + 10, c + 1);
    ShadeTan(sheet, 2, c, 2, c + 4);
    ShadeAqua(sheet, 8, c + 4, 8, c + 4);
    sheet.SetBold(8, c + 4, 8, c + 4, true);
    ShadeTurquoise(sheet, 9, c + 4, 9, c + 4);
}

// Forecast i stands in row r + 1 + i of the sheet and in row 9 + i of this list. The target column
// is included just for a testing run, where held-back values exist to compare with.
void WriteSeriesList(Worksheet& sheet, const SeriesGeometry& g, int c, bool testing)
{
    const int m = g.M();
    sheet.SetText(8, c, "Predictions:");
    sheet.SetText(9, c, "Count");
    ShadeAqua(sheet, 8, c, 8, testing ? c + 3 : c + 2);
    std::vector<std::pair<std::string, int>> columns;
    if (testing)
        columns.emplace_back("Target", m + 7);
    columns.emplace_back("AverageModel", m + 5);
    columns.emplace_back("MedianModel", m + 6);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const int x = c + 1 + static_cast<int>(j);
        sheet.SetText(9, x, columns[j].first);
        for (int i = 1; i <= g.k; ++i) {
            sheet.SetNumber(9 + i, c, i);
            sheet.SetFormula(9 + i, x, "=" + Col(columns[j].second) + Num(g.r + 1 + i));
        }
        if (testing && j == 0)
            sheet.SetFontColor(9, x, 9 + g.k, x, colors::kTargetFont);
    }
}

// Reads the statistics tables by position: they start at m + 10 for training and m + 16 for
// testing, and the best model stands four columns further. The table here begins one row lower
// than its source, hence row - 1 for the combined models and 10 + k for model k in row 11 + k.
void WriteSeriesSummaryBlock(Worksheet& summary, const SeriesGeometry& g, const EnsembleData& data, bool testing)
{
    const int m = g.M(), x = testing ? 8 : 3;
    const std::string rs = Col(testing ? m + 16 : m + 10), cr = Col(testing ? m + 17 : m + 11);
    const std::string sheet = std::string(kPredictionsSheet) + "!";
    summary.SetText(5, x + 2, "Best Model:");
    summary.SetBold(5, x + 2, 5, x + 2, true);
    ShadeAqua(summary, 5, x + 2, 5, x + 2);
    summary.SetFormula(6, x + 2, "=" + sheet + Col(testing ? m + 20 : m + 14) + "9");
    ShadeTurquoise(summary, 6, x + 2, 6, x + 2);
    summary.SetText(8, x, testing ? "Testing Data Summary:" : "Training Data Summary:");
    summary.SetBold(8, x, 8, x, true);
    summary.SetText(9, x + 1, "R-square");
    summary.SetText(9, x + 2, "Correl");
    summary.SetText(10, x, "AverageModel");
    summary.SetText(11, x, "MedianModel");
    for (int row = 10; row <= 11; ++row) {
        summary.SetFormula(row, x + 1, "=" + sheet + rs + Num(row - 1));
        summary.SetFormula(row, x + 2, "=" + sheet + cr + Num(row - 1));
    }
    for (int k = 1; k <= g.n; ++k) {
        summary.SetText(11 + k, x, kModelHeader + Num(data.models[static_cast<std::size_t>(k - 1)].index));
        summary.SetFormula(11 + k, x + 1, "=" + sheet + rs + Num(10 + k));
        summary.SetFormula(11 + k, x + 2, "=" + sheet + cr + Num(10 + k));
    }
    ShadeAqua(summary, 8, x, g.n + 11, x + 2);
    ShadeTurquoise(summary, 10, x + 1, g.n + 11, x + 2);
}

void WriteSeriesSummaryList(Worksheet& summary, const SeriesGeometry& g, int c, bool testing)
{
    const int m = g.M();
    const std::string sheet = std::string(kPredictionsSheet) + "!";
    summary.SetText(6, c, testing ? "Testing Predictions:" : "Predictions:");
    summary.SetNumber(6, c + 2, g.k);
    summary.SetText(8, c, "Predictions:");
    summary.SetText(9, c, "Count");
    ShadeAqua(summary, 8, c, 8, testing ? c + 3 : c + 2);
    const std::vector<std::string> headers = testing ? std::vector<std::string>{"Target", "AverageModel", "MedianModel"}
                                                     : std::vector<std::string>{"AverageModel", "MedianModel"};
    // The first column after Count in the list on the predictions sheet, which starts at m + 16,
    // or at m + 22 for a testing run. The headers here must keep the order of WriteSeriesList,
    // since the links go by position.
    const int source = testing ? m + 23 : m + 17;
    for (std::size_t j = 0; j < headers.size(); ++j) {
        const int x = c + 1 + static_cast<int>(j);
        summary.SetText(9, x, headers[j]);
        for (int i = 1; i <= g.k; ++i) {
            summary.SetNumber(9 + i, c, i);
            summary.SetFormula(9 + i, x, "=" + sheet + Col(source + static_cast<int>(j)) + Num(9 + i));
        }
    }
    if (testing)
        summary.SetFontColor(9, c + 1, g.k + 9, c + 1, colors::kTargetFont);
}

} // namespace

// Puts everything but the summary on one sheet. Block 1 holds the training data and the first
// model; a further block has its model column for the training rows and its own inputs for the
// forecasts, because each model feeds its own outputs back. The average, median, target copy,
// statistics and lists follow to the right, and sheet 2 links to them.
bool BuildTimeSeriesEnsembleWorkbook(const EnsembleData& data, excel::Workbook& book, const BuildProgress& progress)
{
    const DeploymentData& d = data.base;
    while (book.Count() < 3)
        book.Add();
    for (const EnsembleModel& model : data.models) {
        book.AddModule(kModelModule + Num(model.index), model.code);
        if (!progress.Continue())
            return false;
    }
    Worksheet& sheet = *book.Sheet(1);
    sheet.SetName(kPredictionsSheet);
    progress.Say(" Training records deployed.");
    if (!sheets::WriteDataSheet(sheet, d, d.training, progress))
        return false;
    SeriesGeometry g;
    g.c = d.Columns();
    g.r = static_cast<int>(d.training.rows);
    // A forecast builds its inputs from the row above, so without training records there is
    // nothing to start from and no forecast is written.
    g.k = d.training.rows > 0 ? std::max(0, d.forecasts) : 0;
    g.n = data.Count();
    g.testing = d.tsTesting;
    const int c = g.c, r = g.r, k = g.k;
    for (int b = 1; b <= g.n; ++b) {
        const EnsembleModel& model = data.models[static_cast<std::size_t>(b - 1)];
        progress.Say("Deploying model " + Num(model.index));
        progress.Step(static_cast<std::size_t>(b), static_cast<std::size_t>(g.n));
        if (!progress.Continue())
            return false;
        const std::string f = ensemble::ModelFunction(d.functionName, model.index);
        const int mk = g.ModelOf(b), bk = g.First(b), tk = g.TargetOf(b);
        sheet.SetText(1, mk, ModelHeader(model.index));
        sheet.SetFontColor(1, mk, 1, mk, colors::kModelFont);
        if (r > 0) {
            // For the training rows each model reads the inputs of the first block, from column A
            // to the one before the target.
            sheet.SetFormula(2, mk, SeriesModelFormula(f, "A2:" + Col(c - 1) + "2"));
            FillFormulaDown(sheet, mk, 2, r, colors::kModelFont);
        }
        for (int j = 1; j <= k; ++j) {
            const int row = r + 1 + j;
            sheet.SetFontColor(row, mk, row, mk, colors::kModelFont);
            // From the first forecast on, the inputs are those of the model's own block. The range
            // ends at mk - 2 because the target stands between the inputs and the model.
            sheet.SetFormula(row, mk, SeriesModelFormula(f, Col(bk) + Num(row) + ":" + Col(mk - 2) + Num(row)));
            // Delayed inputs: the row above shifted left, the model's previous
            // output as the newest input.
            sheet.SetFormula(row, tk - 1, "=" + Rel(row - 1, mk));
            for (int i = 0; i < c - 2; ++i)
                sheet.SetFormula(row, bk + i, "=" + Rel(row - 1, bk + i + 1));
            ShadeTurquoise(sheet, row, bk, row, tk);
        }
        // The next block has no training rows of its own, but its first forecast shifts the row
        // above. Row r + 1 therefore links to the last training record in the first block, and the
        // dots in row r mark the rows left out.
        if (b < g.n && r > 0) {
            for (int j = 1; j <= c; ++j) {
                sheet.SetText(r, mk + j, "...");
                sheet.SetFormula(r + 1, mk + j, "=" + Abs(r + 1, j));
            }
        }
        if (g.testing) {
            // The held-back values are the targets to compare with, one per forecast row. Surplus
            // ones are dropped, and a shortfall leaves the last target cells empty.
            for (std::size_t j = 0; j < d.heldBack.size() && static_cast<int>(j) < k; ++j) {
                sheet.SetNumber(r + 2 + static_cast<int>(j), tk, d.heldBack[j]);
                sheet.SetFontColor(r + 2 + static_cast<int>(j), tk, r + 2 + static_cast<int>(j), tk,
                                   colors::kTargetFont);
            }
            if (r > 0)
                sheet.SetFontColor(r + 1, tk, r + 1, tk, colors::kTargetFont);
        }
        // The model's block needs rows and columns that are still free before the next block's
        // cells. With r = 15 in a testing run its dots fall on row 14, just above row r; the block
        // is three columns wide and, with c > 4, ends before the next target column.
        if (r > 14 && c > 4)
            WriteSeriesModelBlock(sheet, g, mk + 2, model.index);
    }
    progress.Say("Please wait while Excel processes the worksheet...");
    const int m = g.M();
    std::string models;
    // The model columns are c + 1 apart, so they are listed one by one; a single range would take
    // in the inputs between them. With c = 4 and 2 models the text is E2,J2.
    for (int b = 1; b <= g.n; ++b)
        models += (b > 1 ? "," : "") + Col(g.ModelOf(b)) + "2";
    sheet.SetText(1, m + 5, "AverageModel");
    sheet.SetText(1, m + 6, "MedianModel");
    sheet.SetFontColor(1, m + 5, 1, m + 6, colors::kCombinedFont);
    if (r > 0) {
        sheet.SetFormula(2, m + 5, "=AVERAGE(" + models + ")");
        sheet.SetFormula(2, m + 6, "=MEDIAN(" + models + ")");
        // The fill covers r + k rows, so the average and median go on through the forecasts
        // without a break.
        FillFormulaDown(sheet, m + 5, 2, r + k, colors::kCombinedFont);
        FillFormulaDown(sheet, m + 6, 2, r + k, colors::kCombinedFont);
    }
    if (k > 0)
        ShadeTurquoise(sheet, r + 2, m - 2, r + k + 1, m + 7);
    sheet.SetText(1, m + 7, "Target");
    sheet.SetFontColor(1, m + 7, 1, m + 7, colors::kTargetFont);
    if (r > 0) {
        sheet.SetFormula(2, m + 7, "=" + Col(c) + "2");
        // The target copy goes on into the forecast rows just for a testing run; otherwise no
        // target values are known there.
        FillFormulaDown(sheet, m + 7, 2, g.testing ? r + k : r, colors::kTargetFont);
    }
    WriteSeriesStatistics(sheet, g, data, m + 10, false);
    // Without forecasts the testing range would end at row r + 1, before its start at r + 2, so
    // the testing statistics are left out.
    const bool testingStats = g.testing && k > 0;
    if (!g.testing) {
        WriteSeriesList(sheet, g, m + 16, false);
        sheet.SetText(5, m + 16, "Predictions:");
        sheet.SetNumber(5, m + 18, k);
    } else {
        if (testingStats)
            WriteSeriesStatistics(sheet, g, data, m + 16, true);
        // A testing run keeps columns m + 16 to m + 20 for its statistics, so its list starts at m
        // + 22. The summary uses the same two positions.
        WriteSeriesList(sheet, g, m + 22, true);
        sheet.SetText(5, m + 22, "Testing Predictions:");
        sheet.SetNumber(5, m + 24, k);
    }

    Worksheet& summary = *book.Sheet(2);
    summary.SetName(kSummarySheet);
    summary.SetText(2, 3, "MRVN File:");
    summary.SetText(2, 4, d.runPath);
    ShadeTurquoise(summary, 2, 3, 2, 10);
    WriteSeriesSummaryBlock(summary, g, data, false);
    if (!g.testing) {
        WriteSeriesSummaryList(summary, g, 8, false);
    } else {
        if (testingStats)
            WriteSeriesSummaryBlock(summary, g, data, true);
        WriteSeriesSummaryList(summary, g, 13, true);
    }
    return progress.Continue();
}

// Lets the evaluator compute the model cells without running the code modules. The functions keep
// a reference to the ensemble's base data and a pointer to each model, so data must stay alive,
// and its model list unchanged, as long as the evaluator is used.
void InstallEnsembleFunctions(const EnsembleData& data, excel::FormulaEvaluator& evaluator)
{
    const DeploymentData& d = data.base;
    for (const EnsembleModel& model : data.models) {
        const EnsembleModel* m = &model;
        evaluator.SetFunction(ensemble::ModelFunction(d.functionName, model.index),
                              [&d, m](const excel::CallSite& site, const std::vector<std::vector<excel::Value>>& args) {
                                  std::vector<double> inputs;
                                  if (!sheets::ModelArguments(args, inputs))
                                      return excel::Value::Err("#VALUE!");
                                  // The name of the calling sheet picks the records: the testing
                                  // sheet uses the testing outputs, and other sheets, the scoring
                                  // example among them, use the training ones.
                                  const bool testing = site.sheet && site.sheet->Name() == d.testing.sheetName;
                                  const RecordSet& records = testing ? d.testing : d.training;
                                  const std::vector<double>& outputs = testing ? m->testingOutputs : m->trainingOutputs;
                                  double raw = std::numeric_limits<double>::quiet_NaN();
                                  // An output already collected for the record is preferred, and
                                  // the model itself runs when none is found for the row and
                                  // inputs, as can happen with inputs that are not in the records.
                                  // Without an evaluate function the raw value stays NaN and goes
                                  // through the same conversion.
                                  if (!sheets::StoredOutput(records, outputs, site.row, inputs, raw) && m->evaluate)
                                      raw = m->evaluate(inputs);
                                  return sheets::ModelResult(ensemble::ModelValue(d, *m, raw));
                              });
    }
}

} // namespace deploy
