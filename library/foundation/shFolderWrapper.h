#pragma once
#include <QString>

class QWidget;

namespace foundation {

// The user's documents folder, the remembered folder of file dialogs, and
// undo of text boxes.
class shFolderWrapper final {
public:
    shFolderWrapper() = delete;

    // The documents folder; the data folder when the platform has none.
    static QString GetPersonalFolder();
    // The remembered path ("Folders"/"LASTPATH") when one is stored; else the
    // documents folder, "/" and tail.
    static QString GetDefaultFolder(const QString& tail);
    // A QLineEdit, QTextEdit or QPlainTextEdit.
    static bool TextCanUndo(QWidget* textBox);
    static void TextUndo(QWidget* textBox);
};

} // namespace foundation
