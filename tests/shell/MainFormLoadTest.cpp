/*
 * Tests the main window inside a started program: document types, start-up windows, placement kept
 * across a restart, and the hook on the client area. A test sets its changes to the configuration
 * first, calls Start, and then reaches the window through Form() and the events the pane received
 * through Pane(). Settings written on exit are read again by a second Start in the same test.
 * Drawing is frozen and released through the update flag of the MDI area, which the last two tests
 * watch.
 */
#include "ShellTestSupport.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IBaseSetter.h"
#include "interfaces/IHub.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/TabWorkspace.h"
#include "shell/BaseChild.h"
#include "shell/DocumentType.h"
#include "shell/MHookMe.h"
#include "shell/MainForm.h"

#include <QRegularExpression>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QElapsedTimer>

using namespace shelltest;

TEST_F(ShellFixture, DocumentTypesFirstControlWinsAndStartupWindows)
{
    // Has to be set before Start, because the document types are built from the edited text.
    m_editConfig = [](QString& text) {
        // This test brings its own start-up window in place of the shipped home page.
        text.remove(QRegularExpression(QStringLiteral("<Document Name=\"Home\"[^>]*/>")));
        // "Second" names the same control as the shipped Run entry and comes after it, so it must
        // be dropped: neither its menu id 1 nor its extension xyz may show up.
        text.replace(QStringLiteral("</Documents>"),
                     QStringLiteral("<Document Name=\"Second\" Control=\"MRVN5Control.Base\" MenuNew.Id=\"1\" "
                                    "LoaderClass=\"NEW\" InitMethod=\"\" Extension=\"xyz\" CanClose=\"False\" "
                                    "LoadAtStartup=\"False\"/>"
                                    "<Document Name=\"Home\" Control=\"Test.Home\" MenuNew.Id=\"0\" "
                                    "LoaderClass=\"new\" InitMethod=\"\" Extension=\"\" CanClose=\"yes\" "
                                    "LoadAtStartup=\"true\"/></Documents>"));
        // Only entries written as "True" change here; the "False" and "yes" of the added entries
        // stay.
        text.replace(QStringLiteral("CanClose=\"True\""), QStringLiteral("CanClose=\"true\""));
    };
    ASSERT_EQ(Start(), 0);
    auto& types = Form()->Types();
    // Three entries are left but only two control names, and types are kept by control name.
    ASSERT_EQ(types.Count(), 2);
    auto run = types.Item(QStringLiteral("MRVN5Control.Base"));
    EXPECT_EQ(run->Name(), QStringLiteral("Run"));
    EXPECT_EQ(run->MenuNewId(), 57600);
    EXPECT_TRUE(run->CanClose()); // "true" in small letters
    EXPECT_EQ(types.GetByExtension(QStringLiteral("xyz")), nullptr);
    auto home = types.Item(QStringLiteral("Test.Home"));
    EXPECT_FALSE(home->CanClose()); // "yes" is not true
    // The start-up window was made and, captioned "Home", shown at once.
    shell::BaseChild* window = Form()->ActiveChild();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Caption(), QStringLiteral("Home"));
    EXPECT_TRUE(window->isVisible());
    // Its tab cannot be closed; a run's can.
    auto* homeTab = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    EXPECT_FALSE(Form()->Workspace()->Closable(homeTab));
    shell::BaseChild* runWindow = OpenRun(QStringLiteral("Tab.gep"));
    EXPECT_TRUE(Form()->Workspace()->Closable(qobject_cast<QMdiSubWindow*>(runWindow->parentWidget())));
    // Closing from the Close command obeys the type.
    Form()->Workspace()->Select(homeTab);
    Execute(cmd::kClose);
    EXPECT_EQ(Pane()->Count(57602), 0);
}

TEST_F(ShellFixture, LayoutPlacementAndCheckedMenusSurviveARestart)
{
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(Form()->isMaximized() || Form()->windowState() & Qt::WindowMaximized);
    Form()->MainBar()->Item(3)->SetVisible(false); // the Run toolbar
    // The window starts maximized; it has to be back to normal before it is given the size that
    // the second start should find.
    Form()->showNormal();
    Form()->setGeometry(30, 40, 900, 700);
    Execute(cmd::kExit);
    EXPECT_FALSE(Form()->isVisible());
    EXPECT_NE(Setting(QStringLiteral("Controls.State"), QStringLiteral("MainBar")), QString());
    EXPECT_NE(Setting(QStringLiteral("Controls.State"), QStringLiteral("DockingPaneManager")), QString());
    EXPECT_EQ(Setting(QStringLiteral("MainForm.Properties"), QStringLiteral("Width")), QStringLiteral("900"));
    EXPECT_EQ(Setting(QStringLiteral("MainForm.Properties"), QStringLiteral("WindowState")), QStringLiteral("0"));

    // The first program is torn down before the second Start, so what is checked after it can only
    // come from the stored settings.
    m_module.reset();
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(Form()->MainBar()->Item(3)->ToolBar()->isHidden());
    EXPECT_FALSE(Form()->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Form()->width(), 900);
}

