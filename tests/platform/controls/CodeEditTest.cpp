/*
 * Drives the CodeEdit control through its own methods and through the QsciScintilla editor it
 * wraps, comparing what one side does with what the other reports. CodeEdit counts lines from 1
 * while the editor's calls count from 0, so the same line appears under two numbers in these
 * tests. Each test makes its own control; beyond that they share the script below and the
 * application's clipboard. The controls are widgets, so a QApplication has to exist before a test
 * runs.
 */
#include "platform/controls/CodeEdit.h"

#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>

#include <gtest/gtest.h>

using controls::CodeEdit;

namespace {

// The third line is not valid JavaScript. The line break at the end opens a fifth, empty line,
// which the editor counts.
const QString kScript = QStringLiteral("function f(x) {\n"
                                       "    var y = x * 2;\n"
                                       "    return y +;\n"
                                       "}\n");

// The lexer style of the character at (0-based) line and index.
int StyleAt(const QsciScintilla& editor, int line, int index)
{
    // Scintilla addresses text by byte position, so line and index are converted first. The style
    // is only meaningful once the text has been coloured.
    const long position = editor.positionFromLineIndex(line, index);
    return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position));
}

} // namespace

TEST(CodeEdit, ShowsTextWithJavaScriptColouringAndLineNumbers)
{
    CodeEdit edit;
    edit.SetText(kScript);
    EXPECT_EQ(edit.Text(), kScript);
    EXPECT_EQ(edit.property("Text").toString(), kScript);
    QsciScintilla& editor = *edit.Editor();
    EXPECT_EQ(editor.lines(), 5);

    // A fatal check, because the next lines use the lexer.
    ASSERT_EQ(editor.lexer(), edit.Lexer());
    EXPECT_STREQ(edit.Lexer()->language(), "JavaScript");
    // The end of -1 means the end of the document. The control is not shown, so no painting has
    // set the styles yet.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    // Style the whole text as painting would, then read what the lexer made
    // of it: "function" and "return" are keywords,
    // "2" a number, "f" an identifier.
    EXPECT_EQ(StyleAt(editor, 0, 0), QsciLexerJavaScript::Keyword);
    EXPECT_EQ(StyleAt(editor, 2, 4), QsciLexerJavaScript::Keyword);
    EXPECT_EQ(StyleAt(editor, 1, 16), QsciLexerJavaScript::Number);
    EXPECT_EQ(StyleAt(editor, 0, 9), QsciLexerJavaScript::Identifier);

    EXPECT_EQ(editor.marginType(0), QsciScintilla::NumberMargin);
    EXPECT_TRUE(editor.marginLineNumbers(0));
    EXPECT_GT(editor.marginWidth(0), 0);
}

TEST(CodeEdit, MarksErrorLinesWithMessagesAndClearsThem)
{
    CodeEdit edit;
    edit.SetText(kScript);
    edit.MarkErrorLine(3, QStringLiteral("SyntaxError: Unexpected token `;'"));
    edit.MarkErrorLine(3);
    edit.MarkErrorLine(1);
    edit.MarkErrorLine(0);
    edit.MarkErrorLine(99);
    EXPECT_EQ(edit.ErrorLines(), (QList<int>{1, 3}));
    EXPECT_EQ(edit.ErrorMessage(3), QStringLiteral("SyntaxError: Unexpected token `;'"));
    EXPECT_EQ(edit.ErrorMessage(1), QString());
    // Both the margin symbol and the tinted background sit on the line.
    EXPECT_EQ(edit.Editor()->markersAtLine(2), 3u);
    EXPECT_EQ(edit.Editor()->markersAtLine(1), 0u);

    // The mark follows its line when lines are inserted above it.
    edit.Editor()->insertAt(QStringLiteral("// added\n"), 0, 0);
    EXPECT_EQ(edit.ErrorLines(), (QList<int>{2, 4}));

    edit.ClearErrorLines();
    EXPECT_TRUE(edit.ErrorLines().isEmpty());
    // The message had moved with its line from 3 to 4, so it is looked for there.
    EXPECT_EQ(edit.ErrorMessage(4), QString());
}

TEST(CodeEdit, GotoLinePutsTheCaretOnTheLine)
{
    CodeEdit edit;
    edit.SetText(kScript);
    edit.GotoLine(3);
    EXPECT_EQ(edit.CurrentLine(), 3);
    // A line behind the end is ignored and does not move the caret to the last line.
    edit.GotoLine(42);
    EXPECT_EQ(edit.CurrentLine(), 3);
}

