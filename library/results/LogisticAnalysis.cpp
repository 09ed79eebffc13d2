#include "library/results/LogisticAnalysis.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/ITestingSink.h"
#include "interfaces/MrvnError.h"
#include "library/charts/RunChartAdapters.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RunHelper.h"
#include "library/results/ResultsText.h"
#include "library/runner/DLLcomm.h"
#include "interfaces/CommandIds.h"
#include "platform/automation/NumberText.h"
#include "platform/charts/ChartControl.h"
#include "platform/charts/RocChartControl.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/engine/ResultRecords.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/logreg/AnalysisViews.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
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

std::shared_ptr<IModel> CurrentModelOf(IRun* run)
{
    IModelHistory* models = run ? run->Models() : nullptr;
    return models ? models->CurrentModel() : nullptr;
}

double TrainingTargetMax(IRun& run)
{
    auto set = run.GetDataset(IRun::kTraining);
    if (!set)
        throw MrvnError(91, "ThresholdsCalculator", "The run has no training data.");
    return set->GetMax(int(set->TerminalCount()));
}

// The views in the order of their commands (the quantile table first).
constexpr long kFirstViewCommand = cmd::kQuantileTable;
constexpr long kLastViewCommand = cmd::kLogisticStatistics;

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

charts::ChartControl* NewChart(QWidget* parent, const char* name, const QString& x, const QString& y)
{
    auto* chart = new charts::ChartControl(parent);
    chart->setObjectName(QLatin1String(name));
    chart->setMinimumSize(320, 220);
    chart->Content().Diagram().X.Title = x;
    chart->Content().Diagram().Y.Title = y;
    return chart;
}

QString Figure(double value) { return GeneralText(automation::NumberText::RoundHalfEven(value, 4)); }

void SetRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// A view's page: what it shows, one above the other.
QWidget* Page(std::initializer_list<QWidget*> parts)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (QWidget* part : parts)
        layout->addWidget(part, 1);
    return page;
}

// Collects what the engine gives for each record of a test.
class OutputsSink final : public IResultsTestingSink {
public:
    std::vector<double> Targets, Outputs;
    void CalcUpdateScreen(long, double target, double, double rawModel, long isError, long& keepGoing) override
    {
        keepGoing = 1;
        if (isError != 0)
            return; // no output to place on the curve
        Targets.push_back(target);
        Outputs.push_back(rawModel);
    }
    void CalcEnd(std::span<const double>) override {}
};

} // namespace

// --- ThresholdsCalculator ------------------------------------------------------

ThresholdsCalculator::ThresholdsCalculator() : m_outputs(&ThresholdsCalculator::EngineOutputs) {}

ThresholdsCalculator::ThresholdsCalculator(ModelOutputs outputs) : m_outputs(std::move(outputs)) {}

void ThresholdsCalculator::Init(const std::shared_ptr<IRun>& run)
{
    if (!run)
        throw MrvnError(91, "ThresholdsCalculator", "No run.");
    m_run = run;
}

bool ThresholdsCalculator::EngineOutputs(IRun& run, std::vector<double>& targets, std::vector<double>& outputs)
{
    return EngineOutputsOn(run, IRun::kTraining, targets, outputs);
}

bool ThresholdsCalculator::EngineOutputsOn(IRun& run, long dataSet, std::vector<double>& targets,
                                           std::vector<double>& outputs)
{
    if (!foundation::InterfaceHelpers::SaveRun(dynamic_cast<IRunPersist*>(&run), run.Path(),
                                               foundation::InterfaceHelpers::SaveDocument))
        return false;
    OutputsSink sink;
    runner::TestingPanel panel;
    panel.Results = &sink;
    runner::DLLcomm::Bind(0, panel, &run, dataSet);
    struct Unbind {
        const IResultsTestingSink* Sink;
        ~Unbind() { runner::DLLcomm::Release(Sink); }
    } unbind{&sink};
    runner::DLLcomm::CalculateCharts(dataSet, run.EngineKind());
    targets = std::move(sink.Targets);
    outputs = std::move(sink.Outputs);
    return !targets.empty();
}

