#include "library/foundation/ClipBoardHelpers.h"

#include "interfaces/IDataTable.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A data table as the copy reads it: ColumnCount is the index of the last
// column (the response), cells are asked column first.
class FakeTable final : public IDataTable {
public:
    FakeTable(QStringList names, std::vector<QStringList> rows, std::vector<long> ids)
        : m_names(std::move(names))
        , m_rows(std::move(rows))
        , m_ids(std::move(ids))
    {}
    bool Load(IRun&, int, bool) override { return true; }
    int Count() const override { return int(m_rows.size()); }
    int ColumnCount() const override { return int(m_names.size()) - 1; }
    int FieldCount() const override { return int(m_names.size()); }
    QString ColumnName(int c) const override { return m_names.at(c); }
    QString Cell(int c, int r) const override { return m_rows.at(std::size_t(r)).at(c); }
    long RecordId(int r) const override { return m_ids.at(std::size_t(r)); }
    bool IsCategorical(int) const override { return false; }
    bool IsText(int) const override { return false; }

private:
    QStringList m_names;
    std::vector<QStringList> m_rows;
    std::vector<long> m_ids;
};

} // namespace

TEST(ClipBoardHelpers, GridCopiesTitlesAndSkipsFixedColumns)
{
    auto grid = MakeGrid({{"#", "Name", "Min", "Max"}, {"1", "d0", "0.5", "3"}, {"2", "d1", "", "7"}});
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

    const struct {
        bool selectedOnly;
        int selectRow;
        const char* expected;
    } cases[] = {
        {false, -1, "Model\tFitness\r\n1\t998.2\r\n2\t991"},
        {true, -1, "Model\tFitness"}, // nothing selected: header alone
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
    const struct {
        const char* selection;
        const char* whole;
        const char* expected;
    } cases[] = {
        {"", "mrvnModel\nNumerical Constants:\nc0 = 1", "Model\r\n\r\nNumerical Constants:\r\nc0 = 1"},
        {"MRVN selected", "whole", "MRVN selected"},
        {"", "Head\r\n\r\nNumerical Constants:", "Head\r\n\r\nNumerical Constants:"}, // already spaced
        {"", "Numerical Constants: first", "Numerical Constants: first"},             // no line break before it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipBoardHelpers::DocumentTextFrom(c.selection, c.whole), QString(c.expected)) << c.whole;

    QTextBrowser browser;
    browser.setPlainText("MRVNReport\nNumerical Constants:");
    EXPECT_EQ(ClipBoardHelpers::GetDocumentText(&browser), QString("Report\r\n\r\nNumerical Constants:"));
}

// True for the Unicode noncharacters: U+FDD0..U+FDEF and the last two code
// points of every plane (Qt's frame marks are U+FDD0 and U+FDD1).
bool HasNoncharacter(const QString& text)
{
    for (const char32_t c : text.toUcs4())
        if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
            return true;
    return false;
}

// A selection over paragraphs, tables and a line break is copied as the
// browser's own Ctrl+C copies it (its plain text), with CR LF line ends:
// every cell on a line of its own and no frame marks, by the report's Copy
// and by Edit > Copy on a rich text box alike.
TEST(ClipBoardHelpers, ASelectionIsCopiedAsThePlainTextTheBrowserGives)
{
    const struct {
        const char* html;
        std::vector<const char*> lines; // the non-empty lines, in order
    } cases[] = {
        {"<p>Model History</p><table border='1'><tr><th>Model</th><th>Fitness</th></tr>"
         "<tr><td>1</td><td>998.2</td></tr><tr><td>2</td><td>991</td></tr></table><p>End</p>",
         {"Model History", "Model", "Fitness", "1", "998.2", "2", "991", "End"}},
        // A table in a table's cell, as the report's settings are laid out.
        {"<table><tr><td>Genes:</td><td><table><tr><td>3</td><td>x</td></tr></table></td></tr></table>",
         {"Genes:", "3", "x"}},
        {"<p>first&nbsp;line<br>second line</p><p>third</p>", {"first line", "second line", "third"}},
    };
    for (const auto& c : cases) {
        QTextBrowser browser;
        browser.setHtml(QString::fromUtf8(c.html));
        browser.selectAll();
        browser.copy();
        const QString own = Clip();
        ASSERT_FALSE(own.isEmpty()) << c.html;
        QString ownCrLf = own;
        ownCrLf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));

        const QString text = ClipBoardHelpers::GetDocumentText(&browser);
        EXPECT_FALSE(HasNoncharacter(text)) << c.html;
        EXPECT_EQ(text.toStdString(), ownCrLf.toStdString()) << c.html;
        QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        std::vector<std::string> shown;
        for (const QString& line : lines)
            shown.push_back(line.toStdString());
        EXPECT_EQ(shown, std::vector<std::string>(c.lines.begin(), c.lines.end())) << c.html;

        QTextEdit box;
        box.setHtml(QString::fromUtf8(c.html));
        ClipBoardHelpers::EditTextBox(ClipBoardHelpers::EditSelectAll, &box);
        ClipBoardHelpers::EditTextBox(ClipBoardHelpers::EditCopy, &box);
        EXPECT_EQ(Clip().toStdString(), text.toStdString()) << c.html;
    }
}

