/*
 * Tests how a new run file is saved under a name the user chooses. Prepared lists play the user:
 * m_dialogs->Saves holds the paths that successive save dialogs return, m_answers the buttons
 * pressed in message boxes, and m_messages collects the boxes shown. NewDocumentSaveAs takes the
 * path by reference and leaves the final place in it on success. The tests therefore look at that
 * path, the files on disk and how often the user was asked. The last test goes through the Save As
 * command of an open run instead.
 */
#include "interfaces/CommandIds.h"
#include "ShellTestSupport.h"

#include "shell/BaseChild.h"
#include "shell/Document.h"
#include "shell/MainForm.h"
#include "shell/MainModule.h"
#include "shell/ShellContext.h"
#include "shell/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace shelltest;

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of ending the test.
QByteArray Read(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class NewDocumentSaveAs : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_EQ(Start(), 0);
    }
};

TEST_F(NewDocumentSaveAs, ReplacesAnExistingTargetOnlyWithTheCompleteFile)
{
    const QString made = MakeRunFile(QStringLiteral("new.tmp"), "NEW CONTENT");
    const QString target = MakeRunFile(QStringLiteral("Target.gep"), "OLD CONTENT");
    m_dialogs->Saves.push_back(target);
    QString path = made;
    EXPECT_TRUE(Form()->NewDocumentSaveAs(path, QStringLiteral("Target.gep")));
    EXPECT_EQ(path, target);
    EXPECT_EQ(Read(target), QByteArray("NEW CONTENT"));
    // The new file is moved, not copied: its content is at the target and the temporary name is
    // gone.
    EXPECT_FALSE(QFileInfo::exists(made));
}

TEST_F(NewDocumentSaveAs, FailedMoveKeepsTheTargetAndOffersRetry)
{
    const QString target = MakeRunFile(QStringLiteral("Keep.gep"), "OLD CONTENT");
    // Never created, so the move has to fail after the dialog has already named a target.
    const QString missing = m_dir.filePath(QStringLiteral("vanished.tmp"));
    m_dialogs->Saves = {target, target};
    m_answers = {6, 7}; // SAVEAS_ERROR: Yes (retry), then No
    QString path = missing;
    EXPECT_FALSE(Form()->NewDocumentSaveAs(path, QStringLiteral("Keep.gep")));
    // The Yes after the first failure brings the dialog back; the No after the second ends the
    // loop with false and an unchanged path.
    EXPECT_EQ(m_dialogs->SaveAsked, 2);
    EXPECT_EQ(Read(target), QByteArray("OLD CONTENT"));
    EXPECT_EQ(path, missing);
    ASSERT_EQ(m_messages.size(), 2u);
    // Yes and No answer a question: the text asks one.
    EXPECT_EQ(m_messages[0].Flags, 4);
    EXPECT_TRUE(m_messages[0].Text.endsWith(QLatin1Char('?'))) << m_messages[0].Text.toStdString();
}

TEST_F(NewDocumentSaveAs, RefusesAFileOpenInTheShell)
{
    OpenRun(QStringLiteral("Busy.gep"));
    const QString made = MakeRunFile(QStringLiteral("new.tmp"), "NEW");
    const QString open = m_dir.filePath(QStringLiteral("Busy.gep"));
    const QString free = m_dir.filePath(QStringLiteral("Free.gep"));
    // The first choice is the open file and is refused with a message; the second is free and ends
    // the loop.
    m_dialogs->Saves = {open, free};
    m_messages.clear();
    QString path = made;
    EXPECT_TRUE(Form()->NewDocumentSaveAs(path, QStringLiteral("X.gep")));
    EXPECT_EQ(path, free);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].Text,
              QStringLiteral("This file already exists and is open. Please choose a different name."));
    // The refused file must still have the content it was opened with.
    EXPECT_EQ(Read(open), QByteArray("SQLite format 3"));
}

