// Timed harness of the evolution engine: prints node evaluations per second
// on one core and on all cores, whole 100-generation runs, generations per
// second and the quality reached, on a Friedman-1 data set made here with a
// fixed seed; then the quality at three chromosome shapes, Friedman-1 on
// five other data draws and on five held-out ones, the thread scaling of
// whole runs and the number of small textbook problems recovered exactly.
// Run it on a quiet machine; nothing here is asserted.
//
// Usage: bench_engine [--quick] [section ...], sections: speed, shapes,
// draws, heldout, scaling, recovery, small (all by default), scaling with
// --seeds=N (seeds 1..N, 3 by default), --repeats=N, --workers=1,2,4,8 (the
// first is the base), --traces=N (traced one-worker runs per seed, 2 by
// default; 0 for none) and --no-ceiling; machine (one-worker runs pinned
// to each processor and to pairs of them; only when named); onecore (whole
// runs on one core, seeds 1-5, only when named); and wide, the
// wider recovery benchmark (WideRecovery.cpp; only when named), with
// --set=wide|outside, --only=NAME[,NAME...] (problems or families),
// --seeds=N, --generations=N, --models (print each run's model) and
// --jobs=N (runs at once; default all cores). --worker-nice=N runs the
// pool's workers N steps of niceness below the calling thread (5 by default,
// as in the program; 0 at its priority); --busy keeps every core busy
// meanwhile with another program (a spinning thread per core at normal
// priority, in the same session).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "platform/engine/Evolver.h"
#include "platform/engine/Evaluator.h"
#include "platform/engine/Kernels.h"
#include "platform/engine/Rng.h"
#include "interfaces/StopCondition.h"
#include "WideRecovery.h"
#include "bench/support/BusyLoad.h"

#include <memory>

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Friedman-1: 10 inputs uniform in [0, 1], y = 10 sin(pi x0 x1) + 20 (x2 - 0.5)^2 + 10 x3 + 5 x4.
Problem Friedman1(std::size_t rows, std::uint64_t dataSeed)
{
    Problem p;
    Rng rng(dataSeed);
    Dataset& d = p.Training;
    d.Rows = rows;
    d.Variables = 10;
    d.Inputs.resize(rows * 10);
    d.Target.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        double x[10];
        for (int v = 0; v < 10; ++v)
            x[v] = d.Inputs[v * rows + r] = rng.Uniform();
        d.Target[r] =
            10 * std::sin(std::numbers::pi * x[0] * x[1]) + 20 * (x[2] - 0.5) * (x[2] - 0.5) + 10 * x[3] + 5 * x[4];
    }
    for (int index : {0, 1, 2, 3, 10, 11, 5, 6}) {
        FunctionSetEntry e;
        e.Index = index;
        e.Arity = index <= 3 ? 2 : 1;
        p.Functions.push_back(e);
    }
    p.Settings.Population = 1000;
    p.Settings.Genes = 3;
    p.Settings.Head = 8;
    p.Settings.Fitness.Id = 4; // R-square
    if (const char* kind = std::getenv("MRVN_BENCH_KIND")) {
        // Random numerical constants: 10 per gene, floating point in [-10, 10].
        p.Settings.EngineKind = std::atoi(kind);
        p.Settings.ConstantsPerGene = 10;
        p.Settings.ConstantType = 1;
    }
    return p;
}

struct RunFigures {
    double Seconds = 0;
    double RSquare = 0;
    std::uint64_t Nodes = 0;
};

RunFigures WholeRun(const Problem& p, unsigned threads, long generations)
{
    Evolver evolver(p, nullptr, threads);
    RunRequest request;
    request.StopValue = static_cast<double>(generations);
    request.StopCondition = stop::kGenerationNumber;
    EvolveCallbacks cb;
    const auto t0 = Clock::now();
    const RunOutcome out = evolver.Run(request, cb);
    const auto t1 = Clock::now();
    RunFigures f;
    f.Seconds = Seconds(t0, t1);
    f.RSquare = out.Models.empty() ? 0 : out.Models.back().TrainRSquare;
    f.Nodes = evolver.NodeEvaluations();
    return f;
}

