/*
 * Calls optional interfaces where an object has them, and creates forms through registered loader
 * classes. The Impl methods receive the result of the header's dynamic_cast, so one null test
 * covers both a missing object and one without the interface. LoadConfiguredForm takes the class
 * name from the settings and relies on LoadForm for the rest.
 */
#include "shell/InterfaceHelpers.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IDocumentPersist.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IFormLoader.h"
#include "interfaces/IMRUConsumer.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"

#include <QWidget>

namespace shell {

void InterfaceHelpers::CallDisposeImpl(IDisposable* obj)
{
    if (obj)
        obj->Dispose(true);
}

void InterfaceHelpers::UpdateMRUImpl(IMRUConsumer* obj)
{
    if (obj)
        obj->Update();
}

void InterfaceHelpers::HandleEventImpl(IEventSink* obj, QObject* sender, IEventArgs& args)
{
    if (obj)
        obj->Handle(sender, args);
}

void InterfaceHelpers::LoadDocumentImpl(IDocumentPersist* obj, const QString& path)
{
    if (obj)
        obj->Load(path);
}

QWidget* InterfaceHelpers::LoadForm(const QString& className, const QString& loaderClass, QWidget* parent, bool show)
{
    auto& registry = automation::ClassRegistry::Instance();
    // Tested first so that an unknown class raises 429, apart from the null given for an object of
    // the wrong kind.
    if (!registry.Contains(loaderClass))
        throw MrvnError(429, "InterfaceHelpers::LoadForm",
                        "ActiveX component can't create object: " + loaderClass.toStdString());
    QObject* created = registry.Create(loaderClass);
    auto* loader = dynamic_cast<IFormLoader*>(created);
    if (!loader) {
        delete created;
        return nullptr;
    }
    QWidget* form = nullptr;
    try {
        form = loader->Load(className, parent, show);
    } catch (...) {
        // The loader has not been tied to a form at this point, so it is freed before the error
        // goes on.
        delete created;
        throw;
    }
    // As a child of the form, the loader lives as long as the form and is deleted with it.
    if (form && created)
        created->setParent(form);
    else
        delete created;
    return form;
}

QWidget* InterfaceHelpers::LoadConfiguredForm(const IConfiguration* configuration, const QString& settingKey,
                                              QWidget* parent, bool show, const QString& loaderClass)
{
    try {
        if (!configuration)
            return nullptr;
        // Read inside the try, so an error from the settings also ends in null.
        const QString className = configuration->AppSettings().Item(settingKey);
        if (className.isEmpty())
            return nullptr;
        return LoadForm(className, loaderClass, parent, show);
    } catch (const std::exception&) {
        // Start-up goes on without the form (no splash), as documented.
        return nullptr;
    }
}

} // namespace shell
