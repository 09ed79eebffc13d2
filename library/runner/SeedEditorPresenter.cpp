/*
 * Backs an editor that tries out a model's program text and edits its constants, on a run held by
 * raw pointer. Label and table methods read the run's current model afresh on every call, so they
 * show what the last change left there. A seed goes through two steps: TrySeed scores the text on
 * a separate program and returns it in a Trial, then TakeSeed or AddNeutralGene puts that program
 * into the current model. AddNeutralGene also saves, and restores the earlier state when the save
 * does not succeed. Constants are written straight into the current model with no trial.
 */
#include "SeedEditorPresenter.h"

#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IResources.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/RunHelper.h"
#include "library/settings/AnalysisHelper.h"
#include "platform/automation/NumberText.h"
#include "platform/core/Model.h"
#include "platform/core/RunSnapshot.h"
#include "platform/core/runfile/keys/Operators.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

namespace runner {

using foundation::RunHelper;
namespace keys = runfile::keys;

namespace {

constexpr const char* kSource = "frmChangeSeed";
constexpr long kNandLinking = 10003, kNorLinking = 10004;
// Codes count down from here: c0 is -50000, c1 is -50001, c3 is -50003.
constexpr long kFirstConstantCode = -50000;

QString Number(long value) { return QString::number(value); }

// Escapes characters that would split a query, so an "&" inside a linking function's name travels
// as %26.
QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

// The run is not owned and must outlive the presenter. A null one is refused here, which is why
// the other methods use m_run unchecked.
SeedEditorPresenter::SeedEditorPresenter(IRun* run, bool withConstants) : m_run(run), m_withConstants(withConstants)
{
    if (!run)
        throw MrvnError(91, kSource, "No run.");
}

// Looks the model up on each call instead of caching it, and throws rather than return null, so
// callers dereference the result directly.
std::shared_ptr<IModel> SeedEditorPresenter::Model() const
{
    IModelHistory* models = m_run->Models();
    auto model = models ? models->CurrentModel() : nullptr;
    if (!model)
        throw MrvnError(91, kSource, "The run has no current model.");
    return model;
}

QString SeedEditorPresenter::Genes() const { return Number(Model()->Genes()); }
QString SeedEditorPresenter::Head() const { return Number(Model()->HeadSize()); }
QString SeedEditorPresenter::ProgramSize() const { return Number(Model()->ProgramSize()); }
QString SeedEditorPresenter::ConstantsPerGene() const { return Number(Model()->ConstantsPerGene()); }
QString SeedEditorPresenter::SeedText() const { return Model()->ChromosomeText(); }

// Empty when the run has no function set.
QString SeedEditorPresenter::LinkingFunction() const
{
    IFunctionSet* functions = m_run->FunctionSet();
    if (!functions)
        return QString();
    const long code = Model()->LinkingFunction();
    return m_withConstants ? functions->LinkingFunctionName(code) : functions->LinkingFunctionLabel(code);
}

bool SeedEditorPresenter::CanAddGene() const
{
    auto model = Model();
    // With 64 genes this test passes and the length below is worked out for 65; at 65 genes the
    // answer is no whatever the length.
    if (model->Genes() == kMaxGenes)
        return false;
    IFunctionSet* functions = m_run->FunctionSet();
    // Without a function set the length is computed for functions of two arguments.
    const long arity = functions ? functions->MaxArity() : 2;
    return RunHelper::GetChromosomeLength(model->Genes() + 1, model->HeadSize(), arity, m_run->EngineKind())
           <= RunHelper::MaxChromosomeLengthForNeutralGene;
}

QString SeedEditorPresenter::AddGeneCaptionKey() const
{
    const long linking = Model()->LinkingFunction();
    return linking == kNandLinking || linking == kNorLinking ? QStringLiteral("AddNeutralGenesMenu")
                                                             : QStringLiteral("AddNeutralGeneMenu");
}

// The built-in caption steps in when there are no resources, when the lookup throws and when the
// text found is empty, so a menu item is never left blank.
QString SeedEditorPresenter::AddGeneCaption() const
{
    const QString key = AddGeneCaptionKey();
    if (IResources* resources = foundation::LibraryServices::Resources()) {
        try {
            const QString text = resources->Text(key);
            if (!text.isEmpty())
                return text;
        } catch (const std::exception&) {
            // A resource file without the caption: the built-in one.
        }
    }
    return key == QLatin1String("AddNeutralGenesMenu") ? QStringLiteral("Add Neutral Genes")
                                                       : QStringLiteral("Add Neutral Gene");
}

SeedEditorPresenter::Trial SeedEditorPresenter::TrySeed(const QString& text, const std::function<bool()>& goOn) const
{
    Trial trial;
    trial.Text = text;
    auto model = Model();
    auto* own = dynamic_cast<core::Model*>(model.get());
    if (!own)
        throw MrvnError(13, kSource, "The model is not of this library's kind.");
    std::unique_ptr<core::Model> tried = own->TrySeed(text, m_withConstants, goOn, trial.Error);
    // Must be read before the move below, which leaves `tried` null.
    trial.Ok = tried != nullptr;
    trial.Program = std::move(tried);
    return trial;
}

SeedEditorPresenter::Outcome SeedEditorPresenter::TakeSeed(const Trial& trial)
{
    Outcome outcome;
    if (!trial.Ok || !trial.Program) {
        outcome.Message = trial.Error;
        return outcome;
    }
    auto model = Model();
    auto* own = dynamic_cast<core::Model*>(model.get());
    if (!own)
        throw MrvnError(13, kSource, "The model is not of this library's kind.");
    // Hands over a copy, so the trial keeps its program and stays usable afterwards. The fitness
    // and size below are read after this step and therefore describe the new program.
    own->TakeSeed(core::Model(*trial.Program));
    outcome.Ok = true;
    outcome.Message =
        QStringLiteral("Seed is correct. Fitness: ") + automation::NumberText::FormatUser(own->TrainingFitness());
    outcome.ProgramSize = own->ProgramSize();
    return outcome;
}

SeedEditorPresenter::GeneOutcome SeedEditorPresenter::AddNeutralGene(const Trial& trial,
                                                                     const std::function<bool(IRun&)>& save)
{
    GeneOutcome outcome;
    if (!trial.Ok || !trial.Program) {
        outcome.Message = QStringLiteral("Create a viable seed before adding a neutral gene.");
        return outcome;
    }
    // What a stopped or failed save puts back: the settings and the models,
    // and the current model whole (the tried program drops its outputs).
    const core::RunSnapshot before(*m_run);
    // Holding the pointer lets putBack write the old contents into the same model object that
    // TakeSeed changes, instead of replacing the object.
    auto current = std::dynamic_pointer_cast<core::Model>(Model());
    const std::unique_ptr<core::Model> kept = current ? std::make_unique<core::Model>(*current) : nullptr;
    const auto putBack = [&] {
        // The snapshot goes back first and the full copy second, so the current model ends up
        // exactly as it was copied.
        before.PutBack(*m_run);
        if (current && kept)
            *current = *kept;
    };
    bool saved = false;
    try {
        // The seed is taken before the neutrality check, because that check reads the run and has
        // to see the tried program in it.
        if (!TakeSeed(trial).Ok)
            return outcome;
        // A gene that would change a model's output is no neutral gene.
        if (QString why = RunHelper::NeutralGeneRefusal(m_run); !why.isEmpty()) {
            putBack();
            outcome.Message = std::move(why);
            return outcome;
        }
        RunHelper::AddNeutralGeneUnsaved(m_run, nullptr);
        saved = save(*m_run);
    } catch (...) {
        // Covers an exception from any step above, the save included; the caller still receives
        // the original one.
        putBack();
        throw;
    }
    if (!saved) {
        putBack();
        outcome.Stopped = true;
        return outcome;
    }
    // The stored analysis no longer matches the models: its tables are
    // emptied in the file, where they hold rows; the run holds nothing of
    // it in memory.
    settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(m_run);
    // Reached only after a successful save, so a refused or stopped attempt leaves the stored
    // analysis alone.
    outcome.Ok = true;
    outcome.ProgramSize = Model()->ProgramSize();
    return outcome;
}

QStringList SeedEditorPresenter::GeneEntries() const
{
    QStringList entries;
    for (long g = 1; g <= Model()->Genes(); ++g)
        entries << QStringLiteral("Gene ") + Number(g);
    return entries;
}

// Here k counts from 0, while CommitConstant takes rows from 1: the row labelled c3 is committed
// as row 4, and both reach code -50003.
std::vector<std::pair<QString, QString>> SeedEditorPresenter::GeneConstantRows(long gene) const
{
    auto model = Model();
    std::vector<std::pair<QString, QString>> rows;
    for (long k = 0; k < model->ConstantsPerGene(); ++k)
        rows.emplace_back(QStringLiteral("c") + Number(k),
                          automation::NumberText::FormatUser(model->Constant(gene, kFirstConstantCode - k)));
    return rows;
}

bool SeedEditorPresenter::ApproveConstantText(const QString& text)
{
    double value = 0;
    return automation::NumberText::ParseUser(text.trimmed(), value);
}

void SeedEditorPresenter::CommitConstant(long gene, long row, const QString& text)
{
    double value = 0;
    if (!automation::NumberText::ParseUser(text.trimmed(), value))
        value = 0;
    Model()->SetConstant(gene, kFirstConstantCode - (row - 1), value);
}

// Every value ends with a line break, the last one too; a gene without constants gives an empty
// text.
QString SeedEditorPresenter::GeneConstantsText(long gene) const
{
    QString text;
    for (double v : Model()->GeneConstants(gene))
        text += automation::NumberText::FormatUser(v) + QStringLiteral("\r\n");
    return text;
}

QString SeedEditorPresenter::AllConstantsText() const { return Model()->ConstantsText(); }

bool SeedEditorPresenter::PasteAllConstants(const QString& text, long gene, QString& message)
{
    QString error;
    bool ok = false;
    (void)gene;
    try {
        auto model = Model();
        // A table of genes (rows) by constants (tab-separated columns), or
        // the model's own list of all constants.
        QString list = text.trimmed();
        if (list.contains(QLatin1Char('\t')) || list.contains(QLatin1Char('\n'))) {
            const QStringList lines = list.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
            QStringList values;
            // From here `ok` can only turn false: one wrong row length or unreadable cell rejects
            // the whole table. With 2 genes of 3 constants, two lines of three cells become one
            // list of six values, gene by gene.
            ok = lines.size() == model->Genes();
            for (const QString& line : lines) {
                const QStringList cells = line.split(QLatin1Char('\t'));
                ok = ok && cells.size() == model->ConstantsPerGene();
                for (const QString& cell : cells) {
                    double v = 0;
                    ok = ok && automation::NumberText::ParseUser(cell.trimmed(), v);
                    // Seventeen significant digits bring a double back unchanged, and the C locale
                    // writes a decimal point, so the commas joining the list cannot be mistaken
                    // for decimal ones.
                    values << QLocale::c().toString(v, 'g', 17);
                }
            }
            list = values.join(QLatin1Char(','));
        } else {
            ok = list.split(QLatin1Char(','), Qt::SkipEmptyParts).size() == model->Genes() * model->ConstantsPerGene();
        }
        // The model takes the constants only when there is one for every
        // place, so a short table changes nothing.
        if (ok)
            ok = model->SetConstantsText(list, error);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok)
        return true;
    // The expected size comes from the first model and the run's settings, not from Model(), since
    // that call may be what threw above. With no models the message says 0 rows.
    long genes = 0;
    if (IModelHistory* models = m_run->Models(); models && models->Count() > 0)
        genes = models->Item(1)->Genes();
    const long columns = RunHelper::GetParamWhole(QLatin1String(keys::kNCnumconsts), m_run, 0);
    message = QStringLiteral("Invalid input format. Please enter a ") + Number(genes) + QStringLiteral(" x ")
              + Number(columns) + QStringLiteral(" input table with entries separated by tabs.");
    return false;
}

QString SeedEditorPresenter::HelpQuery() const
{
    QString query =
        (m_withConstants ? QStringLiteral("location=changeseedrand") : QStringLiteral("location=changeseed"))
        + QStringLiteral("&g=") + Encoded(Genes()) + QStringLiteral("&h=") + Encoded(Head()) + QStringLiteral("&lf=")
        + Encoded(LinkingFunction()) + QStringLiteral("&ps=") + Encoded(ProgramSize());
    if (m_withConstants)
        query += QStringLiteral("&ctg=") + Encoded(ConstantsPerGene());
    return query;
}

} // namespace runner
