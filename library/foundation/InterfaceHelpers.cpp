/*
 * Hands the library's shared services to objects by the interfaces they implement, and forwards
 * run, constructor and disposal calls with a null check in front. CreateWired makes an object
 * through the class registry and passes it to WireConsumers, which ends in WireInterfaces. The
 * services are read from LibraryServices at that moment, so they have to be set before. A null
 * target is skipped or answered with false.
 */
#include "InterfaceHelpers.h"

#include "LibraryServices.h"
#include "interfaces/IConfigurationConsumer.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IErrorHandler.h"
#include "interfaces/IErrorHandlerConsumer.h"
#include "interfaces/IErrorHandlerSetup.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IHub.h"
#include "interfaces/IResourceConsumer.h"
#include "interfaces/IRunDatabase.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/IStateConsumer.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"

#include <QObject>

#include <limits>

namespace foundation {

void InterfaceHelpers::WireInterfaces(IEventSink* sink, IConfigurationConsumer* configurationConsumer,
                                      IResourceConsumer* resourceConsumer, IStateConsumer* stateConsumer,
                                      IErrorHandlerConsumer* errorHandlerConsumer)
{
    if (sink) {
        IHub* hub = LibraryServices::Hub();
        // The hub is required as soon as there is a sink; the other services are handed over even
        // when null. Raising here leaves the object with nothing wired yet.
        if (!hub)
            throw MrvnError(91, "InterfaceHelpers::WireConsumers", "Object variable or With block variable not set");
        hub->Subscribe(sink);
    }
    if (configurationConsumer)
        configurationConsumer->Init(LibraryServices::Configuration());
    if (resourceConsumer)
        resourceConsumer->SetResources(LibraryServices::Resources());
    if (stateConsumer)
        stateConsumer->Init(LibraryServices::StateManager());
    if (errorHandlerConsumer) {
        IErrorHandlerSetup* handler = dynamic_cast<IErrorHandlerSetup*>(LibraryServices::ErrorHandler());
        errorHandlerConsumer->Init(handler);
        // A consumer may hand back another handler; it serves the library from now on.
        LibraryServices::SetErrorHandler(dynamic_cast<IErrorHandler*>(handler));
    }
}

QObject* InterfaceHelpers::CreateWired(const QString& className)
{
    QObject* object = automation::ClassRegistry::Instance().Create(className);
    if (!object)
        throw MrvnError(429, "InterfaceHelpers::CreateWired",
                        "ActiveX component can't create object: " + className.toStdString());
    try {
        WireConsumers(object);
    } catch (...) {
        // The caller has not received the pointer yet, so the object has to be freed here when
        // wiring fails.
        delete object;
        throw;
    }
    return object;
}

bool InterfaceHelpers::StepLockCount(bool stepUp, std::int32_t& counter)
{
    if (stepUp) {
        // Tested before the increment, since signed overflow is undefined in C++.
        if (counter == std::numeric_limits<std::int32_t>::max())
            throw MrvnError(6, "InterfaceHelpers::StepLockCount", "Overflow");
        ++counter;
    } else {
        // A surplus step down stays at 0: from 2, three steps give 1 (true), 0 (false) and 0
        // (false).
        counter = counter > 0 ? counter - 1 : 0;
    }
    return counter > 0;
}

bool InterfaceHelpers::LoadRun(IRunPersist* run, const QString& path, bool flag)
{
    if (!run)
        return false;
    // Counts as a failed load when Load returns without setting it.
    bool loaded = false;
    run->Load(path, flag, loaded);
    return loaded;
}

bool InterfaceHelpers::SaveRun(IRunPersist* run, const QString& path, long kind)
{
    if (!run)
        return false;
    return run->Save(path, kind);
}

bool InterfaceHelpers::ConstructWithArgs(IConstructor* target, QVariantList arguments)
{
    // Five arguments pass and six are refused; an empty list still reaches Init.
    if (!target || arguments.size() > MaxConstructorArguments)
        return false;
    return target->Init(arguments);
}

void InterfaceHelpers::Dispose(IDisposable* object, bool disposing)
{
    if (object)
        object->Dispose(disposing);
}

void InterfaceHelpers::CloseRunConnection(IRunDatabase* run, long argument)
{
    if (run)
        run->Close(argument);
}

} // namespace foundation
