// The model panel on the sample runs, driven through its real widgets
// offscreen: every language, Karva and the tree, copies, Save Code, view
// restore from the stored choices, and the rules behind the zoom box.
#include "ModelFixture.h"

#include "interfaces/IRunParameters.h"
#include "library/charts/ModelSelector.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/PromptRecorder.h"
#include "library/model/ctlCode.h"
#include "platform/controls/CodeEdit.h"
#include "tests/support/MissingSamples.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QSet>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJSEngine>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QKeyEvent>
#include <QTest>
#include <QTextBrowser>

using namespace modeltest;
using model::CodeView;
using model::ctlCode;
using model::ModelPresenter;
namespace codelanguage = model::codelanguage;
using foundation::RunHelper;

namespace {

// Gives a null string when the file can't be opened, so a file that was not written shows up as a
// mismatch with the expected code, not as an error of its own. The file is opened without text
// mode, so line ends are compared as they were written.
QString ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each sample case gets a fresh run and a fresh panel. The helpers below reach the widgets by
// their control names through Control(), so a renamed control breaks them at run time and not at
// compile time.
class ModelPanelTest : public testing::TestWithParam<SampleCase> {
protected:
    void SetUp() override
    {
        // The expected texts hold numbers with a decimal point, so the locale of the machine must
        // not decide how they are written.
        QLocale::setDefault(QLocale::c());
        if (!sample.Open(GetParam().File) || !sample.SetCategoryProgram())
            MRVN_SAMPLES_NOT_BUILT();
        // The panel has to be shown, not just built: isVisible() is false for a child whose window
        // is hidden, and the width checks on the output list need real geometry.
        panel.resize(1100, 700);
        panel.show();
        // Stands in for the save dialog. It keeps the name the panel proposes and answers with
        // typedPath, where an empty path plays the part of Cancel. The second argument is not
        // looked at.
        panel.AskSavePathHook = [this](const QString& proposed, const QString&) {
            proposedName = proposed;
            return typedPath;
        };
    }

    // Restore takes the view text by reference and writes the resolved name back into it, so it
    // gets a copy here. Pending events are then handled, so that the checks see the panel settled.
    void Show(const QString& view)
    {
        QString status = view;
        panel.Restore(sample.Run->Parameters(), sample.Run, status);
        QApplication::processEvents();
    }
    // Null when the name is unknown or belongs to another kind of widget. Most callers use the
    // result at once, so a wrong name ends in a crash and not in a failed check.
    QComboBox* Combo(const char* name) { return qobject_cast<QComboBox*>(panel.Control(QLatin1String(name))); }
    QCheckBox* Check(const char* name) { return qobject_cast<QCheckBox*>(panel.Control(QLatin1String(name))); }
    // A stacked widget is the parent of its own pages, so the stack is found as the parent of the
    // page wbCode. The page on top tells which of the views the user sees.
    QWidget* Visible()
    {
        auto* stack = qobject_cast<QStackedWidget*>(panel.Control(QStringLiteral("wbCode"))->parentWidget());
        return stack ? stack->currentWidget() : nullptr;
    }
    // Picks an item of a list as the user does.
    void Pick(const char* name, int index)
    {
        // The assertion on the next line leaves only this helper when it fails; the calling test
        // goes on with the old selection.
        QComboBox* combo = Combo(name);
        ASSERT_TRUE(combo->isEnabled()) << name;
        // Setting the index by code sends no activated signal, which Qt keeps for choices made by
        // the user. It is therefore emitted by hand on the next line; without it a slot listening
        // for the user's choice would not run.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QApplication::processEvents();
    }
    // Flips the box instead of setting it to a given state, so the tests call it in pairs to come
    // back to where they were. A click on a disabled box does nothing, hence the check first.
    void Toggle(const char* name)
    {
        QCheckBox* box = Check(name);
        ASSERT_TRUE(box->isEnabled()) << name;
        box->click();
        QApplication::processEvents();
    }
    // The page's text without its markup, which makes it comparable with the plain text of the
    // model.
    QString BrowserText()
    {
        return qobject_cast<QTextBrowser*>(panel.Control(QStringLiteral("wbCode")))->toPlainText();
    }
    // The cast is not checked at run time, so txtCode has to stay a CodeEdit.
    QString EditorText() { return static_cast<controls::CodeEdit*>(panel.Control(QStringLiteral("txtCode")))->Text(); }

