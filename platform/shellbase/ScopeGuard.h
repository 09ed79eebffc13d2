#pragma once
#include <functional>
#include <utility>

namespace shellbase {

// Runs an action on every way out of a scope, error exits included: the
// one guard for marks that must come down again (busy, locked, redraw off,
// the wait cursor). The two-action form runs the first at once:
//   ScopeGuard busy([&] { SetBusy(true); }, [&] { SetBusy(false); });
class ScopeGuard final {
public:
    explicit ScopeGuard(std::function<void()> onExit) : m_onExit(std::move(onExit)) {}
    ScopeGuard(const std::function<void()>& onEnter, std::function<void()> onExit) : m_onExit(std::move(onExit))
    {
        if (onEnter)
            onEnter();
    }
    ~ScopeGuard()
    {
        if (m_onExit)
            m_onExit();
    }

    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    // Keeps the exit action from running.
    void Dismiss() { m_onExit = nullptr; }

private:
    std::function<void()> m_onExit;
};

} // namespace shellbase
