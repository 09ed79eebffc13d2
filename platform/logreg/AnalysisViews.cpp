/*
 * Judges a fitted logistic line against known targets: each function turns the same input of
 * outputs, targets, slope, intercept and threshold into one table, curve or set of figures. Ranked
 * records feed the quantile table, which in turn feeds the regression and the gains rows; the
 * confusion counts share one counting pass, and the statistics list gathers results from several
 * views. No state is kept between calls, so the views can be asked for in any order and repeat
 * work they have in common. Long passes run in blocks with the input's question asked before each,
 * and a no leaves as a thrown Stopped instead of a partial result.
 */
#include "platform/logreg/AnalysisViews.h"

#include "platform/core/runfile/ModelProbability.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace logreg {

namespace {

// Probabilities of exactly 0 or 1 would make a likelihood of -inf.
constexpr double kProbabilityFloor = 1e-15;
// Rates are fractions of record counts: closer than this they are equal.
constexpr double kRateTolerance = 1e-12;

// Takes the shorter of the two lists, so an index below this count is valid in both; surplus
// entries of the longer one are ignored.
std::size_t RecordCount(const AnalysisInput& input) { return std::min(input.Targets.size(), input.Outputs.size()); }

// A share of nothing is reported as 0, which keeps NaN and infinity from a zero denominator out of
// the tables.
double Ratio(double numerator, double denominator) { return denominator != 0 ? numerator / denominator : 0.0; }

long QuantileCount(const AnalysisInput& input, std::size_t records)
{
    // With at most as many quantiles as records, no quantile comes out empty: 10 asked for over 4
    // records gives 4. The inner max keeps the upper bound at 1 when there are no records, since
    // clamp needs its bounds in order.
    return std::clamp<long>(input.Quantiles, 1, std::max<long>(1, long(records)));
}

// The input's question: a no ends the view.
void Ask(const AnalysisInput& input)
{
    // Throwing carries the no straight out through the lambdas and nested helpers, so callers of
    // the views must be ready to catch Stopped.
    if (!work::GoOn(input.GoOn))
        throw Stopped{};
}

// Calls each(i) for the records 0..n-1 in order, asking the input's question
// before every kRecordsPerQuestion of them.
template <typename Each>
void ForRecords(const AnalysisInput& input, std::size_t n, Each each)
{
    for (std::size_t from = 0; from < n; from += kRecordsPerQuestion) {
        Ask(input);
        const std::size_t to = std::min(n, from + kRecordsPerQuestion);
        for (std::size_t i = from; i < to; ++i)
            each(i);
    }
}

// Puts `items` in the order std::stable_sort gives them by `less`: runs of
// kRecordsPerQuestion sorted each on its own, then merged two by two (a
// merge keeps the earlier run's item first on a tie), the input's question
// asked before each run and each merge.
template <typename T, typename Less>
void StableSortAsking(std::vector<T>& items, Less less, const AnalysisInput& input)
{
    const std::size_t n = items.size();
    const auto at = [](std::vector<T>& v, std::size_t i) { return v.begin() + std::ptrdiff_t(i); };
    for (std::size_t from = 0; from < n; from += kRecordsPerQuestion) {
        Ask(input);
        std::stable_sort(at(items, from), at(items, std::min(n, from + kRecordsPerQuestion)), less);
    }
    // A single run is already in order, so the second buffer is not allocated.
    if (n <= kRecordsPerQuestion)
        return;
    std::vector<T> merged(n);
    // Each pass doubles the length of the sorted runs: five runs become three, then two, then one.
    for (std::size_t width = kRecordsPerQuestion; width < n; width *= 2) {
        for (std::size_t low = 0; low < n; low += 2 * width) {
            Ask(input);
            // Both bounds stop at the end of the items. A last run without a partner gets an empty
            // second range and is merely copied, which it must be, because the swap makes the
            // merged buffer the current one.
            const std::size_t middle = std::min(n, low + width), high = std::min(n, low + 2 * width);
            std::merge(at(items, low), at(items, middle), at(items, middle), at(items, high), at(merged, low), less);
        }
        items.swap(merged);
    }
}

long PositivesOf(const AnalysisInput& input)
{
    long positives = 0;
    for (std::size_t i = 0; i < RecordCount(input); ++i)
        positives += input.Targets[i] == input.TargetMax ? 1 : 0;
    return positives;
}

template <typename CallsPositive>
ConfusionView Count(const AnalysisInput& input, CallsPositive callsPositive)
{
    ConfusionView c;
    ForRecords(input, RecordCount(input), [&](std::size_t i) {
        const bool actual = input.Targets[i] == input.TargetMax;
        const bool predicted = callsPositive(i);
        if (actual)
            (predicted ? c.TP : c.FN) += 1;
        else
            (predicted ? c.FP : c.TN) += 1;
    });
    return c;
}

// The clamp caps what one badly wrong record can cost: the lowest result is log(1e-15), about
// -34.5.
double LogOf(double p) { return std::log(std::clamp(p, kProbabilityFloor, 1.0 - kProbabilityFloor)); }

// The classes of the model's line at its threshold: a rising line calls the
// outputs at the threshold and above positive, a falling one those at it and
// below, a flat one every record alike.
runfile::ClassRule LineRule(const AnalysisInput& input)
{
    return runfile::LogisticRule(input.Slope, input.Intercept, input.Threshold);
}

// The key that ranks the records as the line's probability does, without
// the ties a probability rounded to 0 or 1 would make: the output, turned
// round for a falling line, the same for all on a flat one.
double RankKey(const runfile::ClassRule& rule, double output)
{
    // With slope 1 and intercept 0, outputs 40 and 50 both give a probability of exactly 1 in
    // double precision, yet their keys still differ.
    switch (rule.Direction) {
    case runfile::ClassRule::Way::Falling: return -output;
    case runfile::ClassRule::Way::Flat: return 0.0;
    case runfile::ClassRule::Way::Rising: break;
    }
    return output;
}

} // namespace

