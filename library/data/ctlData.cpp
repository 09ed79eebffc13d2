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
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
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
    QVBoxLayout* root = body->Rows();
    root->setContentsMargins(4, 4, 4, 4);

    // Header: data, variables, output type, model, go to record.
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
    ctlModelSelector = new chartsui::ModelSelector(this);
    ctlModelSelector->setObjectName(QStringLiteral("ctlModelSelector"));
    // The model's number, its up-down and the active model's R-square or
    // accuracy: the room the control asks for, no more (the stretch beside
    // it takes the rest). A narrow window takes the figure's room first.
    ctlModelSelector->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    header->addWidget(ctlModelSelector);
    header->addStretch();
    header->addWidget(new QLabel(QStringLiteral("Go to Record:"), this));
    txtGoToRecord = new QLineEdit(this);
    txtGoToRecord->setObjectName(QStringLiteral("txtGoToRecord"));
    txtGoToRecord->setMaximumWidth(80);
    header->addWidget(txtGoToRecord);
    root->addLayout(header);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_grid = new controls::MRVNFlexGrid(splitter, foundation::LibraryServices::Configuration());
    m_grid->setObjectName(QStringLiteral("dgData"));
    m_grid->SetHighlightColour(m_grid->RowColour(controls::MRVNFlexGrid::StatusOutOfSelection));
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->Grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    splitter->addWidget(m_grid);

    m_chartSide = new QWidget(splitter);
    auto* side = new QVBoxLayout(m_chartSide);
    side->setContentsMargins(0, 0, 0, 0);
    auto* kinds = new QHBoxLayout;
    optVariables = new QRadioButton(QStringLiteral("Variables"), m_chartSide);
    optVariables->setObjectName(QStringLiteral("optChartType0"));
    optRecords = new QRadioButton(QStringLiteral("Records"), m_chartSide);
    optRecords->setObjectName(QStringLiteral("optChartType1"));
    optVariables->setChecked(true);
    kinds->addWidget(optVariables);
    kinds->addWidget(optRecords);
    kinds->addWidget(new QLabel(QStringLiteral("Chart:"), m_chartSide));
    cmbCharts = new QComboBox(m_chartSide);
    cmbCharts->setObjectName(QStringLiteral("cmbCharts"));
    cmbChartsRecords = new QComboBox(m_chartSide);
    cmbChartsRecords->setObjectName(QStringLiteral("cmbChartsRecords"));
    // The lists are filled after the panel is first shown: they grow to
    // their longest chart name then, instead of keeping the empty width.
    for (QComboBox* list : {cmbCharts, cmbChartsRecords}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    kinds->addWidget(cmbCharts);
    kinds->addWidget(cmbChartsRecords);
    kinds->addStretch();
    side->addLayout(kinds);

    chartStack = new QStackedWidget(m_chartSide);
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
    chartStack->setMinimumHeight(200);
    side->addWidget(chartStack, 1);
    hsChart = new QScrollBar(Qt::Horizontal, m_chartSide);
    hsChart->setObjectName(QStringLiteral("hsChart"));
    hsStatsChart = new QScrollBar(Qt::Horizontal, m_chartSide);
    hsStatsChart->setObjectName(QStringLiteral("hsStatsChart"));
    side->addWidget(hsChart);
    side->addWidget(hsStatsChart);

    // Range controls.
    udVariableSequence = MakeUpDown(this, "udVariableSequence");
    // The variable, record and statistic numbers stand without a caption:
    // the chart beside them names what they count.
    picVariableSeq = Group(m_chartSide, "picVariableSeq", {udVariableSequence});
    udRecordSequence = MakeUpDown(this, "udRecordSequence");
    picRecordSeq = Group(m_chartSide, "picRecordSeq", {udRecordSequence});
    udBins = MakeUpDown(this, "udBins");
    picBins = Group(m_chartSide, "picBins", {new QLabel(QStringLiteral("Bins:")), udBins});
    udX = MakeUpDown(this, "udX");
    udY = MakeUpDown(this, "udY");
    picXY = Group(m_chartSide, "picXY", {new QLabel(QStringLiteral("x:")), udX, new QLabel(QStringLiteral("y:")), udY});
    udLine1 = MakeUpDown(this, "udLine1");
    udLine2 = MakeUpDown(this, "udLine2");
    picBivariateLine = Group(m_chartSide, "picBivariateLine",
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
    picXYRecordScatters = Group(m_chartSide, "picXYRecordScatters",
                                {new QLabel(QStringLiteral("x:")), udXScattRec, new QLabel(QStringLiteral("y:")),
                                 cmbScatterRecType, cmbScattRecOptions, udYScattRec, chkRecordsResponse});
    udStats = MakeUpDown(this, "udStats");
    picStats = Group(m_chartSide, "picStats", {udStats});
    auto* ranges = new QHBoxLayout;
    for (QWidget* w : {picVariableSeq, picRecordSeq, picBins, picXY, picBivariateLine, picXYRecordScatters, picStats})
        ranges->addWidget(w);
    ranges->addStretch();
    side->addLayout(ranges);

    // Highlighting and the records filter.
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
    picHighLight = Group(m_chartSide, "picHighLight",
                         {chkHighlight, cmbHighlightOptions, udHighlight, txtHighlightPrecision,
                          txtHighlightPrecisionAbsolute, txtHighlightCount, imgErrors[mark::kHighlight]});
    side->addWidget(picHighLight);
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
    picRecordsFilter = Group(m_chartSide, "picRecordsFilter",
                             {new QLabel(QStringLiteral("Browse Records:")), cmbRecordsFilter, txtFilterCount,
                              txtRecordFilterPrecision, txtRecordsFilterAbsolute, imgErrors[mark::kFilter]});
    side->addWidget(picRecordsFilter);
    // These lists too are filled after the panel is first shown, with
    // entries as long as "Outliers (Error Percentage)".
    for (QComboBox* list : {cmbHighlightOptions, cmbRecordsFilter, cmbScatterRecType, cmbScattRecOptions}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    chkSyncWithModel = new QCheckBox(QStringLiteral("Sync Active Model"), m_chartSide);
    chkSyncWithModel->setObjectName(QStringLiteral("chkSyncWithModel"));
    side->addWidget(chkSyncWithModel);

    // Statistics panes.
    pgStatsData = new QTreeWidget(m_chartSide);
    pgStatsData->setObjectName(QStringLiteral("pgStats0"));
    pgStatsRecord = new QTreeWidget(m_chartSide);
    pgStatsRecord->setObjectName(QStringLiteral("pgStats1"));
    for (QTreeWidget* tree : {pgStatsData, pgStatsRecord}) {
        tree->setColumnCount(2);
        tree->setHeaderLabels({QStringLiteral("Statistic"), QStringLiteral("Value")});
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
        tree->header()->setStretchLastSection(false);
        tree->header()->resizeSection(1, kStatsFigureColumnWidth);
        tree->setMinimumHeight(140);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this,
                [this, tree](const QPoint& p) { ShowStatsMenu(tree, tree->viewport()->mapToGlobal(p)); });
        side->addWidget(tree);
    }
    cmdCalculateStats = new QPushButton(QStringLiteral("Calculate"), m_chartSide);
    cmdCalculateStats->setObjectName(QStringLiteral("cmdCalculateStats"));
    side->addWidget(cmdCalculateStats);

    splitter->addWidget(m_chartSide);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    root->addWidget(splitter, 1);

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
    m_chartSide->setVisible(!original);
    chartStack->setCurrentIndex(
        view.Slot >= chartslot::kFirst && view.Slot <= chartslot::kLast && p.ChartAdapter(view.Slot) ? view.Slot : 0);
    if (QWidget* host = ChartHost(view.Slot))
        host->setEnabled(view.HostEnabled);
    picVariableSeq->setVisible(view.VariableSequence);
    picRecordSeq->setVisible(view.RecordSequence);
    picBins->setVisible(view.Bins && !timeSeriesView);
    picXY->setVisible(view.XY);
    picXYRecordScatters->setVisible(view.XYRecords);
    picBivariateLine->setVisible(view.BivariateLine && !timeSeriesView);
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
    // The box is disabled while it looks, and enabled again on every path.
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
}

void ctlData::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

namespace {
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlData"),
        [](QObject* parent) -> QObject* { return new ctlData(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace datapanel
