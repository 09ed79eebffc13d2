/*
 * Turns model outputs into a fitness by way of a table of regression functions.
 * FitnessContext::Make first derives what depends on the targets and settings alone: target
 * statistics, reference model errors and record weights. The table's functions combine that
 * context with the outputs, and ComputeFitness applies the size and variable penalties to the raw
 * score and clamps it to the function's maximum. The correlation helpers lower down serve both the
 * table and callers without a context. Functions that take a context read ctx.Rows outputs without
 * checking the span's length, so the caller must supply at least that many.
 */
#include "platform/engine/FitnessFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/ClassificationFitness.h"
#include "platform/engine/CustomFitness.h"
#include "platform/engine/EngineStatistics.h"
#include "platform/engine/Kernels.h"
#include "platform/engine/Rng.h"
#include "platform/engine/UserFunctions.h"

namespace engine {

namespace fid = runfile::fitness;
namespace ref = runfile::fitness::reference;
namespace {

// Stands for the error of a comparison with a zero base. Both Inv and Lin turn it into a fitness
// of 0.
constexpr double kInf = std::numeric_limits<double>::infinity();
using Out = std::span<const double>;
using Ctx = FitnessContext;

// Scales an error E >= 0 to a fitness: 1000 / (1 + E), and for the "2"
// variants 1000 * max(0, 1 - E), which is 0 for a model no better than the
// reference model.
double Inv(double e) { return std::isnan(e) ? 0.0 : 1000.0 / (1.0 + e); }
// An error of 0.25 gives 750 here and 800 from Inv. An error of 1, as bad as the reference model
// in the relative measures, gives 0 here but still 500 from Inv.
double Lin(double e) { return std::isnan(e) ? 0.0 : 1000.0 * std::max(0.0, 1.0 - e); }
// With a zero denominator, a zero numerator counts as no error and a positive one as an infinite
// error. This covers a reference model that fits the targets exactly.
double Ratio(double num, double den) { return den > 0 ? num / den : (num > 0 ? kInf : 0.0); }

double Sse(const Ctx& c, Out p)
{
    const double* t = c.Target.data();
    double s = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        const double d = p[i] - t[i];
        s += d * d;
    }
    return s;
}

double Sae(const Ctx& c, Out p)
{
    const double* t = c.Target.data();
    double s = 0;
    for (std::size_t i = 0; i < c.Rows; ++i)
        s += std::fabs(p[i] - t[i]);
    return s;
}

// The weight multiplies the squared error and is not squared itself, so a record of weight 2
// counts like two records.
double Wsse(const Ctx& c, Out p)
{
    const double* t = c.Target.data();
    const double* w = c.Weights.data();
    double s = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        const double d = p[i] - t[i];
        s += w[i] * d * d;
    }
    return s;
}

double Wsae(const Ctx& c, Out p)
{
    const double* t = c.Target.data();
    const double* w = c.Weights.data();
    double s = 0;
    for (std::size_t i = 0; i < c.Rows; ++i)
        s += w[i] * std::fabs(p[i] - t[i]);
    return s;
}

// At least 1, so that dividing by it is defined for an empty context as well.
double N(const Ctx& c) { return static_cast<double>(std::max<std::size_t>(1, c.Rows)); }

// Relative error in percent; a zero target is hit only exactly.
double RelativeError(double p, double t)
{
    // The infinite error lies above a finite precision, so it counts as a miss and adds nothing to
    // a finite selection range.
    if (t == 0.0)
        return p == 0.0 ? 0.0 : kInf;
    return 100.0 * std::fabs((p - t) / t);
}

// Selection-range fitness: sum of max(0, R - e), errors within the precision
// counting as exact.
template <bool Relative>
double SelectionRange(const Ctx& c, Out p)
{
    // Both values are percentages for the relative variant and target units for the absolute one.
    // With range 100 and precision 1, an error of 0.5 earns 100, one of 30 earns 70 and one of 150
    // earns 0.
    const double range = c.Settings->SelectionRange, precision = c.Settings->Precision;
    double s = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        double e = Relative ? RelativeError(p[i], c.Target[i]) : std::fabs(p[i] - c.Target[i]);
        if (e <= precision)
            e = 0;
        // The floor applies to each record, so one wild output cannot eat up the credit earned by
        // others.
        s += std::max(0.0, range - e);
    }
    return s;
}

