#include "platform/core/Model.h"

#include "interfaces/IFunctionSet.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "platform/core/runfile/ModelCodes.h"
#include "platform/core/runfile/ModelStructure.h"
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <set>

namespace core {

namespace codes = runfile::codes;

namespace {
constexpr const char* kSource = "Model";

long ParamOr(IRunParameters* params, const char* key, long fallback)
{
    if (!params)
        return fallback;
    const long v = params->GetParamLong(QString::fromLatin1(key));
    return v == IRunParameters::kMissingLong ? fallback : v;
}
} // namespace

void Model::SetStructure(long genes, long head, long maxArity, long engineKind, long linking, long constantsPerGene)
{
    // A run's values, which a damaged file may hold beyond any structure.
    genes = codes::Bounded(genes, 0, codes::kMaxGenes);
    head = codes::Bounded(head, 0, codes::kMaxHead);
    m_data.Genes = genes;
    m_data.Head = head;
    m_data.EngineKind = engineKind;
    m_data.LinkingFunction = linking;
    m_data.ConstantsPerGene = engineKind >= 2 ? constantsPerGene : 0;
    m_data.GeneLength = codes::GeneLength(engineKind, head, std::max(1L, maxArity));
}

void Model::Init(IRun& run)
{
    IRun* owner = &run;
    m_runPath = [owner] { return owner->Path(); };
    IFunctionSet* functions = run.FunctionSet();
    m_arity = [functions](long index) -> long {
        bool found = false;
        if (!functions || !functions->Contains(index, found))
            return -1;
        return functions->GetFunction(index).arity;
    };
    m_symbol = [functions](long index) -> QString {
        bool found = false;
        if (!functions || !functions->Contains(index, found))
            return QString();
        return functions->Symbol(index);
    };
    if (m_data.Genes == 0 || m_data.Chromosome.empty()) {
        IRunParameters* p = run.Parameters();
        SetStructure(ParamOr(p, runfile::keys::kGenes, 1), ParamOr(p, runfile::keys::kHead, 1),
                     functions ? functions->MaxArity() : 2, run.EngineKind(),
                     ParamOr(p, runfile::keys::kLinkingFunction, 0), ParamOr(p, runfile::keys::kNCnumconsts, 10));
    }
}

long Model::Arity(int code) const
{
    if (!codes::IsFunction(code))
        return 0;
    return m_arity ? m_arity(code) : -1;
}

long Model::TailSize() const
{
    if (m_data.GeneLength <= m_data.Head || m_data.Head <= 0)
        return 0;
    const long rest = m_data.GeneLength - m_data.Head;
    return m_data.EngineKind >= 2 ? rest / 2 : rest;
}

std::vector<long> Model::ExpressedLengths(bool& complete) const
{
    complete = true;
    std::vector<long> lengths;
    // Structure numbers come from files: a model whose numbers do not
    // describe its chromosome has no program to read.
    if (m_data.Genes <= 0 || m_data.Chromosome.empty() || !runfile::CheckModelStructure(m_data).empty()) {
        complete = false;
        return lengths;
    }
    const long coding = std::min(m_data.GeneLength, m_data.Head + TailSize());
    for (long g = 0; g < m_data.Genes; ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        long need = 1;
        long i = 0;
        while (need > 0 && i < coding) {
            const long a = Arity(gene[i]);
            if (a < 0) {
                complete = false;
                break;
            }
            need += a - 1;
            ++i;
        }
        if (need != 0)
            complete = false;
        lengths.push_back(need == 0 ? i : 0);
    }
    return lengths;
}

bool Model::IsValid() const
{
    bool complete = false;
    ExpressedLengths(complete);
    return complete;
}

bool Model::IsConstant() const
{
    bool complete = false;
    const auto lengths = ExpressedLengths(complete);
    if (!complete)
        return false;
    for (long g = 0; g < m_data.Genes; ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        for (long i = 0; i < lengths[g]; ++i) {
            if (codes::IsVariable(gene[i]))
                return false;
        }
    }
    return true;
}

long Model::ProgramSize() const
{
    bool complete = false;
    long total = 0;
    for (long n : ExpressedLengths(complete))
        total += n;
    return total;
}

long Model::NoLiterals() const
{
    bool complete = false;
    const auto lengths = ExpressedLengths(complete);
    long count = 0;
    for (std::size_t g = 0; g < lengths.size(); ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        for (long i = 0; i < lengths[g]; ++i) {
            // Literals are the input variables the program reads, as the
            // engine counts them; constants are not.
            if (codes::IsVariable(gene[i]))
                ++count;
        }
    }
    return count;
}

std::vector<long> Model::SubProgLengths() const
{
    bool complete = false;
    const auto lengths = ExpressedLengths(complete);
    if (lengths.empty() && !m_data.Sizes.empty())
        return m_data.Sizes;
    return lengths;
}

bool Model::SetChromosome(long genes, long headSize, const std::vector<int>& chromosome, QString& error)
{
    if (genes <= 0 || headSize <= 0) {
        error = QStringLiteral("The number of genes and the head size must be positive.");
        return false;
    }
    if (chromosome.size() % static_cast<std::size_t>(genes) != 0) {
        error = QStringLiteral("The chromosome length is not a multiple of the number of genes.");
        return false;
    }
    const long geneLength = static_cast<long>(chromosome.size()) / genes;
    if (geneLength <= headSize) {
        error = QStringLiteral("The genes are shorter than the head.");
        return false;
    }
    m_data.Genes = genes;
    m_data.Head = headSize;
    m_data.GeneLength = geneLength;
    m_data.Chromosome = chromosome;
    if (HasConstants() && m_data.Constants.size() < static_cast<std::size_t>(genes * m_data.ConstantsPerGene))
        m_data.Constants.resize(genes * m_data.ConstantsPerGene, 0.0);
    m_data.Sizes = SubProgLengths();
    return true;
}

void Model::CheckGene(long gene) const
{
    if (gene < 0 || gene >= m_data.Genes || !runfile::CheckModelStructure(m_data).empty())
        throw MrvnError(9, kSource, "Subscript out of range");
}

std::vector<double> Model::GeneConstants(long gene) const
{
    CheckGene(gene);
    const long n = m_data.ConstantsPerGene;
    std::vector<double> values;
    for (long k = 0; k < n; ++k) {
        const std::size_t i = gene * n + k;
        values.push_back(i < m_data.Constants.size() ? m_data.Constants[i] : 0.0);
    }
    return values;
}

double Model::Constant(long gene, long code) const
{
    CheckGene(gene);
    const long k = codes::ConstantIndex(static_cast<int>(code));
    if (!codes::IsConstantIndex(static_cast<int>(code)) || k >= m_data.ConstantsPerGene)
        throw MrvnError(9, kSource, "Subscript out of range");
    const std::size_t i = gene * m_data.ConstantsPerGene + k;
    return i < m_data.Constants.size() ? m_data.Constants[i] : 0.0;
}

void Model::SetConstant(long gene, long code, double value)
{
    CheckGene(gene);
    const long k = codes::ConstantIndex(static_cast<int>(code));
    if (!codes::IsConstantIndex(static_cast<int>(code)) || k >= m_data.ConstantsPerGene)
        throw MrvnError(9, kSource, "Subscript out of range");
    const std::size_t i = gene * m_data.ConstantsPerGene + k;
    if (m_data.Constants.size() <= i)
        m_data.Constants.resize(m_data.Genes * m_data.ConstantsPerGene, 0.0);
    m_data.Constants[i] = value;
}

QString Model::ChromosomeText() const { return QString::fromStdString(runfile::FormatChromosome(m_data.Chromosome)); }

// Function indices of the logic-synthesis gates start here.
constexpr int kFirstLogicFunction = 10001;

QString Model::KarvaSymbol(int code) const
{
    if (codes::IsFunction(code)) {
        const QString symbol = m_symbol ? m_symbol(code) : QString();
        return symbol.isEmpty() ? QStringLiteral("F") + QString::number(code) : symbol;
    }
    if (codes::IsVariable(code))
        return QStringLiteral("d") + QString::number(codes::VariableIndex(code));
    if (code == codes::kConstantTerminal)
        return QStringLiteral("?");
    if (codes::IsConstantIndex(code))
        return QString::number(codes::ConstantIndex(code));
    return QStringLiteral("#") + QString::number(code);
}

QString Model::CodeText(long form) const
{
    const bool kExpressions = form == 3;
    bool complete = false;
    const std::vector<long> lengths = ExpressedLengths(complete);
    // Structure numbers come from files: only numbers that describe the
    // chromosome may index it.
    if (m_data.Genes <= 0 || m_data.Chromosome.empty() || !runfile::CheckModelStructure(m_data).empty())
        return QString();
    const long coding = std::min(m_data.GeneLength, m_data.Head + TailSize());
    QStringList lines;
    for (long g = 0; g < m_data.Genes; ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        const int* dc = gene + coding;
        const long dcLength = HasConstants() ? m_data.GeneLength - coding : 0;
        QStringList symbols;
        if (kExpressions) {
            // Each "?" of the expressed part takes the constant the next Dc
            // position names.
            const long expressed = static_cast<std::size_t>(g) < lengths.size() && lengths[g] > 0 ? lengths[g] : coding;
            long next = 0;
            for (long i = 0; i < expressed; ++i) {
                if (gene[i] == codes::kConstantTerminal && next < dcLength)
                    symbols << QStringLiteral("c") + QString::number(codes::ConstantIndex(dc[next++]));
                else
                    symbols << KarvaSymbol(gene[i]);
            }
        } else {
            for (long i = 0; i < coding; ++i)
                symbols << KarvaSymbol(gene[i]);
        }
        lines << QStringLiteral("Gene %1: ").arg(g + 1) + symbols.join(QLatin1Char('.'));
        if (dcLength <= 0)
            continue;
        if (!kExpressions) {
            QStringList domain;
            for (long i = 0; i < dcLength; ++i)
                domain << KarvaSymbol(dc[i]);
            lines << QStringLiteral("Dc: ") + domain.join(QLatin1Char('.'));
        }
        QStringList constants;
        const std::vector<double> values = GeneConstants(g);
        for (std::size_t k = 0; k < values.size(); ++k)
            constants << QStringLiteral("c%1 = %2").arg(k).arg(QLocale::c().toString(values[k], 'g', 10));
        lines << QStringLiteral("Numerical Constants: ") + constants.join(QStringLiteral(", "));
    }
    return lines.join(QLatin1Char('\n'));
}

long Model::ModelKind() const
{
    // Boolean: every function of the expressed genes is a logic gate.
    bool complete = false;
    const std::vector<long> lengths = ExpressedLengths(complete);
    bool anyFunction = false;
    for (long g = 0; g < m_data.Genes && static_cast<std::size_t>(g) < lengths.size(); ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        for (long i = 0; i < lengths[g]; ++i) {
            if (!codes::IsFunction(gene[i]))
                continue;
            if (gene[i] < kFirstLogicFunction)
                return m_data.EngineKind;
            anyFunction = true;
        }
    }
    return complete && anyFunction ? m_data.EngineKind + 4 : m_data.EngineKind;
}

QString Model::ConstantLabel(long gene, long k) const
{
    const std::vector<double> values = gene >= 0 && gene < m_data.Genes ? GeneConstants(gene) : std::vector<double>();
    const QString name = QStringLiteral("c") + QString::number(k);
    if (k < 0 || static_cast<std::size_t>(k) >= values.size())
        return name;
    return name + QStringLiteral(" = ") + QLocale::c().toString(values[static_cast<std::size_t>(k)], 'g', 10);
}

QString Model::Expression() const
{
    return CodeText(1).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString Model::ExpressionHtml() const
{
    return CodeText(3).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

bool Model::SetChromosomeText(const QString& text, QString& error)
{
    try {
        return SetChromosome(m_data.Genes, m_data.Head, runfile::ParseChromosome(text.toStdString()), error);
    } catch (const MrvnError& e) {
        error = QString::fromStdString(e.Description());
        return false;
    }
}

QString Model::ConstantsText() const
{
    QStringList parts;
    for (double v : m_data.Constants)
        parts << QLocale::c().toString(v, 'g', 17);
    return parts.join(QLatin1Char(','));
}

bool Model::SetConstantsText(const QString& text, QString& error)
{
    std::vector<double> values;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = QLocale::c().toDouble(part.trimmed(), &ok);
        if (!ok) {
            error = QStringLiteral("Not a number: ") + part.trimmed();
            return false;
        }
        values.push_back(v);
    }
    m_data.Constants = std::move(values);
    return true;
}

void Model::AddNeutralGene()
{
    if (m_data.GeneLength <= 0 || !runfile::CheckModelStructure(m_data).empty())
        return;
    // A gene whose value leaves the linking function's result unchanged: the
    // constant 0 (sums) or 1 (products) where the model has constants,
    // otherwise the first input variable.
    std::vector<int> gene(m_data.GeneLength, codes::VariableCode(0));
    if (HasConstants()) {
        gene[0] = codes::kConstantTerminal;
        for (long i = m_data.Head + TailSize(); i < m_data.GeneLength; ++i)
            gene[i] = codes::ConstantCode(0);
        const bool product = m_data.LinkingFunction == 2 || m_data.LinkingFunction == 3;
        m_data.Constants.resize(m_data.Genes * m_data.ConstantsPerGene, 0.0);
        for (long k = 0; k < m_data.ConstantsPerGene; ++k)
            m_data.Constants.push_back(k == 0 && product ? 1.0 : 0.0);
    }
    m_data.Chromosome.resize(m_data.Genes * m_data.GeneLength);
    m_data.Chromosome.insert(m_data.Chromosome.end(), gene.begin(), gene.end());
    ++m_data.Genes;
    m_data.Sizes = SubProgLengths();
}

bool Model::UsesFunction(long functionIndex) const
{
    bool complete = false;
    const auto lengths = ExpressedLengths(complete);
    for (std::size_t g = 0; g < lengths.size(); ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        if (std::find(gene, gene + lengths[g], static_cast<int>(functionIndex)) != gene + lengths[g])
            return true;
    }
    return false;
}

void Model::GetUsedVariables(QStringList& functions, QStringList& variables) const
{
    bool complete = false;
    const auto lengths = ExpressedLengths(complete);
    for (std::size_t g = 0; g < lengths.size(); ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        for (long i = 0; i < lengths[g]; ++i) {
            if (codes::IsFunction(gene[i]))
                functions << QString::number(gene[i]);
            else if (codes::IsVariable(gene[i]))
                variables << QStringLiteral("d%1").arg(codes::VariableIndex(gene[i]));
        }
    }
}

QStringList Model::VariableList() const
{
    QStringList functions;
    QStringList variables;
    GetUsedVariables(functions, variables);
    return variables;
}

std::map<int, double> Model::VariableImportances() const
{
    std::map<int, double> importances;
    for (const auto& imp : m_data.Importances)
        importances[imp.ColumnIndex] = imp.Importance;
    return importances;
}

bool Model::ProbabilitiesDefined() const
{
    // A classification model scales its outputs by their training spread, a
    // logistic model by its fitted slope: either must be a usable number.
    const double sd = TrainStdev();
    const double slope = Slope();
    return (std::isfinite(sd) && sd > 0) || (std::isfinite(slope) && slope != 0 && std::isfinite(Intercept()));
}

std::map<int, long> Model::VariableUsages() const
{
    std::map<int, long> usages;
    bool complete = false;
    const auto lengths = ExpressedLengths(complete);
    for (std::size_t g = 0; g < lengths.size(); ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        for (long i = 0; i < lengths[g]; ++i) {
            if (codes::IsVariable(gene[i]))
                ++usages[static_cast<int>(codes::VariableIndex(gene[i]))];
        }
    }
    return usages;
}

std::map<int, double> Model::UdfImportances() const
{
    // Importances of type 1 are those of user-defined functions.
    std::map<int, double> importances;
    for (const auto& imp : m_data.Importances) {
        if (imp.Type == 1)
            importances[imp.ColumnIndex] = imp.Importance;
    }
    return importances;
}

ConfusionMatrix Model::TrainingConfusionMatrix() const
{
    return {m_data.TrainTP, m_data.TrainTN, m_data.TrainFP, m_data.TrainFN};
}

ConfusionMatrix Model::TestingConfusionMatrix() const
{
    return {m_data.TestTP, m_data.TestTN, m_data.TestFP, m_data.TestFN};
}

void Model::SetConfusionMatrix(int dataSet, long tp, long tn, long fp, long fn)
{
    if (dataSet == 1) {
        m_data.TrainTP = tp;
        m_data.TrainTN = tn;
        m_data.TrainFP = fp;
        m_data.TrainFN = fn;
    } else {
        m_data.TestTP = tp;
        m_data.TestTN = tn;
        m_data.TestFP = fp;
        m_data.TestFN = fn;
    }
}

void Model::ResetStatistics()
{
    runfile::StoredModel fresh;
    fresh.Id = m_data.Id;
    fresh.Index = m_data.Index;
    fresh.Generation = m_data.Generation;
    fresh.Selected = m_data.Selected;
    fresh.RunIndex = m_data.RunIndex;
    fresh.Genes = m_data.Genes;
    fresh.Head = m_data.Head;
    fresh.GeneLength = m_data.GeneLength;
    fresh.LinkingFunction = m_data.LinkingFunction;
    fresh.EngineKind = m_data.EngineKind;
    fresh.ConstantsPerGene = m_data.ConstantsPerGene;
    fresh.Chromosome = m_data.Chromosome;
    fresh.Constants = m_data.Constants;
    fresh.Sizes = m_data.Sizes;
    m_data = std::move(fresh);
    ResetStats();
}

void Model::SetModelValues(const std::vector<double>& values)
{
    const std::size_t n = std::min(values.size(), kMaxModelValues);
    m_data.Results.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
}

void Model::SetModelValues2(const std::vector<double>& targets)
{
    const std::size_t n = std::min(targets.size(), kMaxModelValues);
    m_targets.assign(targets.begin(), targets.begin() + static_cast<std::ptrdiff_t>(n));
}

void Model::SetRecordIndices(const std::vector<long>& records)
{
    const std::size_t n = std::min(records.size(), kMaxModelValues);
    m_records.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n));
}

