#pragma once
#include <QString>

#include <utility>

namespace foundation {

// Nothing an event handler, a slot or a timer raises may cross Qt's event
// loop: Qt ends the program then, and the unsaved work of every open run
// with it. A handler that can fail runs its body through Guarded, which
// reports a failure to the library's error handler under the handler's
// source name (and to the library's log) and lets the program go on.

// Reports the exception being handled (call it inside a catch block) as a
// failure of the handler `source`. Never fails.
void ReportHandlerFailure(const QString& source) noexcept;

// Runs the body; a failure is reported under `source` and goes no further.
// True when the body ended normally.
template <class Body>
bool Guarded(const QString& source, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        ReportHandlerFailure(source);
        return false;
    }
}

} // namespace foundation
