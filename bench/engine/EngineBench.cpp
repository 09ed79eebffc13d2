// Timed harness of the evolution engine: prints node evaluations per second
// on one core and on all cores, whole 100-generation runs, generations per
// second and the quality reached, on a Friedman-1 data set made here with a
// fixed seed. Run it on a quiet machine; nothing here is asserted.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/engine/Evolver.h"
#include "platform/engine/Kernels.h"
#include "platform/engine/Rng.h"
#include "interfaces/StopCondition.h"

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
        d.Target[r] = 10 * std::sin(std::numbers::pi * x[0] * x[1]) + 20 * (x[2] - 0.5) * (x[2] - 0.5) + 10 * x[3] + 5 * x[4];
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
    p.Settings.Fitness.Id = 4;  // R-square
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

}  // namespace

int main(int argc, char** argv)
{
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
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
    std::printf("%s; hardware threads: %u; vectorised kernels: %s\n", cpu.c_str(), all, KernelsVectorised() ? "yes" : "no");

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
        request.StopCondition = 9;  // generation or maximum fitness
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
        std::printf("  small problem seed %llu: R2 > 0.999 after %.3f s\n", static_cast<unsigned long long>(seed), reached);
    }
    std::sort(times.begin(), times.end());
    std::printf("Median time to R2 > 0.999 on the small problem (1 core): %.3f s\n", times[times.size() / 2]);
    return 0;
}
