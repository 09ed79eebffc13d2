/*
 * Holds one program as a chromosome of integer codes, genes of equal length side by side, and
 * reads, prints, edits and extends it. Init supplies the function lookups; without them a
 * function's arity is unknown and a gene that uses one cannot be measured. ExpressedLengths finds
 * how much of each gene is really read, and validity, size, variable use and program kind follow
 * from it. A new seed is tried on a copy and taken over only after the evaluator passes it.
 * SetChromosome and AddNeutralGene refresh the stored gene sizes as their last step.
 */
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
#include <span>

namespace core {

namespace codes = runfile::codes;

namespace {
constexpr const char* kSource = "Model";

// A run without parameters and a parameter marked missing both give the fallback, so callers need
// no test of their own.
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
    // Must be bounded before the gene length is worked out from it below.
    head = codes::Bounded(head, 0, codes::kMaxHead);
    m_data.Genes = genes;
    m_data.Head = head;
    m_data.EngineKind = engineKind;
    m_data.LinkingFunction = linking;
    // Engine kinds below 2 have no constants, whatever the run's parameters say.
    m_data.ConstantsPerGene = engineKind >= 2 ? constantsPerGene : 0;
    // A function set with nothing selected reports a largest arity of 0, so 1 is the least used
    // here.
    m_data.GeneLength = codes::GeneLength(engineKind, head, std::max(1L, maxArity));
}

// Wires the model to its run. The lookups hold plain pointers to the run and its function set, and
// copies of the model carry them along, so the run must outlive them all. They ask the set at each
// call, so later edits of the functions take effect without another Init.
void Model::Init(IRun& run)
{
    IRun* owner = &run;
    m_runPath = [owner] { return owner->Path(); };
    IFunctionSet* functions = run.FunctionSet();
    // -1 tells an unknown function from one of arity 0, which takes no arguments but is legal.
    m_arity = [functions](long index) -> long {
        bool found = false;
        if (!functions || !functions->Contains(index, found))
            return -1;
        return functions->GetFunction(index).arity;
    };
    // Stricter than the arity lookup: a deselected function can still be read in an existing
    // program but is not offered for building a new gene.
    m_available = [functions](long index) {
        bool found = false;
        return functions && functions->Contains(index, found) && functions->GetFunction(index).selected;
    };
    m_symbol = [functions](long index) -> QString {
        bool found = false;
        if (!functions || !functions->Contains(index, found))
            return QString();
        return functions->Symbol(index);
    };
    // A model that already has a program keeps its own structure. Only an empty one is sized from
    // the run's parameters, with 1 gene, a head of 1 and 10 constants per gene where they are
    // missing.
    if (m_data.Genes == 0 || m_data.Chromosome.empty()) {
        IRunParameters* p = run.Parameters();
        SetStructure(ParamOr(p, runfile::keys::kGenes, 1), ParamOr(p, runfile::keys::kHead, 1),
                     functions ? functions->MaxArity() : 2, run.EngineKind(),
                     ParamOr(p, runfile::keys::kLinkingFunction, 0), ParamOr(p, runfile::keys::kNCnumconsts, 10));
    }
}

// Terminals give 0; a function gives -1 when the set does not hold it or when there is no lookup
// yet.
long Model::Arity(int code) const
{
    if (!codes::IsFunction(code))
        return 0;
    return m_arity ? m_arity(code) : -1;
}

// With engine kind 2 or higher the part behind the head is half tail, half Dc: a gene of 23 with a
// head of 7 has 16 left, so the tail is 8. Below 2 all 16 are tail. A length that does not exceed
// the head gives 0.
long Model::TailSize() const
{
    if (m_data.GeneLength <= m_data.Head || m_data.Head <= 0)
        return 0;
    const long rest = m_data.GeneLength - m_data.Head;
    return m_data.EngineKind >= 2 ? rest / 2 : rest;
}

// Measures the used part of each gene by counting open arguments. A gene whose arguments never
// close, or that meets an unknown function, gets length 0 and clears complete, but the genes after
// it are still measured. An unreadable structure gives an empty list, so callers must check
// complete or the list's size before they index it.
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
    // Head and tail only: the Dc codes name constants and must not be read as program symbols.
    const long coding = std::min(m_data.GeneLength, m_data.Head + TailSize());
    for (long g = 0; g < m_data.Genes; ++g) {
        const int* gene = m_data.Chromosome.data() + g * m_data.GeneLength;
        // One open place for the root; each symbol fills one and opens as many as its arity. For +
        // d0 d1 the count goes 1, 2, 1, 0, so the length is 3.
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

// An incomplete program does not count as constant. Only the expressed part is searched, so a
// variable left over behind it makes no difference.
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

// Incomplete genes add 0, so a damaged program shows a smaller size and raises no error.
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

// The stored sizes serve only when the program cannot be measured at all; a single bad gene still
// gives a fresh list with 0 in its place.
std::vector<long> Model::SubProgLengths() const
{
    bool complete = false;
    const auto lengths = ExpressedLengths(complete);
    if (lengths.empty() && !m_data.Sizes.empty())
        return m_data.Sizes;
    return lengths;
}

// All checks come before the first assignment, so a refused chromosome leaves the model as it was.
// The gene length follows from the total: 30 codes for 2 genes are 15 each, which fits a head of
// 7. Whether the codes form a complete program is left to IsValid.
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
    // Constants already present keep their values and the missing ones become 0. A list that is
    // too long is not cut.
    if (HasConstants() && m_data.Constants.size() < static_cast<std::size_t>(genes * m_data.ConstantsPerGene))
        m_data.Constants.resize(genes * m_data.ConstantsPerGene, 0.0);
    // Comes last because measuring reads the structure and codes just set.
    m_data.Sizes = SubProgLengths();
    return true;
}

// Besides the gene's range it demands a structure that fits the chromosome, since the callers
// multiply these numbers into an index.
void Model::CheckGene(long gene) const
{
    if (gene < 0 || gene >= m_data.Genes || !runfile::CheckModelStructure(m_data).empty())
        throw MrvnError(9, kSource, "Subscript out of range");
}

// Constants lie gene after gene: with 10 per gene, constant 3 of gene 2 is at 2 * 10 + 3 = 23.
// Places beyond the end of a short list read as 0.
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

// Takes a constant code as the Dc part holds it, not a plain number; ConstantIndex turns it into
// the place within the gene. A code of another kind, or a place the gene does not have, throws
// error 9.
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
    // A short list grows to the size for all genes at once, so the missing constants of the other
    // genes become real zeros too.
    if (m_data.Constants.size() <= i)
        m_data.Constants.resize(m_data.Genes * m_data.ConstantsPerGene, 0.0);
    m_data.Constants[i] = value;
}

