// The Predictions panel's rules with a scripted engine: the count box,
// calculation errors, testing-mode statistics and markers, up/down
// statistics, the status of a showing, the model selector and the points menu.
#include "TimeSeriesFakes.h"

#include "interfaces/IRunPersist.h"
#include "library/results/ResultsText.h"
#include "library/runner/EvolveFFTSeries.h"
#include "library/timeseries/TimeSeriesPresenter.h"
#include "platform/charts/ChartControl.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/runfile/keys/Status.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace timeseries;
using tstest::SmallSeries;
namespace keys = runfile::keys;

namespace {

class RecordingView : public ITimeSeriesView {
public:
    void Raise(int event, QVariantList&) override { Events.push_back(event); }
    void ReportError(const QString& source, const std::exception& error) override
    {
        Errors << source + ": " + QString::fromUtf8(error.what());
    }
    std::vector<int> Events;
    QStringList Errors;
};

// The engine predicts the targets plus one half, then 20.5, 21.5, ...
struct Scripted {
    Scripted()
    {
        engine.PredictedValue = [](long i) { return i < tstest::kKnown ? 10.5 + double(i) : 15.5 + double(i); };
    }
    bridgetest::ScriptedEngine engine;
};

const RunParameter* Stored(SmallSeries& s, const char* key) { return s.run->Params.Find(QLatin1String(key)); }

} // namespace

TEST(TimeSeriesPresenter, CountBoxReadsAsANumber)
{
    SmallSeries s;
    Scripted scripted;
    TimeSeriesPresenter p;
    p.Init(s.run, QString());
    const struct {
        const char* Text;
        long Expected;
        const char* Shown;
    } cases[] = {{"7", 7, "7"}, {"abc", 1, "1"}, {"", 1, "1"}, {"0", 0, "0"}, {"12", 12, "12"}};
    for (const auto& c : cases) {
        p.SetPredictionText(QLatin1String(c.Text));
        EXPECT_EQ(p.Predictions(), c.Expected) << c.Text;
        EXPECT_EQ(p.PredictionText(), QLatin1String(c.Shown)) << c.Text;
    }
    // Testing mode asks for no predictions whatever the box holds.
    SmallSeries t(true);
    TimeSeriesPresenter q;
    q.Init(t.run, QString());
    q.SetPredictionText("12");
    EXPECT_EQ(q.Predictions(), 0);
    EXPECT_FALSE(q.PredictEnabled());
}

TEST(TimeSeriesPresenter, StatusOfAShowing)
{
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {{"1085", "TABLE1"}, {"1084", "TABLE2"}, {"1042", "1042"}, {"", ""}};
    for (const auto& c : cases) {
        QString status = QLatin1String(c.In);
        TimeSeriesPresenter::MapStatus(status);
        EXPECT_EQ(status, QLatin1String(c.Out));
    }
    SmallSeries s;
    Scripted scripted;
    TimeSeriesPresenter p;
    p.Init(s.run, QStringLiteral("TABLE2"));
    EXPECT_EQ(p.ResultsToShow(), tsentry::kPrediction);
    p.Init(s.run, QStringLiteral("TABLE1"));
    EXPECT_EQ(p.ResultsToShow(), tsentry::kAll);
    ASSERT_EQ(p.ResultsEntries().size(), 3u);
    EXPECT_EQ(p.ResultsEntries()[2].Caption, "Prediction");
    SmallSeries t(true);
    p.Init(t.run, QStringLiteral("TABLE2"));
    EXPECT_EQ(p.ResultsEntries()[2].Caption, "Testing");
    EXPECT_EQ(p.ResultsToShow(), tsentry::kTesting);
}

