#pragma once
#include <QGuiApplication>

namespace shell {

// The wait pointer for the life of the guard. Guards stack: the pointer
// comes back only when the outermost one goes.
class WaitCursor final {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace shell