double Probability(double output, double slope, double intercept)
{
    // Slope 2 and intercept -1 turn an output of 0.5 into exp(0) and so a probability of 0.5.
    // Extreme outputs need no special case: an exponential that overflows to infinity gives 0, one
    // that vanishes gives 1.
    return 1.0 / (1.0 + std::exp(-(slope * output + intercept)));
}

std::vector<ScoredRecord> RankRecords(const AnalysisInput& input)
{
    std::vector<ScoredRecord> records(RecordCount(input));
    ForRecords(input, records.size(), [&](std::size_t i) {
        records[i] = {input.Outputs[i], Probability(input.Outputs[i], input.Slope, input.Intercept),
                      input.Targets[i] == input.TargetMax};
    });
    // Most probable first. Records of equal probability keep their input order, so which of them
    // falls on which side of a quantile boundary is repeatable.
    StableSortAsking(
        records, [](const ScoredRecord& a, const ScoredRecord& b) { return a.Probability > b.Probability; }, input);
    return records;
}

std::vector<QuantileRow> QuantileTable(const AnalysisInput& input)
{
    const auto records = RankRecords(input);
    const std::size_t n = records.size();
    if (n == 0)
        return {};
    const long quantiles = QuantileCount(input, n);
    std::vector<QuantileRow> rows;
    rows.reserve(std::size_t(quantiles));
    for (long q = 1; q <= quantiles; ++q) {
        // Integer bounds spread the remainder over the quantiles: 10 records in 4 quantiles are
        // cut at 0, 2, 5, 7 and 10, giving sizes 2, 3, 2 and 3. One quantile's end is the next
        // one's start, so no record is lost or counted twice.
        const std::size_t from = std::size_t(q - 1) * n / std::size_t(quantiles);
        const std::size_t to = std::size_t(q) * n / std::size_t(quantiles);
        QuantileRow row;
        row.Quantile = q;
        row.Records = long(to - from);
        double sum = 0;
        // The records run from high to low probability, so the ends of the slice are its extremes.
        // Reading to - 1 and dividing by the row's record count both rely on the slice holding at
        // least one record.
        row.MinProbability = records[to - 1].Probability;
        row.MaxProbability = records[from].Probability;
        for (std::size_t i = from; i < to; ++i) {
            sum += records[i].Probability;
            row.Positives += records[i].Positive ? 1 : 0;
        }
        row.MeanProbability = sum / double(row.Records);
        row.ObservedRate = double(row.Positives) / double(row.Records);
        rows.push_back(row);
    }
    return rows;
}

