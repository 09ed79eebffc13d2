// The home window in the real shell: shown at start, and every way of
// leaving it (new run, open, sample, recent run, last session) and of coming
// back to it (View > Home, the tree's root).
#include "DocumentShellFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IHub.h"
#include "interfaces/IMRUList.h"
#include "interfaces/IRun.h"
#include "library/document/pages/HomePage.h"
#include "library/document/pages/HomeRequests.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/RegistryLib.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "support/QuickClick.h"

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace documenttest;

namespace {

class HomeShellTest : public DocumentShellFixture {
protected:
    shell::BaseChild* HomeWindow() const
    {
        for (QWidget* form : Form()->ChildForms())
            if (auto* child = qobject_cast<shell::BaseChild*>(form); child && child->Caption() == QLatin1String("Home"))
                return child;
        return nullptr;
    }
    document::HomePage* Home() const
    {
        shell::BaseChild* window = HomeWindow();
        return window ? window->findChild<document::HomePage*>() : nullptr;
    }
    // Closes the run windows by the menu command and lets the work it posted
    // run: no run window is left and the home window is in front.
    void CloseToHome(long command)
    {
        Execute(command);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(RunWindows().empty());
        ASSERT_EQ(Front(), HomeWindow());
    }
    // The visible elements of the home screen with that name, top to bottom,
    // as drawn (the recent runs are placed, not owned, by their column).
    static void Collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found)
    {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name && child->isVisible())
                found.push_back(child);
            Collect(child, name, found);
        }
    }
    std::vector<QQuickItem*> Elements(const char* name) const
    {
        std::vector<QQuickItem*> found;
        document::HomePage* home = Home();
        if (!home || !home->Screen())
            return found;
        Collect(home->Screen(), QLatin1String(name), found);
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return found;
    }
    QQuickItem* Element(const char* name, const QString& tagOrText = QString()) const
    {
        for (QQuickItem* item : Elements(name))
            if (tagOrText.isEmpty() || item->property("tag").toString() == tagOrText
                || item->property("text").toString() == tagOrText)
                return item;
        return nullptr;
    }
    void Click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        testsupport::ClickQuickItem(Home()->View(), item);
    }
    QWidget* Front() const
    {
        QMdiArea* area = Form()->findChild<QMdiArea*>();
        QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
        if (area && !sub)
            sub = area->currentSubWindow();
        return sub ? sub->widget() : nullptr;
    }
    bool RunOpen(const QString& path) const
    {
        for (shell::BaseChild* window : RunWindows())
            if (auto run = RunOf(window); run && run->OriginalPath() == path)
                return true;
        return false;
    }
    void StartBig()
    {
        Start();
        Form()->resize(1200, 800);
        Form()->show();
        QApplication::processEvents();
    }
};

TEST_F(HomeShellTest, StartsWithTheHomeScreenInFront)
{
    StartBig();
    ASSERT_NE(HomeWindow(), nullptr);
    ASSERT_NE(Home(), nullptr);
    EXPECT_TRUE(HomeWindow()->isVisible());
    EXPECT_TRUE(Home()->isVisible());
    ASSERT_TRUE(Home()->Screen()) << Home()->ScreenErrors().toStdString();
    EXPECT_NE(Element("NewRun"), nullptr);
    EXPECT_NE(Element("OpenRun"), nullptr);
    // Four samples per category, each installed beside the program.
    const auto samples = Elements("SampleRun");
    EXPECT_EQ(samples.size(), 20U);
    for (QQuickItem* sample : samples)
        EXPECT_TRUE(QFileInfo::exists(sample->property("tag").toString()))
            << sample->property("tag").toString().toStdString();
    EXPECT_TRUE(RunWindows().empty());
}

TEST_F(HomeShellTest, TheShellsEventsRebuildTheScreenOnceOnTheNextTurn)
{
    StartBig();
    ASSERT_NE(Home(), nullptr);
    QApplication::processEvents();
    int rebuilds = 0;
    QObject::connect(Home(), &document::HomePage::ScreenChanged, [&] { ++rebuilds; });
    // The recent list changes twice and the home window is activated again.
    const QString own = QString::number(document::HomeWindowHandle(Home()));
    for (long id : {hubevent::kMruChanged, hubevent::kMruChanged, hubevent::kChildActivated}) {
        auto args = Hub()->CreateArgs(id, QStringLiteral("MRU"), QStringLiteral("HWND"), own);
        Hub()->SendEvent(Form(), *args);
    }
    EXPECT_EQ(rebuilds, 0) << "rebuilt under the event that asked";
    QApplication::processEvents();
    EXPECT_EQ(rebuilds, 1);
    ASSERT_TRUE(Home()->Screen()) << Home()->ScreenErrors().toStdString();
    EXPECT_NE(Element("OpenRun"), nullptr);
}

