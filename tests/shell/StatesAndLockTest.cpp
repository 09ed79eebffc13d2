#include "interfaces/CommandIds.h"
#include "ShellTestSupport.h"
#include "interfaces/HubEvents.h"

#include "interfaces/IHub.h"
#include "interfaces/IStateManager.h"
#include "shell/MainModule.h"
#include "shell/ShellContext.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QCoreApplication>
#include <functional>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>

using namespace shelltest;

class StatesAndLock : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_EQ(Start(), 0);
    }
};

TEST_F(StatesAndLock, DefaultThenFileOpenThenTheDocumentsOwnStates)
{
    // No run window: "Default" only.
    Form()->ApplyStates();
    EXPECT_TRUE(Control(57601)->Enabled());
    EXPECT_FALSE(Control(57603)->Enabled());
    EXPECT_FALSE(Control(50004)->Enabled()); // the Run menu

    // A recorded run window: "FileOpen", then the control's "ModelNotReady".
    shell::BaseChild* run = OpenRun(QStringLiteral("States.gep"));
    ASSERT_NE(run, nullptr);
    TestBaseControl::Instances.back()->States = {QStringLiteral("ModelNotReady"), QStringLiteral("NoTestingSet")};
    Form()->ApplyStates();
    EXPECT_TRUE(Control(57603)->Enabled());
    EXPECT_TRUE(Control(50004)->Enabled());
    EXPECT_FALSE(Control(1066)->Enabled());
    EXPECT_FALSE(Control(1031)->Enabled());
    TestBaseControl::Instances.back()->States = {QStringLiteral("ModelReady")};
    Form()->ApplyStates();
    EXPECT_TRUE(Control(1066)->Enabled());

    // A run window without a document record gets its own states but not
    // "FileOpen".
    auto args = Hub()->CreateArgs(hubevent::kCreateDocumentWindow, QStringLiteral("Loose"),
                                  QStringLiteral("MRVN5Control.Base"));
    Hub()->SendEvent(&m_sender, *args);
    Send(hubevent::kChildReady, QStringLiteral("OnChildReady"));
    ASSERT_NE(Form()->ActiveChild(), run);
    TestBaseControl::Instances.back()->States = {QStringLiteral("ModelReady")};
    Form()->ApplyStates();
    EXPECT_FALSE(Control(57603)->Enabled());
    EXPECT_TRUE(Control(1066)->Enabled());
}

TEST_F(StatesAndLock, TheLockIsASwitchThatReachesEveryForm)
{
    shell::BaseChild* run = OpenRun(QStringLiteral("Lock.gep"));
    ASSERT_NE(run, nullptr);
    QWidget* control = qobject_cast<QWidget*>(run->DataSource());
    ASSERT_NE(control, nullptr);
    const int lockEvents = Pane()->Count(-1005);

    Form()->SetLocked(true);
    EXPECT_TRUE(Form()->IsLocked());
    EXPECT_FALSE(Control(50001)->Enabled());
    EXPECT_FALSE(Form()->MainBar()->Item(2)->Control(1)->Enabled());
    EXPECT_TRUE(run->Locked());
    EXPECT_FALSE(control->isEnabled());
    ASSERT_EQ(Pane()->Count(-1005), lockEvents + 1);
    EXPECT_TRUE(Pane()->Received.back().Value.toBool());

    // Locked a second time: nothing changes, and the lock is not counted.
    Form()->SetLocked(true);
    EXPECT_TRUE(Form()->IsLocked());
    EXPECT_FALSE(Control(50001)->Enabled());
    EXPECT_EQ(Pane()->Count(-1005), lockEvents + 1);

    // One False after two Trues unlocks everything.
    Form()->SetLocked(false);
    EXPECT_FALSE(Form()->IsLocked());
    EXPECT_TRUE(Control(50001)->Enabled());
    EXPECT_TRUE(Form()->MainBar()->Item(2)->Control(1)->Enabled());
    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(run->Locked());
    ASSERT_EQ(Pane()->Count(-1005), lockEvents + 2);
    EXPECT_EQ(Pane()->Received.back().Id, -1005);
    EXPECT_EQ(Pane()->Received.back().ValueType, QStringLiteral("Boolean"));
    EXPECT_FALSE(Pane()->Received.back().Value.toBool());
    // Unlocking does not switch on commands that are off by their state.
    EXPECT_FALSE(Control(57634)->Enabled());

    Form()->SetLocked(false); // an extra unlock changes nothing
    EXPECT_FALSE(Form()->IsLocked());
    EXPECT_EQ(Pane()->Count(-1005), lockEvents + 2);
}