    // Members are destroyed in reverse order: the panel goes before the sample whose run it shows,
    // and the recorder, which collects the messages put to the user, goes last.
    PromptRecorder prompts;
    ModelSample sample;
    ctlCode panel;
    QString typedPath;
    // Written by the hook on each save, so it holds the proposal of the latest one only.
    QString proposedName;
};

// Walks one panel through its views in the order of the language list, so each step starts from
// the state the one before left behind. The text box in particular must be off again before the
// generated languages are visited.
TEST_P(ModelPanelTest, SwitchesThroughEveryLanguageKarvaAndTheTree)
{
    Show(QString());
    ModelPresenter& p = panel.Presenter();
    QComboBox* languages = Combo("cmbLang");
    // Entries 0 and 1 are fixed, and the generated languages follow from kFirstGenerated on. The
    // count is a lower bound, so a further language does not break the test.
    ASSERT_GE(languages->count(), 2 + 12) << "the tree, Karva and the generator's languages";
    EXPECT_EQ(languages->itemText(0), QStringLiteral("Expression Tree"));
    EXPECT_EQ(languages->itemText(1), QStringLiteral("Karva"));
    // Logic synthesis runs are the ones that offer Verilog; the comparison also fails if it turns
    // up for another category.
    const bool gates = GetParam().Category == categories::kLogicSynthesis;
    EXPECT_EQ(languages->findText(QStringLiteral("Verilog")) >= 0, gates);

    // The tree.
    Pick("cmbLang", codelanguage::kExpressionTree);
    EXPECT_EQ(p.View(), CodeView::kTree);
    // A scroll area holds its widget inside a viewport, so the area itself is two parents up from
    // the tree.
    EXPECT_EQ(Visible(), panel.Tree()->parentWidget()->parentWidget()) << "the scroll area of the tree";
    EXPECT_FALSE(p.Tree().IsEmpty());
    // One caption per gene of the model.
    EXPECT_EQ(p.Tree().Labels().size(), std::size_t(sample.Model->Genes()));
    EXPECT_EQ(qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdSaveCode")))->text(),
              QStringLiteral("Save Image"));
    EXPECT_TRUE(Combo("cmbZoom")->isEnabled());
    EXPECT_FALSE(Check("chkTextOnly")->isEnabled());
    const QImage tree = panel.Tree()->Picture();
    EXPECT_GT(tree.width(), 50);
    // A pixel value of 0 is fully transparent black, so this tells that something was painted at
    // that spot.
    EXPECT_NE(tree.pixel(tree.width() / 4, tree.height() / 8), 0u);
    // The tree names its variables as the model does: "Use Labels" has
    // no part in it and is off.
    EXPECT_FALSE(Check("chkUseFieldNames")->isEnabled());
    EXPECT_FALSE(Combo("cmbGrammarType")->isEnabled());

    // Karva, genes then K-expressions, as a page and as text.
    Pick("cmbLang", codelanguage::kKarva);
    EXPECT_EQ(Visible(), panel.Control(QStringLiteral("wbCode")));
    EXPECT_TRUE(BrowserText().contains(QStringLiteral("Gene 1: "))) << BrowserText().toStdString();
    // CodeText(1) is the text of the genes and CodeText(3), used below, that of the K-expressions.
    EXPECT_EQ(BrowserText(), sample.Model->CodeText(1));
    EXPECT_FALSE(Combo("cmbZoom")->isEnabled());
    // Both forms stay in the list even where the list is disabled.
    ASSERT_EQ(Combo("cmbGrammarType")->count(), 2);
    EXPECT_FALSE(Check("chkUseFieldNames")->isEnabled());
    // Genes or K-expressions is a choice for Boolean models alone.
    const bool boolean = sample.Model->ModelKind() >= 4;
    EXPECT_EQ(Combo("cmbGrammarType")->isEnabled(), boolean);
    // The steps below change the form to K-expressions, so they prove something only if genes were
    // selected before.
    EXPECT_EQ(Combo("cmbGrammarType")->currentIndex(), model::karvaform::kGenes);
    if (boolean) {
        Pick("cmbGrammarType", model::karvaform::kKExpressions);
    } else {
        // The list is disabled for these models and Pick would fail on its enabled check, so the
        // presenter is called directly.
        p.GrammarClicked(model::karvaform::kKExpressions); // a stored choice
        QApplication::processEvents();
    }
    // Only the first line, the part before the first line break, is compared on the page. The
    // whole text is compared in the editor three steps on.
    EXPECT_TRUE(BrowserText().startsWith(sample.Model->CodeText(3).section(QLatin1Char('\n'), 0, 0)));
    Toggle("chkTextOnly");
    EXPECT_EQ(Visible(), panel.Control(QStringLiteral("txtCode")));
    EXPECT_EQ(EditorText(), sample.Model->CodeText(3));
    // Back to the page: the loop below expects the HTML view for each language, and a box left on
    // would give the text view.
    Toggle("chkTextOnly");

    // Every language of the generator: code in the page, then as text.
    for (int i = codelanguage::kFirstGenerated; i < languages->count(); ++i) {
        const QString language = languages->itemText(i);
        Pick("cmbLang", i);
        // Asserted, as the checks after it read the page and would tell nothing if another view
        // were on top.
        ASSERT_EQ(p.View(), CodeView::kHtml) << language.toStdString();
        EXPECT_EQ(Visible(), panel.Control(QStringLiteral("wbCode")));
        EXPECT_GT(BrowserText().size(), 40) << language.toStdString();
        EXPECT_FALSE(BrowserText().contains(QStringLiteral("Error drawing tree"))) << language.toStdString();
        // cmbFake and cmbGrammarType take turns: for logic synthesis the grammar list is visible,
        // for the other categories cmbFake is.
        EXPECT_EQ(Combo("cmbFake")->isVisible(), !gates) << language.toStdString();
        EXPECT_EQ(Combo("cmbGrammarType")->isVisible(), gates) << language.toStdString();
        // An output type makes sense only where the model decides between classes, so the list is
        // enabled for these two categories alone.
        const bool classes = GetParam().Category == categories::kClassification
                             || GetParam().Category == categories::kLogisticRegression;
        EXPECT_EQ(Combo("cmbOutputType")->isEnabled(), classes) << language.toStdString();
    }
    // The loop has left the last language of the list selected, so the text checks below run on
    // that one.
    Toggle("chkTextOnly");
    EXPECT_EQ(Visible(), panel.Control(QStringLiteral("txtCode")));
    EXPECT_EQ(EditorText(), p.GeneratedCodeText());
    EXPECT_FALSE(EditorText().contains(QStringLiteral("&lt;"))) << "plain text is not escaped";
    // Covers the whole walk: not one of the switches above may have put a message to the user.
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('|')).toStdString();

