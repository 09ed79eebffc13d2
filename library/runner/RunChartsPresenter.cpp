/*
 * Prepares the data of the run panel's charts and read-outs and leaves the drawing to others. The
 * right chart is fed from live engine snapshots, from the training targets alone or from the
 * current model's outputs, and all three paths end in Arrange, which orders the records for the
 * selected chart. The last snapshot is kept, so a newly selected chart can be drawn from it. These
 * paths share a cached category and last curve index: RunChanged must follow a change of run, and
 * live data is drawn with the index last computed. Left-chart data is kept once and marked due
 * until a chart takes it.
 */
#include "library/runner/RunChartsPresenter.h"

#include "library/foundation/StaleStats.h"
#include "platform/automation/NumberText.h"

#include "interfaces/IConfiguration.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameterType.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/runner/DLLcomm.h"
#include "library/runner/RunPresenter.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/engine/SortHelpers.h"

#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace runner {
namespace {

namespace k = runfile::keys;
namespace code = chartcode;
using foundation::RunHelper;

constexpr long kDefaultCurveRecords = 1000;
// The model sample of the read-outs holds at most this many records.
constexpr long kSampleRecords = 1000;
// "Target/Model Fit" draws at most this many records.
constexpr std::int32_t kTargetModelFitRecords = 50;
// Row selections of the training set that draw no targets alone.
constexpr long kFirstSampledRows = 2, kLastSampledRows = 8;
// Sort keys of the engine's sort.
constexpr long kSortByModel = 1, kSortByTarget = 2;

const char* const kClScatterSection = "ClScatterPlotRun";
const char* const kCurveFittingSection = "CurveFittingRun";

// The left charts in the order of their pending slots.
constexpr long kLeftCodes[] = {code::kAllFitnesses, code::kFitnessDistribution, code::kAllSizes,
                               code::kSizeDistribution, code::kSubProgramSizes};
// The chart texts stored in the run, and those restored when it has models.
constexpr const char* kChartTextKeys[] = {k::kRTSizes, k::kRTData, k::kSubProgLengths, k::kAllFitnessesChart,
                                          k::kAllSizesChart};
// Leaves out kSubProgLengths, which is stored with the others, so StoredSelections returns at most
// four chart texts.
constexpr const char* kRestoredTextKeys[] = {k::kRTSizes, k::kRTData, k::kAllFitnessesChart, k::kAllSizesChart};

QString Key(const char* key) { return QLatin1String(key); }

// One cap for the fitted curve and the tapestry, so both cover the same number of records.
long CurveRecords() { return ConfigLong("Run.CurveFitting.Columns.NonContinuous", kDefaultCurveRecords); }

// A null run yields the fallback, which lets callers such as RightCharts and UpdateLastCurveIndex
// pass Run() unchecked.
long ParamLong(const char* key, IRun* run, long fallback = 0)
{
    return run ? RunHelper::GetParamWhole(Key(key), run, fallback) : fallback;
}

bool RegressionLike(long category) { return RunHelper::IsRegressionLikeCategory(category); }

// Must produce exactly the "1" that StarsCircles and ShowMisclassifications compare with.
QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The binomial fits draw the targets at the ends of the outputs' range,
// labelled with their record and class.
void MoveTargetsToOutputEnds(RightChartData& d)
{
    // Count must be at least 1, since the extremes are dereferenced below; Arrange returns earlier
    // when there is nothing to draw. With outputs from -2.5 to 3.1, targets 0 and 1 become -2.5
    // and 3.1.
    const auto n = static_cast<std::size_t>(d.Count);
    const double maxTarget = *std::max_element(d.Targets.begin(), d.Targets.begin() + n);
    const auto [minIt, maxIt] = std::minmax_element(d.Outputs.begin(), d.Outputs.begin() + n);
    const double minOut = *minIt, maxOut = *maxIt;
    d.Labels.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Compared before the target is overwritten on the next line. Whatever lies below the
        // maximum goes to the lower end; if all targets are alike, they all equal the maximum and
        // go to the upper end.
        const bool positive = d.Targets[i] == maxTarget;
        d.Targets[i] = positive ? maxOut : minOut;
        // The number after the class is the end of the output range where the point is drawn, not
        // the original target.
        d.Labels[i] = QStringLiteral("Target, Record ") + QString::number(d.Indexes[i])
                      + (positive ? QStringLiteral(" (1: ") : QStringLiteral(" (0: "))
                      + automation::NumberText::FormatUserDigits(positive ? maxOut : minOut, 6) + QLatin1Char(')');
    }
}

} // namespace

