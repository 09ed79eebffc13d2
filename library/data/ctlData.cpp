#include "library/data/ctlData.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IHub.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/ModelSelector.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/datasets/frmReadRecords.h"
#include "interfaces/IPanelHost.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/FoundationLocale.h"
#include "library/foundation/Logger.h"
#include "library/foundation/ScrolledBody.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/MRVNFlexGrid.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStyle>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace datapanel {
namespace {

// The least width of the figures' column of a statistics pane.
constexpr int kStatsFigureColumnWidth = 100;

// The panel's design in pixels: its margins, the gaps between its bands
// and between the lines of its chart controls, the grid's height over the
// charts, the statistics panes' width and their gap to the charts.
constexpr int kMarginLeft = 10;
constexpr int kMarginTop = 8;
constexpr int kMarginRight = 7;
constexpr int kMarginBottom = 5;
constexpr int kBandGap = 8;
constexpr int kLineGap = 4;
constexpr int kGridHeight = 250;
constexpr int kStatsWidth = 260;
constexpr int kStatsGap = 5;
// The charts never get less: a smaller window scrolls the panel instead.
constexpr int kChartLeastHeight = 200;
// "Sync Active Model" stands over the up-down of the bivariate line's x1
// and of the scatter plot's x, past their captions.
constexpr int kSyncCaptionIndent = 20;

// The columns of the chart controls' two rows.
constexpr int kKindColumn = 0;      // the chart type, then the chart kind
constexpr int kBoxColumn = 1;       // "Sync Active Model", then the kind's own box
constexpr int kStretchColumn = 2;   // the room left
constexpr int kHighlightColumn = 3; // highlighting or browsing, both rows
constexpr int kBinsColumn = 4;      // the bins, in the chart kind's row

QLabel* MakeErrorMark(QWidget* parent, const char* name)
{
    auto* label = new QLabel(QStringLiteral("!"), parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: #c0392b; font-weight: bold; padding: 0 4px; }"));
    label->hide();
    return label;
}

QSpinBox* MakeUpDown(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setKeyboardTracking(false);
    box->setRange(0, 0);
    return box;
}

QWidget* Group(QWidget* parent, const char* name, std::initializer_list<QWidget*> children)
{
    auto* group = new QWidget(parent);
    group->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : children) {
        child->setParent(group);
        layout->addWidget(child);
    }
    layout->addStretch();
    return group;
}

// A box of two lines, each left-aligned.
QWidget* TwoLines(QWidget* parent, const char* name, std::initializer_list<QWidget*> first,
                  std::initializer_list<QWidget*> second)
{
    auto* group = new QWidget(parent);
    group->setObjectName(QLatin1String(name));
    auto* lines = new QVBoxLayout(group);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(kLineGap);
    for (const auto& children : {first, second}) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        for (QWidget* child : children) {
            child->setParent(group);
            line->addWidget(child);
        }
        line->addStretch();
        lines->addLayout(line);
    }
    return group;
}

long Code(const QComboBox* combo) { return combo->currentIndex() < 0 ? 0 : combo->currentData().toLongLong(); }

void SetRange(QSpinBox* box, const Range& range)
{
    const QSignalBlocker block(box);
    box->setRange(static_cast<int>(range.Minimum), static_cast<int>(range.Maximum));
    box->setValue(static_cast<int>(range.Value));
}

// Keeps a statistics pane as wide as its captions and figures: a
// statistic cut to "Standard De…" or a figure cut in part cannot be read.
// The panel gives way, or scrolls, instead.
void FitTreeWidth(QTreeWidget* tree)
{
    // Each text in the item's own font where it has one, else the tree's.
    const auto width = [tree](const QTreeWidgetItem* item, int column) {
        const QFont font = item->data(column, Qt::FontRole).isValid() ? item->font(column) : tree->font();
        return QFontMetrics(font).horizontalAdvance(item->text(column));
    };
    const int decoration = tree->rootIsDecorated() ? tree->indentation() : 0;
    int captions = 0, figures = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = tree->topLevelItem(i);
        captions = std::max(captions, decoration + width(top, 0));
        for (int k = 0; k < top->childCount(); ++k) {
            const QTreeWidgetItem* item = top->child(k);
            captions = std::max(captions, decoration + tree->indentation() + width(item, 0));
            figures = std::max(figures, width(item, 1));
        }
    }
    // The margins the view keeps either side of an item's text, and a few
    // pixels the view's frame and stretched column may take.
    constexpr int kSlack = 8;
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1) + kSlack;
    const QHeaderView* header = tree->header();
    const int figureColumn = std::max({figures + margins, header->sectionSizeHint(1), kStatsFigureColumnWidth});
    if (header->sectionSize(1) != figureColumn)
        tree->header()->resizeSection(1, figureColumn);
    const int frame = 2 * tree->frameWidth();
    const int bar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    tree->setMinimumWidth(captions + margins + figureColumn + frame + bar);
}

void FillTree(QTreeWidget* tree, const StatsPaneContent& content)
{
    tree->clear();
    for (const auto& category : content) {
        auto* top = new QTreeWidgetItem(tree, QStringList{category.Caption});
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        for (const auto& item : category.Items)
            new QTreeWidgetItem(top, QStringList{item.Caption, item.Value});
        top->setExpanded(category.Expanded);
        if (category.Expanded && &category != &content.front())
            tree->scrollToItem(top, QAbstractItemView::PositionAtTop);
    }
    FitTreeWidth(tree);
}

// Puts a formed copy on the clipboard; nothing when it was cancelled or is
// empty.
void CopyFormed(const std::optional<QString>& text)
{
    if (text && !text->isEmpty())
        foundation::ClipBoardHelpers::CopyText(*text);
}

} // namespace

ctlData::ctlData(QWidget* parent) : QWidget(parent), m_presenter(std::make_unique<DataPanelPresenter>())
{
    setObjectName(QStringLiteral("ctlData"));
    m_presenter->SetView(this);
    Build();
}

ctlData::~ctlData()
{
    // A focused box says editingFinished as the panel is torn down.
    for (auto* box : findChildren<QLineEdit*>())
        box->disconnect(this);
}

QWidget* ctlData::ReleasePart()
{
    // A chart's scene (its axes, their labels, the series) takes a ms or two
    // to delete, and the panel holds one for every kind of chart.
    for (chartsui::ChartWrapper*& host : m_hosts)
        if (host)
            return std::exchange(host, nullptr);
    return nullptr;
}

chartsui::ChartWrapper* ctlData::ChartHost(int slot) const
{
    return slot >= 0 && slot < chartslot::kArraySize ? m_hosts[static_cast<std::size_t>(slot)] : nullptr;
}

QObject* ctlData::ChartHostOf(int slot) { return ChartHost(slot); }

