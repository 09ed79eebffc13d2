// The main window's title names the run in front, with the mark of unsaved
// changes, and the program after it; with the home page in front it is the
// program's caption alone. It follows each switch of window, each change
// and each save.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IRun.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>

namespace journeys {
namespace {

class WindowTitleJourney : public JourneyFixture {
protected:
    // The title as the window system shows it: "[*]" is "*" while the
    // window is marked modified, and nothing otherwise.
    static QString ShownTitle()
    {
        QApplication::processEvents();
        QWindow* handle = Shell().Form()->windowHandle();
        return handle ? handle->title() : QString();
    }
    static QString Caption() { return Shell().Form()->CaptionText(); }
    static void Activate(shell::BaseChild* window)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(sub, nullptr);
        sub->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
    }
};

TEST_F(WindowTitleJourney, NamesTheRunInFrontWithItsUnsavedMark)
{
    ASSERT_FALSE(Caption().isEmpty());
    shell::BaseChild* first = OpenSample(QStringLiteral("Sunspots.gep"), QStringLiteral("Title Sunspots.gep"));
    ASSERT_NE(first, nullptr);
    const QString dash = QStringLiteral(" \u2014 ");
    EXPECT_EQ(ShownTitle(), QStringLiteral("Title Sunspots") + dash + Caption());

    shell::BaseChild* second = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Title Diabetes.gep"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ShownTitle(), QStringLiteral("Title Diabetes") + dash + Caption());

    // A change shows the mark at once; the other run's title has none.
    ASSERT_TRUE(Evolve(second));
    ASSERT_TRUE(RunOf(second)->Changed());
    EXPECT_EQ(ShownTitle(), QStringLiteral("Title Diabetes*") + dash + Caption());
    Activate(first);
    EXPECT_EQ(ShownTitle(), QStringLiteral("Title Sunspots") + dash + Caption());
    Activate(second);
    EXPECT_EQ(ShownTitle(), QStringLiteral("Title Diabetes*") + dash + Caption());

    // Saved: the mark goes.
    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    ASSERT_TRUE(Shell().WaitFor([&] { return !RunOf(second)->Changed(); }));
    EXPECT_EQ(ShownTitle(), QStringLiteral("Title Diabetes") + dash + Caption());

    // The home page in front: the program's caption alone.
    Shell().Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("CAPTION"),
                 QStringLiteral("Home"));
    EXPECT_EQ(ShownTitle(), Caption());

    // The last run closed: the caption alone as well.
    Activate(first);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kClose));
    Activate(second);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kClose));
    ASSERT_TRUE(Shell().WaitFor([] { return Shell().RunWindows().empty(); }));
    EXPECT_EQ(ShownTitle(), Caption());
}

} // namespace
} // namespace journeys
