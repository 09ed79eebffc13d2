/*
 * Drives the script editor's logic without a window. Init gives ScriptTester a mode, a run and a
 * function item; TestUDF, TestDDF or a click on Save then runs the script and collects the
 * messages in Output. A UDF is evaluated record by record on the training set until one fails or
 * Stop is pressed, while a DDF gets a single verdict. FakeView takes the place of the window, and
 * its event pump is the way a test presses Stop while a script is still running. Save accepts the
 * item and hides the form after a passed test, but not after a failed or stopped one.
 */
#include "library/functions/ScriptTester.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

#include "interfaces/MrvnError.h"
#include "library/foundation/FakeRun.h"
#include "platform/core/runfile/keys/Data.h"

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using functions::ScriptTester;
using namespace std::chrono_literals;

struct TesterFixture {
    // Record n has the inputs n and 10n and the response 0, so a script that adds its terminals
    // gives 11n: 11, 22, 33.
    explicit TesterFixture(long category = 2, int records = 3)
    {
        auto training = std::make_shared<FakeDataSet>();
        training->Columns = {{}, {}, {}};
        for (int r = 0; r < records; ++r) {
            training->Columns[0].push_back(r + 1);
            training->Columns[1].push_back(10 * (r + 1));
            training->Columns[2].push_back(0);
        }
        training->Terminals = 2;
        run.DataSets[1] = training;
        run.Category = category;
        // Kept equal to the length of the columns, so that the number of records walked is the
        // number asked for.
        run.Params.Put(QLatin1String(runfile::keys::kTrainSamples), records, 3);
    }
    FakeRun run;
};

// The editor's window as the tests see it: what it was told, and a pump that
// may click a button while a test runs.
struct FakeView final : functions::IScriptTesterView {
    // Called by the tester while a test is running, so a click made in OnPump re-enters the tester
    // with that test still on the stack.
    void PumpEvents() override
    {
        // Calling an empty std::function throws, and several tests set a view without a pump
        // action.
        if (OnPump)
            OnPump();
    }
    void Inform(const QString& text) override { Told = text; }
    void FocusArity() override { Focused = true; }
    void OutputChanged() override {}
    void BusyChanged(bool) override {}
    void ReportError(long, const QString&, const QString&) override {}

    std::function<void()> OnPump;
    QString Told;
    bool Focused = false;
};

// The parameter list stays empty here; the tester makes the header from the symbol and the arity.
FunctionItem Item(long type, const QString& symbol, const QString& body, long arity = 0)
{
    FunctionItem f;
    f.itemtype = type;
    f.symbol = symbol;
    f.definition = body;
    f.arity = arity;
    return f;
}

