/*
 * Hands the shell's shared services to a library's consumer interfaces, logging each hand-over.
 */
#include "shell/PipelineModule.h"

#include "interfaces/IHub.h"
#include "interfaces/MrvnError.h"

namespace shell {

// Without a log function the message is dropped, since calling an empty one would throw.
void PipelineModule::Log(const QString& message) const
{
    if (m_services.Log)
        m_services.Log(QStringLiteral("Pipeline"), message);
}

// Each argument may be null, and that part is skipped. The sink comes first: without a hub it
// throws, and no consumer after it is set up. Consumers get the service pointers as they are, null
// included.
void PipelineModule::Wire(IEventSink* sink, IMRUConsumer* mru, IConfigurationConsumer* configuration,
                          IResourceConsumer* resources, IStateConsumer* states, IErrorHandlerConsumer* errors)
{
    if (sink) {
        Log(QStringLiteral("Subscribe to Hub"));
        if (!m_services.Hub)
            throw MrvnError(91, "Pipeline", "Object variable not set: no hub");
        m_services.Hub->Subscribe(sink);
    }
    if (mru) {
        Log(QStringLiteral("Setup IMRUConsumer"));
        mru->Init(m_services.MruList);
    }
    if (configuration) {
        Log(QStringLiteral("Setup IConfigurationConsumer"));
        configuration->Init(m_services.Configuration);
    }
    if (resources) {
        Log(QStringLiteral("Setup IResourceConsumer"));
        resources->SetResources(m_services.Resources);
    }
    if (states) {
        Log(QStringLiteral("Setup IStateConsumer"));
        states->Init(m_services.StateManager);
    }
    if (errors) {
        Log(QStringLiteral("Setup IErrorHandlerConsumer"));
        // The shell keeps its own handler: what a consumer hands back serves
        // only that consumer's library.
        IErrorHandlerSetup* handler = m_services.ErrorHandler;
        errors->Init(handler);
    }
}

} // namespace shell