namespace {
Model::StoppableSeedEvaluator& Evaluator()
{
    static Model::StoppableSeedEvaluator evaluator;
    return evaluator;
}
} // namespace

void Model::SetSeedEvaluator(SeedEvaluator evaluator)
{
    if (!evaluator) {
        Evaluator() = nullptr;
        return;
    }
    Evaluator() = [plain = std::move(evaluator)](const QString& runPath, const IModel& model,
                                                 const std::function<bool()>&, double& fitness, QString& error) {
        return plain(runPath, model, fitness, error);
    };
}

void Model::SetStoppableSeedEvaluator(StoppableSeedEvaluator evaluator) { Evaluator() = std::move(evaluator); }

std::unique_ptr<Model> Model::TrySeed(const QString& text, bool withConstants, const std::function<bool()>& goOn,
                                      QString& error) const
{
    error.clear();
    if (withConstants && !HasConstants()) {
        error = QStringLiteral("The model has no numerical constants.");
        return nullptr;
    }
    // Work on a copy: the model changes only when the seed passes.
    auto trial = std::make_unique<Model>(*this);
    if (!trial->SetChromosomeText(text, error))
        return nullptr;
    if (!trial->IsValid()) {
        error = QStringLiteral("The seed is not a valid program.");
        return nullptr;
    }
    if (!Evaluator()) {
        error = QStringLiteral("No engine is available to compute the seed's fitness.");
        return nullptr;
    }
    double value = 0;
    if (!Evaluator()(m_runPath ? m_runPath() : QString(), *trial, goOn, value, error))
        return nullptr;
    if (goOn && !goOn()) {
        error = QStringLiteral("The test of the seed was stopped.");
        return nullptr;
    }
    trial->m_data.Sizes = trial->SubProgLengths();
    trial->m_data.TrainFitness = value;
    trial->ResetStats();
    trial->m_data.Results.clear();
    trial->m_targets.clear();
    trial->m_records.clear();
    return trial;
}