QString Model::ChromosomeText() const { return QString::fromStdString(runfile::FormatChromosome(m_data.Chromosome)); }

// Function indices of the logic-synthesis gates start here.
constexpr int kFirstLogicFunction = 10001;

// A function without a symbol or without a lookup prints as F and its index, such as F10005. A
// code of no known kind still prints, as # and its number, so a damaged chromosome stays readable.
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

// Form 3 prints each gene's expressed part with its constants filled in; other forms print the
// whole head and tail and give the Dc part a line of its own. An unreadable structure gives an
// empty string. Genes are numbered from 1 here, but from 0 in the code.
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
        // A gene that could not be measured has length 0 and is printed over its whole head and
        // tail instead.
        if (kExpressions) {
            // Each "?" of the expressed part takes the constant the next Dc
            // position names.
            const long expressed = static_cast<std::size_t>(g) < lengths.size() && lengths[g] > 0 ? lengths[g] : coding;
            // For + ? ? and a Dc part naming constants 4 and 7, the line reads +.c4.c7. Should the
            // Dc positions run out, the remaining ? are printed as they stand.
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
        // Ten digits are for reading only; ConstantsText is the form that keeps the full value.
        for (std::size_t k = 0; k < values.size(); ++k)
            constants << QStringLiteral("c%1 = %2").arg(k).arg(QLocale::c().toString(values[k], 'g', 10));
        lines << QStringLiteral("Numerical Constants: ") + constants.join(QStringLiteral(", "));
    }
    return lines.join(QLatin1Char('\n'));
}

// Adds 4 to the engine kind for a logic program, so kind 2 becomes 6. This takes complete genes,
// at least one function and none with an index below 10001. A program of bare terminals keeps the
// plain kind, as nothing in it marks it as logic.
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

