#pragma once

namespace controls {

// Which property of a command-bar control a property call sets. The numbers
// are stored in the configuration's "Menu.Set." actions and must not change.
enum class ControlProperty : int {
    Text = 0,
    IconId = 1,
    State = 2,
    ToolTip = 3,
    Description = 4,
    Visible = 5,
    BeginGroup = 6,
};

} // namespace controls
