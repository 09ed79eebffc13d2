/*
 * Arm sets a deadline under the mutex, Watch sleeps towards it on its own thread and interrupts
 * the engine once it passes, and Disarm reports whether that happened.
 */
#include "ScriptWatchdog.h"

#include <QJSEngine>

namespace script {

// m_thread is declared last, so the state Watch reads is initialized before the thread starts.
ScriptWatchdog::ScriptWatchdog() : m_thread([this] { Watch(); }) {}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_engine = nullptr;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ScriptWatchdog::Arm(QJSEngine* engine, std::chrono::milliseconds limit)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_engine = engine;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_fired = false;
        // Asleep until 100 ms, a new deadline of 120 needs no wake, but one of 70 does.
        wake = m_sleepsUntil > m_deadline;
    }
    if (wake)
        m_wake.notify_all();
}

bool ScriptWatchdog::Disarm()
{
    std::lock_guard lock(m_mutex);
    m_engine = nullptr;
    return m_fired;
}

void ScriptWatchdog::Watch()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (m_engine && Clock::now() >= m_deadline) {
            m_engine->setInterrupted(true);
            m_fired = true;
            // Interrupts once per Arm; the engine's interrupted flag is not cleared here.
            m_engine = nullptr;
        }
        // Disarmed, it still sleeps until the last deadline, so that the next
        // call, which arms a later one, need not wake it.
        const Clock::time_point now = Clock::now();
        if (m_deadline > now) {
            m_sleepsUntil = m_deadline;
            m_wake.wait_until(lock, m_sleepsUntil);
        } else {
            // With max stored, the next Arm sees an earlier deadline and notifies.
            m_sleepsUntil = Clock::time_point::max();
            m_wake.wait(lock);
        }
    }
}

} // namespace script
