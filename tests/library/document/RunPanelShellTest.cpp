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
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "interfaces/ProblemCategory.h"
#include "library/runner/ModelTestingHelper.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IFeedback.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IRunPersist.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "library/runner/RunChartLists.h"
#include "library/runner/ctlRun.h"
#include "library/runner/frmChangeSeed.h"
#include "library/charts/ChartWrapper.h"
#include "platform/charts/ChartModel.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include <QPlainTextEdit>
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "shell/BaseChild.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/core/runfile/keys/Data.h"
#include "interfaces/RunParameterType.h"
#include "support/CancelWhileHeld.h"
#include "support/FileDigest.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <optional>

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
    // Scores the run by a custom fitness function with the given body.
    static void UseCustomFitness(IRun& run, const QString& code, long timeoutMs)
    {
        using foundation::RunHelper;
        namespace keys = runfile::keys;
        RunHelper::SetParam(QLatin1String(keys::kErrorType), qlonglong(runfile::fitness::kCustom), &run);
        RunHelper::SetParam(QLatin1String(keys::kCustomFitnessFunction), code, &run);
        RunHelper::SetParam(QLatin1String(keys::kCFFTimeout), qlonglong(timeoutMs), &run);
        RunHelper::SetParam(QLatin1String(keys::kCFFTrainMaxFitness), 1000.0, &run);
        RunHelper::SetParam(QLatin1String(keys::kCFFTestMaxFitness), 1000.0, &run);
        ASSERT_EQ(RunHelper::GetParam(QLatin1String(keys::kErrorType), &run, 0).toLongLong(),
                  runfile::fitness::kCustom);
        ASSERT_EQ(RunHelper::GetParam(QLatin1String(keys::kCustomFitnessFunction), &run, QString()).toString(), code);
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
    // Evolve, then START, and waits for the run's end.
    static void EvolveToTheEnd(runner::ctlRun& panel, const char* generations)
    {
        Evolve(panel, generations);
        qobject_cast<QPushButton*>(panel.Control(QStringLiteral("cmdStart")))->click();
        panel.Presenter().WaitForSeries();
        QApplication::processEvents();
    }

    // A copy of a sample opened in the started shell, its Run panel shown.
    struct Opened {
        shell::BaseChild* Window = nullptr;
        std::shared_ptr<IRun> Run;
        runner::ctlRun* Panel = nullptr;
    };
    Opened OpenSample(const QString& name)
    {
        Start();
        Opened opened;
        opened.Window = Open(Sample(name));
        if (!opened.Window)
            return opened;
        opened.Run = RunOf(opened.Window);
        opened.Panel = RunPanel(opened.Window);
        return opened;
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
    const auto [window, run, panel] = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    EvolveToTheEnd(*panel, "10");
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    const long genes = run->Models()->CurrentModel()->Genes();
    const double fitness = run->Models()->CurrentModel()->TrainingFitness();
    const QString seed = run->Models()->CurrentModel()->ChromosomeText();
    const QString clone = run->Path() + QStringLiteral(".clone");
    QString copyFile;

    // Cancel: the run keeps its model.
    bool shown = false;
    auto& show = document::frmTree::ShowSeedEditor();
    const auto original = show;
    show = [&](QDialog& dialog) {
        auto& editor = dynamic_cast<runner::SeedEditorDialog&>(dialog);
        shown = true;
        copyFile = editor.Presenter()->Run()->Path();
        EXPECT_NE(copyFile, run->Path()) << "the editor works on the run itself";
        EXPECT_TRUE(QFile::exists(copyFile)) << "the editor works on no file of its own";
        EXPECT_FALSE(QFile::exists(clone)) << "the run was copied beside itself";
        EXPECT_EQ(editor.txtModel->toPlainText(), seed);
        editor.cmdAddGene->click();
        editor.CancelButton->click();
    };
    Send(cmd::kChangeSeedModel, QStringLiteral("ChangeSeed"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(run->Models()->CurrentModel()->Genes(), genes);
    EXPECT_EQ(run->Models()->CurrentModel()->ChromosomeText(), seed);
    EXPECT_FALSE(QFile::exists(clone));
    EXPECT_FALSE(copyFile.isEmpty() || QFile::exists(copyFile)) << "the copy's file was left";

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

using testsupport::FileDigest;

// The run's models as the user sees them: the objects, their genes and
// seeds, and which one is current.
struct ModelsFace {
    std::vector<std::shared_ptr<IModel>> Objects;
    std::vector<QString> Seeds;
    long Current = 0;
    long Genes = 0;
    bool operator==(const ModelsFace&) const = default;
};
ModelsFace FaceOf(IRun& run)
{
    ModelsFace face;
    face.Objects = run.Models()->Items();
    for (const auto& model : face.Objects)
        face.Seeds.push_back(model->ChromosomeText());
    face.Current = run.Models()->CurrentIndex();
    face.Genes = foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kGenes), &run, 0).toLongLong();
    return face;
}

// Change Seed stopped from its wait form at each step before the editor
// shows: the editor never shows, and the run, its models and its working
// file are as they were, with no copy left beside it. A run with a change
// its file does not hold yet is stopped while it is saved first.
TEST_F(RunPanelShellTest, ChangeSeedStoppedBeforeTheEditorShowsLeavesTheRunAndItsFileAsTheyWere)
{
    const auto [window, run, panel] = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    EvolveToTheEnd(*panel, "10");
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    const QString clone = run->Path() + QStringLiteral(".clone");
    auto& show = document::frmTree::ShowSeedEditor();
    const auto original = show;
    bool shown = false;
    show = [&](QDialog&) { shown = true; };
    struct Point {
        const char* Name;
        double From;  // the first share of the wait form's bar held at
        bool Unsaved; // the run has a setting its file does not hold
    };
    const Point points[] = {
        {"while the run is saved first", 0.0, true},
        {"while its file is copied", 0.05, false},
        {"while the copy is opened", 0.5, false},
    };
    double setting = 3.0;
    for (const Point& point : points) {
        SCOPED_TRACE(point.Name);
        setting += 1.0;
        if (point.Unsaved)
            foundation::RunHelper::StoreParam(QLatin1String(runfile::keys::kNormalizationNewMaxValue), setting,
                                              kParamDouble, run.get());
        else
            ASSERT_TRUE(dynamic_cast<IRunPersist*>(run.get())->Save(run->Path(), 6));
        const QByteArray fileBefore = FileDigest(run->Path());
        const ModelsFace before = FaceOf(*run);
        shown = false;
        m_prompts.clear();
        testsupport::CancelWhileItRuns("the step", foundation::WaitHelpers::ProgressProbe(),
                                       testsupport::WaitFormCancel, point.From,
                                       [&] { Send(cmd::kChangeSeedModel, QStringLiteral("ChangeSeed")); });
        EXPECT_FALSE(shown) << "the editor showed after a Stop";
        EXPECT_EQ(FileDigest(run->Path()), fileBefore) << "the stopped command changed the working file";
        EXPECT_TRUE(FaceOf(*run) == before) << "the stopped command changed the models";
        EXPECT_FALSE(QFile::exists(clone)) << "a copy was left";
        EXPECT_TRUE(m_prompts.empty()) << m_prompts.front().Text.toStdString();
        if (point.Unsaved) {
            EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kNormalizationNewMaxValue),
                                                      run.get(), 0.0)
                          .toDouble(),
                      setting);
        }
    }
    // Not stopped, the editor shows.
    Send(cmd::kChangeSeedModel, QStringLiteral("ChangeSeed"));
    show = original;
    EXPECT_TRUE(shown);
}

