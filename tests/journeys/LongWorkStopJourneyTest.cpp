// Long work on a large run can be stopped and leaves the run as it was: the
// History panel's Test All (as it reads the records, and while it tests the
// models) and Refresh All (while it tests the models) and the Results panel's test of the model stopped by their wait
// form's Stop, scoring to a file stopped by the Scoring panel's
// own Stop, a deployment and opening the run stopped by their wait form's
// Cancel, on a generated run of 100,000 records. A Stop pressed as the work
// starts ends it while the records are read, not after. Afterwards the window
// answers: the same work runs to its end. Saving the run lets the window
// answer while the file is written.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "library/datasel/DataSelector.h"
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/DeploymentRun.h"
#include "library/deploy/TargetWorkbook.h"
#include "library/deploy/frmDeployModelToExcel.h"
#include "library/document/Base.h"
#include "library/history/BatchTester.h"
#include "library/history/HistoryPresenter.h"
#include "library/history/ctlHistory.h"
#include "library/foundation/frmWait.h"
#include "library/results/ResultsControlHelper.h"
#include "library/results/ResultsPresenter.h"
#include "library/results/ctlResults.h"
#include "library/scoring/ScoringPresenter.h"
#include "library/scoring/ctlScoring.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/runfile/RunFileReader.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"
#include "support/DeployHooks.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"
#include "support/ScoringAnswers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <functional>

#include <unistd.h>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
// The records the generated runs train on (the rest validate).
constexpr long kTraining = kRecords - kRecords / 10;

// A function-finding run of kRecords random records (a tenth of them
// validation) with `inputs` inputs and a response made of three of them; the
// training records' inputs also go to `inputsCsv` (when named) for scoring.
void MakeLargeRun(const QString& path, const QString& inputsCsv, int inputs = 5)
{
    testsupport::GeneratedRun spec;
    spec.Records = kRecords;
    spec.Inputs = inputs;
    spec.Seed = 11;
    spec.Source = QStringLiteral("large.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] - x[2]; };
    const wizard::NewRunData run =
        testsupport::WriteGeneratedRun(spec, QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), path);
    if (!inputsCsv.isEmpty()) {
        ASSERT_TRUE(testsupport::WriteInputs(run.Training, inputsCsv, 17));
    }
}

// What a model shows of its tests.
struct Figures {
    double TestingFitness = 0, TestingRSquare = 0, TrainingFitness = 0;
    bool operator==(const Figures&) const = default;
};

std::vector<Figures> FiguresOf(IRun& run)
{
    std::vector<Figures> figures;
    for (const auto& model : run.Models()->Items())
        figures.push_back({model->TestingFitness(), model->TestingRSquare(), model->TrainingFitness()});
    return figures;
}

// Clicks Stop on the first wait form shown (inside `owner` when given) while
// the window's thread takes its turns, and counts those turns.
class WaitFormStopper : public testsupport::FormStopper<foundation::frmWait> {
public:
    explicit WaitFormStopper(QWidget* owner = nullptr) : FormStopper(true, owner) {}
};

// The working copies this program holds in the temporary folder.
QStringList WorkingCopies()
{
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral("mrvn-run-%1-*").arg(::getpid())}, QDir::Files | QDir::Hidden);
}

// Takes every turn of the window's event loop while it lives and notes
// whether a save's file was being written beside `folder`'s runs at one of
// them.
class SaveProbe {
public:
    explicit SaveProbe(const QString& folder) : m_folder(folder)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!SawSaveUnderWay)
                SawSaveUnderWay =
                    !QDir(m_folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty();
        });
        m_timer.start();
    }
    bool SawSaveUnderWay = false;

private:
    QString m_folder;
    QTimer m_timer;
};

// The engine's tester, with the wait form's Stop clicked as soon as
// `stopAfter` models were delivered, while the tests of the others go on, as
// the user clicks it in the middle of a pass; it notes the models delivered.
class StopWhileTesting final : public history::IModelBatchTester {
public:
    StopWhileTesting(QWidget* panel, std::size_t stopAfter) : m_panel(panel), m_stopAfter(stopAfter) {}

