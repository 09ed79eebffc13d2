#pragma once
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class IRun;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTimer;

namespace charts {
class ChartControl;
class RocChartControl;
} // namespace charts
namespace chartsui {
class RocRunChart;
} // namespace chartsui

namespace results {

// The ROC curve and Youden's threshold of a run's models, from the outputs
// of each model on the training set. The curve, its area and the threshold
// are the engine's (the ROC rounding threshold: the output where
// sensitivity + specificity - 1 is largest).
class ThresholdsCalculator {
public:
    // Targets and raw outputs of the run's current model on the training set;
    // false when the model could not be tested.
    using ModelOutputs = std::function<bool(IRun& run, std::vector<double>& targets, std::vector<double>& outputs)>;

    ThresholdsCalculator();
    explicit ThresholdsCalculator(ModelOutputs outputs);

    // Saves the run, so that the engine reads its current data.
    void Init(const std::shared_ptr<IRun>& run);
    // The threshold and the area under the curve of the run's current model
    // (which the caller made the model of that number); false when they
    // cannot be computed (one class only, no outputs).
    bool CalculateROCAndYouden(long modelIndex, double& threshold, double& area);
    // The run keeps the new thresholds: it is marked changed.
    void CommitCalculations();
    void Dispose();

    // The engine's curve area and ROC threshold of outputs against targets
    // (positives: targets equal to targetMax); false with one class only.
    static bool Youden(std::span<const double> targets, std::span<const double> outputs, double targetMax,
                       double& threshold, double& area);
    // The engine's test of the run's current model on the training set.
    static bool EngineOutputs(IRun& run, std::vector<double>& targets, std::vector<double>& outputs);
    // The same on a data set (IRun::kTraining or IRun::kValidation).
    static bool EngineOutputsOn(IRun& run, long dataSet, std::vector<double>& targets, std::vector<double>& outputs);

private:
    ModelOutputs m_outputs;
    std::shared_ptr<IRun> m_run;
};

// The progress dialog that gives every model of a run the Youden threshold
// of its ROC curve. The visited models get their former thresholds and
// accuracies back when the user cancels or an error stops the work, and the
// model that was current when it started is current again on every path.
class frmCalculateLRThresholds final : public QDialog {
    Q_OBJECT
public:
    explicit frmCalculateLRThresholds(QWidget* parent = nullptr);
    ~frmCalculateLRThresholds() override;

    bool StopSel = false;
    bool StoppedWithError = false;

    void SetMaxValue(long value);
    long MaxValue() const;
    long Value() const;
    void Increment();
    void SetMessage(const QString& message);
    QString Message() const;
    // Stores the run, shows "Loading..." and starts the work after 350 ms
    // (the caller shows the dialog modally).
    void Init(const std::shared_ptr<IRun>& run);
    // The calculator the work uses (tests put a scripted one in place).
    std::function<std::unique_ptr<ThresholdsCalculator>()> MakeCalculator;
    // Called after each model (tests cancel from here).
    std::function<void(long done)> AfterModel;
    // The whole computation (the timer's work).
    void Work();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<IRun> m_run;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_stop = nullptr;
    QTimer* m_start = nullptr;
    QString m_progressText;
};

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

// The logistic-regression analysis of the current model on the data set the
// run chooses for it (runfile::keys::kLrDataSet: the training set, or the
// validation set when the run has one; "Data Set" changes it), in nine views, one per analysis command: the quantile
// table (the records ranked by fitted probability in runfile::keys::kBuckets groups), the quantile regression (observed
// rate against mean probability), the logistic fit (the fitted curve and how its probabilities match the observed
// rates), the ROC curve with its area and Youden's threshold next to the model's own, the confusion matrix at the
// model's threshold, the cutoff points, the gains, the lift and the statistics. "Use Youden Threshold" gives the model
// that threshold; "Calculate Thresholds..." does so for every model of the run.
class LogisticAnalysisWindow final : public QDialog {
    Q_OBJECT
public:
    // Targets and outputs of the run's current model on a data set
    // (IRun::kTraining or IRun::kValidation); false when it could not be tested.
    using DataSetOutputs =
        std::function<bool(IRun& run, long dataSet, std::vector<double>& targets, std::vector<double>& outputs)>;

    // outputs: of the training set only (the validation set then cannot be tested).
    LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent = nullptr,
                           ThresholdsCalculator::ModelOutputs outputs = {});
    LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent, DataSetOutputs outputs);
    ~LogisticAnalysisWindow() override;

    void SetOriginalSamplings(long training, long validation);
    long OriginalTrainingSelection() const { return m_training; }
    long OriginalValidationSelection() const { return m_validation; }
    // Shows the window modally at the view of an analysis command (any other
    // id, such as -1: the ROC curve); true when the run was changed.
    bool ShowAnalysis(long commandId = -1);
    // The view (tab) an analysis command opens.
    static int ViewOfCommand(long commandId);
    QTabWidget* Views() const { return m_views; }
    // Computes what the window shows (ShowAnalysis does it first).
    bool Analyse();

    // The data set analysed (IRun::kTraining or IRun::kValidation).
    long DataSetShown() const { return m_dataSet; }
    QComboBox* DataSetChoice() const { return m_dataSetChoice; }

    double Area() const { return m_area; }
    double YoudenThreshold() const { return m_youden; }
    bool Changed() const { return m_changed; }
    QTableWidget* Buckets() const { return m_table; }
    charts::RocChartControl* Roc() const { return m_roc; }
    QString Summary() const;
    // "Use Youden Threshold".
    void UseYoudenThreshold();
    // "Calculate Thresholds..." (the progress dialog, modal).
    void CalculateThresholds();

private:
    std::shared_ptr<IRun> m_run;
    DataSetOutputs m_outputs;
    long m_training = 0, m_validation = 0;
    long m_dataSet = 0;
    double m_area = 0, m_youden = 0;
    bool m_analysed = false;
    bool m_changed = false;
    charts::RocChartControl* m_roc = nullptr;
    std::unique_ptr<chartsui::RocRunChart> m_rocChart;
    QLabel* m_summary = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_use = nullptr;
    QComboBox* m_dataSetChoice = nullptr;
    QTabWidget* m_views = nullptr;
    QTableWidget* m_quantiles = nullptr;
    charts::ChartControl* m_regressionChart = nullptr;
    QLabel* m_regression = nullptr;
    charts::ChartControl* m_fitChart = nullptr;
    QLabel* m_fit = nullptr;
    QTableWidget* m_confusion = nullptr;
    QTableWidget* m_rates = nullptr;
    QTableWidget* m_cutoffs = nullptr;
    charts::ChartControl* m_gainsChart = nullptr;
    QTableWidget* m_gains = nullptr;
    charts::ChartControl* m_liftChart = nullptr;
    QTableWidget* m_lift = nullptr;
    QTableWidget* m_statistics = nullptr;

    void BuildViews();
    void BuildButtons();
    void ClearViews();
    // The data set the run asks for, when it has it; else the training set.
    long ChosenDataSet() const;
    void ChooseDataSet(int index);
    void FillViews(std::span<const double> targets, std::span<const double> outputs, double targetMax, double slope,
                   double intercept, double threshold, long quantiles);
};

} // namespace results
