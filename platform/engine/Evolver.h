#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/runfile/RunFileData.h"
#include "platform/engine/ConstantTuning.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/FitnessFunctions.h"
#include "platform/engine/Genome.h"
#include "platform/engine/LiveRunData.h"
#include "platform/engine/Program.h"
#include "platform/engine/ThreadPool.h"

namespace engine {

class IUserFunctions;

// Result codes of an evolution or a test.
namespace result {
inline constexpr long kOk = 0;                // ended by its stop condition
inline constexpr long kStopped = 1;           // the caller asked to stop
inline constexpr long kDataMissing = -2;      // no training data, or the run file cannot be read
inline constexpr long kUdfTraining = -4;      // a static UDF failed on the training data
inline constexpr long kCallbackFailed = -5;   // a callback raised an error
inline constexpr long kUdfTesting = -6;       // a static UDF failed on the testing data
inline constexpr long kConstantResponse = -8; // every training target is the same
inline constexpr long kBadSettings =
    -10; // settings the engine cannot run (no functions, chromosome too long, unknown fitness function)
inline constexpr long kBadModel = -11;         // a chromosome that does not fit the run
inline constexpr long kResultFileFailed = -12; // the result file cannot be written
inline constexpr long kStartupFailed = -12006; // no viable initial population within the tries
inline constexpr long kCustomFitnessFailed = -13;  // a custom fitness or DDF script failed (LastResultMessage says why)
inline constexpr long kOutOfMemory = -2147024882L; // memory ran out (the platform's out-of-memory code)
} // namespace result

// The values the two population callbacks receive, in the order of their
// arguments.
struct PopulationReport {
    double BestFitness = 0;
    double AverageFitness = 0;
    double Correlation = -200; // of the best program; -200 undefined
    double MaxFitness = 0;
    long Generation = 0;
    long TP = 0, FN = 0, FP = 0, TN = 0;
    double RoundingThreshold = 0;
    // Logistic regression: the best program's fitted line, which reads the
    // threshold (runfile::LogisticRule); NaN in the other categories.
    double Slope = std::numeric_limits<double>::quiet_NaN();
    double Intercept = std::numeric_limits<double>::quiet_NaN();
    double TargetMax = 0; // of the first (at most 1000) training records
    double TargetMin = 0;
    long NumberOfOnes = 0;
    double Mae = 0, Mse = 0, Rmse = 0;
    long FitnessChanges = 0;
    long GenerationOfLastChange = 0;
    double RSquare = -1;    // of the best program (not passed to the panel)
    double Accuracy = -1;   // percent, classification categories only
    double AverageSize = 0; // program size, averaged over the population
    long BestSize = 0;      // program size of the best
};

// The seven callbacks of an evolution, in the order the caller passes them.
// All are called on the calling thread; an empty one is skipped. A callback
// writes 0 to keepGoing to ask the engine to stop; the engine obeys as soon
// as the callback returns.
struct EvolveCallbacks {
    std::function<void(PopulationReport&, long& keepGoing)> InitUpdateScreen; // each start-up try
    std::function<void(PopulationReport&, long& keepGoing)> EvolUpdateScreen; // each generation
    std::function<void()> Third;                                              // evolution over
    std::function<void()> InitTest;                                           // validation starts
    std::function<void(long record, double target, double output, long isError, long& keepGoing)> TestUpdateScreen;
    std::function<void(double& fitness, double& correlation, double& maxFitness, long totalCorrect)> TestEnd;
    std::function<void()> SetTrainingTarget; // before the first try
    // Where the evolution publishes what its live charts read (LiveRunData.h):
    // before SetTrainingTarget the targets, before each population callback
    // the current generation. Without one the evolution publishes nothing.
    std::shared_ptr<LiveRun> Live;
    // Threads the evolution may use, its caller's included (0: one per core).
    unsigned Threads = 0;
    // Asked by the workers before each program of a generation is scored, on
    // their threads: true abandons the generation under way, and the run
    // ends as stopped with the population of the last generation scored in
    // full. A stop is then seen within one program's work on the training
    // records, not a whole generation's.
    std::function<bool()> StopNow;
    // Takes the run's new models (in the order they improved, the best
    // last) in place of the result file: a caller in the same process reads
    // them without the file's text. The result file is then not written.
    std::function<void(std::vector<runfile::StoredModel>& models)> TakeModels;
    // The run's records as its caller holds them in memory, when they are
    // the file's: the evolution then takes them from here rather than read
    // them from the file again (TrainingOfTable, TestingOfTable). They must
    // outlive the evolution.
    const runfile::DataMatrix* HeldTraining = nullptr;
    const runfile::DataMatrix* HeldTesting = nullptr;
};

struct RunRequest {
    double StopValue = 100;
    long StopCondition = 0;
    long StartupTries = 100;
    bool Continue = false;      // start from the seed below
    bool HasTestingSet = false; // validate the best model at the end
    bool SaveHistory = true;    // every new best goes to the result, else the best only
    std::vector<int> SeedCodes;
    std::vector<double> SeedConstants;
};

struct RunOutcome {
    long Code = result::kOk;
    long Generations = 0;
    std::vector<runfile::StoredModel> Models; // in the order they improved; last is best
};

// Offspring screening on large data sets: each generation breeds
// kBroodSize candidates per population slot, scores them all on a fresh
// random sample of kScreeningRows training records, and keeps the best
// population-size of them, which are then scored on all records. Data sets
// below kScreeningMinRows records (and runs whose scripts must run on one
// thread) breed one offspring per slot.
// Screening costs kBroodSize * kScreeningRows / rows of a full scoring per
// program. In return selection sees kBroodSize times the variants: on
// Friedman-1 (bench/engine) four candidates per slot raised the median
// R-square after 100 generations from about 0.87 to 0.92 for a fifth more
// time.
// Screening keeps distinct programs first: of members whose outputs on the
// sample are alike (OutputsLikeness), only the best ranked counts, the others
// come after every distinct member (RankScreened). The fittest
// kSurvivorShare of the parents compete with the brood on the sample, and
// those that rank among it stay unchanged; they need no new scoring on all
// records. Without the first, variants of the best that change nothing it
// computes took nine tenths of the population within a generation; the
// second pays for the scoring that distinct programs need (the repeats were
// scored for nothing). On the ten Friedman-1 draws of bench/engine the share
// of runs above R-square 0.92 rose from about 0.4 to 0.7 at the same node
// evaluations per run (a share of a fifth gave about 0.75 for a tenth more).
// Six candidates per slot with two fifths of the parents staying cost the
// same node evaluations as four with three tenths (the sample scoring of
// the larger brood is paid by the fewer new members scored on all
// records); with four demes (see kDemes) they gave the better runs: of
// 150 runs on the ten draws, 123 above R-square 0.92 against 118 (mean
// 0.952 against 0.947; in one population with four and three tenths, 114
// and 0.945).
inline constexpr int kBroodSize = 6;
inline constexpr std::size_t kScreeningRows = 250;
inline constexpr double kSurvivorShare = 0.4;
inline constexpr std::size_t kScreeningMinRows = 2000;
// Demes: a screened population of at least kMinDemeSize members per deme
// breeds as kDemes demes (at most) of neighbouring slots. Each deme selects
// its parents among its own members, breeds a share from its own best,
// pairs its own offspring for recombination, and screens its own brood
// into its own slots; every kMigrationPeriod generations the best of each
// deme replaces the member ranked last in the next one (a ring). The best
// of all still holds slot 0 of the first deme.
// One population converges within a few dozen generations on whatever
// structure leads early; a better one found later, still unrefined, scores
// below the refined leader's variants and dies out (on Friedman-1, runs
// that fell short had built the sine of a product early and lost it by
// generation 30). Demes converge apart, each on its own structure, and
// migration brings the best of one to the next once it is refined. On the
// ten Friedman-1 draws of bench/engine (seeds 1-15, 150 runs) eight demes
// of 125 gave 136 runs above R-square 0.92 (mean 0.960), four of 250 gave
// 123 (0.952), one population 114 (0.945), without migration fewer still;
// the node evaluations per run fell slightly.
inline constexpr std::size_t kDemes = 8;
inline constexpr std::size_t kMinDemeSize = 125;
inline constexpr long kMigrationPeriod = 10;
// The most programs scored together when DDF steps are batched (each holds
// its own evaluation scratch: its depth in blocks of at most the data's rows).
// Each worker takes one group of its share of the population, so a
// generation costs each worker one script round trip per level of DDF steps.
inline constexpr std::size_t kDdfGroup = 256;
// Models judged by classes are screened on a sample that keeps the class
// proportions; each class must bring at least this many records to it.
inline constexpr std::size_t kScreeningMinClassRows = 25;

// Shared genes: most offspring differ from their parents in one gene, and
// the fittest parents have many offspring, so the programs a generation
// scores on all records hold many genes alike. Genes that two or more of
// them hold are evaluated once into shared columns (as many as
// kSharedGeneBytes holds, the most work saved first), and the programs read
// them there. The outputs are the same to the bit. On data sets of fewer
// than kSharedGeneMinRows records the bookkeeping would cost more than it
// saves.
inline constexpr std::size_t kSharedGeneBytes = std::size_t{2} << 20;
inline constexpr std::size_t kSharedGeneMinRows = 1000;

// Models that hold between their training records: a program that the
// training records leave defined but that is undefined somewhere inside the
// box they span (a logarithm or a root of a value that turns negative
// between them, an exponential that overflows) gives nonsense on new data
// from the same range. So does one that stays defined but leaps there: a
// pole the records straddle (c / x where x changes sign between two
// records), a spike narrower than their spacing (exp(-2000 x^2) fitted to
// one record). On small noiseless data sets
// such programs fit the training records closely and miss new points by
// more than the spread of the targets. The best of each generation is
// checked on kBoxPoints points spread at random over that box; one
// undefined there, or, in function finding and time series prediction, one
// whose outputs there leave the range of its outputs on the training
// records by more than kBoxStray times that range, scores 0, like a
// program that fails on a training record, and the next fittest takes its
// place. Targets whose range exceeds kHeavyTail times their interquartile
// range already show a pole or a steep rise: programs may have one between
// the records too, and only their definedness is checked.
// On noiseless problems of 20 to 10,000 records (bench/engine, wide) the
// outputs of the exact models stay within 0.9 times their training range
// of it over the box; programs that leap further are the ones whose error
// on new points exceeds the targets' spread. 4096 points find a pole or a
// spike that covers a thousandth of the box with odds of 98 in 100.
inline constexpr std::size_t kBoxPoints = 4096;
inline constexpr double kBoxStray = 2.0;
inline constexpr double kHeavyTail = 20.0;

// Constant tuning: in runs with random floating-point constants, each
// generation the fittest programs not tuned before get up to kTuningSteps
// damped Gauss-Newton steps on their constants (ConstantTuning.h), on at
// most kTuningRows training records spread over all of them. A tuned
// chromosome replaces its original only when the run's fitness on every
// training record rates it higher. The fittest programs are where evolution
// spends its offspring; their constants by random mutation alone come near
// the best values but seldom reach them. A generation tunes at most a tenth
// of the population, and no more than kTuningBudgetShare of the node
// evaluations that scoring the population costs (at least kTuningMinBudget)
// pays for.
inline constexpr int kTuningSteps = 15;
// On data sets of at most kTuningRows records every new offspring that
// uses constants also gets kOffspringTuningSteps steps as it is scored.
inline constexpr int kOffspringTuningSteps = 5;
inline constexpr std::size_t kTuningRows = 1000;
inline constexpr double kTuningBudgetShare = 0.25;
inline constexpr double kTuningMinBudget = 1e6;
inline constexpr std::size_t kTunedKeysKept = 4096; // programs remembered as tuned

// True when a sample of the training records ranks offspring the way all of
// them would, so that screening may pick the brood's best on it. Not for
// fitness functions that compare neighbouring records (the trend functions),
// nor for a custom fitness (its script must see every record), nor for
// classes of which a proportional sample holds fewer than
// kScreeningMinClassRows records (a rare class would be missing from it).
bool SampleRanksLikeWholeData(const EvolutionSettings& settings, const Dataset& train);

// When two programs' outputs count as alike: equal, or for fitness
// functions that see only their correlation with the targets (LikenessFor),
// equal once shifted and stretched (x and 2 x + 1 score the same there).
enum class OutputsLikeness {
    Exact,
    Shape
};
OutputsLikeness LikenessFor(long fitnessId);
// A 64-bit fingerprint of a program's outputs (never 0): alike outputs give
// equal keys, others collide with odds of about 2^-64. Reads at most the
// first 64 values.
std::uint64_t OutputsKey(std::span<const double> outputs, OutputsLikeness likeness);

// The first population slot of deme d of `demes`: slots [DemeStart(d),
// DemeStart(d + 1)) form deme d.
inline std::size_t DemeStart(std::size_t d, std::size_t demes, std::size_t population)
{
    return d * population / demes;
}

// One evolution of a problem: windowed roulette selection (SelectionShares),
// a share of the offspring bred from the best (BestParentSlots) with one
// unchanged clone, then the operators and, on large data sets, screening
// (kBroodSize), within demes where the population is large (kDemes). Owns
// its worker pool and scratch memory; the population is evaluated on all
// workers, everything else (selection, operators, callbacks) runs on the
// calling thread.
class Evolver final {
public:
    Evolver(const Problem& problem, IUserFunctions* user, unsigned threads = 0);
    ~Evolver();

