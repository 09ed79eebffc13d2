// The Results panel's table sorted and copied, and the Data panel's records
// copied, on a generated run of 100,000 records: each runs off the window's
// thread behind the wait form. Cancelled while it runs, the table, the menu
// and the clipboard are as they were, the run's file too, and the window
// answers; the same command then goes to its end.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/data/ctlData.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/foundation/WaitHelpers.h"
#include "library/results/ResultsControlHelper.h"
#include "library/results/ResultsPresenter.h"
#include "library/results/ctlResults.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"
#include "support/EventLoopProbes.h"
#include "support/GeneratedRun.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
constexpr long kTraining = kRecords - kRecords / 10;
// Inputs enough that the statistics of the validation set's 10,000 records
// are worked out behind the progress form, and take long enough to be
// cancelled as it shows.
constexpr int kInputs = 40;

class TableCopiesStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        testsupport::GeneratedRun spec;
        spec.Records = kRecords;
        spec.Inputs = kInputs;
        spec.Seed = 23;
        spec.Response = [](const std::vector<double>& x) { return x[0] * x[1] - x[2]; };
        s_run = WriteGeneratedRun(QStringLiteral("tables.gep"), spec, "FF_1_3.db");
    }

protected:
    // Opens the generated run.
    shell::BaseChild* Open()
    {
        shell::BaseChild* window = OpenFile(s_run);
        return window && WaitForComplete(window) ? window : nullptr;
    }
    // Opens it and evolves a few generations, so that the history holds
    // models.
    shell::BaseChild* OpenWithModels()
    {
        shell::BaseChild* window = Open();
        EXPECT_TRUE(window && Evolve(window, QStringLiteral("3"))) << "the generated run did not evolve";
        return window && RunOf(window)->Models()->Count() > 0 ? window : nullptr;
    }

    static QString s_run;
};

QString TableCopiesStopJourney::s_run;

// The visible entry of the Results grid's menu by object name.
QAction* GridEntry(results::ctlResults& panel, const QString& name)
{
    panel.OpenGridMenu(QPoint());
    for (QAction* action : panel.findChildren<QAction*>(name))
        if (action->isVisible())
            return action;
    return nullptr;
}

// The texts of the grid's first rows.
QStringList Shown(const controls::MRVNFlexGrid& grid)
{
    QStringList rows;
    for (long r = 1; r < std::min<long>(grid.GridRows(), 6); ++r) {
        QStringList cells;
        for (long c = 0; c < grid.GridCols(); ++c)
            cells << grid.GridText(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

TEST_F(TableCopiesStopJourney, ResultsSortAndCopyCancelledLeaveTheTableAsItWasThenComplete)
{
    shell::BaseChild* window = OpenWithModels();
    ASSERT_NE(window, nullptr) << "the generated run did not evolve models";
    const QByteArray fileBefore = Checksum(s_run);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kTrainingResults));
    auto* panel = qobject_cast<results::ctlResults*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    const results::ResultsPresenter& presenter = panel->Presenter();
    ASSERT_TRUE(Shell().WaitFor([&] { return presenter.ProcessedCount() == kTraining; }, 60000));
    ASSERT_GE(kTraining, results::ctlResults::kTableWorkBehindWait);
    auto* grid = panel->findChild<controls::MRVNFlexGrid*>(QStringLiteral("dgData"));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(presenter.DisplayKind(), results::sortmode::kUnsorted);
    const QStringList unsorted = Shown(*grid);
    ASSERT_FALSE(unsorted.isEmpty());

    // "Sort by Target", cancelled while it sorts.
    QAction* byTarget = GridEntry(*panel, QStringLiteral("mnuSortBy(2)"));
    ASSERT_NE(byTarget, nullptr);
    ASSERT_TRUE(byTarget->text().contains(QStringLiteral("Target")));
    testsupport::CancelWhileItRuns("the sort", foundation::WaitHelpers::ProgressProbe(), testsupport::WaitFormCancel,
                                   1e-9, [&] { byTarget->trigger(); });
    EXPECT_EQ(presenter.DisplayKind(), results::sortmode::kUnsorted) << "the menu took the cancelled sort";
    EXPECT_EQ(Shown(*grid), unsorted) << "the table changed";
    EXPECT_EQ(GridEntry(*panel, QStringLiteral("mnuSortBy(0)"))->isChecked(), true);
    EXPECT_EQ(Checksum(s_run), fileBefore);

    // The window answers: the same sort goes to its end.
    byTarget = GridEntry(*panel, QStringLiteral("mnuSortBy(2)"));
    byTarget->trigger();
    EXPECT_EQ(presenter.DisplayKind(), results::sortmode::kByTarget);
    const auto& sorted = presenter.SortedResults();
    ASSERT_EQ(long(sorted.size()), kTraining);
    EXPECT_TRUE(std::is_sorted(
        sorted.begin(), sorted.end(),
        [](const results::ResultRecord& a, const results::ResultRecord& b) { return a.Target < b.Target; }));
    EXPECT_NE(Shown(*grid), unsorted);
    EXPECT_EQ(grid->GridText(1, 1), QString::number(sorted.front().RecordId));
    const QStringList byTargetShown = Shown(*grid);

    // Copy Table, cancelled while it forms the text: the clipboard keeps
    // what it had.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QAction* copy = GridEntry(*panel, QStringLiteral("mnuCopy"));
    ASSERT_NE(copy, nullptr);
    testsupport::CancelWhileItRuns("the copy", foundation::WaitHelpers::ProgressProbe(), testsupport::WaitFormCancel,
                                   1e-9, [&] { copy->trigger(); });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(Shown(*grid), byTargetShown);
    EXPECT_EQ(Checksum(s_run), fileBefore);

    // Then to its end: the table in the grid's order.
    GridEntry(*panel, QStringLiteral("mnuCopy"))->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, presenter.TableText());
    EXPECT_EQ(copied.section(QStringLiteral("\r\n"), 1, 1).section(QLatin1Char('\t'), 0, 0),
              QString::number(sorted.front().RecordId));
    EXPECT_EQ(Checksum(s_run), fileBefore) << "the user's file changed without a save";
}

