/*
 * Registers factories for the document's widgets and its form loader while static objects are
 * initialised, so that each can be created from its name alone.
 */
#include "library/document/Base.h"
#include "library/document/pages/HomePage.h"
#include "library/document/pages/WebBrowserEx.h"
#include "library/document/pages/ctlHome.h"
#include "library/document/tree/FormLoader.h"
#include "platform/automation/ClassRegistry.h"

// The document classes the shell creates by class name. Registered when the
// library is loaded.
namespace {

template <typename T>
void RegisterClass(const char* name)
{
    // A parent that is not a widget casts to null, and the new widget then has no parent to delete
    // it.
    automation::ClassRegistry::Instance().Register(
        QString::fromLatin1(name), [](QObject* parent) -> QObject* { return new T(qobject_cast<QWidget*>(parent)); });
}

const bool kRegistered = [] {
    RegisterClass<document::Base>("MRVN5Control.Base");
    RegisterClass<document::WebBrowserEx>("MRVN5Control.WebBrowserEx");
    RegisterClass<document::ctlHome>("MRVN5Control.ctlHome");
    RegisterClass<document::HomePage>("MRVN5Control.HomePage");
    // Not through RegisterClass, whose cast to QWidget would lose a parent that is a plain
    // QObject.
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.FormLoader"),
        [](QObject* parent) -> QObject* { return new document::FormLoader(parent); });
    return true;
}();

} // namespace
