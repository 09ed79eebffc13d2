/*
 * Shows a run's results as a Qt panel: figures and confusion matrix on top, mode and model
 * controls in the middle, a statistics table, then the data grid or the charts. User actions go to
 * the presenter, which holds the state and answers through StateChanged, ShowTable and the wait
 * and prompt calls. ShowState copies that state into the widgets, with m_updating set so that the
 * handlers ignore the changes it makes. Build has to run first, since ShowState looks its widgets
 * up by name. FitStatistics rearranges the upper part whenever the statistics or the room for them
 * change.
 */
#include "library/results/ctlResults.h"
#include "library/results/StatsFormatters.h"

#include "interfaces/IEventArgs.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/ModelSelector.h"
#include "library/charts/ResultsChartAdapters.h"
#include "library/charts/RunChartAdapters.h"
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
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/MRVNFlexGrid.h"

#include <QTableView>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace results {

namespace {

// The least height of the table or chart under the statistics: a few rows.
constexpr int kViewsMinimumHeight = 150;
// The least width of a cell of the confusion matrix: room for a count.
constexpr int kMatrixCellMinimumWidth = 60;

// The grid and the height of the statistics label are measured in twips, 1440 to the inch; at 96
// pixels an inch that makes 15 a pixel, so a height of 870 twips is 58 pixels.
constexpr int kTwipsPerPixel = 15;
// The records whose figures set the least width of a column of the table,
// and the room a cell keeps beside its text.
constexpr long kRowsMeasured = 200;
// Added to the measured text while it is still in pixels, before the change to twips: 12 pixels
// widen a column by 180 twips.
constexpr int kCellPaddingPixels = 12;

// Build registers the labels under these names and ShowState finds them by the same names, so the
// pattern has to stay the same for both.
QString StatName(int i) { return QStringLiteral("lblStats(%1)").arg(i); }

} // namespace

// The presenter exists before the widgets, because the handlers connected in Build and the first
// ShowState both use it. ShowState has to follow Build: it uses many of the controls without
// testing for null.
ctlResults::ctlResults(QWidget* parent) : QWidget(parent), m_presenter(std::make_unique<ResultsPresenter>(this))
{
    setObjectName(QStringLiteral("ctlResults"));
    Build();
    ShowState();
}

// The wait form goes first and the presenter then loses its view, so that it holds no pointer to a
// panel whose widgets are about to be destroyed.
ctlResults::~ctlResults()
{
    foundation::WaitHelpers::HideWait(m_wait);
    m_presenter->SetView(nullptr);
}

// The label belongs to its Qt parent; m_controls keeps a plain pointer for the lookup by name. A
// second label of the same name would take over the entry, so names have to be unique in the
// panel.
QLabel* ctlResults::AddLabel(const QString& name, QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    m_controls[name] = label;
    return label;
}

