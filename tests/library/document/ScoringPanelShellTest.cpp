// The Scoring panel reached as a user reaches it: a sample run opened from
// the File menu, a model evolved in the Run panel, the Scoring view chosen,
// and a text file of new records scored end to end.
#include "DocumentShellFixture.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/datasel/DataSelector.h"
#include "library/document/Base.h"
#include "library/runner/ctlRun.h"
#include "library/scoring/ctlScoring.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace documenttest {
namespace {

// The cases here drive real widgets by signals and clicks, so the order of steps matters: a model
// must have been evolved before the Scoring panel has anything to score with.
class ScoringPanelShellTest : public DocumentShellFixture {};

TEST_F(ScoringPanelShellTest, ScoresANewFileWithTheEvolvedModel)
{
    Start();
    OpenWithCommand(Sample(QStringLiteral("Diabetes.gep")));
    ASSERT_FALSE(RunWindows().empty()) << (m_prompts.empty() ? std::string() : m_prompts.front().Text.toStdString());
    // The window just opened is taken as the last in the list; base and run are both derived from
    // it, so the panels and the model checked below belong to the same document.
    shell::BaseChild* window = RunWindows().back();
    document::Base* base = BaseOf(window);
    std::shared_ptr<IRun> run = RunOf(window);
    auto* panel = qobject_cast<scoring::ctlScoring*>(base->PanelWidget(document::Base::Scoring));
    ASSERT_NE(panel, nullptr) << "the Scoring panel is not the library's own";

    // Evolve a model in the Run panel.
    Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
         QStringLiteral("Run"), ObjectToVariant<IRun>(run));
    auto* runPanel = qobject_cast<runner::ctlRun*>(base->PanelWidget(document::Base::RunPanel));
    ASSERT_NE(runPanel, nullptr);
    auto* stop = qobject_cast<QComboBox*>(runPanel->Control(QStringLiteral("cmbStopCondition")));
    // The entry is looked up by its stored value, not by its label, and the value is wrapped as a
    // qlonglong to be compared with the item data.
    const int index = stop->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
    stop->setCurrentIndex(index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is raised by hand.
    emit stop->activated(index);
    auto* value = qobject_cast<QLineEdit*>(runPanel->Control(QStringLiteral("txtStopValue")));
    value->setText(QStringLiteral("10"));
    // setText does not emit editingFinished either; without this line a handler on that signal
    // would never see the 10.
    emit value->editingFinished();
    qobject_cast<QPushButton*>(runPanel->Control(QStringLiteral("cmdStart")))->click();
    // Waits for the series to end, then lets the event loop deliver what is still queued before
    // the model is checked.
    runPanel->Presenter().WaitForSeries();
    QApplication::processEvents();
    ASSERT_TRUE(run->Models()->HasCurrentModel());

    // The Scoring view, the Text Files tab.
    Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
         QStringLiteral("Scoring:1"), ObjectToVariant<IRun>(run));
    QApplication::processEvents();
    // The view name "Scoring:1" must bring up the same widget that was fetched at the start, since
    // all later steps act on that pointer.
    ASSERT_EQ(base->GetActivePanel(), panel);
    const auto data = run->GetDataset(IRun::kTraining);
    const QString input = m_dir.filePath(QStringLiteral("new.csv"));
    {
        // The inner scope closes the file, and so flushes it, before the selector opens it.
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes 30 records without a header line, one cell per terminal, copied from the first
        // training rows; GetItem takes the column first and the row second.
        for (int r = 0; r < 30; ++r) {
            QStringList cells;
            for (int c = 0; c < data->TerminalCount(); ++c)
                cells.append(QString::number(data->GetItem(c, r)));
            // One cell of record 3 is not a number, which makes that record alone invalid; the
            // data needs at least two terminals for index 1 to exist.
            if (r == 3)
                cells[1] = QStringLiteral("n/a");
            f.write((cells.join(u',') + QStringLiteral("\n")).toUtf8());
        }
    }
    ASSERT_TRUE(panel->Selector()->ChooseFile(input));
    const QString output = m_dir.filePath(QStringLiteral("scores.txt"));
    // The hook answers the question for the output path, so it must be in place before
    // cmdFileOutput is clicked.
    panel->AskOutputPathHook = [&] { return output; };
    qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdFileOutput")))->click();
    // Counted just before the start, so that locks sent earlier, for example while evolving, do
    // not enter the difference of 1 expected below.
    const int locks = m_spy.Count(hubevent::kLockAll);
    qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart")))->click();
    QElapsedTimer timer;
    timer.start();
    // Scoring needs the event loop to turn while it runs. The 60 second limit keeps a stuck run
    // from hanging the test; the check of Completed then reports it.
    while (panel->Presenter().Running() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(m_spy.Count(hubevent::kLockAll) - locks, 1) << "the shell is locked while scoring";
    EXPECT_TRUE(panel->Presenter().LastOutcome().Completed) << panel->Presenter().LastOutcome().Error.toStdString();
    QFile scores(output);
    ASSERT_TRUE(scores.open(QIODevice::ReadOnly));
    // Lines end in CR LF, and the empty part after the last one is skipped. An invalid record
    // still gets its line, so 30 records give 30 lines and lines[3] belongs to record 3.
    const QStringList lines = QString::fromUtf8(scores.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 30);
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" #ERROR: INVALID SAMPLE"))) << lines[3].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("#ERROR"))) << lines[0].toStdString();
    EXPECT_FALSE(base->IsBusy());
}

} // namespace
} // namespace documenttest