// The editor's OK saves the edited model behind a wait form; stopped, the
// run is as it was and the editor shows again as the user left it, whose
// OK then takes the model back.
TEST_F(RunPanelShellTest, ChangeSeedStoppedAfterOKShowsTheEditorAgainAndItsNextOKTakesTheModel)
{
    const auto [window, run, panel] = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    EvolveToTheEnd(*panel, "10");
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    ASSERT_TRUE(dynamic_cast<IRunPersist*>(run.get())->Save(run->Path(), 6));
    run->SetChanged(false);
    const long genes = run->Models()->CurrentModel()->Genes();
    const QByteArray fileBefore = FileDigest(run->Path());
    const ModelsFace before = FaceOf(*run);
    auto& show = document::frmTree::ShowSeedEditor();
    const auto original = show;
    std::optional<testsupport::CancelWhileHeld> cancel;
    // The shares told once the editor closed: the save's, not the test's
    // that OK runs first.
    std::function<void(double)> afterClose;
    const QDialog* shownEditor = nullptr;
    foundation::WaitHelpers::ProgressProbe() = [&](double share) {
        if (shownEditor && shownEditor->isHidden() && afterClose)
            afterClose(share);
    };
    int shows = 0;
    QString typed;
    show = [&](QDialog& dialog) {
        auto& editor = dynamic_cast<runner::SeedEditorDialog&>(dialog);
        ++shows;
        if (shows == 1) {
            editor.show();
            shownEditor = &editor;
            editor.cmdAddGene->click();
            typed = editor.txtModel->toPlainText();
            // The save after OK is held as it starts and stopped.
            cancel.emplace(afterClose, testsupport::WaitFormCancel);
            editor.OKButton->click();
            return;
        }
        if (shows == 2) {
            EXPECT_TRUE(cancel->Held()) << "the save after OK told no share off the window's thread";
            EXPECT_TRUE(cancel->Clicked) << "no wait form with a Stop showed after OK";
            EXPECT_GT(cancel->Turns, 1);
            cancel.reset();
            EXPECT_EQ(editor.txtModel->toPlainText(), typed) << "the editor lost what the user left in it";
            EXPECT_EQ(editor.lblGenes->text(), QString::number(genes + 1));
            EXPECT_FALSE(editor.OKPressed);
            EXPECT_EQ(FileDigest(run->Path()), fileBefore) << "the stopped save changed the working file";
            EXPECT_TRUE(FaceOf(*run) == before) << "the stopped save changed the models";
            EXPECT_FALSE(run->Changed());
            editor.show();
            editor.OKButton->click();
        }
    };
    Send(cmd::kChangeSeedModel, QStringLiteral("ChangeSeed"));
    show = original;
    foundation::WaitHelpers::ProgressProbe() = nullptr;
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(run->Models()->CurrentModel()->Genes(), genes + 1);
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kGenes), run.get(), 0).toLongLong(),
              genes + 1);
    EXPECT_TRUE(run->Changed());
    EXPECT_NE(FileDigest(run->Path()), fileBefore);
    EXPECT_FALSE(QFile::exists(run->Path() + QStringLiteral(".clone")));
}

