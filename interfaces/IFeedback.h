#pragma once
#include <QString>

// The progress-and-cancel sink into which long operations report.
class IFeedback {
public:
    virtual ~IFeedback() = default;

    // Reports the position reached and a text; True means go on, False means
    // the user asked to stop.
    virtual bool Continue(long pRecord, const QString& pMessage) = 0;
    // True when the work may count as completed (the user did not stop it).
    virtual bool Completed() const = 0;
    // The work has ended; the bar leaves its finishing display.
    virtual void Finished() = 0;
    // Back to the start: bar at its minimum, normal display.
    virtual void Reset() = 0;
    // The number of steps of the work.
    virtual void SetMaxValue(long pMaxValue) = 0;
};
