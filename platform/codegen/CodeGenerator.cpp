/*
 * Connects the language grammars to a run: it loads the grammar files of a folder, turns a run's
 * model into a ModelSource and has Generate write that as program text. GenerateCode is the main
 * path: Find picks the grammar, SourceOf gathers the codes, constants, labels, threshold and
 * probability line, and ToHtml wraps the result on request. The lookups share the loaded grammars,
 * so LoadFolder, reached through the constructor or Init, has to come first. A failure in Generate
 * or in loading the run's problem reaches the caller as MrvnError.
 */
#include "platform/codegen/CodeGenerator.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/engine/RunFileProblem.h"
#include "platform/engine/StoredModelOutputs.h"

namespace codegen {

namespace {

constexpr const char* kSource = "CodeGenerator";
// The model does not fit the run's current function set.
constexpr long kModelMismatch = static_cast<long>(0x80040201);
constexpr long kUnknownLanguage = 1001;

} // namespace

CodeGenerator::CodeGenerator(const QString& folder) { LoadFolder(folder); }

// Replaces everything read before, so pointers handed out by Find are void afterwards. A file that
// fails to load leaves only its reason in m_problems; the remaining files are still read.
void CodeGenerator::LoadFolder(const QString& folder)
{
    m_grammars.clear();
    m_problems.clear();
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.grammar")}, QDir::Files, QDir::Name)) {
        Grammar g;
        std::string error;
        if (g.Load(dir.filePath(file).toStdString(), error))
            m_grammars.push_back(std::move(g));
        else
            m_problems << QString::fromStdString(error);
    }
    // entryList gives the files by name, and the stable sort keeps that sequence among grammars
    // with equal Order().
    std::stable_sort(m_grammars.begin(), m_grammars.end(),
                     [](const Grammar& a, const Grammar& b) { return a.Order() < b.Order(); });
}

bool CodeGenerator::Init(QVariantList& arguments)
{
    // Without a second element the grammars already loaded stay, and the result tells whether
    // there are any.
    if (arguments.size() > 1)
        LoadFolder(arguments[1].toString());
    return Ready();
}

// Case is ignored, so "FORTRAN" finds "Fortran". The pointer leads into m_grammars; it is null for
// an unknown name.
const Grammar* CodeGenerator::Find(const QString& language) const
{
    for (const Grammar& g : m_grammars)
        if (QString::fromStdString(g.Name()).compare(language, Qt::CaseInsensitive) == 0)
            return &g;
    return nullptr;
}

QStringList CodeGenerator::Languages(long category) const
{
    QStringList names;
    for (const Grammar& g : m_grammars)
        if (g.Offers(static_cast<int>(category)))
            names << QString::fromStdString(g.Name());
    return names;
}

QStringList CodeGenerator::Types(long category, const QString& language) const
{
    QStringList types;
    const Grammar* g = Find(language);
    // Gate grammars exist for logic synthesis only; any other category gets an empty list, as does
    // a language that does not offer it.
    if (!g || category != categories::kLogicSynthesis || !g->Offers(static_cast<int>(category)))
        return types;
    for (const std::string& t : GateGrammars())
        types << QString::fromStdString(t);
    return types;
}

