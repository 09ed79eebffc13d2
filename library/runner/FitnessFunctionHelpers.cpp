/*
 * Computes the fitness and statistics of a run's current model through the bridge engine, and
 * checks a run's fitness settings beforehand. Parameters, model figures and arrays derived from
 * the data are gathered by value into one argument structure, which goes to the engine; R-square
 * is added once the engine reports success. For training this splits in two: preparation reads the
 * run, and the calculation then needs just the prepared arguments and the training data set. For
 * testing, the inputs are sliding windows that continue the last training row. Unusable settings
 * or data raise MrvnError, while a failed check tells the user and returns false. The replaceable
 * custom fitness test is the only changeable state kept between calls.
 */
#include "FitnessFunctionHelpers.h"

#include "BridgeEngine.h"
#include "CustomFitnessScript.h"
#include "DLLcomm.h"
#include "StatsCalculations.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IDataSetSeries.h"
#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StringHelpers.h"
#include "library/foundation/UserPromptLib.h"
#include "platform/automation/NumberText.h"
#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/engine/FitnessCalculation.h"

#include <QMessageBox>

#include <algorithm>
#include <limits>
#include <set>

namespace runner {

namespace keys = runfile::keys;
namespace block = engine::block;
using foundation::RunHelper;
namespace prompt = foundation::UserPromptLib;

namespace {

constexpr const char* kSource = "FitnessFunctionHelpers";
// Error numbers carried by the MrvnErrors raised here. Number 9, "Subscript out of range", is
// written out where it is raised.
constexpr long kTypeMismatch = 13;
constexpr long kDivisionByZero = 11;
constexpr long kOverflow = 6;
constexpr long kObjectMissing = 91;
constexpr long kDefaultCustomTimeoutMs = 1000;
// Upper limit used by ValidateBins: at most this many bins for each training record.
constexpr long kBinsPerRecord = 10;

const QString kWrongSettings = QStringLiteral("Wrong settings.\r\n\r\n");

// The fallback goes to GetParam as the value for a parameter the run lacks. It is 0 unless the
// caller passes another, so callers that must tell "absent" from zero pass an invalid QVariant
// instead.
QVariant Param(IRun* run, const char* key, const QVariant& fallback = 0)
{
    return RunHelper::GetParam(QLatin1String(key), run, fallback);
}

// A stored number: a numeric value, or a text in the fixed or the user's
// number form.
bool AsNumber(const QVariant& value, double& number)
{
    // An invalid or null value is no number; it is refused here so that it cannot pass as zero.
    if (!value.isValid() || value.isNull())
        return false;
    switch (automation::NumberText::KindOf(value)) {
    case automation::NumberText::Kind::Integer:
    case automation::NumberText::Kind::Floating: number = value.toDouble(); return true;
    // True counts as -1, not 1, so a comparison with 1 fails for a stored Boolean.
    case automation::NumberText::Kind::Boolean: number = value.toBool() ? -1.0 : 0.0; return true;
    default: break;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return false;
    // The fixed form is tried first, so a text that both forms accept gets its fixed reading
    // whatever the user's settings are.
    return automation::NumberText::ParseFixed(text, number) || automation::NumberText::ParseUser(text, number);
}

// The strict form of AsNumber: what cannot be read as a number raises a type mismatch that names
// the parameter key.
double ToDouble(const QVariant& value, const char* key)
{
    double number = 0;
    if (!AsNumber(value, number))
        throw MrvnError(kTypeMismatch, kSource, std::string("Type mismatch: ") + key);
    return number;
}

long ToLong(const QVariant& value, const char* key)
{
    const double number = ToDouble(value, key);
    // The range is tested before rounding, so 2147483647.4 is refused although it would round to
    // the largest permitted value.
    if (number > std::numeric_limits<std::int32_t>::max() || number < std::numeric_limits<std::int32_t>::min())
        throw MrvnError(kOverflow, kSource, std::string("Overflow: ") + key);
    return static_cast<long>(automation::NumberText::RoundHalfEvenToInteger(number));
}

double ParamDouble(IRun* run, const char* key) { return ToDouble(Param(run, key), key); }
long ParamLong(IRun* run, const char* key) { return ToLong(Param(run, key), key); }

// Turns a null run into an MrvnError before anything is called on it. The other helpers reach the
// run through this, so they need no null check of their own.
IRun& RunOf(IRun* run)
{
    if (!run)
        throw MrvnError(kObjectMissing, kSource, "No run.");
    return *run;
}

// A run without a model history and a history without a current model end in the same error, so
// callers can use the result unchecked.
std::shared_ptr<IModel> CurrentModel(IRun* run)
{
    IModelHistory* models = RunOf(run).Models();
    std::shared_ptr<IModel> model = models ? models->CurrentModel() : nullptr;
    if (!model)
        throw MrvnError(kObjectMissing, kSource, "The run has no current model.");
    return model;
}

// Never returns null: a run without training data raises. The shared pointer keeps the data set
// alive while the caller works on it.
std::shared_ptr<IDataSet> TrainingSet(IRun* run)
{
    auto data = RunOf(run).GetDataset(IRun::kTraining);
    if (!data)
        throw MrvnError(kObjectMissing, kSource, "The run has no training data.");
    return data;
}

// Running totals of the row sums, each divided by n - 1. Sums of 2, 4 and 6 give n - 1 = 2 and
// totals of 1, 3 and 6.
std::vector<double> ScaledTotals(const std::vector<double>& rowSums)
{
    const std::size_t n = rowSums.size();
    // One row would divide by zero, and with no rows the unsigned n - 1 would wrap around, so both
    // are refused.
    if (n < 2)
        throw MrvnError(kDivisionByZero, kSource, "Division by zero");
    std::vector<double> totals(n);
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        total += rowSums[i];
        totals[i] = total / static_cast<double>(n - 1);
    }
    return totals;
}

// Everything the engine call needs apart from the caller's arrays. The members are values, with no
// pointer back to the run, which is what lets a calculation go on without touching it.
struct EngineArguments {
    std::string Code;
    long WithParsimony = 0;
    long Predictor = 0;
    FitnessFunctionHelpers::Block Block{};
    FitnessFunctionHelpers::ModelInfo Info{};
    long FitnessId = 0;
    long ProgramSize = 0, Genes = 0, MaxProgramSize = 0;
    long FitnessData1 = 0, FitnessData2 = 0;
    long TerminalCount = 0;
    std::vector<double> ScaledTotals, PredictorValues;
    std::string RunFilePath;
    long TimeoutMs = kDefaultCustomTimeoutMs;
};

// The training data's share of the arguments (GetTrainingScaledTotals and
// GetTrainingPredictorValues), from the data set alone.
std::vector<double> TrainingScaledTotals(const IDataSet& training);
std::vector<double> TrainingPredictorValues(const IDataSet& training, long predictor);

// Without `trainingData` the training data's share stays empty, for the
// caller to fill in from the data set.
EngineArguments Gather(IRun* run, long mode, bool trainingData = true)
{
    // Each step may raise, so a missing model, missing training data or an unreadable parameter
    // stops the work before the engine is called.
    EngineArguments a;
    a.Code = Param(run, keys::kCustomFitnessFunction, QString()).toString().toStdString();
    a.WithParsimony = ParamLong(run, keys::kWithParsimony);
    a.Predictor = ParamLong(run, keys::kPredictorVariableIndex);
    a.Block = FitnessFunctionHelpers::GetFitnessParameters(run, mode);
    a.Info = FitnessFunctionHelpers::GetModelInfo(run);
    a.FitnessId = FitnessFunctionHelpers::GetFitnessFunctionId(run);
    auto model = CurrentModel(run);
    // The sum and product are formed in long long so that the limit can be tested before
    // narrowing. A head of 7, a tail of 8 and 3 genes give (7 + 8) * 3 = 45.
    const long long maxSize = (static_cast<long long>(model->HeadSize()) + model->TailSize()) * model->Genes();
    if (maxSize > std::numeric_limits<std::int32_t>::max())
        throw MrvnError(kOverflow, kSource, "Overflow");
    a.MaxProgramSize = static_cast<long>(maxSize);
    a.Genes = model->Genes();
    if (mode == fitnessmode::kTraining) {
        // TrainingPredictorValues makes the same test, but with trainingData false it runs only
        // later, during the calculation. Testing here raises the error while the arguments are
        // being prepared.
        if (a.Predictor < 0)
            throw MrvnError(9, kSource, "Subscript out of range");
        if (trainingData) {
            a.ScaledTotals = FitnessFunctionHelpers::GetTrainingScaledTotals(run);
            a.PredictorValues = FitnessFunctionHelpers::GetTrainingPredictorValues(run, a.Predictor);
        }
    } else {
        // One table serves both arrays, so the totals and the predictor values describe the same
        // windows in the same order.
        const auto table = FitnessFunctionHelpers::BuildTestingWindows(run);
        a.ScaledTotals = FitnessFunctionHelpers::GetTestingScaledTotals(table);
        a.PredictorValues = FitnessFunctionHelpers::GetTestingPredictorValues(table, a.Predictor);
    }
    model->GetFitnessData(a.FitnessData1, a.FitnessData2);
    a.TerminalCount = TrainingSet(run)->TerminalCount();
    a.ProgramSize = model->ProgramSize();
    a.RunFilePath = foundation::StringHelpers::EscapeBackslashes(run->OriginalPath()).toStdString();
    const QVariant timeout = Param(run, keys::kCFFTimeout, QVariant::fromValue(kDefaultCustomTimeoutMs));
    double t = 0;
    // A timeout that is not a number, or is zero or negative, leaves the default of 1000 ms in
    // place instead of raising.
    if (AsNumber(timeout, t) && t > 0)
        a.TimeoutMs = static_cast<long>(t);
    return a;
}

// Passes the gathered arguments on in the order the engine expects and returns its code; the
// callers take 0 as success and any other value as failure.
long CallEngine(const EngineArguments& a, const IBridgeEngine::RecordCallback& onRecord, long count,
                std::span<const double> targets, std::span<const double> outputs, std::span<const int> mask,
                std::span<double> statistics)
{
    // The engine gets the terminal count less one: 10 terminals are passed as 9.
    return BridgeEngine::Default().CalculateFitness(
        onRecord, count, a.TerminalCount - 1, a.FitnessData1, a.FitnessData2, targets, outputs, mask, a.Block,
        a.FitnessId, a.WithParsimony, a.ProgramSize, a.Genes, a.MaxProgramSize, statistics, a.Code, a.Info,
        a.ScaledTotals, a.PredictorValues, a.RunFilePath, a.TimeoutMs);
}

// Raises when the caller's array is too short, since a span does not check its index. An array of
// exactly `id` elements is already too short, because elements count from 0.
void SetStatistic(std::span<double> statistics, int id, double value)
{
    if (statistics.size() <= static_cast<std::size_t>(id))
        throw MrvnError(9, kSource, "Subscript out of range");
    statistics[static_cast<std::size_t>(id)] = value;
}

// The built-in test: the stored code, run once on the training data as
// the evolution runs it (the 51 parameters and the model information laid
// out as a run hands them over), must return a finite number.
bool BuiltInCustomFitnessTest(IRun* run, QVariant& result, QString* error)
{
    QString text;
    const bool passed = CustomFitnessScript::TestCustomFitnessTraining(run, text, result);
    // The text is handed on only after a failure and only if the caller asked for it; after a
    // success `error` keeps what it held.
    if (!passed && error)
        *error = text;
    return passed;
}

// Holds the test set through SetCustomFitnessTest, empty until then. Being a static local, it
// exists from its first use, so a test may be registered at any time. The reference lets the
// setter assign to it.
FitnessFunctionHelpers::CustomFitnessTest& RegisteredTest()
{
    static FitnessFunctionHelpers::CustomFitnessTest test;
    return test;
}

void WarnBox(const QString& text) { prompt::PromptShow(text, prompt::OkOnly | prompt::Exclamation); }

} // namespace

// Fills the block by the engine's own indices. Parameters are read strictly, so one unreadable
// number raises, even one that the chosen fitness function may not use.
FitnessFunctionHelpers::Block FitnessFunctionHelpers::GetFitnessParameters(IRun* run, long mode)
{
    Block b{};
    b[block::kSelectionRange] = ParamDouble(run, keys::kSelectionRange);
    b[block::kPrecision] = ParamDouble(run, keys::kPrecision);
    // The rounding threshold belongs to the model and not to the run's parameters, so the block
    // cannot be built without a current model.
    b[block::kRoundingThreshold] = CurrentModel(run)->RoundingThreshold();
    b[block::kReward] = ParamDouble(run, keys::kReward);
    b[block::kPunishment] = ParamDouble(run, keys::kPunishment);
    b[block::kCostGainTP] = ParamDouble(run, keys::kCostGainTP);
    b[block::kCostGainTN] = ParamDouble(run, keys::kCostGainTN);
    b[block::kCostGainFN] = ParamDouble(run, keys::kCostGainFN);
    b[block::kCostGainFP] = ParamDouble(run, keys::kCostGainFP);
    b[block::kInnerMargin] = ParamDouble(run, keys::kInnerMargin);
    b[block::kOuterMargin] = ParamDouble(run, keys::kOuterMargin);
    b[block::kLowerBound] = ParamDouble(run, keys::kLowerBound);
    b[block::kUpperBound] = ParamDouble(run, keys::kUpperBound);
    b[block::kIncrement] = ParamDouble(run, keys::kIncrement);
    b[block::kBins] = ParamDouble(run, keys::kBins);
    b[block::kParsimonyRate] = ParamDouble(run, keys::kParsimonyPressureRate);
    b[block::kVariablePressureRate] = ParamDouble(run, keys::kVariablePressureRate);
    // Only a value that reads as exactly 1 turns variable pressure on; any other number gives 0.
    b[block::kWithVariablePressure] = ParamDouble(run, keys::kWithVariablePressureRate) == 1 ? 1 : 0;
    // The sole element that depends on the mode: the training maximum for kTraining, the testing
    // maximum for any other value.
    b[block::kCustomMaxFitness] =
        ParamDouble(run, mode == fitnessmode::kTraining ? keys::kCFFTrainMaxFitness : keys::kCFFTestMaxFitness);
    b[block::kReferenceModel] = ParamDouble(run, keys::kRelativeSimpleModel);
    // Last of the 21 elements; no run setting feeds it.
    b[20] = 0;
    return b;
}

// Program size, number of different variables used and NoLiterals, in that order. A variable that
// the model uses several times counts once.
FitnessFunctionHelpers::ModelInfo FitnessFunctionHelpers::GetModelInfo(IRun* run)
{
    auto model = CurrentModel(run);
    ModelInfo info{};
    info[0] = model->ProgramSize();
    QStringList functions, variables;
    model->GetUsedVariables(functions, variables);
    info[1] = CountDistinctItems(variables);
    info[2] = model->NoLiterals();
    return info;
}

// Compares each item with those already kept, case included: "x", "X" and "x" count as 2. The cost
// grows with the square of the list, which suits short lists such as a model's variables.
long FitnessFunctionHelpers::CountDistinctItems(const QStringList& items)
{
    QStringList distinct;
    for (const QString& item : items)
        if (!CollectionContains(distinct, item))
            distinct << item;
    return static_cast<long>(distinct.size());
}

bool FitnessFunctionHelpers::CollectionContains(const QStringList& items, const QString& text)
{
    return items.contains(text, Qt::CaseSensitive);
}

// Each window drops the oldest value of the one before and appends the next. With 3 terminals, a
// last training row of 4, 5, 6 with 7 after them, and held-back values 8 and 9, the windows are 5
// 6 7, 6 7 8 and 7 8 9.
FitnessFunctionHelpers::WindowsTable FitnessFunctionHelpers::BuildTestingWindows(IRun* run)
{
    // The held-back values are the training series' own (as the test reads
    // them), continuing its last window.
    auto training = TrainingSet(run);
    // The series is another interface of the same object, so this raw pointer is valid only while
    // `training` holds it.
    auto* series = dynamic_cast<IDataSetSeries*>(training.get());
    if (!series)
        throw MrvnError(kObjectMissing, kSource, "The run has no testing series.");
    const int w = series->WindowCount();
    const int t = training->TerminalCount();
    const int r = training->Rows();
    // Row r - 1 and column t - 1 are used below, so at least one of each must exist. The test also
    // comes before the table is sized with t.
    if (r <= 0 || t <= 0)
        throw MrvnError(9, kSource, "Subscript out of range");
    // A negative window count is taken as none and gives an empty table.
    WindowsTable table(static_cast<std::size_t>(std::max(0, w)), std::vector<double>(static_cast<std::size_t>(t)));
    for (int i = 0; i < w; ++i) {
        auto& row = table[static_cast<std::size_t>(i)];
        if (i == 0) {
            // Starting at item 1 drops the oldest input; item t, just past the inputs, is the last
            // training target and closes the window.
            for (int k = 0; k < t; ++k)
                row[static_cast<std::size_t>(k)] = training->GetItem(k + 1, r - 1);
            continue;
        }
        const auto& previous = table[static_cast<std::size_t>(i - 1)];
        for (int k = 0; k + 1 < t; ++k)
            row[static_cast<std::size_t>(k)] = previous[static_cast<std::size_t>(k + 1)];
        // Window i ends with held-back value i - 1, so w windows use w - 1 of these values; the
        // last one would only be needed as a target.
        row[static_cast<std::size_t>(t - 1)] = series->Value(0, i - 1);
    }
    return table;
}

namespace {

// Sums the inputs of each row, items 0 to terminals - 1. The target stands at index `terminals`
// and stays out of the sum. Fewer than two rows raise in ScaledTotals.
std::vector<double> TrainingScaledTotals(const IDataSet& training)
{
    std::vector<double> sums(static_cast<std::size_t>(std::max(0, training.Rows())));
    const int terminals = training.TerminalCount();
    for (int i = 0; i < training.Rows(); ++i)
        for (int k = 0; k < terminals; ++k)
            sums[static_cast<std::size_t>(i)] += training.GetItem(k, i);
    return ScaledTotals(sums);
}

// Takes one column over all training rows. Works from the data set alone, so the calculation step
// can call it without the run.
std::vector<double> TrainingPredictorValues(const IDataSet& training, long predictor)
{
    if (predictor < 0)
        throw MrvnError(9, kSource, "Subscript out of range");
    std::vector<double> values(static_cast<std::size_t>(std::max(0, training.Rows())));
    for (int i = 0; i < training.Rows(); ++i)
        values[static_cast<std::size_t>(i)] = training.GetItem(static_cast<int>(predictor), i);
    return values;
}

} // namespace

std::vector<double> FitnessFunctionHelpers::GetTrainingScaledTotals(IRun* run)
{
    return TrainingScaledTotals(*TrainingSet(run));
}

// The counterpart for testing windows: windows 1 2 and 2 3 sum to 3 and 5 and, with n - 1 = 1,
// give totals of 3 and 8. Fewer than two windows raise.
std::vector<double> FitnessFunctionHelpers::GetTestingScaledTotals(const WindowsTable& table)
{
    std::vector<double> sums;
    sums.reserve(table.size());
    for (const auto& row : table) {
        double sum = 0;
        for (double v : row)
            sum += v;
        sums.push_back(sum);
    }
    return ScaledTotals(sums);
}

std::vector<double> FitnessFunctionHelpers::GetTrainingPredictorValues(IRun* run, long predictor)
{
    return TrainingPredictorValues(*TrainingSet(run), predictor);
}

std::vector<double> FitnessFunctionHelpers::GetTestingPredictorValues(const WindowsTable& table, long predictor)
{
    std::vector<double> values;
    values.reserve(table.size());
    for (const auto& row : table) {
        // Tested for each row, so an empty table returns an empty result whatever the predictor
        // is.
        if (predictor < 0 || static_cast<std::size_t>(predictor) >= row.size())
            throw MrvnError(9, kSource, "Subscript out of range");
        values.push_back(row[static_cast<std::size_t>(predictor)]);
    }
    return values;
}

long FitnessFunctionHelpers::GetFitnessFunctionId(IRun* run) { return ParamLong(run, keys::kErrorType); }

// Defined here and only declared in the header, so callers can hold and pass it but not look
// inside. It is handed out as const, and the calculation works on a copy where it has to add
// something.
struct FitnessFunctionHelpers::PreparedFitness {
    EngineArguments Arguments;
    // The training data whose share of the arguments the calculation works
    // out (read only); none when the arguments hold it.
    std::shared_ptr<const IDataSet> Training;
};

bool FitnessFunctionHelpers::CalculateModelFitness(IRun* run, long mode, long count, std::span<const double> targets,
                                                   std::span<const double> outputs, std::span<const int> mask,
                                                   std::span<double> statistics)
{
    // The temporary returned by PrepareModelFitness lives until the whole expression ends, so the
    // reference stays valid throughout the calculation.
    return CalculateModelFitness(*PrepareModelFitness(run, mode), count, targets, outputs, mask, statistics);
}

std::shared_ptr<const FitnessFunctionHelpers::PreparedFitness> FitnessFunctionHelpers::PrepareModelFitness(IRun* run,
                                                                                                           long mode)
{
    // Testing arrays come from the windows and are complete at once. For training, only the data
    // set is kept, and the passes over its rows are left to the calculation, which may run on
    // another thread.
    if (mode != fitnessmode::kTraining)
        return std::make_shared<const PreparedFitness>(PreparedFitness{Gather(run, mode), nullptr});
    return std::make_shared<const PreparedFitness>(PreparedFitness{Gather(run, mode, false), TrainingSet(run)});
}

bool FitnessFunctionHelpers::CalculateModelFitness(const PreparedFitness& prepared, long count,
                                                   std::span<const double> targets, std::span<const double> outputs,
                                                   std::span<const int> mask, std::span<double> statistics)
{
    // Points at the prepared arguments unless training arrays must be added. `completed` is
    // declared outside the branch because the pointer still refers to it when the engine is
    // called.
    const EngineArguments* arguments = &prepared.Arguments;
    EngineArguments completed;
    if (prepared.Training) {
        // The prepared object stays unchanged, so it can serve further calculations, each working
        // out its own arrays.
        completed = prepared.Arguments;
        completed.ScaledTotals = TrainingScaledTotals(*prepared.Training);
        completed.PredictorValues = TrainingPredictorValues(*prepared.Training, completed.Predictor);
        arguments = &completed;
    }
    // On failure R-square is not written, so the caller must not read the statistics as a complete
    // set.
    if (CallEngine(*arguments, {}, count, targets, outputs, mask, statistics) != 0)
        return false;
    SetStatistic(statistics, statid::kRSquare, StatsCalculations::CalculateRSquare(count, targets, outputs));
    return true;
}

bool FitnessFunctionHelpers::CalculateTimeSeriesFitness(IRun* run, long count, double previousOutput,
                                                        std::span<const double> targets,
                                                        std::span<const double> outputs, std::span<const int> mask,
                                                        std::span<double> statistics)
{
    // Gathered before the engine runs, so errors of the settings or the testing windows are raised
    // before any record reaches OnTestRecord.
    const EngineArguments a = Gather(run, fitnessmode::kTesting);
    if (CallEngine(a, &DLLcomm::OnTestRecord, count, targets, outputs, mask, statistics) != 0)
        return false;
    const long trainingRecords = ParamLong(run, keys::kTrainSamples);
    const long testSamples = ParamLong(run, keys::kTsTestSamples);
    // The up/down figures take their length from the run's test sample parameter, not from
    // `count`; CalculateUpDowns cuts it to what the arrays hold.
    CalculateUpDowns(run, targets, outputs, trainingRecords, statistics, testSamples, previousOutput);
    SetStatistic(statistics, statid::kRSquare, StatsCalculations::CalculateRSquare(count, targets, outputs));
    return true;
}

// Compares the course of targets and outputs. Both arrays get the last training point in front, so
// that the first testing point also has a predecessor.
void FitnessFunctionHelpers::CalculateUpDowns(IRun* run, std::span<const double> targets,
                                              std::span<const double> outputs, long /*trainingRecords*/,
                                              std::span<double> statistics, long count, double previousOutput)
{
    // The engine writes straight into four elements of the span, which does not check its index,
    // so the size is tested before those references are taken.
    if (statistics.size() <= static_cast<std::size_t>(statid::kUpDownErrors))
        throw MrvnError(9, kSource, "Subscript out of range");
    // Only the points that both arrays and the count hold take part.
    const long n =
        std::max(0L, std::min({count, static_cast<long>(targets.size()), static_cast<long>(outputs.size())}));
    // One place more than the points. With a last training target of 10 and testing targets 12 and
    // 11, t becomes 10, 12, 11 and the engine is told 3.
    std::vector<double> t(static_cast<std::size_t>(n) + 1), o(static_cast<std::size_t>(n) + 1);
    auto training = TrainingSet(run);
    // The target column follows the inputs, so its index equals the terminal count.
    t[0] = training->GetItem(training->TerminalCount(), training->Rows() - 1);
    o[0] = previousOutput;
    for (long i = 0; i < n; ++i) {
        t[static_cast<std::size_t>(i) + 1] = targets[static_cast<std::size_t>(i)];
        o[static_cast<std::size_t>(i) + 1] = outputs[static_cast<std::size_t>(i)];
    }
    BridgeEngine::Default().CalculateUpDownsTesting(t, o, n + 1, statistics[statid::kUpDownAccuracy],
                                                    statistics[statid::kUpDownError], statistics[statid::kUpDownHits],
                                                    statistics[statid::kUpDownErrors]);
}

// ----------------------------------------------------------------- checks

bool FitnessFunctionHelpers::ValidateCustomFitness(IRun* run, QVariant& result)
{
    // The checks run from cheap to costly, and the first failure ends them, so the user sees one
    // message at a time. The custom code itself is run last.
    IRunParameters* parameters = RunOf(run).Parameters();
    if (!parameters || !parameters->Exists(QLatin1String(keys::kErrorType))) {
        WarnBox(kWrongSettings + QStringLiteral("The run has no fitness function."));
        return false;
    }
    // Built-in fitness functions pass here, with `result` left as it was.
    if (GetFitnessFunctionId(run) != runfile::fitness::kCustom)
        return true;
    // The checks below apply to parameters the run has; an absent one is not reported by them.
    const auto present = [parameters](const char* key) { return parameters->Exists(QLatin1String(key)); };
    if (present(keys::kCustomFitnessFunction)
        && Param(run, keys::kCustomFitnessFunction, QString()).toString().isEmpty()) {
        WarnBox(QStringLiteral("Invalid or empty Custom Fitness Function."));
        return false;
    }
    const auto validMaximum = [run](const char* key) {
        double v = 0;
        // The invalid fallback makes a missing maximum fail instead of being read as a number.
        return AsNumber(Param(run, key, QVariant()), v) && v > 0;
    };
    if (present(keys::kCFFTrainMaxFitness) && !validMaximum(keys::kCFFTrainMaxFitness)) {
        WarnBox(QStringLiteral("Invalid Max. Training Fitness (must be numeric and greater than zero)."));
        return false;
    }
    // The testing maximum matters only if there will be a test: category 2 runs say so by a
    // parameter, the others by having a validation data set.
    const bool tests = run->ProblemCategory() == 2 ? ParamDouble(run, keys::kTsIsTesting) == 1
                                                   : run->GetDataset(IRun::kValidation) != nullptr;
    if (tests && present(keys::kCFFTestMaxFitness) && !validMaximum(keys::kCFFTestMaxFitness)) {
        WarnBox(QStringLiteral("Invalid Max. Testing Fitness (must be numeric and greater than zero)."));
        return false;
    }
    QString why;
    if (TestCustomFitnessTraining(run, result, &why))
        return true;
    // The test's own text says what is wrong: a script error with its line,
    // or a value that is no fitness.
    prompt::PromptInfo(QStringLiteral("The custom fitness code does not compile.")
                       + (why.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + why));
    return false;
}

bool FitnessFunctionHelpers::ValidateOutOfRangeBounds(IRun* run)
{
    // RunOf is evaluated before the argument, so a null run raises before FitnessFunction is
    // called on it.
    if (!RunOf(run).UsesBounds(run->FitnessFunction()))
        return true;
    double lower = 0, upper = 0;
    // Read with AsNumber and not ParamDouble, so that a bad entry leads to a message to the user
    // and not to an exception. Both results are kept to tell which bound is at fault.
    const bool lowerOk = AsNumber(Param(run, keys::kLowerBound).toString(), lower);
    const bool upperOk = AsNumber(Param(run, keys::kUpperBound).toString(), upper);
    if (lowerOk && upperOk) {
        // The bounds must differ: 0 and 0 fail just as 5 and 3 do.
        if (upper > lower)
            return true;
        prompt::PromptWarn(kWrongSettings + QStringLiteral("The Upper Bound must be greater than the Lower Bound."));
        return false;
    }
    // When neither bound is a number, the lower one is reported.
    prompt::PromptWarn(kWrongSettings
                       + (lowerOk ? QStringLiteral("The fitness function Upper Bound is not a valid number.")
                                  : QStringLiteral("The fitness function Lower Bound is not a valid number.")));
    return false;
}

bool FitnessFunctionHelpers::ValidateReward(IRun* run)
{
    if (!RunOf(run).UsesReward(run->FitnessFunction()))
        return true;
    // Only zero is refused; a negative reward passes. A reward that is no number raises instead of
    // prompting.
    if (ParamDouble(run, keys::kReward) != 0)
        return true;
    prompt::PromptWarn(kWrongSettings + QStringLiteral("The Reward cannot be zero."));
    return false;
}

bool FitnessFunctionHelpers::ValidateBins(IRun* run)
{
    if (RunOf(run).FitnessFunction() != runfile::fitness::kQuantileMSE)
        return true;
    const long bins = ParamLong(run, keys::kBins);
    const long records = ParamLong(run, keys::kTrainSamples);
    // Negative counts are caught here too, under the same message.
    if (bins <= 0) {
        prompt::PromptWarn(kWrongSettings + QStringLiteral("The number of Bins cannot be zero."));
        return false;
    }
    // Formed in long long so that ten times the record count cannot overflow a 32-bit long. With
    // 50 records, 500 bins pass and 501 fail.
    if (static_cast<long long>(bins) > kBinsPerRecord * static_cast<long long>(records)) {
        prompt::PromptWarn(kWrongSettings
                           + QStringLiteral("The number of Bins cannot be higher than ten times "
                                            "the number of training records."));
        return false;
    }
    return true;
}

bool FitnessFunctionHelpers::ValidateFunctionCount(IRun* run)
{
    IFunctionSet* functions = RunOf(run).FunctionSet();
    if (!functions)
        throw MrvnError(kObjectMissing, kSource, "The run has no function set.");
    // The limit itself is allowed: 1024 selected functions pass, 1025 do not.
    if (functions->SelectedCount() <= kMaxSelectedFunctions)
        return true;
    prompt::PromptWarn(kWrongSettings + QStringLiteral("The number of functions exceeds the maximum value of ")
                       + QString::number(kMaxSelectedFunctions) + QStringLiteral("."));
    return false;
}

bool FitnessFunctionHelpers::IsRelativeErrorFitness(long id)
{
    namespace f = runfile::fitness;
    // Built on the first call and shared by later ones. A further fitness function of this kind is
    // recognised only once its id is listed here.
    static const std::set<long> ids = {f::kRelativeErrorWithSR, f::kRelativeErrorHits, f::kRelativeHitsWithRMSE,
                                       f::kRelativeHitsWithRRSE, f::kRelativeHitsWithRRSE2};
    return ids.count(id) != 0;
}

bool FitnessFunctionHelpers::IsAbsoluteErrorFitness(long id)
{
    namespace f = runfile::fitness;
    static const std::set<long> ids = {f::kAbsoluteErrorWithSR, f::kAbsoluteErrorHits, f::kAbsoluteHitsWithRMSE,
                                       f::kAbsoluteHitsWithRRSE, f::kAbsoluteHitsWithRRSE2};
    return ids.count(id) != 0;
}

bool FitnessFunctionHelpers::TestCustomFitnessTraining(IRun* run, QVariant& result, QString* error)
{
    // Called only for its null check, so neither a registered test nor the built-in one is handed
    // a null run.
    RunOf(run);
    if (RegisteredTest())
        return RegisteredTest()(run, result, error);
    return BuiltInCustomFitnessTest(run, result, error);
}

// Replaces the test for the whole process, not for one run. An empty function converts to false,
// which sends TestCustomFitnessTraining back to the built-in test.
void FitnessFunctionHelpers::SetCustomFitnessTest(CustomFitnessTest test) { RegisteredTest() = std::move(test); }

} // namespace runner
