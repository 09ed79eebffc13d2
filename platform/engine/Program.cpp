/*
 * Turns a chromosome into a postfix program for a stack evaluation. For each gene Decode asks
 * OrfLength how much is expressed, records in one pass where each node's arguments lie, and lets
 * Emit walk the tree, appending arguments before their function. The functions after Decode read
 * the finished steps; GeneFirstStep and GeneSteps rely on gene sizes and link steps being laid out
 * exactly as Decode does it.
 */
#include "platform/engine/Program.h"

#include <algorithm>
#include <bit>

namespace engine {

// Decode adds to these counters, so a reused program must start from zero.
void Program::Clear()
{
    Ops.clear();
    GeneSizes.clear();
    Size = Literals = MaxDepth = ConstantUses = 0;
}

int OrfLength(const SymbolSet& symbols, std::span<const int> gene)
{
    // Argument places still open: each symbol fills one and opens as many as its arity. Arities 2,
    // 1, 0, 0 take need from 1 through 2, 2, 1 to 0, a length of 4.
    int need = 1;
    int i = 0;
    const int n = static_cast<int>(gene.size());
    while (need > 0 && i < n) {
        need += symbols.Arity(gene[i]) - 1;
        ++i;
    }
    return i;
}

namespace {

// Emits the subtree rooted at K-expression position `node` in postfix order;
// child positions follow from the arities of the nodes before them, counted
// in `firstChild`. Returns the stack depth the subtree needs.
int Emit(const SymbolSet& symbols, std::span<const int> gene, const std::vector<int>& firstChild, int node,
         std::span<const double> geneConstants, std::span<const int> dc, int& constantCursor,
         const std::vector<int>& constantOrder, Program& out)
{
    const int code = gene[node];
    const int arity = symbols.Arity(code);
    int depth = 1;
    for (int a = 0; a < arity; ++a) {
        const int d = Emit(symbols, gene, firstChild, firstChild[node] + a, geneConstants, dc, constantCursor,
                           constantOrder, out);
        // While argument a is computed, a earlier results wait on the stack: arguments of depths 1
        // and 2 need max(1, 2 + 1) = 3.
        depth = std::max(depth, d + a);
    }
    Op op;
    op.Arity = static_cast<std::uint8_t>(arity);
    if (arity > 0) {
        op.Type = symbols.IsDdf(code) ? OpType::Ddf : OpType::Function;
        op.Arg = code;
    } else if (code == codes::kConstantTerminal) {
        // The k-th "?" of the K-expression takes the constant named by the
        // k-th Dc symbol.
        op.Type = OpType::Constant;
        // Numbered along the K-expression, not along this walk: in + * ? ? a the walk meets
        // position 3 before position 2, yet position 2 takes the first Dc symbol.
        const int k = constantOrder[node];
        const int ci = codes::ConstantIndex(dc[k]);
        op.Value = geneConstants[ci];
        op.Arg = ci;
        ++out.ConstantUses;
    } else if (code >= 0) {
        op.Type = OpType::Variable; // static UDF: a derived column after the inputs
        op.Arg = symbols.UdfColumn(code);
    } else {
        op.Type = OpType::Variable;
        op.Arg = codes::VariableIndex(code);
        ++out.Literals;
    }
    out.Ops.push_back(op);
    return depth;
}

} // namespace

void Decode(const GenomeShape& shape, const SymbolSet& symbols, std::span<const int> codes,
            std::span<const double> constants, int linkingFunction, Program& out)
{
    out.Clear();
    // Reused between calls, with one pair per thread so that parallel decoding does not collide.
    thread_local std::vector<int> firstChild, constantOrder;
    const int linkArity = 2;
    for (int g = 0; g < shape.Genes; ++g) {
        const auto gene = codes.subspan(shape.GeneStart(g), shape.Head + shape.Tail);
        const auto dc = codes.subspan(shape.GeneStart(g) + shape.Head + shape.Tail, shape.Dc);
        const int orf = OrfLength(symbols, gene);
        firstChild.assign(orf, 0);
        constantOrder.assign(orf, 0);
        // The root is position 0, so arguments start at 1: arities 2, 1, 0, 0 give firstChild 1,
        // 3, 4, 4.
        int next = 1, constants_k = 0;
        for (int i = 0; i < orf; ++i) {
            firstChild[i] = next;
            next += symbols.Arity(gene[i]);
            if (gene[i] == codes::kConstantTerminal)
                constantOrder[i] = constants_k++;
        }
        int cursor = 0;
        const auto geneConstants = shape.HasConstants()
                                       ? constants.subspan(g * shape.ConstantsPerGene, shape.ConstantsPerGene)
                                       : std::span<const double>();
        const int depth = Emit(symbols, gene, firstChild, 0, geneConstants, dc, cursor, constantOrder, out);
        out.GeneSizes.push_back(orf);
        out.Size += orf;
        // The running result of the earlier genes sits below this gene.
        out.MaxDepth = std::max(out.MaxDepth, depth + (g > 0 ? 1 : 0));
        // Genes a, b, c become a b link c link. Links count in neither Size nor GeneSizes.
        if (g > 0) {
            Op link;
            link.Type = OpType::Function;
            link.Arity = linkArity;
            link.Arg = linkingFunction;
            out.Ops.push_back(link);
        }
    }
}

std::size_t GeneFirstStep(const Program& program, int gene)
{
    std::size_t first = 0;
    for (int g = 0; g < gene; ++g)
        first += static_cast<std::size_t>(program.GeneSizes[g]);
    // Gene 1 is the first to be followed by a link, so sizes 4, 3, 5 put gene 2 at 4 + 3 + 1 = 8.
    return first + static_cast<std::size_t>(std::max(0, gene - 1));
}

void GeneSteps(const Program& program, int gene, Program& out)
{
    const std::size_t first = GeneFirstStep(program, gene);
    const auto begin = program.Ops.begin() + static_cast<std::ptrdiff_t>(first);
    // The target must not be program itself, whose steps would be gone before the copy. Only Ops
    // and MaxDepth get filled; the whole program's depth is enough for one gene.
    out.Clear();
    out.Ops.assign(begin, begin + program.GeneSizes[gene]);
    out.MaxDepth = program.MaxDepth;
}

std::uint64_t StepsKey(const Program& program, std::size_t first, std::size_t count)
{
    std::uint64_t h = 0x9E37'79B9'7F4A'7C15ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v + 0x9E37'79B9'7F4A'7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51'AFD7'ED55'8CCDull;
        h ^= h >> 33;
    };
    for (std::size_t k = first; k < first + count; ++k) {
        const Op& op = program.Ops[k];
        // The cast to 32 bits keeps a negative Arg from spreading its sign over the type and arity
        // bits.
        mix((static_cast<std::uint64_t>(op.Type) << 40) ^ (static_cast<std::uint64_t>(op.Arity) << 32)
            ^ static_cast<std::uint32_t>(op.Arg));
        if (op.Type == OpType::Constant)
            mix(std::bit_cast<std::uint64_t>(op.Value));
    }
    mix(count);
    // The result is never 0. Equal keys do not prove equal steps.
    return h == 0 ? 1 : h;
}

void CountVariables(const Program& program, std::size_t variables, std::vector<int>& counts)
{
    counts.assign(variables, 0);
    // Arg is a column only for variables. Derived columns at or beyond the given number are
    // skipped.
    for (const Op& op : program.Ops)
        if (op.Type == OpType::Variable && op.Arg >= 0 && static_cast<std::size_t>(op.Arg) < variables)
            ++counts[op.Arg];
}

} // namespace engine
