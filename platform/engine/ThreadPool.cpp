#include "platform/engine/ThreadPool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace engine {

namespace {

// A generation hands its workers several rounds in quick succession, with
// little serial work between them. Waking a sleeping thread costs the caller
// a system call per round and the worker tens of microseconds before it
// runs; so workers, and the caller waiting for them, watch for a while before
// they sleep, yielding their processor to any thread that waits for one.
constexpr auto kSpin = std::chrono::microseconds(1000);

inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Spins until ready() or for kSpin; returns ready().
template <class Ready>
bool SpinFor(Ready ready)
{
    if (ready())
        return true;
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int k = 0; k < 64; ++k) {
            if (ready())
                return true;
            Relax();
        }
        // A thread waiting for a processor (a worker just woken, or another
        // program's thread) gets this one meanwhile.
        std::this_thread::yield();
        if (std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

// How far below a normal thread the engine's threads run. Five steps give a
// waking window thread about three times the weight of a busy worker.
std::atomic<int> g_niceSteps{kWorkerNiceSteps};

// The calling thread's processor time, ns.
std::int64_t ThreadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

double PoolTiming::Wall() const
{
    double s = 0;
    for (const Site& site : Sites)
        s += site.Wall;
    return s;
}

double PoolTiming::Serial() const
{
    double s = 0;
    for (const Site& site : Sites)
        s += site.Serial;
    return s;
}

void SetWorkerNiceSteps(int steps) { g_niceSteps = std::clamp(steps, 0, 19); }

int WorkerNiceSteps() { return g_niceSteps.load(); }

void LowerThreadPriority()
{
#if defined(__linux__)
    // On Linux a thread id names one thread to PRIO_PROCESS, and the process
    // id its first thread, the window's. Measured from that one, so a thread
    // made by an already lowered one is not lowered twice.
    errno = 0;
    const int normal = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    const id_t self = static_cast<id_t>(gettid());
    const int current = getpriority(PRIO_PROCESS, self);
    if (errno != 0)
        return;
    const int wanted = std::min(normal + g_niceSteps.load(), 19);
    if (wanted > current)
        setpriority(PRIO_PROCESS, self, wanted);
#endif
}

ThreadPool::ThreadPool(unsigned threads)
{
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned w = 1; w < threads; ++w)
        m_workers.emplace_back([this, w] { WorkerLoop(w); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    for (auto& t : m_workers)
        t.join();
}

void ThreadPool::SetTiming(bool on, bool traceTasks)
{
    m_timed = on;
    m_traced = on && traceTasks;
    m_stamps.assign(Size(), Stamp());
    m_timing = PoolTiming();
    m_timing.WorkerBusy.assign(Size(), 0.0);
    m_lastEnd = Now();
}

void ThreadPool::RunTasks(unsigned worker)
{
    // m_timed is written before the round is published and read after.
    const bool timed = m_timed;
    if (timed) {
        m_stamps[worker].CpuStart = ThreadCpu();
        m_stamps[worker].Start = Now();
    }
    RunTaskChunks(worker);
    if (timed) {
        m_stamps[worker].End = Now();
        m_stamps[worker].CpuEnd = ThreadCpu();
    }
}

void ThreadPool::RunTaskChunks(unsigned worker)
{
    // Small chunks balance uneven programs; the atomic counter keeps the
    // hand-out cheap.
    const std::size_t chunk = m_chunk;
    for (;;) {
        const std::size_t start = m_next.fetch_add(chunk, std::memory_order_relaxed);
        if (start >= m_count)
            return;
        const std::size_t end = std::min(m_count, start + chunk);
        for (std::size_t i = start; i < end; ++i) {
            try {
                if (m_trace) {
                    const std::int64_t t0 = Now();
                    (*m_fn)(i, worker);
                    (*m_trace)[i] = static_cast<float>((Now() - t0) * 1e-9);
                    continue;
                }
                (*m_fn)(i, worker);
            } catch (...) {
                std::lock_guard lock(m_mutex);
                if (!m_error)
                    m_error = std::current_exception();
                m_next.store(m_count, std::memory_order_relaxed);
                return;
            }
        }
    }
}

void ThreadPool::WorkerLoop(unsigned worker)
{
    LowerThreadPriority();
    std::uint64_t seen = 0;
    for (;;) {
        auto ready = [&] {
            return m_stop.load(std::memory_order_acquire) || m_round.load(std::memory_order_acquire) != seen;
        };
        if (!SpinFor(ready)) {
            std::unique_lock lock(m_mutex);
            ++m_sleepers;
            m_wake.wait(lock, ready);
            --m_sleepers;
        }
        if (m_stop.load(std::memory_order_acquire))
            return;
        // The round's task fields were written before m_round (release).
        seen = m_round.load(std::memory_order_acquire);
        RunTasks(worker);
        if (m_active.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The last one out: the caller may be asleep. Taking the lock
            // orders this after its check of m_active.
            std::lock_guard lock(m_mutex);
            if (m_callerWaits)
                m_done.notify_one();
        }
    }
}

void ThreadPool::ParallelFor(std::size_t count, const std::function<void(std::size_t, unsigned)>& fn, std::size_t chunk,
                             std::source_location site)
{
    if (count == 0)
        return;
    const std::int64_t begin = m_timed ? Now() : 0;
    if (m_traced) {
        PoolTiming::Round& round = m_timing.Rounds.emplace_back();
        round.Chunk = std::max<std::size_t>(chunk, 1);
        round.Tasks.assign(count, 0.0f);
        m_trace = &round.Tasks;
    }
    bool sleepers = false;
    {
        std::lock_guard lock(m_mutex);
        m_fn = &fn;
        m_count = count;
        m_chunk = std::max<std::size_t>(chunk, 1);
        m_next.store(0, std::memory_order_relaxed);
        m_active.store(static_cast<unsigned>(m_workers.size()), std::memory_order_relaxed);
        m_error = nullptr;
        m_round.fetch_add(1, std::memory_order_release);
        // A worker counted here waits on m_wake; one that takes the lock
        // after this sees the new round before it would sleep.
        sleepers = m_sleepers > 0;
    }
    if (sleepers)
        m_wake.notify_all();
    RunTasks(0);
    auto finished = [&] { return m_active.load(std::memory_order_acquire) == 0; };
    const bool done = SpinFor(finished);
    std::exception_ptr error;
    {
        std::unique_lock lock(m_mutex);
        if (!done) {
            m_callerWaits = true;
            m_done.wait(lock, finished);
            m_callerWaits = false;
        }
        m_fn = nullptr;
        error = std::exchange(m_error, nullptr);
    }
    m_trace = nullptr;
    if (m_timed)
        Record(site, begin);
    if (error)
        std::rethrow_exception(error);
}

} // namespace engine

namespace engine {

void ThreadPool::Record(const std::source_location& where, std::int64_t begin)
{
    // The workers' stamps were written before their m_active decrement,
    // which the caller has acquired.
    const std::int64_t end = Now();
    auto found = std::find_if(m_timing.Sites.begin(), m_timing.Sites.end(), [&](const PoolTiming::Site& s) {
        return s.Line == where.line() && std::strcmp(s.Function, where.function_name()) == 0;
    });
    if (found == m_timing.Sites.end()) {
        PoolTiming::Site s;
        s.Function = where.function_name();
        s.Line = where.line();
        m_timing.Sites.push_back(s);
        found = m_timing.Sites.end() - 1;
    }
    constexpr double kNs = 1e-9;
    if (m_traced) {
        m_timing.Rounds.back().Site = static_cast<std::size_t>(found - m_timing.Sites.begin());
        m_timing.Rounds.back().SerialBefore = (begin - m_lastEnd) * kNs;
    }
    found->Rounds += 1;
    found->Wall += (end - begin) * kNs;
    found->Serial += (begin - m_lastEnd) * kNs;
    for (std::size_t w = 0; w < m_stamps.size(); ++w) {
        const Stamp& st = m_stamps[w];
        // A worker that never joined the round (woken after its end) ran nothing.
        const bool joined = st.Start >= begin && st.End >= st.Start && st.End <= end;
        const double busy = joined ? (st.End - st.Start) * kNs : 0;
        found->Busy += busy;
        found->Cpu += joined ? (st.CpuEnd - st.CpuStart) * kNs : 0;
        found->Late += joined ? (st.Start - begin) * kNs : (end - begin) * kNs;
        found->Early += joined ? (end - st.End) * kNs : 0;
        m_timing.WorkerBusy[w] += busy;
    }
    m_lastEnd = end;
    m_timing.LastEnd = end;
}

} // namespace engine
