#pragma once
#include "interfaces/IStateManager.h"

#include <QHash>
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace shellbase {

// Command states by named state. The configuration section
//   <States><State name="FileOpen"><Command id="57603" state="1"/>...
// lists, per state, the commands it sets and their new states (1 enabled,
// 0 disabled). A state sets only the commands it lists. Every registered
// consumer hears StateChanged for each command whose state changes, in the
// order the state lists them.
class StateManager final : public IStateManager {
public:
    void Init(IConfiguration* configuration) override;
    void Register(IStateConsumer* consumer) override;
    void Unregister(IStateConsumer* consumer) override;
    void ApplyState(const QString& name) override;
    long CommandState(long commandId) const override;
    std::vector<std::pair<long, long>> StateCommands(const QString& name) const override
    {
        return m_states.value(name);
    }

    bool HasState(const QString& name) const { return m_states.contains(name); }

private:
    QHash<QString, std::vector<std::pair<long, long>>> m_states;
    std::map<long, long> m_current;
    std::vector<IStateConsumer*> m_consumers;
};

} // namespace shellbase
