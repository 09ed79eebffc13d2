/*
 * Rebuilds a runnable program from a model as its run file holds it, and runs it over a data set.
 * DecodeStoredModel settles the genome's shape, checks the chromosome and the linking function
 * against it, and only then decodes. EvaluateStoredModel starts with that step, adds the user
 * functions' columns where needed, and evaluates last, so a model that fails earlier leaves
 * `outputs` untouched.
 */
#include "platform/engine/StoredModelOutputs.h"

#include <algorithm>

#include "platform/core/runfile/ModelStructure.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/Genome.h"

namespace engine {

bool CanLink(int linkingFunction, int genes)
{
    if (genes <= 1)
        return true;
    const CatalogueFunction* link = FindCatalogueFunction(linkingFunction);
    return link && link->Arity == 2;
}

bool DecodeStoredModel(const Problem& problem, const runfile::StoredModel& model, Program& program)
{
    const EvolutionSettings& s = problem.Settings;
    // Structure numbers from a file are narrowed to int below: a sound model
    // has no more genes, and no longer a head, than it has codes.
    const auto codes = static_cast<long>(model.Chromosome.size());
    if (model.Genes > codes || model.Head > codes || model.ConstantsPerGene > runfile::kMaxModelConstantsPerGene)
        return false;
    // One sign of constants is enough: the engine kind, recorded values or the run's settings.
    const bool withConstants = model.EngineKind >= 2 || !model.Constants.empty() || s.HasConstants();
    const SymbolSet symbols(problem.Functions, problem.Training.Variables, withConstants);
    if (!symbols.HasFunctions())
        return false;
    const int head = model.Head > 0 ? static_cast<int>(model.Head) : s.Head;
    // A recorded 0 is taken literally from engine kind 2 on; below that it means the run's
    // setting.
    const int cpg = model.ConstantsPerGene > 0 || model.EngineKind >= 2 ? static_cast<int>(model.ConstantsPerGene)
                                                                        : s.ConstantsPerGene;
    // A one-gene shape comes first, just to learn the gene length. If that is 15, 45 codes make 3
    // genes; 47 also divide to 3, but then fail the length check below.
    GenomeShape shape = GenomeShape::Make(1, head, std::max(1, symbols.MaxArity()), withConstants, cpg);
    const int genes = model.Genes > 0 ? static_cast<int>(model.Genes)
                                      : static_cast<int>(model.Chromosome.size()) / std::max(1, shape.GeneLength());
    shape = GenomeShape::Make(genes, head, std::max(1, symbols.MaxArity()), withConstants, cpg);
    // Surplus constants are accepted, but too few must be refused here, because first() below
    // needs at least ConstantCount() of them.
    if (genes < 1 || static_cast<int>(model.Chromosome.size()) != shape.Length()
        || static_cast<int>(model.Constants.size()) < shape.ConstantCount()
        || !IsValidChromosome(shape, symbols, model.Chromosome))
        return false;
    // The file's linking function counts only when the file also records the number of genes.
    const int linking = model.Genes > 0 ? static_cast<int>(model.LinkingFunction) : s.LinkingFunction;
    if (!CanLink(linking, genes))
        return false;
    Decode(shape, symbols, model.Chromosome, std::span<const double>(model.Constants).first(shape.ConstantCount()),
           linking, program);
    return true;
}

bool EvaluateStoredModel(const Problem& problem, const runfile::StoredModel& model, const Dataset& data,
                         std::vector<double>& outputs, IUserFunctions* user, const work::ContinueCallback& goOn)
{
    Program program;
    if (!DecodeStoredModel(problem, model, program))
        return false;
    // Repeats the rule in DecodeStoredModel; change both together, or the two symbol sets may
    // differ.
    const bool withConstants = model.EngineKind >= 2 || !model.Constants.empty() || problem.Settings.HasConstants();
    const SymbolSet symbols(problem.Functions, data.Variables, withConstants);
    // Only the user functions' columns need a copy of the records to go in.
    Dataset derived;
    if (symbols.UdfCount() > 0) {
        derived = data;
        if (!AddDerivedColumns(symbols, problem.Functions, user, derived))
            return false;
    }
    const Dataset& d = symbols.UdfCount() > 0 ? derived : data;
    // From here the earlier contents of `outputs` are gone, even if `goOn` then stops the work.
    outputs.assign(d.Rows, 0.0);
    Evaluator evaluator;
    if (!goOn) {
        evaluator.Evaluate(program, d, outputs, user);
        return true;
    }
    std::size_t errors = 0;
    return evaluator.EvaluateWhile(program, d, outputs, user, goOn, errors);
}

} // namespace engine