ModelSource CodeGenerator::SourceOf(IRun& run, const IModel& model)
{
    engine::Problem problem;
    try {
        // The settings and the function set; the records are not needed.
        problem = engine::LoadProblem(run.Path().toStdString(), false);
    } catch (const std::exception& e) {
        throw MrvnError(kModelMismatch, kSource, e.what());
    }
    ModelSource s;
    s.Category = static_cast<int>(run.ProblemCategory());
    s.EngineKind = static_cast<int>(model.EngineKind());
    s.Functions = problem.Functions;
    s.Variables = problem.Training.Variables;
    const bool withConstants = model.EngineKind() >= 2 || !model.Constants().empty();
    const engine::SymbolSet symbols(problem.Functions, s.Variables, withConstants);
    const int head = model.HeadSize() > 0 ? static_cast<int>(model.HeadSize()) : problem.Settings.Head;
    const int cpg = withConstants ? static_cast<int>(std::max(1L, model.ConstantsPerGene())) : 0;
    const auto chromosome = model.Chromosome();
    int genes = static_cast<int>(model.Genes());
    // This first shape has a single gene and serves to learn the gene length. A model without a
    // gene count then gets it by division: 90 codes at a gene length of 30 make 3 genes.
    s.Shape = engine::GenomeShape::Make(1, head, std::max(1, symbols.MaxArity()), withConstants, cpg);
    if (genes <= 0)
        genes = static_cast<int>(chromosome.size()) / std::max(1, s.Shape.GeneLength());
    s.Shape = engine::GenomeShape::Make(genes, head, std::max(1, symbols.MaxArity()), withConstants, cpg);
    s.Codes = chromosome;
    s.Constants = model.Constants();
    s.LinkingFunction =
        model.Genes() > 0 ? static_cast<int>(model.LinkingFunction()) : problem.Settings.LinkingFunction;
    // The writer walks the codes and constants without checking them against the function set
    // again, so a model that does not fit has to stop here.
    if (static_cast<int>(chromosome.size()) != s.Shape.Length()
        || !engine::IsValidChromosome(s.Shape, symbols, chromosome)
        || static_cast<int>(s.Constants.size()) < s.Shape.ConstantCount() || !engine::CanLink(s.LinkingFunction, genes))
        throw MrvnError(kModelMismatch, kSource, "The model does not match the current function set.");
    // The first Variables columns are the inputs and the last column is the target.
    if (auto data = run.GetDataset(1); data && data->HasLabels()) {
        for (std::size_t i = 0; i < s.Variables; ++i)
            s.Labels.push_back(data->GetLabel(static_cast<int>(i)).toStdString());
        s.TargetLabel = data->GetLabel(data->Columns() - 1).toStdString();
    }
    const double threshold = model.RoundingThreshold();
    s.Threshold = std::isfinite(threshold) && threshold != IModel::kThresholdRecalculate ? threshold : 0.5;
    // Probability[1] as the rest of the program computes it
    // (runfile::ProbabilityLine): classification standardises the output by
    // the deviation of the training outputs around the threshold; logistic
    // regression takes the model's fitted line.
    runfile::ProbabilityLine line = runfile::ClassificationLine(model.TrainStdev(), s.Threshold);
    // A logistic model whose fit is not finite keeps the classification line computed above.
    if (s.Category == categories::kLogisticRegression) {
        const double slope = model.Slope(), intercept = model.Intercept();
        if (std::isfinite(slope) && std::isfinite(intercept))
            line = runfile::LogisticLine(slope, intercept);
    }
    s.Slope = line.Slope;
    s.Intercept = line.Intercept;
    return s;
}

QString CodeGenerator::GenerateCode(const QString& language, bool useLabels, IRun& run, int html, int outputType,
                                    const QString& grammarType)
{
    const Grammar* g = Find(language);
    if (!g)
        throw MrvnError(kUnknownLanguage, kSource, "The language \"" + language.toStdString() + "\" is unknown.");
    IModelHistory* models = run.Models();
    // A run without a current model is no error: the text is simply empty. An unknown language has
    // already thrown by then.
    if (!models || models->Count() == 0 || !models->CurrentModel())
        return {};
    const ModelSource source = SourceOf(run, *models->CurrentModel());
    Options options;
    options.UseLabels = useLabels;
    // Out-of-range requests move to the nearest output type: 7 becomes 2 and -1 becomes 0.
    options.OutputType = std::clamp(outputType, 0, 2);
    options.GrammarType = grammarType.toStdString();
    std::string text;
    try {
        text = Generate(*g, source, options);
    } catch (const std::exception& e) {
        throw MrvnError(kModelMismatch, kSource, e.what());
    }
    return QString::fromStdString(html ? ToHtml(text) : text);
}

QString CodeGenerator::GetFileExtension(const QString& language, IRun&, const QString&) const
{
    return Extension(language);
}

QString CodeGenerator::Extension(const QString& language) const
{
    const Grammar* g = Find(language);
    return g ? QString::fromStdString(g->Extension()) : QString();
}

bool CodeGenerator::Attach(long& handle)
{
    (void)handle;
    return true;
}

} // namespace codegen
