/*
 * Tests the child window that hosts a document control: how it creates and lays out the control,
 * passes hub events down and control events up, and behaves when no control could be made. The
 * fixture wires a real hub and pipeline into a shell context and subscribes a recorder. Make
 * builds a window from a document type, and ControlOf reaches the test double inside it. The last
 * test covers window lookups and centring, without the fixture.
 */
#include "ShellTestSupport.h"
#include "interfaces/HubEvents.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IHub.h"
#include "platform/shellbase/EventArgs.h"
#include "shell/BaseChild.h"
#include "shell/DocumentType.h"
#include "shell/Hub.h"
#include "shell/MDIParentHelper.h"
#include "shell/PipelineModule.h"
#include "shell/ShellContext.h"
#include "platform/automation/ClassRegistry.h"

#include <QCloseEvent>
#include <QLabel>

using namespace shelltest;

namespace {

// Stores sender and event id at the same index of two lists, so Senders[0] belongs to Ids[0]. It
// has no use for the hub and ignores SetHub.
class Recorder final : public QObject, public IEventSink {
public:
    void SetHub(IHub*) override {}
    void Handle(QObject* sender, IEventArgs& args) override
    {
        Senders.push_back(sender);
        Ids.push_back(args.EventId());
    }
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    std::vector<QObject*> Senders;
    std::vector<long> Ids;

private:
    QString m_key;
};

class BaseChildTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterDoubles();
        shell::PipelineServices services;
        services.Hub = &m_hub;
        m_pipeline = std::make_unique<shell::PipelineModule>(services);
        m_context.Hub = &m_hub;
        m_context.Pipeline = m_pipeline.get();
        // The recorder joins before a window exists, so it also hears what windows and controls
        // send later.
        m_hub.Subscribe(&m_recorder);
    }
    shell::BaseChild* Make(const QString& typeName, const QString& name = QStringLiteral("Run"),
                           const QString& init = QString())
    {
        auto type = std::make_shared<shell::DocumentType>();
        type->Init(name, typeName, 0, QStringLiteral("NEW"), init, QStringLiteral("gep"));
        auto* child = new shell::BaseChild(m_context);
        // The window is owned by m_windows. If Qt deleted it on close, the unique_ptr would delete
        // it a second time.
        child->setAttribute(Qt::WA_DeleteOnClose, false);
        m_windows.emplace_back(child);
        child->Init(0, type, nullptr);
        return child;
    }
    // Null when the window has no control or hosts something other than the test double.
    TestBaseControl* ControlOf(shell::BaseChild* child) { return qobject_cast<TestBaseControl*>(child->DataSource()); }

    shell::Hub m_hub;
    std::unique_ptr<shell::PipelineModule> m_pipeline;
    shell::ShellContext m_context;
    Recorder m_recorder;
    // Declared last so the windows are destroyed first, while the hub, pipeline and context they
    // were built with still exist.
    std::vector<std::unique_ptr<shell::BaseChild>> m_windows;
};

} // namespace

TEST_F(BaseChildTest, InitHostsTheControlAsCtl1AndWiresIt)
{
    shell::BaseChild* child = Make(QStringLiteral("MRVN5Control.Base"), QStringLiteral("Iris"));
    TestBaseControl* control = ControlOf(child);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), QStringLiteral("ctl1"));
    EXPECT_EQ(control->parent(), child);
    // Make passed an empty init method, so this one call does not come from the document type's
    // init text.
    EXPECT_EQ(control->InitCalls, 1);
    EXPECT_FALSE(control->key().isEmpty()); // subscribed by the pipeline
    EXPECT_EQ(child->Caption(), QStringLiteral("Iris"));
    // The label shows a fixed "Run" for this control class, although the document is named "Iris".
    EXPECT_EQ(child->LoadingLabel()->text(), QStringLiteral("Loading Run..."));
    // The control stays hidden until OnReady, which then shows it over the whole client area of
    // the window.
    EXPECT_FALSE(control->isVisible());
    child->resize(400, 300);
    child->show();
    child->OnReady();
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(control->geometry(), QRect(0, 0, 400, 300));
}

