// The Model panel reached as a user reaches it: a sample run opened from the
// File menu, a model evolved in the Run panel, then the View > Model
// commands: the trees, Karva and every language of the run's category, the
// copy command and Save Code.
#include "DocumentShellFixture.h"
#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/document/Base.h"
#include "library/model/ctlCode.h"
#include "library/runner/ctlRun.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <ostream>

namespace documenttest {
namespace {

// One row per language command: the text the language list must show once the command has run, and
// whether the row applies only to logic-synthesis runs.
struct LanguageCommand {
    long Id;
    const char* Name;
    bool LogicOnly;
};

// Name is compared with the list's current text character by character, so an entry such as "VBA
// (Excel)" has to match in full. A language without a row here is not exercised by the loop below.
constexpr LanguageCommand kLanguages[] = {
    {cmd::kLanguageAda, "Ada", false},
    {cmd::kLanguageC, "C", false},
    {cmd::kLanguageCpp, "C++", false},
    {cmd::kLanguageCSharp, "C#", false},
    {cmd::kLanguageFortran, "Fortran", false},
    {cmd::kLanguageJava, "Java", false},
    {cmd::kLanguageJavascript, "Javascript", false},
    {cmd::kLanguageMatlab, "Matlab/Octave", false},
    {cmd::kLanguagePascal, "Pascal", false},
    {cmd::kLanguagePerl, "Perl", false},
    {cmd::kLanguagePhp, "PHP", false},
    {cmd::kLanguagePython, "Python", false},
    {cmd::kLanguageR, "R", false},
    {cmd::kLanguageVbNet, "VB.NET", false},
    {cmd::kLanguageVba, "VBA (Excel)", false},
    {cmd::kLanguageVerilog, "Verilog", true},
    {cmd::kLanguageVhdl, "VHDL", true},
};

// One test case. Category is checked right after opening, because it later decides which languages
// are tried.
struct SampleRun {
    const char* File;
    long Category;
};

// Names the case in test listings (otherwise its bytes, pointers included).
void PrintTo(const SampleRun& c, std::ostream* os) { *os << c.File; }

class ModelPanelShellTest : public DocumentShellFixture, public testing::WithParamInterface<SampleRun> {
protected:
    model::ctlCode* ModelPanel(document::Base* base)
    {
        // The cast gives null when the Code slot holds some other widget, which the caller asserts
        // against.
        return qobject_cast<model::ctlCode*>(base->PanelWidget(document::Base::Code));
    }
};

TEST_P(ModelPanelShellTest, EveryViewOfTheModelMenuReachesTheModelPanel)
{
    Start();
    const QString path = Sample(QLatin1String(GetParam().File));
    // Counting first proves that this command opened a window; without it, back() could return an
    // earlier window or be called on an empty list.
    const size_t before = RunWindows().size();
    OpenWithCommand(path);
    ASSERT_GT(RunWindows().size(), before);
    shell::BaseChild* window = RunWindows().back();
    document::Base* base = BaseOf(window);
    std::shared_ptr<IRun> run = RunOf(window);
    ASSERT_EQ(run->ProblemCategory(), GetParam().Category);
    model::ctlCode* panel = ModelPanel(base);
    ASSERT_NE(panel, nullptr) << "the Model panel replaces its placeholder";

    // Evolve a model in the Run panel.
    Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
         QStringLiteral("Run"), ObjectToVariant<IRun>(run));
    auto* runPanel = qobject_cast<runner::ctlRun*>(base->PanelWidget(document::Base::RunPanel));
    ASSERT_NE(runPanel, nullptr);
    auto* stop = qobject_cast<QComboBox*>(runPanel->Control(QStringLiteral("cmbStopCondition")));
    const int index = stop->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
    stop->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it.
    // The same holds for editingFinished after setText below.
    emit stop->activated(index);
    auto* value = qobject_cast<QLineEdit*>(runPanel->Control(QStringLiteral("txtStopValue")));
    value->setText(QStringLiteral("10"));
    emit value->editingFinished();
    qobject_cast<QPushButton*>(runPanel->Control(QStringLiteral("cmdStart")))->click();
    // The evolution has to end before the history is read; processEvents then delivers whatever is
    // still queued for this thread.
    runPanel->Presenter().WaitForSeries();
    QApplication::processEvents();
    // Every view below needs a model to show, so the test stops here without one.
    ASSERT_TRUE(run->Models()->HasCurrentModel());

    auto* languages = qobject_cast<QComboBox*>(panel->Control(QStringLiteral("cmbLang")));
    // True only when the Model panel is in front and its list reads the given language. Both are
    // read afresh at each call, so it can be asked after every command.
    const auto shows = [&](const QString& language) {
        return base->GetActivePanel() == panel && languages->currentText() == language;
    };

    Execute(cmd::kModelTrees);
    QApplication::processEvents();
    ASSERT_TRUE(shows(QStringLiteral("Expression Tree")));
    EXPECT_EQ(panel->Presenter().View(), model::CodeView::kTree);
    EXPECT_FALSE(panel->Presenter().Tree().IsEmpty());
    Execute(cmd::kModelKarvaGenes);
    EXPECT_TRUE(shows(QStringLiteral("Karva")));
    // A second command with the same target: the panel must stay on Karva.
    Execute(cmd::kKarvaNotation);
    EXPECT_TRUE(shows(QStringLiteral("Karva")));

    const bool gates = GetParam().Category == categories::kLogicSynthesis;
    for (const LanguageCommand& language : kLanguages) {
        // Four of the samples go through 15 languages; Multiplexer6.gep, the logic-synthesis run,
        // goes through all 17.
        if (language.LogicOnly && !gates)
            continue;
        Execute(language.Id);
        QApplication::processEvents();
        EXPECT_TRUE(shows(QLatin1String(language.Name))) << language.Name;
        EXPECT_EQ(panel->Presenter().View(), model::CodeView::kHtml) << language.Name;
        // Edit > Copy puts the code on the clipboard.
        QApplication::clipboard()->clear();
        // The clipboard was emptied just before, so a match cannot come from the previous
        // language's text.
        Execute(cmd::kCopy);
        EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("gepModel"))) << language.Name;
    }

    // Save Code writes the code shown.
    Execute(cmd::kLanguagePython);
    const QString saved = m_dir.filePath(QStringLiteral("model"));
    // Answers the question for a path in place of the file dialog. The name has no extension:
    // "model" is given and "model.py" is read back, so saving must add the suffix.
    panel->AskSavePathHook = [&](const QString&, const QString&) { return saved; };
    qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdSaveCode")))->click();
    QFile file(saved + QStringLiteral(".py"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), panel->Presenter().GeneratedCodeText());
}

INSTANTIATE_TEST_SUITE_P(Samples, ModelPanelShellTest,
                         testing::Values(SampleRun{"Diabetes.gep", categories::kFunctionFinding},
                                         SampleRun{"BreastCancer.gep", categories::kClassification},
                                         SampleRun{"Sunspots.gep", categories::kTimeSeries},
                                         SampleRun{"Multiplexer6.gep", categories::kLogicSynthesis},
                                         SampleRun{"BreastCancerLogistic.gep", categories::kLogisticRegression}),
                         [](const testing::TestParamInfo<SampleRun>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // file name is cut at its first dot: "Diabetes.gep" becomes
                             // "Diabetes".
                             std::string name = info.param.File;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
} // namespace documenttest
