/*
 * Lays out fixed-length chromosomes, fills them with random symbols and constants, and checks
 * given ones against the same layout. The shape supplies the region sizes, and the symbol set
 * turns the run's function list into lookup tables by code plus two draw lists, functions and
 * terminals. Filling a gene draws each head position from both lists and each tail position from
 * terminals alone. The symbol set must be built first, and the same shape has to be used for
 * filling and checking, since positions are computed from it.
 */
#include "platform/engine/Genome.h"

#include <algorithm>
#include <cmath>

namespace engine {

GenomeShape GenomeShape::Make(int genes, int head, int maxArity, bool withConstants, int constantsPerGene)
{
    GenomeShape s;
    s.Genes = std::max(1, genes);
    s.Head = std::max(1, head);
    s.MaxArity = std::max(1, maxArity);
    // Reading starts with one open slot and each head symbol adds at most MaxArity - 1 more, so
    // this many terminals close any expression. Head 10 with MaxArity 4 gives 10 * 3 + 1 = 31, and
    // with constants a gene of 10 + 31 + 31 = 72 symbols.
    s.Tail = s.Head * (s.MaxArity - 1) + 1;
    s.Dc = withConstants ? s.Tail : 0;
    s.ConstantsPerGene = withConstants ? std::max(1, constantsPerGene) : 0;
    return s;
}

SymbolSet::SymbolSet(const std::vector<FunctionSetEntry>& functions, std::size_t variables, bool withConstants)
    : m_variables(variables)
    , m_withConstants(withConstants)
{
    int maxIndex = 0;
    for (const auto& f : functions)
        maxIndex = std::max(maxIndex, f.Index);
    m_arity.assign(static_cast<std::size_t>(maxIndex) + 1, -1);
    m_isDdf.assign(m_arity.size(), 0);
    m_isUdf.assign(m_arity.size(), 0);
    m_udfColumn.assign(m_arity.size(), -1);
    double total = 0;
    for (const auto& f : functions) {
        // The first accepted entry for an index wins. An entry rejected below for its weight or
        // arity leaves -1 here, so a later one with the same index can still be taken.
        if (f.Index < 0 || m_arity[f.Index] >= 0)
            continue;
        // Arity 0 makes a static UDF a terminal to every later check, and its weight is ignored.
        // With 3 variables the first UDF gets column 3, the next column 4.
        if (f.Kind == FunctionKind::StaticUdf) {
            m_arity[f.Index] = 0;
            m_isUdf[f.Index] = 1;
            m_udfColumn[f.Index] = static_cast<int>(variables) + m_udfCount++;
            m_terminals.push_back(f.Index);
            continue;
        }
        if (f.Weight <= 0 || f.Arity < 1)
            continue;
        m_arity[f.Index] = static_cast<std::int8_t>(f.Arity);
        m_isDdf[f.Index] = f.Kind == FunctionKind::Ddf;
        m_hasDdfs = m_hasDdfs || f.Kind == FunctionKind::Ddf;
        m_functions.push_back(f.Index);
        total += f.Weight;
        m_cumWeight.push_back(total);
        m_maxArity = std::max(m_maxArity, f.Arity);
    }
    for (std::size_t v = 0; v < variables; ++v)
        m_terminals.push_back(codes::VariableCode(static_cast<int>(v)));
    // The constant terminal weighs as much as all inputs together, so that
    // constants are as common in programs as variables are.
    if (withConstants)
        m_terminals.insert(m_terminals.end(), std::max<std::size_t>(1, variables), codes::kConstantTerminal);
}

bool SymbolSet::IsDdf(int code) const { return code >= 0 && code < static_cast<int>(m_isDdf.size()) && m_isDdf[code]; }

// Needs at least one accepted function, since back() is taken unchecked; RandomHeadSymbol tests
// for that before calling.
int SymbolSet::RandomFunction(Rng& rng) const
{
    const double r = rng.Uniform() * m_cumWeight.back();
    // Weights 1, 2, 1 accumulate to 1, 3, 4, so r = 2.5 selects the second function. The clamp
    // below covers an r that rounds up to the total.
    const auto it = std::upper_bound(m_cumWeight.begin(), m_cumWeight.end(), r);
    const auto i = std::min<std::size_t>(it - m_cumWeight.begin(), m_functions.size() - 1);
    return m_functions[i];
}

int SymbolSet::RandomTerminal(Rng& rng) const
{
    // Uniform over list entries, so a terminal listed several times is drawn proportionally more
    // often. The list must not be empty.
    return m_terminals[rng.Below(static_cast<std::uint32_t>(m_terminals.size()))];
}

int SymbolSet::RandomHeadSymbol(Rng& rng) const
{
    // Even odds of a function keep random expression trees of moderate size
    // whatever the number of inputs.
    if (!m_functions.empty() && rng.Chance(0.5))
        return RandomFunction(rng);
    return RandomTerminal(rng);
}

int SymbolSet::RandomFunctionOfArity(int arity, int exclude, Rng& rng) const
{
    int count = 0;
    for (int f : m_functions)
        count += (m_arity[f] == arity && f != exclude);
    if (count == 0)
        return exclude;
    int pick = static_cast<int>(rng.Below(static_cast<std::uint32_t>(count)));
    // The decrement runs only for matching functions, so pick counts candidates alone. The choice
    // among them is uniform and disregards the weights.
    for (int f : m_functions)
        if (m_arity[f] == arity && f != exclude && pick-- == 0)
            return f;
    return exclude;
}

int SymbolSet::RandomTerminalOtherThan(int exclude, Rng& rng) const
{
    // Bounded: a set whose terminals are all the excluded one keeps it.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int t = RandomTerminal(rng);
        if (t != exclude)
            return t;
    }
    return exclude;
}

