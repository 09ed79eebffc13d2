#pragma once

// Symbol codes of a chromosome, shared by the core and the engine.
//
// A gene of engine kinds 0 and 1 is head + tail codes; a gene of kinds 2 and
// 3 is head + tail + Dc codes, the Dc domain naming constants of its gene.
//   code >= 0                 function with that index in the function set
//   -1 .. -kMaxVariables      input variable d(i) as -(i + 1)
//   kConstantTerminal         the numerical-constant terminal "?"
//   kConstantBase - k         constant k of the gene (Dc domain), which is
//                             also the code IModel::Constant takes
namespace runfile::codes {

inline constexpr int kMaxVariables = 39999;
inline constexpr int kConstantTerminal = -40000;
inline constexpr int kConstantBase = -50000;

constexpr bool IsFunction(int code) { return code >= 0; }
constexpr bool IsVariable(int code) { return code < 0 && code >= -kMaxVariables; }
constexpr int VariableIndex(int code) { return -code - 1; }
constexpr int VariableCode(int index) { return -(index + 1); }
constexpr bool IsConstantIndex(int code) { return code <= kConstantBase; }
constexpr int ConstantIndex(int code) { return kConstantBase - code; }
constexpr int ConstantCode(int k) { return kConstantBase - k; }

// The largest structure a run holds: a head size, arity or number of genes
// beyond these comes from a damaged or hand-made file and is bounded where it
// is read, so that no size computed from it overflows.
inline constexpr long kMaxHead = 257;
inline constexpr long kMaxGenes = 65;
inline constexpr long kMaxArity = 64;
constexpr long Bounded(long value, long min, long max) { return value < min ? min : value > max ? max : value; }

// Gene lengths: tail = h(n - 1) + 1; kinds 2/3 add a Dc domain as long as
// the tail. Head and arity are bounded as above.
constexpr long TailSize(long head, long maxArity)
{
    return Bounded(head, 0, kMaxHead) * (Bounded(maxArity, 1, kMaxArity) - 1) + 1;
}
constexpr long GeneLength(long engineKind, long head, long maxArity)
{
    const long tail = TailSize(head, maxArity);
    return engineKind >= 2 ? Bounded(head, 0, kMaxHead) + 2 * tail : Bounded(head, 0, kMaxHead) + tail;
}

} // namespace runfile::codes
