/*
 * Checks the tree layout against positions worked out by hand, and the answers given to bad
 * requests. A two-gene chromosome is compared node by node, and a smaller one shows how constants
 * find their index. The last test goes through the entry points in calling order, from Init to
 * End, with a run file that cannot be read.
 */
#include "platform/engine/TreeLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace engine;

// Functions + (0) and * (2), inputs d0 and d1; head 3, tail 4.
struct TwoGenes {
    SymbolSet Symbols;
    GenomeShape Shape;
    std::vector<int> Chromosome;

    TwoGenes()
    {
        std::vector<FunctionSetEntry> f(2);
        f[0].Index = 0;
        f[1].Index = 2;
        Symbols = SymbolSet(f, 2, false);
        // Each gene has 3 head codes and 3 * (2 - 1) + 1 = 4 tail codes, so two genes take 2 * 7 =
        // 14.
        Shape = GenomeShape::Make(2, 3, 2, false, 0);
        const int d0 = codes::VariableCode(0), d1 = codes::VariableCode(1);
        // Gene 0: + * d0 d0 d1 ... reads (d0 * d1) + d0. Gene 1: d1 alone.
        Chromosome = {0, 2, d0, d0, d1, d0, d1, d1, 0, d0, d0, d0, d0, d0};
    }
};

TEST(TreeLayout, AKnownTwoGeneChromosome)
{
    TwoGenes t;
    ASSERT_EQ(t.Shape.Length(), 14);
    const std::vector<TreeNode> g0 = LayOutGene(t.Shape, t.Symbols, t.Chromosome, 0);
    ASSERT_EQ(g0.size(), 5u);
    struct Expected {
        int Type, Function, Symbol;
        float X, Y, C0, C1;
    };
    // Nodes are expected in the gene's reading order, level by level. A parent is centred over its
    // children: * at (0 + 1) / 2 = 0.5, then + at (0.5 + 2) / 2 = 1.25.
    const Expected e[] = {
        {tree::kFunction, 0, 0, 1.25f, 0, 0.5f, 2},    // +
        {tree::kFunction, 2, 0, 0.5f, 1, 0, 1},        // *
        {tree::kTerminal, 0, 0, 2, 1, -10000, -10000}, // d0, second child of +
        {tree::kTerminal, 0, 0, 0, 2, -10000, -10000}, // d0 under *
        {tree::kTerminal, 0, 1, 1, 2, -10000, -10000}, // d1 under *
    };
    for (std::size_t i = 0; i < g0.size(); ++i) {
        EXPECT_EQ(g0[i].Gene, 0);
        EXPECT_EQ(g0[i].NodeType, e[i].Type) << i;
        EXPECT_EQ(g0[i].FunctionIndex, e[i].Function) << i;
        EXPECT_EQ(g0[i].SymbolIndex, e[i].Symbol) << i;
        EXPECT_FLOAT_EQ(g0[i].X, e[i].X) << i;
        EXPECT_FLOAT_EQ(g0[i].Y, e[i].Y) << i;
        EXPECT_FLOAT_EQ(g0[i].ChildX[0], e[i].C0) << i;
        EXPECT_FLOAT_EQ(g0[i].ChildX[1], e[i].C1) << i;
        EXPECT_FLOAT_EQ(g0[i].ChildX[2], tree::kAbsent) << i;
    }
    const std::vector<TreeNode> g1 = LayOutGene(t.Shape, t.Symbols, t.Chromosome, 1);
    // Gene 1 starts with a terminal, so its tree is a single node and the six codes after it stay
    // unread.
    ASSERT_EQ(g1.size(), 1u);
    EXPECT_EQ(g1[0].Gene, 1);
    EXPECT_EQ(g1[0].NodeType, tree::kTerminal);
    EXPECT_EQ(g1[0].SymbolIndex, 1);
    EXPECT_FLOAT_EQ(g1[0].X, 0);
    EXPECT_FLOAT_EQ(g1[0].Y, 0);

    EXPECT_TRUE(LayOutGene(t.Shape, t.Symbols, t.Chromosome, 2).empty()) << "no third gene";
    EXPECT_TRUE(LayOutGene(t.Shape, t.Symbols, std::vector<int>{0, 2}, 0).empty()) << "short chromosome";
}

TEST(TreeLayout, ConstantsTakeTheirIndexFromTheDcDomain)
{
    std::vector<FunctionSetEntry> f(1);
    f[0].Index = 0;
    const SymbolSet symbols(f, 1, true);
    const GenomeShape shape = GenomeShape::Make(1, 1, 2, true, 3);
    ASSERT_EQ(shape.Length(), 5); // head 1, tail 2, Dc 2
    const int q = codes::kConstantTerminal;
    // The constant terminals take the Dc codes in order: the first gets 2, the second 1.
    // Descending codes tell this apart from numbering the constants by position.
    const std::vector<int> chromosome{0, q, q, codes::ConstantCode(2), codes::ConstantCode(1)};
    const std::vector<TreeNode> nodes = LayOutGene(shape, symbols, chromosome, 0);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].NodeType, tree::kConstant);
    EXPECT_EQ(nodes[1].SymbolIndex, 2);
    EXPECT_EQ(nodes[2].SymbolIndex, 1);
}

TEST(TreeLayout, EntryPointsRefuseAnUnreadableRunAndEndCleanly)
{
    const std::vector<int> chromosome{0};
    EXPECT_NE(CreateTreeFF_Init(0, "/nonexistent/run.gep", chromosome), 0);
    EXPECT_NE(CreateTreeFF(0), 0);
    TreeNode node;
    EXPECT_EQ(get_NextPosition(node), 1);
    EXPECT_EQ(node.NodeType, -1) << "nothing written";
    CreateTreeFF_End();
    // End may follow a failed Init, and the answer stays 1, with no node to give.
    EXPECT_EQ(get_NextPosition(node), 1);
}

} // namespace