    // Pictures for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()
        && (GetParam().Category == categories::kFunctionFinding
            || GetParam().Category == categories::kLogicSynthesis)) {
        QDir().mkpath(shots);
        // The text box is still on from the check above. It is turned off so that the picture
        // shows the formatted page.
        Toggle("chkTextOnly");
        Pick("cmbLang",
             languages->findText(GetParam().Category == categories::kLogicSynthesis ? QStringLiteral("Verilog")
                                                                                    : QStringLiteral("Python")));
        panel.grab().save(shots + QStringLiteral("/model-code-%1.png").arg(QLatin1String(GetParam().Name)));
        Pick("cmbLang", codelanguage::kExpressionTree);
        panel.grab().save(shots + QStringLiteral("/model-tree-%1.png").arg(QLatin1String(GetParam().Name)));
    }
}

// The model selector on the panel's header reads the training R-square
// with six decimals, as on every other panel.
TEST_P(ModelPanelTest, TheModelSelectorShowsTheRSquareWithSixDecimals)
{
    if (!foundation::RunHelper::IsRegressionLike(sample.Run.get()))
        GTEST_SKIP() << "the read-out shows the accuracy";
    // Set before the panel is restored, since the read-out is checked right after without a
    // further refresh. The seventh decimal is a 1, so six decimals give 0.469997.
    sample.Model->SetTrainingRSquare(0.469997128933534);
    Show(QString());
    auto* selector = qobject_cast<chartsui::ModelSelector*>(panel.Control(QStringLiteral("ctlModelSelector")));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->ReadOut()->text(), QStringLiteral("0.469997"));
}

