/*
 * Runs the actions configured for a context key against a target's command bars. RunContext looks
 * up the context's action elements, RunActions goes through them in order, and RunAction turns
 * each into a control property change or into another RunContext call. That recursion is why the
 * keys now running are kept in a shared list, which stops a context from running itself. An
 * MrvnError thrown by an action ends its list, is logged if a log is set, and comes back as false.
 */
#include "shell/ActionProcessor.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IResources.h"
#include "interfaces/MrvnError.h"
#include "platform/controls/ControlProperty.h"
#include "platform/controls/XTPHelper.h"
#include "shell/IActionTarget.h"
#include "platform/shellbase/ScopeGuard.h"

#include <algorithm>

namespace shell {
namespace {

using controls::ControlProperty;

// Surrounding blanks are allowed, so " 42 " gives 42, while "4.5", empty text and a number too
// large for a long throw error 13.
long ToWhole(const QString& text, const char* what)
{
    bool ok = false;
    const long value = text.trimmed().toLong(&ok);
    if (!ok)
        throw MrvnError(13, "ActionProcessor::RunAction",
                        std::string("Type mismatch: ") + what + " '" + text.toStdString() + "' is not a whole number");
    return value;
}

// Attributes are found by position, not by name, so their order in the configuration matters: the
// action name comes first, the command id second.
const QString& AttributeAt(const ConfigNode& node, std::size_t index)
{
    if (index >= node.Attributes.size())
        throw MrvnError(5, "ActionProcessor::RunAction", "Invalid procedure call or argument: missing attribute");
    return node.Attributes[index].second;
}

// RAII entry in the list of running contexts.
class Running final {
public:
    // Guards nest like the calls they belong to, so pop_back in the destructor removes this
    // guard's own key, also when an exception passes. A copy would pop twice, hence the deleted
    // copying.
    Running(std::vector<QString>& list, const QString& key) : m_list(list) { m_list.push_back(key); }
    ~Running() { m_list.pop_back(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    std::vector<QString>& m_list;
};

} // namespace

// Either pointer may be null: RunContext throws without a configuration, and resources are needed
// only by actions that look up a text.
ActionProcessor::ActionProcessor(const IConfiguration* configuration, const IResources* resources)
    : m_configuration(configuration)
    , m_resources(resources)
{}

bool ActionProcessor::RunContext(const QString& key, IActionTarget& target)
{
    // If A runs B and B runs A, the list holds A and B when A is asked for again, so this throws.
    // RunActions for B catches it, and B ends with false.
    if (std::find(m_running.begin(), m_running.end(), key) != m_running.end())
        throw MrvnError(28, "ActionProcessor::RunContext",
                        "The action context '" + key.toStdString() + "' runs itself through its own actions");
    if (!m_configuration)
        throw MrvnError(91, "ActionProcessor::RunContext", "Object variable not set: no configuration");
    // The key comes from outside (the control library); it is bound as an
    // XPath variable so it cannot change the query.
    const auto actions = m_configuration->SelectElements(
        QStringLiteral("//configuration/Commands/Context[@key=$key]/Action"), {{QStringLiteral("key"), key}});
    Running running(m_running, key);
    return RunActions(actions, target);
}

bool ActionProcessor::RunActions(const std::vector<ConfigNode>& actions, IActionTarget& target)
{
    // A context that is unknown or has no actions counts as success and never touches the busy
    // state.
    if (actions.empty())
        return true;
    // The guard stands outside the try block, so it is still in force while a failure is logged.
    shellbase::ScopeGuard busy([&target] { target.SetBusy(true); }, [&target] { target.SetBusy(false); });
    try {
        for (const ConfigNode& action : actions)
            RunAction(action, target);
    } catch (const MrvnError& e) {
        if (m_log)
            m_log(QStringLiteral("ActionProcessor"), QString::fromStdString(e.Source() + " - " + e.Description()));
        return false;
    }
    return true;
}

void ActionProcessor::RunAction(const ConfigNode& action, IActionTarget& target)
{
    const QString& name = AttributeAt(action, 0);
    auto set = [&](ControlProperty code, const QVariant& value) {
        const long id = ToWhole(AttributeAt(action, 1), "command id");
        controls::XTPHelper::SetControlProperty(id, code, value, target.ActionBars());
    };
    // Resources are checked only here, so actions with literal text work without them.
    auto text = [&](const QString& key) {
        if (!m_resources)
            throw MrvnError(91, "ActionProcessor::RunAction", "Object variable not set: no resources");
        return m_resources->Text(key);
    };
    if (name == QLatin1String("Menu.Set.Text")) {
        set(ControlProperty::Text, action.Text);
    } else if (name == QLatin1String("Menu.Set.Text.Resources")) {
        set(ControlProperty::Text, text(action.Text));
    } else if (name == QLatin1String("Menu.Set.ToolTip.Resources")) {
        set(ControlProperty::ToolTip, text(action.Text));
    } else if (name == QLatin1String("Menu.Set.Description.Resources")) {
        set(ControlProperty::Description, text(action.Text));
    } else if (name == QLatin1String("Menu.Set.State")) {
        // Unlike the other values, a bad state does not throw: "1" and "1.0" switch it on, while
        // "0", "2" or "true" switch it off.
        bool ok = false;
        const double number = action.Text.trimmed().toDouble(&ok);
        set(ControlProperty::State, QVariant(ok && number == 1.0));
    } else if (name == QLatin1String("Menu.Set.IconId")) {
        set(ControlProperty::IconId, QVariant(static_cast<int>(ToWhole(action.Text, "icon id"))));
    } else if (name == QLatin1String("Menu.Set.Visible")) {
        set(ControlProperty::Visible, QVariant(static_cast<int>(ToWhole(action.Text, "value"))));
    } else if (name == QLatin1String("Menu.Set.BeginGroup")) {
        set(ControlProperty::BeginGroup, QVariant(static_cast<int>(ToWhole(action.Text, "value"))));
    } else if (name == QLatin1String("Action")) {
        // The result is dropped, so a nested context that fails skips its own remaining actions
        // while the outer list goes on. Names that match no branch do nothing.
        RunContext(action.Text, target);
    }
}

} // namespace shell
