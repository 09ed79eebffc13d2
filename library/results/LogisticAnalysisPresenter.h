#pragma once
#include "library/runner/DLLcomm.h"
#include "platform/charts/ChartModel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class IModel;
class IRun;
class IRunPersist;

namespace results {

struct LoadedTraining;

// The ROC curve and Youden's threshold of a run's models, from the outputs
// of each model on the training set. The curve, its area and the threshold
// are the engine's (the ROC rounding threshold: the output where
// sensitivity + specificity - 1 is largest).
class ThresholdsCalculator {
public:
    // Targets and raw outputs of the run's current model on the training set;
    // false when the model could not be tested.
    using ModelOutputs = std::function<bool(IRun& run, std::vector<double>& targets, std::vector<double>& outputs)>;
    // The same with the engine's part handed to engineRunner (see
    // runner::DLLcomm::CalculateCharts), which may stop it: false, nothing
    // delivered, when it was stopped.
    using StoppableOutputs = std::function<bool(IRun& run, std::vector<double>& targets, std::vector<double>& outputs,
                                                const runner::DLLcomm::EngineRunner& engineRunner)>;

    // The engine's test of every model on the run's training records and
    // settings loaded once, for the first model (after the run went into its
    // working file): the records the run holds in memory when they are
    // those of its file, else the file's, read once. Each model gets the
    // outputs the engine's test of it gives.
    ThresholdsCalculator();
    explicit ThresholdsCalculator(ModelOutputs outputs);
    // Empty: the engine's test as above.
    explicit ThresholdsCalculator(StoppableOutputs outputs);
    virtual ~ThresholdsCalculator();
    ThresholdsCalculator(const ThresholdsCalculator&) = delete;
    ThresholdsCalculator& operator=(const ThresholdsCalculator&) = delete;

    void Init(const std::shared_ptr<IRun>& run);
    // Where the long work goes: the engine's part of each model's test and
    // the curve of its outputs, each given the question a Stop answers no.
    // Unset, they run at once and nothing stops them.
    void SetRunner(runner::DLLcomm::EngineRunner runner) { m_runner = std::move(runner); }
    // Youden's threshold of the run's current model on the training set
    // (the caller made the model of that number current); false when it
    // cannot be computed (one class only, no outputs) or the runner's
    // question stopped the work.
    bool CalculateYouden(long modelIndex, double& threshold);
    // The run keeps the new thresholds: it is marked changed.
    void CommitCalculations();
    // Lets the records loaded for the tests go.
    void Dispose();
    // The engine's test: the training records came from the run's memory
    // (not read from its file); false before they were loaded.
    bool RecordsFromMemory() const;

    // The engine's curve area and ROC threshold of outputs against targets
    // (positives: targets equal to targetMax); false with one class only.
    static bool Youden(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                       double& threshold, double& area);
    // The same threshold alone, its sort asking goOn (a no: false); with
    // `falling` (a model whose line falls) the cut whose outputs at it and
    // below are class 1, as the line reads it.
    static bool YoudenThreshold(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                                double& threshold, const work::ContinueCallback& goOn = {}, bool falling = false);
    // The engine's test of the run's current model on the training set.
    static bool EngineOutputs(IRun& run, std::vector<double>& targets, std::vector<double>& outputs);
    // The same on a data set (IRun::kTraining or IRun::kValidation). The
    // run is saved first (the engine reads its working file) unless `save`
    // is false (the file holds what the test reads already); the engine's
    // part goes through the runner when one is given (see
    // runner::DLLcomm::CalculateCharts): false, nothing delivered, when the
    // runner's question stopped it.
    static bool EngineOutputsOn(IRun& run, long dataSet, std::vector<double>& targets, std::vector<double>& outputs,
                                const runner::DLLcomm::EngineRunner& engineRunner = {}, bool save = true);

private:
    // The engine's test of the current model and its threshold, in one
    // piece of work handed to the runner.
    bool EngineYouden(double& threshold);
    // The run into its working file behind the runner, its Stop undoing
    // the write: false when stopped.
    bool SaveThroughRunner(IRunPersist* persist, const QString& path);

