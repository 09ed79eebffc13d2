/*
 * Tells the shell what the active run and panel allow, over two channels: named states applied
 * through the state manager, and hub events for menu actions and status-bar panes. The methods
 * remember nothing and work everything out from the run or panel passed in, so they have to be
 * called again after a change. Order matters in UpdateRunStates and UpdateRunKindStates, where
 * states and contexts go out one after another. A missing state manager raises error 91; a missing
 * hub does so in UpdateRunKindStates, while GetRunSummaryText returns quietly.
 */
#include "StateHelper.h"
#include "interfaces/ProblemCategory.h"

#include "LibraryServices.h"
#include "RunHelper.h"
#include "RunHelpersLib.h"
#include "TimeSeriesHelpers.h"
#include "interfaces/IClipboard.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"
#include "interfaces/IRun.h"
#include "interfaces/IStateManager.h"
#include "interfaces/MrvnError.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"

namespace foundation {

namespace {

IStateManager* StateManagerOrRaise(const char* routine)
{
    IStateManager* manager = LibraryServices::StateManager();
    if (!manager)
        throw MrvnError(91, std::string("StateHelper::") + routine, "Object variable or With block variable not set");
    return manager;
}

void SendProcessAction(IHub& hub, QObject* sender, const QString& context)
{
    auto args = hub.CreateArgs(StateHelper::EventProcessAction, QStringLiteral("ProcessAction"),
                               QStringLiteral("String"), context);
    hub.SendEvent(sender, *args);
}

void SendPaneText(IHub& hub, QObject* sender, const QString& pane, const QString& text)
{
    auto args = hub.CreateArgs(StateHelper::EventStatusText, pane, QString(), text);
    if (args)
        hub.SendEvent(sender, *args);
}

QString ParamKey(const char* key) { return QString::fromLatin1(key); }

long ParamLong(const char* key, IRun* run) { return RunHelper::GetParamWhole(ParamKey(key), run, 0); }

// Builds the text of pane 0, for a category 1 run named Iris "CL Run: Iris :: Fitness Function: ",
// then the function's name, a comma, the threshold's name and " Threshold". Only categories 1 and
// 4 get the threshold part; an unknown category leaves the code empty, so the text starts with "
// Run: ".
QString SummaryText(IRun* run)
{
    QString code;
    bool withThreshold = false;
    switch (run->ProblemCategory()) {
    case 0: code = QStringLiteral("FF"); break;
    case 1:
        code = QStringLiteral("CL");
        withThreshold = true;
        break;
    case 2: code = QStringLiteral("TSP"); break;
    case 3: code = QStringLiteral("LS"); break;
    case 4:
        code = QStringLiteral("LR");
        withThreshold = true;
        break;
    default: break;
    }
    const QString threshold = withThreshold
                                  ? QStringLiteral(", ") + RunHelpersLib::GetRoundingThresholdName(run->ThresholdType())
                                        + QStringLiteral(" Threshold")
                                  : QString();

    const long fitness = run->FitnessFunction();
    QString fitnessText = RunHelpersLib::GetFitnessFunctionName(fitness, false);
    // The reference model is named only when the run says that this fitness function is measured
    // against one; parameters that are missing read as 0.
    if (run->UsesRelativeSimpleModel(fitness)) {
        fitnessText += QStringLiteral(" with ")
                       + RunHelpersLib::GetReferenceModelName(ParamLong(runfile::keys::kRelativeSimpleModel, run),
                                                              ParamLong(runfile::keys::kPredictorVariableIndex, run));
    }
    // Removes the suffix wherever it occurs, so the pane does not mention parsimony pressure even
    // if a name carries it.
    fitnessText.remove(QStringLiteral(" with Parsimony Pressure"));
    return code + QStringLiteral(" Run: ") + run->Name() + QStringLiteral(" :: Fitness Function: ") + fitnessText
           + threshold;
}

} // namespace

// A null panel leaves the states as they were. A panel that does not implement IClipboard or
// IPrintable counts as one that cannot copy or print, because the cast then gives null.
void StateHelper::UpdateClipboardStates(IPanel* panel)
{
    if (!panel)
        return;
    IStateManager* manager = StateManagerOrRaise("UpdateClipboardStates");
    auto* clipboard = dynamic_cast<IClipboard*>(panel);
    manager->ApplyState(clipboard && clipboard->Supports(1) ? QStringLiteral("CanCopy") : QStringLiteral("CannotCopy"));
    auto* printable = dynamic_cast<IPrintable*>(panel);
    manager->ApplyState(printable && printable->CanPrint() ? QStringLiteral("CanPrint")
                                                           : QStringLiteral("CannotPrint"));
}

void StateHelper::UpdateRunStates(IRun* run)
{
    IStateManager* manager = StateManagerOrRaise("UpdateRunStates");
    if (!run) {
        manager->ApplyState(QStringLiteral("Default"));
        return;
    }
    manager->ApplyState(QStringLiteral("FileOpen"));
    // A run may have no model list or no current model; both count as not ready, as does a current
    // model that is not valid.
    IModelHistory* models = run->Models();
    bool modelReady = false;
    if (models && models->HasCurrentModel()) {
        const auto model = models->CurrentModel();
        modelReady = model && model->IsValid();
    }
    manager->ApplyState(modelReady ? QStringLiteral("ModelReady") : QStringLiteral("ModelNotReady"));
    // The testing set is the data set that IRun calls kValidation.
    if (!run->GetDataset(IRun::kValidation))
        manager->ApplyState(QStringLiteral("NoTestingSet"));
    // Goes last because this state turns off commands that a state applied after it could turn on
    // again.
    if (run->IsBusy())
        manager->ApplyState(QString::fromLatin1(kRunningState));
}

void StateHelper::UpdateRunKindStates(QObject* sender, IRun* run)
{
    if (!run)
        return;
    IHub* hub = LibraryServices::Hub();
    if (!hub)
        throw MrvnError(91, "StateHelper::UpdateRunKindStates", "Object variable or With block variable not set");
    const long category = run->ProblemCategory();
    // Time series runs send neither a testing-set context nor "AllCategoriesRun"; whether they
    // test or predict is sent instead.
    if (category == categories::kTimeSeries) {
        SendProcessAction(*hub, sender, QStringLiteral("OtherAddNeutralGene"));
        SendProcessAction(*hub, sender,
                          TimeSeriesHelpers::IsTimeSeriesTesting(run) ? QStringLiteral("TimeSeriesRunTesting")
                                                                      : QStringLiteral("TimeSeriesRunPrediction"));
        SendProcessAction(*hub, sender, QStringLiteral("DefaultGrammars"));
    } else {
        SendProcessAction(*hub, sender,
                          run->HasDataSet(IRun::kValidation) ? QStringLiteral("ContainsTestingSet")
                                                             : QStringLiteral("NoTestingSet"));
        // A missing parameter reads as 0 and so takes the "OtherAddNeutralGene" branch.
        const long linking = ParamLong(runfile::keys::kLinkingFunction, run);
        SendProcessAction(*hub, sender,
                          linking == 10003 || linking == 10004 ? QStringLiteral("NandNorAddNeutralGenes")
                                                               : QStringLiteral("OtherAddNeutralGene"));
        SendProcessAction(*hub, sender,
                          category == categories::kLogicSynthesis ? QStringLiteral("LSGrammars")
                                                                  : QStringLiteral("DefaultGrammars"));
        SendProcessAction(*hub, sender, QStringLiteral("AllCategoriesRun"));
    }
    SendProcessAction(*hub, sender, QStringLiteral("Run.Type.") + QString::number(category));
    // A category outside these four sends no caption context.
    if (category == categories::kFunctionFinding || category == categories::kTimeSeries)
        SendProcessAction(*hub, sender, QStringLiteral("FF_TS.CurveFitting.Menu.Caption"));
    else if (category == categories::kClassification || category == categories::kLogicSynthesis)
        SendProcessAction(*hub, sender, QStringLiteral("CL_LS.CurveFitting.Menu.Caption"));
    // Without the parameter the run counts as using no constants. The context is sent exactly as
    // spelled here, so a changed spelling would be a different context to its receivers.
    const bool usesConstants = RunHelper::GetParam(ParamKey(runfile::keys::kNCuse), run, 0).toBool();
    SendProcessAction(*hub, sender, usesConstants ? QStringLiteral("FFRandAlgoritm") : QStringLiteral("FFAlgoritm"));
}

void StateHelper::GetRunSummaryText(IRun* run, int mode)
{
    IHub* hub = LibraryServices::Hub();
    if (!hub)
        return;
    // The run is the sender when it is an object the hub can compare.
    QObject* sender = dynamic_cast<QObject*>(run);
    // Handled before the check for a run, so the panes can be reset when none is open.
    if (mode == 0) {
        SendPaneText(*hub, sender, QStringLiteral("0"), QStringLiteral("DEFAULT"));
        SendPaneText(*hub, sender, QStringLiteral("1"), QStringLiteral("DEFAULT"));
        return;
    }
    if (!run)
        return;
    const QString summary = SummaryText(run);
    // Stays empty for a mode other than 1 or 2 and for a negative function count; pane 1 is still
    // sent then, with an empty text.
    QString modelText;
    if (mode == 1) {
        modelText = run->HasModels() ? QStringLiteral("Model ") + QString::number(run->Models()->CurrentIndex())
                                           + QStringLiteral(" is active")
                                     : QStringLiteral("Empty History");
    } else if (mode == 2) {
        const long count = RunHelper::CountSelectedFunctions(run);
        if (count >= 0)
            modelText = QStringLiteral("Selected Functions: ") + QString::number(count);
    }
    SendPaneText(*hub, sender, QStringLiteral("0"), summary);
    SendPaneText(*hub, sender, QStringLiteral("1"), modelText);
}

} // namespace foundation