    // A code below 0 when the problem cannot run (see result); Run answers it too.
    long Prepare();
    RunOutcome Run(const RunRequest& request, const EvolveCallbacks& callbacks);

    const GenomeShape& Shape() const { return m_shape; }
    const SymbolSet& Symbols() const { return m_symbols; }
    const FitnessContext& TrainingContext() const { return m_trainCtx; }
    const Dataset& TrainingData() const { return m_train; }
    // The validation records the evolution measures its models on.
    const Dataset& TestingData() const { return m_test; }
    // True when generations are bred through screening (after Prepare).
    bool Screening() const { return m_screening; }
    // The demes the population breeds in (after Prepare; see kDemes).
    std::size_t Demes() const { return m_demes; }
    // True when the training records are drawn anew every few generations.
    bool MiniBatches() const { return m_miniBatch; }
    // Evaluates and scores one individual on the training data (fills its
    // fitness); answers the number of calculation errors.
    std::size_t Score(Individual& ind);
    // Whether the run tunes the constants of its fittest programs (after
    // Prepare; see kTuningSteps).
    bool TunesConstants() const { return m_tuning; }
    // One tuning of an individual's constants, as the evolution does it:
    // the tuned chromosome replaces `ind` (with its fitness) only when the
    // run's fitness rates it higher; answers whether it did.
    bool TuneConstantsOf(Individual& ind);
    // Whether the individual's program holds on a sample spread over the box
    // that the training records span (kBoxPoints): defined on every point,
    // and, where the run checks it, its outputs there within reach of its
    // outputs on the training records (kBoxStray). A run never keeps a
    // program that does not: its fitness becomes 0.
    bool HoldsOnTrainingBox(const Individual& ind);
    // Node evaluations done so far (program steps times rows).
    std::uint64_t NodeEvaluations() const { return m_nodeEvaluations; }
    // The room of the columns that hold genes alike in several programs,
    // evaluated once (kSharedGeneBytes unless changed before Run); 0
    // evaluates every program whole. The outputs are the same either way.
    void SetSharedGeneRoom(std::size_t bytes) { m_sharedRoom = bytes; }
    // Where the workers' time goes (PoolTiming), recorded from Prepare on
    // when asked before it; for benchmarks. Null before Prepare.
    // With traceTasks every task's duration too (PoolTiming::Rounds).
    void TimeWorkers(bool on, bool traceTasks = false)
    {
        m_timeWorkers = on;
        m_traceTasks = traceTasks;
    }
    const PoolTiming* WorkerTiming() const { return m_pool ? &m_pool->Timing() : nullptr; }

