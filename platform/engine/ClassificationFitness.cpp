/*
 * Scores classification and logistic models by comparing their raw outputs with the targets of the
 * records. The table near the end ties each catalogue id to a display name, a score function and a
 * function giving the highest score to expect, and the accessor at the bottom hands it out.
 * Class-based scores first turn outputs into classes through one shared threshold rule and count
 * them in a confusion matrix, while ranking, likelihood and variance scores read the outputs
 * directly. Scores grow with quality, mostly on a scale from 0 to 1000, and degenerate input such
 * as a single class is usually answered with 0. Nothing passes between calls except a sort buffer
 * that is filled anew each time.
 */
#include "platform/engine/ClassificationFitness.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/ClassificationStatistics.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/SortHelpers.h"

namespace engine {

namespace fid = runfile::fitness;
namespace {

using Out = std::span<const double>;
using Ctx = FitnessContext;

// Divisor of the averages below; counting at least one row keeps them finite when there are no
// records.
double N(const Ctx& c) { return static_cast<double>(std::max<std::size_t>(1, c.Rows)); }
// Exact comparison: TargetMax must be the very value stored in the targets, and whatever differs
// from it counts as negative.
bool Positive(const Ctx& c, std::size_t i) { return c.Target[i] == c.TargetMax; }
// The model's classes: at its threshold, read by its line in logistic
// regression.
ClassRule Rule(const Ctx& c, Out p)
{
    // NaN marks a threshold not set yet. A stored one is used with its own direction and flat
    // class, so the model is judged by the same rule whatever rows it is given; otherwise the rule
    // is derived from these outputs and targets.
    if (!std::isnan(c.ClassThreshold))
        return {c.ClassThreshold, c.ClassDirection, c.ClassFlatClass};
    // The outputs may be longer than the records in use, so they are cut to Rows to match the
    // targets.
    return ClassRuleFor(*c.Settings, c.Target, p.first(c.Rows), c.TargetMax, c.GoOn);
}
// Common entry of the confusion-based scores, so that they all agree on which records are
// predicted positive.
Confusion Classify(const Ctx& c, Out p)
{
    return CountConfusion(c.Target, p.first(c.Rows), Rule(c, p), c.TargetMax);
}

// Maps an error from 0 upwards onto 1000 down towards 0: an error of 0 gives 1000, 1 gives 500, 3
// gives 250. A NaN error scores 0, so it cannot spread into comparisons between models.
double Inv(double e) { return std::isnan(e) ? 0.0 : 1000.0 / (1.0 + e); }
// Straight-line counterpart of Inv: 0.25 gives 750, and any error of 1 or more gives 0. NaN is
// caught first because std::max would not reliably filter it.
double Lin(double e) { return std::isnan(e) ? 0.0 : 1000.0 * std::max(0.0, 1.0 - e); }
// With no reference error to divide by, a model without error gets ratio 0 (full score) and any
// other a huge but finite ratio, which Inv turns into practically 0 and Lin into exactly 0, also
// after a square root.
double Ratio(double num, double den) { return den > 0 ? num / den : (num > 0 ? 1e300 : 0.0); }

// The "with MSE" factor 1 / (1 + MSE) of the raw outputs against the
// targets: it pulls the outputs towards the class values.
double MseFactor(const Ctx& c, Out p)
{
    double s = 0;
    for (std::size_t i = 0; i < c.Rows; ++i)
        s += (p[i] - c.Target[i]) * (p[i] - c.Target[i]);
    // An MSE of 0 leaves the score as it is, 0.25 multiplies it by 0.8 and 1 halves it.
    return 1.0 / (1.0 + s / N(c));
}

// Error sums of the classes (target max or min at the threshold).
struct ClassErrors {
    // Sums, not means; the callers divide by the rows or by the reference model's sums.
    double Sse = 0, Sae = 0;
};
// The test is a template parameter so that the compiler can inline it into the loop over the
// records.
template <typename Predicts>
ClassErrors ClassErrorOf(const Ctx& c, Out p, Predicts predicts)
{
    ClassErrors e;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        // The predicted class is put back on the target scale, so the size of a miss depends on
        // the coding: with targets 0 and 1 a wrong record adds 1 to both sums, with -1 and 1 it
        // adds 4 to Sse and 2 to Sae.
        const double cls = predicts(p[i]) ? c.TargetMax : c.TargetMin;
        const double d = cls - c.Target[i];
        e.Sse += d * d;
        e.Sae += std::fabs(d);
    }
    return e;
}
// Fetches the rule once, before the loop, since deriving it may need a pass over all outputs. The
// rising case compares with the bare threshold; other directions ask the rule itself for each
// record.
ClassErrors ClassError(const Ctx& c, Out p)
{
    const ClassRule rule = Rule(c, p);
    const double thr = rule.Threshold;
    if (rule.Direction == ClassRule::Way::Rising)
        return ClassErrorOf(c, p, [thr](double x) { return PredictsPositive(x, thr); });
    return ClassErrorOf(c, p, [&rule](double x) { return rule.Positive(x); });
}

// Share of records classed right, from 0 to 1; an empty matrix gives 0 rather than a division by
// zero.
double Accuracy(const Confusion& m) { return m.Total() > 0 ? static_cast<double>(m.Correct()) / m.Total() : 0.0; }

double HitsScore(const Ctx& c, Out p)
{
    const Confusion m = Classify(c, p);
    // The punishment is added, so it has to be negative to cost anything: 80 right and 20 wrong
    // with reward 1 and punishment -1 give 60. A negative total is raised to 0.
    return std::max(0.0, m.Correct() * c.Settings->Reward + (m.FP + m.FN) * c.Settings->Punishment);
}
// Every record right. This moves with the number of rows and the reward, unlike the fixed 1000 of
// most scores.
double MaxHits(const Ctx& c) { return N(c) * c.Settings->Reward; }

long Positives(const Ctx& c)
{
    long n = 0;
    for (std::size_t i = 0; i < c.Rows; ++i)
        n += Positive(c, i);
    return n;
}

// Gains of true classes plus the (negative) costs of false ones.
double CostGain(const Ctx& c, Out p)
{
    const Confusion m = Classify(c, p);
    const FitnessSettings& s = *c.Settings;
    // All four weights are added as they stand, so costs are entered as negative numbers; a model
    // that loses overall scores 0.
    return std::max(0.0, m.TP * s.CostGainTP + m.TN * s.CostGainTN + m.FP * s.CostGainFP + m.FN * s.CostGainFN);
}
// Total when every record is classed right: 30 positives at 2 and 70 negatives at 1 give 130. A
// negative gain for a right class counts as 0 here.
double MaxCostGain(const Ctx& c)
{
    const double pos = static_cast<double>(Positives(c));
    const double m =
        pos * std::max(0.0, c.Settings->CostGainTP) + (c.Rows - pos) * std::max(0.0, c.Settings->CostGainTN);
    // Without any positive gain the total would be 0, so 1000 stands in to keep the maximum above
    // zero.
    return m > 0 ? m : 1000.0;
}

// The product needs both rates to be good: 0.9 and 0.8 give 720, and a model that puts every
// record in one class gets nothing from the rate it neglects.
double SensSpec(const Ctx& c, Out p)
{
    const auto m = Measure(Classify(c, p));
    return 1000.0 * m.Sensitivity * m.Specificity;
}
double PpvNpv(const Ctx& c, Out p)
{
    const auto m = Measure(Classify(c, p));
    return 1000.0 * m.Ppv * m.Npv;
}
// Four factors make this strict: 0.9 in each gives only about 656.
double Sspn(const Ctx& c, Out p)
{
    const auto m = Measure(Classify(c, p));
    return 1000.0 * m.Sensitivity * m.Specificity * m.Ppv * m.Npv;
}
double FBeta(const Ctx& c, Out p) { return 1000.0 * FMeasure(Classify(c, p), c.Settings->Beta); }
double Jaccard(const Ctx& c, Out p) { return 1000.0 * Measure(Classify(c, p)).Jaccard; }
// A negative correlation is floored at 0, so a model with its classes swapped gains nothing here,
// unlike under Entropy.
double Matthews(const Ctx& c, Out p) { return 1000.0 * std::max(0.0, Measure(Classify(c, p)).Matthews); }

// Entropy in bits of a group split into two counts: 5 and 5 give 1, 10 and 0 give 0. Zero counts
// are skipped, which avoids log2(0) and, for an empty group, the division by n = 0.
double Entropy2(double a, double b)
{
    const double n = a + b;
    double h = 0;
    for (double x : {a, b})
        if (x > 0)
            h -= x / n * std::log2(x / n);
    return h;
}

// Information about the target that the classes carry, as a share of the
// target's entropy: 1000 * (H(T) - H(T | class)) / H(T).
double Entropy(const Ctx& c, Out p)
{
    const Confusion m = Classify(c, p);
    const double n = m.Total();
    if (n <= 0)
        return 0.0;
    // Rows of the matrix by true class: TP + FN are the real positives, TN + FP the real
    // negatives.
    const double ht = Entropy2(m.TP + m.FN, m.TN + m.FP);
    // With a single class in the targets there is nothing to learn, and the share below would
    // divide by zero.
    if (!(ht > 0))
        return 0.0;
    const double pp = m.TP + m.FP, pn = m.TN + m.FN;
    // Entropy left within each predicted group, weighted by group size. With TP = TN = 40 and FP =
    // FN = 10 both groups hold 0.722 bits against 1 before, so the score is about 278. Swapped
    // classes carry the same information and score the same.
    const double cond = (pp > 0 ? pp / n * Entropy2(m.TP, m.FP) : 0) + (pn > 0 ? pn / n * Entropy2(m.FN, m.TN) : 0);
    return 1000.0 * std::max(0.0, (ht - cond) / ht);
}

// Purity of the two predicted groups (share of each group's majority) above
// that of the majority class alone, scaled to [0, 1000].
double Purity(const Ctx& c, Out p)
{
    const Confusion m = Classify(c, p);
    const double n = m.Total();
    if (n <= 0)
        return 0.0;
    // With TP = TN = 40 and FP = FN = 10 the purity is 0.8 and the majority share 0.5, giving 1000
    // * 0.3 / 0.5 = 600. Always predicting the majority class gives 0.
    const double purity = (std::max(m.TP, m.FP) + std::max(m.FN, m.TN)) / n;
    const double majority = std::max(m.TP + m.FN, m.TN + m.FP) / n;
    // A majority share of 1 means one class only, where the scaling would divide by zero.
    return majority < 1 ? 1000.0 * std::max(0.0, (purity - majority) / (1 - majority)) : 0.0;
}

// Works on the raw outputs, not the classes; an undefined or negative correlation scores 0.
double PositiveCorrel(const Ctx& c, Out p)
{
    const double r = Correlation(c, p);
    return std::isnan(r) ? 0.0 : 1000.0 * std::max(0.0, r);
}

// Between-class share of the outputs' variance (eta squared).
double ClassVariation(const Ctx& c, Out p)
{
    double s[2] = {0, 0}, all = 0;
    long k[2] = {0, 0};
    for (std::size_t i = 0; i < c.Rows; ++i) {
        // Index 1 gathers the positives, index 0 the rest.
        const int g = Positive(c, i);
        s[g] += p[i];
        ++k[g];
        all += p[i];
    }
    // Both classes must occur, since each class mean below divides by its count.
    if (k[0] == 0 || k[1] == 0)
        return 0.0;
    const double mean = all / N(c);
    double total = 0;
    for (std::size_t i = 0; i < c.Rows; ++i)
        total += (p[i] - mean) * (p[i] - mean);
    // Constant outputs have no variance to share out.
    if (!(total > 0))
        return 0.0;
    // Outputs 0 and 2 for one class, 4 and 6 for the other: the overall mean is 3, the class means
    // 1 and 5, between is 16 of a total of 20, and the score is 800. Which class lies higher does
    // not matter.
    double between = 0;
    for (int g = 0; g < 2; ++g)
        between += k[g] * (s[g] / k[g] - mean) * (s[g] / k[g] - mean);
    // The clamp absorbs rounding that could carry the share slightly past 1.
    return 1000.0 * std::clamp(between / total, 0.0, 1.0);
}

double Auc(const Ctx& c, Out p) { return AreaUnderRoc(c.Target, p.first(c.Rows), c.TargetMax, c.GoOn); }
// Rescales the area so that chance level, 0.5, gives 0 and 0.9 gives 800; anything worse than
// chance also gives 0.
double Rank(const Ctx& c, Out p) { return 1000.0 * std::max(0.0, 2 * Auc(c, p) - 1); }

// Outputs ranked and cut into Buckets groups; the spread is the share of
// positives in the top group less that in the bottom group.
double QuantileSpread(const Ctx& c, Out p)
{
    // (output, class) pairs, equal outputs in the records' order.
    thread_local std::vector<std::pair<double, bool>> ranked;
    const std::size_t n = c.Rows;
    // The buffer keeps its memory between calls on the same thread; every element is overwritten
    // next, so older contents do not matter.
    ranked.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        ranked[i] = {p[i], Positive(c, i)};
    // A sort that did not finish leaves no usable order, so the score is 0.
    if (!SortPairsWhile(ranked, SortOrder::Ascending, Ties::InOrder, c.GoOn))
        return 0.0;
    // At least two groups, and no more than there are records: 10 buckets for 5 records become 5.
    // Raising the setting to 2 before the cast keeps a negative value from turning into a huge
    // unsigned one.
    const std::size_t bins = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(2L, c.Settings->Buckets)), 2,
                                                     std::max<std::size_t>(2, n));
    auto rate = [&](std::size_t b) {
        // Integer bounds cover all records without gap or overlap even when n does not divide
        // evenly: 10 records in 3 groups give 0-3, 3-6 and 6-10, the end excluded.
        const std::size_t lo = b * n / bins, hi = (b + 1) * n / bins;
        double pos = 0;
        for (std::size_t k = lo; k < hi; ++k)
            pos += ranked[k].second;
        return hi > lo ? pos / static_cast<double>(hi - lo) : 0.0;
    };
    // A single record would fill the top group against an empty bottom one and could score 1000,
    // hence the test for n < 2. Rates of 0.9 and 0.1 give 800.
    return n < 2 ? 0.0 : 1000.0 * std::max(0.0, rate(bins - 1) - rate(0));
}

double Logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The output read as log-odds: the geometric mean of the likelihood of the
// targets, 1000 for a model that is sure and right everywhere.
double MaxLikelihood(const Ctx& c, Out p)
{
    double ll = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        // Keeps both logarithms finite: one record that is surely wrong costs about 34.5 instead
        // of infinity. Among 100 records otherwise right that brings the score to about 708.
        const double q = std::clamp(Logistic(p[i]), 1e-15, 1 - 1e-15);
        ll += Positive(c, i) ? std::log(q) : std::log(1 - q);
    }
    // Averaging the logs before exp avoids the underflow that multiplying many probabilities would
    // cause. Outputs all 0 mean a probability of 0.5 each and score 500.
    return 1000.0 * std::exp(ll / N(c));
}

double LogisticRmse(const Ctx& c, Out p)
{
    double s = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        const double d = Logistic(p[i]) - (Positive(c, i) ? 1.0 : 0.0);
        s += d * d;
    }
    // The error lies between 0 and 1, being a difference of probabilities; outputs all 0 give 0.5
    // and a score of 500.
    return 1000.0 * std::max(0.0, 1.0 - std::sqrt(s / N(c)));
}

// Hinge loss with classes -1 / +1 against the raw output.
double Hinge(const Ctx& c, Out p)
{
    double s = 0;
    // A positive with output 0.4 loses 0.6, one with -1 loses 2, and one at 1 or above loses
    // nothing. The class threshold plays no part: 0 is the fixed border.
    for (std::size_t i = 0; i < c.Rows; ++i)
        s += std::max(0.0, 1.0 - (Positive(c, i) ? 1.0 : -1.0) * p[i]);
    return 1000.0 / (1.0 + s / N(c));
}

