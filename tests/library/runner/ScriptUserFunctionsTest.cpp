#include "library/runner/ScriptUserFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "interfaces/StopCondition.h"
#include "library/runner/EvolutionEngine.h"
#include "library/runner/EvolutionWorker.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/SettingsCheck.h"
#include "tests/support/MissingSamples.h"

namespace {

using runner::ScriptUserFunctions;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

engine::FunctionSetEntry UserFunction(engine::FunctionKind kind, int index, int arity, const char* symbol,
                                      const char* params, const char* body)
{
    engine::FunctionSetEntry e;
    e.Kind = kind;
    e.Index = index;
    e.Arity = arity;
    e.Symbol = symbol;
    e.ParamList = params;
    e.Definition = body;
    return e;
}

engine::UserScripts Scripts()
{
    engine::UserScripts s;
    s.Functions.push_back(
        UserFunction(engine::FunctionKind::Ddf, 1001, 2, "DDF01", "(x0, x1)", "{ return x0 * 10 + x1; }"));
    s.Functions.push_back(UserFunction(engine::FunctionKind::StaticUdf, 2001, 0, "UDF01", "()",
                                       "{ return terminals[0] - terminals[1]; }"));
    return s;
}

TEST(ScriptUserFunctions, EachCallingThreadGetsAnEngineOfItsOwn)
{
    ScriptUserFunctions user(Scripts());
    ASSERT_TRUE(user.IsThreadSafe());
    constexpr int kThreads = 4;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const std::vector<double> a{double(t), 1, 2}, b{double(round), 3, 4};
                const double* args[] = {a.data(), b.data()};
                std::vector<double> out(3);
                if (!user.EvaluateDdf(1001, args, 2, out.data(), 3) || out[0] != t * 10 + round || out[2] != 24)
                    ++wrong;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0) << user.LastError().toStdString();
    EXPECT_EQ(user.EngineCount(), std::size_t(kThreads));
    const double* none[] = {nullptr, nullptr};
    EXPECT_FALSE(user.EvaluateDdf(1999, none, 2, nullptr, 0)) << "an unknown function fails";
}

// The engines of a run's threads start before the run, side by side; the
// threads' first calls take them instead of starting engines of their own.
TEST(ScriptUserFunctions, EnginesStartedAheadServeTheThreadsFirstCalls)
{
    ScriptUserFunctions user(Scripts());
    constexpr int kThreads = 3;
    user.Prestart(kThreads);
    EXPECT_EQ(user.EngineCount(), std::size_t(kThreads));
    EXPECT_TRUE(user.LastError().isEmpty()) << user.LastError().toStdString();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::vector<double> a{double(t), 2}, b{5, 6};
            const double* args[] = {a.data(), b.data()};
            std::vector<double> out(2);
            if (!user.EvaluateDdf(1001, args, 2, out.data(), 2) || out[0] != t * 10 + 5 || out[1] != 26)
                ++wrong;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0) << user.LastError().toStdString();
    EXPECT_EQ(user.EngineCount(), std::size_t(kThreads)) << "no thread started one of its own";
    user.Prestart(2);
    EXPECT_EQ(user.EngineCount(), std::size_t(kThreads)) << "enough engines already";

    // A function that does not compile: the error is kept for the first call.
    engine::UserScripts broken = Scripts();
    broken.Functions[0].Definition = "{ return (; }";
    ScriptUserFunctions failing(broken);
    failing.Prestart(2);
    EXPECT_TRUE(failing.LastError().startsWith(QStringLiteral("DDF01"))) << failing.LastError().toStdString();
    const std::vector<double> a{1};
    const double* args[] = {a.data(), a.data()};
    double out = 0;
    EXPECT_FALSE(failing.EvaluateDdf(1001, args, 2, &out, 1));

    // Interrupted, the engines started ahead fail too.
    ScriptUserFunctions stopped(Scripts());
    stopped.Prestart(2);
    stopped.Interrupt();
    std::thread other([&] { EXPECT_FALSE(stopped.EvaluateDdf(1001, args, 2, &out, 1)); });
    other.join();
}

