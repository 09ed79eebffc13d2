/*
 * Checks the three window-frame controls against the Qt widgets they drive: status bar panes, dock
 * panes and the tabs of an MDI area. Each test builds its own main window, changes state through
 * the wrapper, then reads the result both from the wrapper and from the Qt object underneath, so a
 * wrapper that only remembered its own values would fail. The controls work on widgets that the
 * window or area already has, so these are created first. Labels are looked up by object name,
 * which makes those names part of what is tested.
 */
#include "interfaces/MrvnError.h"
#include "platform/controls/DockingPane.h"
#include "platform/controls/DockingPaneManager.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/TabWorkspace.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace controls;

TEST(StatusBar, PanesByIdWidthStyleAndText)
{
    QMainWindow window;
    StatusBar bar(window.statusBar(), nullptr);
    bar.AddPane(0);
    bar.AddPane(1);
    // Adding id 0 again makes no second pane, so the count stays at 2.
    bar.AddPane(0);
    EXPECT_EQ(bar.PaneCount(), 2);
    bar.SetPaneText(1, QStringLiteral("Model 3 is active"));
    EXPECT_EQ(bar.PaneText(1), QStringLiteral("Model 3 is active"));
    EXPECT_EQ(window.statusBar()->findChild<QLabel*>(QStringLiteral("Pane1"))->text(),
              QStringLiteral("Model 3 is active"));
    bar.SetPaneWidth(0, 200);
    EXPECT_EQ(bar.PaneWidth(0), 200);
    // An id that was never added raises an error rather than creating a pane.
    EXPECT_THROW(bar.SetPaneText(7, QStringLiteral("x")), MrvnError);
    bar.SetIdleText(QStringLiteral("Ready"));
    EXPECT_EQ(window.statusBar()->findChild<QLabel*>(QStringLiteral("IdleText"))->text(), QStringLiteral("Ready"));
    bar.SetVisible(false);
    EXPECT_FALSE(bar.Visible());
    // A run named with markup or an ampersand is shown as written.
    bar.SetPaneText(0, QStringLiteral("FF Run: <i>R&D</i>"));
    // With Qt's automatic text format the italic tags would be rendered and vanish from view, so
    // the label has to be set to plain text.
    auto* pane = window.statusBar()->findChild<QLabel*>(QStringLiteral("Pane0"));
    EXPECT_EQ(pane->textFormat(), Qt::PlainText);
    EXPECT_EQ(pane->text(), QStringLiteral("FF Run: <i>R&D</i>"));
    EXPECT_EQ(window.statusBar()->findChild<QLabel*>(QStringLiteral("IdleText"))->textFormat(), Qt::PlainText);
}

TEST(DockingPaneManager, PanesDockBesideNeighbourAndLayoutRoundTrips)
{
    QMainWindow window;
    window.setCentralWidget(new QMdiArea);
    DockingPaneManager manager(&window);
    DockingPane* tree = manager.CreatePane(7, 250, 400, 0, nullptr);
    // Placed relative to the first pane, so it lands in the same left dock area.
    DockingPane* other = manager.CreatePane(9, 250, 200, 3, tree);
    tree->SetTitle(QStringLiteral("Runs"));
    tree->SetHandle(new QLabel(QStringLiteral("tree")));
    EXPECT_EQ(window.dockWidgetArea(tree), Qt::LeftDockWidgetArea);
    EXPECT_EQ(window.dockWidgetArea(other), Qt::LeftDockWidgetArea);
    EXPECT_EQ(manager.FindPane(9), other);
    EXPECT_EQ(manager.FindPane(8), nullptr);
    EXPECT_EQ(tree->sizeHint().width(), 250);

    // The state is taken with both panes on the left. Moving one to the right afterwards gives the
    // restore something to undo, and the assertion after the move proves that it took place.
    const QString state = manager.SaveStateToString();
    window.addDockWidget(Qt::RightDockWidgetArea, other);
    ASSERT_EQ(window.dockWidgetArea(other), Qt::RightDockWidgetArea);
    EXPECT_TRUE(manager.LoadStateFromString(state));
    EXPECT_EQ(window.dockWidgetArea(other), Qt::LeftDockWidgetArea);
    // Text that is no saved layout is reported by a false result, not by an exception.
    EXPECT_FALSE(manager.LoadStateFromString(QStringLiteral("NULL")));
    EXPECT_FALSE(manager.LoadStateFromString(QStringLiteral("!!")));

    tree->SetOptions(1);
    EXPECT_FALSE(tree->features() & QDockWidget::DockWidgetClosable);
}

TEST(TabWorkspace, NewItemClosableAndEnabledTabs)
{
    QMainWindow window;
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    window.show();
    TabWorkspace workspace(area, nullptr);
    std::vector<QMdiSubWindow*> spy;
    // Connected before the first window is added, since a signal sent earlier would be missed.
    QObject::connect(&workspace, &TabWorkspace::NewItem, [&](QMdiSubWindow* item) { spy.push_back(item); });
    QMdiSubWindow* a = workspace.AddWindow(new QLabel(QStringLiteral("a")));
    QMdiSubWindow* b = workspace.AddWindow(new QLabel(QStringLiteral("b")));
    a->show();
    b->show();
    ASSERT_EQ(spy.size(), 2u);
    EXPECT_EQ(spy[0], a);
    EXPECT_EQ(workspace.Count(), 2);
    EXPECT_EQ(workspace.Item(1), b);

    QTabBar* bar = workspace.TabBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 2);
    workspace.SetClosable(a, false);
    EXPECT_FALSE(workspace.Closable(a));
    // The widget style decides on which side of a tab the close button sits, so both sides are
    // tried.
    QWidget* closeA = bar->tabButton(0, QTabBar::RightSide);
    if (!closeA)
        closeA = bar->tabButton(0, QTabBar::LeftSide);
    ASSERT_NE(closeA, nullptr);
    // The button stays on the tab and is only hidden, hence the check that it still exists.
    EXPECT_TRUE(closeA->isHidden());

    workspace.SetTabEnabled(b, false);
    EXPECT_FALSE(bar->isTabEnabled(1));
    EXPECT_TRUE(bar->isTabEnabled(0));
    workspace.SetTabEnabled(b, true);
    EXPECT_TRUE(bar->isTabEnabled(1));

    // Tab captions: "&" is no keyboard mark, and "[*]" marks unsaved changes.
    const struct {
        QString title;
        bool modified;
        QString tab;
    } cases[] = {
        {"R&D <i>run</i>[*]", false, "R&&D <i>run</i>"},
        {"R&D <i>run</i>[*]", true, "R&&D <i>run</i>*"},
        {"Diabetes[*]", true, "Diabetes*"},
        {"Plain", true, "Plain"},
    };
    for (const auto& c : cases) {
        // The caption is set on the inner widget, as a document would do it, and has to travel
        // through the sub-window to the tab. QTabBar takes a single ampersand as a shortcut mark,
        // so "R&D" must arrive as "R&&D". "Plain" has no "[*]" placeholder and so shows no
        // asterisk even when modified.
        b->widget()->setWindowTitle(c.title);
        b->widget()->setWindowModified(c.modified);
        QApplication::processEvents();
        EXPECT_EQ(bar->tabText(1), c.tab) << c.title.toStdString() << " " << c.modified;
        EXPECT_EQ(b->isWindowModified(), c.modified) << "the sub-window follows its widget";
    }
}
