/*
 * Drives a started shell and checks what its menus show: recent-file entries, enabled and checked
 * states, shortcuts and the help command. Many of the tests follow one path: they change a source
 * such as the MRU list, the settings store or the pane's prepared answers, call InitCommandsPopup
 * as an opening menu would, and then read the controls by id. Menus starts the module in SetUp,
 * while the failing-help test uses ShellFixture directly because it must edit the configuration
 * before each start. MenuGroup is also tested alone, on a small bar loaded from XML.
 */
#include "ShellTestSupport.h"
#include "interfaces/CommandIds.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/XTPHelper.h"
#include "platform/shellbase/DesktopOpener.h"
#include "platform/shellbase/SettingsStore.h"
#include "shell/MainForm.h"
#include "shell/MenuGroup.h"
#include "shell/SafeOpen.h"
#include "shell/ShellContext.h"
#include "interfaces/IConfiguration.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>

using namespace shelltest;

class Menus : public ShellFixture {
protected:
    // Anything but 0 from Start ends the set-up with a fatal failure, so no test body runs against
    // a form that did not come up.
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_EQ(Start(), 0);
    }
    controls::CommandBar* FilePopup() { return Form()->MainBar()->ActiveMenuBar()->Control(1)->PopupBar(); }
    // Reaches the popup through the command's own control, so a test can open the right menu
    // without knowing its place on the bar.
    controls::CommandBar* PopupOf(long id) { return Control(id)->Parent(); }
};

TEST_F(Menus, RecentFileCaptionsAreCompactedAtTheConfiguredLength)
{
    // "MRU.MaxPathBeforeCompaction" is 60: a path of 59 characters is shown
    // whole, one of 60 is compacted to its first three characters and name.
    const QString base = QStringLiteral("/r/");
    // 3 + 52 + 4 = 59 characters. The next line makes 3 + 48 + 9 = 60, so the pair sits on both
    // sides of the limit; the two asserts guard this arithmetic.
    const QString shortPath = base + QString(59 - base.size() - 4, QLatin1Char('a')) + QStringLiteral(".gep");
    const QString longPath = base + QString(60 - base.size() - 9, QLatin1Char('b')) + QStringLiteral("/Iris.gep");
    ASSERT_EQ(shortPath.size(), 59);
    ASSERT_EQ(longPath.size(), 60);
    IMRUList* list = m_module->Context().MruList;
    ASSERT_NE(list, nullptr);
    list->Add(QStringLiteral("Iris.gep"), longPath);
    list->Add(QStringLiteral("a.gep"), shortPath); // newest first

    // The list holds two entries now, so two placeholders are filled and shown while the third
    // stays hidden.
    Form()->InitCommandsPopup(FilePopup());
    controls::CommandBarControl* first = Control(-9000);
    controls::CommandBarControl* second = Control(-8999);
    controls::CommandBarControl* third = Control(-8998);
    EXPECT_TRUE(first->Visible());
    EXPECT_EQ(first->Caption(), QStringLiteral("&1 ") + shortPath);
    EXPECT_EQ(first->Parameter(), shortPath);
    EXPECT_EQ(second->Caption(), QStringLiteral("&2 /r/.../Iris.gep"));
    EXPECT_FALSE(third->Visible());
    EXPECT_TRUE(Control(57665)->Visible());
    EXPECT_EQ(Pane()->Count(shell::MainForm::kFilePopupBarId, QStringLiteral("MainBar_InitCommandsPopup")), 1);

    // The folders a compacted caption leaves out are in the entry's tooltip,
    // which the open menu shows over the entry.
    EXPECT_EQ(second->ToolTip(), longPath);
    EXPECT_EQ(first->ToolTip(), shortPath);
    QMenu* menu = FilePopup()->Menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    const QRect entry = menu->actionGeometry(second->Action());
    ASSERT_TRUE(entry.isValid());
    // The position is given twice, in the menu's coordinates and on the screen. sendEvent delivers
    // at once, so the event can live on the stack and the tooltip can be checked right after it.
    QHelpEvent help(QEvent::ToolTip, entry.center(), menu->mapToGlobal(entry.center()));
    QApplication::sendEvent(menu, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), longPath);
    // QToolTip is shared by the whole application, so its text is taken down before another test
    // runs.
    QToolTip::hideText();
    menu->hide();

    // A removed entry hides its placeholder again.
    list->Remove(longPath);
    // The control changes only with a refresh here: one entry is left, so the second placeholder
    // has nothing to show.
    Form()->InitCommandsPopup(FilePopup());
    EXPECT_FALSE(second->Visible());
}

