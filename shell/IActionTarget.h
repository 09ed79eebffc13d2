#pragma once

namespace controls {
class CommandBars;
} // namespace controls

namespace shell {

// What configured actions change: the command bars of a window that can be
// marked busy while a list of actions runs.
class IActionTarget {
public:
    virtual ~IActionTarget() = default;
    virtual void SetBusy(bool raise) = 0;
    virtual controls::CommandBars* ActionBars() = 0;
};

} // namespace shell
