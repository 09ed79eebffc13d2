/*
 * Checks how DataGridHelper passes wheel turns over a hooked window on to an owner object. Turn
 * sends a made-up wheel event to a widget, and Panel, which can be window and owner at once,
 * records what reaches its MouseWheel. The hook count is shared by the whole process, so tests
 * that check it compare with the value at their start and bring it back to that value. A
 * QApplication must exist before any of the widgets is created.
 */
#include "platform/controls/DataGridHelper.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

using controls::DataGridHelper;
using controls::IMouseWheelOwner;

namespace {

struct WheelCall {
    long Keys, Rotation, X, Y;
};

// A panel that records what its MouseWheel is told.
class Panel : public QWidget, public IMouseWheelOwner {
public:
    // The call is recorded before the throw, so a failing call still counts.
    void MouseWheel(long keys, long rotation, long x, long y) override
    {
        Calls.push_back({keys, rotation, x, y});
        if (Throw)
            throw std::runtime_error("panel failure");
    }
    std::vector<WheelCall> Calls;
    bool Throw = false;
};

// Sends a wheel turn to the widget, as the window system would.
void Turn(QWidget& widget, int delta, Qt::KeyboardModifiers keys = Qt::NoModifier,
          Qt::MouseButtons buttons = Qt::NoButton, QPoint at = QPoint(5, 6))
{
    // The turn goes in as the vertical angle delta, where 120 is one notch of an ordinary wheel;
    // the pixel delta stays empty.
    QWheelEvent wheel(QPointF(at), QPointF(widget.mapToGlobal(at)), QPoint(), QPoint(0, delta), buttons, keys,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the tests can read Calls right after Turn returns.
    QApplication::sendEvent(&widget, &wheel);
}

} // namespace

TEST(DataGridHelper, WheelOverAHookedWindowReachesItsOwner)
{
    const int before = DataGridHelper::ActiveHooks();
    Panel panel;
    DataGridHelper::HookMouseWheel(&panel, &panel);
    EXPECT_TRUE(DataGridHelper::IsHooked(&panel));
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before + 1);

    Turn(panel, 120);
    Turn(panel, -240, Qt::ControlModifier | Qt::ShiftModifier, Qt::LeftButton, QPoint(30, 40));
    ASSERT_EQ(panel.Calls.size(), 2u);
    EXPECT_EQ(panel.Calls[0].Rotation, 120);
    EXPECT_EQ(panel.Calls[0].Keys, 0);
    EXPECT_EQ(panel.Calls[1].Rotation, -240);
    // Ctrl, Shift and the left button add up to 13, the same bits as the Win32 masks MK_CONTROL,
    // MK_SHIFT and MK_LBUTTON.
    EXPECT_EQ(panel.Calls[1].Keys, 0x8 | 0x4 | 0x1);
    // The owner is told screen coordinates, not positions within the window.
    const QPoint screen = panel.mapToGlobal(QPoint(30, 40));
    EXPECT_EQ(panel.Calls[1].X, screen.x());
    EXPECT_EQ(panel.Calls[1].Y, screen.y());

    DataGridHelper::UnhookMouseWheel(&panel);
    EXPECT_FALSE(DataGridHelper::IsHooked(&panel));
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before);
    Turn(panel, 120);
    EXPECT_EQ(panel.Calls.size(), 2u);
}

TEST(DataGridHelper, UnhookingAWindowNeverHookedIsIgnored)
{
    const int before = DataGridHelper::ActiveHooks();
    Panel hooked;
    QWidget stranger;
    DataGridHelper::HookMouseWheel(&hooked, &hooked);
    // An unknown window, a null window and a null owner must each change nothing: the count stays
    // at one more than before, and the real hook still works.
    DataGridHelper::UnhookMouseWheel(&stranger);
    DataGridHelper::UnhookMouseWheel(nullptr);
    DataGridHelper::HookMouseWheel(nullptr, &stranger);
    EXPECT_FALSE(DataGridHelper::IsHooked(&stranger));
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before + 1);
    Turn(hooked, 120);
    EXPECT_EQ(hooked.Calls.size(), 1u);
    DataGridHelper::UnhookMouseWheel(&hooked);
}

TEST(DataGridHelper, HookingAgainChangesTheOwnerWithoutASecondEntry)
{
    const int before = DataGridHelper::ActiveHooks();
    Panel window;
    Panel other;
    DataGridHelper::HookMouseWheel(&window, &window);
    // The owner comes first, the window second. The window is the key, so this call replaces the
    // owner, and a single unhook below is enough.
    DataGridHelper::HookMouseWheel(&other, &window);
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before + 1);
    Turn(window, 120);
    EXPECT_TRUE(window.Calls.empty());
    EXPECT_EQ(other.Calls.size(), 1u);
    DataGridHelper::UnhookMouseWheel(&window);
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before);
}

TEST(DataGridHelper, ADestroyedWindowLeavesNoEntryAndADestroyedOwnerIsNotCalled)
{
    const int before = DataGridHelper::ActiveHooks();
    {
        Panel panel;
        DataGridHelper::HookMouseWheel(&panel, &panel);
        EXPECT_EQ(DataGridHelper::ActiveHooks(), before + 1);
    }
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before);

    QWidget window;
    auto owner = std::make_unique<Panel>();
    DataGridHelper::HookMouseWheel(owner.get(), &window);
    // Losing the owner does not end the hook: the window stays listed and its wheel turns go
    // nowhere until it is unhooked. Losing the window, as in the block above, does remove the
    // entry.
    owner.reset();
    Turn(window, 120); // must not reach the destroyed owner
    EXPECT_TRUE(DataGridHelper::IsHooked(&window));
    DataGridHelper::UnhookMouseWheel(&window);
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before);
}

TEST(DataGridHelper, ManyHooksOverTheProgramsLifeAllWork)
{
    const int before = DataGridHelper::ActiveHooks();
    // Far more hooks than a fixed table would hold, most of them undone.
    for (int i = 0; i < 700; ++i) {
        Panel panel;
        DataGridHelper::HookMouseWheel(&panel, &panel);
        DataGridHelper::UnhookMouseWheel(&panel);
    }
    // Held by pointer because widgets cannot be copied or moved, and a hooked panel must keep its
    // address while the vector grows.
    std::vector<std::unique_ptr<Panel>> panels;
    for (int i = 0; i < 120; ++i) {
        panels.push_back(std::make_unique<Panel>());
        DataGridHelper::HookMouseWheel(panels.back().get(), panels.back().get());
    }
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before + 120);
    Turn(*panels.front(), 120);
    Turn(*panels.back(), -120);
    EXPECT_EQ(panels.front()->Calls.size(), 1u);
    EXPECT_EQ(panels.back()->Calls.size(), 1u);
    EXPECT_EQ(panels.back()->Calls[0].Rotation, -120);
    EXPECT_TRUE(panels[60]->Calls.empty());
    panels.clear();
    EXPECT_EQ(DataGridHelper::ActiveHooks(), before);
}

TEST(DataGridHelper, AnOwnersFailureStaysWithTheOwner)
{
    Panel panel;
    panel.Throw = true;
    DataGridHelper::HookMouseWheel(&panel, &panel);
    // Qt does not support exceptions leaving an event handler, so the failure has to be caught
    // before it gets back to sendEvent. The second turn shows that the hook outlives the first
    // failure.
    EXPECT_NO_THROW(Turn(panel, 120));
    EXPECT_NO_THROW(Turn(panel, 120));
    EXPECT_EQ(panel.Calls.size(), 2u);
    DataGridHelper::UnhookMouseWheel(&panel);
}
