#pragma once
#include "library/runner/EvolutionWorker.h"
#include "library/runner/EvolveFFTSeries.h"
#include "library/runner/StopInputs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class IModel;
class IRun;
class IRunSaveWrite;
class QTemporaryDir;

namespace runner {

// An application setting read as a whole number; the fallback when it is
// missing or not a number.
long ConfigLong(const char* key, long fallback);

// What the live charts show of one generation, read from the evolution's
// live data.
struct LiveSnapshot {
    std::vector<double> Outputs, Targets; // the best model on the fit records
    std::vector<int> Indexes;             // their record numbers
    // What the classification charts need of the best model: its rounding
    // threshold, whether it gets more records wrong than right, and the
    // largest and smallest target with the number of records at the largest.
    double Threshold = 0;
    // Logistic regression: the best model's line, which reads the threshold.
    double Slope = std::numeric_limits<double>::quiet_NaN();
    double Intercept = std::numeric_limits<double>::quiet_NaN();
    bool Inverted = false;
    long Ones = 0;
    double TargetMax = 0, TargetMin = 0;
    std::vector<int> Usage; // uses of each input variable by the best model
    std::vector<int> GeneSizes;
    double AverageSize = -1;
    std::vector<int> AllSizes;
    std::vector<double> AllFitnesses;
};

// The charts of the run panel as the driver feeds them.
class IRunCharts {
public:
    virtual ~IRunCharts() = default;
    // A run starts: `fresh` empties the live charts (START); a continued run
    // goes on drawing where the last one stopped.
    virtual void PrepareRun(long category, double maxFitness, long maxSize, bool fresh) = 0;
    // One point per generation: best and average fitness, the best model's
    // R-square or accuracy as a fraction, average and best program size.
    virtual void AddGeneration(double best, double average, double fraction, double averageSize, double bestSize) = 0;
    // The newest generation's population and best model.
    virtual void ShowLive(const LiveSnapshot& snapshot) = 0;
    // Outside a run the panel draws the current model itself: when a series
    // ends and when the current model changes.
    virtual void ShowCurrentModel() {}
    // The stored texts of the live charts (run_status keys) and back.
    virtual QString SaveState(const char* key) = 0;
    virtual void RestoreState(const char* key, const QString& text) = 0;
};

// What the presenter needs of its widget.
class IRunView {
public:
    virtual ~IRunView() = default;
    // A message box: an information box, or an error box when `error`.
    virtual void Inform(const QString& text, bool error) = 0;
    // One of the panel's events to its host.
    virtual void Raise(int event, QVariantList& arguments) = 0;
    // Labels or the enabled states changed.
    virtual void Refreshed() = 0;
};

// The run panel without its widgets: the stop inputs, the series of runs,
// the checks, the evolution on a worker thread, the live screen, the result
// codes and the models it hands to the run's history.
class RunPresenter final : public QObject, private IStopInputsView {
    Q_OBJECT
public:
    // The panel's events, by their number.
    enum Event : int {
        SettingsChanged = 1,
        SettingsSaved = 2,
        FillRun = 3,
        BeforeRunStarts = 4,
        BeforeRunStartsEx = 5,
        RunFinished = 6,
        SetMenuOptionItem = 7,
        ModelChanged = 8
    };
    // Run modes by the button that started the series.
    enum Mode : long {
        Evolve = 0,
        Optimize = 1,
        Simplify = 2,
        Complexify = 3
    };

    // During a run the labels follow at every frame; the live charts get the
    // newest population and best model at most this often (and at the end).
    static constexpr int kLiveFrameMs = 50;

    explicit RunPresenter(std::shared_ptr<IEvolutionEngine> engine = RealEngine(), QObject* parent = nullptr);
    ~RunPresenter() override;

    void SetRun(std::shared_ptr<IRun> run);
    const std::shared_ptr<IRun>& Run() const { return m_run; }
    void SetView(IRunView* view) { m_view = view; }
    void SetCharts(IRunCharts* charts) { m_charts = charts; }

    StopInputs& Inputs() { return m_inputs; }
    // The stop inputs from the run's parameters, and back. Loading also
    // brings back what the last run left on the panel (its generation,
    // change rate, time of the last change and best-of-run figures) when
    // the run has models.
    void LoadInputs();
    void SaveInputs();

    // The buttons. Each starts a series and returns at once; the series
    // runs on and ends by itself (SeriesActive turns false).
    void Start() { StartRuns(Evolve); }
    void Continue() { StartRuns(Optimize); }
    void SimplifyModel();
    void ComplexifyModel();
    void Stop();
    void StartRuns(long index);

