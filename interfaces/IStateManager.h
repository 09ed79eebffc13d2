#pragma once
#include <QString>

#include <utility>
#include <vector>

class IConfiguration;
class IStateConsumer;

// Command states by named state ("Default", "FileOpen", "ModelReady", ...).
// Which commands a state enables or disables is read from the configuration
// section //configuration/States/State[@name]/Command[@id][@state].
class IStateManager {
public:
    virtual ~IStateManager() = default;

    virtual void Init(IConfiguration* configuration) = 0;
    virtual void Register(IStateConsumer* consumer) = 0;
    virtual void Unregister(IStateConsumer* consumer) = 0;
    // Applies the commands of a state; every registered consumer hears
    // StateChanged for each command whose state changes. An unknown state
    // changes nothing.
    virtual void ApplyState(const QString& name) = 0;
    // The current state of a command: 1 enabled, 0 disabled, -1 never set.
    virtual long CommandState(long commandId) const = 0;
    // The commands a state lists with the state it gives each (1 or 0), in
    // its order; empty for an unknown state.
    virtual std::vector<std::pair<long, long>> StateCommands(const QString& name) const
    {
        (void)name;
        return {};
    }
};
