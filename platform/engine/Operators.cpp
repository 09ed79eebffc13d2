/*
 * Varies the chromosomes of an evolving population by random edits to their flat arrays of symbol
 * codes and constants. Each gene is a head that may hold functions, a tail of terminals and a Dc
 * region that refers to the gene's constants; the edits keep each region to its own kind of
 * symbol, so genes stay decodable. Single-chromosome operators are run from tables according to
 * their rates, then the pairwise ones exchange material between neighbours in the offspring. The
 * operators do not touch the Evaluated flag themselves: the loops that call them clear it, and a
 * new caller must do the same.
 */
#include "platform/engine/Operators.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Program.h"

namespace engine {
namespace {

int RandInt(Rng& rng, int lo, int hi) // inclusive
{
    // Needs hi >= lo, because hi = lo - 1 would ask for a number out of zero. That is why many
    // operators return early when a region is too short.
    return lo + static_cast<int>(rng.Below(static_cast<std::uint32_t>(hi - lo + 1)));
}

int RandomGene(const OperatorContext& c, Rng& rng) { return RandInt(rng, 0, c.Shape.Genes - 1); }

int RandomDcSymbol(const OperatorContext& c, Rng& rng)
{
    // The index counts within one gene, so a gene's Dc symbols keep their meaning only when its
    // constants move along with it.
    return codes::ConstantCode(RandInt(rng, 0, c.Shape.ConstantsPerGene - 1));
}

// A replacement for the symbol at gene offset o.
int RandomSymbolFor(const OperatorContext& c, int o, Rng& rng)
{
    // With Head 3 and Tail 4, offsets 0..2 draw head symbols, 3..6 terminals and 7 onwards
    // constant codes. A function in the tail could ask for arguments beyond the gene's end.
    if (o < c.Shape.Head)
        return c.Symbols.RandomHeadSymbol(rng);
    if (o < c.Shape.Head + c.Shape.Tail)
        return c.Symbols.RandomTerminal(rng);
    return RandomDcSymbol(c, rng);
}

// The pointer leads into ind.Codes and is good only until that vector is resized or replaced.
int* Gene(const OperatorContext& c, Individual& ind, int g) { return ind.Codes.data() + c.Shape.GeneStart(g); }

double KeepType(const OperatorContext& c, double v)
{
    // Constant type 0 means whole numbers. An overflowing result, such as 1e308 times 10, becomes
    // 0 so that no infinity or NaN gets into the constants.
    if (c.Settings.ConstantType == 0)
        v = std::round(v);
    return std::isfinite(v) ? v : 0.0;
}

// Both lo and hi are included, hence the + 1.
void Reverse(int* p, int lo, int hi) { std::reverse(p + lo, p + hi + 1); }

// Inserts `seg` at head position `at`, pushing the rest of the head right.
void InsertIntoHead(const OperatorContext& c, int* gene, int at, const int* seg, int len)
{
    const int head = c.Shape.Head;
    // The head keeps its length, so symbols pushed past its end are lost and the tail is
    // untouched. In a head A B C D E, inserting X Y at 1 gives A X Y B C.
    len = std::min(len, head - at);
    if (len <= 0)
        return;
    // Goes from right to left so that each symbol is read before it is overwritten.
    for (int i = head - 1; i >= at + len; --i)
        gene[i] = gene[i - len];
    for (int k = 0; k < len; ++k)
        gene[at + k] = seg[k];
}

void SwapGene(const OperatorContext& c, Individual& a, Individual& b, int g)
{
    // Codes and constants are exchanged together, since the Dc symbols index the constants of
    // their own gene.
    std::swap_ranges(Gene(c, a, g), Gene(c, a, g) + c.Shape.GeneLength(), Gene(c, b, g));
    const int cpg = c.Shape.ConstantsPerGene;
    if (cpg > 0)
        std::swap_ranges(a.Constants.begin() + g * cpg, a.Constants.begin() + (g + 1) * cpg,
                         b.Constants.begin() + g * cpg);
}

// Exchanges positions [from, to) and the constants of the genes wholly in it.
void SwapRange(const OperatorContext& c, Individual& a, Individual& b, int from, int to)
{
    std::swap_ranges(a.Codes.begin() + from, a.Codes.begin() + to, b.Codes.begin() + from);
    const int gl = c.Shape.GeneLength(), cpg = c.Shape.ConstantsPerGene;
    if (cpg == 0)
        return;
    // With genes of 10 codes and the range 15..30, gene 2 takes its constants along, while gene 1
    // exchanges only codes 15..19 and keeps its constants.
    for (int g = 0; g < c.Shape.Genes; ++g)
        if (g * gl >= from && (g + 1) * gl <= to)
            std::swap_ranges(a.Constants.begin() + g * cpg, a.Constants.begin() + (g + 1) * cpg,
                             b.Constants.begin() + g * cpg);
}

int Orf(const OperatorContext& c, Individual& ind, int g)
{
    // Only head and tail are measured; the Dc region is not part of the expression.
    return OrfLength(c.Symbols, std::span<const int>(Gene(c, ind, g), c.Shape.Head + c.Shape.Tail));
}

} // namespace

namespace ops {

void Mutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int p = RandInt(rng, 0, c.Shape.Length() - 1);
    // The remainder is the offset within the gene: with genes of 10 codes, position 23 is offset 3
    // of gene 2. Nothing here excludes drawing the old symbol again.
    ind.Codes[p] = RandomSymbolFor(c, p % c.Shape.GeneLength(), rng);
}

void BiasedMutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    // Picks only among the expressed symbols, so the edit falls on a part of the gene that is in
    // use, and not in the Dc region.
    const int o = RandInt(rng, 0, Orf(c, ind, g) - 1);
    Gene(c, ind, g)[o] = RandomSymbolFor(c, o, rng);
}

void ConservativeMutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int p = RandInt(rng, 0, c.Shape.Length() - 1);
    const int o = p % c.Shape.GeneLength();
    int& s = ind.Codes[p];
    // A symbol is replaced by one of the same kind, terminal for terminal and function for
    // function of equal arity, so the shape of the expression tree and its expressed length stay
    // the same.
    if (o >= c.Shape.Head + c.Shape.Tail)
        s = RandomDcSymbol(c, rng);
    else if (c.Symbols.IsTerminal(s))
        s = c.Symbols.RandomTerminalOtherThan(s, rng);
    else
        s = c.Symbols.RandomFunctionOfArity(c.Symbols.Arity(s), s, rng);
}

void ConservativeFunctionMutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    int* gene = Gene(c, ind, g);
    const int start = RandInt(rng, 0, c.Shape.Head - 1);
    // Looks at each head position once from a random start, wrapping round: with Head 5 and start
    // 3 the order is 3, 4, 0, 1, 2. The first function found is changed; a head of terminals only
    // is left alone.
    for (int k = 0; k < c.Shape.Head; ++k) {
        int& s = gene[(start + k) % c.Shape.Head];
        if (!c.Symbols.IsTerminal(s)) {
            s = c.Symbols.RandomFunctionOfArity(c.Symbols.Arity(s), s, rng);
            return;
        }
    }
}

void LeafMutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    int* gene = Gene(c, ind, g);
    const int len = c.Shape.Head + c.Shape.Tail;
    const int start = RandInt(rng, 0, len - 1);
    // The same wrapping search, but over head and tail and for a terminal, which may lie in the
    // unexpressed part.
    for (int k = 0; k < len; ++k) {
        int& s = gene[(start + k) % len];
        if (c.Symbols.IsTerminal(s)) {
            s = c.Symbols.RandomTerminalOtherThan(s, rng);
            return;
        }
    }
}

void BiasedLeafMutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    int* gene = Gene(c, ind, g);
    const int orf = Orf(c, ind, g);
    const int start = RandInt(rng, 0, orf - 1);
    // The search wraps within the expressed part, so the terminal that changes is one the gene
    // uses.
    for (int k = 0; k < orf; ++k) {
        int& s = gene[(start + k) % orf];
        if (c.Symbols.IsTerminal(s)) {
            s = c.Symbols.RandomTerminalOtherThan(s, rng);
            return;
        }
    }
}

void TailMutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    Gene(c, ind, g)[c.Shape.Head + RandInt(rng, 0, c.Shape.Tail - 1)] = c.Symbols.RandomTerminal(rng);
}

void StumblingMutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    int* gene = Gene(c, ind, g);
    const int o = RandInt(rng, 0, c.Shape.GeneLength() - 1);
    // The burst stays inside the region of its first symbol.
    const int regionEnd = o < c.Shape.Head                  ? c.Shape.Head
                          : o < c.Shape.Head + c.Shape.Tail ? c.Shape.Head + c.Shape.Tail
                                                            : c.Shape.GeneLength();
    const int len = RandInt(rng, 2, 3);
    // Near the end of a region the burst is cut short: with Head 5 and o = 4 only one symbol
    // changes.
    for (int k = o; k < std::min(regionEnd, o + len); ++k)
        gene[k] = RandomSymbolFor(c, k, rng);
}

void FunctionInsertion(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (!c.Symbols.HasFunctions())
        return;
    const int f = c.Symbols.RandomFunction(rng);
    // Position 0 is allowed, so the function can become the new root. The last head symbol drops
    // out.
    InsertIntoHead(c, Gene(c, ind, RandomGene(c, rng)), RandInt(rng, 0, c.Shape.Head - 1), &f, 1);
}

void Inversion(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (c.Shape.Head < 2)
        return;
    // Leaving out the last position for a gives b room to lie after it, so at least two symbols
    // are reversed. Staying inside the head keeps functions out of the tail.
    const int a = RandInt(rng, 0, c.Shape.Head - 2);
    const int b = RandInt(rng, a + 1, c.Shape.Head - 1);
    Reverse(Gene(c, ind, RandomGene(c, rng)), a, b);
}

void TailInversion(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (c.Shape.Tail < 2)
        return;
    const int a = RandInt(rng, 0, c.Shape.Tail - 2);
    const int b = RandInt(rng, a + 1, c.Shape.Tail - 1);
    Reverse(Gene(c, ind, RandomGene(c, rng)) + c.Shape.Head, a, b);
}

void Permutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    int* gene = Gene(c, ind, g);
    const int orf = Orf(c, ind, g);
    // Genes are read level by level, so the arguments of each symbol follow those of all symbols
    // before it, and the root's begin at 1. For + * a b c, + has its arguments at 1 and 2, and *
    // at 3 and 4.
    int child = 1;
    std::vector<std::pair<int, int>> candidates; // (first child, arity) of functions of arity >= 2
    for (int i = 0; i < orf; ++i) {
        const int arity = c.Symbols.Arity(gene[i]);
        if (arity >= 2)
            candidates.emplace_back(child, arity);
        child += arity;
    }
    if (candidates.empty())
        return;
    const auto [first, arity] = candidates[rng.Below(static_cast<std::uint32_t>(candidates.size()))];
    const int x = first + RandInt(rng, 0, arity - 1);
    // Draws from one value fewer and steps over x, so y is a different argument. With arity 3 and
    // x on the second argument, a draw of 0 stays and a draw of 1 becomes 2.
    int y = first + RandInt(rng, 0, arity - 2);
    if (y >= x)
        ++y;
    // A function may not move from head to tail, so a pair lying across the border is swapped only
    // when both are terminals.
    const bool bothHead = x < c.Shape.Head && y < c.Shape.Head;
    const bool bothTerminals = c.Symbols.IsTerminal(gene[x]) && c.Symbols.IsTerminal(gene[y]);
    if (bothHead || bothTerminals)
        std::swap(gene[x], gene[y]);
}

void ConservativePermutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    int* gene = Gene(c, ind, g);
    const int orf = Orf(c, ind, g);
    int leaves[2 * kMaxChromosomeLength];
    int n = 0;
    // Collects offsets, not symbols. Exchanging two terminals leaves the arity at each place, and
    // so the shape of the tree, unchanged.
    for (int i = 0; i < orf; ++i)
        if (c.Symbols.IsTerminal(gene[i]))
            leaves[n++] = i;
    if (n < 2)
        return;
    const int a = static_cast<int>(rng.Below(n));
    int b = static_cast<int>(rng.Below(n - 1));
    if (b >= a)
        ++b;
    std::swap(gene[leaves[a]], gene[leaves[b]]);
}

