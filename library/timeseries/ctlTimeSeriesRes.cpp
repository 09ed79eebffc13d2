/*
 * Shows the Predictions panel with Qt widgets and passes what the user does to a
 * TimeSeriesPresenter, which holds the state and calls back through the view interface. User
 * signals go to the presenter; it answers with StateChanged, and ShowState then copies its whole
 * state into the widgets. While that copy runs, m_updating keeps the widgets' own signals from
 * going back as user input. Resizes take another path, through eventFilter, which refits the top
 * bar, the statistics and the grid columns without asking the presenter to compute again. Long
 * work runs through RunFilling, behind a wait form when one is asked for.
 */
#include "library/timeseries/ctlTimeSeriesRes.h"
#include "library/foundation/ComboBoxAPI.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IErrorHandler.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/charts/ModelSelector.h"
#include "interfaces/IPanelHost.h"
#include "library/foundation/ScrolledBody.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/foundation/shFolderWrapper.h"
#include "library/results/StatsFormatters.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/charts/ChartControl.h"
#include "platform/controls/MRVNFlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace timeseries {

namespace {

// The least height of the predictions table beside the chart: a few rows.
constexpr int kGridMinimumHeight = 120;
// The grid's columns fit the texts of every record of a table up to this
// size; a cell leaves this much room beside its text.
constexpr long kGridRecordsMeasured = 20000;
constexpr int kCellPaddingPixels = 12;

// The copy operation of the clipboard interface.
constexpr long kClipboardCopy = 1;
// The right mouse button of the controls' mouse events.
constexpr int kRightButton = 2;

// Statistic labels of the strip: index, in the order they are laid out
// (columns of two).
constexpr int kLabelOrder[] = {16, 17, 19, 18, 20, 21, 2, 22, 1, 4, 15};

// Marks a flag for the length of a scope, including when the scope is left by an exception. The
// destructor clears the flag instead of restoring its former value, so two guards on the same flag
// must not be nested: the inner one would end the outer one's protection.
struct Busy {
    explicit Busy(bool& flag) : m_flag(flag) { m_flag = true; }
    ~Busy() { m_flag = false; }
    bool& m_flag;
};

} // namespace

// The order matters. The presenter is made first because the connections in Build call it, Build
// makes the grid and chart that BindControls hands over, and ShowState comes last because it
// writes to widgets that Build has made.
ctlTimeSeriesRes::ctlTimeSeriesRes(QWidget* parent)
    : QWidget(parent)
    , m_presenter(std::make_unique<TimeSeriesPresenter>(this))
{
    setObjectName(QStringLiteral("ctlTimeSeriesRes"));
    Build();
    m_presenter->BindControls(m_grid, m_chart);
    controls::DataGridHelper::HookMouseWheel(this, m_grid);
    ShowState();
}

// Dispose makes the same two calls, so both run a second time when a disposed panel is destroyed.
ctlTimeSeriesRes::~ctlTimeSeriesRes()
{
    foundation::WaitHelpers::HideWait(m_wait);
    controls::DataGridHelper::UnhookMouseWheel(m_grid);
}

// The name serves twice, as the Qt object name and as the key in m_controls. A second label under
// the same name would take over the entry, and Control would no longer find the first. The parent
// widget owns the label.
QLabel* ctlTimeSeriesRes::AddLabel(const QString& name, QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    m_controls[name] = label;
    return label;
}

