// The run tree's rules without a tree widget: the nodes the templates give,
// the routes of the hub events, the lock, the views of the commands, the run
// entries' selections and the run-kind decisions.
#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"
#include "library/document/tree/RunTreePresenter.h"
#include "platform/core/CoreDataSet.h"
#include "platform/core/Run.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/RoundingThresholds.h"

#include "support/NullCoreObjects.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace document;

// Records what the presenter tells the tree.
struct RecordingView final : IRunTreeView {
    // The three lists keep the calls in the order they came, so a test can check how often the
    // presenter spoke to the view as well as what it said last. After LockAll and Unlock, Enabled
    // is {false, true}; a second, needless call would make it longer and fail the comparison.
    std::vector<bool> Enabled;
    std::vector<bool> Redraw;
    std::vector<std::pair<QString, bool>> Selected;
    void ShowTreeEnabled(bool enabled) override { Enabled.push_back(enabled); }
    void ShowRedraw(bool redraw) override { Redraw.push_back(redraw); }
    void SelectNode(const QString& key, bool bold) override { Selected.emplace_back(key, bold); }
};

// Root, a run template with three panels (the third, "RUN", selected), and
// a time-series list with two.
const char* const kTreeXml = R"(<root a0="ROOT" a1="Runs" a2="HOME" a3="" a4="" a5="TRUE" a6="TRUE" a7="TRUE" a8="">
  <run a0="RUNMAIN" a1="" a2="CLOSED_FOLDER" a3="" a4="" a5="false" a6="true" a7="TRUE" a8="RunReport">
    <panel a0="DATA" a1="Data" a2="DATA" a3="" a4="" a5="" a6="" a7="" a8="Data"/>
    <!-- a comment between panels is no panel -->
    <panel a0="SETTINGS" a1="Settings" a2="SETTINGS" a3="" a4="" a5="" a6="" a7="" a8="Settings"/>
    <panel a0="RUN" a1="Run" a2="RESULTSOFF" a3="" a4="" a5="true" a6="" a7="" a8="Run"/>
  </run>
  <timeseries>
    <panel a0="DATA" a1="Series" a2="DATA" a3="" a4="" a5="" a6="" a7="" a8="Data"/>
    <panel a0="RESULTS" a1="Predictions" a2="RESULTS" a3="" a4="" a5="" a6="" a7="" a8="Predictions"/>
  </timeseries>
</root>)";

// A run's nodes are the run template's own node followed by its panels. Their keys chain the run's
// key with the template keys, so run "7" gives "7:RUNMAIN" and, below it, "7:RUNMAIN:DATA". A time
// series run keeps the same top node but takes its panels from the timeseries list, which is why
// it has three nodes and not four.
TEST(RunTreeTemplates, GiveEachRunItsNodesByCategory)
{
    RunTreeTemplates templates;
    // The first argument is the XML text and the second a file path. The path stays empty here, so
    // the templates come from the text alone.
    ASSERT_TRUE(templates.Load(QString::fromUtf8(kTreeXml), QString()));
    EXPECT_EQ(templates.Root().Key, QStringLiteral("ROOT"));
    EXPECT_EQ(templates.Root().Text, QStringLiteral("Runs"));
    EXPECT_TRUE(templates.Root().Selected && templates.Root().Expanded && templates.Root().Bold);

    const struct {
        long Category;
        QStringList Keys;
        QStringList Tags;
    } cases[] = {
        {categories::kFunctionFinding,
         {"7:RUNMAIN", "7:RUNMAIN:DATA", "7:RUNMAIN:SETTINGS", "7:RUNMAIN:RUN"},
         {"RunReport", "Data", "Settings", "Run"}},
        {categories::kLogisticRegression,
         {"7:RUNMAIN", "7:RUNMAIN:DATA", "7:RUNMAIN:SETTINGS", "7:RUNMAIN:RUN"},
         {"RunReport", "Data", "Settings", "Run"}},
        {categories::kTimeSeries,
         {"7:RUNMAIN", "7:RUNMAIN:DATA", "7:RUNMAIN:RESULTS"},
         {"RunReport", "Data", "Predictions"}},
    };
    // Keys and tags are compared as whole lists, so a missing, extra or reordered panel fails. The
    // XML comment between the panels would show up here as one node too many.
    for (const auto& c : cases) {
        const auto nodes = templates.NodesForRun(QStringLiteral("My run"), QStringLiteral("7"), c.Category);
        QStringList keys, tags;
        for (const TreeNodeSpec& node : nodes) {
            keys << node.Key;
            tags << node.Tag;
        }
        EXPECT_EQ(keys, c.Keys) << c.Category;
        EXPECT_EQ(tags, c.Tags) << c.Category;
        EXPECT_EQ(nodes[0].ParentKey, QStringLiteral("ROOT"));
        // The template's own a1 is empty for the run node; the text comes from the name passed to
        // NodesForRun.
        EXPECT_EQ(nodes[0].Text, QStringLiteral("My run")) << "a run node shows the run's name";
        // a5 is the selected mark: "false" on the run node, "true" on the Run panel and "TRUE" on
        // the root. The mix of cases in the XML is deliberate test data, so keep it when editing
        // the tree.
        EXPECT_TRUE(nodes[0].Expanded && nodes[0].Bold && !nodes[0].Selected) << "attributes in any case";
        EXPECT_EQ(nodes[1].ParentKey, QStringLiteral("7:RUNMAIN"));
    }
    // A classification run has no list of its own in the XML and takes the panels of the run
    // template. Index 3 is then the third panel, after the run node at 0.
    const auto nodes = templates.NodesForRun(QStringLiteral("r"), QStringLiteral("7"), categories::kClassification);
    EXPECT_TRUE(nodes[3].Selected) << "the Run panel node is the one the templates select";
    EXPECT_EQ(nodes[3].Image, QStringLiteral("RESULTSOFF"));
}

