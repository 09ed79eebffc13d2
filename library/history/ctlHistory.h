#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"
#include "library/history/HistoryPresenter.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace foundation {
class frmWait;
} // namespace foundation

namespace history {

// The History panel of a run window: the run's models as a sortable list
// with their fitness and working statistic, the best and average values,
// the test and refresh buttons and the list's commands. The driver is
// HistoryPresenter; this widget shows what it holds.
class ctlHistory final : public QWidget,
                         public IPanel,
                         public IConstructor,
                         public IClipboard,
                         public IPrintable,
                         public IContextHelp,
                         public IDisposable,
                         public IHistoryView {
    Q_OBJECT
    Q_PROPERTY(bool IsInitialized READ IsInitialized)
    Q_PROPERTY(long WorkingStatistic READ WorkingStatistic WRITE SetWorkingStatistic)
    Q_PROPERTY(QObject* MDIParent READ MDIParent WRITE SetMDIParent)
public:
    explicit ctlHistory(QWidget* parent = nullptr);
    ~ctlHistory() override;

    HistoryPresenter& Presenter() { return *m_presenter; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* Button(int action) const { return m_buttons[static_cast<std::size_t>(action)]; }
    QLabel* SummaryLabel(const QString& name) const;
    QMenu* HistoryMenu() const { return m_menu; }
    QMenu* SummaryMenu() const { return m_summaryMenu; }

    bool IsInitialized() const { return m_presenter->IsInitialized(); }
    long WorkingStatistic() const { return m_presenter->WorkingStatistic(); }
    void SetWorkingStatistic(long code) { m_presenter->SetWorkingStatistic(code); }
    QObject* MDIParent() const { return m_mdiParent; }
    void SetMDIParent(QObject* parent) { m_mdiParent = parent; }

    // How the panel runs its modal dialogs and asks for a run file; tests
    // put their own in place.
    std::function<void(QDialog&)> RunDialog;
    std::function<QString()> AskImportFile;

    // IPanel
    bool ModelRequired() const override { return true; }
    QString FeatureName() const override { return QStringLiteral("History"); }
    bool SuspendEvents() const override { return m_presenter->SuspendEvents(); }
    void SetSuspendEvents(bool value) override { m_presenter->SetSuspendEvents(value); }
    void Clear() override;
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IClipboard
    void Cut() override {}
    void Copy() override;
    void Paste() override {}
    bool Supports(long operation) override;
    QString GetCaption(long operation) override;
    // IPrintable
    bool CanPrint() const override { return false; }
    QString PrintCaption() const override { return QStringLiteral("&Print"); }
    void PrintContents(QPrinter*) override {}
    // IContextHelp
    QString Context() const override { return m_presenter->Context(); }
    // IDisposable
    void Dispose(bool isDisposing) override;

    // IHistoryView
    void Raise(int event, QVariantList& arguments) override;
    void BeginWait(const QString& title, long long maximum, const QString& counterText) override;
    void BeginSaveWait() override;
    void UpdateSaveWait(double share) override;
    void SetWaitTitle(const QString& title) override;
    void UpdateWait(long long count) override;
    void UpdateWait(long long value, const QString& label) override;
    bool WaitStopRequested() override;
    void EndWait() override;
    void Warn(const QString& message) override;
    void ReportError(const QString& source, const QString& message) override;
    void SetBusy(bool busy) override;
    void Refreshed() override;
    void SetClipboardText(const QString& text) override;
    void ProcessEvents() override;
    // Off the window's thread behind the wait form (over this panel).
    bool RunBehindWait(const QString& title,
                       const std::function<void(const work::ContinueCallback& goOn)>& work) override;
    std::function<void(const QString&)> WarnHook;
    // The wait form of a running pass (null otherwise).
    foundation::frmWait* WaitForm() const { return m_wait; }

    // Members the host calls by name.
    Q_INVOKABLE void newRun() { m_presenter->NewRun(); }
    Q_INVOKABLE void Refresh() { m_presenter->FillModelList(); }
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}

    // The commands of the panel's menus.
    void SetFavoriteStatistic();
    void ImportModels();
    void AddSimpleModels();
    void CopySelected();
    void DeleteSelected();
    void KeepSelected();
    std::vector<long> HighlightedRows() const;
    void OpenListMenu(const QPoint& globalPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    // The first four columns as wide as their header and contents; the
    // fitness and statistic columns share the rest, each at least as wide as
    // the widest figure it shows (the list scrolls across rather than cut
    // a figure).
    void FitColumns();
    void ShowDialog(QDialog& dialog);
    QLabel* AddValueLabel(const QString& name);

    std::unique_ptr<HistoryPresenter> m_presenter;
    QTreeWidget* m_list = nullptr;
    // Pixels of the widest text of each column of the list.
    std::array<int, kColumnCount> m_widest{};
    std::array<QPushButton*, testaction::kButtonCount> m_buttons{};
    std::array<QLabel*, 2> m_fitness{}, m_workStat{}, m_avgFitness{}, m_avgWorkStat{};
    QLabel* m_capWorkStat = nullptr;
    QLabel* m_capAvgWorkStat = nullptr;
    QLabel* m_testingTitle = nullptr;
    QWidget* m_top = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_summaryMenu = nullptr;
    foundation::frmWait* m_wait = nullptr;
    bool m_saveWait = false; // the wait form shows the save before a pass
    QObject* m_mdiParent = nullptr;
    bool m_filling = false;
};

} // namespace history
