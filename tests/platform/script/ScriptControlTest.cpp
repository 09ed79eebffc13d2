/*
 * Drives a ScriptControl as a host would: it adds code, evaluates or runs it, and checks the
 * returned value, the raised MrvnError and the error the control keeps. Code added to a control
 * stays defined for later Eval and Run calls until Reset. Timed-out and interrupted scripts are
 * tested apart, each followed by a normal call to show that the control can still be used; after
 * an interruption Resume and Reset come first.
 */
#include "platform/script/ScriptControl.h"

#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using script::ScriptControl;
namespace errors = script::errors;
using namespace std::chrono_literals;

namespace {

// The error a call raised, or number 0 when it raised none.
template <typename Call>
MrvnError Raised(Call call)
{
    // Only MrvnError is caught. An exception of another type leaves the helper and fails the test
    // instead of being reported as number 0.
    try {
        call();
    } catch (const MrvnError& e) {
        return e;
    }
    return MrvnError(0, {}, {});
}

} // namespace

TEST(ScriptControl, ErrorsCarryNumbersFromTheirKindWithLineAndDescription)
{
    struct Case {
        const char* code;
        const char* call;
        long number;
        long line;
        const char* description; // part of the description
    };
    const Case cases[] = {
        {"function f() {\n  return (;\n}", nullptr, errors::kSyntax, 2, ""},
        {"function f() {\n\n  return missing + 1;\n}", "f()", errors::kReference, 3, "missing"},
        {"function f() { var o = null;\n return o.x; }", "f()", errors::kTypeError, 2, ""},
        {"function f() { return new Array(-1); }", "f()", errors::kRange, 1, ""},
        {"function f() {\n throw new Error('own words'); }", "f()", errors::kThrown, 2, "own words"},
        {"function f() { throw 'a text'; }", "f()", errors::kThrown, 0, "a text"},
    };
    for (const Case& c : cases) {
        // Each case defines its own f, so each gets a new control.
        ScriptControl control;
        control.SetLanguage("JScript");
        MrvnError e = Raised([&] { control.AddCode(c.code); });
        // The error of the call replaces the result of AddCode, so for these cases e tells nothing
        // about adding the code.
        if (c.call)
            e = Raised([&] { control.Eval(c.call); });
        EXPECT_EQ(e.Number(), c.number) << c.code;
        EXPECT_GE(control.Error().Number, errors::kFirstScriptError) << c.code;
        // The raised error and the one kept by the control must carry the same number.
        EXPECT_EQ(control.Error().Number, e.Number()) << c.code;
        if (c.line > 0) {
            EXPECT_EQ(control.Error().Line, c.line) << c.code;
        }
        EXPECT_TRUE(control.Error().Description.contains(QLatin1String(c.description)))
            << c.code << " -> " << control.Error().Description.toStdString();
        EXPECT_FALSE(control.Error().Description.startsWith(QLatin1String("ReferenceError")))
            << "the description is the message, without the kind";
    }
}

TEST(ScriptControl, EvalGivesTheValueOfTheLastStatementByKind)
{
    ScriptControl control;
    control.AddCode("function two() { return 2; }");
    EXPECT_EQ(control.Eval("two();").toDouble(), 2.0);
    // Both undefined and null come back as an invalid QVariant.
    EXPECT_FALSE(control.Eval("var x = 1; undefined;").isValid()) << "no value is empty";
    EXPECT_FALSE(control.Eval("null").isValid());
    EXPECT_EQ(control.Eval("1 < 2").typeId(), QMetaType::Bool);
    EXPECT_EQ(control.Eval("'abc'").toString(), QStringLiteral("abc"));
    // Division by zero follows JavaScript's floating-point rules: it gives infinity or NaN and
    // raises no error.
    EXPECT_TRUE(std::isinf(control.Eval("1/0").toDouble()));
    EXPECT_TRUE(std::isnan(control.Eval("0/0").toDouble()));
    EXPECT_EQ(control.Error().Number, 0) << "a good call clears the error";
}