// An unknown name gives null instead of a new entry. The loop over the statistics in ShowState
// counts on this for the numbers that have no label.
QWidget* ctlResults::Control(const QString& name) const
{
    auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

// Creates the widgets from top to bottom, registers by name those that ShowState reaches that way,
// and connects the signals last. The initial setChecked calls therefore reach no handler and the
// presenter hears nothing while the panel is half built.
void ctlResults::Build()
{
    // The whole panel scrolls in a window too small for it, so that no
    // caption, figure or table row is squeezed away.
    auto* panelLayout = new QVBoxLayout(this);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new foundation::ScrolledBody(QStringLiteral("scrResultsBody"), QStringLiteral("pnlResultsBody"), this);
    panelLayout->addWidget(body);
    // The statistics fit the room of the body's view, which a panel shown
    // for the first time learns only after its own resize.
    m_bodyView = body->viewport();
    // A resize of the viewport comes back through eventFilter and runs FitStatistics, which
    // measures its room by this same viewport.
    m_bodyView->installEventFilter(this);
    QVBoxLayout* outer = body->Rows();
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    // Top: data set, main statistics, confusion matrix.
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("frTop"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* sets = new QFrame(top);
    sets->setObjectName(QStringLiteral("frSetSel"));
    sets->setFrameShape(QFrame::StyledPanel);
    auto* setsLayout = new QVBoxLayout(sets);
    m_training = new QRadioButton(QStringLiteral("Training"), sets);
    m_validation = new QRadioButton(QStringLiteral("Validation"), sets);
    m_training->setObjectName(QStringLiteral("optSet(1)"));
    m_validation->setObjectName(QStringLiteral("optSet(2)"));
    // Checked before the signals are connected, so this default does not count as a click on the
    // data set.
    m_training->setChecked(true);
    setsLayout->addWidget(m_training);
    setsLayout->addWidget(m_validation);
    setsLayout->addStretch();
    m_controls[QStringLiteral("frSetSel")] = sets;
    m_controls[m_training->objectName()] = m_training;
    m_controls[m_validation->objectName()] = m_validation;
    topLayout->addWidget(sets);

    auto* stats = new QFrame(top);
    stats->setObjectName(QStringLiteral("frStats"));
    auto* grid = new QGridLayout(stats);
    // PlaceWrongCount, FoldMainStatistics and MainStatisticsWidth work on this grid by row and
    // column number: columns 0 and 1 are the first caption/value pair, 2 and 3 the second, 4 the
    // error mark. Moving a cell here means checking those three as well.
    m_mainStats = grid;
    grid->setContentsMargins(4, 0, 4, 0);
    grid->setHorizontalSpacing(8);
    int row = 0;
    for (int i : {1, 2, 3, 4}) {
        grid->addWidget(AddLabel(QStringLiteral("lblStatsNames(%1)").arg(i), stats), row, 0);
        grid->addWidget(AddLabel(StatName(i), stats), row++, 1);
    }
    grid->addWidget(AddLabel(QStringLiteral("lblStatsNames(15)"), stats), row, 0);
    grid->addWidget(AddLabel(StatName(15), stats), row++, 1);
    // The second pair starts again at row 0, beside the first: rows 0 to 3 hold the correct count,
    // the wrong count, the threshold and statistic 22, while the first pair fills rows 0 to 4.
    row = 0;
    grid->addWidget(AddLabel(QStringLiteral("lblExtraStats(0)"), stats), row, 2);
    auto* hits = AddLabel(QStringLiteral("lblHits"), stats);
    auto* tptn = AddLabel(QStringLiteral("lblTPTN"), stats);
    // Two labels share one grid cell through a layout of their own, so that folding moves them
    // together as a single item.
    auto* both = new QHBoxLayout;
    both->addWidget(hits);
    both->addWidget(tptn);
    grid->addLayout(both, row++, 3);
    grid->addWidget(AddLabel(QStringLiteral("lblFPFNNames"), stats, QStringLiteral("Wrong:")), row, 2);
    grid->addWidget(AddLabel(QStringLiteral("lblFPFN"), stats), row++, 3);
    grid->addWidget(AddLabel(QStringLiteral("lblRoundingThresholdCaption"), stats, QStringLiteral("Threshold:")), row,
                    2);
    grid->addWidget(AddLabel(QStringLiteral("lblRoundingThreshold"), stats), row++, 3);
    grid->addWidget(AddLabel(QStringLiteral("lblStatsNames(22)"), stats), row, 2);
    grid->addWidget(AddLabel(StatName(22), stats), row++, 3);
    m_errorMark = AddLabel(QStringLiteral("imgError"), stats, QStringLiteral("\u26a0"));
    m_errorMark->setToolTip(QStringLiteral("Calculation errors were replaced by zero."));
    m_errorMark->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    // Column 4 lies outside both pairs, so the mark keeps its place when the second pair folds
    // under the first.
    grid->addWidget(m_errorMark, 0, 4);
    // The statistics and the confusion matrix side by side, or the matrix
    // under the statistics in a narrow window (FitStatistics).
    m_statsAndMatrix = new QBoxLayout(QBoxLayout::LeftToRight);
    m_statsAndMatrix->addWidget(stats, 1);
    topLayout->addLayout(m_statsAndMatrix, 1);

    auto* matrix = new QFrame(top);
    matrix->setObjectName(QStringLiteral("frConfMatrix"));
    matrix->setFrameShape(QFrame::StyledPanel);
    auto* matrixLayout = new QGridLayout(matrix);
    auto* title = AddLabel(QStringLiteral("txtConfMatrixTopLabel"), matrix, QStringLiteral("Confusion Matrix"));
    title->setAlignment(Qt::AlignCenter);
    matrixLayout->addWidget(title, 0, 0, 1, 2);
    // A right-click on the matrix or one of its cells offers its copy, for a
    // run that has classes.
    const auto offerCopy = [this](QWidget* source) {
        // The matrix frame and its cells each get their own handler, because the click position
        // arrives in the coordinates of the widget that was clicked and has to be mapped from
        // there.
        source->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(source, &QWidget::customContextMenuRequested, this, [this, source](const QPoint& at) {
            if (!m_presenter->PercentageEnabled())
                return;
            // The menu lives on the stack: exec returns after the choice is made, so nothing is
            // left to delete.
            QMenu menu(this);
            menu.setObjectName(QStringLiteral("mnuConfusionMatrix"));
            menu.addAction(QStringLiteral("&Copy Confusion Matrix"), this, [this] { m_presenter->CopyConfusionMatrix(); })
                ->setObjectName(QStringLiteral("mnuCopyConfusionMatrixData"));
            menu.exec(source->mapToGlobal(at));
        });
    };
    offerCopy(matrix);
    static const char* const kTips[4] = {"True Positives", "False Negatives", "False Positives", "True Negatives"};
    for (int k = 0; k < 4; ++k) {
        auto* cell = AddLabel(QStringLiteral("lblConfusionMatrix(%1)").arg(11 + k), matrix);
        cell->setAlignment(Qt::AlignCenter);
        cell->setToolTip(QLatin1String(kTips[k]));
        cell->setMinimumWidth(kMatrixCellMinimumWidth);
        // Green for the right answers, dark red for the wrong ones; grey
        // while the run has no classes.
        cell->setStyleSheet((k == 0 || k == 3 ? QStringLiteral("QLabel { color: rgb(0,128,0) }")
                                              : QStringLiteral("QLabel { color: rgb(128,0,0) }"))
                            + QStringLiteral(" QLabel:disabled { color: rgb(128,128,128) }"));
        offerCopy(cell);
        // Row 0 holds the title, so cell k goes to row 1 + k / 2 and column k % 2: k = 0 and 1
        // fill row 1, and k = 2, named lblConfusionMatrix(13), starts row 2.
        matrixLayout->addWidget(cell, 1 + k / 2, k % 2);
    }
    m_percent = new QCheckBox(QStringLiteral("Show in Percentages"), matrix);
    m_percent->setObjectName(QStringLiteral("chkCFShowInPercentage"));
    m_controls[m_percent->objectName()] = m_percent;
    matrixLayout->addWidget(m_percent, 3, 0, 1, 2);
    m_controls[QStringLiteral("frConfMatrix")] = matrix;
    m_statsAndMatrix->addWidget(matrix, 0, Qt::AlignLeft | Qt::AlignTop);
    outer->addWidget(top);

    // Middle: mode, chart kind, buttons and the model selector.
    auto* middle = new QFrame(this);
    middle->setObjectName(QStringLiteral("frMiddle"));
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new QRadioButton(QStringLiteral("Table"), middle);
    m_charts = new QRadioButton(QStringLiteral("Charts"), middle);
    m_table->setObjectName(QStringLiteral("optMode(0)"));
    m_charts->setObjectName(QStringLiteral("optMode(1)"));
    m_table->setChecked(true);
    m_dataMode = new QComboBox(middle);
    m_dataMode->setObjectName(QStringLiteral("cmbDataMode"));
    m_resultsToShow = new QComboBox(middle);
    m_resultsToShow->setObjectName(QStringLiteral("cmbResultsToShow"));
    m_resultsToShow->addItem(QStringLiteral("Both"), 0);
    m_resultsToShow->addItem(QStringLiteral("Model"), 1);
    m_resultsToShow->addItem(QStringLiteral("Target"), 2);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), middle);
    m_refresh->setObjectName(QStringLiteral("cmdRefresh"));
    m_more = new QPushButton(QStringLiteral("More..."), middle);
    m_more->setObjectName(QStringLiteral("cmdMore"));
    m_save = new QPushButton(QStringLiteral("Save..."), middle);
    m_save->setObjectName(QStringLiteral("cmdSave"));
    m_selector = new chartsui::ModelSelector(middle);
    m_selector->setObjectName(QStringLiteral("ctlModelSelector"));
    m_selector->setMinimumWidth(200);
    m_navPrevious = new QLabel(QStringLiteral("<<"), middle);
    m_navPrevious->setObjectName(QStringLiteral("lblChartsNav(0)"));
    m_navNext = new QLabel(QStringLiteral(">>"), middle);
    m_navNext->setObjectName(QStringLiteral("lblChartsNav(1)"));
    // A QLabel has no clicked signal, so eventFilter turns the mouse release on these two into a
    // step through the chart list.
    for (QLabel* nav : {m_navPrevious, m_navNext}) {
        nav->setCursor(Qt::PointingHandCursor);
        nav->installEventFilter(this);
    }
    // Two lines, so that a narrow window shows them whole: what to show,
    // then the buttons and the model selector.
    auto* showLine = new QHBoxLayout;
    auto* buttonLine = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_table, m_charts, m_navPrevious, m_dataMode, m_navNext,
                                                      m_resultsToShow, m_refresh, m_more, m_save, m_selector}) {
        (w == m_refresh || w == m_more || w == m_save || w == m_selector ? buttonLine : showLine)->addWidget(w);
        m_controls[w->objectName()] = w;
    }
    showLine->addStretch(1);
    // Index 3 is the place after Refresh, More and Save, so the stretch pushes the model selector
    // to the right edge. Another button on this line would shift the index.
    buttonLine->insertStretch(3, 1);
    middleLayout->addLayout(showLine);
    middleLayout->addLayout(buttonLine);
    m_controls[QStringLiteral("frMiddle")] = middle;
    outer->addWidget(middle);

    // The statistics panel.
    m_statsPanel = AddLabel(QStringLiteral("StatsPanel"), this);
    m_statsPanel->setTextFormat(Qt::RichText);
    // Laid out at its natural width: wrapped, its table would need more
    // height than the rows give it, and the body would not scroll to it.
    m_statsPanel->setWordWrap(false);
    m_statsPanel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statsPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    // Kept for the life of the panel, unlike the matrix menu, because ShowState hides its matrix
    // entry for runs without classes.
    m_statsMenu = new QMenu(this);
    m_statsMenu->setObjectName(QStringLiteral("statsCtx"));
    QAction* copyStats =
        m_statsMenu->addAction(QStringLiteral("Copy Statistics"), this, [this] { m_presenter->CopyStatistics(); });
    copyStats->setObjectName(QStringLiteral("mnuCopyStatistics"));
    QAction* copyMatrix = m_statsMenu->addAction(QStringLiteral("Copy Confusion Matrix"), this,
                                                 [this] { m_presenter->CopyConfusionMatrix(); });
    copyMatrix->setObjectName(QStringLiteral("mnuCopyConfusionMatrixData2"));
    // Registered so that ShowState can find the entry again through MenuItem.
    m_items[copyMatrix->objectName()] = copyMatrix;
    connect(m_statsPanel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_statsMenu->popup(m_statsPanel->mapToGlobal(at)); });
    outer->addWidget(m_statsPanel);

    // The table and the chart area share the rest.
    m_views = new QStackedWidget(this);
    m_grid = new controls::MRVNFlexGrid(m_views, foundation::LibraryServices::Configuration());
    m_grid->setObjectName(QStringLiteral("dgData"));
    m_controls[m_grid->objectName()] = m_grid;
    m_chartArea = new QWidget(m_views);
    m_chartArea->setObjectName(QStringLiteral("ChartArea"));
    m_controls[m_chartArea->objectName()] = m_chartArea;
    m_views->addWidget(m_grid);
    m_views->addWidget(m_chartArea);
    // A few rows of the table stay in view however small the window.
    m_views->setMinimumHeight(kViewsMinimumHeight);
    // The stretch factor of 1 gives the spare height to the table or chart, while the rows above
    // keep the height they need.
    outer->addWidget(m_views, 1);
    m_gridMenu = new QMenu(this);
    m_gridMenu->setObjectName(QStringLiteral("mnuCopyMain"));
    BuildCharts(middle);
    // The wheel over the grid turns its pages.
    controls::DataGridHelper::HookMouseWheel(this, m_grid->Grid()->viewport());
    connect(m_more, &QPushButton::clicked, this, &ctlResults::MoreClicked);

    // A change of choice makes both radio buttons emit toggled, one with false and one with true.
    // Testing for true gives one call for each change, and m_updating keeps out the changes made
    // by ShowState.
    connect(m_training, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_updating)
            m_presenter->DataSetClicked(resultsset::kTraining);
    });
    connect(m_validation, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_updating)
            m_presenter->DataSetClicked(resultsset::kValidation);
    });
    connect(m_table, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_updating)
            m_presenter->ModeClicked(resultsmode::kTable);
    });
    connect(m_charts, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_updating)
            m_presenter->ModeClicked(resultsmode::kCharts);
    });
    // Qt does not support exceptions that leave a slot, so a failed refresh is logged here and the
    // panel stays usable.
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        try {
            m_presenter->RefreshClicked();
        } catch (const std::exception& e) {
            foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_cmdRefresh_Click"),
                                    QString::fromUtf8(e.what()));
        }
    });
    connect(m_save, &QPushButton::clicked, this, &ctlResults::SaveClicked);
    connect(m_percent, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            m_presenter->PercentageClicked(on);
    });
    connect(m_grid, &controls::MRVNFlexGrid::MouseDown, this, &ctlResults::OnGridMouseDown);
    // Caught for the same reason as in the Refresh handler: the signal comes from inside the
    // selector, and an exception must not travel back through Qt's signal delivery.
    connect(m_selector, &chartsui::ModelSelector::ModelChanged, this, [this] {
        try {
            m_presenter->ModelSelectorChanged();
        } catch (const std::exception& e) {
            foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_ctlModelSelector"),
                                    QString::fromUtf8(e.what()));
        }
    });
}

