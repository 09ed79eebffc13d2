/*
 * Runs a model over the training windows of a run, then extends the series step by step by feeding
 * each prediction back into later windows. Init loads the run and copies the model into one
 * session shared by the whole process, and the prediction entry point works from that session, so
 * Init has to succeed first. PredictTimeSeries itself keeps no state and can be called directly
 * with a loaded problem. It checks the model against the problem before it evaluates anything.
 */
#include "platform/engine/TimeSeriesPrediction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/engine/Evaluator.h"
#include "platform/engine/Genome.h"
#include "platform/engine/Program.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/StoredModelOutputs.h"

namespace engine {
namespace {

// Ready is set last in Init, so while it is true the run, chromosome and constants belong
// together. Lock covers all of them.
struct Session {
    std::mutex Lock;
    bool Ready = false;
    Problem Run;
    std::vector<int> Chromosome;
    std::vector<double> Constants;
};

Session& TheSession()
{
    static Session s;
    return s;
}

bool HasStaticUdfs(const Problem& p)
{
    return std::any_of(p.Functions.begin(), p.Functions.end(),
                       [](const FunctionSetEntry& f) { return f.Kind == FunctionKind::StaticUdf; });
}

} // namespace

long PredictTimeSeries(const Problem& problem, std::span<const int> chromosome, std::span<const double> constants,
                       long count, std::span<double> values, std::span<int> flags, IUserFunctions* user,
                       const work::ContinueCallback& goOn)
{
    const Dataset& train = problem.Training;
    const EvolutionSettings& s = problem.Settings;
    // A negative count has to be refused before the cast below, where it would wrap to a huge
    // size. A count of 0 is accepted and gives the training part alone.
    if (count < 0 || train.Rows == 0 || train.Variables == 0 || HasStaticUdfs(problem))
        return -1;
    const std::size_t n = train.Rows + static_cast<std::size_t>(count);
    if (values.size() < n || flags.size() < n)
        return -1;
    const SymbolSet symbols(problem.Functions, train.Variables, s.HasConstants());
    if (!symbols.HasFunctions())
        return -1;
    // The gene count is not passed in: a one-gene shape gives the gene length, and the chromosome
    // size divided by it gives the count. The division drops a remainder, so the comparison with
    // Length() below is what refuses a chromosome ending in a partial gene.
    GenomeShape shape =
        GenomeShape::Make(1, s.Head, std::max(1, symbols.MaxArity()), s.HasConstants(), s.ConstantsPerGene);
    const int genes = static_cast<int>(chromosome.size()) / std::max(1, shape.GeneLength());
    shape = GenomeShape::Make(genes, s.Head, std::max(1, symbols.MaxArity()), s.HasConstants(), s.ConstantsPerGene);
    if (genes < 1 || static_cast<int>(chromosome.size()) != shape.Length()
        || static_cast<int>(constants.size()) < shape.ConstantCount() || !IsValidChromosome(shape, symbols, chromosome))
        return -1;
    if (!CanLink(s.LinkingFunction, genes))
        return -1;
    Program program;
    Decode(shape, symbols, chromosome, constants.first(shape.ConstantCount()), s.LinkingFunction, program);
    Evaluator evaluator;

    // The training windows as they are.
    std::vector<double> fitted(train.Rows);
    if (goOn) {
        std::size_t undefined = 0;
        if (!evaluator.EvaluateWhile(program, train, fitted, user, goOn, undefined))
            return -1;
    } else {
        evaluator.Evaluate(program, train, fitted, user);
    }
    // A record without a finite output gets value 0.0 and flag 0, so only the flag tells it from a
    // genuine zero.
    for (std::size_t r = 0; r < train.Rows; ++r) {
        flags[r] = std::isfinite(fitted[r]) ? 1 : 0;
        values[r] = flags[r] ? fitted[r] : 0.0;
    }

    // Then one step at a time. The series is read back from the windows:
    // record j holds s[j + k d] in input k and s[j + E d] as its target.
    const std::size_t e = train.Variables;
    const std::size_t d = static_cast<std::size_t>(std::max(1, s.DelayTime));
    // With 5 records, E = 3 and d = 2 this is 11: the last record, j = 4, has its target at s[10].
    const std::size_t known = train.Rows + e * d; // s[0 .. known)
    // Steps that no window covers stay NaN. One record with E = 2 and d = 3 fills s[0], s[3] and
    // s[6]; the first prediction, t = 7, needs s[1] and s[4] and is therefore flagged 0.
    std::vector<double> series(known + static_cast<std::size_t>(count), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t j = 0; j < train.Rows; ++j) {
        for (std::size_t k = 0; k < e; ++k)
            series[j + k * d] = train.At(k, j);
        series[j + e * d] = train.Target[j];
    }
    Dataset step;
    step.Rows = 1;
    step.Variables = e;
    step.Inputs.resize(e);
    step.Target.assign(1, 0.0);
    double out[1];
    for (long i = 0; i < count; ++i) {
        if (i % static_cast<long>(Evaluator::kBlock) == 0 && !work::GoOn(goOn))
            return -1;
        const std::size_t t = known + static_cast<std::size_t>(i);
        // Oldest input first, as in the training records: for E = 3, d = 2 and t = 11 the window
        // is s[5], s[7], s[9].
        for (std::size_t k = 0; k < e; ++k)
            step.Inputs[k] = series[t - (e - k) * d];
        double v = std::numeric_limits<double>::quiet_NaN();
        if (std::all_of(step.Inputs.begin(), step.Inputs.end(), [](double x) { return std::isfinite(x); })) {
            evaluator.Evaluate(program, step, std::span<double>(out, 1), user);
            v = out[0];
        }
        const std::size_t at = train.Rows + static_cast<std::size_t>(i);
        flags[at] = std::isfinite(v) ? 1 : 0;
        values[at] = flags[at] ? v : 0.0;
        // The series keeps NaN where the caller's array gets 0.0, as a zero would pass for a real
        // value in later windows. Step t + d reads s[t], so one failed step makes every d-th step
        // after it fail too.
        series[t] = flags[at] ? v : std::numeric_limits<double>::quiet_NaN();
    }
    return 0;
}

long TimeSeriesPredictionInit(const std::string& runPath, long /*count*/, const std::string& /*runFilePath*/,
                              std::span<const int> chromosome, std::span<const double> constants,
                              const work::ContinueCallback& goOn)
{
    Session& s = TheSession();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Cleared before loading, so a failed Init leaves no earlier model usable.
    s.Ready = false;
    try {
        s.Run = LoadProblem(runPath, true, goOn);
    } catch (...) {
        s.Run = Problem();
        return -1;
    }
    if (s.Run.Training.Rows == 0)
        return -1;
    s.Chromosome.assign(chromosome.begin(), chromosome.end());
    s.Constants.assign(constants.begin(), constants.end());
    s.Ready = true;
    return 0;
}

long TimeSeriesPrediction(long embeddingDimension, long count, std::span<double> values, std::span<int> flags,
                          const work::ContinueCallback& goOn)
{
    Session& s = TheSession();
    // Held for the whole prediction, so an Init on another thread waits until it ends.
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Ready)
        return -1;
    // An embedding dimension of 0 or less skips this check.
    if (embeddingDimension > 0 && static_cast<std::size_t>(embeddingDimension) != s.Run.Training.Variables)
        return -1;
    try {
        return PredictTimeSeries(s.Run, s.Chromosome, s.Constants, count, values, flags, nullptr, goOn);
    } catch (...) {
        return -1;
    }
}

} // namespace engine
