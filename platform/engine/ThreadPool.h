#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <source_location>
#include <thread>
#include <vector>

namespace engine {

// Moves the calling thread below the process's first thread (a few steps of
// niceness above it), so that a window sharing the process
// gets a core at once when the engine has all of them. Only the threads of
// this process compete at this level: other programs see the process's
// share as before. Never fails; a system that refuses keeps the priority.
void LowerThreadPriority();

// How many steps of niceness LowerThreadPriority moves a thread below the
// window's (kWorkerNiceSteps unless set; 0 leaves it at the window's). For
// benchmarks that weigh the engine's speed against the window's answers;
// it applies to threads lowered after the call.
inline constexpr int kWorkerNiceSteps = 5;
void SetWorkerNiceSteps(int steps);
int WorkerNiceSteps();

// Where a pool's time went, for benchmarks (ThreadPool::SetTiming): per
// place that hands out rounds (a ParallelFor call in the source), the
// rounds' wall time, the workers' time inside them running tasks and
// waiting (for their first task after the round began, and for the last
// worker to finish), and the caller's time alone since the round before.
struct PoolTiming {
    struct Site {
        const char* Function = "";
        unsigned Line = 0;
        std::uint64_t Rounds = 0;
        double Wall = 0;   // seconds, caller's view, summed over rounds
        double Busy = 0;   // worker-seconds running tasks
        double Cpu = 0;    // processor seconds the workers got while running tasks
        double Late = 0;   // worker-seconds from a round's start to the worker's first task
        double Early = 0;  // worker-seconds from a worker's last task to the round's end
        double Serial = 0; // seconds the caller worked alone before these rounds
    };
    std::vector<Site> Sites;
    std::vector<double> WorkerBusy; // per worker, seconds running tasks
    // With tasks traced: every round in order, with each task's duration.
    struct Round {
        std::size_t Site = 0; // into Sites
        std::size_t Chunk = 1;
        double SerialBefore = 0;  // seconds
        std::vector<float> Tasks; // seconds, by index
    };
    std::vector<Round> Rounds;
    // When the last round ended (steady clock, ns since its epoch).
    std::int64_t LastEnd = 0;
    double Wall() const;
    double Serial() const;
};

// The engine's own workers for evaluating a population. The calling thread
// takes part as worker 0, so a pool of one thread runs everything inline.
// One ParallelFor at a time; not reentrant.
class ThreadPool final {
public:
    // threads == 0 uses every core. The pool's own workers run below the
    // caller's priority (LowerThreadPriority).
    explicit ThreadPool(unsigned threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned Size() const { return static_cast<unsigned>(m_workers.size()) + 1; }

    // Calls fn(index, worker) for every index in [0, count), spread over the
    // workers `chunk` indices at a time (small chunks keep the hand-out
    // cheap; a chunk of 1 gives each of a few long tasks to a worker of its
    // own). Returns when all are done; rethrows the first exception a task
    // raised (later ones are dropped with their tasks).
    static constexpr std::size_t kDefaultChunk = 4;
    void ParallelFor(std::size_t count, const std::function<void(std::size_t, unsigned)>& fn,
                     std::size_t chunk = kDefaultChunk, std::source_location site = std::source_location::current());

    // Records PoolTiming from the next round on (off at first: the clock
    // reads then cost nothing), with traceTasks every task's duration too.
    // Timing() answers what was recorded.
    void SetTiming(bool on, bool traceTasks = false);
    const PoolTiming& Timing() const { return m_timing; }

private:
    void WorkerLoop(unsigned worker);
    void RunTasks(unsigned worker);
    void RunTaskChunks(unsigned worker);
    void Record(const std::source_location& where, std::int64_t begin);

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t, unsigned)>* m_fn = nullptr;
    std::size_t m_count = 0;
    std::size_t m_chunk = kDefaultChunk;
    // The hand-out counter changes with every chunk taken: on a cache line
    // of its own, apart from the round's fields that every worker reads and
    // from the round counter that idle workers watch.
    alignas(64) std::atomic<std::size_t> m_next{0};
    alignas(64) std::atomic<unsigned> m_active{0}; // workers still in the current round
    std::atomic<std::uint64_t> m_round{0};
    std::atomic<bool> m_stop{false};
    unsigned m_sleepers = 0;    // workers waiting on m_wake (under m_mutex)
    bool m_callerWaits = false; // the caller waits on m_done (under m_mutex)
    std::exception_ptr m_error;

    // A round's start and end per worker (steady clock, ns), each on a
    // cache line of its own.
    struct alignas(64) Stamp {
        std::int64_t Start = 0, End = 0;
        std::int64_t CpuStart = 0, CpuEnd = 0; // the thread's processor time
    };
    bool m_timed = false;
    bool m_traced = false;
    std::vector<float>* m_trace = nullptr; // the round's task durations
    std::vector<Stamp> m_stamps;
    PoolTiming m_timing;
    std::int64_t m_lastEnd = 0; // the last round's end, caller's view
};

} // namespace engine
