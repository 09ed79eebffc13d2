// The Scoring panel in the main window: the View menu's scoring entries open
// the source their captions name, a refused Start leaves the preview as it
// was, and each run shows its own output path. And the Functions menu's
// import shows the tab it imports into before asking for the file.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IRun.h"
#include "interfaces/RunParameterType.h"
#include "library/datasel/DataSelector.h"
#include "library/foundation/RunHelper.h"
#include "library/scoring/ScoringPresenter.h"
#include "library/scoring/ctlScoring.h"
#include "platform/controls/CommandBarControl.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "shell/BaseChild.h"
#include "support/ScoringAnswers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace journeys {
namespace {

// The path is built from the binary folder set at compile time, so the test does not depend on the
// directory it is started from.
const QString kDiabetesData = QStringLiteral(MRVN_BIN_DIR "/samples/data/diabetes.csv");

// The tests below share no run: each opens the Diabetes sample under file names that no other test
// here uses, and evolves it only if it holds no models yet.
class ScoringPanelJourney : public JourneyFixture {
protected:
    // Gives null both when the view cannot be shown and when the visible panel is of another type,
    // so callers assert on the result before using it.
    scoring::ctlScoring* ScoringPanel(shell::BaseChild* window)
    {
        if (!ShowView(window, QStringLiteral("Scoring")))
            return nullptr;
        return qobject_cast<scoring::ctlScoring*>(VisiblePanel(window));
    }
};

TEST_F(ScoringPanelJourney, EachScoringMenuEntryOpensTheSourceItsCaptionNames)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Menu Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    if (!RunOf(window)->HasModels())
        ASSERT_TRUE(Evolve(window));
    // The user goes by the captions of View > Scoring.
    const auto entry = [](const char* caption) -> long {
        // Looks the id up by caption instead of assuming which id carries which text. The mnemonic
        // ampersand is removed first, so a caption such as "Score &Database" still equals "Score
        // Database".
        for (const long id : {long(cmd::kScoreDataSet), long(cmd::kScoreDatabase)})
            if (Shell().MenuControl(id)->Action()->text().remove(QLatin1Char('&')) == QLatin1String(caption))
                return id;
        // Zero stands for "no entry has this caption"; the loop below asserts against it before
        // clicking.
        return 0;
    };
    // The database entry comes twice on purpose. The first case could pass merely because the
    // panel starts on that tab, but the second has to move from Databases to Text Files and the
    // third has to move back.
    const struct {
        const char* Caption;
        const char* Tab;
    } cases[] = {
        {"Score Database", "Databases"},
        {"Score Data Set", "Text Files"},
        {"Score Database", "Databases"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        const long id = entry(c.Caption);
        ASSERT_NE(id, 0) << "no such entry under View > Scoring";
        ASSERT_TRUE(Shell().MenuReachable(id));
        ASSERT_TRUE(Shell().ClickMenu(id));
        // The panel is fetched again after each click, as it is the menu entry itself that must
        // bring it up.
        auto* panel = qobject_cast<scoring::ctlScoring*>(VisiblePanel(window));
        ASSERT_NE(panel, nullptr) << "the menu entry shows no Scoring panel";
        auto* tabs = panel->findChild<QTabWidget*>(QStringLiteral("tcMain"));
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QLatin1String(c.Tab));
    }
}

TEST_F(ScoringPanelJourney, ARefusedStartLeavesThePreviewAndItsCopyAsTheyWere)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Refused Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    if (!RunOf(window)->HasModels())
        ASSERT_TRUE(Evolve(window));
    scoring::ctlScoring* panel = ScoringPanel(window);
    ASSERT_NE(panel, nullptr);
    QStringList told;
    const QString output = Folder() + QStringLiteral("/refused-scores.csv");
    testsupport::AnswerScoring(*panel, told, output, scoring::sourcetab::kTextFiles);
    ASSERT_TRUE(panel->Selector()->ChooseFile(kDiabetesData));
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdFileOutput")));
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    // Scoring goes on after the click returns, so the test waits for it to end. Completed is then
    // checked separately, because Running also turns false after a stop or a failure.
    ASSERT_TRUE(Shell().WaitFor([panel] { return !panel->Presenter().Running(); }, 60000));
    ASSERT_TRUE(panel->Presenter().LastOutcome().Completed) << told.join(QLatin1Char('\n')).toStdString();
    const int rows = panel->Grid()->rowCount();
    // With an empty grid the later comparisons would hold whatever a refused Start did to the
    // preview.
    ASSERT_GT(rows, 0);
    ASSERT_TRUE(panel->CopyGrid());
    const QString copied = QApplication::clipboard()->text();

    // The file is there now: the user answers No to replacing it, twice.
    QStringList asked;
    // Replaces the answer to the panel's questions: false means No, and each question is recorded
    // so that the loop can count them.
    panel->QuestionHook = [&asked](const QString& question) {
        asked << question;
        return false;
    };
    // The second attempt shows that a refusal is not remembered: the count must be 1 after the
    // first Start and 2 after the second, exactly one question each time.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ClickButton(window, QStringLiteral("cmdStart"));
        QApplication::processEvents();
        ASSERT_FALSE(panel->Presenter().Running());
        ASSERT_EQ(asked.size(), attempt) << "no question about replacing the file";
        EXPECT_EQ(panel->Grid()->rowCount(), rows);
        // The copy itself must succeed, otherwise the clipboard would still hold the earlier text
        // and the comparison below would pass without testing the grid.
        ASSERT_TRUE(panel->CopyGrid());
        EXPECT_EQ(QApplication::clipboard()->text(), copied);
    }
}

