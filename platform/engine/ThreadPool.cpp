#include "platform/engine/ThreadPool.h"

#include <algorithm>

namespace engine {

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
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& t : m_workers)
        t.join();
}

void ThreadPool::RunTasks(unsigned worker)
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
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
            if (m_stop)
                return;
            seen = m_round;
        }
        RunTasks(worker);
        {
            std::lock_guard lock(m_mutex);
            if (--m_active == 0)
                m_done.notify_all();
        }
    }
}

void ThreadPool::ParallelFor(std::size_t count, const std::function<void(std::size_t, unsigned)>& fn, std::size_t chunk)
{
    if (count == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_fn = &fn;
        m_count = count;
        m_chunk = std::max<std::size_t>(chunk, 1);
        m_next.store(0, std::memory_order_relaxed);
        m_active = static_cast<unsigned>(m_workers.size());
        m_error = nullptr;
        ++m_round;
    }
    m_wake.notify_all();
    RunTasks(0);
    std::exception_ptr error;
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_active == 0; });
        m_fn = nullptr;
        error = m_error;
        m_error = nullptr;
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace engine
