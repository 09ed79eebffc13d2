/*
 * Finds and selects entries of combo and list boxes by the number stored as their item data, tells
 * the combo styles apart, and works out widths from the font and the item texts. The width
 * functions build on each other: FitDropDownWidth feeds the longest text length and
 * AverageCharWidth into DropDownWidth, while FitBoxToItems measures the texts in pixels and asks
 * the widget's style for the frame around them.
 */
#include "library/foundation/ComboBoxAPI.h"

#include "platform/automation/NumberText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cmath>

namespace foundation::ComboBoxAPI {

int Style(const QComboBox& combo)
{
    // A property that is not a number, or lies outside 0 to 2, is ignored, and the editable flag
    // decides instead.
    const QVariant style = combo.property("Style");
    if (style.isValid()) {
        bool ok = false;
        const int value = style.toInt(&ok);
        if (ok && value >= DropDownCombo && value <= DropDownList)
            return value;
    }
    return combo.isEditable() ? DropDownCombo : DropDownList;
}

long GetSelectedItemData(const QComboBox& combo)
{
    const int index = combo.currentIndex();
    if (index < 0 || index > combo.count() - 1)
        return 0;
    return combo.itemData(index).toLongLong();
}

long GetSelectedItemData(const QListWidget& list)
{
    const int index = list.currentRow();
    if (index < 0 || index > list.count() - 1)
        return 0;
    return list.item(index)->data(Qt::UserRole).toLongLong();
}

void SelectByItemData(QComboBox& combo, long value)
{
    for (int i = 0; i < combo.count(); ++i) {
        // The isValid test matters when looking for 0: an entry without item data also converts to
        // 0 and would be taken for a match.
        if (combo.itemData(i).isValid() && combo.itemData(i).toLongLong() == value) {
            combo.setCurrentIndex(i);
            return;
        }
    }
}

void SelectByItemData(QListWidget& list, long value)
{
    for (int i = 0; i < list.count(); ++i) {
        const QVariant data = list.item(i)->data(Qt::UserRole);
        if (data.isValid() && data.toLongLong() == value) {
            list.setCurrentRow(i);
            return;
        }
    }
}

int AverageCharWidth(const QWidget& window)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The division drops the fraction: letters 390 pixels wide together give 7.
    return QFontMetrics(window.font()).horizontalAdvance(letters) / 52;
}

int DropDownWidth(int longestItemLength, int averageCharWidth)
{
    // With a longest item of 12 characters and an average width of 7, (12 - 2) * 7 * 1.2 gives 84.
    return int(automation::NumberText::RoundHalfEven((longestItemLength - 2) * averageCharWidth * 1.2));
}

void FitDropDownWidth(QComboBox& combo, const QWidget& window)
{
    int longest = 0;
    for (int i = 0; i < combo.count(); ++i)
        longest = std::max<int>(longest, int(combo.itemText(i).size()));
    // Items shorter than two characters, or an empty box, give a negative width, which is raised
    // to 0.
    combo.view()->setMinimumWidth(std::max(0, DropDownWidth(longest, AverageCharWidth(window))));
}

void FitBoxToItems(QComboBox& combo)
{
    int longest = 0;
    for (int i = 0; i < combo.count(); ++i)
        longest = std::max(longest, combo.fontMetrics().horizontalAdvance(combo.itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    // The style's frame and arrow around a text field as wide as the longest
    // item (and the pixel the box keeps free on each side of its text).
    const QSize text(longest + 2, combo.fontMetrics().height());
    const QSize box = combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, &combo);
    // sizeFromContents leaves out part of the chrome in some styles: the
    // field the style gives a box of that width is what must hold the text.
    option.rect = QRect(QPoint(0, 0), box);
    const int fieldWidth =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo).width();
    // Adds what the edit field is short of: for a text width of 102 in a box of 120 whose field is
    // 96 wide, the minimum becomes 120 + 6 = 126. A field that is wide enough adds nothing.
    combo.setMinimumWidth(box.width() + std::max(0, text.width() - fieldWidth));
}

} // namespace foundation::ComboBoxAPI