TEST(ClipBoardHelpers, EditKeysNeedCtrl)
{
    QLineEdit box;
    box.setText("abcdef");
    box.setSelection(1, 3);
    ClipBoardHelpers::CopyText("before");

    ClipBoardHelpers::HandleEditKey(67, 0, &box); // C without Ctrl
    EXPECT_EQ(Clip(), QString("before"));
    ClipBoardHelpers::HandleEditKey(67, 2 | 1, &box); // Ctrl+Shift+C copies like Ctrl+C
    EXPECT_EQ(Clip(), QString("bcd"));

    ClipBoardHelpers::HandleEditKey(88, 2, &box); // cut
    EXPECT_EQ(box.text(), QString("aef"));
    EXPECT_EQ(Clip(), QString("bcd"));

    ClipBoardHelpers::CopyText("keep");
    box.deselect();
    ClipBoardHelpers::EditTextBox(ClipBoardHelpers::EditCut, &box); // empty selection: nothing
    EXPECT_EQ(Clip(), QString("keep"));
    EXPECT_EQ(box.text(), QString("aef"));

    ClipBoardHelpers::HandleEditKey(65, 2, &box); // select all
    EXPECT_EQ(box.selectedText(), QString("aef"));
    ClipBoardHelpers::HandleEditKey(86, 2, &box); // paste over the selection
    EXPECT_EQ(box.text(), QString("keep"));
    ClipBoardHelpers::HandleEditKey(90, 2, &box); // undo
    EXPECT_EQ(box.text(), QString("aef"));
}

TEST(ClipBoardHelpers, DataGridWithRecordIdsAndDecimalCommas)
{
    FakeTable table({"d0", "d1", "y"}, {{"0.5", ".5", "1"}, {"2", "", ""}, {"1.25e-3", "a.b", "-0.75"}}, {10, 11, 15});
    EXPECT_EQ(ClipBoardHelpers::DataGridText(table, "."),
              QString("Record_ID\td0\td1\ty\r\n10\t0.5\t.5\t1\r\n11\t2\r\n15\t1.25e-3\ta.b\t-0.75"));
    EXPECT_EQ(ClipBoardHelpers::DataGridText(table, ","),
              QString("Record_ID\td0\td1\ty\r\n10\t0,5\t.5\t1\r\n11\t2\r\n15\t1,25e-3\ta,b\t-0,75"));

    // The copy itself follows the user's locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(ClipBoardHelpers::CopyDataGrid(table));
    QLocale::setDefault(before);
    EXPECT_TRUE(Clip().startsWith("Record_ID\td0\td1\ty\r\n10\t0,5\t.5\t1\r\n"));
    EXPECT_FALSE(Clip().endsWith("\r\n"));
}

TEST(ClipBoardHelpers, ActiveTextBoxOnly)
{
    QWidget window;
    auto* box = new QLineEdit("focused text", &window);
    auto* other = new QTreeWidget(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    box->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), box);
    ClipBoardHelpers::EditActiveTextBox(ClipBoardHelpers::EditSelectAll);
    ClipBoardHelpers::EditActiveTextBox(ClipBoardHelpers::EditCopy);
    EXPECT_EQ(Clip(), QString("focused text"));

    ClipBoardHelpers::CopyText("unchanged");
    other->setFocus();
    QApplication::processEvents();
    ClipBoardHelpers::EditActiveTextBox(ClipBoardHelpers::EditCopy); // not a text box: nothing
    EXPECT_EQ(Clip(), QString("unchanged"));
}
