#include "platform/script/ScriptEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using script::ScriptEngine;
using script::ScriptResult;
using namespace std::chrono_literals;

TEST(ScriptEngine, DefinesAndCallsFunctionsWithNumbers)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.AddCode("function area(w, h) { return w * h; }").Ok);
    const std::vector<double> args{2.5, 4};
    const ScriptResult r = engine.Call("area", args);
    ASSERT_TRUE(r.Ok);
    EXPECT_TRUE(r.IsNumber);
    EXPECT_EQ(r.Number, 10);
}

TEST(ScriptEngine, GlobalArraysFeedTheFunction)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.AddCode("function UDF0(){ return terminals[0] - terminals[1]; }").Ok);
    const std::vector<double> first{7, 2};
    engine.SetGlobalArray("terminals", first);
    EXPECT_EQ(engine.Call("UDF0").Number, 5);
    const std::vector<double> second{1, 2};
    engine.SetGlobalArray("terminals", second);
    EXPECT_EQ(engine.Call("UDF0").Number, -1);
    engine.SetGlobalNumber("k", 3);
    EXPECT_EQ(engine.Evaluate("k * 2").Number, 6);
}

TEST(ScriptEngine, ConvertsResultsAsAScriptHostDoes)
{
    ScriptEngine engine;
    const struct {
        const char* text;
        bool isNumber;
        double number;
    } cases[] = {
        {"1.5", true, 1.5},  {"true", true, 1},  {"undefined", true, 0}, {"'2.25'", true, 2.25},
        {"'abc'", false, 0}, {"null", false, 0}, {"({a: 1})", false, 0},
    };
    for (const auto& c : cases) {
        const ScriptResult r = engine.Evaluate(c.text);
        ASSERT_TRUE(r.Ok) << c.text;
        EXPECT_EQ(r.IsNumber, c.isNumber) << c.text;
        if (c.isNumber) {
            EXPECT_EQ(r.Number, c.number) << c.text;
        }
    }
    EXPECT_TRUE(std::isinf(engine.Evaluate("1/0").Number));
    EXPECT_TRUE(std::isnan(engine.Evaluate("0/0").Number));
}

TEST(ScriptEngine, ErrorsComeBackWithTheirText)
{
    ScriptEngine engine;
    const ScriptResult syntax = engine.AddCode("function f( { return 1; }");
    EXPECT_FALSE(syntax.Ok);
    EXPECT_FALSE(syntax.TimedOut);
    EXPECT_TRUE(syntax.Error.contains("SyntaxError")) << syntax.Error.toStdString();

    const ScriptResult thrown = engine.Evaluate("throw new Error('bad value')");
    EXPECT_FALSE(thrown.Ok);
    EXPECT_TRUE(thrown.Error.contains("bad value"));

    ASSERT_TRUE(engine.AddCode("function g() { return missing + 1; }").Ok);
    const ScriptResult reference = engine.Call("g");
    EXPECT_FALSE(reference.Ok);
    EXPECT_TRUE(reference.Error.contains("missing"));

    EXPECT_FALSE(engine.Call("nothing").Ok);
}

TEST(ScriptEngine, AnEndlessScriptIsStoppedAndTheEngineStaysUsable)
{
    ScriptEngine engine(150ms);
    ASSERT_TRUE(engine.AddCode("function spin() { for (;;) {} }").Ok);
    const auto start = std::chrono::steady_clock::now();
    const ScriptResult r = engine.Call("spin");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.TimedOut);
    EXPECT_LT(took, 5s);
    // The next script runs normally.
    EXPECT_EQ(engine.Evaluate("40 + 2").Number, 42);
    EXPECT_FALSE(engine.Evaluate("while (true) {}").Ok);
}

TEST(ScriptEngine, ScriptsHaveNoHostAccess)
{
    ScriptEngine engine;
    for (const char* name : {"console", "Qt", "print", "require", "XMLHttpRequest", "gc", "qsTr"})
        EXPECT_EQ(engine.Evaluate(QStringLiteral("typeof %1").arg(name)).Text, "undefined") << name;
}

TEST(ScriptEngine, ResetForgetsDefinitions)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.AddCode("function f() { return 1; }").Ok);
    engine.Reset();
    EXPECT_EQ(engine.Evaluate("typeof f").Text, "undefined");
}