// Evaluates one fixed random population `repeats` times on `threads` workers.
double NodeRate(const Problem& p, unsigned threads, int repeats)
{
    Evolver evolver(p, nullptr, threads);
    evolver.Prepare();
    std::vector<Individual> pop(p.Settings.Population);
    for (std::size_t i = 0; i < pop.size(); ++i) {
        Rng rng = Rng::Derive(99, 1, i);
        RandomizeIndividual(evolver.Shape(), evolver.Symbols(), p.Settings, pop[i], rng);
    }
    ThreadPool pool(threads);
    std::vector<Evaluator> evaluators(pool.Size());
    std::vector<std::vector<double>> outs(pool.Size(), std::vector<double>(p.Training.Rows));
    std::vector<Program> programs(pop.size());
    std::uint64_t nodes = 0;
    for (std::size_t i = 0; i < pop.size(); ++i) {
        Decode(evolver.Shape(), evolver.Symbols(), pop[i].Codes, pop[i].Constants, 0, programs[i]);
        nodes += programs[i].Ops.size() * p.Training.Rows;
    }
    const auto t0 = Clock::now();
    for (int k = 0; k < repeats; ++k)
        pool.ParallelFor(pop.size(), [&](std::size_t i, unsigned w) {
            evaluators[w].Evaluate(programs[i], evolver.TrainingData(), outs[w]);
        });
    const auto t1 = Clock::now();
    return static_cast<double>(nodes) * repeats / Seconds(t0, t1);
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<FunctionSetEntry> Functions(std::initializer_list<int> indices)
{
    std::vector<FunctionSetEntry> f;
    for (int index : indices) {
        FunctionSetEntry e;
        e.Index = index;
        e.Arity = index <= 3 ? 2 : 1;
        f.push_back(e);
    }
    return f;
}

// y = x0 x1 + x2 - x3^2 + 0.5 x4 x0 on 300 records of 5 inputs uniform in
// [-1, 1], + - * /, R-square fitness, population 50, 300 generations: the
// median R-square over 15 seeds at three chromosome shapes. The variation a
// chromosome gets must not grow with its length.
void Shapes(bool quick, unsigned threads)
{
    Problem p;
    Rng rng(7);
    Dataset& d = p.Training;
    d.Rows = 300;
    d.Variables = 5;
    d.Inputs.resize(300 * 5);
    d.Target.resize(300);
    for (std::size_t r = 0; r < 300; ++r) {
        double x[5];
        for (int v = 0; v < 5; ++v)
            x[v] = d.Inputs[v * 300 + r] = rng.Uniform(-1, 1);
        d.Target[r] = x[0] * x[1] + x[2] - x[3] * x[3] + 0.5 * x[4] * x[0];
    }
    p.Functions = Functions({0, 1, 2, 3});
    p.Settings.Population = 50;
    p.Settings.Fitness.Id = 4;
    const int seeds = quick ? 3 : 15;
    const long generations = quick ? 50 : 300;
    std::printf("Chromosome shapes (%d seeds, %ld generations, population 50):\n", seeds, generations);
    for (const auto& [genes, head] : {std::pair{3, 8}, std::pair{5, 15}, std::pair{10, 30}}) {
        p.Settings.Genes = genes;
        p.Settings.Head = head;
        std::vector<double> r2;
        for (int seed = 1; seed <= seeds; ++seed) {
            p.Settings.Seed = static_cast<std::uint64_t>(seed);
            r2.push_back(WholeRun(p, threads, generations).RSquare);
        }
        std::printf("  %d genes of head %d: median R2 %.4f (min %.4f)\n", genes, head, Median(r2),
                    *std::min_element(r2.begin(), r2.end()));
    }
}

// The benchmark's Friedman-1 settings on data sets drawn with other seeds:
// the median R-square over seeds 1-5 of each.
void Draws(bool quick, unsigned threads, const char* title, std::initializer_list<std::uint64_t> draws)
{
    const int seeds = quick ? 1 : 5;
    const long generations = quick ? 10 : 100;
    std::printf("Friedman-1 on %s (%d seeds, %ld generations):\n", title, seeds, generations);
    for (std::uint64_t draw : draws) {
        Problem p = Friedman1(10000, draw);
        std::vector<double> r2;
        double seconds = 0, nodes = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            p.Settings.Seed = static_cast<std::uint64_t>(seed);
            const RunFigures f = WholeRun(p, threads, generations);
            r2.push_back(f.RSquare);
            seconds += f.Seconds;
            nodes += static_cast<double>(f.Nodes);
        }
        // The node evaluations of a run measure its work whatever the load.
        std::printf("  data seed %llu: median R2 %.4f, mean %.2f s on %u cores, %.3g node evaluations (R2 by seed:",
                    static_cast<unsigned long long>(draw), Median(r2), seconds / seeds, threads, nodes / seeds);
        for (double v : r2)
            std::printf(" %.4f", v);
        std::printf(")\n");
    }
}

// Options of the scaling section.
struct ScalingOptions {
    int Seeds = 3;   // seeds 1..Seeds
    int Repeats = 1; // runs of each seed and worker count
    std::vector<unsigned> Workers{1, 2, 4, 8};
    bool Ceiling = true; // the machine's own ceiling first
    int Traces = 2;      // traced one-worker runs per seed
};

// A ParallelFor place as "Function:line".
std::string SiteName(const PoolTiming::Site& site)
{
    std::string f = site.Function;
    f = f.substr(0, f.find('('));
    if (const std::size_t colon = f.rfind("::"); colon != std::string::npos)
        f = f.substr(colon + 2);
    if (const std::size_t space = f.rfind(' '); space != std::string::npos)
        f = f.substr(space + 1);
    return f + ":" + std::to_string(site.Line);
}

// What one timed run spent: the caller alone, and the workers' time in
// the rounds (running tasks, waiting for the first, waiting for the last).
struct RunSplit {
    double Wall = 0, Serial = 0, RoundWall = 0, Busy = 0, Late = 0, Early = 0, Cpu = 0;
    std::vector<PoolTiming::Site> Sites;
};

