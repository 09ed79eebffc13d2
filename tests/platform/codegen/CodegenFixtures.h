#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "interfaces/ProblemCategory.h"
#include "platform/codegen/Generator.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/Program.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/Rng.h"

namespace codegentest {

// One model to write in every language, with the records it is run on and
// what the engine computes there.
struct Case {
    std::string Title;
    codegen::ModelSource Source;
    codegen::Options Options;
    std::vector<std::vector<double>> Rows; // inputs per record
    std::vector<double> Expected;          // the engine's value per record
};

inline std::vector<engine::FunctionSetEntry> Entries(const std::vector<int>& indices)
{
    std::vector<engine::FunctionSetEntry> out;
    for (int i : indices) {
        engine::FunctionSetEntry e;
        e.Index = i;
        e.Arity = engine::FindCatalogueFunction(i)->Arity;
        e.Symbol = engine::FindCatalogueFunction(i)->Symbol;
        out.push_back(e);
    }
    return out;
}

inline int MaxArity(const std::vector<engine::FunctionSetEntry>& fs)
{
    int m = 1;
    for (const auto& f : fs)
        m = std::max(m, f.Arity);
    return m;
}

// The engine's outputs of a model's chromosome on the rows.
inline std::vector<double> EngineOutputs(const codegen::ModelSource& s, const std::vector<std::vector<double>>& rows)
{
    engine::Dataset data;
    data.Rows = rows.size();
    data.Variables = s.Variables;
    data.Inputs.resize(data.Rows * data.Variables);
    data.Target.assign(data.Rows, 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t v = 0; v < s.Variables; ++v)
            data.Inputs[v * data.Rows + r] = rows[r][v];
    const engine::SymbolSet symbols(s.Functions, s.Variables, s.Shape.HasConstants());
    engine::Program program;
    engine::Decode(s.Shape, symbols, s.Codes, s.Constants, s.LinkingFunction, program);
    std::vector<double> out(data.Rows);
    engine::Evaluator ev;
    ev.Evaluate(program, data, out);
    return out;
}

// The output a classification model gives for an output type, from the
// engine's raw value.
inline double Typed(double raw, const codegen::ModelSource& s, int type)
{
    if (std::isnan(raw))
        return raw;
    if (type == codegen::output::kProbability)
        return 1.0 / (1.0 + std::exp(-(s.Slope * raw + s.Intercept)));
    if (type == codegen::output::kClass)
        return engine::PredictsPositive(raw, s.Threshold) ? 1.0 : 0.0;
    return raw;
}

// Random records, with a few that hit poles and domain limits.
inline std::vector<std::vector<double>> RandomRows(std::size_t variables, std::size_t count, std::uint64_t seed)
{
    engine::Rng rng(seed);
    std::vector<std::vector<double>> rows;
    for (std::size_t r = 0; r < count; ++r) {
        std::vector<double> row(variables);
        for (double& x : row)
            x = std::round(rng.Uniform(-4, 4) * 1000) / 1000;
        rows.push_back(row);
    }
    rows.push_back(std::vector<double>(variables, 0.0));
    rows.push_back(std::vector<double>(variables, 1.0));
    rows.push_back(std::vector<double>(variables, -0.5));
    return rows;
}

inline codegen::ModelSource RandomModel(int category, int engineKind, const std::vector<int>& functions,
                                        std::size_t variables, int genes, int head, int linking, std::uint64_t seed)
{
    codegen::ModelSource s;
    s.Category = category;
    s.EngineKind = engineKind;
    s.Functions = Entries(functions);
    s.Variables = variables;
    s.LinkingFunction = linking;
    const bool withConstants = engineKind >= 2;
    s.Shape = engine::GenomeShape::Make(genes, head, MaxArity(s.Functions), withConstants, 5);
    engine::EvolutionSettings settings;
    settings.EngineKind = engineKind;
    settings.ConstantLower = -3;
    settings.ConstantUpper = 3;
    const engine::SymbolSet symbols(s.Functions, variables, withConstants);
    engine::Individual ind;
    engine::Rng rng(seed);
    engine::RandomizeIndividual(s.Shape, symbols, settings, ind, rng);
    s.Codes = ind.Codes;
    s.Constants = ind.Constants;
    return s;
}

// Every model the cross-language programs hold: random models of function
// finding (both engine kinds), of classification with its three output
// types, of logic synthesis in each gate grammar, and one model per
// catalogue function over a table of arguments with its undefined points,
// halves and overflows.
std::vector<Case> AllCases(bool logicOnly);

} // namespace codegentest