// Margin scores on d = y (output - threshold), y = +1 for positives and -1
// for negatives. Dual: 1 beyond the outer margin, 1/2 beyond the inner one.
// With penalty: 1 beyond the margin, -1 wrong beyond it. Triple: 1 beyond
// the outer margin, 2/3 beyond the inner one, 1/3 on the right side.
enum class MarginKind {
    Dual,
    Penalty,
    Triple
};
// The kind is a compile-time argument, so each variant is a plain function that fits the table and
// its loop holds only its own steps.
template <MarginKind K>
double Margin(const Ctx& c, Out p)
{
    const ClassRule rule = Rule(c, p);
    const double thr = rule.Threshold;
    // A falling line's positives lie below its threshold.
    const double side = rule.Direction == ClassRule::Way::Falling ? -1.0 : 1.0;
    const double inner = c.Settings->InnerMargin, outer = c.Settings->OuterMargin;
    double s = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        // Positive d means the right side of the threshold. At threshold 0.5 on a rising line,
        // output 0.8 gives 0.3 for a positive and -0.3 for a negative. With margins 0.1 and 0.5
        // that 0.3 earns 0.5 in Dual, 1 in Penalty and 2/3 in Triple.
        const double d = (Positive(c, i) ? side : -side) * (p[i] - thr);
        // The outer margin is tested first, so the steps need outer to exceed inner; otherwise the
        // inner step is never reached. Penalty uses the inner margin alone.
        if constexpr (K == MarginKind::Dual)
            s += d >= outer ? 1.0 : d >= inner ? 0.5 : 0.0;
        else if constexpr (K == MarginKind::Penalty)
            s += d >= inner ? 1.0 : d <= -inner ? -1.0 : 0.0;
        else
            s += d >= outer ? 1.0 : d >= inner ? 2.0 / 3 : d >= 0 ? 1.0 / 3 : 0.0;
    }
    // Only Penalty can sum below zero; the floor then gives 0.
    return 1000.0 * std::max(0.0, s / N(c));
}

