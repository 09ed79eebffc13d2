// The run tree pane's commands on the problem category of the active run:
// the conversions between classification and logistic regression, the
// change of class representation and the logistic-regression analysis.
#include "library/document/tree/frmTree.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IHub.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IPanel.h"
#include "interfaces/IResources.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameter.h"
#include "library/document/PanelCalls.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/AutoDisposer.h"
#include "library/foundation/GenericUIHelpers.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "library/history/HistoryEngine.h"
#include "library/results/LogisticAnalysis.h"
#include "library/settings/AnalysisHelper.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "platform/automation/LateBinding.h"
#include "platform/core/CoreErrors.h"
#include "platform/core/Run.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/SqliteInterrupt.h"
#include "platform/datalib/DataLib.h"
#include "platform/datalib/WorkFile.h"
#include "platform/engine/RunUpgradeStats.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/logreg/ClassServices.h"

#include "interfaces/IDataSet.h"

#include <QMessageBox>
#include <QPushButton>

namespace document {
namespace {

using foundation::RunHelper;
namespace keys = runfile::keys;

void SendHub(QObject* sender, long id, const QString& name, const QString& valueType = QString(),
             const QVariant& value = QVariant(), const QVariant& refValue = QVariant())
{
    IHub* hub = foundation::LibraryServices::Hub();
    if (!hub)
        return;
    auto args = hub->CreateArgs(id, name, valueType, value, refValue);
    hub->SendEvent(sender, *args);
}

void SaveWorkingFile(IRun& run)
{
    // A large run's file takes a while to write: off the window's thread.
    if (!foundation::WaitHelpers::SaveRunOffWindow(dynamic_cast<IRunPersist*>(&run), run.Path(), 0))
        throw MrvnError(75, "frmTree", "The run could not be saved to its working file.");
}

QString ResourceOr(const QString& key, const QString& fallback)
{
    if (IResources* resources = foundation::LibraryServices::Resources()) {
        const QString text = resources->Text(key);
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

// Writes the run parameters of the conversion and the working file.
void ApplyConversionPlan(IRun& run, long commandId)
{
    const ConversionPlan plan = RunTreePresenter::PlanFor(commandId, static_cast<std::int32_t>(run.FitnessFunction()));
    RunHelper::StoreParam(QLatin1String(keys::kProblemCategory), QVariant::fromValue(plan.Category), kParamLong, &run);
    if (plan.ThresholdType)
        RunHelper::StoreParam(QLatin1String(keys::kThresholdType), QVariant::fromValue(*plan.ThresholdType), kParamLong,
                              &run);
    run.SetFitnessFunction(plan.FitnessFunction);
    SaveWorkingFile(run);
}

// The run parameters a conversion changes, as they were before it.
class ConversionParams {
public:
    explicit ConversionParams(IRun& run)
        : m_changed(run.Changed())
    {
        IRunParameters* parameters = run.Parameters();
        for (const char* key : {keys::kProblemCategory, keys::kThresholdType, keys::kErrorType}) {
            const QString name = QLatin1String(key);
            if (parameters && parameters->Exists(name))
                m_kept.push_back({name, parameters->ItemByKey(name), true});
            else
                m_kept.push_back({name, {}, false});
        }
    }
    // Puts them back and writes the working file as it was before the
    // conversion wrote them.
    void Restore(IRun& run) const
    {
        IRunParameters* parameters = run.Parameters();
        if (!parameters)
            return;
        for (const Kept& k : m_kept) {
            if (k.Existed)
                RunHelper::StoreParam(k.Name, k.Entry.Value, k.Entry.Type, &run);
            else if (parameters->Exists(k.Name))
                parameters->Remove(k.Name);
        }
        try {
            SaveWorkingFile(run);
        } catch (const std::exception& error) {
            foundation::Logger::Log(QStringLiteral("frmTree_RestoreConversion"), QString::fromUtf8(error.what()));
        }
        run.SetChanged(m_changed);
    }

private:
    struct Kept {
        QString Name;
        RunParameter Entry;
        bool Existed = false;
    };
    std::vector<Kept> m_kept;
    bool m_changed = false;
};

enum class FileChangeEnd {
    Done,
    Stopped,
    Failed
};

// Makes a change of the run's working file off the window's thread, behind
// the wait form whose Stop rolls it back (core::Run::BeginFileChange), and
// has the run take what it read back. Failed tells why in `failure`.
FileChangeEnd ChangeFileBehindWait(IRun& run, const QString& caption, const QString& text, QWidget* owner,
                                   core::Run::FileChange change, QString& failure)
{
    auto* coreRun = dynamic_cast<core::Run*>(&run);
    std::unique_ptr<IDataSetsWrite> write;
    try {
        write = coreRun ? coreRun->BeginFileChange(std::move(change)) : nullptr;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        return FileChangeEnd::Failed;
    }
    if (!write) {
        failure = QStringLiteral("The run's file cannot be changed now.");
        return FileChangeEnd::Failed;
    }
    bool stopped = false;
    const long written = foundation::WaitHelpers::RunBehindWait(
        caption, text, owner,
        [&write](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            return write->Write(progress, goOn) ? 1L : 0L;
        },
        stopped);
    try {
        write->Adopt();
    } catch (const MrvnError& error) {
        if (written != 1 && (stopped || error.Number() == core::errors::kCancelled))
            return FileChangeEnd::Stopped;
        failure = QString::fromStdString(error.Description());
        return FileChangeEnd::Failed;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        return FileChangeEnd::Failed;
    }
    return FileChangeEnd::Done;
}

// The statistics an engine call worked out, in the transaction of the
// change; a stop or a failure raises, which rolls the change back.
void RequireStats(long code, const char* what)
{
    if (code == engine::kStatsStopped)
        throw MrvnError(core::errors::kCancelled, "frmTree", "The computation was stopped.");
    if (code != 0)
        throw MrvnError(5, "frmTree",
                        std::string("The ") + what + " of the models could not be computed (engine code "
                            + std::to_string(code) + ").");
}

// Once a change that set tables aside is committed, they are dropped: a
// Stop meanwhile ends the wait while the drop goes on.
void DropSetAsideTables(runfile::SqliteDb& db, const std::function<bool()>& goOn)
{
    runfile::WorkStop stop(goOn);
    datalib::workfile::FinishReplacing(db, stop);
}

// Whether a conversion's change of the file went through. Stopped or
// failed, the run takes back the parameters it had `before`; a failure is
// told first.
bool ConversionChanged(FileChangeEnd end, const QString& failure, const ConversionParams& before, IRun& run)
{
    if (end == FileChangeEnd::Done)
        return true;
    if (end == FileChangeEnd::Failed)
        foundation::UserPromptLib::PromptInfo(
            QStringLiteral("The run could not be converted; it was left as it was.\n\n") + failure);
    before.Restore(run);
    return false;
}

// The two values of the training response as the run holds them (what its
// working file holds once saved), smaller first; false unless exactly two.
bool TrainingClasses(IRun& run, double& low, double& high)
{
    const std::shared_ptr<IDataSet> training = run.GetDataset(IRun::kTraining);
    return training && RunTreePresenter::TwoClasses(*training, low, high);
}

} // namespace

std::function<bool(IRun&, QWidget*, bool&)>& frmTree::AskClassRepresentation()
{
    // "Class Representation": which response value stands for the positive
    // class. True when the user chose to invert it.
    static std::function<bool(IRun&, QWidget*, bool&)> ask = [](IRun& run, QWidget* owner, bool& invert) {
        double low = 0, high = 0;
        if (!TrainingClasses(run, low, high)) {
            foundation::UserPromptLib::PromptInfo(
                QStringLiteral("The response of the training data does not hold exactly two classes."));
            return false;
        }
        QMessageBox box(QMessageBox::Question, QStringLiteral("Class Representation"),
                        QStringLiteral("The positive class is the response value %1 and the negative class %2.\n\n"
                                       "Invert the class representation, so that %2 becomes the positive class?")
                            .arg(high)
                            .arg(low),
                        QMessageBox::NoButton, owner);
        QPushButton* invertButton = box.addButton(QStringLiteral("&Invert"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.exec();
        invert = box.clickedButton() == invertButton;
        return invert;
    };
    return ask;
}

bool frmTree::ConfirmProblemCategoryChange(long commandId)
{
    namespace prompt = foundation::UserPromptLib;
    const std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return false;
    QString message;
    const bool classesFit = !RunTreePresenter::ChecksClasses(commandId)
                            || settings::AnalysisHelper::CanConvertToClassification(run.get(), message);
    switch (RunTreePresenter::StartConversion(classesFit, run->Changed())) {
    case ConversionStart::Refuse: prompt::PromptInfo(message); return false;
    case ConversionStart::Proceed: return true;
    case ConversionStart::AskToSave: break;
    }
    const long answer = prompt::PromptShow(ResourceOr(RunTreePresenter::SaveBeforeConversionKey(commandId),
                                                      RunTreePresenter::SaveBeforeConversionText(commandId)),
                                           prompt::YesNoCancel | prompt::Question);
    if (answer == prompt::AnswerYes)
        WriteRun(run);
    return answer == prompt::AnswerYes || answer == prompt::AnswerNo;
}

void frmTree::AfterCategoryChange(const std::shared_ptr<IRun>& run, long category, long commandId, IEventArgs& args)
{
    // A drop of the tables the change replaced that a Stop no longer waited
    // for ends before the run is written and copied.
    foundation::WaitHelpers::RunOffWindow(nullptr, [](const std::function<void(double)>&, const std::function<bool()>&) {
        datalib::SettleWorkFiles();
        return 0L;
    });
    SendHub(this, hubevent::kProblemCategoryChanged, QStringLiteral("ProblemCategoryChanged"), QString(),
            QVariant::fromValue(category), ObjectToVariant<IRun>(run));
    SendHub(this, foundation::StateHelper::EventProcessAction, QStringLiteral("ProcessAction"),
            QStringLiteral("String"), QStringLiteral("Run.Type.") + QString::number(category));
    if (IPanel* panel = GetBasePanel(run, "GetRunPanel")) {
        QString value = QString::number(commandId);
        panel->ProcessCommand(PanelSender(this), hubevent::kProblemCategoryChanged, value);
    }
    SaveActiveRunAs(args);
    // A large run's records take a while to read: off the window's thread.
    foundation::WaitHelpers::ReloadDataSetsOffWindow(run.get());
}

void frmTree::ConvertToLogisticRegression(long commandId, IEventArgs& args)
{
    const std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return;
    const ConversionParams before(*run);
    ApplyConversionPlan(*run, commandId);
    // The models' slopes, intercepts and thresholds are worked out from the
    // records and come back from the file with the rest of the run.
    core::Run::FileChange change;
    change.Change = [](runfile::SqliteDb& db, const std::function<bool()>& goOn) {
        RequireStats(engine::CalculateAllLogisticRegressionStats(db, goOn), "logistic regression statistics");
    };
    // The records are as they were: they stay.
    change.Read = core::Run::Reread::Models;
    QString failure;
    const FileChangeEnd end =
        ChangeFileBehindWait(*run, QStringLiteral("Convert to Logistic Regression"),
                             QStringLiteral("Computing the statistics of the models..."),
                             qobject_cast<QWidget*>(m_mdiParent.data()), std::move(change), failure);
    if (!ConversionChanged(end, failure, before, *run))
        return;
    run->SetLogisticSetting(0);
    // Their fitness and accuracy stay as they were, for a fitness function
    // and classes of the other category: kept, but not shown as current.
    foundation::StaleStats::MarkAll(run.get());
    AfterCategoryChange(run, categories::kLogisticRegression, commandId, args);
}

void frmTree::ConvertToClassification(long commandId, IEventArgs& args)
{
    const std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return;
    const ConversionParams before(*run);
    ApplyConversionPlan(*run, commandId);
    // The classes of both data sets become 0 and 1 and the models' output
    // statistics follow them, in one change of the file.
    core::Run::FileChange change;
    change.Change = [](runfile::SqliteDb& db, const std::function<bool()>& goOn) {
        for (long set : {IRun::kTraining, IRun::kValidation})
            if (!logreg::ChangeClasses(db, 0, 1, set))
                throw MrvnError(5, "frmTree", "The response of a data set does not hold two classes.");
        RequireStats(engine::CalculateSomeStatsForRunUpgrade(db, goOn), "output statistics");
    };
    change.Read = core::Run::Reread::Everything;
    change.Committed = DropSetAsideTables;
    QString failure;
    FileChangeEnd end = FileChangeEnd::Failed;
    {
        foundation::AutoDisposer guard;
        guard.WindowRegistration(foundation::LibraryServices::Hub());
        end = ChangeFileBehindWait(*run, QStringLiteral("Convert to Classification"),
                                   QStringLiteral("Recoding the classes and computing the statistics of the models..."),
                                   qobject_cast<QWidget*>(m_mdiParent.data()), std::move(change), failure);
    }
    if (!ConversionChanged(end, failure, before, *run))
        return;
    run->SetChanged(true);
    foundation::StaleStats::MarkAll(run.get());
    SendHub(this, hubevent::kClassChanged, QStringLiteral("ClassChangedBothDataSets"));
    AfterCategoryChange(run, categories::kClassification, commandId, args);
}

void frmTree::ChangeClassRepresentation()
{
    try {
        foundation::AutoDisposer guard;
        guard.WindowRegistration(foundation::LibraryServices::Hub());
        const std::shared_ptr<IRun> run = GetActiveRun();
        if (!run)
            return;
        SaveWorkingFile(*run);
        bool invert = false;
        if (!AskClassRepresentation()(*run, qobject_cast<QWidget*>(m_mdiParent.data()), invert) || !invert)
            return;
        auto* owner = qobject_cast<QWidget*>(m_mdiParent.data());
        // Both data sets recoded and read back off the window's thread; a
        // Stop leaves the run and its file as they were.
        core::Run::FileChange change;
        change.Change = [](runfile::SqliteDb& db, const std::function<bool()>&) {
            if (!logreg::InvertClasses(db))
                throw MrvnError(5, "frmTree", "The response of the training data does not hold exactly two classes.");
        };
        change.Read = core::Run::Reread::DataSets;
        change.Committed = DropSetAsideTables;
        QString failure;
        switch (ChangeFileBehindWait(*run, QStringLiteral("Class Representation"),
                                     QStringLiteral("Inverting the classes of the data sets..."), owner,
                                     std::move(change), failure)) {
        case FileChangeEnd::Done: break;
        case FileChangeEnd::Stopped: return;
        case FileChangeEnd::Failed:
            foundation::UserPromptLib::PromptInfo(
                QStringLiteral("The classes could not be inverted; the run was left as it was.\n\n") + failure);
            return;
        }
        run->SetChanged(true);
        foundation::StaleStats::MarkAll(run.get());
        SendHub(this, hubevent::kClassChanged, QStringLiteral("ClassChangedBothDataSets"));
        settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(run.get());
        // A Cancel leaves the statistics to be worked out when they are needed.
        if (foundation::GenericUIHelpers::ShowVariableStatisticsWait(run->GetDataset(IRun::kTraining).get(), owner)
            && run->HasTestingSet())
            foundation::GenericUIHelpers::ShowVariableStatisticsWait(run->GetDataset(IRun::kValidation).get(), owner);
        if (QObject* base = GetBaseOfRun(run)) {
            automation::Call(base, QStringLiteral("NotifyDataSetsChanged"), {});
            automation::Call(base, QStringLiteral("RecalculateConfusionMatrixCost"), {});
        }
    } catch (const std::exception& error) {
        foundation::Logger::Log(QStringLiteral("frmTree_ChangeClassRepresentation"), QString::fromUtf8(error.what()));
    }
}

void frmTree::ShowLogisticRegressionAnalysis(long commandId)
{
    foundation::AutoDisposer guard;
    guard.WindowRegistration(foundation::LibraryServices::Hub());
    const std::shared_ptr<IRun> run = GetActiveRun();
    if (!run || !run->Models() || !run->Models()->HasCurrentModel())
        return;
    RunHelper::AddParamLong(QLatin1String(keys::kLrDataSet), 1, run.get());
    RunHelper::AddParamLong(QLatin1String(keys::kBuckets), 10, run.get());
    const long position = run->Models()->CurrentIndex();
    const auto selection = [&](const char* key) {
        return RunHelper::GetParamWhole(QLatin1String(key), run.get(), 0);
    };
    const long training = selection(keys::kTrainRowSelection);
    const long testing = run->HasTestingSet() ? selection(keys::kTestRowSelection) : 0;
    const auto narrow = [&](const char* key, long value) {
        if (const std::optional<long> sampling = RunTreePresenter::AnalysisSampling(value))
            RunHelper::SetParam(QLatin1String(key), QVariant::fromValue(*sampling), run.get());
    };
    narrow(keys::kTrainRowSelection, training);
    if (run->HasTestingSet())
        narrow(keys::kTestRowSelection, testing);
    SaveWorkingFile(*run);
    {
        results::LogisticAnalysisWindow window(run, qobject_cast<QWidget*>(m_mdiParent.data()));
        window.SetOriginalSamplings(training, testing);
        window.ShowAnalysis(commandId);
    }
    const auto restore = [&](const char* key, long value) {
        if (RunTreePresenter::AnalysisSampling(value))
            RunHelper::SetParam(QLatin1String(key), QVariant::fromValue(value), run.get());
    };
    restore(keys::kTrainRowSelection, training);
    if (run->HasTestingSet())
        restore(keys::kTestRowSelection, testing);
    // A large run's records take a while to read: off the window's thread,
    // behind a form whose Stop leaves the run the data sets it holds (the
    // window changed none of their records).
    foundation::WaitHelpers::ReloadDataSetsBehindLateWait(run.get(), qobject_cast<QWidget*>(m_mdiParent.data()));
    run->SetChanged(true);
    if (run->Models()->CurrentIndex() == position) {
        RefreshView();
    } else {
        SendHub(this, hubevent::kCurrentModelChanged, QStringLiteral("CurrentModelChanged"));
        RefreshView();
        if (auto* panel = dynamic_cast<QObject*>(GetBasePanel(run, "GetRunPanel")))
            PanelCalls::Call(panel, "CurrentModelChanged");
        foundation::StateHelper::GetRunSummaryText(run.get(), 1);
    }
    if (IPanel* panel = GetBasePanel(run, "GetSettingsPanel")) {
        QString empty;
        panel->ProcessCommand(PanelSender(this), panelevent::kReloadBuckets, empty);
    }
}

} // namespace document
