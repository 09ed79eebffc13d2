// A run window opens with the view the run tree asks for and makes the Run
// panel in the turns after; it closes at once and deletes its panels over the
// turns after. A user who acts in between finds a whole window: a command for
// a panel not made yet makes it then, and a closed window's panels never
// answer again nor keep its run.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/RunParameterType.h"
#include "interfaces/StopCondition.h"
#include "library/foundation/RunHelper.h"
#include "library/charts/ChartWrapper.h"
#include "library/document/Base.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "platform/core/runfile/keys/Status.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace journeys {
namespace {

using document::Base;

class OpenCloseInTurnsJourney : public JourneyFixture {
protected:
    // File > Open of a copy of the sample, and nothing more: the caller acts
    // in the turn that opened the window, as a command queued meanwhile does.
    shell::BaseChild* OpenWithoutTurns(const QString& file)
    {
        const size_t before = Shell().RunWindows().size();
        Shell().m_dialogs->Opens.push_back(Shell().Sample(file));
        Shell().Execute(cmd::kOpen);
        const auto windows = Shell().RunWindows();
        return windows.size() > before ? windows.back() : nullptr;
    }
};

// The Run panel of the window if it was made, without making it.
runner::ctlRun* MadeRunPanel(Base& base)
{
    return base.PanelMade(Base::RunPanel) ? qobject_cast<runner::ctlRun*>(base.PanelWidget(Base::RunPanel)) : nullptr;
}

TEST_F(OpenCloseInTurnsJourney, TheRunPanelIsMadeAfterTheOpeningAndOnce)
{
    shell::BaseChild* window = OpenWithoutTurns(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    Base* base = Shell().BaseOf(window);
    ASSERT_NE(base, nullptr);
    EXPECT_FALSE(base->PanelMade(Base::RunPanel)) << "the opening turn left the Run panel for later";
    EXPECT_EQ(VisiblePanel(window), base->PanelWidget(Base::Report)) << "the run shows its report first, as before";

    ASSERT_TRUE(WaitForComplete(window));
    runner::ctlRun* panel = MadeRunPanel(*base);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Presenter().Run(), RunOf(window)) << "the Run panel made later has the run";
    EXPECT_EQ(VisiblePanel(window), base->PanelWidget(Base::Report)) << "made hidden: the report stays in front";
    const int made = static_cast<int>(base->findChildren<runner::ctlRun*>().size());
    EXPECT_EQ(made, 1) << "one Run panel in the window";
}

// Commands given in the turn the window opened, before the Run panel was
// made: each reaches a Run panel made for it, and the panel the window makes
// later is that same one.
TEST_F(OpenCloseInTurnsJourney, CommandsAtOnceAfterTheOpeningReachTheRunPanel)
{
    shell::BaseChild* window = OpenWithoutTurns(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    Base* base = Shell().BaseOf(window);
    ASSERT_NE(base, nullptr);
    const auto run = RunOf(window);
    ASSERT_FALSE(base->PanelMade(Base::RunPanel)) << "the window was still being completed";
    // The run evolves until stopped (the sample's own stop can come before
    // Stop is clicked on a slow machine); the panel made by Start reads it.
    foundation::RunHelper::StoreParam(QLatin1String(runfile::keys::kEvolveUntil),
                                      QVariant::fromValue(static_cast<long>(stop::kGenerationNumber)), kParamInteger,
                                      run.get());
    foundation::RunHelper::StoreParam(QLatin1String(runfile::keys::kStopValue), 100000000.0, kParamDouble, run.get());

    // Run > Start from the menu evolves the run at once.
    ASSERT_TRUE(Shell().ClickMenu(cmd::kStart));
    runner::ctlRun* panel = MadeRunPanel(*base);
    ASSERT_NE(panel, nullptr) << "the command made the Run panel";
    // It evolves: the panel shows the best model's figures while running.
    ASSERT_TRUE(Shell().WaitFor(
        [&] {
            const QString best = Label(panel, QStringLiteral("lblVal(1)")).trimmed();
            return panel->Presenter().IsRunning() && !best.isEmpty() && best != QLatin1String("--");
        },
        20000))
        << "the run evolved a model";
    ASSERT_TRUE(Shell().ClickMenu(cmd::kStop));
    ASSERT_TRUE(WaitForRunEnd(window, 20000));
    EXPECT_TRUE(run->HasModels());

    ASSERT_TRUE(WaitForComplete(window));
    EXPECT_EQ(MadeRunPanel(*base), panel) << "the window kept the panel the command made";
    EXPECT_EQ(base->findChildren<runner::ctlRun*>().size(), 1u);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kStart)) << "the menus are on again after the run";
}

