/*
 * Starts the whole program and checks what it built, in which order, and how it goes on when a
 * step fails. The fixture offers switches for failures and a hook for removing stale files, all
 * set before Start; it collects the created services, the messages shown and the log. A run named
 * on the command line is followed from the argument through the event at the pane to its window.
 * The plain tests at the end call static helpers of the main module with invented arguments and
 * environments, so they need no started program.
 */
#include "ShellTestSupport.h"
#include "interfaces/HubEvents.h"

#include "interfaces/IHub.h"
#include "interfaces/MrvnError.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/DockingPane.h"
#include "platform/controls/DockingPaneManager.h"
#include "platform/controls/StatusBar.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "shell/MainModule.h"

#include <QApplication>
#include <QDir>
#include <map>
#include <string>
#include <QFileInfo>
#include <QMenuBar>
#include <QToolBar>

using namespace shelltest;

TEST_F(ShellFixture, StartsWithFullMenusToolbarsStatusBarAndPanes)
{
    ASSERT_EQ(Start(), 0);
    shell::MainForm* form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Morvane 5.0"));

    QStringList menus;
    // Captions carry an ampersand for the keyboard shortcut, which is taken out before the
    // comparison.
    for (auto* control : form->MainBar()->ActiveMenuBar()->Controls())
        menus << control->Caption().remove(QLatin1Char('&'));
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Run", "History", "Data", "Help"}));
    EXPECT_GE(form->findChildren<QToolBar*>().size(), 2);

    // The file popup ends with the recent-file placeholders and Exit.
    controls::CommandBar* file = form->MainBar()->ActiveMenuBar()->Control(1)->PopupBar();
    EXPECT_EQ(file->BarId(), shell::MainForm::kFilePopupBarId);
    EXPECT_EQ(file->Control(file->Count())->Id(), 57665);
    EXPECT_TRUE(file->Control(file->Count())->BeginGroup());
    // Eight placeholders stand before Exit, at Count - 8 to Count - 1, with ids rising from -9000
    // to -8993. Both the first placeholder and Exit begin a group, which sets the placeholders
    // apart.
    EXPECT_EQ(file->Control(file->Count() - 8)->Id(), -9000);
    EXPECT_TRUE(file->Control(file->Count() - 8)->BeginGroup());
    EXPECT_EQ(file->Control(file->Count() - 1)->Id(), -8993);
    EXPECT_FALSE(file->Control(file->Count() - 1)->Visible());

    controls::StatusBar* status = form->MainBar()->GetStatusBar();
    EXPECT_EQ(status->PaneCount(), 2);
    EXPECT_EQ(status->PaneText(0), QStringLiteral("Ready"));
    EXPECT_EQ(form->DockingPaneManager()->Count(), 1);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_EQ(form->DockingPaneManager()->Panes().front()->Handle(), Pane());
    EXPECT_EQ(form->DockingPaneManager()->Panes().front()->Title(), QStringLiteral("Runs"));
    EXPECT_TRUE(form->Types().GetByExtension(QStringLiteral("gep")));

    // State "Default": new and open on, close and save off.
    EXPECT_TRUE(Control(57600)->Enabled());
    EXPECT_FALSE(Control(57602)->Enabled());
    EXPECT_FALSE(Control(57603)->Enabled());
    EXPECT_TRUE(m_module->SkippedSteps().empty());
}

TEST_F(ShellFixture, StartUpOrderOfServicesAndLogLines)
{
    ASSERT_EQ(Start(), 0);
    // The list is in order of creation, so the error handler is made only after the other three
    // services.
    EXPECT_EQ(m_created, (std::vector<QString>{"Hub", "Resources", "StateManager", "Ostrand.ErrorHandler"}));
    const QString log = LogText();
    const QStringList expected = {
        "App.Title set to: Morvane 5.0",
        "Resources initialized with : en",
        "StateManager initialized.",
        "ErrorHandler initialized with: Ostrand.ErrorHandler",
        "ErrorHandler ErrorListPath: ",
        "ErrorHandler MessageTitle: Morvane 5.0",
        "ErrorHandler LogPath: ",
        "Loaded MainForm",
        "Applied state Default",
        "BaseParent.Caption: Morvane 5.0",
        "Show BaseParent",
    };
    int position = 0;
    for (const QString& line : expected) {
        // Each search starts at the previous hit, so a line that appears only earlier counts as
        // missing. When a line is not found the position stays, and the lines after it are still
        // checked.
        const int found = log.indexOf(line, position);
        EXPECT_GE(found, 0) << line.toStdString() << " missing or out of order";
        if (found >= 0)
            position = found;
    }
    EXPECT_TRUE(log.contains(QStringLiteral(MRVN_BIN_DIR "/config/en.errors.xml")));
    // The main window is a hub subscriber and hears the library's events.
    auto args =
        Send(hubevent::kOpenSystem, QStringLiteral("OpenSystem"), QStringLiteral("String"), QStringLiteral(" - Demo"));
    EXPECT_EQ(Form()->windowTitle(), QStringLiteral("Morvane 5.0 - Demo"));
}

