#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "interfaces/WorkProgress.h"

// What the logistic-regression analysis shows of one model: its records'
// outputs turned into probabilities by the model's slope and intercept,
// ranked into quantiles, and the tables behind the nine views (quantile
// table, quantile regression, logistic fit, ROC curve, confusion matrix,
// cutoff points, gains, lift, statistics). Plain C++, no Qt.
namespace logreg {

// Thrown out of a view when the input's question said no: the view's work
// ends there and nothing of it is kept.
struct Stopped {};

// Records a view goes through between two of its questions (see
// AnalysisInput::GoOn); a sort asks as often.
inline constexpr std::size_t kRecordsPerQuestion = std::size_t{1} << 15;

// The probability of the positive class of a model output:
// 1 / (1 + exp(-(slope * output + intercept))).
double Probability(double output, double slope, double intercept);

// One model on one data set.
struct AnalysisInput {
    std::span<const double> Targets;
    std::span<const double> Outputs;
    double TargetMax = 1; // the positive class's value in Targets
    double Slope = 1;     // of the model's logistic fit
    double Intercept = 0; // of the model's logistic fit
    double Threshold = 0; // the model's rounding threshold, on the output
    long Quantiles = 10;  // bounded to [1, number of records]
    // Asked before each kRecordsPerQuestion records of a pass over them and
    // between the steps of a sort: a no ends the view by throwing Stopped.
    // Unset, a view runs to its end.
    work::ContinueCallback GoOn;
};

struct ScoredRecord {
    double Output = 0;
    double Probability = 0;
    bool Positive = false;
};

// The records ranked by probability, highest first; ties keep the order of
// the data set.
std::vector<ScoredRecord> RankRecords(const AnalysisInput& input);

// Quantile q (1 first) holds the ranked records from floor((q - 1) * n / Q)
// up to floor(q * n / Q), so sizes differ by one at most; quantile 1 holds
// the highest probabilities.
struct QuantileRow {
    long Quantile = 0;
    long Records = 0, Positives = 0;
    double MinProbability = 0, MaxProbability = 0, MeanProbability = 0;
    double ObservedRate = 0; // positives / records
};
std::vector<QuantileRow> QuantileTable(const AnalysisInput& input);

// The observed rate of each quantile against its mean probability, and the
// least-squares line through those points (slope 1, intercept 0 for a model
// whose probabilities match what is observed).
struct QuantileRegression {
    std::vector<QuantileRow> Rows;
    double Slope = 0, Intercept = 0, RSquare = 0;
    bool Ok = false; // false with fewer than two distinct mean probabilities
};
QuantileRegression RegressQuantiles(const AnalysisInput& input);

// The fitted curve over the outputs' range (`points` evenly spaced outputs
// from the smallest to the largest) and the likelihood of the records under it.
struct CurvePoint {
    double Output = 0, Probability = 0;
};
struct LogisticFitView {
    std::vector<CurvePoint> Curve;
    double LogLikelihood = 0;     // sum of ln p for positives, ln(1 - p) otherwise
    double NullLogLikelihood = 0; // the same with every p the positives' rate
    double PseudoRSquare = 0;     // 1 - LogLikelihood / NullLogLikelihood (0 when undefined)
    double OutputAtHalf = 0;      // -intercept / slope (0 for a zero slope)
};
LogisticFitView FitView(const AnalysisInput& input, long points = 101);

// The ROC curve of the model's probabilities: one point per distinct output,
// from the most probable down (records at or above it called positive; for
// a falling line at or below it; a flat line makes one point), starting at
// (0, 0) and ending at (1, 1). The area is by trapezoids, so a tie across
// the classes counts half.
struct RocPoint {
    double Threshold = 0; // the output; the first point has none (+inf)
    double FalsePositiveRate = 0, TruePositiveRate = 0;
};
struct RocView {
    std::vector<RocPoint> Points;
    double Area = 0;
    double Ks = 0;          // largest TPR - FPR
    double KsThreshold = 0; // the output where it is reached first
    bool Ok = false;        // false when a class is missing
};
RocView Roc(const AnalysisInput& input);

// Counts and rates when records are called positive by a rule.
struct ConfusionView {
    long TP = 0, TN = 0, FP = 0, FN = 0;
    long Total() const { return TP + TN + FP + FN; }
    // Rates are 0 where their denominator is 0.
    double Sensitivity() const;
    double Specificity() const;
    double PositivePredictiveValue() const;
    double NegativePredictiveValue() const;
    double Accuracy() const;
    double Matthews() const;
};
// Called positive by the model's line at its threshold
// (runfile::LogisticRule): a rising line where the output reaches the
// threshold, a falling one where the threshold reaches the output.
ConfusionView ConfusionAtThreshold(const AnalysisInput& input);
// Called positive when the probability >= cutoff.
ConfusionView ConfusionAtProbability(const AnalysisInput& input, double cutoff);

// The confusion of the probability cutoffs 1/Q, 2/Q, ... (Q-1)/Q with
// Q = the number of quantiles (at least 2).
struct CutoffRow {
    double Cutoff = 0;
    ConfusionView Counts;
};
std::vector<CutoffRow> CutoffPoints(const AnalysisInput& input);

// Gains and lift over the quantiles, taken best first: the share of the
// records reached, the share of all positives reached (gain), and the rate
// of the quantile and of all quantiles so far over the data set's rate.
struct GainsRow {
    long Quantile = 0;
    double RecordsShare = 0; // cumulative records / all records
    long CumulativePositives = 0;
    double Gain = 0; // cumulative positives / all positives
    double Lift = 0; // quantile rate / overall rate
    double CumulativeLift = 0;
};
std::vector<GainsRow> GainsAndLift(const AnalysisInput& input);

// The figures of the statistics view, in the order shown.
struct Statistic {
    std::string Name;
    double Value = 0;
};
std::vector<Statistic> Statistics(const AnalysisInput& input);

} // namespace logreg
