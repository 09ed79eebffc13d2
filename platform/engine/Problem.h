#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/runfile/ModelCodes.h"

namespace engine {

// Symbol codes of a chromosome, shared with the run file's models.
namespace codes = runfile::codes;

inline constexpr int kMaxChromosomeLength = 2049;

// A data set held column by column: input i is Column(i), the response is
// Target. Rows are records.
struct Dataset {
    std::size_t Rows = 0;
    std::size_t Variables = 0;
    std::vector<double> Inputs; // Variables * Rows, column-major
    std::vector<double> Target; // Rows

    const double* Column(std::size_t c) const { return Inputs.data() + c * Rows; }
    double At(std::size_t c, std::size_t r) const { return Inputs[c * Rows + r]; }
};

// The records of `data` whose output is defined (not NaN), with all their
// columns, into `kept`, and their outputs into `keptOutputs`. Answers the
// number of records left out. Model tests compute their statistics over the
// records that evaluate and count the others as calculation errors.
std::size_t KeepEvaluatedRecords(const Dataset& data, std::span<const double> outputs, Dataset& kept,
                                 std::vector<double>& keptOutputs);

enum class FunctionKind {
    BuiltIn = 0,
    Ddf = 1,
    StaticUdf = 2
};

// One selected function of the run's function set.
struct FunctionSetEntry {
    int Index = 0;
    int Weight = 1;
    int Arity = 2;
    FunctionKind Kind = FunctionKind::BuiltIn;
    std::string Symbol;
    // User functions only: the parameter list ("(x0, x1)") and the body.
    std::string ParamList;
    std::string Definition;
};

// The genetic operators, in the order of their rate boxes; the names are the
// keys of section "set_gop".
enum class Operator : int {
    Mutation,
    Inversion,
    OnePointRec,
    TwoPointRec,
    GeneRec,
    GeneTransp,
    IS,
    RIS,
    FunctionInsertion,
    LeafMutation,
    BiasedLeafMutation,
    ConservativeFunctionMutation,
    Permutation,
    ConservativePermutation,
    BiasedMutation,
    TailInversion,
    TailMutation,
    StumblingMutation,
    UniformRecombination,
    UniformGeneRecombination,
    RandomChromosomes,
    RandomCloning,
    BestCloning,
    ConservativeMutation,
    Count
};
// The random-constant operators; names are keys of section "set_ncs".
enum class ConstantOperator : int {
    NCmutation,
    NCdcMutation,
    NCdcTransp,
    NCdcInversion,
    NCConstantFineTuning,
    NCConstantRangeFinding,
    NCPermutationDc,
    NCConstantInsertion,
    Count
};

const char* OperatorKey(Operator op);
const char* ConstantOperatorKey(ConstantOperator op);

struct OperatorRates {
    std::array<double, static_cast<int>(Operator::Count)> Gene{};
    std::array<double, static_cast<int>(ConstantOperator::Count)> Constant{};

    double& operator[](Operator op) { return Gene[static_cast<int>(op)]; }
    double operator[](Operator op) const { return Gene[static_cast<int>(op)]; }
    double& operator[](ConstantOperator op) { return Constant[static_cast<int>(op)]; }
    double operator[](ConstantOperator op) const { return Constant[static_cast<int>(op)]; }