// The engine's own ceiling on t workers, from a one-worker run whose tasks
// were traced: each round's tasks handed out in order, a chunk at a time,
// each to the worker that is free first (as the pool's counter does on an
// idle machine, without its hand-out and wake-up costs), the caller's time
// alone as it was. Work does not grow with the workers here: the figure
// holds what the engine's rounds and serial parts allow, the machine aside.
struct Simulated {
    double Balanced = 0; // on t workers, every round perfectly balanced
    double Listed = 0;   // on t workers, the rounds as the pool hands out
    double Serial = 0;   // the caller alone
};

Simulated Simulate(const PoolTiming& timing, double wall, unsigned t, std::vector<double>* perSite = nullptr)
{
    Simulated s;
    double rounds = 0;
    if (perSite)
        perSite->assign(timing.Sites.size(), 0.0);
    std::vector<double> free(t);
    for (const PoolTiming::Round& r : timing.Rounds) {
        double total = 0;
        std::fill(free.begin(), free.end(), 0.0);
        for (std::size_t i = 0; i < r.Tasks.size(); i += r.Chunk) {
            double chunk = 0;
            for (std::size_t k = i; k < std::min(r.Tasks.size(), i + r.Chunk); ++k)
                chunk += r.Tasks[k];
            total += chunk;
            *std::min_element(free.begin(), free.end()) += chunk;
        }
        const double span = *std::max_element(free.begin(), free.end());
        s.Balanced += r.SerialBefore + total / t;
        s.Listed += r.SerialBefore + span;
        rounds += r.SerialBefore + total;
        if (perSite)
            (*perSite)[r.Site] += span - total / t;
    }
    // The caller alone after the last round, and the round trips not traced.
    const double rest = std::max(0.0, wall - rounds);
    s.Serial = rest;
    for (const PoolTiming::Round& r : timing.Rounds)
        s.Serial += r.SerialBefore;
    s.Balanced += rest;
    s.Listed += rest;
    return s;
}

RunSplit TimedRun(const Problem& p, unsigned threads, long generations, double* rsquare = nullptr,
                  const std::function<void(const PoolTiming&, double)>& traced = {})
{
    Evolver evolver(p, nullptr, threads);
    evolver.TimeWorkers(true, static_cast<bool>(traced));
    RunRequest request;
    request.StopValue = static_cast<double>(generations);
    request.StopCondition = stop::kGenerationNumber;
    const auto t0 = Clock::now();
    const RunOutcome out = evolver.Run(request, {});
    const auto t1 = Clock::now();
    RunSplit r;
    r.Wall = Seconds(t0, t1);
    if (rsquare)
        *rsquare = out.Models.empty() ? 0 : out.Models.back().TrainRSquare;
    const PoolTiming& t = *evolver.WorkerTiming();
    // Traced: the caller's time after the last round and the rounds',
    // without the clock reads around each task.
    if (traced)
        traced(t, Seconds(Clock::time_point(std::chrono::nanoseconds(t.LastEnd)), t1));
    r.Sites = t.Sites;
    for (const PoolTiming::Site& site : t.Sites) {
        r.RoundWall += site.Wall;
        r.Busy += site.Busy;
        r.Cpu += site.Cpu;
        r.Late += site.Late;
        r.Early += site.Early;
    }
    // The caller alone: everything outside the rounds (Prepare before the
    // first, the model made after the last).
    r.Serial = r.Wall - r.RoundWall;
    return r;
}

// The machine's ceiling for `k` independent workers: k one-worker runs at
// once (the same seed: the same work each), against one alone. Below k on a
// machine whose cores share caches, memory bandwidth or a clock budget, or
// whose virtual processors share physical ones.
double MachineCeiling(const Problem& p, unsigned k, long generations, double alone)
{
    std::vector<std::thread> runs;
    const auto t0 = Clock::now();
    for (unsigned i = 0; i < k; ++i)
        runs.emplace_back([&] { WholeRun(p, 1, generations); });
    for (auto& t : runs)
        t.join();
    return k * alone / Seconds(t0, Clock::now());
}

// The machine alone: one-worker runs of 30 generations pinned to each
// processor in turn, then on processor 0 and on each other one at once. A
// processor markedly slower than the rest is shared with other work; a pair
// markedly slower together than apart shares a core (or its caches).
void MachineProbe()
{
    Problem p = Friedman1(10000, 20240601);
    p.Settings.Seed = 1;
    const long generations = 30;
    const unsigned n = std::thread::hardware_concurrency();
    auto pinned = [&](unsigned cpu, double& seconds) {
        return std::thread([&p, &seconds, cpu] {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            pthread_setaffinity_np(pthread_self(), sizeof set, &set);
            seconds = WholeRun(p, 1, generations).Seconds;
        });
    };
    std::vector<double> alone(n);
    std::printf("Machine probe (one-worker runs of %ld generations, pinned):\n  alone on processor:", generations);
    for (unsigned c = 0; c < n; ++c) {
        pinned(c, alone[c]).join();
        std::printf(" %u %.2f s", c, alone[c]);
    }
    std::printf("\n  on processors 0 and k at once, each run's time against its time alone:");
    for (unsigned c = 1; c < n; ++c) {
        double a = 0, b = 0;
        std::thread ta = pinned(0, a), tb = pinned(c, b);
        ta.join();
        tb.join();
        std::printf(" 0+%u %.2fx/%.2fx", c, a / alone[0], b / alone[c]);
    }
    std::printf("\n");
}