void Model::TakeSeed(Model&& trial) { *this = std::move(trial); }

bool Model::Apply(const QString& text, bool withConstants, QString& error, double& fitness, long& programSize)
{
    std::unique_ptr<Model> trial = TrySeed(text, withConstants, {}, error);
    if (!trial)
        return false;
    TakeSeed(std::move(*trial));
    fitness = TrainingFitness();
    programSize = ProgramSize();
    return true;
}

bool Model::ApplyChromosome(const QString& text, QString& error, double& fitness, long& programSize)
{
    return Apply(text, false, error, fitness, programSize);
}

bool Model::ApplyChromosomeRand(const QString& text, QString& error, double& fitness, long& programSize)
{
    return Apply(text, true, error, fitness, programSize);
}

void Model::GetExpressionTree(std::vector<int>& chromosome, std::vector<double>& constants) const
{
    chromosome = m_data.Chromosome;
    constants = HasConstants() ? m_data.Constants : std::vector<double>();
}

void Model::GetFitnessData(long& first, long& second) const
{
    first = m_data.Genes;
    second = m_data.Head;
}

bool Model::ImportFrom(const IModel& source)
{
    const auto chromosome = source.Chromosome();
    if (chromosome.empty() || source.Genes() <= 0)
        return false;
    const long id = m_data.Id;
    const long index = m_data.Index;
    if (const auto* other = dynamic_cast<const Model*>(&source)) {
        m_data = other->m_data;
    } else {
        m_data = runfile::StoredModel();
        m_data.Genes = source.Genes();
        m_data.Head = source.HeadSize();
        m_data.GeneLength = source.GeneSize();
        m_data.EngineKind = source.EngineKind();
        m_data.LinkingFunction = source.LinkingFunction();
        m_data.ConstantsPerGene = source.ConstantsPerGene();
        m_data.Chromosome = chromosome;
        m_data.Constants = source.Constants();
        m_data.Generation = source.Generation();
        m_data.TrainFitness = source.TrainingFitness();
        m_data.TestFitness = source.TestingFitness();
        m_data.TrainRSquare = source.TrainingRSquare();
        m_data.TestRSquare = source.TestingRSquare();
        m_data.TrainAccuracy = source.TrainingAccuracy();
        m_data.TestAccuracy = source.TestingAccuracy();
        m_data.RoundingThreshold = source.RoundingThreshold();
    }
    m_data.Id = id;
    m_data.Index = index;
    m_data.Selected = false;
    m_data.Results.clear();
    m_data.Importances.clear();
    m_imported = true;
    return true;
}