// Accuracy weighed by the balance of false positives and false negatives.
double FalseBalance(const Ctx& c, Out p)
{
    const Confusion m = Classify(c, p);
    const double n = std::max(1L, m.Total());
    // With 80 right, 15 false positives and 5 false negatives, accuracy 0.8 is multiplied by 1 -
    // 10/100, giving 720.
    return 1000.0 * Accuracy(m) * (1.0 - std::fabs(static_cast<double>(m.FP - m.FN)) / n);
}

// The same relative to the errors of the reference model (rounded at the
// middle of the target range): 1000 * (1 - errors / reference errors).
double RelativeFalseBalance(const Ctx& c, Out p)
{
    const Confusion m = Classify(c, p);
    const double mid = (c.TargetMax + c.TargetMin) / 2;
    double refErrors = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        // Records beyond the end of the reference outputs fall back on the target mean as the
        // reference prediction.
        const double r = i < c.Reference.size() ? c.Reference[i] : c.TargetMean;
        refErrors += PredictsPositive(r, mid) != Positive(c, i);
    }
    const double n = std::max(1L, m.Total());
    // A reference without errors cannot be improved on: the model gets 1 only when it makes none
    // either. Otherwise 20 errors against 40 give 0.5.
    const double relative =
        refErrors > 0 ? std::max(0.0, 1.0 - (m.FP + m.FN) / refErrors) : (m.FP + m.FN == 0 ? 1.0 : 0.0);
    return 1000.0 * relative * (1.0 - std::fabs(static_cast<double>(m.FP - m.FN)) / n);
}

