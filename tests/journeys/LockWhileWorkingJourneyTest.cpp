// While a run evolves, or long work runs behind a progress form, the window
// offers what the lock leaves and nothing else, whatever road a user takes:
// each menu opened by a click on its title or by its key, every command
// picked from a menu, by its key or from a toolbar, the run tree, the run's
// tab. During an evolution that is STOP (and Esc) on the Run menu; during
// long work, the progress form's own Stop. A step inside a run that locks
// and unlocks on its own (a test of the models, a view switch) gives the
// run's lock back. The run file stays as it was until STOP.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/document/Base.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/frmWait.h"
#include "library/runner/ctlRun.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/TabWorkspace.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "support/DeployHooks.h"
#include "support/GeneratedRun.h"

#include <QApplication>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QWindow>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <set>

namespace journeys {
namespace {

using controls::CommandBar;
using controls::CommandBarControl;

// The Run menu's title (config/MainBar.xml).
constexpr long kRunMenu = 50004;

void EveryControl(controls::CommandBars& bars, const std::function<void(CommandBarControl&, int bar)>& visit)
{
    std::function<void(CommandBar*, int)> walk = [&](CommandBar* bar, int index) {
        if (!bar)
            return;
        for (CommandBarControl* control : bar->Controls()) {
            visit(*control, index);
            walk(control->PopupBar(), index);
        }
    };
    for (int i = 1; i <= bars.Count(); ++i)
        walk(bars.Item(i), i);
}

// What a user meets of the lock, and what each road to a command does.
class LockWhileWorking : public JourneyFixture {
protected:
    void TearDown() override
    {
        testsupport::DeployWithDialogs();
        JourneyFixture::TearDown();
    }

    static shell::MainForm& Form() { return *Shell().Form(); }

    // Each title of the menu bar clicked with the mouse, as a user tries
    // them all, the menu that opens closed again; then every popup opened
    // as its key opens it.
    static void OpenEveryMenu()
    {
        QMenuBar* bar = Form().menuBar();
        for (QAction* title : bar->actions()) {
            if (!title->isVisible() || title->isSeparator())
                continue;
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
            QApplication::processEvents();
            if (QMenu* menu = title->menu(); menu && menu->isVisible())
                menu->close();
            QApplication::processEvents();
        }
        EveryControl(*Form().MainBar(), [](CommandBarControl& control, int) {
            if (CommandBar* popup = control.PopupBar(); popup && popup->Menu())
                emit popup->Menu()->aboutToShow();
        });
        QApplication::processEvents();
    }

    // The controls a user can use now, by id: enabled, visible and under
    // enabled menus (menu bar), or enabled buttons (toolbars).
    static std::set<long> Usable()
    {
        std::set<long> usable;
        EveryControl(*Form().MainBar(), [&](CommandBarControl& control, int bar) {
            if (control.Tag() == QLatin1String("MRU"))
                return;
            const bool reachable = bar == 1 ? Shell().MenuControl(control.Id()) == &control
                                                  && Shell().MenuReachable(control.Id())
                                            : control.Enabled() && control.Visible();
            if (reachable)
                usable.insert(control.Id());
        });
        return usable;
    }

    // Every command of the bars (no menus, no recent files), each once.
    static std::vector<long> Commands()
    {
        std::set<long> ids;
        EveryControl(*Form().MainBar(), [&](CommandBarControl& control, int) {
            if (!control.PopupBar() && control.Tag() != QLatin1String("MRU"))
                ids.insert(control.Id());
        });
        return {ids.begin(), ids.end()};
    }