bool Model::InitSimpleModel(long variable, const IModel* pattern, long sourceFlag)
{
    const long genes = pattern && pattern->Genes() > 0 ? pattern->Genes() : std::max(1L, m_data.Genes);
    const long head = pattern && pattern->HeadSize() > 0 ? pattern->HeadSize() : std::max(1L, m_data.Head);
    long geneLength = pattern && pattern->GeneSize() > 0 ? pattern->GeneSize() : m_data.GeneLength;
    if (pattern) {
        m_data.EngineKind = pattern->EngineKind();
        m_data.LinkingFunction = pattern->LinkingFunction();
        m_data.ConstantsPerGene = pattern->ConstantsPerGene();
    }
    if (geneLength <= head)
        geneLength = codes::GeneLength(m_data.EngineKind, head, 2);

    int root = 0;
    if (sourceFlag == 1) {
        if (variable >= 0 || -variable > codes::kMaxVariables)
            return false;
        root = static_cast<int>(variable);
    } else {
        if (variable < 0 || Arity(static_cast<int>(variable)) < 0)
            return false;
        root = static_cast<int>(variable);
    }
    m_data.Genes = 1;
    m_data.Head = head;
    m_data.GeneLength = geneLength;
    m_data.Chromosome.assign(geneLength, codes::VariableCode(0));
    m_data.Chromosome[0] = root;
    m_data.Constants.assign(HasConstants() ? m_data.ConstantsPerGene : 0, 0.0);
    while (m_data.Genes < genes)
        AddNeutralGene();
    m_data.Sizes = SubProgLengths();
    return IsValid();
}