TEST_F(BaseChildTest, OtherControlClassGetsOnlyItsInitMethod)
{
    // The test control also answers to another class name here.
    automation::ClassRegistry::Instance().Register(QStringLiteral("Test.Other"), [](QObject* parent) -> QObject* {
        return new TestBaseControl(qobject_cast<QWidget*>(parent));
    });
    shell::BaseChild* child = Make(QStringLiteral("Test.Other"), QStringLiteral("Other"), QStringLiteral("Init"));
    // The init text names "Init". If this class were also initialised the way the base control is,
    // the count would be 2.
    EXPECT_EQ(ControlOf(child)->InitCalls, 1); // through the init method only
    EXPECT_EQ(child->LoadingLabel()->text(), QStringLiteral("Loading..."));
}

TEST_F(BaseChildTest, ControlThatCannotBeMadeLeavesAnEmptyWindow)
{
    shell::BaseChild* child = Make(QStringLiteral("No.Such.Class"));
    EXPECT_EQ(child->DataSource(), nullptr);
    EXPECT_TRUE(child->CurrentStates().isEmpty());
    EXPECT_FALSE(child->SuspendEvents());
    // Without a control, these calls have nothing to forward to and must simply return. The lock
    // is remembered by the window itself, so Locked still answers true.
    child->OnReady();
    child->Dispose(true);
    child->SetLocked(true);
    EXPECT_TRUE(child->Locked());
}

TEST_F(BaseChildTest, EventsPassToTheControlOnceAndStopWhenUnloading)
{
    shell::BaseChild* child = Make(QStringLiteral("MRVN5Control.Base"));
    TestBaseControl* control = ControlOf(child);
    // The pipeline already subscribed the control during Init, so the hub reaches it directly and
    // then reaches the window. The window must not pass the same event on again, which is why the
    // control lists -1006 once.
    m_hub.Subscribe(child); // the window after its control, as the shell does
    auto args = m_hub.CreateArgs(hubevent::kLockAll, QStringLiteral("LockAll"));
    m_hub.SendEvent(&m_recorder, *args);
    EXPECT_EQ(control->Handled, (std::vector<long>{-1006}));
    EXPECT_TRUE(child->Locked());
    child->Handle(&m_recorder, *args); // the same record again
    EXPECT_EQ(control->Handled.size(), 1u);

    auto unlock = m_hub.CreateArgs(hubevent::kUnlock, QStringLiteral("Unlock"));
    m_hub.SendEvent(&m_recorder, *unlock);
    EXPECT_FALSE(child->Locked());

    EXPECT_TRUE(child->Unload());
    EXPECT_TRUE(child->IsUnloading());
    // After Unload the window has let go of its control, so the remaining checks look at the
    // window and no longer at the control pointer.
    EXPECT_EQ(child->DataSource(), nullptr);
    auto later = m_hub.CreateArgs(cmd::kOpen, QStringLiteral("File_Open"));
    child->Handle(&m_recorder, *later);
    // The sequence is still that of the unlock event, which shows that the later event was ignored
    // and not merely kept from the control.
    EXPECT_EQ(child->LastSequence(), unlock->Sequence());
}

TEST_F(BaseChildTest, ControlEventsWithTwoParametersGoToTheHub)
{
    shell::BaseChild* child = Make(QStringLiteral("MRVN5Control.Base"));
    TestBaseControl* control = ControlOf(child);
    auto args = std::make_shared<shellbase::EventArgs>();
    args->SetEventId(-1014);
    std::shared_ptr<IEventArgs> base = args;
    // The expected pair is the sender followed by the event arguments. The hub then reports the
    // control, not the window, as the sender.
    emit control->RaiseEvent({QVariant::fromValue<QObject*>(control), ObjectToVariant<IEventArgs>(base)});
    ASSERT_EQ(m_recorder.Ids, (std::vector<long>{-1014}));
    EXPECT_EQ(m_recorder.Senders[0], control);
    // Lists of one or three values are dropped, even when the second value holds valid arguments,
    // so the recorder still has a single id.
    emit control->RaiseEvent({QVariant::fromValue<QObject*>(control)});
    emit control->RaiseEvent({QVariant(), ObjectToVariant<IEventArgs>(base), QVariant()});
    EXPECT_EQ(m_recorder.Ids.size(), 1u);
}

