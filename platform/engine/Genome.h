#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Problem.h"
#include "platform/engine/Rng.h"

namespace engine {

// The fixed layout of every chromosome of a run: genes of a head (functions
// and terminals), a tail of h(n - 1) + 1 terminals, so that any head reads as
// a complete expression, and for kinds 2 and 3 a Dc domain as long as the
// tail whose symbols pick the gene's random constants.
struct GenomeShape {
    int Genes = 1;
    int Head = 1;
    int Tail = 2;
    int Dc = 0;
    int MaxArity = 2;
    int ConstantsPerGene = 0;

    static GenomeShape Make(int genes, int head, int maxArity, bool withConstants, int constantsPerGene);

    int GeneLength() const { return Head + Tail + Dc; }
    int Length() const { return Genes * GeneLength(); }
    int GeneStart(int gene) const { return gene * GeneLength(); }
    int ConstantCount() const { return Genes * ConstantsPerGene; }
    bool HasConstants() const { return Dc > 0; }
};

// The symbols a run may use: the selected functions with their weights and
// arities, and the terminals (input variables, static UDFs as derived
// variables, and the random-constant terminal "?" for kinds 2 and 3).
class SymbolSet final {
public:
    SymbolSet() = default;
    SymbolSet(const std::vector<FunctionSetEntry>& functions, std::size_t variables, bool withConstants);

    int MaxArity() const { return m_maxArity; }
    // Arity of a code; 0 for every terminal. Codes outside the set answer -1.
    // Inline: decoding asks it for every symbol of every program.
    int Arity(int code) const
    {
        if (code >= 0)
            return code < static_cast<int>(m_arity.size()) ? m_arity[code] : -1;
        if (codes::IsVariable(code))
            return codes::VariableIndex(code) < static_cast<int>(m_variables) ? 0 : -1;
        if (code == codes::kConstantTerminal)
            return m_withConstants ? 0 : -1;
        return -1;
    }
    bool IsKnown(int code) const { return Arity(code) >= 0; }
    bool IsTerminal(int code) const { return Arity(code) == 0; }
    bool IsDdf(int code) const;
    bool HasFunctions() const { return !m_functions.empty(); }
    bool HasDdfs() const { return m_hasDdfs; }
    // Column of a static UDF's derived values: after the input variables, in
    // the order of the function set.
    int UdfColumn(int code) const { return m_udfColumn[code]; }
    int UdfCount() const { return m_udfCount; }

    int RandomFunction(Rng& rng) const;
    int RandomTerminal(Rng& rng) const;
    int RandomHeadSymbol(Rng& rng) const;
    // A function of the given arity other than `exclude` where one exists,
    // else `exclude` itself.
    int RandomFunctionOfArity(int arity, int exclude, Rng& rng) const;
    int RandomTerminalOtherThan(int exclude, Rng& rng) const;

    const std::vector<int>& Terminals() const { return m_terminals; }
    const std::vector<int>& Functions() const { return m_functions; }

private:
    std::vector<int> m_functions;    // function codes, each once
    std::vector<double> m_cumWeight; // cumulative weights over m_functions
    std::vector<int> m_terminals;
    std::vector<std::int8_t> m_arity;  // by function code; -1 unknown
    std::vector<std::uint8_t> m_isDdf; // by function code
    std::vector<std::uint8_t> m_isUdf; // by function code
    std::vector<int> m_udfColumn;      // by function code
    int m_udfCount = 0;
    std::size_t m_variables = 0;
    bool m_withConstants = false;
    bool m_hasDdfs = false;
    int m_maxArity = 0;
};

// One member of the population.
struct Individual {
    std::vector<int> Codes;        // Shape.Length() symbols
    std::vector<double> Constants; // Shape.ConstantCount() values
    double Fitness = 0.0;
    double RawFitness = 0.0; // before parsimony and variable pressure
    bool Evaluated = false;
    // Fingerprint of the expressed program that Fitness belongs to (0 none).
    // Offspring inherit it with the fitness: when variation only touched the
    // non-coding parts, the program and so the fitness are still the same.
    std::uint64_t ProgramKey = 0;
    // Nodes of the expressed program (its genes' ORFs), known once evaluated.
    int Size = 0;
};

// Random genomes and constants under the run's rules.
void RandomizeGene(const GenomeShape& shape, const SymbolSet& symbols, int gene, std::span<int> codes, Rng& rng);
void RandomizeIndividual(const GenomeShape& shape, const SymbolSet& symbols, const EvolutionSettings& settings,
                         Individual& ind, Rng& rng);
double RandomConstant(const EvolutionSettings& settings, Rng& rng);

// True when every position holds a symbol its region allows: head any known
// symbol, tail terminals, Dc constant indices below the constants per gene.
bool IsValidChromosome(const GenomeShape& shape, const SymbolSet& symbols, std::span<const int> codes);

} // namespace engine