// A gene or constant number outside the model gives the bare name, such as c12, so the range is
// tested before GeneConstants could throw for it.
QString Model::ConstantLabel(long gene, long k) const
{
    const std::vector<double> values = gene >= 0 && gene < m_data.Genes ? GeneConstants(gene) : std::vector<double>();
    const QString name = QStringLiteral("c") + QString::number(k);
    if (k < 0 || static_cast<std::size_t>(k) >= values.size())
        return name;
    return name + QStringLiteral(" = ") + QLocale::c().toString(values[static_cast<std::size_t>(k)], 'g', 10);
}

// The text is escaped first, because the break tags put in afterwards must stay tags.
QString Model::Expression() const
{
    return CodeText(1).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString Model::ExpressionHtml() const
{
    return CodeText(3).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// The text carries only the codes; the model's present gene count and head size say how to divide
// them, so both must be set beforehand. An MrvnError raised on the way comes back as text in
// error.
bool Model::SetChromosomeText(const QString& text, QString& error)
{
    try {
        return SetChromosome(m_data.Genes, m_data.Head, runfile::ParseChromosome(text.toStdString()), error);
    } catch (const MrvnError& e) {
        error = QString::fromStdString(e.Description());
        return false;
    }
}

// Seventeen digits bring a finite double back unchanged through SetConstantsText. The C locale
// writes the decimal sign as a point, so a comma can only be a separator.
QString Model::ConstantsText() const
{
    QStringList parts;
    for (double v : m_data.Constants)
        parts << QLocale::c().toString(v, 'g', 17);
    return parts.join(QLatin1Char(','));
}

// Parses into a list of its own, so a bad number leaves the constants untouched. Empty parts are
// skipped: 1,,2 gives two values, and empty text clears the list. The count is not compared with
// the structure.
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

namespace {

// Linking functions (the run parameter set_gen#LinkingFunction).
constexpr long kLinkAddition = 0, kLinkSubtraction = 1, kLinkMultiplication = 2, kLinkDivision = 3;
constexpr long kLinkMin = 92, kLinkMax = 95, kLinkAverage = 98;
constexpr long kLinkAnd = 10001, kLinkOr = 10002, kLinkXor = 10005, kLinkNxor = 10006, kLinkGreaterThan = 10023,
               kLinkGreaterOrEqual = 10025;

// Small programs of one terminal t that give the same number for every
// finite t, in Karva order: the functions, then the terminal as often as
// their arities need. A gene built from one of them keeps the model's
// output when it is linked by addition or subtraction (those giving 0), by
// multiplication or division (those giving 1), or, for the Boolean values of
// logic synthesis, by the gates that such a value leaves unchanged.
struct ConstantProgram {
    // Outermost first: {5, 1} with 2 terminals is function 5 applied to the difference of the
    // terminals.
    std::vector<int> Functions; // indices in the function set
    int Terminals;
};
// t - t; t < t, t > t, t <> t as 1/0.
const ConstantProgram kZeroPrograms[] = {{{1}, 2}, {{50}, 2}, {{51}, 2}, {{55}, 2}};
// t = t, t <= t, t >= t as 1/0; exp, cos, cosh, 2^, 10^ and the Gaussian of t - t.
const ConstantProgram kOnePrograms[] = {{{54}, 2},    {{52}, 2},    {{53}, 2},    {{5, 1}, 2},
                                        {{11, 1}, 2}, {{27, 1}, 2}, {{39, 1}, 2}, {{14, 1}, 2}, {{33, 1}, 2}};
// Contradiction, t xor t, (not t) and t, t and (not t).
const ConstantProgram kFalsePrograms[] = {{{10012}, 2}, {{10005}, 2}, {{10022}, 2}, {{10023}, 2}};
// Tautology, t nxor t, (not t) or t, t or (not t).
const ConstantProgram kTruePrograms[] = {{{10013}, 2}, {{10006}, 2}, {{10024}, 2}, {{10025}, 2}};

// Serves the refusal texts of NeutralGene only; a code without a case appears by its number.
QString LinkName(long link)
{
    switch (link) {
    case kLinkAddition: return QStringLiteral("Addition");
    case kLinkSubtraction: return QStringLiteral("Subtraction");
    case kLinkMultiplication: return QStringLiteral("Multiplication");
    case kLinkDivision: return QStringLiteral("Division");
    case kLinkAverage: return QStringLiteral("Avg2");
    case 10003: return QStringLiteral("Nand");
    case 10004: return QStringLiteral("Nor");
    case 10022: return QStringLiteral("Less Than");
    case 10024: return QStringLiteral("Less Or Equal");
    default: return QStringLiteral("the linking function ") + QString::number(link);
    }
}

} // namespace

// Without the lookup from Init a function counts as available when its arity is known and
// positive.
bool Model::FunctionAvailable(long index) const
{
    if (m_available)
        return m_available(index);
    return Arity(static_cast<int>(index)) > 0;
}

// Builds a gene that leaves the model's output unchanged when linked behind the others, together
// with its constants; the model itself is not touched. The place matters: x - 0 is x, but 0 - x is
// not. Which value is neutral depends on the linking function, so each case below picks its own
// way. On false, why holds a text for the user and gene and constants are not to be used.
bool Model::NeutralGene(std::vector<int>& gene, std::vector<double>& constants, QString& why) const
{
    gene.clear();
    constants.clear();
    if (m_data.GeneLength <= 0 || m_data.Genes <= 0 || !runfile::CheckModelStructure(m_data).empty()) {
        why = QStringLiteral("The model's program cannot be read.");
        return false;
    }
    const long coding = std::min(m_data.GeneLength, m_data.Head + TailSize());
    const long perGene = HasConstants() ? m_data.ConstantsPerGene : 0;
    const int* first = m_data.Chromosome.data();
    // The copy takes the first gene's constants along, because its Dc part refers to them by
    // place.
    const auto copyOfFirstGene = [&] {
        gene.assign(first, first + m_data.GeneLength);
        const auto from = m_data.Constants.begin();
        if (perGene > 0 && static_cast<long>(m_data.Constants.size()) >= perGene)
            constants.assign(from, from + perGene);
        else
            constants.assign(static_cast<std::size_t>(perGene), 0.0);
        return true;
    };
    // The terminal of the model's first gene (or d0): t - t and its kin
    // then read only what the model reads.
    int terminal = codes::VariableCode(0);
    {
        bool complete = false;
        const auto lengths = ExpressedLengths(complete);
        const long expressed = lengths.empty() ? 0 : lengths[0];
        // Only the expressed part is searched. A function of arity 0 serves as well as a variable,
        // since it too needs no arguments.
        for (long i = 0; i < expressed; ++i)
            if (codes::IsVariable(first[i]) || (codes::IsFunction(first[i]) && Arity(first[i]) == 0)) {
                terminal = first[i];
                break;
            }
    }
    // Fills the whole gene with the terminal, so functions put in front find their arguments and
    // the unread rest still holds legal codes.
    const auto blank = [&] {
        gene.assign(m_data.GeneLength, terminal);
        // The Dc domain names constants of the gene.
        if (HasConstants())
            for (long i = coding; i < m_data.GeneLength; ++i)
                gene[i] = codes::ConstantCode(0);
        constants.assign(static_cast<std::size_t>(perGene), 0.0);
    };
    // A gene that is the constant `value` of its own.
    const auto constantGene = [&](double value) {
        blank();
        // The expressed part is this one symbol. The first Dc position names constant 0, which
        // therefore has to hold the value.
        gene[0] = codes::kConstantTerminal;
        constants[0] = value;
        return true;
    };
    const auto fromPrograms = [&](std::span<const ConstantProgram> programs) {
        for (const ConstantProgram& p : programs) {
            const long functions = static_cast<long>(p.Functions.size());
            // Functions may stand only in the head, and the terminals must fit before the Dc part:
            // {5, 1} with 2 terminals needs a head of 2 and 4 coding places.
            if (functions > m_data.Head || functions + p.Terminals > coding)
                continue;
            // Each function but the last takes the next one; the last takes
            // the terminals.
            bool usable = true;
            // The arities must match the pattern exactly; otherwise the gene would take another
            // number of arguments and be a different program. For {5, 1}, function 5 must have
            // arity 1 and function 1 arity 2.
            for (long k = 0; k < functions && usable; ++k)
                usable = FunctionAvailable(p.Functions[k])
                         && Arity(p.Functions[k]) == (k + 1 == functions ? p.Terminals : 1);
            if (!usable)
                continue;
            blank();
            // Only the front is overwritten; the terminals already stand behind it from blank.
            std::copy(p.Functions.begin(), p.Functions.end(), gene.begin());
            return true;
        }
        return false;
    };
    // All genes alike: a copy of one is the model itself.
    const auto genesAlike = [&] {
        // Constants are compared as well, since equal codes with different constants give
        // different values. A model of one gene passes at once.
        for (long g = 1; g < m_data.Genes; ++g) {
            const int* other = first + g * m_data.GeneLength;
            if (!std::equal(first, first + m_data.GeneLength, other))
                return false;
            if (perGene > 0
                && (static_cast<long>(m_data.Constants.size()) < (g + 1) * perGene
                    || !std::equal(m_data.Constants.begin(), m_data.Constants.begin() + perGene,
                                   m_data.Constants.begin() + g * perGene)))
                return false;
        }
        return true;
    };

    const long link = m_data.LinkingFunction;
    switch (link) {
    case kLinkAddition:
    case kLinkSubtraction:
        // With constants at hand the function set is not consulted, so this way cannot be refused
        // for a missing function.
        if (HasConstants())
            return constantGene(0.0);
        if (fromPrograms(kZeroPrograms))
            return true;
        why = QStringLiteral("No neutral gene can be made: genes linked by %1 need a gene that gives 0, which takes "
                             "numerical constants or one of the functions Subtraction, LT2, GT2 or NET2 in the "
                             "function set.")
                  .arg(LinkName(link));
        return false;
    case kLinkMultiplication:
    case kLinkDivision:
        if (HasConstants())
            return constantGene(1.0);
        if (fromPrograms(kOnePrograms))
            return true;
        why = QStringLiteral("No neutral gene can be made: genes linked by %1 need a gene that gives 1, which takes "
                             "numerical constants or one of the functions ET2, LOE2 or GOE2 (or Subtraction with "
                             "Exp, Cos, Cosh, Pow2, Pow10 or Gau) in the function set.")
                  .arg(LinkName(link));
        return false;
    case kLinkMin:
    case kLinkMax:
        // The smallest (largest) of the genes is no smaller (larger) than
        // the first gene: one more copy of it changes nothing.
        return copyOfFirstGene();
    case kLinkAverage:
        // The average of x and x is x, so a copy is neutral only where the genes all give the same
        // value already.
        if (genesAlike())
            return copyOfFirstGene();
        why = QStringLiteral("No neutral gene can be made: a gene linked by Avg2 leaves the output unchanged only "
                             "where it gives the output itself, which a single gene of this model cannot.");
        return false;
    case kLinkAnd:
    case kLinkNxor:
    case kLinkGreaterOrEqual:
        // x and 1, x nxor 1, x or (not 1) are x for the values 0 and 1.
        if (fromPrograms(kTruePrograms))
            return true;
        // Repeating a gene under And changes nothing, so a missing function is no reason to refuse
        // here. Nxor has no such way out, because x nxor x is 1 whatever x is.
        if (link == kLinkAnd)
            return copyOfFirstGene(); // (g1 and ...) and g1
        why = QStringLiteral("No neutral gene can be made: it would have to give 1, which takes one of the functions "
                             "Tru, Nxor, LOE or GOE in the function set.");
        return false;
    case kLinkOr:
    case kLinkXor:
    case kLinkGreaterThan:
        // x or 0, x xor 0, x and (not 0) are x.
        if (fromPrograms(kFalsePrograms))
            return true;
        // The same holds for Or. Under Xor a repeated gene would cancel the first one, since x xor
        // x is 0.
        if (link == kLinkOr)
            return copyOfFirstGene(); // (g1 or ...) or g1
        why = QStringLiteral("No neutral gene can be made: it would have to give 0, which takes one of the functions "
                             "Fls, Xor, LT or GT in the function set.");
        return false;
    // With Nand, for instance, x nand 1 is not x and x nand 0 is 1, so neither constant value
    // keeps x.
    default:
        why = QStringLiteral("No neutral gene can be made: no gene leaves the output unchanged when the genes are "
                             "linked by %1.")
                  .arg(LinkName(link));
        return false;
    }
}

// Makes the gene and throws it away: an empty string means that AddNeutralGene will work on the
// model as it stands, any other text says why not.
QString Model::NeutralGeneRefusal() const
{
    std::vector<int> gene;
    std::vector<double> constants;
    QString why;
    return NeutralGene(gene, constants, why) ? QString() : why;
}

void Model::AddNeutralGene()
{
    std::vector<int> gene;
    std::vector<double> constants;
    QString why;
    // Where no gene leaves the output as it is, the model stays as it is.
    if (!NeutralGene(gene, constants, why))
        return;
    if (HasConstants()) {
        // Padding to the old gene count comes first, so the new constants land at the new gene's
        // place: with 3 genes of 10 they take 30 to 39.
        m_data.Constants.resize(m_data.Genes * m_data.ConstantsPerGene, 0.0);
        m_data.Constants.insert(m_data.Constants.end(), constants.begin(), constants.end());
    }
    m_data.Chromosome.resize(m_data.Genes * m_data.GeneLength);
    m_data.Chromosome.insert(m_data.Chromosome.end(), gene.begin(), gene.end());
    // Raised only after both lists have been sized by the old count, and before the sizes are
    // measured, which must include the new gene.
    ++m_data.Genes;
    m_data.Sizes = SubProgLengths();
}

// Only expressed codes count; a function standing behind the end of a gene's program is not used.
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

// Adds to both lists without clearing them, one entry for each occurrence: d0 * d0 gives d0 twice.
// Functions are entered by index as text, variables as d and their number.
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

// Repeats are kept, in reading order; VariableUsages gives the counts.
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
    // Either source is enough. A slope of 0 would map every output to the same probability, so it
    // does not count.
    return (std::isfinite(sd) && sd > 0) || (std::isfinite(slope) && slope != 0 && std::isfinite(Intercept()));
}

// For d0 * d0 + d3 the result is 0 with 2 and 3 with 1. A variable that the program does not read
// has no entry.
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
        // A later entry for the same column replaces an earlier one.
        if (imp.Type == 1)
            importances[imp.ColumnIndex] = imp.Importance;
    }
    return importances;
}