bool ctlData::CalculateRecordStatistics(IDataSet& data)
{
    return datasets::frmCalculateStats::CalculatePrototypes(data, this);
}

bool ctlData::PrepareChart(IDataSet& data, IChartPreparation& preparation)
{
    return datasets::frmReadRecords::Read(
        data,
        [&](const work::ProgressCallback& progress, const work::ContinueCallback& goOn) {
            return preparation.Run(progress, goOn);
        },
        this);
}

bool ctlData::FormCopy(const IDataSet& data, const CopyWork& work)
{
    if (!WorksBehindForm(&data))
        return work({}, {});
    bool cancelled = false;
    const long formed = foundation::WaitHelpers::RunBehindWait(
        QStringLiteral("Copy"), QStringLiteral("Copying the records..."), this,
        [&work](const std::function<void(double)>& progress, const std::function<bool()>& goOn) {
            return work(progress, goOn) ? 1L : 0L;
        },
        cancelled, Qt::ApplicationModal);
    return formed == 1;
}

void ctlData::Build()
{
    // In a window smaller than the panel's rows need, the panel scrolls:
    // nothing is squeezed under its least size or drawn over another.
    auto* panelLayout = new QVBoxLayout(this);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* body = new foundation::ScrolledBody(QStringLiteral("scrDataBody"), QStringLiteral("pnlDataBody"), this);
    panelLayout->addWidget(body);
    // Bands from top to bottom: the selectors, the grid across the whole
    // width, the two rows of chart controls, and the charts with the
    // statistics panes at their right.
    m_rows = body->Rows();
    m_rows->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    m_rows->setSpacing(kBandGap);

    // Header: data, variables, output type; the model and "Go to Record:"
    // at the right end, over the grid's right edge.
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Data:"), this));
    cmbData = new QComboBox(this);
    cmbData->setObjectName(QStringLiteral("cmbData"));
    header->addWidget(cmbData);
    cmbDataNoValidation = new QComboBox(this);
    cmbDataNoValidation->setObjectName(QStringLiteral("cmbDataNoValidation"));
    header->addWidget(cmbDataNoValidation);
    lblVariables = new QLabel(QStringLiteral("Variables:"), this);
    header->addWidget(lblVariables);
    cmbVariables = new QComboBox(this);
    cmbVariables->setObjectName(QStringLiteral("cmbVariables"));
    header->addWidget(cmbVariables);
    imgErrors[mark::kVariables] = MakeErrorMark(this, "imgError");
    header->addWidget(imgErrors[mark::kVariables]);
    lblOutputType = new QLabel(QStringLiteral("Model Output:"), this);
    header->addWidget(lblOutputType);
    cmbOutputType = new QComboBox(this);
    cmbOutputType->setObjectName(QStringLiteral("cmbOutputType"));
    // The header's lists are as wide as their longest entry ("Time Series",
    // "Probabilities"), whatever they held when the panel first showed.
    // A list is never narrower than that: the least size a list keeps from
    // its first, empty showing would cut its entries in a small window,
    // where the panel scrolls instead.
    for (QComboBox* list : {cmbData, cmbDataNoValidation, cmbVariables, cmbOutputType}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    header->addWidget(cmbOutputType);
    imgErrors[mark::kOutputType] = MakeErrorMark(this, "imgOutputTypeError");
    header->addWidget(imgErrors[mark::kOutputType]);
    header->addStretch();
    ctlModelSelector = new chartsui::ModelSelector(this);
    ctlModelSelector->setObjectName(QStringLiteral("ctlModelSelector"));
    // The model's number, its up-down and the active model's R-square or
    // accuracy: the room the control asks for, no more (the stretch beside
    // it takes the rest). A narrow window takes the figure's room first.
    ctlModelSelector->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    header->addWidget(ctlModelSelector);
    header->addWidget(new QLabel(QStringLiteral("Go to Record:"), this));
    txtGoToRecord = new QLineEdit(this);
    txtGoToRecord->setObjectName(QStringLiteral("txtGoToRecord"));
    txtGoToRecord->setMaximumWidth(80);
    // A record ID is a whole number: digits and Backspace go in, every other
    // key is discarded.
    txtGoToRecord->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtGoToRecord));
    header->addWidget(txtGoToRecord);
    m_rows->addLayout(header);

    // The grid: the whole width, a fixed height over the charts; the whole
    // panel for the original data (LayOut).
    m_grid = new controls::MRVNFlexGrid(this, foundation::LibraryServices::Configuration());
    m_grid->setObjectName(QStringLiteral("dgData"));
    m_grid->SetHighlightColour(m_grid->RowColour(controls::MRVNFlexGrid::StatusOutOfSelection));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_grid->setFixedHeight(kGridHeight);
    m_rows->addWidget(m_grid);

    // The chart band. Its own grid: the chart column, which takes the
    // width the statistics column leaves, and the statistics column.
    m_chartBand = new QWidget(this);
    m_chartBand->setObjectName(QStringLiteral("pnlChartBand"));
    auto* band = new QGridLayout(m_chartBand);
    band->setContentsMargins(0, 0, 0, 0);
    band->setHorizontalSpacing(kStatsGap);
    band->setColumnStretch(0, 1);
    band->setColumnStretch(1, 0);
    band->setColumnMinimumWidth(1, kStatsWidth);
    band->setRowStretch(0, 0);
    band->setRowStretch(1, 1);
    m_rows->addWidget(m_chartBand, 1);
    QWidget* const b = m_chartBand;

    // The chart controls, two rows over the chart column: the chart type
    // and the chart kind at the left, the kind's own boxes beside them,
    // highlighting or browsing (two lines high) and the bins at the right.
    auto* controlRows = new QGridLayout;
    controlRows->setContentsMargins(0, 0, 0, 0);
    controlRows->setVerticalSpacing(kLineGap);
    controlRows->setColumnStretch(kStretchColumn, 1);
    band->addLayout(controlRows, 0, 0);

    optVariables = new QRadioButton(QStringLiteral("Variables"), this);
    optVariables->setObjectName(QStringLiteral("optChartType0"));
    optRecords = new QRadioButton(QStringLiteral("Records"), this);
    optRecords->setObjectName(QStringLiteral("optChartType1"));
    optVariables->setChecked(true);
    picChartControls = Group(b, "picChartControls", {optVariables, optRecords});
    controlRows->addWidget(picChartControls, 0, kKindColumn);
    cmbCharts = new QComboBox(this);
    cmbCharts->setObjectName(QStringLiteral("cmbCharts"));
    cmbChartsRecords = new QComboBox(this);
    cmbChartsRecords->setObjectName(QStringLiteral("cmbChartsRecords"));
    // The lists are filled after the panel is first shown: they grow to
    // their longest chart name then, instead of keeping the empty width.
    for (QComboBox* list : {cmbCharts, cmbChartsRecords}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    picChartType = Group(b, "picChartType", {new QLabel(QStringLiteral("Chart:")), cmbCharts, cmbChartsRecords});
    controlRows->addWidget(picChartType, 1, kKindColumn);

    // "Sync Active Model" over the box of the variable it follows.
    chkSyncWithModel = new QCheckBox(QStringLiteral("Sync Active Model"), b);
    chkSyncWithModel->setObjectName(QStringLiteral("chkSyncWithModel"));
    m_syncRow = new QHBoxLayout;
    m_syncRow->setContentsMargins(0, 0, 0, 0);
    m_syncRow->setSpacing(0);
    m_syncIndent = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_syncRow->addSpacerItem(m_syncIndent);
    m_syncRow->addWidget(chkSyncWithModel);
    m_syncRow->addStretch();
    controlRows->addLayout(m_syncRow, 0, kBoxColumn);

    // Range controls: one box a chart kind, in one place.
    udVariableSequence = MakeUpDown(this, "udVariableSequence");
    // The variable, record and statistic numbers stand without a caption:
    // the chart beside them names what they count.
    picVariableSeq = Group(b, "picVariableSeq", {udVariableSequence});
    udRecordSequence = MakeUpDown(this, "udRecordSequence");
    picRecordSeq = Group(b, "picRecordSeq", {udRecordSequence});
    udBins = MakeUpDown(this, "udBins");
    picBins = Group(b, "picBins", {new QLabel(QStringLiteral("Bins:")), udBins});
    udX = MakeUpDown(this, "udX");
    udY = MakeUpDown(this, "udY");
    picXY = Group(b, "picXY", {new QLabel(QStringLiteral("x:")), udX, new QLabel(QStringLiteral("y:")), udY});
    udLine1 = MakeUpDown(this, "udLine1");
    udLine2 = MakeUpDown(this, "udLine2");
    picBivariateLine = Group(b, "picBivariateLine",
                             {new QLabel(QStringLiteral("x1:")), udLine1, new QLabel(QStringLiteral("x2:")), udLine2});
    cmbScatterRecType = new QComboBox(this);
    cmbScatterRecType->setObjectName(QStringLiteral("cmbScatterRecType"));
    cmbScattRecOptions = new QComboBox(this);
    cmbScattRecOptions->setObjectName(QStringLiteral("cmbScattRecOptions"));
    udXScattRec = MakeUpDown(this, "udXScattRec");
    udYScattRec = MakeUpDown(this, "udYScattRec");
    chkRecordsResponse = new QCheckBox(QStringLiteral("Include Response"), this);
    chkRecordsResponse->setObjectName(QStringLiteral("chkRecordsResponse"));
    chkRecordsResponse->setChecked(true);
    // The record scatter plot's box is two lines high, over both rows: the
    // x record and the response, then the y side.
    picXYRecordScatters =
        TwoLines(b, "picXYRecordScatters", {new QLabel(QStringLiteral("x:")), udXScattRec, chkRecordsResponse},
                 {new QLabel(QStringLiteral("y:")), cmbScatterRecType, cmbScattRecOptions, udYScattRec});
    controlRows->addWidget(picXYRecordScatters, 0, kBoxColumn, 2, 1);
    udStats = MakeUpDown(this, "udStats");
    picStats = Group(b, "picStats", {udStats});
    // The bivariate line's box first: "Sync X1 && Active Model" stands over
    // its x1.
    auto* boxes = new QHBoxLayout;
    boxes->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : {picBivariateLine, picXY, picVariableSeq, picRecordSeq, picStats})
        boxes->addWidget(w);
    boxes->addStretch();
    controlRows->addLayout(boxes, 1, kBoxColumn);
    controlRows->addWidget(picBins, 1, kBinsColumn);

    // Highlighting and the records filter share their place, two lines
    // high: the check box or caption and the criterion's value, then the
    // criterion.
    chkHighlight = new QCheckBox(QStringLiteral("Highlight Records"), this);
    chkHighlight->setObjectName(QStringLiteral("chkHighlight"));
    cmbHighlightOptions = new QComboBox(this);
    cmbHighlightOptions->setObjectName(QStringLiteral("cmbHighlightOptions"));
    udHighlight = MakeUpDown(this, "udHighlight");
    txtHighlightPrecision = new QLineEdit(QStringLiteral("20"), this);
    txtHighlightPrecision->setObjectName(QStringLiteral("txtHighlightPrecision"));
    txtHighlightPrecisionAbsolute = new QLineEdit(this);
    txtHighlightPrecisionAbsolute->setObjectName(QStringLiteral("txtHighlightPrecisionAbsolute"));
    txtHighlightCount = new QLineEdit(this);
    txtHighlightCount->setObjectName(QStringLiteral("txtHighlightCount"));
    txtHighlightCount->setReadOnly(true);
    imgErrors[mark::kHighlight] = MakeErrorMark(this, "imgErrorHighlight");
    for (QLineEdit* e : {txtHighlightPrecision, txtHighlightPrecisionAbsolute, txtHighlightCount})
        e->setMaximumWidth(70);
    picHighLight = TwoLines(b, "picHighLight",
                            {chkHighlight, udHighlight, txtHighlightPrecision, txtHighlightPrecisionAbsolute,
                             txtHighlightCount, imgErrors[mark::kHighlight]},
                            {cmbHighlightOptions});
    controlRows->addWidget(picHighLight, 0, kHighlightColumn, 2, 1);
    cmbRecordsFilter = new QComboBox(this);
    cmbRecordsFilter->setObjectName(QStringLiteral("cmbRecordsFilter"));
    txtFilterCount = new QLineEdit(this);
    txtFilterCount->setObjectName(QStringLiteral("txtFilterCount"));
    txtFilterCount->setReadOnly(true);
    txtRecordFilterPrecision = new QLineEdit(QStringLiteral("20"), this);
    txtRecordFilterPrecision->setObjectName(QStringLiteral("txtRecordFilterPrecision"));
    txtRecordsFilterAbsolute = new QLineEdit(this);
    txtRecordsFilterAbsolute->setObjectName(QStringLiteral("txtRecordsFilterAbsolute"));
    imgErrors[mark::kFilter] = MakeErrorMark(this, "imgErrorFilterRecords");
    for (QLineEdit* e : {txtFilterCount, txtRecordFilterPrecision, txtRecordsFilterAbsolute})
        e->setMaximumWidth(70);
    picRecordsFilter = TwoLines(b, "picRecordsFilter",
                                {new QLabel(QStringLiteral("Browse Records:")), txtFilterCount,
                                 txtRecordFilterPrecision, txtRecordsFilterAbsolute, imgErrors[mark::kFilter]},
                                {cmbRecordsFilter});
    controlRows->addWidget(picRecordsFilter, 0, kHighlightColumn, 2, 1);
    // These lists too are filled after the panel is first shown, with
    // entries as long as "Outliers (Error Percentage)".
    for (QComboBox* list : {cmbHighlightOptions, cmbRecordsFilter, cmbScatterRecType, cmbScattRecOptions}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // Each row as high as its tallest box, whichever kind's boxes show, so
    // that the charts keep their place as the chart kind changes; the
    // two-line boxes take both rows.
    int line = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{cmbCharts, udBins, txtFilterCount, chkHighlight, optVariables})
        line = std::max(line, w->sizeHint().height());
    controlRows->setRowMinimumHeight(0, line);
    controlRows->setRowMinimumHeight(1, line);

    // "Calculate" in the chart kind's row, at the right edge over the
    // statistics panes.
    cmdCalculateStats = new QPushButton(QStringLiteral("Calculate"), b);
    cmdCalculateStats->setObjectName(QStringLiteral("cmdCalculateStats"));
    band->addWidget(cmdCalculateStats, 0, 1, Qt::AlignRight | Qt::AlignBottom);

    // The chart area: the charts, and under them the scroll bar while one
    // shows.
    auto* chartColumn = new QVBoxLayout;
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(0);
    chartStack = new QStackedWidget(b);
    chartStack->setObjectName(QStringLiteral("ChartArea"));
    auto* empty = new QWidget(chartStack);
    chartStack->addWidget(empty);
    for (int slot = chartslot::kFirst; slot <= chartslot::kLast; ++slot) {
        auto* host = new chartsui::ChartWrapper(chartStack);
        host->setObjectName(QStringLiteral("ChartControl%1").arg(slot));
        host->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(host, &QWidget::customContextMenuRequested, this,
                [this, host](const QPoint& p) { ShowChartMenu(host->mapToGlobal(p)); });
        m_hosts[static_cast<std::size_t>(slot)] = host;
        chartStack->addWidget(host);
    }
    chartStack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    chartStack->setMinimumHeight(kChartLeastHeight);
    chartColumn->addWidget(chartStack, 1);
    hsChart = new QScrollBar(Qt::Horizontal, b);
    hsChart->setObjectName(QStringLiteral("hsChart"));
    hsStatsChart = new QScrollBar(Qt::Horizontal, b);
    hsStatsChart->setObjectName(QStringLiteral("hsStatsChart"));
    chartColumn->addWidget(hsChart);
    chartColumn->addWidget(hsStatsChart);
    band->addLayout(chartColumn, 1, 0);

    // Statistics panes: one place, right of the charts, as high as the
    // charts with their scroll bar.
    pgStatsData = new QTreeWidget(b);
    pgStatsData->setObjectName(QStringLiteral("pgStats0"));
    pgStatsRecord = new QTreeWidget(b);
    pgStatsRecord->setObjectName(QStringLiteral("pgStats1"));
    for (QTreeWidget* tree : {pgStatsData, pgStatsRecord}) {
        tree->setColumnCount(2);
        tree->setHeaderLabels({QStringLiteral("Statistic"), QStringLiteral("Value")});
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
        tree->header()->setStretchLastSection(false);
        tree->header()->resizeSection(1, kStatsFigureColumnWidth);
        // As wide as the column, which is the panes' design width unless
        // their captions and figures need more.
        tree->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        tree->setMinimumHeight(140);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this,
                [this, tree](const QPoint& p) { ShowStatsMenu(tree, tree->viewport()->mapToGlobal(p)); });
        band->addWidget(tree, 1, 1);
    }

    // ---- wiring: each action goes to the presenter, then the widget mirrors it.
    const auto act = [this](const char* source, auto&& step) {
        if (m_syncing)
            return;
        try {
            step();
        } catch (const std::exception& e) {
            foundation::Logger::Log(QString::fromLatin1(source), QString::fromUtf8(e.what()));
        }
        After(source);
    };
    connect(cmbData, qOverload<int>(&QComboBox::activated), this,
            [=, this] { act("Data_cmbData_Click", [&] { m_presenter->OnDataChoice(Code(cmbData)); }); });
    connect(cmbDataNoValidation, qOverload<int>(&QComboBox::activated), this, [=, this] {
        act("Data_cmbDataNoValidation_Click", [&] { m_presenter->OnDataChoice(Code(cmbDataNoValidation)); });
    });
    connect(cmbVariables, qOverload<int>(&QComboBox::activated), this,
            [=, this] { act("Data_cmbVariables_Click", [&] { m_presenter->OnVariablesChoice(Code(cmbVariables)); }); });
    connect(cmbOutputType, qOverload<int>(&QComboBox::activated), this,
            [=, this] { act("Data_cmbOutputType_Click", [&] { m_presenter->OnOutputType(Code(cmbOutputType)); }); });
    connect(optVariables, &QRadioButton::toggled, this, [=, this](bool on) {
        if (on)
            act("Data_optChartType_Click", [&] { m_presenter->OnChartType(dcdVariables); });
    });
    connect(optRecords, &QRadioButton::toggled, this, [=, this](bool on) {
        if (on)
            act("Data_optChartType_Click", [&] { m_presenter->OnChartType(dcdRecords); });
    });
    connect(cmbCharts, qOverload<int>(&QComboBox::activated), this, [=, this] {
        act("Data_cmbCharts_Click", [&] { m_presenter->OnChartKind(static_cast<int>(Code(cmbCharts))); });
    });
    connect(cmbChartsRecords, qOverload<int>(&QComboBox::activated), this, [=, this] {
        act("Data_cmbChartsRecords_Click", [&] { m_presenter->OnChartKind(static_cast<int>(Code(cmbChartsRecords))); });
    });
    connect(chkHighlight, &QCheckBox::toggled, this,
            [=, this](bool on) { act("Data_chkHighlight_Click", [&] { m_presenter->OnHighlight(on); }); });
    connect(cmbHighlightOptions, qOverload<int>(&QComboBox::activated), this, [=, this] {
        act("Data_cmbHighlightOptions_Click", [&] { m_presenter->OnHighlightOption(Code(cmbHighlightOptions)); });
    });
    connect(udHighlight, qOverload<int>(&QSpinBox::valueChanged), this,
            [=, this](int v) { act("Data_udHighlight_Change", [&] { m_presenter->OnHighlightRecord(v); }); });
    for (QLineEdit* e : {txtHighlightPrecision, txtHighlightPrecisionAbsolute}) {
        connect(e, &QLineEdit::editingFinished, this, [=, this] {
            act("Data_txtHighlightPrecision_KeyPress", [&] {
                m_presenter->OnHighlightThresholds(txtHighlightPrecision->text(),
                                                   txtHighlightPrecisionAbsolute->text());
            });
        });
    }
    connect(cmbRecordsFilter, qOverload<int>(&QComboBox::activated), this, [=, this] {
        act("Data_cmbRecordsFilter_Click", [&] { m_presenter->OnRecordsFilter(Code(cmbRecordsFilter)); });
    });
    for (QLineEdit* e : {txtRecordFilterPrecision, txtRecordsFilterAbsolute}) {
        connect(e, &QLineEdit::editingFinished, this, [=, this] {
            act("Data_txtRecordFilterPrecision_KeyPress", [&] {
                m_presenter->OnFilterThresholds(txtRecordFilterPrecision->text(), txtRecordsFilterAbsolute->text());
            });
        });
    }
    auto& p = *m_presenter;
    const std::pair<QSpinBox*, Range*> pairs[] = {{udVariableSequence, &p.VariableSequence},
                                                  {udRecordSequence, &p.RecordSequence},
                                                  {udBins, &p.Bins},
                                                  {udX, &p.X},
                                                  {udY, &p.Y},
                                                  {udLine1, &p.Line1},
                                                  {udLine2, &p.Line2},
                                                  {udXScattRec, &p.XRecord},
                                                  {udYScattRec, &p.YRecord},
                                                  {udStats, &p.StatsIndex}};
    for (const auto& [box, range] : pairs) {
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [=, this] {
            act("Data_ValidateUpDownTextPair", [&] {
                ReadRanges();
                m_presenter->LinkPairs(*range);
                SyncActiveModel(*range);
                m_presenter->OnRangeChanged();
            });
        });
    }
    connect(chkSyncWithModel, &QCheckBox::toggled, this,
            [=, this](bool on) { act("Data_chkSyncWithModel_Click", [&] { m_presenter->OnSyncActiveModel(on); }); });
    for (QComboBox* combo : {cmbScatterRecType, cmbScattRecOptions}) {
        connect(combo, qOverload<int>(&QComboBox::activated), this, [=, this] {
            act("Data_cmbScatterRecType_Click", [&] {
                ReadRanges();
                m_presenter->OnRangeChanged();
            });
        });
    }
    connect(chkRecordsResponse, &QCheckBox::toggled, this, [=, this] {
        act("Data_chkRecordsResponse_Click", [&] {
            ReadRanges();
            m_presenter->OnRangeChanged();
        });
    });
    connect(hsChart, &QScrollBar::valueChanged, this,
            [=, this](int v) { act("Data_hsChart_Change", [&] { m_presenter->OnScroll(v); }); });
    connect(hsStatsChart, &QScrollBar::valueChanged, this,
            [=, this](int v) { act("Data_hsStatsChart_Change", [&] { m_presenter->OnScroll(v); }); });
    connect(cmdCalculateStats, &QPushButton::clicked, this,
            [=, this] { act("Data_cmdCalculateStats_Click", [&] { m_presenter->OnCalculate(); }); });
    connect(ctlModelSelector, &chartsui::ModelSelector::ModelChanged, this, [=, this] {
        act("Data_ctlModelSelector_ModelChanged", [&] {
            m_presenter->ResetModelCaches();
            m_presenter->OnVariablesChoice(m_presenter->VariablesChoice);
        });
        RaiseActiveModelChanged();
    });
    connect(txtGoToRecord, &QLineEdit::returnPressed, this, [this] { GoToRecord(); });
    connect(m_grid->Grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { ShowGridMenu(m_grid->Grid()->viewport()->mapToGlobal(p)); });
    connect(m_grid, &controls::MRVNFlexGrid::Scroll, this, [this] { GridDrawn(); });
    controls::DataGridHelper::HookMouseWheel(this, m_grid->Grid()->viewport());
}

