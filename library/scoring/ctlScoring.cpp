/*
 * Builds the scoring panel's widgets and carries state between them and ScoringPresenter, which
 * keeps the choices and runs the scoring. Choices travel in through SyncChoices, which has to come
 * before SaveSettings or Start because the presenter sees only its own fields, not the widgets.
 * Results travel back through StateChanged, which redraws the panel from the presenter's public
 * fields. Scoring runs on the presenter's thread, so after a start a timer on the GUI thread polls
 * it until Poll returns false. Restore initialises the panel on its first call and afterwards only
 * changes the tab and the active state.
 */
#include "library/scoring/ctlScoring.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IRun.h"
#include "library/datasel/DataSelector.h"
#include "library/datasel/DataTree.h"
#include "interfaces/IPanelHost.h"
#include "library/foundation/HandlerGuard.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/MruList.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "library/model/ScoringHelpers.h"
#include "platform/automation/ClassRegistry.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace scoring {

namespace {
// Interval of the progress timer in milliseconds: 20 looks a second at the running job.
constexpr int kPollMs = 50;
// The progress bar counts in thousandths, the unit of ScoringPresenter::Permille, so 250 records
// of 1000 put the bar at 250, a quarter of its range.
constexpr int kProgressScale = 1000;
// The one operation code that Supports accepts.
constexpr long kCopyOperation = 1;
const QString kRecentSection = QStringLiteral("ScoringOutputPaths");
} // namespace

// The presenter has to exist before Build, because the handlers connected there use it. It keeps a
// reference to this object as its view.
ctlScoring::ctlScoring(QWidget* parent)
    : QWidget(parent)
    , m_presenter(std::make_unique<ScoringPresenter>(*this))
    , m_recent(std::make_unique<foundation::MruList>())
{
    Build();
}

// The presenter is disposed in the destructor's body, while the child widgets and this class's
// IScoringView overrides still exist; the base class deletes the children only afterwards.
ctlScoring::~ctlScoring() { m_presenter->Dispose(); }

