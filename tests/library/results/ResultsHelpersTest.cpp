// The shared results helpers: number texts, statistic labels, points menus,
// progress decisions, table rows and the statistics formatters.
#include "interfaces/ProblemCategory.h"
#include "platform/automation/NumberText.h"
#include "library/charts/TestConfiguration.h"
#include "library/foundation/FakeRun.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/RunHelper.h"
#include "library/results/ResultsControlHelper.h"
#include "library/results/ResultsText.h"
#include "library/results/StatsFormatters.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <QTextDocument>
#include <QTextTable>
#include <QTextCursor>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace results;
namespace rch = results::ResultsControlHelper;
namespace keys = runfile::keys;
using foundation::RunHelper;

namespace {

// Swaps the process-wide default locale for the life of the object. Helpers such as
// rch::FormatValue take no locale argument, so the tests fix the default to make expected texts
// independent of the machine. Guards nest: the one created last restores first, so the default
// returns step by step to the value before the test.
class Locale {
public:
    // m_old is initialised before the constructor body runs, so QLocale() still reads the previous
    // default there. Saving it after setDefault would store the new locale and the destructor
    // would restore nothing.
    explicit Locale(const QLocale& locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~Locale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// The C locale writes a decimal point and the German one a decimal comma, so a pair of checks
// shows whether a helper follows the locale it is given.
const QLocale kC = QLocale::c();
const QLocale kGerman(QLocale::German, QLocale::Germany);

TEST(ResultsText, GeneralForm)
{
    struct Case {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {3.25, "3.25"},
        {-0.5, "-0.5"},
        {1e-5, "1E-05"},
        {1e-4, "0.0001"},
        {1.5e20, "1.5E+20"},
        {123456789012345, "123456789012345"},
        {1e15, "1E+15"},
        {0.1 + 0.2, "0.3"},
        {4.99958000000001, "4.99958000000001"},
        {1.0 / 3, "0.333333333333333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GeneralText(c.Value, kC), QLatin1String(c.Text)) << c.Value;
    EXPECT_EQ(GeneralText(3.25, kGerman), QStringLiteral("3,25"));
    EXPECT_EQ(GeneralText(1234567.5, kGerman), QStringLiteral("1234567,5")) << "no grouping";
    // ScientificText rounds to two decimals whatever the size of the number: 1234567.123456
    // becomes 1.23E+06. The locale changes the decimal sign but not the exponent part.
    EXPECT_EQ(ScientificText(1234567.123456, kC), QStringLiteral("1.23E+06"));
    EXPECT_EQ(ScientificText(0.000123, kGerman), QStringLiteral("1,23E-04"));
    // A tie goes to the even neighbour, not away from zero: 2.5 gives 2 but 3.5 gives 4. The
    // kWhole texts in the next two tests depend on the same rule.
    EXPECT_EQ(automation::NumberText::RoundHalfEven(2.5), 2);
    EXPECT_EQ(automation::NumberText::RoundHalfEven(3.5), 4);
    EXPECT_EQ(automation::NumberText::RoundHalfEven(-2.5), -2);
}

// FormatValue first decides whether a value is undefined (not a number, equal to the marker, or
// negative where negatives are not allowed) and then writes it by its format code. The caption
// passed in comes back unchanged when the code is unknown.
TEST(ResultsLabels, FormatValueByFormatCode)
{
    Locale c(kC);
    struct Case {
        double Value;
        // When true, a value below zero reads UNDEFINED, as -0.001 does. When false, negatives are
        // formatted: -0.4 as a whole number gives 0, without a minus sign.
        bool NegativeUndefined;
        // One exact value that stands for undefined even where negatives are allowed. With
        // kCorrelationUndefined, -200 reads UNDEFINED but -199 is an ordinary figure.
        long Marker;
        // kLong pads a fraction to fourteen decimals but leaves 0 and 1 bare, and turns to the
        // scientific form for 1234567.123456. kPlain cuts after fourteen decimals instead of
        // rounding: 0.123456789012345678 ends in 01234, although the next digit is 5 and rounding
        // would give 01235.
        int Code;
        const char* Text;
    } cases[] = {
        {2.5, false, kNoMarker, formatcode::kWhole, "2"},
        {3.5, false, kNoMarker, formatcode::kWhole, "4"},
        {-0.4, false, kNoMarker, formatcode::kWhole, "0"},
        {1, true, kNoMarker, formatcode::kLong, "1"},
        {0.5, true, kNoMarker, formatcode::kLong, "0.50000000000000"},
        {1234567.123456, true, kNoMarker, formatcode::kLong, "1.23E+06"},
        {0, true, kNoMarker, formatcode::kLong, "0"},
        {100, true, kNoMarker, formatcode::kPercent, "100%"},
        {12.5, true, kNoMarker, formatcode::kPercent, "12.5%"},
        {12.34, true, kNoMarker, formatcode::kPercent, "12.34%"},
        {50, true, kNoMarker, formatcode::kPercent, "50%"},
        {0, true, kNoMarker, formatcode::kPercent, "0%"},
        {-200, false, kCorrelationUndefined, formatcode::kLong, "UNDEFINED"},
        {-199, false, kCorrelationUndefined, formatcode::kPlain, "-199"},
        {-0.001, true, kNoMarker, formatcode::kPlain, "UNDEFINED"},
        {1968, true, kNoMarker, formatcode::kPlain, "1968"},
        {std::nan(""), false, kNoMarker, formatcode::kPlain, "UNDEFINED"},
        {0.123456789012345678, true, kNoMarker, formatcode::kPlain, "0.12345678901234"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rch::FormatValue(QStringLiteral(" --"), k.Value, k.NegativeUndefined, k.Marker, k.Code),
                  QLatin1String(k.Text))
            << k.Value << " code " << k.Code;
    // An unknown code keeps the caption.
    EXPECT_EQ(rch::FormatValue(QStringLiteral("kept"), 5, true, kNoMarker, 3), QStringLiteral("kept"));
}

// FormatPercentValue chooses its text by mode. kPercent writes two decimals except for a bare
// 100%, so 12.5 gives 12.50% where the kPercent format code of FormatValue gives 12.5%. An unknown
// mode such as 7 returns an empty text, since there is no caption to fall back on. The value
// -11111 reads UNDEFINED even with negatives allowed and no marker.
TEST(ResultsLabels, FormatPercentValueByMode)
{
    Locale c(kC);
    struct Case {
        double Value;
        long Mode;
        bool NegativeUndefined;
        long Marker;
        const char* Text;
    } cases[] = {
        {12.5, percentmode::kPercent, true, kNoMarker, "12.50%"},
        {100, percentmode::kPercent, true, kNoMarker, "100%"},
        {3, percentmode::kDecimal, true, kNoMarker, "3"},
        {0.25, percentmode::kDecimal, true, kNoMarker, "0.25"},
        {1234.5, percentmode::kDecimal, true, kNoMarker, "1234.5"},
        {1000, percentmode::kDecimal, true, kNoMarker, "1000"},
        // No more than the fifteen digits a double holds.
        {2904.291166092821186, percentmode::kDecimal, true, kNoMarker, "2904.29116609282"},
        {0.501656125659714, percentmode::kDecimal, true, kNoMarker, "0.501656125659714"},
        {-12.3456789012345678, percentmode::kDecimal, false, kNoMarker, "-12.3456789012346"},
        {-0.25, percentmode::kDecimal, false, kNoMarker, "-0.25"},
        {-0.25, percentmode::kDecimal, true, kNoMarker, "UNDEFINED"},
        {2.5, percentmode::kWhole, true, kNoMarker, "2"},
        {-11111, percentmode::kPlain, false, kNoMarker, "UNDEFINED"},
        {-200, percentmode::kDecimal, false, kCorrelationUndefined, "UNDEFINED"},
        {5, 7, true, kNoMarker, ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(rch::FormatPercentValue(k.Value, k.Mode, k.NegativeUndefined, k.Marker), QLatin1String(k.Text))
            << k.Value << " mode " << k.Mode;
    // This second guard sits inside the first. It is destroyed before c, so the C locale comes
    // back for a moment and then the default from before the test.
    Locale german(kGerman);
    EXPECT_EQ(rch::FormatPercentValue(1234.5, percentmode::kDecimal, true, kNoMarker), QStringLiteral("1234,5"));
    EXPECT_EQ(rch::FormatPercentValue(12.5, percentmode::kPercent, true, kNoMarker), QStringLiteral("12,50%"));
}

// FormatPercentStat shows element 33 of the statistics and FormatPercentStat2 element 34. Both
// hold fractions that are scaled for display, so 0.125 becomes 12.5%.
TEST(ResultsLabels, RecallAndPrecision)
{
    Locale c(kC);
    std::vector<double> s(45, 0.0);
    // A recall of -1 means it could not be computed and must not appear as -100%.
    s[33] = -1;
    s[34] = 0.125;
    EXPECT_EQ(rch::FormatPercentStat(s), QStringLiteral("UNDEFINED"));
    EXPECT_EQ(rch::FormatPercentStat2(s), QStringLiteral("12.5%"));
    // Ten elements do not reach index 33. The helper has to notice this and answer UNDEFINED
    // instead of reading past the end.
    EXPECT_EQ(rch::FormatPercentStat(std::vector<double>(10, 0.0)), QStringLiteral("UNDEFINED")) << "short array";
}

// Flattens a menu to "caption=tag" texts so that one comparison checks content and order. A
// separator has the caption "-" and the tag -1, which gives "-=-1". Checked and Enabled are left
// out, so the test reads them from the items.
QStringList Captions(const PointsMenu& menu)
{
    QStringList list;
    for (const auto& item : menu)
        list << item.Caption + QLatin1Char('=') + QString::number(item.Tag);
    return list;
}

// One menu object serves several builds, so the exact lists also show that a build replaces the
// earlier items instead of adding to them.
TEST(ResultsMenus, PointsMenus)
{
    PointsMenu menu;
    // Fixed sizes are offered while they are below the number of points, followed by a separator
    // and an entry for the whole set. With 75 points that leaves 50 and 75, and with 250 the step
    // of 100 joins them.
    rch::BuildPointsMenu50(menu, 75, false);
    EXPECT_EQ(Captions(menu), (QStringList{"Show 50 Points=50", "-=-1", "Show All Points=75"}));
    rch::BuildPointsMenu50(menu, 250, false);
    EXPECT_EQ(Captions(menu), (QStringList{"Show 50 Points=50", "Show 100 Points=100", "-=-1", "Show All Points=250"}));
    // Above the largest fixed size the menu ends at 50000 and has no entry for showing the whole
    // set, so 60000 points cannot be asked for at once.
    rch::BuildPointsMenu50(menu, 60000, false);
    EXPECT_EQ(menu.back().Caption, QStringLiteral("Show 50000 Points"));
    EXPECT_EQ(menu.size(), 15u);
    // With the last argument true the menu stops much earlier: 5000 points end at the 2000 entry,
    // again without an entry for the whole set.
    rch::BuildPointsMenu50(menu, 5000, true);
    EXPECT_EQ(menu.back().Caption, QStringLiteral("Show 2000 Points"));
    // Eight points are fewer than the smallest step of ten, which leaves nothing to choose. The
    // single entry is therefore checked and disabled, and its caption has no number. The size is
    // asserted first because the lines after it index menu[0].
    rch::BuildPointsMenu10(menu, 8, false);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].Caption, QStringLiteral("Show All Points"));
    EXPECT_EQ(menu[0].Tag, 8);
    EXPECT_TRUE(menu[0].Checked);
    EXPECT_FALSE(menu[0].Enabled);
    rch::BuildPointsMenu10(menu, 35, false);
    EXPECT_EQ(Captions(menu), (QStringList{"Show 10 Points=10", "Show 20 Points=20", "Show 30 Points=30", "-=-1",
                                           "Show All Points=35"}));
    // The entry is found by its tag, not its position: 20 is the second item. The check mark is
    // moved, so the other size entries must end up unchecked.
    rch::CheckMenuByTag(menu, 20);
    EXPECT_FALSE(menu[0].Checked);
    EXPECT_TRUE(menu[1].Checked);
    EXPECT_FALSE(menu[2].Checked);
}

// A data set of a given size without values.
class SizedDataSet : public FakeDataSet {
public:
    // The row count is just a number returned by Rows(), so a set of two billion rows takes no
    // memory. The input count goes into the Terminals member of the base class.
    SizedDataSet(int rows, int inputs) : m_rows(rows) { Terminals = inputs; }
    int Rows() const override { return m_rows; }

private:
    int m_rows;
};

// Progress is shown when rows times inputs passes a configured threshold. 1000 rows by 20 inputs
// make 20000, which is below 30000. A sampled row selection halves the threshold to 15000, and the
// same data set then needs progress.
TEST(ResultsProgress, ThresholdHalvedForSampledSelectionsIn64Bits)
{
    TestConfiguration config;
    config.Settings.Add(QStringLiteral("Results.ShowProgressRowColumnProductThreshold"), QStringLiteral("30000"));
    config.Settings.Add(QStringLiteral("Data.ShowProgressRowColumnProductThreshold"), QStringLiteral("30000"));
    // The services keep a pointer to this local object, so it has to be cleared before the test
    // returns. The checks in between are EXPECT and not ASSERT, because an early return would skip
    // the clearing and leave the pointer dangling for later tests.
    foundation::LibraryServices::SetConfiguration(&config);
    FakeRun run;
    // Slot 1 holds the training set and slot 2 the validation set. Slot 2 stays empty until later,
    // so the check for a missing set can run first.
    run.DataSets[1] = std::make_shared<SizedDataSet>(1000, 20);
    RunHelper::AddParamLong(QLatin1String(keys::kTrainRowSelection), 0, &run);
    EXPECT_FALSE(rch::NeedsResultsProgress(&run, 1));
    RunHelper::SetParam(QLatin1String(keys::kTrainRowSelection), 3, &run);
    EXPECT_TRUE(rch::NeedsResultsProgress(&run, 1));
    EXPECT_FALSE(rch::NeedsResultsProgress(&run, 2)) << "no validation set";
    // A product past 32 bits decides instead of failing.
    run.DataSets[2] = std::make_shared<SizedDataSet>(2000000000, 3);
    EXPECT_TRUE(rch::NeedsResultsProgress(&run, 2));
    // Two billion rows by two inputs make 4000000000. Wrapped to a signed 32-bit number this would
    // be -294967296, which is below the threshold and would hide the progress, so the product has
    // to be computed in 64 bits.
    SizedDataSet big(2000000000, 2), small(100, 2);
    EXPECT_TRUE(rch::NeedsDataProgress(&big));
    EXPECT_FALSE(rch::NeedsDataProgress(&small));
    EXPECT_FALSE(rch::NeedsDataProgress(nullptr));
    foundation::LibraryServices::SetConfiguration(nullptr);
}

// The last heading follows the fitness function in the regression categories. The headings begin
// with an empty caption that has no counterpart in the cells of FormatResultRow: logistic
// regression has seven headings but six cells, so a cell's heading is one place further on.
TEST(ResultsTable, HeadersByCategoryAndFitness)
{
    EXPECT_EQ(rch::GridHeaders(categories::kFunctionFinding, 117).last(), QStringLiteral("Relative Error"));
    EXPECT_EQ(rch::GridHeaders(categories::kFunctionFinding, 3).last(), QStringLiteral("Absolute Error"));
    EXPECT_EQ(rch::GridHeaders(categories::kTimeSeries, 42).last(), QStringLiteral("Residual"));
    EXPECT_EQ(rch::GridHeaders(categories::kLogisticRegression, 0),
              (QStringList{"", "Record ID", "Model", "Probability[1]", "Predicted Class", "Target", "Match"}));
    EXPECT_EQ(rch::GridHeaders(categories::kLogicSynthesis, 0),
              (QStringList{"", "Record ID", "Target", "Model", "Match"}));
}

// Formats one record and returns its cells as a list for comparison. The row state goes out
// through the pointer when a test asks for it.
QStringList Row(const ResultRecord& r, const TableSettings& s, bool forFile, int* state = nullptr)
{
    // Six cells are enough for logistic regression, the widest row used here. FormatResultRow
    // fills this array without being told its size, and the list below copies Columns() cells from
    // it, so a wider category needs a larger array.
    QString cells[6];
    const int st = FormatResultRow(r, s, forFile, cells);
    if (state)
        *state = st;
    return QStringList(cells, cells + s.Columns());
}

// Builds a record from the fields the tests vary. raw is the model's own output and value is what
// is compared with the target, such as the predicted class. A nonzero error turns the computed
// cells into ERROR.
ResultRecord Record(int id, double target, double value, double raw, int error = 0, double probability = 0)
{
    ResultRecord r;
    r.RecordId = id;
    r.Target = target;
    r.Value = value;
    r.RawModel = raw;
    r.CalcError = error;
    r.Probability = probability;
    return r;
}

// The help pages say what the table's residual is, every time they name it:
// target minus model, as the table computes it.
TEST(ResultsTable, TheHelpNamesTheResidualTheTableComputes)
{
    TableSettings s;
    s.Locale = kC;
    s.Category = categories::kFunctionFinding;
    s.FitnessFunction = 42;
    // Pins the sign in the code before any page is read: target 5 and model 3 give 2, not -2.
    // Index 3 is the residual column, after record ID, target and model. If the table ever changed
    // direction, the test would stop here instead of holding the pages to an old rule.
    ASSERT_EQ(Row(Record(1, 5, 3, 3), s, true)[3], QStringLiteral("2")) << "the table's residual is target minus model";
    const QDir help(QStringLiteral(MRVN_BIN_DIR "/help"));
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    // An empty listing would let the loop below pass without reading a page, so a missing help
    // folder has to fail here.
    ASSERT_FALSE(pages.isEmpty()) << "no help pages in " << help.path().toStdString();
    for (const QString& page : pages) {
        QFile file(help.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        // The search ignores case so that the wrong order is also found at the start of a
        // sentence. The check on Results.html further down is exact and makes sure the right
        // wording is really present.
        EXPECT_FALSE(text.contains(QStringLiteral("model minus target"), Qt::CaseInsensitive)) << page.toStdString();
    }
    QFile results(help.filePath(QStringLiteral("Results.html")));
    ASSERT_TRUE(results.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(results.readAll()).contains(QStringLiteral("the Residual (target minus model)")));
}

// The blocks share one settings object and change only the fields they need, so their order
// matters: the logistic block still uses the positive target 1 set for classification. A block
// that is moved has to bring its settings along.
TEST(ResultsTable, RowsAndStatesPerCategory)
{
    TableSettings s;
    s.Locale = kC;
    int state = -1;
    // Classification, positive target 1.
    s.Category = categories::kClassification;
    s.PositiveTarget = 1;
    // The cells are record ID, raw output, predicted class, target and match. The letters in
    // brackets combine the predicted class with the target: predicted 0 against target 1 is a
    // false negative.
    EXPECT_EQ(Row(Record(4, 1, 1, 0.83), s, true, &state), (QStringList{"4", "0.83", "1", "1", "OK (TP)"}));
    EXPECT_EQ(state, rowstate::kOrdinary);
    EXPECT_EQ(Row(Record(5, 1, 0, 0.2), s, true, &state), (QStringList{"5", "0.2", "0", "1", "Wrong (FN)"}));
    EXPECT_EQ(state, rowstate::kWrong);
    EXPECT_EQ(Row(Record(6, 0, 0, 0.2), s, true), (QStringList{"6", "0.2", "0", "0", "OK (TN)"}));
    EXPECT_EQ(Row(Record(7, 1, 0, 0, 1), s, true, &state), (QStringList{"7", "ERROR", "ERROR", "1", "ERROR"}));
    EXPECT_EQ(state, rowstate::kCalculationError);
    // Logistic regression: the error line keeps the target class.
    s.Category = categories::kLogisticRegression;
    s.Threshold = 0.5;
    EXPECT_EQ(Row(Record(9, 1, 0, 0.2, 0, 0.31), s, true), (QStringList{"9", "0.2", "0.31", "0", "1", "Wrong (FN)"}));
    EXPECT_EQ(Row(Record(9, 0, 0, 0, 1), s, true), (QStringList{"9", "ERROR", "ERROR", "ERROR", "0", "ERROR"}));
    // Logic synthesis: the grid hides the target of an error, the file keeps it.
    s.Category = categories::kLogicSynthesis;
    // Logic synthesis puts the target before the model and has no raw output column. Target 0 with
    // model 1 is a false positive.
    EXPECT_EQ(Row(Record(3, 0, 1, 1), s, true), (QStringList{"3", "0", "1", "Wrong (FP)"}));
    EXPECT_EQ(Row(Record(3, 1, 0, 0, 1), s, true), (QStringList{"3", "1", "ERROR", "ERROR"}));
    EXPECT_EQ(Row(Record(3, 1, 0, 0, 1), s, false), (QStringList{"3", "ERROR", "ERROR", "ERROR"}));
    // Regression: residual, relative error outside the range, undefined.
    s.Category = categories::kFunctionFinding;
    s.FitnessFunction = 42;
    EXPECT_EQ(Row(Record(17, 3.5, 3.25, 3.25), s, true, &state), (QStringList{"17", "3.5", "3.25", "0.25"}));
    EXPECT_EQ(state, rowstate::kOrdinary);
    // A residual shows the decimals of its target and model, not the noise
    // of the subtraction.
    const struct {
        double target, model;
        const char* residual;
    } residuals[] = {
        {12.5, 17.49958, "-4.99958"},
        {0.3, 0.1, "0.2"},
        {1e20, 1.5e20, "-5E+19"},
        {-2.75, 1.125, "-3.875"},
        {100, 100, "0"},
    };
    for (const auto& c : residuals)
        EXPECT_EQ(Row(Record(1, c.target, c.model, c.model), s, true)[3], QString::fromLatin1(c.residual))
            << c.target << " " << c.model;
    s.FitnessFunction = 3; // absolute error: the same decimals
    EXPECT_EQ(Row(Record(1, 12.5, 17.49958, 17.49958), s, true)[3], QStringLiteral("4.99958"));
    s.FitnessFunction = 42;
    s.FitnessFunction = 0; // relative error with a selection range
    s.SelectionRange = 5;
    // The relative error is a percentage of the target: |10 - 12| / 10 is 20%. That lies outside
    // the selection range of 5, so the row counts as wrong.
    EXPECT_EQ(Row(Record(1, 10, 12, 12), s, true, &state)[3], QStringLiteral("20"));
    EXPECT_EQ(state, rowstate::kWrong);
    // A target of 0 would mean dividing by zero. The cell reads UNDEFINED and the row has a state
    // of its own, apart from both a wrong row and a calculation error.
    EXPECT_EQ(Row(Record(1, 0, 12, 12), s, true, &state)[3], QStringLiteral("UNDEFINED"));
    EXPECT_EQ(state, rowstate::kUndefined);
    EXPECT_EQ(Row(Record(2, 5, 0, 0, 1), s, true, &state), (QStringList{"2", "5", "ERROR", "ERROR"}));
    EXPECT_EQ(state, rowstate::kCalculationError);
    // The file text: header, records, CR LF after every line.
    std::vector<ResultRecord> records{Record(1, 2, 3, 3)};
    s.FitnessFunction = 42;
    // The second argument limits the number of records. Zero leaves just the header line, and a
    // limit of 5 with one record stops at the end of the list.
    EXPECT_EQ(ResultsText(records, 0, s), QStringLiteral("Record ID\tTarget\tModel\tResidual\r\n"));
    EXPECT_EQ(ResultsText(records, 5, s), QStringLiteral("Record ID\tTarget\tModel\tResidual\r\n1\t2\t3\t-1\r\n"));
    s.Locale = kGerman;
    // Value alone is changed while RawModel stays 3, so the text also shows that a regression row
    // prints Value: 2 - 2.5 gives -0,5. The headings stay the same under the German locale.
    records[0].Value = 2.5;
    EXPECT_EQ(ResultsText(records, 1, s), QStringLiteral("Record ID\tTarget\tModel\tResidual\r\n1\t2\t2,5\t-0,5\r\n"));
}

// The grid shows every value in the general form, as the file does: what
// the model computed keeps its 15 significant digits. A file gives an error
// at the decimals of its target and model, where the grid shows the
// error's general form.
TEST(ResultsTable, TheGridAndTheFileShowTheGeneralForm)
{
    TableSettings s;
    s.Locale = kC;
    const struct {
        long category;
        ResultRecord record;
        QStringList grid, file;
    } cases[] = {
        {categories::kFunctionFinding,
         Record(1, 0.0380759064334241, 0.501656125659714, 0.501656125659714),
         {"1", "0.0380759064334241", "0.501656125659714", "-0.46358021922629"},
         {"1", "0.0380759064334241", "0.501656125659714", "-0.46358021922629"}},
        {categories::kFunctionFinding,
         Record(2, 0, 3.01875e-05, 3.01875e-05),
         {"2", "0", "3.01875E-05", "-3.01875E-05"},
         {"2", "0", "3.01875E-05", "-3.01875E-05"}},
        {categories::kTimeSeries,
         Record(3, 17.49958, 12.5000000000001, 12.5000000000001),
         {"3", "17.49958", "12.5000000000001", "4.9995799999999"},
         {"3", "17.49958", "12.5000000000001", "4.9995799999999"}},
        {categories::kClassification,
         Record(4, 1, 1, 0.987654321098765),
         {"4", "0.987654321098765", "1", "1", "OK (TP)"},
         {"4", "0.987654321098765", "1", "1", "OK (TP)"}},
        {categories::kLogisticRegression,
         Record(5, 0, 0, -2.34567890123456, 0, 3.01875e-05),
         {"5", "-2.34567890123456", "3.01875E-05", "0", "0", "OK (TN)"},
         {"5", "-2.34567890123456", "3.01875E-05", "0", "0", "OK (TN)"}},
    };
    for (const auto& c : cases) {
        // Names the record in any failure message, because both checks below stand in a loop and
        // would otherwise report the same line for each case.
        SCOPED_TRACE(c.record.RecordId);
        s.Category = c.category;
        s.FitnessFunction = 42; // residual
        s.PositiveTarget = 1;
        EXPECT_EQ(Row(c.record, s, false), c.grid);
        EXPECT_EQ(Row(c.record, s, true), c.file);
    }
}

// GetMaxValue looks at the targets here. Its second argument is the last index to include: 0
// covers the first record alone and gives 3, while -1 or an index past the end covers the whole
// list and gives 9.
TEST(ResultsTable, MaxValueAndMinMax)
{
    std::vector<ResultRecord> r{Record(0, 3, 0, 5), Record(1, 9, 0, -2), Record(2, 1, 0, 7), Record(3, 4, 0, 0),
                                Record(4, 2, 0, 1)};
    EXPECT_EQ(rch::GetMaxValue(r, -1), 9);
    EXPECT_EQ(rch::GetMaxValue(r, 10), 9);
    EXPECT_EQ(rch::GetMaxValue(r, 0), 3);
    // The limits come from the raw model outputs, which run from -2 to 7. The targets run from 1
    // to 9 and would give different limits.
    const auto [low, high] = rch::GetMinMax(r);
    EXPECT_EQ(low, -2);
    EXPECT_EQ(high, 7);
}

// ---------------------------------------------------------------------------
// Statistics formatters with templates of a test folder.

class RecordingLabel : public IMarkupLabel {
public:
    void SetHeight(int twips) override { Calls << QStringLiteral("Height=%1").arg(twips); }
    void SetCaption(const QString& caption) override
    {
        Calls << QStringLiteral("Caption");
        Caption = caption;
    }
    QStringList Calls;
    QString Caption;
};

// Makes the rounding threshold a plain field, so a test can change it after the model is already
// in the run's history.
class ThresholdModel : public FakeModel {
public:
    double RoundingThreshold() const override { return Threshold; }
    double Threshold = 0.5;
};

// Gives the formatters an empty template folder, a run with one current model and a set of
// statistics that agree with each other. A test writes the templates it needs with Write, and a
// template it does not write counts as missing.
class Formatters : public testing::Test {
protected:
    void SetUp() override
    {
        statstemplates::SetFolder(QString::fromStdString(folder.Path().string()));
        run.Category = categories::kClassification;
        run.Fitness = 5;
        model = std::make_shared<ThresholdModel>();
        run.History->Models.push_back(model);
        // The current model is counted from one: the history holds a single model and 1 selects
        // it. The formatters receive the run alone and find the threshold through it.
        run.History->Current = 1;
        // With 100 training records a percentage and its count are the same number, so expected
        // texts such as "85% (85)" are easy to check. The validation set has zero records for the
        // test on missing shares.
        RunHelper::AddParamLong(QLatin1String(keys::kTrainSamples), 100, &run);
        RunHelper::AddParamLong(QLatin1String(keys::kTestSamples), 0, &run);
        s.assign(45, 0.0);
        s[1] = 900, s[2] = 0.64, s[5] = 85, s[7] = 0.8, s[8] = 0.9, s[9] = 0.75, s[10] = 0.5;
        // Elements 11 to 14 split the 100 records into 40, 10, 5 and 45. The other figures follow
        // from them: 40 + 45 correct gives the accuracy of 85, 40 + 5 the predicted positives, 10
        // + 45 the predicted negatives, and 40 / 50 the recall of 0.8. Change them together.
        s[11] = 40, s[12] = 10, s[13] = 5, s[14] = 45, s[17] = 0.25, s[22] = 0.8, s[31] = 0.6, s[32] = -0.25;
        s[33] = 0.8, s[34] = 0.9, s[35] = 0.85, s[36] = 0.875;
    }
    // The template folder is shared by the whole process, so it is reset here to keep later tests
    // from reading this test's folder.
    void TearDown() override { statstemplates::SetFolder(QString()); }
    // The assertion needs a void function and ends only this helper when it fails, not the calling
    // test. The file is flushed and closed when the local QFile is destroyed, before a formatter
    // reads it.
    void Write(const char* name, const QString& text)
    {
        QFile file(QString::fromStdString(folder.File(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // As a member the guard covers SetUp, the test body and TearDown, so no test of this fixture
    // has to set the locale itself.
    Locale c{kC};
    TempDir folder;
    FakeRun run;
    std::shared_ptr<ThresholdModel> model;
    std::vector<double> s;
    RecordingLabel label;
};

// Checks the label and the copied text from one call. The label replaces known placeholders and
// compares their names by case, so @accuracy@ stays as written. Recall and Sensitivity show the
// same figure in two forms, 80% and 80.00%.
TEST_F(Formatters, ClassificationFillsEveryPlaceholderAndText)
{
    Write(statstemplates::kClassification,
          QStringLiteral(
              "@Accuracy@|@ERROR@|@POSPRED@|@NEGPRED@|@MATHCORREL@|@THRESHOLD@|@Recall@|@Sensitivity@|@accuracy@"));
    ResultsCLStatsFormatter f;
    f.FormatStatistics(&run, &label, s, 1);
    EXPECT_EQ(label.Calls, (QStringList{"Height=1350", "Caption"}));
    EXPECT_EQ(label.Caption, QStringLiteral("85% (85)|15% (15)|45% (45)|55% (55)|-0.25|0.5|80%|80.00%|@accuracy@"));
    const QStringList lines = f.ToString().split(QStringLiteral("\r\n"));
    // Splitting 17 lines that each end in CR LF leaves an empty eighteenth piece, which the last
    // check confirms. The count is asserted because the checks after it use fixed positions.
    ASSERT_EQ(lines.size(), 18) << "17 lines, each with CR LF";
    EXPECT_EQ(lines[0], QStringLiteral("Fitness\t900"));
    EXPECT_EQ(lines[8], QStringLiteral("Matthews Correlation Coefficient\t-0.25"));
    EXPECT_EQ(lines[12], QStringLiteral("AUC ROC\t0.875"));
    EXPECT_EQ(lines[16], QStringLiteral("Rounding Threshold\t0.5"));
    EXPECT_TRUE(lines[17].isEmpty());
}

// The Matthews correlation ranges from -1 to 1: the label and the copied
// text of both classifying formatters show a negative one as the figure it
// is, the same in both; only a figure that is not a number is undefined.
TEST_F(Formatters, TheMatthewsCorrelationKeepsItsSign)
{
    Write(statstemplates::kClassification, QStringLiteral("@MATHCORREL@"));
    Write(statstemplates::kLogicSynthesis, QStringLiteral("@MATHCORREL@"));
    const struct {
        double Value;
        const char* Shown;
    } cases[] = {
        {-1, "-1"}, {-0.3519, "-0.3519"}, {-0.5227, "-0.5227"}, {0, "0"}, {0.75, "0.75"},
        {std::nan(""), "UNDEFINED"},
    };
    for (const auto& c : cases) {
        s[32] = c.Value;
        const QString line = QStringLiteral("Matthews Correlation Coefficient\t") + QLatin1String(c.Shown);
        ResultsCLStatsFormatter cl;
        cl.FormatStatistics(&run, &label, s, 1);
        EXPECT_EQ(label.Caption, QLatin1String(c.Shown)) << c.Value;
        // The text is split before the search, so the comparison is with a whole line. Searching
        // the unsplit text for the line with 0 would also accept a longer figure that begins with
        // 0.
        EXPECT_TRUE(cl.ToString().split(QStringLiteral("\r\n")).contains(line)) << cl.ToString().toStdString();
        ResultsLSStatsFormatter ls;
        ls.FormatStatistics(&run, &label, s, 1);
        EXPECT_EQ(label.Caption, QLatin1String(c.Shown)) << c.Value;
        EXPECT_TRUE(ls.ToString().split(QStringLiteral("\r\n")).contains(line)) << ls.ToString().toStdString();
    }
}

// Element 4 counts the calculation errors. Once it is above zero, the figures can no longer be
// relied on and become "--", while the count itself is still shown.
TEST_F(Formatters, ClassificationWithCalculationErrors)
{
    Write(statstemplates::kClassification, QStringLiteral("@Accuracy@|@CALCERR@|@THRESHOLD@|@F1@"));
    s[4] = 3;
    model->Threshold = IModel::kThresholdRecalculate;
    ResultsCLStatsFormatter f;
    f.FormatStatistics(&run, &label, s, 1);
    EXPECT_EQ(label.Caption, QStringLiteral("--|3|--|--"));
    const QStringList lines = f.ToString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The first fifteen lines are the statistics. The error count and the rounding threshold
    // follow them, so they are checked apart from the loop.
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral("\t--"))) << lines[i].toStdString();
    EXPECT_EQ(lines[15], QStringLiteral("Calculation Errors\t3"));
    EXPECT_EQ(lines[16], QStringLiteral("Rounding Threshold\t--"));
}

TEST_F(Formatters, NoRecordsShowNoShares)
{
    Write(statstemplates::kClassification, QStringLiteral("@POSPRED@/@NEGPRED@"));
    Write(statstemplates::kLogicSynthesis, QStringLiteral("@POSPRED@/@NEGPRED@/@Correct@"));
    ResultsCLStatsFormatter cl;
    // The last argument selects the data set whose record count the shares are divided by. For set
    // 2 that count is zero, so the shares read "--". The number of correct records needs no
    // division and is still shown.
    cl.FormatStatistics(&run, &label, s, 2); // the validation set has no records
    EXPECT_EQ(label.Caption, QStringLiteral("--/--"));
    ResultsLSStatsFormatter ls;
    ls.FormatStatistics(&run, &label, s, 2);
    EXPECT_EQ(label.Caption, QStringLiteral("--/--/85"));
    // The logic synthesis text has no CR LF after its last line, unlike the classification text.
    // Its accuracy also carries no count in brackets.
    EXPECT_TRUE(ls.ToString().endsWith(QStringLiteral("RMSE\t0.25")));
    EXPECT_TRUE(ls.ToString().contains(QStringLiteral("Accuracy\t85%\r\n"))) << "percent only";
}

// Without a template the formatters differ. Classification leaves the label alone and builds no
// text, function finding leaves the label alone but still builds its text, and time series sets
// the height and an empty caption.
TEST_F(Formatters, MissingTemplateKeepsTheLabel)
{
    ResultsCLStatsFormatter cl;
    cl.FormatStatistics(&run, &label, s, 1);
    EXPECT_TRUE(label.Calls.isEmpty());
    EXPECT_TRUE(cl.ToString().isEmpty());
    // Function finding builds its text all the same; time series empties.
    run.Category = categories::kFunctionFinding;
    ResultsFFStatsFormatter ff;
    ff.FormatStatistics(&run, &label, s, 1);
    EXPECT_TRUE(label.Calls.isEmpty());
    EXPECT_TRUE(ff.ToString().startsWith(QStringLiteral("Fitness\t900\r\nMSE\t0\r\n")));
    ResultsTSStatsFormatter ts;
    ts.FormatStatistics(&run, &label, s, 1);
    // The label has been shared since the start of the test and its log was empty until now, so
    // both calls come from the time series formatter.
    EXPECT_EQ(label.Calls, (QStringList{"Height=870", "Caption"}));
    EXPECT_TRUE(label.Caption.isEmpty());
}

// The fitness function decides between two templates: 2 uses the one with hits and 5 the plain
// one. Hits are not stored but derived from the outliers in element 15: 100 - 7 = 93.
TEST_F(Formatters, FunctionFindingHitsFamily)
{
    run.Category = categories::kFunctionFinding;
    Write(statstemplates::kFunctionFinding, QStringLiteral("plain @Hits@ @RMSE@"));
    Write(statstemplates::kFunctionFindingHits, QStringLiteral("hits @Hits@ @Outliers@ @CORRCOEF@"));
    s[15] = 7;
    run.Fitness = 2;
    ResultsFFStatsFormatter f;
    f.FormatStatistics(&run, &label, s, 1);
    EXPECT_EQ(label.Caption, QStringLiteral("hits 93 7 0.8"));
    EXPECT_TRUE(
        f.ToString().contains(QStringLiteral("R-square\t0.64\r\nOutliers\t7\r\nHits\t93\r\nCalculation Errors\t0")));
    EXPECT_FALSE(f.ToString().endsWith(QStringLiteral("\r\n")));
    // With calculation errors the hit lines come before the correlation.
    s[4] = 2;
    // The same formatter is used again on purpose. Each call has to rebuild the text from the
    // current statistics and keep nothing from the one before.
    f.FormatStatistics(&run, &label, s, 1);
    EXPECT_TRUE(
        f.ToString().contains(QStringLiteral("RAE\t--\r\nOutliers\t--\r\nHits\t--\r\nCorrelation Coefficient\t--")));
    EXPECT_TRUE(f.ToString().endsWith(QStringLiteral("Calculation Errors\t2")));
    run.Fitness = 5;
    s[4] = 0;
    f.FormatStatistics(&run, &label, s, 1);
    // A template may still ask for @Hits@ and gets 93. The fitness function controls the hit lines
    // of the copied text, not whether the placeholder is filled.
    EXPECT_EQ(label.Caption, QStringLiteral("plain 93 0.25"));
    EXPECT_FALSE(f.ToString().contains(QStringLiteral("Hits")));
    EXPECT_FALSE(f.IsEmpty());
    // Fills the placeholders of the template with "--" and marks the formatter as empty, which the
    // preceding FormatStatistics call had left unset.
    f.ShowEmptyStats(&run, &label);
    EXPECT_EQ(label.Caption, QStringLiteral("plain -- --"));
    EXPECT_TRUE(f.IsEmpty());
}

// The record count depends on the view: 1 is the 80 training records, 2 the 10 predictions, 3 the
// 12 test records and 0 training and predictions together, 90. An unknown view counts zero
// records.
TEST_F(Formatters, TimeSeriesRecordCountsAndEmptyView)
{
    run.Category = categories::kTimeSeries;
    RunHelper::AddParamLong(QLatin1String(keys::kTspTrainPredictions), 10, &run);
    RunHelper::AddParamLong(QLatin1String(keys::kTsTestSamples), 12, &run);
    RunHelper::SetParam(QLatin1String(keys::kTrainSamples), 80, &run);
    EXPECT_EQ(ResultsTSStatsFormatter::RecordCount(&run, 0), 90);
    EXPECT_EQ(ResultsTSStatsFormatter::RecordCount(&run, 1), 80);
    EXPECT_EQ(ResultsTSStatsFormatter::RecordCount(&run, 2), 10);
    EXPECT_EQ(ResultsTSStatsFormatter::RecordCount(&run, 3), 12);
    EXPECT_EQ(ResultsTSStatsFormatter::RecordCount(&run, 9), 0);
    RunHelper::AddParamLong(QLatin1String(keys::kTsIsTesting), 1, &run);
    // While the run is testing, the combined view leaves out the predictions and falls from 90 to
    // 80.
    EXPECT_EQ(ResultsTSStatsFormatter::RecordCount(&run, 0), 80);
    Write(statstemplates::kTimeSeries, QStringLiteral("@Fitness@ @CALCERR@ @MSE@ @Hits@ tail@"));
    ResultsTSStatsFormatter f;
    f.FormatStatistics(&run, &label, s, 1);
    // With no outliers the hits equal the 80 training records. The "@" after tail has no partner
    // and stays in the caption.
    EXPECT_EQ(label.Caption, QStringLiteral("900 0 0 80 tail@"));
    const QString text = f.ToString();
    // The empty view still shows the number of calculation errors it is given, here 4, and blanks
    // the rest. It changes the label but not the copied text, although IsEmpty is now true.
    f.ShowEmpty(&run, &label, 4);
    EXPECT_EQ(label.Caption, QStringLiteral("-- 4 -- -- tail@"));
    EXPECT_EQ(f.ToString(), text);
    EXPECT_TRUE(f.IsEmpty());
}

// The scan goes from left to right, pairs each "@" with the next one and replaces the pair and
// what lies between with "--". Spaces are allowed in between, so "@ at the end @" counts as one
// placeholder. In "@@@" the first two pair up and the third stays. A mark without a partner must
// end the scan instead of being searched for again.
TEST(StatsTemplates, EmptyViewScanAlwaysEnds)
{
    EXPECT_EQ(BlankPlaceholders(QStringLiteral("@a@ and @b@")), QStringLiteral("-- and --"));
    EXPECT_EQ(BlankPlaceholders(QStringLiteral("lone @ at the end @")), QStringLiteral("lone --"));
    EXPECT_EQ(BlankPlaceholders(QStringLiteral("@a@ then a lone @")), QStringLiteral("-- then a lone @"));
    EXPECT_EQ(BlankPlaceholders(QStringLiteral("@@@")), QStringLiteral("--@"));
    EXPECT_EQ(BlankPlaceholders(QStringLiteral("@")), QStringLiteral("@"));
    EXPECT_EQ(BlankPlaceholders(QString()), QString());
    EXPECT_EQ(BlankPlaceholders(QStringLiteral("no marks")), QStringLiteral("no marks"));
}

// Folded for a narrow panel, the classification table keeps every caption
// and figure beside each other, the right halves of its rows under the left
// halves, in half its width; small tables stay as they are.
TEST(StatsTemplates, AFoldedTableKeepsEveryPairInHalfTheWidth)
{
    statstemplates::SetFolder(QStringLiteral(MRVN_SOURCE_DIR "/config"));
    QString markup;
    ASSERT_TRUE(statstemplates::Read(QLatin1String(statstemplates::kClassification), markup));
    // The markup has been read, so the shared folder setting can be reset before the rest of the
    // test.
    statstemplates::SetFolder(QString());
    // Each figure named after its caption, to see the pairs stay together.
    static const QRegularExpression placeholder(QStringLiteral("@([A-Za-z0-9]+)@"));
    markup.replace(placeholder, QStringLiteral("v-\\1"));
    const QString folded = FoldStatisticsTable(markup);
    // Lays the markup out as a document and returns its caption and figure pairs, with the column
    // count and natural width through the references. Reading the laid-out table instead of the
    // raw markup means that a change in tags or spacing does not matter.
    const auto pairsOf = [](const QString& html, int& columns, double& width) {
        QTextDocument document;
        document.setHtml(html);
        width = document.idealWidth();
        QTextTable* table = nullptr;
        // The cast gives null for a frame that is not a table, so the loop stops at the first real
        // table. When there is none, table is null and the result is zero columns and no pairs.
        for (QTextFrame* frame : document.rootFrame()->childFrames())
            if ((table = qobject_cast<QTextTable*>(frame)))
                break;
        std::vector<std::pair<QString, QString>> pairs;
        columns = table ? table->columns() : 0;
        // Captions stand in even columns with their figures to the right, hence the step of two.
        // Rows run in the inner loop, so the pairs come out column by column, which the position
        // checks below rely on.
        for (int c = 0; table && c + 1 < table->columns(); c += 2)
            for (int r = 0; r < table->rows(); ++r) {
                const auto text = [&](int column) {
                    // Selects the cell from its first to its last position. KeepAnchor holds the
                    // start in place while the cursor moves; without it nothing would be selected.
                    QTextCursor at = table->cellAt(r, column).firstCursorPosition();
                    at.setPosition(table->cellAt(r, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    return at.selectedText().trimmed();
                };
                // A row with fewer pairs than the table has room for leaves blank cells, and these
                // are not counted as pairs.
                if (!text(c).isEmpty())
                    pairs.emplace_back(text(c), text(c + 1));
            }
        return pairs;
    };
    int wideColumns = 0, foldedColumns = 0;
    double wideWidth = 0, foldedWidth = 0;
    auto wide = pairsOf(markup, wideColumns, wideWidth);
    auto narrow = pairsOf(folded, foldedColumns, foldedWidth);
    EXPECT_EQ(wideColumns, 8);
    EXPECT_EQ(foldedColumns, 4);
    // Eight columns become four, so about half the width is expected. The limit of 0.6 leaves room
    // for margins and for columns of unequal width.
    EXPECT_LT(foldedWidth, wideWidth * 0.6);
    ASSERT_EQ(wide.size(), 18u);
    // Down the first column: the left halves of the rows, then the right.
    EXPECT_EQ(narrow[0], std::make_pair(QStringLiteral("Accuracy:"), QStringLiteral("v-Accuracy")));
    // Index 5 is the sixth pair down the first column, where the right halves of the rows begin
    // after the left ones.
    EXPECT_EQ(narrow[5], std::make_pair(QStringLiteral("Recall:"), QStringLiteral("v-Recall")));
    // Folding changes the order, so both lists are sorted before they are compared. Equal lists
    // then mean that no pair was lost, doubled or given another figure.
    std::sort(wide.begin(), wide.end());
    std::sort(narrow.begin(), narrow.end());
    EXPECT_EQ(narrow, wide) << "the same pairs";

    // Two pairs per row already fit a narrow panel, so the markup has to come back character for
    // character. The same holds for text without a table.
    const QString small =
        QStringLiteral("<table><tr><td>A:</td><td>1</td><td>B:</td><td>2</td></tr></table>");
    EXPECT_EQ(FoldStatisticsTable(small), small);
    EXPECT_EQ(FoldStatisticsTable(QStringLiteral("no table")), QStringLiteral("no table"));
}

// Guards the templates that ship with the program: a placeholder renamed in a file would no longer
// be filled, and its figure would be missing from the label without any error.
TEST(StatsTemplates, ShippedTemplatesCarryTheirPlaceholders)
{
    statstemplates::SetFolder(QStringLiteral(MRVN_SOURCE_DIR "/config"));
    struct Case {
        const char* File;
        QStringList Names;
    } cases[] = {
        {statstemplates::kClassification,
         {"Accuracy", "Sensitivity", "Recall", "CORRCOEF", "ERROR", "Specificity", "Precision", "RSQUARE", "POSPRED",
          "PPV", "F1", "CALCERR", "NEGPRED", "NPV", "AUCROC", "THRESHOLD", "MATHCORREL", "JaccardSimilarity"}},
        {statstemplates::kLogicSynthesis,
         {"Accuracy", "Sensitivity", "Recall", "CORRCOEF", "ERROR", "Specificity", "Precision", "RSQUARE", "RMSE",
          "JaccardSimilarity", "POSPRED", "PPV", "F1", "NEGPRED", "NPV", "MATHCORREL", "Correct", "Wrong"}},
        {statstemplates::kFunctionFinding,
         {"MSE", "RAE", "RSE", "CORRCOEF", "RMSE", "MAE", "RRSE", "RSQUARE", "CALCERR"}},
        {statstemplates::kFunctionFindingHits,
         {"MSE", "RAE", "RSE", "CORRCOEF", "RMSE", "MAE", "RRSE", "RSQUARE", "CALCERR", "Outliers", "Hits"}},
        {statstemplates::kTimeSeries,
         {"Fitness", "MSE", "RAE", "RSE", "CORRCOEF", "RMSE", "MAE", "RRSE", "RSQUARE", "CALCERR"}},
        {statstemplates::kTimeSeriesHits,
         {"Fitness", "MSE", "RAE", "RSE", "CORRCOEF", "RMSE", "MAE", "RRSE", "RSQUARE", "CALCERR", "Outliers", "Hits"}},
    };
    for (const Case& c : cases) {
        QString text;
        ASSERT_TRUE(statstemplates::Read(QLatin1String(c.File), text)) << c.File;
        // The name is searched with its marks on both sides. Without them, MSE would also be found
        // inside @RMSE@ and a missing placeholder could go unnoticed.
        for (const QString& name : c.Names)
            EXPECT_TRUE(text.contains(QLatin1Char('@') + name + QLatin1Char('@')))
                << c.File << " " << name.toStdString();
        // After the empty view no "@" is left: every one belongs to a placeholder.
        EXPECT_FALSE(BlankPlaceholders(text).contains(QLatin1Char('@'))) << c.File;
    }
    statstemplates::SetFolder(QString());
}

} // namespace
