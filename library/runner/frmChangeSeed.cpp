/*
 * Builds the editor window for a model's text and, in one variant, its table of constants, and
 * runs the commands on them. A command copies the text out of txtModel, lets the presenter try it
 * on another thread behind a wait form, and then, back on the window's thread, has the presenter
 * take the trial and redraws from it. The presenter holds the model's state, and the widgets are
 * refilled from it by ShowSeed. Init must come first, because it creates the presenter that the
 * handlers use. The handlers for Test, OK, Cancel and the gene button share m_busy, which turns
 * away a second command while one is running.
 */
#include "frmChangeSeed.h"

#include "JSGrid.h"

#include "interfaces/IErrorHandler.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace runner {

namespace clip = foundation::ClipBoardHelpers;

namespace {

// Sizes given in twips are divided by this to get pixels: at 96 pixels to the inch, 1440 / 96 =
// 15.
constexpr int kTwipsPerPixel = 15;
// These go to the grid in twips, undivided. Together they take 500 + 2180 = 2680, which fits the
// grid's minimum width of 2835 twips.
constexpr int kConstantsLabelColumnTwips = 500, kConstantsValueColumnTwips = 2180;
constexpr int kCentred = 4;
// The order here is the order of the toolbar's buttons. SetTopControlsState(bool) walks the same
// list, so a command added here is also switched off while work runs.
const int kEditCommands[] = {clip::EditCut, clip::EditCopy, clip::EditPaste, clip::EditSelectAll, clip::EditUndo};

// An id without its own case gets the text "Undo", so a new entry in kEditCommands needs a case
// here too.
QString CommandText(int id)
{
    switch (id) {
    case clip::EditCut: return QStringLiteral("Cut");
    case clip::EditCopy: return QStringLiteral("Copy");
    case clip::EditPaste: return QStringLiteral("Paste");
    case clip::EditSelectAll: return QStringLiteral("Select All");
    default: return QStringLiteral("Undo");
    }
}

// The wait form of one of the editor's commands, owned by the editor;
// hidden and deleted when the command ends, also by an error.
class WaitForm {
public:
    WaitForm(const QString& text, QWidget* owner)
    {
        foundation::WaitHelpers::ShowWait(m_form, 0, 100, QStringLiteral("Change Seed"), text, owner);
    }
    ~WaitForm() { foundation::WaitHelpers::HideWait(m_form); }
    // A copy would hide the same form a second time from its own destructor, so copying is ruled
    // out.
    WaitForm(const WaitForm&) = delete;
    WaitForm& operator=(const WaitForm&) = delete;
    foundation::frmWait* Form() const { return m_form; }

private:
    foundation::frmWait* m_form = nullptr;
};

// The shares of the wait form's bar that a trial of the seed tells: as it
// starts, at the engine's first question (the engine then reads and tests
// the training records), as it ends (Test and OK).
constexpr double kTrialStarts = 0.0, kEngineAsks = 0.1, kTrialEnds = 0.95;
// Add Neutral Gene: its trial ends at kGeneTrialEnds, its save of the run
// starts at kGeneSaving.
constexpr double kGeneTrialEnds = 0.6, kGeneSaving = 0.65;

} // namespace

