#pragma once
#include <QString>
#include <functional>
#include <vector>

class IConfiguration;
class IResources;
struct ConfigNode;

namespace shell {

class IActionTarget;

// Runs the configured action contexts: lists of actions under
// //configuration/Commands/Context[@key], each setting one property of the
// command-bar controls with a command id, or running another context.
class ActionProcessor final {
public:
    ActionProcessor(const IConfiguration* configuration, const IResources* resources);

    // Where errors that stop a list are reported (source, message); may be
    // empty.
    void SetLog(std::function<void(const QString&, const QString&)> log) { m_log = std::move(log); }

    // True when every action applied without error. A context that is already
    // running (it names itself, directly or through other contexts) is not
    // entered again: it raises MrvnError 28 instead, which stops the list
    // that named it.
    bool RunContext(const QString& key, IActionTarget& target);
    bool RunActions(const std::vector<ConfigNode>& actions, IActionTarget& target);
    void RunAction(const ConfigNode& action, IActionTarget& target);

private:
    const IConfiguration* m_configuration;
    const IResources* m_resources;
    std::function<void(const QString&, const QString&)> m_log;
    std::vector<QString> m_running;
};

} // namespace shell