    StoppableOutputs m_outputs;
    runner::DLLcomm::EngineRunner m_runner;
    std::shared_ptr<IRun> m_run;
    // The engine's test: whether the run went into its working file, and
    // what was loaded for every model.
    bool m_saveTried = false;
    std::unique_ptr<LoadedTraining> m_loaded;
};

// The points a chart draws of a ROC curve, in the curve's order.
struct RocCurvePoints {
    std::vector<double> X, Y;
};

// The ROC chart's grid: a curve is drawn from at most about 2 * kRocCells
// of its points.
inline constexpr long kRocCells = 2048;
// The points of the engine's ROC curve (x, y: (0, 0), then a point per
// record, to (1, 1)) that draw it as it is. A curve of up to 2 * cells + 4
// points is kept whole. A longer one keeps its ends, the point farthest above
// the diagonal (Youden's) and, walking along the curve, each point that
// enters a new cell of a grid of `cells` steps of x + y with the point before
// it: every point left out lies between two kept neighbours less than
// 2 / cells apart in x + y, so the line drawn strays from the curve by less
// than that. Every point kept is a point of the curve.
RocCurvePoints ThinRocCurve(std::span<const double> x, std::span<const double> y, long cells = kRocCells);

// The logistic fit's chart: records drawn as one point per bin of the
// output and class beyond 2 * kFitBins records.
inline constexpr long kFitBins = 2048;
// The points (output, 1 for a positive, 0 for a negative) that draw the
// records on the logistic fit's chart. Up to 2 * bins records, each one, in
// record order. More: one point per occupied (output bin, class) of `bins`
// equal bins between the smallest and the largest finite output, at the
// smallest output of that class in the bin (bin after bin, the negative
// first); records whose output is not finite are not drawn.
std::vector<std::pair<double, double>> FitRecordPoints(std::span<const double> targets, std::span<const double> outputs,
                                                       double targetMax, long bins = kFitBins);

// One row of the calibration table: the records whose fitted probability
// falls in [Low, High).
struct ProbabilityBucket {
    double Low = 0, High = 0;
    long Records = 0, Positives = 0;
    double MeanProbability = 0; // 0 when empty
    double ObservedRate = 0;    // 0 when empty
};
// `buckets` equal-width buckets of the probabilities 1 / (1 + exp(-(slope *
// output + intercept))); a probability of 1 falls in the last bucket.
std::vector<ProbabilityBucket> ProbabilityBuckets(std::span<const double> targets, std::span<const double> outputs,
                                                  double targetMax, double slope, double intercept, long buckets);

// One cell of an analysis table: Shown is what the table shows, Full what a
// copy gives; numbers are in the general form in both.
struct AnalysisCell {
    QString Shown, Full;
};

// A table of the analysis window: its column headers and rows.
struct AnalysisTable {
    QStringList Headers;
    std::vector<std::vector<AnalysisCell>> Rows;
    QStringList ShownRow(std::size_t row) const;
    QStringList FullRow(std::size_t row) const;
    // The headers and every row, tab-separated, one line each (CRLF), with
    // the full figures.
    QString CopyText() const;
};

// A text of the window that carries figures (the line through the
// quantiles, the fitted curve): Full keeps them whole, Shown() as a label
// shows them.
struct AnalysisCaption {
    QString Full;
    QString Shown() const;
};

// One series of an analysis chart, as plain data.
struct AnalysisSeries {
    QString Name;
    charts::SeriesKind Kind = charts::SeriesKind::Line;
    bool Markers = false;
    std::vector<std::pair<double, double>> Points; // argument, value
};

// The tables of the window, one per grid.
enum class AnalysisTableId {
    Quantiles,  // the quantile table
    Buckets,    // the calibration buckets of the logistic fit
    Confusion,  // the confusion matrix at the model's threshold
    Rates,      // the rates at the model's threshold
    Cutoffs,    // the cutoff points
    Gains,      // gains
    Lift,       // lift
    Statistics, // the statistics view
    Count
};
// The charts of the window besides the ROC curve.
enum class AnalysisChartId {
    QuantileRegression,
    LogisticFit,
    Gains,
    Lift,
    Count
};

// What the analysis presenter needs of its window.
class ILogisticAnalysisView {
public:
    virtual ~ILogisticAnalysisView() = default;
    // The figures changed (analysed again, or cleared): show them again.
    virtual void Refreshed() = 0;
    // Gives every model of the run the Youden threshold of its curve on the
    // training set (the progress dialog, modal); true when it went through,
    // false when the user cancelled or an error stopped it. The long part of
    // each model's test goes to the runner trainingOutputs is given.
    virtual bool CalculateAllThresholds(const std::shared_ptr<IRun>& run,
                                        const ThresholdsCalculator::StoppableOutputs& trainingOutputs) = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    // Runs the engine's part of a test of the current model on a data set
    // (engineWork, given the question it asks as it reads and tests the
    // records: a no stops it) and returns when it has ended. A window runs
    // it on a thread of its own behind a wait form whose Stop answers no,
    // while the window turns; by default it runs at once and nothing stops it.
    virtual void RunTest(long dataSet, const std::function<void(const work::ContinueCallback& goOn)>& engineWork)
    {
        (void)dataSet;
        engineWork({});
    }
};

// The logistic-regression analysis without widgets: tests the run's current
// model on the data set the run chooses for it (runfile::keys::kLrDataSet:
// the training set, or the validation set when the run has one), and keeps
// what the nine views show: the quantile table, the quantile regression, the
// logistic fit, the ROC curve with its area and Youden's threshold next to
// the model's own, the confusion matrix at the model's threshold, the cutoff
// points, the gains, the lift and the statistics. Every figure is kept whole
// for the copies and shown short; "Use Youden Threshold" gives the model that
// threshold, "Calculate Thresholds..." does so for every model of the run.
class LogisticAnalysisPresenter {
public:
    // Targets and outputs of the run's current model on a data set
    // (IRun::kTraining or IRun::kValidation); false when it could not be tested.
    using DataSetOutputs =
        std::function<bool(IRun& run, long dataSet, std::vector<double>& targets, std::vector<double>& outputs)>;
    // The same with its long part (the engine's) handed to engineRunner, which
    // the presenter has run by the view's RunTest and may stop.
    using StoppableOutputs = std::function<bool(IRun& run, long dataSet, std::vector<double>& targets,
                                                std::vector<double>& outputs,
                                                const runner::DLLcomm::EngineRunner& engineRunner)>;