bool ThresholdsCalculator::Youden(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                                  double& threshold, double& area)
{
    const long n = long(std::min(targets.size(), outputs.size()));
    if (n < 1)
        return false;
    std::vector<double> x(std::size_t(n) + 1), y(std::size_t(n) + 1);
    if (engine::CalculateROCDuringRun(n, targetMax, 0, outputs.first(std::size_t(n)), targets.first(std::size_t(n)), x,
                                      y, area)
        != 0)
        return false;
    threshold = engine::ComputeRoundingThreshold(engine::threshold::kRoc, targets.first(std::size_t(n)),
                                                 outputs.first(std::size_t(n)), targetMax, 0);
    return std::isfinite(threshold);
}

bool ThresholdsCalculator::CalculateROCAndYouden(long modelIndex, double& threshold, double& area)
{
    (void)modelIndex; // the caller made that model current
    if (!m_run)
        throw MrvnError(91, "ThresholdsCalculator", "Init was not called.");
    std::vector<double> targets, outputs;
    if (!m_outputs(*m_run, targets, outputs))
        return false;
    return Youden(targets, outputs, TrainingTargetMax(*m_run), threshold, area);
}

void ThresholdsCalculator::CommitCalculations()
{
    if (m_run)
        m_run->SetChanged(true);
}

void ThresholdsCalculator::Dispose() { m_run.reset(); }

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
    m_bar->setRange(0, 1);
    m_stop = new QPushButton(QStringLiteral("&Cancel"), this);
    m_stop->setObjectName(QStringLiteral("cmdStop"));
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    setFixedSize(377, 95);
    connect(m_stop, &QPushButton::clicked, this, [this] { StopSel = true; });
    m_start = new QTimer(this);
    m_start->setObjectName(QStringLiteral("tmrStart"));
    m_start->setInterval(350);
    m_start->setSingleShot(true);
    connect(m_start, &QTimer::timeout, this, &frmCalculateLRThresholds::Work);
    MakeCalculator = [] { return std::make_unique<ThresholdsCalculator>(); };
}

frmCalculateLRThresholds::~frmCalculateLRThresholds() = default;

void frmCalculateLRThresholds::SetMaxValue(long value)
{
    if (value == 0)
        value = 1;
    m_bar->setMaximum(int(value > m_bar->minimum() ? value : m_bar->minimum() + 1));
}

long frmCalculateLRThresholds::MaxValue() const { return m_bar->maximum(); }

long frmCalculateLRThresholds::Value() const { return m_bar->value(); }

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

void frmCalculateLRThresholds::Init(const std::shared_ptr<IRun>& run)
{
    m_run = run;
    m_bar->setValue(1);
    SetMessage(QStringLiteral("Loading..."));
    m_start->start();
}