// A DDF that ran out of its time ends the run: the calls stay failed after
// Resume (the kept model's evaluation at the run's end resumes the scripts),
// so no call waits out the limit again. A plain Interrupt is resumed.
TEST(ScriptUserFunctions, AfterATimeOutResumeLeavesTheCallsFailed)
{
    engine::UserScripts scripts = Scripts();
    // Loops for ever on a first argument of 1; answers otherwise.
    scripts.Functions[0].Definition = "{ while (x0 == 1) {} return x0 * 10 + x1; }";
    scripts.FunctionTimeoutMs = 300;
    const std::vector<double> one{1}, two{2};
    const double* looping[] = {one.data(), one.data()};
    const double* answering[] = {two.data(), two.data()};
    double out = 0;

    ScriptUserFunctions interrupted(scripts);
    interrupted.Interrupt();
    EXPECT_FALSE(interrupted.EvaluateDdf(1001, answering, 2, &out, 1));
    interrupted.Resume();
    ASSERT_TRUE(interrupted.EvaluateDdf(1001, answering, 2, &out, 1)) << interrupted.LastError().toStdString();
    EXPECT_EQ(out, 22);

    ScriptUserFunctions timedOut(scripts);
    EXPECT_FALSE(timedOut.EvaluateDdf(1001, looping, 2, &out, 1));
    ASSERT_TRUE(timedOut.UserFunctionTimeOut().TimedOut);
    timedOut.Resume();
    EXPECT_FALSE(timedOut.EvaluateDdf(1001, answering, 2, &out, 1)) << "a call ran after the time-out";
    EXPECT_NE(timedOut.UserFunctionTimeOut().Message.find("DDF01"), std::string::npos);
}

// A run after another takes the engines the last one left: their processes
// were started on a thread that outlives the run's, and they hold only the
// new run's functions.
TEST(ScriptUserFunctions, ARunAfterAnotherTakesTheEnginesItLeft)
{
    const std::vector<double> a{2, 3}, b{5, 7};
    const double* args[] = {a.data(), b.data()};
    std::thread first([&] {
        ScriptUserFunctions user(Scripts());
        user.Prestart(2);
        std::vector<double> out(2);
        EXPECT_TRUE(user.EvaluateDdf(1001, args, 2, out.data(), 2)) << user.LastError().toStdString();
        EXPECT_EQ(out[0], 25);
    });
    first.join(); // the thread that ran the first run is gone
    const std::size_t before = ScriptUserFunctions::PooledEngines();
    ASSERT_GE(before, 2u) << "the first run's engines are kept";

    engine::UserScripts changed = Scripts();
    changed.Functions[0].Definition = "{ return x0 * x1; }";
    {
        ScriptUserFunctions user(changed);
        user.Prestart(2);
        EXPECT_EQ(ScriptUserFunctions::PooledEngines(), before - 2) << "both engines came from the pool";
        std::vector<double> out(2);
        ASSERT_TRUE(user.EvaluateDdf(1001, args, 2, out.data(), 2)) << user.LastError().toStdString();
        EXPECT_EQ(out[0], 10) << "the new definition, not the one the engine held before";
        EXPECT_EQ(out[1], 21);
    }
    EXPECT_EQ(ScriptUserFunctions::PooledEngines(), before);
    {
        // Only the new set's functions are declared: DDF01 of the earlier
        // sets is not there any more.
        engine::UserScripts probe;
        probe.Functions.push_back(UserFunction(engine::FunctionKind::Ddf, 1002, 1, "DDF02", "(x0)",
                                               "{ return typeof DDF01 === 'function' ? 1 : 0; }"));
        ScriptUserFunctions user(probe);
        user.Prestart(2);
        std::vector<double> out(2, -1);
        ASSERT_TRUE(user.EvaluateDdf(1002, args, 1, out.data(), 2)) << user.LastError().toStdString();
        EXPECT_EQ(out[0], 0);
    }
    // Interrupted engines end with their run.
    const std::size_t kept = ScriptUserFunctions::PooledEngines();
    {
        ScriptUserFunctions user(Scripts());
        user.Prestart(2);
        user.Interrupt();
    }
    EXPECT_EQ(ScriptUserFunctions::PooledEngines(), kept - std::min<std::size_t>(kept, 2));
}

TEST(ScriptUserFunctions, ADdfRunsOnceForArgumentsItHasSeen)
{
    ScriptUserFunctions user(Scripts());
    const std::vector<double> a{1, 2, std::nan("")}, b{5, 6, 7}, c{5, 6, 8};
    std::vector<double> first(3), again(3), other(3);
    const double* ab[] = {a.data(), b.data()};
    const double* ac[] = {a.data(), c.data()};
    ASSERT_TRUE(user.EvaluateDdf(1001, ab, 2, first.data(), 3));
    ASSERT_TRUE(user.EvaluateDdf(1001, ab, 2, again.data(), 3));
    EXPECT_EQ(user.DdfCalls(), 1u);
    EXPECT_EQ(user.DdfCacheHits(), 1u);
    EXPECT_EQ(again[0], 15);
    EXPECT_EQ(again[1], 26);
    EXPECT_TRUE(std::isnan(again[2]));
    // One argument differs in one record: the script runs.
    ASSERT_TRUE(user.EvaluateDdf(1001, ac, 2, other.data(), 3));
    EXPECT_EQ(user.DdfCalls(), 2u);
    EXPECT_EQ(other[1], 26);
    // Fewer records of the same columns are other arguments too.
    ASSERT_TRUE(user.EvaluateDdf(1001, ab, 2, other.data(), 2));
    EXPECT_EQ(user.DdfCalls(), 3u);
    // After Interrupt every call fails, even one the cache could answer.
    user.Interrupt();
    EXPECT_FALSE(user.EvaluateDdf(1001, ab, 2, again.data(), 3));
}