// The view asked for at once after the opening shows the run, also the Run
// panel's, and the window is complete with it shown.
TEST_F(OpenCloseInTurnsJourney, AViewAskedForAtOnceShowsTheRun)
{
    shell::BaseChild* window = OpenWithoutTurns(QStringLiteral("BreastCancer.gep"));
    ASSERT_NE(window, nullptr);
    Base* base = Shell().BaseOf(window);
    ASSERT_NE(base, nullptr);
    ASSERT_FALSE(base->PanelMade(Base::RunPanel));
    ASSERT_TRUE(ShowView(window, QStringLiteral("Run")));
    auto* panel = qobject_cast<runner::ctlRun*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr) << "the Run panel is in front";
    EXPECT_EQ(panel->Presenter().Run(), RunOf(window));
    ASSERT_TRUE(WaitForComplete(window));
    EXPECT_EQ(VisiblePanel(window), panel) << "the completion did not take the view away";
    EXPECT_EQ(base->findChildren<runner::ctlRun*>().size(), 1u);
}

// A window closed after several panels were shown: it is gone from the
// workspace at once, the main window keeps answering while the panels go,
// nothing of it answers the hub any more, and when the last panel is gone
// nothing holds the closed run.
TEST_F(OpenCloseInTurnsJourney, ClosingAfterSeveralPanelsLeavesNothingBehind)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window));
    for (const char* view : {"Data", "History", "Results", "Model", "Settings", "Functions"})
        ASSERT_TRUE(ShowView(window, QLatin1String(view))) << view;
    Base* base = Shell().BaseOf(window);
    ASSERT_NE(base, nullptr);
    std::vector<QPointer<QWidget>> panels;
    for (int i = 0; i < Base::PanelCount; ++i)
        if (base->PanelMade(i))
            panels.emplace_back(base->PanelWidget(i));
    ASSERT_GE(panels.size(), 7u);
    QPointer<Base> document = base;
    std::weak_ptr<IRun> closedRun = RunOf(window);
    const size_t before = Shell().RunWindows().size();
    // The Data panel's chart hosts, each a chart scene of its own.
    QPointer<QWidget> dataPanel = base->PanelWidget(Base::Data);
    ASSERT_NE(dataPanel, nullptr);
    std::vector<QPointer<chartsui::ChartWrapper>> charts;
    for (auto* chart : dataPanel->findChildren<chartsui::ChartWrapper*>())
        charts.emplace_back(chart);
    ASSERT_GE(charts.size(), 2u);

    Shell().m_answers = {7}; // not saved
    ASSERT_TRUE(Shell().ClickMenu(cmd::kClose));
    EXPECT_EQ(Shell().RunWindows().size(), before - 1) << "the window went at once";
    ASSERT_TRUE(document) << "its panels go in the turns after";
    EXPECT_FALSE(document->isVisible()) << "what remains is hidden";

    // The hub's broadcasts reach nothing of the closed run meanwhile.
    Shell().Send(hubevent::kLockAll, QStringLiteral("LockAll"));
    Shell().Send(hubevent::kUnlock, QStringLiteral("Unlock"));

    // The main window answers between the turns: a timer of the window's
    // loop fires while panels are still there.
    int turnsWithPanelsLeft = 0;
    // Turns in which the Data panel was there with some of its charts gone:
    // they go a few a turn, before the panel, not all with it.
    int turnsWithChartsGoing = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (document
            && std::any_of(panels.begin(), panels.end(), [](const QPointer<QWidget>& p) { return !p.isNull(); }))
            ++turnsWithPanelsLeft;
        const auto gone = std::count_if(charts.begin(), charts.end(), [](const auto& c) { return c.isNull(); });
        if (dataPanel && gone > 0 && gone < static_cast<long>(charts.size()))
            ++turnsWithChartsGoing;
    });
    probe.start(0);
    ASSERT_TRUE(Shell().WaitFor([&] { return document.isNull(); })) << "the closed window's document went";
    probe.stop();
    EXPECT_GT(turnsWithPanelsLeft, 1) << "the panels went over several turns, not one";
    EXPECT_GT(turnsWithChartsGoing, 0) << "the Data panel's charts went over several turns, before the panel";
    for (const QPointer<QWidget>& panel : panels)
        EXPECT_TRUE(panel.isNull()) << "a panel of the closed window stayed";
    EXPECT_TRUE(closedRun.expired()) << "nothing holds the closed run";

    // The shell goes on: another run opens and shows its report.
    shell::BaseChild* next = OpenSample(QStringLiteral("BreastCancer.gep"));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(WaitForComplete(next));
    EXPECT_NE(VisiblePanel(next), nullptr);
}

