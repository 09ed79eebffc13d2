/*
 * Turns selections, report pages, grids, list views and data tables into tab and CR LF text for
 * the system clipboard, and carries out the edit commands of text boxes. The text builders leave
 * the clipboard alone, so a text copy such as CopyGrid is a builder followed by SetClipboardText,
 * with NotifyCopyFailed when that answers false. The edit commands take another way: HandleEditKey
 * and EditActiveTextBox both end in EditTextBox, which writes through CopyText, and that throws
 * instead of answering false. Clipboard() gives null without a GUI application, and its callers
 * test for that.
 */
#include "library/foundation/ClipBoardHelpers.h"

#include "interfaces/IDataTable.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/FoundationLocale.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

namespace foundation::ClipBoardHelpers {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');

// The application instance is null before one is created and a plain QCoreApplication in a console
// program; the cast fails in both cases, so the clipboard is not asked for without a GUI.
QClipboard* Clipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

// Plain text from the document carries bare LF, and Qt's line separator
// U+2028 may remain in it; the clipboard layout wants CR LF.
QString ToCrLf(QString text)
{
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    // Existing CR LF pairs are first reduced to LF; otherwise the last step would turn "a\r\nb"
    // into "a\r\r\nb". This also means that text already in CR LF form passes through unchanged.
    text.replace(kLineBreak, QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), kLineBreak);
    return text;
}

// The selection as plain text, as the box's own Ctrl+C puts it: the cursor's
// selectedText() keeps the document's frame marks (U+FDD0, U+FDD1: each
// table and cell) and joins the cells of a row without a break, while the
// fragment's plain text turns every mark and paragraph end into a line break.
QString SelectionText(const QTextCursor& cursor)
{
    return cursor.hasSelection() ? ToCrLf(cursor.selection().toPlainText()) : QString();
}

// A null box or another kind of widget fails the three casts and yields an empty text. A QLineEdit
// holds a single line, so its selection needs no line-break conversion.
QString SelectedText(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->selectedText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return SelectionText(plain->textCursor());
    if (auto* rich = qobject_cast<QTextEdit*>(box))
        return SelectionText(rich->textCursor());
    return {};
}

// In the three box kinds inserting replaces the selected text, or inserts at the cursor when
// nothing is selected. An empty text therefore deletes the selection, which is how EditCut removes
// what it copied.
void ReplaceSelection(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->insert(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->insertPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(box))
        rich->insertPlainText(text);
}

bool IsTextBox(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
}

QString ClipboardText()
{
    QClipboard* clipboard = Clipboard();
    return clipboard ? clipboard->text() : QString();
}

} // namespace

void CopyText(const QString& text)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        throw MrvnError(521, "ClipBoardHelpers::CopyText", "Can't open Clipboard");
    clipboard->clear();
    clipboard->setText(text);
}

void NotifyCopyFailed()
{
    // The log entry comes first, so the failure is recorded even when the prompt below throws.
    Logger::Log(QStringLiteral("ClipBoardHelpers"), QStringLiteral("The clipboard could not be written."));
    try {
        UserPromptLib::PromptWarn(QStringLiteral("The clipboard could not be written. Please try again."));
    } catch (const std::exception&) {
        // No prompt is possible yet (the library is not wired): nothing more
        // can be done from here.
    }
}

bool SetClipboardText(const QString& text)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    clipboard->setText(text);
    // Another program may own the clipboard and refuse the text; reading it
    // back is the only way to know that the copy really happened.
    return clipboard->text() == text;
}

bool CopyImage(QWidget* control)
{
    QClipboard* clipboard = Clipboard();
    if (!control || !clipboard) {
        NotifyCopyFailed();
        return false;
    }
    const QPixmap picture = control->grab(control->contentsRect());
    // Tested before the clipboard is emptied: a widget without a visible area gives a null
    // picture, and the user then keeps what was copied earlier.
    if (picture.isNull()) {
        NotifyCopyFailed();
        return false;
    }
    clipboard->clear();
    clipboard->setPixmap(picture);
    return true;
}

// A selection is taken as it is; the four letters "MRVN", in upper or lower case, are cut off the
// front of the whole text alone. The heading rule further down applies to both.
QString DocumentTextFrom(const QString& selection, const QString& wholeText)
{
    QString text;
    if (!selection.isEmpty()) {
        text = ToCrLf(selection);
    } else {
        text = ToCrLf(wholeText);
        if (text.left(4).compare(QLatin1String("MRVN"), Qt::CaseInsensitive) == 0)
            text = text.mid(4);
    }
    const QString heading = QStringLiteral("Numerical Constants:");
    // "A\r\nNumerical Constants:" becomes "A\r\n\r\nNumerical Constants:". The second test keeps a
    // text that already has the empty line from getting another, and a heading on the very first
    // line has no break before it, so it is left alone.
    if (text.contains(kLineBreak + heading) && !text.contains(kLineBreak + kLineBreak + heading))
        text.replace(kLineBreak + heading, kLineBreak + kLineBreak + heading);
    return text;
}

QString GetDocumentText(const QTextEdit* browser)
{
    if (!browser)
        return {};
    // The selection arrives with CR LF breaks already, which DocumentTextFrom's own conversion
    // leaves as they are.
    return DocumentTextFrom(SelectionText(browser->textCursor()), browser->toPlainText());
}

