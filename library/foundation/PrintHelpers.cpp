/*
 * Prints pictures, tables and text on a PrinterSurface; the overloads that take a QPrinter wrap it
 * in a PrinterPage and pass it on. A std::exception during printing does not leave the print
 * functions: the document is ended, the failure is logged and shown to the user, and the result is
 * false. The table is measured completely before the first cell is printed, so its columns keep
 * their place on every page.
 */
#include "library/foundation/PrintHelpers.h"

#include "interfaces/MrvnError.h"
#include "library/foundation/Logger.h"
#include "library/foundation/PrinterPage.h"
#include "library/foundation/UserPromptLib.h"

#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeWidget>

#include <exception>
#include <vector>

namespace foundation::PrintHelpers {

namespace {

// Layout of the list-view table, in twips.
constexpr double kOrigin = 1440;
constexpr double kCellPadding = 60;
constexpr double kColumnSpare = 240;
// Puts a separator 30 to the left of the next column's text: with X0 = 1440 and a first width of
// 1000, the second column's text starts at 2500 and the line stands at 2470.
constexpr double kSeparatorOffset = 30;

void TellUser(const QString& what, const std::exception& error)
{
    // The prompt itself may be unavailable (no hub yet); printing must not
    // throw through a command handler either way, and the log keeps it.
    Logger::Log(QStringLiteral("PrintHelpers"), what + QStringLiteral(" ") + QString::fromStdString(error.what()));
    try {
        UserPromptLib::PromptWarn(what + QStringLiteral("\r\n") + QString::fromStdString(error.what()));
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("PrintHelpers::TellUser"));
    }
}

// Runs inside catch blocks, so a second failure must not escape: it would replace the first error
// and the user would never be told of it.
void EndQuietly(PrinterSurface& printer)
{
    try {
        printer.EndDoc();
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("PrintHelpers::EndQuietly"));
    }
}

// Measured once per table and reused for every page. Widths already contain the spare space, and
// Right is the outer edge of the frame.
struct TableLayout {
    double X0 = 0;
    double Y0 = 0;
    double Right = 0;
    std::vector<double> Widths;
};

// Header row and the rule beneath it; answers the y of the first item row.
double PrintHeader(const QTreeWidget& list, PrinterSurface& printer, const TableLayout& t)
{
    const QTreeWidgetItem* header = list.headerItem();
    printer.SetCurrentY(t.Y0 + kCellPadding);
    double x = t.X0 + kCellPadding;
    for (std::size_t i = 0; i < t.Widths.size(); ++i) {
        printer.SetCurrentX(x);
        printer.Print(FitTextToWidth(header->text(int(i)), t.Widths[i], printer), false);
        x += t.Widths[i];
    }
    printer.Print(QString(), true);
    const double th = printer.TextHeight(QStringLiteral("X"));
    // The rule lies half a line height below the current position and the first row another half
    // below that: with th = 240 and CurrentY = 1740 the rule is at 1860 and the rows start at
    // 1980.
    double y = printer.CurrentY() + th / 2;
    printer.Line(t.X0, y, t.Right, y);
    return y + th / 2;
}

// Drawn last because the height of the frame is known only after the rows of the page.
void CloseTable(PrinterSurface& printer, const TableLayout& t, double y)
{
    printer.Box(t.X0, t.Y0, t.Right, y);
    double x = t.X0 + kSeparatorOffset;
    // Separators stand only between columns, two for three columns. Writing j + 1 on the left
    // avoids size() - 1, which would wrap around for a table without columns.
    for (std::size_t j = 0; j + 1 < t.Widths.size(); ++j) {
        x += t.Widths[j];
        printer.Line(x, t.Y0, x, y);
    }
}

} // namespace

bool PrintPicture(const QPixmap& picture, PrinterSurface& printer)
{
    try {
        // Thrown inside the try block so that a missing picture is reported the same way as a
        // failing device.
        if (picture.isNull())
            throw MrvnError(481, "PrintHelpers::PrintPicture", "There is no picture to print.");
        printer.Print(QStringLiteral(" "), true);
        printer.PaintPicture(picture, 0, 0);
        printer.EndDoc();
        return true;
    } catch (const std::exception& error) {
        EndQuietly(printer);
        TellUser(QStringLiteral("The picture could not be printed."), error);
        return false;
    }
}

bool PrintPicture(QWidget* pictureBox, QPrinter& printer)
{
    PrinterPage page(printer);
    // A null widget becomes a null pixmap, which the other overload reports as error 481. Grabbing
    // contentsRect leaves out the widget's frame.
    return PrintPicture(pictureBox ? pictureBox->grab(pictureBox->contentsRect()) : QPixmap(), page);
}

bool PrintListView(const QTreeWidget& listView, QPrinter& printer)
{
    PrinterPage page(printer);
    return PrintListView(listView, page);
}