// A batch started and finished apart gives what EvaluateDdfs gives; an
// engine left with a batch started and never finished is not kept for the
// next run, whose first answer would otherwise be the old batch's.
TEST(ScriptUserFunctions, ABatchStartedAndNeverFinishedEndsItsEngine)
{
    const std::vector<double> a{1, 2}, b{5, 6};
    const double* ab[] = {a.data(), b.data()};
    std::vector<double> out(2, -1);
    std::vector<engine::DdfCall> calls = {{1001, ab, 2, out.data(), 2, false}};
    {
        ScriptUserFunctions user(Scripts());
        user.StartDdfs(calls);
        user.FinishDdfs(calls);
        EXPECT_TRUE(calls[0].Ok) << user.LastError().toStdString();
        EXPECT_EQ(out, (std::vector<double>{15, 26}));
    }
    const std::size_t kept = ScriptUserFunctions::PooledEngines();
    ASSERT_GE(kept, 1u);
    {
        ScriptUserFunctions user(Scripts());
        std::vector<double> other(2, -1);
        const std::vector<double> c{7, 8};
        const double* cb[] = {c.data(), b.data()};
        std::vector<engine::DdfCall> unfinished = {{1001, cb, 2, other.data(), 2, false}};
        user.StartDdfs(unfinished);
        EXPECT_EQ(ScriptUserFunctions::PooledEngines(), kept - 1);
    }
    EXPECT_EQ(ScriptUserFunctions::PooledEngines(), kept - 1) << "the engine with an answer to come ended";
    ScriptUserFunctions next(Scripts());
    std::vector<double> again(2, -1);
    ASSERT_TRUE(next.EvaluateDdf(1001, ab, 2, again.data(), 2)) << next.LastError().toStdString();
    EXPECT_EQ(again, (std::vector<double>{15, 26}));
}

// KnownDdf answers from the cache alone: what a script computed before, never
// a script call, and nothing after Interrupt.
TEST(ScriptUserFunctions, KnownDdfAnswersOnlyWhatAScriptComputedBefore)
{
    ScriptUserFunctions user(Scripts());
    const std::vector<double> a{1, 2}, b{5, 6}, c{5, 7};
    const double* ab[] = {a.data(), b.data()};
    const double* ac[] = {a.data(), c.data()};
    std::vector<double> out(2, -1);
    engine::DdfCall unseen{1001, ab, 2, out.data(), 2, true};
    EXPECT_FALSE(user.KnownDdf(unseen));
    EXPECT_FALSE(unseen.Ok);
    EXPECT_EQ(user.DdfCalls(), 0u) << "no script call";
    EXPECT_EQ(out, (std::vector<double>{-1, -1}));

    ASSERT_TRUE(user.EvaluateDdf(1001, ab, 2, out.data(), 2));
    std::vector<double> known(2), other(2);
    engine::DdfCall seen{1001, ab, 2, known.data(), 2, false};
    EXPECT_TRUE(user.KnownDdf(seen));
    EXPECT_TRUE(seen.Ok);
    EXPECT_EQ(known, (std::vector<double>{15, 26}));
    EXPECT_EQ(user.DdfCacheHits(), 1u);
    engine::DdfCall differs{1001, ac, 2, other.data(), 2, false};
    EXPECT_FALSE(user.KnownDdf(differs)) << "one argument differs in one record";
    engine::DdfCall unknownFunction{1999, ab, 2, other.data(), 2, false};
    EXPECT_FALSE(user.KnownDdf(unknownFunction));
    EXPECT_EQ(user.DdfCalls(), 1u);

    user.Interrupt();
    engine::DdfCall afterStop{1001, ab, 2, known.data(), 2, true};
    EXPECT_FALSE(user.KnownDdf(afterStop));
    EXPECT_FALSE(afterStop.Ok);
}

