#pragma once
#include "interfaces/IBaseDocument.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IDocumentPersist.h"
#include "interfaces/IEventSink.h"
#include "interfaces/IEventSuspend.h"
#include "interfaces/IStateProvider.h"
#include "interfaces/IPanelHost.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>

class IPanel;
class IRun;
class QDialog;
class QTimer;

namespace foundation {
class frmWait;
}

namespace document {

class DataTablesChange;

// The document control of one run window ("MRVN5Control.Base"): it owns the
// ten panels of the run, shows exactly one of them filling the control,
// switches views on the run tree pane's requests, routes workbench commands
// to the panel that carries them out and passes the panels' events on.
//
// Panels are created by class name ("MRVN5Control.ctlData", ...) when the
// library registers one; otherwise a placeholder keeps the panel's place.
// A panel is made when it is first asked for (shown, or given a command),
// not with the window. A run opens with the view the run tree asks for
// (its report), and the Run panel, the window's first view when none other
// is asked for, is made in later turns of the event loop: the widgets in
// one turn, the run given to them in the next, so that no turn holds the
// window long. Anything that asks for a panel not made yet (a command, a
// view, a script) has it made at once. A panel made late reads the run's
// state as it is then, and is locked when the window is; notifications
// meant for panels only reach the panels already made.
//
// On close the window is hidden at once and its panels are deleted one a
// turn (ReleaseInTurns), the document last; a panel with many widgets of
// its own first lets go of them a part a turn (IPanel::ReleasePart).
class Base final : public QWidget,
                   public IEventSink,
                   public IEventSuspend,
                   public IStateProvider,
                   public IDocumentPersist,
                   public IDisposable,
                   public IBaseDocument,
                   public IPanelHost {
    Q_OBJECT
    Q_PROPERTY(QObject* MDIParent READ MDIParent WRITE SetMDIParentObject)
    // What the run window sets while the shell is locked. It is only kept:
    // each panel decides through its own LockAll what it disables, so that
    // the Run panel's STOP stays usable during a run.
    Q_PROPERTY(bool Enabled READ EnabledFlag WRITE SetEnabledFlag)
public:
    // The fixed panel order used by every visit of all panels.
    enum PanelIndex {
        Report = 0,
        Data,
        Settings,
        Functions,
        RunPanel,
        History,
        Results,
        Predictions,
        Code,
        Scoring,
        PanelCount
    };
    static constexpr int HiddenLeft = -100000;

    explicit Base(QWidget* parent = nullptr);
    ~Base() override;

    Q_INVOKABLE void Init();
    bool EnabledFlag() const { return m_enabledFlag; }
    void SetEnabledFlag(bool value) { m_enabledFlag = value; }
    QObject* MDIParent() const { return m_mdiParent; }
    void SetMDIParentObject(QObject* parent) { SetMDIParent(parent); }
    Q_INVOKABLE void SetMDIParent(QObject* parent);
    Q_INVOKABLE QObject* GetActivePanel() const;
    // Shows the window's first view, the Run panel, when no view was shown
    // since Init; the opener calls it once it asked for the view it wants.
    Q_INVOKABLE void ShowFirstView();
    // Gives the keyboard focus to the view shown: the control of the panel
    // that last had it, else the panel's first control that takes Tab.
    Q_INVOKABLE void FocusView();
    Q_INVOKABLE QObject* GetRunPanel() { return PanelWidget(RunPanel); }
    Q_INVOKABLE QObject* GetHistoryPanel() { return PanelWidget(History); }
    Q_INVOKABLE QObject* GetDataPanel() { return PanelWidget(Data); }
    Q_INVOKABLE QObject* GetSettingsPanel() { return PanelWidget(Settings); }
    Q_INVOKABLE QObject* GetCodePanel() { return PanelWidget(Code); }
    Q_INVOKABLE void ForceInitialiseResult();
    Q_INVOKABLE void GotoRunPanel();
    Q_INVOKABLE void ClearHistory(bool gotoRunPanel);
    Q_INVOKABLE void RecalculateConfusionMatrixCost();
    // Asks for record IDs and deletes those records (DeleteRecordIds).
    Q_INVOKABLE void DeleteRecords();
    // Deletes the records and re-normalises in one transaction under the wait
    // form, then reloads every panel; the answer is datalib's result code.
    Q_INVOKABLE long DeleteRecordIds(const QList<long>& recordIds);
    // Sends -1006 and locks every panel but the report (and the reverse).
    void LockAll();
    void UnlockAll();

    // The panel at a fixed position, as a widget and as a panel; it is made
    // now when it was not made yet.
    QWidget* PanelWidget(int index);
    IPanel* Panel(int index);
    // Whether the panel at a fixed position was made.
    bool PanelMade(int index) const { return m_panels[static_cast<size_t>(index)] != nullptr; }
    // Whether the panels made after the window opened are all there.
    Q_INVOKABLE bool IsComplete() const;
    // Hides the document and deletes its panels one a turn of the event
    // loop, then itself: for the run window that closes. The document has
    // been disposed of (its run let go) before.
    Q_INVOKABLE void ReleaseInTurns();
    std::shared_ptr<IRun> Run() const { return m_run; }
    QString LastStatus(const QString& featureName) const;
    bool IsBusy() const { return m_busy; }
    // The view switch: true when the view is showing, false when refused.
    bool ChangeView(const QString& viewName);
    // Switches to the visible panel again so that it shows the run's state.
    void RefreshActiveView();

    // Data preparation: the operations that change the run's data sets, as
    // the run tree pane calls them by name.
    Q_INVOKABLE void ShowDataSetPartition();
    Q_INVOKABLE void ShowCategoryMapping();
    Q_INVOKABLE void ShowMissingMapping();
    Q_INVOKABLE void ShowClassMerging();
    Q_INVOKABLE void ShowNormalization();
    Q_INVOKABLE void ChangeDataSet();
    Q_INVOKABLE void DeleteValidationSet();
    // Tells the run and every panel that the data sets changed.
    Q_INVOKABLE void NotifyDataSetsChanged();
    // How the document shows its data-preparation dialogs (modally); tests
    // answer them in place.
    static std::function<void(QDialog&)>& ShowDialog();

    // IBaseDocument
    void SendEventToAllPanels(IEventArgs& args) override;
    Q_INVOKABLE void ShowHistoryPanel() override;
    Q_INVOKABLE void DeploySelectedModelToExcel() override;
    Q_INVOKABLE void DeploySelectedEnsembleToExcel() override;
    // IEventSink
    void SetHub(IHub* hub) override;
    void Handle(QObject* sender, IEventArgs& args) override;
    QString key() const override { return m_key; }
    void SetKey(const QString& value) override { m_key = value; }
    // IEventSuspend
    bool SuspendEvents() const override { return m_busy; }
    void SetSuspendEvents(bool value) override { m_busy = value; }
    // IStateProvider
    QStringList GetStatus() override;
    // IDocumentPersist
    bool Load(const QString& path) override;
    bool Save(const QVariant& path) override;
    bool Changed() const override;
    QString Path() const override;
    // IDisposable
    void Dispose(bool isDisposing) override;
    // IPanelHost
    void PanelEvent(QObject* panel, int eventNumber, QVariantList& arguments) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The focus follows a view shown while it was in this window.
    void FollowWithFocus();
    QWidget* CreatePanel(int index);
    // One step of the window's completion after Init: a turn each.
    void CompleteStep();
    // One step of ReleaseInTurns: a panel deleted, or the document.
    void ReleaseStep();
    // The panel when it was made, else null: for notifications, which a
    // panel made later does not need (it reads the run's state then).
    QWidget* Made(int index) const { return m_panels[static_cast<size_t>(index)]; }
    IPanel* MadePanel(int index) const;
    bool NeedsRunAtOnce(int index) const;
    void HidePanel(QWidget* panel);
    void ShowPanel(QWidget* panel);
    void HideAllBut(QWidget* keep);
    bool IsVisiblePanel(const QWidget* panel) const;
    QWidget* VisiblePanel() const;
    void FitVisiblePanel();
    long WindowHandle() const;
    void ReceiveRun(IEventArgs& args);
    void ConstructPanel(int index);
    void SendHubEvent(long id, const QString& name, const QString& valueType = QString(),
                      const QVariant& value = QVariant(), const QVariant& refValue = QVariant());
    void ChangeRunIcon(const QString& iconKey);
    void ModelChanged();
    void UpdateClipboardStates(int index);
    void OnTimeSeriesSettingsChanged(QVariantList& arguments);
    void OnRunEnded();
    int IndexOf(QObject* panel) const;
    // Data preparation helpers.
    QWidget* DialogOwner() const;
    long Normalize(long type, double newMin, double newMax);
    // Normalize behind a wait form already shown (its Cancel stops the
    // work); the data sets are read again after a success. A Cancel that
    // comes once the work is committed only hides the form: the
    // normalisation stands.
    long NormalizeBehind(foundation::frmWait* wait, long type, double newMin, double newMax);
    long Renormalize();
    // The statistics of the run's data sets that lack them, worked out off
    // the window's thread behind the wait form already shown, or behind a
    // form of their own when there is none; false when its Cancel stopped
    // them (the data sets keep what they had).
    bool ComputeDataStatistics(foundation::frmWait* wait = nullptr);
    // Computes the statistics and stores them with the run; after a Cancel
    // the stored ones, which no longer describe the data, are dropped. False
    // after a Cancel.
    bool SaveDataStatistics();
    // Computes the statistics (unless `compute` is false: the user stopped
    // them already in this command) and tells the panels of the new data.
    void RefreshDataStatistics(bool compute = true);
    // dataTablesOnly began before the mapping's edit: it ends before the
    // save that marks the models' figures.
    void AfterMappingChanged(DataTablesChange& dataTablesOnly);
    // The data of the data set (StaleStats: 1, 2 or both) changed under the
    // run's models: their stored figures are marked stale, and a visible
    // History panel shows so at once.
    void ModelFiguresOutdated(int dataSet);

    std::array<QWidget*, PanelCount> m_panels{};
    // A panel's widgets made ahead, not yet given the run nor counted as
    // made: PanelWidget finishes it.
    std::array<QWidget*, PanelCount> m_staged{};
    // Builds the panels the window makes after it opened, one step a turn.
    QTimer* m_completion;
    // Deletes the panels of a closed window, one a turn.
    QTimer* m_release = nullptr;
    // The panel ReleaseInTurns deleted last, until it is gone.
    QPointer<QWidget> m_releasing;
    // No view was shown since Init: the Run panel is the one to show.
    bool m_firstViewPending = false;
    std::shared_ptr<IRun> m_run;
    QPointer<QObject> m_mdiParent;
    std::map<QString, QString> m_lastStatuses;
    bool m_busy = false;
    // A resize came while busy: the visible panel is fitted again shortly.
    bool m_fitPending = false;
    static constexpr int kFitRetryMs = 50;
    bool m_enabledFlag = true;
    // LockAll calls not yet matched by UnlockAll.
    int m_lockDepth = 0;
    QString m_key;
    long m_lastSequence = 0;
    QTimer* m_delayChangeView;
    // Keeps the run window's title, the run's name, marked "[*]" and the
    // window's modified state in line with the run's unsaved changes: shown
    // when the run says they changed, never polled.
    QPointer<QObject> m_followed;
    QMetaObject::Connection m_followConnection;
    void FollowRun();
    void ShowChangeMark();
};

} // namespace document
