/*
 * Checks how a registered custom fitness factory is switched on by name, handed a run's code, path
 * and time limit, and interrupted. The fixture writes a run file with custom fitness settings and
 * registers a factory that builds a FakeScript, which notes what it receives in the fixture's Seen
 * record for the tests to read. Registering alone gives no evaluator: a test has to load the
 * built-in provider first. TearDown unloads and clears the registration, because the factory holds
 * a pointer to the fixture.
 */
#include "platform/engine/CustomFitnessProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/SettingsCheck.h"
#include "tests/support/MissingSamples.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Stands in for the library's script provider: 1000 / (1 + mean |t - o|),
// and records what it was given.
struct Seen {
    std::string Code, Path;
    long Timeout = 0;
    // Atomic because the stop test polls it while the evolution calls the script on another
    // thread.
    std::atomic<int> Calls{0};
    double TpCost = 0;
};

// Behaves in one of three ways, chosen at construction: it waits until interrupted, gives a fixed
// answer, or works out a fitness from the outputs. An interrupt is final, as nothing clears the
// flag, so later calls on the same object fail too. The Seen it refers to must outlive it.
class FakeScript final : public IUserFunctions {
public:
    explicit FakeScript(Seen& seen, bool endless = false, std::optional<double> answer = std::nullopt)
        : m_seen(seen)
        , m_endless(endless)
        , m_answer(answer)
    {}
    void Interrupt() override { m_interrupted = true; }
    bool EvaluateDdf(int, const double* const*, int, double*, std::size_t) override { return false; }
    bool EvaluateUdf(int, const Dataset&, std::span<double>) override { return false; }
    bool CustomFitnessWithParameters(std::span<const double> t, std::span<const double> o,
                                     std::span<const double> parameters, std::span<const double>,
                                     double& fitness) override
    {
        ++m_seen.Calls;
        // Slot 11 carries CostGainTP, which the fixture stores as 0.75.
        m_seen.TpCost = parameters[11];
        // A script that never returns by itself: only Interrupt ends it.
        while (m_endless && !m_interrupted)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Tested for the other two behaviours as well. Returning false marks the call as failed
        // and leaves fitness unwritten.
        if (m_interrupted)
            return false;
        if (m_answer) {
            fitness = *m_answer;
            return true;
        }
        double e = 0;
        for (std::size_t i = 0; i < t.size(); ++i)
            e += std::fabs(t[i] - o[i]);
        // Errors of 1 and 3 have a mean of 2 and give 1000 / 3, about 333.3; a perfect fit gives
        // 1000.
        fitness = 1000.0 / (1.0 + e / t.size());
        return true;
    }

private:
    Seen& m_seen;
    bool m_endless;
    std::optional<double> m_answer; // what every call answers, when set
    std::atomic<bool> m_interrupted{false};
};

class CustomFitnessProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("mrvn-engine2-cff-" + std::to_string(std::random_device{}()));
        const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep";
        if (!fs::exists(sample))
            MRVN_SAMPLES_NOT_BUILT();
        fs::create_directories(m_folder);
        m_run = (m_folder / "run.gep").string();
        fs::copy_file(sample, m_run);
        // This connection closes when SetUp returns, before a test body evolves on the file.
        runfile::SqliteDb db(m_run, runfile::SqliteDb::Mode::ReadWrite);
        using runfile::ParamValue;
        runfile::writer::WriteParameter(db, {"set_gen", "Seed", ParamValue::FromLong(2)});
        // 13 is the id of the custom fitness function; with another id the registered script would
        // not be the one scoring the models.
        runfile::writer::WriteParameter(db, {"set_ff", "ErrorType", ParamValue::FromLong(13)});
        runfile::writer::WriteParameter(db, {"set_ff", "CFFTimeout", ParamValue::FromLong(25)});
        runfile::writer::WriteParameter(db, {"set_ff", "CostGainTP", ParamValue::FromDouble(0.75)});
        runfile::writer::WriteParameter(db, {"set_ff", "CustomFitnessFunction", ParamValue::FromText("return 1;")});
        // m_endless and m_answer are read when an evaluator is made, not here, so a test can still
        // set them after SetUp.
        RegisterCustomFitnessProvider([this](const std::string& code, const std::string& path, long timeout) {
            m_seen.Code = code;
            m_seen.Path = path;
            m_seen.Timeout = timeout;
            return std::make_unique<FakeScript>(m_seen, m_endless, m_answer);
        });
    }
    void TearDown() override
    {
        UnloadCustomFitnessFunctionProvider();
        RegisterCustomFitnessProvider({});
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    // Runs a short evolution with the same file as both run arguments, returns the result code and
    // leaves the number of models in count.
    long Evolve(long& count)
    {
        return EvolveMainFF({}, 5, 0, 10, 0, -1, 0, m_run, m_run, (m_folder / "r.txt").string(), {}, {}, count);
    }

    fs::path m_folder;
    std::string m_run;
    // Shared by the scripts made within one test, so Calls adds up over them while the other
    // fields keep the latest value.
    Seen m_seen;
    bool m_endless = false;
    std::optional<double> m_answer;
};

TEST_F(CustomFitnessProvider, OnlyTheBuiltInNameSwitchesTheRegisteredProviderOn)
{
    // A factory is registered at this point, yet a foreign name is refused and no evaluator can be
    // made afterwards.
    EXPECT_EQ(LoadCustomFitnessFunctionProvider("/tmp/other.so"), -1);
    EXPECT_EQ(LoadCustomFitnessFunctionProvider("evil.dll"), -1);
    EXPECT_EQ(MakeCustomFitnessEvaluator("x", "p", 1), nullptr);
    EXPECT_EQ(LoadCustomFitnessFunctionProvider("mrvncustomfitnessjs.DLL"), 0);
    EXPECT_NE(MakeCustomFitnessEvaluator("x", "p", 1), nullptr);
    UnloadCustomFitnessFunctionProvider();
    EXPECT_EQ(MakeCustomFitnessEvaluator("x", "p", 1), nullptr);
    // An empty factory clears the registration, after which even the right name fails to load.
    RegisterCustomFitnessProvider({});
    EXPECT_EQ(LoadCustomFitnessFunctionProvider(kBuiltInCustomFitnessProvider), -1) << "nothing registered";
}

TEST_F(CustomFitnessProvider, AnEvolutionWithTheCustomFunctionRunsTheRunsCodeInTheProvider)
{
    ASSERT_EQ(LoadCustomFitnessFunctionProvider(kBuiltInCustomFitnessProvider), 0);
    long count = 0;
    ASSERT_EQ(Evolve(count), 0);
    EXPECT_EQ(m_seen.Code, "return 1;");
    EXPECT_EQ(m_seen.Path, m_run);
    EXPECT_EQ(m_seen.Timeout, 25);
    EXPECT_GT(m_seen.Calls, 30);
    EXPECT_EQ(m_seen.TpCost, 0.75) << "the parameters reach the script";
    const auto models = runfile::ReadResultFile((m_folder / "r.txt").string());
    ASSERT_FALSE(models.empty());
    EXPECT_GT(models.back().TrainFitness, 0);
}

// A fitness that is not a finite number scores no model: the run does not
// start, and the message says what the function returned and what it must.
TEST_F(CustomFitnessProvider, AFunctionReturningNoFiniteNumberIsNamedAtTheStart)
{
    const struct {
        double Answer;
        const char* Said;
    } cases[] = {{std::nan(""), "returned NaN (not a number)"},
                 {HUGE_VAL, "returned Infinity"},
                 {-HUGE_VAL, "returned -Infinity"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Said);
        // Has to be set before the evolution makes its evaluator, because FakeScript copies the
        // answer in its constructor.
        m_answer = c.Answer;
        ASSERT_EQ(LoadCustomFitnessFunctionProvider(kBuiltInCustomFitnessProvider), 0);
        // Starts at -1 so that the 0 expected below can only come from the failed call.
        long count = -1;
        EXPECT_EQ(Evolve(count), result::kCustomFitnessFailed);
        EXPECT_EQ(count, 0);
        EXPECT_NE(LastResultMessage().find(c.Said), std::string::npos) << LastResultMessage();
        EXPECT_NE(LastResultMessage().find("it must return a finite number"), std::string::npos) << LastResultMessage();
        UnloadCustomFitnessFunctionProvider();
    }
}

