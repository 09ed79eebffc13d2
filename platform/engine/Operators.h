#pragma once
#include <span>
#include <vector>

#include "platform/engine/Genome.h"
#include "platform/engine/Rng.h"

namespace engine {

// What every operator needs to keep chromosomes valid: the layout, the
// symbols and the constants' settings.
struct OperatorContext {
    const GenomeShape& Shape;
    const SymbolSet& Symbols;
    const EvolutionSettings& Settings;
};

// Each operator changes one chromosome (two for recombination) in place and
// keeps it valid: heads may hold any symbol, tails only terminals, Dc domains
// only indices of the gene's constants. Applying one is one event; how many
// events a chromosome gets per generation follows from the rates (see
// ApplyOperators).
namespace ops {
// Replaces one symbol anywhere: a head symbol by any symbol, a tail symbol by
// a terminal, a Dc symbol by a constant index.
void Mutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Replaces one symbol of the expressed part (open reading frame) of a gene.
void BiasedMutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Replaces a symbol by one of its own kind: a function by another of the same
// arity, a terminal by another terminal, a Dc symbol by another index.
void ConservativeMutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Replaces a function of a head by another function of the same arity.
void ConservativeFunctionMutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Replaces a terminal (head or tail) by another terminal.
void LeafMutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Replaces a terminal of a gene's expressed part by another terminal.
void BiasedLeafMutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Replaces one tail symbol by a terminal.
void TailMutation(const OperatorContext& c, Individual& ind, Rng& rng);
// A burst: a run of two or three neighbouring symbols of one region replaced.
void StumblingMutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Inserts a random function at a head position; the rest of the head shifts
// right and its last symbol drops out.
void FunctionInsertion(const OperatorContext& c, Individual& ind, Rng& rng);
// Reverses a stretch of a gene's head.
void Inversion(const OperatorContext& c, Individual& ind, Rng& rng);
// Reverses a stretch of a gene's tail.
void TailInversion(const OperatorContext& c, Individual& ind, Rng& rng);
// Exchanges the roots of two argument subtrees of one function of the
// expressed part where both stay valid (both in the head, or both terminals).
void Permutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Exchanges two terminals of a gene's expressed part: the tree's shape stays.
void ConservativePermutation(const OperatorContext& c, Individual& ind, Rng& rng);
// Insertion-sequence transposition: a stretch of 1 to 3 symbols is copied
// into a head after its root; the head shifts right, its end drops out.
void IS(const OperatorContext& c, Individual& ind, Rng& rng);
// Root transposition: a stretch starting at a function is copied to the root
// of its gene, the head shifting right.
void RIS(const OperatorContext& c, Individual& ind, Rng& rng);
// A gene (with its Dc domain and constants) moves to the front.
void GeneTransp(const OperatorContext& c, Individual& ind, Rng& rng);
// Two chromosomes exchange everything after one point.
void OnePointRec(const OperatorContext& c, Individual& a, Individual& b, Rng& rng);
// Two chromosomes exchange the stretch between two points.
void TwoPointRec(const OperatorContext& c, Individual& a, Individual& b, Rng& rng);
// Two chromosomes exchange one whole gene with its constants.
void GeneRec(const OperatorContext& c, Individual& a, Individual& b, Rng& rng);
// Two chromosomes exchange each symbol with even odds.
void UniformRecombination(const OperatorContext& c, Individual& a, Individual& b, Rng& rng);
// Two chromosomes exchange each whole gene with even odds.
void UniformGeneRecombination(const OperatorContext& c, Individual& a, Individual& b, Rng& rng);

// Random constants and Dc domains.
// A constant of a gene gets a new random value from the range.
void NCmutation(const OperatorContext& c, Individual& ind, Rng& rng);
// A Dc symbol names another constant.
void NCdcMutation(const OperatorContext& c, Individual& ind, Rng& rng);
// A stretch of 1 to 3 Dc symbols is copied to another place of the same Dc,
// shifting it right.
void NCdcTransp(const OperatorContext& c, Individual& ind, Rng& rng);
// A stretch of a Dc domain is reversed.
void NCdcInversion(const OperatorContext& c, Individual& ind, Rng& rng);
// Two Dc symbols of a gene exchange places.
void NCPermutationDc(const OperatorContext& c, Individual& ind, Rng& rng);
// A constant moves a little: c + 0.01 (upper - lower) N(0, 1).
void NCConstantFineTuning(const OperatorContext& c, Individual& ind, Rng& rng);
// A constant changes magnitude: c * 10^u, u uniform in [-1, 1].
void NCConstantRangeFinding(const OperatorContext& c, Individual& ind, Rng& rng);
// A terminal of a gene becomes the constant terminal "?".
void NCConstantInsertion(const OperatorContext& c, Individual& ind, Rng& rng);
} // namespace ops

// How the operator rates are read. A rate is the chance per position of a
// chromosome of the default shape (three genes of head 8 over
// two-argument functions: kRatePositions positions), the shape the
// strategies' presets were set for; a chromosome of any other shape gets the
// same variation per chromosome, so that large models keep evolving:
// - point mutations (the mutations, function insertion, and the constants'
//   mutation, fine tuning, range finding, insertion and Dc mutation): on
//   average rate * kRatePositions events per chromosome, at random
//   positions. The presets add up to about two point mutations per
//   chromosome, the usual practice of gene expression programming;
// - inversion, permutation and transposition (of stretches, roots, genes
//   and Dc domains): a chromosome undergoes each with the probability
//   rate * kRatePositions (at most 1);
// - recombination: a chromosome takes part in each kind with the same
//   probability, as starter or as partner.
// Read per position of the chromosome itself, the presets gave a chromosome
// of 10 genes of head 30 some 45 events and 14 recombinations per
// generation, and its models stopped improving.
inline constexpr int kRatePositions = 51;

// Number of point-mutation events of one chromosome: Poisson(rate *
// kRatePositions).
int DrawEventCount(double rate, Rng& rng);
// Whether a chromosome undergoes an operator of the per-chromosome kind.
bool DrawOnce(double rate, Rng& rng);

// Reproduction after selection, in two steps. First each offspring alone
// (VaryOffspring): it may become a random chromosome, a clone of a random
// parent or a clone of the best (rates as probabilities per chromosome), and
// then receives the events of every operator of one chromosome. Then the
// offspring in pairs (RecombineOffspring): partners are other offspring. The
// rates are read as above (kRatePositions). offspring[0] is the elite clone
// and is left alone. An offspring that an operator touched is marked for
// evaluation. The first step touches one offspring only, so offspring can go
// through it in parallel, each with its own generator.
void VaryOffspring(const OperatorContext& c, Individual& ind, std::span<const Individual> parents,
                   const Individual& best, Rng& rng);
void RecombineOffspring(const OperatorContext& c, std::vector<Individual>& offspring, Rng& rng);
// The second step within offspring[first, last) only: partners come from the
// same stretch (the whole of it may take part; see RecombineOffspring for
// the elite).
void RecombineOffspring(const OperatorContext& c, std::span<Individual> offspring, std::size_t first, std::size_t last,
                        Rng& rng);
// Both steps in turn on one generator.
void ApplyOperators(const OperatorContext& c, std::vector<Individual>& offspring,
                    const std::vector<Individual>& parents, const Individual& best, Rng& rng);

} // namespace engine
