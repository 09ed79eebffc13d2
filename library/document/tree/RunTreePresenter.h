#pragma once
#include "library/document/tree/TreeRunCollection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class IDataSet;

namespace document {

// Positions of a run's nodes: the run node itself, then its panel nodes in
// the order of the tree templates.
namespace treenode {
inline constexpr int kNone = -1, kRunNode = 0, kData = 1, kSettings = 2, kFunctions = 3, kRun = 4, kHistory = 5,
                     kResults = 6, kModel = 7, kScoring = 8;
} // namespace treenode

// One node of the run tree as the configured templates describe it.
struct TreeNodeSpec {
    QString ParentKey; // empty for the root
    QString Key;
    QString Text;
    QString Image;
    bool Selected = false;
    bool Expanded = false;
    bool Bold = false; // the only bold node of the tree
    QString Tag;       // the view a click on the node asks for; empty for the root
};

// The tree XML of the configuration: the root, the run node with its panel
// nodes, and the panel nodes of time-series runs. Attributes are read by
// position: key, text, image, two unused images, selected, expanded, bold,
// tag.
class RunTreeTemplates final {
public:
    // Reads the text, or the file when the text is empty. False, with the
    // templates unchanged, when there is nothing to read or it is no XML.
    bool Load(const QString& xmlText, const QString& xmlPath);
    bool HasRunTemplate() const { return m_hasRunTemplate; }
    const TreeNodeSpec& Root() const { return m_root; }
    // The run node of a run and its panel nodes; a time-series run gets
    // the time-series panels. Raises 35601 when no run template was read.
    std::vector<TreeNodeSpec> NodesForRun(const QString& name, const QString& hashCode, long category) const;

private:
    TreeNodeSpec m_root;
    QStringList m_runTemplate;
    std::vector<QStringList> m_panels;
    std::vector<QStringList> m_timeSeriesPanels;
    bool m_hasRunTemplate = false;
};

// What the presenter tells the tree widget.
class IRunTreeView {
public:
    virtual ~IRunTreeView() = default;
    virtual void ShowTreeEnabled(bool enabled) = 0;
    virtual void ShowRedraw(bool redraw) = 0;
    // Selects the node with the key, without a click; bold as a click
    // would make it when asked. Nothing for an unknown key.
    virtual void SelectNode(const QString& key, bool bold) = 0;
};

// Where the pane sends a hub event.
enum class TreeRoute {
    Ignore, // a request for the documents, or refused while locked
    FileOpen,
    Close,
    Save,
    SaveAs,
    CloseAll,
    SaveAll,
    Print,
    Copy,
    ChangeRunIcon,
    RunIdentification,
    Help,
    DocumentCommand, // a member of the run's document, named by DocumentMemberOf
    DeleteRecords,
    HistoryCommand,
    ClearHistory,
    ChangeSeed,
    AddNeutralGene,
    QueryPrintStatus,
    QueryPrintCaption,
    QueryCopyStatus,
    QueryAnyRunBusy,
    QueryCheckboxGroup,
    ChildActivated,
    FileNewCancelled,
    LockStatusChanged,
    LockAll,
    Unlock,
    SaveSession,
    SetRunNodeBold,
    RepeatNodeClick,
    Default, // a view, panel or run-kind command of the active run
    StopRun, // the one command a locked tree passes on
};

// What a command does to the view of the active run.
struct RunViewChange {
    QString View;               // empty: no view event
    int Node = treenode::kNone; // the node of the run to select, without a click
    bool InTable = false;       // the id names a view; else the run-kind commands may take it
    bool RunPanel = false;      // a Run-panel command: always handled
    bool RunViewOnly = false;   // a run-view command: the Run panel shows it, no view event
};

// The run-kind commands: conversions between classification and logistic
// regression, the class representation and the logistic-regression views.
enum class RunKindAction {
    None,
    ConfirmConversion, // answers whether the conversion may go on
    ToLogisticRegression,
    ToClassification,
    ClassRepresentation,
    LogisticAnalysis,
};
struct RunKindStep {
    bool Taken = false; // a run-kind command, carried out or not
    RunKindAction Action = RunKindAction::None;
    long AnalysisView = 0; // for LogisticAnalysis: the view, -1 for the default one
    bool RefreshAfter = false;
};

// The first step before a conversion.
enum class ConversionStart {
    Refuse,
    Proceed,
    AskToSave
};

// The run parameters a conversion writes.
struct ConversionPlan {
    long Category = 0;
    std::optional<long> ThresholdType;
    std::int32_t FitnessFunction = 0;
};

// What the help query says about the active run and panel.
struct HelpFacts {
    bool HasStore = false;
    long RunCount = 0;
    bool Complete = false; // a run, a panel with help, and its training data
    QString Feature;
    long Category = 0;
    long Variables = 0;
    long TrainingRows = 0;
    std::optional<long> TestingRows;
    QString Context;
};

// Command states and status texts that follow a change of the tree.
enum class StateUpdate {
    RunStates,
    RunKindStates,
    RunSummary,
    NoRunSummary,
    ClipboardStates
};
enum class TreeChange {
    ViewShown,  // after a file opened or a node was clicked
    RunClicked, // before the run's view is asked for
    RootClicked,
    RunClosed, // another run took the selection
    NewFileCancelled,
};

// The run tree pane without widgets: the nodes the templates give each run,
// the runs' entries and the node each run last showed, the hub events' routes,
// the lock and the last event handled, the view each command asks for, and
// the decisions of the run-kind conversions. The widget builds the tree,
// carries out the calls and passes clicks on.
class RunTreePresenter final {
public:
    explicit RunTreePresenter(IRunTreeView& view) : m_view(view) {}

