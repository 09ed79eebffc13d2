/*
 * Drives a JSGrid with key and mouse events sent straight to its widgets, then checks cell texts,
 * the current row and the signals raised. The fixture turns each connected signal into a text in
 * one shared list, so a test can ask whether an event came and also what came before it. Keys that
 * open an edit go to the table, keys that work on an open edit go to the editor box, and two flags
 * let a test refuse a commit or a key. The list is emptied at the end of setup, so what a test
 * finds there comes from its own actions.
 */
#include "library/runner/JSGrid.h"

#include "interfaces/MrvnError.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>

#include <gtest/gtest.h>

using runner::JSGrid;

namespace {

// A 2-column grid of 4 rows (row 0 fixed), column 1 of the given type, with
// every event it raises recorded in order.
class JSGridTest : public testing::Test {
protected:
    // Rows 1 to 3 get the labels c0, c1 and c2 in fixed column 0 and 1.5 in column 1. Later tests
    // rely on these exact texts to see whether a cell changed.
    void SetUp() override
    {
        grid.resize(300, 200);
        grid.SetCols(2);
        grid.SetFixedCols(1);
        grid.SetRows(4);
        grid.SetColumnType(1, JSGrid::kReal);
        for (long r = 1; r < 4; ++r) {
            grid.SetTextMatrix(r, 0, QStringLiteral("c%1").arg(r - 1));
            grid.SetTextMatrix(r, 1, QStringLiteral("1.5"));
        }
        grid.show();
        QObject::connect(&grid, &JSGrid::Click, [this] { events << "Click"; });
        // The key arrives by reference. Writing 0 back is how a host refuses it, so the code is
        // recorded before it is overwritten.
        QObject::connect(&grid, &JSGrid::KeyPress, [this](int& key) {
            events << QStringLiteral("KeyPress %1").arg(key);
            if (refuseKey)
                key = 0;
        });
        QObject::connect(&grid, &JSGrid::LeaveCell, [this] { events << "LeaveCell"; });
        QObject::connect(&grid, &JSGrid::SelChange, [this] { events << "SelChange"; });
        // The text is recorded before the answer is given, so a refused edit still leaves a
        // BeforeCommit entry in the list.
        QObject::connect(&grid, &JSGrid::BeforeCommit, [this](QString& value, bool& approved) {
            events << "BeforeCommit " + value;
            approved = approve;
        });
        // The signal passes the column before the row, but the recorded text has the row first:
        // "CommittedValue 4 2,1" means row 2, column 1.
        QObject::connect(&grid, &JSGrid::CommittedValue, [this](QString& value, long column, long row) {
            events << QStringLiteral("CommittedValue %1 %2,%3").arg(value).arg(row).arg(column);
        });
        QObject::connect(&grid, &JSGrid::MouseDown, [this](int& button, int&, float&, float&) {
            events << QStringLiteral("MouseDown %1").arg(button);
        });
        grid.Grid()->setCurrentCell(1, 1);
        // Moving to cell 1,1 happens with the handlers already connected, so anything it raised is
        // dropped here before the test starts.
        events.clear();
    }

    // Delivery is synchronous: when this returns, the grid has handled the key and its signals are
    // in the list. The event can therefore live on the stack.
    void TypeOnGrid(const QString& text, Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(grid.Grid(), &press);
    }
    // Needs an open edit to be meaningful, so tests call TypeOnGrid, GridEdit or ClickCell first.
    // An empty text with a key such as Return or Escape stands for a key that types nothing.
    void TypeInBox(const QString& text, Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(grid.EditorBox(), &press);
    }
    // The cell rectangle is in viewport coordinates, so the press goes to the viewport and not to
    // the table itself. No release is sent; the grid has to react to the press alone.
    void ClickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect cell = grid.Grid()->visualRect(grid.Grid()->model()->index(row, column));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(cell.center()),
                          grid.Grid()->viewport()->mapToGlobal(QPointF(cell.center())), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(grid.Grid()->viewport(), &press);
    }

