/*
 * Checks that named lists of menu actions from an XML configuration change the right command bar
 * controls, stop on errors, nest, and leave the busy count balanced. The fixture writes the
 * configuration to a temporary file, loads it, and builds a menu bar and a toolbar whose button
 * ids match the actions. A test then runs a context by key through the processor against Target,
 * which supplies the bars and counts busy calls. The results are read back from the controls and
 * from those counters.
 */
#include "interfaces/MrvnError.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/XTPHelper.h"
#include "platform/shellbase/ConfigurationSettings.h"
#include "platform/shellbase/Resources.h"
#include "shell/ActionProcessor.h"
#include "shell/IActionTarget.h"

#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Ids 10, 11 and 12 are the buttons built in SetUp, so a change here has to keep both in step. An
// action called "Action" names another context in its text and its id is 0. LoopA, LoopB and Self
// refer back to themselves on purpose.
const char* kConfiguration = R"(<?xml version="1.0"?>
<configuration>
  <appSettings/>
  <Commands>
    <Context key="Rename">
      <Action name="Menu.Set.Text" id="10">Renamed</Action>
      <Action name="menu.set.text" id="10">Ignored</Action>
      <Action name="Menu.Set.Text.Resources" id="11">EXIT</Action>
      <Action name="Menu.Set.ToolTip.Resources" id="11">OPEN</Action>
      <Action name="Menu.Set.Description.Resources" id="11">SAVEAS</Action>
      <Action name="Menu.Set.IconId" id="12">3</Action>
      <Action name="Menu.Set.BeginGroup" id="12">1</Action>
    </Context>
    <Context key="States">
      <Action name="Menu.Set.State" id="10">0</Action>
      <Action name="Menu.Set.State" id="11">2</Action>
      <Action name="Menu.Set.State" id="12">1</Action>
      <Action name="Menu.Set.Visible" id="12">2</Action>
    </Context>
    <Context key="Broken">
      <Action name="Menu.Set.Text" id="10">First</Action>
      <Action name="Menu.Set.Text" id="ten">Second</Action>
      <Action name="Menu.Set.Text" id="12">Third</Action>
    </Context>
    <Context key="Outer">
      <Action name="Menu.Set.Text" id="10">Outer 1</Action>
      <Action name="Action" id="0">Inner</Action>
      <Action name="Menu.Set.Text" id="12">Outer 2</Action>
    </Context>
    <Context key="Inner">
      <Action name="Menu.Set.Text" id="11">Inner</Action>
    </Context>
    <Context key="LoopA">
      <Action name="Menu.Set.Text" id="10">A</Action>
      <Action name="Action" id="0">LoopB</Action>
      <Action name="Menu.Set.Text" id="12">after B</Action>
    </Context>
    <Context key="LoopB">
      <Action name="Action" id="0">LoopA</Action>
      <Action name="Menu.Set.Text" id="11">never</Action>
    </Context>
    <Context key="Self">
      <Action name="Action" id="0">Self</Action>
    </Context>
    <Context key="Quote'd">
      <Action name="Menu.Set.Text" id="10">quoted</Action>
    </Context>
  </Commands>
</configuration>)";

// Counts instead of showing anything: Busy is the current nesting depth, MaxBusy the deepest it
// got, and Calls the number of raises and lowers together. One balanced run gives Busy 0, MaxBusy
// 1 and Calls 2.
class Target final : public shell::IActionTarget {
public:
    explicit Target(controls::CommandBars* bars) : m_bars(bars) {}
    void SetBusy(bool raise) override
    {
        Busy += raise ? 1 : -1;
        MaxBusy = std::max(MaxBusy, Busy);
        ++Calls;
    }
    controls::CommandBars* ActionBars() override { return m_bars; }
    int Busy = 0;
    int MaxBusy = 0;
    int Calls = 0;

private:
    controls::CommandBars* m_bars;
};

class ActionProcessorTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("config.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kConfiguration);
        // Closing flushes the text to disk; Load opens the file again by name and would otherwise
        // risk reading a partial document.
        file.close();
        m_configuration.Load(file.fileName());
        m_resources.Init(QStringLiteral("en"));
        // Id 10 is used twice, in the menu popup and on the toolbar, so a test can see whether an
        // action reaches both controls.
        m_bars.LoadDesignerXml(R"(<commandbars><menubar><popup id="1" caption="P">
            <button id="10" caption="ten"/><button id="11" caption="eleven"/><button id="12" caption="twelve"/>
            </popup></menubar><toolbar name="T"><button id="10" caption="tool ten"/></toolbar></commandbars>)",
                               QStringLiteral("t"));
    }
    // The search starts at the active menu bar, so C(10) gives the menu button and not the toolbar
    // one with the same id.
    controls::CommandBarControl* C(long id) { return controls::XTPHelper::FindControl(id, m_bars.ActiveMenuBar()); }

    QTemporaryDir m_dir;
    shellbase::ConfigurationSettings m_configuration;
    shellbase::Resources m_resources{QStringLiteral(MRVN_BIN_DIR "/config")};
    // The order of these members matters: the bars take the window's address, and the target takes
    // the bars'. Reverse destruction lets the users go before what they point to.
    QMainWindow m_window;
    controls::CommandBars m_bars{&m_window};
    Target m_target{&m_bars};
    shell::ActionProcessor m_actions{&m_configuration, &m_resources};
};

} // namespace

