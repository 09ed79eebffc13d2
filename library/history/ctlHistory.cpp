/*
 * Shows a run's models as a checkable list under a band of test buttons and summary figures, and
 * passes clicks, menu choices and hub commands on to the presenter. The presenter holds the rows,
 * headers and summary, and Refreshed copies them into the widgets. The commands and dialogs need a
 * run, which Init hands over; Restore goes through Init when there is none yet. Long work shares
 * one wait form, created on first use and reused until it is hidden. Row numbers exchanged with
 * the presenter count from 1, while the list's own indices count from 0.
 */
#include "library/history/ctlHistory.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/IPanelHost.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/history/HistoryDialogs.h"
#include "platform/automation/ClassRegistry.h"

#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace history {

namespace {

constexpr long kCopyOperation = 1;
constexpr unsigned kTopColor = 0xE8E9EE;
// The designed width of a summary figure; a longer figure widens its label.
constexpr int kValueWidth = 240;

// The band of buttons and summary figures over the list: it keeps its
// designed arrangement and, in a window narrower than that, scrolls across,
// as high as the band and the scroll bar under it.
class BandArea final : public QScrollArea {
public:
    explicit BandArea(QWidget* band, QWidget* parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("scrTop"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The width hint is ignored so that the panel can become narrower than the band; the
        // height is fixed and only FitHeight changes it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setWidget(band);
        band->installEventFilter(this);
    }
    // Height follows from the current width. A band at least 900 wide and 150 high, in an area 700
    // wide with a scroll bar 17 high, asks for 167; in an area 1000 wide it asks for 150.
    QSize sizeHint() const override
    {
        const int bandHeight = widget()->minimumSizeHint().height();
        const bool across = widget()->minimumSizeHint().width() > width();
        return QSize(widget()->sizeHint().width(),
                     bandHeight + (across ? horizontalScrollBar()->sizeHint().height() : 0));
    }
    // A minimum width of 0 keeps the band from forcing its own width on the window.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    // A new width can bring the horizontal scroll bar in or take it away, so the height has to be
    // worked out again.
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        FitHeight();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Queued, so that the height is measured after this layout request has been dealt with and
        // not from sizes that are about to change.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { FitHeight(); }, Qt::QueuedConnection);
        const bool result = QScrollArea::eventFilter(watched, event);
        // A band sized while the panel was hidden keeps the arrangement of
        // its former size until its layout is laid over it again: its last
        // row would stand below the band's edge.
        if (watched == widget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            if (QLayout* layout = widget()->layout(); layout && layout->geometry() != widget()->contentsRect())
                layout->setGeometry(widget()->contentsRect());
        return result;
    }

private:
    // Sets the height only when it differs. Setting it can lead to another resize and so back
    // here, and the comparison ends that round.
    void FitHeight()
    {
        const int height = sizeHint().height();
        if (minimumHeight() != height || maximumHeight() != height)
            setFixedHeight(height);
    }
};

// The configured pattern wins; without a configuration, or with an empty setting, the built-in
// filter is used.
QString ImportFilter()
{
    IConfiguration* configuration = foundation::LibraryServices::Configuration();
    const QString pattern =
        configuration ? configuration->AppSettings().Value(QStringLiteral("FileOpen.Pattern")) : QString();
    return pattern.isEmpty() ? QStringLiteral("Run files (*.gep);;All files (*)") : pattern;
}

// Swallows the Delete key of the list for "Delete Selected Models".
class DeleteKeyFilter final : public QObject {
public:
    // Being a child of the panel, the filter is destroyed along with it, so the plain pointer does
    // not outlive its target.
    explicit DeleteKeyFilter(ctlHistory* panel) : QObject(panel), m_panel(panel) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The release is consumed even when no row is highlighted, so the list does not see it;
        // the key press is passed on as usual.
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            if (!m_panel->HighlightedRows().empty())
                m_panel->DeleteSelected();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ctlHistory* m_panel;
};

} // namespace

// The presenter receives the panel before Build has made a single widget, so its constructor must
// not call back into the view. RunDialog and AskImportFile are held as functions, and the code
// that opens dialogs goes through them instead of calling Qt directly.
ctlHistory::ctlHistory(QWidget* parent) : QWidget(parent), m_presenter(std::make_unique<HistoryPresenter>(*this))
{
    setObjectName(QStringLiteral("ctlHistory"));
    RunDialog = [](QDialog& dialog) { dialog.exec(); };
    AskImportFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Import Models"), QString(), ImportFilter());
    };
    Build();
}

