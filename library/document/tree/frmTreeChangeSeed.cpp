// The run tree pane's Change Seed command: the current model of the active
// run edited in a seed editor on a copy of the run; and its Add Neutral Gene
// command.
#include "library/document/tree/frmTree.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IErrorHandler.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IPanel.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunDatabase.h"
#include "interfaces/IRunPersist.h"
#include "library/document/runfile/RunLoadHelper.h"
#include "library/foundation/AutoDisposer.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/runner/frmChangeSeed.h"
#include "library/settings/AnalysisHelper.h"
#include "platform/automation/LateBinding.h"
#include "platform/core/Run.h"
#include "platform/core/RunFiles.h"
#include "platform/core/runfile/keys/General.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace document {
namespace {

using foundation::InterfaceHelpers;
using foundation::RunHelper;

const char* const kSource = "frmTree::ChangeSeed";
// Linking functions under which no gene is neutral: any gene added changes
// what the model answers.
constexpr long kNandLinking = 10003, kNorLinking = 10004;

// The edited model takes over the current model's statistics.
void TakeOverValues(IModel& edited, const IModel& current)
{
    edited.SetSelected(true);
    edited.SetTrainingFitness(current.TrainingFitness());
    edited.SetTrainingRSquare(current.TrainingRSquare());
    edited.SetTrainingMaxFitness(current.TrainingMaxFitness());
    edited.SetTestingFitness(current.TestingFitness());
    edited.SetTestingRSquare(current.TestingRSquare());
    edited.SetTestingMaxFitness(current.TestingMaxFitness());
    auto* from = dynamic_cast<const IModelStats*>(&current);
    auto* to = dynamic_cast<IModelStats*>(&edited);
    if (from && to && from->StatsCalculated(IRun::kValidation))
        to->SetStatsCalculated(IRun::kValidation, true);
}

// Functions of the copy's set that the run's set lacks (the editor may
// have added user functions through the copy).
void MergeFunctions(IRun& run, IRun& copy)
{
    IFunctionSet* mine = run.FunctionSet();
    IFunctionSet* theirs = copy.FunctionSet();
    if (!mine || !theirs || mine->FunctionCount() == theirs->FunctionCount())
        return;
    for (const FunctionItem& item : theirs->GetFunctions()) {
        bool found = false;
        if (!mine->Contains(item.index, found) && !found)
            mine->AddFunction(item, item.itemtype);
    }
}

bool SaveWorkingFile(IRun& run)
{
    return InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(&run), run.Path(), InterfaceHelpers::SaveBeforeChange);
}

} // namespace

std::function<void(QDialog&)>& frmTree::ShowSeedEditor()
{
    static std::function<void(QDialog&)> show = [](QDialog& dialog) { dialog.exec(); };
    return show;
}

void frmTree::ChangeSeed()
{
    const std::shared_ptr<IRun> run = GetActiveRun();
    if (!run || run->IsBusy() || !run->Models() || !run->Models()->HasCurrentModel())
        return;
    const QString clonePath = run->Path() + QStringLiteral(".clone");
    std::shared_ptr<core::Run> copy;
    std::unique_ptr<runner::SeedEditorDialog> editor;
    // The copy's own working file lives in a private folder of its own.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/mrvn-seed-XXXXXX"));
    try {
        {
            foundation::Hourglass wait;
            if (!SaveWorkingFile(*run))
                throw MrvnError(75, kSource, "The run could not be saved to its working file.");
            RunLoadHelper::CopyAndReload(*run, run->Path(), clonePath);
            core::RunFiles::OpenOptions options;
            if (work.isValid())
                options.TempFolder = work.path();
            copy = core::RunFiles::OpenRunFile(clonePath, options);
        }
        foundation::AutoDisposer guard;
        guard.WindowRegistration(foundation::LibraryServices::Hub());
        auto* owner = qobject_cast<QWidget*>(m_mdiParent.data());
        if (run->EngineKind() == 0)
            editor = std::make_unique<runner::frmChangeSeed>(owner);
        else
            editor = std::make_unique<runner::frmChangeSeedRand>(owner);
        editor->Init(copy.get());
        ShowSeedEditor()(*editor);

        if (editor->OKPressed)
            AdoptEditedModel(run, *copy);
    } catch (const std::exception& error) {
        foundation::Logger::Log(QLatin1String(kSource), QString::fromUtf8(error.what()));

        if (IErrorHandler* handler = foundation::LibraryServices::ErrorHandler()) {
            bool keep = false;
            handler->HandleError(error, QLatin1String(kSource), 0, keep);
        }
    }
    // Always: the copy goes, and its file with it.
    RefreshView();
    editor.reset();
    if (copy) {
        try {
            InterfaceHelpers::CloseRunConnection(dynamic_cast<IRunDatabase*>(copy.get()), 0);
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("frmTree::ChangeSeed"));
        }
        copy.reset();
        QApplication::processEvents();
    }
    QFile::remove(clonePath);
}

