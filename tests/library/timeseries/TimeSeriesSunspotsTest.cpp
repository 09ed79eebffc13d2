// The Predictions panel on the Sunspots sample with the real engine: the
// model against the series, predictions past its end worked out by hand,
// the statistics and what the panel stores.
#include "SunspotsSample.h"

#include "interfaces/IDataSetSeries.h"
#include "interfaces/IModel.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "interfaces/IRunParameters.h"
#include "library/timeseries/TimeSeriesPresenter.h"
#include "platform/charts/ChartControl.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "tests/support/MissingSamples.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Status.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace timeseries;
namespace keys = runfile::keys;

namespace {

double Param(IRun* run, const QString& key) { return foundation::RunHelper::GetParam(key, run, -1).toDouble(); }

} // namespace

TEST(TimeSeriesSunspots, PredictsTheRecurrenceTwentyStepsPastTheEnd)
{
    tstest::SunspotsSample sample;
    if (!sample.OpenWithRecurrence())
        MRVN_SAMPLES_NOT_BUILT();
    IRun* run = sample.Run.get();
    charts::ChartControl chart;
    controls::MRVNFlexGrid grid;
    grid.resize(800, 300);
    TimeSeriesPresenter presenter;
    presenter.BindControls(&grid, &chart);
    presenter.Init(sample.Run, QString());
    EXPECT_FALSE(presenter.TestingMode());
    // The count stored in the run (the sample asks for 10).
    EXPECT_EQ(presenter.PredictionText(), QString::number(Param(run, QLatin1String(keys::kTspTrainPredictions))));

    presenter.SetPredictionText("20");
    presenter.Predict();
    const long rows = sample.TrainingRows();
    const std::vector<double> expected = sample.Expected(20);
    const std::vector<double>& values = presenter.SeriesValues();
    ASSERT_EQ(values.size(), std::size_t(rows + 20));
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-9 * std::max(1.0, std::abs(expected[i]))) << i;
    for (int flag : presenter.SeriesFlags())
        EXPECT_EQ(flag, 1);

    // The statistics of the training records, against a direct computation.
    auto training = run->GetDataset(IRun::kTraining);
    double sse = 0;
    for (long j = 0; j < rows; ++j) {
        const double e = expected[std::size_t(j)] - training->GetItem(int(sample.E), int(j));
        sse += e * e;
    }
    const double mse = sse / double(rows);
    const double shownMse = QLocale::c().toDouble(presenter.Labels().at(16).Caption);
    EXPECT_NEAR(shownMse, mse, 1e-6 * mse) << presenter.Labels().at(16).Caption.toStdString();
    EXPECT_NEAR(QLocale::c().toDouble(presenter.Labels().at(17).Caption), std::sqrt(mse), 1e-6 * std::sqrt(mse));
    EXPECT_EQ(presenter.Labels().at(4).Caption, "0");
    EXPECT_TRUE(presenter.StatsText().contains(presenter.Labels().at(16).Caption.left(6)));
    EXPECT_GT(sample.Model->TrainingRSquare(), 0.0);

    // The grid pages through the series and the predictions.
    EXPECT_EQ(presenter.Grid().Rows(), rows + 20);
    presenter.Grid().SetTopRow(rows + 1);
    EXPECT_EQ(grid.GridText(1, 0), QString::number(rows + 1));
    EXPECT_EQ(grid.GridText(1, 1), "--");

    // The value axis holds every value drawn, predictions included.
    double highest = -1e300, lowest = 1e300;
    for (int i = 0; i < tsseries::kCount; ++i)
        for (const charts::ChartPoint& point : chart.Content().Series(i).Points()) {
            highest = std::max(highest, point.Value);
            lowest = std::min(lowest, point.Value);
        }
    EXPECT_GE(chart.Content().Diagram().Y.Range.Maximum, highest);
    EXPECT_LE(chart.Content().Diagram().Y.Range.Minimum, lowest);
    EXPECT_EQ(chart.Content().Title(0).Text, QStringLiteral("Records 1 to %1").arg(rows + 20));

    // The whole series is the window (shorter than the 500 points).
    EXPECT_EQ(presenter.MaxChartPoints(), std::min(500L, rows + 20));
    // The prediction part: twenty predictions from the last known value.
    presenter.SelectEntry(2);
    EXPECT_EQ(presenter.ResultsToShow(), tsentry::kPrediction);
    EXPECT_EQ(presenter.MaxChartPoints(), 20);
    const charts::ChartSeries& predicted = chart.Content().Series(tsseries::kModelAfter);
    ASSERT_EQ(predicted.PointCount(), 21);
    EXPECT_EQ(predicted.Point(0).Argument, double(rows));
    EXPECT_NEAR(predicted.Point(20).Value, expected.back(), 1e-9 * std::max(1.0, std::abs(expected.back())));
    const QStringList lines = presenter.ChartDataText().split("\r\n");
    EXPECT_EQ(lines.front(), "Prediction ID\tModel");
    EXPECT_EQ(lines.size(), 1 + 21 + 1); // heading, junction and 20 predictions, the final line end

    // What the panel stores: the count under the part's prefix, the
    // statistics labels under results_status.
    IRunParameters* params = run->Parameters();
    EXPECT_EQ(Param(run, QLatin1String(keys::kTspTestPredictions)), 20);
    EXPECT_EQ(Param(run, QLatin1String(keys::kTspTrainPredictions)), 20);
    EXPECT_TRUE(params->Exists(QLatin1String(keys::kTrainMSE)));
    EXPECT_EQ(Param(run, QLatin1String(keys::kTspResultsToShow)), 2);
}