// Can be called as often as needed: it reads the presenter afresh and keeps no state of its own
// apart from the least height of the statistics. A new control that reports changes has to test
// m_updating in its handler, or this method would send the presenter its own state back as a user
// action.
void ctlResults::ShowState()
{
    m_updating = true;
    const ResultsPresenter& p = *m_presenter;
    // Build makes labels for 1 to 4, 15 and 22; for the other numbers Control returns null, the
    // cast passes the null on and the number is skipped.
    for (int i = 1; i <= 22; ++i) {
        if (auto* label = qobject_cast<QLabel*>(Control(StatName(i)))) {
            label->setText(p.Stat(i).Caption);
            label->setVisible(p.Stat(i).Visible);
        }
        // The caption follows the visibility of its value, so a hidden figure leaves no caption
        // behind.
        if (auto* name = qobject_cast<QLabel*>(Control(QStringLiteral("lblStatsNames(%1)").arg(i)))) {
            name->setText(p.StatName(i));
            name->setVisible(p.Stat(i).Visible);
        }
    }
    IRun* run = p.Run();
    // Without a run there is no category to ask for. The matrix then stays enabled, because the
    // test below dims it just for a run that is present and has no classes.
    const long category = run ? run->ProblemCategory() : 0;
    const bool twoClass = category == categories::kClassification || category == categories::kLogisticRegression
                          || category == categories::kLogicSynthesis;
    qobject_cast<QLabel*>(Control(QStringLiteral("lblExtraStats(0)")))->setText(p.ExtraStatsCaption());
    auto* hits = qobject_cast<QLabel*>(Control(QStringLiteral("lblHits")));
    hits->setText(p.Hits().Caption);
    hits->setVisible(p.Hits().Visible);
    auto* tptn = qobject_cast<QLabel*>(Control(QStringLiteral("lblTPTN")));
    tptn->setText(p.TPTN().Caption);
    tptn->setVisible(p.TPTN().Visible);
    auto* fpfn = qobject_cast<QLabel*>(Control(QStringLiteral("lblFPFN")));
    fpfn->setText(p.FPFN().Caption);
    fpfn->setVisible(p.FPFNVisible());
    Control(QStringLiteral("lblFPFNNames"))->setVisible(p.FPFNVisible());
    // Logic synthesis counts its correct records in the first column, so the wrong count goes
    // there too. The position is set again at each call because the next run may be of another
    // category.
    PlaceWrongCount(category == categories::kLogicSynthesis);
    qobject_cast<QLabel*>(Control(QStringLiteral("lblRoundingThreshold")))->setText(p.RoundingThresholdText());
    Control(QStringLiteral("lblRoundingThreshold"))->setVisible(p.ThresholdVisible());
    Control(QStringLiteral("lblRoundingThresholdCaption"))->setVisible(p.ThresholdVisible());
    for (int k = 0; k < 4; ++k)
        qobject_cast<QLabel*>(Control(QStringLiteral("lblConfusionMatrix(%1)").arg(11 + k)))
            ->setText(p.ConfusionCell(k));
    // A run of numbers has no classes: its matrix stays in place, dimmed,
    // with "--" in its cells and nothing to copy.
    const bool noClasses = run && !twoClass;
    Control(QStringLiteral("txtConfMatrixTopLabel"))->setEnabled(!noClasses);
    for (int k = 0; k < 4; ++k)
        Control(QStringLiteral("lblConfusionMatrix(%1)").arg(11 + k))->setEnabled(!noClasses);
    MenuItem(QStringLiteral("mnuCopyConfusionMatrixData2"))->setVisible(!noClasses);
    m_percent->setEnabled(p.PercentageEnabled());
    m_percent->setChecked(p.ShowInPercent());
    m_errorMark->setVisible(p.ErrorMarkVisible());
    // Twips to whole pixels, 1350 giving 90, with a negative height taken as 0. This has to come
    // before SetStatistics, which ends in FitStatistics and reads the value there.
    m_statsLeastHeight = std::max(0, p.StatsPanel().Height / kTwipsPerPixel);
    SetStatistics(p.StatsPanel().Caption);
    // Qt refuses to uncheck the checked button of an exclusive group, so on a change to validation
    // this line does nothing and the next one, by checking its own button, clears this one.
    m_training->setChecked(p.DataSetIndex() == resultsset::kTraining);
    m_validation->setChecked(p.DataSetIndex() == resultsset::kValidation);
    m_validation->setEnabled(p.HasValidationSet());
    m_table->setChecked(p.Mode() == resultsmode::kTable);
    m_charts->setChecked(p.Mode() == resultsmode::kCharts);
    m_views->setCurrentWidget(p.Mode() == resultsmode::kTable ? static_cast<QWidget*>(m_grid) : m_chartArea);
    const bool enabled = p.CommandsEnabled();
    m_refresh->setEnabled(enabled && run);
    // Saving writes the table, so the button is off while the charts are shown, as well as without
    // a run or while commands are disabled.
    m_save->setEnabled(enabled && run && p.Mode() == resultsmode::kTable);
    m_more->setEnabled(enabled && p.MoreEnabled());
    FillChartList();
    m_dataMode->setEnabled(enabled && p.Mode() == resultsmode::kCharts);
    m_resultsToShow->setEnabled(enabled && p.Mode() == resultsmode::kCharts);
    if (p.Mode() == resultsmode::kCharts)
        UpdateResultsToShow();
    UpdateChartVisibility();
    UpdateScrollBarVisibility();
    UpdateChartNavigation();
    // Needs both conditions: a run without a validation set offers nothing to choose, and a time
    // when commands are disabled must not change the data set.
    Control(QStringLiteral("frSetSel"))->setEnabled(enabled && p.HasValidationSet());
    Control(QStringLiteral("frMiddle"))->setEnabled(enabled);
    // Cleared last, after the charts part has been brought up to date, so that changes to the
    // lists and buttons up to here still count as the panel's own.
    m_updating = false;
}

