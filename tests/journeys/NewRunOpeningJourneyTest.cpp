// The run the new-run wizard made opens as any run the user opens: once the
// wizard is gone and the window is no longer locked for it, behind the
// opening's wait form. On a generated text file of 100,000 records: the
// opening's Cancel, clicked as its form shows, leaves no run window and the
// saved run file as the wizard wrote it, the window answering; the file then
// opens to its end.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "platform/wizard/frmNewRun.h"
#include "shell/MainForm.h"
#include "support/CancelButtons.h"
#include "support/GeneratedRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QWizard>

#include <vector>

namespace journeys {
namespace {

constexpr int kRecords = 100000;

double Response(const std::vector<double>& x) { return x[0] - x[1] * x[2]; }

class NewRunOpeningJourney : public JourneyFixture {};

// What the window's turns saw once the opening's wait form showed.
struct OpeningSeen {
    bool FormShown = false;
    bool Clicked = false;
    bool Locked = false;
    bool WizardShown = false;
    bool FileWritten = false;
    QByteArray File; // the saved run file's checksum as the form showed
    long TurnsAfterClick = 0;
};

TEST_F(NewRunOpeningJourney, TheNewRunOpensUnlockedAndItsCancelledOpeningLeavesTheSavedFileThenItOpens)
{
    const QString csv = Folder() + QStringLiteral("/new-run-opening.csv");
    ASSERT_TRUE(testsupport::WriteGeneratedText({.Records = kRecords, .Seed = 11, .Response = Response}, csv,
                                                QStringLiteral("a,b,c,d,e,y")));
    const QString saved = Folder() + QStringLiteral("/new-run-opening.gep");
    QFile::remove(saved);
    Shell().m_dialogs->Saves.push_back(saved);
    const std::size_t before = Shell().RunWindows().size();

    // The wizard driven through its pages to Finish.
    bool driven = false;
    QTimer find;
    find.setInterval(5);
    QObject::connect(&find, &QTimer::timeout, [&] {
        wizard::frmNewRun* form = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<wizard::frmNewRun*>(top); shown && shown->isVisible())
                form = shown;
        if (!form || driven)
            return;
        driven = true;
        find.stop();
        form->FileEdit()->setText(csv);
        form->next();
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::ProblemPage) << form->Message().toStdString();
        form->next();
        form->next();
        EXPECT_EQ(form->currentId(), wizard::frmNewRun::NamePage) << form->Message().toStdString();
        form->NameEdit()->setText(QStringLiteral("new-run-opening"));
        form->button(QWizard::FinishButton)->click();
        if (form->isVisible()) {
            ADD_FAILURE() << "Finish did not make the run: " << form->Message().toStdString();
            form->reject();
        }
    });

    // The opening's wait form: what stood as it showed, then its Cancel.
    OpeningSeen seen;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (seen.Clicked) {
            ++seen.TurnsAfterClick;
            return;
        }
        QAbstractButton* cancel = driven ? testsupport::WaitFormCancel() : nullptr;
        if (!cancel)
            return;
        seen.FormShown = true;
        seen.Locked = Shell().Form()->IsLocked();
        for (QWidget* top : QApplication::topLevelWidgets())
            seen.WizardShown = seen.WizardShown || (qobject_cast<wizard::frmNewRun*>(top) && top->isVisible());
        seen.FileWritten = QFileInfo::exists(saved);
        seen.File = seen.FileWritten ? Checksum(saved) : QByteArray();
        cancel->click();
        seen.Clicked = true;
    });

    find.start();
    turns.start();
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().ClickMenu(cmd::kNewRun));
    find.stop();
    ASSERT_TRUE(driven) << "no wizard showed";
    // The window answers after the Cancel.
    EXPECT_TRUE(Shell().WaitFor([&] { return seen.TurnsAfterClick >= 3; }, 10000));
    turns.stop();

    ASSERT_TRUE(seen.FormShown) << "the new run opened without the opening's wait form";
    EXPECT_FALSE(seen.Locked) << "the window was still locked for the wizard while the new run opened";
    EXPECT_FALSE(seen.WizardShown) << "the wizard still showed while the new run opened";
    ASSERT_TRUE(seen.FileWritten) << "the run was not saved before it was opened";
    EXPECT_EQ(Shell().RunWindows().size(), before) << "a cancelled opening left a run window";
    EXPECT_FALSE(Shell().Form()->IsLocked());
    EXPECT_EQ(Checksum(saved), seen.File) << "the cancelled opening changed the saved run file";
    for (const auto& prompt : Shell().m_prompts)
        ADD_FAILURE() << "the cancelled opening said: " << prompt.Text.toStdString();

    // Opened to its end: the run of the records the wizard read, its file as written.
    shell::BaseChild* window = OpenFile(saved);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    const auto run = RunOf(window);
    ASSERT_NE(run, nullptr);
    const long validation = run->HasTestingSet() ? run->GetDataset(IRun::kValidation)->Rows() : 0;
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows() + validation, kRecords);
    EXPECT_EQ(Checksum(saved), seen.File) << "opening changed the saved run file";
}

} // namespace
} // namespace journeys