TEST_F(ActionProcessorTest, SetsPropertiesByNameExactly)
{
    EXPECT_TRUE(m_actions.RunContext(QStringLiteral("Rename"), m_target));
    EXPECT_EQ(C(10)->Caption(), QStringLiteral("Renamed")); // the lower-case name did nothing
    // The toolbar's own button with id 10 must be renamed together with the menu one.
    EXPECT_EQ(m_bars.Item(2)->Control(1)->Caption(), QStringLiteral("Renamed"));
    // The expected texts come from the same resource object the processor uses, so the test does
    // not depend on their wording.
    EXPECT_EQ(C(11)->Caption(), m_resources.Text(QStringLiteral("EXIT")));
    EXPECT_EQ(C(11)->ToolTip(), m_resources.Text(QStringLiteral("OPEN")));
    EXPECT_EQ(C(11)->Description(), m_resources.Text(QStringLiteral("SAVEAS")));
    EXPECT_EQ(C(12)->IconId(), 3);
    EXPECT_TRUE(C(12)->BeginGroup());
    EXPECT_EQ(m_target.Busy, 0);
    // A peak of 1 proves the busy mark was raised at all; the final 0 alone would also hold if it
    // had never been touched.
    EXPECT_EQ(m_target.MaxBusy, 1);
}

TEST_F(ActionProcessorTest, StateIsOnOnlyForOne)
{
    EXPECT_TRUE(m_actions.RunContext(QStringLiteral("States"), m_target));
    EXPECT_FALSE(C(10)->Enabled());
    // The value for id 11 is 2: a state other than 1 switches the control off, even when it is not
    // zero. The same goes for Visible on id 12 below.
    EXPECT_FALSE(C(11)->Enabled());
    EXPECT_TRUE(C(12)->Enabled());
    EXPECT_FALSE(C(12)->Visible());
}

TEST_F(ActionProcessorTest, FirstErrorStopsTheListAndBusyIsLowered)
{
    EXPECT_FALSE(m_actions.RunContext(QStringLiteral("Broken"), m_target));
    EXPECT_EQ(C(10)->Caption(), QStringLiteral("First"));
    // The id "ten" is not a number, so the second action fails and the third is not reached.
    // Button 12 keeps its designer caption, while the change already made to button 10 stays.
    EXPECT_EQ(C(12)->Caption(), QStringLiteral("twelve"));
    EXPECT_EQ(m_target.Busy, 0);
}

TEST_F(ActionProcessorTest, MissingContextAppliesNothingAndLeavesBusyAlone)
{
    EXPECT_TRUE(m_actions.RunContext(QStringLiteral("Nope"), m_target));
    // Calls is checked because Busy would also be 0 after a matched raise and lower. An unknown
    // key still counts as success.
    EXPECT_EQ(m_target.Calls, 0);
}

TEST_F(ActionProcessorTest, NestedContextRunsInPlace)
{
    EXPECT_TRUE(m_actions.RunContext(QStringLiteral("Outer"), m_target));
    EXPECT_EQ(C(10)->Caption(), QStringLiteral("Outer 1"));
    EXPECT_EQ(C(11)->Caption(), QStringLiteral("Inner"));
    // The outer list carries on after the nested one, so its last action is applied too.
    EXPECT_EQ(C(12)->Caption(), QStringLiteral("Outer 2"));
    // The outer context still holds its raise while Inner runs, which makes the depth 2.
    EXPECT_EQ(m_target.MaxBusy, 2);
    EXPECT_EQ(m_target.Busy, 0);
}

TEST_F(ActionProcessorTest, ContextThatReachesItselfStopsWithAnError)
{
    // LoopA -> LoopB -> LoopA: the second entry into LoopA is refused, which
    // stops LoopB's list; LoopA goes on after it.
    EXPECT_TRUE(m_actions.RunContext(QStringLiteral("LoopA"), m_target));
    EXPECT_EQ(C(10)->Caption(), QStringLiteral("A"));
    // LoopB's first action is the refused one, so its caption change for button 11 is not reached.
    EXPECT_EQ(C(11)->Caption(), QStringLiteral("eleven"));
    EXPECT_EQ(C(12)->Caption(), QStringLiteral("after B"));
    EXPECT_EQ(m_target.Busy, 0);
    // Here the refused entry sits in the list being run, so the result is false. In LoopA the
    // failure happened one level down, inside LoopB, and did not make the outer call fail.
    EXPECT_FALSE(m_actions.RunContext(QStringLiteral("Self"), m_target));
    EXPECT_EQ(m_target.Busy, 0);
}

TEST_F(ActionProcessorTest, KeyIsBoundNotPastedIntoTheQuery)
{
    EXPECT_TRUE(m_actions.RunContext(QStringLiteral("Quote'd"), m_target));
    EXPECT_EQ(C(10)->Caption(), QStringLiteral("quoted"));
    // Pasted into a quoted path expression, this key would end the string early and also select
    // Rename, turning the caption into "Renamed". As a plain value it matches no context, so the
    // call succeeds and changes nothing.
    EXPECT_TRUE(m_actions.RunContext(QStringLiteral("x'] | //Context[@key='Rename"), m_target));
    EXPECT_EQ(C(10)->Caption(), QStringLiteral("quoted"));
}