RunChartsPresenter::RunChartsPresenter(const RunPresenter& run) : m_owner(run) {}

// ---- rules without state ---------------------------------------------------

RightChartData RunChartsPresenter::Arrange(long chart, long lastCurveIndex, const CurveParameters& parameters,
                                           std::vector<double> outputs, std::vector<double> targets,
                                           std::vector<std::int32_t> indexes, bool targetOnly)
{
    RightChartData d;
    d.Chart = chart;
    d.Parameters = parameters;
    d.TargetOnly = targetOnly;
    // Never past the arrays the data came in.
    const long available = static_cast<long>(std::min({outputs.size(), targets.size(), indexes.size()}));
    // The index may come from a larger cap or an earlier update: 999 with 300 records gives last
    // 299 and Count 300.
    const long last = std::min(lastCurveIndex, available - 1);
    // Nothing to draw: the result has its chart, parameters and TargetOnly set but no arrays, and
    // the sorts and extremes below are never reached.
    if (last < 0)
        return d;
    d.Count = static_cast<std::int32_t>(last + 1);
    switch (chart) {
    // The three arrays are handed over together, so that one position keeps describing one record.
    // Only 0 to last is sorted; later records are not pulled into the drawn part.
    case code::kTargetSortedFitting:
    case code::kBinomialByTarget: engine::SortArrays(kSortByTarget, 0, last, outputs, targets, indexes); break;
    case code::kModelSortedFitting:
    case code::kBinomialByModel: engine::SortArrays(kSortByModel, 0, last, outputs, targets, indexes); break;
    case code::kBinomialByBoth: engine::SortTargetAndModel(0, last, outputs, targets, indexes); break;
    // Only Count drops to 50 here and the arrays keep their length, so a reader of the result must
    // stop at Count, not at the array size.
    case code::kTargetModelFit: d.Count = std::min(d.Count, kTargetModelFitRecords); break;
    default: break;
    }
    d.Outputs = std::move(outputs);
    d.Targets = std::move(targets);
    d.Indexes = std::move(indexes);
    const bool binomial =
        chart == code::kBinomialByTarget || chart == code::kBinomialByModel || chart == code::kBinomialByBoth;
    // Has to follow the sorting, because it overwrites the targets that the sort by target needs.
    // With targets alone, the outputs are a copy of the targets and give no model range to move
    // them to.
    if (binomial && !targetOnly)
        MoveTargetsToOutputEnds(d);
    return d;
}

CurveParameters RunChartsPresenter::ParametersOf(std::span<const double> targets, long count, double threshold,
                                                 const ConfusionMatrix& matrix)
{
    CurveParameters p;
    p.Threshold = threshold;
    // More wrong than right cases means inverted: TP 10, TN 15, FP 40 and FN 35 make 75 against
    // 25. A tie, and so an all-zero matrix, is not inverted.
    p.Inverted = matrix.FP + matrix.FN > matrix.TP + matrix.TN;
    // A negative count becomes 0 before the unsigned conversion, which would otherwise turn it
    // into a huge number and select the whole array.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0L, count)), targets.size());
    if (n > 0) {
        const auto [minIt, maxIt] = std::minmax_element(targets.begin(), targets.begin() + n);
        p.TargetMin = *minIt;
        p.TargetMax = *maxIt;
        // The larger target value stands for class 1: targets 0, 1, 1, 0, 1 give 3. If all targets
        // are alike, each record is counted.
        p.Ones = std::count(targets.begin(), targets.begin() + n, p.TargetMax);
    }
    // Set even when there were no targets; range and Ones then keep their defaults, while
    // threshold and inversion are filled in.
    p.Ready = true;
    return p;
}

CurveParameters RunChartsPresenter::LiveParameters(const LiveSnapshot& s, long category)
{
    CurveParameters p;
    // Logic synthesis has the targets 0 and 1, so its cutoff lies midway between them whatever
    // threshold the snapshot carries.
    p.Threshold = category == categories::kLogicSynthesis ? 0.5 : s.Threshold;
    p.Slope = s.Slope;
    p.Intercept = s.Intercept;
    p.Inverted = s.Inverted;
    p.Ones = s.Ones;
    p.TargetMax = s.TargetMax;
    p.TargetMin = s.TargetMin;
    p.Ready = true;
    return p;
}

