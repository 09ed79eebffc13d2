// The sheets of an ensemble deployment on small hand-made data: the layout
// choice per category and output type, the renaming of each model's module,
// the combined outputs, correlations, confusion counts and accuracies against
// a direct computation, the scoring example's five variants and the summary.
#include "library/deploy/EnsembleBuilder.h"

#include "interfaces/ProblemCategory.h"
#include "library/deploy/DeploymentHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace deploy;
using deploy::DeploymentHelper::ColumnLetters;

namespace {

// Raw reads x[0] to x[2] and Make names three input headers, so this width can't change alone. The
// literal columns in the tests follow from it too: in an embedded workbook the inputs fill A to C
// and the first model stands in E.
constexpr int kInputs = 3;

// Model k's raw output: different linear mixes of the inputs.
double Raw(long k, const std::vector<double>& x) { return x[0] * (0.5 + 0.25 * k) - x[1] + 0.1 * k * x[2]; }

// Builds a repeatable record set from a seed, so a failing cell can be reproduced exactly. The
// inputs come from a small congruential generator and the target is derived from the first two
// inputs by a rule that suits the category. That keeps the models related to the target without
// matching it everywhere, and correlations and accuracies take distinct values.
RecordSet Records(const char* name, std::size_t rows, unsigned seed, long category)
{
    RecordSet r;
    r.sheetName = name;
    r.rows = rows;
    r.inputs.assign(kInputs, std::vector<double>(rows));
    std::uint32_t x = seed;
    for (std::size_t k = 0; k < rows; ++k) {
        for (int i = 0; i < kInputs; ++i) {
            // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on
            // every platform. Seed 5 gives 1022226848 first: v becomes 8.48, and a logic input
            // would be 0, from bit 9.
            x = x * 1664525u + 1013904223u;
            const double v = static_cast<double>(x % 1000) / 100.0;
            // The lowest bit of a generator with a power-of-two modulus merely alternates, so a
            // logic input takes bit 9, whose pattern is much longer.
            r.inputs[static_cast<std::size_t>(i)][k] =
                category == categories::kLogicSynthesis ? static_cast<double>((x >> 9) % 2) : v;
        }
        // The regression target adds 0, 0.3, 0.6, 0.9 or 1.2 to a - b, which keeps it from being a
        // plain linear mix of the inputs. The logic target is "a and not b", the same rule as the
        // second logic model, so that model is right on every record. Other categories get class 1
        // where a exceeds b.
        const double a = r.inputs[0][k], b = r.inputs[1][k];
        if (category == categories::kFunctionFinding)
            r.target.push_back(a - b + 0.3 * static_cast<double>(k % 5));
        else if (category == categories::kLogicSynthesis)
            r.target.push_back(a == 1.0 && b == 0.0 ? 1.0 : 0.0);
        else
            r.target.push_back(a > b ? 1.0 : 0.0);
    }
    return r;
}

// Model numbers are neither consecutive nor sorted, so a cell or module that used a model's
// position instead of its number would show up. The array also limits Make to four models.
const long kNumbers[] = {7, 12, 3, 20};

// Fills an ensemble as if it had been read from a run. Each model carries its outputs twice, as
// stored vectors for both record sets and as an evaluate function, and the two must agree: the
// tests compare cells with the stored outputs as well as with fresh evaluations.
EnsembleData Make(long category, int outputType, bool embed, int dataSets, int models = 3)
{
    EnsembleData e;
    DeploymentData& d = e.base;
    d.category = category;
    d.outputType = outputType;
    d.embed = embed;
    d.dataSets = dataSets;
    d.headers = {"x0", "x1", "x2", "y"};
    // The two sets differ in seed and in size, 40 against 17 records, so a sheet filled from the
    // wrong set fails on its values or its row count.
    d.training = Records(kTrainingSheet, 40, 5, category);
    d.testing = Records(kTestingSheet, 17, 9, category);
    d.runPath = "/runs/sample.gep";
    // These constants are set by hand, not computed from the records. They differ from one
    // another, so a test can tell which of them a fallback cell holds.
    d.targetAverage = 0.25;
    d.majorityClass = 1;
    d.priorProbability = 0.4;
    for (int i = 0; i < models; ++i) {
        EnsembleModel m;
        m.index = kNumbers[i];
        // The parameters grow with i so that no two models share a transformation. The first model
        // has threshold 0, slope 1 and intercept 0. The deviation starts at 2 and so is never
        // zero, which matters because Expected divides by it.
        m.threshold = 0.5 * i;
        m.slope = 1.0 + 0.5 * i;
        m.intercept = -0.25 * i;
        m.trainAverage = 0.3 * i;
        m.trainStdev = 2.0 + i;
        // Raw counts models from 1. For k = 1, 2 and 3 it weighs x0 with 0.75, 1.0 and 1.25, and
        // x2 with 0.1, 0.2 and 0.3.
        const long k = i + 1;
        // Capturing by reference is enough here, since the lambda is called only within this pass
        // of the loop.
        auto outputs = [&](const RecordSet& r) {
            std::vector<double> out;
            for (std::size_t row = 0; row < r.rows; ++row) {
                const std::vector<double> x{r.inputs[0][row], r.inputs[1][row], r.inputs[2][row]};
                double v = Raw(k, x);
                // The logic models return x0, "x0 and not x1" and x1. Their results must be
                // exactly 0 or 1, because the vote counts and Confusion compare with 1.0.
                if (category == categories::kLogicSynthesis)
                    v = k == 1 ? x[0] : (k == 2 ? (x[0] == 1.0 && x[1] == 0.0 ? 1.0 : 0.0) : x[1]);
                out.push_back(v);
            }
            return out;
        };
        m.trainingOutputs = outputs(d.training);
        m.testingOutputs = outputs(d.testing);
        // Captures by value, unlike the lambda above: this function is moved into the returned
        // data and is called long after k has gone. Its logic branch has to repeat the rule used
        // for the stored outputs.
        m.evaluate = [k, category](const std::vector<double>& x) {
            if (category == categories::kLogicSynthesis)
                return k == 1 ? x[0] : (k == 2 ? (x[0] == 1.0 && x[1] == 0.0 ? 1.0 : 0.0) : x[1]);
            return Raw(k, x);
        };
        // The function already bears the model's number, as after renaming. Its body is empty
        // because the values of gepModel7 and the others come from evaluate when the workbook is
        // calculated here.
        m.code = "Function gepModel" + std::to_string(m.index) + "(ByRef r As Range) As Double\r\nEnd Function\r\n";
        e.models.push_back(std::move(m));
    }
    return e;
}

// Builds the workbook and calculates it, so that the tests can read values as well as formulas.
// The book is passed in by reference because ASSERT_TRUE can only be used in a function that
// returns void.
void Build(excel::Workbook& book, const EnsembleData& e)
{
    ASSERT_TRUE(BuildEnsembleWorkbook(e, book, {}));
    excel::FormulaEvaluator evaluator(book);
    // Must come before CalculateAll: in an embedded workbook the model cells call gepModel7 and
    // the like, which exist for the evaluator only once they are installed.
    InstallEnsembleFunctions(e, evaluator);
    evaluator.CalculateAll();
}

// What the workbook's cell of model `i` holds for a record, computed here
// from the raw output by the output type's plain definition.
double Expected(const EnsembleData& e, int i, double raw)
{
    const EnsembleModel& m = e.models[static_cast<std::size_t>(i)];
    const DeploymentData& d = e.base;
    // Regression and logic cells show the raw output whatever outputType says, so this test has to
    // come before those on the output type.
    if (d.category == categories::kFunctionFinding || d.category == categories::kLogicSynthesis)
        return raw;
    // The threshold itself belongs to class 1: the second model, with threshold 0.5, turns a raw
    // output of 0.5 into 1.
    if (d.outputType == outputtype::kMostLikelyClass)
        return raw >= m.threshold ? 1.0 : 0.0;
    // Probability[1]: classification standardises the output around the
    // threshold, logistic regression takes the fitted line.
    if (d.outputType == outputtype::kProbability && d.category == categories::kClassification)
        return 1.0 / (1.0 + std::exp(-((raw - m.trainAverage) / m.trainStdev - (m.threshold - m.trainAverage) / m.trainStdev)));
    // Classification has already returned, so the fitted line applies here. For the second model,
    // slope 1.5 and intercept -0.25 turn a raw output of 0.5 into 0.5, and the probability is 1 /
    // (1 + exp(-0.5)), about 0.6225.
    if (d.outputType == outputtype::kProbability)
        return 1.0 / (1.0 + std::exp(-(m.slope * raw + m.intercept)));
    return raw;
}

// The start value 0.0 makes the sum a double; an integer 0 would cut the fraction at each step.
// The vector must not be empty.
double Mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }

// Takes its argument by value because it sorts: callers pass rows whose order still stands for the
// models. The vector must hold at least one value.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // Three values give the middle one, v[1]; four give the mean of v[1] and v[2].
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Pearson's correlation. The sums are not divided by the count, as that factor cancels in the
// quotient. Both vectors must have the same length, and neither may be constant: a zero sum of
// squares makes the result NaN, which Near rejects.
double Correl(const std::vector<double>& x, const std::vector<double>& y)
{
    const double mx = Mean(x), my = Mean(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// Reads a cell that must hold a number. It returns a value, so it can only use EXPECT_TRUE: a cell
// with text fails the test with its sheet and address, such as "Training E2", and the comparison
// in the caller still runs.
double Num(const excel::Worksheet& s, int row, int column)
{
    const excel::Value v = s.GetValue(row, column);
    EXPECT_TRUE(v.IsNumber()) << s.Name() << " " << ColumnLetters(column) << row << ": " << v.Display();
    return v.number;
}

// The per-record values of every model on a record set.
std::vector<std::vector<double>> Values(const EnsembleData& e, const RecordSet& r, bool testing)
{
    std::vector<std::vector<double>> values(e.models.size());
    for (std::size_t i = 0; i < e.models.size(); ++i) {
        // The record set supplies only the row count here, so the testing flag has to match it.
        // The result is indexed by model first and by record second.
        const auto& raw = testing ? e.models[i].testingOutputs : e.models[i].trainingOutputs;
        for (std::size_t k = 0; k < r.rows; ++k)
            values[i].push_back(Expected(e, static_cast<int>(i), raw[k]));
    }
    return values;
}

// The counts are doubles so that dividing them by an int number of rows keeps the fraction.
struct Counts {
    double tp = 0, fp = 0, fn = 0, tn = 0;
};

// Compares with exactly 1.0, so callers turn probabilities into classes first. The loop follows
// the target's length, and predicted must be at least as long.
Counts Confusion(const std::vector<double>& predicted, const std::vector<double>& target)
{
    Counts c;
    for (std::size_t k = 0; k < target.size(); ++k) {
        // The conditional chain below yields the counter itself, so the addition changes just that
        // one: both true is tp, only the prediction fp, only the target fn, neither tn.
        const bool p = predicted[k] == 1.0, t = target[k] == 1.0;
        (p && t ? c.tp : p ? c.fp : t ? c.fn : c.tn) += 1;
    }
    return c;
}

// The tolerance is absolute for expected values up to 1 and relative above: for b = 40 it is 4e-8.
// The expected value goes second because it sets the scale. A NaN on either side makes the
// comparison false, so it can't pass unnoticed.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

} // namespace

// Checks the three choices that the rest of the workbook hangs on, as a table: the layout, the
// column where its statistics start, and the form of the model formulas.
TEST(EnsembleLayout, ChosenByCategoryAndOutputType)
{
    struct Case {
        long category;
        int output;
        EnsembleLayout layout;
        int statisticsOffset; // S − L
        ensemble::FormulaForm form;
    };
    using ensemble::FormulaForm;
    // Regression and time series ignore the output type, and logic synthesis always votes. An
    // output type outside the known ones gives no layout for classification, but still a formula
    // form.
    const Case cases[] = {
        {categories::kFunctionFinding, outputtype::kRaw, EnsembleLayout::Regression, 6, FormulaForm::ConstantFallback},
        {categories::kFunctionFinding, outputtype::kMostLikelyClass, EnsembleLayout::Regression, 6,
         FormulaForm::ConstantFallback},
        {categories::kTimeSeries, outputtype::kRaw, EnsembleLayout::Regression, 6, FormulaForm::ConstantFallback},
        {categories::kClassification, outputtype::kRaw, EnsembleLayout::RawOutput, 6, FormulaForm::ErrorFallback},
        {categories::kClassification, outputtype::kProbability, EnsembleLayout::Probability, 10,
         FormulaForm::ConstantFallback},
        {categories::kClassification, outputtype::kMostLikelyClass, EnsembleLayout::MajorityVote, 7,
         FormulaForm::ConstantFallback},
        {categories::kLogisticRegression, outputtype::kRaw, EnsembleLayout::RawOutput, 6, FormulaForm::ErrorFallback},
        {categories::kLogisticRegression, outputtype::kProbability, EnsembleLayout::Probability, 10,
         FormulaForm::ConstantFallback},
        {categories::kLogisticRegression, outputtype::kMostLikelyClass, EnsembleLayout::MajorityVote, 7,
         FormulaForm::ConstantFallback},
        {categories::kLogicSynthesis, outputtype::kRaw, EnsembleLayout::MajorityVote, 7, FormulaForm::Plain},
        {categories::kLogicSynthesis, outputtype::kProbability, EnsembleLayout::MajorityVote, 7, FormulaForm::Plain},
        {categories::kClassification, 5, EnsembleLayout::None, -1, FormulaForm::ConstantFallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.output));
        EXPECT_EQ(ensemble::ChooseLayout(c.category, c.output), c.layout);
        // The offset -1 marks the row without a layout, for which no statistics column is asked.
        // Column 10 stands for any last model column: Probability, for example, must answer 20.
        if (c.statisticsOffset > 0) {
            EXPECT_EQ(ensemble::StatisticsColumn(c.layout, 10), 10 + c.statisticsOffset);
        }
        EXPECT_EQ(ensemble::ChooseForm(c.category, c.output), c.form);
    }
}

