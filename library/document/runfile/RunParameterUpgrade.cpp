/*
 * Brings the parameters of a run from an older version up to what a current run holds.
 * UpgradeRunParameters drives the work: it writes chart, bound and cost/gain settings, translates
 * the old fitness function number, fills in the remaining fitness parameters, then recalculates
 * the data statistics and sets each model's working statistics. Which translation is used depends
 * on the source version: "4.0" goes through a table by problem category, other versions through a
 * table of old ids followed by a remap by category. The steps share nothing but the run itself, so
 * their order matters: some read the old fitness number, which later steps replace.
 */
#include "library/document/runfile/RunParameterUpgrade.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IDataSet.h"
#include "interfaces/IFeedback.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/RunParameterType.h"
#include "library/foundation/RunHelper.h"
#include "library/settings/SettingsPresenter.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Older.h"
#include "platform/core/runfile/keys/Status.h"

#include <cmath>
#include <initializer_list>

namespace document {
namespace {

namespace keys = runfile::keys;
using foundation::RunHelper;

constexpr long kThresholdLogistic = 11;
constexpr long kStatisticRSquare = 2;
// The charts the run panel shows first, by kind of run.
constexpr long kLeftChartsDefault = cmd::kBestFitness;
constexpr long kRightChartsRegression = cmd::kResiduals;
constexpr long kRightChartsTimeSeries = cmd::kModelFit;
constexpr long kRightChartsClasses = cmd::kSortedFit;
// Fitness functions that use no cost/gain matrix.
constexpr long kFitnessWithoutCostGain[] = {23, 2001};
// Ids from here up are translated by MapOldFitnessId, whichever source version the run has.
constexpr long kFirstOldFitnessId = 2000;
// The fitness function every run may keep.
constexpr long kUniversalFitness = 13;
// runfile::keys::kRelativeSimpleModel of a mapped old fitness function.
constexpr long kRelativeSimpleModelMapped = 7;
constexpr const char* kCustomFitnessLibrary = "MRVNCustomFitnessJS.dll";

// QLatin1String keeps only the pointer, so the text must outlive the returned key; the key
// constants have static storage and do.
QLatin1String Key(const char* key) { return QLatin1String(key); }

bool IsRegressionLike(long category)
{
    return category == categories::kFunctionFinding || category == categories::kTimeSeries;
}

// Half-even rounding to 3 decimals.
double Round3(double value) { return automation::NumberText::RoundHalfEven(value * 1000.0) / 1000.0; }

// Fractions of the first runfile::keys::kTrainSamples training records whose response
// is the response's maximum and minimum.
void ClassProportions(IRun& run, double& maxShare, double& minShare)
{
    // Both results are set before the early return, so a run without training data or with no
    // training samples yields shares of 0 and there is no division by zero.
    maxShare = minShare = 0;
    auto data = run.HasDataSet(1) ? run.GetDataset(1) : nullptr;
    const long n = RunHelper::GetParamLong(Key(keys::kTrainSamples), &run);
    if (!data || n <= 0)
        return;
    // The inputs take columns 0 to TerminalCount() - 1, so the column numbered TerminalCount() is
    // the response.
    const int t = data->TerminalCount();
    const double hi = data->GetMax(t, 0, 0);
    const double lo = data->GetMin(t, 0, 0);
    // The stored sample count may exceed the rows present; the smaller of the two keeps the loop
    // inside the data.
    const long rows = std::min<long>(n, data->Rows());
    long atMax = 0, atMin = 0;
    for (long r = 0; r < rows; ++r) {
        const double v = data->GetItem(t, static_cast<int>(r));
        // Each comparison adds 0 or 1. A response with a single value equals both hi and lo, so
        // such a record counts in both totals.
        atMax += v == hi;
        atMin += v == lo;
    }
    maxShare = static_cast<double>(atMax) / static_cast<double>(n);
    minShare = static_cast<double>(atMin) / static_cast<double>(n);
}

// Fills values in the order TP, TN, FP, FN, which kCostGainKeys repeats. Each class is weighted by
// the share of the other one: with 30 records at the maximum and 70 at the minimum out of 100, the
// result is 0.7, 0.3, -0.3, -0.7, so getting all of either class right earns the same total (30 *
// 0.7 = 70 * 0.3 = 21). Categories without classes get four zeros.
void CostGainValues(IRun& run, double values[4])
{
    const long category = run.ProblemCategory();
    values[0] = values[1] = values[2] = values[3] = 0;
    if (category == categories::kClassification || category == categories::kLogicSynthesis
        || category == categories::kLogisticRegression) {
        double plus = 0, minus = 0;
        ClassProportions(run, plus, minus);
        values[0] = Round3(minus);
        values[1] = Round3(plus);
        values[2] = -Round3(plus);
        values[3] = -Round3(minus);
    }
}

// Must stay in the order in which CostGainValues fills its array, because both are walked with the
// same index.
constexpr const char* kCostGainKeys[4] = {keys::kCostGainTP, keys::kCostGainTN, keys::kCostGainFP, keys::kCostGainFN};

// Margins and the rest of the fitness parameters a current run has.
void UpgradeFitnessParameters(IRun& run)
{
    RunHelper::AddParamLong(Key(keys::kPredictorVariableIndex), 0, &run);
    double inner = 0.1, outer = 0.25;
    // Margins that grow with the number of inputs are worked out only for classification runs that
    // have no inner margin yet. With 23 inputs inner is ceil(2.3) = 3 and outer 7.5; with 5 or
    // fewer, or no data, 0.1 and 0.25 remain, the same ratio of 2.5.
    if (!RunHelper::HasParam(Key(keys::kInnerMargin), &run) && run.ProblemCategory() == categories::kClassification) {
        auto data = run.HasDataSet(1) ? run.GetDataset(1) : nullptr;
        const int inputs = data ? data->TerminalCount() : 0;
        if (inputs > 5) {
            inner = std::ceil(static_cast<float>(inputs) / 10.0f);
            outer = 2.5 * inner;
        }
    }
    RunHelper::AddParamDouble(Key(keys::kReward), 1.0, &run);
    RunHelper::AddParamDouble(Key(keys::kPunishment), -2.0, &run);
    RunHelper::AddParamDouble(Key(keys::kInnerMargin), inner, &run);
    RunHelper::AddParamDouble(Key(keys::kOuterMargin), outer, &run);
    RunHelper::AddParamDouble(Key(keys::kIncrement), 1.0, &run);
    // One bin for every three training samples, rounded to a whole number: 100 samples give 33
    // bins, 50 give 17.
    const long samples = RunHelper::GetParamLong(Key(keys::kTrainSamples), &run);
    RunHelper::AddParamLong(Key(keys::kBins),
                            static_cast<long>(automation::NumberText::RoundHalfEvenToInteger(samples / 3.0)), &run);
    RunParameterUpgrade::SetOutOfRangeBounds(run);
    double costGain[4];
    CostGainValues(run, costGain);
    for (int i = 0; i < 4; ++i)
        RunHelper::AddParamDouble(Key(kCostGainKeys[i]), costGain[i], &run);
    // Everything else with the defaults of the settings page.
    settings::SettingsPresenter::UpgradeFitnessParameters(&run);
}

// Stores a value together with an explicit parameter type; the caller must pass a type that fits
// the value, such as kParamDouble with -1.0.
void StoreTyped(IRun& run, const char* key, const QVariant& value, long type)
{
    RunHelper::StoreParam(Key(key), value, type, &run);
}

} // namespace

// Translates ids 2000 to 2029 to current ones. The upper half repeats the lower half 15 higher,
// with parsimony: 2003 and 2018 both give 37, but only 2018 sets withParsimony. An id outside the
// table gives 0, and the flag then still depends only on the id being above 2014.
long RunParameterUpgrade::MapOldFitnessId(long id, bool& withParsimony)
{
    withParsimony = id > 2014;
    static const struct {
        std::initializer_list<long> Old;
        long Current;
    } kMap[] = {
        {{2000, 2015}, 34}, {{2001, 2004, 2005, 2016, 2019, 2020}, 35},
        {{2002, 2017}, 36}, {{2003, 2018}, 37},
        {{2006, 2021}, 40}, {{2007, 2022}, 41},
        {{2008, 2023}, 42}, {{2009, 2024}, 43},
        {{2010, 2025}, 78}, {{2011, 2026}, 45},
        {{2012, 2027}, 46}, {{2013, 2028}, 47},
        {{2014, 2029}, 48},
    };
    for (const auto& row : kMap)
        for (long old : row.Old)
            if (old == id)
                return row.Current;
    return 0;
}

// Moves a fitness function to the one its category uses; categories without a case keep theirs. It
// must run once per run and after MapOldFitnessId: in logistic regression 0 becomes 51, but a
// second pass would not find 51 in the table and would turn it into 59.
void RunParameterUpgrade::RemapFitnessFunction(IRun& run)
{
    const long id = run.FitnessFunction();
    long mapped = id;
    switch (run.ProblemCategory()) {
    case categories::kLogicSynthesis:
        if (id == 38 || id == 39)
            mapped = 35;
        else if (id == 44)
            mapped = 78;
        break;
    case categories::kLogisticRegression: {
        static const struct {
            long From, To;
        } kLogisticMap[] = {{0, 51}, {1, 51},  {2, 51},  {3, 51},  {4, 59},  {5, 53},  {6, 54},  {7, 55},  {8, 56},
                            {9, 57}, {10, 58}, {26, 15}, {28, 16}, {29, 60}, {30, 18}, {31, 19}, {32, 27}, {33, 21}};
        // For logistic regression 59 is the fallback for every id the table doesn't list, except
        // the universal function, which stays. An old 2000 thus becomes 34 first and 59 here.
        mapped = id == kUniversalFitness ? id : 59;
        for (const auto& row : kLogisticMap)
            if (row.From == id)
                mapped = row.To;
        break;
    }
    default: break;
    }
    if (mapped != id)
        run.SetFitnessFunction(mapped);
}

// Looks up the id in the row that lists it and takes the column of the category. Id 40 is in the
// row of 6, so it gives 54 for logistic regression. A 0 comes back for an unknown id, and also
// stands in the table where a category has no counterpart.
long RunParameterUpgrade::FitnessId40(long id, long category)
{
    // Tested before the category, so the universal function survives even with a category outside
    // the range; the table has no row for it.
    if (id == kUniversalFitness)
        return kUniversalFitness;
    // The category is used directly as an index into the five columns, so this check also keeps
    // the access inside the array.
    if (category < categories::kFunctionFinding || category > categories::kLogisticRegression)
        return 0;
    static const struct {
        std::initializer_list<long> Old;
        long ByCategory[5];
    } kTable[] = {
        {{0, 34}, {0, 0, 0, 0, 51}},
        {{1, 35}, {1, 0, 1, 0, 51}},
        {{2, 36}, {2, 0, 2, 0, 51}},
        {{3, 37}, {3, 0, 3, 0, 51}},
        {{4, 26, 27, 38, 59, 60}, {4, 15, 4, 43, 59}},
        {{5, 16, 28, 39, 49, 61}, {5, 53, 5, 45, 53}},
        {{6, 17, 29, 40, 50, 62}, {6, 54, 6, 45, 54}},
        {{7, 18, 30, 41, 51, 63}, {7, 55, 7, 46, 55}},
        {{8, 19, 31, 42, 52, 64}, {8, 56, 8, 47, 56}},
        {{9, 20, 32, 43, 53, 65}, {9, 57, 9, 47, 57}},
        {{10, 21, 33, 44, 54, 66}, {10, 58, 10, 48, 58}},
        {{11, 23, 45, 56}, {3, 11, 3, 34, 51}},
        {{12, 46}, {0, 12, 0, 40, 0}},
        {{14, 47}, {0, 14, 0, 41, 0}},
        {{15, 48}, {0, 26, 0, 43, 0}},
        {{22, 55}, {0, 22, 0, 42, 0}},
        {{24, 25, 57, 58}, {0, 11, 0, 34, 0}},
    };
    for (const auto& row : kTable)
        for (long old : row.Old)
            if (old == id)
                return row.ByCategory[category];
    return 0;
}

// Writes the translated number to kErrorType. Negative ids and those from 67 to 1999 match neither
// branch and give 0. Parsimony is only ever switched on here, for ids 34 to 66 and those
// MapOldFitnessId flags; otherwise the stored setting is left alone.
void RunParameterUpgrade::UpgradeFitnessId40(IRun& run)
{
    const long b = run.FitnessFunction();
    bool withParsimony = false;
    long result = 0;
    if (b >= kFirstOldFitnessId)
        result = MapOldFitnessId(b, withParsimony);
    else if (b >= 0 && b <= 66)
        result = FitnessId40(b, run.ProblemCategory());
    RunHelper::SetParam(Key(keys::kErrorType), QVariant::fromValue(result), &run);
    if (withParsimony || (b >= 34 && b <= 66))
        RunHelper::SetParam(Key(keys::kWithParsimony), QVariant::fromValue(1L), &run);
}

// Gives classification and logistic regression fixed bounds, and other categories the response's
// range widened by half its width on each side: a response from 2 to 10 gives -2 and 14. A
// constant response gives two equal bounds, and without training data no bounds are added.
void RunParameterUpgrade::SetOutOfRangeBounds(IRun& run)
{
    const long category = run.ProblemCategory();
    if (category == categories::kClassification || category == categories::kLogisticRegression) {
        RunHelper::AddParamDouble(Key(keys::kLowerBound), -100.0, &run);
        RunHelper::AddParamDouble(Key(keys::kUpperBound), 100.0, &run);
        return;
    }
    auto data = run.HasDataSet(1) ? run.GetDataset(1) : nullptr;
    if (!data)
        return;
    const int t = data->TerminalCount();
    const double lo = data->GetMin(t, 0, 0);
    const double hi = data->GetMax(t, 0, 0);
    const double half = (hi - lo) / 2;
    RunHelper::AddParamDouble(Key(keys::kLowerBound), lo - half, &run);
    RunHelper::AddParamDouble(Key(keys::kUpperBound), hi + half, &run);
}

// Sets the four entries outright from the current training data, whereas UpgradeFitnessParameters
// offers the same values through AddParamDouble.
void RunParameterUpgrade::SetCostGainMatrix(IRun& run)
{
    double values[4];
    CostGainValues(run, values);
    for (int i = 0; i < 4; ++i)
        RunHelper::SetParamDouble(Key(kCostGainKeys[i]), values[i], &run);
}

// Expects the old fitness number still in place and the training data already loaded, since
// bounds, margins and cost/gain values are computed from it. sourceVersion must be exactly "4.0"
// to take the 4.0 path; feedback is passed on to the statistics calculation.
void RunParameterUpgrade::UpgradeRunParameters(IRun& run, const QString& sourceVersion, IFeedback* feedback)
{
    RunHelper::SetParam(Key(keys::kLeftChartsSelection), QVariant::fromValue(kLeftChartsDefault), &run);
    RunHelper::AddParamLong(Key(keys::kCFFLibraryIndex), 0, &run);
    RunHelper::AddParamString(Key(keys::kCFFLibrary), QLatin1String(kCustomFitnessLibrary), &run);
    if (RunHelper::GetParamLong(Key(keys::kEvolveUntil), &run) != 0)
        StoreTyped(run, keys::kRunCount, QVariant::fromValue(1L), kParamLong);
    SetOutOfRangeBounds(run);
    // Has to be read before the translation below, because the exceptions are old numbers: 2001,
    // for example, becomes 35 there.
    const long errorType = RunHelper::GetParamLong(Key(keys::kErrorType), &run);
    if (errorType != kFitnessWithoutCostGain[0] && errorType != kFitnessWithoutCostGain[1])
        SetCostGainMatrix(run);
    const long category = run.ProblemCategory();
    if (category == categories::kLogisticRegression) {
        run.SetLogisticSetting(0);
        RunHelper::SetParam(Key(keys::kThresholdType), QVariant::fromValue(kThresholdLogistic), &run);
        RunHelper::SetParam(Key(keys::kWorkingStatistic), QVariant::fromValue(kStatisticRSquare), &run);
    }
    if (category == categories::kClassification || category == categories::kLogicSynthesis)
        run.SetClassificationSetting(0);
    // Outside 4.0 only ids from 2000 up need the first translation, and the remap by category then
    // follows for every run. The 4.0 table already picks by category, so that branch leaves the
    // remap out; it would turn a logistic 51 into 59.
    if (sourceVersion != QLatin1String("4.0")) {
        if (run.FitnessFunction() >= kFirstOldFitnessId) {
            bool withParsimony = false;
            run.SetFitnessFunction(MapOldFitnessId(run.FitnessFunction(), withParsimony));
            if (withParsimony)
                RunHelper::SetParam(Key(keys::kWithParsimony), QVariant::fromValue(1L), &run);
            RunHelper::SetParam(Key(keys::kRelativeSimpleModel), QVariant::fromValue(kRelativeSimpleModelMapped), &run);
        }
        UpgradeFitnessParameters(run);
        RemapFitnessFunction(run);
    } else {
        RunHelper::SetParam(Key(keys::kSaveRunHistory), QVariant::fromValue(1L), &run);
        UpgradeFitnessId40(run);
        UpgradeFitnessParameters(run);
    }

    if (auto training = run.HasDataSet(1) ? run.GetDataset(1) : nullptr)
        training->CalculateStatistics(feedback);
    if (run.HasTestingSet())
        if (auto testing = run.GetDataset(2))
            testing->CalculateStatistics(feedback);

    StoreTyped(run, keys::kNormalizationType, QVariant::fromValue(0L), kParamLong);
    StoreTyped(run, keys::kNormalizationNewMinValue, -1.0, kParamDouble);
    StoreTyped(run, keys::kNormalizationNewMaxValue, 1.0, kParamDouble);
    // The original source is taken from the stored path, or "--" when the run has none.
    StoreTyped(run, keys::kTrainOriginalSource,
               RunHelper::GetParam(Key(keys::kTrainPath), &run, QStringLiteral("--")).toString(), kParamString);
    StoreTyped(run, keys::kTestOriginalSource,
               RunHelper::GetParam(Key(keys::kTestPath), &run, QStringLiteral("--")).toString(), kParamString);

    // The working statistics of the models.
    IModelHistory* models = run.Models();
    const long count = models ? models->Count() : 0;
    if (IsRegressionLike(category)) {
        RunHelper::SetParam(
            Key(keys::kRightChartsSelection),
            QVariant::fromValue(category == categories::kTimeSeries ? kRightChartsTimeSeries : kRightChartsRegression),
            &run);
    } else {
        RunHelper::SetParam(Key(keys::kRightChartsSelection), QVariant::fromValue(kRightChartsClasses), &run);
    }
    // Models are numbered from 1, and an entry may be null. Logic synthesis takes the else branch
    // here and gets R-square, although its right chart is the one for classes.
    for (long i = 1; i <= count; ++i) {
        auto model = models->Item(i);
        if (!model)
            continue;
        if (category == categories::kClassification || category == categories::kLogisticRegression) {
            if (category == categories::kLogisticRegression) {
                // Percentage of correct records: TP 40, TN 30, FP 20 and FN 10 give 70. An empty
                // matrix keeps the stored accuracy instead of dividing by zero. Converting TP
                // first makes the whole sum a double, so large counts cannot overflow an integer.
                const auto accuracy = [](const ConfusionMatrix& m, double stored) {
                    const double sum = double(m.TP) + m.TN + m.FP + m.FN;
                    return sum != 0 ? (double(m.TP) + m.TN) * 100.0 / sum : stored;
                };
                model->SetTrainingAccuracy(accuracy(model->TrainingConfusionMatrix(), model->TrainingAccuracy()));
                if (run.HasTestingSet())
                    model->SetTestingAccuracy(accuracy(model->TestingConfusionMatrix(), model->TestingAccuracy()));
            }
            // Copied after the logistic accuracies have been recomputed, so the working statistics
            // hold the new values.
            model->SetTrainingWorkStats(model->TrainingAccuracy());
            model->SetTestingWorkStats(model->TestingAccuracy());
        } else {
            model->SetTrainingWorkStats(model->TrainingRSquare());
            model->SetTestingWorkStats(model->TestingRSquare());
        }
    }
}

} // namespace document
