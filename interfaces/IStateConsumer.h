#pragma once

class IStateManager;

// Receives the state manager and the changes of command states.
class IStateConsumer {
public:
    virtual ~IStateConsumer() = default;

    virtual void Init(IStateManager* stateManager) = 0;
    // The command itemId went from previousState to newState; 1 means
    // enabled, 0 disabled, -1 (previous only) never set before.
    virtual void StateChanged(long itemId, long previousState, long newState) = 0;
};
