/*
 * Tunes the numeric constants of a decoded program by damped least squares (Levenberg-Marquardt),
 * lowering its squared error on the data. TuningErrorFor says whether and how a fitness function
 * can be served this way; Tune then finds the constants the program reads, and repeats a cycle of
 * differences, a damped solve and trial runs. Trial runs whatever m_prog holds at that moment and
 * leaves the fitted line in m_a and m_b, so SetParameters must come before it. The individual is
 * changed only at the end, and only if the error fell.
 */
#include "platform/engine/ConstantTuning.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/ClassificationFitness.h"

namespace engine {

namespace fid = runfile::fitness;

namespace {

// The error of a model that cannot be scored; as a trial it never counts as an improvement.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Fitness functions that count records (hits, trends) or hand the outputs to
// a script: a squared error says little about them.
bool CountsOrScripts(long id)
{
    switch (id) {
    case fid::kRelativeErrorWithSR:
    case fid::kRelativeErrorHits:
    case fid::kAbsoluteErrorWithSR:
    case fid::kAbsoluteErrorHits:
    case fid::kCustom:
    case fid::kTrendsWithPunishment:
    case fid::kBoundedTrends:
    case fid::kTrendsR2WithPunishment:
    case fid::kBoundedTrendsR2:
    case fid::kRelativeHitsWithRMSE:
    case fid::kRelativeHitsWithRRSE:
    case fid::kRelativeHitsWithRRSE2:
    case fid::kAbsoluteHitsWithRMSE:
    case fid::kAbsoluteHitsWithRRSE:
    case fid::kAbsoluteHitsWithRRSE2:
    case fid::kUnsupervisedFeatures: return true;
    default: return false;
    }
}

// Solves (A + lambda diag(A)) x = g for the symmetric n x n matrix A by
// Cholesky; false when the damped matrix is not positive definite.
bool SolveDamped(const std::vector<double>& a, const std::vector<double>& g, double lambda, std::size_t n,
                 std::vector<double>& factor, std::vector<double>& x)
{
    // Works on a copy of the lower triangle, so the caller can try the same matrix again with
    // another lambda.
    factor.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j)
            factor[i * n + j] = a[i * n + j];
    // The tiny second term keeps the pivot above 0 even for an all-zero row, such as that of a
    // constant without effect. Its gradient is 0 too, so its step comes out as 0.
    for (std::size_t i = 0; i < n; ++i)
        factor[i * n + i] += lambda * a[i * n + i] + 1e-12 * (1.0 + a[i * n + i]);
    for (std::size_t j = 0; j < n; ++j) {
        double d = factor[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            d -= factor[j * n + k] * factor[j * n + k];
        // Written as a negation so that NaN is refused as well.
        if (!(d > 0) || !std::isfinite(d))
            return false;
        d = std::sqrt(d);
        factor[j * n + j] = d;
        for (std::size_t i = j + 1; i < n; ++i) {
            double s = factor[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                s -= factor[i * n + k] * factor[j * n + k];
            factor[i * n + j] = s / d;
        }
    }
    // Forward substitution with the lower factor; x holds the intermediate result.
    x.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double s = g[i];
        for (std::size_t k = 0; k < i; ++k)
            s -= factor[i * n + k] * x[k];
        x[i] = s / factor[i * n + i];
    }
    // Back substitution with the transposed factor, hence the swapped indices. Going from the last
    // row up lets x be overwritten in place, since the entries after i are already final.
    for (std::size_t i = n; i-- > 0;) {
        double s = x[i];
        for (std::size_t k = i + 1; k < n; ++k)
            s -= factor[k * n + i] * x[k];
        x[i] = s / factor[i * n + i];
    }
    return std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

bool TuningErrorFor(long fitnessId, int problemCategory, TuningError& error)
{
    // `error` is not set when the answer is false.
    if (IsClassCategory(problemCategory) || CountsOrScripts(fitnessId))
        return false;
    switch (fitnessId) {
    // For these two the error is what remains after the best straight line through the outputs, so
    // a model's own shift and scale do not count against it.
    case fid::kRSquare:
    case fid::kPositiveCorrel: error = TuningError::AfterLinearScaling; return true;
    default: error = TuningError::Plain; return true;
    }
}

double ConstantTuner::Error(const Program& program, const Dataset& data, TuningError error, Evaluator& eval)
{
    // Trial runs m_prog, so the program is copied there; this also replaces m_out and the fitted
    // line.
    m_prog = program;
    return Trial(data, error, eval, m_out);
}

double ConstantTuner::Trial(const Dataset& data, TuningError error, Evaluator& eval, std::vector<double>& out)
{
    const std::size_t n = data.Rows;
    out.resize(n);
    // Work is counted as steps times records, in full even when the evaluation ends early on an
    // error.
    m_nodes += static_cast<std::uint64_t>(m_prog.Ops.size()) * n;
    if (eval.EvaluateUntilError(m_prog, data, out) > 0 || n == 0)
        return kInfinity;
    const double* y = data.Target.data();
    double sse = 0;
    if (error == TuningError::Plain) {
        // The identity line, so that the formulas with a and b in Tune hold for both kinds of
        // error.
        m_a = 0;
        m_b = 1;
        for (std::size_t r = 0; r < n; ++r)
            sse += (y[r] - out[r]) * (y[r] - out[r]);
        return std::isfinite(sse) ? sse : kInfinity;
    }
    double mf = 0, my = 0;
    for (std::size_t r = 0; r < n; ++r) {
        mf += out[r];
        my += y[r];
    }
    mf /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sff = 0, sfy = 0;
    for (std::size_t r = 0; r < n; ++r) {
        sff += (out[r] - mf) * (out[r] - mf);
        sfy += (out[r] - mf) * (y[r] - my);
    }
    // Least-squares slope. Outputs 1, 2, 3 against targets 3, 5, 7 give sff 2 and sfy 4, so the
    // scale is 2, the shift 5 - 2 * 2 = 1 and the error 0. Flat outputs get slope 0, which leaves
    // the mean target as the prediction.
    m_b = sff > 0 ? sfy / sff : 0.0;
    m_a = my - m_b * mf;
    for (std::size_t r = 0; r < n; ++r) {
        const double e = y[r] - (m_a + m_b * out[r]);
        sse += e * e;
    }
    return std::isfinite(sse) ? sse : kInfinity;
}

void ConstantTuner::SetParameters(const std::vector<double>& params)
{
    // Writes to m_prog alone. Each parameter goes to all the steps listed for it in m_at, so m_at
    // must already be built for this program.
    for (std::size_t j = 0; j < params.size(); ++j)
        for (const std::size_t at : m_at[j])
            m_prog.Ops[at].Value = params[j];
}

bool ConstantTuner::Tune(const GenomeShape& shape, const SymbolSet& symbols, int linkingFunction, const Dataset& data,
                         TuningError error, int iterations, Individual& ind, Evaluator& eval)
{
    if (!shape.HasConstants() || ind.Constants.empty() || data.Rows == 0)
        return false;
    Decode(shape, symbols, ind.Codes, ind.Constants, linkingFunction, m_prog);
    if (m_prog.ConstantUses == 0)
        return false;
    // The parameters: each constant of the chromosome the program reads, with
    // the steps that read it. A gene's steps follow those of the genes
    // before it, the linking step after each gene but the first.
    m_slots.clear();
    m_at.clear();
    std::size_t step = 0;
    for (int g = 0; g < static_cast<int>(m_prog.GeneSizes.size()); ++g) {
        // With gene sizes 3, 5 and 4, the genes start at steps 0, 3 and 9, because step 8 links
        // the second gene.
        const std::size_t end = step + static_cast<std::size_t>(m_prog.GeneSizes[g]);
        for (; step < end; ++step) {
            const Op& op = m_prog.Ops[step];
            if (op.Type != OpType::Constant)
                continue;
            // Index into the chromosome's constants: with 10 per gene, constant 3 of gene 2 is
            // slot 23. Steps that read the same slot share one parameter and move together.
            const int slot = g * shape.ConstantsPerGene + op.Arg;
            const auto it = std::find(m_slots.begin(), m_slots.end(), slot);
            if (it == m_slots.end()) {
                m_slots.push_back(slot);
                m_at.push_back({step});
            } else {
                m_at[static_cast<std::size_t>(it - m_slots.begin())].push_back(step);
            }
        }
        if (g > 0)
            ++step; // the linking step
    }
    const std::size_t k = m_slots.size();
    const bool scaled = error == TuningError::AfterLinearScaling;
    const std::size_t p = k + (scaled ? 2 : 0); // the shift and the scale join the steps' directions
    const std::size_t n = data.Rows;
    m_params.resize(k);
    for (std::size_t j = 0; j < k; ++j)
        m_params[j] = ind.Constants[static_cast<std::size_t>(m_slots[j])];

    // Besides the starting error, this run supplies the outputs and the line that the first
    // Jacobian is built on.
    double sse = Trial(data, error, eval, m_out);
    m_before = m_after = sse;
    if (!std::isfinite(sse))
        return false;
    const double* y = data.Target.data();
    double lambda = 1e-3;
    bool improved = false;
    for (int it = 0; it < iterations && sse > 0; ++it) {
        // The Jacobian of the (scaled) outputs by forward differences.
        const double a = m_a, b = m_b;
        // One column of n records per parameter. A column left at zero gives its constant a zero
        // step.
        m_jacobian.assign(n * p, 0.0);
        for (std::size_t j = 0; j < k; ++j) {
            // The shift grows with the constant so that it is not lost in rounding: 5e-5 for 500,
            // 1e-7 for anything up to 1 in size.
            const double h = 1e-7 * std::max(1.0, std::fabs(m_params[j]));
            m_trialParams = m_params;
            m_trialParams[j] += h;
            SetParameters(m_trialParams);
            m_shifted.resize(n);
            m_nodes += static_cast<std::uint64_t>(m_prog.Ops.size()) * n;
            if (eval.EvaluateUntilError(m_prog, data, m_shifted) > 0)
                continue; // an undefined neighbour: this constant stays where it is
            double* col = m_jacobian.data() + j * n;
            // The prediction is a + b * output, so a constant's effect on it is b times its effect
            // on the output.
            const double scale = b / h;
            for (std::size_t r = 0; r < n; ++r)
                col[r] = (m_shifted[r] - m_out[r]) * scale;
        }
        SetParameters(m_params);
        if (scaled) {
            // Derivatives of the prediction by the shift (1) and by the scale (the output itself).
            // They let the constants' steps allow for the line being refitted.
            double* one = m_jacobian.data() + k * n;
            double* f = m_jacobian.data() + (k + 1) * n;
            for (std::size_t r = 0; r < n; ++r) {
                one[r] = 1.0;
                f[r] = m_out[r];
            }
        }
        // Normal equations J'J d = J'r.
        m_normal.assign(p * p, 0.0);
        m_gradient.assign(p, 0.0);
        for (std::size_t i = 0; i < p; ++i) {
            const double* ci = m_jacobian.data() + i * n;
            double g = 0;
            for (std::size_t r = 0; r < n; ++r)
                g += ci[r] * (y[r] - (a + b * m_out[r]));
            // Uses the residuals of the accepted parameters, through the a and b saved before any
            // trial.
            m_gradient[i] = g;
            for (std::size_t j = 0; j <= i; ++j) {
                const double* cj = m_jacobian.data() + j * n;
                double s = 0;
                for (std::size_t r = 0; r < n; ++r)
                    s += ci[r] * cj[r];
                m_normal[i * p + j] = m_normal[j * p + i] = s;
            }
        }
        bool stepped = false;
        // Up to six tries, each with ten times the damping, which shortens the step and turns it
        // towards the gradient. A failed solve uses up a try as well.
        for (int attempt = 0; attempt < 6 && !stepped; ++attempt, lambda *= 10) {
            if (!SolveDamped(m_normal, m_gradient, lambda, p, m_factor, m_step))
                continue;
            m_trialParams = m_params;
            // Only the first k entries are applied; the shift and scale entries are dropped.
            for (std::size_t j = 0; j < k; ++j)
                m_trialParams[j] += m_step[j];
            SetParameters(m_trialParams);
            // With scaling the trial refits the shift and scale; the last
            // trial is the accepted one whenever the loop goes on.
            const double trial = Trial(data, error, eval, m_trialOut);
            // Strictly lower, so the error never rises and an infinite one is refused.
            if (trial < sse) {
                stepped = true;
                const bool converged = sse - trial <= 1e-12 * sse;
                sse = trial;
                m_params.swap(m_trialParams);
                // Keeps the outputs in line with the accepted parameters, so the next round needs
                // no new run for them.
                m_out.swap(m_trialOut);
                // The loop still multiplies by 10, so success lowers the damping tenfold: 1e-3
                // becomes 1e-5 here and 1e-4 after the loop.
                lambda = std::max(1e-9, lambda / 100); // undone by the loop's step
                improved = true;
                // Ends the outer loop once the relative gain is 1e-12 or less.
                if (converged)
                    it = iterations;
            }
        }
        // With the same parameters the next round would rebuild the same equations, so tuning ends
        // here.
        if (!stepped)
            break;
    }
    m_after = sse;
    if (!improved)
        return false;
    // Constants the program does not read keep their values.
    for (std::size_t j = 0; j < k; ++j)
        ind.Constants[static_cast<std::size_t>(m_slots[j])] = m_params[j];
    // The stored evaluation belongs to the old constants.
    ind.Evaluated = false;
    return true;
}

} // namespace engine