    // The "Optimal Evolution" preset.
    static OperatorRates OptimalEvolution();
};

// The fitness settings of section "set_ff" that the fitness functions read.
struct FitnessSettings {
    long Id = 6; // runfile::keys::kErrorType
    double SelectionRange = 10;
    double Precision = 0.1;
    double Reward = 1;
    double Punishment = -2;
    double LowerBound = -1e300;
    double UpperBound = 1e300;
    double Increment = 1;
    long Bins = 10;
    long ReferenceModel = 0;    // runfile::keys::kRelativeSimpleModel
    long PredictorVariable = 0; // runfile::keys::kPredictorVariableIndex
    bool WithParsimony = false;
    double ParsimonyRate = 0.15;
    bool WithVariablePressure = false;
    double VariablePressureRate = 0.01;
    double CustomTrainMaxFitness = 1000;
    double CustomTestMaxFitness = 1000;
    // Classification, logic synthesis and logistic regression.
    int ProblemCategory = 0;
    long ThresholdType = 1; // runfile::keys::kThresholdType
    double Threshold = 0.5; // runfile::keys::kThreshold (user defined, active model)
    double CostGainTP = 1, CostGainTN = 1, CostGainFP = -1, CostGainFN = -1;
    double InnerMargin = 0.1, OuterMargin = 0.25;
    double Beta = 1;           // runfile::keys::kBetaFMeasure
    long Buckets = 10;         // runfile::keys::kBuckets
    std::string CustomCode;    // runfile::keys::kCustomFitnessFunction
    long CustomTimeoutMs = 10; // runfile::keys::kCFFTimeout
};

struct EvolutionSettings {
    int ProblemCategory = 0;
    int EngineKind = 0; // 0/1 plain, 2/3 with random numerical constants
    int Genes = 3;
    int Head = 8;
    int Population = 30; // runfile::keys::kChromosomes
    int LinkingFunction = 0;
    int ConstantsPerGene = 10;
    int ConstantType = 1; // 0 integer, 1 floating point
    double ConstantLower = -10;
    double ConstantUpper = 10;
    OperatorRates Rates = OperatorRates::OptimalEvolution();
    FitnessSettings Fitness;
    std::uint64_t Seed = 1;
    int EmbeddingDimension = 0; // time series: lagged inputs per record
    int DelayTime = 1;          // time series: steps between two lags of a record
    bool SaveRunHistory = true; // every new best goes to the result file, else the best only
    // The training records an evolution uses (runfile::keys::kTrainRowSelection
    // and kTrainSamples; see RowScheme), and whether the random schemes draw
    // them anew every MiniBatchPeriod generations (runfile::keys::kMiniBatchMode).
    int RowSelection = 0;
    long TrainSamples = 0; // 0: all records
    // The validation records the evolution measures its models on
    // (runfile::keys::kTestRowSelection and kTestSamples; fixed draws only:
    // mini-batches concern the training records). Model tests outside an
    // evolution measure every record.
    int TestRowSelection = 0;
    long TestSamples = 0; // 0: all records
    bool MiniBatch = false;
    long MiniBatchPeriod = 1;
    // The statistic the model history ranks its models by
    // (runfile::keys::kWorkingStatistic): each model the evolution makes
    // carries its own figure of it.
    long WorkingStatistic = 0;
    // The problem category, linking function and fitness function as the
    // run file holds them, before they are narrowed to the whole numbers
    // above (empty for a problem not read from a file): the engine refuses
    // a code that is no whole number, as the check before a run does.
    struct StoredCodes {
        double Category = 0, LinkingFunction = 0, Fitness = 0;
    };
    std::optional<StoredCodes> Stored;

    bool HasConstants() const { return EngineKind >= 2; }
};

// Row-selection schemes of the training records (the codes the settings
// store).
namespace rows {
inline constexpr int kAll = 0, kTop = 1, kRandom = 2, kShuffled = 3, kBalancedRandom = 4, kBalancedShuffled = 5,
                     kBottom = 6, kOdd = 7, kEven = 8, kBottomHalf = 9, kTopHalf = 10;
// The schemes that draw at random: the only ones mini-batches draw anew.
inline bool IsRandom(int scheme) { return scheme >= kRandom && scheme <= kBalancedShuffled; }
} // namespace rows

// The records of `data` a scheme picks, as indices in the order to use:
// all; the first or last `count` (top n, bottom n) or half of them (top,
// bottom half: at least one); the odd-numbered (1st, 3rd, ...) or
// even-numbered records; `count` drawn at random, kept in record order
// (random) or in the order drawn (shuffled); the balanced forms draw half of
// `count` from each class (positives: the largest target), the rest from the
// other class when one runs short. `count` is capped at the records there
// are; 0 or less means all. An unknown scheme picks all.
std::vector<std::size_t> SelectRows(const Dataset& data, int scheme, long count, std::uint64_t seed);
// A data set of the picked records, with every column (derived ones too).
Dataset PickRows(const Dataset& data, const std::vector<std::size_t>& picked);

// Empties `values` and gives it room for `count` values, on large memory
// pages when there are many: a fresh array of a hundred megabytes otherwise
// takes a page fault at every 4 KB when it is first written, and the
// evaluation's walks over the records miss the address cache more often.
void ReserveRecords(std::vector<double>& values, std::size_t count);
// A copy of `data`, every column (derived ones too), its arrays reserved by
// ReserveRecords and written once.
Dataset CopyRecords(const Dataset& data);

// Everything an evolution or a test needs, independent of where it came from.
struct Problem {
    EvolutionSettings Settings;
    std::vector<FunctionSetEntry> Functions; // selected functions only
    Dataset Training;
    Dataset Testing; // Rows == 0 when the run has none
};

} // namespace engine