template <bool Relative>
long Hits(const Ctx& c, Out p)
{
    // An error equal to the precision is still a hit. A NaN output fails the comparison and counts
    // as a miss.
    const double precision = c.Settings->Precision;
    long h = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        const double e = Relative ? RelativeError(p[i], c.Target[i]) : std::fabs(p[i] - c.Target[i]);
        h += e <= precision ? 1 : 0;
    }
    return h;
}

// Reward for every hit, punishment for every miss, never below 0.
double HitsScore(const Ctx& c, long hits)
{
    // The punishment is added, so it takes a negative value to lower the score. With reward 1,
    // punishment -0.5 and 8 hits in 10 records, the score is 8 - 1 = 7.
    const double misses = static_cast<double>(c.Rows) - static_cast<double>(hits);
    return std::max(0.0, hits * c.Settings->Reward + misses * c.Settings->Punishment);
}

// The hits score as a share of its maximum, in [0, 1].
template <bool Relative>
double HitsShare(const Ctx& c, Out p)
{
    // The maximum is a hit on each record, so the 7 of the example above becomes 0.7. A reward of
    // 0 or less leaves no scale to measure against and yields 0.
    const double max = N(c) * c.Settings->Reward;
    return max > 0 ? HitsScore(c, Hits<Relative>(c, p)) / max : 0.0;
}

// Trend score in [0, 1]: each of the n - 1 steps earns the reward when the
// predicted direction matches the actual one and loses the punishment
// spread over the n - 1 steps when it does not.
double TrendShare(const Ctx& c, Out p)
{
    // One record has no step and a zero reward no maximum; either would make the division below
    // meaningless.
    if (c.Rows < 2 || c.Settings->Reward <= 0)
        return 0.0;
    long hits = 0, misses = 0;
    UpDowns(c.Target, p, hits, misses);
    const double steps = static_cast<double>(c.Rows - 1);
    // With 11 records, reward 1, punishment -1 and 6 hits, the sum is 6 - 4 / 10 = 5.6, and the
    // share is 5.6 / 10 = 0.56.
    const double s = hits * c.Settings->Reward + misses * c.Settings->Punishment / steps;
    return std::max(0.0, s) / (steps * c.Settings->Reward);
}

// Quantile measures: records ranked by model output and split into Bins
// groups of nearly equal size; the error compares each group's mean output
// with its mean target.
struct QuantileErrors {
    double Mse = 0, Mae = 0, Rse = 0, Rae = 0;
};

QuantileErrors Quantiles(const Ctx& c, Out p)
{
    // Kept per thread to reuse its memory from one model to the next. It is resized and refilled
    // on each call, so no ranking carries over.
    thread_local std::vector<std::size_t> order;
    const std::size_t n = c.Rows;
    order.resize(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts record numbers, not values, so outputs and targets stay paired. The comparison needs
    // outputs without NaN, since NaN breaks the ordering std::sort relies on; ComputeFitness stops
    // earlier when its caller has counted such errors.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] < p[b]; });
    // No more groups than records, so each group holds at least one. This needs n >= 1, because
    // clamp requires its bounds in order; ComputeFitness returns early for an empty context.
    const std::size_t bins = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(1L, c.Settings->Bins)), 1, n);
    double sse = 0, sae = 0, ssd = 0, sad = 0;
    for (std::size_t b = 0; b < bins; ++b) {
        // Integer bounds cover the records without gaps or overlaps: 10 records in 3 groups split
        // at 0, 3, 6 and 10, giving sizes 3, 3 and 4.
        const std::size_t lo = b * n / bins, hi = (b + 1) * n / bins;
        double pm = 0, tm = 0;
        for (std::size_t k = lo; k < hi; ++k) {
            pm += p[order[k]];
            tm += c.Target[order[k]];
        }
        const double m = static_cast<double>(std::max<std::size_t>(1, hi - lo));
        pm /= m;
        tm /= m;
        sse += (pm - tm) * (pm - tm);
        sae += std::fabs(pm - tm);
        // The baseline is the overall target mean, whichever reference model the settings choose.
        // Groups count equally even when their sizes differ by one.
        ssd += (tm - c.TargetMean) * (tm - c.TargetMean);
        sad += std::fabs(tm - c.TargetMean);
    }
    QuantileErrors q;
    q.Mse = sse / bins;
    q.Mae = sae / bins;
    q.Rse = Ratio(sse, ssd);
    q.Rae = Ratio(sae, sad);
    return q;
}

