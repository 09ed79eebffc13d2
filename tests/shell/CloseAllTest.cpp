/*
 * Exercises closing all open runs at once: the save question and its answers, failed saves, locked
 * windows, and the session list stored for the next start. Each CloseAll test starts the shell,
 * opens runs R0, R1 and so on with chosen dirty marks, and calls CloseAllChildren. QuestionClicker
 * answers the modal question from a timer while that call is blocked. Results are read from the
 * test pane, the document list, the messages and the settings. The dialog itself is tested alone
 * at the end.
 */
#include "ShellTestSupport.h"
#include "interfaces/HubEvents.h"

#include "interfaces/IHub.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "shell/frmCloseAllQuestion.h"
#include "platform/shellbase/SettingsStore.h"

#include <QMdiArea>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace shelltest;

namespace {

// Presses the buttons of the close-all question in order, one per showing,
// and keeps the questions asked.
class QuestionClicker {
public:
    // Create it before the call that shows the question, because that call does not return until a
    // button is pressed.
    explicit QuestionClicker(std::vector<int> buttons) : m_buttons(std::move(buttons)) { Arm(); }
    std::vector<QString> Questions;

private:
    void Arm()
    {
        // The zero timer fires inside the dialog's own event loop. The lambda holds this, so the
        // clicker has to live until its answers are used up.
        QTimer::singleShot(0, [this] {
            auto* dialog = qobject_cast<shell::frmCloseAllQuestion*>(QApplication::activeModalWidget());
            if (!dialog) {
                // The dialog may not be up yet, so the timer is set again, at most 50 times in a
                // row. This keeps a question that never comes from polling forever.
                if (m_tries++ < 50)
                    Arm();
                return;
            }
            m_tries = 0;
            // The text is read before the click, since the click ends the dialog.
            Questions.push_back(dialog->findChild<QLabel*>(QStringLiteral("lblMessage"))->text());
            // A clicker created without answers presses Cancel.
            const int button = m_buttons.empty() ? shell::frmCloseAllQuestion::Cancel : m_buttons.front();
            if (!m_buttons.empty())
                m_buttons.erase(m_buttons.begin());
            // Buttons are named by index, and that index is also the answer value.
            dialog->findChild<QPushButton*>(QStringLiteral("btButton%1").arg(button))->click();
            // Set up again only while answers remain, one for each further showing.
            if (!m_buttons.empty())
                Arm();
        });
    }
    std::vector<int> m_buttons;
    int m_tries = 0;
};

} // namespace

class CloseAll : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_EQ(Start(), 0);
    }
    // Opens runs named R0.. with the given dirty marks.
    std::vector<shell::BaseChild*> OpenRuns(const std::vector<bool>& dirty)
    {
        std::vector<shell::BaseChild*> windows;
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            windows.push_back(OpenRun(QStringLiteral("R%1.gep").arg(i)));
            // Relies on the run just opened being the last entry in the pane's list.
            Pane()->Runs.back().Dirty = dirty[i];
        }
        return windows;
    }
    // Asks the pane, not the shell, whether it still holds the run, matching by full path.
    bool Open(int i) { return Pane()->RunAt(m_dir.filePath(QStringLiteral("R%1.gep").arg(i))) != nullptr; }
    int SavedCount() const { return static_cast<int>(Pane()->Saved.size()); }
};

