#pragma once
#include "library/results/LogisticAnalysisPresenter.h"

#include <QDialog>
#include <QString>

#include <array>
#include <atomic>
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

// The progress dialog that gives every model of a run the Youden threshold
// of its ROC curve. Each model's test and its curve run off the window's
// thread, the Cancel (or Esc) stopping them where they are. The visited
// models get their former thresholds and accuracies back when the user
// cancels or an error stops the work (the working file gets no threshold of
// the work before it completes), and the model that was current when it
// started is current again on every path.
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
    // Asked with the Cancel by the work off the window's thread, a no
    // stopping it there as the Cancel does (tests stop the work at a chosen
    // question from here).
    std::function<bool()> AlsoGoOn;
    // The whole computation (the timer's work).
    void Work();
    // Runs a model's long work (given the question the Cancel answers no)
    // on a thread of its own while the dialog turns; returns at its end.
    void RunOffWindow(const std::function<void(const work::ContinueCallback& goOn)>& work);
    QPushButton* StopButton() const { return m_stop; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The Cancel as the work's thread reads it.
    std::atomic<bool> m_stopAsked{false};
    void AskStop();
    std::shared_ptr<IRun> m_run;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_stop = nullptr;
    QTimer* m_start = nullptr;
    QString m_progressText;
};

// The logistic-regression analysis window: the nine views of
// LogisticAnalysisPresenter (the quantile table, the quantile regression, the
// logistic fit, the ROC curve, the confusion matrix, the cutoff points, the
// gains, the lift and the statistics), one tab per analysis command, the data
// set choice and the threshold buttons. The grids and labels show what the
// presenter gives, figures short; a grid's "Copy" (also Ctrl+C) and a
// label's "Copy" give them whole.
class LogisticAnalysisWindow final : public QDialog, public ILogisticAnalysisView {
    Q_OBJECT
public:
    using DataSetOutputs = LogisticAnalysisPresenter::DataSetOutputs;

    // outputs: of the training set only (the validation set then cannot be tested).
    LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent = nullptr,
                           ThresholdsCalculator::ModelOutputs outputs = {});
    LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent, DataSetOutputs outputs);
    LogisticAnalysisWindow(std::shared_ptr<IRun> run, QWidget* parent,
                           LogisticAnalysisPresenter::StoppableOutputs outputs);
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
    bool Analyse() { return m_presenter.Analyse(); }
    const LogisticAnalysisPresenter& Presenter() const { return m_presenter; }

    // The data set analysed (IRun::kTraining or IRun::kValidation).
    long DataSetShown() const { return m_presenter.DataSetShown(); }
    QComboBox* DataSetChoice() const { return m_dataSetChoice; }

    double Area() const { return m_presenter.Area(); }
    double YoudenThreshold() const { return m_presenter.YoudenThreshold(); }
    bool Changed() const { return m_presenter.Changed(); }
    QTableWidget* Buckets() const { return Grid(AnalysisTableId::Buckets); }
    QTableWidget* Grid(AnalysisTableId id) const { return m_grids[std::size_t(id)]; }
    charts::RocChartControl* Roc() const { return m_roc; }
    // What the ROC view's read-out shows.
    QString Summary() const;
    // The line under the views that tells why nothing is shown (a stopped
    // test, a model that could not be tested); hidden after an analysis.
    QLabel* Status() const { return m_status; }
    // "Use Youden Threshold".
    void UseYoudenThreshold() { m_presenter.UseYoudenThreshold(); }
    // "Calculate Thresholds..." (the progress dialog, modal).
    void CalculateThresholds() { m_presenter.CalculateThresholds(); }

    // ILogisticAnalysisView
    void Refreshed() override;
    bool CalculateAllThresholds(const std::shared_ptr<IRun>& run,
                                const ThresholdsCalculator::StoppableOutputs& trainingOutputs) override;
    void SetClipboardText(const QString& text) override;
    // A large data set's test: off the window's thread behind the
    // cancellable wait form (application-modal, over this window or, before
    // it shows, over its parent); a small one's at once.
    void RunTest(long dataSet, const std::function<void(const work::ContinueCallback& goOn)>& engineWork) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LogisticAnalysisPresenter m_presenter;
    long m_training = 0, m_validation = 0;
    charts::RocChartControl* m_roc = nullptr;
    std::unique_ptr<chartsui::RocRunChart> m_rocChart;
    QLabel* m_summary = nullptr;
    QPushButton* m_use = nullptr;
    QComboBox* m_dataSetChoice = nullptr;
    QTabWidget* m_views = nullptr;
    std::array<QTableWidget*, std::size_t(AnalysisTableId::Count)> m_grids{};
    std::array<charts::ChartControl*, std::size_t(AnalysisChartId::Count)> m_charts{};
    QLabel* m_regression = nullptr;
    QLabel* m_fit = nullptr;
    QLabel* m_status = nullptr;

    void BuildViews();
    void BuildButtons();
    QTableWidget* NewGrid(AnalysisTableId id, const char* name);
    // A label whose right-click menu copies `copy` (the full figures).
    void AddCopyMenu(QLabel* label, std::function<void()> copy);
    void ChooseDataSet(int index);
};

} // namespace results