// Whole Friedman-1 runs (10,000 records) on 1, 2, 4 and 8 workers, over
// seeds and repeats taken in turn, so that a change of the machine's load
// falls on every worker count alike. The scaling is the sum over the seeds
// of the median one-worker times over the sum of the medians on t workers.
// Beside it: the machine's own ceiling, and where the time of the runs on
// t workers goes (the caller alone between rounds; workers waiting for a
// round's first task or for its last worker; work grown with the workers,
// from shared caches and memory).
void Scaling(bool quick, const ScalingOptions& o)
{
    Problem p = Friedman1(10000, 20240601);
    const long generations = quick ? 10 : 100;
    const std::size_t counts = o.Workers.size();
    std::printf("Thread scaling of a whole run (%ld generations, seeds 1-%d, %d repeat%s, medians):\n", generations,
                o.Seeds, o.Repeats, o.Repeats == 1 ? "" : "s");
    // times[c][seed] over the repeats; the split of every run per count.
    std::vector<std::vector<std::vector<double>>> times(counts, std::vector<std::vector<double>>(o.Seeds));
    std::vector<std::vector<RunSplit>> splits(counts);
    std::vector<double> ceilings[3];
    const unsigned ceilingK[3] = {2, 4, 8};
    // The engine's own ceiling per count, from traced one-worker runs.
    std::vector<std::vector<double>> balanced(counts), listed(counts);
    std::vector<double> serialShare;
    std::vector<double> imbalance, alone; // per site name: imbalance on the most workers, caller alone before
    std::vector<std::string> siteNames;
    // Traced runs of one seed are alike but for the machine: each task's
    // shortest duration over them leaves out the time another program took
    // its processor.
    PoolTiming shortest;
    double shortestRest = 0; // the caller's time after the last round
    auto traced = [](const PoolTiming& timing) {
        double s = 0;
        for (const PoolTiming::Round& r : timing.Rounds)
            s += r.SerialBefore + std::accumulate(r.Tasks.begin(), r.Tasks.end(), 0.0);
        return s;
    };
    auto keep = [&](const PoolTiming& timing, double rest) {
        if (shortest.Rounds.empty() || shortest.Rounds.size() != timing.Rounds.size()) {
            shortest = timing;
            shortestRest = rest;
            return;
        }
        shortestRest = std::min(shortestRest, rest);
        for (std::size_t k = 0; k < timing.Rounds.size(); ++k) {
            PoolTiming::Round& a = shortest.Rounds[k];
            const PoolTiming::Round& b = timing.Rounds[k];
            a.SerialBefore = std::min(a.SerialBefore, b.SerialBefore);
            for (std::size_t i = 0; i < a.Tasks.size() && i < b.Tasks.size(); ++i)
                a.Tasks[i] = std::min(a.Tasks[i], b.Tasks[i]);
        }
    };
    auto simulate = [&] {
        const PoolTiming& timing = shortest;
        const double wall = traced(shortest) + shortestRest;
        for (std::size_t c = 0; c < counts; ++c) {
            std::vector<double> perSite;
            const Simulated sim = Simulate(timing, wall, o.Workers[c], &perSite);
            balanced[c].push_back(wall / sim.Balanced);
            if (c == 0)
                serialShare.push_back(sim.Serial / wall);
            listed[c].push_back(wall / sim.Listed);
            if (c + 1 == counts)
                for (std::size_t k = 0; k < perSite.size(); ++k) {
                    const std::string name = SiteName(timing.Sites[k]);
                    auto at = std::find(siteNames.begin(), siteNames.end(), name);
                    if (at == siteNames.end()) {
                        siteNames.push_back(name);
                        imbalance.push_back(0);
                        alone.push_back(0);
                        at = siteNames.end() - 1;
                    }
                    imbalance[at - siteNames.begin()] += perSite[k];
                    // The shortest of the traced runs' gaps before each round.
                    for (const PoolTiming::Round& r : timing.Rounds)
                        if (r.Site == k)
                            alone[at - siteNames.begin()] += r.SerialBefore;
                }
        }
        shortest = PoolTiming();
    };
    for (int rep = 0; rep < o.Repeats; ++rep) {
        if (o.Ceiling) {
            p.Settings.Seed = 1;
            const double alone = WholeRun(p, 1, generations).Seconds;
            for (int c = 0; c < 3; ++c)
                if (ceilingK[c] <= std::thread::hardware_concurrency())
                    ceilings[c].push_back(MachineCeiling(p, ceilingK[c], generations, alone));
        }
        for (int seed = 1; seed <= o.Seeds; ++seed) {
            p.Settings.Seed = static_cast<std::uint64_t>(seed);
            double first = 0;
            for (std::size_t c = 0; c < counts; ++c) {
                double r2 = 0;
                RunSplit r = TimedRun(p, o.Workers[c], generations, &r2);
                // A traced run apart: the tracing's clock reads would count
                // in the timed one.
                if (c == 0 && rep == 0 && o.Workers[0] == 1 && o.Traces > 0) {
                    for (int k = 0; k < o.Traces; ++k)
                        TimedRun(p, 1, generations, nullptr, keep);
                    simulate();
                }
                if (c == 0)
                    first = r2;
                else if (r2 != first)
                    std::printf("  seed %d: R2 differs on %u workers!\n", seed, o.Workers[c]);
                times[c][seed - 1].push_back(r.Wall);
                splits[c].push_back(std::move(r));
            }
        }
    }
    if (o.Ceiling) {
        std::printf("  machine ceiling (k one-worker runs at once against one alone):");
        for (int c = 0; c < 3; ++c)
            if (!ceilings[c].empty())
                std::printf(" %ux %.2f", ceilingK[c], Median(ceilings[c]));
        std::printf("\n");
    }
    std::vector<double> sums(counts, 0.0);
    for (std::size_t c = 0; c < counts; ++c)
        for (int seed = 0; seed < o.Seeds; ++seed)
            sums[c] += Median(times[c][seed]);
    // Means over the runs of a count of each part, per run.
    auto mean = [](const std::vector<RunSplit>& v, double RunSplit::*part) {
        double s = 0;
        for (const RunSplit& r : v)
            s += r.*part;
        return v.empty() ? 0 : s / v.size();
    };
    // The tasks' processor time against one worker's: above 1 where the
    // workers slow each other (shared caches, memory, clock) or hand-out
    // costs; preemption by other programs does not count in it.
    const double cpuOne = mean(splits[0], &RunSplit::Cpu);
    for (std::size_t c = 0; c < counts; ++c) {
        const unsigned t = o.Workers[c];
        const double wall = mean(splits[c], &RunSplit::Wall), serial = mean(splits[c], &RunSplit::Serial);
        const double late = mean(splits[c], &RunSplit::Late), early = mean(splits[c], &RunSplit::Early);
        const double busy = mean(splits[c], &RunSplit::Busy), cpu = mean(splits[c], &RunSplit::Cpu);
        const double all = busy + late + early;
        std::printf("  %u workers: %.2f s (%.2fx); per run: caller alone %.2f s (%.1f%%), in rounds %.2f s: "
                    "workers busy %.1f%% (on a processor %.0f%% of it), waiting for work %.1f%%, for the last "
                    "%.1f%%; tasks' processor time %.3fx one worker's\n",
                    t, sums[c] / o.Seeds, sums[0] / sums[c], serial, 100 * serial / wall, wall - serial,
                    100 * busy / all, 100 * cpu / busy, 100 * late / all, 100 * early / all, cpu / cpuOne);
    }
    if (!listed[0].empty()) {
        std::printf("  the engine's own ceiling (traced one-worker runs; rounds perfectly balanced / handed out as "
                    "the pool does):");
        for (std::size_t c = 0; c < counts; ++c)
            std::printf(" %u: %.2fx / %.2fx", o.Workers[c], Median(balanced[c]), Median(listed[c]));
        std::printf("; caller alone %.1f%% of one worker's time\n  on %u workers, per run, the rounds' imbalance (s "
                    "of wall):",
                    100 * Median(serialShare), o.Workers.back());
        std::vector<std::size_t> order(siteNames.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return imbalance[a] > imbalance[b]; });
        for (std::size_t k = 0; k < std::min<std::size_t>(order.size(), 5); ++k)
            std::printf(" %s %.3f", siteNames[order[k]].c_str(), imbalance[order[k]] / o.Seeds);
        std::sort(order.begin(), order.end(), [&](auto a, auto b) { return alone[a] > alone[b]; });
        std::printf("\n  on one worker, per run, the caller alone before the rounds of (s):");
        for (std::size_t k = 0; k < std::min<std::size_t>(order.size(), 6); ++k)
            std::printf(" %s %.3f", siteNames[order[k]].c_str(), alone[order[k]] / o.Seeds);
        std::printf("\n");
    }
    // The places that cost the most worker time waiting on the most workers.
    const std::vector<RunSplit>& most = splits.back();
    std::vector<PoolTiming::Site> sites;
    for (const RunSplit& r : most)
        for (const PoolTiming::Site& s : r.Sites) {
            auto at = std::find_if(sites.begin(), sites.end(), [&](const PoolTiming::Site& x) {
                return x.Line == s.Line && !std::strcmp(x.Function, s.Function);
            });
            if (at == sites.end()) {
                sites.push_back(s);
                continue;
            }
            at->Rounds += s.Rounds;
            at->Wall += s.Wall;
            at->Busy += s.Busy;
            at->Late += s.Late;
            at->Early += s.Early;
            at->Serial += s.Serial;
        }
    std::sort(sites.begin(), sites.end(), [](const auto& a, const auto& b) {
        return a.Late + a.Early + a.Serial * 8 > b.Late + b.Early + b.Serial * 8;
    });
    const double n = static_cast<double>(most.size());
    std::printf("  on %u workers, per run, the rounds that wait the most (wall s; waiting worker-s for work / for "
                "the last; caller alone before them s):\n",
                o.Workers.back());
    for (std::size_t k = 0; k < std::min<std::size_t>(sites.size(), 8); ++k)
        std::printf("    %-28s %6.0f rounds %.3f s; %.3f / %.3f; %.3f\n", SiteName(sites[k]).c_str(),
                    sites[k].Rounds / n, sites[k].Wall / n, sites[k].Late / n, sites[k].Early / n, sites[k].Serial / n);
}