// More arguments than the cache holds: full shards are emptied and filled
// again, and every answer, from the script or from the cache, is the
// function's value for those arguments. The cache's storage outlives the
// run and serves the next one, which knows none of the earlier answers.
TEST(ScriptUserFunctions, ACacheFullerThanItsStorageStillAnswersRight)
{
    constexpr std::size_t kRows = 1024;
    constexpr std::size_t kBatch = 64;
    // Twice what the cache holds, in entries of two argument columns and
    // one of values.
    const std::size_t steps = 2 * ScriptUserFunctions::kDdfCacheBytes / (3 * kRows * sizeof(double));
    std::vector<double> x(steps * kRows), y(kRows);
    for (std::size_t r = 0; r < kRows; ++r)
        y[r] = static_cast<double>(r % 17);
    for (std::size_t k = 0; k < steps; ++k)
        for (std::size_t r = 0; r < kRows; ++r)
            x[k * kRows + r] = static_cast<double>(k) + static_cast<double>(r) / 1024;
    // Evaluates the steps in the order given, a batch at a time; counts
    // the steps that failed or gave a wrong value.
    auto evaluate = [&](ScriptUserFunctions& user, const std::vector<std::size_t>& order) {
        std::size_t wrong = 0;
        std::vector<const double*> args(2 * kBatch);
        std::vector<double> out(kBatch * kRows);
        std::vector<engine::DdfCall> calls(kBatch);
        for (std::size_t first = 0; first < order.size(); first += kBatch) {
            const std::size_t n = std::min(kBatch, order.size() - first);
            for (std::size_t j = 0; j < n; ++j) {
                args[2 * j] = x.data() + order[first + j] * kRows;
                args[2 * j + 1] = y.data();
                calls[j] = {1001, args.data() + 2 * j, 2, out.data() + j * kRows, kRows, false};
            }
            user.EvaluateDdfs(std::span<engine::DdfCall>(calls.data(), n));
            for (std::size_t j = 0; j < n; ++j) {
                const double* xs = x.data() + order[first + j] * kRows;
                bool right = calls[j].Ok;
                for (std::size_t r = 0; right && r < kRows; ++r)
                    right = out[j * kRows + r] == xs[r] * 10 + y[r];
                wrong += right ? 0 : 1;
            }
        }
        return wrong;
    };
    std::vector<std::size_t> order(steps);
    std::iota(order.begin(), order.end(), std::size_t{0});
    {
        ScriptUserFunctions user(Scripts());
        EXPECT_EQ(evaluate(user, order), 0u) << user.LastError().toStdString();
        EXPECT_EQ(user.DdfCalls(), steps);
        // Latest first: the latest steps are answered from the cache, the
        // earliest were let go with their shards and run again.
        std::reverse(order.begin(), order.end());
        EXPECT_EQ(evaluate(user, order), 0u) << user.LastError().toStdString();
        EXPECT_GT(user.DdfCacheHits(), 0u);
        EXPECT_GT(user.DdfCalls(), steps);
        EXPECT_EQ(user.DdfCalls() + user.DdfCacheHits(), 2 * steps);
    }
    const std::size_t stores = ScriptUserFunctions::PooledCacheStores();
    EXPECT_GT(stores, 0u) << "the cache's storage is kept for the next run";
    engine::UserScripts changed = Scripts();
    changed.Functions[0].Definition = "{ return x0 - x1; }";
    ScriptUserFunctions next(changed);
    const double* first[] = {x.data(), y.data()};
    std::vector<double> out(kRows);
    ASSERT_TRUE(next.EvaluateDdf(1001, first, 2, out.data(), kRows)) << next.LastError().toStdString();
    EXPECT_EQ(next.DdfCacheHits(), 0u);
    EXPECT_EQ(out[5], x[5] - y[5]) << "the new definition, not an answer the storage held";
    EXPECT_EQ(ScriptUserFunctions::PooledCacheStores(), stores - 1) << "the new run took a kept store";
}