void ctlResults::StateChanged() { ShowState(); }

// Hands the source to the grid and then sets the column widths. Text is read from the source for
// measuring the first records at most, so a long table costs no more here than one of 200 rows.
void ctlResults::ShowTable(const std::shared_ptr<const ResultsGridSource>& source, const QStringList& headers)
{
    // Columns 0 and 1 keep fixed widths in twips, about 36 and 73 pixels; the same two numbers are
    // subtracted below before the rest is shared out.
    m_grid->SetColWidth(0, 550);
    m_grid->SetColWidth(1, 1100);
    for (long c = 1; c < headers.size(); ++c)
        m_grid->SetFixedAlignment(c, controls::MRVNFlexGrid::AlignCenterCenter);
    m_grid->SetHeaders(headers);
    m_grid->SetSource(source);
    m_grid->Refresh();
    // The middle columns share the width, each at least as wide as the
    // longest word of its heading and the figures of the first records: a
    // narrow window scrolls across rather than breaking a number in two.
    const int columns = int(headers.size());
    if (columns > 2) {
        // Share of a middle column: a grid 800 pixels wide has 12000 twips, and with six columns
        // (12000 - 550 - 1100) / 4 - 150 gives 2437. The floor of 900 twips, 60 pixels, also
        // covers a grid so narrow that the result would be negative.
        const int width = m_grid->width() * kTwipsPerPixel;
        const int share = std::max(900, (width - 550 - 1100) / (columns - 2) - 150);
        const QFontMetrics metrics(m_grid->Grid()->font());
        // With no source the sample is empty and the words of the headings alone set the least
        // width.
        const long sampled = source ? std::min(source->Rows(), kRowsMeasured) : 0;
        for (int c = 2; c < columns; ++c) {
            int widest = 0;
            // Measured word by word, since a heading can break at its spaces but not inside a
            // word.
            for (const QString& word : headers[c].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widest = std::max(widest, metrics.horizontalAdvance(word));
            for (long r = 0; r < sampled; ++r)
                widest = std::max(widest, metrics.horizontalAdvance(source->Text(r, c - 1)));
            // The larger of share and content wins: a text of 90 pixels needs (90 + 12) * 15 =
            // 1530 twips and stays within a share of 2437, while one of 200 pixels needs 3180 and
            // widens the column. The source numbers its columns one lower than the grid, hence c -
            // 1 above.
            m_grid->SetColWidth(c, std::max(share, (widest + kCellPaddingPixels) * kTwipsPerPixel));
        }
    }
}

void ctlResults::Clear() { m_presenter->Clear(); }

// A failed restore is logged and not passed on to the caller except through the status text. The
// widgets are brought up to date in either case, so they show what the presenter now holds; the
// selector is left as it was when there is no run.
void ctlResults::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString& status)
{
    if (!m_presenter->Restore(run, status))
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_Restore"),
                                QStringLiteral("Error 40001: restoring the Results panel failed."));
    if (run)
        m_selector->Init(run);
    ShowState();
}

