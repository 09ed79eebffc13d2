#pragma once
#include <array>
#include <span>
#include <string>

#include "platform/engine/EngineEntry.h"

namespace engine {

class IUserFunctions;

// The fitness parameter block of a fitness calculation: 21 doubles in the
// order the run panel builds it. The cost/gain entries stand TP, TN, FN, FP.
namespace block {
inline constexpr int kSize = 21;
inline constexpr int kSelectionRange = 0, kPrecision = 1, kRoundingThreshold = 2, kReward = 3, kPunishment = 4;
inline constexpr int kCostGainTP = 5, kCostGainTN = 6, kCostGainFN = 7, kCostGainFP = 8;
inline constexpr int kInnerMargin = 9, kOuterMargin = 10, kLowerBound = 11, kUpperBound = 12, kIncrement = 13;
inline constexpr int kBins = 14, kParsimonyRate = 15, kVariablePressureRate = 16, kWithVariablePressure = 17;
inline constexpr int kCustomMaxFitness = 18, kReferenceModel = 19;
} // namespace block

// The fitness settings a block stands for.
FitnessSettings SettingsFromBlock(std::span<const double> parameters, long fitnessId, bool withParsimony);

// Fitness of outputs the caller already holds, with the statistics of a
// model test. Records whose mask is 0 are left out. `modelInfo` gives the
// program size, the number of distinct variables used and the literals;
// `predictorValues` are the reference model's values for the "Predictor
// Variable" reference model. The custom function (13) runs through `user`.
// The per-record callback sees every record kept. Answers 0, or a negative
// code: -1 arrays shorter than `count` or a block shorter than 21, -2 an
// unknown fitness function, -3 a callback that failed.
long CalculateFitness(const TestRecordCallback& onRecord, long count, long terminalCountLessOne, long fitnessData1,
                      long fitnessData2, std::span<const double> targets, std::span<const double> outputs,
                      std::span<const int> mask, std::span<const double> parameters, long fitnessId, long withParsimony,
                      long programSize, long genes, long maxProgramSize, std::span<double> statistics,
                      const std::string& customFitnessCode, std::span<const double> modelInfo,
                      std::span<const double> scaledTotals, std::span<const double> predictorValues,
                      const std::string& runFilePath, IUserFunctions* user = nullptr);

// Up/down agreement of `count` consecutive targets and outputs: each step
// j >= 1 is a hit when the output moved from the previous target the way
// the target did. Accuracy and error are percentages of the count - 1 steps.
void CalculateUpDownsTesting(std::span<const double> targets, std::span<const double> outputs, long count,
                             double& accuracy, double& error, double& hits, double& errors);

// R-square of the first `count` pairs; `errorFlag` 1 (and -1 answered) when
// it is undefined (fewer than two pairs, a constant array, arrays too short).
double CalcularRSquare(long reserved, long count, long& errorFlag, std::span<const double> x,
                       std::span<const double> y);

} // namespace engine
