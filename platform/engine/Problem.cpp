#include "platform/engine/Problem.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::size_t KeepEvaluatedRecords(const Dataset& data, std::span<const double> outputs, Dataset& kept,
                                 std::vector<double>& keptOutputs)
{
    const std::size_t rows = std::min(data.Rows, outputs.size());
    std::vector<std::size_t> keep;
    keep.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r)
        if (!std::isnan(outputs[r]))
            keep.push_back(r);
    const std::size_t columns = data.Rows > 0 ? data.Inputs.size() / data.Rows : 0;  // with derived columns
    kept.Rows = keep.size();
    kept.Variables = data.Variables;
    kept.Inputs.resize(columns * kept.Rows);
    kept.Target.resize(kept.Rows);
    keptOutputs.resize(kept.Rows);
    for (std::size_t c = 0; c < columns; ++c) {
        const double* from = data.Column(c);
        double* to = kept.Inputs.data() + c * kept.Rows;
        for (std::size_t k = 0; k < keep.size(); ++k)
            to[k] = from[keep[k]];
    }
    for (std::size_t k = 0; k < keep.size(); ++k) {
        kept.Target[k] = data.Target[keep[k]];
        keptOutputs[k] = outputs[keep[k]];
    }
    return rows - keep.size();
}

const char* OperatorKey(Operator op)
{
    static const char* const names[] = {
        "Mutation", "Inversion", "OnePointRec", "TwoPointRec", "GeneRec", "GeneTransp", "IS", "RIS",
        "FunctionInsertion", "LeafMutation", "BiasedLeafMutation", "ConservativeFunctionMutation",
        "Permutation", "ConservativePermutation", "BiasedMutation", "TailInversion", "TailMutation",
        "StumblingMutation", "UniformRecombination", "UniformGeneRecombination", "RandomChromosomes",
        "RandomCloning", "BestCloning", "ConservativeMutation"};
    return names[static_cast<int>(op)];
}

const char* ConstantOperatorKey(ConstantOperator op)
{
    static const char* const names[] = {"NCmutation", "NCdcMutation", "NCdcTransp", "NCdcInversion",
                                        "NCConstantFineTuning", "NCConstantRangeFinding", "NCPermutationDc",
                                        "NCConstantInsertion"};
    return names[static_cast<int>(op)];
}

OperatorRates OperatorRates::OptimalEvolution()
{
    OperatorRates r;
    using O = Operator;
    r[O::Mutation] = 0.00206;
    r[O::FunctionInsertion] = 0.00206;
    for (O op : {O::LeafMutation, O::BiasedLeafMutation, O::ConservativeMutation, O::ConservativeFunctionMutation,
                 O::Permutation, O::ConservativePermutation, O::BiasedMutation, O::Inversion, O::TailInversion,
                 O::TailMutation, O::IS, O::RIS})
        r[op] = 0.00546;
    r[O::StumblingMutation] = 0.00141;
    r[O::UniformRecombination] = 0.00755;
    r[O::UniformGeneRecombination] = 0.00755;
    r[O::OnePointRec] = 0.00277;
    r[O::TwoPointRec] = 0.00277;
    r[O::GeneRec] = 0.00277;
    r[O::GeneTransp] = 0.00277;
    r[O::RandomChromosomes] = 0.0026;
    r[O::RandomCloning] = 0.00102;
    r[O::BestCloning] = 0.0026;
    using C = ConstantOperator;
    r[C::NCmutation] = 0.00206;
    r[C::NCConstantFineTuning] = 0.00206;
    r[C::NCConstantRangeFinding] = 0.000085;
    r[C::NCConstantInsertion] = 0.00123;
    r[C::NCdcMutation] = 0.00206;
    r[C::NCdcInversion] = 0.00546;
    r[C::NCdcTransp] = 0.00546;
    r[C::NCPermutationDc] = 0.00546;
    return r;
}

}  // namespace engine