TEST_F(ShellFixture, FailedStepsAreSkippedAndStartUpGoesOn)
{
    struct Case {
        const char* name;
        bool failStates;
        bool failResources;
        // Numbers of the steps expected to be left out. A failed state manager costs steps 8, 12
        // and 13; failed resources cost only step 7.
        std::vector<int> skipped;
    };
    const Case cases[] = {
        {"state manager", true, false, {8, 12, 13}},
        {"resources", false, true, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program of the case before must be gone and the list of services empty, or the
        // checks below would see leftovers from it.
        m_module.reset();
        m_created.clear();
        m_failStateManager = c.failStates;
        m_failResources = c.failResources;
        const QString run = MakeRunFile(QStringLiteral("Skip.gep"));
        ASSERT_EQ(Start({run}), 0);
        EXPECT_EQ(m_module->SkippedSteps(), c.skipped);
        ASSERT_NE(Form(), nullptr);
        EXPECT_TRUE(Form()->isVisible());
        // The caption step ran; the title shows it after the name of the
        // command-line run, when that opened.
        EXPECT_EQ(Form()->CaptionText(), QStringLiteral("Morvane 5.0"));
        EXPECT_TRUE(Form()->windowTitle().endsWith(QStringLiteral("Morvane 5.0"))) << Form()->windowTitle().toStdString();
        // Later steps ran: the error handler was made after the failure and
        // the command-line run was opened.
        EXPECT_EQ(m_created.back(), QStringLiteral("Ostrand.ErrorHandler"));
        // The pane and its run are looked at only in the case where the resources could be made.
        if (!c.failResources) {
            ASSERT_NE(Pane(), nullptr);
            EXPECT_NE(Pane()->RunAt(run), nullptr);
        }
    }
}

TEST_F(ShellFixture, UnreadableConfigurationEndsWithMessage)
{
    // The configuration is needed before anything else: no window and no service is made, and one
    // message is all the user gets.
    m_noConfiguration = true;
    EXPECT_NE(Start(), 0);
    EXPECT_EQ(Form(), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].Text.startsWith(QStringLiteral("Invalid configuration: ")));
    // Tests this one bit, so other flags may be set along with it.
    EXPECT_EQ(m_messages[0].Flags & 16, 16);
    EXPECT_EQ(m_messages[0].Title, QStringLiteral("Morvane 5.0"));
    EXPECT_TRUE(m_created.empty());
}

TEST_F(ShellFixture, CommandLineRunOpensAsFileOpenAndEndsInRunWindow)
{
    const QString run = MakeRunFile(QStringLiteral("With Space.gep"));
    // The quotation marks are part of the argument. They must be gone from the path in the event,
    // while the space inside the name stays.
    ASSERT_EQ(Start({QStringLiteral("\"") + run + QStringLiteral("\"")}), 0);
    ASSERT_NE(Pane(), nullptr);
    // Ends the test if the event is missing; otherwise the search below would find nothing and its
    // end iterator would be dereferenced.
    ASSERT_EQ(Pane()->Count(57601, QStringLiteral("File_Open")), 1);
    const auto& seen = *std::find_if(Pane()->Received.begin(), Pane()->Received.end(),
                                     [](const FakePane::Seen& s) { return s.Id == 57601; });
    EXPECT_EQ(seen.ValueType, QStringLiteral("PATH"));
    EXPECT_EQ(seen.Value.toString(), run);
    ASSERT_EQ(Form()->Documents().Count(), 1);
    shell::BaseChild* child = Form()->ActiveChild();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->Caption(), QStringLiteral("With Space"));
    ASSERT_EQ(TestBaseControl::Instances.size(), 1u);
    // The end of the path: the control in the new window got the same file name that the event
    // carried, and was initialised once.
    EXPECT_EQ(TestBaseControl::Instances[0]->RunPath, run);
    EXPECT_EQ(TestBaseControl::Instances[0]->InitCalls, 1);
}

TEST_F(ShellFixture, CommandLineMissingFileIsToldAndAnOpenFileIsNotOpenedTwice)
{
    const QString absent = m_dir.filePath(QStringLiteral("absent.gep"));
    ASSERT_EQ(Start({absent}), 0);
    // The missing file is noticed before an event is sent, so the pane hears nothing and the user
    // gets one message.
    EXPECT_EQ(Pane()->Count(57601), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].Text,
              QStringLiteral("The file ") + absent + QStringLiteral(" named on the command line could not be found."));
    const QString run = MakeRunFile(QStringLiteral("Once.gep"));
    Form()->OpenCommandLineFile(run);
    // The second call finds the run already open and sends no further event, so the count stays at
    // 1.
    Form()->OpenCommandLineFile(run);
    EXPECT_EQ(Pane()->Count(57601), 1);
}

