/*
 * Measures how much training R-square a stored model loses when each input variable it uses is
 * shuffled, and saves the losses, scaled to shares, in the run file. One overload does the
 * arithmetic on a model in memory; another reads the model by its id and turns the outcome into an
 * answer code. Calculate chains loading, computing and writing for the two public entry points,
 * and writes only once the computation has finished. A stop requested through the callback is kept
 * apart from a failure all the way up.
 */
#include "platform/engine/VariableImportance.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/FitnessCalculation.h"
#include "platform/engine/FitnessFunctions.h"
#include "platform/engine/Rng.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/StoredModelOutputs.h"

namespace engine {
namespace {

// The fit of outputs to targets: the engine's R-square, with two choices of
// its own. A shuffled input may leave the model undefined on some records:
// those count as output 0, so that the variable loses the fit it carried
// instead of the measure becoming undefined. Outputs that do not vary fit
// nothing: 0.
double RSquareOf(std::span<const double> t, std::span<const double> o)
{
    std::vector<double> outputs(o.begin(), o.end());
    for (double& v : outputs)
        if (!std::isfinite(v))
            v = 0.0;
    return RSquare(t, std::span<const double>(outputs).first(std::min(t.size(), outputs.size())));
}

long Calculate(std::int64_t modelId, const std::string& runPath, const work::ContinueCallback& goOn)
{
    try {
        const Problem problem = LoadProblem(runPath, true, goOn);
        std::vector<runfile::VariableImportance> importances;
        // Any failure or stop returns before the write, so the model's earlier rows stay in the
        // file.
        if (const long code = ComputeVariableImportances(problem, modelId, runPath, goOn, importances); code != 0)
            return code;
        return WriteVariableImportances(runPath, {{modelId, importances}});
    } catch (const MrvnError& e) {
        // LoadProblem reports a stop by throwing, so that error number is singled out from real
        // read failures.
        return e.Number() == runfile::kReadStopped ? kImportanceStopped : -1;
    } catch (...) {
        return -1;
    }
}

} // namespace

std::vector<runfile::VariableImportance> ComputeVariableImportances(const Problem& problem,
                                                                    const runfile::StoredModel& model)
{
    bool stopped = false;
    return ComputeVariableImportances(problem, model, {}, stopped);
}

std::vector<runfile::VariableImportance> ComputeVariableImportances(const Problem& problem,
                                                                    const runfile::StoredModel& model,
                                                                    const work::ContinueCallback& goOn, bool& stopped)
{
    // Once answered no, the question is not asked again.
    stopped = false;
    // The wrapper records the no in stopped, which is how the code below tells a stopped
    // evaluation from a failed one. An empty goOn stays empty.
    const work::ContinueCallback asked =
        goOn ? work::ContinueCallback([&] { return !stopped && !(stopped = !goOn()); }) : work::ContinueCallback();
    std::vector<runfile::VariableImportance> result;
    Program program;
    const Dataset& train = problem.Training;
    // With fewer than two records there is nothing to shuffle, and Rows - 1 below relies on Rows
    // not being 0.
    if (train.Rows < 2 || !DecodeStoredModel(problem, model, program))
        return result;
    std::vector<int> uses;
    CountVariables(program, train.Variables, uses);
    std::vector<double> out;
    if (!EvaluateStoredModel(problem, model, train, out, nullptr, asked))
        return result;
    const double base = RSquareOf(train.Target, out);
    // One working copy serves all variables: a single column is shuffled at a time and restored
    // afterwards, so each loss belongs to that variable alone.
    Dataset shuffled = train;
    double total = 0;
    for (std::size_t v = 0; v < train.Variables; ++v) {
        if (uses[v] == 0)
            continue;
        // The seed depends only on the variable's index, so its shuffle is the same whichever
        // other variables the model uses.
        Rng rng(0x1A2B3C4Dull + v);
        // Inputs are stored column by column: with 100 records, variable 2 starts at element 200.
        double* column = shuffled.Inputs.data() + v * train.Rows;
        // Fisher-Yates shuffle from the last record down. The bound i + 1 lets a value stay where
        // it is.
        for (std::size_t i = train.Rows - 1; i > 0; --i)
            std::swap(column[i], column[rng.Below(static_cast<std::uint32_t>(i + 1))]);
        std::vector<double> permuted;
        // Only a stop gives up here, and it discards the importances gathered so far.
        if (!EvaluateStoredModel(problem, model, shuffled, permuted, nullptr, asked) && stopped)
            return {};
        std::copy_n(train.Column(v), train.Rows, column); // restore for the next variable
        runfile::VariableImportance imp;
        imp.ColumnIndex = static_cast<int>(v);
        // A shuffle that happens to improve the fit counts as 0. With a base of 0.8 and shuffled
        // fits of 0.5, 0.7 and 0.85 the raw values are 0.3, 0.1 and 0, which scale to 0.75, 0.25
        // and 0.
        imp.Importance = std::max(0.0, base - RSquareOf(train.Target, permuted));
        imp.Type = 0;
        total += imp.Importance;
        result.push_back(imp);
    }
    // When no shuffle hurt the fit, all entries stay 0 instead of becoming 0 / 0.
    if (total > 0)
        for (auto& imp : result)
            imp.Importance /= total;
    return result;
}

long ComputeVariableImportances(const Problem& problem, std::int64_t modelId, const std::string& runPath,
                                const work::ContinueCallback& goOn,
                                std::vector<runfile::VariableImportance>& importances)
{
    importances.clear();
    try {
        // The model's stored outputs are not needed: it is evaluated again.
        const auto model = runfile::RunFileReader(runPath).ReadModel(modelId, false);
        if (!model)
            return -2;
        Program program;
        // Decoded here only to answer -2: the computation would return an empty list for a model
        // that does not fit, just as for one that uses no variables.
        if (!DecodeStoredModel(problem, *model, program))
            return -2;
        bool stopped = false;
        auto computed = ComputeVariableImportances(problem, *model, goOn, stopped);
        // Asked once more after the last block, so a no that arrives late still prevents the
        // result from being handed back.
        if (stopped || !work::GoOn(goOn))
            return kImportanceStopped;
        importances = std::move(computed);
        return 0;
    } catch (...) {
        return -1;
    }
}

long WriteVariableImportances(const std::string& runPath, const std::vector<ModelImportances>& importances)
{
    try {
        runfile::SqliteDb db(runPath, runfile::SqliteDb::Mode::ReadWrite);
        runfile::SqliteTransaction tx(db);
        for (const auto& [modelId, rows] : importances)
            runfile::writer::WriteVariableImportances(db, modelId, rows);
        // Reached only when every model's rows were written; an exception before it skips the
        // commit for all of them.
        tx.Commit();
        return 0;
    } catch (...) {
        return -1;
    }
}

long CalculateVariableImportanceFF(std::int64_t modelId, double, const std::string& runPath, const std::string&,
                                   const work::ContinueCallback& goOn)
{
    return Calculate(modelId, runPath, goOn);
}

long CalculateVariableImportanceFFRand(std::int64_t modelId, double, const std::string& runPath, const std::string&,
                                       const work::ContinueCallback& goOn)
{
    return Calculate(modelId, runPath, goOn);
}

} // namespace engine
