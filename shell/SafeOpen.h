#pragma once
#include <QString>

namespace shell {

// Opens help pages and documents with the desktop's viewer: only a web
// address (http or https) or a file that exists. Nothing is ever run as a
// command.
namespace SafeOpen {

// Whether the target would be opened (a well-formed http/https address or
// an existing local file).
bool IsOpenable(const QString& target);
// False when the target was refused or the desktop could not open it.
bool Open(const QString& target);

} // namespace SafeOpen
} // namespace shell