TEST(TimeSeriesPresenter, PredictionStatisticsAndCalculationErrors)
{
    SmallSeries s;
    Scripted scripted;
    TimeSeriesPresenter p;
    p.Init(s.run, QString());
    p.SetPredictionText("3");
    p.Predict();
    ASSERT_EQ(p.SeriesValues().size(), 8u);
    EXPECT_EQ(p.SeriesValues()[5], 20.5);
    EXPECT_DOUBLE_EQ(p.Labels().at(16).Caption.toDouble(), 0.25); // MSE of errors of one half
    EXPECT_DOUBLE_EQ(p.Labels().at(18).Caption.toDouble(), 0.5);  // MAE
    EXPECT_EQ(p.Labels().at(4).Caption, "0");
    EXPECT_TRUE(p.CanCopyStatistics());
    EXPECT_EQ(s.model->Outputs.size(), 8u); // values kept on a model that had none

    // A failed prediction alone counts but does not block the statistics.
    scripted.engine.FailedFlags = {6};
    p.Predict();
    EXPECT_EQ(p.Labels().at(4).Caption, "1");
    EXPECT_DOUBLE_EQ(p.Labels().at(16).Caption.toDouble(), 0.25);

    // A failed training value: the empty statistics with the count.
    scripted.engine.FailedFlags = {2, 6};
    s.model->Stored.clear();
    p.Predict();
    EXPECT_EQ(p.Labels().at(4).Caption, "2");
    EXPECT_EQ(p.Labels().at(16).Caption, "--");
    EXPECT_EQ(p.Labels().at(22).Caption, "--");
    EXPECT_FALSE(p.CanCopyStatistics());
    EXPECT_EQ(s.model->Stored.count("TrainingFitness"), 0u); // the model keeps its statistics

    // The engine cannot predict: nothing shown changes.
    scripted.engine.PredictionInitResult = -1;
    const std::vector<double> before = p.SeriesValues();
    p.Predict();
    EXPECT_EQ(p.SeriesValues(), before);
}

TEST(TimeSeriesPresenter, FailedTestingStoresMarkersNotZero)
{
    SmallSeries s(true);
    Scripted scripted;
    scripted.engine.PredictionInitResult = -1;
    s.model->Stored["TestingFitness"] = 3.5;
    TimeSeriesPresenter p;
    p.Init(s.run, QStringLiteral("TABLE2"));
    EXPECT_EQ(s.model->Stored.at("TestingFitness"), runner::EvolveFFTSeries::kFailedPrediction);
    EXPECT_EQ(s.model->Stored.at("TestingRSquare"), runner::EvolveFFTSeries::kFailedPrediction);
    EXPECT_EQ(s.model->Stored.at("TestingMaxFitness"), runner::EvolveFFTSeries::kFailedPrediction);
    EXPECT_TRUE(p.SeriesValues().empty());
}

TEST(TimeSeriesPresenter, TestingPointsStatisticsOutliersAndUpDowns)
{
    SmallSeries s(true);
    s.run->Fitness = 0; // relative error: outliers beyond the selection range
    s.run->Set(keys::kErrorType, 0, 3);
    s.run->Set(keys::kSelectionRange, 2.4, 5);
    Scripted scripted;
    TimeSeriesPresenter p;
    p.Init(s.run, QStringLiteral("TABLE2"));
    ASSERT_EQ(p.SeriesValues().size(), 8u);
    EXPECT_DOUBLE_EQ(p.Labels().at(16).Caption.toDouble(), 0.25);
    // 20.5 against 20 is 2.5 % off: the one outlier of the held-out points.
    EXPECT_EQ(p.Labels().at(15).Caption, "1");
    EXPECT_TRUE(p.Labels().at(15).Visible);
    EXPECT_FALSE(p.Labels().at(1).Visible);
    const RunParameter* hits = Stored(s, keys::kTestUpDownHits);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->Type, 3);
    const RunParameter* accuracy = Stored(s, keys::kTestUpDownAccuracy);
    ASSERT_NE(accuracy, nullptr);
    EXPECT_EQ(accuracy->Type, 5);
    EXPECT_TRUE(s.model->Calculated[2]);

    // A failed held-out prediction: empty statistics with its count.
    scripted.engine.FailedFlags = {6};
    p.RefreshClicked();
    EXPECT_EQ(p.Labels().at(16).Caption, "--");
    EXPECT_TRUE(p.StatsText().contains("1"));
    EXPECT_EQ(s.model->Stored.at("TestingFitness"), runner::EvolveFFTSeries::kFailedPrediction);

    // The training part counts the outliers of the known records: each is
    // 3.5 % or more off, but the one that failed is none.
    scripted.engine.FailedFlags = {1};
    scripted.engine.Statistics = bridgetest::NumberedStatistics();
    p.SelectEntry(0);
    EXPECT_EQ(p.ResultsToShow(), tsentry::kAll);
    EXPECT_EQ(p.Labels().at(15).Caption, "4");
    s.run->Set(keys::kSelectionRange, 4.0, 5);
    p.RefreshClicked();
    EXPECT_EQ(p.Labels().at(15).Caption, "2"); // 5 % and 4.17 % off; 4.5 % failed
}

