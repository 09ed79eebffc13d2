/*
 * Checks how the hub carries event records from a sender to its subscribers. Sinks write their
 * name into one shared journal as they are called, so the order of delivery and the receivers left
 * out show up in a single list. A test makes a record with CreateArgs, passes it to SendEvent with
 * a sender, and reads the reply and the sequence number from the same record. The tests on the
 * fixture deal with delivery, keys and a subscriber list that changes; the others with the window
 * count, record contents and the lock counted from LockAll and Unlock events.
 */
#include "shell/Hub.h"
#include "interfaces/HubEvents.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IEventSink.h"
#include "interfaces/MrvnError.h"

#include <QObject>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A subscriber that records what it received into a shared journal.
class Sink : public QObject, public IEventSink {
public:
    // The journal is borrowed: several sinks push into the same vector, so it has to outlive each
    // of them.
    Sink(QString name, std::vector<QString>* journal) : m_name(std::move(name)), m_journal(journal) {}

    void SetHub(IHub* hub) override { m_hub = hub; }
    void Handle(QObject*, IEventArgs& args) override
    {
        // The name is logged before the callback runs, so a sink whose handler throws or sends a
        // nested event still has its own entry first.
        m_journal->push_back(m_name);
        m_sequences.push_back(args.Sequence());
        if (m_onHandle)
            m_onHandle(args);
    }
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override
    {
        // A frozen key ignores what the hub writes and keeps the test's value, which is how a key
        // collision is forced.
        if (!m_keyFrozen)
            m_key = value;
    }

    // Stays null until the hub calls SetHub, so a test can tell how far Subscribe got.
    IHub* m_hub = nullptr;
    QString m_name;
    QString m_key;
    bool m_keyFrozen = false;
    std::vector<QString>* m_journal;
    std::vector<long> m_sequences;
    // Optional; an empty function only records. It runs inside SendEvent, so it may send again or
    // change the subscriptions in the middle of a delivery.
    std::function<void(IEventArgs&)> m_onHandle;
};

// Each test gets a new hub, so keys and sequence numbers start over. Members are destroyed in
// reverse order: the sinks go before the journal they write to and before the hub.
struct HubFixture : ::testing::Test {
    shell::Hub hub;
    std::vector<QString> journal;
    Sink a{"A", &journal}, b{"B", &journal}, c{"C", &journal}, d{"D", &journal};

    // Leaves d out, so that it can serve as a sender outside the list or as a late subscriber.
    void SubscribeABC()
    {
        hub.Subscribe(&a);
        hub.Subscribe(&b);
        hub.Subscribe(&c);
    }
    // Uses a fresh, unhandled record for each call and drops it afterwards; a test that needs the
    // reply builds the record itself.
    void Send(QObject* sender, long id = 1)
    {
        auto args = hub.CreateArgs(id, QStringLiteral("Test"));
        hub.SendEvent(sender, *args);
    }
};

TEST_F(HubFixture, DeliversNewestFirstAndSkipsTheSender)
{
    SubscribeABC();
    Send(&d);
    EXPECT_EQ(journal, (std::vector<QString>{"C", "B", "A"}));

    journal.clear();
    // b is a subscriber and the sender at once, so it is passed over while C and A still hear the
    // event.
    Send(&b);
    EXPECT_EQ(journal, (std::vector<QString>{"C", "A"}));
}

TEST_F(HubFixture, StopsAfterTheSubscriberThatHandlesAndTheSenderSeesTheReply)
{
    SubscribeABC();
    // B sits in the middle on purpose: C is called before the reply exists, and A, the oldest,
    // must not be called after it.
    b.m_onHandle = [](IEventArgs& args) {
        args.SetHandled(true);
        args.SetRetValueType(QStringLiteral("hwnd"));
        args.SetRetValue(42);
    };
    auto args = hub.CreateArgs(hubevent::kCreateDocumentWindow, QStringLiteral("Run"));
    hub.SendEvent(&d, *args);
    EXPECT_EQ(journal, (std::vector<QString>{"C", "B"}));
    EXPECT_TRUE(args->Handled());
    EXPECT_EQ(args->RetValueType(), "hwnd");
    EXPECT_EQ(args->RetValue().toInt(), 42);
}

