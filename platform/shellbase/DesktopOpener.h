#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace shellbase {

// Opens a file or a web page with the program the desktop has for it
// (xdg-open), without waiting for that program. The desktop's opener is
// watched until it ends: when it cannot be started, or ends with an error
// (no browser, no program for the file's kind), the caller hears of it on
// the window's thread, so the user can be told instead of a line on the
// terminal.
namespace DesktopOpener {

// reason: what the opener said, e.g. "no method available for opening
// '/tmp/a.xlsx'", or that it could not be started.
using Failed = std::function<void(const QString& reason)>;

// Starts the opener on the target; false when it could not even be started
// (then `failed` has been called already).
bool Open(const QUrl& target, Failed failed);

// The opener's command, the target's address appended as its last
// argument: {"xdg-open"} unless set. An empty command puts that back.
void SetCommand(const QStringList& command);

// What the user is told: "<what> could not be opened: <reason>" with a hint
// what to do; what names the file or page.
QString FailureMessage(const QString& what, const QString& reason, const QString& hint);

} // namespace DesktopOpener
} // namespace shellbase
