#pragma once
#include <span>
#include <vector>

class IRun;

namespace runner {

// Time-series prediction with the current model of a run, and its test on
// the samples that follow the training data.
class EvolveFFTSeries final {
public:
    EvolveFFTSeries() = delete;

    // The fitness and R-square of a test whose predictions failed.
    static constexpr double kFailedPrediction = -11111;

    // Predicts `count` values after the training samples: `values` and
    // `flags` get training samples + count entries (flag 0: the value could
    // not be computed), the predictions last. True when the engine predicted.
    static bool PredictTimeSeries(IRun* run, long count, std::vector<double>& values, std::vector<int>& flags);

    // Predicts the run's testing samples and scores them: true with the
    // testing fitness, R-square, maximum fitness and the number of failed
    // predictions, the statistics completed by the fitness calculation and
    // the model's testing statistics marked computed. False leaves the
    // outputs as they were: no testing samples, a failed prediction run or a
    // failed fitness calculation. The outputs may be elements of
    // `statistics`.
    static bool TestTimeSeries(IRun* run, double& fitness, double& rSquare, double& maxFitness, double& failures,
                               std::span<double> statistics);
};

} // namespace runner