void ctlData::ReadRanges()
{
    auto& p = *m_presenter;
    p.VariableSequence.Value = udVariableSequence->value();
    p.RecordSequence.Value = udRecordSequence->value();
    p.Bins.Value = udBins->value();
    p.X.Value = udX->value();
    p.Y.Value = udY->value();
    p.Line1.Value = udLine1->value();
    p.Line2.Value = udLine2->value();
    p.XRecord.Value = udXScattRec->value();
    p.YRecord.Value = udYScattRec->value();
    p.StatsIndex.Value = udStats->value();
    p.ScatterRecordType = Code(cmbScatterRecType);
    p.ScatterRecordOption = Code(cmbScattRecOptions);
    p.IncludeResponse = chkRecordsResponse->isChecked();
}

void ctlData::FillCombo(QComboBox* combo, const ChoiceList& list, long selected)
{
    const QSignalBlocker block(combo);
    bool same = combo->count() == static_cast<int>(list.size());
    for (int i = 0; same && i < combo->count(); ++i)
        same = combo->itemData(i).toLongLong() == list[static_cast<std::size_t>(i)].Code;
    if (!same) {
        combo->clear();
        for (const auto& choice : list)
            combo->addItem(choice.Text, QVariant::fromValue(static_cast<qlonglong>(choice.Code)));
    }
    combo->setCurrentIndex(combo->findData(QVariant::fromValue(static_cast<qlonglong>(selected))));
}

