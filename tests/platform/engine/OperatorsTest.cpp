/*
 * Tests the engine's genetic operators on random individuals drawn from a small fixed function
 * set. The first tests call operators directly and compare each individual with a copy taken
 * beforehand, looking at validity, symbols and constants. Later ones drive ApplyOperators,
 * RecombineOffspring and VaryOffspring with chosen rates and measure how many individuals are
 * touched. These rely on Evaluated: a test sets it to true before the call, and finding it false
 * afterwards is the sign of a variation. Random generators have fixed seeds, so the statistical
 * bounds are met or missed the same way on every run with the same library.
 */
#include "platform/engine/Operators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <string>

#include "platform/engine/Program.h"

namespace {

using namespace engine;

struct Fixture {
    std::vector<FunctionSetEntry> functions;
    SymbolSet symbols;
    GenomeShape shape;
    EvolutionSettings settings;

    // The order of construction matters: the symbol set is built from the functions, and the shape
    // needs the symbol set's largest arity. Building the shape first would size the genes from an
    // empty symbol set.
    explicit Fixture(bool withConstants)
    {
        // Pairs of function index and arity. The arities run from 1 to 4, so the operators have to
        // keep chromosomes valid with functions of unequal arity; the 4 of index 62 is the largest
        // and goes into the shape.
        for (auto [index, arity] :
             std::initializer_list<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {4, 1}, {62, 4}, {56, 3}}) {
            FunctionSetEntry e;
            e.Index = index;
            e.Arity = arity;
            functions.push_back(e);
        }
        symbols = SymbolSet(functions, 4, withConstants);
        shape = GenomeShape::Make(3, 6, symbols.MaxArity(), withConstants, 5);
        settings.EngineKind = withConstants ? 2 : 0;
        settings.ConstantsPerGene = 5;
        settings.ConstantType = 1;
        settings.ConstantLower = -3;
        settings.ConstantUpper = 3;
    }
    // Tests that edit the settings or the shape ask for a new context at each call, so an operator
    // works with the values as they stand then.
    OperatorContext Context() const { return {shape, symbols, settings}; }
    Individual Random(Rng& rng) const
    {
        Individual ind;
        RandomizeIndividual(shape, symbols, settings, ind, rng);
        return ind;
    }
};

using Unary = void (*)(const OperatorContext&, Individual&, Rng&);
using Binary = void (*)(const OperatorContext&, Individual&, Individual&, Rng&);

// The key is more than a label for failure messages: the test below takes a name that begins with
// "NC" as an operator on constants and leaves it out when the fixture has none. A new entry has to
// follow that naming.
const std::map<std::string, Unary> kUnary = {
    {"Mutation", ops::Mutation},
    {"BiasedMutation", ops::BiasedMutation},
    {"ConservativeMutation", ops::ConservativeMutation},
    {"ConservativeFunctionMutation", ops::ConservativeFunctionMutation},
    {"LeafMutation", ops::LeafMutation},
    {"BiasedLeafMutation", ops::BiasedLeafMutation},
    {"TailMutation", ops::TailMutation},
    {"StumblingMutation", ops::StumblingMutation},
    {"FunctionInsertion", ops::FunctionInsertion},
    {"Inversion", ops::Inversion},
    {"TailInversion", ops::TailInversion},
    {"Permutation", ops::Permutation},
    {"ConservativePermutation", ops::ConservativePermutation},
    {"IS", ops::IS},
    {"RIS", ops::RIS},
    {"GeneTransp", ops::GeneTransp},
    {"NCmutation", ops::NCmutation},
    {"NCdcMutation", ops::NCdcMutation},
    {"NCdcTransp", ops::NCdcTransp},
    {"NCdcInversion", ops::NCdcInversion},
    {"NCPermutationDc", ops::NCPermutationDc},
    {"NCConstantFineTuning", ops::NCConstantFineTuning},
    {"NCConstantRangeFinding", ops::NCConstantRangeFinding},
    {"NCConstantInsertion", ops::NCConstantInsertion},
};

