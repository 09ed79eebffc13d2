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
#include "platform/automation/LateBinding.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/logreg/ClassServices.h"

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

} // namespace

std::function<bool(IRun&, QWidget*, bool&)>& frmTree::AskClassRepresentation()
{
    // "Class Representation": which response value stands for the positive
    // class. True when the user chose to invert it.
    static std::function<bool(IRun&, QWidget*, bool&)> ask = [](IRun& run, QWidget* owner, bool& invert) {
        double low = 0, high = 0;
        if (!logreg::TrainingClasses(run.Path().toStdString(), low, high)) {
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
    SendHub(this, hubevent::kProblemCategoryChanged, QStringLiteral("ProblemCategoryChanged"), QString(),
            QVariant::fromValue(category), ObjectToVariant<IRun>(run));
    SendHub(this, foundation::StateHelper::EventProcessAction, QStringLiteral("ProcessAction"),
            QStringLiteral("String"), QStringLiteral("Run.Type.") + QString::number(category));
    if (IPanel* panel = GetBasePanel(run, "GetRunPanel")) {
        QString value = QString::number(commandId);
        panel->ProcessCommand(PanelSender(this), hubevent::kProblemCategoryChanged, value);
    }
    SaveActiveRunAs(args);
    run->ReloadDataSets();
}

void frmTree::ConvertToLogisticRegression(long commandId, IEventArgs& args)
{
    const std::shared_ptr<IRun> run = GetActiveRun();
    if (!run)
        return;
    ApplyConversionPlan(*run, commandId);
    history::HistoryEngine::CalculateAllLogisticRegressionStats(*run);
    // The models' slopes, intercepts and thresholds come back from the file.
    run->Reload();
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
    ApplyConversionPlan(*run, commandId);
    {
        foundation::AutoDisposer guard;
        guard.WindowRegistration(foundation::LibraryServices::Hub());
        for (long set : {IRun::kTraining, IRun::kValidation})
            if (!logreg::ChangeClasses(0, 1, run->Path().toStdString(), set))
                throw MrvnError(5, "frmTree", "The response of a data set does not hold two classes.");
    }
    history::HistoryEngine::CalculateSomeStatsForRunUpgrade(*run);
    run->Reload();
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
        foundation::Hourglass wait;
        if (!logreg::InvertClasses(run->Path().toStdString()))
            return;
        run->Reload();
        run->SetChanged(true);
        foundation::StaleStats::MarkAll(run.get());
        SendHub(this, hubevent::kClassChanged, QStringLiteral("ClassChangedBothDataSets"));
        settings::AnalysisHelper::RemoveLogisticRegressionAnalysis(run.get());
        auto* owner = qobject_cast<QWidget*>(m_mdiParent.data());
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
        return RunHelper::GetParam(QLatin1String(key), run.get(), 0).toLongLong();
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
    // A large run's records take a while to read: off the window's thread.
    foundation::WaitHelpers::ReloadDataSetsOffWindow(run.get());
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
