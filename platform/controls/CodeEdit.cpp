/*
 * Wraps a QScintilla editor in a widget and keeps three things around it in step with the text:
 * the width of the number margin, a hint label for an empty text, and the pop-up menu. Commands
 * and queries go straight to the editor, which holds the text and the undo history. Callers count
 * lines from 1 and the editor from 0, so each method that takes or returns a line converts it.
 * Error lines are not stored here: they exist as markers and annotations in the editor and are
 * read back from there. An event filter on the editor passes on loss of focus and takes Esc and
 * Tab before the editor sees them.
 */
#include "platform/controls/CodeEdit.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>
#include <Qsci/qscistyle.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>

namespace controls {

namespace {

// Margins: line numbers, then the error symbols.
constexpr int kNumberMargin = 0;
constexpr int kSymbolMargin = 1;
// Markers: a symbol in the symbol margin and a tinted line background.
constexpr int kErrorSymbol = 0;
constexpr int kErrorBackground = 1;
// Holds the bit of the symbol alone (1u << 0 = 1). Both markers are added and deleted together, so
// this one bit tells whether a line is marked; it also limits the symbol margin to the circle.
constexpr unsigned kErrorMask = 1u << kErrorSymbol;

const QColor kErrorLineColour(255, 220, 220);
const QColor kErrorSymbolColour(200, 30, 30);
const QColor kErrorTextColour(150, 0, 0);
const QColor kErrorNoteColour(255, 240, 240);

} // namespace

// Qt's parent chain owns the parts: the editor and the menu belong to this widget, the lexer to
// the editor. m_lexer is built from m_editor, so m_editor must stay declared before it.
CodeEdit::CodeEdit(QWidget* parent)
    : QWidget(parent)
    , m_editor(new QsciScintilla(this))
    , m_lexer(new QsciLexerJavaScript(m_editor))
    , m_menu(new QMenu(QStringLiteral("main"), this))
{
    m_editor->setObjectName(QStringLiteral("txtCode"));
    m_menu->setObjectName(QStringLiteral("mnuMain"));

    // Scripts are JavaScript: the lexer colours them, in a fixed-pitch font.
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // With a lexer set, fonts come from the lexer's styles, so the font is given to the lexer and
    // not to the editor.
    m_lexer->setDefaultFont(font);
    m_lexer->setFont(font);
    m_editor->setLexer(m_lexer);
    // Without UTF-8 mode the editor would keep only Latin-1 characters.
    m_editor->setUtf8(true);
    m_editor->setAutoIndent(true);
    m_editor->setIndentationsUseTabs(false);
    m_editor->setTabWidth(4);
    m_editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    m_editor->setWrapMode(QsciScintilla::WrapNone);

    // Line numbers on, code folding off.
    m_editor->setFolding(QsciScintilla::NoFoldStyle);
    m_editor->setMarginType(kNumberMargin, QsciScintilla::NumberMargin);
    m_editor->setMarginLineNumbers(kNumberMargin, true);
    m_editor->setMarginsFont(font);
    m_editor->setMarginType(kSymbolMargin, QsciScintilla::SymbolMargin);
    m_editor->setMarginWidth(kSymbolMargin, 14);
    m_editor->setMarginMarkerMask(kSymbolMargin, kErrorMask);
    m_editor->setMarginMarkerMask(kNumberMargin, 0);
    // QScintilla emits marginClicked only for margins made sensitive; MarginClicked depends on
    // both of these calls.
    m_editor->setMarginSensitivity(kNumberMargin, true);
    m_editor->setMarginSensitivity(kSymbolMargin, true);
    UpdateMarginWidth();

    m_editor->markerDefine(QsciScintilla::Circle, kErrorSymbol);
    m_editor->setMarkerBackgroundColor(kErrorSymbolColour, kErrorSymbol);
    m_editor->setMarkerForegroundColor(kErrorSymbolColour, kErrorSymbol);
    m_editor->markerDefine(QsciScintilla::Background, kErrorBackground);
    m_editor->setMarkerBackgroundColor(kErrorLineColour, kErrorBackground);
    m_editor->setAnnotationDisplay(QsciScintilla::AnnotationBoxed);

    m_menu->addAction(QStringLiteral("Cut"), this, &CodeEdit::Cut);
    m_menu->addAction(QStringLiteral("Copy"), this, &CodeEdit::Copy);
    m_menu->addAction(QStringLiteral("Paste"), this, &CodeEdit::Paste);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Select All"), this, &CodeEdit::SelectAll);

    // Makes the editor emit a signal on a right click in place of opening its built-in menu.
    m_editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editor, &QWidget::customContextMenuRequested, this, &CodeEdit::ShowMenu);
    connect(m_editor, &QsciScintilla::marginClicked, this, [this](int margin, int line, Qt::KeyboardModifiers state) {
        emit MarginClicked(margin, line, int(state));
    });
    // The number margin must widen as the line count gains a digit, and the hint must go with the
    // first character typed.
    connect(m_editor, &QsciScintilla::linesChanged, this, &CodeEdit::UpdateMarginWidth);
    connect(m_editor, &QsciScintilla::textChanged, this, &CodeEdit::UpdatePlaceholder);
    // Keyboard and focus events arrive at the editor, not at this widget, so they can only be
    // caught by a filter there.
    m_editor->installEventFilter(this);

