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

} // namespace runfile
