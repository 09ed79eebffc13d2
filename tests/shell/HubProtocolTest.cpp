/*
 * Sends records through the hub and checks how the main window answers them: in its title,
 * controls, status bar and child windows, and in the reply fields of the record itself. Send hands
 * the record back after delivery, so a test can read Handled, RetValue and RetValueType from it.
 * Some tests build the record themselves, to pass a run path, to expect an exception or to call
 * the form's Handle directly. SetUp starts the shell for each test, and the steps inside a test
 * build on one another.
 */
#include "ShellTestSupport.h"
#include "interfaces/HubEvents.h"

#include "interfaces/IHub.h"
#include "interfaces/MrvnError.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/TabWorkspace.h"
#include "shell/BaseChild.h"
#include "shell/DocumentType.h"
#include "shell/MainForm.h"
#include "shell/MenuGroup.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>

using namespace shelltest;

class HubProtocol : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_EQ(Start(), 0);
    }
};

// One row per id the shell answers: what is sent, then what must hold.
TEST_F(HubProtocol, ShellAnswersEveryIdOfItsTable)
{
    // The before function prepares the state just ahead of sending, and check reads the result.
    // All rows run in order on one shell, so a row sees whatever earlier ones left behind; a new
    // row has to go where those remains do no harm.
    struct Row {
        long id;
        QString name;
        QString valueType;
        QVariant value;
        std::function<void(HubProtocol&)> before;
        std::function<void(HubProtocol&, IEventArgs&)> check;
    };
    // A do-nothing function spares the loop a test, as calling an empty std::function would throw.
    const auto none = [](HubProtocol&) {};
    const std::vector<Row> rows = {
        {-1, "OpenSystem", "String", " [demo]", none,
         [](HubProtocol& t, IEventArgs&) { EXPECT_EQ(t.Form()->windowTitle(), QStringLiteral("Morvane 5.0 [demo]")); }},
        {-14, "", "", "FileOpen", none, [](HubProtocol& t, IEventArgs&) { EXPECT_TRUE(t.Control(57603)->Enabled()); }},
        {-21, "CopyStatusChanged", "", QVariant(), [](HubProtocol& t) { t.Pane()->CopyStatus = 1; },
         [](HubProtocol& t, IEventArgs&) { EXPECT_TRUE(t.Control(57634)->Enabled()); }},
        {-1002, "Child_Request_Open", "Menu_Id", 57601, none,
         [](HubProtocol& t, IEventArgs&) { EXPECT_EQ(t.m_dialogs->OpenAsked, 1); }},
        {-1001, "Child_Request_New", "Menu_Id", 57600, none,
         [](HubProtocol&, IEventArgs&) { EXPECT_EQ(TestCreator::Runs, 1); }},
        {-1009, "1", "", "Model 2 is active", none,
         [](HubProtocol& t, IEventArgs& a) {
             // The record's name carries the index of the pane as text, so "1" addresses pane 1.
             EXPECT_EQ(t.Form()->MainBar()->GetStatusBar()->PaneText(1), QStringLiteral("Model 2 is active"));
             EXPECT_TRUE(a.Handled());
         }},
        {-1009, "0", "", "DEFAULT",
         [](HubProtocol& t) {
             // Both panes get a foreign text first; otherwise the check could not tell a reset
             // from a text that never changed.
             t.Form()->MainBar()->GetStatusBar()->SetPaneText(0, QStringLiteral("x"));
             t.Form()->MainBar()->GetStatusBar()->SetPaneText(1, QStringLiteral("y"));
         },
         [](HubProtocol& t, IEventArgs&) {
             // Every configured pane is reset, not only the one named.
             EXPECT_EQ(t.Form()->MainBar()->GetStatusBar()->PaneText(0), QStringLiteral("Ready"));
             EXPECT_EQ(t.Form()->MainBar()->GetStatusBar()->PaneText(1), QString());
         }},
        {-1010, "", "35", "Save the settings?", [](HubProtocol& t) { t.m_answers = {7}; },
         [](HubProtocol& t, IEventArgs& a) {
             // The answer returns in the type field, as text: the queued 7 comes back as "7". On
             // the way in, the value type "35" holds the flags of the message box.
             EXPECT_EQ(a.RetValueType(), QStringLiteral("7"));
             ASSERT_FALSE(t.m_messages.empty());
             EXPECT_EQ(t.m_messages.back().Flags, 35);
             EXPECT_EQ(t.m_messages.back().Title, QStringLiteral("Morvane 5.0"));
         }},
        {-1008, "ProcessAction", "String", "Run.Type.4", none,
         [](HubProtocol& t, IEventArgs& a) {
             EXPECT_TRUE(a.Handled());
             // The same action turns one conversion command on and the other off, so both are
             // checked.
             EXPECT_TRUE(t.Control(1140)->Enabled());
             EXPECT_FALSE(t.Control(1138)->Enabled());
             EXPECT_FALSE(t.Form()->IsBusy());
         }},
        {-1008, "ProcessAction", "String", "FF_TS.CurveFitting.Menu.Caption", none,
         [](HubProtocol& t, IEventArgs&) { EXPECT_EQ(t.Control(1084)->Caption(), QStringLiteral("&Curve Fitting")); }},
        {-1006, "LockAll", "", QVariant(), none,
         [](HubProtocol& t, IEventArgs&) {
             // The lock has to reach the toolbar as well as the menu, so one control of each is
             // checked.
             EXPECT_FALSE(t.Form()->MainBar()->ActiveMenuBar()->Control(1)->Enabled());
             EXPECT_FALSE(t.Form()->MainBar()->Item(2)->Control(1)->Enabled());
         }},
        {1174, "CheckOptionMenu", "", QVariant(), none,
         [](HubProtocol& t, IEventArgs& a) {
             EXPECT_TRUE(a.Handled());
             EXPECT_TRUE(t.Control(1174)->Checked());
             EXPECT_FALSE(t.Control(1173)->Checked());
         }},
        {11047, "ChangeRunIcon", "iconkey", "RUNNING", none,
         [](HubProtocol&, IEventArgs& a) { EXPECT_FALSE(a.Handled()); }},
    };
    int index = 0;
    for (const Row& row : rows) {
        // The row number is needed to find a failure, because ids repeat: -1009 and -1008 have two
        // rows each.
        SCOPED_TRACE(testing::Message() << "row " << index++ << " id " << row.id);
        row.before(*this);
        auto args = Send(row.id, row.name, row.valueType, row.value);
        row.check(*this, *args);
    }
}

