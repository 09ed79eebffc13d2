// The logistic regression analysis window on a generated run of 100,000
// records with the models of a short run and two copies of its best: "Calculate Thresholds..." stopped from its
// progress dialog while a model is tested leaves every model's threshold and
// accuracies, the current model and the working file as they were, the
// window's thread turning all along; then run to its end, every model gets
// the Youden threshold of its curve, the one the window shows for the
// current model. After the window closes the run's data sets are whole
// again and the user's file is unchanged.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/WaitHelpers.h"
#include "library/results/LogisticAnalysis.h"
#include "library/results/ResultsControlHelper.h"
#include "platform/core/runfile/RunFileReader.h"
#include "shell/BaseChild.h"
#include "support/CancelButtons.h"
#include "support/CancelWhileHeld.h"
#include "support/GeneratedRun.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
constexpr long kTraining = kRecords - kRecords / 10;

// The records of the run: inputs enough that its results are worked out
// behind the progress form.
testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun spec;
    spec.Records = kRecords;
    spec.Inputs = int(results::ResultsControlHelper::ResultsProgressThreshold() / kTraining) + 1;
    spec.Seed = 31;
    spec.Classes = true;
    spec.Logistic = true;
    spec.Source = QStringLiteral("logistic.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] - 0.7 * x[1] + 0.3 * x[2] > 0 ? 1.0 : 0.0; };
    return spec;
}

// A model's figures the thresholds change.
struct Figures {
    double Threshold = 0, TrainingAccuracy = 0, TestingAccuracy = 0;
    bool operator==(const Figures&) const = default;
};

std::vector<Figures> ModelFigures(IRun& run)
{
    std::vector<Figures> figures;
    for (const auto& m : run.Models()->Items())
        figures.push_back({m->RoundingThreshold(), m->TrainingAccuracy(), m->TestingAccuracy()});
    return figures;
}

std::vector<double> FileThresholds(IRun& run)
{
    std::vector<double> thresholds;
    for (const auto& m : runfile::RunFileReader(run.Path().toStdString()).ReadModels(true))
        thresholds.push_back(m.RoundingThreshold);
    return thresholds;
}

// What the journey saw inside the modal windows.
struct Seen {
    bool Opened = false, Analysed = false;
    bool DialogShown = false, StopClicked = false, StoppedClosed = false;
    bool GoneAtClick = false; // the dialog hid as its Stop was clicked
    bool GreyedAtClick = false; // the Stop, still shown, could not be clicked again
    long TurnsWhileStopped = 0;
    std::vector<Figures> AfterStop;
    std::vector<double> FileAfterStop;
    bool CompletedShown = false, Completed = false;
    std::vector<Figures> AfterCompletion;
    double ShownYouden = 0, CurrentThreshold = -1;
    bool Closed = false;
};

// Drives the analysis window and its thresholds dialog with a timer that
// turns in every nested loop: opens, stops, completes, closes.
class Driver {
public:
    // stopAt: the start of the dialog's message when the Cancel is clicked.
    Driver(Seen& seen, std::shared_ptr<IRun> run, QString stopAt = QStringLiteral("Processing model 2"))
        : m_seen(seen)
        , m_run(std::move(run))
        , m_stopAt(std::move(stopAt))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Step(); });
        m_poll.start();
    }
    ~Driver() { m_poll.stop(); }