// A wait form still up when the panel goes is hidden first.
ctlHistory::~ctlHistory() { foundation::WaitHelpers::HideWait(m_wait); }

// Makes a label that fills its background with the palette's Base colour, like an entry field, so
// the figure stands out from the tinted band. The width set here is only the floor; Refreshed
// raises it for longer figures.
QLabel* ctlHistory::AddValueLabel(const QString& name)
{
    auto* label = new QLabel(m_top);
    label->setObjectName(name);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    label->setPalette(palette);
    label->setMinimumWidth(kValueWidth);
    return label;
}

void ctlHistory::Build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_top = new QFrame(this);
    m_top->setObjectName(QStringLiteral("frTop"));
    m_top->setAutoFillBackground(true);
    QPalette topPalette = m_top->palette();
    topPalette.setColor(QPalette::Window, QColor(QRgb(kTopColor)));
    m_top->setPalette(topPalette);
    auto* top = new QHBoxLayout(m_top);
    auto* buttons = new QGridLayout;
    static const char* const kCaptions[testaction::kButtonCount] = {"Test Current", "Test All", "Refresh All",
                                                                    "Refresh New",  "Test New", "Refresh Current"};
    // Left column refreshes, right column tests.
    static const int kPlaces[testaction::kButtonCount][2] = {{2, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {2, 0}};
    for (int i = 0; i < testaction::kButtonCount; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(kCaptions[i]), m_top);
        button->setObjectName(QStringLiteral("cmdResAction(%1)").arg(i));
        button->setMinimumWidth(110);
        buttons->addWidget(button, kPlaces[i][0], kPlaces[i][1]);
        m_buttons[static_cast<std::size_t>(i)] = button;
        connect(button, &QPushButton::clicked, this, [this, i] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Gives waiting events, such as the button's own repaint, a turn before the work
            // starts. The wait cursor lasts just for this turn.
            QCoreApplication::processEvents();
            QApplication::restoreOverrideCursor();
            m_presenter->TestAndRefresh(i);
        });
    }
    top->addLayout(buttons);
    top->addSpacing(24);
    auto* summary = new QGridLayout;
    auto* training = new QLabel(QStringLiteral("Training"), m_top);
    training->setObjectName(QStringLiteral("lblReportTitles(7)"));
    training->setAlignment(Qt::AlignCenter);
    m_testingTitle = new QLabel(QStringLiteral("Validation"), m_top);
    m_testingTitle->setObjectName(QStringLiteral("lblReportTitles(8)"));
    m_testingTitle->setAlignment(Qt::AlignCenter);
    summary->addWidget(training, 0, 1);
    summary->addWidget(m_testingTitle, 0, 2);
    // Builds one summary line: the caption, then the training label and the testing label. The
    // names count from 1 while the array counts from 0, so labels[0] of the first row is
    // "lblFitness(1)". The caption is returned because two of them change their text with the
    // chosen statistic.
    auto addRow = [&](int row, const QString& capName, const QString& caption, const QString& name,
                      std::array<QLabel*, 2>& labels) {
        auto* cap = new QLabel(caption, m_top);
        cap->setObjectName(capName);
        summary->addWidget(cap, row, 0);
        for (int i = 0; i < 2; ++i) {
            labels[static_cast<std::size_t>(i)] = AddValueLabel(QStringLiteral("%1(%2)").arg(name).arg(i + 1));
            summary->addWidget(labels[static_cast<std::size_t>(i)], row, i + 1);
        }
        return cap;
    };
    addRow(1, QStringLiteral("lblCapFitness"), QStringLiteral("Best Fitness:"), QStringLiteral("lblFitness"),
           m_fitness);
    m_capWorkStat = addRow(2, QStringLiteral("lblCapRsquare"), QStringLiteral("Best R-square:"),
                           QStringLiteral("lblRsquare"), m_workStat);
    addRow(3, QStringLiteral("lblCapAvgFit"), QStringLiteral("Average Fitness:"), QStringLiteral("lblAvgFitness"),
           m_avgFitness);
    m_capAvgWorkStat = addRow(4, QStringLiteral("lblCapAvgWorkStats"), QStringLiteral("Average Fitness:"),
                              QStringLiteral("lblAvgWorkStats"), m_avgWorkStat);
    top->addLayout(summary);
    top->addStretch();
    layout->addWidget(new BandArea(m_top, this));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstModels"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnCount(kColumnCount);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(false);
    // The widths follow the texts and the list's width (FitColumns); the
    // user can still drag them.
    for (int c = 0; c < kColumnCount; ++c)
        m_list->header()->setSectionResizeMode(c, QHeaderView::Interactive);
    // The width that counts for the columns is the viewport's, which also changes when the
    // vertical scroll bar comes or goes.
    m_list->viewport()->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->installEventFilter(new DeleteKeyFilter(this));
    layout->addWidget(m_list, 1);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!m_presenter->Busy())
            m_presenter->ColumnClicked(column);
    });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Ignores changes made by a fill, and those in columns without a check box.
        if (m_filling || column != 0)
            return;
        // The position is taken before ItemChecked, because the fill it brings about may delete
        // items or give them other models. Afterwards the row is looked up again by number and the
        // old pointer is not used.
        const long position = m_list->indexOfTopLevelItem(item) + 1;
        // Whatever the box's new state, the clicked row becomes the current model.
        for (QTreeWidgetItem* other : m_list->selectedItems())
            if (other != item)
                other->setSelected(false);
        item->setSelected(true);
        m_presenter->ItemChecked(position);
        // The fill that shows the new check mark leaves no row highlighted;
        // the clicked row is, as the user picked it.
        if (QTreeWidgetItem* clicked = m_list->topLevelItem(static_cast<int>(position) - 1))
            clicked->setSelected(true);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { OpenListMenu(m_list->viewport()->mapToGlobal(at)); });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("ctxHistoryMenu"));
    // The object name is more than a label: Init and OpenListMenu find their actions by it, so a
    // name changed here has to be changed there too.
    auto add = [this](const QString& name, const QString& text, auto handler) {
        QAction* action = m_menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(QStringLiteral("mnuCopy"), QStringLiteral("Copy All"), [this] { Copy(); });
    add(QStringLiteral("mnuCopySelected"), QStringLiteral("Copy Selected"), [this] { CopySelected(); });
    m_menu->addSeparator();
    add(QStringLiteral("mnuSetWorkingStatistic"), QStringLiteral("Set Favorite Statistic..."),
        [this] { SetFavoriteStatistic(); });
    m_menu->addSeparator();
    add(QStringLiteral("mnuKeepSelectedModels"), QStringLiteral("Keep Selected Models"), [this] { KeepSelected(); });
    add(QStringLiteral("mnuKeepActiveModel"), QStringLiteral("Keep Active Model"),
        [this] { m_presenter->KeepActiveModel(); });
    m_menu->addSeparator();
    add(QStringLiteral("mnuDeleteSelectedModels"), QStringLiteral("Delete Selected Models"),
        [this] { DeleteSelected(); });
    add(QStringLiteral("mnuDeleteActiveModel"), QStringLiteral("Delete Active Model"),
        [this] { m_presenter->DeleteActiveModel(); });
    m_menu->addSeparator();
    add(QStringLiteral("mnuRenameAllModels"), QStringLiteral("Rename All Models"),
        [this] { m_presenter->RenameAllModels(); });
    QAction* sep156 = m_menu->addSeparator();
    // Named so that Init can hide this separator together with the two threshold commands below
    // it.
    sep156->setObjectName(QStringLiteral("sep156"));
    add(QStringLiteral("mnuUpdateAllThresholds"), QStringLiteral("Update All Thresholds"),
        [this] { m_presenter->UpdateAllThresholds(); });
    add(QStringLiteral("mnuUpdateCurrentThreshold"), QStringLiteral("Update Current Threshold"),
        [this] { m_presenter->UpdateCurrentThreshold(); });
    m_menu->addSeparator();
    add(QStringLiteral("mnuDeployModelToExcel"), QStringLiteral("Deploy &Model to Excel..."),
        [this] { m_presenter->DeployModel(); });
    add(QStringLiteral("mnuDeployEnsembleToExcel"), QStringLiteral("Deploy &Ensemble to Excel..."),
        [this] { m_presenter->DeployEnsemble(); });
    m_menu->addSeparator();
    add(QStringLiteral("mnuImportModels"), QStringLiteral("Import Models..."), [this] { ImportModels(); });
    add(QStringLiteral("mnuAddSimpleModels"), QStringLiteral("Add Simple Models..."), [this] { AddSimpleModels(); });

    m_summaryMenu = new QMenu(this);
    m_summaryMenu->setObjectName(QStringLiteral("ctxSummary"));
    QAction* copySummary = m_summaryMenu->addAction(QStringLiteral("Copy Summary Statistics"));
    copySummary->setObjectName(QStringLiteral("mnuCopySummaryStatistics"));
    connect(copySummary, &QAction::triggered, this, [this] { SetClipboardText(m_presenter->SummaryText()); });
    m_top->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_top, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_summaryMenu->popup(m_top->mapToGlobal(at)); });
}

