#pragma once
#include <QString>

class IDataTable;
class QAbstractItemModel;
class QTextEdit;
class QTreeWidget;
class QWidget;

namespace foundation {

// The library's one way onto the system clipboard. Every text it writes uses
// the same layout: cells joined by a tab, lines joined by CR LF, no tab after
// the last cell and no line break after the last line.
namespace ClipBoardHelpers {

// Edit commands of the command bars and of the text-box keys.
enum EditCommand : int {
    EditCut = 1021,
    EditCopy = 1022,
    EditPaste = 1023,
    EditSelectAll = 1025,
    EditUndo = 1027,
};

// Empties the clipboard and puts the text on it. Throws MrvnError when the
// clipboard is not there (no GUI application).
void CopyText(const QString& text);

// Tells the user that a copy to the clipboard failed (a warning prompt);
// never throws.
void NotifyCopyFailed();

// The same, but a failure never reaches the caller: it answers false instead,
// so the copy commands can tell the user.
bool SetClipboardText(const QString& text);

// Copies the widget's client area as an image. Answers false, copies nothing
// and tells the user when no image could be taken.
bool CopyImage(QWidget* control);

// The text of a report page for copying: the selection when there is one,
// else the whole text without a leading "MRVN", with an empty line put before
// "Numerical Constants:". Does not touch the clipboard.
QString GetDocumentText(const QTextEdit* browser);
QString DocumentTextFrom(const QString& selection, const QString& wholeText);

// The Copy operations below tell the user when the clipboard refused the text.

// Grid text: rows 0..rows-1 (all rows when rows < 1), the fixed rows at the
// top included, columns from the first one after the fixed columns.
QString GridText(const QAbstractItemModel& grid, int fixedColumns, int rows);
bool CopyGrid(const QAbstractItemModel& grid, int fixedColumns, int rows);

// List-view text: the header line, then one line per item (or per selected
// item), the item's text followed by its sub-items.
QString ListViewText(const QTreeWidget& listView, bool selectedOnly);
bool CopyListView(const QTreeWidget& listView, bool selectedOnly);

// Data-table text: "Record_ID" and the column names, then per row its record
// identifier and cells; trailing tabs trimmed. Under a "," decimal separator
// a cell whose first "." is not its first character gets "," for every ".".
QString DataGridText(const IDataTable& table, const QString& decimalSeparator);
bool CopyDataGrid(const IDataTable& table);

// Ctrl+X/C/V/A/Z on a text box (QLineEdit, QPlainTextEdit or QTextEdit).
// shiftState uses the bits 1 Shift, 2 Ctrl, 4 Alt; only the Ctrl bit counts.
void HandleEditKey(int keyCode, int shiftState, QWidget* textBox);
// Applies the command to the focused widget when it is a text box.
void EditActiveTextBox(int commandId);
// One edit command on a text box; other ids and other widgets do nothing.
void EditTextBox(int commandId, QWidget* textBox);

} // namespace ClipBoardHelpers
} // namespace foundation
