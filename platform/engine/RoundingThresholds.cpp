#include "platform/engine/RoundingThresholds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/engine/SortHelpers.h"

namespace engine {
namespace {

double Mean(std::span<const double> v)
{
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Mean of the sorted values whose rank lies between the quantiles lo and hi.
double TrimmedMean(std::span<const double> sorted, double lo, double hi)
{
    const std::size_t n = sorted.size();
    auto first = static_cast<std::size_t>(std::floor(lo * static_cast<double>(n)));
    auto last = static_cast<std::size_t>(std::ceil(hi * static_cast<double>(n)));
    last = std::min(last, n);
    if (first >= last)
        return SortedQuantile(sorted, 0.5);
    return Mean(sorted.subspan(first, last - first));
}

double RocThreshold(std::span<const double> t, std::span<const double> o, double targetMax,
                    const work::ContinueCallback& goOn)
{
    const std::size_t n = std::min(t.size(), o.size());
    // Fitness functions call this once per model: sort (output, class)
    // pairs directly, in a reused buffer; ties are walked as one group, so
    // their order does not matter.
    thread_local std::vector<std::pair<double, bool>> ranked;
    ranked.resize(n);
    long pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ranked[i] = {o[i], t[i] == targetMax};
        pos += ranked[i].second;
    }
    const long neg = static_cast<long>(n) - pos;
    if (pos == 0 || neg == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (!SortPairsWhile(ranked, SortOrder::Descending, Ties::AnyOrder, goOn))
        return std::numeric_limits<double>::quiet_NaN();
    // Walk the cuts from the highest output down; a cut at a value counts
    // every record with that output as positive.
    double best = -1, bestThreshold = ranked[0].first + 1;
    long tp = 0, fp = 0;
    for (std::size_t k = 0; k < n;) {
        const double v = ranked[k].first;
        for (; k < n && ranked[k].first == v; ++k)
            (ranked[k].second ? tp : fp) += 1;
        const double j = static_cast<double>(tp) / pos - static_cast<double>(fp) / neg;
        if (j > best) {
            best = j;
            bestThreshold = v;
        }
    }
    return bestThreshold;
}

// The types worked out from the outputs in ascending order.
bool NeedsSortedOutputs(long type)
{
    switch (type) {
    case threshold::kMidrange:
    case threshold::kMidhinge:
    case threshold::kClassProportions:
    case threshold::kInterdecileMean:
    case threshold::kInterquartileMean:
    case threshold::kTrimean: return true;
    default: return false;
    }
}

} // namespace

double SortedQuantile(std::span<const double> sorted, double q)
{
    if (sorted.empty())
        return 0.0;
    const double pos = std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size() - 1);
    const auto i = static_cast<std::size_t>(std::floor(pos));
    const double f = pos - static_cast<double>(i);
    return i + 1 < sorted.size() ? sorted[i] + f * (sorted[i + 1] - sorted[i]) : sorted[i];
}

Confusion CountConfusion(std::span<const double> targets, std::span<const double> outputs, double roundingThreshold,
                         double targetMax)
{
    Confusion c;
    const std::size_t n = std::min(targets.size(), outputs.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool actual = targets[i] == targetMax;
        const bool predicted = PredictsPositive(outputs[i], roundingThreshold);
        if (actual)
            (predicted ? c.TP : c.FN) += 1;
        else
            (predicted ? c.FP : c.TN) += 1;
    }
    return c;
}

LogisticFit FitLogistic(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                        const work::ContinueCallback& goOn)
{
    LogisticFit fit;
    const std::size_t n = std::min(targets.size(), outputs.size());
    if (n < 2)
        return fit;
    // Newton's steps work on standardised outputs, where they stay well
    // conditioned; the maximum-likelihood line does not depend on that scale.
    const double mean = Mean(outputs.first(n));
    double ss = 0;
    for (std::size_t i = 0; i < n; ++i)
        ss += (outputs[i] - mean) * (outputs[i] - mean);
    const double sd = std::sqrt(ss / static_cast<double>(n));
    if (!(sd > 0) || !std::isfinite(sd))
        return fit;
    // With one class only the likelihood has no maximum.
    const auto positives = std::count(targets.begin(), targets.begin() + n, targetMax);
    if (positives == 0 || static_cast<std::size_t>(positives) == n)
        return fit;
    // Where every positive lies at or above every negative (or at or below),
    // the likelihood grows without end as the line steepens: only there a
    // small penalty on the standardised slope keeps the line finite. It acts
    // on the standardised scale, so the fitted probabilities do not depend on
    // the outputs' scale.
    double lowest[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double highest[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (std::size_t i = 0; i < n; ++i) {
        const int c = targets[i] == targetMax ? 1 : 0;
        lowest[c] = std::min(lowest[c], outputs[i]);
        highest[c] = std::max(highest[c], outputs[i]);
    }
    const bool separated = highest[0] <= lowest[1] || highest[1] <= lowest[0];
    constexpr double kSeparatedPenalty = 1e-3;
    const double penalty = separated ? kSeparatedPenalty : 0.0;
    // The penalised log-likelihood of intercept a and standardised slope b.
    const auto logLikelihood = [&](double a, double b) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double eta = a + b * (outputs[i] - mean) / sd;
            // log(1 + e^eta) without overflow.
            const double softplus = std::max(eta, 0.0) + std::log1p(std::exp(-std::fabs(eta)));
            sum += (targets[i] == targetMax ? eta : 0.0) - softplus;
        }
        return sum - penalty * b * b / 2;
    };
    double a = 0, b = 0; // intercept and slope on the standardised scale
    double current = logLikelihood(a, b);
    for (int it = 0; it < 100; ++it) {
        if (!work::GoOn(goOn))
            return {};
        double g0 = 0, g1 = 0, h00 = 0, h01 = 0, h11 = penalty;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = (outputs[i] - mean) / sd;
            const double p = 1.0 / (1.0 + std::exp(-(a + b * x)));
            const double y = targets[i] == targetMax ? 1.0 : 0.0;
            const double w = std::max(p * (1 - p), 1e-12);
            g0 += y - p;
            g1 += (y - p) * x;
            h00 += w;
            h01 += w * x;
            h11 += w * x * x;
        }
        g1 -= penalty * b;
        const double det = h00 * h11 - h01 * h01;
        if (!(std::fabs(det) > 0))
            break;
        double da = (h11 * g0 - h01 * g1) / det, db = (h00 * g1 - h01 * g0) / det;
        // A full step can overshoot far from the maximum: halve it until the
        // likelihood does not fall.
        double next = logLikelihood(a + da, b + db);
        for (int half = 0; half < 40 && !(next >= current); ++half) {
            da /= 2;
            db /= 2;
            next = logLikelihood(a + da, b + db);
        }
        if (!(next >= current))
            break;
        a += da;
        b += db;
        current = next;
        if (std::fabs(da) + std::fabs(db) < 1e-12)
            break;
    }
    if (!std::isfinite(a) || !std::isfinite(b))
        return fit;
    fit.Slope = b / sd;
    fit.Intercept = a - b * mean / sd;
    fit.Ok = true;
    return fit;
}

