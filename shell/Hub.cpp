/*
 * Passes events to subscribers, keeps the list of them, builds event records and counts registered
 * windows. SendEvent numbers the record, updates the program's lock, then offers the record to one
 * subscriber after another until one marks it handled. Subscribe gives a sink the key by which
 * Unsubscribe finds it, so that key must not change in between. Sinks are not owned.
 */
#include "shell/Hub.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IEventSink.h"
#include "interfaces/MrvnError.h"
#include "platform/shellbase/EventArgs.h"

#include <algorithm>

namespace shell {

namespace {

// The hub's collection errors, with the numbers callers know from keyed
// collections.
constexpr long ErrDuplicateKey = 457;
constexpr long ErrInvalidKey = 5;

bool IsSameObject(const QObject* sender, const IEventSink* sink)
{
    // Compare most-derived addresses: the sender and the sink are views of
    // one object through different bases.
    return sender && sink && dynamic_cast<const void*>(sender) == dynamic_cast<const void*>(sink);
}

} // namespace

// The lock belongs to the program, not to one hub, so holds left from an earlier hub would
// otherwise carry over.
Hub::Hub() { shellbase::LockHolds::Program().Clear(); }

Hub::~Hub() { shellbase::LockHolds::Program().Clear(); }

const Hub::Entry* Hub::FindById(std::uint64_t id) const
{
    for (const Entry& entry : m_subscribers)
        if (entry.Id == id)
            return &entry;
    return nullptr;
}

void Hub::SendEvent(QObject* sender, IEventArgs& args)
{
    // Numbered before delivery, so an event sent from inside a handler gets a higher number than
    // the one still being delivered.
    args.SetSequence(++m_sequence);
    if (args.EventId() == hubevent::kLockAll)
        shellbase::LockHolds::Program().Take(sender);
    else if (args.EventId() == hubevent::kUnlock)
        shellbase::LockHolds::Program().Give(sender);

    // Ids are kept instead of pointers or iterators, because a handler that subscribes or
    // unsubscribes changes the vector and can invalidate both. Subscribers A, B, C, added in that
    // order, are visited as C, B, A.
    std::vector<std::uint64_t> order;
    order.reserve(m_subscribers.size());
    for (auto it = m_subscribers.rbegin(); it != m_subscribers.rend(); ++it)
        order.push_back(it->Id);

    for (std::uint64_t id : order) {
        const Entry* entry = FindById(id);
        // IsObject tells a destroyed QObject from a sink that never was one, as Object is null for
        // both. A sink that is no QObject is not watched and must unsubscribe before it is
        // destroyed.
        if (!entry || !entry->Sink || (entry->IsObject && entry->Object.isNull()))
            continue;
        // Copied out because entry may dangle once Handle has changed the list.
        IEventSink* sink = entry->Sink;
        // The sender does not hear its own event; with a null sender no subscriber is left out.
        if (IsSameObject(sender, sink))
            continue;
        sink->Handle(sender, args);
        if (args.Handled())
            return;
    }
}

void Hub::Subscribe(IEventSink* subscriber)
{
    if (!subscriber)
        throw MrvnError(91, "Hub::Subscribe", "Object variable not set");
    subscriber->SetKey(QStringLiteral("subs") + QString::number(m_nextSubscription));
    ++m_nextSubscription;

    // Read back from the sink, since Unsubscribe will search for the key the sink reports.
    const QString key = subscriber->key();
    const bool taken =
        std::any_of(m_subscribers.begin(), m_subscribers.end(), [&](const Entry& e) { return e.Key == key; });
    if (taken)
        throw MrvnError(ErrDuplicateKey, "Hub::Subscribe",
                        "This key is already associated with an element of this collection: " + key.toStdString());

    auto* object = dynamic_cast<QObject*>(subscriber);
    m_subscribers.push_back(Entry{m_nextEntryId++, key, subscriber, QPointer<QObject>(object), object != nullptr});
    subscriber->SetHub(this);
}

void Hub::Unsubscribe(IEventSink* subscriber)
{
    if (!subscriber)
        throw MrvnError(91, "Hub::Unsubscribe", "Object variable not set");
    const QString key = subscriber->key();
    auto it = std::find_if(m_subscribers.begin(), m_subscribers.end(), [&](const Entry& e) { return e.Key == key; });
    if (it == m_subscribers.end())
        throw MrvnError(ErrInvalidKey, "Hub::Unsubscribe",
                        "Invalid procedure call or argument: no subscriber with key '" + key.toStdString() + "'");
    m_subscribers.erase(it);
}

std::shared_ptr<IEventArgs> Hub::CreateArgs(long eventId, const QString& eventName, const QString& valueType,
                                            const QVariant& value, const QVariant& refValue, const QVariant& ext)
{
    auto args = std::make_shared<shellbase::EventArgs>();
    args->SetEventId(eventId);
    args->SetEventName(eventName);
    // An invalid variant leaves the record's own default in place. The type name is tested for
    // null, so an empty but non-null string is still set.
    if (value.isValid())
        args->SetValue(value);
    if (!valueType.isNull())
        args->SetValueType(valueType);
    if (refValue.isValid())
        args->SetRefValue(refValue);
    if (ext.isValid())
        args->SetExt(ext);
    return args;
}

void Hub::RegisterWindow() { ++m_registeredWindows; }

void Hub::UnRegisterWindow() { m_registeredWindows = std::max(0L, m_registeredWindows - 1); }

} // namespace shell