TEST_F(HubFixture, ARecordAlreadyHandledStillReachesTheNewestSubscriber)
{
    SubscribeABC();
    auto args = hub.CreateArgs(1, QStringLiteral("Test"));
    args->SetHandled(true);
    hub.SendEvent(&d, *args);
    // The handled flag ends the delivery only after a subscriber has been called. C therefore gets
    // the record although it came in handled, and B and A do not.
    EXPECT_EQ(journal, (std::vector<QString>{"C"}));
}

TEST_F(HubFixture, NumbersEveryEventIncludingNestedSends)
{
    SubscribeABC();
    // B sends an event of its own while handling the first one; that event is
    // delivered completely (C and A) before the outer delivery reaches A.
    bool nested = false;
    // The guard matters for the last Send: without it B would send another inner event there, and
    // C would end on 4 instead of 3.
    b.m_onHandle = [&](IEventArgs&) {
        if (nested)
            return;
        nested = true;
        auto inner = hub.CreateArgs(2, QStringLiteral("Inner"));
        hub.SendEvent(&b, *inner);
        EXPECT_EQ(inner->Sequence(), 2);
    };
    auto outer = hub.CreateArgs(1, QStringLiteral("Outer"));
    // CreateArgs leaves the number at 0; it is SendEvent that assigns it.
    EXPECT_EQ(outer->Sequence(), 0);
    hub.SendEvent(&d, *outer);
    EXPECT_EQ(outer->Sequence(), 1);
    EXPECT_EQ(journal, (std::vector<QString>{"C", "B", "C", "A", "A"}));
    // A is older than B, so the outer event has not reached it when B sends the inner one: it sees
    // 2 first, then 1.
    EXPECT_EQ(a.m_sequences, (std::vector<long>{2, 1}));

    Send(&d);
    EXPECT_EQ(c.m_sequences.back(), 3);
}

TEST_F(HubFixture, SubscribeWritesKeysAndGivesTheHub)
{
    SubscribeABC();
    EXPECT_EQ(a.key(), "subs0");
    EXPECT_EQ(b.key(), "subs1");
    EXPECT_EQ(c.key(), "subs2");
    EXPECT_EQ(a.m_hub, &hub);
}

TEST_F(HubFixture, SameObjectTwiceIsStoredTwiceAndUnsubscribeRemovesTheLaterEntry)
{
    hub.Subscribe(&a);
    hub.Subscribe(&a);
    // The second Subscribe overwrote subs0 with subs1 in the object. Unsubscribe goes by the key
    // the object holds now, so it takes out the later entry and leaves the first.
    EXPECT_EQ(a.key(), "subs1");
    EXPECT_EQ(hub.SubscriberCount(), 2);
    Send(&d);
    EXPECT_EQ(journal.size(), 2u);

    hub.Unsubscribe(&a);
    EXPECT_EQ(hub.SubscriberCount(), 1);
    // Its key still reads the removed entry's: a second removal fails.
    EXPECT_THROW(hub.Unsubscribe(&a), MrvnError);
}

TEST_F(HubFixture, DuplicateKeyRaisesAfterTheNumberAdvancedAndBeforeSetHub)
{
    hub.Subscribe(&a);
    // b already claims the key of a and will not take subs1, so the hub finds subs0 a second time.
    // The number 1 is used up all the same, which is why c gets subs2 below.
    b.m_key = QStringLiteral("subs0");
    b.m_keyFrozen = true;
    try {
        hub.Subscribe(&b);
        FAIL() << "duplicate key accepted";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 457);
    }
    EXPECT_EQ(b.m_hub, nullptr);
    hub.Subscribe(&c);
    EXPECT_EQ(c.key(), "subs2");
}

TEST_F(HubFixture, UnsubscribeOfAnUnknownKeyRaises)
{
    hub.Subscribe(&a);
    try {
        hub.Unsubscribe(&b);
        FAIL() << "unknown key accepted";
    } catch (const MrvnError& e) {
        EXPECT_EQ(e.Number(), 5);
    }
    // The failed removal leaves the list as it was.
    EXPECT_EQ(hub.SubscriberCount(), 1);
}

