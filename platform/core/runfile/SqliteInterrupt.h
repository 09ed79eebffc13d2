#pragma once

#include "platform/core/runfile/SqliteDb.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <thread>

// Stopping long SQLite work when the user asks: the go-on question of the
// work, asked from inside SQLite while its statements run, so that a long
// statement ends within a few milliseconds of a no (SQLITE_INTERRUPT; the
// statement fails and its transaction is rolled back by whoever holds it).
namespace runfile {

// The go-on question of one piece of work, shared by the threads and
// connections doing it: once answered no, it stays no. The question is
// asked one thread at a time, so any callback will do.
class WorkStop {
public:
    // `onStop` (may be empty) is called once, at the first no.
    explicit WorkStop(std::function<bool()> goOn, std::function<void()> onStop = {})
        : m_goOn(std::move(goOn))
        , m_onStop(std::move(onStop))
    {}
    WorkStop(const WorkStop&) = delete;
    WorkStop& operator=(const WorkStop&) = delete;

    // Whether there is a question to ask.
    bool Asks() const { return static_cast<bool>(m_goOn); }
    // Asks; true once the answer was no.
    bool Stopped()
    {
        if (m_stopped.load(std::memory_order_relaxed))
            return true;
        if (!m_goOn)
            return false;
        std::lock_guard lock(m_asking);
        if (m_stopped.load())
            return true;
        if (m_goOn())
            return false;
        m_stopped = true;
        if (m_onStop)
            m_onStop();
        return true;
    }
    // Whether a no was heard, without asking.
    bool WasStopped() const { return m_stopped.load(); }
    // The question again, answered through this object (for helpers that
    // take a go-on callback).
    std::function<bool()> GoOn()
    {
        if (!Asks())
            return {};
        return [this] { return !Stopped(); };
    }

private:
    std::function<bool()> m_goOn;
    std::function<void()> m_onStop;
    std::mutex m_asking;
    std::atomic<bool> m_stopped{false};
};

// Runs `step`, one long step of SQLite's on `db` (which its progress handler
// cannot break), while a watcher thread asks the question of `stop` every
// few milliseconds and interrupts the connection at a no.
template <class Step>
void WatchingStep(SqliteDb& db, WorkStop& stop, const Step& step)
{
    constexpr std::chrono::milliseconds kWatchEvery{10};
    if (!stop.Asks()) {
        step();
        return;
    }
    std::mutex mutex;
    std::condition_variable wake;
    bool ended = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        while (!wake.wait_for(lock, kWatchEvery, [&] { return ended; }))
            if (stop.Stopped()) {
                // Safe from another thread while the connection is open; it
                // stays open until the watcher was joined.
                sqlite3_interrupt(db.Handle());
                return;
            }
    });
    struct Join {
        std::mutex& Mutex;
        std::condition_variable& Wake;
        bool& Ended;
        std::thread& Watcher;
        ~Join()
        {
            {
                std::lock_guard lock(Mutex);
                Ended = true;
            }
            Wake.notify_one();
            Watcher.join();
        }
    } join{mutex, wake, ended, watcher};
    step();
}

// Asks the question of `stop` from inside SQLite every `steps` steps of the
// program of each statement `db` runs, for the life of the object (only
// when there is a question); a no interrupts the statement. SQLite calls its
// progress handler between the steps of its program only, and a few steps
// take long alone (the count of a large table reads every page): Watching
// runs such a step with a watcher (WatchingStep; SQLite checks for the
// interruption page by page). One object at a time on a connection.
class StatementInterrupt {
public:
    // About a millisecond of SQLite's work.
    static constexpr int kSteps = 20000;
    // Steps between two questions for the objects made from now on: kSteps
    // unless set (tests ask every few steps, to stop small work half-way
    // through a statement).
    static std::atomic<int>& Every();

    StatementInterrupt(SqliteDb& db, WorkStop& stop, int steps = 0) : m_db(db), m_stop(stop)
    {
        if (steps <= 0)
            steps = Every().load();
        if (m_stop.Asks())
            sqlite3_progress_handler(m_db.Handle(), steps > 0 ? steps : kSteps, &StatementInterrupt::Ask, this);
    }
    ~StatementInterrupt()
    {
        if (m_stop.Asks() && m_db.IsOpen())
            sqlite3_progress_handler(m_db.Handle(), 0, nullptr, nullptr);
    }
    StatementInterrupt(const StatementInterrupt&) = delete;
    StatementInterrupt& operator=(const StatementInterrupt&) = delete;

    // Runs `step` (one long step of SQLite's) with a watcher asking.
    template <class Step>
    void Watching(const Step& step)
    {
        WatchingStep(m_db, m_stop, step);
    }

private:
    static int Ask(void* self) { return static_cast<StatementInterrupt*>(self)->m_stop.Stopped() ? 1 : 0; }
    SqliteDb& m_db;
    WorkStop& m_stop;
};

} // namespace runfile