// Creates the widgets first and connects the panel's handlers near the end, so adding tabs and
// filling lists here triggers none of them. The object names are more than labels: Control looks
// widgets up by them, and the presenter passes some of them to Focus, so renaming one breaks that
// lookup.
void ctlScoring::Build()
{
    setObjectName(QStringLiteral("ctScoring"));
    // In a window smaller than the sources and the output need side by
    // side, the output goes under the sources, and the panel scrolls down
    // rather than draw one over the other (FitColumns).
    auto* panelLayout = new QVBoxLayout(this);
    // The scrolled content has a layout with margins of its own; margins here as well would indent
    // the panel twice.
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_body = new QScrollArea(this);
    m_body->setObjectName(QStringLiteral("scrScoringBody"));
    m_body->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, which the two columns need in order to stretch
    // and to be rearranged by FitColumns.
    m_body->setWidgetResizable(true);
    panelLayout->addWidget(m_body);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pnlScoringBody"));
    auto* top = new QBoxLayout(QBoxLayout::LeftToRight, content);
    // Kept because FitColumns later changes this layout's direction.
    m_columns = top;

    // Sources.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tcMain"));
    auto* database = new QWidget(m_tabs);
    database->setObjectName(QStringLiteral("picDatabase"));
    auto* dbLayout = new QVBoxLayout(database);
    m_tree = new datasel::DataTree(database);
    m_tree->setObjectName(QStringLiteral("dtTree"));
    dbLayout->addWidget(m_tree, 1);
    m_selectedVars = new QLabel(database);
    m_selectedVars->setObjectName(QStringLiteral("lblSelectedVariables"));
    m_selectedVars->setAlignment(Qt::AlignRight);
    dbLayout->addWidget(m_selectedVars);
    auto* text = new QWidget(m_tabs);
    text->setObjectName(QStringLiteral("picText"));
    auto* textLayout = new QVBoxLayout(text);
    auto* frame = new QGroupBox(QStringLiteral(" Source File "), text);
    frame->setObjectName(QStringLiteral("frSourceFile"));
    auto* frameLayout = new QVBoxLayout(frame);
    m_selector = new datasel::DataSelector(frame);
    m_selector->setObjectName(QStringLiteral("dsText"));
    frameLayout->addWidget(m_selector);
    textLayout->addWidget(frame);
    m_tabs->addTab(database, QStringLiteral("Databases"));
    m_tabs->addTab(text, QStringLiteral("Text Files"));
    // Also the least width FitColumns reserves for the sources.
    m_tabs->setMinimumWidth(320);
    top->addWidget(m_tabs, 2);

    // Output, progress and preview.
    auto* right = new QVBoxLayout;
    auto* output = new QGroupBox(QStringLiteral(" Output  "), this);
    output->setObjectName(QStringLiteral("frOutput"));
    auto* form = new QFormLayout(output);
    m_outputType = new QComboBox(output);
    m_outputType->setObjectName(QStringLiteral("cmbOutputType"));
    model::ScoringHelpers::FillOutputTypeList(*m_outputType);
    form->addRow(QStringLiteral("Model Output:"), m_outputType);
    auto* pathRow = new QHBoxLayout;
    m_path = new QComboBox(output);
    m_path->setObjectName(QStringLiteral("cmbPath"));
    m_path->setEditable(true);
    // Typing a path and pressing Enter adds nothing to the list by itself; new entries come
    // through AddRecentOutputPath.
    m_path->setInsertPolicy(QComboBox::NoInsert);
    // Sizes the box for 24 characters instead of its longest entry, so one long recent path cannot
    // widen the whole output column.
    m_path->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_path->setMinimumContentsLength(24);
    m_fileOutput = new QPushButton(QStringLiteral("..."), output);
    m_fileOutput->setObjectName(QStringLiteral("cmdFileOutput"));
    m_fileOutput->setToolTip(QStringLiteral("Choose the output file"));
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_fileOutput);
    form->addRow(QStringLiteral("Path:"), pathRow);
    m_content = new QComboBox(output);
    m_content->setObjectName(QStringLiteral("cmbContent"));
    m_content->addItem(QStringLiteral("Predictor variables plus output"), content::kInputsAndOutput);
    m_content->addItem(QStringLiteral("Output only"), content::kOutputOnly);
    form->addRow(QStringLiteral("Content:"), m_content);
    m_separator = new QComboBox(output);
    m_separator->setObjectName(QStringLiteral("cmbSepOut"));
    const QStringList captions = datasel::SeparatorCaptions();
    // A caption's position is stored as its separator code and later goes to the presenter as
    // Separator, so the captions have to stand in the order of the datasel::separator codes.
    for (int code = 0; code < captions.size(); ++code)
        m_separator->addItem(captions[code], code);
    form->addRow(QStringLiteral("Separator:"), m_separator);
    auto* line = new QFrame(output);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    form->addRow(line);
    m_sampleNo = new QLabel(output);
    m_sampleNo->setObjectName(QStringLiteral("lblSampleNo"));
    form->addRow(QStringLiteral("Record:"), m_sampleNo);
    // The share of the source's records scored.
    m_progress = new QProgressBar(output);
    m_progress->setObjectName(QStringLiteral("prgRecords"));
    m_progress->setRange(0, kProgressScale);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    form->addRow(QString(), m_progress);
    m_output = new QLineEdit(output);
    m_output->setObjectName(QStringLiteral("txtOutput"));
    m_output->setReadOnly(true);
    m_output->setFrame(false);
    form->addRow(QStringLiteral("Output:"), m_output);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_start = new QPushButton(QStringLiteral("Start"), output);
    m_start->setObjectName(QStringLiteral("cmdStart"));
    m_stop = new QPushButton(QStringLiteral("Stop"), output);
    m_stop->setObjectName(QStringLiteral("cmdStop"));
    // Escape acts as a click on Stop. Qt ignores the shortcut of a disabled button, so the key
    // does nothing here unless StopEnabled is set.
    m_stop->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    form->addRow(buttons);
    right->addWidget(output);
    // No column until scoring shows its first records: an empty grid shows
    // no numbered header.
    m_grid = new QTableWidget(0, 0, this);
    m_grid->setObjectName(QStringLiteral("dgData"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    right->addWidget(m_grid, 1);
    // The summary of the last scoring, whole: it wraps to a second line
    // rather than lose its beginning.
    m_legend = new QLabel(this);
    m_legend->setObjectName(QStringLiteral("txtLegend"));
    m_legend->setWordWrap(true);
    m_legend->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_legend->setAutoFillBackground(true);
    m_legend->setBackgroundRole(QPalette::Button);
    right->addWidget(m_legend);
    top->addLayout(right, 3);
    m_outputColumn = right;
    // The scroll area takes ownership of the content widget, which was created without a parent.
    m_body->setWidget(content);
    // The viewport is watched, not the panel, because its width is what the columns really get: a
    // vertical scroll bar takes its share from it.
    m_body->viewport()->installEventFilter(this);

    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("ctxTable"));
    QAction* copy = m_gridMenu->addAction(QStringLiteral("Copy Data"));
    copy->setObjectName(QStringLiteral("mnuCopyData"));
    connect(copy, &QAction::triggered, this, [this] { CopyGrid(); });
    // A table reports the click in the coordinates of its viewport. Mapping from the grid itself
    // would shift the menu by the size of the headers.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_gridMenu->popup(m_grid->viewport()->mapToGlobal(at)); });

    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, [this] {
        // The timer stops in two cases: Poll reports that no job runs any more, or the guarded
        // call reports failure. The second keeps a failing poll from being repeated at every tick.
        const bool polled = foundation::Guarded(QStringLiteral("Varnholt_ctlScoring_Poll"), [this] {
            if (!m_presenter->Poll())
                m_poll->stop();
        });
        if (!polled)
            m_poll->stop();
    });

    // Handlers.
    connect(m_start, &QPushButton::clicked, this, &ctlScoring::StartClicked);
    connect(m_stop, &QPushButton::clicked, this, &ctlScoring::StopClicked);
    connect(m_fileOutput, &QPushButton::clicked, this, &ctlScoring::ChooseOutputFile);
    connect(m_tabs, &QTabWidget::currentChanged, this, &ctlScoring::TabChanged);
    // Qt emits activated for a choice the user makes, not for setCurrentIndex, so showing stored
    // choices does not write the settings again.
    connect(m_content, &QComboBox::activated, this, [this] {
        if (SuspendEvents())
            return;
        SyncChoices();
        m_presenter->SaveSettings();
    });
    connect(m_separator, &QComboBox::activated, this, [this] {
        if (SuspendEvents())
            return;
        SyncChoices();
        m_presenter->SaveSettings();
    });
    connect(m_path, &QComboBox::activated, this, [this] {
        if (SuspendEvents())
            return;
        m_path->setToolTip(m_path->currentText());
        AddRecentOutputPath(m_path->currentText());
    });
    connect(m_path, &QComboBox::editTextChanged, this, [this] { UpdateStartState(); });
    connect(m_tree, &datasel::DataTree::SelectionChanged, this, [this] {
        SyncChoices();
        m_presenter->SaveSettings();
    });
    // Choosing a table is enough to offer Start; whether its columns fit the model is checked when
    // scoring starts. StateChanged still keeps the button disabled while a job runs.
    connect(m_tree, &datasel::DataTree::TableChosen, this, [this] {
        SyncChoices();
        m_presenter->SaveSettings();
        m_presenter->StartEnabled = true;
        StateChanged();
    });
    // The label turns red when the chosen count does not match the model's inputs; an empty style
    // sheet restores the normal colour once it does.
    connect(m_tree, &datasel::DataTree::VariablesCounted, this, [this](long count) {
        QString tooltip;
        bool matches = false;
        m_selectedVars->setText(m_presenter->VariablesLabel(count, tooltip, matches));
        m_selectedVars->setToolTip(tooltip);
        m_selectedVars->setStyleSheet(matches ? QString() : QStringLiteral("color: red;"));
    });
    // Only makes Start available. The presenter learns of the file at the next SyncChoices, at the
    // latest when Start is clicked.
    connect(m_selector, &datasel::DataSelector::FileChosen, this, [this] {
        m_presenter->StartEnabled = true;
        StateChanged();
    });

    m_start->setEnabled(false);
    m_stop->setEnabled(false);
}

