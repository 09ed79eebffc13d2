/*
 * Builds small synthetic problems for engine tests: records are drawn from a seeded generator, the
 * target is computed from them, and the tail can then be cut off as testing data, so splitting
 * comes after building.
 */
#pragma once
#include <cmath>
#include <functional>
#include <vector>

#include "platform/engine/Problem.h"
#include "platform/engine/Rng.h"

namespace enginetest {

// A function-finding problem over uniform inputs in [lo, hi] whose target is
// f(inputs); functions given by catalogue index with weight 1.
inline engine::Problem MakeProblem(std::size_t rows, std::size_t variables,
                                   const std::function<double(const double*)>& f, std::vector<int> functions,
                                   std::uint64_t seed = 7, double lo = -1, double hi = 1)
{
    engine::Problem p;
    engine::Rng rng(seed);
    p.Training.Rows = rows;
    p.Training.Variables = variables;
    p.Training.Inputs.resize(rows * variables);
    p.Training.Target.resize(rows);
    std::vector<double> x(variables);
    for (std::size_t r = 0; r < rows; ++r) {
        // Inputs lie column by column: with 200 rows, variable 2 of record 5 sits at 2 * 200 + 5 =
        // 405.
        for (std::size_t v = 0; v < variables; ++v)
            x[v] = p.Training.Inputs[v * rows + r] = rng.Uniform(lo, hi);
        p.Training.Target[r] = f(x.data());
    }
    for (int index : functions) {
        engine::FunctionSetEntry e;
        e.Index = index;
        // Indices 4 to 12, 16 and 17 take one argument, the others two: 6 gets 1, 3 gets 2.
        e.Arity = index == 16 || index == 17 || (index >= 4 && index <= 12) ? 1 : 2;
        p.Functions.push_back(e);
    }
    p.Settings.Seed = seed;
    return p;
}

// Splits the last `testRows` records of the training data off as testing data.
inline void SplitTesting(engine::Problem& p, std::size_t testRows)
{
    engine::Dataset& t = p.Training;
    engine::Dataset test;
    // testRows must not exceed the row count, or this unsigned subtraction wraps; 200 rows less 4
    // keeps 196.
    const std::size_t keep = t.Rows - testRows;
    test.Rows = testRows;
    test.Variables = t.Variables;
    engine::Dataset train;
    train.Rows = keep;
    train.Variables = t.Variables;
    // Each column is cut at the same record, keeping inputs aligned with targets.
    for (std::size_t v = 0; v < t.Variables; ++v) {
        train.Inputs.insert(train.Inputs.end(), t.Column(v), t.Column(v) + keep);
        test.Inputs.insert(test.Inputs.end(), t.Column(v) + keep, t.Column(v) + t.Rows);
    }
    train.Target.assign(t.Target.begin(), t.Target.begin() + keep);
    test.Target.assign(t.Target.begin() + keep, t.Target.end());
    // Replaces what t refers to, so both parts must be copied out first.
    p.Training = std::move(train);
    p.Testing = std::move(test);
}

} // namespace enginetest