// Gives null for a name that was never entered; ShowState relies on this to pass over statistics
// that have no label in the strip.
QWidget* ctlTimeSeriesRes::Control(const QString& name) const
{
    auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

// Makes the widgets first and connects them at the end. The names given here are more than
// decoration: ShowState, PlaceTopBar, the event filter and the context menu loop find widgets by
// them, so a renamed widget silently drops out of that handling.
void ctlTimeSeriesRes::Build()
{
    // The whole panel scrolls in a window too small for it, so that the
    // statistics never overlap and the table keeps a few rows.
    auto* panelLayout = new QVBoxLayout(this);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new foundation::ScrolledBody(QStringLiteral("scrPredictionsBody"), QStringLiteral("pnlPredictionsBody"),
                                              this);
    panelLayout->addWidget(body);
    // The bar and the statistics fit the room of the body's view, which a
    // panel shown for the first time learns only after its own resize.
    m_bodyView = body->viewport();
    m_bodyView->installEventFilter(this);
    QVBoxLayout* outer = body->Rows();
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("frTop"));
    top->setAutoFillBackground(true);
    QPalette palette = top->palette();
    palette.setColor(QPalette::Window, QColor(0xE8, 0xE9, 0xEE));
    top->setPalette(palette);
    m_controls[top->objectName()] = top;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(6, 4, 6, 4);

    // Two parts of the top bar that stack in a narrow window (PlaceTopBar).
    auto* row = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    row->addWidget(AddLabel(QStringLiteral("lblReportTitles(0)"), top, QStringLiteral("Predictions:")));
    m_prediction = new QLineEdit(QStringLiteral("0"), top);
    m_prediction->setObjectName(QStringLiteral("txtPrediction"));
    m_prediction->setMaxLength(4);
    m_prediction->setFixedWidth(60);
    // Digits only: any other key is dropped.
    m_prediction->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_prediction));
    m_prediction->installEventFilter(this);
    row->addWidget(m_prediction);
    m_predict = new QPushButton(QStringLiteral("Predict"), top);
    m_predict->setObjectName(QStringLiteral("cmdPredict"));
    row->addWidget(m_predict);
    row->addSpacing(12);
    row->addWidget(AddLabel(QStringLiteral("lblReportTitles(1)"), top, QStringLiteral("Chart:")));
    m_resultsToShow = new QComboBox(top);
    m_resultsToShow->setObjectName(QStringLiteral("cmbResultsToShow"));
    row->addWidget(m_resultsToShow);
    m_which = new QComboBox(top);
    m_which->setObjectName(QStringLiteral("cmbWhich"));
    // The choices are the same for every run, so the list is filled once here, and ShowState sets
    // only its index.
    for (const TSListEntry& entry : TimeSeriesPresenter::WhichEntries())
        m_which->addItem(entry.Caption, QVariant::fromValue(qlonglong(entry.Data)));
    row->addWidget(m_which);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), top);
    m_refresh->setObjectName(QStringLiteral("cmdRefresh"));
    second->addWidget(m_refresh);
    m_save = new QPushButton(QStringLiteral("Save..."), top);
    m_save->setObjectName(QStringLiteral("cmdSave"));
    second->addWidget(m_save);
    m_selector = new chartsui::ModelSelector(top);
    m_selector->setObjectName(QStringLiteral("ctlModelSelector"));
    m_selector->SetBackColor(QColor(0xE8, 0xE9, 0xEE));
    m_selector->setMinimumWidth(170);
    second->addWidget(m_selector, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_prediction, m_predict, m_resultsToShow, m_which, m_refresh,
                                                      m_save, m_selector})
        m_controls[w->objectName()] = w;
    // The bar holds the two rows as nested layouts. PlaceTopBar measures them through itemAt and
    // layout, so a widget added directly to the bar would not count in the width it needs.
    m_topBar = new QBoxLayout(QBoxLayout::LeftToRight);
    m_topBar->addLayout(row);
    m_topBar->addLayout(second, 1);
    topLayout->addLayout(m_topBar);

    m_stats = new QGridLayout;
    m_stats->setHorizontalSpacing(6);
    // The pairs are kept in the order of kLabelOrder, which LayStatistics follows each time it
    // lays the strip out anew. Only the figure gets the event filter, for the double click that
    // shows it in a message box.
    for (int index : kLabelOrder) {
        QLabel* name = AddLabel(QStringLiteral("lblStatsNames(%1)").arg(index), top);
        QLabel* value = AddLabel(QStringLiteral("lblStats(%1)").arg(index), top, QStringLiteral("--"));
        value->installEventFilter(this);
        m_statPairs.emplace_back(name, value);
    }
    LayStatistics(2);
    topLayout->addLayout(m_stats);
    outer->addWidget(top);

    // The statistics pane under the strip, filled from the time-series
    // templates: beside the figures of the labels it shows the hits of the
    // error fitness functions. "Copy Statistics" copies what it holds.
    m_statsPanel = AddLabel(QStringLiteral("StatsPanel"), this);
    m_statsPanel->setTextFormat(Qt::RichText);
    m_statsPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    m_statsPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_statsPanel);

    // What the panel says in place of its figures after a stopped refresh.
    m_stoppedNote = AddLabel(QStringLiteral("lblStopped"), this);
    m_stoppedNote->setWordWrap(true);
    m_stoppedNote->hide();
    outer->addWidget(m_stoppedNote);

    auto* split = new QSplitter(Qt::Vertical, this);
    m_grid = new controls::MRVNFlexGrid(split, foundation::LibraryServices::Configuration());
    m_grid->setObjectName(QStringLiteral("dgGrid"));
    // A figure is never broken over two lines (its columns fit the figures;
    // one beyond them is cut at its end, marked so).
    m_grid->Grid()->setWordWrap(false);
    m_grid->installEventFilter(this);
    m_controls[m_grid->objectName()] = m_grid;
    auto* chartBox = new QWidget(split);
    auto* chartLayout = new QVBoxLayout(chartBox);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    m_chart = new charts::ChartControl(chartBox);
    m_chart->setObjectName(QStringLiteral("ChartControl"));
    m_chart->setMinimumHeight(240);
    chartLayout->addWidget(m_chart, 1);
    m_chartScroll = new QScrollBar(Qt::Horizontal, chartBox);
    m_chartScroll->setObjectName(QStringLiteral("sbChart"));
    chartLayout->addWidget(m_chartScroll);
    m_controls[m_chart->objectName()] = m_chart;
    m_controls[m_chartScroll->objectName()] = m_chartScroll;
    m_grid->setMinimumHeight(kGridMinimumHeight);
    // Neither pane can be dragged shut, so the minimum heights of the table and the chart hold
    // wherever the user puts the divider.
    split->setChildrenCollapsible(false);
    split->addWidget(m_grid);
    split->addWidget(chartBox);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    outer->addWidget(split, 1);

    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("mnuCopyMain"));
    QAction* copy = m_gridMenu->addAction(QStringLiteral("&Copy"));
    copy->setObjectName(QStringLiteral("mnuCopy"));
    connect(copy, &QAction::triggered, this, [this] { Copy(); });
    m_statsMenu = new QMenu(this);
    m_statsMenu->setObjectName(QStringLiteral("statsCtx"));
    QAction* copyStats = m_statsMenu->addAction(QStringLiteral("Copy Statistics"));
    copyStats->setObjectName(QStringLiteral("mnuCopyStatistics"));
    connect(copyStats, &QAction::triggered, this, [this] { m_presenter->CopyStatistics(); });
    m_chartMenu = new QMenu(this);
    m_chartMenu->setObjectName(QStringLiteral("ctxChart"));

    connect(m_predict, &QPushButton::clicked, this, [this] {
        // Override cursors form a stack in Qt, so each one set in these handlers needs its own
        // restore; one left over would keep the wait cursor over the whole application.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_presenter->Predict();
        QApplication::restoreOverrideCursor();
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_presenter->RefreshClicked();
        QApplication::restoreOverrideCursor();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { SaveClicked(); });
    connect(m_prediction, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_updating)
            m_presenter->SetPredictionText(text);
    });
    // The activated signal comes only from a choice by the user. ShowState can therefore clear,
    // refill and select in the list without starting another SelectEntry.
    connect(m_resultsToShow, &QComboBox::activated, this, [this](int index) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_presenter->SelectEntry(index);
        QApplication::restoreOverrideCursor();
    });
    connect(m_which, &QComboBox::activated, this, [this](int index) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_presenter->SelectWhich(index);
        QApplication::restoreOverrideCursor();
    });
    // Unlike activated, valueChanged is also sent when the program changes the range or value, as
    // ShowState does. Without the flag each refresh would come back as a scroll by the user.
    connect(m_chartScroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_updating)
            m_presenter->SetScrollValue(value);
    });
    connect(m_selector, &chartsui::ModelSelector::ModelChanged, this, [this] { m_presenter->ModelSelected(); });
    connect(m_grid, &controls::MRVNFlexGrid::MouseDown, this, [this](int button, int, float, float) {
        if (button == kRightButton)
            m_gridMenu->popup(QCursor::pos());
    });
    connect(m_chart, &charts::ChartControl::MouseDown, this, [this](int button, int, int, int) {
        if (button == kRightButton)
            ChartMenu()->popup(QCursor::pos());
    });
    // "Copy Statistics" from the statistics the panel shows.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label != m_statsPanel && !label->objectName().startsWith(QLatin1String("lblStats")))
            continue;
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(label, &QLabel::customContextMenuRequested, this, [this, label](const QPoint& at) {
            // Whether there is anything to copy is asked at the moment the menu opens, since the
            // statistics come and go with each refresh.
            m_statsMenu->actions().value(0)->setEnabled(m_presenter->CanCopyStatistics());
            m_statsMenu->popup(label->mapToGlobal(at));
        });
    }
}

