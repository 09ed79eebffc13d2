// Long work that leaves the window open: while it runs behind its progress
// form (and between its forms, while its steps take turns of the window),
// F5 is pressed on the main window at every turn of its event loop, as a
// user presses it again and again. The window is locked all along: START is
// grey, no evolution starts beside the work, and the work comes to its end
// (a freeze fails the case rather than hanging it). Afterwards START is
// back. On a logistic-regression run of 100,000 generated records with the
// models of a short run: the Results panel's choice of the validation set,
// File > Convert to Classification, History > Update All Thresholds and
// Class Representation's Invert.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/document/tree/frmTree.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/results/ResultsControlHelper.h"
#include "library/runner/RunPresenter.h"
#include "library/runner/ctlRun.h"
#include "shell/BaseChild.h"
#include "support/GeneratedRun.h"
#include "support/Watchdog.h"

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
// How long a case may take before it counts as frozen.
constexpr auto kFrozenAfter = std::chrono::seconds(240);

bool WaitFormShown()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<foundation::frmWait*>(top) && top->isVisible())
            return true;
    return false;
}

// From the moment the work showed its progress form or told its first
// share, F5 goes to the main window at every turn of the window's thread
// while a progress form shows or START is grey, until Finish. The work is held at its first share until F5 was pressed a
// few times meanwhile, so that the presses land while it runs. Notes what
// a user would have seen.
class F5AtEveryTurn {
public:
    F5AtEveryTurn(std::function<void()> pressF5, std::function<bool()> startOffered,
                  const runner::RunPresenter& presenter)
        : m_press(std::move(pressF5))
        , m_startOffered(std::move(startOffered))
        , m_presenter(presenter)
    {
        foundation::WaitHelpers::ProgressProbe() = [this](double) {
            if (m_told.exchange(true))
                return;
            std::unique_lock lock(m_mutex);
            m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_release; });
        };
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Turn(); });
        m_timer.start();
    }
    ~F5AtEveryTurn()
    {
        Finish();
        foundation::WaitHelpers::ProgressProbe() = nullptr;
    }
    void Finish()
    {
        m_timer.stop();
        Release();
    }

    long Presses = 0, PressesWhileShown = 0, PressesWhileHeld = 0;
    bool StartOfferedWhileShown = false;
    bool StartedBeside = false;

private:
    void Turn()
    {
        const bool shown = WaitFormShown();
        m_begun = m_begun || shown || m_told;
        if (!m_begun || m_inTurn)
            return;
        // Between its forms the work is under way while the window stays
        // locked; once START is back without a form, the work has ended
        // and F5 would rightly start an evolution.
        const bool offered = m_startOffered();
        if (!shown && offered)
            return;
        // A press lets events run: a turn inside it waits for the next.
        m_inTurn = true;
        if (shown && offered)
            StartOfferedWhileShown = true;
        m_press();
        ++Presses;
        if (shown)
            ++PressesWhileShown;
        if (m_told && !m_releasedOnce)
            if (++PressesWhileHeld >= 3) {
                m_releasedOnce = true;
                Release();
            }
        if (m_presenter.SeriesActive())
            StartedBeside = true;
        m_inTurn = false;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
    }

    std::function<void()> m_press;
    std::function<bool()> m_startOffered;
    const runner::RunPresenter& m_presenter;
    std::atomic<bool> m_told{false};
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    bool m_releasedOnce = false;
    bool m_begun = false;
    bool m_inTurn = false;
    QTimer m_timer;
};

enum class Work {
    ResultsValidation,
    ConvertToClassification,
    UpdateAllThresholds,
    InvertClasses,
};

struct Case {
    const char* Name;
    Work What;
};
// Its name in test listings (and so in CTest's names).
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

const Case kCases[] = {
    {"ResultsValidation", Work::ResultsValidation},
    {"ConvertToClassification", Work::ConvertToClassification},
    {"UpdateAllThresholds", Work::UpdateAllThresholds},
    {"InvertClasses", Work::InvertClasses},
};

class LongWorkLockJourney : public JourneyFixture, public testing::WithParamInterface<Case> {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        testsupport::GeneratedRun spec;
        spec.Records = kRecords;
        // Inputs enough that the validation set's results are worked out
        // behind the progress form.
        spec.Inputs = int(results::ResultsControlHelper::ResultsProgressThreshold() / (kRecords / 10)) + 1;
        spec.Seed = 59;
        spec.Classes = true;
        spec.Logistic = true;
        spec.Source = QStringLiteral("locked.csv");
        spec.Response = [](const std::vector<double>& x) { return x[0] - 0.6 * x[1] + 0.3 * x[3] > 0 ? 1.0 : 0.0; };
        s_run = WriteGeneratedRun(QStringLiteral("locked-logistic.gep"), spec, "FF_1_3.db");
    }

protected:
    void TearDown() override
    {
        document::frmTree::AskClassRepresentation() = m_askClasses;
        foundation::WaitHelpers::ProgressProbe() = nullptr;
        Shell().m_dialogs->Saves.clear();
        Shell().m_answers.clear();
        JourneyFixture::TearDown();
    }

    // Starts the work as a user does; true when it could be started.
    bool Give(Work what, shell::BaseChild* window, const QString& target)
    {
        switch (what) {
        case Work::ResultsValidation: {
            auto* validation = VisiblePanel(window)->findChild<QRadioButton*>(QStringLiteral("optSet(2)"));
            if (!validation || !validation->isEnabled())
                return false;
            validation->click();
            return true;
        }
        case Work::ConvertToClassification:
            // Not saved under the old name first; saved as the target.
            Shell().m_answers = {7};
            Shell().m_dialogs->Saves.push_back(target);
            return Shell().ClickMenu(cmd::kConvertToClassification);
        case Work::UpdateAllThresholds: return Shell().ClickMenu(cmd::kUpdateAllThresholds);
        case Work::InvertClasses:
            document::frmTree::AskClassRepresentation() = [](IRun&, QWidget*, bool& invert) {
                invert = true;
                return true;
            };
            return Shell().ClickMenu(cmd::kClassRepresentation);
        }
        return false;
    }

    static QString s_run;
    std::function<bool(IRun&, QWidget*, bool&)> m_askClasses = document::frmTree::AskClassRepresentation();
};