const std::map<std::string, Binary> kBinary = {
    {"OnePointRec", ops::OnePointRec},
    {"TwoPointRec", ops::TwoPointRec},
    {"GeneRec", ops::GeneRec},
    {"UniformRecombination", ops::UniformRecombination},
    {"UniformGeneRecombination", ops::UniformGeneRecombination},
};

TEST(Operators, EveryOperatorKeepsChromosomesValidAndChangesThem)
{
    for (bool withConstants : {false, true}) {
        const Fixture f(withConstants);
        const OperatorContext c = f.Context();
        Rng rng(withConstants ? 2 : 1);
        for (const auto& [name, op] : kUnary) {
            // rfind with position 0 can match only at the start of the name, which makes it a
            // prefix test.
            const bool constantOp = name.rfind("NC", 0) == 0;
            if (constantOp && !withConstants)
                continue;
            // An operator may draw a change that gives back what was there, so not each try has to
            // alter the individual. More than 100 of the 400 tries must.
            int changed = 0;
            for (int k = 0; k < 400; ++k) {
                Individual ind = f.Random(rng);
                const Individual before = ind;
                op(c, ind, rng);
                ASSERT_TRUE(IsValidChromosome(f.shape, f.symbols, ind.Codes)) << name;
                ASSERT_EQ(ind.Constants.size(), before.Constants.size()) << name;
                changed += ind.Codes != before.Codes || ind.Constants != before.Constants;
                // These two must leave the heads alone, so the first Head codes of each gene are
                // compared with the copy. A change in a tail position is allowed here.
                if (name == "TailMutation" || name == "TailInversion") {
                    for (int g = 0; g < f.shape.Genes; ++g)
                        for (int i = 0; i < f.shape.Head; ++i) {
                            ASSERT_EQ(ind.Codes[f.shape.GeneStart(g) + i], before.Codes[f.shape.GeneStart(g) + i])
                                << name;
                        }
                }
            }
            EXPECT_GT(changed, 100) << name << " seldom changes anything";
        }
        for (const auto& [name, op] : kBinary) {
            int changed = 0;
            for (int k = 0; k < 400; ++k) {
                Individual a = f.Random(rng), b = f.Random(rng);
                const Individual a0 = a, b0 = b;
                op(c, a, b, rng);
                ASSERT_TRUE(IsValidChromosome(f.shape, f.symbols, a.Codes)) << name;
                ASSERT_TRUE(IsValidChromosome(f.shape, f.symbols, b.Codes)) << name;
                // Recombination only exchanges: each position keeps the pair.
                for (int p = 0; p < f.shape.Length(); ++p) {
                    // Both cases hold when the parents had the same symbol at this position. With
                    // 5 in a and 7 in b before, (5, 7) and (7, 5) pass, while (5, 5) fails because
                    // a symbol was copied over instead of exchanged.
                    const bool kept = a.Codes[p] == a0.Codes[p] && b.Codes[p] == b0.Codes[p];
                    const bool swapped = a.Codes[p] == b0.Codes[p] && b.Codes[p] == a0.Codes[p];
                    ASSERT_TRUE(kept || swapped) << name << " position " << p;
                }
                // Counting a alone is enough: where a differs from its old self, the check above
                // has shown that b received a's old symbol, so b differs too.
                changed += a.Codes != a0.Codes;
            }
            EXPECT_GT(changed, 100) << name;
        }
    }
}