// A batch of DDF steps: the cache answers what it has seen, the script the
// rest in one go; a step whose output is its first argument's storage still
// reads its arguments first, and its results are kept under its arguments.
TEST(ScriptUserFunctions, ABatchOfDdfStepsIsAnsweredByTheCacheAndOneScriptCall)
{
    engine::UserScripts s = Scripts();
    s.Functions.push_back(UserFunction(engine::FunctionKind::Ddf, 1002, 1, "DDF02", "(x0)",
                                       "{ if (x0 < 0) throw new Error('negative'); return x0 + 0.5; }"));
    ScriptUserFunctions user(s);
    const std::vector<double> a{1, 2}, b{3, 4};
    std::vector<double> seen(2), inPlace{5, 6}, unknown(2), fresh(2);
    const double* ab[] = {a.data(), b.data()};
    ASSERT_TRUE(user.EvaluateDdf(1001, ab, 2, seen.data(), 2));
    ASSERT_EQ(user.DdfCalls(), 1u);

    const double* inPlaceArgs[] = {inPlace.data(), b.data()};
    const double* freshArgs[] = {b.data(), a.data()};
    std::vector<engine::DdfCall> calls(4);
    calls[0] = {1001, ab, 2, seen.data(), 2, false};
    calls[1] = {1001, inPlaceArgs, 2, inPlace.data(), 2, false}; // 5*10+3, 6*10+4 over its own argument
    calls[2] = {1999, ab, 2, unknown.data(), 2, true};
    calls[3] = {1001, freshArgs, 2, fresh.data(), 2, false};
    user.EvaluateDdfs(calls);
    EXPECT_TRUE(calls[0].Ok);
    EXPECT_TRUE(calls[1].Ok);
    EXPECT_FALSE(calls[2].Ok) << "an unknown function fails";
    EXPECT_TRUE(calls[3].Ok);
    EXPECT_EQ(seen, (std::vector<double>{13, 24}));
    EXPECT_EQ(inPlace, (std::vector<double>{53, 64}));
    EXPECT_EQ(fresh, (std::vector<double>{31, 42}));
    EXPECT_EQ(user.DdfCacheHits(), 1u);
    EXPECT_EQ(user.DdfCalls(), 3u);

    // The step computed over its own argument is found again by its arguments.
    const std::vector<double> five{5, 6};
    const double* again[] = {five.data(), b.data()};
    std::vector<double> out(2);
    ASSERT_TRUE(user.EvaluateDdf(1001, again, 2, out.data(), 2));
    EXPECT_EQ(out, (std::vector<double>{53, 64}));
    EXPECT_EQ(user.DdfCacheHits(), 2u);

    // A failing step fails the steps after it in the batch, not those before.
    const std::vector<double> positive{1, 2}, negative{-1, 2}, other{7, 8};
    const double* p1[] = {positive.data()};
    const double* n1[] = {negative.data()};
    const double* o1[] = {other.data()};
    std::vector<double> r1(2), r2(2), r3(2);
    std::vector<engine::DdfCall> mixed = {
        {1002, p1, 1, r1.data(), 2, false}, {1002, n1, 1, r2.data(), 2, false}, {1002, o1, 1, r3.data(), 2, false}};
    user.EvaluateDdfs(mixed);
    EXPECT_TRUE(mixed[0].Ok);
    EXPECT_EQ(r1, (std::vector<double>{1.5, 2.5}));
    EXPECT_FALSE(mixed[1].Ok);
    EXPECT_FALSE(mixed[2].Ok);
    EXPECT_TRUE(user.LastError().contains(QStringLiteral("negative"))) << user.LastError().toStdString();

    // After Interrupt every step fails, even one the cache could answer.
    user.Interrupt();
    std::vector<engine::DdfCall> cached = {{1001, ab, 2, seen.data(), 2, true}};
    user.EvaluateDdfs(cached);
    EXPECT_FALSE(cached[0].Ok);
}

TEST(ScriptUserFunctions, AStaticUdfReadsTheInputsOfEachRecord)
{
    ScriptUserFunctions user(Scripts());
    engine::Dataset data;
    data.Rows = 3;
    data.Variables = 2;
    data.Inputs = {1, 2, 3, 10, 20, 30}; // column after column
    data.Target = {0, 0, 0};
    std::vector<double> out(3);
    ASSERT_TRUE(user.EvaluateUdf(2001, data, out)) << user.LastError().toStdString();
    EXPECT_EQ(out, (std::vector<double>{-9, -18, -27}));
}

TEST(ScriptUserFunctions, AFunctionThatDoesNotCompileFailsWithItsError)
{
    engine::UserScripts s = Scripts();
    s.Functions[0].Definition = "{ return (; }";
    ScriptUserFunctions user(s);
    const std::vector<double> a{1};
    const double* args[] = {a.data(), a.data()};
    double out = 0;
    EXPECT_FALSE(user.EvaluateDdf(1001, args, 2, &out, 1));
    EXPECT_TRUE(user.LastError().startsWith(QStringLiteral("DDF01"))) << user.LastError().toStdString();
}

TEST(ScriptUserFunctions, InterruptStopsAnEndlessFunctionOnEveryThread)
{
    engine::UserScripts s = Scripts();
    s.Functions[0].Definition = "{ for (;;) {} }";
    ScriptUserFunctions user(s);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] {
            const std::vector<double> a{1};
            const double* args[] = {a.data(), a.data()};
            double out = 0;
            if (!user.EvaluateDdf(1001, args, 2, &out, 1))
                ++failed;
        });
    std::this_thread::sleep_for(500ms);
    const auto start = std::chrono::steady_clock::now();
    user.Interrupt();
    for (auto& th : threads)
        th.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "not left to the 10 s limit";
    EXPECT_EQ(failed.load(), 2);
}