// A limit above the maximum is cut to it, while zero and negative values take the default instead
// of meaning no limit. One above the maximum checks the edge, and 2147483647 the far end of a
// 32-bit range.
TEST_F(CustomFitnessProvider, TheTimeLimitFromARunFileIsBounded)
{
    ASSERT_EQ(LoadCustomFitnessFunctionProvider(kBuiltInCustomFitnessProvider), 0);
    const struct {
        long stored;
        long given;
    } cases[] = {
        {25, 25},
        {kMaxCustomFitnessTimeoutMs, kMaxCustomFitnessTimeoutMs},
        {kMaxCustomFitnessTimeoutMs + 1, kMaxCustomFitnessTimeoutMs},
        {2147483647L, kMaxCustomFitnessTimeoutMs},
        {0, kDefaultCustomFitnessTimeoutMs},
        {-5, kDefaultCustomFitnessTimeoutMs},
    };
    for (const auto& c : cases) {
        // The evaluator is dropped at once; the factory has noted the limit by the time it
        // returns.
        ASSERT_NE(MakeCustomFitnessEvaluator("x", "p", c.stored), nullptr);
        EXPECT_EQ(m_seen.Timeout, c.given) << c.stored;
    }
}

TEST_F(CustomFitnessProvider, StopInterruptsAScriptThatNeverReturns)
{
    // A run file whose script loops for ever, with a time-out far beyond the
    // bound: only the user's Stop ends the run.
    {
        runfile::SqliteDb db(m_run, runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(db, {"set_ff", "CFFTimeout", runfile::ParamValue::FromLong(2147483647L)});
    }
    m_endless = true;
    ASSERT_EQ(LoadCustomFitnessFunctionProvider(kBuiltInCustomFitnessProvider), 0);
    std::atomic<bool> stopRequested{false};
    EvolveCallbacks callbacks;
    const auto obey = [&](PopulationReport&, long& keepGoing) {
        if (stopRequested)
            keepGoing = 0;
    };
    callbacks.InitUpdateScreen = obey;
    callbacks.EvolUpdateScreen = obey;
    long count = 0;
    auto evolution = std::async(std::launch::async, [&] {
        return EvolveMainFF(callbacks, 5, 0, 10, 0, -1, 0, m_run, m_run, (m_folder / "r.txt").string(), {}, {}, count);
    });
    // Waits until the script is inside a call, so that the interrupts below meet a running loop.
    // The second condition leaves the wait if the evolution ends early without ever calling the
    // script.
    while (m_seen.Calls == 0 && evolution.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    }
    // Can be read from this thread because the factory wrote it before the atomic call counter
    // went up.
    EXPECT_EQ(m_seen.Timeout, kMaxCustomFitnessTimeoutMs);
    // Interrupts are matched by run path, so this one must not reach the script.
    InterruptCustomFitness("/another/run.gep");
    EXPECT_EQ(evolution.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "another run's stop leaves this one running";
    // Set before the interrupt: once the script gives up, the next screen callback has to find the
    // request already there. The other way round, a callback could run in between and let the run
    // go on.
    stopRequested = true;
    InterruptCustomFitness(m_run);
    // Bounded only so that a regression fails instead of hanging the suite.
    ASSERT_EQ(evolution.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(evolution.get(), result::kStopped);
}

} // namespace