// Builds the menu anew each time it is opened, so that ticks, enabled items and point counts match
// the presenter at that moment. Clearing it deletes the actions the menu owns and their
// connections with them, so no action pointer may be kept from one opening to the next.
QMenu* ctlTimeSeriesRes::ChartMenu()
{
    m_chartMenu->clear();
    auto add = [this](const QString& caption, const char* name) {
        QAction* action = m_chartMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    QAction* copyChart = add(QStringLiteral("Copy &Chart"), "mnuChart(0)");
    connect(copyChart, &QAction::triggered, this, [this] { CopyChart(true); });
    QAction* copyData = add(QStringLiteral("Copy Chart &Data"), "mnuChart(1)");
    connect(copyData, &QAction::triggered, this, [this] { CopyChart(false); });
    m_chartMenu->addSeparator();
    struct Option {
        const char* Caption;
        const char* Name;
        const char* Key;
    };
    const Option first[] = {{"Show Markers", "mnuShowMarkers", tsoption::kMarkers},
                            {"Show Labels", "mnuShowLabels", tsoption::kLabels},
                            {"Show Gridlines", "mnuShowGridlines", tsoption::kGridlines}};
    const Option second[] = {{"Show Axes Titles", "mnuShowAxesTitles", tsoption::kAxesTitles},
                             {"Show Legend", "mnuShowLegend", tsoption::kLegend}};
    auto addOption = [&](const Option& o) {
        QAction* action = add(QLatin1String(o.Caption), o.Name);
        action->setCheckable(true);
        action->setChecked(m_presenter->Option(QLatin1String(o.Key)));
        // The key is copied into the handler because the option arrays are local and are gone by
        // the time the user picks an item.
        const QString key = QLatin1String(o.Key);
        connect(action, &QAction::triggered, this, [this, key] { m_presenter->ToggleOption(key); });
    };
    for (const Option& o : first)
        addOption(o);
    m_chartMenu->addSeparator();
    for (const Option& o : second)
        addOption(o);
    m_chartMenu->addSeparator();
    int index = 0;
    for (const results::PointsMenuItem& item : m_presenter->PointsMenu()) {
        // A negative tag stands for a separator. It still uses up an index, so the object names
        // follow the position in the list: an item, a separator and an item give mnuShowPoints(0)
        // and mnuShowPoints(2).
        if (item.Tag < 0) {
            m_chartMenu->addSeparator();
            ++index;
            continue;
        }
        QAction* action = add(item.Caption, "");
        action->setObjectName(QStringLiteral("mnuShowPoints(%1)").arg(index++));
        action->setCheckable(true);
        action->setChecked(item.Checked);
        action->setEnabled(item.Enabled);
        action->setData(QVariant::fromValue(qlonglong(item.Tag)));
        // Copied by value, as the list being walked is gone once the menu has been built.
        const long tag = item.Tag;
        connect(action, &QAction::triggered, this, [this, tag] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_presenter->ChoosePoints(tag);
            QApplication::restoreOverrideCursor();
        });
    }
    return m_chartMenu;
}

