#pragma once
#include "library/runner/RunChartLists.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

class IDataSet;
class IRun;
struct ConfusionMatrix;

namespace runner {

class IRunCharts;
class RunPresenter;
struct LiveSnapshot;

// What the classification charts need of a model besides its outputs: its
// rounding threshold, whether it gets more records wrong than right, the
// largest and smallest target and the number of records at the largest.
struct CurveParameters {
    double Threshold = 0;
    // A logistic model's line, which reads the threshold: its classes are
    // the line's (runfile::LogisticRule). NaN: the threshold alone.
    double Slope = std::numeric_limits<double>::quiet_NaN();
    double Intercept = std::numeric_limits<double>::quiet_NaN();
    bool Inverted = false;
    long Ones = 0;
    double TargetMax = 0, TargetMin = 0;
    bool Ready = false;
};

// The records a right chart draws, arranged for it.
struct RightChartData {
    long Chart = 0;         // the chart code the data is arranged for
    std::int32_t Count = 0; // records drawn: the first Count of the arrays
    std::vector<double> Outputs, Targets;
    std::vector<std::int32_t> Indexes; // record IDs
    // The binomial fits: the label of each target point; their targets are
    // moved to the smallest (0) or largest (1) output.
    std::vector<QString> Labels;
    CurveParameters Parameters;
    bool TargetOnly = false; // the targets alone, before there is a model
};

// How the curve-fitting chart is set up for a right chart.
struct CurveSetup {
    int Template = 0; // the chart template: 0 fit, 1 binomial by model, 2 target/model, 3 logic
    // The fixed 0..1 axis (logic synthesis fits, the binomial fits of other
    // categories); nothing where the chart keeps its axis setting.
    std::optional<bool> FixedYAxis;
    long EndAt = 0;
    bool HideThreshold = false;
};

// The current model as the read-outs beside the charts show it.
struct ModelReadout {
    bool HasModel = false;
    std::vector<int> Usage; // uses of each input variable
    long UsedVariables = 0, Literals = 0;
    long ProgramSize = 0;
    std::vector<std::int32_t> GeneSizes;
    long TotalSize = 0; // the sum of the gene sizes
};

// Limits of the left charts and the program-size bar for the run.
struct ChartLimits {
    double MaxFitness = 0;
    long MaxProgramSize = 0; // genes times the gene size
    long GeneSize = 0;
};

// The data side of the Run panel's charts, without widgets: which charts
// are selected and how they are drawn, the records each right chart draws
// (sorted, sampled, with thresholds and inversions), the last live curve
// for a redraw, the population the hidden left charts still have to draw,
// the current model's read-outs and confusion matrix, and the selections
// stored in the run.
class RunChartsPresenter {
public:
    explicit RunChartsPresenter(const RunPresenter& run);

    // ---- rules without state ------------------------------------------
    // The records a right chart draws: at most `lastCurveIndex + 1` and
    // never past the arrays; sorted by target or by model, or both, as the
    // chart shows them; the binomial fits with their target points moved to
    // the output's ends and labelled. Nothing (Count 0) when no record is
    // drawn.
    static RightChartData Arrange(long chart, long lastCurveIndex, const CurveParameters& parameters,
                                  std::vector<double> outputs, std::vector<double> targets,
                                  std::vector<std::int32_t> indexes, bool targetOnly);
    // The parameters of the first `count` records of a model's curve.
    static CurveParameters ParametersOf(std::span<const double> targets, long count, double threshold,
                                        const ConfusionMatrix& matrix);
    // A live generation's parameters; logic synthesis rounds at 0.5.
    static CurveParameters LiveParameters(const LiveSnapshot& snapshot, long category);
    // Variable uses from a model's variable names ("d0", "d3", ...).
    static std::vector<int> UsageOf(const QStringList& variables, int inputs);
    // The variables used at least once, and all uses.
    static std::pair<long, long> UsageCounts(std::span<const int> usage);
    static CurveSetup SetupOf(long chart, long category, long lastCurveIndex);

    // ---- the run and its selections -------------------------------------
    IRun* Run() const;
    // The training set the usage panel names its variables after.
    const IDataSet* TrainingSet() const;
    long Category() const { return m_category; }
    void SetCategory(long category) { m_category = category; }
    // The presenter's run changed: its category is the charts'.
    void RunChanged();
    bool Categorical() const;
    ChartList LeftCharts() const { return RunChartLists::LeftCharts(); }
    ChartList RightCharts() const;
    long SelectedLeft() const { return m_left; }
    long SelectedRight() const { return m_right; }
    void SelectLeft(long code) { m_left = code; }
    void SelectRight(long code) { m_right = code; }
    // The left chart shown (the others are hidden).
    long ShownLeft() const { return m_shownLeft; }
    void ShowLeft(long code) { m_shownLeft = code; }
    bool LegendShown() const { return m_legendShown; }
    bool MarkersShown() const { return m_markersShown; }
    void SetLegendShown(bool on) { m_legendShown = on; }
    void SetMarkersShown(bool on) { m_markersShown = on; }
    bool Percent() const { return m_percent; }
    void SetPercent(bool on) { m_percent = on; }

