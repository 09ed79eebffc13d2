#pragma once
#include <QVariant>

namespace controls {

class CommandBar;
class CommandBarControl;
class CommandBars;
enum class ControlProperty : int;

// Finding and changing command-bar controls by command id. An id may stand on
// several bars; each bar changes only its first control with that id.
namespace XTPHelper {

// The first control with the id in the bar, searching its popups; nullptr
// when the bar is empty or none has the id.
CommandBarControl* FindControl(long id, const CommandBar* bar);
// Sets every top-level control of every bar (popups untouched).
void EnableAllControls(bool enabled, CommandBars* bars);
// State 1 enables, anything else disables.
void EnableControl(long id, long state, CommandBars* bars);
void SetControlProperty(long id, ControlProperty code, const QVariant& value, CommandBars* bars);
void ApplyControlProperty(const QVariant& value, ControlProperty code, CommandBarControl* control);

} // namespace XTPHelper
} // namespace controls