// Load reports failure by its result and leaves the earlier templates in force, while NodesForRun
// throws when there is no run template. The steps build on one another: first nothing is loaded,
// then a good tree, then two failed loads over it, then a good load of a tree without runs.
TEST(RunTreeTemplates, KeepWhatTheyHadWhenTheXmlIsBad)
{
    RunTreeTemplates templates;
    EXPECT_FALSE(templates.Load(QString(), QString()));
    EXPECT_THROW(templates.NodesForRun(QStringLiteral("r"), QStringLiteral("1"), 0), MrvnError)
        << "no run template: no run can be added";
    ASSERT_TRUE(templates.Load(QString::fromUtf8(kTreeXml), QString()));
    // The elements are never closed, so parsing fails. The good tree loaded just before must
    // survive, shown by the four nodes that the next line still gets: the run node and three
    // panels.
    EXPECT_FALSE(templates.Load(QStringLiteral("<root><run>"), QString()));
    EXPECT_EQ(templates.NodesForRun(QStringLiteral("r"), QStringLiteral("1"), 0).size(), 4u);
    EXPECT_FALSE(templates.Load(QString(), QStringLiteral("/nonexistent/tree.xml")));
    // This text is well formed, so the load succeeds and replaces the old tree, run template
    // included. A root alone is therefore no error for Load; the error comes later, when a run
    // asks for its nodes.
    ASSERT_TRUE(templates.Load(QStringLiteral("<root a0='ROOT'/>"), QString()));
    EXPECT_THROW(templates.NodesForRun(QStringLiteral("r"), QStringLiteral("1"), 0), MrvnError);
}

