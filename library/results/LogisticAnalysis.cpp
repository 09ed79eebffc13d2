/*
 * Shows a logistic-regression analysis of a run in tabs, and gives every model of the run its
 * Youden threshold behind a cancellable progress dialog. The window computes no figures itself: it
 * passes the user's choices to its presenter, which calls back through the view interface to
 * redraw the tabs, run a test, copy text or open the threshold dialog. The dialog starts from a
 * timer, walks the model history on the window's thread and hands the long calculations to another
 * thread, so that Cancel is still answered. The model history is shared state: the threshold work
 * moves its current model and must put it back. Tabs, grids and charts are found by position, so
 * their order has to agree with the command ids and the presenter's ids.
 */
#include "library/results/LogisticAnalysis.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/charts/RunChartAdapters.h"
#include "library/foundation/HandlerGuard.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "library/results/ResultsControlHelper.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/RocChartControl.h"
#include "platform/core/runfile/keys/Fitness.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace results {

namespace {

namespace keys = runfile::keys;
// A threshold entry that no model has filled yet.
constexpr double kNotVisited = -999999.999999;

// The views in the order of their commands (the quantile table first).
constexpr long kFirstViewCommand = cmd::kQuantileTable;
// Inclusive upper bound. ViewOfCommand turns an id into a tab by subtraction, so the ids between
// the two bounds must stay contiguous and in tab order.
constexpr long kLastViewCommand = cmd::kLogisticStatistics;

// The column count comes from the headers, so a row the presenter supplies must not have more
// cells than there are headers. Cells are read-only because the grids only mirror the presenter's
// tables.
QTableWidget* NewTable(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(QLatin1String(name));
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// Sets only what stays the same for the chart's whole life, such as its axis titles; Refreshed
// replaces the series each time.
charts::ChartControl* NewChart(QWidget* parent, const char* name, const QString& x, const QString& y)
{
    auto* chart = new charts::ChartControl(parent);
    chart->setObjectName(QLatin1String(name));
    chart->setMinimumSize(320, 220);
    chart->Content().Diagram().X.Title = x;
    chart->Content().Diagram().Y.Title = y;
    return chart;
}

// A view's page: what it shows, one above the other.
QWidget* Page(std::initializer_list<QWidget*> parts)
{
    // The page starts without a parent; the tab widget takes ownership when the page is added.
    // Adding a part to the layout moves it from its former parent to the page.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // Equal stretch factors let a chart and the table under it share the height; captions added
    // later get no stretch and keep their natural height.
    for (QWidget* part : parts)
        layout->addWidget(part, 1);
    return page;
}

} // namespace

// --- frmCalculateLRThresholds --------------------------------------------------

frmCalculateLRThresholds::frmCalculateLRThresholds(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmCalculateLRThresholds"));
    setWindowTitle(QStringLiteral(" "));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblValue"));
    m_label->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("xpBar"));
    m_bar->setTextVisible(false);
    // A range of 0 to 0 would make Qt draw a busy indicator, so the bar has a real range even
    // before the number of models is known.
    m_bar->setRange(0, 1);
    m_stop = new QPushButton(QStringLiteral("&Cancel"), this);
    m_stop->setObjectName(QStringLiteral("cmdStop"));
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    setFixedSize(377, 95);
    connect(m_stop, &QPushButton::clicked, this, &frmCalculateLRThresholds::AskStop);
    m_start = new QTimer(this);
    m_start->setObjectName(QStringLiteral("tmrStart"));
    m_start->setInterval(350);
    m_start->setSingleShot(true);
    // The timer fires inside the dialog's event loop, so the work runs through the guard rather
    // than letting an exception escape into Qt.
    connect(m_start, &QTimer::timeout, this, [this] {
        foundation::Guarded(QStringLiteral("Varnholt_frmCalculateLRThresholds_tmrStart_Timer"), [this] { Work(); });
    });
    // The default factory; a caller that has its own outputs replaces it before the timer fires,
    // since Work asks for the calculator only then.
    MakeCalculator = [] { return std::make_unique<ThresholdsCalculator>(); };
}

frmCalculateLRThresholds::~frmCalculateLRThresholds() = default;

