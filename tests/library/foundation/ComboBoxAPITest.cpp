/*
 * Checks the helpers that select and read list entries by the number stored with them, tell the
 * style of a combo box and work out how wide its drop-down list must be. Zero is the answer when
 * nothing is selected, so a stored 0 can't be told from no selection.
 */
#include "library/foundation/ComboBoxAPI.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace foundation;

namespace {
void AddWithData(QComboBox& combo, const std::vector<std::pair<QString, long>>& items)
{
    // QVariant has no constructor for long, so the number is stored as long long.
    for (const auto& [text, data] : items)
        combo.addItem(text, QVariant::fromValue<long long>(data));
}
} // namespace

TEST(ComboBoxAPI, SelectedItemData)
{
    QComboBox combo;
    EXPECT_EQ(ComboBoxAPI::GetSelectedItemData(combo), 0); // empty box
    AddWithData(combo, {{"a", 10}, {"b", 20}, {"c", 30}});
    // Adding to an empty box makes the first item current, so the selection is cleared by hand.
    combo.setCurrentIndex(-1);
    EXPECT_EQ(ComboBoxAPI::GetSelectedItemData(combo), 0);
    ComboBoxAPI::SelectByItemData(combo, 20);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(ComboBoxAPI::GetSelectedItemData(combo), 20);
    ComboBoxAPI::SelectByItemData(combo, 99); // no match: selection stays
    EXPECT_EQ(combo.currentIndex(), 1);

    QListWidget list;
    for (int i = 0; i < 3; ++i) {
        auto* item = new QListWidgetItem(QString::number(i), &list);
        item->setData(Qt::UserRole, i * 5);
    }
    EXPECT_EQ(ComboBoxAPI::GetSelectedItemData(list), 0);
    ComboBoxAPI::SelectByItemData(list, 10);
    // The rows hold 0, 5 and 10, so 10 is found in row 2.
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(ComboBoxAPI::GetSelectedItemData(list), 10);
}

TEST(ComboBoxAPI, StyleFromPropertyOrEditability)
{
    QComboBox combo;
    EXPECT_EQ(ComboBoxAPI::Style(combo), ComboBoxAPI::DropDownList);
    combo.setEditable(true);
    EXPECT_EQ(ComboBoxAPI::Style(combo), ComboBoxAPI::DropDownCombo);
    combo.setProperty("Style", 1);
    EXPECT_EQ(ComboBoxAPI::Style(combo), ComboBoxAPI::SimpleCombo);
    combo.setProperty("Style", 7); // not a style: falls back
    EXPECT_EQ(ComboBoxAPI::Style(combo), ComboBoxAPI::DropDownCombo);
}

TEST(ComboBoxAPI, DropDownWidth)
{
    // The widths follow (longest - 2) * average * 1.2 without the fraction: 12 and 6 give 10 * 6 *
    // 1.2 = 72, while 0 and 6 give -14.4, kept as -14.
    const struct {
        int longest;
        int average;
        int width;
    } cases[] = {
        {12, 6, 72}, {2, 6, 0}, {0, 6, -14}, {3, 5, 6} /* 1*5*1.2 = 6 */, {7, 7, 42}, {5, 5, 18} /* 18 exactly */,
        {6, 5, 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComboBoxAPI::DropDownWidth(c.longest, c.average), c.width) << c.longest << "x" << c.average;

    QComboBox combo;
    combo.addItems({"short", "a much longer entry"});
    ComboBoxAPI::FitDropDownWidth(combo, combo);
    // The longest entry has 19 characters.
    EXPECT_EQ(combo.view()->minimumWidth(), ComboBoxAPI::DropDownWidth(19, ComboBoxAPI::AverageCharWidth(combo)));
    EXPECT_GT(ComboBoxAPI::AverageCharWidth(combo), 0);
}
