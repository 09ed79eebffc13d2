#pragma once
#include <QString>
#include <QVariantList>

#include <cstdint>

class IConfigurationConsumer;
class IConstructor;
class IDisposable;
class IErrorHandlerConsumer;
class IEventSink;
class IResourceConsumer;
class IRunDatabase;
class IRunPersist;
class IStateConsumer;
class QObject;

namespace foundation {

// One place for the calls that go through the shared interfaces: wiring a new
// object to the library's services, creating one by class name, nesting event
// suspension, loading and saving a run, second-stage construction, disposal.
// Nothing here keeps state or catches: a failing call reaches the caller.
class InterfaceHelpers final {
public:
    InterfaceHelpers() = delete;

    // What a run save is for; the kind is passed to the run unchanged.
    enum SaveKind : long {
        SaveDocument = 0,       // document save, data and settings changes, after results
        SaveFunctionSet = 1,    // function set changed, first save of simple models
        SaveModelList = 2,      // model list cleared or renamed, thresholds updated
        SaveBeforeChange = 6,   // before scoring, a category conversion, a seed change
        SaveBeforeEngine = 7,   // before an evolution run or testing the best model
        SaveAfterEngine = 8,    // after the engine, imports, neutral genes, refreshed models
        SaveModelSelection = 9, // a model checked or unchecked in the history list
    };

    static constexpr int MaxConstructorArguments = 5;

    // Wires the object to the library's services in a fixed order, acting
    // only through the interfaces it implements: hub subscription,
    // configuration, resources, state manager, error handler.
    template <class T>
    static void WireConsumers(T* object)
    {
        WireInterfaces(dynamic_cast<IEventSink*>(object), dynamic_cast<IConfigurationConsumer*>(object),
                       dynamic_cast<IResourceConsumer*>(object), dynamic_cast<IStateConsumer*>(object),
                       dynamic_cast<IErrorHandlerConsumer*>(object));
    }
    static void WireInterfaces(IEventSink* sink, IConfigurationConsumer* configurationConsumer,
                               IResourceConsumer* resourceConsumer, IStateConsumer* stateConsumer,
                               IErrorHandlerConsumer* errorHandlerConsumer);

    // Creates an object by its registered class name and wires it; the
    // caller owns it. Raises 429 when the class is not registered.
    static QObject* CreateWired(const QString& className);

    // Steps a nesting counter; True while it is above 0. Never below 0;
    // raises the overflow error (6) past the 32-bit maximum.
    static bool StepLockCount(bool stepUp, std::int32_t& counter);

    // False for an empty run.
    static bool LoadRun(IRunPersist* run, const QString& path, bool flag);
    // False for an empty run or a failed save; the caller decides what to say.
    static bool SaveRun(IRunPersist* run, const QString& path, long kind);

    // Passes up to five arguments as one array to IConstructor::Init; False
    // without calling anything for an empty target or more arguments.
    static bool ConstructWithArgs(IConstructor* target, QVariantList arguments);

    static void Dispose(IDisposable* object, bool disposing);
    static void CloseRunConnection(IRunDatabase* run, long argument);
};

} // namespace foundation
