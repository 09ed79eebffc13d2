#pragma once
#include <QString>

// Progress reporting into a wait or progress form. Long work calls Continue
// between steps; a False answer asks the work to stop where it can.
class IFeedback {
public:
    virtual ~IFeedback() = default;
    virtual bool Continue(long record, const QString& message) = 0;
    virtual void Completed() {}
    virtual void Finished() {}
    virtual void Reset() {}
    virtual void SetMaxValue(long maxValue) = 0;
};