    // Tries every road to every command but those in `spared` (they would
    // end the work under test), and checks that nothing ran: no command
    // reached the run tree or the document, no dialog, no message, no new
    // window. `allowed` are the commands the lock leaves on.
public:
    void TryEveryRoad(shell::BaseChild* window, const std::set<long>& allowed, const std::set<long>& spared,
                      const char* when)
    {
        SCOPED_TRACE(when);
        OpenEveryMenu();
        std::set<long> usable = Usable();
        std::set<long> expected = allowed;
        // Stop is reached through the Run menu.
        if (allowed.count(cmd::kStop))
            expected.insert(kRunMenu);
        EXPECT_EQ(usable, expected) << "commands on beside what the lock leaves";

        const std::size_t events = Shell().m_spy.Events.size();
        const std::size_t prompts = Shell().m_prompts.size();
        const std::size_t saves = Shell().m_dialogs->SaveStarts.size();
        const int windows = int(Shell().RunWindows().size());
        const std::vector<long> commands = Commands();
        // Through the menus and toolbars as they show (a grey entry cannot
        // be picked), by the keys of the menu entries, and as the command
        // handler gets a picked control whatever its look.
        for (long id : commands) {
            // About is a modal box; help opens the desktop's browser.
            if (spared.count(id) || id == cmd::kAbout || id == cmd::kHelpTopics || id == cmd::kLogisticRegressionHelp)
                continue;
            Shell().ClickMenu(id);
            Shell().ClickToolbar(id);
            if (CommandBarControl* control = Shell().MenuControl(id); control && !control->Shortcut().isEmpty()) {
                QTest::keySequence(&Form(), QKeySequence(control->Shortcut()));
                QApplication::processEvents();
            }
            Shell().Execute(id);
        }
        std::vector<long> ran;
        for (std::size_t i = events; i < Shell().m_spy.Events.size(); ++i) {
            const long id = Shell().m_spy.Events[i].Id;
            if (std::find(commands.begin(), commands.end(), id) != commands.end() || id == hubevent::kOpenPath
                || id == hubevent::kCreateDocumentWindow)
                ran.push_back(id);
        }
        EXPECT_TRUE(ran.empty()) << "commands carried out: " << testing::PrintToString(ran);
        EXPECT_EQ(Shell().m_prompts.size(), prompts) << "a message was shown";
        EXPECT_EQ(Shell().m_dialogs->SaveStarts.size(), saves) << "a save dialog was shown";
        EXPECT_EQ(int(Shell().RunWindows().size()), windows);

        // The run tree is off, and so is the run tab's close button.
        auto* tree = Shell().Pane()->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        EXPECT_FALSE(tree->isEnabled()) << "the run tree answers";
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_FALSE(Form().Workspace()->Closable(sub)) << "the run's tab can be closed";
        if (QTabBar* tabs = Form().Workspace()->TabBar())
            for (int i = 0; i < tabs->count(); ++i)
                for (auto side : {QTabBar::RightSide, QTabBar::LeftSide}) {
                    if (QWidget* button = tabs->tabButton(i, side)) {
                        EXPECT_FALSE(button->isVisibleTo(tabs)) << "a tab offers its close button";
                    }
                }
        // Closed anyway (Ctrl+F4, the window system): the window stays and
        // says why.
        const std::size_t before = Shell().m_prompts.size();
        EXPECT_FALSE(sub->close()) << "the run's window closed";
        EXPECT_EQ(int(Shell().RunWindows().size()), windows);
        ASSERT_EQ(Shell().m_prompts.size(), before + 1) << "no message said why the window stays";
        EXPECT_EQ(Shell().m_prompts.back().Text.toStdString(), "A run is busy. Stop it before closing.");
        Shell().m_prompts.pop_back();
    }

protected:
    long Genes(shell::BaseChild* window) const
    {
        return foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kGenes), RunOf(window).get(), 0)
            .toLongLong();
    }
};

