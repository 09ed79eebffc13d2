// A time-series run of 100,000 values: a change of its window on the
// Settings panel forms the records anew behind the wait form. Stopped while
// it writes, the run, its file and the box are as they were and the window
// answers; the same change then completes.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/core/runfile/keys/General.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/KeyClicks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace journeys {
namespace {

constexpr int kValues = 100000;

// The records and the values held back of the working file, row by row, as
// one digest.
QByteArray SeriesDigest(const QString& workingFile)
{
    return RecordsDigest(workingFile, {"TrainingSet", "TimeSeriesTestingSet"});
}

class SeriesWindowsStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        s_run = WriteGeneratedSeries(QStringLiteral("series-large.gep"), kValues, 10, 31);
    }

protected:
    // Types a value into a box of the Settings panel and presses Enter.
    static void Type(QLineEdit* box, const QString& value)
    {
        box->setFocus();
        box->selectAll();
        testsupport::KeyClicks(box, value);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &release);
    }

    static QString s_run;
};

QString SeriesWindowsStopJourney::s_run;

long Embedding(IRun& run)
{
    return static_cast<long>(
        foundation::RunHelper::GetParam(QLatin1String(runfile::keys::kTsEmbeddDim), &run, 0).toDouble());
}

TEST_F(SeriesWindowsStopJourney, AWindowChangeStoppedLeavesTheRunAsItWasThenCompletes)
{
    shell::BaseChild* window = OpenCopy(s_run, QStringLiteral("series-stop.gep"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForComplete(window));
    ASSERT_EQ(Embedding(*run), 10);
    const QByteArray dataBefore = SeriesDigest(run->Path());
    const int rows = run->GetDataset(IRun::kTraining)->Rows();
    ASSERT_EQ(run->GetDataset(IRun::kTraining)->TerminalCount(), 10);

    ASSERT_TRUE(Shell().ClickMenu(cmd::kTimeSeriesSettings));
    QWidget* panel = VisiblePanel(window);
    ASSERT_NE(panel, nullptr);
    auto* box = panel->findChild<QLineEdit*>(QLatin1String(runfile::keys::kTsEmbeddDim));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->text(), "10");
    Shell().m_prompts.clear();

    testsupport::CancelWhileItRuns("the change", foundation::WaitHelpers::ProgressProbe(), testsupport::WaitFormCancel,
                                   1e-9, [&] { Type(box, QStringLiteral("8")); });
    EXPECT_EQ(SeriesDigest(run->Path()), dataBefore) << "a stopped change wrote records";
    EXPECT_EQ(Embedding(*run), 10) << "the run took the stopped change";
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->TerminalCount(), 10);
    EXPECT_EQ(run->GetDataset(IRun::kTraining)->Rows(), rows);
    EXPECT_EQ(box->text(), "10") << "the box kept the stopped value";
    EXPECT_TRUE(panel->isEnabled()) << "the Settings panel stayed out of reach";

    // The window answers: the same change runs to its end.
    EXPECT_TRUE(Shell().MenuReachable(cmd::kTimeSeriesSettings));
    Shell().m_prompts.clear();
    Type(box, QStringLiteral("8"));
    ExpectNothingSaid("the change");
    EXPECT_EQ(Embedding(*run), 8);
    EXPECT_EQ(box->text(), "8");
    const auto training = run->GetDataset(IRun::kTraining);
    EXPECT_EQ(training->TerminalCount(), 8);
    EXPECT_EQ(training->Rows(), rows + 2);
    EXPECT_NE(SeriesDigest(run->Path()), dataBefore);
    // Record j's first input is the series' value j, its response value j + 8.
    EXPECT_DOUBLE_EQ(training->GetItem(8, 0), training->GetItem(0, 8));
}

} // namespace
} // namespace journeys