TEST_F(ShellFixture, PlacementIsKeptWithinLimits)
{
    ASSERT_EQ(Start(), 0);
    shell::MainForm* form = Form();
    form->showNormal();
    // Every value is below its limit: the corner is read back as 0, 0 and the size of 100 by 100
    // as 640 by 480.
    form->setGeometry(-20, -5, 100, 100);
    IBaseSetter* setter = form;
    EXPECT_EQ(setter->GetValue(QStringLiteral("Top"), IBaseSetter::CallGet).toInt(), 0);
    EXPECT_EQ(setter->GetValue(QStringLiteral("Left"), IBaseSetter::CallGet).toInt(), 0);
    EXPECT_EQ(setter->GetValue(QStringLiteral("Width"), IBaseSetter::CallGet).toInt(), 640);  // MainForm.MinWith
    EXPECT_EQ(setter->GetValue(QStringLiteral("Height"), IBaseSetter::CallGet).toInt(), 480); // MainForm.MinHeight
    // The kind of access counts as well as the name: Top gives no value for kind 4, and Exists
    // denies it for kind 0.
    EXPECT_FALSE(setter->GetValue(QStringLiteral("Top"), 4).isValid());
    form->SetWindowState(1);
    // State 1 was just set, yet the value handed to the store is 0.
    EXPECT_EQ(setter->GetValue(QStringLiteral("WindowState"), IBaseSetter::CallGet).toInt(), 0);
    EXPECT_FALSE(setter->Exists(QStringLiteral("Top"), 0));
    // Names are matched without regard to upper and lower case.
    EXPECT_TRUE(setter->Exists(QStringLiteral("top"), IBaseSetter::CallGet));
    // The store may only set the placement properties.
    setter->SetValue(QStringLiteral("windowTitle"), QStringLiteral("hacked"), IBaseSetter::CallLet);
    EXPECT_NE(form->windowTitle(), QStringLiteral("hacked"));
    setter->SetValue(QStringLiteral("AutoHandleWM_MDIACTIVATE"), true, IBaseSetter::CallLet);
    EXPECT_TRUE(form->AutoHandleWM_MDIACTIVATE);
}

TEST_F(ShellFixture, ClientHookFreezesDrawingAndRepublishesBackendMessages)
{
    ASSERT_EQ(Start(), 0);
    shell::MHookMe::PostBackendMessage(Form()->MdiArea(), 77);
    // The message is only queued by the call above; this delivers it, and the pane then receives
    // it as a hub event with 77 as its value.
    QApplication::sendPostedEvents();
    ASSERT_EQ(Pane()->Count(-1011, QStringLiteral("MessageFromBackend")), 1);
    EXPECT_EQ(Pane()->Received.back().Value.toInt(), 77);

    // Off by default: activating a window never freezes the client.
    OpenRun(QStringLiteral("H1.gep"));
    EXPECT_TRUE(Form()->MdiArea()->updatesEnabled());
    Form()->AutoHandleWM_MDIACTIVATE = true;
    // Calls the hook directly, so the result does not depend on a real change of window. With the
    // switch on, the same message turns drawing off.
    EXPECT_EQ(Form()->WindowProc(0, shell::MHookMe::WM_MDIACTIVATE, 0, 0), 0);
    EXPECT_FALSE(Form()->MdiArea()->updatesEnabled());
}

TEST_F(ShellFixture, RedrawComesBackAfterTheTimer)
{
    ASSERT_EQ(Start(), 0);
    Form()->AutoHandleWM_MDIACTIVATE = true;
    Form()->WindowProc(0, shell::MHookMe::WM_MDIACTIVATE, 0, 0);
    // Without a frozen client the loop below would end at once and show nothing about the timer.
    ASSERT_FALSE(Form()->MdiArea()->updatesEnabled());
    QElapsedTimer clock;
    clock.start();
    // The timer can fire only while events are processed. The limit of 2000 ms ends the wait if
    // drawing never comes back; the lower bound of 90 ms shows that it did not come back at once.
    while (!Form()->MdiArea()->updatesEnabled() && clock.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(Form()->MdiArea()->updatesEnabled());
    EXPECT_GE(clock.elapsed(), 90);
}