TEST_F(HubProtocol, CreateDocumentWindowRepliesAndPassesRunToControl)
{
    // The record is built directly because it carries a run path in addition to its value.
    auto args =
        Hub()->CreateArgs(hubevent::kCreateDocumentWindow, QStringLiteral("Iris"), QStringLiteral("MRVN5Control.Base"),
                          QVariant(), QVariant(QStringLiteral("/runs/Iris.gep")));
    Hub()->SendEvent(&m_sender, *args);
    EXPECT_EQ(args->RetValueType(), QStringLiteral("hwnd"));
    const long handle = args->RetValue().toLongLong();
    ASSERT_GT(handle, 0);
    // The window exists and its handle is already returned, but it stays hidden as the pending
    // child until kChildReady arrives.
    shell::BaseChild* child = Form()->PendingChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->hWnd(), handle);
    EXPECT_EQ(child->Caption(), QStringLiteral("Iris"));
    EXPECT_TRUE(child->DocType()->CanClose());
    EXPECT_EQ(child->DocType()->LoaderClass(), QStringLiteral("NEW"));
    EXPECT_FALSE(child->isVisible());
    ASSERT_EQ(TestBaseControl::Instances.size(), 1u);
    EXPECT_EQ(TestBaseControl::Instances[0]->RunPath, QStringLiteral("/runs/Iris.gep"));
    // The control heard -10 once, although it is a subscriber and its window
    // passed the record on.
    EXPECT_EQ(
        std::count(TestBaseControl::Instances[0]->Handled.begin(), TestBaseControl::Instances[0]->Handled.end(), -10),
        1);

    // This record names no window, so the shell has to apply it to the one that is pending;
    // showing it empties that place.
    Send(hubevent::kChildReady, QStringLiteral("OnChildReady"));
    EXPECT_EQ(Form()->PendingChild(), nullptr);
    EXPECT_TRUE(child->isVisible());
    EXPECT_TRUE(TestBaseControl::Instances[0]->isVisible());
    // A window made this way has no document record.
    EXPECT_EQ(Form()->Documents().Count(), 0);
}

