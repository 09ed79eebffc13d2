// The main window with keys only, as a user who types: every road that shows
// a run leaves the keyboard focus in the view it shows, so that the keys
// typed next reach the menus; the run tree is walked with the arrows; each
// menu gives every entry its own access letter; Ctrl+Tab changes no window
// while the window is locked.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IPanel.h"
#include "interfaces/IRun.h"
#include "library/document/tree/RunTreeHelper.h"
#include "library/document/tree/frmTree.h"
#include "platform/controls/CodeEdit.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <map>

namespace journeys {
namespace {

// The entry's access letter ("&&" is a plain "&"); none when it has none.
QChar AccessLetter(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

class KeyboardJourney : public JourneyFixture {
protected:
    // The widget that has the keyboard focus lies in the view the run
    // window shows.
    ::testing::AssertionResult FocusInView(shell::BaseChild* window) const
    {
        QWidget* focus = QApplication::focusWidget();
        QWidget* panel = VisiblePanel(window);
        if (!panel)
            return ::testing::AssertionFailure() << "the run window shows no view";
        if (!focus)
            return ::testing::AssertionFailure() << "no widget has the keyboard focus";
        if (focus != panel && !panel->isAncestorOf(focus))
            return ::testing::AssertionFailure()
                   << "the focus is on " << focus->metaObject()->className() << " \""
                   << focus->objectName().toStdString() << "\", outside the view";
        return ::testing::AssertionSuccess();
    }

    // Alt+V typed where the focus is opens the View menu.
    static ::testing::AssertionResult AltVOpensTheViewMenu()
    {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return ::testing::AssertionFailure() << "no widget has the keyboard focus";
        QTest::keyClick(focus, Qt::Key_V, Qt::AltModifier);
        const bool opened = Shell().WaitFor(
            [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->title() == QLatin1String("&View");
            },
            3000);
        // Esc closes the menu, a second Esc leaves the menu bar: the focus
        // is back where it was.
        for (int i = 0; i < 2; ++i) {
            QWidget* popup = QApplication::activePopupWidget();
            QWidget* at = popup ? popup : QApplication::focusWidget();
            if (qobject_cast<QMenu*>(at) || qobject_cast<QMenuBar*>(at))
                QTest::keyClick(at, Qt::Key_Escape);
        }
        QApplication::processEvents();
        return opened ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "Alt+V opened no View menu";
    }

    // The run node of the run in the tree.
    static QTreeWidgetItem* RunNode(const std::shared_ptr<IRun>& run)
    {
        QTreeWidget* tree = Shell().Pane()->Tree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if (document::RunTreeHelper::GetRunNode(*it) == *it
                && document::RunTreeHelper::GetRunKey(document::RunTreeHelper::Key(*it)) == run->HashCode())
                return *it;
        return nullptr;
    }

    // Clicks the node with the mouse, as a user does.
    static void ClickNode(QTreeWidgetItem* node)
    {
        QTreeWidget* tree = Shell().Pane()->Tree();
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    static QString ShownView(QWidget* panel)
    {
        auto* shown = dynamic_cast<IPanel*>(panel);
        return shown ? shown->FeatureName() : QString();
    }

    static void ActivateMainWindow()
    {
        Shell().Form()->activateWindow();
        QTest::qWaitForWindowActive(Shell().Form());
    }
};

// Every menu of the main window, its submenus included: one entry shown per
// access letter.
TEST_F(KeyboardJourney, EachMenuGivesEveryEntryItsOwnAccessLetter)
{
    std::vector<std::pair<QString, QMenu*>> menus;
    for (QAction* action : Shell().Form()->menuBar()->actions())
        if (action->menu())
            menus.emplace_back(action->text(), action->menu());
    ASSERT_GE(menus.size(), 7u);
    std::map<QChar, QStringList> bar;
    for (const auto& [title, menu] : menus)
        bar[AccessLetter(title)] << title;
    for (std::size_t i = 0; i < menus.size(); ++i) {
        const auto [title, menu] = menus[i];
        std::map<QChar, QStringList> letters;
        for (QAction* action : menu->actions()) {
            // The entries a user meets: a recent-run entry with no run
            // behind it is hidden.
            if (action->isSeparator() || action->text().isEmpty() || !action->isVisible())
                continue;
            const QChar letter = AccessLetter(action->text());
            EXPECT_FALSE(letter.isNull()) << title.toStdString() << " > " << action->text().toStdString()
                                          << " has no access letter";
            if (!letter.isNull())
                letters[letter] << action->text();
            if (action->menu())
                menus.emplace_back(title + QStringLiteral(" > ") + action->text(), action->menu());
        }
        for (const auto& [letter, texts] : letters)
            EXPECT_EQ(texts.size(), 1) << title.toStdString() << ": '" << QString(letter).toStdString() << "' on "
                                       << texts.join(QStringLiteral(", ")).toStdString();
    }
    for (const auto& [letter, texts] : bar)
        EXPECT_EQ(texts.size(), 1) << "menu bar: " << texts.join(QStringLiteral(", ")).toStdString();
}

// Opened with File > Open, a view picked from the View menu, another run's
// node clicked in the tree: each time the focus is in the view shown, and
// Alt+V typed there opens the View menu.
TEST_F(KeyboardJourney, EveryRoadToARunLeavesTheKeysWithItsView)
{
    ActivateMainWindow();
    shell::BaseChild* first = OpenSample(QStringLiteral("Iris.gep"), QStringLiteral("Keys Iris.gep"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WaitForComplete(first));
    QApplication::processEvents();
    EXPECT_TRUE(FocusInView(first)) << "after File > Open";
    EXPECT_TRUE(AltVOpensTheViewMenu()) << "after File > Open";

    ASSERT_TRUE(Shell().ClickMenu(cmd::kBuiltInFunctions));
    EXPECT_EQ(ShownView(VisiblePanel(first)), QStringLiteral("Functions"));
    EXPECT_TRUE(FocusInView(first)) << "after View > Functions";
    EXPECT_TRUE(AltVOpensTheViewMenu()) << "after View > Functions";

    shell::BaseChild* second = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Keys Diabetes.gep"));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitForComplete(second));
    EXPECT_TRUE(FocusInView(second)) << "after opening a second run";

    // The first run's Functions node, clicked with the mouse.
    QTreeWidgetItem* runNode = RunNode(RunOf(first));
    ASSERT_NE(runNode, nullptr);
    QTreeWidgetItem* functions = nullptr;
    for (int i = 0; i < runNode->childCount(); ++i)
        if (document::RunTreeHelper::Tag(runNode->child(i)).section(QLatin1Char(':'), 0, 0)
            == QLatin1String("Functions"))
            functions = runNode->child(i);
    ASSERT_NE(functions, nullptr);
    // The click shows the run's window and keeps the keys in the tree,
    // where the user clicked (the arrows walk on from there); Tab goes on
    // to the view.
    ClickNode(functions);
    EXPECT_EQ(Active(), first);
    EXPECT_EQ(ShownView(VisiblePanel(first)), QStringLiteral("Functions"));
    EXPECT_EQ(QApplication::focusWidget(), Shell().Pane()->Tree());
    EXPECT_TRUE(AltVOpensTheViewMenu()) << "after a click on the other run's node";
}

// After a click on a node, Up and Down walk the tree: each node they land on
// shows its view, and the focus stays in the tree for the next key.
TEST_F(KeyboardJourney, TheArrowKeysWalkTheRunTreeAndShowEachView)
{
    ActivateMainWindow();
    shell::BaseChild* window = OpenSample(QStringLiteral("Iris.gep"), QStringLiteral("Tree Iris.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    QTreeWidget* tree = Shell().Pane()->Tree();
    QTreeWidgetItem* runNode = RunNode(RunOf(window));
    ASSERT_NE(runNode, nullptr);
    ASSERT_GE(runNode->childCount(), 3);
    ClickNode(runNode->child(0));
    ASSERT_EQ(QApplication::focusWidget(), tree);
    const auto viewOf = [](QTreeWidgetItem* node) {
        return document::RunTreeHelper::Tag(node).section(QLatin1Char(':'), 0, 0);
    };
    EXPECT_EQ(ShownView(VisiblePanel(window)), viewOf(runNode->child(0)));

    // Down to the nodes that want no model, then Up back to the first.
    for (int i = 1; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QApplication::processEvents();
        ASSERT_EQ(tree->currentItem(), runNode->child(i));
        EXPECT_EQ(ShownView(VisiblePanel(window)), viewOf(runNode->child(i))) << "Down to node " << i;
        EXPECT_EQ(QApplication::focusWidget(), tree) << "after Down to node " << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(tree->currentItem(), runNode->child(0));
    EXPECT_EQ(ShownView(VisiblePanel(window)), viewOf(runNode->child(0))) << "Up to the first node";
}

// While a run evolves the window is locked: Ctrl+Tab typed in the run
// window changes no window and leaves none minimised, also after STOP.
TEST_F(KeyboardJourney, CtrlTabChangesNoWindowWhileTheWindowIsLocked)
{
    ActivateMainWindow();
    shell::BaseChild* other = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Lock Diabetes.gep"));
    ASSERT_NE(other, nullptr);
    shell::BaseChild* window = OpenSample(QStringLiteral("Iris.gep"), QStringLiteral("Lock Iris.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    SetGenerations(*panel, QStringLiteral("1000000"));
    ASSERT_TRUE(StartAndWaitForModel(window));
    ASSERT_TRUE(Shell().Form()->CommandsLocked() || Shell().Form()->IsLocked());

    QMdiArea* area = Shell().Form()->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QMdiSubWindow* front = area->activeSubWindow();
    ASSERT_NE(front, nullptr);
    const auto noneMinimised = [area] {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->isVisible() && sub->isMinimized())
                return false;
        return true;
    };
    // The user clicks a control of the run window that stays on while the
    // run evolves (not STOP), so that the keys go to the window.
    QWidget* runPanel = VisiblePanel(window);
    ASSERT_NE(runPanel, nullptr);
    for (QWidget* control : runPanel->findChildren<QWidget*>()) {
        if (window->isAncestorOf(QApplication::focusWidget()))
            break;
        if (control->isVisible() && control->isEnabled() && (control->focusPolicy() & Qt::ClickFocus)
            && !qobject_cast<QAbstractButton*>(control) && !control->size().isEmpty())
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    ASSERT_TRUE(window->isAncestorOf(QApplication::focusWidget())) << "no control of the run window took the focus";
    for (int turn = 0; turn < 2; ++turn) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyPress(focus, Qt::Key_Control);
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyRelease(focus, Qt::Key_Control);
        QApplication::processEvents();
        EXPECT_EQ(area->activeSubWindow(), front) << "Ctrl+Tab " << turn + 1;
        EXPECT_TRUE(noneMinimised()) << "Ctrl+Tab " << turn + 1;
    }
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStop")));
    ASSERT_TRUE(WaitForRunEnd(window));
    QApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), front);
    EXPECT_TRUE(noneMinimised()) << "after STOP";
}

// Ctrl+Tab typed in the code of the script editor, a dialog of the
// Functions panel, stays in the dialog: the run windows behind it do not
// change, and none is left minimised once Esc has closed the editor.
TEST_F(KeyboardJourney, CtrlTabInTheScriptEditorChangesNoRunWindow)
{
    ActivateMainWindow();
    shell::BaseChild* other = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Editor Diabetes.gep"));
    ASSERT_NE(other, nullptr);
    shell::BaseChild* window = OpenSample(QStringLiteral("Iris.gep"), QStringLiteral("Editor Iris.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    ASSERT_TRUE(ShowView(window, QStringLiteral("Functions")));
    QMdiArea* area = Shell().Form()->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QMdiSubWindow* front = area->activeSubWindow();
    ASSERT_NE(front, nullptr);

    bool typed = false;
    QMdiSubWindow* frontWhileOpen = nullptr;
    // The editor shows modal: the keys are typed once it is up.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        if (auto* code = dialog->findChild<controls::CodeEdit*>()) {
            QTest::mouseClick(code->Editor()->viewport(), Qt::LeftButton, {}, QPoint(40, 8));
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QTest::keyPress(focus, Qt::Key_Control);
            QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
            QTest::keyRelease(focus, Qt::Key_Control);
            QApplication::processEvents();
            frontWhileOpen = area->activeSubWindow();
            typed = true;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kNewDynamicFunction));
    poll.stop();
    QApplication::processEvents();
    ASSERT_TRUE(typed) << "the script editor did not open";
    EXPECT_EQ(frontWhileOpen, front);
    EXPECT_EQ(area->activeSubWindow(), front);
    for (QMdiSubWindow* sub : area->subWindowList())
        EXPECT_FALSE(sub->isVisible() && sub->isMinimized()) << sub->windowTitle().toStdString();
}

} // namespace
} // namespace journeys
