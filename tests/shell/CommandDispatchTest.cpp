/*
 * Drives the main window through its menu commands and checks what the shell sends to the pane, a
 * fake that keeps the records it receives. A test queues dialog answers in m_dialogs, sets the
 * replies of the pane, runs a command with Execute and then reads the recorded ids, the messages,
 * the document list and the stored settings. SetUp starts the shell before the test body. Within
 * one test the counts and the queued answers carry over from step to step, so the order of the
 * steps matters.
 */
#include "ShellTestSupport.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IHub.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/StatusBar.h"
#include "shell/BaseChild.h"
#include "shell/Document.h"
#include "shell/DocumentType.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QDialog>

using namespace shelltest;

namespace {

// Searches from the newest record back, so after repeated commands the caller gets the latest one
// with this id. The result is null when the id was never received, and it points into the pane's
// own list, so read it before running further commands.
const FakePane::Seen* Last(const FakePane* pane, long id)
{
    for (auto it = pane->Received.rbegin(); it != pane->Received.rend(); ++it)
        if (it->Id == id)
            return &*it;
    return nullptr;
}

} // namespace

class CommandDispatch : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // shell that did not start.
        ASSERT_EQ(Start(), 0);
    }
};

TEST_F(CommandDispatch, ForwardedCommandsReachThePaneAsTheTableSays)
{
    OpenRun(QStringLiteral("A.gep"));
    struct Case {
        long id;
        const char* name; // EventName the pane must see
        const char* valueType;
    };
    // The caption is expected raw, with its ampersand and trailing dots, so changing a menu text
    // of an unconfigured id also changes the name the pane sees.
    const Case cases[] = {
        {1047, "ShowHelp", ""},
        {57603, "MainBar_Execute", ""},
        {1065, "&Start", ""}, // an unconfigured id goes on with its caption
        {1152, "&Partition Data Sets...", ""},
        {1021, "Run &Identification...", ""},
    };
    for (const Case& c : cases) {
        // The check is on the difference, so records with the same id from earlier steps do not
        // matter.
        const int before = Pane()->Count(c.id);
        Execute(c.id);
        // This has to be an ASSERT: without a record, Last may return null and the lines below
        // would dereference it.
        ASSERT_EQ(Pane()->Count(c.id), before + 1) << c.id;
        const FakePane::Seen* seen = Last(Pane(), c.id);
        EXPECT_EQ(seen->Name, QString::fromLatin1(c.name)) << c.id;
        EXPECT_EQ(seen->ValueType, QString::fromLatin1(c.valueType)) << c.id;
    }
}

TEST_F(CommandDispatch, BusyWindowIgnoresCommands)
{
    Form()->SetBusy(true);
    Execute(cmd::kHelpTopics);
    EXPECT_EQ(Pane()->Count(1047), 0);
    Form()->SetBusy(false);
    Form()->SetBusy(false); // floored at 0: one raise, two lowers
    // Without the floor the count would stand at -1 here, and the next SetBusy(true) would only
    // bring it back to 0.
    EXPECT_FALSE(Form()->IsBusy());
    Execute(cmd::kHelpTopics);
    // One and not two: the command given while the window was busy was dropped, not kept for
    // later.
    EXPECT_EQ(Pane()->Count(1047), 1);
}

TEST_F(CommandDispatch, AboutIsCreatedByNameAndShownModal)
{
    // Shown is static and outlives a single test, so it is set to zero before the command.
    TestAbout::Shown = 0;
    Execute(cmd::kAbout);
    EXPECT_EQ(TestAbout::Shown, 1);
    EXPECT_EQ(TestAbout::Owner, Form());
}

TEST_F(CommandDispatch, OpenCommandUsesDialogAndRefusesOpenFile)
{
    shell::BaseChild* child = OpenRun(QStringLiteral("Open.gep"));
    ASSERT_NE(child, nullptr);
    // OpenRun itself goes through the open dialog, so one question is already counted here.
    EXPECT_EQ(m_dialogs->OpenAsked, 1);
    EXPECT_EQ(Form()->Documents().Count(), 1);
    // Choosing the same file again: the prompt, no second window.
    m_dialogs->Opens.push_back(m_dir.filePath(QStringLiteral("Open.gep")));
    Execute(cmd::kOpen);
    EXPECT_EQ(Form()->Documents().Count(), 1);
    // Still the one record from OpenRun: the path is refused before 57601 would go to the pane.
    EXPECT_EQ(Pane()->Count(57601), 1);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back().Text, QStringLiteral("This run is already open."));
    // A cancelled dialog changes nothing.
    Execute(cmd::kOpen);
    // The queue in Opens is empty by now, which the dialog answers as a cancel.
    EXPECT_EQ(Pane()->Count(57601), 1);
}