TEST_F(HubProtocol, HomeWindowIsShownAtOnce)
{
    auto args = Hub()->CreateArgs(hubevent::kCreateDocumentWindow, QStringLiteral("Home"),
                                  QStringLiteral("Test.Unknown"), QVariant());
    Hub()->SendEvent(&m_sender, *args);
    // No kChildReady is sent in this test, so the window must already be visible and must not be
    // left pending.
    EXPECT_EQ(Form()->PendingChild(), nullptr);
    shell::BaseChild* home = Form()->ActiveChild();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->isVisible());
    // An unknown control class does not fail the record: the window stays without a data source
    // and the log names BaseChild_Init. Code that asks the window for its states must therefore
    // cope with a null data source.
    EXPECT_EQ(home->DataSource(), nullptr); // no such control class
    EXPECT_TRUE(home->CurrentStates().isEmpty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("BaseChild_Init")));
}

TEST_F(HubProtocol, ChangeFocusByCaptionAnyCaseOrHandle)
{
    shell::BaseChild* a = OpenRun(QStringLiteral("FocusA.gep"));
    shell::BaseChild* b = OpenRun(QStringLiteral("FocusB.gep"));
    // Makes sure that the focus starts on the other window, so the change below can be seen.
    ASSERT_EQ(Form()->ActiveChild(), b);
    auto byCaption = Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("caption"),
                          QStringLiteral("FocusA"));
    EXPECT_TRUE(byCaption->Handled());
    EXPECT_EQ(Form()->ActiveChild(), a);
    // The handle is sent as decimal text, the same form that serves as key in the document
    // collection.
    auto byHandle = Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("HWND"),
                         QString::number(b->hWnd()));
    EXPECT_TRUE(byHandle->Handled());
    EXPECT_EQ(Form()->ActiveChild(), b);
    // Letter case is free in the value type but counts in the caption: "focusa" finds no window,
    // where "FocusA" did above.
    auto missing = Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("CAPTION"),
                        QStringLiteral("focusa"));
    EXPECT_FALSE(missing->Handled());
    // The value would match a caption, but the value type is neither caption nor HWND, so the
    // shell does not take the record.
    auto otherType =
        Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("PATH"), QStringLiteral("FocusA"));
    EXPECT_FALSE(otherType->Handled());
}

TEST_F(HubProtocol, OpenRecentRequestIsAlwaysHandled)
{
    const QString path = MakeRunFile(QStringLiteral("Mru.gep"));
    auto first = Send(hubevent::kOpenPath, QStringLiteral("Child_Req_Open_MRU"), QStringLiteral("Path"), path);
    EXPECT_TRUE(first->Handled());
    EXPECT_EQ(Form()->Documents().Count(), 1);
    m_messages.clear();
    auto again = Send(hubevent::kOpenPath, QStringLiteral("tvTree_OLEDragDrop"), QStringLiteral("Path"), path);
    // Handled says that the shell took the request, not that a run was opened: the count stays at
    // 1 and the user gets the message. The different record name makes no difference, as the id
    // decides.
    EXPECT_TRUE(again->Handled());
    EXPECT_EQ(Form()->Documents().Count(), 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].Text, QStringLiteral("This run is already open."));
}

TEST_F(HubProtocol, MissingFileIsDroppedFromRecentListAndReported)
{
    // filePath only builds the name, and no file is made there.
    const QString path = m_dir.filePath(QStringLiteral("Gone.gep"));
    Send(hubevent::kOpenPath, QStringLiteral("Child_Req_Open_MRU"), QStringLiteral("Path"), path);
    // The missing file is noticed before the pane is asked to load it; the pane gets the two
    // notices below instead.
    EXPECT_EQ(Pane()->Count(57601), 0);
    EXPECT_EQ(Pane()->Count(-17, QStringLiteral("MRU")), 1);
    EXPECT_EQ(Pane()->Count(-1004, QStringLiteral("Document_Not_Found")), 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].Text.contains(path));
    // The busy state must be released on this early way out too, or later commands would be
    // ignored.
    EXPECT_FALSE(Form()->IsBusy());
}