QuantileRegression RegressQuantiles(const AnalysisInput& input)
{
    // Fits an ordinary least-squares line of observed rate on mean probability, one point per
    // quantile and each with equal weight. The early returns leave before Ok is set, so callers
    // should check it before using the line.
    QuantileRegression view;
    view.Rows = QuantileTable(input);
    const double k = double(view.Rows.size());
    if (view.Rows.size() < 2)
        return view;
    double mx = 0, my = 0;
    for (const QuantileRow& r : view.Rows) {
        mx += r.MeanProbability;
        my += r.ObservedRate;
    }
    mx /= k;
    my /= k;
    double sxx = 0, sxy = 0, syy = 0;
    for (const QuantileRow& r : view.Rows) {
        sxx += (r.MeanProbability - mx) * (r.MeanProbability - mx);
        sxy += (r.MeanProbability - mx) * (r.ObservedRate - my);
        syy += (r.ObservedRate - my) * (r.ObservedRate - my);
    }
    // No spread in the mean probabilities, as with a model slope of 0, leaves the fitted slope
    // undefined.
    if (sxx <= 0)
        return view;
    view.Slope = sxy / sxx;
    view.Intercept = my - view.Slope * mx;
    // A flat observed rate is fitted exactly by the flat line.
    view.RSquare = syy > 0 ? sxy * sxy / (sxx * syy) : 1.0;
    view.Ok = true;
    return view;
}

LogisticFitView FitView(const AnalysisInput& input, long points)
{
    LogisticFitView view;
    const std::size_t n = RecordCount(input);
    // Solves slope * x + intercept = 0, where the probability is one half: slope 2 and intercept
    // -1 give 0.5. It is set before the empty check, so it is there even without records.
    view.OutputAtHalf = input.Slope != 0 ? -input.Intercept / input.Slope : 0.0;
    if (n == 0)
        return view;
    const auto [lo, hi] = std::minmax_element(input.Outputs.begin(), input.Outputs.begin() + std::ptrdiff_t(n));
    // Two points at least, since the step below divides by points - 1. Outputs from 0 to 10 with 5
    // points are drawn at 0, 2.5, 5, 7.5 and 10.
    points = std::max<long>(points, 2);
    view.Curve.reserve(std::size_t(points));
    for (long k = 0; k < points; ++k) {
        const double x = *lo + (*hi - *lo) * double(k) / double(points - 1);
        view.Curve.push_back({x, Probability(x, input.Slope, input.Intercept)});
    }
    const long positives = PositivesOf(input);
    // The null model gives every record this same probability. The pseudo R-square measures the
    // gain over it: log-likelihoods of -8 against -10 give 1 - 0.8 = 0.2.
    const double rate = double(positives) / double(n);
    ForRecords(input, n, [&](std::size_t i) {
        const double p = Probability(input.Outputs[i], input.Slope, input.Intercept);
        const bool positive = input.Targets[i] == input.TargetMax;
        view.LogLikelihood += positive ? LogOf(p) : LogOf(1.0 - p);
        view.NullLogLikelihood += positive ? LogOf(rate) : LogOf(1.0 - rate);
    });
    // One class only: the null model is exact and there is nothing to explain.
    if (positives > 0 && positives < long(n) && view.NullLogLikelihood != 0)
        view.PseudoRSquare = 1.0 - view.LogLikelihood / view.NullLogLikelihood;
    return view;
}