TEST_F(CommandDispatch, NewRunThroughCreatorAndCancel)
{
    // Cancelled wizard: -16 and no forwarded 57600.
    TestCreator::NextAnswer = false;
    Execute(cmd::kNewRun);
    EXPECT_EQ(TestCreator::Runs, 1);
    EXPECT_EQ(Pane()->Count(-16, QStringLiteral("FileNewCancelled")), 1);
    EXPECT_EQ(Pane()->Count(57600), 0);

    // Completed wizard: the new file is saved as the chosen name and opened.
    const QString made = MakeRunFile(QStringLiteral("wizard.tmp"), "NEWRUN");
    const QString chosen = m_dir.filePath(QStringLiteral("Fresh.gep"));
    TestCreator::NextAnswer = true;
    // NextPath is the temporary file the wizard hands over, and NextName is the name it suggests
    // for the run.
    TestCreator::NextPath = made;
    TestCreator::NextName = QStringLiteral("Fresh");
    m_dialogs->Saves.push_back(chosen);
    Execute(cmd::kNewRun);
    // The proposal is built from the wizard's name and the run extension: "Fresh" gives Fresh.gep,
    // and nothing of wizard.tmp shows in it.
    EXPECT_EQ(m_dialogs->SaveProposals.back(), QStringLiteral("Fresh.gep"));
    // The wizard's temporary file must not remain beside the saved run.
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_NE(Pane()->RunAt(chosen), nullptr);
    EXPECT_EQ(Form()->Documents().Count(), 1);
    // The setting holds the whole path of the file, although its section is called Folders.
    EXPECT_EQ(Setting(QStringLiteral("Folders"), QStringLiteral("LASTPATH")), chosen);

    // A wizard whose save-as is cancelled leaves no file behind.
    const QString second = MakeRunFile(QStringLiteral("wizard2.tmp"), "NEWRUN");
    TestCreator::NextPath = second;
    // NextAnswer is still true, so the wizard completes again; Saves is empty, so it is the save
    // question that is cancelled.
    Execute(cmd::kNewRun);
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(Form()->Documents().Count(), 1);
    // Registrations must be balanced on the cancelled paths as well as on the completed one. A
    // count left above 0 makes the main window refuse close().
    EXPECT_EQ(Hub()->RegisteredWindows(), 0);
}

TEST_F(CommandDispatch, RunLimitRefusesAndNamesTheLimit)
{
    // R0.gep to R9.gep fill the limit, which makes R10.gep below the eleventh run.
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(OpenRun(QStringLiteral("R%1.gep").arg(i)), nullptr) << i;
    const int opens = Pane()->Count(57601);
    // Cleared so that the size check below counts just the messages of the refused command.
    m_messages.clear();
    m_dialogs->Opens.push_back(MakeRunFile(QStringLiteral("R10.gep")));
    Execute(cmd::kOpen);
    EXPECT_EQ(Pane()->Count(57601), opens);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].Text.startsWith(
        QStringLiteral("The maximum number of runs Morvane can open per session is 10.\r\n\r\n")));
    // Ten questions come from the ten OpenRun calls and none from the refused command. The limit
    // is tested before the dialog opens, so the path queued for R10.gep is never asked for.
    EXPECT_EQ(m_dialogs->OpenAsked, 10);
}

TEST_F(CommandDispatch, CloseCommandClosesActiveRunWhenTypeAllows)
{
    shell::BaseChild* child = OpenRun(QStringLiteral("Close.gep"));
    ASSERT_NE(child, nullptr);
    // A QPointer turns null when its object is destroyed, which lets the test tell a deleted
    // window from one that is merely closed.
    QPointer<shell::BaseChild> guard(child);
    // The type decides whether the command applies. While closing is off, the pane must not even
    // hear of the request.
    child->DocType()->SetCanClose(false);
    Execute(cmd::kClose);
    EXPECT_EQ(Pane()->Count(57602), 0);
    child->DocType()->SetCanClose(true);
    Execute(cmd::kClose);
    const FakePane::Seen* seen = Last(Pane(), 57602);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->Name, QStringLiteral("MainBar_CloseChild"));
    EXPECT_EQ(seen->ValueType, QStringLiteral("HWND"));
    // The child can still be read here because its deletion is deferred; after the posted deletes
    // are sent below, the pointer is dangling.
    EXPECT_EQ(seen->Value.toString(), QString::number(child->hWnd()));
    EXPECT_EQ(Form()->Documents().Count(), 0);
    QApplication::processEvents();
    // processEvents alone does not deliver deferred deletes at this level, so they are sent
    // explicitly. Without this line the guard would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(CommandDispatch, CloseCancelledByPaneKeepsWindow)
{
    shell::BaseChild* child = OpenRun(QStringLiteral("Keep.gep"));
    // The pane can stop a close through its reply. The shell must then leave the document record
    // in place and the window not marked as unloading.
    Pane()->CloseReply = QStringLiteral("CANCELLED");
    Execute(cmd::kClose);
    EXPECT_EQ(Form()->Documents().Count(), 1);
    EXPECT_FALSE(child->IsUnloading());
}

