// A run window makes its panels when they are first used: a run opens with
// its report and its Run panel alone. Commands that work through a panel not yet shown,
// and what changed in the run before a panel was first shown, still reach
// it.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/data/frmDeleteRecord.h"
#include "library/document/Base.h"
#include "library/history/ctlHistory.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace journeys {
namespace {

using document::Base;

class PanelsOnFirstUseJourney : public JourneyFixture {
protected:
    // Opens a copy of the Diabetes sample and waits until its window has
    // made what it makes after opening.
    void OpenDiabetes(const QString& copyName)
    {
        m_window = OpenSample(QStringLiteral("Diabetes.gep"), copyName);
        ASSERT_NE(m_window, nullptr);
        m_base = Shell().BaseOf(m_window);
        ASSERT_NE(m_base, nullptr);
        m_run = RunOf(m_window);
        ASSERT_TRUE(WaitForComplete(m_window));
    }

    // A short run keeps one model for its first population and one more each
    // time its best improves, which ten generations may never do: runs again
    // (each run adds to the history) until it holds `count` models. True
    // when it does.
    bool EvolveModels(shell::BaseChild* window, long count)
    {
        const auto run = RunOf(window);
        for (int attempt = 0; attempt < 8 && run->Models()->Count() < count; ++attempt)
            if (!Evolve(window, QStringLiteral("10")))
                return false;
        return run->Models()->Count() >= count;
    }

    shell::BaseChild* m_window = nullptr;
    Base* m_base = nullptr;
    std::shared_ptr<IRun> m_run;
};

std::vector<int> MadePanels(const Base& base)
{
    std::vector<int> made;
    for (int i = 0; i < Base::PanelCount; ++i)
        if (base.PanelMade(i))
            made.push_back(i);
    return made;
}

// Clicks a menu command and notes the question asked (empty when none was),
// answering Yes so that a question shows as a failed expectation, not a
// hang. False when the command could not be clicked.
bool ClickMenuNotingQuestion(shellharness::ShellHarness& shell, long command, QString& question)
{
    question.clear();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            }
    });
    answer.start(20);
    const bool clicked = shell.ClickMenu(command);
    answer.stop();
    return clicked;
}

TEST_F(PanelsOnFirstUseJourney, CommandsAndChangesReachPanelsNotYetShown)
{
    ASSERT_NO_FATAL_FAILURE(OpenDiabetes(QString()));
    shell::BaseChild* window = m_window;
    Base* base = m_base;
    const auto run = m_run;
    EXPECT_EQ(MadePanels(*base), (std::vector<int>{Base::Report, Base::RunPanel}))
        << "a run opens with its report and its Run panel alone";

    // A run's end changes the history, the results and the data's model
    // columns while those panels are not made yet. Two models, so that one
    // is left after Delete Active Model below.
    ASSERT_TRUE(EvolveModels(window, 2));
    EXPECT_FALSE(base->PanelMade(Base::History));

    // Data > Delete Records with the Data panel never shown.
    const long records = run->GetDataset(IRun::kTraining)->Rows();
    bool asked = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<datapanel::frmDeleteRecord*>(top); dialog && dialog->isVisible()) {
                asked = true;
                QTest::keyClicks(dialog->txtMin, QStringLiteral("1 2 3"));
                dialog->OKButton->click();
                return;
            }
    });
    ASSERT_TRUE(Shell().ClickMenu(cmd::kDeleteRecords));
    EXPECT_TRUE(asked);
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), records - 3);
    EXPECT_FALSE(base->PanelMade(Base::Data));
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeleteRecords)) << "the menus are on again";

    // A History command from the menu, the History panel never shown: the
    // panel is made with the run's models and carries it out.
    const long models = run->Models()->Count();
    // It acts at once, without a question.
    QString question;
    ASSERT_TRUE(ClickMenuNotingQuestion(Shell(), cmd::kDeleteActiveModel, question));
    EXPECT_TRUE(question.isEmpty()) << "the panel asked before it deleted: " << question.toStdString();
    EXPECT_TRUE(base->PanelMade(Base::History));
    ASSERT_EQ(run->Models()->Count(), models - 1);

    // Shown now, each panel reads the run as it is.
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    auto* history = qobject_cast<history::ctlHistory*>(VisiblePanel(window));
    ASSERT_NE(history, nullptr);
    ASSERT_NE(history->List(), nullptr);
    EXPECT_EQ(history->List()->topLevelItemCount(), run->Models()->Count());
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    EXPECT_TRUE(base->PanelMade(Base::Data));
    EXPECT_EQ(VisiblePanel(window), base->PanelWidget(Base::Data));
    EXPECT_FALSE(base->PanelMade(Base::Scoring)) << "a panel never used is never made";
}

// The History menu deletes the run's last model with the panel never shown:
// the window goes back to its Run panel, History asks for a model instead of
// showing an empty list, and the next run's models show there.
TEST_F(PanelsOnFirstUseJourney, LastModelDeletedLeavesHistoryUntilARunMakesOne)
{
    ASSERT_NO_FATAL_FAILURE(OpenDiabetes(QStringLiteral("LastModel.gep")));
    shell::BaseChild* window = m_window;
    Base* base = m_base;
    const auto run = m_run;
    ASSERT_TRUE(EvolveModels(window, 1));
    QString question;
    if (run->Models()->Count() > 1) {
        ASSERT_TRUE(ClickMenuNotingQuestion(Shell(), cmd::kKeepActiveModelOnly, question));
        EXPECT_TRUE(question.isEmpty()) << question.toStdString();
        ASSERT_EQ(run->Models()->Count(), 1) << "Keep Active Model Only";
    }
    ASSERT_TRUE(ClickMenuNotingQuestion(Shell(), cmd::kDeleteActiveModel, question));
    EXPECT_TRUE(question.isEmpty()) << "the panel asked before it deleted: " << question.toStdString();
    ASSERT_EQ(run->Models()->Count(), 0);
    EXPECT_EQ(VisiblePanel(window), base->PanelWidget(Base::RunPanel)) << "the window went back to its Run panel";

    Shell().m_prompts.clear();
    EXPECT_FALSE(ShowView(window, QStringLiteral("History")));
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("Evolve a model before selecting this panel.")));
    EXPECT_EQ(VisiblePanel(window), base->PanelWidget(Base::RunPanel));

    ASSERT_TRUE(EvolveModels(window, 1));
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    auto* history = qobject_cast<history::ctlHistory*>(VisiblePanel(window));
    ASSERT_NE(history, nullptr);
    ASSERT_NE(history->List(), nullptr);
    EXPECT_EQ(history->List()->topLevelItemCount(), run->Models()->Count());
}

} // namespace
} // namespace journeys
