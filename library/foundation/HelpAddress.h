#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace foundation {

// Builds and opens help addresses: the configured help address ("App.Help")
// and a context in query form ("location=notes&sel=2").
//  - A web address (http or https) gets the context right behind it. Keys
//    and values of the context are percent-encoded, so a value can never add
//    a parameter, a fragment or a path to the address.
//  - Any other address is the start page of the help shipped with the
//    program ("help/index.html?"), a path relative to the program folder
//    unless absolute. The page of the context's "location" beside it
//    ("help/Data.html" for "location=Data"; a few dialogs' locations name
//    a page of another name, e.g. "location=deployensmexcel" opens
//    "help/DeployEnsemble.html") is opened when there is one, else the start
//    page. Only existing .html/.htm files are opened.
// The result is only ever opened as an address, never handed to a command
// line.
namespace HelpAddress {

// An invalid QUrl when the base is empty, neither a web address nor an
// existing local help page, or the page is missing.
QUrl Build(const QString& baseAddress, const QString& context);
// The folder a relative local help address starts from: the program folder
// unless set (an empty folder puts that back).
void SetLocalRoot(const QString& folder);

// Opens a URL; the default asks the desktop's opener (DesktopOpener) and
// tells the user, naming the page, when no browser opened it.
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
