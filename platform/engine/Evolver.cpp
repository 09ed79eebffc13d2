#include "platform/engine/Evolver.h"
#include "platform/engine/CustomFitnessProvider.h"
#include "interfaces/ProblemCategory.h"
#include "interfaces/StopCondition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>

#include "platform/core/runfile/FitnessCatalogue.h"
#include "platform/engine/ClassificationFitness.h"
#include "platform/engine/ClassificationStatistics.h"
#include "platform/engine/ConstantTuning.h"
#include "platform/engine/FunctionCatalogue.h"
#include "platform/engine/Kernels.h"
#include "platform/engine/LiveRunData.h"
#include "platform/engine/Operators.h"
#include "platform/engine/SettingsCheck.h"
#include "platform/engine/Statistics.h"
#include "platform/engine/UserFunctions.h"

namespace engine {

namespace fid = runfile::fitness;

// Aligned so that workers never share a cache line.
struct alignas(64) Evolver::Worker {
    Evaluator Eval;
    Evaluator Many; // for the programs with DDF steps scored together
    ConstantTuner Tuner;
    Program Prog;
    std::vector<double> Out;
    std::vector<int> VarCounts;
    std::uint64_t Nodes = 0;
    // Programs with DDF steps scored together (EvaluatePopulation).
    std::vector<Program> Progs;
    std::vector<double> Outs;
    std::vector<const Program*> ProgPtrs;
    std::vector<double*> OutPtrs;
    std::vector<std::size_t> Errors;
    std::vector<std::size_t> Members; // population index of each
    // Programs of a group without DDF steps, and their population indexes.
    std::vector<Program> PlainProgs;
    std::vector<std::size_t> Plain;
    Program Sub;  // a program with its shared genes read from their columns
    Program Gene; // the steps of one shared gene
    // A gene alike in several programs that this worker scores, evaluated
    // once (ScoreSharing), and the columns its programs read.
    std::vector<double> Column;
    std::vector<std::int32_t> Slots;
    std::vector<const double*> Columns;
};

namespace {

// Calls a callback without letting an exception cross back into the engine;
// false when it raised.
// A 64-bit fingerprint of a decoded program (never 0): equal programs give
// equal keys; different ones collide with odds of about 2^-64.
std::uint64_t ProgramKey(const Program& prog)
{
    return StepsKey(prog, 0, prog.Ops.size());
}

// Fingerprints of an individual's genes read from its chromosome, without
// decoding it: the symbols of each gene's ORF and the values of the
// constants its "?" terminals take decide its decoded steps, so equal keys
// mean equal steps (other genes collide with odds of about 2^-64). A gene
// without a function costs nothing to evaluate: its key is 0. work[g] gets
// the gene's function steps.
void GeneCodeKeys(const GenomeShape& shape, const SymbolSet& symbols, const Individual& ind, std::uint64_t* keys,
                  std::uint32_t* work)
{
    for (int g = 0; g < shape.Genes; ++g) {
        const int* gene = ind.Codes.data() + shape.GeneStart(g);
        const int* dc = gene + shape.Head + shape.Tail;
        const double* constants =
            shape.HasConstants() ? ind.Constants.data() + static_cast<std::size_t>(g) * shape.ConstantsPerGene : nullptr;
        std::uint64_t h = 0x9E37'79B9'7F4A'7C15ull;
        auto mix = [&h](std::uint64_t v) {
            h ^= v + 0x9E37'79B9'7F4A'7C15ull + (h << 6) + (h >> 2);
            h *= 0xFF51'AFD7'ED55'8CCDull;
            h ^= h >> 33;
        };
        int need = 1, i = 0, functions = 0, constantsSeen = 0;
        const int length = shape.Head + shape.Tail;
        while (need > 0 && i < length) {
            const int code = gene[i];
            const int arity = symbols.Arity(code);
            need += arity - 1;
            functions += arity > 0 ? 1 : 0;
            mix(static_cast<std::uint32_t>(code));
            if (code == codes::kConstantTerminal && constants)
                mix(std::bit_cast<std::uint64_t>(constants[codes::ConstantIndex(dc[constantsSeen++])]));
            ++i;
        }
        mix(static_cast<std::uint64_t>(i));
        keys[g] = functions == 0 ? 0 : (h == 0 ? 1 : h);
        work[g] = static_cast<std::uint32_t>(functions);
    }
}

} // namespace

std::uint64_t OutputsKey(std::span<const double> outputs, OutputsLikeness likeness)
{
    // Enough records to tell programs apart, few enough to cost little
    // beside the program's evaluation. Four interleaved hash chains and sums
    // keep the dependency chains short.
    constexpr std::size_t kRecords = 64, kChains = 4;
    const std::span<const double> out = outputs.first(std::min<std::size_t>(outputs.size(), kRecords));
    const std::size_t n = out.size();
    std::uint64_t bits[kRecords];
    double mean = 0, ss = 0;
    if (likeness != OutputsLikeness::Exact && n > 0) {
        // The sum of f over the outputs, in four running sums.
        auto sum = [&](auto f) {
            double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            std::size_t i = 0;
            for (; i + kChains <= n; i += kChains) {
                s0 += f(out[i]);
                s1 += f(out[i + 1]);
                s2 += f(out[i + 2]);
                s3 += f(out[i + 3]);
            }
            for (; i < n; ++i)
                s0 += f(out[i]);
            return (s0 + s1) + (s2 + s3);
        };
        mean = sum([](double v) { return v; }) / static_cast<double>(n);
        ss = sum([mean](double v) { return (v - mean) * (v - mean); });
    }
    if (likeness == OutputsLikeness::Exact || !std::isfinite(ss)) {
        for (std::size_t i = 0; i < n; ++i)
            bits[i] = std::bit_cast<std::uint64_t>(out[i] == 0 ? 0.0 : out[i]);
    } else {
        // Standard scores on a grid of 2^-20: outputs shifted or stretched
        // land on the same values but for rounding, which a grid this coarse
        // hides nearly always. The seldom pair it splits is merely kept as
        // two programs. The scores stay below 2^24 in size (at most the
        // square root of the record count standard deviations), so rounding
        // half away from zero by truncation is exact.
        const double scale = ss > 0 ? 0x1.0p20 / std::sqrt(ss / static_cast<double>(n)) : 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double x = (out[i] - mean) * scale;
            auto q = static_cast<std::int64_t>(x);
            const double rest = x - static_cast<double>(q);
            q += (rest >= 0.5) - (rest <= -0.5);
            bits[i] = static_cast<std::uint64_t>(q);
        }
    }
    std::uint64_t h0 = 0x243F'6A88'85A3'08D3ull, h1 = 0x1319'8A2E'0370'7344ull, h2 = 0xA409'3822'299F'31D0ull,
                  h3 = 0x082E'FA98'EC4E'6C89ull;
    std::size_t i = 0;
    for (; i + kChains <= n; i += kChains) {
        h0 = Rng::Mix(h0 ^ bits[i]);
        h1 = Rng::Mix(h1 ^ bits[i + 1]);
        h2 = Rng::Mix(h2 ^ bits[i + 2]);
        h3 = Rng::Mix(h3 ^ bits[i + 3]);
    }
    for (; i < n; ++i)
        h0 = Rng::Mix(h0 ^ bits[i]);
    const std::uint64_t key = Rng::Mix(h0 ^ Rng::Mix(h1 ^ Rng::Mix(h2 ^ Rng::Mix(h3 ^ n))));
    return key == 0 ? std::uint64_t{1} : key;
}

OutputsLikeness LikenessFor(long fitnessId)
{
    switch (fitnessId) {
    case fid::kRSquare:
    case fid::kPositiveCorrel: return OutputsLikeness::Shape;
    default: return OutputsLikeness::Exact;
    }
}

namespace {

template <class F, class... A>
bool Invoke(const F& fn, A&&... args)
{
    if (!fn)
        return true;
    try {
        fn(std::forward<A>(args)...);
        return true;
    } catch (...) {
        return false;
    }
}

bool ConstantTarget(const Dataset& d)
{
    for (std::size_t i = 1; i < d.Rows; ++i)
        if (d.Target[i] != d.Target[0])
            return false;
    return true;
}

} // namespace

double SelectionShares(std::span<const Individual> pop, std::span<double> cumulative)
{
    // Offspring get several operator events each at the usual rates, so most
    // of a generation scores far below its parents. Plain roulette on such a
    // population is nearly blind among the good programs: they differ by a
    // few percent of fitness and share the wheel with hundreds of damaged
    // ones. Windowing the wheel at one standard deviation above the mean of
    // the viable programs keeps the choice proportional to fitness but gives
    // the good programs the whole wheel, in proportion to how far they lead.
    double sum = 0, squares = 0;
    std::size_t viable = 0;
    for (const Individual& ind : pop)
        if (ind.Fitness > 0) {
            sum += ind.Fitness;
            squares += ind.Fitness * ind.Fitness;
            ++viable;
        }
    double floor = 0;
    if (viable > 0) {
        const double mean = sum / viable;
        floor = mean + std::sqrt(std::max(0.0, squares / viable - mean * mean));
    }
    double total = 0;
    for (std::size_t i = 0; i < pop.size(); ++i)
        cumulative[i] = (total += std::max(0.0, pop[i].Fitness - floor));
    if (total > 0)
        return total;
    // A population of equals (or of nothing viable): the plain wheel.
    total = 0;
    for (std::size_t i = 0; i < pop.size(); ++i)
        cumulative[i] = (total += std::max(0.0, pop[i].Fitness));
    return total;
}

std::size_t FittestIndex(std::span<const Individual> pop)
{
    // Among equals the last one wins. The unchanged clone of the best sits in
    // slot 0, so an offspring that matches it takes its place: the best then
    // drifts through variants of equal fitness (different non-coding parts,
    // or different programs scoring the same) instead of staying one fixed
    // chromosome. On discrete fitness landscapes (logic synthesis, hits)
    // whole generations tie at the best value, and this drift is what lets
    // the search cross to the next step.
    std::size_t best = 0;
    for (std::size_t i = 1; i < pop.size(); ++i)
        if (pop[i].Fitness >= pop[best].Fitness)
            best = i;
    return best;
}

int BestParentSlots(int population)
{
    // A tenth of the offspring descend from the best: it is the one parent
    // known to be good, and variants of it are where improvements come from
    // once the search has settled on a structure.
    return std::max(1, population / 10);
}

bool AddDerivedColumns(const SymbolSet& symbols, const std::vector<FunctionSetEntry>& functions, IUserFunctions* user,
                       Dataset& data)
{
    if (symbols.UdfCount() == 0 || data.Rows == 0)
        return true;
    data.Inputs.resize((data.Variables + symbols.UdfCount()) * data.Rows);
    for (const auto& f : functions) {
        if (f.Kind != FunctionKind::StaticUdf)
            continue;
        const int column = symbols.UdfColumn(f.Index);
        if (column < 0)
            continue;
        std::span<double> out(data.Inputs.data() + column * data.Rows, data.Rows);
        bool ok = false;
        try {
            ok = user && user->EvaluateUdf(f.Index, data, out);
        } catch (...) {
            ok = false;
        }
        if (!ok)
            return false;
    }
    return true;
}

Evolver::Evolver(const Problem& problem, IUserFunctions* user, unsigned threads)
    : m_problem(problem)
    , m_user(user)
    , m_threads(threads)
{}

Evolver::~Evolver() = default;