TEST_F(Menus, RecentFileCaptionsShowAnAmpersandOfThePath)
{
    // The number is the entry's key letter; an "&" in a folder or file name
    // is shown as written, compacted or not.
    const QString shortPath = QStringLiteral("/r/R&D/Iris.gep");
    // 3 + 50 + 18 = 71 characters, past the limit of 60, so this path is compacted; the other has
    // 15 and is shown whole.
    const QString longPath = QStringLiteral("/r/") + QString(50, QLatin1Char('b')) + QStringLiteral("/Salt & Pepper.gep");
    IMRUList* list = m_module->Context().MruList;
    ASSERT_NE(list, nullptr);
    list->Add(QStringLiteral("Salt & Pepper.gep"), longPath);
    list->Add(QStringLiteral("Iris.gep"), shortPath);
    Form()->InitCommandsPopup(FilePopup());
    EXPECT_EQ(Control(-9000)->Caption(), QStringLiteral("&1 /r/R&&D/Iris.gep"));
    EXPECT_EQ(Control(-8999)->Caption(), QStringLiteral("&2 /r/.../Salt && Pepper.gep"));
    // What the menu shows: the number underlined, the path whole.
    EXPECT_EQ(QKeySequence::mnemonic(Control(-9000)->Caption()), QKeySequence(Qt::ALT | Qt::Key_1));
    // The parameter keeps the path with its single "&"; only the caption doubles it. Code that
    // needs the path must therefore take it from here and not from the caption.
    EXPECT_EQ(Control(-9000)->Parameter(), shortPath);
}

TEST_F(Menus, LastSessionCommandFollowsTheStoredSession)
{
    Form()->InitCommandsPopup(FilePopup());
    EXPECT_FALSE(Control(1161)->Enabled());
    // Two tabs are enough to enable the command at the next refresh, so a stored session without
    // any visible text still counts as one.
    shellbase::SettingsStore::Save(QStringLiteral("Morvane 5.0"), QStringLiteral("Sessions"), QStringLiteral("Last"),
                                   QStringLiteral("\t\t"));
    Form()->InitCommandsPopup(FilePopup());
    EXPECT_TRUE(Control(1161)->Enabled());
}

TEST_F(Menus, PrintAndCopyFollowThePaneAnswers)
{
    Form()->InitCommandsPopup(FilePopup());
    EXPECT_FALSE(Control(57607)->Enabled());
    EXPECT_EQ(Control(57607)->Caption(), QStringLiteral("&Print...")); // resource FILE_MENU_PRINT
    EXPECT_FALSE(Control(57634)->Enabled());
    // The pane's answers are set before the second refresh, which picks them up. The pane supplies
    // the print caption as well as the enabled state; until then the resource text is shown.
    Pane()->PrintStatus = true;
    Pane()->PrintCaption = QStringLiteral("&Print Chart...");
    Pane()->CopyStatus = 1;
    Form()->InitCommandsPopup(FilePopup());
    EXPECT_TRUE(Control(57607)->Enabled());
    EXPECT_EQ(Control(57607)->Caption(), QStringLiteral("&Print Chart..."));
    EXPECT_TRUE(Control(57634)->Enabled());
}

TEST_F(Menus, CheckedMenusFromConfigurationAndStore)
{
    // The ids are compared as a vector, so their order counts too.
    EXPECT_EQ(Form()->CheckedMenus(), (std::vector<long>{1049, 59393}));
    EXPECT_TRUE(Control(1049)->Checked());
    // Toggling through the hub: the value is the state before the toggle.
    auto off = Send(cmd::kConfirmHistoryDeletion, QStringLiteral("x"), QString(), 1);
    EXPECT_TRUE(off->Handled());
    EXPECT_FALSE(Control(1049)->Checked());
    // The store gets the new state, not the value that was sent: 1 came in, "0" is saved.
    EXPECT_EQ(Setting(QStringLiteral("CheckedMenus"), QStringLiteral("1049")), QStringLiteral("0"));

    // A stored "0" wins over the configured 1 at the next start.
    m_module.reset();
    ASSERT_EQ(Start(), 0);
    EXPECT_FALSE(Control(1049)->Checked());
    auto on = Send(cmd::kConfirmHistoryDeletion, QStringLiteral("x"), QString(), 0);
    EXPECT_TRUE(Control(1049)->Checked());
    EXPECT_EQ(Setting(QStringLiteral("CheckedMenus"), QStringLiteral("1049")), QStringLiteral("1"));
}

