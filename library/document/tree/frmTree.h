#pragma once
#include "interfaces/StatusTexts.h"
#include <functional>
#include "interfaces/IConfiguration.h"
#include "interfaces/IConfigurationConsumer.h"
#include "interfaces/IDocumentPersist.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IMRUConsumer.h"
#include "interfaces/IResourceConsumer.h"
#include "interfaces/IStateConsumer.h"
#include "library/document/tree/RunTreePresenter.h"

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class IEventArgs;
class IMRUList;
class IPanel;
class IRun;
class IRunTreeStore;
class QDialog;
class QTreeWidget;
class QTreeWidgetItem;

namespace document {

// The run tree pane: lists the open runs with their panel nodes and owns
// them. It opens run files into runs with their own run windows, closes and
// saves them, and turns tree clicks and workbench commands into hub events
// for the shell and for each run's document control. The library holds one.
class frmTree final : public QWidget,
                      public IEventSink,
                      public IMRUConsumer,
                      public IConfigurationConsumer,
                      public IResourceConsumer,
                      public IStateConsumer,
                      public IDocumentPersist,
                      private IRunTreeView {
    Q_OBJECT
    Q_PROPERTY(bool Redraw READ Redraw WRITE SetRedraw)
    Q_PROPERTY(long hWnd READ hWnd)
public:
    // The status text when the tree is clicked while a run evolves.
    static constexpr const char* kRunEvolvingText = statustext::kRunEvolving;

    explicit frmTree(QWidget* parent = nullptr);
    ~frmTree() override;

    // The library's one pane (set by FormLoader); nullptr before it loads.
    static frmTree* Pane();
    static void SetPane(frmTree* pane);
    // The report items of the configuration ("RunMain"); empty until the
    // pane received the configuration.
    static std::optional<std::vector<ConfigNode>> RunPageItems();
    static IMRUList* MruList();

    long hWnd() const;
    bool Redraw() const { return m_redraw; }
    void SetRedraw(bool value);
    QObject* MDIParent() const { return m_mdiParent; }
    void SetMDIParent(QObject* parent) { m_mdiParent = parent; }
    QTreeWidget* Tree() const { return m_tree; }
    IRunTreeStore* OpenRuns() const { return m_store.get(); }
    TreeRunCollection& TreeRuns() { return m_presenter.Runs(); }
    bool IsLocked() const { return m_presenter.IsLocked(); }

    void Init(const QString& xmlText, const QString& xmlPath);
    QString Add(const QString& name, const QString& hashCode, long problemCategory);
    QTreeWidgetItem* AddActiveRunToTree(const std::shared_ptr<IRun>& run, long hwnd);
    void SetRunIcon(int status, const QString& runKey);
    void Remove(const QString& key);
    void RemoveRun(const QString& hashCode);
    // The handle of the new run window, or 0 when no run was opened.
    long LoadRun(const QString& path, const QString& caption);
    void OnFileOpen(IEventArgs& args);
    // Dropped file names: each ".gep" one is offered to the shell to open.
    void DropFiles(const QStringList& files);

    std::shared_ptr<IRun> GetActiveRun() const;
    QObject* GetActiveBase() const;
    IPanel* GetActivePanel() const;
    QObject* GetBaseOfRun(const std::shared_ptr<IRun>& run) const;
    IPanel* GetBasePanel(const std::shared_ptr<IRun>& run, const char* accessor) const;

    void tvTree_NodeClick(QTreeWidgetItem* node);
    void SetBoldNode(QTreeWidgetItem* node);
    void ShowRunPanelNode(QTreeWidgetItem* node);
    void SelectRunPanelNode();
    void RefreshView();
    void SelectRunOfWindow(long runNumber);
    void ClearHistory(const std::shared_ptr<IRun>& run);
    void ProcessHistoryCommand(long id);
    void SendPanelEvent(long id);
    void SendEventToAllPanels(IEventArgs& args);
    bool IsAnyRunBusy() const;
    static bool IsModelPanel(IPanel* panel);
    bool ProcessRunKindCommand(long id, IEventArgs& args);
    // The problem-category commands of the active run.
    bool ConfirmProblemCategoryChange(long commandId);
    void ConvertToLogisticRegression(long commandId, IEventArgs& args);
    void ConvertToClassification(long commandId, IEventArgs& args);
    void ChangeClassRepresentation();
    void ShowLogisticRegressionAnalysis(long commandId);
    // Asks which class stands for the positive class; true with `invert`
    // set when the user chose to invert it. Tests answer in place.
    static std::function<bool(IRun&, QWidget*, bool&)>& AskClassRepresentation();
    bool ChangeRunView(IEventArgs& args);
    // The help address for the active run and panel (App.Help + query).
    QString HelpLink() const;
    // The help context of the active run and panel ("location=Data&...").
    QString HelpContext() const;
    void ShowHelp();
    void SaveSession();

    void CloseRun(IEventArgs& args, const std::shared_ptr<IRun>& run, bool fromCloseAll);
    void CloseRunWithoutQuestion(IEventArgs& args, const std::shared_ptr<IRun>& run, bool saveFirst);
    // Saves and settles the flags; false when the save failed.
    bool SaveRun(const std::shared_ptr<IRun>& run);
    void SaveActiveRun();
    void SaveActiveRunAs(IEventArgs& args);
    // Saves the run to its own file (WriteRun) or to target, which it then
    // takes as its file. False when the save failed (the user was told) or
    // was stopped from its wait form; the file is then as it was, and the
    // run keeps its file and its changes.
    bool WriteRun(const std::shared_ptr<IRun>& run);
    bool WriteRunTo(const std::shared_ptr<IRun>& run, const QString& target);
    void EditRunIdentification();
    // Lets the user edit the active run's current model in a seed editor on
    // a throw-away copy of the run, and takes the edited model back on OK.
    // The save and the copy before the editor shows, and the save after its
    // OK, run off the window's thread behind a wait form whose Stop leaves
    // the run and its file as they were (after OK the editor shows again as
    // the user left it).
    void ChangeSeed();
    // Adds a neutral gene to every model of the active run, saved off the
    // window's thread behind a wait form whose Stop leaves the models, the
    // run and its file as they were; at the gene limit the user is told and
    // nothing changes.
    void AddNeutralGene();
    void AfterCategoryChange(const std::shared_ptr<IRun>& run, long category, long commandId, IEventArgs& args);
    // Shows a seed editor modally; tests put a driver of the dialog here.
    static std::function<void(QDialog&)>& ShowSeedEditor();

    // IEventSink
    void SetHub(IHub* hub) override;
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    // IMRUConsumer
    void Init(IMRUList* list) override;
    void Update() override {}
    // IConfigurationConsumer
    void Init(IConfiguration* configuration) override;
    // IResourceConsumer
    void SetResources(IResources* resources) override;
    // IStateConsumer
    void Init(IStateManager* stateManager) override;
    void StateChanged(long, long, long) override {}
    // IDocumentPersist
    bool Load(const QString& path) override;
    bool Save(const QVariant& path) override;
    bool Changed() const override;
    QString Path() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IRunTreeView
    void ShowTreeEnabled(bool enabled) override;
    void ShowRedraw(bool redraw) override;
    void SelectNode(const QString& key, bool bold) override;

    QTreeWidgetItem* AddNode(const TreeNodeSpec& spec);
    void SetImage(QTreeWidgetItem* node, const QString& imageKey);
    void ShowBold(QTreeWidgetItem* bold);
    QTreeWidgetItem* SelectedNode() const;
    QTreeWidgetItem* PanelNode(QTreeWidgetItem* runNode, int position) const;
    std::shared_ptr<IRun> RunOfSelectedNode() const;
    std::shared_ptr<IRun> StoreItem(const QVariant& hashCode) const;
    void SendEvent(const std::shared_ptr<IEventArgs>& args);
    QString ResourceText(const QString& key, const QString& fallback) const;
    long OpenInWindow(std::shared_ptr<IRun> run, const QString& path);
    void ShowOpenedRun(const std::shared_ptr<IRun>& run, const QString& handle);
    void DisposeRun(const std::shared_ptr<IRun>& run);
    void DeleteWorkingCopy(const QString& hashCode, const QString& workingPath);
    long AskToSaveOnClose(IRun& run, bool fromCloseAll);
    QString NeighbourKey(long runNumber) const;
    void ShowNeighbour(const QString& key);
    bool FinishClose(IEventArgs& args, const std::shared_ptr<IRun>& run, bool saveFirst);
    void Dispatch(TreeRoute route, QObject* sender, IEventArgs& args, const std::shared_ptr<IRun>& activeRun);
    void AnswerQuery(TreeRoute route, IEventArgs& args);
    static void Answer(IEventArgs& args, const QString& type, const QVariant& value);
    void SaveCommand(IEventArgs& args, const std::shared_ptr<IRun>& activeRun);
    void CloseAll(IEventArgs& args);
    void ChangeRunIcon(IEventArgs& args);
    QObject* AskingDocument(QObject* sender, const std::shared_ptr<IRun>& activeRun) const;
    void ApplyStates(TreeChange change, IRun* run);
    void DispatchDefault(IEventArgs& args, const std::shared_ptr<IRun>& activeRun);
    void ShowHome();
    void ShowRunNode(const std::shared_ptr<IRun>& run, QTreeWidgetItem* node);
    // False when the run's document could not show the view.
    bool SendRunView(const std::shared_ptr<IRun>& run, const QString& view);
    // The edited model of the seed editor's copy takes the place of the
    // run's current model; false when the wait form's Stop ended its save
    // (the run is then as it was).
    bool AdoptEditedModel(const std::shared_ptr<IRun>& run, IRun& copy);

    QTreeWidget* m_tree;
    RunTreePresenter m_presenter{*this};
    bool m_redraw = true;
    bool m_loading = false;
    std::shared_ptr<IRunTreeStore> m_store;
    QPointer<QObject> m_mdiParent;
    QString m_key;
    // The working copies this pane made when it opened each run: the only
    // files a close may delete.
    std::map<QString, QString> m_workingCopies;
    // The nodes' icons by image key, made once: the style makes each anew.
    std::map<QString, QIcon> m_icons;
};

} // namespace document