long Evolver::Prepare()
{
    if (m_prepared <= 0)
        return m_prepared;
    const EvolutionSettings& s = m_problem.Settings;
    m_train = CopyRecords(m_problem.Training);
    m_test = CopyRecords(m_problem.Testing);
    if (m_train.Rows == 0 || m_train.Target.size() < m_train.Rows)
        return m_prepared = result::kDataMissing;
    if (ConstantTarget(m_train))
        return m_prepared = result::kConstantResponse;
    m_symbols = SymbolSet(m_problem.Functions, m_train.Variables, s.HasConstants());
    if (!m_symbols.HasFunctions() || m_symbols.Terminals().empty())
        return m_prepared = result::kBadSettings;
    m_shape = GenomeShape::Make(s.Genes, s.Head, m_symbols.MaxArity(), s.HasConstants(), s.ConstantsPerGene);
    if (m_shape.Length() > kMaxChromosomeLength)
        return m_prepared = result::kBadSettings;
    // The genes are joined two at a time: a linking code from a run file that
    // is not a two-argument function would read past the evaluation stack.
    if (m_shape.Genes > 1) {
        const CatalogueFunction* link = FindCatalogueFunction(s.LinkingFunction);
        if (!link || link->Arity != 2)
            return m_prepared = result::kBadSettings;
    }
    m_fitness = FindFitnessFunction(s.Fitness.Id);
    if (!m_fitness)
        return m_prepared = result::kBadSettings;
    if (!AddDerivedColumns(m_symbols, m_problem.Functions, m_user, m_train))
        return m_prepared = result::kUdfTraining;
    if (!AddDerivedColumns(m_symbols, m_problem.Functions, m_user, m_test))
        return m_prepared = result::kUdfTesting;
    // The records the settings pick; mini-batches keep all of them to draw
    // from.
    if (s.RowSelection != rows::kAll) {
        m_miniBatch = s.MiniBatch && rows::IsRandom(s.RowSelection);
        const std::vector<std::size_t> picked =
            SelectRows(m_train, s.RowSelection, s.TrainSamples, Rng::Mix(s.Seed ^ 0x5E1EC7ull));
        if (picked.empty())
            return m_prepared = result::kDataMissing;
        Dataset selected = PickRows(m_train, picked);
        if (m_miniBatch)
            m_allTrain = std::move(m_train);
        m_train = std::move(selected);
        m_trainPositions = picked;
        m_miniBatch = m_miniBatch && m_train.Rows < m_allTrain.Rows;
    }
    // The validation records the settings pick, drawn once.
    if (s.TestRowSelection != rows::kAll && m_test.Rows > 0) {
        const std::vector<std::size_t> picked =
            SelectRows(m_test, s.TestRowSelection, s.TestSamples, Rng::Mix(s.Seed ^ 0x7E57'5E1Eull));
        if (picked.empty())
            return m_prepared = result::kDataMissing;
        m_test = PickRows(m_test, picked);
    }
    m_trainCtx = FitnessContext::Make(m_train, s.Fitness, false);
    m_trainCtx.User = m_user;
    if (m_test.Rows > 0) {
        m_testCtx = FitnessContext::Make(m_test, s.Fitness, true);
        m_testCtx.User = m_user;
    }
    // Script functions run on one thread unless their host says otherwise.
    const bool usesScripts = m_symbols.HasDdfs() || s.Fitness.Id == fid::kCustom;
    m_parallel = !(usesScripts && m_user && !m_user->IsThreadSafe());
    m_pool = std::make_unique<ThreadPool>(m_parallel ? m_threads : 1);
    if (m_timeWorkers)
        m_pool->SetTiming(true, m_traceTasks);
    if (usesScripts && m_user)
        m_user->Prestart(m_pool->Size());
    m_batchDdfs = m_symbols.HasDdfs() && m_user;
    m_shareGenes = !m_symbols.HasDdfs() && m_shape.Genes > 1;
    m_workers.clear();
    for (unsigned w = 0; w < m_pool->Size(); ++w) {
        m_workers.push_back(std::make_unique<Worker>());
        m_workers.back()->Out.resize(m_train.Rows);
    }
    // Random floating-point constants are tuned where a squared error guides
    // the run's fitness; programs that call scripts are left to evolution.
    m_tuning = s.HasConstants() && s.ConstantType != 0 && !usesScripts && s.Population > 1
               && TuningErrorFor(s.Fitness.Id, s.ProblemCategory, m_tuningError);
    m_tunedKeys.clear();
    MakeTuningRecords();
    m_tuneOffspring = m_tuning && m_train.Rows <= kTuningRows;
    MakeBox();
    // Screening multiplies the programs scored per generation; scripts that
    // must run on one thread would make that the whole run's cost.
    m_screening = m_parallel && !m_miniBatch && m_train.Rows >= kScreeningMinRows && s.Population > 1
                  && SampleRanksLikeWholeData(s, m_train);
    if (m_screening) {
        m_likeness = LikenessFor(s.Fitness.Id);
        m_sample.Rows = kScreeningRows;
        m_sample.Variables = m_train.Variables;
        m_sample.Inputs.resize(m_train.Inputs.size() / m_train.Rows * kScreeningRows);
        m_sample.Target.resize(kScreeningRows);
        m_rowOrder.resize(m_train.Rows);
        std::iota(m_rowOrder.begin(), m_rowOrder.end(), std::size_t{0});
        m_positives = 0;
        if (IsClassCategory(s.ProblemCategory)) {
            // Positives first: each sample draws from both classes apart.
            const double top = m_trainCtx.TargetMax;
            const auto mid = std::stable_partition(m_rowOrder.begin(), m_rowOrder.end(),
                                                   [&](std::size_t r) { return m_train.Target[r] == top; });
            m_positives = static_cast<std::size_t>(mid - m_rowOrder.begin());
        }
        m_brood.resize(static_cast<std::size_t>(s.Population) * kBroodSize);
        m_demes = std::max<std::size_t>(1, std::min(kDemes, static_cast<std::size_t>(s.Population) / kMinDemeSize));
        m_broodFitness.assign(m_brood.size(), 0.0);
    }
    return m_prepared = 0;
}

void Evolver::MakeBox()
{
    // Points spread at random over the box that the training records span,
    // drawn the same way for every run on the same data.
    const Dataset& all = m_problem.Training;
    m_box = Dataset();
    m_boxReference = Dataset();
    m_boxVerdicts.clear();
    m_boxCheck = false;
    m_boxRange = false;
    // A population of one re-evaluates a model: there is no rival to prefer.
    if (all.Rows == 0 || all.Variables == 0 || m_symbols.HasDdfs() || m_problem.Settings.Population <= 1)
        return;
    Rng rng(0xB0C5'5EEDull);
    m_box.Rows = kBoxPoints;
    m_box.Variables = all.Variables;
    m_box.Inputs.resize(kBoxPoints * all.Variables);
    m_box.Target.assign(kBoxPoints, 0.0);
    for (std::size_t v = 0; v < all.Variables; ++v) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (std::size_t r = 0; r < all.Rows; ++r) {
            const double x = all.Inputs[v * all.Rows + r];
            if (std::isfinite(x)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        if (lo > hi)
            lo = hi = 0;
        for (std::size_t r = 0; r < kBoxPoints; ++r)
            m_box.Inputs[v * kBoxPoints + r] = lo + (hi - lo) * rng.Uniform();
    }
    m_boxCheck = AddDerivedColumns(m_symbols, m_problem.Functions, m_user, m_box);
    const long category = m_problem.Settings.ProblemCategory;
    const Dataset& train = m_miniBatch ? m_allTrain : m_train;
    if (!m_boxCheck || train.Rows == 0
        || (category != categories::kFunctionFinding && category != categories::kTimeSeries))
        return;
    // Targets with a heavy tail show a pole or a steep rise: a program may
    // have one between the records too.
    std::vector<double> targets;
    for (const double t : train.Target)
        if (std::isfinite(t))
            targets.push_back(t);
    if (targets.empty())
        return;
    const std::size_t n = targets.size();
    const auto [lo, hi] = std::minmax_element(targets.begin(), targets.end());
    const double low = *lo, high = *hi;
    std::nth_element(targets.begin(), targets.begin() + n / 4, targets.end());
    const double q1 = targets[n / 4];
    std::nth_element(targets.begin(), targets.begin() + (3 * n) / 4, targets.end());
    const double q3 = targets[(3 * n) / 4];
    if (high - low > kHeavyTail * (q3 - q1))
        return;
    // The program's own outputs on the training records set its bounds:
    // a program that is off the targets by a shift or a stretch (which some
    // fitness functions accept, and which early programs often are) is a
    // poor fit, not one that leaps.
    m_boxRange = true;
    const std::size_t reference = std::min(train.Rows, kBoxPoints);
    std::vector<std::size_t> picked(reference);
    for (std::size_t i = 0; i < reference; ++i)
        picked[i] = i * train.Rows / reference;
    m_boxReference = PickRows(train, picked);
}

bool Evolver::HoldsOnTrainingBox(const Individual& ind)
{
    if (Prepare() < 0 || !m_boxCheck)
        return true;
    if (ind.Evaluated && ind.ProgramKey != 0) {
        const auto known = m_boxVerdicts.find(ind.ProgramKey);
        if (known != m_boxVerdicts.end())
            return known->second;
    }
    Worker& w = *m_workers[0];
    Decode(m_shape, m_symbols, ind.Codes, ind.Constants, m_problem.Settings.LinkingFunction, w.Prog);
    m_boxOut.resize(m_box.Rows);
    bool holds = EvaluateAcross(w.Prog, m_box, m_boxOut) == 0;
    holds = holds && WithinTrainingRange(w);
    if (ind.Evaluated && ind.ProgramKey != 0) {
        if (m_boxVerdicts.size() >= kTunedKeysKept)
            m_boxVerdicts.clear();
        m_boxVerdicts.emplace(ind.ProgramKey, holds);
    }
    return holds;
}

bool Evolver::WithinTrainingRange(Worker& w)
{
    if (!m_boxRange)
        return true;
    m_boxReferenceOut.resize(m_boxReference.Rows);
    EvaluateAcross(w.Prog, m_boxReference, m_boxReferenceOut);
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const double v : m_boxReferenceOut)
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    if (low > high)
        return true;
    // Outputs alike on every training record may still not leap between
    // them: their range counts as a hair's breadth of their size.
    const double range = std::max(high - low, 1e-9 * std::max({1.0, std::fabs(low), std::fabs(high)}));
    const double floor = low - kBoxStray * range, ceiling = high + kBoxStray * range;
    return std::all_of(m_boxOut.begin(), m_boxOut.end(), [&](double v) { return v >= floor && v <= ceiling; });
}

std::size_t Evolver::EvaluateAcross(const Program& prog, const Dataset& data, std::span<double> out)
{
    const std::size_t rows = std::min(out.size(), data.Rows), block = Evaluator::kBlock;
    const std::size_t blocks = (rows + block - 1) / block;
    m_blockErrors.assign(blocks, 0);
    m_pool->ParallelFor(
        blocks,
        [&](std::size_t b, unsigned worker) {
            const std::size_t first = b * block, count = std::min(block, rows - first);
            m_workers[worker]->Eval.EvaluateBlock(prog, data, first, count, out.data() + first, m_user);
            m_blockErrors[b] = CountUndefined(out.data() + first, count);
        },
        1);
    m_nodeEvaluations += static_cast<std::uint64_t>(prog.Ops.size()) * rows;
    return std::accumulate(m_blockErrors.begin(), m_blockErrors.end(), std::size_t{0});
}

std::size_t Evolver::DefinedBest(std::vector<Individual>& pop)
{
    // A program undefined or leaping between its training records counts as
    // one that fails on them: its fitness is 0, and the next fittest is the
    // best.
    for (;;) {
        const std::size_t best = FittestIndex(pop);
        if (!(pop[best].Fitness > 0) || HoldsOnTrainingBox(pop[best]))
            return best;
        pop[best].Fitness = 0;
        pop[best].RawFitness = 0;
    }
}

void Evolver::SetTrainingRecords(Dataset records, std::vector<std::size_t> positions)
{
    m_train = std::move(records);
    m_trainPositions = std::move(positions);
    m_reported.Valid = false;
    m_trainCtx = FitnessContext::Make(m_train, m_problem.Settings.Fitness, false);
    m_trainCtx.User = m_user;
    for (auto& w : m_workers)
        w->Out.resize(m_train.Rows);
    MakeTuningRecords();
    if (m_live)
        m_live->PublishTargets(m_train.Target, m_trainPositions);
}

void Evolver::MakeTuningRecords()
{
    // Every k-th record of a large set, spread over all of it.
    m_tuneData = Dataset();
    if (!m_tuning || m_train.Rows <= kTuningRows)
        return;
    std::vector<std::size_t> picked(kTuningRows);
    for (std::size_t i = 0; i < kTuningRows; ++i)
        picked[i] = i * m_train.Rows / kTuningRows;
    m_tuneData = PickRows(m_train, picked);
}

void Evolver::TuneOffspring(Worker& w, Individual& ind)
{
    // w.Prog holds the individual's program, just scored.
    if (!(ind.Fitness > 0) || w.Prog.ConstantUses == 0 || m_tunedKeys.count(ind.ProgramKey) > 0)
        return;
    TuneWith(w, ind, kOffspringTuningSteps);
}

bool Evolver::TuneWith(Worker& w, Individual& ind, int steps)
{
    const Dataset& records = m_tuneData.Rows > 0 ? m_tuneData : m_train;
    Individual trial = ind;
    const std::uint64_t before = w.Tuner.Nodes();
    const bool changed = w.Tuner.Tune(m_shape, m_symbols, m_problem.Settings.LinkingFunction, records, m_tuningError,
                                      steps, trial, w.Eval);
    w.Nodes += w.Tuner.Nodes() - before;
    if (!changed)
        return false;
    // Kept only when the run's own fitness on every training record rates it
    // higher: a squared error is the tuning's guide, not the judge.
    if (!ind.Evaluated)
        ScoreWith(w, ind);
    ScoreWith(w, trial);
    if (!(trial.Fitness > ind.Fitness))
        return false;
    ind = std::move(trial);
    return true;
}

bool Evolver::TuneConstantsOf(Individual& ind)
{
    if (Prepare() < 0 || !m_tuning)
        return false;
    Worker& w = *m_workers[0];
    const bool kept = TuneWith(w, ind, kTuningSteps);
    m_nodeEvaluations += w.Nodes;
    w.Nodes = 0;
    return kept;
}

void Evolver::TuneConstants(std::vector<Individual>& pop)
{
    // The fittest programs whose constants were not tuned yet, one of each
    // program (among equals the later, as FittestIndex picks them), at most
    // a tenth of the population, and as many as the budget pays for: a
    // share of what scoring the population costs, each tuning counted at
    // its most (every step with its full Jacobian).
    std::vector<std::size_t>& order = m_tuneOrder;
    order.resize(pop.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (pop[a].Fitness != pop[b].Fitness)
            return pop[a].Fitness > pop[b].Fitness;
        return a > b;
    });
    const std::size_t most = std::max<std::size_t>(1, pop.size() / 10);
    const Dataset& records = m_tuneData.Rows > 0 ? m_tuneData : m_train;
    double scoring = 0;
    for (const Individual& ind : pop)
        scoring += static_cast<double>(ind.Size) * static_cast<double>(m_train.Rows);
    double budget = std::max(kTuningBudgetShare * scoring, kTuningMinBudget);
    std::vector<std::size_t> picked;
    std::vector<std::uint64_t> keys;
    Program& prog = m_workers[0]->Prog;
    for (const std::size_t i : order) {
        if (picked.size() >= most || !(pop[i].Fitness > 0))
            break;
        const std::uint64_t key = pop[i].ProgramKey;
        if (m_tunedKeys.count(key) > 0 || std::find(keys.begin(), keys.end(), key) != keys.end())
            continue;
        Decode(m_shape, m_symbols, pop[i].Codes, pop[i].Constants, m_problem.Settings.LinkingFunction, prog);
        if (prog.ConstantUses == 0)
            continue;
        const double cost = static_cast<double>(kTuningSteps) * (prog.ConstantUses + 3)
                            * static_cast<double>(prog.Ops.size()) * static_cast<double>(records.Rows);
        if (cost > budget && !picked.empty())
            break;
        budget -= cost;
        picked.push_back(i);
        keys.push_back(key);
    }
    if (picked.empty())
        return;
    // Each worker tunes its own individuals: the outcome does not depend on
    // the number of workers.
    m_pool->ParallelFor(picked.size(),
                        [&](std::size_t k, unsigned worker) { TuneWith(*m_workers[worker], pop[picked[k]], kTuningSteps); });
    for (auto& w : m_workers) {
        m_nodeEvaluations += w->Nodes;
        w->Nodes = 0;
    }
    if (m_tunedKeys.size() > kTunedKeysKept)
        m_tunedKeys.clear();
    for (std::size_t k = 0; k < picked.size(); ++k) {
        m_tunedKeys.insert(keys[k]);
        m_tunedKeys.insert(pop[picked[k]].ProgramKey);
    }
}

void Evolver::NextBatch(long generation, std::vector<Individual>& pop)
{
    const EvolutionSettings& s = m_problem.Settings;
    const std::vector<std::size_t> picked =
        SelectRows(m_allTrain, s.RowSelection, s.TrainSamples,
                   Rng::Mix(s.Seed ^ 0x5E1EC7ull ^ (static_cast<std::uint64_t>(generation) << 20)));
    SetTrainingRecords(PickRows(m_allTrain, picked), picked);
    // Fitnesses of the last batch mean nothing on this one, nor do the
    // constants tuned to it.
    m_tunedKeys.clear();
    for (auto& ind : pop) {
        ind.Evaluated = false;
        ind.ProgramKey = 0;
    }
    EvaluatePopulation(pop);
    AbandonIfScriptsStopped();
}

std::size_t Evolver::ScoreWith(Worker& w, Individual& ind, bool reuse)
{
    Decode(m_shape, m_symbols, ind.Codes, ind.Constants, m_problem.Settings.LinkingFunction, w.Prog);
    const std::uint64_t key = ProgramKey(w.Prog);
    ind.Size = w.Prog.Size;
    if (reuse && key == ind.ProgramKey) {
        // Only non-coding symbols changed: the fitness still holds.
        ind.Evaluated = true;
        return 0;
    }
    std::size_t errors = 0;
    ind.Fitness = FitnessOf(w, m_train, m_trainCtx, errors, !reuse);
    ind.Evaluated = true;
    ind.ProgramKey = key;
    return errors;
}

double Evolver::FitnessOf(Worker& w, const Dataset& data, const FitnessContext& ctx, std::size_t& errors,
                          bool exactErrors)
{
    // Any error scores 0, so most of a failing program's rows need no work.
    const std::span<double> out(w.Out.data(), data.Rows);
    errors =
        exactErrors ? w.Eval.Evaluate(w.Prog, data, out, m_user) : w.Eval.EvaluateUntilError(w.Prog, data, out, m_user);
    // The node count holds the rows evaluated, not the rows skipped.
    w.Nodes -= static_cast<std::uint64_t>(w.Prog.Ops.size()) * (data.Rows - w.Eval.RowsDone());
    return FitnessOfOutputs(w, w.Prog, data, ctx, std::span<const double>(w.Out.data(), data.Rows), errors);
}

double Evolver::FitnessOfOutputs(Worker& w, const Program& prog, const Dataset& data, const FitnessContext& ctx,
                                 std::span<const double> out, std::size_t errors)
{
    w.Nodes += static_cast<std::uint64_t>(prog.Ops.size()) * data.Rows;
    ModelFacts facts;
    facts.ProgramSize = prog.Size;
    facts.MinSize = m_shape.Genes;
    facts.MaxSize = m_shape.Genes * (m_shape.Head + m_shape.Tail);
    CountVariables(prog, data.Variables, w.VarCounts);
    facts.VariablesUsed =
        static_cast<int>(std::count_if(w.VarCounts.begin(), w.VarCounts.end(), [](int c) { return c > 0; }));
    facts.Variables = static_cast<int>(data.Variables);
    return ComputeFitness(*m_fitness, ctx, out, errors, facts);
}

std::size_t Evolver::DemeOf(std::size_t slot, std::size_t population) const
{
    std::size_t d = std::min(m_demes - 1, slot * m_demes / std::max<std::size_t>(1, population));
    while (d > 0 && DemeStart(d, population) > slot)
        --d;
    while (d + 1 < m_demes && DemeStart(d + 1, population) <= slot)
        ++d;
    return d;
}

std::size_t Evolver::DemeBestSlots(std::size_t d, std::size_t population, int bestShare) const
{
    const std::size_t size = DemeStart(d + 1, population) - DemeStart(d, population);
    return std::max<std::size_t>(1, static_cast<std::size_t>(bestShare) * size / std::max<std::size_t>(1, population));
}

std::size_t Evolver::SampleColumns() const
{
    return m_train.Rows == 0 ? 0 : m_train.Inputs.size() / m_train.Rows; // inputs and static UDF columns
}

void Evolver::GatherSampleColumn(std::size_t c)
{
    const std::size_t rows = m_train.Rows, n = m_samplePicks.size();
    const double* from = m_train.Inputs.data() + c * rows;
    double* to = m_sample.Inputs.data() + c * n;
    for (std::size_t k = 0; k < n; ++k)
        to[k] = from[m_samplePicks[k]];
}

void Evolver::DrawScreeningSample(Rng& rng, bool gatherInputs)
{
    // A fresh sample every generation: no program is bred to the quirks of
    // one fixed subset. The first kScreeningRows entries of the partly
    // shuffled order are the sample; sorted, they read the columns forwards.
    // Classes are drawn apart, in their proportions: the sample then holds
    // every class as the whole data do.
    const std::size_t rows = m_train.Rows, n = kScreeningRows;
    auto draw = [&](std::size_t first, std::size_t size, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            std::swap(m_rowOrder[first + k], m_rowOrder[first + k + rng.Below(static_cast<std::uint32_t>(size - k))]);
    };
    std::vector<std::size_t>& picked = m_samplePicks;
    picked.clear();
    if (m_positives > 0) {
        const std::size_t pos = std::clamp<std::size_t>(
            static_cast<std::size_t>(std::llround(static_cast<double>(n) * m_positives / rows)), 1, n - 1);
        draw(0, m_positives, pos);
        draw(m_positives, rows - m_positives, n - pos);
        picked.assign(m_rowOrder.begin(), m_rowOrder.begin() + pos);
        picked.insert(picked.end(), m_rowOrder.begin() + m_positives, m_rowOrder.begin() + m_positives + (n - pos));
    } else {
        draw(0, rows, n);
        picked.assign(m_rowOrder.begin(), m_rowOrder.begin() + n);
    }
    std::sort(picked.begin(), picked.end());
    if (gatherInputs)
        for (std::size_t c = 0; c < SampleColumns(); ++c)
            GatherSampleColumn(c);
    for (std::size_t k = 0; k < n; ++k)
        m_sample.Target[k] = m_train.Target[picked[k]];
    m_sampleCtx = FitnessContext::Make(m_sample, m_problem.Settings.Fitness, false);
    m_sampleCtx.User = m_user;
}

void Evolver::Screen(const std::vector<Individual>& pop, std::size_t best, std::vector<Individual>& next, Rng& rng)
{
    // The brood is bred and varied already; slot 0 is the untouched clone.
    // The fittest parents of each deme follow its brood in the ranking (the
    // best left out: its clone holds slot 0).
    // With genes shared, the sample's inputs are gathered in the round that
    // reads the brood's genes, not by the caller alone.
    DrawScreeningSample(rng, !m_shareGenes);
    const std::size_t popSize = pop.size(), demes = m_demes, per = static_cast<std::size_t>(kBroodSize);
    std::vector<std::size_t>& parents = m_parentOrder;
    parents.clear();
    std::vector<std::size_t>& firstSurvivor = m_demeSurvivors; // per deme, into parents; then the end
    firstSurvivor.assign(demes + 1, 0);
    for (std::size_t d = 0; d < demes; ++d) {
        const std::size_t lo = DemeStart(d, popSize), hi = DemeStart(d + 1, popSize);
        const std::size_t from = parents.size();
        firstSurvivor[d] = from;
        for (std::size_t i = lo; i < hi; ++i)
            if (i != best)
                parents.push_back(i);
        const auto survivors =
            std::min(parents.size() - from, static_cast<std::size_t>(kSurvivorShare * static_cast<double>(hi - lo)));
        std::nth_element(parents.begin() + from, parents.begin() + from + survivors, parents.end(),
                         [&](std::size_t a, std::size_t b) {
                             return pop[a].Fitness > pop[b].Fitness || (pop[a].Fitness == pop[b].Fitness && a < b);
                         });
        parents.resize(from + survivors);
    }
    firstSurvivor[demes] = parents.size();
    const std::size_t n = m_brood.size(), total = n + parents.size();
    m_broodFitness.resize(total);
    m_broodKeys.assign(total, 0);
    // Most of the brood differ from their parent in one gene, and the
    // fittest parents have many offspring: the genes that several members
    // hold are evaluated once on the sample (ShareGenes).
    const std::size_t genes = static_cast<std::size_t>(m_shape.Genes);
    if (m_shareGenes) {
        m_geneKeys.assign(total * genes, 0);
        m_geneWork.assign(total * genes, 0);
        const std::size_t columns = SampleColumns();
        m_pool->ParallelFor(columns + total - 1, [&](std::size_t i, unsigned) {
            if (i < columns) {
                GatherSampleColumn(i);
                return;
            }
            const std::size_t k = i - columns + 1;
            GeneCodeKeys(m_shape, m_symbols, ScreenedMember(pop, k), m_geneKeys.data() + k * genes,
                         m_geneWork.data() + k * genes);
        });
        ShareGenes(
            total, m_sample, [&](std::size_t at) { return static_cast<int>(m_geneWork[at]); },
            [&](std::size_t at, Program& steps) {
                const Individual& ind = ScreenedMember(pop, at / genes);
                const int g = static_cast<int>(at % genes);
                GenomeShape one = m_shape;
                one.Genes = 1;
                const std::span<const int> codes(ind.Codes.data() + m_shape.GeneStart(g),
                                                 static_cast<std::size_t>(m_shape.GeneLength()));
                const std::span<const double> constants =
                    m_shape.HasConstants()
                        ? std::span<const double>(ind.Constants).subspan(static_cast<std::size_t>(g) * m_shape.ConstantsPerGene,
                                                                         static_cast<std::size_t>(m_shape.ConstantsPerGene))
                        : std::span<const double>();
                Decode(one, m_symbols, codes, constants, m_problem.Settings.LinkingFunction, steps);
            });
    }
    m_pool->ParallelFor(total - 1, [&](std::size_t i, unsigned worker) {
        const std::size_t k = i + 1;
        Worker& w = *m_workers[worker];
        const Individual& ind = ScreenedMember(pop, k);
        Decode(m_shape, m_symbols, ind.Codes, ind.Constants, m_problem.Settings.LinkingFunction, w.Prog);
        std::size_t errors = 0;
        if (m_shareGenes) {
            w.Slots.resize(genes);
            for (std::size_t g = 0; g < genes; ++g)
                w.Slots[g] = GeneSlot(k * genes + g);
            const Program& run = WithSharedGenes(w.Prog, w.Slots.data(), w.Sub);
            const std::span<double> out(w.Out.data(), m_sample.Rows);
            w.Eval.UseSharedColumns(m_shared.Columns.data());
            errors = w.Eval.EvaluateUntilError(run, m_sample, out, m_user);
            // The node count holds the steps evaluated on the rows evaluated.
            w.Nodes += static_cast<std::uint64_t>(run.Ops.size()) * w.Eval.RowsDone();
            w.Nodes -= static_cast<std::uint64_t>(w.Prog.Ops.size()) * m_sample.Rows;
            m_broodFitness[k] = FitnessOfOutputs(w, w.Prog, m_sample, m_sampleCtx, out, errors);
        } else {
            m_broodFitness[k] = FitnessOf(w, m_sample, m_sampleCtx, errors);
        }
        if (errors == 0)
            m_broodKeys[k] = OutputsKey(std::span<const double>(w.Out.data(), m_sample.Rows), m_likeness);
    });
    for (auto& w : m_workers) {
        m_nodeEvaluations += w->Nodes;
        w->Nodes = 0;
    }
    next[0] = pop[best];
    // Each deme ranks its own brood and survivors, at local indices: 0 the
    // place of the clone (never ranked), then the brood, then the survivors.
    // The demes rank in parallel; their tie-breaking salts come from the
    // run's generator in deme order first.
    m_demeRankings.resize(demes);
    for (std::size_t d = 0; d < demes; ++d)
        m_demeRankings[d].Salt = rng.Next();
    m_pool->ParallelFor(
        demes,
        [&](std::size_t d, unsigned) {
            DemeRanking& ranking = m_demeRankings[d];
            const std::size_t lo = DemeStart(d, popSize), hi = DemeStart(d + 1, popSize);
            const std::size_t broodFirst = std::max<std::size_t>(1, lo * per), broodLast = hi * per;
            const std::size_t survivorsFirst = firstSurvivor[d], survivorsLast = firstSurvivor[d + 1];
            const std::size_t broodCount = broodLast - broodFirst;
            const std::size_t count = 1 + broodCount + (survivorsLast - survivorsFirst);
            auto member = [&](std::size_t local) { // index into m_broodFitness
                return local <= broodCount ? broodFirst + local - 1 : n + survivorsFirst + (local - 1 - broodCount);
            };
            ranking.Scores.resize(count);
            ranking.Keys.resize(count);
            ranking.Scores[0] = 0;
            ranking.Keys[0] = 0;
            for (std::size_t local = 1; local < count; ++local) {
                ranking.Scores[local] = m_broodFitness[member(local)];
                ranking.Keys[local] = m_broodKeys[member(local)];
            }
            const std::size_t first = std::max<std::size_t>(1, lo), keep = hi - first;
            RankScreened(ranking.Scores, ranking.Keys, keep, ranking.Salt, ranking.Order);
            for (std::size_t i = 0; i < ranking.Order.size(); ++i) {
                const std::size_t k = member(ranking.Order[i]);
                if (k < n)
                    std::swap(next[first + i], m_brood[k]);
                else
                    next[first + i] = pop[parents[k - n]];
            }
        },
        1);
}

bool SampleRanksLikeWholeData(const EvolutionSettings& settings, const Dataset& train)
{
    switch (settings.Fitness.Id) {
    case fid::kCustom: // the script sees every record
    case fid::kTrendsWithPunishment:
    case fid::kBoundedTrends:
    case fid::kTrendsR2WithPunishment:
    case fid::kBoundedTrendsR2: // neighbouring records
        return false;
    default: break;
    }
    if (!IsClassCategory(settings.ProblemCategory) || train.Rows == 0)
        return true;
    const double top = *std::max_element(train.Target.begin(), train.Target.begin() + train.Rows);
    const auto positives =
        static_cast<std::size_t>(std::count(train.Target.begin(), train.Target.begin() + train.Rows, top));
    const std::size_t minority = std::min(positives, train.Rows - positives);
    // The minority's records in a proportional sample.
    return static_cast<double>(minority) * kScreeningRows >= static_cast<double>(kScreeningMinClassRows) * train.Rows;
}

void RankScreened(std::span<const double> scores, std::size_t keep, std::uint64_t salt, std::vector<std::size_t>& order)
{
    RankScreened(scores, {}, keep, salt, order);
}

void RankScreened(std::span<const double> scores, std::span<const std::uint64_t> keys, std::size_t keep,
                  std::uint64_t salt, std::vector<std::size_t>& order)
{
    // Equal scores are common (hits-like measures, or a sample whose targets
    // are all one class): among equals a shuffle drawn from the salt decides.
    // Breeding order would favour the offspring of the best, which are bred
    // first, and fill the population with them when nothing tells the brood
    // apart.
    const std::size_t n = scores.size();
    keep = std::min(keep, n > 0 ? n - 1 : 0);
    auto before = [&](std::size_t a, std::size_t b) {
        if (scores[a] != scores[b])
            return scores[a] > scores[b];
        const std::uint64_t ka = Rng::Mix(a ^ salt), kb = Rng::Mix(b ^ salt);
        return ka < kb || (ka == kb && a < b);
    };
    // Repeats: members whose outputs a member ranked before them shows too.
    // Variants of a good program that differ only where it does not matter
    // (non-coding symbols, or a rewrite such as a + b for b + a) all score
    // as well as it does; kept side by side they fill the population with
    // one program. Ranked after every distinct member, a repeat takes a
    // place only when the brood has too few distinct programs.
    std::vector<char> repeat(keys.size() == n ? n : 0, 0);
    if (!repeat.empty()) {
        // Open addressing over the keys: the member kept for each so far.
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(2 * n, 16));
        std::vector<std::uint32_t> slots(size, 0); // member index + 1, 0 empty
        for (std::size_t i = 1; i < n; ++i) {
            if (keys[i] == 0)
                continue;
            std::size_t h = keys[i] & (size - 1);
            while (slots[h] != 0 && keys[slots[h] - 1] != keys[i])
                h = (h + 1) & (size - 1);
            if (slots[h] == 0) {
                slots[h] = static_cast<std::uint32_t>(i + 1);
                continue;
            }
            const std::size_t held = slots[h] - 1;
            if (before(i, held)) {
                repeat[held] = 1;
                slots[h] = static_cast<std::uint32_t>(i + 1);
            } else {
                repeat[i] = 1;
            }
        }
    }
    order.resize(n > 0 ? n - 1 : 0);
    std::iota(order.begin(), order.end(), std::size_t{1});
    std::partial_sort(order.begin(), order.begin() + keep, order.end(), [&](std::size_t a, std::size_t b) {
        if (!repeat.empty() && repeat[a] != repeat[b])
            return repeat[a] < repeat[b];
        return before(a, b);
    });
    order.resize(keep);
}

std::size_t Evolver::Score(Individual& ind)
{
    if (Prepare() < 0)
        return m_train.Rows;
    return ScoreWith(*m_workers[0], ind);
}

void Evolver::EvaluatePopulation(std::vector<Individual>& pop)
{
    if (m_batchDdfs) {
        // Programs are scored a group at a time, so the DDF steps of a group
        // that come due together reach the script host in one batch. Each
        // group is handed to a worker of its own (chunks of one): the
        // groups' round trips to the workers' script hosts then overlap.
        const std::size_t threads = m_pool->Size();
        const std::size_t group = std::clamp<std::size_t>((pop.size() + threads - 1) / threads, 1, kDdfGroup);
        const std::size_t groups = (pop.size() + group - 1) / group;
        m_pool->ParallelFor(
            groups,
            [&](std::size_t g, unsigned worker) {
                if (Abandon())
                    return;
                ScoreGroup(*m_workers[worker], pop, g * group, std::min(pop.size(), (g + 1) * group));
            },
            1);
    } else if (m_shareGenes && m_train.Rows >= kSharedGeneMinRows) {
        ScoreSharing(pop);
    } else {
        // One program at a time: each takes long on the whole training set,
        // and the last ones handed out then end together.
        m_pool->ParallelFor(
            pop.size(),
            [&](std::size_t i, unsigned worker) {
                if (pop[i].Evaluated || Abandon())
                    return;
                Worker& w = *m_workers[worker];
                const std::uint64_t before = pop[i].ProgramKey;
                ScoreWith(w, pop[i], true);
                if (m_tuneOffspring && pop[i].ProgramKey != before)
                    TuneOffspring(w, pop[i]);
            },
            1);
    }
    for (auto& w : m_workers) {
        m_nodeEvaluations += w->Nodes;
        w->Nodes = 0;
    }
}

void Evolver::AbandonIfScriptsStopped()
{
    // STOP interrupts the scripts: the programs they served in this round
    // failed for that alone, and a population scored so is no population
    // to keep, even when every program was handed out before the stop.
    if (m_user)
        Abandon();
}

bool Evolver::Abandon()
{
    if (m_abandoned.load(std::memory_order_relaxed))
        return true;
    if (!m_stopNow || !*m_stopNow)
        return false;
    bool stop = false;
    try {
        stop = (*m_stopNow)();
    } catch (...) {
        stop = true; // nothing may leave a worker: the run stops instead
    }
    if (stop)
        m_abandoned = true;
    return stop;
}

void Evolver::ScoreSharing(std::vector<Individual>& pop)
{
    // Decoded apart, each with the fingerprints of its genes.
    const std::size_t n = pop.size(), genes = static_cast<std::size_t>(m_shape.Genes);
    if (m_progs.size() < n)
        m_progs.resize(n);
    m_geneKeys.assign(n * genes, 0);
    m_toScore.assign(n, 0);
    m_pool->ParallelFor(n, [&](std::size_t i, unsigned) {
        Individual& ind = pop[i];
        if (ind.Evaluated)
            return;
        Program& prog = m_progs[i];
        Decode(m_shape, m_symbols, ind.Codes, ind.Constants, m_problem.Settings.LinkingFunction, prog);
        ind.Size = prog.Size;
        const std::uint64_t key = ProgramKey(prog);
        if (key == ind.ProgramKey) {
            // Only non-coding symbols changed: the fitness still holds.
            ind.Evaluated = true;
            return;
        }
        ind.ProgramKey = key;
        m_toScore[i] = 1;
        GeneKeys(prog, m_geneKeys.data() + i * genes);
    });
    ShareGenes(n, m_train);
    // Genes alike that the shared store has no room for: the programs
    // holding one go to one worker together, which evaluates it once into
    // a column of its own. Each program joins the group of its alike gene
    // with the most steps; the others score alone.
    m_scoreOrder.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (!m_toScore[i])
            continue;
        std::uint64_t group = 0;
        int most = 0;
        for (std::size_t g = 0; g < genes; ++g)
            if (GeneSlot(i * genes + g) == kAlikeUnstored && m_progs[i].GeneSizes[g] > most) {
                most = m_progs[i].GeneSizes[g];
                group = m_geneKeys[i * genes + g];
            }
        m_scoreOrder.push_back({group, i});
    }
    std::sort(m_scoreOrder.begin(), m_scoreOrder.end());
    m_groupStarts.clear();
    for (std::size_t k = 0; k < m_scoreOrder.size(); ++k)
        if (k == 0 || m_scoreOrder[k].first == 0 || m_scoreOrder[k].first != m_scoreOrder[k - 1].first)
            m_groupStarts.push_back(k);
    m_groupStarts.push_back(m_scoreOrder.size());
    // The groups are handed out longest first: a long group handed out last
    // would keep the other workers waiting at the end of the round. Which
    // worker scores a program changes nothing in its outputs.
    const std::size_t groups = m_groupStarts.size() - 1;
    m_groupWork.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        std::size_t steps = 0;
        for (std::size_t k = m_groupStarts[g]; k < m_groupStarts[g + 1]; ++k)
            steps += m_progs[m_scoreOrder[k].second].Ops.size();
        m_groupWork[g] = {steps, g};
    }
    std::sort(m_groupWork.begin(), m_groupWork.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    const std::size_t stored = m_shared.Columns.size();
    m_pool->ParallelFor(
        groups,
        [&](std::size_t place, unsigned worker) {
            const std::size_t group = m_groupWork[place].second;
            Worker& w = *m_workers[worker];
            const std::uint64_t groupKey = m_scoreOrder[m_groupStarts[group]].first;
            bool evaluated = false; // the group's gene, in w.Column
            for (std::size_t k = m_groupStarts[group]; k < m_groupStarts[group + 1]; ++k) {
                if (Abandon())
                    return;
                const std::size_t i = m_scoreOrder[k].second;
                Individual& ind = pop[i];
                const Program& prog = m_progs[i];
                w.Slots.resize(genes);
                for (std::size_t g = 0; g < genes; ++g)
                    w.Slots[g] = GeneSlot(i * genes + g);
                for (std::size_t g = 0; g < genes && groupKey != 0; ++g) {
                    if (w.Slots[g] != kAlikeUnstored || m_geneKeys[i * genes + g] != groupKey)
                        continue;
                    if (!evaluated) {
                        GeneSteps(prog, static_cast<int>(g), w.Gene);
                        w.Column.resize(m_train.Rows);
                        w.Eval.Evaluate(w.Gene, m_train, w.Column, m_user);
                        w.Nodes += static_cast<std::uint64_t>(w.Gene.Ops.size()) * m_train.Rows;
                        evaluated = true;
                    }
                    w.Slots[g] = static_cast<std::int32_t>(stored);
                }
                w.Columns.assign(m_shared.Columns.begin(), m_shared.Columns.end());
                w.Columns.push_back(w.Column.data());
                const Program& run = WithSharedGenes(prog, w.Slots.data(), w.Sub);
                const std::span<double> out(w.Out.data(), m_train.Rows);
                w.Eval.UseSharedColumns(w.Columns.data());
                const std::size_t errors = w.Eval.EvaluateUntilError(run, m_train, out, m_user);
                // The node count holds the steps evaluated on the rows evaluated.
                w.Nodes += static_cast<std::uint64_t>(run.Ops.size()) * w.Eval.RowsDone();
                w.Nodes -= static_cast<std::uint64_t>(prog.Ops.size()) * m_train.Rows;
                ind.Fitness = FitnessOfOutputs(w, prog, m_train, m_trainCtx, out, errors);
                ind.Evaluated = true;
                if (m_tuneOffspring) {
                    w.Prog = prog;
                    TuneOffspring(w, ind);
                }
            }
        },
        1);
}