    bool SeriesActive() const { return m_seriesActive; }
    // The validation of the best model after a run: the testing records,
    // how many were evaluated, and whether the set is large enough for the
    // panel to show the progress (the results panel's threshold).
    long TestRecords() const { return m_testRecords; }
    long TestRecordsDone() const { return m_testDone; }
    bool ValidationShown() const { return m_validationShown; }
    bool ValidationStopped() const { return m_validationStopped; }
    // The records evaluated (at most all) and all of them while the
    // validation's progress is to be shown; nothing otherwise.
    std::optional<std::pair<long, long>> ValidationProgress() const;
    // Stops the validation under way (its progress window's Stop); the
    // validation figures then show " --".
    void StopValidation();
    bool IsRunning() const { return m_isRunning; }
    // The run's save before the engine starts or after it ended is writing
    // the working file on a thread of its own; the window goes on meanwhile.
    bool SaveUnderWay() const { return m_save != nullptr; }
    // Called on the save's thread right before it writes (tests hold the
    // write there).
    std::function<void()> BeforeSaveWrite;
    bool Locked() const { return m_locked; }
    bool StopRequested() const { return m_stopRequested; }
    long RunMode() const { return m_runMode; }
    // True for the model a run of the last series put in the history as the
    // current one, while its program is the engine's: the outputs the engine
    // left with it are its own.
    bool IsNewModel(const IModel& model) const;
    // Runs the event loop until the series has ended (tests, closing).
    void WaitForSeries();

    // "Update Charts": during a run the charts follow it only while checked.
    bool UpdateCharts() const { return m_updateCharts; }
    // Whether the charts follow now: outside a run always.
    bool ChartsFollow() const { return !m_seriesActive || m_updateCharts; }
    void SetUpdateCharts(bool on) { m_updateCharts = on; }

    // The texts of the panel's labels by control name ("lblVal(1)",
    // "lblActualGeneration", "lblTrainFitness", ...).
    QString Label(const QString& name) const;
    // The text a label of the panel shows now, as Label gives it; nothing
    // for the labels the chart read-outs fill (usage, status,
    // confusion matrix, and the program size of the current model outside
    // a run) and for captions the presenter has no text for.
    std::optional<QString> LabelToShow(const QString& name) const;
    bool HasModels() const;
    // The stop conditions of the run's problem category.
    std::vector<std::pair<long, QString>> StopConditions() const;
    // The problem category changed: the current model's figures are worked
    // out again when a view asks for them (its stored figures stay, marked
    // stale by the conversion). Answers the new category.
    long CategoryChanged();
    // The run's window became active: the shell's command states follow it.
    void Activated(QObject* panel);
    // Which of the panel's controls take input now.
    struct Controls {
        bool Start = false, Continue = false, Simplify = false, Complexify = false, Stop = false;
        bool Inputs = false;  // the stop condition, the bounds, the runs and the model selector
        bool Value = false;   // the stop value
        bool Classes = false; // the confusion matrix is shown
    };
    Controls ControlStates() const;
    // During a run of a classification, the confusion matrix of the
    // generation's best program (TP, FN, FP, TN) once the labels hold one.
    std::optional<std::array<long, 4>> LiveConfusion() const;
    // The current model's statistics into the labels (outside a run).
    void ShowCurrentModelStats();

    // What a run leaves for tests and the benchmark.
    struct RunRecord {
        long Code = 0;
        long ResultCount = 0;
        long Generations = 0;
        bool ComplexityStep = false;
    };
    const std::vector<RunRecord>& Runs() const { return m_records; }
    EvolutionWorker* Worker() const { return m_worker.get(); }
    // The clock of "Time of last change" (tests set their own).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

private:
    void NextRun();
    bool BeginRun(long index, bool complexityStep);
    void OnEvents(std::vector<EvolutionEvent>& batch);
    void OnTry(const engine::PopulationReport& r);
    void OnGeneration(const engine::PopulationReport& r, bool draw);
    void OnTestEnd(const EvolutionEvent& e);
    // The end of a run, over several event-loop turns: the history, the
    // run's save, the charts' texts, then the labels, the result's message
    // and the next run (CloseRun unmarks the run).
    void OnFinished(EvolutionEvent& e);
    // A run save whose write and sync to the disk run on a thread of their
    // own when the run allows it; `then` follows in a later turn with the
    // outcome (at once when the save was made here).
    using SaveDone = void (RunPresenter::*)(bool saved, const QString& reason);
    void SaveThen(long kind, SaveDone then);
    void SaveWritten();
    // The part of a run's start after its save: the engine starts once the
    // working file holds what is on screen.
    void LaunchRun(bool saved, const QString& reason);
    using FinishStep = void (RunPresenter::*)();
    void FinishLater(FinishStep step);
    void FinishNext();
    void FinishHistory();
    // A time series in testing mode: the current model predicts the values
    // held back, on a thread of its own, and is scored on them.
    void FinishSeriesTest();
    void SeriesPredicted();
    void SeriesTested();
    void FinishSave();
    void FinishSaved(bool saved, const QString& reason);
    void FinishChartTexts();
    void FinishRun();
    void EndComplexitySteps();
    void CloseRun(bool continueChain);
    void UpdateStatsLabels(const engine::PopulationReport& r, long generation);
    void FeedLiveCharts(const engine::PopulationReport& r);
    // The screen follows a run at most once per frame.
    void ScheduleScreen();
    void ShowScreen();
    long SaveRunHistory(bool continued);
    void EndRun();
    void EndSteps(bool keepCounters);
    void EndSeries();
    void LoadComplexityIncreaseSettings();
    bool StepComplexityIncrease();
    void ReportRunResult(long code, const QString& engineReason);
    void ShowSeriesTest();
    // The figures of the run that ends into the run's parameters, before
    // the save after the engine; back from them (LoadInputs).
    void StoreRunStatus();
    void LoadRunStatus();
    std::optional<double> SeedFitness(QString& reason);
    bool SaveRun(long kind, QString& reason);
    void SaveChartStates();
    void NotifySettingsChanged();
    void SetLabel(const QString& name, const QString& text) { m_labels[name] = text; }
    // "Time of last change" becomes the clock's time.
    void StampLastChange();
    void Lock(bool locked);
    void Tell(const QString& text, bool error = false);
    // IStopInputsView
    void Inform(const QString& text) override { Tell(text); }
    void RaiseEvent(int event);
    void Refresh();

