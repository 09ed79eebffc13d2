/*
 * Translates the configured filter list and runs Qt's dialogs for opening, saving and printing.
 * Both file dialogs pass the pattern through ToQtFilter; saving also reads a default extension
 * from the untranslated pattern. When the user cancels printing, copies is left as it was.
 */
#include "shell/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace shell {

QString FileDialogs::ToQtFilter(const QString& pattern)
{
    // Text without a bar is passed on unchanged.
    if (!pattern.contains(QLatin1Char('|')))
        return pattern;
    const QStringList parts = pattern.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in pairs of name and globs. A last name without globs is dropped:
    // "Run|*.gep|All" gives one filter.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        // Qt separates globs with blanks, so "*.gep;*.txt" becomes "*.gep *.txt".
        const QString globs = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
        // Qt takes the globs from the brackets. "All Files" with "*.*" becomes "All Files (*.*)";
        // a name whose brackets lack the globs is cut at its first bracket and given new ones.
        if (!name.contains(QLatin1Char('(')))
            name += QStringLiteral(" (") + globs + QLatin1Char(')');
        else if (!name.contains(globs))
            name = name.section(QLatin1Char('('), 0, 0).trimmed() + QStringLiteral(" (") + globs + QLatin1Char(')');
        filters << name;
    }
    return filters.join(QStringLiteral(";;"));
}

QString QtFileDialogs::OpenFile(QWidget* owner, const QString& title, const QString& pattern, const QString& fileName)
{
    return QFileDialog::getOpenFileName(owner, title, fileName, ToQtFilter(pattern));
}

QString QtFileDialogs::SaveFile(QWidget* owner, const QString& title, const QString& pattern,
                                const QString& initialFolder, const QString& fileName)
{
    QString start = fileName;
    // The initial folder counts only for a relative name; a full path keeps its own folder.
    if (!initialFolder.isEmpty() && QDir::isRelativePath(fileName))
        start = QDir(initialFolder).filePath(fileName);
    QFileDialog dialog(owner, title, start, ToQtFilter(pattern));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The first pattern's extension completes a name typed without one, and
    // the dialog asks before replacing the completed name.
    static const QRegularExpression firstGlob(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    // "Run Files (*.gep)|*.gep" yields "gep", while "*.*" does not match and sets no suffix.
    const QRegularExpressionMatch match = firstGlob.match(pattern);
    if (match.hasMatch())
        dialog.setDefaultSuffix(match.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool QtFileDialogs::Print(QWidget* owner, QPrinter& printer, int& copies)
{
    QPrintDialog dialog(&printer, owner);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The printer makes its own copies when it can; otherwise the caller
    // prints the document once per copy.
    copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    return true;
}

} // namespace shell
