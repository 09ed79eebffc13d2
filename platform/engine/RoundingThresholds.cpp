#include "platform/engine/RoundingThresholds.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "interfaces/ProblemCategory.h"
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

namespace {

template <typename Predicts>
Confusion CountBy(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                  Predicts predicts)
{
    Confusion c;
    const std::size_t n = std::min(targets.size(), outputs.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool actual = targets[i] == targetMax;
        const bool predicted = predicts(outputs[i]);
        if (actual)
            (predicted ? c.TP : c.FN) += 1;
        else
            (predicted ? c.FP : c.TN) += 1;
    }
    return c;
}

} // namespace

Confusion CountConfusion(std::span<const double> targets, std::span<const double> outputs, double roundingThreshold,
                         double targetMax)
{
    return CountBy(targets, outputs, targetMax,
                   [roundingThreshold](double x) { return PredictsPositive(x, roundingThreshold); });
}

Confusion CountConfusion(std::span<const double> targets, std::span<const double> outputs, const ClassRule& rule,
                         double targetMax)
{
    // One loop a direction: the rule's switch stays out of the records'.
    const double t = rule.Threshold;
    switch (rule.Direction) {
    case ClassRule::Way::Falling:
        return CountBy(targets, outputs, targetMax, [t](double x) { return runfile::ReachesThreshold(t, x); });
    case ClassRule::Way::Flat:
        return CountBy(targets, outputs, targetMax, [&rule](double x) { return rule.Positive(x); });
    case ClassRule::Way::Rising: break;
    }
    return CountConfusion(targets, outputs, t, targetMax);
}

namespace {

// Where the fit works: z = (output - Center) * Scale, the outputs measured
// from their median in units of their median absolute deviation. A few
// extreme outputs move neither, so the ordinary outputs keep their spread
// however far the extreme ones lie.
struct FitScale {
    double Center = 0, Scale = 0;
};

FitScale RobustScale(std::span<const double> o)
{
    // A strided sample of at most 128 outputs: the median and the median
    // absolute deviation of a sample picked by position move with the
    // outputs under any change of scale and offset, as the fit must.
    constexpr std::size_t kSample = 128;
    const std::size_t n = o.size(), stride = std::max<std::size_t>(1, n / kSample);
    thread_local std::vector<double> s;
    s.clear();
    for (std::size_t i = 0; i < n; i += stride)
        s.push_back(o[i]);
    const auto middle = [](std::vector<double>& v) {
        const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        return *mid;
    };
    FitScale f;
    f.Center = middle(s);
    for (double& v : s)
        v = std::fabs(v - f.Center);
    double spread = middle(s);
    if (!(spread > 0)) {
        // Over half the outputs at the median (a model that is constant on
        // most records): the median distance of those that differ.
        s.erase(std::remove(s.begin(), s.end(), 0.0), s.end());
        if (s.empty())
            for (double v : o)
                if (v != f.Center)
                    s.push_back(std::fabs(v - f.Center));
        spread = s.empty() ? 0.0 : middle(s);
    }
    if (spread > 0 && std::isfinite(spread))
        f.Scale = 1 / spread;
    return f;
}

// Outputs farther than this from the median (in median absolute
// deviations) are left out of the first fit: from a flat line Newton's
// steps would be ruled by them and take hundreds of steps to grow.
constexpr double kCore = 64;
// The largest |z| a pass works with, so that w z^2 stays finite. An output
// beyond it lies over 1e150 deviations from the median.
constexpr double kFarthest = 1e150;

// The gradient of the log-likelihood and the negative of its Hessian.
struct Sums {
    double G0 = 0, G1 = 0, H00 = 0, H01 = 0, H11 = 0;
};

// Which records a pass reads: all (none of them far), all with the far
// ones' z bounded, or only those within kCore.
enum class Records { All, AllBounded, Core };

// The records a pass works on, and the scale of z it works in.
struct Pass {
    std::span<const double> Targets, Outputs;
    double TargetMax = 1, Center = 0, Scale = 1;
    Records Which = Records::All;

    double Z(std::size_t i) const { return (Outputs[i] - Center) * Scale; }

