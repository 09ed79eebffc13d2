#pragma once
#include "interfaces/IBaseSetter.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IHookSink.h"
#include "interfaces/IStateConsumer.h"
#include "shell/ActionProcessor.h"
#include "shell/BaseChildCollection.h"
#include "shell/BasePaneCollection.h"
#include "shell/DocumentCollection.h"
#include "shell/DocumentTypeCollection.h"
#include "shell/IActionTarget.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class IEventArgs;
class IMRUList;
class QMdiArea;
class QMdiSubWindow;

namespace controls {
class CommandBar;
class CommandBarControl;
class CommandBars;
class DockingPaneManager;
class TabWorkspace;
} // namespace controls

namespace shell {

class BaseChild;
class DocumentType;
class MenuGroup;
struct ShellContext;

// The shell's MDI main window: command bars, docking panes, status bar and
// tabbed workspace built from the configuration; command dispatch; the
// shell's side of the hub protocol; opening, creating, saving and closing run
// windows; the last session.
//
// Single UI thread. The busy counter and the lock count guard against
// re-entry from message loops run inside long work, not against threads.
class MainForm final : public QMainWindow,
                       public IEventSink,
                       public IStateConsumer,
                       public IBaseSetter,
                       public IHookSink,
                       public IActionTarget {
    Q_OBJECT
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int WindowState READ WindowState WRITE SetWindowState)
    Q_PROPERTY(bool AutoHandleWM_MDIACTIVATE MEMBER AutoHandleWM_MDIACTIVATE)
    Q_PROPERTY(QVariantList ChildForms READ ChildFormsVariant)
    Q_PROPERTY(QObject* ActiveForm READ ActiveFormObject)

public:
    static constexpr long kFilePopupBarId = 16777216;
    static constexpr long kMruFirstId = -9000;
    // View > Status Bar.
    static constexpr long kStatusBarCommand = 59393;
    // The state a document reports while its run evolves: the commands it
    // switches on stay within reach while the shell is locked (Stop).
    static constexpr const char* kRunningState = "Running";
    // path, with ".extension" added unless it already ends so (any case).
    static QString WithExtension(const QString& path, const QString& extension);

    explicit MainForm(ShellContext& context, QWidget* parent = nullptr);
    ~MainForm() override;

    // The window's load: command bars, menus, status bar, panes, placement,
    // document types, "OnApplicationLoad" actions, MDI client hook. An error
    // stops the remaining steps and is logged.
    void Load();

    bool AutoHandleWM_MDIACTIVATE = false;

    // Busy counter and lock.
    void SetBusy(bool raise) override;
    bool IsBusy() const { return m_busyCounter > 0; }
    // The lock is a switch, not a count: True twice and False once unlocks.
    void SetLocked(bool locked);
    bool IsLocked() const { return m_locked; }
    void ApplyStates();

    // The window's caption (the configured one, with what the home page
    // appends); the title shows it after the active run's name and its
    // unsaved-changes mark: "Run[*] — caption".
    void SetCaption(const QString& caption);
    QString CaptionText() const { return m_caption; }

    // Command bars and menus.
    void LoadCommandBars();
    void LoadCheckedMenus();
    void LoadMenuGroups();
    bool HandleMenuCheck(IEventArgs& args, long value);
    void EnableCommands(long state);
    bool CommandsLocked() const { return m_commandLock; }
    const std::vector<long>& CheckedMenus() const { return m_checkedMenus; }
    const std::vector<std::unique_ptr<MenuGroup>>& MenuGroups() const { return m_menuGroups; }

    // Status bar, panes, workspace.
    void LoadStatusBar();
    void ResetStatusPanes();
    void SetStatusText(IEventArgs& args);
    void LoadDockingPanes();
    void LoadWorkspace();
    void FindMDIClient();
    void SetClientRedraw(bool on);
    void LoadDocumentTypes();