void Evolver::GeneKeys(const Program& prog, std::uint64_t* keys) const
{
    // Genes without a function cost nothing to evaluate: none is shared.
    std::size_t first = 0;
    for (std::size_t g = 0; g < prog.GeneSizes.size(); ++g) {
        const auto size = static_cast<std::size_t>(prog.GeneSizes[g]);
        keys[g] = size > 1 ? StepsKey(prog, first, size) : 0;
        first += size + (g > 0 ? 1 : 0);
    }
}

void Evolver::ShareGenes(std::size_t programs, const Dataset& data)
{
    const std::size_t genes = static_cast<std::size_t>(m_shape.Genes);
    ShareGenes(
        programs, data,
        [&](std::size_t at) {
            const Program& prog = m_progs[at / genes];
            const int g = static_cast<int>(at % genes);
            const std::size_t first = GeneFirstStep(prog, g);
            int work = 0;
            for (std::size_t k = first; k < first + static_cast<std::size_t>(prog.GeneSizes[g]); ++k)
                work += prog.Ops[k].Arity > 0 ? 1 : 0;
            return work;
        },
        [&](std::size_t at, Program& gene) {
            GeneSteps(m_progs[at / genes], static_cast<int>(at % genes), gene);
        });
}

void Evolver::ShareGenes(std::size_t programs, const Dataset& data, const std::function<int(std::size_t)>& work,
                         const std::function<void(std::size_t, Program&)>& gene)
{
    // Genes that two or more of the programs to score hold alike, the most
    // work saved first, as many as the shared storage holds.
    const std::size_t genes = static_cast<std::size_t>(m_shape.Genes), count = programs * genes;
    m_genesShared = false;
    m_shared.Columns.clear();
    const std::size_t slots =
        std::min<std::size_t>(m_sharedRoom / (sizeof(double) * std::max<std::size_t>(1, data.Rows)), count / 2);
    if (slots == 0)
        return;
    m_geneSlots.resize(count);
    m_geneHolder.resize(count);
    // The keys are spread over partitions by their top bits, each counted
    // by a worker of its own: open addressing over the partition's keys,
    // the table holding the place of each key's first holder (+ 1; 0
    // empty). Each gene learns its first holder, and the first holders
    // count the genes alike in m_geneSlots.
    m_geneParts.resize(kGenePartitions);
    m_pool->ParallelFor(
        kGenePartitions,
        [&](std::size_t p, unsigned) {
            GenePartition& part = m_geneParts[p];
            auto mine = [p](std::uint64_t key) { return key != 0 && (key >> kGenePartitionShift) == p; };
            std::size_t held = 0;
            for (std::size_t at = 0; at < count; ++at)
                held += mine(m_geneKeys[at]) ? 1 : 0;
            const std::size_t size = std::bit_ceil(std::max<std::size_t>(held + held / 2, 16));
            part.Table.assign(size, 0);
            part.Choice.clear();
            if (held == 0)
                return;
            for (std::size_t at = 0; at < count; ++at) {
                const std::uint64_t key = m_geneKeys[at];
                if (!mine(key))
                    continue;
                std::size_t h = key & (size - 1);
                while (part.Table[h] != 0 && m_geneKeys[part.Table[h] - 1] != key)
                    h = (h + 1) & (size - 1);
                if (part.Table[h] == 0) {
                    part.Table[h] = static_cast<std::uint32_t>(at + 1);
                    m_geneSlots[at] = 0;
                }
                const std::uint32_t holder = part.Table[h] - 1;
                m_geneHolder[at] = holder;
                ++m_geneSlots[holder];
            }
            for (std::size_t at = 0; at < count; ++at)
                if (mine(m_geneKeys[at]) && m_geneHolder[at] == at && m_geneSlots[at] >= 2)
                    part.Choice.push_back(
                        {static_cast<std::uint64_t>(m_geneSlots[at] - 1) * static_cast<std::uint64_t>(work(at)), at});
        },
        1);
    m_geneChoice.clear();
    for (const GenePartition& part : m_geneParts)
        m_geneChoice.insert(m_geneChoice.end(), part.Choice.begin(), part.Choice.end());
    const std::size_t chosen = std::min(slots, m_geneChoice.size());
    if (chosen < m_geneChoice.size())
        std::nth_element(m_geneChoice.begin(), m_geneChoice.begin() + static_cast<std::ptrdiff_t>(chosen),
                         m_geneChoice.end(), [](const auto& x, const auto& y) {
                             return x.first != y.first ? x.first > y.first : x.second < y.second;
                         });
    // The chosen holders' counts become their slots, as -2 - slot (GeneSlot).
    m_geneChoice.resize(chosen);
    for (std::size_t s = 0; s < chosen; ++s)
        m_geneSlots[m_geneChoice[s].second] = -2 - static_cast<std::int32_t>(s);
    m_genesShared = true;
    if (chosen == 0)
        return;
    // Room for the most the bound allows, taken once: growing by doubling
    // would hold twice the bound, and the pages untouched cost nothing.
    if (m_shared.Store.capacity() < m_sharedRoom / sizeof(double))
        m_shared.Store.reserve(m_sharedRoom / sizeof(double));
    // Grown only: the store serves the screening sample and all records in
    // turn, and growing it again would clear it again, serially.
    if (m_shared.Store.size() < chosen * data.Rows)
        m_shared.Store.resize(chosen * data.Rows);
    m_shared.Columns.resize(chosen);
    for (std::size_t s = 0; s < chosen; ++s)
        m_shared.Columns[s] = m_shared.Store.data() + s * data.Rows;
    // Each shared gene once, on every record, a block of records at a time:
    // a few dozen genes of unequal length would leave workers waiting for
    // the longest. The blocks are the ones Evaluate takes, so the outputs
    // are the same to the bit.
    const std::size_t block = Evaluator::kBlock, blocks = (data.Rows + block - 1) / block;
    m_pool->ParallelFor(
        chosen * blocks,
        [&](std::size_t task, unsigned worker) {
            Worker& w = *m_workers[worker];
            const std::size_t s = task / blocks, first = (task % blocks) * block;
            const std::size_t count = std::min(block, data.Rows - first);
            gene(m_geneChoice[s].second, w.Gene);
            w.Eval.EvaluateBlock(w.Gene, data, first, count, m_shared.Store.data() + s * data.Rows + first, m_user);
            w.Nodes += static_cast<std::uint64_t>(w.Gene.Ops.size()) * count;
        },
        1);
}