QLabel* ctlHistory::SummaryLabel(const QString& name) const { return findChild<QLabel*>(name); }

void ctlHistory::Clear()
{
    // Keeps the list's own signals quiet while it is emptied, so no handler runs on rows that are
    // going away.
    const QSignalBlocker block(m_list);
    m_list->clear();
}

// Takes the run from the first argument. Without one it answers false silently; when the presenter
// throws, the error is logged and shown before it answers false. The testing title and the
// threshold commands are set last because they depend on what the presenter learned from the run.
bool ctlHistory::Init(QVariantList& arguments)
{
    auto run = VariantToObject<IRun>(arguments.value(0));
    if (!run)
        return false;
    try {
        m_presenter->Init(run);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Varnholt_ctlHistory_Init"), QString::fromUtf8(e.what()));
        return false;
    }
    m_testingTitle->setText(m_presenter->TestingSetName());
    const bool thresholds = m_presenter->ThresholdCommandsShown();
    // The separator goes with its two commands, so hiding them does not leave a line with nothing
    // under it.
    for (const char* name : {"sep156", "mnuUpdateAllThresholds", "mnuUpdateCurrentThreshold"})
        if (auto* action = m_menu->findChild<QAction*>(QLatin1String(name)))
            action->setVisible(thresholds);
    return true;
}

