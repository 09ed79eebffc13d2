// The Run panel's variable chips on a run of many inputs (30 in the breast
// cancer sample), in a narrow window and in a small one: every chip can be
// read whole, at once or by scrolling the chips' own room down, and the
// room stays bounded so that the charts under it keep their place.
#include "JourneyFixture.h"

#include "library/runner/UsagePanel.h"
#include "library/runner/ctlRun.h"
#include "shell/MainForm.h"
#include "support/UsageChips.h"

#include <QApplication>
#include <QScrollBar>

namespace journeys {
namespace {

class RunChipsJourney : public JourneyFixture {
protected:
    void TearDown() override
    {
        Shell().Form()->resize(1280, 860);
        QApplication::processEvents();
        JourneyFixture::TearDown();
    }
};

TEST_F(RunChipsJourney, EveryChipOfThirtyInputsIsShownWholeOrReachedByScrolling)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("5")));
    struct Size {
        int Width, Height;
    };
    // From a wide window to narrower ones and back: the chips take the rows
    // of the width they have now.
    for (const Size size : {Size{1280, 800}, Size{853, 800}, Size{800, 560}, Size{853, 800}}) {
        SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
        Shell().Form()->resize(size.Width, size.Height);
        QApplication::processEvents();
        runner::ctlRun* panel = RunPanel(window);
        ASSERT_NE(panel, nullptr);
        QApplication::processEvents();
        auto* usage = panel->findChild<runner::UsagePanel*>(QStringLiteral("bpUsage"));
        auto* area = panel->findChild<runner::UsageArea*>(QStringLiteral("vwUsage"));
        ASSERT_NE(usage, nullptr);
        ASSERT_NE(area, nullptr);
        ASSERT_EQ(usage->Usage().size(), 30u) << "the sample's inputs";
        EXPECT_TRUE(area->isVisible());
        // The room itself lies wholly in the panel, beside the statistics.
        const QRect room(area->mapTo(panel, QPoint(0, 0)), area->size());
        EXPECT_TRUE(panel->rect().contains(room)) << "the chips' room is cut by the panel";
        usagechips::ExpectEveryChipReachable(*area, *usage);
        // Past the room's rows the chips scroll in it, not the window: at a
        // usual size the panel's body shows everything at once.
        if (size.Height >= 800) {
            auto* body = panel->findChild<QScrollArea*>(QStringLiteral("scrRunBody"));
            ASSERT_NE(body, nullptr);
            EXPECT_FALSE(body->verticalScrollBar()->isVisible()) << "the body scrolls at a usual size";
        }
    }
}

} // namespace
} // namespace journeys