const Program& Evolver::WithSharedGenes(const Program& prog, const std::int32_t* slots, Program& sub) const
{
    const std::size_t genes = prog.GeneSizes.size();
    bool any = false;
    for (std::size_t g = 0; g < genes; ++g)
        any = any || slots[g] >= 0;
    if (!any)
        return prog;
    sub.Ops.clear();
    std::size_t first = 0;
    for (std::size_t g = 0; g < genes; ++g) {
        const auto size = static_cast<std::size_t>(prog.GeneSizes[g]);
        if (slots[g] >= 0) {
            Op op;
            op.Type = OpType::Shared;
            op.Arg = slots[g];
            sub.Ops.push_back(op);
        } else {
            sub.Ops.insert(sub.Ops.end(), prog.Ops.begin() + static_cast<std::ptrdiff_t>(first),
                           prog.Ops.begin() + static_cast<std::ptrdiff_t>(first + size));
        }
        first += size;
        if (g > 0)
            sub.Ops.push_back(prog.Ops[first++]); // the linking step
    }
    sub.MaxDepth = prog.MaxDepth;
    return sub;
}

void Evolver::ScoreGroup(Worker& w, std::vector<Individual>& pop, std::size_t first, std::size_t last)
{
    const std::size_t rows = m_train.Rows;
    if (w.Progs.size() < last - first)
        w.Progs.resize(last - first);
    if (w.PlainProgs.size() < last - first)
        w.PlainProgs.resize(last - first);
    w.Members.clear();
    w.Plain.clear();
    for (std::size_t i = first; i < last; ++i) {
        Individual& ind = pop[i];
        if (ind.Evaluated)
            continue;
        Program& prog = w.Progs[w.Members.size()];
        Decode(m_shape, m_symbols, ind.Codes, ind.Constants, m_problem.Settings.LinkingFunction, prog);
        const std::uint64_t key = ProgramKey(prog);
        ind.Size = prog.Size;
        if (key == ind.ProgramKey) {
            // Only non-coding symbols changed: the fitness still holds.
            ind.Evaluated = true;
            continue;
        }
        ind.ProgramKey = key;
        if (!Evaluator::HasDdfs(prog)) {
            std::swap(w.PlainProgs[w.Plain.size()], prog);
            w.Plain.push_back(i);
            continue;
        }
        w.Members.push_back(i);
    }
    // The programs without DDF steps are scored while the first batch of
    // the others' steps is with the script host, unless scoring calls
    // scripts itself (a custom fitness function): the host serves one call
    // at a time.
    auto scorePlain = [&] {
        for (std::size_t k = 0; k < w.Plain.size(); ++k) {
            Individual& ind = pop[w.Plain[k]];
            std::swap(w.Prog, w.PlainProgs[k]);
            std::size_t errors = 0;
            ind.Fitness = FitnessOf(w, m_train, m_trainCtx, errors);
            ind.Evaluated = true;
        }
    };
    const bool overlap = m_problem.Settings.Fitness.Id != fid::kCustom;
    if (!overlap)
        scorePlain();
    const std::size_t n = w.Members.size();
    if (n == 0) {
        if (overlap)
            scorePlain();
        return;
    }
    w.Outs.resize(n * rows);
    w.ProgPtrs.resize(n);
    w.OutPtrs.resize(n);
    w.Errors.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        w.ProgPtrs[k] = &w.Progs[k];
        w.OutPtrs[k] = w.Outs.data() + k * rows;
    }
    w.Many.EvaluateMany(w.ProgPtrs, m_train, w.OutPtrs, m_user, w.Errors,
                        overlap ? std::function<void()>(scorePlain) : std::function<void()>());
    for (std::size_t k = 0; k < n; ++k) {
        Individual& ind = pop[w.Members[k]];
        ind.Fitness = FitnessOfOutputs(w, w.Progs[k], m_train, m_trainCtx, std::span<const double>(w.OutPtrs[k], rows),
                                       w.Errors[k]);
        ind.Evaluated = true;
    }
}