void IS(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (c.Shape.Head < 2)
        return;
    const int src = RandomGene(c, rng);
    const int len0 = RandInt(rng, 1, 3);
    const int geneLen = c.Shape.Head + c.Shape.Tail;
    const int start = RandInt(rng, 0, geneLen - 1);
    const int len = std::min(len0, geneLen - start);
    int seg[3];
    // Copied out first, because source and target may be the same gene and the insertion shifts
    // the head.
    std::copy_n(Gene(c, ind, src) + start, len, seg);
    // Inserting at 1 or later keeps the target gene's root in place.
    InsertIntoHead(c, Gene(c, ind, RandomGene(c, rng)), RandInt(rng, 1, c.Shape.Head - 1), seg, len);
}

void RIS(const OperatorContext& c, Individual& ind, Rng& rng)
{
    const int g = RandomGene(c, rng);
    int* gene = Gene(c, ind, g);
    int start = RandInt(rng, 0, c.Shape.Head - 1);
    // Searches forward without wrapping, so the segment begins with a function; if none follows
    // the start, the gene stays as it is.
    while (start < c.Shape.Head && c.Symbols.IsTerminal(gene[start]))
        ++start;
    if (start >= c.Shape.Head)
        return;
    const int len = std::min(RandInt(rng, 1, 3), c.Shape.Head + c.Shape.Tail - start);
    int seg[3];
    std::copy_n(gene + start, len, seg);
    // The function found becomes the root. For the head a + b * with start 1 and length 2, the
    // result is + b a +.
    InsertIntoHead(c, gene, 0, seg, len);
}

void GeneTransp(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (c.Shape.Genes < 2)
        return;
    const int g = RandInt(rng, 1, c.Shape.Genes - 1);
    const int gl = c.Shape.GeneLength();
    // Gene g comes to the front and those before it move back by one: A B C D with g = 2 becomes C
    // A B D. The constants are rotated the same way below.
    std::rotate(ind.Codes.begin(), ind.Codes.begin() + g * gl, ind.Codes.begin() + (g + 1) * gl);
    const int cpg = c.Shape.ConstantsPerGene;
    if (cpg > 0)
        std::rotate(ind.Constants.begin(), ind.Constants.begin() + g * cpg, ind.Constants.begin() + (g + 1) * cpg);
}

void OnePointRec(const OperatorContext& c, Individual& a, Individual& b, Rng& rng)
{
    if (c.Shape.Length() < 2)
        return;
    // The cut lies at 1 or later, so each chromosome keeps at least its first symbol.
    SwapRange(c, a, b, RandInt(rng, 1, c.Shape.Length() - 1), c.Shape.Length());
}

void TwoPointRec(const OperatorContext& c, Individual& a, Individual& b, Rng& rng)
{
    if (c.Shape.Length() < 3)
        return;
    // p2 is the exclusive end, so the first and last symbols are not exchanged. With a length of
    // 3, only position 1 is.
    const int p1 = RandInt(rng, 1, c.Shape.Length() - 2);
    const int p2 = RandInt(rng, p1 + 1, c.Shape.Length() - 1);
    SwapRange(c, a, b, p1, p2);
}

void GeneRec(const OperatorContext& c, Individual& a, Individual& b, Rng& rng)
{
    SwapGene(c, a, b, RandomGene(c, rng));
}

void UniformRecombination(const OperatorContext& c, Individual& a, Individual& b, Rng& rng)
{
    // Exchanges codes position by position while the constants stay where they are, so a Dc symbol
    // that moves refers to the constants of its new chromosome.
    for (int p = 0; p < c.Shape.Length(); ++p)
        if (rng.Chance(0.5))
            std::swap(a.Codes[p], b.Codes[p]);
}