private:
    static results::frmCalculateLRThresholds* Dialog()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<results::frmCalculateLRThresholds*>(top); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    results::LogisticAnalysisWindow* Window() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<results::LogisticAnalysisWindow*>(top); window && window->isVisible())
                return window;
        return nullptr;
    }
    // The button's click from a turn of its own: it opens a modal dialog.
    static void ClickLater(QAbstractButton* button)
    {
        QTimer::singleShot(0, button, [button] { button->click(); });
    }

    // The model a "Processing model N" message names; 0 for another message.
    static long ModelNamed(const QString& message)
    {
        static const QString prefix = QStringLiteral("Processing model ");
        return message.startsWith(prefix) ? message.mid(prefix.size()).section(QLatin1Char(' '), 0, 0).toLong() : 0;
    }

    void ClickStop(results::frmCalculateLRThresholds* dialog)
    {
        m_seen.DialogShown = true;
        dialog->StopButton()->click();
        m_seen.StopClicked = true;
        m_seen.GoneAtClick = !dialog->isVisible();
        m_seen.GreyedAtClick = dialog->isVisible() && !dialog->StopButton()->isEnabled();
        m_turns = 0;
        m_state = 2;
    }

    void Step()
    {
        ++m_turns;
        if (++m_steps > 60000) { // bounded: ten minutes of turns
            m_poll.stop();
            return;
        }
        results::LogisticAnalysisWindow* window = Window();
        results::frmCalculateLRThresholds* dialog = Dialog();
        switch (m_state) {
        case 0: // the window shows the analysis
            if (!window || QApplication::activeModalWidget() != window)
                return;
            m_seen.Opened = true;
            m_seen.Analysed = window->Presenter().Analysed();
            ClickLater(window->findChild<QPushButton*>(QStringLiteral("cmdThresholds")));
            m_state = 1;
            return;
        case 1: // Cancel while the chosen model is tested
            if (!dialog)
                return;
            if (!m_hooked) {
                // Once the records are loaded a model takes milliseconds: the
                // dialog may pass a later model's message between two polls.
                // The dialog's turn after each model catches it.
                m_hooked = true;
                if (const long model = ModelNamed(m_stopAt); model > 1)
                    dialog->AfterModel = [this, dialog, model](long done) {
                        if (m_state == 1 && done == model - 1)
                            ClickStop(dialog);
                    };
            }
            if (dialog->Message().startsWith(m_stopAt))
                ClickStop(dialog);
            return;
        case 2: // the dialog closed, the window answers with the views of the current model again
            if (dialog || !window || QApplication::activeModalWidget() != window || !window->Presenter().Analysed())
                return;
            m_seen.StoppedClosed = true;
            m_seen.TurnsWhileStopped = m_turns;
            m_seen.AfterStop = ModelFigures(*m_run);
            m_seen.FileAfterStop = FileThresholds(*m_run);
            ClickLater(window->findChild<QPushButton*>(QStringLiteral("cmdThresholds")));
            m_state = 3;
            return;
        case 3: // the dialog again, to its end
            if (dialog) {
                m_seen.CompletedShown = true;
                return;
            }
            if (!m_seen.CompletedShown || !window || QApplication::activeModalWidget() != window
                || !window->Presenter().Analysed())
                return;
            m_seen.Completed = true;
            m_seen.AfterCompletion = ModelFigures(*m_run);
            m_seen.ShownYouden = window->YoudenThreshold();
            m_seen.CurrentThreshold = m_run->Models()->CurrentModel()->RoundingThreshold();
            window->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
            m_state = 4;
            return;
        default:
            if (!window) {
                m_seen.Closed = true;
                m_poll.stop();
            }
        }
    }

    Seen& m_seen;
    std::shared_ptr<IRun> m_run;
    QString m_stopAt;
    QTimer m_poll;
    int m_state = 0;
    bool m_hooked = false;
    long m_turns = 0, m_steps = 0;
};

// Stopped: every model and the thresholds in the working file as they were,
// the window turning while the work ended.
void ExpectStoppedAsTheyWere(const Seen& seen, const std::vector<Figures>& figuresBefore)
{
    ASSERT_TRUE(seen.StopClicked) << "the thresholds dialog showed no model's test";
    ASSERT_TRUE(seen.StoppedClosed);
    EXPECT_TRUE(seen.GoneAtClick || seen.GreyedAtClick) << "the Stop was not answered at the click";
    EXPECT_EQ(seen.AfterStop, figuresBefore);
    std::vector<double> thresholdsBefore;
    for (const Figures& f : figuresBefore)
        thresholdsBefore.push_back(f.Threshold);
    EXPECT_EQ(seen.FileAfterStop, thresholdsBefore) << "the working file kept a threshold of the stopped work";
    EXPECT_GT(seen.TurnsWhileStopped, 0);
}

class LogisticThresholdsJourney : public JourneyFixture {
protected:
    // Each model tested on its own through the testing bridge (the run read
    // from its working file for every one): Youden's threshold of its
    // outputs, NaN when it has none. The current model is put back.
    static std::vector<double> OneByOne(IRun& run)
    {
        IModelHistory* models = run.Models();
        const long start = models->CurrentIndex();
        const auto training = run.GetDataset(IRun::kTraining);
        const double targetMax = training->GetMax(training->TerminalCount());
        std::vector<double> thresholds;
        for (long k = 1; k <= models->Count(); ++k) {
            models->GotoIndex(k);
            std::vector<double> targets, outputs;
            double threshold = 0;
            const bool found =
                results::ThresholdsCalculator::EngineOutputsOn(run, IRun::kTraining, targets, outputs)
                && results::ThresholdsCalculator::YoudenThreshold(targets, outputs, targetMax, threshold);
            thresholds.push_back(found ? threshold : std::nan(""));
        }
        models->GotoIndex(start);
        return thresholds;
    }