TEST(TimeSeriesPresenter, TrainingPartOfTestingModeIsEvaluatedByTheEngine)
{
    SmallSeries s(true);
    Scripted scripted;
    scripted.engine.Statistics = bridgetest::NumberedStatistics();
    scripted.engine.Records = {{10, 10.5, 0}, {11, 11.5, 0}};
    TimeSeriesPresenter p;
    p.Init(s.run, QStringLiteral("TABLE1"));
    EXPECT_EQ(p.ResultsToShow(), tsentry::kAll);
    ASSERT_FALSE(scripted.engine.Tests.empty());
    ASSERT_FALSE(s.run->Saves.empty());
    EXPECT_EQ(s.run->Saves.front().second, 0); // saved before the engine reads the file
    EXPECT_EQ(s.model->Stored.at("TrainingFitness"), 1.25);
    const RunParameter* hits = Stored(s, keys::kTrainUpDownHits);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->Value.toLongLong(), 42);
    EXPECT_EQ(hits->Type, 3);
    EXPECT_EQ(Stored(s, keys::kTrainUpDownError)->Value.toDouble(), 41.25);

    // A run that cannot be saved is not tested.
    s.run->SaveResult = false;
    const std::size_t tests = scripted.engine.Tests.size();
    RecordingView view;
    TimeSeriesPresenter q(&view);
    EXPECT_THROW(q.Init(s.run, QStringLiteral("TABLE1")), std::exception);
    EXPECT_EQ(scripted.engine.Tests.size(), tests);
}

TEST(TimeSeriesPresenter, ModelSelectorAndSuspendedEvents)
{
    SmallSeries s;
    Scripted scripted;
    RecordingView view;
    TimeSeriesPresenter p(&view);
    p.Init(s.run, QString());
    p.SetSuspendEvents(true);
    p.SetSuspendEvents(true);
    p.SetSuspendEvents(false);
    const int inits = scripted.engine.PredictionInits;
    p.ModelSelected();
    EXPECT_TRUE(view.Events.empty());
    EXPECT_EQ(scripted.engine.PredictionInits, inits);
    p.SetSuspendEvents(false);
    p.SetSuspendEvents(false); // never below zero
    EXPECT_FALSE(p.SuspendEvents());
    p.ModelSelected();
    EXPECT_EQ(view.Events, (std::vector<int>{tsevent::kCurrentModelChanged}));
    EXPECT_GT(scripted.engine.PredictionInits, inits);
    EXPECT_TRUE(view.Errors.isEmpty()) << view.Errors.join('|').toStdString();
}

TEST(TimeSeriesPresenter, PointsMenuAndOptions)
{
    SmallSeries s;
    Scripted scripted;
    charts::ChartControl chart;
    TimeSeriesPresenter p;
    p.BindControls(nullptr, &chart);
    p.Init(s.run, QString());
    p.SetPredictionText("3");
    p.Predict();
    // 8 points: "Show All Points" alone, disabled and checked.
    results::PointsMenu menu = p.PointsMenu();
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].Caption, "Show All Points");
    EXPECT_EQ(menu[0].Tag, 8);
    EXPECT_TRUE(menu[0].Checked);
    EXPECT_FALSE(menu[0].Enabled);
    // A new panel: markers, axis titles and legend on, labels and gridlines off.
    EXPECT_TRUE(p.Option(tsoption::kMarkers));
    EXPECT_TRUE(p.Option(tsoption::kLegend));
    EXPECT_FALSE(p.Option(tsoption::kGridlines));
    p.ToggleOption(tsoption::kLabels);
    EXPECT_TRUE(p.Option(tsoption::kLabels));
    // The options act through the testing chart, in prediction mode too.
    EXPECT_TRUE(chart.Content().Series(tsseries::kModelAfter).LabelsVisible);
    p.ChoosePoints(4);
    EXPECT_EQ(p.MaxChartPoints(), 4);
}

