/*
 * Drives two script dialogs through their own widgets and checks what a user would see: texts,
 * menu entries, output rows and visibility. Apart from the class registry test, each test builds a
 * RunFixture, passes its run to Init, then puts code in the editor and clicks buttons. Results are
 * read straight after click(), so a script run has to be finished when the click returns.
 * CheckEditorMenu and CheckKeysInTheCode hold the checks that both dialogs must pass alike. The
 * clipboard, the keyboard focus and the help opener outlive a single dialog, so the tests that use
 * them set them up first.
 */
#include "library/functions/frmScript.h"
#include "library/functions/frmCustomFitnessFunction.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QUrl>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "library/foundation/FakeRun.h"
#include "library/foundation/HelpAddress.h"
#include "library/foundation/HelpControl.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/CodeEdit.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"

namespace {

using functions::CustomFitnessForm;
using functions::frmCustomFitnessFunction;
using functions::frmScript;
using functions::ScriptTester;

// A data set that answers its column count from the columns actually filled in, so the count can't
// drift from the data a test supplies.
class ResponseSet final : public FakeDataSet {
public:
    int Columns() const override
    {
        // In this class the name Columns means the method, which hides the base's data member of
        // the same name. Reading it through a FakeDataSet reference reaches the member.
        const FakeDataSet& self = *this;
        return static_cast<int>(self.Columns.size());
    }
};

// A run with one training set of three records, small enough to work out expected results by hand.
// It holds no custom fitness code and no validation set, and tests rely on both being absent.
struct RunFixture {
    RunFixture() : run(std::make_shared<FakeRun>())
    {
        auto training = std::make_shared<ResponseSet>();
        // Filled through the base type for the same reason as in ResponseSet::Columns(): on the
        // derived type the name would find the method.
        FakeDataSet& data = *training;
        // The outer list is columns, the inner one records: record 1 is 1 and 4 with the response
        // 0. The UDF test depends on these values, since its products 1*4, 2*5 and 3*6 are the
        // expected 4, 10 and 18.
        data.Columns = {{1, 2, 3}, {4, 5, 6}, {0, 1, 1}};
        data.Terminals = 2;
        run->DataSets[1] = training;
        run->Category = 1;
        run->Params.Put(QLatin1String(runfile::keys::kTrainSamples), 3, 3);
        run->Params.Put(QLatin1String(runfile::keys::kCFFTrainMaxFitness), 1000.0, 5);
        // Differs from the 1000 that an emptied timeout box takes, so the dialog test can tell
        // that value from the one the run supplied.
        run->Params.Put(QLatin1String(runfile::keys::kCFFTimeout), 2000, 3);
    }
    // Shared, because frmScript::Init is given the shared pointer while the fitness dialog gets
    // the raw one. Tests declare the fixture before the dialog, so the fixture is destroyed after
    // it.
    std::shared_ptr<FakeRun> run;
};

// Opens the editor's context menu as a right click does; the menu's entries
// as "caption" or "caption (off)" for a disabled one, "-" for a separator.
QStringList OpenEditorMenu(controls::CodeEdit* edit)
{
    // The event goes to the viewport, the child of the scroll area that receives mouse events,
    // with the same point given in local and in global coordinates.
    QWidget* viewport = edit->Editor()->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), viewport->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(viewport, &click);
    QStringList entries;
    // A menu that did not open gives an empty list, which matches none of the expected lists, so
    // the caller's comparison fails instead of reading old entries.
    if (!edit->Menu()->isVisible())
        return entries;
    for (QAction* action : edit->Menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-")
                                          : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    // Closed again so that the visibility check of the next call tells whether that click opened
    // the menu.
    edit->Menu()->hide();
    return entries;
}

// Finds an entry by its exact caption and gives null when there is none. Callers trigger the
// result directly, so the caption must be one the menu has. Triggering a disabled QAction does
// nothing, so an entry must be enabled by then for its command to run.
QAction* MenuEntry(controls::CodeEdit* edit, const QString& caption)
{
    for (QAction* action : edit->Menu()->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

// The editor menu of both script editors, driven by right clicks: Undo and
// Redo follow the editor's history, Cut and Copy a selection, Paste the
// clipboard; each entry runs its command.
void CheckEditorMenu(QWidget& dialog, controls::CodeEdit* edit)
{
    dialog.show();
    // A failed ASSERT returns from this helper only; the calling test goes on after it.
    ASSERT_TRUE(edit);
    edit->SetText(QStringLiteral("return 1;"));
    // The clipboard is shared beyond this dialog, so text left by an earlier test would turn Paste
    // on and break the first expected list.
    QApplication::clipboard()->clear();
    EXPECT_EQ(edit->Menu()->objectName(), QStringLiteral("ctxCode"));
    EXPECT_EQ(OpenEditorMenu(edit), (QStringList{"Undo (off)", "Redo (off)", "-", "Cut (off)", "Copy (off)",
                                                 "Paste (off)", "-", "Select All"}))
        << "nothing to undo after the code was put in, nothing selected, an empty clipboard";

    // Column 9 is the end of "return 1;", which has nine characters. The insertion goes through
    // the editor widget and so enters its undo history, unlike the text given to SetText above,
    // after which Undo is expected to be off.
    edit->Editor()->setCursorPosition(0, 9);
    edit->Editor()->insert(QStringLiteral(" // one"));
    EXPECT_EQ(OpenEditorMenu(edit), (QStringList{"Undo", "Redo (off)", "-", "Cut (off)", "Copy (off)", "Paste (off)",
                                                 "-", "Select All"}));
    MenuEntry(edit, QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(edit->Text(), QStringLiteral("return 1;"));
    EXPECT_EQ(OpenEditorMenu(edit), (QStringList{"Undo (off)", "Redo", "-", "Cut (off)", "Copy (off)", "Paste (off)",
                                                 "-", "Select All"}));
    MenuEntry(edit, QStringLiteral("Redo"))->trigger();
    EXPECT_EQ(edit->Text(), QStringLiteral("return 1; // one"));

    // Selecting everything is what turns Cut and Copy on in the next list; the history is
    // unchanged, so Undo stays on and Redo off.
    MenuEntry(edit, QStringLiteral("Select All"))->trigger();
    EXPECT_EQ(OpenEditorMenu(edit), (QStringList{"Undo", "Redo (off)", "-", "Cut", "Copy", "Paste (off)", "-",
                                                 "Select All"}));
    MenuEntry(edit, QStringLiteral("Copy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("return 1; // one"));
    // Uses the selection that Copy left in place. Cutting empties the editor and fills the
    // clipboard, so the next list has Cut and Copy off and Paste on.
    MenuEntry(edit, QStringLiteral("Cut"))->trigger();
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_EQ(OpenEditorMenu(edit), (QStringList{"Undo", "Redo (off)", "-", "Cut (off)", "Copy (off)", "Paste", "-",
                                                 "Select All"}));
    MenuEntry(edit, QStringLiteral("Paste"))->trigger();
    EXPECT_EQ(edit->Text(), QStringLiteral("return 1; // one"));
    dialog.hide();
}

// The rows of an output list from top to bottom, so a whole run's output can be compared at once.
QStringList Lines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

} // namespace

TEST(frmScript, ADdfIsWrittenTestedAndSavedInTheForm)
{
    RunFixture f;
    FunctionItem item;
    item.itemtype = 1;
    item.symbol = QStringLiteral("DDF01");
    frmScript form;
    // DdfMode with a symbol but no definition: the form has to work out the header from the symbol
    // and the arity.
    form.Init(ScriptTester::DdfMode, f.run, item, true);
    auto* header = form.findChild<QLineEdit*>(QStringLiteral("txtFunctionHeader"));
    auto* arity = form.findChild<QComboBox*>(QStringLiteral("cmbArity"));
    ASSERT_TRUE(header && arity);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit DDF01"));
    EXPECT_EQ(header->text(), QStringLiteral("function DDF01(x0, x1)")) << "a new DDF takes two arguments";
    // Index 2 stands for three arguments, x0 to x2, and is what makes the saved arity 3 at the
    // end.
    arity->setCurrentIndex(2);
    EXPECT_EQ(header->text(), QStringLiteral("function DDF01(x0, x1, x2)"));
    // isVisibleTo tells whether the button would show if the form did, so it works before show();
    // isVisible() would be false here for every child.
    EXPECT_FALSE(form.CommandButton(ScriptTester::StopButton)->isVisibleTo(&form));

    // The stray operator is on the second line of the text, after the brace, and the message must
    // name that line.
    form.Editor()->SetText(QStringLiteral("{\n  return x0 + x1 +;\n}"));
    form.CommandButton(ScriptTester::TestButton)->click();
    const QStringList failed = Lines(form.OutputList());
    // Stops the test on a wrong count, because the rows are indexed below.
    ASSERT_EQ(failed.size(), 3);
    EXPECT_TRUE(failed[1].startsWith(QStringLiteral("Error 1002 at line 2: "))) << failed[1].toStdString();
    EXPECT_EQ(failed[2], QStringLiteral("Invalid DDF."));

    form.Editor()->SetText(QStringLiteral("{\n  return x0 + x1 + x2;\n}"));
    form.Editor()->findChild<QWidget*>();
    form.findChild<QLineEdit*>(QStringLiteral("txtTitle"))->setText(QStringLiteral("Sum of three"));
    // Shown first so that the later visibility check proves that Save closed the form.
    form.show();
    // Save runs the test itself: Test was not clicked for this code, yet the output holds a
    // passing test's two rows and none of the three from the failed one.
    form.CommandButton(ScriptTester::SaveButton)->click();
    EXPECT_EQ(Lines(form.OutputList()), (QStringList{"Testing DDF...", "The DDF is valid."}));
    EXPECT_TRUE(form.SavePressed());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.FunctionItm().arity, 3);
    EXPECT_EQ(form.FunctionItm().shortdef, QStringLiteral("Sum of three"));
    EXPECT_EQ(form.FunctionItm().paramlst, QStringLiteral("(x0, x1, x2)"));
}

TEST(frmScript, AUdfIsTestedOnTheTrainingRecords)
{
    RunFixture f;
    FunctionItem item;
    item.itemtype = 2;
    item.symbol = QStringLiteral("UDF01");
    item.definition = QStringLiteral("{\n  return terminals[0] * terminals[1];\n}");
    item.shortdef = QStringLiteral("Product");
    frmScript form;
    // A UDF reads the record's terminals instead of named arguments, so this mode swaps the arity
    // box for the UDF one and offers Stop.
    form.Init(ScriptTester::StaticUdfMode, f.run, item, false);
    EXPECT_FALSE(form.findChild<QComboBox*>(QStringLiteral("cmbArity"))->isVisibleTo(&form));
    EXPECT_TRUE(form.findChild<QComboBox*>(QStringLiteral("cmbUDFArity"))->isVisibleTo(&form));
    EXPECT_TRUE(form.CommandButton(ScriptTester::StopButton)->isVisibleTo(&form));
    EXPECT_EQ(form.Code(), item.definition);
    EXPECT_EQ(form.Title(), QStringLiteral("Product"));
    form.CommandButton(ScriptTester::TestButton)->click();
    EXPECT_EQ(Lines(form.OutputList()),
              (QStringList{"Testing script...", "Running against the Training Set...", "Record 01 - Result: 4",
                           "Record 02 - Result: 10", "Record 03 - Result: 18", "Evaluated 3 records without errors.",
                           "The function is valid."}));
    EXPECT_TRUE(form.CommandButton(ScriptTester::SaveButton)->isEnabled()) << "enabled again after the test";

    // Pictures are written only when the variable names a folder; without it the test leaves no
    // files behind.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        form.resize(767, 607);
        form.show();
        // Lets pending layout and paint events run before the form is grabbed.
        QApplication::processEvents();
        form.grab().save(shots + QStringLiteral("/script-editor.png"));
    }
}

TEST(frmScript, ThePanelCreatesTheEditorByItsClassName)
{
    QObject* created =
        automation::ClassRegistry::Instance().Create(QLatin1String(functions::kScriptEditorClass), nullptr);
    // Created without a parent, so nothing else would delete the object; the pointer frees it when
    // the test ends.
    std::unique_ptr<QObject> owner(created);
    EXPECT_TRUE(qobject_cast<frmScript*>(created));
    // The panel's interface is reached from a QObject pointer, a cast that needs the object's real
    // type at run time. If creation gave null, both casts give null and the checks fail without a
    // crash.
    EXPECT_TRUE(dynamic_cast<functions::IScriptEditor*>(created));
}

TEST(frmCustomFitnessFunction, TheDialogTestsTheCodeAndAnswersTheValues)
{
    RunFixture f;
    // Put before Init, which loads the run's code into the editor.
    f.run->Params.Put(QLatin1String(runfile::keys::kCustomFitnessFunction), QStringLiteral("return 1;"), 8);
    frmCustomFitnessFunction dialog;
    dialog.Init(f.run.get());
    EXPECT_EQ(dialog.Editor()->Text(), QStringLiteral("return 1;"));
    EXPECT_EQ(dialog.Box(CustomFitnessForm::TrainingBox)->text(), QStringLiteral("1000"));
    EXPECT_FALSE(dialog.Box(CustomFitnessForm::ValidationBox)->isVisibleTo(&dialog)) << "no validation set";
    EXPECT_FALSE(dialog.CommandButton(CustomFitnessForm::StopButton)->isVisibleTo(&dialog));

    dialog.Editor()->SetText(QStringLiteral("return aOutputTarget.length;"));
    dialog.CommandButton(CustomFitnessForm::TestButton)->click();
    EXPECT_EQ(dialog.Messages()->toPlainText(), QStringLiteral("Correct function. "));

    // A fitness from the root mean squared error, tested on the training set.
    dialog.Editor()->SetText(QStringLiteral("var n = aOutputTarget.length;\n"
                                            "var sse = 0;\n"
                                            "for (var i = 0; i < n; i++) {\n"
                                            "    var e = aOutputModel[i] - aOutputTarget[i];\n"
                                            "    sse += e * e;\n"
                                            "}\n"
                                            "return 1000 / (1 + Math.sqrt(sse / n));"));
    // The formula gives 1000 for a perfect model and less as the error grows: a root mean squared
    // error of 1 gives 1000 / 2 = 500.
    dialog.CommandButton(CustomFitnessForm::TestButton)->click();
    EXPECT_EQ(dialog.Messages()->toPlainText(), QStringLiteral("Correct function. "));
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog.resize(720, 560);
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(shots + QStringLiteral("/custom-fitness.png"));
        dialog.hide();
    }
    dialog.Editor()->SetText(QStringLiteral("return (;"));
    dialog.CommandButton(CustomFitnessForm::TestButton)->click();
    EXPECT_TRUE(dialog.Messages()->toPlainText().startsWith(QStringLiteral("Error 1002 at line 7: ")));

    QLineEdit* timeout = dialog.Box(CustomFitnessForm::TimeoutBox);
    timeout->clear();
    // QLineEdit sends textEdited for typing but not for clear() or setText(), so the test emits it
    // by hand to make the dialog take the change. The training box below needs the same.
    timeout->textEdited(QString());
    EXPECT_EQ(timeout->text(), QStringLiteral("1000")) << "an emptied box takes 1000";
    dialog.Box(CustomFitnessForm::TrainingBox)->setText(QStringLiteral("250"));
    dialog.Box(CustomFitnessForm::TrainingBox)->textEdited(QStringLiteral("250"));
    dialog.Editor()->SetText(QStringLiteral("return 2;"));
    dialog.CommandButton(CustomFitnessForm::SaveButton)->click();
    // The getters must answer the edited values after Save: 250 instead of the run's 1000, and
    // 1000 instead of its 2000.
    EXPECT_TRUE(dialog.OKPressed());
    EXPECT_EQ(dialog.CustomFitness(), QStringLiteral("return 2;"));
    EXPECT_EQ(dialog.TrainingMaxFitness(), 250);
    EXPECT_EQ(dialog.TimeOut(), 1000);
}

TEST(frmScript, TheEditorMenuOffersUndoAndRedoAndWhatCanBeDoneNow)
{
    RunFixture f;
    FunctionItem item;
    item.itemtype = 1;
    item.symbol = QStringLiteral("DDF01");
    frmScript form;
    form.Init(ScriptTester::DdfMode, f.run, item, true);
    CheckEditorMenu(form, form.Editor());
}

TEST(frmCustomFitnessFunction, TheEditorMenuOffersUndoAndRedoAndWhatCanBeDoneNow)
{
    RunFixture f;
    frmCustomFitnessFunction dialog;
    dialog.Init(f.run.get());
    CheckEditorMenu(dialog, dialog.Editor());
}

// Test runs the code as a run will: code that defines a function of its own
// returns nothing and is refused, saying why, as is a value that is no
// finite number.
TEST(frmCustomFitnessFunction, TestRefusesCodeThatGivesNoFitnessAndSaysWhy)
{
    RunFixture f;
    frmCustomFitnessFunction dialog;
    dialog.Init(f.run.get());
    struct Case {
        QString Code;
        QString Shown; // the start of the message area's text
    };
    // Each refused case fails for its own reason: no return value, a number that is not finite,
    // and a value that is no number. The comparison gives true only because the training set has
    // more than two records.
    const std::vector<Case> cases = {
        {"function CustomFitness(target, output, params, info) {\n  return 1;\n}", "The code returned no value."},
        {"return Math.sqrt(-1);", "The code returned NaN: the fitness must be a finite number."},
        {"return aOutputTarget.length > 2;", "The code returned true: the fitness must be a number."},
        {"return aParameters[0].valueOf() / 3;", "Correct function. "},
    };
    for (const Case& c : cases) {
        dialog.Editor()->SetText(c.Code);
        dialog.CommandButton(CustomFitnessForm::TestButton)->click();
        // Compares the start only, since a message may go on after it. The code is printed on
        // failure because the loop gives no other clue to the case.
        EXPECT_TRUE(dialog.Messages()->toPlainText().startsWith(c.Shown))
            << c.Code.toStdString() << " -> " << dialog.Messages()->toPlainText().toStdString();
    }
}

// An empty editor says what to write there, with an example that passes the
// test; the note goes as soon as there is code.
TEST(frmCustomFitnessFunction, TheEmptyEditorSaysWhatTheCodeIsWithAnExampleThatPasses)
{
    RunFixture f;
    frmCustomFitnessFunction dialog;
    dialog.Init(f.run.get());
    // The note is checked on a visible dialog, and the fixture's run must hold no code, or the
    // editor would not start out empty.
    dialog.show();
    controls::CodeEdit* edit = dialog.Editor();
    ASSERT_TRUE(edit->Text().isEmpty()) << "the run has no code";
    EXPECT_TRUE(edit->PlaceholderShown());
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog.resize(720, 560);
        QApplication::processEvents();
        dialog.grab().save(shots + QStringLiteral("/custom-fitness-empty.png"));
    }
    const QString note = edit->PlaceholderText();
    for (const char* word : {"body", "aOutputTarget", "aOutputModel", "aParameters", "aModelInfo", "return"})
        EXPECT_TRUE(note.contains(QLatin1String(word))) << word;
    const qsizetype example = note.indexOf(QStringLiteral("For example:"));
    // indexOf gives -1 when the marker is absent, and the cut below would then start at a
    // meaningless place.
    ASSERT_GE(example, 0);
    // Skips the 12 characters of "For example:" and takes everything up to the end. The example
    // must therefore be the last thing in the note, or the text after it would be tested as code.
    const QString code = note.mid(example + 12).trimmed();
    // Inserted through the editor widget, not SetText, so the note has to react to a change made
    // in the editor itself. SetText is used below to bring the note back.
    edit->Editor()->insert(code);
    EXPECT_FALSE(edit->PlaceholderShown());
    dialog.CommandButton(CustomFitnessForm::TestButton)->click();
    EXPECT_EQ(dialog.Messages()->toPlainText(), QStringLiteral("Correct function. ")) << code.toStdString();
    edit->SetText(QString());
    EXPECT_TRUE(edit->PlaceholderShown());
    dialog.hide();
}

// Help opens the dialog's own page of the help shipped with the program, not
// the start page.
TEST(frmCustomFitnessFunction, HelpOpensTheCustomFitnessPage)
{
    RunFixture f;
    const QString help = QString(MRVN_BIN_DIR) + "/help/";
    QStringList opened;
    // Records the address in place of opening it. Both callbacks refer to this test's local
    // variables, so they must be replaced before those go out of scope.
    foundation::HelpAddress::SetOpener([&](const QUrl& url) {
        opened << url.toString(QUrl::FullyEncoded);
        return true;
    });
    foundation::HelpAddress::SetBaseSource([&] { return help + "index.html?"; });
    frmCustomFitnessFunction dialog;
    dialog.Init(f.run.get());
    auto* button = dialog.findChild<foundation::HelpControl*>(QStringLiteral("HelpControl"));
    ASSERT_TRUE(button);
    button->Button()->click();
    foundation::HelpAddress::SetBaseSource({});
    foundation::HelpAddress::ResetOpener();
    // Checked before the first entry is read; exactly one address also rules out the start page
    // being opened as well.
    ASSERT_EQ(opened.size(), 1);
    // Both sides are fully encoded, so a folder name with spaces or other special characters
    // compares equal. The dialog's page replaces "index.html?" in the base address.
    EXPECT_EQ(opened[0].toStdString(),
              QUrl::fromLocalFile(help + "customfitness.html").toString(QUrl::FullyEncoded).toStdString());
}

namespace {

// The keys of a user in the code: text goes in, Tab and Shift+Tab leave
// the code for the other controls and come back, Esc is Cancel.
void CheckKeysInTheCode(QDialog& dialog, controls::CodeEdit* edit)
{
    dialog.show();
    dialog.activateWindow();
    // The application has no focus widget until a window is active, and the keys below are sent to
    // that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QsciScintilla* code = edit->Editor();
    QTest::mouseClick(code->viewport(), Qt::LeftButton, {}, QPoint(40, 8));
    // The focus may be on the editor or on a child inside it, and either counts as being in the
    // code. No focus at all counts as outside.
    const auto inTheCode = [code] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == code || code->isAncestorOf(focus));
    };
    ASSERT_TRUE(inTheCode());
    // Keys go to whichever widget has the focus, as they would from a real keyboard, not straight
    // to the editor. After Tab this is another control, which is where Shift+Tab has to start
    // from.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    const QString typed = edit->Text();
    EXPECT_TRUE(typed.contains(QLatin1Char('x'))) << typed.toStdString();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(inTheCode()) << "Tab stays in the code";
    EXPECT_EQ(edit->Text(), typed) << "Tab went into the code as text";
    // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(inTheCode()) << "Shift+Tab does not come back to the code";
    EXPECT_EQ(edit->Text(), typed);

    // Sent with the focus back in the code, so the editor has the first chance to take Esc and
    // must let it through to the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible()) << "Esc in the code does not cancel";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace

TEST(frmScript, TabLeavesTheCodeAndEscCancels)
{
    RunFixture f;
    FunctionItem item;
    item.itemtype = 1;
    item.symbol = QStringLiteral("DDF01");
    frmScript form;
    form.Init(ScriptTester::DdfMode, f.run, item, true);
    form.Editor()->SetText(QStringLiteral("return x0;"));
    CheckKeysInTheCode(form, form.Editor());
    // Leaving with Esc must not count as a save, or a caller would take the abandoned edits.
    EXPECT_FALSE(form.SavePressed());
}

TEST(frmCustomFitnessFunction, TabLeavesTheCodeAndEscCancels)
{
    RunFixture f;
    frmCustomFitnessFunction dialog;
    dialog.Init(f.run.get());
    dialog.Editor()->SetText(QStringLiteral("return 1;"));
    CheckKeysInTheCode(dialog, dialog.Editor());
}