std::vector<int> RunChartsPresenter::UsageOf(const QStringList& variables, int inputs)
{
    std::vector<int> usage(static_cast<std::size_t>(std::max(0, inputs)));
    for (const QString& v : variables) {
        bool ok = false;
        // A variable name is one leading character, dropped unchecked, and a zero-based input
        // index. With 3 inputs, "d0", "d2", "d2" give the usage 1, 0, 2; names without a number or
        // with an index out of range are skipped.
        const int index = v.mid(1).toInt(&ok);
        if (ok && index >= 0 && static_cast<std::size_t>(index) < usage.size())
            ++usage[index];
    }
    return usage;
}

std::pair<long, long> RunChartsPresenter::UsageCounts(std::span<const int> usage)
{
    // Usage 1, 0, 2 gives 2 used variables and 3 literals, returned in that order, on which the
    // std::tie in CurrentModel depends.
    long used = 0, literals = 0;
    for (int u : usage) {
        used += u > 0 ? 1 : 0;
        literals += u;
    }
    return {used, literals};
}

CurveSetup RunChartsPresenter::SetupOf(long chart, long category, long lastCurveIndex)
{
    const bool logic = category == categories::kLogicSynthesis;
    CurveSetup s;
    // Holds for every chart except "Target/Model Fit", which shortens it below; charts without a
    // case keep the other defaults of the struct.
    s.EndAt = lastCurveIndex;
    switch (chart) {
    case code::kCurveFitting:
    case code::kTargetSortedFitting:
    case code::kModelSortedFitting:
        // The fixed 0..1 axis serves the two-valued targets of logic
        // synthesis; other fits keep an axis that follows their values.
        s.Template = logic ? 3 : 0;
        s.FixedYAxis = logic;
        break;
    case code::kBinomialByBoth:
    case code::kBinomialByTarget:
    case code::kBinomialByModel:
        s.Template = logic ? 3 : (chart == code::kBinomialByModel ? 1 : 0);
        // The reverse of the fitting charts above: there logic synthesis alone has the fixed axis,
        // here every other category has it.
        s.FixedYAxis = !logic;
        s.HideThreshold = logic;
        break;
    case code::kTargetModelFit:
        s.Template = 2;
        s.EndAt = RunChartLists::TargetModelFitEnd(lastCurveIndex);
        break;
    default: break;
    }
    return s;
}

// ---- the run and its selections ---------------------------------------------

IRun* RunChartsPresenter::Run() const { return m_owner.Run().get(); }

// The pointer owns nothing. The methods here fetch it anew and use it within one call, and it
// should not be kept across a change of run.
const IDataSet* RunChartsPresenter::TrainingSet() const
{
    IRun* run = Run();
    return run ? run->GetDataset(IRun::kTraining).get() : nullptr;
}

void RunChartsPresenter::RunChanged()
{
    IRun* run = Run();
    // The chart rules read this copy, not the run, so they follow the former category until this
    // method is called. The kept snapshot and the population are not touched here.
    m_category = run ? run->ProblemCategory() : 0;
}

bool RunChartsPresenter::Categorical() const { return !RegressionLike(m_category); }

ChartList RunChartsPresenter::RightCharts() const
{
    // The record count comes from the run's parameters, so the list can be filled without the data
    // set.
    return RunChartLists::RightCharts(m_category, ParamLong(k::kTrainSamples, Run()));
}

RunChartsPresenter::Stored RunChartsPresenter::StoredSelections() const
{
    // Reads only: the selections held by the presenter stay as they are, and the caller has to
    // apply the result. Without a run the defaults come back.
    Stored s;
    IRun* run = Run();
    if (!run)
        return s;
    s.Left = ParamLong(k::kLeftChartsSelection, run);
    s.Right = ParamLong(k::kRightChartsSelection, run);
    s.Percent = ParamLong(k::kShowCFinPercentages, run) != 0;
    s.Usage = RunHelper::GetParam(Key(k::kUsageChart), run, QString()).toString();
    if (run->HasModels())
        for (const char* key : kRestoredTextKeys)
            s.ChartTexts.emplace_back(key, RunHelper::GetParam(Key(key), run, QString()).toString());
    return s;
}