double ComputeRoundingThreshold(long type, std::span<const double> targets, std::span<const double> outputs,
                                double targetMax, double userThreshold, const work::ContinueCallback& goOn)
{
    const std::size_t n = std::min(targets.size(), outputs.size());
    if (type == threshold::kUserDefined || type == threshold::kActiveModel)
        return userThreshold;
    if (n == 0)
        return userThreshold;
    const auto o = outputs.first(n), t = targets.first(n);
    // A no from `goOn` makes the work answer no more: the caller asked it
    // to stop.
    bool stopped = false;
    const work::ContinueCallback ask = [&] { return !(stopped = !work::GoOn(goOn)); };
    thread_local std::vector<double> sorted;
    if (NeedsSortedOutputs(type)) {
        sorted.assign(o.begin(), o.end());
        if (!SortValuesWhile(sorted, ask))
            return std::numeric_limits<double>::quiet_NaN();
    }
    const double average = Mean(o);
    double value = average;
    switch (type) {
    case threshold::kRoc: value = RocThreshold(t, o, targetMax, ask); break;
    case threshold::kAverage: break;
    case threshold::kMidrange: value = (sorted.front() + sorted.back()) / 2; break;
    case threshold::kMidhinge: value = (SortedQuantile(sorted, 0.25) + SortedQuantile(sorted, 0.75)) / 2; break;
    case threshold::kClassProportions: {
        const auto positives = static_cast<std::size_t>(std::count(t.begin(), t.end(), targetMax));
        if (positives == 0 || positives == n)
            value = std::numeric_limits<double>::quiet_NaN();
        else
            value = sorted[n - positives]; // the smallest of the top `positives` outputs
        break;
    }
    case threshold::kRms: {
        double s = 0;
        for (double v : o)
            s += v * v;
        value = std::sqrt(s / static_cast<double>(n));
        break;
    }
    case threshold::kInterdecileMean: value = TrimmedMean(sorted, 0.1, 0.9); break;
    case threshold::kInterquartileMean: value = TrimmedMean(sorted, 0.25, 0.75); break;
    case threshold::kTrimean:
        value = (SortedQuantile(sorted, 0.25) + 2 * SortedQuantile(sorted, 0.5) + SortedQuantile(sorted, 0.75)) / 4;
        break;
    case threshold::kLogistic: {
        const LogisticFit fit = FitLogistic(t, o, targetMax, ask);
        value = fit.Ok && fit.Slope != 0 ? fit.Threshold() : std::numeric_limits<double>::quiet_NaN();
        break;
    }
    case threshold::kGaussian:
    case threshold::kLargeMargin: {
        double s[2] = {0, 0}, ss[2] = {0, 0}, lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        long count[2] = {0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            const int c = t[i] == targetMax ? 1 : 0;
            s[c] += o[i];
            ss[c] += o[i] * o[i];
            lo[c] = std::min(lo[c], o[i]);
            hi[c] = std::max(hi[c], o[i]);
            ++count[c];
        }
        if (count[0] == 0 || count[1] == 0) {
            value = std::numeric_limits<double>::quiet_NaN();
            break;
        }
        const double m0 = s[0] / count[0], m1 = s[1] / count[1];
        if (type == threshold::kGaussian) {
            const double s0 = std::sqrt(std::max(0.0, ss[0] / count[0] - m0 * m0));
            const double s1 = std::sqrt(std::max(0.0, ss[1] / count[1] - m1 * m1));
            value = s0 + s1 > 0 ? (m0 * s1 + m1 * s0) / (s0 + s1) : (m0 + m1) / 2;
        } else {
            const int low = m0 <= m1 ? 0 : 1, high = 1 - low;
            value = hi[low] < lo[high] ? (hi[low] + lo[high]) / 2 : (m0 + m1) / 2;
        }
        break;
    }
    default: break;
    }
    if (stopped)
        return std::numeric_limits<double>::quiet_NaN();
    return std::isfinite(value) ? value : average;
}

double RoundingThresholdFor(const FitnessSettings& settings, std::span<const double> targets,
                            std::span<const double> outputs, double targetMax, const work::ContinueCallback& goOn)
{
    switch (settings.ProblemCategory) {
    case 3: return 0.5;
    case 4:
        return ComputeRoundingThreshold(threshold::kLogistic, targets, outputs, targetMax, settings.Threshold, goOn);
    default:
        return ComputeRoundingThreshold(settings.ThresholdType, targets, outputs, targetMax, settings.Threshold, goOn);
    }
}

} // namespace engine
