#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Genome.h"

namespace engine {

enum class OpType : std::uint8_t {
    Variable,
    Constant,
    Function,
    Ddf,
    // Values computed beforehand: column Arg of the evaluator's shared
    // columns (Evaluator::UseSharedColumns), read in place.
    Shared
};

// One step of a flat postfix program: the arguments of a function are the
// values of the steps before it, so evaluation is a single pass with a stack.
struct Op {
    OpType Type = OpType::Variable;
    std::uint8_t Arity = 0;
    int Arg = 0;        // variable column, catalogue index or DDF index
    double Value = 0.0; // constant value
};

// A chromosome decoded once: its genes' expression trees read breadth-first
// from the K-expressions, written in postfix order and joined left to right
// by the linking function: ((g0 L g1) L g2) ...
struct Program {
    std::vector<Op> Ops;
    std::vector<int> GeneSizes; // nodes of each gene's expression (its ORF)
    int Size = 0;               // total nodes of the genes, linking not counted
    int Literals = 0;           // occurrences of input variables
    int MaxDepth = 0;           // stack slots that evaluation needs
    int ConstantUses = 0;

    void Clear();
};

// Length of the open reading frame of the gene starting at `gene[0]`: the
// number of leading symbols the expression tree uses.
int OrfLength(const SymbolSet& symbols, std::span<const int> gene);

// Decodes into `out`, reusing its storage. Symbols must be valid for the set
// (see IsValidChromosome).
void Decode(const GenomeShape& shape, const SymbolSet& symbols, std::span<const int> codes,
            std::span<const double> constants, int linkingFunction, Program& out);

// The first step of gene g in a decoded program: the genes follow one
// another, each but the first followed by its linking step.
std::size_t GeneFirstStep(const Program& program, int gene);
// The steps of gene g of a decoded program as a program of their own.
void GeneSteps(const Program& program, int gene, Program& out);
// A 64-bit fingerprint of the steps [first, first + count) of a program
// (never 0): equal steps give equal keys, others collide with odds of about
// 2^-64.
std::uint64_t StepsKey(const Program& program, std::size_t first, std::size_t count);

// Input variables that the program uses, as counts per variable index.
void CountVariables(const Program& program, std::size_t variables, std::vector<int>& counts);

} // namespace engine