TEST_F(BaseChildTest, ActivationTellsTheHub)
{
    shell::BaseChild* child = Make(QStringLiteral("MRVN5Control.Base"));
    child->OnActivated();
    ASSERT_EQ(m_recorder.Ids, (std::vector<long>{-13}));
    // Activation is sent in the window's own name, unlike events raised by the control.
    EXPECT_EQ(m_recorder.Senders[0], child);
}

TEST_F(BaseChildTest, ForwardsStatesSuspensionAndDisposal)
{
    shell::BaseChild* child = Make(QStringLiteral("MRVN5Control.Base"));
    TestBaseControl* control = ControlOf(child);
    control->States = {QStringLiteral("ModelReady"), QStringLiteral("NoTestingSet")};
    EXPECT_EQ(child->CurrentStates(), control->States);
    child->SetSuspendEvents(true);
    EXPECT_TRUE(control->SuspendEvents());
    EXPECT_TRUE(child->SuspendEvents());
    child->Dispose(true);
    EXPECT_TRUE(control->Disposed);
    child->SetLocked(true);
    // Locking the window disables the hosted control, and unlocking enables it again.
    EXPECT_FALSE(control->isEnabled());
    child->SetLocked(false);
    EXPECT_TRUE(control->isEnabled());
}

TEST(MDIParentHelper, LookupsAndCentring)
{
    shell::ShellContext context;
    shell::BaseChild a(context);
    shell::BaseChild b(context);
    shell::BaseChild c(context);
    a.setWindowTitle(QStringLiteral("Same"));
    b.setWindowTitle(QStringLiteral("Same"));
    c.setWindowTitle(QStringLiteral("same"));
    QLabel notAChild;
    // The label comes first to show that widgets which are not child windows are skipped. Two
    // windows share the caption "Same", and the earlier one in the list wins; case counts, so
    // "same" finds c and "SAME" finds nothing.
    const QList<QWidget*> forms = {&notAChild, &a, &b, &c};
    EXPECT_EQ(shell::MDIParentHelper::ChildByCaption(QStringLiteral("Same"), forms), &a);
    EXPECT_EQ(shell::MDIParentHelper::ChildByCaption(QStringLiteral("same"), forms), &c);
    EXPECT_EQ(shell::MDIParentHelper::ChildByCaption(QStringLiteral("SAME"), forms), nullptr);
    EXPECT_EQ(shell::MDIParentHelper::ChildByHandle(b.hWnd(), forms), &b);
    EXPECT_EQ(shell::MDIParentHelper::ChildByHandle(0, forms), nullptr);

    // Owner at left 1000 and width 10000 twips, form 4000 wide: left 3000.
    QWidget owner;
    // At 15 twips to a pixel, integer division gives an owner at 66, 40 sized 666 by 400, and a
    // form of 266 by 200.
    owner.setGeometry(1000 / 15, 600 / 15, 10000 / 15, 6000 / 15);
    QWidget form;
    form.resize(4000 / 15, 3000 / 15);
    shell::MDIParentHelper::CenterOver(&form, &owner);
    // That makes x (666 - 266) / 2 = 200, which is 3000 twips, with the owner's left not added.
    // For y the owner's top counts: 40 + 100 = 140.
    EXPECT_EQ(form.x(), (666 - 266) / 2);
    EXPECT_EQ(form.y(), 40 + (400 - 200) / 2);
}