QString LongWorkLockJourney::s_run;

TEST_P(LongWorkLockJourney, F5DuringTheWorkStartsNothingAndTheWorkEnds)
{
    const Case& c = GetParam();
    shell::BaseChild* window = OpenCopy(s_run, QLatin1String(c.Name) + QStringLiteral(".gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    ASSERT_TRUE(Evolve(window, QStringLiteral("2"))) << "the generated run did not evolve";
    const auto run = RunOf(window);
    ASSERT_GT(run->Models()->Count(), 0);
    ASSERT_EQ(run->ProblemCategory(), categories::kLogisticRegression);
    runner::ctlRun* runPanel = RunPanel(window);
    ASSERT_NE(runPanel, nullptr);
    const runner::RunPresenter& presenter = runPanel->Presenter();
    const std::size_t runsBefore = presenter.Runs().size();
    if (c.What == Work::ResultsValidation) {
        ASSERT_TRUE(ShowView(window, QStringLiteral("Results")));
    }
    if (c.What == Work::UpdateAllThresholds) {
        ASSERT_TRUE(ShowView(window, QStringLiteral("History")));
    }
    const QString target = Folder() + QLatin1Char('/') + QLatin1String(c.Name) + QStringLiteral("-converted.gep");
    QFile::remove(target);
    Shell().m_prompts.clear();

    {
        const testsupport::Watchdog watchdog(c.Name, kFrozenAfter);
        F5AtEveryTurn f5([this] { PressKey(Qt::Key_F5); }, [] { return Shell().MenuReachable(cmd::kStart); },
                         presenter);
        ASSERT_TRUE(Give(c.What, window, target)) << "the work could not be started";
        f5.Finish();
        EXPECT_GT(f5.PressesWhileShown, 0) << "no progress form showed while F5 was pressed";
        EXPECT_GE(f5.PressesWhileHeld, 3) << "the work told no share while F5 was pressed";
        EXPECT_FALSE(f5.StartOfferedWhileShown) << "START was on while the progress form showed";
        EXPECT_FALSE(f5.StartedBeside) << "an evolution started beside the work";
    }
    EXPECT_EQ(presenter.Runs().size(), runsBefore) << "an evolution ran beside the work";
    EXPECT_FALSE(presenter.SeriesActive());
    EXPECT_FALSE(run->IsBusy());
    for (const auto& prompt : Shell().m_prompts)
        EXPECT_FALSE(prompt.Text.contains(QStringLiteral("could not"))) << prompt.Text.toStdString();
    if (c.What == Work::ConvertToClassification) {
        EXPECT_EQ(run->ProblemCategory(), categories::kClassification) << "the conversion did not end";
    }
    // The lock went with the work.
    EXPECT_TRUE(Shell().WaitFor([] { return Shell().MenuReachable(cmd::kStart); }, 5000))
        << "START stayed grey after the work";
}

INSTANTIATE_TEST_SUITE_P(EachWork, LongWorkLockJourney, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.Name; });

using ConversionMenuJourney = JourneyFixture;

// A conversion changes the run's category while the window is locked: once
// it ends, File > Convert offers the conversion back and no longer the one
// just done, without another tab shown first.
TEST_F(ConversionMenuJourney, AfterAConversionFileConvertOffersTheWayBack)
{
    shell::BaseChild* window = OpenSample(QStringLiteral("BreastCancer.gep"), QStringLiteral("ConvertedBack.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_TRUE(Evolve(window, QStringLiteral("3")));
    ASSERT_EQ(run->ProblemCategory(), categories::kClassification);
    EXPECT_TRUE(Shell().MenuReachable(cmd::kConvertToLogisticRegression));
    EXPECT_FALSE(Shell().MenuReachable(cmd::kConvertToClassification));

    struct Step {
        long Command;
        long Category;
        long Back;
    };
    const Step steps[] = {
        {cmd::kConvertToLogisticRegression, categories::kLogisticRegression, cmd::kConvertToClassification},
        {cmd::kConvertToClassification, categories::kClassification, cmd::kConvertToLogisticRegression},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Command);
        const QString target = Folder() + QStringLiteral("/converted-back-%1.gep").arg(++n);
        QFile::remove(target);
        Shell().m_answers = {7};
        Shell().m_dialogs->Saves.push_back(target);
        ASSERT_TRUE(Shell().ClickMenu(step.Command));
        Shell().m_dialogs->Saves.clear();
        Shell().m_answers.clear();
        ASSERT_EQ(run->ProblemCategory(), step.Category) << "the conversion did not end";
        EXPECT_TRUE(Shell().MenuReachable(step.Back)) << "the conversion back is not offered";
        EXPECT_FALSE(Shell().MenuReachable(step.Command)) << "the conversion just done is still offered";
        EXPECT_EQ(Shell().MenuReachable(cmd::kClassRepresentation),
                  step.Category == categories::kLogisticRegression);
    }
}

} // namespace
} // namespace journeys