    JSGrid grid;
    QStringList events;
    // The answer given to BeforeCommit. With false the edit is dropped and the cell keeps its old
    // text.
    bool approve = true;
    bool refuseKey = false;
};

} // namespace

TEST(JSGridState, CallsBeforeColsAreSetRaiseInvalidState)
{
    JSGrid grid;
    const std::vector<std::function<void()>> calls = {[&] { grid.ClearColumn(0, true); }, [&] { grid.Sort(0, false); },
                                                      [&] { grid.FinishEditing(); }, [&] { grid.SaveState(); },
                                                      [&] { grid.Revert(); }};
    // An error of another type is not caught here and fails the test by escaping. ADD_FAILURE does
    // not throw, so a call that raises nothing is reported and the loop goes on to the next one.
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), JSGrid::kInvalidState);
            EXPECT_EQ(e.Source(), "JSGrid");
            EXPECT_EQ(e.Description(), "Invalid state.");
        }
    }
    // Setting the column count is enough to leave the invalid state, even with no rows.
    grid.SetCols(1);
    EXPECT_NO_THROW(grid.FinishEditing()) << "the grid has no rows: leaving a cell does nothing";
}

TEST_F(JSGridTest, ADigitOpensTheBoxWithItAndZeroOrMinusWithTheCellsText)
{
    TypeOnGrid("5", Qt::Key_5);
    ASSERT_NE(grid.ActiveCell(), nullptr);
    EXPECT_EQ(grid.ActiveCell()->text(), "5");
    // The whole list is compared, so opening the editor by key may raise KeyPress and nothing
    // else. 53 is the code of Qt::Key_5.
    EXPECT_EQ(events, QStringList{"KeyPress 53"});
    TypeInBox({}, Qt::Key_Escape);

    // Unlike 5, these two keys keep the cell's text in the box. Escape ends each pass so that the
    // next key reaches a closed editor and an unchanged 1.5.
    for (const auto& [text, key] :
         {std::pair{QStringLiteral("0"), Qt::Key_0}, std::pair{QStringLiteral("-"), Qt::Key_Minus}}) {
        TypeOnGrid(text, key);
        ASSERT_NE(grid.ActiveCell(), nullptr);
        EXPECT_EQ(grid.ActiveCell()->text(), "1.5") << text.toStdString();
        TypeInBox({}, Qt::Key_Escape);
    }
}

TEST_F(JSGridTest, EscapeDropsTheEdit)
{
    TypeOnGrid("7", Qt::Key_7);
    TypeInBox({}, Qt::Key_Escape);
    EXPECT_EQ(grid.ActiveCell(), nullptr);
    EXPECT_EQ(grid.TextMatrix(1, 1), "1.5");
    // With the edit dropped there must be nothing pending, so finishing now may not offer or
    // commit the 7.
    grid.FinishEditing();
    for (const QString& e : events)
        EXPECT_FALSE(e.startsWith("BeforeCommit") || e.startsWith("CommittedValue")) << e.toStdString();
}

TEST_F(JSGridTest, EnterCommitsAndMovesDownButNotPastTheLastRow)
{
    TypeOnGrid("7", Qt::Key_7);
    TypeInBox({}, Qt::Key_Return);
    EXPECT_EQ(grid.TextMatrix(1, 1), "7");
    EXPECT_TRUE(events.contains("CommittedValue 7 1,1"));
    EXPECT_EQ(grid.Row(), 2);

    // Row 3 is the last of the four rows. Down commits just as Return does, but has no row to move
    // to.
    grid.Grid()->setCurrentCell(3, 1);
    ASSERT_EQ(grid.Row(), 3);
    TypeOnGrid("8", Qt::Key_8);
    ASSERT_EQ(grid.Row(), 3);
    TypeInBox({}, Qt::Key_Down);
    EXPECT_EQ(grid.TextMatrix(3, 1), "8");
    EXPECT_EQ(grid.Row(), 3) << "the last row stays";

    // Up from row 1 would land on row 0, which is fixed, so the text is committed and the row
    // stays.
    grid.Grid()->setCurrentCell(1, 1);
    TypeOnGrid("9", Qt::Key_9);
    TypeInBox({}, Qt::Key_Up);
    EXPECT_EQ(grid.TextMatrix(1, 1), "9");
    EXPECT_EQ(grid.Row(), 1) << "the first editable row stays";
}

