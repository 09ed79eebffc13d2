#include "library/runner/ctlRun.h"

#include "interfaces/CommandIds.h"
#include "interfaces/HubEvents.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/runner/RunChartLists.h"
#include "library/runner/UsagePanel.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/ModelSelector.h"
#include "library/charts/ResultsChartAdapters.h"
#include "library/charts/RunChartAdapters.h"
#include "library/charts/RunFitnessHistogram.h"
#include "library/charts/RunSizesHistogram.h"
#include "library/charts/RunChartFitnessValues.h"
#include "library/charts/RunChartSizesValues.h"
#include "library/charts/RunGeneSizesAdapter.h"
#include "library/charts/RunLiveChart.h"
#include "interfaces/IPanelHost.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/ComboBoxAPI.h"
#include "library/foundation/ScrolledBody.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/ChartModel.h"
#include "platform/core/runfile/keys/Status.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace runner {
namespace {

namespace k = runfile::keys;

// The statistics frame: at least as tall as its captions take, wrapped at
// the frame's present width, so that the rows above never squeeze them to
// one line.
class StatsFrame final : public QFrame {
protected:
    bool event(QEvent* event) override
    {
        const bool done = QFrame::event(event);
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            const int needed = layout() ? layout()->totalHeightForWidth(width()) : -1;
            if (needed > 0 && needed != minimumHeight())
                setMinimumHeight(needed);
        }
        return done;
    }
};

// Statistics rows of the left frame: caption control, caption, value label.
struct StatRow {
    const char* CaptionName;
    const char* Caption;
    const char* ValueName;
    const char* Tip = nullptr; // what the row's figures are, on caption and value
};
constexpr StatRow kStatRows[] = {
    {"lblActualGeneration", "Generation:", "lblVal(0)"},
    {"Label1(1)", "Best Fitness:", "lblVal(1)"},
    {"Label1(2)", "R-square:", "lblVal(2)"},
    {"lblCorrelError", "Correl. Coeff.:", "lblVal(10)"},
    {"Label1(7)", "Program Size:", "lblVal(7)"},
    {"Label1(8)", "Used Variables:", "lblVal(8)"},
    {"Label1(9)", "Literals:", "lblVal(9)"},
    {"Label1(4)", "Change rate:", "lblVal(4)",
     "Models in History / Generation of Last Change :: Generations from Last Change"},
    {"Label1(5)", "Time of last change:", "lblVal(5)"},
};

} // namespace

ctlRun::ctlRun(QWidget* parent, std::shared_ptr<IEvolutionEngine> engine)
    : QWidget(parent)
    , m_presenter(std::make_unique<RunPresenter>(std::move(engine)))
    , m_chartData(std::make_unique<RunChartsPresenter>(*m_presenter))
{
    setObjectName(QStringLiteral("ctlRun"));
    Build();
    m_presenter->SetView(this);
    m_presenter->SetCharts(this);
    ShowState();
}

ctlRun::~ctlRun()
{
    // A focused box says editingFinished as it is torn down; by then the
    // presenter is gone.
    for (auto* box : findChildren<QLineEdit*>())
        box->disconnect(this);
    m_presenter->SetView(nullptr);
    m_presenter->SetCharts(nullptr);
    m_chartData.reset();
    m_presenter.reset();
}

QLabel* ctlRun::AddLabel(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    m_controls[name] = label;
    return label;
}

