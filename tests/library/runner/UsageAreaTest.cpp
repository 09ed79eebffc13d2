// The variable chips of the Run panel in their room: laid out for the width
// they are given, however the room was resized, and, with more rows than the
// room shows, scrolled down a whole row at a time so that none stands cut.
#include "library/runner/UsagePanel.h"

#include "library/data/MemoryDataSet.h"
#include "support/UsageChips.h"

#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <string>
#include <vector>

namespace runner {
namespace {

// A room in a window of its own, as the Run panel holds it: under it a
// widget that takes what height is left.
struct Room {
    explicit Room(int inputs)
        : data(std::vector<std::vector<double>>(static_cast<std::size_t>(inputs) + 1, std::vector<double>{1.0}))
    {
        usage = new UsagePanel;
        area = new UsageArea(usage);
        auto* rows = new QVBoxLayout(&window);
        rows->addWidget(area);
        rows->addWidget(new QWidget, 1);
        usage->Bind(&data);
        std::vector<int> uses(static_cast<std::size_t>(inputs));
        for (int i = 0; i < inputs; ++i)
            uses[static_cast<std::size_t>(i)] = i % 3 == 0 ? 100 + i : 0;
        usage->SetUsage(uses);
    }
    void Resize(int width)
    {
        window.resize(width, 600);
        window.show();
        QApplication::processEvents();
    }

    MemoryDataSet data;
    QWidget window;
    UsagePanel* usage = nullptr;
    UsageArea* area = nullptr;
};

struct RoomCase {
    int Inputs;
    int Width;
};
// Its name in test listings (and so in CTest's names), never its bytes.
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.Inputs << " inputs in " << c.Width << " pixels"; }

class UsageAreaWidths : public testing::TestWithParam<RoomCase> {};

TEST_P(UsageAreaWidths, EveryChipIsWholeInViewOrReachedByScrollingDown)
{
    Room room(GetParam().Inputs);
    room.Resize(GetParam().Width);
    usagechips::ExpectEveryChipReachable(*room.area, *room.usage);
    // The room holds every row it can show: no empty room under the chips.
    const int rows = room.usage->RowsAt(room.usage->width());
    if (rows <= UsageArea::kShownRows) {
        EXPECT_EQ(room.area->height(), room.usage->heightForWidth(room.area->width()));
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, UsageAreaWidths,
                         testing::Values(RoomCase{3, 600}, RoomCase{8, 180}, RoomCase{30, 853}, RoomCase{30, 420},
                                         RoomCase{60, 1280}, RoomCase{60, 400}, RoomCase{60, 250}),
                         [](const testing::TestParamInfo<RoomCase>& info) {
                             return std::to_string(info.param.Inputs) + "InputsIn" + std::to_string(info.param.Width)
                                    + "Pixels";
                         });

// Resized narrower or wider, the chips take the rows of the new width (not
// of the one before), and the room follows them up to its bound.
TEST(UsageArea, FollowsTheWidthAfterAResize)
{
    Room room(12);
    for (const int width : {1200, 300, 700, 150, 1200}) {
        SCOPED_TRACE(width);
        room.Resize(width);
        EXPECT_EQ(room.usage->height(), room.usage->heightForWidth(room.usage->width()));
        const int rows = room.usage->RowsAt(room.area->width());
        EXPECT_EQ(room.area->height(),
                  std::min(rows, UsageArea::kShownRows) * UsagePanel::kCellHeight + 2);
        usagechips::ExpectEveryChipReachable(*room.area, *room.usage);
    }
    EXPECT_EQ(room.usage->RowsAt(1200), 1) << "twelve chips fit one row of a wide window";
}

// Showing the names with their indexes widens the chips: the room takes the
// rows they now need.
TEST(UsageArea, FollowsTheChipsWhenTheyWiden)
{
    Room room(6);
    // The narrowest window where the six chips stand in one row.
    room.Resize(1000);
    const int margins = room.window.width() - room.usage->width();
    int width = 1000;
    while (width > 100 && room.usage->RowsAt(width - 1) == 1)
        --width;
    room.Resize(width + margins);
    const int before = room.usage->RowsAt(room.usage->width());
    ASSERT_EQ(before, 1);
    room.usage->SetDisplayState(4);
    QApplication::processEvents();
    const int after = room.usage->RowsAt(room.usage->width());
    EXPECT_GT(after, before);
    EXPECT_EQ(room.area->height(), std::min(after, UsageArea::kShownRows) * UsagePanel::kCellHeight + 2);
    usagechips::ExpectEveryChipReachable(*room.area, *room.usage);
}

} // namespace
} // namespace runner