// Ties two pieces of code together that have to agree on an address: the one writing the model
// formulas and the one placing the constants.
TEST(EnsembleLayout, FallbackCellIsTheConstantTheStatisticsWrite)
{
    // The model formulas point at the constant block's value cell; it must be
    // the cell the statistics really fill, with the training constant.
    struct Case {
        long category;
        int output;
        double constant;
    };
    // Regression falls back to the target average, a probability to the prior probability and a
    // class to the majority class; the values are those set in Make.
    const Case cases[] = {{categories::kFunctionFinding, outputtype::kRaw, 0.25},
                          {categories::kClassification, outputtype::kProbability, 0.4},
                          {categories::kClassification, outputtype::kMostLikelyClass, 1.0},
                          {categories::kLogisticRegression, outputtype::kMostLikelyClass, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.output));
        const EnsembleData e = Make(c.category, c.output, true, deploy::datasets::kBoth);
        excel::Workbook book;
        Build(book, e);
        const std::string ref = ensemble::FallbackReference(e);
        int row = 0, column = 0;
        // Turns the reference back into row and column by trying the one cell of each layout. With
        // the last model in column 7 these are $S$14 for regression, $X$17 for probabilities and
        // $U$17 for the majority vote.
        for (const auto& [r, col] : {std::pair{14, 4 + 3 + 12}, std::pair{17, 4 + 3 + 17}, std::pair{17, 4 + 3 + 14}})
            if (ref == "$" + ColumnLetters(col) + "$" + std::to_string(r))
                row = r, column = col;
        // Row 0 means that none of the three cells matched. Stopping here keeps the reads below
        // away from an address that doesn't exist.
        ASSERT_GT(row, 0) << ref;
        // Both sheets must show the training constant, since the same formula with the same
        // address is used on the testing sheet.
        for (int s = 1; s <= 2; ++s)
            EXPECT_DOUBLE_EQ(Num(*book.Sheet(s), row, column), c.constant) << ref;
        // The fallback address is absolute while the input range follows the row, so a formula
        // copied down still finds the constant.
        EXPECT_EQ(book.Sheet(1)->Formula(2, 5), "=IF(NOT(ISNUMBER(gepModel7(A2:C2)))," + ref + ",gepModel7(A2:C2))");
    }
    // Raw output has no sensible substitute value, so its formula answers with the text ERROR.
    // Model position 1 becomes number 12, and row 9 becomes A9:C9.
    const EnsembleData raw = Make(categories::kClassification, outputtype::kRaw, true, deploy::datasets::kTraining);
    EXPECT_EQ(ensemble::ModelColumnFormula(raw, 1, 9),
              "=IF(NOT(ISNUMBER(gepModel12(A9:C9))),\"ERROR\",gepModel12(A9:C9))");
    // The logic formula calls the function directly, without a test or a fallback.
    const EnsembleData logic = Make(categories::kLogicSynthesis, outputtype::kRaw, true, deploy::datasets::kTraining);
    EXPECT_EQ(ensemble::ModelColumnFormula(logic, 2, 3), "=gepModel3(A3:C3)");
}

// Modules of several models share one workbook, so their helper functions need distinct names too.
// That is why a prefix match counts here, whereas PrepareModelCode renames only the exact name.
TEST(EnsembleModules, EveryIdentifierStartingWithTheNameIsRenamed)
{
    struct Case {
        std::string code, p;
        long m;
        std::string expected;
    };
    // The number goes right behind the given name, not at the end of the identifier:
    // gepModelOutput becomes gepModel7Output. The given name may include a label, and then the
    // number follows the label.
    const Case cases[] = {
        {"Function gepModel(ByRef r As Range) As Double\r\n  gepModel = gepModelOutput(r)\r\nEnd Function", "gepModel",
         7, "Function gepModel7(ByRef r As Range) As Double\r\n  gepModel7 = gepModel7Output(r)\r\nEnd Function"},
        // Names that merely contain it, text literals and comments stay.
        {"x = mygepModel + 1 ' gepModel here\r\ns = \"gepModel\"\r\ngepModel = x", "gepModel", 12,
         "x = mygepModel + 1 ' gepModel here\r\ns = \"gepModel\"\r\ngepModel12 = x"},
        // The labelled name.
        {"Function gepModelPrice(ByRef r As Range) As Long\r\ngepModelPrice = IIf(blTemp, 1, 0)", "gepModelPrice", 3,
         "Function gepModelPrice3(ByRef r As Range) As Long\r\ngepModelPrice3 = IIf(blTemp, 1, 0)"},
        {"", "gepModel", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ensemble::RenameModelCode(c.code, c.p, c.m), c.expected);
}

TEST(EnsembleModules, LogicSynthesisModulesReturnLongAfterRenaming)
{
    // The single-model preparation makes the function return 1 or 0; the
    // ensemble's renaming keeps that, whatever the number.
    const std::string generated = "Function gepModel(ByRef r As Range) As Boolean\r\n"
                                  "    Dim blTemp As Boolean\r\n"
                                  "    gepModel = blTemp\r\n"
                                  "End Function\r\n";
    // The order matters: the preparation looks for the plain function name, so it has to run
    // before the number is added.
    const std::string prepared = DeploymentHelper::PrepareModelCode(generated, "gepModel", true);
    const std::string module = ensemble::RenameModelCode(prepared, "gepModel", 9);
    EXPECT_NE(module.find("Function gepModel9(ByRef r As Range) As Long"), std::string::npos) << module;
    EXPECT_NE(module.find("gepModel9 = IIf(blTemp, 1, 0)"), std::string::npos) << module;
    // This text can only match a Boolean header directly followed by the Dim line. The local
    // variable stays Boolean, so searching for "As Boolean" alone would fail on correct code.
    EXPECT_EQ(module.find("As Boolean\r\n    Dim"), std::string::npos) << module;
}

// Checks which sheets appear and in what order, that modules exist only with embedded code, and
// that the first sheet's model columns carry the right numbers.
TEST(EnsembleWorkbook, SheetsModulesAndModelColumns)
{
    struct Case {
        bool embed;
        int dataSets;
        std::vector<std::string> names;
    };
    // Without embedded code there is no scoring example, as nothing in the workbook could compute
    // it. In those workbooks one sheet keeps the name Sheet3 and stands last.
    const Case cases[] = {
        {true, deploy::datasets::kBoth, {"Training", "Testing", "Scoring Example", "Summary"}},
        {true, deploy::datasets::kTraining, {"Training", "Scoring Example", "Summary"}},
        {true, deploy::datasets::kValidation, {"Testing", "Scoring Example", "Summary"}},
        {false, deploy::datasets::kBoth, {"Training", "Testing", "Summary", "Sheet3"}},
        {false, deploy::datasets::kTraining, {"Training", "Summary", "Sheet3"}},
    };
    for (const Case& c : cases) {
        const EnsembleData e = Make(categories::kFunctionFinding, outputtype::kRaw, c.embed, c.dataSets);
        excel::Workbook book;
        Build(book, e);
        std::vector<std::string> names;
        for (int s = 1; s <= book.Count(); ++s)
            names.push_back(book.Sheet(s)->Name());
        EXPECT_EQ(names, c.names);
        ASSERT_EQ(book.Modules().size(), c.embed ? 3u : 0u);
        if (c.embed) {
            // Modules follow the order of the data, not of the numbers: Model3 comes last.
            EXPECT_EQ(book.Modules()[0].name, "Model7");
            EXPECT_EQ(book.Modules()[2].name, "Model3");
        }
        const excel::Worksheet& first = *book.Sheet(1);
        // With validation data alone the testing records move to the first sheet, so the expected
        // values have to come from that set.
        const RecordSet& r = c.dataSets == deploy::datasets::kValidation ? e.base.testing : e.base.training;
        // The embedded layout has the three input columns in front, which puts the models in E to
        // G; otherwise they are in B to D.
        const int t0 = c.embed ? 4 : 1;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(first.GetValue(1, t0 + 1 + i).text, "Model " + std::to_string(kNumbers[i]));
            EXPECT_EQ(first.StyleAt(2, t0 + 1 + i).fontColor, colors::kModelFont);
            const auto& raw = c.dataSets == deploy::datasets::kValidation
                                  ? e.models[static_cast<std::size_t>(i)].testingOutputs
                                  : e.models[static_cast<std::size_t>(i)].trainingOutputs;
            // Every sixth record is enough to catch a shifted row. Record k stands in row k + 2,
            // because row 1 holds the headers.
            for (std::size_t k = 0; k < r.rows; k += 6)
                EXPECT_TRUE(Near(Num(first, static_cast<int>(k) + 2, t0 + 1 + i), raw[k]));
        }
    }
}