// Ten small noiseless problems of the symbolic-regression literature: 20
// training points, 1,000 held out, the classic function set; a run
// recovers its problem when the best model's held-out normalised MSE is
// below 1e-8 within 1,000 generations.
void Recovery(bool quick, unsigned threads)
{
    struct Target {
        const char* Name;
        int Variables;
        double Lo, Hi;
        std::function<double(const double*)> F;
    };
    const Target targets[] = {
        {"x^3 + x^2 + x", 1, -1, 1, [](const double* x) { return x[0] * x[0] * x[0] + x[0] * x[0] + x[0]; }},
        {"x^4 + x^3 + x^2 + x", 1, -1, 1,
         [](const double* x) {
             const double a = x[0];
             return a * a * a * a + a * a * a + a * a + a;
         }},
        {"x^5 + ... + x", 1, -1, 1,
         [](const double* x) {
             double s = 0, t = 1;
             for (int k = 0; k < 5; ++k)
                 s += (t *= x[0]);
             return s;
         }},
        {"x^6 + ... + x", 1, -1, 1,
         [](const double* x) {
             double s = 0, t = 1;
             for (int k = 0; k < 6; ++k)
                 s += (t *= x[0]);
             return s;
         }},
        {"sin(x^2) cos(x) - 1", 1, -1, 1, [](const double* x) { return std::sin(x[0] * x[0]) * std::cos(x[0]) - 1; }},
        {"sin(x) + sin(x + x^2)", 1, -1, 1,
         [](const double* x) { return std::sin(x[0]) + std::sin(x[0] + x[0] * x[0]); }},
        {"ln(x + 1) + ln(x^2 + 1)", 1, 0, 2,
         [](const double* x) { return std::log(x[0] + 1) + std::log(x[0] * x[0] + 1); }},
        {"sqrt(x)", 1, 0, 4, [](const double* x) { return std::sqrt(x[0]); }},
        {"sin(x) + sin(y^2)", 2, -1, 1, [](const double* x) { return std::sin(x[0]) + std::sin(x[1] * x[1]); }},
        {"2 sin(x) cos(y)", 2, -1, 1, [](const double* x) { return 2 * std::sin(x[0]) * std::cos(x[1]); }},
    };
    auto draw = [](const Target& t, std::size_t rows, std::uint64_t seed) {
        Dataset d;
        Rng rng(seed);
        d.Rows = rows;
        d.Variables = static_cast<std::size_t>(t.Variables);
        d.Inputs.resize(rows * d.Variables);
        d.Target.resize(rows);
        double x[2];
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t v = 0; v < d.Variables; ++v)
                x[v] = d.Inputs[v * rows + r] = rng.Uniform(t.Lo, t.Hi);
            d.Target[r] = t.F(x);
        }
        return d;
    };
    const int seeds = quick ? 1 : 5;
    const long generations = quick ? 100 : 1000;
    // Plain chromosomes, then random floating-point constants (10 per gene
    // in [-10, 10]), whose constants the engine tunes.
    for (const int kind : {0, 2}) {
        int problems = 0, runs = 0;
        std::printf("Small problems recovered (held-out NMSE < 1e-8; %d seeds, %ld generations), %s:\n", seeds,
                    generations, kind == 0 ? "no constants" : "random constants");
        for (std::size_t k = 0; k < std::size(targets); ++k) {
            const Target& t = targets[k];
            Problem p;
            p.Training = draw(t, 20, 1000 + k);
            const Dataset test = draw(t, 1000, 2000 + k);
            p.Functions = Functions({0, 1, 2, 3, 10, 11, 5, 6});
            p.Settings.Population = 200;
            p.Settings.Genes = 3;
            p.Settings.Head = 8;
            p.Settings.Fitness.Id = 8; // RSE
            p.Settings.EngineKind = kind;
            p.Settings.ConstantsPerGene = 10;
            p.Settings.ConstantType = 1;
            double mean = 0, ss = 0;
            for (double v : test.Target)
                mean += v / test.Rows;
            for (double v : test.Target)
                ss += (v - mean) * (v - mean);
            int recovered = 0;
            double bestNmse = 1e300;
            for (int seed = 1; seed <= seeds; ++seed) {
                p.Settings.Seed = static_cast<std::uint64_t>(seed);
                Evolver evolver(p, nullptr, threads);
                RunRequest request;
                request.StopValue = static_cast<double>(generations);
                request.StopCondition = stop::kGenerationOrMaximumFitness;
                const RunOutcome out = evolver.Run(request, {});
                if (out.Models.empty())
                    continue;
                Program prog;
                Decode(evolver.Shape(), evolver.Symbols(), out.Models.back().Chromosome, out.Models.back().Constants,
                       p.Settings.LinkingFunction, prog);
                Evaluator eval;
                std::vector<double> y(test.Rows);
                const std::size_t errors = eval.Evaluate(prog, test, y);
                double sse = 0;
                for (std::size_t r = 0; r < test.Rows; ++r)
                    sse += (y[r] - test.Target[r]) * (y[r] - test.Target[r]);
                const double nmse = errors > 0 || !(ss > 0) ? 1e300 : sse / ss;
                bestNmse = std::min(bestNmse, nmse);
                recovered += nmse < 1e-8;
            }
            problems += recovered > 0;
            runs += recovered;
            std::printf("  %-26s %d of %d runs (best held-out NMSE %.3g)\n", t.Name, recovered, seeds, bestNmse);
        }
        std::printf("Recovered: %d of 10 problems, %d of %d runs\n", problems, runs, 10 * seeds);
    }
}

} // namespace