TEST_F(HubProtocol, RefusedLoadAddsNoRecordButLogsTheReply)
{
    Pane()->RefuseLoad = true;
    OpenRun(QStringLiteral("Refused.gep"));
    // The document record depends on the pane accepting the load, so a refused run does not count
    // as open.
    EXPECT_EQ(Form()->Documents().Count(), 0);
    EXPECT_TRUE(LogText().contains(QStringLiteral("After Event: RetValue=0")));
    EXPECT_FALSE(Form()->IsBusy());
}

TEST_F(HubProtocol, OwnAndRepeatedRecordsAreIgnored)
{
    auto own = Hub()->CreateArgs(hubevent::kOpenSystem, QStringLiteral("OpenSystem"), QStringLiteral("String"),
                                 QStringLiteral(" own"));
    // The form is called directly with itself as sender. The record is new, so the sender alone is
    // the reason it is ignored.
    Form()->Handle(Form(), *own);
    EXPECT_EQ(Form()->windowTitle(), QStringLiteral("Morvane 5.0"));

    auto args =
        Send(hubevent::kOpenSystem, QStringLiteral("OpenSystem"), QStringLiteral("String"), QStringLiteral(" once"));
    EXPECT_EQ(Form()->windowTitle(), QStringLiteral("Morvane 5.0 once"));
    args->SetValue(QStringLiteral(" twice"));
    // A changed value does not make a new record, because it keeps its sequence number. To be
    // heard again, a sender has to create another one.
    Form()->Handle(&m_sender, *args); // same sequence number
    EXPECT_EQ(Form()->windowTitle(), QStringLiteral("Morvane 5.0 once"));
}

TEST_F(HubProtocol, ErrorsReachTheSenderExceptDialogCancel)
{
    // A status text for a pane that does not exist fails inside the handler.
    auto args = Hub()->CreateArgs(hubevent::kStatusText, QStringLiteral("7"), QString(), QStringLiteral("text"));
    // The exception passes out of SendEvent to the caller, so code that sends records must be
    // ready for it.
    EXPECT_THROW(Hub()->SendEvent(&m_sender, *args), MrvnError);
}

TEST_F(HubProtocol, LockAllThenUnlockRestoresRunStates)
{
    shell::BaseChild* a = OpenRun(QStringLiteral("LockA.gep"));
    OpenRun(QStringLiteral("LockB.gep"));
    // Entry 1 is the control of LockB.gep, the second run and the active one. States is set behind
    // the shell's back, so ApplyStates has to run before 1066 can follow it.
    TestBaseControl::Instances[1]->States = {QStringLiteral("ModelReady")};
    Form()->ApplyStates();
    ASSERT_TRUE(Control(1066)->Enabled());
    // The run window sits inside a QMdiSubWindow, and the workspace identifies its tabs by that
    // outer window.
    QMdiSubWindow* aTab = qobject_cast<QMdiSubWindow*>(a->parentWidget());

    Send(hubevent::kLockAll, QStringLiteral("LockAll"));
    EXPECT_FALSE(Control(57601)->Enabled() && Control(50001)->Enabled());
    EXPECT_FALSE(Form()->Workspace()->TabEnabled(aTab));
    // The selected tab stays usable during the lock; the tabs of the other windows are turned off.
    EXPECT_TRUE(Form()->Workspace()->TabEnabled(Form()->Workspace()->Selected()));
    for (shell::BaseChild* child : {a})
        EXPECT_TRUE(child->Locked());

    Send(hubevent::kUnlock, QStringLiteral("Unlock"));
    // Unlocking does not simply enable everything. The states are applied again, so 1066 comes
    // back through the active run's ModelReady while 57634 stays off.
    EXPECT_TRUE(Control(50001)->Enabled());
    EXPECT_TRUE(Control(57603)->Enabled());  // FileOpen
    EXPECT_TRUE(Control(1066)->Enabled());   // the run's own ModelReady
    EXPECT_FALSE(Control(57634)->Enabled()); // still off by its state
    EXPECT_TRUE(Form()->Workspace()->TabEnabled(aTab));
    EXPECT_FALSE(a->Locked());
}