void ctlRun::Build()
{
    auto* top = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption));
        b->setObjectName(QLatin1String(name));
        // As narrow as the caption allows (not the style's wider minimum),
        // so that the row fits a narrow window.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text())
                           + 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
                           + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) + 8);
        m_controls[QLatin1String(name)] = b;
        top->addWidget(b);
        return b;
    };
    m_start = button("cmdStart", "START");
    m_continue = button("cmdContinue", "Continue");
    m_simplify = button("cmdSimplify", "Simplify");
    m_complexify = button("cmdComplexify", "Complexify");
    m_stop = button("cmdStop", "STOP");
    // The run's inputs on a row of their own under the buttons: on one row
    // with the buttons and the model selector they were squeezed until the
    // lists and boxes were cut. The stop condition and the runs are two
    // parts of the row that stack in a narrow window (PlaceInputs).
    auto* stopPart = new QHBoxLayout;
    auto* runsPart = new QHBoxLayout;
    QHBoxLayout* inputs = stopPart;
    inputs->addWidget(new QLabel(QStringLiteral("Evolve until:")));
    m_condition = new QComboBox;
    m_condition->setObjectName(QStringLiteral("cmbStopCondition"));
    m_condition->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_controls[QStringLiteral("cmbStopCondition")] = m_condition;
    inputs->addWidget(m_condition);
    auto edit = [&](const char* name, const QString& tip) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setToolTip(tip);
        e->setMaximumWidth(110);
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("100000000")) + 12);
        m_controls[QLatin1String(name)] = e;
        inputs->addWidget(e);
        return e;
    };
    m_value = edit("txtStopValue", QStringLiteral("Stop value"));
    m_from = edit("txtFrom", QStringLiteral("Lower Bound"));
    m_to = edit("txtTo", QStringLiteral("Upper Bound"));
    stopPart->addStretch();
    inputs = runsPart;
    inputs->addWidget(new QLabel(QStringLiteral("Runs:")));
    m_runs = edit("txtRuns", QStringLiteral("Number of runs"));
    inputs->addWidget(AddLabel(QStringLiteral("lblRuns")));
    inputs->addSpacing(12);
    m_updateCharts = new QCheckBox(QStringLiteral("Update Charts"));
    m_updateCharts->setObjectName(QStringLiteral("chlUpdateCharts"));
    m_controls[QStringLiteral("chlUpdateCharts")] = m_updateCharts;
    inputs->addWidget(m_updateCharts);
    inputs->addStretch();
    m_inputsRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_inputsRow->addLayout(stopPart);
    m_inputsRow->addLayout(runsPart, 1);
    top->addStretch();
    // The model of the history the panel shows outside a run.
    m_selector = new chartsui::ModelSelector;
    m_selector->setObjectName(QStringLiteral("ctlModelSelector"));
    m_controls[QStringLiteral("ctlModelSelector")] = m_selector;
    m_selector->setFixedSize(std::max(200, m_selector->width()), 22);
    top->addWidget(m_selector);
    connect(m_selector, &chartsui::ModelSelector::ModelChanged, this, [this] {
        if (IsRunning())
            return;
        try {
            m_presenter->ShowCurrentModelStats();
            ShowState();
            ShowCurrentModelParts(false);
            QVariantList arguments;
            Raise(RunPresenter::ModelChanged, arguments);
        } catch (const std::exception&) {
            // A model that cannot be shown leaves the panel as it was.
        }
    });

    m_stats = new StatsFrame;
    m_stats->setObjectName(QStringLiteral("frRunRepInt"));
    m_stats->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(m_stats);
    // Narrow side margins: with the widest figures of a classification (a
    // share and its count of records) the frame and the charts beside it
    // still fit the small window's body beside its scroll bar.
    {
        const QMargins margins = grid->contentsMargins();
        grid->setContentsMargins(kStatsSideMargin, margins.top(), kStatsSideMargin, margins.bottom());
    }
    // Rows close together, as a list of figures is read: with the best of
    // run in two blocks the frame and the chart under it still fit a window
    // 800 pixels high.
    grid->setVerticalSpacing(kStatsRowSpacing);
    int row = 0;
    for (const StatRow& r : kStatRows) {
        QLabel* caption = AddLabel(QLatin1String(r.CaptionName), QLatin1String(r.Caption));
        // The longest caption wraps in a narrow window instead of being cut;
        // the others set the column's width.
        caption->setWordWrap(QLatin1String(r.CaptionName) == QLatin1String("Label1(5)"));
        grid->addWidget(caption, row, 0);
        QLabel* value = AddLabel(QLatin1String(r.ValueName));
        if (r.Tip) {
            caption->setToolTip(QLatin1String(r.Tip));
            value->setToolTip(QLatin1String(r.Tip));
        }
        grid->addWidget(value, row, 1, 1, 2);
        ++row;
    }
    auto* status = AddLabel(QStringLiteral("lblVal(3)"));
    status->setStyleSheet(QStringLiteral("font-weight: bold"));
    // The status comes and goes with a run: its row stays, so that nothing
    // under it moves when the run ends.
    QSizePolicy keepRow = status->sizePolicy();
    keepRow.setRetainSizeWhenHidden(true);
    status->setSizePolicy(keepRow);
    grid->addWidget(status, row++, 0, 1, 3);
    // The confusion matrix: its caption beside the first row of cells and
    // the "In Percent" box beside the second.
    const int matrixRow = row;
    grid->addWidget(AddLabel(QStringLiteral("lblConfTitle"), QStringLiteral("Confusion Matrix:")), row, 0);
    static const char* const kCellTips[] = {"True Positives", "False Negatives", "False Positives", "True Negatives"};
    for (int i = 0; i < 4; ++i) {
        QLabel* cell = AddLabel(QStringLiteral("lblConfMatrix2(%1)").arg(i), QStringLiteral("--"));
        cell->setToolTip(QLatin1String(kCellTips[i]));
        cell->setFrameShape(QFrame::Box);
        grid->addWidget(cell, row + i / 2, 1 + i % 2);
    }
    row += 2;
    // The best of run: a table of a training and a validation column, or,
    // where the body has no room for two columns of figures beside the
    // charts, the validation figures under the training ones with row
    // titles of their own (PlaceBestOfRun).
    m_statsGrid = grid;
    m_bestRow = row;
    for (int column : {1, 2}) {
        QLabel* heading = AddLabel(QStringLiteral("lblReportTitles(%1)").arg(6 + column),
                                   column == 1 ? QStringLiteral("Best of Run - Training")
                                               : QStringLiteral("Best of Run - Validation"));
        heading->setWordWrap(true);
        m_bestHeadings[column - 1] = heading;
        grid->addWidget(heading, row, column);
    }
    ++row;
    static const char* const kRowTitles[] = {"Fitness", "R-square", "Max Fitness"};
    static const char* const kTrain[] = {"lblTrainFitness", "lblTrainRsquare", "lblTrainMaxFitness"};
    static const char* const kTest[] = {"lblTestFitness", "lblTestRsquare", "lblTestMaxFitness"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(AddLabel(QStringLiteral("lblReportTitles(%1)").arg(i), QLatin1String(kRowTitles[i])), row, 0);
        m_bestTrain[i] = AddLabel(QLatin1String(kTrain[i]));
        m_bestTest[i] = AddLabel(QLatin1String(kTest[i]));
        grid->addWidget(m_bestTrain[i], row, 1);
        grid->addWidget(m_bestTest[i], row, 2);
        // The row titles of the validation figures under the training ones.
        m_bestTestTitles[i] = AddLabel(QStringLiteral("lblTestReportTitles(%1)").arg(i), QLatin1String(kRowTitles[i]));
        m_bestTestTitles[i]->hide();
        grid->addWidget(m_bestTestTitles[i], m_bestRow + 5 + i, 0);
        ++row;
    }
    row = m_bestRow + 8;
    {
        m_percent = new QCheckBox(QStringLiteral("In Percent"));
        m_percent->setObjectName(QStringLiteral("chkCFShowInPercentage"));
        m_controls[QStringLiteral("chkCFShowInPercentage")] = m_percent;
        grid->addWidget(m_percent, matrixRow + 1, 0);
        connect(m_percent, &QCheckBox::toggled, this, [this](bool on) {
            m_chartData->SetPercent(on);
            if (SuspendEvents() || m_showing)
                return;
            try {
                NotifySettingsChanged();
            } catch (const std::exception&) {
                foundation::Logger::LogCurrentException(QStringLiteral("ctlRun::Build"));
            }
            try {
                if (IsRunning())
                    ShowState();
                else
                    UpdateConfusionMatrix();
            } catch (const std::exception&) {
                foundation::Logger::LogCurrentException(QStringLiteral("ctlRun::Build"));
            }
        });
    }
    grid->setRowStretch(row, 1);

    BuildCharts();
    // The figures' room before a run is known: that of a figure in the
    // general form.
    ReserveBestOfRunRoom(categories::kFunctionFinding);
    for (int i = 0; i < 4; ++i)
        if (QWidget* cell = Control(QStringLiteral("lblConfMatrix2(%1)").arg(i)))
            cell->installEventFilter(this);

    auto listRow = [&](QComboBox* list, QLabel* back, QLabel* forward) {
        auto* r = new QHBoxLayout;
        // The arrows close to their list: the row is as narrow as the list's
        // longest item allows.
        r->setSpacing(kNavigationSpacing);
        r->addWidget(back);
        r->addWidget(list, 1);
        r->addWidget(forward);
        return r;
    };
    auto stack = [](const std::vector<QWidget*>& widgets) {
        auto* area = new QWidget;
        auto* g = new QGridLayout(area);
        g->setContentsMargins(0, 0, 0, 0);
        for (QWidget* w : widgets) {
            g->addWidget(w, 0, 0);
            w->hide();
        }
        return area;
    };
    std::vector<QWidget*> leftHosts;
    auto* leftArea = new QWidget;
    {
        auto* g = new QGridLayout(leftArea);
        g->setContentsMargins(0, 0, 0, 0);
        for (auto& [code, host] : m_leftHosts) {
            g->addWidget(host, 0, 0);
            host->setVisible(code == chartcode::kSubProgramSizes);
        }
    }
    QWidget* rightArea =
        stack({m_curve, m_scatter, m_residual, m_roc, m_clScatter, m_stacked, m_tapestry, m_sizesHost});
    m_sizesHost->setMinimumSize(kChartMinimumWidth, 140);

    auto* left = new QVBoxLayout;
    left->addWidget(m_stats);
    left->addLayout(listRow(m_leftList, m_nav[0], m_nav[1]));
    left->addWidget(leftArea, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_usageArea);
    right->addWidget(m_progLength);
    right->addWidget(m_fitnessHost, 1);
    right->addLayout(listRow(m_rightList, m_nav[2], m_nav[3]));
    right->addWidget(rightArea, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    m_bodyRow = body;
    m_chartColumn = right;
    // Under the buttons, the inputs, statistics and charts scroll when the
    // window is too small for them, so that STOP always stays in view.
    auto* area = new foundation::ScrolledBody(QStringLiteral("scrRunBody"), QStringLiteral("pnlRunBody"));
    m_scrolledRows = area->Rows();
    m_scrolledRows->addLayout(m_inputsRow);
    m_scrolledRows->addLayout(body, 1);
    m_buttonRow = top;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(area, 1);
    // The panel is often made behind another (the run's report): its charts
    // are brought up to date when the user sees them.
    for (charts::ChartControl* chart : findChildren<charts::ChartControl*>())
        chart->SetWaitWhileHidden(true);

    connect(m_start, &QPushButton::clicked, this, [this] { m_presenter->Start(); });
    connect(m_continue, &QPushButton::clicked, this, [this] { m_presenter->Continue(); });
    connect(m_simplify, &QPushButton::clicked, this, [this] { m_presenter->SimplifyModel(); });
    connect(m_complexify, &QPushButton::clicked, this, [this] { m_presenter->ComplexifyModel(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_presenter->Stop(); });
    connect(m_condition, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (m_showing || SuspendEvents())
            return;
        m_presenter->Inputs().Choose(m_condition->itemData(index).toLongLong());
        m_presenter->SaveInputs();
        ShowInputs();
    });
    auto edited = [this](QLineEdit* box, auto apply) {
        connect(box, &QLineEdit::editingFinished, this, [this, box, apply] {
            if (m_showing || SuspendEvents())
                return;
            apply(box->text());
            m_presenter->SaveInputs();
            ShowInputs();
        });
    };
    edited(m_value, [this](const QString& t) {
        m_presenter->Inputs().EditValue(t);
        m_presenter->Inputs().LeaveValue();
    });
    edited(m_from, [this](const QString& t) { m_presenter->Inputs().EditFrom(t); });
    edited(m_to, [this](const QString& t) { m_presenter->Inputs().EditTo(t); });
    edited(m_runs, [this](const QString& t) {
        m_presenter->Inputs().EditRuns(t);
        m_presenter->Inputs().LeaveRuns();
    });
    // The limits of a box follow each change, not only its leaving: "1.7"
    // with the R-square threshold is "1" at once. The text is written back
    // only when a limit changed it, so that the caret stays where the user
    // types.
    auto changed = [this](QLineEdit* box, auto apply, auto shown) {
        connect(box, &QLineEdit::textEdited, this, [this, box, apply, shown](const QString& text) {
            if (m_showing || SuspendEvents())
                return;
            apply(text);
            m_presenter->SaveInputs();
            const QString kept = shown();
            if (kept != box->text()) {
                m_showing = true;
                box->setText(kept);
                m_showing = false;
            }
        });
    };
    changed(
        m_value, [this](const QString& t) { m_presenter->Inputs().EditValue(t); },
        [this] { return m_presenter->Inputs().ValueText(); });
    changed(
        m_from, [this](const QString& t) { m_presenter->Inputs().EditFrom(t); },
        [this] { return m_presenter->Inputs().FromText(); });
    changed(
        m_to, [this](const QString& t) { m_presenter->Inputs().EditTo(t); },
        [this] { return m_presenter->Inputs().ToText(); });
    changed(
        m_runs, [this](const QString& t) { m_presenter->Inputs().EditRuns(t); },
        [this] { return m_presenter->Inputs().RunsText(); });
    for (QLineEdit* box : {m_value, m_from, m_to, m_runs})
        box->installEventFilter(this);
    connect(m_updateCharts, &QCheckBox::toggled, this, [this](bool on) {
        // The charts follow the box whoever ticks it; the user's tick is
        // stored in the run.
        m_presenter->SetUpdateCharts(on);
        if (m_showing || SuspendEvents())
            return;
        m_presenter->SaveInputs();
    });
}