TEST(Operators, GeneTranspositionMovesAGeneWithItsConstants)
{
    const Fixture f(true);
    Rng rng(5);
    for (int k = 0; k < 50; ++k) {
        Individual ind = f.Random(rng);
        const Individual before = ind;
        ops::GeneTransp(f.Context(), ind, rng);
        // The new first gene is one of the old genes 1 or 2, constants alike.
        const int gl = f.shape.GeneLength(), cpg = f.shape.ConstantsPerGene;
        bool found = false;
        // Codes and constants must match for the same g. Checked apart, a gene that arrived with
        // another gene's constants could pass. The search starts at 1 because a first gene left in
        // place would not show a move.
        for (int g = 1; g < f.shape.Genes && !found; ++g)
            found =
                std::equal(ind.Codes.begin(), ind.Codes.begin() + gl, before.Codes.begin() + g * gl)
                && std::equal(ind.Constants.begin(), ind.Constants.begin() + cpg, before.Constants.begin() + g * cpg);
        EXPECT_TRUE(found);
        // Equal sorted codes show that genes were moved and not duplicated: a copy written over
        // another gene would change how often some symbols occur. The order of the remaining genes
        // is left open.
        auto sortedA = ind.Codes, sortedB = before.Codes;
        std::sort(sortedA.begin(), sortedA.end());
        std::sort(sortedB.begin(), sortedB.end());
        EXPECT_EQ(sortedA, sortedB);
    }
}

TEST(Operators, IntegerConstantsStayWhole)
{
    Fixture f(true);
    // Set before the individuals are drawn, because RandomizeIndividual reads the settings too.
    // The check at the end covers all constants, including those no operator touched, so the
    // starting ones must be whole as well.
    f.settings.ConstantType = 0;
    Rng rng(9);
    for (int k = 0; k < 200; ++k) {
        Individual ind = f.Random(rng);
        // The three operators run one after another on the same individual, so each later one
        // starts from constants the earlier ones may have changed.
        ops::NCConstantFineTuning(f.Context(), ind, rng);
        ops::NCConstantRangeFinding(f.Context(), ind, rng);
        ops::NCmutation(f.Context(), ind, rng);
        for (double v : ind.Constants)
            ASSERT_EQ(v, std::round(v));
    }
}

TEST(Operators, ReproductionSparesTheEliteAndFollowsTheRates)
{
    Fixture f(true);
    Rng rng(3);
    std::vector<Individual> parents(40);
    for (auto& p : parents) {
        p = f.Random(rng);
        p.Evaluated = true;
    }
    // No rates: nothing changes and nothing needs evaluating again.
    f.settings.Rates = OperatorRates{};
    // The offspring start as copies of the parents, flags included, so any difference after the
    // call comes from the operators.
    auto offspring = parents;
    ApplyOperators(f.Context(), offspring, parents, parents[0], rng);
    for (std::size_t i = 0; i < offspring.size(); ++i) {
        EXPECT_EQ(offspring[i].Codes, parents[i].Codes);
        EXPECT_TRUE(offspring[i].Evaluated);
    }
    // Heavy rates: every offspring but the elite changes, and all stay valid.
    f.settings.Rates = OperatorRates::OptimalEvolution();
    for (auto& r : f.settings.Rates.Gene)
        r *= 10;
    for (auto& r : f.settings.Rates.Constant)
        r *= 10;
    // Starting again from the parents sets all Evaluated flags back to true before the second run.
    offspring = parents;
    ApplyOperators(f.Context(), offspring, parents, parents[0], rng);
    EXPECT_EQ(offspring[0].Codes, parents[0].Codes);
    EXPECT_TRUE(offspring[0].Evaluated);
    int changed = 0;
    for (std::size_t i = 1; i < offspring.size(); ++i) {
        ASSERT_TRUE(IsValidChromosome(f.shape, f.symbols, offspring[i].Codes));
        // Of the 39 offspring after the elite, at least 31 must differ in their codes. The flag is
        // checked in one direction: changed codes require a cleared flag, while a cleared flag
        // with equal codes is accepted, as constants can vary too.
        changed += offspring[i].Codes != parents[i].Codes;
        if (offspring[i].Codes != parents[i].Codes) {
            EXPECT_FALSE(offspring[i].Evaluated);
        }
    }
    EXPECT_GT(changed, 30);
}