void ctlData::After(const char* source)
{
    if (!m_presenter->LastError().isEmpty())
        foundation::Logger::Log(QString::fromLatin1(source), m_presenter->LastError());
    Sync();
}

void ctlData::Sync()
{
    auto& p = *m_presenter;
    if (!p.IsSetUp() || !p.Run())
        return;
    m_syncing = true;
    try {
        // The grid first: it must never show records that are gone.
        auto source = p.GridSource();
        if (source) {
            m_grid->SetHeaders(source->Headers());
            m_grid->SetSource(source);
            m_grid->Refresh();
            m_grid->setEnabled(source->Rows() > 0);
            if (p.GridTopRow() > 0)
                m_grid->SetTopRow(p.GridTopRow());
            GridDrawn();
        }
        SyncControls();
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Data_Sync"), QString::fromUtf8(e.what()));
    }
    m_syncing = false;
}

void ctlData::SyncControls()
{
    auto& p = *m_presenter;
    IRun* run = p.Run();
    const long category = run->ProblemCategory();
    const bool timeSeriesView = p.IsTimeSeriesView();
    const bool original = p.IsOriginalDataView();

    FillCombo(cmbData, p.DataList(), p.DataChoice);
    FillCombo(cmbDataNoValidation, DataChoicesNoValidation(), p.DataChoice);
    const bool validation = p.HasValidation() || category == categories::kTimeSeries;
    cmbData->setVisible(validation);
    cmbDataNoValidation->setVisible(!validation);
    FillCombo(cmbVariables, VariablesChoices(), p.VariablesChoice);
    FillCombo(cmbOutputType, OutputTypeChoices(), p.OutputType);
    cmbVariables->setVisible(!original);
    lblVariables->setVisible(!original);
    cmbVariables->setEnabled(!timeSeriesView);
    cmbOutputType->setVisible(p.OutputTypeVisible());
    lblOutputType->setVisible(p.OutputTypeVisible());
    cmbOutputType->setEnabled(p.OutputTypeEnabled());
    ctlModelSelector->setVisible(!original);

    FillCombo(cmbCharts, p.ChartList(), p.VariablesChart);
    FillCombo(cmbChartsRecords, RecordChartChoices(), p.RecordsChart);
    FillCombo(cmbHighlightOptions, p.HighlightList(), p.HighlightOption);
    FillCombo(cmbRecordsFilter, p.FilterList(), p.RecordsFilter);
    FillCombo(cmbScatterRecType, ScatterRecordTypeChoices(), p.ScatterRecordType);
    FillCombo(cmbScattRecOptions, ScatterRecordOptionChoices(category), p.ScatterRecordOption);
    {
        const QSignalBlocker a(optVariables), b(optRecords), c(chkHighlight), d(chkRecordsResponse);
        optVariables->setChecked(p.ChartType == dcdVariables);
        optRecords->setChecked(p.ChartType == dcdRecords);
        optVariables->setEnabled(!timeSeriesView);
        optRecords->setEnabled(!timeSeriesView);
        chkHighlight->setChecked(p.HighlightChecked);
        chkHighlight->setEnabled(!timeSeriesView);
        chkRecordsResponse->setChecked(p.IncludeResponse);
    }
    cmbCharts->setVisible(p.ChartType == dcdVariables);
    cmbChartsRecords->setVisible(p.ChartType == dcdRecords);

    const ChartView& view = p.Chart();
    LayOut(original);
    chartStack->setCurrentIndex(
        view.Slot >= chartslot::kFirst && view.Slot <= chartslot::kLast && p.ChartAdapter(view.Slot) ? view.Slot : 0);
    if (QWidget* host = ChartHost(view.Slot))
        host->setEnabled(view.HostEnabled);
    // The kind's own box, one at a time: the bivariate line's lies over the
    // variable's, whose variable is its x1.
    const bool bivariate = view.BivariateLine && !timeSeriesView;
    picVariableSeq->setVisible(view.VariableSequence && !bivariate);
    picRecordSeq->setVisible(view.RecordSequence);
    picBins->setVisible(view.Bins && !timeSeriesView);
    picXY->setVisible(view.XY);
    picXYRecordScatters->setVisible(view.XYRecords);
    picBivariateLine->setVisible(bivariate);
    picStats->setVisible(view.Stats);
    picHighLight->setVisible(view.Highlight && p.ChartType == dcdVariables);
    picRecordsFilter->setVisible(p.ChartType == dcdRecords && !timeSeriesView);
    {
        const QSignalBlocker a(hsChart), b(hsStatsChart);
        hsChart->setRange(0, static_cast<int>(std::max(0L, view.ScrollMaximum)));
        hsChart->setValue(static_cast<int>(p.ScrollPosition));
        hsChart->setVisible(view.ScrollVisible);
        hsStatsChart->setRange(1, static_cast<int>(std::max(1L, view.StatsScrollMaximum)));
        hsStatsChart->setValue(static_cast<int>(p.StatsScrollPosition));
        hsStatsChart->setVisible(view.StatsScrollVisible);
    }
    SetRange(udVariableSequence, p.VariableSequence);
    SetRange(udRecordSequence, p.RecordSequence);
    SetRange(udBins, p.Bins);
    SetRange(udX, p.X);
    SetRange(udY, p.Y);
    SetRange(udLine1, p.Line1);
    SetRange(udLine2, p.Line2);
    SetRange(udXScattRec, p.XRecord);
    SetRange(udYScattRec, p.YRecord);
    SetRange(udHighlight, p.Highlight);
    SetRange(udStats, p.StatsIndex);
    cmbScattRecOptions->setVisible(p.ScatterRecordType == scatterrecord::kPrototype);
    udYScattRec->setVisible(p.ScatterRecordType == scatterrecord::kPoint);

    // The highlight value box of the criterion.
    const long h = p.HighlightOption;
    udHighlight->setVisible(h == criterion::kPoint);
    txtHighlightPrecision->setVisible(h == criterion::kOutliersPercentage || h == criterion::kHitsPercentage);
    txtHighlightPrecisionAbsolute->setVisible(h == criterion::kOutliersAbsolute || h == criterion::kHitsAbsolute);
    txtHighlightCount->setVisible(h >= criterion::kMisclassifications && h <= criterion::kNegatives);
    for (QWidget* w : std::initializer_list<QWidget*>{cmbHighlightOptions, udHighlight, txtHighlightPrecision,
                                                      txtHighlightPrecisionAbsolute, txtHighlightCount})
        w->setEnabled(p.HighlightChecked);
    txtHighlightPrecision->setText(p.HighlightPercentage);
    txtHighlightPrecisionAbsolute->setText(p.HighlightAbsolute);
    txtHighlightCount->setText(view.HighlightCount);
    const long f = p.RecordsFilter;
    const bool byPercentage = f == criterion::kOutliersPercentage || f == criterion::kHitsPercentage;
    const bool byAbsolute = f == criterion::kOutliersAbsolute || f == criterion::kHitsAbsolute;
    txtRecordFilterPrecision->setVisible(byPercentage);
    txtRecordsFilterAbsolute->setVisible(byAbsolute);
    txtFilterCount->setVisible(!byPercentage && !byAbsolute);
    txtRecordFilterPrecision->setText(p.FilterPercentage);
    txtRecordsFilterAbsolute->setText(p.FilterAbsolute);
    txtFilterCount->setText(view.FilterCount);
    (byPercentage ? txtRecordFilterPrecision : txtRecordsFilterAbsolute)->setToolTip(view.FilterToolTip);

    // "Sync Active Model".
    const int k = p.ChartKind();
    const bool syncable = p.SyncAvailable();
    if (!syncable)
        p.SyncActiveModel = false;
    {
        const QSignalBlocker block(chkSyncWithModel);
        chkSyncWithModel->setEnabled(syncable);
        chkSyncWithModel->setChecked(p.SyncActiveModel);
    }
    if (k == chartslot::kSequentialDistribution || k == chartslot::kHistogram)
        chkSyncWithModel->setText(QStringLiteral("Sync Active Model"));
    else if (k == chartslot::kBivariateLine)
        chkSyncWithModel->setText(QStringLiteral("Sync X1 && Active Model"));
    else if (k == chartslot::kScatterPlot)
        chkSyncWithModel->setText(QStringLiteral("Sync X && Active Model"));
    chkSyncWithModel->setVisible(k == chartslot::kSequentialDistribution || k == chartslot::kBivariateLine
                                 || k == chartslot::kHistogram || k == chartslot::kScatterPlot);
    // Over the variable it follows: past the caption "x1:" or "x:".
    const int indent = k == chartslot::kBivariateLine || k == chartslot::kScatterPlot ? kSyncCaptionIndent : 0;
    if (m_syncIndent->sizeHint().width() != indent) {
        m_syncIndent->changeSize(indent, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        m_syncRow->invalidate();
    }
    // A synchronised model is moved by the variable, not by the selector.
    ctlModelSelector->SetEnabled(run->HasModels() && !timeSeriesView && !p.SyncActiveModel);

    for (int i = 0; i < mark::kCount; ++i) {
        const ErrorMark& m = p.Marks()[static_cast<std::size_t>(i)];
        imgErrors[static_cast<std::size_t>(i)]->setVisible(m.Visible);
        imgErrors[static_cast<std::size_t>(i)]->setToolTip(m.ToolTip);
    }

    // Statistics pane of the chart type.
    pgStatsData->setVisible(p.ChartType == dcdVariables);
    pgStatsRecord->setVisible(p.ChartType == dcdRecords);
    QTreeWidget* tree = p.ChartType == dcdVariables ? pgStatsData : pgStatsRecord;
    FillTree(tree, p.StatisticsContent());
    const bool hasData = p.ShownDataSet() && p.ShownDataSet()->Rows() > 0 && p.ShownDataSet()->Columns() > 0;
    tree->setEnabled(hasData);
    cmdCalculateStats->setEnabled(hasData);
}

// ------------------------------------------------------------ IPanel

void ctlData::Clear()
{
    SetSuspendEvents(true);
    SetSuspendEvents(false);
}

void ctlData::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString& status)
{
    try {
        const bool first = !m_presenter->IsSetUp();
        m_presenter->Restore(run, status);
        if (run) {
            ctlModelSelector->Init(run);
            ctlModelSelector->SetEnabled(run->HasModels());
        }
        if (!m_presenter->LastError().isEmpty())
            foundation::Logger::Log(QStringLiteral("Varnholt_ctlData_Init"), m_presenter->LastError());
        (void)first;
        Sync();
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlData_Init"), QString::fromUtf8(e.what()));
    }
}