double MaxThousand(const Ctx&) { return 1000.0; }
double MaxRange(const Ctx& c) { return N(c) * c.Settings->SelectionRange; }
double MaxReward(const Ctx& c) { return N(c) * c.Settings->Reward; }
double MaxCustom(const Ctx& c)
{
    return c.ForTesting ? c.Settings->CustomTestMaxFitness : c.Settings->CustomTrainMaxFitness;
}

// A missing user object, a failed call and a NaN result all score 0. The result is not limited
// here; ComputeFitness clamps it to MaxCustom.
double Custom(const Ctx& c, Out p)
{
    double f = 0;
    if (!c.User)
        return 0.0;
    const std::vector<double> parameters = CustomFitnessParameters(c), info = CustomFitnessModelInfo();
    if (!c.User->CustomFitnessWithParameters(c.Target, p, parameters, info, f) || std::isnan(f))
        return 0.0;
    return f;
}

double Rmse(const Ctx& c, Out p) { return std::sqrt(Sse(c, p) / N(c)); }
double Rrse(const Ctx& c, Out p) { return std::sqrt(Ratio(Sse(c, p), c.RefSse)); }
double Wmse(const Ctx& c, Out p) { return Wsse(c, p) / c.WeightSum; }

// Each row gives the id, the name, the raw score and the maximum. ComputeFitness cuts scores at
// that maximum, so it must be the true upper end of the raw score. FindFitnessFunction searches
// this table before the classification one and returns the first match, so an id must not appear
// in both. A new row whose score rests on hits also needs a case in CountHits.
const FitnessFunction kRegression[] = {
    {fid::kRelativeHitsWithRMSE, "Relative Hits with RMSE",
     [](const Ctx& c, Out p) { return Inv(Rmse(c, p)) * HitsShare<true>(c, p); }, MaxThousand},
    {fid::kRelativeHitsWithRRSE, "Relative Hits with RRSE",
     [](const Ctx& c, Out p) { return Inv(Rrse(c, p)) * HitsShare<true>(c, p); }, MaxThousand},
    {fid::kRelativeHitsWithRRSE2, "Relative Hits with RRSE 2",
     [](const Ctx& c, Out p) { return Lin(Rrse(c, p)) * HitsShare<true>(c, p); }, MaxThousand},
    {fid::kAbsoluteHitsWithRMSE, "Absolute Hits with RMSE",
     [](const Ctx& c, Out p) { return Inv(Rmse(c, p)) * HitsShare<false>(c, p); }, MaxThousand},
    {fid::kAbsoluteHitsWithRRSE, "Absolute Hits with RRSE",
     [](const Ctx& c, Out p) { return Inv(Rrse(c, p)) * HitsShare<false>(c, p); }, MaxThousand},
    {fid::kAbsoluteHitsWithRRSE2, "Absolute Hits with RRSE 2",
     [](const Ctx& c, Out p) { return Lin(Rrse(c, p)) * HitsShare<false>(c, p); }, MaxThousand},
    {fid::kRelativeErrorWithSR, "Relative Error with SR", SelectionRange<true>, MaxRange},
    {fid::kRelativeErrorHits, "Relative Error/Hits", [](const Ctx& c, Out p) { return HitsScore(c, Hits<true>(c, p)); },
     MaxReward},
    {fid::kAbsoluteErrorWithSR, "Absolute Error with SR", SelectionRange<false>, MaxRange},
    {fid::kAbsoluteErrorHits, "Absolute Error/Hits",
     [](const Ctx& c, Out p) { return HitsScore(c, Hits<false>(c, p)); }, MaxReward},
    {fid::kTrendsWithPunishment, "Trends with Punishment",
     [](const Ctx& c, Out p) { return 1000.0 * TrendShare(c, p); }, MaxThousand},
    {fid::kBoundedTrends, "Bounded Trends",
     [](const Ctx& c, Out p) { return InBounds(c, p) ? 1000.0 * TrendShare(c, p) : 0.0; }, MaxThousand},
    {fid::kTrendsR2WithPunishment, "Trends R2 with Punishment",
     [](const Ctx& c, Out p) { return 1000.0 * TrendShare(c, p) * RSquare(c, p); }, MaxThousand},
    {fid::kBoundedTrendsR2, "Bounded Trends R2",
     [](const Ctx& c, Out p) { return InBounds(c, p) ? 1000.0 * TrendShare(c, p) * RSquare(c, p) : 0.0; }, MaxThousand},
    {fid::kMSE, "MSE", [](const Ctx& c, Out p) { return Inv(Sse(c, p) / N(c)); }, MaxThousand},
    {fid::kRMSE, "RMSE", [](const Ctx& c, Out p) { return Inv(Rmse(c, p)); }, MaxThousand},
    {fid::kMAE, "MAE", [](const Ctx& c, Out p) { return Inv(Sae(c, p) / N(c)); }, MaxThousand},
    {fid::kRSE, "RSE", [](const Ctx& c, Out p) { return Inv(Ratio(Sse(c, p), c.RefSse)); }, MaxThousand},
    {fid::kRRSE, "RRSE", [](const Ctx& c, Out p) { return Inv(Rrse(c, p)); }, MaxThousand},
    {fid::kRAE, "RAE", [](const Ctx& c, Out p) { return Inv(Ratio(Sae(c, p), c.RefSae)); }, MaxThousand},
    {fid::kRSE2, "RSE 2", [](const Ctx& c, Out p) { return Lin(Ratio(Sse(c, p), c.RefSse)); }, MaxThousand},
    {fid::kRRSE2, "RRSE 2", [](const Ctx& c, Out p) { return Lin(Rrse(c, p)); }, MaxThousand},
    {fid::kRAE2, "RAE 2", [](const Ctx& c, Out p) { return Lin(Ratio(Sae(c, p), c.RefSae)); }, MaxThousand},
    {fid::kWeightedMSE, "Weighted MSE", [](const Ctx& c, Out p) { return Inv(Wmse(c, p)); }, MaxThousand},
    {fid::kWeightedRMSE, "Weighted RMSE", [](const Ctx& c, Out p) { return Inv(std::sqrt(Wmse(c, p))); }, MaxThousand},
    {fid::kWeightedMAE, "Weighted MAE", [](const Ctx& c, Out p) { return Inv(Wsae(c, p) / c.WeightSum); }, MaxThousand},
    {fid::kWeightedRSE, "Weighted RSE", [](const Ctx& c, Out p) { return Inv(Ratio(Wsse(c, p), c.RefWsse)); },
     MaxThousand},
    {fid::kWeightedRRSE, "Weighted RRSE",
     [](const Ctx& c, Out p) { return Inv(std::sqrt(Ratio(Wsse(c, p), c.RefWsse))); }, MaxThousand},
    {fid::kWeightedRAE, "Weighted RAE", [](const Ctx& c, Out p) { return Inv(Ratio(Wsae(c, p), c.RefWsae)); },
     MaxThousand},
    {fid::kWeightedRSE2, "Weighted RSE 2", [](const Ctx& c, Out p) { return Lin(Ratio(Wsse(c, p), c.RefWsse)); },
     MaxThousand},
    {fid::kWeightedRRSE2, "Weighted RRSE 2",
     [](const Ctx& c, Out p) { return Lin(std::sqrt(Ratio(Wsse(c, p), c.RefWsse))); }, MaxThousand},
    {fid::kWeightedRAE2, "Weighted RAE 2", [](const Ctx& c, Out p) { return Lin(Ratio(Wsae(c, p), c.RefWsae)); },
     MaxThousand},
    {fid::kEnhancedMSE, "Enhanced MSE", [](const Ctx& c, Out p) { return Inv(Sse(c, p) / N(c)) * RSquare(c, p); },
     MaxThousand},
    {fid::kEnhancedMAE, "Enhanced MAE", [](const Ctx& c, Out p) { return Inv(Sae(c, p) / N(c)) * RSquare(c, p); },
     MaxThousand},
    {fid::kEnhancedRSE, "Enhanced RSE",
     [](const Ctx& c, Out p) { return Inv(Ratio(Sse(c, p), c.RefSse)) * RSquare(c, p); }, MaxThousand},
    {fid::kEnhancedRAE, "Enhanced RAE",
     [](const Ctx& c, Out p) { return Inv(Ratio(Sae(c, p), c.RefSae)) * RSquare(c, p); }, MaxThousand},
    {fid::kEnhancedRSE2, "Enhanced RSE 2",
     [](const Ctx& c, Out p) { return Lin(Ratio(Sse(c, p), c.RefSse)) * RSquare(c, p); }, MaxThousand},
    {fid::kEnhancedRAE2, "Enhanced RAE 2",
     [](const Ctx& c, Out p) { return Lin(Ratio(Sae(c, p), c.RefSae)) * RSquare(c, p); }, MaxThousand},
    {fid::kQuantileMSE, "Quantile MSE", [](const Ctx& c, Out p) { return Inv(Quantiles(c, p).Mse); }, MaxThousand},
    {fid::kQuantileRMSE, "Quantile RMSE", [](const Ctx& c, Out p) { return Inv(std::sqrt(Quantiles(c, p).Mse)); },
     MaxThousand},
    {fid::kQuantileMAE, "Quantile MAE", [](const Ctx& c, Out p) { return Inv(Quantiles(c, p).Mae); }, MaxThousand},
    {fid::kQuantileRSE, "Quantile RSE", [](const Ctx& c, Out p) { return Inv(Quantiles(c, p).Rse); }, MaxThousand},
    {fid::kQuantileRRSE, "Quantile RRSE", [](const Ctx& c, Out p) { return Inv(std::sqrt(Quantiles(c, p).Rse)); },
     MaxThousand},
    {fid::kQuantileRAE, "Quantile RAE", [](const Ctx& c, Out p) { return Inv(Quantiles(c, p).Rae); }, MaxThousand},
    {fid::kRSquare, "R-square", [](const Ctx& c, Out p) { return 1000.0 * RSquare(c, p); }, MaxThousand},
    {fid::kBoundedRSquare, "Bounded R-square",
     [](const Ctx& c, Out p) { return InBounds(c, p) ? 1000.0 * RSquare(c, p) : 0.0; }, MaxThousand},
    {fid::kPositiveCorrel, "Positive Correl",
     [](const Ctx& c, Out p) {
         // Keeps the sign that R-square loses: a correlation of -0.9 scores 0 here but 810 as
         // R-square. An undefined correlation, such as that of constant outputs, scores 0 as well.
         const double r = Correlation(c, p);
         return std::isnan(r) ? 0.0 : 1000.0 * std::max(0.0, r);
     },
     MaxThousand},
    {fid::kBoundedPositiveCorrel, "Bounded Positive Correl",
     [](const Ctx& c, Out p) {
         // Same score as above, but one output outside the bounds brings it to 0.
         const double r = Correlation(c, p);
         return std::isnan(r) || !InBounds(c, p) ? 0.0 : 1000.0 * std::max(0.0, r);
     },
     MaxThousand},
    // Unsupervised: the targets are ignored. Rewards outputs that stay
    // within the bounds and spread out: 1000 * (share within bounds) *
    // sd / (1 + sd), sd the outputs' standard deviation.
    {fid::kUnsupervisedFeatures, "Unsupervised Free-form Features",
     [](const Ctx& c, Out p) {
         double mean = 0, within = 0;
         for (std::size_t i = 0; i < c.Rows; ++i) {
             mean += p[i];
             // Outputs equal to a bound count as within it.
             within += (p[i] >= c.Settings->LowerBound && p[i] <= c.Settings->UpperBound) ? 1 : 0;
         }
         mean /= N(c);
         double ss = 0;
         for (std::size_t i = 0; i < c.Rows; ++i)
             ss += (p[i] - mean) * (p[i] - mean);
         // Divides by the record count, not by one less. With all outputs in bounds, a deviation
         // of 1 scores 500 and one of 3 scores 750, so more spread brings ever smaller gains.
         const double sd = std::sqrt(ss / N(c));
         return 1000.0 * (within / N(c)) * sd / (1.0 + sd);
     },
     MaxThousand},
    {fid::kCustom, "Custom", Custom, MaxCustom},
};

} // namespace