// The output list of a generated language shows each of its items whole
// ("Probability[1]", not "Probabili"), whichever the user picks.
TEST_P(ModelPanelTest, TheModelOutputListShowsEachOfItsItemsWhole)
{
    Show(QString());
    const int python = Combo("cmbLang")->findText(QStringLiteral("Python"));
    // findText gives -1 for a missing text, and 0 and 1 are the tree and Karva, so anything above
    // 1 is a generated language.
    ASSERT_GT(python, 1);
    Pick("cmbLang", python);
    QComboBox* outputs = Combo("cmbOutputType");
    ASSERT_GE(outputs->count(), 1);
    const bool classes = GetParam().Category == categories::kClassification
                         || GetParam().Category == categories::kLogisticRegression;
    if (classes) {
        EXPECT_GE(outputs->findText(QStringLiteral("Probability[1]")), 0);
    }
    for (int i = 0; i < outputs->count(); ++i) {
        // A user can't pick from a disabled list and Pick would fail on it. The index is then set
        // directly, as the width matters there too.
        if (outputs->isEnabled())
            Pick("cmbOutputType", i);
        else
            outputs->setCurrentIndex(i);
        QApplication::processEvents();
        // The combo box keeps its own style option protected, so one is filled here with what the
        // style needs to work out the edit field.
        QStyleOptionComboBox option;
        option.initFrom(outputs);
        option.currentText = outputs->currentText();
        option.frame = true;
        // The part of the box left for the text once the frame and the arrow are taken off, which
        // is narrower than the widget.
        const QRect field =
            outputs->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, outputs);
        // Both sides are in pixels and the text is measured with the list's own font, so the
        // comparison holds under whatever style and font the test runs with.
        EXPECT_GE(field.width(), outputs->fontMetrics().horizontalAdvance(outputs->itemText(i)))
            << outputs->itemText(i).toStdString() << " is cut";
    }
}

// Goes through the page, the text and the picture in turn. The text box switched on for Karva
// stays on when Python is shown, which is why the later copies come from the editor.
TEST_P(ModelPanelTest, CopiesWhatTheViewShows)
{
    Show(QStringLiteral("1"));
    // Command 1 is the copy command. Its caption follows the view: a model here, a tree at the
    // end.
    EXPECT_TRUE(panel.Supports(1));
    EXPECT_EQ(panel.GetCaption(1), QStringLiteral("&Copy Model"));
    // Karva page without a selection: the whole page.
    panel.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), BrowserText());
    // As text: the model's genes.
    Toggle("chkTextOnly");
    panel.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), sample.Model->CodeText(1));
    // A language as text: the code; with part of it selected, that part.
    QString python = QStringLiteral("Python");
    Show(python);
    ASSERT_EQ(Combo("cmbLang")->currentText(), QStringLiteral("Python"));
    panel.Copy();
    const QString code = QApplication::clipboard()->text();
    EXPECT_TRUE(code.contains(QStringLiteral("def gepModel"))) << code.toStdString();
    auto* edit = static_cast<controls::CodeEdit*>(panel.Control(QStringLiteral("txtCode")));
    edit->Editor()->setSelection(0, 0, 0, 3);
    panel.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), code.left(3));
    // The tree: a picture.
    Show(QStringLiteral("0"));
    EXPECT_EQ(panel.GetCaption(1), QStringLiteral("&Copy Tree"));
    // The clipboard is shared by all tests of the program, so a picture left by an earlier case
    // could otherwise pass for this one.
    QApplication::clipboard()->clear();
    panel.Copy();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