TEST(TimeSeriesSunspots, TestingModeScoresTheHeldOutPoints)
{
    tstest::SunspotsSample sample;
    if (!sample.OpenWithRecurrence())
        MRVN_SAMPLES_NOT_BUILT();
    IRun* run = sample.Run.get();
    const long testPoints = 10;
    ASSERT_TRUE(foundation::TimeSeriesHelpers::ApplyTimeSeriesTransform(run, int(sample.E), int(sample.D), testPoints));
    foundation::RunHelper::SetParam(QLatin1String(keys::kTsIsTesting), 1, run);
    foundation::RunHelper::SetParam(QLatin1String(keys::kTsTestSamples), qlonglong(testPoints), run);
    ASSERT_TRUE(foundation::TimeSeriesHelpers::IsTimeSeriesTesting(run));
    auto training = run->GetDataset(IRun::kTraining);
    // The sample holds nothing back in prediction mode; the testing mode's
    // window leaves fewer records, as the Settings panel then stores.
    foundation::RunHelper::SetParam(QLatin1String(keys::kTrainSamples), qlonglong(training->Rows()), run);
    auto* series = dynamic_cast<IDataSetSeries*>(training.get());
    ASSERT_NE(series, nullptr);
    ASSERT_GE(series->WindowCount(), testPoints);

    charts::ChartControl chart;
    TimeSeriesPresenter presenter;
    presenter.BindControls(nullptr, &chart);
    presenter.Init(sample.Run, QStringLiteral("TABLE2"));
    EXPECT_EQ(presenter.ResultsToShow(), tsentry::kTesting);
    EXPECT_EQ(presenter.Predictions(), 0);
    EXPECT_FALSE(presenter.PredictEnabled());

    // The held-out points predicted by the recurrence, worked out by hand.
    const long rows = sample.TrainingRows();
    std::vector<double> s = sample.Series();
    std::vector<double> targets;
    series->GetSeries(0, targets, 0, int(testPoints));
    const std::vector<double>& values = presenter.SeriesValues();
    ASSERT_EQ(values.size(), std::size_t(rows + testPoints));
    for (long k = 0; k < testPoints; ++k) {
        const std::size_t t = s.size();
        s.push_back(2 * s[t - std::size_t(sample.D)] - s[t - 2 * std::size_t(sample.D)]);
        EXPECT_NEAR(values[std::size_t(rows + k)], s.back(), 1e-9 * std::max(1.0, std::abs(s.back()))) << k;
    }
    // Statistics of the held-out points: MSE by hand, up/down stored.
    double sse = 0;
    for (long k = 0; k < testPoints; ++k) {
        const double e = values[std::size_t(rows + k)] - targets[std::size_t(k)];
        sse += e * e;
    }
    EXPECT_NEAR(QLocale::c().toDouble(presenter.Labels().at(16).Caption), sse / testPoints, 1e-6 * sse / testPoints)
        << presenter.Labels().at(16).Caption.toStdString();
    EXPECT_TRUE(run->Parameters()->Exists(QLatin1String(keys::kTestUpDownAccuracy)));
    EXPECT_TRUE(run->Parameters()->Exists(QLatin1String(keys::kTestUpDownHits)));
    EXPECT_NE(sample.Model->TestingFitness(), 0.0);
    // The testing chart draws the held-out part from the junction.
    EXPECT_EQ(chart.Content().Series(tsseries::kTargetAfter).PointCount(), testPoints + 1);
}
