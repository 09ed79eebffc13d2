/*
 * Checks the static helpers that wire objects to the library's shared services, step a nested lock
 * count, hand arguments to a constructor object, and save, load and dispose of runs. The small
 * classes each implement a chosen set of interfaces and record what reaches them, so a test calls
 * a helper and then reads their fields. Wiring draws on process-wide state in LibraryServices,
 * which is why the wiring tests create a ScopedLibraryServices before anything else.
 */
#include "library/foundation/InterfaceHelpers.h"
#include "support/ErrorNumber.h"

#include "FakeRun.h"
#include "FakeServices.h"

#include "interfaces/IConfigurationConsumer.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IErrorHandler.h"
#include "interfaces/IErrorHandlerConsumer.h"
#include "interfaces/IErrorHandlerSetup.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IResourceConsumer.h"
#include "interfaces/IStateConsumer.h"
#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>

#include <limits>

using foundation::InterfaceHelpers;
using foundation::LibraryServices;

namespace {

class StateOnly : public IStateConsumer {
public:
    void Init(IStateManager* manager) override { Manager = manager; }
    void StateChanged(long, long, long) override {}
    IStateManager* Manager = nullptr;
};

// Implements four consumer interfaces at once, so a single wiring call has to visit them all.
// Three of the calls append to Calls, which turns their order into something a test can compare.
// The two Init overloads differ only in their parameter type.
class Everything : public IEventSink, public IConfigurationConsumer, public IResourceConsumer, public IStateConsumer {
public:
    void SetHub(IHub*) override {}
    void Handle(QObject*, IEventArgs&) override {}
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    void Init(IConfiguration* configuration) override
    {
        Calls << "configuration";
        (void)configuration;
    }
    void SetResources(IResources*) override { Calls << "resources"; }
    void Init(IStateManager*) override { Calls << "state"; }
    void StateChanged(long, long, long) override {}
    QStringList Calls;

private:
    QString m_key;
};

class Handler : public IErrorHandler, public IErrorHandlerSetup {
public:
    void HandleError(const std::exception&, const QString&, long, bool&) override {}
    QString ErrorListPath() const override { return {}; }
    void SetErrorListPath(const QString&) override {}
    QString MessageTitle() const override { return {}; }
    void SetMessageTitle(const QString&) override {}
    QString LogPath() const override { return {}; }
    void SetLogPath(const QString&) override {}
};

// The handler pointer comes in by reference, so assigning to it changes the caller's own variable.
// Replacement is a member, which means the handler given out lives only as long as this consumer.
class HandsBackAnotherHandler : public IErrorHandlerConsumer {
public:
    void Init(IErrorHandlerSetup*& handler) override
    {
        Received = handler;
        handler = &Replacement;
    }
    IErrorHandlerSetup* Received = nullptr;
    Handler Replacement;
};

class RecordingConstructor : public IConstructor {
public:
    bool Init(QVariantList& arguments) override
    {
        ++Calls;
        Received = arguments;
        return Answer;
    }
    int Calls = 0;
    QVariantList Received;
    // Set by the test to tell a refusal by the target from a refusal by the helper itself.
    bool Answer = true;
};

} // namespace

TEST(InterfaceHelpers, StepLockCountNests)
{
    std::int32_t counter = 0;
    EXPECT_TRUE(InterfaceHelpers::StepLockCount(true, counter));
    EXPECT_TRUE(InterfaceHelpers::StepLockCount(true, counter));
    // The result tells whether the lock is still held after the step. Two locks bring the counter
    // to 2; the first release leaves 1 and gives true, the second leaves 0 and gives false.
    EXPECT_TRUE(InterfaceHelpers::StepLockCount(false, counter));
    EXPECT_FALSE(InterfaceHelpers::StepLockCount(false, counter));
    // One release too many stays at 0 instead of going to -1, so the next lock starts again from a
    // clean count.
    EXPECT_FALSE(InterfaceHelpers::StepLockCount(false, counter));
    EXPECT_EQ(counter, 0);
    // A counter that is already negative is brought back to 0 by a release, not stepped down to
    // -5.
    counter = -4;
    EXPECT_FALSE(InterfaceHelpers::StepLockCount(false, counter));
    EXPECT_EQ(counter, 0);
    // One more lock would overflow the 32-bit counter. It must raise error 6 and leave the counter
    // as it was.
    counter = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(ErrorNumberOf([&] { InterfaceHelpers::StepLockCount(true, counter); }), 6);
    EXPECT_EQ(counter, std::numeric_limits<std::int32_t>::max());
}