ConfusionMatrix Model::TrainingConfusionMatrix() const
{
    // The counts are passed by position: true positives, true negatives, false positives, false
    // negatives.
    return {m_data.TrainTP, m_data.TrainTN, m_data.TrainFP, m_data.TrainFN};
}

ConfusionMatrix Model::TestingConfusionMatrix() const
{
    return {m_data.TestTP, m_data.TestTN, m_data.TestFP, m_data.TestFN};
}

// Data set 1 is training and any other number goes to testing, unlike the flag setters below,
// which ignore numbers other than 1 and 2.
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

// Starts from an empty record and copies back identity, structure, codes and constants; what is
// not copied, such as fitness, confusion counts, results and importances, falls to its default. A
// new field of StoredModel that describes the program itself has to be added here, or a reset will
// lose it.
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

// Keeps at most kMaxModelValues leading values. SetModelValues2 and SetRecordIndices use the same
// limit, so long lists are all cut at the same place.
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
// One evaluator shared by all models. As a local static it is built at its first use, so it can be
// set during static initialization of other files too.
Model::StoppableSeedEvaluator& Evaluator()
{
    static Model::StoppableSeedEvaluator evaluator;
    return evaluator;
}
} // namespace

void Model::SetSeedEvaluator(SeedEvaluator evaluator)
{
    // An empty evaluator must be stored as empty: wrapped in the lambda below it would look set,
    // and TrySeed would call it where it should report that no engine is available.
    if (!evaluator) {
        Evaluator() = nullptr;
        return;
    }
    // The plain evaluator cannot be told to stop; a stop takes effect only once it has returned
    // and TrySeed asks again.
    Evaluator() = [plain = std::move(evaluator)](const QString& runPath, const IModel& model,
                                                 const std::function<bool()>&, double& fitness, QString& error) {
        return plain(runPath, model, fitness, error);
    };
}

