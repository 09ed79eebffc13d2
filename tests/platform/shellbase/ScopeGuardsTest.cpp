/*
 * Checks objects that undo something when their scope ends: a disposer for late-bound calls and
 * window registration, a wait pointer and a general guard. The disposer and guard tests write each
 * step into a shared journal, so one comparison shows both what ran and in which order. The helper
 * classes in this code record calls to a hub and to a run object. Most checks sit behind a closing
 * brace, because the effect appears only when the guard is destroyed.
 */
#include "platform/shellbase/AutoDisposer.h"
#include "platform/shellbase/Hourglass.h"
#include "platform/shellbase/ScopeGuard.h"

#include "interfaces/IHub.h"
#include "interfaces/MrvnError.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

using shellbase::AutoDisposer;
using shellbase::Hourglass;

// A hub that only counts modal windows and notes each change in a journal.
class CountingHub : public IHub {
public:
    // The journal is borrowed, so it must outlive the hub. Sharing it with BusyRun gives a single
    // order of events across both objects.
    explicit CountingHub(std::vector<QString>* journal) : m_journal(journal) {}
    void SendEvent(QObject*, IEventArgs&) override {}
    void Subscribe(IEventSink*) override {}
    void Unsubscribe(IEventSink*) override {}
    std::shared_ptr<IEventArgs> CreateArgs(long, const QString&, const QString&, const QVariant&, const QVariant&,
                                           const QVariant&) override
    {
        return nullptr;
    }
    void RegisterWindow() override
    {
        ++m_count;
        m_journal->push_back("register");
    }
    void UnRegisterWindow() override
    {
        // Stops at zero, so a withdrawal without a matching registration does not make the count
        // negative.
        m_count = std::max(0L, m_count - 1);
        m_journal->push_back("unregister");
    }
    long RegisteredWindows() const override { return m_count; }

    long m_count = 0;
    std::vector<QString>* m_journal;
};

// The disposer is given "IsBusy", "Dispose" and "Fail" as text, so they have to be known to Qt's
// meta-object system; hence the property and the invokable methods.
class BusyRun : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsBusy READ IsBusy WRITE SetIsBusy)
public:
    explicit BusyRun(std::vector<QString>* journal) : m_journal(journal) {}
    bool IsBusy() const { return m_busy; }
    void SetIsBusy(bool value)
    {
        m_busy = value;
        m_journal->push_back(value ? "busy" : "idle");
    }
    Q_INVOKABLE void Dispose() { m_journal->push_back("dispose"); }
    Q_INVOKABLE void Fail() { throw std::runtime_error("fails"); }

    // Starts as busy so that a guard setting it to false makes a visible change.
    bool m_busy = true;
    std::vector<QString>* m_journal;
};

TEST(AutoDisposer, MakesTheCallBeforeWithdrawingTheWindow)
{
    std::vector<QString> journal;
    CountingHub hub(&journal);
    BusyRun run(&journal);
    {
        AutoDisposer guard;
        // This only stores the assignment; the run is still busy until the guard leaves its scope.
        guard.AddDisposeLetValue(&run, "IsBusy", false);
        // The window is registered at once, unlike the stored assignment, and is withdrawn when
        // the guard is destroyed.
        guard.WindowRegistration(&hub);
        EXPECT_EQ(hub.RegisteredWindows(), 1);
        EXPECT_TRUE(run.IsBusy());
    }
    EXPECT_EQ(journal, (std::vector<QString>{"register", "idle", "unregister"}));
    EXPECT_EQ(hub.RegisteredWindows(), 0);
}

TEST(AutoDisposer, ReleasesOnAnErrorExitAndKeepsOnlyTheLastRegistration)
{
    std::vector<QString> journal;
    CountingHub hub(&journal);
    BusyRun run(&journal);
    try {
        AutoDisposer guard;
        guard.AddDisposeLetValue(&run, "IsBusy", false);
        // The guard holds one action at a time, so the property is never set and the run is still
        // busy at the end.
        guard.AddDisposeCall(&run, "Dispose"); // replaces the let
        guard.WindowRegistration(&hub);
        throw MrvnError(1, "test", "leaving through an error");
    } catch (const MrvnError&) {
    }
    EXPECT_EQ(journal, (std::vector<QString>{"register", "dispose", "unregister"}));
    EXPECT_TRUE(run.IsBusy());
}