namespace {
void Speed(bool quick, unsigned all);
void Small();
void OneCore(bool quick);
} // namespace

int main(int argc, char** argv)
{
    benchruns::RunBusyLoadIfAsked(argc, argv);
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    bool quick = false;
    std::set<std::string> sections;
    WideOptions wide;
    wide.Jobs = all;
    ScalingOptions scaling;
    bool busy = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* key) {
            return a.rfind(key, 0) == 0 ? a.substr(std::strlen(key)) : std::string();
        };
        if (a == "--quick")
            quick = true;
        else if (a == "--busy")
            busy = true;
        else if (a.rfind("--worker-nice=", 0) == 0)
            SetWorkerNiceSteps(std::atoi(value("--worker-nice=").c_str()));
        else if (a == "--models")
            wide.Models = true;
        else if (a.rfind("--set=", 0) == 0)
            wide.Set = value("--set=");
        else if (a.rfind("--seeds=", 0) == 0)
            wide.Seeds = scaling.Seeds = std::max(1, std::atoi(value("--seeds=").c_str()));
        else if (a.rfind("--repeats=", 0) == 0)
            scaling.Repeats = std::max(1, std::atoi(value("--repeats=").c_str()));
        else if (a.rfind("--traces=", 0) == 0)
            scaling.Traces = std::max(0, std::atoi(value("--traces=").c_str()));
        else if (a == "--no-ceiling")
            scaling.Ceiling = false;
        else if (a.rfind("--workers=", 0) == 0) {
            scaling.Workers.clear();
            const std::string list = value("--workers=");
            for (std::size_t at = 0; at < list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                if (const int w = std::atoi(list.substr(at, comma - at).c_str()); w > 0)
                    scaling.Workers.push_back(static_cast<unsigned>(w));
                at = comma + 1;
            }
            if (scaling.Workers.empty())
                scaling.Workers = {1};
        } else if (a.rfind("--generations=", 0) == 0)
            wide.Generations = std::max(1L, std::atol(value("--generations=").c_str()));
        else if (a.rfind("--jobs=", 0) == 0)
            wide.Jobs = static_cast<unsigned>(std::max(1, std::atoi(value("--jobs=").c_str())));
        else if (a.rfind("--only=", 0) == 0) {
            std::string list = value("--only=");
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                if (comma > at)
                    wide.Only.push_back(list.substr(at, comma - at));
                at = comma + 1;
            }
        } else
            sections.insert(a);
    }
    // The wider recovery benchmark and the one-core runs only when named.
    auto wanted = [&](const char* name) { return sections.empty() || sections.count(name) > 0; };
    std::string cpu = "unknown processor";
    if (std::FILE* f = std::fopen("/proc/cpuinfo", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "model name", 10) == 0) {
                const char* colon = std::strchr(line, ':');
                cpu = colon ? colon + 2 : line;
                cpu.erase(cpu.find_last_not_of("\n") + 1);
                break;
            }
        std::fclose(f);
    }
    std::printf("%s; hardware threads: %u; vectorised kernels: %s\n", cpu.c_str(), all,
                KernelsVectorised() ? "yes" : "no");
    std::printf("the pool's workers %d steps of niceness below the caller\n", WorkerNiceSteps());
    std::unique_ptr<benchruns::BusyLoad> load;
    if (busy) {
        load = std::make_unique<benchruns::BusyLoad>();
        std::printf(load->Started() ? "every core kept busy by another program (a spinning thread each)\n"
                                    : "(the load could not be started)\n");
    }

    if (wanted("shapes"))
        Shapes(quick, all);
    if (wanted("recovery"))
        Recovery(quick, all);
    if (wanted("draws"))
        Draws(quick, all, "other data draws", {101u, 202u, 303u, 404u, 505u});
    // Draws that no engine setting was chosen on: whether what helps the
    // draws above helps Friedman-1 in general.
    if (wanted("heldout"))
        Draws(quick, all, "held-out data draws", {606u, 707u, 808u, 909u, 1111u});
    if (wanted("scaling"))
        Scaling(quick, scaling);
    if (wanted("speed"))
        Speed(quick, all);
    if (wanted("small"))
        Small();
    if (sections.count("onecore") > 0)
        OneCore(quick);
    if (sections.count("machine") > 0)
        MachineProbe();
    if (sections.count("wide") > 0)
        WideRecovery(wide);
    return 0;
}