// Writes the presenter's whole state to the widgets, without tracking what has changed, so it may
// be called at any time after Build. It also serves before there is a run: the commands are then
// disabled.
void ctlTimeSeriesRes::ShowState()
{
    // Must come before the first change to a widget, because setting the scroll bar below sends
    // signals at once.
    Busy updating(m_updating);
    const TimeSeriesPresenter& p = *m_presenter;
    m_resultsToShow->clear();
    for (const TSListEntry& entry : p.ResultsEntries())
        m_resultsToShow->addItem(entry.Caption, QVariant::fromValue(qlonglong(entry.Data)));
    foundation::ComboBoxAPI::FitBoxToItems(*m_resultsToShow);
    // An entry index of -1 leaves the box with nothing chosen.
    m_resultsToShow->setCurrentIndex(p.EntryIndex());
    m_which->setCurrentIndex(p.WhichIndex());
    m_which->setEnabled(p.WhichEnabled() && !p.Busy());
    // Setting the text moves the cursor to the end of the box, so it is left alone when it already
    // matches, as it does while the user types.
    if (m_prediction->text() != p.PredictionText())
        m_prediction->setText(p.PredictionText());
    const bool ready = p.Run() != nullptr;
    m_prediction->setEnabled(ready && p.PredictEnabled());
    m_predict->setEnabled(ready && p.PredictEnabled() && !p.Busy());
    m_resultsToShow->setEnabled(ready && !p.Busy());
    m_refresh->setEnabled(ready && !p.Busy());
    m_save->setEnabled(ready);
    m_selector->setEnabled(ready && !p.Busy());
    for (const auto& [index, label] : p.Labels()) {
        if (QWidget* name = Control(QStringLiteral("lblStatsNames(%1)").arg(index))) {
            // The cast holds because these names are entered in m_controls by AddLabel alone,
            // which stores labels.
            static_cast<QLabel*>(name)->setText(label.Name);
            name->setVisible(label.Visible);
        }
        if (QWidget* value = Control(QStringLiteral("lblStats(%1)").arg(index))) {
            static_cast<QLabel*>(value)->setText(label.Caption);
            value->setVisible(label.Visible);
        }
    }
    SetStatisticsPane(p.StatsText());
    m_stoppedNote->setText(p.StoppedText());
    m_stoppedNote->setVisible(!p.StoppedText().isEmpty());
    FitGridColumns();
    const TimeSeriesWindow::ChartScroll& scroll = p.Scroll();
    // When the whole series is on the chart the maximum lies below the minimum. With 400 values
    // and a limit of 400 they are 0 and 1; put in order they give a range of 0 to 1, in which the
    // value 1 is valid, and the bar is hidden anyway.
    m_chartScroll->setRange(static_cast<int>(std::min(scroll.Minimum, scroll.Maximum)),
                            static_cast<int>(std::max(scroll.Minimum, scroll.Maximum)));
    m_chartScroll->setValue(static_cast<int>(scroll.Value));
    // A click beside the slider moves by the chart's point limit, and by at least 1.
    m_chartScroll->setPageStep(static_cast<int>(std::max(1L, p.MaxChartPoints())));
    m_chartScroll->setVisible(scroll.Visible);
}