    bool TestModels(IRun& run, long dataSet, const std::vector<std::shared_ptr<IModel>>& models,
                    const history::BatchCallbacks& callbacks) override
    {
        history::BatchCallbacks watched = callbacks;
        watched.Done = [&](std::size_t i, std::span<const double> statistics, long result) {
            callbacks.Done(i, statistics, result);
            Delivered.push_back(models[i]);
            if (Delivered.size() != m_stopAfter || !m_panel)
                return;
            auto* wait = m_panel->findChild<foundation::frmWait*>();
            auto* stop = wait && wait->isVisible() ? wait->findChild<QPushButton*>(QStringLiteral("cmdStop")) : nullptr;
            if (stop) {
                stop->click();
                Clicked = true;
            }
        };
        return m_engine.TestModels(run, dataSet, models, watched);
    }

    std::vector<std::shared_ptr<IModel>> Delivered;
    bool Clicked = false;

private:
    history::EngineBatchTester m_engine;
    QPointer<QWidget> m_panel;
    std::size_t m_stopAfter;
};

class LongWorkStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = Folder() + QStringLiteral("/large.gep");
        s_inputs = Folder() + QStringLiteral("/large-inputs.csv");
        MakeLargeRun(s_run, s_inputs);
    }

protected:
    // Opens the generated run and evolves a few generations, so that the
    // history holds models; the run's file is then as the user has it.
    shell::BaseChild* OpenWithModels(const QString& path = s_run)
    {
        shell::BaseChild* window = OpenFile(path);
        EXPECT_TRUE(window && Evolve(window, QStringLiteral("3"))) << "the generated run did not evolve";
        ExpectNothingSaid("the opening");
        return window && RunOf(window)->Models()->Count() > 0 ? window : nullptr;
    }

    // A generated run wide enough that testing its training records
    // deserves the wait form, opened with models.
    shell::BaseChild* OpenWideRunWithModels(const QString& path)
    {
        const int inputs = int(results::ResultsControlHelper::ResultsProgressThreshold() / kTraining) + 1;
        MakeLargeRun(path, QString(), inputs);
        return OpenWithModels(path);
    }

    // The models of the generated run, opened with models, on the History
    // panel: each has `mark` applied (figures no test gives, so that a model
    // tested shows its own instead); then the panel's `button` (Test All,
    // Refresh All), whose wait form's Stop is clicked as soon as the first
    // model was delivered while the tests of the others go on. The window's
    // thread turns meanwhile; the Stop lets no other model be delivered.
    struct StoppedPass {
        shell::BaseChild* Window = nullptr;
        std::vector<std::shared_ptr<IModel>> Models;
        history::ctlHistory* Panel = nullptr;
        std::shared_ptr<IModel> Tested; // the model delivered before the Stop
        QByteArray FileBefore;
    };
    void StopAfterTheFirstModel(const QString& button, const std::function<void(IModel&)>& mark, StoppedPass& pass)
    {
        pass.Window = OpenWithModels();
        ASSERT_NE(pass.Window, nullptr) << "the generated run did not evolve models";
        pass.Models = RunOf(pass.Window)->Models()->Items();
        ASSERT_GE(pass.Models.size(), 2u) << "a stop after the first model needs more than one";
        ASSERT_TRUE(ShowView(pass.Window, QStringLiteral("History")));
        pass.Panel = qobject_cast<history::ctlHistory*>(VisiblePanel(pass.Window));
        ASSERT_NE(pass.Panel, nullptr);
        for (const auto& model : pass.Models)
            mark(*model);
        pass.FileBefore = Checksum(s_run);

        StopWhileTesting tester(pass.Panel, 1);
        pass.Panel->Presenter().SetTester(&tester);
        struct EngineAgain {
            history::HistoryPresenter& Presenter;
            ~EngineAgain() { Presenter.SetTester(nullptr); }
        } engineAgain{pass.Panel->Presenter()};
        {
            testsupport::TurnCounter counter;
            ASSERT_TRUE(ClickButton(pass.Window, button));
            EXPECT_GT(counter.Turns, 1) << "the window's thread took no turn during the pass";
        }
        ASSERT_TRUE(tester.Clicked) << "no wait form to stop after the first model";
        ASSERT_EQ(tester.Delivered.size(), 1u) << "models delivered after the Stop";
        pass.Tested = tester.Delivered.front();
        EXPECT_EQ(Checksum(s_run), pass.FileBefore);
    }

    static QString s_run, s_inputs;
};

