#pragma once
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace document {

// Node keys of the run tree: "ROOT", a run node HashCode + ":RUNMAIN", a
// panel node run node key + ":" + the panel's key.
class RunTreeHelper final {
public:
    RunTreeHelper() = delete;

    static constexpr int KeyRole = 0x0100 + 1;
    static constexpr int TagRole = 0x0100 + 2;
    static constexpr int ImageRole = 0x0100 + 3;

    static QString Key(const QTreeWidgetItem* node);
    static QString Tag(const QTreeWidgetItem* node);
    static bool IsRunMainNode(const QTreeWidgetItem* node);
    // nullptr for no node or the root; the run node of a run or panel node.
    static QTreeWidgetItem* GetRunNode(QTreeWidgetItem* node);
    // "" for "ROOT"; the text before the first colon; else the key.
    static QString GetRunKey(const QString& key);
    // The child of the root whose run key is runNumber.
    static QTreeWidgetItem* FindRunNode(QTreeWidget* tree, long runNumber);
    // The first node, depth first, whose key is exactly key.
    static QTreeWidgetItem* FindByKey(QTreeWidget* tree, const QString& key);
};

} // namespace document
