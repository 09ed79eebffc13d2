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

// A model of three inputs with one dynamic user function (index 1000, two
// arguments) and one static user function (index 2000):
//   d0 * d1 + ddf(d2, udf)
// Labels name the inputs; the symbols and definitions are the functions'.
inline codegen::ModelSource UserFunctionModel(const std::vector<std::string>& labels, const std::string& ddfSymbol,
                                              const std::string& ddfDefinition, const std::string& udfSymbol,
                                              const std::string& udfDefinition)
{
    codegen::ModelSource s;
    s.Category = categories::kFunctionFinding;
    s.Variables = 3;
    s.Labels = labels;
    s.Functions = Entries({0, 2});
    engine::FunctionSetEntry ddf;
    ddf.Index = 1000;
    ddf.Arity = 2;
    ddf.Kind = engine::FunctionKind::Ddf;
    ddf.Symbol = ddfSymbol;
    ddf.ParamList = "(x0, x1)";
    ddf.Definition = ddfDefinition;
    engine::FunctionSetEntry udf;
    udf.Index = 2000;
    udf.Arity = 0;
    udf.Kind = engine::FunctionKind::StaticUdf;
    udf.Symbol = udfSymbol;
    udf.ParamList = "()";
    udf.Definition = udfDefinition;
    s.Functions.push_back(ddf);
    s.Functions.push_back(udf);
    s.Shape = engine::GenomeShape::Make(1, 4, 2, false, 0);
    namespace codes = runfile::codes;
    // + * ddf d0 | d1 d2 udf d0 d1
    s.Codes = {0, 2, 1000, codes::VariableCode(0), codes::VariableCode(1), codes::VariableCode(2), 2000,
               codes::VariableCode(0), codes::VariableCode(1)};
    return s;
}

// Definitions the translator writes in every language, and their values.
inline constexpr const char* kDdfDefinition = "{\n\t// twice the first, plus the second\n\treturn 2 * x0 + x1;\n}";
inline constexpr const char* kUdfDefinition = "{\n\treturn terminals[0] - terminals[2];\n}";
inline double UserFunctionModelValue(const std::vector<double>& d) { return d[0] * d[1] + 2 * d[2] + (d[0] - d[2]); }

// Texts a run may hold in its labels and function symbols, each meant to end
// a comment or splice a line in some language and run `payload` after it;
// and texts that make poor identifiers (a reserved word, a NUL, 5,000
// characters).
inline std::vector<std::string> HostileTexts(const std::string& payload)
{
    const std::string p = payload;
    return {
        "a\r" + p,
        "a\n" + p,
        "a\r\n" + p + "\r\n",
        "a\v" + p,
        "a\f" + p,
        "a\xC2\x85" + p,         // NEXT LINE
        "a\xE2\x80\xA8" + p,     // LINE SEPARATOR
        "a\xE2\x80\xA9" + p,     // PARAGRAPH SEPARATOR
        "a ?>" + p + "<?php ",
        "a */ " + p + " /*",
        "a } " + p + " {",
        "a *) " + p + " (*",
        "a \\u000a" + p,         // a Java escape read before comments
        "a \\u000d" + p,
        "tail\\",               // splices the next line in C
        "tail?\?/",               // the same through a trigraph
        "tail _",                // continues the line in VBA
        "%{\n" + p + "\n%}",      // a block comment in Matlab
        "-->" + p,
        std::string("a\0b", 3) + p,
        "a\xEF\xBF\xBE\xEF\xBF\xBF" + p, // noncharacters
        "a\x1b[2J\x7f" + p,
        "a\xE2\x80\xAE" + p,     // RIGHT-TO-LEFT OVERRIDE
        "\xff\xfe\xc0\xaf" + p,   // not UTF-8
        "\"; " + p + "; \"",
        "class",
        "end",
        std::string(5000, 'x'),
    };
}

// Every model the cross-language programs hold: random models of function
// finding (both engine kinds), of classification with its three output
// types, of logic synthesis in each gate grammar, and one model per
// catalogue function over a table of arguments with its undefined points,
// halves and overflows.
std::vector<Case> AllCases(bool logicOnly);

// Models of every category with their inputs under the data set's labels
// ("Use Labels"): function finding of both engine kinds, time series,
// classification in each output type, logistic regression, and logic
// synthesis in each gate grammar.
std::vector<Case> LabelledCases(bool logicOnly);

} // namespace codegentest