// The lock changes a route only where the unlocked answer is Default. Those commands become
// Ignore, except kStop, which becomes StopRun so that a running evolution can still be ended.
// Commands with a route of their own, such as kClose or kUnlock, keep it in both states.
TEST(RunTreePresenter, RoutesEventsAndRefusesTheDefaultPathWhileLocked)
{
    RecordingView view;
    RunTreePresenter presenter(view);
    const struct {
        long Id;
        TreeRoute Unlocked;
        TreeRoute Locked;
    } cases[] = {
        {cmd::kOpen, TreeRoute::FileOpen, TreeRoute::FileOpen},
        {cmd::kClose, TreeRoute::Close, TreeRoute::Close},
        {cmd::kSaveAll, TreeRoute::SaveAll, TreeRoute::SaveAll},
        {hubevent::kChangeRunIcon, TreeRoute::ChangeRunIcon, TreeRoute::ChangeRunIcon},
        {hubevent::kChangeRunView, TreeRoute::Ignore, TreeRoute::Ignore},
        {hubevent::kQueryAnyRunBusy, TreeRoute::QueryAnyRunBusy, TreeRoute::QueryAnyRunBusy},
        {hubevent::kUnlock, TreeRoute::Unlock, TreeRoute::Unlock},
        {cmd::kNormalize, TreeRoute::DocumentCommand, TreeRoute::DocumentCommand},
        {cmd::kDeleteRecords, TreeRoute::DeleteRecords, TreeRoute::DeleteRecords},
        {cmd::kAddNeutralGenesToModel, TreeRoute::AddNeutralGene, TreeRoute::AddNeutralGene},
        {cmd::kStop, TreeRoute::Default, TreeRoute::StopRun},
        {cmd::kGeneralSettings, TreeRoute::Default, TreeRoute::Ignore},
        {cmd::kRunPanel, TreeRoute::Default, TreeRoute::Ignore},
        {cmd::kConvertToClassification, TreeRoute::Default, TreeRoute::Ignore},
    };
    for (const auto& c : cases)
        EXPECT_EQ(presenter.RouteOf(c.Id), c.Unlocked) << c.Id;
    // The same table is read again after the lock, on the same presenter, so any difference in the
    // answers comes from the lock alone.
    presenter.LockAll();
    for (const auto& c : cases)
        EXPECT_EQ(presenter.RouteOf(c.Id), c.Locked) << c.Id << " locked";
    presenter.Unlock();
    EXPECT_EQ(presenter.RouteOf(cmd::kGeneralSettings), TreeRoute::Default);
}

// Routing and member names must agree in both directions: an id routed to a document call needs a
// name, and an id routed elsewhere must have none. A command added to one side only fails here
// with its id.
TEST(RunTreePresenter, EveryDocumentCommandNamesTheMemberItCalls)
{
    RecordingView view;
    RunTreePresenter presenter(view);
    // The loop walks every number between the two ids, not just the named commands, so gaps in the
    // numbering are checked too. It relies on kRunIdentification being the lower of the two.
    for (long id = cmd::kRunIdentification; id <= cmd::kLogisticAnalysis; ++id) {
        const TreeRoute route = presenter.RouteOf(id);
        // DeleteRecords has a route of its own but still ends in a document member, so it counts
        // as a call beside DocumentCommand.
        const bool calls = route == TreeRoute::DocumentCommand || route == TreeRoute::DeleteRecords;
        EXPECT_EQ(RunTreePresenter::DocumentMemberOf(id) != nullptr, calls) << id;
    }
    // The member's name does not follow from the command's name, so the pair is pinned by its
    // text.
    EXPECT_STREQ(RunTreePresenter::DocumentMemberOf(cmd::kMapMissingValues), "ShowMissingMapping");
}

// Accept compares a number with the last accepted one only; it keeps no set of numbers seen and
// asks for no rising order. In the sequence 5, 5, 6, 5 just the second 5 is dropped.
TEST(RunTreePresenter, HandlesEachSequenceNumberOnce)
{
    RecordingView view;
    RunTreePresenter presenter(view);
    EXPECT_TRUE(presenter.Accept(5));
    EXPECT_FALSE(presenter.Accept(5));
    EXPECT_TRUE(presenter.Accept(6));
    EXPECT_TRUE(presenter.Accept(5)) << "only a repeat of the last one is dropped";
}