namespace {

// A view whose Cancel lands at the n-th question of a refresh's prediction
// (0: never), or, with `late`, only once the work ended unasked.
class StoppingView : public RecordingView {
public:
    bool WaitContinue() override { return StopAt == 0 || ++Asked < StopAt; }
    bool RunFilling(const FillWork& work, bool wait, long count, const QString& caption,
                    const QString& counterText) override
    {
        ++Fillings;
        const bool stopped = ITimeSeriesView::RunFilling(work, wait, count, caption, counterText);
        return stopped || Late;
    }
    int StopAt = 0;
    int Asked = 0;
    bool Late = false;
    int Fillings = 0;
};

// Everything a refresh may leave in the run: its parameters and the
// current model's figures, marks and stored values.
struct RunState {
    explicit RunState(SmallSeries& s)
    {
        for (const QString& key : s.run->Params.Keys())
            Params[key] = s.run->Params.ItemByKey(key).Value.toString();
        Stored = s.model->Stored;
        Calculated = s.model->Calculated;
        Outputs = s.model->Outputs;
        Changed = s.run->ChangedMarks;
    }
    bool operator==(const RunState&) const = default;
    std::map<QString, QString> Params;
    std::map<QString, double> Stored;
    std::map<int, bool> Calculated;
    std::vector<double> Outputs;
    int Changed = 0;
};

void ExpectEmptyPanel(TimeSeriesPresenter& p, const std::string& where)
{
    EXPECT_TRUE(p.SeriesValues().empty()) << where;
    EXPECT_TRUE(p.Grid().Series()->Values.empty()) << where << ": the grid kept the values";
    EXPECT_EQ(p.Grid().Rows(), 0) << where;
    EXPECT_FALSE(p.StoppedText().isEmpty()) << where;
    EXPECT_FALSE(p.CanCopyStatistics()) << where;
    for (const auto& [index, label] : p.Labels())
        EXPECT_EQ(label.Caption, "--") << where << " label " << index;
    EXPECT_FALSE(p.Busy()) << where;
}

} // namespace

// Stopped at each question of its prediction (before the records are read,
// while they are read, while the model is evaluated, as it ends), in testing
// mode also as it counts the outliers of the training records and while the
// engine tests them, or with the Cancel
// seen only once the work ended, a refresh shows nothing but its message and
// leaves the run as it was; the next refresh completes.
TEST(TimeSeriesPresenter, AStoppedRefreshShowsNothingAndLeavesTheRunAsItWas)
{
    const struct {
        const char* Where;
        int StopAt;
        bool Late;
        bool Testing;
        const char* Status;
        int Fillings; // the works the stopped refresh started
    } cases[] = {
        {"before the records are read", 1, false, false, "TABLE2", 1},
        {"while the records are read", 2, false, false, "TABLE2", 1},
        {"while the model is evaluated", 3, false, false, "TABLE2", 1},
        {"as the prediction ends", 4, false, false, "TABLE1", 1},
        {"after the work ended", 0, true, false, "TABLE2", 1},
        {"testing mode, while the records are read", 2, false, true, "TABLE2", 1},
        {"testing mode, after the work ended", 0, true, true, "TABLE2", 1},
        {"testing mode, as the outliers of the training records are counted", 5, false, true, "TABLE1", 1},
        {"testing mode, while the records are read for the training test", 6, false, true, "TABLE1", 2},
    };
    for (const auto& c : cases) {
        SmallSeries s(c.Testing);
        Scripted scripted;
        scripted.engine.AsksGoOn = true;
        scripted.engine.Statistics = bridgetest::NumberedStatistics();
        StoppingView view;
        TimeSeriesPresenter p(&view);
        p.Init(s.run, QLatin1String(c.Status));
        // The five known values and the three held out, or one prediction.
        ASSERT_EQ(p.SeriesValues().size(), std::size_t(c.Testing ? 8 : 6)) << c.Where;
        ASSERT_TRUE(p.StoppedText().isEmpty()) << c.Where;
        ASSERT_TRUE(view.Errors.isEmpty()) << view.Errors.join('|').toStdString();
        const QString figure = p.Labels().at(16).Caption;
        ASSERT_NE(figure, "--") << c.Where;
        const RunState before(s);
        const std::size_t tests = scripted.engine.Tests.size();

        view.Asked = 0;
        view.StopAt = c.StopAt;
        view.Late = c.Late;
        const int fillings = view.Fillings;
        p.RefreshClicked();
        EXPECT_EQ(view.Fillings - fillings, c.Fillings) << c.Where;
        ExpectEmptyPanel(p, c.Where);
        EXPECT_TRUE(RunState(s) == before) << c.Where << ": the stopped refresh changed the run";
        EXPECT_EQ(scripted.engine.Tests.size(), tests) << c.Where << ": a stopped test went on";
        EXPECT_TRUE(view.Errors.isEmpty()) << c.Where << ": " << view.Errors.join('|').toStdString();

        // The panel answers: the same refresh runs to its end.
        view.StopAt = 0;
        view.Late = false;
        p.RefreshClicked();
        EXPECT_TRUE(p.StoppedText().isEmpty()) << c.Where;
        EXPECT_FALSE(p.SeriesValues().empty()) << c.Where;
        EXPECT_EQ(p.Labels().at(16).Caption, figure) << c.Where;
        EXPECT_GT(s.run->ChangedMarks, before.Changed) << c.Where;
    }
}