RocView Roc(const AnalysisInput& input)
{
    RocView view;
    const std::size_t n = RecordCount(input);
    const long positives = PositivesOf(input);
    const long negatives = long(n) - positives;
    // Both rates divide by a class count, so a curve needs at least one record of each class.
    if (positives == 0 || negatives == 0)
        return view;
    // Each record's rank key and class, the most probable positive first;
    // the records of one key make one point together, in whatever order.
    const runfile::ClassRule rule = LineRule(input);
    std::vector<std::pair<double, bool>> ranked(n);
    ForRecords(input, n, [&](std::size_t i) {
        ranked[i] = {RankKey(rule, input.Outputs[i]), input.Targets[i] == input.TargetMax};
    });
    StableSortAsking(
        ranked, [](const std::pair<double, bool>& a, const std::pair<double, bool>& b) { return a.first > b.first; },
        input);
    // The corner where nothing is called positive; it gives the first trapezoid its left side and
    // makes back() valid in the loop.
    view.Points.push_back({std::numeric_limits<double>::infinity(), 0, 0});
    long tp = 0, fp = 0;
    for (std::size_t i = 0; i < n;) {
        const double key = ranked[i].first;
        // At least the record the point starts with: an output that is not a
        // number equals none, itself included.
        do
            (ranked[i].second ? tp : fp) += 1;
        while (++i < n && ranked[i].first == key);
        // Undoes the sign change of the rank key, so the point carries a threshold on the scale of
        // the outputs.
        const double threshold = rule.Direction == runfile::ClassRule::Way::Falling ? -key : key;
        const RocPoint point{threshold, double(fp) / double(negatives), double(tp) / double(positives)};
        // This reference points into the vector, so the new point may be appended only after its
        // last use.
        const RocPoint& before = view.Points.back();
        // Adds the trapezoid under the step from the previous point. On a flat line all records
        // share one key, giving a single step from (0, 0) to (1, 1) and an area of 0.5, that of a
        // model that cannot rank.
        view.Area += (point.FalsePositiveRate - before.FalsePositiveRate)
                     * (point.TruePositiveRate + before.TruePositiveRate) / 2.0;
        // Equal heights reached through different fractions stay with the first.
        if (point.TruePositiveRate - point.FalsePositiveRate > view.Ks + kRateTolerance) {
            view.Ks = point.TruePositiveRate - point.FalsePositiveRate;
            view.KsThreshold = threshold;
        }
        view.Points.push_back(point);
    }
    view.Ok = true;
    return view;
}

double ConfusionView::Sensitivity() const { return Ratio(double(TP), double(TP + FN)); }
double ConfusionView::Specificity() const { return Ratio(double(TN), double(TN + FP)); }
double ConfusionView::PositivePredictiveValue() const { return Ratio(double(TP), double(TP + FP)); }
double ConfusionView::NegativePredictiveValue() const { return Ratio(double(TN), double(TN + FN)); }
double ConfusionView::Accuracy() const { return Ratio(double(TP + TN), double(Total())); }
double ConfusionView::Matthews() const
{
    // The counts become doubles before they are multiplied, as a product of four large integers
    // could overflow. TP 40, FN 10, FP 20 and TN 30 give 1000 / sqrt(6000000), about 0.41. If any
    // of the four sums is 0, the result is 0.
    const double d = std::sqrt(double(TP + FP) * double(TP + FN) * double(TN + FP) * double(TN + FN));
    return Ratio(double(TP) * double(TN) - double(FP) * double(FN), d);
}

ConfusionView ConfusionAtThreshold(const AnalysisInput& input)
{
    const runfile::ClassRule rule = LineRule(input);
    // Classes come from the raw output and the line's direction, with no probability computed.
    return Count(input, [&](std::size_t i) { return rule.Positive(input.Outputs[i]); });
}

ConfusionView ConfusionAtProbability(const AnalysisInput& input, double cutoff)
{
    return Count(input,
                 [&](std::size_t i) { return Probability(input.Outputs[i], input.Slope, input.Intercept) >= cutoff; });
}

