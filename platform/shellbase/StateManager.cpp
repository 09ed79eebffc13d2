/*
 * Turns named states from the configuration into command values and tells the registered consumers
 * what changed. Init fills the table of states, ApplyState walks one state's commands and compares
 * each with the last value set, and only a real difference is stored and sent on. Consumers are
 * held as plain pointers, so each has to unregister before it is destroyed.
 */
#include "platform/shellbase/StateManager.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IStateConsumer.h"
#include "interfaces/MrvnError.h"

#include <algorithm>

namespace shellbase {

void StateManager::Init(IConfiguration* configuration)
{
    // Only the definitions are replaced: consumers and current command values outlast a new Init.
    m_states.clear();
    if (!configuration)
        return;
    for (const ConfigNode& state : configuration->SelectElements(QStringLiteral("//configuration/States/State"))) {
        const QString name = state.Attribute(QStringLiteral("name"));
        std::vector<std::pair<long, long>> commands;
        const auto children = configuration->SelectElements(
            QStringLiteral("//configuration/States/State[@name=$name]/Command"), {{QStringLiteral("name"), name}});
        for (const ConfigNode& command : children) {
            bool idOk = false;
            bool stateOk = false;
            const long id = command.Attribute(QStringLiteral("id")).toLong(&idOk);
            const long value = command.Attribute(QStringLiteral("state")).toLong(&stateOk);
            // Both attributes have to be whole numbers; one that is not stops the reading with an
            // error.
            if (!idOk || !stateOk)
                throw MrvnError(13, "StateManager",
                                "Invalid command in state " + name.toStdString() + ": id '"
                                    + command.Attribute(QStringLiteral("id")).toStdString() + "'");
            commands.emplace_back(id, value);
        }
        // A name given twice adds to the first definition.
        auto& list = m_states[name];
        list.insert(list.end(), commands.begin(), commands.end());
    }
}

void StateManager::Register(IStateConsumer* consumer)
{
    // A consumer registered twice is kept once, so it hears each change once.
    if (consumer && std::find(m_consumers.begin(), m_consumers.end(), consumer) == m_consumers.end())
        m_consumers.push_back(consumer);
}

void StateManager::Unregister(IStateConsumer* consumer)
{
    m_consumers.erase(std::remove(m_consumers.begin(), m_consumers.end(), consumer), m_consumers.end());
}

void StateManager::ApplyState(const QString& name)
{
    const auto it = m_states.constFind(name);
    if (it == m_states.constEnd())
        return;
    // Copied: a consumer may apply another state from inside StateChanged.
    const std::vector<std::pair<long, long>> commands = *it;
    for (const auto& [id, value] : commands) {
        // A command not set before counts as -1, so its first value is sent even when it is 0, as
        // StateChanged(id, -1, 0); applying the same state again sends nothing.
        const long previous = CommandState(id);
        if (previous == value)
            continue;
        // Stored before the calls, so a consumer that asks CommandState gets the new value and a
        // nested ApplyState does not send the same change twice.
        m_current[id] = value;
        // Copied so that a consumer may register or unregister during the call; the next command
        // uses the new list.
        const std::vector<IStateConsumer*> consumers = m_consumers;
        for (IStateConsumer* consumer : consumers)
            consumer->StateChanged(id, previous, value);
    }
}

long StateManager::CommandState(long commandId) const
{
    const auto it = m_current.find(commandId);
    return it == m_current.end() ? -1 : it->second;
}

} // namespace shellbase
