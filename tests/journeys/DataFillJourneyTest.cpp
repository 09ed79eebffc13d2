// The Data panel's first fill on a generated run of 100,000 records: the
// statistics of its columns are computed behind their progress form while
// the window's thread keeps turning, and when the fill is done the panel
// shows the figures of the training records.
#include "JourneyFixture.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "library/data/DataPanelStats.h"
#include "library/data/ctlData.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/results/ResultsControlHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "support/GeneratedRun.h"
#include "tests/support/StatsTree.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>

namespace journeys {
namespace {

constexpr int kRecords = 100000;
// The records the generated run trains on (the rest validate).
constexpr long kTraining = kRecords - kRecords / 10;

class DataFillJourney : public JourneyFixture {};

TEST_F(DataFillJourney, TheWindowAnswersWhileTheDataPanelFillsAndThenShowsTheFigures)
{
    testsupport::GeneratedRun spec;
    spec.Records = kRecords;
    // Wide enough that the training records' statistics show their progress.
    spec.Inputs = int(results::ResultsControlHelper::DataProgressThreshold() / kTraining) + 1;
    spec.Seed = 5;
    spec.Source = QStringLiteral("data-fill.csv");
    spec.Response = [](const std::vector<double>& x) { return x[0] - 2 * x[1] + x[2] * x[3]; };
    shell::BaseChild* window = OpenFile(WriteGeneratedRun(QStringLiteral("data-fill.gep"), spec, "FF_1_3.db"));
    ASSERT_NE(window, nullptr);
    const auto run = RunOf(window);
    const auto training = run->GetDataset(IRun::kTraining);
    ASSERT_TRUE(training);
    ASSERT_TRUE(results::ResultsControlHelper::NeedsDataProgress(training.get()))
        << "the run is too small for the statistics to show their progress";

    // A timer of the window's thread counts its turns while the statistics'
    // progress form is up.
    long turnsWhileComputing = 0;
    bool formShown = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<datasets::frmCalculateStats*>(top); form && form->isVisible()) {
                formShown = true;
                ++turnsWhileComputing;
            }
    });
    probe.start();
    ASSERT_TRUE(ShowView(window, QStringLiteral("Data")));
    probe.stop();
    EXPECT_TRUE(formShown) << "the statistics showed no progress form";
    EXPECT_GT(turnsWhileComputing, 1) << "the window's thread took no turn while the statistics were computed";

    // The fill is done: the grid holds the training records and the pane
    // their figures, the first input's as computed here from its values.
    auto* panel = qobject_cast<datapanel::ctlData*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Grid()->Rows(), training->Rows());
    QTreeWidget* pane = panel->pgStatsData;
    EXPECT_EQ(StatsValue(pane, QStringLiteral("General"), QStringLiteral("Records")),
              QString::number(training->Rows()));
    std::vector<double> first(static_cast<std::size_t>(training->Rows()));
    for (int r = 0; r < training->Rows(); ++r)
        first[static_cast<std::size_t>(r)] = training->GetItem(0, r);
    const QString variable = training->GetLongLabel(0);
    EXPECT_EQ(StatsValue(pane, variable, QStringLiteral("Minimum")),
              automation::NumberText::FormatUser(*std::min_element(first.begin(), first.end())));
    EXPECT_EQ(StatsValue(pane, variable, QStringLiteral("Maximum")),
              automation::NumberText::FormatUser(*std::max_element(first.begin(), first.end())));
    const double average = std::accumulate(first.begin(), first.end(), 0.0) / static_cast<double>(first.size());
    EXPECT_EQ(StatsValue(pane, variable, QStringLiteral("Average")), datapanel::FormatStatistic(average, {}));
    // Every input and the response have their category.
    for (int c = 0; c <= training->TerminalCount(); ++c)
        EXPECT_FALSE(StatsValue(pane, training->GetLongLabel(c), QStringLiteral("Median")).isEmpty())
            << training->GetLongLabel(c).toStdString();
}

} // namespace
} // namespace journeys