void ctlData::ProcessCommand(PanelSender, long id, QString&)
{
    if (id != hubevent::kChildActivated)
        return;
    IRun* run = m_presenter->Run();
    foundation::StateHelper::UpdateRunStates(run);
    foundation::StateHelper::GetRunSummaryText(run, 1);
    foundation::StateHelper::UpdateRunKindStates(this, run);
}

// ------------------------------------------------------------ IClipboard, help, dispose

void ctlData::Copy()
{
    try {
        CopyFormed(m_presenter->FormCopyAllData());
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Data_Copy"), QString::fromUtf8(e.what()));
    }
}

bool ctlData::Supports(long operation) { return operation == 1; }

QString ctlData::GetCaption(long operation) { return operation == 1 ? QStringLiteral("&Copy Data") : QString(); }

QString ctlData::Context() const
{
    try {
        return m_presenter->HelpQuery();
    } catch (...) {
        return {};
    }
}

void ctlData::Dispose(bool)
{
    controls::DataGridHelper::UnhookMouseWheel(m_grid->Grid()->viewport());
    m_grid->SetSource(nullptr);
    m_presenter->Dispose();
}

// ------------------------------------------------------------ notifications

void ctlData::UdfsChanged() { m_presenter->UdfsChanged(); }

void ctlData::ConsistencyBroken()
{
    m_presenter->ConsistencyBroken();
    if (IRun* run = m_presenter->Run())
        ctlModelSelector->SetEnabled(run->HasModels());
}