void ctlTimeSeriesRes::StateChanged() { ShowState(); }

// --- panel ------------------------------------------------------------------

void ctlTimeSeriesRes::InitPanel(const std::shared_ptr<IRun>& run, const QString& status)
{
    // A failure is handled in three steps: it goes to the error handler if there is one, the
    // widgets are brought in line with whatever state the presenter reached, and the exception
    // goes on, so that the caller knows the panel is not ready.
    try {
        m_presenter->Init(run, status);
    } catch (const std::exception& error) {
        bool keep = false;
        if (IErrorHandler* handler = foundation::LibraryServices::ErrorHandler())
            handler->HandleError(error, QStringLiteral("Varnholt_ctlTimeSeriesRes_Init"), 0, keep);
        ShowState();
        throw;
    }
    // The selector is filled only after the presenter has accepted the run. Without a run it keeps
    // what it had, and ShowState disables it.
    if (run)
        m_selector->Init(run);
    ShowState();
}

void ctlTimeSeriesRes::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString& status)
{
    TimeSeriesPresenter::MapStatus(status);
    try {
        // InitPanel has already passed the details to the error handler, so the caller gets one
        // general error in place of the original exception.
        InitPanel(run, status);
    } catch (const std::exception&) {
        throw MrvnError(40001, "ctlTimeSeriesRes", "The Predictions panel could not be shown.");
    }
}

void ctlTimeSeriesRes::ProcessCommand(PanelSender, long id, QString&)
{
    if (id == hubevent::kChildActivated)
        m_presenter->ProcessCommand(id);
}

bool ctlTimeSeriesRes::Init(QVariantList& arguments)
{
    // The list holds the run and then the status. A missing status reads as an empty string, since
    // value() returns an empty variant beyond the end. The status goes on as it is, without the
    // mapping that Restore applies.
    auto run = VariantToObject<IRun>(arguments.value(0));
    InitPanel(run, arguments.value(1).toString());
    return false;
}

void ctlTimeSeriesRes::CurrentModelChanged()
{
    // The selector is initialised only with a run, so without one there is no current model to
    // move it to.
    if (m_presenter->Run())
        m_selector->GotoCurrent();
}

void ctlTimeSeriesRes::Copy() { m_presenter->CopyGrid(); }

bool ctlTimeSeriesRes::Supports(long operation) { return operation == kClipboardCopy && m_presenter->Run() != nullptr; }

QString ctlTimeSeriesRes::GetCaption(long operation)
{
    return operation == kClipboardCopy ? QStringLiteral("&Copy Data") : QString();
}

void ctlTimeSeriesRes::PrintContents(QPrinter* printer) { m_presenter->Print(printer); }

void ctlTimeSeriesRes::Dispose(bool)
{
    foundation::WaitHelpers::HideWait(m_wait);
    controls::DataGridHelper::UnhookMouseWheel(m_grid);
}

void ctlTimeSeriesRes::MouseWheel(long, long rotation, long, long)
{
    // A hidden table does not page, so the wheel has no unseen effect on its position.
    if (!m_grid->isVisible())
        return;
    constexpr double kTwipsPerPixel = 15;
    // The height is converted because the presenter expects twips: a grid of 300 pixels is 4500
    // twips high, which is 15 rows of 300 twips.
    m_presenter->MouseWheel(rotation, m_grid->height() * kTwipsPerPixel, m_grid->RowHeight(0));
}

// --- commands --------------------------------------------------------------------

