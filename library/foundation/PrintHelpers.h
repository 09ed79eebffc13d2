#pragma once
#include <QString>
#include <functional>

class QPixmap;
class QPrinter;
class QTreeWidget;
class QWidget;

namespace foundation {

class PrinterSurface;

// Prints a picture, a list view as a ruled table and a plain text on a
// printer. A failed print tells the user (a warning prompt) and answers false;
// a cancelled printer dialog prints nothing and says nothing.
namespace PrintHelpers {

// One blank line opens the document, then the picture at (0, 0) in its own
// size. The picture goes straight to the printer, not through the clipboard.
bool PrintPicture(const QPixmap& picture, PrinterSurface& printer);
// The picture of a picture box (the widget's client area) on a printer.
bool PrintPicture(QWidget* pictureBox, QPrinter& printer);

// The list view as a table: a header row, a rule under it, one row per item,
// a box around everything and a rule between columns. Column widths are the
// widest text of the column plus 240 twips. Rows that do not fit on a page
// continue on the next one under a repeated header.
bool PrintListView(const QTreeWidget& listView, PrinterSurface& printer);
// On the printer a panel's print command receives (IPrintable::PrintContents).
bool PrintListView(const QTreeWidget& listView, QPrinter& printer);

// Runs the printer dialog (the default shows QPrintDialog); answers false on
// Cancel.
using PrinterDialog = std::function<bool(QPrinter& printer)>;
// Prints the text (lines separated by CR LF) once per copy chosen in the
// dialog, each copy a document of its own starting with two blank lines.
bool ShowPrinterDialog(const QString& text, QPrinter& printer, const PrinterDialog& dialog = {});
// The printing part of ShowPrinterDialog, on any surface.
bool PrintTextCopies(const QString& text, PrinterSurface& printer, int copies);

// Drops characters from the end until the text fits the width (twips).
QString FitTextToWidth(const QString& text, double width, const PrinterSurface& printer);
// True in the last eighth of the printable height.
bool IsNearPageEnd(const PrinterSurface& printer);

} // namespace PrintHelpers
} // namespace foundation
