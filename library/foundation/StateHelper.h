#pragma once

class IPanel;
class IRun;
class QObject;

namespace foundation {

// Keeps the shell's command states, configured menu actions and status bar in
// step with the active run and panel: it applies named states through the
// library's state manager, sends action contexts (hub event -1008) and
// status-pane texts (hub event -1009). It never enables a command itself.
// No handler of its own: a failing service is raised to the caller.
class StateHelper final {
public:
    StateHelper() = delete;

    static constexpr long EventProcessAction = -1008;
    static constexpr long EventStatusText = -1009;
    // The state of a run that evolves: Stop on; Start, Continue and the
    // other commands that would start the engine off.
    static constexpr const char* kRunningState = "Running";

    // "CanCopy"/"CannotCopy" and "CanPrint"/"CannotPrint" for the panel.
    static void UpdateClipboardStates(IPanel* panel);
    // "Default" without a run; else "FileOpen", "ModelReady" or
    // "ModelNotReady", "NoTestingSet" when there is no testing set, and
    // "Running" last while the run evolves.
    static void UpdateRunStates(IRun* run);
    // The action contexts of the run's category and settings, in order.
    static void UpdateRunKindStates(QObject* sender, IRun* run);
    // Mode 0: both panes back to their defaults. Mode 1: the run summary and
    // the active model. Mode 2: the run summary and the selected functions.
    static void GetRunSummaryText(IRun* run, int mode);
};

} // namespace foundation