void ctlTimeSeriesRes::SaveClicked()
{
    if (!m_presenter->Run())
        return;
    QString path;
    // When AskSavePath is set it supplies the path and no dialog opens. Either way an empty path
    // means that the user gave up, and nothing is written.
    if (AskSavePath) {
        path = AskSavePath();
    } else {
        const QString folder =
            foundation::FileHelpers::GetDirectory(foundation::shFolderWrapper::GetDefaultFolder(QStringLiteral("*.*")));
        path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), folder, QStringLiteral("Text Files (*.txt)"));
    }
    if (path.isEmpty())
        return;
    QString reason;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = m_presenter->SaveChartData(path, &reason);
    // Restored before the message below, which would otherwise wait for its answer under the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    // Both texts go into one arg call, which replaces the markers in a single pass. With two calls
    // in a row, a path containing "%2" would have the reason put into it.
    if (!saved)
        foundation::UserPromptLib::PromptInfo(
            QStringLiteral("The chart data could not be saved to %1: %2").arg(path, reason));
}

void ctlTimeSeriesRes::CopyChart(bool image)
{
    // Caught here because this runs from a menu signal, and Qt does not support exceptions that
    // leave a slot.
    try {
        m_presenter->CopyChart(image);
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("Varnholt_ctlTimeSeriesRes_mnuChart_Click"), error);
    }
}

// Chooses between one and two rows for the bar and finds the fewest rows for the statistics. It
// starts afresh from the present room each time, so a window made wider again gets its flatter
// layout back.
void ctlTimeSeriesRes::PlaceTopBar()
{
    // The event filter is installed before the bar is made, so a resize arriving in between must
    // find this check.
    if (!m_topBar)
        return;
    // The room of the scrolled body's rows, within their margins and the
    // top frame's.
    auto* body = findChild<QScrollArea*>(QStringLiteral("scrPredictionsBody"));
    // The 8 is the body's left and right margin of 4 each, the 12 the top frame's of 6 each. They
    // must be changed together with the margins set in Build.
    const int room = (body ? body->viewport()->width() : width()) - 8 - 12;
    int needed = m_topBar->spacing();
    // Adds up the least widths of the two parts, not the bar's present width, so the answer does
    // not depend on how the parts are stacked now.
    for (int i = 0; i < m_topBar->count(); ++i)
        if (QLayout* part = m_topBar->itemAt(i)->layout())
            needed += part->minimumSize().width();
    const auto direction = needed <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_topBar->direction() != direction)
        m_topBar->setDirection(direction);
    // The statistics in as few rows as the room allows.
    const int most = int(m_statPairs.size());
    // Tries 2 rows, then 3 and so on, and stops at the first layout that fits. With 11 pairs the
    // last try is a single column of 11 rows, which stays even when it is still too wide.
    for (int rows = 2; rows <= most; ++rows) {
        if (m_statRows != rows)
            LayStatistics(rows);
        if (m_stats->minimumSize().width() <= room)
            break;
    }
    FitStatisticsPane();
}

// Keeps the markup in two forms, as given and folded, together with the width the first one needs.
// FitStatisticsPane can then switch between them on a resize without measuring again.
void ctlTimeSeriesRes::SetStatisticsPane(const QString& markup)
{
    // Unchanged markup needs only a new fit. Empty markup always takes the full path, so the
    // stored texts and width are set even on the first call, when there is nothing to compare
    // with.
    if (markup == m_statsWide && !markup.isEmpty()) {
        FitStatisticsPane();
        return;
    }
    m_statsWide = markup;
    m_statsFolded = results::FoldStatisticsTable(markup);
    // The wide form has to be in the label before the next line, because the size hint describes
    // the text the label holds at that moment.
    m_statsPanel->setText(m_statsWide);
    m_statsWideWidth = m_statsPanel->sizeHint().width();
    FitStatisticsPane();
}

void ctlTimeSeriesRes::FitStatisticsPane()
{
    auto* body = findChild<QScrollArea*>(QStringLiteral("scrPredictionsBody"));
    const int room = (body ? body->viewport()->width() : width()) - 8;
    // For example, a table that needs 700 pixels stays wide in a room of 700 and is folded at 699.
    const QString& text = m_statsWideWidth <= room ? m_statsWide : m_statsFolded;
    if (m_statsPanel->text() != text)
        m_statsPanel->setText(text);
    // The table spreads over the room the user sees, not over a body made
    // wider by the strip above it.
    m_statsPanel->setMaximumWidth(std::max(room, m_statsPanel->minimumSizeHint().width()));
}