// Finds a widget at any depth by its object name; null when there is none of that name.
QWidget* ctlScoring::Control(const QString& name) const { return findChild<QWidget*>(name); }

// The state that Restore accepts back: "0" for databases, "1" for text files. Before
// initialisation it is "0" whatever tab is showing.
QString ctlScoring::Status() const { return QString::number(m_initialised ? m_tabs->currentIndex() : 0); }

// Expects the run as argument 0 and returns false, with nothing changed, when it is missing or of
// another type. The order matters: the old contents are cleared, the presenter loads the run's
// settings, the recent paths fill the path box, and only then does ShowChoices put the presenter's
// values on top.
bool ctlScoring::Init(QVariantList& arguments)
{
    auto run = VariantToObject<IRun>(arguments.value(0));
    if (!run)
        return false;
    SetSuspendEvents(true);
    m_tree->SetSettingsKey(QStringLiteral("scoring"));
    m_selector->SetSettingsKey(QStringLiteral("scoring"));
    Clear();
    m_presenter->Init(run);
    try {
        m_recent->Init(kRecentSection, m_path);
    } catch (const std::exception&) {
        // The panel goes on without recent paths.
    }
    ShowChoices();
    m_outputType->setEnabled(m_presenter->OutputTypeEnabled());
    m_selectedVars->setVisible(m_tabs->currentIndex() == sourcetab::kDatabases);
    SetSuspendEvents(false);
    StateChanged();
    return true;
}