TEST(Operators, RecombinationTouchesEachChromosomeAtItsRate)
{
    // A chromosome starts a recombination with probability q = rate *
    // kRatePositions / 2 and is picked as the partner about as often: with
    // q = 1/4, (1 - q) e^-q of the offspring stay untouched.
    Fixture f(false);
    const double q = 0.25;
    // With q = 0.25 this is 0.75 * 0.7788, about 0.584. The first factor is the chance of not
    // starting a recombination, the second the Poisson chance of not being picked by another
    // member.
    const double expected = (1 - q) * std::exp(-q);
    for (Operator op : {Operator::OnePointRec, Operator::TwoPointRec, Operator::GeneRec, Operator::UniformRecombination,
                        Operator::UniformGeneRecombination}) {
        SCOPED_TRACE(OperatorKey(op));
        Rng rng(11);
        // One elite and 4000 others. For a share near 0.584 over 4000 members the standard
        // deviation is about 0.008, so the tolerance of 0.03 leaves almost four of them.
        std::vector<Individual> parents(4001);
        for (auto& p : parents) {
            p = f.Random(rng);
            p.Evaluated = true;
        }
        f.settings.Rates = OperatorRates{};
        // The formula for q solved for the rate. The rates are cleared just before, so the
        // operator of the previous round no longer acts.
        f.settings.Rates[op] = 2 * q / kRatePositions;
        auto offspring = parents;
        ApplyOperators(f.Context(), offspring, parents, parents[0], rng);
        const auto untouched =
            std::count_if(offspring.begin() + 1, offspring.end(), [](const Individual& i) { return i.Evaluated; });
        EXPECT_NEAR(static_cast<double>(untouched) / (offspring.size() - 1), expected, 0.03);
        EXPECT_TRUE(offspring[0].Evaluated);
    }
}

TEST(Operators, RecombinationWithinAStretchKeepsToIt)
{
    // Recombination only exchanges symbols, so each position holds the same
    // symbols over the stretch as before; a partner from outside it would
    // bring symbols of its own there, and take some away.
    Fixture f(true);
    f.settings.Rates = OperatorRates{};
    for (Operator op : {Operator::OnePointRec, Operator::TwoPointRec, Operator::GeneRec, Operator::UniformRecombination,
                        Operator::UniformGeneRecombination})
        f.settings.Rates[op] = 2.0 / kRatePositions; // every member starts one of each
    // First is inside the stretch and Last is outside. The cases put it at the start, middle and
    // end of the population, then take all but the first member, a pair, and a single member.
    const struct {
        std::size_t Size, First, Last;
    } cases[] = {{40, 0, 10}, {40, 10, 20}, {40, 30, 40}, {40, 1, 40}, {41, 7, 9}, {12, 5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + ".." + std::to_string(c.Last) + " of " + std::to_string(c.Size));
        Rng rng(c.Size + c.First);
        std::vector<Individual> before(c.Size);
        for (auto& ind : before) {
            ind = f.Random(rng);
            ind.Evaluated = true;
        }
        auto after = before;
        RecombineOffspring(f.Context(), std::span<Individual>(after), c.First, c.Last, rng);
        // Gathers the symbols at position p over the stretch, whichever member holds them. A
        // multiset keeps the number of repeats: {3, 3, 8} turning into {3, 8, 8} would look
        // unchanged in a plain set.
        auto column = [&](const std::vector<Individual>& pop, std::size_t p) {
            std::multiset<int> symbols;
            for (std::size_t i = c.First; i < c.Last; ++i)
                symbols.insert(pop[i].Codes[p]);
            return symbols;
        };
        for (std::size_t p = 0; p < before[0].Codes.size(); ++p)
            ASSERT_EQ(column(after, p), column(before, p)) << "position " << p;
        std::size_t changed = 0;
        for (std::size_t i = 0; i < c.Size; ++i) {
            const bool inside = i >= c.First && i < c.Last;
            if (!inside) {
                EXPECT_EQ(after[i].Codes, before[i].Codes) << i;
                EXPECT_EQ(after[i].Constants, before[i].Constants) << i;
                EXPECT_TRUE(after[i].Evaluated) << i;
            } else if (after[i].Codes != before[i].Codes) {
                ++changed;
                EXPECT_FALSE(after[i].Evaluated) << i;
            }
        }
        // A stretch of one has no partner for its member.
        if (c.Last - c.First > 1)
            EXPECT_GT(changed, 0u);
        else
            EXPECT_EQ(changed, 0u);
    }
}