void Model::SetStoppableSeedEvaluator(StoppableSeedEvaluator evaluator) { Evaluator() = std::move(evaluator); }

// Checks a seed text and computes its fitness without changing this model; the passed copy goes to
// TakeSeed. A null result comes with the reason in error. goOn may be empty, which means that the
// test cannot be stopped.
std::unique_ptr<Model> Model::TrySeed(const QString& text, bool withConstants, const std::function<bool()>& goOn,
                                      QString& error) const
{
    error.clear();
    // The flag only demands that the model has constants; their values come from the copied model,
    // as the text holds codes alone.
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
    // Without Init there is no path to ask for, and the evaluator gets an empty one.
    if (!Evaluator()(m_runPath ? m_runPath() : QString(), *trial, goOn, value, error))
        return nullptr;
    // Asked once more after the evaluator, so a stop that came too late for it still discards the
    // seed.
    if (goOn && !goOn()) {
        error = QStringLiteral("The test of the seed was stopped.");
        return nullptr;
    }
    trial->m_data.Sizes = trial->SubProgLengths();
    trial->m_data.TrainFitness = value;
    trial->ResetStats();
    // The stored outputs, targets and record numbers came from the old chromosome and would be
    // wrong beside the new one.
    trial->m_data.Results.clear();
    trial->m_targets.clear();
    trial->m_records.clear();
    return trial;
}