// Copies the presenter's choices into the lists. findData gives -1 for a value no entry carries,
// which leaves the list without a selection; a Content of -1 therefore shows as blank and
// SyncChoices reads it back as -1.
void ctlScoring::ShowChoices()
{
    SetSuspendEvents(true);
    m_outputType->setCurrentIndex(m_outputType->findData(m_presenter->OutputType));
    m_content->setCurrentIndex(m_content->findData(m_presenter->Content));
    m_separator->setCurrentIndex(m_separator->findData(m_presenter->Separator));
    // The run's own path wins over the newest recent one, even when it is empty.
    if (m_presenter->OutputPathStored || !m_presenter->OutputPath.isEmpty())
        m_path->setEditText(m_presenter->OutputPath);
    SetSuspendEvents(false);
}

// Copies the widgets' state into the presenter, the reverse of ShowChoices. The path loses blanks
// at both ends. Without a selection the output type becomes 0, while content and separator become
// -1, the presenter's mark for none chosen.
void ctlScoring::SyncChoices()
{
    ScoringPresenter& p = *m_presenter;
    p.Tab = m_tabs->currentIndex();
    p.TextSource = m_selector->Source();
    p.TextLayout = m_selector->Layout();
    p.DatabaseSource = m_tree->Source();
    p.DatabaseColumns = m_tree->SelectedColumns();
    p.OutputPath = m_path->currentText().trimmed();
    p.OutputType = m_outputType->currentIndex() < 0 ? 0 : m_outputType->currentData().toInt();
    p.Content = m_content->currentIndex() < 0 ? -1 : m_content->currentData().toInt();
    p.Separator = m_separator->currentIndex() < 0 ? -1 : m_separator->currentData().toInt();
}