namespace {

// Caption and enabled flag of every control of every bar, popups included.
std::vector<std::pair<QString, bool>> CommandSnapshot(controls::CommandBars* bars)
{
    std::vector<std::pair<QString, bool>> seen;
    std::function<void(controls::CommandBar*, const QString&)> walk = [&](controls::CommandBar* bar,
                                                                          const QString& path) {
        if (!bar)
            return;
        for (auto* control : bar->Controls()) {
            const QString name = path + QLatin1Char('/') + QString::number(control->Id());
            seen.emplace_back(name, control->Enabled());
            walk(control->PopupBar(), name);
        }
    };
    for (int i = 1; i <= bars->Count(); ++i)
        walk(bars->Item(i), QString::number(i));
    return seen;
}

} // namespace

TEST_F(StatesAndLock, LockAndUnlockLeaveEveryCommandAsItWas)
{
    // Without a run window, with one, and after it closed again: a lock for a
    // view switch and its unlock change no command, menu entry or button.
    const auto roundTrip = [&](const char* when) {
        Form()->ApplyStates();
        const auto before = CommandSnapshot(Form()->MainBar());
        Send(-1006, QStringLiteral("LockAll"));
        EXPECT_FALSE(Control(57600)->Enabled()) << when;
        Send(-1007, QStringLiteral("Unlock"));
        EXPECT_EQ(CommandSnapshot(Form()->MainBar()), before) << when;
        EXPECT_TRUE(Control(57600)->Enabled()) << when;
        EXPECT_TRUE(Control(57601)->Enabled()) << when;
    };
    roundTrip("no run");
    ASSERT_NE(OpenRun(QStringLiteral("Switch.gep")), nullptr);
    roundTrip("a run open");
    Execute(cmd::kCloseAll);
    ASSERT_EQ(Form()->Documents().Count(), 0);
    roundTrip("after close all");
}

TEST_F(StatesAndLock, DataAndModelCommandsFollowTheRunAndItsModel)
{
    // The data set operations and record deletion work on any open run;
    // deleting the validation set needs one.
    const long dataSets[] = {1152, 1153, 1154, 1155, 1156, 1157, 1160};
    // Seed model, neutral genes and deployment to a workbook (the File menu's
    // Deploy to Excel and its two entries) need the current model.
    const long modelEdits[] = {1022, 1208, 1087, 1207, 50012, 1143, 1144};
    shell::BaseChild* run = OpenRun(QStringLiteral("Data.gep"));
    ASSERT_NE(run, nullptr);
    struct Case {
        QStringList States;
        bool ModelReady;
    };
    const Case cases[] = {
        {{}, false},
        {{QStringLiteral("ModelNotReady"), QStringLiteral("NoTestingSet")}, false},
        {{QStringLiteral("ModelReady"), QStringLiteral("AddedTestingSet"), QStringLiteral("CanCopy")}, true},
        {{QStringLiteral("ModelNotReady")}, false},
    };
    for (const Case& c : cases) {
        const std::string states = c.States.join(' ').toStdString();
        TestBaseControl::Instances.back()->States = c.States;
        Form()->ApplyStates();
        Send(-1006, QStringLiteral("LockAll"));
        Send(-1007, QStringLiteral("Unlock"));
        for (long id : dataSets) {
            ASSERT_NE(Control(id), nullptr) << id;
            EXPECT_TRUE(Control(id)->Enabled()) << id << " with " << states;
        }
        ASSERT_NE(Control(cmd::kDeleteValidationSet), nullptr);
        EXPECT_EQ(Control(cmd::kDeleteValidationSet)->Enabled(), !c.States.contains(QStringLiteral("NoTestingSet")))
            << states;
        for (long id : modelEdits) {
            ASSERT_NE(Control(id), nullptr) << id;
            EXPECT_EQ(Control(id)->Enabled(), c.ModelReady) << id << " with " << states;
        }
        EXPECT_TRUE(Control(1021)->Enabled());
        EXPECT_TRUE(Control(50006)->Enabled());
    }
    // No run: all off again.
    Execute(cmd::kCloseAll);
    ASSERT_EQ(Form()->Documents().Count(), 0);
    Form()->ApplyStates();
    for (long id : dataSets)
        EXPECT_FALSE(Control(id)->Enabled()) << id;
    EXPECT_FALSE(Control(cmd::kDeleteValidationSet)->Enabled());
    for (long id : modelEdits)
        EXPECT_FALSE(Control(id)->Enabled()) << id;
}