// Keeps the maximum above the minimum, so the range is never empty. With a minimum of 0, a value
// of 0 or -5 gives a maximum of 1, while 12 stays 12.
void frmCalculateLRThresholds::SetMaxValue(long value)
{
    if (value == 0)
        value = 1;
    m_bar->setMaximum(int(value > m_bar->minimum() ? value : m_bar->minimum() + 1));
}

long frmCalculateLRThresholds::MaxValue() const { return m_bar->maximum(); }

long frmCalculateLRThresholds::Value() const { return m_bar->value(); }

// Init puts the bar at 1 for the model in progress, so with 3 models the calls move it to 2, then
// 3, and the third call changes neither bar nor text. Events are processed even then, which lets a
// waiting click on Cancel set StopSel before the caller looks at it.
void frmCalculateLRThresholds::Increment()
{
    if (m_bar->value() < m_bar->maximum()) {
        m_bar->setValue(m_bar->value() + 1);
        m_label->setText(m_progressText);
        m_label->repaint();
    }
    QCoreApplication::processEvents();
}

void frmCalculateLRThresholds::SetMessage(const QString& message)
{
    m_label->setText(message);
    m_label->repaint();
}

QString frmCalculateLRThresholds::Message() const { return m_label->text(); }

// The work does not start here: the single-shot timer needs a running event loop, so the caller
// must go on to show the dialog. The delay gives the dialog time to appear and Cancel a chance to
// come before any model is touched.
void frmCalculateLRThresholds::Init(const std::shared_ptr<IRun>& run)
{
    m_run = run;
    m_bar->setValue(1);
    SetMessage(QStringLiteral("Loading..."));
    m_start->start();
}

// Sets two flags for two readers: Work checks StopSel between models on the dialog's thread, while
// the atomic m_stopAsked is polled by the calculation on its own thread.
void frmCalculateLRThresholds::AskStop()
{
    StopSel = true;
    m_stopAsked = true;
    // The click is answered at once, however long the work takes to reach
    // its next stopping point.
    m_stop->setText(tr("Stopping..."));
    m_stop->setEnabled(false);
    // Before the work began there is nothing to undo: the dialog goes at once.
    if (m_start->isActive()) {
        // With the timer stopped Work will never run, and it is Work that otherwise closes the
        // dialog, so closing has to happen here. Once the work has begun this branch is skipped
        // and the dialog stays open until Work has restored the models.
        m_start->stop();
        hide();
        if (isModal() && result() == 0)
            done(QDialog::Rejected);
    }
}

// QDialog would answer Esc by closing at once, with Work still on the stack and the models half
// changed. Esc therefore takes the same path as the Cancel button.
void frmCalculateLRThresholds::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        AskStop();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The work goes on only while all three agree: Cancel has not been asked, the wait helper says go
// on, and AlsoGoOn, if set, says yes. AlsoGoOn is called on the work's thread, so it must not
// touch widgets. No wait form is passed because this dialog is the progress display.
void frmCalculateLRThresholds::RunOffWindow(const std::function<void(const work::ContinueCallback& goOn)>& work)
{
    foundation::WaitHelpers::RunOffWindow(
        nullptr, [&](const std::function<void(double)>&, const std::function<bool()>& goOn) {
            work([&] { return !m_stopAsked.load() && goOn() && (!AlsoGoOn || AlsoGoOn()); });
            return 0L;
        });
}