std::span<const Individual> Evolver::Population() const
{
    return m_current ? std::span<const Individual>(*m_current) : std::span<const Individual>();
}

void Evolver::BestOutputs(std::vector<double>& out)
{
    out.clear();
    if (!m_current || m_current->empty() || m_workers.empty())
        return;
    const Individual& best = (*m_current)[m_bestIndex];
    Worker& w = *m_workers[0];
    Decode(m_shape, m_symbols, best.Codes, best.Constants, m_problem.Settings.LinkingFunction, w.Prog);
    out.resize(m_train.Rows);
    w.Eval.Evaluate(w.Prog, m_train, out, m_user);
}

void Evolver::BestUsage(std::vector<int>& counts)
{
    counts.clear();
    if (!m_current || m_current->empty() || m_workers.empty())
        return;
    const Individual& best = (*m_current)[m_bestIndex];
    Worker& w = *m_workers[0];
    Decode(m_shape, m_symbols, best.Codes, best.Constants, m_problem.Settings.LinkingFunction, w.Prog);
    CountVariables(w.Prog, m_train.Variables, counts);
}

const Evolver::ReportedBest& Evolver::OnTraining(const Individual& best)
{
    ReportedBest& cached = m_reported;
    if (!cached.Valid || best.Codes != cached.Codes || best.Constants != cached.Constants) {
        Worker& w = *m_workers[0];
        Decode(m_shape, m_symbols, best.Codes, best.Constants, m_problem.Settings.LinkingFunction, w.Prog);
        cached.Out.resize(m_train.Rows);
        cached.Errors = EvaluateAcross(w.Prog, m_train, cached.Out);
        cached.Size = w.Prog.Size;
        cached.Codes = best.Codes;
        cached.Constants = best.Constants;
        cached.Valid = true;
        cached.Measured = false;
    }
    return cached;
}

