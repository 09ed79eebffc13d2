// Settings no run can start with: the check before a run and the engine
// refuse each one with the same words, which name the setting and what it
// may be, and the run panel shows those words, not an error with advice to
// restart.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "interfaces/MrvnError.h"
#include "library/runner/RunControlHelpers.h"
#include "platform/core/Run.h"
#include "platform/core/RunFixture.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/SettingsCheck.h"

namespace {

namespace keys = runfile::keys;
using runfile::ParamValue;

// Puts one parameter into the run file directly, with no run object in between. The tests call it
// before they open the run they examine, so that the run is opened on the changed file.
void Store(const std::string& path, const std::string& key, const ParamValue& value)
{
    // A key is the namespace and the element joined by '#', so "A#B" is stored as namespace A and
    // element B. The key must contain a '#': without one, find returns npos, npos + 1 wraps to 0,
    // and the whole key would land in both parts.
    const auto hash = key.find('#');
    // The connection is local to the call, so it goes away before the caller opens the file again.
    // Two Store calls in a row therefore open the file twice, one after the other.
    runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
    // The ParamValue carries its own type into the file. That is how the table can hold the same
    // setting as a whole number, a double or a text: genes of 1e15 appear once through FromLong
    // and once through FromDouble, and both must give the same refusal.
    runfile::writer::WriteParameter(db, {key.substr(0, hash), key.substr(hash + 1), value});
}

// One way to spoil a valid run file, with the refusal it must lead to. Parameters are stored first
// and Sql runs after them, so a case may use both, and its SQL then sees the rows the parameters
// left.
struct BadSettings {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands of parameter names.
    const char* Name;
    // The run's changes: parameters, or SQL where no parameter says it.
    std::vector<std::pair<const char*, ParamValue>> Parameters;
    // Null when the parameters say it all. SQL is needed for cells ParamValue is not used for
    // here, such as NULL, a blob or a text in intvalue, and for the FunctionSet table. The index
    // 4294967298 is 2^32 + 2: cut to 32 bits it would be 2, the index '*' already has, and the bad
    // row would pass for a good one. The message must therefore show the full number.
    const char* Sql;
    // Texts are quoted as SQL literals, so a quote inside is doubled: it's appears as 'it''s'. A
    // long text is cut after 40 characters and closed with dots: of the 46 in HeadAsALongText, 26
    // letters, 10 digits and ABCD remain. Changing the wording of a refusal means changing it here
    // too, since it is compared whole.
    const char* Expected; // the whole refusal
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BadSettings. Without it, a failing case would be printed as the raw bytes of the struct,
// which are mostly pointers.
void PrintTo(const BadSettings& c, std::ostream* os) { *os << c.Name; }

// Holds no state: each case builds its own folder and run file in the test body, so cases can run
// alone or in any order.
class SettingsRefusal : public ::testing::TestWithParam<BadSettings> {};

// Takes each case through three stages on one file: the run's own check, the engine started on the
// path, and the panel's message built from what the engine returned. Comparing the first two with
// the same Expected is what ties their wording together.
TEST_P(SettingsRefusal, BeforeTheRunAndInTheEngineInTheSameWords)
{
    const BadSettings& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("run.gep");
    fixture::WriteRunFile(path);
    // Shared by both openings below, so the run before the change and the run after it differ in
    // the file's content and not in how they were opened.
    core::RunFiles::OpenOptions options;
    options.TempFolder = QString::fromStdString(dir.Path().string());
    {
        // The fixture itself passes both.
        auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
        QString reason;
        // ASSERT rather than EXPECT: if the untouched file were refused, a later refusal would
        // prove nothing about the case's change. The enclosing block also ends this run before the
        // file is written to.
        ASSERT_TRUE(run->ValidateSettings(reason)) << reason.toStdString();
    }
    // Thresholds need two entries: the type that makes the run use the threshold, and the bad
    // value itself. Types 0 and 6 do so, while the last test shows types for which a NaN passes.
    for (const auto& [key, value] : c.Parameters)
        Store(path, key, value);
    // When a case has both parts, both faults are in the file at the same time.
    // FunctionSetBeforeTheOtherSettings relies on this: it stores fitness function 9999 and a
    // weight of 2000000000, and expects the weight's message alone, which fixes the order of the
    // checks.
    if (c.Sql) {
        runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
        db.Exec(c.Sql);
    }

    // A new run is needed here, because the first one was opened on the file as it stood before
    // the change.
    auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
    QString before;
    // EXPECT lets the test go on after a failure, so one run of a case reports on the check, the
    // engine and the panel together.
    EXPECT_FALSE(run->ValidateSettings(before));
    EXPECT_EQ(before.toStdString(), c.Expected);

    long count = -1;
    // The engine is given the path and not the run object, so its refusal can't be borrowed from
    // the ValidateSettings call above.
    const long code = engine::EvolveMainFF({}, 3, 0, 5, 0, 1, 0, path, path, dir.File("result.txt"), {}, {}, count);
    EXPECT_EQ(code, engine::result::kBadSettings);
    // LastResultMessage takes no argument that says which call it belongs to, so it has to be read
    // after EvolveMainFF and before the engine is started again.
    EXPECT_EQ(engine::LastResultMessage(), c.Expected);

    // The panel gets the real code and message of the call above, not made-up ones, so this stage
    // also covers the way from the engine's result to the text on screen.
    const runner::RunResultMessage shown = runner::RunControlHelpers::ResultMessage(
        code, false, 100, false, QString::fromStdString(engine::LastResultMessage()));
    // Looks for the refusal inside the text, which leaves the panel free to put words of its own
    // around it. Going through Latin-1 loses nothing, as the expected refusals are plain ASCII.
    EXPECT_TRUE(shown.Text.contains(QString::fromLatin1(c.Expected))) << shown.Text.toStdString();
    EXPECT_FALSE(shown.Text.contains(QStringLiteral("Restart"))) << shown.Text.toStdString();
}

// The numeric cases sit where a narrowing would show. 2147483648 is one above the largest 32-bit
// value and would turn into -2147483648; -2147483649 is one below the smallest and would turn into
// 2147483647; 2^40 would turn into 0. Each refusal must name the number as stored. The threshold
// -1.7e308 is a finite double, yet lies outside the limit of 1e300, so a mere test for infinity
// would not catch it. The function at the end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRefusal,
    ::testing::Values(
        BadSettings{"UnknownCategory",
                    {{keys::kProblemCategory, ParamValue::FromLong(77)}},
                    nullptr,
                    "The problem category 77 is unknown: it must be between 0 and 4."},
        BadSettings{"UnknownFitnessFunction",
                    {{keys::kErrorType, ParamValue::FromLong(9999)}},
                    nullptr,
                    "The fitness function 9999 is unknown: choose one of the fitness functions the Settings panel "
                    "lists for the problem."},
        // Codes the file holds as numbers that are not whole: the engine
        // narrows none of them to a code of its choosing.
        BadSettings{"FractionalCategory",
                    {{keys::kProblemCategory, ParamValue::FromDouble(1.5)}},
                    nullptr,
                    "The problem category 1.5 is unknown: it must be between 0 and 4."},
        BadSettings{"NaNCategory",
                    {{keys::kProblemCategory, ParamValue::FromText("nan")}},
                    nullptr,
                    "The problem category nan is unknown: it must be between 0 and 4."},
        BadSettings{"FractionalFitnessFunction",
                    {{keys::kErrorType, ParamValue::FromDouble(12.5)}},
                    nullptr,
                    "The fitness function 12.5 is unknown: choose one of the fitness functions the Settings panel "
                    "lists for the problem."},
        BadSettings{"NaNLinkingFunction",
                    {{keys::kLinkingFunction, ParamValue::FromText("nan")}},
                    nullptr,
                    "The linking function nan is unknown: it must be one of Addition (0), Subtraction (1), "
                    "Multiplication (2), Division (3), Avg2 (98), Min (92), Max (95), And (10001), Or (10002), Nand "
                    "(10003), Nor (10004), Xor (10005), Nxor (10006), Less Than (10022), Greater Than (10023), Less "
                    "Or Equal (10024), Greater Or Equal (10025)."},
        BadSettings{"NaNRate",
                    {{keys::kGeneOperatorRates[0], ParamValue::FromText("nan")}},
                    nullptr,
                    "The rate of the operator Mutation is nan: a rate must be a number between 0 and 1."},
        BadSettings{"UnknownLinkingFunction",
                    {{keys::kLinkingFunction, ParamValue::FromLong(77)}},
                    nullptr,
                    "The linking function 77 is unknown: it must be one of Addition (0), Subtraction (1), "
                    "Multiplication (2), Division (3), Avg2 (98), Min (92), Max (95), And (10001), Or (10002), Nand "
                    "(10003), Nor (10004), Xor (10005), Nxor (10006), Less Than (10022), Greater Than (10023), Less "
                    "Or Equal (10024), Greater Or Equal (10025)."},
        BadSettings{"NaNThreshold",
                    {{keys::kThresholdType, ParamValue::FromLong(0)}, {keys::kThreshold, ParamValue::FromText("nan")}},
                    nullptr,
                    "The Rounding Threshold is nan: it must be a number between -1e+300 and 1e+300."},
        BadSettings{"InfiniteThreshold",
                    {{keys::kThresholdType, ParamValue::FromLong(6)}, {keys::kThreshold, ParamValue::FromText("inf")}},
                    nullptr,
                    "The Rounding Threshold is inf: it must be a number between -1e+300 and 1e+300."},
        BadSettings{"LowestDoubleThreshold",
                    {{keys::kThresholdType, ParamValue::FromLong(0)},
                     {keys::kThreshold, ParamValue::FromDouble(-1.7e308)}},
                    nullptr,
                    "The Rounding Threshold is -1.7e+308: it must be a number between -1e+300 and 1e+300."},
        BadSettings{"NoGenes",
                    {{keys::kGenes, ParamValue::FromLong(0)}},
                    nullptr,
                    "Number of Genes is 0: it must be between 1 and 65."},
        BadSettings{"EmptyFunctionSet",
                    {},
                    "UPDATE FunctionSet SET selected = 0",
                    "The function set is empty: select at least one function that takes arguments."},
        // Numbers at their own width: never cut to 32 bits on the way.
        BadSettings{"GenesOf1e15",
                    {{keys::kGenes, ParamValue::FromLong(1000000000000000LL)}},
                    nullptr,
                    "Number of Genes is 1000000000000000: it must be between 1 and 65."},
        BadSettings{"GenesJustBeyond32Bits",
                    {{keys::kGenes, ParamValue::FromLong(2147483648LL)}},
                    nullptr,
                    "Number of Genes is 2147483648: it must be between 1 and 65."},
        BadSettings{"HeadJustBelow32Bits",
                    {{keys::kHead, ParamValue::FromLong(-2147483649LL)}},
                    nullptr,
                    "Head Size is -2147483649: it must be between 1 and 257."},
        BadSettings{"GenesOf2To40",
                    {{keys::kGenes, ParamValue::FromLong(1099511627776LL)}},
                    nullptr,
                    "Number of Genes is 1099511627776: it must be between 1 and 65."},
        BadSettings{"GenesOf1e15AsAFloat",
                    {{keys::kGenes, ParamValue::FromDouble(1e15)}},
                    nullptr,
                    "Number of Genes is 1000000000000000: it must be between 1 and 65."},
        // A sized setting the file holds as no number is refused as the
        // file holds it: never read as the number a text begins with, the
        // filler -1 of the number column, or a fallback of the reader's.
        BadSettings{"HeadAsAText",
                    {},
                    "UPDATE RunParameters SET intvalue = 'abc' WHERE element = 'Head'",
                    "Head Size is 'abc': it must be a whole number between 1 and 257."},
        BadSettings{"HeadAsATextBeginningWithANumber",
                    {},
                    "UPDATE RunParameters SET intvalue = '12abc' WHERE element = 'Head'",
                    "Head Size is '12abc': it must be a whole number between 1 and 257."},
        BadSettings{"HeadAsNaN",
                    {},
                    "UPDATE RunParameters SET intvalue = 'NaN' WHERE element = 'Head'",
                    "Head Size is 'NaN': it must be a whole number between 1 and 257."},
        BadSettings{"HeadAsNull",
                    {},
                    "UPDATE RunParameters SET intvalue = NULL WHERE element = 'Head'",
                    "Head Size is NULL: it must be a whole number between 1 and 257."},
        BadSettings{"HeadAsABlob",
                    {},
                    "UPDATE RunParameters SET intvalue = X'00FF41' WHERE element = 'Head'",
                    "Head Size is X'00FF41': it must be a whole number between 1 and 257."},
        BadSettings{"HeadAsATextWithAQuote",
                    {},
                    "UPDATE RunParameters SET intvalue = 'it''s' WHERE element = 'Head'",
                    "Head Size is 'it''s': it must be a whole number between 1 and 257."},
        BadSettings{"HeadAsALongText",
                    {},
                    "UPDATE RunParameters SET intvalue = 'abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ' "
                    "WHERE element = 'Head'",
                    "Head Size is 'abcdefghijklmnopqrstuvwxyz0123456789ABCD...': it must be a whole number between 1 "
                    "and 257."},
        BadSettings{"HeadAsATextOfAStringRow",
                    {{keys::kHead, ParamValue::FromText("abc")}},
                    nullptr,
                    "Head Size is 'abc': it must be a whole number between 1 and 257."},
        BadSettings{"HeadAsInfinityInAStringRow",
                    {{keys::kHead, ParamValue::FromText("inf")}},
                    nullptr,
                    "Head Size is 'inf': it must be a whole number between 1 and 257."},
        BadSettings{"HeadAsNullInADoubleRow",
                    {},
                    "UPDATE RunParameters SET valtype = 5, floatvalue = NULL WHERE element = 'Head'",
                    "Head Size is NULL: it must be a whole number between 1 and 257."},
        BadSettings{"PopulationAsAText",
                    {},
                    "UPDATE RunParameters SET intvalue = 'many' WHERE element = 'Chromosomes'",
                    "Number of Chromosomes is 'many': it must be a whole number between 1 and 4097."},
        BadSettings{"GenesAsAFraction",
                    {{keys::kGenes, ParamValue::FromDouble(2.5)}},
                    nullptr,
                    "Number of Genes is 2.5: it must be a whole number between 1 and 65."},
        BadSettings{"GenesAsAFractionInTheWholeNumberColumn",
                    {},
                    "UPDATE RunParameters SET intvalue = 2.5 WHERE element = 'Genes'",
                    "Number of Genes is 2.5: it must be a whole number between 1 and 65."},
        // A code that is not a whole number, whichever column holds it.
        BadSettings{"CategoryAsAFractionInTheWholeNumberColumn",
                    {},
                    "UPDATE RunParameters SET intvalue = 1.5 WHERE element = 'ProblemCategory'",
                    "The problem category 1.5 is unknown: it must be between 0 and 4."},
        BadSettings{"CategoryAsAFractionInText",
                    {{keys::kProblemCategory, ParamValue::FromText("1.5")}},
                    nullptr,
                    "The problem category 1.5 is unknown: it must be between 0 and 4."},
        BadSettings{"FitnessFunctionAsAFractionInTheWholeNumberColumn",
                    {},
                    "UPDATE RunParameters SET intvalue = 1.5 WHERE element = 'ErrorType'",
                    "The fitness function 1.5 is unknown: choose one of the fitness functions the Settings panel "
                    "lists for the problem."},
        BadSettings{"LinkingFunctionAsAFraction",
                    {{keys::kLinkingFunction, ParamValue::FromDouble(2.5)}},
                    nullptr,
                    "The linking function 2.5 is unknown: it must be one of Addition (0), Subtraction (1), "
                    "Multiplication (2), Division (3), Avg2 (98), Min (92), Max (95), And (10001), Or (10002), Nand "
                    "(10003), Nor (10004), Xor (10005), Nxor (10006), Less Than (10022), Greater Than (10023), Less "
                    "Or Equal (10024), Greater Or Equal (10025)."},
        // Function sets the engine refuses: the check before the run
        // refuses them as the engine does, before anything else it finds.
        BadSettings{"FunctionWeightOfTwoBillion",
                    {},
                    "UPDATE FunctionSet SET weight = 2000000000 WHERE symbol = '*'",
                    "The function \"*\" has the weight 2000000000: it must be between 0 and 1024."},
        BadSettings{"FunctionIndexBeyond32Bits",
                    {},
                    "UPDATE FunctionSet SET idx = 4294967298 WHERE symbol = '*'",
                    "The function \"*\" has the index 4294967298: it must be between 0 and 2147483647."},
        BadSettings{"FunctionIndexOfNoBuiltIn",
                    {},
                    "UPDATE FunctionSet SET idx = 777 WHERE symbol = '*'",
                    "The function index 777 names no built-in function."},
        BadSettings{"FunctionOfTheWrongArity",
                    {},
                    "UPDATE FunctionSet SET arity = 3 WHERE symbol = '*'",
                    "The function \"*\" takes 2 arguments, not 3."},
        BadSettings{"FunctionIndexSelectedTwice",
                    {},
                    "INSERT INTO FunctionSet (idx, type, name, arity, selected, editable, shortdef, symbol, weight, "
                    "itemtype, paramlst, definition) SELECT idx, type, name, arity, selected, editable, shortdef, "
                    "symbol, weight, itemtype, paramlst, definition FROM FunctionSet WHERE symbol = '*'",
                    "The function index 2 is selected twice: a function set holds each function once."},
        BadSettings{"FunctionSetBeforeTheOtherSettings",
                    {{keys::kErrorType, ParamValue::FromLong(9999)}},
                    "UPDATE FunctionSet SET weight = 2000000000 WHERE symbol = '*'",
                    "The function \"*\" has the weight 2000000000: it must be between 0 and 1024."}),
    [](const auto& info) { return std::string(info.param.Name); });

// A head the file holds as no number gives no gene size, which the report
// and the Run panel's charts take from the run; a valid file's head as the
// text of a number reads as that number in the run, the check before a run
// and the engine alike.
TEST(SettingsRefusal, AHeadIsReadOneWayByTheRunTheCheckAndTheEngine)
{
    struct Case {
        const char* Name;
        const char* Sql;
        // Also gives the expected gene size: with functions of two arguments a head of h needs a
        // tail of h + 1, so 6 gives 6 + 7 = 13 and 7 gives 7 + 8 = 15. With 0 the gene size must
        // be 0 as well, not the 1 the formula would yield.
        long Head; // as the run and the engine read it; 0: no number
    };
    // The last two rows keep the value outside intvalue and put -1 there: valtype 8 goes with
    // longtextvalue, valtype 5 with floatvalue. A reader that looked at intvalue regardless of
    // valtype would get -1 instead of 6 or 7. The fraction 2.5 must count as no number, neither
    // cut to 2 nor rounded to 3.
    const Case cases[] = {
        {"Text", "UPDATE RunParameters SET intvalue = 'abc' WHERE element = 'Head'", 0},
        {"TextBeginningWithANumber", "UPDATE RunParameters SET intvalue = '12abc' WHERE element = 'Head'", 0},
        {"Null", "UPDATE RunParameters SET intvalue = NULL WHERE element = 'Head'", 0},
        {"Blob", "UPDATE RunParameters SET intvalue = X'3132' WHERE element = 'Head'", 0},
        {"Fraction", "UPDATE RunParameters SET intvalue = 2.5 WHERE element = 'Head'", 0},
        {"TextOfANumberInAStringRow",
         "UPDATE RunParameters SET valtype = 8, intvalue = -1, longtextvalue = '6' WHERE element = 'Head'", 6},
        {"WholeNumberInADoubleRow",
         "UPDATE RunParameters SET valtype = 5, intvalue = -1, floatvalue = 7.0 WHERE element = 'Head'", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder and file for each case, because the SQL changes the row for good and the
        // next case must start from the fixture's head.
        TempDir dir;
        const std::string path = dir.File("run.gep");
        fixture::WriteRunFile(path);
        {
            // The inner block ends the connection before the run and the engine open the same
            // file.
            runfile::SqliteDb db(path, runfile::SqliteDb::Mode::ReadWrite);
            db.Exec(c.Sql);
        }
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString(dir.Path().string());
        auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
        QString reason;
        // The result and the reason are both kept: the reason explains a failure here, and further
        // down it is the text the engine's exception has to match.
        const bool valid = run->ValidateSettings(reason);
        EXPECT_EQ(valid, c.Head > 0) << reason.toStdString();
        // The fixture's functions take two arguments: a gene is 2h + 1 long.
        EXPECT_EQ(run->GeneSize(), c.Head > 0 ? 2 * c.Head + 1 : 0);
        if (c.Head > 0) {
            // A throw from LoadProblem on a valid head is not caught here, and GoogleTest reports
            // it as a failure of the test.
            EXPECT_EQ(engine::LoadProblem(path, false).Settings.Head, c.Head);
        } else {
            try {
                engine::LoadProblem(path, false);
                // Reached only if LoadProblem returned. ADD_FAILURE records the failure without
                // throwing, so the handler below doesn't swallow it; an exception of a type other
                // than MrvnError leaves the loop and fails the test.
                ADD_FAILURE() << "the engine took the head";
            } catch (const MrvnError& e) {
                // Compares the engine with the check instead of with a fixed text, so this test
                // holds the two together even if the wording changes.
                EXPECT_EQ(e.Description(), reason.toStdString());
            }
        }
    }
}

// The threshold counts only where the run cuts its outputs at it: another
// threshold type, or another category, leaves a NaN threshold unread.
TEST(SettingsRefusal, AThresholdTheRunDoesNotUseIsNotChecked)
{
    // The counterpart of NaNThreshold in the table: the same stored NaN, refused there with
    // threshold type 0, must be accepted with types 1 and 11.
    for (const long type : {1L, 11L}) {
        TempDir dir;
        const std::string path = dir.File("run.gep");
        fixture::WriteRunFile(path);
        Store(path, keys::kThresholdType, ParamValue::FromLong(type));
        // The NaN has to be in the file for the test to mean anything; with the fixture's own
        // threshold the check could pass without showing that the value was ignored.
        Store(path, keys::kThreshold, ParamValue::FromText("nan"));
        core::RunFiles::OpenOptions options;
        options.TempFolder = QString::fromStdString(dir.Path().string());
        auto run = core::RunFiles::OpenRunFile(QString::fromStdString(path), options);
        QString reason;
        // The type goes into the message because this loop has no SCOPED_TRACE to tell which round
        // failed.
        EXPECT_TRUE(run->ValidateSettings(reason)) << type << ": " << reason.toStdString();
    }
}

} // namespace