namespace {

void Speed(bool quick, unsigned all)
{
    Problem p = Friedman1(10000, 20240601);
    const double one = NodeRate(p, 1, quick ? 1 : 3);
    const double many = NodeRate(p, all, quick ? 2 : 10);
    std::printf("Node evaluations per second: %.3g on 1 core, %.3g on %u cores (scaling %.2fx)\n", one, many, all,
                many / one);
    for (unsigned t = 2; t < all; t *= 2)
        std::printf("  on %u cores: %.3g\n", t, NodeRate(p, t, quick ? 1 : 5));

    // Whole runs: the time of a run depends on the programs it breeds, so
    // the figures are means over the seeds whose median R-square is reported.
    const int seeds = quick ? 1 : 5;
    const long generations = quick ? 10 : 100;
    std::vector<double> r2;
    double oneCore = 0, allCores = 0, slowestOne = 0, slowestAll = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
        p.Settings.Seed = static_cast<std::uint64_t>(seed);
        const RunFigures r1 = WholeRun(p, 1, generations);
        const RunFigures rn = WholeRun(p, all, generations);
        oneCore += r1.Seconds;
        allCores += rn.Seconds;
        slowestOne = std::max(slowestOne, r1.Seconds);
        slowestAll = std::max(slowestAll, rn.Seconds);
        r2.push_back(rn.RSquare);
        std::printf("  seed %d: %.2f s on 1 core (%.3g nodes/s), %.2f s on %u cores; R2 %.4f%s\n", seed, r1.Seconds,
                    r1.Nodes / r1.Seconds, rn.Seconds, all, rn.RSquare,
                    r1.RSquare == rn.RSquare ? "" : " (differs between thread counts!)");
    }
    std::printf("Whole run of %ld generations: %.2f s on 1 core (slowest %.2f), %.2f s on %u cores (slowest %.2f)\n",
                generations, oneCore / seeds, slowestOne, allCores / seeds, all, slowestAll);
    std::printf("Generations per second: %.1f on 1 core, %.1f on %u cores\n", generations * seeds / oneCore,
                generations * seeds / allCores, all);
    std::sort(r2.begin(), r2.end());
    std::printf("Median R2 over %zu seeds after %ld generations: %.4f\n", r2.size(), generations, r2[r2.size() / 2]);
}