// A figure no test gives.
constexpr double kUntested = -12345;

QString LongWorkStopJourney::s_run;
QString LongWorkStopJourney::s_inputs;

TEST_F(LongWorkStopJourney, TestAllStoppedLeavesTheModelsAndTheRunFileAsTheyWere)
{
    shell::BaseChild* window = OpenWithModels();
    ASSERT_NE(window, nullptr) << "the generated run did not evolve models";
    const auto run = RunOf(window);
    const std::vector<Figures> before = FiguresOf(*run);
    const QByteArray fileBefore = Checksum(s_run);
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    QWidget* panel = VisiblePanel(window);
    ASSERT_NE(panel, nullptr);

    // The wait form's Stop, clicked as soon as the form shows; a probe
    // counts the turns the window's thread takes during the pass. The stop
    // ends the reading of the records.
    const long stoppedReads = runfile::RunFileReader::StoppedReads();
    WaitFormStopper stopper(panel);
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdResAction(1)")));
    stopper.Finish();
    EXPECT_TRUE(stopper.Clicked) << "the wait form of Test All never showed";
    EXPECT_GT(runfile::RunFileReader::StoppedReads(), stoppedReads) << "the records were read to their end";
    EXPECT_GT(stopper.Turns, 1) << "the window's thread took no turn during the pass";
    EXPECT_EQ(FiguresOf(*run), before) << "a stopped Test All changed the models' figures";
    EXPECT_EQ(Checksum(s_run), fileBefore);

    // The panel answers again: Test All runs to its end and every model has
    // its validation figures.
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdResAction(1)")));
    for (const auto& model : run->Models()->Items())
        EXPECT_NE(model->TestingFitness(), 0) << "model " << model->ModelId() << " untested";
    EXPECT_EQ(Checksum(s_run), fileBefore) << "the user's file changed without a save";
}

// Stopped while the models are tested, after the first one was delivered:
// that model keeps its new figures, the others theirs, the user's file is
// untouched, and the panel answers.
TEST_F(LongWorkStopJourney, TestAllStoppedWhileTestingKeepsTheFiguresOfTheModelsDelivered)
{
    StoppedPass pass;
    ASSERT_NO_FATAL_FAILURE(StopAfterTheFirstModel(QStringLiteral("cmdResAction(1)"),
                                                   [](IModel& model) { model.SetTestingFitness(kUntested); }, pass));
    for (const auto& model : pass.Models)
        if (model == pass.Tested)
            EXPECT_NE(model->TestingFitness(), kUntested) << "the model delivered before the Stop lost its figures";
        else
            EXPECT_EQ(model->TestingFitness(), kUntested) << "model " << model->ModelId() << " tested after the Stop";

    // The panel answers: Test All runs to its end, every model gets its
    // figures, the one tested before the same again.
    const double testedFitness = pass.Tested->TestingFitness();
    ASSERT_TRUE(ClickButton(pass.Window, QStringLiteral("cmdResAction(1)")));
    for (const auto& model : pass.Models)
        EXPECT_NE(model->TestingFitness(), kUntested) << "model " << model->ModelId() << " untested";
    EXPECT_EQ(pass.Tested->TestingFitness(), testedFitness);
    EXPECT_EQ(Checksum(s_run), pass.FileBefore) << "the user's file changed without a save";
}

