#pragma once
#include <QString>

#include <functional>

// The progress-and-cancel sink into which long operations report: a wait or
// progress form. Long work calls Continue between steps; a False answer asks
// the work to stop where it can.
class IFeedback {
public:
    virtual ~IFeedback() = default;

    // Reports the position reached and a text; True means go on, False means
    // the user asked to stop.
    virtual bool Continue(long pRecord, const QString& pMessage) = 0;
    // True when the work may count as completed (the user did not stop it).
    virtual bool Completed() const { return true; }
    // The work has ended; the bar leaves its finishing display.
    virtual void Finished() {}
    // Back to the start: bar at its minimum, normal display.
    virtual void Reset() {}
    // The number of steps of the work.
    virtual void SetMaxValue(long pMaxValue) = 0;
    // Work that computes into its own storage and then puts the results in
    // place of the old ones hands that last step here: the sink runs it
    // where the readers of those results live (a form whose work runs on a
    // thread of its own runs it on the window's thread), or not at all when
    // the user asked to stop meanwhile. Whatever the step throws is raised.
    virtual void Publish(const std::function<void()>& step) { step(); }
};