void UniformGeneRecombination(const OperatorContext& c, Individual& a, Individual& b, Rng& rng)
{
    for (int g = 0; g < c.Shape.Genes; ++g)
        if (rng.Chance(0.5))
            SwapGene(c, a, b, g);
}

void NCmutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (ind.Constants.empty())
        return;
    ind.Constants[rng.Below(static_cast<std::uint32_t>(ind.Constants.size()))] = RandomConstant(c.Settings, rng);
}

void NCdcMutation(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (c.Shape.Dc == 0)
        return;
    // Changes which constant a Dc place refers to, not the value of a constant.
    Gene(c, ind, RandomGene(c, rng))[c.Shape.Head + c.Shape.Tail + RandInt(rng, 0, c.Shape.Dc - 1)] =
        RandomDcSymbol(c, rng);
}

void NCdcTransp(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (c.Shape.Dc < 2)
        return;
    int* dc = Gene(c, ind, RandomGene(c, rng)) + c.Shape.Head + c.Shape.Tail;
    const int start = RandInt(rng, 0, c.Shape.Dc - 1);
    const int len = std::min(RandInt(rng, 1, 3), c.Shape.Dc - start);
    int seg[3];
    std::copy_n(dc + start, len, seg);
    const int at = RandInt(rng, 0, c.Shape.Dc - 1);
    // Shortens the copy to fit, then shifts from the right as in InsertIntoHead. In a b c d e,
    // copying d e to place 1 gives a d e b c; what passes the end of the region is lost.
    const int n = std::min(len, c.Shape.Dc - at);
    for (int i = c.Shape.Dc - 1; i >= at + n; --i)
        dc[i] = dc[i - n];
    std::copy_n(seg, n, dc + at);
}

void NCdcInversion(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (c.Shape.Dc < 2)
        return;
    const int a = RandInt(rng, 0, c.Shape.Dc - 2);
    const int b = RandInt(rng, a + 1, c.Shape.Dc - 1);
    Reverse(Gene(c, ind, RandomGene(c, rng)) + c.Shape.Head + c.Shape.Tail, a, b);
}

void NCPermutationDc(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (c.Shape.Dc < 2)
        return;
    int* dc = Gene(c, ind, RandomGene(c, rng)) + c.Shape.Head + c.Shape.Tail;
    std::swap(dc[RandInt(rng, 0, c.Shape.Dc - 1)], dc[RandInt(rng, 0, c.Shape.Dc - 1)]);
}

void NCConstantFineTuning(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (ind.Constants.empty())
        return;
    double& v = ind.Constants[rng.Below(static_cast<std::uint32_t>(ind.Constants.size()))];
    const double range = std::fabs(c.Settings.ConstantUpper - c.Settings.ConstantLower);
    // The step is normally distributed around 0 with one percent of the constant range as its
    // scale: bounds of -10 and 10 give 0.2. Equal bounds count as a range of 1, so the constant
    // can still move.
    const double step = 0.01 * (range > 0 ? range : 1.0) * rng.Normal();
    // For whole numbers a step below 1 could vanish in rounding, so it becomes 1 or -1: 5 with a
    // step of 0.3 goes to 6. The result is not held to the bounds.
    v = KeepType(c, v + (c.Settings.ConstantType == 0 && std::fabs(step) < 1 ? (step < 0 ? -1 : 1) : step));
}

void NCConstantRangeFinding(const OperatorContext& c, Individual& ind, Rng& rng)
{
    if (ind.Constants.empty())
        return;
    double& v = ind.Constants[rng.Below(static_cast<std::uint32_t>(ind.Constants.size()))];
    // Scales by a factor between 0.1 and 10, which changes the magnitude but not the sign. A zero
    // stays zero, and a whole-number 3 scaled by 0.1 rounds to 0.
    v = KeepType(c, v * std::pow(10.0, rng.Uniform(-1.0, 1.0)));
}