// A panel without a run goes through the whole of Init, title and menu included; one that already
// has a run only passes the new one to the presenter. An exception from the presenter here is
// logged without a message to the user.
void ctlHistory::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString&)
{
    try {
        if (!m_presenter->Run()) {
            QVariantList arguments{ObjectToVariant<IRun>(run)};
            Init(arguments);
            return;
        }
        m_presenter->Restore(run);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("ctlHistory::Restore"), QString::fromUtf8(e.what()));
    }
}

void ctlHistory::ProcessCommand(PanelSender, long id, QString&)
{
    // Handled before the test for a run, so the states are brought up to date even when there is
    // none; the helpers then get a null pointer.
    if (id == hubevent::kChildActivated) {
        IRun* run = m_presenter->Run().get();
        foundation::StateHelper::UpdateRunStates(run);
        foundation::StateHelper::GetRunSummaryText(run, 1);
        foundation::StateHelper::UpdateRunKindStates(this, run);
        return;
    }
    const auto& run = m_presenter->Run();
    if (!run || !run->HasModels())
        return;
    // Edits to models only notify the presenter and return, without filling a list that has not
    // been needed so far.
    switch (id) {
    case cmd::kChangeSeedModel:
    case cmd::kAddNeutralGene:
    case cmd::kAddNeutralGenesToModel:
    case cmd::kChangeSeedModelWithConstants: m_presenter->ModelsEdited(); return;
    default: break;
    }
    // The list may not have been filled yet when a command arrives from outside the panel. Only
    // the commands carried out below cause the fill; other ids pass through without that cost. A
    // command added to the switch below that works on the list belongs in this condition too.
    if (!m_presenter->List()
        && (id == cmd::kSetWorkingStatistic || id == cmd::kImportModels || id == cmd::kAddSimpleModels
            || id == cmd::kDeleteActiveModel || id == cmd::kKeepActiveModelOnly || id == cmd::kUpdateAllThresholds
            || id == cmd::kUpdateCurrentThreshold))
        m_presenter->FillModelList();
    switch (id) {
    case cmd::kSetWorkingStatistic: SetFavoriteStatistic(); break;
    case cmd::kImportModels: ImportModels(); break;
    case cmd::kAddSimpleModels: AddSimpleModels(); break;
    case cmd::kDeleteActiveModel: m_presenter->DeleteActiveModel(); break;
    case cmd::kKeepActiveModelOnly: m_presenter->KeepActiveModel(); break;
    case cmd::kUpdateAllThresholds: m_presenter->UpdateAllThresholds(); break;
    case cmd::kUpdateCurrentThreshold: m_presenter->UpdateCurrentThreshold(); break;
    default: break;
    }
}