// A saved run file with a static UDF and a DDF in its function set, scored by
// a custom fitness function: the engine evolves it on several threads.
class UserScriptsRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "Diabetes.gep";
        if (!fs::exists(sample))
            MRVN_SAMPLES_NOT_BUILT();
        m_folder = fs::temp_directory_path() / ("mrvn-user-scripts-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_folder);
        m_run = (m_folder / "run.gep").string();
        fs::copy_file(sample, m_run);
        std::vector<runfile::FunctionRow> rows;
        {
            runfile::RunFileReader reader(m_run);
            rows = reader.ReadFunctionSet();
            const runfile::DataMatrix training = reader.ReadData(runfile::DataTable::Training);
            m_targets.assign(training.Column(training.Columns - 1),
                             training.Column(training.Columns - 1) + training.Rows);
        }
        runfile::FunctionRow ddf;
        ddf.Index = 1001;
        ddf.Name = "Dynamic UDF 1";
        ddf.Arity = 2;
        ddf.Selected = true;
        ddf.Editable = true;
        ddf.Symbol = "DDF01";
        ddf.Weight = 40;
        ddf.ItemType = 1;
        ddf.ParamList = "(x0, x1)";
        ddf.Definition = "{ return x0 > x1 ? x0 - x1 : 0.5 * x1; }";
        runfile::FunctionRow udf;
        udf.Index = 2001;
        udf.Name = "Static UDF 1";
        udf.Selected = true;
        udf.Editable = true;
        udf.Symbol = "UDF01";
        udf.Weight = 1;
        udf.ItemType = 2;
        udf.ParamList = "()";
        udf.Definition = "{ return terminals[1] / 100 + terminals[5] / 30; }";
        rows.push_back(ddf);
        rows.push_back(udf);
        runfile::SqliteDb db(m_run, runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteFunctionSet(db, rows);
        using runfile::ParamValue;
        runfile::writer::WriteParameter(db, {"set_gen", "Seed", ParamValue::FromLong(7)});
        runfile::writer::WriteParameter(db, {"set_gen", "Chromosomes", ParamValue::FromLong(60)});
        runfile::writer::WriteParameter(db, {"set_ff", "CFFTimeout", ParamValue::FromLong(5000)});
        runfile::writer::WriteParameter(db, {"set_ff", "CFFTrainMaxFitness", ParamValue::FromDouble(1000)});
        runfile::writer::WriteParameter(db, {"set_ff", "CFFTestMaxFitness", ParamValue::FromDouble(1000)});
        // The number of records the model predicts within 50 of the target
        // (the sample's targets run from 25 to 346): a whole number that no
        // built-in fitness function gives.
        runfile::writer::WriteParameter(
            db, {"set_ff", "CustomFitnessFunction",
                 ParamValue::FromText("var hits = 0; for (var i = 0; i < aOutputTarget.length; i++) "
                                      "if (Math.abs(aOutputModel[i] - aOutputTarget[i]) <= 50) hits++; "
                                      "return hits;")});
    }
    void TearDown() override
    {
        ScriptUserFunctions::Register();
        engine::UnloadCustomFitnessFunctionProvider();
        std::error_code ec;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ec);
    }

    // Evolves the saved run on every core; the result file's models.
    std::vector<runfile::StoredModel> Evolve()
    {
        EXPECT_EQ(engine::LoadCustomFitnessFunctionProvider(engine::kBuiltInCustomFitnessProvider), 0);
        const std::string result = (m_folder / "result.txt").string();
        long count = 0;
        engine::EvolveCallbacks callbacks;
        callbacks.EvolUpdateScreen = [&](engine::PopulationReport&, long& keepGoing) {
            ++m_generations;
            keepGoing = 1;
        };
        const long code = engine::EvolveMainFF(callbacks, 15, stop::kGenerationOrMaximumFitness, 20, 0, -1, 0, m_run,
                                               m_run, result, {}, {}, count);
        EXPECT_EQ(code, 0) << engine::LastResultMessage();
        EXPECT_GT(count, 0);
        if (code != 0 || count == 0)
            return {};
        return runfile::ReadResultFile(result);
    }
    static bool Uses(const std::vector<runfile::StoredModel>& models, int code)
    {
        for (const auto& m : models)
            if (std::count(m.Chromosome.begin(), m.Chromosome.end(), code) > 0)
                return true;
        return false;
    }

    // Only the DDF, with this body, in the function set: every model that
    // holds a function calls the script.
    void OnlyTheDdf(const char* body)
    {
        std::vector<runfile::FunctionRow> rows;
        {
            runfile::RunFileReader reader(m_run);
            rows = reader.ReadFunctionSet();
        }
        std::vector<runfile::FunctionRow> kept;
        for (runfile::FunctionRow row : rows) {
            if (row.Index == 2001)
                continue;
            row.Selected = row.Index == 1001;
            if (row.Index == 1001)
                row.Definition = body;
            kept.push_back(row);
        }
        runfile::SqliteDb db(m_run, runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteFunctionSet(db, kept);
    }
    // The user functions' scripts under this time limit (until TearDown).
    static void FunctionTimeLimit(long ms)
    {
        engine::RegisterUserFunctionsProvider([ms](const engine::UserScripts& scripts) {
            engine::UserScripts limited = scripts;
            limited.FunctionTimeoutMs = ms;
            return std::unique_ptr<engine::IUserFunctions>(std::make_unique<ScriptUserFunctions>(limited));
        });
    }

    fs::path m_folder;
    std::string m_run;
    long m_generations = 0;
    std::vector<double> m_targets; // of the training records
};