std::vector<CutoffRow> CutoffPoints(const AnalysisInput& input)
{
    // At least two steps, so there is always the cutoff 0.5; 10 quantiles give 0.1 to 0.9. The
    // ends 0 and 1 are left out, and each cutoff costs a full pass over the records.
    const long steps = std::max<long>(2, input.Quantiles);
    std::vector<CutoffRow> rows;
    for (long k = 1; k < steps; ++k) {
        const double cutoff = double(k) / double(steps);
        rows.push_back({cutoff, ConfusionAtProbability(input, cutoff)});
    }
    return rows;
}

std::vector<GainsRow> GainsAndLift(const AnalysisInput& input)
{
    const auto quantiles = QuantileTable(input);
    const std::size_t n = RecordCount(input);
    const long positives = PositivesOf(input);
    const double rate = n ? double(positives) / double(n) : 0.0;
    std::vector<GainsRow> rows;
    long records = 0, found = 0;
    // The rows arrive most probable first, so the running totals tell what is found by taking
    // records from the top. With 20 positives in 100 records, a first quantile of 10 holding 6 has
    // gain 0.3 and lift 0.6 / 0.2 = 3; a second holding 4 has lift 2, gain 0.5 and cumulative lift
    // 2.5.
    for (const QuantileRow& q : quantiles) {
        records += q.Records;
        found += q.Positives;
        GainsRow row;
        row.Quantile = q.Quantile;
        row.RecordsShare = double(records) / double(n);
        row.CumulativePositives = found;
        row.Gain = Ratio(double(found), double(positives));
        row.Lift = Ratio(q.ObservedRate, rate);
        row.CumulativeLift = Ratio(double(found) / double(records), rate);
        rows.push_back(row);
    }
    return rows;
}

std::vector<Statistic> Statistics(const AnalysisInput& input)
{
    const std::size_t n = RecordCount(input);
    const long positives = PositivesOf(input);
    const ConfusionView own = ConfusionAtThreshold(input);
    const RocView roc = Roc(input);
    // The curve is not used here, so the smallest number of points will do.
    const LogisticFitView fit = FitView(input, 2);
    double brier = 0;
    ForRecords(input, n, [&](std::size_t i) {
        const double p = Probability(input.Outputs[i], input.Slope, input.Intercept);
        const double y = input.Targets[i] == input.TargetMax ? 1.0 : 0.0;
        // Squared distance from the outcome, averaged in the list below: a probability of 0.8 adds
        // 0.04 for a positive and 0.64 for a negative.
        brier += (p - y) * (p - y);
    });
    // The Gini coefficient rescales the area so that 0.5 becomes 0 and 1 stays 1. Without both
    // classes there is no curve, and it is given as 0 instead of being derived from the area.
    return {
        {"Records", double(n)},
        {"Positives", double(positives)},
        {"Negatives", double(long(n) - positives)},
        {"Rate of Positives", Ratio(double(positives), double(n))},
        {"Slope", input.Slope},
        {"Intercept", input.Intercept},
        {"Rounding Threshold", input.Threshold},
        {"Output at Probability 0.5", fit.OutputAtHalf},
        {"Accuracy", own.Accuracy()},
        {"Sensitivity", own.Sensitivity()},
        {"Specificity", own.Specificity()},
        {"PPV", own.PositivePredictiveValue()},
        {"NPV", own.NegativePredictiveValue()},
        {"Matthews Correlation", own.Matthews()},
        {"Area under the ROC Curve", roc.Area},
        {"Gini Coefficient", roc.Ok ? 2.0 * roc.Area - 1.0 : 0.0},
        {"Kolmogorov-Smirnov", roc.Ks},
        {"Log-Likelihood", fit.LogLikelihood},
        {"Null Log-Likelihood", fit.NullLogLikelihood},
        {"Pseudo R-square", fit.PseudoRSquare},
        {"Brier Score", Ratio(brier, double(n))},
    };
}

} // namespace logreg