// Moves the existing labels to new cells; none is created or deleted, since removing a widget from
// a layout leaves it with its parent. The number of rows must be at least 1, or the pairs would
// all run down one column without end of column ever being reached.
void ctlTimeSeriesRes::LayStatistics(int rows)
{
    // Caption and figure side by side, the pairs down each column.
    for (auto& [name, value] : m_statPairs) {
        m_stats->removeWidget(name);
        m_stats->removeWidget(value);
    }
    // A grid layout keeps a column's stretch after its widgets have gone, so the stretch of the
    // former layout would otherwise open a gap between the pairs.
    for (int c = 0; c < m_stats->columnCount(); ++c)
        m_stats->setColumnStretch(c, 0);
    int column = 0, line = 0;
    for (auto& [name, value] : m_statPairs) {
        m_stats->addWidget(name, line, column);
        m_stats->addWidget(value, line, column + 1);
        if (++line == rows) {
            line = 0;
            column += 2;
        }
    }
    // The spare width goes to the first column after the last pair, which packs the pairs to the
    // left. With 11 pairs in 2 rows the last pair starts at column 10 with its line half filled,
    // so column 12 stretches; with 11 rows the only column is full and column 2 does.
    m_stats->setColumnStretch(column + (line == 0 ? 0 : 2), 1);
    m_statRows = rows;
}

// Serves the body's view, the count box, the grid and the statistic figures at once, so each
// branch checks which object the event is for. Apart from the keys that start a prediction, events
// go on to their widget.
bool ctlTimeSeriesRes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bodyView && event->type() == QEvent::Resize)
        PlaceTopBar();
    if (watched == m_prediction && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter, or a lower-case "l", predicts; neither goes into the box.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->text() == QLatin1String("l")) {
            // The text is handed over before the click, so that the prediction uses the count in
            // the box. A disabled button ignores click(), so nothing starts while the panel is
            // busy, yet the key is still swallowed.
            m_presenter->SetPredictionText(m_prediction->text());
            m_predict->click();
            return true;
        }
    }
    // Queued because a mouse click that brings the focus goes on to place the cursor, which would
    // undo a selection made right now.
    if (watched == m_prediction && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(m_prediction, &QLineEdit::selectAll, Qt::QueuedConnection);
    if (watched == m_grid && event->type() == QEvent::Resize)
        FitGridColumns();
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto* label = qobject_cast<QLabel*>(watched);
            label && label->objectName().startsWith(QLatin1String("lblStats(")))
            QMessageBox::information(this, foundation::UserPromptLib::GetAppTitle(), label->text());
    }
    return QWidget::eventFilter(watched, event);
}

// --- view ------------------------------------------------------------------------

void ctlTimeSeriesRes::FitGridColumns()
{
    // The three value columns share the grid's width, each at least as wide
    // as its heading and the widest figure of the table: a narrow window
    // scrolls across rather than breaking a figure over two lines, whose
    // second line ("11551035009392" of 0.11551035009392) reads as another
    // number.
    constexpr long kTwipsPerPixel = 15;
    // Widths are in twips, 15 to a pixel. A grid of 1000 pixels with a first column of 1500 gives
    // (15000 - 1500) / 3 - 150 = 4350 for each column; one of 300 pixels would give 850 and is
    // raised to 900.
    const long share = std::max(900L, (m_grid->width() * kTwipsPerPixel - m_grid->ColWidth(0)) / 3 - 150);
    const std::array<int, 3> widest = WidestGridTexts();
    for (long c = 1; c <= 3; ++c) {
        // A widest text of 100 pixels needs (100 + 12) * 15 = 1680 twips, so it decides the width
        // in the narrow grid of 900 but not in the wide one of 4350.
        const long width =
            std::max(share, (widest[static_cast<std::size_t>(c - 1)] + kCellPaddingPixels) * kTwipsPerPixel);
        if (m_grid->ColWidth(c) != width)
            m_grid->SetColWidth(c, width);
    }
}

