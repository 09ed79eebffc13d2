#pragma once
#include <QString>
#include <QTreeWidget>

// The text of an item of a statistics tree (a category at the top, its items
// under it, the value in the second column); empty when there is none.
inline QString StatsValue(QTreeWidget* tree, const QString& category, const QString& item)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        if (top->text(0) != category)
            continue;
        for (int k = 0; k < top->childCount(); ++k)
            if (top->child(k)->text(0) == item)
                return top->child(k)->text(1);
    }
    return {};
}
