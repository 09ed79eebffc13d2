// History > Update All Thresholds and Update Current Threshold on runs of
// 100,000 records with the models of a short run and two copies of its
// best. On a classification run whose thresholds its training records give,
// the models are tested behind the History panel's wait form; on a logistic
// regression run the engine works their figures out behind it first. Stopped
// as the records are read, after the first model, or while the figures are
// worked out, every model the work did not reach keeps its threshold (and
// slope and intercept), in the run and in its working file, the user's file
// is as it was and the window answers; then the same command runs to its
// end and every model has a threshold of its own.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/history/BatchTester.h"
#include "library/history/HistoryPresenter.h"
#include "library/history/ctlHistory.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/ThresholdTypes.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"

#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <ostream>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
// Thresholds no test gives: the copies of the best model start with these.
constexpr double kMadeUp[] = {12345.5, -12345.5};

testsupport::GeneratedRun Records(bool logistic)
{
    testsupport::GeneratedRun spec;
    spec.Records = kRecords;
    spec.Inputs = 5;
    spec.Seed = 53;
    spec.Classes = true;
    spec.Logistic = logistic;
    spec.Source = QStringLiteral("thresholds.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] + 0.4 * x[1] - 0.3 * x[3] > 0 ? 1.0 : 0.0; };
    return spec;
}

// The figures of a model the threshold commands change.
struct Figures {
    double Threshold = 0, Slope = 0, Intercept = 0;
    bool operator==(const Figures&) const = default;
};

void PrintTo(const Figures& f, std::ostream* os)
{
    *os << "threshold " << f.Threshold << ", slope " << f.Slope << ", intercept " << f.Intercept;
}

Figures FiguresOf(const IModel& m) { return {m.RoundingThreshold(), m.Slope(), m.Intercept()}; }

// By model id: as the run holds them (a model not yet stored has an id of
// its own until it is), and as its working file does.
using ModelFigures = std::map<long, Figures>;

ModelFigures RunFigures(IRun& run)
{
    ModelFigures figures;
    for (const auto& m : run.Models()->Items())
        figures[m->ModelId()] = FiguresOf(*m);
    return figures;
}

// In the history's order.
std::vector<Figures> ListFigures(IRun& run)
{
    std::vector<Figures> figures;
    for (const auto& m : run.Models()->Items())
        figures.push_back(FiguresOf(*m));
    return figures;
}

ModelFigures FileFigures(IRun& run)
{
    ModelFigures figures;
    for (const auto& m : runfile::RunFileReader(run.Path().toStdString()).ReadModels(true))
        figures[long(m.Id)] = {m.RoundingThreshold, m.Slope, m.Intercept};
    return figures;
}

// Where the work is stopped.
enum class StopPoint {
    RecordsRead,     // the testing pass's Stop, as its records are read
    AfterFirstModel, // the testing pass's Stop, once the first model is delivered
    FiguresWorkedOut // the wait form's Stop while the engine works the logistic figures out
};

struct Case {
    const char* Name;
    bool Logistic;
    long Command;
    StopPoint Point;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

const Case kCases[] = {
    {"ClassesAllAsTheRecordsAreRead", false, cmd::kUpdateAllThresholds, StopPoint::RecordsRead},
    {"ClassesAllAfterTheFirstModel", false, cmd::kUpdateAllThresholds, StopPoint::AfterFirstModel},
    {"ClassesCurrentAsTheRecordsAreRead", false, cmd::kUpdateCurrentThreshold, StopPoint::RecordsRead},
    {"LogisticAllWhileWorkedOut", true, cmd::kUpdateAllThresholds, StopPoint::FiguresWorkedOut},
    {"LogisticCurrentWhileWorkedOut", true, cmd::kUpdateCurrentThreshold, StopPoint::FiguresWorkedOut},
};

// The engine's tester with the History panel's wait form's Stop clicked
// from the pass's own turn on the window's thread: at its first question
// (the records still being read) or once the first model was delivered.
// Notes the models delivered.
class StopTheTests final : public history::IModelBatchTester {
public:
    StopTheTests(QWidget* panel, StopPoint point) : m_panel(panel), m_point(point) {}

    bool TestModels(IRun& run, long dataSet, const std::vector<std::shared_ptr<IModel>>& models,
                    const history::BatchCallbacks& callbacks) override
    {
        history::BatchCallbacks watched = callbacks;
        watched.StopRequested = [&] {
            if (m_point == StopPoint::RecordsRead && Delivered.empty())
                ClickStop();
            return callbacks.StopRequested();
        };
        watched.Done = [&](std::size_t i, std::span<const double> statistics, long result) {
            callbacks.Done(i, statistics, result);
            Delivered.push_back(models[i]);
            if (m_point == StopPoint::AfterFirstModel && Delivered.size() == 1)
                ClickStop();
        };
        return m_engine.TestModels(run, dataSet, models, watched);
    }

    std::vector<std::shared_ptr<IModel>> Delivered;
    bool Clicked = false;

private:
    void ClickStop()
    {
        if (Clicked || !m_panel)
            return;
        auto* wait = m_panel->findChild<foundation::frmWait*>();
        if (auto* stop = wait && wait->isVisible() ? wait->findChild<QPushButton*>(QStringLiteral("cmdStop")) : nullptr) {
            stop->click();
            Clicked = true;
        }
    }

    history::EngineBatchTester m_engine;
    QPointer<QWidget> m_panel;
    StopPoint m_point;
};

using testsupport::TurnCounter;

class HistoryThresholdsStopJourney : public JourneyFixture, public testing::WithParamInterface<Case> {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_classes = WriteGeneratedRun(QStringLiteral("thresholds-classes.gep"), Records(false), "CL_1_3.db");
        s_logistic = WriteGeneratedRun(QStringLiteral("thresholds-logistic.gep"), Records(true), "FF_1_3.db");
    }

protected:
    void TearDown() override
    {
        if (m_panel)
            m_panel->Presenter().SetTester(nullptr);
        foundation::WaitHelpers::ProgressProbe() = nullptr;
        JourneyFixture::TearDown();
    }

    // A copy of the run opened, its thresholds worked out from its training
    // records (a classification run's by its ROC curve), with the models of
    // a short run and two copies of the best with made-up figures, the
    // first copy current; the History panel shown.
    shell::BaseChild* Open(const Case& c)
    {
        shell::BaseChild* window =
            OpenCopy(c.Logistic ? s_logistic : s_classes, QLatin1String(c.Name) + QStringLiteral(".gep"));
        if (!window || !WaitForComplete(window))
            return nullptr;
        const auto run = RunOf(window);
        if (!c.Logistic)
            foundation::RunHelper::SetParam(QString::fromLatin1(runfile::keys::kThresholdType),
                                            qlonglong(runfile::thresholdtype::kRoc), run.get());
        if (!Evolve(window, QStringLiteral("2")))
            return nullptr;
        IModelHistory* models = run->Models();
        const auto best = models->CurrentModel();
        if (!best)
            return nullptr;
        std::shared_ptr<IModel> first;
        for (double madeUp : kMadeUp) {
            auto copy = models->NewModel(*run);
            QString error;
            EXPECT_TRUE(copy->SetChromosomeText(best->ChromosomeText(), error)) << error.toStdString();
            copy->SetRoundingThreshold(madeUp);
            copy->SetSlope(madeUp / 1000);
            copy->SetIntercept(-madeUp / 1000);
            if (!first)
                first = copy;
        }
        models->SetCurrentModel(first);
        if (!ShowView(window, QStringLiteral("History")))
            return nullptr;
        m_panel = qobject_cast<history::ctlHistory*>(VisiblePanel(window));
        return m_panel ? window : nullptr;
    }

    QPointer<history::ctlHistory> m_panel;
    static QString s_classes, s_logistic;
};

QString HistoryThresholdsStopJourney::s_classes, HistoryThresholdsStopJourney::s_logistic;

TEST_P(HistoryThresholdsStopJourney, StoppedLeavesTheModelsNotReachedAsTheyWereThenCompletes)
{
    const Case& c = GetParam();
    shell::BaseChild* window = Open(c);
    ASSERT_NE(window, nullptr) << "the generated run did not open with models";
    const auto run = RunOf(window);
    const auto current = run->Models()->CurrentModel();
    ASSERT_GE(run->Models()->Count(), 3);
    const std::vector<Figures> before = ListFigures(*run);
    const QByteArray userFile = Checksum(run->OriginalPath());
    Shell().m_prompts.clear();

    // Stopped.
    std::vector<std::shared_ptr<IModel>> delivered;
    if (c.Point == StopPoint::FiguresWorkedOut) {
        testsupport::CancelWhileItRuns("the thresholds' figures", foundation::WaitHelpers::ProgressProbe(),
                                       testsupport::WaitFormCancel, 0.0,
                                       [&] { EXPECT_TRUE(Shell().ClickMenu(c.Command)); });
    } else {
        StopTheTests tester(m_panel, c.Point);
        m_panel->Presenter().SetTester(&tester);
        TurnCounter turns;
        EXPECT_TRUE(Shell().ClickMenu(c.Command));
        m_panel->Presenter().SetTester(nullptr);
        ASSERT_TRUE(tester.Clicked) << "the testing pass showed no Stop";
        EXPECT_GT(turns.Turns, 1) << "the window's thread took no turn during the pass";
        delivered = tester.Delivered;
        EXPECT_EQ(delivered.size(), c.Point == StopPoint::AfterFirstModel ? 1u : 0u) << "models delivered after the Stop";
    }
    ExpectNothingSaid("a stopped threshold update");
    const auto items = run->Models()->Items();
    ASSERT_EQ(items.size(), before.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "model " << k + 1);
        if (std::find(delivered.begin(), delivered.end(), items[k]) == delivered.end())
            EXPECT_EQ(FiguresOf(*items[k]), before[k]) << "a model the stopped work did not reach changed";
        else
            EXPECT_NE(items[k]->RoundingThreshold(), IModel::kThresholdRecalculate);
    }
    EXPECT_EQ(FileFigures(*run), RunFigures(*run)) << "the working file does not hold the run's models";
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile);
    EXPECT_TRUE(Shell().MenuReachable(c.Command)) << "the window does not answer";

    // To its end: the models the command is about have thresholds of their
    // own; the two copies, one program, the same one.
    Shell().m_prompts.clear();
    {
        TurnCounter turns;
        EXPECT_TRUE(Shell().ClickMenu(c.Command));
        EXPECT_GT(turns.Turns, 1) << "the window's thread took no turn during the work";
    }
    ExpectNothingSaid("a threshold update");
    const std::vector<Figures> done = ListFigures(*run);
    for (const auto& m : run->Models()->Items()) {
        SCOPED_TRACE(testing::Message() << "model " << m->ModelId());
        EXPECT_NE(m->RoundingThreshold(), IModel::kThresholdRecalculate);
        if (c.Command == cmd::kUpdateAllThresholds || m == current) {
            for (double madeUp : kMadeUp)
                EXPECT_NE(m->RoundingThreshold(), madeUp) << "the threshold was not worked out";
        }
    }
    const std::size_t n = items.size();
    if (c.Command == cmd::kUpdateAllThresholds) {
        EXPECT_EQ(items[n - 2]->RoundingThreshold(), items[n - 1]->RoundingThreshold());
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            if (items[k] != current) {
                EXPECT_EQ(done[k], before[k]) << "model " << k + 1;
            }
        }
    }
    EXPECT_EQ(FileFigures(*run), RunFigures(*run)) << "the working file does not hold the run's models";
    EXPECT_EQ(Checksum(run->OriginalPath()), userFile) << "the user's file changed without a save";
}

INSTANTIATE_TEST_SUITE_P(EachCommandAndPoint, HistoryThresholdsStopJourney, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

} // namespace
} // namespace journeys