// Every combined output and statistic of every layout against a direct
// computation from the models' values and the targets, on both sheets.
TEST(EnsembleWorkbook, StatisticsEqualADirectComputation)
{
    struct Case {
        long category;
        int output;
        bool embed;
    };
    // Each layout occurs, and all but the raw output one both with and without the input columns,
    // so an address that forgets the shift by three columns fails.
    const Case cases[] = {
        {categories::kFunctionFinding, outputtype::kRaw, true},
        {categories::kFunctionFinding, outputtype::kRaw, false},
        {categories::kClassification, outputtype::kRaw, false},
        {categories::kClassification, outputtype::kProbability, true},
        {categories::kClassification, outputtype::kMostLikelyClass, false},
        {categories::kLogisticRegression, outputtype::kMostLikelyClass, true},
        {categories::kLogisticRegression, outputtype::kProbability, false},
        {categories::kLogicSynthesis, outputtype::kRaw, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.output) + (c.embed ? " embedded" : ""));
        const EnsembleData e = Make(c.category, c.output, c.embed, deploy::datasets::kBoth);
        excel::Workbook book;
        Build(book, e);
        const int n = e.Count();
        // l is the last model column. The combined outputs follow at l + 1 and l + 2, and with
        // probabilities their classes at l + 3 and l + 4.
        const int t0 = c.embed ? 4 : 1, l = t0 + n;
        const EnsembleLayout layout = ensemble::ChooseLayout(c.category, c.output);
        // All statistics cells below are offsets from s, so they hold for both values of t0.
        const int s = ensemble::StatisticsColumn(layout, l);
        for (int sheetIndex = 1; sheetIndex <= 2; ++sheetIndex) {
            const excel::Worksheet& sheet = *book.Sheet(sheetIndex);
            const bool testing = sheetIndex == 2;
            const RecordSet& r = testing ? e.base.testing : e.base.training;
            const auto values = Values(e, r, testing);
            const int rows = static_cast<int>(r.rows);
            std::vector<double> a1, a2;
            for (int k = 0; k < rows; ++k) {
                std::vector<double> row;
                for (int i = 0; i < n; ++i)
                    row.push_back(values[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
                // The pair a1 and a2 changes its meaning with the layout: share of votes and
                // resulting class for a majority vote, mean and median otherwise. Two votes of
                // three give 0.667 and class 1.
                if (layout == EnsembleLayout::MajorityVote) {
                    const double share = double(std::count(row.begin(), row.end(), 1.0)) / n;
                    a1.push_back(share);
                    a2.push_back(share >= 0.5 ? 1.0 : 0.0);
                } else {
                    a1.push_back(Mean(row));
                    a2.push_back(Median(row));
                }
                EXPECT_TRUE(Near(Num(sheet, k + 2, l + 1), a1.back())) << k;
                EXPECT_TRUE(Near(Num(sheet, k + 2, l + 2), a2.back())) << k;
            }
            if (layout == EnsembleLayout::Regression || layout == EnsembleLayout::RawOutput) {
                // The raw output layout places its block three rows lower and shows the number of
                // records in row 2. Everything else in the block keeps its distance from r0:
                // correlations at r0 + 2, single models from r0 + 9.
                const int r0 = layout == EnsembleLayout::Regression ? 3 : 6;
                const double ca = Correl(r.target, a1), cm = Correl(r.target, a2);
                EXPECT_TRUE(Near(Num(sheet, r0 + 2, s + 3), ca));
                EXPECT_TRUE(Near(Num(sheet, r0 + 2, s + 4), cm));
                EXPECT_TRUE(Near(Num(sheet, r0 + 1, s + 3), ca * ca));
                // Models are ranked by the square of the correlation, so a strong negative one
                // counts as good. On a tie the average goes before the median, and the strict
                // comparison in the loop lets a single model win only if it is really better.
                double best = std::max(ca * ca, cm * cm);
                std::string bestName = ca * ca >= cm * cm ? "AverageModel" : "MedianModel";
                for (int i = 0; i < n; ++i) {
                    const double ck = Correl(r.target, values[static_cast<std::size_t>(i)]);
                    EXPECT_TRUE(Near(Num(sheet, r0 + 9 + i, s + 1), ck));
                    EXPECT_TRUE(Near(Num(sheet, r0 + 9 + i, s), ck * ck));
                    EXPECT_EQ(sheet.GetValue(r0 + 9 + i, s + 2).text, "Model " + std::to_string(kNumbers[i]));
                    if (ck * ck > best) {
                        best = ck * ck;
                        bestName = "Model " + std::to_string(kNumbers[i]);
                    }
                }
                EXPECT_EQ(sheet.GetValue(r0 + 7, s + 5).text, bestName);
                EXPECT_TRUE(Near(Num(sheet, r0 + 8, s + 5), best));
                if (layout == EnsembleLayout::RawOutput) {
                    EXPECT_EQ(Num(sheet, 2, s + 2), rows);
                }
                // The confusion matrices below need classes, which these two layouts don't have.
                continue;
            }
            // Classification layouts: the combined class, its matrix and every
            // model's accuracy.
            const bool probability = layout == EnsembleLayout::Probability;
            std::vector<double> predicted;
            for (int k = 0; k < rows; ++k) {
                // A probability layout is judged by its average, cut at 0.5 with the limit
                // included. For a vote, a2 already is the class.
                const double cls = probability ? (a1[static_cast<std::size_t>(k)] >= 0.5 ? 1.0 : 0.0)
                                               : a2[static_cast<std::size_t>(k)];
                predicted.push_back(cls);
                if (probability) {
                    EXPECT_EQ(Num(sheet, k + 2, l + 3), cls);
                    EXPECT_EQ(Num(sheet, k + 2, l + 4), a2[static_cast<std::size_t>(k)] >= 0.5 ? 1.0 : 0.0);
                }
            }
            // In the sheet the rows are the target's class and the columns the predicted one: row
            // 8 holds the records of class 1, with tp on the left and fn on the right. The same
            // matrix as shares of all records stands four columns further right.
            const Counts cm = Confusion(predicted, r.target);
            EXPECT_EQ(Num(sheet, 8, s + 6), cm.tp);
            EXPECT_EQ(Num(sheet, 9, s + 6), cm.fp);
            EXPECT_EQ(Num(sheet, 8, s + 7), cm.fn);
            EXPECT_EQ(Num(sheet, 9, s + 7), cm.tn);
            EXPECT_TRUE(Near(Num(sheet, 8, s + 10), cm.tp / rows));
            EXPECT_TRUE(Near(Num(sheet, 9, s + 11), cm.tn / rows));
            EXPECT_EQ(Num(sheet, 9, s + 1), cm.fp + cm.fn);
            EXPECT_TRUE(Near(Num(sheet, 13, s), (cm.tp + cm.tn) / rows));
            // Row 13 holds the first combined model. Probabilities add the median in row 14, so
            // the single models start in row 15 there and in row 14 for a vote.
            const int first = probability ? 15 : 14;
            // The search for the best starts from the combined model, and later candidates must
            // exceed it. So equal accuracies leave the name that comes first in the table.
            double best = (cm.tp + cm.tn) / rows;
            std::string bestName = probability ? "AvgModel" : "MajorityModel";
            if (probability) {
                // The median's probabilities are cut at 0.5 only now, because a2 still holds the
                // values that were compared with the sheet.
                const Counts med = Confusion(
                    [&] {
                        std::vector<double> p;
                        for (double v : a2)
                            p.push_back(v >= 0.5 ? 1.0 : 0.0);
                        return p;
                    }(),
                    r.target);
                const double acc = (med.tp + med.tn) / rows;
                EXPECT_TRUE(Near(Num(sheet, 14, s), acc));
                if (acc > best)
                    best = acc, bestName = "MedianModel";
            }
            for (int i = 0; i < n; ++i) {
                std::vector<double> cls;
                // In the vote layouts the cells already hold 0 or 1; cutting applies to
                // probabilities alone.
                for (double v : values[static_cast<std::size_t>(i)])
                    cls.push_back(probability ? (v >= 0.5 ? 1.0 : 0.0) : v);
                const Counts mk = Confusion(cls, r.target);
                const double acc = 1.0 - (mk.fp + mk.fn) / rows;
                EXPECT_TRUE(Near(Num(sheet, first + i, s), acc)) << i;
                if (acc > best)
                    best = acc, bestName = "Model " + std::to_string(kNumbers[i]);
            }
            EXPECT_EQ(sheet.GetValue(13, s + 6).text, bestName);
            EXPECT_TRUE(Near(Num(sheet, 14, s + 6), best));
            // The plain logic formulas have no fallback, so there is no constant to show and the
            // block's heading must be missing.
            if (c.category == categories::kLogicSynthesis)
                EXPECT_EQ(sheet.GetValue(16, s + 5).kind, excel::Value::Kind::Empty);
            else
                EXPECT_EQ(sheet.GetValue(16, s + 5).text, "Training Data Constants:");
        }
    }
}

// Shows that the vote's limit is read from a cell, so a user can change it in the finished
// workbook. The models' values are written as numbers here, since the code isn't embedded, and no
// model functions need to be installed.
TEST(EnsembleWorkbook, ChangingTheMajorityWeightChangesTheCombinedClass)
{
    EnsembleData e = Make(categories::kClassification, outputtype::kMostLikelyClass, false, deploy::datasets::kTraining);
    excel::Workbook book;
    ASSERT_TRUE(BuildEnsembleWorkbook(e, book, {}));
    excel::Worksheet& sheet = *book.Sheet(1);
    // The last model is in column D, so the share is in E, the class in F, and the parameters'
    // values in M: row 3 the number of models, row 4 the limit.
    const int l = 1 + 3, s = l + 7;
    EXPECT_EQ(sheet.Formula(2, l + 1), "=COUNTIF(B2:D2,\"1\")/$" + ColumnLetters(s + 2) + "$3");
    sheet.SetNumber(4, s + 2, 0.9); // only unanimous votes are class 1
    // Calculating only after the change is the point: the classes must follow the new limit. A
    // share of 2/3 passes at 0.5 and fails at 0.9; only 3/3 still gives class 1.
    excel::FormulaEvaluator evaluator(book);
    evaluator.CalculateAll();
    const auto values = Values(e, e.base.training, false);
    for (std::size_t k = 0; k < e.base.training.rows; ++k) {
        const bool all = values[0][k] == 1 && values[1][k] == 1 && values[2][k] == 1;
        EXPECT_EQ(Num(sheet, static_cast<int>(k) + 2, l + 2), all ? 1.0 : 0.0) << k;
    }
}

// The scoring example repeats the models and their combination on a sheet of its own, with its own
// parameters. Five combinations of category and output type cover the different headings and
// parameter blocks.
TEST(EnsembleScoringExample, FiveVariants)
{
    struct Case {
        long category;
        int output;
        std::vector<std::string> combiners;
        int b; // parameter column
    };
    // n = 3 inputs, N = 3 models.
    const Case cases[] = {
        {categories::kFunctionFinding, outputtype::kRaw, {"AverageModel", "MedianModel"}, 3 + 4 + 4},
        {categories::kClassification, outputtype::kRaw, {"AverageModel", "MedianModel"}, 0},
        {categories::kClassification, outputtype::kMostLikelyClass, {"Probability[1]", "MajorityModel"}, 3 + 3 + 4},
        {categories::kLogicSynthesis, outputtype::kRaw, {"Probability[1]", "MajorityModel"}, 3 + 3 + 4},
        {categories::kLogisticRegression,
         outputtype::kProbability,
         {"AvgProb[1]", "MedianProb[1]", "AvgModel", "MedianModel"},
         3 + 3 + 7},
    };
    // The parameters' values stand two columns right of b: b = 11 gives column M, 10 gives L and
    // 13 gives O, the columns in the absolute addresses below. The raw classification case has b =
    // 0, and no check reads its parameters.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.category) + "/" + std::to_string(c.output));
        const EnsembleData e = Make(c.category, c.output, true, deploy::datasets::kBoth);
        excel::Workbook book;
        Build(book, e);
        // The data sheets of both sets come first, which makes this the third sheet.
        const excel::Worksheet& s = *book.Sheet(3);
        ASSERT_EQ(s.Name(), "Scoring Example");
        for (std::size_t j = 0; j < c.combiners.size(); ++j) {
            EXPECT_EQ(s.GetValue(1, 3 + 3 + 1 + static_cast<int>(j)).text, c.combiners[j]);
            EXPECT_EQ(s.StyleAt(2, 3 + 3 + 1 + static_cast<int>(j)).fontColor, colors::kCombinedFont);
        }
        // The models' cells compute each model on the sheet's own inputs.
        for (int r = 2; r <= 3; ++r) {
            const std::vector<double> x{Num(s, r, 1), Num(s, r, 2), Num(s, r, 3)};
            // Rows 2 and 3 repeat the first two training records.
            EXPECT_EQ(x[0], e.base.training.inputs[0][static_cast<std::size_t>(r - 2)]);
            std::vector<double> models;
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(s.GetValue(1, 4 + j).text, "Model " + std::to_string(kNumbers[j]));
                EXPECT_EQ(s.StyleAt(r, 4 + j).fontColor, colors::kModelFont);
                // The expected value goes through evaluate with the inputs read from this sheet,
                // not through the stored outputs, so it also fits if the inputs shown here change.
                models.push_back(Expected(e, j, e.models[static_cast<std::size_t>(j)].evaluate(x)));
                EXPECT_TRUE(Near(Num(s, r, 4 + j), models.back())) << r << " " << j;
            }
            if (c.combiners[0] == "AverageModel") {
                EXPECT_TRUE(Near(Num(s, r, 7), Mean(models)));
                EXPECT_TRUE(Near(Num(s, r, 8), Median(models)));
            } else if (c.combiners[0] == "Probability[1]") {
                const double share = double(std::count(models.begin(), models.end(), 1.0)) / 3;
                EXPECT_TRUE(Near(Num(s, r, 7), share));
                EXPECT_EQ(Num(s, r, 8), share >= 0.5 ? 1.0 : 0.0);
            } else {
                // The remaining variant is the probability one: columns 7 and 8 hold the mean and
                // the median, and 9 and 10 their classes.
                EXPECT_TRUE(Near(Num(s, r, 7), Mean(models)));
                EXPECT_TRUE(Near(Num(s, r, 8), Median(models)));
                EXPECT_EQ(Num(s, r, 9), Mean(models) >= 0.5 ? 1.0 : 0.0);
                EXPECT_EQ(Num(s, r, 10), Median(models) >= 0.5 ? 1.0 : 0.0);
            }
        }
        // The fallback of the copied formulas points at this sheet's own
        // constant, never at the data sheet's.
        if (c.category == categories::kClassification && c.output == outputtype::kMostLikelyClass) {
            EXPECT_EQ(s.Formula(2, 4), "=IF(NOT(ISNUMBER(gepModel7(A2:C2))),$L$5,gepModel7(A2:C2))");
            EXPECT_EQ(s.GetValue(5, c.b).text, "Majority Class:");
            // The number of models and the limit are in rows 1 and 2 here, two rows higher than on
            // the data sheets.
            EXPECT_EQ(Num(s, 1, c.b + 2), 3);
            EXPECT_EQ(Num(s, 2, c.b + 2), 0.5);
        }
        if (c.category == categories::kFunctionFinding) {
            EXPECT_EQ(s.Formula(2, 4), "=IF(NOT(ISNUMBER(gepModel7(A2:C2))),$M$3,gepModel7(A2:C2))");
            EXPECT_EQ(Num(s, 3, c.b + 2), 0.25);
        }
        if (c.category == categories::kLogicSynthesis) {
            EXPECT_EQ(s.Formula(3, 5), "=gepModel12(A3:C3)");
            EXPECT_EQ(s.GetValue(4, c.b).kind, excel::Value::Kind::Empty);
        }
        if (c.category == categories::kClassification && c.output == outputtype::kRaw) {
            EXPECT_EQ(s.Formula(2, 6), "=IF(NOT(ISNUMBER(gepModel3(A2:C2))),\"ERROR\",gepModel3(A2:C2))");
        }
        if (c.output == outputtype::kProbability) {
            EXPECT_EQ(s.Formula(3, 9), "=IF(G3>=$O$8,1,0)");
            EXPECT_EQ(s.Formula(2, 4), "=IF(NOT(ISNUMBER(gepModel7(A2:C2))),$O$5,gepModel7(A2:C2))");
            EXPECT_EQ(Num(s, 5, c.b + 2), 0.4);
        }
    }
}

