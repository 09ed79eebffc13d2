/*
 * Decides what the run tree shows and how it reacts, and hands the outcome to the caller as plain
 * values or to m_view as display calls. Templates read from XML become the node specs of each run,
 * and fixed tables turn command and event ids into routes, views and document member names. The
 * run entries remember the node last selected, which decides the selection when a window is
 * activated or a run removed. The lock flag changes the route of ids that the route table does not
 * hold. Templates must be loaded before nodes for a run are requested.
 */
#include "library/document/tree/RunTreePresenter.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/RunTypeConversionHelper.h"
#include "platform/core/CoreDataSet.h"
#include "platform/engine/RoundingThresholds.h"

#include <QFile>
#include <pugixml.hpp>

#include <algorithm>
#include <map>

namespace document {
namespace {

using foundation::RunHelper;

// Attribute positions of a template element.
enum Attribute : int {
    // Attributes are found by their place in the XML element, not by name. Leaving one out or
    // reordering them in the template shifts the meaning of those that follow, so unused places
    // must stay filled.
    kKey = 0,
    kText = 1,
    kImage = 2,
    kSelected = 5,
    kExpanded = 6,
    kBold = 7,
    kTag = 8
};

QStringList AttributesOf(const pugi::xml_node& node)
{
    QStringList attributes;
    for (const pugi::xml_attribute& a : node.attributes())
        attributes << QString::fromUtf8(a.value());
    return attributes;
}

bool IsTrue(const QStringList& attributes, int position)
{
    // A position past the end yields an empty string, so an element with fewer attributes reads as
    // false here instead of failing.
    return attributes.value(position).toUpper() == QLatin1String("TRUE");
}

TreeNodeSpec NodeOf(const QString& parentKey, const QString& key, const QString& text, const QStringList& attributes)
{
    TreeNodeSpec node;
    node.ParentKey = parentKey;
    node.Key = key;
    node.Text = text;
    node.Image = attributes.value(kImage);
    node.Selected = IsTrue(attributes, kSelected);
    node.Expanded = IsTrue(attributes, kExpanded);
    node.Bold = IsTrue(attributes, kBold);
    node.Tag = attributes.value(kTag);
    return node;
}

std::vector<QStringList> ElementsOf(const pugi::xml_node& parent)
{
    std::vector<QStringList> elements;
    // Comments and text between the elements are also children in pugixml and must not become
    // panels.
    for (const pugi::xml_node& child : parent.children())
        if (child.type() == pugi::node_element)
            elements.push_back(AttributesOf(child));
    return elements;
}

const std::map<long, TreeRoute>& Routes()
{
    // An id listed here keeps its route while the tree is locked, because RouteOf looks here
    // before it tests the lock. Adding an id therefore also exempts it from being ignored during a
    // lock.
    static const std::map<long, TreeRoute> routes = {
        {cmd::kOpen, TreeRoute::FileOpen},
        {cmd::kClose, TreeRoute::Close},
        {cmd::kSave, TreeRoute::Save},
        {cmd::kSaveAs, TreeRoute::SaveAs},
        {cmd::kCloseAll, TreeRoute::CloseAll},
        {cmd::kSaveAll, TreeRoute::SaveAll},
        {cmd::kPrint, TreeRoute::Print},
        {cmd::kCopy, TreeRoute::Copy},
        {hubevent::kChangeRunIcon, TreeRoute::ChangeRunIcon},
        {cmd::kRunIdentification, TreeRoute::RunIdentification},
        {cmd::kHelpTopics, TreeRoute::Help},
        {cmd::kDeploySelectedModel, TreeRoute::DocumentCommand},
        {cmd::kDeploySelectedEnsemble, TreeRoute::DocumentCommand},
        {cmd::kPartitionDataSets, TreeRoute::DocumentCommand},
        {cmd::kMapCategories, TreeRoute::DocumentCommand},
        {cmd::kMapMissingValues, TreeRoute::DocumentCommand},
        {cmd::kMergeClasses, TreeRoute::DocumentCommand},
        {cmd::kNormalize, TreeRoute::DocumentCommand},
        {cmd::kChangeDataSet, TreeRoute::DocumentCommand},
        {cmd::kDeleteValidationSet, TreeRoute::DocumentCommand},
        {cmd::kDeleteRecords, TreeRoute::DeleteRecords},
        {cmd::kShowHistory, TreeRoute::HistoryCommand},
        {cmd::kRestoreHistory, TreeRoute::HistoryCommand},
        {cmd::kClearHistory, TreeRoute::ClearHistory},
        {cmd::kChangeSeedModel, TreeRoute::ChangeSeed},
        {cmd::kChangeSeedModelWithConstants, TreeRoute::ChangeSeed},
        {cmd::kAddNeutralGene, TreeRoute::AddNeutralGene},
        {cmd::kAddNeutralGenesToModel, TreeRoute::AddNeutralGene},
        // -1 and the other named requests of it are for the documents.
        {hubevent::kChangeRunView, TreeRoute::Ignore},
        {hubevent::kQueryPrintStatus, TreeRoute::QueryPrintStatus},
        {hubevent::kQueryPrintCaption, TreeRoute::QueryPrintCaption},
        {hubevent::kQueryCopyStatus, TreeRoute::QueryCopyStatus},
        {hubevent::kQueryAnyRunBusy, TreeRoute::QueryAnyRunBusy},
        {hubevent::kQueryCheckboxGroupStatus, TreeRoute::QueryCheckboxGroup},
        {hubevent::kChildActivated, TreeRoute::ChildActivated},
        {hubevent::kFileNewCancelled, TreeRoute::FileNewCancelled},
        {hubevent::kLockStatusChanged, TreeRoute::LockStatusChanged},
        {hubevent::kLockAll, TreeRoute::LockAll},
        {hubevent::kUnlock, TreeRoute::Unlock},
        {hubevent::kSaveSession, TreeRoute::SaveSession},
        {hubevent::kSetRunNodeBold, TreeRoute::SetRunNodeBold},
        {hubevent::kRepeatNodeClick, TreeRoute::RepeatNodeClick},
    };
    return routes;
}

// The views of the commands that name one, with the node that shows it.
struct ViewEntry {
    const char* View;
    int Node;
    bool WithId = false; // the command id follows the view name
};

const std::map<long, ViewEntry>& Views()
{
    using namespace treenode;
    static const std::map<long, ViewEntry> views = {
        {cmd::kChangeTrainingData, {"Data:1@CHANGE", kData}},
        {cmd::kChangeTestingData, {"Data:2@CHANGE", kData}},
        {cmd::kTrainingData, {"Data:1", kData}},
        {cmd::kTestingData, {"Data:2", kData}},
        {cmd::kValidationData, {"Data:2", kData}},
        {cmd::kCurrentDataSet, {"Data:Current", kData}},
        {cmd::kGeneralSettings, {"Settings:0", kSettings}},
        {cmd::kFitnessFunction, {"Settings:1", kSettings}},
        {cmd::kGeneticOperators, {"Settings:2", kSettings}},
        {cmd::kNumericalConstants, {"Settings:3", kSettings}},
        {cmd::kTimeSeriesSettings, {"Settings:0", kSettings}},
        {cmd::kLinkingFunction, {"Settings:0", kSettings}},
        {cmd::kBuiltInFunctions, {"Functions:0", kFunctions}},
        {cmd::kUserFunctions, {"Functions:1", kFunctions}},
        {cmd::kNewDynamicFunction, {"Functions:", kFunctions, true}},
        {cmd::kNewStaticFunction, {"Functions:", kFunctions, true}},
        {cmd::kImportFunctionSet, {"Functions:", kFunctions, true}},
        {cmd::kImportUDFs, {"Functions:", kFunctions, true}},
        {cmd::kHistory, {"History", kHistory}},
        {cmd::kTrainingResults, {"Results:", kResults, true}},
        {cmd::kTestingResults, {"Results:", kResults, true}},
        {cmd::kCurveFitting, {"Results:", kResults, true}},
        {cmd::kResultsStatistics, {"Results:", kResults, true}},
        {cmd::kModelTrees, {"Model:0", kModel}},
        {cmd::kModelKarvaGenes, {"Model:1", kModel}},
        {cmd::kModel, {"Model", kModel}},
        {cmd::kScoring, {"Scoring", kScoring}},
        {cmd::kScoreDataSet, {"Scoring:0", kScoring}},
        {cmd::kScoreDatabase, {"Scoring:1", kScoring}},
        {cmd::kRunReport, {"RunReport", kRunNode}},
    };
    return views;
}

RunViewChange TableView(long id, long category, const QString& eventName, const QString& activeFeature)
{
    // InTable is kept apart from View because an id can be known and still change nothing: a
    // report refresh while another feature is active returns InTable true with an empty View.
    RunViewChange change;
    if (const auto it = Views().find(id); it != Views().end()) {
        change.View = QString::fromLatin1(it->second.View);
        // Time series runs show their results under another view name. The prefix is replaced
        // before the id is appended, so "Results:" plus the id becomes "Predictions:" plus the
        // same id.
        if (it->second.Node == treenode::kResults && category == categories::kTimeSeries)
            change.View = QStringLiteral("Predictions:");
        if (it->second.WithId)
            change.View += QString::number(id);
        change.Node = it->second.Node;
        change.InTable = true;
    } else if (id == cmd::kRefreshReport) {
        // Refreshes the report only where it shows.
        change.InTable = true;
        if (activeFeature == QLatin1String("RunReport")) {
            change.View = QStringLiteral("RunReport");
            change.Node = treenode::kRunNode;
        }
    } else if (cmd::IsCodeLanguageCommand(id)) {
        // The language is not derived from the id; the event name supplies the part after the
        // colon.
        change.View = QStringLiteral("Model:") + eventName;
        change.Node = treenode::kModel;
        change.InTable = true;
    }
    return change;
}

} // namespace

// --- templates ---------------------------------------------------------

bool RunTreeTemplates::Load(const QString& xmlText, const QString& xmlPath)
{
    if (xmlText.isEmpty() && xmlPath.isEmpty())
        return false;
    pugi::xml_document document;
    // The XML text takes precedence, and the path is used when the text is empty.
    const pugi::xml_parse_result parsed = xmlText.isEmpty() ? document.load_file(QFile::encodeName(xmlPath).constData())
                                                            : document.load_string(xmlText.toUtf8().constData());
    // Members are changed only after this test, so a failed parse leaves the previously loaded
    // templates usable.
    if (!parsed)
        return false;
    const pugi::xml_node rootElement = document.document_element();
    const QStringList root = AttributesOf(rootElement);
    m_root = NodeOf(QString(), root.value(kKey), root.value(kText), root);
    m_panels.clear();
    // Cleared because the file may lack a second element; panels of an earlier load would
    // otherwise remain for time series runs.
    m_timeSeriesPanels.clear();
    int position = 0;
    for (const pugi::xml_node& child : rootElement.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // The first child element describes the run node and holds the ordinary panels. From the
        // second, just the child elements are taken, as the time series panels; its own attributes
        // are not read. Further elements are ignored.
        if (position == 0) {
            m_runTemplate = AttributesOf(child);
            m_panels = ElementsOf(child);
        } else {
            m_timeSeriesPanels = ElementsOf(child);
        }
        if (++position == 2)
            break;
    }
    // A root without child elements still loads successfully. This flag records that case, since
    // m_runTemplate is not cleared and may hold the attributes of an earlier load.
    m_hasRunTemplate = position > 0;
    return true;
}

std::vector<TreeNodeSpec> RunTreeTemplates::NodesForRun(const QString& name, const QString& hashCode,
                                                        long category) const
{
    if (!m_hasRunTemplate)
        throw MrvnError(35601, "frmTree::Add", "Element not found: the run tree has no root");
    // With hash code "12" and template key "RUNMAIN" the run node gets "12:RUNMAIN", and a panel
    // with key "Data" gets "12:RUNMAIN:Data". RunTreeHelper relies on this layout to get from a
    // key back to its run.
    const QString runKey = hashCode + QStringLiteral(":") + m_runTemplate.value(kKey);
    // The run node comes first in the list, so its key exists before the panels that name it as
    // parent are added.
    std::vector<TreeNodeSpec> nodes{NodeOf(m_root.Key, runKey, name, m_runTemplate)};
    for (const QStringList& panel : category == categories::kTimeSeries ? m_timeSeriesPanels : m_panels)
        nodes.push_back(NodeOf(runKey, runKey + QStringLiteral(":") + panel.value(kKey), panel.value(kText), panel));
    return nodes;
}

// --- events and the lock --------------------------------------------------

bool RunTreePresenter::Accept(long sequence)
{
    // The comparison covers the last accepted number alone, not a history: of 5, 5, 6, 5 the
    // second is refused and the final 5 is accepted again.
    if (sequence == m_lastSequence)
        return false;
    m_lastSequence = sequence;
    return true;
}

TreeRoute RunTreePresenter::RouteOf(long id) const
{
    if (const auto it = Routes().find(id); it != Routes().end())
        return it->second;
    // Ids outside the table take the default route while unlocked. Under the lock they are
    // ignored, except for the stop command, which must still reach the busy run.
    if (!m_locked)
        return TreeRoute::Default;
    return id == cmd::kStop ? TreeRoute::StopRun : TreeRoute::Ignore;
}

const char* RunTreePresenter::DocumentMemberOf(long id)
{
    // Holds the ids routed to DocumentCommand, and also kDeleteRecords, which has a route of its
    // own. A new id with the DocumentCommand route needs an entry here too, or the lookup returns
    // null.
    static const std::map<long, const char*> members = {
        {cmd::kDeploySelectedModel, "DeploySelectedModelToExcel"},
        {cmd::kDeploySelectedEnsemble, "DeploySelectedEnsembleToExcel"},
        {cmd::kPartitionDataSets, "ShowDataSetPartition"},
        {cmd::kMapCategories, "ShowCategoryMapping"},
        {cmd::kMapMissingValues, "ShowMissingMapping"},
        {cmd::kMergeClasses, "ShowClassMerging"},
        {cmd::kNormalize, "ShowNormalization"},
        {cmd::kChangeDataSet, "ChangeDataSet"},
        {cmd::kDeleteValidationSet, "DeleteValidationSet"},
        {cmd::kDeleteRecords, "DeleteRecords"},
    };
    const auto it = members.find(id);
    return it == members.end() ? nullptr : it->second;
}

void RunTreePresenter::LockAll()
{
    m_view.ShowRedraw(false);
    m_view.ShowTreeEnabled(false);
    m_locked = true;
}

void RunTreePresenter::Unlock(bool anotherLockHeld)
{
    // While another lock is held the full locked state is set again, so the view and the flag
    // agree whatever they were before the call.
    if (anotherLockHeld) {
        LockAll();
        return;
    }
    m_view.ShowRedraw(true);
    m_view.ShowTreeEnabled(true);
    m_locked = false;
}

// Changes the enabled state of the tree alone. m_locked stays as it is, so RouteOf treats ids as
// before, and drawing is not switched either.
void RunTreePresenter::LockStatusChanged(bool locked) { m_view.ShowTreeEnabled(!locked); }

// --- run entries -------------------------------------------------------------

void RunTreePresenter::RunOpened(const std::shared_ptr<IRun>& run, const QString& selectedNode)
{
    m_runs.AddNew(run, selectedNode);
}

void RunTreePresenter::NodeShown(const QString& hashCode, const QString& nodeKey)
{
    if (TreeRun* entry = m_runs.Find(hashCode))
        entry->SetLastSelectedNode(nodeKey);
}

void RunTreePresenter::WindowActivated(long runNumber)
{
    const TreeRun* entry = m_runs.Find(QString::number(runNumber));
    // A window whose number has no run entry moves the selection to the root node.
    m_view.SelectNode(entry ? entry->LastSelectedNode() : m_templates.Root().Key, true);
}

void RunTreePresenter::RunRemoved(const QString& hashCode)
{
    const TreeRun* entry = m_runs.Find(hashCode);
    // The neighbour must be looked up while the entry is still in the list, and its node key is
    // copied out before Remove changes that list. An entry with no remembered node falls back to
    // its run node; without a previous run the selection is left alone.
    const TreeRun* previous = entry ? m_runs.GetPrevious(entry) : nullptr;
    const QString previousNode =
        previous ? (previous->LastSelectedNode().isEmpty() ? previous->RunNode() : previous->LastSelectedNode())
                 : QString();
    m_runs.Remove(hashCode);
    if (!previousNode.isEmpty())
        m_view.SelectNode(previousNode, false);
}

// --- views and nodes ------------------------------------------------------------

RunViewChange RunTreePresenter::ViewFor(long id, long category, const QString& eventName, const QString& activeFeature)
{
    RunViewChange change = TableView(id, category, eventName, activeFeature);
    // Tested after the table so that a run panel command overrides the View and Node found there.
    // InTable keeps the table's answer, so both facts reach the caller.
    if (RunHelper::IsRunPanelCommand(id)) {
        change.View = QStringLiteral("Run");
        change.Node = treenode::kRun;
        change.RunPanel = true;
        change.RunViewOnly = RunHelper::IsRunViewCommand(id);
    }
    return change;
}

bool RunTreePresenter::BoldsParent(const QString& nodeKey)
{
    // The test is by exclusion: a key that is neither the root's nor a run node's counts as a
    // panel, and so does an empty key.
    return nodeKey != QLatin1String("ROOT") && !nodeKey.endsWith(QLatin1String(":RUNMAIN"));
}

int RunTreePresenter::IconStatusOf(const QString& value)
{
    // Inverse of IconOf, built on it so the names stand in one place: "RUNNING" gives 2. The
    // comparison is case-sensitive, and an unknown name gives -1.
    for (int status = 0; status <= 2; ++status)
        if (value == IconOf(status))
            return status;
    return -1;
}

QString RunTreePresenter::IconOf(int status)
{
    static const char* const icons[] = {"RESULTSON", "RESULTSOFF", "RUNNING"};
    return status >= 0 && status <= 2 ? QLatin1String(icons[status]) : QString();
}

int RunTreePresenter::NeighbourOf(int index, int count)
{
    // Prefers the entry before, then the one after. Index 2 of 4 gives 1, index 0 of 3 gives 1,
    // and index 0 of 1 gives -1 because nothing else is left. A negative index also gives -1.
    if (index > 0)
        return index - 1;
    return index >= 0 && index + 1 < count ? index + 1 : -1;
}

// --- panel commands -----------------------------------------------------------

bool RunTreePresenter::IsPanelCommand(long id)
{
    return RunHelper::IsHistoryCommand(id) || RunHelper::IsRunPanelCommand(id) || RunHelper::IsSettingsCommand(id);
}

bool RunTreePresenter::IsModelPanelType(const QString& typeName)
{
    static const QStringList types = {QStringLiteral("ctlCode"), QStringLiteral("ctlResults"),
                                      QStringLiteral("ctlHistory"), QStringLiteral("ctlScoring")};
    return types.contains(typeName);
}

bool RunTreePresenter::LeavesModelPanel(bool hadModels, bool hasModels, bool modelPanelShown)
{
    // Answers for the change from some models to none, not for the state of having none: if there
    // were none before, the result is false even with a model panel shown.
    return hadModels && !hasModels && modelPanelShown;
}

bool RunTreePresenter::ClearHistoryShowsRun(const QString& feature)
{
    static const QStringList features = {QStringLiteral("Run"),     QStringLiteral("History"),
                                         QStringLiteral("Results"), QStringLiteral("Model"),
                                         QStringLiteral("Scoring"), QStringLiteral("Predictions")};
    // "Data" is missing because ClearHistoryRestoresPanel handles it. A feature in neither test,
    // such as "Settings", gets false from both.
    return features.contains(feature);
}

bool RunTreePresenter::ClearHistoryRestoresPanel(const QString& feature) { return feature == QLatin1String("Data"); }

// --- run kinds -------------------------------------------------------------------

RunKindStep RunTreePresenter::RunKindFor(long id, const QString& valueType)
{
    RunKindStep step;
    // Set in advance for the cases below; an unrelated id drops it again by returning a newly
    // built step.
    step.Taken = true;
    const bool withPath = valueType == QLatin1String("NEWPATH");
    switch (id) {
    case hubevent::kBeforeConversion: step.Action = RunKindAction::ConfirmConversion; break;
    case cmd::kConvertToLogisticRegression:
    case cmd::kConvertToClassification:
        // Carried out once the shell named the converted run's file.
        if (withPath) {
            step.Action = id == cmd::kConvertToClassification ? RunKindAction::ToClassification
                                                              : RunKindAction::ToLogisticRegression;
            step.RefreshAfter = true;
        }
        break;
    case cmd::kClassRepresentation:
        step.Action = RunKindAction::ClassRepresentation;
        step.RefreshAfter = true;
        break;
    case cmd::kLogisticAnalysis:
        step.Action = RunKindAction::LogisticAnalysis;
        // The general analysis command passes -1 as its view, whereas an id from the range in the
        // default case passes itself.
        step.AnalysisView = -1;
        break;
    default:
        // Both ends belong to the range. The test depends on the numbering of the ids, so an
        // unrelated command numbered between the two would be taken for an analysis view.
        if (id < cmd::kQuantileTable || id > cmd::kLogisticStatistics)
            return {};
        step.Action = RunKindAction::LogisticAnalysis;
        step.AnalysisView = id;
        break;
    }
    return step;
}

bool RunTreePresenter::ChecksClasses(long commandId) { return commandId == cmd::kConvertToClassification; }

ConversionStart RunTreePresenter::StartConversion(bool classesFit, bool changed)
{
    // Unfit classes are refused first, so the user is not asked to save for a conversion that will
    // not take place.
    if (!classesFit)
        return ConversionStart::Refuse;
    return changed ? ConversionStart::AskToSave : ConversionStart::Proceed;
}

QString RunTreePresenter::SaveBeforeConversionKey(long commandId)
{
    return commandId == cmd::kConvertToClassification ? QStringLiteral("SAVE_BEFORE_CONVERSION_TO_CLASSIFICATION")
                                                      : QStringLiteral("SAVE_BEFORE_CONVERSION_TO_LOGISTIC_REGRESSION");
}

QString RunTreePresenter::SaveBeforeConversionText(long commandId)
{
    return commandId == cmd::kConvertToClassification
               ? QStringLiteral("Do you want to save the changes to the run before it becomes a classification run?")
               : QStringLiteral(
                   "Do you want to save the changes to the run before it becomes a logistic regression run?");
}

ConversionPlan RunTreePresenter::PlanFor(long commandId, std::int32_t fitnessFunction)
{
    using foundation::RunTypeConversionHelper;
    ConversionPlan plan;
    // An id other than kConvertToClassification is planned as logistic regression, as in the two
    // message methods above, so callers should pass conversion commands here. ThresholdType is set
    // in the logistic branch alone; classification keeps the plan's default.
    if (commandId == cmd::kConvertToClassification) {
        plan.Category = categories::kClassification;
        plan.FitnessFunction = RunTypeConversionHelper::MapFitnessFunctionGroup(fitnessFunction);
    } else {
        plan.Category = categories::kLogisticRegression;
        plan.ThresholdType = engine::threshold::kLogistic;
        plan.FitnessFunction = RunTypeConversionHelper::ConvertFitnessFunctionId(fitnessFunction);
    }
    return plan;
}

std::optional<long> RunTreePresenter::AnalysisSampling(long sampling)
{
    // No value means that the present sampling can stay, which holds for 0 and 1. Anything else is
    // to be replaced by 1, so 2 gives 1.
    if (sampling == 0 || sampling == 1)
        return std::nullopt;
    return 1L;
}

bool RunTreePresenter::TwoClasses(const IDataSet& data, double& low, double& high)
{
    const int rows = data.Rows();
    if (rows <= 0)
        return false;
    // The column examined is the one at index TerminalCount(), so index 3 in a data set with three
    // terminals.
    const int y = data.TerminalCount();
    // The first two values met; a third one (or a value that equals none,
    // as a NaN) ends the scan.
    double first = 0, second = 0;
    int found = 0;
    // Returns whether the scan may go on. For the values 1, 0, 1, 0 the first two are stored and
    // the rest match them, leaving found at 2. For 1, 0, 2 the third value matches neither and the
    // result is false.
    const auto take = [&](double value) {
        if (found > 0 && value == first)
            return true;
        if (found > 1 && value == second)
            return true;
        if (found == 2)
            return false;
        (found == 0 ? first : second) = value;
        ++found;
        return true;
    };
    bool two = true;
    const auto* held = dynamic_cast<const core::CoreDataSet*>(&data);
    // The stored column is read directly when the data set is a CoreDataSet whose storage covers
    // the column and all the rows. These bounds keep the raw pointer within the storage; in other
    // cases each value goes through GetItem.
    if (held && y < held->Data().Columns && rows <= held->Data().Rows) {
        const double* values = held->Data().Column(y);
        for (int r = 0; r < rows && two; ++r)
            two = take(values[r]);
    } else {
        for (int r = 0; r < rows && two; ++r)
            two = take(data.GetItem(y, r));
    }
    // A column with one repeated value ends with found at 1 and is rejected as well. The output
    // arguments are written after this test, so on failure the caller's values are unchanged.
    if (!two || found != 2)
        return false;
    // Ordered by size, not by appearance: a column that starts with 1 and then has 0 still gives
    // low 0 and high 1.
    low = std::min(first, second);
    high = std::max(first, second);
    return true;
}

// --- help, sessions and drops ---------------------------------------------------------

QString RunTreePresenter::HelpQuery(const HelpFacts& facts)
{
    // The order of the tests matters: no store leads to the main page, a store without runs gives
    // an empty query, and incomplete facts lead to the main page again.
    if (!facts.HasStore)
        return QStringLiteral("location=main");
    if (facts.RunCount == 0)
        return QString();
    if (!facts.Complete)
        return QStringLiteral("location=main");
    // Feature "Data", category 2, 5 variables and 100 training rows give
    // "location=Data&rcat=2&rvar=5&rtr=100", followed by "&" and the context.
    QString query = QStringLiteral("location=") + facts.Feature + QStringLiteral("&rcat=")
                    + QString::number(facts.Category) + QStringLiteral("&rvar=") + QString::number(facts.Variables)
                    + QStringLiteral("&rtr=") + QString::number(facts.TrainingRows);
    // The part is left out when there is no testing count; a count of 0 is still written, as
    // "&rts=0".
    if (facts.TestingRows)
        query += QStringLiteral("&rts=") + QString::number(*facts.TestingRows);
    return query + QStringLiteral("&") + facts.Context;
}

QString RunTreePresenter::SessionText(const QStringList& paths)
{
    QString text = paths.join(QLatin1Char('\t'));
    // Empty paths at the end leave trailing tabs, which are removed. Those in the middle keep
    // their place: "a", "", "b", "" becomes a, two tabs, b.
    while (text.endsWith(QLatin1Char('\t')))
        text.chop(1);
    return text;
}

QStringList RunTreePresenter::FilesToOpen(const QStringList& files, long limit)
{
    // The limit counts positions in the dropped list, skipped names too.
    QStringList open;
    for (int i = 1; i <= files.size(); ++i) {
        // The suffix test is case-sensitive, so a name ending in ".GEP" is skipped.
        if (!files[i - 1].endsWith(QLatin1String(".gep")))
            continue;
        open << files[i - 1];
        // With limit 2 and the files x.txt, a.gep, b.gep, the first is skipped, a.gep is taken at
        // position 2 and the loop stops. The test follows a taken name, so the first matching file
        // is opened whatever the limit.
        if (i >= limit)
            break;
    }
    return open;
}

std::vector<StateUpdate> RunTreePresenter::StatesAfter(TreeChange change)
{
    using enum StateUpdate;
    // The updates are listed in the order they are to be applied. Closing a run names
    // RunKindStates on both sides of RunStates, so the list must not be reduced to distinct
    // entries.
    switch (change) {
    case TreeChange::ViewShown: return {ClipboardStates};
    case TreeChange::RunClicked: return {RunKindStates, RunSummary};
    case TreeChange::RootClicked: return {NoRunSummary};
    case TreeChange::RunClosed: return {RunKindStates, RunStates, RunKindStates, RunSummary};
    case TreeChange::NewFileCancelled: return {RunStates, RunSummary};
    }
    // A change without a case above asks for no updates.
    return {};
}

} // namespace document