    // The state of the running evolution, for callers that chart it from
    // inside a callback (on the calling thread). Empty outside Run.
    std::span<const Individual> Population() const;
    std::size_t BestIndex() const { return m_bestIndex; }
    // The best program's outputs on the training records (NaN where
    // undefined) and its use count per input variable.
    void BestOutputs(std::vector<double>& out);
    void BestUsage(std::vector<int>& counts);

private:
    struct Worker;

    void EvaluatePopulation(std::vector<Individual>& pop);
    // With reuse, an individual whose expressed program is the one its
    // fitness belongs to (ProgramKey) keeps that fitness unevaluated.
    std::size_t ScoreWith(Worker& w, Individual& ind, bool reuse = false);
    // The fitness of the program decoded in w.Prog on a data set; fills
    // `errors` with its calculation errors there (without exactErrors only
    // whether there are any: the evaluation stops at the first).
    double FitnessOf(Worker& w, const Dataset& data, const FitnessContext& ctx, std::size_t& errors,
                     bool exactErrors = false);
    // The same for outputs already computed for a program.
    double FitnessOfOutputs(Worker& w, const Program& prog, const Dataset& data, const FitnessContext& ctx,
                            std::span<const double> out, std::size_t errors);
    // Scores the unscored individuals pop[first, last) together (their DDF
    // steps in batches), as ScoreWith with reuse would one by one.
    void ScoreGroup(Worker& w, std::vector<Individual>& pop, std::size_t first, std::size_t last);
    // Scores the unscored individuals as ScoreWith with reuse would, the
    // genes that several of them hold evaluated once (kSharedGeneBytes).
    void ScoreSharing(std::vector<Individual>& pop);
    // The fingerprints of a program's genes (0 for a gene not worth sharing).
    void GeneKeys(const Program& prog, std::uint64_t* keys) const;
    // Picks the genes to share among `programs` programs (the keys of their
    // genes in m_geneKeys, program * genes + gene), evaluates them on `data`
    // and fills m_geneSlots. work(at) answers the function steps of that
    // gene, gene(at, steps) writes its steps alone.
    void ShareGenes(std::size_t programs, const Dataset& data, const std::function<int(std::size_t)>& work,
                    const std::function<void(std::size_t, Program&)>& gene);
    // The same for the first `programs` of m_progs, decoded with their keys.
    void ShareGenes(std::size_t programs, const Dataset& data);
    // The member of the screened brood at place k (Screen): brood, then the
    // surviving parents.
    const Individual& ScreenedMember(const std::vector<Individual>& pop, std::size_t k) const
    {
        return k < m_brood.size() ? m_brood[k] : pop[m_parentOrder[k - m_brood.size()]];
    }
    // The program with each gene that has a slot read from its shared column
    // (`sub` holds it), or the program itself when none has.
    const Program& WithSharedGenes(const Program& prog, const std::int32_t* slots, Program& sub) const;
    // Fills the next population from the bred and varied brood: the clone of
    // the best, then the brood members that score best on a fresh sample.
    void Screen(const std::vector<Individual>& pop, std::size_t best, std::vector<Individual>& next, Rng& rng);
    // Draws the next sample's records and gathers their targets, and
    // with gatherInputs their inputs (else GatherSampleColumn does, for each
    // of the SampleColumns).
    void DrawScreeningSample(Rng& rng, bool gatherInputs);
    std::size_t SampleColumns() const;
    void GatherSampleColumn(std::size_t column);
    std::size_t DemeStart(std::size_t d, std::size_t population) const
    {
        return engine::DemeStart(d, m_demes, population);
    }
    std::size_t DemeOf(std::size_t slot, std::size_t population) const;
    // The deme's slots bred from its best, of the population's bestShare.
    std::size_t DemeBestSlots(std::size_t d, std::size_t population, int bestShare) const;
    // Mini-batches: the training records of the batch that starts at this
    // generation, drawn from all of them; the population is scored anew.
    void NextBatch(long generation, std::vector<Individual>& pop);
    void SetTrainingRecords(Dataset records, std::vector<std::size_t> positions);
    // Tunes the constants of the fittest programs of a scored population.
    void TuneConstants(std::vector<Individual>& pop);
    // One program's outputs on `data` (out.size() values), its blocks of
    // records spread over the workers, the same to the bit as Evaluate's;
    // answers the undefined count. For the few programs a generation
    // evaluates on the calling thread's behalf (the best's checks and
    // report).
    std::size_t EvaluateAcross(const Program& prog, const Dataset& data, std::span<double> out);
    std::vector<std::size_t> m_blockErrors;
    // The fittest individual that holds on the training box; the fitness
    // of those fitter that do not becomes 0.
    std::size_t DefinedBest(std::vector<Individual>& pop);
    // Whether w.Prog's outputs on the box (m_boxOut) keep to the range of
    // its outputs on the training records (kBoxStray).
    bool WithinTrainingRange(Worker& w);
    void MakeBox();
    bool TuneWith(Worker& w, Individual& ind, int steps);
    // The few tuning steps every new offspring gets (kOffspringTuningSteps).
    void TuneOffspring(Worker& w, Individual& ind);
    void MakeTuningRecords();
    runfile::StoredModel MakeModel(const Individual& ind, long generation, bool withResults);
    void FillReport(const Individual& best, const std::vector<Individual>& pop, PopulationReport& report);
    void PublishLive(const std::vector<Individual>& pop, std::span<const double> bestOutputs, std::size_t curve);
    bool StopReached(const RunRequest& request, long generation, const PopulationReport& report) const;

