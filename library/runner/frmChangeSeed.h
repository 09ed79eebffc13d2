#pragma once
#include <QDialog>

#include <memory>

#include "SeedEditorPresenter.h"

class IRun;
class QAction;
class QCloseEvent;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace foundation {
class HelpControl;
class frmWait;
} // namespace foundation

namespace runner {

class JSGrid;

// The seed editor "Change Seed": the current model of a run's working copy
// as text, a test that applies the text and reports its fitness, and a
// button that adds a neutral gene. The editor with constants (engine kinds
// other than 0, frmChangeSeedRand) adds a table of each gene's random
// numerical constants. OK (after a passing test) and Cancel hide the dialog;
// the opener reads OKPressed. Test, OK and Add Neutral Gene test the seed
// on the training records off the window's thread behind a wait form: its
// Stop leaves the editor (text and message line), the copy and its file as
// they were; meanwhile the editor does not close.
class SeedEditorDialog : public QDialog {
    Q_OBJECT

public:
    void Init(IRun* run);
    QString ChangedModel() const;
    bool OKPressed = false;

    // The parts, for tests.
    QPlainTextEdit* txtModel = nullptr;
    QLabel* lblGenes = nullptr;
    QLabel* lblHead = nullptr;
    QLabel* lblLinkingFunction = nullptr;
    QLabel* lblProgramSize = nullptr;
    QLabel* lblContsPerGene = nullptr;
    QLabel* lblError = nullptr;
    QPushButton* cmdAddGene = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QToolBar* cbfMenu = nullptr;
    QComboBox* cmbGene = nullptr;
    JSGrid* flxConstants = nullptr;
    QMenu* mnuConstants = nullptr;
    foundation::HelpControl* HelpControl = nullptr;
    SeedEditorPresenter* Presenter() const { return m_presenter.get(); }
    QAction* ToolbarCommand(int id) const;

    // The handlers, as the buttons and menus run them. TestSeed: true when
    // the seed passed (false also when stopped).
    bool TestSeed();
    void OnTest();
    void OnOK();
    void OnCancel();
    void OnAddGene();
    void OnToolbarCommand(int id);
    void CopyGeneConstants();
    void CopyAllConstants();
    void PasteAllConstants();
    void SetTopControlsState();
    void SetTopControlsState(bool state);

    void reject() override;

protected:
    SeedEditorDialog(bool withConstants, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    enum class TestResult { Passed, Failed, Stopped };
    // Tests the text behind a wait form saying `text` and shows the outcome;
    // a stopped test shows nothing.
    TestResult TestBehindWait(const QString& text);
    // The trial of the text off the window's thread behind `form`, telling
    // shares up to `end`: false when the form's Stop ended it.
    bool TryOffWindow(foundation::frmWait* form, double end, SeedEditorPresenter::Trial& trial);

    void ShowSeed();
    void ShowGeneConstants(long gene);
    void SetAddGeneState();
    void EnableControls();
    void DisableControls();
    void SetControlsEnabled(bool enabled);
    void ClearMessage();
    void ShowMessage(const QString& text);
    void ShowError(const QString& text);
    long SelectedGene() const;
    void Report(const std::exception& error, const char* source);

    bool m_withConstants;
    bool m_busy = false; // a command's work runs behind its wait form
    std::unique_ptr<SeedEditorPresenter> m_presenter;
};

class frmChangeSeed final : public SeedEditorDialog {
    Q_OBJECT
public:
    explicit frmChangeSeed(QWidget* parent = nullptr) : SeedEditorDialog(false, parent) {}
};

class frmChangeSeedRand final : public SeedEditorDialog {
    Q_OBJECT
public:
    explicit frmChangeSeedRand(QWidget* parent = nullptr) : SeedEditorDialog(true, parent) {}
};

} // namespace runner
