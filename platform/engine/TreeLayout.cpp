/*
 * Turns one gene of a chromosome into tree nodes with drawing positions and hands them out one at
 * a time. The layout takes two passes: a scan in K-expression order sets each node's kind and
 * finds its first child, then a recursive walk sets the coordinates. The entry points share one
 * locked session, used in the order Init, CreateTreeFF, get_NextPosition until it answers 1, then
 * End. CreateTreeFF may be repeated for other genes after a single Init.
 */
#include "platform/engine/TreeLayout.h"

#include <algorithm>
#include <mutex>

#include "platform/engine/Program.h"
#include "platform/engine/RunFileProblem.h"

namespace engine {
namespace {

// Second pass of the layout. FirstChild must be filled for every position before Place starts at
// the root, and Nodes must not be resized during the walk, since Place holds a reference into it.
struct Walk {
    const SymbolSet& Symbols;
    std::span<const int> Gene;
    std::vector<int> FirstChild;
    std::vector<TreeNode>& Nodes;
    float NextLeaf = 0;

    // Places the subtree rooted at K-expression position `i`; returns its x.
    float Place(int i, int level)
    {
        TreeNode& n = Nodes[i];
        n.Y = static_cast<float>(level);
        const int arity = std::max(0, Symbols.Arity(Gene[i]));
        if (arity == 0) {
            n.X = NextLeaf;
            NextLeaf += 1;
            return n.X;
        }
        float first = 0, last = 0;
        // Children are placed before their parent, whose x depends on theirs. For a root with a
        // two-leaf function and then a leaf, the inner leaves get 0 and 1, their function 0.5, the
        // other leaf 2, and the root (0.5 + 2) / 2 = 1.25.
        for (int a = 0; a < arity; ++a) {
            const float x = Place(FirstChild[i] + a, level + 1);
            if (a == 0)
                first = x;
            last = x;
            // ChildX has four slots. Later children are still placed, and the last one still
            // counts for the centring.
            if (a < 4)
                Nodes[i].ChildX[a] = x;
        }
        Nodes[i].X = (first + last) / 2;
        return Nodes[i].X;
    }
};

struct Session {
    std::mutex Lock;
    bool Ready = false;
    GenomeShape Shape;
    SymbolSet Symbols;
    std::vector<int> Chromosome;
    std::vector<TreeNode> Pending;
    // Index in Pending of the node handed out next.
    std::size_t Next = 0;
};

Session& TheSession()
{
    static Session s;
    return s;
}

} // namespace

std::vector<TreeNode> LayOutGene(const GenomeShape& shape, const SymbolSet& symbols, std::span<const int> chromosome,
                                 int gene)
{
    std::vector<TreeNode> nodes;
    if (gene < 0 || gene >= shape.Genes || static_cast<int>(chromosome.size()) < shape.Length())
        return nodes;
    // A gene is laid out as head, tail and then the Dc part, whose entries say which constant each
    // constant terminal uses.
    const auto codes = chromosome.subspan(shape.GeneStart(gene), shape.Head + shape.Tail);
    const auto dc = chromosome.subspan(shape.GeneStart(gene) + shape.Head + shape.Tail, shape.Dc);
    const int orf = OrfLength(symbols, codes);
    nodes.resize(orf);
    Walk walk{symbols, codes, std::vector<int>(orf, 0), nodes};
    // The root takes position 0, so the first free child position is 1, and each node claims as
    // many positions as its arity. With arities 2, 2, 0, 0, 0 the first two nodes have their first
    // children at 1 and 3.
    int next = 1, constantK = 0;
    for (int i = 0; i < orf; ++i) {
        walk.FirstChild[i] = next;
        const int code = codes[i];
        const int arity = std::max(0, symbols.Arity(code));
        next += arity;
        TreeNode& n = nodes[i];
        n.Gene = gene;
        n.Extra = 0;
        if (arity > 0) {
            n.NodeType = tree::kFunction;
            n.FunctionIndex = code;
        } else if (code == codes::kConstantTerminal) {
            // The n-th constant terminal in K-expression order takes the n-th Dc entry; once the
            // entries run out the index is 0.
            n.NodeType = tree::kConstant;
            n.SymbolIndex = constantK < static_cast<int>(dc.size()) ? codes::ConstantIndex(dc[constantK]) : 0;
            ++constantK;
        } else {
            n.NodeType = tree::kTerminal;
            n.SymbolIndex = code >= 0 ? code : codes::VariableIndex(code);
        }
    }
    if (orf > 0)
        walk.Place(0, 0);
    return nodes;
}

long CreateTreeFF_Init(long /*reserved*/, const std::string& runPath, std::span<const int> chromosome,
                       std::span<const double> constants)
{
    Session& s = TheSession();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Ready = false;
    s.Pending.clear();
    s.Next = 0;
    try {
        // The function set and the number of variables: the records stay unread.
        const Problem p = LoadProblem(runPath, false);
        const EvolutionSettings& st = p.Settings;
        // Passing constants also selects the gene layout with constants, which changes the
        // expected chromosome length. Their values are not kept, as a node carries only a
        // constant's index.
        const bool withConstants = st.HasConstants() || !constants.empty();
        s.Symbols = SymbolSet(p.Functions, p.Training.Variables, withConstants);
        GenomeShape one =
            GenomeShape::Make(1, st.Head, std::max(1, s.Symbols.MaxArity()), withConstants, st.ConstantsPerGene);
        const int genes = static_cast<int>(chromosome.size()) / std::max(1, one.GeneLength());
        s.Shape =
            GenomeShape::Make(genes, st.Head, std::max(1, s.Symbols.MaxArity()), withConstants, st.ConstantsPerGene);
        // Ready is still false here, so a chromosome that does not fit leaves CreateTreeFF
        // refusing to work.
        if (genes < 1 || static_cast<int>(chromosome.size()) != s.Shape.Length()
            || !IsValidChromosome(s.Shape, s.Symbols, chromosome))
            return -1;
        s.Chromosome.assign(chromosome.begin(), chromosome.end());
        s.Ready = true;
        return 0;
    } catch (...) {
        return -1;
    }
}

long CreateTreeFF(long gene)
{
    Session& s = TheSession();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Nodes of the previous gene not yet fetched are dropped, even when this call fails.
    s.Pending.clear();
    s.Next = 0;
    if (!s.Ready)
        return -1;
    s.Pending = LayOutGene(s.Shape, s.Symbols, s.Chromosome, static_cast<int>(gene));
    return s.Pending.empty() ? -1 : 0;
}

long get_NextPosition(TreeNode& node)
{
    Session& s = TheSession();
    std::lock_guard<std::mutex> guard(s.Lock);
    // Also the answer when no gene has been laid out; node is then left untouched.
    if (s.Next >= s.Pending.size())
        return 1;
    node = s.Pending[s.Next++];
    return 0;
}

void CreateTreeFF_End()
{
    Session& s = TheSession();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Ready = false;
    s.Pending.clear();
    s.Chromosome.clear();
    s.Next = 0;
}

} // namespace engine
