#pragma once
#include <cstdint>
#include <limits>
#include <span>

class IRun;
namespace charts {
class BlockPanel;
} // namespace charts

namespace chartsui {

class RocRunChart;

// How the run panel feeds its two class block panels and its ROC chart
// while a run goes on.
namespace RunChartsHelpers {

// One block per record 0..last in the panel of its true class: 1 when the
// record is classified correctly, 10 when not; a record is predicted
// negative when its model value is below the threshold by at least 1e-14.
// The positive class is the largest target value, or the largest of the
// training data's response when all targets are equal. Reads no further
// than the arrays hold (MrvnError 9 when they hold fewer than last + 1).
// `slope` and `intercept`: a logistic model's line, whose classes are the
// line's (a falling line's at the threshold and below); NaN: the threshold
// alone.
void ShowConfusionBlocks(charts::BlockPanel& negatives, charts::BlockPanel& positives, double threshold,
                         bool showCounts, std::int32_t last, IRun& run, std::span<const double> target,
                         std::span<const double> model, std::span<const std::int32_t> recordIds,
                         double slope = std::numeric_limits<double>::quiet_NaN(),
                         double intercept = std::numeric_limits<double>::quiet_NaN());

// One block per sampled training record in the panel of its class (200
// negative, 100 positive), when the run has no models yet. The sampled
// records are runfile::keys::kTrainSamples, at most 1000 when limit is true, and
// never more than the data set holds.
void ShowClassBlocks(charts::BlockPanel& negatives, charts::BlockPanel& positives, IRun& run, bool limit);

// Sets the target maximum and the number of positives, then draws the
// curve of records 0..last.
void ShowRocDuringRun(RocRunChart& chart, std::int32_t last, std::span<const double> model,
                      std::span<const double> target, std::int32_t positives, double targetMax);

// The largest number of blocks ShowClassBlocks draws when limited.
inline constexpr std::int32_t kClassBlocksLimit = 1000;
// Below the threshold by at least this much counts as predicted negative.
inline constexpr double kPredictionTolerance = 1e-14;

} // namespace RunChartsHelpers
} // namespace chartsui