void frmCalculateLRThresholds::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        StopSel = true;
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmCalculateLRThresholds::Work()
{
    m_start->stop();
    std::unique_ptr<ThresholdsCalculator> calculator;
    IModelHistory* models = m_run ? m_run->Models() : nullptr;
    const long n = models ? models->Count() : 0;
    const long start = models ? models->CurrentIndex() : 0;
    // What each visited model had; a model is restored when the work does
    // not complete.
    struct Saved {
        double Threshold = kNotVisited;
        double TrainingAccuracy = 0, TestingAccuracy = 0;
    };
    std::vector<Saved> saved(std::size_t(std::max<long>(n, 0)));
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
        SetMaxValue(n);
        SetMessage(QStringLiteral("Processing model 1 of %1").arg(n));
        for (long k = 1; k <= n; ++k) {
            auto model = models->Item(k);
            Saved& s = saved[std::size_t(k - 1)];
            s.TrainingAccuracy = model->TrainingAccuracy();
            s.TestingAccuracy = model->TestingAccuracy();
            s.Threshold = model->RoundingThreshold();
            models->GotoIndex(k);
            double threshold = 0, area = 0;
            if (calculator->CalculateROCAndYouden(model->Index(), threshold, area)) {
                model->SetRoundingThreshold(threshold);
                // The accuracies were measured at the former threshold.
                model->SetTrainingAccuracy(0);
                model->SetTestingAccuracy(0);
            }
            m_progressText = QStringLiteral("Processing model %1 of %2").arg(k + 1 > n ? n : k + 1).arg(n);
            Increment();
            if (AfterModel)
                AfterModel(k);
            if (StopSel)
                break;
        }
        if (StopSel) {
            restore();
        } else {
            calculator->CommitCalculations();
            models->GotoIndex(start);
            foundation::RunHelper::SetParamDouble(QLatin1String(keys::kThreshold),
                                                  models->CurrentModel()->RoundingThreshold(), m_run.get());
        }
    } catch (const std::exception& e) {
        StoppedWithError = true;
        foundation::Logger::Log(QStringLiteral("frmCalculateLRThresholds"), QString::fromUtf8(e.what()));
        try {
            if (models)
                restore();
        } catch (const std::exception&) {
            foundation::Logger::LogCurrentException(QStringLiteral("frmCalculateLRThresholds::Work"));
        }
    }
    if (calculator)
        calculator->Dispose();
    hide();
    if (isModal() && result() == 0)
        done(StopSel || StoppedWithError ? QDialog::Rejected : QDialog::Accepted);
}

// --- Calibration buckets -------------------------------------------------------

std::vector<ProbabilityBucket> ProbabilityBuckets(std::span<const double> targets, std::span<const double> outputs,
                                                  double targetMax, double slope, double intercept, long buckets)
{
    buckets = std::clamp<long>(buckets, 1, 1000);
    std::vector<ProbabilityBucket> out(static_cast<std::size_t>(buckets));
    std::vector<double> sums(std::size_t(buckets), 0.0);
    for (long b = 0; b < buckets; ++b) {
        out[std::size_t(b)].Low = double(b) / double(buckets);
        out[std::size_t(b)].High = double(b + 1) / double(buckets);
    }
    const std::size_t n = std::min(targets.size(), outputs.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double p = 1.0 / (1.0 + std::exp(-(slope * outputs[i] + intercept)));
        if (!std::isfinite(p))
            continue;
        const long b = std::clamp<long>(long(std::floor(p * double(buckets))), 0, buckets - 1);
        ProbabilityBucket& bucket = out[std::size_t(b)];
        ++bucket.Records;
        bucket.Positives += targets[i] == targetMax ? 1 : 0;
        sums[std::size_t(b)] += p;
    }
    for (long b = 0; b < buckets; ++b) {
        ProbabilityBucket& bucket = out[std::size_t(b)];
        if (bucket.Records > 0) {
            bucket.MeanProbability = sums[std::size_t(b)] / double(bucket.Records);
            bucket.ObservedRate = double(bucket.Positives) / double(bucket.Records);
        }
    }
    return out;
}

// --- LogisticAnalysisWindow ------------------------------------------------------

LogisticAnalysisWindow::LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent,
                                               ThresholdsCalculator::ModelOutputs outputs)
    : LogisticAnalysisWindow(std::move(run), parent,
                             outputs ? DataSetOutputs([outputs](IRun& r, long dataSet, std::vector<double>& targets,
                                                                std::vector<double>& values) {
                                 return dataSet == IRun::kTraining && outputs(r, targets, values);
                             })
                                     : DataSetOutputs(&ThresholdsCalculator::EngineOutputsOn))
{}

LogisticAnalysisWindow::LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent, DataSetOutputs outputs)
    : QDialog(parent)
    , m_run(std::move(run))
    , m_outputs(outputs ? std::move(outputs) : DataSetOutputs(&ThresholdsCalculator::EngineOutputsOn))
{
    setObjectName(QStringLiteral("LogisticRegression"));
    setWindowTitle(QStringLiteral("Logistic Regression Analysis"));
    resize(940, 600);
    auto* layout = new QVBoxLayout(this);
    m_views = new QTabWidget(this);
    m_views->setObjectName(QStringLiteral("tabViews"));
    layout->addWidget(m_views, 1);
    BuildViews();
    BuildButtons();
}