TEST(ScriptEngine, OneLongBuiltInOperationIsStoppedAtTheTimeLimit)
{
    // Filling a huge array is one built-in call, inside which the script
    // engine's own interruption never looks: the helper is ended instead, and
    // the code defined before comes back with a new one.
    ScriptEngine engine(500ms);
    ASSERT_TRUE(engine.AddCode("function twice(x) { return 2 * x; }").Ok);
    for (const char* text : {"new Array(1e8).fill(1).length", "var a = new Array(1e8); a.fill(0.5); a.length"}) {
        const ScriptResult r = engine.Evaluate(text);
        EXPECT_FALSE(r.Ok) << text;
        EXPECT_TRUE(r.TimedOut) << text;
        EXPECT_TRUE(r.Error.contains("500 ms")) << r.Error.toStdString();
        const std::vector<double> args{21};
        EXPECT_EQ(engine.Call("twice", args).Number, 42) << text;
    }
}

TEST(ScriptEngine, AScriptThatNeedsTooMuchMemoryIsAnErrorAndNothingElse)
{
#if defined(__SANITIZE_ADDRESS__) || defined(MRVN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit leaves";
#endif
    ScriptEngine engine(60s);
    engine.SetMemoryLimitMb(256);
    ASSERT_TRUE(engine.AddCode("function one() { return 1; }").Ok);
    // Memory taken bit by bit, by doubling, and asked for at once.
    for (const char* text : {"var a = []; for (;;) a.push(new Array(1e6).fill(1.5));",
                             "var s = 'x'; for (;;) s = s + s; s.length", "new Array(4294967295).fill(0).length"}) {
        const ScriptResult r = engine.Evaluate(text);
        EXPECT_FALSE(r.Ok) << text;
        EXPECT_FALSE(r.TimedOut) << text;
        EXPECT_FALSE(r.Error.isEmpty()) << text;
        EXPECT_TRUE(r.Error.contains(QStringLiteral("256 MB of memory"))) << r.Error.toStdString();
        EXPECT_NE(r.Error, ScriptEngine::CrashMessage()) << text;
        EXPECT_EQ(engine.Call("one").Number, 1) << text;
    }
}

// A script that brings the script engine down is reported as a crash, not as
// memory beyond the limit; the next script runs in a new engine.
TEST(ScriptEngine, AScriptThatCrashesTheEngineIsReportedAsACrash)
{
    ScriptEngine engine(60s);
    ASSERT_TRUE(engine.AddCode("function one() { return 1; }").Ok);
    const ScriptResult r =
        engine.Evaluate("var n = 200000; new RegExp('('.repeat(n) + 'a' + ')'.repeat(n)).test('a')");
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.ErrorNumber, script::errors::kEngineFailed);
    EXPECT_EQ(r.Error, ScriptEngine::CrashMessage());
    EXPECT_FALSE(r.Error.contains(QStringLiteral("MB"))) << r.Error.toStdString();
    EXPECT_EQ(engine.Call("one").Number, 1);
}

TEST(ScriptEngine, CallEachRunsABatchInRowOrderUpToTheFirstFailure)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine
                    .AddCode("function f() { if (t[0] < 0) throw new Error('negative ' + t[0]); "
                             "return t[0] * 10 + t[1]; }")
                    .Ok);
    struct Case {
        std::vector<double> rows;
        std::vector<double> numbers; // of the rows that succeed
        bool failsAtEnd;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, {12, 34, 56}, false},
        {{1, 2, -3, 4, 5, 6}, {12}, true},
        {{1, 2, 3}, {12}, false}, // a partial last row is not a row
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        const std::vector<ScriptResult> results = engine.CallEach("f", "t", 2, c.rows);
        ASSERT_EQ(results.size(), c.numbers.size() + (c.failsAtEnd ? 1 : 0));
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            EXPECT_TRUE(results[i].Ok);
            EXPECT_EQ(results[i].Number, c.numbers[i]);
        }
        if (c.failsAtEnd) {
            EXPECT_FALSE(results.back().Ok);
            EXPECT_TRUE(results.back().Error.contains("negative -3")) << results.back().Error.toStdString();
        }
    }
}