TEST(InterfaceHelpers, WiringActsOnlyThroughImplementedInterfaces)
{
    ScopedLibraryServices services;
    StateOnly stateOnly;
    InterfaceHelpers::WireConsumers(&stateOnly);
    EXPECT_EQ(stateOnly.Manager, &services.States);
    // StateOnly is no event sink, so wiring it must not add a subscriber; the single entry
    // expected further down then belongs to Everything.
    EXPECT_TRUE(services.Hub.Subscribers.empty());

    Everything everything;
    InterfaceHelpers::WireConsumers(&everything);
    ASSERT_EQ(services.Hub.Subscribers.size(), 1u);
    EXPECT_EQ(services.Hub.Subscribers[0], &everything);
    EXPECT_EQ(everything.Calls, (QStringList{"configuration", "resources", "state"}));

    // Without a hub a subscriber cannot be wired, and nothing after it is.
    LibraryServices::SetHub(nullptr);
    Everything unwired;
    // The empty call list shows that subscribing comes first: a configuration step before it would
    // have left its entry in Calls.
    EXPECT_EQ(ErrorNumberOf([&] { InterfaceHelpers::WireConsumers(&unwired); }), 91);
    EXPECT_TRUE(unwired.Calls.isEmpty());
}

TEST(InterfaceHelpers, AConsumerMayHandBackTheLibrarysErrorHandler)
{
    ScopedLibraryServices services;
    Handler original;
    LibraryServices::SetErrorHandler(&original);
    HandsBackAnotherHandler consumer;
    InterfaceHelpers::WireConsumers(&consumer);
    // Handler has two interface bases, so the casts pick the base whose pointer is compared. The
    // consumer receives the setup side, while the library keeps the error handler side of whatever
    // object comes back.
    EXPECT_EQ(consumer.Received, static_cast<IErrorHandlerSetup*>(&original));
    EXPECT_EQ(LibraryServices::ErrorHandler(), static_cast<IErrorHandler*>(&consumer.Replacement));
}

TEST(InterfaceHelpers, CreateWiredRefusesUnknownClasses)
{
    EXPECT_EQ(ErrorNumberOf([] { InterfaceHelpers::CreateWired("No.SuchClass"); }), 429);
}

TEST(InterfaceHelpers, ConstructWithArgsPacksAtMostFive)
{
    RecordingConstructor target;
    EXPECT_TRUE(InterfaceHelpers::ConstructWithArgs(&target, {QString("grammars/"), 2}));
    EXPECT_EQ(target.Calls, 1);
    EXPECT_EQ(target.Received, (QVariantList{QString("grammars/"), 2}));

    // Six arguments are refused before the target is reached, so its call count stays at 1.
    EXPECT_FALSE(InterfaceHelpers::ConstructWithArgs(&target, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(target.Calls, 1);
    EXPECT_FALSE(InterfaceHelpers::ConstructWithArgs(nullptr, {1}));

    target.Answer = false;
    // Five arguments are still allowed. The false comes from the target's own answer here, and the
    // five received values prove that it was called.
    EXPECT_FALSE(InterfaceHelpers::ConstructWithArgs(&target, {1, 2, 3, 4, 5}));
    EXPECT_EQ(target.Received.size(), 5);
}

TEST(InterfaceHelpers, LoadSaveAndDisposeToleratesEmptyReferences)
{
    EXPECT_FALSE(InterfaceHelpers::SaveRun(nullptr, "x", InterfaceHelpers::SaveDocument));
    EXPECT_FALSE(InterfaceHelpers::LoadRun(nullptr, "x", true));
    InterfaceHelpers::Dispose(nullptr, true);
    InterfaceHelpers::CloseRunConnection(nullptr, 0);

    FakeRun run;
    EXPECT_TRUE(InterfaceHelpers::SaveRun(&run, "/tmp/a.gep", InterfaceHelpers::SaveAfterEngine));
    ASSERT_EQ(run.Saves.size(), 1u);
    // The save kind arrives at the run as the number 8, next to the file name.
    EXPECT_EQ(run.Saves[0].second, 8);
    // With a run present, its own failure has to come back through the helper unchanged.
    run.SaveResult = false;
    EXPECT_FALSE(InterfaceHelpers::SaveRun(&run, "/tmp/a.gep", InterfaceHelpers::SaveModelSelection));
    EXPECT_TRUE(InterfaceHelpers::LoadRun(&run, "/tmp/a.gep", true));

    struct Disposable : IDisposable {
        void Dispose(bool disposing) override { Flags.push_back(disposing); }
        std::vector<bool> Flags;
    } disposable;
    InterfaceHelpers::Dispose(&disposable, false);
    // One element, false, means exactly one call with the flag passed on as given.
    EXPECT_EQ(disposable.Flags, std::vector<bool>{false});
}

#include "interfaces/IBaseDocument.h"
#include "interfaces/IPanel.h"

#include <type_traits>

// The document contracts are implemented by later subsystems; here they must
// at least stand on their own as interfaces.
static_assert(std::is_abstract_v<IBaseDocument> && std::has_virtual_destructor_v<IBaseDocument>);
static_assert(std::is_abstract_v<IPanel> && std::has_virtual_destructor_v<IPanel>);