void LogisticAnalysisWindow::BuildButtons()
{
    auto* buttons = new QHBoxLayout;
    auto* dataSetLabel = new QLabel(QStringLiteral("&Data Set:"), this);
    m_dataSetChoice = new QComboBox(this);
    m_dataSetChoice->setObjectName(QStringLiteral("cboDataSet"));
    m_dataSetChoice->addItem(QStringLiteral("Training"), QVariant::fromValue(qlonglong(IRun::kTraining)));
    if (m_run && m_run->HasTestingSet())
        m_dataSetChoice->addItem(QStringLiteral("Validation"), QVariant::fromValue(qlonglong(IRun::kValidation)));
    dataSetLabel->setBuddy(m_dataSetChoice);
    m_use = new QPushButton(QStringLiteral("&Use Youden Threshold"), this);
    m_use->setObjectName(QStringLiteral("cmdUseYouden"));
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
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    connect(m_dataSetChoice, &QComboBox::activated, this, &LogisticAnalysisWindow::ChooseDataSet);
    connect(m_use, &QPushButton::clicked, this, &LogisticAnalysisWindow::UseYoudenThreshold);
    connect(all, &QPushButton::clicked, this, &LogisticAnalysisWindow::CalculateThresholds);
    connect(close, &QPushButton::clicked, this, [this] { m_changed ? accept() : reject(); });
}

long LogisticAnalysisWindow::ChosenDataSet() const
{
    const long chosen =
        long(foundation::RunHelper::GetParam(QLatin1String(keys::kLrDataSet), m_run.get(), qlonglong(IRun::kTraining))
                 .toLongLong());
    return chosen == IRun::kValidation && m_run->HasTestingSet() ? IRun::kValidation : IRun::kTraining;
}

void LogisticAnalysisWindow::ChooseDataSet(int index)
{
    const qlonglong dataSet = m_dataSetChoice->itemData(index).toLongLong();
    if (!m_run || dataSet == m_dataSet)
        return;
    foundation::RunHelper::AddParamLong(QLatin1String(keys::kLrDataSet), IRun::kTraining, m_run.get());
    foundation::RunHelper::SetParam(QLatin1String(keys::kLrDataSet), QVariant::fromValue(dataSet), m_run.get());
    Analyse();
}