void NCConstantInsertion(const OperatorContext& c, Individual& ind, Rng& rng)
{
    // Without a Dc region there would be no entry to tell the inserted terminal which constant it
    // stands for.
    if (c.Shape.Dc == 0)
        return;
    int* gene = Gene(c, ind, RandomGene(c, rng));
    const int len = c.Shape.Head + c.Shape.Tail;
    const int start = RandInt(rng, 0, len - 1);
    for (int k = 0; k < len; ++k) {
        int& s = gene[(start + k) % len];
        if (c.Symbols.IsTerminal(s)) {
            s = codes::kConstantTerminal;
            return;
        }
    }
}

} // namespace ops

bool DrawOnce(double rate, Rng& rng)
{
    // The scaled rate serves directly as the probability. A zero, negative or NaN rate fails p > 0
    // and uses no random number.
    const double p = rate * kRatePositions;
    return p > 0 && rng.Uniform() < p;
}

int DrawEventCount(double rate, Rng& rng)
{
    const double lambda = rate * kRatePositions;
    // Written as a negation so that NaN also gives no events.
    if (!(lambda > 0))
        return 0;
    // Knuth's method; lambda stays small for real rates, and the cap keeps a
    // nonsense rate from stalling a run.
    const double limit = std::exp(-std::min(lambda, 50.0));
    int k = 0;
    double p = rng.Uniform();
    // Counts how many uniform factors it takes to bring the product down to the limit. For lambda
    // 1 the limit is about 0.368: draws of 0.9, 0.5 and 0.7 give 0.9, 0.45 and 0.315, so two
    // events.
    while (p > limit && k < 200) {
        ++k;
        p *= rng.Uniform();
    }
    return k;
}

namespace {

using Unary = void (*)(const OperatorContext&, Individual&, Rng&);
using Binary = void (*)(const OperatorContext&, Individual&, Individual&, Rng&);

// Point mutations: a number of events per chromosome.
const std::pair<Operator, Unary> kPoint[] = {
    {Operator::Mutation, ops::Mutation},
    {Operator::BiasedMutation, ops::BiasedMutation},
    {Operator::ConservativeMutation, ops::ConservativeMutation},
    {Operator::ConservativeFunctionMutation, ops::ConservativeFunctionMutation},
    {Operator::LeafMutation, ops::LeafMutation},
    {Operator::BiasedLeafMutation, ops::BiasedLeafMutation},
    {Operator::TailMutation, ops::TailMutation},
    {Operator::StumblingMutation, ops::StumblingMutation},
    {Operator::FunctionInsertion, ops::FunctionInsertion},
};
// Stretches, roots and genes: at most once per chromosome.
const std::pair<Operator, Unary> kOnce[] = {
    {Operator::Inversion, ops::Inversion},
    {Operator::TailInversion, ops::TailInversion},
    {Operator::Permutation, ops::Permutation},
    {Operator::ConservativePermutation, ops::ConservativePermutation},
    {Operator::IS, ops::IS},
    {Operator::RIS, ops::RIS},
    {Operator::GeneTransp, ops::GeneTransp},
};
// Tried in this order for each chromosome, each with its own draw, so one chromosome can go
// through several of them.
const std::pair<Operator, Binary> kBinary[] = {
    {Operator::OnePointRec, ops::OnePointRec},
    {Operator::TwoPointRec, ops::TwoPointRec},
    {Operator::GeneRec, ops::GeneRec},
    {Operator::UniformRecombination, ops::UniformRecombination},
    {Operator::UniformGeneRecombination, ops::UniformGeneRecombination},
};
// Event counts per chromosome as in kPoint, used only when the shape has constants.
const std::pair<ConstantOperator, Unary> kConstantPoint[] = {
    {ConstantOperator::NCmutation, ops::NCmutation},
    {ConstantOperator::NCdcMutation, ops::NCdcMutation},
    {ConstantOperator::NCConstantFineTuning, ops::NCConstantFineTuning},
    {ConstantOperator::NCConstantRangeFinding, ops::NCConstantRangeFinding},
    {ConstantOperator::NCConstantInsertion, ops::NCConstantInsertion},
};
// At most once per chromosome, as in kOnce.
const std::pair<ConstantOperator, Unary> kConstantOnce[] = {
    {ConstantOperator::NCdcTransp, ops::NCdcTransp},
    {ConstantOperator::NCdcInversion, ops::NCdcInversion},
    {ConstantOperator::NCPermutationDc, ops::NCPermutationDc},
};

} // namespace