TEST_F(HubFixture, SubscribersChangedDuringADeliveryAreNeitherRepeatedNorVisitedAfterRemoval)
{
    SubscribeABC();
    // C adds D and removes B while handling: D must not get this event, B
    // must not be visited after its removal, and A gets it exactly once.
    c.m_onHandle = [&](IEventArgs&) {
        hub.Subscribe(&d);
        hub.Unsubscribe(&b);
    };
    // With a null sender no subscriber counts as the sender, so nobody is left out for that
    // reason.
    Send(nullptr);
    EXPECT_EQ(journal, (std::vector<QString>{"C", "A"}));
}

TEST_F(HubFixture, ADestroyedSubscriberIsSkipped)
{
    hub.Subscribe(&a);
    auto gone = std::make_unique<Sink>("Gone", &journal);
    hub.Subscribe(gone.get());
    // The sink dies without unsubscribing. As the newest entry it would be called first, so the
    // hub has to notice that the object is gone.
    gone.reset();
    Send(nullptr);
    EXPECT_EQ(journal, (std::vector<QString>{"A"}));
}

TEST_F(HubFixture, HandlerErrorsReachTheSender)
{
    SubscribeABC();
    // The error passes through SendEvent to its caller and ends the delivery: B and A hear
    // nothing.
    c.m_onHandle = [](IEventArgs&) { throw MrvnError(1000, "C", "boom"); };
    EXPECT_THROW(Send(&d), MrvnError);
    EXPECT_EQ(journal, (std::vector<QString>{"C"}));
}

TEST(Hub, WindowCountIsFlooredAtZero)
{
    shell::Hub hub;
    hub.RegisterWindow();
    hub.UnRegisterWindow();
    // One removal more than there were windows. If the count went to -1 here, the two
    // registrations that follow would give 1 instead of 2.
    hub.UnRegisterWindow();
    EXPECT_EQ(hub.RegisteredWindows(), 0);
    hub.RegisterWindow();
    hub.RegisterWindow();
    EXPECT_EQ(hub.RegisteredWindows(), 2);
}

TEST(Hub, CreateArgsFillsOnlyWhatWasGiven)
{
    shell::Hub hub;
    auto bare = hub.CreateArgs(cmd::kOpen, QStringLiteral("File_Open"));
    EXPECT_EQ(bare->EventId(), 57601);
    EXPECT_EQ(bare->EventName(), "File_Open");
    // Fields that were not given stay empty or invalid, so a receiver can tell a missing value
    // from one that was sent.
    EXPECT_TRUE(bare->ValueType().isEmpty());
    EXPECT_FALSE(bare->Value().isValid());
    EXPECT_TRUE(bare->RetValueType().isEmpty());
    EXPECT_FALSE(bare->RetValue().isValid());
    EXPECT_FALSE(bare->RefValue().isValid());
    EXPECT_FALSE(bare->Ext().isValid());
    EXPECT_FALSE(bare->Handled());
    EXPECT_EQ(bare->Sequence(), 0);

    QObject ref;
    auto full = hub.CreateArgs(1, QStringLiteral("X"), QStringLiteral("PATH"), QStringLiteral("/a.gep"),
                               QVariant::fromValue<QObject*>(&ref));
    EXPECT_EQ(full->ValueType(), "PATH");
    EXPECT_EQ(full->Value().toString(), "/a.gep");
    EXPECT_EQ(VariantToQObject(full->RefValue()), &ref);
}

// The variant is matched by the type it was stored under. The object is a Thing but went in as
// IThing, so asking for Thing gives null; both ends must name the same interface.
TEST(EventPayload, SharedObjectsRoundTripByInterfaceType)
{
    struct IThing {
        virtual ~IThing() = default;
        virtual int Id() const = 0;
    };
    struct Thing : IThing {
        int Id() const override { return 7; }
    };
    std::shared_ptr<IThing> thing = std::make_shared<Thing>();
    const QVariant v = ObjectToVariant(thing);
    EXPECT_EQ(VariantToObject<IThing>(v), thing);
    EXPECT_EQ(VariantToObject<Thing>(v), nullptr);
    EXPECT_EQ(VariantToObject<IThing>(QVariant()), nullptr);
}

} // namespace

