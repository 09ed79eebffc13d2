/*
 * Loads a small designer XML text into CommandBars on a real QMainWindow and checks that bars,
 * popups and controls agree with the Qt actions, menus and toolbars behind them. Controls are
 * looked up by numeric id through XTPHelper, changed there or directly, and read back from both
 * sides. Bars and controls are counted from 1, with the menu bar as Item(1). The fixture loads the
 * text anew for each of its tests, so a test may change or remove controls freely.
 */
#include "interfaces/MrvnError.h"
#include "platform/controls/CommandBar.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/ControlProperty.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/XTPHelper.h"

#include <QAction>
#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace controls;

namespace {

// The tests rely on the repeated ids: 57601 is in the File popup and on the Standard toolbar, 3000
// twice in View and once on Standard. Moving an entry shifts the indexes used below.
const char* kDesigner = R"(<?xml version="1.0"?>
<commandbars>
  <menubar title="Menu Bar">
    <popup caption="&amp;File">
      <button id="57600" caption="&amp;New" icon="1"/>
      <button id="57601" caption="&amp;Open..." icon="2"/>
      <popup caption="Export">
        <button id="2001" caption="Nested"/>
      </popup>
    </popup>
    <popup caption="&amp;View">
      <button id="1049" caption="Checked" begingroup="1"/>
      <button id="3000" caption="Twice A"/>
      <button id="3000" caption="Twice B"/>
    </popup>
  </menubar>
  <toolbar title="Standard" name="Standard">
    <button id="57601" caption="Open" icon="2"/>
    <button id="3000" caption="Tool twice"/>
  </toolbar>
  <toolbar title="Run" name="Run" visible="0">
    <button id="1050" caption="Start"/>
  </toolbar>
</commandbars>)";

struct Fixture : testing::Test {
    QMainWindow window;
    // Takes the window's address, so it must stay declared after window: members are built in
    // order and destroyed in reverse.
    CommandBars bars{&window};
    void SetUp() override { bars.LoadDesignerXml(QByteArray(kDesigner), QStringLiteral("test")); }
};

} // namespace

TEST_F(Fixture, LoadsMenuBarFirstThenToolbarsWithPopupBarIds)
{
    ASSERT_EQ(bars.Count(), 3);
    CommandBar* menu = bars.ActiveMenuBar();
    ASSERT_EQ(menu, bars.Item(1));
    ASSERT_EQ(menu->Count(), 2);
    CommandBarControl* file = menu->Control(1);
    ASSERT_NE(file->PopupBar(), nullptr);
    EXPECT_EQ(file->PopupBar()->BarId(), CommandBars::kFilePopupBarId);
    EXPECT_NE(menu->Control(2)->PopupBar()->BarId(), CommandBars::kFilePopupBarId);
    EXPECT_EQ(file->PopupBar()->Control(2)->Caption(), QStringLiteral("&Open..."));
    EXPECT_TRUE(menu->Control(2)->PopupBar()->Control(1)->BeginGroup());
    // QMainWindow::saveState and restoreState match toolbars by object name, so this name has to
    // stay the same between runs.
    EXPECT_EQ(bars.Item(2)->ToolBar()->objectName(), QStringLiteral("ToolBar.Standard"));
    // The window is never shown, so isVisible would be false for both toolbars; isHidden tells the
    // explicitly hidden one apart.
    EXPECT_TRUE(bars.Item(3)->ToolBar()->isHidden());
}

// Three kinds of failure end in the same MrvnError: a path that does not exist, XML with a foreign
// root element, and text that is not XML.
TEST(CommandBarsLoad, MissingOrForeignFileRaises)
{
    QMainWindow window;
    CommandBars bars(&window);
    EXPECT_THROW(bars.LoadDesignerBars(QStringLiteral("/nonexistent/MainBar.xml")), MrvnError);
    EXPECT_THROW(bars.LoadDesignerXml("<other/>", QStringLiteral("x")), MrvnError);
    EXPECT_THROW(bars.LoadDesignerXml("not xml <", QStringLiteral("x")), MrvnError);
}

// The search goes down through popups and stops at the first hit, so id 3000 gives Twice A. An
// unknown id and a null bar both give null instead of an error.
TEST_F(Fixture, FindControlSearchesNestedPopupsAndFirstMatchOnly)
{
    EXPECT_EQ(XTPHelper::FindControl(2001, bars.ActiveMenuBar())->Caption(), QStringLiteral("Nested"));
    EXPECT_EQ(XTPHelper::FindControl(3000, bars.ActiveMenuBar())->Caption(), QStringLiteral("Twice A"));
    EXPECT_EQ(XTPHelper::FindControl(99999, bars.ActiveMenuBar()), nullptr);
    EXPECT_EQ(XTPHelper::FindControl(1, nullptr), nullptr);
}