void ctlResults::ProcessCommand(PanelSender, long id, QString&) { m_presenter->ProcessCommand(id); }

// The first argument has to hold the run. An empty list yields an invalid variant, which ends here
// with false before the presenter or the selector has been touched.
bool ctlResults::Init(QVariantList& arguments)
{
    auto run = VariantToObject<IRun>(arguments.value(0));
    if (!run)
        return false;
    // The presenter takes the run first, so that a signal from the selector during its own Init
    // finds the presenter already on the same run.
    m_presenter->InitPanel(run);
    m_selector->Init(run);
    ShowState();
    return true;
}

// Starts the selector again on the run the presenter already holds; without a run there are no
// models to list.
void ctlResults::ReloadModelIndexes()
{
    if (m_presenter->RunObject())
        m_selector->Init(m_presenter->RunObject());
}

// A variant that cannot be read as a number converts to 0 and is passed on as 0.
void ctlResults::NumberOfSamplesChanged(const QVariant& dataSet, const QVariant& count)
{
    m_presenter->NumberOfSamplesChanged(long(dataSet.toLongLong()), long(count.toLongLong()));
}

void ctlResults::ProblemCategoryChanged(const QVariant& category)
{
    m_presenter->ProblemCategoryChanged(long(category.toLongLong()));
    ShowState();
}

// Follows the mode, as GetCaption does for the menu text. A failing chart copy is logged and does
// not reach the caller.
void ctlResults::Copy()
{
    if (m_presenter->Mode() == resultsmode::kTable) {
        m_presenter->CopyTable();
        return;
    }
    // The charts copy themselves through their adapters.
    try {
        CopyCharts();
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlResults_Copy"), QString::fromUtf8(e.what()));
    }
}

// Copying, operation 1, is the one operation on offer, and it needs a run.
bool ctlResults::Supports(long operation) { return operation == 1 && m_presenter->Run(); }

QString ctlResults::GetCaption(long)
{
    return m_presenter->Mode() == resultsmode::kTable ? QStringLiteral("&Copy Data") : QStringLiteral("&Copy Chart");
}

bool ctlResults::CanPrint() const
{
    // The panel prints its charts; the table is saved or copied, never
    // printed.
    return m_presenter->Run() && m_presenter->Mode() == resultsmode::kCharts;
}

// Does nothing for a null printer or in table mode, so a caller that has not asked CanPrint does
// no harm.
void ctlResults::PrintContents(QPrinter* printer)
{
    if (printer && m_presenter->Mode() == resultsmode::kCharts)
        PrintCharts(printer);
}

// Closes the wait form and drops the chart objects before the presenter is disposed of, so that
// the charts do not outlive the state they were drawn from.
void ctlResults::Dispose(bool)
{
    foundation::WaitHelpers::HideWait(m_wait);
    ReleaseSetCharts();
    m_curveChart.reset();
    m_stackedChart.reset();
    m_presenter->Dispose();
}

// ShowWait fills m_wait, which the methods below test before use. The counter text carries its own
// leading space, as in "0 processed records.", because it is joined straight to the number.
void ctlResults::BeginWait(long maximum, const QString& caption, const QString& counterText)
{
    foundation::WaitHelpers::ShowWait(m_wait, 0, maximum, caption, counterText, this);
    // No record is processed yet: the form says so from the start.
    if (m_wait)
        m_wait->SetMessage(QStringLiteral("0") + counterText);
}

void ctlResults::UpdateWait(long count)
{
    if (m_wait)
        m_wait->UpdateCounter(count);
}

// Without a form nobody can cancel, so the work goes on. With one, a continue flag of 0 means
// stop.
bool ctlResults::WaitContinue() { return !m_wait || m_wait->ContinueFlag() != 0; }

void ctlResults::EndWait() { foundation::WaitHelpers::HideWait(m_wait); }

// Runs the work away from the window's thread and returns after it has ended. The lambdas hold
// references to local variables, so the call to RunOffWindow must not return while the work is
// still running.
void ctlResults::RunTest(const TestWork& work)
{
    // The form counts the records; the helper moves its bar by shares: the
    // reading of the run's records first, then the records processed.
    // Its label counts the records processed ("0 processed records." while
    // they are read), brought up to date on the window's thread as the
    // form repaints.
    const long maximum = m_wait ? std::max(1L, m_wait->MaxValue()) : 1;
    // Written by the work and read by the timer on the window's thread, hence atomic. The work
    // itself touches no widget.
    std::atomic<long> processedSoFar{0};
    // No real count is -1, so the first call of showCount writes its text even for 0; later calls
    // skip an unchanged count and spare a repaint.
    long shownCount = -1;
    // Becomes null by itself if the form is deleted while events are handled during the work;
    // showCount tests it each time.
    const QPointer<foundation::frmWait> form(m_wait);
    const auto showCount = [&] {
        const long count = processedSoFar.load();
        if (!form || count == shownCount)
            return;
        shownCount = count;
        form->SetMessage(QString::number(count) + form->CaptionText());
    };
    showCount();
    QTimer counter;
    counter.setInterval(kCounterIntervalMs);
    connect(&counter, &QTimer::timeout, this, showCount);
    counter.start();
    foundation::WaitHelpers::RunOffWindow(
        m_wait, [&](const std::function<void(double)>& share, const std::function<bool()>& goOn) {
            // Reading fills the bar from 0 to kReadingShare and processing fills the rest: with a
            // share of 0.2, 500 of 1000 records would stand at 0.2 + 0.8 * 0.5 = 0.6. The maximum
            // is at least 1, so the division is defined without a form too.
            work([&](double read) { share(kReadingShare * read); },
                 [&](long processed) {
                     processedSoFar = processed;
                     share(kReadingShare + (1.0 - kReadingShare) * double(processed) / double(maximum));
                 },
                 goOn);
            return 0L;
        });
    counter.stop();
    // Records finished since the last tick of the timer would be missing from the text, so the
    // final count is shown once more.
    showCount();
}

