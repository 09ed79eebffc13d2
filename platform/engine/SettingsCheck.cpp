/*
 * Decides whether a run can start, answering with a sentence for the user or an empty string when
 * nothing stands in the way. CheckProblem judges a loaded problem and stops at the first
 * objection, going from the shared limits to the functions, the chromosome length, the data and
 * the classes; later steps count on earlier ones. CheckFunctionRows judges rows as stored, turning
 * a selected one into an entry so that both paths meet in the same per-function check. The last
 * message is kept apart from these checks, one per thread, and callers have to set it.
 */
#include "platform/engine/SettingsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "interfaces/ProblemCategory.h"
#include "platform/engine/ClassificationFitness.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/Genome.h"

namespace engine {
namespace {

using runfile::limits::NumberText;

// The weight is judged before the kind, and zero passes. What index and arity may be then depends
// on the kind: a catalogue lookup for built-in functions, fixed ranges for user functions.
std::string CheckFunction(const FunctionSetEntry& f)
{
    const std::string name = "The function " + (f.Symbol.empty() ? std::to_string(f.Index) : "\"" + f.Symbol + "\"");
    if (f.Weight < 0 || f.Weight > kMaxFunctionWeight)
        return name + " has the weight " + std::to_string(f.Weight) + ": a weight must be between 0 and "
               + std::to_string(kMaxFunctionWeight) + ".";
    switch (f.Kind) {
    case FunctionKind::BuiltIn: {
        const CatalogueFunction* known = FindCatalogueFunction(f.Index);
        if (!known)
            return "The function index " + std::to_string(f.Index) + " names no built-in function.";
        // The entry's own arity sizes the tail in CheckProblem, so it has to agree with the
        // catalogue.
        if (known->Arity != f.Arity)
            return name + " takes " + std::to_string(known->Arity) + " arguments, not " + std::to_string(f.Arity) + ".";
        return {};
    }
    case FunctionKind::Ddf:
        if (f.Index < kFirstDdfIndex || f.Index >= kFirstUdfIndex)
            return "The function index " + std::to_string(f.Index) + " is not that of a dynamic UDF ("
                   + std::to_string(kFirstDdfIndex) + " to " + std::to_string(kFirstUdfIndex - 1) + ").";
        // At least one argument here, while a static UDF may have none: CheckProblem counts static
        // UDFs among the terminals.
        if (f.Arity < 1 || f.Arity > kMaxCatalogueArity)
            return name + " has " + std::to_string(f.Arity) + " arguments: a dynamic UDF takes 1 to "
                   + std::to_string(kMaxCatalogueArity) + ".";
        return {};
    case FunctionKind::StaticUdf:
        if (f.Index < kFirstUdfIndex || f.Index > kLastUdfIndex)
            return "The function index " + std::to_string(f.Index) + " is not that of a static UDF ("
                   + std::to_string(kFirstUdfIndex) + " to " + std::to_string(kLastUdfIndex) + ").";
        if (f.Arity < 0 || f.Arity > kMaxCatalogueArity)
            return name + " has " + std::to_string(f.Arity) + " arguments.";
        return {};
    }
    // Reached when Kind holds a value outside the three cases, since each case returns.
    return "The function index " + std::to_string(f.Index) + " has an unknown kind.";
}

std::string CheckShape(const Dataset& d, const char* name)
{
    // An empty set passes whatever its other sizes are, so a run without validation data is
    // accepted. Otherwise 100 rows of 4 variables need 100 targets and 400 inputs.
    if (d.Rows == 0)
        return {};
    if (d.Target.size() != d.Rows || d.Inputs.size() != d.Variables * d.Rows)
        return std::string("The ") + name + " data do not hold " + std::to_string(d.Rows) + " complete records.";
    return {};
}

std::string RowName(const runfile::FunctionRow& row)
{
    return "The function \"" + (row.Symbol.empty() ? row.Name : row.Symbol) + "\"";
}

// A number of a row outside the range the engine narrows it to.
std::string OutOfRange(const runfile::FunctionRow& row, const char* what, long value, long min, long max)
{
    // Both bounds are allowed values. The comparison is made on the long, before EntryOfRow
    // narrows it to int.
    if (value >= min && value <= max)
        return {};
    return RowName(row) + " has the " + what + " " + std::to_string(value) + ": it must be between "
           + std::to_string(min) + " and " + std::to_string(max) + ".";
}

// Each thread starts with an empty message and cannot see or overwrite that of another.
thread_local std::string t_lastMessage;

} // namespace

std::string CheckProblem(const Problem& problem)
{
    const EvolutionSettings& s = problem.Settings;
    runfile::limits::RunSettings settings;
    settings.Category = s.ProblemCategory;
    settings.Genes = s.Genes;
    settings.Head = s.Head;
    settings.Population = s.Population;
    settings.WithConstants = s.HasConstants();
    settings.ConstantsPerGene = s.ConstantsPerGene;
    settings.LinkingFunction = s.LinkingFunction;
    settings.Fitness = static_cast<double>(s.Fitness.Id);
    settings.ThresholdType = static_cast<double>(s.Fitness.ThresholdType);
    settings.Threshold = s.Fitness.Threshold;
    // Stored values replace the engine's own for the limits check alone; the linking arity and
    // class checks further down still read the fields of s.
    if (s.Stored) {
        settings.Category = s.Stored->Category;
        settings.LinkingFunction = s.Stored->LinkingFunction;
        settings.Fitness = s.Stored->Fitness;
    }
    for (int op = 0; op < static_cast<int>(Operator::Count); ++op)
        settings.Rates.emplace_back(OperatorKey(static_cast<Operator>(op)), s.Rates.Gene[static_cast<std::size_t>(op)]);
    // Rates of the constant operators are left out when the run has no constants, so they cannot
    // cause a refusal then.
    if (s.HasConstants())
        for (int op = 0; op < static_cast<int>(ConstantOperator::Count); ++op)
            settings.Rates.emplace_back(ConstantOperatorKey(static_cast<ConstantOperator>(op)),
                                        s.Rates.Constant[static_cast<std::size_t>(op)]);
    // Static UDFs are not counted: a set of two built-in functions and three static UDFs gives 2.
    settings.Functions = static_cast<long>(std::count_if(problem.Functions.begin(), problem.Functions.end(),
                                                         [](const auto& f) { return f.Kind != FunctionKind::StaticUdf; }));
    if (std::string why = runfile::limits::CheckRunSettings(settings); !why.empty())
        return why;
    if (s.EngineKind < 0 || s.EngineKind > 3)
        return "The engine kind " + std::to_string(s.EngineKind) + " is unknown: it must be between 0 and 3.";
    // The genes are joined two at a time by the linking function.
    if (s.Genes > 1)
        if (const CatalogueFunction* link = FindCatalogueFunction(s.LinkingFunction); !link || link->Arity != 2)
            return "The linking function " + std::to_string(s.LinkingFunction) + " takes no two arguments.";

    // Starting at 1 keeps the tail at one position or more, even when the set is empty or holds
    // static UDFs alone.
    int maxArity = 1;
    for (const auto& f : problem.Functions) {
        const std::string why = CheckFunction(f);
        if (!why.empty())
            return why;
        if (f.Kind != FunctionKind::StaticUdf)
            maxArity = std::max(maxArity, f.Arity);
    }
    // Genes x (head + tail [+ Dc]) with the limits above fits an int.
    const long tail = static_cast<long>(s.Head) * (maxArity - 1) + 1;
    // The constants domain is as long as the tail. With 3 genes, a head of 8 and a largest arity
    // of 3, the tail is 8 * 2 + 1 = 17, giving 3 * (8 + 17) = 75 positions, or 3 * (8 + 17 + 17) =
    // 126 with constants.
    const long length = static_cast<long>(s.Genes) * (s.Head + tail + (s.HasConstants() ? tail : 0));
    if (length > kMaxChromosomeLength)
        return "The chromosome holds " + std::to_string(length) + " positions, more than the "
               + std::to_string(kMaxChromosomeLength)
               + " allowed.\nPlease reduce either the Head Size or the Number of Genes.";

    for (const auto& [data, name] :
         {std::pair{&problem.Training, "training"}, std::pair{&problem.Testing, "validation"}}) {
        const std::string why = CheckShape(*data, name);
        if (!why.empty())
            return why;
    }
    // A program ends in terminals: input variables, static UDFs or constants.
    if (SymbolSet(problem.Functions, problem.Training.Variables, s.HasConstants()).Terminals().empty())
        return "The run has no input variables, no static user functions and no numerical constants: a model "
               "needs at least one of them to end its expressions.";
    // Variables leaves out the target, hence the + 1 in the message: 4 variables are reported as 5
    // columns.
    if (problem.Testing.Rows > 0 && problem.Testing.Variables != problem.Training.Variables)
        return "The validation data have " + std::to_string(problem.Testing.Variables + 1) + " columns where the "
               + "training data have " + std::to_string(problem.Training.Variables + 1) + ".";

    if (IsClassCategory(s.ProblemCategory)) {
        std::set<double> classes;
        for (const Dataset* d : {&problem.Training, &problem.Testing}) {
            for (double v : d->Target) {
                // NaN compares false with every number, which would break the ordering the set
                // relies on.
                if (std::isnan(v))
                    continue;
                classes.insert(v);
                // A third value settles the matter: targets 0, 1, 0, 2 stop at the 2. The break
                // leaves the inner loop only, so a following validation set is still entered, but
                // stops at its first number.
                if (classes.size() > 2)
                    break;
            }
        }
        if (classes.size() > 2) {
            // Count them all for the message only when there are too many.
            for (const Dataset* d : {&problem.Training, &problem.Testing})
                for (double v : d->Target)
                    if (!std::isnan(v))
                        classes.insert(v);
            return "The response variable has " + std::to_string(classes.size())
                   + " classes: this problem needs exactly two.";
        }
    }
    return {};
}

// The casts to int do not check anything, so the ranges must have been verified before this call.
FunctionSetEntry EntryOfRow(const runfile::FunctionRow& row)
{
    FunctionSetEntry e;
    e.Index = static_cast<int>(row.Index);
    // A selected function takes part.
    e.Weight = std::max(1, static_cast<int>(row.Weight));
    e.Arity = static_cast<int>(row.Arity);
    // Item types other than 1 and 2 become built-in, and CheckFunction then looks their index up
    // in the catalogue.
    e.Kind = row.ItemType == 1   ? FunctionKind::Ddf
             : row.ItemType == 2 ? FunctionKind::StaticUdf
                                 : FunctionKind::BuiltIn;
    e.Symbol = row.Symbol;
    if (e.Kind != FunctionKind::BuiltIn) {
        e.ParamList = row.ParamList;
        e.Definition = row.Definition;
    }
    return e;
}

std::string CheckFunctionRows(const std::vector<runfile::FunctionRow>& rows)
{
    std::set<long> indexes;
    for (const auto& row : rows) {
        // Unselected rows are neither checked nor counted as duplicates.
        if (!row.Selected)
            continue;
        // This must precede EntryOfRow, which raises a weight below 1 to 1: a weight of -5 would
        // otherwise pass unnoticed. The first non-empty message wins, in the order index, weight,
        // arity.
        for (const std::string& why :
             {OutOfRange(row, "index", row.Index, 0, std::numeric_limits<int>::max()),
              OutOfRange(row, "weight", row.Weight, 0, kMaxFunctionWeight),
              OutOfRange(row, "arity", row.Arity, 0, kMaxCatalogueArity)})
            if (!why.empty())
                return why;
        if (std::string why = CheckFunction(EntryOfRow(row)); !why.empty())
            return why;
        // One set serves all kinds, and insert reports false in second when the index is already
        // there.
        if (!indexes.insert(row.Index).second)
            return "The function index " + std::to_string(row.Index)
                   + " is selected twice: a function set holds each function once.";
    }
    return {};
}

// The reference is to the calling thread's own string, so a later SetLastResultMessage on that
// thread changes what it shows; copy the text to keep it.
const std::string& LastResultMessage() { return t_lastMessage; }

void SetLastResultMessage(std::string message) { t_lastMessage = std::move(message); }

} // namespace engine
