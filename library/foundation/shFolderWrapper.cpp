/*
 * Finds the folder in which file dialogs start, and offers undo for three Qt text widgets through
 * one pair of functions that find the widget's type at run time.
 */
#include "library/foundation/shFolderWrapper.h"

#include "library/foundation/FileHelpers.h"
#include "library/foundation/RegistryLib.h"
#include "interfaces/IAppPaths.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextEdit>

namespace foundation {

QString shFolderWrapper::GetPersonalFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        return documents;
    return FileHelpers::GetAppPaths().DataPath();
}

QString shFolderWrapper::GetDefaultFolder(const QString& tail)
{
    const QString remembered = RegistryLib::GetSettingValue(QStringLiteral("Folders"), QStringLiteral("LASTPATH"));
    // A remembered path is returned as stored; tail is not added to it.
    if (!remembered.isEmpty())
        return remembered;
    QString folder = GetPersonalFolder();
    // The test avoids a double slash: "/home/u" and "runs" give "/home/u/runs", and so does
    // "/home/u/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + tail;
}

bool shFolderWrapper::TextCanUndo(QWidget* textBox)
{
    if (auto* line = qobject_cast<QLineEdit*>(textBox))
        return line->isUndoAvailable();
    // QPlainTextEdit does not derive from QTextEdit, so each needs its own cast.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox))
        return plain->document()->isUndoAvailable();
    if (auto* rich = qobject_cast<QTextEdit*>(textBox))
        return rich->document()->isUndoAvailable();
    // Reached for other widgets and for null, on which qobject_cast gives null.
    return false;
}

void shFolderWrapper::TextUndo(QWidget* textBox)
{
    if (auto* line = qobject_cast<QLineEdit*>(textBox))
        line->undo();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(textBox))
        plain->undo();
    else if (auto* rich = qobject_cast<QTextEdit*>(textBox))
        rich->undo();
}

} // namespace foundation
