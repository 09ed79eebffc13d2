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
#include "platform/core/CoreErrors.h"
#include "platform/core/RunFiles.h"
#include "platform/core/RunSnapshot.h"
#include "platform/core/runfile/keys/General.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <unistd.h>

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

// The wait form of a step of these commands; hidden and deleted when the
// step ends, also by an error.
class WaitForm {
public:
    WaitForm(const QString& caption, const QString& text, QWidget* owner)
    {
        foundation::WaitHelpers::ShowWait(m_form, 0, 100, caption, text, owner);
    }
    ~WaitForm() { foundation::WaitHelpers::HideWait(m_form); }
    WaitForm(const WaitForm&) = delete;
    WaitForm& operator=(const WaitForm&) = delete;
    foundation::frmWait* Form() const { return m_form; }
    bool Stopped() const { return m_form && m_form->StopSel(); }

private:
    foundation::frmWait* m_form = nullptr;
};

// The shares of the wait form's bar before the editor shows: the save, then
// the copy of the run's working file made and opened.
constexpr double kSaving = 0.0, kOpening = 0.05;

// The run saved into its working file, then a copy of that file opened with
// its own working file in `folder` (the system's temporary folder when
// empty), named `copyName` (what the copy takes for its user's file; no file
// is made there), behind a wait form: the files' work runs off the window's
// thread, and the run's file is copied once. Null when the form's Stop
// ended it: the run and its working file are then as they were, and no copy
// is left.
std::shared_ptr<core::Run> OpenCopyUnlessStopped(IRun& run, const QString& copyName, const QString& folder,
                                                 QWidget* owner)
{
    WaitForm wait(QStringLiteral("Change Seed"), QStringLiteral("Preparing the model for editing"), owner);
    if (!foundation::WaitHelpers::SaveChangeUnlessStopped(wait.Form(), dynamic_cast<IRunPersist*>(&run), run.Path(),
                                                          InterfaceHelpers::SaveBeforeChange, kSaving))
        return nullptr;
    const QString source = run.Path();
    QThread* home = QThread::currentThread();
    std::shared_ptr<core::Run> copy;
    foundation::WaitHelpers::RunOffWindow(
        wait.Form(), [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            progress(kOpening);
            core::RunFiles::OpenOptions options;
            options.TempFolder = folder;
            options.GoOn = goOn;
            options.Progress = [&](double share) { progress(kOpening + (1.0 - kOpening) * share); };
            // The run keeps its working file open: the copy is taken under
            // its shared lock.
            options.HeldOpen = true;
            try {
                copy = core::RunFiles::OpenRunFile(source, options);
            } catch (const MrvnError& e) {
                if (e.Number() == core::errors::kCancelled)
                    return 0L;
                throw;
            }
            copy->SetOriginalPath(copyName);
            // The copy joins the window's thread before the worker ends.
            copy->moveToThread(home);
            return 0L;
        });
    // A Stop after the work's last question still stops: the copy goes.
    if (wait.Stopped())
        copy.reset();
    return copy;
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
    auto* owner = qobject_cast<QWidget*>(m_mdiParent.data());
    std::shared_ptr<core::Run> copy;
    std::unique_ptr<runner::SeedEditorDialog> editor;
    // The copy's own working file lives in a private folder of its own.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/mrvn-seed-XXXXXX"));
    const QString copyName = work.isValid() ? work.filePath(QStringLiteral("copy.gep"))
                                            : run->Path() + QStringLiteral(".clone");
    try {
        copy = OpenCopyUnlessStopped(*run, copyName, work.isValid() ? work.path() : QString(), owner);
        if (copy) {
            foundation::AutoDisposer guard;
            guard.WindowRegistration(foundation::LibraryServices::Hub());
            if (run->EngineKind() == 0)
                editor = std::make_unique<runner::frmChangeSeed>(owner);
            else
                editor = std::make_unique<runner::frmChangeSeedRand>(owner);
            editor->Init(copy.get());
            // A stopped save of the edited model brings the editor back as
            // the user left it.
            do {
                editor->OKPressed = false;
                ShowSeedEditor()(*editor);
            } while (editor->OKPressed && !AdoptEditedModel(run, *copy));
        }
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
    // Removing a large file releases its pages, tens of ms for a million
    // records: a second name of the copy's working file keeps them while
    // the run drops its own name, and both files go off the window's thread.
    const QString held = work.isValid() ? work.filePath(QStringLiteral("held")) : QString();
    bool holding = false;
    if (copy) {
        holding = !held.isEmpty()
                  && ::link(QFile::encodeName(copy->Path()).constData(), QFile::encodeName(held).constData()) == 0;
        try {
            InterfaceHelpers::CloseRunConnection(dynamic_cast<IRunDatabase*>(copy.get()), 0);
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("frmTree::ChangeSeed"));
        }
        copy.reset();
        QApplication::processEvents();
    }
    foundation::WaitHelpers::RunOffWindow(nullptr, [&](const std::function<void(double)>&,
                                                       const std::function<bool()>&) {
        if (holding)
            QFile::remove(held);
        return 0L;
    });
}