void RunChartsPresenter::StoreSelections(const QString& usageState, IRunCharts& charts)
{
    IRun* run = Run();
    if (!run || !run->Parameters())
        return;
    RunHelper::StoreParam(Key(k::kLeftChartsSelection), QVariant::fromValue(m_left), kParamInteger, run);
    RunHelper::StoreParam(Key(k::kRightChartsSelection), QVariant::fromValue(m_right), kParamInteger, run);
    // Written as 1 or 0; StoredSelections takes any value other than 0 as percent view.
    RunHelper::StoreParam(Key(k::kShowCFinPercentages), QVariant::fromValue(m_percent ? 1L : 0L), kParamInteger, run);
    RunHelper::StoreParam(Key(k::kUsageChart), usageState, kParamString, run);
    for (const char* key : kChartTextKeys)
        RunHelper::StoreParam(Key(key), charts.SaveState(key), kParamString, run);
}

void RunChartsPresenter::MarkChanged()
{
    // StoreSelections does not call this, so a caller that wants the run marked as changed has to
    // do it separately.
    if (IRun* run = Run())
        run->SetChanged(true);
}

bool RunChartsPresenter::StarsCircles() const
{
    // Any text other than "1" reads as off. No fallback is passed, whereas ShowMisclassifications
    // passes "1" and so starts switched on.
    return foundation::RegistryLib::GetSettingValue(Key(kClScatterSection), QStringLiteral("UseStarsCircles"))
           == QLatin1String("1");
}

void RunChartsPresenter::SetStarsCircles(bool on)
{
    foundation::RegistryLib::SaveSettingValue(Key(kClScatterSection), QStringLiteral("UseStarsCircles"), Flag(on));
}

bool RunChartsPresenter::ShowMisclassifications() const
{
    return foundation::RegistryLib::GetSettingValue(Key(kCurveFittingSection), QStringLiteral("ShowMisclassifications"),
                                                    QStringLiteral("1"))
           == QLatin1String("1");
}

void RunChartsPresenter::SetShowMisclassifications(bool on)
{
    foundation::RegistryLib::SaveSettingValue(Key(kCurveFittingSection), QStringLiteral("ShowMisclassifications"),
                                              Flag(on));
}

// ---- the right chart -----------------------------------------------------------

long RunChartsPresenter::UpdateLastCurveIndex()
{
    // Keeps the index as well as returning it, because LastLive draws with the kept one. With 300
    // training samples and a cap of 1000 it is 299; without a run it is -1.
    m_lastCurveIndex = RunChartLists::LastCurveIndex(ParamLong(k::kTrainSamples, Run()), CurveRecords());
    return m_lastCurveIndex;
}

std::optional<long> RunChartsPresenter::TapestryColumns() const
{
    if (!Run() || RegressionLike(m_category))
        return std::nullopt;
    // A count, not an index, hence one more than the last curve index for the same run.
    return std::min(ParamLong(k::kTrainSamples, Run()), CurveRecords());
}

ChartLimits RunChartsPresenter::Limits() const
{
    ChartLimits l;
    if (IRun* run = Run()) {
        l.MaxFitness = run->MaxFitness(IRun::kTraining);
        l.GeneSize = run->GeneSize();
        // Genes times the gene size, as far as the charts reach: a number of
        // genes no run can start with (2^40, which the check before a run
        // refuses) draws to the charts' top, never past what they hold.
        const long genes = std::max(0L, ParamLong(k::kGenes, run));
        const long most = std::numeric_limits<std::int32_t>::max();
        // Dividing first detects an overflow before it can happen: with a gene size of 25, more
        // than 85899345 genes would exceed 2147483647, so the limit itself is used. The test for a
        // positive gene size also prevents a division by zero.
        l.MaxProgramSize = l.GeneSize > 0 && genes > most / l.GeneSize ? most : genes * l.GeneSize;
    }
    return l;
}