TEST_F(StatesAndLock, LockedRunWindowRefusesToClose)
{
    shell::BaseChild* run = OpenRun(QStringLiteral("Busy.gep"));
    QPointer<shell::BaseChild> guard(run);
    Send(hubevent::kLockAll, QStringLiteral("LockAll"));
    EXPECT_TRUE(run->Locked());
    EXPECT_FALSE(run->Unload());
    EXPECT_TRUE(run->isVisible());
    EXPECT_FALSE(run->IsUnloading());
    Send(hubevent::kUnlock, QStringLiteral("Unlock"));
    EXPECT_TRUE(run->Unload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(StatesAndLock, UserCloseAsksTheCloseLogicProgramCloseDoesNot)
{
    shell::BaseChild* run = OpenRun(QStringLiteral("User.gep"));
    Pane()->CloseReply = QStringLiteral("CANCELLED");
    auto* sub = qobject_cast<QMdiSubWindow*>(run->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->close()); // the user's close box: the pane said no
    EXPECT_EQ(Pane()->Count(57602, QStringLiteral("MainBar_CloseChild")), 1);
    EXPECT_EQ(Form()->Documents().Count(), 1);
    Pane()->CloseReply = QStringLiteral("DOCUMENT_CLOSED");
    EXPECT_TRUE(sub->close());
    EXPECT_EQ(Form()->Documents().Count(), 0);
    EXPECT_TRUE(TestBaseControl::Instances.empty() || TestBaseControl::Instances.back()->Disposed);

    shell::BaseChild* other = OpenRun(QStringLiteral("Program.gep"));
    const int closes = Pane()->Count(57602);
    EXPECT_TRUE(other->Unload());
    EXPECT_EQ(Pane()->Count(57602), closes);
}

TEST_F(StatesAndLock, BusyRunRefusesCloseWithMessage)
{
    OpenRun(QStringLiteral("Running.gep"));
    Pane()->AnyBusy = true;
    m_messages.clear();
    EXPECT_FALSE(Form()->CloseAllChildren());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].Flags, 64);
    EXPECT_EQ(Form()->Documents().Count(), 1);
    EXPECT_EQ(Pane()->Count(-1013), 0);
    EXPECT_EQ(Hub()->RegisteredWindows(), 0);
}

