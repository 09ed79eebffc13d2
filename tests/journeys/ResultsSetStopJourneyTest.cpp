// The Results panel's data-set options on a run large enough for the wait
// form: Validation chosen and its test stopped (as the records are read, or
// part way through them) leaves Training chosen, with its records, labels,
// matrix and the run's stored status as they were; chosen again and not
// stopped, the validation records are shown.
#include "JourneyFixture.h"

#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/results/ResultsControlHelper.h"
#include "library/results/ResultsPresenter.h"
#include "library/results/ctlResults.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/runfile/keys/Status.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"

#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
// The records the generated run trains on (the rest validate).
constexpr long kTraining = kRecords - kRecords / 10;
constexpr long kValidation = kRecords / 10;

struct StopCase {
    const char* Name;
    // The share of the validation records tested when Cancel is clicked;
    // below 0: as soon as the wait form shows, while the records are read.
    double From;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }

// What the panel shows: every named label's text, the grid's rows, the
// data-set options.
struct Shown {
    QMap<QString, QString> Labels;
    long Rows = 0;
    bool Training = false, Validation = false;
    bool operator==(const Shown&) const = default;
};

Shown Read(results::ctlResults& panel)
{
    Shown s;
    for (const QLabel* label : panel.findChildren<QLabel*>())
        if (!label->objectName().isEmpty() && label->isVisible())
            s.Labels[label->objectName()] = label->text();
    if (auto* grid = panel.findChild<controls::MRVNFlexGrid*>(QStringLiteral("dgData")))
        s.Rows = grid->Rows();
    s.Training = panel.findChild<QRadioButton*>(QStringLiteral("optSet(1)"))->isChecked();
    s.Validation = panel.findChild<QRadioButton*>(QStringLiteral("optSet(2)"))->isChecked();
    return s;
}

class ResultsSetStopJourney : public JourneyFixture, public testing::WithParamInterface<StopCase> {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = Folder() + QStringLiteral("/sets.gep");
        // Wide enough that testing either set deserves the wait form.
        testsupport::GeneratedRun spec;
        spec.Records = kRecords;
        spec.Inputs = int(results::ResultsControlHelper::ResultsProgressThreshold() / kValidation) + 1;
        spec.Seed = 23;
        spec.Source = QStringLiteral("sets.csv");
        spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] - x[2]; };
        testsupport::WriteGeneratedRun(spec, QStringLiteral(MRVN_BIN_DIR "/templates/FF_1_3.db"), s_run);
    }

protected:
    static inline QString s_run;
};

TEST_P(ResultsSetStopJourney, AStoppedChoiceOfValidationLeavesTheTrainingFiguresShown)
{
    const StopCase& c = GetParam();
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("sets-") + QLatin1String(c.Name) + QStringLiteral(".gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("2")));
    const auto run = RunOf(window);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsResultsProgress(run.get(), IRun::kValidation));

    // The training set, tested to its end.
    ASSERT_TRUE(ShowView(window, QStringLiteral("Results")));
    auto* panel = qobject_cast<results::ctlResults*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    const results::ResultsPresenter& presenter = panel->Presenter();
    ASSERT_TRUE(Shell().WaitFor([&] { return !presenter.Computing(); }));
    const Shown training = Read(*panel);
    ASSERT_EQ(training.Rows, kTraining);
    ASSERT_TRUE(training.Training);
    const QString storedSet =
        foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kResultsDataSet), run.get(), QString())
            .toString();
    Shell().m_prompts.clear();

    // Validation chosen, its test stopped.
    const auto choose = [&] { EXPECT_TRUE(ClickButton(window, QStringLiteral("optSet(2)"))); };
    if (c.From < 0) {
        testsupport::FormStopper<foundation::frmWait> stopper;
        choose();
        stopper.Finish();
        EXPECT_TRUE(stopper.Clicked) << "the validation test showed no wait form";
    } else {
        testsupport::CancelWhileItRuns("the validation test", foundation::WaitHelpers::ProgressProbe(),
                                       testsupport::WaitFormCancel, c.From, choose);
    }
    ASSERT_TRUE(Shell().WaitFor([&] { return !presenter.Computing(); }));
    EXPECT_EQ(Read(*panel), training) << "the panel shows other figures, or other options, after the stop";
    EXPECT_EQ(presenter.DataSetIndex(), results::resultsset::kTraining);
    EXPECT_EQ(presenter.ProcessedCount(), kTraining);
    EXPECT_EQ(foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kResultsDataSet), run.get(), QString())
                  .toString(),
              storedSet);
    ExpectNothingSaid("the stopped test");

    // Chosen again and not stopped: the validation records.
    ASSERT_TRUE(ClickButton(window, QStringLiteral("optSet(2)")));
    ASSERT_TRUE(Shell().WaitFor([&] { return !presenter.Computing(); }));
    const Shown validation = Read(*panel);
    EXPECT_TRUE(validation.Validation);
    EXPECT_FALSE(validation.Training);
    EXPECT_EQ(validation.Rows, kValidation);
    EXPECT_EQ(presenter.DataSetIndex(), results::resultsset::kValidation);
}