// Behind a run window the home screen does nothing as runs open; it shows
// the runs opened meanwhile when it comes to the front. Its two screens
// (without recent runs, with them) were made with the window and are only
// fed the list: none is made again.
TEST_F(HomeShellTest, BehindARunWindowTheScreenShowsTheNewRunsOnlyWhenItComesToTheFront)
{
    StartBig();
    ASSERT_NE(Home(), nullptr);
    QApplication::processEvents();
    const QPointer<QQuickItem> shown = Home()->Screen();
    ASSERT_FALSE(shown.isNull()) << Home()->ScreenErrors().toStdString();
    ASSERT_TRUE(Elements("RecentRun").empty());
    int listed = 0;
    QObject::connect(Home(), &document::HomePage::RecentRunsChanged, [&] { ++listed; });
    // The screens made with the window.
    const QList<QQuickItem*> made = Home()->View()->rootObject()->childItems();
    ASSERT_EQ(made.size(), 2);
    const QString first = Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("Behind1.gep"));
    const QString second = Sample(QStringLiteral("Multiplexer6.gep"), QStringLiteral("Behind2.gep"));
    OpenWithCommand(first);
    OpenWithCommand(second);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_EQ(RunWindows().size(), 2U);
    ASSERT_NE(Front(), HomeWindow());
    EXPECT_EQ(Home()->Screen(), shown.data()) << "the home screen changed behind the run windows";
    EXPECT_EQ(listed, 0);

    Execute(cmd::kHome);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(Front(), HomeWindow());
    EXPECT_EQ(listed, 1);
    ASSERT_NE(Home()->Screen(), nullptr) << Home()->ScreenErrors().toStdString();
    EXPECT_NE(Element("RecentRun", first), nullptr);
    EXPECT_NE(Element("RecentRun", second), nullptr);
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(Home()->View()->rootObject()->childItems(), made) << "a screen was made again";
    EXPECT_TRUE(made.contains(Home()->Screen()));
}

// Closing the last run brings the home screen to the front with the runs
// just closed at the head of its list, on the screen made with the window.
TEST_F(HomeShellTest, ClosingTheLastRunShowsTheNewRecentList)
{
    StartBig();
    const QString first = Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("Closed1.gep"));
    const QString second = Sample(QStringLiteral("Sunspots.gep"), QStringLiteral("Closed2.gep"));
    OpenWithCommand(first);
    ASSERT_NO_FATAL_FAILURE(CloseToHome(cmd::kClose));
    const QPointer<QQuickItem> shown = Home()->Screen();
    auto recent = Elements("RecentRun");
    ASSERT_EQ(recent.size(), 1U);
    EXPECT_EQ(recent[0]->property("tag").toString(), first);
    EXPECT_EQ(recent[0]->property("name").toString(), QLatin1String("Closed1"));

    OpenWithCommand(second);
    OpenWithCommand(first);
    ASSERT_NO_FATAL_FAILURE(CloseToHome(cmd::kCloseAll));
    EXPECT_EQ(Home()->Screen(), shown.data());
    recent = Elements("RecentRun");
    ASSERT_EQ(recent.size(), 2U);
    EXPECT_EQ(recent[0]->property("tag").toString(), first);
    EXPECT_EQ(recent[1]->property("tag").toString(), second);
    // What it shows: the names and categories, drawn.
    const auto texts = [](QQuickItem* item) {
        QStringList shownTexts;
        for (QObject* child : item->findChildren<QObject*>())
            if (child->metaObject()->indexOfProperty("text") >= 0)
                shownTexts << child->property("text").toString();
        return shownTexts;
    };
    EXPECT_TRUE(texts(recent[1]).contains(QLatin1String("Closed2"))) << texts(recent[1]).join('|').toStdString();
    EXPECT_TRUE(texts(recent[1]).contains(QLatin1String("Time Series"))) << texts(recent[1]).join('|').toStdString();
    Click(Element("RecentRun", second));
    EXPECT_TRUE(RunOpen(second));
}