TEST_F(TableCopiesStopJourney, DataCopyCancelledLeavesTheClipboardThenCompletes)
{
    shell::BaseChild* window = Open();
    ASSERT_NE(window, nullptr);
    const QByteArray fileBefore = Checksum(s_run);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kTrainingData));
    auto* panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    const auto shown = panel->Presenter().ShownDataSet();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->Rows(), kTraining);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsDataProgress(shown.get()));

    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The panel's Copy: what the shell's Copy asks of the panel shown.
    testsupport::CancelWhileItRuns("the copy", foundation::WaitHelpers::ProgressProbe(), testsupport::WaitFormCancel,
                                   1e-9, [&] { panel->Copy(); });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(panel->Presenter().ShownDataSet(), shown);
    EXPECT_EQ(Checksum(s_run), fileBefore);

    // The window answers: the copy goes to its end.
    ASSERT_TRUE(Shell().ClickMenu(cmd::kTrainingData));
    panel->Copy();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, panel->Presenter().CopyAllData());
    EXPECT_EQ(copied.count(QStringLiteral("\r\n")), kTraining);
    EXPECT_EQ(Checksum(s_run), fileBefore) << "the user's file changed without a save";
}

TEST_F(TableCopiesStopJourney, ValidationSetCancelledKeepsTheTrainingSetShownThenShowsIt)
{
    shell::BaseChild* window = Open();
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const QByteArray fileBefore = Checksum(s_run);
    ASSERT_TRUE(Shell().ClickMenu(cmd::kTrainingData));
    auto* panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    datapanel::DataPanelPresenter& presenter = panel->Presenter();
    const auto training = presenter.ShownDataSet();
    ASSERT_EQ(training, run->GetDataset(IRun::kTraining));
    const auto validation = run->GetDataset(IRun::kValidation);
    ASSERT_NE(validation, nullptr);
    ASSERT_TRUE(datapanel::WorksBehindForm(validation.get()));
    controls::MRVNFlexGrid* grid = panel->Grid();
    ASSERT_NE(grid, nullptr);
    const QStringList trainingShown = Shown(*grid);
    const QString statistics = presenter.StatisticsText();
    ASSERT_FALSE(statistics.isEmpty());

    // Data > validation set, its statistics cancelled as their form shows:
    // the panel goes on showing the training set.
    {
        testsupport::FormStopper<datasets::frmCalculateStats> cancel;
        ASSERT_TRUE(Shell().ClickMenu(cmd::kTestingData));
        EXPECT_TRUE(cancel.Clicked) << "the validation set's statistics showed no progress form";
        EXPECT_GT(cancel.Turns, 1) << "the window's thread took no turn meanwhile";
    }
    EXPECT_EQ(presenter.DataChoice, datapanel::datachoice::kTraining);
    EXPECT_EQ(presenter.ShownDataSet(), training);
    EXPECT_EQ(Shown(*grid), trainingShown) << "the grid changed";
    EXPECT_EQ(presenter.StatisticsText(), statistics);
    if (auto* data = panel->findChild<QComboBox*>(QStringLiteral("cmbData"))) {
        EXPECT_EQ(data->currentData().toLongLong(), datapanel::datachoice::kTraining);
    }
    EXPECT_EQ(Checksum(s_run), fileBefore);

    // The window answers: the validation set shows.
    ASSERT_TRUE(Shell().ClickMenu(cmd::kTestingData));
    EXPECT_EQ(presenter.DataChoice, datapanel::datachoice::kValidation);
    EXPECT_EQ(presenter.ShownDataSet(), validation);
    EXPECT_NE(Shown(*grid), trainingShown);
    EXPECT_EQ(grid->GridText(1, 1), QString::number(validation->GetRowOriginalIndex(0)));
    EXPECT_NE(presenter.StatisticsText(), statistics);
    EXPECT_EQ(Checksum(s_run), fileBefore) << "the user's file changed without a save";
}

} // namespace
} // namespace journeys
