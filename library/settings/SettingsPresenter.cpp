/*
 * Holds the settings panel's values as texts keyed by run parameter and moves them between the
 * run, the view and the rules that bind them. SetRun fills in absent parameters and loads the
 * texts; Edit, Step, SelectCode and SetChecked take a change, apply its rules, ask before model
 * history is lost and write back through StoreAll. One binding table drives loading, storing,
 * ranges and key filters. A suspend count blocks edits and StoreAll, and keep flags tell which
 * fitness groups defaults should pass by. Many rules compare one text with another, so the texts
 * must be loaded first.
 */
#include "library/settings/SettingsPresenter.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/RunHelpersLib.h"
#include "library/foundation/MathHelper.h"
#include "library/foundation/NumericValidationHelpers.h"
#include "interfaces/IRunPersist.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/settings/AnalysisHelper.h"
#include "interfaces/RunParameterType.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/ThresholdTypes.h"
#include "platform/engine/SettingsCheck.h"
#include "platform/automation/NumberText.h"

#include <QLocale>
#include <algorithm>
#include <QUrl>

#include <cmath>
#include <limits>

namespace settings {
namespace {

namespace k = runfile::keys;
namespace ks = runfile::keys;
namespace f = runfile::fitness;
namespace ref = runfile::fitness::reference;
using foundation::RunHelper;

constexpr double kNoMin = 1;
constexpr double kNoMax = 0; // min > max: no range
// Serves as an upper end out of practical reach for settings that have a real lower limit, so
// BoxRule can clamp both ends with one call.
constexpr double kBig = 1e300;
// The rounding-threshold type that splits logistic-regression outputs into
// buckets.
constexpr long kLogisticThreshold = 11;
// The rounding-threshold type that takes the current model's threshold.
constexpr long kActiveModelThreshold = 6;

// Box numbers of the settings that have a setting id or a rule of their own.
enum Box : int {
    // Numbers 0 to 16 double as setting ids: EditNumber passes a binding's box straight to
    // SettingsControlHelper, which looks it up in kSettingIds. Renumbering a box would therefore
    // change which edits ask before the history is cleared. Boxes from 18 up have no entry in that
    // table and so never count as affecting models.
    BoxGenes = 0,
    BoxHead = 1,
    BoxChromosomes = 2,
    BoxEmbedding = 3,
    BoxDelay = 4,
    BoxSelectionRange = 7,
    BoxPrecision = 8,
    BoxThreshold = 9,
    BoxTrainSamples = 10,
    BoxACIGenerations = 13,
    BoxACICycles = 14,
    BoxMaxComplexity = 15,
    BoxTestingPredictions = 16,
    BoxReward = 19,
    BoxPunishment = 20,
    BoxInnerMargin = 21,
    BoxOuterMargin = 22,
    BoxCostTP = 23,
    BoxCostTN = 24,
    BoxCostFP = 25,
    BoxCostFN = 26,
    BoxLowerBound = 27,
    BoxUpperBound = 28,
    BoxIncrement = 29,
    BoxBins = 30,
    BoxPredictor = 31,
    BoxParsimony = 33,
    BoxVariablePressure = 34,
    BoxBeta = 35,
    BoxBuckets = 36,
    BoxMiniBatchPeriod = 37,
    BoxTestSamples = 18,
    // Matches no setting id and no case of the switches over boxes; settings without a box are
    // told apart by their key instead.
    NoBox = -1
};

// Builds the table row by row as key, stored type, page, box, lowest and highest value. LoadValue,
// StoreAll, BoxRule and FilterFor all work from it, so a parameter without a row is neither loaded
// by Reload nor written by StoreAll. The custom fitness parameters and the engine kind are such
// cases and are stored by other methods.
std::vector<Binding> MakeBindings()
{
    std::vector<Binding> b = {
        // General Settings
        // The engine refuses these outside the same limits.
        {k::kGenes, kParamLong, GeneralPage, BoxGenes, engine::kGenesLimit.Min, engine::kGenesLimit.Max},
        {k::kHead, kParamLong, GeneralPage, BoxHead, engine::kHeadLimit.Min, engine::kHeadLimit.Max},
        {k::kChromosomes, kParamLong, GeneralPage, BoxChromosomes, engine::kPopulationLimit.Min,
         engine::kPopulationLimit.Max},
        {k::kLinkingFunction, kParamLong, GeneralPage, NoBox, kNoMin, kNoMax},
        {k::kACIEnabled, kParamBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {ks::kACIGenerations, kParamLong, GeneralPage, BoxACIGenerations, 1, 32767},
        {ks::kACICycles, kParamLong, GeneralPage, BoxACICycles, 1, 32767},
        {k::kACIMaxComplexity, kParamLong, GeneralPage, BoxMaxComplexity, 1, 65},
        {k::kTsEmbeddDim, kParamLong, GeneralPage, BoxEmbedding, 1, 32767},
        {k::kTsDelayTime, kParamLong, GeneralPage, BoxDelay, 1, 10},
        {k::kTsTestSamples, kParamLong, GeneralPage, BoxTestingPredictions, 0, 32767},
        {k::kTsIsTesting, kParamInteger, GeneralPage, NoBox, 0, 1},
        {k::kSaveRunHistory, kParamBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {k::kAppendToHistory, kParamBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {ks::kAppendOptimizations, kParamBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {k::kTrainSamples, kParamLong, GeneralPage, BoxTrainSamples, 1, kBig},
        {k::kTestSamples, kParamLong, GeneralPage, BoxTestSamples, 0, kBig},
        {k::kTrainRowSelection, kParamInteger, GeneralPage, NoBox, 0, 10},
        {k::kTestRowSelection, kParamInteger, GeneralPage, NoBox, 0, 10},
        {ks::kMiniBatchMode, kParamBoolean, GeneralPage, NoBox, kNoMin, kNoMax},
        {ks::kMiniBatchModePeriod, kParamLong, GeneralPage, BoxMiniBatchPeriod, 1, 32767},
        // Fitness Function
        {k::kErrorType, kParamInteger, FitnessPage, NoBox, kNoMin, kNoMax},
        {k::kWithParsimony, kParamBoolean, FitnessPage, NoBox, kNoMin, kNoMax},
        {ks::kParsimonyPressureRate, kParamDouble, FitnessPage, BoxParsimony, 0, 1},
        {ks::kWithVariablePressureRate, kParamBoolean, FitnessPage, NoBox, kNoMin, kNoMax},
        {ks::kVariablePressureRate, kParamDouble, FitnessPage, BoxVariablePressure, 0, 1},
        {k::kSelectionRange, kParamDouble, FitnessPage, BoxSelectionRange, 0, kBig},
        {k::kPrecision, kParamDouble, FitnessPage, BoxPrecision, 0, kBig},
        {ks::kBetaFMeasure, kParamDouble, FitnessPage, BoxBeta, 0, kBig},
        {ks::kBins, kParamLong, FitnessPage, BoxBins, 1, kBig},
        {k::kIncrement, kParamDouble, FitnessPage, BoxIncrement, 0, kBig},
        {ks::kInnerMargin, kParamDouble, FitnessPage, BoxInnerMargin, 0, kBig},
        {ks::kOuterMargin, kParamDouble, FitnessPage, BoxOuterMargin, 0, kBig},
        {k::kReward, kParamDouble, FitnessPage, BoxReward, 0, kBig},
        {k::kPunishment, kParamDouble, FitnessPage, BoxPunishment, kNoMin, kNoMax},
        {k::kLowerBound, kParamDouble, FitnessPage, BoxLowerBound, kNoMin, kNoMax},
        {k::kUpperBound, kParamDouble, FitnessPage, BoxUpperBound, kNoMin, kNoMax},
        {k::kCostGainTP, kParamDouble, FitnessPage, BoxCostTP, 0, kBig},
        {k::kCostGainTN, kParamDouble, FitnessPage, BoxCostTN, 0, kBig},
        {k::kCostGainFP, kParamDouble, FitnessPage, BoxCostFP, kNoMin, kNoMax},
        {k::kCostGainFN, kParamDouble, FitnessPage, BoxCostFN, kNoMin, kNoMax},
        {k::kThresholdType, kParamInteger, FitnessPage, NoBox, kNoMin, kNoMax},
        {k::kRelativeSimpleModel, kParamInteger, FitnessPage, NoBox, kNoMin, kNoMax},
        {k::kPredictorVariableIndex, kParamLong, FitnessPage, BoxPredictor, 0, kBig},
        {k::kThreshold, kParamDouble, FitnessPage, BoxThreshold, kNoMin, kNoMax},
        {ks::kBuckets, kParamLong, FitnessPage, BoxBuckets, 2, kBig},
        // Genetic Operators
        {ks::kStrategies, kParamInteger, OperatorsPage, NoBox, kNoMin, kNoMax},
        {ks::kStrategiesNoRand, kParamInteger, OperatorsPage, NoBox, kNoMin, kNoMax},
    };
    // The rates keep rules of their own (RateRule, Leave): no plain range.
    for (const char* key : ks::kGeneOperatorRates)
        b.push_back({key, kParamDouble, OperatorsPage, NoBox, kNoMin, kNoMax});
    // These rates carry set_ncs keys but belong to the operators page. IsRate recognises a rate by
    // that page together with the double type, so another page here would take them out of the
    // rate rules and out of the switch to the custom strategy.
    for (const char* key : ks::kConstantOperatorRates)
        b.push_back({key, kParamDouble, OperatorsPage, NoBox, kNoMin, kNoMax});
    // Numerical Constants
    b.push_back({k::kNCuse, kParamBoolean, ConstantsPage, NoBox, kNoMin, kNoMax});
    // The count of constants takes the engine's own limits, as the gene, head and chromosome
    // counts do, so a typed count is clamped before it can be stored.
    b.push_back({k::kNCnumconsts, kParamLong, ConstantsPage, NoBox, static_cast<double>(engine::kConstantsLimit.Min),
                 static_cast<double>(engine::kConstantsLimit.Max)});
    // Code 0 means whole-number constants, which get the 32-bit limits in EditNumber. SelectCode
    // refuses a code outside this range.
    b.push_back({k::kNCtype, kParamInteger, ConstantsPage, NoBox, 0, 1});
    // The two ends have no fixed limits in the table because they bound each other: BoxRule stops
    // the lower end at the upper one and the upper end at the lower one.
    b.push_back({k::kNClbound, kParamDouble, ConstantsPage, NoBox, kNoMin, kNoMax});
    b.push_back({k::kNCubound, kParamDouble, ConstantsPage, NoBox, kNoMin, kNoMax});
    return b;
}

// False for the kNoMin and kNoMax pair, since 1 <= 0 fails, while a range of 0 to 0 would still
// count. Callers must ask this before clamping, because std::clamp is undefined when the low end
// lies above the high end.
bool HasRange(const Binding& b) { return b.Min <= b.Max; }

// The five model-management choices as states of (save history, append to
// history, append optimizations).
struct HistoryRow {
    // Append and Optimizations are also handed to the run through its own setters whenever a row
    // is applied; Save goes through the parameter text alone.
    bool Save, Append, Optimizations;
};
// An option's number is its index plus 1, so {true, false, true} is option 4. The last row doubles
// as the fallback for stored switches that match no row, which ties its position to Reload.
constexpr HistoryRow kHistoryRows[5] = {
    {false, false, false}, {true, false, false}, {false, true, false}, {true, false, true}, {true, true, false}};

// What a run without a fitness-page parameter starts with. The record-based
// defaults (bins, row selections, cost/gain matrix) are worked out from the
// run in UpgradeFitnessParameters.
struct Default {
    // Value is a double whatever the type; UpgradeFitnessParameters turns it into a bool or a
    // whole number by Type before it is stored.
    const char* Key;
    long Type;
    double Value;
};
// Used only for parameters the run lacks, so changing a figure here leaves runs that already hold
// the key as they are. Defaults that depend on the chosen function come later from
// LoadFitnessDefaults and may differ: the precision is 0.1 here but 25 for the relative hits
// functions.
constexpr Default kFitnessDefaults[] = {
    {k::kPredictorVariableIndex, kParamLong, 0},
    {k::kReward, kParamDouble, 1},
    {k::kPunishment, kParamDouble, -2},
    {ks::kInnerMargin, kParamDouble, 0.1},
    {ks::kOuterMargin, kParamDouble, 0.25},
    {k::kIncrement, kParamDouble, 1},
    {k::kWithParsimony, kParamBoolean, 0},
    {ks::kParsimonyPressureRate, kParamDouble, 0.15},
    {ks::kWithVariablePressureRate, kParamBoolean, 0},
    {ks::kVariablePressureRate, kParamDouble, 0.01},
    {k::kSelectionRange, kParamDouble, 10},
    {k::kPrecision, kParamDouble, 0.1},
    {ks::kBetaFMeasure, kParamDouble, 1},
    {k::kLowerBound, kParamDouble, -1e300},
    {k::kUpperBound, kParamDouble, 1e300},
    {k::kThresholdType, kParamInteger, 1},
    {k::kRelativeSimpleModel, kParamInteger, 0},
    {k::kThreshold, kParamDouble, 0.5},
    {ks::kBuckets, kParamLong, 10},
    {ks::kMiniBatchMode, kParamBoolean, 0},
    {ks::kMiniBatchModePeriod, kParamLong, 1},
};

// Presets of the strategies for the 32 rate positions, in the order of the
// page. A logic-synthesis run takes 0 for the two fine-tuning operators.
struct Preset {
    // Rate is an index for RateKey, not a place on the page. The four figures are the rates under
    // the four fixed strategies; the custom strategy has no column because it leaves the rates
    // alone.
    int Rate; // 0-23 gene operator rates, 24-31 random-constant rates
    double Optimal, ConstantFine, ModelFine, Subset;
};
// Lists each rate index from 0 to 31 once, in the same order as RatePositions. ApplyStrategyRates
// walks all the rows, so a rate left out would keep the figure of the previous strategy.
constexpr Preset kPresets[32] = {
    {0, 0.00206, 0, 0, 0},
    {8, 0.00206, 0, 0, 0.00635},
    {9, 0.00546, 0, 0.014, 0},
    {10, 0.00546, 0, 0.014, 0.0082},
    {23, 0.00546, 0, 0.014, 0},
    {11, 0.00546, 0, 0.014, 0.0082},
    {12, 0.00546, 0, 0, 0.0082},
    {13, 0.00546, 0, 0.014, 0.0082},
    {14, 0.00546, 0, 0, 0.0082},
    {1, 0.00546, 0, 0, 0.0082},
    {15, 0.00546, 0, 0.014, 0.0082},
    {16, 0.00546, 0, 0.014, 0},
    {6, 0.00546, 0, 0, 0.0082},
    {7, 0.00546, 0, 0, 0.0082},
    {17, 0.00141, 0, 0, 0.00183},
    {18, 0.00755, 0, 0, 0.0036},
    {19, 0.00755, 0, 0, 0.0036},
    {2, 0.00277, 0, 0, 0.0028},
    {3, 0.00277, 0, 0, 0.0028},
    {4, 0.00277, 0, 0.0129, 0.0028},
    {5, 0.00277, 0, 0, 0.0028},
    {20, 0.0026, 0, 0, 0},
    {21, 0.00102, 0.0132, 0.00132, 0.00232},
    {22, 0.0026, 0.0716, 0.0716, 0.00338},
    {24 + 0, 0.00206, 0.0328, 0.0328, 0.00268},
    {24 + 4, 0.00206, 0.0728, 0.0728, 0.00468},
    {24 + 5, 0.000085, 0.00011, 0.00011, 0.00011},
    {24 + 7, 0.00123, 0, 0, 0.0016},
    {24 + 1, 0.00206, 0.014, 0.014, 0.00268},
    {24 + 3, 0.00546, 0.014, 0.014, 0.0082},
    {24 + 2, 0.00546, 0.014, 0.014, 0.0082},
    {24 + 6, 0.00546, 0.014, 0.014, 0.0082},
};

// Maps 0-23 to the gene operator keys and 24-31 to the random-constant keys: 28 is 24 + 4 and
// gives set_ncs#NCConstantFineTuning. The index is not checked, so callers must stay within 0 to
// 31.
const char* RateKey(int rate)
{
    return rate < 24 ? ks::kGeneOperatorRates[rate] : ks::kConstantOperatorRates[rate - 24];
}

// The 24 gene operators' and the 8 random-constant operators' rates.
bool IsRate(const Binding& b) { return b.PageIndex == OperatorsPage && b.Type == kParamDouble; }
// Compares the characters of the keys rather than their addresses, so the result does not depend
// on which header's constant the binding was built from.
bool IsConstantRate(const Binding& b)
{
    return std::any_of(std::begin(ks::kConstantOperatorRates), std::end(ks::kConstantOperatorRates),
                       [&b](const char* key) { return QLatin1String(key) == QLatin1String(b.Key); });
}
// The gene operators whose rates are held within 0 and 1: the first eight.
constexpr std::ptrdiff_t kBoundedRates = 8;

// Pairs each code with its display name and keeps the order given, so the callers below decide the
// order of the list.
CodedList Named(std::initializer_list<long> codes)
{
    CodedList list;
    for (long code : codes)
        list.emplace_back(code, foundation::RunHelpersLib::GetFitnessFunctionName(code));
    return list;
}

// The same from runs of codes, in order.
CodedList Named(std::initializer_list<std::initializer_list<long>> runs)
{
    // Flattens the runs into one list without looking for duplicates: a code named in two runs
    // would appear twice.
    CodedList list;
    for (const auto& run : runs)
        for (long code : run)
            list.emplace_back(code, foundation::RunHelpersLib::GetFitnessFunctionName(code));
    return list;
}

// Runs of the fitness lists that classification and logistic regression share.
constexpr std::initializer_list<long> kRoc = {f::kClassRocMeasure, f::kClassBoundedRoc, f::kClassRocWithMSE};
constexpr std::initializer_list<long> kMargins = {f::kClassDualMargin,
                                                  f::kClassMarginWithPenalty,
                                                  f::kClassTripleMargin,
                                                  f::kClassBoundedTripleMargin,
                                                  f::kClassEnhancedTripleMargin,
                                                  f::kClassBoundedEnhancedTripleMargin,
                                                  f::kClassEntropy,
                                                  f::kClassEntropyWithMSE,
                                                  f::kClassPurity,
                                                  f::kClassPurityWithMSE};
// Ends with the custom function, so a list that closes with this run needs no entry of its own for
// it.
constexpr std::initializer_list<long> kSharedTail = {f::kClassPositiveCorrel,
                                                     f::kClassPositiveCorrelWithMSE,
                                                     f::kClassBoundedPositiveCorrel,
                                                     f::kClassVariation,
                                                     f::kClassMSE,
                                                     f::kClassRMSE,
                                                     f::kClassMAE,
                                                     f::kClassRSE,
                                                     f::kClassRRSE,
                                                     f::kClassRAE,
                                                     f::kClassRSE2,
                                                     f::kClassRRSE2,
                                                     f::kClassRAE2,
                                                     f::kClassEnhancedMSE,
                                                     f::kClassEnhancedMAE,
                                                     f::kClassEnhancedRSE,
                                                     f::kClassEnhancedRAE,
                                                     f::kClassEnhancedRSE2,
                                                     f::kClassEnhancedRAE2,
                                                     f::kClassHitsWithPunishment,
                                                     f::kClassCostGainMatrix,
                                                     f::kClassSensitivitySpecificity,
                                                     f::kClassPpvNpv,
                                                     f::kClassSSPN,
                                                     f::kClassFMeasure,
                                                     f::kClassJaccardSimilarity,
                                                     f::kClassMatthewsCorrel,
                                                     f::kClassMatthewsCorrelWithMSE,
                                                     f::kClassFalseBalance,
                                                     f::kClassEnhancedFalseBalance,
                                                     f::kClassRelativeFalseBalance,
                                                     f::kClassEnhancedRelativeFalseBalance,
                                                     f::kClassUnsupervisedFeatures,
                                                     f::kCustom};

} // namespace

// Built on the first call and never changed afterwards, so the pointers FindBinding returns stay
// valid while the program runs and may be held across edits.
const std::vector<Binding>& Bindings()
{
    static const std::vector<Binding> bindings = MakeBindings();
    return bindings;
}

// A plain search through the rows. nullptr means that the key is not a bound setting, and Edit,
// Step, Leave, SelectCode and SetChecked all refuse such a key.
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
// The flag decides what EditNumber does when the run has models: a setting marked true gets a
// question and, on yes, the history is cleared, while other edits only mark the run and tell the
// host. The rounding threshold is marked true here, yet EditNumber leaves it out by its box
// number.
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

// Id 3 gives "the Embedding Dimension"; id 16 is a count and gives "the number of Testing
// Predictions". An unknown id and an empty phrase both give an empty string, which EditNumber
// takes as nothing to ask about.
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
    // SelectCode accepts a fitness code only when it is in the list of the run's category, so a
    // function missing from a list here cannot be chosen in such a run. The custom function closes
    // each of the four lists.
    switch (category) {
    case Classification:
        return Named({kRoc,
                      {f::kClassRankMeasure, f::kClassBoundedRank, f::kClassRankWithMSE, f::kClassMaximumLikelihood,
                       f::kClassHingeLoss, f::kClassLogisticRMSE},
                      kMargins,
                      kSharedTail});
    case LogicSynthesis:
        return Named({f::kLogicHitsWithPunishment,
                      f::kLogicCostGainMatrix,
                      f::kLogicSensitivitySpecificity,
                      f::kLogicPpvNpv,
                      f::kLogicSSPN,
                      f::kLogicFMeasure,
                      f::kLogicJaccardSimilarity,
                      f::kLogicMatthewsCorrel,
                      f::kLogicMatthewsCorrelWithMSE,
                      f::kLogicEntropy,
                      f::kLogicEntropyWithMSE,
                      f::kLogicPurity,
                      f::kLogicPurityWithMSE,
                      f::kLogicPositiveCorrel,
                      f::kLogicPositiveCorrelWithMSE,
                      f::kLogicEnhancedMSE,
                      f::kLogicEnhancedMAE,
                      f::kLogicEnhancedRSE,
                      f::kLogicEnhancedRAE,
                      f::kLogicEnhancedRSE2,
                      f::kLogicEnhancedRAE2,
                      f::kCustom});
    case LogisticRegression:
        return Named({kRoc,
                      {f::kLogRegSymmetricRoc, f::kLogRegBoundedSymmetricRoc, f::kClassRankMeasure,
                       f::kClassBoundedRank, f::kClassRankWithMSE, f::kLogRegQuantileSpread,
                       f::kLogRegBoundedQuantileSpread, f::kLogRegQuantileSpreadWithMSE, f::kLogRegMaximumLikelihood,
                       f::kLogRegHingeLoss, f::kLogRegLogisticRMSE},
                      kMargins,
                      {f::kLogRegRSquare, f::kLogRegBoundedRSquare},
                      kSharedTail});
    // Function finding and time series share this list, as does any category without a case of its
    // own.
    default:
        return Named({f::kRelativeHitsWithRMSE,
                      f::kRelativeHitsWithRRSE,
                      f::kRelativeHitsWithRRSE2,
                      f::kAbsoluteHitsWithRMSE,
                      f::kAbsoluteHitsWithRRSE,
                      f::kAbsoluteHitsWithRRSE2,
                      f::kRelativeErrorWithSR,
                      f::kRelativeErrorHits,
                      f::kAbsoluteErrorWithSR,
                      f::kAbsoluteErrorHits,
                      f::kTrendsWithPunishment,
                      f::kBoundedTrends,
                      f::kTrendsR2WithPunishment,
                      f::kBoundedTrendsR2,
                      f::kMSE,
                      f::kRMSE,
                      f::kMAE,
                      f::kRSE,
                      f::kRRSE,
                      f::kRAE,
                      f::kRSE2,
                      f::kRRSE2,
                      f::kRAE2,
                      f::kWeightedMSE,
                      f::kWeightedRMSE,
                      f::kWeightedMAE,
                      f::kWeightedRSE,
                      f::kWeightedRRSE,
                      f::kWeightedRAE,
                      f::kWeightedRSE2,
                      f::kWeightedRRSE2,
                      f::kWeightedRAE2,
                      f::kEnhancedMSE,
                      f::kEnhancedMAE,
                      f::kEnhancedRSE,
                      f::kEnhancedRAE,
                      f::kEnhancedRSE2,
                      f::kEnhancedRAE2,
                      f::kQuantileMSE,
                      f::kQuantileRMSE,
                      f::kQuantileMAE,
                      f::kQuantileRSE,
                      f::kQuantileRRSE,
                      f::kQuantileRAE,
                      f::kRSquare,
                      f::kBoundedRSquare,
                      f::kPositiveCorrel,
                      f::kBoundedPositiveCorrel,
                      f::kUnsupervisedFeatures,
                      f::kCustom});
    }
}

CodedList LinkingFunctions(long category)
{
    // Logic runs link their genes by logic functions, all others by arithmetic ones. The two sets
    // of codes do not overlap, so SelectCode refuses a code of the wrong kind, such as 0
    // (Addition) in a logic run.
    if (category == LogicSynthesis)
        return {{10001, QStringLiteral("And")},           {10002, QStringLiteral("Or")},
                {10003, QStringLiteral("Nand")},          {10004, QStringLiteral("Nor")},
                {10005, QStringLiteral("Xor")},           {10006, QStringLiteral("Nxor")},
                {10022, QStringLiteral("Less Than")},     {10023, QStringLiteral("Greater Than")},
                {10024, QStringLiteral("Less Or Equal")}, {10025, QStringLiteral("Greater Or Equal")}};
    return {{0, QStringLiteral("Addition")}, {1, QStringLiteral("Subtraction")}, {2, QStringLiteral("Multiplication")},
            {3, QStringLiteral("Division")}, {98, QStringLiteral("Avg2")},       {92, QStringLiteral("Min")},
            {95, QStringLiteral("Max")}};
}

CodedList RowSelectionSchemes()
{
    // The order matters beyond display: the overload that takes a category cuts this list from its
    // end. The schemes that keep the order of the records therefore come first, the two random
    // ones next and the two balanced ones last.
    return {{0, QStringLiteral("All")},
            {1, QStringLiteral("Top n")},
            {6, QStringLiteral("Bottom n")},
            {10, QStringLiteral("Top Half")},
            {9, QStringLiteral("Bottom Half")},
            {7, QStringLiteral("Odd Cases")},
            {8, QStringLiteral("Even Cases")},
            {2, QStringLiteral("Random")},
            {3, QStringLiteral("Shuffled")},
            {4, QStringLiteral("Balanced Random")},
            {5, QStringLiteral("Balanced Shuffled")}};
}

CodedList RowSelectionSchemes(long category)
{
    // 7 entries leave All to Even Cases, 9 add Random and Shuffled, and the full 11 include the
    // balanced pair. A scheme inserted into the list above would shift both cuts.
    CodedList list = RowSelectionSchemes();
    // Time series keep the order of their records; balancing needs classes.
    if (category == TimeSeries)
        list.resize(7);
    else if (category == FunctionFinding)
        list.resize(9);
    return list;
}

CodedList RoundingThresholdTypes()
{
    // The codes stand in the order of the list, not in number order. SelectCode uses the same list
    // to decide which threshold types it takes.
    CodedList list;
    for (long code : {1, 11, 12, 5, 13, 2, 7, 8, 9, 3, 4, 10, 0, 6})
        list.emplace_back(code, foundation::RunHelpersLib::GetRoundingThresholdName(code));
    return list;
}

CodedList ReferenceModels(long category)
{
    // A logic run gets four reference models and any other run six; the random target output and
    // the predictor variable are in both sets.
    const std::initializer_list<long> logic = {ref::kTargetMajority, ref::kMajoritySimpleModel,
                                               ref::kRandomTargetOutput, ref::kPredictorVariable};
    const std::initializer_list<long> other = {ref::kTargetAverage,      ref::kTargetMidrange,
                                               ref::kTargetMedian,       ref::kAverageSimpleModel,
                                               ref::kRandomTargetOutput, ref::kPredictorVariable};
    CodedList list;
    for (long code : category == LogicSynthesis ? logic : other)
        list.emplace_back(code, foundation::RunHelpersLib::GetReferenceModelName(code, -1));
    return list;
}

CodedList StrategyList(bool withConstants)
{
    // Constant fine-tuning is left out when there are no random constants to tune, which leaves
    // four strategies instead of five.
    CodedList list;
    for (long id : {OptimalEvolution, ConstantFineTuning, ModelFineTuning, SubsetSelection, CustomStrategy})
        if (withConstants || id != ConstantFineTuning)
            list.emplace_back(id, RunHelper::GetStrategyName(id));
    return list;
}

// Works out from the fitness code and the category alone which parameter groups the page shows and
// enables; it reads neither run nor texts. Later lines add to or replace what earlier ones set, so
// the order of the blocks counts: the custom function replaces the matrix and bounds flags taken
// from the catalogue.
FitnessLayout LayoutFor(long fitnessId, long category)
{
    const long c = fitnessId;
    const auto in = [c](std::initializer_list<long> ids) { return std::find(ids.begin(), ids.end(), c) != ids.end(); };
    // Logic synthesis is left out on purpose of the rules below: it has a cost/gain matrix but
    // neither a rounding threshold nor buckets.
    const bool classes = category == Classification || category == LogisticRegression;
    FitnessLayout layout;
    layout.CostGainMatrix = f::UsesCostGainMatrix(c);
    layout.Bounds = f::UsesBounds(c);
    layout.Increment = f::UsesIncrement(c);
    layout.ReferenceModel = f::UsesRelativeSimpleModel(c);
    layout.RewardPunishment = f::UsesReward(c);
    layout.RoundingThreshold = classes;
    layout.Buckets = category == LogisticRegression;
    layout.Custom = c == f::kCustom;

    layout.Defaults = classes;
    layout.CostGainShown = layout.CostGainEnabled = layout.CostGainMatrix;
    // A function that takes no bounds still shows them, disabled, except in logic synthesis, where
    // they are hidden altogether.
    layout.BoundsShown = category != LogicSynthesis || layout.Bounds;
    layout.BoundsEnabled = layout.Bounds;
    if (layout.CostGainMatrix || layout.Bounds || layout.Increment)
        layout.Defaults = true;
    // Logistic regression shows the threshold type but never enables it. In classification the
    // likelihood, logistic RMSE and hinge loss functions lock it as well, which goes with
    // LoadFitnessDefaults putting their threshold at 0.
    layout.ThresholdEnabled =
        category == Classification && !in({f::kClassMaximumLikelihood, f::kClassLogisticRMSE, f::kClassHingeLoss});
    if (in({f::kClassFMeasure, f::kLogicFMeasure}))
        layout.Beta = layout.Defaults = true;
    if (in({f::kRelativeErrorWithSR, f::kAbsoluteErrorWithSR}))
        layout.SelectionRange = layout.Precision = layout.Defaults = true;
    if (in({f::kRelativeErrorHits, f::kAbsoluteErrorHits, f::kRelativeHitsWithRMSE, f::kRelativeHitsWithRRSE,
            f::kRelativeHitsWithRRSE2, f::kAbsoluteHitsWithRMSE, f::kAbsoluteHitsWithRRSE, f::kAbsoluteHitsWithRRSE2}))
        layout.Precision = layout.Defaults = true;
    if (in({f::kClassHitsWithPunishment, f::kLogicHitsWithPunishment, f::kTrendsWithPunishment, f::kBoundedTrends,
            f::kTrendsR2WithPunishment, f::kBoundedTrendsR2, f::kRSquare, f::kMSE, f::kRMSE, f::kMAE, f::kRSE, f::kRRSE,
            f::kRAE, f::kPositiveCorrel}))
        layout.Defaults = true;
    // For the custom function the groups follow the category instead of the catalogue: the matrix
    // for classification, logistic regression and logic synthesis, the bounds for every category
    // but logic synthesis.
    if (c == f::kCustom) {
        layout.CostGainShown = layout.CostGainEnabled = classes || category == LogicSynthesis;
        layout.BoundsShown = category != LogicSynthesis;
        layout.BoundsEnabled = layout.BoundsShown;
        layout.Defaults = true;
    }
    // Only the dual margin has two margins. For the variant with a penalty Layout captions the
    // single box "Margin:" instead of "Inner Margin:".
    if (in({f::kClassDualMargin, f::kClassMarginWithPenalty})) {
        layout.InnerMargin = layout.Defaults = true;
        layout.OuterMargin = c == f::kClassDualMargin;
    }
    // These take the matrix only when the engine says so; the page shows it.
    if (in({f::kLogRegRSquare, f::kLogicMatthewsCorrelWithMSE, f::kClassMatthewsCorrelWithMSE, f::kLogRegSymmetricRoc,
            f::kClassPositiveCorrelWithMSE, f::kLogicPositiveCorrelWithMSE}))
        layout.CostGainShown = true;
    // Tested as a range of codes, so it relies on the quantile functions having neighbouring
    // numbers; one added outside the range would get no row for its bins.
    if (c >= f::kQuantileMSE && c <= f::kQuantileRAE)
        layout.Bins = layout.Defaults = true;
    return layout;
}

const std::vector<RatePosition>& RatePositions()
{
    // The caption is what CopyRatesText writes in front of each rate. The 24 gene operators come
    // before the 8 random-constant ones, and that split must hold: CopyRatesText stops at the
    // first constant rate and PasteRatesText takes only the first 24 lines when constants are off.
    static const std::vector<RatePosition> positions = {{0, "Mutation:"},
                                                        {8, "Function Insertion:"},
                                                        {9, "Leaf Mutation:"},
                                                        {10, "Biased Leaf Mutation:"},
                                                        {23, "Conservative Mutation:"},
                                                        {11, "Conservative Function Mutation:"},
                                                        {12, "Permutation:"},
                                                        {13, "Conservative Permutation:"},
                                                        {14, "Biased Mutation:"},
                                                        {1, "Inversion:"},
                                                        {15, "Tail Inversion:"},
                                                        {16, "Tail Mutation:"},
                                                        {6, "IS Transposition: "},
                                                        {7, "RIS Transposition:"},
                                                        {17, "Stumbling Mutation:"},
                                                        {18, "Uniform Recombination:"},
                                                        {19, "Uniform Gene Recombination:"},
                                                        {2, "One-Point Recombination:"},
                                                        {3, "Two-Point Recombination:"},
                                                        {4, "Gene Recombination:"},
                                                        {5, "Gene Transposition:"},
                                                        {20, "Random Chromosomes:"},
                                                        {21, "Random Cloning:"},
                                                        {22, "Best Cloning:"},
                                                        {24 + 0, "RNC Mutation:"},
                                                        {24 + 4, "Constant Fine-Tuning:"},
                                                        {24 + 5, "Constant Range Finding:"},
                                                        {24 + 7, "Constant Insertion:"},
                                                        {24 + 1, "Dc Mutation:"},
                                                        {24 + 3, "Dc Inversion:"},
                                                        {24 + 2, "Dc IS Transposition:"},
                                                        {24 + 6, "Dc Permutation:"}};
    return positions;
}

bool FilterAccepts(KeyFilter filter, QChar typed)
{
    using foundation::NumericValidationHelpers;
    // Codes below 32 are control characters such as backspace (8). They have to pass whatever the
    // filter is, or the box could not be edited from the keyboard.
    const ushort code = typed.unicode();
    if (code < 32 || filter == KeyFilter::None)
        return true;
    switch (filter) {
    case KeyFilter::Digits: return NumericValidationHelpers::FilterDigitKey(code) != 0;
    case KeyFilter::SignedInteger: return NumericValidationHelpers::FilterSignedIntegerKey(code) != 0;
    case KeyFilter::Binary: return NumericValidationHelpers::FilterBinaryKey(code) != 0;
    case KeyFilter::Scientific: return NumericValidationHelpers::FilterScientificKey(code) != 0;
    case KeyFilter::Real: return NumericValidationHelpers::FilterRealKey(code) != 0;
    case KeyFilter::SignedReal: return NumericValidationHelpers::FilterSignedRealKey(code) != 0;
    case KeyFilter::PositiveReal: return NumericValidationHelpers::FilterPositiveRealKey(code) != 0;
    case KeyFilter::None: break;
    }
    return true;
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
    // Qt reads inf and nan as numbers, so they are turned away here. Callers that heed the result
    // never pass one on to the clamps and roundings.
    return ok && std::isfinite(value);
}

QString SettingsPresenter::FormatNumber(double value)
{
    // Also turns a negative zero into a plain 0, which matters to LoadFitnessDefaults, where the
    // two bounds are compared with the text 0.
    if (value == 0)
        return QStringLiteral("0");
    // Plain decimals for the numbers a user types; exponents for the extremes
    // (the open bounds are +-1E+300).
    // Worked-out defaults such as 190.2 + 95.1 carry binary noise in the last
    // digit (285.29999999999995): the figure shown has the 15 significant
    // digits every other figure has, then no trailing zeros.
    double shown = value;
    // The value goes through a fixed text and back to lose the noise; when that text cannot be
    // read, the raw value is shown.
    if (!automation::NumberText::ParseFixed(automation::NumberText::FormatFixed(value), shown))
        shown = value;
    const double size = std::fabs(shown);
    // Sizes from 0.000001 to just under 1E+15 are written in plain decimals, so 285.3 stays 285.3,
    // while 1e300 becomes 1E+300. The C locale writes a point and no thousands separators, so
    // swapping that one point for the user's decimal sign gives a text ParseNumber reads back.
    const char format = size >= 1e-6 && size < 1e15 ? 'f' : 'g';
    QString text = QLocale::c().toString(shown, format, QLocale::FloatingPointShortest).toUpper();
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString SettingsPresenter::ConstantsConfirmationText()
{
    return QStringLiteral("If you change this setting all the Models in the Run History will be deleted.\r\n\r\n"
                          "Are you sure you want to proceed?");
}

QString SettingsPresenter::ConfirmationText(const QString& phrase)
{
    // The phrase lands in the middle of the sentence, so it has to start in lower case with its
    // article, as "the Head Size" does.
    return QStringLiteral("If you change ") + phrase
           + QStringLiteral(" all the\r\nModels in the Run History will be "
                            "deleted.\r\n\r\nAre you sure you want to proceed?");
}

void SettingsPresenter::SetSuspended(bool suspend)
{
    // Counts rather than switches, so nested suspends need as many resumes: two suspends and one
    // resume still leave the presenter suspended. A resume without a suspend is ignored and cannot
    // push the count below 0.
    if (suspend)
        ++m_suspend;
    else if (m_suspend > 0)
        --m_suspend;
}

// The upgrade must come before Reload, because Reload gives a text only to parameters the run
// already has. With a null run the method stops once the pointer is set.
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
    // Stores a value only when the run has no such parameter, so a second pass over the same run
    // changes nothing and a value already there is never overwritten.
    const auto add = [run](const char* key, const QVariant& value, long type) {
        if (!RunHelper::HasParam(QLatin1String(key), run))
            RunHelper::StoreParam(QLatin1String(key), value, type, run);
    };
    for (const Default& d : kFitnessDefaults) {
        add(d.Key,
            d.Type == kParamDouble    ? QVariant(d.Value)
            : d.Type == kParamBoolean ? QVariant(d.Value != 0)
                                      : QVariant(static_cast<qlonglong>(d.Value)),
            d.Type);
    }
    // A negative stored count is treated as 0. The bins are a third of the records by whole-number
    // division: 100 records give 33.
    const long trainSamples = std::max(0L, RunHelper::GetParamLong(QLatin1String(k::kTrainSamples), run));
    add(ks::kBins, static_cast<qlonglong>(trainSamples / 3), kParamLong);
    // A sample smaller than its data set was drawn from the top of it.
    const auto rows = [run](int code) -> long {
        auto data = run->HasDataSet(code) ? run->GetDataset(code) : nullptr;
        return data ? data->Rows() : 0;
    };
    // With 80 samples of 100 records the scheme becomes 1 (Top n); with all 100 it becomes 0
    // (All). A missing data set has 0 rows here and so also gives 0.
    add(k::kTrainRowSelection, static_cast<qlonglong>(trainSamples < rows(1) ? 1 : 0), kParamInteger);
    // Without a testing set no validation scheme is added. When the run holds none either, its
    // text stays absent and Code reads it as -1.
    if (run->HasTestingSet()) {
        const long testSamples = std::max(0L, RunHelper::GetParamLong(QLatin1String(k::kTestSamples), run));
        add(k::kTestRowSelection, static_cast<qlonglong>(testSamples < rows(2) ? 1 : 0), kParamInteger);
    }
    const long category = run->ProblemCategory();
    const bool classes = category == Classification || category == LogicSynthesis || category == LogisticRegression;
    // The matrix of a run with classes weighs each class by the other's
    // share of the training records.
    double matrix[4] = {0, 0, 0, 0};
    // Passing -1 as the scheme skips the balanced case, so the matrix comes from the class shares
    // whatever the run's row selection is. The result is not looked at because the array holds 1
    // and -1 even when the shares cannot be read. Runs without classes store four zeros.
    if (classes)
        CostGainFromClasses(run, -1, matrix);
    add(k::kCostGainTP, matrix[0], kParamDouble);
    add(k::kCostGainTN, matrix[1], kParamDouble);
    add(k::kCostGainFP, matrix[2], kParamDouble);
    add(k::kCostGainFN, matrix[3], kParamDouble);
}

// Rebuilds all texts from the run. Loading comes first, since each adjustment after it reads
// loaded texts: the bucket default needs the training count, the keep flags need the fitness code
// and the mini-batch switch needs the row selection. Corrected texts reach the run's parameters
// with the next StoreAll, except the bucket count, which ResetBuckets stores at once.
void SettingsPresenter::Reload()
{
    m_texts.clear();
    std::fill(std::begin(m_keep), std::end(m_keep), false);
    if (!m_run)
        return;
    for (const Binding& b : Bindings())
        LoadValue(b);
    // Number gives 0 for an absent text, so a run without any bucket count gets one here too, not
    // just a run with a count of 0 or less.
    if (Number(ks::kBuckets) <= 0)
        ResetBuckets();
    // Logic synthesis with random constants shows "Integer" only; it is
    // stored with the next save.
    if (Category() == LogicSynthesis && Checked(QLatin1String(k::kNCuse)))
        SetText(k::kNCtype, QStringLiteral("0"));
    LayoutFitnessParameters();
    UpdateMiniBatch();
    // HistoryOption gives 0 when the three switches match no row, for example append and
    // optimizations on with save off. A run that lacks the save parameter is left as it is.
    if (HistoryOption() == 0 && RunHelper::HasParam(QLatin1String(k::kSaveRunHistory), m_run.get())) {
        // Switches that match no choice are read as the last choice.
        const HistoryRow& row = kHistoryRows[4];
        SetText(k::kSaveRunHistory, row.Save ? QStringLiteral("1") : QStringLiteral("0"));
        SetText(k::kAppendToHistory, row.Append ? QStringLiteral("1") : QStringLiteral("0"));
        SetText(ks::kAppendOptimizations, row.Optimizations ? QStringLiteral("1") : QStringLiteral("0"));
        m_run->SetAppendToHistory(row.Append);
        m_run->SetAppendOptimizations(row.Optimizations);
    }
    if (m_view)
        m_view->HistoryOptionShown(HistoryOption());
}

void SettingsPresenter::ResetSamplingValues()
{
    if (!m_run)
        return;
    // Loads the run's stored values again, which discards texts not yet stored. The bucket count
    // is then worked out afresh from the training records, even when the run held a usable one.
    Reload();
    ResetBuckets();
}

void SettingsPresenter::ResetSamplingToAll()
{
    if (!m_run)
        return;
    // SetNumber writes the two schemes directly, without the file save and the host call that
    // SelectCode adds. Outside time series a scheme of 0 rules out mini-batches, so that switch is
    // brought in line before everything is stored.
    Reload();
    SetNumber(k::kTrainRowSelection, 0);
    SetNumber(k::kTestRowSelection, 0);
    ResetBuckets();
    UpdateMiniBatch();
    StoreAll();
}

// Turns a stored parameter into the text its box shows. A parameter the run lacks gets no text, so
// Store skips it later and merely loading and storing a run does not add parameters to it.
void SettingsPresenter::LoadValue(const Binding& b)
{
    const QString key = QLatin1String(b.Key);
    if (!RunHelper::HasParam(key, m_run.get()))
        return;
    const QVariant value = RunHelper::GetParamSafe(key, m_run.get());
    QString text;
    if (b.Type == kParamBoolean) {
        // Takes the words true and false in any case, and otherwise any number other than 0, so a
        // stored -1 counts as switched on.
        const QString raw = value.toString().trimmed().toLower();
        text = (raw == QLatin1String("true") || (raw != QLatin1String("false") && value.toDouble() != 0))
                   ? QStringLiteral("1")
                   : QStringLiteral("0");
    } else {
        double number = 0;
        bool ok = ParseNumber(value.toString(), number);
        // A second attempt lets the variant convert itself when its text form is not readable as a
        // number here.
        if (!ok)
            number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number)) {
            // A value that is no number ('abc', NULL) shows as the run holds
            // it; the check before a run refuses it in those words, and it
            // is never stored back as a number.
            m_texts[key] = value.toString();
            return;
        }
        // A whole-number setting stored as 2.6 shows as 3; llround takes halves away from zero, so
        // 2.5 shows as 3 as well.
        text = b.Type == kParamDouble ? FormatNumber(number) : QString::number(std::llround(number));
    }
    m_texts[key] = text;
}

QString SettingsPresenter::Text(const QString& key) const
{
    // Looks the key up without inserting it. An absent key must stay absent, because Store takes
    // its absence as a reason to leave the run's parameter alone.
    auto it = m_texts.find(key);
    return it == m_texts.end() ? QString() : it->second;
}

bool SettingsPresenter::Checked(const QString& key) const { return Text(key) == QLatin1String("1"); }

long SettingsPresenter::Code(const QString& key) const
{
    // -1 means that there is no readable whole number. LayoutFitnessParameters and HelpContext
    // take a negative code as nothing chosen.
    bool ok = false;
    const long code = Text(key).toLong(&ok);
    return ok ? code : -1;
}

double SettingsPresenter::Number(const char* key) const
{
    // Starts at 0, which an absent or empty text leaves in place. Code that must tell 0 from no
    // value, such as Store, parses the text itself.
    double value = 0;
    ParseNumber(Text(QLatin1String(key)), value);
    return value;
}

void SettingsPresenter::SetText(const char* key, const QString& text) { m_texts[QLatin1String(key)] = text; }

void SettingsPresenter::SetNumber(const char* key, double value)
{
    // Writes the number in the form of its stored type: decimals for a double, a rounded whole
    // number for everything else, an unknown key included. No limit is applied and nothing is
    // asked or stored; that is up to the caller.
    const Binding* b = FindBinding(QLatin1String(key));
    SetText(key, b && b->Type == kParamDouble ? FormatNumber(value) : QString::number(std::llround(value)));
}

long SettingsPresenter::Category() const { return m_run ? m_run->ProblemCategory() : FunctionFinding; }

long SettingsPresenter::EngineKind() const
{
    if (!m_run)
        return 0;
    // Kinds below 2 go without random constants and kinds from 2 up with them, so a stored kind of
    // 1 becomes 3 while the switch is on and goes back to 1 when it is off. Reading the shown text
    // lets chromosome lengths be judged before the new kind is stored.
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
    // Falls back to 2 when the run has no function set or reports no arity, so that a chromosome
    // length can still be worked out.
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

// Collects from the texts and the run what the view is to show, enable and lock; nothing is
// changed here. The maps are filled from top to bottom and a later entry for the same key replaces
// an earlier one.
PanelLayout SettingsPresenter::Layout() const
{
    const auto on = [this](const char* key) { return Checked(QLatin1String(key)); };
    const auto code = [this](const char* key) { return Code(QLatin1String(key)); };
    PanelLayout p;
    const long category = Category();
    // Within this method f is the layout stored in p and hides the fitness namespace alias of the
    // same name.
    const FitnessLayout& f = p.Fitness = CurrentLayout();
    p.FitnessName = foundation::RunHelpersLib::GetFitnessFunctionName(code(k::kErrorType));
    const auto row = [&p](const char* key, bool shown) { p.Rows[QLatin1String(key)] = shown; };
    const auto enable = [&p](std::initializer_list<const char*> keys, bool enabled) {
        for (const char* key : keys)
            p.Enabled[QLatin1String(key)] = enabled;
    };

    p.TimeSeries = category == TimeSeries;
    // Code gives -1 when the mode has no text, which leaves the count disabled just as prediction
    // mode (0) does.
    enable({k::kTsTestSamples}, code(k::kTsIsTesting) == 1);
    enable({ks::kACIGenerations, ks::kACICycles, k::kACIMaxComplexity}, on(k::kACIEnabled));

    // The fitness page: the groups of the chosen function.
    enable({k::kCostGainTP, k::kCostGainTN, k::kCostGainFP, k::kCostGainFN}, f.CostGainEnabled);
    enable({k::kLowerBound, k::kUpperBound}, f.BoundsEnabled);
    row(k::kSelectionRange, f.SelectionRange);
    row(k::kPrecision, f.Precision);
    row(ks::kBetaFMeasure, f.Beta);
    row(ks::kBins, f.Bins);
    row(k::kIncrement, f.Increment);
    row(ks::kInnerMargin, f.InnerMargin);
    row(ks::kOuterMargin, f.OuterMargin);
    p.InnerMarginCaption = f.OuterMargin ? QStringLiteral("Inner Margin:") : QStringLiteral("Margin:");
    row(k::kRelativeSimpleModel, f.ReferenceModel);
    // The index of the variable matters only when the predictor variable is the reference model,
    // so any other choice hides the row even though the function takes a reference.
    row(k::kPredictorVariableIndex, f.ReferenceModel && code(k::kRelativeSimpleModel) == kPredictorVariableModel);
    row(k::kReward, f.RewardPunishment);
    row(k::kPunishment, f.RewardPunishment);
    // True when the parameter group has at least one row to show. The outer margin needs no test
    // of its own, because LayoutFor sets it only together with the inner one.
    p.Parameters = f.SelectionRange || f.Precision || f.Beta || f.Bins || f.Increment || f.InnerMargin
                   || f.ReferenceModel || f.RewardPunishment;
    // Classification chooses its rounding threshold; logistic regression
    // splits its outputs into buckets.
    const long thresholdType = code(k::kThresholdType);
    // Logistic regression always works with buckets, classification only under the logistic
    // threshold type. The threshold value and the bucket count thus exclude each other: at most
    // one of the two rows is shown.
    const bool buckets = category == LogisticRegression
                         || (category == Classification && thresholdType == runfile::thresholdtype::kLogistic);
    row(k::kThresholdType, f.RoundingThreshold);
    enable({k::kThresholdType}, f.ThresholdEnabled);
    row(k::kThreshold, f.RoundingThreshold && !buckets);
    enable({k::kThreshold}, f.ThresholdEnabled && thresholdType == runfile::thresholdtype::kUserDefined);
    row(ks::kBuckets, f.RoundingThreshold && buckets);

    // Sampling: a time series keeps all its records in order; the validation
    // count needs a validation set; a scheme that fixes the count locks it.
    const bool series = category == TimeSeries;
    const bool validation = m_run && m_run->HasTestingSet();
    enable({k::kTrainSamples}, !series);
    enable({k::kTestSamples}, !series && validation);
    // The maximum complexity moves with its up-down only.
    p.ReadOnly[QLatin1String(k::kACIMaxComplexity)] = true;
    p.ReadOnly[QLatin1String(k::kTrainSamples)] = SamplesLocked(1);
    p.ReadOnly[QLatin1String(k::kTestSamples)] = SamplesLocked(2);
    row(k::kTrainRowSelection, !series);
    row(k::kTestRowSelection, !series);
    enable({k::kTestRowSelection}, validation);
    p.TestSamplesCaption =
        series ? QStringLiteral("Records in Time Series:") : QStringLiteral("Validation/Test Records:");
    // The switch needs one of the random schemes; the period needs the scheme and the switch.
    const bool miniBatch = MiniBatchAvailable();
    row(ks::kMiniBatchMode, !series);
    enable({ks::kMiniBatchMode}, miniBatch);
    row(ks::kMiniBatchModePeriod, !series);
    enable({ks::kMiniBatchModePeriod}, miniBatch && on(ks::kMiniBatchMode));
    enable({ks::kParsimonyPressureRate}, on(k::kWithParsimony));
    enable({ks::kVariablePressureRate}, on(ks::kWithVariablePressureRate));

    // One of the two strategy lists, by the use of random constants.
    p.Constants = on(k::kNCuse);
    for (const char* key : ks::kConstantOperatorRates)
        enable({key}, p.Constants);
    enable({k::kNCnumconsts, k::kNCtype, k::kNClbound, k::kNCubound}, p.Constants);
    // Logic synthesis draws its constants from 0 and 1 as whole numbers, and
    // has no constants to fine-tune or to search a range for.
    const bool logic = category == LogicSynthesis;
    // Has to follow the lines above, which enable the same three keys whenever constants are in
    // use.
    if (logic)
        enable({k::kNCtype, k::kNCConstantFineTuning, k::kNCConstantRangeFinding}, false);
    // A bound in a logic run with constants is 0 or 1, so a single character is enough; in other
    // cases the entry is 0.
    for (const char* key : {k::kNClbound, k::kNCubound})
        p.MaxLength[QLatin1String(key)] = logic && p.Constants ? 1 : 0;
    // The captions of the constants and of their rates go with the switch
    // alone.
    for (const char* key : {k::kNCtype, k::kNCConstantFineTuning, k::kNCConstantRangeFinding})
        p.LabelEnabled[QLatin1String(key)] = p.Constants;
    return p;
}

bool SettingsPresenter::ConfirmStructural(const QString& phrase)
{
    // Without models there is nothing to lose and the change passes without a question. A false
    // result means that the user said no, and the caller must then leave its texts alone or put
    // them back.
    if (!HasModels())
        return true;
    return AskAndClear(ConfirmationText(phrase));
}

// Asks the question; Yes has the host clear the history.
bool SettingsPresenter::AskAndClear(const QString& text)
{
    // Without a view no one can answer, and the change goes ahead as if confirmed. With one, the
    // request to clear goes out before the caller writes its new value.
    if (m_view && !m_view->AskYesNo(text))
        return false;
    if (m_view)
        m_view->ClearHistoryRequested();
    m_run->SetChanged(true);
    return true;
}

void SettingsPresenter::Store(const Binding& b)
{
    // Turns one text back into a typed parameter. An absent text and one that is no number are
    // skipped, so the run keeps what it had; a switch is stored as true for any number but 0.
    const QString key = QLatin1String(b.Key);
    auto it = m_texts.find(key);
    if (it == m_texts.end())
        return;
    double number = 0;
    if (!ParseNumber(it->second, number))
        return; // never store a text that is no number
    QVariant value;
    if (b.Type == kParamBoolean)
        value = number != 0;
    else if (b.Type == kParamDouble)
        value = number;
    else
        value = static_cast<qlonglong>(std::llround(number));
    RunHelper::StoreParam(key, value, b.Type, m_run.get());
}

void SettingsPresenter::StoreAll()
{
    // Writes every bound text and not just the edited one, so corrections made along the way are
    // stored too. An exception ends the loop: rows before it are already in the run, later ones
    // are not, and the view is given the message.
    if (!m_run || IsSuspended())
        return;
    try {
        for (const Binding& b : Bindings())
            Store(b);
        m_run->SetChanged(true);
        if (m_view)
            m_view->Saved(true, QString());
    } catch (const std::exception& e) {
        if (m_view)
            m_view->Saved(false, QString::fromUtf8(e.what()));
    }
}

void SettingsPresenter::FitChromosome()
{
    // Acts only when genes and head together go over the chromosome limit; a pair that fits stays
    // as typed. The length depends on the arity and the engine kind, so a change of either can
    // make a pair too long without a new gene count.
    long genes = std::lround(Number(k::kGenes));
    long head = std::lround(Number(k::kHead));
    const long arity = MaxArity();
    const long kind = EngineKind();
    if (RunHelper::GetChromosomeLength(genes, head, arity, kind) > RunHelper::MaxChromosomeLength) {
        // The head stays; the genes give way to the largest count that fits,
        // whichever of the two was typed.
        RunHelper::FitChromosomeSize(genes, head, arity, true, kind);
        genes = std::clamp(genes, engine::kGenesLimit.Min, engine::kGenesLimit.Max);
        head = std::clamp(head, engine::kHeadLimit.Min, engine::kHeadLimit.Max);
        SetNumber(k::kGenes, static_cast<double>(genes));
        SetNumber(k::kHead, static_cast<double>(head));
        // Only genes lowered here move the maximum complexity: a gene count
        // typed above it leaves it as it is.
        AdjustMaxComplexity();
    }
}

void SettingsPresenter::AdjustMaxComplexity()
{
    // With 5 genes and a maximum of 3 the maximum becomes 5. It is then measured as if it were the
    // gene count, and lowered when a chromosome of that many genes would be too long. The result
    // is held to the engine's limits for genes.
    long genes = std::lround(Number(k::kGenes));
    long maxComplexity = std::lround(Number(k::kACIMaxComplexity));
    if (maxComplexity < genes)
        maxComplexity = genes;
    long head = std::lround(Number(k::kHead));
    if (RunHelper::GetChromosomeLength(maxComplexity, head, MaxArity(), EngineKind()) > RunHelper::MaxChromosomeLength)
        RunHelper::FitChromosomeSize(maxComplexity, head, MaxArity(), true, EngineKind());
    SetNumber(k::kACIMaxComplexity,
              static_cast<double>(std::clamp(maxComplexity, engine::kGenesLimit.Min, engine::kGenesLimit.Max)));
}

void SettingsPresenter::SelectCustomStrategy()
{
    // Both lists are set, so the choice still reads custom when the random-constant switch swaps
    // one list for the other.
    SetNumber(ks::kStrategies, CustomStrategy);
    SetNumber(ks::kStrategiesNoRand, CustomStrategy);
}

// What a rate box makes of a committed text: a text that is no number
// becomes 0; a random-constant rate above 1 becomes 1. A gene operator's
// rate is bounded only when its box is left (Leave).
double SettingsPresenter::RateRule(const Binding& b, const QString& text) const
{
    // Every text gives a rate, so a rate box cannot refuse an entry: "abc" gives 0, and 1.5 gives
    // 1 for a random-constant operator but stays 1.5 for a gene operator until Leave.
    double value = 0;
    if (!ParseNumber(text, value))
        return 0;
    if (IsConstantRate(b) && value > 1)
        value = 1;
    return value;
}

// Takes a typed or stepped value through parsing, rounding, the box's limits, the time-series
// check and the history question, then writes and stores it. Each refusal comes before the new
// text is written, so a false result leaves the old text or brings the stored one back. fromUpDown
// is set by Step and lets the arrows of the genes and the maximum complexity adjust that maximum.
bool SettingsPresenter::EditNumber(const Binding& b, QString text, bool fromUpDown)
{
    const QString key = QLatin1String(b.Key);
    const QString before = Text(key);
    // Logic synthesis fine-tunes no constants and searches no range for them.
    if (Category() == LogicSynthesis
        && (key == QLatin1String(k::kNCConstantFineTuning) || key == QLatin1String(k::kNCConstantRangeFinding)))
        return false;
    double value = 0;
    const bool rate = IsRate(b);
    // A rate never reaches the fallbacks below: an unreadable one becomes 0, not the 1 other boxes
    // get.
    if (rate) {
        value = RateRule(b, text);
    } else if (!ParseNumber(text, value)) {
        // An emptied box or a text that is no number reads 1 and goes on
        // through the box's rules (a random sample's count then becomes 2).
        // The punishment and the two costs fall back to their usual
        // values; the random-constant range keeps what it had.
        if (b.Box == BoxPunishment || b.Box == BoxCostFN)
            value = -2;
        else if (b.Box == BoxCostFP)
            value = -1;
        else if (key == QLatin1String(k::kNClbound) || key == QLatin1String(k::kNCubound)) {
            m_texts[key] = before;
            return false;
        } else
            value = 1;
    }
    // Rounding comes before the limits, so 0.6 genes count as 1 and are judged as 1.
    if (b.Type != kParamDouble)
        value = static_cast<double>(std::llround(value));
    // Record counts have rules of their own and leave here, ahead of the history question:
    // EditSamples asks nothing and does not clear the models.
    if (b.Box == BoxTrainSamples || b.Box == BoxTestSamples)
        return EditSamples(b, value);
    // Whole-number constants stay within the 32-bit range.
    if ((key == QLatin1String(k::kNClbound) || key == QLatin1String(k::kNCubound))
        && Code(QLatin1String(k::kNCtype)) == 0)
        value = std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                           static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    // The time-series boxes are checked against the records before their
    // up-downs' limits apply: an embedding dimension or a delay of 0 is
    // refused, not taken as 1.
    const bool series = b.Box == BoxEmbedding || b.Box == BoxDelay || b.Box == BoxTestingPredictions;
    // Both forms are needed further down: the typed one goes to the time-series check, the limited
    // one to the host and into the box.
    const double typed = value;
    value = BoxRule(b, value);

    // The comparison is with the run and not with the shown text, so typing the stored number
    // again asks nothing and clears nothing. A parameter that is missing or unreadable counts as
    // different.
    const QVariant stored = RunHelper::GetParamSafe(key, m_run.get());
    double storedNumber = 0;
    const bool same = ParseNumber(stored.toString(), storedNumber) && storedNumber == (series ? typed : value);

    // A time-series window is checked against the records before anything
    // is asked: a value that is refused costs the history nothing.
    if (series && !CheckTimeSeries(b.Key, typed)) {
        // The refused value was never stored, so loading from the run brings the boxes back to the
        // window in force.
        ReloadTimeSeriesSettings();
        return false;
    }
    QString phrase;
    if (SettingsControlHelper::AffectsModels(b.Box))
        phrase = SettingsControlHelper::GetSettingPhrase(b.Box);
    else if (key == QLatin1String(k::kNCnumconsts))
        phrase = QStringLiteral("the number of Random Constants");
    // The rounding threshold's box has its entry rule and its save only: it
    // asks nothing and the history stays.
    if (!same && HasModels() && b.Box != BoxThreshold) {
        // With models present there are two ways on. A structural setting needs a yes, which has
        // the history cleared. Any other setting keeps the models, but marks the run as changed,
        // tells the host and has the logistic-regression analysis removed.
        if (!phrase.isEmpty()) {
            if (!ConfirmStructural(phrase)) {
                m_texts[key] = before;
                return false;
            }
        } else {
            m_run->SetChanged(true);
            if (m_view)
                m_view->FitnessChanged(-1);
            AnalysisHelper::RemoveLogisticRegressionAnalysis(m_run.get());
        }
    }
    // The host rebuilds the data only now, after the question, so a no costs no rebuild. The box
    // is written after that, so a refused window never shows as accepted.
    if (series && (!CheckTimeSeries(b.Key, typed) || !ApplyTimeSeries(b.Key, value))) {
        ReloadTimeSeriesSettings();
        return false;
    }
    SetNumber(b.Key, value);
    // Marks the fitness group as in use, so that the defaults which honour the keep flags pass it
    // by when the next function is chosen.
    MarkKept(b.Box);
    // Works on the written texts, so it has to follow SetNumber. The gene count just typed may be
    // lowered here.
    if (b.Box == BoxGenes || b.Box == BoxHead)
        FitChromosome();
    // The up-downs of the genes and of the maximum complexity keep the
    // maximum at or above the genes and the chromosome under its limit.
    if (fromUpDown && (b.Box == BoxGenes || b.Box == BoxMaxComplexity))
        AdjustMaxComplexity();
    // A rate set by hand no longer belongs to a preset, so both strategy lists go to custom.
    if (rate)
        SelectCustomStrategy();
    StoreAll();
    return true;
}

bool SettingsPresenter::Leave(const QString& key)
{
    // Acts only when the bound changes something: 1.7 becomes 1 and goes through EditNumber as if
    // typed, which also stores it. A rate already within 0 and 1 returns false and nothing is
    // stored.
    if (IsSuspended() || !m_run)
        return false;
    const Binding* b = FindBinding(key);
    if (!b || !IsRate(*b) || IsConstantRate(*b))
        return false;
    // The first eight gene operators' rates (mutation to RIS transposition)
    // are held within 0 and 1 as their box is left.
    const auto first = std::begin(ks::kGeneOperatorRates);
    // A key that is not found ends up 24 places from the start, so the test below turns it away
    // together with the operators after the first eight.
    const auto at = std::find_if(first, std::end(ks::kGeneOperatorRates),
                                 [&key](const char* rateKey) { return key == QLatin1String(rateKey); });
    if (at - first >= kBoundedRates)
        return false;
    double value = 0;
    if (!ParseNumber(Text(key), value))
        return false;
    const double bounded = std::clamp(value, 0.0, 1.0);
    if (bounded == value)
        return false;
    return EditNumber(*b, FormatNumber(bounded));
}

// The limits of a box beyond its plain range.
double SettingsPresenter::BoxRule(const Binding& b, double value) const
{
    const QString key = QLatin1String(b.Key);
    // The testing predictions have a lower limit that depends on the mode, 1 in testing and 0 in
    // prediction, so the table's fixed minimum is not used for them.
    if (HasRange(b))
        value = std::clamp(value, b.Box == BoxTestingPredictions ? TestingPredictionsMinimum() : b.Min, b.Max);
    const double records = Number(k::kTrainSamples);
    switch (b.Box) {
    case BoxPredictor:
        if (m_run && m_run->GetDataset(1))
            value = std::min(value, static_cast<double>(PredictorIndexMaximum()));
        break;
    // The sign is turned instead of the entry being refused: 5 becomes -5. A plain range with an
    // upper end of 0 would make it 0, which is why these boxes have none in the table.
    case BoxPunishment:
    case BoxCostFP:
    case BoxCostFN:
        // A punishment and a cost are never positive.
        if (value > 0)
            value = -value;
        break;
    case BoxBins:
        // 100 training records allow up to 1000 bins. Without a record count only the table's
        // range holds.
        if (records > 0)
            value = std::min(value, 10 * records);
        break;
    case BoxBuckets:
        // BucketCap never gives less than 2, so the cap and the minimum cannot work against each
        // other.
        value = std::min(value, static_cast<double>(BucketCap()));
        value = std::max(value, 2.0);
        break;
    default: break;
    }
    // The random-constant range keeps its lower end at or below its upper end.
    if (key == QLatin1String(k::kNClbound) && value > Number(k::kNCubound))
        value = Number(k::kNCubound);
    // An end that would cross stops at the other one, which never moves: with a lower end of -10,
    // an upper end typed as -12 becomes -10.
    if (key == QLatin1String(k::kNCubound) && value < Number(k::kNClbound))
        value = Number(k::kNClbound);
    return value;
}

// An edited box of the fitness page marks its parameter group as in use.
void SettingsPresenter::MarkKept(int box)
{
    // One flag can cover several boxes: the margins share that of the cost/gain matrix, and
    // reward, punishment, selection range and precision all raise KeepHits besides their own.
    // Boxes outside these groups set nothing.
    switch (box) {
    case BoxInnerMargin:
    case BoxOuterMargin:
    case BoxCostTP:
    case BoxCostTN:
    case BoxCostFP:
    case BoxCostFN: m_keep[KeepCostGain] = true; break;
    case BoxLowerBound:
    case BoxUpperBound: m_keep[KeepBounds] = true; break;
    case BoxReward:
    case BoxPunishment: m_keep[KeepReward] = m_keep[KeepHits] = true; break;
    case BoxSelectionRange:
    case BoxPrecision: m_keep[KeepSelectionRange] = m_keep[KeepHits] = true; break;
    case BoxIncrement: m_keep[KeepIncrement] = true; break;
    case BoxBins: m_keep[KeepBins] = true; break;
    case BoxBeta: m_keep[KeepBeta] = true; break;
    default: break;
    }
}

// Clears the keep flags and sets those of the groups the chosen function
// shows.
void SettingsPresenter::LayoutFitnessParameters()
{
    // Starts from a clean set so that flags of the previous function do not linger. SelectCode
    // calls this after LoadFitnessDefaults; called before it, the groups of the new function would
    // already count as in use and their defaults would be skipped.
    std::fill(std::begin(m_keep), std::end(m_keep), false);
    const long c = Code(QLatin1String(k::kErrorType));
    if (c < 0)
        return;
    const FitnessLayout layout = LayoutFor(c, Category());
    if (layout.CostGainMatrix)
        m_keep[KeepCostGain] = true;
    // A function with bounds holds on to the matrix values as well; a function with a matrix alone
    // does not hold on to the bounds.
    if (layout.Bounds)
        m_keep[KeepCostGain] = m_keep[KeepBounds] = true;
    if (layout.Increment)
        m_keep[KeepIncrement] = true;
    if (layout.Beta)
        m_keep[KeepBeta] = true;
    if (c == f::kRelativeErrorHits)
        m_keep[KeepHits] = true;
    for (long id : {f::kClassHitsWithPunishment, f::kLogicHitsWithPunishment, f::kTrendsWithPunishment,
                    f::kBoundedTrends, f::kTrendsR2WithPunishment, f::kBoundedTrendsR2})
        if (c == id)
            m_keep[KeepReward] = true;
}

// A default written into a box goes through the box's rules and marks its
// group as in use, as a typed value does.
void SettingsPresenter::WriteDefault(const char* key, double value)
{
    const Binding* b = FindBinding(QLatin1String(key));
    if (!b)
        return;
    if (b->Type != kParamDouble)
        value = static_cast<double>(std::llround(value));
    // BoxRule makes a computed figure obey the limits of its box: a bin count that works out as 0
    // is written as 1, and a positive cost is turned negative.
    SetNumber(key, BoxRule(*b, value));
    MarkKept(b->Box);
}

namespace {
// Rounds to three decimals, halves to even.
double Round3(double value) { return std::nearbyint(value * 1000.0) / 1000.0; }
} // namespace

// The default cost/gain matrix: the gain of a hit of one class is the share
// of the other class, so that both classes weigh alike; a balanced sample
// needs no such weights.
bool SettingsPresenter::CostGainFromClasses(IRun* run, long trainSelection, double values[4])
{
    // The fallback goes in first, so the array is usable whatever is returned; neither caller
    // looks at the result.
    values[0] = 1;  // TP
    values[1] = 1;  // TN
    values[2] = -1; // FP
    values[3] = -1; // FN
    if (trainSelection == 4 || trainSelection == 5)
        return true;
    try {
        auto data = run ? run->GetDataset(1) : nullptr;
        // A sample count above the number of records, or no training data at all, leaves the
        // fallback of 1 and -1 in place.
        if (!data || RunHelper::GetParamLong(QLatin1String(k::kTrainSamples), run) > data->Rows())
            return false;
        const double positive = RunHelper::GetMaxClassProportion(run, 1);
        const double negative = RunHelper::GetMinClassProportion(run, 1);
        // With shares of 0.3 for the positive class and 0.7 for the negative one the matrix is TP
        // 0.7, TN 0.3, FP -0.3 and FN -0.7. A hit and a miss of the same class thus have the same
        // size and opposite signs.
        values[0] = Round3(negative);
        values[1] = Round3(positive);
        values[2] = -Round3(positive);
        values[3] = -Round3(negative);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SettingsPresenter::LoadCostGainDefaults()
{
    // The flag is tested here and raised by WriteDefault below, so a second call in the same pass
    // returns at once.
    if (m_keep[KeepCostGain] || !m_run)
        return;
    double values[4];
    // The scheme shown on the page is passed on: a balanced sample gets 1 and -1, any other scheme
    // the class shares.
    CostGainFromClasses(m_run.get(), Code(QLatin1String(k::kTrainRowSelection)), values);
    WriteDefault(k::kCostGainTP, values[0]);
    WriteDefault(k::kCostGainTN, values[1]);
    WriteDefault(k::kCostGainFP, values[2]);
    WriteDefault(k::kCostGainFN, values[3]);
}

void SettingsPresenter::LoadBoundsDefaults(long fitnessId)
{
    if (m_keep[KeepBounds] || !m_run)
        return;
    const long p = Category();
    // These two categories take fixed bounds and need no look at the data, so they work even
    // without a training set.
    if (p == Classification || p == LogisticRegression) {
        WriteDefault(k::kLowerBound, -100);
        WriteDefault(k::kUpperBound, 100);
        return;
    }
    auto data = m_run->GetDataset(1);
    if (!data)
        return;
    // The inputs are numbered from 0, so their count is the index of the column after them, which
    // is read here as the response.
    const int target = data->TerminalCount();
    const double min = data->GetMin(target, 0, 0);
    const double max = data->GetMax(target, 0, 0);
    if (fitnessId == f::kUnsupervisedFeatures) {
        // A response from 2.3 to 7.8 gives bounds of 2 and 8, the nearest whole numbers that
        // enclose it.
        WriteDefault(k::kLowerBound, std::floor(static_cast<float>(min)));
        WriteDefault(k::kUpperBound, std::ceil(static_cast<float>(max)));
    } else {
        // Widens the range of the response by half its width on each side: 0 to 10 gives -5 to 15.
        WriteDefault(k::kLowerBound, min - (max - min) / 2);
        WriteDefault(k::kUpperBound, max + (max - min) / 2);
    }
}

// Fills the groups the chosen function takes with defaults worked out from
// the training data; groups in use keep their values.
void SettingsPresenter::LoadFitnessDefaults(bool resetRates)
{
    if (!m_run)
        return;
    const long c = Code(QLatin1String(k::kErrorType));
    const long p = Category();
    const bool series = p == TimeSeries;
    // The pressure rates are written only when defaults are asked for outright, and only for a
    // switch that is on; choosing another function leaves them alone.
    if (resetRates) {
        if (Checked(QLatin1String(k::kWithParsimony)))
            WriteDefault(ks::kParsimonyPressureRate, 0.15);
        if (Checked(QLatin1String(ks::kWithVariablePressureRate)))
            WriteDefault(ks::kVariablePressureRate, 0.01);
    }
    if (f::UsesCostGainMatrix(c))
        LoadCostGainDefaults();
    if (f::UsesBounds(c))
        LoadBoundsDefaults(c);

    auto data = m_run->GetDataset(1);
    const int inputs = data ? data->TerminalCount() : 0;
    double min = 0;
    double max = 0;
    // Without rows both ends stay 0, and the figures worked out from the range below come out as
    // 0.
    if (data && data->Rows() > 0) {
        min = data->GetMin(inputs, 0, 0);
        max = data->GetMax(inputs, 0, 0);
    }
    const double n = Number(k::kTrainSamples);
    const auto in = [c](std::initializer_list<long> ids) { return std::find(ids.begin(), ids.end(), c) != ids.end(); };
    const auto rewardAndPunishment = [this](double punishment) {
        WriteDefault(k::kReward, 1);
        WriteDefault(k::kPunishment, punishment);
    };
    // One branch at most runs, picked by the fitness code. Branches that test a keep flag spare
    // values already in use; those without a test rewrite their figures on every call, as most of
    // these depend on the data.
    if (c == f::kRelativeErrorWithSR) {
        if (!m_keep[KeepSelectionRange]) {
            WriteDefault(k::kSelectionRange, 10);
            WriteDefault(k::kPrecision, 0.1);
        }
    } else if (in({f::kRelativeErrorHits, f::kRelativeHitsWithRMSE, f::kRelativeHitsWithRRSE,
                   f::kRelativeHitsWithRRSE2})) {
        if (!m_keep[KeepHits]) {
            WriteDefault(k::kPrecision, 25);
            rewardAndPunishment(-2);
        }
    } else if (c == f::kAbsoluteErrorWithSR) {
        // Scaled to the response: a range of 0 to 50 gives a selection range of 5 and a precision
        // of 0.5.
        WriteDefault(k::kSelectionRange, (max - min) / 10);
        WriteDefault(k::kPrecision, (max - min) / 100);
        rewardAndPunishment(-2);
    } else if (in({f::kAbsoluteErrorHits, f::kAbsoluteHitsWithRMSE, f::kAbsoluteHitsWithRRSE,
                   f::kAbsoluteHitsWithRRSE2})) {
        // The same range of 0 to 50 gives a precision of 10 here, since a hit is judged by the
        // precision without a selection range beside it.
        WriteDefault(k::kPrecision, (max - min) / 5);
        rewardAndPunishment(-2);
    } else if (in({f::kClassHitsWithPunishment, f::kLogicHitsWithPunishment})) {
        if (!m_keep[KeepReward])
            rewardAndPunishment(-2);
    } else if (c == f::kCustom) {
        if (p == Classification || p == LogisticRegression) {
            // When the catalogue has already asked for these groups further up, they are marked by
            // now and both calls return at once.
            LoadCostGainDefaults();
            LoadBoundsDefaults(c);
        } else if (p == LogicSynthesis) {
            LoadCostGainDefaults();
        }
    } else if (in({f::kClassDualMargin, f::kClassMarginWithPenalty})) {
        // Up to 5 inputs the margins are 0.1 and 0.25. With 30 inputs the inner margin is 3 and
        // the outer one 7.5, so the ratio of 2.5 holds in both cases.
        const double inner = inputs > 5 ? std::ceil(static_cast<float>(inputs) / 10.0f) : 0.1;
        WriteDefault(ks::kInnerMargin, inner);
        if (c == f::kClassDualMargin)
            WriteDefault(ks::kOuterMargin, inputs > 5 ? inner * 2.5 : 0.25);
    } else if (in({f::kTrendsWithPunishment, f::kBoundedTrends, f::kTrendsR2WithPunishment, f::kBoundedTrendsR2})) {
        // In a time series the punishment follows the number of training records, so 200 records
        // give -200; any other run gets -10.
        if (!m_keep[KeepReward])
            rewardAndPunishment(series ? -n : -10);
    } else if (c >= f::kWeightedMSE && c <= f::kWeightedRAE) {
        // A time series takes the number of training records as its increment, other runs take 1.
        // The branch is picked by a range of codes, so the weighted functions must keep
        // neighbouring numbers.
        if (!m_keep[KeepIncrement])
            WriteDefault(k::kIncrement, series ? n : 1);
    } else if (c >= f::kQuantileMSE && c <= f::kQuantileRAE) {
        // In a time series an embedding dimension of 9 gives 11 * 10 = 110 bins; in other runs 100
        // records give 33. BoxRule then caps either at ten times the training records.
        if (!m_keep[KeepBins])
            WriteDefault(ks::kBins, series ? 11 * (Number(k::kTsEmbeddDim) + 1) : std::nearbyint(n / 3));
    } else if (in({f::kClassMaximumLikelihood, f::kClassLogisticRMSE, f::kClassHingeLoss})) {
        // Threshold and type both go to 0, whatever they were before; in classification LayoutFor
        // locks the two boxes for these functions, so the user cannot type another value while one
        // of them is chosen.
        WriteDefault(k::kThreshold, 0);
        SetNumber(k::kThresholdType, 0);
    } else if (in({f::kClassFMeasure, f::kLogicFMeasure})) {
        if (!m_keep[KeepBeta])
            WriteDefault(ks::kBetaFMeasure, 1);
    }
    // Two zero bounds leave no room: the upper one becomes 1.
    if (Text(QLatin1String(k::kLowerBound)) == QLatin1String("0")
        && Text(QLatin1String(k::kUpperBound)) == QLatin1String("0"))
        SetText(k::kUpperBound, QStringLiteral("1"));
}

void SettingsPresenter::RestoreFitnessDefaults()
{
    if (IsSuspended() || !m_run)
        return;
    // Clearing the flags is what lets the load below rewrite groups the user has edited.
    std::fill(std::begin(m_keep), std::end(m_keep), false);
    LoadFitnessDefaults(true);
    // The bucket count is not among the figures LoadFitnessDefaults writes, so it is worked out
    // separately when the logistic threshold type uses it.
    if (Code(QLatin1String(k::kThresholdType)) == kLogisticThreshold)
        ResetBuckets();
    StoreAll();
}

void SettingsPresenter::RecalculateConfusionMatrixCost()
{
    if (!m_run)
        return;
    // With the flag still set, LoadCostGainDefaults would return without touching the matrix.
    m_keep[KeepCostGain] = false;
    LoadCostGainDefaults();
    StoreAll();
}

long SettingsPresenter::BucketCap() const
{
    // Allows ten times the Sturges count, but no more buckets than records and never fewer than 2.
    // With a Sturges count of 8 and 100 records the cap is 80; with a count of 5 and 16 records it
    // is 16.
    const long records = std::lround(Number(k::kTrainSamples));
    if (records <= 0)
        return 2;
    const long sturges = foundation::MathHelper::GetSturgesBinCount(static_cast<std::int32_t>(records));
    return std::max(2L, std::min(records, 10 * sturges));
}

void SettingsPresenter::ResetBuckets()
{
    if (!m_run)
        return;
    const long records = std::lround(Number(k::kTrainSamples));
    // Without records there is nothing to split; two buckets are the least.
    long buckets = 2;
    // The default is the plain Sturges count, a tenth of what BucketCap starts from, and it too is
    // held to the number of records.
    if (records > 0) {
        buckets = foundation::MathHelper::GetSturgesBinCount(static_cast<std::int32_t>(records));
        buckets = std::min(buckets, records);
    }
    SetNumber(ks::kBuckets, static_cast<double>(buckets));
    // Stored at once, so the count reaches the run even when the caller does not go on to
    // StoreAll. EditSamples relies on this, because it resets the buckets after storing.
    RunHelper::StoreParam(QLatin1String(ks::kBuckets), static_cast<qlonglong>(buckets), kParamLong, m_run.get());
}

bool SettingsPresenter::SamplesLocked(int dataSet) const
{
    // Schemes 7 to 10 are odd cases, even cases, bottom half and top half; each sets its count by
    // itself. 1 means the training set and any other number the validation set. A missing scheme
    // reads as -1 and locks nothing.
    const long c = Code(QLatin1String(dataSet == 1 ? k::kTrainRowSelection : k::kTestRowSelection));
    return c >= 7 && c <= 10;
}

bool SettingsPresenter::MiniBatchAvailable() const
{
    // Schemes 2 to 5 are the random, shuffled and two balanced ones. A missing scheme reads as -1
    // and so rules mini-batches out.
    const long c = Code(QLatin1String(k::kTrainRowSelection));
    return Category() != TimeSeries && c >= 2 && c <= 5;
}

// The random schemes alone feed records in mini-batches.
void SettingsPresenter::UpdateMiniBatch()
{
    // Goes with a change of scheme: without it, a switch left on would be stored for a scheme that
    // has no mini-batches. A time series is left alone, since its page does not show the switch.
    if (Category() != TimeSeries && !MiniBatchAvailable() && Checked(QLatin1String(ks::kMiniBatchMode)))
        SetText(ks::kMiniBatchMode, QStringLiteral("0"));
}

namespace {
// Ties the number of a data set to the keys of its count and its scheme, so one set of methods
// serves both samples.
struct SampleBox {
    int DataSet;
    const char* Count;
    const char* Scheme;
};
SampleBox SampleBoxOf(int box)
{
    // Any box other than the training one is taken as the validation box, so callers must pass one
    // of these two.
    return box == BoxTrainSamples ? SampleBox{1, k::kTrainSamples, k::kTrainRowSelection}
                                  : SampleBox{2, k::kTestSamples, k::kTestRowSelection};
}
} // namespace

// A typed record count: at least 2 (1 for a balanced validation sample),
// then fitted to the data set and its scheme.
bool SettingsPresenter::EditSamples(const Binding& b, double value)
{
    const SampleBox s = SampleBoxOf(b.Box);
    const long c = Code(QLatin1String(s.Scheme));
    if (c == 4 || c == 5)
        value = std::max(value, s.DataSet == 1 ? 2.0 : 1.0);
    else if (c != 9 && c != 10)
        value = std::max(value, 2.0);
    // Catches the two half schemes, the only ones without a minimum so far. 1 is enough for them,
    // because FitSamplesToData replaces their count when the data set is there.
    value = std::max(value, 1.0);
    // The count has to be in the text first: FitSamplesToData reads it from there, cuts it to the
    // data set and may change the scheme too.
    SetNumber(s.Count, value);
    FitSamplesToData(b.Box);
    UpdateMiniBatch();
    StoreAll();
    // The buckets follow the training records only. The reset comes after the fit, so it works
    // with the count that really applies.
    if (s.DataSet == 1)
        ResetBuckets();
    if (m_view)
        m_view->SampleCountChanged(s.DataSet, std::lround(Number(s.Count)));
    return true;
}

void SettingsPresenter::FitSamplesToData(int box)
{
    const SampleBox s = SampleBoxOf(box);
    auto data = m_run && m_run->HasDataSet(s.DataSet) ? m_run->GetDataset(s.DataSet) : nullptr;
    if (!data)
        return;
    const double n = std::max(data->Rows(), 0);
    // Cuts the count to the records there are: 500 typed for 200 records becomes 200.
    double v = std::min(Number(s.Count), n);
    const long c = Code(QLatin1String(s.Scheme));
    // Typing 150 under All on 200 records turns the scheme into Random. c keeps the scheme as it
    // was on entry, so the tests below judge by the old scheme even after it has been rewritten.
    if (c == 0) // a count of its own is a random sample
        SetNumber(s.Scheme, 2);
    if (v == n && c == 1) // the top n of n records are all of them
        SetNumber(s.Scheme, 0);
    // A balanced shuffle of the training set is limited to twice the minority class: 30 such
    // records allow a sample of 60.
    if (s.DataSet == 1 && c == 5)
        v = std::min(v, 2.0 * data->GetTargetMinorityClassCount());
    // The half schemes ignore what was typed: 101 records give 50, and a single record gives 1
    // rather than 0.
    if (c == 9 || c == 10)
        v = std::max(1.0, std::floor(n / 2));
    SetNumber(s.Count, v);
    ApplyOddEvenCount(box);
}

void SettingsPresenter::ApplyRowSelection(int box)
{
    const SampleBox s = SampleBoxOf(box);
    auto data = m_run && m_run->HasDataSet(s.DataSet) ? m_run->GetDataset(s.DataSet) : nullptr;
    if (!data)
        return;
    // The counterpart of FitSamplesToData: here the scheme is new and the count follows it. All
    // takes every record, halves and odd or even cases set their own number, the balanced shuffle
    // lowers a count that is too high, and the other schemes keep the count they find.
    const double n = std::max(data->Rows(), 0);
    const long c = Code(QLatin1String(s.Scheme));
    if (c == 0)
        SetNumber(s.Count, n);
    else if (c == 5)
        SetNumber(s.Count, std::min(Number(s.Count), 2.0 * data->GetTargetMinorityClassCount()));
    else if (c == 9 || c == 10)
        SetNumber(s.Count, std::max(1.0, std::floor(n / 2)));
    ApplyOddEvenCount(box);
}

void SettingsPresenter::ApplyOddEvenCount(int box)
{
    const SampleBox s = SampleBoxOf(box);
    const long c = Code(QLatin1String(s.Scheme));
    if (c != 7 && c != 8)
        return;
    auto data = m_run && m_run->HasDataSet(s.DataSet) ? m_run->GetDataset(s.DataSet) : nullptr;
    if (!data)
        return;
    const long n = data->Rows();
    // 7 records hold 4 odd and 3 even cases, 8 records hold 4 of each. Fewer than 2 records give
    // 1, so the count is never 0.
    long count = 1;
    if (n > 1)
        count = n % 2 == 0 ? n / 2 : (c == 7 ? (n + 1) / 2 : n / 2);
    SetNumber(s.Count, static_cast<double>(count));
}

// Writes the run's working file, so that the engine samples by the new
// scheme; a failure is told to the user.
bool SettingsPresenter::SaveWorkingFile()
{
    // A run that offers no saving, or has no path yet, has no working file to bring up to date;
    // that counts as success and the user is told nothing.
    auto* persist = dynamic_cast<IRunPersist*>(m_run.get());
    if (!persist || m_run->Path().isEmpty())
        return true;
    bool ok = false;
    QString error;
    try {
        ok = foundation::InterfaceHelpers::SaveRun(persist, m_run->Path(), 0);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // A failure by exception and one by return value end in the same call; the exception's own
    // text is used when there is one.
    if (!ok && m_view)
        m_view->Saved(false, error.isEmpty() ? QStringLiteral("the working file could not be written.") : error);
    return ok;
}

bool SettingsPresenter::Edit(const QString& key, const QString& text)
{
    if (IsSuspended() || !m_run)
        return false;
    const Binding* b = FindBinding(key);
    if (!b)
        return false;
    // For a switch the text 1 means on and any other text, an empty one included, means off.
    if (b->Type == kParamBoolean)
        return SetChecked(key, text.trimmed() == QLatin1String("1"));
    return EditNumber(*b, text);
}

bool SettingsPresenter::Step(const QString& key, int delta)
{
    if (IsSuspended() || !m_run)
        return false;
    const Binding* b = FindBinding(key);
    if (!b || b->Type == kParamBoolean)
        return false;
    // The table's range is the starting point. Two boxes replace one end with a figure taken from
    // the run or the mode, so that an arrow stops where BoxRule would stop a typed value.
    double low = b->Min;
    double high = b->Max;
    if (!HasRange(*b))
        return false;
    if (b->Box == BoxTestingPredictions)
        low = TestingPredictionsMinimum();
    if (b->Box == BoxPredictor)
        high = static_cast<double>(PredictorIndexMaximum());
    double value = 0;
    if (!ParseNumber(Text(key), value))
        value = low;
    // Rounding first makes a step up from 2.6 give 4 and not 3.6. At a limit the clamp gives the
    // same value again, and the method returns without an edit.
    const double stepped = std::clamp(std::round(value) + delta, low, high);
    if (stepped == value)
        return false;
    // The up-down writes its value into the box, whose rules then apply.
    return EditNumber(*b, QString::number(stepped, 'f', 0), true);
}

// Testing mode keeps at least one record for testing; prediction mode may
// keep none.
double SettingsPresenter::TestingPredictionsMinimum() const { return Code(QLatin1String(k::kTsIsTesting)) == 1 ? 1 : 0; }

bool SettingsPresenter::SetChecked(const QString& key, bool checked)
{
    if (IsSuspended() || !m_run)
        return false;
    const Binding* b = FindBinding(key);
    if (!b || b->Type != kParamBoolean)
        return false;
    const QString before = Text(key);
    const QString after = checked ? QStringLiteral("1") : QStringLiteral("0");
    // An absent text is neither 1 nor 0, so the first call for such a switch goes through and gets
    // stored even when it switches off.
    if (before == after)
        return true;
    // The order in this branch matters: the question first, then the new text, and only then
    // engine kind, strategy and chromosome, because EngineKind and FitChromosome read the switch
    // from the text.
    if (key == QLatin1String(k::kNCuse)) {
        // Random constants change the genes' structure and so the models.
        if (HasModels() && !AskAndClear(ConstantsConfirmationText()))
            return false;
        m_texts[key] = after;
        // The engine kind has no row in the binding table, so StoreAll would not write it and it
        // is set on the run here. A run without the parameter does not get one.
        if (RunHelper::HasParam(QLatin1String(ks::kEngineKind), m_run.get()))
            RunHelper::SetParam(QLatin1String(ks::kEngineKind), static_cast<qlonglong>(EngineKind()), m_run.get());
        const long withConstants = Code(QLatin1String(ks::kStrategies));
        const long withoutConstants = Code(QLatin1String(ks::kStrategiesNoRand));
        if (checked) {
            // The list with constants shows the strategy chosen without them.
            if (withConstants != withoutConstants && withoutConstants >= 0)
                SetNumber(ks::kStrategies, static_cast<double>(withoutConstants));
        } else if (withConstants == ConstantFineTuning) {
            // Without constants there is nothing to fine-tune.
            ApplyStrategyRates(OptimalEvolution);
            // Without this the list now shown could name an older choice while the rates are those
            // of optimal evolution.
            SetNumber(ks::kStrategiesNoRand, OptimalEvolution);
        }
        // Logic synthesis takes whole-number constants only.
        if (checked && Category() == LogicSynthesis && Code(QLatin1String(k::kNCtype)) != 0) {
            SetNumber(k::kNCtype, 0);
            TakeIntegerBounds();
        }
        // The chromosome length is worked out by engine kind, so genes and head that fitted before
        // the switch may no longer fit after it.
        FitChromosome();
    } else if (key == QLatin1String(ks::kMiniBatchMode) && checked && !MiniBatchAvailable()) {
        return false;
    } else {
        m_texts[key] = after;
        // The run is told of these two switches directly as well as through its parameters, so
        // both have to be set together.
        if (key == QLatin1String(k::kAppendToHistory))
            m_run->SetAppendToHistory(checked);
        if (key == QLatin1String(ks::kAppendOptimizations))
            m_run->SetAppendOptimizations(checked);
    }
    if ((key == QLatin1String(k::kSaveRunHistory) || key == QLatin1String(k::kAppendToHistory)
         || key == QLatin1String(ks::kAppendOptimizations))
        && m_view)
        m_view->HistoryOptionShown(HistoryOption());
    StoreAll();
    return true;
}

// Takes a code chosen from a list. A code outside the category's list or the table's range is
// refused, an unchanged code is accepted without effect, and structural choices ask before the
// history goes. The fitness function and the row selection then have endings of their own; the
// other settings fall through to a plain store.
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
        && !contains(RowSelectionSchemes(Category())))
        return false;
    if (key == QLatin1String(k::kThresholdType) && !contains(RoundingThresholdTypes()))
        return false;
    if (key == QLatin1String(k::kRelativeSimpleModel) && !contains(ReferenceModels(Category())))
        return false;
    if (key == QLatin1String(ks::kStrategies) || key == QLatin1String(ks::kStrategiesNoRand)) {
        // Strategies leave before the range test and the questions, since they change operator
        // rates only. They also leave before the test for an unchanged code, so choosing a preset
        // again writes its rates once more.
        ApplyStrategy(code);
        return true;
    }
    if (HasRange(*b) && (code < b->Min || code > b->Max))
        return false;
    // Logic synthesis with random constants keeps them whole numbers.
    if (key == QLatin1String(k::kNCtype) && code != 0 && Category() == LogicSynthesis
        && Checked(QLatin1String(k::kNCuse)))
        return false;
    if (Code(key) == code)
        return true;
    // With a single gene there is nothing to link, so the function can change without a question
    // and the models stay.
    if (key == QLatin1String(k::kLinkingFunction) && Number(k::kGenes) > 1
        && !ConfirmStructural(QStringLiteral("the Linking Function")))
        return false;
    // Asked first, so that ChangePredictionMode touches the window only after a yes.
    if (key == QLatin1String(k::kTsIsTesting) && !ConfirmStructural(QStringLiteral("the Prediction Mode")))
        return false;
    if (key == QLatin1String(k::kTsIsTesting) && Category() == TimeSeries && !ChangePredictionMode(code))
        return false;
    SetNumber(b->Key, static_cast<double>(code));
    if (key == QLatin1String(k::kNCtype) && code == 0)
        TakeIntegerBounds();
    if (key == QLatin1String(k::kErrorType)) {
        // Groups that come into use get defaults; groups in use keep theirs.
        LoadFitnessDefaults(false);
        LayoutFitnessParameters();
        m_run->SetChanged(true);
        // Stored before the host hears of it: what it shows reads the run.
        StoreAll();
        if (m_view)
            m_view->FitnessChanged(code);
        return true;
    }
    if (key == QLatin1String(k::kTrainRowSelection) || key == QLatin1String(k::kTestRowSelection)) {
        // The count follows the new scheme first. The buckets depend on that count and the
        // mini-batch switch on the scheme, so they come next; then all is stored and the working
        // file written, so it holds the new sampling before the host is told.
        ApplyRowSelection(key == QLatin1String(k::kTrainRowSelection) ? BoxTrainSamples : BoxTestSamples);
        ResetBuckets();
        if (Category() == LogisticRegression)
            AnalysisHelper::RemoveLogisticRegressionAnalysis(m_run.get());
        UpdateMiniBatch();
        StoreAll();
        // A failed write is reported to the view by SaveWorkingFile itself and does not undo the
        // choice.
        SaveWorkingFile();
        m_run->SetChanged(true);
        if (m_view)
            m_view->RowSelectionSchemeChanged();
        return true;
    }
    if (key == QLatin1String(k::kThresholdType) && code == kActiveModelThreshold) {
        // The threshold of the current model.
        IModelHistory* models = m_run->Models();
        // Without a current model the threshold type still changes, and the value shown stays as
        // it was.
        if (auto model = models && models->Count() > 0 ? models->CurrentModel() : nullptr)
            SetNumber(k::kThreshold, model->RoundingThreshold());
    }
    StoreAll();
    // The run's summary names both.
    if ((key == QLatin1String(k::kThresholdType) || key == QLatin1String(k::kRelativeSimpleModel)) && m_view)
        m_view->RunSummaryChanged();
    return true;
}

// Whole-number constants: each bound that reads as a number becomes the
// whole number nearest to it (halves to the even one) when that is not 0 and
// fits 32 bits; any other bound becomes 0.
void SettingsPresenter::TakeIntegerBounds()
{
    for (const char* key : {k::kNClbound, k::kNCubound}) {
        double value = 0;
        double whole = 0;
        // 2.5 becomes 2 and 3.5 becomes 4. A bound that cannot be read leaves whole at 0.
        if (ParseNumber(Text(QLatin1String(key)), value))
            whole = automation::NumberText::RoundHalfEven(value);
        // 3000000000 lies outside 32 bits and becomes 0. The range is written as a negated test so
        // that anything failing a comparison, a NaN included, also ends at 0.
        if (!(whole >= std::numeric_limits<std::int32_t>::min() && whole <= std::numeric_limits<std::int32_t>::max()))
            whole = 0;
        SetText(key, whole == 0 ? QStringLiteral("0") : QString::number(static_cast<qlonglong>(whole)));
    }
}

bool SettingsPresenter::ChooseCustomFitness()
{
    if (IsSuspended() || !m_run)
        return false;
    // Choosing it a second time counts as success and has no effect. The custom code is in the
    // list of every category, so the category is no reason for SelectCode to refuse it.
    if (Code(QLatin1String(k::kErrorType)) == f::kCustom)
        return true;
    return SelectCode(QLatin1String(k::kErrorType), f::kCustom);
}

long SettingsPresenter::PredictorIndexMaximum() const
{
    // The index of the last input, counted from 0: 5 inputs give 4. Without inputs or training
    // data it is 0 rather than -1, so it can serve as the upper end of a clamp that starts at 0.
    auto data = m_run ? m_run->GetDataset(1) : nullptr;
    return data ? std::max<long>(data->TerminalCount() - 1, 0) : 0;
}

SettingsPresenter::CustomFitness SettingsPresenter::CurrentCustomFitness() const
{
    // These values have no row in the binding table and are read from the run itself, not from
    // m_texts. The numbers the struct starts with serve as defaults for whatever the run lacks.
    CustomFitness custom;
    if (!m_run)
        return custom;
    IRun* run = m_run.get();
    custom.Script = RunHelper::GetParam(QLatin1String(ks::kCustomFitnessFunction), run, QString()).toString();
    custom.TrainMaxFitness =
        RunHelper::GetParam(QLatin1String(ks::kCFFTrainMaxFitness), run, custom.TrainMaxFitness).toDouble();
    custom.TestMaxFitness =
        RunHelper::GetParam(QLatin1String(ks::kCFFTestMaxFitness), run, custom.TestMaxFitness).toDouble();
    custom.TimeoutMs =
        RunHelper::GetParam(QLatin1String(ks::kCFFTimeout), run, static_cast<qlonglong>(custom.TimeoutMs)).toLongLong();
    return custom;
}

bool SettingsPresenter::StoreCustomFitness(const CustomFitness& custom)
{
    // The maxima are tested as not greater than 0, which refuses a NaN as well. Nothing is stored
    // unless all three numbers pass, so the run never holds half of a new custom function.
    if (!m_run || !(custom.TrainMaxFitness > 0) || !(custom.TestMaxFitness > 0) || custom.TimeoutMs < 1)
        return false;
    IRun* run = m_run.get();
    RunHelper::StoreParam(QLatin1String(ks::kCustomFitnessFunction), custom.Script, 8, run);
    RunHelper::StoreParam(QLatin1String(ks::kCFFTrainMaxFitness), custom.TrainMaxFitness, kParamDouble, run);
    RunHelper::StoreParam(QLatin1String(ks::kCFFTestMaxFitness), custom.TestMaxFitness, kParamDouble, run);
    RunHelper::StoreParam(QLatin1String(ks::kCFFTimeout), static_cast<qlonglong>(custom.TimeoutMs), kParamLong, run);
    m_run->SetChanged(true);
    if (m_view)
        m_view->FitnessChanged(Code(QLatin1String(k::kErrorType)));
    return true;
}

namespace {
std::int32_t WholeNumber(double value)
{
    // Clamping comes first, because converting a double beyond the range of the integer type has
    // no defined result. 4.5 becomes 4, since halves go to the even number, and 1e12 becomes
    // 2147483647.
    return static_cast<std::int32_t>(automation::NumberText::RoundHalfEvenToInteger(
        std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max()))));
}
} // namespace

// Whether the time-series window with `value` in the box of `key` leaves
// more than one record; a window that does not is told to the user in the
// words of that box.
bool SettingsPresenter::CheckTimeSeries(const char* key, double value)
{
    if (Category() != TimeSeries)
        return true;
    // Gives the window as it would be after the edit: the new value for the edited box and the
    // shown texts for the other two.
    const auto current = [&](const char* name) {
        return WholeNumber(QLatin1String(name) == QLatin1String(key) ? value : Number(name));
    };
    bool valid = false;
    try {
        valid = foundation::TimeSeriesHelpers::IsTimeSeriesSizeValid(
            m_run.get(), current(k::kTsEmbeddDim), current(k::kTsDelayTime), current(k::kTsTestSamples));
    } catch (const std::exception&) {
        valid = false; // a window far beyond the series
    }
    if (valid)
        return true;
    // Any key other than the embedding dimension and the delay gets the message of the testing
    // predictions.
    const int box = QLatin1String(key) == QLatin1String(k::kTsEmbeddDim)   ? BoxEmbedding
                    : QLatin1String(key) == QLatin1String(k::kTsDelayTime) ? BoxDelay
                                                                           : BoxTestingPredictions;
    if (m_view)
        m_view->Inform(foundation::TimeSeriesHelpers::GetInvalidSettingMessage(box));
    return false;
}

// Checks a new time-series window against the records it leaves and hands it
// to the host, which rebuilds the training data. False when it was refused.
bool SettingsPresenter::ApplyTimeSeries(const char* key, double value)
{
    if (Category() != TimeSeries)
        return true;
    // Checked here as well because EditNumber passes the limited value, which can differ from the
    // typed one it checked before.
    if (!CheckTimeSeries(key, value))
        return false;
    const auto current = [&](const char* name) {
        return WholeNumber(QLatin1String(name) == QLatin1String(key) ? value : Number(name));
    };
    const std::int32_t e = current(k::kTsEmbeddDim);
    const std::int32_t d = current(k::kTsDelayTime);
    const std::int32_t t = current(k::kTsTestSamples);
    // The host can still refuse the window, and then no text has been changed yet. Without a view
    // this step is skipped and the value is accepted.
    if (m_view && !m_view->TimeSeriesChanged(e, d, t, false))
        return false;
    // Has to follow the host's work, as it reads the row counts of the rebuilt data sets; the
    // predictor limit below depends on the same data.
    TakeRecordCounts();
    // The predictor variable of the reference model is one of the inputs
    // the new records have.
    if (Code(QLatin1String(k::kRelativeSimpleModel)) == kPredictorVariableModel
        && Number(k::kPredictorVariableIndex) > PredictorIndexMaximum())
        SetNumber(k::kPredictorVariableIndex, static_cast<double>(PredictorIndexMaximum()));
    return true;
}

// The records of the validation data set: in a time series, the records of
// the series.
long SettingsPresenter::ValidationRecords() const
{
    // Without a validation set the count shown on the page is used instead.
    auto data = m_run && m_run->HasDataSet(2) ? m_run->GetDataset(2) : nullptr;
    return data ? data->Rows() : std::lround(Number(k::kTestSamples));
}

// Testing mode holds records back for its predictions: the stored number, or
// with none stored a tenth of the series, at most 10. When the window then
// leaves too few records, the embedding dimension becomes a tenth of the
// series and the delay 1. Prediction mode holds none back.
bool SettingsPresenter::ChangePredictionMode(long code)
{
    // Read from the run before the texts change. With 250 records and nothing stored, the tenth is
    // 25 and 10 records are held back; if that window leaves too little, the embedding dimension
    // becomes 25. With 45 records the tenth is 4, since 4.5 goes to the even number.
    const long stored = RunHelper::GetParamLong(QLatin1String(k::kTsTestSamples), m_run.get());
    const double tenth = automation::NumberText::RoundHalfEven(static_cast<double>(ValidationRecords()) / 10.0);
    SetNumber(k::kTsIsTesting, static_cast<double>(code));
    if (code != 0) {
        SetNumber(k::kTsTestSamples, stored != 0 ? static_cast<double>(stored) : std::min(tenth, 10.0));
        // An exception during the check leaves this at false, so it leads to the same fallback
        // window as a plain refusal.
        bool valid = false;
        try {
            valid = foundation::TimeSeriesHelpers::IsTimeSeriesSizeValid(
                m_run.get(), WholeNumber(Number(k::kTsEmbeddDim)), WholeNumber(Number(k::kTsDelayTime)),
                WholeNumber(Number(k::kTsTestSamples)));
        } catch (const std::exception&) {
        }
        if (!valid) {
            SetNumber(k::kTsEmbeddDim, tenth);
            SetNumber(k::kTsDelayTime, 1);
        }
    } else {
        SetNumber(k::kTsTestSamples, 0);
    }
    const std::int32_t e = WholeNumber(Number(k::kTsEmbeddDim));
    const std::int32_t d = WholeNumber(Number(k::kTsDelayTime));
    const std::int32_t t = WholeNumber(Number(k::kTsTestSamples));
    // A refusal brings the four time-series texts back from the run, the mode included, and
    // SelectCode then stops before anything is stored.
    if (m_view && !m_view->TimeSeriesChanged(e, d, t, true)) {
        ReloadTimeSeriesSettings();
        return false;
    }
    TakeRecordCounts();
    return true;
}

// The data sets now hold the records of the new window.
void SettingsPresenter::TakeRecordCounts()
{
    for (const auto& [set, samples] : {std::pair{1, k::kTrainSamples}, std::pair{2, k::kTestSamples}}) {
        // A data set the run does not have leaves its count alone. Without a view nobody was asked
        // to rebuild the data, so the shown counts stay as well.
        auto data = m_run->HasDataSet(set) ? m_run->GetDataset(set) : nullptr;
        if (data && m_view)
            SetNumber(samples, data->Rows());
    }
}

// The stored time-series settings shown again.
void SettingsPresenter::ReloadTimeSeriesSettings()
{
    // Relies on refused values not having been stored. A parameter the run lacks is passed over by
    // LoadValue and keeps its current text.
    for (const char* key : {k::kTsEmbeddDim, k::kTsDelayTime, k::kTsTestSamples, k::kTsIsTesting})
        if (const Binding* b = FindBinding(QLatin1String(key)))
            LoadValue(*b);
}

void SettingsPresenter::ApplyStrategyRates(long strategyId)
{
    const bool logic = Category() == LogicSynthesis;
    for (const Preset& p : kPresets) {
        double value = 0;
        // The custom strategy and unknown ids have no column; they return on the first row, before
        // any rate has been changed.
        switch (strategyId) {
        case OptimalEvolution: value = p.Optimal; break;
        case ConstantFineTuning: value = p.ConstantFine; break;
        case ModelFineTuning: value = p.ModelFine; break;
        case SubsetSelection: value = p.Subset; break;
        default: return;
        }
        // Constant fine-tuning and constant range finding stay at 0 in a logic run even where the
        // preset has a figure, such as 0.0728.
        if (logic && (p.Rate == 24 + 4 || p.Rate == 24 + 5))
            value = 0;
        // Written straight into the texts: EditNumber would turn the strategy to custom with the
        // first rate.
        SetText(RateKey(p.Rate), FormatNumber(value));
    }
}

void SettingsPresenter::ApplyStrategy(long strategyId)
{
    if (IsSuspended() || !m_run)
        return;
    // Checked against the full list whichever of the two lists is in use, since the list without
    // constants is a part of it.
    const auto list = StrategyList(true);
    if (std::none_of(list.begin(), list.end(), [strategyId](const auto& e) { return e.first == strategyId; }))
        return;
    ApplyStrategyRates(strategyId);
    SetNumber(ks::kStrategies, static_cast<double>(strategyId));
    // Constant fine-tuning does not exist in the list without constants, so that list keeps its
    // last choice.
    if (strategyId != ConstantFineTuning)
        SetNumber(ks::kStrategiesNoRand, static_cast<double>(strategyId));
    StoreAll();
}

QString SettingsPresenter::CopyRatesText() const
{
    // Each line holds a caption, a tab and the rate as shown, in page order. The switch is read
    // from the run's stored parameter; when it is off the loop ends at the first random-constant
    // operator, which leaves 24 lines.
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
    // Line ends become bars and tabs become blanks, so one split and one search for the last blank
    // serve every form of text. Doubled bars from empty lines are merged, and so are doubled
    // blanks, which the trailing blank in the "IS Transposition: " caption produces.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    text.replace(QStringLiteral("||"), QStringLiteral("|"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList parts = text.isEmpty() ? QStringList() : text.split(QLatin1Char('|'));

    // Comes before any line is looked at, so every paste turns the strategy to custom, even one
    // that brings no usable rate.
    SelectCustomStrategy();
    const bool constants = RunHelper::GetParam(QLatin1String(k::kNCuse), m_run.get(), 0).toBool();
    const int n = constants ? 32 : 24;
    if (!parts.isEmpty()) {
        double probe = 0;
        // The first line settles the form of the whole text. A plain number there means that each
        // line is just a rate; otherwise the rate is what follows the last blank, as in "Leaf
        // Mutation: 0.00546".
        const bool numbersOnly = ParseNumber(parts.front(), probe);
        bool complete = true;
        for (int p = 0; p < n; ++p) {
            // A short text fills the positions from the top and leaves the remaining rates as they
            // are.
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
            // A pasted rate is not corrected as a typed one is: an empty, unreadable or
            // out-of-range value such as 1.5 is skipped and the old rate stays. Lines are matched
            // by position, so a skipped one still uses up its place.
            if (!value.isEmpty() && ParseNumber(value, rate) && rate >= 0 && rate <= 1)
                SetText(RateKey(RatePositions()[static_cast<size_t>(p)].Rate), value);
        }
        if (complete && Category() == LogicSynthesis) {
            SetText(RateKey(24 + 4), QStringLiteral("0"));
            SetText(RateKey(24 + 5), QStringLiteral("0"));
        }
    }
    // Goes over all 32 rates even when only 24 could be pasted. A text that is no number would be
    // skipped by Store, leaving the run with another rate than the page shows.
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
    // Builds a query from short names and the texts now shown on one page, stored or not. Values
    // are percent-encoded because the decimal comma of a locale or the plus sign in 1E+300 could
    // otherwise be misread in a query.
    QString query = QStringLiteral("panel=") + QString::number(page);
    const auto add = [&query](const QString& name, const QString& value) {
        query += QLatin1Char('&') + name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    const auto text = [this](const char* key) { return Text(QLatin1String(key)); };
    const auto code = [this](const char* key) {
        // A list or switch without a readable code is sent as 0, since -1 is only this class's own
        // mark for it.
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
        // The five choices go out as five flags, mm1 to mm5, with a 1 for the one in force. When
        // the switches match no choice, all five are 0.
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

KeyFilter SettingsPresenter::FilterFor(const QString& key) const
{
    const Binding* b = FindBinding(key);
    // While suspended no filter applies. A filter judges single keys only, so accepted keys can
    // still add up to a text that is no number; EditNumber deals with that when the text is
    // committed.
    if (!b || IsSuspended() || b->Type == kParamBoolean)
        return KeyFilter::None;
    switch (b->Box) {
    case BoxGenes:
    case BoxHead:
    case BoxChromosomes:
    case BoxEmbedding:
    case BoxDelay:
    case BoxACIGenerations:
    case BoxACICycles:
    case BoxMaxComplexity:
    case BoxTestingPredictions:
    case BoxBins:
    case BoxPredictor:
    case BoxBuckets:
    case BoxMiniBatchPeriod:
    case BoxTrainSamples:
    case BoxTestSamples: return KeyFilter::Digits;
    case BoxThreshold:
    case BoxPunishment:
    case BoxLowerBound:
    case BoxUpperBound: return KeyFilter::Real;
    case BoxCostFP:
    case BoxCostFN: return KeyFilter::SignedReal;
    case BoxSelectionRange:
    case BoxPrecision:
    case BoxReward:
    case BoxInnerMargin:
    case BoxOuterMargin:
    case BoxCostTP:
    case BoxCostTN:
    case BoxIncrement:
    case BoxParsimony:
    case BoxVariablePressure:
    case BoxBeta: return KeyFilter::PositiveReal;
    default: break;
    }
    if (key == QLatin1String(k::kNCnumconsts))
        return KeyFilter::SignedInteger;
    if (key == QLatin1String(k::kNClbound) || key == QLatin1String(k::kNCubound)) {
        // Tested before the type of the constants, because a logic run keeps them as whole numbers
        // and would otherwise get the scientific filter.
        if (Category() == LogicSynthesis)
            return KeyFilter::Binary;
        return Code(QLatin1String(k::kNCtype)) == 0 ? KeyFilter::Scientific : KeyFilter::Real;
    }
    // Operator rates take no minus sign: a rate is never negative.
    if (IsRate(*b))
        return KeyFilter::PositiveReal;
    // Lists (codes) take no typing.
    return b->Box == NoBox ? KeyFilter::None : KeyFilter::PositiveReal;
}

int SettingsPresenter::HistoryOption() const
{
    // Looks for the row that equals all three switches: save and append on without optimizations
    // is option 5. A switch without a text reads as off. 0 means that no row fits, for which
    // Reload puts in the last one.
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
    // Turning away the option already in force saves a store, and ends the exchange should a view
    // answer HistoryOptionShown by selecting that same option again.
    if (IsSuspended() || !m_run || option < 1 || option > 5 || option == HistoryOption())
        return;
    // The three switches are written as one row before StoreAll runs, so no mixture of old and new
    // switches is ever stored. Setting them one by one through SetChecked would store after each.
    const HistoryRow& row = kHistoryRows[option - 1];
    SetText(k::kSaveRunHistory, row.Save ? QStringLiteral("1") : QStringLiteral("0"));
    SetText(k::kAppendToHistory, row.Append ? QStringLiteral("1") : QStringLiteral("0"));
    SetText(ks::kAppendOptimizations, row.Optimizations ? QStringLiteral("1") : QStringLiteral("0"));
    m_run->SetAppendToHistory(row.Append);
    m_run->SetAppendOptimizations(row.Optimizations);
    StoreAll();
    if (m_view)
        m_view->HistoryOptionShown(option);
}

} // namespace settings