TEST(ScriptEngine, InterruptStopsARunningScriptFromAnotherThreadUntilResumed)
{
    ScriptEngine engine(60s);
    ASSERT_TRUE(engine.AddCode("function spin() { for (;;) {} }").Ok);
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        engine.Interrupt();
    });
    const ScriptResult r = engine.Call("spin");
    stopper.join();
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.Error, ScriptEngine::InterruptedMessage());
    // Later calls fail the same way without running, until Resume.
    EXPECT_EQ(engine.Evaluate("1 + 1").Error, ScriptEngine::InterruptedMessage());
    engine.Resume();
    EXPECT_EQ(engine.Evaluate("1 + 1").Number, 2);
}

TEST(ScriptEngine, CallColumnsRunsAFunctionOverABlockOfRecords)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.AddCode("function DDF01(x0, x1) { return x0 > x1 ? 'big' : x0 * 10 + x1; }").Ok);
    const std::vector<double> a{1, 2, 9}, b{5, 6, 3};
    const double* args[] = {a.data(), b.data()};
    std::vector<double> out(3, -1);
    const ScriptResult r = engine.CallColumns("DDF01", 2, args, out.data(), 3);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(out[0], 15);
    EXPECT_EQ(out[1], 26);
    EXPECT_TRUE(std::isnan(out[2])) << "a result that is no number is undefined";

    engine.SetTimeLimit(200ms);
    ASSERT_TRUE(engine.AddCode("function DDF02(x0) { if (x0 > 1) for (;;) {} return x0; }").Ok);
    const double* one[] = {a.data()};
    const ScriptResult stopped = engine.CallColumns("DDF02", 1, one, out.data(), 3);
    EXPECT_FALSE(stopped.Ok);
    EXPECT_TRUE(stopped.TimedOut);
    EXPECT_EQ(stopped.ErrorNumber, script::errors::kTimedOut);
    EXPECT_FALSE(engine.CallColumns("missing", 1, one, out.data(), 3).Ok);
}

TEST(ScriptEngine, CallColumnsReadsEveryColumnOfALargeBlockByPosition)
{
    // Four columns of a thousand records: every argument must come from its
    // own column and record.
    ScriptEngine engine;
    ASSERT_TRUE(engine.AddCode("function DDF01(a, b, c, d) { return a + 10 * b + 100 * c + 1000 * d; }").Ok);
    constexpr std::size_t n = 1000;
    std::vector<double> columns[4];
    for (int j = 0; j < 4; ++j)
        for (std::size_t i = 0; i < n; ++i)
            columns[j].push_back(static_cast<double>((i + j) % 7));
    const double* args[] = {columns[0].data(), columns[1].data(), columns[2].data(), columns[3].data()};
    std::vector<double> out(n, -1);
    ASSERT_TRUE(engine.CallColumns("DDF01", 4, args, out.data(), n).Ok);
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(out[i], columns[0][i] + 10 * columns[1][i] + 100 * columns[2][i] + 1000 * columns[3][i]) << i;
}