// Add Neutral Gene saves the models behind a wait form: stopped, every model
// and the run's gene count are as they were, the working file too, and the
// user is told; a second one adds the gene to every model.
TEST_F(RunPanelShellTest, AddNeutralGeneStoppedLeavesTheModelsAndTheFileAsTheyWereThenAddsIt)
{
    const auto [window, run, panel] = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    // Two models at least, so that every model means more than one; a short
    // evolution need not add one.
    for (int i = 0; i < 3 && run->Models()->Count() < 2; ++i)
        EvolveToTheEnd(*panel, "10");
    ASSERT_GT(run->Models()->Count(), 1);
    ASSERT_TRUE(dynamic_cast<IRunPersist*>(run.get())->Save(run->Path(), 6));
    run->SetChanged(false);
    const QByteArray fileBefore = FileDigest(run->Path());
    const ModelsFace before = FaceOf(*run);
    std::vector<long> genes;
    for (const auto& model : before.Objects)
        genes.push_back(model->Genes());
    m_prompts.clear();
    testsupport::CancelWhileItRuns("the save", foundation::WaitHelpers::ProgressProbe(), testsupport::WaitFormCancel,
                                   0.0, [&] { Execute(cmd::kAddNeutralGene); });
    EXPECT_TRUE(Prompted(QStringLiteral("stopped"))) << "the Stop was not told";
    EXPECT_EQ(FileDigest(run->Path()), fileBefore) << "the stopped save changed the working file";
    EXPECT_TRUE(FaceOf(*run) == before) << "the stopped command changed the models";
    EXPECT_FALSE(run->Changed());

    Execute(cmd::kAddNeutralGene);
    EXPECT_TRUE(run->Changed());
    const auto models = run->Models()->Items();
    ASSERT_EQ(models.size(), genes.size());
    for (std::size_t i = 0; i < models.size(); ++i)
        EXPECT_EQ(models[i]->Genes(), genes[i] + 1) << i;
    EXPECT_EQ(FaceOf(*run).Genes, before.Genes + 1);
    EXPECT_NE(FileDigest(run->Path()), fileBefore);
}

// The hits of a model within 50 of the target, as the custom fitness below
// counts them.
const char* const kHitsWithin50 =
    "var hits = 0;\r\n"
    "for (var i = 0; i < aOutputTarget.length; i++)\r\n"
    "    if (Math.abs(aOutputModel[i] - aOutputTarget[i]) <= 50) hits++;\r\n"
    "return hits;\r\n";

class GoOn final : public IFeedback {
public:
    bool Continue(long, const QString&) override { return true; }
    void SetMaxValue(long) override {}
};