void ctlData::RunFinished() { m_presenter->RunFinished(); }

void ctlData::ReloadModelIndexes() { m_presenter->ReloadModelIndexes(); }

void ctlData::CurrentModelChanged() { m_presenter->CurrentModelChanged(); }

void ctlData::ReloadDataSet(bool immediately)
{
    // The grid must not read the old data set while it is being replaced.
    m_grid->SetSource(nullptr);
    m_presenter->ReloadDataSet(immediately);
    After("Data_ReloadDataSet");
}

void ctlData::ClearDerivedVariablesCache() { m_presenter->ClearDerivedVariablesCache(); }

void ctlData::LockAll()
{
    // Counting: only the outermost lock records the states, so nested locks
    // never leave the controls disabled after the last unlock.
    if (m_lockDepth++ == 0) {
        m_locked.clear();
        for (QWidget* w : std::initializer_list<QWidget*>{cmbData,
                                                          cmbDataNoValidation,
                                                          cmbVariables,
                                                          ctlModelSelector,
                                                          m_grid,
                                                          cmbCharts,
                                                          cmbChartsRecords,
                                                          picXYRecordScatters,
                                                          picXY,
                                                          picRecordSeq,
                                                          picBins,
                                                          picHighLight,
                                                          picRecordsFilter,
                                                          picBivariateLine,
                                                          cmdCalculateStats,
                                                          hsChart,
                                                          hsStatsChart,
                                                          picVariableSeq,
                                                          chartStack,
                                                          pgStatsData,
                                                          pgStatsRecord,
                                                          optVariables,
                                                          optRecords}) {
            // The control's own state, not its window's (the shell may have
            // disabled the whole window meanwhile).
            m_locked.insert(w, !w->testAttribute(Qt::WA_ForceDisabled));
            w->setEnabled(false);
        }
    }
    SetSuspendEvents(true);
}

