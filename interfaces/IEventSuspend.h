#pragma once

// A switch that makes an object ignore events while it is on.
class IEventSuspend {
public:
    virtual ~IEventSuspend() = default;

    virtual bool SuspendEvents() const = 0;
    virtual void SetSuspendEvents(bool value) = 0;
};
