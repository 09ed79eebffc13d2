#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Genome.h"

namespace engine {

// One node of a laid-out expression tree, as the tree drawing reads it
// (44 bytes, no padding).
struct TreeNode {
    std::int32_t Gene = -10000;
    std::int32_t NodeType = -1;     // 1 terminal, 2 function, 3 random numerical constant
    std::int32_t FunctionIndex = 0; // function-set index of a function node
    std::int32_t SymbolIndex = 0;   // terminal: variable (< 2000) or static UDF index; constant: its index
    float X = -10000;
    float Y = -10000; // tree level, 0 at the root
    float ChildX[4] = {-10000, -10000, -10000, -10000};
    float Extra = -10000;
};
static_assert(sizeof(TreeNode) == 44, "the tree drawing reads 44-byte records");

namespace tree {
inline constexpr std::int32_t kTerminal = 1, kFunction = 2, kConstant = 3;
inline constexpr float kAbsent = -10000.0f;
} // namespace tree

// Lays out the expressed tree of one gene: the nodes in K-expression order
// (breadth first). Leaves stand one unit apart from left to right in the
// order a depth-first walk meets them; a function stands above the middle of
// its first and last child. Children beyond the fourth are not recorded.
std::vector<TreeNode> LayOutGene(const GenomeShape& shape, const SymbolSet& symbols, std::span<const int> chromosome,
                                 int gene);

// The tree layout entry points as the model drawing calls them, on one
// thread: Init reads the run's function set and head size from the working
// run file and takes the chromosome (and the constants of kinds 2 and 3);
// CreateTreeFF lays out one gene; get_NextPosition hands its nodes out one by
// one (0: a node was written; 1: the gene has no further node); End forgets
// everything. Init answers 0, or -1 when the run cannot be read or the
// chromosome does not fit it.
long CreateTreeFF_Init(long reserved, const std::string& runPath, std::span<const int> chromosome,
                       std::span<const double> constants = {});
long CreateTreeFF(long gene);
long get_NextPosition(TreeNode& node);
void CreateTreeFF_End();

} // namespace engine
