/*
 * Holds the rules by which the history treats a statistic code: how its value is written, which
 * end of the scale is best, which numbers are markers and not results, and which codes a problem
 * category offers. Ranking and averaging both pass values through IsMarker, so a marker never wins
 * or shifts a mean. A model carries one pair of work statistics, for training and testing, which
 * must hold the values of the code in question before FindBestModel is called. The functions keep
 * no state of their own; what lasts is written to the model or to the run's parameters.
 */
#include "library/history/HistoryHelpers.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "interfaces/ProblemCategory.h"
#include "library/foundation/RunHelper.h"
#include "library/results/ResultsControlHelper.h"
#include "library/runner/FitnessFunctionHelpers.h"
#include "platform/core/runfile/WorkStatRates.h"

#include <cfloat>
#include <cmath>

namespace history::HistoryHelpers {

namespace {
using results::percentmode::kPercent;
using results::percentmode::kPlain;
using results::percentmode::kWhole;
namespace rch = results::ResultsControlHelper;

// Markers travel in the same doubles as real results and are compared exactly, so they must reach
// these functions unscaled and unrounded.
constexpr double kNotComputed = -11111;
constexpr double kUndefinedMinusOne = -1;
constexpr double kCorrelationZero = -10;
constexpr long kNoMarker = results::kNoMarker;
constexpr long kCorrelationUndefined = results::kCorrelationUndefined;

bool InRange(long code, long low, long high) { return code >= low && code <= high; }
// Relies on the error measures having consecutive codes from kMSE to kRRSE; a code placed between
// them would be treated as an error measure everywhere below.
bool IsErrorMeasure(long code) { return InRange(code, workstat::kMSE, workstat::kRRSE); }
} // namespace

// Picks the text form by code, since the same number means different things: -1 reads UNDEFINED
// for an F1 measure but is an ordinary value for a Matthews coefficient. An unknown code gives a
// null string.
QString FormatWorkStat(double value, long code)
{
    using namespace workstat;
    switch (code) {
    case kRSquare: return foundation::RunHelper::FormatStat(value);
    case kAccuracy:
    case kUpDownAccuracy: return foundation::RunHelper::FormatPercentVariant(value);
    case kFitness:
    case kMaxFitness: return rch::FormatPercentValue(value, kPlain, true, kNoMarker);
    case kJaccard:
    case kF1:
    case kAucRoc:
        if (value == kUndefinedMinusOne)
            return QStringLiteral("UNDEFINED");
        return rch::FormatPercentValue(value, kPlain, true, kNoMarker);
    case kMatthews: return rch::FormatPercentValue(value, kPlain, false, kNoMarker);
    case kCorrelation:
        // A stored -10 stands for a correlation of zero and is written as 0. The undefined marker
        // goes to the formatter, which is told its value here.
        return rch::FormatPercentValue(value == kCorrelationZero ? 0.0 : value, kPlain, false, kCorrelationUndefined);
    case kCalcErrors:
    case kOutliers:
    case kHitsError:
    case kHits:
    case kErrors:
    case kUpDownHits:
    case kUpDownErrors: return rch::FormatPercentValue(value, kWhole, true, kNoMarker);
    // Percentages: the error rates as the engine gives them, the four rates
    // of the confusion matrix as the history keeps them.
    case kError:
    case kUpDownError:
    case kSensitivity:
    case kSpecificity:
    case kPPV:
    case kNPV: return rch::FormatPercentValue(value, kPercent, true, kNoMarker);
    // Recall and precision are kept as fractions of one.
    case kRecall:
    case kPrecision:
        if (value == kUndefinedMinusOne)
            return QStringLiteral("UNDEFINED");
        // A fraction of 0.25 is passed on as 25. The -11111 marker must skip the scaling, or it
        // would become -1111100 and no longer be recognised.
        return rch::FormatPercentValue(value == kNotComputed ? value : 100.0 * value, kPercent, true, kNoMarker);
    default:
        if (IsErrorMeasure(code))
            return rch::FormatPercentValue(value, kPlain, true, kNoMarker);
        return {};
    }
}

// None is the answer for a code that cannot be ranked, and FindBestModel then gives up. A new
// statistic has to be entered here to take part in the ranking.
BestDirection Direction(long code)
{
    using namespace workstat;
    switch (code) {
    case kFitness:
    case kRSquare:
    case kAccuracy:
    case kSensitivity:
    case kSpecificity:
    // Predictive values rank like sensitivity and specificity: the higher,
    // the better.
    case kPPV:
    case kNPV:
    case kCorrelation:
    case kJaccard:
    case kMatthews:
    case kRecall:
    case kPrecision:
    case kF1:
    case kAucRoc:
    case kHitsError:
    case kHits:
    case kUpDownAccuracy:
    case kUpDownHits: return BestDirection::Highest;
    case kCalcErrors:
    case kError:
    case kOutliers:
    case kErrors:
    case kUpDownError:
    case kUpDownErrors: return BestDirection::Lowest;
    default: return IsErrorMeasure(code) ? BestDirection::Lowest : BestDirection::None;
    }
}

// Tells whether a value stands for "no result" under this code. The code matters because -1 is a
// marker only where no ordinary value is expected there; for a correlation -1 is a perfect
// negative one, so that statistic has a marker of its own.
bool IsMarker(long code, double value)
{
    if (!std::isfinite(value) || value == kNotComputed)
        return true;
    using namespace workstat;
    if (code == kRSquare || IsErrorMeasure(code))
        return value == kUndefinedMinusOne;
    if (code == kCorrelation)
        return value == kCorrelationUndefined;
    if (code == kJaccard || code == kRecall || code == kPrecision || code == kF1 || code == kAucRoc)
        return value == kUndefinedMinusOne;
    return false;
}

// Ranks by the work statistics the models hold at the moment, without checking that they belong to
// code. Data set 1 means training, any other number testing. The answer is null when the code
// cannot be ranked or no model has a usable value; the list must not contain null pointers.
std::shared_ptr<IModel> FindBestModel(const std::vector<std::shared_ptr<IModel>>& models, long code, long dataSet)
{
    if (!InRange(code, workstat::kFirst, workstat::kLast))
        return nullptr;
    const BestDirection direction = Direction(code);
    if (direction == BestDirection::None)
        return nullptr;
    std::shared_ptr<IModel> best;
    // Starting at the far end of the finite range, together with the inclusive comparisons below,
    // lets the first usable value always be accepted.
    double bestValue = direction == BestDirection::Highest ? -DBL_MAX : DBL_MAX;
    for (const auto& model : models) {
        const double value = dataSet == 1 ? model->TrainingWorkStats() : model->TestingWorkStats();
        if (IsMarker(code, value))
            continue;
        if (direction == BestDirection::Highest) {
            // A negative R-square is no marker, yet it cannot make a model the best; if all are
            // negative, the answer is null.
            if (code == workstat::kRSquare && value < 0)
                continue;
            // Ties go to the later model: with 0.8, 0.9 and 0.9 the third one wins. The order of
            // the list therefore affects the result.
            if (value >= bestValue) {
                bestValue = value;
                best = model;
            }
        } else if (value <= bestValue) {
            bestValue = value;
            best = model;
        }
    }
    return best;
}

// Averages the real results only: accuracies of 80, 90 and -11111 give 85, not a third of the sum.
// With nothing to average it returns false and leaves mean untouched.
bool AverageWorkStats(const std::vector<double>& values, long code, double& mean)
{
    double sum = 0;
    long count = 0;
    for (double v : values) {
        if (IsMarker(code, v) || v == kCorrelationUndefined)
            continue;
        sum += v;
        ++count;
    }
    if (count == 0)
        return false;
    mean = sum / static_cast<double>(count);
    // Finite values can still add up to infinity. The result is then false although mean has been
    // written, so callers must test the return value first.
    return std::isfinite(mean);
}

// Builds the rows in display order, each pairing a label with its code. A category not handled
// here gets an empty list.
std::vector<OfferedStatistic> OfferedStatistics(long category, long fitnessId)
{
    using namespace workstat;
    const std::vector<OfferedStatistic> errorMeasures = {
        {QStringLiteral("MSE"), kMSE}, {QStringLiteral("RMSE"), kRMSE}, {QStringLiteral("MAE"), kMAE},
        {QStringLiteral("RSE"), kRSE}, {QStringLiteral("RRSE"), kRRSE}, {QStringLiteral("RAE"), kRAE}};
    std::vector<OfferedStatistic> rows;
    switch (category) {
    case categories::kClassification:
    case categories::kLogisticRegression:
    case categories::kLogicSynthesis:
        rows = {{QStringLiteral("Accuracy"), kAccuracy},
                {QStringLiteral("Error"), kError},
                {QStringLiteral("Hits"), kHits},
                {QStringLiteral("Errors"), kErrors},
                {QStringLiteral("Sensitivity"), kSensitivity},
                {QStringLiteral("Specificity"), kSpecificity},
                {QStringLiteral("Positive Predictive Value"), kPPV},
                {QStringLiteral("Negative Predictive Value"), kNPV},
                {QStringLiteral("Recall"), kRecall},
                {QStringLiteral("Precision"), kPrecision},
                {QStringLiteral("F1 Measure"), kF1},
                {QStringLiteral("Jaccard Similarity"), kJaccard},
                {QStringLiteral("Matthews Correlation Coefficient"), kMatthews},
                {QStringLiteral("Pearson Correlation Coefficient"), kCorrelation},
                {QStringLiteral("R-square"), kRSquare}};
        if (category != categories::kLogicSynthesis)
            rows.push_back({QStringLiteral("Area Under the ROC Curve"), kAucRoc});
        rows.insert(rows.end(), errorMeasures.begin(), errorMeasures.end());
        break;
    case categories::kFunctionFinding:
    case categories::kTimeSeries:
        rows = errorMeasures;
        rows.push_back({QStringLiteral("Correlation Coefficient"), kCorrelation});
        rows.push_back({QStringLiteral("R-square"), kRSquare});
        // Outliers and this kind of hits are offered only with a relative or absolute error
        // fitness. The label Hits stands for kHitsError here, but for kHits in the classification
        // list.
        if (runner::FitnessFunctionHelpers::IsRelativeErrorFitness(fitnessId)
            || runner::FitnessFunctionHelpers::IsAbsoluteErrorFitness(fitnessId)) {
            rows.push_back({QStringLiteral("Outliers"), kOutliers});
            rows.push_back({QStringLiteral("Hits"), kHitsError});
        }
        rows.push_back({QStringLiteral("Up/Down Accuracy"), kUpDownAccuracy});
        rows.push_back({QStringLiteral("Up/Down Error"), kUpDownError});
        rows.push_back({QStringLiteral("Up/Down Hits"), kUpDownHits});
        rows.push_back({QStringLiteral("Up/Down Errors"), kUpDownErrors});
        break;
    default: break;
    }
    return rows;
}

long DefaultStatistic(long category)
{
    return foundation::RunHelper::IsRegressionLikeCategory(category) ? workstat::kRSquare : workstat::kAccuracy;
}

// Fills the work statistics from figures the model already keeps, which is possible for three
// codes only. False means nothing was written and the values must come from elsewhere.
bool CopyStoredWorkStats(IModel& model, long code)
{
    switch (code) {
    case workstat::kRSquare:
        model.SetTrainingWorkStats(model.TrainingRSquare());
        model.SetTestingWorkStats(model.TestingRSquare());
        return true;
    case workstat::kAccuracy:
        model.SetTrainingWorkStats(model.TrainingAccuracy());
        model.SetTestingWorkStats(model.TestingAccuracy());
        return true;
    case workstat::kCorrelation:
        model.SetTrainingWorkStats(model.TrainingCorrelationCoefficient());
        model.SetTestingWorkStats(model.TestingCorrelationCoefficient());
        return true;
    default: return false;
    }
}

// Reads the same three statistics straight from their own fields, so they are right even while the
// work statistics hold another code's values.
double ShownWorkStat(const IModel& model, long code, long dataSet)
{
    const bool training = dataSet == 1;
    switch (code) {
    case workstat::kRSquare: return training ? model.TrainingRSquare() : model.TestingRSquare();
    case workstat::kAccuracy: return training ? model.TrainingAccuracy() : model.TestingAccuracy();
    case workstat::kCorrelation:
        return training ? model.TrainingCorrelationCoefficient() : model.TestingCorrelationCoefficient();
    default: return training ? model.TrainingWorkStats() : model.TestingWorkStats();
    }
}

bool NeverTested(const IModel& model)
{
    // The cast yields null for a model without IModelStats; the fitness figures below then decide
    // alone.
    if (const auto* stats = dynamic_cast<const IModelStats*>(&model); stats && stats->StatsCalculated(2))
        return false;
    // A zero fitness can be a genuine test result, so the maximum decides: 0 out of 1000 was
    // tested, 0 out of 0 was not. The negated comparison also counts a NaN maximum as untested.
    return model.TestingFitness() == 0 && !(model.TestingMaxFitness() > 0);
}

// The category's default serves twice: when the run has no such parameter, and when the stored one
// does not convert to a number.
long WorkingStatisticCode(IRun& run)
{
    const long fallback = DefaultStatistic(run.ProblemCategory());
    bool ok = false;
    const long code = foundation::RunHelper::GetParam(QString::fromLatin1(runfile::keys::kWorkingStatistic), &run,
                                                      QVariant::fromValue(fallback))
                          .toLongLong(&ok);
    return ok ? code : fallback;
}

// Converts a computed value to the form kept in the run. For a rate this also changes the run,
// adding the kRatesInPercent parameter if it is absent, even when the value itself is not
// computed.
double WorkStatAsStored(IRun& run, long code, double computed)
{
    if (!runfile::IsRateStatistic(code))
        return computed;
    namespace keys = runfile::keys;
    if (!foundation::RunHelper::HasParam(QString::fromLatin1(keys::kRatesInPercent), &run))
        foundation::RunHelper::AddParamLong(QString::fromLatin1(keys::kRatesInPercent), 1, &run);
    // The marker is passed through unconverted so that IsMarker still recognises it later.
    return computed == kNotComputed ? computed : runfile::RateAsStored(computed);
}

} // namespace history::HistoryHelpers