TEST_F(HomeShellTest, SampleRunOpensFromTheHomeScreen)
{
    StartBig();
    Click(Element("SampleRun", QStringLiteral("Breast cancer diagnosis")));
    ASSERT_EQ(RunWindows().size(), 1U);
    EXPECT_EQ(RunOf(RunWindows().front())->ProblemCategory(), 1);
    // The run is in front; the home window stays one click away.
    EXPECT_NE(Front(), HomeWindow());
    EXPECT_NE(HomeWindow(), nullptr);
}

TEST_F(HomeShellTest, OpenAndNewRunComeFromTheHomeScreen)
{
    StartBig();
    const QString path = Sample(QStringLiteral("Sunspots.gep"));
    m_dialogs->Opens.push_back(path);
    Click(Element("OpenRun"));
    EXPECT_TRUE(RunOpen(path));

    // The new-run wizard comes up; closing it makes no run.
    QString wizard;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->isModal()) {
                wizard = QString::fromLatin1(window->metaObject()->className());
                window->close();
            }
    });
    Execute(cmd::kHome);
    Click(Element("NewRun"));
    EXPECT_EQ(m_spy.Count(hubevent::kChildRequestNew), 1);
    EXPECT_FALSE(wizard.isEmpty());
    EXPECT_EQ(RunWindows().size(), 1U);
}

TEST_F(HomeShellTest, RecentRunsOpenAndCanBeRemoved)
{
    StartBig();
    const QString first = Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("First.gep"));
    const QString second = Sample(QStringLiteral("Multiplexer6.gep"), QStringLiteral("Second.gep"));
    OpenWithCommand(first);
    OpenWithCommand(second);
    ASSERT_EQ(RunWindows().size(), 2U);
    // Both are listed when the home screen is in front, the newest first,
    // and name their category.
    Execute(cmd::kHome);
    QApplication::processEvents();
    const auto recent = Elements("RecentRun");
    ASSERT_EQ(recent.size(), 2U);
    EXPECT_EQ(recent[0]->property("tag").toString(), second);
    EXPECT_EQ(recent[0]->property("name").toString(), QLatin1String("Second"));
    EXPECT_EQ(recent[1]->property("tag").toString(), first);

    Execute(cmd::kCloseAll);
    QApplication::processEvents();
    ASSERT_TRUE(RunWindows().empty());
    Click(Element("RecentRun", first));
    EXPECT_TRUE(RunOpen(first));
    EXPECT_FALSE(RunOpen(second));

    Execute(cmd::kHome);
    Click(Element("DeleteRecentRun", second));
    EXPECT_EQ(Element("RecentRun", second), nullptr);
    EXPECT_NE(Element("RecentRun", first), nullptr);
    QString name;
    QString path;
    QVariant extra;
    std::vector<QString> listed;
    IMRUList* list = m_module->Context().MruList;
    list->Reset();
    while (list->NextItem(name, path, extra))
        listed.push_back(path);
    EXPECT_EQ(listed, std::vector<QString>{first});
}

TEST_F(HomeShellTest, LastSessionReopensFromTheHomeScreen)
{
    const QString first = Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("A.gep"));
    const QString second = Sample(QStringLiteral("Sunspots.gep"), QStringLiteral("B.gep"));
    foundation::RegistryLib::SaveSettingValue(QStringLiteral("Sessions"), QStringLiteral("Last"),
                                              first + QLatin1Char('\t') + second);
    StartBig();
    Click(Element("LastSession"));
    EXPECT_TRUE(RunOpen(first));
    EXPECT_TRUE(RunOpen(second));
}

TEST_F(HomeShellTest, ViewHomeAndTheTreeRootBringTheHomeScreenBack)
{
    StartBig();
    OpenWithCommand(Sample(QStringLiteral("Diabetes.gep")));
    ASSERT_EQ(RunWindows().size(), 1U);
    EXPECT_EQ(Front(), RunWindows().front());

    Execute(cmd::kHome);
    EXPECT_EQ(Front(), HomeWindow());

    Form()->findChild<QMdiArea*>()->activatePreviousSubWindow();
    QApplication::processEvents();
    ASSERT_EQ(Front(), RunWindows().front());
    QTreeWidget* tree = Pane()->Tree();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    Pane()->tvTree_NodeClick(tree->topLevelItem(0));
    QApplication::processEvents();
    EXPECT_EQ(Front(), HomeWindow());
}

