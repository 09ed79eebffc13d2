/*
 * Turns a run file's stored settings, selected functions and data tables into the Problem the
 * engine works on. The two LoadProblem overloads that take a path open a reader and hand over to
 * the one that takes a reader, where the settings are read first, then the function set, then the
 * data. Values that size memory pass through Bounded, which refuses them by throwing, while other
 * missing settings fall back to defaults. Records may be left out at loading and filled in later
 * from a table in memory: TrainingOfTable and TestingOfTable match that table against the file
 * before DatasetOf copies it. They rely on the variable count that the earlier load left in the
 * data set.
 */
#include "platform/engine/RunFileProblem.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include "interfaces/MrvnError.h"
#include "interfaces/ProblemCategory.h"

#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/engine/Evolver.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/SettingsCheck.h"
#include "platform/engine/Statistics.h"

namespace keys = runfile::keys;

namespace engine {
namespace {

using Params = std::map<std::string, runfile::ParamValue>;

constexpr const char* kSource = "Engine";

// The fallback serves twice: for a missing key, and as the argument AsLong gets for a key that is
// there.
long Long(const Params& p, const std::string& key, long fallback)
{
    const auto it = p.find(key);
    return it == p.end() ? fallback : it->second.AsLong(fallback);
}

double Double(const Params& p, const std::string& key, double fallback)
{
    return runfile::GetParamDouble(p, key, fallback);
}

bool Bool(const Params& p, const std::string& key, bool fallback)
{
    const auto it = p.find(key);
    if (it == p.end())
        return fallback;
    // Stored Booleans come as "1"/"0", "True"/"False" or -1/0 numbers.
    double v = 0;
    // The numeric reading goes first so that any nonzero number, -1 included, counts as true. Only
    // a value that does not read as a number reaches AsBool.
    if (it->second.TryDouble(v))
        return v != 0;
    return it->second.AsBool(fallback);
}

// Being noreturn, it lets callers go on after the check as if the value were accepted: Bounded
// reaches its cast only for a value within the limit.
[[noreturn]] void Refuse(std::string message) { throw MrvnError(result::kBadSettings, kSource, std::move(message)); }

// A setting that sizes memory, refused outside its limit before it is
// narrowed to an int; a missing one takes the fallback.
int Bounded(const std::map<std::string, runfile::ParamEntry>& rows, const SettingLimit& limit, int fallback)
{
    const auto it = rows.find(limit.Key);
    if (it == rows.end())
        return fallback;
    // The value as stored, at its own width: 1e15 is refused as 1e15, 2.5
    // as 2.5, a text that is no number as that text, never taken for a
    // fallback (the check before a run reads and refuses them alike).
    const runfile::limits::StoredSetting v = runfile::limits::ReadSetting(it->second);
    if (!runfile::limits::Within(limit, v))
        Refuse(OutOfLimitMessage(limit, v));
    return static_cast<int>(v.Number);
}

// The target must be copied out before the buffer is moved, since Column reads from that buffer.
// With 3 columns and 4 rows the matrix holds 12 values: the last 4 become Target, Variables is 2,
// and Inputs is cut to the first 8.
Dataset ToDataset(runfile::DataMatrix&& m)
{
    Dataset d;
    if (m.Columns < 1 || m.Rows < 1)
        return d;
    d.Rows = static_cast<std::size_t>(m.Rows);
    d.Variables = static_cast<std::size_t>(m.Columns - 1);
    // Column-major: the inputs are the matrix without its last column, which
    // is the target; the matrix's buffer is taken over, not copied.
    d.Target.assign(m.Column(m.Columns - 1), m.Column(m.Columns - 1) + d.Rows);
    d.Inputs = std::move(m.Values);
    d.Inputs.resize(d.Variables * d.Rows);
    return d;
}

} // namespace

Problem LoadProblem(const std::string& runPath, bool records, const work::ContinueCallback& goOn,
                    const std::function<void(std::int64_t)>& rowsRead,
                    const std::function<void(std::int64_t)>& rowsTaken)
{
    runfile::RunFileReader reader(runPath);
    return LoadProblem(reader, records ? RecordsRead::All : RecordsRead::None, 0, goOn, rowsRead, rowsTaken);
}

Problem LoadProblem(const std::string& runPath, RecordsRead read, int firstTraining, const work::ContinueCallback& goOn)
{
    runfile::RunFileReader reader(runPath);
    return LoadProblem(reader, read, firstTraining, goOn);
}

Problem LoadProblem(runfile::RunFileReader& reader, RecordsRead read, int firstTraining,
                    const work::ContinueCallback& goOn, const std::function<void(std::int64_t)>& rowsRead,
                    const std::function<void(std::int64_t)>& rowsTaken)
{
    const bool records = read == RecordsRead::All;
    namespace k = runfile::keys;
    // Keyed by setting, and a later row with the same key replaces an earlier one. The whole
    // entries are kept beside the plain values in `p` because Bounded judges a setting as it was
    // stored.
    std::map<std::string, runfile::ParamEntry> rows;
    for (auto& row : reader.ReadParameterRows())
        rows.insert_or_assign(row.Key(), std::move(row));
    Params p;
    for (const auto& [key, row] : rows)
        p.emplace(key, row.Value);
    Problem problem;
    EvolutionSettings& s = problem.Settings;
    // Read before the rest because later defaults depend on it: the linking function, the working
    // statistic and whether the testing selection is read at all.
    s.ProblemCategory = static_cast<int>(Long(p, k::kProblemCategory, 0));
    s.Genes = Bounded(rows, kGenesLimit, 3);
    s.Head = Bounded(rows, kHeadLimit, 8);
    s.Population = Bounded(rows, kPopulationLimit, 30);
    s.LinkingFunction = static_cast<int>(Long(p, k::kLinkingFunction, s.ProblemCategory == 3 ? 10001 : 0));
    // Set before HasConstants is asked, which sees the settings as filled so far. When the answer
    // is no, a constants count outside its limit is clamped instead of refused, so an unused
    // setting does not stop the load.
    s.EngineKind = Bool(p, k::kNCuse, false) ? 2 : 0;
    // The number of constants sizes memory only where constants are used.
    s.ConstantsPerGene =
        s.HasConstants()
            ? Bounded(rows, kConstantsLimit, 10)
            : static_cast<int>(std::clamp(Long(p, k::kNCnumconsts, 10), kConstantsLimit.Min, kConstantsLimit.Max));
    s.ConstantType = static_cast<int>(Long(p, k::kNCtype, 0));
    s.ConstantLower = Double(p, k::kNClbound, -10);
    s.ConstantUpper = Double(p, k::kNCubound, 10);
    s.EmbeddingDimension = static_cast<int>(Long(p, k::kTsEmbeddDim, 0));
    // A stored delay of 0 or below becomes 1; the mini-batch period further down is held to at
    // least 1 in the same way.
    s.DelayTime = static_cast<int>(std::max(1L, Long(p, k::kTsDelayTime, 1)));
    s.SaveRunHistory = Bool(p, k::kSaveRunHistory, true);
    s.RowSelection = static_cast<int>(Long(p, k::kTrainRowSelection, 0));
    s.TrainSamples = Long(p, k::kTrainSamples, 0);
    // A time series has no validation records of its own: its testing count
    // is the length of the series.
    if (s.ProblemCategory != categories::kTimeSeries) {
        s.TestRowSelection = static_cast<int>(Long(p, k::kTestRowSelection, 0));
        s.TestSamples = Long(p, k::kTestSamples, 0);
    }
    s.MiniBatch = Bool(p, k::kMiniBatchMode, false);
    s.MiniBatchPeriod = std::max(1L, Long(p, k::kMiniBatchModePeriod, 1));
    s.WorkingStatistic = Long(p, k::kWorkingStatistic, DefaultWorkingStatistic(s.ProblemCategory));
    // The key lists follow the operators' order.
    static_assert(std::size(k::kGeneOperatorRates) == static_cast<std::size_t>(Operator::Count));
    static_assert(std::size(k::kConstantOperatorRates) == static_cast<std::size_t>(ConstantOperator::Count));
    // The index stands for both the operator and its place in the key list. The assertions above
    // compare lengths only, so reordering one side alone would compile and give rates to the wrong
    // operators. A missing key keeps the rate already in s.Rates.
    for (int i = 0; i < static_cast<int>(Operator::Count); ++i) {
        const auto op = static_cast<Operator>(i);
        s.Rates[op] = Double(p, k::kGeneOperatorRates[i], s.Rates[op]);
    }
    for (int i = 0; i < static_cast<int>(ConstantOperator::Count); ++i) {
        const auto op = static_cast<ConstantOperator>(i);
        s.Rates[op] = Double(p, k::kConstantOperatorRates[i], s.Rates[op]);
    }
    // An alias into the settings being built. Most reads below pass the member's present value as
    // the fallback, so a missing key leaves the default of FitnessSettings in place.
    FitnessSettings& f = s.Fitness;
    f.Id = Long(p, k::kErrorType, f.Id);
    f.SelectionRange = Double(p, k::kSelectionRange, f.SelectionRange);
    f.Precision = Double(p, k::kPrecision, f.Precision);
    f.Reward = Double(p, k::kReward, f.Reward);
    f.Punishment = Double(p, k::kPunishment, f.Punishment);
    f.LowerBound = Double(p, k::kLowerBound, f.LowerBound);
    f.UpperBound = Double(p, k::kUpperBound, f.UpperBound);
    f.Increment = Double(p, k::kIncrement, f.Increment);
    f.Bins = Long(p, keys::kBins, f.Bins);
    f.ReferenceModel = Long(p, k::kRelativeSimpleModel, f.ReferenceModel);
    f.PredictorVariable = Long(p, k::kPredictorVariableIndex, f.PredictorVariable);
    f.WithParsimony = Bool(p, k::kWithParsimony, false);
    f.ParsimonyRate = Double(p, keys::kParsimonyPressureRate, f.ParsimonyRate);
    // On only for the number 1; a stored 2, for instance, leaves it off, unlike the settings read
    // through Bool.
    f.WithVariablePressure = Long(p, keys::kWithVariablePressureRate, 0) == 1;
    f.VariablePressureRate = Double(p, keys::kVariablePressureRate, f.VariablePressureRate);
    f.CustomTrainMaxFitness = Double(p, keys::kCFFTrainMaxFitness, f.CustomTrainMaxFitness);
    f.CustomTestMaxFitness = Double(p, keys::kCFFTestMaxFitness, f.CustomTestMaxFitness);
    // The fitness settings carry their own copy of the category because functions such as
    // RoundingThresholdFor receive only them. The two copies must stay equal.
    f.ProblemCategory = s.ProblemCategory;
    f.ThresholdType = Long(p, k::kThresholdType, f.ThresholdType);
    f.Threshold = Double(p, k::kThreshold, f.Threshold);
    f.CostGainTP = Double(p, k::kCostGainTP, f.CostGainTP);
    f.CostGainTN = Double(p, k::kCostGainTN, f.CostGainTN);
    f.CostGainFP = Double(p, k::kCostGainFP, f.CostGainFP);
    f.CostGainFN = Double(p, k::kCostGainFN, f.CostGainFN);
    f.InnerMargin = Double(p, keys::kInnerMargin, f.InnerMargin);
    f.OuterMargin = Double(p, keys::kOuterMargin, f.OuterMargin);
    f.Beta = Double(p, keys::kBetaFMeasure, f.Beta);
    f.Buckets = Long(p, keys::kBuckets, f.Buckets);
    f.CustomCode = runfile::GetParamText(p, keys::kCustomFitnessFunction, "");
    f.CustomTimeoutMs = Long(p, keys::kCFFTimeout, f.CustomTimeoutMs);
    // Keeps the three codes as doubles, before any narrowing: a stored category of 2.5 remains 2.5
    // here while s.ProblemCategory is a whole number. The fallbacks are the values settled above,
    // so this has to come after them.
    s.Stored = EvolutionSettings::StoredCodes{Double(p, k::kProblemCategory, s.ProblemCategory),
                                              Double(p, k::kLinkingFunction, s.LinkingFunction),
                                              Double(p, k::kErrorType, static_cast<double>(f.Id))};

    const long seed = Long(p, keys::kSeed, 0);
    // A seed of 0, or none, asks for a random one: two 32-bit draws fill the upper and lower
    // halves, so draws of 1 and 2 would give 4294967298. Any other seed is used as stored, which
    // makes it repeatable.
    s.Seed = seed != 0 ? static_cast<std::uint64_t>(seed)
                       : (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();

    // The function set is checked as the check before a run checks it,
    // before a number is narrowed to the engine's.
    const auto functionRows = reader.ReadFunctionSet();
    // An empty text means the rows passed. All rows are checked, the unselected ones too, before
    // EntryOfRow converts the selected ones in their stored order.
    if (std::string why = CheckFunctionRows(functionRows); !why.empty())
        Refuse(std::move(why));
    for (const auto& row : functionRows)
        if (row.Selected)
            problem.Functions.push_back(EntryOfRow(row));
    for (const auto table : {runfile::DataTable::Training, runfile::DataTable::Testing}) {
        Dataset& set = table == runfile::DataTable::Training ? problem.Training : problem.Testing;
        // A table without data leaves its set as constructed, with no variable count taken from
        // the file.
        if (!reader.HasData(table))
            continue;
        if (records) {
            set = ToDataset(reader.ReadData(table, goOn, rowsRead, rowsTaken));
        } else if (read == RecordsRead::FirstTraining && table == runfile::DataTable::Training) {
            // Applies to the training table alone; under FirstTraining the testing table falls
            // through to the branch that only counts columns.
            set = ToDataset(reader.ReadFirstRecords(table, firstTraining));
        } else if (const int columns = reader.DataColumnCount(table); columns >= 1) {
            // As ToDataset counts them, without the records.
            set.Variables = static_cast<std::size_t>(columns - 1);
        }
    }
    return problem;
}

bool DatasetOf(const runfile::DataMatrix& table, Dataset& set, const work::ContinueCallback& goOn)
{
    // Emptied first and filled only by the final move from `d`, so a stop part way never leaves a
    // partly copied set behind.
    set = Dataset{};
    // An empty table is no failure: the result is true with an empty set, unless goOn says no.
    if (table.Columns < 1 || table.Rows < 1)
        return work::GoOn(goOn);
    const auto rows = static_cast<std::size_t>(table.Rows);
    const auto variables = static_cast<std::size_t>(table.Columns - 1);
    Dataset d;
    d.Rows = rows;
    d.Variables = variables;
    // Each value written once, on large pages (as the records read from
    // the file are): the copy of a large table is the evolution's first
    // wait.
    ReserveRecords(d.Inputs, variables * rows);
    for (std::size_t c = 0; c < variables; ++c) {
        if (!work::GoOn(goOn))
            return false;
        const double* column = table.Column(static_cast<int>(c));
        // Appending whole columns in order gives the column-major layout that ToDataset also
        // produces. The target, being the last column, is left out of the loop and copied after
        // one more question to goOn.
        d.Inputs.insert(d.Inputs.end(), column, column + rows);
    }
    if (!work::GoOn(goOn))
        return false;
    const double* target = table.Column(table.Columns - 1);
    ReserveRecords(d.Target, rows);
    d.Target.assign(target, target + rows);
    set = std::move(d);
    return true;
}

namespace {
bool SetOfTable(const runfile::DataMatrix& table, const std::string& runPath, runfile::DataTable which, Dataset& set,
                const work::ContinueCallback& goOn, bool& stopped)
{
    stopped = false;
    // These checks need no file access, so they come before the reader is opened. A table of 5
    // columns fits only a set that already counts 4 variables, and there must be one row id per
    // record, since the ends are compared below.
    if (table.Rows < 1 || table.Columns < 1 || std::size_t(table.Columns - 1) != set.Variables
        || table.RowIds.size() != std::size_t(table.Rows))
        return false;
    runfile::RunFileReader reader(runPath);
    const std::string name = runfile::DataTableName(which);
    if (!reader.Db().TableExists(name))
        return false;
    const auto ends = reader.Db().KeyRange(name, "row");
    if (!ends || ends->first != table.RowIds.front() || ends->second != table.RowIds.back())
        return false;
    // A false result has two meanings. After a mismatch `set` is untouched and `stopped` is false;
    // after a stop `set` has been reset, its variable count included, so it cannot simply be
    // offered the same table again.
    stopped = !DatasetOf(table, set, goOn);
    return !stopped;
}
} // namespace

bool TrainingOfTable(const runfile::DataMatrix& table, const std::string& runPath, Problem& problem,
                     const work::ContinueCallback& goOn, bool& stopped)
{
    return SetOfTable(table, runPath, runfile::DataTable::Training, problem.Training, goOn, stopped);
}

bool TestingOfTable(const runfile::DataMatrix& table, const std::string& runPath, Problem& problem,
                    const work::ContinueCallback& goOn, bool& stopped)
{
    return SetOfTable(table, runPath, runfile::DataTable::Testing, problem.Testing, goOn, stopped);
}

std::optional<runfile::StoredModel> LoadModel(const std::string& runPath, std::int64_t modelId, bool outputs)
{
    // The reader lives for this call only, and an empty optional from ReadModel reaches the caller
    // unchanged.
    runfile::RunFileReader reader(runPath);
    return reader.ReadModel(modelId, outputs);
}

} // namespace engine