bool PrintListView(const QTreeWidget& listView, PrinterSurface& printer)
{
    try {
        TableLayout t;
        const int n = listView.columnCount();
        printer.SetCurrentX(kOrigin);
        printer.SetCurrentY(kOrigin);
        t.X0 = printer.CurrentX();
        t.Y0 = printer.CurrentY();

        const QTreeWidgetItem* header = listView.headerItem();
        t.Widths.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            t.Widths[std::size_t(i)] = printer.TextWidth(header->text(i));
        // Each column gets the width of its widest text, header included. Only top-level items are
        // measured and printed; their children are left out.
        for (int r = 0; r < listView.topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = listView.topLevelItem(r);
            for (int i = 0; i < n; ++i)
                t.Widths[std::size_t(i)] = std::max(t.Widths[std::size_t(i)], printer.TextWidth(item->text(i)));
        }
        double x = t.X0 + kCellPadding;
        for (double& w : t.Widths) {
            // A widest text of 1000 gives a column of 1240; as the only column from X0 = 1440 it
            // puts Right at 1440 + 60 + 1240 + 60 = 2800.
            w += kColumnSpare;
            x += w;
        }
        t.Right = x + kCellPadding;

        double y = PrintHeader(listView, printer, t);
        const double th = printer.TextHeight(QStringLiteral("X"));
        // The page break below also requires y to be more than three line heights under the top.
        // Directly after a header within that height a row is printed even if it does not fit, so
        // a very short page cannot cause endless new pages.
        const double rowHeight = 1.5 * th;
        for (int r = 0; r < listView.topLevelItemCount(); ++r) {
            // A row that would cross the bottom of the page starts a new page
            // with the header repeated, so no row is lost off the paper.
            if (y + rowHeight > printer.ScaleHeight() && y > t.Y0 + 3 * th) {
                // The frame belongs to the page being left, so it has to be drawn before NewPage.
                CloseTable(printer, t, y);
                printer.NewPage();
                y = PrintHeader(listView, printer, t);
            }
            const QTreeWidgetItem* item = listView.topLevelItem(r);
            double cx = t.X0 + kCellPadding;
            printer.SetCurrentY(y);
            for (int i = 0; i < n; ++i) {
                printer.SetCurrentX(cx);
                // Set again for each cell, so that the row stays level whatever printing the
                // previous cell did to the position.
                printer.SetCurrentY(y);
                printer.Print(FitTextToWidth(item->text(i), t.Widths[std::size_t(i)], printer), false);
                cx += t.Widths[std::size_t(i)];
            }
            y += rowHeight;
        }
        CloseTable(printer, t, y);
        printer.EndDoc();
        return true;
    } catch (const std::exception& error) {
        EndQuietly(printer);
        TellUser(QStringLiteral("The list could not be printed."), error);
        return false;
    }
}

bool PrintTextCopies(const QString& text, PrinterSurface& printer, int copies)
{
    try {
        // Only CR LF separates lines; a lone line feed stays inside its line.
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        // A count below 1 still prints one copy.
        for (int copy = 0; copy < std::max(copies, 1); ++copy) {
            printer.Print(QStringLiteral(" "), true);
            printer.Print(QStringLiteral(" "), true);
            for (const QString& line : lines) {
                printer.SetCurrentX(printer.ScaleWidth() / 10);
                printer.Print(line, true);
                if (IsNearPageEnd(printer)) {
                    printer.NewPage();
                    printer.Print(QStringLiteral(" "), true);
                    printer.Print(QStringLiteral(" "), true);
                }
            }
            printer.EndDoc();
        }
        return true;
    } catch (const std::exception& error) {
        EndQuietly(printer);
        TellUser(QStringLiteral("The text could not be printed."), error);
        return false;
    }
}

bool ShowPrinterDialog(const QString& text, QPrinter& printer, const PrinterDialog& dialog)
{
    // A given dialog function replaces the Qt dialog. Cancelling returns false without a message,
    // so false alone does not mean that printing failed.
    const bool accepted = dialog ? dialog(printer) : QPrintDialog(&printer).exec() == QDialog::Accepted;
    if (!accepted)
        return false;
    // Each copy is a document of its own, so the device prints one at a time.
    const int copies = printer.copyCount();
    // The count is read before this reset. For 3 copies PrintTextCopies loops three times with the
    // device at 1; without the reset the device could multiply each of them again.
    printer.setCopyCount(1);
    PrinterPage page(printer);
    return PrintTextCopies(text, page, copies);
}

QString FitTextToWidth(const QString& text, double width, const PrinterSurface& printer)
{
    QString fitted = text;
    // Cuts from the end until the text fits; if not even one character fits, the result is empty.
    while (!fitted.isEmpty() && printer.TextWidth(fitted) > width)
        fitted.chop(1);
    return fitted;
}

bool IsNearPageEnd(const PrinterSurface& printer)
{
    // The last eighth of the page counts as its end: with a height of 16000 that starts at 14000.
    return printer.CurrentY() >= printer.ScaleHeight() - printer.ScaleHeight() / 8;
}

} // namespace foundation::PrintHelpers