RightChartData RunChartsPresenter::Live(const LiveSnapshot& s)
{
    m_live.Parameters = LiveParameters(s, m_category);
    // All targets alike: the axis spans the training targets.
    if (s.TargetMax == s.TargetMin)
        if (const IDataSet* training = TrainingSet()) {
            // TerminalCount is the number of inputs, so as a zero-based column index it names the
            // column after them, the target.
            m_live.Parameters.TargetMax = training->GetMax(training->TerminalCount());
            m_live.Parameters.TargetMin = training->GetMin(training->TerminalCount());
        }
    m_live.Outputs = s.Outputs;
    m_live.Targets = s.Targets;
    m_live.Indexes.assign(s.Indexes.begin(), s.Indexes.end());
    // Without record IDs the records are numbered from 1.
    if (m_live.Indexes.size() < m_live.Outputs.size()) {
        // An incomplete list of IDs is replaced as a whole, so one chart does not mix record IDs
        // with running numbers.
        m_live.Indexes.resize(m_live.Outputs.size());
        for (std::size_t i = 0; i < m_live.Indexes.size(); ++i)
            m_live.Indexes[i] = static_cast<std::int32_t>(i + 1);
    }
    // The dereference holds because LiveParameters has just set Ready, and a missing Ready is the
    // only case in which LastLive returns nothing.
    return *LastLive();
}

std::optional<RightChartData> RunChartsPresenter::LastLive() const
{
    if (!m_live.Parameters.Ready)
        return std::nullopt;
    // Passes copies, so the sorting in Arrange leaves m_live in the engine's order. That lets the
    // user change from a sorted chart to an unsorted one with the same snapshot.
    return Arrange(m_right, m_lastCurveIndex, m_live.Parameters, m_live.Outputs, m_live.Targets, m_live.Indexes, false);
}

std::optional<RightChartData> RunChartsPresenter::TargetsOnly()
{
    // These four charts cannot be drawn without model outputs, so the targets alone give nothing
    // to show.
    if (m_right == code::kScatterPlot || m_right == code::kResidualsPlot || m_right == code::kRocCurve
        || m_right == code::kClScatterPlot)
        return std::nullopt;
    IRun* run = Run();
    if (!run)
        return std::nullopt;
    const long rows = ParamLong(k::kTrainRowSelection, run);
    if (rows >= kFirstSampledRows && rows <= kLastSampledRows)
        return std::nullopt;
    UpdateLastCurveIndex();
    const IDataSet* training = TrainingSet();
    if (!training || m_lastCurveIndex < 0)
        return std::nullopt;
    // The index derives from the sample count in the run's parameters, which may exceed the rows
    // actually loaded; reading past them must be ruled out here.
    const long last = std::min<long>(m_lastCurveIndex, training->Rows() - 1);
    if (last < 0)
        return std::nullopt;
    std::vector<double> targets(static_cast<std::size_t>(last + 1));
    std::vector<std::int32_t> records(static_cast<std::size_t>(last + 1));
    for (long i = 0; i <= last; ++i) {
        // Column first, then row; the target is the last column.
        targets[i] = training->GetItem(training->Columns() - 1, static_cast<int>(i));
        records[i] = static_cast<std::int32_t>(training->GetRowOriginalIndex(static_cast<int>(i)));
    }
    // The targets also take the place of the outputs, because Arrange cuts to the shortest array
    // and an empty one would leave nothing to draw. The final true keeps them from being moved to
    // the ends of an output range.
    return Arrange(m_right, m_lastCurveIndex, CurveParameters{}, targets, targets, std::move(records), true);
}

