#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/runfile/FitnessCatalogue.h"

class IRun;

namespace settings {

// The four pages of the panel, in tab order; the index is the panel status.
enum Page : int {
    GeneralPage = 0,
    FitnessPage = 1,
    OperatorsPage = 2,
    ConstantsPage = 3,
    PageCount = 4
};

// Problem categories of a run.
enum Category : long {
    FunctionFinding = 0,
    Classification = 1,
    TimeSeries = 2,
    LogicSynthesis = 3,
    LogisticRegression = 4
};

// The evolution strategies; the ids are also the shell's commands for them.
enum Strategy : long {
    OptimalEvolution = 1178,
    ConstantFineTuning = 1179,
    ModelFineTuning = 1180,
    SubsetSelection = 1181,
    CustomStrategy = 1182
};

// One setting of the panel: its run parameter, the stored type, its page,
// the number of the box that edits it (the setting id; -1 when the setting
// has no id) and the range it is kept in (min > max: no range).
struct Binding {
    const char* Key;
    long Type;
    int PageIndex;
    int Box;
    double Min;
    double Max;
};

// Every setting the panel edits, in page order.
const std::vector<Binding>& Bindings();
const Binding* FindBinding(const QString& key);

// Names, confirmation phrases and model impact of the setting ids.
class SettingsControlHelper final {
public:
    SettingsControlHelper() = delete;
    static QString GetSettingName(int id);
    static QString GetSettingPhrase(int id);
    static bool AffectsModels(int id);
};

// The coded lists of the panel: (code, text) in screen order.
using CodedList = std::vector<std::pair<long, QString>>;
CodedList FitnessFunctions(long category);
CodedList LinkingFunctions(long category);
// Every scheme, or those offered for a problem category, in screen order.
CodedList RowSelectionSchemes();
CodedList RowSelectionSchemes(long category);
CodedList RoundingThresholdTypes();
CodedList ReferenceModels(long category);
CodedList StrategyList(bool withConstants);

// Which parameter groups the Fitness Function page shows for a fitness
// function in a problem category.
// The first five answer what the fitness function takes (the engine's one
// fitness table); the others say how the page shows its groups.
struct FitnessLayout {
    bool CostGainMatrix = false;
    bool Bounds = false;
    bool Increment = false;
    bool ReferenceModel = false;
    bool RewardPunishment = false;
    bool RoundingThreshold = false;
    bool Buckets = false;
    bool Custom = false;
    // The cost/gain matrix is shown (for some functions with its boxes
    // disabled) and editable; the bounds likewise.
    bool CostGainShown = false;
    bool CostGainEnabled = false;
    bool BoundsShown = false;
    bool BoundsEnabled = false;
    bool SelectionRange = false;
    bool Precision = false;
    bool InnerMargin = false;
    bool OuterMargin = false;
    bool Bins = false;
    bool Beta = false;
    // The rounding threshold can be chosen (classification, but not for the
    // functions that fix it at 0).
    bool ThresholdEnabled = false;
    // The "Default" button is enabled.
    bool Defaults = false;
};
FitnessLayout LayoutFor(long fitnessId, long category);

// The reference model that compares with one predictor variable, chosen in
// a row of its own.
inline constexpr long kPredictorVariableModel = runfile::fitness::reference::kPredictorVariable;

// What the panel shows and enables for the run and the values on its pages.
// Controls are named by their parameter key; a row is a control with its
// label.
struct PanelLayout {
    FitnessLayout Fitness;
    QString FitnessName;
    std::map<QString, bool> Rows;     // shown or hidden
    std::map<QString, bool> Enabled;  // enabled or disabled
    std::map<QString, bool> ReadOnly; // number boxes that take no typing
    // The characters a box takes at most while the user types (0: no limit).
    std::map<QString, int> MaxLength;
    // Labels enabled otherwise than their control (any other label is
    // enabled with its control).
    std::map<QString, bool> LabelEnabled;
    bool TimeSeries = false;          // the time-series group
    bool Parameters = false;          // the group of the fitness function's parameters
    bool Constants = false;           // the strategies with random constants (else those without)
    QString InnerMarginCaption;
    QString TestSamplesCaption;
};

// The texts and captions of the operator-rate boxes in the order of the
// page (and of the clipboard text): index into the gene operator rates, or
// 24 + index into the random-constant rates.
struct RatePosition {
    int Rate;
    const char* Caption;
};
const std::vector<RatePosition>& RatePositions();

// What a number box takes while the user types: the characters that pass.
enum class KeyFilter {
    None,          // everything
    Digits,        // 0-9
    SignedInteger, // 0-9 and "-"
    Binary,        // "0" and "1"
    Scientific,    // 0-9, "-", "+", "E", "e"
    Real,          // 0-9, decimal separator, "-", "+", "E", "e"
    SignedReal,    // 0-9, decimal separator, "-", "+"
    PositiveReal   // 0-9, decimal separator, "+", "E", "e"
};
// True when the filter lets the typed character through; control
// characters (Backspace, Enter) always pass.
bool FilterAccepts(KeyFilter filter, QChar typed);

// The parameter groups whose values the page keeps when the fitness function
// changes: a group in use (shown by the last layout, or edited since) is not
// overwritten by defaults.
enum KeepFlag : int {
    KeepCostGain,
    KeepBounds,
    KeepReward,
    KeepSelectionRange,
    KeepHits,
    KeepIncrement,
    KeepBins,
    KeepBeta,
    KeepFlagCount
};

// What the presenter needs of its widget.
class ISettingsView {
public:
    virtual ~ISettingsView() = default;
    // A Yes/No question; true on Yes.
    virtual bool AskYesNo(const QString& question) = 0;
    // The run's models are to be deleted.
    virtual void ClearHistoryRequested() = 0;
    // The fitness function changed (-1 for a change that leaves the models
    // valid).
    virtual void FitnessChanged(long fitnessId) = 0;
    // The time-series window changed (embedding dimension, delay time,
    // testing predictions, and whether the prediction mode changed): the
    // host rebuilds the training data and answers false when it could not.
    virtual bool TimeSeriesChanged(long embedding, long delay, long testing, bool modeChanged) = 0;
    // An information message for the user.
    virtual void Inform(const QString& message) = 0;
    // After each save, with false when the run could not take it.
    virtual void Saved(bool ok, const QString& error) = 0;
    // The record count of data set 1 (training) or 2 (validation) changed.
    virtual void SampleCountChanged(int dataSet, long count) = 0;
    // The user chose another row-selection scheme (the run's working file
    // has been written).
    virtual void RowSelectionSchemeChanged() = 0;
    // The model-management choice 1-5 now shown (for the shell's menu).
    virtual void HistoryOptionShown(int option) = 0;
    // A choice that the run's summary names (the rounding-threshold type,
    // the reference model) was stored.
    virtual void RunSummaryChanged() = 0;
};

// The state and rules of the Settings panel, without widgets. It holds the
// text of every setting as the user sees it, checks each edit against the
// setting's rules and writes accepted values into the run's parameters at
// once. Questions and history clearing go to the host through the view.
class SettingsPresenter {
public:
    SettingsPresenter() = default;