// A null row list asks for the text of all rows; CopySelected passes the highlighted ones instead.
void ctlHistory::Copy() { SetClipboardText(m_presenter->ListText(nullptr)); }

void ctlHistory::CopySelected()
{
    const auto rows = HighlightedRows();
    SetClipboardText(m_presenter->ListText(&rows));
}

// Copying is the one operation offered, and only once there is a run to copy from.
bool ctlHistory::Supports(long operation) { return operation == kCopyOperation && m_presenter->Run() != nullptr; }

QString ctlHistory::GetCaption(long operation)
{
    return operation == kCopyOperation ? QStringLiteral("&Copy History") : QString();
}

void ctlHistory::Dispose(bool)
{
    m_presenter->Dispose();
    m_mdiParent = nullptr;
}

// Answers the highlighted rows in list order, counted from 1: with the first and third row
// highlighted, the result is 1 and 3. It is empty when nothing is highlighted.
std::vector<long> ctlHistory::HighlightedRows() const
{
    std::vector<long> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            rows.push_back(i + 1);
    return rows;
}

void ctlHistory::DeleteSelected() { m_presenter->DeleteSelectedModels(HighlightedRows()); }
void ctlHistory::KeepSelected() { m_presenter->KeepSelectedModels(HighlightedRows()); }

// Sets which commands are on before the menu appears. With one model in the history, keeping and
// renaming are off, but deleting the highlighted row stays on. A null point only updates these
// states and opens no menu.
void ctlHistory::OpenListMenu(const QPoint& globalPosition)
{
    const auto& run = m_presenter->Run();
    if (!run)
        return;
    const long n = static_cast<long>(HighlightedRows().size());
    auto action = [this](const char* name) { return m_menu->findChild<QAction*>(QLatin1String(name)); };
    const bool single = run->Models()->Count() == 1;
    action("mnuKeepActiveModel")->setEnabled(!single);
    action("mnuRenameAllModels")->setEnabled(!single);
    action("mnuKeepSelectedModels")->setEnabled(!single && n != 0);
    action("mnuDeleteSelectedModels")->setEnabled(n > 0);
    action("mnuCopySelected")->setEnabled(n > 0);
    if (!globalPosition.isNull())
        m_menu->popup(globalPosition);
}

void ctlHistory::ShowDialog(QDialog& dialog)
{
    if (RunDialog)
        RunDialog(dialog);
}

void ctlHistory::SetFavoriteStatistic()
{
    const auto& run = m_presenter->Run();
    if (!run)
        return;
    frmWorkingStatistic dialog(this);
    dialog.Init(*run);
    dialog.SetSelectedStatistic(m_presenter->WorkingStatistic());
    ShowDialog(dialog);
    // The choice counts only when the dialog was closed with OK; otherwise the working statistic
    // stays as it was.
    if (dialog.OKPressed)
        m_presenter->ChangeWorkingStatistic(dialog.SelectedStatistic());
}