// Each save goes through the hook in SetUp: typedPath is set first, then SaveCode asks for the
// path, adds the extension and writes the file.
TEST_P(ModelPanelTest, SavesCodeAndTheTreeWithTheRightExtensions)
{
    const QString folder = QString::fromStdString(sample.Folder());
    Show(QStringLiteral("1"));
    // Karva: ".txt" added unless the name ends so (case counts).
    const struct {
        const char* Typed;
        const char* Written;
    } karva[] = {{"abc", "abc.txt"}, {"k.txt", "k.txt"}, {"u.TXT", "u.TXT.txt"}};
    for (const auto& c : karva) {
        typedPath = folder + QLatin1Char('/') + QLatin1String(c.Typed);
        ASSERT_TRUE(panel.Presenter().SaveCode()) << c.Typed;
        EXPECT_EQ(ReadFile(folder + QLatin1Char('/') + QLatin1String(c.Written)), sample.Model->CodeText(1)) << c.Typed;
    }
    // Left by the last of the three saves. The proposal comes from the run's name and not from
    // what was typed before.
    EXPECT_EQ(proposedName, sample.Run->Name() + QStringLiteral(".txt"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/k.txt.txt")));

    // A language: its extension; an existing file is replaced.
    QString language =
        GetParam().Category == categories::kLogicSynthesis ? QStringLiteral("VHDL") : QStringLiteral("C");
    Show(language);
    typedPath = folder + QStringLiteral("/abc");
    ASSERT_TRUE(panel.Presenter().SaveCode());
    // Must match the language chosen above: VHDL is saved as vhd and C as c.
    const QString extension =
        GetParam().Category == categories::kLogicSynthesis ? QStringLiteral("vhd") : QStringLiteral("c");
    EXPECT_EQ(proposedName, sample.Run->Name() + QLatin1Char('.') + extension);
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/abc.") + extension), panel.Presenter().GeneratedCodeText());

    // A cancelled dialog writes nothing; an unwritable path is told.
    typedPath.clear();
    EXPECT_FALSE(panel.Presenter().SaveCode());
    // Cancelling is not an error and brings no message. This is checked before the failing save,
    // because the recorder goes on collecting and exactly one message is expected after that.
    EXPECT_TRUE(prompts.Shown.isEmpty());
    typedPath = folder + QStringLiteral("/no/such/folder/x");
    EXPECT_FALSE(panel.Presenter().SaveCode());
    // Asserted because the next check reads the first entry, which would be out of range in an
    // empty list.
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_TRUE(prompts.Shown[0].startsWith(QStringLiteral("The code could not be saved to ")))
        << prompts.Shown[0].toStdString();

    // The tree: a bitmap.
    Show(QStringLiteral("0"));
    typedPath = folder + QStringLiteral("/tree");
    ASSERT_TRUE(panel.Presenter().SaveCode());
    EXPECT_EQ(proposedName, sample.Run->Name() + QStringLiteral(".bmp"));
    const QImage saved(folder + QStringLiteral("/tree.bmp"), "BMP");
    ASSERT_FALSE(saved.isNull());
    // The saved bitmap has the size of the whole picture, not of the part the scroll area shows.
    EXPECT_EQ(saved.size(), panel.Tree()->Picture().size());
}

// The first half stores choices through one panel and reads them back in a second one. The second
// half feeds view texts to that second panel, each starting from the selection the one before
// left.
TEST_P(ModelPanelTest, RestoresTheViewFromTheStoredChoices)
{
    // Choices a user made earlier, stored in the run.
    Show(QString());
    QComboBox* languages = Combo("cmbLang");
    const int python = languages->findText(QStringLiteral("Python"));
    ASSERT_GT(python, 1);
    Pick("cmbLang", python);
    Toggle("chkTextOnly");
    // Setting the text by code sends no activated signal, so the presenter is told of the zoom on
    // the next line.
    Combo("cmbZoom")->setCurrentText(QStringLiteral("75%"));
    panel.Presenter().ZoomPicked(QStringLiteral("75%"));
    // Each choice is stored in the run as it is made, with no save in between: the language by its
    // place in the list, the zoom as a number without its percent sign.
    EXPECT_EQ(RunHelper::GetParam(QLatin1String(keys::kCodeLanguage), sample.Run.get()).toInt(), python);
    EXPECT_TRUE(RunHelper::GetParam(QLatin1String(keys::kCodeTextOnly), sample.Run.get()).toBool());
    EXPECT_EQ(RunHelper::GetParam(QLatin1String(keys::kCodeTreeZoom), sample.Run.get()).toInt(), 75);
    EXPECT_TRUE(sample.Run->Changed());

    // A new panel on the same run comes back to them.
    ctlCode again;
    again.resize(900, 600);
    again.show();
    // An empty text names no view, so the stored language decides. Restore then writes the name it
    // settled on into this string, which is checked below.
    QString empty;
    again.Restore(sample.Run->Parameters(), sample.Run, empty);
    QApplication::processEvents();
    auto* restored = qobject_cast<QComboBox*>(again.Control(QStringLiteral("cmbLang")));
    EXPECT_EQ(restored->currentText(), QStringLiteral("Python"));
    EXPECT_EQ(empty, QStringLiteral("Python"));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(again.Control(QStringLiteral("chkTextOnly")))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(again.Control(QStringLiteral("cmbZoom")))->currentText(), QStringLiteral("75%"));
    // The text view and not the page, because the text-only choice was stored as well.
    EXPECT_EQ(again.Presenter().View(), CodeView::kText);
    EXPECT_TRUE(static_cast<controls::CodeEdit*>(again.Control(QStringLiteral("txtCode")))
                    ->Text()
                    .contains(QStringLiteral("gepModel")));

    // View texts of the shell's commands: "&" marks dropped, case ignored.
    QString karva = QStringLiteral("&Karva");
    again.Restore(sample.Run->Parameters(), sample.Run, karva);
    EXPECT_EQ(restored->currentText(), QStringLiteral("Karva"));
    // The caller gets the list's own spelling back, without the mark.
    EXPECT_EQ(karva, QStringLiteral("Karva"));
    // Without the mark it reads "jAVAscript", which equals "Javascript" once case is ignored.
    QString java = QStringLiteral("jAVA&script");
    again.Restore(sample.Run->Parameters(), sample.Run, java);
    EXPECT_EQ(restored->currentText(), QStringLiteral("Javascript"));
    // A text naming no language keeps the selection; an unchanged choice
    // leaves the run saved.
    sample.Run->SetChanged(false);
    QString unknown = QStringLiteral("&Grammar");
    again.Restore(sample.Run->Parameters(), sample.Run, unknown);
    EXPECT_EQ(restored->currentText(), QStringLiteral("Javascript"));
    EXPECT_FALSE(sample.Run->Changed());
    // A number is taken as a place in the language list: 0 is the tree, 1 is Karva.
    QString tree = QStringLiteral("0");
    again.Restore(sample.Run->Parameters(), sample.Run, tree);
    EXPECT_EQ(again.Presenter().View(), CodeView::kTree);
    QString genes = QStringLiteral("1");
    again.Restore(sample.Run->Parameters(), sample.Run, genes);
    EXPECT_EQ(restored->currentText(), QStringLiteral("Karva"));
    // No step of this test has chosen K-expressions, so the list still stands on genes.
    EXPECT_EQ(qobject_cast<QComboBox*>(again.Control(QStringLiteral("cmbGrammarType")))->currentText(),
              QStringLiteral("Genes"));
}

INSTANTIATE_TEST_SUITE_P(Samples, ModelPanelTest, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             std::string name = info.param.Name;
                             // GoogleTest allows only letters, digits and underscores in test
                             // names, so a dash in a sample's name has to go. Names that differ in
                             // nothing else would then clash.
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

TEST(ModelPanelWidget, TypedZoomRedrawsTheTreeAndPrintsToAFile)
{
    QLocale::setDefault(QLocale::c());
    ModelSample sample;
    if (!sample.Open("Diabetes.gep") || !sample.SetCategoryProgram())
        MRVN_SAMPLES_NOT_BUILT();
    PromptRecorder prompts;
    ctlCode panel;
    panel.resize(900, 600);
    panel.show();
    QString view = QStringLiteral("0");
    panel.Restore(sample.Run->Parameters(), sample.Run, view);
    QApplication::processEvents();
    auto* zoom = qobject_cast<QComboBox*>(panel.Control(QStringLiteral("cmbZoom")));
    // The radius at the zoom the sample opens with, which must be 100% for the products with the
    // scale below to hold.
    const float radius = panel.Presenter().Tree().NodeRadius();
    // The user clicks into the box and types: the keys go where the focus
    // is. Only digits go in; Enter confirms, at least 1% and at most 500%.
    panel.activateWindow();
    // Keyboard focus needs an active window. Activation is only a request to the window system, so
    // the test waits until it is granted.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QTest::mouseClick(zoom->lineEdit(), Qt::LeftButton);
    QWidget* typing = QApplication::focusWidget();
    ASSERT_NE(typing, nullptr);
    // The line edit of a combo box can hand its focus on to the box, so either of the two may be
    // the one that has it.
    ASSERT_TRUE(typing == zoom || zoom->isAncestorOf(typing));
    // In "-5.5" the sign and the point are refused as they are typed, so 55 is left and confirmed
    // as 55%. The limits act only on Enter: "750" stands in the box as typed and then becomes
    // 500%.
    const struct {
        const char* Typed;
        const char* Shown; // before Enter
        const char* Zoom; // after Enter
        float Scale;
    } typedZooms[] = {
        {"0", "0", "1%", 0.01f},      {"750", "750", "500%", 5.0f}, {"120", "120", "120%", 1.2f},
        {"abc12x", "12", "12%", 0.12f}, {"-5.5", "55", "55%", 0.55f},
    };
    for (const auto& t : typedZooms) {
        // Selecting the old text makes the new keys replace it; otherwise they would be added to
        // the entry confirmed before.
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QLatin1String(t.Typed));
        EXPECT_EQ(zoom->currentText(), QLatin1String(t.Shown)) << t.Typed;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(zoom->currentText(), QLatin1String(t.Zoom)) << t.Typed;
        EXPECT_NEAR(panel.Presenter().Tree().Zoom(), t.Scale, 1e-5) << t.Typed;
        // The tolerance grows with the radius, as the scales run from 0.01 to 5 and are held as
        // floats.
        EXPECT_NEAR(panel.Presenter().Tree().NodeRadius(), radius * t.Scale, radius * 1e-4) << t.Typed;
    }
    // Picking 200% from the list.
    const int twice = zoom->findText(QStringLiteral("200%"));
    zoom->setCurrentIndex(twice);
    emit zoom->activated(twice);
    // No events are handled in between, so the tree must already be redrawn when the signal
    // returns.
    EXPECT_FLOAT_EQ(panel.Presenter().Tree().NodeRadius(), radius * 2);
    EXPECT_EQ(RunHelper::GetParam(QLatin1String(keys::kCodeTreeZoom), sample.Run.get()).toInt(), 200);

    // A tooltip names the variable under the mouse.
    const model::DrawnNode& leaf = panel.Presenter().Tree().Nodes()[1];
    EXPECT_EQ(panel.Presenter().Tree().TipAt(leaf.X, leaf.Y), sample.Run->GetDataset(IRun::kTraining)->GetLongLabel(2));

    // The tree and the code print.
    EXPECT_TRUE(panel.CanPrint());
    const QString pdf = QString::fromStdString(sample.Folder()) + QStringLiteral("/tree.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    panel.PrintContents(&printer);
    // A rough check that a page was written; what is drawn on it is not looked at.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    QString python = QStringLiteral("Python");
    panel.Restore(sample.Run->Parameters(), sample.Run, python);
    const QString code = QString::fromStdString(sample.Folder()) + QStringLiteral("/code.pdf");
    // The same printer is pointed at a second file, which it accepts only when the first print job
    // has ended.
    printer.setOutputFileName(code);
    panel.PrintContents(&printer);
    EXPECT_GT(QFileInfo(code).size(), 1000);
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('|')).toStdString();
}

// --- One run's rules ------------------------------------------------------------------

TEST(ModelPanelRules, ZoomBoxTexts)
{
    // Halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. Values above 500 are
    // cut to 500, and a text without a number counts as 100.
    const struct {
        const char* Text;
        long Zoom;
    } zooms[] = {{"85%", 85}, {"100", 100}, {"750%", 500}, {"12.5", 12}, {"13.5%", 14}, {"abc", 100}, {"", 100}};
    for (const auto& z : zooms)
        EXPECT_EQ(ModelPresenter::GetZoom(QLatin1String(z.Text)), z.Zoom) << z.Text;
    // This step lifts 0 to 1 and turns unusable texts into 100, but it leaves 750 as it is. The
    // upper limit comes from GetZoom, so an entry has to go through both.
    const struct {
        const char* Typed;
        const char* Confirmed;
    } entries[] = {{"0", "1"}, {"-5", "100"}, {"x", "100"}, {"750%", "750"}, {"85", "85"}};
    for (const auto& e : entries)
        EXPECT_EQ(ModelPresenter::ConfirmZoomEntry(QLatin1String(e.Typed)), QLatin1String(e.Confirmed)) << e.Typed;
}

TEST(ModelPanelRules, SavePathAddsTheExtensionOnce)
{
    // The comparison is with the wanted extension only: "a.b" has a dot but not ".py" and becomes
    // "a.b.py". With an empty extension no dot is added either.
    const struct {
        const char* Chosen;
        const char* Extension;
        const char* Path;
    } cases[] = {{"abc", "txt", "abc.txt"}, {"abc.txt", "txt", "abc.txt"}, {"abc.TXT", "txt", "abc.TXT.txt"},
                 {"model", "", "model"},    {"tree", "bmp", "tree.bmp"},   {"a.b", "py", "a.b.py"}};
    for (const auto& c : cases)
        EXPECT_EQ(ModelPresenter::SavePath(QLatin1String(c.Chosen), QLatin1String(c.Extension)), QLatin1String(c.Path))
            << c.Chosen;
}

TEST(ModelPanelRules, ErrorPageNamesAMismatchedFunctionSet)
{
    // This one error number has a text of its own; another number, 5 here, gets the general
    // message.
    EXPECT_TRUE(ModelPresenter::ErrorPage(ModelPresenter::kModelMismatch)
                    .contains(QStringLiteral("The last evolved model and the current function set do not match.")));
    EXPECT_TRUE(ModelPresenter::ErrorPage(5).contains(QStringLiteral("Error drawing tree.")));
}

TEST(ModelPanelRules, ContextOfKarvaKExpressionsAsText)
{
    ModelSample sample;
    if (!sample.Open("Diabetes.gep") || !sample.SetCategoryProgram())
        MRVN_SAMPLES_NOT_BUILT();
    PromptRecorder prompts;
    // The presenter works without a panel: its state can be driven and read with no widgets at
    // all.
    ModelPresenter p;
    QString view = QStringLiteral("1");
    p.Restore(sample.Run, view);
    p.GrammarClicked(model::karvaform::kKExpressions);
    p.TextOnlyClicked(true);
    // Karva is entry 1 of the list and the zoom was not touched, so it stands at 100. The order
    // and the names in this text are part of what is checked.
    EXPECT_EQ(p.Context(), QStringLiteral("lg=1&lgo=1&ot=0&z=100&lbl=0&txt=1"));
    // K-expressions come back after a language and Karva again.
    p.LanguageClicked(codelanguage::kFirstGenerated);
    p.LanguageClicked(codelanguage::kKarva);
    EXPECT_EQ(p.Grammars().Selected, model::karvaform::kKExpressions);
    EXPECT_EQ(p.Text(), sample.Model->CodeText(3));
}

TEST(ModelPanelRules, OutputTypeOnlyForGeneratedCodeOfClassModels)
{
    ModelSample sample;
    if (!sample.Open("BreastCancer.gep") || !sample.SetCategoryProgram())
        MRVN_SAMPLES_NOT_BUILT();
    PromptRecorder prompts;
    ModelPresenter p;
    QString view = QStringLiteral("0");
    p.Restore(sample.Run, view);
    EXPECT_FALSE(p.OutputTypes().Enabled);
    p.LanguageClicked(codelanguage::kKarva);
    EXPECT_FALSE(p.OutputTypes().Enabled);
    p.LanguageClicked(codelanguage::kFirstGenerated);
    EXPECT_TRUE(p.OutputTypes().Enabled);
    // Asserted because the loop below clicks types 0 to 2, which have to be the entries of this
    // list.
    ASSERT_EQ(p.OutputTypes().Items, model::ScoringHelpers::OutputTypeCaptions());
    // Each output type writes other code.
    QStringList texts;
    for (int type = 0; type < 3; ++type) {
        p.OutputTypeClicked(type);
        texts << p.GeneratedCodeText();
    }
    // Only neighbours are compared: raw with probability, then probability with class.
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[1], texts[2]);
}