TEST_F(ShellFixture, StartUpMakesTheMissingLogFolderAndWritesTheLog)
{
    const QString folder = m_dir.filePath(QStringLiteral("log"));
    // The folder has to be gone before Start, or the test would not show that start-up creates it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Other users of the machine have no right to read the folder.
    EXPECT_FALSE(QFileInfo(folder).permission(QFileDevice::ReadOther));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Loaded MainForm")));
}

TEST_F(ShellFixture, StaleFilesAreRemovedOnceAtStartUpBeforeAnythingElse)
{
    int calls = 0;
    // Starts with an entry on purpose: if the hook were never called, the check for an empty list
    // would fail instead of passing by accident.
    std::vector<QString> createdBefore{QStringLiteral("not called")};
    m_removeStaleFiles = [&] {
        ++calls;
        // Copies the list of services at the moment of the call, so it tells what existed by then
        // and not at the end of start-up.
        createdBefore = m_created;
    };
    const QString run = MakeRunFile(QStringLiteral("First.gep"));
    ASSERT_EQ(Start({run}), 0);
    EXPECT_EQ(calls, 1);
    // Before the hub, and so before the command-line run was opened.
    EXPECT_TRUE(createdBefore.empty());
    ASSERT_NE(Pane(), nullptr);
    EXPECT_EQ(Pane()->Count(57601), 1);
    // Opening another run does not remove again.
    Form()->OpenCommandLineFile(MakeRunFile(QStringLiteral("Second.gep")));
    // Two runs were opened and two events sent, but the removal still ran only once.
    EXPECT_EQ(Pane()->Count(57601), 2);
    EXPECT_EQ(calls, 1);
}

TEST_F(ShellFixture, StartUpGoesOnWhenStaleFilesCannotBeRemoved)
{
    // An error in the removal is caught inside start-up: its text goes to the log, the window
    // still opens and no message is shown.
    m_removeStaleFiles = [] { throw MrvnError(70, "RunFiles", "Permission denied"); };
    ASSERT_EQ(Start(), 0);
    ASSERT_NE(Form(), nullptr);
    EXPECT_TRUE(Form()->isVisible());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(LogText().contains(QStringLiteral("Stale working copies not removed: Permission denied")))
        << LogText().toStdString();
}

TEST(MainModule, CommandLinePath)
{
    // Only one path counts as existing. That lets "/runs/my" and "run.gep" be joined with a space
    // into one file, while "/runs/a.gep" is returned although this function denies it, so a lone
    // path need not exist. An option such as -platform is passed over.
    auto exists = [](const QString& path) { return path == QLatin1String("/runs/my run.gep"); };
    struct Case {
        QStringList args;
        QString expected;
    };
    const Case cases[] = {
        {{}, QString()},
        {{"/runs/a.gep"}, "/runs/a.gep"},
        {{"\"/runs/my run.gep\""}, "/runs/my run.gep"},
        {{"'/runs/my run.gep'"}, "/runs/my run.gep"},
        {{"/runs/my", "run.gep"}, "/runs/my run.gep"},
        {{"-platform", "/runs/a.gep"}, "/runs/a.gep"},
        {{"\"\""}, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::MainModule::CommandLinePath(c.args, exists), c.expected) << c.args.join(' ').toStdString();
}

TEST(MainModule, SaysPlainlyWhenThereIsNoDisplay)
{
    struct Case {
        // The environment is passed in as a function, so the result does not depend on the machine
        // that runs the test.
        std::map<std::string, QString> environment;
        QStringList arguments;
        bool refused;
    };
    // A display of either kind or a chosen Qt platform, by variable or by argument, is enough to
    // go on. A DISPLAY that is set but empty counts as missing, as the last case shows.
    const Case cases[] = {
        {{}, {}, true},
        {{{"DISPLAY", ":0"}}, {}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
        {{}, {"-platform", "offscreen"}, false},
        {{{"DISPLAY", ""}}, {"run.gep"}, true},
    };
    for (const Case& c : cases) {
        const auto environment = [&](const char* name) {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? QString() : it->second;
        };
        const QString message = shell::MainModule::MissingDisplayMessage(environment, c.arguments);
        // An empty message means that the program may start.
        EXPECT_EQ(!message.isEmpty(), c.refused) << c.arguments.join(' ').toStdString();
        if (c.refused) {
            EXPECT_TRUE(message.contains(QStringLiteral("desktop session")));
            EXPECT_TRUE(message.contains(QStringLiteral("xvfb-run")));
        }
    }
}

TEST_F(ShellFixture, RunTreePaneStartsAtItsConfiguredWidth)
{
    ASSERT_EQ(Start(), 0);
    // Makes the window wide enough for the pane to get its full width; the events must then be
    // processed so that the layout is done before the width is read.
    Form()->resize(1200, 800);
    QApplication::processEvents();
    controls::DockingPane* pane = Form()->DockingPaneManager()->Panes().front();
    ASSERT_TRUE(pane->isVisible());
    // The configuration gives the run tree 260 pixels; a dock left to the
    // window's layout would get only its minimum and show "R...".
    EXPECT_GE(pane->width(), 200) << pane->width();
}
