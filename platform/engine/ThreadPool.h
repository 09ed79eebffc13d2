#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// Moves the calling thread below the process's first thread (a few steps of
// niceness above it), so that a window sharing the process
// gets a core at once when the engine has all of them. Only the threads of
// this process compete at this level: other programs see the process's
// share as before. Never fails; a system that refuses keeps the priority.
void LowerThreadPriority();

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
                     std::size_t chunk = kDefaultChunk);

private:
    void WorkerLoop(unsigned worker);
    void RunTasks(unsigned worker);

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t, unsigned)>* m_fn = nullptr;
    std::size_t m_count = 0;
    std::size_t m_chunk = kDefaultChunk;
    std::atomic<std::size_t> m_next{0};
    std::atomic<unsigned> m_active{0};  // workers still in the current round
    std::atomic<std::uint64_t> m_round{0};
    std::atomic<bool> m_stop{false};
    unsigned m_sleepers = 0;    // workers waiting on m_wake (under m_mutex)
    bool m_callerWaits = false; // the caller waits on m_done (under m_mutex)
    std::exception_ptr m_error;
};

} // namespace engine