// The two derived classes choose withConstants. Without it lblContsPerGene, cmbGene, flxConstants
// and mnuConstants stay null, so code that touches them must check m_withConstants or the pointer
// first. The widgets are children of the dialog and are deleted with it.
SeedEditorDialog::SeedEditorDialog(bool withConstants, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_withConstants(withConstants)
{
    // Init puts this name in front of "::Init" when it hands an error to the error handler, so the
    // two variants can be told apart there.
    setObjectName(withConstants ? QStringLiteral("frmChangeSeedRand") : QStringLiteral("frmChangeSeed"));
    setWindowTitle(QStringLiteral("Change Seed"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    // With constants this gives 12300 / 15 = 820 by 7305 / 15 = 487 pixels, without them 636 by
    // 472.
    resize((withConstants ? 12300 : 9540) / kTwipsPerPixel, (withConstants ? 7305 : 7080) / kTwipsPerPixel);

    cbfMenu = new QToolBar(this);
    cbfMenu->setObjectName(QStringLiteral("cbfMenu"));
    for (int id : kEditCommands) {
        QAction* action = cbfMenu->addAction(CommandText(id));
        // ToolbarCommand finds the action again by this number, not by its text or position.
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnToolbarCommand(id); });
    }

    txtModel = new QPlainTextEdit(this);
    txtModel->setObjectName(QStringLiteral("txtModel"));
    QFont seedFont(QStringLiteral("Courier New"));
    seedFont.setPointSizeF(9.75);
    txtModel->setFont(seedFont);
    txtModel->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Both signals are needed: Select All and Undo depend on the text, while Cut and Copy depend
    // on the selection, which can change without the text changing.
    connect(txtModel, &QPlainTextEdit::textChanged, this, [this] { SetTopControlsState(); });
    connect(txtModel, &QPlainTextEdit::selectionChanged, this, [this] { SetTopControlsState(); });

    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblGenes = label("lblGenes");
    lblHead = label("lblHead");
    lblLinkingFunction = label("lblLinkingFunction");
    lblProgramSize = label("lblProgramSize");
    lblError = label("lblError");
    lblError->setStyleSheet(QStringLiteral("color: red"));

    cmdAddGene = new QPushButton(QStringLiteral("Add Neutral Gene"), this);
    cmdTest = new QPushButton(QStringLiteral("&Test"), this);
    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdAddGene->setObjectName(QStringLiteral("cmdAddGene"));
    cmdTest->setObjectName(QStringLiteral("cmdTest"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Push buttons in a QDialog are auto-default, so Enter can press them. With this off, OK does
    // not become the default button just by taking the focus.
    OKButton->setAutoDefault(false);
    HelpControl = new foundation::HelpControl(this);
    // The help text is asked for each time the control signals, so it can follow the presenter's
    // state. The signal may come before Init, hence the null check, and nothing may be thrown out
    // of a Qt slot, hence the catch of everything.
    connect(HelpControl, &foundation::HelpControl::SetContext, this, [this] {
        try {
            if (m_presenter)
                HelpControl->SetContextText(m_presenter->HelpQuery());
        } catch (...) {
            foundation::Logger::LogCurrentException(QStringLiteral("frmChangeSeed::HelpContext"));
        }
    });
    connect(cmdTest, &QPushButton::clicked, this, &SeedEditorDialog::OnTest);
    connect(OKButton, &QPushButton::clicked, this, &SeedEditorDialog::OnOK);
    connect(CancelButton, &QPushButton::clicked, this, &SeedEditorDialog::OnCancel);
    connect(cmdAddGene, &QPushButton::clicked, this, &SeedEditorDialog::OnAddGene);

    auto* labels = new QGridLayout;
    labels->addWidget(new QLabel(QStringLiteral("Genes:"), this), 0, 0);
    labels->addWidget(lblGenes, 0, 1);
    labels->addWidget(new QLabel(QStringLiteral("Linking Function:"), this), 0, 2);
    labels->addWidget(lblLinkingFunction, 0, 3);
    labels->addWidget(new QLabel(QStringLiteral("Head:"), this), 1, 0);
    labels->addWidget(lblHead, 1, 1);
    labels->addWidget(new QLabel(QStringLiteral("Program Size:"), this), 1, 2);
    labels->addWidget(lblProgramSize, 1, 3);
    labels->addWidget(lblError, 1, 4);
    if (withConstants) {
        lblContsPerGene = label("lblContsPerGene");
        labels->addWidget(new QLabel(QStringLiteral("Constants per Gene:"), this), 0, 4);
        labels->addWidget(lblContsPerGene, 0, 5);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddGene);
    buttons->addWidget(cmdTest);
    buttons->addStretch();
    buttons->addWidget(HelpControl);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* body = new QHBoxLayout;
    // The stretch of 3 against the frame's 1 gives the text about three quarters of the spare
    // width. Without the frame it takes the whole row.
    body->addWidget(txtModel, 3);
    if (withConstants) {
        auto* frame = new QGroupBox(QStringLiteral(" Numerical Constants "), this);
        auto* frameLayout = new QVBoxLayout(frame);
        auto* geneRow = new QHBoxLayout;
        geneRow->addWidget(new QLabel(QStringLiteral("Gene:"), frame));
        cmbGene = new QComboBox(frame);
        cmbGene->setObjectName(QStringLiteral("cmbGene"));
        geneRow->addWidget(cmbGene, 1);
        frameLayout->addLayout(geneRow);
        flxConstants = new JSGrid(frame);
        flxConstants->setObjectName(QStringLiteral("flxConstants"));
        flxConstants->setMinimumSize(2835 / kTwipsPerPixel, 4095 / kTwipsPerPixel);
        frameLayout->addWidget(flxConstants, 1);
        body->addWidget(frame, 1);
        // activated fires when the user picks an entry, not when code sets the index. ShowSeed can
        // therefore refill the list without triggering this, and calls ShowGeneConstants itself.
        connect(cmbGene, &QComboBox::activated, this, [this](int) {
            if (cmbGene->currentIndex() >= 0)
                ShowGeneConstants(SelectedGene());
        });
        // The answer goes back to the grid through `approved`. The check is a static function of
        // the presenter, so it needs no presenter object.
        connect(flxConstants, &JSGrid::BeforeCommit, this,
                [](QString& value, bool& approved) { approved = SeedEditorPresenter::ApproveConstantText(value); });
        // The row goes to the presenter just as the grid reports it. ShowGeneConstants keeps row 0
        // as a blank heading, and that offset is not taken off here.
        connect(flxConstants, &JSGrid::CommittedValue, this, [this](QString& value, long, long row) {
            try {
                m_presenter->CommitConstant(SelectedGene(), row, value);
            } catch (const std::exception& e) {
                Report(e, "frmChangeSeedRand::flxConstants_CommittedValue");
            }
        });
        mnuConstants = new QMenu(this);
        mnuConstants->addAction(QStringLiteral("Copy Gene Constants"), this, &SeedEditorDialog::CopyGeneConstants);
        mnuConstants->addAction(QStringLiteral("Copy All Constants"), this, &SeedEditorDialog::CopyAllConstants);
        mnuConstants->addSeparator();
        mnuConstants->addAction(QStringLiteral("Paste All Constants"), this, &SeedEditorDialog::PasteAllConstants);
        // popup expects screen coordinates, which QCursor::pos() supplies, so the position carried
        // by the event is not needed.
        connect(flxConstants, &JSGrid::MouseDown, this, [this](int& button, int&, float&, float&) {
            if (button == 2)
                mnuConstants->popup(QCursor::pos());
        });
    }

    auto* layout = new QVBoxLayout(this);
    // A layout's menu bar sits at the top edge, outside the margins that surround the other rows.
    layout->setMenuBar(cbfMenu);
    layout->addLayout(body, 1);
    layout->addLayout(labels);
    layout->addLayout(buttons);
}

// Gives null for an id that has no button, and both SetTopControlsState overloads check for that.
QAction* SeedEditorDialog::ToolbarCommand(int id) const
{
    for (QAction* action : cbfMenu->actions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

void SeedEditorDialog::Init(IRun* run)
{
    try {
        m_presenter = std::make_unique<SeedEditorPresenter>(run, m_withConstants);
        ShowSeed();
    } catch (const std::exception& e) {
        // keep starts as false, so without an error handler the exception goes on to the opener.
        // Only a handler that sets it can make Init return normally after an error.
        bool keep = false;
        if (IErrorHandler* handler = foundation::LibraryServices::ErrorHandler())
            handler->HandleError(e, QStringLiteral("%1::Init").arg(objectName()), 0, keep);
        if (!keep)
            throw;
    }
}

QString SeedEditorDialog::ChangedModel() const { return txtModel->toPlainText(); }

// Refills the window from the presenter, so text in the editor that the presenter has not taken is
// replaced. It runs after Init, a passing test and an added gene, but not after a failure.
void SeedEditorDialog::ShowSeed()
{
    SetTopControlsState();
    lblGenes->setText(m_presenter->Genes());
    lblHead->setText(m_presenter->Head());
    lblLinkingFunction->setText(m_presenter->LinkingFunction());
    lblProgramSize->setText(m_presenter->ProgramSize());
    {
        // Without the blocker, putting in the text would run SetTopControlsState through
        // textChanged in the middle of the refill.
        const QSignalBlocker quiet(txtModel);
        // setPlainText also clears the undo history, so the user cannot undo back past this point.
        txtModel->setPlainText(m_presenter->SeedText());
    }
    if (m_withConstants) {
        lblContsPerGene->setText(m_presenter->ConstantsPerGene());
        flxConstants->SetCols(2);
        flxConstants->SetFixedCols(1);
        flxConstants->SetColWidth(0, kConstantsLabelColumnTwips);
        flxConstants->SetColWidth(1, kConstantsValueColumnTwips);
        flxConstants->SetColAlignment(0, kCentred);
        flxConstants->SetColumnType(0, JSGrid::kScientificWhole);
        flxConstants->SetColumnType(1, JSGrid::kReal);
        cmbGene->clear();
        const QStringList genes = m_presenter->GeneEntries();
        // The gene's zero-based index is stored as the entry's data, and SelectedGene reads it
        // back from there.
        for (int g = 0; g < genes.size(); ++g)
            cmbGene->addItem(genes[g], g);
        // After a refill the first gene is shown again, whichever was chosen before. Its index and
        // its data are both 0, so the table matches the entry.
        if (cmbGene->count() > 0) {
            cmbGene->setCurrentIndex(0);
            ShowGeneConstants(0);
        }
    }
    SetAddGeneState();
    cmdAddGene->setText(m_presenter->AddGeneCaption());
    // This can run while m_busy is still set, for instance inside OnTest. Clicks on Test, OK,
    // Cancel or the gene button delivered by its processEvents are then dropped by the handlers'
    // own check.
    if (!m_withConstants)
        EnableControls();
}

// Row 0 is a blank heading, so constant r stands in grid row r + 1. Ten constants make 11 rows and
// fill rows 1 to 10; a gene without constants leaves just the heading.
void SeedEditorDialog::ShowGeneConstants(long gene)
{
    const auto rows = m_presenter->GeneConstantRows(gene);
    flxConstants->SetRows(static_cast<long>(rows.size()) + 1);
    flxConstants->SetTextMatrix(0, 0, QString());
    flxConstants->SetTextMatrix(0, 1, QString());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        flxConstants->SetTextMatrix(static_cast<long>(r) + 1, 0, rows[r].first);
        flxConstants->SetTextMatrix(static_cast<long>(r) + 1, 1, rows[r].second);
    }
}

// Falls back to gene 0 when nothing is selected, and also in the variant without constants, where
// cmbGene is null.
long SeedEditorDialog::SelectedGene() const
{
    return cmbGene && cmbGene->currentIndex() >= 0 ? cmbGene->currentData().toLongLong() : 0;
}

void SeedEditorDialog::SetAddGeneState() { cmdAddGene->setEnabled(m_presenter->CanAddGene()); }

// The text is disabled along with the buttons so that what the user sees stays the text under
// test. The toolbar is not covered here; SetTopControlsState handles it.
void SeedEditorDialog::SetControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{txtModel, cmdAddGene, cmdTest, OKButton, CancelButton})
        w->setEnabled(enabled);
    if (m_withConstants) {
        cmbGene->setEnabled(enabled);
        flxConstants->SetGridEnabled(enabled);
    }
}

// The order matters: SetControlsEnabled(true) also turns on the gene button, so SetAddGeneState
// must come last to turn it off again when no gene can be added.
void SeedEditorDialog::EnableControls()
{
    SetControlsEnabled(true);
    if (!m_withConstants)
        SetTopControlsState();
    QCoreApplication::processEvents();
    SetAddGeneState();
}

// processEvents lets the disabled state be painted before the work starts. It can also deliver
// clicks already waiting, which is why callers set m_busy before calling this.
void SeedEditorDialog::DisableControls()
{
    SetControlsEnabled(false);
    if (!m_withConstants)
        SetTopControlsState(false);
    QCoreApplication::processEvents();
}

// The flags start as false and are read one by one, so if a read throws, the flags not yet read
// leave their buttons disabled. Paste looks at the clipboard's text only: with just a picture on
// it, the button is off.
void SeedEditorDialog::SetTopControlsState()
{
    bool hasText = false, hasSelection = false, canUndo = false, clipboardText = false;
    try {
        hasText = !txtModel->toPlainText().isEmpty();
        hasSelection = txtModel->textCursor().hasSelection();
        canUndo = txtModel->document()->isUndoAvailable();
        clipboardText = QApplication::clipboard() && !QApplication::clipboard()->text().isEmpty();
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("frmChangeSeed::SetTopControlsState"), QString::fromUtf8(e.what()));
    }
    const std::pair<int, bool> states[] = {{clip::EditCut, hasSelection},
                                           {clip::EditCopy, hasSelection},
                                           {clip::EditPaste, clipboardText},
                                           {clip::EditSelectAll, hasText},
                                           {clip::EditUndo, canUndo}};
    for (const auto& [id, enabled] : states)
        if (QAction* action = ToolbarCommand(id))
            action->setEnabled(enabled);
}

// Sets the toolbar's commands alike without looking at the text. The next call of the overload
// without arguments replaces these states.
void SeedEditorDialog::SetTopControlsState(bool state)
{
    for (int id : kEditCommands)
        if (QAction* action = ToolbarCommand(id))
            action->setEnabled(state);
}

void SeedEditorDialog::ClearMessage() { lblError->clear(); }

void SeedEditorDialog::ShowMessage(const QString& text)
{
    // The label is shared with ShowError and keeps its last colour, so each of the two sets its
    // own before the text.
    lblError->setStyleSheet(QStringLiteral("color: black"));
    lblError->setText(text);
}

void SeedEditorDialog::ShowError(const QString& text)
{
    lblError->setStyleSheet(QStringLiteral("color: red"));
    lblError->setText(text);
}

// Unlike Init, this does not look at keep afterwards and does not rethrow, because its callers run
// as Qt slots.
void SeedEditorDialog::Report(const std::exception& error, const char* source)
{
    bool keep = false;
    if (IErrorHandler* handler = foundation::LibraryServices::ErrorHandler())
        handler->HandleError(error, QLatin1String(source), 0, keep);
}

void SeedEditorDialog::reject()
{
    // The wait form's Stop ends a command; the editor stays until then.
    if (!m_busy)
        QDialog::reject();
}

// The title bar's close button arrives here, while Escape goes straight to reject(). Both check
// m_busy, or the dialog could close under a running command.
void SeedEditorDialog::closeEvent(QCloseEvent* event)
{
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// The work captures its locals and `trial` by reference, so it relies on RunOffWindow not
// returning until the work has ended. A null form counts as not stopped.
bool SeedEditorDialog::TryOffWindow(foundation::frmWait* form, double end, SeedEditorPresenter::Trial& trial)
{
    // Taken before the work starts, because widgets may be read only on the window's thread.
    const QString text = ChangedModel();
    foundation::WaitHelpers::RunOffWindow(
        form, [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            progress(kTrialStarts);
            bool asked = false;
            // Passes the engine's question on to the wait form and moves the bar at the first one
            // only. For Test the bar goes 0.0, 0.1, 0.95; if TrySeed returns without asking, it
            // jumps from 0.0 straight to `end`.
            const std::function<bool()> engineGoOn = [&] {
                if (!asked) {
                    asked = true;
                    progress(kEngineAsks);
                }
                return goOn();
            };
            // Runs on the worker thread, so it must not touch the window. The result is only kept
            // in `trial`; the callers pass it to TakeSeed or AddNeutralGene once they know it was
            // not stopped.
            trial = m_presenter->TrySeed(text, engineGoOn);
            progress(end);
            return 0L;
        });
    // A Stop after the trial's last question still stops: its result goes.
    return !(form && form->StopSel());
}

SeedEditorDialog::TestResult SeedEditorDialog::TestBehindWait(const QString& text)
{
    try {
        // Declared outside the inner block because it is needed after the wait form has gone. The
        // block ends first so that the form is hidden before the seed is taken and the outcome
        // shown.
        SeedEditorPresenter::Trial trial;
        {
            WaitForm wait(text, this);
            if (!TryOffWindow(wait.Form(), kTrialEnds, trial))
                return TestResult::Stopped;
        }
        const SeedEditorPresenter::Outcome outcome = m_presenter->TakeSeed(trial);
        // ShowSeed is not called here, so the rejected text stays in the editor, with its undo
        // history, for the user to correct.
        if (!outcome.Ok) {
            ShowError(outcome.Message);
            return TestResult::Failed;
        }
        if (m_withConstants) {
            ShowMessage(outcome.Message);
            ShowSeed();
        } else {
            ShowSeed();
            ShowMessage(outcome.Message);
        }
        // Must follow ShowSeed, which writes the presenter's own ProgramSize to the same label and
        // would overwrite this value.
        lblProgramSize->setText(QString::number(outcome.ProgramSize));
        return TestResult::Passed;
    } catch (const std::exception& e) {
        // An exception counts as a failed seed, so OnOK shows its prompt for it as well.
        ShowError(QString::fromUtf8(e.what()));
        return TestResult::Failed;
    }
}

bool SeedEditorDialog::TestSeed()
{
    return TestBehindWait(QStringLiteral("Testing the seed")) == TestResult::Passed;
}

void SeedEditorDialog::OnTest()
{
    if (m_busy)
        return;
    // Set before DisableControls, whose processEvents could otherwise let a waiting second click
    // start another test.
    m_busy = true;
    DisableControls();
    TestBehindWait(QStringLiteral("Testing the seed"));
    m_busy = false;
    EnableControls();
}

// Tests again even right after a passing Test, since the text may have been edited in between.
// Only a pass closes the editor; a failure prompts, and a stop leaves it open without a word.
void SeedEditorDialog::OnOK()
{
    if (m_busy)
        return;
    m_busy = true;
    DisableControls();
    const TestResult result = TestBehindWait(QStringLiteral("Testing the seed"));
    m_busy = false;
    if (result == TestResult::Passed) {
        OKPressed = true;
        // hide() sets no result code, so the opener has to go by OKPressed and not by what exec()
        // returns.
        hide();
    } else if (result == TestResult::Failed) {
        foundation::UserPromptLib::PromptInfo(QStringLiteral("Invalid seed."));
    }
    // Runs after a pass too, so the controls are not left disabled if the same dialog is shown
    // again.
    EnableControls();
}

void SeedEditorDialog::OnCancel()
{
    if (m_busy)
        return;
    // Needed when the dialog is used again: an earlier OK would have left this true.
    OKPressed = false;
    hide();
}

void SeedEditorDialog::OnAddGene()
{
    if (m_busy)
        return;
    try {
        // Asked afresh although the button's state comes from the same question, because the
        // handler is public and can be called without the button.
        if (!m_presenter->CanAddGene()) {
            foundation::UserPromptLib::PromptInfo(QStringLiteral("The maximum number of genes has been reached."));
            return;
        }
    } catch (const std::exception& e) {
        Report(e, "frmChangeSeed::cmdAddGene_Click");
        return;
    }
    m_busy = true;
    DisableControls();
    try {
        // Lives outside the block, so the wait form is already gone when the new seed or the error
        // is shown.
        SeedEditorPresenter::GeneOutcome outcome;
        {
            WaitForm wait(QStringLiteral("Adding a neutral gene"), this);
            SeedEditorPresenter::Trial trial;
            if (TryOffWindow(wait.Form(), kGeneTrialEnds, trial)) {
                // The models change in memory at once; their save runs off
                // the window's thread, and its Stop puts them back.
                outcome = m_presenter->AddNeutralGene(trial, [&wait](IRun& run) {
                    // The callback borrows `wait`, so the presenter may call it only while
                    // AddNeutralGene is running. The trial has moved the bar to 0.6 by then, and
                    // the save goes on from 0.65.
                    return foundation::WaitHelpers::SaveChangeUnlessStopped(
                        wait.Form(), dynamic_cast<IRunPersist*>(&run), run.Path(),
                        foundation::InterfaceHelpers::SaveAfterEngine, kGeneSaving);
                });
            } else {
                // An outcome that is neither Ok nor Stopped is shown as an error below; this mark
                // keeps a stopped trial from changing the message line.
                outcome.Stopped = true;
            }
        }
        if (outcome.Ok)
            ShowSeed();
        else if (!outcome.Stopped)
            ShowError(outcome.Message);
    } catch (const std::exception& e) {
        Report(e, "frmChangeSeed::cmdAddGene_Click");
    }
    m_busy = false;
    EnableControls();
}

void SeedEditorDialog::OnToolbarCommand(int id)
{
    // A cell being edited takes the command ahead of the model's text. m_withConstants is tested
    // first because the grid is null without it. The toolbar is not refreshed on this path, as its
    // states describe txtModel alone.
    if (m_withConstants && flxConstants->ActiveCell()) {
        clip::EditTextBox(id, flxConstants->ActiveCell());
        return;
    }
    if (!txtModel->hasFocus())
        txtModel->setFocus(Qt::OtherFocusReason);
    clip::EditTextBox(id, txtModel);
    // Copy changes neither the text nor the selection, so no signal would refresh the toolbar.
    // Without this call Paste could stay disabled although the clipboard now has text.
    SetTopControlsState();
}

// The text comes from the presenter, not from the grid's cells, so an edit counts only once
// CommittedValue has handed it over.
void SeedEditorDialog::CopyGeneConstants()
{
    try {
        clip::CopyText(m_presenter->GeneConstantsText(SelectedGene()));
    } catch (const std::exception& e) {
        Report(e, "frmChangeSeedRand::mnuCopyGeneConstants_Click");
    }
}

void SeedEditorDialog::CopyAllConstants()
{
    try {
        clip::CopyText(m_presenter->AllConstantsText());
    } catch (const std::exception& e) {
        Report(e, "frmChangeSeedRand::mnuCopyAllConstants_Click");
    }
}

// Without a clipboard the presenter gets an empty text and decides on it like any other. On
// success only the selected gene's table is redrawn; another gene's rows are read from the
// presenter when it is picked. On refusal the grid is left alone and the presenter's message is
// shown.
void SeedEditorDialog::PasteAllConstants()
{
    const QString text = QApplication::clipboard() ? QApplication::clipboard()->text() : QString();
    QString message;
    if (m_presenter->PasteAllConstants(text, SelectedGene(), message))
        ShowGeneConstants(SelectedGene());
    else
        foundation::UserPromptLib::PromptInfo(message);
}

} // namespace runner