QString GridText(const QAbstractItemModel& grid, int fixedColumns, int rows)
{
    // The row count is capped at what the model has: with 10 rows in the model, rows = 25 gives
    // 10, rows = 4 gives 4, and rows = 0 gives 10.
    const int rowCount = rows < 1 ? grid.rowCount() : std::min(rows, grid.rowCount());
    QStringList lines;
    lines.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QStringList cells;
        // A negative number of fixed columns counts as 0. With fixedColumns = 1 and three columns,
        // a line holds the cells of columns 1 and 2.
        for (int c = std::max(fixedColumns, 0); c < grid.columnCount(); ++c)
            cells << grid.index(r, c).data(Qt::DisplayRole).toString();
        lines << cells.join(kTab);
    }
    return lines.join(kLineBreak);
}

bool CopyGrid(const QAbstractItemModel& grid, int fixedColumns, int rows)
{
    if (SetClipboardText(GridText(grid, fixedColumns, rows)))
        return true;
    NotifyCopyFailed();
    return false;
}

// Walks the top-level items; children nested below them are not written. The header line is there
// even when no item is selected or the list is empty.
QString ListViewText(const QTreeWidget& listView, bool selectedOnly)
{
    const int columns = listView.columnCount();
    QStringList lines;
    QStringList header;
    const QTreeWidgetItem* headerItem = listView.headerItem();
    for (int c = 0; c < columns; ++c)
        header << (headerItem ? headerItem->text(c) : QString());
    lines << header.join(kTab);
    for (int i = 0; i < listView.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = listView.topLevelItem(i);
        if (selectedOnly && !item->isSelected())
            continue;
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << item->text(c);
        lines << cells.join(kTab);
    }
    return lines.join(kLineBreak);
}

bool CopyListView(const QTreeWidget& listView, bool selectedOnly)
{
    if (SetClipboardText(ListViewText(listView, selectedOnly)))
        return true;
    NotifyCopyFailed();
    return false;
}

QString DataGridText(const IDataTable& table, const QString& decimalSeparator)
{
    // Empty cells at the end of a row leave bare tabs behind: "7\tA\t\t" becomes "7\tA". Empty
    // cells between filled ones keep their tabs, so the columns stay aligned.
    const auto trimTabs = [](QString line) {
        while (line.endsWith(kTab))
            line.chop(1);
        return line;
    };
    const bool commaDecimals = decimalSeparator == QLatin1String(",");
    // The value is used as the index of the last column, so the loops over the header and the
    // cells both include it.
    const int lastColumn = table.ColumnCount();
    QString header = QStringLiteral("Record_ID");
    for (int c = 0; c <= lastColumn; ++c)
        header += kTab + table.ColumnName(c);
    QStringList lines;
    lines.reserve(table.Count());
    for (int r = 0; r < table.Count(); ++r) {
        QString line = QString::number(table.RecordId(r));
        for (int c = 0; c <= lastColumn; ++c) {
            QString cell = table.Cell(c, r);
            // indexOf must be above 0, so "1.5" becomes "1,5" while ".5", with its point at
            // position 0, and a cell without a point stay as they are.
            if (commaDecimals && cell.indexOf(QLatin1Char('.')) > 0)
                cell.replace(QLatin1Char('.'), QLatin1Char(','));
            line += kTab + cell;
        }
        lines << trimTabs(line);
    }
    return trimTabs(header) + kLineBreak + lines.join(kLineBreak);
}

bool CopyDataGrid(const IDataTable& table)
{
    if (SetClipboardText(DataGridText(table, detail::UserDecimalSeparator())))
        return true;
    NotifyCopyFailed();
    return false;
}

void HandleEditKey(int keyCode, int shiftState, QWidget* textBox)
{
    // Tests the Ctrl bit alone: state 3 (Shift and Ctrl) goes on, state 1 (Shift) stops here. The
    // key codes below are those of the capital letters X, C, V, A and Z.
    if ((shiftState & 2) == 0)
        return;
    switch (keyCode) {
    case 88: EditTextBox(EditCut, textBox); break;
    case 67: EditTextBox(EditCopy, textBox); break;
    case 86: EditTextBox(EditPaste, textBox); break;
    case 65: EditTextBox(EditSelectAll, textBox); break;
    case 90: EditTextBox(EditUndo, textBox); break;
    default: break;
    }
}

void EditActiveTextBox(int commandId)
{
    // There may be no focused widget; IsTextBox answers false for null, so the command is then
    // dropped.
    QWidget* active = QApplication::focusWidget();
    if (IsTextBox(active))
        EditTextBox(commandId, active);
}

void EditTextBox(int commandId, QWidget* textBox)
{
    if (!IsTextBox(textBox))
        return;
    switch (commandId) {
    case EditCut: {
        const QString selected = SelectedText(textBox);
        if (selected.isEmpty())
            return;
        // Copy before deleting: CopyText throws when there is no clipboard, and the selected text
        // then still stands in the box.
        CopyText(selected);
        ReplaceSelection(textBox, QString());
        break;
    }
    case EditCopy: {
        const QString selected = SelectedText(textBox);
        if (!selected.isEmpty())
            CopyText(selected);
        break;
    }
    case EditPaste: ReplaceSelection(textBox, ClipboardText()); break;
    case EditSelectAll:
        if (auto* line = qobject_cast<QLineEdit*>(textBox))
            line->selectAll();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox))
            plain->selectAll();
        else if (auto* rich = qobject_cast<QTextEdit*>(textBox))
            rich->selectAll();
        break;
    case EditUndo:
        if (auto* line = qobject_cast<QLineEdit*>(textBox)) {
            if (line->isUndoAvailable())
                line->undo();
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox)) {
            if (plain->document()->isUndoAvailable())
                plain->undo();
        } else if (auto* rich = qobject_cast<QTextEdit*>(textBox)) {
            if (rich->document()->isUndoAvailable())
                rich->undo();
        }
        break;
    default: break;
    }
}

} // namespace foundation::ClipBoardHelpers