void VaryOffspring(const OperatorContext& c, Individual& ind, std::span<const Individual> parents,
                   const Individual& best, Rng& rng)
{
    const OperatorRates& r = c.Settings.Rates;
    // Replacements first: whatever replaces the chromosome still varies below.
    if (rng.Chance(r[Operator::RandomChromosomes])) {
        RandomizeIndividual(c.Shape, c.Symbols, c.Settings, ind, rng);
    } else if (rng.Chance(r[Operator::BestCloning])) {
        // Reached only when the random replacement did not happen: with both rates at 0.1, this is
        // 0.9 * 0.1 = 9% of the cases. The copy brings its Evaluated flag along, so a clone that
        // no operator touches keeps its state.
        ind = best;
    } else if (rng.Chance(r[Operator::RandomCloning]) && !parents.empty()) {
        ind = parents[rng.Below(static_cast<std::uint32_t>(parents.size()))];
    }
    for (const auto& [op, fn] : kPoint)
        for (int k = DrawEventCount(r[op], rng); k > 0; --k) {
            fn(c, ind, rng);
            // Cleared even when the operator found nothing to change; that costs at most a
            // needless evaluation, while a flag left set would keep an outdated fitness.
            ind.Evaluated = false;
        }
    for (const auto& [op, fn] : kOnce)
        if (DrawOnce(r[op], rng)) {
            fn(c, ind, rng);
            ind.Evaluated = false;
        }
    if (c.Shape.HasConstants()) {
        for (const auto& [op, fn] : kConstantPoint)
            for (int k = DrawEventCount(r[op], rng); k > 0; --k) {
                fn(c, ind, rng);
                ind.Evaluated = false;
            }
        for (const auto& [op, fn] : kConstantOnce)
            if (DrawOnce(r[op], rng)) {
                fn(c, ind, rng);
                ind.Evaluated = false;
            }
    }
}

void RecombineOffspring(const OperatorContext& c, std::vector<Individual>& offspring, Rng& rng)
{
    // Starting at 1 keeps the first chromosome out, both as a starter and as a mate.
    RecombineOffspring(c, std::span<Individual>(offspring), 1, offspring.size(), rng);
}

void RecombineOffspring(const OperatorContext& c, std::span<Individual> offspring, std::size_t first, std::size_t last,
                        Rng& rng)
{
    const OperatorRates& r = c.Settings.Rates;
    last = std::min(last, offspring.size());
    // A pair needs two chromosomes. Returning here also keeps the unsigned subtraction below from
    // wrapping when last lies before first.
    if (last <= first + 1)
        return;
    const auto n = static_cast<std::uint32_t>(last - first);
    // A recombination changes two chromosomes: starting one with half the
    // probability keeps each chromosome's share at rate * kRatePositions (it
    // is the mate of others as often as it starts one itself).
    for (std::size_t i = first; i < last; ++i)
        for (const auto& [op, fn] : kBinary)
            if (DrawOnce(r[op] * 0.5, rng)) {
                std::size_t mate = first + rng.Below(n);
                // A chromosome that draws itself takes the next one instead, wrapping inside the
                // range: for first 1 and last 5, chromosome 4 drawing 4 is paired with 1.
                if (mate == i)
                    mate = mate == last - 1 ? first : mate + 1;
                fn(c, offspring[i], offspring[mate], rng);
                offspring[i].Evaluated = false;
                offspring[mate].Evaluated = false;
            }
}

void ApplyOperators(const OperatorContext& c, std::vector<Individual>& offspring,
                    const std::vector<Individual>& parents, const Individual& best, Rng& rng)
{
    // offspring[0] passes through both steps unchanged. All the others finish their own variation
    // before any pair is recombined, so the exchange works on the varied chromosomes.
    for (std::size_t i = 1; i < offspring.size(); ++i)
        VaryOffspring(c, offspring[i], parents, best, rng);
    RecombineOffspring(c, offspring, rng);
}

} // namespace engine
