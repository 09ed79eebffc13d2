#include "ScriptWatchdog.h"

#include <QJSEngine>

namespace script {

ScriptWatchdog::ScriptWatchdog()
    : m_thread([this] { Watch(); })
{
}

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
    {
        std::lock_guard lock(m_mutex);
        m_engine = engine;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_fired = false;
    }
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
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (!m_engine) {
            m_wake.wait(lock);
            continue;
        }
        const auto deadline = m_deadline;
        if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_engine && m_deadline == deadline) {
            m_engine->setInterrupted(true);
            m_fired = true;
            m_engine = nullptr;
        }
    }
}

} // namespace script