TEST_F(CommandDispatch, SaveAsRefusesOpenPathsThenSends)
{
    shell::BaseChild* a = OpenRun(QStringLiteral("SaveA.gep"));
    ASSERT_NE(a, nullptr);
    const QString own = m_dir.filePath(QStringLiteral("SaveA.gep"));
    const QString target = m_dir.filePath(QStringLiteral("Renamed.gep"));
    // The first answer is the path of the open run and is refused, so the question is put again;
    // the second is free and ends the loop. That makes two questions for one command.
    m_dialogs->Saves = {own, target};
    Execute(cmd::kSaveAs);
    EXPECT_EQ(m_dialogs->SaveAsked, 2);
    // The refused path is the run's own file: the message must not speak of
    // another window.
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back().Text, QStringLiteral("This file is open in Morvane. Choose another name."));
    const FakePane::Seen* seen = Last(Pane(), 57604);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->ValueType, QStringLiteral("NEWPATH"));
    EXPECT_EQ(seen->Value.toString(), target);
    // The record is found by the window handle written as a decimal number, a key that stays the
    // same when the path changes.
    auto document = Form()->Documents().Item(QString::number(a->hWnd()));
    EXPECT_EQ(document->Path(), target);
    EXPECT_EQ(document->Name(), QStringLiteral("Renamed.gep"));
}

// The window takes the new path of Save As only when the library says the
// run was saved there; a save that failed or was stopped leaves it, its name
// and the recent list on the old file, so that the old file stays the
// window's (opening it again is refused) and the new one is free.
TEST_F(CommandDispatch, SaveAsKeepsTheOldPathUnlessTheRunWasSaved)
{
    struct Case {
        const char* Name;
        QString Reply;
        bool Moves;
    };
    const Case cases[] = {
        {"saved", QLatin1String(hubreply::kDocumentSaved), true},
        {"not saved", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first three letters keep the names distinct and free of spaces: "saved" gives
        // Kept-sav.gep and "not saved" gives Kept-not.gep. The window of the first case is still
        // open during the second, so the two must not share a path.
        const QString file = QStringLiteral("Kept-%1.gep").arg(QLatin1String(c.Name).left(3));
        shell::BaseChild* window = OpenRun(file);
        ASSERT_NE(window, nullptr);
        auto document = Form()->Documents().Item(QString::number(window->hWnd()));
        // Path and name are copied before the command, because document is the live record that a
        // successful save changes.
        const QString own = document->Path();
        const QString name = document->Name();
        const QString target = m_dir.filePath(QStringLiteral("Moved-%1.gep").arg(QLatin1String(c.Name).left(3)));
        Pane()->SaveAsReply = c.Reply;
        m_dialogs->Saves = {target};
        Execute(cmd::kSaveAs);
        ASSERT_NE(Last(Pane(), 57604), nullptr);
        EXPECT_EQ(document->Path(), c.Moves ? target : own);
        EXPECT_EQ(document->Name(), c.Moves ? QStringLiteral("Moved-%1.gep").arg(QLatin1String(c.Name).left(3)) : name);
        // The two paths must change places together. If the collection kept the old path after a
        // save, it would refuse a file that no window holds any more.
        EXPECT_EQ(Form()->Documents().ContainsPath(own), !c.Moves);
        EXPECT_EQ(Form()->Documents().ContainsPath(target), c.Moves);
    }
}

TEST_F(CommandDispatch, ConversionAsksPaneFirstAndRefusesAnotherWindowsFile)
{
    OpenRun(QStringLiteral("Other.gep"));
    shell::BaseChild* b = OpenRun(QStringLiteral("Convert.gep"));
    // The conversion commands act on the active run, so the expected answers below hold only while
    // Convert.gep is in front.
    ASSERT_EQ(Form()->ActiveChild(), b);

    Pane()->BeforeConversion = false;
    Execute(cmd::kConvertToLogisticRegression);
    EXPECT_EQ(Pane()->Count(-50003, QStringLiteral("MainBar_BeforeConversion")), 1);
    // The pane is asked before the user is: after its refusal no save dialog opens and 1138 is not
    // sent.
    EXPECT_EQ(m_dialogs->SaveAsked, 0);
    EXPECT_EQ(Pane()->Count(1138), 0);

    // Its own file may be taken (the conversion writes the run in place); the
    // file of another window may not.
    Pane()->BeforeConversion = true;
    // Other.gep belongs to the other window and is refused, so the dialog comes a second time;
    // Convert.gep is the active run's own file and is accepted. Save As is stricter and refuses
    // the own file too.
    m_dialogs->Saves = {m_dir.filePath(QStringLiteral("Other.gep")), m_dir.filePath(QStringLiteral("Convert.gep"))};
    Execute(cmd::kConvertToClassification);
    EXPECT_EQ(m_dialogs->SaveAsked, 2);
    const FakePane::Seen* seen = Last(Pane(), 1140);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->ValueType, QStringLiteral("NEWPATH"));
    EXPECT_EQ(seen->Value.toString(), m_dir.filePath(QStringLiteral("Convert.gep")));
    const FakePane::Seen* asked = Last(Pane(), -50003);
    // The question carries the id of the command as its value, so the pane can tell which
    // conversion is meant. It is the same 1140 under which the conversion is sent afterwards.
    EXPECT_EQ(asked->Value.toLongLong(), 1140);
    EXPECT_EQ(asked->ValueType, QStringLiteral("ProblemCategoryEnum"));
}

