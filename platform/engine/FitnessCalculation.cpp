/*
 * Scores model outputs that the caller already holds. CalculateFitness unpacks the flat parameter
 * block into settings, copies the unmasked records into a one-column dataset, builds a context
 * over it and passes both to ComputeFitness. The same context then feeds the statistics, so the
 * fitness and the statistics describe the same records. The last two functions stand apart and
 * work straight on the caller's arrays.
 */
#include "platform/engine/FitnessCalculation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/ClassificationFitness.h"
#include "platform/engine/ClassificationStatistics.h"
#include "platform/engine/FitnessFunctions.h"
#include "platform/engine/Statistics.h"

namespace engine {
namespace {

bool IsClassFunction(long id)
{
    for (const FitnessFunction& f : ClassificationFitnessFunctions())
        if (f.Id == id)
            return true;
    return false;
}

} // namespace

// A block that is too short yields default settings with just the Id set, and withParsimony is
// dropped too. CalculateFitness refuses such a block before it gets here.
FitnessSettings SettingsFromBlock(std::span<const double> p, long fitnessId, bool withParsimony)
{
    FitnessSettings s;
    s.Id = fitnessId;
    if (p.size() < static_cast<std::size_t>(block::kSize))
        return s;
    s.SelectionRange = p[block::kSelectionRange];
    s.Precision = p[block::kPrecision];
    s.Threshold = p[block::kRoundingThreshold];
    s.Reward = p[block::kReward];
    s.Punishment = p[block::kPunishment];
    s.CostGainTP = p[block::kCostGainTP];
    s.CostGainTN = p[block::kCostGainTN];
    s.CostGainFN = p[block::kCostGainFN];
    s.CostGainFP = p[block::kCostGainFP];
    s.InnerMargin = p[block::kInnerMargin];
    s.OuterMargin = p[block::kOuterMargin];
    s.LowerBound = p[block::kLowerBound];
    s.UpperBound = p[block::kUpperBound];
    s.Increment = p[block::kIncrement];
    // Whole numbers travel as doubles in the block, so they are rounded rather than truncated:
    // 9.9999 becomes 10, not 9.
    s.Bins = std::lround(p[block::kBins]);
    s.Buckets = s.Bins;
    s.WithParsimony = withParsimony;
    s.ParsimonyRate = p[block::kParsimonyRate];
    s.VariablePressureRate = p[block::kVariablePressureRate];
    s.WithVariablePressure = p[block::kWithVariablePressure] == 1;
    s.CustomTrainMaxFitness = s.CustomTestMaxFitness = p[block::kCustomMaxFitness];
    s.ReferenceModel = std::lround(p[block::kReferenceModel]);
    s.PredictorVariable = 0; // the predictor's values come with the call
    // The model's own threshold cuts the classes.
    if (IsClassFunction(fitnessId)) {
        // Category 1 also makes CalculateFitness add the classification statistics.
        s.ProblemCategory = 1;
        s.ThresholdType = 0;
    }
    return s;
}

long CalculateFitness(const TestRecordCallback& onRecord, long count, long terminalCountLessOne, long /*fitnessData1*/,
                      long /*fitnessData2*/, std::span<const double> targets, std::span<const double> outputs,
                      std::span<const int> mask, std::span<const double> parameters, long fitnessId, long withParsimony,
                      long programSize, long genes, long maxProgramSize, std::span<double> statistics,
                      const std::string& /*customFitnessCode*/, std::span<const double> modelInfo,
                      std::span<const double> /*scaledTotals*/, std::span<const double> predictorValues,
                      const std::string& /*runFilePath*/, IUserFunctions* user)
{
    // The sign of count is tested first, because a negative value cast to size_t would become
    // huge. The mask and the predictor values are not checked, since the loop below copes with
    // short ones.
    if (count < 0 || targets.size() < static_cast<std::size_t>(count)
        || outputs.size() < static_cast<std::size_t>(count)
        || parameters.size() < static_cast<std::size_t>(block::kSize)
        || statistics.size() < static_cast<std::size_t>(stat::kCount))
        return -1;
    const FitnessFunction* fn = FindFitnessFunction(fitnessId);
    if (!fn)
        return -2;
    try {
        const FitnessSettings settings = SettingsFromBlock(parameters, fitnessId, withParsimony != 0);
        // The records kept, with the reference predictor as the one input.
        Dataset data;
        data.Variables = 1;
        std::vector<double> kept;
        std::size_t errors = 0;
        for (long i = 0; i < count; ++i) {
            // Records beyond the end of the mask are kept, so an empty mask keeps them all.
            if (static_cast<std::size_t>(i) < mask.size() && mask[i] == 0)
                continue;
            data.Target.push_back(targets[i]);
            data.Inputs.push_back(static_cast<std::size_t>(i) < predictorValues.size() ? predictorValues[i] : 0.0);
            kept.push_back(outputs[i]);
            // NaN marks an output that could not be calculated; a single one makes ComputeFitness
            // answer 0.
            errors += std::isnan(outputs[i]) ? 1 : 0;
        }
        data.Rows = kept.size();
        if (data.Rows == 0)
            return -1;
        // The context points into data and settings, so data must be complete by now and both must
        // outlive it.
        FitnessContext ctx = FitnessContext::Make(data, settings, false);
        ctx.User = user;
        ModelFacts facts;
        facts.ProgramSize = static_cast<int>(programSize);
        // With 3 genes and a maximum size of 0, both sizes become 3, and ComputeFitness then skips
        // the parsimony step.
        facts.MinSize = static_cast<int>(std::max(1L, genes));
        facts.MaxSize = static_cast<int>(std::max(maxProgramSize, genes));
        facts.VariablesUsed = modelInfo.size() > 1 ? static_cast<int>(modelInfo[1]) : 0;
        facts.Variables = static_cast<int>(std::max(1L, terminalCountLessOne + 1));
        const double fitness = ComputeFitness(*fn, ctx, kept, errors, facts);

        // The statistics get 0 in place of NaN, while kept retains the NaN for the callback's
        // error flag.
        std::vector<double> clean(kept);
        for (double& v : clean)
            if (std::isnan(v))
                v = 0.0;
        if (onRecord) {
            long keepGoing = 1;
            // Records are numbered by their place among those kept: mask 1, 0, 1 reports records 0
            // and 1. Clearing keepGoing ends the reports, but the statistics are still filled.
            for (std::size_t r = 0; r < data.Rows && keepGoing != 0; ++r) {
                double t = data.Target[r], v = clean[r];
                try {
                    onRecord(static_cast<long>(r), t, v, std::isnan(kept[r]) ? 1L : 0L, keepGoing);
                } catch (...) {
                    return -3;
                }
            }
        }
        FillRegressionStatistics(ctx, fitnessId, clean, errors, fitness, fn->Max(ctx), false, statistics);
        if (settings.ProblemCategory == 1)
            FillClassificationStatistics(data.Target, clean, ctx.TargetMax, settings.Threshold, statistics);
        return 0;
    } catch (const std::bad_alloc&) {
        return result::kOutOfMemory;
    }
}

// Targets 1, 2, 3 with outputs 0, 3, 1 give one hit and one miss, so accuracy and error are both
// 50.
void CalculateUpDownsTesting(std::span<const double> targets, std::span<const double> outputs, long count,
                             double& accuracy, double& error, double& hits, double& errors)
{
    const std::size_t n = std::min({targets.size(), outputs.size(), static_cast<std::size_t>(std::max(0L, count))});
    long up = 0, down = 0;
    UpDowns(targets.first(n), outputs.first(n), up, down);
    const double steps = n > 1 ? static_cast<double>(n - 1) : 0.0;
    hits = static_cast<double>(up);
    errors = static_cast<double>(down);
    accuracy = steps > 0 ? 100.0 * up / steps : 0.0;
    error = steps > 0 ? 100.0 * down / steps : 0.0;
}

double CalcularRSquare(long /*reserved*/, long count, long& errorFlag, std::span<const double> x,
                       std::span<const double> y)
{
    // Set before the checks, so that each early return leaves the flag raised.
    errorFlag = 1;
    if (count < 2 || x.size() < static_cast<std::size_t>(count) || y.size() < static_cast<std::size_t>(count))
        return -1;
    const double r = Correlation(x, y.first(static_cast<std::size_t>(count)));
    if (std::isnan(r))
        return -1;
    errorFlag = 0;
    return r * r;
}

} // namespace engine