    resize(779, 532);
    // No layout manages the editor: this call and resizeEvent() are what make it fill the widget.
    m_editor->setGeometry(rect());
}

CodeEdit::~CodeEdit() = default;

QString CodeEdit::Text() const { return m_editor->text(); }

void CodeEdit::SetText(const QString& text)
{
    m_editor->setText(text);
    // A text put in from outside is where editing starts: Undo never takes
    // the editor back past it.
    m_editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

QString CodeEdit::Tag() const { return m_tag; }

void CodeEdit::SetTag(const QString& tag) { m_tag = tag; }

bool CodeEdit::Enabled() const { return m_editor->isEnabled(); }

// The read-only flag goes along with the widget state because CanUndo(), CanRedo(), CanCut() and
// CanPaste() test that flag, not Enabled().
void CodeEdit::SetEnabled(bool enabled)
{
    m_editor->setEnabled(enabled);
    m_editor->setReadOnly(!enabled);
    m_editor->update();
}

bool CodeEdit::ReadOnly() const { return m_editor->isReadOnly(); }

void CodeEdit::Undo() { m_editor->undo(); }

void CodeEdit::Redo() { m_editor->redo(); }

bool CodeEdit::CanUndo() const { return !m_editor->isReadOnly() && m_editor->isUndoAvailable(); }

bool CodeEdit::CanRedo() const { return !m_editor->isReadOnly() && m_editor->isRedoAvailable(); }

bool CodeEdit::CanCut() const { return !m_editor->isReadOnly() && m_editor->hasSelectedText(); }

// Copying changes nothing, so unlike its neighbours it is possible in a read-only text too.
bool CodeEdit::CanCopy() const { return m_editor->hasSelectedText(); }

bool CodeEdit::CanPaste() const
{
    const QClipboard* clipboard = QApplication::clipboard();
    return !m_editor->isReadOnly() && clipboard && !clipboard->text().isEmpty();
}

// Can be called again: clear() deletes the entries the menu owns, and the five action pointers are
// replaced at once, so none is left pointing to a deleted action.
void CodeEdit::UseEditMenu(const QString& name)
{
    m_menu->clear();
    m_menu->setObjectName(name);
    m_undo = m_menu->addAction(QStringLiteral("Undo"), this, &CodeEdit::Undo);
    m_redo = m_menu->addAction(QStringLiteral("Redo"), this, &CodeEdit::Redo);
    m_menu->addSeparator();
    m_cut = m_menu->addAction(QStringLiteral("Cut"), this, &CodeEdit::Cut);
    m_copy = m_menu->addAction(QStringLiteral("Copy"), this, &CodeEdit::Copy);
    m_paste = m_menu->addAction(QStringLiteral("Paste"), this, &CodeEdit::Paste);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Select All"), this, &CodeEdit::SelectAll);
    m_editMenu = true;
}

void CodeEdit::UpdateMenu()
{
    // The action pointers are null until UseEditMenu() has run; the plain menu keeps its entries
    // enabled.
    if (!m_editMenu)
        return;
    m_undo->setEnabled(CanUndo());
    m_redo->setEnabled(CanRedo());
    m_cut->setEnabled(CanCut());
    m_copy->setEnabled(CanCopy());
    m_paste->setEnabled(CanPaste());
}

void CodeEdit::SetPlaceholderText(const QString& text)
{
    // The label is made on first use and lies on the viewport, above the text area. It lets mouse
    // events through, so a click on the hint still puts the caret in the editor.
    if (!m_placeholder) {
        m_placeholder = new QLabel(m_editor->viewport());
        m_placeholder->setObjectName(QStringLiteral("lblPlaceholder"));
        m_placeholder->setWordWrap(true);
        m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_placeholder->setTextInteractionFlags(Qt::NoTextInteraction);
        m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_placeholder->setStyleSheet(QStringLiteral("QLabel { color: #808080; background: transparent; }"));
        m_placeholder->setContentsMargins(6, 4, 6, 4);
    }
    m_placeholder->setText(text);
    UpdatePlaceholder();
}

QString CodeEdit::PlaceholderText() const { return m_placeholder ? m_placeholder->text() : QString(); }

// isHidden() gives the label's own state, so the answer is right even while the window itself is
// not on screen.
bool CodeEdit::PlaceholderShown() const { return m_placeholder && !m_placeholder->isHidden(); }

// Runs after each change of text, hint or size and works out both place and visibility afresh;
// with no label made yet it does nothing.
void CodeEdit::UpdatePlaceholder()
{
    if (!m_placeholder)
        return;
    const bool show = !m_placeholder->text().isEmpty() && m_editor->length() == 0;
    // Beside the margins, where the text would start.
    int margins = 0;
    // The viewport includes the margins, so their widths are summed and the label's left edge
    // moves in by that much: margins of 30 and 14 pixels start it at x = 44.
    for (int margin = 0; margin < m_editor->margins(); ++margin)
        margins += m_editor->marginWidth(margin);
    m_placeholder->setGeometry(m_editor->viewport()->rect().adjusted(margins, 0, 0, 0));
    m_placeholder->setVisible(show);
}

void CodeEdit::Cut() { m_editor->cut(); }

void CodeEdit::Copy() { m_editor->copy(); }

void CodeEdit::Paste() { m_editor->paste(); }

void CodeEdit::SelectAll() { m_editor->selectAll(true); }

// Marking a line twice is harmless: the markers are added once, and a new message replaces the old
// one. An empty message leaves an earlier one in place.
void CodeEdit::MarkErrorLine(int line, const QString& message)
{
    if (line < 1 || line > m_editor->lines())
        return;
    const int index = line - 1;
    if ((m_editor->markersAtLine(index) & kErrorMask) == 0) {
        m_editor->markerAdd(index, kErrorSymbol);
        m_editor->markerAdd(index, kErrorBackground);
    }
    if (!message.isEmpty()) {
        // The qualified call is needed because the JavaScript lexer's own defaultFont(int) hides
        // the overload without arguments.
        QFont font = m_lexer->QsciLexer::defaultFont();
        font.setItalic(true);
        // Style number -1 lets QScintilla pick a free one, so the note does not take over a style
        // of the lexer.
        const QsciStyle note(-1, QStringLiteral("Error"), kErrorTextColour, kErrorNoteColour, font);
        m_editor->annotate(index, message, note);
    }
}

void CodeEdit::ClearErrorLines()
{
    m_editor->markerDeleteAll(kErrorSymbol);
    m_editor->markerDeleteAll(kErrorBackground);
    m_editor->clearAnnotations();
}

QList<int> CodeEdit::ErrorLines() const
{
    QList<int> lines;
    for (int index = m_editor->markerFindNext(0, kErrorMask); index >= 0;
         index = m_editor->markerFindNext(index + 1, kErrorMask))
        lines.append(index + 1);
    return lines;
}

// Empty both for a line outside the text and for a line without a message.
QString CodeEdit::ErrorMessage(int line) const
{
    if (line < 1 || line > m_editor->lines())
        return {};
    return m_editor->annotation(line - 1);
}

void CodeEdit::GotoLine(int line)
{
    if (line < 1 || line > m_editor->lines())
        return;
    m_editor->setCursorPosition(line - 1, 0);
    m_editor->ensureLineVisible(line - 1);
}

int CodeEdit::CurrentLine() const
{
    int line = 0;
    int index = 0;
    m_editor->getCursorPosition(&line, &index);
    return line + 1;
}

// A bag without the entry gives an empty string, so reading also resets an older tag.
void CodeEdit::ReadProperties(const QVariantMap& bag) { SetTag(bag.value(QStringLiteral("Tag")).toString()); }

void CodeEdit::WriteProperties(QVariantMap& bag) const
{
    // Removing the entry matters when the bag is reused: otherwise a tag written earlier would
    // survive after being cleared.
    if (m_tag.isEmpty())
        bag.remove(QStringLiteral("Tag"));
    else
        bag.insert(QStringLiteral("Tag"), m_tag);
}

// Returning true keeps an event from the editor, false lets it through. Loss of focus is only
// reported and still reaches the editor, which has its own work to do on it.
bool CodeEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::FocusOut)
        emit LostFocus();
    if (watched == m_editor && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag says where a key sits, not what it means, so it is dropped before
        // modifiers are compared.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // The code keeps neither Esc nor Tab: Esc is the window's (a dialog's
        // Cancel) unless a list of the editor is open, and Tab and Shift+Tab
        // go to the next and the previous control, as in every other box.
        const bool escape = key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && !m_editor->isListActive()
                            && !m_editor->isCallTipActive();
        const bool leave = tab && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
        // Qt sends ShortcutOverride ahead of the key press to ask whether the focus widget claims
        // the key. Left ignored, it is free for a window shortcut; if none takes it, the key press
        // follows and is handled below.
        if (event->type() == QEvent::ShortcutOverride) {
            // Not the editor's: a shortcut of the window may have it.
            if (escape || leave)
                key->ignore();
            return escape || leave;
        }
        if (escape) {
            // On to the window as a key the editor ignored.
            key->ignore();
            QCoreApplication::sendEvent(this, key);
            return true;
        }
        if (leave) {
            // Forward only for plain Tab. Shift+Tab goes back whether it arrives as Backtab or as
            // Tab with Shift, while Ctrl+Tab never gets here and stays with the editor.
            focusNextPrevChild(key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CodeEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The editor is resized first because the hint's position is computed from its viewport.
    m_editor->setGeometry(0, 0, width(), height());
    UpdatePlaceholder();
}

void CodeEdit::ShowMenu(const QPoint& position)
{
    // Must come before popup(), which returns at once with the menu already showing.
    UpdateMenu();
    m_menu->popup(m_editor->viewport()->mapToGlobal(position));
}

// Measures a string of nines: 120 lines have three digits, so the margin fits "9999". The spare
// digit also leaves some space beside the numbers.
void CodeEdit::UpdateMarginWidth()
{
    // Room for the widest line number and one digit more.
    const QString widest = QString(QString::number(m_editor->lines()).size() + 1, QLatin1Char('9'));
    m_editor->setMarginWidth(kNumberMargin, widest);
}

} // namespace controls
