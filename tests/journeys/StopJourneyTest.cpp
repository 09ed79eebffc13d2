// A long evolution can always be stopped: the Run panel's STOP, Run > Stop,
// the toolbar's Stop and Esc, on every problem category. While it evolves
// the rest of the program says why it does not answer.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/document/tree/RunTreeHelper.h"
#include "library/document/tree/frmTree.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>

#include <ostream>

namespace journeys {
namespace {

// Far more generations than a test waits for: only a stop ends the run.
const QString kLongRun = QStringLiteral("100000000");

enum class StopWay {
    RunPanelButton,
    RunMenu,
    Toolbar,
    EscapeKey
};

struct StopCase {
    sampleruns::SampleCase Sample;
    StopWay Way;
};

const char* WayName(StopWay way)
{
    switch (way) {
    case StopWay::RunPanelButton: return "StopButton";
    case StopWay::RunMenu: return "RunMenu";
    case StopWay::Toolbar: return "Toolbar";
    case StopWay::EscapeKey: return "Esc";
    }
    return "";
}

// The case as CTest names and messages show it, never as its bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Sample.File << ' ' << WayName(c.Way); }

// Every category, each with two of the ways, so that every way is taken on
// two categories or more (a case costs about a second).
std::vector<StopCase> StopCases()
{
    const StopWay pairs[][2] = {
        {StopWay::RunPanelButton, StopWay::EscapeKey}, {StopWay::RunMenu, StopWay::Toolbar},
        {StopWay::EscapeKey, StopWay::RunPanelButton}, {StopWay::Toolbar, StopWay::RunMenu},
        {StopWay::RunPanelButton, StopWay::Toolbar},
    };
    static_assert(std::size(pairs) == std::size(sampleruns::kSamples));
    std::vector<StopCase> cases;
    for (size_t i = 0; i < std::size(sampleruns::kSamples); ++i)
        for (StopWay way : pairs[i])
            cases.push_back({sampleruns::kSamples[i], way});
    return cases;
}

class StopJourney : public JourneyFixture, public testing::WithParamInterface<StopCase> {
protected:
    // Stops the run as the case says; false when that way could not be used.
    bool StopBy(StopWay way, shell::BaseChild* window)
    {
        switch (way) {
        case StopWay::RunPanelButton: return ClickButton(window, QStringLiteral("cmdStop"));
        case StopWay::RunMenu: return Shell().ClickMenu(cmd::kStop);
        case StopWay::Toolbar: return Shell().ClickToolbar(cmd::kStop);
        case StopWay::EscapeKey: PressKey(Qt::Key_Escape); return true;
        }
        return false;
    }
};

TEST_P(StopJourney, ALongRunStopsAndLeavesItsModelAndEveryCommandOn)
{
    const StopCase& c = GetParam();
    shell::BaseChild* window = OpenSample(QLatin1String(c.Sample.File));
    ASSERT_NE(window, nullptr);
    auto run = RunOf(window);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    const long before = run->Models() ? run->Models()->Count() : 0;
    SetGenerations(*panel, kLongRun);

    ASSERT_TRUE(StartAndWaitForModel(window)) << "no model appeared";
    ASSERT_TRUE(run->IsBusy());
    // While it evolves: Stop is on everywhere, what would start the engine is
    // off, and so are the menus that the Parts lock.
    EXPECT_EQ(Shell().CommandState(cmd::kStop), 1);
    EXPECT_EQ(Shell().CommandState(cmd::kStart), 0);
    EXPECT_EQ(Shell().CommandState(cmd::kContinue), 0);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kStop));
    EXPECT_FALSE(Shell().MenuReachable(cmd::kStart));
    EXPECT_FALSE(Shell().MenuReachable(cmd::kContinue));
    EXPECT_FALSE(Shell().MenuReachable(cmd::kSave));
    ASSERT_NE(Button(window, QStringLiteral("cmdStop")), nullptr);
    EXPECT_TRUE(Button(window, QStringLiteral("cmdStop"))->isEnabled());
    EXPECT_FALSE(Button(window, QStringLiteral("cmdStart"))->isEnabled());
    // Where the chart lists stand while it evolves: the end of the run
    // leaves them there.
    auto listAt = [&](const char* name) {
        auto* list = panel->findChild<QWidget*>(QLatin1String(name));
        return list ? list->mapTo(panel, QPoint(0, 0)) : QPoint(-1, -1);
    };
    const QPoint leftList = listAt("cmbLeftCharts");
    const QPoint rightList = listAt("cmbRightCharts");