// A run scored by a custom fitness function evolves in the program: the best
// model's fitness is its hit count, worked out here from its outputs; testing
// the model gives the same fitness, and Continue goes on from it.
TEST_F(RunPanelShellTest, ACustomFitnessFunctionScoresTheEvolutionTheTestAndContinue)
{
    const auto [window, run, panel] = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    UseCustomFitness(*run, QString::fromLatin1(kHitsWithin50), 5000);
    EvolveToTheEnd(*panel, "5");
    EXPECT_FALSE(Prompted(QStringLiteral("It wasn't possible to start the run")));
    ASSERT_TRUE(run->Models()->HasCurrentModel());
    const double best = run->Models()->CurrentModel()->TrainingFitness();

    // The hits of the best model, from its outputs on the training records.
    ASSERT_TRUE(foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(run.get()), run->Path(),
                                                      foundation::InterfaceHelpers::SaveDocument));
    const auto training = run->GetDataset(IRun::kTraining);
    const long rows = training->Rows();
    GoOn feedback;
    ASSERT_TRUE(runner::ModelTestingHelper::TestModelRecords(IRun::kTraining, rows, run.get(), &feedback, nullptr,
                                                             true));
    const std::vector<double>& outputs = runner::ModelTestingHelper::ModelOutputs();
    ASSERT_EQ(long(outputs.size()), rows);
    long hits = 0;
    for (long r = 0; r < rows; ++r)
        if (std::abs(outputs[std::size_t(r)] - training->GetItem(training->TerminalCount(), int(r))) <= 50)
            ++hits;
    EXPECT_GT(hits, 0);
    EXPECT_EQ(best, double(hits));
    EXPECT_EQ(run->Models()->CurrentModel()->TrainingFitness(), double(hits)) << "the test scores it the same";

    // Continue starts from the best model, which has a fitness.
    const long count = run->Models()->Count();
    Send(cmd::kContinue, QStringLiteral("MainBar_Continue"), QStringLiteral("HWND"), run->HashCode());
    panel->Presenter().WaitForSeries();
    QApplication::processEvents();
    EXPECT_FALSE(Prompted(QStringLiteral("zero fitness")));
    EXPECT_GE(run->Models()->Count(), count);
    EXPECT_GE(run->Models()->CurrentModel()->TrainingFitness(), best);
}

// A custom fitness function that fails during the run (it passes the test,
// whose outputs are the targets) is reported with its own error; one that
// loops ends the run at its time-out, which the message names.
TEST_F(RunPanelShellTest, AFailingCustomFitnessFunctionIsReportedWithItsOwnError)
{
    const auto [window, run, panel] = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    struct Case {
        const char* Code;
        long TimeoutMs;
        const char* Said;
    };
    const Case cases[] = {
        {"if (aOutputModel[0] != aOutputTarget[0]) throw new Error('no model may differ');\r\nreturn 1;\r\n", 5000,
         "no model may differ"},
        {"if (aOutputModel[0] != aOutputTarget[0]) while (true) {}\r\nreturn 1;\r\n", 300,
         "did not finish within its time-out of 300 ms"},
    };
    for (const Case& c : cases) {
        m_prompts.clear();
        UseCustomFitness(*run, QString::fromLatin1(c.Code), c.TimeoutMs);
        EvolveToTheEnd(*panel, "5");
        EXPECT_TRUE(Prompted(QString::fromLatin1(c.Said))) << c.Said;
        EXPECT_TRUE(Prompted(QStringLiteral("custom fitness function"))) << c.Said;
        EXPECT_FALSE(Prompted(QStringLiteral("It wasn't possible to start the run"))) << c.Said;
        EXPECT_FALSE(run->IsBusy());
    }
}

// START on a run whose dynamic UDF does not compile: the run does not
// start, and the message names the function and the script's error, as it
// names a DDF that never returns; no model is made.
TEST_F(RunPanelShellTest, ADynamicUdfThatDoesNotCompileIsReportedBeforeTheRun)
{
    const auto [window, run, panel] = OpenSample(QStringLiteral("Diabetes.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    FunctionItem ddf;
    ddf.index = 1001;
    ddf.weight = 40;
    ddf.arity = 2;
    ddf.itemtype = 1;
    ddf.selected = true;
    ddf.editable = true;
    ddf.name = QStringLiteral("Dynamic UDF 1");
    ddf.symbol = QStringLiteral("DDF01");
    ddf.paramlst = QStringLiteral("(x0, x1)");
    ddf.definition = QStringLiteral("{ return (; }");
    run->FunctionSet()->AddFunction(ddf, 1);
    const long models = run->Models()->Count();
    m_prompts.clear();

    EvolveToTheEnd(*panel, "1000");
    EXPECT_TRUE(Prompted(QStringLiteral("The dynamic user function DDF01 does not compile")));
    EXPECT_FALSE(Prompted(QStringLiteral("It wasn't possible to start the run")));
    EXPECT_EQ(run->Models()->Count(), models) << "the run evolved on a function that cannot run";
    EXPECT_FALSE(run->IsBusy());
}

// File > Convert > To Logistic Regression on a run with models: the file
// saved under the new name keeps every model's statistics (the figures of a
// classification fitness function, marked stale for the new category), and
// the models get their logistic fit.
TEST_F(RunPanelShellTest, ConvertingARunWithModelsToLogisticRegressionKeepsTheirStatisticsInTheSavedFile)
{
    const auto [window, run, panel] = OpenSample(QStringLiteral("BreastCancer.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    EvolveToTheEnd(*panel, "10");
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
