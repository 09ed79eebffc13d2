#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/Evaluator.h"
#include "platform/engine/Genome.h"
#include "platform/engine/Program.h"

namespace engine {

// The error a constant tuning lowers.
enum class TuningError {
    // The sum of squared differences between outputs and targets.
    Plain,
    // The same after the best shift and scale of the outputs (a + b f): for
    // fitness functions that measure the correlation, which a shift and a
    // scale leave as it is.
    AfterLinearScaling
};

// Whether the constants of models judged by a fitness function are worth
// tuning, and by which error: the error and correlation measures of function
// finding and time series, not the hits and trend counts, the classes, a
// custom function or the unsupervised features.
bool TuningErrorFor(long fitnessId, int problemCategory, TuningError& error);

// Tunes the random numerical constants a chromosome's expressed program uses
// by damped Gauss-Newton (Levenberg-Marquardt) steps on the squared error of
// its outputs, with derivatives by forward differences. Each constant of the
// chromosome is one parameter, however many places of the program name it.
// Deterministic: no random draws.
//
// Not thread-safe: holds scratch. Make one per worker.
class ConstantTuner final {
public:
    // The sum of squared errors of `program` on `data` under `error`; +inf
    // when any record is undefined.
    double Error(const Program& program, const Dataset& data, TuningError error, Evaluator& eval);

    // Runs at most `iterations` steps on the constants of `ind` that its
    // program uses (floating-point constants only: kinds with random
    // constants). Writes constants of a lower error into ind.Constants and
    // answers true; answers false and leaves ind as it is when no step
    // lowered the error or the program uses no constant. The caller scores
    // the result with the run's own fitness before keeping it.
    bool Tune(const GenomeShape& shape, const SymbolSet& symbols, int linkingFunction, const Dataset& data,
              TuningError error, int iterations, Individual& ind, Evaluator& eval);

    // The error before and after the last Tune that ran.
    double ErrorBefore() const { return m_before; }
    double ErrorAfter() const { return m_after; }
    // Node evaluations (program steps times records) made so far.
    std::uint64_t Nodes() const { return m_nodes; }

private:
    // Evaluates m_prog with the parameters m_params into out; the squared
    // error under `error`, +inf when a record is undefined. With scaling,
    // m_a and m_b get the best shift and scale.
    double Trial(const Dataset& data, TuningError error, Evaluator& eval, std::vector<double>& out);
    void SetParameters(const std::vector<double>& params);

    Program m_prog;
    std::vector<int> m_slots;                   // constant index (in the chromosome) of each parameter
    std::vector<std::vector<std::size_t>> m_at; // program steps that read each parameter
    std::vector<double> m_params, m_trialParams;
    std::vector<double> m_out, m_trialOut, m_shifted;
    std::vector<double> m_jacobian; // records x parameters, column-major
    std::vector<double> m_normal, m_gradient, m_step, m_factor;
    double m_a = 0, m_b = 1;
    double m_before = 0, m_after = 0;
    std::uint64_t m_nodes = 0;
};

} // namespace engine