// The summary holds links rather than copies, so it follows the data sheets. The test checks the
// addresses first, then the values and formats, and ends with the narrow variant that has a single
// table.
TEST(EnsembleSummary, LinksTheBestModelAndTheTablesWithTheirFormats)
{
    // Probability, embedded, both sets: L = 4 + 3, best block at L+15 from
    // row 12, names L+12, figures L+10 and L+11.
    const EnsembleData e = Make(categories::kClassification, outputtype::kProbability, true, deploy::datasets::kBoth);
    excel::Workbook book;
    Build(book, e);
    ASSERT_EQ(book.Count(), 4);
    const excel::Worksheet& s = *book.Sheet(4);
    ASSERT_EQ(s.Name(), "Summary");
    const int l = 7;
    EXPECT_EQ(s.GetValue(2, 3).text, "MRVN File:");
    EXPECT_EQ(s.GetValue(2, 4).text, "/runs/sample.gep");
    // Two tables side by side stretch the coloured band to column J. The narrow summary at the end
    // has it up to E and nothing in F.
    EXPECT_EQ(s.StyleAt(2, 10).fill, (excel::Fill{excel::Fill::Kind::Index, colors::kTurquoise}));
    // The statistics start at l + 10 = 17, and the best model's block five columns further, in V.
    // Its name and accuracy follow in W13 and W14, the cells checked on the data sheet above.
    EXPECT_EQ(s.Formula(4, 4), "='Training'!" + ColumnLetters(l + 15) + "12");
    EXPECT_EQ(s.Formula(6, 5), "='Training'!" + ColumnLetters(l + 16) + "14");
    EXPECT_EQ(s.Formula(10, 3), "='Training'!" + ColumnLetters(l + 12) + "13");
    EXPECT_EQ(s.Formula(10, 4), "='Training'!" + ColumnLetters(l + 10) + "13");
    // The testing table lies five columns to the right, but links to the same address on its own
    // sheet.
    EXPECT_EQ(s.Formula(10, 9), "='Testing'!" + ColumnLetters(l + 10) + "13");
    EXPECT_EQ(s.Kind(9, 3), excel::CellKind::Empty); // the empty header cell over the names
    EXPECT_EQ(s.GetValue(8, 3).text, "Training Data Summary:");
    EXPECT_EQ(s.GetValue(8, 8).text, "Testing Data Summary:");
    // Values follow the data sheet; percentages keep their format.
    const excel::Worksheet& training = *book.Sheet(1);
    // Six rows: the header, the two combined models and the three single ones. Each links to the
    // row three further down on the data sheet, so 9 to 14 show 12 to 17.
    for (int row = 9; row <= 9 + 3 + 2; ++row) {
        EXPECT_EQ(s.GetValue(row, 3).Display(), training.GetValue(row + 3, l + 12).Display()) << row;
        // The header row holds titles instead of accuracies, so number and format are checked from
        // row 10.
        if (row > 9) {
            EXPECT_EQ(s.GetValue(row, 4).number, training.GetValue(row + 3, l + 10).number);
            EXPECT_EQ(s.StyleAt(row, 4).numberFormat, "0.00%");
        }
    }
    EXPECT_EQ(s.StyleAt(6, 5).numberFormat, "0.00%");
    EXPECT_EQ(s.GetValue(5, 5).text, training.GetValue(13, l + 16).text);

    // Validation only, not embedded: the second sheet, columns C to E.
    const EnsembleData v = Make(categories::kFunctionFinding, outputtype::kRaw, false, deploy::datasets::kValidation);
    excel::Workbook other;
    Build(other, v);
    const excel::Worksheet& s2 = *other.Sheet(2);
    ASSERT_EQ(s2.Name(), "Summary");
    EXPECT_EQ(s2.GetValue(8, 3).text, "Testing Data Summary:");
    // The last model is in column 4 and the statistics start six further, in J. In this layout the
    // first combined model is in row 10 of both sheets, without the shift of three rows.
    EXPECT_EQ(s2.Formula(10, 4), "='Testing'!" + ColumnLetters(4 + 6) + "10");
    EXPECT_EQ(s2.StyleAt(2, 5).fill.value, static_cast<std::uint32_t>(colors::kTurquoise));
    EXPECT_EQ(s2.StyleAt(2, 6).fill.kind, excel::Fill::Kind::None);
}