std::optional<RightChartData> RunChartsPresenter::ModelCurve(bool atSeriesEnd)
{
    UpdateLastCurveIndex();
    const auto& run = m_owner.Run();
    if (!run || !run->Models())
        return std::nullopt;
    const auto model = run->Models()->CurrentModel();
    if (!model)
        return std::nullopt;
    std::vector<double> outputs, targets;
    std::vector<long> sampled;
    // A model the series has just made brings its outputs on the training
    // records: the run need not be saved and tested again to draw it.
    const bool inMemory = atSeriesEnd && m_owner.IsNewModel(*model)
                          && DLLcomm::ModelOutputsInMemory(*run, *model, outputs, targets, sampled);
    // Reached for any model that is not new at the end of a series, or whose outputs could not be
    // taken from memory. The result arrays are read only after sampling has succeeded; a failure
    // gives no chart.
    if (!inMemory) {
        if (!DLLcomm::SampleModelOutputs(run.get(), model.get()))
            return std::nullopt;
        outputs = model->ResultValues();
        targets = model->ResultTargets();
        sampled = model->ResultFlag();
    }
    // The sample gives each record's place in the training set; the charts
    // show its record ID, as every panel does.
    const IDataSet* training = TrainingSet();
    // Without a training set this is 0, so every place falls back to its number counted from 1:
    // place 0 is shown as record 1.
    const long rows = training ? training->Rows() : 0;
    std::vector<std::int32_t> records;
    records.reserve(sampled.size());
    for (long r : sampled)
        records.push_back(
            static_cast<std::int32_t>(r >= 0 && r < rows ? training->GetRowOriginalIndex(static_cast<int>(r)) : r + 1));
    // The sample holds at most 1000 records: the chart takes no more.
    const long n =
        std::min<long>({m_lastCurveIndex + 1, static_cast<long>(outputs.size()), static_cast<long>(targets.size()),
                        static_cast<long>(records.size()), kSampleRecords});
    if (n <= 0)
        return std::nullopt;
    // Range and Ones cover just the n records to be drawn, while Inverted rests on the model's
    // whole training matrix.
    CurveParameters p = ParametersOf(targets, n, model->RoundingThreshold(), model->TrainingConfusionMatrix());
    if (m_category == categories::kLogisticRegression) {
        p.Slope = model->Slope();
        p.Intercept = model->Intercept();
    }
    // A sample with one class alone would give an axis without height, so the range of the full
    // training targets replaces it, as in Live.
    if (p.TargetMin == p.TargetMax && training) {
        p.TargetMax = training->GetMax(training->TerminalCount());
        p.TargetMin = training->GetMin(training->TerminalCount());
    }
    // Cut before Arrange, so that the sorting works on the same n records the parameters were
    // computed from.
    outputs.resize(static_cast<std::size_t>(n));
    targets.resize(static_cast<std::size_t>(n));
    records.resize(static_cast<std::size_t>(n));
    return Arrange(m_right, m_lastCurveIndex, p, std::move(outputs), std::move(targets), std::move(records), false);
}

std::optional<double> RunChartsPresenter::ModelThreshold() const
{
    const auto& run = m_owner.Run();
    // While a series is active no threshold is given, even if the run already has models.
    if (m_owner.SeriesActive() || !run || !run->HasModels())
        return std::nullopt;
    if (const auto model = run->Models()->CurrentModel())
        return model->RoundingThreshold();
    return std::nullopt;
}

void RunChartsPresenter::RefreshModels()
{
    IRun* run = Run();
    if (run && run->HasModels())
        run->Models()->RefreshModels();
}

// ---- read-outs -------------------------------------------------------------------

ModelReadout RunChartsPresenter::CurrentModel() const
{
    ModelReadout r;
    IRun* run = Run();
    const IModelHistory* models = run ? run->Models() : nullptr;
    // The current model is asked for only when the history is not empty, and it may still be null;
    // in both cases the read-out keeps HasModel false.
    const auto model = models && models->Count() > 0 ? models->CurrentModel() : nullptr;
    if (!model)
        return r;
    r.HasModel = true;
    const IDataSet* training = TrainingSet();
    QStringList functions, variables;
    model->GetUsedVariables(functions, variables);
    // Without a training set the number of inputs is 0, so Usage stays empty and both counts
    // derived from it read 0, whatever the model uses.
    r.Usage = UsageOf(variables, training ? training->TerminalCount() : 0);
    std::tie(r.UsedVariables, r.Literals) = UsageCounts(r.Usage);
    r.ProgramSize = model->ProgramSize();
    // TotalSize is the sum of the sub-program lengths, so 12, 7 and 20 give 39; ProgramSize above
    // is the model's own figure.
    for (long s : model->SubProgLengths()) {
        r.GeneSizes.push_back(static_cast<std::int32_t>(s));
        r.TotalSize += s;
    }
    return r;
}

std::optional<std::array<long, 4>> RunChartsPresenter::ModelConfusion() const
{
    IRun* run = Run();
    if (!run || RegressionLike(m_category))
        return std::nullopt;
    const IModelHistory* models = run->Models();
    const auto model = models && models->Count() > 0 ? models->CurrentModel() : nullptr;
    // Out-of-date statistics give nothing, just as a missing model does; ModelConfusionStale makes
    // the same checks to tell the two apart, so both must change together.
    if (!model || foundation::StaleStats::IsStale(run, *model, foundation::StaleStats::kTraining))
        return std::nullopt;
    const ConfusionMatrix m = model->TrainingConfusionMatrix();
    // The order matters, since ConfusionCells passes the four numbers on by position.
    return std::array<long, 4>{m.TP, m.FN, m.FP, m.TN};
}