// Small tables run at once on the calling thread, without a form. The work then gets empty
// callbacks and has to test them before calling, because an empty std::function throws when
// called.
bool ctlResults::RunTableWork(const QString& caption, long records, const TableWork& work)
{
    if (records < kTableWorkBehindWait)
        return work({}, {});
    bool cancelled = false;
    // The helper returns a number, so the work's true travels as 1; any other value makes this
    // method return false.
    const long done = foundation::WaitHelpers::RunBehindWait(
        QStringLiteral("Results"), caption, this,
        [&work](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            return work(progress, goOn) ? 1L : 0L;
        },
        cancelled, Qt::ApplicationModal);
    return done == 1;
}

void ctlResults::PromptInfo(const QString& message) { foundation::UserPromptLib::PromptInfo(message); }

// The selector is refreshed before the host hears of the event, so that a host reading the panel
// in its handler finds the new figures.
void ctlResults::Raise(int event, QVariantList& arguments)
{
    // A test may have given the model figures of the present data: the
    // selector's read-out shows them.
    if (event == resultsevent::kFinishedCalculating && m_presenter && m_presenter->RunObject()) {
        // The old value is put back instead of false, because the event may come while ShowState
        // runs and must not end its protection early.
        const bool updating = std::exchange(m_updating, true);
        m_selector->GotoCurrent();
        m_updating = updating;
    }
    // A panel that stands in no host has nobody to tell, and the event is dropped.
    if (auto* host = FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

void ctlResults::SetClipboardText(const QString& text) { foundation::ClipBoardHelpers::CopyText(text); }

void ctlResults::ProcessEvents() { QCoreApplication::processEvents(); }

void ctlResults::SaveClicked()
{
    // While the presenter holds events back, a click must not open a dialog or start a save.
    if (m_presenter->SuspendEvents())
        return;
    QString path;
    // When AskSavePath is set it replaces the file dialog, and a save can run without a window
    // waiting for an answer.
    if (AskSavePath) {
        path = AskSavePath();
    } else {
        const QString folder =
            foundation::FileHelpers::GetDirectory(foundation::shFolderWrapper::GetDefaultFolder(QStringLiteral("*.*")));
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), folder, QStringLiteral("All Files (*.*)"));
    }
    // An empty path means the dialog was cancelled: nothing is saved and nothing is reported.
    if (path.isEmpty())
        return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool saved = m_presenter->SaveResults(path, error);
    // Restored before the message below, so that the prompt does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!saved)
        PromptInfo(QStringLiteral("The results could not be saved to %1: %2").arg(path, error));
}

// Button 2 is the one that opens the menu. The position arrives in twips, so 1500 becomes pixel
// 100 of the grid before it is mapped to the screen.
void ctlResults::OnGridMouseDown(int button, int, float x, float y)
{
    if (button != 2)
        return;
    const QPoint local(int(x / kTwipsPerPixel), int(y / kTwipsPerPixel));
    OpenGridMenu(m_grid->mapToGlobal(local));
}

// Fills the menu afresh at each opening, since its entries depend on the run's category and on the
// present sort order. A null point, which for QPoint is (0, 0), fills the menu without showing it.
void ctlResults::OpenGridMenu(const QPoint& globalPosition)
{
    IRun* run = m_presenter->Run();
    if (!run)
        return;
    const long category = run->ProblemCategory();
    const bool classLike = category == categories::kClassification || category == categories::kLogisticRegression;
    const bool logistic = category == categories::kLogisticRegression;
    // Deletes the actions of the last opening together with their connections; without this the
    // entries would pile up and old sort indexes would stay active.
    m_gridMenu->clear();
    m_gridMenu->setObjectName(classLike ? QStringLiteral("mnuCopyMainClassification") : QStringLiteral("mnuCopyMain"));
    // The name is more than a label: CopyColumns receives it as the command, so renaming an entry
    // here changes what the presenter is asked to copy.
    const auto add = [&](const char* name, const QString& caption, bool visible = true) {
        QAction* action = m_gridMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setVisible(visible);
        // The action's lambda keeps its own copy of the string, because it runs after this method
        // has returned.
        const QString command = QLatin1String(name);
        connect(action, &QAction::triggered, this, [this, command] {
            if (command == QLatin1String("mnuCopy") || command == QLatin1String("mnuCopyClass"))
                m_presenter->CopyTable();
            else
                m_presenter->CopyColumns(command);
        });
    };
    if (classLike) {
        add("mnuCopyClass", QStringLiteral("&Copy Table"));
        // A doubled ampersand shows as one; a single one would mark the next character as the
        // shortcut key.
        add("mnuCopyTargetAndRawModel", QStringLiteral("Copy Target && Model"));
        // The probability entries are created for plain classification as well but stay hidden
        // there.
        add("mnuCopyTargetProbabilityOne", QStringLiteral("Copy Target && Probability[1]"), logistic);
        add("mnuCopyTargetAndPredClass", QStringLiteral("Copy Target && Predicted Class"));
        add("mnuCopyRawModel", QStringLiteral("Copy Model Output"));
        add("mnuCopyProbabilityOne", QStringLiteral("Copy Probability[1]"), logistic);
        add("mnuCopyPredictedClass", QStringLiteral("Copy Predicted Class"));
        add("mnuCopyTargetClass", QStringLiteral("Copy Target"));
        add("mnuCopyMatch", QStringLiteral("Copy Match"));
    } else {
        add("mnuCopy", QStringLiteral("Copy Table"));
        add("mnuCopyTargetAndModel", QStringLiteral("Copy Target && Model"));
        add("mnuCopyTarget", QStringLiteral("Copy Target"));
        add("mnuCopyModelOutput", QStringLiteral("Copy Model Output"));
    }
    m_gridMenu->addSeparator();
    // Asked for on each opening, so the captions and check marks match the sort order in force
    // now.
    std::vector<SortItem>& items = m_presenter->OpenSortMenu();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].Visible)
            continue;
        QAction* action = m_gridMenu->addAction(items[i].Caption);
        action->setObjectName(QStringLiteral("%1(%2)")
                                  .arg(classLike ? QStringLiteral("mnuSortByClass") : QStringLiteral("mnuSortBy"))
                                  .arg(i));
        action->setCheckable(true);
        action->setChecked(items[i].Checked);
        // The position in the presenter's list, not in the menu: if item 1 of three is hidden, the
        // second entry shown still reports 2. SortClicked would otherwise sort by the wrong item.
        const int index = int(i);
        connect(action, &QAction::triggered, this, [this, index] { m_presenter->SortClicked(index); });
    }
    if (!globalPosition.isNull())
        m_gridMenu->popup(globalPosition);
}