void ctlHistory::ImportModels()
{
    // A copy of the shared pointer, not a reference, so the run stays alive while the dialog is
    // open, whatever the presenter does with its own pointer meanwhile.
    const auto run = m_presenter->Run();
    if (!run || !AskImportFile)
        return;
    const QString path = AskImportFile();
    if (path.isEmpty())
        return;
    // Called only once a file has been chosen, so cancelling the file question leaves the
    // presenter untouched.
    m_presenter->BeforeImport();
    frmImportModels dialog(run, this);
    dialog.AskFile = AskImportFile;
    // When the file cannot be shown or its opening was stopped, the other run is still let go, and
    // AfterImport is skipped because no model was copied.
    if (!dialog.Init(path)) {
        dialog.Presenter().DisposeImportedRun();
        return;
    }
    ShowDialog(dialog);
    // The other run is released before AfterImport starts its work. The figures read below are
    // plain fields of the dialog's presenter and do not need that run. AfterImport is also called
    // with a count of 0, when the user closed the dialog without importing.
    dialog.Presenter().DisposeImportedRun();
    m_presenter->AfterImport(dialog.Presenter().ImportedCount(), dialog.Presenter().NeedsRoundingThresholdRecalc(),
                             dialog.Presenter().ImportedModelsProblemCategory());
}

void ctlHistory::AddSimpleModels()
{
    const auto run = m_presenter->Run();
    if (!run)
        return;
    frmAddSimpleModels dialog(run, this);
    if (!dialog.Init())
        return;
    ShowDialog(dialog);
    // The count covers all additions made while the dialog was open, so the presenter is told
    // once, and not at all when nothing was added.
    if (dialog.Presenter().AddedVariables())
        m_presenter->AfterAddSimpleModels(dialog.Presenter().AddedVariablesCount());
}

// ------------------------------------------------------------- the view

