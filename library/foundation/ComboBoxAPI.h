#pragma once

class QComboBox;
class QListWidget;
class QWidget;

namespace foundation {

// List and combo boxes by item data (Qt::UserRole), and drop-down widths.
namespace ComboBoxAPI {

// Combo styles: 0 drop-down combo (editable), 1 simple combo (a list of
// entries the user edits, stored as an item list text), 2 drop-down list.
// A combo box says which it is by its "Style" property; without one an
// editable box is style 0 and any other style 2.
enum ComboStyle {
    DropDownCombo = 0,
    SimpleCombo = 1,
    DropDownList = 2
};
int Style(const QComboBox& combo);

// Item data of the selected entry; 0 when nothing (valid) is selected.
long GetSelectedItemData(const QComboBox& combo);
long GetSelectedItemData(const QListWidget& list);
// Selects the first entry whose item data equals value; when none has it the
// selection stays as it was.
void SelectByItemData(QComboBox& combo, long value);
void SelectByItemData(QListWidget& list, long value);

// Average width in pixels of the 52 letters A-Z a-z in the widget's font.
int AverageCharWidth(const QWidget& window);
// (longest - 2) x average width x 1.2, halves rounded to even.
int DropDownWidth(int longestItemLength, int averageCharWidth);
// Widens the drop-down list to its longest item.
void FitDropDownWidth(QComboBox& combo, const QWidget& window);
// Makes the closed box at least as wide as its longest item needs, so that
// whichever item is chosen shows whole; call it after filling the box.
void FitBoxToItems(QComboBox& combo);

} // namespace ComboBoxAPI
} // namespace foundation
