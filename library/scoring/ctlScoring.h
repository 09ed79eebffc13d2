#pragma once
#include "interfaces/IClipboard.h"
#include "interfaces/IConstructor.h"
#include "interfaces/IContextHelp.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"
#include "library/scoring/ScoringPresenter.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace datasel {
class DataSelector;
class DataTree;
} // namespace datasel
namespace foundation {
class MruList;
} // namespace foundation

namespace scoring {

// The Scoring panel of a run window: applies the run's current model to the
// records of a text file or of a database table and writes one output line
// per record. The driver is ScoringPresenter; this widget shows what it holds
// and hands it the user's choices.
class ctlScoring final : public QWidget,
                         public IPanel,
                         public IConstructor,
                         public IClipboard,
                         public IContextHelp,
                         public IDisposable,
                         public IScoringView {
    Q_OBJECT
public:
    explicit ctlScoring(QWidget* parent = nullptr);
    ~ctlScoring() override;

    ScoringPresenter& Presenter() { return *m_presenter; }
    // The control of a name ("tcMain", "cmbOutputType", "cmbPath", "cmdStart", ...).
    QWidget* Control(const QString& name) const;
    datasel::DataTree* Tree() const { return m_tree; }
    datasel::DataSelector* Selector() const { return m_selector; }
    QTableWidget* Grid() const { return m_grid; }
    // Where the "..." button's choice comes from; the default shows the dialog.
    std::function<QString()> AskOutputPathHook;
    // Answers of the prompts; the defaults show message boxes.
    std::function<void(const QString&)> InfoHook;
    std::function<bool(const QString&)> QuestionHook;

    // Public members of the panel.
    Q_INVOKABLE bool Enabled() const { return m_enabled; }
    Q_INVOKABLE void SetEnabled(bool value) { m_enabled = value; }
    Q_INVOKABLE void LockAll() {}
    Q_INVOKABLE void UnlockAll() {}

    // IPanel
    bool ModelRequired() const override { return true; }
    QString Status() const override;
    QString FeatureName() const override { return QStringLiteral("Scoring"); }
    void Clear() override;
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor: the run.
    bool Init(QVariantList& arguments) override;
    // IClipboard
    void Cut() override {}
    void Copy() override;
    void Paste() override {}
    bool Supports(long operation) override;
    QString GetCaption(long operation) override;
    // IContextHelp
    QString Context() const override;
    // IDisposable
    void Dispose(bool isDisposing) override;

    // IScoringView
    void PromptInfo(const QString& message) override;
    bool PromptQuestion(const QString& message) override;
    void Raise(int event, QVariantList& arguments) override;
    void StateChanged() override;
    void Focus(const QString& name) override;

    // The clicks of the buttons.
    void StartClicked();
    void StopClicked() { m_presenter->Stop(); }
    void ChooseOutputFile();
    // The preview grid on the clipboard (title row included).
    bool CopyGrid();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    // The sources and the output side by side while the panel's view has
    // room for both at their least widths, else the output under the
    // sources.
    void FitColumns();
    void SyncChoices();
    void ShowChoices();
    void TabChanged(int tab);
    void AddRecentOutputPath(const QString& path);
    void ShowPreview();
    void ShowProgress();
    void UpdateStartState();

    std::unique_ptr<ScoringPresenter> m_presenter;
    QTabWidget* m_tabs = nullptr;
    datasel::DataTree* m_tree = nullptr;
    datasel::DataSelector* m_selector = nullptr;
    QLabel* m_selectedVars = nullptr;
    QComboBox* m_outputType = nullptr;
    QComboBox* m_path = nullptr;
    QPushButton* m_fileOutput = nullptr;
    QComboBox* m_content = nullptr;
    QComboBox* m_separator = nullptr;
    QLabel* m_sampleNo = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_output = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QTableWidget* m_grid = nullptr;
    QLabel* m_legend = nullptr;
    QScrollArea* m_body = nullptr;
    QBoxLayout* m_columns = nullptr;
    QBoxLayout* m_outputColumn = nullptr;
    QMenu* m_gridMenu = nullptr;
    QTimer* m_poll = nullptr;
    std::unique_ptr<foundation::MruList> m_recent;
    bool m_initialised = false;
    bool m_enabled = true;
    int m_shownRows = 0;
};

} // namespace scoring
