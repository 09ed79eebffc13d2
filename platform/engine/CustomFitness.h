#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/engine/FitnessFunctions.h"

namespace engine {

// The custom fitness function's arguments besides the targets and outputs,
// laid out as the custom fitness test lays them out, so that code which
// passes the test computes the same fitness in a run:
//   0 records, 1 target mean, 2 sum of squared deviations from the mean,
//   3 the rounding threshold setting, 4 classification: the larger class
//   count when the targets are 0/1 (0 when one class fills the set), else 0,
//   5 and 6: 0, 7 records not in the minority class, 8 the majority class
//   value, 9: 0, 10: 1, 11-14 cost/gain TP, TN, FP, FN, 15-16 lower and
//   upper bound, 17 parsimony rate, 18 variable pressure rate, 19-50 empty
//   (NaN, undefined to the script).
inline constexpr int kCustomFitnessParameterCount = 51;
// The places of the confusion matrix's costs and gains among them: one
// order, TP, TN, FP, FN, in a run as in the dialog's test. (The fitness
// parameter block keeps TP, TN, FN, FP; it is read by name, block::kCostGain*,
// never by place.)
namespace customparam {
inline constexpr int kCostGainTP = 11, kCostGainTN = 12, kCostGainFP = 13, kCostGainFN = 14;
} // namespace customparam
std::vector<double> CustomFitnessParameters(const FitnessContext& ctx);
// The model information: 4 elements, 0, 0, 0 and empty.
std::vector<double> CustomFitnessModelInfo();

// The text as a JavaScript (JSON) string literal, quotes included.
std::string JsonString(const std::string& text);

// The script that runs the user's custom fitness code: the function
// CustomFitness(mrvnTarget, mrvnOutput, mrvnParams, mrvnModelInfo) with the
// four arrays named aOutputTarget, aOutputModel, aParameters, aModelInfo and
// the run file's path in gepFilePath, then the user's code and the closing
// brace. The path is a string literal, never script text.
std::string WrapCustomFitnessCode(const std::string& code, const std::string& runPath);

} // namespace engine