// Ignores the targets and rewards spread alone: a standard deviation of 0 scores 0, 1 scores 500,
// and larger ones approach 1000.
double Unsupervised(const Ctx& c, Out p)
{
    double mean = 0;
    for (std::size_t i = 0; i < c.Rows; ++i)
        mean += p[i];
    mean /= N(c);
    double ss = 0;
    for (std::size_t i = 0; i < c.Rows; ++i)
        ss += (p[i] - mean) * (p[i] - mean);
    const double sd = std::sqrt(ss / N(c));
    return 1000.0 * sd / (1.0 + sd);
}

// Maximum for the scores on the fixed scale; it takes the context only to match the other maximum
// functions.
double M1000(const Ctx&) { return 1000.0; }

// Error measures of the classes, relative ones against the reference model.
double CMse(const Ctx& c, Out p) { return Inv(ClassError(c, p).Sse / N(c)); }
double CRmse(const Ctx& c, Out p) { return Inv(std::sqrt(ClassError(c, p).Sse / N(c))); }
double CMae(const Ctx& c, Out p) { return Inv(ClassError(c, p).Sae / N(c)); }
// Relative to the reference model's error: a model equal to it has ratio 1 and scores 500 here,
// but 0 in the Lin variants further down.
double CRse(const Ctx& c, Out p) { return Inv(Ratio(ClassError(c, p).Sse, c.RefSse)); }
double CRrse(const Ctx& c, Out p) { return Inv(std::sqrt(Ratio(ClassError(c, p).Sse, c.RefSse))); }
double CRae(const Ctx& c, Out p) { return Inv(Ratio(ClassError(c, p).Sae, c.RefSae)); }
double CRse2(const Ctx& c, Out p) { return Lin(Ratio(ClassError(c, p).Sse, c.RefSse)); }
// The root makes the scale stricter below 1: a ratio of 0.25 gives 750 in CRse2 but 500 here.
double CRrse2(const Ctx& c, Out p) { return Lin(std::sqrt(Ratio(ClassError(c, p).Sse, c.RefSse))); }
double CRae2(const Ctx& c, Out p) { return Lin(Ratio(ClassError(c, p).Sae, c.RefSae)); }