void Evolver::FillReport(const Individual& best, const std::vector<Individual>& pop, PopulationReport& report)
{
    ReportedBest& cached = m_reported;
    OnTraining(best);
    if (!cached.Measured && cached.Errors == 0) {
        cached.Correlation = Correlation(m_trainCtx, cached.Out);
        cached.Measures = MeasureErrors(m_trainCtx, cached.Out);
        cached.Measured = true;
    }
    const std::size_t errors = cached.Errors;
    const std::vector<double>& out = cached.Out;
    report.BestFitness = best.Fitness;
    report.BestSize = cached.Size;
    double sum = 0, sizes = 0;
    for (const auto& ind : pop) {
        sum += ind.Fitness;
        sizes += ind.Size;
    }
    report.AverageFitness = pop.empty() ? 0 : sum / pop.size();
    report.AverageSize = pop.empty() ? 0 : sizes / pop.size();
    report.MaxFitness = m_fitness->Max(m_trainCtx);
    const std::size_t curve = std::min<std::size_t>(1000, m_train.Rows);
    report.TargetMax = *std::max_element(m_train.Target.begin(), m_train.Target.begin() + curve);
    report.TargetMin = *std::min_element(m_train.Target.begin(), m_train.Target.begin() + curve);
    report.NumberOfOnes = static_cast<long>(std::count(m_train.Target.begin(), m_train.Target.begin() + curve, 1.0));
    if (errors == 0) {
        const double r = cached.Correlation;
        report.Correlation = std::isnan(r) ? -200 : r;
        report.RSquare = std::isnan(r) ? -1 : r * r;
        const ErrorMeasures& e = cached.Measures;
        report.Mae = e.Mae;
        report.Mse = e.Mse;
        report.Rmse = e.Rmse;
    } else {
        report.Correlation = -200;
        report.RSquare = -1;
    }
    const FitnessSettings& fs = m_problem.Settings.Fitness;
    if (IsClassCategory(m_problem.Settings.ProblemCategory)) {
        LogisticFit line;
        const ClassRule rule = ClassRuleFor(fs, m_train.Target, out, m_trainCtx.TargetMax, {}, &line);
        if (m_problem.Settings.ProblemCategory == categories::kLogisticRegression) {
            report.Slope = line.Slope;
            report.Intercept = line.Intercept;
        }
        const Confusion c = CountConfusion(m_train.Target, out, rule, m_trainCtx.TargetMax);
        report.RoundingThreshold = rule.Threshold;
        report.TP = c.TP;
        report.TN = c.TN;
        report.FP = c.FP;
        report.FN = c.FN;
        report.Accuracy = Measure(c).Accuracy;
    }
    if (m_live)
        PublishLive(pop, out, curve);
}

