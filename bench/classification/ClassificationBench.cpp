// Timed harness: the cost that classification adds to an evolution (the
// rounding threshold and the confusion matrix of every model), on a
// synthetic two-class data set of 10,000 records and 10 inputs.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/engine/EngineEntry.h"
#include "platform/engine/FitnessFunctions.h"
#include "platform/engine/Rng.h"
#include "platform/engine/RoundingThresholds.h"

namespace {

using namespace engine;

Problem TwoClasses(std::size_t rows)
{
    Problem p;
    Rng rng(17);
    p.Training.Rows = rows;
    p.Training.Variables = 10;
    p.Training.Inputs.resize(rows * 10);
    for (std::size_t r = 0; r < rows; ++r) {
        double s = 0;
        for (std::size_t v = 0; v < 10; ++v) {
            const double x = rng.Uniform(0, 1);
            p.Training.Inputs[v * rows + r] = x;
            s += v < 3 ? x : 0;
        }
        p.Training.Target.push_back(s + 0.3 * rng.Uniform(-1, 1) > 1.5 ? 1 : 0);
    }
    for (int f : {0, 1, 2, 3, 4, 12}) { // + - * / sqrt exp
        FunctionSetEntry e;
        e.Index = f;
        e.Arity = f <= 3 ? 2 : 1;
        p.Functions.push_back(e);
    }
    p.Settings.ProblemCategory = 1;
    p.Settings.Population = 1000;
    p.Settings.Genes = 3;
    p.Settings.Head = 8;
    p.Settings.Seed = 5;
    p.Settings.Fitness.ProblemCategory = 1;
    p.Settings.Fitness.Id = 12; // sensitivity x specificity
    return p;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void RunWith(const char* label, long thresholdType, unsigned threads)
{
    Problem p = TwoClasses(10000);
    p.Settings.Fitness.ThresholdType = thresholdType;
    RunRequest rq;
    rq.StopValue = 20;
    rq.StopCondition = 0;
    rq.StartupTries = 10;
    PopulationReport last;
    EvolveCallbacks cb;
    cb.EvolUpdateScreen = [&](PopulationReport& r, long&) { last = r; };
    long count = 0;
    const std::string file = (std::filesystem::temp_directory_path() / "mrvn-bench-class.txt").string();
    const auto t0 = std::chrono::steady_clock::now();
    const long code = EvolveProblem(p, cb, rq, file, count, nullptr, threads);
    const double s = Seconds(t0);
    std::filesystem::remove(file);
    std::printf("%-28s threads %2u: code %ld, 20 generations in %.3f s (%.1f gen/s), best %.1f, accuracy %.2f %%\n",
                label, threads, code, s, 20 / s, last.BestFitness, last.Accuracy);
}

} // namespace

int main()
{
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    std::printf("Classification: population 1000, 3 genes of head 8, 10,000 records, 10 inputs\n");
    for (unsigned threads : {1u, all}) {
        RunWith("user-defined threshold", threshold::kUserDefined, threads);
        RunWith("ROC threshold", threshold::kRoc, threads);
        RunWith("logistic threshold", threshold::kLogistic, threads);
    }
    return 0;
}