    // One exp per record, and no branch on a record's class: to the
    // processor the classes are as good as random.
    Sums At(double a, double b) const
    {
        switch (Which) {
        case Records::All: return Sum<Records::All>(a, b);
        case Records::AllBounded: return Sum<Records::AllBounded>(a, b);
        default: return Sum<Records::Core>(a, b);
        }
    }

    template <Records kWhich>
    Sums Sum(double a, double b) const
    {
        double g0 = 0, g1 = 0, h00 = 0, h01 = 0, h11 = 0;
        const double* o = Outputs.data();
        const double* t = Targets.data();
        const double center = Center, scale = Scale, positive = TargetMax;
        const std::size_t n = Outputs.size();
        for (std::size_t i = 0; i < n; ++i) {
            double z = (o[i] - center) * scale;
            if constexpr (kWhich == Records::Core)
                if (!(std::fabs(z) <= kCore))
                    continue;
            if constexpr (kWhich == Records::AllBounded)
                z = std::clamp(z, -kFarthest, kFarthest);
            const double eta = a + b * z;
            // e^-eta overflows to infinity far below the line: p is then 0.
            const double p = 1 / (1 + std::exp(-eta));
            const double w = p * (1 - p);
            const double residual = (t[i] == positive ? 1.0 : 0.0) - p;
            g0 += residual;
            g1 += residual * z;
            h00 += w;
            const double wz = w * z;
            h01 += wz;
            h11 += wz * z;
        }
        return {g0, g1, h00, h01, h11};
    }