    // Commands.
    void Execute(controls::CommandBarControl* control);
    void InitCommandsPopup(controls::CommandBar* popup);
    void Workspace_NewItem(QMdiSubWindow* item);
    // A tab the lock disabled: the status bar says why it stays behind.
    void Workspace_DisabledTabClicked(QMdiSubWindow* item);
    bool BeforeConversion(long id);
    void PrintActiveChild();
    void ShowLogisticRegressionHelp();
    void FillRecentFiles(controls::CommandBar* popup);
    void UpdatePrintCommand();
    void UpdateCopyCommand();
    void UpdateMenuGroupChecks(controls::CommandBar* popup);

    // Opening, creating and saving.
    bool CanOpenMoreRuns();
    void ShowOpenDialog();
    bool OpenMruItem(long id, controls::CommandBarControl* control);
    void OpenCommandLineFile(const QString& path);
    void OpenDocument(const QString& path, std::shared_ptr<DocumentType> type);
    QString SaveDocumentAs(bool skipOpenTest);
    void CreateDocumentWindow(QObject* sender, IEventArgs& args);
    void ActivateChild(QObject* sender, IEventArgs& args);
    BaseChild* CreateChild(std::shared_ptr<DocumentType> type);
    bool NewDocumentSaveAs(QString& path, const QString& proposedName);

    // Closing and sessions.
    bool CloseChild(const QString& handle, bool childIsCalling, int closeReason);
    bool CloseAllChildren();
    bool SomethingIsBusy();
    long CountDocuments() const;
    void SaveAllChildren();
    bool HasLastSession() const;
    void RestoreLastSession();
    // The Exit command: closes the main window without the modal-window test.
    void RequestExit();
    bool ExitRequested() const { return m_exitRequested; }

    // Owned collections and parts.
    controls::CommandBars* MainBar() const { return m_mainBar; }
    controls::DockingPaneManager* DockingPaneManager() const { return m_paneManager; }
    controls::TabWorkspace* Workspace() const { return m_workspace; }
    QMdiArea* MdiArea() const { return m_mdiArea; }
    BasePaneCollection& Panes() { return m_panes; }
    DocumentTypeCollection& Types() { return m_types; }
    BaseChildCollection& MDIChildren() { return m_children; }
    DocumentCollection& Documents() { return m_documents; }
    // Every loaded form of the shell, in load order (this window first).
    QList<QWidget*> ChildForms() const;
    QVariantList ChildFormsVariant() const;
    BaseChild* ActiveChild() const;
    QObject* ActiveFormObject() const;
    BaseChild* PendingChild() const;
    long hwndClient() const { return m_hwndClient; }

    // IEventSink
    void SetHub(IHub* hub) override { m_hub = hub; }
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    // IStateConsumer
    void Init(IStateManager*) override {}
    void StateChanged(long itemId, long previousState, long newState) override;
    // IBaseSetter
    void SetValue(const QString& name, const QVariant& value, long callType,
                  const QVariant& args = QVariant()) override;
    QVariant GetValue(const QString& name, long callType, const QVariant& args = QVariant()) override;
    bool Exists(const QString& name, long callType) override;
    // IHookSink
    long WindowProc(long hWnd, long message, long wParam, long lParam) override;
    // IActionTarget
    controls::CommandBars* ActionBars() override { return m_mainBar; }