// Puts the widgets back to their starting state without touching the presenter's fields. Init runs
// it before loading a run, so nothing of the previous sources or path stays visible.
void ctlScoring::Clear()
{
    SetSuspendEvents(true);
    m_tree->Reset();
    m_selector->Reset();
    m_path->setEditText(QString());
    m_content->setCurrentIndex(0);
    m_separator->setCurrentIndex(0);
    m_stop->setEnabled(false);
    SetSuspendEvents(false);
}

// On the first call the status picks the tab, and anything but "0" or "1" falls back to the user's
// stored tab: an empty status with a stored 1 opens the text files. On later calls such a status
// leaves the current tab alone.
void ctlScoring::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString& status)
{
    if (!m_initialised) {
        QVariantList arguments{ObjectToVariant<IRun>(run)};
        Init(arguments);
        // Set before the tab is switched: from here on Status reports the real tab and TabChanged
        // stores it.
        m_initialised = true;
        const int tab = status == QLatin1String("1")   ? sourcetab::kTextFiles
                        : status == QLatin1String("0") ? sourcetab::kDatabases
                                                       : ScoringPresenter::StoredTab();
        m_tabs->setCurrentIndex(tab);
    } else if (status == QLatin1String("1") || status == QLatin1String("0")) {
        m_tabs->setCurrentIndex(status.toInt());
    }
    SetIsActive(true);
}

// Stores the tab only after initialisation, so changes made while the panel is being set up do not
// replace the user's stored tab. On the text tab, a path and a source already present are enough
// to offer Start again.
void ctlScoring::TabChanged(int tab)
{
    m_selectedVars->setVisible(tab == sourcetab::kDatabases);
    if (m_initialised)
        ScoringPresenter::StoreTab(tab);
    if (tab == sourcetab::kTextFiles && !m_path->currentText().isEmpty() && m_selector->Source())
        m_presenter->StartEnabled = true;
    StateChanged();
}

// Reacts only to the activation of a child, when the states and the summary that depend on the run
// are brought up to date for this one.
void ctlScoring::ProcessCommand(PanelSender, long id, QString&)
{
    if (id != hubevent::kChildActivated)
        return;
    IRun* run = m_presenter->Run();
    foundation::StateHelper::UpdateRunStates(run);
    foundation::StateHelper::GetRunSummaryText(run, 1);
    foundation::StateHelper::UpdateRunKindStates(this, run);
}

// Blank paths are not remembered. A failure to record the path is only logged, and the path is
// shown all the same, so the recent list can never stop a scoring.
void ctlScoring::AddRecentOutputPath(const QString& path)
{
    if (path.trimmed().isEmpty())
        return;
    SetSuspendEvents(true);
    try {
        m_recent->Add(path);
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("ctlScoring::AddRecentOutputPath"));
    }
    // findText gives -1 when the list lacks the path, and selecting -1 empties the box; setting
    // the text afterwards shows the path in either case.
    m_path->setCurrentIndex(m_path->findText(path));
    m_path->setEditText(path);
    SetSuspendEvents(false);
}

