/*
 * Checks a fitness evaluator that runs a user's script body over arrays of target and model
 * outputs. Construction compiles the script, so each test looks at IsReady before it asks for a
 * fitness; a call then returns false on failure and otherwise writes the fitness through its last
 * argument. Failures covered are bad syntax, a non-numeric result, a time-out and an interrupt
 * from another thread. One test reaches the same evaluator through the engine's provider
 * functions, where loading comes before making an evaluator.
 */
#include "library/runner/ScriptCustomFitness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "platform/engine/CustomFitnessProvider.h"

namespace {

using runner::ScriptCustomFitness;

TEST(ScriptCustomFitness, RunsTheWrappedCodeOnTheArrays)
{
    ScriptCustomFitness f("var e = 0; for (var i = 0; i < aOutputTarget.length; i++) "
                          "e += Math.abs(aOutputTarget[i] - aOutputModel[i]); "
                          "return 1000 / (1 + e) + aParameters[11] + (aParameters[20] === undefined ? 0.5 : 0);",
                          "C:\\runs\\x.gep", 1000);
    ASSERT_TRUE(f.IsReady()) << f.Error().toStdString();
    // NaN marks an absent parameter, which the script sees as undefined. With 51 entries, index 20
    // lies inside the array, so its undefined comes from the NaN and not from reading past the
    // end.
    std::vector<double> params(51, std::numeric_limits<double>::quiet_NaN());
    params[11] = 3;
    const std::vector<double> info{0, 0, 0, std::numeric_limits<double>::quiet_NaN()};
    double fitness = 0;
    ASSERT_TRUE(
        f.CustomFitnessWithParameters(std::vector<double>{1, 2}, std::vector<double>{1, 3}, params, info, fitness));
    // The errors are |1-1| + |2-3| = 1, so 1000 / (1 + 1) = 500; parameter 11 adds 3 and the
    // undefined parameter 20 adds 0.5.
    EXPECT_DOUBLE_EQ(fitness, 500 + 3 + 0.5);
}

TEST(ScriptCustomFitness, ThePathIsDataAndTheScriptHasNoHostAccess)
{
    ScriptCustomFitness path("return gepFilePath.length;", "a\";throw 1;//", 1000);
    ASSERT_TRUE(path.IsReady());
    double fitness = 0;
    ASSERT_TRUE(path.CustomFitness(std::vector<double>{1}, std::vector<double>{1}, fitness));
    EXPECT_DOUBLE_EQ(fitness, 13) << "the whole text, quotes included, is the path";

    // typeof gives text even for an undeclared name instead of throwing, so this script runs to
    // its end and returns a string.
    ScriptCustomFitness host("return typeof require + typeof XMLHttpRequest + typeof process;", "/r.gep", 1000);
    ASSERT_TRUE(host.IsReady());
    EXPECT_FALSE(host.CustomFitness(std::vector<double>{1}, std::vector<double>{1}, fitness))
        << "a text is not a fitness";
}

TEST(ScriptCustomFitness, ErrorsAndTimeOutsAreFailures)
{
    ScriptCustomFitness syntax("return (;", "/r.gep", 1000);
    EXPECT_FALSE(syntax.IsReady());
    EXPECT_FALSE(syntax.Error().isEmpty());

    // An endless loop still compiles, so IsReady holds and only the 30 ms limit ends the call.
    ScriptCustomFitness loop("while (true) {} return 1;", "/r.gep", 30);
    ASSERT_TRUE(loop.IsReady());
    double fitness = 0;
    EXPECT_FALSE(loop.CustomFitness(std::vector<double>{1}, std::vector<double>{1}, fitness));
}

TEST(ScriptCustomFitness, TheLibraryRegistersItselfAsTheBuiltInProvider)
{
    ASSERT_EQ(engine::LoadCustomFitnessFunctionProvider(engine::kBuiltInCustomFitnessProvider), 0);
    auto f = engine::MakeCustomFitnessEvaluator("return 7;", "/r.gep", 100);
    ASSERT_NE(f, nullptr);
    double fitness = 0;
    ASSERT_TRUE(f->CustomFitness(std::vector<double>{1}, std::vector<double>{1}, fitness));
    EXPECT_EQ(fitness, 7);
    EXPECT_EQ(engine::MakeCustomFitnessEvaluator("return (;", "/r.gep", 100), nullptr) << "code that does not compile";
    engine::UnloadCustomFitnessFunctionProvider();
}

} // namespace

namespace {

TEST(ScriptCustomFitness, StopEndsAScriptThatWouldRunForTheWholeTimeLimit)
{
    // The run's script loops for ever and its time-out is far beyond the
    // bound; the user's Stop arrives from another thread.
    ScriptCustomFitness f("while (true) {} return 1;", "/runs/endless.gep", 2147483647L);
    ASSERT_TRUE(f.IsReady());
    std::thread stop([&f] {
        // The delay lets the call below enter its loop, so the interrupt meets a running script.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        f.Interrupt();
    });
    double fitness = 0;
    // A non-fatal check, so that join is still reached: destroying a joinable std::thread
    // terminates the process.
    EXPECT_FALSE(f.CustomFitness(std::vector<double>{1}, std::vector<double>{1}, fitness));
    stop.join();
    EXPECT_EQ(f.Error(), script::ScriptEngine::InterruptedMessage());
    // Later calls of the stopped run fail at once, the same way.
    EXPECT_FALSE(f.CustomFitness(std::vector<double>{1}, std::vector<double>{1}, fitness));
    EXPECT_EQ(f.Error(), script::ScriptEngine::InterruptedMessage());
}

} // namespace