// Visits the models in order, saving each one's values before changing them, then either commits
// everything or puts everything back. Errors end in the same restore as a cancel, and each outcome
// leaves through the common closing steps at the end.
void frmCalculateLRThresholds::Work()
{
    m_start->stop();
    std::unique_ptr<ThresholdsCalculator> calculator;
    IModelHistory* models = m_run ? m_run->Models() : nullptr;
    const long n = models ? models->Count() : 0;
    // History positions count from 1, so 0 can mean that there is no position to return to.
    const long start = models ? models->CurrentIndex() : 0;
    // What each visited model had; a model is restored when the work does
    // not complete.
    struct Saved {
        // The threshold doubles as the mark of a visited model. The exact comparison in restore is
        // sound because the constant is assigned, not computed.
        double Threshold = kNotVisited;
        double TrainingAccuracy = 0, TestingAccuracy = 0;
    };
    std::vector<Saved> saved(std::size_t(std::max<long>(n, 0)));
    // Models are visited from 1 upwards without gaps, so the first unfilled entry ends the loop.
    // After a cancel at model 2 of 5, entries 0 and 1 are written back and entry 2 stops it.
    // Returning to the starting model comes last.
    const auto restore = [&] {
        for (long i = 1; i <= n; ++i) {
            const Saved& s = saved[std::size_t(i - 1)];
            if (s.Threshold == kNotVisited)
                break;
            auto model = models->Item(i);
            model->SetRoundingThreshold(s.Threshold);
            model->SetTrainingAccuracy(s.TrainingAccuracy);
            model->SetTestingAccuracy(s.TestingAccuracy);
        }
        if (start > 0)
            models->GotoIndex(start);
    };
    try {
        if (!m_run || !models || n == 0)
            throw MrvnError(91, "frmCalculateLRThresholds", "The run has no models.");
        calculator = MakeCalculator();
        calculator->Init(m_run);
        // Gives the calculator this dialog's way of running long work, so that Cancel can stop it
        // in the middle of a model and not just between two.
        calculator->SetRunner(
            [this](const std::function<void(const work::ContinueCallback&)>& work) { RunOffWindow(work); });
        SetMaxValue(n);
        SetMessage(QStringLiteral("Processing model 1 of %1").arg(n));
        for (long k = 1; k <= n; ++k) {
            auto model = models->Item(k);
            Saved& s = saved[std::size_t(k - 1)];
            // The threshold is saved last because it marks the entry as filled. If reading an
            // accuracy throws, the entry still counts as unvisited and restore leaves that model
            // alone, which has not been changed yet.
            s.TrainingAccuracy = model->TrainingAccuracy();
            s.TestingAccuracy = model->TestingAccuracy();
            s.Threshold = model->RoundingThreshold();
            // Makes the model the current one of the run for its calculation; this is why the
            // starting position must be restored on success as well as on failure.
            models->GotoIndex(k);
            double threshold = 0;
            // When no threshold is found the model keeps its former threshold and its accuracies,
            // which still belong together.
            if (calculator->CalculateYouden(model->Index(), threshold)) {
                model->SetRoundingThreshold(threshold);
                // The accuracies were measured at the former threshold.
                model->SetTrainingAccuracy(0);
                model->SetTestingAccuracy(0);
            }
            // The text names the model that comes next, because model k is already done. With 5
            // models, k = 2 gives "Processing model 3 of 5"; at k = 5 the number is held at 5.
            m_progressText = QStringLiteral("Processing model %1 of %2").arg(k + 1 > n ? n : k + 1).arg(n);
            Increment();
            if (AfterModel)
                AfterModel(k);
            // Checked after Increment and AfterModel, since either can bring the cancel. A cancel
            // during the last model therefore still leads to restore and not to the commit.
            if (StopSel)
                break;
        }
        if (StopSel) {
            restore();
        } else {
            // Reached only when every model was visited without a cancel. The starting model must
            // be current again before its threshold is written as the run's parameter; otherwise
            // the last model's threshold would be stored.
            calculator->CommitCalculations();
            models->GotoIndex(start);
            foundation::RunHelper::SetParamDouble(QLatin1String(keys::kThreshold),
                                                  models->CurrentModel()->RoundingThreshold(), m_run.get());
        }
    } catch (const std::exception& e) {
        StoppedWithError = true;
        foundation::Logger::Log(QStringLiteral("frmCalculateLRThresholds"), QString::fromUtf8(e.what()));
        // Restoring can fail too. Catching that here keeps the calculator's disposal and the
        // closing of the dialog reachable, without which the modal loop would not end.
        try {
            if (models)
                restore();
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("frmCalculateLRThresholds::Work"));
        }
    }
    // The calculator is still null when the work failed before creating it, for instance on a run
    // without models.
    if (calculator)
        calculator->Dispose();
    hide();
    // Ends the modal loop with Accepted only when the work was neither cancelled nor failed.
    if (isModal() && result() == 0)
        done(StopSel || StoppedWithError ? QDialog::Rejected : QDialog::Accepted);
}