    // The widget the presenter tells and asks; without one every question
    // is answered Yes and the host accepts every time-series window.
    void SetView(ISettingsView* view) { m_view = view; }

    // Adds missing fitness-page parameters with their defaults, then reads
    // every setting of the run.
    void SetRun(const std::shared_ptr<IRun>& run);
    std::shared_ptr<IRun> Run() const { return m_run; }
    // Reads every setting from the run again (after a history or function
    // set change).
    void Reload();
    // After the host changed the run's data sets: the settings as the run
    // now holds them, the record counts included, and the bucket count
    // worked out again from the training records.
    void ResetSamplingValues();
    // After the data sets were changed for new ones: both row selections
    // become "All", with the counts as the run holds them, and every
    // setting is stored.
    void ResetSamplingToAll();

    // The text of a setting as shown.
    QString Text(const QString& key) const;
    bool Checked(const QString& key) const;
    long Code(const QString& key) const;

    // A user's edit of a setting. Applies the setting's rules (clamps, the
    // chromosome limit, the history question) and stores the accepted value.
    // Returns false when the edit was refused or undone; Text() then shows
    // the value that stands.
    bool Edit(const QString& key, const QString& text);
    bool SetChecked(const QString& key, bool checked);
    bool SelectCode(const QString& key, long code);
    // A click of a number box's up-down: the value one step up (delta 1) or
    // down (-1), within the up-down's range, written into the box and
    // applied as an edit; the genes' and the maximum complexity's up-downs
    // also keep the maximum complexity at or above the genes.
    bool Step(const QString& key, int delta);
    // The user leaves a box: the rates of the first eight gene operators
    // are then held within 0 and 1. True when the text was corrected.
    bool Leave(const QString& key);

    // Suspension: nested; while suspended edits are not applied.
    void SetSuspended(bool suspend);
    bool IsSuspended() const { return m_suspend > 0; }
    int SuspendCount() const { return m_suspend; }