// Moves the table by a page for each turn of the wheel: up for a positive rotation, down
// otherwise. Row 0 is the heading, so the target stays between 1 and the last row.
void ctlResults::MouseWheel(long, long rotation, long, long)
{
    // Every step is guarded: a failing one is skipped, nothing is reported.
    try {
        if (!m_grid->isVisible())
            return;
        const long rowHeight = m_grid->RowHeight(0);
        // Rows that fit the height: 450 pixels with rows of 270 twips give 450 * 15 / 270 = 25. A
        // row height of 0 gives 0, which the least page of 10 then replaces.
        long page = rowHeight > 0 ? long(m_grid->height()) * kTwipsPerPixel / rowHeight : 0;
        if (page < 10)
            page = 10;
        const long top = m_grid->TopRow() + 1;
        const long rows = m_grid->Rows();
        // With a top row of 1 the count starts at 2, so a page of 25 leads down to 27, or to 19 in
        // a grid of 20 rows; upwards it ends at 1.
        long next = rotation > 0 ? top - page : top + page;
        if (rotation > 0 && next < 1)
            next = 1;
        if (rotation <= 0 && next > rows - 1)
            next = rows - 1;
        // A grid with nothing but its heading makes rows - 1 equal to 0, so the lower bound is
        // applied once more here.
        m_grid->SetTopRow(std::max<long>(next, 1));
    } catch (const std::exception&) {
        foundation::Logger::LogCurrentException(QStringLiteral("ctlResults::MouseWheel"));
    }
}