// Derives the target-side figures once, so that they need not be worked out again for each model
// scored. The context keeps a pointer to the settings and a span over the data's targets; both
// must outlive it and stay unchanged.
FitnessContext FitnessContext::Make(const Dataset& data, const FitnessSettings& settings, bool forTesting)
{
    FitnessContext c;
    c.Settings = &settings;
    c.ForTesting = forTesting;
    c.Target = std::span<const double>(data.Target.data(), data.Rows);
    c.Rows = data.Rows;
    const std::size_t n = data.Rows;
    // The steps below dereference the minimum and count down from n - 1, which needs at least one
    // record.
    if (n == 0)
        return c;
    c.TargetMin = *std::min_element(c.Target.begin(), c.Target.end());
    c.TargetMax = *std::max_element(c.Target.begin(), c.Target.end());
    c.TargetMean = std::accumulate(c.Target.begin(), c.Target.end(), 0.0) / n;
    c.Centered.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        c.Centered[i] = c.Target[i] - c.TargetMean;
        c.TargetSsd += c.Centered[i] * c.Centered[i];
        // Zero in exact arithmetic, but rounding can leave a small remainder, which
        // CenteredCorrelation uses to correct its sum of products.
        c.CenteredSum += c.Centered[i];
    }

    // The reference model of the relative measures (runfile::keys::kRelativeSimpleModel).
    c.Reference.assign(n, c.TargetMean);
    // The reference already holds the target mean, so a case that assigns nothing leaves the mean
    // in place.
    switch (settings.ReferenceModel) {
    case ref::kTargetMidrange:
        // For targets 2, 3 and 10 this is 6, where the mean is 5.
        std::fill(c.Reference.begin(), c.Reference.end(), (c.TargetMin + c.TargetMax) / 2);
        break;
    case ref::kTargetMedian:
        std::fill(c.Reference.begin(), c.Reference.end(), EngineStatistics().Median(c.Target));
        break;
    case ref::kRandomTargetOutput: { // the targets in a fixed shuffled order
        c.Reference.assign(c.Target.begin(), c.Target.end());
        // The constant seed gives the same shuffle for the same number of targets, so models
        // scored in separate contexts over the same data face the same reference.
        Rng rng(0x5EEDull);
        // Swaps from the end down, drawing from the positions up to and including i, so a target
        // may also stay where it is.
        for (std::size_t i = n - 1; i > 0; --i)
            std::swap(c.Reference[i], c.Reference[rng.Below(static_cast<std::uint32_t>(i + 1))]);
        break;
    }
    case ref::kPredictorVariable:
        // A variable outside the dataset falls back to the mean. CalculateFitness uses index 0,
        // the one column it fills with the reference predictor's values.
        if (settings.PredictorVariable >= 0 && static_cast<std::size_t>(settings.PredictorVariable) < data.Variables)
            c.Reference.assign(data.Column(settings.PredictorVariable), data.Column(settings.PredictorVariable) + n);
        break;
    default: // the target average, and the average simple model
        break;
    }
    c.Weights.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Weights change linearly from 1 at the first record to 1 + Increment at the last: an
        // Increment of 2 over 5 records gives 1, 1.5, 2, 2.5 and 3. Record order therefore matters
        // to the weighted functions. A single record gets weight 1, which avoids 0 / 0.
        c.Weights[i] = 1.0 + (n > 1 ? settings.Increment * static_cast<double>(i) / static_cast<double>(n - 1) : 0.0);
        // The reference model's own errors become the denominators of the relative measures, so a
        // model exactly as good as the reference has a ratio of 1.
        const double d = c.Target[i] - c.Reference[i];
        c.RefSse += d * d;
        c.RefSae += std::fabs(d);
        c.RefWsse += c.Weights[i] * d * d;
        c.RefWsae += c.Weights[i] * std::fabs(d);
        c.WeightSum += c.Weights[i];
    }
    return c;
}

