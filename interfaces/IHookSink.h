#pragma once

// Handles a message of a hooked window and returns the message result.
// On this platform hooks are event filters; the numbers keep the window
// message protocol of the callers (546 for a child being created, 1024 and up
// for messages from the back end).
class IHookSink {
public:
    virtual ~IHookSink() = default;

    virtual long WindowProc(long hWnd, long message, long wParam, long lParam) = 0;
};