    // The selections and chart texts stored in the run.
    struct Stored {
        long Left = 0, Right = 0;
        bool Percent = false;
        QString Usage;
        // The chart texts by key, when the run has models.
        std::vector<std::pair<const char*, QString>> ChartTexts;
    };
    Stored StoredSelections() const;
    // The selections, the usage panel's state and the charts' texts into
    // the run's parameters.
    void StoreSelections(const QString& usageState, IRunCharts& charts);
    // The panel's settings changed: the run is marked changed.
    void MarkChanged();

    // App settings of the charts' menus.
    bool StarsCircles() const;
    void SetStarsCircles(bool on);
    bool ShowMisclassifications() const;
    void SetShowMisclassifications(bool on);

    // ---- the right chart ---------------------------------------------------
    // The last record the fit charts draw, from the training records and the
    // configured limit (worked out again on each call: the data may change).
    long UpdateLastCurveIndex();
    long LastCurveIndex() const { return m_lastCurveIndex; }
    CurveSetup Setup(long chart) const { return SetupOf(chart, m_category, m_lastCurveIndex); }
    // The records of the tapestry's columns: the training records, at most
    // the configured number; nothing without a run or for regression-like
    // runs (no tapestry).
    std::optional<long> TapestryColumns() const;
    ChartLimits Limits() const;
    // The selected right chart's data from a live generation; kept for a
    // redraw after a chart switch during the run.
    RightChartData Live(const LiveSnapshot& snapshot);
    // The kept live data arranged for the selected chart; nothing before
    // the run's first generation.
    std::optional<RightChartData> LastLive() const;
    // A run starts: the kept live data goes.
    void ForgetLive() { m_live = {}; }
    // The targets of the training records alone: a run without models.
    // Nothing when the selected chart or the row selection draws no
    // targets alone.
    std::optional<RightChartData> TargetsOnly();
    // The current model's curve: at the end of a series from the outputs
    // the engine left with a model it has just made, else from a sample of
    // the model's outputs. Nothing without a model or outputs.
    std::optional<RightChartData> ModelCurve(bool atSeriesEnd);
    // The threshold the misclassifications are shown at outside a run.
    std::optional<double> ModelThreshold() const;
    // The run's models are read again (the data changed).
    void RefreshModels();

    // ---- read-outs ------------------------------------------------------------
    ModelReadout CurrentModel() const;
    // The current model's training confusion matrix (TP, FN, FP, TN); nothing
    // for regression-like runs, without a model, or when the model's
    // training figures are of data that changed since (ModelConfusionStale).
    std::optional<std::array<long, 4>> ModelConfusion() const;
    bool ModelConfusionStale() const;
    // The four cells as shown (counts or percent; "--" without a matrix, the
    // stale text in each when `stale`).
    QStringList ConfusionCells(std::optional<std::array<long, 4>> counts, bool stale = false);
    const QStringList& ConfusionShown() const { return m_confusionShown; }

    // ---- the population of the left charts ------------------------------------
    // The newest population of a run for the left charts that are hidden:
    // drawn when one is shown, when the charts' texts are stored and when a
    // series ends, from the same data as a shown chart would have had.
    struct Population {
        std::vector<double> Fitnesses;
        std::vector<std::int32_t> Sizes, GeneSizes;
    };
    void KeepPopulation(const LiveSnapshot& snapshot);
    // The left charts to draw now from the kept population: every one that
    // is due, or only the shown one.
    std::vector<long> TakeDueCharts(bool all);
    // A stored chart replaces what a run left to draw.
    void DropDue(const char* key);
    void DropDue(long code) { SetDue(code, false); }
    bool Due(long code) const;
    void ForgetPopulation();
    const Population& KeptPopulation() const { return m_population; }

private:
    static int Slot(long code); // -1 for a code that is no left chart
    void SetDue(long code, bool due = true);

    const RunPresenter& m_owner;
    long m_category = 0;
    long m_left = 0, m_right = 0;
    long m_shownLeft = chartcode::kSubProgramSizes;
    bool m_legendShown = true;
    bool m_markersShown = true;
    bool m_percent = false;
    long m_lastCurveIndex = -1;
    // The last live generation's curve, for a redraw.
    struct LiveCurve {
        CurveParameters Parameters;
        std::vector<double> Outputs, Targets;
        std::vector<std::int32_t> Indexes;
    } m_live;
    QStringList m_confusionShown;
    Population m_population;
    std::array<bool, 5> m_due{}; // by Slot
};

} // namespace runner