// The first showing stopped: an empty panel with its message, the settings
// it would store left unwritten; a second showing completes.
TEST(TimeSeriesPresenter, AFirstShowingStoppedThenShownAgain)
{
    SmallSeries s;
    Scripted scripted;
    StoppingView view;
    const RunState before(s);
    TimeSeriesPresenter p(&view);
    view.StopAt = 2;
    p.Init(s.run, QStringLiteral("TABLE1"));
    ExpectEmptyPanel(p, "first showing");
    EXPECT_TRUE(RunState(s) == before);
    EXPECT_EQ(view.Fillings, 1);

    view.StopAt = 0;
    p.Init(s.run, QStringLiteral("TABLE1"));
    EXPECT_TRUE(p.StoppedText().isEmpty());
    ASSERT_EQ(p.SeriesValues().size(), 6u); // the known values and the one prediction asked for
    EXPECT_NE(p.Labels().at(16).Caption, "--");
    EXPECT_TRUE(view.Errors.isEmpty()) << view.Errors.join('|').toStdString();
}

// The engine's prediction runs through the view's filling, with the panel's
// commands out of reach meanwhile.
TEST(TimeSeriesPresenter, ThePredictionRunsThroughTheViewWhileThePanelIsBusy)
{
    SmallSeries s;
    Scripted scripted;
    StoppingView view;
    TimeSeriesPresenter p(&view);
    p.Init(s.run, QString());
    bool busyWhilePredicting = false;
    scripted.engine.WhilePredicting = [&] { busyWhilePredicting = p.Busy(); };
    const int fillings = view.Fillings;
    p.SetPredictionText("3");
    p.Predict();
    EXPECT_EQ(view.Fillings, fillings + 1);
    EXPECT_TRUE(busyWhilePredicting);
    EXPECT_FALSE(p.Busy());
    EXPECT_EQ(p.SeriesValues().size(), 8u);
}

namespace {

// A view whose n-th filling from its arming fails before its work starts,
// as a worker that could not be started (0: none fails).
class FailingView : public StoppingView {
public:
    bool RunFilling(const FillWork& work, bool wait, long count, const QString& caption,
                    const QString& counterText) override
    {
        if (FailAt > 0 && ++Started == FailAt)
            throw std::runtime_error("the worker could not be started");
        return StoppingView::RunFilling(work, wait, count, caption, counterText);
    }
    int FailAt = 0;
    int Started = 0;
};

} // namespace