void ctlData::UnlockAll()
{
    if (m_lockDepth == 0)
        return;
    if (--m_lockDepth == 0) {
        for (auto it = m_locked.begin(); it != m_locked.end(); ++it)
            it.key()->setEnabled(it.value());
    }
    SetSuspendEvents(false);
}

long ctlData::HighlightRecordNumber() const { return m_presenter->Highlight.Value; }

// ------------------------------------------------------------ menus

void ctlData::RaiseActiveModelChanged()
{
    if (auto* host = FindPanelHost(this)) {
        QVariantList arguments;
        host->PanelEvent(this, dataevent::kActiveModelChanged, arguments);
    }
}

void ctlData::SyncActiveModel(const Range& changed)
{
    const long position = m_presenter->SyncModelPosition(changed);
    if (position <= 0)
        return;
    {
        // The selector moves the run's model without a change of view.
        m_presenter->SetSuspendEvents(true);
        struct Release {
            DataPanelPresenter& p;
            ~Release() { p.SetSuspendEvents(false); }
        } release{*m_presenter};
        ctlModelSelector->GotoModelByIndex(position);
    }
    RaiseActiveModelChanged();
}

void ctlData::RequestDeleteRecords()
{
    try {
        if (IHub* hub = foundation::LibraryServices::Hub()) {
            if (auto args = hub->CreateArgs(cmd::kDeleteRecords, QStringLiteral("DeleteRecords")))
                hub->SendEvent(this, *args);
        }
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Data_mnuDeleteRecord_Click"), QString::fromUtf8(e.what()));
    }
}