// Replaces the whole model, lookups included, so the trial should come from TrySeed on this same
// model.
void Model::TakeSeed(Model&& trial) { *this = std::move(trial); }

// Tests and takes a seed in one step that cannot be stopped, since goOn is empty. On failure the
// model, fitness and programSize all stay as they were.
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

// Differs from ApplyChromosome only in refusing a model without constants.
bool Model::ApplyChromosomeRand(const QString& text, QString& error, double& fitness, long& programSize)
{
    return Apply(text, true, error, fitness, programSize);
}

// Gives the whole chromosome, unread codes included; the constants are empty for a model that does
// not use them.
void Model::GetExpressionTree(std::vector<int>& chromosome, std::vector<double>& constants) const
{
    chromosome = m_data.Chromosome;
    constants = HasConstants() ? m_data.Constants : std::vector<double>();
}

// The two values are the gene count and the head size.
void Model::GetFitnessData(long& first, long& second) const
{
    first = m_data.Genes;
    second = m_data.Head;
}

// Takes over another model's program but keeps this one's id and index, which are saved before the
// record is overwritten. A source without genes or codes is refused and changes nothing.
bool Model::ImportFrom(const IModel& source)
{
    const auto chromosome = source.Chromosome();
    if (chromosome.empty() || source.Genes() <= 0)
        return false;
    const long id = m_data.Id;
    const long index = m_data.Index;
    // Another Model gives its complete record. Through the interface only the values listed below
    // can be had, and the rest start from their defaults.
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
    // Outputs and importances are not carried over, even from a full record.
    m_data.Results.clear();
    m_data.Importances.clear();
    m_imported = true;
    return true;
}

