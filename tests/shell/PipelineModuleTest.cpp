/*
 * Checks which calls PipelineModule makes on an object passed to it, and in what order. The test
 * objects implement different sets of consumer interfaces and note the services they are handed in
 * a shared Journal; the fixture's log function writes there too, so one list shows log lines and
 * calls interleaved. The hub is a real one, so a subscription shows in its subscriber count and in
 * the key the object receives. A consumer that throws shows where the sequence stops.
 */
#include "shell/PipelineModule.h"

#include "interfaces/IErrorHandlerSetup.h"
#include "interfaces/MrvnError.h"
#include "shell/Hub.h"

#include <QObject>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records every call the pipeline makes, in order, into one journal.
struct Journal {
    std::vector<QString> Calls;
};

// Implements just the sink and state interfaces, so it shows that the pipeline skips steps an
// object has no interface for. The journal is not owned and must outlive the object.
class StateAndSink : public QObject, public IEventSink, public IStateConsumer {
public:
    explicit StateAndSink(Journal* journal) : m_journal(journal) {}
    void SetHub(IHub*) override { m_journal->Calls.push_back("SetHub"); }
    void Handle(QObject*, IEventArgs&) override {}
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    void Init(IStateManager* manager) override
    {
        m_journal->Calls.push_back("StateInit");
        m_manager = manager;
    }
    void StateChanged(long, long, long) override {}

    Journal* m_journal;
    QString m_key;
    IStateManager* m_manager = nullptr;
};

// Its own Init overloads would hide the base's Init(IStateManager*) from name lookup, so that one
// is brought back with a using declaration. The other using takes over the constructor with the
// journal.
class Everything : public StateAndSink,
                   public IMRUConsumer,
                   public IConfigurationConsumer,
                   public IResourceConsumer,
                   public IErrorHandlerConsumer {
public:
    using StateAndSink::Init;
    using StateAndSink::StateAndSink;
    void Init(IMRUList*) override { m_journal->Calls.push_back("MRUInit"); }
    void Update() override {}
    void Init(IConfiguration*) override
    {
        // Noted before the throw, so the refused call still appears in the journal.
        m_journal->Calls.push_back("ConfigurationInit");
        if (m_failOnConfiguration)
            throw MrvnError(1, "Everything", "configuration refused");
    }
    void SetResources(IResources*) override { m_journal->Calls.push_back("SetResources"); }
    void Init(IErrorHandlerSetup*& handler) override
    {
        m_journal->Calls.push_back("ErrorHandlerInit");
        // The handler is kept before the reference is cleared, so a test can check both what came
        // in and that the null going out has no effect.
        m_handler = handler;
        handler = nullptr; // a consumer may hand back another handler
    }

    bool m_failOnConfiguration = false;
    IErrorHandlerSetup* m_handler = nullptr;
};

class FakeHandler : public IErrorHandlerSetup {
public:
    QString ErrorListPath() const override { return {}; }
    void SetErrorListPath(const QString&) override {}
    QString MessageTitle() const override { return {}; }
    void SetMessageTitle(const QString&) override {}
    QString LogPath() const override { return {}; }
    void SetLogPath(const QString&) override {}
};

// The pipeline is declared last and so destroyed first, before the hub, handler and journal that
// its services refer to.
struct PipelineFixture : ::testing::Test {
    shell::Hub hub;
    FakeHandler handler;
    Journal journal;
    std::vector<QString> logLines;
    shell::PipelineModule pipeline;

    void SetUp() override
    {
        auto& services = pipeline.Services();
        services.Hub = &hub;
        // Only a recognisable value to compare with; no object lies behind it, so nothing in these
        // tests may call through it.
        services.StateManager = reinterpret_cast<IStateManager*>(0x1234);
        services.ErrorHandler = &handler;
        services.Log = [this](const QString& source, const QString& message) {
            EXPECT_EQ(source, "Pipeline");
            logLines.push_back(message);
            journal.Calls.push_back("log:" + message);
        };
    }
};

TEST_F(PipelineFixture, SubscribesBeforeGivingTheStateManagerWithOneLogLineEach)
{
    StateAndSink obj(&journal);
    pipeline.Pipeline(&obj);
    EXPECT_EQ(journal.Calls,
              (std::vector<QString>{"log:Subscribe to Hub", "SetHub", "log:Setup IStateConsumer", "StateInit"}));
    // The first key of a fresh hub; each test has its own hub, so the number does not depend on
    // test order.
    EXPECT_EQ(obj.key(), "subs0");
    EXPECT_EQ(obj.m_manager, reinterpret_cast<IStateManager*>(0x1234));
}

TEST_F(PipelineFixture, WiresEveryInterfaceInTheFixedOrder)
{
    Everything obj(&journal);
    pipeline.Pipeline(&obj);
    EXPECT_EQ(logLines,
              (std::vector<QString>{"Subscribe to Hub", "Setup IMRUConsumer", "Setup IConfigurationConsumer",
                                    "Setup IResourceConsumer", "Setup IStateConsumer", "Setup IErrorHandlerConsumer"}));
    EXPECT_EQ(obj.m_handler, &handler);
    // What the consumer handed back does not replace the shell's handler.
    EXPECT_EQ(pipeline.Services().ErrorHandler, &handler);
}

TEST_F(PipelineFixture, AnErrorStopsTheLaterSteps)
{
    Everything obj(&journal);
    obj.m_failOnConfiguration = true;
    EXPECT_THROW(pipeline.Pipeline(&obj), MrvnError);
    // The line is logged before the step runs, so the last log line names the step that failed.
    EXPECT_EQ(logLines.back(), "Setup IConfigurationConsumer");
    EXPECT_EQ(std::count(journal.Calls.begin(), journal.Calls.end(), "SetResources"), 0);
    // The subscription came first and is not undone by the later error.
    EXPECT_EQ(hub.SubscriberCount(), 1);
}

TEST_F(PipelineFixture, AnObjectWithNoInterfaceIsLeftAloneAndNothingIsLogged)
{
    QObject plain;
    pipeline.Pipeline(&plain);
    EXPECT_TRUE(logLines.empty());
    EXPECT_EQ(hub.SubscriberCount(), 0);
}

} // namespace
