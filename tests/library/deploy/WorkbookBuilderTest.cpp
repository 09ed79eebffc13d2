// The sheets of a single-model deployment on small hand-made data: the
// documented cell positions, the formulas' values, the summary's links, the
// time-series forecasts and a stopped build.
#include "library/deploy/WorkbookBuilder.h"

#include "interfaces/ProblemCategory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace deploy;

namespace {

// A model over the inputs: a·x0 − x1 (classification-like outputs around 0);
// 2·x0 for records of one input.
double Model(const std::vector<double>& x) { return 2.0 * x[0] - (x.size() > 1 ? x[1] : 0.0); }

// The numbers come from a linear congruential sequence in 32-bit unsigned arithmetic, which wraps
// by definition, so one seed gives the same records in each run. An input lies between 0 and 9.99:
// seed 7 first yields 7 * 1664525 + 1013904223 = 1025555898, whose remainder 898 becomes 8.98.
RecordSet Records(const char* name, std::size_t rows, int inputs, unsigned seed)
{
    RecordSet r;
    r.sheetName = name;
    r.rows = rows;
    r.inputs.assign(static_cast<std::size_t>(inputs), std::vector<double>(rows));
    std::uint32_t x = seed;
    for (std::size_t k = 0; k < rows; ++k) {
        // Inputs are stored by column but Model takes one record, so the record's values are
        // gathered here as well.
        std::vector<double> row;
        for (int i = 0; i < inputs; ++i) {
            x = x * 1664525u + 1013904223u;
            r.inputs[static_cast<std::size_t>(i)][k] = static_cast<double>(x % 1000) / 100.0;
            row.push_back(r.inputs[static_cast<std::size_t>(i)][k]);
        }
        r.outputs.push_back(Model(row));
        // Records 0, 3, 6 and so on are of class 0 and the others of class 1, whatever the model's
        // output is.
        r.target.push_back(k % 3 == 0 ? 0.0 : 1.0);
    }
    return r;
}

// Fills what the classification sheets draw on; the tests then change single fields. The testing
// set has half the rows and another seed, so that the two data sheets hold different numbers.
DeploymentData Classification(int outputType, bool embed, std::size_t rows = 100, int inputs = 4)
{
    DeploymentData d;
    d.category = categories::kClassification;
    d.outputType = outputType;
    d.embed = embed;
    d.dataSets = deploy::datasets::kBoth;
    for (int i = 0; i < inputs; ++i)
        d.headers.push_back("x" + std::to_string(i));
    d.headers.push_back("y");
    d.training = Records(kTrainingSheet, rows, inputs, 7);
    d.testing = Records(kTestingSheet, rows / 2, inputs, 11);
    d.modelIndex = 12;
    d.runPath = "/runs/cancer.gep";
    // Model's outputs can run from -9.99 to 19.98 on these inputs, so a threshold of 5 leaves room
    // for both predicted classes.
    d.threshold = 5.0;
    d.trainAverage = 3.5;
    d.priorProbability = 0.66;
    d.majorityClass = 1;
    d.code = "Public Function gepModel(ByRef r As Range) As Double\r\nEnd Function\r\n";
    d.evaluate = Model;
    return d;
}

// Builds the workbook and then calculates it, so that a test can read values as well as formulas.
// The model function is installed before CalculateAll because the embedded cells call gepModel by
// name. The returned reference is the caller's own book.
excel::Workbook& Build(excel::Workbook& book, const DeploymentData& d)
{
    EXPECT_TRUE(BuildModelWorkbook(d, book, {}));
    excel::FormulaEvaluator evaluator(book);
    InstallModelFunction(d, book, evaluator);
    evaluator.CalculateAll();
    return book;
}

} // namespace