    // outputs: the engine's test, through the view's RunTest, when empty.
    LogisticAnalysisPresenter(ILogisticAnalysisView& view, std::shared_ptr<IRun> run, DataSetOutputs outputs = {});
    LogisticAnalysisPresenter(ILogisticAnalysisView& view, std::shared_ptr<IRun> run, StoppableOutputs outputs);

    const std::shared_ptr<IRun>& Run() const { return m_run; }
    // The data sets the run can be analysed on: the training set, and the
    // validation set when the run has one.
    std::vector<long> DataSets() const;
    // Tests the current model and computes every view; false (with the
    // reason in the summary and every table empty) when there is no model,
    // the model could not be tested, the user stopped the test or the data
    // hold one class only. The run and its models are left as they were.
    bool Analyse();
    // The user picks a data set: the run keeps the choice and the views
    // follow. Picking the set shown again tests it again only when its test
    // was stopped.
    void ChooseDataSet(long dataSet);
    // "Use Youden Threshold".
    void UseYoudenThreshold();
    // "Calculate Thresholds..." (the thresholds are the training set's,
    // whichever set is shown).
    void CalculateThresholds();
    // A table's copy (its full figures) to the clipboard.
    void Copy(AnalysisTableId table);
    // A caption's copy: the summary, the quantile line or the fitted curve,
    // figures whole.
    void CopySummary();
    void CopyCaption(const AnalysisCaption& caption);

    bool Analysed() const { return m_analysed; }
    // The last analysis ended because the user stopped the model's test.
    bool Stopped() const { return m_stopped; }
    bool Changed() const { return m_changed; }
    long DataSetShown() const { return m_dataSet; }
    double Area() const { return m_area; }
    double YoudenThreshold() const { return m_youden; }

    const AnalysisTable& Table(AnalysisTableId id) const { return m_tables[std::size_t(id)]; }
    const std::vector<AnalysisSeries>& Chart(AnalysisChartId id) const { return m_charts[std::size_t(id)]; }
    const AnalysisCaption& RegressionLine() const { return m_regression; }
    const AnalysisCaption& FitLine() const { return m_fit; }
    // The ROC view's read-out: rich text, and the same as plain lines (the
    // copy).
    QString SummaryShown() const;
    QString SummaryText() const;

    // What the ROC chart draws: the engine's curve of the records tested,
    // thinned to what a chart shows (ThinRocCurve); empty when there is none.
    const RocCurvePoints& RocCurve() const { return m_rocCurve; }
    // The records tested, their class value and how many are positive.
    const std::vector<double>& Targets() const { return m_targets; }
    const std::vector<double>& Outputs() const { return m_outputs; }
    double TargetMax() const { return m_targetMax; }
    long Positives() const { return m_positives; }

private:
    // One line of the read-out: a caption and its figure (or words).
    struct SummaryLine {
        QString Caption;
        QString Full; // empty: the caption alone (a title)
    };

    ILogisticAnalysisView& m_view;
    std::shared_ptr<IRun> m_run;
    StoppableOutputs m_test;
    bool m_engineTest = false; // m_test is the engine's
    long m_dataSet = 0;
    bool m_stopped = false;
    double m_area = 0, m_youden = 0;
    bool m_analysed = false;
    bool m_changed = false;
    std::vector<double> m_targets, m_outputs;
    RocCurvePoints m_rocCurve;
    double m_targetMax = 1;
    long m_positives = 0;
    std::array<AnalysisTable, std::size_t(AnalysisTableId::Count)> m_tables;
    std::array<std::vector<AnalysisSeries>, std::size_t(AnalysisChartId::Count)> m_charts;
    AnalysisCaption m_regression, m_fit;
    QString m_summaryTitle, m_message;
    std::vector<SummaryLine> m_summary;
    std::array<QStringList, 2> m_confusionLines; // at the model's and at Youden's threshold

    enum class Outcome {
        Done,
        OneClass,
        Stopped
    };

    void Clear();
    // The data set the run asks for, when it has it; else the training set.
    long ChosenDataSet() const;
    bool Compute();
    // Nothing shown but why: the user stopped the test of that model.
    bool StoppedAnalysis(long modelIndex);
    // The figures of the records tested, asking goOn between the views and
    // inside the long ones.
    Outcome ComputeFigures(const IModel& model, double own, long buckets, const work::ContinueCallback& goOn);
    // False, or logreg::Stopped thrown, when goOn said no: it is asked
    // between the views and inside each as it goes through the records.
    bool FillViews(double slope, double intercept, double threshold, long quantiles,
                   const work::ContinueCallback& goOn);
};

} // namespace results