    // The custom fitness function: its script, the maximum fitness on the
    // training and validation records and its time limit in milliseconds.
    // Stored also when the run lacks the keys. False when a number is out of
    // range (maxima above 0, time limit 1 or more); nothing is stored then.
    struct CustomFitness {
        QString Script;
        double TrainMaxFitness = 1000;
        double TestMaxFitness = 1000;
        long TimeoutMs = 10;
    };
    CustomFitness CurrentCustomFitness() const;
    bool StoreCustomFitness(const CustomFitness& custom);
    // The custom fitness editor is about to open: "Custom" becomes the
    // fitness function, as if the user had chosen it. False while suspended.
    bool ChooseCustomFitness();

    // The key filter of a setting's box (None for lists and switches).
    KeyFilter FilterFor(const QString& key) const;

    // The fitness page: the keep flags, the "Default" button (clears every
    // flag and writes the defaults of the chosen function, pressure rates
    // included) and the cost/gain matrix worked out again from the classes.
    bool Kept(KeepFlag flag) const { return m_keep[flag]; }
    void RestoreFitnessDefaults();
    void RecalculateConfusionMatrixCost();
    // The bucket count from the training records (Sturges' rule, at most
    // the records) and the largest count the bucket box takes.
    void ResetBuckets();
    long BucketCap() const;

    // Sampling: a count box whose scheme fixes the count is locked; the
    // mini-batch switch is offered for the random schemes only.
    bool SamplesLocked(int dataSet) const;
    bool MiniBatchAvailable() const;

    // Strategies and rates.
    void ApplyStrategy(long strategyId);
    QString CopyRatesText() const;
    void PasteRatesText(const QString& text);

    // The largest index the predictor-variable box and its up-down take:
    // the number of input variables less one.
    long PredictorIndexMaximum() const;

    // The model-management choice 1-5 that the three history switches
    // show (0: none), and the choice of one.
    int HistoryOption() const;
    void SelectHistoryOption(int option);

    // Adds every fitness-page parameter the run lacks, with its default.
    static void UpgradeFitnessParameters(IRun* run);

    // The help query of a page.
    QString HelpContext(int page) const;

    // The page layout for the selected fitness function.
    FitnessLayout CurrentLayout() const;
    // Everything the panel shows and enables, from the run and the values.
    PanelLayout Layout() const;
    long Category() const;
    long EngineKind() const;
    long MaxArity() const;
    // Whether the current run's history holds models.
    bool HasModels() const;

    // The confirmation text before a change that deletes the history.
    static QString ConfirmationText(const QString& phrase);
    // The random-constant switch asks with a text of its own.
    static QString ConstantsConfirmationText();
    // Reads a number typed by the user (the user's locale, then the fixed
    // locale, so that "1E-3" and "0.5" are both read).
    static bool ParseNumber(const QString& text, double& value);
    // Writes a number in the user's locale, plain notation, shortest digits.
    static QString FormatNumber(double value);

private:
    void LoadValue(const Binding& binding);
    bool AskAndClear(const QString& text);
    bool EditSamples(const Binding& binding, double value);
    void FitSamplesToData(int box);
    void ApplyRowSelection(int box);
    void ApplyOddEvenCount(int box);
    void UpdateMiniBatch();
    bool SaveWorkingFile();
    double BoxRule(const Binding& binding, double value) const;
    void MarkKept(int box);
    void LayoutFitnessParameters();
    void LoadFitnessDefaults(bool resetRates);
    void LoadCostGainDefaults();
    void LoadBoundsDefaults(long fitnessId);
    void WriteDefault(const char* key, double value);
    static bool CostGainFromClasses(IRun* run, long trainSelection, double values[4]);
    void Store(const Binding& binding);
    void StoreAll();
    bool ConfirmStructural(const QString& phrase);
    bool EditNumber(const Binding& binding, QString text, bool fromUpDown = false);
    double RateRule(const Binding& binding, const QString& text) const;
    double TestingPredictionsMinimum() const;
    bool ApplyTimeSeries(const char* key, double value);
    void TakeRecordCounts();
    bool CheckTimeSeries(const char* key, double value);
    bool ChangePredictionMode(long code);
    void ReloadTimeSeriesSettings();
    long ValidationRecords() const;
    void TakeIntegerBounds();
    void FitChromosome();
    void AdjustMaxComplexity();
    void SetText(const char* key, const QString& text);
    void SetNumber(const char* key, double value);
    double Number(const char* key) const;
    void SelectCustomStrategy();
    void ApplyStrategyRates(long strategyId);

    std::shared_ptr<IRun> m_run;
    ISettingsView* m_view = nullptr;
    std::map<QString, QString> m_texts;
    int m_suspend = 0;
    bool m_keep[KeepFlagCount]{};
};

} // namespace settings
