#include "library/settings/SettingsPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/RunHelpersLib.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/settings/AnalysisHelper.h"
#include "platform/core/runfile/RunParameterKeys.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/SettingsCheck.h"

#include <QLocale>
#include <algorithm>
#include <QUrl>

#include <cmath>
#include <limits>

namespace settings {
namespace {

namespace k = runfile::keys;
namespace ks = runfile::keys;
using foundation::RunHelper;

constexpr double kNoMin = 1;
constexpr double kNoMax = 0; // min > max: no range
constexpr double kBig = 1e300;

// Box numbers of the settings that have a setting id or a rule of their own.
enum Box : int {
    BoxGenes = 0, BoxHead = 1, BoxChromosomes = 2, BoxEmbedding = 3, BoxDelay = 4, BoxSelectionRange = 7,
    BoxPrecision = 8, BoxThreshold = 9, BoxTrainSamples = 10, BoxACIGenerations = 13, BoxACICycles = 14,
    BoxMaxComplexity = 15, BoxTestingPredictions = 16, BoxReward = 19, BoxPunishment = 20, BoxInnerMargin = 21,
    BoxOuterMargin = 22, BoxCostTP = 23, BoxCostTN = 24, BoxCostFP = 25, BoxCostFN = 26, BoxLowerBound = 27,
    BoxUpperBound = 28, BoxIncrement = 29, BoxBins = 30, BoxPredictor = 31, BoxParsimony = 33,
    BoxVariablePressure = 34, BoxBeta = 35, BoxBuckets = 36, BoxMiniBatchPeriod = 37, BoxTestSamples = 18,
    NoBox = -1
};

std::vector<Binding> MakeBindings()
{
    std::vector<Binding> b = {
        // General Settings
        // The engine refuses these outside the same limits.
        {k::kGenes, TypeLong, GeneralPage, BoxGenes, engine::kGenesLimit.Min, engine::kGenesLimit.Max},
        {k::kHead, TypeLong, GeneralPage, BoxHead, engine::kHeadLimit.Min, engine::kHeadLimit.Max},
        {k::kChromosomes, TypeLong, GeneralPage, BoxChromosomes, engine::kPopulationLimit.Min,
         engine::kPopulationLimit.Max},
        {k::kLinkingFunction, TypeLong, GeneralPage, NoBox, kNoMin, kNoMax},
        {k::kACIEnabled, TypeBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {ks::kACIGenerations, TypeLong, GeneralPage, BoxACIGenerations, 1, 32767},
        {ks::kACICycles, TypeLong, GeneralPage, BoxACICycles, 1, 32767},
        {k::kACIMaxComplexity, TypeLong, GeneralPage, BoxMaxComplexity, 1, 65},
        {k::kTsEmbeddDim, TypeLong, GeneralPage, BoxEmbedding, 1, 32767},
        {k::kTsDelayTime, TypeLong, GeneralPage, BoxDelay, 1, 32767},
        {k::kTsTestSamples, TypeLong, GeneralPage, BoxTestingPredictions, 0, 32767},
        {k::kTsIsTesting, TypeInteger, GeneralPage, NoBox, 0, 1},
        {k::kSaveRunHistory, TypeBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {k::kAppendToHistory, TypeBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {ks::kAppendOptimizations, TypeBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {k::kTrainSamples, TypeLong, GeneralPage, BoxTrainSamples, 1, kBig},
        {k::kTestSamples, TypeLong, GeneralPage, BoxTestSamples, 0, kBig},
        {k::kTrainRowSelection, TypeInteger, GeneralPage, NoBox, 0, 10},
        {k::kTestRowSelection, TypeInteger, GeneralPage, NoBox, 0, 10},
        {ks::kMiniBatchMode, TypeBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {ks::kMiniBatchModePeriod, TypeLong, GeneralPage, BoxMiniBatchPeriod, 1, 32767},
        // Fitness Function
        {k::kErrorType, TypeInteger, FitnessPage, NoBox, kNoMin, kNoMax},
        {k::kWithParsimony, TypeBoolean, FitnessPage, NoBox, kNoMin, kNoMax},
        {ks::kParsimonyPressureRate, TypeDouble, FitnessPage, BoxParsimony, 0, 1},
        {ks::kWithVariablePressureRate, TypeBoolean, FitnessPage, NoBox, kNoMin, kNoMax},
        {ks::kVariablePressureRate, TypeDouble, FitnessPage, BoxVariablePressure, 0, 1},
        {k::kSelectionRange, TypeDouble, FitnessPage, BoxSelectionRange, 0, kBig},
        {k::kPrecision, TypeDouble, FitnessPage, BoxPrecision, 0, kBig},
        {ks::kBetaFMeasure, TypeDouble, FitnessPage, BoxBeta, 0, kBig},
        {ks::kBins, TypeLong, FitnessPage, BoxBins, 1, 1000},
        {k::kIncrement, TypeDouble, FitnessPage, BoxIncrement, 0, kBig},
        {ks::kInnerMargin, TypeDouble, FitnessPage, BoxInnerMargin, 0, kBig},
        {ks::kOuterMargin, TypeDouble, FitnessPage, BoxOuterMargin, 0, kBig},
        {k::kReward, TypeDouble, FitnessPage, BoxReward, 0, kBig},
        {k::kPunishment, TypeDouble, FitnessPage, BoxPunishment, kNoMin, kNoMax},
        {k::kLowerBound, TypeDouble, FitnessPage, BoxLowerBound, kNoMin, kNoMax},
        {k::kUpperBound, TypeDouble, FitnessPage, BoxUpperBound, kNoMin, kNoMax},
        {k::kCostGainTP, TypeDouble, FitnessPage, BoxCostTP, 0, kBig},
        {k::kCostGainTN, TypeDouble, FitnessPage, BoxCostTN, 0, kBig},
        {k::kCostGainFP, TypeDouble, FitnessPage, BoxCostFP, kNoMin, kNoMax},
        {k::kCostGainFN, TypeDouble, FitnessPage, BoxCostFN, kNoMin, kNoMax},
        {k::kThresholdType, TypeInteger, FitnessPage, NoBox, kNoMin, kNoMax},
        {k::kRelativeSimpleModel, TypeInteger, FitnessPage, NoBox, kNoMin, kNoMax},
        {k::kPredictorVariableIndex, TypeLong, FitnessPage, BoxPredictor, 0, kBig},
        {k::kThreshold, TypeDouble, FitnessPage, BoxThreshold, kNoMin, kNoMax},
        {ks::kBuckets, TypeLong, FitnessPage, BoxBuckets, 2, kBig},
        // Genetic Operators
        {ks::kStrategies, TypeInteger, OperatorsPage, NoBox, kNoMin, kNoMax},
        {ks::kStrategiesNoRand, TypeInteger, OperatorsPage, NoBox, kNoMin, kNoMax},
    };
    for (const char* key : ks::kGeneOperatorRates)
        b.push_back({key, TypeDouble, OperatorsPage, NoBox, 0, 1});
    for (const char* key : ks::kConstantOperatorRates)
        b.push_back({key, TypeDouble, OperatorsPage, NoBox, 0, 1});
    // Numerical Constants
    b.push_back({k::kNCuse, TypeBoolean, ConstantsPage, NoBox, kNoMin, kNoMax});
    b.push_back({k::kNCnumconsts, TypeLong, ConstantsPage, NoBox, static_cast<double>(engine::kConstantsLimit.Min),
                 static_cast<double>(engine::kConstantsLimit.Max)});
    b.push_back({k::kNCtype, TypeInteger, ConstantsPage, NoBox, 0, 1});
    b.push_back({k::kNClbound, TypeDouble, ConstantsPage, NoBox, kNoMin, kNoMax});
    b.push_back({k::kNCubound, TypeDouble, ConstantsPage, NoBox, kNoMin, kNoMax});
    return b;
}

bool HasRange(const Binding& b) { return b.Min <= b.Max; }

// What a run without a fitness-page parameter starts with. The record-based
// defaults (bins, row selections, cost/gain matrix) are worked out from the
// run in UpgradeFitnessParameters.
struct Default {
    const char* Key;
    long Type;
    double Value;
};
constexpr Default kFitnessDefaults[] = {
    {k::kPredictorVariableIndex, TypeLong, 0}, {k::kReward, TypeDouble, 1}, {k::kPunishment, TypeDouble, -2},
    {ks::kInnerMargin, TypeDouble, 0.1}, {ks::kOuterMargin, TypeDouble, 0.25}, {k::kIncrement, TypeDouble, 1},
    {k::kWithParsimony, TypeBoolean, 0}, {ks::kParsimonyPressureRate, TypeDouble, 0.15},
    {ks::kWithVariablePressureRate, TypeBoolean, 0}, {ks::kVariablePressureRate, TypeDouble, 0.01},
    {k::kSelectionRange, TypeDouble, 10}, {k::kPrecision, TypeDouble, 0.1}, {ks::kBetaFMeasure, TypeDouble, 1},
    {k::kLowerBound, TypeDouble, -1e300}, {k::kUpperBound, TypeDouble, 1e300},
    {k::kThresholdType, TypeInteger, 1}, {k::kRelativeSimpleModel, TypeInteger, 0},
    {k::kThreshold, TypeDouble, 0.5}, {ks::kBuckets, TypeLong, 10},
    {ks::kMiniBatchMode, TypeBoolean, 0}, {ks::kMiniBatchModePeriod, TypeLong, 1},
};

// Presets of the strategies for the 32 rate positions, in the order of the
// page. A logic-synthesis run takes 0 for the two fine-tuning operators.
struct Preset {
    int Rate; // 0-23 gene operator rates, 24-31 random-constant rates
    double Optimal, ConstantFine, ModelFine, Subset;
};
constexpr Preset kPresets[32] = {
    {0, 0.00206, 0, 0, 0}, {8, 0.00206, 0, 0, 0.00635}, {9, 0.00546, 0, 0.014, 0},
    {10, 0.00546, 0, 0.014, 0.0082}, {23, 0.00546, 0, 0.014, 0}, {11, 0.00546, 0, 0.014, 0.0082},
    {12, 0.00546, 0, 0, 0.0082}, {13, 0.00546, 0, 0.014, 0.0082}, {14, 0.00546, 0, 0, 0.0082},
    {1, 0.00546, 0, 0, 0.0082}, {15, 0.00546, 0, 0.014, 0.0082}, {16, 0.00546, 0, 0.014, 0},
    {6, 0.00546, 0, 0, 0.0082}, {7, 0.00546, 0, 0, 0.0082}, {17, 0.00141, 0, 0, 0.00183},
    {18, 0.00755, 0, 0, 0.0036}, {19, 0.00755, 0, 0, 0.0036}, {2, 0.00277, 0, 0, 0.0028},
    {3, 0.00277, 0, 0, 0.0028}, {4, 0.00277, 0, 0.0129, 0.0028}, {5, 0.00277, 0, 0, 0.0028},
    {20, 0.0026, 0, 0, 0}, {21, 0.00102, 0.0132, 0.00132, 0.00232}, {22, 0.0026, 0.0716, 0.0716, 0.00338},
    {24 + 0, 0.00206, 0.0328, 0.0328, 0.00268}, {24 + 4, 0.00206, 0.0728, 0.0728, 0.00468},
    {24 + 5, 0.000085, 0.00011, 0.00011, 0.00011}, {24 + 7, 0.00123, 0, 0, 0.0016},
    {24 + 1, 0.00206, 0.014, 0.014, 0.00268}, {24 + 3, 0.00546, 0.014, 0.014, 0.0082},
    {24 + 2, 0.00546, 0.014, 0.014, 0.0082}, {24 + 6, 0.00546, 0.014, 0.014, 0.0082},
};

const char* RateKey(int rate)
{
    return rate < 24 ? ks::kGeneOperatorRates[rate] : ks::kConstantOperatorRates[rate - 24];
}

CodedList Named(std::initializer_list<long> codes)
{
    CodedList list;
    for (long code : codes)
        list.emplace_back(code, foundation::RunHelpersLib::GetFitnessFunctionName(code));
    return list;
}

} // namespace

const std::vector<Binding>& Bindings()
{
    static const std::vector<Binding> bindings = MakeBindings();
    return bindings;
}

const Binding* FindBinding(const QString& key)
{
    for (const Binding& b : Bindings())
        if (key == QLatin1String(b.Key))
            return &b;
    return nullptr;
}

// --- Setting ids -------------------------------------------------------------

namespace {
struct SettingEntry {
    int Id;
    const char* Name;
    const char* Phrase; // nullptr: built from the name; "" none
    bool AffectsModels;
};
constexpr SettingEntry kSettingIds[] = {
    {0, "Genes", "the Number of Genes", true},
    {1, "Head", "the Head Size", true},
    {2, "Chromosomes", "", false},
    {3, "Embedding Dimension", nullptr, true},
    {4, "Delay Time", nullptr, true},
    {7, "Selection Range", "", false},
    {8, "Precision", "", false},
    {9, "Rounding Threshold", "the Rounding Threshold", true},
    {10, "Training Samples", "", false},
    {11, "Custom Fitness Function Max. Fitness", "", false},
    {12, "Custom Fitness Function Timeout", "", false},
    {13, "Automatic Complexity Increase Generations", "", false},
    {14, "Automatic Complexity Increase Cycles", "", false},
    {15, "Automatic Complexity Max. Complexity", "", false},
    {16, "Testing Predictions", nullptr, true},
};
const SettingEntry* FindSetting(int id)
{
    for (const SettingEntry& e : kSettingIds)
        if (e.Id == id)
            return &e;
    return nullptr;
}
} // namespace

QString SettingsControlHelper::GetSettingName(int id)
{
    const SettingEntry* e = FindSetting(id);
    return e ? QString::fromLatin1(e->Name) : QString();
}

QString SettingsControlHelper::GetSettingPhrase(int id)
{
    const SettingEntry* e = FindSetting(id);
    if (!e)
        return {};
    if (e->Phrase)
        return QString::fromLatin1(e->Phrase);
    const QString name = QString::fromLatin1(e->Name);
    return id == 16 ? QStringLiteral("the number of ") + name : QStringLiteral("the ") + name;
}

bool SettingsControlHelper::AffectsModels(int id)
{
    const SettingEntry* e = FindSetting(id);
    return e && e->AffectsModels;
}

// --- Coded lists ---------------------------------------------------------------

CodedList FitnessFunctions(long category)
{
    switch (category) {
    case Classification:
        return Named({71, 72, 73, 74, 75, 76, 112, 124, 113, 24, 25, 49, 50, 51, 52, 17, 65, 20, 66, 15, 77, 27,
                      126, 53, 54, 55, 56, 57, 58, 105, 106, 107, 16, 18, 19, 21, 108, 109, 11, 23, 12, 14, 22, 122,
                      93, 67, 68, 129, 130, 131, 132, 127, 13});
    case LogicSynthesis:
        return Named({34, 35, 40, 41, 42, 123, 94, 44, 64, 36, 38, 37, 39, 43, 78, 45, 46, 47, 48, 110, 111, 13});
    case LogisticRegression:
        return Named({71, 72, 73, 69, 70, 74, 75, 76, 61, 62, 63, 114, 125, 115, 24, 25, 49, 50, 51, 52, 17, 65,
                      20, 66, 59, 60, 15, 77, 27, 126, 53, 54, 55, 56, 57, 58, 105, 106, 107, 16, 18, 19, 21, 108,
                      109, 11, 23, 12, 14, 22, 122, 93, 67, 68, 129, 130, 131, 132, 127, 13});
    default:
        return Named({116, 117, 118, 119, 120, 121, 0, 1, 2, 3, 79, 86, 103, 104, 5, 6, 7, 8, 9, 10, 95, 96,
                      97, 80, 81, 82, 83, 84, 85, 98, 99, 100, 28, 30, 31, 33, 101, 102, 87, 88, 89, 90, 91, 92, 4,
                      29, 26, 32, 128, 13});
    }
}

CodedList LinkingFunctions(long category)
{
    if (category == LogicSynthesis)
        return {{10001, QStringLiteral("And")}, {10002, QStringLiteral("Or")}, {10003, QStringLiteral("Nand")},
                {10004, QStringLiteral("Nor")}, {10005, QStringLiteral("Xor")}, {10006, QStringLiteral("Nxor")},
                {10022, QStringLiteral("Less Than")}, {10023, QStringLiteral("Greater Than")},
                {10024, QStringLiteral("Less Or Equal")}, {10025, QStringLiteral("Greater Or Equal")}};
    return {{0, QStringLiteral("Addition")}, {1, QStringLiteral("Subtraction")},
            {2, QStringLiteral("Multiplication")}, {3, QStringLiteral("Division")}, {98, QStringLiteral("Avg2")},
            {92, QStringLiteral("Min")}, {95, QStringLiteral("Max")}};
}

CodedList RowSelectionSchemes()
{
    return {{0, QStringLiteral("All")}, {1, QStringLiteral("Top n")}, {2, QStringLiteral("Random")},
            {3, QStringLiteral("Shuffled")}, {4, QStringLiteral("Balanced Random")},
            {5, QStringLiteral("Balanced Shuffled")}, {6, QStringLiteral("Bottom n")},
            {7, QStringLiteral("Odd Cases")}, {8, QStringLiteral("Even Cases")},
            {9, QStringLiteral("Bottom Half")}, {10, QStringLiteral("Top Half")}};
}

CodedList RoundingThresholdTypes()
{
    CodedList list;
    for (long code : {1, 11, 12, 5, 13, 2, 7, 8, 9, 3, 4, 10, 0, 6})
        list.emplace_back(code, foundation::RunHelpersLib::GetRoundingThresholdName(code));
    return list;
}

CodedList ReferenceModels(long category)
{
    const std::initializer_list<long> logic = {6, 7, 2, 3};
    const std::initializer_list<long> other = {0, 4, 5, 1, 2, 3};
    CodedList list;
    for (long code : category == LogicSynthesis ? logic : other)
        list.emplace_back(code, foundation::RunHelpersLib::GetReferenceModelName(code, -1));
    return list;
}

CodedList StrategyList(bool withConstants)
{
    CodedList list;
    for (long id : {OptimalEvolution, ConstantFineTuning, ModelFineTuning, SubsetSelection, CustomStrategy})
        if (withConstants || id != ConstantFineTuning)
            list.emplace_back(id, RunHelper::GetStrategyName(id));
    return list;
}

FitnessLayout LayoutFor(long fitnessId, long category)
{
    namespace f = runfile::fitness;
    FitnessLayout layout;
    layout.CostGainMatrix = f::UsesCostGainMatrix(fitnessId);
    layout.Bounds = f::UsesBounds(fitnessId);
    layout.Increment = f::UsesIncrement(fitnessId);
    layout.ReferenceModel = f::UsesRelativeSimpleModel(fitnessId);
    layout.RewardPunishment = f::UsesReward(fitnessId);
    layout.RoundingThreshold = category == Classification || category == LogisticRegression;
    layout.Buckets = category == LogisticRegression;
    layout.Custom = fitnessId == f::kCustom;
    return layout;
}

const std::vector<RatePosition>& RatePositions()
{
    static const std::vector<RatePosition> positions = {
        {0, "Mutation:"}, {8, "Function Insertion:"}, {9, "Leaf Mutation:"}, {10, "Biased Leaf Mutation:"},
        {23, "Conservative Mutation:"}, {11, "Conservative Function Mutation:"}, {12, "Permutation:"},
        {13, "Conservative Permutation:"}, {14, "Biased Mutation:"}, {1, "Inversion:"}, {15, "Tail Inversion:"},
        {16, "Tail Mutation:"}, {6, "IS Transposition: "}, {7, "RIS Transposition:"},
        {17, "Stumbling Mutation:"}, {18, "Uniform Recombination:"}, {19, "Uniform Gene Recombination:"},
        {2, "One-Point Recombination:"}, {3, "Two-Point Recombination:"}, {4, "Gene Recombination:"},
        {5, "Gene Transposition:"}, {20, "Random Chromosomes:"}, {21, "Random Cloning:"}, {22, "Best Cloning:"},
        {24 + 0, "RNC Mutation:"}, {24 + 4, "Constant Fine-Tuning:"}, {24 + 5, "Constant Range Finding:"},
        {24 + 7, "Constant Insertion:"}, {24 + 1, "Dc Mutation:"}, {24 + 3, "Dc Inversion:"},
        {24 + 2, "Dc IS Transposition:"}, {24 + 6, "Dc Permutation:"}};
    return positions;
}

// --- Presenter -------------------------------------------------------------------

bool SettingsPresenter::ParseNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(value);
}

QString SettingsPresenter::FormatNumber(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    // Plain decimals for the numbers a user types; exponents for the extremes
    // (the open bounds are +-1E+300).
    const double size = std::fabs(value);
    const char format = size >= 1e-6 && size < 1e15 ? 'f' : 'g';
    QString text = QLocale::c().toString(value, format, QLocale::FloatingPointShortest).toUpper();
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString SettingsPresenter::ConfirmationText(const QString& phrase)
{
    return QStringLiteral("If you change ") + phrase + QStringLiteral(" all the\r\nModels in the Run History will be "
                                                                       "deleted.\r\n\r\nAre you sure you want to proceed?");
}

void SettingsPresenter::SetSuspended(bool suspend)
{
    if (suspend)
        ++m_suspend;
    else if (m_suspend > 0)
        --m_suspend;
}

void SettingsPresenter::SetRun(const std::shared_ptr<IRun>& run)
{
    m_run = run;
    if (!m_run)
        return;
    UpgradeFitnessParameters(m_run.get());
    Reload();
}

void SettingsPresenter::UpgradeFitnessParameters(IRun* run)
{
    if (!run || !run->Parameters())
        return;
    const auto add = [run](const char* key, const QVariant& value, long type) {
        if (!RunHelper::HasParam(QLatin1String(key), run))
            RunHelper::StoreParam(QLatin1String(key), value, type, run);
    };
    for (const Default& d : kFitnessDefaults) {
        add(d.Key,
            d.Type == TypeDouble    ? QVariant(d.Value)
            : d.Type == TypeBoolean ? QVariant(d.Value != 0)
                                    : QVariant(static_cast<qlonglong>(d.Value)),
            d.Type);
    }
    const long trainSamples = std::max(0L, RunHelper::GetParamLong(QLatin1String(k::kTrainSamples), run));
    add(ks::kBins, static_cast<qlonglong>(trainSamples / 3), TypeLong);
    // A sample smaller than its data set was drawn from the top of it.
    const auto rows = [run](int code) -> long {
        auto data = run->HasDataSet(code) ? run->GetDataset(code) : nullptr;
        return data ? data->Rows() : 0;
    };
    add(k::kTrainRowSelection, static_cast<qlonglong>(trainSamples < rows(1) ? 1 : 0), TypeInteger);
    if (run->HasTestingSet()) {
        const long testSamples = std::max(0L, RunHelper::GetParamLong(QLatin1String(k::kTestSamples), run));
        add(k::kTestRowSelection, static_cast<qlonglong>(testSamples < rows(2) ? 1 : 0), TypeInteger);
    }
    const long category = run->ProblemCategory();
    const bool classes = category == Classification || category == LogicSynthesis || category == LogisticRegression;
    add(k::kCostGainTP, classes ? 1.0 : 0.0, TypeDouble);
    add(k::kCostGainTN, classes ? 1.0 : 0.0, TypeDouble);
    add(k::kCostGainFP, classes ? -1.0 : 0.0, TypeDouble);
    add(k::kCostGainFN, classes ? -1.0 : 0.0, TypeDouble);
}

void SettingsPresenter::Reload()
{
    m_texts.clear();
    if (!m_run)
        return;
    for (const Binding& b : Bindings())
        LoadValue(b);
}

void SettingsPresenter::LoadValue(const Binding& b)
{
    const QString key = QLatin1String(b.Key);
    if (!RunHelper::HasParam(key, m_run.get()))
        return;
    const QVariant value = RunHelper::GetParamSafe(key, m_run.get());
    QString text;
    if (b.Type == TypeBoolean) {
        const QString raw = value.toString().trimmed().toLower();
        text = (raw == QLatin1String("true") || (raw != QLatin1String("false") && value.toDouble() != 0))
                   ? QStringLiteral("1")
                   : QStringLiteral("0");
    } else {
        double number = 0;
        if (!ParseNumber(value.toString(), number)) {
            bool ok = false;
            number = value.toDouble(&ok);
            if (!ok)
                return;
        }
        text = b.Type == TypeDouble ? FormatNumber(number) : QString::number(std::llround(number));
    }
    m_texts[key] = text;
}

QString SettingsPresenter::Text(const QString& key) const
{
    auto it = m_texts.find(key);
    return it == m_texts.end() ? QString() : it->second;
}

bool SettingsPresenter::Checked(const QString& key) const
{
    return Text(key) == QLatin1String("1");
}

long SettingsPresenter::Code(const QString& key) const
{
    bool ok = false;
    const long code = Text(key).toLong(&ok);
    return ok ? code : -1;
}

double SettingsPresenter::Number(const char* key) const
{
    double value = 0;
    ParseNumber(Text(QLatin1String(key)), value);
    return value;
}

void SettingsPresenter::SetText(const char* key, const QString& text)
{
    m_texts[QLatin1String(key)] = text;
}

void SettingsPresenter::SetNumber(const char* key, double value)
{
    const Binding* b = FindBinding(QLatin1String(key));
    SetText(key, b && b->Type == TypeDouble ? FormatNumber(value) : QString::number(std::llround(value)));
}

long SettingsPresenter::Category() const
{
    return m_run ? m_run->ProblemCategory() : FunctionFinding;
}

long SettingsPresenter::EngineKind() const
{
    if (!m_run)
        return 0;
    long kind = m_run->EngineKind();
    // The shown switch decides whether the genes carry random constants.
    const bool constants = Checked(QLatin1String(k::kNCuse));
    if (constants && kind < 2)
        kind += 2;
    else if (!constants && kind >= 2)
        kind -= 2;
    return kind;
}

long SettingsPresenter::MaxArity() const
{
    IFunctionSet* functions = m_run ? m_run->FunctionSet() : nullptr;
    const long arity = functions ? functions->MaxArity() : 0;
    return arity > 0 ? arity : 2;
}

bool SettingsPresenter::HasModels() const
{
    IModelHistory* models = m_run ? m_run->Models() : nullptr;
    return models && models->Count() > 0;
}

FitnessLayout SettingsPresenter::CurrentLayout() const
{
    return LayoutFor(Code(QLatin1String(k::kErrorType)), Category());
}

bool SettingsPresenter::ConfirmStructural(const QString& phrase)
{
    if (!HasModels())
        return true;
    if (AskYesNo && !AskYesNo(ConfirmationText(phrase)))
        return false;
    if (ClearHistoryRequested)
        ClearHistoryRequested();
    m_run->SetChanged(true);
    return true;
}

void SettingsPresenter::Store(const Binding& b)
{
    const QString key = QLatin1String(b.Key);
    auto it = m_texts.find(key);
    if (it == m_texts.end())
        return;
    double number = 0;
    if (!ParseNumber(it->second, number))
        return; // never store a text that is no number
    QVariant value;
    if (b.Type == TypeBoolean)
        value = number != 0;
    else if (b.Type == TypeDouble)
        value = number;
    else
        value = static_cast<qlonglong>(std::llround(number));
    RunHelper::StoreParam(key, value, b.Type, m_run.get());
}

void SettingsPresenter::StoreAll()
{
    if (!m_run || IsSuspended())
        return;
    try {
        for (const Binding& b : Bindings())
            Store(b);
        m_run->SetChanged(true);
        if (Saved)
            Saved(true, QString());
    } catch (const std::exception& e) {
        if (Saved)
            Saved(false, QString::fromUtf8(e.what()));
    }
}

void SettingsPresenter::FitChromosome(bool headChanged)
{
    long genes = std::lround(Number(k::kGenes));
    long head = std::lround(Number(k::kHead));
    const long arity = MaxArity();
    const long kind = EngineKind();
    if (RunHelper::GetChromosomeLength(genes, head, arity, kind) > RunHelper::MaxChromosomeLength) {
        // Keep the setting just typed; give way on the other one.
        RunHelper::FitChromosomeSize(genes, head, arity, headChanged, kind);
        genes = std::clamp(genes, engine::kGenesLimit.Min, engine::kGenesLimit.Max);
        head = std::clamp(head, engine::kHeadLimit.Min, engine::kHeadLimit.Max);
        SetNumber(k::kGenes, static_cast<double>(genes));
        SetNumber(k::kHead, static_cast<double>(head));
    }
    AdjustMaxComplexity();
}

void SettingsPresenter::AdjustMaxComplexity()
{
    long genes = std::lround(Number(k::kGenes));
    long maxComplexity = std::lround(Number(k::kACIMaxComplexity));
    if (maxComplexity < genes)
        maxComplexity = genes;
    long head = std::lround(Number(k::kHead));
    if (RunHelper::GetChromosomeLength(maxComplexity, head, MaxArity(), EngineKind())
        > RunHelper::MaxChromosomeLength)
        RunHelper::FitChromosomeSize(maxComplexity, head, MaxArity(), true, EngineKind());
    SetNumber(k::kACIMaxComplexity,
              static_cast<double>(std::clamp(maxComplexity, engine::kGenesLimit.Min, engine::kGenesLimit.Max)));
}

void SettingsPresenter::SelectCustomStrategy()
{
    SetNumber(ks::kStrategies, CustomStrategy);
    SetNumber(ks::kStrategiesNoRand, CustomStrategy);
}

bool SettingsPresenter::EditNumber(const Binding& b, QString text)
{
    const QString key = QLatin1String(b.Key);
    const QString before = Text(key);
    double value = 0;
    if (!ParseNumber(text, value)) {
        m_texts[key] = before; // an unreadable text is never taken
        return false;
    }
    if (b.Type != TypeDouble)
        value = static_cast<double>(std::llround(value));
    if (HasRange(b))
        value = std::clamp(value, b.Min, b.Max);
    // Record counts stay within the records of their data set.
    if ((b.Box == BoxTrainSamples || b.Box == BoxTestSamples) && m_run) {
        if (auto data = m_run->GetDataset(b.Box == BoxTrainSamples ? 1 : 2))
            value = std::min(value, static_cast<double>(std::max(data->Rows(), 0)));
    }
    if (b.Box == BoxPredictor && m_run) {
        if (auto data = m_run->GetDataset(1))
            value = std::min(value, static_cast<double>(std::max(data->TerminalCount() - 1, 0)));
    }
    // The random-constant range keeps its lower end at or below its upper end.
    if (key == QLatin1String(k::kNClbound) && value > Number(k::kNCubound))
        value = Number(k::kNCubound);
    if (key == QLatin1String(k::kNCubound) && value < Number(k::kNClbound))
        value = Number(k::kNClbound);

    const QVariant stored = RunHelper::GetParamSafe(key, m_run.get());
    double storedNumber = 0;
    const bool same = ParseNumber(stored.toString(), storedNumber) && storedNumber == value;

    QString phrase;
    if (SettingsControlHelper::AffectsModels(b.Box))
        phrase = SettingsControlHelper::GetSettingPhrase(b.Box);
    else if (key == QLatin1String(k::kNCnumconsts))
        phrase = QStringLiteral("the number of Random Constants");
    if (!same && HasModels()) {
        if (!phrase.isEmpty()) {
            if (!ConfirmStructural(phrase)) {
                m_texts[key] = before;
                return false;
            }
        } else {
            m_run->SetChanged(true);
            if (FitnessFunctionChanged)
                FitnessFunctionChanged(-1);
            AnalysisHelper::RemoveLogisticRegressionAnalysis(m_run.get());
        }
    }
    if ((b.Box == BoxEmbedding || b.Box == BoxDelay || b.Box == BoxTestingPredictions)
        && !ApplyTimeSeries(b.Key, value, false)) {
        m_texts[key] = before;
        return false;
    }
    SetNumber(b.Key, value);
    if (b.Box == BoxGenes || b.Box == BoxHead)
        FitChromosome(b.Box == BoxHead);
    else if (b.Box == BoxMaxComplexity)
        AdjustMaxComplexity();
    if (b.PageIndex == OperatorsPage && b.Type == TypeDouble)
        SelectCustomStrategy();
    StoreAll();
    return true;
}

bool SettingsPresenter::Edit(const QString& key, const QString& text)
{
    if (IsSuspended() || !m_run)
        return false;
    const Binding* b = FindBinding(key);
    if (!b)
        return false;
    if (b->Type == TypeBoolean)
        return SetChecked(key, text.trimmed() == QLatin1String("1"));
    return EditNumber(*b, text);
}

bool SettingsPresenter::SetChecked(const QString& key, bool checked)
{
    if (IsSuspended() || !m_run)
        return false;
    const Binding* b = FindBinding(key);
    if (!b || b->Type != TypeBoolean)
        return false;
    const QString before = Text(key);
    const QString after = checked ? QStringLiteral("1") : QStringLiteral("0");
    if (before == after)
        return true;
    if (key == QLatin1String(k::kNCuse)) {
        // Random constants change the genes' structure and so the models.
        if (!ConfirmStructural(QStringLiteral("the use of Random Numerical Constants")))
            return false;
        m_texts[key] = after;
        if (RunHelper::HasParam(QLatin1String(ks::kEngineKind), m_run.get()))
            RunHelper::SetParam(QLatin1String(ks::kEngineKind), static_cast<qlonglong>(EngineKind()), m_run.get());
        if (checked && Code(QLatin1String(ks::kStrategies)) != CustomStrategy)
            ApplyStrategyRates(OptimalEvolution);
        FitChromosome(false);
    } else {
        m_texts[key] = after;
        if (key == QLatin1String(k::kAppendToHistory))
            m_run->SetAppendToHistory(checked);
        if (key == QLatin1String(ks::kAppendOptimizations))
            m_run->SetAppendOptimizations(checked);
    }
    StoreAll();
    return true;
}

bool SettingsPresenter::SelectCode(const QString& key, long code)
{
    if (IsSuspended() || !m_run)
        return false;
    const Binding* b = FindBinding(key);
    if (!b)
        return false;
    const auto contains = [code](const CodedList& list) {
        return std::any_of(list.begin(), list.end(), [code](const auto& e) { return e.first == code; });
    };
    if (key == QLatin1String(k::kErrorType) && !contains(FitnessFunctions(Category())))
        return false;
    if (key == QLatin1String(k::kLinkingFunction) && !contains(LinkingFunctions(Category())))
        return false;
    if ((key == QLatin1String(k::kTrainRowSelection) || key == QLatin1String(k::kTestRowSelection))
        && !contains(RowSelectionSchemes()))
        return false;
    if (key == QLatin1String(k::kThresholdType) && !contains(RoundingThresholdTypes()))
        return false;
    if (key == QLatin1String(k::kRelativeSimpleModel) && !contains(ReferenceModels(Category())))
        return false;
    if (key == QLatin1String(ks::kStrategies) || key == QLatin1String(ks::kStrategiesNoRand)) {
        ApplyStrategy(code);
        return true;
    }
    if (HasRange(*b) && (code < b->Min || code > b->Max))
        return false;
    if (Code(key) == code)
        return true;
    if (key == QLatin1String(k::kLinkingFunction) && Number(k::kGenes) > 1
        && !ConfirmStructural(QStringLiteral("the Linking Function")))
        return false;
    if (key == QLatin1String(k::kTsIsTesting) && !ConfirmStructural(QStringLiteral("the Prediction Mode")))
        return false;
    if (key == QLatin1String(k::kTsIsTesting) && !ApplyTimeSeries(b->Key, static_cast<double>(code), true))
        return false;
    SetNumber(b->Key, static_cast<double>(code));
    if (key == QLatin1String(k::kErrorType)) {
        m_run->SetChanged(true);
        if (FitnessFunctionChanged)
            FitnessFunctionChanged(code);
    }
    if (key == QLatin1String(k::kTrainRowSelection) || key == QLatin1String(k::kTestRowSelection)) {
        // "All" takes every record of the data set.
        if (code == 0) {
            const bool train = key == QLatin1String(k::kTrainRowSelection);
            if (auto data = m_run->GetDataset(train ? 1 : 2))
                SetNumber(train ? k::kTrainSamples : k::kTestSamples, data->Rows());
        }
    }
    StoreAll();
    return true;
}

SettingsPresenter::CustomFitness SettingsPresenter::CurrentCustomFitness() const
{
    CustomFitness custom;
    if (!m_run)
        return custom;
    IRun* run = m_run.get();
    custom.Script = RunHelper::GetParam(QLatin1String(ks::kCustomFitnessFunction), run, QString()).toString();
    custom.TrainMaxFitness =
        RunHelper::GetParam(QLatin1String(ks::kCFFTrainMaxFitness), run, custom.TrainMaxFitness).toDouble();
    custom.TestMaxFitness =
        RunHelper::GetParam(QLatin1String(ks::kCFFTestMaxFitness), run, custom.TestMaxFitness).toDouble();
    custom.TimeoutMs = RunHelper::GetParam(QLatin1String(ks::kCFFTimeout), run,
                                           static_cast<qlonglong>(custom.TimeoutMs))
                           .toLongLong();
    return custom;
}

bool SettingsPresenter::StoreCustomFitness(const CustomFitness& custom)
{
    if (!m_run || !(custom.TrainMaxFitness > 0) || !(custom.TestMaxFitness > 0) || custom.TimeoutMs < 1)
        return false;
    IRun* run = m_run.get();
    RunHelper::StoreParam(QLatin1String(ks::kCustomFitnessFunction), custom.Script, 8, run);
    RunHelper::StoreParam(QLatin1String(ks::kCFFTrainMaxFitness), custom.TrainMaxFitness, TypeDouble, run);
    RunHelper::StoreParam(QLatin1String(ks::kCFFTestMaxFitness), custom.TestMaxFitness, TypeDouble, run);
    RunHelper::StoreParam(QLatin1String(ks::kCFFTimeout), static_cast<qlonglong>(custom.TimeoutMs), TypeLong, run);
    m_run->SetChanged(true);
    if (FitnessFunctionChanged)
        FitnessFunctionChanged(Code(QLatin1String(k::kErrorType)));
    return true;
}

// Checks a new time-series window against the records it leaves and hands it
// to the host, which rebuilds the training data. False when it was refused;
// the shown values are then those stored.
bool SettingsPresenter::ApplyTimeSeries(const char* key, double value, bool modeChanged)
{
    if (Category() != TimeSeries)
        return true;
    const auto current = [&](const char* name) {
        return static_cast<std::int32_t>(std::lround(QLatin1String(name) == QLatin1String(key) ? value : Number(name)));
    };
    const std::int32_t e = current(k::kTsEmbeddDim);
    const std::int32_t d = current(k::kTsDelayTime);
    std::int32_t t = current(k::kTsTestSamples);
    if (modeChanged && value == 0)
        t = 0; // prediction mode keeps no records for testing
    if (!foundation::TimeSeriesHelpers::IsTimeSeriesSizeValid(m_run.get(), e, d, t)) {
        const int box = QLatin1String(key) == QLatin1String(k::kTsEmbeddDim) ? BoxEmbedding
                      : QLatin1String(key) == QLatin1String(k::kTsDelayTime) ? BoxDelay
                                                                             : BoxTestingPredictions;
        if (Inform)
            Inform(foundation::TimeSeriesHelpers::GetInvalidSettingMessage(box));
        return false;
    }
    if (TimeSeriesChanged && !TimeSeriesChanged(e, d, t, modeChanged))
        return false;
    if (modeChanged)
        SetNumber(k::kTsTestSamples, t);
    // The data sets now hold the records of the new window.
    for (const auto& [code, samples] : {std::pair {1, k::kTrainSamples}, std::pair {2, k::kTestSamples}}) {
        auto data = m_run->HasDataSet(code) ? m_run->GetDataset(code) : nullptr;
        if (data && TimeSeriesChanged)
            SetNumber(samples, data->Rows());
    }
    return true;
}

void SettingsPresenter::ApplyStrategyRates(long strategyId)
{
    const bool logic = Category() == LogicSynthesis;
    for (const Preset& p : kPresets) {
        double value = 0;
        switch (strategyId) {
        case OptimalEvolution: value = p.Optimal; break;
        case ConstantFineTuning: value = p.ConstantFine; break;
        case ModelFineTuning: value = p.ModelFine; break;
        case SubsetSelection: value = p.Subset; break;
        default: return;
        }
        if (logic && (p.Rate == 24 + 4 || p.Rate == 24 + 5))
            value = 0;
        SetText(RateKey(p.Rate), FormatNumber(value));
    }
}

void SettingsPresenter::ApplyStrategy(long strategyId)
{
    if (IsSuspended() || !m_run)
        return;
    const auto list = StrategyList(true);
    if (std::none_of(list.begin(), list.end(), [strategyId](const auto& e) { return e.first == strategyId; }))
        return;
    ApplyStrategyRates(strategyId);
    SetNumber(ks::kStrategies, static_cast<double>(strategyId));
    if (strategyId != ConstantFineTuning)
        SetNumber(ks::kStrategiesNoRand, static_cast<double>(strategyId));
    StoreAll();
}

QString SettingsPresenter::CopyRatesText() const
{
    const bool constants = m_run && RunHelper::GetParam(QLatin1String(k::kNCuse), m_run.get(), 0).toBool();
    QStringList lines;
    for (const RatePosition& p : RatePositions()) {
        if (p.Rate >= 24 && !constants)
            break;
        lines << QString::fromLatin1(p.Caption) + QLatin1Char('\t') + Text(QLatin1String(RateKey(p.Rate)));
    }
    return lines.join(QStringLiteral("\r\n"));
}

void SettingsPresenter::PasteRatesText(const QString& clipboard)
{
    if (IsSuspended() || !m_run)
        return;
    // Lines may end in CR LF or in LF alone.
    QString text = clipboard;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    text.replace(QStringLiteral("||"), QStringLiteral("|"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char('|'));

    SelectCustomStrategy();
    const bool constants = RunHelper::GetParam(QLatin1String(k::kNCuse), m_run.get(), 0).toBool();
    const int n = constants ? 32 : 24;
    if (!parts.isEmpty()) {
        double probe = 0;
        const bool numbersOnly = ParseNumber(parts.front(), probe);
        bool complete = true;
        for (int p = 0; p < n; ++p) {
            if (p >= parts.size()) {
                complete = false;
                break;
            }
            QString value = parts[p];
            if (!numbersOnly) {
                const int blank = value.lastIndexOf(QLatin1Char(' '));
                if (blank >= 0)
                    value = value.mid(blank + 1);
            }
            double rate = 0;
            if (!value.isEmpty() && ParseNumber(value, rate) && rate >= 0 && rate <= 1)
                SetText(RateKey(RatePositions()[static_cast<size_t>(p)].Rate), value);
        }
        if (complete && Category() == LogicSynthesis) {
            SetText(RateKey(24 + 4), QStringLiteral("0"));
            SetText(RateKey(24 + 5), QStringLiteral("0"));
        }
    }
    for (int rate = 0; rate < 32; ++rate) {
        double value = 0;
        if (!ParseNumber(Text(QLatin1String(RateKey(rate))), value))
            SetText(RateKey(rate), QStringLiteral("0"));
    }
    StoreAll();
}

QString SettingsPresenter::HelpContext(int page) const
{
    if (page < 0 || page >= PageCount)
        return {};
    QString query = QStringLiteral("panel=") + QString::number(page);
    const auto add = [&query](const QString& name, const QString& value) {
        query += QLatin1Char('&') + name + QLatin1Char('=')
               + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    const auto text = [this](const char* key) { return Text(QLatin1String(key)); };
    const auto code = [this](const char* key) {
        const long c = Code(QLatin1String(key));
        return QString::number(c < 0 ? 0 : c);
    };
    switch (page) {
    case GeneralPage: {
        add(QStringLiteral("ch"), text(k::kChromosomes));
        add(QStringLiteral("he"), text(k::kHead));
        add(QStringLiteral("gn"), text(k::kGenes));
        add(QStringLiteral("lf"), code(k::kLinkingFunction));
        add(QStringLiteral("mb"), code(ks::kMiniBatchMode));
        add(QStringLiteral("tse"), code(k::kTrainRowSelection));
        add(QStringLiteral("vse"), code(k::kTestRowSelection));
        add(QStringLiteral("ci"), code(k::kACIEnabled));
        const int history = HistoryOption();
        for (int i = 1; i <= 5; ++i)
            add(QStringLiteral("mm") + QString::number(i), history == i ? QStringLiteral("1") : QStringLiteral("0"));
        add(QStringLiteral("ed"), text(k::kTsEmbeddDim));
        add(QStringLiteral("dt"), text(k::kTsDelayTime));
        add(QStringLiteral("tsts"), text(k::kTsTestSamples));
        add(QStringLiteral("pm"), code(k::kTsIsTesting));
        break;
    }
    case FitnessPage:
        add(QStringLiteral("pp"), code(k::kWithParsimony));
        add(QStringLiteral("vp"), code(ks::kWithVariablePressureRate));
        add(QStringLiteral("ff"), code(k::kErrorType));
        add(QStringLiteral("sm"), code(k::kRelativeSimpleModel));
        add(QStringLiteral("rt"), text(k::kThreshold));
        add(QStringLiteral("bu"), text(ks::kBuckets));
        add(QStringLiteral("lb"), text(k::kLowerBound));
        add(QStringLiteral("ub"), text(k::kUpperBound));
        add(QStringLiteral("tpc"), text(k::kCostGainTP));
        add(QStringLiteral("tnc"), text(k::kCostGainTN));
        add(QStringLiteral("fpc"), text(k::kCostGainFP));
        add(QStringLiteral("fnc"), text(k::kCostGainFN));
        add(QStringLiteral("bi"), text(ks::kBins));
        add(QStringLiteral("ic"), text(k::kIncrement));
        add(QStringLiteral("be"), text(ks::kBetaFMeasure));
        add(QStringLiteral("re"), text(k::kReward));
        add(QStringLiteral("pu"), text(k::kPunishment));
        add(QStringLiteral("pr"), text(k::kPrecision));
        add(QStringLiteral("sr"), text(k::kSelectionRange));
        add(QStringLiteral("im"), text(ks::kInnerMargin));
        add(QStringLiteral("om"), text(ks::kOuterMargin));
        break;
    case OperatorsPage:
        add(QStringLiteral("str"), code(ks::kStrategies));
        for (int i = 0; i < 24; ++i)
            add(QString::number(i), text(ks::kGeneOperatorRates[i]));
        for (int i = 0; i < 8; ++i)
            add(QString::number(i), text(ks::kConstantOperatorRates[i]));
        break;
    case ConstantsPage:
        add(QStringLiteral("use"), code(k::kNCuse));
        add(QStringLiteral("om"), text(k::kNCnumconsts));
        add(QStringLiteral("lb"), text(k::kNClbound));
        add(QStringLiteral("ub"), text(k::kNCubound));
        add(QStringLiteral("nct"), code(k::kNCtype));
        break;
    default: break;
    }
    return query;
}

// The five model-management choices as states of (save history, append to
// history, append optimizations).
namespace {
struct HistoryRow {
    bool Save, Append, Optimizations;
};
constexpr HistoryRow kHistoryRows[5] = {
    {false, false, false}, {true, false, false}, {false, true, false}, {true, false, true}, {true, true, false}};
} // namespace

int SettingsPresenter::HistoryOption() const
{
    const bool save = Checked(QLatin1String(k::kSaveRunHistory));
    const bool append = Checked(QLatin1String(k::kAppendToHistory));
    const bool optimizations = Checked(QLatin1String(ks::kAppendOptimizations));
    for (int i = 0; i < 5; ++i)
        if (kHistoryRows[i].Save == save && kHistoryRows[i].Append == append
            && kHistoryRows[i].Optimizations == optimizations)
            return i + 1;
    return 0;
}

void SettingsPresenter::SelectHistoryOption(int option)
{
    if (IsSuspended() || !m_run || option < 1 || option > 5)
        return;
    const HistoryRow& row = kHistoryRows[option - 1];
    SetText(k::kSaveRunHistory, row.Save ? QStringLiteral("1") : QStringLiteral("0"));
    SetText(k::kAppendToHistory, row.Append ? QStringLiteral("1") : QStringLiteral("0"));
    SetText(ks::kAppendOptimizations, row.Optimizations ? QStringLiteral("1") : QStringLiteral("0"));
    m_run->SetAppendToHistory(row.Append);
    m_run->SetAppendOptimizations(row.Optimizations);
    StoreAll();
}

} // namespace settings