TEST(ScriptControl, ResetForgetsTheCode)
{
    ScriptControl control;
    control.AddCode("function f() { return 1; }");
    control.Reset();
    // After Reset the name itself is unknown, hence a reference error.
    EXPECT_EQ(Raised([&] { control.Eval("f()"); }).Number(), errors::kReference);
}

TEST(ScriptControl, OnlyJavaScriptIsALanguage)
{
    ScriptControl control;
    control.SetLanguage("javascript");
    // A refused language has the control's own number, not one of the script error kinds.
    EXPECT_EQ(Raised([&] { control.SetLanguage("VBScript"); }).Number(), ScriptControl::kInvalidLanguage);
}

TEST(ScriptControl, RunPassesArraysWithEmptyPlacesAndArraysAnswerToArray)
{
    ScriptControl control;
    // Each term of the sum shows one thing: 3 places make 300, the first element adds 5, b adds 7,
    // an empty place read as undefined adds 10, and an empty argument adds 1000, together 1322.
    control.AddCode("function F(a, b, c) { var x = a.toArray(); return x.length * 100 + x[0] + b + "
                    "(x[2] === undefined ? 10 : 0) + (c === undefined ? 1000 : 0); }");
    const QVariant r = control.Run("F", {QVariantList{5.0, 1.0, QVariant()}, 7.0, QVariant()});
    EXPECT_EQ(r.toDouble(), 300 + 5 + 7 + 10 + 1000);
    // Evaluated as text, "F; this" would be two valid statements. Looked up as one name it does
    // not exist, hence the reference error.
    EXPECT_EQ(Raised([&] { control.Run("F; this", {}); }).Number(), errors::kReference)
        << "a procedure is a name, never script text";
}

TEST(ScriptControl, AScriptThatLoopsForEverIsStoppedAtItsTimeOut)
{
    ScriptControl control;
    control.SetTimeout(200);
    control.AddCode("function spin() { for (;;) {} }");
    const auto start = std::chrono::steady_clock::now();
    const MrvnError e = Raised([&] { control.Eval("spin()"); });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(e.Number(), errors::kTimedOut);
    // The bound is far above the 200 ms limit so that a slow machine does not fail the test, yet
    // it still catches a script that keeps running.
    EXPECT_LT(took, 5s) << "stopped near its 200 ms, not left running";
    // The control works again after a stopped script.
    control.AddCode("function one() { return 1; }");
    // No Reset is needed after a time-out, unlike the sequence used after Interrupt below.
    EXPECT_EQ(control.Eval("one()").toDouble(), 1.0);
}

TEST(ScriptControl, InterruptStopsALongCallFromAnotherThread)
{
    ScriptControl control;
    // A limit of 60 s against an interruption after 150 ms, so the end of the script cannot be put
    // down to its time-out.
    control.SetTimeout(60000);
    control.AddCode("function spin() { for (;;) {} }");
    std::thread stopper([&] {
        std::this_thread::sleep_for(150ms);
        control.Interrupt();
    });
    const MrvnError e = Raised([&] { control.Eval("spin()"); });
    // The thread uses control by reference and must be finished before control goes away;
    // destroying a thread that was not joined would also end the whole program.
    stopper.join();
    EXPECT_EQ(e.Number(), errors::kStopped);
    control.Resume();
    control.Reset();
    control.AddCode("function one() { return 1; }");
    EXPECT_EQ(control.Eval("one()").toDouble(), 1.0);
}

TEST(ScriptControl, TimeOutsAreBounded)
{
    ScriptControl control;
    control.SetTimeout(0);
    EXPECT_EQ(control.Timeout(), ScriptControl::kDefaultTimeoutMs);
    // The largest 32-bit signed value is cut down to the maximum, while 0 above selects the
    // default and does not mean "no limit".
    control.SetTimeout(2147483647);
    EXPECT_EQ(control.Timeout(), ScriptControl::kMaxTimeoutMs);
}
