/*
 * Turns a model's outputs into classification figures: confusion counts taken under a class rule
 * become ratios, and a rank sum over the sorted outputs becomes the area under the ROC curve. The
 * filling function works out the area first, because its sort is the one step that can be stopped,
 * and writes to the statistics only after that. The ratios depend on where the rule cuts the
 * outputs, the area only on the order the outputs put the records in.
 */
#include "platform/engine/ClassificationStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/engine/SortHelpers.h"
#include "platform/engine/Statistics.h"

namespace engine {
namespace {

double Share(double num, double den) { return den > 0 ? num / den : 0.0; }

} // namespace

ConfusionMeasures Measure(const Confusion& c)
{
    ConfusionMeasures m;
    const double tp = c.TP, tn = c.TN, fp = c.FP, fn = c.FN, n = c.Total();
    m.Accuracy = 100.0 * Share(tp + tn, n);
    // Without records both percentages stay 0, instead of an error of 100.
    m.Error = n > 0 ? 100.0 - m.Accuracy : 0.0;
    m.Sensitivity = Share(tp, tp + fn);
    m.Specificity = Share(tn, tn + fp);
    m.Ppv = Share(tp, tp + fp);
    m.Npv = Share(tn, tn + fn);
    m.Jaccard = Share(tp, tp + fn + fp);
    const double den = std::sqrt((tp + fp) * (tp + fn) * (tn + fp) * (tn + fn));
    // The factors under the root are the row and column totals, so a data set of one class, or a
    // model that answers a single class, makes the root 0.
    m.Matthews = den > 0 ? (tp * tn - fp * fn) / den : 0.0;
    // The same ratios as Sensitivity and Ppv except on an empty denominator: without positive
    // records Sensitivity is 0 but Recall is -1.
    m.Recall = tp + fn > 0 ? tp / (tp + fn) : -1.0;
    m.Precision = tp + fp > 0 ? tp / (tp + fp) : -1.0;
    m.F1 = FMeasure(c, 1.0);
    return m;
}

double FMeasure(const Confusion& c, double beta)
{
    const double b2 = beta * beta;
    // Works on the counts, so no undefined precision or recall comes in between. A beta above 1
    // weighs missed positives more: TP 6, FN 2, FP 4 with beta 2 gives 30 / (30 + 8 + 4) = 0.714.
    const double den = (1 + b2) * c.TP + b2 * c.FN + c.FP;
    return den > 0 ? (1 + b2) * c.TP / den : 0.0;
}

double AreaUnderRoc(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                    const work::ContinueCallback& goOn)
{
    const std::size_t n = std::min(targets.size(), outputs.size());
    // Called once per model by the fitness functions: (output, class) pairs
    // sorted directly in a reused buffer.
    thread_local std::vector<std::pair<double, bool>> ranked;
    ranked.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        ranked[i] = {outputs[i], targets[i] == targetMax};
    // The order among ties is free because they share one rank below.
    if (!SortPairsWhile(ranked, SortOrder::Ascending, Ties::AnyOrder, goOn))
        return std::numeric_limits<double>::quiet_NaN();
    // Sum of the positives' ranks, tied outputs sharing their mean rank.
    double rankSum = 0;
    long pos = 0;
    for (std::size_t k = 0; k < n;) {
        std::size_t e = k;
        while (e < n && ranked[e].first == ranked[k].first)
            ++e;
        // The group fills the 1-based ranks k + 1 to e: k = 1 and e = 3 are ranks 2 and 3, mean
        // 2.5.
        const double rank = (static_cast<double>(k + 1) + static_cast<double>(e)) / 2;
        for (std::size_t j = k; j < e; ++j)
            if (ranked[j].second) {
                rankSum += rank;
                ++pos;
            }
        k = e;
    }
    const double neg = static_cast<double>(n) - pos;
    if (pos == 0 || neg == 0)
        return 0.5;
    // Taking off the smallest possible rank sum leaves the number of pairs in which the positive
    // ranks higher. Two positives at ranks 2 and 4 among four records: (6 - 3) / (2 * 2) = 0.75.
    return (rankSum - pos * (pos + 1) / 2.0) / (pos * neg);
}

bool FillClassificationStatistics(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                                  double roundingThreshold, std::span<double> stats, const work::ContinueCallback& goOn,
                                  bool withAuc)
{
    return FillClassificationStatistics(targets, outputs, targetMax, runfile::ThresholdRule(roundingThreshold), stats,
                                        goOn, withAuc);
}

bool FillClassificationStatistics(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                                  const ClassRule& rule, std::span<double> stats, const work::ContinueCallback& goOn,
                                  bool withAuc)
{
    // Too short a span is left untouched; the answer is still true, as false means stopped.
    if (stats.size() < static_cast<std::size_t>(stat::kCount))
        return true;
    bool stopped = false;
    // Starts from the present element, so the write at the end changes nothing when the area is
    // not wanted.
    double auc = stats[stat::kAuc];
    if (withAuc) {
        // The area follows the model's classes, as every other figure here:
        // a falling line ranks the records the other way up (ties count one
        // half either way, so its area is one minus the outputs' own), and a
        // flat one gives every record the same probability.
        switch (rule.Direction) {
        case ClassRule::Way::Rising:
        case ClassRule::Way::Falling: {
            // The callback notes a stop in `stopped`, so the NaN that comes back is never stored.
            const double area =
                AreaUnderRoc(targets, outputs, targetMax, [&] { return !(stopped = !work::GoOn(goOn)); });
            auc = rule.Direction == ClassRule::Way::Falling ? 1.0 - area : area;
            break;
        }
        case ClassRule::Way::Flat: auc = 0.5; break;
        }
    }
    if (stopped)
        return false;
    const Confusion c = CountConfusion(targets, outputs, rule, targetMax);
    const ConfusionMeasures m = Measure(c);
    stats[stat::kAccuracy] = m.Accuracy;
    stats[stat::kError] = m.Error;
    stats[stat::kSensitivity] = m.Sensitivity;
    stats[stat::kSpecificity] = m.Specificity;
    stats[stat::kPpv] = m.Ppv;
    stats[stat::kNpv] = m.Npv;
    stats[stat::kTP] = c.TP;
    stats[stat::kFN] = c.FN;
    stats[stat::kFP] = c.FP;
    stats[stat::kTN] = c.TN;
    stats[stat::kThreshold] = rule.Threshold;
    stats[stat::kJaccard] = m.Jaccard;
    stats[stat::kMatthews] = m.Matthews;
    stats[stat::kRecall] = m.Recall;
    stats[stat::kPrecision] = m.Precision;
    stats[stat::kF1] = m.F1;
    stats[stat::kAuc] = auc;
    return true;
}

} // namespace engine