TEST(ScoringHelpers, FillOutputTypeListLeavesExactlyTheThreeTypes)
{
    QComboBox list;
    // Old entries and a selection other than the first show that filling clears the list and sets
    // the selection back to 0.
    list.addItem(QStringLiteral("old"));
    list.addItem(QStringLiteral("older"));
    list.setCurrentIndex(1);
    model::ScoringHelpers::FillOutputTypeList(list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.itemText(0), QStringLiteral("Raw"));
    EXPECT_EQ(list.itemText(1), QStringLiteral("Probability[1]"));
    EXPECT_EQ(list.itemText(2), QStringLiteral("Most Likely Class"));
    // Each item carries its type as data, and that number equals its place in the list.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.itemData(i).toInt(), i);
    EXPECT_EQ(list.currentIndex(), 0);
}

TEST(ScoringHelpers, JavaScriptModelScoresARecordAsTheScoringTextCallsIt)
{
    ModelSample sample;
    if (!sample.Open("Diabetes.gep") || !sample.SetCategoryProgram())
        MRVN_SAMPLES_NOT_BUILT();
    const QString script = model::ScoringHelpers::GenerateJavaScriptModel(sample.Run, model::outputtype::kRaw);
    ASSERT_TRUE(script.contains(QStringLiteral("gepModel"))) << script.toStdString();
    // bmi * s5 (d2 * d8); the other genes add d0 - d0.
    QStringList values;
    // Variable i gets the value i + 1, so d2 is 3 and d8 is 9. No other pair of different values
    // from 1 to 10 gives 27, so a wrong column shows in the result.
    for (int i = 0; i < 10; ++i)
        values << QString::number(i + 1);
    QJSEngine engine;
    // The call stands before the script. That works because function declarations are known before
    // the first statement runs, and because a declaration has no value of its own, so the call's
    // value is what evaluate returns.
    const QJSValue result = engine.evaluate(QStringLiteral("terminals = new Array(") + values.join(QLatin1Char(','))
                                            + QStringLiteral("); gepModel(terminals);\r\n") + script);
    ASSERT_FALSE(result.isError()) << result.toString().toStdString();
    EXPECT_DOUBLE_EQ(result.toNumber(), 3.0 * 9.0);
}

} // namespace
