#pragma once
#include "interfaces/IHub.h"

namespace shell {

// Counts one modal window at the hub for the life of the guard, so the main
// window does not close under a box or wizard that is still open.
class WindowRegistration final {
public:
    explicit WindowRegistration(IHub* hub) : m_hub(hub)
    {
        if (m_hub)
            m_hub->RegisterWindow();
    }
    ~WindowRegistration()
    {
        if (m_hub)
            m_hub->UnRegisterWindow();
    }
    WindowRegistration(const WindowRegistration&) = delete;
    WindowRegistration& operator=(const WindowRegistration&) = delete;

private:
    IHub* m_hub;
};

} // namespace shell