// The wait form of a test says how many records are processed while it
// works: "0 processed records." while the records are read, then the count
// as the records are processed; its words are never empty meanwhile.
class ResultsCounterJourney : public ResultsSetStopJourney {};

TEST_F(ResultsCounterJourney, TheWaitFormCountsTheRecordsProcessed)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("counter.gep"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("2")));
    const auto run = RunOf(window);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsResultsProgress(run.get(), IRun::kTraining));

    // The test is held half way through the records until the form's words
    // were read on the window's thread.
    std::mutex mutex;
    std::condition_variable read;
    bool released = false;
    std::atomic<bool> held{false};
    const auto release = [&] {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        read.notify_all();
    };
    const double halfWay = results::ctlResults::kReadingShare + (1.0 - results::ctlResults::kReadingShare) / 2;
    foundation::WaitHelpers::ProgressProbe() = [&](double share) {
        if (share < halfWay || share >= 1.0 || held.exchange(true))
            return;
        std::unique_lock lock(mutex);
        read.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
    };
    QStringList shown; // the form's words, each change once
    static const QRegularExpression counted(QStringLiteral("^(\\d+) processed records\\.$"));
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<foundation::frmWait*>(top);
            if (!form || !form->isVisible())
                continue;
            const QString text = form->findChild<QLabel*>(QStringLiteral("lblValue"))->text();
            if (shown.isEmpty() || shown.back() != text)
                shown << text;
            const QRegularExpressionMatch m = counted.match(text);
            if (held && m.hasMatch() && m.captured(1).toLong() > 0)
                release();
        }
    });
    look.start();
    ASSERT_TRUE(ShowView(window, QStringLiteral("Results")));
    auto* panel = qobject_cast<results::ctlResults*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Shell().WaitFor([&] { return !panel->Presenter().Computing(); }));
    look.stop();
    release();
    foundation::WaitHelpers::ProgressProbe() = nullptr;
    EXPECT_TRUE(held) << "the test told no share past half way";
    EXPECT_EQ(panel->Presenter().ProcessedCount(), kTraining);

    // From the first words on: the count, first 0, then records processed.
    const qsizetype first = shown.indexOf(QStringLiteral("0 processed records."));
    ASSERT_GE(first, 0) << shown.join(QStringLiteral(" | ")).toStdString();
    long highest = 0;
    for (qsizetype i = first; i < shown.size(); ++i) {
        const QRegularExpressionMatch m = counted.match(shown[i]);
        ASSERT_TRUE(m.hasMatch()) << "the form read \"" << shown[i].toStdString() << "\"";
        const long count = m.captured(1).toLong();
        EXPECT_GE(count, highest) << "the count went back";
        EXPECT_LE(count, kTraining);
        highest = count;
    }
    EXPECT_GT(highest, 0) << "no record was counted: " << shown.join(QStringLiteral(" | ")).toStdString();
    for (qsizetype i = 0; i < first; ++i)
        EXPECT_TRUE(shown[i].isEmpty()) << shown[i].toStdString();
}

INSTANTIATE_TEST_SUITE_P(WhereStopped, ResultsSetStopJourney,
                         testing::Values(StopCase{"AsTheRecordsAreRead", -1}, StopCase{"PartWay", 0.3}),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.Name; });

} // namespace
} // namespace journeys