TEST_F(UserScriptsRun, EvolvesModelsThatUseTheUserFunctions)
{
    const std::vector<runfile::StoredModel> models = Evolve();
    ASSERT_FALSE(models.empty());
    EXPECT_TRUE(Uses(models, 1001)) << "the DDF";
    EXPECT_TRUE(Uses(models, 2001)) << "the static UDF";
    EXPECT_GT(m_generations, 0);
    EXPECT_GT(models.back().TrainFitness, 0);
}

TEST_F(UserScriptsRun, EvolvesModelsThatUseTheUserFunctionsScoredByTheCustomFitness)
{
    {
        runfile::SqliteDb db(m_run, runfile::SqliteDb::Mode::ReadWrite);
        runfile::writer::WriteParameter(
            db, {"set_ff", "ErrorType", runfile::ParamValue::FromLong(runfile::fitness::kCustom)});
    }
    const std::vector<runfile::StoredModel> models = Evolve();
    ASSERT_FALSE(models.empty());
    EXPECT_TRUE(Uses(models, 1001)) << "the DDF";
    EXPECT_TRUE(Uses(models, 2001)) << "the static UDF";
    EXPECT_GT(m_generations, 0);
    for (const auto& m : models)
        EXPECT_EQ(m.TrainFitness, std::floor(m.TrainFitness)) << "scored by the custom fitness";
    // The best model's fitness is the custom function's count over its outputs.
    const runfile::StoredModel& best = models.back();
    ASSERT_EQ(best.Results.size(), m_targets.size());
    long hits = 0;
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        hits += std::abs(best.Results[i] - m_targets[i]) <= 50 ? 1 : 0;
    EXPECT_GT(best.TrainFitness, 0);
    EXPECT_EQ(best.TrainFitness, static_cast<double>(hits));
}

// STOP interrupts the scripts so that the evolution ends at once; the model
// the run keeps is still evaluated in full, its validation figures included.
TEST_F(UserScriptsRun, StopKeepsTheValidationFiguresOfTheKeptModelItsOwn)
{
    OnlyTheDdf("{ return x0 + 0.5 * x1; }");
    EXPECT_EQ(engine::LoadCustomFitnessFunctionProvider(engine::kBuiltInCustomFitnessProvider), 0);
    const std::string result = (m_folder / "result.txt").string();
    long count = 0;
    engine::EvolveCallbacks callbacks;
    callbacks.EvolUpdateScreen = [&](engine::PopulationReport&, long& keepGoing) {
        // What the Run panel's STOP does: the scripts are told to stop, and
        // the engine at its next callback.
        if (++m_generations == 3)
            engine::InterruptCustomFitness(m_run);
        keepGoing = m_generations >= 3 ? 0 : 1;
    };
    long tested = 0;
    callbacks.TestUpdateScreen = [&](long, double, double, long isError, long& keepGoing) {
        tested += isError == 0 ? 1 : 0;
        keepGoing = 1;
    };
    const long code = engine::EvolveMainFF(callbacks, 1000, stop::kGenerationOrMaximumFitness, 20, 0, -1, 0, m_run,
                                           m_run, result, {}, {}, count);
    ASSERT_EQ(code, engine::result::kStopped) << engine::LastResultMessage();
    const std::vector<runfile::StoredModel> models = runfile::ReadResultFile(result);
    ASSERT_FALSE(models.empty());
    const runfile::StoredModel& kept = models.back();
    ASSERT_GT(std::count(kept.Chromosome.begin(), kept.Chromosome.end(), 1001), 0) << "the model calls the DDF";
    EXPECT_EQ(kept.TrainCalcErrors, 0);
    EXPECT_EQ(kept.TestCalcErrors, 0) << "every validation record evaluated";
    EXPECT_GT(kept.TestFitness, 0);
    EXPECT_GE(kept.TestRSquare, 0);
    EXPECT_LE(kept.TestRSquare, 1);
    EXPECT_GT(tested, 0) << "the validation pass saw the model's outputs";
}

// A DDF that never returns ends the run at its time limit, with a message
// that names it, as a custom fitness function does.
TEST_F(UserScriptsRun, ADdfThatNeverReturnsEndsTheRunWithAMessageNamingIt)
{
    OnlyTheDdf("{ for (;;) {} }");
    FunctionTimeLimit(300);
    EXPECT_EQ(engine::LoadCustomFitnessFunctionProvider(engine::kBuiltInCustomFitnessProvider), 0);
    const std::string result = (m_folder / "result.txt").string();
    long count = 0;
    engine::EvolveCallbacks callbacks;
    long tries = 0;
    callbacks.InitUpdateScreen = [&](engine::PopulationReport&, long& keepGoing) {
        ++tries;
        keepGoing = 1;
    };
    const long code = engine::EvolveMainFF(callbacks, 1000, stop::kGenerationOrMaximumFitness, 100, 0, -1, 0, m_run,
                                           m_run, result, {}, {}, count);
    EXPECT_EQ(code, engine::result::kCustomFitnessFailed);
    const std::string message = engine::LastResultMessage();
    EXPECT_NE(message.find("DDF01"), std::string::npos) << message;
    EXPECT_NE(message.find("time limit of 300 ms"), std::string::npos) << message;
    EXPECT_EQ(tries, 0) << "the first try ends the run: no try after it waits the limit again";
}

