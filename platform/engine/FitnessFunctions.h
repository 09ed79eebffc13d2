#pragma once
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "interfaces/WorkProgress.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/engine/Problem.h"

namespace engine {

class IUserFunctions;

// What the fitness functions need to know about one data set, computed once
// per data set rather than once per model.
struct FitnessContext {
    std::span<const double> Target;
    const FitnessSettings* Settings = nullptr;
    std::size_t Rows = 0;
    double TargetMean = 0, TargetMin = 0, TargetMax = 0;
    double TargetSsd = 0;          // sum of squared deviations from the mean
    std::vector<double> Centered;  // Target - TargetMean
    double CenteredSum = 0;        // their sum: 0 but for rounding
    std::vector<double> Reference; // the reference ("simple") model per record
    double RefSse = 0, RefSae = 0; // sum of (T - ref)^2 and |T - ref|
    std::vector<double> Weights;   // weighted functions: 1 + Increment * j / (n - 1)
    double WeightSum = 0, RefWsse = 0, RefWsae = 0;
    bool ForTesting = false; // the custom function's maximum differs
    // Classification: the rounding threshold every data set but the training
    // one is cut at (the training threshold of the model); NaN computes it
    // from the set's own outputs, as on the training data.
    double ClassThreshold = std::numeric_limits<double>::quiet_NaN();
    // How the model reads that threshold (runfile::ClassRule): upwards but
    // for a logistic model whose line falls or is flat.
    runfile::ClassRule::Way ClassDirection = runfile::ClassRule::Way::Rising;
    bool ClassFlatClass = false;
    IUserFunctions* User = nullptr; // the custom fitness function
    // A model's test: asked between the passes of the long sorts (ROC,
    // quantiles) and the steps of the logistic fit; after a no the figure
    // means nothing and the test ends as stopped. Evolution asks nothing.
    work::ContinueCallback GoOn;

    // Builds the context for a data set's targets. `inputs` gives the
    // predictor variable of the reference model.
    static FitnessContext Make(const Dataset& data, const FitnessSettings& settings, bool forTesting);
};

// Facts about the model that parsimony and variable pressure weigh.
struct ModelFacts {
    int ProgramSize = 1;
    int MinSize = 1; // one node per gene
    int MaxSize = 1; // every gene as long as head + tail
    int VariablesUsed = 0;
    int Variables = 1;
};

// A fitness function of function finding and time series: higher is better,
// 0 is the worst and MaxFitness is reached by a perfect model.
struct FitnessFunction {
    long Id;
    const char* Name;
    double (*Raw)(const FitnessContext& ctx, std::span<const double> outputs);
    double (*Max)(const FitnessContext& ctx);
};

// The registry; other problem categories add their own tables beside it.
std::span<const FitnessFunction> RegressionFitnessFunctions();
const FitnessFunction* FindFitnessFunction(long id);

// The fitness of a model's outputs: 0 when any output is undefined (a
// calculation error), else the function's raw fitness, then reduced by
// parsimony pressure, f * (1 - rate * (size - min) / (max - min)), and by
// variable pressure, f * (1 - rate * (used - 1) / (variables - 1)), when
// they are on. Never above the function's maximum; never negative.
double ComputeFitness(const FitnessFunction& fn, const FitnessContext& ctx, std::span<const double> outputs,
                      std::size_t calcErrors, const ModelFacts& facts);

// Shared measures, also used by the statistics.
struct ErrorMeasures {
    double Mse = 0, Rmse = 0, Mae = 0, Rse = 0, Rrse = 0, Rae = 0;
};
ErrorMeasures MeasureErrors(const FitnessContext& ctx, std::span<const double> outputs);
// Pearson correlation of outputs and targets; NaN when either is constant.
double Correlation(const FitnessContext& ctx, std::span<const double> outputs);
// Its square; 0 when the correlation is undefined.
double RSquare(const FitnessContext& ctx, std::span<const double> outputs);
// The same two for a target array of its own (the first `outputs.size()`
// targets), where no context was built: every correlation and R-square of
// the engine is computed one way.
double Correlation(std::span<const double> targets, std::span<const double> outputs);
double RSquare(std::span<const double> targets, std::span<const double> outputs);
// Whether every output lies within the bounds of the settings.
bool InBounds(const FitnessContext& ctx, std::span<const double> outputs);
// Records within the precision of a hits function (relative in percent for
// the relative ones), or -1 for functions that count no hits.
long CountHits(const FitnessContext& ctx, long fitnessId, std::span<const double> outputs);
// Up/down agreement of consecutive records: predicted direction P[j] - T[j-1]
// against the actual T[j] - T[j-1].
void UpDowns(std::span<const double> targets, std::span<const double> outputs, long& hits, long& misses);

} // namespace engine