TEST_F(CloseAll, EveryAnswerOfTheQuestion)
{
    // One row of the table: the dirty marks of the runs to open, the buttons to press, and then
    // the expected return value, number of questions, number of saves, and whether each run is
    // still open.
    struct Case {
        const char* name;
        std::vector<bool> dirty;
        std::vector<int> buttons;
        bool result;
        int questions;
        int saved;
        std::vector<bool> stillOpen;
    };
    using Q = shell::frmCloseAllQuestion;
    // Runs are handled in the order they were opened. With Yes To All on dirty, clean, dirty, one
    // question leads to two saves and the clean run closes without one. With Yes then Cancel on
    // three runs, R0 is already saved and closed when the walk stops, so only R1 and R2 remain.
    const Case cases[] = {
        {"Yes, then No", {true, true}, {Q::Yes, Q::No}, true, 2, 1, {false, false}},
        {"No To All", {true, true}, {Q::NoToAll}, true, 1, 0, {false, false}},
        {"Yes To All, clean run between", {true, false, true}, {Q::YesToAll}, true, 1, 2, {false, false, false}},
        {"Cancel on the second", {true, true, true}, {Q::Yes, Q::Cancel}, false, 2, 1, {false, true, true}},
        {"Cancel at once", {true, true}, {Q::Cancel}, false, 1, 0, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous shell goes away before the next starts, so runs a cancelled case left open
        // do not leak into this one.
        m_module.reset();
        ASSERT_EQ(Start(), 0);
        OpenRuns(c.dirty);
        QuestionClicker clicker(c.buttons);
        EXPECT_EQ(Form()->CloseAllChildren(), c.result);
        EXPECT_EQ(static_cast<int>(clicker.Questions.size()), c.questions);
        // Guards the index below; a wrong number of questions has already been reported by the
        // check above.
        if (!clicker.Questions.empty()) {
            EXPECT_EQ(clicker.Questions[0], QStringLiteral("Do you want to save R0 before closing?"));
        }
        EXPECT_EQ(SavedCount(), c.saved);
        for (std::size_t i = 0; i < c.stillOpen.size(); ++i)
            EXPECT_EQ(Open(static_cast<int>(i)), c.stillOpen[i]) << "run " << i;
        EXPECT_EQ(Form()->Documents().Count(),
                  static_cast<int>(std::count(c.stillOpen.begin(), c.stillOpen.end(), true)));
        // The session is saved once per call, also when the user cancels.
        EXPECT_EQ(Pane()->Count(-1013, QStringLiteral("SaveSession")), 1);
        // Window updates must be on again on each way out, cancelled or not.
        EXPECT_TRUE(Form()->MdiArea()->updatesEnabled());
    }
}

TEST_F(CloseAll, FailedSaveKeepsTheRunOpenAndSaysWhy)
{
    OpenRuns({true, true});
    Pane()->Runs[0].SaveFails = true;
    QuestionClicker clicker({shell::frmCloseAllQuestion::YesToAll});
    m_messages.clear();
    // A failed save does not end the walk as Cancel does: R1 is still saved and closed, but the
    // overall result is false.
    EXPECT_FALSE(Form()->CloseAllChildren());
    EXPECT_TRUE(Open(0));
    EXPECT_FALSE(Open(1));
    EXPECT_EQ(Form()->Documents().Count(), 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].Text.startsWith(QStringLiteral("R0 could not be saved")));
}

TEST_F(CloseAll, RunThePaneRefusesToCloseStaysOpen)
{
    OpenRuns({false, false});
    // The pane closes only what it was asked to close; a run it did not close
    // keeps its window.
    Pane()->Runs.erase(Pane()->Runs.begin());
    EXPECT_FALSE(Form()->CloseAllChildren());
    // With its record removed from the pane, R0 cannot be closed there, so its window is the one
    // left while R1 goes.
    EXPECT_EQ(Form()->Documents().Count(), 1);
}

TEST_F(CloseAll, OneRunUsesThePanesOwnQuestion)
{
    OpenRuns({true});
    // With a single run open, the pane asks and its reply decides, so no clicker is needed. The
    // shell sends one close command and does not query the dirty mark.
    Pane()->CloseReply = QStringLiteral("CANCELLED");
    EXPECT_FALSE(Form()->CloseAllChildren());
    EXPECT_EQ(Pane()->Count(57602, QStringLiteral("MainBar_CloseChild")), 1);
    EXPECT_EQ(Pane()->Count(-1, QStringLiteral("Document_Is_Dirty")), 0);
    EXPECT_EQ(Form()->Documents().Count(), 1);
    // The same run closes once the pane answers that the document is closed.
    Pane()->CloseReply = QStringLiteral("DOCUMENT_CLOSED");
    EXPECT_TRUE(Form()->CloseAllChildren());
    EXPECT_EQ(Form()->Documents().Count(), 0);
}

TEST_F(CloseAll, NoRunKeepsThePreviousSession)
{
    Setting(QStringLiteral("Sessions"), QStringLiteral("Last"));
    OpenRuns({false, false});
    EXPECT_TRUE(Form()->CloseAllChildren());
    const QString stored = Setting(QStringLiteral("Sessions"), QStringLiteral("Last"));
    // The stored value is the list of full paths in opening order, separated by tabs.
    EXPECT_EQ(stored,
              m_dir.filePath(QStringLiteral("R0.gep")) + QLatin1Char('\t') + m_dir.filePath(QStringLiteral("R1.gep")));
    m_messages.clear();
    // With nothing open the call still succeeds, but it must not replace the stored list with an
    // empty one.
    EXPECT_TRUE(Form()->CloseAllChildren());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Setting(QStringLiteral("Sessions"), QStringLiteral("Last")), stored);
}

