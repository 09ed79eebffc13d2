/*
 * Checks that a helper attached to a tree starts with background erasing on, and that switching it
 * off stops the viewport's automatic fill and marks its painting opaque until switched on again.
 */
#include "library/foundation/TreeViewHelper.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace foundation;

TEST(TreeViewHelper, EraseFlagSwitchesBackgroundClearing)
{
    QTreeWidget tree;
    TreeViewHelper helper;
    helper.Subclass(&tree);
    EXPECT_TRUE(helper.EraseBackground());
    EXPECT_TRUE(tree.viewport()->autoFillBackground());
    helper.SetEraseBackground(false);
    EXPECT_FALSE(tree.viewport()->autoFillBackground());
    EXPECT_TRUE(tree.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    helper.SetEraseBackground(true);
    EXPECT_FALSE(tree.viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
}
