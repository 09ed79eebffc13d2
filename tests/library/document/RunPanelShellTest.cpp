#include "DocumentShellFixture.h"
#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IPanel.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunTreeStore.h"
#include "library/document/Base.h"
#include "library/document/tree/frmTree.h"
#include "library/runner/ctlRun.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "shell/BaseChild.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace documenttest {
namespace {

class RunPanelShellTest : public DocumentShellFixture {
protected:
    shell::BaseChild* Open(const QString& path)
    {
        const size_t before = RunWindows().size();
        OpenWithCommand(path);
        auto windows = RunWindows();
        return windows.size() > before ? windows.back() : nullptr;
    }
    runner::ctlRun* RunPanel(shell::BaseChild* window)
    {
        document::Base* base = BaseOf(window);
        Send(hubevent::kChangeRunView, QStringLiteral("Change_Run_View"), QStringLiteral("View_Name"),
             QStringLiteral("Run"), ObjectToVariant<IRun>(base->Run()));
        return qobject_cast<runner::ctlRun*>(base->PanelWidget(document::Base::RunPanel));
    }
    static void Evolve(runner::ctlRun& panel, const char* generations)
    {
        auto* list = qobject_cast<QComboBox*>(panel.Control(QStringLiteral("cmbStopCondition")));
        const int index = list->findData(QVariant::fromValue(static_cast<qlonglong>(stop::kGenerationNumber)));
        list->setCurrentIndex(index);
        emit list->activated(index);
        auto* box = qobject_cast<QLineEdit*>(panel.Control(QStringLiteral("txtStopValue")));
        box->setText(QLatin1String(generations));
        emit box->editingFinished();
    }
};

TEST_F(RunPanelShellTest, ModelsEvolvedFromTheRunPanelAreInTheHistoryAfterSaveAndReopen)
{
    Start();
    const QString path = Sample(QStringLiteral("Diabetes.gep"));
    shell::BaseChild* window = Open(path);
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr) << "the run document hosts the run panel";
    const long before = run->Models()->Count();
    const int locks = m_spy.Count(hubevent::kLockAll);
    const int unlocks = m_spy.Count(hubevent::kUnlock);

    Evolve(*panel, "20");
    qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart")))->click();
    EXPECT_TRUE(run->IsBusy());
    panel->Presenter().WaitForSeries();
    QApplication::processEvents();
    EXPECT_FALSE(run->IsBusy());
    EXPECT_EQ(m_spy.Count(hubevent::kLockAll) - locks, m_spy.Count(hubevent::kUnlock) - unlocks)
        << "every lock of the run has its unlock";
    EXPECT_GT(m_spy.Count(hubevent::kLockAll), locks);
    const long evolved = run->Models()->Count();
    ASSERT_GT(evolved, before);
    const double best = run->Models()->CurrentModel()->TrainingFitness();
    EXPECT_TRUE(run->Changed());

    // The menu's Continue goes on from the best model.
    Send(cmd::kContinue, QStringLiteral("MainBar_Continue"), QStringLiteral("HWND"), run->HashCode());
    panel->Presenter().WaitForSeries();
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    EXPECT_GE(run->Models()->CurrentModel()->TrainingFitness(), best);
    const long count = run->Models()->Count();
    const double last = run->Models()->CurrentModel()->TrainingFitness();

    m_answers = {6};
    Send(cmd::kClose, QStringLiteral("MainBar_CloseChild"), QStringLiteral("HWND"), run->HashCode());
    EXPECT_TRUE(Prompted(QStringLiteral("Do you want to save the changes to ")));
    const QString hash = run->HashCode();
    run.reset();
    QApplication::processEvents();
    ASSERT_FALSE(Pane()->OpenRuns()->Contains(hash)) << "the run was closed";

    // The saved file holds the new models.
    std::shared_ptr<IRun> reopened = core::RunFiles::OpenRunFile(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Models()->Count(), count);
    ASSERT_TRUE(reopened->Models()->HasCurrentModel());
    EXPECT_DOUBLE_EQ(reopened->Models()->CurrentModel()->TrainingFitness(), last);
}

} // namespace
} // namespace documenttest