TEST(ScriptEngine, OneEngineGivesEachCallOverColumnsItsOwnValues)
{
    // One engine answers calls of every arity and of blocks small and large,
    // in turn with calls that throw, run out of time or give no number:
    // each call gets the values of its own arguments, never what an earlier
    // call left behind, and a failed call writes nothing.
    ScriptEngine engine(300ms);
    ASSERT_TRUE(engine
                    .AddCode("function F0() { return 7; }"
                             "function F1(a) { return -a; }"
                             "function F2(a, b) { return a * 3 + b; }"
                             "function F3(a, b, c) { return a + 10 * b + 100 * c; }"
                             "function F4(a, b, c, d) { return a - b + c - d; }"
                             "function Throws(a) { if (a > 2) throw new Error('over two'); return a; }"
                             "function Spins(a) { if (a > 2) for (;;) {} return a; }"
                             "function Text(a) { return a > 2 ? 'many' : a; }")
                    .Ok);
    auto expected = [](const std::string& f, const std::vector<double>& x) {
        if (f == "F0")
            return 7.0;
        if (f == "F1")
            return -x[0];
        if (f == "F2")
            return x[0] * 3 + x[1];
        if (f == "F3")
            return x[0] + 10 * x[1] + 100 * x[2];
        if (f == "F4")
            return x[0] - x[1] + x[2] - x[3];
        return x[0] > 2 ? std::nan("") : x[0];
    };
    struct Case {
        const char* function;
        int arity;
        std::size_t rows;
        std::size_t values; // the arguments run over 0 .. values - 1
        bool fails;
    };
    const Case cases[] = {
        {"F4", 4, 4096, 5, false}, {"F1", 1, 3, 5, false},     {"F2", 2, 4097, 5, false}, {"Throws", 1, 5, 5, true},
        {"F3", 3, 2, 5, false},    {"Spins", 1, 4, 5, true},   {"F0", 0, 6, 5, false},    {"Text", 1, 5, 5, false},
        {"F4", 4, 1, 5, false},    {"Throws", 1, 9, 3, false}, {"F2", 2, 5000, 5, false}, {"F2", 2, 1, 5, false},
    };
    double seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " over " + std::to_string(c.rows) + " records");
        std::vector<std::vector<double>> columns(static_cast<std::size_t>(c.arity));
        std::vector<const double*> args;
        for (auto& column : columns) {
            for (std::size_t i = 0; i < c.rows; ++i)
                column.push_back(static_cast<double>((i + static_cast<std::size_t>(seed)) % c.values));
            seed += 1;
            args.push_back(column.data());
        }
        std::vector<double> out(c.rows, -99);
        const ScriptResult r = engine.CallColumns(c.function, c.arity, args.data(), out.data(), c.rows);
        ASSERT_EQ(r.Ok, !c.fails) << r.Error.toStdString();
        for (std::size_t i = 0; i < c.rows; ++i) {
            std::vector<double> x;
            for (const auto& column : columns)
                x.push_back(column[i]);
            const double want = c.fails ? -99 : expected(c.function, x);
            if (std::isnan(want))
                ASSERT_TRUE(std::isnan(out[i])) << i;
            else
                ASSERT_EQ(out[i], want) << i;
        }
    }
}