// Test All makes each model current for its test. Stopped from its wait
// form after the first model was delivered, the model the user had chosen
// is current again and checked in the list, and the run, saved before, is
// not marked changed: a save or a deployment afterwards uses the user's
// model.
TEST_F(LongWorkStopJourney, TestAllStoppedKeepsTheActiveModelAndTheRunUnchanged)
{
    const QString path = Folder() + QStringLiteral("/active-model.gep");
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(s_run, path));
    shell::BaseChild* window = OpenWithModels(path);
    ASSERT_NE(window, nullptr) << "the generated run did not evolve models";
    const auto run = RunOf(window);
    const auto models = run->Models()->Items();
    ASSERT_GE(models.size(), 2u) << "a stop after the first model needs more than one";
    // The user's choice: the last model, which Test All reaches last.
    const std::shared_ptr<IModel> chosen = models.back();
    ASSERT_EQ(run->Models()->CurrentModel(), chosen);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
    ASSERT_FALSE(run->Changed());
    ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    auto* panel = qobject_cast<history::ctlHistory*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);

    StopWhileTesting tester(panel, 1);
    panel->Presenter().SetTester(&tester);
    struct EngineAgain {
        history::HistoryPresenter& Presenter;
        ~EngineAgain() { Presenter.SetTester(nullptr); }
    } engineAgain{panel->Presenter()};
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdResAction(1)")));
    ASSERT_TRUE(tester.Clicked) << "no wait form to stop after the first model";
    ASSERT_EQ(tester.Delivered.size(), 1u);
    ASSERT_NE(tester.Delivered.front(), chosen);

    EXPECT_EQ(run->Models()->CurrentModel(), chosen)
        << "the stopped Test All left model " << run->Models()->CurrentModel()->Index() << " current";
    EXPECT_FALSE(run->Changed()) << "the stopped Test All marked the run changed";
    auto* list = panel->findChild<QTreeWidget*>(QStringLiteral("lstModels"));
    ASSERT_NE(list, nullptr);
    QStringList checked;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->checkState(0) == Qt::Checked)
            checked << list->topLevelItem(r)->text(0);
    EXPECT_EQ(checked, QStringList{QString::number(chosen->Index())});
}

// Refresh All tests the models on the training records, then on the
// validation records. Stopped after the first model of its training pass:
// that model has new training figures, the others keep theirs, no model is
// tested on the validation records, the user's file is untouched and the
// panel answers; Refresh All then goes to its end.
TEST_F(LongWorkStopJourney, RefreshAllStoppedWhileTestingKeepsTheFiguresOfTheModelsNotReached)
{
    StoppedPass pass;
    ASSERT_NO_FATAL_FAILURE(StopAfterTheFirstModel(QStringLiteral("cmdResAction(2)"),
                                                   [](IModel& model) {
                                                       model.SetTrainingFitness(kUntested);
                                                       model.SetTestingFitness(kUntested);
                                                   },
                                                   pass));
    for (const auto& model : pass.Models) {
        if (model == pass.Tested)
            EXPECT_NE(model->TrainingFitness(), kUntested) << "the model delivered before the Stop lost its figures";
        else
            EXPECT_EQ(model->TrainingFitness(), kUntested) << "model " << model->ModelId() << " tested after the Stop";
        EXPECT_EQ(model->TestingFitness(), kUntested) << "model " << model->ModelId() << " validated after the Stop";
    }

    // The panel answers: Refresh All goes to its end, every model gets its
    // training and validation figures.
    ASSERT_TRUE(ClickButton(pass.Window, QStringLiteral("cmdResAction(2)")));
    for (const auto& model : pass.Models) {
        EXPECT_NE(model->TrainingFitness(), kUntested) << "model " << model->ModelId() << " not refreshed";
        EXPECT_NE(model->TestingFitness(), kUntested) << "model " << model->ModelId() << " not validated";
    }
    EXPECT_EQ(Checksum(s_run), pass.FileBefore) << "the user's file changed without a save";
}

