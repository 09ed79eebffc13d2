#include "platform/engine/VariableImportance.h"

#include <algorithm>
#include <cmath>

#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/Rng.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/StoredModelOutputs.h"

namespace engine {
namespace {

double RSquareOf(std::span<const double> t, std::span<const double> o)
{
    const std::size_t n = std::min(t.size(), o.size());
    double mt = 0, mo = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mt += t[i];
        mo += std::isfinite(o[i]) ? o[i] : 0.0;
    }
    mt /= n;
    mo /= n;
    double sto = 0, stt = 0, soo = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = std::isfinite(o[i]) ? o[i] : 0.0;
        sto += (t[i] - mt) * (v - mo);
        stt += (t[i] - mt) * (t[i] - mt);
        soo += (v - mo) * (v - mo);
    }
    return stt > 0 && soo > 0 ? sto * sto / (stt * soo) : 0.0;
}

long Calculate(std::int64_t modelId, const std::string& runPath)
{
    try {
        const Problem problem = LoadProblem(runPath);
        runfile::SqliteDb db(runPath, runfile::SqliteDb::Mode::ReadWrite);
        runfile::RunFileReader reader(db);
        const auto model = reader.ReadModel(modelId);
        if (!model)
            return -2;
        Program program;
        if (!DecodeStoredModel(problem, *model, program))
            return -2;
        const auto importances = ComputeVariableImportances(problem, *model);
        runfile::SqliteTransaction tx(db);
        runfile::writer::WriteVariableImportances(db, modelId, importances);
        tx.Commit();
        return 0;
    } catch (...) {
        return -1;
    }
}

} // namespace

std::vector<runfile::VariableImportance> ComputeVariableImportances(const Problem& problem,
                                                                    const runfile::StoredModel& model)
{
    std::vector<runfile::VariableImportance> result;
    Program program;
    const Dataset& train = problem.Training;
    if (train.Rows < 2 || !DecodeStoredModel(problem, model, program))
        return result;
    std::vector<int> uses;
    CountVariables(program, train.Variables, uses);
    std::vector<double> out;
    if (!EvaluateStoredModel(problem, model, train, out))
        return result;
    const double base = RSquareOf(train.Target, out);
    Dataset shuffled = train;
    double total = 0;
    for (std::size_t v = 0; v < train.Variables; ++v) {
        if (uses[v] == 0)
            continue;
        Rng rng(0x1A2B3C4Dull + v);
        double* column = shuffled.Inputs.data() + v * train.Rows;
        for (std::size_t i = train.Rows - 1; i > 0; --i)
            std::swap(column[i], column[rng.Below(static_cast<std::uint32_t>(i + 1))]);
        std::vector<double> permuted;
        EvaluateStoredModel(problem, model, shuffled, permuted);
        std::copy_n(train.Column(v), train.Rows, column); // restore for the next variable
        runfile::VariableImportance imp;
        imp.ColumnIndex = static_cast<int>(v);
        imp.Importance = std::max(0.0, base - RSquareOf(train.Target, permuted));
        imp.Type = 0;
        total += imp.Importance;
        result.push_back(imp);
    }
    if (total > 0)
        for (auto& imp : result)
            imp.Importance /= total;
    return result;
}

long CalculateVariableImportanceFF(std::int64_t modelId, double, const std::string& runPath, const std::string&)
{
    return Calculate(modelId, runPath);
}

long CalculateVariableImportanceFFRand(std::int64_t modelId, double, const std::string& runPath, const std::string&)
{
    return Calculate(modelId, runPath);
}

} // namespace engine
