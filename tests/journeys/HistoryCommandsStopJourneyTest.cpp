// The History panel's Test Current, Test New, Refresh New and Refresh
// Current buttons and History > Import Models on a run of 100,000 records
// with the models of a short run and two untested copies of its best, the
// first copy current. Each is stopped from its wait form: the buttons' tests
// as the records are read, the import as the other file is opened (the
// dialog never shows) or while the models it imported are tested (the
// import is taken back). Stopped, the run's models, the list the panel
// shows, the working file's models and the user's file are as they were and
// the window answers; then the same command runs to its end.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/history/BatchTester.h"
#include "library/history/HistoryPresenter.h"
#include "library/history/ctlHistory.h"
#include "platform/core/runfile/RunFileReader.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <map>
#include <ostream>

namespace journeys {
namespace {

namespace testaction = history::testaction;

testsupport::GeneratedRun Records()
{
    testsupport::GeneratedRun spec;
    spec.Records = 100000;
    spec.Inputs = 5;
    spec.Seed = 71;
    spec.Source = QStringLiteral("historycommands.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] * x[2] + x[4]; };
    return spec;
}

// What a model shows of its tests, and its number.
struct Figures {
    long Number = 0;
    double TrainingFitness = 0, TestingFitness = 0, TrainingRSquare = 0, TestingRSquare = 0;
    bool operator==(const Figures&) const = default;
};

void PrintTo(const Figures& f, std::ostream* os)
{
    *os << "model " << f.Number << ": training " << f.TrainingFitness << ", testing " << f.TestingFitness;
}

Figures FiguresOf(const IModel& m)
{
    return {m.Index(), m.TrainingFitness(), m.TestingFitness(), m.TrainingRSquare(), m.TestingRSquare()};
}

// In the history's order.
std::vector<Figures> RunFigures(IRun& run)
{
    std::vector<Figures> figures;
    for (const auto& m : run.Models()->Items())
        figures.push_back(FiguresOf(*m));
    return figures;
}

// The models the working file holds, by id, with their fitnesses.
std::map<long, std::pair<double, double>> FileModels(IRun& run)
{
    std::map<long, std::pair<double, double>> models;
    for (const auto& m : runfile::RunFileReader(run.Path().toStdString()).ReadModels(false))
        models[long(m.Id)] = {m.TrainFitness, m.TestFitness};
    return models;
}

std::map<long, std::pair<double, double>> HeldModels(IRun& run)
{
    std::map<long, std::pair<double, double>> models;
    for (const auto& m : run.Models()->Items())
        models[m->ModelId()] = {m->TrainingFitness(), m->TestingFitness()};
    return models;
}

// What the panel's list shows, row by row.
QStringList ListShown(QWidget& panel)
{
    QStringList rows;
    auto* list = panel.findChild<QTreeWidget*>(QStringLiteral("lstModels"));
    if (!list)
        return rows;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(r)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

constexpr int kImport = -1;

enum class StopPoint {
    RecordsRead, // the testing pass's Stop, as its records are read
    Opening      // the wait form's Stop as the other run file is opened
};

// Which models the command gives figures to when it runs to its end.
enum class Reach { CurrentCopy, BothCopies, Imported };

struct Case {
    const char* Name;
    int Action; // the button's test action, or kImport
    StopPoint Point;
    Reach Reaches;
    bool Training, Testing; // the figures it gives them
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

const Case kCases[] = {
    {"TestCurrent", testaction::kTestCurrent, StopPoint::RecordsRead, Reach::CurrentCopy, false, true},
    {"TestNew", testaction::kTestNew, StopPoint::RecordsRead, Reach::BothCopies, false, true},
    {"RefreshNew", testaction::kRefreshNew, StopPoint::RecordsRead, Reach::BothCopies, true, true},
    {"RefreshCurrent", testaction::kRefreshCurrent, StopPoint::RecordsRead, Reach::CurrentCopy, true, true},
    {"ImportAsTheFileOpens", kImport, StopPoint::Opening, Reach::Imported, true, true},
    {"ImportWhileTheModelsAreTested", kImport, StopPoint::RecordsRead, Reach::Imported, true, true},
};

// The engine's tester with the panel's wait form's Stop clicked at the
// pass's first question, from the pass's own turn on the window's thread,
// while the records are still being read. Notes the models delivered.
class StopAsRead final : public history::IModelBatchTester {
public:
    explicit StopAsRead(QWidget* panel) : m_panel(panel) {}

    bool TestModels(IRun& run, long dataSet, const std::vector<std::shared_ptr<IModel>>& models,
                    const history::BatchCallbacks& callbacks) override
    {
        history::BatchCallbacks watched = callbacks;
        watched.StopRequested = [&] {
            if (!Clicked && m_panel)
                if (auto* wait = m_panel->findChild<foundation::frmWait*>(); wait && wait->isVisible())
                    if (auto* stop = wait->findChild<QPushButton*>(QStringLiteral("cmdStop"))) {
                        stop->click();
                        Clicked = true;
                    }
            return callbacks.StopRequested();
        };
        watched.Done = [&](std::size_t i, std::span<const double> statistics, long result) {
            callbacks.Done(i, statistics, result);
            ++Delivered;
        };
        return m_engine.TestModels(run, dataSet, models, watched);
    }

    bool Clicked = false;
    int Delivered = 0;

private:
    history::EngineBatchTester m_engine;
    QPointer<QWidget> m_panel;
};

class HistoryCommandsStopJourney : public JourneyFixture, public testing::WithParamInterface<Case> {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedRun(QStringLiteral("historycommands.gep"), Records(), "FF_1_3.db");
    }

protected:
    void TearDown() override
    {
        if (m_panel) {
            m_panel->Presenter().SetTester(nullptr);
            m_panel->RunDialog = m_runDialog;
            m_panel->AskImportFile = m_askFile;
        }
        foundation::WaitHelpers::ProgressProbe() = nullptr;
        JourneyFixture::TearDown();
    }

    // A copy of the run opened with the models of a short run and two
    // copies of the best without figures, the first copy current; the
    // History panel shown, its import dialog answered with Import All and
    // Close, the file it asks for the run's working file.
    shell::BaseChild* Open(const Case& c)
    {
        shell::BaseChild* window = OpenCopy(s_run, QLatin1String(c.Name) + QStringLiteral(".gep"));
        if (!window || !WaitForComplete(window) || !Evolve(window, QStringLiteral("2")))
            return nullptr;
        const auto run = RunOf(window);
        IModelHistory* models = run->Models();
        const auto best = models->CurrentModel();
        if (!best)
            return nullptr;
        for (int k = 0; k < 2; ++k) {
            auto copy = models->NewModel(*run);
            QString error;
            EXPECT_TRUE(copy->SetChromosomeText(best->ChromosomeText(), error)) << error.toStdString();
            m_copies.push_back(copy);
        }
        models->SetCurrentModel(m_copies.front());
        // The working file holds them as the run does.
        if (!foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(run.get()), run->Path(),
                                                   foundation::InterfaceHelpers::SaveAfterEngine))
            return nullptr;
        if (!ShowView(window, QStringLiteral("History")))
            return nullptr;
        m_panel = qobject_cast<history::ctlHistory*>(VisiblePanel(window));
        if (!m_panel)
            return nullptr;
        m_runDialog = m_panel->RunDialog;
        m_askFile = m_panel->AskImportFile;
        m_panel->RunDialog = [](QDialog& dialog) {
            dialog.show();
            auto* all = dialog.findChild<QPushButton*>(QStringLiteral("btImportAll"));
            ASSERT_NE(all, nullptr);
            ASSERT_TRUE(all->isEnabled()) << "the models may not be imported";
            all->click();
            auto* close = dialog.findChild<QPushButton*>(QStringLiteral("CancelButton"));
            ASSERT_NE(close, nullptr);
            close->click();
        };
        m_panel->AskImportFile = [path = run->Path()] { return path; };
        return window;
    }

    // The command given as a user gives it.
    void Give(shell::BaseChild* window, const Case& c)
    {
        if (c.Action == kImport)
            EXPECT_TRUE(Shell().ClickMenu(cmd::kImportModels));
        else
            EXPECT_TRUE(ClickButton(window, QStringLiteral("cmdResAction(%1)").arg(c.Action)));
    }

    QPointer<history::ctlHistory> m_panel;
    std::vector<std::shared_ptr<IModel>> m_copies;
    std::function<void(QDialog&)> m_runDialog;
    std::function<QString()> m_askFile;
    static QString s_run;
};

QString HistoryCommandsStopJourney::s_run;

TEST_P(HistoryCommandsStopJourney, StoppedLeavesTheRunTheListAndTheFilesAsTheyWereThenCompletes)
{
    const Case& c = GetParam();
    shell::BaseChild* window = Open(c);
    ASSERT_NE(window, nullptr) << "the generated run did not open with models";
    const auto run = RunOf(window);
    const std::vector<Figures> before = RunFigures(*run);
    const QStringList shownBefore = ListShown(*m_panel);
    ASSERT_EQ(shownBefore.size(), qsizetype(before.size())) << "the panel does not list every model";
    const auto current = run->Models()->CurrentModel();
    const bool changedBefore = run->Changed();
    const QByteArray userFile = Checksum(run->OriginalPath());
    const auto fileBefore = FileModels(*run);
    ASSERT_EQ(fileBefore, HeldModels(*run));
    Shell().m_prompts.clear();

    // Stopped.
    if (c.Point == StopPoint::Opening) {
        testsupport::CancelWhileItRuns("the opening of the other file", foundation::WaitHelpers::ProgressProbe(),
                                       testsupport::WaitFormCancel, 0.0, [&] { Give(window, c); });
    } else {
        StopAsRead tester(m_panel);
        m_panel->Presenter().SetTester(&tester);
        testsupport::TurnCounter turns;
        Give(window, c);
        m_panel->Presenter().SetTester(nullptr);
        ASSERT_TRUE(tester.Clicked) << "the testing pass showed no Stop";
        EXPECT_EQ(tester.Delivered, 0) << "models delivered after the Stop";
        EXPECT_GT(turns.Turns, 1) << "the window's thread took no turn during the pass";
    }
    ExpectNothingSaid("a stopped command");
    EXPECT_EQ(RunFigures(*run), before) << "the stopped command changed the history";
    EXPECT_EQ(ListShown(*m_panel), shownBefore) << "the panel shows another list";
    EXPECT_EQ(run->Models()->CurrentModel(), current);
    EXPECT_EQ(run->Changed(), changedBefore);
    EXPECT_EQ(FileModels(*run), fileBefore) << "the working file does not hold the models it held";
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed";
    EXPECT_TRUE(Shell().MenuReachable(cmd::kImportModels)) << "the window does not answer";

    // To its end.
    Shell().m_prompts.clear();
    {
        testsupport::TurnCounter turns;
        Give(window, c);
        EXPECT_GT(turns.Turns, 1) << "the window's thread took no turn during the work";
    }
    ExpectNothingSaid("the command");
    const auto items = run->Models()->Items();
    if (c.Reaches == Reach::Imported) {
        ASSERT_GT(items.size(), before.size()) << "nothing was imported";
        for (std::size_t k = 0; k < before.size(); ++k)
            EXPECT_EQ(FiguresOf(*items[k]), before[k]) << "a model the import did not bring changed";
    } else {
        ASSERT_EQ(items.size(), before.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "model " << k + 1);
            const bool reached = items[k] == m_copies.front()
                                 || (c.Reaches == Reach::BothCopies && items[k] == m_copies.back());
            if (!reached) {
                EXPECT_EQ(FiguresOf(*items[k]), before[k]) << "a model the command is not about changed";
                continue;
            }
            if (c.Training) {
                EXPECT_NE(items[k]->TrainingFitness(), before[k].TrainingFitness) << "not refreshed";
            } else {
                EXPECT_EQ(items[k]->TrainingFitness(), before[k].TrainingFitness);
            }
            if (c.Testing) {
                EXPECT_NE(items[k]->TestingFitness(), before[k].TestingFitness) << "not tested";
            }
        }
    }
    EXPECT_NE(ListShown(*m_panel), shownBefore) << "the panel shows the list it showed before";
    EXPECT_EQ(FileModels(*run), HeldModels(*run)) << "the working file does not hold the run's models";
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
}

INSTANTIATE_TEST_SUITE_P(EachCommandAndPoint, HistoryCommandsStopJourney, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

} // namespace
} // namespace journeys
