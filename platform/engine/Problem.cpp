/*
 * Prepares the data sets and the preset rates an evolution works with. SelectRows turns a scheme
 * into record indices and PickRows copies those records, column by column, into a set of their
 * own; KeepEvaluatedRecords uses PickRows too, for the records whose output is not NaN.
 * CopyRecords duplicates a whole set and has ReserveRecords prepare each array before it is
 * filled. The rest maps operators to their keys and rates.
 */
#include "platform/engine/Problem.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/core/runfile/RunFileReader.h"
#include "platform/engine/Rng.h"

namespace engine {

// The generator starts from seed on each call, so equal arguments give equal draws; a new draw
// needs another seed.
std::vector<std::size_t> SelectRows(const Dataset& data, int scheme, long count, std::uint64_t seed)
{
    const std::size_t n = data.Rows;
    const std::size_t want = count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(count), n) : n;
    std::vector<std::size_t> all(n);
    std::iota(all.begin(), all.end(), std::size_t{0});
    Rng rng(seed);
    // The first k of a partial shuffle of `from`.
    auto draw = [&rng](std::vector<std::size_t> from, std::size_t k) {
        k = std::min(k, from.size());
        // Step i swaps into place i a record not yet taken, so none is drawn twice. The list is a
        // copy: the caller's keeps its order.
        for (std::size_t i = 0; i < k; ++i)
            std::swap(from[i], from[i + rng.Below(static_cast<std::uint32_t>(from.size() - i))]);
        from.resize(k);
        return from;
    };
    switch (scheme) {
    case rows::kTop: return {all.begin(), all.begin() + want};
    case rows::kBottom: return {all.end() - want, all.end()};
    // Of 5 records each half takes 2 and the middle one is in neither; a single record is in both.
    case rows::kTopHalf: return {all.begin(), all.begin() + std::min(n, std::max<std::size_t>(1, n / 2))};
    case rows::kBottomHalf: return {all.end() - std::min(n, std::max<std::size_t>(1, n / 2)), all.end()};
    case rows::kOdd:
    case rows::kEven: {
        std::vector<std::size_t> picked;
        for (std::size_t r = scheme == rows::kOdd ? 0 : 1; r < n; r += 2)
            picked.push_back(r);
        return picked;
    }
    case rows::kRandom:
    case rows::kShuffled: {
        std::vector<std::size_t> picked = draw(all, want);
        if (scheme == rows::kRandom)
            std::sort(picked.begin(), picked.end());
        return picked;
    }
    case rows::kBalancedRandom:
    case rows::kBalancedShuffled: {
        // Without records max_element returns the end iterator, which must not be read.
        if (n == 0)
            return {};
        const double top = *std::max_element(data.Target.begin(), data.Target.begin() + n);
        std::vector<std::size_t> pos, neg;
        for (std::size_t r = 0; r < n; ++r)
            (data.Target[r] == top ? pos : neg).push_back(r);
        // Positives get half, negatives fill up, then positives take what the negatives could not
        // supply. With want 10, 100 positives and 2 negatives, the steps give 5, 2 and 8.
        std::size_t fromPos = std::min(pos.size(), want / 2);
        std::size_t fromNeg = std::min(neg.size(), want - fromPos);
        fromPos = std::min(pos.size(), want - fromNeg);
        std::vector<std::size_t> picked = draw(pos, fromPos);
        const std::vector<std::size_t> more = draw(neg, fromNeg);
        picked.insert(picked.end(), more.begin(), more.end());
        // The positives still stand before the negatives here. Without the full shuffle the other
        // form would keep the classes in two blocks.
        if (scheme == rows::kBalancedRandom)
            std::sort(picked.begin(), picked.end());
        else
            picked = draw(picked, picked.size());
        return picked;
    }
    default: return all;
    }
}

Dataset PickRows(const Dataset& data, const std::vector<std::size_t>& picked)
{
    Dataset d;
    // Counted from the array, since derived columns lie beyond Variables; an empty set would
    // divide by zero.
    const std::size_t columns = data.Rows > 0 ? data.Inputs.size() / data.Rows : 0;
    d.Rows = picked.size();
    d.Variables = data.Variables;
    d.Inputs.resize(columns * d.Rows);
    d.Target.resize(d.Rows);
    for (std::size_t c = 0; c < columns; ++c) {
        const double* from = data.Column(c);
        // Columns are spaced by the new row count. Indices must be below data.Rows, unchecked; a
        // repeated index repeats its record.
        double* to = d.Inputs.data() + c * d.Rows;
        for (std::size_t k = 0; k < picked.size(); ++k)
            to[k] = from[picked[k]];
    }
    for (std::size_t k = 0; k < picked.size(); ++k)
        d.Target[k] = data.Target[picked[k]];
    return d;
}

