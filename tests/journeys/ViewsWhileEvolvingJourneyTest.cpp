// While a run evolves its window shows the Run panel: every other way to a
// view is refused, and each refusal says why in the status bar. The menus'
// view entries are grey. After STOP every view opens again.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IRun.h"
#include "library/document/tree/RunTreeHelper.h"
#include "library/document/tree/frmTree.h"
#include "library/runner/ctlRun.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/StatusBar.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

namespace journeys {
namespace {

class ViewsWhileEvolving : public JourneyFixture {
protected:
    // Clears the message pane, so that each refusal shows its own message.
    static void ClearStatus() { Shell().Form()->MainBar()->GetStatusBar()->SetPaneText(0, QString()); }
};

TEST_F(ViewsWhileEvolving, EveryRefusedSwitchSaysWhyInTheStatusBar)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"));
    ASSERT_NE(window, nullptr);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    SetGenerations(*panel, QStringLiteral("100000000"));
    ASSERT_TRUE(StartAndWaitForModel(window));
    const std::string why = document::frmTree::kRunEvolvingText;

    // Every node of the run tree: the run (its report) and each view.
    auto* tree = Shell().Pane()->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->parent())
            nodes.push_back(*it);
    ASSERT_GE(nodes.size(), 8u) << "the run and its views";
    for (QTreeWidgetItem* node : nodes) {
        SCOPED_TRACE(node->text(0).toStdString());
        ClearStatus();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
        QApplication::processEvents();
        EXPECT_EQ(VisiblePanel(window), static_cast<QWidget*>(panel));
        EXPECT_EQ(Shell().StatusText(0).toStdString(), why);
    }

    // The workspace's Home tab.
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    QTabBar* tabs = sub->mdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    const int home = [&] {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).contains(QStringLiteral("Home")))
                return i;
        return -1;
    }();
    ASSERT_GE(home, 0);
    ClearStatus();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(home).center());
    QApplication::processEvents();
    EXPECT_EQ(sub->mdiArea()->activeSubWindow(), sub) << "the run window left the front";
    EXPECT_EQ(Shell().StatusText(0).toStdString(), why);

    // The menus' views are grey: a user cannot pick them.
    for (long id : {cmd::kHome, cmd::kRunReport, cmd::kHistory})
        EXPECT_FALSE(Shell().MenuReachable(id)) << id;

    ASSERT_TRUE(Shell().ClickMenu(cmd::kStop));
    ASSERT_TRUE(WaitForRunEnd(window));
    EXPECT_TRUE(Shell().MenuReachable(cmd::kHistory));
    ASSERT_TRUE(Shell().ClickMenu(cmd::kHistory));
    EXPECT_NE(VisiblePanel(window), static_cast<QWidget*>(panel));
}

} // namespace
} // namespace journeys
