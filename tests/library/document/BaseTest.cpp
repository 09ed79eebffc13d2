/*
 * Checks how the document window handles its panels: which one is active at the start, where the
 * others wait, when a panel is made, and how locks and the busy flag act on them. Init makes no
 * panel; ShowFirstView makes the run panel, and asking for another panel's widget makes that one
 * on demand. Locks on the window and event suspension on a panel are both counted, so each needs
 * as many releases as requests. The last test uses a bare panel without a window.
 */
#include "interfaces/IPanel.h"
#include "library/data/ctlData.h"
#include "library/document/Base.h"

#include <QComboBox>

#include <QResizeEvent>
#include <gtest/gtest.h>

namespace {

using document::Base;

TEST(Base, StartsOnTheRunPanelWithEveryOtherPanelHidden)
{
    Base base;
    base.resize(640, 480);
    base.Init();
    auto* active = dynamic_cast<IPanel*>(base.GetActivePanel());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->FeatureName(), QStringLiteral("Run"));
    const QStringList keys = {"RunReport", "Data",    "Settings",    "Functions", "Run",
                              "History",   "Results", "Predictions", "Model",     "Scoring"};
    for (int i = 0; i < Base::PanelCount; ++i) {
        EXPECT_EQ(base.Panel(i)->FeatureName(), keys[i]) << "fixed panel order";
        if (i == Base::RunPanel)
            EXPECT_EQ(base.PanelWidget(i)->geometry(), QRect(0, 0, 640, 480));
        else
            EXPECT_EQ(base.PanelWidget(i)->x(), Base::HiddenLeft) << i;
    }
    // Panels that present a model say so; the host refuses them without one.
    EXPECT_TRUE(base.Panel(Base::Results)->ModelRequired());
    EXPECT_FALSE(base.Panel(Base::Data)->ModelRequired());
    EXPECT_TRUE(base.GetStatus().isEmpty()) << "no states before the run arrives";
}

TEST(Base, ResizingWhileBusyLeavesThePanelsWhereTheyAre)
{
    Base base;
    base.resize(640, 480);
    base.Init();
    base.ShowFirstView(); // as the window's opener does
    // Qt holds back the resize event of a hidden widget until it is shown, so the window must be
    // visible for the resizes below to act at once.
    base.show();
    base.SetSuspendEvents(true); // the busy flag
    base.resize(800, 600);
    EXPECT_EQ(base.PanelWidget(Base::RunPanel)->size(), QSize(640, 480));
    base.SetSuspendEvents(false);
    // A new size and not 800 by 600 again, because Qt sends no resize event when the size stays
    // the same.
    base.resize(820, 610);
    EXPECT_EQ(base.PanelWidget(Base::RunPanel)->size(), QSize(820, 610));
}

TEST(Base, APanelIsMadeOnFirstUseAndLockedAsDeepAsTheWindow)
{
    Base base;
    base.resize(640, 480);
    base.Init();
    for (int i = 0; i < Base::PanelCount; ++i)
        EXPECT_FALSE(base.PanelMade(i)) << i << ": no panel is made with the window";
    base.ShowFirstView(); // as the window's opener does
    for (int i = 0; i < Base::PanelCount; ++i)
        EXPECT_EQ(base.PanelMade(i), i == Base::RunPanel) << i;
    // Made inside two nested locks: it stays locked until the outer unlock.
    base.LockAll();
    base.LockAll();
    // Asking for the widget is the first use, which makes the panel. Made at lock depth 2, it must
    // take over both locks, so one UnlockAll leaves it disabled.
    auto* data = qobject_cast<datapanel::ctlData*>(base.PanelWidget(Base::Data));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->x(), Base::HiddenLeft) << "made, not shown";
    EXPECT_EQ(dynamic_cast<IPanel*>(base.GetActivePanel())->FeatureName(), QStringLiteral("Run"));
    EXPECT_FALSE(data->cmbData->isEnabled());
    base.UnlockAll();
    EXPECT_FALSE(data->cmbData->isEnabled());
    base.UnlockAll();
    EXPECT_TRUE(data->cmbData->isEnabled());
}

// A panel that writes only what it must.
class MinimalPanel final : public IPanel {
public:
    QString FeatureName() const override { return QStringLiteral("Minimal"); }
    void Restore(IRunParameters*, const std::shared_ptr<IRun>&, QString&) override {}
    void ProcessCommand(PanelSender, long, QString&) override {}
};

TEST(Base, APanelKeepsTheDefaultsItDoesNotWrite)
{
    MinimalPanel panel;
    EXPECT_FALSE(panel.IsActive());
    panel.SetIsActive(true);
    EXPECT_TRUE(panel.IsActive());
    EXPECT_FALSE(panel.ModelRequired());
    EXPECT_TRUE(panel.Status().isEmpty());
    // Suspension nests; a False with none pending is ignored.
    const struct {
        bool Step;
        bool Suspended;
    } steps[] = {{false, false}, {true, true}, {true, true}, {false, true}, {false, false}, {false, false},
                 {true, true}};
    for (const auto& s : steps) {
        panel.SetSuspendEvents(s.Step);
        EXPECT_EQ(panel.SuspendEvents(), s.Suspended) << (&s - steps);
    }
}

} // namespace