bool RunChartsPresenter::ModelConfusionStale() const
{
    IRun* run = Run();
    if (!run || RegressionLike(m_category))
        return false;
    const IModelHistory* models = run->Models();
    const auto model = models && models->Count() > 0 ? models->CurrentModel() : nullptr;
    return model && foundation::StaleStats::IsStale(run, *model, foundation::StaleStats::kTraining);
}

QStringList RunChartsPresenter::ConfusionCells(std::optional<std::array<long, 4>> counts, bool stale)
{
    // The texts shown last are both input and result. In percent view, four zero counts leave them
    // unchanged, so a "--" set here can stay on display.
    if (!counts) {
        const QString text = stale ? foundation::StaleStats::Text() : QStringLiteral("--");
        m_confusionShown = {text, text, text, text};
    } else
        m_confusionShown = RunChartLists::ConfusionCells((*counts)[0], (*counts)[1], (*counts)[2], (*counts)[3],
                                                         m_percent, m_confusionShown);
    return m_confusionShown;
}

// ---- the population of the left charts ---------------------------------------------

int RunChartsPresenter::Slot(long chart)
{
    // The position in kLeftCodes is also the index into m_due, so the two must keep matching
    // sizes. Codes that are not left charts give -1, which SetDue ignores and Due answers with
    // false.
    const auto* it = std::find(std::begin(kLeftCodes), std::end(kLeftCodes), chart);
    return it == std::end(kLeftCodes) ? -1 : static_cast<int>(it - std::begin(kLeftCodes));
}

void RunChartsPresenter::SetDue(long chart, bool due)
{
    if (const int slot = Slot(chart); slot >= 0)
        m_due[static_cast<std::size_t>(slot)] = due;
}

bool RunChartsPresenter::Due(long chart) const
{
    const int slot = Slot(chart);
    return slot >= 0 && m_due[static_cast<std::size_t>(slot)];
}

void RunChartsPresenter::KeepPopulation(const LiveSnapshot& s)
{
    // An empty array means the snapshot brought nothing new of that kind: earlier values and due
    // marks stay. Fitnesses and sizes each feed two charts, so each marks two.
    if (!s.AllFitnesses.empty()) {
        m_population.Fitnesses = s.AllFitnesses;
        SetDue(code::kAllFitnesses);
        SetDue(code::kFitnessDistribution);
    }
    if (!s.AllSizes.empty()) {
        m_population.Sizes.assign(s.AllSizes.begin(), s.AllSizes.end());
        SetDue(code::kAllSizes);
        SetDue(code::kSizeDistribution);
    }
    if (!s.GeneSizes.empty()) {
        m_population.GeneSizes.assign(s.GeneSizes.begin(), s.GeneSizes.end());
        SetDue(code::kSubProgramSizes);
    }
}

std::vector<long> RunChartsPresenter::TakeDueCharts(bool all)
{
    std::vector<long> due;
    for (long chart : kLeftCodes) {
        // A reference, so clearing it below reaches m_due. Slot cannot return -1 here, because the
        // code comes from kLeftCodes itself.
        bool& flag = m_due[static_cast<std::size_t>(Slot(chart))];
        // Without `all`, only the shown chart is taken and the others keep their marks until they
        // are shown. A chart taken once is not returned again before new data marks it.
        if (flag && (all || chart == m_shownLeft)) {
            flag = false;
            due.push_back(chart);
        }
    }
    return due;
}

void RunChartsPresenter::DropDue(const char* key)
{
    // Compared as text rather than by pointer. A fitness or size key drops both charts fed by that
    // array, and a key that matches none of the three changes nothing.
    const QString name = QLatin1String(key);
    if (name == QLatin1String(k::kSubProgLengths))
        DropDue(code::kSubProgramSizes);
    if (name == QLatin1String(k::kAllFitnessesChart)) {
        DropDue(code::kAllFitnesses);
        DropDue(code::kFitnessDistribution);
    }
    if (name == QLatin1String(k::kAllSizesChart)) {
        DropDue(code::kAllSizes);
        DropDue(code::kSizeDistribution);
    }
}

void RunChartsPresenter::ForgetPopulation()
{
    // Data and marks go together, since a mark left behind would have a chart drawn from an empty
    // population. The kept live snapshot stays, so LastLive still answers.
    m_population = {};
    m_due = {};
}

} // namespace runner
