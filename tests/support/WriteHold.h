#pragma once
// Holding a write on the thread that does it until the case lets it go.
#include <condition_variable>
#include <functional>
#include <mutex>

namespace testsupport {

// Holds the threads that call Wait (or the hooks it hands out) until
// Release; counts them as they come. Released at the latest when it ends.
class WriteHold {
public:
    WriteHold() = default;
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;
    ~WriteHold() { Release(); }

    // Runs on the write's thread: counts it in, then waits for Release.
    void Wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_released; });
    }
    // A hook for the write's thread: `first` (when given), then Wait.
    std::function<void()> Hook(std::function<void()> first = {})
    {
        return [this, first] {
            if (first)
                first();
            Wait();
        };
    }
    // How many threads came to the hold.
    int Entered()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_entered;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_released = false;
};

} // namespace testsupport
