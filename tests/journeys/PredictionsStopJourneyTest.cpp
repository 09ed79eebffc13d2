// A time-series run of 100,000 values with a model: the Predictions panel
// works out its predictions behind the wait form. Cancelled while the model
// is evaluated, the panel shows nothing but its message, the run and its
// file are as they were and the window answers; the panel shown again then
// completes.
#include "JourneyFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/WaitHelpers.h"
#include "library/results/ResultsText.h"
#include "library/timeseries/ctlTimeSeriesRes.h"
#include "platform/charts/ChartControl.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "shell/BaseChild.h"
#include "support/CancelWhileHeld.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace journeys {
namespace {

constexpr int kValues = 100000;

class PredictionsStopJourney : public JourneyFixture {
public:
    static void SetUpTestSuite()
    {
        JourneyFixture::SetUpTestSuite();
        // Windows of 24 values: records x inputs past the size from which
        // the program shows its progress forms.
        s_run = WriteGeneratedSeries(QStringLiteral("predictions-large.gep"), kValues, 24, 17);
    }

protected:
    // A copy of the run, opened as `copyName` with its panels made, then
    // evolved a few generations: a long series of training records.
    struct EvolvedCopy {
        shell::BaseChild* Window = nullptr;
        std::shared_ptr<IRun> Run;
        long Rows = 0; // its training records
    };
    void OpenEvolvedCopy(const QString& copyName, EvolvedCopy& copy)
    {
        copy.Window = OpenCopy(s_run, copyName);
        ASSERT_NE(copy.Window, nullptr);
        copy.Run = RunOf(copy.Window);
        ASSERT_NE(copy.Run, nullptr);
        ASSERT_TRUE(WaitForComplete(copy.Window));
        ASSERT_TRUE(Evolve(copy.Window, QStringLiteral("3")));
        ASSERT_NE(copy.Run->Models(), nullptr);
        ASSERT_GT(copy.Run->Models()->Count(), 0);
        copy.Rows = copy.Run->GetDataset(IRun::kTraining)->Rows();
        ASSERT_GT(copy.Rows, 90000);
    }

    static QString s_run;
};

QString PredictionsStopJourney::s_run;

TEST_F(PredictionsStopJourney, PredictionsCancelledLeaveThePanelEmptyAndTheRunAsItWasThenComplete)
{
    EvolvedCopy copy;
    ASSERT_NO_FATAL_FAILURE(OpenEvolvedCopy(QStringLiteral("predictions-stop.gep"), copy));
    shell::BaseChild* window = copy.Window;
    const auto run = copy.Run;
    const long rows = copy.Rows;

    // What the run and its file hold before the panel shows.
    const bool changed = run->Changed();
    const QByteArray file = Checksum(run->Path());
    ASSERT_FALSE(file.isEmpty());
    Shell().m_prompts.clear();
    // Held once the model's evaluation told a share past its start.
    testsupport::CancelWhileItRuns("the predictions", foundation::WaitHelpers::ProgressProbe(),
                                   testsupport::WaitFormCancel, 1e-9,
                                   [&] { EXPECT_TRUE(ShowView(window, QStringLiteral("Predictions"))); });
    auto* panel = qobject_cast<timeseries::ctlTimeSeriesRes*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr) << "the Predictions panel is not shown";
    EXPECT_TRUE(panel->Presenter().SeriesValues().empty()) << "a cancelled panel shows predictions";
    auto* note = qobject_cast<QLabel*>(panel->Control(QStringLiteral("lblStopped")));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(panel));
    EXPECT_TRUE(note->text().contains(QStringLiteral("stopped"))) << note->text().toStdString();
    EXPECT_EQ(Label(panel, QStringLiteral("lblStats(16)")), "--");
    EXPECT_EQ(panel->Grid()->Rows(), 0) << "the grid kept the records of a cancelled prediction";
    EXPECT_EQ(Checksum(run->Path()), file) << "the cancelled predictions changed the run file";
    EXPECT_EQ(run->Changed(), changed) << "the cancelled predictions marked the run changed";
    ExpectNothingSaid("the cancel");
    EXPECT_TRUE(panel->Control(QStringLiteral("cmdRefresh"))->isEnabled()) << "the panel stayed busy";

    // The window answers: the panel shown again works its predictions out.
    EXPECT_TRUE(Shell().MenuReachable(cmd::kTimeSeriesSettings));
    ASSERT_TRUE(Shell().ClickMenu(cmd::kTimeSeriesSettings));
    ASSERT_TRUE(ShowView(window, QStringLiteral("Predictions")));
    panel = qobject_cast<timeseries::ctlTimeSeriesRes*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    const std::size_t values = panel->Presenter().SeriesValues().size();
    EXPECT_GT(values, static_cast<std::size_t>(rows)) << "the known values and the predictions";
    EXPECT_FALSE(note->isVisibleTo(panel));
    EXPECT_NE(Label(panel, QStringLiteral("lblStats(16)")), "--");
    EXPECT_EQ(panel->Grid()->Rows(), static_cast<long>(values));
    // The grid reads its rows from the values the prediction made: the
    // first known record's model value and the last prediction.
    const std::vector<double>& series = panel->Presenter().SeriesValues();
    const std::vector<int>& flags = panel->Presenter().SeriesFlags();
    for (const std::size_t row : {std::size_t(0), values - 1}) {
        if (flags[row] == 1)
            EXPECT_EQ(panel->Grid()->TextMatrix(long(row), 1), results::GeneralText(series[row])) << "row " << row;
        else
            EXPECT_EQ(panel->Grid()->TextMatrix(long(row), 1), "ERROR") << "row " << row;
    }
    ExpectNothingSaid("the panel");
}