void ctlData::MouseWheel(long, long rotation, long, long)
{
    QScrollBar* bar = m_grid->ScrollBar();
    if (!m_grid->isEnabled() || bar->isHidden())
        return;
    bar->setValue(static_cast<int>(GridWheelValue(bar->value(), bar->minimum(), bar->maximum(), rotation)));
}

void ctlData::GridDrawn()
{
    QScrollBar* bar = m_grid->ScrollBar();
    bar->setToolTip(QStringLiteral("Point %1").arg(bar->isHidden() ? 1 : bar->value() + 1));
    // Every column but the point numbers fits its longest text on screen.
    const QFontMetricsF metrics(m_grid->Grid()->font());
    for (long c = 1; c < m_grid->GridCols(); ++c) {
        long longest = 0;
        for (long r = 0; r < m_grid->GridRows(); ++r)
            longest = std::max<long>(longest, m_grid->GridText(r, c).size());
        const double mWidth = metrics.horizontalAdvance(QString(static_cast<int>(longest), QLatin1Char('M'))) * 15;
        m_grid->SetColWidth(c, GridColumnWidth(longest, mWidth));
    }
}

void ctlData::ShowGridMenu(const QPoint& at)
{
    QMenu menu(this);
    QMenu* copy = menu.addMenu(QStringLiteral("&Copy"));
    copy->addAction(QStringLiteral("Copy All Data"), this, [this] { CopyFormed(m_presenter->FormCopyAllData()); });
    const QModelIndex selected = m_grid->Grid()->currentIndex();
    QAction* column = copy->addAction(QStringLiteral("Copy Selected Column"), this, [this] {
        const QModelIndex index = m_grid->Grid()->currentIndex();
        const QString header = index.isValid() ? m_grid->GridText(0, index.column()) : QString();
        CopyFormed(m_presenter->FormCopyColumn(header));
    });
    column->setEnabled(selected.isValid() && !m_grid->GridText(0, selected.column()).isEmpty());
    if (m_presenter->RawCopyVisible()) {
        QAction* raw = copy->addAction(QStringLiteral("Copy Raw Data"), this, [this] {
            CopyFormed(m_presenter->FormCopyAllDataRaw(foundation::detail::UserDecimalSeparator()));
        });
        raw->setEnabled(m_presenter->RawCopyEnabled());
    }
    IRun* run = m_presenter->Run();
    if (run && run->ProblemCategory() != categories::kTimeSeries) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("Delete Records..."), this, [this] { RequestDeleteRecords(); });
    }
    menu.exec(at);
}

void ctlData::ShowChartMenu(const QPoint& at)
{
    DataChartMenu entries;
    try {
        entries = m_presenter->ChartMenu();
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Data_ChartControl_MouseDown_%1").arg(m_presenter->ChartKind()),
                                QString::fromUtf8(e.what()));
        return;
    }
    if (entries.empty())
        return; // no records shown: no menu
    QMenu menu(this);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (!entry.Visible)
            continue;
        if (entry.Caption == QLatin1String("-")) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.Caption);
        action->setEnabled(entry.Enabled);
        action->setCheckable(entry.Checked || entry.Caption.startsWith(QLatin1String("Show "))
                             || entry.Caption.startsWith(QLatin1String("Sort by ")));
        action->setChecked(entry.Checked);
        connect(action, &QAction::triggered, this, [this, i, &entries] {
            try {
                m_presenter->ChartMenuCommand(static_cast<long>(i), entries);
            } catch (const std::exception& e) {
                foundation::Logger::Log(ChartMenuLogSource(m_presenter->ChartKind(), entries[i].Tag > 0),
                                        QString::fromUtf8(e.what()));
            }
            Sync();
        });
    }
    menu.exec(at);
}

void ctlData::ShowStatsMenu(QTreeWidget* clicked, const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy All"), this, [this] {
        const QString text = m_presenter->StatisticsText();
        if (!text.isEmpty())
            foundation::ClipBoardHelpers::CopyText(text);
    });
    // An item is a row with a value; a category row has none to copy.
    const auto selectedItem = [](QTreeWidget* tree) -> QTreeWidgetItem* {
        QTreeWidgetItem* item = tree->currentItem();
        return item && item->isSelected() && item->parent() ? item : nullptr;
    };
    QAction* selection = menu.addAction(QStringLiteral("Copy Selected"), this, [this, selectedItem] {
        QTreeWidget* tree = m_presenter->ChartType == dcdVariables ? pgStatsData : pgStatsRecord;
        if (QTreeWidgetItem* item = selectedItem(tree))
            foundation::ClipBoardHelpers::CopyText(item->text(1));
    });
    selection->setEnabled(selectedItem(clicked) != nullptr);
    menu.exec(at);
}

void ctlData::GoToRecord()
{
    // The box is disabled while it looks, and enabled again on every path;
    // the typing focus it had comes back with it.
    const bool typing = txtGoToRecord->hasFocus();
    txtGoToRecord->setEnabled(false);
    try {
        bool ok = false;
        const long id = txtGoToRecord->text().trimmed().toLong(&ok);
        const long point = ok ? m_presenter->FindRecord(id) : 0;
        if (point > 0)
            m_grid->SetTopRow(point);
        else
            foundation::UserPromptLib::PromptInfo(QStringLiteral("Record not found."));
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Data_txtGoToRecord_KeyPress"), QString::fromUtf8(e.what()));
    }
    txtGoToRecord->setEnabled(true);
    if (typing)
        txtGoToRecord->setFocus(Qt::OtherFocusReason);
}

void ctlData::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void ctlData::LayOut(bool originalData)
{
    // The original data have the panel to themselves: the grid reaches the
    // bottom and the chart band takes no room. Otherwise the grid keeps its
    // height and the charts take what is left. Nothing changes when the
    // view stays the same.
    m_chartBand->setVisible(!originalData);
    if (originalData) {
        m_grid->setMinimumHeight(kGridHeight);
        m_grid->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        m_grid->setFixedHeight(kGridHeight);
    }
    const int stretch = originalData ? 1 : 0;
    if (m_rows->stretch(m_rows->indexOf(m_grid)) != stretch)
        m_rows->setStretchFactor(m_grid, stretch);
}

namespace {
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlData"),
        [](QObject* parent) -> QObject* { return new ctlData(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace datapanel