// Measures, in pixels, the widest text of the target, model and error columns, headings included,
// and remembers the answer. FitGridColumns asks for it on every resize and every change of state,
// where measuring up to 20,000 rows again would be slow.
std::array<int, 3> ctlTimeSeriesRes::WidestGridTexts()
{
    TimeSeriesGridAdapter& adapter = m_presenter->Grid();
    const TimeSeriesTableData* table = adapter.Table();
    const QFont font = m_grid->Grid()->font();
    const long records = table ? table->Records() : 0;
    // The remembered widths hold for the same series, number of records and font. Anything else
    // that comes to affect the cell texts has to join this comparison, or the columns keep old
    // widths.
    if (m_measured.Series == adapter.Series() && m_measured.Records == records && m_measured.Font == font)
        return m_measured.Widest;
    const QFontMetrics metrics(font);
    std::array<int, 3> widest{};
    const QStringList headers = adapter.Headers();
    // The first heading belongs to column 0, which is not fitted here, hence the shift by one.
    for (int c = 0; c < 3 && c + 1 < headers.size(); ++c)
        widest[static_cast<std::size_t>(c)] = metrics.horizontalAdvance(headers[c + 1]);
    const auto measure = [&](const TimeSeriesRow& row) {
        const QString* texts[] = {&row.Target, &row.Model, &row.Error};
        for (std::size_t c = 0; c < 3; ++c)
            widest[c] = std::max(widest[c], metrics.horizontalAdvance(*texts[c]));
    };
    try {
        // Every record of a table of usual size; of a longer one the first
        // and last records, and room for the widest figure the general form
        // writes (15 digits after "-0.000", or 15 with an exponent).
        if (records <= kGridRecordsMeasured) {
            // Without a table the number of records is 0, so the loop does not run and the null
            // pointer is not used.
            for (long i = 0; i < records; ++i)
                measure(table->Row(i));
        } else {
            // Takes 10,000 rows from each end. As this branch has more than 20,000 records, the
            // two halves cannot meet.
            for (long i = 0; i < kGridRecordsMeasured / 2; ++i) {
                measure(table->Row(i));
                measure(table->Row(records - 1 - i));
            }
            const int figure = metrics.horizontalAdvance(QStringLiteral("-0.000888888888888888"));
            for (int& w : widest)
                w = std::max(w, figure);
        }
    } catch (const std::exception& e) {
        // A row that cannot be read ends the measuring but not the display: the widths found so
        // far are used and remembered, so the same failure is not logged again at each resize.
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlTimeSeriesRes_FitGridColumns"), QString::fromUtf8(e.what()));
    }
    m_measured = {adapter.Series(), records, font, widest};
    return widest;
}

void ctlTimeSeriesRes::BeginWait(long maximum, const QString& caption, const QString& counterText)
{
    foundation::WaitHelpers::ShowWait(m_wait, 0, maximum, caption, counterText, this);
}

void ctlTimeSeriesRes::UpdateWait(long count)
{
    if (m_wait)
        m_wait->UpdateCounter(count);
}

// Without a form there is nothing to cancel with, so the work goes on.
bool ctlTimeSeriesRes::WaitContinue() { return !m_wait || m_wait->ContinueFlag() != 0; }

void ctlTimeSeriesRes::EndWait() { foundation::WaitHelpers::HideWait(m_wait); }

bool ctlTimeSeriesRes::RunFilling(const FillWork& work, bool wait, long count, const QString& caption,
                                  const QString& counterText)
{
    // The form counts to `count`; the helper moves its bar by shares.
    foundation::frmWait* form = nullptr;
    // The maximum is raised to 1 so that the form has a range to count through even when the count
    // is 0.
    if (wait)
        foundation::WaitHelpers::ShowWait(form, 0, std::max(1L, count), caption, counterText, this);
    bool cancelled = false;
    try {
        foundation::WaitHelpers::RunOffWindow(
            form, [&](const std::function<void(double)>& share, const std::function<bool()>& goOn) {
                work(share, goOn);
                return 0L;
            });
    } catch (...) {
        // The form is taken down before the exception goes on; otherwise a failed calculation
        // would leave it standing over the panel.
        foundation::WaitHelpers::HideWait(form);
        throw;
    }
    // The user's stop has to be read while the form still exists, before it is hidden.
    cancelled = form && form->StopSel();
    foundation::WaitHelpers::HideWait(form);
    return cancelled;
}

void ctlTimeSeriesRes::Raise(int event, QVariantList& arguments)
{
    // Without a host around the panel the event is dropped. The arguments are passed by reference,
    // so a host that changes them changes the caller's list.
    if (auto* host = FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

void ctlTimeSeriesRes::SetClipboardText(const QString& text) { foundation::ClipBoardHelpers::CopyText(text); }

void ctlTimeSeriesRes::ReportError(const QString& source, const std::exception& error)
{
    // Goes to the error handler when one is set and to the log otherwise, so a failure leaves a
    // trace in both cases.
    bool keep = false;
    if (IErrorHandler* handler = foundation::LibraryServices::ErrorHandler())
        handler->HandleError(error, source, 0, keep);
    else
        foundation::Logger::Log(source, QString::fromUtf8(error.what()));
}

void ctlTimeSeriesRes::PromptWarning(const QString& message)
{
    // If the prompt itself fails, its message is written to the log instead, so the warning is not
    // lost and the caller does not see the exception.
    try {
        foundation::UserPromptLib::PromptWarn(message);
    } catch (const std::exception&) {
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlTimeSeriesRes_PrintContents"), message);
    }
}

namespace {
// The constant exists to run the registration while the program's static objects are initialised,
// before anything asks for the class by name. A parent that is not a widget becomes null in the
// cast, and the panel is then made without a parent.
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlTimeSeriesRes"),
        [](QObject* parent) -> QObject* { return new ctlTimeSeriesRes(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace timeseries