void LogisticAnalysisWindow::BuildViews()
{
    m_quantiles = NewTable(this, "grdQuantiles",
                           {QStringLiteral("Quantile"), QStringLiteral("Records"), QStringLiteral("Positives"),
                            QStringLiteral("Min Probability"), QStringLiteral("Max Probability"),
                            QStringLiteral("Mean Probability"), QStringLiteral("Observed Rate")});
    m_views->addTab(Page({m_quantiles}), QStringLiteral("Quantile Table"));

    m_regressionChart =
        NewChart(this, "chQuantileRegression", QStringLiteral("Mean Probability"), QStringLiteral("Observed Rate"));
    m_regression = new QLabel(this);
    m_regression->setObjectName(QStringLiteral("lblQuantileRegression"));
    m_regression->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* regressionPage = Page({m_regressionChart});
    regressionPage->layout()->addWidget(m_regression);
    m_views->addTab(regressionPage, QStringLiteral("Quantile Regression"));

    m_fitChart = NewChart(this, "chLogisticFit", QStringLiteral("Model Output"), QStringLiteral("Probability[1]"));
    m_fit = new QLabel(this);
    m_fit->setObjectName(QStringLiteral("lblLogisticFit"));
    m_fit->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_table = NewTable(this, "grdBuckets",
                       {QStringLiteral("Probability[1]"), QStringLiteral("Records"),
                        QStringLiteral("Mean Probability[1]"), QStringLiteral("Observed Positives")});
    auto* fitPage = Page({m_fitChart, m_table});
    fitPage->layout()->addWidget(m_fit);
    m_views->addTab(fitPage, QStringLiteral("Logistic Fit"));

    auto* rocPage = new QWidget;
    auto* top = new QHBoxLayout(rocPage);
    m_roc = new charts::RocChartControl(rocPage);
    m_roc->setObjectName(QStringLiteral("rChart"));
    m_roc->setMinimumSize(320, 300);
    m_rocChart = std::make_unique<chartsui::RocRunChart>();
    m_rocChart->Init(m_roc);
    m_summary = new QLabel(rocPage);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    top->addWidget(m_roc, 1);
    top->addWidget(m_summary);
    m_views->addTab(rocPage, QStringLiteral("ROC Curve"));

    m_confusion = NewTable(this, "grdConfusion",
                           {QString(), QStringLiteral("Predicted Positive"), QStringLiteral("Predicted Negative"),
                            QStringLiteral("Total")});
    m_rates = NewTable(this, "grdRates", {QStringLiteral("Measure"), QStringLiteral("Value")});
    m_views->addTab(Page({m_confusion, m_rates}), QStringLiteral("Confusion Matrix"));

    m_cutoffs = NewTable(this, "grdCutoffs",
                         {QStringLiteral("Cutoff"), QStringLiteral("TP"), QStringLiteral("FP"), QStringLiteral("TN"),
                          QStringLiteral("FN"), QStringLiteral("Sensitivity"), QStringLiteral("Specificity"),
                          QStringLiteral("Accuracy"), QStringLiteral("PPV"), QStringLiteral("NPV")});
    m_views->addTab(Page({m_cutoffs}), QStringLiteral("Cutoff Points"));

    m_gainsChart = NewChart(this, "chGains", QStringLiteral("Records Reached"), QStringLiteral("Positives Reached"));
    m_gains = NewTable(this, "grdGains",
                       {QStringLiteral("Quantile"), QStringLiteral("Records Reached"),
                        QStringLiteral("Positives Reached"), QStringLiteral("Gain")});
    m_views->addTab(Page({m_gainsChart, m_gains}), QStringLiteral("Gains"));

    m_liftChart = NewChart(this, "chLift", QStringLiteral("Quantile"), QStringLiteral("Lift"));
    m_lift = NewTable(this, "grdLift",
                      {QStringLiteral("Quantile"), QStringLiteral("Records Reached"), QStringLiteral("Lift"),
                       QStringLiteral("Cumulative Lift")});
    m_views->addTab(Page({m_liftChart, m_lift}), QStringLiteral("Lift"));

    m_statistics = NewTable(this, "grdStatistics", {QStringLiteral("Statistic"), QStringLiteral("Value")});
    m_views->addTab(Page({m_statistics}), QStringLiteral("Statistics"));
}

int LogisticAnalysisWindow::ViewOfCommand(long commandId)
{
    if (commandId >= kFirstViewCommand && commandId <= kLastViewCommand)
        return int(commandId - kFirstViewCommand);
    return int(cmd::kRocCurve - kFirstViewCommand);
}

void LogisticAnalysisWindow::ClearViews()
{
    for (QTableWidget* table : {m_quantiles, m_table, m_confusion, m_rates, m_cutoffs, m_gains, m_lift, m_statistics})
        table->setRowCount(0);
    for (charts::ChartControl* chart : {m_regressionChart, m_fitChart, m_gainsChart, m_liftChart})
        chart->Content().RemoveAllSeries();
    m_regression->clear();
    m_fit->clear();
}