TEST_F(JSGridTest, TypeChecksRepairTheTextAndFilterKeys)
{
    // An emptied real cell is committed as "0".
    int key = 0;
    // Opens the editor by call instead of by a keystroke, so the box can be emptied before the
    // commit.
    grid.GridEdit(key);
    grid.EditorBox()->clear();
    TypeInBox({}, Qt::Key_Return);
    EXPECT_EQ(grid.TextMatrix(1, 1), "0");

    // Letters other than the exponent never reach the box.
    grid.Grid()->setCurrentCell(2, 1);
    TypeOnGrid("1", Qt::Key_1);
    // The x is dropped and the e is let through, leaving "1e". Key filtering alone cannot
    // guarantee a number, so the commit checks the text again and stores "0", not "1".
    TypeInBox("x", Qt::Key_X);
    TypeInBox("e", Qt::Key_E);
    EXPECT_EQ(grid.ActiveCell()->text(), "1e");
    TypeInBox({}, Qt::Key_Return);
    EXPECT_EQ(grid.TextMatrix(2, 1), "0") << "a lone exponent is no number";

    struct Case {
        long Type;
        QString Text;
        QString Committed;
    };
    for (const Case& c : {Case{JSGrid::kUnsignedWhole, "-12", "12"}, Case{JSGrid::kUnsignedReal, "abc", "0"},
                          Case{JSGrid::kScientificWhole, "x", "0"}, Case{JSGrid::kAnyText, "", ""}}) {
        grid.SetColumnType(1, c.Type);
        grid.Grid()->setCurrentCell(3, 1);
        grid.GridEdit(key);
        // Setting the text directly goes round the key filter, so these cases exercise only the
        // repair at commit. For example "-12" loses its sign in an unsigned column, while an empty
        // text stays empty where any text is allowed.
        grid.EditorBox()->setText(c.Text);
        TypeInBox({}, Qt::Key_Return);
        EXPECT_EQ(grid.TextMatrix(3, 1), c.Committed) << c.Type;
    }
}

TEST_F(JSGridTest, ReadOnlyColumnsOpenNoEditor)
{
    grid.SetColumnReadOnly(1, true);
    ClickCell(2, 1);
    TypeOnGrid("4", Qt::Key_4);
    EXPECT_EQ(grid.ActiveCell(), nullptr);
    // The press is still reported as MouseDown, but neither Click nor KeyPress is raised for a
    // read-only column. 52 is the code of Qt::Key_4.
    EXPECT_FALSE(events.contains("Click"));
    EXPECT_FALSE(events.contains("KeyPress 52"));
    EXPECT_TRUE(events.contains("MouseDown 1"));
}

TEST_F(JSGridTest, AClickOpensTheEditorAndAnotherCommitsTheFirst)
{
    ClickCell(1, 1);
    ASSERT_NE(grid.ActiveCell(), nullptr);
    EXPECT_EQ(grid.ActiveCell()->text(), "1.5");
    EXPECT_EQ(events.last(), "Click");
    grid.ActiveCell()->setText(QStringLiteral("2.25"));
    events.clear();
    ClickCell(3, 1);
    EXPECT_EQ(grid.TextMatrix(1, 1), "2.25");
    const int committed = static_cast<int>(events.indexOf("CommittedValue 2.25 1,1"));
    const int left = static_cast<int>(events.indexOf("LeaveCell"));
    const int clicked = static_cast<int>(events.lastIndexOf("Click"));
    // indexOf gives -1 for a missing entry, which would pass the comparison below. Once the commit
    // is known to be present, a missing LeaveCell or Click fails the order checks as well.
    ASSERT_GE(committed, 0);
    EXPECT_LT(committed, left);
    EXPECT_LT(left, clicked);
    EXPECT_EQ(grid.Row(), 3);
    // A right press ends with MouseDown, where a left press on the same column goes on to Click.
    ClickCell(2, 1, Qt::RightButton);
    EXPECT_EQ(events.last(), "MouseDown 2");
}