// Embedded layout for four inputs: inputs in A to D, target in E, model output in F, predicted
// class in G, match text in H, then the statistics in K to M and the confusion matrix in P to R.
// Record k is on row k + 2, so record 99 is on row 101.
TEST(SingleModelWorkbook, ClassificationRawEmbeddedAtTheDocumentedCells)
{
    const DeploymentData d = Classification(outputtype::kRaw, true);
    excel::Workbook book;
    Build(book, d);
    ASSERT_EQ(book.Count(), 4);
    EXPECT_EQ(book.Sheet(1)->Name(), "Training");
    EXPECT_EQ(book.Sheet(2)->Name(), "Testing");
    EXPECT_EQ(book.Sheet(3)->Name(), "Scoring Example");
    EXPECT_EQ(book.Sheet(4)->Name(), "Summary");
    ASSERT_EQ(book.Modules().size(), 1u);
    EXPECT_EQ(book.Modules()[0].name, "Model");

    const excel::Worksheet& s = *book.Sheet(1);
    // Formulas are compared as text: the references to the constants, $M$11 for the fallback and
    // $M$8 for the threshold, stay fixed down the sheet while A2:D2 moves on to A101:D101.
    const struct {
        int row, column;
        const char* formula;
    } cells[] = {
        {2, 6, "=IF(NOT(ISNUMBER(gepModel(A2:D2))),$M$11,gepModel(A2:D2))"},
        {101, 6, "=IF(NOT(ISNUMBER(gepModel(A101:D101))),$M$11,gepModel(A101:D101))"},
        {2, 7, "=IF(F2>=$M$8,1,0)"},
        {2, 8, "=IF(E2=G2,IF(G2=0,\"OK (TN)\",\"OK (TP)\"), IF(G2=0,\"Wrong (FN)\",\"Wrong (FP)\"))"},
        {7, 13, "=COUNT(F2:F101)"},
        {5, 12, "=COUNTIF($H$2:$H$101,\"Wrong*\")"},
        {4, 12, "=COUNTIF($H$2:$H$101,\"OK*\")"},
        {5, 13, "=$L$5/$M$7"},
        {4, 17, "=COUNTIF($H$2:$H$101,\"OK (TP)\")"},
        {9, 17, "=Q4/($L$4+$L$5)"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(s.Formula(c.row, c.column), c.formula) << c.row << "," << c.column;
    EXPECT_EQ(s.GetValue(7, 11).text, "Records:");
    EXPECT_EQ(s.GetValue(8, 13).number, 5.0);
    EXPECT_EQ(s.GetValue(10, 11).text, "Training Data Constants:");
    EXPECT_EQ(s.GetValue(11, 11).text, "Model Average:");
    EXPECT_EQ(s.GetValue(2, 16).text, "Confusion Matrix");
    EXPECT_EQ(s.GetValue(7, 16).text, "Confusion Matrix (in percentages)");
    EXPECT_EQ(s.StyleAt(1, 5).fontColor, colors::kTargetFont);
    EXPECT_EQ(s.StyleAt(101, 6).fontColor, colors::kModelFont);
    EXPECT_EQ(s.StyleAt(5, 13).numberFormat, "0.00%");

    // The values: the counts as the records give them.
    double tp = 0, tn = 0, fp = 0, fn = 0;
    // Recounts the four outcomes straight from the records with the same >= as the sheet's
    // formula, so an output of exactly 5.0 counts as class 1.
    for (std::size_t k = 0; k < d.training.rows; ++k) {
        const int predicted = d.training.outputs[k] >= d.threshold ? 1 : 0;
        const int actual = static_cast<int>(d.training.target[k]);
        (predicted == actual ? (predicted ? tp : tn) : (predicted ? fp : fn)) += 1;
    }
    EXPECT_EQ(s.GetValue(2, 6).number, d.training.outputs[0]);
    // Matrix rows are the actual class and columns the predicted one, 1 before 0: Q4 and R4 hold
    // true positives and false negatives, Q5 and R5 false positives and true negatives.
    EXPECT_EQ(s.GetValue(4, 17).number, tp);
    EXPECT_EQ(s.GetValue(5, 17).number, fp);
    EXPECT_EQ(s.GetValue(4, 18).number, fn);
    EXPECT_EQ(s.GetValue(5, 18).number, tn);
    EXPECT_EQ(s.GetValue(7, 13).number, 100.0);
    EXPECT_DOUBLE_EQ(s.GetValue(4, 13).number, (tp + tn) / 100.0);
    // The percentages are shares of the whole sheet, not of one class: 40 true positives in 100
    // records would give 0.40.
    EXPECT_DOUBLE_EQ(s.GetValue(9, 17).number, tp / 100.0);

    // The summary links the statistics of both sheets.
    const excel::Worksheet& summary = *book.Sheet(4);
    EXPECT_EQ(summary.GetValue(4, 5).text, "Model 12");
    EXPECT_EQ(summary.GetValue(5, 5).text, "/runs/cancer.gep");
    EXPECT_EQ(summary.Formula(11, 5), "='Training'!L4");
    EXPECT_EQ(summary.Formula(11, 6), "='Training'!M4");
    EXPECT_EQ(summary.Formula(17, 5), "='Training'!Q4");
    EXPECT_EQ(summary.Formula(22, 5), "='Training'!Q9");
    // The link to the testing sheet's L4 stands five columns to the right of its training
    // counterpart, in J instead of E.
    EXPECT_EQ(summary.Formula(11, 10), "='Testing'!L4");
    // This value passes through two formulas, the summary's link and the COUNTIF behind it, so
    // both must have been calculated.
    EXPECT_EQ(summary.GetValue(17, 5).number, tp);

    // The scoring example: the first two records, the model-average fallback.
    const excel::Worksheet& scoring = *book.Sheet(3);
    // Scoring records have no target column, so the model output moves from F to E and the class
    // from G to F. The constants are in column K here, the fallback in row 3 and the threshold in
    // row 5.
    EXPECT_EQ(scoring.Formula(2, 5), "=IF(NOT(ISNUMBER(gepModel(A2:D2))),$K$3,gepModel(A2:D2))");
    EXPECT_EQ(scoring.Formula(3, 6), "=IF(E3>=$K$5,1,0)");
    EXPECT_EQ(scoring.GetValue(5, 9).text, "Rounding Threshold:");
    EXPECT_EQ(scoring.GetValue(3, 5).number, d.training.outputs[1]);
}

// Without embedding the sheet leaves out the inputs: the target is in A, the model's output as a
// plain number in B and the class in C. The blocks beside them move four columns to the left, one
// for each input left out, so the matrix title goes from P to L.
TEST(SingleModelWorkbook, ValuesColumnWithoutEmbedding)
{
    DeploymentData d = Classification(outputtype::kProbability, false);
    d.dataSets = deploy::datasets::kTraining;
    excel::Workbook book;
    Build(book, d);
    EXPECT_TRUE(book.Modules().empty());
    EXPECT_EQ(book.Sheet(2)->Name(), "Summary");
    const excel::Worksheet& s = *book.Sheet(1);
    EXPECT_EQ(s.GetValue(1, 1).text, "y");
    EXPECT_EQ(s.GetValue(1, 2).text, "gepModel");
    const double x = d.training.outputs[0], a = d.trainAverage, t = d.threshold;
    // The probability is a logistic curve over the distance from the threshold, as the average a
    // cancels out. An output of 5.0 gives 1 / (1 + exp(0)) = 0.5, which is why the class formula
    // below compares with 0.5 and not with 5.
    EXPECT_DOUBLE_EQ(s.GetValue(2, 2).number, 1.0 / (1.0 + std::exp(-((x - a) - (t - a)))));
    EXPECT_EQ(s.Formula(2, 3), "=IF(B2>=0.5,1,0)");
    EXPECT_EQ(s.Formula(7, 8), "=COUNT(B2:B101)");
    EXPECT_EQ(s.GetValue(9, 7).text, "Training Data Constants:");
    EXPECT_EQ(s.GetValue(10, 7).text, "Prior Probability[1]:");
    EXPECT_EQ(s.GetValue(2, 12).text, "Confusion Matrix");
}

TEST(SingleModelWorkbook, RegressionBlockAndUndefinedOutputsFallBack)
{
    DeploymentData d = Classification(outputtype::kRaw, false, 50);
    d.category = categories::kFunctionFinding;
    d.dataSets = deploy::datasets::kTraining;
    // The regression sheet falls back on this target average, where the raw classification sheet
    // used the model average.
    d.targetAverage = 0.66;
    excel::Workbook book;
    Build(book, d);
    const excel::Worksheet& s = *book.Sheet(1);
    EXPECT_EQ(s.Formula(4, 7), "=CORREL(A2:A51,B2:B51)");
    // The square is taken from the correlation cell above it, not worked out again from the
    // columns.
    EXPECT_EQ(s.Formula(5, 7), "=$G$4*$G$4");
    EXPECT_EQ(s.GetValue(8, 4).text, "Training Data Constants:");
    EXPECT_EQ(book.Sheet(2)->Formula(8, 7), "='Training'!G4");
    EXPECT_EQ(book.Sheet(2)->GetValue(14, 4).text, "gepModel:");

    // Embedded, one record undefined: its cell shows the target average.
    d.embed = true;
    // Record 3 is on row 5. The ISNUMBER test in its formula replaces the undefined output with
    // the 0.66 from K9, while record 4 on row 6 keeps its own output.
    d.training.outputs[3] = std::nan("");
    // With no function to call, the values of gepModel have to come from the stored outputs, the
    // undefined one included.
    d.evaluate = nullptr;
    excel::Workbook embedded;
    Build(embedded, d);
    const excel::Worksheet& e = *embedded.Sheet(1);
    EXPECT_EQ(e.Formula(2, 6), "=IF(NOT(ISNUMBER(gepModel(A2:D2))),$K$9,gepModel(A2:D2))");
    EXPECT_EQ(e.GetValue(9, 11).number, 0.66);
    EXPECT_EQ(e.GetValue(5, 6).number, 0.66);
    EXPECT_EQ(e.GetValue(6, 6).number, d.training.outputs[4]);
}

// For logic synthesis the model's cell is the bare call without the ISNUMBER guard, and there is
// no class column: Match follows the output directly, in F.
TEST(SingleModelWorkbook, LogicSynthesisHasNoFallbackAndNoConstants)
{
    DeploymentData d = Classification(outputtype::kRaw, true, 20, 3);
    d.category = categories::kLogicSynthesis;
    // Turns the raw outputs into logic values; an output of exactly 5 becomes 0.
    for (auto& v : d.training.outputs)
        v = v > 5 ? 1.0 : 0.0;
    excel::Workbook book;
    Build(book, d);
    const excel::Worksheet& s = *book.Sheet(1);
    EXPECT_EQ(s.Formula(2, 5), "=gepModel(A2:C2)");
    EXPECT_EQ(s.GetValue(1, 6).text, "Match");
    EXPECT_EQ(s.Formula(7, 10), "=COUNT(D2:D21)");   // the target column counted
    EXPECT_EQ(s.Kind(9, 9), excel::CellKind::Empty); // no constants block
    EXPECT_EQ(book.Sheet(3)->Formula(2, 4), "=gepModel(A2:C2)");
}

// The data sheets share the records' numbers: a workbook reads its
// numbers after the records that filled it are gone (40,000 rows: freed
// columns go back to the system), and a change to the records after the
// build leaves the sheets as they were built. Records made by hand hold a
// column each; records read from a run hold one block.
TEST(SingleModelWorkbook, SheetsKeepTheirNumbersAfterTheRecordsAreGone)
{
    constexpr std::size_t kRows = 40000;
    for (const bool embed : {true, false})
        for (const bool block : {false, true}) {
            SCOPED_TRACE(std::string(embed ? "embedded" : "values") + (block ? ", one block" : ", by column"));
            excel::Workbook book;
            // Copies of the expected numbers, taken before the build, because the records are
            // changed and destroyed before anything is compared.
            std::vector<std::vector<double>> inputs;
            std::vector<double> target;
            {
                // The records live in this inner scope only, so they are gone before the first
                // cell is read.
                auto d = std::make_unique<DeploymentData>(Classification(outputtype::kRaw, embed, kRows, 3));
                for (std::size_t i = 0; i < 3; ++i) {
                    const auto column = d->training.Input(i);
                    inputs.emplace_back(column.begin(), column.end());
                }
                target = d->training.target.Values();
                if (block) {
                    std::vector<double> all;
                    // The block holds column after column: value k of input i is at i * kRows + k,
                    // so index 40000 is the first value of the second input.
                    for (const auto& column : inputs)
                        all.insert(all.end(), column.begin(), column.end());
                    // The separate columns are emptied, which leaves the block as the only source
                    // of the inputs.
                    d->training.inputs.clear();
                    d->training.inputBlock = std::move(all);
                    d->training.blockColumns = 3;
                }
                Build(book, *d);
                // Neither change may reach the sheet: row 2 keeps the 0 of record 0, and the added
                // target must not turn up as a number on row 40002.
                d->training.target[0] = 1234.0;
                d->training.target.push_back(5.0);
                if (block)
                    d->training.inputBlock[kRows] = -1.0; // row 1 of the second input
                else
                    d->training.inputs[1][0] = -1.0;
            }
            const excel::Worksheet& sheet = *book.SheetByName(kTrainingSheet);
            const int targetColumn = embed ? 4 : 1;
            // Looks at 41 records, from 0 to 39880 in steps of 997. The step misses record 39999,
            // so the last row is checked separately below.
            for (std::size_t k = 0; k < kRows; k += 997) {
                const int row = static_cast<int>(k) + 2;
                EXPECT_EQ(sheet.GetValue(row, targetColumn).number, target[k]) << "row " << row;
                for (int i = 0; embed && i < 3; ++i)
                    EXPECT_EQ(sheet.GetValue(row, i + 1).number, inputs[std::size_t(i)][k]) << "row " << row;
            }
            EXPECT_EQ(sheet.GetValue(2, targetColumn).number, target[0]);
            if (embed) {
                EXPECT_EQ(sheet.GetValue(2, 2).number, inputs[1][0]);
            }
            EXPECT_EQ(sheet.GetValue(static_cast<int>(kRows) + 1, targetColumn).number, target.back());
            excel::Cell cell;
            // Below the last record either a missing cell or one without a number is accepted.
            EXPECT_FALSE(sheet.CellAt(static_cast<int>(kRows) + 2, targetColumn, cell) &&
                         cell.kind == excel::CellKind::Number);
        }
}

// goOn agrees once and refuses from the second question on, so the build gets under way before it
// is stopped. It must then return false and have added neither the module nor the summary.
TEST(SingleModelWorkbook, StoppedBuildIsReportedAndNotFinished)
{
    const DeploymentData d = Classification(outputtype::kRaw, true, 10000);
    excel::Workbook book;
    int asked = 0;
    BuildProgress progress;
    progress.goOn = [&asked] { return ++asked < 2; };
    EXPECT_FALSE(BuildModelWorkbook(d, book, progress));
    EXPECT_TRUE(book.Modules().empty());
    EXPECT_EQ(book.SheetByName("Summary"), nullptr);
}

// Each record is a window of three values that predicts the next one. The records fill rows 2 to
// 31, and the three forecasts follow on rows 32 to 34, where the inputs are taken from the row
// above.
TEST(TimeSeriesWorkbook, ForecastsFeedTheModelsOwnOutputsBack)
{
    DeploymentData d;
    d.category = categories::kTimeSeries;
    d.embed = true;
    d.dataSets = deploy::datasets::kTraining;
    d.headers = {"t1", "t2", "t3", "next"};
    // A series 1, 2, 3, ...; the model predicts the mean of its window + 1.
    const std::size_t n = 30;
    d.training.sheetName = kTrainingSheet;
    d.training.rows = n;
    d.training.inputs.assign(3, std::vector<double>(n));
    // For the window 1, 2, 3 the mean is 2 and the result 4, the next number of the series. So
    // each stored output equals its target, and the forecasts go on with 34, 35 and 36.
    d.evaluate = [](const std::vector<double>& x) { return (x[0] + x[1] + x[2]) / 3.0 + 2.0; };
    for (std::size_t k = 0; k < n; ++k) {
        for (int i = 0; i < 3; ++i)
            d.training.inputs[static_cast<std::size_t>(i)][k] =
                static_cast<double>(k + static_cast<std::size_t>(i) + 1);
        d.training.target.push_back(static_cast<double>(k + 4));
        d.training.outputs.push_back(
            d.evaluate({d.training.inputs[0][k], d.training.inputs[1][k], d.training.inputs[2][k]}));
    }
    d.forecasts = 3;
    d.tsTesting = true;
    d.heldBack = {34, 35, 36};
    excel::Workbook book;
    Build(book, d);
    const excel::Worksheet& s = *book.Sheet(1);
    EXPECT_EQ(s.Name(), "Predictions");
    // The fallback here is the average of the record's own window instead of a cell with a
    // constant.
    EXPECT_EQ(s.Formula(2, 5), "=IF(NOT(ISNUMBER(gepModel(A2:C2))),AVERAGE(A2:C2),gepModel(A2:C2))");
    // First forecast row 32: the newest input is the last record's model output.
    EXPECT_EQ(s.Formula(32, 3), "=E31");
    EXPECT_EQ(s.Formula(32, 1), "=B31");
    EXPECT_EQ(s.Formula(33, 3), "=E32");
    double window[3] = {29, 30, 33}; // row 31 holds 30, 31, 32 -> output 33
    // Stops the test if the last record is wrong, since the forecasts below build on its output.
    ASSERT_DOUBLE_EQ(s.GetValue(31, 5).number, 33.0);
    // Row 32 takes over 31 and 32 from row 31 and adds that row's output 33, which gives 32 + 2 =
    // 34.
    window[0] = 31;
    window[1] = 32;
    window[2] = 33;
    for (int r = 32; r <= 34; ++r) {
        const double expected = (window[0] + window[1] + window[2]) / 3.0 + 2.0;
        EXPECT_DOUBLE_EQ(s.GetValue(r, 5).number, expected) << r;
        // Drops the oldest value and appends the forecast, as the sheet's links do from row to
        // row; row 33 then works on 32, 33, 34 and gives 35.
        window[0] = window[1];
        window[1] = window[2];
        window[2] = expected;
    }
    EXPECT_EQ(s.GetValue(32, 4).number, 34.0);
    EXPECT_TRUE(s.StyleAt(33, 5).bold);
    // The testing figure covers the forecast rows only, and the training figure one row above it
    // covers rows 2 to 31 only.
    EXPECT_EQ(s.Formula(11, 10), "=CORREL(D32:D34,E32:E34)");
    EXPECT_EQ(s.Formula(10, 10), "=CORREL($D$2:$D$31,$E$2:$E$31)");
    EXPECT_EQ(s.Formula(18, 9), "=D32");
    EXPECT_EQ(book.SheetByName("Summary"), nullptr);
    ASSERT_EQ(book.Modules().size(), 1u);
}

// With no forecasts a testing range would run from row 12 back to row 11, so that line has to be
// left out. One input puts the target in B and the output in C, and the statistics stand in H
// instead of the J used with three inputs.
TEST(TimeSeriesWorkbook, TestingModeWithoutForecastsWritesNoReversedRange)
{
    DeploymentData d;
    d.category = categories::kTimeSeries;
    d.headers = {"t1", "next"};
    d.training = Records(kTrainingSheet, 10, 1, 3);
    d.tsTesting = true;
    d.forecasts = 0;
    excel::Workbook book;
    Build(book, d);
    const excel::Worksheet& s = *book.Sheet(1);
    EXPECT_EQ(s.Formula(10, 8), "=CORREL($B$2:$B$11,$C$2:$C$11)");
    EXPECT_EQ(s.Kind(11, 6), excel::CellKind::Empty); // no "Testing" row
    EXPECT_EQ(s.Kind(11, 8), excel::CellKind::Empty);
    EXPECT_EQ(s.Kind(12, 1), excel::CellKind::Empty); // no forecast rows
    EXPECT_EQ(s.MaxRow(), 17);                        // the list's header row is the last
}

// The messages are compared as one list, so their order, number and leading blanks matter.
// Variables are reported in blocks of 241: 250 inputs give 1 to 241 and 242 to 250, while exactly
// 241 give one block and no empty second one. Without embedding no variables are reported and the
// closing message is another.
TEST(SingleModelWorkbook, ProgressFormTellsEachSheetAndBlockOfVariables)
{
    struct Case {
        bool embed;
        int inputs;
        int dataSets;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {true, 250, deploy::datasets::kBoth,
         {" Training records deployed.", " Training records deployed (variables 1 to 241).",
          " Training records deployed (variables 242 to 250).", " Training records deployed (Target).",
          " Validation records deployed.", " Testing records deployed (variables 1 to 241).",
          " Testing records deployed (variables 242 to 250).", " Testing records deployed (Target).",
          "Adding the model code..."}},
        {true, 241, deploy::datasets::kValidation,
         {" Validation records deployed.", " Testing records deployed (variables 1 to 241).",
          " Testing records deployed (Target).", "Adding the model code..."}},
        {false, 3, deploy::datasets::kTraining,
         {" Training records deployed.", " Training records deployed (Target).", " records added to Excel"}},
    };
    for (const Case& c : cases) {
        DeploymentData d = Classification(outputtype::kRaw, c.embed, 20, c.inputs);
        d.dataSets = c.dataSets;
        std::vector<std::string> said;
        BuildProgress progress;
        progress.message = [&said](const std::string& text) { said.push_back(text); };
        excel::Workbook book;
        // Called directly and not through Build, because the messages come from the building and
        // no formula needs a value here.
        EXPECT_TRUE(BuildModelWorkbook(d, book, progress));
        EXPECT_EQ(said, c.messages) << "inputs " << c.inputs << ", embedded " << c.embed;
    }
}
