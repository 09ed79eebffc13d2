#pragma once
#include "interfaces/ProblemCategory.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/excel/Workbook.h"

#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace deploy {

// Model output types of a deployment (the item data of the output list).
namespace outputtype {
inline constexpr int kRaw = 0;
inline constexpr int kProbability = 1;
inline constexpr int kMostLikelyClass = 2;
} // namespace outputtype

// Data-set choice of a deployment.
namespace datasets {
inline constexpr int kTraining = 0;
inline constexpr int kValidation = 1;
inline constexpr int kBoth = 2;
} // namespace datasets

// Sheet names the builders and the summary links share.
inline constexpr const char* kTrainingSheet = "Training";
inline constexpr const char* kTestingSheet = "Testing";
inline constexpr const char* kScoringSheet = "Scoring Example";
inline constexpr const char* kSummarySheet = "Summary";
inline constexpr const char* kPredictionsSheet = "Predictions";
inline constexpr const char* kModelModule = "Model";
inline constexpr const char* kModelHeader = "gepModel";

// Font colour and fill indexes of deployed workbooks.
namespace colors {
inline constexpr int kModelFont = 31;
inline constexpr int kTargetFont = 53;
inline constexpr int kCombinedFont = 49;
inline constexpr int kMatchFont = 52;
inline constexpr int kHeaderFont = 1;
inline constexpr int kTurquoise = 34;
inline constexpr int kAqua = 42;
inline constexpr int kTan = 40;
inline constexpr unsigned kDarkBeige = 0xC5BE97;  // RGB(197, 190, 151)
inline constexpr unsigned kLightBeige = 0xDDD9C3; // RGB(221, 217, 195)
} // namespace colors

// The records of one data set as they go into a data sheet. The inputs are
// held one of two ways: one column each (records made by hand), or, for
// records read from a run, the reader's own block taken over as it is,
// column after column, `rows` values each, so the records are never held
// twice. Input(i) reads either. The data sheets share the columns they show
// (SharedInput, target), so a workbook may outlive its records.
struct RecordSet {
    std::string sheetName;
    std::size_t rows = 0;
    std::vector<excel::NumberColumn> inputs; // one column per input
    excel::NumberColumn inputBlock;          // or all of them, column-major
    std::size_t blockColumns = 0;
    excel::NumberColumn target;
    std::vector<double> outputs; // the model's raw output per record; NaN: undefined

    std::size_t InputCount() const { return blockColumns > 0 ? blockColumns : inputs.size(); }
    std::span<const double> Input(std::size_t i) const
    {
        if (blockColumns > 0)
            return i < blockColumns ? std::span<const double>(inputBlock.data() + i * rows, rows)
                                    : std::span<const double>();
        return i < inputs.size() ? std::span<const double>(inputs[i]) : std::span<const double>();
    }
    // Input i as a worksheet shares it: the numbers holding it and where it
    // starts in them.
    std::pair<std::shared_ptr<const std::vector<double>>, std::size_t> SharedInput(std::size_t i) const
    {
        if (blockColumns > 0)
            return {i < blockColumns ? inputBlock.Share() : nullptr, i * rows};
        return {i < inputs.size() ? inputs[i].Share() : nullptr, 0};
    }
};

// Everything the workbook builders need of a run, its current model and the
// user's choices; filled from a run by RunDeploymentSource, or by hand.
struct DeploymentData {
    long category = 0;
    int outputType = outputtype::kRaw;
    bool embed = true;
    int dataSets = datasets::kBoth;
    std::string functionName = kModelHeader; // the model's worksheet function
    std::vector<std::string> headers;        // inputs then target, as identifiers
    RecordSet training;
    RecordSet testing;

    long modelIndex = 0;
    std::string runPath; // as the user knows it
    double threshold = 0.5;
    double trainAverage = 0.0;
    double trainStdev = 1.0;
    double slope = 1.0;
    double intercept = 0.0;
    double targetAverage = 0.0;
    double majorityClass = 0.0;
    double priorProbability = 0.0;

    std::string code; // the module "Model", ready for the workbook

    // Time series: testing mode, the forecast rows, the held-back values.
    bool tsTesting = false;
    int forecasts = 0;
    std::vector<double> heldBack;

    // The model's raw output for one record's inputs (NaN: undefined); used
    // for rows the builders compute anew (forecasts, scoring example).
    std::function<double(const std::vector<double>&)> evaluate;

    int Columns() const { return static_cast<int>(headers.size()); }
    int Inputs() const { return Columns() - 1; }
    bool IsClassLike() const
    {
        return category == categories::kClassification || category == categories::kLogisticRegression;
    }
    // The class the model gives an output (runfile::ClassRule): a logistic
    // model's is its line's.
    runfile::ClassRule Rule() const
    {
        return category == categories::kLogisticRegression ? runfile::LogisticRule(slope, intercept, threshold)
                                                           : runfile::ThresholdRule(threshold);
    }
    // The line of Probability[1] of the model (runfile::ProbabilityLine).
    runfile::ProbabilityLine ProbabilityLine() const
    {
        return category == categories::kClassification ? runfile::ClassificationLine(trainStdev, threshold)
                                                       : runfile::LogisticLine(slope, intercept);
    }
};

// What the model function of the workbook returns for a raw output, by the
// output type, as the generated code computes it; NaN when undefined.
inline double ModelFunctionValue(const DeploymentData& d, double raw)
{
    if (std::isnan(raw))
        return raw;
    if (!d.IsClassLike())
        return raw;
    switch (d.outputType) {
    case outputtype::kProbability: return runfile::ProbabilityOfOne(d.ProbabilityLine(), raw);
    case outputtype::kMostLikelyClass: return d.Rule().Positive(raw) ? 1.0 : 0.0;
    default: return raw;
    }
}

} // namespace deploy
