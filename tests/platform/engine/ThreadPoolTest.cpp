#include "platform/engine/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using engine::ThreadPool;

TEST(ThreadPool, EveryIndexRunsOnceWhetherTheWorkersWaitAwakeOrAsleep)
{
    // Rounds follow each other at once (the workers are still watching),
    // after a short pause, and after one long enough for them to sleep.
    ThreadPool pool(4);
    ASSERT_EQ(pool.Size(), 4u);
    const std::chrono::microseconds gaps[] = {std::chrono::microseconds(0), std::chrono::microseconds(50),
                                              std::chrono::milliseconds(5)};
    for (const auto gap : gaps)
        for (const std::size_t count : {1u, 3u, 7u, 64u, 1000u})
            for (const std::size_t chunk : {1u, 4u, 100u})
                for (int round = 0; round < 5; ++round) {
                    std::this_thread::sleep_for(gap);
                    std::vector<std::atomic<int>> calls(count);
                    std::atomic<bool> badWorker{false};
                    pool.ParallelFor(
                        count,
                        [&](std::size_t i, unsigned worker) {
                            calls[i].fetch_add(1);
                            if (worker >= pool.Size())
                                badWorker = true;
                        },
                        chunk);
                    for (std::size_t i = 0; i < count; ++i)
                        ASSERT_EQ(calls[i].load(), 1) << "index " << i << " of " << count << ", chunk " << chunk
                                                      << ", gap " << gap.count() << " us";
                    EXPECT_FALSE(badWorker);
                }
}

TEST(ThreadPool, ResultsWrittenByTheWorkersAreSeenWhenTheRoundReturns)
{
    ThreadPool pool(8);
    std::vector<std::uint64_t> values(20000);
    for (std::uint64_t round = 1; round <= 50; ++round) {
        pool.ParallelFor(values.size(), [&](std::size_t i, unsigned) { values[i] = round * 1000003 + i; });
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], round * 1000003 + i) << "round " << round;
    }
}

TEST(ThreadPool, ATaskThatThrowsStopsTheRoundAndThePoolGoesOn)
{
    ThreadPool pool(4);
    for (const auto gap : {std::chrono::milliseconds(0), std::chrono::milliseconds(5)}) {
        std::this_thread::sleep_for(gap);
        EXPECT_THROW(pool.ParallelFor(100,
                                      [](std::size_t i, unsigned) {
                                          if (i == 37)
                                              throw std::runtime_error("task failed");
                                      }),
                     std::runtime_error);
        std::atomic<int> calls{0};
        pool.ParallelFor(100, [&](std::size_t, unsigned) { ++calls; });
        EXPECT_EQ(calls.load(), 100);
    }
}

TEST(ThreadPool, APoolOfOneRunsEverythingOnTheCallingThread)
{
    ThreadPool pool(1);
    ASSERT_EQ(pool.Size(), 1u);
    const auto caller = std::this_thread::get_id();
    int calls = 0;
    pool.ParallelFor(10, [&](std::size_t, unsigned worker) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(worker, 0u);
        ++calls;
    });
    EXPECT_EQ(calls, 10);
}

TEST(ThreadPool, APoolEndsWhetherItsWorkersWatchOrSleep)
{
    for (const auto gap : {std::chrono::milliseconds(0), std::chrono::milliseconds(5)}) {
        ThreadPool pool(4);
        std::atomic<int> calls{0};
        pool.ParallelFor(16, [&](std::size_t, unsigned) { ++calls; });
        std::this_thread::sleep_for(gap);
        EXPECT_EQ(calls.load(), 16);
    } // the destructor joins every worker
}

