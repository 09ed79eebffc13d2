#pragma once
// Clicking the Cancel of long work while it runs: the work is held at a
// share it tells until the click landed on the window's thread.
#include "tests/support/CancelButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QObject>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace testsupport {

// Holds the work at the first share it tells from `from` on, below the
// whole, until the Cancel that `cancel` finds (null while none shows) was
// clicked on the window's thread, so that the click lands while the work
// runs; counts the window's turns meanwhile. `probe` is the work's progress
// probe.
class CancelWhileHeld {
public:
    CancelWhileHeld(std::function<void(double)>& probe, std::function<QAbstractButton*()> cancel, double from = 0.0)
        : m_probe(probe)
        , m_cancel(std::move(cancel))
    {
        m_probe = [this, from](double share) {
            if (share < from || share >= 1.0 || m_held.exchange(true))
                return;
            std::unique_lock lock(m_mutex);
            m_clicked.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
        };
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++Turns;
            if (Clicked || !m_held)
                return;
            if (QAbstractButton* button = m_cancel()) {
                button->click();
                Clicked = true;
                Release();
            }
        });
        m_timer.start();
    }
    ~CancelWhileHeld()
    {
        m_timer.stop();
        Release();
        m_probe = nullptr;
    }
    CancelWhileHeld(const CancelWhileHeld&) = delete;
    CancelWhileHeld& operator=(const CancelWhileHeld&) = delete;

    bool Held() const { return m_held; }
    bool Clicked = false;
    long Turns = 0;

private:
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_clicked.notify_all();
    }

    std::function<void(double)>& m_probe;
    std::function<QAbstractButton*()> m_cancel;
    std::atomic<bool> m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_clicked;
    bool m_released = false;
    QTimer m_timer;
};

// Does `act`, whose work is held (as CancelWhileHeld holds it) at the first
// share it tells from `from` on until the Cancel that `cancel` finds was
// clicked. The case fails where the work told no such share, no Cancel
// showed, or the window's thread took no turn meanwhile; `what` names the
// work in the failures ("the partition").
inline void CancelWhileItRuns(const char* what, std::function<void(double)>& probe,
                              std::function<QAbstractButton*()> cancel, double from, const std::function<void()>& act)
{
    CancelWhileHeld held(probe, std::move(cancel), from);
    act();
    EXPECT_TRUE(held.Held()) << what << " told no progress";
    EXPECT_TRUE(held.Clicked) << what << " showed no Cancel to click";
    EXPECT_GT(held.Turns, 1) << "the window's thread took no turn during " << what;
}

} // namespace testsupport
