#include "library/foundation/SimpleComboText.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(SimpleComboText, WritesAndReadsBack)
{
    EXPECT_EQ(SimpleComboText::Write({"A", "B"}), QString("<item id='1'>A</item><item id='2'>B</item>"));
    EXPECT_EQ(SimpleComboText::Read("<item id='1'>A</item><item id='2'>B</item>"), QStringList({"A", "B"}));
    EXPECT_EQ(SimpleComboText::Write({}), QString());
    EXPECT_TRUE(SimpleComboText::Read("").isEmpty());

    // Entries holding markup characters survive the round trip.
    const QStringList tricky = {"a < b", "x & y", "<item id='9'>", "  spaced  "};
    EXPECT_EQ(SimpleComboText::Read(SimpleComboText::Write(tricky)), tricky);
    // An older, unescaped text is still read entry by entry.
    EXPECT_EQ(SimpleComboText::Read("<item id='1'>R&D</item><item id='2'>ok</item>"), QStringList({"R&D", "ok"}));
}
