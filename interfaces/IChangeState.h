#pragma once

// The change mark of an object of the run (parameter store, data set).
class IChangeState {
public:
    virtual ~IChangeState() = default;
    virtual bool Changed() const = 0;
    virtual void SetChanged(bool changed) = 0;
};
