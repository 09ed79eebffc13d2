#include "platform/engine/Problem.h"

namespace engine {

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
