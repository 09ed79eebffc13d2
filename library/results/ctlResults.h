#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "interfaces/IPrintable.h"
#include "library/results/ResultsPresenter.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace chartsui {
class ModelSelector;
}
namespace controls {
class MRVNFlexGrid;
}
namespace foundation {
class frmWait;
}

namespace results {

// The Results panel of a run window: the current model against its targets
// on the training or the validation set, as a table with statistics, the
// confusion matrix of the two-class categories and the statistics panel.
// The driver is ResultsPresenter; this widget shows what it holds and hands
// it the user's clicks.
class ctlResults final : public QWidget,
                         public IPanel,
                         public IConstructor,
                         public IClipboard,
                         public IPrintable,
                         public IContextHelp,
                         public IDisposable,
                         public IResultsView {
    Q_OBJECT
    Q_PROPERTY(bool Initialized READ Initialized WRITE SetInitialized)
public:
    explicit ctlResults(QWidget* parent = nullptr);
    ~ctlResults() override;

    ResultsPresenter& Presenter() { return *m_presenter; }
    // The control of a name ("cmdSave", "lblStats(1)", "dgData", ...).
    QWidget* Control(const QString& name) const;
    controls::MRVNFlexGrid* Grid() const { return m_grid; }
    // The area the results charts are drawn in.
    QWidget* ChartArea() const { return m_chartArea; }
    // The menu the grid's right-click opens (rebuilt at every opening).
    QMenu* GridMenu() const { return m_gridMenu; }
    QMenu* StatsMenu() const { return m_statsMenu; }
    // Where "Save..." writes; the default asks with the Save As dialog.
    std::function<QString()> AskSavePath;

    bool Initialized() const { return m_presenter->Initialized(); }
    void SetInitialized(bool value) { m_presenter->SetInitialized(value); }

    // IPanel
    bool IsActive() const override { return m_active; }
    void SetIsActive(bool value) override { m_active = value; }
    bool ModelRequired() const override { return true; }
    QString Status() const override { return QString::fromLatin1(resultsview::kLastStatus); }
    QString FeatureName() const override { return QStringLiteral("Results"); }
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
    bool CanPrint() const override;
    QString PrintCaption() const override { return QStringLiteral("&Print"); }
    void PrintContents(QPrinter* printer) override;
    // IContextHelp
    QString Context() const override { return m_presenter->Context(); }
    // IDisposable
    void Dispose(bool isDisposing) override;

    // IResultsView
    void BeginWait(long maximum, const QString& caption, const QString& counterText) override;
    void UpdateWait(long count) override;
    bool WaitContinue() override;
    void EndWait() override;
    void PromptInfo(const QString& message) override;
    void Raise(int event, QVariantList& arguments) override;
    void ShowTable(const std::shared_ptr<const ResultsGridSource>& source, const QStringList& headers) override;
    void StateChanged() override;
    void SetClipboardText(const QString& text) override;
    void ProcessEvents() override;

    // Members the host calls by name.
    Q_INVOKABLE void newRun() { m_presenter->NewRun(); }
    Q_INVOKABLE void ReloadModelIndexes();
    Q_INVOKABLE void NumberOfSamplesChanged(const QVariant& dataSet, const QVariant& count);
    Q_INVOKABLE void ProblemCategoryChanged(const QVariant& category);
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}

    // The commands of the panel, as its buttons and menus run them.
    void SaveClicked();
    void OpenGridMenu(const QPoint& globalPosition);

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void ShowState();
    void OnGridMouseDown(int button, int shift, float x, float y);
    QLabel* AddLabel(const QString& name, QWidget* parent, const QString& text = {});
    void PrintTable(QPrinter* printer);

    std::unique_ptr<ResultsPresenter> m_presenter;
    std::map<QString, QWidget*> m_controls;
    QRadioButton* m_training = nullptr;
    QRadioButton* m_validation = nullptr;
    QRadioButton* m_table = nullptr;
    QRadioButton* m_charts = nullptr;
    QComboBox* m_dataMode = nullptr;
    QComboBox* m_resultsToShow = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_more = nullptr;
    QPushButton* m_save = nullptr;
    QCheckBox* m_percent = nullptr;
    QLabel* m_statsPanel = nullptr;
    QLabel* m_errorMark = nullptr;
    chartsui::ModelSelector* m_selector = nullptr;
    controls::MRVNFlexGrid* m_grid = nullptr;
    QWidget* m_chartArea = nullptr;
    QStackedWidget* m_views = nullptr;
    QMenu* m_gridMenu = nullptr;
    QMenu* m_statsMenu = nullptr;
    foundation::frmWait* m_wait = nullptr;
    bool m_active = false;
    bool m_updating = false;
};

}  // namespace results