TEST_F(LongWorkStopJourney, ResultsTestStoppedShowsTheRecordsSoFarAndTheRunFileStaysAsItWas)
{
    const QString path = Folder() + QStringLiteral("/wide.gep");
    shell::BaseChild* window = OpenWideRunWithModels(path);
    ASSERT_NE(window, nullptr) << "the generated run did not evolve models";
    const auto run = RunOf(window);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsResultsProgress(run.get(), IRun::kTraining));
    const std::vector<Figures> before = FiguresOf(*run);
    const QByteArray fileBefore = Checksum(path);

    // Showing the Results panel tests the model on every training record
    // behind the wait form; its Stop is clicked as soon as it shows, and
    // ends the reading of the records: no record is tested.
    const long stoppedReads = runfile::RunFileReader::StoppedReads();
    WaitFormStopper stopper;
    ASSERT_TRUE(ShowView(window, QStringLiteral("Results")));
    stopper.Finish();
    EXPECT_TRUE(stopper.Clicked) << "the Results panel showed no wait form";
    EXPECT_GT(stopper.Turns, 1) << "the window's thread took no turn during the test";
    auto* panel = qobject_cast<results::ctlResults*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    const results::ResultsPresenter& presenter = panel->Presenter();
    EXPECT_FALSE(presenter.Computing());
    EXPECT_EQ(presenter.RecordCount(), kTraining);
    EXPECT_GT(runfile::RunFileReader::StoppedReads(), stoppedReads) << "the records were read to their end";
    EXPECT_EQ(presenter.ProcessedCount(), 0) << "Stop did not end the test before its first record";
    EXPECT_EQ(FiguresOf(*run), before);
    EXPECT_EQ(Checksum(path), fileBefore);

    // The panel answers again: Refresh tests every record, the table shows
    // them all.
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdRefresh")));
    EXPECT_EQ(presenter.ProcessedCount(), kTraining);
    EXPECT_EQ(presenter.Results().size(), std::size_t(kTraining));
    auto* grid = panel->findChild<controls::MRVNFlexGrid*>(QStringLiteral("dgData"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Rows(), kTraining);
    EXPECT_EQ(Checksum(path), fileBefore) << "the user's file changed without a save";
}

TEST_F(LongWorkStopJourney, ScoringStoppedKeepsTheRecordsScoredAndTheRunStaysAsItWas)
{
    shell::BaseChild* window = OpenWithModels();
    ASSERT_NE(window, nullptr) << "the generated run did not evolve models";
    const auto run = RunOf(window);
    const std::vector<Figures> before = FiguresOf(*run);
    const QByteArray fileBefore = Checksum(s_run);
    ASSERT_TRUE(ShowView(window, QStringLiteral("Scoring")));
    auto* panel = qobject_cast<scoring::ctlScoring*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    QStringList told;
    const QString output = Folder() + QStringLiteral("/scores.txt");
    testsupport::AnswerScoring(*panel, told, output, scoring::sourcetab::kTextFiles);
    ASSERT_TRUE(panel->Selector()->ChooseFile(s_inputs));
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdFileOutput")));
    auto* stop = panel->findChild<QPushButton*>(QStringLiteral("cmdStop"));
    const scoring::ScoringPresenter& presenter = panel->Presenter();

    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(presenter.Running());
    EXPECT_TRUE(stop->isEnabled()) << "the panel's Stop is grey while it scores";
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStop")));
    ASSERT_TRUE(Shell().WaitFor([&] { return !presenter.Running(); }, 60000)) << "Stop did not end the scoring";
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    EXPECT_TRUE(presenter.LastOutcome().Stopped);
    EXPECT_LT(presenter.LastOutcome().Records, kRecords - kRecords / 10);
    {
        // The names line and one line for each record scored before the stop.
        QFile written(output);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "a stopped scoring left no output file";
        const QList<QByteArray> lines = written.readAll().split('\n');
        long count = 0;
        for (const QByteArray& line : lines)
            count += line.trimmed().isEmpty() ? 0 : 1;
        EXPECT_EQ(count, presenter.LastOutcome().Records + 1);
    }
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(FiguresOf(*run), before);
    EXPECT_EQ(Checksum(s_run), fileBefore);

    // Started again, it scores every record and shows how many.
    ASSERT_TRUE(ClickButton(window, QStringLiteral("cmdStart")));
    ASSERT_TRUE(Shell().WaitFor([&] { return !presenter.Running(); }, 120000));
    ASSERT_TRUE(presenter.LastOutcome().Completed) << presenter.LastOutcome().Error.toStdString();
    EXPECT_EQ(presenter.LastOutcome().Records, kRecords - kRecords / 10);
    EXPECT_EQ(presenter.SampleNo.trimmed(), QLocale().toString(qlonglong(kRecords - kRecords / 10)));
    EXPECT_TRUE(QFile::exists(output));
}