// --- LogisticAnalysisWindow ------------------------------------------------------

LogisticAnalysisWindow::LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent,
                                               ThresholdsCalculator::ModelOutputs outputs)
    : LogisticAnalysisWindow(std::move(run), parent,
                             outputs ? DataSetOutputs([outputs](IRun& r, long dataSet, std::vector<double>& targets,
                                                                std::vector<double>& values) {
                                 // Any data set other than training is refused without calling the
                                 // outputs. An empty function is passed on as empty, not wrapped:
                                 // a wrapper would look usable and throw when called.
                                 return dataSet == IRun::kTraining && outputs(r, targets, values);
                             })
                                     : DataSetOutputs())
{}

// Adapts outputs that know nothing of stopping: the engine runner is dropped, so they have no way
// to ask whether to go on.
LogisticAnalysisWindow::LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent, DataSetOutputs outputs)
    : LogisticAnalysisWindow(std::move(run), parent,
                             outputs ? LogisticAnalysisPresenter::StoppableOutputs(
                                           [outputs](IRun& r, long dataSet, std::vector<double>& targets,
                                                     std::vector<double>& values, const runner::DLLcomm::EngineRunner&) {
                                               return outputs(r, dataSet, targets, values);
                                           })
                                     : LogisticAnalysisPresenter::StoppableOutputs())
{}