std::span<const FitnessFunction> RegressionFitnessFunctions() { return kRegression; }

// Returns null for an id in neither table, which CalculateFitness reports as -2.
const FitnessFunction* FindFitnessFunction(long id)
{
    for (const auto& f : kRegression)
        if (f.Id == id)
            return &f;
    for (const auto& f : ClassificationFitnessFunctions())
        if (f.Id == id)
            return &f;
    return nullptr;
}

// Each penalty multiplies what the earlier steps left, so the two compound instead of adding up.
double ComputeFitness(const FitnessFunction& fn, const FitnessContext& ctx, std::span<const double> outputs,
                      std::size_t calcErrors, const ModelFacts& facts)
{
    // One failed record voids the model. Returning here also keeps the raw functions from running
    // on such outputs or on no records at all.
    if (calcErrors > 0 || ctx.Rows == 0)
        return 0.0;
    double f = fn.Raw(ctx, outputs);
    // Written as a negation so that NaN ends here too; the clamp at the end would let it through.
    if (!(f > 0.0))
        return 0.0;
    const FitnessSettings& s = *ctx.Settings;
    if (s.WithParsimony && facts.MaxSize > facts.MinSize) {
        // The share of the allowed growth that the program has used. With sizes 3 to 23, a program
        // of 13 has used 0.5; at a rate of 0.1 the factor is 0.95, and 800 drops to 760.
        const double excess = static_cast<double>(facts.ProgramSize - facts.MinSize) / (facts.MaxSize - facts.MinSize);
        f *= 1.0 - std::clamp(s.ParsimonyRate, 0.0, 1.0) * std::clamp(excess, 0.0, 1.0);
    }
    if (s.WithVariablePressure && facts.Variables > 1) {
        // The first variable is free, so a model using one or none loses nothing. With 3 of 5
        // variables used the share is 0.5; at a rate of 0.2 the factor is 0.9, and 760 drops to
        // 684.
        const double share = static_cast<double>(std::max(0, facts.VariablesUsed - 1)) / (facts.Variables - 1);
        f *= 1.0 - std::clamp(s.VariablePressureRate, 0.0, 1.0) * std::clamp(share, 0.0, 1.0);
    }
    return std::clamp(f, 0.0, fn.Max(ctx));
}