TEST_F(LongWorkStopJourney, DeployCancelledAsItStartsEndsWhileTheRecordsAreReadAndSavesNothing)
{
    shell::BaseChild* window = OpenWithModels();
    ASSERT_NE(window, nullptr) << "the generated run did not evolve models";
    const auto run = RunOf(window);
    const QByteArray fileBefore = Checksum(s_run);
    const QByteArray workingBefore = Checksum(run->Path());
    const QString target = Folder() + QStringLiteral("/cancelled-deployment");
    testsupport::DeployWithoutDialogs(target);
    Shell().m_prompts.clear();

    // File > Deploy to Excel > Selected Model, and the progress form's
    // Cancel as soon as it shows: the work stops in the reading.
    const long stoppedReads = runfile::RunFileReader::StoppedReads();
    WaitFormStopper stopper;
    EXPECT_TRUE(Shell().ClickMenu(cmd::kDeploySelectedModel));
    stopper.Finish();
    testsupport::DeployWithDialogs();
    EXPECT_TRUE(stopper.Clicked) << "the deployment showed no progress form";
    EXPECT_GT(stopper.Turns, 1) << "the window's thread took no turn during the deployment";
    EXPECT_GT(runfile::RunFileReader::StoppedReads(), stoppedReads) << "the records were read to their end";
    EXPECT_TRUE(Shell().Prompted(QString::fromLatin1(deploy::DeploymentRun::kStopped)));
    EXPECT_TRUE(
        QDir(Folder()).entryList({QStringLiteral("cancelled-deployment*")}, QDir::Files | QDir::Hidden).isEmpty())
        << "a cancelled deployment left a file";
    EXPECT_EQ(Checksum(run->Path()), workingBefore) << "the run's working file changed";
    EXPECT_EQ(Checksum(s_run), fileBefore) << "the run file changed";
    // The window answers: the menus work as before.
    Shell().m_prompts.clear();
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeploySelectedModel));
    EXPECT_TRUE(ShowView(window, QStringLiteral("History")));
}

// A model whose training figures are not computed is tested before it is
// deployed (the workbook takes them): Cancel on that test's form stops the
// deployment, which then writes nothing.
TEST_F(LongWorkStopJourney, DeployCancelledInTheModelsTestBeforeItWritesNothing)
{
    const QString path = Folder() + QStringLiteral("/wide-deployed.gep");
    shell::BaseChild* window = OpenWideRunWithModels(path);
    ASSERT_NE(window, nullptr) << "the generated run did not evolve models";
    const auto run = RunOf(window);
    auto* stats = dynamic_cast<IModelStats*>(run->Models()->CurrentModel().get());
    ASSERT_NE(stats, nullptr);
    stats->SetStatsCalculated(1, false);
    const QByteArray fileBefore = Checksum(path);
    const QString target = Folder() + QStringLiteral("/cancelled-in-test");
    testsupport::DeployWithoutDialogs(target);
    Shell().m_prompts.clear();

    WaitFormStopper stopper;
    EXPECT_TRUE(Shell().ClickMenu(cmd::kDeploySelectedModel));
    stopper.Finish();
    testsupport::DeployWithDialogs();
    ASSERT_TRUE(stopper.Clicked) << "the model's test showed no form";
    EXPECT_TRUE(stopper.Title.startsWith(QStringLiteral("Testing model"))) << stopper.Title.toStdString();
    EXPECT_TRUE(Shell().Prompted(QString::fromLatin1(deploy::DeploymentRun::kStopped)));
    EXPECT_TRUE(QDir(Folder()).entryList({QStringLiteral("cancelled-in-test*")}, QDir::Files | QDir::Hidden).isEmpty())
        << "the deployment went on after its model's test was cancelled";
    EXPECT_EQ(Checksum(path), fileBefore) << "the run file changed";
    EXPECT_TRUE(Shell().MenuReachable(cmd::kDeploySelectedModel));
}