TEST_F(Menus, GroupsStartAtTheirDefaultAndAreExclusive)
{
    // Group 1178 defaults to its first command; 1173 has default 0: none.
    EXPECT_TRUE(Control(1178)->Checked());
    for (long id : {1173, 1174, 1175, 1176, 1177})
        EXPECT_FALSE(Control(id)->Checked()) << id;
    // Choosing 1180 must take the check from 1178, which had it by default. The loop below covers
    // the rest of the group.
    Execute(cmd::kModelFineTuning);
    for (long id : {1178, 1179, 1181, 1182})
        EXPECT_FALSE(Control(id)->Checked()) << id;
    EXPECT_TRUE(Control(1180)->Checked());
    // A group member goes on to the panels as well, once.
    EXPECT_EQ(Pane()->Count(1180), 1);
}

TEST_F(Menus, GroupChecksComeFromTheActivePanelWhenAPopupOpens)
{
    struct Case {
        const char* name;
        std::vector<long> answer;
        long checked; // 0: none
    };
    const Case cases[] = {
        {"one answer", {1176}, 1176},
        {"no answer", {}, 0},
        {"two answers", {1174, 1175}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this check the cases that expect nothing checked could pass even if the refresh
        // left the group as it was.
        Execute(cmd::kKeepBestModelOnly); // something checked before the popup opens
        // The previous case's answer must not leak into this one. An empty answer is left out of
        // the map altogether, not stored as an empty list.
        Pane()->GroupAnswers.clear();
        if (!c.answer.empty())
            Pane()->GroupAnswers[1173] = c.answer;
        Form()->InitCommandsPopup(PopupOf(1173));
        // A c.checked of 0 matches none of the ids 1173 to 1177, so the empty and the double
        // answer expect every control unchecked.
        for (long id = 1173; id <= 1177; ++id)
            EXPECT_EQ(Control(id)->Checked(), id == c.checked) << id;
    }
    const auto* query = &Pane()->Received.back();
    (void)query;
    // Three cases opened a popup, so at least three queries must have arrived; more are accepted.
    EXPECT_GE(Pane()->Count(-20, QStringLiteral("BM_QUERY_CHECKBOX_GROUP_STATUS")), 3);
}

TEST(MenuGroup, SelectAndContains)
{
    // Declared before the bars that are given its address, so it is destroyed after them.
    QMainWindow window;
    controls::CommandBars bars(&window);
    bars.LoadDesignerXml(R"(<commandbars><menubar><popup id="1" caption="P">
        <button id="10" caption="a"/><button id="11" caption="b"/><button id="12" caption="c"/>
        </popup></menubar></commandbars>)",
                         QStringLiteral("t"));
    shell::MenuGroup group;
    group.Init(10, 2, 1, bars.ActiveMenuBar());
    group.AddMenu(QStringLiteral("k1"), controls::XTPHelper::FindControl(10, bars.ActiveMenuBar()));
    EXPECT_EQ(group.AddMenu(QStringLiteral("k2"), controls::XTPHelper::FindControl(11, bars.ActiveMenuBar())), 2);
    EXPECT_TRUE(group.Contains(11));
    EXPECT_FALSE(group.Contains(12));
    group.SelectMenu(11);
    EXPECT_EQ(group.Selected(), 11);
    // 12 is on the bar but was never added to the group. Asking for it clears 11 and must not
    // check 12 itself.
    group.SelectMenu(12); // not a member: everything unchecked
    EXPECT_EQ(group.Selected(), 0);
    EXPECT_FALSE(controls::XTPHelper::FindControl(12, bars.ActiveMenuBar())->Checked());
}

