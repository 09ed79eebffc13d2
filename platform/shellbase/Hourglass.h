#pragma once

namespace shellbase {

// Shows the wait pointer while it lives. The pointer is screen-wide and not
// counted: releasing any guard, or Default(), shows the normal pointer even
// while another guard lives. Creation and the waiting members let pending
// events run once so the change shows at once; callers rely on their own
// re-entry guards.
class Hourglass final {
public:
    // Pointer kinds.
    enum Pointer {
        DefaultPointer = 0,
        WaitPointer = 11,
        WorkingPointer = 13
    };

    Hourglass();
    ~Hourglass();

    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

    // The normal pointer, without letting events run (before a modal dialog).
    void Default();
    // The wait pointer again (after such a dialog).
    void Wait();
    // The arrow with hourglass: long work the user may stop.
    void WaitStoppable();
    void StartWaiting();

    // The pointer shown now (0, 11 or 13).
    static int CurrentPointer();
    static void SetPointer(int pointer);
};

} // namespace shellbase