TEST_F(LongWorkStopJourney, OpeningCancelledLeavesNothingAndSavingLetsTheWindowAnswer)
{
    const QString folder = Folder() + QStringLiteral("/open-save");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/large.gep");
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(s_run, path));
    const QByteArray fileBefore = Checksum(path);
    const QStringList copiesBefore = WorkingCopies();
    const std::size_t windowsBefore = Shell().RunWindows().size();

    // File > Open, and the wait form's Cancel as soon as it shows.
    {
        WaitFormStopper probe;
        Shell().OpenWithCommand(path);
        EXPECT_TRUE(probe.Clicked) << "the opening showed no wait form with a Cancel";
    }
    EXPECT_EQ(Shell().RunWindows().size(), windowsBefore) << "a cancelled opening left a run window";
    EXPECT_EQ(WorkingCopies(), copiesBefore) << "a cancelled opening left its working copy";
    ExpectNothingSaid("a cancelled opening");
    EXPECT_EQ(Checksum(path), fileBefore);

    // Opened to its end; File > Save writes the user's file while the
    // window's thread keeps turning, and the file is then the run's own.
    shell::BaseChild* window = OpenWithModels(path);
    ASSERT_NE(window, nullptr) << "the generated run did not evolve models";
    const auto run = RunOf(window);
    ASSERT_TRUE(run->Changed());
    {
        SaveProbe probe(folder);
        ASSERT_TRUE(Shell().ClickMenu(cmd::kSave));
        EXPECT_TRUE(probe.SawSaveUnderWay) << "the window took no turn while the file was written";
    }
    EXPECT_FALSE(run->Changed());
    EXPECT_NE(Checksum(path), fileBefore);
    EXPECT_EQ(Checksum(path), Checksum(run->Path())) << "the saved file is not the run";

    // File > Save As: the same to a new file, which the run then names.
    const QString other = folder + QStringLiteral("/saved-as.gep");
    QFile::remove(other);
    Shell().m_dialogs->Saves.push_back(other);
    {
        SaveProbe probe(folder);
        ASSERT_TRUE(Shell().ClickMenu(cmd::kSaveAs));
        EXPECT_TRUE(probe.SawSaveUnderWay) << "the window took no turn while the file was written";
    }
    EXPECT_EQ(QFileInfo(run->OriginalPath()).absoluteFilePath(), QFileInfo(other).absoluteFilePath());
    EXPECT_EQ(Checksum(other), Checksum(run->Path()));

    // A save the file system refuses leaves the file as it was, the run
    // open with its changes, and tells why.
    const QByteArray savedBefore = Checksum(other);
    ASSERT_TRUE(QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    run->SetChanged(true);
    Shell().m_prompts.clear();
    Shell().Execute(cmd::kSave);
    EXPECT_TRUE(Shell().Prompted(QStringLiteral("read-only")));
    EXPECT_EQ(Checksum(other), savedBefore);
    EXPECT_TRUE(run->Changed());
    EXPECT_EQ(Shell().RunWindows().size(), windowsBefore + 1);
    QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Shell().m_prompts.clear();
}

} // namespace
} // namespace journeys
