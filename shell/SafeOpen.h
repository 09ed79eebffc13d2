#pragma once
#include <QString>

#include <functional>

namespace shell {

// Opens help pages and documents with the desktop's viewer: only a web
// address (http or https) or a file that exists. Nothing is ever run as a
// command.
namespace SafeOpen {

// Whether the target would be opened (a well-formed http/https address or
// an existing local file).
bool IsOpenable(const QString& target);
// Starts the desktop's opener on the target; false when the target was
// refused or the opener could not be started. `failed` hears why the target
// was not opened (also later, on the window's thread, when the opener ends
// with an error such as no browser), so the user can be told.
bool Open(const QString& target, const std::function<void(const QString& reason)>& failed = {});

} // namespace SafeOpen
} // namespace shell