TEST(ThreadPool, TimingTellsThePlacesApartAndAccountsForEveryWorkersTime)
{
    using namespace std::chrono;
    ThreadPool pool(3);
    pool.SetTiming(true, true);
    auto nap = [](milliseconds d) { std::this_thread::sleep_for(d); };
    for (int round = 0; round < 2; ++round)
        pool.ParallelFor(
            6, [&](std::size_t, unsigned) { nap(milliseconds(2)); }, 1);       // place A
    nap(milliseconds(3));                                                      // the caller alone
    pool.ParallelFor(1, [&](std::size_t, unsigned) { nap(milliseconds(5)); }); // place B: one long task
    const engine::PoolTiming& t = pool.Timing();
    ASSERT_EQ(t.Sites.size(), 2u);
    const auto& a = t.Sites[0];
    const auto& b = t.Sites[1];
    EXPECT_EQ(a.Rounds, 2u);
    EXPECT_EQ(b.Rounds, 1u);
    EXPECT_NE(a.Line, b.Line);
    EXPECT_GE(b.Serial, 0.003);
    // Each worker's time in a round is running tasks or waiting.
    for (const auto* site : {&a, &b})
        EXPECT_NEAR(site->Busy + site->Late + site->Early, 3 * site->Wall, 1e-6);
    EXPECT_GE(a.Busy, 12 * 0.002);
    // B: one worker runs the task, two wait for it.
    EXPECT_GE(b.Busy, 0.005);
    EXPECT_GE(b.Late + b.Early, 2 * 0.004);
    ASSERT_EQ(t.WorkerBusy.size(), 3u);
    // Traced: every round in order, every task's own duration.
    ASSERT_EQ(t.Rounds.size(), 3u);
    EXPECT_EQ(t.Rounds[0].Tasks.size(), 6u);
    EXPECT_EQ(t.Rounds[2].Tasks.size(), 1u);
    EXPECT_EQ(t.Rounds[2].Site, 1u);
    EXPECT_GE(t.Rounds[2].SerialBefore, 0.003);
    for (const auto& r : t.Rounds)
        for (const float d : r.Tasks)
            EXPECT_GE(d, 0.002f);
}

// Holds the caller's tasks of a round (worker 0) until a worker of the pool
// has taken one: however busy the machine, some task runs on a worker, and
// the round does not end on the caller alone.
class WorkerSeen {
public:
    void Task(unsigned worker)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (worker != 0) {
            m_seen = true;
            m_changed.notify_all();
            return;
        }
        // A pool that never hands out work would hang the test: a minute is
        // far more than any machine needs to wake a worker.
        EXPECT_TRUE(m_changed.wait_for(guard, std::chrono::minutes(1), [this] { return m_seen; }))
            << "no worker took a task";
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_seen = false;
};

TEST(ThreadPool, ItsWorkersRunBelowTheCallersPriorityAndTheCallerAtItsOwn)
{
    // The window's thread (the process's first) keeps its priority when an
    // evolution runs on a thread of its own; the pool's workers yield to both.
    const auto niceness = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
    const int window = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    std::mutex lock;
    std::vector<std::pair<unsigned, int>> seen; // worker, its niceness
    std::thread([&] {
        ThreadPool pool(4);
        WorkerSeen workerSeen;
        // Tasks one at a time; the caller's wait until a worker took one.
        pool.ParallelFor(
            8,
            [&](std::size_t, unsigned worker) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    seen.emplace_back(worker, niceness());
                }
                workerSeen.Task(worker);
            },
            1);
    }).join();
    int workers = 0;
    for (const auto& [worker, n] : seen) {
        if (worker == 0) {
            EXPECT_EQ(n, window) << "the caller runs at its own priority";
        } else {
            ++workers;
            EXPECT_TRUE(n > window || n == 19) << "worker " << worker << " runs at " << n;
        }
    }
    EXPECT_GT(workers, 0);
}

TEST(ThreadPool, ItsWorkersRunTheSetStepsBelowTheWindowsThreadAndNoLowerThanTheLowest)
{
    // Read back from the kernel on each thread: the workers of a pool made
    // after the setting run that many steps below the process's first
    // thread, capped at the lowest priority; the caller keeps its own.
    const int window = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    struct Case {
        int Steps;
        int Expected;
    };
    const Case cases[] = {
        {0, window},
        {2, std::min(window + 2, 19)},
        {engine::kWorkerNiceSteps, std::min(window + engine::kWorkerNiceSteps, 19)},
        {40, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Steps);
        engine::SetWorkerNiceSteps(c.Steps);
        std::mutex lock;
        std::vector<std::pair<unsigned, int>> seen; // worker, its niceness
        std::thread([&] {
            ThreadPool pool(3);
            WorkerSeen workerSeen;
            pool.ParallelFor(
                6,
                [&](std::size_t, unsigned worker) {
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        seen.emplace_back(worker, getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
                    }
                    workerSeen.Task(worker);
                },
                1);
        }).join();
        int workers = 0;
        for (const auto& [worker, n] : seen) {
            if (worker == 0) {
                EXPECT_EQ(n, window);
            } else {
                ++workers;
                EXPECT_EQ(n, c.Expected) << "worker " << worker;
            }
        }
        EXPECT_GT(workers, 0);
    }
    engine::SetWorkerNiceSteps(engine::kWorkerNiceSteps);
}

} // namespace