    std::shared_ptr<IEvolutionEngine> m_engine;
    std::unique_ptr<EvolutionWorker> m_worker;
    std::shared_ptr<IRun> m_run;
    IRunView* m_view = nullptr;
    IRunCharts* m_charts = nullptr;
    StopInputs m_inputs;
    std::map<QString, QString> m_labels;
    std::vector<RunRecord> m_records;

    // The series.
    bool m_seriesActive = false;
    long m_seriesIndex = 0;
    long m_runNumber = 0;
    long m_runCount = 0;
    bool m_continueSeries = false;
    // The run.
    bool m_isRunning = false;
    bool m_locked = false;
    bool m_stopRequested = false;
    long m_runMode = Evolve;
    bool m_continued = false;
    bool m_inComplexityChain = false; // the run continues an adaptive complexity step
    bool m_firstGenerationPending = false;
    bool m_isTrying = false;
    long m_numberOfTries = 0;
    long m_runCategory = 0;
    long m_trainingRecords = 0;
    long m_genes = 0;
    long m_population = 0;
    long m_lastCurveIndex = -1;
    long m_lastGeneration = 0;
    long m_lastTP = -1, m_lastTN = -1;
    bool m_updateCharts = true;
    // Every generation's point goes into the charts' models at once; the
    // labels, the population and the best model's curve are drawn at most
    // once per frame, from the newest data.
    QElapsedTimer m_frameClock;
    QElapsedTimer m_liveClock; // since the live charts were last fed
    QTimer m_frameTimer;
    bool m_liveDue = false;
    engine::PopulationReport m_liveReport; // of the newest generation not drawn yet
    long m_testRecords = 0;
    long m_testDone = 0;
    long m_testStep = 1;
    bool m_validationShown = false;
    bool m_validationStopped = false;
    std::unique_ptr<QTemporaryDir> m_resultFolder;
    // What the engine answered at the end of the run being closed.
    struct Finished {
        long Code = 0;
        long ResultCount = 0;
        QString Message;
        std::optional<std::vector<runfile::StoredModel>> Models; // handed over in memory
        std::vector<std::vector<double>> OutputCopies;           // of the models' outputs, for the save
    } m_finished;
    // The test of a time series's current model on the values held back,
    // after a completed run (FinishSeriesTest).
    struct SeriesTest {
        bool Made = false;    // a run of a time series that ended with models
        bool Testing = false; // the run is in testing mode
        bool Ok = false;      // the test ran to its end
        double Fitness = 0, RSquare = 0, MaxFitness = 0, Failures = 0;
    } m_seriesTest;
    EvolveFFTSeries::Prediction m_seriesPrediction;
    std::vector<double> m_seriesValues;
    std::vector<int> m_seriesFlags;
    bool m_seriesPredicted = false;
    std::atomic<bool> m_seriesStop{false}; // the window goes: the prediction ends early
    std::thread m_seriesThread;
    std::weak_ptr<IModel> m_newModel; // see IsNewModel
    std::vector<int> m_newProgram;
    std::vector<double> m_newConstants;
    FinishStep m_nextFinish = nullptr; // the next part of the run's end
    bool m_closing = false;            // the presenter goes: the end's parts run at once
    std::string m_resultFile;
    // The save under way and what follows it.
    std::unique_ptr<IRunSaveWrite> m_save;
    std::shared_ptr<IRun> m_savedRun; // the run written, kept until its save is finished
    std::thread m_saveThread;
    SaveDone m_afterSave = nullptr;
    // The run being started: its stop value and whether it is a step of the
    // adaptive complexity increase.
    double m_startStopValue = 0;
    bool m_startStep = false;
    // The adaptive complexity increase.
    NoChangeCounter m_noChange;
    long m_totalCycles = 0;
    long m_maxComplexity = 0;
    bool m_complexityStepEnded = false;
    // The fitness option Simplify or Complexify switched on for the series.
    QString m_restoreOption;
};

} // namespace runner
