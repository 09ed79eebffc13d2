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

long ParamLong(IRun* run, const char* key) { return RunHelper::GetParam(QLatin1String(key), run, 0).toLongLong(); }

std::shared_ptr<IModel> CurrentModel(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    auto model = models ? models->CurrentModel() : nullptr;
    if (!model)
        throw MrvnError(91, kSource, "The run has no current model.");
    return model;
}

} // namespace

bool EvolveFFTSeries::PredictTimeSeries(IRun* run, long count, std::vector<double>& values, std::vector<int>& flags)
{
    auto model = CurrentModel(run);
    const std::vector<int> chromosome = model->Chromosome();
    const long kind = run->EngineKind();
    const long n = count + ParamLong(run, keys::kTrainSamples);
    const long embedding = ParamLong(run, keys::kTsEmbeddDim);
    values.assign(static_cast<std::size_t>(std::max(0L, n)), 0.0);
    flags.assign(static_cast<std::size_t>(std::max(0L, n)), 0);
    // Kind 0 predicts without constants, every other kind with the model's.
    const std::vector<double> constants = kind == enginekind::kPlain ? std::vector<double>() : model->Constants();
    const std::string path = run->Path().toStdString();
    IBridgeEngine& engine = BridgeEngine::Default();
    if (engine.TimeSeriesPredictionInit(path, count, path, chromosome, constants) != 0)
        return false;
    return engine.TimeSeriesPrediction(embedding, count, values, flags) == 0;
}

bool EvolveFFTSeries::TestTimeSeries(IRun* run, double& fitness, double& rSquare, double& maxFitness, double& failures,
                                     std::span<double> statistics)
{
    const long b = ParamLong(run, keys::kTsTestSamples);
    std::vector<double> values;
    std::vector<int> flags;
    if (b <= 0 || !PredictTimeSeries(run, b, values, flags))
        return false;
    try {
        const long last = static_cast<long>(values.size()) - 1;
        double failed = 0;
        for (long i = last; i >= last - b && i >= 0; --i)
            failed += flags[static_cast<std::size_t>(i)] == 0 ? 1 : 0;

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
            const long position = last - b + 1 + i;
            if (position >= 0 && position <= last)
                outputs[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(position)];
        }
        const double previous = last - b >= 0 ? values[static_cast<std::size_t>(last - b)] : 0.0;
        if (!FitnessFunctionHelpers::CalculateTimeSeriesFitness(run, points, previous, targets, outputs, mask,
                                                                statistics))
            return false;
        const double testFitness = failed != 0 ? kFailedPrediction : statistics[statid::kFitness];
        const double testRSquare = failed != 0 ? kFailedPrediction : statistics[statid::kRSquare];
        const double testMax = FitnessFunctionHelpers::GetFitnessFunctionId(run) == runfile::fitness::kCustom
                                   ? RunHelper::GetParam(QLatin1String(keys::kCFFTestMaxFitness), run, 0).toDouble()
                                   : statistics[statid::kMaxFitness];
        fitness = testFitness;
        rSquare = testRSquare;
        maxFitness = testMax;
        failures = failed;
        if (auto* stats = dynamic_cast<IModelStats*>(CurrentModel(run).get()))
            stats->SetStatsCalculated(dataset::kTesting, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace runner