// The presets give a chromosome the same variation whatever its shape: a
// model of 10 genes of head 30 (610 positions) is varied as little as one of
// 3 genes of head 8 (51 positions). Point mutations come in Poisson(rate *
// 51) events, the other operators at most once, with probability rate * 51.
TEST(Operators, VariationPerChromosomeDoesNotGrowWithItsLength)
{
    const OperatorRates presets = OperatorRates::OptimalEvolution();
    const struct {
        Operator Op;
        bool Point;
    } operators[] = {
        {Operator::Mutation, true},    {Operator::LeafMutation, true}, {Operator::FunctionInsertion, true},
        {Operator::Inversion, false},  {Operator::IS, false},          {Operator::RIS, false},
        {Operator::GeneTransp, false}, {Operator::Permutation, false},
    };
    const std::pair<int, int> shapes[] = {{3, 8}, {5, 15}, {10, 30}};
    for (const auto& o : operators) {
        const double rate = presets[o.Op];
        // A point operator touches the chromosome unless its Poisson count is zero, hence one
        // minus that chance. If rate * kRatePositions were 0.5, a point operator would touch about
        // 39 % of the trials and a single-event operator 50 %.
        const double expected = o.Point ? 1 - std::exp(-rate * kRatePositions) : rate * kRatePositions;
        for (const auto& [genes, head] : shapes) {
            SCOPED_TRACE(std::string(OperatorKey(o.Op)) + " at " + std::to_string(genes) + " x "
                         + std::to_string(head));
            Fixture f(false);
            // Replaced before the individual is drawn, so that its chromosome has the length under
            // test. The symbol set stays the same, and so does the largest arity.
            f.shape = GenomeShape::Make(genes, head, f.symbols.MaxArity(), false, 0);
            f.settings.Rates = OperatorRates{};
            f.settings.Rates[o.Op] = rate;
            Rng rng(5);
            int touched = 0;
            const int trials = 20000;
            Individual ind = f.Random(rng);
            for (int k = 0; k < trials; ++k) {
                // The same individual goes through all trials and keeps its changes; only the flag
                // is reset, since the flag is what gets counted.
                ind.Evaluated = true;
                VaryOffspring(f.Context(), ind, {}, ind, rng);
                touched += ind.Evaluated ? 0 : 1;
            }
            // Over 20000 trials the standard deviation of a share is at most about 0.0035, so
            // 0.015 is more than four of them.
            EXPECT_NEAR(static_cast<double>(touched) / trials, expected, 0.015);
        }
    }
}

TEST(Operators, EventCountsFollowTheRatePerDefaultPosition)
{
    Rng rng(1);
    double total = 0;
    for (int k = 0; k < 20000; ++k)
        total += DrawEventCount(1.0 / kRatePositions, rng);
    EXPECT_NEAR(total / 20000, 1.0, 0.05);
    EXPECT_EQ(DrawEventCount(0.0, rng), 0);
    // An enormous rate still yields at most 200 events, which bounds the work done for one
    // chromosome.
    EXPECT_LE(DrawEventCount(1e9, rng), 200);
    int once = 0;
    // Here rate * kRatePositions is 0.3 and serves directly as the probability, so about 6000 of
    // the 20000 draws should be true.
    for (int k = 0; k < 20000; ++k)
        once += DrawOnce(0.3 / kRatePositions, rng);
    EXPECT_NEAR(once / 20000.0, 0.3, 0.02);
    EXPECT_FALSE(DrawOnce(0.0, rng));
    EXPECT_TRUE(DrawOnce(1.0, rng)) << "a probability above 1 is certain";
}

} // namespace
