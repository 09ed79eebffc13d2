#pragma once
// The deployment dialogs hold their form's controls only: what a workbook
// with code needs of the program that opens it is the help page's to tell.
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace deploytest {

// The texts of the labels a dialog shows that talk of the code module or of
// the programs that open the workbook.
inline QStringList Paragraphs(const QWidget& dialog)
{
    QStringList found;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        for (const char* word : {"VBA", "macro", "LibreOffice", "spreadsheet", "code module"})
            if (label->isVisibleTo(&dialog) && label->text().contains(QLatin1String(word), Qt::CaseInsensitive)) {
                found << label->text();
                break;
            }
    return found;
}

} // namespace deploytest