// The wrappers build variants of a score as lambdas without captures, which can stand in the table
// like ordinary functions. A score of 800 with an MSE of 0.25 becomes 640.
#define MRVN_WITH_MSE(f) [](const Ctx& c, Out p) { return f(c, p) * MseFactor(c, p); }
// Outputs that fail InBounds score 0 without the inner score being computed.
#define MRVN_BOUNDED(f) [](const Ctx& c, Out p) { return InBounds(c, p) ? f(c, p) : 0.0; }
// Multiplies by the R-square of the raw outputs, so good classes with a poor fit are marked down:
// 800 at 0.5 becomes 400.
#define MRVN_ENHANCED(f) [](const Ctx& c, Out p) { return f(c, p) * RSquare(c, p); }

double Roc(const Ctx& c, Out p) { return 1000.0 * Auc(c, p); }
// Takes the better of the two reading directions: an area of 0.2 counts as 0.8, so the score never
// falls below 500.
double SymmetricRoc(const Ctx& c, Out p)
{
    const double a = Auc(c, p);
    return 1000.0 * std::max(a, 1 - a);
}
double RSq(const Ctx& c, Out p) { return 1000.0 * RSquare(c, p); }

// Entries are id, name, score and maximum. Names repeat across model kinds, so only the id tells
// entries apart. A score that does not top out at 1000 needs a maximum of its own, as the hits and
// cost/gain entries have.
const FitnessFunction kClassification[] = {
    {fid::kClassRocMeasure, "ROC Measure", Roc, M1000},
    {fid::kClassBoundedRoc, "Bounded ROC", MRVN_BOUNDED(Roc), M1000},
    {fid::kClassRocWithMSE, "ROC with MSE", MRVN_WITH_MSE(Roc), M1000},
    {fid::kLogRegSymmetricRoc, "Symmetric ROC", SymmetricRoc, M1000},
    {fid::kLogRegBoundedSymmetricRoc, "Bounded Symmetric ROC", MRVN_BOUNDED(SymmetricRoc), M1000},
    {fid::kClassRankMeasure, "Rank Measure", Rank, M1000},
    {fid::kClassBoundedRank, "Bounded Rank", MRVN_BOUNDED(Rank), M1000},
    {fid::kClassRankWithMSE, "Rank with MSE", MRVN_WITH_MSE(Rank), M1000},
    {fid::kLogRegQuantileSpread, "Quantile Spread", QuantileSpread, M1000},
    {fid::kLogRegBoundedQuantileSpread, "Bounded Quantile Spread", MRVN_BOUNDED(QuantileSpread), M1000},
    {fid::kLogRegQuantileSpreadWithMSE, "Quantile Spread with MSE", MRVN_WITH_MSE(QuantileSpread), M1000},
    {fid::kClassMaximumLikelihood, "Maximum Likelihood", MaxLikelihood, M1000},
    {fid::kLogRegMaximumLikelihood, "Maximum Likelihood", MaxLikelihood, M1000},
    {fid::kClassHingeLoss, "Hinge Loss", Hinge, M1000},
    {fid::kLogRegHingeLoss, "Hinge Loss", Hinge, M1000},
    {fid::kClassLogisticRMSE, "Logistic RMSE", LogisticRmse, M1000},
    {fid::kLogRegLogisticRMSE, "Logistic RMSE", LogisticRmse, M1000},
    {fid::kClassDualMargin, "Dual Margin", Margin<MarginKind::Dual>, M1000},
    {fid::kClassMarginWithPenalty, "Margin with Penalty", Margin<MarginKind::Penalty>, M1000},
    {fid::kClassTripleMargin, "Triple Margin", Margin<MarginKind::Triple>, M1000},
    {fid::kClassBoundedTripleMargin, "Bounded Triple Margin", MRVN_BOUNDED(Margin<MarginKind::Triple>), M1000},
    {fid::kClassEnhancedTripleMargin, "Enhanced Triple Margin", MRVN_ENHANCED(Margin<MarginKind::Triple>), M1000},
    {fid::kClassBoundedEnhancedTripleMargin, "Bounded Enhanced Triple Margin",
     [](const Ctx& c, Out p) { return InBounds(c, p) ? Margin<MarginKind::Triple>(c, p) * RSquare(c, p) : 0.0; },
     M1000},
    {fid::kClassEntropy, "Entropy", Entropy, M1000},
    {fid::kLogicEntropy, "Entropy", Entropy, M1000},
    {fid::kClassEntropyWithMSE, "Entropy with MSE", MRVN_WITH_MSE(Entropy), M1000},
    {fid::kLogicEntropyWithMSE, "Entropy with MSE", MRVN_WITH_MSE(Entropy), M1000},
    {fid::kClassPurity, "Purity", Purity, M1000},
    {fid::kLogicPurity, "Purity", Purity, M1000},
    {fid::kClassPurityWithMSE, "Purity with MSE", MRVN_WITH_MSE(Purity), M1000},
    {fid::kLogicPurityWithMSE, "Purity with MSE", MRVN_WITH_MSE(Purity), M1000},
    {fid::kLogRegRSquare, "R-square", RSq, M1000},
    {fid::kLogRegBoundedRSquare, "Bounded R-square", MRVN_BOUNDED(RSq), M1000},
    {fid::kClassPositiveCorrel, "Positive Correl", PositiveCorrel, M1000},
    {fid::kLogicPositiveCorrel, "Positive Correl", PositiveCorrel, M1000},
    {fid::kClassPositiveCorrelWithMSE, "Positive Correl with MSE", MRVN_WITH_MSE(PositiveCorrel), M1000},
    {fid::kLogicPositiveCorrelWithMSE, "Positive Correl with MSE", MRVN_WITH_MSE(PositiveCorrel), M1000},
    {fid::kClassBoundedPositiveCorrel, "Bounded Positive Correl", MRVN_BOUNDED(PositiveCorrel), M1000},
    {fid::kClassVariation, "Class Variation", ClassVariation, M1000},
    {fid::kClassMSE, "MSE", CMse, M1000},
    {fid::kClassRMSE, "RMSE", CRmse, M1000},
    {fid::kClassMAE, "MAE", CMae, M1000},
    {fid::kClassRSE, "RSE", CRse, M1000},
    {fid::kClassRRSE, "RRSE", CRrse, M1000},
    {fid::kClassRAE, "RAE", CRae, M1000},
    {fid::kClassRSE2, "RSE 2", CRse2, M1000},
    {fid::kClassRRSE2, "RRSE 2", CRrse2, M1000},
    {fid::kClassRAE2, "RAE 2", CRae2, M1000},
    {fid::kClassEnhancedMSE, "Enhanced MSE", MRVN_ENHANCED(CMse), M1000},
    {fid::kClassEnhancedMAE, "Enhanced MAE", MRVN_ENHANCED(CMae), M1000},
    {fid::kClassEnhancedRSE, "Enhanced RSE", MRVN_ENHANCED(CRse), M1000},
    {fid::kClassEnhancedRAE, "Enhanced RAE", MRVN_ENHANCED(CRae), M1000},
    {fid::kClassEnhancedRSE2, "Enhanced RSE 2", MRVN_ENHANCED(CRse2), M1000},
    {fid::kClassEnhancedRAE2, "Enhanced RAE 2", MRVN_ENHANCED(CRae2), M1000},
    {fid::kLogicEnhancedMSE, "Enhanced MSE", MRVN_ENHANCED(CMse), M1000},
    {fid::kLogicEnhancedMAE, "Enhanced MAE", MRVN_ENHANCED(CMae), M1000},
    {fid::kLogicEnhancedRSE, "Enhanced RSE", MRVN_ENHANCED(CRse), M1000},
    {fid::kLogicEnhancedRAE, "Enhanced RAE", MRVN_ENHANCED(CRae), M1000},
    {fid::kLogicEnhancedRSE2, "Enhanced RSE 2", MRVN_ENHANCED(CRse2), M1000},
    {fid::kLogicEnhancedRAE2, "Enhanced RAE 2", MRVN_ENHANCED(CRae2), M1000},
    {fid::kClassHitsWithPunishment, "Hits with Punishment", HitsScore, MaxHits},
    {fid::kLogicHitsWithPunishment, "Hits with Punishment", HitsScore, MaxHits},
    {fid::kClassCostGainMatrix, "Cost/Gain Matrix", CostGain, MaxCostGain},
    {fid::kLogicCostGainMatrix, "Cost/Gain Matrix", CostGain, MaxCostGain},
    {fid::kClassSensitivitySpecificity, "Sensitivity/Specificity", SensSpec, M1000},
    {fid::kLogicSensitivitySpecificity, "Sensitivity/Specificity", SensSpec, M1000},
    {fid::kClassPpvNpv, "PPV/NPV", PpvNpv, M1000},
    {fid::kLogicPpvNpv, "PPV/NPV", PpvNpv, M1000},
    {fid::kClassSSPN, "SSPN", Sspn, M1000},
    {fid::kLogicSSPN, "SSPN", Sspn, M1000},
    {fid::kClassFMeasure, "F Measure", FBeta, M1000},
    {fid::kLogicFMeasure, "F Measure", FBeta, M1000},
    {fid::kClassJaccardSimilarity, "Jaccard Similarity", Jaccard, M1000},
    {fid::kLogicJaccardSimilarity, "Jaccard Similarity", Jaccard, M1000},
    {fid::kClassMatthewsCorrel, "Matthews Correl", Matthews, M1000},
    {fid::kLogicMatthewsCorrel, "Matthews Correl", Matthews, M1000},
    {fid::kClassMatthewsCorrelWithMSE, "Matthews Correl with MSE", MRVN_WITH_MSE(Matthews), M1000},
    {fid::kLogicMatthewsCorrelWithMSE, "Matthews Correl with MSE", MRVN_WITH_MSE(Matthews), M1000},
    {fid::kClassFalseBalance, "False Balance", FalseBalance, M1000},
    {fid::kClassEnhancedFalseBalance, "Enhanced False Balance", MRVN_ENHANCED(FalseBalance), M1000},
    {fid::kClassRelativeFalseBalance, "Relative False Balance", RelativeFalseBalance, M1000},
    {fid::kClassEnhancedRelativeFalseBalance, "Enhanced Relative False Balance", MRVN_ENHANCED(RelativeFalseBalance),
     M1000},
    {fid::kClassUnsupervisedFeatures, "Unsupervised Free-form Features", Unsupervised, M1000},
};

#undef MRVN_WITH_MSE
#undef MRVN_BOUNDED
#undef MRVN_ENHANCED

} // namespace

// A view of the static table, not a copy; it stays valid for as long as the program runs.
std::span<const FitnessFunction> ClassificationFitnessFunctions() { return kClassification; }

} // namespace engine