TEST(RunTreePresenter, LocksOnlyTheTree)
{
    RecordingView view;
    RunTreePresenter presenter(view);
    // A click is refused only when the tree is locked and the argument is true. This line has the
    // argument without the lock; further down, false is passed with the lock on, and neither
    // refuses.
    EXPECT_FALSE(presenter.RefusesClick(true));
    presenter.LockAll();
    EXPECT_TRUE(presenter.IsLocked());
    EXPECT_EQ(view.Enabled, std::vector<bool>{false});
    EXPECT_EQ(view.Redraw, std::vector<bool>{false});
    EXPECT_TRUE(presenter.RefusesClick(true)) << "a click while a run evolves is refused, with a reason";
    EXPECT_FALSE(presenter.RefusesClick(false));
    presenter.Unlock();
    EXPECT_FALSE(presenter.IsLocked());
    EXPECT_EQ(view.Enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(view.Redraw, (std::vector<bool>{false, true}));
    // The tree is switched off through the same view call that LockAll uses, but the presenter's
    // own lock flag stays clear. The two states must not be derived from each other.
    presenter.LockStatusChanged(true);
    EXPECT_EQ(view.Enabled.back(), false);
    EXPECT_FALSE(presenter.IsLocked()) << "the shell's lock status only switches the tree";
}

// ViewFor is static and works from its four arguments alone. The text before the colon in View
// names the feature, and Node says which tree node goes with it. The two can part: training
// results show "Results" or, for a time series, "Predictions", yet both belong to kResults.
TEST(RunTreePresenter, MapsCommandsToViewsAndNodes)
{
    const QString none;
    const struct {
        long Id;
        long Category;
        // The event name matters where the view is built from it: "Karva" with kKarvaNotation
        // gives "Model:Karva".
        const char* EventName;
        // The feature now on show decides kRefreshReport. With "RunReport" it maps to the report
        // again; with "Data" the view is empty and the node kNone.
        const char* Feature;
        const char* View;
        int Node;
        // InTable is not the same as having a view. Refreshing the report from Data is in the
        // table with an empty view, and kStop has the view "Run" without being in the table.
        bool InTable;
        bool RunPanel;
        // Set for kUsageVariables alone among these rows. Opening the run panel or stopping a run
        // also leads to "Run", but with this flag clear.
        bool RunViewOnly;
    } cases[] = {
        {cmd::kChangeTrainingData, categories::kFunctionFinding, "", "", "Data:1@CHANGE", treenode::kData, true, false,
         false},
        {cmd::kValidationData, categories::kFunctionFinding, "", "", "Data:2", treenode::kData, true, false, false},
        {cmd::kLinkingFunction, categories::kFunctionFinding, "", "", "Settings:0", treenode::kSettings, true, false,
         false},
        {cmd::kImportUDFs, categories::kFunctionFinding, "", "", "Functions:1204", treenode::kFunctions, true, false,
         false},
        {cmd::kTrainingResults, categories::kClassification, "", "", "Results:1042", treenode::kResults, true, false,
         false},
        {cmd::kTrainingResults, categories::kTimeSeries, "", "", "Predictions:1042", treenode::kResults, true, false,
         false},
        {cmd::kKarvaNotation, categories::kFunctionFinding, "Karva", "", "Model:Karva", treenode::kModel, true, false,
         false},
        {cmd::kScoreDatabase, categories::kFunctionFinding, "", "", "Scoring:1", treenode::kScoring, true, false,
         false},
        {cmd::kRunReport, categories::kFunctionFinding, "", "", "RunReport", treenode::kRunNode, true, false, false},
        {cmd::kRefreshReport, categories::kFunctionFinding, "", "RunReport", "RunReport", treenode::kRunNode, true,
         false, false},
        {cmd::kRefreshReport, categories::kFunctionFinding, "", "Data", "", treenode::kNone, true, false, false},
        {cmd::kRunPanel, categories::kFunctionFinding, "", "", "Run", treenode::kRun, false, true, false},
        {cmd::kStop, categories::kFunctionFinding, "", "", "Run", treenode::kRun, false, true, false},
        {cmd::kUsageVariables, categories::kFunctionFinding, "", "", "Run", treenode::kRun, false, true, true},
        {cmd::kConvertToClassification, categories::kLogisticRegression, "", "", "", treenode::kNone, false, false,
         false},
        {cmd::kSetWorkingStatistic, categories::kFunctionFinding, "", "", "", treenode::kNone, false, false, false},
    };
    for (const auto& c : cases) {
        const RunViewChange change =
            RunTreePresenter::ViewFor(c.Id, c.Category, QLatin1String(c.EventName), QLatin1String(c.Feature));
        EXPECT_EQ(change.View, QLatin1String(c.View)) << c.Id << " " << c.Feature;
        EXPECT_EQ(change.Node, c.Node) << c.Id;
        EXPECT_EQ(change.InTable, c.InTable) << c.Id;
        EXPECT_EQ(change.RunPanel, c.RunPanel) << c.Id;
        EXPECT_EQ(change.RunViewOnly, c.RunViewOnly) << c.Id;
    }
}

// The hash code is the key that ties a run to its nodes and its window: run "12" owns "12:RUNMAIN"
// and answers to window number 12. The run is made in memory and needs no file.
std::shared_ptr<IRun> RunWithKey(const QString& key)
{
    auto run = std::make_shared<core::Run>();
    run->SetHashCode(key);
    return run;
}

// The order in which the runs are opened matters, because removing a run falls back to the one
// opened before it.
TEST(RunTreePresenter, ReturnsToTheNodeEachRunLastShowed)
{
    RecordingView view;
    RunTreePresenter presenter(view);
    ASSERT_TRUE(presenter.Templates().Load(QString::fromUtf8(kTreeXml), QString()));
    presenter.RunOpened(RunWithKey(QStringLiteral("11")), QStringLiteral("11:RUNMAIN:RUN"));
    presenter.RunOpened(RunWithKey(QStringLiteral("12")), QStringLiteral("12:RUNMAIN:RUN"));
    presenter.RunOpened(RunWithKey(QStringLiteral("13")), QStringLiteral("13:RUNMAIN:RUN"));
    // Moves run 12 off the node it was opened with, so the checks below can tell the last shown
    // node from the first one.
    presenter.NodeShown(QStringLiteral("12"), QStringLiteral("12:RUNMAIN:DATA"));
    presenter.NodeShown(QStringLiteral("99"), QStringLiteral("99:RUNMAIN:DATA")); // no such run: nothing

    // Windows are numbered while runs are keyed by text, so 12 has to find the run "12".
    // Activation passes true as the second value to SelectNode; the removal below passes false.
    presenter.WindowActivated(12);
    presenter.WindowActivated(99);
    ASSERT_EQ(view.Selected.size(), 2u);
    EXPECT_EQ(view.Selected[0], std::make_pair(QStringLiteral("12:RUNMAIN:DATA"), true));
    EXPECT_EQ(view.Selected[1], std::make_pair(QStringLiteral("ROOT"), true)) << "an unknown window shows home";

    // Empties the record so that the counts below cover the removals only.
    view.Selected.clear();
    presenter.RunRemoved(QStringLiteral("13"));
    ASSERT_EQ(view.Selected.size(), 1u);
    EXPECT_EQ(view.Selected[0], std::make_pair(QStringLiteral("12:RUNMAIN:DATA"), false))
        << "the run before shows its last node, without a click";
    // Run 11 is first in the list and has no run before it, so the count stays at one from the
    // earlier removal. Run 12 is then the only one left.
    presenter.RunRemoved(QStringLiteral("11"));
    EXPECT_EQ(view.Selected.size(), 1u) << "removing the first run selects nothing new";
    EXPECT_EQ(presenter.Runs().Count(), 1);
}

// Taken and Action are separate answers. A conversion whose value type is "PATH" and not "NEWPATH"
// is still taken, so it goes no further, but there is nothing to do. An id just below
// kQuantileTable is not taken at all, which pins the lower edge of the analysis views.
TEST(RunTreePresenter, TakesTheRunKindCommands)
{
    const QString path = QStringLiteral("NEWPATH");
    const struct {
        long Id;
        QString ValueType;
        bool Taken;
        RunKindAction Action;
        // -1 stands for the analysis command itself, with no particular view named; a command for
        // one view passes its own id on.
        long AnalysisView;
        bool Refresh;
    } cases[] = {
        {hubevent::kBeforeConversion, {}, true, RunKindAction::ConfirmConversion, 0, false},
        {cmd::kConvertToLogisticRegression, path, true, RunKindAction::ToLogisticRegression, 0, true},
        {cmd::kConvertToClassification, path, true, RunKindAction::ToClassification, 0, true},
        {cmd::kConvertToClassification, QStringLiteral("PATH"), true, RunKindAction::None, 0, false},
        {cmd::kClassRepresentation, {}, true, RunKindAction::ClassRepresentation, 0, true},
        {cmd::kLogisticAnalysis, {}, true, RunKindAction::LogisticAnalysis, -1, false},
        {cmd::kQuantileTable, {}, true, RunKindAction::LogisticAnalysis, cmd::kQuantileTable, false},
        {cmd::kLogisticStatistics, {}, true, RunKindAction::LogisticAnalysis, cmd::kLogisticStatistics, false},
        {cmd::kQuantileTable - 1, {}, false, RunKindAction::None, 0, false},
        {cmd::kGeneralSettings, {}, false, RunKindAction::None, 0, false},
    };
    for (const auto& c : cases) {
        const RunKindStep step = RunTreePresenter::RunKindFor(c.Id, c.ValueType);
        EXPECT_EQ(step.Taken, c.Taken) << c.Id;
        EXPECT_EQ(step.Action, c.Action) << c.Id;
        EXPECT_EQ(step.AnalysisView, c.AnalysisView) << c.Id;
        EXPECT_EQ(step.RefreshAfter, c.Refresh) << c.Id;
    }
}

TEST(RunTreePresenter, DecidesTheConversions)
{
    // The first argument decides alone when it is false: the conversion is refused whatever the
    // second says. Once it is true, the second chooses between asking to save and going ahead.
    EXPECT_EQ(RunTreePresenter::StartConversion(false, true), ConversionStart::Refuse);
    EXPECT_EQ(RunTreePresenter::StartConversion(false, false), ConversionStart::Refuse);
    EXPECT_EQ(RunTreePresenter::StartConversion(true, true), ConversionStart::AskToSave);
    EXPECT_EQ(RunTreePresenter::StartConversion(true, false), ConversionStart::Proceed);
    EXPECT_TRUE(RunTreePresenter::ChecksClasses(cmd::kConvertToClassification));
    EXPECT_FALSE(RunTreePresenter::ChecksClasses(cmd::kConvertToLogisticRegression));
    EXPECT_TRUE(RunTreePresenter::SaveBeforeConversionKey(cmd::kConvertToClassification).endsWith("CLASSIFICATION"));
    EXPECT_TRUE(RunTreePresenter::SaveBeforeConversionText(cmd::kConvertToLogisticRegression).contains("logistic"));

    namespace fid = runfile::fitness;
    // The plan swaps the fitness function for its counterpart in the new category, since the old
    // one belongs to the old category.
    const ConversionPlan toLogistic =
        RunTreePresenter::PlanFor(cmd::kConvertToLogisticRegression, fid::kClassMaximumLikelihood);
    EXPECT_EQ(toLogistic.Category, categories::kLogisticRegression);
    EXPECT_EQ(toLogistic.ThresholdType, engine::threshold::kLogistic);
    EXPECT_EQ(toLogistic.FitnessFunction, fid::kLogRegMaximumLikelihood);
    // The counterpart cannot be found by name: bounded R-square becomes bounded positive
    // correlation. The pairs have to be kept as a mapping.
    const ConversionPlan toClasses =
        RunTreePresenter::PlanFor(cmd::kConvertToClassification, fid::kLogRegBoundedRSquare);
    EXPECT_EQ(toClasses.Category, categories::kClassification);
    EXPECT_FALSE(toClasses.ThresholdType) << "a classification run keeps its threshold type";
    EXPECT_EQ(toClasses.FitnessFunction, fid::kClassBoundedPositiveCorrel);

    const struct {
        long Sampling;
        std::optional<long> During;
    } samplings[] = {{0, std::nullopt}, {1, std::nullopt}, {2, 1}, {5, 1}, {-1, 1}};
    // Values 0 and 1 give no replacement; the others tried, 2, 5 and even -1, give 1.
    for (const auto& s : samplings)
        EXPECT_EQ(RunTreePresenter::AnalysisSampling(s.Sampling), s.During) << s.Sampling;
}

// Parts are joined in a fixed order, with the context text last. Without a store, or with an
// incomplete run, the query is just "location=main"; a store with its run count untouched gives an
// empty query, so callers must expect one.
TEST(RunTreePresenter, BuildsTheHelpQuery)
{
    HelpFacts run;
    run.HasStore = true;
    run.RunCount = 2;
    run.Complete = true;
    run.Feature = QStringLiteral("Data");
    run.Category = categories::kClassification;
    run.Variables = 9;
    run.TrainingRows = 500;
    run.Context = QStringLiteral("tab=1");
    HelpFacts withTesting = run;
    // Testing rows add "rts=183" between the training rows and the context. Left at their default,
    // as in the first set of facts, they leave the part out altogether.
    withTesting.TestingRows = 183;
    HelpFacts incomplete = run;
    incomplete.Complete = false;
    HelpFacts closed;
    closed.HasStore = true;
    const struct {
        HelpFacts Facts;
        const char* Query;
    } cases[] = {
        {HelpFacts{}, "location=main"},
        {closed, ""},
        {incomplete, "location=main"},
        {run, "location=Data&rcat=1&rvar=9&rtr=500&tab=1"},
        {withTesting, "location=Data&rcat=1&rvar=9&rtr=500&rts=183&tab=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunTreePresenter::HelpQuery(c.Facts), QLatin1String(c.Query));
}

// Empty names after the last real one leave no stray tabs. For dropped files, "B.GEP" is passed
// over because the ending is matched by case.
TEST(RunTreePresenter, ListsSessionsAndDroppedRunFiles)
{
    EXPECT_EQ(RunTreePresenter::SessionText({"A", "B", "C"}), QStringLiteral("A\tB\tC"));
    EXPECT_EQ(RunTreePresenter::SessionText({"A", "", ""}), QStringLiteral("A"));
    const QStringList dropped = {"notes.txt", "a.gep", "B.GEP", "c.gep", "d.gep"};
    const struct {
        long Limit;
        QStringList Open;
    } cases[] = {
        {3, {"a.gep", "c.gep"}}, // the limit counts positions, skipped names too
        {0, {"a.gep"}},
        {2, {"a.gep"}},
        {10, {"a.gep", "c.gep", "d.gep"}},
    };
    // With limit 3, c.gep at the fourth place still opens; with 2 it does not. Limit 0 still opens
    // a.gep although it stands second, so a drop that holds a run file opens at least that one
    // here.
    for (const auto& c : cases)
        EXPECT_EQ(RunTreePresenter::FilesToOpen(dropped, c.Limit), c.Open) << c.Limit;
}

TEST(RunTreePresenter, SmallRulesOfNodesAndPanels)
{
    // The neighbour is the item before, or the item after when the first one goes: 2 of 3 gives 1,
    // and 0 of 3 gives 1. A lone item or an index of -1 has none. Removing the first run, tested
    // above, does not follow this rule and selects nothing.
    const struct {
        int Index, Count, Neighbour;
    } neighbours[] = {{0, 1, -1}, {0, 3, 1}, {2, 3, 1}, {1, 2, 0}, {-1, 2, -1}};
    for (const auto& n : neighbours)
        EXPECT_EQ(RunTreePresenter::NeighbourOf(n.Index, n.Count), n.Neighbour) << n.Index << "/" << n.Count;

    // Names are matched by case, so "running" is as unknown as an empty text and gives -1.
    const struct {
        const char* Value;
        int Status;
    } icons[] = {{"RESULTSON", 0}, {"RESULTSOFF", 1}, {"RUNNING", 2}, {"running", -1}, {"", -1}};
    for (const auto& i : icons)
        EXPECT_EQ(RunTreePresenter::IconStatusOf(QLatin1String(i.Value)), i.Status) << i.Value;
    // Statuses run from 0 to 2; the first one beyond gives an empty name and no failure.
    EXPECT_EQ(RunTreePresenter::IconOf(3), QString());

    // Only a panel's key, with two colons, makes its parent bold. The root and the run nodes do
    // not.
    EXPECT_FALSE(RunTreePresenter::BoldsParent(QStringLiteral("ROOT")));
    EXPECT_FALSE(RunTreePresenter::BoldsParent(QStringLiteral("7:RUNMAIN")));
    EXPECT_TRUE(RunTreePresenter::BoldsParent(QStringLiteral("7:RUNMAIN:DATA")));

    for (const char* type : {"ctlCode", "ctlResults", "ctlHistory", "ctlScoring"})
        EXPECT_TRUE(RunTreePresenter::IsModelPanelType(QLatin1String(type))) << type;
    EXPECT_FALSE(RunTreePresenter::IsModelPanelType(QStringLiteral("ctlData")));
    // The three calls differ from the first by one flag each, showing that the second must be
    // false and the third true for the answer to hold.
    EXPECT_TRUE(RunTreePresenter::LeavesModelPanel(true, false, true));
    EXPECT_FALSE(RunTreePresenter::LeavesModelPanel(true, true, true));
    EXPECT_FALSE(RunTreePresenter::LeavesModelPanel(true, false, false));
    EXPECT_TRUE(RunTreePresenter::IsPanelCommand(cmd::kSetWorkingStatistic));
    EXPECT_TRUE(RunTreePresenter::IsPanelCommand(cmd::kKeepBestModelOnly));
    EXPECT_FALSE(RunTreePresenter::IsPanelCommand(cmd::kGeneralSettings));

    for (const char* feature : {"Run", "History", "Results", "Model", "Scoring", "Predictions"})
        EXPECT_TRUE(RunTreePresenter::ClearHistoryShowsRun(QLatin1String(feature))) << feature;
    EXPECT_FALSE(RunTreePresenter::ClearHistoryShowsRun(QStringLiteral("Data")));
    EXPECT_TRUE(RunTreePresenter::ClearHistoryRestoresPanel(QStringLiteral("Data")));
    EXPECT_FALSE(RunTreePresenter::ClearHistoryRestoresPanel(QStringLiteral("Settings")));

    using enum StateUpdate;
    // The list is compared in order and with its repeat: RunKindStates comes both before and after
    // RunStates, so dropping the second one as a duplicate fails here.
    EXPECT_EQ(RunTreePresenter::StatesAfter(TreeChange::RunClosed),
              (std::vector<StateUpdate>{RunKindStates, RunStates, RunKindStates, RunSummary}));
    EXPECT_EQ(RunTreePresenter::StatesAfter(TreeChange::RootClicked), std::vector<StateUpdate>{NoRunSummary});
}


// A data set of one input and the response, read a record at a time.
class ResponseOnly : public NullDataSet {
public:
    explicit ResponseOnly(std::vector<double> y) : m_y(std::move(y)) {}
    int Rows() const override { return static_cast<int>(m_y.size()); }
    int Columns() const override { return 2; }
    int TerminalCount() const override { return 1; }
    // Column 1 equals TerminalCount, the place of the response after the inputs. The input column
    // reads as a constant 0, so code that looks at the wrong column finds one class and not two. A
    // row out of range throws through at().
    double GetItem(int column, int row) const override { return column == 1 ? m_y.at(row) : 0.0; }

private:
    std::vector<double> m_y;
};

// The two classes of a response, on the run's own data set (read in its
// block) and on another (read a record at a time), which must agree.
TEST(RunTreePresenter, TwoClassesOnlyWhenTheResponseHoldsExactlyTwoValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> thirdAtTheEnd(100000, 1.0);
    // Every third record becomes 0, from the first to index 99999, which is the last since 99999
    // is 3 times 33333.
    for (std::size_t i = 0; i < thirdAtTheEnd.size(); i += 3)
        thirdAtTheEnd[i] = 0.0;
    // The copy must be taken before the 2.0 is written below; otherwise the million records would
    // hold three classes and the expected answer would be wrong.
    std::vector<double> twoOfAMillion = thirdAtTheEnd;
    twoOfAMillion.resize(1000000, 1.0);
    // The third value sits in the very last record, so a scan that stops once it has found two
    // values would wrongly say yes.
    thirdAtTheEnd.back() = 2.0;
    const struct {
        const char* Name;
        std::vector<double> Y;
        bool Two;
        // The expected values are in rising order, not in order of appearance: 5, -2, 5, -2 gives
        // -2 and 5. In the rows that expect false they are fillers that nothing compares.
        double Low, High;
    } cases[] = {
        {"0 and 1", {1, 0, 0, 1}, true, 0, 1},
        {"the larger first, negatives", {5, -2, 5, -2}, true, -2, 5},
        {"a million records", twoOfAMillion, true, 0, 1},
        {"one class", {1, 1, 1}, false, 0, 0},
        {"three classes", {0, 1, 2}, false, 0, 0},
        {"a third class at the last record", thirdAtTheEnd, false, 0, 0},
        {"a missing value", {0, 1, nan}, false, 0, 0},
        {"no records", {}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        runfile::DataMatrix m;
        m.Rows = static_cast<int>(c.Y.size());
        m.Columns = 2;
        // The block is stored column by column: the input column of sevens first, then the
        // response. For 1, 0, 0, 1 the values are 7, 7, 7, 7, 1, 0, 0, 1. Writing it row by row
        // would mix sevens into the response.
        m.Values.assign(c.Y.size(), 7.0);
        m.Values.insert(m.Values.end(), c.Y.begin(), c.Y.end());
        const core::CoreDataSet held(0, std::move(m));
        const ResponseOnly other(c.Y);
        for (const IDataSet* data : {static_cast<const IDataSet*>(&held), static_cast<const IDataSet*>(&other)}) {
            // No case expects -99, so a call that says yes without filling in both values is
            // caught.
            double low = -99, high = -99;
            ASSERT_EQ(RunTreePresenter::TwoClasses(*data, low, high), c.Two);
            // Low and high are checked only after a yes, so this test gives callers no promise
            // about them after a no.
            if (c.Two) {
                EXPECT_EQ(low, c.Low);
                EXPECT_EQ(high, c.High);
            }
        }
    }
}

} // namespace
