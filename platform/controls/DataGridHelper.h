#pragma once

class QWidget;

namespace controls {

// What a panel offers to be told of the mouse wheel over its window.
class IMouseWheelOwner {
public:
    virtual ~IMouseWheelOwner() = default;
    // keys: the buttons and keys held (1 left, 2 right, 4 Shift, 8 Ctrl,
    // 16 middle button); rotation: multiples of 120, positive away from the
    // user; x and y: the mouse position on the screen, in pixels.
    virtual void MouseWheel(long keys, long rotation, long x, long y) = 0;
};

// Passes the mouse wheel reaching a panel's window on to the panel's own
// MouseWheel, which then scrolls its grid. A window is hooked once (hooking
// it again changes its owner); an entry goes when the window is unhooked or
// destroyed, and an owner destroyed first is no longer called. There is no
// limit on the number of hooks.
class DataGridHelper final {
public:
    DataGridHelper() = delete;

    // Owners that are QObjects are followed: once destroyed they are not
    // called. Null arguments are ignored.
    static void HookMouseWheel(IMouseWheelOwner* owner, QWidget* window);
    // A window that is not hooked is ignored.
    static void UnhookMouseWheel(QWidget* window);

    static bool IsHooked(const QWidget* window);
    static int ActiveHooks();
};

} // namespace controls
