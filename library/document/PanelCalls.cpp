/*
 * Checks by name that a panel offers a member before using it, so a null panel or an absent member
 * gives an invalid QVariant, or no action in Set, instead of a failed call.
 */
#include "library/document/PanelCalls.h"

#include "platform/automation/LateBinding.h"

namespace document {

QVariant PanelCalls::Call(QObject* panel, const char* member, const QVariantList& arguments)
{
    const QString name = QLatin1String(member);
    if (!panel || !automation::HasMethod(panel, name))
        return {};
    return automation::Call(panel, name, arguments);
}

void PanelCalls::Set(QObject* panel, const char* property, const QVariant& value)
{
    const QString name = QLatin1String(property);
    if (panel && (automation::HasProperty(panel, name) || automation::HasMethod(panel, name)))
        automation::Let(panel, name, value);
}

QVariant PanelCalls::Get(QObject* panel, const char* property)
{
    const QString name = QLatin1String(property);
    // A member offered only as a method passes too, as in Set.
    if (!panel || !(automation::HasProperty(panel, name) || automation::HasMethod(panel, name)))
        return {};
    return automation::Get(panel, name);
}

} // namespace document