// Whole Friedman-1 runs on one core, seeds 1-5, and nothing else: the
// process's user time is the figure to compare (outside timers).
void OneCore(bool quick)
{
    Problem p = Friedman1(10000, 20240601);
    const int seeds = quick ? 1 : 5;
    double seconds = 0;
    std::vector<double> r2;
    for (int seed = 1; seed <= seeds; ++seed) {
        p.Settings.Seed = static_cast<std::uint64_t>(seed);
        const RunFigures f = WholeRun(p, 1, 100);
        seconds += f.Seconds;
        r2.push_back(f.RSquare);
        // R-square to the last digit: a change meant to leave the runs as
        // they were shows here whether it did.
        std::printf("  seed %d: %.2f s, %.3g node evaluations, R2 %.17g\n", seed, f.Seconds, static_cast<double>(f.Nodes),
                    f.RSquare);
    }
    std::printf("One core, 100 generations: mean %.2f s per run, median R2 %.4f\n", seconds / seeds, Median(r2));
}

void Small()
{
    // Small symbolic regression: y = x0^2 + x0 x1 - x1 on 100 records.
    Problem s;
    {
        Rng rng(5);
        s.Training.Rows = 100;
        s.Training.Variables = 2;
        s.Training.Inputs.resize(200);
        s.Training.Target.resize(100);
        for (int r = 0; r < 100; ++r) {
            const double a = s.Training.Inputs[r] = rng.Uniform(-2, 2);
            const double b = s.Training.Inputs[100 + r] = rng.Uniform(-2, 2);
            s.Training.Target[r] = a * a + a * b - b;
        }
        for (int index : {0, 1, 2, 3}) {
            FunctionSetEntry e;
            e.Index = index;
            s.Functions.push_back(e);
        }
        s.Settings.Population = 100;
        s.Settings.Genes = 3;
        s.Settings.Head = 7;
        s.Settings.Fitness.Id = 4;
    }
    std::vector<double> times;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        s.Settings.Seed = seed;
        Evolver evolver(s, nullptr, 1);
        RunRequest request;
        request.StopCondition = stop::kGenerationOrMaximumFitness;
        request.StopValue = 20000;
        EvolveCallbacks cb;
        const auto t0 = Clock::now();
        double reached = -1;
        cb.EvolUpdateScreen = [&](PopulationReport& r, long& keepGoing) {
            if (r.RSquare > 0.999) {
                reached = Seconds(t0, Clock::now());
                keepGoing = 0;
            }
        };
        evolver.Run(request, cb);
        times.push_back(reached);
        std::printf("  small problem seed %llu: R2 > 0.999 after %.3f s\n", static_cast<unsigned long long>(seed),
                    reached);
    }
    std::sort(times.begin(), times.end());
    std::printf("Median time to R2 > 0.999 on the small problem (1 core): %.3f s\n", times[times.size() / 2]);
}

} // namespace
