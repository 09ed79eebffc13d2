/*
 * Predicts a time series with the run's current model and scores the tail of the prediction
 * against the series. PreparePrediction gathers from the run what the engine needs, Predict works
 * from that record alone without touching the run, and ScoreTimeSeriesTest goes back to the run
 * for the targets and the fitness settings. TestTimeSeries chains the three; a caller may also
 * take the steps one by one, in that order.
 */
#include "EvolveFFTSeries.h"

#include "BridgeEngine.h"
#include "FitnessFunctionHelpers.h"
#include "StatsCalculations.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"

#include <algorithm>

namespace runner {

namespace keys = runfile::keys;
using foundation::RunHelper;

namespace {

constexpr const char* kSource = "EvolveFFTSeries";

long ParamLong(IRun* run, const char* key) { return RunHelper::GetParamWhole(QLatin1String(key), run, 0); }

std::shared_ptr<IModel> CurrentModel(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    auto model = models ? models->CurrentModel() : nullptr;
    // A null run, a run without a model history and a history without a current model all end in
    // this same error.
    if (!model)
        throw MrvnError(91, kSource, "The run has no current model.");
    return model;
}

} // namespace

EvolveFFTSeries::Prediction EvolveFFTSeries::PreparePrediction(IRun* run, long count)
{
    // Comes first because it also rejects a null run, which the lines below dereference.
    auto model = CurrentModel(run);
    Prediction p;
    p.Chromosome = model->Chromosome();
    // Kind 0 predicts without constants, every other kind with the model's.
    if (run->EngineKind() != enginekind::kPlain)
        p.Constants = model->Constants();
    p.Path = run->Path().toStdString();
    p.Embedding = ParamLong(run, keys::kTsEmbeddDim);
    p.Count = count;
    p.Records = ParamLong(run, keys::kTrainSamples);
    return p;
}

bool EvolveFFTSeries::Predict(const Prediction& p, std::vector<double>& values, std::vector<int>& flags,
                              const work::ContinueCallback& goOn, const work::ProgressCallback& progress)
{
    // One slot per training record plus one per predicted value: 100 records and a count of 5 give
    // 105. A negative sum is raised to 0 before the cast, which would otherwise turn it into a
    // huge size.
    const long n = p.Count + p.Records;
    values.assign(static_cast<std::size_t>(std::max(0L, n)), 0.0);
    flags.assign(static_cast<std::size_t>(std::max(0L, n)), 0);
    IBridgeEngine& engine = BridgeEngine::Default();
    // The caller is asked before the engine starts, so a stop requested earlier costs no
    // initialisation.
    if (!work::GoOn(goOn)
        || engine.TimeSeriesPredictionInit(p.Path, p.Count, p.Path, p.Chromosome, p.Constants, goOn) != 0)
        return false;
    // The evaluation asks before each block of values: its questions count
    // the share done.
    constexpr double kBlock = 1024;
    // The first question reports 0 and the third 2 * 1024 = 2048 values done. The total is at
    // least 1, so the share never has a zero divisor.
    double asked = 0;
    const work::ContinueCallback counted = [&] {
        work::Report(progress, asked++ * kBlock, static_cast<double>(std::max(1L, n)));
        return work::GoOn(goOn);
    };
    const bool predicted = engine.TimeSeriesPrediction(p.Embedding, p.Count, values, flags, counted) == 0;
    if (predicted)
        work::Report(progress, 1, 1);
    // Asked once more, so that a stop arriving after the engine's last question still makes the
    // answer false.
    return predicted && work::GoOn(goOn);
}

bool EvolveFFTSeries::PredictTimeSeries(IRun* run, long count, std::vector<double>& values, std::vector<int>& flags)
{
    return Predict(PreparePrediction(run, count), values, flags);
}

// An error raised while the prediction is prepared, such as a missing current model, passes
// through to the caller; only the scoring step turns exceptions into false.
bool EvolveFFTSeries::TestTimeSeries(IRun* run, double& fitness, double& rSquare, double& maxFitness, double& failures,
                                     std::span<double> statistics)
{
    const long b = ParamLong(run, keys::kTsTestSamples);
    std::vector<double> values;
    std::vector<int> flags;
    if (b <= 0 || !PredictTimeSeries(run, b, values, flags))
        return false;
    return ScoreTimeSeriesTest(run, values, flags, fitness, rSquare, maxFitness, failures, statistics);
}

bool EvolveFFTSeries::ScoreTimeSeriesTest(IRun* run, const std::vector<double>& values, const std::vector<int>& flags,
                                          double& fitness, double& rSquare, double& maxFitness, double& failures,
                                          std::span<double> statistics)
{
    const long b = ParamLong(run, keys::kTsTestSamples);
    // Both vectors are indexed by the same positions below, so their lengths must agree.
    if (b <= 0 || values.size() != flags.size())
        return false;
    try {
        const long last = static_cast<long>(values.size()) - 1;
        double failed = 0;
        // Walks back from the end over the b tested positions and the one before them, whose value
        // serves as `previous` below. With 105 values and b = 5 it reads flags 104 down to 99; a
        // flag of 0 counts as a failure.
        for (long i = last; i >= last - b && i >= 0; --i)
            failed += flags[static_cast<std::size_t>(i)] == 0 ? 1 : 0;

        // The shared pointer keeps the data set alive while the raw `series` pointer is in use.
        const std::shared_ptr<IDataSet> training = run->GetDataset(IRun::kTraining);
        auto* series = dynamic_cast<IDataSetSeries*>(training.get());
        if (!series)
            return false;
        // The tested points: the predictions, matched with as many series
        // values as both hold.
        const long points = std::min<long>(b, series->WindowCount());
        std::vector<double> targets(static_cast<std::size_t>(std::max(0L, points)));
        std::vector<double> outputs(targets.size());
        std::vector<int> mask(targets.size(), 1);
        for (long i = 0; i < points; ++i) {
            targets[static_cast<std::size_t>(i)] = series->Value(0, static_cast<int>(i));
            // The tested predictions are the last b values: with 105 values and b = 5, point 0 is
            // at 100 and point 4 at 104. A position outside the vector leaves the output at 0.
            const long position = last - b + 1 + i;
            if (position >= 0 && position <= last)
                outputs[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(position)];
        }
        // The value just before the first tested one, index 99 in that example, or 0 when there
        // are no more than b values.
        const double previous = last - b >= 0 ? values[static_cast<std::size_t>(last - b)] : 0.0;
        if (!FitnessFunctionHelpers::CalculateTimeSeriesFitness(run, points, previous, targets, outputs, mask,
                                                                statistics))
            return false;
        // A single failed prediction replaces both fitness and R-square with the failure value,
        // whatever the statistics say; the maximum fitness is not affected.
        const double testFitness = failed != 0 ? kFailedPrediction : statistics[statid::kFitness];
        const double testRSquare = failed != 0 ? kFailedPrediction : statistics[statid::kRSquare];
        const double testMax = FitnessFunctionHelpers::GetFitnessFunctionId(run) == runfile::fitness::kCustom
                                   ? RunHelper::GetParam(QLatin1String(keys::kCFFTestMaxFitness), run, 0).toDouble()
                                   : statistics[statid::kMaxFitness];
        // The results are assigned only once the calculation has succeeded, so a failed one leaves
        // the caller's four values as they were.
        fitness = testFitness;
        rSquare = testRSquare;
        maxFitness = testMax;
        failures = failed;
        // A model that does not offer IModelStats is simply not marked, and the test still counts
        // as done.
        if (auto* stats = dynamic_cast<IModelStats*>(CurrentModel(run).get()))
            stats->SetStatsCalculated(dataset::kTesting, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace runner