// AskOutputPathHook, when set, stands in for the dialog. An empty answer means cancelled and
// changes nothing. The path goes into the box before SyncChoices, which reads it from there. The
// dialog itself does not ask about overwriting an existing file.
void ctlScoring::ChooseOutputFile()
{
    const QString path =
        AskOutputPathHook
            ? AskOutputPathHook()
            : QFileDialog::getSaveFileName(this, ScoringPresenter::Text(QStringLiteral("CALC_OUTPUT_FILE")), QString(),
                                           ScoringPresenter::Text(QStringLiteral("FILTER_TXT_DAT_CSV_AND_ALL_FILES")),
                                           nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    m_path->setEditText(path);
    m_path->setToolTip(path);
    SyncChoices();
    m_presenter->SaveSettings();
    AddRecentOutputPath(path);
}

// Runs at each edit of the path. On the text tab, a path and a chosen source make Start available,
// provided no job is running.
void ctlScoring::UpdateStartState()
{
    if (m_tabs->currentIndex() == sourcetab::kTextFiles && !m_path->currentText().isEmpty() && m_selector->Source()
        && !m_presenter->Running())
        m_presenter->StartEnabled = true;
    m_start->setEnabled(m_presenter->StartEnabled);
}

// Hands over the widgets' current state before starting, because edits to the path do not reach
// the presenter by themselves. StateChanged follows in both cases, since a refused start may have
// changed the presenter's state too.
void ctlScoring::StartClicked()
{
    SyncChoices();
    // A refused start leaves the preview of the last scoring as it is.
    if (m_presenter->Start()) {
        // Has to go back to 0 along with the emptied grid; otherwise ShowPreview would take the
        // first rows of the new run as already shown.
        m_shownRows = 0;
        AddRecentOutputPath(m_presenter->OutputPath);
        m_grid->clear();
        m_grid->setRowCount(0);
        m_grid->setColumnCount(0);
        m_poll->start();
    }
    StateChanged();
}

// Appends only the preview rows the grid does not have yet; m_shownRows counts those it has. With
// 5 shown and 8 in the preview, rows 5 to 7 are added. The titles are set only while no row is
// shown. Rows already drawn are not compared again, so a changed row in a preview of the same
// length would not be redrawn.
void ctlScoring::ShowPreview()
{
    const ScoringPresenter& p = *m_presenter;
    if (m_shownRows == 0 && m_grid->columnCount() != p.PreviewTitles.size() && !p.PreviewTitles.isEmpty()) {
        m_grid->setColumnCount(int(p.PreviewTitles.size()));
        m_grid->setHorizontalHeaderLabels(p.PreviewTitles);
    }
    if (m_shownRows == 0 && !p.PreviewTitles.isEmpty())
        m_grid->setHorizontalHeaderLabels(p.PreviewTitles);
    const int columns = m_grid->columnCount();
    // A shorter preview cannot be a continuation of the one shown, so the grid is emptied and
    // filled from the first row.
    if (int(p.Preview.size()) < m_shownRows) {
        m_grid->setRowCount(0);
        m_shownRows = 0;
    }
    for (std::size_t i = std::size_t(m_shownRows); i < p.Preview.size(); ++i) {
        const PreviewRow& row = p.Preview[i];
        const int r = m_grid->rowCount();
        m_grid->insertRow(r);
        // The row header carries the record's number in the source, not the row's position in the
        // grid.
        m_grid->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(row.Record)));
        // The last column is kept for the model's output. With 4 columns the values fill 0 to 2
        // and the output goes into 3; surplus values are dropped, and missing ones leave empty
        // cells without moving the output.
        for (int c = 0; c < row.Values.size() && c < columns - 1; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(row.Values[c]));
        if (columns > 0)
            m_grid->setItem(r, columns - 1, new QTableWidgetItem(row.Output));
    }
    // Scrolls only when rows were added, so other updates leave the user's scroll position alone.
    if (m_shownRows != int(p.Preview.size())) {
        m_shownRows = int(p.Preview.size());
        m_grid->scrollToBottom();
    }
}

