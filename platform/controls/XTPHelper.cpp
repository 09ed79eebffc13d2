/*
 * Applies one property change to the controls that share a command id across all bars.
 * EnableControl goes through SetControlProperty, which looks up the control in each bar with
 * FindControl and hands it to ApplyControlProperty. Null bars, null controls and ids without a
 * match are passed over silently.
 */
#include "platform/controls/XTPHelper.h"

#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/ControlProperty.h"

namespace controls::XTPHelper {

CommandBarControl* FindControl(long id, const CommandBar* bar)
{
    if (!bar || bar->Count() == 0)
        return nullptr;
    return bar->Find(id, true);
}

void EnableAllControls(bool enabled, CommandBars* bars)
{
    if (!bars)
        return;
    // Bars are numbered from 1, so the loop includes Count().
    for (int i = 1; i <= bars->Count(); ++i)
        for (auto* control : bars->Item(i)->Controls())
            control->SetEnabled(enabled);
}

void EnableControl(long id, long state, CommandBars* bars)
{
    // The comparison happens here because State is read with toBool, which would take a state of 2
    // as true.
    SetControlProperty(id, ControlProperty::State, QVariant(state == 1), bars);
}

void SetControlProperty(long id, ControlProperty code, const QVariant& value, CommandBars* bars)
{
    if (!bars)
        return;
    for (int i = 1; i <= bars->Count(); ++i)
        if (auto* control = FindControl(id, bars->Item(i)))
            ApplyControlProperty(value, code, control);
}

void ApplyControlProperty(const QVariant& value, ControlProperty code, CommandBarControl* control)
{
    if (!control)
        return;
    switch (code) {
    case ControlProperty::Text: control->SetCaption(value.toString()); break;
    case ControlProperty::IconId: control->SetIconId(value.toInt()); break;
    case ControlProperty::State: control->SetEnabled(value.toBool()); break;
    case ControlProperty::ToolTip: control->SetToolTip(value.toString()); break;
    case ControlProperty::Description: control->SetDescription(value.toString()); break;
    // Only a value that converts to 1 shows the control: true and 1 do, 2 and -1 hide it.
    case ControlProperty::Visible: control->SetVisible(value.toInt() == 1); break;
    case ControlProperty::BeginGroup: control->SetBeginGroup(value.toInt() == 1); break;
    }
}

} // namespace controls::XTPHelper