    int Top() const { return y(); }
    void SetTop(int top) { move(x(), top); }
    int Left() const { return x(); }
    void SetLeft(int left) { move(left, y()); }
    int Width() const { return width(); }
    void SetWidth(int w) { resize(w, height()); }
    int Height() const { return height(); }
    void SetHeight(int h) { resize(width(), h); }
    int WindowState() const;
    void SetWindowState(int state);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool QueryUnload();
    void Unload();
    void ApplyLock(bool locked);
    // For a shipped sample whose user's copy holds saved changes, asks which
    // to open: that copy or a fresh one (or nothing).
    enum class SampleChoice {
        Users,
        Fresh,
        Cancel
    };
    SampleChoice AskWhichSampleCopy(const QString& sample);
    // Follows the active run window's name and unsaved mark in the title.
    void ShowTitle();
    void FollowTitleOf(BaseChild* child);
    // The save dialog's answer with the document's extension added when it
    // was left out; empty when the completed name exists and the user does
    // not want it replaced.
    QString CompleteSaveName(const QString& answer, const QString& extension);
    void ResyncCommandStates();
    // Notes whether each command is enabled when a lock begins (once per lock).
    void RememberCommandsBeforeLock();
    // What a user may do while the program is locked (an evolution or long
    // work runs), in one place: nothing, but while the active run evolves
    // the commands its running state switches on (Stop) and the menus that
    // lead to them. Every road to a command asks it: the menus and the
    // toolbars as they are shown, the keys, the command handler, the state
    // changes and the requests that come through the hub.
    bool LockAllows(long id) const;
    // The ids the lock leaves on while the active run evolves (with the
    // popups on the way to them); empty when it does not evolve.
    std::vector<long> RunningReach() const;
    // Shows the lock on every control of every bar, popups included: what it
    // does not allow is off, the way to Stop on. Nothing while unlocked.
    void ImposeCommandLock();
    // While the states are applied in turn: each command's last word, set
    // once they all are (see ApplyStates).
    std::optional<std::map<long, long>> m_pendingStates;
    // While locked, the run windows' tabs offer no close button; unlocked,
    // each gets back what its document type says.
    void ShowTabsClosable();
    // Every control of every bar, popups included.
    void ForEachCommand(const std::function<void(controls::CommandBarControl*)>& visit) const;
    void AddForm(QWidget* form);
    void ShowChild(BaseChild* child);
    void SendEvent(IEventArgs& args);
    std::shared_ptr<IEventArgs> CreateArgs(long id, const QString& name, const QString& valueType = QString(),
                                           const QVariant& value = QVariant());
    QString Setting(const QString& key) const;
    long SettingLong(const QString& key) const;
    QString ResourceText(const QString& key) const;
    std::shared_ptr<DocumentType> TypeOfPath(const QString& path) const;
    void ShowBusyMessage();
    // Disposes the window, unsubscribes its control, drops its record and,
    // unless the window closes itself, unloads it.
    void ReleaseDocumentWindow(const QString& handle, BaseChild* window, bool unload);

    ShellContext& m_context;
    IHub* m_hub = nullptr;
    QString m_key;
    controls::CommandBars* m_mainBar;
    controls::DockingPaneManager* m_paneManager;
    controls::TabWorkspace* m_workspace = nullptr;
    QMdiArea* m_mdiArea;
    QTimer m_tmrRedraw;
    long m_hwndClient = 0;
    std::unique_ptr<IMRUList> m_mruList;
    std::unique_ptr<ActionProcessor> m_actions;
    QPrinter m_printer;

    BasePaneCollection m_panes;
    DocumentTypeCollection m_types;
    BaseChildCollection m_children;
    DocumentCollection m_documents;
    std::vector<long> m_checkedMenus;
    std::vector<std::unique_ptr<MenuGroup>> m_menuGroups;
    std::vector<QPointer<QWidget>> m_forms;
    QPointer<BaseChild> m_pendingChild;

    int m_busyCounter = 0;
    bool m_locked = false;
    // The commands are locked (hub -1006 in force): see LockAllows.
    bool m_commandLock = false;
    QString m_caption;
    QHash<const controls::CommandBarControl*, bool> m_enabledBeforeLock;
    long m_lastSequence = 0;
    bool m_exitRequested = false;
    bool m_queryUnloadInProgress = false;
    bool m_unloadInProgress = false;
    bool m_unloaded = false;
};

} // namespace shell
