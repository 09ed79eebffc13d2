#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

namespace script {

// Stops a script that runs too long. One thread waits beside the caller and,
// when the armed deadline passes before Disarm, interrupts the engine;
// QJSEngine::setInterrupted is the one engine call meant to come from another
// thread. The engine pointer is only touched under the lock, so disarming
// before the engine is destroyed is enough to keep the thread away from it.
class ScriptWatchdog final {
public:
    ScriptWatchdog();
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    void Arm(QJSEngine* engine, std::chrono::milliseconds limit);
    // True when the deadline passed and the engine was interrupted.
    bool Disarm();

private:
    void Watch();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    QJSEngine* m_engine = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    // Until when the thread sleeps (max: until woken). A script call that
    // arms a later deadline leaves it asleep: woken then, it sleeps on to
    // the new deadline. Calls in quick succession then cost no wake-up each.
    std::chrono::steady_clock::time_point m_sleepsUntil = std::chrono::steady_clock::time_point::max();
    bool m_fired = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace script
