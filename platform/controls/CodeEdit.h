#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QMenu;
class QAction;
class QLabel;
class QsciScintilla;
class QsciLexerJavaScript;

namespace controls {

// The script editor control: a QScintilla editor with JavaScript colouring,
// line numbers, error-line marks and the Cut / Copy / Paste / Select All
// context menu. Text, tag and the enabled state live in the editor. The
// parameter binding knows it by its class name "CodeEdit" and reads and
// writes the "Text" and "Tag" properties.
class CodeEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString Tag READ Tag WRITE SetTag)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    explicit CodeEdit(QWidget* parent = nullptr);
    ~CodeEdit() override;

    QString Text() const;
    void SetText(const QString& text);
    QString Tag() const;
    void SetTag(const QString& tag);
    bool Enabled() const;
    // Disabled also means read-only; enabled makes the text editable again.
    void SetEnabled(bool enabled);
    bool ReadOnly() const;

    // The editor's commands, and whether each can be done now.
    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    bool CanUndo() const;
    bool CanRedo() const;
    bool CanCut() const;
    bool CanCopy() const;
    bool CanPaste() const;

    // The script editors' menu in place of "main": "Undo", "Redo", "Cut",
    // "Copy", "Paste" and "Select All" (a separator after "Redo" and after
    // "Paste"), named `name`; each time it opens, Undo, Redo, Cut, Copy and
    // Paste are enabled by whether the editor can do them.
    void UseEditMenu(const QString& name);

    // A text shown over the editor while it holds no text (a note on what to
    // write there); empty shows nothing.
    void SetPlaceholderText(const QString& text);
    QString PlaceholderText() const;
    bool PlaceholderShown() const;

    // Error lines, 1-based as the script engine reports them. A message, when
    // given, is shown under the line. Lines outside the text are ignored.
    void MarkErrorLine(int line, const QString& message = QString());
    void ClearErrorLines();
    QList<int> ErrorLines() const;
    QString ErrorMessage(int line) const;
    // Puts the caret at the start of the line (1-based) and shows it.
    void GotoLine(int line);
    int CurrentLine() const;

    // The host's property bag: "Tag", empty by default and then not written.
    void ReadProperties(const QVariantMap& bag);
    void WriteProperties(QVariantMap& bag) const;

    QsciScintilla* Editor() const { return m_editor; }
    QsciLexerJavaScript* Lexer() const { return m_lexer; }
    // The pop-up menu "main" (or the one UseEditMenu made); shown at the
    // mouse on a right click.
    QMenu* Menu() const { return m_menu; }
    // Sets the enabled state of the edit menu's entries as on opening it.
    void UpdateMenu();

signals:
    // The editor lost the keyboard focus.
    void LostFocus();
    // A click in a margin: the margin, the 0-based line and the keyboard
    // modifiers, relayed as the editor reports them.
    void MarginClicked(int margin, int line, int modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowMenu(const QPoint& position);
    void UpdateMarginWidth();
    void UpdatePlaceholder();

    QsciScintilla* m_editor;
    QsciLexerJavaScript* m_lexer;
    QMenu* m_menu;
    QString m_tag;
    bool m_editMenu = false;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_paste = nullptr;
    QLabel* m_placeholder = nullptr;
};

} // namespace controls