bool frmTree::AdoptEditedModel(const std::shared_ptr<IRun>& run, IRun& copy)
{
    IModelHistory* models = run->Models();
    const std::shared_ptr<IModel> current = models->CurrentModel();
    const std::shared_ptr<IModel> edited = copy.Models()->CurrentModel();
    if (!current || !edited)
        throw MrvnError(91, kSource, "The run has no current model.");
    // What a stopped or failed save puts back.
    const core::RunSnapshot before(*run);
    bool saved = false;
    {
        WaitForm wait(QStringLiteral("Change Seed"), QStringLiteral("Saving the edited model"),
                      qobject_cast<QWidget*>(m_mdiParent.data()));
        try {
            TakeOverValues(*edited, *current);
            if (!models->ReplaceModel(current, edited, 0))
                throw MrvnError(5, kSource, "The edited model could not take the place of the current model.");
            if (edited->Genes() != current->Genes()) {
                RunHelper::ApplyGeneCountToModels(run.get());
                RunHelper::SetParam(QLatin1String(runfile::keys::kGenes), QVariant::fromValue(edited->Genes()),
                                    run.get());
                RunHelper::AdjustMaxComplexity(run.get());
            }
            MergeFunctions(*run, copy);
            saved = foundation::WaitHelpers::SaveChangeUnlessStopped(wait.Form(), dynamic_cast<IRunPersist*>(run.get()),
                                                                     run->Path(), InterfaceHelpers::SaveBeforeChange);
        } catch (...) {
            before.PutBack(*run);
            throw;
        }
    }
    if (!saved) {
        before.PutBack(*run);
        return false;
    }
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
    return true;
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
        // A gene that would change a model's output is no neutral gene.
        if (const QString why = RunHelper::NeutralGeneRefusal(run.get()); !why.isEmpty()) {
            foundation::UserPromptLib::PromptInfo(why);
            return;
        }
        bool added = false;
        try {
            foundation::AutoDisposer guard;
            guard.WindowRegistration(foundation::LibraryServices::Hub());
            // What a stopped or failed save puts back.
            const core::RunSnapshot before(*run);
            WaitForm wait(QStringLiteral("Adding neutral gene"), QString(),
                          qobject_cast<QWidget*>(m_mdiParent.data()));
            try {
                // The models change in memory at once; their save, the long
                // part, runs off the window's thread.
                RunHelper::AddNeutralGeneUnsaved(run.get(), nullptr);
                added = foundation::WaitHelpers::SaveChangeUnlessStopped(
                    wait.Form(), dynamic_cast<IRunPersist*>(run.get()), run->Path(), InterfaceHelpers::SaveAfterEngine);
            } catch (...) {
                before.PutBack(*run);
                throw;
            }
            if (!added)
                before.PutBack(*run);
        } catch (const std::exception& error) {
            foundation::Logger::Log(QStringLiteral("frmTree::AddNeutralGene"), QString::fromUtf8(error.what()));
            foundation::UserPromptLib::PromptInfo(QString::fromUtf8(error.what()));
            RefreshView();
            return;
        }
        if (!added) {
            foundation::UserPromptLib::PromptInfo(
                QStringLiteral("Adding the neutral gene was stopped: the models are as they were."));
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