// Closing a maximized run window brings the next to the front without
// showing anything of the closing one again on the way (restoring it from
// maximized, as the switch does, would show each of its widgets anew).
TEST_F(OpenCloseInTurnsJourney, ClosingShowsNothingOfTheClosingWindowAgain)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    for (const char* view : {"Settings", "Data"})
        ASSERT_TRUE(ShowView(window, QLatin1String(view))) << view;
    Base* base = Shell().BaseOf(window);
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(base->isVisible());

    // Every Show event reaching a widget of the closing window is counted.
    class ShowCounter final : public QObject {
    public:
        std::set<const QObject*> Watched;
        int Shows = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && Watched.count(watched))
                ++Shows;
            return false;
        }
    } counter;
    const auto watch = [&counter](QObject* object) {
        counter.Watched.insert(object);
        QObject::connect(object, &QObject::destroyed, &counter,
                         [&counter](QObject* gone) { counter.Watched.erase(gone); });
    };
    watch(base);
    for (QWidget* widget : base->findChildren<QWidget*>())
        watch(widget);
    ASSERT_GT(counter.Watched.size(), 20u);
    qApp->installEventFilter(&counter);

    Shell().m_answers = {7}; // not saved
    ASSERT_TRUE(Shell().ClickMenu(cmd::kClose));
    QPointer<Base> document = base;
    ASSERT_TRUE(Shell().WaitFor([&] { return document.isNull(); }));
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.Shows, 0) << "widgets of the closing window were shown again";
}

// A window closed in the very turn it opened, before its Run panel was made:
// what it made ahead goes too, and nothing is made after the close.
TEST_F(OpenCloseInTurnsJourney, ClosingBeforeTheWindowIsCompleteMakesNothingMore)
{
    shell::BaseChild* window = OpenWithoutTurns(QStringLiteral("Multiplexer6.gep"));
    ASSERT_NE(window, nullptr);
    Base* base = Shell().BaseOf(window);
    ASSERT_NE(base, nullptr);
    ASSERT_FALSE(base->PanelMade(Base::RunPanel));
    QPointer<Base> document = base;
    std::weak_ptr<IRun> closedRun = RunOf(window);

    Shell().m_answers = {7};
    ASSERT_TRUE(Shell().ClickMenu(cmd::kClose));
    ASSERT_TRUE(Shell().WaitFor([&] { return document.isNull(); }));
    EXPECT_TRUE(closedRun.expired());
    EXPECT_TRUE(Shell().Form()->findChildren<runner::ctlRun*>().isEmpty()) << "no Run panel was made after the close";
}

} // namespace
} // namespace journeys