TEST_F(StatesAndLock, ARunningEvolutionKeepsStopWithinReachAndOnlyStop)
{
    shell::BaseChild* run = OpenRun(QStringLiteral("Evolving.gep"));
    ASSERT_NE(run, nullptr);
    TestBaseControl& document = *TestBaseControl::Instances.back();
    document.States = {QStringLiteral("ModelReady")};
    Form()->ApplyStates();
    const auto idle = CommandSnapshot(Form()->MainBar());
    EXPECT_FALSE(Control(1076)->Enabled()) << "Stop is off while nothing runs";
    controls::CommandBar* runBar = Form()->MainBar()->Item(3);
    ASSERT_NE(runBar, nullptr);
    ASSERT_NE(runBar->Find(1076, false), nullptr);

    // A run starts: the document says it is running, then locks the shell.
    document.States = {QStringLiteral("ModelReady"), QStringLiteral("Running")};
    Send(hubevent::kLockAll, QStringLiteral("LockAll"));
    EXPECT_EQ(m_module->Context().StateManager->CommandState(1076), 1);
    for (long id : {1065L, 1066L, 1067L, 1186L})
        EXPECT_EQ(m_module->Context().StateManager->CommandState(id), 0) << id;
    // Run > Stop and the toolbar's Stop are on, and so is the Run menu that
    // leads to Stop; its other entries, the other menus and the other
    // toolbar's buttons are off.
    EXPECT_TRUE(Control(50004)->Enabled());
    EXPECT_TRUE(Control(1076)->Enabled());
    EXPECT_TRUE(runBar->Find(1076, false)->Enabled());
    for (long id : {1050L, 1065L, 1066L, 1067L, 1186L, 1110L, 50041L, 50044L, 1183L})
        EXPECT_FALSE(Control(id)->Enabled()) << id;
    for (long id : {1065L, 1066L})
        EXPECT_FALSE(runBar->Find(id, false)->Enabled()) << id;
    for (long id : {50001L, 50002L, 50003L, 50005L, 50006L})
        EXPECT_FALSE(Control(id)->Enabled()) << id;
    EXPECT_FALSE(Form()->MainBar()->Item(2)->Control(1)->Enabled());

    // The run ends: every command is as it was before the run.
    document.States = {QStringLiteral("ModelReady")};
    Send(hubevent::kUnlock, QStringLiteral("Unlock"));
    EXPECT_EQ(CommandSnapshot(Form()->MainBar()), idle);
    EXPECT_EQ(m_module->Context().StateManager->CommandState(1076), 0);
    EXPECT_EQ(m_module->Context().StateManager->CommandState(1065), 1);
    EXPECT_EQ(m_module->Context().StateManager->CommandState(1066), 1);

    // A lock that is not a run's (a view switch) leaves Stop off.
    Send(hubevent::kLockAll, QStringLiteral("LockAll"));
    EXPECT_FALSE(Control(1076)->Enabled());
    EXPECT_FALSE(Control(50004)->Enabled());
    Send(hubevent::kUnlock, QStringLiteral("Unlock"));
    EXPECT_EQ(CommandSnapshot(Form()->MainBar()), idle);
}

namespace {

// Every popup of the menu bar opened, as a click on its title or its key
// opens it, and the menu bar entered with the mouse.
void OpenEveryMenu(shell::MainForm& form)
{
    std::function<void(controls::CommandBar*)> open = [&](controls::CommandBar* bar) {
        if (!bar)
            return;
        for (auto* control : bar->Controls())
            if (controls::CommandBar* popup = control->PopupBar()) {
                if (popup->Menu())
                    emit popup->Menu()->aboutToShow();
                open(popup);
            }
    };
    emit form.MainBar()->Update();
    open(form.MainBar()->ActiveMenuBar());
}

// The ids of every control of every bar, popups included.
std::vector<long> EveryCommand(controls::CommandBars* bars)
{
    std::vector<long> ids;
    std::function<void(controls::CommandBar*)> walk = [&](controls::CommandBar* bar) {
        if (!bar)
            return;
        for (auto* control : bar->Controls()) {
            ids.push_back(control->Id());
            walk(control->PopupBar());
        }
    };
    for (int i = 1; i <= bars->Count(); ++i)
        walk(bars->Item(i));
    return ids;
}

} // namespace