TEST(ScriptEngine, AShortTimeLimitAfterLongOnesStillStopsTheScript)
{
    // Many quick calls under a long limit, then an endless one under a short
    // limit: the short deadline holds although the last long one is far off.
    ScriptEngine engine(10s);
    ASSERT_TRUE(engine.AddCode("function quick(x) { return x + 1; } function spin() { for (;;) {} }").Ok);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(engine.Call("quick", std::vector<double>{double(i)}).Number, i + 1);
    engine.SetTimeLimit(200ms);
    const auto start = std::chrono::steady_clock::now();
    const ScriptResult r = engine.Call("spin");
    EXPECT_TRUE(r.TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "not left to the earlier 10 s limit";
    EXPECT_EQ(engine.Call("quick", std::vector<double>{1}).Number, 2);
}

TEST(ScriptEngine, CallRowsScoresEveryRowUnderItsOwnTimeLimit)
{
    // The first value of a row says what the function does with it: 0 a
    // plain number, 1 throws, 2 never returns, 3 takes 60 ms, 4 gives a text,
    // 5 a boolean, 6 nothing.
    ScriptEngine engine(200ms);
    ASSERT_TRUE(engine
                    .AddCode("function f(r) {"
                             "  switch (r[0]) {"
                             "  case 1: throw new Error('row ' + r[1]);"
                             "  case 2: for (;;) {}"
                             "  case 3: var end = Date.now() + 60; while (Date.now() < end) {} return r[1];"
                             "  case 4: return 'v' + r[1];"
                             "  case 5: return r[1] > 0;"
                             "  case 6: return undefined;"
                             "  }"
                             "  return r[1] * 10 + r.length;"
                             "}")
                    .Ok);
    struct Case {
        const char* name;
        std::vector<double> rows; // two values a row
        const char* expected;     // per row: n number, e error, t timed out, x text, b boolean, u nothing
        std::vector<double> numbers;
    };
    const Case cases[] = {
        {"numbers", {0, 1, 0, 2.5, 0, -3}, "nnn", {12, 27, -28}},
        {"a throw fails its row only", {0, 1, 1, 7, 0, 3}, "nen", {12, 0, 32}},
        {"an endless row stops at its limit, the next is scored", {0, 1, 2, 0, 0, 4, 2, 0}, "ntnt", {12, 0, 42, 0}},
        // Eight rows of 60 ms outlast the hard limit of one reply (450 ms):
        // the helper reports while it works.
        {"slow rows", {3, 1, 3, 2, 3, 3, 3, 4, 3, 5, 3, 6, 3, 7, 3, 8}, "nnnnnnnn", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"value kinds", {4, 7, 5, 1, 5, -1, 6, 0, 0, 0.5}, "xbbun", {0, 1, 0, 0, 7}},
    };
    for (const Case& c : cases) {
        const std::vector<ScriptResult> results = engine.CallRows("f", 2, c.rows);
        const std::size_t n = std::strlen(c.expected);
        ASSERT_EQ(results.size(), n) << c.name;
        for (std::size_t i = 0; i < n; ++i) {
            const ScriptResult& r = results[i];
            switch (c.expected[i]) {
            case 'n':
                ASSERT_TRUE(r.Ok) << c.name << " row " << i << ": " << r.Error.toStdString();
                EXPECT_EQ(r.Kind, script::ValueKind::Number) << c.name << " row " << i;
                EXPECT_EQ(r.Number, c.numbers[i]) << c.name << " row " << i;
                break;
            case 'e':
                EXPECT_FALSE(r.Ok) << c.name << " row " << i;
                EXPECT_FALSE(r.TimedOut) << c.name << " row " << i;
                EXPECT_EQ(r.Description, QStringLiteral("row %1").arg(c.rows[2 * i + 1])) << c.name;
                EXPECT_EQ(r.ErrorNumber, script::errors::kThrown) << c.name;
                break;
            case 't':
                EXPECT_FALSE(r.Ok) << c.name << " row " << i;
                EXPECT_TRUE(r.TimedOut) << c.name << " row " << i;
                EXPECT_EQ(r.ErrorNumber, script::errors::kTimedOut) << c.name;
                break;
            case 'x':
                ASSERT_TRUE(r.Ok) << c.name;
                EXPECT_EQ(r.Kind, script::ValueKind::Text) << c.name;
                EXPECT_EQ(r.Text, QStringLiteral("v%1").arg(c.rows[2 * i + 1])) << c.name;
                break;
            case 'b':
                ASSERT_TRUE(r.Ok) << c.name;
                EXPECT_EQ(r.Kind, script::ValueKind::Boolean) << c.name;
                EXPECT_EQ(r.Number, c.numbers[i]) << c.name << " row " << i;
                break;
            case 'u':
                ASSERT_TRUE(r.Ok) << c.name;
                EXPECT_EQ(r.Kind, script::ValueKind::Empty) << c.name;
                break;
            }
        }
    }
    // Texts reach the function as they stand.
    ASSERT_TRUE(engine.AddCode("function g(r) { return r.join('|') + ':' + typeof r[1]; }").Ok);
    const QStringList texts{"a", "1.5", "x y", "0,5"};
    const std::vector<ScriptResult> joined = engine.CallRows("g", 2, texts);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].Text, "a|1.5:string");
    EXPECT_EQ(joined[1].Text, "x y|0,5:string");
    // A missing function fails every row.
    const std::vector<ScriptResult> missing = engine.CallRows("nothing", 2, std::vector<double>{1, 2, 3, 4});
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_FALSE(missing[0].Ok);
    EXPECT_FALSE(missing[1].Ok);
}

TEST(ScriptEngine, CallRowsPutsTheEndOfTheHelperOnTheRowThatCausedIt)
{
    // A row stuck in one long built-in operation makes the helper be ended;
    // the quick rows before it are reported although their results had not
    // been sent yet, and the failure stands at the stuck row.
    ScriptEngine engine(300ms);
    ASSERT_TRUE(engine.AddCode("function f(r) { return r[0] == 9 ? new Array(1e8).fill(1).length : r[0] * 2; }").Ok);
    const std::vector<double> rows{1, 2, 3, 9, 5, 6};
    const std::vector<ScriptResult> results = engine.CallRows("f", 1, rows);
    ASSERT_EQ(results.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(results[i].Ok) << i;
        EXPECT_EQ(results[i].Number, rows[i] * 2) << i;
    }
    EXPECT_FALSE(results[3].Ok);
    EXPECT_TRUE(results[3].TimedOut);
    // The rows after it are scored by the helper started again.
    const std::vector<ScriptResult> rest = engine.CallRows("f", 1, std::span<const double>(rows).subspan(4));
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].Number, 10);
    EXPECT_EQ(rest[1].Number, 12);
}

