// History, Model (tree and code), Functions and the home page in a small
// main window (700 x 560 and 800 x 560, the Runs pane docked beside the
// views): every caption, button and figure shows whole, nothing is drawn
// over another, and what the view cannot show at once is reached by
// scrolling.
#include "JourneyFixture.h"

#include "interfaces/HubEvents.h"
#include "library/document/pages/HomePage.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "support/LayoutChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTabWidget>

#include <algorithm>

namespace journeys {
namespace {

struct PanelWindowSize {
    int Width, Height;
};
constexpr PanelWindowSize kSmallWindows[] = {{700, 560}, {800, 560}};

class SmallWindowPanelsJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {
protected:
    void TearDown() override
    {
        Shell().Form()->resize(1280, 860);
        QApplication::processEvents();
        JourneyFixture::TearDown();
    }
    // The faults of the view the run window shows, with what it is.
    // everyListItem: each item of the panel's lists must read whole once
    // chosen, not only the shown one.
    static void ExpectWhole(QWidget* panel, const std::string& what, bool everyListItem = false)
    {
        ASSERT_NE(panel, nullptr) << what;
        QApplication::processEvents();
        // The function list's columns are the user's to widen.
        const QStringList faults =
            layoutchecks::CutCoveredOrOutOfReach(*panel, {everyListItem, /*TreeCells=*/false});
        EXPECT_TRUE(faults.isEmpty()) << what << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_P(SmallWindowPanelsJourney, HistoryModelAndFunctionsShowEveryTextWhole)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("20")));
    for (const PanelWindowSize size : kSmallWindows) {
        SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
        Shell().Form()->resize(size.Width, size.Height);
        QApplication::processEvents();
        ASSERT_EQ(Shell().Form()->width(), size.Width);

        ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
        ExpectWhole(VisiblePanel(window), "History");

        // The Functions panel's two lists, each on its tab.
        ASSERT_TRUE(ShowView(window, QStringLiteral("Functions")));
        QWidget* functions = VisiblePanel(window);
        ASSERT_NE(functions, nullptr);
        auto* tabs = functions->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            ExpectWhole(functions, "Functions, tab " + tabs->tabText(tab).toStdString(), /*everyListItem=*/true);
        }
        tabs->setCurrentIndex(0);

        // The Model panel in its tree view, Karva and the first language of
        // the code generator, chosen in its list as a user does.
        ASSERT_TRUE(ShowView(window, QStringLiteral("Model")));
        QWidget* model = VisiblePanel(window);
        ASSERT_NE(model, nullptr);
        auto* languages = model->findChild<QComboBox*>(QStringLiteral("cmbLang"));
        ASSERT_NE(languages, nullptr);
        ASSERT_GE(languages->count(), 3);
        for (const int language : {0, 1, 2}) {
            languages->setCurrentIndex(language);
            emit languages->activated(language);
            QApplication::processEvents();
            ExpectWhole(model, "Model, " + languages->itemText(language).toStdString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SmallWindowPanelsJourney,
                         testing::Values(sampleruns::kSamples[0], sampleruns::kSamples[1], sampleruns::kSamples[4]),
                         [](const testing::TestParamInfo<sampleruns::SampleCase>& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

class SmallWindowHomeJourney : public JourneyFixture {
protected:
    void TearDown() override
    {
        Shell().Form()->resize(1280, 860);
        QApplication::processEvents();
        JourneyFixture::TearDown();
    }
};

// The sample runs' names on the home page in a narrow window: each inside
// the page's view, shown whole or shortened with an ellipsis.
TEST_F(SmallWindowHomeJourney, SampleNamesStayInTheViewWholeOrElided)
{
    for (const int width : {860, 800, 700, 640}) {
        SCOPED_TRACE(width);
        Shell().Form()->resize(width, 560);
        Shell().Send(hubevent::kChangeFocus, QStringLiteral("Change_Focus"), QStringLiteral("CAPTION"),
                     QStringLiteral("Home"));
        QApplication::processEvents();
        // The Runs pane stands docked beside the views, as at the start.
        bool docked = false;
        for (QDockWidget* pane : Shell().Form()->findChildren<QDockWidget*>())
            docked = docked || (pane->isVisible() && !pane->isFloating());
        EXPECT_TRUE(docked) << "no pane is docked beside the views";
        // The screen is made on the next turn of the event loop.
        ASSERT_TRUE(Shell().WaitFor([] { return Home() && Home()->Screen(); }))
            << (Home() ? Home()->ScreenErrors().toStdString() : std::string("no home window"));
        document::HomePage* home = Home();
        QQuickWidget* view = home->View();
        ASSERT_TRUE(view->isVisible());
        ASSERT_LT(view->width(), 600) << "the home page is not narrow in this window";
        int names = 0;
        for (QQuickItem* name : home->Screen()->findChildren<QQuickItem*>(QStringLiteral("SampleRun"))) {
            if (!name->isVisible())
                continue;
            ++names;
            const QString text = name->property("text").toString();
            const QRectF at = name->mapRectToScene(QRectF(0, 0, name->width(), name->height()));
            EXPECT_GE(at.left(), 0) << text.toStdString();
            EXPECT_LE(at.right(), view->width()) << text.toStdString() << " reaches past the view's right edge";
            const bool whole = name->property("implicitWidth").toReal() <= name->width();
            EXPECT_TRUE(whole || name->property("truncated").toBool())
                << text.toStdString() << " is cut without an ellipsis";
        }
        EXPECT_EQ(names, 20) << "the sample runs shown";
    }
}

} // namespace
} // namespace journeys