// A DDF that does not compile is told before the run, as one that never
// returns is told when it ends the run: no try is made, and the message
// names the function and the script's error, also when a static UDF (whose
// declaration goes with the DDF's) is in the set.
TEST_F(UserScriptsRun, ADdfThatDoesNotCompileIsToldBeforeTheRun)
{
    for (const bool withUdf : {false, true}) {
        SCOPED_TRACE(withUdf ? "with a static UDF" : "the DDF alone");
        if (withUdf) {
            std::vector<runfile::FunctionRow> rows;
            {
                runfile::RunFileReader reader(m_run);
                rows = reader.ReadFunctionSet();
            }
            for (runfile::FunctionRow& row : rows)
                if (row.Index == 1001)
                    row.Definition = "{ return (; }";
            runfile::SqliteDb db(m_run, runfile::SqliteDb::Mode::ReadWrite);
            runfile::writer::WriteFunctionSet(db, rows);
        } else {
            OnlyTheDdf("{ return (; }");
        }
        EXPECT_EQ(engine::LoadCustomFitnessFunctionProvider(engine::kBuiltInCustomFitnessProvider), 0);
        const std::string result = (m_folder / "result.txt").string();
        long count = 0;
        long tries = 0;
        m_generations = 0;
        engine::EvolveCallbacks callbacks;
        callbacks.InitUpdateScreen = [&](engine::PopulationReport&, long& keepGoing) {
            ++tries;
            keepGoing = 1;
        };
        callbacks.EvolUpdateScreen = [&](engine::PopulationReport&, long& keepGoing) {
            ++m_generations;
            keepGoing = 1;
        };
        const long code = engine::EvolveMainFF(callbacks, 1000, stop::kGenerationOrMaximumFitness, 100, 0, -1, 0, m_run,
                                               m_run, result, {}, {}, count);
        EXPECT_EQ(code, engine::result::kCustomFitnessFailed);
        const std::string message = engine::LastResultMessage();
        EXPECT_NE(message.find("DDF01"), std::string::npos) << message;
        EXPECT_NE(message.find("does not compile"), std::string::npos) << message;
        EXPECT_NE(message.find("SyntaxError"), std::string::npos) << "the script's error: " << message;
        EXPECT_EQ(tries, 0) << "a population was tried";
        EXPECT_EQ(m_generations, 0);
        EXPECT_EQ(count, 0);
    }
}

// STOP is answered while a DDF runs, long before the script would end or
// reach its time limit: the stop interrupts the script's process, whenever
// it comes (before the scripts' evaluator is made, while it is made, while a
// call runs).
TEST_F(UserScriptsRun, StopIsAnsweredWhileADdfRuns)
{
    OnlyTheDdf("{ var t = Date.now(); while (Date.now() - t < 60000) {} return x0; }");
    FunctionTimeLimit(120000);
    for (const auto after : {0ms, 30ms, 100ms, 300ms, 1000ms, 3000ms}) {
        SCOPED_TRACE(after.count());
        std::vector<runner::EvolutionEvent> events;
        runner::EvolutionWorker worker(runner::RealEngine(), [&](std::vector<runner::EvolutionEvent>& batch) {
            for (auto& e : batch)
                events.push_back(std::move(e));
        });
        runner::EvolveArguments a;
        a.StopValue = 1000;
        a.StopCondition = stop::kGenerationOrMaximumFitness;
        a.StartupTries = 20;
        a.HasTestingSet = -1;
        a.RunPath = m_run;
        a.RunFilePath = m_run;
        a.ResultFile = (m_folder / "result.txt").string();
        a.Threads = 2;
        ASSERT_TRUE(worker.Start(a, {}));
        std::this_thread::sleep_for(after);
        const auto stopped = std::chrono::steady_clock::now();
        worker.Stop();
        worker.Wait();
        const auto answered = std::chrono::steady_clock::now() - stopped;
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().Type, runner::EvolutionEvent::Finished);
        EXPECT_EQ(events.back().ResultCount, 0) << "no model was scored";
        // A generous bound: the script alone would hold the run for a minute.
        EXPECT_LT(answered, 20s) << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count()
                                 << " ms";
    }
}

} // namespace
