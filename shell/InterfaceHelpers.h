#pragma once
#include "interfaces/IDisposable.h"
#include "interfaces/IDocumentPersist.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IMRUConsumer.h"

#include <QString>

class IConfiguration;
class IEventArgs;
class QObject;
class QWidget;

namespace shell {

// Guards around single calls on objects that may or may not implement an
// interface: nothing happens when the object is missing or lacks it.
class InterfaceHelpers final {
public:
    template <class T>
    static void CallDispose(T* obj)
    {
        CallDisposeImpl(dynamic_cast<IDisposable*>(obj));
    }
    template <class T>
    static void UpdateMRU(T* obj)
    {
        UpdateMRUImpl(dynamic_cast<IMRUConsumer*>(obj));
    }
    template <class T>
    static void HandleEvent(T* obj, QObject* sender, IEventArgs& args)
    {
        HandleEventImpl(dynamic_cast<IEventSink*>(obj), sender, args);
    }
    // The document's load with the path; its answer is dropped.
    template <class T>
    static void LoadDocument(T* obj, const QString& path)
    {
        LoadDocumentImpl(dynamic_cast<IDocumentPersist*>(obj), path);
    }

    // Creates the loader class from the class registry (never from a path)
    // and asks it for the form. A loader class that is not registered raises
    // MrvnError 429; a created object that is no IFormLoader gives nullptr.
    // The loader is parented to the form it loaded, or deleted.
    static QWidget* LoadForm(const QString& className, const QString& loaderClass, QWidget* parent, bool show);
    // The class name read from the setting settingKey; never raises: a
    // missing setting, a loader that cannot be created or a failed load all
    // give nullptr.
    static QWidget* LoadConfiguredForm(const IConfiguration* configuration, const QString& settingKey, QWidget* parent,
                                       bool show, const QString& loaderClass);

private:
    static void CallDisposeImpl(IDisposable* obj);
    static void UpdateMRUImpl(IMRUConsumer* obj);
    static void HandleEventImpl(IEventSink* obj, QObject* sender, IEventArgs& args);
    static void LoadDocumentImpl(IDocumentPersist* obj, const QString& path);
};

} // namespace shell
