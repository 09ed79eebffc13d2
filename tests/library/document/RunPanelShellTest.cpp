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
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "interfaces/ProblemCategory.h"
#include "library/runner/RunChartLists.h"
#include "library/runner/ctlRun.h"
#include "library/runner/frmChangeSeed.h"
#include "library/charts/ChartWrapper.h"
#include "platform/charts/ChartModel.h"
#include "platform/core/runfile/RunParameterKeys.h"
#include <QPlainTextEdit>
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

    // The view menu's chart commands reach the run panel, and the shell's
    // checked-state query reads its answer back.
    Send(runner::chartcode::kScatterPlot, QStringLiteral("MainBar_Chart"), QStringLiteral("HWND"), run->HashCode());
    ASSERT_NE(panel->ShownRightChart(), nullptr);
    EXPECT_EQ(panel->ShownRightChart()->objectName(), QStringLiteral("ScatterPlot"));
    auto answers = std::make_shared<QVariantList>();
    auto query = Send(hubevent::kQueryCheckboxGroupStatus, QStringLiteral("Query"), QString(),
                      QVariant::fromValue(static_cast<qlonglong>(runner::chartcode::kCurveFitting)),
                      ObjectToVariant<QVariantList>(answers));
    ASSERT_EQ(answers->size(), 1);
    EXPECT_EQ(answers->value(0).toLongLong(), runner::chartcode::kScatterPlot);
    EXPECT_TRUE(query->Handled());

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

TEST_F(RunPanelShellTest, ChangeSeedEditsTheCurrentModelOnACopyAndTakesItBackOnOK)
{
    Start();
    shell::BaseChild* window = Open(Sample(QStringLiteral("Diabetes.gep")));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    Evolve(*panel, "10");
    qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart")))->click();
    panel->Presenter().WaitForSeries();
    QApplication::processEvents();
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    const long genes = run->Models()->CurrentModel()->Genes();
    const double fitness = run->Models()->CurrentModel()->TrainingFitness();
    const QString seed = run->Models()->CurrentModel()->ChromosomeText();
    const QString clone = run->Path() + QStringLiteral(".clone");

    // Cancel: the run keeps its model.
    bool shown = false;
    auto& show = document::frmTree::ShowSeedEditor();
    const auto original = show;
    show = [&](QDialog& dialog) {
        auto& editor = dynamic_cast<runner::SeedEditorDialog&>(dialog);
        shown = true;
        EXPECT_TRUE(QFile::exists(clone)) << "the editor works on a copy";
        EXPECT_EQ(editor.txtModel->toPlainText(), seed);
        editor.cmdAddGene->click();
        editor.CancelButton->click();
    };
    Send(cmd::kChangeSeedModel, QStringLiteral("ChangeSeed"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(run->Models()->CurrentModel()->Genes(), genes);
    EXPECT_EQ(run->Models()->CurrentModel()->ChromosomeText(), seed);
    EXPECT_FALSE(QFile::exists(clone));

    // OK after a neutral gene: the edited model takes the current model's
    // place with its statistics, and the run its gene count.
    show = [&](QDialog& dialog) {
        auto& editor = dynamic_cast<runner::SeedEditorDialog&>(dialog);
        editor.cmdAddGene->click();
        editor.OKButton->click();
        EXPECT_TRUE(editor.OKPressed);
    };
    Send(cmd::kChangeSeedModelWithConstants, QStringLiteral("ChangeSeed"));
    show = original;
    EXPECT_EQ(run->Models()->CurrentModel()->Genes(), genes + 1);
    EXPECT_DOUBLE_EQ(run->Models()->CurrentModel()->TrainingFitness(), fitness);
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kGenes), run.get(), 0).toLongLong(),
              genes + 1);
    EXPECT_TRUE(run->Changed());
    EXPECT_FALSE(QFile::exists(clone));
    // The run panel shows the model with its new gene.
    EXPECT_EQ(panel->LeftChart(runner::chartcode::kSubProgramSizes)->content().Series(0).PointCount(), genes + 1);
}


// File > Convert > To Logistic Regression on a run with models: the file
// saved under the new name keeps every model's statistics (the figures of a
// classification fitness function, marked stale for the new category), and
// the models get their logistic fit.
TEST_F(RunPanelShellTest, ConvertingARunWithModelsToLogisticRegressionKeepsTheirStatisticsInTheSavedFile)
{
    Start();
    shell::BaseChild* window = Open(Sample(QStringLiteral("BreastCancer.gep")));
    ASSERT_NE(window, nullptr);
    std::shared_ptr<IRun> run = RunOf(window);
    runner::ctlRun* panel = RunPanel(window);
    ASSERT_NE(panel, nullptr);
    Evolve(*panel, "10");
    qobject_cast<QPushButton*>(panel->Control(QStringLiteral("cmdStart")))->click();
    panel->Presenter().WaitForSeries();
    QApplication::processEvents();
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    struct Figures {
        long Index;
        double TrainingFitness, TrainingAccuracy, TestingFitness, TestingAccuracy;
    };
    std::vector<Figures> before;
    for (const auto& m : run->Models()->Items())
        before.push_back({m->Index(), m->TrainingFitness(), m->TrainingAccuracy(), m->TestingFitness(),
                          m->TestingAccuracy()});
    const long current = run->Models()->CurrentModel()->Index();
    ASSERT_GT(run->Models()->CurrentModel()->TrainingFitness(), 0);

    const QString target = m_dir.filePath(QStringLiteral("AsLogistic.gep"));
    m_answers = {7}; // no save of the evolved run under its old name first
    Send(cmd::kConvertToLogisticRegression, QStringLiteral("MainBar_Convert"), QStringLiteral("NEWPATH"), target);

    std::shared_ptr<IRun> saved = core::RunFiles::OpenRunFile(target);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->ProblemCategory(), categories::kLogisticRegression);
    ASSERT_EQ(saved->Models()->Count(), static_cast<long>(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto m = saved->Models()->Item(static_cast<long>(i) + 1);
        SCOPED_TRACE(before[i].Index);
        EXPECT_EQ(m->Index(), before[i].Index);
        EXPECT_DOUBLE_EQ(m->TrainingFitness(), before[i].TrainingFitness);
        EXPECT_DOUBLE_EQ(m->TrainingAccuracy(), before[i].TrainingAccuracy);
        EXPECT_DOUBLE_EQ(m->TestingFitness(), before[i].TestingFitness);
        EXPECT_DOUBLE_EQ(m->TestingAccuracy(), before[i].TestingAccuracy);
        EXPECT_NE(m->RoundingThreshold(), IModel::kThresholdRecalculate) << "the logistic fit was computed";
        EXPECT_TRUE(foundation::StaleStats::IsStale(saved.get(), *m, foundation::StaleStats::kTraining));
    }
    ASSERT_TRUE(saved->Models()->HasCurrentModel());
    EXPECT_EQ(saved->Models()->CurrentModel()->Index(), current) << "the best model stays current";
}

} // namespace
} // namespace documenttest