void LogisticAnalysisWindow::FillViews(std::span<const double> targets, std::span<const double> outputs,
                                       double targetMax, double slope, double intercept, double threshold,
                                       long quantiles)
{
    logreg::AnalysisInput input;
    input.Targets = targets;
    input.Outputs = outputs;
    input.TargetMax = targetMax;
    input.Slope = slope;
    input.Intercept = intercept;
    input.Threshold = threshold;
    input.Quantiles = quantiles;

    const auto regression = logreg::RegressQuantiles(input);
    m_quantiles->setRowCount(int(regression.Rows.size()));
    for (int r = 0; r < int(regression.Rows.size()); ++r) {
        const logreg::QuantileRow& q = regression.Rows[std::size_t(r)];
        SetRow(m_quantiles, r,
               {QString::number(q.Quantile), QString::number(q.Records), QString::number(q.Positives),
                Figure(q.MinProbability), Figure(q.MaxProbability), Figure(q.MeanProbability), Figure(q.ObservedRate)});
    }

    auto& observed =
        m_regressionChart->Content().AddSeries(QStringLiteral("Observed Rate"), charts::SeriesKind::Scatter);
    for (const logreg::QuantileRow& q : regression.Rows)
        observed.AddPoint(q.MeanProbability, q.ObservedRate);
    auto& ideal = m_regressionChart->Content().AddSeries(QStringLiteral("Ideal"), charts::SeriesKind::Line);
    ideal.AddPoint(0, 0);
    ideal.AddPoint(1, 1);
    if (regression.Ok) {
        auto& line = m_regressionChart->Content().AddSeries(QStringLiteral("Regression"), charts::SeriesKind::Line);
        line.AddPoint(0, regression.Intercept);
        line.AddPoint(1, regression.Intercept + regression.Slope);
        m_regression->setText(
            QStringLiteral("Observed Rate = %1 x Mean Probability + %2   (R-square %3)")
                .arg(Figure(regression.Slope), Figure(regression.Intercept), Figure(regression.RSquare)));
    } else {
        m_regression->setText(QStringLiteral("The quantiles' mean probabilities are all alike: there is no line."));
    }

    const auto fit = logreg::FitView(input);
    auto& curve = m_fitChart->Content().AddSeries(QStringLiteral("Fitted Probability"), charts::SeriesKind::Line);
    for (const logreg::CurvePoint& p : fit.Curve)
        curve.AddPoint(p.Output, p.Probability);
    auto& records = m_fitChart->Content().AddSeries(QStringLiteral("Records"), charts::SeriesKind::Points);
    for (std::size_t i = 0; i < std::min(targets.size(), outputs.size()); ++i)
        records.AddPoint(outputs[i], targets[i] == targetMax ? 1.0 : 0.0);
    m_fit->setText(
        QStringLiteral("P[1] = 1 / (1 + exp(-(%1 x output + %2)))   Log-likelihood %3   Pseudo R-square %4")
            .arg(GeneralText(slope), GeneralText(intercept), Figure(fit.LogLikelihood), Figure(fit.PseudoRSquare)));

    const auto c = logreg::ConfusionAtThreshold(input);
    m_confusion->setRowCount(3);
    SetRow(m_confusion, 0,
           {QStringLiteral("Actual Positive"), QString::number(c.TP), QString::number(c.FN),
            QString::number(c.TP + c.FN)});
    SetRow(m_confusion, 1,
           {QStringLiteral("Actual Negative"), QString::number(c.FP), QString::number(c.TN),
            QString::number(c.FP + c.TN)});
    SetRow(m_confusion, 2,
           {QStringLiteral("Total"), QString::number(c.TP + c.FP), QString::number(c.FN + c.TN),
            QString::number(c.Total())});
    const std::pair<const char*, double> rates[] = {
        {"Rounding Threshold", threshold},      {"Accuracy", c.Accuracy()},
        {"Sensitivity", c.Sensitivity()},       {"Specificity", c.Specificity()},
        {"PPV", c.PositivePredictiveValue()},   {"NPV", c.NegativePredictiveValue()},
        {"Matthews Correlation", c.Matthews()},
    };
    m_rates->setRowCount(int(std::size(rates)));
    for (int r = 0; r < int(std::size(rates)); ++r)
        SetRow(m_rates, r, {QLatin1String(rates[r].first), Figure(rates[r].second)});

    const auto cutoffs = logreg::CutoffPoints(input);
    m_cutoffs->setRowCount(int(cutoffs.size()));
    for (int r = 0; r < int(cutoffs.size()); ++r) {
        const auto& k = cutoffs[std::size_t(r)];
        SetRow(m_cutoffs, r,
               {Figure(k.Cutoff), QString::number(k.Counts.TP), QString::number(k.Counts.FP),
                QString::number(k.Counts.TN), QString::number(k.Counts.FN), Figure(k.Counts.Sensitivity()),
                Figure(k.Counts.Specificity()), Figure(k.Counts.Accuracy()), Figure(k.Counts.PositivePredictiveValue()),
                Figure(k.Counts.NegativePredictiveValue())});
    }

    const auto gains = logreg::GainsAndLift(input);
    m_gains->setRowCount(int(gains.size()));
    m_lift->setRowCount(int(gains.size()));
    auto& gainLine = m_gainsChart->Content().AddSeries(QStringLiteral("Model"), charts::SeriesKind::Line);
    auto& baseline = m_gainsChart->Content().AddSeries(QStringLiteral("Random"), charts::SeriesKind::Line);
    gainLine.AddPoint(0, 0);
    baseline.AddPoint(0, 0);
    baseline.AddPoint(1, 1);
    auto& liftBars = m_liftChart->Content().AddSeries(QStringLiteral("Lift"), charts::SeriesKind::Bar);
    auto& liftLine = m_liftChart->Content().AddSeries(QStringLiteral("Cumulative Lift"), charts::SeriesKind::Line);
    liftLine.MarkersVisible = true;
    for (int r = 0; r < int(gains.size()); ++r) {
        const logreg::GainsRow& g = gains[std::size_t(r)];
        SetRow(m_gains, r,
               {QString::number(g.Quantile), Figure(g.RecordsShare), QString::number(g.CumulativePositives),
                Figure(g.Gain)});
        SetRow(m_lift, r,
               {QString::number(g.Quantile), Figure(g.RecordsShare), Figure(g.Lift), Figure(g.CumulativeLift)});
        gainLine.AddPoint(g.RecordsShare, g.Gain);
        liftBars.AddPoint(double(g.Quantile), g.Lift);
        liftLine.AddPoint(double(g.Quantile), g.CumulativeLift);
    }

    const auto statistics = logreg::Statistics(input);
    m_statistics->setRowCount(int(statistics.size()));
    for (int r = 0; r < int(statistics.size()); ++r) {
        const auto& st = statistics[std::size_t(r)];
        SetRow(m_statistics, r, {QString::fromStdString(st.Name), GeneralText(st.Value)});
    }
    for (charts::ChartControl* chart : {m_regressionChart, m_fitChart, m_gainsChart, m_liftChart})
        chart->Content().Touch();
}