    // A generated run in a file of its own (m_path), opened and evolved for
    // three generations; null when either failed.
    std::shared_ptr<IRun> OpenEvolved(const QString& name)
    {
        m_path = WriteGeneratedRun(name, Records(), "FF_1_3.db");
        shell::BaseChild* window = OpenFile(m_path);
        if (!window || !Evolve(window, QStringLiteral("3")))
            return nullptr;
        return RunOf(window);
    }

    // The analysis window opened from the menu, its thresholds stopped once
    // the dialog's message starts with `stopAt`, then run to their end and
    // the window closed; false when it did not close.
    bool AnalyseStoppingAt(Seen& seen, const std::shared_ptr<IRun>& run,
                           const QString& stopAt = QStringLiteral("Processing model 2"))
    {
        Driver driver(seen, run, stopAt);
        return Shell().ClickMenu(cmd::kRocCurve) && Shell().WaitFor([&] { return seen.Closed; }, 600000);
    }

    QString m_path;
};

TEST_F(LogisticThresholdsJourney, StoppedThresholdsLeaveTheModelsAsTheyWereThenCompleted)
{
    const auto run = OpenEvolved(QStringLiteral("thresholds.gep"));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsResultsProgress(run.get(), IRun::kTraining));
    // The run's models and two copies of the current one with thresholds of their own.
    IModelHistory* models = run->Models();
    const auto evolved = models->CurrentModel();
    ASSERT_NE(evolved, nullptr);
    for (int k = 0; k < 2; ++k) {
        auto copy = models->NewModel(*run);
        QString error;
        ASSERT_TRUE(copy->SetChromosomeText(evolved->ChromosomeText(), error)) << error.toStdString();
        copy->SetRoundingThreshold(0.1 * (k + 1));
        copy->SetTrainingAccuracy(0.6 + 0.1 * k);
        copy->SetTestingAccuracy(0.5 + 0.1 * k);
    }
    models->SetCurrentModel(evolved);
    const std::size_t n = std::size_t(models->Count());
    ASSERT_GE(n, 3u);
    const std::vector<Figures> figuresBefore = ModelFigures(*run);
    const QByteArray fileBefore = Checksum(m_path);

    Seen seen;
    ASSERT_TRUE(AnalyseStoppingAt(seen, run));
    ASSERT_TRUE(seen.Opened);
    EXPECT_TRUE(seen.Analysed);
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedAsTheyWere(seen, figuresBefore));
    // Completed: the current model has the threshold the window shows.
    ASSERT_TRUE(seen.Completed);
    ASSERT_EQ(seen.AfterCompletion.size(), n);
    EXPECT_EQ(seen.CurrentThreshold, seen.ShownYouden);
    EXPECT_NE(seen.AfterCompletion[n - 2].Threshold, figuresBefore[n - 2].Threshold);
    EXPECT_EQ(seen.AfterCompletion[n - 2].TrainingAccuracy, 0.0);
    // The copies share a program: the same curve, the same threshold.
    EXPECT_EQ(seen.AfterCompletion[n - 2].Threshold, seen.AfterCompletion[n - 1].Threshold);
    // Closed: the models keep their thresholds, the working file holds
    // them, the data sets are whole again, the user's file is unchanged.
    EXPECT_EQ(ModelFigures(*run), seen.AfterCompletion);
    EXPECT_EQ(models->CurrentModel(), evolved);
    EXPECT_TRUE(Shell().WaitFor([&] { return run->GetDataset(IRun::kTraining)->Rows() == kTraining; }, 60000))
        << run->GetDataset(IRun::kTraining)->Rows();
    EXPECT_EQ(Checksum(m_path), fileBefore) << "the user's file changed without a save";
}