void Evolver::PublishLive(const std::vector<Individual>& pop, std::span<const double> bestOutputs, std::size_t curve)
{
    // What the live charts read from inside the callback that follows. The
    // targets went out when the training records were set.
    const Worker& w = *m_workers[0];
    LiveRunData& live = m_liveBuffer;
    live.BestOutputs.assign(bestOutputs.begin(), bestOutputs.begin() + std::min(curve, bestOutputs.size()));
    live.BestGeneSizes.assign(w.Prog.GeneSizes.begin(), w.Prog.GeneSizes.end());
    CountVariables(w.Prog, m_problem.Training.Variables, live.BestUsage);
    MeasurePopulation(pop, live.AllSizes, live.AllFitnesses);
    m_live->Publish(live);
}

bool Evolver::StopReached(const RunRequest& request, long generation, const PopulationReport& report) const
{
    const double v = request.StopValue;
    const double max = report.MaxFitness;
    const bool atMax = report.BestFitness >= max;
    switch (request.StopCondition) {
    case stop::kGenerationNumber:
    case stop::kRandomGenerationNumber: return generation >= std::llround(v);
    case stop::kFitnessThreshold:
    case stop::kRandomFitnessThreshold: return report.BestFitness >= std::min(v, max);
    case stop::kRSquareThreshold:
    case stop::kRandomRSquareThreshold: return report.RSquare >= std::min(v, 1.0);
    case stop::kMaximumFitness: return atMax;
    case stop::kAccuracyThreshold: // for regression the R-square in percent
    case stop::kRandomAccuracyThreshold:
        if (report.Accuracy >= 0)
            return report.Accuracy >= std::min(v, 100.0);
        return report.RSquare * 100.0 >= std::min(v, 100.0);
    case stop::kGenerationOrMaximumFitness: return generation >= std::llround(v) || atMax;
    default: return generation >= std::llround(v);
    }
}

runfile::StoredModel Evolver::MakeModel(const Individual& ind, long generation, bool withResults)
{
    runfile::StoredModel m;
    const EvolutionSettings& s = m_problem.Settings;
    Worker& w = *m_workers[0];
    Decode(m_shape, m_symbols, ind.Codes, ind.Constants, s.LinkingFunction, w.Prog);
    m.Generation = generation;
    m.Genes = m_shape.Genes;
    m.Head = m_shape.Head;
    m.GeneLength = m_shape.GeneLength();
    m.LinkingFunction = s.LinkingFunction;
    m.EngineKind = s.EngineKind;
    m.ConstantsPerGene = m_shape.ConstantsPerGene;
    m.Chromosome = ind.Codes;
    m.Constants = ind.Constants;
    m.Sizes.assign(w.Prog.GeneSizes.begin(), w.Prog.GeneSizes.end());

    // The outputs the report shows (spread over the workers, the same to
    // the bit), evaluated once for both.
    std::vector<double> out = OnTraining(ind).Out;
    const std::size_t errors = m_reported.Errors;
    for (double& v : out)
        if (std::isnan(v))
            v = 0.0;
    m.TrainFitness = ind.Fitness;
    m.TrainMaxFitness = m_fitness->Max(m_trainCtx);
    const double r = Correlation(m_trainCtx, out);
    m.TrainRSquare = std::isnan(r) ? -1 : r * r;
    m.TrainCorreCoeff = std::isnan(r) ? -200 : r;
    m.TrainCalcErrors = static_cast<long>(errors);
    m.TargetMax = m_trainCtx.TargetMax;
    m.TargetMin = m_trainCtx.TargetMin;
    m.TargetNoOfMaxVals =
        static_cast<long>(std::count(m_train.Target.begin(), m_train.Target.end(), m_trainCtx.TargetMax));
    const double mean = std::accumulate(out.begin(), out.end(), 0.0) / std::max<std::size_t>(1, out.size());
    double ss = 0;
    for (double v : out)
        ss += (v - mean) * (v - mean);
    m.TrainAverage = mean;
    m.TrainStdev = out.size() > 1 ? std::sqrt(ss / (out.size() - 1)) : 0.0;
    m.TrainMin = out.empty() ? 0 : *std::min_element(out.begin(), out.end());
    m.TrainMax = out.empty() ? 0 : *std::max_element(out.begin(), out.end());
    if (withResults)
        m.Results = out;
    const bool classes = IsClassCategory(s.ProblemCategory);
    // The model's working statistic on a set, as a test of the model in the
    // history gives it: so every model of the evolution holds its own, not
    // only the one the history tests afterwards.
    const long code = s.WorkingStatistic;
    // The model's classes: at its threshold, by its line in logistic
    // regression.
    ClassRule rule;
    const auto workStat = [&](const FitnessContext& ctx, std::span<const double> target,
                              std::span<const double> outputs, std::size_t calcErrors, double fitness,
                              double maxFitness) {
        if (calcErrors > 0 || code < 1 || code >= stat::kCount)
            return StoredWorkStat({}, code, calcErrors);
        std::array<double, stat::kCount> figures{};
        FillRegressionStatistics(ctx, s.Fitness.Id, outputs, calcErrors, fitness, maxFitness,
                                 s.ProblemCategory == categories::kTimeSeries, figures);
        if (classes)
            FillClassificationStatistics(target, outputs, m_trainCtx.TargetMax, rule, figures, {}, code == stat::kAuc);
        return StoredWorkStat(figures, code, calcErrors);
    };
    if (classes) {
        if (s.ProblemCategory == categories::kLogisticRegression) {
            // One fit gives the model's line and the threshold where it is 1/2.
            const LogisticFit fit = FitLogistic(m_train.Target, out, m_trainCtx.TargetMax);
            m.Slope = fit.Slope;
            m.Intercept = fit.Intercept;
            m.RoundingThreshold = LogisticThreshold(fit, out);
            rule = runfile::LogisticRule(m.Slope, m.Intercept, m.RoundingThreshold);
        } else {
            m.RoundingThreshold = RoundingThresholdFor(s.Fitness, m_train.Target, out, m_trainCtx.TargetMax);
            rule = runfile::ThresholdRule(m.RoundingThreshold);
        }
        const Confusion c = CountConfusion(m_train.Target, out, rule, m_trainCtx.TargetMax);
        m.TrainTP = c.TP;
        m.TrainTN = c.TN;
        m.TrainFP = c.FP;
        m.TrainFN = c.FN;
        m.TrainAccuracy = Measure(c).Accuracy;
    }
    m.TrainWorkStats = workStat(m_trainCtx, m_train.Target, out, errors, m.TrainFitness, m.TrainMaxFitness);

    if (m_test.Rows > 0) {
        std::vector<double> tout(m_test.Rows);
        const std::size_t terr = w.Eval.Evaluate(w.Prog, m_test, tout, m_user);
        ModelFacts facts;
        facts.ProgramSize = w.Prog.Size;
        facts.MinSize = m_shape.Genes;
        facts.MaxSize = m_shape.Genes * (m_shape.Head + m_shape.Tail);
        CountVariables(w.Prog, m_test.Variables, w.VarCounts);
        facts.VariablesUsed =
            static_cast<int>(std::count_if(w.VarCounts.begin(), w.VarCounts.end(), [](int c) { return c > 0; }));
        facts.Variables = static_cast<int>(m_test.Variables);
        // The testing records are classified at the training threshold, in
        // the fitness as in the confusion matrix beside it.
        // A calculation error zeroes a fitness in evolution only: the
        // validation measures the model over the records that evaluate and
        // counts the others.
        Dataset valid;
        std::vector<double> vout;
        KeepEvaluatedRecords(m_test, tout, valid, vout);
        FitnessContext vctx = FitnessContext::Make(valid, s.Fitness, true);
        vctx.User = m_user;
        // The testing records are classified at the training threshold, in
        // the fitness as in the confusion matrix beside it.
        vctx.ClassThreshold = classes ? m.RoundingThreshold : std::numeric_limits<double>::quiet_NaN();
        vctx.ClassDirection = rule.Direction;
        vctx.ClassFlatClass = rule.FlatClass;
        m.TestFitness = ComputeFitness(*m_fitness, vctx, vout, 0, facts);
        m.TestMaxFitness = m_fitness->Max(m_testCtx);
        const double tr = Correlation(vctx, vout);
        m.TestRSquare = std::isnan(tr) ? -1 : tr * tr;
        m.TestCorreCoeff = std::isnan(tr) ? -200 : tr;
        m.TestCalcErrors = static_cast<long>(terr);
        if (classes) {
            const Confusion c = CountConfusion(valid.Target, vout, rule, m_trainCtx.TargetMax);
            m.TestTP = c.TP;
            m.TestTN = c.TN;
            m.TestFP = c.FP;
            m.TestFN = c.FN;
            m.TestAccuracy = Measure(c).Accuracy;
        }
        m.TestWorkStats = workStat(vctx, valid.Target, vout, terr, m.TestFitness, m.TestMaxFitness);
    }
    return m;
}