TEST_F(Menus, UsualKeysRunTheirCommandsAndNoKeyIsGivenTwice)
{
    const struct {
        long id;
        const char* key;
    } cases[] = {
        {57600, "Ctrl+N"}, {57601, "Ctrl+O"}, {57603, "Ctrl+S"}, {57607, "Ctrl+P"},
        {1047, "F1"},      {1065, "F5"},      {1076, "Esc"},    {cmd::kExit, "Ctrl+Q"},
    };
    for (const auto& c : cases) {
        QAction* action = Control(c.id)->Action();
        ASSERT_NE(action, nullptr) << c.id;
        // The expected key is parsed as portable text, so the comparison does not depend on the
        // language of the system.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.key), QKeySequence::PortableText)) << c.id;
    }
    // Two actions of the window with one key would make Qt run neither.
    QHash<QString, int> owners;
    // Actions without a key are skipped, or they would all be counted together under the empty
    // string.
    for (QAction* action : Form()->findChildren<QAction*>())
        if (!action->shortcut().isEmpty())
            ++owners[action->shortcut().toString(QKeySequence::PortableText)];
    for (auto it = owners.constBegin(); it != owners.constEnd(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

TEST_F(Menus, LogisticRegressionHelpPageIsShippedWhereTheConfigurationSays)
{
    // Help > Logistic Regression Help opens default.htm of the configured
    // folder beside the program; that page must be there to open.
    const QString folder =
        m_module->Context().Configuration->AppSettings().Item(QStringLiteral("App.Help.LogisticRegression"));
    // The page name is appended directly, so the configured folder has to end with a slash.
    const QString page = QStringLiteral(MRVN_BIN_DIR "/") + folder + QStringLiteral("default.htm");
    EXPECT_TRUE(shell::SafeOpen::IsOpenable(page)) << page.toStdString();
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Logistic regression"));
}

// Help > Logistic Regression Help where the page cannot be shown: a missing
// page, or a desktop without a browser (the opener ends with an error as
// xdg-open does). The user is told which page, not only the log.
TEST_F(ShellFixture, LogisticRegressionHelpThatCannotOpenTellsTheUserWhichPage)
{
    struct Case {
        const char* Name;
        const char* Folder; // the configured help folder, empty: as shipped
        // The word after the script becomes $0 for "sh -c", so an argument added behind it is the
        // script's $1, which the first case prints in its error.
        QStringList Opener;
        const char* Reason;
    };
    const Case cases[] = {
        {"no browser", "",
         {"sh", "-c", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", "opener"},
         "no method available for opening"},
        {"page missing", "help/NoSuchFolder/", {"sh", "-c", "exit 0", "opener"}, "there is no such page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = QLatin1String(c.Folder);
        // The edit has to be in place before Start. The folder is captured by value because the
        // fixture keeps the function after this iteration's variables are gone.
        m_editConfig = [folder](QString& text) {
            if (!folder.isEmpty())
                text.replace(QStringLiteral("help/LogisticRegression/"), folder);
        };
        ASSERT_EQ(Start(), 0);
        // Messages from the start must not end the wait below or add to the count of one.
        m_messages.clear();
        shellbase::DesktopOpener::SetCommand(c.Opener);
        Execute(cmd::kLogisticRegressionHelp);
        // The opener is a separate process whose failure may arrive later, so events are processed
        // until the first message or for at most five seconds.
        const QDeadlineTimer deadline(5000);
        while (m_messages.empty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Reset before the assert, which leaves the test at once on failure. The command is set
        // through a static call, so it would otherwise outlast this test.
        shellbase::DesktopOpener::SetCommand({});
        ASSERT_EQ(m_messages.size(), 1u);
        const QString page = QDir::cleanPath(QStringLiteral(MRVN_BIN_DIR "/")
                                             + (folder.isEmpty() ? QStringLiteral("help/LogisticRegression/") : folder)
                                             + QStringLiteral("default.htm"));
        EXPECT_TRUE(m_messages.front().Text.startsWith(QStringLiteral("The help page ") + page + " could not be opened"))
            << m_messages.front().Text.toStdString();
        EXPECT_TRUE(m_messages.front().Text.contains(QLatin1String(c.Reason))) << m_messages.front().Text.toStdString();
        // Gives the next case a fresh fixture. After the last case it leaves one set up, which the
        // framework's own TearDown then takes down.
        TearDown();
        SetUp();
    }
}