    QElapsedTimer stopping;
    stopping.start();
    ASSERT_TRUE(StopBy(c.Way, window)) << WayName(c.Way) << " could not be used";
    ASSERT_TRUE(WaitForRunEnd(window)) << "the run went on after " << WayName(c.Way);
    RecordProperty("StopMs", static_cast<int>(stopping.elapsed()));

    // The model is in History; every command is on again.
    ASSERT_TRUE(run->Models());
    EXPECT_GT(run->Models()->Count(), before);
    EXPECT_TRUE(ShowView(window, QStringLiteral("History")));
    EXPECT_EQ(Shell().CommandState(cmd::kStop), 0);
    EXPECT_EQ(Shell().CommandState(cmd::kStart), 1);
    EXPECT_EQ(Shell().CommandState(cmd::kContinue), 1);
    for (long id : {cmd::kStart, cmd::kContinue, cmd::kSave, cmd::kClose, cmd::kRunPanel, cmd::kPartitionDataSets})
        EXPECT_TRUE(Shell().MenuReachable(id)) << id;
    EXPECT_FALSE(Shell().MenuReachable(cmd::kStop));
    ASSERT_TRUE(ShowView(window, QStringLiteral("Run")));
    EXPECT_TRUE(Button(window, QStringLiteral("cmdStart"))->isEnabled());
    EXPECT_FALSE(Button(window, QStringLiteral("cmdStop"))->isEnabled());
    // The run's status text shrinks away after the end.
    Shell().WaitFor([&] {
        auto* status = panel->findChild<QLabel*>(QStringLiteral("lblVal(3)"));
        return status && status->isHidden();
    }, 3000);
    EXPECT_EQ(listAt("cmbLeftCharts").y(), leftList.y()) << "the charts under the statistics moved";
    EXPECT_EQ(listAt("cmbRightCharts").x(), rightList.x()) << "the statistics widened";
}

INSTANTIATE_TEST_SUITE_P(SamplesAndWays, StopJourney, testing::ValuesIn(StopCases()),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             std::string name = info.param.Sample.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name + "_" + WayName(info.param.Way);
                         });

class WhileEvolving : public JourneyFixture {};

TEST_F(WhileEvolving, OtherViewsAndClosingSayWhyTheyWait)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    SetGenerations(*panel, kLongRun);
    ASSERT_TRUE(StartAndWaitForModel(window));

    // A click on the run tree's Data node: the Run panel stays, and the
    // status bar tells why.
    auto* tree = Shell().Pane()->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* data = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !data; ++it)
        if (document::RunTreeHelper::Tag(*it).startsWith(QLatin1String("Data")))
            data = *it;
    ASSERT_NE(data, nullptr);
    tree->scrollToItem(data);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(data).center());
    QApplication::processEvents();
    EXPECT_EQ(VisiblePanel(window), static_cast<QWidget*>(panel));
    EXPECT_EQ(Shell().StatusText(0).toStdString(), document::frmTree::kRunEvolvingText);

    // Closing the run window: refused with the busy message, the run goes on.
    Shell().m_prompts.clear();
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->close());
    EXPECT_FALSE(Shell().m_prompts.empty()) << "no message said why the window stays";
    EXPECT_TRUE(RunOf(window)->IsBusy());

    ASSERT_TRUE(Shell().ClickMenu(cmd::kStop));
    ASSERT_TRUE(WaitForRunEnd(window));
    // Afterwards the tree works again.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(data).center());
    QApplication::processEvents();
    EXPECT_NE(VisiblePanel(window), static_cast<QWidget*>(panel));
}

} // namespace
} // namespace journeys
