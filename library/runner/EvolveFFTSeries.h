#pragma once
#include "interfaces/WorkProgress.h"

#include <span>
#include <string>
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

    // What a prediction takes of the run, read on the window's thread: the
    // prediction itself (Predict) then reads the working file and nothing
    // else of the run, so it may run on another thread.
    struct Prediction {
        std::string Path;
        std::vector<int> Chromosome;
        std::vector<double> Constants;
        long Embedding = 0;
        long Count = 0;   // values asked for past the training samples
        long Records = 0; // the training samples
    };
    // Raises MrvnError when the run has no current model.
    static Prediction PreparePrediction(IRun* run, long count);
    // Predicts as PredictTimeSeries does, asking `goOn` while the records
    // are read and while the model is evaluated: a no ends it, false. Tells
    // the share of the evaluation done through `progress` (may be empty).
    static bool Predict(const Prediction& prediction, std::vector<double>& values, std::vector<int>& flags,
                        const work::ContinueCallback& goOn = {}, const work::ProgressCallback& progress = {});

    // Predicts the run's testing samples and scores them: true with the
    // testing fitness, R-square, maximum fitness and the number of failed
    // predictions, the statistics completed by the fitness calculation and
    // the model's testing statistics marked computed. False leaves the
    // outputs as they were: no testing samples, a failed prediction run or a
    // failed fitness calculation. The outputs may be elements of
    // `statistics`.
    static bool TestTimeSeries(IRun* run, double& fitness, double& rSquare, double& maxFitness, double& failures,
                               std::span<double> statistics);
    // The scoring part of TestTimeSeries: the values and flags that
    // PredictTimeSeries gave for the run's testing samples, scored.
    static bool ScoreTimeSeriesTest(IRun* run, const std::vector<double>& values, const std::vector<int>& flags,
                                    double& fitness, double& rSquare, double& maxFitness, double& failures,
                                    std::span<double> statistics);
};

} // namespace runner