// Cancelled while the first model's test loads the records, the models,
// the working file and the user's file are as they were, the window turning;
// to its end, each model has the threshold a test of it on its own gives.
TEST_F(LogisticThresholdsJourney, CancelledWhileTheRecordsLoadThenEachModelGetsItsOwnTestsThreshold)
{
    const auto run = OpenEvolved(QStringLiteral("loading.gep"));
    ASSERT_NE(run, nullptr);
    IModelHistory* models = run->Models();
    const auto current = models->CurrentModel();
    ASSERT_NE(current, nullptr);
    const std::vector<Figures> figuresBefore = ModelFigures(*run);
    const QByteArray fileBefore = Checksum(m_path);

    Seen seen;
    ASSERT_TRUE(AnalyseStoppingAt(seen, run, QStringLiteral("Processing model 1")));
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedAsTheyWere(seen, figuresBefore));
    ASSERT_TRUE(seen.Completed);
    EXPECT_EQ(models->CurrentModel(), current);
    EXPECT_EQ(seen.CurrentThreshold, seen.ShownYouden);

    // The thresholds the models got are the ones of their own tests.
    const std::vector<double> own = OneByOne(*run);
    ASSERT_EQ(own.size(), seen.AfterCompletion.size());
    for (std::size_t k = 0; k < own.size(); ++k) {
        if (std::isnan(own[k]))
            EXPECT_EQ(seen.AfterCompletion[k].Threshold, figuresBefore[k].Threshold) << k;
        else
            EXPECT_EQ(seen.AfterCompletion[k].Threshold, own[k]) << k;
    }
    EXPECT_TRUE(Shell().WaitFor([&] { return run->GetDataset(IRun::kTraining)->Rows() == kTraining; }, 60000));
    EXPECT_EQ(Checksum(m_path), fileBefore) << "the user's file changed without a save";
}

// Stopped while the dialog still says it is loading, before its work began:
// the dialog goes at the click, nothing of the run or its files changed; the
// thresholds then run to their end.
TEST_F(LogisticThresholdsJourney, StoppedBeforeTheWorkBeganTheDialogGoesAtOnce)
{
    const auto run = OpenEvolved(QStringLiteral("early.gep"));
    ASSERT_NE(run, nullptr);
    const std::vector<Figures> figuresBefore = ModelFigures(*run);
    const QByteArray fileBefore = Checksum(m_path);

    Seen seen;
    ASSERT_TRUE(AnalyseStoppingAt(seen, run, QStringLiteral("Loading")));
    ASSERT_NO_FATAL_FAILURE(ExpectStoppedAsTheyWere(seen, figuresBefore));
    EXPECT_TRUE(seen.GoneAtClick) << "the dialog stayed until its work would have begun";
    ASSERT_TRUE(seen.Completed);
    EXPECT_EQ(seen.CurrentThreshold, seen.ShownYouden);
    EXPECT_EQ(Checksum(m_path), fileBefore) << "the user's file changed without a save";
}

// Closed, the window has the run's data sets read again behind a form; its
// Stop leaves the run the data sets it holds, whole, the window turning, and
// the user's file unchanged.
TEST_F(LogisticThresholdsJourney, TheReadingAfterTheWindowStoppedKeepsTheRunsDataSets)
{
    const auto run = OpenEvolved(QStringLiteral("reading.gep"));
    ASSERT_NE(run, nullptr);
    const auto training = run->GetDataset(IRun::kTraining);
    ASSERT_EQ(training->Rows(), kTraining);
    const QByteArray fileBefore = Checksum(m_path);

    // The reading is held once the window closed, until its form's Stop
    // was clicked.
    std::unique_ptr<testsupport::CancelWhileHeld> held;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* analysis = qobject_cast<results::LogisticAnalysisWindow*>(top);
            if (!analysis || !analysis->isVisible() || QApplication::activeModalWidget() != analysis
                || !analysis->Presenter().Analysed())
                continue;
            poll.stop();
            held = std::make_unique<testsupport::CancelWhileHeld>(foundation::WaitHelpers::ProgressProbe(),
                                                                  testsupport::WaitFormCancel);
            analysis->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
            return;
        }
    });
    poll.start();
    ASSERT_TRUE(Shell().ClickMenu(cmd::kRocCurve));
    poll.stop();
    ASSERT_NE(held, nullptr) << "the window showed no analysis";
    EXPECT_TRUE(held->Held()) << "the reading told no progress";
    EXPECT_TRUE(held->Clicked) << "the reading showed no Stop";
    EXPECT_GT(held->Turns, 1) << "the window's thread took no turn while the data sets were read";
    held.reset();
    EXPECT_EQ(run->GetDataset(IRun::kTraining), training) << "the stopped reading replaced the data sets";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), kTraining);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kSave)) << "the window does not answer";
    EXPECT_EQ(Checksum(m_path), fileBefore) << "the user's file changed without a save";
}

} // namespace
} // namespace journeys