// Each bar's search ends at its first match: in the menu bar that is Twice A, so Twice B keeps its
// caption, and the Standard toolbar then gets its own change.
TEST_F(Fixture, SetControlPropertyChangesFirstControlOfEveryBar)
{
    XTPHelper::SetControlProperty(3000, ControlProperty::Text, QStringLiteral("Changed"), &bars);
    const CommandBar* view = bars.ActiveMenuBar()->Control(2)->PopupBar();
    EXPECT_EQ(view->Control(2)->Caption(), QStringLiteral("Changed"));
    EXPECT_EQ(view->Control(3)->Caption(), QStringLiteral("Twice B"));
    EXPECT_EQ(bars.Item(2)->Control(2)->Caption(), QStringLiteral("Changed"));
    EXPECT_EQ(bars.Item(2)->Control(2)->Action()->text(), QStringLiteral("Changed"));
}

TEST_F(Fixture, ApplyControlPropertyCodes)
{
    CommandBarControl* c = XTPHelper::FindControl(57601, bars.ActiveMenuBar());
    struct Case {
        ControlProperty code;
        QVariant value;
        std::function<bool()> check;
    };
    // The rows run in order on one control and depend on each other: Visible 2 hides it before 1
    // shows it again, and the last row expects the caption left by the first. IconId is passed as
    // the text 3 and has to arrive as a number. Code 9 must leave the caption alone.
    const Case cases[] = {
        {ControlProperty::Text, QStringLiteral("Open run"),
         [&] { return c->Caption() == "Open run" && c->Action()->text() == "Open run"; }},
        {ControlProperty::IconId, QStringLiteral("3"),
         [&] { return c->IconId() == 3 && !c->Action()->icon().isNull(); }},
        {ControlProperty::State, false, [&] { return !c->Enabled() && !c->Action()->isEnabled(); }},
        {ControlProperty::State, true, [&] { return c->Enabled() && c->Action()->isEnabled(); }},
        {ControlProperty::ToolTip, QStringLiteral("tip"),
         [&] { return c->ToolTip() == "tip" && c->Action()->toolTip() == "tip"; }},
        {ControlProperty::Description, QStringLiteral("desc"),
         [&] { return c->Description() == "desc" && c->Action()->statusTip() == "desc"; }},
        {ControlProperty::Visible, 2, [&] { return !c->Visible() && !c->Action()->isVisible(); }},
        {ControlProperty::Visible, 1, [&] { return c->Visible() && c->Action()->isVisible(); }},
        {ControlProperty::BeginGroup, 1, [&] { return c->BeginGroup() && c->Separator()->isVisible(); }},
        {ControlProperty::BeginGroup, 0, [&] { return !c->BeginGroup() && !c->Separator()->isVisible(); }},
        {static_cast<ControlProperty>(9), QStringLiteral("x"), [&] { return c->Caption() == "Open run"; }},
    };
    int row = 0;
    for (const auto& k : cases) {
        XTPHelper::ApplyControlProperty(k.value, k.code, c);
        EXPECT_TRUE(k.check()) << "row " << row;
        ++row;
    }
}

// The two calls differ in reach. EnableControl finds the id inside popups as well as on toolbars,
// while EnableAllControls stops at the controls placed directly on a bar, so File is disabled but
// New inside it stays enabled.
TEST_F(Fixture, EnableControlAndEnableAllLeavePopupItemsAlone)
{
    XTPHelper::EnableControl(57601, 0, &bars);
    EXPECT_FALSE(XTPHelper::FindControl(57601, bars.Item(1))->Enabled());
    EXPECT_FALSE(XTPHelper::FindControl(57601, bars.Item(2))->Enabled());
    XTPHelper::EnableControl(57601, 1, &bars);
    EXPECT_TRUE(XTPHelper::FindControl(57601, bars.Item(2))->Enabled());

    XTPHelper::EnableAllControls(false, &bars);
    EXPECT_FALSE(bars.ActiveMenuBar()->Control(1)->Enabled());
    EXPECT_FALSE(bars.Item(2)->Control(1)->Enabled());
    EXPECT_TRUE(XTPHelper::FindControl(57600, bars.ActiveMenuBar())->Enabled());
}

// Qt flips a checkable QAction before it emits triggered, so the flip has to be undone: the
// Execute handler must see the old state, and the check remains because the handler did not change
// it.
TEST_F(Fixture, TriggerKeepsCheckStateForTheProgramToDecide)
{
    CommandBarControl* c = XTPHelper::FindControl(1049, bars.ActiveMenuBar());
    c->SetChecked(true);
    std::vector<CommandBarControl*> seen;
    bool checkedSeen = false;
    QObject::connect(&bars, &CommandBars::Execute, [&](CommandBarControl* ctl) {
        seen.push_back(ctl);
        checkedSeen = ctl->Checked();
    });
    c->Action()->trigger();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], c);
    EXPECT_TRUE(checkedSeen); // the state before the toggle
    EXPECT_TRUE(c->Action()->isChecked());
}

