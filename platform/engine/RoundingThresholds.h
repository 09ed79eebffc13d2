#pragma once
#include <span>

#include "interfaces/WorkProgress.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/core/runfile/ThresholdTypes.h"
#include "platform/engine/Problem.h"

namespace engine {

namespace threshold = runfile::thresholdtype;

// A record's predicted class at a threshold: 1 when the output lies at the
// threshold (within 1e-14) or above it, else 0. The bridge to the panels uses
// the same rule. A logistic model reads its threshold by its line
// (runfile::ClassRule).
inline bool PredictsPositive(double output, double roundingThreshold)
{
    return runfile::ReachesThreshold(output, roundingThreshold);
}
using runfile::ClassRule;

// A record is a positive when its target is the data set's largest target.
struct Confusion {
    long TP = 0, TN = 0, FP = 0, FN = 0;
    long Total() const { return TP + TN + FP + FN; }
    long Correct() const { return TP + TN; }
};

Confusion CountConfusion(std::span<const double> targets, std::span<const double> outputs, double roundingThreshold,
                         double targetMax);
// The same by a model's class rule: a rising one counts as the threshold
// alone does, to the bit.
Confusion CountConfusion(std::span<const double> targets, std::span<const double> outputs, const ClassRule& rule,
                         double targetMax);

// Logistic fit P(positive) = 1 / (1 + exp(-(Slope * output + Intercept))),
// by maximum likelihood (Newton's method), for any finite outputs: extreme
// ones (a model's 1e100 among outputs near 1) included. Where the classes
// separate (every positive output at or above every negative one, or at or
// below) the likelihood has no maximum; there alone a small penalty on the
// slope of the outputs in units of their median absolute deviation keeps the
// line finite, whatever the outputs' scale.
struct LogisticFit {
    double Slope = 0, Intercept = 0;
    bool Ok = false;
    // The output where the fitted probability is one half.
    double Threshold() const { return Slope != 0 ? -Intercept / Slope : 0.0; }
};
// `goOn` is asked before every step: a no ends the fit there, not Ok.
LogisticFit FitLogistic(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                        const work::ContinueCallback& goOn = {});

// The output where a fitted line is 1/2; the outputs' average where there is
// no line (as the logistic threshold type below).
double LogisticThreshold(const LogisticFit& fit, std::span<const double> outputs);

// The rounding threshold of a model's outputs for a threshold type:
// 0 user defined and 6 active model: `userThreshold`;
// 1 ROC: the output at the point of the ROC curve farthest above the
//   diagonal (largest sensitivity + specificity - 1);
// 2 average, 3 midrange (min + max) / 2, 4 midhinge (Q1 + Q3) / 2,
// 7 RMS sqrt(mean(o^2)), 8 interdecile mean (mean of the outputs between
//   the 10th and 90th percentiles), 9 interquartile mean (between Q1 and
//   Q3), 10 trimean (Q1 + 2 median + Q3) / 4;
// 5 class proportions: the cut that predicts as many positives as there are;
// 11 logistic: where the logistic fit of the targets on the outputs is 1/2;
// 12 Gaussian: a normal fitted to each class's outputs, the point that lies
//   equally many standard deviations from both means;
// 13 large margin: the middle of the gap between the classes when they are
//   separable, else the middle between the two class means.
// An unknown type, or one that cannot be computed (a single class), falls
// back to the average. On a long set the sorts and the logistic fit ask
// `goOn` between their steps: a no ends the work there with NaN.
double ComputeRoundingThreshold(long type, std::span<const double> targets, std::span<const double> outputs,
                                double targetMax, double userThreshold, const work::ContinueCallback& goOn = {});

// The threshold a run of the category uses: 0.5 for logic synthesis, the
// logistic fit for logistic regression, the run's type for classification.
double RoundingThresholdFor(const FitnessSettings& settings, std::span<const double> targets,
                            std::span<const double> outputs, double targetMax,
                            const work::ContinueCallback& goOn = {});

// The class rule a run of the category uses: for logistic regression the
// line of the logistic fit with the threshold where it is 1/2 (one fit for
// both), for the others RoundingThresholdFor read upwards. A stopped fit
// gives a NaN threshold, as RoundingThresholdFor does. `line`, when given,
// receives the fitted line of a logistic-regression run.
ClassRule ClassRuleFor(const FitnessSettings& settings, std::span<const double> targets,
                       std::span<const double> outputs, double targetMax, const work::ContinueCallback& goOn = {},
                       LogisticFit* line = nullptr);

// The ROC threshold (type 1) read along a class rule: for a falling line the
// cut whose records at it and below are class 1; the threshold alone for
// the others.
double RocThresholdAlong(const ClassRule& rule, std::span<const double> targets, std::span<const double> outputs,
                         double targetMax, const work::ContinueCallback& goOn = {});

// Quantile q in [0, 1] of sorted values, interpolated linearly.
double SortedQuantile(std::span<const double> sorted, double q);

} // namespace engine