// A showing whose prediction, training test or chart drawing fails to run
// leaves the panel no longer busy, the failure told to the caller; the next
// showing completes.
TEST(TimeSeriesPresenter, AFailedFillingLeavesThePanelNoLongerBusy)
{
    const struct {
        const char* Where;
        bool Testing;
        bool LongChart;
        int FailAt;
    } cases[] = {
        {"the prediction", false, false, 1},
        {"testing mode's prediction", true, false, 1},
        {"testing mode's training test", true, false, 2},
        {"a long chart window", false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        SmallSeries s(c.Testing);
        Scripted scripted;
        charts::ChartControl chart;
        FailingView view;
        TimeSeriesPresenter p(&view);
        if (c.LongChart) {
            p.BindControls(nullptr, &chart);
            p.SetLongChartWindow(2);
        }
        view.FailAt = c.FailAt;
        EXPECT_THROW(p.Init(s.run, QStringLiteral("TABLE1")), std::runtime_error);
        EXPECT_EQ(view.Started, c.FailAt) << "the failure came elsewhere";
        EXPECT_FALSE(p.Busy());

        view.FailAt = 0;
        p.Init(s.run, QStringLiteral("TABLE1"));
        EXPECT_FALSE(p.Busy());
        EXPECT_TRUE(p.StoppedText().isEmpty());
        EXPECT_FALSE(p.SeriesValues().empty());
        if (c.LongChart) {
            EXPECT_GT(chart.Content().Series(tsseries::kModel).PointCount(), 0);
        }
        EXPECT_TRUE(view.Errors.isEmpty()) << view.Errors.join('|').toStdString();
    }
}

// The values the prediction wrote on its worker are the ones the panel, its
// grid's table and the rows the grid shows read: shared, never copied; a
// refresh shares its new values, and a stopped one lets them all go.
TEST(TimeSeriesPresenter, ThePanelAndItsGridShareTheValuesThePredictionWrote)
{
    SmallSeries s;
    Scripted scripted;
    StoppingView view;
    controls::MRVNFlexGrid grid;
    grid.resize(600, 400);
    TimeSeriesPresenter p(&view);
    p.BindControls(&grid, nullptr);
    p.Init(s.run, QString());
    p.SetPredictionText("3");
    p.Predict();
    ASSERT_EQ(p.SeriesValues().size(), 8u);
    EXPECT_EQ(p.SeriesValues().data(), scripted.engine.PredictionBuffer) << "the worker's values were copied";
    EXPECT_EQ(p.Grid().Series(), p.Series());
    const TimeSeriesTableData* table = p.Grid().Table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Series->Values.data(), p.SeriesValues().data()) << "the grid's table copied the values";
    EXPECT_EQ(table->Series->Flags.data(), p.SeriesFlags().data()) << "the grid's table copied the flags";
    // The grid shows what they hold: the first known record, the last prediction.
    EXPECT_EQ(grid.TextMatrix(0, 1), "10.5");
    EXPECT_EQ(grid.TextMatrix(7, 1), "22.5");
    EXPECT_EQ(grid.Rows(), 8);

    // Another refresh shares its own values; the earlier ones are let go.
    scripted.engine.PredictedValue = [](long i) { return 100.0 + double(i); };
    const std::weak_ptr<const TimeSeriesValues> earlier = p.Series();
    p.RefreshClicked();
    EXPECT_TRUE(earlier.expired()) << "the earlier values are still held";
    EXPECT_EQ(p.SeriesValues().data(), scripted.engine.PredictionBuffer);
    EXPECT_EQ(p.Grid().Series(), p.Series());
    EXPECT_EQ(grid.TextMatrix(7, 1), "107");

    // Stopped: nothing of it is shown or held.
    const std::weak_ptr<const TimeSeriesValues> shown = p.Series();
    view.StopAt = 2;
    p.RefreshClicked();
    ExpectEmptyPanel(p, "stopped");
    EXPECT_TRUE(shown.expired()) << "the values of the stopped refresh's panel are still held";
    EXPECT_EQ(grid.Rows(), 0);
}

namespace {

// What a chart shows: each series' points, visibility and the title.
struct ChartShot {
    explicit ChartShot(const charts::ChartModel& chart)
    {
        for (int i = 0; i < tsseries::kCount; ++i) {
            std::vector<std::pair<double, double>> points;
            for (const charts::ChartPoint& point : chart.Series(i).Points())
                points.emplace_back(point.Argument, point.Value);
            Points.push_back(std::move(points));
            Visible.push_back(chart.Series(i).Visible);
        }
        Title = chart.TitleCount() > 0 ? chart.Title(0).Text : QString();
    }
    bool operator==(const ChartShot&) const = default;
    std::vector<std::vector<std::pair<double, double>>> Points;
    std::vector<bool> Visible;
    QString Title;
};

long CheckedTag(const results::PointsMenu& menu)
{
    for (const results::PointsMenuItem& item : menu)
        if (item.Checked)
            return item.Tag;
    return -1;
}

} // namespace