// A run window coming to the front over the home screen does not make the
// screen draw itself again at its window's restored size; back in front it
// fills its page, at the size the main window has then.
TEST_F(HomeShellTest, BehindARunWindowTheScreenKeepsItsSizeAndFillsThePageWhenBack)
{
    StartBig();
    QApplication::processEvents();
    document::HomePage* home = Home();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->View()->geometry(), home->rect());
    const QSize inFront = home->View()->size();

    OpenWithCommand(Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("Behind.gep")));
    ASSERT_NE(Front(), HomeWindow());
    QApplication::processEvents();
    EXPECT_NE(home->size(), inFront) << "the home window kept its maximized size behind the run";
    EXPECT_EQ(home->View()->size(), inFront) << "the hidden screen was drawn at another size";

    Form()->resize(1000, 700);
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(CloseToHome(cmd::kClose));
    QApplication::processEvents();
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->View()->geometry(), home->rect());
    EXPECT_NE(home->View()->size(), inFront) << "the main window's new size did not reach the screen";
    EXPECT_EQ(home->View()->grabFramebuffer().size(), home->View()->size() * home->View()->devicePixelRatio());
}

// The window over the home screen restored: the screen, uncovered at its own
// restored size, fills its page again.
TEST_F(HomeShellTest, UncoveredWithoutBeingResizedTheScreenFillsItsPage)
{
    StartBig();
    document::HomePage* home = Home();
    ASSERT_NE(home, nullptr);
    OpenWithCommand(Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("Over.gep")));
    QWidget* run = Front();
    ASSERT_NE(run, HomeWindow());
    auto* homeWindow = qobject_cast<QMdiSubWindow*>(HomeWindow()->parentWidget());
    auto* runWindow = qobject_cast<QMdiSubWindow*>(run->parentWidget());
    ASSERT_NE(homeWindow, nullptr);
    ASSERT_NE(runWindow, nullptr);
    homeWindow->setGeometry(0, 0, 500, 400);
    QApplication::processEvents();
    ASSERT_NE(home->View()->geometry(), home->rect()) << "the covered screen followed its page";

    runWindow->showNormal();
    runWindow->setGeometry(520, 0, 300, 300);
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
    EXPECT_EQ(home->View()->geometry(), home->rect());
}

// The main window showing the home screen with two recent runs. Set
// MRVN_HOME_PAGE_PNG to a file path to keep it (docs/home-page.png).
TEST_F(HomeShellTest, HomeScreenWithRecentRunsCanBePictured)
{
    StartBig();
    OpenWithCommand(Sample(QStringLiteral("BreastCancer.gep"), QStringLiteral("Breast cancer study.gep")));
    OpenWithCommand(Sample(QStringLiteral("Diabetes.gep"), QStringLiteral("Diabetes 2026.gep")));
    Execute(cmd::kHome);
    Form()->resize(1200, 760);
    const QList<QDockWidget*> docks = Form()->findChildren<QDockWidget*>();
    if (!docks.isEmpty())
        Form()->resizeDocks({docks.first()}, {240}, Qt::Horizontal);
    QApplication::processEvents();
    const auto recent = Elements("RecentRun");
    ASSERT_EQ(recent.size(), 2U);
    // Opened runs are listed with their problem category, newest first.
    const auto texts = [](QQuickItem* item) {
        QStringList shown;
        for (QObject* child : item->findChildren<QObject*>())
            if (child->metaObject()->indexOfProperty("text") >= 0)
                shown << child->property("text").toString();
        return shown;
    };
    EXPECT_TRUE(texts(recent[0]).contains(QLatin1String("Function Finding")))
        << texts(recent[0]).join('|').toStdString();
    EXPECT_TRUE(texts(recent[1]).contains(QLatin1String("Classification"))) << texts(recent[1]).join('|').toStdString();
    const QImage picture = Form()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The screen is drawn: its area is not one flat colour.
    const QImage screen = Home()->View()->grabFramebuffer();
    ASSERT_FALSE(screen.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < screen.height(); y += 7)
        for (int x = 0; x < screen.width(); x += 7)
            colours.insert(screen.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
    const QString target = qEnvironmentVariable("MRVN_HOME_PAGE_PNG");
    if (!target.isEmpty()) {
        EXPECT_TRUE(picture.save(target));
    }
}

} // namespace