TEST_F(CommandDispatch, PrintSendsOneEventPerCopy)
{
    OpenRun(QStringLiteral("Print.gep"));
    Execute(cmd::kPrint); // cancelled dialog
    EXPECT_EQ(Pane()->Count(57607), 0);
    m_dialogs->PrintCopies = 2;
    Execute(cmd::kPrint);
    // The number of copies is not passed on as a value. It becomes that many records, here 2, each
    // adding one entry to Printers.
    EXPECT_EQ(Pane()->Count(57607, QStringLiteral("PrintActiveChild")), 2);
    ASSERT_EQ(Pane()->Printers.size(), 2u);
    EXPECT_NE(Pane()->Printers[0], nullptr);
}

TEST_F(CommandDispatch, SaveAllSendsOneRecordPerRunWindow)
{
    shell::BaseChild* a = OpenRun(QStringLiteral("S1.gep"));
    shell::BaseChild* b = OpenRun(QStringLiteral("S2.gep"));
    Execute(cmd::kSaveAll);
    EXPECT_EQ(Pane()->Count(1097, QStringLiteral("MainBar_SaveAllChildren")), 2);
    // The records follow the order in which the windows were opened, although S2.gep was opened
    // last.
    EXPECT_EQ(Pane()->Saved, (std::vector<long>{a->hWnd(), b->hWnd()}));
    // Busy state and lock must both be released after the last record; a window left busy would
    // ignore the next command.
    EXPECT_FALSE(Form()->IsBusy());
    EXPECT_FALSE(Form()->IsLocked());
}

TEST_F(CommandDispatch, StatusBarCommandTogglesAndRemembers)
{
    controls::StatusBar* bar = Form()->MainBar()->GetStatusBar();
    // The command toggles, so the checks below depend on the bar starting visible and its menu
    // item checked.
    ASSERT_TRUE(bar->Visible());
    ASSERT_TRUE(Control(59393)->Checked());
    Execute(cmd::kStatusBar);
    EXPECT_FALSE(bar->Visible());
    EXPECT_FALSE(Control(59393)->Checked());
    // The choice is stored under the command id as key, with "0" for hidden and "1" for shown.
    EXPECT_EQ(Setting(QStringLiteral("CheckedMenus"), QStringLiteral("59393")), QStringLiteral("0"));
    Execute(cmd::kStatusBar);
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(Setting(QStringLiteral("CheckedMenus"), QStringLiteral("59393")), QStringLiteral("1"));
}