TEST(ScriptEngine, CallColumnsManyAnswersEveryCallInOrderUpToTheFirstFailure)
{
    // DDF01 adds its arguments; DDF02 takes 20 ms a record, DDF03 throws,
    // DDF04 is stuck in one long built-in operation. The stuck call needs a
    // short time limit; the slow calls get a limit far above their own time,
    // so that a busy machine cannot make one of them time out, while the batch
    // as a whole still outlasts the hard limit of one reply.
    const char* code = "function DDF01(a, b) { return a + b; }"
                       "function DDF02(a) { var end = Date.now() + 20; while (Date.now() < end) {} return -a; }"
                       "function DDF03(a) { throw new Error('no ' + a); }"
                       "function DDF04(a) { return new Array(1e8).fill(a).length; }";
    ScriptEngine tight(300ms), roomy(1s);
    ASSERT_TRUE(tight.AddCode(code).Ok);
    ASSERT_TRUE(roomy.AddCode(code).Ok);
    const std::vector<double> x{1, 2}, y{10, 20};
    const double* two[] = {x.data(), y.data()};
    const double* one[] = {x.data()};
    struct Case {
        const char* name;
        ScriptEngine* engine;
        std::vector<const char*> functions;
        std::size_t answered; // calls that give values
        bool failsAtEnd;
        bool timedOut;
    };
    const Case cases[] = {
        {"quick calls", &roomy, {"DDF01", "DDF01", "DDF01"}, 3, false, false},
        // Forty calls of 40 ms (1.6 s) outlast the hard limit of one reply
        // (1.25 s for a limit of 1 s).
        {"slow calls", &roomy, std::vector<const char*>(40, "DDF02"), 40, false, false},
        {"a throw ends the batch", &roomy, {"DDF01", "DDF03", "DDF01"}, 1, true, false},
        {"a stuck call fails at its own place", &tight, {"DDF01", "DDF01", "DDF04", "DDF01"}, 2, true, true},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> outs(c.functions.size(), std::vector<double>(2, -1));
        std::vector<ScriptEngine::ColumnsCall> calls;
        for (std::size_t k = 0; k < c.functions.size(); ++k) {
            const bool binary = std::strcmp(c.functions[k], "DDF01") == 0;
            calls.push_back({c.functions[k], binary ? 2 : 1, binary ? two : one, outs[k].data(), 2});
        }
        const std::vector<ScriptResult> results = c.engine->CallColumnsMany(calls);
        ASSERT_EQ(results.size(), c.answered + (c.failsAtEnd ? 1 : 0)) << c.name;
        for (std::size_t k = 0; k < c.answered; ++k) {
            ASSERT_TRUE(results[k].Ok) << c.name << " call " << k << ": " << results[k].Error.toStdString();
            const bool binary = std::strcmp(c.functions[k], "DDF01") == 0;
            EXPECT_EQ(outs[k][0], binary ? 11 : -1) << c.name << " call " << k;
            EXPECT_EQ(outs[k][1], binary ? 22 : -2) << c.name << " call " << k;
        }
        if (c.failsAtEnd) {
            EXPECT_FALSE(results.back().Ok) << c.name;
            EXPECT_EQ(results.back().TimedOut, c.timedOut) << c.name;
            EXPECT_EQ(outs[c.answered], std::vector<double>(2, -1)) << c.name << ": a failed call writes nothing";
        }
    }
}