TEST_F(ScoringPanelJourney, ARunShowsItsOwnOutputPathEvenAnEmptyOne)
{
    // The first run scores to a file: its path becomes the newest recent one.
    shell::BaseChild* first = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Paths Diabetes 1.gep"));
    ASSERT_NE(first, nullptr);
    if (!RunOf(first)->HasModels())
        ASSERT_TRUE(Evolve(first));
    scoring::ctlScoring* firstPanel = ScoringPanel(first);
    ASSERT_NE(firstPanel, nullptr);
    QStringList told;
    const QString used = Folder() + QStringLiteral("/first-run-scores.csv");
    testsupport::AnswerScoring(*firstPanel, told, used, scoring::sourcetab::kTextFiles);
    ASSERT_TRUE(ClickButton(first, QStringLiteral("cmdFileOutput")));
    // Confirms that there is a recent path which could leak into the other runs; without it the
    // cases below would prove little.
    ASSERT_EQ(firstPanel->findChild<QComboBox*>(QStringLiteral("cmbPath"))->currentText(), used);

    // With the empty path, a panel that fell back on the newest recent one would show
    // first-run-scores.csv. The second case checks that a path of the run's own wins over it as
    // well.
    const struct {
        const char* Name;
        const char* Stored;
    } cases[] = {
        {"Paths Diabetes 2.gep", ""},
        {"Paths Diabetes 3.gep", "/elsewhere/own-scores.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), QLatin1String(c.Name));
        ASSERT_NE(window, nullptr);
        if (!RunOf(window)->HasModels())
            ASSERT_TRUE(Evolve(window));
        // Stored before this window's Scoring panel is first shown, so the path is already in the
        // run when the panel comes up.
        foundation::RunHelper::StoreParam(QLatin1String(runfile::keys::kScoringPath), QString::fromUtf8(c.Stored),
                                          kParamString, RunOf(window).get());
        scoring::ctlScoring* panel = ScoringPanel(window);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->findChild<QComboBox*>(QStringLiteral("cmbPath"))->currentText(),
                  QString::fromUtf8(c.Stored));
    }
}

// Functions > Import Function Set from the Static UDFs tab: the file dialog
// shows over the Functions tab it imports into.
TEST_F(ScoringPanelJourney, ImportFunctionSetShowsTheFunctionsTabBeforeItsFileDialog)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("Diabetes.gep"), QStringLiteral("Import Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Functions:1")));
    QWidget* panel = VisiblePanel(window);
    ASSERT_NE(panel, nullptr);
    auto* tabs = panel->findChild<QTabWidget*>(QStringLiteral("tcFunctionSetType"));
    ASSERT_NE(tabs, nullptr);
    // The test has to start away from the first tab, or finding that tab under the dialog would
    // not show that the import switched to it.
    ASSERT_EQ(tabs->currentIndex(), 1);
    const QString udfsTab = tabs->tabText(1);

    QString shownUnderDialog;
    bool asked = false;
    // The dialog is open while ClickMenu is still under way, so a timer inspects and closes it
    // from within; code after the click would come too late.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                asked = true;
                // The panel is looked up at this moment, not taken from before the click. If it or
                // its tabs are absent the text stays empty and the comparison at the end fails.
                auto* shown = qobject_cast<QTabWidget*>(
                    VisiblePanel(window) ? VisiblePanel(window)->findChild<QTabWidget*>(
                                               QStringLiteral("tcFunctionSetType"))
                                         : nullptr);
                shownUnderDialog = shown ? shown->tabText(shown->currentIndex()) : QString();
                // Stopped before the dialog is closed, so that a further tick cannot overwrite
                // what was recorded. Rejecting the dialog ends the import without a file.
                watch.stop();
                dialog->reject();
                return;
            }
    });
    watch.start();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kImportFunctionSet));
    watch.stop();
    ASSERT_TRUE(asked) << "no file dialog";
    EXPECT_EQ(shownUnderDialog, tabs->tabText(0));
    // Guards the check above: if both tabs had the same caption, it would pass even without a
    // switch.
    EXPECT_NE(shownUnderDialog, udfsTab);
}

} // namespace
} // namespace journeys