// Takes the whole chromosome in codes and overwrites just the given gene's stretch. Dc entries
// index constants within the gene, not across the chromosome.
void RandomizeGene(const GenomeShape& shape, const SymbolSet& symbols, int gene, std::span<int> codes, Rng& rng)
{
    const int start = shape.GeneStart(gene);
    for (int i = 0; i < shape.Head; ++i)
        codes[start + i] = symbols.RandomHeadSymbol(rng);
    for (int i = 0; i < shape.Tail; ++i)
        codes[start + shape.Head + i] = symbols.RandomTerminal(rng);
    for (int i = 0; i < shape.Dc; ++i)
        codes[start + shape.Head + shape.Tail + i] =
            codes::ConstantCode(static_cast<int>(rng.Below(static_cast<std::uint32_t>(shape.ConstantsPerGene))));
}

double RandomConstant(const EvolutionSettings& settings, Rng& rng)
{
    const double lo = std::min(settings.ConstantLower, settings.ConstantUpper);
    const double hi = std::max(settings.ConstantLower, settings.ConstantUpper);
    if (settings.ConstantType == 0) {
        const double a = std::ceil(lo), b = std::floor(hi);
        if (b < a)
            return a;
        // The + 1 gives the upper integer an equal share: bounds -2.5 and 3.2 become -2 and 3, six
        // possible values.
        return a + std::floor(rng.Uniform() * (b - a + 1));
    }
    return rng.Uniform(lo, hi);
}

void RandomizeIndividual(const GenomeShape& shape, const SymbolSet& symbols, const EvolutionSettings& settings,
                         Individual& ind, Rng& rng)
{
    ind.Codes.resize(shape.Length());
    for (int g = 0; g < shape.Genes; ++g)
        RandomizeGene(shape, symbols, g, ind.Codes, rng);
    ind.Constants.resize(shape.ConstantCount());
    for (double& c : ind.Constants)
        c = RandomConstant(settings, rng);
    // Fitness, ProgramKey and Size keep their old values, so this flag is what marks them as
    // stale.
    ind.Evaluated = false;
}

bool IsValidChromosome(const GenomeShape& shape, const SymbolSet& symbols, std::span<const int> codes)
{
    // Must come first, because the loops below index codes without bounds checks.
    if (static_cast<int>(codes.size()) != shape.Length())
        return false;
    for (int g = 0; g < shape.Genes; ++g) {
        const int s = shape.GeneStart(g);
        for (int i = 0; i < shape.Head; ++i)
            if (!symbols.IsKnown(codes[s + i]))
                return false;
        for (int i = 0; i < shape.Tail; ++i)
            if (!symbols.IsTerminal(codes[s + shape.Head + i]))
                return false;
        for (int i = 0; i < shape.Dc; ++i) {
            const int c = codes[s + shape.Head + shape.Tail + i];
            if (!codes::IsConstantIndex(c) || codes::ConstantIndex(c) >= shape.ConstantsPerGene)
                return false;
        }
    }
    return true;
}

} // namespace engine
