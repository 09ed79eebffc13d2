/*
 * Lays out random genes from three function sets and checks the geometry of the trees, not exact
 * positions. Each case builds a symbol set and a genome shape, draws 20 individuals and passes
 * their genes to LayOutGene. The nodes are then grouped by Y, and two rules are checked: a parent
 * stands within its children's span, and neighbours on a level are at least one column apart.
 */
#include "platform/engine/TreeLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/engine/Rng.h"

namespace {

using namespace engine;

// Random genes of a function set with arities 1 to 4: deep trees (long
// heads of one-argument functions) and wide ones (four-argument functions).
struct Case {
    const char* title;
    std::vector<std::pair<int, int>> functions; // index, arity
    int head;
};

TEST(TreeLayout, NodesOfDeepAndWideTreesNeverOverlap)
{
    const Case cases[] = {
        {"deep", {{4, 1}, {5, 1}, {17, 1}, {0, 2}}, 60},
        {"wide", {{42, 4}, {44, 4}, {41, 3}}, 20},
        {"mixed", {{0, 2}, {4, 1}, {56, 3}, {62, 4}}, 40},
    };
    for (const Case& c : cases) {
        std::vector<FunctionSetEntry> fs;
        for (const auto& [index, arity] : c.functions) {
            FunctionSetEntry e;
            e.Index = index;
            e.Arity = arity;
            fs.push_back(e);
        }
        const SymbolSet symbols(fs, 3, true);
        const GenomeShape shape = GenomeShape::Make(3, c.head, symbols.MaxArity(), true, 4);
        EvolutionSettings settings;
        settings.EngineKind = 2;
        // The seed is fixed and set anew for each case, so a failure repeats and does not depend
        // on the cases before it.
        Rng rng(99);
        for (int trial = 0; trial < 20; ++trial) {
            Individual ind;
            RandomizeIndividual(shape, symbols, settings, ind, rng);
            for (int g = 0; g < shape.Genes; ++g) {
                const std::vector<TreeNode> nodes = LayOutGene(shape, symbols, ind.Codes, g);
                ASSERT_FALSE(nodes.empty()) << c.title;
                std::map<float, std::vector<float>> levels;
                for (const TreeNode& n : nodes) {
                    levels[n.Y].push_back(n.X);
                    // A parent stands within the span of its children.
                    float lo = 1e9f, hi = -1e9f;
                    for (float x : n.ChildX)
                        if (x != tree::kAbsent) {
                            lo = std::min(lo, x);
                            hi = std::max(hi, x);
                            EXPECT_GT(x, tree::kAbsent);
                        }
                    // A node without children leaves lo at 1e9 and hi at -1e9, so the span check
                    // is skipped for it.
                    if (lo <= hi) {
                        EXPECT_GE(n.X, lo) << c.title;
                        EXPECT_LE(n.X, hi) << c.title;
                    }
                }
                // Nodes of one level stand at least one column apart.
                for (auto& [level, xs] : levels) {
                    std::sort(xs.begin(), xs.end());
                    // After sorting, the gaps between neighbours are enough: if each is at least
                    // 1, so is the distance between any two nodes.
                    for (std::size_t i = 1; i < xs.size(); ++i)
                        EXPECT_GE(xs[i] - xs[i - 1], 1.0f) << c.title << " level " << level;
                }
            }
        }
    }
}

} // namespace