TEST_F(JSGridTest, KeyPressHandlerCanStopTheEdit)
{
    refuseKey = true;
    // The handler sets the key to 0, and the grid must then leave the editor closed.
    TypeOnGrid("5", Qt::Key_5);
    EXPECT_EQ(grid.ActiveCell(), nullptr);
}

// The host moving the row while a cell is edited: the edit is offered for
// approval; a refused text never reaches the cell; no LeaveCell or
// SelChange reaches the host.
TEST_F(JSGridTest, HostRowChangeOffersTheEditWithoutEvents)
{
    TypeOnGrid("6", Qt::Key_6);
    approve = false;
    // Moves the row while the 6 is still in the box. The refusal loses the text but does not hold
    // back the move.
    grid.SetRow(2);
    EXPECT_EQ(grid.TextMatrix(1, 1), "1.5");
    EXPECT_EQ(grid.ActiveCell(), nullptr);
    EXPECT_TRUE(events.contains("BeforeCommit 6"));
    EXPECT_FALSE(events.contains("LeaveCell"));
    EXPECT_FALSE(events.contains("SelChange"));

    // The current cell is now in row 2, so the next digit opens an edit there. Ending it through
    // FinishEditing does raise LeaveCell, unlike the row change above.
    approve = true;
    events.clear();
    TypeOnGrid("4", Qt::Key_4);
    grid.FinishEditing();
    EXPECT_EQ(grid.TextMatrix(2, 1), "4");
    EXPECT_TRUE(events.contains("CommittedValue 4 2,1"));
    EXPECT_TRUE(events.contains("LeaveCell"));
}

TEST_F(JSGridTest, SortPutsTextsInOrderAndEmptiesLast)
{
    grid.SetTextMatrix(1, 1, QStringLiteral("9"));
    grid.SetTextMatrix(2, 1, QString());
    grid.SetTextMatrix(3, 1, QStringLiteral("10"));
    // The order is by text even though the column is of a real type: "10" comes before "9" because
    // the character 1 sorts before 9.
    grid.Sort(1, false);
    EXPECT_EQ(grid.TextMatrix(1, 1), "10");
    EXPECT_EQ(grid.TextMatrix(2, 1), "9");
    EXPECT_EQ(grid.TextMatrix(3, 1), "");
    EXPECT_EQ(grid.TextMatrix(1, 0), "c0") << "other columns keep their rows";
    grid.ClearColumn(1, true);
    EXPECT_EQ(grid.TextMatrix(1, 1), "");
}

TEST_F(JSGridTest, RevertWritesTheSavedTextsBack)
{
    grid.Revert(); // nothing saved yet: only finishes editing
    EXPECT_EQ(grid.TextMatrix(1, 1), "1.5");
    grid.SaveState();
    grid.SetTextMatrix(1, 1, QStringLiteral("3"));
    // The change in fixed column 0 shows that the saved copy covers the labels too, not just the
    // editable cells.
    grid.SetTextMatrix(2, 0, QStringLiteral("x"));
    grid.Revert();
    EXPECT_EQ(grid.TextMatrix(1, 1), "1.5");
    EXPECT_EQ(grid.TextMatrix(2, 0), "c1");
    grid.SetTextMatrix(1, 1, QStringLiteral("4"));
    grid.Revert();
    EXPECT_EQ(grid.TextMatrix(1, 1), "1.5") << "the saved copy stays";
}