    // The log-likelihood: the sum of y eta - log(1 + e^eta), where
    // log(1 + e^eta) = max(eta, 0) + log(1 + e^-|eta|) and the logs are
    // taken of products of 256 factors in [1, 2].
    double LogLikelihood(double a, double b) const
    {
        double sum = 0, product = 1, logs = 0;
        const std::size_t n = Outputs.size();
        for (std::size_t i = 0, inProduct = 0; i < n; ++i) {
            double z = Z(i);
            if (Which == Records::Core && !(std::fabs(z) <= kCore))
                continue;
            z = std::clamp(z, -kFarthest, kFarthest);
            const double eta = a + b * z;
            sum += (Targets[i] == TargetMax ? eta : 0.0) - std::max(eta, 0.0);
            product *= 1 + std::exp(-std::fabs(eta));
            if (++inProduct == 256) {
                logs += std::log(product);
                product = 1;
                inProduct = 0;
            }
        }
        return sum - logs - std::log(product);
    }
};

struct Line {
    double A = 0, B = 0;
    bool Stopped = false;
    // Ended where the gradient vanishes: the maximum, the likelihood being
    // concave.
    bool Converged = false;
};

// Newton's method from `start` for the penalised log-likelihood
// l(a, b) - penalty b^2 / 2. Along a step the likelihood is concave: while
// its slope at the step's end is not well below zero, the step cannot have
// passed its maximum by much, and the likelihood cannot have fallen by more
// than that slope. Only a step that ends on a steep way down is checked
// against the likelihood itself, and halved until the likelihood does not
// fall. So a step that did not overshoot costs one pass, as it must.
Line Newton(const Pass& pass, Line start, double penalty, int steps, const work::ContinueCallback& goOn)
{
    const auto penalised = [&](double a, double b) { return pass.LogLikelihood(a, b) - penalty * b * b / 2; };
    double a = start.A, b = start.B;
    Sums s = pass.At(a, b);
    for (int it = 0; it < steps; ++it) {
        if (!work::GoOn(goOn))
            return {.Stopped = true};
        const double g0 = s.G0, g1 = s.G1 - penalty * b;
        const double h00 = s.H00, h01 = s.H01, h11 = s.H11 + penalty;
        const double det = h00 * h11 - h01 * h01;
        if (!(det > 0) || !std::isfinite(det))
            break;
        double da = (h11 * g0 - h01 * g1) / det, db = (h00 * g1 - h01 * g0) / det;
        if (!std::isfinite(da) || !std::isfinite(db))
            break;
        // The slope along the step at its start, twice what the step gains:
        // once that is below what the sums over the records resolve, the
        // step is the last.
        const double rise = g0 * da + g1 * db;
        if (rise < 1e-11 * static_cast<double>(pass.Outputs.size())
            || std::fabs(da) + std::fabs(db) < 1e-10 * (1 + std::fabs(a) + std::fabs(b)))
            return {a + da, b + db, false, true};
        Sums next = pass.At(a + da, b + db);
        const double end = next.G0 * da + (next.G1 - penalty * (b + db)) * db;
        if (end < -0.25 * rise) {
            const double from = penalised(a, b);
            int halvings = 0;
            while (!(penalised(a + da, b + db) >= from)) {
                if (++halvings > 60)
                    return {a, b};
                da /= 2;
                db /= 2;
            }
            if (halvings > 0)
                next = pass.At(a + da, b + db);
        }
        a += da;
        b += db;
        s = next;
    }
    return {a, b};
}

// Work in z * 2^-e, where an output 2^e deviations from the median lies
// near 1: Newton's steps in that scale see the outputs of that size.
Line NewtonAtScale(const Pass& pass, Line start, int e, double penalty, int steps, const work::ContinueCallback& goOn)
{
    const double unit = std::ldexp(1.0, -e);
    Pass scaled = pass;
    scaled.Scale *= unit;
    start.B /= unit;
    Line line = Newton(scaled, start, penalty * unit * unit, steps, goOn);
    line.B *= unit;
    return line;
}

// The line when far outputs lie on the side that the line of the others
// does not predict: much flatter, its slope set by the far outputs alone.
// Newton's steps from the flat line, on the scale of the farthest output,
// find the slope's sign and the fit of the farthest outputs; nearer far
// outputs may want a slope steeper by orders of magnitude that no local
// step can see (the likelihood is flat in between), so the line is tried
// at the scale of each size of far output, and polished at the best.
Line FarLine(const Pass& pass, const Line& flat, double farthest, double penalty, const work::ContinueCallback& goOn)
{
    const int top = std::ilogb(farthest);
    const Line line = NewtonAtScale(pass, flat, top, penalty, 100, goOn);
    if (line.Stopped || line.B == 0 || !std::isfinite(line.B))
        return line;
    // The sizes (powers of two) of the far outputs' distances.
    std::bitset<1100> sizes;
    for (std::size_t i = 0; i < pass.Outputs.size(); ++i) {
        const double z = std::fabs(pass.Z(i));
        if (z > kCore && std::isfinite(z))
            sizes.set(static_cast<std::size_t>(std::clamp(std::ilogb(z), 0, 1099)));
    }
    const auto penalised = [&](double a, double b) { return pass.LogLikelihood(a, b) - penalty * b * b / 2; };
    int best = top;
    Line tried = line;
    double most = penalised(line.A, line.B);
    for (int e = top - 1; e >= 0; --e) {
        if (!sizes.test(static_cast<std::size_t>(e)))
            continue;
        if (!work::GoOn(goOn))
            return {.Stopped = true};
        const double b = line.B * std::ldexp(1.0, top - e);
        if (const double at = penalised(line.A, b); at > most) {
            tried = {line.A, b};
            most = at;
            best = e;
        }
    }
    if (best == top)
        return line;
    const Line polished = NewtonAtScale(pass, tried, best, penalty, 100, goOn);
    return polished.Stopped || penalised(polished.A, polished.B) >= most ? polished : tried;
}

} // namespace