void ctlHistory::Raise(int event, QVariantList& arguments)
{
    // The host is looked up at each event; with none found, the event is dropped.
    if (auto* host = FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

// Starts a wait, or turns the form already up into the next one by giving it a new maximum and new
// texts and resetting it, so consecutive steps share one form. Clearing m_saveWait makes
// UpdateSaveWait ignore shares from a save that this wait has replaced.
void ctlHistory::BeginWait(const QString& title, long long maximum, const QString& counterText)
{
    m_saveWait = false;
    if (!m_wait)
        foundation::WaitHelpers::ShowWait(m_wait, 0, static_cast<long>(maximum), title, counterText, this);
    else {
        m_wait->MaxValue(static_cast<long>(maximum));
        m_wait->SetFormCaption(title);
        m_wait->SetCaptionText(counterText);
        m_wait->Reset();
    }
}

namespace {
constexpr long kSaveWaitScale = 1000; // the save's share on the bar, in thousandths
}

void ctlHistory::BeginSaveWait()
{
    BeginWait(QStringLiteral("Save"), kSaveWaitScale, QString());
    UpdateWait(0, QStringLiteral("Saving the run..."));
    // Set last, because BeginWait clears it.
    m_saveWait = true;
}

void ctlHistory::UpdateSaveWait(double share)
{
    if (m_saveWait && m_wait)
        m_wait->SetCounter(static_cast<long>(std::clamp(share, 0.0, 1.0) * kSaveWaitScale));
}

void ctlHistory::SetWaitTitle(const QString& title)
{
    if (m_wait)
        m_wait->SetFormCaption(title);
}

// Without a wait form the events are still given a turn, so that the window keeps painting during
// the work.
void ctlHistory::UpdateWait(long long count)
{
    if (m_wait)
        m_wait->UpdateCounter(static_cast<long>(count));
    else
        QCoreApplication::processEvents();
}

void ctlHistory::UpdateWait(long long value, const QString& label)
{
    if (m_wait) {
        m_wait->SetMessage(label);
        m_wait->SetCounter(static_cast<long>(value));
    } else {
        QCoreApplication::processEvents();
    }
}

// Without a wait form there is no Stop to press, so the answer is no.
bool ctlHistory::WaitStopRequested() { return m_wait && m_wait->StopSel(); }

void ctlHistory::EndWait()
{
    // From here on, shares of a save that still arrive are ignored.
    m_saveWait = false;
    foundation::WaitHelpers::HideWait(m_wait);
}

// The message goes to the log in either case; a WarnHook, when set, takes the place of the prompt.
void ctlHistory::Warn(const QString& message)
{
    foundation::Logger::Log(QStringLiteral("ctlHistory"), message);
    if (WarnHook)
        WarnHook(message);
    else
        foundation::UserPromptLib::PromptWarn(message);
}

// Logs the message under the place it came from, then leaves showing it to Warn, which logs it
// once more under the panel's name.
void ctlHistory::ReportError(const QString& source, const QString& message)
{
    foundation::Logger::Log(source, message);
    Warn(message);
}

void ctlHistory::SetBusy(bool busy)
{
    // Idle again, a button is on only where the run allows it: the tests
    // need testing data.
    for (int i = 0; i < testaction::kButtonCount; ++i)
        m_buttons[static_cast<std::size_t>(i)]->setEnabled(!busy && m_presenter->ButtonEnabled(i));
    m_list->setEnabled(!busy);
    for (auto* labels : {&m_fitness, &m_workStat, &m_avgFitness, &m_avgWorkStat})
        for (QLabel* label : *labels)
            label->setEnabled(!busy);
}

bool ctlHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

// The first four columns take the width of their own texts or headers, and the others split the
// remaining room evenly. The text widths come from m_widest, which Refreshed measures, so after
// new texts this must run behind that measuring.
void ctlHistory::FitColumns()
{
    QHeaderView* header = m_list->header();
    // The room a cell leaves around its text.
    QStyle* style = m_list->style();
    // Both sides of the text count: a style margin of 2 gives 2 * (2 + 1) + 4 = 10 pixels.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1) + 4;
    // The first column draws its check box before the model's number.
    const int checkBox = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_list)
                         + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, m_list);
    int used = 0;
    for (int c = 0; c < 4; ++c) {
        const int contents = m_widest[std::size_t(c)] + margin + (c == 0 ? checkBox : 0);
        const int width = std::max(header->sectionSizeHint(c), contents);
        header->resizeSection(c, width);
        used += width;
    }
    int widest = 0;
    for (int c = 4; c < kColumnCount; ++c)
        widest = std::max(widest, m_widest[std::size_t(c)]);
    // With a viewport of 800, 320 used and four columns left to share, each gets 120. If the
    // widest text with its margin needs 140, all four get 140 and the list scrolls across. When
    // the first columns already take more than the viewport the share is negative, and the text
    // width decides.
    const int share = (m_list->viewport()->width() - used) / (kColumnCount - 4);
    for (int c = 4; c < kColumnCount; ++c)
        header->resizeSection(c, std::max(share, widest + margin));
}

