#include "library/foundation/ClipBoardHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

QString Clip() { return QGuiApplication::clipboard()->text(); }

// A flex grid as the copy sees it: the title row is an ordinary row of the
// model and the first column is a fixed (row-number) column.
std::unique_ptr<QStandardItemModel> MakeGrid(const std::vector<std::vector<QString>>& cells)
{
    auto model = std::make_unique<QStandardItemModel>(int(cells.size()), int(cells[0].size()));
    for (int r = 0; r < int(cells.size()); ++r)
        for (int c = 0; c < int(cells[r].size()); ++c)
            model->setItem(r, c, new QStandardItem(cells[r][c]));
    return model;
}

void FillList(QTreeWidget& list, const QStringList& headers, const std::vector<QStringList>& rows)
{
    list.setColumnCount(headers.size());
    list.setHeaderLabels(headers);
    for (const QStringList& row : rows)
        list.addTopLevelItem(new QTreeWidgetItem(row));
}

} // namespace

TEST(ClipBoardHelpers, GridCopiesTitlesAndSkipsFixedColumns)
{
    auto grid = MakeGrid({{"#", "Name", "Min", "Max"},
                          {"1", "d0", "0.5", "3"},
                          {"2", "d1", "", "7"}});
    ASSERT_TRUE(ClipBoardHelpers::CopyGrid(*grid, 1, 0));
    EXPECT_EQ(Clip(), QString("Name\tMin\tMax\r\nd0\t0.5\t3\r\nd1\t\t7"));

    // A row count limits the lines; the title row still comes first.
    ASSERT_TRUE(ClipBoardHelpers::CopyGrid(*grid, 1, 2));
    EXPECT_EQ(Clip(), QString("Name\tMin\tMax\r\nd0\t0.5\t3"));
}

TEST(ClipBoardHelpers, ListViewCopiesHeaderAndItems)
{
    QTreeWidget list;
    FillList(list, {"Model", "Fitness"}, {{"1", "998.2"}, {"2", "991"}});

    const struct { bool selectedOnly; int selectRow; const char* expected; } cases[] = {
        {false, -1, "Model\tFitness\r\n1\t998.2\r\n2\t991"},
        {true, -1, "Model\tFitness"},                     // nothing selected: header alone
        {true, 1, "Model\tFitness\r\n2\t991"},
    };
    for (const auto& c : cases) {
        list.clearSelection();
        if (c.selectRow >= 0)
            list.topLevelItem(c.selectRow)->setSelected(true);
        ASSERT_TRUE(ClipBoardHelpers::CopyListView(list, c.selectedOnly));
        EXPECT_EQ(Clip(), QString(c.expected)) << c.selectedOnly << c.selectRow;
    }
}

TEST(ClipBoardHelpers, DocumentTextDropsLeadingMarkAndSpacesConstants)
{
    const struct { const char* selection; const char* whole; const char* expected; } cases[] = {
        {"", "mrvnModel\nNumerical Constants:\nc0 = 1", "Model\r\n\r\nNumerical Constants:\r\nc0 = 1"},
        {"MRVN selected", "whole", "MRVN selected"},
        {"", "Head\r\n\r\nNumerical Constants:", "Head\r\n\r\nNumerical Constants:"},  // already spaced
        {"", "Numerical Constants: first", "Numerical Constants: first"},             // no line break before it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipBoardHelpers::DocumentTextFrom(c.selection, c.whole), QString(c.expected))
            << c.whole;

    QTextBrowser browser;
    browser.setPlainText("MRVNReport\nNumerical Constants:");
    EXPECT_EQ(ClipBoardHelpers::GetDocumentText(&browser), QString("Report\r\n\r\nNumerical Constants:"));
}

TEST(ClipBoardHelpers, EditKeysNeedCtrl)
{
    QLineEdit box;
    box.setText("abcdef");
    box.setSelection(1, 3);
    ClipBoardHelpers::CopyText("before");

    ClipBoardHelpers::HandleEditKey(67, 0, &box);  // C without Ctrl
    EXPECT_EQ(Clip(), QString("before"));
    ClipBoardHelpers::HandleEditKey(67, 2 | 1, &box);  // Ctrl+Shift+C copies like Ctrl+C
    EXPECT_EQ(Clip(), QString("bcd"));

    ClipBoardHelpers::HandleEditKey(88, 2, &box);  // cut
    EXPECT_EQ(box.text(), QString("aef"));
    EXPECT_EQ(Clip(), QString("bcd"));

    ClipBoardHelpers::CopyText("keep");
    box.deselect();
    ClipBoardHelpers::EditTextBox(ClipBoardHelpers::EditCut, &box);  // empty selection: nothing
    EXPECT_EQ(Clip(), QString("keep"));
    EXPECT_EQ(box.text(), QString("aef"));

    ClipBoardHelpers::HandleEditKey(65, 2, &box);  // select all
    EXPECT_EQ(box.selectedText(), QString("aef"));
    ClipBoardHelpers::HandleEditKey(86, 2, &box);  // paste over the selection
    EXPECT_EQ(box.text(), QString("keep"));
    ClipBoardHelpers::HandleEditKey(90, 2, &box);  // undo
    EXPECT_EQ(box.text(), QString("aef"));
}