// Gives the plain errors, not scaled to a fitness, so lower is better. The relative ones compare
// with the context's reference model and turn infinite when that model is exact and this one is
// not.
ErrorMeasures MeasureErrors(const FitnessContext& ctx, std::span<const double> outputs)
{
    ErrorMeasures m;
    const double sse = Sse(ctx, outputs), sae = Sae(ctx, outputs);
    m.Mse = sse / N(ctx);
    m.Rmse = std::sqrt(m.Mse);
    m.Mae = sae / N(ctx);
    m.Rse = Ratio(sse, ctx.RefSse);
    m.Rrse = std::sqrt(m.Rse);
    m.Rae = Ratio(sae, ctx.RefSae);
    return m;
}

namespace {

// The correlation of outputs p with a target given centred (its values less
// their mean), with their sum and their sum of squares.
double CenteredCorrelation(const double* centered, double centeredSum, double targetSsd, std::span<const double> p)
{
    const std::size_t n = p.size();
    // Constant targets have no spread, so the correlation is undefined and reported as NaN, not as
    // 0.
    if (n < 2 || targetSsd <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    // One pass over the outputs, summed shifted by the first one: that keeps
    // the sum of squares exact enough when their mean is large beside their
    // spread.
    const ShiftedSums sums = SumShifted(p.data(), centered, n, p[0]);
    // sum (x - mean) tc = sum (x - shift) tc - (mean - shift) sum tc
    const double spt = sums.DW - (sums.D / n) * centeredSum;
    // Outputs that all equal the first one shift to exact zeros, so finite constant outputs give
    // exactly 0 here and are caught by the next test. That test is negated so that NaN is caught
    // as well.
    const double spp = sums.DD - sums.D * sums.D / n;
    if (!(spp > 0))
        return std::numeric_limits<double>::quiet_NaN();
    // Rounding can push a perfect fit slightly past 1, and the clamp keeps the result a valid
    // correlation.
    return std::clamp(spt / std::sqrt(spp * targetSsd), -1.0, 1.0);
}

// Lets the R-square fitness functions treat an undefined correlation as no agreement, so a
// constant model earns 0.
double SquareOrZero(double r) { return std::isnan(r) ? 0.0 : r * r; }

} // namespace

double Correlation(const FitnessContext& ctx, std::span<const double> p)
{
    return CenteredCorrelation(ctx.Centered.data(), ctx.CenteredSum, ctx.TargetSsd, {p.data(), ctx.Rows});
}

double RSquare(const FitnessContext& ctx, std::span<const double> outputs)
{
    return SquareOrZero(Correlation(ctx, outputs));
}

// The outputs set the length: extra targets are ignored, while too few give NaN. It centres the
// targets on each call, so the context overload is cheaper when many models share the same
// targets.
double Correlation(std::span<const double> targets, std::span<const double> outputs)
{
    const std::size_t n = outputs.size();
    if (n < 2 || targets.size() < n)
        return std::numeric_limits<double>::quiet_NaN();
    // The target centred as a context centres it.
    const double mean = std::accumulate(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(n), 0.0) / n;
    std::vector<double> centered(n);
    double ssd = 0, sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        centered[i] = targets[i] - mean;
        ssd += centered[i] * centered[i];
        sum += centered[i];
    }
    return CenteredCorrelation(centered.data(), sum, ssd, outputs);
}

