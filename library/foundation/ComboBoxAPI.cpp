#include "library/foundation/ComboBoxAPI.h"

#include "platform/automation/NumberText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>

#include <cmath>

namespace foundation::ComboBoxAPI {

int Style(const QComboBox& combo)
{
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
    return QFontMetrics(window.font()).horizontalAdvance(letters) / 52;
}

int DropDownWidth(int longestItemLength, int averageCharWidth)
{
    return int(automation::NumberText::RoundHalfEven((longestItemLength - 2) * averageCharWidth * 1.2));
}

void FitDropDownWidth(QComboBox& combo, const QWidget& window)
{
    int longest = 0;
    for (int i = 0; i < combo.count(); ++i)
        longest = std::max<int>(longest, int(combo.itemText(i).size()));
    combo.view()->setMinimumWidth(std::max(0, DropDownWidth(longest, AverageCharWidth(window))));
}

} // namespace foundation::ComboBoxAPI