LogisticAnalysisWindow::~LogisticAnalysisWindow() = default;

void LogisticAnalysisWindow::SetOriginalSamplings(long training, long validation)
{
    m_training = training;
    m_validation = validation;
}

QString LogisticAnalysisWindow::Summary() const { return m_summary->text(); }

bool LogisticAnalysisWindow::Analyse()
{
    m_analysed = false;
    m_use->setEnabled(false);
    ClearViews();
    auto model = CurrentModelOf(m_run.get());
    if (!m_run || !model) {
        m_summary->setText(QStringLiteral("The run has no model."));
        return false;
    }
    m_dataSet = ChosenDataSet();
    m_dataSetChoice->setCurrentIndex(std::max(0, m_dataSetChoice->findData(QVariant::fromValue(qlonglong(m_dataSet)))));
    std::vector<double> targets, outputs;
    bool tested = false;
    try {
        tested = m_outputs(*m_run, m_dataSet, targets, outputs);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("LogisticRegression"), QString::fromUtf8(e.what()));
    }
    if (!tested) {
        m_summary->setText(QStringLiteral("The model could not be tested."));
        return false;
    }
    const double targetMax = TrainingTargetMax(*m_run);
    long positives = 0;
    for (double t : targets)
        positives += t == targetMax ? 1 : 0;
    m_rocChart->SetProperty(QStringLiteral("mTargetMaxValue"), targetMax);
    m_rocChart->SetProperty(QStringLiteral("mTargetNumberOfOnes"), QVariant::fromValue(qlonglong(positives)));
    std::vector<std::int32_t> ids(targets.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = std::int32_t(i + 1);
    m_rocChart->SetData1(std::int32_t(targets.size()), outputs, targets, ids);
    if (!ThresholdsCalculator::Youden(targets, outputs, targetMax, m_youden, m_area)) {
        m_summary->setText(
            QStringLiteral("The %1 data hold one class only: there is no ROC curve.")
                .arg(m_dataSet == IRun::kValidation ? QStringLiteral("validation") : QStringLiteral("training")));
        return false;
    }
    const double own = model->RoundingThreshold();
    const auto own_ = engine::CountConfusion(targets, outputs, own, targetMax);
    const auto youden = engine::CountConfusion(targets, outputs, m_youden, targetMax);
    const auto line = [](const char* name, const engine::Confusion& c) {
        return QStringLiteral("<tr><td>%1</td><td>TP %2</td><td>TN %3</td><td>FP %4</td><td>FN %5</td></tr>")
            .arg(QLatin1String(name))
            .arg(c.TP)
            .arg(c.TN)
            .arg(c.FP)
            .arg(c.FN);
    };
    m_summary->setText(
        QStringLiteral(
            "<b>Model %1</b><br>%11 records: %2 (%3 positives)<br>Area under the ROC curve: %4<br>"
            "Youden threshold: %5<br>Model threshold: %6<br>Slope: %7<br>Intercept: %8<br><table>%9%10</table>")
            .arg(model->Index())
            .arg(qlonglong(targets.size()))
            .arg(positives)
            .arg(GeneralText(m_area), GeneralText(m_youden), GeneralText(own), GeneralText(model->Slope()),
                 GeneralText(model->Intercept()))
            .arg(line("At the model threshold", own_), line("At the Youden threshold", youden),
                 m_dataSet == IRun::kValidation ? QStringLiteral("Validation") : QStringLiteral("Training")));
    const long buckets =
        long(foundation::RunHelper::GetParam(QLatin1String(keys::kBuckets), m_run.get(), 10).toLongLong());
    const auto rows = ProbabilityBuckets(targets, outputs, targetMax, model->Slope(), model->Intercept(), buckets);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ProbabilityBucket& b = rows[std::size_t(r)];
        const QStringList cells{
            QStringLiteral("%1 - %2").arg(GeneralText(b.Low), GeneralText(b.High)), QString::number(b.Records),
            b.Records ? GeneralText(automation::NumberText::RoundHalfEven(b.MeanProbability, 4)) : QStringLiteral("--"),
            b.Records ? GeneralText(automation::NumberText::RoundHalfEven(b.ObservedRate, 4)) : QStringLiteral("--")};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    FillViews(targets, outputs, targetMax, model->Slope(), model->Intercept(), own, buckets);
    m_analysed = true;
    m_use->setEnabled(true);
    return true;
}

