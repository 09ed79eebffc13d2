#pragma once
#include "interfaces/IEventArgs.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class IEventSink;

// The shell's publish/subscribe hub, the one channel between the shell's
// windows and the control library's documents. One hub lives for the whole
// program run; objects keep a plain pointer to it.
class IHub {
public:
    virtual ~IHub() = default;

    // Stamps a new sequence number into args, then hands the record to the
    // subscribers, newest first, skipping the sender, until one sets Handled.
    // Exceptions raised by a subscriber reach the sender unchanged.
    virtual void SendEvent(QObject* sender, IEventArgs& args) = 0;
    // Writes the key "subs<n>" into the subscriber, stores it and calls
    // SetHub. Raises MrvnError 457 when the key read back is already present.
    virtual void Subscribe(IEventSink* subscriber) = 0;
    // Removes the entry stored under the subscriber's key; raises MrvnError 5
    // when there is none.
    virtual void Unsubscribe(IEventSink* subscriber) = 0;
    virtual std::shared_ptr<IEventArgs> CreateArgs(long eventId, const QString& eventName,
                                                   const QString& valueType = QString(),
                                                   const QVariant& value = QVariant(),
                                                   const QVariant& refValue = QVariant(),
                                                   const QVariant& ext = QVariant()) = 0;
    // Count of open modal windows; the main window does not close above 0.
    virtual void RegisterWindow() = 0;
    virtual void UnRegisterWindow() = 0;
    virtual long RegisteredWindows() const = 0;
};