// "Show All Points" on a long series only changes the chart: the values
// shown stay (nothing is predicted again), and the chart's points are worked
// out behind the wait form. Stopped at any of its questions, or with the
// Cancel seen only once the work ended, the chart, its window, the menu and
// the run are as they were; then the same choice draws every point.
TEST(TimeSeriesPresenter, ShowAllPointsStoppedLeavesTheChartAsItWasThenDrawsEveryPoint)
{
    constexpr long kPredictions = 40000;
    const struct {
        const char* Where;
        int StopAt;
        bool Late;
    } cases[] = {
        {"at the chart's first question", 1, false},
        {"halfway through the points", 2, false},
        {"at its last question", 3, false},
        {"after the work ended", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        SmallSeries s;
        Scripted scripted;
        charts::ChartControl chart;
        StoppingView view;
        TimeSeriesPresenter p(&view);
        p.BindControls(nullptr, &chart);
        p.SetLongChartWindow(1000);
        p.Init(s.run, QStringLiteral("TABLE1"));
        p.SetPredictionText(QString::number(kPredictions));
        p.Predict();
        ASSERT_EQ(p.SeriesValues().size(), std::size_t(tstest::kKnown + kPredictions));
        const results::PointsMenu menu = p.PointsMenu();
        ASSERT_EQ(menu.back().Caption, "Show All Points");
        const long all = menu.back().Tag;
        ASSERT_GT(all, p.MaxChartPoints());
        const ChartShot before(chart.Content());
        ASSERT_FALSE(before.Points[tsseries::kModelAfter].empty());
        const long maxPoints = p.MaxChartPoints();
        const long scroll = p.Scroll().Value;
        const int inits = scripted.engine.PredictionInits;
        const RunState run(s);
        const int fillings = view.Fillings;

        view.Asked = 0;
        view.StopAt = c.StopAt;
        view.Late = c.Late;
        p.ChoosePoints(all);
        EXPECT_EQ(view.Fillings, fillings + 1) << "the points were not worked out behind the wait form";
        EXPECT_EQ(scripted.engine.PredictionInits, inits) << "the values shown were predicted again";
        EXPECT_TRUE(ChartShot(chart.Content()) == before) << "the stopped choice changed the chart";
        EXPECT_EQ(p.MaxChartPoints(), maxPoints);
        EXPECT_EQ(p.Scroll().Value, scroll);
        EXPECT_EQ(CheckedTag(p.PointsMenu()), CheckedTag(menu));
        EXPECT_TRUE(RunState(s) == run) << "the stopped choice changed the run";
        EXPECT_TRUE(p.StoppedText().isEmpty()) << "the values shown were dropped";
        EXPECT_EQ(p.SeriesValues().size(), std::size_t(tstest::kKnown + kPredictions));
        EXPECT_FALSE(p.Busy());

        // To its end: every point, still without a new prediction.
        view.StopAt = 0;
        view.Late = false;
        p.ChoosePoints(all);
        EXPECT_EQ(scripted.engine.PredictionInits, inits);
        EXPECT_EQ(p.MaxChartPoints(), all);
        EXPECT_EQ(CheckedTag(p.PointsMenu()), all);
        const charts::ChartModel& shown = chart.Content();
        EXPECT_EQ(shown.Series(tsseries::kTarget).PointCount(), tstest::kKnown);
        EXPECT_EQ(shown.Series(tsseries::kModel).PointCount(), tstest::kKnown);
        // The junction (the last known record's model value) and every prediction.
        const charts::ChartSeries& predictions = shown.Series(tsseries::kModelAfter);
        ASSERT_EQ(predictions.PointCount(), kPredictions + 1);
        const double last = p.SeriesValues().back();
        EXPECT_EQ(predictions.Point(kPredictions).Value, last);
        EXPECT_EQ(predictions.ToolTipAt(kPredictions), QStringLiteral("Prediction %1, Point %2 (%3)")
                                                           .arg(kPredictions)
                                                           .arg(tstest::kKnown + kPredictions)
                                                           .arg(results::GeneralText(last)));
        EXPECT_EQ(predictions.ToolTipAt(0), QStringLiteral("Model, Point %1 (%2)")
                                                .arg(tstest::kKnown)
                                                .arg(results::GeneralText(p.SeriesValues()[tstest::kKnown - 1])));
        EXPECT_EQ(shown.Title(0).Text,
                  QStringLiteral("Records 1 to %1").arg(tstest::kKnown + kPredictions));
        EXPECT_TRUE(view.Errors.isEmpty()) << view.Errors.join('|').toStdString();
    }
}

namespace {

// A run whose saves are split as the program's own: taken on the run's
// thread, written elsewhere (asking its question once), finished on the
// run's thread; a no to the question undoes the write.
class SplitSaveRun : public bridgetest::BridgeRun {
public:
    class SplitWrite final : public IRunSaveWrite {
    public:
        explicit SplitWrite(SplitSaveRun& run) : m_run(run) {}
        void Write() override { WriteUnlessStopped({}); }
        void WriteUnlessStopped(const std::function<bool()>& goOn) override
        {
            const bool filling = m_run.Filling && *m_run.Filling;
            m_run.WrittenInFilling += filling ? 1 : 0;
            m_undone = goOn && !goOn();
            if (!m_undone)
                ++m_run.Written;
        }
        void Finish() override
        {
            if (m_undone)
                throw MrvnError(core::errors::kCancelled, "SplitSaveRun", "The save was stopped.");
            ++m_run.Finished;
        }

    private:
        SplitSaveRun& m_run;
        bool m_undone = false;
    };
    std::unique_ptr<IRunSaveWrite> BeginSave(long) override
    {
        ++Begun;
        return std::make_unique<SplitWrite>(*this);
    }
    const bool* Filling = nullptr; // true while the view runs a work
    int Begun = 0, Written = 0, Finished = 0;
    int WrittenInFilling = 0;
};

// Tells whether a work of the panel is running.
class FillingView : public StoppingView {
public:
    bool RunFilling(const FillWork& work, bool wait, long count, const QString& caption,
                    const QString& counterText) override
    {
        Filling = true;
        const bool stopped = StoppingView::RunFilling(work, wait, count, caption, counterText);
        Filling = false;
        return stopped;
    }
    bool Filling = false;
};

QStringList Captions(const TimeSeriesPresenter& p)
{
    QStringList captions;
    for (const auto& [index, label] : p.Labels())
        captions << QString::number(index) + "=" + label.Caption;
    return captions;
}

} // namespace

// Testing mode's training test needs the run in its file: the save is taken
// before the test and written on the test's worker, before the engine
// starts. To its end it shows the figures the whole save on the window's
// thread gave; stopped during the write, the write is undone and nothing of
// the test runs or is kept; stopped in the engine's test once the write
// ended, the run stays saved and nothing of the test is kept.
TEST(TimeSeriesPresenter, TestingModeWritesTheRunOnTheTestsWorkerAndAStopDuringTheWriteUndoesIt)
{
    // The figures of the whole save, as the run that cannot split its save gives them.
    QStringList whole;
    {
        SmallSeries s(true);
        Scripted scripted;
        scripted.engine.Statistics = bridgetest::NumberedStatistics();
        StoppingView view;
        TimeSeriesPresenter p(&view);
        p.Init(s.run, QStringLiteral("TABLE1"));
        ASSERT_FALSE(s.run->Saves.empty());
        whole = Captions(p);
    }
    const struct {
        const char* Where;
        int StopAt; // 6: the write's question, 7: the engine's first
        bool Stopped;
        int Begun;    // the save on the test's worker, and the one after a test that ended
        int Finished; // the saves that were not undone
    } cases[] = {
        {"to its end", 0, false, 2, 2},
        {"stopped during the write", 6, true, 1, 0},
        {"stopped in the engine's test after the write", 7, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        const auto run = std::make_shared<SplitSaveRun>();
        SmallSeries s(true, run);
        Scripted scripted;
        scripted.engine.AsksGoOn = true;
        scripted.engine.Statistics = bridgetest::NumberedStatistics();
        FillingView view;
        run->Filling = &view.Filling;
        TimeSeriesPresenter p(&view);
        p.Init(s.run, QStringLiteral("TABLE1"));
        ASSERT_TRUE(p.StoppedText().isEmpty());
        EXPECT_EQ(Captions(p), whole) << "the figures differ from those of the whole save";
        // The save on the test's worker, then the one after the test (off
        // the window's thread, outside the test's work).
        EXPECT_EQ(run->Begun, 2);
        EXPECT_EQ(run->Finished, 2);
        EXPECT_EQ(run->WrittenInFilling, 1) << "the run was not written on the test's worker";

        const RunState before(s);
        const std::size_t tests = scripted.engine.Tests.size();
        const std::size_t saves = run->Saves.size();
        view.Asked = 0;
        view.StopAt = c.StopAt;
        p.RefreshClicked();
        EXPECT_EQ(run->WrittenInFilling, 2);
        EXPECT_EQ(run->Begun, 2 + c.Begun);
        EXPECT_EQ(run->Finished, 2 + c.Finished);
        if (c.Stopped) {
            ExpectEmptyPanel(p, c.Where);
            EXPECT_TRUE(RunState(s) == before) << "the stopped test changed the run";
            EXPECT_EQ(scripted.engine.Tests.size(), tests) << "the stopped test went on";
            EXPECT_EQ(run->Saves.size(), saves) << "the stopped test saved the run";
        } else {
            EXPECT_TRUE(p.StoppedText().isEmpty());
            EXPECT_EQ(scripted.engine.Tests.size(), tests + 1);
            EXPECT_EQ(Captions(p), whole);
        }
        EXPECT_FALSE(p.Busy());
        EXPECT_TRUE(view.Errors.isEmpty()) << view.Errors.join('|').toStdString();
    }
}