QWidget* ctlRun::Control(const QString& name) const
{
    auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

void ctlRun::FillStopConditions()
{
    m_showing = true;
    m_condition->clear();
    for (const auto& [code, text] : m_presenter->StopConditions())
        m_condition->addItem(text, QVariant::fromValue(static_cast<qlonglong>(code)));
    foundation::ComboBoxAPI::FitBoxToItems(*m_condition);
    m_showing = false;
}

void ctlRun::ShowInputs()
{
    m_showing = true;
    StopInputs& in = m_presenter->Inputs();
    const int index = m_condition->findData(QVariant::fromValue(static_cast<qlonglong>(in.Condition())));
    m_condition->setCurrentIndex(index);
    m_value->setText(in.ValueText());
    m_from->setText(in.FromText());
    m_to->setText(in.ToText());
    m_runs->setText(in.RunsText());
    m_value->setVisible(!in.ShowsRange());
    m_from->setVisible(in.ShowsRange());
    m_to->setVisible(in.ShowsRange());
    m_updateCharts->setChecked(m_presenter->UpdateCharts());
    m_showing = false;
}

void ctlRun::ShowState()
{
    RunPresenter& p = *m_presenter;
    const bool running = IsRunning();
    for (auto& [name, widget] : m_controls)
        if (auto* label = qobject_cast<QLabel*>(widget))
            if (const auto text = p.LabelToShow(name))
                label->setText(*text);
    for (int i = 0; i < 3; ++i)
        if (auto* title = qobject_cast<QLabel*>(Control(QStringLiteral("lblReportTitles(%1)").arg(i))))
            m_bestTestTitles[i]->setText(title->text());
    AnimateStatus(p.Label(QStringLiteral("lblVal(3)")));
    const RunPresenter::Controls c = p.ControlStates();
    m_start->setEnabled(c.Start);
    m_continue->setEnabled(c.Continue);
    m_simplify->setEnabled(c.Simplify);
    m_complexify->setEnabled(c.Complexify);
    m_stop->setEnabled(c.Stop);
    for (QWidget* input : std::initializer_list<QWidget*>{m_condition, m_from, m_to, m_runs})
        input->setEnabled(c.Inputs);
    m_value->setEnabled(c.Value);
    if (!c.Inputs)
        m_selector->SetEnabled(false);
    // The confusion matrix stands in every run; a run of numbers, with no
    // classes to count, shows its cells greyed with "--".
    for (int i = 0; i < 4; ++i)
        if (QWidget* cell = Control(QStringLiteral("lblConfMatrix2(%1)").arg(i)))
            cell->setEnabled(c.Classes);
    // During a run the matrix follows the best program of the generation,
    // and the size bar the size beside it.
    if (const auto counts = p.LiveConfusion())
        ShowConfusionMatrix(counts);
    if (p.SeriesActive()) {
        bool numeric = false;
        const long size = p.Label(QStringLiteral("lblVal(7)")).trimmed().toLong(&numeric);
        if (numeric)
            ShowProgramSize(size);
        else
            m_progLength->setValue(0);
    }
    ShowValidationProgress();
    if (running != m_wasRunning) {
        m_wasRunning = running;
        UpdateChartsNavigation();
    }
}

void ctlRun::ShowValidationProgress()
{
    // The validation of the best model on a large testing set shows its
    // progress in a window of its own, with a Stop button.
    const auto progress = m_presenter->ValidationProgress();
    if (!progress) {
        if (m_validation) {
            m_validation->hide();
            m_validation->deleteLater();
            m_validation = nullptr;
        }
        return;
    }
    if (!m_validation) {
        m_validation = new QProgressDialog(this);
        m_validation->setObjectName(QStringLiteral("frmValidation"));
        m_validation->setWindowTitle(QStringLiteral("Evaluating Testing Performance..."));
        m_validation->setCancelButtonText(QStringLiteral("Stop"));
        m_validation->setWindowModality(Qt::NonModal);
        m_validation->setAutoReset(false);
        m_validation->setAutoClose(false);
        m_validation->setMinimumDuration(0);
        connect(m_validation, &QProgressDialog::canceled, this, [this] { m_presenter->StopValidation(); });
        m_validation->setRange(0, static_cast<int>(progress->second));
        m_validation->show();
    }
    const long done = progress->first;
    m_validation->setValue(static_cast<int>(done));
    m_validation->setLabelText(QString::number(done) + QStringLiteral(" processed records."));
}

void ctlRun::AnimateStatus(const QString& text)
{
    auto* status = qobject_cast<QLabel*>(Control(QStringLiteral("lblVal(3)")));
    if (!status || text == m_statusText)
        return;
    m_statusText = text;
    if (text.isEmpty()) {
        // Shrinks away, then is hidden.
        auto* shrink = new QPropertyAnimation(status, "maximumWidth", status);
        shrink->setDuration(250);
        shrink->setStartValue(std::max(1, status->width()));
        shrink->setEndValue(1);
        connect(shrink, &QPropertyAnimation::finished, status, [this, status] {
            if (m_statusText.isEmpty()) {
                status->clear();
                status->hide();
            }
            status->setMaximumWidth(QWIDGETSIZE_MAX);
        });
        shrink->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    const bool wasHidden = status->isHidden() || status->text().isEmpty();
    status->setText(text);
    status->show();
    if (wasHidden) {
        // A new status grows from the left edge to its full width.
        auto* grow = new QPropertyAnimation(status, "maximumWidth", status);
        grow->setDuration(400);
        grow->setStartValue(1);
        grow->setEndValue(std::max(2, m_stats->width()));
        connect(grow, &QPropertyAnimation::finished, status, [status] { status->setMaximumWidth(QWIDGETSIZE_MAX); });
        grow->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

bool ctlRun::Init(QVariantList& arguments)
{
    auto run = VariantToObject<IRun>(arguments.value(0));
    if (!run)
        return false;
    m_presenter->SetRun(run);
    m_chartData->RunChanged();
    m_chartData->SetLegendShown(true);
    m_chartData->SetMarkersShown(true);
    SetSuspendEvents(true);
    try {
        FillStopConditions();
        FillLists();
        InitializeCharts();
        ShowInputs();
    } catch (...) {
        SetSuspendEvents(false);
        throw;
    }
    SetSuspendEvents(false);
    ReserveBestOfRunRoom(run->ProblemCategory());
    // The stored selections and chart texts.
    const RunChartsPresenter::Stored stored = m_chartData->StoredSelections();
    m_showing = true;
    if (const int i = m_leftList->findData(QVariant::fromValue(static_cast<qlonglong>(stored.Left))); i >= 0)
        m_leftList->setCurrentIndex(i);
    if (const int i = m_rightList->findData(QVariant::fromValue(static_cast<qlonglong>(stored.Right))); i >= 0)
        m_rightList->setCurrentIndex(i);
    m_percent->setChecked(stored.Percent);
    m_usage->FromString(stored.Usage);
    m_showing = false;
    for (const auto& [key, text] : stored.ChartTexts)
        RestoreState(key, text);
    ToggleLeftCharts(SelectedLeftChart(), false);
    ApplyRightChart();
    AnnounceLeftChart();
    UpdateChartsNavigation();
    CurrentModelChanged();
    return true;
}

void ctlRun::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString&)
{
    if (!run || m_presenter->SeriesActive())
        return;
    if (run != m_presenter->Run()) {
        QVariantList arguments{ObjectToVariant<IRun>(run)};
        Init(arguments);
        return;
    }
    m_presenter->ShowCurrentModelStats();
    ShowInputs();
    ShowState();
    ShowModelStats();
}

void ctlRun::ProcessCommand(PanelSender sender, long id, QString&)
{
    try {
        if (id == hubevent::kQueryCheckboxGroupStatus) {
            IEventArgs* args = sender.Record;
            auto answers = args ? VariantToObject<QVariantList>(args->RefValue()) : nullptr;
            if (!answers)
                return;
            const auto answer = RunChartLists::CheckedCommand(args->Value().toLongLong(), m_usage->DisplayState(),
                                                              SelectedLeftChart(), SelectedRightChart());
            if (answer) {
                *answers << QVariant::fromValue(static_cast<qlonglong>(*answer));
                args->SetHandled(true);
            }
            return;
        }
        switch (id) {
        case cmd::kStart: m_presenter->Start(); return;
        case cmd::kContinue: m_presenter->Continue(); return;
        case cmd::kSimplify: m_presenter->SimplifyModel(); return;
        case cmd::kComplexify: m_presenter->ComplexifyModel(); return;
        case cmd::kStop: m_presenter->Stop(); return;
        case usagecommand::kNames:
        case usagecommand::kIndexes:
        case usagecommand::kNamesAndIndexes:
        case usagecommand::kCounts:
        case usagecommand::kPercentages:
            m_usage->SetDisplayState(RunChartLists::UsageStateAfter(id, m_usage->DisplayState()));
            NotifySettingsChanged();
            return;
        case cmd::kAddNeutralGene:
        case cmd::kAddNeutralGenesToModel:
            if (IsRunning())
                return;
            InitializeLeftCharts();
            ToggleLeftCharts(SelectedLeftChart(), false);
            ShowModelProgramSizes(m_chartData->CurrentModel());
            SaveChartSelections();
            ResetRightChart();
            ShowModelStats();
            return;
        case hubevent::kProblemCategoryChanged: ToggleRightCharts(SelectedRightChart()); return;
        case hubevent::kChildActivated:
            // The run's window became active: its command states.
            m_presenter->Activated(this);
            return;
        default: break;
        }
        if (RunChartLists::IsRightChart(id)) {
            ToggleRightCharts(id);
            SaveChartSelections();
        } else if (RunChartLists::IsLeftChart(id)) {
            ToggleLeftCharts(id, true);
            SaveChartSelections();
        }
    } catch (const std::exception&) {
        // A failing command has no further effect.
    }
}

QString ctlRun::Context() const
{
    auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    auto label = [&](const char* name) {
        auto* l = qobject_cast<QLabel*>(Control(QLatin1String(name)));
        return encoded(l ? l->text() : QString());
    };
    return QStringLiteral("sc=") + QString::number(m_presenter->Inputs().Condition()) + QStringLiteral("&sv=")
           + encoded(m_value->text()) + QStringLiteral("&lc=") + QString::number(SelectedLeftChart())
           + QStringLiteral("&rc=") + QString::number(SelectedRightChart()) + QStringLiteral("&g=") + label("lblVal(0)")
           + QStringLiteral("&bf=") + label("lblVal(1)") + QStringLiteral("&rs=") + label("lblVal(2)")
           + QStringLiteral("&er=") + label("lblVal(10)") + QStringLiteral("&sz=") + label("lblVal(7)")
           + QStringLiteral("&uv=") + label("lblVal(8)") + QStringLiteral("&upd=")
           + (m_updateCharts->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void ctlRun::Dispose(bool isDisposing)
{
    if (m_presenter->SeriesActive()) {
        m_presenter->Stop();
        m_presenter->WaitForSeries();
    }
    if (m_curveAdapter)
        m_curveAdapter->Dispose(isDisposing);
    if (m_clAdapter)
        m_clAdapter->Dispose(isDisposing);
    if (m_stackedAdapter)
        m_stackedAdapter->Dispose(isDisposing);
}

void ctlRun::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceModelSelector();
    PlaceInputs();
    PlaceBestOfRun();
    DrawStaleCurveWhenInSight();
}

void ctlRun::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    DrawStaleCurveWhenInSight();
}

void ctlRun::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    DrawStaleCurveWhenInSight();
}

bool ctlRun::OutOfSight() const
{
    // A panel of a run window is put out of sight (moved away, or hidden)
    // while another panel is shown; a panel of its own always draws.
    return parentWidget() && (!isVisible() || visibleRegion().isEmpty());
}

void ctlRun::DrawStaleCurveWhenInSight()
{
    if (!m_curveStale || OutOfSight())
        return;
    // The panel is being placed: the curve follows in a turn of its own,
    // once the panel is painted.
    const std::uint64_t due = ++m_curveRequests;
    QMetaObject::invokeMethod(
        this,
        [this, due] {
            if (due != m_curveRequests || !m_curveStale || IsRunning() || OutOfSight())
                return;
            try {
                RedrawRightChart();
            } catch (const std::exception&) {
                // The curve is a read-out: the run and its models stay as they are.
            }
        },
        Qt::QueuedConnection);
}

void ctlRun::PlaceInputs()
{
    // The stop condition and the runs side by side while the body has room
    // for both; in a narrow window the runs go under the stop condition,
    // so that neither the lists nor the boxes are squeezed.
    const int viewport = width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    int needed = m_inputsRow->spacing();
    for (int i = 0; i < m_inputsRow->count(); ++i)
        if (QLayout* part = m_inputsRow->itemAt(i)->layout())
            needed += part->minimumSize().width();
    const auto direction = needed <= viewport ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_inputsRow->direction() != direction)
        m_inputsRow->setDirection(direction);
}

void ctlRun::PlaceModelSelector()
{
    // The model selector sits beside the buttons while the row has room for
    // both; in a narrow window it leads the scrolled part instead.
    const bool inButtonRow = m_buttonRow->indexOf(m_selector) >= 0;
    int needed = m_buttonRow->minimumSize().width();
    if (!inButtonRow)
        needed += m_buttonRow->spacing() + m_selector->width();
    const QMargins margins = layout()->contentsMargins();
    const bool fits = needed <= width() - margins.left() - margins.right();
    if (fits == inButtonRow)
        return;
    if (fits) {
        m_scrolledRows->removeWidget(m_selector);
        m_buttonRow->addWidget(m_selector);
    } else {
        m_buttonRow->removeWidget(m_selector);
        m_scrolledRows->insertWidget(0, m_selector, 0, Qt::AlignLeft);
    }
}

void ctlRun::closeEvent(QCloseEvent* event)
{
    Dispose(true);
    QWidget::closeEvent(event);
}

void ctlRun::ProblemCategoryChanged(const QVariant&)
{
    if (!m_presenter->Run() || IsRunning())
        return;
    // The current model is shown for the new category.
    m_chartData->SetCategory(m_presenter->CategoryChanged());
    FillStopConditions();
    m_presenter->LoadInputs();
    ShowInputs();
    // Another category has other charts on the right.
    FillLists();
    InitializeRightCharts();
    ApplyRightChart();
    ShowState();
    m_selector->GotoCurrent();
    m_presenter->ShowCurrentModelStats();
    ShowModelStats();
}

void ctlRun::DataSetSizeChanged()
{
    if (IsRunning())
        return;
    // The model's figures may now be of other data: shown first, whatever
    // the charts make of the new records.
    m_selector->GotoCurrent();
    m_presenter->ShowCurrentModelStats();
    ShowState();
    m_chartData->UpdateLastCurveIndex();
    InitializeTapestry();
    ResetRightChart();
}

void ctlRun::SamplingChanged(const QVariant&)
{
    if (IsRunning())
        return;
    m_chartData->UpdateLastCurveIndex();
    ResetRightChart();
}

void ctlRun::ConsistencyBroken()
{
    if (!IsRunning()) {
        ResetRightChart();
        // A cleared history leaves no model to select: the selector says so.
        if (const auto& run = m_presenter->Run())
            m_selector->Init(run);
        m_selector->SetEnabled(m_presenter->HasModels());
    }
    ShowState();
}

void ctlRun::CurrentModelChanged()
{
    if (m_presenter->SeriesActive())
        return;
    m_selector->GotoCurrent();
    m_presenter->ShowCurrentModelStats();
    ShowState();
    ShowCurrentModelParts(false);
}

void ctlRun::ShowCurrentModel()
{
    // The end of a series spreads its work over several event-loop turns; the
    // model's curve waits for a turn of its own too, so the window repaints
    // in between.
    ShowCurrentModelParts(true);
}

void ctlRun::ShowCurrentModelParts(bool curveLater)
{
    // A series ended (or the current model changed): every left chart shows
    // the run's last population, and the charts update at the usual pace.
    DrawPendingLeftCharts(true);
    SetChartsFrameInterval(charts::ChartControl::kDefaultFrameMs);
    // New models after a run: the selector counts them again.
    if (const auto& run = m_presenter->Run())
        m_selector->Init(run);
    m_selector->SetEnabled(!IsRunning() && m_presenter->HasModels());
    ShowModelStats();
    if (!curveLater) {
        RedrawRightChart();
        return;
    }
    const std::uint64_t due = ++m_curveRequests;
    QMetaObject::invokeMethod(
        this,
        [this, due] {
            // A newer request, or a run started meanwhile, draws its own curve.
            if (due != m_curveRequests || IsRunning())
                return;
            try {
                RedrawRightChart(true);
            } catch (const std::exception&) {
                // The curve is a read-out: the run and its models stay as they are.
            }
        },
        Qt::QueuedConnection);
}

void ctlRun::NotifySettingsChanged()
{
    if (!m_presenter->Run())
        return;
    m_chartData->MarkChanged();
    if (!SuspendEvents())
        SaveChartSelections();
}

void ctlRun::SaveChartSelections() { m_chartData->StoreSelections(m_usage->ToString(), *this); }

void ctlRun::Inform(const QString& text, bool error)
{
    if (InformHook) {
        InformHook(text, error);
        return;
    }
    using namespace foundation::UserPromptLib;
    if (error)
        PromptShow(text, OkOnly | Critical);
    else
        PromptInfo(text);
}

void ctlRun::Raise(int event, QVariantList& arguments)
{
    if (auto* host = FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

void ctlRun::ReserveBestOfRunRoom(long category)
{
    // The widest figure in the general form (a sign, 15 significant digits,
    // the decimal separator and a three-digit exponent) in any digit, and
    // for the classes a percentage with its count of records; after the
    // leading space the labels keep, as wide as a label asks for it.
    QLabel probe;
    probe.setFont(m_bestTrain[0]->font());
    int room = 0;
    const auto measure = [&](const QString& text) {
        probe.setText(text);
        room = std::max(room, probe.sizeHint().width());
    };
    for (char digit = '1'; digit <= '9'; ++digit) {
        const double value = -QStringLiteral("%1.%2E-%3")
                                  .arg(QLatin1Char(digit))
                                  .arg(QString(14, QLatin1Char(digit)))
                                  .arg(QLatin1Char('1') + QString(2, QLatin1Char(digit)))
                                  .toDouble();
        measure(QLatin1Char(' ') + automation::NumberText::FormatUser(value));
    }
    if (!foundation::RunHelper::IsRegressionLikeCategory(category)) {
        long records = 0;
        if (const auto& run = m_presenter->Run())
            for (long set : {IRun::kTraining, IRun::kValidation})
                if (const auto data = run->GetDataset(set))
                    records = std::max<long>(records, data->Rows());
        measure(QStringLiteral(" 88.88% (%1)").arg(QString(QString::number(records).size(), QLatin1Char('8'))));
    }
    if (room == m_figureRoom)
        return;
    m_figureRoom = room;
    // Every figure of the frame, live or best of run.
    for (const StatRow& r : kStatRows)
        if (QWidget* label = Control(QLatin1String(r.ValueName)))
            label->setMinimumWidth(room);
    for (int i = 0; i < 3; ++i) {
        m_bestTrain[i]->setMinimumWidth(room);
        m_bestTest[i]->setMinimumWidth(room);
    }
    PlaceBestOfRun();
}

void ctlRun::PlaceBestOfRun()
{
    if (!m_statsGrid || !m_bodyRow || !m_chartColumn || m_figureRoom <= 0)
        return;
    // What the frame and the charts beside it need with the validation
    // column beside the training one; the room of the body's view, less its
    // scroll bar whether shown or not, so that a scroll bar coming or going
    // does not move the figures.
    const int spacing = m_statsGrid->horizontalSpacing();
    const int sideBySide = m_stats->minimumSizeHint().width() + (m_bestStacked ? m_figureRoom + spacing : 0);
    const int needed = sideBySide + m_bodyRow->spacing() + m_chartColumn->minimumSize().width();
    const QMargins margins = layout()->contentsMargins();
    const int room =
        width() - margins.left() - margins.right() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool stacked = needed > room;
    if (stacked == m_bestStacked && m_bestPlaced)
        return;
    m_bestStacked = stacked;
    m_bestPlaced = true;
    auto place = [this](QWidget* w, int row, int column, int columns) {
        m_statsGrid->removeWidget(w);
        m_statsGrid->addWidget(w, row, column, 1, columns);
    };
    const int at = m_bestRow;
    if (stacked) {
        place(m_bestHeadings[0], at, 1, 2);
        place(m_bestHeadings[1], at + 4, 1, 2);
        for (int i = 0; i < 3; ++i) {
            place(m_bestTrain[i], at + 1 + i, 1, 2);
            place(m_bestTest[i], at + 5 + i, 1, 2);
        }
    } else {
        place(m_bestHeadings[0], at, 1, 1);
        place(m_bestHeadings[1], at, 2, 1);
        for (int i = 0; i < 3; ++i) {
            place(m_bestTrain[i], at + 1 + i, 1, 1);
            place(m_bestTest[i], at + 1 + i, 2, 1);
        }
    }
    for (QLabel* title : m_bestTestTitles)
        title->setVisible(stacked);
}

void ctlRun::PrepareRun(long category, double maxFitness, long maxSize, bool fresh)
{
    m_chartData->SetCategory(category);
    m_chartData->ForgetPopulation();
    if (fresh) {
        m_dynamics->Reset();
        m_sizes->Reset();
    }
    m_dynamics->SetProperty(QStringLiteral("ProblemCategory"), QVariant::fromValue(category));
    m_dynamics->SetProperty(QStringLiteral("MaxFitness"), maxFitness);
    m_sizes->SetProperty(QStringLiteral("MaxSize"), QVariant::fromValue(maxSize));
    m_allFitnesses->SetMaxValue(maxFitness);
    ReserveBestOfRunRoom(category);
    try {
        PrepareRunCharts();
    } catch (const std::exception&) {
        // The charts are set up again by the first generation's drawing.
    }
    m_wasRunning = true;
    UpdateChartsNavigation();
    // Fed every generation, the charts need not be drawn at every frame.
    SetChartsFrameInterval(kLiveChartFrameMs);
}

void ctlRun::AddGeneration(double best, double average, double fraction, double averageSize, double bestSize)
{
    m_dynamics->AddPoint(1, best);
    m_dynamics->AddPoint(0, average);
    m_dynamics->AddPoint(2, fraction);
    m_dynamics->Next();
    if (averageSize >= 0) {
        m_sizes->AddPoint(0, averageSize);
        m_sizes->AddPoint(1, bestSize);
        m_sizes->Next();
    }
}

void ctlRun::DrawPendingLeftCharts(bool all)
{
    const RunChartsPresenter::Population& p = m_chartData->KeptPopulation();
    for (long chart : m_chartData->TakeDueCharts(all))
        switch (chart) {
        case chartcode::kAllFitnesses: m_allFitnesses->Draw(p.Fitnesses); break;
        case chartcode::kFitnessDistribution: m_fitnessHistogram->CreateFitnessHistogram(p.Fitnesses); break;
        case chartcode::kAllSizes: m_allSizes->Draw(p.Sizes); break;
        case chartcode::kSizeDistribution: m_sizesHistogram->CreateSizesHistogram(p.Sizes); break;
        case chartcode::kSubProgramSizes: m_geneSizes->ShowGeneSizes(p.GeneSizes); break;
        default: break;
        }
}

void ctlRun::SetChartsFrameInterval(int milliseconds)
{
    for (charts::ChartControl* chart : findChildren<charts::ChartControl*>())
        chart->SetFrameInterval(milliseconds);
}

void ctlRun::ShowLive(const LiveSnapshot& s)
{
    // One left chart is shown at a time: the others get the population when
    // they are shown, or when the series ends.
    m_chartData->KeepPopulation(s);
    if (!s.GeneSizes.empty())
        ShowProgramSize(std::accumulate(s.GeneSizes.begin(), s.GeneSizes.end(), 0L));
    DrawPendingLeftCharts(false);
    if (!s.Usage.empty()) {
        m_usage->SetUsage(s.Usage);
        m_usage->Redraw();
        const auto [used, literals] = RunChartsPresenter::UsageCounts(s.Usage);
        if (auto* label = qobject_cast<QLabel*>(Control(QStringLiteral("lblVal(8)"))))
            label->setText(QStringLiteral(" ") + QString::number(used));
        if (auto* label = qobject_cast<QLabel*>(Control(QStringLiteral("lblVal(9)"))))
            label->setText(QStringLiteral(" ") + QString::number(literals));
    }
    if (!s.Outputs.empty())
        FeedRightChart(m_chartData->Live(s));
}

QString ctlRun::SaveState(const char* key)
{
    DrawPendingLeftCharts(true);
    const QString name = QLatin1String(key);
    if (name == QLatin1String(k::kRTSizes))
        return m_sizes->ToString();
    if (name == QLatin1String(k::kRTData))
        return m_dynamics->ToString();
    if (name == QLatin1String(k::kSubProgLengths))
        return m_geneSizes->ToString();
    if (name == QLatin1String(k::kAllFitnessesChart))
        return m_allFitnesses->ToString();
    if (name == QLatin1String(k::kAllSizesChart))
        return m_allSizes->ToString();
    if (name == QLatin1String(k::kLeftChartsSelection))
        return QString::number(SelectedLeftChart());
    if (name == QLatin1String(k::kRightChartsSelection))
        return QString::number(SelectedRightChart());
    return {};
}

void ctlRun::RestoreState(const char* key, const QString& text)
{
    if (text.isEmpty() || text == QLatin1String("0"))
        return;
    const QString name = QLatin1String(key);
    // A stored chart replaces what a run left to draw.
    m_chartData->DropDue(key);
    if (name == QLatin1String(k::kRTSizes)) {
        m_sizes->FromString(text);
    } else if (name == QLatin1String(k::kRTData)) {
        m_dynamics->FromString(text);
    } else if (name == QLatin1String(k::kSubProgLengths)) {
        m_geneSizes->FromString(text);
    } else if (name == QLatin1String(k::kAllFitnessesChart)) {
        m_allFitnesses->FromString(text);
        m_fitnessHistogram->FromString(text);
    } else if (name == QLatin1String(k::kAllSizesChart)) {
        m_allSizes->FromString(text);
        m_sizesHistogram->FromString(text);
    }
}

namespace {
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlRun"),
        [](QObject* parent) -> QObject* { return new ctlRun(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace runner
