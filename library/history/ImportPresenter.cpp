/*
 * Opens another run file, compares its structure with that of the current run, lists its models
 * and copies the chosen ones into the current run's history. Init comes first: it reads the file,
 * fills the headers, the two structure tables and the verdict on the function sets, and builds the
 * list; without an imported run and list, sorting and importing return at once. In m_structures
 * index 0 is the imported run and index 1 the current one. The statistic code read while opening
 * the file governs both the headers and the cells. An import that throws is undone as a whole,
 * back to the state before that call.
 */
#include "library/history/ImportPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/RunHelper.h"
#include "library/history/HistoryHelpers.h"
#include "library/results/ResultsText.h"
#include "library/runner/StatsCalculations.h"
#include "platform/automation/NumberText.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Run.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Functions.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Operators.h"

#include <QThread>
#include <QUrl>

namespace history {

namespace keys = runfile::keys;
using foundation::RunHelper;

namespace {
// For these two item types CompareFunctionSets looks beyond the name, at the kind, the arity and
// the definition.
constexpr long kDynamicUdf = 1, kStaticUdf = 2;
// Threshold types under which a classification run takes an imported model's own threshold,
// whatever the category of the file it came from.
constexpr long kThresholdFixedUser = 0, kThresholdFixedActive = 6;

// A stored code or flag as the store holds it: a Boolean True reads as 1.
long Param(IRun& run, const char* key, long fallback)
{
    return RunHelper::GetParamWhole(QString::fromLatin1(key), &run, fallback);
}

// White space around a definition does not count: two that differ only by a trailing line break
// compare as equal.
QString Definition(const FunctionItem& f) { return f.definition.trimmed(); }
} // namespace

ImportPresenter::ImportPresenter(IImportView& view, std::shared_ptr<IRun> currentRun)
    : m_view(view)
    , m_currentRun(std::move(currentRun))
{}

ImportPresenter::~ImportPresenter() { DisposeImportedRun(); }

void ImportPresenter::DisposeImportedRun()
{
    // The list is emptied and released before the run, because its items refer to models of that
    // run.
    if (m_importedList)
        m_importedList->Clear();
    m_importedList.reset();
    m_importedRun.reset();
}

// Returns null in two ways that Init tells apart: with m_openingStopped set, the user stopped and
// the dialog keeps its contents; without it, the file was refused, the user has been told why, and
// Init drops the earlier import.
std::shared_ptr<IRun> ImportPresenter::OpenImportedRun(const QString& path)
{
    std::shared_ptr<core::Run> run;
    try {
        // A large file takes seconds to check and read: the run is made and
        // read where the view runs the opening, then joins this thread.
        QThread* home = QThread::currentThread();
        // An exception must not escape from work that may run on another thread, so it is kept
        // here and rethrown once OpenBehindWait has returned. The handlers at the end of this
        // method then choose the message.
        std::exception_ptr failure;
        const bool stopped = m_view.OpenBehindWait([&](const work::ContinueCallback& goOn) {
            try {
                auto opened = std::make_shared<core::Run>();
                opened->OpenFile(path, goOn);
                // Qt lets an object be moved only from the thread it belongs to, so this has to
                // happen inside the work and not after it.
                opened->moveToThread(home);
                // Assigned last, so a run that failed to open or to move is never seen outside the
                // work.
                run = std::move(opened);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const MrvnError& e) {
                // A cancelled opening is no error: it becomes the stopped flag without a message.
                // Other errors go on to the outer handlers.
                if (e.Number() != core::errors::kCancelled)
                    throw;
                m_openingStopped = true;
            }
        }
        // A Stop after the opening's last question stops it too.
        if (stopped || m_openingStopped || !run) {
            // A run that was read completely is dropped too when the stop came late; a null run
            // without an exception counts as stopped.
            m_openingStopped = true;
            return nullptr;
        }
        // The imported file's own statistic is used, or the default of its problem category when
        // none is stored, and not the one the current run works with.
        m_workingStatistic =
            Param(*run, keys::kWorkingStatistic, HistoryHelpers::DefaultStatistic(run->ProblemCategory()));
        if (!run->HasModels()) {
            m_view.PromptInfo(QStringLiteral("Empty History. No models available for import in the selected file."));
            return nullptr;
        }
        return run;
    } catch (const MrvnError& e) {
        if (e.Number() == core::errors::kOlderVersion)
            m_view.PromptInfo(QStringLiteral("Unable to import models from earlier\r\nversions of Morvane."));
        else if (e.Number() == core::errors::kOldDatabase)
            m_view.PromptInfo(QStringLiteral("Unable to import models directly from version 3.0 or earlier.\r\n\r\n"
                                             "Please convert the old file to the new format before importing models."));
        else
            m_view.PromptInfo(
                QStringLiteral("The file could not be opened:\r\n%1").arg(QString::fromStdString(e.Description())));
        return nullptr;
    } catch (const std::exception& e) {
        m_view.PromptInfo(QStringLiteral("The file could not be opened:\r\n%1").arg(QString::fromUtf8(e.what())));
        return nullptr;
    }
}

// Takes the first model (positions start at 1) to stand for the whole run, so the run needs at
// least one model. The function set text stays empty here; Init fills it in after comparing both
// runs.
RunStructure ImportPresenter::ShowRunStructure(IRun& run)
{
    RunStructure s;
    const auto first = run.Models()->Item(1);
    s.Texts[structurecol::kHead] = QString::number(first->HeadSize());
    s.Texts[structurecol::kGenes] = QString::number(first->Genes());
    IFunctionSet* functions = run.FunctionSet();
    s.Texts[structurecol::kLinking] =
        functions ? functions->LinkingFunctionName(Param(run, keys::kLinkingFunction, 0)) : QString();
    // The dashes take part in the comparison: two runs without constants agree whatever their
    // models hold, and a run with constants never agrees with one without.
    s.Texts[structurecol::kConstants] =
        Param(run, keys::kNCuse, 0) == 1 ? QString::number(first->ConstantsPerGene()) : QStringLiteral("--");
    const auto training = run.GetDataset(IRun::kTraining);
    // One column of the training data is not counted as a variable: 11 columns give 10 variables.
    s.Texts[structurecol::kVariables] = training ? QString::number(training->Columns() - 1) : QStringLiteral("--");
    s.Texts[structurecol::kMaxArity] = functions ? QString::number(functions->MaxArity()) : QStringLiteral("0");
    return s;
}

// The check runs one way: each function selected in the other run must be known by name to the
// current one, while extra functions of the current run do no harm unless they change the maximum
// arity. A run without a function set is incompatible.
bool ImportPresenter::CompareFunctionSets(IRun& current, IRun& other)
{
    IFunctionSet* mine = current.FunctionSet();
    IFunctionSet* theirs = other.FunctionSet();
    if (!mine || !theirs)
        return false;
    for (const FunctionItem& f : theirs->GetFunctions()) {
        if (!f.selected)
            continue;
        if (!mine->ContainsName(f.name))
            return false;
        if (f.itemtype == kDynamicUdf || f.itemtype == kStaticUdf) {
            // A user function of the same name must compute the same thing:
            // the same arity and the same definition.
            const FunctionItem own = mine->GetFunctionByName(f.name);
            // The kind has to match as well, so a dynamic and a static user function with the same
            // text still disagree.
            if (own.itemtype != f.itemtype || own.arity != f.arity || Definition(own) != Definition(f))
                return false;
        }
    }
    // The use of user functions must be set alike in both runs, even when no selected function is
    // a user function.
    if (Param(current, keys::kUseUDFs, 0) != Param(other, keys::kUseUDFs, 0))
        return false;
    return mine->MaxArity() == theirs->MaxArity();
}

std::array<bool, structurecol::kCount> ImportPresenter::Agreement() const
{
    return CompareStructures(m_structures[0], m_structures[1]);
}

std::array<bool, structurecol::kCount> ImportPresenter::CompareStructures(const RunStructure& importedRun,
                                                                          const RunStructure& currentRun)
{
    // Every entry starts as false, so a column added later without a comparison here makes
    // CheckStructures fail rather than pass unnoticed.
    std::array<bool, structurecol::kCount> agree{};
    const auto& imported = importedRun.Texts;
    const auto& current = currentRun.Texts;
    for (int c : {structurecol::kHead, structurecol::kGenes, structurecol::kLinking, structurecol::kConstants,
                  structurecol::kVariables})
        agree[static_cast<std::size_t>(c)] =
            imported[static_cast<std::size_t>(c)] == current[static_cast<std::size_t>(c)];
    // Compared as numbers, not as text; a text that is no number reads as 0.
    agree[structurecol::kMaxArity] =
        imported[structurecol::kMaxArity].toLongLong() == current[structurecol::kMaxArity].toLongLong();
    // Only the exact verdict "Incompatible" disagrees. An empty text passes, so Init must write
    // the verdict before it calls CheckStructures.
    agree[structurecol::kFunctionSet] = imported[structurecol::kFunctionSet] != QStringLiteral("Incompatible");
    return agree;
}

bool ImportPresenter::CheckStructures() const
{
    for (bool agree : Agreement())
        if (!agree)
            return false;
    return true;
}

bool ImportPresenter::Init(const QString& path)
{
    try {
        m_openingStopped = false;
        // Worked out into a local before the file is opened: if this throws or the user stops the
        // opening, the structures and list of an earlier file are still whole.
        const RunStructure current = ShowRunStructure(*m_currentRun);
        auto run = OpenImportedRun(path);
        // Stopped, the dialog stays as it was.
        if (m_openingStopped)
            return false;
        // From here on the earlier import is given up, even when the new file turns out to be
        // refused.
        m_result.clear();
        m_structures[1] = current;
        DisposeImportedRun();
        if (!run)
            return false;
        if (!RunHelper::IsCurrentVersion(run.get())) {
            // Reached only when the version is not the current one: "4.3" is below 5.0 and gets
            // the message for earlier versions, while 5.0 or above gets the one for newer
            // versions. Text that is no number reads as 0 and counts as earlier.
            const bool older = run->Version().toDouble() < QStringLiteral("5.0").toDouble();
            m_view.PromptInfo(older ? QStringLiteral("This file was created with an earlier version of Morvane. "
                                                     "Please convert it to the new format before importing models.")
                                    : QStringLiteral("This file was created with a newer version of Morvane and "
                                                     "therefore cannot be opened."));
            return false;
        }
        m_importedRun = run;
        SetupColumns(*run);
        m_structures[0] = ShowRunStructure(*run);
        const bool compatible = CompareFunctionSets(*m_currentRun, *run);
        const QString verdict = compatible ? QStringLiteral("Compatible") : QStringLiteral("Incompatible");
        // Both tables get the same verdict, since it describes the pair and not one of the runs.
        m_structures[0].Texts[structurecol::kFunctionSet] = m_structures[1].Texts[structurecol::kFunctionSet] = verdict;
        // An incompatible file is still listed and Init still returns true; only ImportModels is
        // blocked, through this flag.
        m_importEnabled = CheckStructures();
        m_message = m_importEnabled ? QString()
                                    : QStringLiteral("Incompatible structures. Please make sure that the structure of "
                                                     "the imported models matches the current setup.");
        m_path = path;
        // FillImportList builds a list only when there is none, so an old one must not survive to
        // this point.
        m_importedList.reset();
        FillImportList(*run);
        m_importedCategory = run->ProblemCategory();
        long selected = 0;
        for (const auto& row : m_rows)
            selected += row.Selected ? 1 : 0;
        m_result = SelectionText(selected);
        return true;
    } catch (const std::exception& e) {
        m_view.PromptInfo(QString::fromUtf8(e.what()));
        return false;
    }
}

QString ImportPresenter::SelectionText(long selectedRows) const
{
    return QStringLiteral("Selected Models: ") + QString::number(selectedRows);
}

// Needs m_workingStatistic, which OpenImportedRun sets. The second data set is called "Testing"
// for time series and "Validation" for other categories.
void ImportPresenter::SetupColumns(IRun& run)
{
    const bool series = run.ProblemCategory() == categories::kTimeSeries;
    const QString name = runner::StatsCalculations::GetStatisticName(m_workingStatistic);
    m_headers = {QStringLiteral("Model"),
                 QStringLiteral("History"),
                 QStringLiteral("Generation"),
                 QStringLiteral("Program Size"),
                 QStringLiteral("Training Fitness"),
                 series ? QStringLiteral("Testing Fitness") : QStringLiteral("Validation Fitness"),
                 QStringLiteral("Training ") + name,
                 (series ? QStringLiteral("Testing ") : QStringLiteral("Validation ")) + name};
}

// Builds the list on the first call and afterwards only the rows, so the order left by a sort is
// kept. Rows follow the list one to one, which lets ImportModels take row positions as list
// positions.
void ImportPresenter::FillImportList(IRun& run)
{
    if (!m_importedList) {
        m_importedList = std::make_unique<HistoryList>();
        m_importedList->AddModels(run);
    }
    const bool useTestSet = Param(run, keys::kUseTestSet, 0) == 1;
    m_rows.clear();
    unsigned color = rowcolor::kLeading;
    long lastRun = 0;
    const auto stat = [](double v) { return RunHelper::FormatStatText(results::GeneralText(v)); };
    for (const auto& item : *m_importedList) {
        IModel& model = *item->ItemModel;
        ImportRow row;
        row.Selected = item->Selected();
        row.Texts[0] = item->Name();
        row.Texts[1] = QString::number(item->RunNumber());
        row.Texts[2] = QString::number(item->Generation());
        row.Texts[3] = QString::number(item->ProgramSize());
        row.Texts[4] = stat(item->TrainingFitness());
        row.Texts[5] = stat(item->TestingFitness());
        // Done ahead of the two statistic cells below, which read the work statistics through the
        // item.
        HistoryHelpers::CopyStoredWorkStats(model, m_workingStatistic);
        row.Texts[6] = model.TrainingCalcError() != 0
                           ? QStringLiteral("--")
                           : HistoryHelpers::FormatWorkStat(item->TrainingWorkStats(), m_workingStatistic);
        row.Texts[7] = model.TestingCalcError() != 0
                           ? QStringLiteral("--")
                           : HistoryHelpers::FormatWorkStat(item->TestingWorkStats(), m_workingStatistic);
        // Without a test set these two cells show dashes, whatever figures the model carries.
        if (!useTestSet)
            row.Texts[5] = row.Texts[7] = QStringLiteral("--");
        // The colour changes whenever the run number differs from that of the row above: runs 1,
        // 1, 2, 3 give black, black, alternate, black. After a sort by another column the same run
        // can therefore appear in both colours. Leading rows with run number 0 keep the leading
        // colour, as lastRun starts at 0.
        if (item->RunNumber() != lastRun) {
            lastRun = item->RunNumber();
            color = color == rowcolor::kBlack ? rowcolor::kAlternate : rowcolor::kBlack;
        }
        row.Color = color;
        m_rows.push_back(std::move(row));
    }
}

void ImportPresenter::ColumnClicked(int column)
{
    if (!m_importedList || !m_importedRun)
        return;
    // One toggle serves all columns, so it flips on each click, also when the click goes to a
    // different column.
    m_sortToggle = !m_sortToggle;
    m_importedList->Sort(HistoryPresenter::ColumnSortCode(column), !m_sortToggle);
    // The rows are made again from the sorted list; row positions taken before the click no longer
    // stand for the same models.
    FillImportList(*m_importedRun);
}

// The new model is created in the current history first and filled afterwards, so a refused copy
// has to be removed again. Returns false in that case, with the threshold flag untouched.
bool ImportPresenter::ImportModel(const IModel& source, long runNumber)
{
    IModelHistory* history = m_currentRun->Models();
    const auto model = history->NewModel(*m_currentRun);
    if (!model->ImportFrom(source)) {
        history->RemoveModels({model});
        return false;
    }
    model->SetRunIndex(runNumber);
    const long current = m_currentRun->ProblemCategory();
    const long other = m_importedRun->ProblemCategory();
    // A threshold is kept when the source file has one to give or when the current run uses a
    // fixed type. Otherwise the model is marked for recalculation: a regression file going into a
    // classification run of threshold type 3 is marked, while with type 0 or 6 the source value is
    // copied. The flag depends only on the two runs, so all models of one import set it alike.
    if (current == categories::kClassification) {
        if (other == categories::kClassification || other == categories::kLogisticRegression
            || m_currentRun->ThresholdType() == kThresholdFixedUser
            || m_currentRun->ThresholdType() == kThresholdFixedActive) {
            model->SetRoundingThreshold(source.RoundingThreshold());
            m_needsRecalc = false;
        } else {
            model->SetRoundingThreshold(IModel::kThresholdRecalculate);
            m_needsRecalc = true;
        }
    } else if (other == categories::kLogisticRegression) {
        model->SetRoundingThreshold(source.RoundingThreshold());
        m_needsRecalc = false;
    }
    // The figures belong to the run the model came from, so they are marked as not worked out for
    // this one. A model without IModelStats is passed over.
    if (auto* stats = dynamic_cast<IModelStats*>(model.get())) {
        stats->SetUnTested(1);
        stats->SetUnTested(2);
        stats->StatsNotSet(1);
        stats->StatsNotSet(2);
    }
    return true;
}

// Takes 1-based positions in the list as it is sorted now; null means every model. Does nothing
// when the structures did not agree.
void ImportPresenter::ImportModels(const std::vector<long>* rows)
{
    if (!m_importedRun || !m_importedList || !m_importEnabled)
        return;
    IModelHistory* history = m_currentRun->Models();
    // What this click may have to take back.
    const long countBefore = history->Count();
    const auto currentBefore = history->CurrentModel();
    std::vector<std::pair<std::shared_ptr<IModel>, long>> numbersBefore;
    for (const auto& model : history->Items())
        numbersBefore.emplace_back(model, model->Index());
    const long importedBefore = m_importedCount;
    const bool recalcBefore = m_needsRecalc;

    // Read once before anything is added, so all models of this call share one run number: after a
    // last number of 42 they all get 43.
    const long runNumber = history->LastModelNumber() + 1;
    try {
        IModelHistory* theirs = m_importedRun->Models();
        for (long c = 1; c <= m_importedList->Count(); ++c) {
            if (rows && std::find(rows->begin(), rows->end(), c) == rows->end())
                continue;
            // A list position says nothing about the place in the imported history once the list
            // is sorted, so the model is looked up by its number. The first match is taken.
            const long index = m_importedList->GetItemByIndex(c)->Index();
            for (long k = 1; k <= theirs->Count(); ++k) {
                const auto source = theirs->Item(k);
                if (source->Index() != index)
                    continue;
                theirs->GotoIndex(k);
                // A model that could not be copied is left out of the count and does not stop the
                // others.
                if (ImportModel(*source, runNumber))
                    ++m_importedCount;
                break;
            }
        }
        // Numbers the whole history anew from 1 in its order, the models that were there before
        // included; this is why their old numbers were noted above.
        long position = 1;
        for (const auto& model : history->Items())
            model->SetIndex(position++);
    } catch (const std::exception& e) {
        // Nothing of this click stays: the models added are removed and the
        // numbers and the current model are put back.
        std::vector<std::shared_ptr<IModel>> added;
        const auto items = history->Items();
        // Relies on new models being added at the end: with 10 models before and 13 now, the
        // zero-based places 10 to 12 are removed. The items were copied first, as the removal
        // changes the history.
        for (std::size_t i = static_cast<std::size_t>(countBefore); i < items.size(); ++i)
            added.push_back(items[i]);
        history->RemoveModels(added);
        for (const auto& [model, number] : numbersBefore)
            model->SetIndex(number);
        if (currentBefore)
            history->SetCurrentModel(currentBefore);
        history->CommitChanges();
        // Back to the values before this call and not to zero, so that earlier successful imports
        // still count.
        m_importedCount = importedBefore;
        m_needsRecalc = recalcBefore;
        m_view.PromptInfo(QStringLiteral("The models could not be imported; the run was left as it was.\r\n\r\n%1")
                              .arg(QString::fromUtf8(e.what())));
        return;
    }
    // The count runs on over the calls: importing one model and then two more reports 3.
    if (m_importedCount == 1)
        m_result = QStringLiteral("Successfully imported the selected model.");
    else if (m_importedCount == 0)
        m_view.PromptInfo(QStringLiteral("Could not import the selected model(s)."));
    else
        m_result =
            QStringLiteral("Successfully imported ") + QString::number(m_importedCount) + QStringLiteral(" models.");
}

QString ImportPresenter::Context() const
{
    // One piece for each structure column, in the order of the column indices; the loop reads as
    // many as structurecol::kCount says, so both must grow together.
    static const char* const kPieces[] = {"h", "g", "l", "c", "v", "a", "f"};
    QString context = QStringLiteral("location=importmodels");
    for (int c = 0; c < structurecol::kCount; ++c) {
        const QString piece = QString::fromLatin1(kPieces[c]);
        // Percent encoding keeps a text from breaking the list of pairs: a linking function shown
        // as "+" is written as %2B.
        context += QStringLiteral("&im") + piece + QLatin1Char('=')
                   + QString::fromUtf8(QUrl::toPercentEncoding(m_structures[0].Texts[static_cast<std::size_t>(c)]));
        context += QStringLiteral("&cu") + piece + QLatin1Char('=')
                   + QString::fromUtf8(QUrl::toPercentEncoding(m_structures[1].Texts[static_cast<std::size_t>(c)]));
    }
    context += QStringLiteral("&tm=%1&imp=%2&icat=%3").arg(m_rows.size()).arg(m_importedCount).arg(m_importedCategory);
    return context;
}

} // namespace history
