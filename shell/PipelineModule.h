#pragma once
#include "interfaces/IConfigurationConsumer.h"
#include "interfaces/IErrorHandlerConsumer.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IMRUConsumer.h"
#include "interfaces/IResourceConsumer.h"
#include "interfaces/IStateConsumer.h"

#include <QString>
#include <functional>

class IHub;
class IMRUList;
class IConfiguration;
class IResources;
class IStateManager;
class IErrorHandlerSetup;

namespace shell {

// The shell's single service instances that every new object is wired to.
// They live for the whole program run; the recent-documents list arrives
// later, when the command bars are built.
struct PipelineServices {
    IHub* Hub = nullptr;
    IMRUList* MruList = nullptr;
    IConfiguration* Configuration = nullptr;
    IResources* Resources = nullptr;
    IStateManager* StateManager = nullptr;
    IErrorHandlerSetup* ErrorHandler = nullptr;
    // Writes one log line (source, message); may be empty.
    std::function<void(const QString&, const QString&)> Log;
};

// Wires one new object to the shared services in a fixed order, each step
// only when the object implements the interface, with a log line before it:
// hub subscription, recent-documents list, configuration, resources, state
// manager, error handler. Errors pass to the caller and stop the later steps.
class PipelineModule final {
public:
    PipelineModule() = default;
    explicit PipelineModule(PipelineServices services) : m_services(std::move(services)) {}

    PipelineServices& Services() { return m_services; }
    const PipelineServices& Services() const { return m_services; }

    // Any polymorphic object: a window, a document control, a creator.
    template <class T>
    void Pipeline(T* obj)
    {
        if (!obj)
            return;
        Wire(dynamic_cast<IEventSink*>(obj), dynamic_cast<IMRUConsumer*>(obj),
             dynamic_cast<IConfigurationConsumer*>(obj), dynamic_cast<IResourceConsumer*>(obj),
             dynamic_cast<IStateConsumer*>(obj), dynamic_cast<IErrorHandlerConsumer*>(obj));
    }

private:
    void Wire(IEventSink* sink, IMRUConsumer* mru, IConfigurationConsumer* configuration, IResourceConsumer* resources,
              IStateConsumer* states, IErrorHandlerConsumer* errors);
    void Log(const QString& message) const;

    PipelineServices m_services;
};

} // namespace shell