TEST(ScriptEngine, ABatchStartedAndFinishedApartGivesWhatOneCallGives)
{
    // The caller works between the two halves; the helper has run the calls
    // by then. A start that cannot send (the engine was stopped) leaves its
    // failure for the finish, and Stop ends a finish that waits for a call
    // that never ends.
    ScriptEngine engine(10s);
    ASSERT_TRUE(engine.AddCode("function DDF01(a, b) { return a * 2 + b; }"
                               "function Spin(a) { for (;;) {} }")
                    .Ok);
    const std::vector<double> x{1, 2, 3}, y{10, 20, 30};
    const double* two[] = {x.data(), y.data()};
    std::vector<double> first(3, -1), second(3, -1);
    const std::vector<ScriptEngine::ColumnsCall> calls = {{"DDF01", 2, two, first.data(), 3},
                                                          {"DDF01", 2, two, second.data(), 3}};
    engine.StartColumnsMany(calls);
    EXPECT_EQ(first, std::vector<double>(3, -1)) << "nothing is written before the finish";
    std::this_thread::sleep_for(20ms);
    const std::vector<ScriptResult> results = engine.FinishColumnsMany();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Ok && results[1].Ok);
    EXPECT_EQ(first, (std::vector<double>{12, 24, 36}));
    EXPECT_EQ(second, first);

    const double* one[] = {x.data()};
    const std::vector<ScriptEngine::ColumnsCall> endless = {{"Spin", 1, one, first.data(), 3}};
    engine.StartColumnsMany(endless);
    std::thread stop([&] {
        std::this_thread::sleep_for(100ms);
        engine.Interrupt();
    });
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<ScriptResult> stopped = engine.FinishColumnsMany();
    stop.join();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_FALSE(stopped[0].Ok);
    EXPECT_EQ(stopped[0].Error, ScriptEngine::InterruptedMessage());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s) << "Stop ends the wait, not the time limit";

    engine.StartColumnsMany(calls);
    const std::vector<ScriptResult> refused = engine.FinishColumnsMany();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_FALSE(refused[0].Ok);
    engine.Resume();
    std::fill(second.begin(), second.end(), -1);
    engine.StartColumnsMany(calls);
    ASSERT_EQ(engine.FinishColumnsMany().size(), 2u);
    EXPECT_EQ(second, (std::vector<double>{12, 24, 36})) << "a stopped helper is started again after Resume";
}

TEST(ScriptEngine, BatchesOfChangingSizesEachGetTheirOwnValues)
{
    // One engine serves batches large and small in turn, and single calls
    // between them: no batch may see what an earlier, larger one left in
    // the storage both sides keep between calls. Some calls write their
    // values over their first argument.
    ScriptEngine engine;
    ASSERT_TRUE(engine.AddCode("function DDF01(a, b) { return a * 3 + b; }").Ok);
    struct Case {
        std::size_t calls, rows;
        bool overFirst; // each call's output is its first argument
    };
    // Batches over a megabyte (the storage kept) in the middle.
    const Case cases[] = {{6, 4000, false}, {1, 2, false},     {3, 1, true}, {2, 40000, true},
                          {5, 7, false},    {1, 70000, false}, {2, 3, true}};
    double seed = 1;
    for (const Case& c : cases) {
        std::vector<std::vector<double>> as(c.calls), bs(c.calls), outs(c.calls);
        std::vector<std::vector<const double*>> args(c.calls);
        std::vector<ScriptEngine::ColumnsCall> calls;
        for (std::size_t k = 0; k < c.calls; ++k) {
            for (std::size_t i = 0; i < c.rows; ++i) {
                as[k].push_back(seed + static_cast<double>(i % 97));
                bs[k].push_back(static_cast<double>(k));
            }
            seed += 1;
            outs[k].assign(c.rows, -1);
            args[k] = {as[k].data(), bs[k].data()};
            calls.push_back({"DDF01", 2, args[k].data(), c.overFirst ? as[k].data() : outs[k].data(), c.rows});
        }
        const std::vector<std::vector<double>> firsts = as;
        const std::vector<ScriptResult> results = engine.CallColumnsMany(calls);
        ASSERT_EQ(results.size(), c.calls) << c.rows;
        for (std::size_t k = 0; k < c.calls; ++k) {
            ASSERT_TRUE(results[k].Ok) << results[k].Error.toStdString();
            const std::vector<double>& got = c.overFirst ? as[k] : outs[k];
            for (std::size_t i = 0; i < c.rows; ++i)
                ASSERT_EQ(got[i], firsts[k][i] * 3 + bs[k][i]) << c.calls << " x " << c.rows << ", call " << k;
        }
        // A single call after the batch.
        const std::vector<double> x{2, 4}, y{1, 1};
        const double* two[] = {x.data(), y.data()};
        std::vector<double> out(2, -1);
        ASSERT_TRUE(engine.CallColumns("DDF01", 2, two, out.data(), 2).Ok);
        EXPECT_EQ(out, (std::vector<double>{7, 13}));
    }
}