TEST(CodeEdit, DisabledIsReadOnlyAndEnabledEditableAgain)
{
    CodeEdit edit;
    edit.SetText(QStringLiteral("var a;"));
    edit.SetEnabled(false);
    EXPECT_FALSE(edit.Enabled());
    EXPECT_TRUE(edit.ReadOnly());
    edit.Editor()->setEnabled(true); // read-only holds even with input let through
    // The caret goes to the end and stays there, so the same insertion, without effect now,
    // appends its "x" once the control is enabled again.
    edit.Editor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    edit.Editor()->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, "x");
    EXPECT_EQ(edit.Text(), QStringLiteral("var a;"));

    edit.SetEnabled(true);
    EXPECT_TRUE(edit.Enabled());
    EXPECT_FALSE(edit.ReadOnly());
    edit.Editor()->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, "x");
    EXPECT_EQ(edit.Text(), QStringLiteral("var a;x"));
}

TEST(CodeEdit, TagIsWrittenToThePropertyBagOnlyWhenNotEmpty)
{
    CodeEdit edit;
    // The bag starts with an old value: writing an empty tag has to remove the entry, not just
    // leave it alone.
    QVariantMap bag{{QStringLiteral("Tag"), QStringLiteral("stale")}};
    edit.WriteProperties(bag);
    EXPECT_FALSE(bag.contains(QStringLiteral("Tag")));

    edit.setProperty("Tag", QStringLiteral("UDF;x;Body"));
    edit.WriteProperties(bag);
    CodeEdit reloaded;
    reloaded.ReadProperties(bag);
    EXPECT_EQ(reloaded.Tag(), QStringLiteral("UDF;x;Body"));
    // Reading a bag without the entry resets the tag; keeping the former value would carry it over
    // from the previous load.
    reloaded.ReadProperties({});
    EXPECT_EQ(reloaded.Tag(), QString());
}

TEST(CodeEdit, RightClickOpensTheEditMenuWhoseItemsRunTheEditorCommands)
{
    CodeEdit edit;
    edit.show();
    edit.SetText(QStringLiteral("alpha beta"));
    // The click is sent to the viewport, the child widget that receives mouse events in a scroll
    // area. The menu must open without blocking, as the test goes on while it is visible.
    QWidget* viewport = edit.Editor()->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), viewport->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(viewport, &click);
    ASSERT_TRUE(edit.Menu()->isVisible());

    QStringList captions;
    for (QAction* action : edit.Menu()->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, (QStringList{"Cut", "Copy", "Paste", "-", "Select All"}));
    edit.Menu()->hide();

    // The separator is an action too and takes index 3, which puts Select All at 4.
    const QList<QAction*> items = edit.Menu()->actions();
    items[4]->trigger(); // Select All
    EXPECT_EQ(edit.Editor()->selectedText(), QStringLiteral("alpha beta"));
    // With the clipboard emptied, the text found next can only come from Copy. Cut then uses the
    // selection that is still there and leaves the editor empty, so two pastes give exactly two
    // copies.
    QApplication::clipboard()->clear();
    items[1]->trigger(); // Copy
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha beta"));
    items[0]->trigger(); // Cut
    EXPECT_EQ(edit.Text(), QString());
    items[2]->trigger(); // Paste
    items[2]->trigger();
    EXPECT_EQ(edit.Text(), QStringLiteral("alpha betaalpha beta"));
}

TEST(CodeEdit, RelaysFocusLossAndMarginClicks)
{
    CodeEdit edit;
    int lost = 0;
    QList<QList<int>> margin;
    QObject::connect(&edit, &CodeEdit::LostFocus, [&] { ++lost; });
    QObject::connect(&edit, &CodeEdit::MarginClicked, [&](int m, int line, int keys) {
        margin.append({m, line, keys});
    });
    // The event is delivered directly, so the window does not need to hold the real focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit.Editor(), &out);
    EXPECT_EQ(lost, 1);
    emit edit.Editor()->marginClicked(1, 7, Qt::ShiftModifier);
    ASSERT_EQ(margin.size(), 1);
    EXPECT_EQ(margin[0][0], 1);
    EXPECT_EQ(margin[0][1], 7);
    EXPECT_EQ(margin[0][2], int(Qt::ShiftModifier));
}
