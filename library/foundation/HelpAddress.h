#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace foundation {

// Builds and opens help addresses: the configured help address ("App.Help")
// followed by a context in query form ("location=notes&sel=2"). Keys and
// values of the context are percent-encoded, so a value can never add a
// parameter, a fragment or a path to the address; and the result is only
// ever opened as a web address, never handed to a command line.
namespace HelpAddress {

// An invalid QUrl when the base is empty or not an http(s) address.
QUrl Build(const QString& baseAddress, const QString& context);

// Opens a URL; the default asks the desktop (QDesktopServices::openUrl).
using Opener = std::function<bool(const QUrl&)>;
void SetOpener(Opener opener);
void ResetOpener();

// Where the help address comes from. By default the setting "App.Help" of
// the configuration the shell handed the library; a source set here replaces
// it (an empty source puts the default back).
using BaseSource = std::function<QString()>;
void SetBaseSource(BaseSource source);
QString ConfiguredBase();

// Builds the address from the configured base and opens it. False (nothing
// opened) when there is no usable help address.
bool Open(const QString& context);

} // namespace HelpAddress
} // namespace foundation
