/*
 * Holds at most one pending cleanup and one hub registration, and carries both out in Release. The
 * three Add methods fill the same fields, each clearing what the others left, so the last one
 * called decides. Release empties the fields as it goes, so a second call finds nothing to do.
 */
#include "platform/shellbase/AutoDisposer.h"

#include "interfaces/IHub.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/LateBinding.h"

#include <QDebug>

namespace shellbase {

AutoDisposer::~AutoDisposer() { Release(); }

void AutoDisposer::AddDisposeCall(QObject* target, const QString& methodName)
{
    m_action = nullptr;
    m_target = target;
    m_hasTarget = target != nullptr;
    m_member = methodName;
    m_callKind = MethodCall;
    m_value = QVariant();
}

void AutoDisposer::AddDisposeLetValue(QObject* target, const QString& propertyName, const QVariant& value)
{
    // Release looks at the action first, so one left here would run in place of this call.
    m_action = nullptr;
    m_target = target;
    m_hasTarget = target != nullptr;
    m_member = propertyName;
    m_callKind = LetValue;
    m_value = value;
}

void AutoDisposer::AddDisposeAction(std::function<void()> action)
{
    m_target = nullptr;
    m_hasTarget = false;
    m_callKind = NoCall;
    m_action = std::move(action);
}

void AutoDisposer::WindowRegistration(IHub* hub)
{
    if (!hub)
        throw MrvnError(91, "AutoDisposer::WindowRegistration", "Object variable not set: no hub");
    hub->RegisterWindow();
    // Noted after the hub accepted the window: if RegisterWindow throws, nothing is unregistered
    // later. The pointer is a plain one, so the hub must outlive this object or its release.
    m_hub = hub;
    m_windowRegistered = true;
}

void AutoDisposer::Release()
{
    // Release runs from destructors, so nothing may escape it; a failing
    // action is reported and the window is still unregistered.
    try {
        if (m_action) {
            // Moved out first, so that an action that calls Release again does not run twice.
            auto action = std::move(m_action);
            m_action = nullptr;
            // The guarded pointer turns null when the target is destroyed, and the call is then
            // skipped.
            action();
        } else if (m_hasTarget && m_target) {
            if (m_callKind == LetValue)
                automation::Let(m_target, m_member, m_value);
            else if (m_callKind == MethodCall)
                automation::Call(m_target, m_member);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "AutoDisposer: the registered" << m_member << "failed:" << e.what();
    }
    m_hasTarget = false;
    m_target = nullptr;
    m_callKind = NoCall;

    if (m_windowRegistered && m_hub)
        m_hub->UnRegisterWindow();
    m_windowRegistered = false;
    m_hub = nullptr;
}

} // namespace shellbase