TEST(AutoDisposer, AFailingCallStillWithdrawsTheWindow)
{
    std::vector<QString> journal;
    CountingHub hub(&journal);
    BusyRun run(&journal);
    {
        AutoDisposer guard;
        // The stored call throws while the guard is being destroyed. The exception must stay
        // inside the guard, and the window must still be withdrawn.
        guard.AddDisposeCall(&run, "Fail");
        guard.WindowRegistration(&hub);
    }
    EXPECT_EQ(hub.RegisteredWindows(), 0);
}

TEST(AutoDisposer, NothingRegisteredDoesNothingAndNoHubRaises)
{
    std::vector<QString> journal;
    {
        AutoDisposer guard;
    }
    EXPECT_TRUE(journal.empty());
    AutoDisposer guard;
    EXPECT_THROW(guard.WindowRegistration(nullptr), MrvnError);
}

TEST(AutoDisposer, ATargetThatIsGoneIsSkippedAndTypedActionsRun)
{
    std::vector<QString> journal;
    {
        AutoDisposer guard;
        auto* run = new BusyRun(&journal);
        guard.AddDisposeCall(run, "Dispose");
        // The target goes before the guard does. The guard has to notice this and skip the call,
        // or it would use a deleted object.
        delete run;
    }
    EXPECT_TRUE(journal.empty());
    {
        AutoDisposer guard;
        guard.AddDisposeAction([&] { journal.push_back("action"); });
    }
    EXPECT_EQ(journal, (std::vector<QString>{"action"}));
}

TEST(Hourglass, AnyReleaseShowsTheDefaultPointer)
{
    {
        Hourglass outer;
        EXPECT_EQ(Hourglass::CurrentPointer(), Hourglass::WaitPointer);
        {
            Hourglass inner;
            // Changes the pointer to the working form, so the check after this scope can tell a
            // reset to the default from a return to the outer wait pointer.
            inner.WaitStoppable();
            EXPECT_EQ(Hourglass::CurrentPointer(), Hourglass::WorkingPointer);
        }
        // Not counted: the inner release ends the wait although outer lives.
        EXPECT_EQ(Hourglass::CurrentPointer(), Hourglass::DefaultPointer);
        outer.Wait();
        EXPECT_EQ(Hourglass::CurrentPointer(), Hourglass::WaitPointer);
        outer.Default();
        EXPECT_EQ(Hourglass::CurrentPointer(), Hourglass::DefaultPointer);
        // Starts a new wait so that the destructor of outer has a pointer to release.
        outer.StartWaiting();
    }
    EXPECT_EQ(Hourglass::CurrentPointer(), Hourglass::DefaultPointer);
    // Qt keeps override cursors on a stack, so a null result shows that each one set was also
    // taken off.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

#include "ScopeGuardsTest.moc"

TEST(ScopeGuard, ExitRunsOnEveryWayOutAndOnlyOnce)
{
    const struct {
        const char* what;
        bool raise;
        bool dismiss;
        std::vector<QString> journal;
    } cases[] = {
        {"normal exit", false, false, {"enter", "body", "exit"}},
        {"error exit", true, false, {"enter", "body", "exit", "caught"}},
        {"dismissed", false, true, {"enter", "body"}},
    };
    for (const auto& c : cases) {
        std::vector<QString> journal;
        try {
            // The first action runs during construction, which puts "enter" before "body"; the
            // second is kept for the end of the scope.
            shellbase::ScopeGuard guard([&] { journal.push_back("enter"); }, [&] { journal.push_back("exit"); });
            journal.push_back("body");
            if (c.dismiss)
                guard.Dismiss();
            if (c.raise)
                throw std::runtime_error("failed");
        } catch (const std::runtime_error&) {
            journal.push_back("caught");
        }
        // In the error case "exit" comes before "caught", because the guard is destroyed while the
        // stack unwinds, before the handler body starts.
        EXPECT_EQ(journal, c.journal) << c.what;
    }
}

TEST(ScopeGuard, NestedGuardsUnwindInReverseOrder)
{
    std::vector<QString> journal;
    {
        // With a single action nothing runs on entry. C++ destroys locals in reverse order of
        // declaration, so inner finishes first.
        shellbase::ScopeGuard outer([&] { journal.push_back("outer off"); });
        shellbase::ScopeGuard inner([&] { journal.push_back("inner off"); });
    }
    EXPECT_EQ(journal, (std::vector<QString>{"inner off", "outer off"}));
}