LogisticFit FitLogistic(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                        const work::ContinueCallback& goOn)
{
    LogisticFit fit;
    const std::size_t n = std::min(targets.size(), outputs.size());
    if (n < 2)
        return fit;
    const auto t = targets.first(n), o = outputs.first(n);
    // One look at the records: the classes' counts and output ranges.
    double lowest[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double highest[2] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    std::size_t positives = 0;
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i) {
        const int c = t[i] == targetMax ? 1 : 0;
        positives += static_cast<std::size_t>(c);
        lowest[c] = std::min(lowest[c], o[i]);
        highest[c] = std::max(highest[c], o[i]);
        finite &= std::isfinite(o[i]);
    }
    // With one class only the likelihood has no maximum; an output that is
    // not a finite number has no likelihood.
    if (positives == 0 || positives == n || !finite)
        return fit;
    const double lo = std::min(lowest[0], lowest[1]), hi = std::max(highest[0], highest[1]);
    if (!(lo < hi))
        return fit;
    const FitScale scale = RobustScale(o);
    if (!(scale.Scale > 0))
        return fit;
    // Where every positive lies at or above every negative (or at or below),
    // the likelihood grows without end as the line steepens: only there a
    // small penalty on the slope of z keeps the line finite. It acts on z, so
    // the fitted probabilities do not depend on the outputs' scale.
    const bool separated = highest[0] <= lowest[1] || highest[1] <= lowest[0];
    constexpr double kSeparatedPenalty = 1e-3;
    const double penalty = separated ? kSeparatedPenalty : 0.0;

    Pass pass{t, o, targetMax, scale.Center, scale.Scale, Records::All};
    const double farthest =
        std::min(std::max(scale.Center - lo, hi - scale.Center) * scale.Scale, std::numeric_limits<double>::max());
    const double prior = static_cast<double>(positives) / static_cast<double>(n);
    const Line flat{std::log(prior / (1 - prior)), 0};
    Line line;
    if (farthest <= kCore) {
        line = Newton(pass, flat, penalty, 50, goOn);
    } else {
        // Far outputs: first the line of the others, then of all from
        // there. Far outputs on the side that line predicts add nothing, and
        // the second fit ends at once. Those on the wrong side throw Newton's
        // steps far beyond the maximum, which lies on a much flatter line.
        Pass core = pass;
        core.Which = Records::Core;
        const Line first = Newton(core, flat, penalty, 50, goOn);
        if (first.Stopped)
            return {};
        pass.Which = Records::AllBounded;
        line = Newton(pass, first, penalty, 50, goOn);
        if (!line.Stopped && !line.Converged)
            line = FarLine(pass, flat, farthest, penalty, goOn);
    }
    if (line.Stopped || !std::isfinite(line.A) || !std::isfinite(line.B))
        return fit;
    fit.Slope = line.B * scale.Scale;
    fit.Intercept = line.A - fit.Slope * scale.Center;
    fit.Ok = std::isfinite(fit.Slope) && std::isfinite(fit.Intercept);
    return fit;
}

double LogisticThreshold(const LogisticFit& fit, std::span<const double> outputs)
{
    const double value = fit.Ok && fit.Slope != 0 ? fit.Threshold() : std::numeric_limits<double>::quiet_NaN();
    return std::isfinite(value) ? value : Mean(outputs);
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

ClassRule ClassRuleFor(const FitnessSettings& settings, std::span<const double> targets,
                       std::span<const double> outputs, double targetMax, const work::ContinueCallback& goOn,
                       LogisticFit* line)
{
    if (settings.ProblemCategory != categories::kLogisticRegression)
        return runfile::ThresholdRule(RoundingThresholdFor(settings, targets, outputs, targetMax, goOn));
    const std::size_t n = std::min(targets.size(), outputs.size());
    if (n == 0)
        return runfile::ThresholdRule(settings.Threshold);
    bool stopped = false;
    const work::ContinueCallback ask = [&] { return !(stopped = !work::GoOn(goOn)); };
    const LogisticFit fit = FitLogistic(targets.first(n), outputs.first(n), targetMax, ask);
    if (stopped)
        return runfile::ThresholdRule(std::numeric_limits<double>::quiet_NaN());
    if (line)
        *line = fit;
    return runfile::LogisticRule(fit.Slope, fit.Intercept, LogisticThreshold(fit, outputs.first(n)));
}

double RocThresholdAlong(const ClassRule& rule, std::span<const double> targets, std::span<const double> outputs,
                         double targetMax, const work::ContinueCallback& goOn)
{
    if (rule.Direction != ClassRule::Way::Falling)
        return ComputeRoundingThreshold(threshold::kRoc, targets, outputs, targetMax, 0, goOn);
    // Negated, the outputs rise where the line does: the cut -c of those
    // takes the outputs at c and below.
    std::vector<double> negated(outputs.size());
    std::transform(outputs.begin(), outputs.end(), negated.begin(), [](double v) { return -v; });
    return -ComputeRoundingThreshold(threshold::kRoc, targets, negated, targetMax, 0, goOn);
}

} // namespace engine