TEST(EnsembleWorkbook, StoppedWhileWritingModulesBuildsNothingToSave)
{
    const EnsembleData e = Make(categories::kFunctionFinding, outputtype::kRaw, true, deploy::datasets::kBoth);
    excel::Workbook book;
    int asked = 0;
    BuildProgress progress;
    // The first question is answered with yes and the second with stop, so two of the three
    // modules are in the book when the builder gives up and returns false.
    progress.goOn = [&asked] { return ++asked < 2; };
    EXPECT_FALSE(BuildEnsembleWorkbook(e, book, progress));
    EXPECT_EQ(book.Modules().size(), 2u); // stopped after the module being written
}

namespace {

// A series of 4 lags (x0 oldest .. x3 newest) and its next value.
EnsembleData Series(bool testing, int forecasts, std::size_t rows = 20)
{
    // Cuts a single series into overlapping records, as a time series run does, and keeps the
    // values after them as the held-back ones. The testing flag only changes how the builder uses
    // them; they are filled either way.
    EnsembleData e;
    DeploymentData& d = e.base;
    d.category = categories::kTimeSeries;
    d.embed = true;
    d.dataSets = deploy::datasets::kTraining;
    d.headers = {"x0", "x1", "x2", "x3", "y"};
    d.runPath = "/runs/series.gep";
    d.tsTesting = testing;
    d.forecasts = forecasts;
    std::vector<double> series;
    // The records use the first rows + 4 values. The 12 beyond them bound the forecasts a caller
    // may ask for, since each takes one held-back value.
    for (std::size_t i = 0; i < rows + 4 + 12; ++i)
        series.push_back(std::sin(0.4 * double(i)) * 10 + double(i % 3));
    d.training.sheetName = kTrainingSheet;
    d.training.rows = rows;
    d.training.inputs.assign(4, {});
    // The window moves by one value per record: record 0 has values 0 to 3 as inputs and value 4
    // as target, record 1 has 1 to 4 and 5.
    for (std::size_t k = 0; k < rows; ++k) {
        for (std::size_t i = 0; i < 4; ++i)
            d.training.inputs[i].push_back(series[k + i]);
        d.training.target.push_back(series[k + 4]);
    }
    for (int j = 0; j < forecasts; ++j)
        d.heldBack.push_back(series[rows + 4 + static_cast<std::size_t>(j)]);
    for (int i = 0; i < 3; ++i) {
        EnsembleModel m;
        m.index = kNumbers[i];
        // The weights 0.6, 0.7 and 0.8 make the models' forecasts drift apart, so a block that
        // used another model's function would be noticed.
        const double w = 0.6 + 0.1 * i;
        // Reads the two newest lags, so a forecast put back in the wrong place changes the next
        // one. The weight is captured by value because the function outlives the loop.
        m.evaluate = [w](const std::vector<double>& x) { return w * x[3] + (1 - w) * x[2] + 0.5; };
        for (std::size_t k = 0; k < rows; ++k)
            m.trainingOutputs.push_back(m.evaluate(
                {d.training.inputs[0][k], d.training.inputs[1][k], d.training.inputs[2][k], d.training.inputs[3][k]}));
        m.code = "Function gepModel" + std::to_string(m.index) + "(ByRef r As Range) As Double\r\nEnd Function\r\n";
        e.models.push_back(std::move(m));
    }
    return e;
}

} // namespace