// F5 on a sample with a validation set; while it evolves every road is
// tried, also after a step inside the run locked and unlocked on its own
// (as a test of the models does) and after the document switched its view
// again. Only Stop runs; Esc stops; afterwards the menus are back.
TEST_F(LockWhileWorking, AnEvolutionLeavesOnlyStopOnEveryRoad)
{
    const QString copy = QStringLiteral("Evolving.gep");
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), copy);
    ASSERT_NE(window, nullptr);
    auto run = RunOf(window);
    ASSERT_TRUE(run->HasTestingSet()) << "the sample needs a validation set";
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeleteValidationSet));
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    SetGenerations(*panel, QStringLiteral("100000000"));
    const QString file = Folder() + QLatin1Char('/') + copy;
    const QByteArray before = Checksum(file);
    const long genes = Genes(window);

    ASSERT_TRUE(StartAndWaitForModel(window)) << "START began no evolution";
    const std::set<long> stop = {cmd::kStop};
    TryEveryRoad(window, stop, stop, "an evolution");

    // Alt+R opens the Run menu, the one left on, with its Stop.
    PressKey(Qt::Key_R, Qt::AltModifier);
    QMenu* shown = nullptr;
    Shell().WaitFor([&] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return shown != nullptr;
    }, 3000);
    ASSERT_NE(shown, nullptr) << "Alt+R opened no menu";
    EXPECT_EQ(shown->title().remove(QLatin1Char('&')).toStdString(), "Run");
    shown->close();
    QApplication::processEvents();

    // A step inside the run with a lock of its own (the record-wise test of
    // the models locks and unlocks through the hub).
    Shell().Send(hubevent::kLockAll, QStringLiteral("LockAll"));
    Shell().Send(hubevent::kUnlock, QStringLiteral("Unlock"));
    TryEveryRoad(window, stop, stop, "a test inside the run");
    // The document switches its view again (a lock and unlock of its own).
    Shell().BaseOf(window)->RefreshActiveView();
    TryEveryRoad(window, stop, stop, "a view switch inside the run");

    EXPECT_TRUE(run->IsBusy()) << "the evolution ended before STOP";
    EXPECT_EQ(VisiblePanel(window), static_cast<QWidget*>(panel));
    EXPECT_TRUE(run->HasTestingSet()) << "the validation set went";
    EXPECT_EQ(Genes(window), genes);
    EXPECT_EQ(Checksum(file), before) << "the run file was written during the evolution";

    // Esc is STOP.
    PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitForRunEnd(window)) << "Esc did not stop the evolution";
    for (long id : {long(cmd::kSave), long(cmd::kShowHistory), long(cmd::kDeleteValidationSet), long(cmd::kStart)})
        EXPECT_TRUE(Shell().MenuReachable(id)) << id;
    auto* tree = Shell().Pane()->findChild<QTreeWidget*>();
    EXPECT_TRUE(tree->isEnabled());
    EXPECT_TRUE(Form().Workspace()->Closable(qobject_cast<QMdiSubWindow*>(window->parentWidget())));

    // CONTINUE from the menu locks the window as START does.
    ASSERT_TRUE(Shell().ClickMenu(cmd::kContinue));
    ASSERT_TRUE(Shell().WaitFor([&] { return run->IsBusy(); }, 20000)) << "Continue started no evolution";
    ASSERT_TRUE(Shell().WaitFor([&] { return !tree->isEnabled(); }, 5000)) << "the run tree answers during Continue";
    TryEveryRoad(window, stop, stop, "a continued evolution");
    ASSERT_TRUE(Shell().ClickMenu(cmd::kStop));
    ASSERT_TRUE(WaitForRunEnd(window));
}

// Deleting the validation set marks the run changed where the user sees it,
// and the command is off for a run without one.
TEST_F(LockWhileWorking, DeleteValidationSetShowsTheUnsavedMarkAndIsOffWithoutASet)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("NoValidation.gep"));
    ASSERT_NE(window, nullptr);
    auto run = RunOf(window);
    ASSERT_TRUE(run->HasTestingSet());
    ASSERT_FALSE(run->Changed());
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    QTabBar* tabs = Form().Workspace()->TabBar();
    ASSERT_NE(tabs, nullptr);
    const auto tabText = [&] {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).contains(QStringLiteral("NoValidation")))
                return tabs->tabText(i);
        return QString();
    };
    EXPECT_FALSE(tabText().contains(QLatin1Char('*'))) << tabText().toStdString();

    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeleteValidationSet));
    ASSERT_TRUE(Shell().WaitFor([&] { return !run->HasTestingSet(); }));
    EXPECT_TRUE(run->Changed());
    // The tab and the title follow the mark once the window has heard of it.
    EXPECT_TRUE(Shell().WaitFor([&] { return tabText().contains(QLatin1Char('*')); }, 5000))
        << tabText().toStdString();
    // The title as the window system shows it ("[*]" shown as "*").
    const auto shownTitle = [&] { return Form().windowHandle() ? Form().windowHandle()->title() : QString(); };
    EXPECT_TRUE(Shell().WaitFor([&] { return shownTitle().startsWith(QStringLiteral("NoValidation*")); }, 5000))
        << shownTitle().toStdString();
    // Nothing left to delete: the command is grey.
    EXPECT_FALSE(Shell().MenuReachable(cmd::kDeleteValidationSet));
    OpenEveryMenu();
    EXPECT_FALSE(Shell().MenuReachable(cmd::kDeleteValidationSet));
}