// Builds a model that starts from a single variable or function, shaped like the pattern or,
// without one, like this model. The first gene holds the program and neutral genes fill up the
// gene count, so the output stays that of the first gene.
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
    // No usable length is known, so it is worked out for functions of two arguments.
    if (geneLength <= head)
        geneLength = codes::GeneLength(m_data.EngineKind, head, 2);

    int root = 0;
    // With flag 1 the number must be a variable code, which is negative; otherwise it must be the
    // index of a function whose arity is known.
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
    // Filling with d0 gives a function at the root its arguments: a root of arity 2 reads d0
    // twice.
    m_data.Chromosome.assign(geneLength, codes::VariableCode(0));
    m_data.Chromosome[0] = root;
    m_data.Constants.assign(HasConstants() ? m_data.ConstantsPerGene : 0, 0.0);
    // The other genes must leave the variable's value as it is: where the
    // linking function allows no such gene, there is no simple model.
    if (genes > 1 && !NeutralGeneRefusal().isEmpty())
        return false;
    // AddNeutralGene adds nothing when no gene fits, so the test above is what lets this loop end.
    while (m_data.Genes < genes)
        AddNeutralGene();
    m_data.Sizes = SubProgLengths();
    return IsValid();
}

// Data sets 1 and 2 use places 0 and 1 of the flag arrays. Another number reads as false, and the
// setters ignore it, so the arrays are not left.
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
// Lowers the flags only; the numbers computed earlier stay in the record.
void Model::SetUnTested(int dataSet)
{
    SetStatsCalculated(dataSet, false);
    SetHasValues(dataSet, false);
}

// Writes the marker over the figures of one data set and lowers its values flag, but leaves the
// calculated flag to the caller. The calculation error becomes 0, not the marker. Other data set
// numbers change nothing.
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

// Lowers the flags of both data sets and keeps the stored figures; ResetStatistics is the one that
// clears those too.
void Model::ResetStats()
{
    m_hasValues[0] = m_hasValues[1] = false;
    m_statsCalculated[0] = m_statsCalculated[1] = false;
}

} // namespace core
