#pragma once
#include <cstddef>
#include <span>

#include "interfaces/WorkProgress.h"
#include "platform/engine/FitnessFunctions.h"
#include "platform/engine/RoundingThresholds.h"

namespace engine {

// The measures of a confusion matrix. Ratios with an empty denominator are 0,
// except Recall and Precision, which are -1 ("undefined") as the results
// panel expects.
struct ConfusionMeasures {
    double Accuracy = 0; // percent
    double Error = 0;    // percent
    double Sensitivity = 0, Specificity = 0, Ppv = 0, Npv = 0;
    double Jaccard = 0, Matthews = 0, Recall = -1, Precision = -1, F1 = 0;
};
ConfusionMeasures Measure(const Confusion& c);

// F-beta measure: (1 + b^2) P R / (b^2 P + R); 0 when undefined.
double FMeasure(const Confusion& c, double beta);

// Area under the ROC curve of the outputs against positive = target max
// (the Mann-Whitney statistic, ties counting one half). 0.5 when the data
// hold a single class. A long set's sort asks `goOn` between its passes:
// a no ends it there with NaN.
double AreaUnderRoc(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                    const work::ContinueCallback& goOn = {});

// Fills the classification elements of a model test's 45 statistics (after
// FillRegressionStatistics has filled the rest): confusion matrix at the
// threshold, accuracy and error in percent, sensitivity, specificity, PPV,
// NPV, Jaccard, Matthews, recall, precision, F1, AUC and the threshold.
// The AUC's sort asks `goOn`: a no leaves `stats` as they were and answers
// false. Without `withAuc` the sort is spared and the AUC's element is left
// as it was.
bool FillClassificationStatistics(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                                  double roundingThreshold, std::span<double> stats,
                                  const work::ContinueCallback& goOn = {}, bool withAuc = true);
// The same with the classes of a model's class rule (a logistic model's
// line); the threshold element is the rule's threshold. The AUC is that of
// the rule's ranking: of the outputs for a rising line, of the outputs
// turned round for a falling one, 0.5 for a flat one (the area of the
// model's Probability[1] in each case).
bool FillClassificationStatistics(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                                  const ClassRule& rule, std::span<double> stats,
                                  const work::ContinueCallback& goOn = {}, bool withAuc = true);

} // namespace engine