// Brings the widgets in line with the presenter: first the rows, then the column widths measured
// from them, then the summary and the buttons. It can be called again at any time, since it reuses
// the items and overwrites whatever they showed.
void ctlHistory::Refreshed()
{
    const auto& headers = m_presenter->Headers();
    // Tells the itemChanged handler that check marks now change by the fill, not by a click;
    // otherwise a fill could start the choice of another model.
    m_filling = true;
    {
        const QSignalBlocker block(m_list);
        m_list->setHeaderLabels(QStringList(headers.begin(), headers.end()));
        const auto& rows = m_presenter->Rows();
        // Rows are reused: a fill after a test keeps the list where it was.
        while (m_list->topLevelItemCount() > static_cast<int>(rows.size()))
            delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
        // New items are completed while they belong to no list and are then added in one go. The
        // list's count therefore stays the same during the loop, and each row beyond it gets an
        // item of its own.
        QList<QTreeWidgetItem*> added;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            QTreeWidgetItem* item =
                static_cast<int>(r) < m_list->topLevelItemCount() ? m_list->topLevelItem(static_cast<int>(r)) : nullptr;
            if (!item) {
                item = new QTreeWidgetItem;
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                for (int c = 1; c < kColumnCount; ++c)
                    item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
                added << item;
            }
            const auto& row = rows[r];
            const QColor color{QRgb(row.Color)};
            for (int c = 0; c < kColumnCount; ++c) {
                item->setText(c, row.Texts[static_cast<std::size_t>(c)]);
                item->setForeground(c, color);
                // Columns 4 and 6 hold training figures, 5 and 7 testing ones.
                const bool stale = c >= 4 && (c % 2 == 0 ? row.TrainingStale : row.TestingStale);
                // Set to an empty text as well, since a reused item may still carry the tip of the
                // model it showed before.
                item->setToolTip(c, stale ? foundation::StaleStats::ToolTip() : QString());
            }
            item->setCheckState(0, row.Checked ? Qt::Checked : Qt::Unchecked);
        }
        m_list->addTopLevelItems(added);
        // A row shows another model after a sort, a keep or a delete: no
        // highlight of the earlier rows stays for the commands of the
        // highlighted rows to take for the user's choice.
        m_list->selectionModel()->clear();
    }
    m_filling = false;
    // Measured from zero each time, so the columns can also become narrower when the long texts
    // are gone.
    m_widest.fill(0);
    const QFontMetrics metrics = m_list->fontMetrics();
    for (const auto& row : m_presenter->Rows())
        for (std::size_t c = 0; c < row.Texts.size(); ++c)
            m_widest[c] = std::max(m_widest[c], metrics.horizontalAdvance(row.Texts[c]));
    FitColumns();
    const HistorySummary& s = m_presenter->Summary();
    // Index 0 is the training figure and index 1 the testing one, as in the label arrays that
    // addRow fills.
    for (std::size_t i = 0; i < 2; ++i) {
        m_fitness[i]->setText(s.BestFitness[i]);
        m_workStat[i]->setText(s.BestWorkStat[i]);
        m_avgFitness[i]->setText(s.AvgFitness[i]);
        m_avgWorkStat[i]->setText(s.AvgWorkStat[i]);
        // A figure is shown whole: the band scrolls across rather than cut it.
        for (QLabel* value : {m_fitness[i], m_workStat[i], m_avgFitness[i], m_avgWorkStat[i]})
            value->setMinimumWidth(std::max(kValueWidth, value->sizeHint().width()));
    }
    m_capWorkStat->setText(s.CapBestWorkStat);
    m_capAvgWorkStat->setText(s.CapAvgWorkStat);
    // During a test the buttons stay as SetBusy left them; turning them on here would allow a
    // second test inside the first. SetBusy(false) turns them on again.
    if (!m_presenter->Busy())
        for (int i = 0; i < testaction::kButtonCount; ++i)
            m_buttons[static_cast<std::size_t>(i)]->setEnabled(m_presenter->ButtonEnabled(i));
}

void ctlHistory::SetClipboardText(const QString& text) { foundation::ClipBoardHelpers::CopyText(text); }

void ctlHistory::ProcessEvents() { QCoreApplication::processEvents(); }

// Hands the work a callback that tells it whether to go on, and answers whether the user stopped
// it. The work's own outcome does not come back this way: the 0 returned inside is a filler, so
// the caller has to capture any result in the work function.
bool ctlHistory::RunBehindWait(const QString& title,
                               const std::function<void(const work::ContinueCallback& goOn)>& work)
{
    bool cancelled = false;
    foundation::WaitHelpers::RunBehindWait(
        title, QString(), this,
        [&](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            // The engine tells no share: the bar stands at its start.
            progress(0.0);
            work(goOn);
            return 0L;
        },
        cancelled);
    return cancelled;
}

namespace {
// The constant exists for its initializer, which registers the panel under its class name when the
// program or library is loaded, before anyone can ask for it by that name. A parent that is not a
// widget becomes null in the cast, and the panel is then created without a parent.
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlHistory"),
        [](QObject* parent) -> QObject* { return new ctlHistory(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace history
