/*
 * Test doubles that record what library code sends to the hub and to the state manager, plus a
 * scope object that registers both with LibraryServices. A test declares the scope object first,
 * runs the code under test, then reads Hub.Events or States.Applied. Nothing is delivered:
 * subscribers are only collected, so an event sent here reaches none of them.
 */
#pragma once
#include "library/foundation/LibraryServices.h"
#include "platform/shellbase/EventArgs.h"

#include "interfaces/IHub.h"
#include "interfaces/IStateManager.h"

#include <QStringList>

#include <memory>
#include <vector>

// A hub that keeps every event it is asked to send, in order.
class RecordingHub : public IHub {
public:
    struct Sent {
        QObject* Sender;
        long Id;
        QString Name;
        QString ValueType;
        QVariant Value;
    };

    void SendEvent(QObject* sender, IEventArgs& args) override
    {
        // The number goes into the caller's own arguments, counting from 1 for each hub, so the
        // sender can read it after the call.
        args.SetSequence(++m_sequence);
        Events.push_back({sender, args.EventId(), args.EventName(), args.ValueType(), args.Value()});
    }
    void Subscribe(IEventSink* subscriber) override { Subscribers.push_back(subscriber); }
    void Unsubscribe(IEventSink*) override {}
    std::shared_ptr<IEventArgs> CreateArgs(long eventId, const QString& eventName, const QString& valueType,
                                           const QVariant& value, const QVariant& refValue,
                                           const QVariant& ext) override
    {
        auto args = std::make_shared<shellbase::EventArgs>();
        args->SetEventId(eventId);
        args->SetEventName(eventName);
        args->SetValueType(valueType);
        args->SetValue(value);
        args->SetRefValue(refValue);
        args->SetExt(ext);
        return args;
    }
    void RegisterWindow() override {}
    void UnRegisterWindow() override {}
    long RegisteredWindows() const override { return 0; }

    // Gives the values sent under one id as text, in sending order; the list is empty when that id
    // was never sent.
    QStringList Values(long id) const
    {
        QStringList values;
        for (const auto& e : Events)
            if (e.Id == id)
                values << e.Value.toString();
        return values;
    }

    std::vector<Sent> Events;
    std::vector<IEventSink*> Subscribers;

private:
    long m_sequence = 0;
};

class RecordingStateManager : public IStateManager {
public:
    void Init(IConfiguration*) override {}
    void Register(IStateConsumer*) override {}
    void Unregister(IStateConsumer*) override {}
    void ApplyState(const QString& name) override { Applied << name; }
    long CommandState(long) const override { return -1; }

    QStringList Applied;
};

// Puts the recording services in place for one test and clears them after.
class ScopedLibraryServices {
public:
    ScopedLibraryServices()
    {
        // Clearing first keeps services left by earlier code out of this test.
        foundation::LibraryServices::Clear();
        foundation::LibraryServices::SetHub(&Hub);
        foundation::LibraryServices::SetStateManager(&States);
    }
    // The destructor body runs before the members are destroyed, so the registered pointers are
    // dropped while Hub and States still exist.
    ~ScopedLibraryServices() { foundation::LibraryServices::Clear(); }

    RecordingHub Hub;
    RecordingStateManager States;
};