TEST_F(CloseAll, LockedWindowStopsTheWalkAndHomeWindowStays)
{
    auto home =
        Hub()->CreateArgs(hubevent::kCreateDocumentWindow, QStringLiteral("Home"), QStringLiteral("MRVN5Control.Base"));
    Hub()->SendEvent(&m_sender, *home);
    auto windows = OpenRuns({false, false});
    windows[1]->SetLocked(true);
    m_messages.clear();
    // R0 comes first and is closed; the locked R1 then stops the walk with a message. Once
    // unlocked, a second call closes what is left.
    EXPECT_FALSE(Form()->CloseAllChildren());
    EXPECT_FALSE(Open(0));
    EXPECT_TRUE(Open(1));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].Text, QStringLiteral("A run is busy. Stop it before closing."));
    windows[1]->SetLocked(false);
    EXPECT_TRUE(Form()->CloseAllChildren());
    // The "Home" window has no document record and is left alone.
    EXPECT_NE(Form()->ActiveChild(), nullptr);
    EXPECT_EQ(Form()->ActiveChild()->Caption(), QStringLiteral("Home"));
}

TEST_F(CloseAll, SessionRestoreSkipsOpenEmptyAndMissing)
{
    OpenRuns({false});
    const QString open = m_dir.filePath(QStringLiteral("R0.gep"));
    const QString other = MakeRunFile(QStringLiteral("Other.gep"));
    const QString missing = m_dir.filePath(QStringLiteral("Missing.gep"));
    // The value splits into three entries: R0, which is already open, an empty one, and a path
    // with no file. None of them may cause an open command or a message.
    shellbase::SettingsStore::Save(QStringLiteral("Morvane 5.0"), QStringLiteral("Sessions"), QStringLiteral("Last"),
                                   open + QStringLiteral("\t\t") + missing);
    m_messages.clear();
    // Taken as a baseline so that the checks count only the opens caused by restoring.
    const int opens = Pane()->Count(57601);
    Form()->RestoreLastSession();
    EXPECT_EQ(Pane()->Count(57601), opens);
    EXPECT_TRUE(m_messages.empty());
    shellbase::SettingsStore::Save(QStringLiteral("Morvane 5.0"), QStringLiteral("Sessions"), QStringLiteral("Last"),
                                   QStringLiteral("\t"));
    // A lone tab is not an empty value, so it counts as a session although both its entries are
    // empty.
    EXPECT_TRUE(Form()->HasLastSession());
    Form()->RestoreLastSession();
    EXPECT_EQ(Pane()->Count(57601), opens);
    shellbase::SettingsStore::Save(QStringLiteral("Morvane 5.0"), QStringLiteral("Sessions"), QStringLiteral("Last"),
                                   missing + QLatin1Char('\t') + other);
    Form()->RestoreLastSession();
    // The missing file is passed over and the entry after it is still opened, which brings the
    // documents to two: R0 and Other.
    EXPECT_EQ(Pane()->Count(57601), opens + 1);
    EXPECT_EQ(Form()->Documents().Count(), 2);
}

TEST(frmCloseAllQuestion, AnswersAreButtonIndexes)
{
    shell::frmCloseAllQuestion dialog;
    // -1 means not answered yet; it lies outside the button indexes 0 to 4.
    EXPECT_EQ(dialog.Result(), -1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Morvane 5.0"));
    dialog.SetQuestion(QStringLiteral("Do you want to save X before closing?"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblMessage"))->text(),
              QStringLiteral("Do you want to save X before closing?"));
    const char* captions[] = {"&Yes", "&No", "Yes To All", "No To All", "&Cancel"};
    // The caption order fixes the answer values: Yes is 0 and Cancel is 4. The same dialog is
    // shown again each time, so a new answer has to replace the previous one.
    for (int i = 0; i < 5; ++i) {
        dialog.show();
        EXPECT_EQ(dialog.Button(i)->text(), QString::fromLatin1(captions[i]));
        dialog.Button(i)->click();
        EXPECT_EQ(dialog.Result(), i);
        EXPECT_FALSE(dialog.isVisible());
    }
    dialog.show();
    dialog.reject(); // Escape
    EXPECT_EQ(dialog.Result(), shell::frmCloseAllQuestion::Cancel);
}
