#pragma once
#include <QString>

class IHub;
class IEventArgs;
class QObject;

// A hub subscriber.
class IEventSink {
public:
    virtual ~IEventSink() = default;

    // The hub to send events through later; it outlives every subscriber.
    virtual void SetHub(IHub* hub) = 0;
    // One event. May set Handled, a reply, or other members of args. Windows,
    // the run tree pane and the document control ignore a record whose
    // Sequence equals that of the last record they handled.
    virtual void Handle(QObject* sender, IEventArgs& args) = 0;
    // The subscription key the hub writes and reads back; it must read back
    // what was written.
    virtual QString key() const = 0;
    virtual void SetKey(const QString& value) = 0;
};