double RSquare(std::span<const double> targets, std::span<const double> outputs)
{
    return SquareOrZero(Correlation(targets, outputs));
}

// Both bounds are inclusive, and the first output outside them decides. NaN passes both
// comparisons as inside, so calculation errors have to be counted separately.
bool InBounds(const FitnessContext& ctx, std::span<const double> outputs)
{
    const double lo = ctx.Settings->LowerBound, hi = ctx.Settings->UpperBound;
    for (std::size_t i = 0; i < ctx.Rows; ++i)
        if (outputs[i] < lo || outputs[i] > hi)
            return false;
    return true;
}

// Picks percentage or absolute errors by the function's family. For functions without hits it
// answers -1, which keeps them apart from a model that hit nothing.
long CountHits(const FitnessContext& ctx, long id, std::span<const double> outputs)
{
    // The selection-range functions count their hits (and outliers) at the
    // precision, as the hits functions of their family do.
    switch (id) {
    case fid::kRelativeErrorWithSR:
    case fid::kRelativeErrorHits:
    case fid::kRelativeHitsWithRMSE:
    case fid::kRelativeHitsWithRRSE:
    case fid::kRelativeHitsWithRRSE2: return Hits<true>(ctx, outputs);
    case fid::kAbsoluteErrorWithSR:
    case fid::kAbsoluteErrorHits:
    case fid::kAbsoluteHitsWithRMSE:
    case fid::kAbsoluteHitsWithRRSE:
    case fid::kAbsoluteHitsWithRRSE2: return Hits<false>(ctx, outputs);
    default: return -1;
    }
}

// Both directions start from the previous actual target, not the previous output. With targets 10,
// 12 and outputs 15, 11, the step is a hit: 11 lies above 10, although the output itself fell.
void UpDowns(std::span<const double> t, std::span<const double> p, long& hits, long& misses)
{
    hits = misses = 0;
    const std::size_t n = std::min(t.size(), p.size());
    for (std::size_t j = 1; j < n; ++j) {
        const double actual = t[j] - t[j - 1], predicted = p[j] - t[j - 1];
        // Reduces each move to -1, 0 or 1. A flat target step is thus hit by an output equal to
        // the previous target, and a small rise matches a large one. Each step is either a hit or
        // a miss, so together they make n - 1 for n of at least 1.
        const int a = (actual > 0) - (actual < 0), b = (predicted > 0) - (predicted < 0);
        (a == b ? hits : misses) += 1;
    }
}

} // namespace engine