TEST_F(CommandDispatch, HiddenStatusBarStaysHiddenAfterARestart)
{
    Execute(shell::MainForm::kStatusBarCommand);
    ASSERT_FALSE(Form()->MainBar()->GetStatusBar()->Visible());
    // Resetting the module ends this shell and Start makes a new one, so the choice must come from
    // what was stored. The bar is fetched through Form() again each time, because a pointer from
    // before the reset no longer holds.
    m_module.reset();
    ASSERT_EQ(Start(), 0);
    EXPECT_FALSE(Form()->MainBar()->GetStatusBar()->Visible());
    EXPECT_FALSE(Control(shell::MainForm::kStatusBarCommand)->Checked());
    // Shown again, it is shown at the next start as well.
    Execute(shell::MainForm::kStatusBarCommand);
    m_module.reset();
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(Form()->MainBar()->GetStatusBar()->Visible());
    EXPECT_TRUE(Control(shell::MainForm::kStatusBarCommand)->Checked());
}

TEST_F(CommandDispatch, CloseAllAndReopenLastSession)
{
    OpenRun(QStringLiteral("L1.gep"));
    OpenRun(QStringLiteral("L2.gep"));
    Execute(cmd::kCloseAll);
    EXPECT_EQ(Form()->Documents().Count(), 0);
    // The session is stored as the full paths in opening order, joined by a tab.
    EXPECT_EQ(Setting(QStringLiteral("Sessions"), QStringLiteral("Last")),
              m_dir.filePath(QStringLiteral("L1.gep")) + QLatin1Char('\t') + m_dir.filePath(QStringLiteral("L2.gep")));
    // The collection was empty after the close, so a count of 2 means that both stored paths were
    // opened again.
    Execute(cmd::kReopenLastSession);
    EXPECT_EQ(Form()->Documents().Count(), 2);
}

TEST_F(CommandDispatch, RecentFileCommandOpensItsPath)
{
    const QString path = m_dir.filePath(QStringLiteral("Recent.gep"));
    OpenRun(QStringLiteral("Recent.gep"));
    Execute(cmd::kCloseAll);
    ASSERT_EQ(Form()->Documents().Count(), 0);
    controls::CommandBar* file = Form()->MainBar()->ActiveMenuBar()->Control(1)->PopupBar();
    // No menu is really opened here, so the test calls the popup's preparation itself before it
    // reads the recent-file entry.
    Form()->InitCommandsPopup(file);
    controls::CommandBarControl* first = Control(-9000);
    ASSERT_TRUE(first->Visible());
    EXPECT_EQ(first->Parameter(), path);
    Form()->Execute(first);
    EXPECT_EQ(Form()->Documents().Count(), 1);
    // The last placeholder id + 1 is not a recent-file command.
    EXPECT_FALSE(Form()->OpenMruItem(-9000 + 8, first));
    // The accepted ids run from -9000 to -8993, so -9000 + 7 is the last one. The run is already
    // open at this point: true says that the id was taken as a recent-file command, not that a
    // window was added.
    EXPECT_TRUE(Form()->OpenMruItem(-9000 + 7, first));
}

TEST_F(CommandDispatch, ExitAsksRunWindowsAndClearsFlagWhenCancelled)
{
    OpenRun(QStringLiteral("E1.gep"));
    OpenRun(QStringLiteral("E2.gep"));
    // One changed run is enough to bring up the question that the timer below answers.
    Pane()->Runs[0].Dirty = true;
    // Cancel in the close-all question: the program stays, the flag is gone.
    QTimer::singleShot(0, [] {
        // Execute blocks while the modal dialog is up, so the click is queued before it; the zero
        // timer fires in the dialog's own event loop. If no dialog is showing, the cast yields
        // null and nothing is clicked.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->findChild<QPushButton*>(QStringLiteral("btButton4"))->click();
    });
    Execute(cmd::kExit);
    EXPECT_TRUE(Form()->isVisible());
    // If the flag stayed set after the cancel, the close further down would pass for an exit and
    // skip the test for registered windows.
    EXPECT_FALSE(Form()->ExitRequested());
    EXPECT_EQ(Form()->Documents().Count(), 2);
    // A registered modal window now refuses a close by other means.
    Hub()->RegisterWindow();
    EXPECT_FALSE(Form()->close());
    EXPECT_EQ(Form()->Documents().Count(), 2);
    // Exit itself skips that test; with "No" the runs close and so does the window.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->findChild<QPushButton*>(QStringLiteral("btButton1"))->click();
    });
    Execute(cmd::kExit);
    EXPECT_FALSE(Form()->isVisible());
    EXPECT_EQ(Form()->Documents().Count(), 0);
    // Pairs with RegisterWindow above, so that the hub's count is balanced again.
    Hub()->UnRegisterWindow();
}