bool Model::HasValues(int dataSet) const { return dataSet == 1 || dataSet == 2 ? m_hasValues[dataSet - 1] : false; }
void Model::SetHasValues(int dataSet, bool value)
{
    if (dataSet == 1 || dataSet == 2)
        m_hasValues[dataSet - 1] = value;
}
bool Model::StatsCalculated(int dataSet) const
{
    return dataSet == 1 || dataSet == 2 ? m_statsCalculated[dataSet - 1] : false;
}
void Model::SetStatsCalculated(int dataSet, bool value)
{
    if (dataSet == 1 || dataSet == 2)
        m_statsCalculated[dataSet - 1] = value;
}
void Model::SetUnTested(int dataSet)
{
    SetStatsCalculated(dataSet, false);
    SetHasValues(dataSet, false);
}

void Model::StatsNotSet(int dataSet)
{
    constexpr double kNotComputed = -11111;
    if (dataSet == 1) {
        SetTrainingFitness(kNotComputed);
        SetTrainingRSquare(kNotComputed);
        SetTrainingMaxFitness(kNotComputed);
        SetTrainingAccuracy(kNotComputed);
        SetTrainingCorrelationCoefficient(kNotComputed);
        SetTrainingWorkStats(kNotComputed);
        SetTrainingCalcError(0);
    } else if (dataSet == 2) {
        SetTestingFitness(kNotComputed);
        SetTestingRSquare(kNotComputed);
        SetTestingMaxFitness(kNotComputed);
        SetTestingAccuracy(kNotComputed);
        SetTestingCorrelationCoefficient(kNotComputed);
        SetTestingWorkStats(kNotComputed);
        SetTestingCalcError(0);
    }
    SetHasValues(dataSet, false);
}

void Model::ResetStats()
{
    m_hasValues[0] = m_hasValues[1] = false;
    m_statsCalculated[0] = m_statsCalculated[1] = false;
}

} // namespace core