// CheckResult reports a bad value by throwing. The error number is returned so that a table can
// compare it, and 0 means that nothing was thrown.
long RaisedNumber(const QVariant& value, bool booleanRun)
{
    try {
        ScriptTester::CheckResult(value, booleanRun);
    } catch (const MrvnError& e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST(ScriptTester, ResultChecksComeInTheirOrder)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QVariant value;
        bool booleanRun;
        long number;
    };
    // The order shows where two rules could apply: minus infinity in a Boolean run is an infinite
    // result, not a value outside the allowed ones. The text "12" passes because it reads as a
    // number, and 2.0 is refused in a Boolean run although an ordinary run takes such numbers. In
    // a Boolean run -1 counts as valid beside 0 and 1.
    const Case cases[] = {
        {QVariant(), false, ScriptTester::kNoValue},
        {QVariant(QStringLiteral("abc")), false, ScriptTester::kNotNumeric},
        {QVariant(QStringLiteral("12")), false, 0},
        {QVariant(inf), false, ScriptTester::kInfiniteResult},
        {QVariant(-inf), true, ScriptTester::kInfiniteResult},
        {QVariant(nan), true, ScriptTester::kUndefinedResult},
        {QVariant(2.5), false, 0},
        {QVariant(2.0), true, ScriptTester::kUndefinedResult},
        {QVariant(true), true, 0},
        {QVariant(false), true, 0},
        {QVariant(-1.0), true, 0},
        {QVariant(1.0), true, 0},
        {QVariant(0.0), true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedNumber(c.value, c.booleanRun), c.number) << c.value.toString().toStdString();
}

TEST(ScriptTester, RecordNumbersFollowTheFormat)
{
    EXPECT_EQ(ScriptTester::RecordNumber(1), QStringLiteral("01"));
    // Numbers are not padded to a fixed width: 123456 still gets one zero in front, while from
    // seven digits on the number stands as it is.
    EXPECT_EQ(ScriptTester::RecordNumber(123456), QStringLiteral("0123456"));
    EXPECT_EQ(ScriptTester::RecordNumber(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(ScriptTester::RecordNumber(12345678), QStringLiteral("12345678"));
}

TEST(ScriptTester, AValidUdfIsEvaluatedOnEveryTrainingRecord)
{
    TesterFixture f;
    ScriptTester t;
    t.Init(ScriptTester::StaticUdfMode, &f.run, Item(2, "UDF01", "{ return terminals[0] + terminals[1]; }"), false);
    EXPECT_EQ(t.Header(), QStringLiteral("function UDF01()"));
    EXPECT_FALSE(t.ArityVisible());
    EXPECT_TRUE(t.StopVisible());
    EXPECT_TRUE(t.TestUDF());
    // Two heading lines, one line per record and two closing lines; the Stop test below counts on
    // this layout.
    EXPECT_EQ(t.Output(), (QStringList{"Testing script...", "Running against the Training Set...",
                                       "Record 01 - Result: 11", "Record 02 - Result: 22", "Record 03 - Result: 33",
                                       "Evaluated 3 records without errors.", "The function is valid."}));
    EXPECT_FALSE(t.Busy());
}

TEST(ScriptTester, FailingUdfsReportTheErrorAndTheRecord)
{
    struct Case {
        const char* body;
        QStringList tail; // the last lines
    };
    // The result line is written before the value is checked, so a refused value still appears
    // above its error. In the last case record 1 has the terminal 1 and passes; record 2 has 2,
    // divides by zero and is the one named.
    const Case cases[] = {
        {"{ var x = 1; }",
         {"Record 01 - Result: ", "The function must return a value. - Record 1", "Invalid function."}},
        {"{ return 'text'; }",
         {"Record 01 - Result: text", "The function must return a numeric value. - Record 1", "Invalid function."}},
        {"{ return terminals[0] > 1 ? 1 / 0 : 1; }",
         {"Record 02 - Result: Infinity", "Division by zero or infinite result. - Record 2", "Invalid function."}},
    };
    for (const Case& c : cases) {
        TesterFixture f;
        ScriptTester t;
        t.Init(ScriptTester::StaticUdfMode, &f.run, Item(2, "UDF01", c.body), false);
        EXPECT_FALSE(t.TestUDF()) << c.body;
        // Takes as many lines from the end as the case lists, so the heading lines need not be
        // repeated.
        EXPECT_EQ(t.Output().mid(t.Output().size() - c.tail.size()), c.tail) << c.body;
    }
}

TEST(ScriptTester, ASyntaxErrorIsReportedByNumberAndLineBeforeAnyRecord)
{
    TesterFixture f;
    ScriptTester t;
    t.Init(ScriptTester::StaticUdfMode, &f.run, Item(2, "UDF01", "{\n  return (;\n}"), false);
    EXPECT_FALSE(t.TestUDF());
    // Three lines leave no room for a record's result: the error is the second and the verdict the
    // third.
    ASSERT_EQ(t.Output().size(), 3);
    EXPECT_TRUE(t.Output()[1].startsWith(QStringLiteral("Error 1002 at line 2: "))) << t.Output()[1].toStdString();
    EXPECT_TRUE(t.Output()[1].endsWith(QStringLiteral(" - Record 1")));
    EXPECT_EQ(t.Output()[2], QStringLiteral("Invalid function."));
}

TEST(ScriptTester, ANewDdfStartsWithTwoArgumentsAndIsTestedOnConstants)
{
    TesterFixture f;
    ScriptTester t;
    // Set before Init, because a new item comes with an empty body and takes its code from here. A
    // name other than DDFbody gets an empty text, so the code below shows which template was asked
    // for.
    t.TemplateBody = [](const QString& name, long) {
        return name == "DDFbody" ? QString("{ return x0 * x1; }") : QString();
    };
    t.Init(ScriptTester::DdfMode, &f.run, Item(1, "DDF01", {}), true);
    // The item itself has arity 0; the 2 comes from opening it as new. An existing DDF with arity
    // 0 shows an empty box instead, as a later test checks.
    EXPECT_EQ(t.Arity(), QStringLiteral("2"));
    EXPECT_EQ(t.Header(), QStringLiteral("function DDF01(x0, x1)"));
    EXPECT_FALSE(t.StopVisible());
    EXPECT_EQ(t.Code(), QStringLiteral("{ return x0 * x1; }"));
    t.SetArity("3");
    EXPECT_EQ(t.Header(), QStringLiteral("function DDF01(x0, x1, x2)"));
    t.SetCode("{ return x0 + x1 + x2; }");
    // Save tests the code first and then puts the arity, the parameter list and the code into the
    // function item.
    t.Click(ScriptTester::SaveButton);
    EXPECT_EQ(t.Output(), (QStringList{"Testing DDF...", "The DDF is valid."}));
    EXPECT_TRUE(t.SavePressed());
    EXPECT_TRUE(t.Hidden());
    EXPECT_EQ(t.FunctionItm().arity, 3);
    EXPECT_EQ(t.FunctionItm().paramlst, QStringLiteral("(x0, x1, x2)"));
    EXPECT_EQ(t.FunctionItm().definition, QStringLiteral("{ return x0 + x1 + x2; }"));
}

TEST(ScriptTester, ALogicDdfMustGiveTrueFalseOneOrZero)
{
    TesterFixture f(ScriptTester::kBooleanCategory);
    ScriptTester t;
    // The body gives 2 when both arguments count as true, and 2 is not a logic value.
    t.Init(ScriptTester::DdfMode, &f.run, Item(1, "DDF01", "{ return x0 && x1 ? 2 : 0; }", 2), false);
    t.Click(ScriptTester::SaveButton);
    EXPECT_EQ(t.Output(), (QStringList{"Testing DDF...", "The result must always be true or false or one or zero.",
                                       "Invalid DDF."}));
    EXPECT_FALSE(t.SavePressed()) << "a failing test keeps the form open";
    EXPECT_FALSE(t.Hidden());
}

TEST(ScriptTester, ARunTimeErrorOfADdfGivesTheScriptError)
{
    TesterFixture f;
    ScriptTester t;
    t.Init(ScriptTester::DdfMode, &f.run, Item(1, "DDF01", "{\n return nothing(x0); }", 1), false);
    EXPECT_FALSE(t.TestDDF());
    ASSERT_EQ(t.Output().size(), 3);
    EXPECT_TRUE(t.Output()[1].startsWith(QStringLiteral("Error 5009 at line 2: "))) << t.Output()[1].toStdString();
    EXPECT_EQ(t.Output()[2], QStringLiteral("Invalid DDF."));
}

TEST(ScriptTester, StopEndsAUdfTestAfterTheRecordInHandAndSaveKeepsTheFormOpen)
{
    // Without Stop, 50 records would give 54 lines of output, far from the 6 expected below.
    TesterFixture f(2, 50);
    ScriptTester t;
    t.Init(ScriptTester::StaticUdfMode, &f.run, Item(2, "UDF01", "{ return terminals[0]; }"), false);
    FakeView view;
    t.SetView(&view);
    // Four lines are the two headings and records 1 and 2. Stop then ends the walk, and the two
    // closing lines make 6.
    view.OnPump = [&] {
        if (t.Output().size() >= 4)
            t.Click(ScriptTester::StopButton);
    };
    t.Click(ScriptTester::SaveButton);
    EXPECT_EQ(t.Output().back().toStdString(), "The function is valid.") << t.Output().join('|').toStdString();
    EXPECT_EQ(t.Output().size(), 6) << "stopped after record 2";
    // The records that were evaluated passed, so the verdict is "valid", but a stopped test does
    // not count as a save.
    EXPECT_FALSE(t.SavePressed());
    EXPECT_FALSE(t.Hidden());
}

TEST(ScriptTester, StopEndsACallThatNeverReturns)
{
    TesterFixture f;
    ScriptTester t;
    t.Init(ScriptTester::StaticUdfMode, &f.run, Item(2, "UDF01", "{ for (;;) {} }"), false);
    const auto start = std::chrono::steady_clock::now();
    FakeView view;
    t.SetView(&view);
    // Stop can be pressed from the pump alone here, so the test passes only if events are pumped
    // while the script is still looping. The 300 ms let the call get under way first.
    view.OnPump = [&] {
        if (std::chrono::steady_clock::now() - start > 300ms)
            t.Click(ScriptTester::StopButton);
    };
    EXPECT_FALSE(t.TestUDF());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "ended by Stop, well before the call's time limit";
    EXPECT_EQ(t.Output().back(), QStringLiteral("Invalid function."));
    EXPECT_FALSE(t.Busy());
}

TEST(ScriptTester, ADdfWithoutArityAsksForOne)
{
    TesterFixture f;
    ScriptTester t;
    FakeView view;
    t.SetView(&view);
    // Opened as an existing item, so the missing arity is not replaced by 2 and the test has to
    // ask for it.
    t.Init(ScriptTester::DdfMode, &f.run, Item(1, "DDF01", "{ return 1; }", 0), false);
    EXPECT_EQ(t.Arity(), QString());
    EXPECT_FALSE(t.TestDDF());
    EXPECT_EQ(view.Told, QStringLiteral("Please provide a value between 1 and 4 for the Arity."));
    EXPECT_TRUE(view.Focused);
}

TEST(ScriptTester, TheHelpContextIsEncoded)
{
    TesterFixture f;
    ScriptTester t;
    t.Init(ScriptTester::StaticUdfMode, &f.run, Item(2, "UDF01", "{ return 1; }"), false);
    t.SetFunctionName(QStringLiteral("a&b=c d"));
    // The &, the = and the space inside the name are percent-encoded; left as they are, they would
    // break the name into further fields of the context text.
    EXPECT_EQ(t.HelpContext().toStdString(), "location=script&ar=0&md=1&n=a%26b%3Dc%20d&cat=2");
}