bool ctlResults::eventFilter(QObject* watched, QEvent* event)
{
    // Not consumed: the viewport still has to handle its own resize, so control runs on to the
    // base class below.
    if (watched == m_bodyView && event->type() == QEvent::Resize)
        FitStatistics();
    if (event->type() == QEvent::MouseButtonRelease && (watched == m_navPrevious || watched == m_navNext)) {
        auto* label = static_cast<QLabel*>(watched);
        if (label->isEnabled()) {
            // An empty list has index -1 and count 0, so neither branch applies. At the first or
            // last chart the click likewise changes nothing, because the steps do not wrap round.
            const int index = m_dataMode->currentIndex();
            if (watched == m_navPrevious && index > 0)
                SelectChart(index - 1);
            else if (watched == m_navNext && index < m_dataMode->count() - 1)
                SelectChart(index + 1);
        }
        // Releases on the two labels end here, also on a disabled one, which swallows the click
        // without a step.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ctlResults::hideEvent(QHideEvent* event) { QWidget::hideEvent(event); }

// Has to work in both arrangements of the grid, since ShowState calls it without regard to
// folding.
void ctlResults::PlaceWrongCount(bool underFirstColumn)
{
    // The count of wrong records goes with the count of correct ones: beside
    // it in the second column, or, where the first column counts the
    // correct records, under them.
    QWidget* name = Control(QStringLiteral("lblFPFNNames"));
    QWidget* value = Control(QStringLiteral("lblFPFN"));
    int row = underFirstColumn ? kWrongRowUnderFirstColumn : 1;
    int column = underFirstColumn ? 0 : 2;
    // The same shift that FoldMainStatistics applies: unfolded the count stands at row 1, column
    // 2, folded at row 1 + kFoldedRowOffset, column 0. If the two differed, unfolding would put
    // the count in the wrong cell.
    if (m_mainStatsFolded && column >= 2) {
        row += kFoldedRowOffset;
        column -= 2;
    }
    // indexOf gives -1 for a label that is not in the grid. One that already stands in its place
    // is left alone, which avoids a new layout on each refresh.
    int at = m_mainStats->indexOf(name), r = 0, c = 0, rows = 0, columns = 0;
    if (at >= 0)
        m_mainStats->getItemPosition(at, &r, &c, &rows, &columns);
    if (at >= 0 && r == row && c == column)
        return;
    // removeWidget takes the label out of the layout alone; it keeps its parent and its text and
    // is added again at the new cell.
    m_mainStats->removeWidget(name);
    m_mainStats->removeWidget(value);
    m_mainStats->addWidget(name, row, column);
    m_mainStats->addWidget(value, row, column + 1);
}

// Keeps the wide and the folded form of the table, so that a later resize can switch between them
// without parsing the markup again.
void ctlResults::SetStatistics(const QString& markup)
{
    // The same text needs no new folding or measuring, but the least height may have changed with
    // this refresh, so the fit is still done.
    if (markup == m_statsWide && !m_statsWide.isEmpty()) {
        FitStatistics();
        return;
    }
    m_statsWide = markup;
    m_statsFolded = FoldStatisticsTable(markup);
    // The wide text has to be in the label when its size hint is read, as that width later decides
    // between the two forms. FitStatistics then replaces it if it does not fit.
    m_statsPanel->setText(m_statsWide);
    m_statsWideWidth = m_statsPanel->sizeHint().width();
    FitStatistics();
}

void ctlResults::FoldMainStatistics(bool fold)
{
    // Leaving here when nothing changes is needed for correctness: a second fold in a row would
    // otherwise record a state the cells are not in.
    if (fold == m_mainStatsFolded)
        return;
    m_mainStatsFolded = fold;
    // Every cell of the second pair of columns moves under the first pair,
    // or back beside it.
    struct Cell {
        QLayoutItem* Item;
        int Row, Column, Rows, Columns;
    };
    std::vector<Cell> moved;
    // Counted from the end, because takeAt closes the gap and shifts the items after it; the
    // indexes still to be visited stay valid.
    for (int i = m_mainStats->count() - 1; i >= 0; --i) {
        int r = 0, c = 0, rows = 0, columns = 0;
        m_mainStats->getItemPosition(i, &r, &c, &rows, &columns);
        // Unfolded, the columns tell the second pair. Folded, it shares columns 0 and 1 with the
        // first and is told by its row, so the first pair's own rows must stay below
        // kFoldedRowOffset.
        const bool inSecondPair = c == 2 || c == 3;
        const bool underFirstPair = r >= kFoldedRowOffset && c < 2;
        if (fold ? inSecondPair : underFirstPair)
            moved.push_back({m_mainStats->takeAt(i), fold ? r + kFoldedRowOffset : r - kFoldedRowOffset,
                             fold ? c - 2 : c + 2, rows, columns});
    }
    // The cells were gathered last to first, so adding them in reverse restores their former order
    // in the layout.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        m_mainStats->addItem(it->Item, it->Row, it->Column, it->Rows, it->Columns);
}

// Computes the width of either arrangement from the cells as they stand now, without moving any.
// FitStatistics can so ask whether the unfolded form would fit while the grid is folded.
int ctlResults::MainStatisticsWidth(bool folded) const
{
    // The widest shown cell of each column, as the columns stand unfolded.
    int widest[5] = {};
    for (int i = 0; i < m_mainStats->count(); ++i) {
        QLayoutItem* item = m_mainStats->itemAt(i);
        // A layout item counts as empty when its widget is hidden, so figures the run does not
        // show take no room.
        if (item->isEmpty())
            continue;
        int r = 0, c = 0, rows = 0, columns = 0;
        m_mainStats->getItemPosition(i, &r, &c, &rows, &columns);
        // Counts a folded cell under its unfolded column again, so that both questions start from
        // the same five widths.
        if (m_mainStatsFolded && r >= kFoldedRowOffset && c < 2)
            c += 2;
        if (c >= 0 && c < 5 && columns == 1)
            widest[c] = std::max(widest[c], item->minimumSize().width());
    }
    std::vector<int> shown;
    const auto add = [&shown](int w) {
        if (w > 0)
            shown.push_back(w);
    };
    // With column widths 80, 50, 70 and 60, a spacing of 8, margins of 4 on each side and no error
    // mark, unfolded gives 260 + 24 + 8 = 292, and folded 80 + 60 + 8 + 8 = 156.
    if (folded) {
        add(std::max(widest[0], widest[2]));
        add(std::max(widest[1], widest[3]));
    } else {
        for (int c = 0; c < 4; ++c)
            add(widest[c]);
    }
    add(widest[4]);
    const QMargins margins = m_mainStats->contentsMargins();
    int width = margins.left() + margins.right();
    for (int w : shown)
        width += w;
    // Gaps lie between shown columns, one fewer than their number; with none shown the test
    // prevents a negative gap.
    if (!shown.empty())
        width += int(shown.size() - 1) * m_mainStats->horizontalSpacing();
    return width;
}

// Decides in a fixed order: first whether the main figures fold, then whether the matrix fits
// beside them, then which form of the table to show, and last the height of the label. Each step
// uses the result of the one before.
void ctlResults::FitStatistics()
{
    // The event filter is installed at the start of Build, so a resize can arrive before these two
    // exist.
    if (!m_statsPanel || !m_statsAndMatrix)
        return;
    // The room the scrolled body gives its rows, within their margins.
    auto* body = findChild<QScrollArea*>(QStringLiteral("scrResultsBody"));
    // The 8 pixels are the left and right margins of 4 that Build gives the rows; a change there
    // has to be made here too.
    const int room = (body ? body->viewport()->width() : width()) - 8;
    int needed = 0;
    if (auto* top = findChild<QFrame*>(QStringLiteral("frTop")))
        if (QLayout* row = top->layout()) {
            needed = row->contentsMargins().left() + row->contentsMargins().right();
            for (int i = 0; i < row->count(); ++i) {
                QLayoutItem* item = row->itemAt(i);
                // Tests isHidden and not isVisible, because widgets of a panel not yet on screen
                // are not visible either but still need their room. The nested layout of figures
                // and matrix is no widget; it is passed over here and counted below.
                if (item->widget() && !item->widget()->isHidden())
                    needed += item->widget()->minimumSizeHint().width() + row->spacing();
            }
        }
    // The main figures in their two pairs of columns while they fit beside
    // the data-set choice, else the second pair under the first; then the
    // confusion matrix beside them while it fits too, else under them.
    const bool fold = needed + MainStatisticsWidth(false) > room;
    // Done before the matrix is counted, as the width left for the matrix depends on the form of
    // the figures. With 100 pixels needed by the data-set choice and 292 by the figures, a room of
    // 500 leaves them unfolded.
    FoldMainStatistics(fold);
    const QWidget* stats = m_mainStats->parentWidget();
    // Going on with those numbers, a matrix of 150 and a spacing of 8 make 100 + 300 + 158 = 558,
    // more than 500, so the matrix goes underneath.
    for (int i = 0; i < m_statsAndMatrix->count(); ++i)
        if (QWidget* w = m_statsAndMatrix->itemAt(i)->widget(); w && !w->isHidden())
            needed += (w == stats ? MainStatisticsWidth(fold) : w->minimumSizeHint().width())
                      + m_statsAndMatrix->spacing();
    const auto direction = needed <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_statsAndMatrix->direction() != direction)
        m_statsAndMatrix->setDirection(direction);
    const QString& shown = m_statsWideWidth <= room ? m_statsWide : m_statsFolded;
    // Set before the height is taken below, since the size hint depends on the text in the label.
    // The comparison spares a repaint when the form stays the same.
    if (m_statsPanel->text() != shown)
        m_statsPanel->setText(shown);
    // The table folded in two takes more rows than the wide one: the label
    // keeps the height of its rows, so that the table and chart below give
    // way (or the body scrolls) instead of covering them.
    const int height = std::max(m_statsLeastHeight, m_statsPanel->sizeHint().height());
    if (m_statsPanel->minimumHeight() != height)
        m_statsPanel->setMinimumHeight(height);
}

// The host learns at each showing which mode the panel is in; the base class handles the event
// first.
void ctlResults::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QVariantList arguments{QVariant::fromValue(m_presenter->Mode())};
    Raise(resultsevent::kShow, arguments);
}

namespace {
// The constant exists for its initializer, which enters the class in the registry when the
// program's static objects are set up. Code that creates the panel by name depends on the exact
// string.
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlResults"),
        [](QObject* parent) -> QObject* { return new ctlResults(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace results
