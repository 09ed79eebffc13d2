#pragma once
#include <cmath>

namespace runfile {

// "Probability[1]" of a two-class model: the probability that a record with
// the model output x is of class 1. One definition for every place that shows
// it (the results, the data panel's model columns, the generated code and so
// the scoring and the workbook's code module, the workbook's values):
//   p = 1 / (1 + e^-(Slope * x + Intercept)).
struct ProbabilityLine {
    double Slope = 1.0;
    double Intercept = 0.0;
};

// Classification: the output standardised by the deviation s of the model's
// training outputs, centred on the rounding threshold t,
// z = (x - a) / s - (t - a) / s = x / s - t / s (a, the outputs' average,
// cancels out). A deviation that is not positive (a constant model, a model
// not yet tested) counts as 1.
inline ProbabilityLine ClassificationLine(double deviation, double threshold)
{
    const double s = std::isfinite(deviation) && deviation > 0 ? deviation : 1.0;
    return {1.0 / s, -threshold / s};
}

// Logistic regression: the model's fitted line, b * x + c.
inline ProbabilityLine LogisticLine(double slope, double intercept) { return {slope, intercept}; }

inline double ProbabilityOfOne(const ProbabilityLine& line, double x)
{
    return 1.0 / (1.0 + std::exp(-(line.Slope * x + line.Intercept)));
}

// How close below the threshold an output still reaches it.
inline constexpr double kClassTolerance = 1e-14;

// Whether x reaches the threshold t: lies at it (within kClassTolerance) or
// above it. False for NaN.
inline bool ReachesThreshold(double x, double t)
{
    const double d = x - t;
    return d >= 0 || -d < kClassTolerance;
}

// The class (1 or 0) a two-class model gives a record with the output x,
// one rule for every place that classifies: the statistics of the engine
// and of a test, the results, the workbooks, the generated code.
//
// A classification model's class is 1 where the output reaches its rounding
// threshold. A logistic model's class is its line's: 1 where Probability[1]
// is 1/2 or more. Its threshold is the output where the line is 1/2, so a
// rising line is 1 where the output reaches the threshold, as a
// classification model is; a falling line where the threshold reaches the
// output (the output at it or below); a flat line, whose probability is the
// same for every output, is 1 or 0 for every record alike.
struct ClassRule {
    enum class Way { Rising, Falling, Flat };
    double Threshold = 0.5;
    Way Direction = Way::Rising;
    bool FlatClass = false; // the class of every record where Direction is Flat

    bool Positive(double x) const
    {
        switch (Direction) {
        case Way::Falling: return ReachesThreshold(Threshold, x);
        case Way::Flat: return FlatClass && x == x; // NaN has no class
        case Way::Rising: break;
        }
        return ReachesThreshold(x, Threshold);
    }
};

// Classification: 1 where the output reaches the threshold.
inline ClassRule ThresholdRule(double threshold) { return {threshold, ClassRule::Way::Rising, false}; }

// Logistic regression: the class of the line b * x + c, with `threshold` the
// output where it is 1/2. A line that is not a pair of finite numbers (a
// model never fitted) falls back on the threshold alone.
inline ClassRule LogisticRule(double slope, double intercept, double threshold)
{
    if (!std::isfinite(slope) || !std::isfinite(intercept) || slope > 0)
        return ThresholdRule(threshold);
    if (slope < 0)
        return {threshold, ClassRule::Way::Falling, false};
    // Probability[1] = 1 / (1 + e^-c) is 1/2 or more where c >= 0.
    return {threshold, ClassRule::Way::Flat, intercept >= 0};
}

} // namespace runfile