// While a run evolves the shell offers Stop and nothing else, whatever opens
// a menu, applies the states or ends a step inside the run; a command picked
// all the same (a key) runs nothing.
TEST_F(StatesAndLock, TheRunsLockHoldsThroughMenusStatesAndStepsInsideTheRun)
{
    shell::BaseChild* run = OpenRun(QStringLiteral("Inside.gep"));
    ASSERT_NE(run, nullptr);
    TestBaseControl& document = *TestBaseControl::Instances.back();
    document.States = {QStringLiteral("ModelReady")};
    Form()->ApplyStates();
    const auto idle = CommandSnapshot(Form()->MainBar());

    QObject evolution, step;
    document.States = {QStringLiteral("ModelReady"), QStringLiteral("Running")};
    Send(hubevent::kLockAll, QStringLiteral("LockAll"), QString(), QVariant(), &evolution);
    // The run's lock as each road leaves it: only the Run menu and its Stop.
    const std::vector<long> kept = {cmd::kStop, 50004};
    const auto expectOnlyStop = [&](const char* after) {
        for (long id : EveryCommand(Form()->MainBar())) {
            const bool stop = std::find(kept.begin(), kept.end(), id) != kept.end();
            for (int i = 1; i <= Form()->MainBar()->Count(); ++i)
                if (auto* control = Form()->MainBar()->Item(i)->Find(id, true)) {
                    EXPECT_EQ(control->Enabled(), stop) << id << " on bar " << i << " after " << after;
                }
        }
        EXPECT_TRUE(run->Locked()) << after;
    };
    expectOnlyStop("the lock");
    OpenEveryMenu(*Form());
    expectOnlyStop("opening the menus");
    Form()->ApplyStates();
    Send(hubevent::kApplyState, QStringLiteral("ApplyState"), QStringLiteral("String"), QStringLiteral("FileOpen"));
    Send(hubevent::kProcessAction, QStringLiteral("ProcessAction"), QStringLiteral("String"),
         QStringLiteral("ContainsTestingSet"));
    expectOnlyStop("states applied");
    // A test of the models or a view switch inside the run locks and
    // unlocks on its own: the run's lock stays.
    for (int pair = 0; pair < 2; ++pair) {
        Send(hubevent::kLockAll, QStringLiteral("LockAll"), QString(), QVariant(), &step);
        Send(hubevent::kUnlock, QStringLiteral("Unlock"), QString(), QVariant(), &step);
        expectOnlyStop("a step inside the run");
        OpenEveryMenu(*Form());
        expectOnlyStop("a step inside the run and the menus");
    }
    // Commands picked whatever their look: nothing but Stop is carried out.
    const int saves = Pane()->Count(cmd::kSave);
    const int histories = Pane()->Count(cmd::kShowHistory);
    const int deletions = Pane()->Count(cmd::kDeleteValidationSet);
    const int stops = Pane()->Count(cmd::kStop);
    for (long id : {long(cmd::kSave), long(cmd::kShowHistory), long(cmd::kDeleteValidationSet), long(cmd::kStop)})
        Execute(id);
    EXPECT_EQ(Pane()->Count(cmd::kSave), saves);
    EXPECT_EQ(Pane()->Count(cmd::kShowHistory), histories);
    EXPECT_EQ(Pane()->Count(cmd::kDeleteValidationSet), deletions);
    EXPECT_EQ(Pane()->Count(cmd::kStop), stops + 1);

    // The run ends: everything as before it.
    document.States = {QStringLiteral("ModelReady")};
    Send(hubevent::kUnlock, QStringLiteral("Unlock"), QString(), QVariant(), &evolution);
    EXPECT_FALSE(run->Locked());
    EXPECT_EQ(CommandSnapshot(Form()->MainBar()), idle);
    Execute(cmd::kSave);
    EXPECT_EQ(Pane()->Count(cmd::kSave), saves + 1);
}