RunOutcome Evolver::Run(const RunRequest& request, const EvolveCallbacks& cb)
{
    RunOutcome outcome;
    // The population lives in this call only.
    struct StateGuard {
        const std::vector<Individual>*& current;
        LiveRun*& live;
        const std::function<bool()>*& stopNow;
        ~StateGuard()
        {
            current = nullptr;
            live = nullptr;
            stopNow = nullptr;
        }
    } guard{m_current, m_live, m_stopNow};
    m_reported.Valid = false;
    m_live = cb.Live.get();
    m_stopNow = &cb.StopNow;
    m_abandoned = false;
    const long prepared = Prepare();
    // A dynamic user function that does not compile is told before the run,
    // as one that runs out of its time is told when it ends the run (its
    // calls would all fail, static UDFs declared with it too).
    if (m_user && (prepared >= 0 || prepared == result::kUdfTraining || prepared == result::kUdfTesting))
        if (const IUserFunctions::ScriptFailure f = m_user->DeclarationFailure(); !f.Message.empty()) {
            SetLastResultMessage(f.Message);
            outcome.Code = result::kCustomFitnessFailed;
            return outcome;
        }
    if (prepared < 0) {
        outcome.Code = prepared;
        return outcome;
    }
    const bool customFitness = m_problem.Settings.Fitness.Id == fid::kCustom;
    if (customFitness && !m_user) {
        SetLastResultMessage("The custom fitness function cannot run: no script engine was made for it.");
        outcome.Code = result::kCustomFitnessFailed;
        return outcome;
    }
    // A call of the custom fitness function or of a user function stopped at
    // its time-out ends the run: every later call would wait as long. The
    // later calls fail at once.
    auto fitnessTimedOut = [&] {
        if (!m_user)
            return false;
        IUserFunctions::ScriptFailure f = m_user->UserFunctionTimeOut();
        if (!f.TimedOut && customFitness)
            f = m_user->CustomFitnessFailure();
        if (!f.TimedOut)
            return false;
        SetLastResultMessage(f.Message);
        m_user->Interrupt();
        return true;
    };
    // The figures of a model the run keeps are the model's own: the user's
    // Stop, which interrupts the scripts to end the evolution at once, waits
    // until they are computed.
    struct KeptModelEvaluation {
        IUserFunctions* User;
        explicit KeptModelEvaluation(IUserFunctions* user) : User(user)
        {
            if (User)
                User->HoldInterrupts(true);
        }
        ~KeptModelEvaluation()
        {
            if (User)
                User->HoldInterrupts(false);
        }
        KeptModelEvaluation(const KeptModelEvaluation&) = delete;
        KeptModelEvaluation& operator=(const KeptModelEvaluation&) = delete;
    };
    try {
        const EvolutionSettings& s = m_problem.Settings;
        m_runSeed = s.Seed;
        Rng rng = Rng::Derive(m_runSeed, 0xFFFF'FFFFull, 0);
        const int popSize = std::max(1, s.Population);
        const OperatorContext ctx{m_shape, m_symbols, s};
        std::vector<Individual> pop(popSize), next(popSize);
        long keepGoing = 1;

        auto fail = [&](long code) {
            outcome.Code = code;
            return outcome;
        };
        if (m_live) // the targets the panel asks for in the callback below
            m_live->PublishTargets(m_train.Target, m_trainPositions);
        if (!Invoke(cb.SetTrainingTarget))
            return fail(result::kCallbackFailed);

        // Start: the seed and copies of it when continuing, else random
        // populations until one holds a viable program.
        PopulationReport report;
        bool accepted = false;
        if (request.Continue) {
            Individual seed;
            seed.Codes = request.SeedCodes;
            seed.Constants = request.SeedConstants;
            const bool shapeFits = static_cast<int>(seed.Codes.size()) == m_shape.Length()
                                   && static_cast<int>(seed.Constants.size()) == m_shape.ConstantCount()
                                   && IsValidChromosome(m_shape, m_symbols, seed.Codes);
            if (!shapeFits)
                return fail(result::kBadModel);
            Score(seed);
            for (auto& ind : pop)
                ind = seed;
            m_current = &pop;
            m_bestIndex = 0;
            accepted = true;
            FillReport(pop[0], pop, report);
            report.Generation = 0;
            if (!Invoke(cb.InitUpdateScreen, report, keepGoing))
                return fail(result::kCallbackFailed);
        } else {
            const long tries = std::max(1L, request.StartupTries);
            for (long t = 0; t < tries && !accepted; ++t) {
                for (int i = 0; i < popSize; ++i) {
                    Rng r = Rng::Derive(m_runSeed, 0x5000'0000ull + t, i);
                    RandomizeIndividual(m_shape, m_symbols, s, pop[i], r);
                }
                EvaluatePopulation(pop);
                AbandonIfScriptsStopped();
                if (fitnessTimedOut())
                    return fail(result::kCustomFitnessFailed);
                // A try abandoned part scored holds no model to keep.
                if (m_abandoned) {
                    keepGoing = 0;
                    break;
                }
                const std::size_t b = DefinedBest(pop);
                m_current = &pop;
                m_bestIndex = b;
                accepted = pop[b].Fitness > 0;
                FillReport(pop[b], pop, report);
                report.Generation = 0;
                if (!Invoke(cb.InitUpdateScreen, report, keepGoing))
                    return fail(result::kCallbackFailed);
                if (keepGoing == 0)
                    break;
                // No model scored and the custom fitness function failed:
                // more tries would fail the same way; its error says why.
                if (!accepted && customFitness)
                    if (const std::string why = m_user->CustomFitnessFailure().Message; !why.empty()) {
                        SetLastResultMessage(why);
                        return fail(result::kCustomFitnessFailed);
                    }
            }
            if (!accepted && keepGoing != 0)
                return fail(result::kStartupFailed);
        }

        long generation = 0;
        std::size_t best = DefinedBest(pop);
        m_current = &pop;
        m_bestIndex = best;
        double bestFitness = pop[best].Fitness;
        long changes = 0, lastChange = 0;
        std::vector<runfile::StoredModel> history;
        if (accepted) {
            changes = 1;
            // A seed that fails (on the records or between them) is no model
            // to keep.
            if (request.SaveHistory && pop[best].Fitness > 0) {
                const KeptModelEvaluation kept(m_user);
                history.push_back(MakeModel(pop[best], 0, false));
            }
        }
        bool stopped = keepGoing == 0;
        bool done = accepted && !stopped && StopReached(request, 0, report);
        std::vector<double> cumulative(popSize);
        const int bestShare = BestParentSlots(popSize);
        std::vector<double> demeTotal(m_demes);
        std::vector<std::size_t> demeBest(m_demes);

        const long period = std::max(1L, s.MiniBatchPeriod);
        while (accepted && !stopped && !done) {
            ++generation;
            // A new mini-batch every `period` generations: the population
            // is judged on it, and the best of it is the one to beat.
            if (m_miniBatch && generation > 1 && (generation - 1) % period == 0) {
                NextBatch(generation, pop);
                // Abandoned part rescored: the best so far closes the run.
                if (m_abandoned) {
                    stopped = true;
                    break;
                }
                best = DefinedBest(pop);
                bestFitness = pop[best].Fitness;
            }
            // Fitness-proportional selection over the window (see
            // SelectionShares), within each deme; the best goes on unchanged
            // in slot 0, and each deme's best is the parent of a fixed share
            // of the deme's other slots.
            const std::size_t demes = m_demes;
            for (std::size_t d = 0; d < demes; ++d) {
                const std::size_t lo = DemeStart(d, popSize), n = DemeStart(d + 1, popSize) - lo;
                const std::span<const Individual> members(pop.data() + lo, n);
                demeTotal[d] = SelectionShares(members, std::span<double>(cumulative.data() + lo, n));
                demeBest[d] = demes == 1 ? best : lo + FittestIndex(members);
            }
            // Each offspring is chosen and varied on its own generator (seed,
            // generation, slot), so the workers can breed in parallel and the
            // outcome does not depend on their number; recombination pairs
            // offspring of a deme and follows on the run's generator.
            auto breed = [&](std::vector<Individual>& offspring, std::size_t perSlot) {
                offspring[0] = pop[best];
                m_pool->ParallelFor(offspring.size() - 1, [&](std::size_t k, unsigned) {
                    const std::size_t i = k + 1;
                    Rng r = Rng::Derive(m_runSeed, 0x6000'0000ull + static_cast<std::uint64_t>(generation), i);
                    const std::size_t d = DemeOf(i / perSlot, popSize);
                    const std::size_t lo = DemeStart(d, popSize), hi = DemeStart(d + 1, popSize);
                    const std::size_t fromBest = DemeBestSlots(d, popSize, bestShare) * perSlot;
                    std::size_t pick = demeBest[d];
                    if (i - lo * perSlot >= fromBest) {
                        if (demeTotal[d] > 0) {
                            const double x = r.Uniform() * demeTotal[d];
                            pick = std::upper_bound(cumulative.begin() + lo, cumulative.begin() + hi, x)
                                   - cumulative.begin();
                            pick = std::min<std::size_t>(pick, hi - 1);
                        } else {
                            pick = lo + r.Below(static_cast<std::uint32_t>(hi - lo));
                        }
                    }
                    offspring[i] = pop[pick];
                    VaryOffspring(ctx, offspring[i], std::span<const Individual>(pop.data() + lo, hi - lo),
                                  pop[demeBest[d]], r);
                });
                // A single population recombines on the run's generator;
                // demes recombine in parallel, each on its own generator
                // (seed, generation, deme).
                if (demes == 1) {
                    RecombineOffspring(ctx, offspring, 1, offspring.size(), rng);
                } else {
                    m_pool->ParallelFor(
                        demes,
                        [&](std::size_t d, unsigned) {
                            Rng r = Rng::Derive(m_runSeed, 0x7000'0000ull + static_cast<std::uint64_t>(generation), d);
                            RecombineOffspring(ctx, offspring,
                                               std::max<std::size_t>(1, DemeStart(d, popSize) * perSlot),
                                               DemeStart(d + 1, popSize) * perSlot, r);
                        },
                        1);
                }
            };
            if (m_screening) {
                breed(m_brood, static_cast<std::size_t>(kBroodSize));
                Screen(pop, best, next, rng);
            } else {
                breed(next, 1);
            }
            // Migration: every few generations the best of each deme joins
            // the next one (a ring), in place of the member ranked last.
            if (demes > 1 && generation % kMigrationPeriod == 0)
                for (std::size_t d = 0; d < demes; ++d)
                    next[DemeStart((d + 1) % demes + 1, popSize) - 1] = pop[demeBest[d]];
            std::swap(pop, next);
            EvaluatePopulation(pop);
            AbandonIfScriptsStopped();
            // The models so far are kept, as after the user's Stop: the
            // last generation that was scored in full stays the population.
            if (fitnessTimedOut() || m_abandoned) {
                std::swap(pop, next);
                m_current = &pop;
                stopped = true;
                break;
            }
            if (m_tuning)
                TuneConstants(pop);
            best = DefinedBest(pop);
            m_current = &pop;
            m_bestIndex = best;
            if (pop[best].Fitness > bestFitness) {
                bestFitness = pop[best].Fitness;
                ++changes;
                lastChange = generation;
                if (request.SaveHistory) {
                    const KeptModelEvaluation kept(m_user);
                    history.push_back(MakeModel(pop[best], generation, false));
                }
            }
            FillReport(pop[best], pop, report);
            report.Generation = generation;
            report.FitnessChanges = changes;
            report.GenerationOfLastChange = lastChange;
            if (!Invoke(cb.EvolUpdateScreen, report, keepGoing))
                return fail(result::kCallbackFailed);
            stopped = keepGoing == 0;
            done = StopReached(request, generation, report);
        }
        outcome.Generations = generation;

        // From here on the scripts serve the kept model alone.
        const KeptModelEvaluation kept(m_user);
        if (accepted) {
            // The best of the run closes the list, with its outputs.
            // A drifted variant of equal fitness replaces the model it drifted
            // from: one entry per improvement.
            if (!history.empty() && history.back().TrainFitness == pop[best].Fitness)
                history.pop_back();
            history.push_back(MakeModel(pop[best], lastChange, true));
            if (!request.SaveHistory)
                history.erase(history.begin(), history.end() - 1);
        }
        outcome.Models = std::move(history);

        if (!Invoke(cb.Third))
            return fail(result::kCallbackFailed);

        if (accepted && request.HasTestingSet && m_test.Rows > 0) {
            if (!Invoke(cb.InitTest))
                return fail(result::kCallbackFailed);
            Worker& w = *m_workers[0];
            Decode(m_shape, m_symbols, pop[best].Codes, pop[best].Constants, s.LinkingFunction, w.Prog);
            std::vector<double> out(m_test.Rows);
            w.Eval.Evaluate(w.Prog, m_test, out, m_user);
            long testGoing = 1;
            for (std::size_t r = 0; r < m_test.Rows && testGoing != 0; ++r) {
                const bool isError = std::isnan(out[r]);
                if (!Invoke(cb.TestUpdateScreen, static_cast<long>(r), m_test.Target[r], isError ? 0.0 : out[r],
                            isError ? 1L : 0L, testGoing))
                    return fail(result::kCallbackFailed);
            }
            const runfile::StoredModel& m = outcome.Models.back();
            // Models judged by classes report the accuracy in percent and
            // the records classified right; the others the correlation.
            double fitness = m.TestFitness, correl = m.TestCorreCoeff, max = m.TestMaxFitness;
            long correct = 0;
            if (IsClassCategory(s.ProblemCategory)) {
                correl = m.TestAccuracy;
                correct = m.TestTP + m.TestTN;
            }
            if (!Invoke(cb.TestEnd, fitness, correl, max, correct))
                return fail(result::kCallbackFailed);
        }
        outcome.Code = stopped || !accepted ? result::kStopped : result::kOk;
        return outcome;
    } catch (const std::bad_alloc&) {
        outcome.Code = result::kOutOfMemory;
        return outcome;
    }
}

} // namespace engine
