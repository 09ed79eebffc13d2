#pragma once
#include "interfaces/IHub.h"
#include "platform/shellbase/LockHolds.h"

#include <QPointer>
#include <cstdint>
#include <vector>

namespace shell {

// The publish/subscribe hub. Single thread; sends from inside a handler are
// delivered completely before the outer delivery goes on.
//
// Delivery walks a snapshot of the subscribers taken when the event starts,
// newest first, and looks each one up again before handing it the record: a
// subscriber added during a delivery does not get that event, and one removed
// during it (or destroyed, for a QObject) is skipped instead of being visited
// twice or dangling.
class Hub final : public IHub {
public:
    Hub();
    void SendEvent(QObject* sender, IEventArgs& args) override;
    void Subscribe(IEventSink* subscriber) override;
    void Unsubscribe(IEventSink* subscriber) override;
    std::shared_ptr<IEventArgs> CreateArgs(long eventId, const QString& eventName, const QString& valueType = QString(),
                                           const QVariant& value = QVariant(), const QVariant& refValue = QVariant(),
                                           const QVariant& ext = QVariant()) override;
    void RegisterWindow() override;
    void UnRegisterWindow() override;
    long RegisteredWindows() const override { return m_registeredWindows; }
    ~Hub();
    // The program's lock (shellbase::LockHolds::Program), counted as LockAll
    // and Unlock pass, before anyone hears them; a new hub starts unlocked.
    bool LockHeld() const { return Lock().Held(); }
    static const shellbase::LockHolds& Lock() { return shellbase::LockHolds::Program(); }

    int SubscriberCount() const { return static_cast<int>(m_subscribers.size()); }

private:
    struct Entry {
        std::uint64_t Id;
        QString Key;
        IEventSink* Sink;
        // Set for subscribers that are QObjects, so a destroyed one is skipped.
        QPointer<QObject> Object;
        bool IsObject;
    };

    const Entry* FindById(std::uint64_t id) const;

    std::vector<Entry> m_subscribers;
    std::uint64_t m_nextEntryId = 1;
    long m_nextSubscription = 0;
    long m_sequence = 0;
    long m_registeredWindows = 0;
};

} // namespace shell
