/*
 * Reads the identity of run tree nodes from their item data and finds nodes by it. The text before
 * a key's first colon names the run, and the ending :RUNMAIN marks the run's own node. FindRunNode
 * looks at the direct children of the first top-level item, whereas FindByKey walks the whole
 * tree.
 */
#include "library/document/tree/RunTreeHelper.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace document {

QString RunTreeHelper::Key(const QTreeWidgetItem* node) { return node ? node->data(0, KeyRole).toString() : QString(); }

QString RunTreeHelper::Tag(const QTreeWidgetItem* node) { return node ? node->data(0, TagRole).toString() : QString(); }

bool RunTreeHelper::IsRunMainNode(const QTreeWidgetItem* node)
{
    return node && Key(node).endsWith(QLatin1String(":RUNMAIN"));
}

QTreeWidgetItem* RunTreeHelper::GetRunNode(QTreeWidgetItem* node)
{
    if (!node || Key(node) == QLatin1String("ROOT"))
        return nullptr;
    if (IsRunMainNode(node))
        return node;
    // One step up is enough because panel nodes sit directly under their run node.
    return node->parent();
}

QString RunTreeHelper::GetRunKey(const QString& key)
{
    if (key == QLatin1String("ROOT"))
        return QString();
    const int colon = key.indexOf(QLatin1Char(':'));
    return colon >= 0 ? key.left(colon) : key;
}

QTreeWidgetItem* RunTreeHelper::FindRunNode(QTreeWidget* tree, long runNumber)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        bool ok = false;
        // "12:RUNMAIN" yields 12. A text that is no number converts to 0, so ok keeps it from
        // matching run number 0.
        const long number = GetRunKey(Key(root->child(i))).toLong(&ok);
        if (ok && number == runNumber)
            return root->child(i);
    }
    return nullptr;
}

QTreeWidgetItem* RunTreeHelper::FindByKey(QTreeWidget* tree, const QString& key)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (Key(*it) == key)
            return *it;
    return nullptr;
}

} // namespace document