namespace {

// One step of a sequence of locks as the hub hears them: who sends LockAll
// (true) or Unlock (false), and whether the program is locked after it.
struct LockStep {
    int Sender; // 0: no sender; 1..3: three objects
    bool Lock;
    bool HeldAfter;
};

struct LockCase {
    const char* Name;
    std::vector<LockStep> Steps;
};

} // namespace

TEST(HubLock, TheLockIsHeldUntilEachSenderGaveBackItsOwn)
{
    // Every list ends with the lock free, so no case leaves a lock behind for the next one. In "no
    // sender" the null sender holds a lock of its own: after steps one and two there are two
    // locks, and its Unlock leaves the one of sender 1.
    const std::vector<LockCase> cases = {
        {"one pair", {{1, true, true}, {1, false, false}}},
        // A view switch or a test of the models inside a run: its own pair
        // leaves the run's lock in force.
        {"a pair inside a run", {{1, true, true}, {2, true, true}, {2, false, true}, {1, false, false}}},
        {"the same sender twice needs two unlocks", {{1, true, true}, {1, true, true}, {1, false, true},
                                                    {1, false, false}}},
        // An Unlock of a sender that holds nothing frees nothing.
        {"a stray unlock", {{1, true, true}, {2, false, true}, {3, false, true}, {1, false, false}}},
        {"an unlock first", {{2, false, false}, {1, true, true}, {1, false, false}}},
        {"no sender", {{0, true, true}, {1, true, true}, {0, false, true}, {1, false, false}}},
        {"crossed ends", {{1, true, true}, {2, true, true}, {1, false, true}, {2, false, false}}},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.Name);
        shell::Hub hub;
        QObject senders[3];
        int step = 0;
        for (const LockStep& s : c.Steps) {
            // Senders 1 to 3 map to array places 0 to 2.
            QObject* sender = s.Sender == 0 ? nullptr : &senders[s.Sender - 1];
            auto args = hub.CreateArgs(s.Lock ? hubevent::kLockAll : hubevent::kUnlock,
                                       s.Lock ? QStringLiteral("LockAll") : QStringLiteral("Unlock"));
            hub.SendEvent(sender, *args);
            EXPECT_EQ(hub.LockHeld(), s.HeldAfter) << "after step " << step;
            ++step;
        }
    }
}

// The hub changes the count before it calls the listeners. The counts heard are 1, 2, 1 and 0, so
// the listener still finds the lock held at the first Unlock and free at the second.
TEST(HubLock, ListenersHearAnUnlockWithTheLocksLeftAlreadyCounted)
{
    shell::Hub hub;
    std::vector<QString> journal;
    Sink listener(QStringLiteral("listener"), &journal);
    std::vector<bool> heldWhenHeard;
    listener.m_onHandle = [&](IEventArgs&) { heldWhenHeard.push_back(hub.LockHeld()); };
    hub.Subscribe(&listener);
    QObject run, test;
    for (auto [sender, id] : {std::pair{&run, hubevent::kLockAll}, std::pair{&test, hubevent::kLockAll},
                              std::pair{&test, hubevent::kUnlock}, std::pair{&run, hubevent::kUnlock}}) {
        auto args = hub.CreateArgs(id, QString());
        hub.SendEvent(sender, *args);
    }
    EXPECT_EQ(heldWhenHeard, (std::vector<bool>{true, true, true, false}));
}

TEST(HubLock, ASenderThatIsGoneHoldsNothing)
{
    shell::Hub hub;
    QObject run;
    auto lockArgs = hub.CreateArgs(hubevent::kLockAll, QStringLiteral("LockAll"));
    hub.SendEvent(&run, *lockArgs);
    {
        // Locks and is destroyed at the end of the block without an Unlock. Its share goes with
        // it, so the depth falls from 2 to 1 and the lock of run stays until run gives it back.
        QObject work;
        auto args = hub.CreateArgs(hubevent::kLockAll, QStringLiteral("LockAll"));
        hub.SendEvent(&work, *args);
        EXPECT_EQ(shell::Hub::Lock().Depth(), 2);
    }
    EXPECT_EQ(shell::Hub::Lock().Depth(), 1);
    auto unlockArgs = hub.CreateArgs(hubevent::kUnlock, QStringLiteral("Unlock"));
    hub.SendEvent(&run, *unlockArgs);
    EXPECT_FALSE(hub.LockHeld());
}