void ReserveRecords(std::vector<double>& values, std::size_t count)
{
    // A buffer of its own: one kept from before may be on small pages.
    std::vector<double>().swap(values);
    // Reserving writes no values, so the advice precedes the first write. The size stays 0:
    // callers must assign or append, not index.
    values.reserve(count);
    runfile::AdviseLargePages(values.data(), count * sizeof(double));
}

Dataset CopyRecords(const Dataset& data)
{
    Dataset d;
    d.Rows = data.Rows;
    d.Variables = data.Variables;
    // Reserved rather than sized: a copy over zeros would write every page
    // twice.
    ReserveRecords(d.Inputs, data.Inputs.size());
    // This fits the reserved capacity, so the advised buffer is kept rather than replaced.
    d.Inputs.assign(data.Inputs.begin(), data.Inputs.end());
    ReserveRecords(d.Target, data.Target.size());
    d.Target.assign(data.Target.begin(), data.Target.end());
    return d;
}

std::size_t KeepEvaluatedRecords(const Dataset& data, std::span<const double> outputs, Dataset& kept,
                                 std::vector<double>& keptOutputs)
{
    // Records without an output are neither kept nor counted: 5 records with outputs 1, NaN, 3
    // keep records 0 and 2 and answer 1.
    const std::size_t rows = std::min(data.Rows, outputs.size());
    std::vector<std::size_t> keep;
    keep.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r)
        if (!std::isnan(outputs[r]))
            keep.push_back(r);
    kept = PickRows(data, keep);
    keptOutputs.resize(keep.size());
    for (std::size_t k = 0; k < keep.size(); ++k)
        keptOutputs[k] = outputs[keep[k]];
    return rows - keep.size();
}

const char* OperatorKey(Operator op)
{
    // Indexed by the enum's value, so the order must follow Operator exactly. The list sets the
    // array's length: a forgotten name still compiles, but shifts keys or reads past the end.
    // Count is no valid argument.
    static const char* const names[] = {"Mutation",
                                        "Inversion",
                                        "OnePointRec",
                                        "TwoPointRec",
                                        "GeneRec",
                                        "GeneTransp",
                                        "IS",
                                        "RIS",
                                        "FunctionInsertion",
                                        "LeafMutation",
                                        "BiasedLeafMutation",
                                        "ConservativeFunctionMutation",
                                        "Permutation",
                                        "ConservativePermutation",
                                        "BiasedMutation",
                                        "TailInversion",
                                        "TailMutation",
                                        "StumblingMutation",
                                        "UniformRecombination",
                                        "UniformGeneRecombination",
                                        "RandomChromosomes",
                                        "RandomCloning",
                                        "BestCloning",
                                        "ConservativeMutation"};
    return names[static_cast<int>(op)];
}

const char* ConstantOperatorKey(ConstantOperator op)
{
    // The same rule holds here for the order of ConstantOperator.
    static const char* const names[] = {"NCmutation",      "NCdcMutation",         "NCdcTransp",
                                        "NCdcInversion",   "NCConstantFineTuning", "NCConstantRangeFinding",
                                        "NCPermutationDc", "NCConstantInsertion"};
    return names[static_cast<int>(op)];
}

OperatorRates OperatorRates::OptimalEvolution()
{
    OperatorRates r;
    using O = Operator;
    // Read as Operators.h describes, a rate is multiplied by kRatePositions: 0.00206 * 51 is about
    // 0.105 events per chromosome.
    r[O::Mutation] = 0.00206;
    r[O::FunctionInsertion] = 0.00206;
    // 0.00546 * 51 is about 0.28: an average number of events for the mutations, a probability for
    // inversion, permutation and transposition.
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
    // By the same description these three are plain probabilities per chromosome, not scaled by
    // kRatePositions.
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

} // namespace engine