// The other constructors end here. The presenter must exist before the views are built because the
// grids take their headers from it; it receives this window while the widgets do not exist yet.
LogisticAnalysisWindow::LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent,
                                               LogisticAnalysisPresenter::StoppableOutputs outputs)
    : QDialog(parent)
    , m_presenter(*this, std::move(run), std::move(outputs))
{
    setObjectName(QStringLiteral("LogisticRegression"));
    setWindowTitle(QStringLiteral("Logistic Regression Analysis"));
    resize(940, 600);
    auto* layout = new QVBoxLayout(this);
    m_views = new QTabWidget(this);
    m_views->setObjectName(QStringLiteral("tabViews"));
    layout->addWidget(m_views, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    // Stays hidden until Refreshed has a failed analysis to explain.
    m_status->hide();
    layout->addWidget(m_status);
    BuildViews();
    BuildButtons();
}

LogisticAnalysisWindow::~LogisticAnalysisWindow() = default;

void LogisticAnalysisWindow::BuildButtons()
{
    auto* buttons = new QHBoxLayout;
    auto* dataSetLabel = new QLabel(QStringLiteral("&Data Set:"), this);
    m_dataSetChoice = new QComboBox(this);
    m_dataSetChoice->setObjectName(QStringLiteral("cboDataSet"));
    // Each entry carries its data set id, so the choice does not depend on the order or number of
    // entries.
    for (long dataSet : m_presenter.DataSets())
        m_dataSetChoice->addItem(dataSet == IRun::kValidation ? QStringLiteral("Validation")
                                                              : QStringLiteral("Training"),
                                 QVariant::fromValue(qlonglong(dataSet)));
    // The buddy makes Alt+D on the label move the focus to the choice.
    dataSetLabel->setBuddy(m_dataSetChoice);
    m_use = new QPushButton(QStringLiteral("&Use Youden Threshold"), this);
    m_use->setObjectName(QStringLiteral("cmdUseYouden"));
    m_use->setEnabled(false);
    auto* all = new QPushButton(QStringLiteral("Calculate &Thresholds..."), this);
    all->setObjectName(QStringLiteral("cmdThresholds"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(dataSetLabel);
    buttons->addWidget(m_dataSetChoice);
    buttons->addSpacing(12);
    buttons->addWidget(m_use);
    buttons->addWidget(all);
    buttons->addStretch(1);
    buttons->addWidget(close);
    // The cast relies on the constructor having installed a QVBoxLayout; the row goes below the
    // views and the status line.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    // The activated signal comes only from the user's own choice. Refreshed also sets the index,
    // and with currentIndexChanged that would start another analysis.
    connect(m_dataSetChoice, &QComboBox::activated, this, &LogisticAnalysisWindow::ChooseDataSet);
    connect(m_use, &QPushButton::clicked, this, [this] { m_presenter.UseYoudenThreshold(); });
    connect(all, &QPushButton::clicked, this, [this] { m_presenter.CalculateThresholds(); });
    // Only the Close button maps a change to Accepted; ShowAnalysis asks the presenter instead, so
    // closing by Esc or the title bar reports a change just as well.
    connect(close, &QPushButton::clicked, this, [this] { m_presenter.Changed() ? accept() : reject(); });
}

void LogisticAnalysisWindow::ChooseDataSet(int index)
{
    m_presenter.ChooseDataSet(long(m_dataSetChoice->itemData(index).toLongLong()));
}

// Registers the grid under its table id, which Refreshed and eventFilter rely on. Copying passes
// the id and not the cells, so the presenter supplies the figures as they are at the time of the
// click.
QTableWidget* LogisticAnalysisWindow::NewGrid(AnalysisTableId id, const char* name)
{
    QTableWidget* table = NewTable(this, name, m_presenter.Table(id).Headers);
    m_grids[std::size_t(id)] = table;
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table, id](const QPoint& at) {
        QMenu menu(table);
        connect(menu.addAction(QStringLiteral("&Copy")), &QAction::triggered, this,
                [this, id] { m_presenter.Copy(id); });
        // For a scroll area such as a table, Qt reports the menu position in viewport coordinates;
        // mapping from the table itself would shift the menu by the header's height.
        menu.exec(table->viewport()->mapToGlobal(at));
    });
    // Ctrl+C copies the whole table, not the current cell as it is shown.
    table->installEventFilter(this);
    return table;
}

// The position of the watched grid in m_grids is its table id. Returning true consumes the key, so
// the table's own copy of the current cell does not follow and overwrite the clipboard.
bool LogisticAnalysisWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        const auto grid = std::find(m_grids.begin(), m_grids.end(), watched);
        if (grid != m_grids.end()) {
            m_presenter.Copy(AnalysisTableId(grid - m_grids.begin()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The connections hold their own copy of the callback and end with the label. The callback should
// fetch its text when called, since the figures change with each analysis.
void LogisticAnalysisWindow::AddCopyMenu(QLabel* label, std::function<void()> copy)
{
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(label, &QWidget::customContextMenuRequested, this, [label, copy](const QPoint& at) {
        QMenu menu(label);
        QObject::connect(menu.addAction(QStringLiteral("&Copy")), &QAction::triggered, label, copy);
        menu.exec(label->mapToGlobal(at));
    });
}

// Tabs must be added in the order of the analysis commands, as ViewOfCommand assumes. Every table
// and chart id must also get its widget here, because Refreshed uses each slot without a null
// check.
void LogisticAnalysisWindow::BuildViews()
{
    const auto chart = [this](AnalysisChartId id, const char* name, const QString& x, const QString& y) {
        m_charts[std::size_t(id)] = NewChart(this, name, x, y);
        return m_charts[std::size_t(id)];
    };
    const auto caption = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };

    m_views->addTab(Page({NewGrid(AnalysisTableId::Quantiles, "grdQuantiles")}), QStringLiteral("Quantile Table"));

    m_regression = caption("lblQuantileRegression");
    AddCopyMenu(m_regression, [this] { m_presenter.CopyCaption(m_presenter.RegressionLine()); });
    auto* regressionPage = Page({chart(AnalysisChartId::QuantileRegression, "chQuantileRegression",
                                       QStringLiteral("Mean Probability"), QStringLiteral("Observed Rate"))});
    // Added after the page is made, so the caption sits below the chart and leaves the spare
    // height to it.
    regressionPage->layout()->addWidget(m_regression);
    m_views->addTab(regressionPage, QStringLiteral("Quantile Regression"));

    m_fit = caption("lblLogisticFit");
    AddCopyMenu(m_fit, [this] { m_presenter.CopyCaption(m_presenter.FitLine()); });
    auto* fitPage = Page({chart(AnalysisChartId::LogisticFit, "chLogisticFit", QStringLiteral("Model Output"),
                                QStringLiteral("Probability[1]")),
                          NewGrid(AnalysisTableId::Buckets, "grdBuckets")});
    fitPage->layout()->addWidget(m_fit);
    m_views->addTab(fitPage, QStringLiteral("Logistic Fit"));

    auto* rocPage = new QWidget;
    auto* top = new QHBoxLayout(rocPage);
    m_roc = new charts::RocChartControl(rocPage);
    m_roc->setObjectName(QStringLiteral("rChart"));
    m_roc->setMinimumSize(320, 300);
    // The adapter draws on m_roc but does not share its lifetime: the page owns the control, the
    // window owns the adapter. As a member the adapter is destroyed first, before QWidget deletes
    // the child widgets.
    m_rocChart = std::make_unique<chartsui::RocRunChart>();
    m_rocChart->Init(m_roc);
    m_summary = caption("lblSummary");
    m_summary->setParent(rocPage);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AddCopyMenu(m_summary, [this] { m_presenter.CopySummary(); });
    top->addWidget(m_roc, 1);
    top->addWidget(m_summary);
    m_views->addTab(rocPage, QStringLiteral("ROC Curve"));

    m_views->addTab(
        Page({NewGrid(AnalysisTableId::Confusion, "grdConfusion"), NewGrid(AnalysisTableId::Rates, "grdRates")}),
        QStringLiteral("Confusion Matrix"));
    m_views->addTab(Page({NewGrid(AnalysisTableId::Cutoffs, "grdCutoffs")}), QStringLiteral("Cutoff Points"));
    m_views->addTab(Page({chart(AnalysisChartId::Gains, "chGains", QStringLiteral("Records Reached"),
                                QStringLiteral("Positives Reached")),
                          NewGrid(AnalysisTableId::Gains, "grdGains")}),
                    QStringLiteral("Gains"));
    m_views->addTab(Page({chart(AnalysisChartId::Lift, "chLift", QStringLiteral("Quantile"), QStringLiteral("Lift")),
                          NewGrid(AnalysisTableId::Lift, "grdLift")}),
                    QStringLiteral("Lift"));
    m_views->addTab(Page({NewGrid(AnalysisTableId::Statistics, "grdStatistics")}), QStringLiteral("Statistics"));
}

// The tab is the distance from the first command: that command gives 0, and an id two above it
// gives 2, the logistic fit. Ids outside the range open the ROC curve.
int LogisticAnalysisWindow::ViewOfCommand(long commandId)
{
    if (commandId >= kFirstViewCommand && commandId <= kLastViewCommand)
        return int(commandId - kFirstViewCommand);
    return int(cmd::kRocCurve - kFirstViewCommand);
}

// Rebuilds everything shown from the presenter's present state, so it can be called after any
// change and needs no knowledge of what changed.
void LogisticAnalysisWindow::Refreshed()
{
    for (std::size_t id = 0; id < m_grids.size(); ++id) {
        const AnalysisTable& table = m_presenter.Table(AnalysisTableId(id));
        QTableWidget* grid = m_grids[id];
        // Shrinking the row count drops rows left from a longer table; setItem deletes the item it
        // replaces, so repeated refreshes do not pile up items.
        grid->setRowCount(int(table.Rows.size()));
        for (std::size_t r = 0; r < table.Rows.size(); ++r)
            for (std::size_t c = 0; c < table.Rows[r].size(); ++c)
                grid->setItem(int(r), int(c), new QTableWidgetItem(table.Rows[r][c].Shown));
    }
    for (std::size_t id = 0; id < m_charts.size(); ++id) {
        charts::ChartModel& content = m_charts[id]->Content();
        // Without this, each refresh would add its series to those of the former analysis.
        content.RemoveAllSeries();
        for (const AnalysisSeries& series : m_presenter.Chart(AnalysisChartId(id))) {
            auto& shown = content.AddSeries(series.Name, series.Kind);
            if (series.Markers)
                shown.MarkersVisible = true;
            for (const auto& [argument, value] : series.Points)
                shown.AddPoint(argument, value);
        }
        content.Touch();
    }
    m_regression->setText(m_presenter.RegressionLine().Shown());
    m_fit->setText(m_presenter.FitLine().Shown());
    m_summary->setText(m_presenter.SummaryShown());

    // The ROC curve of the records tested, as the presenter worked it out
    // (none when they could not be tested).
    const RocCurvePoints& curve = m_presenter.RocCurve();
    if (curve.X.empty())
        m_roc->Clear();
    else
        m_rocChart->SetCurve(curve.X, curve.Y, m_presenter.Area());

    // findData gives -1 for an id that is not in the list, and the maximum turns that into the
    // first entry rather than an empty choice.
    m_dataSetChoice->setCurrentIndex(
        std::max(0, m_dataSetChoice->findData(QVariant::fromValue(qlonglong(m_presenter.DataSetShown())))));
    m_use->setEnabled(m_presenter.Analysed());
    // Without an analysis the summary text holds the reason, so it is repeated here where it can
    // be seen from every tab.
    m_status->setText(m_presenter.Analysed() ? QString() : m_presenter.SummaryShown());
    m_status->setVisible(!m_presenter.Analysed());
}

// The window only keeps these numbers for its two getters; nothing it draws depends on them.
void LogisticAnalysisWindow::SetOriginalSamplings(long training, long validation)
{
    m_training = training;
    m_validation = validation;
}

QString LogisticAnalysisWindow::Summary() const { return m_summary->text(); }

// The analysis runs before exec, so a long test finds the window still hidden and puts its wait
// form over the parent. The window opens even when the analysis fails, and the status line then
// tells why.
bool LogisticAnalysisWindow::ShowAnalysis(long commandId)
{
    m_views->setCurrentIndex(ViewOfCommand(commandId));
    m_presenter.Analyse();
    exec();
    return m_presenter.Changed();
}

bool LogisticAnalysisWindow::CalculateAllThresholds(const std::shared_ptr<IRun>& run,
                                                    const ThresholdsCalculator::StoppableOutputs& trainingOutputs)
{
    frmCalculateLRThresholds dialog(this);
    // Replaced before Init starts the timer, so the work is sure to use the given outputs. The
    // lambda keeps its own copy of them.
    dialog.MakeCalculator = [trainingOutputs] { return std::make_unique<ThresholdsCalculator>(trainingOutputs); };
    dialog.Init(run);
    dialog.exec();
    // Reads the flags and not the dialog's result code: they tell a cancel and an error directly.
    return !dialog.StopSel && !dialog.StoppedWithError;
}

void LogisticAnalysisWindow::SetClipboardText(const QString& text) { foundation::ClipBoardHelpers::CopyText(text); }

void LogisticAnalysisWindow::RunTest(long dataSet,
                                     const std::function<void(const work::ContinueCallback& goOn)>& engineWork)
{
    const auto& run = m_presenter.Run();
    // A small data set is tested at once, as the other panels do.
    if (!run || !ResultsControlHelper::NeedsResultsProgress(run.get(), dataSet)) {
        // The empty callback means there is no question to ask, so this test runs to its end on
        // the calling thread and cannot be cancelled.
        engineWork({});
        return;
    }
    // Owned locally, so the form also disappears when the test throws and the hide at the end is
    // not reached.
    auto form = std::make_unique<foundation::frmWait>(isVisible() ? this : parentWidget());
    {
        // The caption falls back to model 0 when the run has no history or no current model.
        const auto model = run->Models() ? run->Models()->CurrentModel() : nullptr;
        form->SetFormCaption(QStringLiteral("Testing model %1").arg(model ? model->Index() : 0));
        // Nothing else of the program takes input until the test ends.
        form->setWindowModality(Qt::ApplicationModal);
        form->show();
    }
    // The lambda captures by reference, which holds only because the call waits for the work to
    // finish. The form's go-on question is passed straight to the engine work, so its Cancel can
    // stop the test midway.
    foundation::WaitHelpers::RunOffWindow(
        form.get(), [&](const std::function<void(double)>&, const std::function<bool()>& goOn) {
            engineWork(goOn);
            return 0L;
        });
    form->hide();
}

} // namespace results