// A run of 100,000 generated records, whose long work stays behind its
// progress form long enough to be looked at.
class LockDuringLongWork : public LockWhileWorking {
public:
    static void SetUpTestSuite()
    {
        LockWhileWorking::SetUpTestSuite();
        testsupport::GeneratedRun spec;
        spec.Records = 100000;
        spec.Seed = 5;
        spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] - x[2]; };
        s_run = WriteGeneratedRun(QStringLiteral("long-work.gep"), spec, "FF_1_3.db");
    }

protected:
    // At the first turn of the window's thread that shows a progress form,
    // every road is tried (nothing is allowed but the form's own Stop),
    // then the form's Stop is clicked.
    class TryWhileShown {
    public:
        TryWhileShown(LockDuringLongWork& journey, shell::BaseChild* window, const char* what)
            : m_journey(journey), m_window(window), m_what(what)
        {
            m_timer.setInterval(0);
            QObject::connect(&m_timer, &QTimer::timeout, [this] { Turn(); });
            m_timer.start();
        }
        bool Tried = false;

    private:
        void Turn()
        {
            if (Tried)
                return;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<foundation::frmWait*>(top); form && form->isVisible()) {
                    Tried = true;
                    m_timer.stop();
                    m_journey.TryEveryRoad(m_window, {}, {}, m_what);
                    if (auto* stop = form->findChild<QPushButton*>(QStringLiteral("cmdStop")))
                        stop->click();
                    return;
                }
        }
        LockDuringLongWork& m_journey;
        shell::BaseChild* m_window;
        const char* m_what;
        QTimer m_timer;
    };

    shell::BaseChild* OpenWithModels()
    {
        shell::BaseChild* window = OpenFile(s_run);
        EXPECT_TRUE(window && Evolve(window, QStringLiteral("3"))) << "the generated run did not evolve";
        return window && RunOf(window)->Models()->Count() > 0 ? window : nullptr;
    }

    static QString s_run;
};

QString LockDuringLongWork::s_run;

TEST_F(LockDuringLongWork, ADeploymentKeepsTheWindowLocked)
{
    shell::BaseChild* window = OpenWithModels();
    ASSERT_NE(window, nullptr);
    const QByteArray before = Checksum(s_run);
    testsupport::DeployWithoutDialogs(Folder() + QStringLiteral("/locked-deployment"));
    {
        TryWhileShown probe(*this, window, "a deployment");
        ASSERT_TRUE(Shell().ClickMenu(cmd::kDeploySelectedModel));
        EXPECT_TRUE(probe.Tried) << "the deployment showed no progress form";
    }
    Shell().m_prompts.clear();
    EXPECT_EQ(Checksum(s_run), before);
    EXPECT_TRUE(RunOf(window)->HasTestingSet());
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeleteValidationSet)) << "the menus are not back";
}

TEST_F(LockDuringLongWork, TestAllKeepsTheWindowLocked)
{
    shell::BaseChild* window = OpenWithModels();
    ASSERT_NE(window, nullptr);
    const QByteArray before = Checksum(s_run);
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    {
        TryWhileShown probe(*this, window, "Test All");
        ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdResAction(1)")));
        EXPECT_TRUE(probe.Tried) << "Test All showed no progress form";
    }
    Shell().m_prompts.clear();
    EXPECT_EQ(Checksum(s_run), before);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeleteValidationSet)) << "the menus are not back";
}

} // namespace
} // namespace journeys
