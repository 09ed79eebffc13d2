#include "platform/script/ScriptEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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
        {"1.5", true, 1.5}, {"true", true, 1}, {"undefined", true, 0}, {"'2.25'", true, 2.25},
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