// Passes the event on to the base class after looking at it, so the viewport still handles its own
// resize.
bool ctlScoring::eventFilter(QObject* watched, QEvent* event)
{
    if (m_body && watched == m_body->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

// Sets the columns side by side when both fit at their least widths, otherwise one under the
// other. With margins of 9, sources of 320, a spacing of 6 and an output of 400, the need is 9 +
// 320 + 6 + 400 + 9 = 744: a viewport of 744 keeps them side by side, one of 743 stacks them.
void ctlScoring::FitColumns()
{
    const QMargins margins = m_columns->contentsMargins();
    const int sources = std::max(m_tabs->minimumWidth(), m_tabs->minimumSizeHint().width());
    const int needed =
        margins.left() + sources + m_columns->spacing() + m_outputColumn->minimumSize().width() + margins.right();
    const auto direction = needed <= m_body->viewport()->width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_columns->direction() != direction)
        m_columns->setDirection(direction);
}

// Redraws everything that depends on the presenter. It is called by the presenter and by this
// panel's own handlers, so it must only read the state and never start an action.
void ctlScoring::StateChanged()
{
    const ScoringPresenter& p = *m_presenter;
    m_start->setEnabled(p.StartEnabled && !p.Running());
    m_stop->setEnabled(p.StopEnabled);
    m_sampleNo->setText(p.SampleNo);
    ShowProgress();
    m_output->setText(p.LastOutput);
    m_legend->setText(p.Legend);
    m_legend->setToolTip(p.Legend);
    ShowPreview();
}

// A completed run shows a full bar whatever its counts say. A stopped run keeps the share it
// reached, or 0 if the total was never known, since Permille then gives -1.
void ctlScoring::ShowProgress()
{
    const ScoringPresenter& p = *m_presenter;
    int permille = ScoringPresenter::Permille(p.RecordsDone, p.TotalRecords);
    if (!p.Running() && p.LastOutcome().Completed)
        permille = kProgressScale;
    if (permille < 0 && p.Running()) {
        // Counting the records: a bar that shows work without a share.
        m_progress->setRange(0, 0);
        return;
    }
    m_progress->setRange(0, kProgressScale);
    m_progress->setValue(std::max(0, permille));
}

// An unknown name is ignored.
void ctlScoring::Focus(const QString& name)
{
    if (QWidget* w = Control(name))
        w->setFocus();
}

// A hook, when set, takes the message instead of the dialog; PromptQuestion works the same way.
void ctlScoring::PromptInfo(const QString& message)
{
    if (InfoHook)
        InfoHook(message);
    else
        foundation::UserPromptLib::PromptInfo(message);
}

bool ctlScoring::PromptQuestion(const QString& message)
{
    return QuestionHook ? QuestionHook(message) : foundation::UserPromptLib::PromptQuestion(message);
}

// The arguments go to the host by reference, which is how its cancel answer gets back to the
// presenter. Without a host nothing happens and they stay as the presenter filled them.
void ctlScoring::Raise(int event, QVariantList& arguments)
{
    if (auto* host = FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

// Copies the preview as text, with tabs between cells and CR LF between lines, the titles first.
// Two columns and one row give "x, tab, Output, CR LF, 1, tab, 0.5". Missing titles or cells
// become empty text so that the columns stay aligned. The record numbers in the row header are not
// copied.
bool ctlScoring::CopyGrid()
{
    QStringList lines;
    QStringList titles;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        titles.append(m_grid->horizontalHeaderItem(c) ? m_grid->horizontalHeaderItem(c)->text() : QString());
    lines.append(titles.join(u'\t'));
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_grid->columnCount(); ++c)
            cells.append(m_grid->item(r, c) ? m_grid->item(r, c)->text() : QString());
        lines.append(cells.join(u'\t'));
    }
    return foundation::ClipBoardHelpers::SetClipboardText(lines.join(QStringLiteral("\r\n")));
}

// The record label is empty until a record number is shown, so it serves as the sign that there is
// something to copy. Supports uses the same test.
void ctlScoring::Copy()
{
    if (!m_sampleNo->text().isEmpty())
        CopyGrid();
}

bool ctlScoring::Supports(long operation)
{
    return m_presenter->Run() && operation == kCopyOperation && !m_sampleNo->text().isEmpty();
}

QString ctlScoring::GetCaption(long) { return QStringLiteral("&Copy Data"); }

// The current tab as text, for example "sel=1" for the text files.
QString ctlScoring::Context() const { return QStringLiteral("sel=%1").arg(m_tabs->currentIndex()); }

// The timer is stopped first so that no later tick polls a disposed presenter.
void ctlScoring::Dispose(bool)
{
    m_poll->stop();
    m_presenter->Dispose();
}

namespace {
// Registers the panel during static initialisation, so that it can be created by its class name;
// the value itself only gives the lambda a reason to run. A parent that is not a widget becomes
// null in the cast, and the panel is then created without a parent.
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlScoring"),
        [](QObject* parent) -> QObject* { return new ctlScoring(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace scoring