TEST_F(Fixture, PopupOpeningRaisesInitCommandsPopup)
{
    std::vector<CommandBar*> seen;
    QObject::connect(&bars, &CommandBars::InitCommandsPopup, [&](CommandBar* bar) { seen.push_back(bar); });
    CommandBar* file = bars.ActiveMenuBar()->Control(1)->PopupBar();
    // Emitted by hand in place of opening the menu on screen.
    emit file->Menu()->aboutToShow();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], file);
}

TEST_F(Fixture, AddInsertsAtPositionAndRemove)
{
    CommandBar* file = bars.ActiveMenuBar()->Control(1)->PopupBar();
    // Positions count from 1: New is 1, MRU0 takes 2 and Open moves to 3. Removing MRU0 lets Open
    // fall back to 2.
    CommandBarControl* added = file->Add(false, -9000, QStringLiteral("MRU0"), 2);
    EXPECT_EQ(added->Index(), 2);
    EXPECT_EQ(file->Control(3)->Id(), 57601);
    const auto actions = file->Menu()->actions();
    EXPECT_LT(actions.indexOf(added->Action()), actions.indexOf(file->Control(3)->Action()));
    file->Remove(added);
    EXPECT_EQ(file->Control(2)->Id(), 57601);
}

TEST_F(Fixture, LayoutRoundTripAndDamagedTextIgnored)
{
    bars.GetStatusBar();
    bars.Item(2)->SetVisible(false);
    bars.Item(3)->SetVisible(true);
    // The saved layout is the reverse of the loaded one. Both toolbars are flipped again before
    // restoring, so each check below fails if its bar is not restored.
    const QString state = bars.SaveStateToString();
    bars.Item(2)->SetVisible(true);
    bars.Item(3)->SetVisible(false);
    bars.LoadStateFromString(state);
    EXPECT_TRUE(bars.Item(2)->ToolBar()->isHidden());
    EXPECT_FALSE(bars.Item(3)->ToolBar()->isHidden());

    // Unreadable text is neither an error nor a reset: Standard stays hidden, as the restored
    // layout left it.
    bars.LoadStateFromString(QStringLiteral("garbage;;=="));
    EXPECT_TRUE(bars.Item(2)->ToolBar()->isHidden());
}

TEST_F(Fixture, MenuBarFlags)
{
    EXPECT_FALSE(bars.MdiControlBoxHidden());
    // Neither 4096 nor 512 hides the control box; 256 does, and it leaves docking alone.
    bars.SetFlags(bars.ActiveMenuBar(), 4096, 0);
    bars.SetFlags(bars.ActiveMenuBar(), 512, 0);
    EXPECT_FALSE(bars.MdiControlBoxHidden());
    bars.SetFlags(bars.ActiveMenuBar(), 256, 0);
    EXPECT_TRUE(bars.MdiControlBoxHidden());
    EXPECT_TRUE(bars.MenuBarDockable());
    bars.SetFlags(bars.ActiveMenuBar(), CommandBars::kFlagNoDocking, 0);
    EXPECT_FALSE(bars.MenuBarDockable());
}

// The help command's picture reads as help: mostly blue, with no red in it
// (the style's fallback for a missing help icon is a red cross).
TEST_F(Fixture, HelpIconIsABlueQuestionMarkNotARedCross)
{
    CommandBarControl* c = XTPHelper::FindControl(57601, bars.ActiveMenuBar());
    XTPHelper::ApplyControlProperty(QStringLiteral("5"), ControlProperty::IconId, c);
    for (int size : {16, 24, 32}) {
        const QImage picture = c->Action()->icon().pixmap(size, size).toImage();
        ASSERT_FALSE(picture.isNull());
        int blue = 0, red = 0, drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                if (colour.alpha() < 128)
                    continue;
                ++drawn;
                // hslHue is -1 for greys, which would pass the test hue < 20; the saturation limit
                // below keeps them out of the red count.
                const int hue = colour.hslHue();
                if (colour.hslSaturation() > 100 && hue >= 190 && hue <= 250)
                    ++blue;
                if (colour.hslSaturation() > 100 && (hue < 20 || hue > 340))
                    ++red;
            }
        // A nearly empty picture would also hold no red, so enough must be drawn: at size 16 the
        // limit is 256 / 3 = 85, which means at least 86 pixels, and of 86 more than 43 must be
        // blue.
        EXPECT_GT(drawn, size * size / 3) << size;
        EXPECT_GT(blue, drawn / 2) << size;
        EXPECT_EQ(red, 0) << size;
    }
}