TEST_F(NewDocumentSaveAs, NeverStartsInTheProgramFolder)
{
    // The last path used was a sample in the program's folder (as an older
    // version opened them): the dialog starts in the user's documents
    // instead. A last path of the user's own is kept.
    const QString program = QDir::cleanPath(QStringLiteral(MRVN_BIN_DIR));
    const struct {
        QString Last;
        bool InProgramFolder;
    } cases[] = {
        {program + QStringLiteral("/samples/Diabetes.gep"), true},
        {m_dir.filePath(QStringLiteral("mine/Run.gep")), false},
    };
    for (const auto& c : cases) {
        m_module->Context().Settings->Save(QStringLiteral("Folders"), QStringLiteral("LASTPATH"), c.Last);
        QString path = MakeRunFile(QStringLiteral("new.tmp"), "NEW");
        // No path is prepared for the dialog, so it counts as cancelled; only the folder it was
        // offered matters here.
        EXPECT_FALSE(Form()->NewDocumentSaveAs(path, QStringLiteral("X.gep")));
        ASSERT_FALSE(m_dialogs->SaveFolders.isEmpty());
        const QString start = QDir::cleanPath(m_dialogs->SaveFolders.back());
        // The slash is part of the prefix, so a neighbouring folder whose name merely begins like
        // the program's is not taken for one inside it.
        EXPECT_FALSE(start == program || start.startsWith(program + QLatin1Char('/'))) << start.toStdString();
        if (!c.InProgramFolder) {
            EXPECT_EQ(start, QFileInfo(c.Last).path());
        }
    }
}

TEST_F(NewDocumentSaveAs, CancelledDialogAnswersFalse)
{
    QString path = MakeRunFile(QStringLiteral("new.tmp"), "NEW");
    EXPECT_FALSE(Form()->NewDocumentSaveAs(path, QStringLiteral("X.gep")));
    // Cancelling must not cost the user the new run: the temporary file stays where it was.
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(NewDocumentSaveAs, ANameTypedWithoutTheExtensionGetsIt)
{
    // Only ".gep" counts as the extension, in any case, so the dot in "two.parts" does not stop it
    // from being added.
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"Plain", "Plain.gep"},
        {"Shouting.GEP", "Shouting.GEP"},
        {"two.parts", "two.parts.gep"},
    };
    for (const auto& c : cases) {
        // Made anew for each case, because the save before it moved the file away.
        QString path = MakeRunFile(QStringLiteral("new.tmp"), "NEW");
        m_dialogs->Saves.push_back(m_dir.filePath(QLatin1String(c.typed)));
        ASSERT_TRUE(Form()->NewDocumentSaveAs(path, QStringLiteral("X.gep"))) << c.typed;
        EXPECT_EQ(path, m_dir.filePath(QLatin1String(c.saved)));
        EXPECT_TRUE(QFileInfo::exists(path)) << c.saved;
    }
}

TEST_F(NewDocumentSaveAs, ACompletedNameThatExistsIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString existing = MakeRunFile(QStringLiteral("Taken.gep"), "OLD CONTENT");
    QString path = MakeRunFile(QStringLiteral("new.tmp"), "NEW CONTENT");
    // The dialog returns "Taken", which names no file; the clash with Taken.gep arises only once
    // the extension is added. The form itself therefore has to ask, once for each of the two
    // choices.
    m_dialogs->Saves = {m_dir.filePath(QStringLiteral("Taken")), m_dir.filePath(QStringLiteral("Taken"))};
    m_answers = {7, 6}; // No: the dialog comes back; Yes: replaced
    m_messages.clear();
    ASSERT_TRUE(Form()->NewDocumentSaveAs(path, QStringLiteral("X.gep")));
    EXPECT_EQ(m_dialogs->SaveAsked, 2);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_TRUE(m_messages[0].Text.startsWith(existing + QStringLiteral(" already exists.")));
    EXPECT_EQ(path, existing);
    EXPECT_EQ(Read(existing), QByteArray("NEW CONTENT"));
}

TEST_F(NewDocumentSaveAs, SaveAsOfAnOpenRunAddsTheExtension)
{
    shell::BaseChild* window = OpenRun(QStringLiteral("Open.gep"));
    ASSERT_NE(window, nullptr);
    m_dialogs->Saves.push_back(m_dir.filePath(QStringLiteral("Renamed")));
    Execute(cmd::kSaveAs);
    // Documents are found by their window's handle written as a decimal string; the window stays
    // the same while the document's path changes.
    const auto document = Form()->Documents().Item(QString::number(window->hWnd()));
    EXPECT_EQ(document->Path(), m_dir.filePath(QStringLiteral("Renamed.gep")));
}