// The points of each series of the chart shown and its title.
struct ChartShot {
    explicit ChartShot(const charts::ChartModel& chart)
    {
        for (int i = 0; i < timeseries::tsseries::kCount; ++i) {
            Counts.push_back(chart.Series(i).PointCount());
            const auto& points = chart.Series(i).Points();
            Ends.push_back(points.empty() ? 0.0 : points.front().Argument);
            Ends.push_back(points.empty() ? 0.0 : points.back().Argument);
        }
        Title = chart.TitleCount() > 0 ? chart.Title(0).Text : QString();
    }
    bool operator==(const ChartShot&) const = default;
    std::vector<int> Counts;
    std::vector<double> Ends;
    QString Title;
};

// The chart menu's choice of the most points (50,000 on a long series).
QAction* MostPoints(timeseries::ctlTimeSeriesRes& panel)
{
    QAction* most = nullptr;
    for (QAction* action : panel.ChartMenu()->actions())
        if (action->objectName().startsWith(QStringLiteral("mnuShowPoints")))
            most = action;
    return most;
}

// The chart's most points on the same run: the values shown stay (nothing
// is predicted again) and the chart's points are worked out behind the wait
// form. Cancelled while they are, the chart, its menu, the run and its file
// are as they were and the window answers; chosen again, the chart draws
// that many records.
TEST_F(PredictionsStopJourney, MostPointsCancelledLeavesTheChartAsItWasThenDrawsThem)
{
    EvolvedCopy copy;
    ASSERT_NO_FATAL_FAILURE(OpenEvolvedCopy(QStringLiteral("predictions-all-points.gep"), copy));
    shell::BaseChild* window = copy.Window;
    const auto run = copy.Run;
    const long rows = copy.Rows;
    ASSERT_TRUE(ShowView(window, QStringLiteral("Predictions")));
    auto* panel = qobject_cast<timeseries::ctlTimeSeriesRes*>(VisiblePanel(window));
    ASSERT_NE(panel, nullptr);
    timeseries::TimeSeriesPresenter& presenter = panel->Presenter();
    // The whole series: the known records and the predictions.
    if (presenter.ResultsToShow() != timeseries::tsentry::kAll) {
        presenter.SelectEntry(int(timeseries::tsentry::kAll));
        ASSERT_EQ(presenter.ResultsToShow(), timeseries::tsentry::kAll);
    }
    ASSERT_FALSE(presenter.SeriesValues().empty());
    const charts::ChartModel& chart = presenter.ChartInUse().Content();
    const ChartShot before(chart);
    ASSERT_GT(before.Counts[timeseries::tsseries::kTarget], 0);
    ASSERT_LT(before.Counts[timeseries::tsseries::kTarget], rows);
    const long maxPoints = presenter.MaxChartPoints();
    const bool changed = run->Changed();
    const QByteArray file = Checksum(run->Path());
    QAction* all = MostPoints(*panel);
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(all->isEnabled());
    const long tag = all->data().toLongLong();
    ASSERT_GT(tag, timeseries::TimeSeriesPresenter::kLongChartWindow);
    Shell().m_prompts.clear();

    testsupport::CancelWhileItRuns("the chart's points", foundation::WaitHelpers::ProgressProbe(),
                                   testsupport::WaitFormCancel, 1e-9, [&] { all->trigger(); });
    EXPECT_TRUE(ChartShot(chart) == before) << "the cancelled choice changed the chart";
    EXPECT_EQ(presenter.MaxChartPoints(), maxPoints);
    all = MostPoints(*panel);
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->isChecked()) << "the menu took the cancelled choice";
    EXPECT_FALSE(presenter.SeriesValues().empty()) << "the cancelled choice dropped the values shown";
    EXPECT_EQ(Checksum(run->Path()), file) << "the cancelled choice changed the run file";
    EXPECT_EQ(run->Changed(), changed) << "the cancelled choice marked the run changed";
    ExpectNothingSaid("the cancel");
    EXPECT_TRUE(panel->Control(QStringLiteral("cmdRefresh"))->isEnabled()) << "the panel stayed busy";
    EXPECT_TRUE(Shell().MenuReachable(cmd::kTimeSeriesSettings));

    // Chosen again to its end: that many records.
    const std::size_t values = presenter.SeriesValues().size();
    all->trigger();
    EXPECT_EQ(presenter.MaxChartPoints(), tag);
    EXPECT_TRUE(MostPoints(*panel)->isChecked());
    EXPECT_EQ(presenter.SeriesValues().size(), values);
    const ChartShot after(chart);
    EXPECT_GE(after.Counts[timeseries::tsseries::kTarget] + after.Counts[timeseries::tsseries::kModelAfter], tag - 1);
    EXPECT_LE(after.Counts[timeseries::tsseries::kTarget], tag);
    EXPECT_EQ(Checksum(run->Path()), file) << "the chart's points changed the run file";
    ExpectNothingSaid("the chart's points");
}

} // namespace
} // namespace journeys