    RunTreeTemplates& Templates() { return m_templates; }
    const RunTreeTemplates& Templates() const { return m_templates; }
    TreeRunCollection& Runs() { return m_runs; }

    // Events: each sequence number is handled once.
    bool Accept(long sequence);
    TreeRoute RouteOf(long id) const;
    // The document member a DocumentCommand calls; nullptr for other ids.
    static const char* DocumentMemberOf(long id);

    // The lock of a long work: only the tree is off, the run's document
    // keeps the controls it needs (the Run panel's STOP).
    void LockAll();
    // The end of a lock; when another lock is still in force (the Unlock of
    // a step inside a run) the tree stays as that lock wants it.
    void Unlock(bool anotherLockHeld = false);
    void LockStatusChanged(bool locked);
    bool IsLocked() const { return m_locked; }
    // A click that the tree refuses because a run evolves.
    bool RefusesClick(bool anyRunBusy) const { return m_locked && anyRunBusy; }
    // The run-kind commands keep the tree off while they work.
    void BeginRunKindWork() { m_view.ShowTreeEnabled(false); }
    void EndRunKindWork() { m_view.ShowTreeEnabled(true); }

    // Run entries and the node each run last showed.
    void RunOpened(const std::shared_ptr<IRun>& run, const QString& selectedNode);
    void NodeShown(const QString& hashCode, const QString& nodeKey);
    // A run's window came to the front: its last node, or the root.
    void WindowActivated(long runNumber);
    // After the run's nodes went: the run before it shows its last node.
    void RunRemoved(const QString& hashCode);

    // Views and nodes.
    static RunViewChange ViewFor(long id, long category, const QString& eventName, const QString& activeFeature);
    // A panel node makes its run node bold; the root and run nodes
    // themselves.
    static bool BoldsParent(const QString& nodeKey);
    // The icon status of a ChangeRunIcon value: 0 models, 1 no models,
    // 2 running, -1 none.
    static int IconStatusOf(const QString& value);
    static QString IconOf(int status);
    // The sibling that takes the selection when the node at index closes.
    static int NeighbourOf(int index, int count);

    // Panel commands.
    static bool IsPanelCommand(long id);
    static bool IsModelPanelType(const QString& typeName);
    // After a panel command took the last model, a model panel gives way to
    // the Run panel.
    static bool LeavesModelPanel(bool hadModels, bool hasModels, bool modelPanelShown);
    // Clearing the history: whether the document shows the Run panel after,
    // and whether the active panel restores itself.
    static bool ClearHistoryShowsRun(const QString& feature);
    static bool ClearHistoryRestoresPanel(const QString& feature);

    // Run kinds.
    static RunKindStep RunKindFor(long id, const QString& valueType);
    static bool ChecksClasses(long commandId);
    static ConversionStart StartConversion(bool classesFit, bool changed);
    static QString SaveBeforeConversionKey(long commandId);
    static QString SaveBeforeConversionText(long commandId);
    static ConversionPlan PlanFor(long commandId, std::int32_t fitnessFunction);
    // The sampling a logistic-regression analysis uses instead of the run's
    // own: every sampling other than all (0) and the first records (1)
    // becomes the first records while the analysis runs.
    static std::optional<long> AnalysisSampling(long sampling);
    // The two values of the response of `data` (its last column), smaller
    // first; false unless it holds exactly two. The run's own data sets are
    // read in their block of values: a million records take a millisecond.
    static bool TwoClasses(const IDataSet& data, double& low, double& high);

    // Help, sessions and dropped files.
    static QString HelpQuery(const HelpFacts& facts);
    static QString SessionText(const QStringList& paths);
    static QStringList FilesToOpen(const QStringList& files, long limit);
    static std::vector<StateUpdate> StatesAfter(TreeChange change);

private:
    IRunTreeView& m_view;
    RunTreeTemplates m_templates;
    TreeRunCollection m_runs;
    bool m_locked = false;
    long m_lastSequence = 0;
};

} // namespace document