    const Problem& m_problem;
    IUserFunctions* m_user;
    unsigned m_threads;
    std::unique_ptr<ThreadPool> m_pool;
    std::vector<std::unique_ptr<Worker>> m_workers;
    GenomeShape m_shape;
    SymbolSet m_symbols;
    Dataset m_train, m_test; // with the static UDF columns after the inputs
    Dataset m_allTrain;      // mini-batches: every training record, m_train the current batch
    std::vector<std::size_t> m_trainPositions; // places of m_train's records in the training set; empty: all
    bool m_miniBatch = false;
    FitnessContext m_trainCtx, m_testCtx;
    const FitnessFunction* m_fitness = nullptr;
    bool m_parallel = true;
    bool m_timeWorkers = false;
    bool m_traceTasks = false;
    bool m_screening = false;
    bool m_batchDdfs = false; // programs with DDF steps are scored in groups
    Dataset m_sample;         // this generation's screening records
    FitnessContext m_sampleCtx;
    std::vector<std::size_t> m_rowOrder;    // training record indices, shuffled in part for each sample
    std::size_t m_positives = 0;            // classes: m_rowOrder holds the positives first
    std::vector<std::size_t> m_samplePicks; // this generation's sample, in record order
    std::vector<Individual> m_brood;
    std::vector<double> m_broodFitness;
    std::vector<std::uint64_t> m_broodKeys; // of the brood's sample outputs, 0 where a program fails
    OutputsLikeness m_likeness = OutputsLikeness::Exact;
    std::vector<std::size_t> m_parentOrder; // the parents' places in the ranking
    std::size_t m_demes = 1;                // the population's demes (see kDemes)
    std::vector<std::size_t> m_demeSurvivors;
    struct DemeRanking { // one deme's ranking of its brood and survivors
        std::vector<double> Scores;
        std::vector<std::uint64_t> Keys;
        std::vector<std::size_t> Order;
        std::uint64_t Salt = 0;
    };
    std::vector<DemeRanking> m_demeRankings;
    // The best program's outputs on the training records, for the reports:
    // the best seldom changes from one generation to the next.
    struct ReportedBest {
        std::vector<int> Codes;
        std::vector<double> Constants;
        std::vector<double> Out;
        std::size_t Errors = 0;
        int Size = 0;
        bool Valid = false;
        // Measured against the targets (without errors only).
        bool Measured = false;
        double Correlation = 0;
        ErrorMeasures Measures;
    };
    ReportedBest m_reported;
    // The best's outputs on the training records, evaluated across the
    // workers once per chromosome (m_reported).
    const ReportedBest& OnTraining(const Individual& best);
    // Points over the training box (HoldsOnTrainingBox), training records
    // spread over all of them (at most kBoxPoints) whose outputs set the
    // bounds the outputs on the box keep to, and the verdicts on programs
    // checked, by ProgramKey.
    Dataset m_box;
    Dataset m_boxReference;
    bool m_boxCheck = false;
    bool m_boxRange = false; // the outputs' bounds are checked too
    std::vector<double> m_boxOut, m_boxReferenceOut;
    std::unordered_map<std::uint64_t, bool> m_boxVerdicts;
    // Shared genes (ScoreSharing).
    bool m_shareGenes = false;
    std::size_t m_sharedRoom = kSharedGeneBytes;
    std::vector<Program> m_progs;
    std::vector<std::uint64_t> m_geneKeys;
    std::vector<std::uint32_t> m_geneWork; // function steps of each gene (screening)
    std::vector<std::int32_t> m_geneSlots; // of first holders: their count of genes alike, or -2 - slot
    std::vector<char> m_toScore;
    // A gene's slot when other genes are alike but the store has no room.
    static constexpr std::int32_t kAlikeUnstored = -2;
    // The shared column of gene `at` (program * genes + gene) that the last
    // ShareGenes chose, kAlikeUnstored, or -1 for a gene alike to none.
    std::int32_t GeneSlot(std::size_t at) const
    {
        if (!m_genesShared || m_geneKeys[at] == 0)
            return -1;
        const std::int32_t held = m_geneSlots[m_geneHolder[at]];
        return held <= -2 ? -2 - held : (held >= 2 ? kAlikeUnstored : -1);
    }
    // The genes' keys are counted in partitions (by their top bits), each
    // on a worker of its own.
    static constexpr std::size_t kGenePartitions = 8;
    static constexpr int kGenePartitionShift = 61;
    static_assert(kGenePartitions == std::size_t{1} << (64 - kGenePartitionShift));
    struct GenePartition {
        std::vector<std::uint32_t> Table; // open addressing: first holder + 1, 0 empty
        std::vector<std::pair<std::uint64_t, std::size_t>> Choice; // (work saved, first holder)
    };
    std::vector<GenePartition> m_geneParts;
    bool m_genesShared = false; // the last ShareGenes chose genes to share
    std::vector<std::pair<std::uint64_t, std::size_t>> m_scoreOrder; // (group's gene key or 0, program)
    std::vector<std::size_t> m_groupStarts;
    std::vector<std::pair<std::size_t, std::size_t>> m_groupWork; // (steps, group), longest first
    std::vector<std::uint32_t> m_geneHolder; // each gene's first holder
    std::vector<std::pair<std::uint64_t, std::size_t>> m_geneChoice; // (work saved, first holder)
    struct SharedColumns {
        std::vector<double> Store;
        std::vector<const double*> Columns;
    };
    SharedColumns m_shared;
    bool m_tuning = false;
    bool m_tuneOffspring = false;
    // The caller's stop probe of the running evolution, and whether it said
    // stop while a generation was scored (the workers set it).
    const std::function<bool()>* m_stopNow = nullptr;
    std::atomic<bool> m_abandoned{false};
    void AbandonIfScriptsStopped();
    bool Abandon();
    TuningError m_tuningError = TuningError::Plain;
    Dataset m_tuneData; // the records tuning works on when the training set is large
    std::unordered_set<std::uint64_t> m_tunedKeys;
    std::vector<std::size_t> m_tuneOrder;
    long m_prepared = 1; // 1 not yet, 0 ready, < 0 failure code
    std::uint64_t m_nodeEvaluations = 0;
    std::uint64_t m_runSeed = 0;
    const std::vector<Individual>* m_current = nullptr;
    std::size_t m_bestIndex = 0;
    LiveRun* m_live = nullptr; // of the running evolution, when its caller wants one
    LiveRunData m_liveBuffer;  // refilled for each publication, buffers exchanged with m_live
};

// The roulette wheel of a generation: cumulative[i] is the summed selection
// weight of individuals 0..i; answers the total (0 when nothing can be
// chosen by fitness). The weight is the fitness above a window floor at one
// standard deviation above the mean fitness of the viable (fitness > 0)
// individuals; when nothing lies above it, the plain fitness.
double SelectionShares(std::span<const Individual> pop, std::span<double> cumulative);
// The index of the fittest individual; among equals the last one.
std::size_t FittestIndex(std::span<const Individual> pop);
// The brood members that screening keeps: the indices of the `keep` best
// scores, best first, leaving out index 0 (the clone of the best); equal
// scores in an order that `salt` draws.
void RankScreened(std::span<const double> scores, std::size_t keep, std::uint64_t salt,
                  std::vector<std::size_t>& order);
// The same with `keys`, fingerprints of the members' outputs on the sample
// (0 where none): a member whose outputs one ranked before it shows comes
// after every distinct member.
void RankScreened(std::span<const double> scores, std::span<const std::uint64_t> keys, std::size_t keep,
                  std::uint64_t salt, std::vector<std::size_t>& order);
// How many offspring slots are copies of the best before variation (slot 0
// among them, which no operator touches).
int BestParentSlots(int population);

// Adds the static UDF columns of the function set after the inputs of a data
// set. False when a UDF fails.
bool AddDerivedColumns(const SymbolSet& symbols, const std::vector<FunctionSetEntry>& functions, IUserFunctions* user,
                       Dataset& data);

} // namespace engine