bool LogisticAnalysisWindow::ShowAnalysis(long commandId)
{
    m_views->setCurrentIndex(ViewOfCommand(commandId));
    Analyse();
    exec();
    return m_changed;
}

void LogisticAnalysisWindow::UseYoudenThreshold()
{
    auto model = CurrentModelOf(m_run.get());
    if (!m_analysed || !model)
        return;
    model->SetRoundingThreshold(m_youden);
    model->SetTrainingAccuracy(0);
    model->SetTestingAccuracy(0);
    foundation::RunHelper::SetParamDouble(QLatin1String(keys::kThreshold), m_youden, m_run.get());
    m_changed = true;
    Analyse();
}

void LogisticAnalysisWindow::CalculateThresholds()
{
    frmCalculateLRThresholds dialog(this);
    const auto outputs = m_outputs;
    // The thresholds are the training set's, whichever set is shown.
    dialog.MakeCalculator = [outputs] {
        return std::make_unique<ThresholdsCalculator>(
            [outputs](IRun& run, std::vector<double>& targets, std::vector<double>& values) {
                return outputs(run, IRun::kTraining, targets, values);
            });
    };
    dialog.Init(m_run);
    dialog.exec();
    if (!dialog.StopSel && !dialog.StoppedWithError)
        m_changed = true;
    Analyse();
}

} // namespace results