// Follows each model's recursion by hand and compares it with its block, then checks the combined
// forecasts, the correlations and the summary. It runs in both modes because they place different
// columns beside the forecasts.
TEST(TimeSeriesEnsemble, EveryBlockForecastsWithItsOwnModel)
{
    for (bool testing : {false, true}) {
        SCOPED_TRACE(testing ? "testing" : "prediction");
        const int k = 4;
        const EnsembleData e = Series(testing, k);
        excel::Workbook book;
        ASSERT_TRUE(BuildTimeSeriesEnsembleWorkbook(e, book, {}));
        excel::FormulaEvaluator evaluator(book);
        InstallEnsembleFunctions(e, evaluator);
        evaluator.CalculateAll();
        const excel::Worksheet& p = *book.Sheet(1);
        ASSERT_EQ(p.Name(), "Predictions");
        // A block is c + 1 = 6 columns wide: four lags, the target and the model's output, in
        // columns 6, 12 and 18. The statistics start at m = 19, just after the third block.
        const int c = 5, r = 20, n = 3, m = n * (c + 1) + 1;
        const RecordSet& t = e.base.training;
        // The recursion of each model from the last training record.
        std::vector<std::vector<double>> forecasts(n);
        for (int b = 0; b < n; ++b) {
            // The recursion starts from record 19, the last one, which stands in row 21. Its own
            // output is checked there, and it becomes the newest lag of the first forecast.
            std::vector<double> x{t.inputs[0][19], t.inputs[1][19], t.inputs[2][19], t.inputs[3][19]};
            double previous = e.models[std::size_t(b)].evaluate(x);
            EXPECT_TRUE(Near(Num(p, r + 1, (b + 1) * (c + 1)), previous));
            for (int j = 1; j <= k; ++j) {
                // The oldest lag drops out and the previous output enters as the newest. From the
                // fifth step on, a model would run on its own outputs alone; using known values
                // instead would give other numbers.
                x = {x[1], x[2], x[3], previous};
                previous = e.models[std::size_t(b)].evaluate(x);
                forecasts[std::size_t(b)].push_back(previous);
                EXPECT_TRUE(Near(Num(p, r + 1 + j, (b + 1) * (c + 1)), previous)) << b << " " << j;
            }
            // The blocks after the first mark the records before the last one with "..." and show
            // the last record, from which their recursion starts.
            if (b > 0) {
                EXPECT_EQ(p.GetValue(r, b * (c + 1) + 1).text, "...");
                EXPECT_EQ(Num(p, r + 1, b * (c + 1) + 1), t.inputs[0][19]);
            }
        }
        std::vector<double> average;
        for (int j = 0; j < k; ++j) {
            std::vector<double> v{forecasts[0][std::size_t(j)], forecasts[1][std::size_t(j)],
                                  forecasts[2][std::size_t(j)]};
            average.push_back(Mean(v));
            // The combination is made from the finished forecasts of each step. The averages are
            // not fed back into the models, so each recursion stays its own.
            EXPECT_TRUE(Near(Num(p, r + 2 + j, m + 5), Mean(v)));
            EXPECT_TRUE(Near(Num(p, r + 2 + j, m + 6), Median(v)));
        }
        // Training correlations of the combined models and of each model.
        std::vector<double> avgTrain;
        // The outputs are averaged record by record and then correlated, which differs from
        // averaging the three correlations.
        for (std::size_t row = 0; row < t.rows; ++row)
            avgTrain.push_back(Mean({e.models[0].trainingOutputs[row], e.models[1].trainingOutputs[row],
                                     e.models[2].trainingOutputs[row]}));
        EXPECT_TRUE(Near(Num(p, 5, m + 13), Correl(t.target, avgTrain)));
        for (int b = 0; b < n; ++b)
            EXPECT_TRUE(Near(Num(p, 11 + b, m + 11), Correl(t.target, e.models[std::size_t(b)].trainingOutputs)));
        const excel::Worksheet& s = *book.Sheet(2);
        ASSERT_EQ(s.Name(), "Summary");
        EXPECT_EQ(s.GetValue(6, 5).text, p.GetValue(9, m + 14).text);
        EXPECT_TRUE(Near(Num(s, 12, 5), Num(p, 11, m + 11)));
        // The summary lists the model by its function name, unlike the "Model 7" used as a heading
        // on the other sheets.
        EXPECT_EQ(s.GetValue(12, 3).text, "gepModel7");
        if (testing) {
            // Held-back values beside every block; the testing correlation.
            EXPECT_EQ(Num(p, r + 2, c), e.base.heldBack[0]);
            // The second block's target column is 11. Its second forecast row, r + 3, must hold
            // the second held-back value, so both the column step and the row step are checked.
            EXPECT_EQ(Num(p, r + 3, 2 * (c + 1) - 1), e.base.heldBack[1]);
            EXPECT_TRUE(Near(Num(p, 5, m + 19), Correl(e.base.heldBack, average)));
            EXPECT_EQ(Num(s, 10, 14), e.base.heldBack[0]);
            EXPECT_TRUE(Near(Num(s, 11, 15), average[1]));
        } else {
            EXPECT_EQ(p.GetValue(5, m + 16).text, "Predictions:");
            EXPECT_TRUE(Near(Num(s, 10, 9), average[0]));
            // Without held-back values to compare with, the column behind the combined forecasts
            // stays empty.
            EXPECT_EQ(p.Kind(r + 2, m + 7), excel::CellKind::Empty);
        }
        // The model block beside model 1 (R > 14, C > 4) lists R − 17 = 3
        // forecasts; exactly one is left out, so no "..." marks it.
        const int h = testing ? 10 : 9, sb = (c + 1) + 2, value = testing ? sb + 2 : sb + 1;
        EXPECT_EQ(p.GetValue(4, sb).text, "Model 7");
        // Forecasts are listed from row h + 4, so the third is in h + 6. In testing mode they move
        // one column to the right.
        EXPECT_TRUE(Near(Num(p, h + 6, value), forecasts[0][2]));
        EXPECT_EQ(p.GetValue(h + 7, value).kind, excel::Value::Kind::Empty);
    }
}

// Ten forecasts leave seven out of a list of three, so the row after the third gets the mark. With
// four forecasts, as above, the same cell is empty.
TEST(TimeSeriesEnsemble, LongForecastListsAreCutWithAMark)
{
    const EnsembleData e = Series(false, 10);
    excel::Workbook book;
    ASSERT_TRUE(BuildTimeSeriesEnsembleWorkbook(e, book, {}));
    const excel::Worksheet& p = *book.Sheet(1);
    const int sb = 6 + 2; // beside model 1's column
    EXPECT_EQ(p.GetValue(9 + 3 + 4, sb + 1).text, "...");
    // Small sheets get no model blocks.
    const EnsembleData small = Series(false, 4, 12);
    excel::Workbook other;
    ASSERT_TRUE(BuildTimeSeriesEnsembleWorkbook(small, other, {}));
    // The cell that would hold the block's heading. Twelve records don't reach the limit of more
    // than 14 rows.
    EXPECT_EQ(other.Sheet(1)->Kind(4, sb), excel::CellKind::Empty);
}