void frmTree::AdoptEditedModel(const std::shared_ptr<IRun>& run, IRun& copy)
{
    foundation::Hourglass wait;
    IModelHistory* models = run->Models();
    const std::shared_ptr<IModel> current = models->CurrentModel();
    const std::shared_ptr<IModel> edited = copy.Models()->CurrentModel();
    if (!current || !edited)
        throw MrvnError(91, kSource, "The run has no current model.");
    TakeOverValues(*edited, *current);
    if (!models->ReplaceModel(current, edited, 0))
        throw MrvnError(5, kSource, "The edited model could not take the place of the current model.");
    if (edited->Genes() != current->Genes()) {
        RunHelper::ApplyGeneCountToModels(run.get());
        RunHelper::SetParam(QLatin1String(runfile::keys::kGenes), QVariant::fromValue(edited->Genes()), run.get());
        RunHelper::AdjustMaxComplexity(run.get());
    }
    MergeFunctions(*run, copy);
    if (!SaveWorkingFile(*run))
        throw MrvnError(75, kSource, "The run could not be saved to its working file.");
    run->SetChanged(true);
    QString empty;
    for (const char* accessor : {"GetRunPanel", "GetHistoryPanel", "GetCodePanel"})
        if (IPanel* panel = GetBasePanel(run, accessor))
            panel->ProcessCommand(PanelSender(this), cmd::kAddNeutralGene, empty);
    if (IPanel* active = GetActivePanel())
        active->ProcessCommand(PanelSender(this), cmd::kChangeSeedModel, empty);
    if (QObject* base = GetBaseOfRun(run))
        automation::Call(base, QStringLiteral("ForceInitialiseResult"), {});
    settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(run.get());
}

void frmTree::AddNeutralGene()
{
    const std::shared_ptr<IRun> run = GetActiveRun();
    if (run && run->Models() && run->Models()->HasCurrentModel()) {
        const long linking = RunHelper::GetParamLong(QLatin1String(runfile::keys::kLinkingFunction), run.get());
        if (linking == kNandLinking || linking == kNorLinking) {
            foundation::UserPromptLib::PromptInfo(
                QStringLiteral("A neutral gene cannot be added when the genes are linked by Nand or Nor."));
            return;
        }
        if (!RunHelper::CanAddNeutralGene(run.get())) {
            foundation::UserPromptLib::PromptInfo(QStringLiteral("The maximum number of genes has been reached."));
            return;
        }
        try {
            foundation::AutoDisposer guard;
            guard.WindowRegistration(foundation::LibraryServices::Hub());
            foundation::frmWait* wait = nullptr;
            foundation::WaitHelpers::ShowWait(wait, 0, run->Models()->Count(), QStringLiteral("Adding neutral gene"),
                                              QString(), qobject_cast<QWidget*>(m_mdiParent.data()));
            if (wait)
                wait->SetCanCancel(false);
            struct Hide {
                foundation::frmWait*& Form;
                ~Hide() { foundation::WaitHelpers::HideWait(Form); }
            } hide{wait};
            RunHelper::GetModelSizeStats(run.get(), wait);
        } catch (const std::exception& error) {
            foundation::Logger::Log(QStringLiteral("frmTree::AddNeutralGene"), QString::fromUtf8(error.what()));
            foundation::UserPromptLib::PromptInfo(QString::fromUtf8(error.what()));
            RefreshView();
            return;
        }
        // The models changed in the working file only: the document must be
        // saved for the user's file to keep them.
        run->SetChanged(true);
        QString empty;
        for (const char* accessor : {"GetRunPanel", "GetHistoryPanel", "GetCodePanel"})
            if (IPanel* panel = GetBasePanel(run, accessor))
                panel->ProcessCommand(PanelSender(this), cmd::kAddNeutralGene, empty);
        settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(run.get());
    }
    RefreshView();
}

} // namespace document
